/*
 * Keeps downloaded media as files under one folder and hands back either their bytes or their
 * paths. File and folder names come from a SHA-256 of the media address or the event id, so a
 * lookup is a plain test for existence. A byte load waits in pace, runs inside core.guard, and has
 * shared serve the file on disk, join a running download of the same target or start its own;
 * readPicture then checks the cap before reading. downloads_ is keyed by target path and cancels_
 * by event id. The helpers in the media namespace work on bare paths and times, and trimming
 * relies on the modification time that markUsed refreshes on each use.
 */
#include "data/matrix/media_cache.h"
#include "data/matrix/media_sending.h"

#include "base/json_read.h"
#include "content/message_content.h"
#include "data/chat_exception.h"
#include "data/bridges/instagram_bridge_client.h"
#include "data/matrix/core.h"
#include "data/matrix/media_keys.h"
#include "data/media_stream.h"
#include "data/service_settings.h"
#include "matrix_client/client.h"
#include "matrix_client/event.h"
#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/media.h"
#include "matrix_client/room.h"
#include "base/event_types.h"
#include "platform/picture_limits.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace tolm::media {

namespace {
// Used twice: as the coarseness of markUsed's time stamps, and as the age after which
// trimDirectory treats a ".part" file like any other file.
constexpr qint64 kDayMs = 86400000;
// The execute bit is there because these are folders: on Unix a folder without it cannot be
// entered, even by its owner.
constexpr auto kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
} // namespace

// The result is 64 hex digits whatever the address holds, so slashes, odd characters or great
// length never reach the file system. It cannot be turned back into the address.
QString cacheName(const QString& address) {
    return QString::fromLatin1(QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// An existing folder counts as made and has its permissions set again. Parents that mkpath creates
// on the way do not get them, which is why callers make the media folder first and the subfolder
// after it.
bool makePrivateFolder(const QString& path) {
    if (!QDir().mkpath(path)) return false;
    return QFile::setPermissions(path, kPrivate);
}

// Records use in the modification time, by which trimDirectory orders files. A stamp less than a
// day old is left alone to spare writes: used 5 hours ago is 18000000 ms, under 86400000, so
// nothing happens; 30 hours ago is 108000000 ms, so it is set to now. The file must exist, since
// opening it for read and write would create a missing one.
void markUsed(const QString& file, const QDateTime& now) {
    QFile f(file);
    const QDateTime used = QFileInfo(file).lastModified();
    if (used.isValid() && used.msecsTo(now) < kDayMs) return;
    // ReadWrite, not WriteOnly: the latter would truncate the cached file just to change its time.
    if (f.open(QIODevice::ReadWrite)) f.setFileTime(now, QFileDevice::FileModificationTime);
}

// Only the direct entries of the folder are compared with keep, by absolute path. A kept path that
// lies deeper does not protect the folder around it. The folder itself stays.
void clearDirectory(const QString& folder, const QStringList& keep) {
    std::set<QString> kept;
    for (const QString& path : keep) kept.insert(QDir::cleanPath(path));
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = entry.absoluteFilePath();
        if (kept.contains(QDir::cleanPath(path))) continue;
        // A link goes as a link: what it points at is not ours.
        if (entry.isDir() && !entry.isSymLink()) QDir(path).removeRecursively();
        else QFile::remove(path);
    }
}

// Links are left out, as their targets lie outside the cache's account. Unlike trimDirectory's
// total, this one includes part files of running downloads. A missing folder gives 0.
std::int64_t directorySize(const QString& folder) {
    std::int64_t total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isFile() && !info.isSymLink()) total += info.size();
    }
    return total;
}

// Removes files over the age limit, then the least recently used ones until the rest fits the size
// limit, and returns the bytes removed. With files of 40, 30 and 50 bytes, oldest first, none too
// old and maxBytes 90, the total of 120 is over, so the 40 goes; 80 fits, the others stay and 40
// is returned.
std::int64_t trimDirectory(const QString& folder, std::optional<std::chrono::milliseconds> maxAge,
                           std::optional<std::int64_t> maxBytes, const QDateTime& now) {
    if (!maxAge && !maxBytes) return 0;
    struct Entry {
        QString path;
        std::int64_t size;
        QDateTime used;
    };
    std::vector<Entry> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isFile() || info.isSymLink()) continue;
        const QDateTime used = info.lastModified();
        // A file without a readable time has no place in the order, so it is neither counted nor
        // removed.
        if (!used.isValid()) continue;
        // A download in progress.
        if (info.fileName().endsWith(QLatin1String(".part")) && used.msecsTo(now) < kDayMs) continue;
        // Part files skipped above are missing from the total too, so a running download does not
        // push finished files out.
        files.push_back({info.absoluteFilePath(), info.size(), used});
    }
    // The size rule deletes from the front until the total fits, so it is this order that spares
    // recently used files.
    std::stable_sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    std::int64_t total = 0;
    for (const auto& f : files) total += f.size;
    std::int64_t removed = 0;
    std::set<QString> touched;
    for (const auto& f : files) {
        const bool tooOld = maxAge && f.used.msecsTo(now) > maxAge->count();
        const bool tooMuch = maxBytes && total > *maxBytes;
        if (!tooOld && !tooMuch) continue;
        // When a removal fails the total stays as it was, so newer files further on may go to make
        // up for it.
        if (!QFile::remove(f.path)) continue;
        total -= f.size;
        removed += f.size;
        touched.insert(QFileInfo(f.path).absolutePath());
    }
    // Both sides of the comparison below are cleaned absolute paths, so a trailing slash in the
    // caller's folder cannot make the root look like a subfolder and get it removed.
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    for (const QString& dir : touched) {
        if (QDir::cleanPath(dir) == root) continue;
        QDir().rmdir(dir);  // only when empty
    }
    return removed;
}

