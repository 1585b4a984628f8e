/*
 * Caches one element per provider and carries changes through the graph of who watches whom. A
 * read through Ref or ProviderContainer opens a Batch, finds or builds the element and returns its
 * value; watches made by the factory add edges. A changed value goes from setValue() to notify(),
 * which marks the watchers dirty and queues them, and the outermost Batch builds the observed ones
 * in flush(). Auto-dispose elements left unobserved are collected by candidate() and dropped by
 * settle(). A generation number ties a Ref or Sink to one run, so late callbacks cannot touch a
 * newer one.
 */
#include "base/registry/registry.h"

#include <QMetaObject>
#include <QObject>
#include <QtDebug>

#include <algorithm>
#include <queue>
#include <unordered_map>

namespace tolm {
namespace registry_detail {

// Shared by the watcher's sources and the source's watchers. Both pointers are raw and are nulled
// when the link is cut, so code walking a copy of a list can tell a dead edge.
struct Edge {
    Element* watcher = nullptr;
    Element* source = nullptr;
    Filter filter;
    std::size_t slot = 0;  // place in source->watchers
};

// active is cleared on cancel and on dispose, because notify() walks a copy of the list that may
// still hold the listener.
struct Listener {
    Filter filter;
    std::function<void(const void*)> onValue;
    Ref::ErrorListener onError;
    bool active = true;
};

struct Element : std::enable_shared_from_this<Element> {
    Engine* engine = nullptr;
    const ProviderBase* provider = nullptr;
    // Points into Engine::overrideList; null when the provider's own factory is used.
    const std::function<void(Ref&)>* overrideBuild = nullptr;

    // Null after a failed run. While the provider is made again the old value stays here until the
    // factory sets a new one.
    std::shared_ptr<const void> value;
    std::exception_ptr error;
    std::shared_ptr<void> held;

    // Raised by build(), invalidate() and dispose(). The first run has 1, an invalidate makes it
    // 2, which cuts off that run's Refs and Sinks at once, and the next run has 3.
    std::uint64_t generation = 0;
    int depth = 0;
    bool built = false;
    bool dirty = false;
    bool building = false;
    bool setInBuild = false;
    bool changedInBuild = false;  // a watched provider changed while this one was being made
    bool disposed = false;
    bool queued = false;

    std::vector<std::shared_ptr<Edge>> sources;   // what this one watches
    std::vector<std::shared_ptr<Edge>> watchers;  // who watches this one, in any order
    std::vector<std::shared_ptr<Listener>> listeners;
    std::vector<std::function<void()>> disposers;

    bool observed() const {
        if (!watchers.empty()) return true;
        return std::any_of(listeners.begin(), listeners.end(), [](const auto& l) { return l->active; });
    }
};

struct Engine : std::enable_shared_from_this<Engine> {
    ProviderContainer* owner = nullptr;
    // overrides points at the factories inside this list, so it must not change after
    // setOverrides().
    std::vector<Override> overrideList;
    std::unordered_map<const ProviderBase*, const std::function<void(Ref&)>*> overrides;
    std::unordered_map<const ProviderBase*, std::shared_ptr<Element>> elements;
    std::vector<std::weak_ptr<Element>> creationOrder;

    // Elements to make again, shallowest first, so a provider is made again
    // once per change even when it watches several that changed.
    struct Queued {
        int depth;
        std::uint64_t order;
        std::weak_ptr<Element> element;
        // The priority queue puts its greatest entry on top, so the comparison is reversed: depth
        // 1 comes out before depth 2, and equal depths in the order they were queued.
        bool operator<(const Queued& o) const { return depth != o.depth ? depth > o.depth : order > o.order; }
    };
    std::priority_queue<Queued> queue;
    std::uint64_t queueOrder = 0;
    std::vector<std::weak_ptr<Element>> disposeCandidates;
    int batchDepth = 0;
    bool flushing = false;
    bool settleScheduled = false;
    bool tearingDown = false;
    QObject context;  // queued settle calls die with the engine

