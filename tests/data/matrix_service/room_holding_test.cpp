// Holding rooms while screens need them and releasing idle ones.

#include "service_fixture.h"

#include "base/spans.h"
#include "matrix_client/timeline.h"

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

const QString kBig = QStringLiteral("!big:hs.test");
const QString kSmall = QStringLiteral("!small:hs.test");
const QString kTopic = QStringLiteral("m.room.topic");

QString user(int i) {
    return QStringLiteral("@u%1:hs.test").arg(i);
}

// A joined room with the own member and n - 1 others, a topic and a
// non-important state event.
nlohmann::json groupOf(const QString& id, int members) {
    // The own user plus user(1) to user(members - 1) gives exactly as many member events as asked
    // for: 21 for kBig and 20 for kSmall.
    nlohmann::json state = nlohmann::json::array();
    state.push_back(memberEvent(kMe));
    for (int i = 1; i < members; ++i) state.push_back(memberEvent(user(i)));
    state.push_back(stateEvent(kTopic, {}, {{"topic", "t"}}));
    state.push_back(stateEvent(QStringLiteral("m.room.guest_access"), {}, {{"guest_access", "forbidden"}}));
    // Three letters of the room id make the event ids differ: $lastbig and $lastsma. The sender is
    // user(7), so a group needs at least 8 members for its last sender to be one of them.
    return joinedRoom(id, state, nlohmann::json::array({message(QStringLiteral("$last") + id.mid(1, 3), user(7), QStringLiteral("hi"))}));
}

class RoomHoldingTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        nlohmann::json answer = {{"rooms", rooms({groupOf(kBig, 21), groupOf(kSmall, 20)})}};
        // Hero user(3), typing user(5) and last sender user(7) are three different people, so a
        // release that forgets one of these reasons drops a member the test can name.
        answer["rooms"]["join"][kBig.toStdString()]["summary"] = {{"m.heroes", {user(3).toStdString()}}};
        answer["rooms"]["join"][kBig.toStdString()]["ephemeral"] = {
            {"events", {{{"type", "m.typing"}, {"content", {{"user_ids", {user(5).toStdString()}}}}}}}};
        apply(answer);
        // Both rooms start with their full state, so one that reads as partial later has been
        // released.
        for (const auto& id : {kBig, kSmall}) wait(room(id)->loadFullState());
        ASSERT_FALSE(room(kBig)->isPartial());
    }
};

TEST_F(RoomHoldingTest, OnlyTheLastWatcherMakesARoomACandidate) {
    EXPECT_EQ(core().holdRoom(kBig), 1);
    EXPECT_EQ(core().holdRoom(kBig), 2);
    core().letRoomGo(kBig);
    // isLoaded tells whether the room is noted for release, not whether its full state is in
    // memory: one watcher is left, so kBig is not noted although it is fully loaded.
    EXPECT_FALSE(core().isLoaded(kBig));
    EXPECT_FALSE(core().idleTimer());
    core().letRoomGo(kBig);
    EXPECT_TRUE(core().isLoaded(kBig));
    EXPECT_FALSE(core().isHeld(kBig));
    ASSERT_TRUE(core().idleTimer() && core().idleTimer()->isActive());

    // Never held: nothing to remove, but it is noted all the same.
    core().letRoomGo(kSmall);
    EXPECT_TRUE(core().isLoaded(kSmall));
}

TEST_F(RoomHoldingTest, IdleRoomsAreReleasedOnTheFirstTickFiveMinutesOn) {
    // The counter is shared by the whole process, so the test compares with the value before.
    const auto before = Spans::shared().countOf(QStringLiteral("rooms.released"));
    core().holdRoom(kBig);
    core().letRoomGo(kBig);
    clock->advance(240s);  // ticks at 60..240 s: not idle long enough
    EXPECT_FALSE(room(kBig)->isPartial());
    // 240 s plus 60 s is exactly 300 s, and the tick at that moment already releases: the limit is
    // inclusive.
    clock->advance(60s);   // 300 s
    EXPECT_TRUE(room(kBig)->isPartial());
    EXPECT_TRUE(core().loadedCount() == 0);
    EXPECT_FALSE(core().idleTimer()->isActive()) << "no candidates, no timer";
    EXPECT_EQ(Spans::shared().countOf(QStringLiteral("rooms.released")), before + 1);

    // Kept: the own user, the heroes, the last sender, the typing users.
    auto big = room(kBig);
    std::set<QString> kept;
    for (const auto& m : big->statesOf(QStringLiteral("m.room.member"))) kept.insert(*m->stateKey());
    EXPECT_EQ(kept, (std::set<QString>{kMe, user(3), user(5), user(7)}));
    EXPECT_TRUE(big->getState(kTopic)) << "important state stays";
    EXPECT_FALSE(big->getState(QStringLiteral("m.room.guest_access")));
}

