#pragma once
// The link preview card of a text message.

#include <QString>

#include <chrono>
#include <optional>

namespace tolm {

struct LinkPreview {
    QString url;                          // the address the preview belongs to, trimmed
    std::optional<QString> siteName;      // og:site_name
    std::optional<QString> title;         // og:title
    std::optional<QString> description;   // og:description
    std::optional<QString> image;         // og:image, only an mxc address
    std::optional<int> imageWidth;
    std::optional<int> imageHeight;
    std::optional<QString> type;          // og:type, lower-cased
    bool isVideo = false;
    std::optional<std::chrono::seconds> duration;

    bool operator==(const LinkPreview&) const = default;
};

} // namespace tolm
