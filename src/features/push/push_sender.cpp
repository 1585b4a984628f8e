/*
 * Sends read marks and text replies to the home server and repeats requests that may still
 * succeed. A reply starts in SessionAnswers, which picks the extra content and the message replied
 * to, goes through PushSender::sendText, which builds the content and its transaction id, and ends
 * in request(), which read marks use too. The read mark follows only once the text has been
 * accepted. Errors thrown while sending do not leave request(); callers see none or false instead.
 */
#include "features/push/push_sender.h"

#include "base/clock.h"
#include "base/completion.h"
#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <chrono>
#include <cstdlib>

namespace tolm {

namespace {

// Waits on the clock, so a test's clock moves the pause on.
QCoro::Task<void> senderPause(std::shared_ptr<Clock> clock, std::chrono::milliseconds delay) {
    Completion<void> done;
    // The timer handle stays in the coroutine's frame until the wait is over, and the callback
    // completes its own copy of done.
    const auto timer = clock->startTimer(delay, [done]() mutable { done.complete(); });
    auto waiting = done.wait();
    co_await std::move(waiting);
}

// The sign is taken first and the rest is worked out on the absolute value, so a minus never
// reaches the hours or minutes. For -12600 seconds, 210 minutes give 3 hours and 30 minutes, so
// the text is "-03:30"; zero gives "+00:00".
QString offsetText(int seconds) {
    const QChar sign = seconds < 0 ? u'-' : u'+';
    const int minutes = std::abs(seconds) / 60;
    return sign + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QUrl pushUrl(const QUrl& homeserver, const mx::ApiPath& path, const std::vector<std::pair<QString, QString>>& query) {
    // The home server's own path and user info are dropped.
    return mx::joinedApiUrl(homeserver.toEncoded(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                                 QUrl::RemoveUserInfo | QUrl::StripTrailingSlash),
                            path, query);
}

nlohmann::json pushClientContent(const QString& language, const QDateTime& now) {
    const QString local = now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + offsetText(now.offsetFromUtc());
    return {{"com.vantor.client", {{"lang", language.toStdString()}, {"local_time", local.toStdString()}}}};
}

PushSender::PushSender(PushSession session, std::shared_ptr<mx::HttpClient> http, std::shared_ptr<Clock> clock,
                       std::function<std::uint32_t()> random)
    : session_(std::move(session)), http_(std::move(http)), clock_(std::move(clock)), random_(std::move(random)) {
    if (!clock_) clock_ = SystemClock::shared();
    if (!random_) random_ = [] { return QRandomGenerator::system()->bounded(std::uint32_t(1) << 30); };
}

// The time comes from the system's wall clock, not from clock_, so a replaced clock does not
// change it. The remainder keeps the random part below 2^30 even when the supplied source returns
// larger numbers. Each call gives a new id, so it must be called once per message and not once per
// try.
QString PushSender::transactionId() {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return QStringLiteral("answer") + QString::number(qint64(micros)) + QString::number(random_() % (1u << 30));
}

nlohmann::ordered_json PushSender::replyContent(const QString& ownUserId, const QString& body,
                                                const nlohmann::json& extra, const std::optional<QString>& replyTo,
                                                const std::optional<QString>& replySender) {
    nlohmann::ordered_json content;
    content["msgtype"] = "m.text";
    content["body"] = body.toStdString();
    if (replyTo) {
        content["m.relates_to"] = {{"m.in_reply_to", {{"event_id", replyTo->toStdString()}}}};
        // Only a reply to somebody else mentions its sender; a reply to one's own message carries
        // the relation alone. Without replyTo the sender is ignored.
        if (replySender && *replySender != ownUserId)
            content["m.mentions"] = {{"user_ids", nlohmann::json::array({replySender->toStdString()})}};
    }
    // Extra keys are written last and win: a key that is already present, such as body, gets the
    // extra's value but keeps its place in the order. Anything but an object is ignored.
    if (extra.is_object())
        for (const auto& [key, value] : extra.items()) content[key] = value;
    return content;
}

QCoro::Task<std::optional<nlohmann::json>> PushSender::request(QByteArray method, QStringList segments, QByteArray body) {
    mx::ApiPath path = mx::ApiPath::v3() / "rooms";
    for (const QString& segment : segments) path = path / segment;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        // The pause comes before a repeat, not after a failure, so the last failed try returns at
        // once. At worst the tries take 3 x 8 s and the pauses 2 x 1 s, 26 s in all.
        if (attempt > 0) {
            auto pausing = senderPause(clock_, kPause);
            co_await std::move(pausing);
        }
        // The request is built anew for each try because sending moves it away; method, path and
        // body stay the same, which lets the server recognise a repeated text by its transaction
        // id.
        mx::HttpRequest r;
        r.method = method;
        r.url = pushUrl(session_.homeserver, path);
        r.headers = {{"authorization", "Bearer " + session_.accessToken.toUtf8()}, {"content-type", "application/json"}};
        r.body = body;
        r.timeout = kTryTimeout;
        r.deadline = kTryTimeout;
        int status = 0;
        QByteArray answer;
        try {
            auto sending = http_->send(std::move(r));
            mx::HttpResponse response = co_await std::move(sending);
            status = response.status;
            answer = std::move(response.body);
        } catch (...) {
            continue;  // no answer: the next try
        }
        // A 200 counts as success even when its body is no JSON object; it then becomes an empty
        // object. That is enough for markRead(), which only asks whether there was an answer,
        // while sendText() still needs an event id from it.
        if (status == 200) {
            nlohmann::json json = nlohmann::json::parse(answer.constData(), answer.constData() + answer.size(), nullptr, false);
            if (!json.is_object()) json = nlohmann::json::object();
            co_return json;
        }
        // Too many requests and server errors may pass, so they use up a try and go round again.
        // Any other status, such as 403, ends the request, since repeating it would bring the same
        // refusal.
        if (status == 429 || status >= 500) continue;
        co_return std::nullopt;  // refused
    }
    co_return std::nullopt;
}

QCoro::Task<bool> PushSender::markRead(QString roomId, QString eventId) {
    const std::string id = eventId.toStdString();
    const nlohmann::ordered_json body = {{"m.fully_read", id}, {"m.read", id}, {"m.read.private", id}};
    auto asking = request("POST", {roomId, QStringLiteral("read_markers")}, QByteArray::fromStdString(body.dump()));
    const auto answer = co_await std::move(asking);
    co_return answer.has_value();
}

QCoro::Task<std::optional<QString>> PushSender::sendText(QString roomId, QString body, nlohmann::json extra,
                                                         std::optional<QString> replyTo,
                                                         std::optional<QString> replySender) {
    const nlohmann::ordered_json content = replyContent(session_.userId, body, extra, replyTo, replySender);
    // One id for every try of this message.
    const QString txn = transactionId();
    auto asking = request("PUT", {roomId, QStringLiteral("send"), QStringLiteral("m.room.message"), txn},
                          QByteArray::fromStdString(content.dump()));
    const auto answer = co_await std::move(asking);
    if (!answer) co_return std::nullopt;
    // An accepted send without a text event_id also gives none, which reply() reports as not sent.
    const auto it = answer->find("event_id");
    if (it == answer->end() || !it->is_string()) co_return std::nullopt;
    co_return QString::fromStdString(it->get<std::string>());
}

SessionAnswers::SessionAnswers(std::shared_ptr<PushSender> sender, PushRooms rooms, QString language, QString agentId,
                               std::shared_ptr<Clock> clock)
    : sender_(std::move(sender)), rooms_(std::move(rooms)), language_(std::move(language)), agentId_(std::move(agentId)),
      clock_(std::move(clock)) {
    if (!clock_) clock_ = SystemClock::shared();
}

// An empty agent id must not match, so it ends the search early. The first entry for the room
// decides, and a room missing from the list counts as an ordinary chat.
bool SessionAnswers::isAgentChat(const QString& roomId) const {
    if (agentId_.isEmpty()) return false;
    for (const auto& [id, room] : rooms_)
        if (id == roomId) return room.direct && room.partner && *room.partner == agentId_;
    return false;
}

QCoro::Task<bool> SessionAnswers::reply(QString roomId, QString text, std::optional<NewestMessage> newest) {
    const nlohmann::json extra = isAgentChat(roomId) ? pushClientContent(language_, clock_->now()) : nlohmann::json::object();
    std::optional<QString> replyTo;
    std::optional<QString> replySender;
    if (newest) {
        replyTo = newest->eventId;
        if (!newest->senderId.isEmpty()) replySender = newest->senderId;
    }
    auto sending = sender_->sendText(roomId, text, extra, replyTo, replySender);
    const std::optional<QString> sent = co_await std::move(sending);
    if (!sent) co_return false;
    // The mark goes on the message that was answered, or on the reply itself when no newest
    // message is known. Its result is dropped: the text is already out, and reporting failure
    // could make the caller send it twice.
    auto marking = sender_->markRead(roomId, replyTo.value_or(*sent));
    co_await std::move(marking);
    co_return true;
}

QCoro::Task<void> SessionAnswers::read(QString roomId, std::optional<NewestMessage> newest) {
    if (!newest) co_return;
    auto marking = sender_->markRead(roomId, newest->eventId);
    co_await std::move(marking);
}

} // namespace tolm
