/*
 * Handles a push or a notification answer outside the app's UI. Each entry function first offers
 * the work to the running app for a limited time and calls its run function only if the app did
 * not take it. The two handlers then work from the hand-off files: they read the session first,
 * stop early when something needed is absent, and build a notification centre that lives for that
 * one call. The centre is disposed of even when the work fails, and the failure is passed on
 * afterwards. The avatar loader works separately, with a file cache in front of its HTTP requests.
 */
#include "features/push/background_push.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/task_scope.h"
#include "data/matrix/media_keys.h"
#include "data/models.h"
#include "features/notifications/notification_avatars.h"
#include "features/notifications/notification_center.h"
#include "features/push/push_sender.h"
#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <chrono>
#include <stdexcept>

namespace tolm {

namespace {

// Checks the length in UTF-16 units, the leading sign and each character. Codes below 33 cover the
// controls and the space. "!a" passes for '!', while "!" alone is too short and "!a/b" fails on
// the slash.
bool pushIdFits(const QString& id, QChar first) {
    if (id.size() < 2 || id.size() > 255 || id[0] != first) return false;
    for (const QChar c : id)
        if (c.unicode() < 33 || c.unicode() == 127 || c == u'/') return false;
    return true;
}

// The answer of wait, or none once limit has passed on the clock; a failure
// of wait passes on.
QCoro::Task<std::optional<bool>> answerWithin(std::function<QCoro::Task<bool>()> ask, std::shared_ptr<Clock> clock,
                                              std::chrono::milliseconds limit) {
    // The ask and the timer each get a copy of this completion, and the wait below ends with the
    // first of them to report.
    Completion<std::optional<bool>> done;
    TaskScope scope;  // the ask goes with this frame
    // The lambda captures nothing and takes its values as parameters: a coroutine keeps its
    // parameters in its own frame, while captures would vanish with this temporary lambda at the
    // end of the statement.
    scope.spawn([](std::function<QCoro::Task<bool>()> asked, Completion<std::optional<bool>> told) -> QCoro::Task<> {
        try {
            auto asking = asked();
            const bool answer = co_await std::move(asking);
            told.complete(answer);
        } catch (...) {
            told.fail(std::current_exception());
        }
    }(std::move(ask), done));
    const auto timer = clock->startTimer(limit, [done]() mutable { done.complete(std::nullopt); });
    auto waiting = done.wait();
    std::optional<bool> answer = co_await std::move(waiting);
    co_return answer;
}

} // namespace

std::optional<PushPayload> PushPayload::fromData(const nlohmann::json& data) {
    if (!data.is_object()) return std::nullopt;
    const auto room = data.find("room_id");
    const auto event = data.find("event_id");
    if (room == data.end() || event == data.end() || !room->is_string() || !event->is_string()) return std::nullopt;
    PushPayload p{QString::fromStdString(room->get<std::string>()), QString::fromStdString(event->get<std::string>())};
    if (!pushIdFits(p.roomId, u'!') || !pushIdFits(p.eventId, u'$')) return std::nullopt;
    return p;
}

BackgroundPush::BackgroundPush(std::shared_ptr<FilePushHandoff> handoff, Read read, Centre centre, Ring ring)
    : handoff_(std::move(handoff)), read_(std::move(read)), centre_(std::move(centre)), ring_(std::move(ring)) {}

// Each step depends on the one before, and a payload that does not parse, a missing session, an
// empty message list or a missing centre ends the push quietly.
QCoro::Task<void> BackgroundPush::handle(nlohmann::json data) {
    const std::optional<PushPayload> payload = PushPayload::fromData(data);
    if (!payload) co_return;
    auto readingSession = handoff_->readSession();
    const std::optional<PushSession> session = co_await std::move(readingSession);
    if (!session) co_return;
    auto readingRooms = handoff_->readRooms();
    const PushRooms rooms = co_await std::move(readingRooms);
    auto readingNames = handoff_->readNames();
    const PushNames names = co_await std::move(readingNames);
    if (ring_) {
        auto ringing = ring_(*session, rooms, names, *payload);
        // True means the push was taken as a call, so no messages are read for it. Without a ring
        // function every push goes on to the reader.
        if (co_await std::move(ringing)) co_return;
    }
    auto reading = read_(*session, rooms, names, *payload);
    const std::vector<IncomingMessage> messages = co_await std::move(reading);
    if (messages.empty()) co_return;
    auto making = centre_(*session);
    std::unique_ptr<NotificationCenter> centre = co_await std::move(making);
    if (!centre) co_return;
    std::exception_ptr failure;
    try {
        for (const IncomingMessage& m : messages) centre->onIncoming(m);
        // Waits until the centre has settled before it is disposed of, since onIncoming() itself
        // is not awaited.
        auto settling = centre->idle();
        co_await std::move(settling);
    } catch (...) {
        // Kept and not rethrown at once, so that dispose() runs on both paths.
        failure = std::current_exception();
    }
    centre->dispose();
    if (failure) std::rethrow_exception(failure);
}

BackgroundAnswer::BackgroundAnswer(std::shared_ptr<FilePushHandoff> handoff, Centre centre, Answers answers, Cancel cancel)
    : handoff_(std::move(handoff)), centre_(std::move(centre)), answers_(std::move(answers)), cancel_(std::move(cancel)) {}

QCoro::Task<void> BackgroundAnswer::handle(NotificationAnswer answer) {
    auto readingSession = handoff_->readSession();
    const std::optional<PushSession> session = co_await std::move(readingSession);
    if (!session) {
        // Without a session the answer cannot be carried out; the chat's notification is cancelled
        // if a cancel function was given, and no centre is made.
        if (cancel_) {
            auto cancelling = cancel_(answer.chat);
            co_await std::move(cancelling);
        }
        co_return;
    }
    auto readingRooms = handoff_->readRooms();
    const PushRooms rooms = co_await std::move(readingRooms);
    auto making = centre_(*session);
    std::unique_ptr<NotificationCenter> centre = co_await std::move(making);
    if (!centre) co_return;
    std::unique_ptr<ChatAnswers> answers = answers_(*session, rooms);
    std::exception_ptr failure;
    try {
        auto answering = answerNotification(answer, *centre, *answers);
        co_await std::move(answering);
    } catch (...) {
        failure = std::current_exception();
    }
    centre->dispose();
    if (failure) std::rethrow_exception(failure);
}

PushAvatars::PushAvatars(PushSession session, QString mediaFolder, std::shared_ptr<mx::HttpClient> http)
    : session_(std::move(session)), mediaFolder_(std::move(mediaFolder)), http_(std::move(http)) {}

QString PushAvatars::cacheFile(const QString& address) const {
    // The key is made from the whole address, so the same picture under another address gets a
    // file of its own.
    return mediaFolder_ + QStringLiteral("/avatars/") + media::mediaCacheKey(address);
}

QCoro::Task<mx::HttpResponse> PushAvatars::get(QString path, bool thumbnail, QString server, QString media) {
    mx::HttpRequest r;
    std::vector<std::pair<QString, QString>> query;
    if (thumbnail)
        query = {{QStringLiteral("width"), QStringLiteral("640")},
                 {QStringLiteral("height"), QStringLiteral("640")},
                 {QStringLiteral("method"), QStringLiteral("scale")}};
    // Both kinds of request share this path, and only the thumbnail carries a query. "scale" asks
    // for a picture that fits within 640 by 640 with its proportions kept.
    r.url = pushUrl(session_.homeserver, mx::ApiPath::media() / path / server / media, query);
    r.headers = {{"authorization", "Bearer " + session_.accessToken.toUtf8()}};
    r.timeout = kTimeout;
    // The limit applies to one request, so a load that falls back to the whole file can use it
    // twice.
    r.deadline = kTimeout;
    r.maxBodySize = mx::kMaxMediaBody;
    auto sending = http_->send(std::move(r));
    mx::HttpResponse response = co_await std::move(sending);
    co_return response;
}

QCoro::Task<std::optional<QByteArray>> PushAvatars::load(QString address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("mxc") || url.host().isEmpty()) co_return std::nullopt;
    // The path starts with a slash, so section 0 is empty and section 1 is the media id: "/abc"
    // gives "abc".
    const QString media = url.path().section(u'/', 1, 1);
    if (media.isEmpty()) co_return std::nullopt;
    const QString server = url.host();
    const QString file = cacheFile(address);
    // A cached picture is returned without any request. If the file cannot be opened, the load
    // goes on to the server.
    if (QFile cached(file); cached.exists() && cached.open(QIODevice::ReadOnly)) co_return cached.readAll();

