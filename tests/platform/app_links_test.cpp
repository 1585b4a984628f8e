/*
 * Checks how links in the app's own scheme are picked out of launch arguments, and how a queue
 * keeps them until somebody listens. The first test covers the plain functions; the others take a
 * QueuedAppLinks through deliver, listen, pending and cancel, expecting results without an event
 * loop turn.
 */
#include "platform/app_links.h"

#include <gtest/gtest.h>

using namespace tolm;

TEST(AppLinksTest, RecognisesTheAppScheme) {
    struct Case {
        const char* text;
        bool link;
    };
    // The scheme is matched in either case and ends at the colon, so com.vantor.chat:foo counts
    // without slashes, while chatx and xcom, which merely contain the name, do not.
    const Case cases[] = {
        {"com.vantor.chat://join/abc", true},  {"COM.Vantor.Chat://x", true},
        {"com.vantor.chat:foo", true},         {"--autostart", false},
        {"https://example.org", false},        {"com.vantor.chatx://x", false},
        {"xcom.vantor.chat://x", false},       {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isAppLink(QString::fromUtf8(c.text)), c.link) << c.text;
    EXPECT_EQ(appLinksIn({"--autostart", "com.vantor.chat://a", "x", "com.vantor.chat://b"}),
              (QStringList{"com.vantor.chat://a", "com.vantor.chat://b"}));
}

TEST(AppLinksTest, HoldsLinksUntilSomeoneListens) {
    QueuedAppLinks links;
    links.deliver("com.vantor.chat://1");
    links.deliver("com.vantor.chat://2");

    QStringList got;
    // The two held links arrive during listen itself, oldest first.
    auto sub = links.listen([&](const QString& l) { got << l; });
    EXPECT_EQ(got, (QStringList{"com.vantor.chat://1", "com.vantor.chat://2"}));
    links.deliver("com.vantor.chat://3");
    EXPECT_EQ(got.size(), 3);
    EXPECT_TRUE(links.pending().isEmpty());

    // Nobody listens again: the next link waits for the next listener.
    sub.cancel();
    links.deliver("com.vantor.chat://4");
    QStringList later;
    auto sub2 = links.listen([&](const QString& l) { later << l; });
    EXPECT_EQ(later, QStringList{"com.vantor.chat://4"});
    EXPECT_EQ(got.size(), 3);
}

// Any local program may hand links over: what waits for a listener is bounded.
TEST(AppLinksTest, HeldLinksAreCappedInNumberAndSize) {
    QueuedAppLinks links;
    // The prefix adds 18 characters to kMaxLinkLength, so this link is over the limit whatever the
    // constant's value.
    links.deliver("com.vantor.chat://" + QString(QueuedAppLinks::kMaxLinkLength, QLatin1Char('x')));
    EXPECT_TRUE(links.pending().isEmpty()) << "too long";
    for (int i = 0; i < 1000; ++i) links.deliver(QStringLiteral("com.vantor.chat://%1").arg(i));
    // A fatal check, because back() on an empty list would be undefined.
    ASSERT_EQ(links.pending().size(), QueuedAppLinks::kMaxPending);
    EXPECT_EQ(links.pending().back(), QStringLiteral("com.vantor.chat://999")) << "the newest are kept";

    QStringList got;
    auto sub = links.listen([&](const QString& l) { got << l; });
    EXPECT_EQ(got.size(), QueuedAppLinks::kMaxPending);
    links.deliver("com.vantor.chat://" + QString(QueuedAppLinks::kMaxLinkLength, QLatin1Char('y')));
    EXPECT_EQ(got.size(), QueuedAppLinks::kMaxPending) << "too long, even with a listener";
}

TEST(AppLinksTest, NoAppLinksDeliversNothing) {
    NoAppLinks links;
    bool called = false;
    auto sub = links.listen([&](const QString&) { called = true; });
    EXPECT_FALSE(called);
}