    // Every public entry point runs inside a batch; rebuilds happen when the
    // outermost batch ends, so a change propagates once the caller is done.
    struct Batch {
        // Owning the engine here keeps it alive when a callback destroys the container in the
        // middle of a batch.
        explicit Batch(Engine& e) : engine(e.shared_from_this()) { ++engine->batchDepth; }
        ~Batch() {
            // The flush runs while batchDepth is still 1, so batches opened by factories and
            // listeners reach 2 and do not start a flush of their own.
            if (engine->batchDepth == 1 && !engine->flushing) engine->flush();
            --engine->batchDepth;
        }
        std::shared_ptr<Engine> engine;
    };

    void setOverrides(std::vector<Override> list) {
        overrideList = std::move(list);
        // When a provider is listed twice, the later override wins.
        for (const auto& o : overrideList) overrides[o.provider_] = &o.build_;
    }

    // The element returned may be dirty, failed or still building; callers settle that through
    // valueOf() or their own checks.
    Element& ensure(const ProviderBase& provider) {
        if (tearingDown) throw std::logic_error("provider container is being destroyed");
        auto it = elements.find(&provider);
        if (it != elements.end()) return *it->second;
        auto element = std::make_shared<Element>();
        element->engine = this;
        element->provider = &provider;
        if (auto o = overrides.find(&provider); o != overrides.end()) element->overrideBuild = o->second;
        // Entered before it is built, so a factory that comes back to this provider finds it
        // marked as building and gets an error instead of recursing without end.
        elements.emplace(&provider, element);
        creationOrder.push_back(element);
        build(*element);
        if (provider.autoDispose()) candidate(*element);
        return *element;
    }

    std::shared_ptr<const void> valueOf(Element& e) {
        if (e.building)
            throw std::logic_error("provider " + e.provider->name().toStdString() + " depends on itself");
        if (e.dirty) build(e);
        // A failure is cached like a value: reads rethrow it without running the factory until the
        // provider is invalidated.
        if (e.error) std::rethrow_exception(e.error);
        return e.value;
    }

    // Runs the factory for a new or dirty element. The sources, disposers and held object of an
    // earlier run must be gone by now, which invalidate() sees to.
    void build(Element& e) {
        auto previous = e.value;
        auto previousError = e.error;
        const bool first = !e.built;
        e.dirty = false;
        e.building = true;
        e.setInBuild = false;
        e.changedInBuild = false;
        e.error = nullptr;
        e.depth = 0;
        ++e.generation;
        Ref ref(e.shared_from_this(), e.generation);
        try {
            if (e.overrideBuild) (*e.overrideBuild)(ref);
            else e.provider->build(ref);
            if (!e.setInBuild)
                throw std::logic_error("provider " + e.provider->name().toStdString() + " made no value");
        } catch (...) {
            // Edges made before the throw stay, so a change in one of those sources gives the
            // factory another try.
            e.error = std::current_exception();
            e.value = nullptr;
        }
        e.building = false;
        e.built = true;
        if (!first) {
            // Only two good, equal values count as unchanged; a failure on either side is passed
            // on, even one failure after another.
            const bool same = !e.error && !previousError && previous && e.value &&
                              e.provider->same(previous.get(), e.value.get());
            if (!same) notify(e);
        }
        // While building was set, invalidate() could only leave this mark; now it can queue the
        // element for another run.
        if (e.changedInBuild) invalidate(e);
    }

    void setValue(Element& e, std::shared_ptr<const void> value) {
        // During a run the value is only stored, and build() compares and notifies once at the
        // end. A stream that emits while being subscribed sets loading and then data, and watchers
        // see just the data.
        if (e.building) {
            e.value = std::move(value);
            e.error = nullptr;
            e.setInBuild = true;
            return;
        }
        Batch batch(*this);
        auto previous = std::exchange(e.value, std::move(value));
        const bool hadError = static_cast<bool>(e.error);
        e.error = nullptr;
        if (!hadError && previous && e.provider->same(previous.get(), e.value.get())) return;
        notify(e);
    }

    void notify(Element& e) {
        Batch batch(*this);
        const void* now = e.error ? nullptr : e.value.get();
        // A copy, because invalidate() unlinks edges from e.watchers during the loop.
        auto watchers = e.watchers;
        for (const auto& edge : watchers) {
            if (!edge->watcher) continue;  // unlinked meanwhile
            if (!edge->filter || edge->filter(now)) invalidate(*edge->watcher);
        }
        auto listeners = e.listeners;
        for (const auto& l : listeners) {
            if (!l->active) continue;
            if (e.error) {
                if (l->onError) l->onError(e.error);
                continue;
            }
            if (!l->filter || l->filter(now)) l->onValue(now);
            if (e.error || e.disposed) break;  // a listener changed things under us
            // The listener may have set a newer value and freed the one now pointed to.
            now = e.value.get();
        }
    }

