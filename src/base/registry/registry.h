#pragma once
// The provider registry: named values that services and screens share.
//
// A provider describes how to make a value; a ProviderContainer (the root
// scope) makes it lazily on first read and caches it. A provider made from
// others watches them through its Ref and is made again when one of them
// changes; a selection watches a derived part and signals only when that part
// changes (by ==). Kinds:
//   Provider<T>          a plain value
//   NotifierProvider<N>  the state of a Notifier<S>, which changes it
//   StreamProvider<T>    AsyncValue<T> following a stream; a new run keeps the
//                        old data while it loads again
//   FutureProvider<T>    AsyncValue<T> of one asynchronous result
//   Family<P, Arg>       one provider of kind P per argument
// An auto-dispose provider is dropped once nothing watches or listens to it
// (checked on the next turn of the event loop, or by settle()). Dispose
// callbacks run whenever a provider is made again or dropped. The root scope
// may override any provider with a value or a factory.
//
// Single-threaded: use it from the UI thread only. The engine lives in
// registry.cpp; the templates here only convert types.

#include "base/feed.h"
#include "base/registry/async_value.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace tolm {

class Ref;
class ProviderContainer;

// Thrown by a provider that must be bound by the composition root.
class UnimplementedError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

enum class Lifetime {
    kept,         // lives as long as the container
    autoDispose,  // dropped when nothing watches or listens any more
};

namespace registry_detail {

struct Element;
struct Engine;

// Tells whether a change of the watched value concerns the watcher; it gets
// the new value (none when the provider failed). An empty filter passes all.
using Filter = std::function<bool(const void* next)>;

template <class V>
bool sameValue(const void* a, const void* b) {
    if constexpr (std::equality_comparable<V>)
        return *static_cast<const V*>(a) == *static_cast<const V*>(b);
    else
        return false;
}

// The door through which an asynchronous source feeds one run of a provider.
// Publishing after that run ended (the provider was made again or dropped)
// does nothing.
class Sink {
public:
    void publish(std::shared_ptr<const void> value) const;
    bool alive() const;

private:
    friend class tolm::Ref;
    std::weak_ptr<Element> element_;
    std::uint64_t generation_ = 0;
};

} // namespace registry_detail

class ProviderBase {
public:
    virtual ~ProviderBase() = default;
    ProviderBase(const ProviderBase&) = delete;
    ProviderBase& operator=(const ProviderBase&) = delete;

    const QString& name() const { return name_; }
    bool autoDispose() const { return lifetime_ == Lifetime::autoDispose; }

protected:
    ProviderBase(QString name, Lifetime lifetime) : name_(std::move(name)), lifetime_(lifetime) {}

private:
    friend struct registry_detail::Engine;
    virtual void build(Ref& ref) const = 0;
    virtual bool same(const void* a, const void* b) const = 0;

    QString name_;
    Lifetime lifetime_;
};

// A provider whose watched value has type V.
template <class V>
class ProviderOf : public ProviderBase {
public:
    using Value = V;

protected:
    using ProviderBase::ProviderBase;

private:
    bool same(const void* a, const void* b) const final { return registry_detail::sameValue<V>(a, b); }
};

// A derived part of a provider's value; watchers are told only when it changes.
template <class V, class R>
class Selection {
public:
    static_assert(std::equality_comparable<R>, "a selection compares its result by ==");
    Selection(const ProviderOf<V>& source, std::function<R(const V&)> pick)
        : source_(&source), pick_(std::move(pick)) {}
    const ProviderOf<V>& source() const { return *source_; }
    R pick(const V& value) const { return pick_(value); }

    // A filter that passes only when the picked part differs from the last
    // one it saw (seeded by the caller).
    std::pair<registry_detail::Filter, std::shared_ptr<std::optional<R>>> filter() const {
        auto last = std::make_shared<std::optional<R>>();
        auto pick = pick_;
        registry_detail::Filter f = [last, pick](const void* next) {
            if (!next) return true;
            R now = pick(*static_cast<const V*>(next));
            if (*last && **last == now) return false;
            *last = std::move(now);
            return true;
        };
        return {std::move(f), last};
    }

private:
    const ProviderOf<V>* source_;
    std::function<R(const V&)> pick_;
};

