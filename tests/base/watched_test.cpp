/*
 * Checks one read-and-listen handle over four sources: a provider, a selected part of its state, a
 * fixed value and a feed. Calling the handle gives the current value, and listen reports later
 * changes only, without a first call for the value already there. Each test changes the source
 * directly and compares what was heard.
 */
#include "base/registry/watched.h"

#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace tolm {
namespace {

struct Look {
    int size = 0;
    QString name;
    bool operator==(const Look&) const = default;
};

class LookBox : public Notifier<Look> {
public:
    LookBox() : Notifier<Look>(Look{1, QStringLiteral("a")}) {}
    void set(Look next) { setState(std::move(next)); }
};

const NotifierProvider<LookBox> lookProvider(QStringLiteral("lookProvider"), [](Ref&) { return std::make_shared<LookBox>(); });

TEST(Watched, FromAProviderReadsTheCurrentValueAndHearsEachChange) {
    ProviderContainer container;
    const Watched<Look> look = watched(container, lookProvider);
    ASSERT_TRUE(look);
    EXPECT_EQ(look().size, 1);
    std::vector<int> heard;
    Subscription s = look.listen([&](const Look& l) { heard.push_back(l.size); });
    EXPECT_TRUE(heard.empty()) << "listening is not a change";
    container.notifier(lookProvider)->set({2, QStringLiteral("a")});
    container.notifier(lookProvider)->set({3, QStringLiteral("b")});
    EXPECT_EQ(heard, (std::vector<int>{2, 3}));
    EXPECT_EQ(look().size, 3);
    s.cancel();
    container.notifier(lookProvider)->set({4, QStringLiteral("b")});
    EXPECT_EQ(heard.size(), 2u) << "a dropped subscription hears nothing";
}

TEST(Watched, FromASelectionHearsOnlyChangesOfItsPart) {
    ProviderContainer container;
    const Watched<QString> name =
        watched(container, Selection<Look, QString>(lookProvider, [](const Look& l) { return l.name; }));
    std::vector<QString> heard;
    Subscription s = name.listen([&](const QString& n) { heard.push_back(n); });
    // Only size differs here, so the selected name is still "a" and the listener is not called;
    // the next set changes the name and is heard once.
    container.notifier(lookProvider)->set({2, QStringLiteral("a")});
    container.notifier(lookProvider)->set({2, QStringLiteral("b")});
    EXPECT_EQ(heard, (std::vector<QString>{QStringLiteral("b")}));
    EXPECT_EQ(name(), QStringLiteral("b"));
}

TEST(Watched, FixedAndFeedValuesAsATestGivesThem) {
    const Watched<int> none;
    // A default handle has no source and converts to false.
    EXPECT_FALSE(none);
    const Watched<int> fixed = Watched<int>::fixed(7);
    EXPECT_EQ(fixed(), 7);
    Subscription quiet = fixed.listen([](int) { FAIL() << "a fixed value never changes"; });
    // With nothing to hear, the subscription is inactive from the start.
    EXPECT_FALSE(quiet.active());

    auto feed = std::make_shared<Feed<int>>();
    // The -1 is returned only until the feed has emitted; after emit(6) the handle reads 6.
    const Watched<int> fed = Watched<int>::of(feed, -1);
    EXPECT_EQ(fed(), -1) << "the fallback before the feed's first value";
    feed->emit(5);
    std::vector<int> heard;
    Subscription s = fed.listen([&](int v) { heard.push_back(v); });
    EXPECT_TRUE(heard.empty()) << "the feed's replay of 5 is not a change";
    feed->emit(6);
    EXPECT_EQ(heard, (std::vector<int>{6}));
    EXPECT_EQ(fed(), 6);
}

} // namespace
} // namespace tolm