    // Ends the current run and queues the element. Its own watchers are not told here: build()
    // notifies them only if the new value differs, so an equal result stops the change from
    // spreading.
    void invalidate(Element& e) {
        if (e.disposed) return;
        if (e.building) {
            e.changedInBuild = true;
            return;
        }
        if (e.dirty) return;
        e.dirty = true;
        ++e.generation;
        runDisposers(e);
        e.held.reset();
        dropSources(e);
        // An element read after it was queued is built early and keeps its entry; a second
        // invalidate then reuses that entry instead of adding another.
        if (!e.queued) {
            e.queued = true;
            queue.push({e.depth, queueOrder++, e.shared_from_this()});
        }
    }

    // Runs after the generation was raised, so a callback that uses its Ref throws. Each failure
    // is logged and the remaining callbacks still run.
    void runDisposers(Element& e) {
        auto disposers = std::exchange(e.disposers, {});
        for (auto& d : disposers) {
            try {
                d();
            } catch (const std::exception& ex) {
                qWarning("dispose callback of %s failed: %s", qPrintable(e.provider->name()), ex.what());
            } catch (...) {
                qWarning("dispose callback of %s failed", qPrintable(e.provider->name()));
            }
        }
    }

    void dropSources(Element& e) {
        auto sources = std::exchange(e.sources, {});
        for (auto& edge : sources) {
            Element* source = edge->source;
            if (!source) continue;
            unlinkFromSource(edge);
            edge->watcher = nullptr;
            edge->source = nullptr;
            // Only a candidate: if the coming run watches the source again before settle(), it is
            // kept.
            if (source->provider->autoDispose() && !source->observed()) candidate(*source);
        }
    }

    void flush() {
        flushing = true;
        while (!queue.empty()) {
            auto e = queue.top().element.lock();
            queue.pop();
            if (!e) continue;
            e->queued = false;
            if (e->disposed || !e->dirty) continue;
            // Unobserved elements stay dirty until read. Say C watches A and B, and B watches A: a
            // change of A dirties both, and C lets go of B. If nothing else observes B it is
            // skipped here, and C's run builds it through watch().
            if (e->observed()) build(*e);
            else if (e->provider->autoDispose()) candidate(*e);
        }
        flushing = false;
    }

    static void unlinkFromSource(const std::shared_ptr<Edge>& edge) {
        Element* source = edge->source;
        auto& list = source->watchers;
        const std::size_t at = edge->slot;
        if (at < list.size() && list[at] == edge) {
            // Fills the gap with the last edge instead of shifting the list: removing slot 0 of
            // three moves the edge from slot 2 to slot 0 and corrects its slot.
            if (at + 1 != list.size()) {
                list[at] = std::move(list.back());
                list[at]->slot = at;
            }
            list.pop_back();
        }
    }

    void candidate(Element& e) {
        if (tearingDown) return;
        disposeCandidates.push_back(e.shared_from_this());
        // One queued call serves all the candidates gathered until it runs.
        if (settleScheduled) return;
        settleScheduled = true;
        std::weak_ptr<Engine> weak = shared_from_this();
        QMetaObject::invokeMethod(&context, [weak] {
            if (auto engine = weak.lock()) {
                engine->settleScheduled = false;
                engine->settle();
            }
        }, Qt::QueuedConnection);
    }

    void settle() {
        if (batchDepth > 0 || tearingDown) return;
        auto keep = shared_from_this();
        // Dropping an element can leave its own sources unobserved, so a whole chain goes in
        // successive rounds of this loop.
        while (!disposeCandidates.empty()) {
            auto candidates = std::exchange(disposeCandidates, {});
            for (auto& weak : candidates) {
                auto e = weak.lock();
                // Checked again, since the element may have gained a watcher or listener after it
                // was listed.
                if (!e || e->disposed || e->building || !e->provider->autoDispose() || e->observed()) continue;
                dispose(*e);
            }
        }
    }

