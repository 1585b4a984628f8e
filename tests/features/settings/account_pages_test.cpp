/*
 * Runs the blocked users, privacy, devices and username pages against a fake service. A rig puts a
 * page on a stack, finds rows by key, taps them, and answers the dialogs they open. The fake's
 * data, gates and failure switches are set before the step that reads them, and settle lets
 * pending work finish before the page is checked. Timed behaviour, such as the wheel's rest and
 * the username check, moves with the rig's clock. The recurring rule is that a page shows a change
 * after the server took it, and keeps its earlier state on a refusal.
 */
#include "features/settings/account_texts.h"
#include "features/settings/blocked_users_screen.h"
#include "features/settings/devices_screen.h"
#include "features/settings/privacy_screen.h"
#include "features/settings/pull_refresh.h"
#include "widgets/busy_ring.h"
#include "widgets/theme/settings_screens_metrics.h"
#include "features/settings/username_screen.h"

#include "data/identity.h"
#include "data/passcode/passcode_controller.h"
#include "features/settings/account_rig.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/settings_row.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace tolm::account_test {
namespace {

using namespace std::chrono_literals;

// In id order these are Amy, Bob, Zed; the list test below relies on that order.
const QString kBob = QStringLiteral("@bob:vantor.chat");
const QString kAmy = QStringLiteral("@amy:vantor.chat");
const QString kZed = QStringLiteral("@zed:vantor.chat");

// Gives two different marks, so a row that is missing is not mistaken for a row that has no value
// yet, which is how the privacy page shows loading.
QString valueOf(Rig& rig, const char* key) {
    auto* row = rig.find<SettingsRow>(QString::fromLatin1(key));
    if (!row) return QStringLiteral("<absent>");
    return row->value().value_or(QStringLiteral("<none>"));
}

// ---- blocked users

TEST(BlockedUsers, TheListFollowsTheBlockedSetInIdOrderWithNamesFromProfiles) {
    Rig rig;
    // The names run against the ids: sorting by name would put Aaron, who is @zed, first, and Zoe,
    // who is @amy, last. Bob gets no profile, so his lookup fails and the row has to do without a
    // name.
    rig.service->profiles[kZed] = UserProfile{kZed, QStringLiteral("Aaron"), std::nullopt, {}};
    rig.service->profiles[kAmy] = UserProfile{kAmy, QStringLiteral("Zoe"), std::nullopt, {}};
    rig.push(new BlockedUsersScreen(blockedUsersUsesOf(rig.container())));
    ASSERT_NE(rig.find<QLabel>(QStringLiteral("blocked-empty")), nullptr) << "while the set loads";
    EXPECT_EQ(rig.find<QLabel>(QStringLiteral("blocked-empty"))->text(), QStringLiteral("No blocked users"));
    // The page was pushed before this set arrives, so the empty text seen above has to give way to
    // the rows without reopening the page.
    rig.service->blockedFeed->emit({kZed, kBob, kAmy});
    settle();
    EXPECT_EQ(rig.keysUnder(QStringLiteral("blocked-@")),
              (std::vector<QString>{"blocked-" + kAmy, "blocked-" + kBob, "blocked-" + kZed}))
        << "by id, not by name";
    EXPECT_EQ(rig.find<PersonLine>("blocked-" + kAmy)->name(), QStringLiteral("Zoe"));
    EXPECT_EQ(rig.find<PersonLine>("blocked-" + kBob)->name(), QString()) << "a failed profile: empty name";
    EXPECT_EQ(rig.find(QStringLiteral("blocked-empty")), nullptr);
}

// The first, third and fourth cases go through the picker. The second calls blockUser directly,
// because the picker does not offer somebody who is blocked already. Both ways end in the same
// confirmation, and it must come before the service is called.
TEST(BlockedUsers, BlockingAsksThenBlocksAndTellsTheOutcome) {
    struct Case {
        const char* what;
        bool confirmIt;
        bool fails;
        bool alreadyBlocked;
        bool called;
        // Null means no snack at all. "<error>" stands for a snack whose exact text is not
        // compared, except that it must not claim success.
        const char* snack;
    };
    const Case cases[] = {
        {"confirmed", true, false, false, true, "User blocked."},
        {"already blocked: still told", true, false, true, true, "User blocked."},
        {"declined", false, false, false, false, nullptr},
        {"refused by the server", true, true, false, true, "<error>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.service->people = {Person{kBob, QStringLiteral("Bob"), std::nullopt, std::nullopt}};
        rig.service->blockedFeed->emit(c.alreadyBlocked ? std::set<QString>{kAmy} : std::set<QString>{});
        rig.service->blockFails = c.fails;
        auto* page = rig.push(new BlockedUsersScreen(blockedUsersUsesOf(rig.container())));
        rig.tap(QStringLiteral("blocked-add"));
        ASSERT_NE(qobject_cast<BlockPicker*>(rig.top()), nullptr);
        const QString target = c.alreadyBlocked ? kAmy : kBob;
        // Typing the full id is the one way an unlisted person could be offered, so this checks
        // that the blocked set also holds for typed ids.
        if (c.alreadyBlocked) qobject_cast<BlockPicker*>(rig.top())->setQuery(kAmy);
        settle();
        // A blocked person is never offered; a typed id that is blocked neither.
        if (c.alreadyBlocked) {
            EXPECT_EQ(rig.find("block-pick-" + kAmy), nullptr);
            // Block from the info screen's path instead.
            rig.stack->pop();
            settle();
            page->setFocus();
            bool answered = false;
            // A lambda coroutine reads its captures from the lambda object, not from its own
            // frame. It therefore has a name here and stays alive until the task is done; calling
            // a temporary lambda would leave the captures dangling after the first suspension.
            auto blocking = [&]() -> QCoro::Task<void> {
                auto asking = blockUser(page, groupRef<BlockingOps>(rig.service, &ChatService::blocking), kAmy,
                                        QStringLiteral("Amy"));
                answered = co_await std::move(asking);
            };
            // The task runs up to the confirmation and waits there. It is kept in a variable so
            // that the press below can resume it and set answered.
            auto task = blocking();
            settle();
            ASSERT_NE(rig.dialog(), nullptr);
            EXPECT_EQ(rig.dialog<ConfirmDialog>()->body()->text(), QStringLiteral("Are you sure you want to block Amy?"));
            rig.press(QStringLiteral("confirm"));
            // True although Amy was blocked before: the result tells that the person is blocked
            // now, not that the set changed.
            EXPECT_TRUE(answered);
        } else {
            rig.tap("block-pick-" + target);
            // The picker leaves as soon as a person is tapped, so the question is asked over the
            // blocked users page and declining it returns there.
            EXPECT_EQ(rig.top(), page) << "the picker left";
            ASSERT_NE(rig.dialog(), nullptr);
            if (c.confirmIt) rig.press(QStringLiteral("confirm"));
            else rig.dismiss();
        }
        // In the refused case the call is recorded too, since the fake notes it although it then
        // fails. Only declining keeps the service untouched.
        EXPECT_EQ(!rig.service->blockCalls.empty(), c.called);
        // The null check has to come first: building a std::string from a null pointer is
        // undefined behaviour.
        if (!c.snack) EXPECT_FALSE(rig.snack().has_value());
        else if (std::string(c.snack) == "<error>") {
            EXPECT_TRUE(rig.snack().has_value());
            EXPECT_NE(rig.snack(), QStringLiteral("User blocked."));
            EXPECT_EQ(rig.find("blocked-" + kBob), nullptr) << "the list stays as it was";
        } else {
            EXPECT_EQ(rig.snack(), QString::fromUtf8(c.snack));
            EXPECT_NE(rig.find("blocked-" + target), nullptr);
        }
    }
}

// Starts from a set of one, so taking Bob out must bring back the empty text. The sheet is opened
// twice: leaving it sends nothing, and choosing to unblock sends the pair of his id and false.
TEST(BlockedUsers, UnblockingTheLastShowsTheEmptyText) {
    Rig rig;
    rig.service->blockedFeed->emit({kBob});
    rig.push(new BlockedUsersScreen(blockedUsersUsesOf(rig.container())));
    rig.tap("blocked-" + kBob);
    rig.dismiss();
    EXPECT_TRUE(rig.service->blockCalls.empty()) << "the sheet left without a choice";
    rig.tap("blocked-" + kBob);
    rig.press(QStringLiteral("blocked-unblock"));
    EXPECT_EQ(rig.service->blockCalls, (std::vector<std::pair<QString, bool>>{{kBob, false}}));
    EXPECT_EQ(rig.snack(), QStringLiteral("User unblocked."));
    EXPECT_NE(rig.find(QStringLiteral("blocked-empty")), nullptr);
}

// Tests matchingPeople without a page. The hidden set holds a blocked person and the bot, and
// neither may come back for a query, not even for an exact id.
TEST(BlockedUsers, ThePickerOffersMatchesAndTypedIdsButNeverTheHidden) {
    const std::vector<Person> people{Person{kBob, QStringLiteral("Bob Stone"), std::nullopt, QStringLiteral("bobby")},
                                     Person{kAmy, QStringLiteral("Amy"), std::nullopt, std::nullopt},
                                     Person{QStringLiteral("@vantor=bot:vantor.chat"), QStringLiteral("Vantor"),
                                            std::nullopt, std::nullopt}};
    const std::set<QString> hidden{kAmy, QStringLiteral("@vantor=bot:vantor.chat")};
    // Keeps just the ids in the order offered, so a person offered twice or in another place would
    // fail the comparison.
    auto ids = [&](const QString& query) {
        std::vector<QString> out;
        for (const Person& p : matchingPeople(people, query, hidden)) out.push_back(p.mxid);
        return out;
    };
    struct Case {
        const char* query;
        std::vector<QString> offered;
    };
    // An empty query offers everyone who is not hidden. "stone" finds a part of the name and
    // "BOBBY" the username, both regardless of case. A complete id that nobody in the list has is
    // offered as typed, while Bob's own id gives him once, not a second time as a typed id.
    const Case cases[] = {
        {"", {kBob}},
        {"stone", {kBob}},
        {"BOBBY", {kBob}},
        {"amy", {}},
        {"@new:other.org", {QStringLiteral("@new:other.org")}},
        {"@amy:vantor.chat", {}},
        {"@bob:vantor.chat", {kBob}},
    };
    for (const Case& c : cases) EXPECT_EQ(ids(QString::fromUtf8(c.query)), c.offered) << c.query;
}

// ---- privacy

TEST(Privacy, TheSummaryShowsEachEntrysValue) {
    Rig rig;
    rig.push(new PrivacyScreen(privacyUsesOf(rig.container())));
    EXPECT_EQ(valueOf(rig, "privacy-blocked"), QStringLiteral("<none>")) << "loading";
    EXPECT_EQ(valueOf(rig, "privacy-groups"), QStringLiteral("<none>")) << "loading";
    EXPECT_EQ(valueOf(rig, "privacy-passcode"), QStringLiteral("Off"));
    EXPECT_EQ(valueOf(rig, "privacy-last-seen"), QStringLiteral("Everybody"));
    rig.service->blockedFeed->emit({});
    rig.service->invitesFeed->emit(GroupInvites::contacts);
    settle();
    EXPECT_EQ(valueOf(rig, "privacy-blocked"), QStringLiteral("None"));
    EXPECT_EQ(valueOf(rig, "privacy-groups"), QStringLiteral("My Contacts"));
    // Both sources change while the page is open: the feed gives a count of 3, and the settings
    // turn last seen to Nobody.
    rig.service->blockedFeed->emit({kAmy, kBob, kZed});
    rig.controller().setShowOnline(false);
    settle();
    EXPECT_EQ(valueOf(rig, "privacy-blocked"), QStringLiteral("3"));
    EXPECT_EQ(valueOf(rig, "privacy-last-seen"), QStringLiteral("Nobody"));
    rig.tap(QStringLiteral("privacy-blocked"));
    EXPECT_NE(qobject_cast<BlockedUsersScreen*>(rig.top()), nullptr);
}

TEST(Privacy, LastSeenStoresTheChoiceEvenWhenTheSame) {
    Rig rig;
    rig.push(new LastSeenScreen(lastSeenUsesOf(rig.container())));
    // Looks the tile up at each call, so the answer stays right if the page rebuilds its tiles
    // after a choice. The key must belong to a tile on the page, because the result is used
    // without a check.
    auto chosen = [&](const char* key) { return rig.find<ChoiceTile>(QString::fromLatin1(key))->selected(); };
    EXPECT_TRUE(chosen("last-seen-everybody"));
    rig.tap(QStringLiteral("last-seen-nobody"));
    // The choice is kept as a yes or no setting: Nobody is stored as showOnline being false.
    EXPECT_FALSE(rig.settings().showOnline);
    EXPECT_TRUE(chosen("last-seen-nobody"));
    EXPECT_FALSE(chosen("last-seen-everybody"));
}

// The page must not move the mark by itself on a tap. The gate holds the fake's answer back, so
// the state between sending and answering can be looked at.
TEST(Privacy, TheGroupChoiceMovesOnlyWhenTheServerTookIt) {
    Rig rig;
    rig.service->invitesFeed->emit(GroupInvites::everybody);
    auto* page = rig.push(new GroupInvitesScreen(privacyGroupOf(rig.container())));
    auto chosen = [&](const char* value) {
        return rig.find<ChoiceTile>(QStringLiteral("group-invites-") + QString::fromLatin1(value))->selected();
    };
    EXPECT_TRUE(chosen("everybody"));
    rig.tap(QStringLiteral("group-invites-everybody"));
    EXPECT_TRUE(rig.service->invitesSent.empty()) << "the choice shown: nothing sent";

    rig.service->holdInvites = true;
    rig.tap(QStringLiteral("group-invites-nobody"));
    // The request has left although the gate is closed, so what follows tests the waiting page and
    // not one that has sent nothing.
    EXPECT_EQ(rig.service->invitesSent, (std::vector<GroupInvites>{GroupInvites::nobody}));
    EXPECT_TRUE(chosen("everybody")) << "no success before the server's answer";
    EXPECT_TRUE(page->scaffold()->busy());
    rig.service->invitesGate.open();
    settle();
    // Opening the gate lets the held request finish; the mark moves and the busy state ends
    // together with it.
    EXPECT_TRUE(chosen("nobody"));
    EXPECT_FALSE(page->scaffold()->busy());
}

TEST(Privacy, ARefusedGroupChoiceKeepsTheEarlierOneAndShowsTheError) {
    Rig rig;
    rig.service->invitesFeed->emit(GroupInvites::contacts);
    auto* page = rig.push(new GroupInvitesScreen(privacyGroupOf(rig.container())));
    rig.service->invitesFail = true;
    rig.tap(QStringLiteral("group-invites-everybody"));
    // Checks the page's own value as well as the tiles, so a mark drawn right over a wrongly
    // stored choice would still be noticed.
    EXPECT_EQ(page->shown(), std::optional<GroupInvites>(GroupInvites::contacts));
    EXPECT_TRUE(rig.find<ChoiceTile>(QStringLiteral("group-invites-contacts"))->selected());
    EXPECT_FALSE(rig.find<ChoiceTile>(QStringLiteral("group-invites-everybody"))->selected());
    ASSERT_TRUE(rig.snack().has_value());
    // The fake's refusal is notAllowed, and the snack has to carry the text of that very error,
    // not a general one.
    EXPECT_EQ(*rig.snack(), chatErrorTextFor(ChatError::notAllowed));
}

// ---- devices

DeviceSession device(const char* id, const char* name, std::optional<QDateTime> seen, bool current = false) {
    // The name is read as UTF-8 because one of the devices below has Cyrillic letters in it; the
    // ids are plain Latin.
    return DeviceSession{QString::fromLatin1(id), QString::fromUtf8(name), seen, current};
}

// The page loads its list when it is pushed, so the fake's devices and switches have to be set
// before open. After the page is popped the pointer is stale until open is called again.
struct DevicesRig : Rig {
    DevicesScreen* page = nullptr;
    void open() { page = push(new DevicesScreen(devicesUsesOf(container()))); }
    // An empty optional means there is no such row, so a missing device is told apart from a
    // device whose caption differs.
    std::optional<QStringList> caption(const char* id) {
        auto* row = find<InfoRow>(QStringLiteral("device-") + QString::fromLatin1(id));
        if (!row) return std::nullopt;
        return row->captionLines(1000);
    }
    // False also covers a missing row. A test that means "listed but not tappable" has to check
    // the row by itself as well.
    bool tappable(const char* id) {
        auto* row = find<InfoRow>(QStringLiteral("device-") + QString::fromLatin1(id));
        return row && row->tappable();
    }
};

// The current device reads "online" even though it has a last seen time. The others show that
// time, or their id when there is none, and an empty name becomes "Unnamed".
TEST(Devices, RowsShowNameAndActivityAndTheNotesFollowTheList) {
    DevicesRig rig;
    // Day 4 and month 3 differ, as do hour 5 and minute 6, so a swapped format would not give
    // 04.03.26 05:06.
    const QDateTime seen(QDate(2026, 3, 4), QTime(5, 6));
    rig.service->devices = {device("ME", "Tolm by Vantor Mac", seen, true), device("PH", "", seen),
                            device("OLD", "Tablet", std::nullopt)};
    rig.open();
    EXPECT_EQ(rig.find<InfoRow>(QStringLiteral("device-PH"))->valueText(), QStringLiteral("Unnamed"));
    EXPECT_EQ(rig.caption("ME"), QStringList{QStringLiteral("online")});
    EXPECT_EQ(rig.caption("PH"), QStringList{QStringLiteral("Last active: 04.03.26 05:06")});
    EXPECT_EQ(rig.caption("OLD"), QStringList{QStringLiteral("OLD")}) << "no last seen: the id";
    EXPECT_NE(rig.find(QStringLiteral("devices-tap-note")), nullptr);
    EXPECT_EQ(rig.find(QStringLiteral("devices-unknown-note")), nullptr);

    // With the current device alone there is no session to end, so the note about tapping goes and
    // the other note takes its place.
    DevicesRig alone;
    alone.service->devices = {device("ME", "Mac", seen, true)};
    alone.open();
    EXPECT_EQ(alone.find(QStringLiteral("devices-tap-note")), nullptr);
    EXPECT_NE(alone.find(QStringLiteral("devices-unknown-note")), nullptr);
    // The notes do not count here: their keys begin with "devices-", which does not match the
    // prefix "device-".
    EXPECT_EQ(alone.keysUnder(QStringLiteral("device-")), std::vector<QString>{QStringLiteral("device-ME")});
}

TEST(Devices, EndingASessionShowsOnlyWhatTheServerAnswered) {
    DevicesRig rig;
    rig.service->devices = {device("ME", "Mac", std::nullopt, true), device("PH", "Phone", std::nullopt)};
    rig.open();
    // Holds the server's answer after the request was recorded, so the row and the busy state can
    // be checked in between.
    rig.service->holdEnd = true;
    rig.tap(QStringLiteral("device-PH"));
    rig.press(QStringLiteral("confirm"));
    EXPECT_EQ(rig.service->ends, std::vector<QString>{QStringLiteral("PH")});
    EXPECT_NE(rig.find(QStringLiteral("device-PH")), nullptr) << "still listed until the server answers";
    EXPECT_TRUE(rig.page->scaffold()->busy());
    const int loads = rig.service->deviceLoads;
    rig.service->endGate.open();
    settle();
    // Compares with greater than, not with an exact count: what matters is that the list is asked
    // for again and the row is not just removed from the page.
    EXPECT_GT(rig.service->deviceLoads, loads) << "the list is read again";
    EXPECT_EQ(rig.find(QStringLiteral("device-PH")), nullptr);
}

TEST(Devices, AServerThatCannotEndSessionsSwitchesEndingOffForTheRun) {
    DevicesRig rig;
    rig.service->devices = {device("ME", "Mac", std::nullopt, true), device("PH", "Phone", std::nullopt)};
    // The server does not support ending sessions, which differs from one refusal: the page stops
    // offering it for the other sessions too, and swaps its notes as it does for a device that is
    // alone.
    rig.service->endWorks = false;
    rig.open();
    rig.tap(QStringLiteral("device-PH"));
    rig.press(QStringLiteral("confirm"));
    EXPECT_NE(rig.find(QStringLiteral("device-PH")), nullptr);
    EXPECT_FALSE(rig.tappable("PH"));
    EXPECT_EQ(rig.find(QStringLiteral("devices-tap-note")), nullptr);
    EXPECT_NE(rig.find(QStringLiteral("devices-unknown-note")), nullptr);
    // A new page of the same run keeps it off.
    rig.stack->pop();
    settle();
    rig.open();
    // The page is new but the row is still not tappable, so what was learned is kept outside the
    // page. Kept in the page, it would be lost here and the user would be asked again in vain.
    EXPECT_FALSE(rig.tappable("PH"));
}

// A bridge's session is listed like the others and still takes the tap, but the answer is an
// explanation in place of the question, so no request to end it can follow.
TEST(Devices, ABridgesSessionIsNeverEndedHere) {
    DevicesRig rig;
    rig.service->devices = {device("ME", "Mac", std::nullopt, true),
                            device("WA", "Vantor Chat: мост WhatsApp", std::nullopt)};
    rig.open();
    rig.tap(QStringLiteral("device-WA"));
    EXPECT_EQ(rig.dialog(), nullptr) << "no question";
    EXPECT_EQ(rig.snack(), QStringLiteral("A bridge works through this session. It ends in that network's settings."));
    EXPECT_TRUE(rig.service->ends.empty());
}

TEST(Devices, RenamingTheCurrentDeviceSendsOnlyANewName) {
    DevicesRig rig;
    rig.service->devices = {device("ME", "Mac", std::nullopt, true)};
    rig.open();
    rig.tap(QStringLiteral("device-ME"));
    ASSERT_NE(rig.dialog<TextPromptDialog>(), nullptr);
    // Saves the text the dialog opened with. An unchanged name closes the dialog without a
    // request.
    rig.dialog<TextPromptDialog>()->save();
    settle();
    EXPECT_TRUE(rig.service->renames.empty()) << "the same name";
    rig.tap(QStringLiteral("device-ME"));
    // The spaces around the name are there to be cut: "  Work Mac " has to reach the server as
    // "Work Mac".
    rig.dialog<TextPromptDialog>()->setText(QStringLiteral("  Work Mac "));
    rig.dialog<TextPromptDialog>()->save();
    settle();
    EXPECT_EQ(rig.service->renames, (std::vector<std::pair<QString, QString>>{{"ME", "Work Mac"}}));
    ASSERT_NE(rig.find<InfoRow>(QStringLiteral("device-ME")), nullptr);
    // Read from the row, so the new name has to show on the page and not just arrive at the
    // server.
    EXPECT_EQ(rig.find<InfoRow>(QStringLiteral("device-ME"))->valueText(), QStringLiteral("Work Mac"));
}

// The same failure has two outcomes, depending on what the page has. With no list yet, the error
// takes its place; once a list was loaded, a failed reload leaves the rows and shows no error over
// them.
TEST(Devices, AFailedFirstLoadShowsTheErrorAndAFailedReloadKeepsTheList) {
    DevicesRig rig;
    rig.service->devicesFail = true;
    rig.open();
    ASSERT_NE(rig.find<QLabel>(QStringLiteral("devices-error")), nullptr);
    rig.service->devicesFail = false;
    rig.service->devices = {device("ME", "Mac", std::nullopt, true)};
    rig.page->load();
    settle();
    EXPECT_NE(rig.find(QStringLiteral("device-ME")), nullptr);
    rig.service->devicesFail = true;
    rig.page->load();
    settle();
    EXPECT_NE(rig.find(QStringLiteral("device-ME")), nullptr);
    EXPECT_EQ(rig.find(QStringLiteral("devices-error")), nullptr);
}

// Leaving the question has to count as a no. The count goes from 0 to exactly 1, so the first,
// dismissed question may not be answered by the second one.
TEST(Devices, SigningOutEverywhereAsksFirst) {
    DevicesRig rig;
    rig.service->devices = {device("ME", "Mac", std::nullopt, true)};
    rig.open();
    rig.tap(QStringLiteral("devices-logout-all"));
    rig.dismiss();
    EXPECT_EQ(rig.service->logoutsEverywhere, 0);
    rig.tap(QStringLiteral("devices-logout-all"));
    rig.press(QStringLiteral("confirm"));
    EXPECT_EQ(rig.service->logoutsEverywhere, 1);
}

// ---- pull to refresh on the devices

GroupedList* devicesList(DevicesRig& rig) { return rig.page->scaffold()->findChild<GroupedList*>(); }

// Sends an upward turn of 120 for each notch, the standard step of a mouse wheel. Without a scroll
// phase there is no event that marks the end of the gesture, so the page can tell it just from the
// wheel resting.
void wheelUp(QWidget* viewport, int notches) {
    for (int i = 0; i < notches; ++i) {
        QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
}

TEST(Devices, AWheelPastTheTopReadsTheListAgainAndAShortOneDoesNot) {
    struct Case {
        const char* what;
        int notches;
        bool loads;
    };
    const Case cases[] = {
        {"one notch is short of the trigger", 1, false},
        {"two notches reach it", 2, true},
        {"more stop at the lowest place and still refresh", 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DevicesRig rig;
        rig.service->devices = {device("ME", "Mac", std::nullopt, true)};
        rig.open();
        const int loads = rig.service->deviceLoads;
        GroupedList* list = devicesList(rig);
        ASSERT_NE(list, nullptr);
        wheelUp(list->viewport(), c.notches);
        PullRefresh& pull = rig.page->pullRefresh();
        // The pull grows by a fixed step for each notch up to mostPull, so five notches stop at
        // that limit. The values come from the metrics, so the test follows a change of design.
        EXPECT_EQ(pull.pulled(), std::min(c.notches * kSettingsScreensMetrics.pullRefresh.notch, kSettingsScreensMetrics.pullRefresh.mostPull));
        ASSERT_NE(pull.ring(), nullptr);
        EXPECT_TRUE(pull.ring()->isVisible()) << "the ring comes down with the pull";
        // The count is compared before the clock moves: reaching the trigger is not enough, the
        // refresh waits until the wheel has been still for kWheelRest.
        EXPECT_EQ(rig.service->deviceLoads, loads) << "nothing before the wheel rests";
        // A device signed in meanwhile shows after the refresh.
        rig.service->devices.push_back(device("PH", "Phone", std::nullopt));
        rig.clock->advance(PullRefresh::kWheelRest);
        settle();
        // The rest ends the pull either way. With two or more notches it loads once, however many
        // there were; with one it just lets go.
        EXPECT_EQ(rig.service->deviceLoads, loads + (c.loads ? 1 : 0));
        EXPECT_EQ(rig.find(QStringLiteral("device-PH")) != nullptr, c.loads);
        EXPECT_FALSE(pull.refreshing()) << "the ring goes once the answer is there";
        EXPECT_EQ(pull.pulled(), 0);
        auto* ring = rig.page->findChild<BusyRing*>(QStringLiteral("pull-refresh"));
        // The ring may be deleted or only hidden after the pull; both are accepted.
        EXPECT_TRUE(ring == nullptr || !ring->isVisible());
    }
}

// Unlike the wheel, a drag has a clear end, so the release starts the refresh and the clock is not
// moved here.
TEST(Devices, ADragDownPastTheTopRefreshesAndOnlyAtTheTop) {
    DevicesRig rig;
    rig.service->devices = {device("ME", "Mac", std::nullopt, true)};
    for (int i = 0; i < 40; ++i) {
        // Kept in a local because constData points into it, and it has to live until device has
        // copied the id.
        const QByteArray id = "D" + QByteArray::number(i);
        rig.service->devices.push_back(device(id.constData(), "Old", std::nullopt));
    }
    rig.open();
    GroupedList* list = devicesList(rig);
    ASSERT_NE(list, nullptr);
    QWidget* viewport = list->viewport();
    int loads = rig.service->deviceLoads;
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseMove(viewport, QPoint(20, 10 + 200));
    // The list comes down by half the pointer's way, so 200 down would be 100, and the limit then
    // cuts it to mostPull.
    EXPECT_EQ(rig.page->pullRefresh().pulled(), kSettingsScreensMetrics.pullRefresh.mostPull) << "half the way down, no lower than the most";
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(20, 210));
    settle();
    EXPECT_EQ(rig.service->deviceLoads, loads + 1);

    // Scrolled down, the wheel scrolls the list and pulls nothing.
    list = devicesList(rig);
    // Makes sure there is something to scroll. With a list that fits the page, the bottom would
    // also be the top and the wheel would pull.
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0) << "a list longer than the page";
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    loads = rig.service->deviceLoads;
    // Three notches would be enough for a refresh at the top, as the wheel test shows, so the
    // unchanged count below comes from the place in the list.
    wheelUp(list->viewport(), 3);
    EXPECT_EQ(rig.page->pullRefresh().pulled(), 0);
    rig.clock->advance(PullRefresh::kWheelRest);
    settle();
    EXPECT_EQ(rig.service->deviceLoads, loads);
}

// Three notches again exceed the trigger, so it is the error in place of the rows that keeps the
// pull at 0 and the load count unchanged.
TEST(Devices, TheErrorInPlaceOfTheListHasNoPull) {
    DevicesRig rig;
    rig.service->devicesFail = true;
    rig.open();
    ASSERT_NE(rig.find(QStringLiteral("devices-error")), nullptr);
    const int loads = rig.service->deviceLoads;
    wheelUp(devicesList(rig)->viewport(), 3);
    rig.clock->advance(PullRefresh::kWheelRest);
    settle();
    EXPECT_EQ(rig.page->pullRefresh().pulled(), 0);
    EXPECT_EQ(rig.service->deviceLoads, loads);
}

// ---- username

struct UsernameRig : Rig {
    UsernameScreen* page = nullptr;
    // The username is set before the page is pushed, since the page reads the identity as it opens
    // and fills the field from it.
    explicit UsernameRig(std::optional<QString> current = std::nullopt) {
        service->identity.username = current;
        page = push(new UsernameScreen(usernameUsesOf(container())));
    }
    QLineEdit* field() { return find<QLineEdit>(QStringLiteral("username-field")); }
    void type(const QString& text) {
        // QLineEdit gives no change signal when the new text equals the old one. Clearing first
        // makes typing "current" over "current" count as an edit, which the table below needs.
        if (field()->text() == text) field()->clear();
        field()->setText(text);
        settle();
    }
    QString status() {
        auto* label = find<QLabel>(QStringLiteral("username-status"));
        // A hidden label may still hold an earlier text, so its words count only when the page
        // would show it.
        return label && label->isVisibleTo(page) ? label->text() : QStringLiteral("<none>");
    }
    // Moves the clock first and settles after, so a check that falls due in this step has also
    // been answered when the method returns.
    void wait(std::chrono::milliseconds ms) {
        clock->advance(ms);
        settle();
    }
};

// The checks of the shared rules as the page words them.
TEST(Username, TheTypedNameIsJudgedAtOnceAndAskedAbout300msLater) {
    struct Case {
        const char* typed;
        const char* status;
        UsernameVerdict verdict;
        const char* asked;  // none: the directory is never asked
    };
    // The length limits are tried on both sides: 33 characters are refused, 32 go on to the check.
    // "@Alice_W" and "  bob_smith " are asked about without the sign, the spaces and the capitals.
    // The user's own name is called available at once, without asking the directory.
    const Case cases[] = {
        {"abcd", "At least 5 characters", UsernameVerdict::refused, nullptr},
        {"abcdefghijklmnopqrstuvwxyz0123456", "No more than 32 characters", UsernameVerdict::refused, nullptr},
        {"abcdefghijklmnopqrstuvwxyz012345", "Checking…", UsernameVerdict::checking, "abcdefghijklmnopqrstuvwxyz012345"},
        {"1alice", "A username can't start with a number", UsernameVerdict::refused, nullptr},
        {"alice_", "An underscore can't be first, last or twice in a row", UsernameVerdict::refused, nullptr},
        {"al__ice", "An underscore can't be first, last or twice in a row", UsernameVerdict::refused, nullptr},
        {"_alice", "An underscore can't be first, last or twice in a row", UsernameVerdict::refused, nullptr},
        {"alicé", "Only a–z, 0–9 and underscores can be used", UsernameVerdict::refused, nullptr},
        {"ali-ce", "Only a–z, 0–9 and underscores can be used", UsernameVerdict::refused, nullptr},
        {"@Alice_W", "Checking…", UsernameVerdict::checking, "alice_w"},
        {"  bob_smith ", "Checking…", UsernameVerdict::checking, "bob_smith"},
        {"current", "@current is available", UsernameVerdict::available, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        UsernameRig rig(QStringLiteral("current"));
        rig.type(QString::fromUtf8(c.typed));
        EXPECT_EQ(rig.status(), QString::fromUtf8(c.status));
        // The verdict is empty until something is typed, so this has to hold before its second
        // part is read.
        ASSERT_TRUE(rig.page->verdict());
        EXPECT_EQ(rig.page->verdict()->second, c.verdict);
        // Stops one millisecond short, then adds it: nothing is asked at 299 and the check has
        // gone out at 300, which pins the delay from both sides.
        rig.wait(299ms);
        EXPECT_TRUE(rig.service->checks.empty());
        rig.wait(1ms);
        if (c.asked) {
            EXPECT_EQ(rig.service->checks, std::vector<QString>{QString::fromUtf8(c.asked)});
            EXPECT_EQ(rig.status(), QStringLiteral("@") + QString::fromUtf8(c.asked) + QStringLiteral(" is available"));
            EXPECT_EQ(rig.page->verdict()->second, UsernameVerdict::available);
        } else {
            EXPECT_TRUE(rig.service->checks.empty());
        }
    }
}

TEST(Username, TheRussianPageWordsTheChecksInRussian) {
    struct Case {
        const char* typed;
        const char* status;
    };
    const Case cases[] = {
        {"abcd", "Минимум 5 символов"},
        {"abcdefghijklmnopqrstuvwxyz0123456", "Максимум 32 символа"},
        {"1alice", "Имя не может начинаться с цифры"},
        {"alice__w", "Подчёркивание не может стоять в начале, в конце или два раза подряд"},
        {"alicé", "Можно использовать только a–z, 0–9 и подчёркивания"},
        {"current", "Имя @current свободно"},
        {"alice_w", "Проверка…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Rig rig;
        rig.service->identity.username = QStringLiteral("current");
        // Set before the page is pushed, so the page is built in Russian from the start.
        rig.scope->setLocale(QLocale(QLocale::Russian));
        rig.push(new UsernameScreen(usernameUsesOf(rig.container())));
        auto* field = rig.find<QLineEdit>(QStringLiteral("username-field"));
        ASSERT_NE(field, nullptr);
        // Cleared first for the same reason as in the username rig: one of the cases types the
        // name that the field already holds.
        field->clear();
        field->setText(QString::fromUtf8(c.typed));
        settle();
        EXPECT_EQ(rig.find<QLabel>(QStringLiteral("username-status"))->text(), QString::fromUtf8(c.status));
    }
    const AppLocalizations ru = AppLocalizations::forLanguageTag(u"ru");
    // Asks the text function directly, and it must give the same words as the page did for "abcd".
    EXPECT_EQ(usernameProblemText(ru, UsernameProblem::tooShort), QStringLiteral("Минимум 5 символов"));
}

TEST(Privacy, TheRussianSummaryWordsItsValues) {
    Rig rig;
    rig.scope->setLocale(QLocale(QLocale::Russian));
    // The feeds have their values before the page opens, so the rows can be read right after the
    // push.
    rig.service->blockedFeed->emit({});
    rig.service->invitesFeed->emit(GroupInvites::nobody);
    auto* page = rig.push(new PrivacyScreen(privacyUsesOf(rig.container())));
    EXPECT_EQ(page->scaffold()->title(), QStringLiteral("Конфиденциальность"));
    EXPECT_EQ(valueOf(rig, "privacy-blocked"), QStringLiteral("Нет"));
    EXPECT_EQ(valueOf(rig, "privacy-passcode"), QStringLiteral("Выкл."));
    EXPECT_EQ(valueOf(rig, "privacy-last-seen"), QStringLiteral("Все"));
    EXPECT_EQ(valueOf(rig, "privacy-groups"), QStringLiteral("Никто"));
}

// Taken and reserved names get the same words, so the page does not tell them apart. A missing
// answer stands for a check that failed itself; its "<network>" is a mark that is not compared, as
// the expected text is then taken from the error. In each case the verdict is refused.
TEST(Username, DirectoryAnswersAndFailuresBecomeTheStatusLine) {
    struct Case {
        std::optional<UsernameAvailability> answer;
        const char* status;
    };
    const Case cases[] = {
        {UsernameAvailability::taken, "This username is already taken"},
        {UsernameAvailability::reserved, "This username is already taken"},
        {UsernameAvailability::invalid, "This username is invalid"},
        {std::nullopt, "<network>"},
    };
    for (const Case& c : cases) {
        UsernameRig rig;
        if (c.answer) rig.service->availability[QStringLiteral("alice")] = *c.answer;
        else rig.service->checkFails = true;
        rig.type(QStringLiteral("alice"));
        rig.wait(300ms);
        const QString expected =
            c.answer ? QString::fromUtf8(c.status) : chatErrorTextFor(ChatError::network);
        EXPECT_EQ(rig.status(), expected);
        EXPECT_EQ(rig.page->verdict()->second, UsernameVerdict::refused);
    }
}

// The wait starts anew with each change. The names come 200 ms apart, so the first two do not
// reach 300 ms, and although 700 ms pass in total just the last one is asked about.
TEST(Username, QuickTypingAsksOnlyAboutTheLastName) {
    UsernameRig rig;
    rig.type(QStringLiteral("alice"));
    rig.wait(200ms);
    rig.type(QStringLiteral("alice1"));
    rig.wait(200ms);
    rig.type(QStringLiteral("alice12"));
    rig.wait(300ms);
    EXPECT_EQ(rig.service->checks, std::vector<QString>{QStringLiteral("alice12")});

    // Keystrokes are lower-cased as typed; the at sign stays in the field.
    rig.field()->clear();
    // Sends real key presses, since the letters are to change while typing. The field shows
    // "@alicew" with its sign, and the directory is asked for "alicew".
    QTest::keyClicks(rig.field(), QStringLiteral("@AliceW"));
    settle();
    EXPECT_EQ(rig.field()->text(), QStringLiteral("@alicew"));
    rig.wait(300ms);
    EXPECT_EQ(rig.service->checks.back(), QStringLiteral("alicew"));
}

// Each block has its own rig, so a name sent or refused in one cannot show up in the next.
TEST(Username, SavingSendsOnlyAChangeAndARefusalKeepsTheEarlierName) {
    {
        UsernameRig rig(QStringLiteral("current"));
        ASSERT_NE(rig.field(), nullptr);
        EXPECT_EQ(rig.field()->text(), QStringLiteral("current"));
        EXPECT_EQ(rig.status(), QStringLiteral("<none>")) << "no verdict before typing";
        bool closed = false;
        rig.page->onSaved = [&] { closed = true; };
        rig.page->save();
        settle();
        // Saving an unchanged name counts as success: the page reports that it is done although no
        // request was made.
        EXPECT_TRUE(closed);
        EXPECT_TRUE(rig.service->usernamesSent.empty()) << "unchanged: nothing sent";
    }
    {
        UsernameRig rig(QStringLiteral("current"));
        rig.type(QString());
        rig.page->save();
        settle();
        EXPECT_EQ(rig.service->usernamesSent, std::vector<QString>{QString()}) << "an empty field removes it";
    }
    {
        UsernameRig rig(QStringLiteral("current"));
        rig.type(QStringLiteral("abc"));
        rig.page->save();
        settle();
        // The rules are applied again on saving, so a name of three letters does not reach the
        // server, and the status line says why.
        EXPECT_TRUE(rig.service->usernamesSent.empty());
        EXPECT_EQ(rig.status(), QStringLiteral("At least 5 characters"));
    }
    {
        UsernameRig rig(QStringLiteral("current"));
        // The text goes in without waiting, so the check is still pending when save is called. The
        // refusal then lands in the status line, and a late check must not replace it.
        rig.service->usernameRefusal = ChatError::usernameTaken;
        rig.type(QStringLiteral("taken_name"));
        rig.page->save();
        settle();
        EXPECT_EQ(rig.status(), QStringLiteral("This username is already taken"));
        EXPECT_EQ(rig.top(), rig.page) << "the page stays";
        EXPECT_EQ(rig.field()->text(), QStringLiteral("taken_name"));
        EXPECT_EQ(rig.service->identity.username, std::optional<QString>(QStringLiteral("current")));
        rig.wait(300ms);
        EXPECT_TRUE(rig.service->checks.empty()) << "the pending check was dropped";
        EXPECT_FALSE(rig.page->busy());
    }
    {
        UsernameRig rig(QStringLiteral("current"));
        rig.service->usernameRefusal = ChatError::usernameChangeLimit;
        rig.type(QStringLiteral("new_name"));
        // Lets the check finish first, so the status line holds a settled text that can be
        // compared after the save.
        rig.wait(300ms);
        const QString before = rig.status();
        rig.page->save();
        settle();
        // A change limit says nothing about the name itself, so it goes to a snack, while a taken
        // name is told in the status line.
        EXPECT_EQ(rig.snack(), chatErrorTextFor(ChatError::usernameChangeLimit));
        EXPECT_EQ(rig.status(), before) << "the status line stays";
    }
}

TEST(Username, TheHelpTextMarksItsBoldRuns) {
    // The text is cut at each pair of stars, and the pieces take turns: "use " is plain, "a–z" is
    // bold, ", " is plain, and so on. Empty pieces are left out, which is why four stars in a row
    // give no runs.
    const auto runs = boldMarked(QStringLiteral("use **a–z**, **0–9** and _"));
    const std::vector<std::pair<QString, bool>> expected{{"use ", false}, {"a–z", true}, {", ", false},
                                                        {"0–9", true}, {" and _", false}};
    EXPECT_EQ(runs, expected);
    EXPECT_TRUE(boldMarked(QStringLiteral("****")).empty());
}

TEST(Username, AFailedIdentityShowsItsErrorAndNoForm) {
    Rig rig;
    // Set before the push, because the identity is read as the page opens.
    rig.service->identityFails = true;
    auto* page = rig.push(new UsernameScreen(usernameUsesOf(rig.container())));
    EXPECT_EQ(page->loadedName(), std::nullopt);
    EXPECT_NE(rig.find(QStringLiteral("username-error")), nullptr);
    EXPECT_EQ(rig.find(QStringLiteral("username-field")), nullptr);
    // The button stays on the page but is disabled: without the earlier name there is nothing to
    // compare a change with, and no field to take one from.
    EXPECT_FALSE(rig.find<QAbstractButton>(QStringLiteral("username-save"))->isEnabled());
}

} // namespace
} // namespace tolm::account_test
