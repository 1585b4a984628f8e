/*
 * Parses three kinds of bridge JSON: the sponsored message in an event, the answer to reporting
 * one, and the progress of a chat export. The functions are independent of each other and keep no
 * state. Optional fields that are missing or malformed fall back to defaults or are left out,
 * while a result is refused only when its essential part is missing.
 */
#include "data/telegram/sponsored_reader.h"

#include "base/json_read.h"

#include <QUrl>

#include <limits>

namespace tolm {

namespace {

// Returns the text as it was given, not the parsed form. The host test is needed because an
// address such as "https:/path" can parse without naming a host.
std::optional<QString> webAddress(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    return text;
}

bool isMxcWithHost(const QString& uri) {
    if (!uri.startsWith(QLatin1String("mxc://"))) return false;
    const qsizetype slash = uri.indexOf(QLatin1Char('/'), 6);
    return (slash < 0 ? uri.size() : slash) > 6;
}

} // namespace

std::optional<TelegramSponsored> telegramSponsoredOf(const QString& eventId, const nlohmann::json& content) {
    const auto* ad = json::member(content, "fi.mau.telegram.sponsored");
    if (!ad || !ad->is_object()) return std::nullopt;
    TelegramSponsored out;
    out.eventId = eventId;
    out.title = json::text(*ad, "title").value_or(QString());
    out.content = json::text(*ad, "content").value_or(QString());
    // A link, photo or button alone does not make a sponsored message.
    if (out.title.isEmpty() && out.content.isEmpty()) return std::nullopt;
    out.url = webAddress(json::text(*ad, "url"));
    if (auto photo = json::text(*ad, "photo"); photo && isMxcWithHost(*photo)) out.photo = photo;
    // The range is checked before narrowing, so a number that does not fit an int leaves the color
    // unset instead of wrapping.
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

namespace tolm {

std::optional<SponsoredReport> sponsoredReportOf(const nlohmann::json& answer) {
    if (!answer.is_object()) return std::nullopt;
    // A true "done" ends the reading, and options or a title sent along with it are ignored.
    if (json::boolean(answer, "done").value_or(false)) return SponsoredReport{true, false, {}, std::nullopt};
    SponsoredReport report;
    if (const auto* options = json::member(answer, "options"); options && options->is_array())
        for (const auto& entry : *options) {
            auto key = json::text(entry, "option");
            auto text = json::text(entry, "text");
            // The trim only tests for blankness; the option keeps its text as sent.
            if (!key || !text || text->trimmed().isEmpty()) continue;
            report.options.push_back({*key, *text});
        }
    // Without a usable option there is nothing to choose from, so the answer gives none even if it
    // has a title.
    if (report.options.empty()) return std::nullopt;
    if (auto title = json::text(answer, "title"); title && !title->trimmed().isEmpty()) report.title = title->trimmed();
    return report;
}

std::optional<TelegramExport> telegramExportOf(const nlohmann::json& answer) {
    if (!answer.is_object()) return std::nullopt;
    TelegramExport out;
    const QString state = json::text(answer, "state").value_or(QString());
    // Any other state text, or none at all, leaves the default, and the rest of the answer is
    // still read.
    if (state == QLatin1String("running")) out.state = TelegramExportState::running;
    else if (state == QLatin1String("done")) out.state = TelegramExportState::done;
    else if (state == QLatin1String("stopped")) out.state = TelegramExportState::stopped;
    else if (state == QLatin1String("failed")) out.state = TelegramExportState::failed;
    out.name = json::text(answer, "name").value_or(QString());
    // 7 gives 7, while -3, 2.5 and the text "7" give 0. The checked conversion covers unsigned
    // values too large for a signed 64-bit integer.
    const auto count = [&](const char* key) -> std::int64_t {
        const auto* v = json::member(answer, key);
        if (!v || !v->is_number_integer()) return 0;
        const auto n = json::checked<std::int64_t>(*v);
        return n && *n >= 1 ? *n : 0;
    };
    out.messages = count("messages");
    out.files = count("files");
    out.bytes = count("bytes");
    out.skipped = count("skipped");
    return out;
}

} // namespace tolm
