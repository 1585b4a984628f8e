#pragma once
// The sections the polls open through the pane: the new poll page of a
// chat (answering a message when given) and the voters of a poll with the
// poll and its results as the chat showed them, carried as JSON texts.

#include "data/message_poll.h"
#include "data/telegram/telegram_poll.h"
#include "widgets/chat_pane.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace tolm {

Section newPollSection(const QString& roomId, const std::optional<QString>& replyTo);
std::optional<QString> newPollReplyOf(const Section& section);

struct PollVotersOpen {
    QString roomId;
    QString eventId;
    TelegramPoll poll;
    PollResults results;

    bool operator==(const PollVotersOpen&) const = default;
};
Section pollVotersSection(const PollVotersOpen& open);
// None when the section does not carry a readable poll and results.
std::optional<PollVotersOpen> pollVotersOf(const Section& section);

// The JSON forms their readers take back (TelegramPoll::of, PollResults::tryParse).
nlohmann::json pollContentJson(const TelegramPoll& poll);
nlohmann::json pollResultsJson(const PollResults& results);

} // namespace tolm
