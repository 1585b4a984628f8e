#pragma once
// What the agent tab shows: the agent account, the projects and the
// conversations, loaded from the agent service and reloaded after every
// change the user makes. Reset whenever the signed-in state changes.

#include "base/clock.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/agent_records.h"

#include <QDateTime>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace tolm {

class HttpAgentService;

struct AgentTabState {
    AgentAccount account;
    bool hasAccount = false;  // a load succeeded; cleared without an account
    bool loaded = false;      // set and cleared with hasAccount
    bool failed = false;      // the last load failed for a passing reason
    std::vector<AgentProject> projects;
    std::vector<AgentChat> chats;

    bool operator==(const AgentTabState&) const = default;

    AgentTabState withFailed(bool value) const;
    // One project's conversations (all without one): pinned first, then
    // newest activity first.
    std::vector<AgentChat> chatsOf(const std::optional<QString>& projectId = std::nullopt) const;
};

class AgentTabNotifier final : public Notifier<AgentTabState> {
public:
    static constexpr std::chrono::seconds kFreshFor{20};

    // agent: the chat service's client, or null when it has none (loads then
    // keep the initial state). signedIn: a forced refresh is scheduled for
    // the next turn of the clock.
    AgentTabNotifier(HttpAgentService* agent, std::shared_ptr<Clock> clock, bool signedIn = false);
    ~AgentTabNotifier() override;

    // Within kFreshFor of the last start an unforced refresh asks nothing
    // and waits for the load in flight, if any.
    QCoro::Task<void> refresh(bool force = false);
    // Starts a refresh nobody awaits (tab switches, pull to refresh).
    void refreshSoon(bool force = false);

    // Runs action with the agent client, then a forced refresh whether it
    // succeeded or not; hands back its result or its failure.
    template <class R>
    QCoro::Task<R> change(std::function<QCoro::Task<R>(HttpAgentService&)> action);

    // Loads started so far (tests and the tab's retry).
    int loadsStarted() const { return loadsStarted_; }

private:
    struct Flight;
    QCoro::Task<void> load();
    QCoro::Task<void> runLoad(std::shared_ptr<Flight> flight);
    HttpAgentService& agent() const;

    HttpAgentService* agent_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<TimerHandle> kick_;
    std::optional<QDateTime> lastStart_;
    std::shared_ptr<Flight> flight_;
    int loadsStarted_ = 0;
    TaskScope tasks_;
};

template <class R>
QCoro::Task<R> AgentTabNotifier::change(std::function<QCoro::Task<R>(HttpAgentService&)> action) {
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> result;
    try {
        auto running = action(agent());
        if constexpr (std::is_void_v<R>) {
            co_await tasks_.run(std::move(running));
            result = true;
        } else {
            result = co_await tasks_.run(std::move(running));
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    auto reload = refresh(true);
    co_await tasks_.run(std::move(reload));
    if (failure) std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<R>) co_return std::move(*result);
}

// Made again on every change of the signed-in state; a signed-in build
// schedules a forced refresh.
extern const NotifierProvider<AgentTabNotifier> agentTabProvider;

} // namespace tolm
