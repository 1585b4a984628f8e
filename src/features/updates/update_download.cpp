/*
 * Fetches one package over HTTP into a private folder, hashing the bytes as they are written, and
 * resumes after a broken connection. download() checks the size, empties the folder, then starts a
 * run and waits for its completion. In the run, attempt() sends a request and the reply's signals
 * lead to readBody() and finished(). Trouble that may pass goes to attemptFailed(), which pauses
 * and calls attempt() again; fail() and complete() end the run. The digest is only reported here:
 * comparing it is left to the caller.
 */
#include "features/updates/update_download.h"

#include "base/clock.h"
#include "base/completion.h"
#include "data/providers.h"
#include "data/update_offer.h"
#include "platform/app_places.h"
#include "platform/files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <optional>

namespace tolm {

void UpdateCancel::cancel() {
    if (cancelled_) return;
    // The flag is set before the listeners run, so each one that asks isCancelled() gets true.
    // They are moved out first, so the loop does not walk a list that a listener could change.
    cancelled_ = true;
    auto listeners = std::exchange(listeners_, {});
    for (auto& l : listeners) l();
}

void UpdateCancel::onCancel(std::function<void()> listener) {
    // A listener that comes too late is called at once, so registering it may already end the
    // caller's work.
    if (cancelled_) {
        listener();
        return;
    }
    listeners_.push_back(std::move(listener));
}

QString updateFileName(const QString& url) {
    // Only the path part of the address is looked at, so "setup.exe?v=2" still counts as an .exe.
    const QString path = QUrl(url).path();
    if (path.endsWith(QStringLiteral(".exe"))) return QStringLiteral("tolm-by-vantor-update-setup.exe");
    if (path.endsWith(QStringLiteral(".dmg"))) return QStringLiteral("tolm-by-vantor-update.dmg");
    return QStringLiteral("tolm-by-vantor-update.apk");
}

namespace {

// One download: attempts, resumes and the retry pause, driven by the
// reply's signals on the UI thread.
class UpdateDownloadRun final : public QObject {
public:
    UpdateDownloadRun(QUrl url, QString path, std::int64_t size, std::shared_ptr<UpdateCancel> cancel,
                      std::function<void(std::int64_t)> onProgress, std::shared_ptr<Clock> clock,
                      std::chrono::milliseconds retryDelay)
        : url_(std::move(url)), path_(std::move(path)), size_(size), cancel_(std::move(cancel)),
          onProgress_(std::move(onProgress)), clock_(std::move(clock)), retryDelay_(retryDelay),
          hash_(QCryptographicHash::Sha256) {}

    Completion<DownloadedUpdate> done;

    void start() {
        manager_ = std::make_unique<QNetworkAccessManager>();
        // This limits a stall and not the whole download: the time starts again whenever bytes
        // move. A reply that times out ends with an error and is retried.
        manager_->setTransferTimeout(int(HttpUpdateDownloader::kTimeout.count()));
        // The token may outlive this run, because the caller holds it too. The guarded pointer
        // turns a late cancellation into nothing.
        QPointer<UpdateDownloadRun> self(this);
        cancel_->onCancel([self] {
            if (self) self->fail(std::make_exception_ptr(UpdateCancelled()));
        });
        // The token may have been cancelled before the start; the listener has then already ended
        // the run.
        if (!ended_) attempt();
    }

private:
    void attempt() {
        if (ended_) return;
        if (cancel_->isCancelled()) return fail(std::make_exception_ptr(UpdateCancelled()));
        QNetworkRequest request(url_);
        // Redirects are followed only to the same scheme, host and port.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(5);
        // Offsets count from zero: with 1000 bytes received, "bytes=1000-" asks for everything
        // from the 1001st byte on.
        if (received_ > 0) request.setRawHeader("range", "bytes=" + QByteArray::number(qint64(received_)) + "-");
        headersRead_ = false;
        resumed_ = false;
        reply_ = manager_->get(request);
        QNetworkReply* reply = reply_;
        connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& to) {
            // The target may be relative, so it is resolved before the comparison. A missing port
            // counts as the scheme's default, so an https address without a port equals one with
            // 443.
            const QUrl target = url_.resolved(to);
            if (target.scheme() == url_.scheme() && target.host() == url_.host() &&
                target.port(url_.scheme() == QStringLiteral("https") ? 443 : 80) ==
                    url_.port(url_.scheme() == QStringLiteral("https") ? 443 : 80)) {
                // Under this policy the reply waits for the signal before it follows the redirect.
                Q_EMIT reply->redirectAllowed();
                return;
            }
            // A refused redirect ends the download without a retry, since the next attempt would
            // most likely be sent the same way.
            fail(std::make_exception_ptr(UpdateDownloadFailed(QStringLiteral("redirect to another host refused"))));
        });
        connect(reply, &QNetworkReply::readyRead, this, [this, reply] { readBody(reply); });
        connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
    }