// Held through a shared pointer by Slots, by each Release and by a waiting take, so a slot may be
// given back after the Slots object is gone.
struct Slots::State {
    int limit;
    // Slots taken, including those passed straight from one holder to the next.
    int running = 0;
    int peak = 0;
    std::deque<Completion<void>> waiters;
};

namespace {
// Gives the slot to the next waiter, else frees it; made in place, once per slot taken.
struct Release {
    explicit Release(std::shared_ptr<Slots::State> s) : state(std::move(s)) {}
    // A copy would run the destructor a second time for the same slot and let more work run than
    // the limit allows.
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;
    std::shared_ptr<Slots::State> state;
    ~Release() {
        // With limit 2, two running and one waiting, the first release passes its slot on and
        // running stays 2; the next release finds nobody waiting and running drops to 1.
        if (!state->waiters.empty()) {
            // Taken off the line before it is completed, so code that runs from complete() cannot
            // meet the same waiter again.
            auto next = state->waiters.front();
            state->waiters.pop_front();
            next.complete();
            return;
        }
        --state->running;
    }
};
} // namespace

Slots::Slots(int limit) : state_(std::make_shared<State>()) {
    // At least one slot: with none, every take would wait for a release that could never come.
    state_->limit = std::max(1, limit);
}

// The slot stays taken for as long as a copy of the returned Hold lives, so the caller must keep
// it in a local for the whole of the work.
QCoro::Task<Slots::Hold> Slots::take() {
    // A copy of the pointer, so nothing after the wait reads a member of Slots, which may be
    // destroyed by then.
    auto state = state_;
    // A newcomer also goes to the back when others wait, which keeps turns in the order of asking.
    if (state->running < state->limit && state->waiters.empty()) {
        ++state->running;
        state->peak = std::max(state->peak, state->running);
        Hold hold = std::make_shared<Release>(state);
        co_return hold;
    }
    Completion<void> turn;
    state->waiters.push_back(turn);
    // The slot is handed over as it is freed: the count does not move.
    co_await turn.wait();
    Hold hold = std::make_shared<Release>(state);
    co_return hold;
}

int Slots::limit() const { return state_->limit; }
int Slots::running() const { return state_->running; }
int Slots::waiting() const { return int(state_->waiters.size()); }
int Slots::peak() const { return state_->peak; }

} // namespace tolm::media

namespace tolm::matrix_service {

namespace {

using media::cacheName;

// Event folders lie beside these under the same root. Their names are 64 hex digits, so they
// cannot clash with these words.
const char* const kAvatars = "avatars";
const char* const kPictures = "pictures";
const char* const kMedia = "media";
// Message thumbnails by event, apart from the event folders: an attachment
// may have any safe name, "thumbnail" too.
const char* const kThumbnails = "thumbnails";
// Where earlier versions kept a message's thumbnail, in its event folder.
const char* const kOldThumbnail = "thumbnail";

// An error of kind network does not count even if it carries a status. So an answer cut off at the
// size cap is not a refusal by the server, and fetchAvatar does not go on to the whole picture
// after one.
bool isServerAnswer(const mx::MatrixException& e) {
    return e.httpStatus() > 0 && e.kind() != mx::MatrixException::Kind::network;
}

// Goes by the Matrix error code, not by status 404 alone; a 404 with another code stays an error
// for the caller.
bool isNotFound(const mx::MatrixException& e) {
    return isServerAnswer(e) && e.errcode() == QLatin1String("M_NOT_FOUND");
}

// An answer the client stopped at its cap: the file is refused, not the connection.
bool isTooLarge(const mx::MatrixException& e) {
    // The text is all that tells this case from other network failures, so it must stay equal,
    // letter for letter, to the one the client uses.
    return e.kind() == mx::MatrixException::Kind::network && e.message() == QLatin1String("The answer is too large");
}

[[noreturn]] void throwTooLarge() {
    throw ChatException(ChatError::fileTooLarge, QStringLiteral("The file is too large"));
}

// Reads a cached file; a file-system failure is ChatException(unknown)
// with its text when wrapped, else a plain failure the guard calls network.
QByteArray readFile(const QString& path, bool wrapDisk) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString text = QStringLiteral("Cannot read %1: %2").arg(QFileInfo(path).fileName(), file.errorString());
        if (wrapDisk) throw ChatException(ChatError::unknown, text);
        throw std::runtime_error(text.toStdString());
    }
    return file.readAll();
}

// Reads a cached picture within its cap: a file over it (by its size, or by
// the pixels its header names) is refused before any of it is read. A file
// the cache fetched as a picture alone goes, so it is not kept; a message's
// attachment stays for what else opens it.
QByteArray readPicture(const QString& path, qint64 maxBytes, bool wrapDisk, bool dropRefused) {
    const PictureFit fit = pictureFileFit(path, maxBytes);
    if (fit == PictureFit::fits) return readFile(path, wrapDisk);
    if (dropRefused) QFile::remove(path);
    throw ChatException(ChatError::fileTooLarge, fit == PictureFit::tooManyBytes
                                                     ? QStringLiteral("The picture file is too large")
                                                     : QStringLiteral("The picture has too many pixels"));
}

// An absent text and a text that does not parse both give nullopt, so callers need one test.
std::optional<mx::MxcUri> mxcOf(const nlohmann::json& content, const char* key) {
    const auto text = json::text(content, key);
    if (!text) return std::nullopt;
    return mx::MxcUri::parse(*text);
}

