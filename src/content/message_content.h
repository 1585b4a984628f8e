#pragma once
// Message content as screens see it: the kind of a message, its caption,
// formatted body and text without the reply fallback, the announced text, and
// the maker's content keys for forwards, albums, stickers and GIFs. Every
// reader is pure, treats a key of the wrong JSON type as absent, never
// changes the content it is given and never throws.

#include "content/model_enums.h"
#include "content/stickers.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tolm {

// The origin of a forwarded message.
struct ForwardedFrom {
    QString name;                   // not blank
    std::optional<QString> userId;  // begins with "@"
    std::optional<QString> roomId;  // begins with "!"; only from the bridge form

    bool operator==(const ForwardedFrom&) const = default;
};

// The album a media message belongs to when several are sent together.
struct AlbumMark {
    QString id;
    int index = 0;
    int count = 0;

    bool operator==(const AlbumMark&) const = default;
};

// One rendition of a web GIF.
struct WebFile {
    QString url;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<std::int64_t> size;

    bool operator==(const WebFile&) const = default;
};

// A GIF of the outside GIF service as a message carries it ("com.vantor.gif").
struct WebGif {
    QString provider = QStringLiteral("klipy");
    QString id;
    QString slug;
    QString title;
    WebFile mp4;
    std::optional<WebFile> webp;
    std::optional<WebFile> still;

    bool operator==(const WebGif&) const = default;
};

// --- Kinds, captions, bodies -------------------------------------------------

// Recognisers of the bridges' service lines (the network data models install
// the full readers at start-up; the defaults look for the content keys).
struct ServiceLineReaders {
    std::function<bool(const nlohmann::json&)> telegram;
    std::function<bool(const nlohmann::json&)> whatsapp;
    std::function<bool(const nlohmann::json&)> instagram;
};
const ServiceLineReaders& serviceLineReaders();
void setServiceLineReaders(ServiceLineReaders readers);

MessageKind messageKindOf(const QString& type, const nlohmann::json& content, bool instagram, bool telegram,
                          bool whatsapp);
MessageKind messageKindOf(const QString& type, const nlohmann::json& content, bool instagram, bool telegram,
                          bool whatsapp, const ServiceLineReaders& readers);
bool kindHasFile(MessageKind kind);
QString captionOf(const nlohmann::json& content);
std::optional<QString> captionHtmlOf(const nlohmann::json& content);
std::optional<QString> formattedHtmlOf(const nlohmann::json& content);
// The body; without one, the plain text fallback of an extensible event
// ("org.matrix.msc1767.text", or the text/plain part of its message).
QString messageBody(const QString& type, const nlohmann::json& content);
std::optional<QString> extensibleText(const nlohmann::json& content);
bool isEmote(const nlohmann::json& content);
QString textWithoutReply(const QString& type, const nlohmann::json& content);
QString announcedText(const QString& type, const nlohmann::json& content, MessageKind kind);
bool sentSilently(const nlohmann::json& content);
bool callInviteIsVideo(const nlohmann::json& content);
std::optional<QString> musicTypeOf(const QString& mime);
QString localpartName(const QString& userId);

// The body without the Matrix reply fallback, when the content is a reply
// (its "m.in_reply_to" names an event id); a linear scan.
QString withoutReplyFallback(const QString& body, const nlohmann::json& content);

// --- Forwards and albums -------------------------------------------------------

std::optional<std::pair<nlohmann::json, ForwardedFrom>> splitForward(const nlohmann::json& content);
nlohmann::json unforwarded(const nlohmann::json& content);
std::optional<ForwardedFrom> forwardOf(const nlohmann::json& content);
nlohmann::json forwardContent(const nlohmann::json& content, const QString& userId, const QString& name);

std::optional<AlbumMark> albumOf(const nlohmann::json& content);
nlohmann::json albumContent(const AlbumMark& mark);
QString newAlbumId();
// Runs of up to 10 files; each run of 2 to 10 gets one album (index, count).
std::vector<std::optional<AlbumMark>> albumMarksFor(int fileCount, const std::function<QString()>& newId = newAlbumId);

// --- Stickers and GIFs ---------------------------------------------------------

// The https address of Telegram's short-link host.
QString telegramShortLinkBase();
std::optional<StickerRef> stickerRefOf(const nlohmann::json& content);
std::optional<QString> telegramStickerUniqueId(const QString& documentId);
std::optional<WebGif> webGifOf(const nlohmann::json& content);
std::optional<WebGif> webGifOf(const nlohmann::json& content, const QStringList& mediaHosts);

} // namespace tolm
