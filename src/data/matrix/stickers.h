#pragma once
// Stickers and GIFs on the chat service: the user's sticker shelf in the
// global account data ("com.vantor.stickers"), and the sticker and GIF
// messages as each kind of chat takes them; the sticker catalogue, its packs
// and the GIF configuration handed on to the sticker API client.

#include "base/task_scope.h"
#include "content/message_content.h"
#include "content/model_enums.h"
#include "content/stickers.h"
#include "data/matrix/part.h"
#include "data/ops/sticker_catalog_ops.h"
#include "data/ops/sticker_ops.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <utility>

namespace tolm::mx {
class Event;
class Room;
using EventPtr = std::shared_ptr<const Event>;
} // namespace tolm::mx

namespace tolm {

inline constexpr const char* kStickerShelfType = "com.vantor.stickers";

// The shelf in a shelf document; every unreadable part reads as empty.
StickerShelf stickerShelfOf(const nlohmann::json& document);
// The six keys of the shelf laid over a copy of the current document, so
// that keys another client wrote survive.
nlohmann::json stickerShelfDocument(const StickerShelf& shelf, const nlohmann::json& current);

// One favourite sticker as the shelf keeps it; none for an entry that
// lacks its pack, id or an mxc address.
std::optional<Sticker> favedStickerOf(const nlohmann::json& entry);
nlohmann::json favedStickerJson(const Sticker& sticker);

QString stickerKindName(StickerKind kind);

// The larger side scaled to 256, the other keeping the ratio; none unless
// both sides are known and positive.
std::optional<std::pair<int, int>> stickerDisplaySize(std::optional<int> width, std::optional<int> height);

// The m.sticker content for a chat of that network (vantor: own chats).
// WhatsApp and Instagram get a still thumbnail where they cannot show the
// sticker itself.
nlohmann::json stickerContent(const Sticker& sticker, ChatNetwork network);
// The m.room.message content of a GIF.
nlohmann::json gifContent(const WebGif& gif);
// Adds the link form Telegram shows as an animation: one anchor to the mp4.
void addGifLinkFormat(nlohmann::json& content, const WebGif& gif);

} // namespace tolm

namespace tolm::matrix_service {

class Stickers final : public Part, public StickerOps, public StickerCatalogOps {
public:
    explicit Stickers(Core& shared, std::shared_ptr<mx::Client> client);
    ~Stickers();

    // The last saved shelf until the server echoes it, else the account data's.
    QCoro::Task<StickerShelf> stickerShelf() override;
    // Guarded; signed out: signInRejected.
    QCoro::Task<void> saveStickerShelf(StickerShelf shelf) override;
    // Guarded for the chat; a chat the client does not have sends nothing.
    QCoro::Task<void> sendSticker(QString chatId, Sticker sticker, std::optional<QString> replyToId) override;
    QCoro::Task<void> sendGif(QString chatId, WebGif gif, std::optional<QString> replyToId) override;

    // The sticker API client's answers and failures ("stickers: ...").
    QCoro::Task<StickerCatalog> stickerCatalog() override;
    QCoro::Task<StickerPackState> stickerPack(QString name) override;
    QCoro::Task<StickerPackState> addStickerPack(QString linkOrName) override;
    QCoro::Task<std::map<QString, Sticker>> animatedEmojiStickers() override;
    QCoro::Task<GifConfig> gifConfig(bool refresh = false) override;

private:
    QCoro::Task<void> save(StickerShelf shelf);
    QCoro::Task<void> send(QString chatId, QString type, nlohmann::json content, std::optional<QString> replyToId);
    QCoro::Task<void> sendNow(QString chatId, QString type, nlohmann::json content,
                              std::optional<QString> replyToId);

    // The shelf saved last and the account-data event that was current then.
    std::optional<StickerShelf> savedShelf_;
    mx::EventPtr savedOver_;
    TaskScope tasks_;
};

} // namespace tolm::matrix_service
