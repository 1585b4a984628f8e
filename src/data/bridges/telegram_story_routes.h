#pragma once
// The Telegram bridge's story routes ("vantor/stories/..."): the strip's
// hidden peers, posting and managing the user's own stories, the stories of
// others (reading, reacting, replying, reporting, sharing) and their media.
// Every refusal is read by throwStoryFailure; a story that is gone is
// storyGone, a bridge without the route telegramNoRoute.
//
// Media: a story's file lies in "<support>/stories/<peer>_<id>", its still in
// "<support>/stories/thumb_<peer>_<id>"; both names are built only from a
// checked peer and story id (StoryKey). Downloads go through one
// StoryDownloadQueue: at most three at a time, the story on screen first.
// A still or a photo read into memory is fetched within the picture caps
// (platform/picture_limits.h) and read off the UI thread: its size and
// header are checked first, and a file refused is not kept.

#include "base/clock.h"
#include "base/task_scope.h"
#include "base/worker.h"
#include "data/bridges/bridge_http.h"
#include "data/bridges/story_download_queue.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/chat_exception.h"
#include "data/telegram/telegram_stories.h"
#include "data/telegram/telegram_story_posts.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm {

// A refused story route as the exception it means: 404 VANTOR.STORY_NOT_FOUND
// storyGone; 403 VANTOR.REPLIES_LOCKED and 400 VANTOR.NO_REPLIES
// storyRepliesLocked; 403 VANTOR.STORIES_LIMIT storiesLimit, waiting until the
// answer's "until" (seconds since the epoch, as at now); a missing route
// telegramNoRoute; the rest as a management route. The message is
// "telegram: HTTP <status> <errcode>".
[[noreturn]] void throwStoryFailure(const BridgeRefused& refused, const QDateTime& now);
[[noreturn]] void throwStoryFailure(const BridgeRefused& refused);

// A story named by numbers that may name a file and a path segment: the peer
// 1 to 20 digits with an optional leading "-" (not zero), the story 1 to 20
// digits (not zero).
struct StoryKey {
    QString peer;
    QString id;

    bool operator==(const StoryKey&) const = default;
    static std::optional<StoryKey> of(const QString& peer, const QString& id);
    static std::optional<StoryKey> of(std::int64_t peer, std::int64_t id);
    QString fileName() const { return peer + QLatin1Char('_') + id; }
};

// A video the player reads from the bridge itself.
struct StoryStream {
    QUrl url;
    std::vector<std::pair<QByteArray, QByteArray>> headers;  // the Authorization among them
};

struct StoryRouteSetup {
    // The application-support folder; the story files lie in its "stories".
    QString supportDir;
    // Whether the client reaches the service directly (a stream needs it).
    std::function<bool()> goesDirect;
    // The clock for the story limit's end and the waits between sends.
    std::shared_ptr<Clock> clock;
    // Where stills and photos are checked and read; none: a worker of the
    // routes' own. It outlives the routes.
    Worker* files = nullptr;
};

// Uploads the file at path with its MIME type, reporting progress from 0 to 1;
// gives the file's content address. Fails with ChatException (cancelled for
// an upload that was stopped).
using StoryFileUpload = std::function<QCoro::Task<QString>(QString path, QString mime,
                                                       std::function<void(double)> progress)>;

class TelegramStoryRoutes {
public:
    static constexpr std::chrono::seconds kSendTimeout{900};
    // Tries of a send refused for flooding, after the first.
    static constexpr int kSendRetries = 5;
    static constexpr std::chrono::seconds kSendWait{3};

    // The client outlives the routes; downloads still out when the routes go end cancelled.
    TelegramStoryRoutes(const TelegramBridgeClient& client, StoryRouteSetup setup);

    // ---- the peers hidden from the strip. A 400, 404 or 501 gives the empty strip.
    QCoro::Task<TelegramStories> hiddenStories(std::optional<QString> loginId) const;
    QCoro::Task<void> hideStories(std::int64_t peer, bool hidden, std::optional<QString> loginId) const;

    // ---- own stories
    QCoro::Task<StoryCanSend> canSend(std::optional<QString> loginId) const;
    QCoro::Task<std::vector<StoryPerson>> closeFriends(std::optional<QString> loginId) const;
    // The list the bridge holds now.
    QCoro::Task<std::vector<StoryPerson>> setCloseFriends(std::vector<std::int64_t> peers,
                                                          std::optional<QString> loginId) const;
    // The ids deleted.
    QCoro::Task<std::vector<std::int64_t>> deleteStories(std::vector<std::int64_t> ids,
                                                         std::optional<QString> loginId) const;
    QCoro::Task<void> editPrivacy(std::int64_t id, StoryPrivacy privacy, std::optional<QString> loginId) const;
    // Uploads the draft's file and posts it; the new story's id. progress runs
    // to 0.9 with the upload, then 1.0 once posted. A send refused for
    // flooding is sent again after its wait (3 s when none), up to 5 times more.
    QCoro::Task<std::int64_t> postStory(StoryDraft draft, std::optional<QString> loginId, StoryFileUpload upload,
                                        std::function<void(double)> progress) const;
    // The send alone, with its retries, for a file already uploaded.
    QCoro::Task<std::int64_t> sendStory(StoryDraft draft, QString media, std::optional<QString> loginId) const;
    QCoro::Task<TelegramStoryPeer> selfStories(std::optional<QString> loginId) const;
    QCoro::Task<TelegramPinnedStories> archive(std::optional<QString> loginId, std::int64_t offsetId) const;
    QCoro::Task<StoryViewsPage> views(std::int64_t id, std::optional<QString> loginId, QString offset) const;
    QCoro::Task<std::vector<std::int64_t>> togglePinned(std::vector<std::int64_t> ids, bool pinned,
                                                        std::optional<QString> loginId) const;