    auto thumb = get(QStringLiteral("thumbnail"), true, server, media);
    mx::HttpResponse response = co_await std::move(thumb);
    // A 404 is final and skips the download; another status, such as 400, still tries the whole
    // file.
    if (response.status == 404) co_return std::nullopt;
    if (response.status != 200) {
        // The thumbnail was refused: the whole file instead.
        auto whole = get(QStringLiteral("download"), false, server, media);
        response = co_await std::move(whole);
        if (response.status == 404) co_return std::nullopt;
        if (response.status != 200)
            throw mx::MatrixException::network(QStringLiteral("media ") + QString::number(response.status));
    }
    std::optional<QByteArray> bytes = std::move(response.body);
    // A worker of its own may write the same picture: a name per writer.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // Caching is an extra: when the folder cannot be made the write is skipped, and the bytes are
    // returned in either case.
    if (makeFolder(QFileInfo(file).path(), FileAccess::owner))
        writeFileAtomically(file, *bytes, FileAccess::owner, QStringLiteral(".part") + QString::number(qint64(micros)));
    co_return bytes;
}

QCoro::Task<void> backgroundPushEntry(nlohmann::json data, TakeOver port, std::shared_ptr<Clock> clock,
                                      std::function<QCoro::Task<void>(nlohmann::json)> run) {
    if (!clock) clock = SystemClock::shared();
    if (port) {
        // The closure gets a copy of data because run may still need it after the app declines.
        auto asking = answerWithin([port, data]() { return port(data); }, clock, kRunningAppWait);
        const std::optional<bool> taken = co_await std::move(asking);
        // No answer in time counts the same as a refusal: both lead to run below.
        if (taken.value_or(false)) co_return;
    }
    auto running = run(std::move(data));
    co_await std::move(running);
}

QCoro::Task<void> notificationAnswerEntry(QString actionId, QString payload, std::optional<QString> input,
                                          RelayAnswer relay, std::shared_ptr<Clock> clock,
                                          std::function<QCoro::Task<void>(NotificationAnswer)> run) {
    const std::optional<NotificationAnswer> answer = NotificationAnswer::fromAction(actionId, payload, input);
    // An action that does not form an answer ends here, before the relay or the worker is asked.
    if (!answer) co_return;
    if (!clock) clock = SystemClock::shared();
    if (relay) {
        std::optional<bool> taken;
        try {
            auto asking = answerWithin([relay, a = *answer]() { return relay(a); }, clock, kAnswerRelayWait);
            taken = co_await std::move(asking);
        } catch (...) {
            taken.reset();  // a relay that fails leaves the answer to the worker
        }
        // Only a plain yes from the app stops here. A no, a timeout and a failed relay all hand
        // the answer to run, and without a relay it goes there directly.
        if (taken.value_or(false)) co_return;
    }
    auto running = run(*answer);
    co_await std::move(running);
}

} // namespace tolm
