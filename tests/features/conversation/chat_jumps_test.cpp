/*
 * Checks that ChatJumps keeps one pending request per chat, hands it out once and tells its
 * listeners the new set.
 */
#include "features/conversation/chat_jumps.h"

#include <gtest/gtest.h>

using namespace tolm;

namespace chat_jumps_cases {

TEST(ChatJumpsTest, TheLastRequestOfAChatWinsAndIsTakenOnce) {
    ChatJumps jumps;
    std::vector<std::size_t> seen;
    // Called at once with the current empty set, then per change: "!a" put 1, replaced 1, "!b" put
    // 2, "!a" taken 1, "!b" taken 0.
    Subscription s = jumps.requests().listen([&](const ChatJumps::Requests& r) { seen.push_back(r.size()); });
    jumps.put(QStringLiteral("!a"), QStringLiteral("$1"));
    jumps.put(QStringLiteral("!a"), QStringLiteral("$2"));
    jumps.put(QStringLiteral("!b"), QStringLiteral("$3"));
    EXPECT_TRUE(jumps.has(QStringLiteral("!a")));
    EXPECT_EQ(jumps.take(QStringLiteral("!a")), QStringLiteral("$2"));
    EXPECT_EQ(jumps.take(QStringLiteral("!a")), std::nullopt) << "the second taker finds nothing";
    EXPECT_EQ(jumps.take(QStringLiteral("!c")), std::nullopt);
    EXPECT_EQ(jumps.take(QStringLiteral("!b")), QStringLiteral("$3"));
    // Each change is told; a take that finds nothing tells nothing.
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 1, 2, 1, 0}));
}

} // namespace chat_jumps_cases
