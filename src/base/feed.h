#pragma once
// Feeds: the app's observable values.
//
// EventStream<T> delivers each emitted value to the listeners present at that
// moment and replays nothing. Feed<T> also keeps its latest value (or error)
// and hands it to a new listener first. Both are single-threaded (UI thread).
// A listener is held by its Subscription; dropping the handle unsubscribes,
// and a handle may outlive the stream safely.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolm {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto c = std::exchange(cancel_, nullptr)) c();
    }
    bool active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

namespace detail {

template <class T>
struct ListenerSet {
    struct Entry {
        std::uint64_t id;
        std::function<void(const T&)> onValue;
        std::function<void(std::exception_ptr)> onError;
        std::shared_ptr<bool> alive;
    };
    std::vector<Entry> entries;
    std::uint64_t nextId = 1;

    template <class Fn>
    void each(Fn&& fn) {
        // Copy first: a listener may subscribe or unsubscribe while we deliver.
        auto snapshot = entries;
        for (auto& e : snapshot)
            if (*e.alive) fn(e);
    }
};

} // namespace detail

// Listener bookkeeping shared by both kinds of stream.
template <class T>
class StreamBase {
public:
    using ValueListener = std::function<void(const T&)>;
    using ErrorListener = std::function<void(std::exception_ptr)>;

    StreamBase() : set_(std::make_shared<detail::ListenerSet<T>>()) {}
    StreamBase(const StreamBase&) = delete;
    StreamBase& operator=(const StreamBase&) = delete;

    bool hasListeners() const { return !set_->entries.empty(); }
    std::size_t listenerCount() const { return set_->entries.size(); }

protected:
    ~StreamBase() = default;

    Subscription add(ValueListener onValue, ErrorListener onError) {
        auto id = set_->nextId++;
        auto alive = std::make_shared<bool>(true);
        set_->entries.push_back({id, std::move(onValue), std::move(onError), alive});
        std::weak_ptr<detail::ListenerSet<T>> weak = set_;
        return Subscription([weak, id, alive] {
            *alive = false;
            if (auto s = weak.lock())
                std::erase_if(s->entries, [id](const auto& e) { return e.id == id; });
        });
    }
    void deliver(const T& value) {
        set_->each([&](auto& e) { e.onValue(value); });
    }
    void deliverError(std::exception_ptr error) {
        set_->each([&](auto& e) {
            if (e.onError) e.onError(error);
        });
    }

private:
    std::shared_ptr<detail::ListenerSet<T>> set_;
};

// Delivers each value to the listeners present at that moment; replays nothing.
template <class T>
class EventStream : public StreamBase<T> {
public:
    using typename StreamBase<T>::ValueListener;
    using typename StreamBase<T>::ErrorListener;

    [[nodiscard]] Subscription listen(ValueListener onValue, ErrorListener onError = {}) {
        return this->add(std::move(onValue), std::move(onError));
    }
    void emit(const T& value) { this->deliver(value); }
    void emitError(std::exception_ptr error) { this->deliverError(error); }
};

// A stream with a current value: a new listener gets the value (or the last
// error) at once, then every change.
template <class T>
class Feed : public StreamBase<T> {
public:
    using typename StreamBase<T>::ValueListener;
    using typename StreamBase<T>::ErrorListener;

    Feed() = default;
    explicit Feed(T initial) : value_(std::move(initial)) {}

    [[nodiscard]] Subscription listen(ValueListener onValue, ErrorListener onError = {}) {
        if (value_) onValue(*value_);
        else if (error_ && onError) onError(error_);
        return this->add(std::move(onValue), std::move(onError));
    }

    void emit(const T& value) {
        value_ = value;
        error_ = nullptr;
        this->deliver(*value_);
    }
    // Emits only when the value differs from the current one.
    void emitIfChanged(const T& value) {
        if (value_ && *value_ == value) return;
        emit(value);
    }
    void emitError(std::exception_ptr error) {
        error_ = error;
        this->deliverError(error);
    }

    const std::optional<T>& value() const { return value_; }
    std::exception_ptr error() const { return error_; }

protected:
    // Changes the current value where it stands (a large value need not be
    // copied whole for a small change) and hands it out as a new value.
    template <class Change>
    void emitInPlace(Change&& change) {
        change(*value_);
        error_ = nullptr;
        this->deliver(*value_);
    }

private:
    std::optional<T> value_;
    std::exception_ptr error_;
};

} // namespace tolm
