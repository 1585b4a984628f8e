#pragma once
// Sending media messages: photos, files (video, music, other) and voice
// notes. Files up to 20 MiB go whole through the library; larger ones go
// through the part-upload service when it takes their size, and the event is
// then sent here. Content uploaded before (the sent-files memory) is sent
// again without an upload while the server still has it.

#include "data/chat_service_core.h"
#include "data/chat_service_types.h"
#include "data/matrix/part.h"
#include "data/models.h"
#include "data/sent_files.h"
#include "matrix_client/http_client.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tolm {
namespace mx {
struct MatrixFile;
class Event;
class Room;
using EventPtr = std::shared_ptr<const Event>;
using RoomPtr = std::shared_ptr<Room>;
} // namespace mx

namespace matrix_service {

struct Preparing;

// Wraps the library's HTTP client: a whole media upload of a file the chat
// service registered reports its progress, and stops when its message was
// deleted (answered as a made-up 499 so the library fails the upload).
class UploadProgressClient final : public mx::HttpClient {
public:
    struct Hooks {
        std::function<std::optional<QString>(const QByteArray& body)> txidOf;
        std::function<void(const QString& txid, qint64 sent, qint64 total)> onProgress;
        std::function<bool(const QString& txid)> isCancelled;
    };
    UploadProgressClient(std::shared_ptr<mx::HttpClient> inner, Hooks hooks);
    QCoro::Task<mx::HttpResponse> send(mx::HttpRequest request) override;
    const std::shared_ptr<mx::HttpClient>& inner() const { return inner_; }

private:
    std::shared_ptr<mx::HttpClient> inner_;
    Hooks hooks_;
};

class MediaSending final : public Part {
public:
    static constexpr qint64 kWholeUpTo = 20971520;
    static constexpr qint64 kWholeCap = 104857600;
    static constexpr std::chrono::milliseconds kAskSizeAgain{600000};
    static constexpr std::chrono::milliseconds kProbeLimit{5000};

    explicit MediaSending(Core& core, std::shared_ptr<mx::Client> client);
    ~MediaSending();

    QCoro::Task<void> sendImage(QString chatId, OutgoingFile file, std::optional<QString> replyToId = std::nullopt);
    QCoro::Task<void> sendFile(QString chatId, OutgoingFile file, std::optional<QString> replyToId = std::nullopt);
    QCoro::Task<void> sendVoice(QString chatId, OutgoingFile file, std::chrono::milliseconds duration,
                                std::optional<QString> replyToId, std::vector<int> waveform);

    // The caption and album keys to merge into a media content, or none.
    static std::optional<nlohmann::json> captionContent(const OutgoingFile& file);
    // True when the file goes through the part-upload service;
    // ChatException(fileTooLarge) when it is too large for it.
    QCoro::Task<bool> goesInParts(OutgoingFile file);
    // Uploads a file that goes in parts and answers its mxc address; the
    // service's failures as ChatExceptions. key names the upload for a
    // continuation.
    QCoro::Task<QString> uploadInParts(OutgoingFile file, QString key);
    // The file's bytes for a whole upload; ChatException(fileTooLarge) above the cap.
    QCoro::Task<QByteArray> readToSend(OutgoingFile file);
    // Whether the server still serves that media: none when it cannot tell.
    QCoro::Task<std::optional<bool>> mediaThere(QString mxc);
    // Sends a failed part upload again under its transaction and upload key.
    QCoro::Task<void> sendPreparingAgain(QString chatId, Preparing entry);
    // Sends a failed media event again (the retry of the timeline and the leftovers at start).
    QCoro::Task<void> sendAgain(mx::RoomPtr room, mx::EventPtr event);

    // A file to the media store alone (no message): its mxc address, or none
    // when cancelUpload stopped it. The part-upload service takes what it
    // should; the rest goes whole with progress.
    QCoro::Task<std::optional<QString>> uploadFile(OutgoingFile file, QString uploadId, ProgressCallback onProgress);
    void cancelUpload(const QString& uploadId);

    // The signed-in user's sent-files memory.
    SentFiles& sentFiles();

private:
    using Maker = std::function<mx::MatrixFile(const QByteArray& bytes)>;
    struct Attachment;

    QCoro::Task<void> sendFileAs(QString chatId, OutgoingFile file, std::optional<QString> replyToId,
                                 std::optional<QString> sentKey, QString txid);
    QCoro::Task<void> sendAttachment(std::shared_ptr<Attachment> a);
    QCoro::Task<void> sendInParts(mx::RoomPtr room, std::shared_ptr<Attachment> a, mx::MatrixFile infoFile);
    QCoro::Task<bool> sendSent(QString chatId, OutgoingFile file, QString sentKey,
                               std::optional<QString> replyToId, QString txid);
    std::optional<QString> sentKeyOf(const OutgoingFile& file, const QString& kind) const;
    void delivered(mx::Room& room, const QString& txid, const QString& eventId, const QString& name);
    void dropPreparingUnlessFailed(const QString& chatId, const QString& txid);
    QNetworkAccessManager& net();

    std::optional<qint64> partMaxSize_;
    std::optional<QDateTime> partMaxAskedAt_;
    std::unique_ptr<SentFiles> sentFiles_;
    QString sentFilesFor_;
    // whole uploads in flight: the body buffer -> its transaction
    std::map<const char*, QString> uploadBodies_;
    std::map<QString, QString> uploadChats_;
    std::unique_ptr<QNetworkAccessManager> net_;
    // Plain uploads in flight by id: their abort, from the start (the call
    // runs to its first wait at once, so a cancel right after it is heard).
    std::map<QString, std::shared_ptr<mx::HttpAbort>> plainUploads_;
};

} // namespace matrix_service
} // namespace tolm