// The size a message announced for its file; -1 when it gave none.
qint64 announcedSize(const nlohmann::json& content) {
    const auto it = content.find("info");
    if (it == content.end() || !it->is_object()) return -1;
    const auto size = it->find("size");
    if (size == it->end() || !size->is_number()) return -1;
    // Read as a double, so a fractional size is accepted and rounded: 12.6 becomes 13. Negative,
    // non-finite and over-limit values give -1, and the upper bound keeps the conversion to an
    // integer in range. 0 is a valid answer, distinct from -1.
    const double value = size->get<double>();
    if (!std::isfinite(value) || value < 0 || value > double(mx::kMaxMediaFile)) return -1;
    return qint64(std::llround(value));
}

// Gives an empty object when info is missing or of another type, so lookups in the result need no
// check.
nlohmann::json infoOf(const nlohmann::json& content) {
    const auto it = content.find("info");
    return it != content.end() && it->is_object() ? *it : nlohmann::json::object();
}

} // namespace

Media::Media(Core& shared, std::shared_ptr<mx::Client> client, MediaSending& sending, std::function<bool()> goesDirect)
    : Part(shared, std::move(client)), sending_(sending), goesDirect_(std::move(goesDirect)) {}

Media::~Media() {
    // Asks still waiting for a turn end on a later one, cancelled, instead of
    // waiting for ever.
    tasks_.cancel();
    // The line is emptied first and each timer captures a bare handle, not this, since the resume
    // comes after the object is gone. Resuming here directly would run waiting coroutines inside
    // the destructor.
    for (const auto waiting : std::exchange(waitingTurn_, {}))
        QTimer::singleShot(0, [waiting] { waiting.resume(); });
}

QCoro::Task<void> Media::sendImage(QString chatId, OutgoingFile file, std::optional<QString> replyToId) {
    return sending_.sendImage(std::move(chatId), std::move(file), std::move(replyToId));
}

QCoro::Task<void> Media::sendFile(QString chatId, OutgoingFile file, std::optional<QString> replyToId) {
    return sending_.sendFile(std::move(chatId), std::move(file), std::move(replyToId));
}

QCoro::Task<void> Media::sendVoice(QString chatId, OutgoingFile file, std::chrono::milliseconds duration,
                                   std::optional<QString> replyToId, std::vector<int> waveform) {
    return sending_.sendVoice(std::move(chatId), std::move(file), duration, std::move(replyToId), std::move(waveform));
}

QString Media::avatarPath(const QString& mxc) const {
    return core.mediaDir + QLatin1Char('/') + QLatin1String(kAvatars) + QLatin1Char('/') + cacheName(mxc);
}

QString Media::picturePath(const QString& mxc) const {
    return core.mediaDir + QLatin1Char('/') + QLatin1String(kPictures) + QLatin1Char('/') + cacheName(mxc);
}

QString Media::mediaPath(const QString& mxc) const {
    return core.mediaDir + QLatin1Char('/') + QLatin1String(kMedia) + QLatin1Char('/') + cacheName(mxc);
}

// A folder for each message lets an attachment keep a readable file name without clashing with an
// equal name in another message.
QString Media::eventFolder(const QString& eventId) const {
    return core.mediaDir + QLatin1Char('/') + cacheName(eventId);
}

// The sender chooses the name, so it passes through safeFileName before it becomes part of a path.
// A blank "filename" counts as missing: with "  " there and "cat.jpg" in "body", the latter is
// used.
QString Media::attachmentPath(const QString& eventId, const nlohmann::json& content) const {
    QString name = json::text(content, "filename").value_or(QString());
    if (name.trimmed().isEmpty()) name = json::text(content, "body").value_or(QString());
    return eventFolder(eventId) + QLatin1Char('/') + media::safeFileName(name);
}

QString Media::thumbnailPath(const QString& eventId) const {
    return core.mediaDir + QLatin1Char('/') + QLatin1String(kThumbnails) + QLatin1Char('/') + cacheName(eventId);
}

// Returns the place where the thumbnail belongs, whether or not a file is there; callers test or
// fetch. If the move fails the target is still missing and is simply fetched.
QString Media::thumbnailFile(const QString& eventId, const nlohmann::json& content) {
    const QString target = thumbnailPath(eventId);
    if (QFileInfo::exists(target)) return target;
    // A thumbnail an earlier version kept in the event folder moves over,
    // unless the attachment itself has that name: then it is fetched anew.
    const QString old = eventFolder(eventId) + QLatin1Char('/') + QLatin1String(kOldThumbnail);
    if (QFileInfo(attachmentPath(eventId, content)).fileName() == QLatin1String(kOldThumbnail)) return target;
    if (!QFileInfo(old).isFile()) return target;
    // The root comes first so that it gets its own permissions; making only the subfolder would
    // create the root without them. The rename needs the folder to be there.
    ensureFolder(core.mediaDir);
    ensureFolder(QFileInfo(target).absolutePath());
    if (QFile::rename(old, target)) QDir().rmdir(eventFolder(eventId));  // only when empty
    return target;
}

// Has to run before a caller tests whether the target exists, or the old thumbnail would be served
// as the attachment. If 5000 bytes are announced and the file has 1200, it is removed; without an
// announced size it stays. A target with a download running is left alone.
void Media::dropOldThumbnail(const QString& target, const nlohmann::json& content) {
    // An attachment named as earlier versions named the thumbnail may be
    // that thumbnail: downloads keep only files of the announced length, so
    // a file of another length there is fetched anew.
    if (QFileInfo(target).fileName() != QLatin1String(kOldThumbnail) || downloads_.count(target)) return;
    const qint64 announced = announcedSize(content);
    const QFileInfo info(target);
    if (announced >= 0 && info.isFile() && info.size() != announced) QFile::remove(target);
}

