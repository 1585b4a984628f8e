#include "data/telegram/sponsored_reader.h"

#include "base/json_read.h"

#include <QUrl>

#include <limits>

namespace tolm {

namespace {

std::optional<QString> webAddress(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    return text;
}

} // namespace

std::optional<TelegramSponsored> telegramSponsoredOf(const QString& eventId, const nlohmann::json& content) {
    const auto* ad = json::member(content, "fi.mau.telegram.sponsored");
    if (!ad || !ad->is_object()) return std::nullopt;
    TelegramSponsored out;
    out.eventId = eventId;
    out.title = json::text(*ad, "title").value_or(QString());
    out.content = json::text(*ad, "content").value_or(QString());
    if (out.title.isEmpty() && out.content.isEmpty()) return std::nullopt;
    out.url = webAddress(json::text(*ad, "url"));
    if (auto photo = json::text(*ad, "photo"); photo && !photo->isEmpty()) out.photo = photo;
    if (const auto* color = json::member(*ad, "color"))
        if (auto value = json::integer(*color);
            value && *value >= std::numeric_limits<int>::min() && *value <= std::numeric_limits<int>::max())
            out.color = int(*value);
    out.buttonText = json::text(*ad, "button_text").value_or(QString());
    out.sponsorInfo = json::text(*ad, "sponsor_info").value_or(QString());
    out.additionalInfo = json::text(*ad, "additional_info").value_or(QString());
    out.recommended = json::boolean(*ad, "recommended").value_or(false);
    out.canReport = json::boolean(*ad, "can_report").value_or(false);
    return out;
}

} // namespace tolm
