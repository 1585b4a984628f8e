// Groups on the real home server: one user makes and changes a group, the
// other user's service sees every change in its chat details.

#include "support/service_rig.h"

#include "matrix_client/room.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using nlohmann::json;

namespace {

class GroupsLive : public HomeserverTest {};

// Whether the details hold the member, and as invited or joined.
std::optional<bool> invitedIn(const std::optional<ChatDetails>& d, const QString& userId) {
    // No value stands both for missing details and for a missing member. A caller that means "the
    // member is gone" has to check the details first.
    if (!d) return std::nullopt;
    for (const auto& m : d->members)
        if (m.userId == userId) return m.invited;
    return std::nullopt;
}

} // namespace

// One service makes the changes, the other only watches them through its details feed. Each change
// is awaited there before the next, so a value from an earlier step cannot satisfy a later check.
TEST_F(GroupsLive, AGroupIsMadeAndChangedAndTheOtherMemberSeesEachChange) {
    ServiceRig mine(hs());
    ServiceRig theirs(hs());
    const QString me = Homeserver::uniqueLocalpart(QStringLiteral("owner"));
    const QString other = Homeserver::uniqueLocalpart(QStringLiteral("friend"));
    // This user has an account but no running service, so nobody accepts the invite and the member
    // stays invited.
    const QString third = hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("third"))).userId;
    run(mine.make().session().init());
    mine.signIn(me);
    run(theirs.make().session().init());
    theirs.signIn(other);
    const QString otherId = theirs.client().userId();

    ChatService& service = *mine.service;
    // The spaces around the name are there on purpose: the title seen later is "Book club", so the
    // name must be trimmed.
    const QString group = mine.finish(service.groups().createGroup(QStringLiteral("  Book club "), {otherId}, std::nullopt));
    // Looked up without waiting. The creation may end only when the client already knows the room.
    auto room = mine.client().room(group);
    ASSERT_TRUE(room) << "the group is known when its creation ends";
    EXPECT_EQ(room->membership(), mx::Membership::join);
    auto levels = room->getState(QStringLiteral("m.room.power_levels"));
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->content()["events"]["m.room.power_levels"], 90);
    // Compares with 99 instead of asking for exactly 100, so a creator with a level above 100
    // passes too.
    EXPECT_GT(room->ownPowerLevel(), 99) << "the creator owns the group";
    EXPECT_FALSE(room->getState(QStringLiteral("m.room.encryption"))) << "a new group starts unencrypted";

    // The other user's service joins the invite by itself and follows the group.
    ASSERT_TRUE(theirs.until([&] {
        // The room can be known while the user is only invited, so its presence is not enough and
        // the membership is checked as well.
        auto r = theirs.client().room(group);
        return r && r->membership() == mx::Membership::join;
    }, std::chrono::milliseconds(50), 30000)) << "the invite was never joined";
    std::vector<std::optional<ChatDetails>> seen;
    auto feed = theirs.service->groups().watchChatDetails(group);
    auto sub = feed->listen([&](const std::optional<ChatDetails>& d) { seen.push_back(d); });
    // The newest value of the feed. It is empty both before the first value and when the feed
    // reports that there are no details.
    const auto latest = [&]() -> std::optional<ChatDetails> { return seen.empty() ? std::nullopt : seen.back(); };
    ASSERT_TRUE(theirs.until([&] { return latest() && latest()->title == QStringLiteral("Book club"); }));
    EXPECT_FALSE(latest()->canRename) << "an ordinary member cannot rename";
    EXPECT_TRUE(latest()->canInvite);
    EXPECT_EQ(latest()->members.front().userId, mine.client().userId()) << "the owner first";

    mine.finish(service.groups().renameChat(group, QStringLiteral(" Readers ")));
    ASSERT_TRUE(theirs.until([&] { return latest() && latest()->title == QStringLiteral("Readers"); }))
        << "the other user sees the new name";

    // The avatar operation takes a path, so a real image file has to lie on disk.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString png = mine.dir.file(QStringLiteral("picture.png"));
    ASSERT_TRUE(image.save(png));
    mine.finish(service.groups().setChatAvatar(group, OutgoingFile{png, QStringLiteral("picture.png")}));
    ASSERT_TRUE(theirs.until([&] { return latest() && latest()->avatar.has_value(); }))
        << "the other user sees the picture";
    // The picture was uploaded, and the room refers to the server's copy, not to the local file.
    EXPECT_TRUE(latest()->avatar->startsWith(QStringLiteral("mxc://")));

    mine.finish(service.groups().addMember(group, third));
    // Compared with an optional holding true: false would mean joined, and no value would mean
    // absent.
    ASSERT_TRUE(theirs.until([&] { return invitedIn(latest(), third) == std::optional<bool>(true); }))
        << "the other user sees the invited member";
    mine.finish(service.groups().removeMember(group, third));
    // The details are tested first, because invitedIn gives no value without them as well, and the
    // wait would then end too early.
    ASSERT_TRUE(theirs.until([&] { return latest() && !invitedIn(latest(), third).has_value(); }))
        << "the other user sees the member gone";

    mine.finish(service.groups().setChatAvatar(group, std::nullopt));
    ASSERT_TRUE(theirs.until([&] { return latest() && !latest()->avatar.has_value(); }));

    // The other user leaves; the owner's details follow.
    std::vector<std::optional<ChatDetails>> mineSeen;
    auto myFeed = service.groups().watchChatDetails(group);
    auto mySub = myFeed->listen([&](const std::optional<ChatDetails>& d) { mineSeen.push_back(d); });
    // Waits until the owner sees the other user as joined. Without this, the later check for
    // absence could pass on details that never held the member.
    ASSERT_TRUE(mine.until([&] { return !mineSeen.empty() && mineSeen.back() && invitedIn(mineSeen.back(), otherId) == std::optional<bool>(false); }));
    theirs.finish(theirs.service->groups().leaveChat(group));
    // The feed has given details before, so an empty value here really means that they were
    // withdrawn.
    ASSERT_TRUE(theirs.until([&] { return latest() == std::nullopt; })) << "a left chat has no details";
    ASSERT_TRUE(mine.until([&] { return mineSeen.back() && !invitedIn(mineSeen.back(), otherId).has_value(); }));
}

TEST_F(GroupsLive, AnUnreadablePictureFailsBeforeAnythingIsMade) {
    ServiceRig mine(hs());
    run(mine.make().session().init());
    mine.signIn(Homeserver::uniqueLocalpart(QStringLiteral("nopic")));
    // Counted before the attempt, so the check at the end does not depend on rooms the user may
    // already have.
    const auto before = run(mine.client().joinedRooms()).size();
    try {
        mine.finish(mine.service->groups().createGroup(QStringLiteral("X"), {}, OutgoingFile{mine.dir.file(QStringLiteral("missing.png"))}));
        FAIL() << "a missing picture cannot be sent";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::unknown);
    }
    // The same count shows that the picture was read before a room was created. In the other order
    // a failed picture would leave an empty group behind.
    EXPECT_EQ(run(mine.client().joinedRooms()).size(), before);
}
