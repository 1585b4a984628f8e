/*
 * Exposes Telegram stories by forwarding each call to one TelegramStoryRoutes object, which is
 * built on first use. Most methods hand a small lambda to guarded, which runs it through
 * core.guard and tasks_; the cache check, the stream calls and the preloads skip the guard and use
 * the routes directly. Posting also supplies an upload function that reads the file on the files
 * worker and sends it to the media store. Sharing first resolves the target chat to its Telegram
 * portal.
 */
#include "data/matrix/stories.h"

#include "data/bridges/telegram_story_routes.h"
#include "data/matrix/core.h"
#include "data/matrix/telegram_portal.h"
#include "matrix_client/client.h"
#include "matrix_client/media.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tolm::matrix_service {

Stories::Stories(Core& shared, std::shared_ptr<mx::Client> client, std::function<bool()> goesDirect)
    : Part(shared, std::move(client)), goesDirect_(std::move(goesDirect)) {}

Stories::~Stories() = default;

// Everything that needs the routes to exist goes through here, and the setup is fixed by the first
// call: a change to goesDirect_ or the cache directory after that would not reach the routes.
TelegramStoryRoutes& Stories::routes() {
    if (!routes_) {
        StoryRouteSetup setup;
        setup.supportDir = core.cacheDir;
        // Calling an empty std::function throws, so an unset callback is replaced by one that
        // answers true.
        setup.goesDirect = goesDirect_ ? goesDirect_ : std::function<bool()>([] { return true; });
        // The client's clock outlives the part: borrowed, not owned.
        setup.clock = std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &client_->clock());
        // A plain pointer: the worker belongs to core and has to outlive the routes.
        setup.files = &core.files();
        routes_ = std::make_unique<TelegramStoryRoutes>(core.telegram(), std::move(setup));
    }
    return *routes_;
}

// For callers inside a guarded lambda: the exception then reaches the user of the method through
// the awaited task. Methods that must not throw for a bad pair call StoryKey::of themselves and
// test the result.
StoryKey Stories::keyOf(std::int64_t peer, std::int64_t id) {
    auto key = StoryKey::of(peer, id);
    if (!key) throw ChatException(ChatError::unknown, QStringLiteral("telegram: not a story"));
    return *key;
}

// Common path of the forwarding methods. The routes are fetched inside the action, so they are
// built when the action runs, not when it is put together. The action is not mutable and therefore
// sees call as const: a lambda passed in must be callable as const and must copy what it hands on,
// which also lets it run again. The guard gets no chat id here.
template <class T, class Call>
QCoro::Task<T> Stories::guarded(Call call) {
    auto action = [this, call = std::move(call)]() { return call(routes()); };
    auto guard = core.guard<T>(std::move(action));
    if constexpr (std::is_void_v<T>) co_await tasks_.run(std::move(guard));
    else co_return co_await tasks_.run(std::move(guard));
}

// The account is captured by value because the task can outlive this call. An unset account is
// passed on as it is, here and in the other methods except telegramShareStory, which fills it in.
QCoro::Task<TelegramStories> Stories::telegramStoryStrip(std::optional<QString> account) {
    return guarded<TelegramStories>([account](TelegramStoryRoutes& r) { return r.strip(account); });
}

QCoro::Task<TelegramStories> Stories::telegramHiddenStories(std::optional<QString> account) {
    return guarded<TelegramStories>([account](TelegramStoryRoutes& r) { return r.hiddenStories(account); });
}

QCoro::Task<void> Stories::telegramHideStories(std::int64_t peer, bool hidden, std::optional<QString> account) {
    return guarded<void>([=](TelegramStoryRoutes& r) { return r.hideStories(peer, hidden, account); });
}

QCoro::Task<StoryCanSend> Stories::telegramCanSendStory(std::optional<QString> account) {
    return guarded<StoryCanSend>([account](TelegramStoryRoutes& r) { return r.canSend(account); });
}

QCoro::Task<std::vector<StoryPerson>> Stories::telegramCloseFriends(std::optional<QString> account) {
    return guarded<std::vector<StoryPerson>>([account](TelegramStoryRoutes& r) { return r.closeFriends(account); });
}

// Returns the list the routes answer with, not the peers passed in, so callers should show the
// result.
QCoro::Task<std::vector<StoryPerson>> Stories::telegramSetCloseFriends(std::vector<std::int64_t> peers,
                                                                       std::optional<QString> account) {
    return guarded<std::vector<StoryPerson>>(
        [peers, account](TelegramStoryRoutes& r) { return r.setCloseFriends(peers, account); });
}

