#pragma once
// The message search across all chats behind the chat list's search: it
// waits for a 300 ms pause in typing, asks the chat service for one page at
// a time, merges pages without repeating a message and drops answers that
// belong to an older query. foundRowOf makes a found message a chat row.

#include "base/clock.h"
#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/models.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm::chatlist {

class FoundMessagesController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPause{300};

    FoundMessagesController(GroupRef<SearchOps> search, std::shared_ptr<Clock> clock);
    ~FoundMessagesController() override;

    const QString& query() const { return query_; }
    const std::vector<std::pair<QString, ChatMessagePtr>>& results() const { return results_; }
    const std::optional<QString>& next() const { return next_; }
    bool loading() const { return loading_; }

    void search(const QString& text);
    void more();

Q_SIGNALS:
    void changed();

private:
    void ask(std::optional<QString> from);
    QCoro::Task<void> asking(std::optional<QString> from);

    GroupRef<SearchOps> search_;
    std::shared_ptr<Clock> clock_;
    QString query_;
    std::vector<std::pair<QString, ChatMessagePtr>> results_;
    std::optional<QString> next_;
    bool loading_ = false;
    std::unique_ptr<TimerHandle> timer_;
    int generation_ = 0;
    TaskScope tasks_;
};

// The chat's row showing the found message instead of its last one: its
// one-line snippet around the query, no counters, pin, typing or draft; the
// message's time.
ChatSummaryPtr foundRowOf(const ChatSummary& chat, const ChatMessage& message, const QString& query);

} // namespace tolm::chatlist
