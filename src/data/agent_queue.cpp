/*
 * Holds a first-in, first-out list of waiting turns for each conversation. Every change follows
 * one path: of() copies the list, the method edits the copy, and store() publishes a new map. A
 * turn is taken from the front for sending and can be put back with a failure mark, which blocks
 * the ones behind it. Copies of a turn share one file vector, so a media address filled in through
 * one copy is seen through the others.
 */
#include "data/agent_queue.h"

#include <algorithm>

namespace tolm {

AgentQueuedTurn AgentQueuedTurn::copyWith(Changes changes) const {
    AgentQueuedTurn next = *this;
    if (changes.text) next.text = std::move(*changes.text);
    if (changes.failed) next.failed = *changes.failed;
    // Clearing the failure wins over an error given in the same changes, so a turn that isn't
    // failed doesn't get an error this way.
    if (changes.failed && !*changes.failed) next.error.reset();
    else if (changes.error) next.error = changes.error;
    return next;
}

QString AgentQueuedTurn::firstLine() const {
    const QString trimmed = text.trimmed();
    // Trimming first skips leading blank lines: "\n hi \nthere" gives "hi". The second trim
    // removes the space left before the line break.
    if (!trimmed.isEmpty()) return trimmed.section(QLatin1Char('\n'), 0, 0).trimmed();
    QStringList names;
    if (files)
        for (const AgentOutgoing& file : *files) names.push_back(file.file.name);
    return names.join(QStringLiteral(", "));
}

std::vector<AgentQueuedTurn> AgentQueues::of(const QString& chatId) const {
    const auto it = state().find(chatId);
    return it == state().end() ? std::vector<AgentQueuedTurn>{} : it->second;
}

std::optional<AgentQueuedTurn> AgentQueues::add(const QString& chatId, const QString& text,
                                                std::vector<AgentOutgoing> files) {
    auto turns = of(chatId);
    // The limit is tested before the counter moves, so a refused turn uses up no id.
    if (turns.size() >= kLimit) return std::nullopt;
    AgentQueuedTurn turn;
    // One counter serves all conversations, so an id is unique across them too: after "q2" in one
    // chat, the next turn in another is "q3".
    turn.id = QStringLiteral("q%1").arg(++counter_);
    turn.text = text;
    turn.files = std::make_shared<std::vector<AgentOutgoing>>(std::move(files));
    turns.push_back(turn);
    store(chatId, std::move(turns));
    return turn;
}

std::optional<AgentQueuedTurn> AgentQueues::takeNext(const QString& chatId) {
    auto turns = of(chatId);
    // A failed head holds back the turns behind it until it is retried or removed, or another turn
    // is moved ahead of it.
    if (turns.empty() || turns.front().failed) return std::nullopt;
    AgentQueuedTurn head = turns.front();
    turns.erase(turns.begin());
    store(chatId, std::move(turns));
    return head;
}

void AgentQueues::putBack(const QString& chatId, const AgentQueuedTurn& turn, const std::optional<QString>& afterId,
                          std::optional<ChatError> error, bool failed) {
    auto turns = of(chatId);
    // Dropping an entry with the same id first keeps the turn from being listed twice.
    std::erase_if(turns, [&](const AgentQueuedTurn& t) { return t.id == turn.id; });
    AgentQueuedTurn copy = failed ? turn.copyWith({.error = error, .failed = true, .text = {}})
                                  : turn.copyWith({.error = {}, .failed = false, .text = {}});
    // copyWith reads an empty error as "keep the old one", so the error is assigned directly to
    // let none replace an earlier one.
    if (failed) copy.error = error;
    // Taken after the erase, which invalidates earlier iterators. With q2 and q3 waiting, putting
    // q1 back after q2 gives q2, q1, q3; if q2 has left the list, q1 goes to the head.
    auto at = turns.begin();
    if (afterId) {
        const auto after = std::find_if(turns.begin(), turns.end(), [&](const AgentQueuedTurn& t) { return t.id == *afterId; });
        if (after != turns.end()) at = after + 1;
    }
    turns.insert(at, std::move(copy));
    store(chatId, std::move(turns));
}

void AgentQueues::retry(const QString& chatId, const QString& turnId) {
    auto turns = of(chatId);
    const auto it = std::find_if(turns.begin(), turns.end(), [&](const AgentQueuedTurn& t) { return t.id == turnId; });
    if (it == turns.end()) return;
    *it = it->copyWith({.error = {}, .failed = false, .text = {}});
    store(chatId, std::move(turns));
}

// Only the text changes; a failure mark and its error stay, so an edited failed head still needs a
// retry.
void AgentQueues::edit(const QString& chatId, const QString& turnId, const QString& text) {
    auto turns = of(chatId);
    const auto it = std::find_if(turns.begin(), turns.end(), [&](const AgentQueuedTurn& t) { return t.id == turnId; });
    if (it == turns.end()) return;
    it->text = text;
    store(chatId, std::move(turns));
}

void AgentQueues::remove(const QString& chatId, const QString& turnId) {
    auto turns = of(chatId);
    const auto before = turns.size();
    std::erase_if(turns, [&](const AgentQueuedTurn& t) { return t.id == turnId; });
    // An unknown id publishes no new state.
    if (turns.size() == before) return;
    store(chatId, std::move(turns));
}

void AgentQueues::prioritize(const QString& chatId, const QString& turnId) {
    auto turns = of(chatId);
    const auto it = std::find_if(turns.begin(), turns.end(), [&](const AgentQueuedTurn& t) { return t.id == turnId; });
    if (it == turns.end()) return;
    // The copy is made before the erase, which invalidates the iterator. Clearing the failure
    // matters here, as a failed head would stop the queue.
    AgentQueuedTurn head = it->copyWith({.error = {}, .failed = false, .text = {}});
    turns.erase(it);
    turns.insert(turns.begin(), std::move(head));
    store(chatId, std::move(turns));
}

// The one place that publishes the queues. An emptied list loses its key, so the map holds no
// conversation without turns.
void AgentQueues::store(const QString& chatId, std::vector<AgentQueuedTurn> turns) {
    AgentQueueMap next = state();
    if (turns.empty()) next.erase(chatId);
    else next[chatId] = std::move(turns);
    setState(std::move(next));
}

const NotifierProvider<AgentQueues> agentQueueProvider(QStringLiteral("agentQueueProvider"),
                                                       [](Ref&) { return std::make_shared<AgentQueues>(); });

} // namespace tolm
