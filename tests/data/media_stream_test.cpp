// Which mxc addresses the media proxy streams, and where the access token
// may go with them.

#include "data/media_stream.h"

#include "data/service_settings.h"

#include <gtest/gtest.h>

namespace tolm {
namespace media_stream_cases {
namespace {

// The base has no slash at its end, so the expected addresses also show that one is put before the
// server name.
const QUrl kBase(QStringLiteral("https://chat.test/api/media/v1/download"));

// Each row pairs an mxc address and the own server with the stream address, or with nullopt where
// streaming is refused. The server name and the media id are appended to the base as one path
// segment each.
TEST(MediaStreamUri, StreamsOnlyMediaIdsOfTheOwnServerOrTheTelegramStore) {
    const QString longest(255, QLatin1Char('a'));
    struct Case {
        const char* name;
        std::optional<QString> mxc;
        std::optional<QString> server;
        std::optional<QString> address;
    };
    const std::vector<Case> cases = {
        {"own server", QStringLiteral("mxc://hs.test/AbC_d-9"), QStringLiteral("hs.test"),
         QStringLiteral("https://chat.test/api/media/v1/download/hs.test/AbC_d-9")},
        {"the Telegram store", QStringLiteral("mxc://tg.store/Med1a"), QStringLiteral("hs.test"),
         QStringLiteral("https://chat.test/api/media/v1/download/tg.store/Med1a")},
        {"with a port", QStringLiteral("mxc://hs.test:8448/m"), QStringLiteral("hs.test:8448"),
         QStringLiteral("https://chat.test/api/media/v1/download/hs.test%3A8448/m")},
        {"a media id of 255", QStringLiteral("mxc://hs.test/") + longest, QStringLiteral("hs.test"),
         QStringLiteral("https://chat.test/api/media/v1/download/hs.test/") + longest},
        {"another server", QStringLiteral("mxc://other.test/AbC"), QStringLiteral("hs.test"), std::nullopt},
        {"https", QStringLiteral("https://hs.test/AbC"), QStringLiteral("hs.test"), std::nullopt},
        {"a media id of 256", QStringLiteral("mxc://hs.test/") + longest + QLatin1Char('a'), QStringLiteral("hs.test"), std::nullopt},
        {"a dot", QStringLiteral("mxc://hs.test/a.b"), QStringLiteral("hs.test"), std::nullopt},
        {"a percent", QStringLiteral("mxc://hs.test/a%2Fb"), QStringLiteral("hs.test"), std::nullopt},
        {"two segments", QStringLiteral("mxc://hs.test/a/b"), QStringLiteral("hs.test"), std::nullopt},
        {"no media id", QStringLiteral("mxc://hs.test/"), QStringLiteral("hs.test"), std::nullopt},
        {"signed out", QStringLiteral("mxc://hs.test/AbC"), std::nullopt, std::nullopt},
        {"no address", std::nullopt, QStringLiteral("hs.test"), std::nullopt},
    };
    for (const Case& c : cases) {
        // A missing mxc stays nullopt instead of becoming an empty QUrl, so the last row tests the
        // absent value itself.
        const std::optional<QUrl> mxc = c.mxc ? std::optional<QUrl>(QUrl(*c.mxc)) : std::nullopt;
        // The store name is passed in every row, so the row for other.test shows that having a
        // store does not open up further servers.
        const auto got = mediaStreamUri(kBase, mxc, c.server, QStringLiteral("tg.store"));
        // The fully encoded form is compared so that escaping is part of the check: hs.test:8448
        // has to appear as hs.test%3A8448 within its segment.
        EXPECT_EQ(got ? std::optional<QString>(got->toString(QUrl::FullyEncoded)) : std::nullopt, c.address) << c.name;
    }
    // The table accepts this same tg.store address; leaving out the fourth argument is the only
    // thing that turns it into a refusal.
    EXPECT_FALSE(mediaStreamUri(kBase, QUrl(QStringLiteral("mxc://tg.store/Med1a")), QStringLiteral("hs.test")))
        << "no Telegram store set: only the own server";
    // This base does end in a slash, and none is doubled: /media/ becomes /media/hs.test/m, with
    // k=1 still behind the path.
    EXPECT_EQ(mediaStreamUri(QUrl(QStringLiteral("https://chat.test:8443/media/?k=1")), QUrl(QStringLiteral("mxc://hs.test/m")),
                             QStringLiteral("hs.test"))
                  ->toString(),
              QStringLiteral("https://chat.test:8443/media/hs.test/m?k=1"))
        << "the base keeps its port and query";
}

TEST(MediaStreamUri, TheTokenGoesOverTlsOrToTheDemosLoopbackHostOnly) {
    ServiceSettings https;
    https.chatHost = QUrl(QStringLiteral("https://chat.test"));
    ServiceSettings demo;
    demo.chatHost = QUrl(QStringLiteral("http://127.0.0.1:9000"));
    ServiceSettings plain;
    plain.chatHost = QUrl(QStringLiteral("http://chat.test"));
    EXPECT_EQ(mediaStreamBase(https), QUrl(QStringLiteral("https://chat.test/api/media/v1/download")));
    EXPECT_EQ(mediaStreamBase(ServiceSettings{}), QUrl());
    struct Case {
        const char* name;
        // Points at the locals above, which have to outlive the table.
        const ServiceSettings* settings;
        const char* address;
        bool carries;
    };
    const Case cases[] = {
        {"https", &https, "https://chat.test/api/media/v1/download/hs/m", true},
        {"the demo's loopback host", &demo, "http://127.0.0.1:9000/api/media/v1/download/hs/m", true},
        {"another loopback port", &demo, "http://127.0.0.1:9001/api/media/v1/download/hs/m", false},
        {"loopback the settings do not name", &https, "http://127.0.0.1:9000/x", false},
        {"plain http", &plain, "http://chat.test/api/media/v1/download/hs/m", false},
        {"user info", &https, "https://u:p@chat.test/x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mayCarryToken(QUrl(QString::fromLatin1(c.address)), *c.settings), c.carries) << c.name;
}

} // namespace
} // namespace media_stream_cases
} // namespace tolm
