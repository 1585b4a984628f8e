/*
 * Builds the bar above an open chat and keeps it in step with the chat, the connection and the
 * theme. The setters store what they are given and call refresh(), which works out texts, colours
 * and visibility again from the stored state, so they can be called in any order. The avatar is
 * costlier and is remade only when its chat, picture, size or visibility changes. A style change
 * goes through restyle(), which sets sizes and fonts first and ends with the avatar and refresh().
 * Clicks leave as signals; the bar itself opens nothing.
 */
#include "features/conversation/chat_header.h"

#include "widgets/scaled_size.h"

#include "features/conversation/conversation_chrome.h"
#include "l10n/app_localizations.h"
#include "widgets/badges.h"
#include "widgets/chat_avatar.h"
#include "widgets/connection_title.h"
#include "widgets/glyphs.h"
#include "widgets/panels.h"
#include "widgets/texts/chat_text.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tolm {

namespace {

QColor chatHeaderIconTint(const Theme& theme) { return theme.colors.headerIcon; }

// The key becomes the object name. The size set here is the desktop one; applyLook() replaces it
// when the phone look is on.
GlyphButton* chatHeaderButton(QWidget* parent, const char* key, Glyph glyph, int width) {
    auto* button = new GlyphButton(glyph, &chatHeaderIconTint, parent);
    button->setObjectName(QLatin1String(key));
    setScaledFixedSize(button, QSizeF(width, kConversationMetrics.headerHeight));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Either flag is enough. Such a chat shows no connection state and no menu button, and has no
// status line unless someone is typing.
bool isSavedMessagesChat(const ChatSummary& chat) { return chat.isSaved || chat.isTelegramSaved; }

// One line cut with an ellipsis where the room ends; text() keeps it whole.
class HeaderElidedLine final : public QLabel {
public:
    using QLabel::QLabel;
    // A minimum width of 0 lets the layout squeeze a long title; otherwise the full text would
    // hold the header wide and the ellipsis would never be needed.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    // The cut is made at paint time from the current width, so a resize needs no new text. Font
    // and colour are the widget's own, as restyle() and refresh() set them.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
};

} // namespace

// The first rule that matches wins, so the order matters: typing beats everything, and the chat's
// special kinds come before its network. The second value asks for the accent colour, which only
// typing and an online partner get. An empty result hides the line.
ChatStatusLine chatStatusLine(const ChatSummary& summary, const AppLocalizations& l10n, const ChatStatusFacts& facts) {
    if (auto typing = typingText(l10n, summary)) return {typing, true};
    if (isSavedMessagesChat(summary)) return {};
    if (summary.isOfficial(facts.ids)) return {l10n.text("chatStatusOfficial"), false};
    if (summary.isAgent(facts.ids)) return {l10n.text("chatStatusAgent"), false};
    if (summary.forumTitle && !summary.forumTitle->isEmpty()) return {*summary.forumTitle, false};
    if (summary.isDirect) {
        // Each of these networks returns inside the switch, so a direct chat never falls through
        // to the member counts below.
        switch (summary.network) {
        case ChatNetwork::telegram:
            if (facts.telegramBot) return {l10n.text("chatStatusBot"), false};
            return {l10n.text("chatStatusRecently"), false};
        case ChatNetwork::vantor: {
            if (!summary.partnerId) return {};
            const PresenceLine line = presenceText(l10n, facts.presence, facts.now);
            // Online alone is not enough: without a text there is nothing to highlight.
            return {line.line, line.line.has_value() && line.online};
        }
        case ChatNetwork::whatsapp:
        case ChatNetwork::instagram: return {l10n.text("chatStatusRecently"), false};
        }
    }
    if (summary.network == ChatNetwork::telegram && facts.telegramSubtitle) return {facts.telegramSubtitle, false};
    // An unknown or zero count shows no line instead of "0 members"; from 1 up, a broadcast counts
    // subscribers and other chats count members.
    if (summary.memberCount < 1) return {};
    if (summary.isBroadcast) return {l10n.tgmSubscribersCount(summary.memberCount), false};
    return {l10n.members(summary.memberCount), false};
}

// The widgets are made once and live as long as the header; later calls only show, hide, resize or
// fill them. Only the avatar comes and goes, at the front of the title area's row.
ChatHeader::ChatHeader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chat-header-bar"));
    setAutoFillBackground(true);
    setScaledFixedHeight(this, kConversationMetrics.headerHeight);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 4, 1);
    row_->setSpacing(0);
    // One column at a time (a narrow window): the way back to the list.
    back_ = chatHeaderButton(this, "chat-back", Glyph::arrow_back, kConversationMetrics.headerBackWidth);
    connect(back_, &QAbstractButton::clicked, this, &ChatHeader::backClicked);
    row_->addWidget(back_);
    backGap_ = new QWidget(this);
    setScaledFixedWidth(backGap_, 17);
    row_->addWidget(backGap_);

    // The title area: avatar, title with the verified mark, status; a tap opens the info.
    area_ = new QWidget(this);
    area_->setObjectName(QStringLiteral("chat-header"));
    // The title area is a plain widget without a clicked signal, so eventFilter() makes the click
    // from its mouse release.
    area_->installEventFilter(this);
    areaRow_ = new QHBoxLayout(area_);
    areaRow_->setContentsMargins(0, 0, 12, 0);
    areaRow_->setSpacing(0);
    auto* texts = texts_ = new QVBoxLayout;
    texts->setSpacing(1);
    texts->setContentsMargins(0, 0, 0, 0);
    // This stretch and the one after the status centre the two lines, and also the title alone
    // when the status is hidden.
    texts->addStretch(1);
    auto* titleRow = titleRow_ = new QHBoxLayout;
    titleRow->setSpacing(4);
    title_ = new HeaderElidedLine(area_);
    title_->setObjectName(QStringLiteral("chat-title"));
    title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Clicks on the text must reach the title area below, where the filter waits for them.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleRow->addWidget(title_, 0);
    badge_ = new VerifiedBadge(18, QString(), area_);
    badge_->setObjectName(QStringLiteral("chat-header-verified"));
    setScaledFixedSize(badge_, QSizeF(18, 18));
    badge_->hide();
    titleRow->addWidget(badge_, 0, Qt::AlignVCenter);
    // The title takes no stretch and this spacer takes the rest, so the badge stays right behind a
    // short title instead of moving to the far edge.
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    status_ = new HeaderElidedLine(area_);
    status_->setObjectName(QStringLiteral("chat-status"));
    // The status ignores its text's width, so a long line cannot push the header wider.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status_->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(status_);
    texts->addStretch(1);
    areaRow_->addLayout(texts, 1);
    row_->addWidget(area_, 1);

    search_ = chatHeaderButton(this, "chat-search", Glyph::search, kConversationMetrics.headerButtonWidth);
    connect(search_, &QAbstractButton::clicked, this, &ChatHeader::searchClicked);
    row_->addWidget(search_);
    // Shown only where a chat can be called.
    call_ = chatHeaderButton(this, "chat-call", Glyph::call, kConversationMetrics.headerButtonWidth);
    connect(call_, &QAbstractButton::clicked, this, [this] { Q_EMIT callClicked(false); });
    // The custom policy makes Qt send the request as a signal; a plain click gives
    // callClicked(false) and a context-menu request callClicked(true).
    call_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(call_, &QWidget::customContextMenuRequested, this, [this] { Q_EMIT callClicked(true); });
    row_->addWidget(call_);
    info_ = chatHeaderButton(this, "chat-info", Glyph::info, kConversationMetrics.headerButtonWidth);
    connect(info_, &QAbstractButton::clicked, this, &ChatHeader::infoClicked);
    row_->addWidget(info_);
    menu_ = chatHeaderButton(this, "chat-more", Glyph::more_vert, kConversationMetrics.headerMenuWidth);
    row_->addWidget(menu_);
    // The signal carries the global position of the button's lower left corner, so a menu can open
    // right below it.
    connect(menu_, &QAbstractButton::clicked, this,
            [this] { Q_EMIT menuClicked(menu_->mapToGlobal(QPoint(0, menu_->height()))); });
    refresh();
}

