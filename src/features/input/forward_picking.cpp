#include "features/input/forward_picking.h"
#include "widgets/glyphs.h"

#include "content/text_styles.h"
#include "data/chat_exception.h"
#include "l10n/app_localizations.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>

#include <algorithm>

namespace tolm {

ForwardPicking::ForwardPicking(bool many, std::function<QCoro::Task<QString>()> savedId)
    : many_(many), savedId_(std::move(savedId)) {}

bool ForwardPicking::isChosen(const ChatSummary& chat) const {
    return std::any_of(chosen.begin(), chosen.end(), [&](const auto& c) { return c->id == chat.id; });
}

void ForwardPicking::tapped(const ChatSummaryPtr& chat) {
    if (!chat) return;
    if (chat->isForum) {
        if (!choosing()) openForum(chat);
        return;
    }
    if (choosing()) {
        toggle(chat);
        return;
    }
    finish({chat}, chat->isSaved || chat->isTelegramSaved);
}

void ForwardPicking::toggle(const ChatSummaryPtr& chat) {
    if (!many_ || !chat || chat->isForum || forum) return;
    auto it = std::find_if(chosen.begin(), chosen.end(), [&](const auto& c) { return c->id == chat->id; });
    if (it != chosen.end()) chosen.erase(it);
    else chosen.push_back(chat);
    changed();
}

bool ForwardPicking::search(const QString& text) {
    if (text == searchText) return false;
    searchText = text;
    changed();
    return true;
}

bool ForwardPicking::selectTab(const QString& id) {
    if (id == tab) return false;
    tab = id;
    changed();
    return true;
}

void ForwardPicking::openForum(const ChatSummaryPtr& chat) {
    forum = chat;
    searchText.clear();
    changed();
}

void ForwardPicking::leaveForum() {
    forum.reset();
    searchText.clear();
    changed();
}

void ForwardPicking::send(const QString& comment) { finish(chosen, true, comment); }

void ForwardPicking::finish(std::vector<ChatSummaryPtr> chats, bool sendNow, QString comment) {
    if (finishing || chats.empty()) return;
    finishing = true;
    tasks_.spawn(runFinish(std::move(chats), sendNow, std::move(comment)));
}

QCoro::Task<> ForwardPicking::runFinish(std::vector<ChatSummaryPtr> chats, bool sendNow, QString comment) {
    try {
        for (auto& c : chats) {
            if (!c->id.isEmpty()) continue;
            const QString id = co_await tasks_.run(savedId_());
            auto saved = std::make_shared<ChatSummary>(*c);
            saved->id = id;
            c = saved;
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException&) {
        finishing = false;
        if (onError) onError(std::current_exception());
        co_return;
    } catch (...) {
        finishing = false;
        throw;
    }
    finishing = false;
    if (onFinished) onFinished(ForwardChoice{std::move(chats), trimmedText(comment), sendNow});
}

ForwardCommentBar::ForwardCommentBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("forward-comment-bar"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(7, 0, 7, 0);
    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("forward-comment"));
    field_->setFrameShape(QFrame::NoFrame);
    field_->setPlaceholderText(l10n.text("forwardComment"));
    field_->setFont(Theme::of(this).text.inputField.font());
    field_->setFixedHeight(44);
    send_ = new QToolButton(this);
    send_->setObjectName(QStringLiteral("forward-send"));
    setButtonGlyph(send_, Glyph::send);
    send_->setAccessibleName(l10n.text("inputSend"));
    send_->setFixedSize(44, 44);
    // The bar paints its own surface: the button is only its glyph.
    send_->setAutoRaise(true);
    QPalette glyph = send_->palette();
    glyph.setColor(QPalette::ButtonText, Theme::of(this).colors.accentText);
    send_->setPalette(glyph);
    row->addWidget(field_, 1);
    row->addWidget(send_);
    connect(send_, &QToolButton::clicked, this, [this] { Q_EMIT sendClicked(); });
}

void ForwardCommentBar::setCount(int count) {
    count_ = count;
    update();
}

QString ForwardCommentBar::comment() const { return field_->toPlainText(); }

void ForwardCommentBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    p.fillRect(rect(), theme.colors.inputBar);
    if (count_ <= 0) return;
    // The count badge over the send button.
    const QString text = QString::number(count_);
    QFont font = theme.text.badge.font();
    font.setPixelSize(11);
    p.setFont(font);
    const double w = std::max(18.0, double(p.fontMetrics().horizontalAdvance(text)) + 8);
    const QRectF badge(send_->geometry().right() - 40 - w / 2, send_->geometry().top() + 3, w, 18);
    p.setPen(QPen(theme.colors.background, 1.5));
    p.setBrush(QColor::fromRgba(kBrandActionTop));
    p.drawRoundedRect(badge, 9, 9);
    p.setPen(theme.colors.onAccent);
    p.drawText(badge, Qt::AlignCenter, text);
}

} // namespace tolm