TEST_F(RoomHoldingTest, HeldAndOpenRoomsAreKept) {
    // Both rooms are noted at 0 s. The hold protects kBig, the open timeline kSmall.
    core().roomRead(kBig);
    core().holdRoom(kBig);
    auto timeline = wait(room(kSmall)->getTimeline());
    core().openTimeline(kSmall, timeline);
    // kSmall has 20 members only; give it a 21st so size does not decide.
    applyRooms(rooms({joinedRoom(kSmall, nlohmann::json::array({memberEvent(user(30))}))}));
    core().roomRead(kSmall);

    clock->advance(600s);
    EXPECT_FALSE(room(kBig)->isPartial());
    EXPECT_FALSE(room(kSmall)->isPartial());
    EXPECT_EQ(core().loadedCount(), 2u);

    // The timeline closes and the hold ends: released on a later tick once
    // 300 s have passed since they were noted.
    core().closeTimeline(kSmall, timeline);
    core().letRoomGo(kBig);  // noted anew now
    // At 660 s kSmall counts as idle since 0 s, as closing its timeline did not note it anew,
    // while kBig was noted at 600 s and has 60 s behind it. kBig reaches its 300 s at 900 s.
    clock->advance(60s);
    EXPECT_TRUE(room(kSmall)->isPartial());
    EXPECT_FALSE(room(kBig)->isPartial());
    clock->advance(240s);
    EXPECT_TRUE(room(kBig)->isPartial());
}

TEST_F(RoomHoldingTest, SmallAndLeftRoomsAreNotReleasedButLeaveTheCandidates) {
    core().roomRead(kSmall);
    // A limit of 0 ms makes a noted room due at once. The return value counts released rooms, so 0
    // with kSmall no longer noted means it was looked at and dropped from the candidates.
    EXPECT_EQ(core().releaseIdleRooms(0ms), 0);
    EXPECT_FALSE(room(kSmall)->isPartial()) << "20 member events are left alone";
    EXPECT_FALSE(core().isLoaded(kSmall));

    core().roomRead(kBig);
    apply({{"rooms", {{"leave", {{kBig.toStdString(), nlohmann::json::object()}}}}}});
    EXPECT_EQ(core().releaseIdleRooms(0ms), 0);
    EXPECT_TRUE(core().loadedCount() == 0);
}

TEST_F(RoomHoldingTest, TrimMemoryReleasesEveryCandidateAtOnce) {
    core().roomRead(kBig);
    core().roomRead(kSmall);
    core().holdRoom(kSmall);
    wait(service->groups().trimMemory());
    EXPECT_TRUE(room(kBig)->isPartial());
    EXPECT_EQ(core().loadedCount(), 1u) << "the held room stays a candidate";
}

TEST_F(RoomHoldingTest, MemoryCountsRoomsLoadedRoomsAndMemberEvents) {
    // 41 is the 21 member events of kBig plus the 20 of kSmall.
    EXPECT_EQ(service->groups().memory(), (ServiceMemory{2, 2, 41, 0}));
    core().roomRead(kBig);
    wait(service->groups().trimMemory());
    const ServiceMemory after = service->groups().memory();
    EXPECT_EQ(after.rooms, 2);
    EXPECT_EQ(after.loadedRooms, 1) << "the released room is partial again";
    EXPECT_LT(after.memberEvents, 41);
}

TEST_F(RoomHoldingTest, RoomOnceKnownWaitsForTheSyncThatBringsTheRoom) {
    const QString fresh = QStringLiteral("!fresh:hs.test");
    bool gone = false;
    mx::RoomPtr found;
    bool done = false;
    std::function<bool()> giveUp = [&] { return gone; };
    // This lambda captures by reference, and its coroutine reaches the captures through the lambda
    // object, so look has to stay alive until the task ends.
    auto look = [&]() -> QCoro::Task<void> {
        found = co_await core().roomOnceKnown(fresh, giveUp);
        done = true;
    };
    auto task = look();
    sync(syncAnswer());
    sync(syncAnswer());
    EXPECT_FALSE(done);
    sync(syncAnswer(rooms({joinedRoom(fresh, nlohmann::json::array({memberEvent(kMe)}))})));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(done);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id(), fresh);

    // The listener goes away before: none after the next answer.
    done = false;
    auto lookElsewhere = [&]() -> QCoro::Task<void> {
        const QString never = QStringLiteral("!never:hs.test");
        found = co_await core().roomOnceKnown(never, giveUp);
        done = true;
    };
    auto other = lookElsewhere();
    gone = true;
    // Setting a plain bool wakes nobody; this answer is what gets the waiting lookup to ask giveUp
    // again.
    sync(syncAnswer());
    ASSERT_TRUE(settle());
    ASSERT_TRUE(done);
    // found still held the fresh room from the first lookup, so an empty value shows that the
    // second one returned none.
    EXPECT_FALSE(found);
}

} // namespace
} // namespace tolm::test
