/*
 * Runs the inline results panel above the composer and the grey hint behind the typed text. The
 * owner calls refresh when the permission may have changed, textChanged after typing and place
 * when the composer moves; the panel's own shape changes lead back into place. The panel exists
 * only while inline bots are allowed, and the hint depends on it. Height changes go through
 * target_, shown_ and the ticker, and setHeight turns them into a geometry.
 */
#include "features/conversation/conversation_inline_bots.h"

#include "features/conversation/inline_results_panel.h"
#include "widgets/theme/inline_bot_metrics.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace tolm {

// Names found in the messages are lowered, so "PicBot" and "picbot" make one entry; the given
// names are taken as they are.
std::set<QString> knownInlineBots(const MessageList& messages, const std::set<QString>& given) {
    std::set<QString> out = given;
    for (const ChatMessagePtr& m : messages)
        if (m && m->viaBot && !m->viaBot->isEmpty()) out.insert(m->viaBot->toLower());
    return out;
}

// Expects lowerName in lower case already, since only the other side is lowered. True rules the
// name out; false says only that nothing here does.
bool surelyNoInlineBot(const QString& lowerName, const std::vector<Mention>& mentions,
                       const std::vector<ChatMember>& members) {
    if (lowerName == QLatin1String("gif") || lowerName == QLatin1String("all")) return true;
    for (const Mention& m : mentions)
        if (m.text.toLower() == QLatin1Char('@') + lowerName) return true;
    for (const ChatMember& member : members) {
        // "@name:server": the name is the account's user name here.
        const qsizetype colon = member.userId.indexOf(QLatin1Char(':'));
        // In "@anna:server" the colon is at 5, so the 4 characters from 1 on give "anna". A colon
        // below 2 means there is none (-1) or the name is empty (1).
        if (!member.userId.startsWith(QLatin1Char('@')) || colon < 2) continue;
        if (member.userId.mid(1, colon - 1).toLower() == lowerName) return true;
    }
    return false;
}

QString inlineBotLinkOf(const QString& bot, const QString& param) {
    // Both come checked (a bot name, a start parameter); encoded all the same.
    return QStringLiteral("https://t.me/") + QString::fromLatin1(QUrl::toPercentEncoding(bot)) +
           QStringLiteral("?start=") + QString::fromLatin1(QUrl::toPercentEncoding(param));
}

ConversationInlineBots::ConversationInlineBots(Uses uses) : uses_(std::move(uses)) {
    if (uses_.session) {
        // A newly learned hint shows at once.
        placeholdersSub_ = uses_.session->placeholdersFeed().listen(
            [this](const std::map<QString, QString>&) { refreshHint(); });
    }
}

ConversationInlineBots::~ConversationInlineBots() {
    // The subscription goes first, as its callback uses this object. The panel and the hint are
    // children of widgets that may already be gone, and deleting null does nothing.
    placeholdersSub_.cancel();
    delete panel_.data();
    delete hint_.data();
}

void ConversationInlineBots::refresh() {
    // Each callback and pointer is tested before it is used, so a missing one counts as not
    // allowed.
    const bool allowed = uses_.session && uses_.bots && uses_.screen && uses_.allowed && uses_.allowed();
    if (!allowed) {
        if (panel_) {
            // The motion is stopped and both heights go back to 0 with the panel, so a later one
            // starts closed.
            delete panel_.data();
            moving_.cancel();
            target_ = 0;
            shown_ = 0;
            if (uses_.reshaped) uses_.reshaped();
        }
        refreshHint();
        return;
    }
    if (!panel_) {
        InlineResultsPanel::Uses p;
        p.bots = uses_.bots;
        p.chatId = uses_.chatId;
        p.session = uses_.session;
        p.clock = uses_.clock;
        p.knownBots = uses_.knownBots;
        p.notInline = uses_.notInline;
        p.replyTarget = uses_.replyTarget;
        p.sent = uses_.sent;
        // The lambda takes its own copy of the callback and so does not reach back into this
        // object.
        std::function<void(const QString&)> openLink = uses_.openLink;
        p.openBot = [openLink](const QString& bot, const QString& param) {
            if (openLink) openLink(inlineBotLinkOf(bot, param));
        };
        panel_ = new InlineResultsPanel(std::move(p), uses_.screen);
        // The panel is also the connection's context, so the connection ends with it. The last
        // known composer rectangle is used again, as only the height has changed.
        QObject::connect(panel_.data(), &InlineResultsPanel::shapeChanged, panel_.data(), [this] {
            place(composer_);
            if (uses_.reshaped) uses_.reshaped();
        });
        // A text already in the composer is taken up at once.
        textChanged();
        // textChanged() has already refreshed the hint.
        return;
    }
    refreshHint();
}

