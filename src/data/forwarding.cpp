/*
 * Runs one coroutine per target chat, in which the comment and then the messages go out strictly
 * one after another, and holds the first error back until all targets have ended. Pending drafts
 * are a separate part: put() and drop() copy the current map, change the copy and emit it. The
 * constructor emits an empty map at once because current() dereferences the feed's value.
 */
#include "data/forwarding.h"

#include "content/text_styles.h"
#include "data/ops/timeline_ops.h"

#include <exception>
#include <memory>

namespace tolm {

namespace {

QCoro::Task<void> forwardInto(TimelineOps& ops, QString from, std::vector<QString> eventIds, QString target,
                              QString comment, std::shared_ptr<std::exception_ptr> firstFailure) {
    try {
        if (!comment.isEmpty()) co_await ops.sendText(target, comment);
        for (const auto& id : eventIds) co_await ops.forwardMessage(from, id, target);
    } catch (...) {
        // Keeping the error here lets this task end normally, so the await loop in forwardNow()
        // goes on to the other targets. Later failures of other targets are not kept.
        if (!*firstFailure) *firstFailure = std::current_exception();
    }
}

} // namespace

QCoro::Task<void> forwardNow(TimelineOps& ops, QString fromChatId, std::vector<QString> eventIds,
                             std::vector<QString> targetChatIds, QString comment) {
    const QString trimmed = trimmedText(comment);
    auto failure = std::make_shared<std::exception_ptr>();
    // Tasks start at once: every target's sequence runs while we wait for the first.
    std::vector<QCoro::Task<void>> running;
    running.reserve(targetChatIds.size());
    for (const auto& target : targetChatIds)
        running.push_back(forwardInto(ops, fromChatId, eventIds, target, trimmed, failure));
    for (auto& task : running) co_await std::move(task);
    if (*failure) std::rethrow_exception(*failure);
}

ForwardDrafts::ForwardDrafts() { state_.emit({}); }

void ForwardDrafts::put(const QString& chatId, ForwardDraft draft) {
    auto next = current();
    next.insert_or_assign(chatId, std::move(draft));
    state_.emit(next);
}

std::optional<ForwardDraft> ForwardDrafts::take(const QString& chatId) {
    auto it = current().find(chatId);
    if (it == current().end()) return std::nullopt;
    // Copied out first, since drop() publishes a map without this entry.
    ForwardDraft out = it->second;
    drop(chatId);
    return out;
}

void ForwardDrafts::drop(const QString& chatId) {
    if (!current().count(chatId)) return;
    auto next = current();
    next.erase(chatId);
    state_.emit(next);
}

void ForwardDrafts::reset() { state_.emit({}); }

} // namespace tolm