// Makes sure the target exists, with one download per target however many ask, and returns true
// only to the ask whose own fetch brought it. Pass capped when the fetch stops at an in-memory
// limit, because that decides who may join it.
QCoro::Task<bool> Media::shared(QString target, Fetch fetch, bool capped) {
    for (;;) {
        // Existence stands for completeness here, which holds because a download is written under
        // another name until it is whole.
        if (QFileInfo::exists(target)) {
            media::markUsed(target, core.clock().now());
            co_return false;
        }
        const auto it = downloads_.find(target);
        if (it == downloads_.end()) break;
        // A copy, since the download that owns the map entry erases it while this ask waits.
        const Download running = it->second;
        auto wait = running.done.wait();
        // A capped ask may join any download: a larger file is then refused when it is read. An
        // uncapped one joins only another uncapped one. So downloadMedia, arriving during
        // loadMedia's fetch, waits for it, goes round the loop, and either finds the file or
        // starts a fetch without the cap.
        if (capped || !running.capped) {
            co_await core.tasks().run(std::move(wait));
            co_return false;
        }
        // A fetch held to an in-memory cap may refuse what this ask takes:
        // once it ends, a file it left serves, else this ask fetches its own.
        try {
            co_await core.tasks().run(std::move(wait));
        } catch (const TaskCancelled&) {
            // Cancellation is not a failed fetch: swallowed like the others, it would go round and
            // begin a new download.
            throw;
        } catch (...) {
        }
    }
    // Nothing suspends between the lookup that found no entry and the insert below, so two asks
    // cannot both start a download of one target.
    Completion<void> done;
    downloads_.emplace(target, Download{done, capped});
    // The folders are the user's alone; the file is written beside its place.
    ensureFolder(core.mediaDir);
    ensureFolder(QFileInfo(target).absolutePath());
    std::exception_ptr failure;
    try {
        auto work = fetch();
        co_await core.tasks().run(std::move(work));
    } catch (const TaskCancelled&) {
        // Tells the ones waiting through a local alone; the part itself may be gone once its tasks
        // end cancelled.
        done.fail(std::current_exception());
        throw;
    } catch (...) {
        // Kept for later instead of handled here, so that success and failure share the clean-up
        // below.
        failure = std::current_exception();
    }
    // The entry goes before the waiting asks are told. One that goes round the loop would
    // otherwise find it again and wait on a finished download. The lookup is repeated because the
    // map may have changed during the fetch.
    if (auto it = downloads_.find(target); it != downloads_.end()) downloads_.erase(it);
    if (failure) {
        done.fail(failure);
        std::rethrow_exception(failure);
    }
    done.complete();
    co_return true;
}

// Remembers folders already prepared, to save a disk call per download. Only successes are
// remembered, so a failed folder is tried again next time. Trimming and clearing must empty this
// set, as they can delete the folders.
void Media::ensureFolder(const QString& folder) {
    if (privateFolders_.contains(folder)) return;
    if (media::makePrivateFolder(folder)) privateFolders_.insert(folder);
}

namespace {
// Waits in the media part's line for a later turn; holds only a pointer, as
// GCC 12 may destroy a co_await temporary twice.
struct TurnWait {
    std::deque<std::coroutine_handle<>>* line;
    bool await_ready() const noexcept { return false; }
    // Whoever takes the handle out of the line has to resume it, exactly once. The line is served
    // from resumeWaiting's timer, or by the destructor.
    void await_suspend(std::coroutine_handle<> h) { line->push_back(h); }
    void await_resume() const noexcept {}
};
} // namespace

void Media::openTurn() {
    turnOpen_ = true;
    turn_.start();
    // The turn ends when the loop comes round again.
    QTimer::singleShot(0, [scope = tasks_.token(), this] {
        // The token is a copy that outlives the part, so it is asked before the member is touched;
        // the timer may fire after destruction.
        if (!scope.cancelled()) turnOpen_ = false;
    });
}

void Media::resumeWaiting() {
    if (!waitingTurn_.empty()) scheduleResume();
}

void Media::scheduleResume() {
    // One timer at a time: a second would open another turn at once and give the asks a double
    // share of the event loop.
    if (resumeScheduled_) return;
    resumeScheduled_ = true;
    QTimer::singleShot(0, [scope = tasks_.token(), this] {
        if (scope.cancelled()) return;
        // Reset before anyone is resumed, since a resumed ask may call pace again and need to arm
        // the next timer.
        resumeScheduled_ = false;
        openTurn();
        // As many as the turn's share allows, in the order they asked.
        while (!waitingTurn_.empty() && turn_.nsecsElapsed() < turnShareNs) {
            const auto next = waitingTurn_.front();
            // Off the line before the resume, which runs the ask up to its next suspension and may
            // add to this same line. The time is tested again before each further resume, so one
            // slow ask leaves the rest for a later turn.
            waitingTurn_.pop_front();
            next.resume();
        }
        // Those left over get a fresh share on the next turn, so the loop can handle other events
        // in between.
        resumeWaiting();
    });
}

// Limits how much time loads take in one turn of the event loop, since cached files are read
// directly on it. An ask within the share goes on without suspending.
QCoro::Task<void> Media::pace() {
    if (!turnOpen_) openTurn();
    // An ask that finds others in line waits even if time is left, so it cannot overtake them.
    if (waitingTurn_.empty() && turn_.nsecsElapsed() < turnShareNs) co_return;
    // This ask joins the line only once it suspends below, so the resume is
    // armed whether or not anyone waits yet: it runs on a later turn and
    // finds this ask there.
    scheduleResume();
    // Ends in TaskCancelled when the part went while this waited.
    auto wait = tasks_.run(TurnWait{&waitingTurn_});
    co_await std::move(wait);
}

