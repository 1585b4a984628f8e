/*
 * Turns stickers and GIFs into Matrix event content and keeps the sticker shelf in the global
 * account data. The free functions convert between JSON and the model types: readers drop entries
 * they cannot use, and writers leave out optional values that are not set. Stickers builds on them
 * in two paths. A save lays the shelf over the current document and remembers it until the
 * account-data event changes; a send builds content for the network of the chat and goes through
 * send and sendNow into the shared send queue. The catalogue, pack, emoji and GIF configuration
 * calls go straight to core.stickers().
 */
#include "data/matrix/stickers.h"

#include "base/json_read.h"
#include "data/chat_exception.h"
#include "data/matrix/core.h"
#include "data/matrix/send_queue.h"
#include "data/stickers_client.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "base/event_types.h"

#include <cmath>

namespace tolm {

using Json = nlohmann::json;

namespace {

// Stricter than json::text: an empty string counts as missing, so favedStickerOf turns down an
// entry whose pack or id is empty just as it does one without the key.
std::optional<QString> nonEmpty(const Json& object, const char* key) {
    auto value = json::text(object, key);
    if (!value || value->isEmpty()) return std::nullopt;
    return value;
}

std::optional<int> side(const Json& object, const char* key) {
    const Json* value = json::member(object, key);
    if (!value) return std::nullopt;
    return json::checked<int>(*value);
}

// A missing key or a value that is no array reads as an empty list. Entries that are not strings,
// or are empty, are skipped and the rest keep their order: ["a", 5, "", "b"] gives a, b.
std::vector<QString> textsOf(const Json& document, const char* key) {
    std::vector<QString> out;
    const Json* list = json::member(document, key);
    if (!list || !list->is_array()) return out;
    for (const auto& entry : *list)
        if (entry.is_string() && !entry.get_ref<const std::string&>().empty())
            out.push_back(QString::fromStdString(entry.get<std::string>()));
    return out;
}

// An entry counts only with both pack and id present; one that has just one of them is skipped
// without affecting its neighbours.
std::vector<StickerRef> refsOf(const Json& document, const char* key) {
    std::vector<StickerRef> out;
    const Json* list = json::member(document, key);
    if (!list || !list->is_array()) return out;
    for (const auto& entry : *list) {
        auto pack = json::text(entry, "pack");
        auto id = json::text(entry, "id");
        if (pack && id) out.push_back({*pack, *id});
    }
    return out;
}

bool isMxc(const QString& address) { return address.startsWith(QLatin1String("mxc://")); }

// The mxc address is the one required field: without it, or with another scheme, there is no file
// at all. Other missing fields stay none, and mediaFileJson then leaves their keys out again.
std::optional<MediaFile> mediaFileOf(const Json& object) {
    auto mxc = json::text(object, "mxc");
    if (!mxc || !isMxc(*mxc)) return std::nullopt;
    MediaFile file;
    file.mxc = *mxc;
    file.mimeType = json::text(object, "mimetype");
    file.width = side(object, "w");
    file.height = side(object, "h");
    file.size = json::integer(object, "size");
    return file;
}

// For an optional QString both overloads fit and this non-template one wins, which matters because
// the JSON library takes std::string, not QString. In both, an unset value leaves the key absent
// instead of writing null.
void putKnown(Json& out, const char* key, const std::optional<QString>& value) {
    if (value) out[key] = value->toStdString();
}

template <class N>
void putKnown(Json& out, const char* key, const std::optional<N>& value) {
    if (value) out[key] = *value;
}

Json mediaFileJson(const MediaFile& file) {
    Json out = {{"mxc", file.mxc.toStdString()}};
    putKnown(out, "mimetype", file.mimeType);
    putKnown(out, "size", file.size);
    putKnown(out, "w", file.width);
    putKnown(out, "h", file.height);
    return out;
}

// Starts from Json::array() so that an empty list is stored as []; a default-constructed Json
// would be written as null.
Json refsJson(const std::vector<StickerRef>& refs) {
    Json out = Json::array();
    for (const auto& r : refs) out.push_back({{"pack", r.pack.toStdString()}, {"id", r.id.toStdString()}});
    return out;
}

Json textsJson(const std::vector<QString>& texts) {
    Json out = Json::array();
    for (const auto& t : texts) out.push_back(t.toStdString());
    return out;
}

// Writes w and h as a pair or not at all, so info never carries one scaled side without the other.
void putDisplaySize(Json& info, std::optional<int> width, std::optional<int> height) {
    if (auto size = stickerDisplaySize(width, height)) {
        info["w"] = size->first;
        info["h"] = size->second;
    }
}

QString bodyOf(const Sticker& sticker) {
    return sticker.emoji.isEmpty() ? QStringLiteral("Sticker") : sticker.emoji;
}

Json webFileJson(const WebFile& file) {
    Json out = {{"url", file.url.toStdString()}};
    putKnown(out, "w", file.width);
    putKnown(out, "h", file.height);
    putKnown(out, "size", file.size);
    return out;
}

} // namespace

// These names go into the stored shelf and into sent events, and favedStickerOf compares against
// the same three strings, so a change here must be made there too. The return after the switch
// serves static_ and would also catch a value outside the enum.
QString stickerKindName(StickerKind kind) {
    switch (kind) {
    case StickerKind::animated: return QStringLiteral("animated");
    case StickerKind::video: return QStringLiteral("video");
    case StickerKind::static_: break;
    }
    return QStringLiteral("static");
}

// Only pack, id and the mxc address decide whether the entry is kept. A missing emoji becomes an
// empty string, which favedStickerJson leaves out again.
std::optional<Sticker> favedStickerOf(const Json& entry) {
    auto pack = nonEmpty(entry, "pack");
    auto id = nonEmpty(entry, "id");
    auto mxc = json::text(entry, "mxc");
    if (!pack || !id || !mxc || !isMxc(*mxc)) return std::nullopt;
    Sticker s;
    s.pack = *pack;
    s.id = *id;
    s.mxc = *mxc;
    s.emoji = json::text(entry, "emoji").value_or(QString());
    s.mimeType = json::text(entry, "mimetype");
    s.width = side(entry, "w");
    s.height = side(entry, "h");
    s.size = json::integer(entry, "size");
    // A recognised kind wins over the MIME type; only a missing or unknown one falls back to it.
    // An entry without kind but with video/webm reads as video, while kind "static" with
    // video/webm stays static. Comparing an unset optional with a string is simply false, so
    // neither field needs a check first.
    const auto kind = json::text(entry, "kind");
    if (kind == QLatin1String("static")) s.kind = StickerKind::static_;
    else if (kind == QLatin1String("animated")) s.kind = StickerKind::animated;
    else if (kind == QLatin1String("video")) s.kind = StickerKind::video;
    else if (s.mimeType == QLatin1String("application/x-tgsticker")) s.kind = StickerKind::animated;
    else if (s.mimeType == QLatin1String("video/webm")) s.kind = StickerKind::video;
    else s.kind = StickerKind::static_;
    if (const Json* thumb = json::member(entry, "thumbnail")) s.thumbnail = mediaFileOf(*thumb);
    if (const Json* webp = json::member(entry, "animated_webp")) s.animatedWebp = mediaFileOf(*webp);
    return s;
}

// Writes the keys favedStickerOf reads. The kind is written every time, so a stored sticker does
// not depend on the MIME fallback when read back.
Json favedStickerJson(const Sticker& s) {
    Json out = {{"pack", s.pack.toStdString()}, {"id", s.id.toStdString()}};
    if (!s.emoji.isEmpty()) out["emoji"] = s.emoji.toStdString();
    out["kind"] = stickerKindName(s.kind).toStdString();
    out["mxc"] = s.mxc.toStdString();
    putKnown(out, "mimetype", s.mimeType);
    putKnown(out, "size", s.size);
    putKnown(out, "w", s.width);
    putKnown(out, "h", s.height);
    if (s.thumbnail) out["thumbnail"] = mediaFileJson(*s.thumbnail);
    if (s.animatedWebp) out["animated_webp"] = mediaFileJson(*s.animatedWebp);
    return out;
}

StickerShelf stickerShelfOf(const Json& document) {
    StickerShelf shelf;
    if (!document.is_object()) return shelf;
    shelf.installed = textsOf(document, "installed");
    shelf.recent = refsOf(document, "recent");
    shelf.favorites = refsOf(document, "favorites");
    shelf.emoji = textsOf(document, "emoji");
    if (const Json* faved = json::member(document, "faved"); faved && faved->is_array())
        for (const auto& entry : *faved)
            if (auto s = favedStickerOf(entry)) shelf.faved.push_back(std::move(*s));
    return shelf;
}

Json stickerShelfDocument(const StickerShelf& shelf, const Json& current) {
    // The copy carries over the foreign keys; the lists below then replace the stored ones whole.
    // Nothing is merged, so an entry taken off the shelf also leaves the document. A current value
    // that is not an object is dropped.
    Json out = current.is_object() ? current : Json::object();
    out["v"] = 1;
    out["installed"] = textsJson(shelf.installed);
    out["recent"] = refsJson(shelf.recent);
    out["favorites"] = refsJson(shelf.favorites);
    out["emoji"] = textsJson(shelf.emoji);
    Json faved = Json::array();
    for (const auto& s : shelf.faved) faved.push_back(favedStickerJson(s));
    out["faved"] = std::move(faved);
    return out;
}

std::optional<std::pair<int, int>> stickerDisplaySize(std::optional<int> width, std::optional<int> height) {
    if (!width || !height || *width <= 0 || *height <= 0) return std::nullopt;
    // Kept as a double so the divisions below are not integer ones. 512 by 300 gives 256 by 150,
    // 512 by 333 gives 256 by 167 (from 166.5), and small stickers grow: 100 by 50 gives 256 by
    // 128.
    const double longer = std::max(*width, *height);
    // std::lround rounds halves away from zero.
    return std::pair<int, int>{int(std::lround(*width * 256.0 / longer)), int(std::lround(*height * 256.0 / longer))};
}

Json stickerContent(const Sticker& sticker, ChatNetwork network) {
    // True when the still thumbnail has to stand in for the sticker. Instagram gets it for
    // animated and video stickers; WhatsApp gets it for animated ones, and for video only when
    // there is no animated WebP. Without a thumbnail there is nothing to put in its place, so the
    // sticker takes the ordinary branch.
    const bool thumbnailOnly = (network == ChatNetwork::whatsapp || network == ChatNetwork::instagram) &&
                               sticker.thumbnail &&
                               (sticker.kind == StickerKind::animated ||
                                (sticker.kind == StickerKind::video &&
                                 (network == ChatNetwork::instagram || !sticker.animatedWebp)));
    Json content = {{"body", bodyOf(sticker).toStdString()}};
    Json info = Json::object();
    Json own = {{"v", 1},
                {"pack", sticker.pack.toStdString()},
                {"id", sticker.id.toStdString()},
                {"kind", stickerKindName(sticker.kind).toStdString()}};
    if (thumbnailOnly) {
        const MediaFile& thumb = *sticker.thumbnail;
        content["url"] = thumb.mxc.toStdString();
        info["mimetype"] = thumb.mimeType.value_or(QStringLiteral("image/webp")).toStdString();
        // Both sides must come from the same file: a thumbnail with only a width falls back to the
        // sticker's own pair, so that the ratio is never mixed from two sources.
        if (thumb.width && thumb.height) putDisplaySize(info, thumb.width, thumb.height);
        else putDisplaySize(info, sticker.width, sticker.height);
        putKnown(info, "size", thumb.size);
        own["original"] = sticker.mxc.toStdString();
    } else {
        // A video sticker with an animated WebP is sent as that WebP on every network that reaches
        // this branch. The url, MIME type and size must then all describe the WebP; only the
        // display size still comes from the sticker.
        const MediaFile* webp =
            sticker.kind == StickerKind::video && sticker.animatedWebp ? &*sticker.animatedWebp : nullptr;
        content["url"] = (webp ? webp->mxc : sticker.mxc).toStdString();
        if (webp) info["mimetype"] = "image/webp";
        else putKnown(info, "mimetype", sticker.mimeType);
        putDisplaySize(info, sticker.width, sticker.height);
        putKnown(info, "size", webp ? webp->size : sticker.size);
        if (sticker.kind != StickerKind::static_ && sticker.thumbnail) {
            const MediaFile& thumb = *sticker.thumbnail;
            info["thumbnail_url"] = thumb.mxc.toStdString();
            Json thumbInfo = Json::object();
            putKnown(thumbInfo, "mimetype", thumb.mimeType);
            putKnown(thumbInfo, "w", thumb.width);
            putKnown(thumbInfo, "h", thumb.height);
            putKnown(thumbInfo, "size", thumb.size);
            info["thumbnail_info"] = std::move(thumbInfo);
        }
        // The url now points to the WebP, so the address of the real sticker file is kept here, as
        // in the thumbnail branch.
        if (webp) own["original"] = sticker.mxc.toStdString();
    }
    content["info"] = std::move(info);
    // Without a pack the whole block is left out, and with it any original address.
    if (!sticker.pack.isEmpty()) content["com.vantor.sticker"] = std::move(own);
    return content;
}

// The body is the bare mp4 address, so a client that knows nothing of com.vantor.gif still shows a
// usable link. The webp and still files appear only when the GIF has them.
Json gifContent(const WebGif& gif) {
    Json own = {{"v", 1},
                {"provider", "klipy"},
                {"id", gif.id.toStdString()},
                {"slug", gif.slug.toStdString()},
                {"title", gif.title.toStdString()},
                {"mp4", webFileJson(gif.mp4)}};
    if (gif.webp) own["webp"] = webFileJson(*gif.webp);
    if (gif.still) own["still"] = webFileJson(*gif.still);
    return {{"msgtype", "m.text"}, {"body", gif.mp4.url.toStdString()}, {"com.vantor.gif", std::move(own)}};
}

void addGifLinkFormat(Json& content, const WebGif& gif) {
    // toHtmlEscaped covers the double quote, so the address cannot leave the attribute.
    const QString anchor = QStringLiteral("<a href=\"%1\">GIF</a>").arg(gif.mp4.url.toHtmlEscaped());
    content["format"] = "org.matrix.custom.html";
    content["formatted_body"] = anchor.toStdString();
}

} // namespace tolm

