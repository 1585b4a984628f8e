// The audience sheet: what a tap on an audience does, the line under each
// audience, what Confirm hands back (the audience as chosen, never more), the
// close friends loaded late and saved at once, and the people offered.

#include "features/stories/story_privacy_sheet.h"

#include "base/completion.h"
#include "data/chat_exception.h"
#include "widgets/panels.h"
#include "widgets/snack_bar.h"

#include "support/settle.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace tolm::test {
namespace {

using Kind = StoryPrivacyKind;
using Page = StoryPrivacySheet::Page;

// Leaves both optional fields empty, so a person made here is nothing but a peer and a name. The
// tests compare peers, and the sheet's detail lines take their names from this one.
StoryPerson person(std::int64_t peer, const char* name) {
    return StoryPerson{peer, QString::fromUtf8(name), std::nullopt, std::nullopt};
}

// What the sheet is given to work with, all held here. The lambdas of uses() capture this, so the
// rig has to outlive the sheets it opens; the tests declare it first, which destroys the sheets
// before it. A sheet deleted by its unique_ptr also leaves the children of host, so host does not
// delete it a second time.
struct SheetRig {
    QWidget host;
    std::vector<StoryPerson> people{person(1, "Anna"), person(2, "Ivan"), person(3, "Boris")};
    // Stays pending until a test calls complete() or fail(), which lets a test choose whether the
    // list arrives before the sheet opens or while one of its pages shows.
    Completion<std::vector<StoryPerson>> friends;
    // One entry for each call of saveCloseFriends, a refused one included, because the ids are
    // recorded before the error is thrown.
    std::vector<std::vector<std::int64_t>> saved;
    std::optional<ChatError> saveFails;

    SheetRig() { host.resize(800, 900); }

