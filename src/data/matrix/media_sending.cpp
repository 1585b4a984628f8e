/*
 * Uploads files and sends the messages that carry them. The send methods describe a file as an
 * Attachment, and sendAttachment picks the way: a file read whole is uploaded and sent by the
 * room, a larger one goes through sendInParts, which uploads it first and then sends plain event
 * content. Photos and files first try sendSent, which posts an earlier upload again if the server
 * still has it. One transaction id ties together the queue entry, the local copy and the event.
 * UploadProgressClient wraps the client's HTTP layer so that a whole upload can be counted and
 * stopped under that id.
 */
#include "data/matrix/media_sending.h"

#include "base/json_read.h"
#include "content/message_content.h"
#include "content/message_markup.h"
#include "data/chat_exception.h"
#include "data/matrix/core.h"
#include "data/matrix/local_copies.h"
#include "data/matrix/send_queue.h"
#include "data/matrix/write_guard.h"
#include "data/part_uploader.h"
#include "data/picture_facts.h"
#include "matrix_client/api.h"
#include "base/completion.h"
#include "matrix_client/client.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/media.h"
#include "matrix_client/room.h"
#include "base/event_types.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <algorithm>
#include <set>

namespace tolm::matrix_service {

using Json = nlohmann::json;

namespace {

// A type given with the file wins. Otherwise the extension of the name decides, without opening
// the file; an unknown extension gives application/octet-stream.
QString mimeOf(const OutgoingFile& file) {
    if (file.mimeType && !file.mimeType->isEmpty()) return *file.mimeType;
    return QMimeDatabase().mimeTypeForFile(file.name, QMimeDatabase::MatchExtension).name();
}

QString nameOf(const OutgoingFile& file) {
    return file.name.isEmpty() ? QFileInfo(file.path).fileName() : file.name;
}

bool isVideoFile(const OutgoingFile& file) { return mimeOf(file).startsWith(QLatin1String("video/")); }

qint64 ms(std::chrono::milliseconds d) { return qint64(d.count()); }

mx::MatrixFile fileOf(const QByteArray& bytes, const QString& name, const QString& mime, const QString& msgtype) {
    mx::MatrixFile f;
    f.bytes = bytes;
    f.name = name;
    f.mimeType = mime;
    f.msgtype = msgtype;
    return f;
}

// The still of the file as the library's thumbnail file.
std::optional<mx::MatrixFile> thumbnailOf(const OutgoingFile& file) {
    // No still, or an empty one, means the message goes without a thumbnail.
    if (!file.still || file.still->isEmpty()) return std::nullopt;
    // Only the last extension is dropped: "trip.day1.png" gives "trip.day1.jpg".
    QString stem = QFileInfo(nameOf(file)).completeBaseName();
    // A name such as ".png" has nothing before its last dot, so the full name serves as the stem.
    if (stem.isEmpty()) stem = nameOf(file);
    auto thumb = fileOf(*file.still, stem + QStringLiteral(".jpg"), QStringLiteral("image/jpeg"), QStringLiteral("m.image"));
    thumb.info["w"] = file.stillWidth;
    thumb.info["h"] = file.stillHeight;
    return thumb;
}

// The info the library would give the file: its own keys, the size and the type.
Json infoOf(const mx::MatrixFile& file, qint64 size) {
    // The size is a parameter because a file sent in parts has no bytes in its MatrixFile;
    // file.bytes.size() would give 0 there.
    Json info = file.info.is_object() ? file.info : Json::object();
    info["size"] = size;
    if (!file.mimeType.isEmpty()) info["mimetype"] = file.mimeType.toStdString();
    return info;
}

// Translates the uploader's problem into the error kinds of the chat interface and keeps its text.
ChatException fromPartFailure(const PartUploadFailed& f) {
    const QString text = f.text();
    switch (f.problem()) {
    case PartUploadProblem::tooLarge: return ChatException(ChatError::fileTooLarge, text);
    case PartUploadProblem::refused:
        // A server may refuse a file for its size only while it is being uploaded; that must read
        // the same as a file found too large beforehand.
        return ChatException(f.message() == QStringLiteral("M_TOO_LARGE") ? ChatError::fileTooLarge : ChatError::unknown, text);
    case PartUploadProblem::busy: return ChatException(ChatError::rateLimited, text);
    case PartUploadProblem::unavailable: return ChatException(ChatError::network, text);
    case PartUploadProblem::stopped: return ChatException(ChatError::unknown, text);
    }
    return ChatException(ChatError::unknown, text);
}

// Stands in for a server's reply when an upload was dropped, so the caller gets an ordinary HTTP
// answer with a Matrix error body instead of an exception.
const mx::HttpResponse& stoppedAnswer() {
    static const mx::HttpResponse answer{
        499, QByteArray(R"({"errcode":"M_UNKNOWN","error":"The upload was stopped on the phone"})"),
        {{"content-type", "application/Json"}}};
    return answer;
}

} // namespace

// ---------------------------------------------------------------- progress

UploadProgressClient::UploadProgressClient(std::shared_ptr<mx::HttpClient> inner, Hooks hooks)
    : inner_(std::move(inner)), hooks_(std::move(hooks)) {}

// Only a POST to the upload address whose body txidOf recognises is counted; everything else
// passes through unchanged. The hooks are copied into the coroutine and inner_ is used before the
// wait, so nothing of this object is needed once the request is under way.
QCoro::Task<mx::HttpResponse> UploadProgressClient::send(mx::HttpRequest request) {
    std::optional<QString> txid;
    if (request.method == "POST" && request.url.path().endsWith(QLatin1String("/media/v3/upload")) && hooks_.txidOf)
        txid = hooks_.txidOf(request.body);
    if (!txid) {
        auto plain = inner_->send(std::move(request));
        co_return co_await std::move(plain);
    }
    const QString id = *txid;
    // A handle the request already carries is kept, so its owner can still stop the upload as
    // well.
    auto abort = request.abort ? request.abort : std::make_shared<mx::HttpAbort>();
    request.abort = abort;
    // Taken now because the request, and its body with it, is moved away below.
    const qint64 length = request.body.size();
    auto earlier = request.uploadProgress;
    Hooks hooks = hooks_;
    request.uploadProgress = [hooks, id, abort, length, earlier](qint64 done, qint64 total) {
        if (earlier) earlier(done, total);
        // A drop is noticed at the next progress report, which then aborts the request and counts
        // nothing more.
        if (hooks.isCancelled && hooks.isCancelled(id)) {
            abort->abort();
            return;
        }
        // The count is held to the body's length, so the reported share cannot pass the whole; a
        // report of 0 bytes is skipped.
        if (hooks.onProgress && done > 0) hooks.onProgress(id, std::min(done, length), length);
    };
    // Dropped before it began: no request is made at all.
    if (hooks.isCancelled && hooks.isCancelled(id)) co_return stoppedAnswer();
    std::exception_ptr failure;
    try {
        auto counted = inner_->send(std::move(request));
        mx::HttpResponse answer = co_await std::move(counted);
        co_return answer;
    } catch (...) {
        failure = std::current_exception();
    }
    // After a drop the exception is most likely the abort from the progress callback, so it
    // becomes the stopped answer. Without a drop the failure goes on to the caller unchanged.
    if (hooks.isCancelled && hooks.isCancelled(id)) co_return stoppedAnswer();
    std::rethrow_exception(failure);
}

// ---------------------------------------------------------------- sending

struct MediaSending::Attachment {
    QString chatId;
    OutgoingFile file;
    // Turns bytes into the library's file with its message type and info. It is called with the
    // real bytes for a whole upload and with an empty array for a part upload, so it must not
    // derive anything from their content.
    Maker maker;
    // Keys merged into the event's content beside those of the file: caption and album, or the
    // voice marks.
    std::optional<Json> extra;
    std::optional<QString> replyToId;
    // The key under which the finished upload is remembered for sendSent; without one it is not
    // remembered, as for voice messages and rounds.
    std::optional<QString> sentKey;
    std::optional<mx::MatrixFile> thumbnail;
    // May be empty; sendAttachment then makes one before anything is recorded under it.
    QString txid;
};

// Puts the counting client in front of the library's HTTP client and gives the send queue its
// three callbacks into this part. The destructor has to undo each of these, as they all hold a
// bare pointer to this object.
MediaSending::MediaSending(Core& shared, std::shared_ptr<mx::Client> client_given)
    : Part(shared, std::move(client_given)) {
    auto& client = *client_;
    UploadProgressClient::Hooks hooks;
    // An upload in flight outlives the part in the client's HTTP stack: its
    // hooks look at the service's scope before they touch the part.
    hooks.txidOf = [this, token = core.tasks().token()](const QByteArray& body) -> std::optional<QString> {
        if (token.cancelled()) return std::nullopt;
        // The body is recognised by the address of its buffer, not by its content. This works
        // because copies of a QByteArray share one buffer until one of them is written to.
        auto it = uploadBodies_.find(body.constData());
        // Empty arrays can share one static address, so an empty body is never taken for a known
        // upload.
        if (body.isEmpty() || it == uploadBodies_.end()) return std::nullopt;
        return it->second;
    };
    hooks.onProgress = [this, token = core.tasks().token()](const QString& txid, qint64 sent, qint64 total) {
        if (token.cancelled()) return;
        auto& queue = core.sendQueue();
        // A report that comes after the upload has ended is ignored.
        if (!queue.isUploading(txid)) return;
        queue.uploadCounted(txid, sent, total);
        if (auto chat = uploadChats_.find(txid); chat != uploadChats_.end()) queue.uploadProgressed(chat->second);
    };
    hooks.isCancelled = [this, token = core.tasks().token()](const QString& txid) {
        // The order matters: once the token is cancelled, the right side, which goes through this
        // part, is not evaluated. The answer is then "not cancelled".
        return !token.cancelled() && core.sendQueue().isDropped(txid);
    };
    // The current client is read before the new one is set, and becomes the inner one.
    client.setHttpClient(std::make_shared<UploadProgressClient>(client.httpClient(), std::move(hooks)));
    core.sendQueue().setDiscardPrepared(
        [this](const Preparing& entry) { core.localCopies().discardPrepared(entry.txid, entry.file.path); });
    core.sendQueue().setSendPreparingAgain(
        [this](QString chatId, Preparing entry) { return sendPreparingAgain(std::move(chatId), std::move(entry)); });
    // A failed file message goes again from its uploaded file, and its local copy is kept.
    core.sendQueue().setSendAgain(
        [this](mx::RoomPtr room, mx::EventPtr event) { return sendAgain(std::move(room), std::move(event)); });
}

MediaSending::~MediaSending() {
    // Cleared first: a later call of one of these would run on a destroyed part.
    core.sendQueue().setDiscardPrepared({});
    core.sendQueue().setSendPreparingAgain({});
    core.sendQueue().setSendAgain({});
    // The library keeps the client it had before.
    auto& client = *client_;
    // Unwraps only when the outermost client is such a wrapper; a different client set since then
    // stays in place.
    if (auto mine = std::dynamic_pointer_cast<UploadProgressClient>(client.httpClient())) client.setHttpClient(mine->inner());
}

QNetworkAccessManager& MediaSending::net() {
    if (!net_) net_ = std::make_unique<QNetworkAccessManager>();
    return *net_;
}

// The store is built anew when the signed-in user has changed, which destroys the one handed out
// before. Callers therefore ask for it at each use and do not keep the reference across a wait.
SentFiles& MediaSending::sentFiles() {
    const QString me = client_->userId();
    if (!sentFiles_ || sentFilesFor_ != me) {
        sentFiles_ = std::make_unique<SentFiles>(core.mediaDir);
        sentFilesFor_ = me;
    }
    return *sentFiles_;
}

// Gives the content keys that come from the user's caption and the album. None at all gives
// nullopt, so a caption of mere white space adds nothing.
std::optional<Json> MediaSending::captionContent(const OutgoingFile& file) {
    Json content = Json::object();
    const QString caption = file.caption.trimmed();
    if (!caption.isEmpty()) {
        const MessageMarkup markup = messageMarkup(caption, {}, true);
        if (!markup.plain.isEmpty()) content["body"] = markup.plain.toStdString();
        if (markup.html) {
            // Format and formatted body are set together, and only if the caption holds real
            // markup.
            content["format"] = "org.matrix.custom.html";
            content["formatted_body"] = markup.html->toStdString();
        }
    }
    // Outside the caption's branch, so album members without a caption still carry their album
    // keys.
    if (file.album) json::mergeKeys(content, albumContent(*file.album));
    if (content.empty()) return std::nullopt;
    return content;
}

// The kind is part of the key, so one file sent as a photo and as a document is remembered
// separately. A key that cannot be made is no failure: the file is then uploaded as usual and not
// remembered.
std::optional<QString> MediaSending::sentKeyOf(const OutgoingFile& file, const QString& kind) const {
    try {
        return sentFileKey(file.path, kind);
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<void> MediaSending::sendImage(QString chatId, OutgoingFile file, std::optional<QString> replyToId) {
    // Made once for both ways. sendSent gives false only before it has recorded or sent anything,
    // so the id is still unused when the upload starts.
    const QString txid = client_->newTransactionId();
    const auto key = sentKeyOf(file, QStringLiteral("photo"));
    if (key) {
        // Tried before the picture is decoded, since a repeated photo needs neither its facts nor
        // its bytes.
        auto reuse = sendSent(chatId, file, *key, replyToId, txid);
        if (co_await std::move(reuse)) co_return;
    }
    // Every send path gets the picture's size and thumbnail here, decoded on
    // the file worker.
    if (!file.still || !file.width || !file.height) {
        auto reading = core.files().run([path = file.path] { return readPictureFacts(path); });
        const std::optional<PictureFacts> facts = co_await core.tasks().run(std::move(reading));
        // A picture that cannot be read keeps what it came with and is sent all the same.
        if (facts) file = withPictureFacts(std::move(file), *facts);
    }
    auto a = std::make_shared<Attachment>();
    a->chatId = chatId;
    a->file = file;
    a->thumbnail = thumbnailOf(file);
    // Captures the file by value after its facts are filled in. An unknown width or height is left
    // out of the info instead of being sent as 0.
    a->maker = [file](const QByteArray& bytes) {
        auto f = fileOf(bytes, nameOf(file), mimeOf(file), QStringLiteral("m.image"));
        if (file.width) f.info["w"] = *file.width;
        if (file.height) f.info["h"] = *file.height;
        return f;
    };
    a->extra = captionContent(file);
    a->replyToId = replyToId;
    a->sentKey = key;
    a->txid = txid;
    co_await sendAttachment(std::move(a));
}

QCoro::Task<void> MediaSending::sendFile(QString chatId, OutgoingFile file, std::optional<QString> replyToId) {
    const QString txid = client_->newTransactionId();
    // Sending as a document outranks the type: a video is "video" only when asDocument is off, and
    // audio is "file" either way.
    const QString kind = file.asDocument || !isVideoFile(file) ? QStringLiteral("file") : QStringLiteral("video");
    // A round is a fresh recording; an earlier upload's content would lack its mark.
    const auto key = file.round ? std::nullopt : sentKeyOf(file, kind);
    if (key) {
        auto reuse = sendSent(chatId, file, *key, replyToId, txid);
        if (co_await std::move(reuse)) co_return;
    }
    // This build has no video compressor: every file goes unchanged.
    std::exception_ptr failure;
    // The failure is held back so that the queue entry can be tidied first. A cancelled task
    // passes straight through and touches nothing of this part any more.
    try {
        auto sending = sendFileAs(chatId, file, replyToId, key, txid);
        co_await std::move(sending);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    dropPreparingUnlessFailed(chatId, txid);
    if (failure) std::rethrow_exception(failure);
}

void MediaSending::dropPreparingUnlessFailed(const QString& chatId, const QString& txid) {
    // An entry whose upload failed stays, because sendPreparingAgain needs its file, reply and id
    // to try again. Any other entry that is left over goes; having none is fine, as with a file
    // sent whole.
    const Preparing* entry = core.sendQueue().preparingOf(chatId, txid);
    if (entry && !entry->uploadFailed) core.sendQueue().dropPreparing(chatId, txid);
}

// Builds the attachment for a first send and for a retry alike. The retry passes the old
// transaction id, which lets sendInParts find the entry it left behind.
QCoro::Task<void> MediaSending::sendFileAs(QString chatId, OutgoingFile file, std::optional<QString> replyToId,
                                           std::optional<QString> sentKey, QString txid) {
    auto a = std::make_shared<Attachment>();
    a->chatId = chatId;
    a->file = file;
    a->extra = captionContent(file);
    a->replyToId = replyToId;
    a->sentKey = sentKey;
    a->txid = txid;
    a->thumbnail = thumbnailOf(file);
    a->maker = [file](const QByteArray& bytes) {
        const QString name = nameOf(file);
        // Comes before the tests by type, so a photo or video sent as a document stays a plain
        // file without size or duration.
        if (file.asDocument) return fileOf(bytes, name, mimeOf(file), QStringLiteral("m.file"));
        const QString mime = mimeOf(file);
        if (mime.startsWith(QLatin1String("audio/"))) {
            // Only audio that musicTypeOf knows becomes an audio message, under the type it gives;
            // other audio goes as a plain file.
            const auto music = musicTypeOf(mime);
            if (!music) return fileOf(bytes, name, mime, QStringLiteral("m.file"));
            auto f = fileOf(bytes, name, *music, QStringLiteral("m.audio"));
            if (file.duration) f.info["duration"] = ms(*file.duration);
            return f;
        }
        if (mime.startsWith(QLatin1String("image/"))) {
            // A photo sent again after a failed part upload keeps its size.
            auto f = fileOf(bytes, name, mime, QStringLiteral("m.image"));
            if (file.width) f.info["w"] = *file.width;
            if (file.height) f.info["h"] = *file.height;
            return f;
        }
        if (mime.startsWith(QLatin1String("video/"))) {
            auto f = fileOf(bytes, name, mime, QStringLiteral("m.video"));
            if (file.width) f.info["w"] = *file.width;
            if (file.height) f.info["h"] = *file.height;
            if (file.duration) f.info["duration"] = ms(*file.duration);
            // Marks a round video message. The mark lives in the info, so it travels with both
            // ways of uploading.
            if (file.round) f.info["fi.mau.telegram.round_message"] = true;
            return f;
        }
        return fileOf(bytes, name, mime, QStringLiteral("m.file"));
    };
    co_await sendAttachment(std::move(a));
}

// The voice marks and the waveform go into the event's content, while the duration is written
// there and in the file's info. No sent key is set, so each recording is uploaded afresh.
QCoro::Task<void> MediaSending::sendVoice(QString chatId, OutgoingFile file, std::chrono::milliseconds duration,
                                          std::optional<QString> replyToId, std::vector<int> waveform) {
    Json wave = Json::array();
    // Each level is held to 0 to 1024: -5 becomes 0 and 2000 becomes 1024.
    for (int v : waveform) wave.push_back(std::clamp(v, 0, 1024));
    auto a = std::make_shared<Attachment>();
    a->chatId = chatId;
    a->file = file;
    a->extra = Json{{"org.matrix.msc3245.voice", Json::object()},
                    {"org.matrix.msc1767.audio", {{"duration", ms(duration)}, {"waveform", wave}}}};
    a->maker = [file, duration](const QByteArray& bytes) {
        // The type is not guessed from the name here; without one given, audio/mp4 is used.
        auto f = fileOf(bytes, nameOf(file), file.mimeType && !file.mimeType->isEmpty() ? *file.mimeType : QStringLiteral("audio/mp4"),
                        QStringLiteral("m.audio"));
        f.info["duration"] = ms(duration);
        return f;
    };
    a->replyToId = replyToId;
    a->txid = client_->newTransactionId();
    co_await sendAttachment(std::move(a));
}

// Chooses between the two ways of uploading: true for parts, false for whole, and an exception
// when the file is above the part uploader's limit.
QCoro::Task<bool> MediaSending::goesInParts(OutgoingFile file) {
    const QFileInfo info(file.path);
    // A missing file also answers false; readToSend then fails to open it and reports why.
    if (!info.exists() || info.size() <= kWholeUpTo) co_return false;
    const qint64 length = info.size();
    const QDateTime now = core.clock().now();
    // The limit is kept for kAskSizeAgain and asked for again after that. A missing limit is asked
    // for at each call, so an uploader that becomes available later is noticed.
    if (!partMaxSize_ || !partMaxAskedAt_ || partMaxAskedAt_->msecsTo(now) > kAskSizeAgain.count()) {
        auto asking = core.partUploader().maxSize();
        partMaxSize_ = co_await core.tasks().run(std::move(asking));
        partMaxAskedAt_ = core.clock().now();
    }
    // Without a limit the part uploader is not used, and the caps in readToSend decide whether the
    // file can go whole.
    if (!partMaxSize_) co_return false;
    if (length <= *partMaxSize_) co_return true;
    throw ChatException(ChatError::fileTooLarge);
}

// Uploads in parts with no progress report and no way to stop. The source stays in this coroutine
// until the upload has ended, as the uploader reads from it meanwhile.
QCoro::Task<QString> MediaSending::uploadInParts(OutgoingFile file, QString key) {
    std::optional<PartUploadFailed> failed;
    try {
        auto source = FilePartSource::open(file.path);
        auto uploading = core.partUploader().upload(*source, mimeOf(file), nameOf(file), {}, std::move(key),
                                                    [] { return false; });
        QString uri = co_await core.tasks().run(std::move(uploading));
        co_return uri;
    } catch (const PartUploadFailed& f) {
        failed = f;
    } catch (const std::runtime_error& e) {
        throw ChatException(ChatError::unknown, QString::fromStdString(e.what()));
    }
    throw fromPartFailure(*failed);
}

QCoro::Task<QByteArray> MediaSending::readToSend(OutgoingFile file) {
    // Holds the client for the length of the wait below.
    auto client = client_;
    // The server's limit is stored on the client, so later sends skip the request once it is
    // known.
    if (!client->maxUploadSize()) {
        auto asking = mx::getMediaConfig(client->api());
        const mx::MediaConfig config = co_await core.tasks().run(std::move(asking));
        client->setMaxUploadSize(config.uploadSize);
    }
    // The smaller of the two limits counts; a server that names none leaves kWholeCap.
    const qint64 cap = std::min(client->maxUploadSize().value_or(kWholeCap), kWholeCap);
    QFile f(file.path);
    if (!f.open(QIODevice::ReadOnly)) throw ChatException(ChatError::unknown, f.errorString());
    // Checked before reading, so a file over the limit is never loaded into memory.
    if (f.size() > cap) throw ChatException(ChatError::fileTooLarge);
    QByteArray bytes = f.readAll();
    // readAll gives back what it has when a read fails, so without this check a cut-off file would
    // be uploaded as if whole.
    if (f.error() != QFileDevice::NoError) throw ChatException(ChatError::unknown, f.errorString());
    co_return bytes;
}

// Uploads without sending a message. The answer is the address, or nullopt when the upload was
// stopped; real failures are thrown.
QCoro::Task<std::optional<QString>> MediaSending::uploadFile(OutgoingFile file, QString uploadId,
                                                           ProgressCallback onProgress) {
    auto abort = std::make_shared<mx::HttpAbort>();
    plainUploads_[uploadId] = abort;
    // Turns byte counts into a share: 512 of 2048 gives 0.25. A total of 0 is skipped, as it
    // cannot be divided by.
    const auto report = [onProgress](qint64 done, qint64 total) {
        if (onProgress && total > 0) onProgress(std::clamp(double(done) / double(total), 0.0, 1.0));
    };
    auto action = [this, file, uploadId, abort, report]() -> QCoro::Task<QString> {
        auto deciding = goesInParts(file);
        const bool inParts = co_await std::move(deciding);
        // An empty address means stopped. The handle is looked at after each wait because
        // cancelUpload can run during any of them.
        if (abort->aborted()) co_return QString();
        if (inParts) {
            std::optional<PartUploadFailed> failed;
            try {
                auto source = FilePartSource::open(file.path);
                // The uploader calls the last argument to learn whether to go on; this is how
                // cancelUpload reaches an upload in parts, which has no single request to abort.
                auto uploading = core.partUploader().upload(*source, mimeOf(file), nameOf(file), report,
                                                            QStringLiteral("up-") + uploadId,
                                                            [abort] { return abort->aborted(); });
                QString uri = co_await core.tasks().run(std::move(uploading));
                co_return uri;
            } catch (const PartUploadFailed& f) {
                failed = f;
            } catch (const std::runtime_error& e) {
                throw ChatException(ChatError::unknown, QString::fromStdString(e.what()));
            }
            // Asked before the failure is translated, since stopping makes the uploader fail too.
            if (abort->aborted()) co_return QString();
            throw fromPartFailure(*failed);
        }
        auto reading = readToSend(file);
        QByteArray bytes = co_await std::move(reading);
        if (abort->aborted()) co_return QString();
        mx::MediaOptions options;
        options.progress = report;
        options.abort = abort;
        QString mime = mimeOf(file);
        if (mime.isEmpty()) mime = QStringLiteral("application/octet-stream");
        auto sending = mx::uploadMedia(client_->api(), std::move(bytes), mime.toUtf8(), nameOf(file), std::move(options));
        const mx::MxcUri uri = co_await core.tasks().run(std::move(sending));
        co_return uri.toString();
    };
    std::optional<QString> mxc;
    std::exception_ptr failure;
    try {
        auto guarded = core.guard<QString>(std::move(action));
        QString answer = co_await std::move(guarded);
        // An upload that finished although it was stopped gives no address either.
        if (!answer.isEmpty() && !abort->aborted()) mxc = std::move(answer);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // Removed before a failure is thrown on, so a later cancelUpload with this id finds nothing.
    plainUploads_.erase(uploadId);
    // A stopped upload fails inside the library; that is no failure here.
    if (failure && !abort->aborted()) std::rethrow_exception(failure);
    // Reports the end only for an upload that gave an address.
    if (mxc && onProgress) onProgress(1.0);
    co_return mxc;
}

void MediaSending::cancelUpload(const QString& uploadId) {
    const auto it = plainUploads_.find(uploadId);
    if (it == plainUploads_.end()) return;
    // A copy of the pointer, so the handle lives through abort() even if the entry is erased
    // meanwhile. An id that is not uploading was already passed over above.
    const std::shared_ptr<mx::HttpAbort> abort = it->second;
    abort->abort();
}

// The last step of each send that gave an event id: the room lets go of the file it kept for a
// retry, and the local copy moves from the transaction id to the event.
void MediaSending::delivered(mx::Room& room, const QString& txid, const QString& eventId, const QString& name) {
    room.dropOutboxFile(txid);
    core.localCopies().delivered(txid, eventId, name);
}

// Runs under the service's error guard from the room lookup to the remembered upload. What must
// happen before any bytes leave comes first: the check of the room, the transaction id, and the
// choice of way with its size limits.
QCoro::Task<void> MediaSending::sendAttachment(std::shared_ptr<Attachment> a) {
    auto guarded = core.guard<void>(
        [this, a]() -> QCoro::Task<void> {
            auto room = client_->room(a->chatId);
            // A room that is not known ends the send quietly.
            if (!room) co_return;
            // Before the upload: nothing of the file leaves for a room that refuses it.
            refuseEncryptedWrite(*room);
            if (a->txid.isEmpty()) a->txid = client_->newTransactionId();
            const QString txid = a->txid;
            auto& queue = core.sendQueue();
            bool inParts = false;
            QByteArray bytes;
            try {
                auto deciding = goesInParts(a->file);
                inParts = co_await std::move(deciding);
                if (!inParts) {
                    auto reading = readToSend(a->file);
                    bytes = co_await std::move(reading);
                }
            } catch (const TaskCancelled&) {
                throw;
            } catch (...) {
                // Nothing was uploaded, so the upload is ended in the queue and the local copy
                // dropped before the error is passed on.
                queue.uploadEnded(txid);
                core.localCopies().dropCopy(a->file.path);
                throw;
            }
            if (inParts) {
                // The maker gets no bytes: sendInParts needs only the name, the type and the info.
                auto parts = sendInParts(room, a, a->maker(QByteArray()));
                co_await std::move(parts);
                co_return;
            }
            // Stays null when there is no message to reply to.
            mx::EventPtr reply;
            if (a->replyToId) {
                auto finding = core.tasks().run(core.findEvent(room, *a->replyToId));
                reply = co_await std::move(finding);
            }
            core.localCopies().record(txid, a->file.path);
            Json extra = a->extra.value_or(Json::object());
            // The room's own keys are merged after those of the attachment.
            json::mergeKeys(extra, core.extraFor(*room));
            mx::MatrixFile file = a->maker(bytes);
            // The key for txidOf. The action below copies the file, which shares this buffer; a
            // write to either copy's bytes would move them to a new address and the upload would
            // no longer be counted.
            const char* body = file.bytes.constData();
            queue.uploadStarted(txid, a->chatId, UploadProgress{0, file.bytes.size()});
            // Both maps must be filled before queue.send, as the hooks look into them while the
            // request runs.
            uploadBodies_[body] = txid;
            uploadChats_[txid] = a->chatId;
            auto thumbnail = a->thumbnail;
            // Captures values only, so it does not depend on this coroutine's frame.
            SendQueue::SendAction action = [room, file, extra, reply, thumbnail, txid]() {
                return room->sendFileEvent(file, extra, reply, thumbnail, txid);
            };
            std::optional<QString> eventId;
            std::exception_ptr failure;
            try {
                auto sending = queue.send(room, txid, std::move(action));
                eventId = co_await std::move(sending);
            } catch (const TaskCancelled&) {
                throw;
            } catch (...) {
                failure = std::current_exception();
            }
            // Must go while the file still holds its buffer. Once freed, the address could be
            // given to another upload, which would then be counted under this id.
            uploadBodies_.erase(body);
            uploadChats_.erase(txid);
            queue.uploadEnded(txid);
            if (failure) {
                // Deleted while it was sent: nothing to tell.
                if (queue.isDropped(txid)) co_return;
                std::rethrow_exception(failure);
            }
            // No event id means nothing was delivered, so the local copy is not renamed and
            // nothing is remembered.
            if (!eventId) co_return;
            delivered(*room, txid, *eventId, a->file.name.isEmpty() ? nameOf(a->file) : a->file.name);
            // The room did the upload itself, so the address is known only from the event's
            // content. If the event or its media cannot be read, the file is simply uploaded again
            // next time.
            if (a->sentKey) {
                // Remember what the server stored, read back from the sent event.
                auto finding = core.tasks().run(core.findEvent(room, *eventId));
                mx::EventPtr sent = co_await std::move(finding);
                if (sent)
                    if (auto media = SentMedia::fromContent(sent->content(), core.clock().now().toMSecsSinceEpoch()))
                        sentFiles().remember(*a->sentKey, *media);
            }
        },
        a->chatId);
    co_await std::move(guarded);
}

// Keeps a Preparing entry in the queue while the parts go up, since no event exists yet. A stop
// removes the entry, a failed upload leaves it marked for a retry, and a finished upload replaces
// it with a real event.
QCoro::Task<void> MediaSending::sendInParts(mx::RoomPtr room, std::shared_ptr<Attachment> a, mx::MatrixFile infoFile) {
    const QString chatId = a->chatId;
    const QString txid = a->txid;
    const qint64 length = QFileInfo(a->file.path).size();
    auto& queue = core.sendQueue();
    // Fills a new entry and refreshes an old one; clearing uploadFailed is what turns a failed
    // entry back into a running one. It captures by reference and is called only before the first
    // wait.
    const auto setUp = [&](Preparing& p) {
        p.file = a->file;
        p.size = length;
        p.replyToId = a->replyToId;
        p.sentKey = a->sentKey;
        p.uploadFailed = false;
    };
    // A retry finds its entry here and keeps the original creation time; only a first send makes a
    // new one.
    if (!queue.updatePreparing(chatId, txid, setUp)) {
        Preparing p;
        p.txid = txid;
        p.createdAt = core.clock().now();
        setUp(p);
        queue.prepare(chatId, std::move(p));
    }
    queue.uploadStarted(txid, chatId, UploadProgress{0, length});
    core.localCopies().record(txid, a->file.path);
    core.refreshTimeline(chatId);

    // An entry that is gone counts as stopped, just like one with a request to cancel. It looks
    // the entry up each time, as a pointer kept across a wait could dangle.
    const auto stopped = [this, chatId, txid]() {
        const Preparing* p = core.sendQueue().preparingOf(chatId, txid);
        return !p || p->cancelRequested;
    };
    QString uri;
    std::exception_ptr failure;
    try {
        auto source = FilePartSource::open(a->file.path);
        PartUploader::Progress progress = [this, chatId, txid](qint64 sent, qint64 total) {
            core.sendQueue().uploadCounted(txid, sent, total);
            core.sendQueue().uploadProgressed(chatId);
        };
        auto uploading = core.partUploader().upload(*source, infoFile.mimeType, nameOf(a->file), std::move(progress),
                                                    a->sentKey.value_or(txid), stopped);
        uri = co_await core.tasks().run(std::move(uploading));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // Asked even after a successful upload: a stop that came with the last part must still keep
    // the message from being sent.
    bool stop = stopped();
    // Rethrown only to learn its type; a stop reported by the uploader is treated like one found
    // in the entry.
    if (failure) try {
            std::rethrow_exception(failure);
        } catch (const PartUploadFailed& f) {
            stop = stop || f.problem() == PartUploadProblem::stopped;
        } catch (...) {
        }
    if (stop) {
        queue.uploadEnded(txid);
        // A stop is no error: the local copy and the entry go, no event is sent, and the caller
        // sees a normal end.
        core.localCopies().discardPrepared(txid, a->file.path);
        queue.dropPreparing(chatId, txid);
        co_return;
    }
    if (failure) {
        queue.uploadEnded(txid);
        // This mark makes dropPreparingUnlessFailed keep the entry.
        queue.updatePreparing(chatId, txid, [](Preparing& p) { p.uploadFailed = true; });
        core.refreshTimeline(chatId);
        // Always leaves by an exception: the uploader's failure is translated, any other goes on
        // as it is. Below this block failure is therefore empty and can be used again.
        try {
            std::rethrow_exception(failure);
        } catch (const PartUploadFailed& f) {
            throw fromPartFailure(f);
        }
    }

    Json info = infoOf(infoFile, length);
    if (a->thumbnail) {
        try {
            // The still goes up whole and is not entered in uploadBodies_, so it does not disturb
            // the file's progress.
            auto thumbUpload = mx::uploadMedia(client_->api(), a->thumbnail->bytes, a->thumbnail->mimeType.toUtf8(),
                                               a->thumbnail->name);
            const mx::MxcUri thumbUri = co_await core.tasks().run(std::move(thumbUpload));
            info["thumbnail_url"] = thumbUri.toString().toStdString();
            info["thumbnail_info"] = infoOf(*a->thumbnail, a->thumbnail->bytes.size());
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            // A thumbnail is a nicety: the file goes without one.
        }
    }
    // One record serves twice: it makes the content of this event and is remembered afterwards for
    // later sends.
    SentMedia media{infoFile.msgtype, uri, info, core.clock().now().toMSecsSinceEpoch()};
    mx::EventPtr reply;
    if (a->replyToId) {
        auto finding = core.tasks().run(core.findEvent(room, *a->replyToId));
        reply = co_await std::move(finding);
    }
    // The file's own content comes first, then caption and album keys, then those of the room.
    Json content = media.content(nameOf(a->file));
    json::mergeKeys(content, a->extra.value_or(Json::object()));
    json::mergeKeys(content, core.extraFor(*room));
    // Only content is sent, with the address already in it, so a failed event can go again without
    // another upload.
    SendQueue::SendAction action = [room, content, txid, reply]() {
        return room->sendEvent(content, mx::event_text::roomMessage, txid, reply);
    };
    std::optional<QString> eventId;
    try {
        auto sending = queue.send(room, txid, std::move(action));
        eventId = co_await std::move(sending);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // The entry is dropped even if the event failed. The file is on the server by now, and
    // sendAgain takes over from the event's content.
    queue.uploadEnded(txid);
    queue.dropPreparing(chatId, txid);
    if (failure) std::rethrow_exception(failure);
    if (!eventId) co_return;
    delivered(*room, txid, *eventId, nameOf(a->file));
    // No reading back is needed here, as the address came straight from the uploader.
    if (a->sentKey) sentFiles().remember(*a->sentKey, media);
}

// False means nothing was done and the caller must upload; true means this method took the send
// over, even if no event id came of it.
QCoro::Task<bool> MediaSending::sendSent(QString chatId, OutgoingFile file, QString sentKey,
                                         std::optional<QString> replyToId, QString txid) {
    const auto media = sentFiles().lookup(sentKey);
    if (!media || !client_->room(chatId)) co_return false;
    auto probing = mediaThere(media->url);
    const std::optional<bool> there = co_await std::move(probing);
    // Only a clear "gone" removes the record. An unknown answer, such as a timeout, keeps it for
    // another time but still leads to an upload now.
    if (there == false) sentFiles().forgetUrl(media->url);
    if (there != true) co_return false;
    const SentMedia earlier = *media;
    auto guarded = core.guard<void>(
        [this, chatId, file, sentKey, replyToId, txid, earlier]() -> QCoro::Task<void> {
            // Looked up again, since the room may have gone while the server was asked.
            auto room = client_->room(chatId);
            if (!room) co_return;
            mx::EventPtr reply;
            if (replyToId) {
                auto finding = core.tasks().run(core.findEvent(room, *replyToId));
                reply = co_await std::move(finding);
            }
            core.localCopies().record(txid, file.path);
            Json content = earlier.content(nameOf(file));
            // The record holds no caption, so the one shown belongs to this send.
            if (auto caption = captionContent(file)) json::mergeKeys(content, *caption);
            json::mergeKeys(content, core.extraFor(*room));
            SendQueue::SendAction action = [room, content, txid, reply]() {
                return room->sendEvent(content, mx::event_text::roomMessage, txid, reply);
            };
            auto sending = core.sendQueue().send(room, txid, std::move(action));
            const std::optional<QString> eventId = co_await std::move(sending);
            if (!eventId) co_return;
            delivered(*room, txid, *eventId, nameOf(file));
            // Remembered again with the present time, so the record counts as freshly used.
            SentMedia again = earlier;
            again.at = core.clock().now().toMSecsSinceEpoch();
            sentFiles().remember(sentKey, again);
        },
        chatId);
    co_await std::move(guarded);
    co_return true;
}

// Asks for the file but reads only the status line: true for 200, false for 404, nullopt when it
// cannot be told, for instance signed out or out of time.
QCoro::Task<std::optional<bool>> MediaSending::mediaThere(QString address) {
    const auto mxc = mx::MxcUri::parse(address);
    auto& api = client_->api();
    if (!mxc || !api.accessToken() || api.homeServer().isEmpty()) co_return std::nullopt;
    QNetworkRequest request(
        api.urlFor(mx::ApiPath("/_matrix/client/v1/media/download") / mxc->serverName / mxc->mediaId));
    request.setRawHeader("Authorization", "Bearer " + api.accessToken()->toUtf8());
    // Shared by the reply's two handlers and the timer. Several of them may complete it, and the
    // code counts on the first value being the one that stays.
    Completion<std::optional<bool>> outcome;
    QPointer<QNetworkReply> reply = net().get(request);
    auto answer = [outcome, reply]() mutable {
        if (outcome.done() || !reply) return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status means no answer came from a server, as when the connection failed; the
        // finished handler then settles it as unknown.
        if (!status.isValid()) return;
        const int code = status.toInt();
        // Completed before the abort below, because aborting makes the reply finish at once and
        // that handler would otherwise answer nullopt first. Other codes, such as 403 or 500, say
        // nothing about the file.
        outcome.complete(code == 200 ? std::optional<bool>(true) : code == 404 ? std::optional<bool>(false) : std::nullopt);
        // The body is not wanted.
        reply->abort();
    };
    // Comes as soon as the headers are in, before the body has been transferred.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, answer);
    QObject::connect(reply, &QNetworkReply::finished, reply, [outcome, reply, answer]() mutable {
        // Covers a reply that finishes without its headers having been handled; then the unknown
        // answer fills in if there is still none.
        answer();
        outcome.complete(std::nullopt);
        if (reply) reply->deleteLater();
    });
    auto limit = core.clock().startTimer(kProbeLimit, [outcome, reply]() mutable {
        outcome.complete(std::nullopt);
        // Aborting also brings the finished handler, which deletes the reply.
        if (reply) reply->abort();
    });
    auto waiting = outcome.wait();
    const std::optional<bool> there = co_await core.tasks().run(std::move(waiting));
    co_return there;
}

// Goes straight to sendFileAs with what the entry holds; the earlier upload did not finish, so
// there is no sent file to look for. The tidying afterwards is that of sendFile: a second failure
// keeps the entry for another try.
QCoro::Task<void> MediaSending::sendPreparingAgain(QString chatId, Preparing entry) {
    std::exception_ptr failure;
    try {
        auto sending = sendFileAs(chatId, entry.file, entry.replyToId, entry.sentKey, entry.txid);
        co_await std::move(sending);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    dropPreparingUnlessFailed(chatId, entry.txid);
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> MediaSending::sendAgain(mx::RoomPtr room, mx::EventPtr event) {
    // Only an event that failed is sent again; one still on its way or already sent would
    // otherwise go out twice.
    if (!room || !event || event->status() != mx::SendState::error) co_return;
    const QString txid = SendQueue::txidOf(*event);
    const Json content = event->content();
    // An address in the content means the upload had succeeded, so the content alone is sent under
    // the same id. Without one, the room repeats the send it kept under that id.
    const bool named = content.is_object() && content.contains("url");
    SendQueue::SendAction action = [room, content, txid, named]() {
        return named ? room->sendEvent(content, mx::event_text::roomMessage, txid) : room->sendAgain(txid);
    };
    auto sending = core.sendQueue().send(room, txid, std::move(action));
    const std::optional<QString> eventId = co_await std::move(sending);
    if (!eventId) co_return;
    // The file name comes first, since the body of a message with a caption is the caption.
    QString name = json::text(content, "filename").value_or(QString());
    if (name.isEmpty()) name = json::text(content, "body").value_or(QString());
    static const std::set<QString> withFile = {QStringLiteral("m.image"), QStringLiteral("m.file"),
                                               QStringLiteral("m.audio"), QStringLiteral("m.video")};
    // Text and other messages also pass through here, but only these four types have a local copy
    // to hand over.
    if (withFile.count(json::text(content, "msgtype").value_or(QString()))) delivered(*room, txid, *eventId, name);
}

} // namespace tolm::matrix_service
