#pragma once
// Sending what was chosen in the sticker and GIF pages: through the chat
// service, the sticker then recorded as recently used and the GIF reported
// to the GIF service. Neither is sent unless it is of its form: a sticker
// with an "mxc://" file, a GIF whose video is an https address of the GIF
// service's media hosts.

#include "base/registry/registry.h"
#include "content/stickers.h"
#include "data/group_ref.h"
#include "data/gif_client.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace tolm {

class ChatService;
class GifPictures;
class StickerSource;

namespace mx {
class HttpClient;
}

bool sendableSticker(const Sticker& sticker);
bool sendableGif(const Gif& gif);

// A sticker or GIF that is not of its form fails with unknown and sends nothing.
QCoro::Task<void> sendPanelSticker(GroupRef<StickerOps> stickers, std::shared_ptr<StickerSource> source,
                                   QString chatId, Sticker sticker, std::optional<QString> replyToId = std::nullopt);
QCoro::Task<void> sendPanelGif(GroupRef<StickerOps> stickers, std::shared_ptr<GifSource> gifs, QString chatId,
                               Gif gif, QString query, std::optional<QString> replyToId = std::nullopt);

// As above; a failure is shown in a snack bar on snackHost instead of passed on.
QCoro::Task<void> sendPanelStickerTold(GroupRef<StickerOps> stickers, std::shared_ptr<StickerSource> source,
                                       QString chatId, Sticker sticker, QPointer<QWidget> snackHost);
QCoro::Task<void> sendPanelGifTold(GroupRef<StickerOps> stickers, std::shared_ptr<GifSource> gifs, QString chatId,
                                   Gif gif, QString query, QPointer<QWidget> snackHost);

// The GIF client over the chat service's GIF configuration.
std::shared_ptr<KlipyClient> makeGifSource(std::shared_ptr<ChatService> service, std::shared_ptr<mx::HttpClient> http);

// The outside GIF service as the panel's GIF page and the inline "@gif"
// results both use it: one client, whose pages are kept, and one cache of
// tile pictures, over one HTTP client.
struct GifService {
    std::shared_ptr<GifSource> source;
    std::shared_ptr<GifPictures> pictures;
};
// Over the chat service of ref (a new service brings a new client, the old
// one closed), through http.
GifService gifServiceOf(Ref& ref, std::shared_ptr<mx::HttpClient> http);
// None (no GIFs offered) until the composition root binds gifServiceOf.
extern const Provider<GifService> gifServiceProvider;

} // namespace tolm
