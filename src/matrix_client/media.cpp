/*
 * Downloads and uploads media through MatrixApi and reads what comes back. Each transfer first
 * turns its MediaOptions into RequestOptions; a download then packs the answer's body, type and
 * file name into a MediaFile, while an upload reads the new content URI from JSON. Values given by
 * the server are checked on the way in: the URI against a fixed form, the upload size as a
 * non-negative integer. Only the config cache keeps state between calls, holding the first
 * successful answer.
 */
#include "matrix_client/media.h"

#include "matrix_client/api.h"
#include "matrix_client/json_fields.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/ordered_request.h"
#include "platform/files.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace tolm::mx {


namespace {

// Moves saveTo, progress and abort out of options, so one MediaOptions serves one request. An
// upload takes no saveTo, maxSize or expectedSize from it.
RequestOptions requestOptions(MediaOptions& options, bool upload) {
    RequestOptions out;
    out.timeout = options.timeout;
    // Files are large and may come slowly; they have their own caps.
    out.deadline = std::chrono::hours(1);
    if (!upload) {
        out.saveTo = std::move(options.saveTo);
        // Tests out.saveTo, as options.saveTo has just been moved from. maxSize can only lower the
        // cap: without a file, 10 MiB holds as given, but 200 MiB is cut to the 100 MiB of
        // kMaxMediaBody.
        out.maxBodySize = out.saveTo.isEmpty() ? kMaxMediaBody : kMaxMediaFile;
        if (options.maxSize > 0) out.maxBodySize = std::min(out.maxBodySize, options.maxSize);
        out.expectedSize = options.expectedSize;
    }
    if (upload)
        out.uploadProgress = std::move(options.progress);
    else
        out.downloadProgress = std::move(options.progress);
    out.abort = std::move(options.abort);
    return out;
}

MediaFile fileOf(const HttpResponse& response) {
    MediaFile file;
    // QtHttpClient leaves the body of a saved 2xx answer empty, so data is empty then and the
    // bytes are in the file.
    file.data = response.body;
    file.contentType = response.header("Content-Type");
    file.fileName = contentDispositionFileName(response.header("Content-Disposition"));
    return file;
}

} // namespace

std::optional<MxcUri> MxcUri::parse(const QString& text) {
    // Server name per the Matrix server-name grammar; media ids as servers hand them out.
    static const QRegularExpression form(QStringLiteral(
        "^mxc://((?:[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)*|\\[[0-9A-Fa-f:.]+\\])(?::[0-9]{1,5})?)/([A-Za-z0-9_-]+)$"));
    const auto m = form.match(text);
    if (!m.hasMatch() || m.captured(1).size() > 255)
        return std::nullopt;
    return MxcUri{m.captured(1), m.captured(2)};
}

QString MxcUri::toString() const {
    return QStringLiteral("mxc://") + serverName + QLatin1Char('/') + mediaId;
}