// Fetches the original file to the target. maxSize 0 is what downloadMedia passes to take files of
// any size.
QCoro::Task<void> Media::fetchWhole(mx::MxcUri uri, QString target, qint64 maxSize) {
    // An own reference to the client, so it lives through the download even if the part does not.
    auto client = client_;
    mx::MediaOptions options;
    options.timeout = quietLimit;
    options.saveTo = target;
    options.maxSize = maxSize;
    auto download = mx::downloadMedia(client->api(), std::move(uri), std::move(options));
    co_await core.tasks().run(std::move(download));
}

QCoro::Task<void> Media::fetchAvatar(mx::MxcUri uri, QString target) {
    auto take = thumbnails_.take();
    // Held by the coroutine until it ends, by return or by exception, so the fall-back to the
    // whole picture runs in the same slot.
    const media::Slots::Hold slot = co_await core.tasks().run(std::move(take));
    auto client = client_;
    // co_await is not allowed inside a catch handler, so the handler only notes the decision and
    // the second fetch runs after it. A refusal such as 404 sets the flag; a rate limit or a lost
    // connection is thrown on, as another request would not help.
    bool whole = false;
    try {
        mx::MediaOptions options;
        options.timeout = quietLimit;
        options.saveTo = target;
        options.maxSize = kMaxSmallPictureBytes;
        auto thumbnail = mx::downloadThumbnail(client->api(), uri, 640, 480, mx::ThumbnailMethod::scale, false,
                                               std::move(options));
        co_await core.tasks().run(std::move(thumbnail));
    } catch (const mx::MatrixException& e) {
        // Any refusal of the thumbnail but a rate limit: the whole picture.
        if (!isServerAnswer(e) || e.isRateLimited()) throw;
        whole = true;
    }
    if (whole) {
        auto fetch = fetchWhole(std::move(uri), target, kMaxSmallPictureBytes);
        co_await std::move(fetch);
    }
}

// nullopt means there is no such picture: the address does not parse or the server answers
// M_NOT_FOUND. Other failures are thrown. Without avatar the original file is fetched, never a
// thumbnail.
QCoro::Task<std::optional<QByteArray>> Media::cachedBytes(QString folder, QString mxc, bool avatar, bool wrapDisk) {
    const auto uri = mx::MxcUri::parse(mxc);
    if (!uri) co_return std::nullopt;
    // Builds the same path as avatarPath, picturePath or mediaPath does for that folder, which is
    // how loadMedia and downloadMedia come to share one file. The three must change together.
    const QString target = core.mediaDir + QLatin1Char('/') + folder + QLatin1Char('/') + cacheName(mxc);
    // Avatars and profile pictures are pictures alone; a media file is
    // shared with downloadMedia, which takes files of any size.
    const bool picture = folder != QLatin1String(kMedia);
    // Read whole into memory: no more is fetched than may be read.
    const qint64 fetchCap = picture ? kMaxSmallPictureBytes : mx::kMaxMediaBody;
    bool fetchedHere = false;
    try {
        // Called by shared only when there is neither a file nor a download to join. fetchAvatar
        // applies the small picture cap itself, so fetchCap matters only for whole files.
        Fetch fetch = [this, u = *uri, target, avatar, fetchCap]() {
            return avatar ? fetchAvatar(u, target) : fetchWhole(u, target, fetchCap);
        };
        auto work = shared(target, std::move(fetch), true);
        fetchedHere = co_await std::move(work);
    } catch (const mx::MatrixException& e) {
        if (isNotFound(e)) co_return std::nullopt;
        if (isTooLarge(e)) throwTooLarge();
        throw;
    }
    // A media file fetched for this read alone goes when refused; one
    // downloadMedia keeps stays.
    std::optional<QByteArray> bytes = picture ? readPicture(target, kMaxSmallPictureBytes, wrapDisk, true)
                                              : readPicture(target, mx::kMaxMediaBody, wrapDisk, fetchedHere);
    co_return bytes;
}

