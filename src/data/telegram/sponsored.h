#pragma once
// Sponsored messages of Telegram channels.

#include <QString>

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

// The answer to reporting a sponsored message: done, or the options to choose from.
struct SponsoredReport {
    bool done = false;
    bool refused = false;
    std::vector<SponsoredReportOption> options;

    bool operator==(const SponsoredReport&) const = default;
};

} // namespace tolm
