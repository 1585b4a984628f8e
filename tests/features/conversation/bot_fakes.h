/*
 * Stands in for the bridge, the link opener and the user, so that a key press can be followed from
 * request to result without any of them. FakeBotRoutes logs requests in one list in the order they
 * come, and BotService offers it as the service's bot group beside FakeTelegramBridge. FakeAnswers
 * supplies the questions as coroutines that answer from its fields. The small builders at the end
 * make a chat, a message and a key that fit together.
 */
#pragma once
// The Telegram bridge's bot routes and the user's answers as the bot key
// tests give them: each route records what it was asked and answers what
// the test set (or fails, or waits at a gate); each question records what
// it asked and answers what the test set.

#include "data/bridge_logins.h"
#include "data/chat_exception.h"
#include "data/models.h"
#include "data/telegram/telegram_chat_info.h"
#include "features/conversation/bot_requests.h"
#include "support/gate.h"
#include "support/not_built.h"
#include "widgets/link_opener.h"

#include <QStringList>
#include <QUrl>

#include <exception>
#include <utility>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tolm::bot_fakes {

// One request to a bot route: the route's name, the chat, the event and the key's place.
struct Asked {
    QString route;
    QString chatId;
    QString eventId;
    // Stays -1 for requests that concern no key, such as sharing a contact or asking for commands.
    int row = -1;
    int column = -1;
    // Set by the urlAuth route as it was passed; the other routes leave both of these nullopt.
    std::optional<bool> confirm;
    std::optional<bool> write;

    // Compares every field, so a test can check a whole request, or the whole list, against
    // expected values.
    bool operator==(const Asked&) const = default;
};

class FakeBotRoutes final : public NotBuiltTelegramBot {
public:
    std::vector<Asked> asked;
    // What the callback answers: an answer, else the failure.
    BotCallbackAnswer callbackAnswer;
    std::exception_ptr callbackFailure;
    bool holdCallbacks = false;  // each answer waits at a gate of its own
    std::vector<test::Gate> callbackGates;
    // The login routes' answers, in turn; a failure when set.
    std::vector<BotUrlAuth> urlAuth;
    std::exception_ptr urlAuthFailure;
    std::optional<QString> plainUrl;
    std::exception_ptr shareFailure;
    std::optional<std::vector<ChatBot>> bots;

    // The request is logged before any wait, so a test sees it while the answer is still held.
    // Failure and answer are read after the gate opens and can therefore be set in the meantime.
    QCoro::Task<BotCallbackAnswer> telegramBotCallback(QString chatId, QString eventId, TelegramButton key) override {
        asked.push_back({QStringLiteral("callback"), chatId, eventId, key.row, key.column, {}, {}});
        if (holdCallbacks) {
            test::Gate gate;
            // The list gets a copy while the coroutine waits on its own gate. answerHeld() opens
            // the copy, so copies of a gate have to share one state.
            callbackGates.push_back(gate);
            co_await gate;
        }
        if (callbackFailure) std::rethrow_exception(callbackFailure);
        // A copy is returned because the task moves its result out; callbackAnswer stays as set
        // for the next press.
        BotCallbackAnswer answer = callbackAnswer;
        co_return answer;
    }
    // Answers are used up from the front: with two in urlAuth, the first two requests get them in
    // order and a third throws ChatError::unknown. A set failure comes before the queue and uses
    // up no answer.
    QCoro::Task<BotUrlAuth> telegramBotUrlAuth(QString chatId, QString eventId, TelegramButton key,
                                               std::optional<bool> confirm, std::optional<bool> write) override {
        asked.push_back({QStringLiteral("urlAuth"), chatId, eventId, key.row, key.column, confirm, write});
        if (urlAuthFailure) std::rethrow_exception(urlAuthFailure);
        if (urlAuth.empty()) throw ChatException(ChatError::unknown, QStringLiteral("telegram: no address"));
        BotUrlAuth next = urlAuth.front();
        urlAuth.erase(urlAuth.begin());
        co_return next;
    }
    QCoro::Task<std::optional<QString>> telegramBotPlainUrl(QString chatId, QString eventId,
                                                            TelegramButton key) override {
        asked.push_back({QStringLiteral("plainUrl"), chatId, eventId, key.row, key.column, {}, {}});
        std::optional<QString> address = plainUrl;
        co_return address;
    }
    QCoro::Task<void> telegramShareContact(QString chatId) override {
        asked.push_back({QStringLiteral("share"), chatId, {}, -1, -1, {}, {}});
        if (shareFailure) std::rethrow_exception(shareFailure);
        co_return;
    }
    QCoro::Task<std::optional<std::vector<ChatBot>>> telegramCommands(QString chatId) override {
        asked.push_back({QStringLiteral("commands"), chatId, {}, -1, -1, {}, {}});
        std::optional<std::vector<ChatBot>> out = bots;
        co_return out;
    }

