#pragma once
// Inline bots in an open chat: the results panel above the composer while
// its text is an inline query, and the composer's hint after the bot's name.
// The panel stands only in a Telegram chat where the user may write, whose
// partner is not blocked and which shows no start bar, while the search in
// the chat is closed; leaving those drops it, so its state starts afresh.
// The conversation screen owns it and places the panel.

#include "base/clock.h"
#include "base/feed.h"
#include "content/mentions.h"
#include "widgets/animation_ticker.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "data/ops/telegram_bot_ops.h"
#include "features/conversation/inline_results_panel.h"
#include "features/input/inline_bot_query.h"

#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QTextEdit;
class QWidget;

namespace tolm {

// Lower-case user names of the bots known in a chat: the given ones (the
// chat's bots, the bot of a bot chat) and the via-bot names of the messages.
std::set<QString> knownInlineBots(const MessageList& messages, const std::set<QString>& given);

// Whether a lower-case name is surely no inline bot: "gif" (its own panel
// serves it), "all", a mention placed in the composer, or a member's user
// name (the local part of the member's id).
bool surelyNoInlineBot(const QString& lowerName, const std::vector<Mention>& mentions,
                       const std::vector<ChatMember>& members);

// The address the switch row leads to: the bot's short link with its start
// parameter.
QString inlineBotLinkOf(const QString& bot, const QString& param);

class ConversationInlineBots {
public:
    struct Uses {
        GroupRef<TelegramBotOps> bots;
        QString chatId;
        std::shared_ptr<InlineBotSession> session;  // none: no inline queries
        std::shared_ptr<Clock> clock;
        QWidget* screen = nullptr;  // the panel's parent
        QTextEdit* field = nullptr; // the hint stands in it; none: no hint
        // Whether the panel may stand now (see above).
        std::function<bool()> allowed;
        std::function<QString()> text;  // the composer's whole text
        std::function<std::set<QString>()> knownBots;
        std::function<bool(const QString& lowerName)> notInline;
        std::function<std::optional<QString>()> replyTarget;
        // A result was chosen: the composer empties its text and mentions and drops the reply.
        std::function<void()> sent;
        // The switch row's link (inlineBotLinkOf) opens as Telegram links do.
        std::function<void(const QString& link)> openLink;
        // The bot-chat store's bots, for the hint; none: only learned hints.
        std::function<std::vector<std::optional<StoredInlineBot>>()> storedBots;
        // The panel came, went or changed its height: the screen places it.
        std::function<void()> reshaped;
        // Where its height moves; none: the screen's.
        AnimationTicker* ticker = nullptr;
    };

    explicit ConversationInlineBots(Uses uses);
    ~ConversationInlineBots();

    // Builds or drops the panel as allowed() says, then takes up the text.
    void refresh();
    // The composer's text changed.
    void textChanged();
    // The panel's place: as wide as the composer, its foot on the composer's
    // top. A change of its height while it shows moves there in 200 ms.
    void place(const QRect& composer);

    InlineResultsPanel* panel() const { return panel_; }
    QLabel* hint() const { return hint_; }

private:
    void refreshHint();
    void setHeight(double height);
    void step(double elapsedMs);

    Uses uses_;
    QPointer<InlineResultsPanel> panel_;
    QPointer<QLabel> hint_;
    QRect composer_;
    // The height it moves to, the one it shows, and whence it moved.
    int target_ = 0;
    double shown_ = 0;
    double from_ = 0;
    double elapsed_ = 0;
    Subscription moving_;
    Subscription placeholdersSub_;
};

} // namespace tolm
