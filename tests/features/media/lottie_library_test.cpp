/*
 * Exercises the sharing of parsed Lottie animations, the limit on how many play at once, and frame
 * rendering. Load requests are answered from the event loop, so the helpers run it until the
 * parser has replied before results are checked. The library tests cover joint parses, remembered
 * failures, eviction and holds. The budget tests use two separately parsed compositions, because
 * places are counted by composition pointer.
 */
#include "features/media/lottie_library.h"

#include "support/idle_loop.h"
#include "support/lottie_sample.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>

namespace tolm {
namespace {


// Counts parses; compositions are real.
struct CountingParse {
    // Shared between copies of the functor, so the test reads the same counter that the library's
    // copy raises.
    std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(0);
    LottieRef operator()(const QByteArray& bytes) const {
        ++*count;
        return LottieComposition::parse(bytes);
    }
};

// Runs the loop until the parses asked for have answered.
bool libraryParsed(LottieLibrary& library) {
    return test::runUntilIdleWith([&] { library.awaitParser(); });
}

// A null result means either a failed parse or an asker that no longer wants it; the callback is
// expected to run in both cases.
LottieRef loadNow(LottieLibrary& library, const QByteArray& bytes, std::function<bool()> wanted = [] { return true; }) {
    bool done = false;
    LottieRef out;
    library.load(bytes, std::move(wanted), [&](LottieRef r) {
        out = std::move(r);
        done = true;
    });
    // The callback writes to this function's locals, so the loop has to deliver the answer before
    // the function returns.
    EXPECT_TRUE(libraryParsed(library));
    EXPECT_TRUE(done);
    return out;
}

TEST(LottieLibrary, ParsesABufferOnceForEveryAsker) {
    CountingParse parse;
    LottieLibrary library(parse);
    LottieRef first, second;
    int answers = 0;
    library.load(test::kLottieSample, [] { return true; }, [&](LottieRef r) { first = r, ++answers; });
    // Asked before the loop has run, so this request joins the one already pending and both
    // callbacks get the same composition.
    library.load(test::kLottieSample, [] { return true; }, [&](LottieRef r) { second = r, ++answers; });
    ASSERT_TRUE(libraryParsed(library));
    ASSERT_EQ(answers, 2);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(*parse.count, 1);
    EXPECT_EQ(first->frameCount(), 60);
    EXPECT_EQ(first->size(), QSize(512, 512));

    // Equal content in another buffer is another entry.
    const QByteArray copy(test::kLottieSample.constData(), test::kLottieSample.size());
    // The copy was built from a pointer and a size, which allocates new storage. A plain
    // QByteArray copy would share the buffer and find the existing entry.
    EXPECT_NE(loadNow(library, copy).get(), first.get());
    EXPECT_EQ(*parse.count, 2);
    EXPECT_EQ(library.kept(), 2);
}

TEST(LottieLibrary, AnAskerThatLeftCostsNoParseAndLeavesNoEntry) {
    CountingParse parse;
    LottieLibrary library(parse);
    EXPECT_FALSE(loadNow(library, test::kLottieSample, [] { return false; }));
    EXPECT_EQ(*parse.count, 0);
    // Nothing is remembered for an abandoned request, unlike a failed parse, so a later asker can
    // still get the animation.
    EXPECT_FALSE(library.known(test::kLottieSample));
    EXPECT_EQ(library.pending(), 0);
}

TEST(LottieLibrary, BrokenBytesAreRememberedAsNothing) {
    CountingParse parse;
    LottieLibrary library(parse);
    const QByteArray broken[] = {QByteArray("{not json"), QByteArray(), QByteArray("{\"v\":\"5\",\"layers\":[]}"),
                                 QByteArray(4096, '\xff')};
    for (const QByteArray& bytes : broken) {
        EXPECT_FALSE(loadNow(library, bytes));
        // Known with a null composition: the failure itself is the stored answer.
        EXPECT_TRUE(library.known(bytes));
    }
    // Compared with the count so far and not with a fixed number, since only the repeated request
    // matters here.
    const int parses = *parse.count;
    EXPECT_FALSE(loadNow(library, broken[0]));
    EXPECT_EQ(*parse.count, parses);
}

TEST(LottieLibrary, CapacityHoldsAndTrim) {
    // Every buffer parses to the sample, so short keys stand for stickers.
    LottieLibrary library([](const QByteArray&) { return LottieComposition::parse(test::kLottieSample); }, 2);
    const QByteArray a("a"), b("b"), c("c");
    loadNow(library, a);
    loadNow(library, b);
    // Asking for a makes it the more recently used entry. With a capacity of 2, loading c then
    // pushes out b; without this call a would go.
    library.ready(a);
    loadNow(library, c);
    EXPECT_TRUE(library.known(a));
    EXPECT_FALSE(library.known(b));
    EXPECT_TRUE(library.known(c));

    // Holds are counted and hold returns the new count, so two holds need two letGo calls before
    // trim may drop the entry.
    EXPECT_EQ(library.hold(a), 1);
    EXPECT_EQ(library.hold(a), 2);
    library.letGo(a);
    EXPECT_EQ(library.trim(), 1);  // c goes, a is held
    EXPECT_TRUE(library.known(a));
    library.letGo(a);
    library.letGo(a);  // no hold left: nothing happens
    EXPECT_EQ(library.trim(), 1);
    EXPECT_EQ(library.kept(), 0);

    library.setCapacity(48);
    std::vector<QByteArray> many;
    for (int i = 0; i < 30; ++i)
        many.push_back(QByteArray::number(i));
    for (const auto& bytes : many)
        loadNow(library, bytes);
    EXPECT_EQ(library.kept(), 30);
    // Lowering the capacity evicts at once, oldest first: 30 entries down to 16 drops 0 to 13, so
    // 14 is the oldest left.
    library.setCapacity(16);
    EXPECT_EQ(library.kept(), 16);
    EXPECT_FALSE(library.known(many[13]));
    EXPECT_TRUE(library.known(many[14]));
}

TEST(AnimationBudget, PlacesPerComposition) {
    const auto x = LottieComposition::parse(test::kLottieSample);
    const auto y = LottieComposition::parse(test::kLottieSample);
    ASSERT_TRUE(x && y);
    AnimationBudget budget(1);
    QSignalSpy freed(&budget, &AnimationBudget::placeFreed);
    EXPECT_TRUE(budget.take(x.get()));
    // The same composition shares its place, even with a maximum of 1, but each successful take
    // needs its own give.
    EXPECT_TRUE(budget.take(x.get()));
    EXPECT_FALSE(budget.take(y.get()));
    budget.give(x.get());
    // One of the two takes is still open, so the place isn't free and no signal goes out.
    EXPECT_EQ(freed.count(), 0);
    EXPECT_FALSE(budget.take(y.get()));
    budget.give(x.get());
    EXPECT_EQ(freed.count(), 1);
    EXPECT_TRUE(budget.take(y.get()));
    budget.give(x.get());  // not playing: nothing
    EXPECT_EQ(freed.count(), 1);

    // Raising the maximum also emits placeFreed, so waiting views can try again; lowering it, as
    // from 24 to 4 below, stays silent.
    budget.setMax(8);
    EXPECT_EQ(freed.count(), 2);
    budget.setMax(24);
    EXPECT_EQ(freed.count(), 3);
    budget.setMax(4);
    EXPECT_EQ(freed.count(), 3);
}

TEST(LottieComposition, FramesDrawAndMove) {
    const auto composition = LottieComposition::parse(test::kLottieSample);
    ASSERT_TRUE(composition);
    const QImage first = composition->render(0, QSize(128, 128));
    const QImage later = composition->render(45, QSize(128, 128));
    ASSERT_EQ(first.size(), QSize(128, 128));
    EXPECT_NE(first, later);
    // Alpha above 0 shows that something was drawn at this point, a fifth of the way across the
    // 128 pixel image.
    EXPECT_GT(qAlpha(first.pixel(25, 64)), 0);        // the square starts on the left
    EXPECT_EQ(composition->render(60, QSize(64, 64)), composition->render(0, QSize(64, 64)));  // frames wrap
    // A size without area gives a null image and not a failure.
    EXPECT_TRUE(composition->render(3, QSize(0, 10)).isNull());
}

} // namespace
} // namespace tolm
