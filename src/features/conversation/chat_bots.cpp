/*
 * Handles presses on the keys under a bot's messages and decides whether a chat shows such keys at
 * all. press sorts a key by its kind and spawns a coroutine in tasks_ for the kinds that have to
 * wait; links, logins and reply-keyboard keys are passed on to BotRequests. Callback keys in
 * progress are held in inFlight_, which busy reads and whose changes are told through keysChanged.
 * A bridge without a callback route puts the chat into the TelegramBotsOff set, and listening to
 * that set makes the keys go away.
 */
#include "features/conversation/chat_bots.h"

#include "base/clock.h"
#include "data/chat_exception.h"
#include "data/drafts_controller.h"
#include "data/telegram/telegram_contacts.h"
#include "features/conversation/telegram_only_sheet.h"
#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>

#include <utility>

namespace tolm {

void TelegramBotsOff::add(const QString& chatId) {
    // Adding a chat twice emits nothing, so listeners hear only of real changes. The new set is a
    // copy, leaving the current value as it was.
    if (has(chatId)) return;
    std::set<QString> next = *chats_.value();
    next.insert(chatId);
    chats_.emit(next);
}

const Provider<std::shared_ptr<TelegramBotsOff>> telegramBotsOffProvider(
    QStringLiteral("telegramBotsOffProvider"),
    [](Ref&) -> std::shared_ptr<TelegramBotsOff> { return std::make_shared<TelegramBotsOff>(); });

QCoro::Task<void> showBotAlert(QWidget* parent, QString text) {
    auto* dialog = new ThemedDialog(parent);
    dialog->setObjectName(QStringLiteral("bot-alert"));
    const AppLocalizations l10n = AppLocalizations::of(parent);
    auto* body = new QLabel(text, dialog);
    body->setObjectName(QStringLiteral("bot-alert-text"));
    body->setWordWrap(true);
    const Theme& theme = Theme::of(parent);
    body->setFont(theme.text.dialogBody.font());
    QPalette palette = body->palette();
    palette.setColor(QPalette::WindowText, theme.text.dialogBody.colorOr(theme.colors.dialogText));
    body->setPalette(palette);
    dialog->setContent(body);
    auto* ok = new DialogButton(l10n.text("botAlertOk"), false, dialog);
    ok->setObjectName(QStringLiteral("bot-alert-ok"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->addAction(ok);
    // The constant true merely fills the result openAndWait hands back; nothing reads it, since an
    // alert has no answer.
    auto waiting = openAndWait(dialog, [](ThemedDialog&) { return true; }, false);
    co_await std::move(waiting);
}

// Missing uses are filled in here, so the rest can rely on off and alert being there. Without a
// shared off set this object gets its own, and a chat turned off here then stays on elsewhere.
ChatBots::ChatBots(Uses uses, QWidget* context)
    : uses_(std::move(uses)), context_(context),
      requests_(std::make_unique<BotRequests>(uses_.requests, context)) {
    if (!uses_.off) uses_.off = std::make_shared<TelegramBotsOff>();
    if (!uses_.alert) {
        QPointer<QWidget> over = context_;
        uses_.alert = [over](QString text) { return showBotAlert(over, std::move(text)); };
    }
    // Taken before listening starts, so that summaryChanged has a state to compare with.
    shown_ = keysShown();
    offSub_ = uses_.off->chats().listen([this](const std::set<QString>&) { summaryChanged(); });
}

// The subscription goes first, so a late change of the off set cannot call into an object being
// torn down; then the running tasks are cancelled.
ChatBots::~ChatBots() {
    offSub_.cancel();
    tasks_.cancel();
}

bool ChatBots::keysShown() const {
    const ChatSummaryPtr chat = uses_.summary ? uses_.summary() : nullptr;
    return chat && chat->network == ChatNetwork::telegram && !uses_.off->has(chat->id);
}

bool ChatBots::busy(const QString& pressKey) const { return inFlight_.contains(pressKey); }

void ChatBots::summaryChanged() {
    const bool now = keysShown();
    // Called for each change of the chat row or the off set, but the owner hears of it only when
    // the keys appear or vanish.
    if (now == shown_) return;
    shown_ = now;
    if (uses_.keysChanged) uses_.keysChanged();
}

// The new set is in place before keysChanged runs, so busy already gives the new answer to whoever
// repaints the keys.
void ChatBots::setInFlight(std::set<QString> next) {
    inFlight_ = std::move(next);
    if (uses_.keysChanged) uses_.keysChanged();
}

bool ChatBots::writable() const { return uses_.writeInField && uses_.canWrite && uses_.canWrite(); }

void ChatBots::press(const ChatMessage& message, const TelegramButton& key) {
    // A chat without keys takes no presses.
    if (!keysShown()) return;
    // The caller's message is only a reference, and the coroutines can outlive it, so they share a
    // copy of their own.
    auto held = std::make_shared<const ChatMessage>(message);
    switch (key.kind) {
    case TelegramButtonKind::callback: tasks_.spawn(callback(std::move(held), key)); return;
    case TelegramButtonKind::url: tasks_.spawn(requests_->openBotLink(key.url.value_or(QString()))); return;
    case TelegramButtonKind::switchInline: tasks_.spawn(switchInline(std::move(held), key)); return;
    case TelegramButtonKind::login: tasks_.spawn(login(std::move(held), key)); return;
    case TelegramButtonKind::copy: copy(key.copyText.value_or(QString())); return;
    // These kinds all end in the Telegram-only sheet. A contact or poll request is served by
    // pressBotKey instead, when it comes from the reply keyboard.
    case TelegramButtonKind::webApp:
    case TelegramButtonKind::game:
    case TelegramButtonKind::buy:
    case TelegramButtonKind::other:
    case TelegramButtonKind::requestContact:
    case TelegramButtonKind::requestLocation:
    case TelegramButtonKind::requestPoll:
    case TelegramButtonKind::requestPeer: tasks_.spawn(telegramOnly()); return;
    }
}

void ChatBots::pressBotKey(const TelegramButton& key, std::function<void()> onPoll) {
    const ChatSummaryPtr chat = uses_.summary ? uses_.summary() : nullptr;
    if (!chat) return;
    tasks_.spawn(requests_->pressBotKey(chat, key, std::move(onPoll)));
}

QCoro::Task<void> ChatBots::callback(ChatMessagePtr message, TelegramButton key) {
    const ChatSummaryPtr chat = uses_.summary ? uses_.summary() : nullptr;
    if (!chat || !uses_.requests.bots) co_return;
    const QString pressed = botPressKey(message->id, key);
    // A second press of a key still waiting is ignored.
    if (inFlight_.contains(pressed)) co_return;
    std::set<QString> with = inFlight_;
    with.insert(pressed);
    setInFlight(std::move(with));
    // Removes the key from the set as it is at that moment, not from the copy made at the press:
    // with A and B waiting, the end of A leaves B busy.
    const auto release = [this, pressed] {
        std::set<QString> without = inFlight_;
        without.erase(pressed);
        setInFlight(std::move(without));
    };
    std::optional<BotCallbackAnswer> answer;
    try {
        auto asking = uses_.requests.bots->telegramBotCallback(chat->id, message->id, key);
        answer = co_await tasks_.run(std::move(asking));
    } catch (const ChatException& error) {
        release();
        switch (error.error()) {
        // The chat is marked as one without bot keys; the listener set up in the constructor then
        // tells the owner to take them away.
        case ChatError::telegramNoRoute: uses_.off->add(chat->id); break;
        // The bot did not answer in time, or the key is gone: nothing to say.
        case ChatError::botTimeout:
        case ChatError::botButtonGone: break;
        default:
            if (context_) showChatError(context_, error);
        }
        co_return;
    } catch (const TaskCancelled&) {
        // Cancelling comes with the destructor, so the key is not released: that would call
        // keysChanged for an object on its way out.
        throw;
    } catch (...) {
        release();
        throw;
    }
    // Released before the answer is shown, so the key is free again while an alert or a link
    // question is still open.
    release();
    auto showing = showAnswer(std::move(*answer));
    co_await std::move(showing);
}

QCoro::Task<void> ChatBots::showAnswer(BotCallbackAnswer answer) {
    if (!context_) co_return;
    // An address wins over a text: an answer with both asks to open the link and drops the text. A
    // text becomes a dialog when marked as an alert, otherwise a snack, and an answer with neither
    // shows nothing.
    if (answer.url) {
        auto opening = requests_->openBotLink(*answer.url);
        co_await std::move(opening);
    } else if (answer.text && answer.alert) {
        auto showing = uses_.alert(*answer.text);
        co_await tasks_.run(std::move(showing));
    } else if (answer.text) {
        SnackHost::of(context_)->replace(*answer.text, QStringLiteral("bot-answer"));
    }
}

// Presses in progress are kept apart from inFlight_, so a login key is guarded against a second
// press without being reported by busy.
QCoro::Task<void> ChatBots::login(ChatMessagePtr message, TelegramButton key) {
    const ChatSummaryPtr chat = uses_.summary ? uses_.summary() : nullptr;
    if (!chat) co_return;
    const QString pressed = botPressKey(message->id, key);
    if (loginsInFlight_.contains(pressed)) co_return;
    loginsInFlight_.insert(pressed);
    bool dealt = true;
    try {
        auto pressing = requests_->pressLoginButton(chat, message, key);
        dealt = co_await tasks_.run(std::move(pressing));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        loginsInFlight_.erase(pressed);
        throw;
    }
    loginsInFlight_.erase(pressed);
    // False from pressLoginButton means that only Telegram can serve the key.
    if (!dealt && context_) {
        auto sheet = telegramOnly();
        co_await std::move(sheet);
    }
}

void ChatBots::copy(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    if (context_) showSnack(context_, AppLocalizations::of(context_).text("botTextCopied"));
}

// Looks for the bots in the source the owner supplied, if there is one, and otherwise asks the
// bridge. A failed bridge call gives an empty list, as if the chat had no bots.
QCoro::Task<std::vector<ChatBot>> ChatBots::botsOf(ChatSummaryPtr chat) {
    if (uses_.chatBots) {
        auto asking = uses_.chatBots(chat);
        std::vector<ChatBot> bots = co_await tasks_.run(std::move(asking));
        co_return bots;
    }
    // Only a group where the user may write lists its bots.
    if (chat->isDirect || !chat->canSend || !uses_.requests.bots) co_return std::vector<ChatBot>{};
    try {
        auto asking = uses_.requests.bots->telegramCommands(chat->id);
        std::optional<std::vector<ChatBot>> bots = co_await tasks_.run(std::move(asking));
        co_return bots.value_or(std::vector<ChatBot>{});
    } catch (const ChatException&) {
        co_return std::vector<ChatBot>{};
    }
}

// Tries three sources in turn: the user name stored for the chat, the sender matched by peer among
// the chat's bots, and the bot the message was sent through. A match without a user name ends the
// search and falls back to the last one, which may be none.
QCoro::Task<std::optional<QString>> ChatBots::botNameOf(ChatSummaryPtr chat, ChatMessagePtr message) {
    if (uses_.requests.botUsername)
        if (std::optional<QString> stored = uses_.requests.botUsername(chat->id); stored && !stored->isEmpty())
            co_return stored;
    if (const std::optional<QString> peer = telegramUserOfGhost(message->senderId)) {
        auto asking = botsOf(chat);
        const std::vector<ChatBot> bots = co_await std::move(asking);
        for (const ChatBot& bot : bots)
            if (bot.peer == *peer) {
                if (!bot.username.isEmpty()) co_return bot.username;
                break;
            }
    }
    co_return message->viaBot;
}

QCoro::Task<void> ChatBots::switchInline(ChatMessagePtr message, TelegramButton key) {
    const ChatSummaryPtr chat = uses_.summary ? uses_.summary() : nullptr;
    if (!chat) co_return;
    auto naming = botNameOf(chat, message);
    const std::optional<QString> name = co_await std::move(naming);
    if (!context_) co_return;
    if (!name || name->isEmpty()) {
        auto sheet = telegramOnly();
        co_await std::move(sheet);
        co_return;
    }
    // The blank stays when the query is empty: the field then waits for one.
    const QString text = QLatin1Char('@') + *name + QLatin1Char(' ') + key.query;
    // For a bot named "samplebot" and the query "cat" the text is "@samplebot cat". It goes into
    // the open field when the user can write there, otherwise Telegram has to serve the key.
    if (key.sameChat) {
        if (writable()) {
            uses_.writeInField(text);
        } else {
            auto sheet = telegramOnly();
            co_await std::move(sheet);
        }
        co_return;
    }
    if (!uses_.pickChat) co_return;
    auto picking = uses_.pickChat();
    const std::optional<ForwardChoice> choice = co_await tasks_.run(std::move(picking));
    // Only the first chosen chat counts; a closed picker, an empty choice or a vanished screen
    // ends the press without a trace.
    if (!choice || choice->chats.empty() || !choice->chats.front() || !context_) co_return;
    const ChatSummaryPtr target = choice->chats.front();
    // Picking the chat already open is handled like a key for the same chat: the text goes into
    // the field, with no draft saved and nothing opened.
    if (target->id == chat->id) {
        if (writable()) uses_.writeInField(text);
        co_return;
    }
    // Saved before the chat is opened, so the text is already there as its draft when the screen
    // comes up.
    if (uses_.drafts) {
        const QDateTime now = uses_.clock ? uses_.clock->now() : SystemClock::shared()->now();
        uses_.drafts->save(target->id, ChatDraft(text, std::nullopt, now), true);
    }
    if (uses_.openChat) uses_.openChat(target->id, target->title);
}

// Asks the bridge for the chat's user name first, to give the link more to go by. When that is not
// offered, fails or finds nothing, the sheet is shown all the same, with a link made from the
// partner's id alone.
QCoro::Task<void> ChatBots::telegramOnly() {
    const ChatSummaryPtr chat = uses_.summary ? uses_.summary() : nullptr;
    if (!chat) co_return;
    std::optional<QString> username;
    if (uses_.requests.telegram && uses_.requests.telegram.offered(ChatGroup::telegramGroups)) {
        try {
            auto asking = uses_.requests.telegram->telegramChatInfo(chat->id, chat->receiver);
            const std::optional<TelegramChatInfo> info = co_await tasks_.run(std::move(asking));
            if (info) username = info->username;
        } catch (const ChatException&) {
            // Without the chat's info the partner's link or the bare address serves.
        }
    }
    auto sheet = requests_->telegramOnly(telegramAppLink(chat->partnerId, username));
    co_await tasks_.run(std::move(sheet));
}

} // namespace tolm
