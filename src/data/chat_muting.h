#pragma once
// The user's mute of one chat, the whole action every screen takes: the
// server's mute as the chat's kind allows, the always-notify exception, the
// remembered period and Telegram's own mute.

#include "base/task_scope.h"
#include "data/mute_choice.h"
#include "data/notify_rules.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace tolm {

class MuteOps;
class TelegramGroupOps;

// What a chat's mute reads and records in the user's settings.
class MuteSettings {
public:
    virtual ~MuteSettings() = default;

    virtual const NotifyRules& notifyRules() const = 0;
    virtual void setAlwaysNotify(const QString& chatId, bool on) = 0;
    virtual void rememberMutePeriod(std::chrono::milliseconds period) = 0;
};

// For ever and unmute: a chat whose kind is off is never muted on the
// server (its silence comes from the kind); unmuting it records an
// always-notify exception instead, muting removes one. A period: the
// server's timed mute, remembered when the choice says so. The settings
// change only after the server took the mute; a refusal fails the whole and
// changes nothing. Telegram's own mute of a Telegram chat follows without
// being waited for; its failure goes to the error log.
class ChatMuting {
public:
    struct Links {
        // The server's mute.
        std::function<MuteOps&()> server;
        // Telegram's own mute; empty or null: none.
        std::function<TelegramGroupOps*()> telegram;
        // Asked after each wait; empty or null: every kind on, nothing recorded.
        std::function<MuteSettings*()> settings;
        // Whether the chat is a channel; empty: none is.
        std::function<bool(const QString& chatId)> isChannel;
        // The start of a period; empty: the system clock.
        std::function<QDateTime()> now;
    };

    explicit ChatMuting(Links links);

    // direct: a one-to-one chat.
    QCoro::Task<void> mute(QString chatId, MuteChoice choice, bool direct);

private:
    MuteSettings* settings() const;
    void muteOnTelegram(const QString& chatId, bool muted, std::optional<QDateTime> until);

    Links links_;
    TaskScope tasks_;  // last: waits end before the links go; Telegram's mutes still running
};

// One chat of a mute of many.
struct MuteTarget {
    QString chatId;
    bool direct = false;  // a one-to-one chat
};

// The same choice for each chat in turn, each through the service's whole
// mute (MuteOps::muteChat); the first failure stops the rest (those done
// stay done) and goes on. With stop, the loop also ends at its next chat
// once that scope is cancelled. Answers how many chats were muted.
QCoro::Task<int> muteEachChat(MuteOps& mutes, std::vector<MuteTarget> chats, MuteChoice choice,
                              std::optional<CancelToken> stop = std::nullopt);

} // namespace tolm
