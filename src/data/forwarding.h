#pragma once
// Forwarding messages: at once to several chats (an optional comment first),
// or left pending in one chat until its next send. Pending forwards live in
// memory only.

#include "base/feed.h"
#include "data/models.h"

#include <QCoroTask>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace tolm {

class TimelineOps;

// Sends the trimmed comment (when any) and then every message, in order, into
// each target; targets run side by side. Fails, after every target ended,
// with the first failure; a failing target stops at its failing message.
QCoro::Task<void> forwardNow(TimelineOps& ops, QString fromChatId, std::vector<QString> eventIds,
                             std::vector<QString> targetChatIds, QString comment = {});

struct ForwardDraft {
    QString fromChatId;
    std::vector<ChatMessage> messages;  // in the order chosen
};

// Pending forwards by target chat; each change publishes a new map.
class ForwardDrafts {
public:
    ForwardDrafts();

    Feed<std::map<QString, ForwardDraft>>& drafts() { return state_; }
    const std::map<QString, ForwardDraft>& current() const { return *state_.value(); }

    void put(const QString& chatId, ForwardDraft draft);
    std::optional<ForwardDraft> take(const QString& chatId);
    void drop(const QString& chatId);
    // Sign-in or sign-out: starts again, empty.
    void reset();

private:
    Feed<std::map<QString, ForwardDraft>> state_;
};

} // namespace tolm