// An empty list of ids is not caught here; it goes to the routes like any other.
QCoro::Task<std::vector<std::int64_t>> Stories::telegramDeleteStories(std::vector<std::int64_t> ids,
                                                                      std::optional<QString> account) {
    return guarded<std::vector<std::int64_t>>(
        [ids, account](TelegramStoryRoutes& r) { return r.deleteStories(ids, account); });
}

QCoro::Task<void> Stories::telegramEditStoryPrivacy(std::int64_t id, StoryPrivacy privacy,
                                                    std::optional<QString> account) {
    return guarded<void>([=](TelegramStoryRoutes& r) { return r.editPrivacy(id, privacy, account); });
}

namespace {

// Story media goes up whole: a photo frame is small and a story video is a
// minute at most, so the part-upload service is not needed.
constexpr qint64 kStoryFileCap = 104857600;

// Carries a failure back from the worker as a value; uploadStoryFile throws it once it has
// resumed. When failure is set, bytes is empty.
struct ReadFile {
    QByteArray bytes;
    std::optional<ChatException> failure;
};

// Runs on the files worker; the size is checked before anything is read.
ReadFile readStoryFile(const QString& path, qint64 cap) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {{}, ChatException(ChatError::unknown, file.errorString())};
    if (file.size() > cap) return {{}, ChatException(ChatError::fileTooLarge, QStringLiteral("story: file too large"))};
    // Asks for one byte more than allowed, because the file may have grown since its size was
    // checked. With a cap of 100, a file that is now 150 bytes long yields 101 and is refused
    // below, and no more than that is ever held in memory.
    QByteArray bytes = file.read(cap + 1);
    if (file.error() != QFileDevice::NoError) return {{}, ChatException(ChatError::unknown, file.errorString())};
    if (bytes.size() > cap) return {{}, ChatException(ChatError::fileTooLarge, QStringLiteral("story: file too large"))};
    return {std::move(bytes), std::nullopt};
}

// A free coroutine that takes its parameters by value, so they live in its own frame across every
// await. The shared client pointer keeps the client alive; the worker is only borrowed. Any
// failure leaves as an exception, and the address is returned only after the upload is complete.
QCoro::Task<QString> uploadStoryFile(std::shared_ptr<mx::Client> client, Worker* files, QString path, QString mime,
                                     std::function<void(double)> progress) {
    // The limit is asked for only while the client does not know it, and stored there so that
    // later uploads can skip the request.
    if (!client->maxUploadSize()) {
        auto asking = mx::getMediaConfig(client->api());
        const mx::MediaConfig config = co_await std::move(asking);
        client->setMaxUploadSize(config.uploadSize);
    }
    // The smaller limit wins: a server limit of 50 MiB gives 50 MiB, one of 200 MiB gives the
    // local 100 MiB. If the server's limit is still unknown, the local cap applies alone.
    const qint64 cap = std::min(client->maxUploadSize().value_or(kStoryFileCap), kStoryFileCap);
    auto reading = files->run([path, cap] { return readStoryFile(path, cap); });
    ReadFile read = co_await std::move(reading);
    if (read.failure) throw *read.failure;
    mx::MediaOptions options;
    // A total of zero or less gives no usable fraction and is not reported. Otherwise 50 of 200
    // bytes reports 0.25, and the clamp holds the value within 0 to 1.
    options.progress = [progress](qint64 done, qint64 total) {
        if (progress && total > 0) progress(std::clamp(double(done) / double(total), 0.0, 1.0));
    };
    // Only the file name goes to the server, not the local directory it came from.
    auto sending = mx::uploadMedia(client->api(), std::move(read.bytes), mime.toUtf8(),
                                   QFileInfo(path).fileName(), std::move(options));
    const mx::MxcUri uri = co_await std::move(sending);
    // Makes sure a successful upload ends at 1.0 even if no usable total was ever reported; after
    // a failure this is not reached.
    if (progress) progress(1.0);
    co_return uri.toString();
}

} // namespace

QCoro::Task<std::int64_t> Stories::telegramPostStory(StoryDraft draft, std::optional<QString> account,
                                                     std::function<void(double)> onProgress) {
    std::shared_ptr<mx::Client> client = client_;
    Worker* files = &core.files();
    // Captures the client and the worker but not this, so the upload itself does not touch the
    // part. It is a plain lambda that starts a coroutine, so nothing in the running upload refers
    // back to its captures.
    StoryFileUpload upload = [client, files](QString path, QString mime, std::function<void(double)> progress) {
        return uploadStoryFile(client, files, std::move(path), std::move(mime), std::move(progress));
    };
    // The draft and both callbacks are moved into the lambda but passed on from const captures, so
    // they stay intact for another run of the action.
    return guarded<std::int64_t>([draft = std::move(draft), account, upload = std::move(upload),
                                  onProgress = std::move(onProgress)](TelegramStoryRoutes& r) {
        return r.postStory(draft, account, upload, onProgress);
    });
}

