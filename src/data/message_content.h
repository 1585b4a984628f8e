#pragma once
// Values read from message content and carried on a message: forward origin,
// album membership and GIFs of the outside GIF service.

#include <QString>

#include <cstdint>
#include <optional>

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

} // namespace tolm