// Tries three forms in order and takes the first that matches: filename* with a charset, a quoted
// filename, then a bare one. A header with both filename* and filename therefore yields the
// former, wherever it stands. No match, or a name of spaces only, gives an empty string.
QString contentDispositionFileName(const QByteArray& header) {
    if (header.isEmpty())
        return {};
    const QString text = QString::fromLatin1(header);
    static const QRegularExpression extended(
        QStringLiteral("filename\\*\\s*=\\s*([A-Za-z0-9_-]+)'[^']*'([^;\\s]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression quoted(QStringLiteral("(?:^|;)\\s*filename\\s*=\\s*\"((?:[^\"\\\\]|\\\\.)*)\""),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression plain(QStringLiteral("(?:^|;)\\s*filename\\s*=\\s*([^;\\s\"]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString name;
    if (const auto m = extended.match(text); m.hasMatch()) {
        const QByteArray bytes = QByteArray::fromPercentEncoding(m.captured(2).toLatin1());
        // UTF-8''na%C3%AFve.txt becomes "naïve.txt"; a charset other than utf-8 is read as
        // Latin-1.
        name = m.captured(1).compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0
                   ? QString::fromUtf8(bytes)
                   : QString::fromLatin1(bytes);
    } else if (const auto q = quoted.match(text); q.hasMatch()) {
        // Latin-1 maps each byte to one character, so match positions in text are also byte
        // offsets in header. The raw bytes are cut out there and decoded as UTF-8, which keeps
        // non-ASCII names intact. Unescaping comes after: a\"b turns into a"b.
        name = QString::fromUtf8(header.mid(q.capturedStart(1), q.capturedLength(1)));
        name.replace(QRegularExpression(QStringLiteral("\\\\(.)")), QStringLiteral("\\1"));
    } else if (const auto p = plain.match(text); p.hasMatch()) {
        name = QString::fromUtf8(QByteArray::fromPercentEncoding(p.captured(1).toLatin1()));
    }
    if (name.trimmed().isEmpty())
        return {};
    // The name is the server's choice, so it passes through safeFileName before a caller gets it.
    return safeFileName(name);
}

QCoro::Task<MediaFile> downloadMedia(MatrixApi& api, MxcUri mxc, MediaOptions options) {
    const HttpResponse response = co_await api.requestRaw(
        "GET", ApiPath::media() / "download" / mxc.serverName / mxc.mediaId, {}, {}, {},
        requestOptions(options, false));
    co_return fileOf(response);
}

QCoro::Task<MediaFile> downloadThumbnail(MatrixApi& api, MxcUri mxc, int width, int height,
                                         ThumbnailMethod method, bool animated, MediaOptions options) {
    Query query{{QStringLiteral("width"), QString::number(width)},
                {QStringLiteral("height"), QString::number(height)},
                {QStringLiteral("method"),
                 method == ThumbnailMethod::crop ? QStringLiteral("crop") : QStringLiteral("scale")}};
    if (animated)
        query.emplace_back(QStringLiteral("animated"), QStringLiteral("true"));
    const HttpResponse response = co_await api.requestRaw(
        "GET", ApiPath::media() / "thumbnail" / mxc.serverName / mxc.mediaId, std::move(query), {}, {},
        requestOptions(options, false));
    co_return fileOf(response);
}

QCoro::Task<MxcUri> uploadMedia(MatrixApi& api, QByteArray data, QByteArray contentType,
                                QString fileName, MediaOptions options) {
    Query query;
    if (!fileName.isEmpty())
        query.emplace_back(QStringLiteral("filename"), fileName);
    if (contentType.isEmpty())
        contentType = QByteArrayLiteral("application/octet-stream");
    const HttpResponse response =
        co_await api.requestRaw("POST", ApiPath("/_matrix/media/v3") / "upload", std::move(query),
                                std::move(data), contentType, requestOptions(options, true));
    const nlohmann::json answer = parseAnswer(response);
    const QString uri = fields::textOr(answer, "content_uri");
    auto mxc = MxcUri::parse(uri);
    // Covers a missing or mistyped content_uri as well, as textOr then gives an empty text, which
    // does not parse.
    if (!mxc)
        throw MatrixException::malformed(QStringLiteral("The upload answer has no valid content URI"),
                                         response.status);
    co_return *mxc;
}

QCoro::Task<MediaConfig> getMediaConfig(MatrixApi& api) {
    MediaConfig config;
    config.raw = co_await api.request("GET", ApiPath::media() / "config");
    // A missing, negative or non-integer size is not taken over, while 0 is; raw keeps the answer
    // as it came.
    if (auto size = fields::integer(config.raw, "m.upload.size"); size && *size >= 0)
        config.uploadSize = size;
    co_return config;
}

QCoro::Task<MediaConfig> MediaConfigCache::get(MatrixApi& api) {
    if (cached_) {
        // A copy: QCoro 0.8 moves a returned non-local out of its source.
        MediaConfig kept = *cached_;
        co_return kept;
    }
    // cached_ is set only after the answer is in: a failed request throws past it and the next
    // call asks again. Calls that overlap before the first answer each send their own request.
    MediaConfig config = co_await getMediaConfig(api);
    cached_ = config;
    co_return config;
}

QCoro::Task<nlohmann::json> previewUrl(MatrixApi& api, QString url, std::optional<qint64> ts) {
    Query query{{QStringLiteral("url"), url}};
    if (ts)
        query.emplace_back(QStringLiteral("ts"), QString::number(*ts));
    nlohmann::json answer = co_await api.request("GET", ApiPath::media() / "preview_url", std::move(query));
    // Callers can look up keys without checking the type first: an answer such as null or a list
    // becomes an empty object.
    if (!answer.is_object())
        answer = nlohmann::json::object();
    co_return answer;
}

} // namespace tolm::mx
