#pragma once
// Authenticated media: download, thumbnails, upload, the media configuration
// and URL previews (/_matrix/client/v1/media/..., /_matrix/media/v3/upload).

#include <QByteArray>
#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tolm::mx {

class MatrixApi;
class HttpAbort;

// mxc://<server name>/<media id>
struct MxcUri {
    QString serverName;
    QString mediaId;

    // None unless the text is an mxc URI with a valid server name (host name,
    // IPv4 or [IPv6] with an optional port) and a media id of letters, digits,
    // "_" and "-".
    static std::optional<MxcUri> parse(const QString& text);
    QString toString() const;
    bool operator==(const MxcUri&) const = default;
};

struct MediaOptions {
    // Transfer time-out; zero means none.
    std::chrono::milliseconds timeout{0};
    std::function<void(qint64 done, qint64 total)> progress;
    std::shared_ptr<HttpAbort> abort;
    // A download goes to this file as it comes (data stays empty), within
    // kMaxMediaFile; else it is kept in memory within kMaxMediaBody.
    QString saveTo;
    // The length the file must have (the size its message announced); a
    // longer or shorter answer fails and keeps no file. Negative: any.
    qint64 expectedSize = -1;
    // A cap below the one of its kind (a picture read whole into memory
    // later): a longer answer fails and keeps no file. Zero: the kind's cap.
    qint64 maxSize = 0;
};

struct MediaFile {
    // Empty when the file was saved (MediaOptions::saveTo).
    QByteArray data;
    QByteArray contentType;
    // The name the server gave (Content-Disposition), reduced to a safe base
    // name; empty when it gave none.
    QString fileName;
};

// GET /_matrix/client/v1/media/download/{serverName}/{mediaId}.
QCoro::Task<MediaFile> downloadMedia(MatrixApi& api, MxcUri mxc, MediaOptions options = {});

enum class ThumbnailMethod { crop, scale };

// GET /_matrix/client/v1/media/thumbnail/{serverName}/{mediaId}?width&height&method[&animated].
QCoro::Task<MediaFile> downloadThumbnail(MatrixApi& api, MxcUri mxc, int width, int height,
                                         ThumbnailMethod method = ThumbnailMethod::scale,
                                         bool animated = false, MediaOptions options = {});

// POST /_matrix/media/v3/upload?filename=...; answers the content URI.
QCoro::Task<MxcUri> uploadMedia(MatrixApi& api, QByteArray data, QByteArray contentType,
                                QString fileName = {}, MediaOptions options = {});

struct MediaConfig {
    std::optional<qint64> uploadSize; // "m.upload.size" in bytes
    nlohmann::json raw = nlohmann::json::object();
};

// GET /_matrix/client/v1/media/config.
QCoro::Task<MediaConfig> getMediaConfig(MatrixApi& api);

// The media configuration asked once per login and kept: the owner of the
// session clears it when the login changes. A failed fetch keeps nothing.
class MediaConfigCache {
public:
    QCoro::Task<MediaConfig> get(MatrixApi& api);
    const std::optional<MediaConfig>& cached() const { return cached_; }
    void clear() { cached_.reset(); }

private:
    std::optional<MediaConfig> cached_;
};

// GET /_matrix/client/v1/media/preview_url?url=...[&ts=...]: the Open Graph
// data the server found ("og:title", "og:image", ...).
QCoro::Task<nlohmann::json> previewUrl(MatrixApi& api, QString url, std::optional<qint64> ts = std::nullopt);

// The file name of a Content-Disposition header (filename*= before
// filename=), reduced to a safe base name; empty when there is none.
QString contentDispositionFileName(const QByteArray& header);

} // namespace tolm::mx
