// A message pinned and listed on the real home server.

#include "support/service_rig.h"

#include "matrix_client/room.h"

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using nlohmann::json;

namespace {

class PinnedLive : public HomeserverTest {};

} // namespace

TEST_F(PinnedLive, AMessageIsPinnedListedAndUnpinned) {
    ServiceRig rig(hs());
    run(rig.make().session().init());
    rig.signIn(Homeserver::uniqueLocalpart(QStringLiteral("pins")));
    // Built from the service's own token, so the plain server calls and the service act as the
    // same user.
    const HomeserverLogin me{rig.client().userId(), rig.accessToken(), {}};
    const QString chat = hs().createRoom(me, json{{"name", "Pins"}});
    const QString first = hs().sendText(me, chat, QStringLiteral("first"));
    const QString second = hs().sendText(me, chat, QStringLiteral("second"));
    ASSERT_TRUE(rig.until([&] { return rig.client().room(chat) != nullptr; }));

    std::vector<PinnedMessages> seen;
    auto feed = rig.service->pinnedMessages().watchPinnedMessages(chat);
    auto sub = feed->listen([&](const PinnedMessages& p) { seen.push_back(p); });
    // Values that come before the right to pin shows are passed over. From here on seen holds at
    // least one value, which the later calls to back() rely on.
    ASSERT_TRUE(rig.until([&] { return !seen.empty() && seen.back().canPin; }));
    EXPECT_TRUE(seen.back().messages.empty());

    // The pins are one state event with the whole list, so the second pin has to carry the first
    // one along.
    rig.finish(rig.service->pinnedMessages().setMessagePinned(chat, first, true));
    rig.finish(rig.service->pinnedMessages().setMessagePinned(chat, second, true));
    ASSERT_TRUE(rig.until([&] { return seen.back().messages.size() == 2; }));
    // The feed goes by the age of the messages, newest first, while the server's list below keeps
    // the order of pinning: first, then second. The two orders are opposite here.
    EXPECT_EQ(seen.back().messages[0]->id, second) << "newest message first";
    EXPECT_EQ(seen.back().messages[1]->id, first);
    const json state = hs().call("GET", "/_matrix/client/v3/rooms/" + Homeserver::segment(chat) + "/state/m.room.pinned_events/",
                                 std::nullopt, me.accessToken);
    EXPECT_EQ(state["pinned"], json::array({first.toStdString(), second.toStdString()}));

    rig.finish(rig.service->pinnedMessages().unpinAllMessages(chat));
    ASSERT_TRUE(rig.until([&] { return seen.back().messages.empty(); }));
}
