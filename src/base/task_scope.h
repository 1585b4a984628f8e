#pragma once
// The lifetime of coroutines an object starts. The object owns a TaskScope
// as a member; when the object goes, the scope is cancelled, and every
// coroutine of it ends at its next guarded wait instead of touching the
// dead object:
//
//   class Loader {
//       QCoro::Task<> load() {
//           auto rows = co_await tasks_.run(store_.read());  // throws TaskCancelled if Loader died meanwhile
//           rows_ = rows;                                    // safe: Loader is alive here
//       }
//       void start() { tasks_.spawn(load()); }               // not awaited: the scope keeps it
//       TaskScope tasks_;                                    // last member: cancelled first
//   };
//
// QCoro has no cancellation and resumes a waiting coroutine from whatever
// it waits on, so a suspended frame cannot be destroyed. Instead, run()
// looks at the scope when the wait ends and throws TaskCancelled, which
// unwinds the coroutine (and any coroutine awaiting it) without running
// the code after the wait. spawn() swallows TaskCancelled and reports any
// other error as uncaught. A catch-all in a guarded coroutine must let
// TaskCancelled through: `catch (const TaskCancelled&) { throw; }` first.
//
// A CancelToken is a copyable handle on the scope's state for code that
// cannot name the scope once the owner may be gone (a local taken before
// the first wait, a lambda, a nested helper).

#include <QCoroTask>

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tolm {

// Thrown at a guarded wait whose scope was cancelled; spawn() ends quietly on it.
class TaskCancelled final : public std::exception {
public:
    const char* what() const noexcept override { return "task cancelled"; }
};

namespace detail {

struct ScopeState {
    bool cancelled = false;
    std::size_t running = 0;
};

template <class T>
struct IsTask : std::false_type {};
template <class T>
struct IsTask<QCoro::Task<T>> : std::true_type {
    using Value = T;
};

template <class T>
QCoro::Task<T> guardTask(std::shared_ptr<const ScopeState> state, QCoro::Task<T> task) {
    if constexpr (std::is_void_v<T>) {
        try {
            co_await std::move(task);
        } catch (...) {
            // The error belongs to an owner that is gone: nobody handles it.
            if (state->cancelled) throw TaskCancelled();
            throw;
        }
        if (state->cancelled) throw TaskCancelled();
    } else {
        std::optional<T> value;
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            if (state->cancelled) throw TaskCancelled();
            throw;
        }
        if (state->cancelled) throw TaskCancelled();
        T out = std::move(*value);
        co_return out;
    }
}

// Any other awaitable becomes a task; it is a named parameter here, so no
// awaiter that owns data is a co_await temporary.
template <class Awaitable>
auto asTask(Awaitable awaitable) -> QCoro::Task<QCoro::detail::awaitable_return_type_t<Awaitable>> {
    co_return co_await awaitable;
}

QCoro::Task<> spawned(std::shared_ptr<ScopeState> state, QCoro::Task<> task);

} // namespace detail

class CancelToken {
public:
    // A token of no scope: never cancelled.
    CancelToken() : state_(std::make_shared<detail::ScopeState>()) {}

    bool cancelled() const noexcept { return state_->cancelled; }
    // Throws TaskCancelled when the scope was cancelled.
    void check() const {
        if (state_->cancelled) throw TaskCancelled();
    }

    // Waits for a task or another awaitable; when the scope was cancelled
    // meanwhile, throws TaskCancelled instead of giving the result (or the
    // error) back.
    template <class T>
    QCoro::Task<T> run(QCoro::Task<T> task) const {
        return detail::guardTask<T>(state_, std::move(task));
    }
    template <class Awaitable>
        requires(!detail::IsTask<std::decay_t<Awaitable>>::value)
    auto run(Awaitable awaitable) const {
        return run(detail::asTask(std::move(awaitable)));
    }

    // Keeps the running task until it ends; see TaskScope::spawn.
    void spawn(QCoro::Task<> task) const;

private:
    friend class TaskScope;
    explicit CancelToken(std::shared_ptr<detail::ScopeState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::ScopeState> state_;
};

class TaskScope {
public:
    TaskScope() = default;
    ~TaskScope() { cancel(); }
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    // Takes a started task that nobody awaits. It runs on by itself; an
    // error escaping it goes to the uncaught-error handler, TaskCancelled
    // ends it quietly. A task spawned after cancel() still runs up to its
    // first guarded wait.
    void spawn(QCoro::Task<> task) { token().spawn(std::move(task)); }

    // co_await scope.run(x): waits for x, then throws TaskCancelled when
    // the scope was cancelled meanwhile.
    template <class Awaitable>
    auto run(Awaitable&& awaitable) const {
        return token().run(std::forward<Awaitable>(awaitable));
    }

    CancelToken token() const { return CancelToken(state_); }

    // Cancels every task of the scope now (the owner stops before it goes).
    void cancel() noexcept { state_->cancelled = true; }
    bool cancelled() const noexcept { return state_->cancelled; }
    // Spawned tasks not yet ended.
    std::size_t running() const noexcept { return state_->running; }

private:
    std::shared_ptr<detail::ScopeState> state_ = std::make_shared<detail::ScopeState>();
};

inline void CancelToken::spawn(QCoro::Task<> task) const { detail::spawned(state_, std::move(task)); }

} // namespace tolm
