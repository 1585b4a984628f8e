// What a Matrix permalink names: the forms on the permalink host and the

#include "content/link_words.h"

#include <gtest/gtest.h>

namespace tolm::matrix_permalink_cases {
namespace {

using Kind = MatrixPermalink::Kind;

// Builds the expected result for a user link, which has no event.
MatrixPermalink person(const char* id) { return {Kind::user, QString::fromUtf8(id), std::nullopt}; }
// Serves room IDs and aliases alike: both give Kind::room, and the first character of the ID tells
// them apart.
MatrixPermalink room(const char* id, std::optional<const char*> event = std::nullopt) {
    return {Kind::room, QString::fromUtf8(id),
            event ? std::optional<QString>(QString::fromUtf8(*event)) : std::nullopt};
}

TEST(MatrixPermalink, WhatALinkNames) {
    // The ID is percent-decoded and the via part dropped. An encoded slash belongs to the event ID
    // and doesn't split the path, so %24ev%2Fwith%2Fslashes stays one ID. A second part that
    // doesn't begin with $ is ignored and the room kept. Users and aliases need a server after a
    // colon, whereas an ID with ! may stand without one. A space within an ID makes the link name
    // nothing.
    const struct {
        const char* link;
        // Empty when the link must not be read as a permalink.
        std::optional<MatrixPermalink> names;
    } cases[] = {
        {"https://matrix.to/#/@ann:vantor.chat", person("@ann:vantor.chat")},
        {"https://matrix.to/#/%40ann%3Avantor.chat", person("@ann:vantor.chat")},
        {"https://MATRIX.TO/#/@ann:vantor.chat", person("@ann:vantor.chat")},
        {"https://matrix.to/#/!room:vantor.chat", room("!room:vantor.chat")},
        {"https://matrix.to/#/!room:vantor.chat?via=vantor.chat", room("!room:vantor.chat")},
        {"https://matrix.to/#/!room:vantor.chat/$event1?via=vantor.chat&via=other.org",
         room("!room:vantor.chat", "$event1")},
        {"https://matrix.to/#/%21room%3Avantor.chat/%24ev%2Fwith%2Fslashes",
         room("!room:vantor.chat", "$ev/with/slashes")},
        {"https://matrix.to/#/#lounge:vantor.chat", room("#lounge:vantor.chat")},
        {"https://matrix.to/#/%23lounge:vantor.chat/$e", room("#lounge:vantor.chat", "$e")},
        {"https://matrix.to/#/!shortroomid", room("!shortroomid")},
        {"https://matrix.to/#/!room:vantor.chat/notanevent", room("!room:vantor.chat")},
        // Not permalinks, or malformed ones.
        {"https://example.org/#/@ann:vantor.chat", std::nullopt},
        {"ftp://matrix.to/#/@ann:vantor.chat", std::nullopt},
        {"https://matrix.to/", std::nullopt},
        {"https://matrix.to/#/", std::nullopt},
        {"https://matrix.to/#/ann:vantor.chat", std::nullopt},
        {"https://matrix.to/#/@ann", std::nullopt},
        {"https://matrix.to/#/#lounge", std::nullopt},
        {"https://matrix.to/#/@a%20nn:vantor.chat", std::nullopt},
        {"mailto:ann@vantor.chat", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matrixPermalinkOf(QUrl(QString::fromUtf8(c.link))), c.names) << c.link;
}

TEST(MatrixPermalink, AnIdPastTheMatrixLimitNamesNothing) {
    // Matrix limits IDs to 255 bytes, so 300 letters are too long even before the sigil and the
    // server.
    const QString local(300, u'a');
    EXPECT_FALSE(matrixPermalinkOf(QUrl(QStringLiteral("https://matrix.to/#/!") + local + QStringLiteral(":s"))));
    EXPECT_FALSE(matrixPermalinkOf(QUrl(QStringLiteral("https://matrix.to/#/@") + local + QStringLiteral(":s"))));
    // Here the room ID is short and the event ID is the long one.
    const auto kept = matrixPermalinkOf(QUrl(QStringLiteral("https://matrix.to/#/!r:s/$") + local));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->eventId, std::nullopt) << "the room is kept, the overlong event is not";
}

} // namespace
} // namespace tolm::matrix_permalink_cases