QCoro::Task<TelegramStoryPeer> Stories::telegramSelfStories(std::optional<QString> account) {
    return guarded<TelegramStoryPeer>([account](TelegramStoryRoutes& r) { return r.selfStories(account); });
}

// The first page and later ones take the same path; offsetId is handed on unchanged and is not
// interpreted here.
QCoro::Task<TelegramPinnedStories> Stories::telegramStoriesArchive(std::optional<QString> account,
                                                                   std::int64_t offsetId) {
    return guarded<TelegramPinnedStories>([=](TelegramStoryRoutes& r) { return r.archive(account, offsetId); });
}

// The offset is text here, while the archive and the pinned stories page by a number, so the two
// cannot be exchanged.
QCoro::Task<StoryViewsPage> Stories::telegramStoryViews(std::int64_t id, std::optional<QString> account,
                                                        QString offset) {
    return guarded<StoryViewsPage>([=](TelegramStoryRoutes& r) { return r.views(id, account, offset); });
}

QCoro::Task<std::vector<std::int64_t>> Stories::telegramToggleStoriesPinned(std::vector<std::int64_t> ids,
                                                                            bool pinned,
                                                                            std::optional<QString> account) {
    return guarded<std::vector<std::int64_t>>(
        [ids, pinned, account](TelegramStoryRoutes& r) { return r.togglePinned(ids, pinned, account); });
}

// An unset muted is passed on as unset and not turned into false; an unset result likewise reaches
// the caller, who has to handle it apart from false.
QCoro::Task<std::optional<bool>> Stories::telegramStoriesMutedAll(std::optional<bool> muted) {
    return guarded<std::optional<bool>>([muted](TelegramStoryRoutes& r) { return r.mutedAll(muted); });
}

QCoro::Task<std::optional<bool>> Stories::telegramSetStoryMuted(std::int64_t peer, bool muted,
                                                                std::optional<QString> account) {
    return guarded<std::optional<bool>>([=](TelegramStoryRoutes& r) { return r.setMuted(peer, muted, account); });
}

QCoro::Task<std::optional<bool>> Stories::telegramStoryMuted(std::int64_t peer, std::optional<QString> account) {
    return guarded<std::optional<bool>>([=](TelegramStoryRoutes& r) { return r.muted(peer, account); });
}

QCoro::Task<TelegramStoryPeer> Stories::telegramPeerStories(std::int64_t peer, std::optional<QString> account) {
    return guarded<TelegramStoryPeer>([=](TelegramStoryRoutes& r) { return r.peerStories(peer, account); });
}

QCoro::Task<TelegramPinnedStories> Stories::telegramPinnedStories(std::int64_t peer, std::optional<QString> account,
                                                                  std::int64_t offsetId) {
    return guarded<TelegramPinnedStories>([=](TelegramStoryRoutes& r) { return r.pinned(peer, account, offsetId); });
}

// The emoji and the account have the same type, so swapping them in the call to react would still
// compile; the emoji comes first. An unset emoji is forwarded as unset, not as empty text.
QCoro::Task<void> Stories::telegramReactStory(std::int64_t peer, std::int64_t id, std::optional<QString> emoji,
                                              std::optional<QString> account) {
    return guarded<void>([=](TelegramStoryRoutes& r) { return r.react(peer, id, emoji, account); });
}

QCoro::Task<void> Stories::telegramReadStories(std::int64_t peer, std::int64_t maxId,
                                               std::optional<QString> account) {
    return guarded<void>([=](TelegramStoryRoutes& r) { return r.read(peer, maxId, account); });
}

QCoro::Task<void> Stories::telegramReplyStory(std::int64_t peer, std::int64_t id, QString text,
                                              std::optional<QString> account) {
    return guarded<void>([=](TelegramStoryRoutes& r) { return r.reply(peer, id, text, account); });
}

// Account, comment and option are all optional strings, so the compiler would not notice a wrong
// order. The routes take them in the same order as this method.
QCoro::Task<std::optional<StoryReport>> Stories::telegramReportStory(std::int64_t peer, std::int64_t id,
                                                                     std::optional<QString> account,
                                                                     std::optional<QString> comment,
                                                                     std::optional<QString> option) {
    return guarded<std::optional<StoryReport>>(
        [=](TelegramStoryRoutes& r) { return r.report(peer, id, account, comment, option); });
}