    void dispose(Element& e) {
        auto keep = e.shared_from_this();
        // Set before the callbacks run, so anything they publish to or invalidate on this element
        // is ignored.
        e.disposed = true;
        ++e.generation;
        runDisposers(e);
        e.held.reset();
        dropSources(e);
        for (auto& l : e.listeners) l->active = false;
        e.listeners.clear();
        // Cuts each edge at both ends, so that a watcher still standing keeps no pointer to this
        // element.
        for (auto& edge : std::exchange(e.watchers, {})) {
            if (edge->watcher) std::erase(edge->watcher->sources, edge);
            edge->watcher = nullptr;
            edge->source = nullptr;
        }
        auto it = elements.find(e.provider);
        if (it != elements.end() && it->second.get() == &e) elements.erase(it);
    }

    void teardown() {
        // From here on ensure() throws, candidate() does nothing and sinks are silent.
        tearingDown = true;
        queue = {};
        disposeCandidates.clear();
        // Newest first: a provider goes before the ones it was made from.
        for (auto it = creationOrder.rbegin(); it != creationOrder.rend(); ++it)
            if (auto e = it->lock(); e && !e->disposed) dispose(*e);
        elements.clear();
        creationOrder.clear();
    }

    std::shared_ptr<const void> watch(Element& watcher, const ProviderBase& provider, Filter filter) {
        Element& source = ensure(provider);
        if (&source == &watcher || source.building)
            throw std::logic_error("provider " + provider.name().toStdString() + " depends on itself");
        // Built before the edge exists; otherwise the notify() in that build would mark the
        // watcher as changed and cost it a needless second run.
        if (source.dirty) build(source);
        auto edge = std::make_shared<Edge>();
        edge->watcher = &watcher;
        edge->source = &source;
        edge->filter = std::move(filter);
        edge->slot = source.watchers.size();
        source.watchers.push_back(edge);
        watcher.sources.push_back(edge);
        watcher.depth = std::max(watcher.depth, source.depth + 1);
        // Read after linking, so a watcher that fails because its source failed is still made
        // again when the source changes.
        return valueOf(source);
    }