    StoryPrivacySheet::Uses uses() {
        StoryPrivacySheet::Uses u;
        u.people = [this] { return people; };
        u.closeFriends = [this]() { return friends.wait(); };
        u.saveCloseFriends = [this](std::vector<std::int64_t> ids) -> QCoro::Task<std::vector<StoryPerson>> {
            saved.push_back(ids);
            // Read when the save is called, not when uses() was built, so a test can set or clear
            // saveFails between two saves of the same sheet.
            const std::optional<ChatError> fails = saveFails;
            std::vector<StoryPerson> held;
            for (auto id : ids) held.push_back(person(id, "Friend"));
            // The inner lambda captures nothing and takes its data by value. Parameters are copied
            // into the coroutine frame, whereas captures would sit in the temporary closure, which
            // is destroyed at the end of this return statement while the task may still be needed.
            return [](std::optional<ChatError> f, std::vector<StoryPerson> h) -> QCoro::Task<std::vector<StoryPerson>> {
                // Thrown inside the coroutine, so the error travels in the task and comes out
                // where the sheet awaits it, not out of the call to saveCloseFriends.
                if (f) throw ChatException(*f, QStringLiteral("refused"));
                co_return h;
            }(fails, std::move(held));
        };
        return u;
    }
    std::unique_ptr<StoryPrivacySheet> open(StoryPrivacy privacy = {}, StoryPrivacySheet::Options options = {}) {
        auto sheet = std::make_unique<StoryPrivacySheet>(uses(), std::move(privacy), options, &host);
        // Lets the load begun by the sheet run on, so friends completed before open() are in place
        // when the caller gets the sheet.
        settle(10);
        return sheet;
    }
};

// The rows run in order on one sheet, and each starts from the kind the row before it left. The
// first contacts tap only chooses, the second finds contacts already chosen and opens its
// exceptions. The tap on everyone is a first one again, since contacts was chosen in between. The
// last two go straight to a page because their lists are empty.
TEST(StoryPrivacySheet, AFirstTapChoosesASecondEditsAndAnEmptyListOpensAtOnce) {
    SheetRig rig;
    rig.friends.complete({});
    auto sheet = rig.open();
    const struct {
        Kind tapped;
        Kind chosen;
        Page page;
    } taps[] = {
        {Kind::contacts, Kind::contacts, Page::main},
        {Kind::contacts, Kind::contacts, Page::exceptContacts},
        {Kind::everyone, Kind::everyone, Page::main},
        {Kind::selected, Kind::selected, Page::selected},          // no one selected yet
        {Kind::closeFriends, Kind::closeFriends, Page::closeFriends},  // no close friends
    };
    for (const auto& t : taps) {
        // Goes back to the main page but keeps the chosen kind; otherwise the second contacts tap
        // would not count as a second one.
        sheet->openPage(Page::main);
        sheet->choose(t.tapped);
        EXPECT_EQ(sheet->kind(), t.chosen);
        EXPECT_EQ(sheet->page(), t.page) << int(t.tapped);
    }
}

// The line names a person when the list holds exactly one whom people() knows, and counts
// otherwise: {2} gives "except Ivan", {42} gives "except 1 person", {1, 2} gives "except 2
// people". The kind asked about need not be the one the sheet was opened with, as in the "edit
// list" row. Close friends are counted from their own loaded list, so peer 9 counts although no
// chat has it.
TEST(StoryPrivacySheet, TheLineUnderEachAudienceTellsItsList) {
    SheetRig rig;
    rig.friends.complete({person(1, "Anna"), person(9, "Gone")});
    const struct {
        StoryPrivacy privacy;
        Kind kind;
        const char* detail;
    } cases[] = {
        {{Kind::everyone, {}}, Kind::everyone, ""},
        {{Kind::everyone, {2}}, Kind::everyone, "except Ivan"},
        {{Kind::everyone, {42}}, Kind::everyone, "except 1 person"},  // not among the chats
        {{Kind::everyone, {1, 2}}, Kind::everyone, "except 2 people"},
        {{Kind::contacts, {}}, Kind::contacts, "exclude people"},
        {{Kind::everyone, {}}, Kind::selected, "edit list"},
        {{Kind::selected, {3}}, Kind::selected, "Boris"},
        {{Kind::selected, {1, 2, 3}}, Kind::selected, "3 people"},
        {{Kind::everyone, {}}, Kind::closeFriends, "2 people"},
    };
    for (const auto& c : cases) {
        // A new sheet for each row, as the lists come from the privacy it is opened with. The one
        // completed friends list serves them all.
        auto sheet = rig.open(c.privacy);
        EXPECT_EQ(sheet->detail(c.kind), QString::fromUtf8(c.detail)) << c.detail;
    }
}

TEST(StoryPrivacySheet, ConfirmHandsBackTheAudienceAsChosen) {
    SheetRig rig;
    rig.friends.complete({person(1, "Anna"), person(2, "Ivan")});
    {
        auto sheet = rig.open({Kind::contacts, {1, 3}});
        sheet->setPinned(false);
        // Handed back inverted: allowing screenshots is false here, and the last value of the
        // expected choices is true.
        sheet->setAllowScreenshots(false);
        sheet->done();
        ASSERT_TRUE(sheet->result());
        EXPECT_EQ(*sheet->result(), (StoryChoices{{Kind::contacts, {1, 3}}, false, true}));
    }
    {
        // Close friends send no users of their own, whatever was chosen before.
        auto sheet = rig.open({Kind::selected, {3}});
        // The loaded friends 1 and 2 stay out of the result as well; the audience goes by its kind
        // alone.
        sheet->choose(Kind::closeFriends);
        sheet->done();
        ASSERT_TRUE(sheet->result());
        EXPECT_EQ(sheet->result()->privacy, (StoryPrivacy{Kind::closeFriends, {}}));
    }
    {
        // A selection made on its page is what goes.
        auto sheet = rig.open();
        sheet->choose(Kind::selected);
        ASSERT_EQ(sheet->page(), Page::selected);
        // The picks keep the order of the ticks. Boris is ticked before Anna, so {3, 1} comes
        // back, not the order in which people are listed.
        sheet->toggle(3);
        sheet->toggle(1);
        // Moves the picks into the audience and returns to the main page. Until this call they
        // belong to the list page alone.
        sheet->saveList();
        EXPECT_EQ(sheet->page(), Page::main);
        sheet->done();
        ASSERT_TRUE(sheet->result());
        EXPECT_EQ(sheet->result()->privacy, (StoryPrivacy{Kind::selected, {3, 1}}));
    }
}

// An empty selection would reach nobody, so done() yields no result. It turns to the page where
// the list can be filled and says why in a snack.
TEST(StoryPrivacySheet, SelectedPeopleWithNobodyAreRefusedAndTheirListOpens) {
    SheetRig rig;
    rig.friends.complete({});
    auto sheet = rig.open({Kind::selected, {}});
    sheet->done();
    EXPECT_FALSE(sheet->result());
    EXPECT_EQ(sheet->page(), Page::selected);
    EXPECT_EQ(SnackHost::of(sheet.get())->current(), QStringLiteral("Choose at least one person."));
}

// The two values are opposites, pinned false and noForwards true, so mixing them up on the way
// through would show in the result.
TEST(StoryPrivacySheet, TheEditFormHasNoOptionsAndReturnsTheOnesItWasOpenedWith) {
    SheetRig rig;
    rig.friends.complete({});
    StoryPrivacySheet::Options options;
    options.edit = true;
    options.pinned = false;
    options.noForwards = true;
    auto sheet = rig.open({Kind::everyone, {}}, options);
    // The switches are not built at all. findChild also finds hidden children, so a row that was
    // merely hidden would fail here.
    EXPECT_EQ(sheet->findChild<SwitchRow*>(QStringLiteral("story-keep")), nullptr);
    EXPECT_EQ(sheet->findChild<SwitchRow*>(QStringLiteral("story-allow-screenshots")), nullptr);
    EXPECT_EQ(sheet->findChild<QPushButton*>(QStringLiteral("story-privacy-done"))->text(),
              QStringLiteral("Save Settings"));
    sheet->done();
    ASSERT_TRUE(sheet->result());
    EXPECT_FALSE(sheet->result()->pinned);
    EXPECT_TRUE(sheet->result()->noForwards);
}

// While the load is pending the list counts as empty, so the first tap opens the page with nothing
// ticked. When the list arrives, the open page takes it over as its picks.
TEST(StoryPrivacySheet, CloseFriendsArrivingWhileTheirPageShowsAreTicked) {
    SheetRig rig;
    auto sheet = rig.open();
    EXPECT_FALSE(sheet->closeFriendsLoaded());
    sheet->choose(Kind::closeFriends);
    ASSERT_EQ(sheet->page(), Page::closeFriends);
    EXPECT_TRUE(sheet->picked().empty());
    rig.friends.complete({person(2, "Ivan"), person(3, "Boris")});
    settle(10);
    EXPECT_EQ(sheet->picked(), (std::vector<std::int64_t>{2, 3}));
}

TEST(StoryPrivacySheet, CloseFriendsThatCannotBeLoadedCountAsNone) {
    SheetRig rig;
    // Failed before the sheet opens, so its wait ends in an error and not in a list.
    rig.friends.fail(std::make_exception_ptr(ChatException(ChatError::network)));
    auto sheet = rig.open();
    settle(10);
    // A failed load still counts as finished. From here on the sheet behaves as with an empty
    // list, shows "edit list" and raises no snack.
    EXPECT_TRUE(sheet->closeFriendsLoaded());
    EXPECT_EQ(sheet->detail(Kind::closeFriends), QStringLiteral("edit list"));
    EXPECT_FALSE(SnackHost::of(sheet.get())->current());
}

TEST(StoryPrivacySheet, ASearchMatchesTrimmedAndIgnoringCase) {
    SheetRig rig;
    rig.friends.complete({});
    auto sheet = rig.open();
    sheet->choose(Kind::selected);
    // Trimmed and with case ignored this is "an", which is found at the start of Anna and at the
    // end of Ivan but not in Boris. So the match may lie anywhere in the name.
    sheet->findChild<QLineEdit*>(QStringLiteral("story-privacy-search"))->setText(QStringLiteral("  AN "));
    std::vector<std::int64_t> shown;
    for (const auto& p : sheet->shownPeople()) shown.push_back(p.peer);
    EXPECT_EQ(shown, (std::vector<std::int64_t>{1, 2}));
    sheet->setQuery(QStringLiteral("zz"));
    EXPECT_TRUE(sheet->shownPeople().empty());
}

TEST(StoryPrivacySheet, BackDropsThePicksOfAListPage) {
    SheetRig rig;
    rig.friends.complete({});
    // Opened with everyone already chosen, so the single tap below counts as a second one and
    // opens the exceptions.
    auto sheet = rig.open({Kind::everyone, {1}});
    sheet->choose(Kind::everyone);
    ASSERT_EQ(sheet->page(), Page::exceptEveryone);
    // One tick added and one removed, so the picks are {2} while the stored list is still {1}.
    // Checking for {1} after back() covers both directions.
    sheet->toggle(2);
    sheet->toggle(1);
    sheet->back();
    EXPECT_EQ(sheet->page(), Page::main);
    EXPECT_EQ(sheet->usersOf(Kind::everyone), (std::vector<std::int64_t>{1}));
}

TEST(StoryPrivacySheet, TheCloseFriendsEditorSavesAtOnceAndStaysWhenTheSaveFails) {
    SheetRig rig;
    rig.friends.complete({person(1, "Anna")});
    // With closeFriendsOnly the sheet opens on the close friends page, with the loaded friends
    // ticked, and has no main page to return to.
    StoryPrivacySheet::Options alone;
    alone.closeFriendsOnly = true;
    {
        auto sheet = rig.open({}, alone);
        ASSERT_EQ(sheet->page(), Page::closeFriends);
        EXPECT_EQ(sheet->picked(), (std::vector<std::int64_t>{1}));
        rig.saveFails = ChatError::network;
        sheet->toggle(2);
        sheet->saveList();
        settle(10);
        // The attempt is recorded although it was refused. The checks after it show what a failure
        // leaves behind: the same page, the same picks, saving() back to false so that another try
        // is possible, and a snack.
        EXPECT_EQ(rig.saved.back(), (std::vector<std::int64_t>{1, 2}));
        EXPECT_FALSE(sheet->saving());
        EXPECT_EQ(sheet->page(), Page::closeFriends);
        EXPECT_EQ(sheet->picked(), (std::vector<std::int64_t>{1, 2}));
        EXPECT_TRUE(SnackHost::of(sheet.get())->current());
        EXPECT_EQ(sheet->result(), std::nullopt);

        // The same picks are sent again, this time with success.
        rig.saveFails.reset();
        sheet->saveList();
        settle(10);
        // The sheet's own result() hides the dialog's, so the base class is named. This editor
        // stores the list itself and reports no audience, hence no accept and no choices even
        // after a successful save.
        EXPECT_EQ(sheet->QDialog::result(), int(QDialog::Rejected));
        EXPECT_EQ(sheet->result(), std::nullopt);
    }
    {
        auto sheet = rig.open({}, alone);
        // Shown first, since isVisible() would be false for a sheet that was never shown and would
        // tell nothing about back().
        sheet->show();
        sheet->back();
        EXPECT_FALSE(sheet->isVisible());
        // Both entries come from the block above, the refused save and the repeated one.
        EXPECT_EQ(rig.saved.size(), 2u);  // leaving saves nothing
    }
}

// Builds a direct chat. A topic keeps isDirect and only gains a forumId, so a row made with topic
// tells whether the forum alone rules a chat out. Without a receiver the chat is tied to no
// particular login.
ChatSummaryPtr chat(const char* id, const char* title, std::optional<QString> partner, ChatNetwork network,
                    std::optional<QString> receiver = std::nullopt, bool topic = false) {
    auto c = std::make_shared<ChatSummary>();
    c->id = QString::fromUtf8(id);
    c->title = QString::fromUtf8(title);
    c->isDirect = true;
    c->partnerId = std::move(partner);
    c->network = network;
    c->receiver = std::move(receiver);
    if (topic) c->forumId = QStringLiteral("!forum:hs.test");
    return c;
}

// Each row after the first three fails one condition: another login's receiver, another network, a
// number with a leading zero, a foreign server, a forum topic, no partner, and a null pointer,
// which must be skipped without being read.
TEST(StoryPeople, TelegramPartnersOfTheAccountOnceEachSortedByName) {
    const auto tg = ChatNetwork::telegram;
    const std::vector<ChatSummaryPtr> chats = {
        chat("!1", "zoe", QStringLiteral("@telegram=_11:hs.test"), tg),
        chat("!2", "Zoe again", QStringLiteral("@telegram=_11:hs.test"), tg),        // the first chat wins
        chat("!3", "Adam", QStringLiteral("@telegram=_12:hs.test"), tg, QStringLiteral("42")),
        chat("!4", "Other login", QStringLiteral("@telegram=_13:hs.test"), tg, QStringLiteral("43")),
        chat("!5", "WhatsApp", QStringLiteral("@whatsapp_14:hs.test"), ChatNetwork::whatsapp),
        chat("!6", "Bad id", QStringLiteral("@telegram=_012:hs.test"), tg),
        chat("!7", "Elsewhere", QStringLiteral("@telegram=_15:evil.test"), tg),
        chat("!8", "Topic", QStringLiteral("@telegram=_16:hs.test"), tg, std::nullopt, true),
        chat("!9", "No partner", std::nullopt, tg),
        nullptr,
    };
    // For account 42 this leaves partner 11, whose chats name no receiver, and partner 12, whose
    // receiver is 42. Partner 13 belongs to login 43; it is the third person counted when no
    // account is given.
    const auto people = storyPeopleOf(chats, QStringLiteral("42"), QStringLiteral("hs.test"));
    ASSERT_EQ(people.size(), 2u);
    // Adam comes before zoe although his chat stands later in the list. The last field keeps the
    // full partner id from which the number 12 was read.
    EXPECT_EQ(people[0], (StoryPerson{12, QStringLiteral("Adam"), std::nullopt, QStringLiteral("@telegram=_12:hs.test")}));
    EXPECT_EQ(people[1].peer, 11);
    EXPECT_EQ(people[1].name, QStringLiteral("zoe"));
    // Without an account every login's chats count.
    EXPECT_EQ(storyPeopleOf(chats, std::nullopt, QStringLiteral("hs.test")).size(), 3u);
}

} // namespace
} // namespace tolm::test
