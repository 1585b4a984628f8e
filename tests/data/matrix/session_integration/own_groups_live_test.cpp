// Telegram-style rights of an own-network group on the real home server:
// set through the power levels by one user and read back by the other, and
// the writes a user may not make.

#include "support/service_rig.h"

#include "data/matrix/own_groups.h"
#include "matrix_client/room.h"

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using nlohmann::json;

namespace {

class OwnGroupsLive : public HomeserverTest {};

using A = TelegramAdminRight;
using M = TelegramMemberRight;

// Runs the task to its end and passes if it throws a ChatException with the given error.
// ADD_FAILURE does not stop the test, so the later refusals are still tried; an exception of
// another type is not caught here and fails the test.
void expectRefused(QCoro::Task<void> task, ChatError error, const char* what) {
    try {
        run(std::move(task));
        ADD_FAILURE() << what << ": went through";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), error) << what;
    }
}

} // namespace

TEST_F(OwnGroupsLive, RightsAreSetAndReadBackThroughThePowerLevels) {
    ServiceRig mine(hs());
    ServiceRig theirs(hs());
    run(mine.make().session().init());
    mine.signIn(Homeserver::uniqueLocalpart(QStringLiteral("boss")));
    run(theirs.make().session().init());
    theirs.signIn(Homeserver::uniqueLocalpart(QStringLiteral("aide")));
    const QString meId = mine.client().userId();
    const QString aide = theirs.client().userId();
    // This user is never invited to the group. The test needs just an id that somebody could try
    // to promote.
    const QString third = hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("guest"))).userId;

    const QString group = mine.finish(mine.service->groups().createGroup(QStringLiteral("Staff"), {aide}, std::nullopt));
    // The cast is to a reference, so another implementation behind ownGroups would throw
    // std::bad_cast here instead of giving a null pointer.
    auto& own = dynamic_cast<matrix_service::OwnGroups&>(mine.service->ownGroups());
    auto& theirOwn = dynamic_cast<matrix_service::OwnGroups&>(theirs.service->ownGroups());
    ASSERT_TRUE(theirs.until([&] { return theirOwn.memberRights(group).has_value(); }, std::chrono::milliseconds(50), 30000))
        << "the aide joined the group";
    // A new group lets plain members send and invite. A member without admin rights reads as an
    // empty set.
    EXPECT_EQ(theirOwn.memberRights(group), (TelegramMemberRights{M::send, M::invite}));
    EXPECT_EQ(theirOwn.adminRightsOf(group, aide), TelegramAdminRights{});

    // A plain member may not name admins.
    expectRefused(theirOwn.setAdmin(group, third, TelegramAdminRights{A::pin}, std::nullopt), ChatError::notAllowed,
                  "a member naming an admin");

    mine.finish(own.setAdmin(group, aide, TelegramAdminRights{A::pin, A::ban}, std::nullopt));
    // Matrix knows levels, not separate rights. Pin and ban together come out as level 50, and
    // that level carries every right it is enough for, so two rights set are read back as five.
    ASSERT_TRUE(theirs.until([&] { return theirs.client().room(group)->ownPowerLevel() == 50; }));
    EXPECT_EQ(theirOwn.adminRightsOf(group, aide),
              (TelegramAdminRights{A::changeInfo, A::deleteMessages, A::ban, A::invite, A::pin}));
    EXPECT_TRUE(theirOwn.ownRights(group)->inviteLink);
    EXPECT_FALSE(theirOwn.ownRights(group)->promote);
    expectRefused(theirOwn.setAdmin(group, third, TelegramAdminRights{A::pin}, std::nullopt), ChatError::notAllowed,
                  "an admin without the promote right naming an admin");

    // With the promote right the aide may name admins, but never touch the owner.
    mine.finish(own.setAdmin(group, aide, TelegramAdminRights{A::promote}, std::nullopt));
    // The promote right needs more than the 50 from before: asking for it alone lifts the aide to
    // 90.
    ASSERT_TRUE(theirs.until([&] { return theirs.client().room(group)->ownPowerLevel() == 90; }));
    expectRefused(theirOwn.setAdmin(group, meId, std::nullopt, std::nullopt), ChatError::notAllowed,
                  "dismissing a higher admin");
    // These are the rights the aide already has, yet the call is refused: being the target oneself
    // is enough.
    expectRefused(theirOwn.setAdmin(group, aide, TelegramAdminRights{A::promote}, std::nullopt), ChatError::notAllowed,
                  "changing oneself");
    // The server refuses anyone raised above the writer, even past the app.
    json raised = theirs.client().room(group)->getState(QStringLiteral("m.room.power_levels"))->content();
    // The rest of the content stays as the aide's client has it, so the one thing to object to is
    // the 100, which is above the writer's 90.
    raised["users"][third.toStdString()] = 100;
    const auto refused = hs().request("PUT", "/_matrix/client/v3/rooms/" + Homeserver::segment(group) + "/state/m.room.power_levels/",
                                      {}, raised, theirs.accessToken());
    EXPECT_EQ(refused.status, 403);

    // Member rights changed by the owner reach the aide.
    mine.finish(own.setPermissions(group, {M::send, M::pin}));
    // The new set replaces the old one and is not added to it: send and invite become send and
    // pin.
    ASSERT_TRUE(theirs.until([&] { return theirOwn.memberRights(group) == TelegramMemberRights{M::send, M::pin}; }));
    const auto writes = [&] { return mine.client().room(group)->getState(QStringLiteral("m.room.power_levels")); };
    // The owner's client must have the new power levels before the event id is taken. Otherwise
    // the id would be that of an older event, and the comparison below would fail on a late sync.
    ASSERT_TRUE(mine.until([&] { return own.memberRights(group) == TelegramMemberRights{M::send, M::pin}; }));
    const QString before = writes()->eventId();
    mine.finish(own.setPermissions(group, {M::send, M::pin}));
    // The content would be equal either way, so the event id is what tells a repeated write from
    // none.
    EXPECT_EQ(writes()->eventId(), before) << "the same rights again write nothing";

    // Dismissed: the level and the title go.
    mine.finish(own.setAdmin(group, aide, std::nullopt, std::nullopt));
    ASSERT_TRUE(theirs.until([&] { return theirs.client().room(group)->ownPowerLevel() == 0; }));
}
