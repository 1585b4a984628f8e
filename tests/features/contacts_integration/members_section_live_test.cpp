// An own group's members on a real home server: the members section of the
// group's info lists the room's members from the service's member pages,
// with the owner's role, and follows a leave.

#include "support/service_rig.h"

#include "data/providers.h"
#include "data/verified_people.h"
#include "features/telegram_manage/telegram_members.h"
#include "matrix_client/room.h"
#include "widgets/provider_scope.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using namespace std::chrono_literals;

namespace members_section_live_cases {

// Signs two users in on a test home server, has one create a group the other joins, and shows that
// group's members section to the owner. The section gets the owner's real chat service through
// provider overrides and the chat details by setInfo(). peersOf() reads back what it lists.
// Changes reach both clients by sync, so the steps wait with until(), which takes the rigs to keep
// going meanwhile.
class MembersSectionLive : public HomeserverTest {
protected:
    // The order counts: the session is set up before the sign-in, and the client's sync spacing is
    // set once there is a signed-in client. At 100 ms between syncs a join or a leave shows up
    // soon, well within the limit of until().
    std::unique_ptr<ServiceRig> start(const QString& prefix) {
        auto rig = std::make_unique<ServiceRig>(hs());
        auto& service = rig->make();
        run(service.session().init());
        rig->signIn(Homeserver::uniqueLocalpart(prefix));
        rig->client().setSyncSpacing(100ms);
        return rig;
    }
    template <class Pred>
    bool until(Pred pred, std::initializer_list<ServiceRig*> rigs, int limitMs = 60000) {
        return untilAlongside(pred, rigs, limitMs);
    }
    // Answers from what this rig's own client knows, not from the server, so it stays false until
    // a sync has brought the join. A room the client has not heard of counts as not joined.
    static bool joined(ServiceRig& rig, const QString& room) {
        auto r = rig.client().room(room);
        return r && r->membership() == mx::Membership::join;
    }
};

// Before the first page has arrived the list is empty, which callers can't tell from a page
// without members. Sorting lets a test compare the result whatever order the service lists members
// in.
std::vector<QString> peersOf(const TelegramMembersSection& section) {
    std::vector<QString> out;
    if (!section.page()) return out;
    for (const TelegramMember& m : section.page()->members) out.push_back(m.mxid.value_or(m.peer));
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(MembersSectionLive, AnOwnGroupsSectionListsTheRoomsMembersAndFollowsALeave) {
    auto owner = start(QStringLiteral("owner"));
    auto ann = start(QStringLiteral("ann"));
    const QString ownerId = owner->client().userId();
    const QString annId = ann->client().userId();
    const QString group = owner->finish(owner->service->groups().createGroup(QStringLiteral("Hikers"), {annId}, std::nullopt));
    hs().join(HomeserverLogin{annId, ann->accessToken(), {}}, group);
    ASSERT_TRUE(until([&] { return joined(*ann, group); }, {owner.get(), ann.get()}));

    std::vector<Override> overrides;
    // The empty deleter makes a shared pointer that owns nothing: the rig keeps the service and
    // frees it. The rig is declared before the scope, so the service is still there while the
    // scope is torn down.
    overrides.push_back(chatServiceProvider.overrideWithValue(
        std::shared_ptr<ChatService>(owner->service.get(), [](ChatService*) {})));
    overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(owner->clock)));
    ProviderScope scope(std::move(overrides));
    auto* section = new TelegramMembersSection(telegramMembersUses(scope.container()), group);
    section->setFallback(new QLabel(QStringLiteral("plain")));
    const std::optional<TelegramChatInfo> info =
        owner->finish(owner->service->telegramGroups().telegramChatInfo(group, std::nullopt));
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->own);
    section->setInfo(info);
    scope.setChild(section);
    // Lets show() run the widget's usual show handling without a window appearing on the screen.
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    ASSERT_TRUE(until([&] { return peersOf(*section).size() == 2; }, {owner.get(), ann.get()}))
        << "both members from the room";
    std::vector<QString> both{ownerId, annId};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(peersOf(*section), both);
    for (const TelegramMember& m : section->page()->members) {
        ASSERT_TRUE(m.level.has_value()) << "own-group members carry their level";
        if (m.mxid == ownerId) {
            EXPECT_EQ(m.role, TelegramMemberRole::creator);
        }
    }

    // As the info page does: new details reload an own group's members.
    auto details = owner->service->groups().watchChatDetails(group);
    // The listener holds a bare pointer to the section. Both details and watch are declared after
    // the scope, so they go before it when the test ends.
    auto watch = details->listen([section](const std::optional<ChatDetails>& d) {
        if (d) section->detailsChanged();
    });
    ann->finish(ann->service->groups().leaveChat(group));
    // Waits for exactly the owner's id. An empty list during a reload does not match, so the wait
    // can't end early on it.
    ASSERT_TRUE(until([&] { return peersOf(*section) == std::vector<QString>{ownerId}; }, {owner.get(), ann.get()}))
        << "the leave shows";
}

} // namespace members_section_live_cases
