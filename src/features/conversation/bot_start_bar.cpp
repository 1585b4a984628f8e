/*
 * Decides whether a Telegram bot chat shows a START or RESTART bar and starts the bot when it is
 * tapped. BotStartBar::apply works out the bar anew from the chat row, the bot store and the
 * waiting parameters, whenever one of them or the suppression changes. A tap runs startBot, whose
 * success changes the store; the store's listener then leads back to apply, so tap does not touch
 * the bar itself.
 */
#include "features/conversation/bot_start_bar.h"

#include "data/chat_exception.h"
#include "data/ops/telegram_bot_ops.h"
#include "data/ops/timeline_ops.h"
#include "features/conversation/read_only_bar.h"
#include "l10n/app_localizations.h"

#include <utility>

namespace tolm {

std::optional<BotBar> botBarFor(const ChatSummary& chat, const std::optional<TelegramBotInfo>& bot, bool paramWaits,
                                bool ownMessages) {
    // Saved chats, groups, other networks and chats whose bot info is not known get no bar.
    if (chat.network != ChatNetwork::telegram || !chat.isDirect || chat.isSaved || chat.isTelegramSaved || !bot)
        return std::nullopt;
    // Blocked is tested first, so a blocked bot shows RESTART even while a parameter waits.
    if (bot->blocked) return BotBar::restart;
    // A waiting parameter brings START back for a bot already started. Without one, own messages
    // in the chat are enough to hide it.
    if (paramWaits || (!bot->started && !ownMessages)) return BotBar::start;
    return std::nullopt;
}

QCoro::Task<void> startBot(BotStartUses uses, ChatSummary chat) {
    const QString chatId = chat.id;
    // The parameter is taken out before the first wait, so a failed start has to put it back
    // below.
    const std::optional<QString> param = uses.botChats.params ? uses.botChats.params->take(chatId) : std::nullopt;
    bool started = false;
    try {
        try {
            auto starting = uses.bots->telegramStartBot(chat.receiver, param, chatId, std::nullopt);
            co_await std::move(starting);
            started = true;
        } catch (const ChatException& e) {
            // Only a missing route falls through to the plain command; other errors leave for the
            // outer handler.
            if (e.error() != ChatError::telegramNoRoute) throw;
        }
        if (!started) {
            // The bridge cannot start bots: the bot still gets its command.
            const QString command = QStringLiteral("/start");
            auto sending = uses.timeline->sendText(chatId, command);
            co_await std::move(sending);
        }
    } catch (const ChatException&) {
        // Reached when either the start route or the plain command failed: with the parameter back
        // in place, the next tap can use it again.
        if (param && uses.botChats.params) uses.botChats.params->put(chatId, *param);
        throw;
    }
    if (uses.botChats.store) uses.botChats.store->change(chatId, false, true);
}

BotStartBar::BotStartBar(Uses uses, QWidget* parent) : uses_(std::move(uses)) {
    bar_ = new ReadOnlyBar(parent);
    bar_->setObjectName(QStringLiteral("bot-start-bar"));
    bar_->hide();
    bar_->onTap = [this] { tap(); };
    if (uses_.start.botChats) {
        storeSub_ = uses_.start.botChats.state.listen([this](const BotChatMap&) { apply(); });
        paramsSub_ = uses_.start.botChats.waiting.listen([this](const std::map<QString, QString>&) { apply(); });
    }
}

BotStartBar::~BotStartBar() = default;

void BotStartBar::refresh(const ChatSummaryPtr& chat, bool ownMessages) {
    chat_ = chat;
    ownMessages_ = ownMessages;
    apply();
}

void BotStartBar::setSuppressed(bool suppressed) {
    if (suppressed_ == suppressed) return;
    suppressed_ = suppressed;
    apply();
}

bool BotStartBar::shown() const { return kind_.has_value() && !suppressed_; }

void BotStartBar::apply() {
    // isHidden tells whether the bar itself was hidden, whatever its parent's state; isVisible
    // would also be false while the screen is not shown yet.
    const bool was = !bar_->isHidden();
    kind_.reset();
    if (chat_ && uses_.start.botChats) {
        const auto& waiting = uses_.start.botChats.params->state();
        kind_ = botBarFor(*chat_, uses_.start.botChats.store->bot(chat_->id), waiting.count(chat_->id) > 0,
                          ownMessages_);
    }
    if (kind_) {
        const bool restart = *kind_ == BotBar::restart;
        bar_->setObjectName(restart ? QStringLiteral("bot-restart-bar") : QStringLiteral("bot-start-bar"));
        bar_->setLabel(AppLocalizations::of(bar_).text(restart ? "botRestart" : "botStart"));
    }
    bar_->setVisible(shown());
    // Told only when the bar really appears or goes; a change from START to RESTART stays quiet.
    if (was != shown() && onShownChange) onShownChange();
}

void BotStartBar::tap() {
    // One start at a time: taps are ignored until the running one has ended.
    if (busy_ || !chat_ || !uses_.start.bots) return;
    busy_ = true;
    // The lambda captures nothing and takes its values as parameters, because a coroutine keeps
    // its parameters alive while captures would die with the temporary lambda.
    tasks_.spawn([](BotStartBar* self, BotStartUses start, ChatSummary chat) -> QCoro::Task<void> {
        try {
            auto starting = self->tasks_.run(startBot(std::move(start), std::move(chat)));
            co_await std::move(starting);
        } catch (const ChatException& e) {
            // Freed before failed is called, so the bar takes taps again by the time the failure
            // is reported.
            self->busy_ = false;
            if (self->uses_.failed) self->uses_.failed(e);
            co_return;
        }
        self->busy_ = false;
    }(this, uses_.start, *chat_));
}

} // namespace tolm
