/*
 * Checks a registry of lazily made, cached values that depend on each other. A provider describes
 * how to make a value, a container holds the values made, and a Ref lets a running factory watch
 * other providers and register dispose callbacks. Tests change a Box by hand and then check which
 * factories ran again, what listeners heard and what was disposed. Changes spread inside set(),
 * but dropping an unwatched autoDispose value waits for a later turn of the event loop. The later
 * tests carry the same rules over to streams, futures and Refs kept too long.
 */
#include "base/registry/registry.h"

#include <QCoreApplication>

#include <coroutine>
#include "support/gate.h"

#include <gtest/gtest.h>

namespace tolm {
namespace {

// A state that tests change by hand.
template <class S>
class Box : public Notifier<S> {
public:
    explicit Box(S initial) : Notifier<S>(std::move(initial)) {}
    void set(S next) { this->setState(std::move(next)); }
};

// Equality covers both fields, so {1, 1} and {1, 2} are different states even though left is the
// same.
struct Pair {
    int left = 0;
    int right = 0;
    bool operator==(const Pair&) const = default;
};

using test::Gate;

// Declare it before the container: dispose callbacks write here and may run as late as the
// container's destructor.
struct Counts {
    int made = 0;
    int disposed = 0;
};

TEST(Registry, MakesLazilyOnceAndCaches) {
    Counts c;
    // The value is the run number, so a read shows which run produced it: 1 from the first
    // container, 2 from the other.
    Provider<int> p("p", [&](Ref&) { return ++c.made; });
    ProviderContainer container;
    EXPECT_EQ(c.made, 0);
    EXPECT_FALSE(container.exists(p));
    EXPECT_EQ(container.read(p), 1);
    EXPECT_EQ(container.read(p), 1);
    EXPECT_EQ(c.made, 1);
    EXPECT_TRUE(container.exists(p));

    ProviderContainer other;  // each root scope has its own values
    EXPECT_EQ(other.read(p), 2);
}

TEST(Registry, WatcherIsMadeAgainWhenItsSourceChanges) {
    NotifierProvider<Box<int>> source("source", [](Ref&) { return std::make_shared<Box<int>>(1); });
    Counts c;
    Provider<int> doubled("doubled", [&](Ref& ref) {
        ++c.made;
        // Registered by each run anew, so one remake adds exactly one to disposed.
        ref.onDispose([&] { ++c.disposed; });
        return ref.watch(source) * 2;
    });
    ProviderContainer container;
    std::vector<int> seen;
    // Listening makes the value but does not deliver it: seen holds only the 10 that comes from
    // the change.
    auto sub = container.listen<int>(doubled, [&](const int& v) { seen.push_back(v); });
    EXPECT_EQ(container.read(doubled), 2);

    container.notifier(source)->set(5);
    EXPECT_EQ(seen, std::vector<int>({10}));
    EXPECT_EQ(c.made, 2);
    EXPECT_EQ(c.disposed, 1) << "the old run's dispose callbacks run when it is made again";

    container.notifier(source)->set(5);  // equal state: nobody is told
    EXPECT_EQ(c.made, 2);
    EXPECT_EQ(seen.size(), 1u);
}

TEST(Registry, UnwatchedProviderIsMadeAgainOnItsNextRead) {
    NotifierProvider<Box<int>> source("source", [](Ref&) { return std::make_shared<Box<int>>(1); });
    Counts c;
    Provider<int> plusOne("plusOne", [&](Ref& ref) {
        ++c.made;
        ref.onDispose([&] { ++c.disposed; });
        return ref.watch(source) + 1;
    });
    ProviderContainer container;
    EXPECT_EQ(container.read(plusOne), 2);
    // The change ends the old run but makes no new one; the 4 appears only when somebody asks.
    container.notifier(source)->set(3);
    EXPECT_EQ(c.made, 1) << "nothing watches it, so it waits for the next read";
    EXPECT_EQ(c.disposed, 1) << "but the old run is disposed at once";
    EXPECT_EQ(container.read(plusOne), 4);
    EXPECT_EQ(c.made, 2);
}

TEST(Registry, DiamondIsMadeAgainOnlyOnce) {
    NotifierProvider<Box<int>> a("a", [](Ref&) { return std::make_shared<Box<int>>(1); });
    Provider<int> b("b", [&](Ref& ref) { return ref.watch(a) + 1; });
    Provider<int> c("c", [&](Ref& ref) { return ref.watch(a) * 10; });
    int made = 0;
    std::vector<std::pair<int, int>> seen;
    // With a at 1 this is (2, 10), and with a at 2 it is (3, 20). Remaking it after b alone would
    // show (3, 10) in between.
    Provider<std::pair<int, int>> d("d", [&](Ref& ref) {
        ++made;
        return std::pair(ref.watch(b), ref.watch(c));
    });
    ProviderContainer container;
    auto sub = container.listen<std::pair<int, int>>(d, [&](const auto& v) { seen.push_back(v); });
    container.notifier(a)->set(2);
    // One run for listen() and one for the change, although both b and c changed.
    EXPECT_EQ(made, 2);
    ASSERT_EQ(seen.size(), 1u) << "no listener sees a half-updated value";
    EXPECT_EQ(seen[0], std::pair(3, 20));
}

TEST(Registry, SelectionSignalsOnlyWhenItsPartChanges) {
    NotifierProvider<Box<Pair>> pair("pair", [](Ref&) { return std::make_shared<Box<Pair>>(Pair{1, 1}); });
    int made = 0;
    Provider<int> leftTimesTen("leftTimesTen", [&](Ref& ref) {
        ++made;
        // The watch compares the selected left part, so a change of right alone does not run this
        // factory again.
        return ref.watch(select(pair, [](const Pair& p) { return p.left; })) * 10;
    });
    ProviderContainer container;
    std::vector<int> lefts;
    auto watched = container.listen<int>(leftTimesTen, [](const int&) {});
    auto direct = container.listen(select(pair, [](const Pair& p) { return p.left; }),
                                   std::function<void(const int&)>([&](const int& v) { lefts.push_back(v); }));
    auto box = container.notifier(pair);

    // The box does change here, from {1, 1} to {1, 2}, but the selected part stays 1.
    box->set({1, 2});  // only the right part
    box->set({1, 3});
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(lefts.empty());

    box->set({4, 3});
    EXPECT_EQ(made, 2);
    EXPECT_EQ(container.read(leftTimesTen), 40);
    EXPECT_EQ(lefts, std::vector<int>({4}));

    // Only the second of these changes left, hence one more run and one more entry.
    box->set({4, 9});
    box->set({5, 9});
    EXPECT_EQ(made, 3);
    EXPECT_EQ(lefts, std::vector<int>({4, 5}));
}

TEST(Registry, FamilyKeepsOneValuePerArgument) {
    int made = 0;
    ProviderFamily<QString, QString> greeting("greeting", [&](Ref&, const QString& name) {
        ++made;
        return QStringLiteral("hello ") + name;
    });
    ProviderContainer container;
    EXPECT_EQ(container.read(greeting(QStringLiteral("ann"))), QStringLiteral("hello ann"));
    EXPECT_EQ(container.read(greeting(QStringLiteral("bob"))), QStringLiteral("hello bob"));
    EXPECT_EQ(container.read(greeting(QStringLiteral("ann"))), QStringLiteral("hello ann"));
    EXPECT_EQ(made, 2);
    // Equal arguments give the very same provider object, even from separate QString temporaries;
    // that is how the third read above finds the cached value.
    EXPECT_EQ(&greeting(QStringLiteral("ann")), &greeting(QStringLiteral("ann")));
    EXPECT_NE(&greeting(QStringLiteral("ann")), &greeting(QStringLiteral("bob")));
}

TEST(Registry, AutoDisposeDropsWhatNobodyWatches) {
    Counts c;
    Provider<int> shared("shared", [&](Ref& ref) {
        ++c.made;
        ref.onDispose([&] { ++c.disposed; });
        return 7;
    }, Lifetime::autoDispose);
    // Also autoDispose, so a chain is tested: while user lives, its watch keeps shared alive.
    Provider<int> user("user", [&](Ref& ref) { return ref.watch(shared); }, Lifetime::autoDispose);
    ProviderContainer container;

    auto sub = container.listen<int>(user, [](const int&) {});
    container.settle();
    EXPECT_TRUE(container.exists(shared)) << "watched through user";
    EXPECT_EQ(c.disposed, 0);

    // This only removes the last listener; both values are still there until the loop runs.
    sub.cancel();
    QCoreApplication::processEvents();  // the check runs on the next turn of the event loop
    // One turn clears the whole chain: user goes first, which ends its watch on shared.
    EXPECT_FALSE(container.exists(user));
    EXPECT_FALSE(container.exists(shared)) << "dropping user leaves shared unwatched too";
    EXPECT_EQ(c.disposed, 1);

    EXPECT_EQ(container.read(user), 7);  // made afresh
    EXPECT_EQ(c.made, 2);
}

TEST(Registry, AutoDisposeSurvivesItsWatcherBeingMadeAgain) {
    NotifierProvider<Box<int>> trigger("trigger", [](Ref&) { return std::make_shared<Box<int>>(0); });
    Counts c;
    Provider<int> leaf("leaf", [&](Ref&) {
        ++c.made;
        return 1;
    }, Lifetime::autoDispose);
    // A remake ends the old run's watches before the new run sets its own, so leaf is without a
    // watcher for a moment.
    Provider<int> top("top", [&](Ref& ref) { return ref.watch(trigger) + ref.watch(leaf); });
    ProviderContainer container;
    auto sub = container.listen<int>(top, [](const int&) {});
    container.notifier(trigger)->set(1);
    // Gives a pending dispose check its turn; without this the next line would pass even if leaf
    // were about to be dropped.
    QCoreApplication::processEvents();
    EXPECT_TRUE(container.exists(leaf));
    EXPECT_EQ(c.made, 1) << "the rebuild watches leaf again before the dispose check";
}

TEST(Registry, KeptProviderStaysWithoutWatchers) {
    Counts c;
    Provider<int> kept("kept", [&](Ref& ref) {
        ref.onDispose([&] { ++c.disposed; });
        return 1;
    });
    {
        ProviderContainer container;
        { auto sub = container.listen<int>(kept, [](const int&) {}); }
        container.settle();
        EXPECT_TRUE(container.exists(kept));
        EXPECT_EQ(c.disposed, 0);
    }
    EXPECT_EQ(c.disposed, 1) << "the container runs dispose callbacks when it goes";
}

TEST(Registry, OverridesReplaceTheDefaultInTheRootScope) {
    // The return type is spelled out because the body only throws and would otherwise be deduced
    // as void.
    Provider<int> number("number", [](Ref&) -> int { throw UnimplementedError("number must be overridden"); });
    Provider<int> twice("twice", [&](Ref& ref) { return ref.watch(number) * 2; });
    {
        ProviderContainer bare;
        EXPECT_THROW(bare.read(number), UnimplementedError);
        EXPECT_THROW(bare.read(twice), UnimplementedError) << "a watcher passes the failure on";
    }
    {
        // Only number is overridden; twice keeps its own factory and sees 21 through its watch.
        ProviderContainer withValue({number.overrideWithValue(21)});
        EXPECT_EQ(withValue.read(twice), 42);
        ASSERT_EQ(withValue.overrides().size(), 1u);
        EXPECT_EQ(withValue.overrides()[0].name(), QStringLiteral("number"));
    }
    {
        int disposed = 0;
        ProviderContainer withFactory({number.overrideWith([&](Ref& ref) {
            ref.onDispose([&] { ++disposed; });
            return 5;
        })});
        EXPECT_EQ(withFactory.read(twice), 10);
        // Disposes the current run at once. The override stays in force, so the next read runs the
        // same replacement factory.
        withFactory.invalidate(number);
        EXPECT_EQ(disposed, 1);
        EXPECT_EQ(withFactory.read(number), 5);
    }
}

TEST(Registry, FailureOfAProviderReachesListenersAsError) {
    NotifierProvider<Box<int>> source("source", [](Ref&) { return std::make_shared<Box<int>>(1); });
    Provider<int> checked("checked", [&](Ref& ref) {
        // The watch comes before the throw, so even a failed run depends on source and is made
        // again when source changes.
        int v = ref.watch(source);
        if (v < 0) throw std::runtime_error("negative");
        return v;
    });
    ProviderContainer container;
    int errors = 0;
    std::vector<int> values;
    auto sub = container.listen<int>(checked, [&](const int& v) { values.push_back(v); }, false,
                                     [&](std::exception_ptr) { ++errors; });
    container.notifier(source)->set(-1);
    EXPECT_EQ(errors, 1);
    // The failure is kept as the provider's result, and each read throws it until a new run
    // succeeds.
    EXPECT_THROW(container.read(checked), std::runtime_error);
    container.notifier(source)->set(2);
    // The recovery is delivered as an ordinary value; the 1 of the first run was never sent.
    EXPECT_EQ(values, std::vector<int>({2}));
}

// cycleB has to name cycleA before it is defined. The factories run only on a read, when both
// objects exist.
extern const Provider<int> cycleA;
const Provider<int> cycleB("cycleB", [](Ref& ref) { return ref.watch(cycleA); });
const Provider<int> cycleA("cycleA", [](Ref& ref) { return ref.watch(cycleB); });

TEST(Registry, ProviderThatDependsOnItselfFails) {
    ProviderContainer container;
    // The cycle is noticed and reported instead of recursing without end.
    EXPECT_THROW(container.read(cycleA), std::logic_error);
}

TEST(Registry, StreamProviderFollowsItsStreamAndKeepsDataWhileReloading) {
    NotifierProvider<Box<int>> generation("generation", [](Ref&) { return std::make_shared<Box<int>>(0); });
    EventStream<QString> stream;
    int subscriptions = 0;
    StreamProvider<QString> text("text", [&](Ref& ref) {
        // The value is not used; the watch is there so that a change of generation makes the
        // provider subscribe again.
        ref.watch(generation);
        ++subscriptions;
        return StreamSource<QString>::of(stream);
    });
    ProviderContainer container;
    std::vector<AsyncValue<QString>> seen;
    auto sub = container.listen<AsyncValue<QString>>(text, [&](const auto& v) { seen.push_back(v); });

    EXPECT_TRUE(container.read(text).isLoading());
    EXPECT_FALSE(container.read(text).value());

    stream.emit(QStringLiteral("one"));
    ASSERT_TRUE(container.read(text).hasData());
    EXPECT_EQ(*container.read(text).value(), QStringLiteral("one"));

    container.notifier(generation)->set(1);  // made again: loading, old data kept
    EXPECT_EQ(subscriptions, 2);
    // Two would mean that every remake left a listener behind, and each event would arrive twice.
    EXPECT_EQ(stream.listenerCount(), 1u) << "the old subscription was cancelled";
    auto reloading = container.read(text);
    EXPECT_TRUE(reloading.isReloading());
    EXPECT_EQ(reloading.value(), std::optional<QString>(QStringLiteral("one")));

    stream.emitError(std::make_exception_ptr(std::runtime_error("cut")));
    auto failed = container.read(text);
    EXPECT_TRUE(failed.hasError());
    // An error does not wipe the last data, so a view can show both.
    EXPECT_EQ(failed.value(), std::optional<QString>(QStringLiteral("one")));

    stream.emit(QStringLiteral("two"));
    // New data clears the error: the state equals plain data with nothing left over.
    EXPECT_EQ(container.read(text), AsyncValue<QString>::data(QStringLiteral("two")));
    // The first loading state is not among them, as listen() does not deliver the current value.
    EXPECT_EQ(seen.size(), 4u);  // data, reloading, error, data
}

TEST(Registry, StreamProviderOverFeedStartsWithItsCurrentValue) {
    auto feed = std::make_shared<Feed<int>>(3);
    StreamProvider<int> number("number", [&](Ref&) { return StreamSource<int>::of(feed); });
    ProviderContainer container;
    // The feed replays its 3 during the subscription, so the first read is already data and no
    // loading state is seen.
    EXPECT_EQ(container.read(number), AsyncValue<int>::data(3));
}

TEST(Registry, FutureProviderDeliversItsResultUnlessItWasMadeAgain) {
    NotifierProvider<Box<int>> input("input", [](Ref&) { return std::make_shared<Box<int>>(1); });
    std::vector<std::shared_ptr<Gate>> gates;
    // This outer lambda is no coroutine: it watches input while the run is active and returns the
    // task of the inner one. The inner lambda captures nothing and takes the gate and value as
    // parameters, because captures would die with the temporary lambda while the coroutine is
    // still suspended.
    FutureProvider<int> slow("slow", [&](Ref& ref) -> QCoro::Task<int> {
        int v = ref.watch(input);
        auto gate = std::make_shared<Gate>();
        gates.push_back(gate);
        return [](std::shared_ptr<Gate> g, int value) -> QCoro::Task<int> {
            co_await Gate(*g);
            if (value < 0) throw std::runtime_error("bad input");
            co_return value * 100;
        }(gate, v);
    });
    ProviderContainer container;
    // The listener makes each change of input start a new run at once, which adds one gate per
    // run.
    auto sub = container.listen<AsyncValue<int>>(slow, [](const auto&) {});
    EXPECT_TRUE(container.read(slow).isLoading());
    gates[0]->open();
    EXPECT_EQ(container.read(slow), AsyncValue<int>::data(100));

    container.notifier(input)->set(2);
    ASSERT_EQ(gates.size(), 2u);
    EXPECT_TRUE(container.read(slow).isReloading());
    // Starts a third run while the second still waits at its gate.
    container.notifier(input)->set(-1);
    // Run two would give 200, but run three has replaced it, so the state stays reloading.
    gates[1]->open();  // a result of a run that is gone is dropped
    EXPECT_TRUE(container.read(slow).isReloading());
    gates[2]->open();
    EXPECT_TRUE(container.read(slow).hasError());
    // The 100 is from the first run, the last one that delivered data.
    EXPECT_EQ(container.read(slow).value(), std::optional<int>(100));
}

TEST(Registry, RefListenLivesAsLongAsTheRun) {
    NotifierProvider<Box<int>> source("source", [](Ref&) { return std::make_shared<Box<int>>(0); });
    NotifierProvider<Box<int>> epoch("epoch", [](Ref&) { return std::make_shared<Box<int>>(0); });
    std::vector<std::pair<int, int>> heard;  // (epoch, value)
    Provider<int> observer("observer", [&](Ref& ref) {
        int e = ref.watch(epoch);
        // The epoch is captured by value, so each entry shows which run's listener heard it.
        ref.listen<int>(source, [&heard, e](const int& v) { heard.emplace_back(e, v); });
        return e;
    });
    ProviderContainer container;
    auto sub = container.listen<int>(observer, [](const int&) {});
    container.notifier(source)->set(1);
    container.notifier(epoch)->set(1);
    container.notifier(source)->set(2);
    // A listener that outlived its run would add (0, 2), and a replay of the current value would
    // add (0, 0).
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
}

TEST(Registry, RefOfAnEndedRunCannotBeUsed) {
    NotifierProvider<Box<int>> source("source", [](Ref&) { return std::make_shared<Box<int>>(0); });
    std::vector<Ref> refs;
    Provider<int> p("p", [&](Ref& ref) {
        // Keeps a copy of the Ref beyond the factory call, to test it after its run has ended.
        refs.push_back(ref);
        return ref.watch(source);
    });
    ProviderContainer container;
    container.read(p);
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_TRUE(refs[0].mounted());
    EXPECT_EQ(refs[0].read(source), 0);
    // Nobody watches p, so this ends its run without starting another, and refs still holds one
    // entry.
    container.notifier(source)->set(1);
    EXPECT_FALSE(refs[0].mounted());
    EXPECT_THROW(refs[0].read(source), std::logic_error);
    int late = 0;
    refs[0].onDispose([&] { ++late; });
    // The callback is not lost, so a resource obtained after the end of the run still gets its
    // cleanup.
    EXPECT_EQ(late, 1) << "a dispose callback given too late runs at once";
}

} // namespace
} // namespace tolm
