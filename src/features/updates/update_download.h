#pragma once
// Downloading an announced update: one file in the private "updates" folder,
// resumed with a range request after a cut connection, checked against the
// announced size as it arrives, its SHA-256 computed over every byte written.
// A redirect to another host or scheme is refused.

#include "base/registry/registry.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tolm {

class Clock;

// A one-shot cancel signal, one per download.
class UpdateCancel {
public:
    void cancel();
    bool isCancelled() const { return cancelled_; }
    // Runs listener on cancel (at once when already cancelled).
    void onCancel(std::function<void()> listener);

private:
    bool cancelled_ = false;
    std::vector<std::function<void()>> listeners_;
};

class UpdateCancelled : public std::runtime_error {
public:
    UpdateCancelled() : std::runtime_error("UpdateCancelled") {}
};

class UpdateDownloadFailed : public std::runtime_error {
public:
    explicit UpdateDownloadFailed(const QString& message)
        : std::runtime_error(("UpdateDownloadFailed(" + message + ")").toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

struct DownloadedUpdate {
    QString path;
    std::int64_t size = 0;
    QString sha256;  // 64 lower-case hex digits

    bool operator==(const DownloadedUpdate&) const = default;
};

class UpdateDownloader {
public:
    virtual ~UpdateDownloader() = default;
    // Fails with UpdateCancelled or UpdateDownloadFailed only.
    virtual QCoro::Task<DownloadedUpdate> download(QString url, std::shared_ptr<UpdateCancel> cancel, std::int64_t size,
                                                   std::function<void(std::int64_t received)> onProgress) = 0;
    // Deletes the file; errors are ignored.
    virtual QCoro::Task<void> discard(QString path) = 0;
};

// "tolm-by-vantor-update-setup.exe", "tolm-by-vantor-update.dmg" or
// "tolm-by-vantor-update.apk" by the end of the address's path.
QString updateFileName(const QString& url);

class HttpUpdateDownloader final : public UpdateDownloader {
public:
    static constexpr std::chrono::milliseconds kRetryDelay{3000};
    static constexpr std::chrono::milliseconds kTimeout{30000};
    static constexpr int kFailuresInARow = 5;

    // folder: where "updates" is made (a private temporary folder); clock:
    // the retry pause.
    HttpUpdateDownloader(std::function<QString()> folder, std::shared_ptr<Clock> clock,
                         std::chrono::milliseconds retryDelay = kRetryDelay);

    QCoro::Task<DownloadedUpdate> download(QString url, std::shared_ptr<UpdateCancel> cancel, std::int64_t size,
                                           std::function<void(std::int64_t)> onProgress) override;
    QCoro::Task<void> discard(QString path) override;

private:
    std::function<QString()> folder_;
    std::shared_ptr<Clock> clock_;
    std::chrono::milliseconds retryDelay_;
};

extern const Provider<std::shared_ptr<UpdateDownloader>> updateDownloaderProvider;

} // namespace tolm
