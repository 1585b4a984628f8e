/*
 * Serves bot pictures from a folder on disk and fetches those it lacks. Both public asks turn
 * their ids into a file name, then go through file, which tries the disk, then a download already
 * running for that path, then a new one. The download saves the bytes, removes its entry from the
 * running map and completes the one result its askers wait on. Askers see either bytes or nothing,
 * not the reason for a failure.
 */
#include "data/bridges/telegram_bot_files.h"

#include "data/bridges/telegram_bridge_client.h"
#include "data/telegram/telegram_bot_answers.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <nlohmann/json.hpp>

namespace tolm {

namespace {

// This alphabet has no slash, plus or dot, so an id of any content stays one plain file name. The
// text "ab" becomes "YWI", its padding sign left out.
QString base64Url(const QString& text) {
    return QString::fromLatin1(
        text.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The permissions are set on a folder that already existed too. False when either step fails, and
// then nothing is fetched.
bool privateFolder(const QString& path) {
    if (!QDir().mkpath(path)) return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The bytes of a file present, its use time renewed; none when it is not
// there or cannot be read.
std::optional<QByteArray> readUsed(const QString& path, const QDateTime& now) {
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    // Qt needs the file open for this. A failure to set the time is ignored, as the bytes are
    // already read.
    f.setFileTime(now, QFileDevice::FileModificationTime);
    return bytes;
}

QCoro::Task<QByteArray> picture(const TelegramBridgeClient& client, QStringList route, std::optional<QString> loginId) {
    BridgeBytesOptions options;
    // Limits what the client may take for one picture.
    options.maxSize = TelegramBotFiles::kMaxBytes;
    auto fetched = client.bytes(std::move(route), std::move(loginId), std::move(options));
    BridgeBytes answer = co_await std::move(fetched);
    co_return std::move(answer.body);
}

} // namespace

TelegramBotFiles::TelegramBotFiles(QString cacheDir, Fetch fetch, std::function<QDateTime()> now)
    : cacheDir_(std::move(cacheDir)), fetch_(std::move(fetch)), now_(std::move(now)) {
    if (!now_) now_ = [] { return QDateTime::currentDateTimeUtc(); };
}

TelegramBotFiles::~TelegramBotFiles() {
    // Cancelled first: a cancelled download leaves the running map as it is, so the loop below
    // walks a map that nothing erases from.
    tasks_.cancel();
    // Askers still waiting end cancelled (their scope is this one's).
    for (auto& [path, done] : running_) done.complete(std::nullopt);
}

TelegramBotFiles::Fetch TelegramBotFiles::through(const TelegramBridgeClient& client) {
    // The coroutine holds the client itself, never the closure that made it.
    return [&client](QStringList route, std::optional<QString> loginId) {
        return picture(client, std::move(route), std::move(loginId));
    };
}

std::optional<QString> TelegramBotFiles::inlineThumbName(const QString& queryId, const QString& resultId) {
    if (queryId.isEmpty() || resultId.isEmpty()) return std::nullopt;
    QString name = base64Url(queryId) + QLatin1Char('_') + base64Url(resultId);
    // Base64 makes 4 characters of 3 bytes. Two ids of 74 bytes give 99 + 1 + 99 = 199 characters
    // and pass; two of 75 bytes give 201 and have no name.
    if (name.size() > kMaxName) return std::nullopt;
    return name;
}

// The peer is checked before it becomes part of a path: "12345" gives "12345_start", and a text
// with a slash gives none.
std::optional<QString> TelegramBotFiles::botPhotoName(const QString& peer) {
    const auto checked = telegramBotPeer(nlohmann::json(peer.toStdString()));
    if (!checked) return std::nullopt;
    return *checked + QStringLiteral("_start");
}

QCoro::Task<std::optional<QByteArray>> TelegramBotFiles::inlineThumb(QString queryId, QString resultId,
                                                                     std::optional<QString> loginId) {
    const auto name = inlineThumbName(queryId, resultId);
    if (!name) co_return std::nullopt;
    auto got = file(QStringLiteral("inline"), *name,
                    {QStringLiteral("bots"), QStringLiteral("inline"), queryId, resultId, QStringLiteral("thumb")},
                    std::move(loginId));
    co_return co_await std::move(got);
}

QCoro::Task<std::optional<QByteArray>> TelegramBotFiles::botPhoto(QString peer, std::optional<QString> loginId) {
    const auto name = botPhotoName(peer);
    if (!name) co_return std::nullopt;
    auto got = file(QStringLiteral("bots"), *name, {QStringLiteral("bots"), peer, QStringLiteral("description_photo")},
                    std::move(loginId));
    co_return co_await std::move(got);
}

// There is no suspension between the look into the running map and the new entry, so two asks for
// one path cannot both start a download. An await added in between would break that. The path
// alone is the key: whoever joins gets the result of the first asker's route and login.
QCoro::Task<TelegramBotFiles::Outcome> TelegramBotFiles::file(QString folder, QString name, QStringList route,
                                                              std::optional<QString> loginId) {
    // Without a cache folder nothing is fetched at all.
    if (cacheDir_.isEmpty()) co_return std::nullopt;
    const QString dir = QDir(cacheDir_).filePath(folder);
    const QString path = QDir(dir).filePath(name);
    if (auto present = readUsed(path, now_())) co_return present;
    Completion<Outcome> done;
    if (const auto runningNow = running_.find(path); runningNow != running_.end()) {
        done = runningNow->second;
    } else {
        if (!privateFolder(dir)) co_return std::nullopt;
        // Entered before the spawn: added after a download that had already ended, the entry would
        // stay, and later askers would be handed its old result.
        running_.emplace(path, done);
        // The download may end before spawn returns (and drop its entry).
        tasks_.spawn(download(path, std::move(route), std::move(loginId), done));
    }
    co_return co_await tasks_.run(done.wait());
}

QCoro::Task<> TelegramBotFiles::download(QString path, QStringList route, std::optional<QString> loginId,
                                         Completion<Outcome> done) {
    Outcome got;
    try {
        auto asked = fetch_(std::move(route), std::move(loginId));
        QByteArray bytes = co_await tasks_.run(std::move(asked));
        // QSaveFile writes to a temporary file and puts it in place only on commit, so readUsed
        // never meets a half-written picture. An empty answer is not saved, and bytes that could
        // not be saved are not handed out.
        QSaveFile out(path);
        if (!bytes.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
            got = std::move(bytes);
    } catch (const TaskCancelled&) {
        throw;  // the files are gone with their owner, who completed the askers
    } catch (...) {
        // Any failure is no picture; the next ask tries again.
    }
    // Erased before the askers are completed, so a new ask then reads the file or, after a
    // failure, starts another download.
    running_.erase(path);
    done.complete(std::move(got));
}

} // namespace tolm
