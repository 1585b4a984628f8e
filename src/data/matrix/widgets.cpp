/*
 * Follows the rates bot's state event in a chat, asks the bot to refresh it, and fetches rate
 * history by sending a question and waiting for the matching answer. The feed owns its watch,
 * while the watch refers back weakly, so dropping the feed ends the watching. Requests go straight
 * to the client's API under the chat's guard. A history question listens to syncs before it is
 * sent and pairs answers with the question's event id once that is known.
 */
#include "data/matrix/widgets.h"

#include "data/matrix/chat_watch.h"

#include "base/completion.h"
#include "base/json_read.h"
#include "data/chat_exception.h"
#include "data/matrix/core.h"
#include "data/rates.h"
#include "matrix_client/api.h"
#include "matrix_client/client.h"
#include "matrix_client/event.h"
#include "matrix_client/room.h"
#include "matrix_client/sync_update.h"

#include <memory>
#include <vector>

namespace tolm::matrix_service {

namespace {

const QString kRatesType = QStringLiteral("com.vantor.widget.rates");
const QString kRefreshType = QStringLiteral("com.vantor.widget.refresh");
const QString kAskType = QStringLiteral("com.vantor.widget.history.ask");
const QString kAnswerType = QStringLiteral("com.vantor.widget.history");

// The server name of the signed-in user's id; empty when signed out.
QString ownServer(const mx::Client& client) {
    const QString me = client.userId();
    const auto colon = me.indexOf(QLatin1Char(':'));
    // Cuts at the first colon, so a port stays part of the name: "@a:host:8448" gives "host:8448".
    return colon < 0 ? QString() : me.mid(colon + 1);
}

// PUT /rooms/{room}/send/{type}/{txn}; the event id the server gave.
QCoro::Task<QString> sendPlain(mx::Client* client, QString roomId, QString type, nlohmann::json content) {
    // Each call takes a new transaction id, so two calls with the same content make two events.
    const auto path = mx::ApiPath::v3() / "rooms" / roomId / "send" / type / client->newTransactionId();
    auto put = client->api().request("PUT", path, {}, std::move(content));
    const nlohmann::json answer = co_await std::move(put);
    // An answer without an event id gives an empty string and no error.
    co_return json::text(answer, "event_id").value_or(QString());
}

} // namespace

Widgets::Widgets(Core& shared, std::shared_ptr<mx::Client> client) : Part(shared, std::move(client)) {}
Widgets::~Widgets() = default;

// ---- the rates feed

struct Widgets::Watch : std::enable_shared_from_this<Widgets::Watch> {
    Core* core = nullptr;
    mx::Client* client = nullptr;
    CancelToken service;
    CancelToken owner;
    QString chatId;
    // Weak, because the feed holds the watch; a strong pointer back would keep both alive for
    // good.
    std::weak_ptr<Feed<std::optional<RatesWidget>>> feed;
    // The outer level tells whether anything was pushed, the inner one whether there was a widget.
    // A first push of none therefore still goes out, while a second one in a row does not.
    std::optional<std::optional<RatesWidget>> last;
    bool cancelled = false;
    Subscription syncs;

