#pragma once
// Client of the resumable part-upload service (/api/upload/v1 on the chat
// host): a large file goes up in numbered parts, four at a time; every request
// is retried through network trouble for up to ten minutes since the last
// useful answer, and an upload that ended as unavailable is continued within
// the run by asking the service which parts it still misses.

#include "base/clock.h"
#include "base/task_scope.h"
#include "data/service_auth.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QUrl>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolm {

namespace mx {
class HttpClient;
struct HttpRequest;
struct HttpResponse;
} // namespace mx

enum class PartUploadProblem { unavailable, tooLarge, busy, refused, stopped };

QString partUploadProblemName(PartUploadProblem problem);

class PartUploadFailed final : public std::exception {
public:
    explicit PartUploadFailed(PartUploadProblem problem, std::optional<QString> message = std::nullopt);
    PartUploadProblem problem() const { return problem_; }
    const std::optional<QString>& message() const { return message_; }
    // "PartUploadFailed(<problem>, <message or null>)".
    QString text() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    PartUploadProblem problem_;
    std::optional<QString> message_;
    std::string what_;
};

// What an upload reads: the length, and parts of the bytes on demand.
class PartSource {
public:
    virtual ~PartSource() = default;
    virtual qint64 length() const = 0;
    // Up to count bytes from offset; throws std::runtime_error when the read fails.
    virtual QByteArray read(qint64 offset, qint64 count) = 0;
    // A device that reads exactly count bytes from offset, so a part can go
    // to the connection without sitting in memory; none: the part is read.
    virtual std::unique_ptr<QIODevice> device(qint64 offset, qint64 count) {
        (void)offset;
        (void)count;
        return nullptr;
    }
    virtual void close() {}
};

// A file read part by part: each read opens the file, reads and closes it.
class FilePartSource final : public PartSource {
public:
    // Throws std::runtime_error when the file's length cannot be read.
    static std::unique_ptr<FilePartSource> open(const QString& path);
    qint64 length() const override { return length_; }
    QByteArray read(qint64 offset, qint64 count) override;
    // None when the file is now shorter than offset + count.
    std::unique_ptr<QIODevice> device(qint64 offset, qint64 count) override;

private:
    FilePartSource(QString path, qint64 length) : path_(std::move(path)), length_(length) {}
    QString path_;
    qint64 length_;
};

// The service's description of one upload.
struct PartUploadRecord {
    QString id;
    QString state;
    qint64 partSize = 0;
    qint64 parts = 0;
    // The missing part numbers, in the record's order, within 0..parts-1.
    std::vector<qint64> missing;
    qint64 received = 0;
    std::optional<QString> contentUri;
    std::optional<QString> error;

    // None for an object without the required keys of the right types.
    static std::optional<PartUploadRecord> fromJson(const nlohmann::json& value);
    bool operator==(const PartUploadRecord&) const = default;
};

class PartUploader {
public:
    using Progress = std::function<void(qint64 sent, qint64 total)>;
    using StopTest = std::function<bool()>;

    static constexpr int kWorkers = 4;
    static constexpr std::chrono::milliseconds kPause{2000};
    static constexpr std::chrono::milliseconds kPatience{600000};
    static constexpr std::chrono::milliseconds kPoll{1000};
    static constexpr std::chrono::milliseconds kDeadline{2400000};
    static constexpr std::chrono::milliseconds kRequestLimit{60000};

    // base: the service's address (routes are appended to its path). Without
    // an HTTP client the uploader makes a plain one on first use.
    PartUploader(AccessTokenSource token, QUrl base, Clock& clock,
                 std::shared_ptr<mx::HttpClient> http = nullptr);
    ~PartUploader();
    PartUploader(const PartUploader&) = delete;
    PartUploader& operator=(const PartUploader&) = delete;

    // The mxc address of the stored file; fails with PartUploadFailed. The
    // key names the upload for a later continuation.
    QCoro::Task<QString> upload(PartSource& source, QString type, QString name, Progress onProgress,
                                QString key, StopTest stopped);
    // The largest file the service takes, or none (asked once, no retries).
    QCoro::Task<std::optional<qint64>> maxSize();

    // The service's upload id kept for a key, for a continuation.
    std::optional<QString> resumeIdOf(const QString& key) const;
    const QUrl& base() const { return base_; }

private:
    struct Run;
    QCoro::Task<mx::HttpResponse> steady(Run& run, mx::HttpRequest call);
    QCoro::Task<void> worker(Run& run);
    QCoro::Task<QString> loop(Run& run, PartUploadRecord record);
    // Sends a request whose answer does not matter.
    QCoro::Task<void> abandon(mx::HttpRequest call);
    mx::HttpRequest request(const QByteArray& method, const QString& path) const;
    mx::HttpClient& http();
    void forgetId(const QString& id);

    AccessTokenSource token_;
    QUrl base_;
    Clock& clock_;
    std::shared_ptr<mx::HttpClient> http_;
    std::map<QString, QString> resumeIds_;
    TaskScope tasks_;
};

} // namespace tolm