    Subscription addListener(Element& e, Filter filter, std::function<void(const void*)> onValue,
                             Ref::ErrorListener onError, bool fireImmediately) {
        auto listener = std::make_shared<Listener>();
        listener->filter = std::move(filter);
        listener->onValue = std::move(onValue);
        listener->onError = std::move(onError);
        e.listeners.push_back(listener);
        // The first call bypasses the filter.
        if (fireImmediately) {
            if (e.error) {
                if (listener->onError) listener->onError(e.error);
            } else {
                listener->onValue(e.value.get());
            }
        }
        std::weak_ptr<Element> weakElement = e.shared_from_this();
        std::weak_ptr<Engine> weakEngine = shared_from_this();
        return Subscription([listener, weakElement, weakEngine] {
            listener->active = false;
            auto element = weakElement.lock();
            auto engine = weakEngine.lock();
            if (!element || !engine) return;
            std::erase(element->listeners, listener);
            if (!element->disposed && element->provider->autoDispose() && !element->observed())
                engine->candidate(*element);
        });
    }
};

void Sink::publish(std::shared_ptr<const void> value) const {
    auto e = element_.lock();
    // disposed is tested before the engine pointer is used, because an element held by this lock
    // can outlive its engine.
    if (!e || e->disposed || e->generation != generation_ || e->engine->tearingDown) return;
    e->engine->setValue(*e, std::move(value));
}

bool Sink::alive() const {
    auto e = element_.lock();
    return e && !e->disposed && e->generation == generation_;
}

} // namespace registry_detail

using registry_detail::Element;
using registry_detail::Engine;

// ---- Ref -----------------------------------------------------------------

Element& Ref::live() const {
    auto e = element_.lock();
    if (!e || e->disposed || e->generation != generation_)
        throw std::logic_error("provider reference used after its provider was disposed");
    return *e;  // kept alive by the engine while mounted
}

bool Ref::mounted() const {
    auto e = element_.lock();
    return e && !e->disposed && e->generation == generation_;
}

ProviderContainer& Ref::container() const { return *live().engine->owner; }

std::shared_ptr<const void> Ref::watchRaw(const ProviderBase& provider, registry_detail::Filter filter) {
    Element& e = live();
    // Edges belong to a run and are dropped with it, so none may be added once the factory has
    // returned.
    if (!e.building) throw std::logic_error("watch is only for the making of a provider; use read or listen");
    Engine::Batch batch(*e.engine);
    return e.engine->watch(e, provider, std::move(filter));
}

std::shared_ptr<const void> Ref::readRaw(const ProviderBase& provider) {
    Element& e = live();
    Engine::Batch batch(*e.engine);
    return e.engine->valueOf(e.engine->ensure(provider));
}

std::shared_ptr<void> Ref::heldRaw(const ProviderBase& provider) {
    Element& e = live();
    Engine::Batch batch(*e.engine);
    Element& source = e.engine->ensure(provider);
    // Brings the element up to date first, since invalidate() releases the held object; throws if
    // the provider failed.
    e.engine->valueOf(source);
    return source.held;
}

void Ref::listenRaw(const ProviderBase& provider, registry_detail::Filter filter,
                    std::function<void(const void*)> onValue, ErrorListener onError) {
    Element& e = live();
    Engine::Batch batch(*e.engine);
    Element& source = e.engine->ensure(provider);
    // Uses build() rather than valueOf(), so listening to a failed provider does not throw.
    if (source.dirty) e.engine->build(source);
    auto sub = std::make_shared<Subscription>(
        e.engine->addListener(source, std::move(filter), std::move(onValue), std::move(onError), false));
    e.disposers.push_back([sub] { sub->cancel(); });
}

void Ref::onDispose(std::function<void()> callback) {
    if (!mounted()) {
        callback();  // already gone: clean up at once
        return;
    }
    live().disposers.push_back(std::move(callback));
}

void Ref::invalidateSelf() {
    Element& e = live();
    Engine::Batch batch(*e.engine);
    e.engine->invalidate(e);
}

// After set() this returns the new value, so a factory must ask for the old one first. Null on the
// first run and after a failed one.
const void* Ref::previous() const { return live().value.get(); }

void Ref::set(std::shared_ptr<const void> value) {
    Element& e = live();
    e.engine->setValue(e, std::move(value));
}

registry_detail::Sink Ref::sink() const {
    registry_detail::Sink s;
    s.element_ = element_;
    s.generation_ = generation_;
    return s;
}

// Released when the run ends, after its dispose callbacks.
void Ref::hold(std::shared_ptr<void> object) { live().held = std::move(object); }

// ---- ProviderContainer ---------------------------------------------------

ProviderContainer::ProviderContainer(std::vector<Override> overrides)
    : engine_(std::make_shared<Engine>()) {
    engine_->owner = this;
    engine_->setOverrides(std::move(overrides));
}

// Explicit, because a running Batch may keep the engine alive beyond the container.
ProviderContainer::~ProviderContainer() { engine_->teardown(); }

std::shared_ptr<const void> ProviderContainer::readRaw(const ProviderBase& provider) {
    Engine::Batch batch(*engine_);
    return engine_->valueOf(engine_->ensure(provider));
}

std::shared_ptr<void> ProviderContainer::heldRaw(const ProviderBase& provider) {
    Engine::Batch batch(*engine_);
    Element& e = engine_->ensure(provider);
    engine_->valueOf(e);
    return e.held;
}

Subscription ProviderContainer::listenRaw(const ProviderBase& provider, registry_detail::Filter filter,
                                          std::function<void(const void*)> onValue, Ref::ErrorListener onError,
                                          bool fireImmediately) {
    Engine::Batch batch(*engine_);
    Element& e = engine_->ensure(provider);
    if (e.dirty) engine_->build(e);
    return engine_->addListener(e, std::move(filter), std::move(onValue), std::move(onError), fireImmediately);
}

void ProviderContainer::invalidate(const ProviderBase& provider) {
    auto it = engine_->elements.find(&provider);
    // A provider not made yet has nothing to redo; its first read builds it.
    if (it == engine_->elements.end()) return;
    Engine::Batch batch(*engine_);
    engine_->invalidate(*it->second);
}

// Looks without building; a dirty or failed element counts as existing.
bool ProviderContainer::exists(const ProviderBase& provider) const {
    auto it = engine_->elements.find(&provider);
    return it != engine_->elements.end() && !it->second->disposed;
}

// Does nothing when called inside a batch, such as from a listener.
void ProviderContainer::settle() { engine_->settle(); }

const std::vector<Override>& ProviderContainer::overrides() const { return engine_->overrideList; }

} // namespace tolm