namespace tolm::matrix_service {

Stickers::Stickers(Core& shared, std::shared_ptr<mx::Client> client) : Part(shared, std::move(client)) {}
Stickers::~Stickers() = default;

QCoro::Task<StickerShelf> Stickers::stickerShelf() {
    auto event = client_->accountData(QString::fromLatin1(kStickerShelfType));
    // The same event as at the time of the save means the server's copy has not come back yet, so
    // the account data is still the old one. Two null pointers also match, which covers the first
    // save, when no shelf event exists.
    if (savedShelf_ && event == savedOver_) {
        StickerShelf shelf = *savedShelf_;
        co_return shelf;
    }
    // The account data has moved on, by our echo or by another client's write, and is the truth
    // from here on.
    savedShelf_.reset();
    savedOver_.reset();
    co_return stickerShelfOf(event ? event->content() : nlohmann::json::object());
}

QCoro::Task<void> Stickers::saveStickerShelf(StickerShelf shelf) {
    // The action holds its own copy of the shelf and passes on a copy, so it can be called more
    // than once.
    auto action = [this, shelf]() { return save(shelf); };
    auto guarded = core.guard<void>(std::move(action));
    co_await tasks_.run(std::move(guarded));
}

QCoro::Task<void> Stickers::save(StickerShelf shelf) {
    core.me();  // signed out: signInRejected
    const QString type = QString::fromLatin1(kStickerShelfType);
    // Taken before the write: if the echo arrives while the write is still running, the event
    // differs from this one and stickerShelf reads the account data, not the remembered shelf.
    auto before = client_->accountData(type);
    const nlohmann::json document = stickerShelfDocument(shelf, before ? before->content() : nlohmann::json::object());
    auto write = client_->setAccountData(type, document);
    co_await tasks_.run(std::move(write));
    // Reached only after the write succeeded; a failed one throws above and leaves the earlier
    // state alone. Holding the old event also keeps it alive, so no new event can take its address
    // and pass the comparison in stickerShelf.
    savedShelf_ = std::move(shelf);
    savedOver_ = std::move(before);
}

QCoro::Task<void> Stickers::sendSticker(QString chatId, Sticker sticker, std::optional<QString> replyToId) {
    auto room = client_->room(chatId);
    if (!room) co_return;
    // A room without a bridge is treated as one of the service's own chats.
    const auto bridge = core.bridgeRoom(*room);
    nlohmann::json content = stickerContent(sticker, bridge ? bridge->network : ChatNetwork::vantor);
    co_await send(chatId, mx::event_text::sticker, std::move(content), std::move(replyToId));
}

QCoro::Task<void> Stickers::sendGif(QString chatId, WebGif gif, std::optional<QString> replyToId) {
    auto room = client_->room(chatId);
    if (!room) co_return;
    const auto bridge = core.bridgeRoom(*room);
    nlohmann::json content = gifContent(gif);
    // Only Telegram rooms get the HTML anchor; elsewhere the plain body and the com.vantor.gif
    // block go out alone.
    if (bridge && bridge->network == ChatNetwork::telegram) addGifLinkFormat(content, gif);
    co_await send(chatId, mx::event_text::roomMessage, std::move(content), std::move(replyToId));
}

// This and the calls down to gifConfig keep no state here and use neither the guard nor tasks_;
// the client's answer or exception passes straight to the caller.
QCoro::Task<StickerCatalog> Stickers::stickerCatalog() {
    auto call = core.stickers().catalog();
    co_return co_await std::move(call);
}

QCoro::Task<StickerPackState> Stickers::stickerPack(QString name) {
    auto call = core.stickers().pack(std::move(name));
    co_return co_await std::move(call);
}

QCoro::Task<StickerPackState> Stickers::addStickerPack(QString linkOrName) {
    auto call = core.stickers().add(std::move(linkOrName));
    co_return co_await std::move(call);
}

QCoro::Task<std::map<QString, Sticker>> Stickers::animatedEmojiStickers() {
    auto call = core.stickers().emoji();
    co_return co_await std::move(call);
}

QCoro::Task<GifConfig> Stickers::gifConfig(bool refresh) {
    auto call = core.stickers().gifConfig(refresh);
    co_return co_await std::move(call);
}

QCoro::Task<void> Stickers::send(QString chatId, QString type, nlohmann::json content,
                                 std::optional<QString> replyToId) {
    // Captures by value: sendNow changes the content it receives, and a repeated call must start
    // from the unchanged one.
    auto action = [this, chatId, type, content, replyToId]() { return sendNow(chatId, type, content, replyToId); };
    auto guarded = core.guard<void>(std::move(action), chatId);
    co_await tasks_.run(std::move(guarded));
}

QCoro::Task<void> Stickers::sendNow(QString chatId, QString type, nlohmann::json content,
                                    std::optional<QString> replyToId) {
    // Looked up again, since this runs under the guard and the room may be gone by then.
    auto room = client_->room(chatId);
    if (!room) co_return;
    mx::EventPtr replied;
    if (replyToId) {
        // Awaited before anything is queued, so a lookup that throws ends the send with nothing
        // left in the queue.
        auto finding = core.tasks().run(core.findEvent(room, *replyToId));
        replied = co_await std::move(finding);
    }
    const nlohmann::json extra = core.extraFor(*room);
    // Extra keys are laid over the content and win where a name occurs in both. The object check
    // is needed because it.key() is valid only for object iterators.
    if (extra.is_object())
        for (auto it = extra.begin(); it != extra.end(); ++it) content[it.key()] = *it;
    // Drawn once, outside the action, so that each run of the action carries the same transaction
    // id and the server can recognise a repeat.
    const QString txid = client_->newTransactionId();
    SendQueue::SendAction sendAction = [room, content, type, txid, replied]() {
        return room->sendEvent(content, type, txid, replied);
    };
    co_await core.sendQueue().send(room, txid, std::move(sendAction));
}

} // namespace tolm::matrix_service
