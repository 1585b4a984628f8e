/*
 * Checks when launchLink opens a link at once, asks first or refuses. A recording opener stands in
 * for the platform, so nothing is really launched. The link goes to the ask callback if its scheme
 * or the askAnyway flag calls for it, then to the opener, whose answer decides between opened and
 * failed.
 */
#include "widgets/link_opener.h"

#include "content/link_launch.h"
#include "platform/app_links.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace tolm {
namespace {

// Records each link it is handed and answers with works, so a test can script a failure.
struct FakeOpener final : LinkOpener {
    QStringList opened;
    bool works = true;
    bool open(const QUrl& link) override {
        opened << link.toString();
        return works;
    }
};

TEST(LinkOpener, OwnSchemeIsThePlatformsAppScheme) {
    EXPECT_STREQ(kOwnLinkScheme, kAppLinkScheme);
}

TEST(LinkOpener, AsksBeforeUnusualSchemesAndDisguisedLinks) {
    struct Case {
        const char* link;
        bool askAnyway;
        bool userAgrees;
        bool asked;
        LinkLaunchResult result;
    };
    // The same https link opens unasked on its own but needs consent once askAnyway is set; file
    // and javascript need it regardless.
    const Case cases[] = {
        {"https://example.org", false, false, false, LinkLaunchResult::opened},
        {"tel:+1555", false, false, false, LinkLaunchResult::opened},
        {"https://example.org", true, false, true, LinkLaunchResult::declined},
        {"https://example.org", true, true, true, LinkLaunchResult::opened},
        {"file:///etc/passwd", false, false, true, LinkLaunchResult::declined},
        {"file:///etc/passwd", false, true, true, LinkLaunchResult::opened},
        {"javascript:alert(1)", false, false, true, LinkLaunchResult::declined},
    };
    for (const auto& c : cases) {
        // A fresh opener for each case keeps the count below to that case alone.
        FakeOpener opener;
        bool asked = false;
        const auto result = launchLink(opener, QUrl(QString::fromUtf8(c.link)),
                                       [&](const QUrl&) {
                                           asked = true;
                                           return c.userAgrees;
                                       },
                                       c.askAnyway);
        EXPECT_EQ(asked, c.asked) << c.link;
        EXPECT_EQ(result, c.result) << c.link;
        // A declined link must not reach the opener at all, and an opened one must reach it
        // exactly once.
        EXPECT_EQ(opener.opened.size(), result == LinkLaunchResult::declined ? 0 : 1) << c.link;
    }
}

TEST(LinkOpener, WithoutAWayToAskAnUnusualSchemeStaysShut) {
    FakeOpener opener;
    // An empty callback counts as a refusal, not as consent.
    EXPECT_EQ(launchLink(opener, QUrl(QStringLiteral("smb://host/share")), {}), LinkLaunchResult::declined);
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_EQ(launchLink(opener, QUrl(QStringLiteral("https://example.org")), {}), LinkLaunchResult::opened);
}

TEST(LinkOpener, AFailingOpenerIsReportedAsFailed) {
    FakeOpener opener;
    opener.works = false;
    EXPECT_EQ(launchLink(opener, QUrl(QStringLiteral("https://example.org")), {}), LinkLaunchResult::failed);
}

} // namespace
} // namespace tolm
