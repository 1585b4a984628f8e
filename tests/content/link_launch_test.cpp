/*
 * Checks which links open directly and which ask the user first, a choice that follows from the
 * URL's scheme alone.
 */
#include "content/link_launch.h"

#include <gtest/gtest.h>

namespace tolm {
namespace {

TEST(LinkLaunch, OnlyWebMailPhoneAndOwnLinksOpenWithoutAsking) {
    struct Case {
        const char* link;
        LinkLaunch expected;
    };
    // Schemes compare whole and without regard to case, so the app's own scheme with one letter
    // added asks. An empty link or one without a scheme asks too, which makes asking the default
    // for whatever isn't listed.
    const Case cases[] = {
        {"http://example.org/a", LinkLaunch::open},
        {"HTTPS://Example.org", LinkLaunch::open},
        {"mailto:someone@example.org", LinkLaunch::open},
        {"tel:+15551234567", LinkLaunch::open},
        {"com.vantor.chat://join/abc", LinkLaunch::open},
        {"COM.VANTOR.CHAT://join", LinkLaunch::open},
        {"file:///etc/passwd", LinkLaunch::ask},
        {"javascript:alert(1)", LinkLaunch::ask},
        {"ftp://example.org/file", LinkLaunch::ask},
        {"steam://run/1", LinkLaunch::ask},
        {"smb://host/share", LinkLaunch::ask},
        {"com.vantor.chatx://join", LinkLaunch::ask},
        {"vantor-mention:alice", LinkLaunch::ask},
        {"example.org", LinkLaunch::ask},  // no scheme
        {"", LinkLaunch::ask},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linkLaunchOf(QUrl(QString::fromUtf8(c.link))), c.expected) << c.link;
}

} // namespace
} // namespace tolm