QCoro::Task<void> Stories::telegramShareStory(QString chatId, std::int64_t peer, std::int64_t id,
                                              std::optional<QString> account, QString comment) {
    // The portal lookup happens inside the action, so it is done afresh on each run and its
    // exception travels through the task like any other failure.
    return guarded<void>([=, this](TelegramStoryRoutes& r) {
        // Shared into a Telegram chat only, as its own login unless told another.
        auto portal = telegramPortalOf(core, *client_, chatId);
        if (!portal) throw ChatException(ChatError::telegramNoRoute, QStringLiteral("telegram: not a Telegram chat"));
        // The room is the one the portal names, not the chatId passed in. An account given by the
        // caller takes precedence over the portal's login.
        return r.share(portal->roomId, peer, id, account ? account : portal->login, comment);
    });
}

// Passes the two numbers on as they are; the file, photo and thumbnail calls below turn them into
// a StoryKey first and throw if that fails.
QCoro::Task<TelegramStoryPeer> Stories::telegramStory(std::int64_t peer, std::int64_t id,
                                                      std::optional<QString> account) {
    return guarded<TelegramStoryPeer>([=](TelegramStoryRoutes& r) { return r.story(peer, id, account); });
}

QCoro::Task<QString> Stories::telegramStoryFile(std::int64_t peer, std::int64_t id,
                                                std::optional<QString> account) {
    return guarded<QString>([=](TelegramStoryRoutes& r) { return r.storyFile(keyOf(peer, id), account); });
}

// Answers at once, without a task. A pair that makes no key is simply not cached, and the short
// circuit then avoids building the routes for it.
bool Stories::telegramStoryCached(std::int64_t peer, std::int64_t id) {
    auto key = StoryKey::of(peer, id);
    return key && routes().storyCached(*key);
}

QCoro::Task<QByteArray> Stories::telegramStoryPhoto(std::int64_t peer, std::int64_t id,
                                                    std::optional<QString> account) {
    return guarded<QByteArray>([=](TelegramStoryRoutes& r) { return r.storyPhoto(keyOf(peer, id), account); });
}

QCoro::Task<QByteArray> Stories::telegramStoryThumb(std::int64_t peer, std::int64_t id,
                                                    std::optional<QString> account) {
    return guarded<QByteArray>([=](TelegramStoryRoutes& r) { return r.storyThumb(keyOf(peer, id), account); });
}

// Runs synchronously and outside the guard. No key and no stream both give nullopt, so the caller
// cannot tell them apart from the result.
std::optional<VideoStream> Stories::telegramStoryStream(std::int64_t peer, std::int64_t id,
                                                        std::optional<QString> account) {
    auto key = StoryKey::of(peer, id);
    if (!key) return std::nullopt;
    auto stream = routes().storyStream(*key, account);
    if (!stream) return std::nullopt;
    VideoStream video;
    video.uri = stream->url.toString();
    // Latin-1 maps each byte to one character, so the header bytes come through unchanged. If a
    // name occurs twice, the later value replaces the earlier one.
    for (const auto& [name, value] : stream->headers) video.headers[QString::fromLatin1(name)] = QString::fromLatin1(value);
    return video;
}

// Tests routes_ instead of calling routes(): if the routes were never built, no stream was opened
// through them, and ending one must not create them.
void Stories::telegramStoryStreamDone(std::int64_t peer, std::int64_t id) {
    if (auto key = StoryKey::of(peer, id); key && routes_) routes_->streamDone(*key);
}

// An invalid pair ends quietly here, where telegramStoryFile would throw. The work skips the guard
// but still runs in tasks_, as the other story tasks do.
QCoro::Task<void> Stories::telegramPreloadStory(std::int64_t peer, std::int64_t id, std::optional<QString> account) {
    auto key = StoryKey::of(peer, id);
    if (!key) co_return;
    auto preload = routes().preloadStory(*key, account);
    co_await tasks_.run(std::move(preload));
}

// Same path as telegramPreloadStory, but for the thumbnail alone; the two are separate requests,
// and neither starts the other here.
QCoro::Task<void> Stories::telegramPreloadStoryThumb(std::int64_t peer, std::int64_t id,
                                                     std::optional<QString> account) {
    auto key = StoryKey::of(peer, id);
    if (!key) co_return;
    auto preload = routes().preloadThumb(*key, account);
    co_await tasks_.run(std::move(preload));
}

} // namespace tolm::matrix_service