// The wait comes first, so a screen full of pictures that are all on disk is spread over several
// turns instead of blocking one.
QCoro::Task<std::optional<QByteArray>> Media::pacedBytes(QString folder, QString mxc, bool avatar, bool wrapDisk) {
    auto paced = pace();
    co_await std::move(paced);
    auto action = [this, folder, mxc, avatar, wrapDisk]() { return cachedBytes(folder, mxc, avatar, wrapDisk); };
    auto guarded = core.guard<std::optional<QByteArray>>(std::move(action));
    std::optional<QByteArray> bytes = co_await std::move(guarded);
    co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> Media::loadAvatar(QString mxc) {
    return pacedBytes(QString::fromLatin1(kAvatars), std::move(mxc), true, false);
}

QCoro::Task<std::optional<QByteArray>> Media::loadPicture(QString mxc) {
    return pacedBytes(QString::fromLatin1(kPictures), std::move(mxc), false, false);
}

// Alone among the three loads in having disk failures wrapped, so the caller gets the text of the
// error instead of a network failure.
QCoro::Task<std::optional<QByteArray>> Media::loadMedia(QString mxc) {
    return pacedBytes(QString::fromLatin1(kMedia), std::move(mxc), false, true);
}

// Answers with the path and reads nothing into memory, so no cap applies. An unknown address is an
// error here, where the byte loads give nullopt.
QCoro::Task<QString> Media::downloadMedia(QString mxc) {
    auto action = [this, mxc]() -> QCoro::Task<QString> {
        const auto uri = mx::MxcUri::parse(mxc);
        if (!uri) throw ChatException(ChatError::unknown, QStringLiteral("Not a media address"));
        const QString target = mediaPath(mxc);
        try {
            Fetch fetch = [this, u = *uri, target]() { return fetchWhole(u, target, 0); };
            auto work = shared(target, std::move(fetch));
            co_await std::move(work);
        } catch (const mx::MatrixException& e) {
            if (isNotFound(e)) throw ChatException(ChatError::unknown, QStringLiteral("No such media"));
            throw;
        }
        co_return target;
    };
    auto guarded = core.guard<QString>(std::move(action));
    QString path = co_await std::move(guarded);
    co_return path;
}

// hasFile is written after a suspension, so the caller's variable must live until the task ends. A
// message without a file is still returned, with false there; only a missing message throws.
QCoro::Task<std::shared_ptr<const mx::Event>> Media::fileEvent(QString chatId, QString eventId, bool* hasFile) {
    mx::RoomPtr room = core.room(chatId);
    auto find = core.findEvent(room, eventId);
    mx::EventPtr event = co_await core.tasks().run(std::move(find));
    if (!event) throw ChatException(ChatError::unknown, QStringLiteral("No such message"));
    const auto bridge = core.bridgeRoom(*room);
    // The kind of a message can depend on the network its room is bridged to, so the same content
    // may be read differently from one room to another.
    const auto on = [&](ChatNetwork n) { return bridge && bridge->network == n; };
    const MessageKind kind = messageKindOf(event->type(), event->shownContent(), on(ChatNetwork::instagram),
                                           on(ChatNetwork::telegram), on(ChatNetwork::whatsapp));
    *hasFile = kindHasFile(kind);
    co_return event;
}

QCoro::Task<void> Media::stream(mx::MxcUri uri, QString target, QString eventId, ProgressCallback onProgress,
                                qint64 expected, qint64 maxSize) {
    auto abort = std::make_shared<mx::HttpAbort>();
    // From here on cancelDownload can find this download by its event.
    cancels_[eventId] = abort;
    auto client = client_;
    mx::MediaOptions options;
    options.timeout = quietLimit;
    options.saveTo = target;
    options.abort = abort;
    options.expectedSize = expected;
    options.maxSize = maxSize;
    if (onProgress)
        options.progress = [onProgress, expected](qint64 done, qint64 total) {
            // The announced size goes before the one reported by the transfer. With 2000 expected,
            // 500 bytes done reports 0.25, and 2100 is clamped to 1.0. With neither size known, no
            // progress is reported.
            const qint64 whole = expected > 0 ? expected : total;
            if (whole > 0) onProgress(std::clamp(double(done) / double(whole), 0.0, 1.0));
        };
    std::exception_ptr failure;
    try {
        auto download = mx::downloadMedia(client->api(), std::move(uri), std::move(options));
        co_await core.tasks().run(std::move(download));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // Erased only if the entry is still this download's own: a later one for the same event may
    // have put its abort there, and that one must stay cancellable.
    if (auto it = cancels_.find(eventId); it != cancels_.end() && it->second == abort) cancels_.erase(it);
    // An abort that comes after the last byte leaves no failure, and the finished file counts as a
    // success.
    if (abort->aborted()) {
        // The client removed the part file already.
        if (failure) throw ChatException(ChatError::cancelled);
    }
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<QString> Media::attachment(QString chatId, QString eventId, ProgressCallback onProgress) {
    bool hasFile = false;
    auto find = fileEvent(chatId, eventId, &hasFile);
    const auto event = co_await std::move(find);
    if (!hasFile) throw ChatException(ChatError::unknown, QStringLiteral("The message has no file"));
    const nlohmann::json content = event->shownContent();
    const QString target = attachmentPath(eventId, content);
    // Before shared, which would accept whatever file is already at the target.
    dropOldThumbnail(target, content);
    if (content.contains("file"))
        throw ChatException(ChatError::network, QStringLiteral("Encrypted files cannot be read here"));
    const auto uri = mxcOf(content, "url");
    if (!uri) throw ChatException(ChatError::unknown, QStringLiteral("The message has no media address"));
    const qint64 expected = announcedSize(content);
    // Goes to disk and is not read here, hence no size cap and no capped flag for shared.
    Fetch fetch = [this, u = *uri, target, eventId, onProgress, expected]() {
        return stream(u, target, eventId, onProgress, expected, 0);
    };
    auto work = shared(target, std::move(fetch));
    co_await std::move(work);
    co_return target;
}

QCoro::Task<QString> Media::downloadAttachment(QString chatId, QString eventId, ProgressCallback onProgress) {
    auto action = [this, chatId, eventId, onProgress]() { return attachment(chatId, eventId, onProgress); };
    auto guarded = core.guard<QString>(std::move(action));
    QString path = co_await std::move(guarded);
    co_return path;
}

QCoro::Task<std::optional<QString>> Media::uploadFile(OutgoingFile file, QString uploadId, ProgressCallback onProgress) {
    return sending_.uploadFile(std::move(file), std::move(uploadId), std::move(onProgress));
}

void Media::cancelUpload(QString uploadId) { sending_.cancelUpload(uploadId); }

QCoro::Task<std::optional<VideoStream>> Media::videoStream(QString chatId, QString eventId) {
    auto action = [this, chatId, eventId]() { return streamAddress(chatId, eventId); };
    auto guarded = core.guard<std::optional<VideoStream>>(std::move(action));
    std::optional<VideoStream> out = co_await std::move(guarded);
    co_return out;
}

// Gives an address and headers for playing a message's file without downloading it first, or
// nullopt when that is not possible.
QCoro::Task<std::optional<VideoStream>> Media::streamAddress(QString chatId, QString eventId) {
    const ServiceSettings& settings = core.settings();
    const QUrl base = mediaStreamBase(settings);
    const auto token = client_->api().accessToken();
    const QString own = client_->userId();
    // Depends on no message, so it comes before the lookup. mayCarryToken has to stay ahead of the
    // Authorization header below: it decides whether this base may be sent the user's token.
    if (base.isEmpty() || !token || token->isEmpty() || own.isEmpty() || !mayCarryToken(base, settings))
        co_return std::nullopt;
    bool hasFile = false;
    auto find = fileEvent(chatId, eventId, &hasFile);
    const auto event = co_await std::move(find);
    // Only a message the server holds: a local echo has no address to share.
    if (!hasFile || !event->eventId().startsWith(QLatin1Char('$'))) co_return std::nullopt;
    const nlohmann::json content = event->shownContent();
    if (content.contains("file")) co_return std::nullopt;
    const auto url = json::text(content, "url");
    // Parsing would decode an escaped letter: an id with "%" is no media id.
    if (!url || url->contains(QLatin1Char('%'))) co_return std::nullopt;
    // The server name is what follows the first colon: "@ana:home" gives "home", and
    // "@ana:home:8448" gives "home:8448" with its port.
    const qsizetype colon = own.indexOf(QLatin1Char(':'));
    const std::optional<QString> serverName =
        colon > 0 ? std::optional<QString>(own.mid(colon + 1)) : std::nullopt;
    // StrictMode leaves a malformed address invalid instead of repairing it into a different one.
    const auto address = mediaStreamUri(base, QUrl(*url, QUrl::StrictMode), serverName, settings.telegramMediaServer);
    if (!address) co_return std::nullopt;
    VideoStream out;
    out.uri = address->toString(QUrl::FullyEncoded);
    out.headers[QStringLiteral("Authorization")] = QStringLiteral("Bearer ") + *token;
    co_return out;
}

// Does nothing for an event without a running download. Asks that joined the download in shared
// get its failure too, except an uncapped one behind a capped fetch, which goes on with its own.
void Media::cancelDownload(QString eventId) {
    const auto it = cancels_.find(eventId);
    if (it == cancels_.end() || !it->second) return;
    // An own reference, as aborting may let stream erase the map entry while abort() is still
    // running.
    auto abort = it->second;
    abort->abort();
}

// Looks on disk only and never starts a download. nullopt covers a missing file, a message without
// one, and goesDirect_ being unset or answering false.
QCoro::Task<std::optional<QString>> Media::cachedFile(QString chatId, QString eventId) {
    if (!goesDirect_ || !goesDirect_()) co_return std::nullopt;
    bool hasFile = false;
    auto find = fileEvent(chatId, eventId, &hasFile);
    const auto event = co_await std::move(find);
    if (!hasFile) co_return std::nullopt;
    const nlohmann::json content = event->shownContent();
    const QString target = attachmentPath(eventId, content);
    dropOldThumbnail(target, content);
    if (!QFileInfo::exists(target)) co_return std::nullopt;
    media::markUsed(target, core.clock().now());
    std::optional<QString> path = target;
    co_return path;
}

QCoro::Task<void> Media::loadInstagramVideo(QString chatId, QString eventId) {
    auto action = [this, chatId, eventId]() { return core.instagram().resolveMedia(chatId, eventId); };
    co_await core.guard<void>(std::move(action), chatId);
}

QCoro::Task<std::optional<QString>> Media::cachedAttachment(QString chatId, QString eventId) {
    auto action = [this, chatId, eventId]() { return cachedFile(chatId, eventId); };
    auto guarded = core.guard<std::optional<QString>>(std::move(action));
    std::optional<QString> path = co_await std::move(guarded);
    co_return path;
}

// Content and target are taken by value because the coroutine suspends before it uses them. It
// draws on the same slots as fetchAvatar, so thumbnails and avatars together stay within one
// limit.
QCoro::Task<void> Media::fetchThumbnail(nlohmann::json content, QString target) {
    auto take = thumbnails_.take();
    const media::Slots::Hold slot = co_await core.tasks().run(std::move(take));
    auto client = client_;
    mx::MediaOptions options;
    options.timeout = quietLimit;
    options.saveTo = target;
    options.maxSize = kMaxSmallPictureBytes;
    // The sender's own thumbnail when it gave one, else the server's.
    if (const auto own = mxcOf(infoOf(content), "thumbnail_url")) {
        auto download = mx::downloadMedia(client->api(), *own, std::move(options));
        co_await core.tasks().run(std::move(download));
        co_return;
    }
    // Only pictures get this far: for moving kinds, image requires a thumbnail_url before it calls
    // this.
    const auto uri = mxcOf(content, "url");
    if (!uri) throw ChatException(ChatError::unknown, QStringLiteral("The message has no media address"));
    auto thumbnail = mx::downloadThumbnail(client->api(), *uri, 800, 600, mx::ThumbnailMethod::scale, false,
                                           std::move(options));
    co_await core.tasks().run(std::move(thumbnail));
}

// Gives the picture to show for a message: the file itself when full is asked of an image or
// sticker, else a thumbnail. For a gif or video full has no effect. nullopt means there is nothing
// to show, while a file over its cap throws.
QCoro::Task<std::optional<QByteArray>> Media::image(QString chatId, QString eventId, bool full, bool onlyCached) {
    mx::RoomPtr room = core.room(chatId);
    auto find = core.findEvent(room, eventId);
    mx::EventPtr event = co_await core.tasks().run(std::move(find));
    if (!event) throw ChatException(ChatError::unknown, QStringLiteral("No such message"));
    const auto bridge = core.bridgeRoom(*room);
    const auto on = [&](ChatNetwork n) { return bridge && bridge->network == n; };
    const nlohmann::json content = event->shownContent();
    const MessageKind kind = messageKindOf(event->type(), content, on(ChatNetwork::instagram),
                                           on(ChatNetwork::telegram), on(ChatNetwork::whatsapp));
    const bool picture = kind == MessageKind::image || kind == MessageKind::sticker;
    const bool moving = kind == MessageKind::gif || kind == MessageKind::video || kind == MessageKind::roundVideo;
    if (!picture && !moving) co_return std::nullopt;
    if (picture && !event->isSent() && event->type() != QLatin1String(mx::event_type::sticker)) co_return std::nullopt;
    // Without the sender's thumbnail, fetchThumbnail would turn to "url", which for these kinds is
    // the video itself.
    if (moving && !mxcOf(infoOf(content), "thumbnail_url")) co_return std::nullopt;
    if (content.contains("file")) co_return std::nullopt;
    const bool wholeFile = picture && full;
    // The whole picture uses the attachment's own path, so a later downloadAttachment finds it
    // there, and the other way round.
    const QString target = wholeFile ? attachmentPath(eventId, content) : thumbnailFile(eventId, content);
    if (wholeFile) dropOldThumbnail(target, content);
    if (onlyCached) {
        if (!QFileInfo::exists(target)) co_return std::nullopt;
        media::markUsed(target, core.clock().now());
    } else if (wholeFile) {
        const auto uri = mxcOf(content, "url");
        if (!uri) co_return std::nullopt;
        // -1, for no announced size, passes the test below; the cap given to stream then stops a
        // file that turns out too large. A file already on disk passes as well and is judged by
        // its real size in readPicture.
        const qint64 expected = announcedSize(content);
        // Announced too large to be read whole: not fetched for that.
        if (expected > kMaxWholePictureBytes && !QFileInfo::exists(target))
            throw ChatException(ChatError::fileTooLarge, QStringLiteral("The picture file is too large"));
        Fetch fetch = [this, u = *uri, target, eventId, expected]() {
            return stream(u, target, eventId, {}, expected, kMaxWholePictureBytes);
        };
        try {
            // Marked capped, so that a downloadAttachment of the same file, which has no cap, does
            // not inherit a refusal from this fetch.
            auto work = shared(target, std::move(fetch), true);
            co_await std::move(work);
        } catch (const mx::MatrixException& e) {
            if (isTooLarge(e)) throwTooLarge();
            throw;
        }
    } else {
        Fetch fetch = [this, content, target]() { return fetchThumbnail(content, target); };
        try {
            auto work = shared(target, std::move(fetch), true);
            co_await std::move(work);
        } catch (const mx::MatrixException& e) {
            if (isTooLarge(e)) throwTooLarge();
            throw;
        }
    }
    // The whole file is the message's attachment too, and stays.
    std::optional<QByteArray> bytes = wholeFile ? readPicture(target, kMaxWholePictureBytes, true, false)
                                                : readPicture(target, kMaxSmallPictureBytes, true, true);
    co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> Media::loadImage(QString chatId, QString eventId, bool full, bool onlyCached) {
    auto paced = pace();
    co_await std::move(paced);
    auto action = [this, chatId, eventId, full, onlyCached]() { return image(chatId, eventId, full, onlyCached); };
    auto guarded = core.guard<std::optional<QByteArray>>(std::move(action));
    std::optional<QByteArray> bytes = co_await std::move(guarded);
    co_return bytes;
}

QCoro::Task<std::int64_t> Media::mediaCacheSize() {
    const QString folder = core.mediaDir;
    // Works on a copy of the path and not on this, as the walk is handed to core.files() and may
    // outlast the part. A failure counts as an empty cache.
    auto count = [folder]() -> std::int64_t {
        try {
            return media::directorySize(folder);
        } catch (...) {
            return 0;
        }
    };
    auto work = core.files().run(std::move(count));
    const std::int64_t size = co_await core.tasks().run(std::move(work));
    co_return size;
}

QCoro::Task<std::int64_t> Media::trimMediaCache(std::optional<std::chrono::milliseconds> maxAge,
                                                std::optional<std::int64_t> maxBytes) {
    const QString folder = core.mediaDir;
    // Emptied folders go with their last file.
    privateFolders_.clear();
    // Taken before the work is queued, so every age is measured from the moment of the call.
    const QDateTime now = core.clock().now();
    auto trim = [folder, maxAge, maxBytes, now]() -> std::int64_t {
        try {
            return media::trimDirectory(folder, maxAge, maxBytes, now);
        } catch (...) {
            return 0;
        }
    };
    auto work = core.files().run(std::move(trim));
    const std::int64_t removed = co_await core.tasks().run(std::move(work));
    co_return removed;
}

QCoro::Task<void> Media::clearMediaCache() {
    const QString folder = core.mediaDir;
    // The subfolders are about to be deleted. Were they still remembered, ensureFolder would skip
    // making them and the next download would have nowhere to write.
    privateFolders_.clear();
    // Clearing goes as far as it can: an exception ends it without reaching the caller.
    auto clear = [folder]() {
        try {
            media::clearDirectory(folder);
        } catch (...) {
        }
    };
    auto work = core.files().run(std::move(clear));
    co_await core.tasks().run(std::move(work));
}

} // namespace tolm::matrix_service