    // Any one of three ends the watch: the feed was dropped, the service was cancelled or the
    // owning part was.
    bool alive() const { return !cancelled && !service.cancelled() && !owner.cancelled(); }
    std::optional<RatesWidget> current() const;
    void push();
    QCoro::Task<void> start();
};

namespace {

struct RatesFeed final : Feed<std::optional<RatesWidget>> {
    std::shared_ptr<Widgets::Watch> watch;
    // The running task may hold the watch longer than the feed lives, so the flag is set as well
    // as the subscription cancelled.
    ~RatesFeed() {
        if (watch) {
            watch->cancelled = true;
            watch->syncs.cancel();
        }
    }
};

} // namespace

std::optional<RatesWidget> Widgets::Watch::current() const {
    auto room = client->room(chatId);
    const QString server = ownServer(*client);
    if (!room || server.isEmpty()) return std::nullopt;
    auto state = room->getState(kRatesType);
    // Any member with enough power can set room state, so the sender is checked against the rates
    // account of the user's own server before the content is read.
    if (!state || !isRatesAccount(state->senderId(), server)) return std::nullopt;
    return parseRatesWidget(state->content());
}

void Widgets::Watch::push() {
    if (!alive()) return;
    auto f = feed.lock();
    if (!f || !client->room(chatId)) return;
    auto value = current();
    // Values A, A, none, A are handed on as A, none, A: only a repeat of the last one is held
    // back.
    if (last && *last == value) return;
    // Stored before the emit, so a receiver that leads back into push finds the value already
    // noted.
    last = value;
    f->emit(value);
}

QCoro::Task<void> Widgets::Watch::start() {
    // The none handed out while waiting does not count as a push.
    if (!client->room(chatId))
        if (auto f = feed.lock()) f->emit(std::nullopt);
    auto following = followChat(shared_from_this());
    co_await std::move(following);
}

FeedPtr<std::optional<RatesWidget>> Widgets::watchRatesWidget(QString chatId) {
    auto feed = std::make_shared<RatesFeed>();
    auto w = std::make_shared<Watch>();
    w->core = &core;
    w->client = client_.get();
    w->service = core.tasks().token();
    w->owner = tasks_.token();
    w->chatId = std::move(chatId);
    w->feed = feed;
    feed->watch = w;
    // QCoro tasks start running when called, up to their first wait, so all fields and the link to
    // the feed must be set before this.
    tasks_.spawn(w->start());
    return feed;
}

// ---- refresh and history

QCoro::Task<void> Widgets::refreshRatesWidget(QString chatId) {
    auto action = [this, chatId]() { return refresh(chatId); };
    auto guarded = core.guard<void>(std::move(action), chatId);
    co_await tasks_.run(std::move(guarded));
}

QCoro::Task<void> Widgets::refresh(QString chatId) {
    if (!client_->room(chatId)) co_return;
    auto send = sendPlain(client_.get(), chatId, kRefreshType, nlohmann::json::object());
    co_await tasks_.run(std::move(send));
}

QCoro::Task<RateHistory> Widgets::rateHistory(QString chatId, QString coin, RateRange range) {
    auto action = [this, chatId, coin, range]() { return ask(chatId, coin, range); };
    auto guarded = core.guard<RateHistory>(std::move(action), chatId);
    RateHistory history = co_await tasks_.run(std::move(guarded));
    co_return history;
}

namespace {

// The answers collected for one question, matched once its event id is known.
struct Question {
    QString bot;
    QString roomId;
    std::optional<QString> eventId;
    std::vector<nlohmann::json> answers;
    Completion<std::optional<nlohmann::json>> answered;

    // Called from both sides, as either the event id or the answer may come first. An answer that
    // came early waits in the list until the id is set, and the first match settles the question.
    void match() {
        if (!eventId || answered.done()) return;
        for (const auto& a : answers)
            if (json::text(a, "asked") == *eventId) {
                answered.complete(a);
                return;
            }
    }
};

} // namespace

QCoro::Task<RateHistory> Widgets::ask(QString chatId, QString coin, RateRange range) {
    const QString server = ownServer(*client_);
    if (server.isEmpty() || !client_->room(chatId)) throw ChatException(ChatError::unknown);
    // Shared by this coroutine, the sync listener and the timer, so it stays valid for whichever
    // of them finishes last.
    auto question = std::make_shared<Question>();
    question->bot = QStringLiteral("@vantor=rates:") + server;
    question->roomId = chatId;
    // Listening starts before the question goes out: the bot may answer
    // before the send returns.
    Subscription syncs = client_->syncs().listen([question](const mx::SyncUpdatePtr& update) {
        const mx::SyncRoomUpdate* room = update ? update->joined(question->roomId) : nullptr;
        if (!room) return;
        // Answers to other questions are collected too: until the event id is known they cannot be
        // told apart.
        for (const auto& e : room->timeline)
            if (e && e->type() == kAnswerType && e->senderId() == question->bot) question->answers.push_back(e->content());
        question->match();
    });
    // The time runs from before the send: if sending takes 4 of the 10 seconds, 6 are left for the
    // answer.
    auto timer = core.clock().startTimer(answerWait, [question] { question->answered.complete(std::nullopt); });
    const nlohmann::json content = {{"coin", coin.toStdString()}, {"range", rateRangeName(range).toStdString()}};
    auto send = sendPlain(client_.get(), chatId, kAskType, content);
    question->eventId = co_await tasks_.run(std::move(send));
    // An answer synced before the send returned was not matched then, and no later sync need come
    // to try again.
    question->match();
    auto wait = question->answered.wait();
    const std::optional<nlohmann::json> answer = co_await tasks_.run(std::move(wait));
    // Listening and timer stop before the answer is judged, so the errors thrown below leave
    // neither running.
    syncs.cancel();
    timer.reset();
    if (!answer) throw ChatException(ChatError::network, QStringLiteral("rates: no answer"));
    auto history = parseRateHistory(*answer);
    if (!history) throw ChatException(ChatError::unknown, QStringLiteral("rates: unreadable answer"));
    RateHistory out = *history;
    co_return out;
}

} // namespace tolm::matrix_service