    // The answer's status and length, once per attempt; false when the
    // download ended on them.
    bool readHeaders(QNetworkReply* reply) {
        if (headersRead_) return true;
        const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // True with no file open: readBody() then stops at its own check of file_, and finished()
        // handles the error.
        if (!statusValue.isValid()) return true;  // no answer yet: a network failure
        const int status = statusValue.toInt();
        // A redirect being followed: the answer that counts comes after it.
        if (status >= 300 && status < 400 && reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
            return false;
        // Set only after the redirect check, so the answer behind a redirect is still read.
        headersRead_ = true;
        const QByteArray range = reply->rawHeader("content-range");
        // A resume is accepted only if the server continues exactly where the count stands. With
        // 1000 of 5000 bytes received, "bytes 1000-4999/5000" fits. A 206 that starts elsewhere is
        // neither a resume nor a 200, and ends the download below.
        resumed_ = status == 206 && received_ > 0 &&
                   range.startsWith("bytes " + QByteArray::number(qint64(received_)) + "-");
        if (!resumed_) {
            // Any other status is final and is not retried, whether it is 404 or 503.
            if (status != 200) {
                fail(std::make_exception_ptr(UpdateDownloadFailed(QStringLiteral("HTTP ") + QString::number(status))));
                return false;
            }
            // A plain 200 sends the whole package again, even if a range was asked for. Digest and
            // count start over, and the file is truncated below to match.
            hash_.reset();
            received_ = 0;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // The length covers only what this answer sends: for a package of 5000 bytes with 1000
        // received it must be 4000. An answer without a length passes, and the byte count decides
        // later.
        if (length.isValid() && length.toLongLong() >= 0 && length.toLongLong() != size_ - received_) {
            fail(std::make_exception_ptr(UpdateDownloadFailed(QString::number(received_ + length.toLongLong()) +
                                                              QStringLiteral(" bytes instead of ") +
                                                              QString::number(size_))));
            return false;
        }
        file_ = std::make_unique<QFile>(path_);
        const QIODevice::OpenMode mode = resumed_ ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate);
        // A file that cannot be opened counts as a failed attempt, so it is tried again after the
        // pause.
        if (!file_->open(mode)) {
            attemptFailed(QStringLiteral("cannot write ") + path_);
            return false;
        }
        return true;
    }

    void readBody(QNetworkReply* reply) {
        // A signal from a reply that has been given up must not add bytes to the current attempt.
        if (ended_ || reply != reply_) return;
        if (!readHeaders(reply) || ended_) return;
        if (!file_) return;
        while (reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(64 * 1024);
            if (chunk.isEmpty()) break;
            if (cancel_->isCancelled()) return fail(std::make_exception_ptr(UpdateCancelled()));
            received_ += chunk.size();
            // Checked before hashing and writing, so a server that sends too much cannot fill the
            // disk past the announced size.
            if (received_ > size_)
                return fail(std::make_exception_ptr(
                    UpdateDownloadFailed(QStringLiteral("more than ") + QString::number(size_) + QStringLiteral(" bytes"))));
            hash_.addData(chunk);
            if (file_->write(chunk) != chunk.size()) {
                received_ -= chunk.size();
                return attemptFailed(QStringLiteral("cannot write ") + path_);
            }
            if (onProgress_) onProgress_(received_);
        }
    }

    void finished(QNetworkReply* reply) {
        if (ended_ || reply != reply_) return;
        // The rest of the body (or, for an empty one, the status) first.
        if (reply->error() == QNetworkReply::NoError || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            // This also handles an error status with an empty body, for which readyRead may never
            // come: readHeaders() then reports it as final instead of it being retried like a lost
            // connection.
            readBody(reply);
            if (ended_) return;
        }
        // Cleared first, so attemptFailed() does not abort a reply that is already over. It is
        // deleted later because this runs inside its own signal.
        reply_ = nullptr;
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError && !headersRead_) return attemptFailed(reply->errorString());
        if (reply->error() != QNetworkReply::NoError) return attemptFailed(reply->errorString());
        if (cancel_->isCancelled()) return fail(std::make_exception_ptr(UpdateCancelled()));
        // Closed before the result is announced, so the caller does not open a package with data
        // still buffered.
        closeFile();
        if (received_ == size_) return complete();
        // The reply ended without an error but short of the size, for example when no length was
        // given. The next attempt asks for the rest.
        attemptFailed(QStringLiteral("ended early"));
    }

    void closeFile() {
        if (!file_) return;
        file_->flush();
        file_->close();
        file_.reset();
    }

