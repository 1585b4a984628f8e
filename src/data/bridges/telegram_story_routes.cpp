/*
 * Carries the story calls to the Telegram bridge: builds a route and a JSON body, awaits the
 * client, turns refusals into ChatException and checks the answer before handing it on. The plain
 * calls go through post or get; hiddenStories, selfStories, sendStory and fetchTo call the client
 * directly, because they need the refusal itself, a timeout or a file target. Story files and
 * stills are fetched through one queue keyed by file path, and pictures are then checked and read
 * on a files worker. storyStream notes a streamed story in streamed_ and places_, and streamDone
 * gives up the place.
 */
#include "data/bridges/telegram_story_routes.h"

#include "base/completion.h"
#include "base/json_read.h"
#include "platform/picture_limits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QRegularExpression>

#include <algorithm>

namespace tolm {

using Json = nlohmann::json;

namespace {

ChatException unknownAs(const char* text) {
    return ChatException(ChatError::unknown, QString::fromLatin1(text));
}

QString number(std::int64_t n) {
    return QString::number(n);
}

// Starts from an explicit array because a default Json is null: an empty vector must go out as []
// and not as null.
Json idList(const std::vector<std::int64_t>& ids) {
    Json list = Json::array();
    for (auto id : ids) list.push_back(id);
    return list;
}

// The positive whole ids of the answer's "ids".
std::vector<std::int64_t> idsOf(const Json& answer) {
    // A missing or malformed list gives an empty result, not an error, so a caller cannot tell it
    // from an empty one. Entries that are not positive are skipped: [5, 0, -3, 9] gives 5 and 9.
    std::vector<std::int64_t> out;
    const Json* list = answer.is_object() ? json::member(answer, "ids") : nullptr;
    if (!list || !list->is_array()) return out;
    for (const Json& e : *list)
        if (const auto id = json::integer(e); id && *id > 0) out.push_back(*id);
    return out;
}

// Stricter than idsOf about the list and as lenient about its entries: without a "peers" array it
// throws, while a person that does not parse is left out and the others are kept.
std::vector<StoryPerson> peopleOf(const Json& answer) {
    const Json* list = answer.is_object() ? json::member(answer, "peers") : nullptr;
    if (!list || !list->is_array()) throw unknownAs("telegram: not people");
    std::vector<StoryPerson> out;
    for (const Json& e : *list)
        if (auto p = StoryPerson::tryParse(e)) out.push_back(std::move(*p));
    return out;
}

// None means the answer held no readable flag. The notify calls return none for a missing route
// too, so their callers see both cases alike.
std::optional<bool> mutedOf(const Json& answer) {
    return answer.is_object() ? json::boolean(answer, "muted") : std::nullopt;
}

// Waits on the clock, so a test's clock moves the wait on.
QCoro::Task<void> pauseOn(Clock& clock, std::chrono::milliseconds delay) {
    // The callback completes its own copy of the completion and the coroutine waits on this one,
    // so the copies must share their state. The timer's handle stays in the coroutine frame until
    // the wait is over.
    Completion<void> done;
    const auto timer = clock.startTimer(delay, [done]() mutable { done.complete(); });
    co_await done.wait();
}

// Tells whether the file is there and, if so, sets its modification time to now. The existence
// check has to come first, because opening a missing file for ReadWrite would create an empty one
// that later passes for a cached story. A file that cannot be opened for writing keeps its old
// time but still counts as present.
bool markUsed(const QString& path) {
    QFile file(path);
    if (!file.exists()) return false;
    if (file.open(QIODevice::ReadWrite)) file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return true;
}

// Runs on the files worker. The size and the header are checked before any
// of the contents is read, so a hostile file costs no memory.
QByteArray readPictureFile(const QString& path, qint64 maxBytes, bool dropRefused) {
    // Opened before the checks, so a missing or unreadable file is reported with the system's own
    // error text and not as a refused picture.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw ChatException(ChatError::unknown, file.errorString());
    // The refusal is only stored here and thrown further down, once the file has been closed and
    // perhaps removed.
    std::optional<ChatException> refused;
    switch (pictureFileFit(path, maxBytes)) {
    case PictureFit::tooManyBytes:
        refused.emplace(ChatError::fileTooLarge, QStringLiteral("telegram: picture too large"));
        break;
    case PictureFit::tooManyPixels:
        refused.emplace(ChatError::fileTooLarge, QStringLiteral("telegram: picture has too many pixels"));
        break;
    case PictureFit::fits:
        // canRead looks for a known image format without decoding the picture, which is how a
        // video saved under a story's path is told from a photo.
        if (!QImageReader(path).canRead()) refused.emplace(ChatError::unknown, QStringLiteral("telegram: not a picture"));
        break;
    }
    if (refused) {
        // Closed before the removal, since some platforms do not delete a file that is still open.
        // Without dropRefused the file stays for other users of the path.
        file.close();
        if (dropRefused) QFile::remove(path);
        throw *refused;
    }
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a fault, so the error state is the only sign of a
    // cut-off read. Such a failure leaves the file in place, even with dropRefused.
    if (file.error() != QFileDevice::NoError) throw ChatException(ChatError::unknown, file.errorString());
    return bytes;
}

} // namespace

// Maps a refusal to the ChatException callers act on, from the most specific case to the most
// general. Callers count on it never returning: sendStory uses its wait right after, and fetchTo
// has no value left to return. Status and code must both match, so a known code under another
// status falls through to the later rules.
void throwStoryFailure(const BridgeRefused& refused, const QDateTime& now) {
    const QString text = refusalText(refused, kTelegramBridge);
    const QString& code = refused.errcode;
    // Story codes come before the missing-route test, so a 404 for a story that is gone cannot be
    // taken for a bridge that lacks the route.
    if (refused.status == 404 && code == QLatin1String("VANTOR.STORY_NOT_FOUND"))
        throw ChatException(ChatError::storyGone, text);
    // Two refusals with one meaning for the caller: replies are not open on this story, whether
    // the bridge says so with 403 or with 400.
    if ((refused.status == 403 && code == QLatin1String("VANTOR.REPLIES_LOCKED")) ||
        (refused.status == 400 && code == QLatin1String("VANTOR.NO_REPLIES")))
        throw ChatException(ChatError::storyRepliesLocked, text);
    if (refused.status == 403 && code == QLatin1String("VANTOR.STORIES_LIMIT")) {
        // Stays empty when "until" is missing or out of range; the error is then thrown without a
        // time to wait.
        std::optional<std::chrono::milliseconds> wait;
        const auto until = json::integer(refused.body, "until");
        // Read like the can-send answer: a positive number of seconds since the epoch.
        if (until && *until > 0 && *until <= 95617584000LL) {
            // Turns a moment into a span: with until = 1700000060 and now at 1700000000 seconds,
            // the difference is 60000 ms. A moment already past gives a negative number, which the
            // next step raises to 0.
            const qint64 ms = QDateTime::fromSecsSinceEpoch(*until, Qt::UTC).toMSecsSinceEpoch() -
                              now.toMSecsSinceEpoch();
            wait = std::chrono::milliseconds(std::max<qint64>(0, ms));
        }
        throw ChatException(ChatError::storiesLimit, text, wait);
    }
    if (isMissingRoute(refused, MissingRoute::unrecognised)) throw ChatException(ChatError::telegramNoRoute, text);
    throwManageFailure(refused);
}

// For callers without a Clock of their own. The routes pass theirs instead, so that the wait is
// measured on the same clock that sendStory pauses on.
void throwStoryFailure(const BridgeRefused& refused) {
    throwStoryFailure(refused, QDateTime::currentDateTimeUtc());
}

// Makes a key only from text that is a plain number, since both parts go into the route. The peer
// may be negative and the story id may not: "-12" with "7" passes, while "7a", an empty string or
// more than 20 digits gives none.
std::optional<StoryKey> StoryKey::of(const QString& peer, const QString& id) {
    // Anchored wholly: "$" alone would let a final line break through.
    static const QRegularExpression peerForm(QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]{1,20}")));
    static const QRegularExpression idForm(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,20}")));
    // Zero passes the digit patterns in many spellings, such as "0", "000" or "-0", so it needs a
    // test of its own. No conversion to an integer is made, as 20 digits may not fit into 64 bits.
    static const QRegularExpression zero(QRegularExpression::anchoredPattern(QStringLiteral("-?0+")));
    if (!peerForm.match(peer).hasMatch() || !idForm.match(id).hasMatch()) return std::nullopt;
    if (zero.match(peer).hasMatch() || zero.match(id).hasMatch()) return std::nullopt;
    return StoryKey{peer, id};
}

// Same rules for numbers: the peer may have either sign but not be 0, the id must be above 0. Peer
// -5 with id 7 gives the key "-5", "7".
std::optional<StoryKey> StoryKey::of(std::int64_t peer, std::int64_t id) {
    if (peer == 0 || id <= 0) return std::nullopt;
    return StoryKey{number(peer), number(id)};
}

// The initialisers read setup_, not the parameter it was moved from, so the class must declare
// setup_ before ownFiles_ and ownFiles_ before files_. A worker is created only when the setup
// brings none; files_ points at whichever is used, and a worker passed in stays the caller's to
// keep alive.
TelegramStoryRoutes::TelegramStoryRoutes(const TelegramBridgeClient& client, StoryRouteSetup setup)
    : client_(client), setup_(std::move(setup)),
      ownFiles_(setup_.files ? nullptr : std::make_unique<Worker>(QStringLiteral("story-files"))),
      files_(setup_.files ? setup_.files : ownFiles_.get()) {
    // Filled in once here, so the routes can use the clock without testing it for null.
    if (!setup_.clock) setup_.clock = SystemClock::shared();
}

namespace {
QDateTime utcNow(const Clock& clock) {
    return clock.now().toUTC();
}

// The answer or the bridge's refusal; any other fault but a ChatException
// or a cancel is network.
struct Asked {
    // Stays null when the call was refused, so refused has to be looked at before the answer.
    Json answer;
    std::optional<BridgeRefused> refused;
};

// Hands a refusal back as a value, which lets callers such as hiddenStories decide on it before
// the story table is applied. Handlers are tried in order: those for ChatException and
// TaskCancelled must stand above the one for std::exception, or a cancel could be reported as a
// network fault.
QCoro::Task<Asked> asking(QCoro::Task<Json> call) {
    Asked out;
    try {
        out.answer = co_await std::move(call);
    } catch (const BridgeRefused& e) {
        out.refused = e;
    } catch (const ChatException&) {
        throw;
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& e) {
        throw ChatException(ChatError::network, QString::fromUtf8(e.what()));
    }
    co_return out;
}
} // namespace

// Every failure of a story route is a ChatException: a refusal read by the
// story table, any other fault network.
QCoro::Task<Json> TelegramStoryRoutes::post(QStringList route, std::optional<QString> loginId, Json body) const {
    route.prepend(QStringLiteral("stories"));
    // Copied before the suspension, so judging a refusal afterwards needs no member of this
    // object.
    const std::shared_ptr<Clock> clock = setup_.clock;
    auto asked = asking(client_.post(std::move(route), std::move(loginId), std::move(body)));
    Asked got = co_await std::move(asked);
    if (got.refused) throwStoryFailure(*got.refused, utcNow(*clock));
    co_return std::move(got.answer);
}

// The twin of post for routes without a body; both put "stories" in front, so callers pass only
// the rest of the route.
QCoro::Task<Json> TelegramStoryRoutes::get(QStringList route, std::optional<QString> loginId) const {
    route.prepend(QStringLiteral("stories"));
    const std::shared_ptr<Clock> clock = setup_.clock;
    auto asked = asking(client_.get(std::move(route), std::move(loginId)));
    Asked got = co_await std::move(asked);
    if (got.refused) throwStoryFailure(*got.refused, utcNow(*clock));
    co_return std::move(got.answer);
}

// ---- hidden peers

QCoro::Task<TelegramStories> TelegramStoryRoutes::hiddenStories(std::optional<QString> loginId) const {
    // Does not use get, because get would already have turned the refusal into a ChatException.
    // Here a bridge without the route, a bad request included, simply has no hidden stories and
    // gives an empty result.
    const std::shared_ptr<Clock> clock = setup_.clock;
    auto asked = asking(client_.get({QStringLiteral("stories"), QStringLiteral("hidden")}, std::move(loginId)));
    Asked got = co_await std::move(asked);
    const std::optional<BridgeRefused>& refused = got.refused;
    const Json& answer = got.answer;
    if (refused) {
        if (isMissingRoute(*refused, MissingRoute::withBadRequest)) co_return TelegramStories{};
        throwStoryFailure(*refused, utcNow(*clock));
    }
    if (!answer.is_object()) throw unknownAs("telegram: not an object");
    co_return TelegramStories::fromJson(answer);
}

// One route both hides and shows again, depending on the flag. The answer is not looked at: no
// exception means the bridge accepted it.
QCoro::Task<void> TelegramStoryRoutes::hideStories(std::int64_t peer, bool hidden,
                                                   std::optional<QString> loginId) const {
    auto call = post({QStringLiteral("hidden")}, std::move(loginId), Json{{"peer", peer}, {"hidden", hidden}});
    co_await std::move(call);
}

// ---- own stories

QCoro::Task<StoryCanSend> TelegramStoryRoutes::canSend(std::optional<QString> loginId) const {
    auto call = post({QStringLiteral("can_send")}, std::move(loginId), Json::object());
    const Json answer = co_await std::move(call);
    auto can = StoryCanSend::tryParse(answer);
    if (!can) throw unknownAs("telegram: not an answer");
    co_return *can;
}

// Reading and writing share the route "close_friends". The empty object asks for the list;
// setCloseFriends adds "peers" to replace it.
QCoro::Task<std::vector<StoryPerson>> TelegramStoryRoutes::closeFriends(std::optional<QString> loginId) const {
    auto call = post({QStringLiteral("close_friends")}, std::move(loginId), Json::object());
    const Json answer = co_await std::move(call);
    co_return peopleOf(answer);
}

QCoro::Task<std::vector<StoryPerson>> TelegramStoryRoutes::setCloseFriends(std::vector<std::int64_t> peers,
                                                                           std::optional<QString> loginId) const {
    // An empty vector still sends "peers" as [], which keeps it distinct from the bare read in
    // closeFriends. The result is the list the bridge answers with, not the one passed in.
    auto call = post({QStringLiteral("close_friends")}, std::move(loginId), Json{{"peers", idList(peers)}});
    const Json answer = co_await std::move(call);
    co_return peopleOf(answer);
}

// Returns the ids the bridge names in its answer, which may be fewer than were asked for. Compare
// the two before dropping stories locally.
QCoro::Task<std::vector<std::int64_t>> TelegramStoryRoutes::deleteStories(std::vector<std::int64_t> ids,
                                                                          std::optional<QString> loginId) const {
    auto call = post({QStringLiteral("delete")}, std::move(loginId), Json{{"ids", idList(ids)}});
    const Json answer = co_await std::move(call);
    co_return idsOf(answer);
}

QCoro::Task<void> TelegramStoryRoutes::editPrivacy(std::int64_t id, StoryPrivacy privacy,
                                                   std::optional<QString> loginId) const {
    auto call = post({QStringLiteral("privacy")}, std::move(loginId), Json{{"story", id}, {"privacy", privacy.toJson()}});
    co_await std::move(call);
}

// Posts the story and returns its id, repeating the request only when the bridge says it is busy.
// A network fault goes straight to the caller, because the bridge may have taken the story before
// the answer was lost and a repeat could post it twice.
QCoro::Task<std::int64_t> TelegramStoryRoutes::sendStory(StoryDraft draft, QString media,
                                                         std::optional<QString> loginId) const {
    // Built once and sent unchanged on each attempt. For the same reason loginId is copied into
    // the call and not moved: a second attempt would otherwise go out without its account.
    const Json body = draft.toJson(media);
    const std::shared_ptr<Clock> clock = setup_.clock;
    for (int attempt = 0;; ++attempt) {
        std::optional<std::chrono::milliseconds> wait;
        std::optional<BridgeRefused> refused;
        Json answer;
        try {
            // Goes to the client directly, as post has no way to pass the timeout on.
            auto sent = client_.post({QStringLiteral("stories"), QStringLiteral("send")}, loginId, body, kSendTimeout);
            answer = co_await std::move(sent);
        } catch (const BridgeRefused& e) {
            refused = e;
        } catch (const ChatException&) {
            throw;
        } catch (const TaskCancelled&) {
            throw;
        } catch (const std::exception& e) {
            throw ChatException(ChatError::network, QString::fromUtf8(e.what()));
        }
        if (!refused) {
            const auto id = answer.is_object() ? json::integer(answer, "id") : std::nullopt;
            // Success without a positive id is an error too, since the caller would have nothing
            // to name the new story by.
            if (!id || *id <= 0) throw unknownAs("telegram: no story");
            co_return *id;
        }
        try {
            // Used as a classifier: the refusal is thrown as a ChatException and caught at once,
            // so flood and rate limits are recognised by the same rules as everywhere else.
            throwStoryFailure(*refused, utcNow(*clock));
        } catch (const ChatException& e) {
            const bool busy = e.error() == ChatError::telegramFlood || e.error() == ChatError::rateLimited;
            // Attempts count from 0, so there are at most kSendRetries + 1 posts. With a limit of
            // 2, attempts 0 and 1 wait and go on, and attempt 2 throws. A storiesLimit error is
            // not busy and leaves at once, even when it carries a wait.
            if (!busy || attempt >= kSendRetries) throw;
            wait = e.retryAfter().value_or(std::chrono::milliseconds(kSendWait));
        }
        // Waits outside the handler because co_await is not allowed inside a catch block; that is
        // why wait is declared ahead of the try.
        co_await pauseOn(*clock, *wait);
    }
}

QCoro::Task<std::int64_t> TelegramStoryRoutes::postStory(StoryDraft draft, std::optional<QString> loginId,
                                                         StoryFileUpload upload,
                                                         std::function<void(double)> progress) const {
    // No video compressor in this build: the draft's own file goes up, and
    // progress starts at 0 (a smaller copy would start it at 0.45).
    constexpr double start = 0.0;
    // Holds progress by reference. The copy given to the upload therefore refers into this
    // coroutine's frame and must not be called once the coroutine has ended.
    const auto report = [&progress](double p) {
        if (progress) progress(p);
    };
    report(start);
    // A photo's type is taken from the extension of its name alone, without opening the file; an
    // unknown extension gives Qt's default type, application/octet-stream.
    const QString mime = draft.isVideo ? QStringLiteral("video/mp4")
                                       : QMimeDatabase().mimeTypeForFile(draft.name, QMimeDatabase::MatchExtension).name();
    QString media;
    try {
        // Scales the upload's 0 to 1 into the range from start to 0.9: with start at 0, an upload
        // at 0.2 is reported as 0.18.
        auto sent = upload(draft.path, mime, [report](double p) { report(start + (0.9 - start) * p); });
        media = co_await std::move(sent);
    } catch (const ChatException& e) {
        if (e.error() == ChatError::cancelled) throw ChatException(ChatError::cancelled, QStringLiteral("story: stopped"));
        throw;
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& e) {
        throw ChatException(ChatError::network, QString::fromUtf8(e.what()));
    }
    report(0.9);
    // The draft can be moved now, since its path and name were used above. Errors from here on are
    // already ChatExceptions or cancels and pass through unchanged.
    auto call = sendStory(std::move(draft), std::move(media), std::move(loginId));
    const std::int64_t id = co_await std::move(call);
    report(1.0);
    co_return id;
}

QCoro::Task<TelegramStoryPeer> TelegramStoryRoutes::selfStories(std::optional<QString> loginId) const {
    const std::shared_ptr<Clock> clock = setup_.clock;
    auto asked = asking(client_.get({QStringLiteral("stories"), QStringLiteral("self")}, std::move(loginId)));
    Asked got = co_await std::move(asked);
    const std::optional<BridgeRefused>& refused = got.refused;
    const Json& answer = got.answer;
    if (refused) {
        // "self" stands where peerStories puts a peer's number, so this refusal is read as a
        // bridge that does not know the word, and reported like a missing route.
        if (refused->status == 400 && refused->errcode == QLatin1String("M_INVALID_PARAM"))
            throw ChatException(ChatError::telegramNoRoute, QStringLiteral("telegram: no self"));
        throwStoryFailure(*refused, utcNow(*clock));
    }
    const Json* peer = answer.is_object() ? json::member(answer, "peer") : nullptr;
    auto self = peer ? TelegramStoryPeer::tryParse(*peer) : std::nullopt;
    // A negative peer is refused as well: an answer about one's own stories must not carry one.
    if (!self || self->peer < 0) throw unknownAs("telegram: not stories");
    co_return *self;
}

// Reads at most 30 stories per call, with offsetId telling the bridge where to go on. No peer is
// compared here, unlike in pinned, because none was asked for.
QCoro::Task<TelegramPinnedStories> TelegramStoryRoutes::archive(std::optional<QString> loginId,
                                                                std::int64_t offsetId) const {
    auto call = post({QStringLiteral("archive")}, std::move(loginId), Json{{"offset_id", offsetId}, {"limit", 30}});
    const Json answer = co_await std::move(call);
    auto page = TelegramPinnedStories::tryParse(answer);
    if (!page) throw unknownAs("telegram: not stories");
    co_return *page;
}

QCoro::Task<StoryViewsPage> TelegramStoryRoutes::views(std::int64_t id, std::optional<QString> loginId,
                                                       QString offset) const {
    Json body{{"story", id}, {"limit", 50}};
    // The offset is text passed through unread. An empty one leaves the key out, which asks for
    // the first page.
    if (!offset.isEmpty()) body["offset"] = json::str(offset);
    auto call = post({QStringLiteral("views")}, std::move(loginId), std::move(body));
    const Json answer = co_await std::move(call);
    auto page = StoryViewsPage::tryParse(answer);
    if (!page) throw unknownAs("telegram: not views");
    co_return *page;
}

// Sets the state given by pinnedOn and does not flip it, despite the name, so repeating a call
// asks for the same state. The result holds the ids from the bridge's answer.
QCoro::Task<std::vector<std::int64_t>> TelegramStoryRoutes::togglePinned(std::vector<std::int64_t> ids, bool pinnedOn,
                                                                         std::optional<QString> loginId) const {
    auto call = post({QStringLiteral("toggle_pinned")}, std::move(loginId), Json{{"ids", idList(ids)}, {"pinned", pinnedOn}});
    const Json answer = co_await std::move(call);
    co_return idsOf(answer);
}

// ---- notifications

QCoro::Task<std::optional<bool>> TelegramStoryRoutes::mutedAll(std::optional<bool> muted) const {
    // One route reads and writes: none sends {"all": true} and only asks, while false sends
    // {"all": true, "muted": false} and changes the setting. No account is named.
    Json body{{"all", true}};
    if (muted) body["muted"] = *muted;
    try {
        auto call = post({QStringLiteral("notify")}, std::nullopt, std::move(body));
        const Json answer = co_await std::move(call);
        co_return mutedOf(answer);
    } catch (const ChatException& e) {
        // A bridge without the route has no such setting, so the caller gets none. Every other
        // failure still goes up.
        if (e.error() == ChatError::telegramNoRoute) co_return std::nullopt;
        throw;
    }
}

// Sends "muted" along with the peer, which makes it a write; the call in muted leaves that key out
// and only reads. The returned state is the bridge's, so prefer it to the value passed in.
QCoro::Task<std::optional<bool>> TelegramStoryRoutes::setMuted(std::int64_t peer, bool mutedOn,
                                                               std::optional<QString> loginId) const {
    try {
        auto call = post({QStringLiteral("notify")}, std::move(loginId), Json{{"peer", peer}, {"muted", mutedOn}});
        const Json answer = co_await std::move(call);
        co_return mutedOf(answer);
    } catch (const ChatException& e) {
        if (e.error() == ChatError::telegramNoRoute) co_return std::nullopt;
        throw;
    }
}

QCoro::Task<std::optional<bool>> TelegramStoryRoutes::muted(std::int64_t peer, std::optional<QString> loginId) const {
    try {
        auto call = post({QStringLiteral("notify")}, std::move(loginId), Json{{"peer", peer}});
        const Json answer = co_await std::move(call);
        co_return mutedOf(answer);
    } catch (const ChatException& e) {
        if (e.error() == ChatError::telegramNoRoute) co_return std::nullopt;
        throw;
    }
}

// ---- the stories of others

QCoro::Task<TelegramStories> TelegramStoryRoutes::strip(std::optional<QString> loginId) const {
    auto call = get({QStringLiteral("strip")}, std::move(loginId));
    const Json answer = co_await std::move(call);
    if (!answer.is_object()) throw unknownAs("telegram: not an object");
    co_return TelegramStories::fromJson(answer);
}

QCoro::Task<TelegramStoryPeer> TelegramStoryRoutes::peerStories(std::int64_t peer,
                                                                std::optional<QString> loginId) const {
    auto call = get({number(peer)}, std::move(loginId));
    const Json answer = co_await std::move(call);
    if (!answer.is_object()) throw unknownAs("telegram: not an object");
    auto read = TelegramStoryPeer::tryParse(answer);
    // The answer must be about the peer that was asked for; otherwise another person's stories
    // would appear under this one.
    if (!read || read->peer != peer) throw unknownAs("telegram: not stories");
    co_return *read;
}

// Pages like archive, but for a named peer, and the page is refused when its peer is a different
// one.
QCoro::Task<TelegramPinnedStories> TelegramStoryRoutes::pinned(std::int64_t peer, std::optional<QString> loginId,
                                                               std::int64_t offsetId) const {
    auto call = post({QStringLiteral("pinned")}, std::move(loginId),
                                      Json{{"peer", peer}, {"offset_id", offsetId}, {"limit", 30}});
    const Json answer = co_await std::move(call);
    auto page = TelegramPinnedStories::tryParse(answer);
    if (!page || page->peer.peer != peer) throw unknownAs("telegram: not stories");
    co_return *page;
}

QCoro::Task<void> TelegramStoryRoutes::react(std::int64_t peer, std::int64_t id, std::optional<QString> emoji,
                                             std::optional<QString> loginId) const {
    // With no emoji the "reaction" key is still sent, as an explicit null.
    auto call = post({QStringLiteral("react")}, std::move(loginId),
                  Json{{"peer", peer}, {"story", id}, {"reaction", emoji ? Json(json::str(*emoji)) : Json(nullptr)}});
    co_await std::move(call);
}

QCoro::Task<void> TelegramStoryRoutes::read(std::int64_t peer, std::int64_t maxId,
                                            std::optional<QString> loginId) const {
    auto call = post({QStringLiteral("read")}, std::move(loginId), Json{{"peer", peer}, {"max_id", maxId}});
    co_await std::move(call);
}

QCoro::Task<void> TelegramStoryRoutes::reply(std::int64_t peer, std::int64_t id, QString text,
                                             std::optional<QString> loginId) const {
    auto call = post({QStringLiteral("reply")}, std::move(loginId),
                  Json{{"peer", peer}, {"story", id}, {"text", json::str(text)}});
    co_await std::move(call);
}

QCoro::Task<std::optional<StoryReport>> TelegramStoryRoutes::report(std::int64_t peer, std::int64_t id,
                                                                    std::optional<QString> loginId,
                                                                    std::optional<QString> comment,
                                                                    std::optional<QString> option) const {
    // "option" and "message" are sent only when given. An empty string counts as given and goes
    // out as it is.
    Json body{{"peer", peer}, {"story", id}};
    if (option) body["option"] = json::str(*option);
    if (comment) body["message"] = json::str(*comment);
    auto call = post({QStringLiteral("report")}, std::move(loginId), std::move(body));
    const Json answer = co_await std::move(call);
    // An answer that does not parse gives none here and does not throw, so callers have to handle
    // the empty case.
    co_return StoryReport::tryParse(answer);
}

QCoro::Task<void> TelegramStoryRoutes::share(QString roomId, std::int64_t peer, std::int64_t id,
                                             std::optional<QString> loginId, QString comment) const {
    Json body{{"peer", peer}, {"story", id}, {"room_id", json::str(roomId)}};
    // The comment is trimmed before it is tested: "  hi " goes out as "hi", and one made of spaces
    // alone leaves the key out.
    if (const QString trimmed = comment.trimmed(); !trimmed.isEmpty()) body["comment"] = json::str(trimmed);
    auto call = post({QStringLiteral("share")}, std::move(loginId), std::move(body));
    co_await std::move(call);
}

QCoro::Task<TelegramStoryPeer> TelegramStoryRoutes::story(std::int64_t peer, std::int64_t id,
                                                          std::optional<QString> loginId) const {
    auto call = get({number(peer), number(id), QStringLiteral("info")}, std::move(loginId));
    const Json answer = co_await std::move(call);
    auto read = answer.is_object() ? TelegramStoryPeer::tryParse(answer) : std::nullopt;
    // The right peer is not enough: the asked story has to be in the list, so a caller can look it
    // up by id and find it.
    const bool holds = read && read->peer == peer &&
                       std::any_of(read->stories.begin(), read->stories.end(),
                                   [id](const TelegramStory& s) { return s.id == id; });
    if (!holds) throw unknownAs("telegram: not stories");
    co_return *read;
}

// ---- media

QString TelegramStoryRoutes::storyPath(const StoryKey& key) const {
    // This path is also the key under which the queue knows the download, so storyFile, storyPhoto
    // and storyStream must all build it here. Stills get the prefix "thumb_" and never meet the
    // story's own file.
    return QDir(setup_.supportDir).filePath(QStringLiteral("stories/") + key.fileName());
}

QString TelegramStoryRoutes::thumbPath(const StoryKey& key) const {
    return QDir(setup_.supportDir).filePath(QStringLiteral("stories/thumb_") + key.fileName());
}

// Only looks, and leaves the file's time alone, unlike markUsed.
bool TelegramStoryRoutes::storyCached(const StoryKey& key) const {
    return QFileInfo::exists(storyPath(key));
}

// Has the client save the bytes straight to path and returns that path. It is the part that runs
// inside the queue; download is the way in for callers.
QCoro::Task<QString> TelegramStoryRoutes::fetchTo(QStringList route, QString path,
                                                  std::optional<QString> loginId, qint64 maxSize) const {
    route.prepend(QStringLiteral("stories"));
    const std::shared_ptr<Clock> clock = setup_.clock;
    std::optional<BridgeRefused> refused;
    try {
        BridgeBytesOptions options;
        options.saveTo = path;
        options.maxSize = maxSize;
        auto fetched = client_.bytes(std::move(route), std::move(loginId), std::move(options));
        co_await std::move(fetched);
        co_return path;
    } catch (const BridgeRefused& e) {
        refused = e;
    } catch (const ChatException&) {
        throw;
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& e) {
        throw ChatException(ChatError::network, QString::fromUtf8(e.what()));
    }
    // Reached only with a refusal stored, as every other way out of the try has returned or
    // thrown.
    throwStoryFailure(*refused, utcNow(*clock));
}

// Queues a fetch under its path, so a second call for the same file can join the one under way.
// Only the caller whose own start ran finds mine set to true; one that joined keeps false, and
// storyFile and storyPhoto use this to tell whose size limit applied and who may delete the file.
QCoro::Task<QString> TelegramStoryRoutes::download(QStringList route, QString path, std::optional<QString> loginId,
                                                   bool shown, qint64 maxSize, std::shared_ptr<bool> mine) {
    // The folder is made before the fetch is queued, as the client is told to save into it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The start runs when the queue gives it a slot; it names only values.
    auto start = [this, route, path, loginId, maxSize, mine] {
        if (mine) *mine = true;
        return fetchTo(route, path, loginId, maxSize);
    };
    auto call = queue_.fetch(path, std::move(start), shown);
    QString saved = co_await std::move(call);
    co_return saved;
}

// Returns the saved story, fetching it if needed. Say storyPhoto is already fetching a large video
// with its picture limit and this call joins it: the shared fetch fails with fileTooLarge, mine is
// false, and a second fetch without that limit follows. If this call's own fetch failed so, the
// error goes up.
QCoro::Task<QString> TelegramStoryRoutes::storyFile(StoryKey key, std::optional<QString> loginId, bool shown) {
    const QString path = storyPath(key);
    if (markUsed(path)) co_return path;
    auto mine = std::make_shared<bool>(false);
    try {
        auto call = download({key.peer, key.id}, path, loginId, shown, 0, mine);
        QString saved = co_await std::move(call);
        co_return saved;
    } catch (const ChatException& e) {
        // A photo's fetch it shared was held to the picture cap: its own takes any size.
        if (e.error() != ChatError::fileTooLarge || *mine) throw;
    }
    // Looked up again because another caller may have saved the file while this one was waiting.
    if (markUsed(path)) co_return path;
    auto call = download({key.peer, key.id}, path, std::move(loginId), shown);
    QString saved = co_await std::move(call);
    co_return saved;
}

// Keeps disk reads and image checks off the calling thread. The job copies its arguments and so
// depends on nothing in this frame.
QCoro::Task<QByteArray> TelegramStoryRoutes::readPicture(QString path, qint64 maxBytes, bool dropRefused) {
    auto job = files_->run([path, maxBytes, dropRefused] { return readPictureFile(path, maxBytes, dropRefused); });
    QByteArray bytes = co_await tasks_.run(std::move(job));
    co_return bytes;
}

QCoro::Task<QByteArray> TelegramStoryRoutes::storyPhoto(StoryKey key, std::optional<QString> loginId) {
    const QString path = storyPath(key);
    // A file there (the story's file, kept for whatever else opens it) is
    // read as it is; one fetched for the photo alone goes when refused.
    auto mine = std::make_shared<bool>(false);
    if (!markUsed(path)) {
        // The limit stops a video from being downloaded whole just to find that it is no photo.
        auto call = download({key.peer, key.id}, path, std::move(loginId), true, kMaxWholePictureBytes, mine);
        co_await std::move(call);
    }
    // mine is read only now, since the queue sets it when the start runs. The size is checked
    // again because a file already there may have come through storyFile, which sets no such
    // limit.
    auto read = readPicture(path, kMaxWholePictureBytes, *mine);
    QByteArray bytes = co_await std::move(read);
    co_return bytes;
}

// Gives an address to play from directly, or none when the file should be used instead: it is
// saved or being fetched, direct access is off or not set up, or the client has no address.
std::optional<StoryStream> TelegramStoryRoutes::storyStream(const StoryKey& key, std::optional<QString> loginId) {
    const QString path = storyPath(key);
    if (QFileInfo::exists(path) || queue_.isRunning(path)) return std::nullopt;
    if (!setup_.goesDirect || !setup_.goesDirect()) return std::nullopt;
    auto address = client_.address({QStringLiteral("stories"), key.peer, key.id}, std::move(loginId));
    if (!address) return std::nullopt;
    // Done after all the refusals above, so a call that ends in none leaves a waiting download
    // untouched.
    queue_.drop(path);
    streamed_.insert(key.fileName());
    // emplace does not replace an existing entry, so the old place is erased first. That also
    // gives it up before a new one is reserved, and a story holds one place at a time.
    places_.erase(key.fileName());
    places_.emplace(key.fileName(), queue_.reserve());
    return StoryStream{std::move(address->url), std::move(address->headers)};
}

// Must follow once playback of a stream ends, or its place stays reserved. The key remains in
// streamed_, and calling this for a story without a place does nothing.
void TelegramStoryRoutes::streamDone(const StoryKey& key) {
    places_.erase(key.fileName());
}

QCoro::Task<QByteArray> TelegramStoryRoutes::storyThumb(StoryKey key, std::optional<QString> loginId) {
    const QString path = thumbPath(key);
    if (!markUsed(path)) {
        auto call = download({key.peer, key.id, QStringLiteral("thumb")}, path, std::move(loginId), true,
                             kMaxSmallPictureBytes);
        co_await std::move(call);
    }
    // A still is a picture alone: one refused goes, whoever fetched it.
    auto read = readPicture(path, kMaxSmallPictureBytes, true);
    QByteArray bytes = co_await std::move(read);
    co_return bytes;
}

QCoro::Task<void> TelegramStoryRoutes::preloadStory(StoryKey key, std::optional<QString> loginId) {
    // A streamed story is not fetched as a file too, which would load the same contents twice.
    if (streamed(key)) co_return;
    auto call = storyFile(std::move(key), std::move(loginId), false);
    co_await std::move(call);
}

// Only puts the file on disk, without checking that it is a picture; storyThumb finds that out
// when it reads it. Passing false for shown marks the fetch as one nobody is looking at yet.
QCoro::Task<void> TelegramStoryRoutes::preloadThumb(StoryKey key, std::optional<QString> loginId) {
    const QString path = thumbPath(key);
    if (markUsed(path)) co_return;
    auto call = download({key.peer, key.id, QStringLiteral("thumb")}, path, std::move(loginId), false,
                         kMaxSmallPictureBytes);
    co_await std::move(call);
}

} // namespace tolm