template <class V, class F>
auto select(const ProviderOf<V>& provider, F&& pick) {
    using R = std::decay_t<std::invoke_result_t<F&, const V&>>;
    return Selection<V, R>(provider, std::function<R(const V&)>(std::forward<F>(pick)));
}

// A replacement of one provider's factory in the root scope.
class Override {
public:
    Override(const ProviderBase& provider, std::function<void(Ref&)> build)
        : provider_(&provider), build_(std::move(build)) {}
    const ProviderBase& provider() const { return *provider_; }
    const QString& name() const { return provider_->name(); }

private:
    friend struct registry_detail::Engine;
    const ProviderBase* provider_;
    std::function<void(Ref&)> build_;
};

template <class S>
class Notifier;
template <class N>
class NotifierProvider;

// What a provider's factory gets: access to other providers on behalf of this
// provider, and its lifecycle. A Ref may be copied into callbacks; once its run
// is over (the provider was made again or dropped) mounted() turns false and
// using it throws.
class Ref {
public:
    using ErrorListener = std::function<void(std::exception_ptr)>;

    // Reads a provider and makes this one again whenever it changes.
    template <class V>
    V watch(const ProviderOf<V>& provider) {
        auto value = watchRaw(provider, {});
        return *static_cast<const V*>(value.get());
    }
    // Watches a derived part: this provider is made again only when it changes.
    template <class V, class R>
    R watch(const Selection<V, R>& selection) {
        auto [filter, last] = selection.filter();
        auto value = watchRaw(selection.source(), std::move(filter));
        R picked = selection.pick(*static_cast<const V*>(value.get()));
        *last = picked;
        return picked;
    }
    // Reads once, without depending on it.
    template <class V>
    V read(const ProviderOf<V>& provider) {
        auto value = readRaw(provider);
        return *static_cast<const V*>(value.get());
    }
    template <class N>
    std::shared_ptr<N> notifier(const NotifierProvider<N>& provider) {
        return std::static_pointer_cast<N>(heldRaw(provider));
    }
    // Calls onChange on each change while this run of the provider lives.
    template <class V>
    void listen(const ProviderOf<V>& provider, std::function<void(const V&)> onChange,
                ErrorListener onError = {}) {
        listenRaw(provider, {}, [onChange = std::move(onChange)](const void* v) {
            onChange(*static_cast<const V*>(v));
        }, std::move(onError));
    }
    template <class V, class R>
    void listen(const Selection<V, R>& selection, std::function<void(const R&)> onChange,
                ErrorListener onError = {}) {
        // Named parts, not a structured binding: clang 14 cannot capture one.
        auto parts = selection.filter();
        auto filter = std::move(std::get<0>(parts));
        auto last = std::get<1>(parts);
        *last = selection.pick(read(selection.source()));
        listenRaw(selection.source(), std::move(filter), [last, onChange = std::move(onChange)](const void*) {
            onChange(**last);
        }, std::move(onError));
    }

    // Runs when this provider is made again or dropped (in registration order).
    void onDispose(std::function<void()> callback);
    // Makes this provider again (now when watched, else on its next read).
    void invalidateSelf();
    bool mounted() const;
    ProviderContainer& container() const;

    // For the provider kinds: the value of the previous run (none on the
    // first), setting the value, feeding it later, keeping an object.
    const void* previous() const;
    void set(std::shared_ptr<const void> value);
    registry_detail::Sink sink() const;
    void hold(std::shared_ptr<void> object);

private:
    friend struct registry_detail::Engine;
    Ref(std::weak_ptr<registry_detail::Element> element, std::uint64_t generation)
        : element_(std::move(element)), generation_(generation) {}
    registry_detail::Element& live() const;
    std::shared_ptr<const void> watchRaw(const ProviderBase& provider, registry_detail::Filter filter);
    std::shared_ptr<const void> readRaw(const ProviderBase& provider);
    std::shared_ptr<void> heldRaw(const ProviderBase& provider);
    void listenRaw(const ProviderBase& provider, registry_detail::Filter filter,
                   std::function<void(const void*)> onValue, ErrorListener onError);