    void attemptFailed(const QString& error) {
        if (ended_) return;
        if (reply_) {
            QNetworkReply* reply = std::exchange(reply_, nullptr);
            // abort() emits finished, so the signals are cut first; otherwise finished() would run
            // again in the middle of this clean-up.
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
        closeFile();
        if (cancel_->isCancelled()) return fail(std::make_exception_ptr(UpdateCancelled()));
        // Only attempts that get no further than any before count towards the limit. Breaking off
        // at 1000 and then at 3000 bytes keeps the counter at 0; breaking off at 3000 again makes
        // it 1. A slow but advancing download may therefore go on through many breaks.
        if (received_ > best_) {
            failures_ = 0;
            best_ = received_;
        } else if (++failures_ >= HttpUpdateDownloader::kFailuresInARow) {
            return fail(std::make_exception_ptr(UpdateDownloadFailed(error)));
        }
        retry_ = clock_->startTimer(retryDelay_, [this] {
            retry_.reset();
            attempt();
        });
    }

    void complete() {
        ended_ = true;
        // Not at once: this runs inside a signal of one of its replies.
        if (manager_) manager_.release()->deleteLater();
        // Comes last, because the waiting download() may now go on and destroy this run. toHex()
        // gives lower-case digits.
        done.complete(DownloadedUpdate{path_, received_, QString::fromLatin1(hash_.result().toHex())});
    }

    void fail(std::exception_ptr error) {
        if (ended_) return;
        // Set before the clean-up, so whatever that sets off finds the run ended and cannot settle
        // the result twice.
        ended_ = true;
        retry_.reset();
        if (reply_) {
            QNetworkReply* reply = std::exchange(reply_, nullptr);
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
        closeFile();
        // A partial package is of no use once the run is over, because the next download starts
        // with an empty folder.
        QFile::remove(path_);
        // A cancellation outranks the error that happened to come with it, so the caller does not
        // report a failure the user caused.
        if (cancel_->isCancelled()) error = std::make_exception_ptr(UpdateCancelled());
        // The manager goes once the aborted reply has let go of it.
        if (manager_) manager_.release()->deleteLater();
        done.fail(error);
    }

    QUrl url_;
    QString path_;
    std::int64_t size_;
    std::shared_ptr<UpdateCancel> cancel_;
    std::function<void(std::int64_t)> onProgress_;
    std::shared_ptr<Clock> clock_;
    std::chrono::milliseconds retryDelay_;
    QCryptographicHash hash_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    QNetworkReply* reply_ = nullptr;
    // Open only from the accepted headers until the end of an attempt; null tells readBody() there
    // is nowhere to write.
    std::unique_ptr<QFile> file_;
    std::unique_ptr<TimerHandle> retry_;
    // Bytes counted for the file so far, and the offset at which the next attempt resumes.
    std::int64_t received_ = 0;
    // The furthest offset at which an attempt has broken off. It is not lowered when a full answer
    // restarts the count, so repeating old ground is no progress.
    std::int64_t best_ = 0;
    int failures_ = 0;
    bool headersRead_ = false;
    bool resumed_ = false;
    bool ended_ = false;
};

} // namespace

// The folder is a function so that it is asked for at each download and not when the downloader is
// made. Without a clock the system's is used.
HttpUpdateDownloader::HttpUpdateDownloader(std::function<QString()> folder, std::shared_ptr<Clock> clock,
                                           std::chrono::milliseconds retryDelay)
    : folder_(std::move(folder)), clock_(std::move(clock)), retryDelay_(retryDelay) {
    if (!clock_) clock_ = SystemClock::shared();
}

QCoro::Task<DownloadedUpdate> HttpUpdateDownloader::download(QString url, std::shared_ptr<UpdateCancel> cancel,
                                                             std::int64_t size,
                                                             std::function<void(std::int64_t)> onProgress) {
    if (!cancel) cancel = std::make_shared<UpdateCancel>();
    // Refused before the folder is touched. The exception reaches the caller when it awaits the
    // task.
    if (size <= 0 || size > kMaxUpdateSize)
        throw UpdateDownloadFailed(QStringLiteral("size ") + QString::number(size) + QStringLiteral(" refused"));
    const QString folder = folder_() + QStringLiteral("/updates");
    // Never continue a file of an earlier attempt or run.
    QDir(folder).removeRecursively();
    if (!makeFolder(folder, FileAccess::owner)) throw UpdateDownloadFailed(QStringLiteral("cannot create ") + folder);
    // The name is fixed for each package type, so nothing from the server's address ends up in the
    // path.
    const QString path = folder + u'/' + updateFileName(url);
    auto run = std::make_unique<UpdateDownloadRun>(QUrl(url.trimmed()), path, size, cancel, std::move(onProgress), clock_,
                                                   retryDelay_);
    Completion<DownloadedUpdate> done = run->done;
    run->start();
    // A named local: the run lives until the wait is over.
    auto waiting = done.wait();
    DownloadedUpdate result = co_await std::move(waiting);
    co_return result;
}

QCoro::Task<void> HttpUpdateDownloader::discard(QString path) {
    // A file that is already gone is no error here: the result of the removal is ignored.
    QFile::remove(path);
    co_return;
}

const Provider<std::shared_ptr<UpdateDownloader>> updateDownloaderProvider(
    QStringLiteral("updateDownloaderProvider"), [](Ref& ref) -> std::shared_ptr<UpdateDownloader> {
        return std::make_shared<HttpUpdateDownloader>([] { return AppPlaces::cacheSubfolder(QStringLiteral("tmp")); },
                                                      ref.read(clockProvider));
    });

} // namespace tolm
