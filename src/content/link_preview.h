#pragma once
// The link preview card of a text message: from the bridge's ready previews
// or from the home server's URL preview of the text's first web address.

#include <QString>

#include <nlohmann/json_fwd.hpp>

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

    // siteName, or the address's host without "www.".
    QString site() const;
    // Whether the card shows its picture small beside the text.
    bool smallImage() const;
    QString toString() const;
};

// The most UTF-16 units kept of a preview's site name, title, description
// and type: far more than a card shows, so a page's long text costs nothing.
inline constexpr int kMaxPreviewText = 1000;

// The first web address of a text (http, https or www.), for its preview.
std::optional<QString> firstLinkOf(const QString& text);
// A preview from a map of Open Graph keys; none without title, description
// and picture. Texts are cut to kMaxPreviewText.
std::optional<LinkPreview> linkPreviewOf(const QString& url, const nlohmann::json& map);
// The first usable preview of "com.beeper.linkpreviews".
std::optional<LinkPreview> bridgedLinkPreviewOf(const nlohmann::json& content);
QString linkSiteOf(const QString& url);

} // namespace tolm
