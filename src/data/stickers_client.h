#pragma once
// Client of the service's sticker API and of the GIF service's configuration
// (/api/v1 on the chat host). Packs are kept for ten minutes and asked again
// with their ETag; the catalogue, the animated emoji and the GIF
// configuration once per token. A new token drops everything kept, and two
// callers asking for one path while its request runs share that request.

#include "base/clock.h"
#include "content/stickers.h"
#include "data/chat_exception.h"
#include "data/service_auth.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

namespace tolm {

namespace mx {
class HttpClient;
}

// Readers of the sticker API's answers; none for what is not of the form.
std::optional<Sticker> stickerOf(const nlohmann::json& value, const QString& pack,
                                 const std::optional<QString>& emoji = std::nullopt);
std::optional<StickerPack> stickerPackOf(const nlohmann::json& value, bool withStickers);
// "stickers: not an object" / "stickers: not a pack" for other answers.
StickerPackState stickerPackStateOf(const nlohmann::json& body);
// The configuration as the home server gives it; mediaHosts falls back to
// gifMediaHosts() (content/gif_media_hosts.h).
GifConfig gifConfigOf(const nlohmann::json& body);
// The GIF service's API base when the home server names none: under the GIF
// host of this run's settings (activeHosts) when one is set, else the
// service's own.
QUrl defaultGifApi();
// The base the GIF client asks: the configured one when https with a host.
QUrl gifApiOf(const GifConfig& config);

// The failure of a refused answer.
ChatException stickerRefusal(int status, const std::optional<nlohmann::json>& body);

class StickersClient final : public ServiceClient {
public:
    // Without an HTTP client or an address every request fails with network.
    StickersClient(AccessTokenSource token, std::shared_ptr<mx::HttpClient> http = nullptr, QUrl api = {},
                   Clock* clock = nullptr);
    ~StickersClient();

    // Posts a link (text holding "/" or ":") or a bare name.
    QCoro::Task<StickerPackState> add(QString text);
    QCoro::Task<StickerPackState> pack(QString name);
    QCoro::Task<StickerCatalog> catalog();
    QCoro::Task<std::map<QString, Sticker>> emoji();
    QCoro::Task<GifConfig> gifConfig(bool refresh = false);
    void clear();

    static constexpr std::chrono::seconds kPackAge{600};
    static constexpr std::chrono::seconds kTimeout{20};

private:
    struct State;
    struct Reply {
        int status = 0;
        std::optional<nlohmann::json> body;
        QByteArray etag;
    };
    QString token();
    QCoro::Task<nlohmann::json> cached(QStringList path, std::optional<std::chrono::seconds> age);
    static QCoro::Task<Reply> send(std::shared_ptr<State> state, QByteArray method, QStringList path, QString token,
                                   std::optional<nlohmann::json> body, QByteArray etag);
    static QCoro::Task<void> fetch(std::shared_ptr<State> state, QString key, QStringList path, QString token);

    std::shared_ptr<State> state_;
};

} // namespace tolm
