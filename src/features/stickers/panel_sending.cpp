/*
 * Checks a chosen sticker or GIF, sends it through the chat service and then tells the source it
 * came from. The check comes first, so a refused item reaches neither the service nor the source.
 * The telling comes last and its ChatException is dropped, so it cannot make a finished send look
 * failed. The Told variants wrap the plain ones and turn a ChatException into a snack bar, and the
 * rest builds the GIF client and its picture cache over one HTTP client.
 */
#include "features/stickers/panel_sending.h"

#include "content/emoji_refs.h"
#include "content/gif_media_hosts.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/ops/sticker_catalog_ops.h"
#include "data/ops/sticker_ops.h"
#include "data/providers.h"
#include "features/stickers/gif_page.h"
#include "features/stickers/sticker_source.h"
#include "matrix_client/http_client.h"
#include "widgets/snack_bar.h"

namespace tolm {

bool sendableSticker(const Sticker& sticker) {
    return !sticker.id.isEmpty() && mxcAddressOf(sticker.mxc).has_value();
}

// The video has to be on a media host, while the WebP and the still may be missing. One that is
// present with a foreign address refuses the whole GIF.
bool sendableGif(const Gif& gif) {
    const QStringList hosts = gifMediaHosts();
    return !gif.id.isEmpty() && isGifMediaUrl(gif.video.url, hosts) &&
           (!gif.webp || isGifMediaUrl(gif.webp->url, hosts)) && (!gif.still || isGifMediaUrl(gif.still->url, hosts));
}

QCoro::Task<void> sendPanelSticker(GroupRef<StickerOps> stickers, std::shared_ptr<StickerSource> source,
                                   QString chatId, Sticker sticker, std::optional<QString> replyToId) {
    if (!sendableSticker(sticker)) throw ChatException(ChatError::unknown, QStringLiteral("stickers: not a sticker"));
    auto sending = stickers->sendSticker(chatId, sticker, replyToId);
    co_await std::move(sending);
    if (source) {
        try {
            auto recording = source->used(sticker);
            co_await std::move(recording);
        } catch (const ChatException&) {
            // The sticker went; only its place among the recent ones is lost.
        }
    }
}

QCoro::Task<void> sendPanelGif(GroupRef<StickerOps> stickers, std::shared_ptr<GifSource> gifs, QString chatId,
                               Gif gif, QString query, std::optional<QString> replyToId) {
    if (!sendableGif(gif)) throw ChatException(ChatError::unknown, QStringLiteral("KLIPY: not a GIF"));
    auto sending = stickers->sendGif(chatId, gif.message(), replyToId);
    co_await std::move(sending);
    if (gifs) {
        try {
            auto reporting = gifs->shared(gif, query);
            co_await std::move(reporting);
        } catch (const ChatException&) {
            // The GIF went; the service only misses the report.
        }
    }
}

QCoro::Task<void> sendPanelStickerTold(GroupRef<StickerOps> stickers, std::shared_ptr<StickerSource> source,
                                       QString chatId, Sticker sticker, QPointer<QWidget> snackHost) {
    try {
        auto sending = sendPanelSticker(std::move(stickers), std::move(source), std::move(chatId), std::move(sticker));
        co_await std::move(sending);
    } catch (const ChatException& e) {
        // The host may have been destroyed during the wait; its QPointer is then null and the
        // failure goes unshown.
        if (snackHost) showChatError(snackHost, e);
    }
}

QCoro::Task<void> sendPanelGifTold(GroupRef<StickerOps> stickers, std::shared_ptr<GifSource> gifs, QString chatId,
                                   Gif gif, QString query, QPointer<QWidget> snackHost) {
    try {
        auto sending = sendPanelGif(std::move(stickers), std::move(gifs), std::move(chatId), std::move(gif), std::move(query));
        co_await std::move(sending);
    } catch (const ChatException& e) {
        if (snackHost) showChatError(snackHost, e);
    }
}

std::shared_ptr<KlipyClient> makeGifSource(std::shared_ptr<ChatService> service, std::shared_ptr<mx::HttpClient> http) {
    auto reader = [service](bool refresh) -> QCoro::Task<GifConfig> {
        // This copy sits in the coroutine's own frame, so the service outlives the wait even if
        // the lambda that captured it is gone.
        auto s = service;
        auto reading = s->stickerCatalogs().gifConfig(refresh);
        GifConfig config = co_await std::move(reading);
        co_return config;
    };
    return std::make_shared<KlipyClient>(std::move(reader), std::move(http));
}

GifService gifServiceOf(Ref& ref, std::shared_ptr<mx::HttpClient> http) {
    // http is copied here and moved only below, so the client and the pictures share it; moving it
    // here would leave the pictures a null pointer.
    auto client = makeGifSource(ref.watch(chatServiceProvider), http);
    // The callback holds the client as well, so it still exists to be closed when ref is disposed.
    ref.onDispose([client] { client->close(); });
    return GifService{client, std::make_shared<GifPictures>(GifPictures::httpFetch(std::move(http)))};
}

const Provider<GifService> gifServiceProvider(QStringLiteral("gifServiceProvider"), [](Ref&) { return GifService{}; });

} // namespace tolm
