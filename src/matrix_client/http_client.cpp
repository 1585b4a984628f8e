#include "matrix_client/http_client.h"

#include "matrix_client/matrix_error.h"

#include <algorithm>
#include <limits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QCoroNetworkReply>

namespace tolm::mx {

namespace {

QByteArray findHeader(const HttpHeaders& headers, const QByteArray& name) {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

// Whether the reply's error is only what its status says: Qt names an error
// status (400 and up) by an error of its own once the body is read, and a
// refused redirect by another. Any other error is a transfer that failed,
// whatever the status.
bool answered(int status, QNetworkReply::NetworkError error) {
    if (error == QNetworkReply::NoError) return true;
    if (status >= 300 && status < 400)
        return error == QNetworkReply::InsecureRedirectError || error == QNetworkReply::TooManyRedirectsError;
    if (status < 400) return false;
    switch (error) {
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

} // namespace

void HttpAbort::abort() {
    if (aborted_) return;
    aborted_ = true;
    if (auto fn = std::exchange(onAbort_, nullptr)) fn();
}

void HttpAbort::onAbort(std::function<void()> fn) {
    if (aborted_) {
        if (fn) fn();
        return;
    }
    onAbort_ = std::move(fn);
}

QByteArray HttpRequest::header(const QByteArray& name) const { return findHeader(headers, name); }
QByteArray HttpResponse::header(const QByteArray& name) const { return findHeader(headers, name); }

QtHttpClient::QtHttpClient() : manager_(std::make_unique<QNetworkAccessManager>()) {
    // Never carry the Authorization header to another host.
    manager_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

QtHttpClient::~QtHttpClient() = default;

QCoro::Task<HttpResponse> QtHttpClient::send(HttpRequest request) {
    if (request.abort && request.abort->aborted())
        throw MatrixException::network(QStringLiteral("Request cancelled"));

    QNetworkRequest qr(request.url);
    for (const auto& [name, value] : request.headers) qr.setRawHeader(name, value);
    // A file is taken as the server keeps it: Qt drops the length of a body
    // it decompresses, and so takes one cut short for whole.
    if (!request.saveTo.isEmpty() && request.header("Accept-Encoding").isEmpty())
        qr.setRawHeader("Accept-Encoding", "identity");
    if (request.timeout.count() > 0) qr.setTransferTimeout(int(request.timeout.count()));
    qr.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    QPointer<QNetworkReply> reply;
    if (request.bodyFrom) {
        std::unique_ptr<QIODevice> device = request.bodyFrom();
        if (!device || !device->isOpen()) throw MatrixException::local(QStringLiteral("Cannot read the body"));
        qr.setHeader(QNetworkRequest::ContentLengthHeader, device->size());
        reply = manager_->sendCustomRequest(qr, request.method, device.get());
        // The device lives as long as the reply that reads it.
        device.release()->setParent(reply);
    } else if (request.body.isEmpty() && (request.method == "GET" || request.method == "DELETE"))
        reply = manager_->sendCustomRequest(qr, request.method);
    else
        reply = manager_->sendCustomRequest(qr, request.method, request.body);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(
        reply.data(), [](QNetworkReply* r) { r->deleteLater(); });
    reply->setReadBufferSize(kReadBuffer);

    if (request.uploadProgress)
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                         [fn = request.uploadProgress](qint64 done, qint64 total) { fn(done, total); });
    if (request.downloadProgress)
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [fn = request.downloadProgress](qint64 done, qint64 total) { fn(done, total); });
    if (request.abort)
        request.abort->onAbort([reply] {
            if (reply) reply->abort();
        });

    // The body is taken as it comes, so that its size is known all along:
    // past the cap the request stops, in memory or on disk.
    struct Intake {
        qint64 max = kMaxJsonBody;
        qint64 taken = 0;
        QByteArray body;
        std::unique_ptr<QFile> file;
        qint64 expected = -1;
        bool tooLarge = false;
        bool longer = false;
        bool failedWrite = false;
        bool pastDeadline = false;
        bool encoded = false;
        bool headSeen = false;
        bool streamed = false;  // a 2xx body that goes to onChunk
    };
    auto intake = std::make_shared<Intake>();
    if (request.maxBodySize > 0) intake->max = request.maxBodySize;
    intake->expected = request.expectedSize;
    if (!request.saveTo.isEmpty()) {
        QDir().mkpath(QFileInfo(request.saveTo).absolutePath());
        intake->file = std::make_unique<QFile>(request.saveTo + QStringLiteral(".part"));
        if (!intake->file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw MatrixException::local(QStringLiteral("Cannot write the download"));
    }
    // The head is told once, whichever signal shows it first.
    auto head = [intake, r = reply.data(), onHead = request.onHead, streaming = bool(request.onChunk)] {
        if (intake->headSeen) return;
        const QVariant code = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!code.isValid()) return;
        intake->headSeen = true;
        const int status = code.toInt();
        intake->streamed = streaming && status >= 200 && status < 300;
        if (onHead) {
            HttpHeaders headers;
            for (const auto& pair : r->rawHeaderPairs()) headers.push_back(pair);
            onHead(status, headers);
        }
    };
    auto take = [intake, head, r = reply.data(), onChunk = request.onChunk] {
        if (intake->tooLarge || intake->longer || intake->failedWrite || intake->encoded) return;
        head();
        const QByteArray chunk = r->readAll();
        if (intake->streamed) {
            if (!chunk.isEmpty()) onChunk(chunk);
            return;
        }
        intake->taken += chunk.size();
        if (intake->taken > intake->max) {
            intake->tooLarge = true;
            r->abort();
            return;
        }
        // Only a whole answer must have the announced length; an error
        // answer's body is read as it is.
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (intake->expected >= 0 && intake->taken > intake->expected && status >= 200 && status < 300) {
            intake->longer = true;
            r->abort();
            return;
        }
        if (!intake->file) {
            intake->body.append(chunk);
        } else if (intake->file->write(chunk) != chunk.size()) {
            intake->failedWrite = true;
            r->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [intake, head, r = reply.data()] {
        head();
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        if (!intake->streamed && length.isValid() && length.toLongLong() > intake->max) {
            intake->tooLarge = true;
            r->abort();
            return;
        }
        // A whole file in an encoding it was not asked in is not the file.
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray encoding = r->rawHeader("Content-Encoding").trimmed();
        if (intake->file && status >= 200 && status < 300 && !encoding.isEmpty()
            && encoding.compare("identity", Qt::CaseInsensitive) != 0) {
            intake->encoded = true;
            r->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    if (request.deadline.count() > 0) {
        auto* deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, reply, [intake, r = reply.data()] {
            intake->pastDeadline = true;
            r->abort();
        });
        deadline->start(std::clamp(request.deadline, std::chrono::milliseconds(1),
                                   std::chrono::milliseconds(std::numeric_limits<int>::max())));
    }
    // The part file goes unless the request succeeds.
    struct PartFile {
        Intake* intake;
        bool keep = false;
        ~PartFile() {
            if (intake->file && !keep) intake->file->remove();
        }
    } part{intake.get()};

    co_await reply.data();
    if (!reply) throw MatrixException::network(QStringLiteral("Request cancelled"));
    if (request.abort) request.abort->onAbort(nullptr);
    if (reply->isOpen() && !(request.abort && request.abort->aborted())) take();
    if (intake->tooLarge) throw MatrixException::network(QStringLiteral("The answer is too large"));
    if (intake->encoded) throw MatrixException::network(QStringLiteral("The answer came in an encoding not asked for"));
    if (intake->longer) throw MatrixException::network(QStringLiteral("The answer is longer than announced"));
    if (intake->failedWrite) throw MatrixException::local(QStringLiteral("Cannot write the download"));
    if (intake->pastDeadline) throw MatrixException::network(QStringLiteral("Request timed out"));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || reply->error() == QNetworkReply::OperationCanceledError
        || reply->error() == QNetworkReply::TimeoutError) {
        if (request.abort && request.abort->aborted())
            throw MatrixException::network(QStringLiteral("Request cancelled"));
        if (reply->error() == QNetworkReply::OperationCanceledError
            || reply->error() == QNetworkReply::TimeoutError)
            throw MatrixException::network(QStringLiteral("Request timed out"));
        // errorString() names the host and the failure, never the headers.
        throw MatrixException::network(reply->errorString());
    }
    // The status came but the body did not come whole: a connection cut in
    // the middle, a body that would not decompress, any fault of the transfer.
    if (!answered(status.toInt(), reply->error())) throw MatrixException::network(reply->errorString());

    const bool whole = status.toInt() >= 200 && status.toInt() < 300;
    if (whole && intake->expected >= 0 && intake->taken != intake->expected)
        throw MatrixException::network(QStringLiteral("The answer was cut short"));
    // A file written as it came must have the length the server announced.
    if (whole && intake->file) {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() != intake->taken)
            throw MatrixException::network(QStringLiteral("The answer was cut short"));
    }

    HttpResponse response;
    response.status = status.toInt();
    response.body = std::move(intake->body);
    for (const auto& pair : reply->rawHeaderPairs()) response.headers.push_back(pair);
    if (intake->file) {
        // Only a whole answer takes the file's name; an error answer's
        // body stays in memory for its reader.
        intake->file->close();
        if (response.status >= 200 && response.status < 300) {
            QFile::remove(request.saveTo);
            if (!intake->file->rename(request.saveTo))
                throw MatrixException::local(QStringLiteral("Cannot write the download"));
            part.keep = true;
        } else {
            QFile partial(intake->file->fileName());
            if (partial.open(QIODevice::ReadOnly)) response.body = partial.read(kMaxJsonBody);
        }
    }
    co_return response;
}

} // namespace tolm::mx