    // ---- notifications. None: the bridge gave no answer (or has no route).
    QCoro::Task<std::optional<bool>> mutedAll(std::optional<bool> muted) const;
    QCoro::Task<std::optional<bool>> setMuted(std::int64_t peer, bool muted, std::optional<QString> loginId) const;
    QCoro::Task<std::optional<bool>> muted(std::int64_t peer, std::optional<QString> loginId) const;

    // ---- the stories of others
    // The account's strip: GET stories/strip, {"peers": [peer, ...]}; not an
    // object is unknown "telegram: not an object".
    QCoro::Task<TelegramStories> strip(std::optional<QString> loginId) const;
    // The peer with its live stories; another peer's answer is unknown "telegram: not stories".
    QCoro::Task<TelegramStoryPeer> peerStories(std::int64_t peer, std::optional<QString> loginId) const;
    QCoro::Task<TelegramPinnedStories> pinned(std::int64_t peer, std::optional<QString> loginId,
                                              std::int64_t offsetId) const;
    // emoji none takes the own reaction back.
    QCoro::Task<void> react(std::int64_t peer, std::int64_t id, std::optional<QString> emoji,
                            std::optional<QString> loginId) const;
    QCoro::Task<void> read(std::int64_t peer, std::int64_t maxId, std::optional<QString> loginId) const;
    QCoro::Task<void> reply(std::int64_t peer, std::int64_t id, QString text, std::optional<QString> loginId) const;
    // None for an answer of another shape.
    QCoro::Task<std::optional<StoryReport>> report(std::int64_t peer, std::int64_t id, std::optional<QString> loginId,
                                                   std::optional<QString> comment,
                                                   std::optional<QString> option) const;
    QCoro::Task<void> share(QString roomId, std::int64_t peer, std::int64_t id, std::optional<QString> loginId,
                            QString comment) const;
    // The story with its peer.
    QCoro::Task<TelegramStoryPeer> story(std::int64_t peer, std::int64_t id, std::optional<QString> loginId) const;

    // ---- media
    // The local file of the story's media, downloaded once however many ask.
    // shown: the story is on screen (it goes before the preloads).
    QCoro::Task<QString> storyFile(StoryKey key, std::optional<QString> loginId, bool shown = true);
    bool storyCached(const StoryKey& key) const;
    // The bytes of the story's photo, fetched within the whole-picture cap.
    // A file over the byte or pixel cap is fileTooLarge, one that holds no
    // picture unknown "telegram: not a picture" (neither kept when fetched
    // for this), one that cannot be read unknown with the file system's text.
    QCoro::Task<QByteArray> storyPhoto(StoryKey key, std::optional<QString> loginId);
    // The address a player reads the story from, holding one place of the
    // download queue until streamDone; none when the file is there, its
    // download runs, the client does not go direct or no address can be built.
    std::optional<StoryStream> storyStream(const StoryKey& key, std::optional<QString> loginId);
    void streamDone(const StoryKey& key);
    // Whether the story was streamed in this run (a preload then skips it).
    bool streamed(const StoryKey& key) const { return streamed_.count(key.fileName()) > 0; }
    // The story's still, kept in its local file once fetched within the
    // thumbnail cap; storyGone when the story is gone, refused and dropped as
    // a photo is, unknown when the file cannot be read.
    QCoro::Task<QByteArray> storyThumb(StoryKey key, std::optional<QString> loginId);
    // The media file, downloaded as a preload, unless the story is streamed.
    QCoro::Task<void> preloadStory(StoryKey key, std::optional<QString> loginId);
    QCoro::Task<void> preloadThumb(StoryKey key, std::optional<QString> loginId);

    QString storyPath(const StoryKey& key) const;
    QString thumbPath(const StoryKey& key) const;
    StoryDownloadQueue& queue() { return queue_; }

private:
    QCoro::Task<nlohmann::json> post(QStringList route, std::optional<QString> loginId, nlohmann::json body) const;
    QCoro::Task<nlohmann::json> get(QStringList route, std::optional<QString> loginId) const;
    // maxSize: the most taken, zero for the file cap. mine, when given, is
    // set once this call's own fetch starts (not one it shares).
    QCoro::Task<QString> download(QStringList route, QString path, std::optional<QString> loginId, bool shown,
                                  qint64 maxSize = 0, std::shared_ptr<bool> mine = nullptr);
    // The bytes of a media route written to path; refusals as story refusals.
    QCoro::Task<QString> fetchTo(QStringList route, QString path, std::optional<QString> loginId,
                                 qint64 maxSize) const;
    // The picture at path within its cap, checked and read on the files worker.
    QCoro::Task<QByteArray> readPicture(QString path, qint64 maxBytes, bool dropRefused);

    const TelegramBridgeClient& client_;
    StoryRouteSetup setup_;
    StoryDownloadQueue queue_;
    std::set<QString> streamed_;
    std::map<QString, StoryStreamPlace> places_;
    std::unique_ptr<Worker> ownFiles_;
    Worker* files_;
    // Reads still out when the routes go end cancelled.
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