// The chat is copied, so the pointer need not outlive the call. Null means no chat is loaded yet:
// the known title stands in, and avatar, badge and menu button go away.
void ChatHeader::showChat(const ChatSummary* chat, const std::optional<QString>& knownTitle) {
    if (chat) chat_ = *chat;
    else chat_.reset();
    knownTitle_ = knownTitle;
    rebuildAvatar();
    refresh();
}

// The avatar is rebuilt here too, since on the desktop it shows only together with the back
// button.
void ChatHeader::setBackShown(bool shown) {
    if (backShown_ == shown) return;
    backShown_ = shown;
    rebuildAvatar();
    refresh();
}

// The info offer also decides whether the title area reacts to a click, which is the way to the
// info on the phone, where the button stays hidden.
void ChatHeader::setOffers(bool search, bool call, bool info) {
    offersSearch_ = search;
    offersCall_ = call;
    offersInfo_ = info;
    refresh();
}

void ChatHeader::setConnection(std::optional<ConnectionStatus> status) {
    connection_ = status;
    refresh();
}

void ChatHeader::setStatusFacts(ChatStatusFacts facts) {
    facts_ = std::move(facts);
    refresh();
}

void ChatHeader::setVerified(bool verified, const QString& label) {
    verified_ = verified;
    verifiedLabel_ = label;
    refresh();
}