    void answerHeld() {
        // The list is emptied before any gate opens, since a resumed coroutine may press again and
        // add a gate while the loop runs. Such a new gate stays held until the next call.
        std::vector<test::Gate> held = std::exchange(callbackGates, {});
        for (test::Gate& gate : held) gate.open();
    }

    QStringList routes() const {
        QStringList out;
        for (const Asked& a : asked) out << a.route;
        return out;
    }
};

class FakeTelegramBridge final : public NotBuiltTelegramGroup {
public:
    // The login's id is the same "42" that telegramChat() sets as the chat's receiver, so the chat
    // belongs to this login.
    BridgeStatus status{true, {BridgeLogin{QStringLiteral("42"), QStringLiteral("Anna"), QStringLiteral("79001234567")}}};
    std::optional<TelegramChatInfo> info;
    QCoro::Task<BridgeStatus> bridgeStatus(ChatNetwork) override {
        BridgeStatus copy = status;
        co_return copy;
    }
    QCoro::Task<std::optional<TelegramChatInfo>> telegramChatInfo(QString, std::optional<QString>) override {
        std::optional<TelegramChatInfo> copy = info;
        co_return copy;
    }
};

class BotService final : public NotBuiltChatService {
public:
    // Keeps the addresses of both fakes and owns neither, so they have to outlive the service.
    BotService(FakeBotRoutes& bots, FakeTelegramBridge& telegram) {
        Answers answers;
        answers.telegramBots = &bots;
        answers.telegramGroups = &telegram;
        answerWith(answers);
    }
};

class FakeLinkOpener final : public LinkOpener {
public:
    // Opens nothing: the link is recorded even when the answer is false, so a failed opening can
    // be checked too.
    bool open(const QUrl& link) override {
        opened.push_back(link);
        return answer;
    }
    std::vector<QUrl> opened;
    bool answer = true;
};

// The user's answers, and what was asked.
struct FakeAnswers {
    bool openLink = true;
    // nullopt until a test sets it, which makes the login question come back without a choice.
    std::optional<UrlAuthChoice> urlAuth;
    bool shareContact = true;
    bool telegramOnly = false;

    QStringList linksAsked;
    std::vector<std::pair<BotUrlAsk, QString>> loginsAsked;
    std::vector<std::optional<QString>> phonesAsked;
    int sheets = 0;

    // The lambdas hold this object's address, so it must neither move nor go away while the
    // questions are in use. Fields are read when a question is asked, so an answer can still be
    // changed after this call.
    BotRequests::Questions questions() {
        BotRequests::Questions q;
        q.openLink = [this](QString address) -> QCoro::Task<bool> {
            linksAsked << address;
            co_return openLink;
        };
        q.urlAuth = [this](BotUrlAsk ask, QString name) -> QCoro::Task<std::optional<UrlAuthChoice>> {
            loginsAsked.emplace_back(ask, name);
            co_return urlAuth;
        };
        q.shareContact = [this](std::optional<QString> phone) -> QCoro::Task<bool> {
            phonesAsked.push_back(phone);
            co_return shareContact;
        };
        q.telegramOnly = [this](QWidget*) -> QCoro::Task<bool> {
            ++sheets;
            co_return telegramOnly;
        };
        return q;
    }
};

// A group by default. A direct chat also gets a partnerId, the same user that botMessage() names
// as sender, so the message there comes from the partner.
inline ChatSummaryPtr telegramChat(bool direct = false, QString id = QStringLiteral("!bots:vantor.example")) {
    auto chat = std::make_shared<ChatSummary>();
    chat->id = std::move(id);
    chat->title = QStringLiteral("Shop bot");
    chat->network = ChatNetwork::telegram;
    chat->isDirect = direct;
    chat->canSend = true;
    chat->receiver = QStringLiteral("42");
    if (direct) chat->partnerId = QStringLiteral("@telegram=_777:vantor.example");
    return chat;
}

inline ChatMessagePtr botMessage(QString id = QStringLiteral("$bot-message")) {
    auto message = std::make_shared<ChatMessage>();
    message->id = std::move(id);
    message->senderId = QStringLiteral("@telegram=_777:vantor.example");
    message->text = QStringLiteral("Pick one");
    return message;
}

// Row and column are the key's place as the routes log it in Asked, so give keys different places
// when a test must tell them apart.
inline TelegramButton keyOf(TelegramButtonKind kind, int row = 0, int column = 0) {
    TelegramButton key;
    key.text = QStringLiteral("Key");
    key.kind = kind;
    key.row = row;
    key.column = column;
    return key;
}

} // namespace tolm::bot_fakes
