#pragma once
// Client of the outside GIF service: trending and search pages, the
// customer's recent GIFs and the share report, at the API base and with the
// app key the home server's configuration gives. Pages are kept for the
// client's life (dropped when the customer changes; a share drops the
// recent ones), and only files on the configured media hosts count.

#include "content/message_content.h"
#include "content/stickers.h"
#include "data/chat_exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

namespace mx {
class HttpClient;
}

struct Gif {
    QString id;
    QString slug;
    QString title;
    WebFile preview;  // small animated WebP for tiles
    WebFile video;    // the MP4 of the chosen size
    std::optional<WebFile> webp;
    std::optional<WebFile> still;
    std::optional<QByteArray> blur;

    bool operator==(const Gif& o) const { return id == o.id; }
    // The content a chat message carries.
    WebGif message() const;
};

struct GifResults {
    std::vector<Gif> gifs;
    int page = 1;
    bool hasNext = false;
};

class GifSource {
public:
    virtual ~GifSource() = default;
    virtual QCoro::Task<bool> available() = 0;
    virtual QCoro::Task<GifResults> trending(int page) = 0;
    virtual QCoro::Task<GifResults> search(QString query, int page) = 0;
    virtual QCoro::Task<GifResults> recent() = 0;
    virtual QCoro::Task<void> shared(Gif gif, QString query) = 0;
};

// One GIF item of an answer; none for an ad, an item without id or slug,
// or without a usable MP4 or preview on the given hosts.
std::optional<Gif> gifOf(const nlohmann::json& item, const QStringList& mediaHosts);
// The decoded content of a "data:" address; none for anything else.
std::optional<QByteArray> dataUriBytes(const nlohmann::json& value);
// The address for a tile: kept only on gifMediaHosts() (content/gif_media_hosts.h).
QUrl gifPictureAddress(const QString& address);

class KlipyClient final : public GifSource {
public:
    using ConfigReader = std::function<QCoro::Task<GifConfig>(bool refresh)>;
    KlipyClient(ConfigReader config, std::shared_ptr<mx::HttpClient> http);
    ~KlipyClient() override;

    QCoro::Task<bool> available() override;
    QCoro::Task<GifResults> trending(int page) override;
    QCoro::Task<GifResults> search(QString query, int page) override;
    QCoro::Task<GifResults> recent() override;
    QCoro::Task<void> shared(Gif gif, QString query) override;
    void close();

    static constexpr std::chrono::seconds kTimeout{15};
    static constexpr std::int64_t kLargestVideo = 1048576;

    // The address of a request: the base's scheme, host, port and path
    // segments, then the app key, then the segments.
    static QUrl urlOf(const GifConfig& config, const QStringList& segments);

private:
    struct State;
    struct Request {
        QByteArray method;
        QStringList segments;
        std::vector<std::pair<QString, QString>> query;  // in order, not yet encoded
        std::optional<nlohmann::json> body;
    };
    static QCoro::Task<GifConfig> settings(std::shared_ptr<State> state, bool refresh = false);
    static QCoro::Task<nlohmann::json> ask(std::shared_ptr<State> state, GifConfig config,
                                           std::function<Request(const GifConfig&)> build);
    static QCoro::Task<GifResults> page(std::shared_ptr<State> state, QString kind, QString query, int page);

    std::shared_ptr<State> state_;
};

} // namespace tolm