void ChatHeader::rebuildAvatar() {
    // The phone look always shows the avatar; the desktop only beside the way back.
    const bool shown = chat_ && (backShown_ || !Theme::of(this).desktop);
    const QString key = shown ? chat_->id : QString();
    const std::optional<QString> url = shown ? chat_->avatarUrl : std::nullopt;
    // The avatar is 42 app pixels: made again when the scale changes.
    const int side = scaledPixels(this, 42);
    // Nothing that shapes the avatar has changed, so it stays and only the ring gets the newer
    // chat. The check on the box tells an avatar that exists from one that should.
    if (key == avatarFor_ && url == avatarUrl_ && (avatarBox_ != nullptr) == shown && side == avatarSide_) {
        if (ring_ && chat_) ring_->setChat(*chat_);
        return;
    }
    avatarFor_ = key;
    avatarUrl_ = url;
    avatarSide_ = side;
    if (avatarBox_) {
        // The other two pointers may refer to this box, so all three are cleared together.
        delete avatarBox_;  // its layout item goes with it; the gap after it stays
        avatarBox_ = nullptr;
        avatar_ = nullptr;
        ring_ = nullptr;
        // With the box gone, its gap is the first item. The check keeps the text column from being
        // taken out when no gap is there, and takeAt() hands over ownership, so the item is
        // deleted here.
        if (QLayoutItem* gap = areaRow_->itemAt(0); gap && gap->spacerItem()) delete areaRow_->takeAt(0);
    }
    if (!shown) return;
    // The ring makes the avatar again at its own side; the latest chat shows.
    auto make = [this](int s, QWidget* parent) -> QWidget* {
        // This reads the current chat whenever it runs, so the chat must be set. showChat() with
        // null removes the ring in the same call, before it could ask again.
        avatar_ = new ChatAvatar(*chat_, s, false, facts_.ids, std::nullopt, parent, media_, profile_);
        avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
        return avatar_;
    };
    // Without a source of story rings the plain avatar stands in the row itself.
    if (storyRings_.container) {
        ring_ = new StoryAvatarRing(storyRings_, side, make, area_);
        ring_->setChat(*chat_);
        avatarBox_ = ring_;
    } else {
        avatarBox_ = make(side, area_);
    }
    // The box goes to place 0 and its gap to place 1, before the texts; the removal above relies
    // on this order.
    areaRow_->insertWidget(0, avatarBox_, 0, Qt::AlignVCenter);
    areaRow_->insertSpacing(1, scaledPixels(this, Theme::of(this).desktop ? 10 : 8));
}

// Safe to repeat, as it reads only stored state and sets every part again. Visibility depends on
// the theme as well, so restyle() ends here.
void ChatHeader::refresh() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    title_->setText(chat_ ? chatTitle(l10n, *chat_) : knownTitle_.value_or(QString()));
    // The connection state first, except in the saved messages.
    line_ = {};
    if (!chat_ || !isSavedMessagesChat(*chat_)) line_.text = connectionStatusLine(l10n, connection_);
    // The chat's own line is used only when the connection has nothing to say, so a connection
    // text hides even typing. With neither, the line is hidden.
    if (!line_.text && chat_) line_ = chatStatusLine(*chat_, l10n, facts_);
    status_->setText(line_.text.value_or(QString()));
    status_->setVisible(line_.text.has_value());
    const Theme& theme = Theme::of(this);
    QPalette p = status_->palette();
    p.setColor(QPalette::WindowText, line_.highlighted ? theme.colors.accentText : theme.colors.textSecondary);
    status_->setPalette(p);
    badge_->setVisible(chat_ && verified_);
    badge_->setToolTip(verifiedLabel_);
    const bool desktop = Theme::of(this).desktop;
    // Exactly one of the back button and the gap shows, so the title never starts at the bare
    // edge.
    back_->setVisible(backShown_ || !desktop);
    backGap_->setVisible(!backShown_ && desktop);
    search_->setVisible(offersSearch_);
    call_->setVisible(offersCall_);
    // The phone has no info button: its title pill taps to the info.
    info_->setVisible(offersInfo_ && desktop);
    menu_->setVisible(chat_ && !isSavedMessagesChat(*chat_));
    area_->setCursor(offersInfo_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool ChatHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A pressed widget keeps the mouse until release, so a release outside the area also
        // arrives here; it counts as a change of mind. The event is passed on in both cases.
        if (mouse->button() == Qt::LeftButton && area_->rect().contains(mouse->position().toPoint()) && offersInfo_)
            Q_EMIT infoClicked();
    }
    return QWidget::eventFilter(watched, event);
}

