#pragma once
// Sponsored messages of Telegram channels.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tolm {

struct TelegramSponsored {
    QString eventId;  // the event it was read from; the timeline compares by it
    std::optional<QString> url;
    QString content;
    QString title;
    std::optional<QString> photo;
    std::optional<int> color;
    QString buttonText;
    QString sponsorInfo;
    QString additionalInfo;
    bool recommended = false;
    bool canReport = false;

    bool operator==(const TelegramSponsored&) const = default;
};

struct SponsoredReportOption {
    QString option;
    QString text;
    bool operator==(const SponsoredReportOption&) const = default;
};

// The answer to reporting a sponsored message: done, refused, or the options
// to choose from under a title.
struct SponsoredReport {
    bool done = false;
    bool refused = false;
    std::vector<SponsoredReportOption> options;
    std::optional<QString> title;  // trimmed; none when blank

    bool operator==(const SponsoredReport&) const = default;
};

enum class TelegramExportState { none, running, done, stopped, failed };

// How far an export of a chat's history has come.
struct TelegramExport {
    TelegramExportState state = TelegramExportState::none;
    QString name;
    std::int64_t messages = 0;
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    std::int64_t skipped = 0;

    bool operator==(const TelegramExport&) const = default;
};

} // namespace tolm
