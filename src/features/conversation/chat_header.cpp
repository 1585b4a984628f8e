#include "features/conversation/chat_header.h"

#include "features/conversation/conversation_chrome.h"
#include "l10n/app_localizations.h"
#include "widgets/texts/chat_text.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace tolm {

ChatHeader::ChatHeader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chat-header"));
    setAutoFillBackground(true);
    auto* headerRow = new QHBoxLayout(this);
    headerRow->setContentsMargins(16, 6, 8, 6);
    // One column at a time (a narrow window): the way back to the list.
    back_ = chromeIconButton(this, "chat-back", Glyph::arrow_back);
    connect(back_, &QPushButton::clicked, this, &ChatHeader::backClicked);
    headerRow->addWidget(back_);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    title_ = new QLabel(this);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title_->setObjectName(QStringLiteral("chat-title"));
    subtitle_ = new QLabel(this);
    subtitle_->setObjectName(QStringLiteral("chat-subtitle"));
    names->addWidget(title_);
    names->addWidget(subtitle_);
    headerRow->addLayout(names, 1);
    calendar_ = chromeIconButton(this, "chat-calendar", Glyph::calendar_today);
    headerRow->addWidget(calendar_);
    connect(calendar_, &QPushButton::clicked, this, &ChatHeader::calendarClicked);
    menu_ = chromeIconButton(this, "chat-menu", Glyph::more_vert);
    headerRow->addWidget(menu_);
    connect(menu_, &QPushButton::clicked, this,
            [this] { Q_EMIT menuClicked(menu_->mapToGlobal(QPoint(0, menu_->height()))); });
}

void ChatHeader::showChat(const ChatSummary* chat, const std::optional<QString>& knownTitle) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    // The shown title, in the run's language (the saved chat's room name is not).
    title_->setText(chat ? chatTitle(l10n, *chat) : knownTitle.value_or(QString()));
    QString sub;
    if (chat && !chat->isDirect && chat->memberCount > 0) sub = l10n.members(chat->memberCount);
    subtitle_->setText(sub);
    subtitle_->setVisible(!sub.isEmpty());
    // The chat's commands need to know the chat.
    menu_->setVisible(chat != nullptr);
}

void ChatHeader::setBackShown(bool shown) { back_->setVisible(shown); }

void ChatHeader::restyle() {
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    paintChromeBar(this, theme, true);
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    title_->setFont(titleFont);
    QPalette p = subtitle_->palette();
    p.setColor(QPalette::WindowText, theme.colors.headerSubtext);
    subtitle_->setPalette(p);
    back_->setToolTip(l10n.text("chatBack"));
    calendar_->setToolTip(l10n.text("chooseDate"));
}

} // namespace tolm