    std::weak_ptr<registry_detail::Element> element_;
    std::uint64_t generation_;
};

// ---- provider kinds ------------------------------------------------------

template <class T>
class Provider : public ProviderOf<T> {
public:
    using Result = T;
    using Create = std::function<T(Ref&)>;

    Provider(QString name, Create create, Lifetime lifetime = Lifetime::kept)
        : ProviderOf<T>(std::move(name), lifetime), create_(std::move(create)) {}

    Override overrideWithValue(T value) const {
        auto shared = std::make_shared<const T>(std::move(value));
        return Override(*this, [shared](Ref& ref) { ref.set(shared); });
    }
    Override overrideWith(Create create) const {
        return Override(*this, [create = std::move(create)](Ref& ref) { run(ref, create); });
    }

private:
    static void run(Ref& ref, const Create& create) { ref.set(std::make_shared<const T>(create(ref))); }
    void build(Ref& ref) const override { run(ref, create_); }
    Create create_;
};

// A state holder whose changes reach the provider's watchers and listeners.
template <class S>
class Notifier {
public:
    using State = S;
    virtual ~Notifier() = default;
    const S& state() const { return state_; }

protected:
    explicit Notifier(S initial = S{}) : state_(std::move(initial)) {}
    void setState(S next) {
        state_ = std::move(next);
        sink_.publish(std::make_shared<const S>(state_));
    }

private:
    template <class>
    friend class NotifierProvider;
    S state_;
    registry_detail::Sink sink_;
};

template <class N>
class NotifierProvider : public ProviderOf<typename N::State> {
public:
    using State = typename N::State;
    using Result = std::shared_ptr<N>;
    using Create = std::function<std::shared_ptr<N>(Ref&)>;

    NotifierProvider(QString name, Create create, Lifetime lifetime = Lifetime::kept)
        : ProviderOf<State>(std::move(name), lifetime), create_(std::move(create)) {}

    Override overrideWith(Create create) const {
        return Override(*this, [create = std::move(create)](Ref& ref) { run(ref, create); });
    }

private:
    static void run(Ref& ref, const Create& create) {
        std::shared_ptr<N> notifier = create(ref);
        Notifier<State>& base = *notifier;
        base.sink_ = ref.sink();
        ref.hold(notifier);
        ref.set(std::make_shared<const State>(base.state_));
    }
    void build(Ref& ref) const override { run(ref, create_); }
    Create create_;
};

// A stream as a provider sees it: subscribing gives a Subscription.
template <class T>
class StreamSource {
public:
    using OnValue = std::function<void(const T&)>;
    using OnError = std::function<void(std::exception_ptr)>;
    using Subscribe = std::function<Subscription(OnValue, OnError)>;

    explicit StreamSource(Subscribe subscribe) : subscribe_(std::move(subscribe)) {}

    // A Feed or EventStream (anything with listen(onValue, onError)) that
    // outlives the provider, such as a service's member.
    template <class Stream>
    static StreamSource of(Stream& stream) {
        return StreamSource([&stream](OnValue v, OnError e) { return stream.listen(std::move(v), std::move(e)); });
    }
    // A stream kept alive by the provider.
    template <class Stream>
    static StreamSource of(std::shared_ptr<Stream> stream) {
        return StreamSource([stream](OnValue v, OnError e) {
            // The subscription holds the stream: the source itself is dropped
            // once subscribed.
            auto listening = std::make_shared<Subscription>(stream->listen(std::move(v), std::move(e)));
            return Subscription([stream, listening] { listening->cancel(); });
        });
    }
    static StreamSource just(T value) {
        return StreamSource([value = std::move(value)](OnValue v, OnError) {
            v(value);
            return Subscription();
        });
    }
    // A stream that never emits.
    static StreamSource never() {
        return StreamSource([](OnValue, OnError) { return Subscription(); });
    }

