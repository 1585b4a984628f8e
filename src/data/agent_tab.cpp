#include "data/agent_tab.h"

#include "base/completion.h"
#include "data/chat_exception.h"
#include "data/chat_service.h"
#include "data/http_agent_service.h"
#include "data/providers.h"

#include <algorithm>

namespace tolm {

AgentTabState AgentTabState::withFailed(bool value) const {
    AgentTabState next = *this;
    next.failed = value;
    return next;
}

std::vector<AgentChat> AgentTabState::chatsOf(const std::optional<QString>& projectId) const {
    std::vector<AgentChat> out;
    for (const AgentChat& chat : chats)
        if (!projectId || chat.projectId == *projectId) out.push_back(chat);
    static const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    const auto activity = [](const AgentChat& chat) { return chat.lastAt.value_or(chat.updatedAt.value_or(epoch)); };
    std::stable_sort(out.begin(), out.end(), [&](const AgentChat& a, const AgentChat& b) {
        if (a.pinned != b.pinned) return a.pinned;
        return activity(a) > activity(b);
    });
    return out;
}

struct AgentTabNotifier::Flight : Completion<void> {};

AgentTabNotifier::AgentTabNotifier(HttpAgentService* agent, std::shared_ptr<Clock> clock, bool signedIn)
    : agent_(agent), clock_(clock ? std::move(clock) : SystemClock::shared()) {
    if (signedIn) kick_ = clock_->startTimer(std::chrono::milliseconds(0), [this] { refreshSoon(true); });
}

AgentTabNotifier::~AgentTabNotifier() = default;

HttpAgentService& AgentTabNotifier::agent() const {
    if (!agent_) throw ChatException(ChatError::agentUnavailable, QStringLiteral("agent: no client"));
    return *agent_;
}

QCoro::Task<void> AgentTabNotifier::refresh(bool force) {
    const QDateTime now = clock_->now();
    if (!force && lastStart_ && lastStart_->msecsTo(now) < std::chrono::milliseconds(kFreshFor).count()) {
        if (const std::shared_ptr<Flight> flight = flight_) {
            auto waiting = flight->wait();
            co_await tasks_.run(std::move(waiting));
        }
        co_return;
    }
    lastStart_ = now;
    auto flight = std::make_shared<Flight>();
    flight_ = flight;
    ++loadsStarted_;
    tasks_.spawn(runLoad(flight));
    auto waiting = flight->wait();
    co_await tasks_.run(std::move(waiting));
}

void AgentTabNotifier::refreshSoon(bool force) {
    tasks_.spawn(refresh(force));
}

QCoro::Task<void> AgentTabNotifier::runLoad(std::shared_ptr<Flight> flight) {
    try {
        auto loading = load();
        co_await std::move(loading);
    } catch (const TaskCancelled&) {
        flight->fail(std::current_exception());
        throw;
    } catch (...) {
        flight->fail(std::current_exception());
        if (flight_ == flight) flight_.reset();
        co_return;
    }
    flight->complete();
    if (flight_ == flight) flight_.reset();
}

namespace {

template <class T>
QCoro::Task<void> agentTabTake(QCoro::Task<T> task, std::optional<T>& into, std::exception_ptr& failure) {
    try {
        into.emplace(co_await std::move(task));
    } catch (...) {
        failure = std::current_exception();
    }
}

} // namespace

QCoro::Task<void> AgentTabNotifier::load() {
    if (!agent_) co_return;
    // All three at once; each is awaited to its end before any is judged.
    std::optional<std::vector<AgentProject>> projects;
    std::optional<std::vector<AgentChat>> chats;
    std::optional<AgentAccount> account;
    std::exception_ptr failures[3];
    auto p = agentTabTake(agent_->projects(), projects, failures[0]);
    auto c = agentTabTake(agent_->chats(), chats, failures[1]);
    auto a = agentTabTake(agent_->account(), account, failures[2]);
    co_await tasks_.run(std::move(p));
    co_await tasks_.run(std::move(c));
    co_await tasks_.run(std::move(a));
    std::optional<ChatException> passing;
    for (const auto& failure : failures) {
        if (!failure) continue;
        try {
            std::rethrow_exception(failure);
        } catch (const ChatException& e) {
            if (e.error() == ChatError::agentNoAccount || e.error() == ChatError::signInRejected) {
                setState(AgentTabState{});
                co_return;
            }
            if (!passing) passing = e;
        }
    }
    if (passing) {
        setState(state().withFailed(true));
        co_return;
    }
    AgentTabState next;
    next.account = std::move(*account);
    next.hasAccount = true;
    next.loaded = true;
    next.failed = false;
    next.projects = std::move(*projects);
    next.chats = std::move(*chats);
    setState(std::move(next));
}

const NotifierProvider<AgentTabNotifier> agentTabProvider(QStringLiteral("agentTabProvider"), [](Ref& ref) {
    const bool signedIn = ref.watch(loggedInProvider).value().value_or(false);
    HttpAgentService* agent = nullptr;
    try {
        std::shared_ptr<ChatService> service = ref.watch(chatServiceProvider);
        if (service && service->offers(ChatGroup::agent)) agent = service->agent().agentService();
        // The notifier borrows the client: the service must outlive it.
        ref.hold(service);
    } catch (const UnimplementedError&) {
        // No chat service yet: the tab stays empty.
    }
    return std::make_shared<AgentTabNotifier>(agent, ref.watch(clockProvider), signedIn);
});

} // namespace tolm
