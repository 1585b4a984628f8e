#pragma once
// The Telegram poll a message carries ("com.vantor.tg_poll"); votes and
// voters are in data/telegram/telegram_poll.h.

#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace tolm {

struct TelegramPollAnswer {
    QString option;  // the option id
    QString text;

    bool operator==(const TelegramPollAnswer&) const = default;
};

struct TelegramPoll {
    QString id;
    QString question;
    std::vector<TelegramPollAnswer> answers;  // 2 to 32, distinct option ids
    bool multiple = false;
    bool quiz = false;
    bool isPublic = false;  // voters visible; otherwise anonymous
    bool closed = false;
    std::optional<QDateTime> closeDate;

    bool operator==(const TelegramPoll&) const = default;

    // The poll of a message content ("com.vantor.tg_poll"), or none.
    static std::optional<TelegramPoll> of(const nlohmann::json& content);
};

} // namespace tolm