    Subscription subscribe(OnValue onValue, OnError onError) const {
        return subscribe_(std::move(onValue), std::move(onError));
    }

private:
    Subscribe subscribe_;
};

template <class T>
class StreamProvider : public ProviderOf<AsyncValue<T>> {
public:
    using Result = StreamSource<T>;
    using Create = std::function<StreamSource<T>(Ref&)>;

    StreamProvider(QString name, Create create, Lifetime lifetime = Lifetime::kept)
        : ProviderOf<AsyncValue<T>>(std::move(name), lifetime), create_(std::move(create)) {}

    Override overrideWith(Create create) const {
        return Override(*this, [create = std::move(create)](Ref& ref) { run(ref, create); });
    }
    Override overrideWithValue(AsyncValue<T> value) const {
        auto shared = std::make_shared<const AsyncValue<T>>(std::move(value));
        return Override(*this, [shared](Ref& ref) { ref.set(shared); });
    }

private:
    static void run(Ref& ref, const Create& create) {
        using A = AsyncValue<T>;
        auto latest = std::make_shared<std::optional<T>>();
        if (auto prev = static_cast<const A*>(ref.previous())) *latest = prev->value();
        ref.set(std::make_shared<const A>(A::loading(*latest)));
        try {
            StreamSource<T> source = create(ref);
            auto sink = ref.sink();
            auto sub = std::make_shared<Subscription>(source.subscribe(
                [sink, latest](const T& value) {
                    *latest = value;
                    sink.publish(std::make_shared<const A>(A::data(value)));
                },
                [sink, latest](std::exception_ptr error) {
                    sink.publish(std::make_shared<const A>(A::error(error, *latest)));
                }));
            ref.onDispose([sub] { sub->cancel(); });
        } catch (...) {
            ref.set(std::make_shared<const A>(A::error(std::current_exception(), *latest)));
        }
    }
    void build(Ref& ref) const override { run(ref, create_); }
    Create create_;
};

template <class T>
class FutureProvider : public ProviderOf<AsyncValue<T>> {
public:
    using Result = QCoro::Task<T>;
    using Create = std::function<QCoro::Task<T>(Ref&)>;

    FutureProvider(QString name, Create create, Lifetime lifetime = Lifetime::kept)
        : ProviderOf<AsyncValue<T>>(std::move(name), lifetime), create_(std::move(create)) {}

    Override overrideWith(Create create) const {
        return Override(*this, [create = std::move(create)](Ref& ref) { run(ref, create); });
    }

private:
    using A = AsyncValue<T>;
    static void run(Ref& ref, const Create& create) {
        std::optional<T> kept;
        if (auto prev = static_cast<const A*>(ref.previous())) kept = prev->value();
        ref.set(std::make_shared<const A>(A::loading(kept)));
        try {
            deliver(create(ref), ref.sink(), std::move(kept));
        } catch (...) {
            ref.set(std::make_shared<const A>(A::error(std::current_exception(), std::move(kept))));
        }
    }
    static QCoro::Task<> deliver(QCoro::Task<T> task, registry_detail::Sink sink, std::optional<T> kept) {
        std::shared_ptr<const A> result;
        try {
            result = std::make_shared<const A>(A::data(co_await std::move(task)));
        } catch (...) {
            result = std::make_shared<const A>(A::error(std::current_exception(), std::move(kept)));
        }
        sink.publish(std::move(result));
    }
    void build(Ref& ref) const override { run(ref, create_); }
    Create create_;
};

