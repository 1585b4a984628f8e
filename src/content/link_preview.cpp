/*
 * Turns Open Graph maps into preview cards and finds the address a text's card is for.
 * linkPreviewOf fills the LinkPreview; bridgedLinkPreviewOf picks an address from a listed item
 * and passes both on to it, while firstLinkOf only yields an address. The small readers at the top
 * turn blank, mistyped or out-of-range values into nullopt, so a bad field costs that field and
 * not the whole card.
 */
#include "content/link_preview.h"

#include "content/emoji_refs.h"
#include "base/json_read.h"
#include "content/text_cut.h"
#include "content/text_entities.h"
#include "content/text_styles.h"

#include <QUrl>

#include <nlohmann/json.hpp>

#include <cmath>

namespace tolm {

using Json = nlohmann::json;

namespace {

// Blank text counts as missing. The cut comes after the first trim, so leading spaces use up none
// of kMaxPreviewText; the second trim drops a space the cut may leave at the end.
std::optional<QString> textValue(const Json& map, const char* key) {
    const auto t = json::text(map, key);
    if (!t) return std::nullopt;
    QString trimmed = trimmedText(*t);
    if (trimmed.isEmpty()) return std::nullopt;
    if (trimmed.size() > kMaxPreviewText) trimmed = trimmedText(cutText(trimmed, kMaxPreviewText));
    return trimmed;
}

std::optional<long long> numberValue(const Json& map, const char* key) {
    const Json* v = json::member(map, key);
    if (!v) return std::nullopt;
    if (v->is_number()) {
        const double d = v->get<double>();
        // Checked before rounding, since llround has no defined result outside the range of long
        // long; 9.0e18 lies just under 2^63. A value of 2.5 becomes 3.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return std::nullopt;
        return std::llround(d);
    }
    if (v->is_string()) {
        bool ok = false;
        const long long n = QString::fromStdString(v->get<std::string>()).toLongLong(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}

std::optional<int> sideValue(const Json& map, const char* key) {
    const auto n = numberValue(map, key);
    // Sizes out of range are dropped, not clamped, which also keeps the narrowing to int lossless.
    if (!n || *n < 1 || *n > 1000000) return std::nullopt;
    return static_cast<int>(*n);
}

} // namespace

QString LinkPreview::site() const { return siteName ? *siteName : linkSiteOf(url); }

bool LinkPreview::smallImage() const {
    if (!image || isVideo || (!title && !description)) return false;
    static const char* const small[] = {"app", "profile", "article", "telegram_bot", "telegram_user",
                                        "telegram_channel", "telegram_channel_direct", "telegram_megagroup",
                                        "telegram_voicechat", "telegram_videochat", "telegram_livestream",
                                        "telegram_channel_boost", "telegram_group_boost"};
    if (!type) return false;
    for (const char* s : small)
        if (*type == QLatin1String(s)) return true;
    return false;
}

QString LinkPreview::toString() const {
    return QStringLiteral("LinkPreview(") + url + QStringLiteral(", ") + siteName.value_or(QStringLiteral("null")) +
           QStringLiteral(", ") + title.value_or(QStringLiteral("null")) + QLatin1Char(')');
}

std::optional<QString> firstLinkOf(const QString& text) {
    for (const TextStretch& s : webAddressStretches(text, true)) {
        const int end = trimmedWebAddressEnd(text, s.start, s.end);
        if (end <= s.start) continue;
        QString candidate = text.mid(s.start, end - s.start);
        // Without a scheme QUrl would read the host as part of the path, and the host check below
        // would fail.
        if (candidate.toLower().startsWith(QLatin1String("www."))) candidate.prepend(QStringLiteral("https://"));
        const QUrl url(candidate, QUrl::TolerantMode);
        // A host without a dot, such as localhost, is passed over and the next stretch is tried.
        if (url.isValid() && url.host().contains(QLatin1Char('.'))) return candidate;
    }
    return std::nullopt;
}

std::optional<LinkPreview> linkPreviewOf(const QString& url, const Json& map) {
    if (!map.is_object()) return std::nullopt;
    LinkPreview p;
    p.url = trimmedText(url);
    p.title = textValue(map, "og:title");
    p.description = textValue(map, "og:description");
    p.image = mxcAddressOf(json::text(map, "og:image"));
    // A site name or type alone makes no card.
    if (!p.title && !p.description && !p.image) return std::nullopt;
    if (auto type = textValue(map, "og:type")) p.type = type->toLower();
    auto duration = numberValue(map, "og:video:duration");
    // A missing or zero og:video:duration falls back to video:duration; if that is below 1 too,
    // duration stays unset.
    if (!duration || *duration < 1) duration = numberValue(map, "video:duration");
    if (duration && *duration >= 1) p.duration = std::chrono::seconds(*duration);
    p.siteName = textValue(map, "og:site_name");
    if (p.image) {
        p.imageWidth = sideValue(map, "og:image:width");
        p.imageHeight = sideValue(map, "og:image:height");
    }
    p.isVideo = (p.type && p.type->startsWith(QLatin1String("video"))) || json::text(map, "og:video").has_value() ||
                p.duration.has_value();
    return p;
}

std::optional<LinkPreview> bridgedLinkPreviewOf(const Json& content) {
    const Json* list = json::member(content, "com.beeper.linkpreviews");
    if (!list || !list->is_array()) return std::nullopt;
    for (const Json& item : *list) {
        if (!item.is_object()) continue;
        const Json* address = json::member(item, "matched_url");
        // og:url is looked up only when matched_url is not found; a matched_url that is found but
        // is no string skips the item.
        if (!address) address = json::member(item, "og:url");
        if (!address || !address->is_string()) continue;
        const QString trimmed = trimmedText(QString::fromStdString(address->get<std::string>()));
        const QUrl url(trimmed, QUrl::TolerantMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
            url.host().isEmpty())
            continue;
        if (auto preview = linkPreviewOf(trimmed, item)) return preview;
    }
    return std::nullopt;
}

QString linkSiteOf(const QString& url) {
    const QUrl parsed(trimmedText(url), QUrl::TolerantMode);
    if (!parsed.isValid()) return QString();
    QString host = parsed.host();
    if (host.startsWith(QLatin1String("www."))) host = host.mid(4);
    return host;
}

} // namespace tolm