void ConversationInlineBots::textChanged() {
    if (panel_ && uses_.text) panel_->setText(uses_.text());
    refreshHint();
}

void ConversationInlineBots::place(const QRect& composer) {
    composer_ = composer;
    if (!panel_) {
        moving_.cancel();
        target_ = 0;
        shown_ = 0;
        return;
    }
    // The panel cannot grow past the space above the composer: a wanted height of 300 with the
    // composer's top at 200 gives 200.
    const int target = std::min(panel_->wantedHeight(), std::max(0, composer.top()));
    if (target != target_) {
        // Coming and going are at once; a change while it shows moves.
        if (target_ > 0 && target > 0) {
            // A new target during a move starts from the height now shown, so nothing jumps; the
            // running ticker is kept and only its start and elapsed time are reset.
            from_ = shown_;
            elapsed_ = 0;
            if (!moving_.active()) {
                AnimationTicker& ticker = uses_.ticker ? *uses_.ticker : AnimationTicker::of(uses_.screen);
                moving_ = ticker.listen([this](double ms) { step(ms); });
            }
        } else {
            moving_.cancel();
            shown_ = target;
        }
        // Set after the branch, which still needs the old target to tell a change from an opening
        // or closing.
        target_ = target;
    }
    setHeight(shown_);
}

void ConversationInlineBots::step(double elapsedMs) {
    elapsed_ += elapsedMs;
    const double t = std::min(1.0, elapsed_ / kInlineBotMetrics.changeMs);
    // Moves evenly: from 100 to 200, a quarter of the time gives 125. As t stops at 1, the last
    // step lands exactly on the target.
    shown_ = from_ + (target_ - from_) * t;
    if (t >= 1) moving_.cancel();
    setHeight(shown_);
}

void ConversationInlineBots::setHeight(double height) {
    if (!panel_) return;
    const int h = int(std::lround(height));
    // The lower edge stays on the composer's top while the height changes: a top of 500 and a
    // height of 120 put the panel at 380.
    panel_->setGeometry(composer_.left(), composer_.top() - h, composer_.width(), h);
    if (panel_->isVisible()) panel_->raise();
}

void ConversationInlineBots::refreshHint() {
    if (!uses_.field) return;
    const QString text = uses_.text ? uses_.text() : QString();
    std::optional<QString> shown;
    // Without a panel no hint is looked up, so a hint still showing is hidden below.
    if (panel_ && uses_.session) {
        const auto stored = uses_.storedBots ? uses_.storedBots() : std::vector<std::optional<StoredInlineBot>>{};
        shown = inlinePlaceholderOf(stored, text, uses_.session->placeholders());
    }
    if (!shown || shown->isEmpty()) {
        if (hint_) hint_->hide();
        return;
    }
    if (!hint_) {
        hint_ = new QLabel(uses_.field->viewport());
        hint_->setObjectName(QStringLiteral("inline-hint"));
        // Clicks pass through the label to the field beneath it.
        hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const Theme& theme = Theme::of(uses_.field);
    QPalette palette = hint_->palette();
    palette.setColor(QPalette::WindowText, theme.colors.inputHint);
    hint_->setPalette(palette);
    hint_->setFont(uses_.field->font());
    // Just after the typed text, on its line, cut at the field's edge.
    QTextCursor end(uses_.field->document());
    end.movePosition(QTextCursor::End);
    const QRect caret = uses_.field->cursorRect(end);
    const int left = caret.right() + 1;
    // Never negative: once the text reaches the edge, the hint has no width left.
    const int room = std::max(0, uses_.field->viewport()->width() - left);
    hint_->setText(QFontMetrics(hint_->font()).elidedText(*shown, Qt::ElideRight, room));
    hint_->setGeometry(left, caret.top(), room, caret.height());
    hint_->show();
}

} // namespace tolm
