#pragma once
// The turns the user wrote while the agent was answering, per conversation,
// sent one after another. They live in memory for the run, apart from any
// open screen, and are never stored.

#include "base/registry/registry.h"
#include "data/agent_records.h"
#include "data/chat_exception.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

struct AgentQueuedTurn {
    QString id;  // "q1", "q2", ...; never reused within a run
    QString text;
    // Shared with the chat screen, which fills each file's media address on upload.
    std::shared_ptr<std::vector<AgentOutgoing>> files = std::make_shared<std::vector<AgentOutgoing>>();
    bool failed = false;  // a failed head stops the queue
    std::optional<ChatError> error;

    bool operator==(const AgentQueuedTurn&) const = default;

    struct Changes {
        std::optional<ChatError> error;
        std::optional<bool> failed;
        std::optional<QString> text;
    };
    // failed false clears the error; else the given error, or the old one.
    AgentQueuedTurn copyWith(Changes changes) const;

    // The panel's label: the trimmed text's first line, else the files' names.
    QString firstLine() const;
};

using AgentQueueMap = std::map<QString, std::vector<AgentQueuedTurn>>;

class AgentQueues final : public Notifier<AgentQueueMap> {
public:
    static constexpr std::size_t kLimit = 5;

    AgentQueues() = default;

    std::vector<AgentQueuedTurn> of(const QString& chatId) const;
    // None when the conversation already holds kLimit turns.
    std::optional<AgentQueuedTurn> add(const QString& chatId, const QString& text,
                                       std::vector<AgentOutgoing> files = {});
    // None when empty or when the head failed.
    std::optional<AgentQueuedTurn> takeNext(const QString& chatId);
    // Right after afterId, else at the head; not limited.
    void putBack(const QString& chatId, const AgentQueuedTurn& turn, const std::optional<QString>& afterId,
                 std::optional<ChatError> error, bool failed);
    void retry(const QString& chatId, const QString& turnId);
    void edit(const QString& chatId, const QString& turnId, const QString& text);
    void remove(const QString& chatId, const QString& turnId);
    void prioritize(const QString& chatId, const QString& turnId);

private:
    void store(const QString& chatId, std::vector<AgentQueuedTurn> turns);

    int counter_ = 0;
};

extern const NotifierProvider<AgentQueues> agentQueueProvider;

} // namespace tolm