// One provider of kind P per argument, made on first use and kept for the
// process (the container caches their values; an auto-dispose family drops
// the values of arguments nobody watches).
template <class P, class Arg>
class Family {
public:
    using Create = std::function<typename P::Result(Ref&, const Arg&)>;

    Family(QString name, Create create, Lifetime lifetime = Lifetime::kept)
        : name_(std::move(name)), create_(std::move(create)), lifetime_(lifetime) {}
    Family(const Family&) = delete;
    Family& operator=(const Family&) = delete;

    const P& operator()(const Arg& arg) const {
        auto it = instances_.find(arg);
        if (it == instances_.end()) {
            auto create = create_;
            auto made = std::make_unique<P>(name_, [create, arg](Ref& ref) { return create(ref, arg); }, lifetime_);
            it = instances_.emplace(arg, std::move(made)).first;
        }
        return *it->second;
    }
    const QString& name() const { return name_; }

private:
    QString name_;
    Create create_;
    Lifetime lifetime_;
    mutable std::map<Arg, std::unique_ptr<P>> instances_;
};

template <class T, class Arg>
using ProviderFamily = Family<Provider<T>, Arg>;
template <class T, class Arg>
using StreamFamily = Family<StreamProvider<T>, Arg>;
template <class T, class Arg>
using FutureFamily = Family<FutureProvider<T>, Arg>;

// ---- the root scope ------------------------------------------------------

class ProviderContainer {
public:
    explicit ProviderContainer(std::vector<Override> overrides = {});
    ~ProviderContainer();  // drops every provider, running its dispose callbacks
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    template <class V>
    V read(const ProviderOf<V>& provider) {
        auto value = readRaw(provider);
        return *static_cast<const V*>(value.get());
    }
    template <class V, class R>
    R read(const Selection<V, R>& selection) {
        return selection.pick(read(selection.source()));
    }
    template <class N>
    std::shared_ptr<N> notifier(const NotifierProvider<N>& provider) {
        return std::static_pointer_cast<N>(heldRaw(provider));
    }

    // Calls onChange on each change until the subscription ends; with
    // fireImmediately, once at once with the current value.
    template <class V>
    [[nodiscard]] Subscription listen(const ProviderOf<V>& provider, std::function<void(const V&)> onChange,
                                      bool fireImmediately = false, Ref::ErrorListener onError = {}) {
        return listenRaw(provider, {}, [onChange = std::move(onChange)](const void* v) {
            onChange(*static_cast<const V*>(v));
        }, std::move(onError), fireImmediately);
    }
    template <class V, class R>
    [[nodiscard]] Subscription listen(const Selection<V, R>& selection, std::function<void(const R&)> onChange,
                                      bool fireImmediately = false, Ref::ErrorListener onError = {}) {
        // Named parts, not a structured binding: clang 14 cannot capture one.
        auto parts = selection.filter();
        auto filter = std::move(std::get<0>(parts));
        auto last = std::get<1>(parts);
        *last = selection.pick(read(selection.source()));
        return listenRaw(selection.source(), std::move(filter), [last, onChange = std::move(onChange)](const void*) {
            onChange(**last);
        }, std::move(onError), fireImmediately);
    }

    // Makes the provider again: at once when something watches it, else on
    // its next read.
    void invalidate(const ProviderBase& provider);
    // Whether the provider has a value in this container right now.
    bool exists(const ProviderBase& provider) const;
    // Drops the auto-dispose providers that nothing watches (otherwise done
    // on the next turn of the event loop).
    void settle();

    // The overrides, in the order given.
    const std::vector<Override>& overrides() const;

private:
    std::shared_ptr<const void> readRaw(const ProviderBase& provider);
    std::shared_ptr<void> heldRaw(const ProviderBase& provider);
    Subscription listenRaw(const ProviderBase& provider, registry_detail::Filter filter,
                           std::function<void(const void*)> onValue, Ref::ErrorListener onError,
                           bool fireImmediately);

    std::shared_ptr<registry_detail::Engine> engine_;
};

} // namespace tolm