// Only a style change leads to restyle(). The palettes and fonts set there raise other event
// types, so it does not call itself again.
void ChatHeader::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A style change comes with a new interface scale.
    if (event->type() == QEvent::StyleChange) restyle();
}

void ChatHeader::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    if (theme.desktop) {
        // The divider along the bottom.
        p.fillRect(QRectF(0, height() - 1, width(), 1), theme.colors.divider);
        return;
    }
    // The phone look: each control in a translucent panel of its own, the
    // buttons round and the title area a stadium.
    for (QWidget* w : {static_cast<QWidget*>(back_), area_, static_cast<QWidget*>(search_),
                       static_cast<QWidget*>(call_), static_cast<QWidget*>(info_), static_cast<QWidget*>(menu_)}) {
        // A hidden control must leave no empty panel behind. The radius is half the height: a 46
        // by 46 button becomes a circle of radius 23, the wider title area a stadium.
        if (!w->isVisible()) continue;
        const QRectF box = QRectF(w->geometry());
        paintGlassPanel(p, box, box.height() / 2, theme.colors.background, theme, false);
    }
}

void ChatHeader::applyLook() {
    // The desktop bar is 54 high with 40 × 54 buttons; the phone's row of
    // 46 px panels stands 6 px in from the edges.
    const bool desktop = Theme::of(this).desktop;
    // Layout margins and spacings are plain pixels that do not follow the interface scale, so they
    // are scaled here at each style change. The setScaledFixed calls take unscaled sizes.
    const auto px = [this](int v) { return scaledPixels(this, v); };
    const auto& m = kConversationMetrics;
    const QSizeF phoneButton(m.phoneHeaderButton, m.phoneHeaderButton);
    setScaledFixedHeight(this, desktop ? m.headerHeight : m.phoneHeaderHeight);
    // The desktop's bottom margin stays a bare 1, like the divider that paintEvent() draws one
    // pixel high at any scale.
    row_->setContentsMargins(px(desktop ? 0 : 6), px(desktop ? 0 : 6), px(desktop ? 4 : 6), desktop ? 1 : px(6));
    row_->setSpacing(px(desktop ? 0 : 6));
    setScaledFixedSize(back_, desktop ? QSizeF(m.headerBackWidth, m.headerHeight) : phoneButton);
    for (GlyphButton* b : {search_, call_, info_})
        setScaledFixedSize(b, desktop ? QSizeF(m.headerButtonWidth, m.headerHeight) : phoneButton);
    setScaledFixedSize(menu_, desktop ? QSizeF(m.headerMenuWidth, m.headerHeight) : phoneButton);
    areaRow_->setContentsMargins(px(desktop ? 0 : 2), 0, px(12), 0);
    titleRow_->setSpacing(px(4));
    texts_->setSpacing(px(1));
}

void ChatHeader::restyle() {
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    paintChromeBar(this, theme, true);
    applyLook();
    QPalette bar = palette();
    // The bar fills its own background, and Qt takes that fill from the Window role.
    bar.setColor(QPalette::Window, theme.colors.chatBackground);
    setPalette(bar);
    // The desktop sizes (13, semi-bold title) come from the theme, scaled with it.
    title_->setFont(theme.text.chatHeaderTitle.font());
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, theme.colors.titleText);
    title_->setPalette(titlePalette);
    // Only the font is set here; the status colour depends on the line shown, so refresh() picks
    // it.
    status_->setFont(theme.text.chatHeaderStatus.font());
    back_->setToolTip(l10n.text("chatBack"));
    search_->setToolTip(l10n.text("chatHeaderSearch"));
    call_->setToolTip(l10n.text("chatHeaderCall"));
    info_->setToolTip(l10n.text("chatHeaderInfo"));
    menu_->setToolTip(l10n.text("chatHeaderMore"));
    // This comes after the theme and scale are applied, because the avatar's side and the gap
    // beside it are measured from them.
    rebuildAvatar();
    refresh();
}

} // namespace tolm
