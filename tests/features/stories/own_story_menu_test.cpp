// The own-story menu: which entries it offers, how an audience reads, and
// what each action changes — the bridge first, then the own stories, the
// open lists and the page at once; a refusal or a cancel changes nothing,
// and the page is held exactly while the menu and its action run.

#include "features/stories/own_story_menu.h"

#include "data/stories/pinned_stories.h"
#include "l10n/app_localizations.h"

#include "story_ops_rig.h"
#include "support/run_task.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// The tests run the own-story menu against MenuRig, whose callbacks answer with values set
// beforehand and record what they are told. uses() hands those callbacks to the menu, call()
// supplies the story with its listeners, and runMenu() joins both and runs the menu's task, so a
// test sets its answers first and reads the records afterwards. OpenList plays a list that is
// already open, which lets a test see the menu edit its state. The entry list and the audience
// text are plain functions and are checked from tables without the rig.
std::vector<QString> keysOf(const std::vector<OwnStoryEntry>& entries) {
    std::vector<QString> keys;
    for (const auto& e : entries) keys.push_back(e.key);
    return keys;
}

TEST(OwnStoryMenuEntries, FollowTheStoryKind) {
    const AppLocalizations en = AppLocalizations::forRussian(false);
    const QString privacy = QStringLiteral("story-own-privacy"), speed = QStringLiteral("story-own-speed"),
                  pin = QStringLiteral("story-own-pin"), save = QStringLiteral("story-own-save"),
                  del = QStringLiteral("story-own-delete");
    // The keys are compared as an ordered vector, so an entry in the wrong place fails a row just
    // as a missing one does.
    struct Case {
        const char* name;
        TelegramStory story;
        // Handed in by the caller as a condition of its own; only the video row sets it, and only
        // there is the speed key expected.
        bool speedOffered;
        std::vector<QString> keys;
        QString pinText, saveText;
    };
    const std::vector<Case> cases = {
        {"photo", pinnedStoryOf(1, StoryMedia::photo), false, {privacy, pin, save, del}, "Save to Profile", "Save Image"},
        {"video", pinnedStoryOf(1, StoryMedia::video), true, {privacy, speed, pin, save, del}, "Save to Profile", "Save Video"},
        {"neither: no save", pinnedStoryOf(1, StoryMedia::unknown), false, {privacy, pin, del}, "Save to Profile", ""},
        {"pinned", pinnedStoryOf(1, StoryMedia::photo, true), false, {privacy, pin, save, del}, "Archive Story", "Save Image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entries = ownStoryMenuEntries(en, c.story, c.speedOffered);
        EXPECT_EQ(keysOf(entries), c.keys);
        for (const auto& e : entries) {
            // Texts are looked at only for entries that are present. The row without a save entry
            // never reaches the save comparison, so its empty saveText is just a filler.
            if (e.choice == OwnStoryChoice::pin) { EXPECT_EQ(e.text, c.pinText); }
            if (e.choice == OwnStoryChoice::save) { EXPECT_EQ(e.text, c.saveText); }
            // An equality rather than a plain check: the delete entry must be marked as dangerous
            // and no other entry may be.
            EXPECT_EQ(e.danger, e.choice == OwnStoryChoice::remove);
        }
    }
}

TEST(StoryPrivacyText, ReadsEachAudienceInBothLanguages) {
    const AppLocalizations en = AppLocalizations::forRussian(false);
    const AppLocalizations ru = AppLocalizations::forRussian(true);
    using K = StoryPrivacyKind;
    struct Case {
        // No value means the audience is not known and reads as an empty text. That differs from a
        // default StoryPrivacy, which stands for everyone with nobody excepted.
        std::optional<StoryPrivacy> audience;
        QString english, russian;
    };
    // Russian needs two plural sets. After "кроме" the count is in the genitive, so 2 gives
    // "человек", while a bare count of 3 gives "человека" and 0 gives "человек". The ids listed
    // with closeFriends do not show in the text.
    const std::vector<Case> cases = {
        {std::nullopt, "", ""},
        {StoryPrivacy{K::everyone, {}}, "Everyone", "Все"},
        {StoryPrivacy{K::everyone, {7}}, "Everyone, except 1 person", "Все, кроме 1 человека"},
        {StoryPrivacy{K::everyone, {7, 8}}, "Everyone, except 2 people", "Все, кроме 2 человек"},
        {StoryPrivacy{K::contacts, {}}, "Contacts", "Мои контакты"},
        {StoryPrivacy{K::closeFriends, {1, 2}}, "Close Friends", "Близкие друзья"},
        {StoryPrivacy{K::selected, {1, 2, 3}}, "3 people", "3 человека"},
        {StoryPrivacy{K::selected, {}}, "0 people", "0 человек"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storyPrivacyText(en, c.audience), c.english);
        EXPECT_EQ(storyPrivacyText(ru, c.audience), c.russian);
    }
}

// The menu over a fake bridge, with the lists it may find open.
struct MenuRig {
    // Its ops() keep each request in asked, and setting fails turns the next request into a
    // refusal.
    StoryServiceRig bridge;
    QWidget anchor;
    // What the user picks in the menu; no value stands for a dismissed menu.
    std::optional<OwnStoryChoice> choice;
    bool sure = true;
    // What the audience sheet returns; no value stands for a dismissed sheet.
    std::optional<StoryPrivacy> audience;
    // The audience the sheet was opened with. It stays empty when the sheet never opened, so it
    // also proves that it did.
    std::optional<StoryPrivacy> audienceFrom;
    // Each hold and release in order; a complete run leaves exactly {true, false}.
    std::vector<bool> holds;
    std::vector<std::int64_t> ownDropped;
    std::vector<TelegramStory> ownReplaced;
    std::vector<TelegramStory> changed;
    std::vector<std::int64_t> deleted;
    std::vector<QString> said;
    std::vector<ChatError> failures;
    int confirms = 0;
    std::shared_ptr<PinnedStoriesNotifier> pinned, archive;  // none: not open
    std::vector<std::vector<OwnStoryEntry>> shownEntries;
    std::vector<std::int64_t> saved;

    // The callbacks capture this rig, so it must stay in place and outlive each menu built from
    // them. They read its fields when they are called, so an answer changed after uses() still
    // counts for the next run.
    OwnStoryMenu::Uses uses() {
        OwnStoryMenu::Uses u;
        u.stories = bridge.group();
        u.dropOwn = [this](const std::optional<QString>&, std::int64_t id) { ownDropped.push_back(id); };
        u.replaceOwn = [this](const std::optional<QString>&, const TelegramStory& s) { ownReplaced.push_back(s); };
        // The menu gets a bare pointer while the rig keeps the list alive; null tells it that the
        // list is not open. The author key is ignored here.
        u.openPinned = [this](const StoryAuthorKey&) { return pinned.get(); };
        u.openArchive = [this](const StoryAuthorKey&) { return archive.get(); };
        // The entries are recorded before the answer is given, so a dismissed menu can be examined
        // too.
        u.choose = [this](QWidget*, std::vector<OwnStoryEntry> entries) {
            shownEntries.push_back(entries);
            return answer(choice);
        };
        u.confirmDelete = [this](QWidget*) {
            ++confirms;
            return answer(sure);
        };
        u.audience = [this](QWidget*, std::optional<QString>, StoryPrivacy from) {
            audienceFrom = from;
            return answer(audience);
        };
        // Answers 2.0 whatever the current speed is, which is the value the speed test expects
        // back.
        u.chooseSpeed = [](QWidget*, double) { return answer(std::optional<double>(2.0)); };
        u.save = [this](QWidget*, TelegramStoryPeer, TelegramStory story, std::optional<QString>) {
            saved.push_back(story.id);
            return done();
        };
        u.say = [this](QWidget*, QString text) { said.push_back(text); };
        u.failed = [this](QWidget*, const ChatException& e) { failures.push_back(e.error()); };
        return u;
    }
    // Account "5" and peer 500 match the key OpenList is built with. speed and onSpeed stay unset,
    // so a video gets no speed entry until a test fills in both.
    OwnStoryMenu::Call call(TelegramStory story) {
        OwnStoryMenu::Call c;
        c.account = QStringLiteral("5");
        c.peer.peer = 500;
        c.story = std::move(story);
        c.onChanged = [this](const TelegramStory& s) { changed.push_back(s); };
        c.onDeleted = [this](std::int64_t id) { deleted.push_back(id); };
        c.onHold = [this](bool held) { holds.push_back(held); };
        return c;
    }
    // The menu lives only in this call, so its task has to finish inside run(). The caller can
    // then check the records without waiting.
    void runMenu(TelegramStory story) {
        OwnStoryMenu menu(uses(), &anchor);
        run(menu.run(call(std::move(story))));
    }
    // Takes the value by copy so that it lives in the coroutine's frame. A reference parameter
    // could outlast what it points to when the task is awaited later.
    template <class T>
    static QCoro::Task<T> answer(T value) {
        co_return value;
    }
    // The co_return is what makes this a coroutine; with an empty body the function would return
    // no task at all.
    static QCoro::Task<void> done() { co_return; }
};

// The total equals the number of stories given, so removing one must lower both the list and the
// count.
TelegramPinnedStories pageOf(std::vector<TelegramStory> stories) {
    TelegramPinnedStories page;
    page.count = std::int64_t(stories.size());
    page.peer.peer = 500;
    page.peer.stories = std::move(stories);
    return page;
}

// An open list with its first page in, without a bridge behind it.
class OpenList final : public PinnedStoriesNotifier {
public:
    // The null stands where a bridge would be: the list works from the page handed in here.
    explicit OpenList(TelegramPinnedStories page) : PinnedStoriesNotifier(nullptr, {500, QStringLiteral("5")}) {
        show(std::move(page));
    }
    void show(TelegramPinnedStories page) { setState({std::move(page), false, true}); }
};

TEST(OwnStoryMenu, DeleteConfirmedGoesToTheBridgeThenEveryOpenListAtOnce) {
    MenuRig rig;
    rig.choice = OwnStoryChoice::remove;
    // Two stories, so that the check can tell the removal of one from an emptied list.
    rig.pinned = std::make_shared<OpenList>(pageOf({pinnedStoryOf(3), pinnedStoryOf(2)}));
    rig.runMenu(pinnedStoryOf(3));
    ASSERT_EQ(rig.bridge.ops().count("delete"), 1);
    EXPECT_EQ(rig.bridge.ops().asked.back().account, QStringLiteral("5"));
    EXPECT_EQ(rig.ownDropped, std::vector<std::int64_t>{3});
    // Stops the test here if the page is gone, since the count below is read through it.
    ASSERT_TRUE(rig.pinned->state().page);
    EXPECT_EQ(rig.pinned->state().stories().size(), 1u);
    EXPECT_EQ(rig.pinned->state().page->count, 1);
    EXPECT_EQ(rig.deleted, std::vector<std::int64_t>{3});
    EXPECT_EQ(rig.holds, (std::vector<bool>{true, false}));
}

// Cancels and refusals differ in how far they get. A cancelled delete asks the user once and sends
// nothing, while a refused one reaches the bridge and reports one failure. In both cases the own
// stories, the archive and the page's callbacks must be untouched.
TEST(OwnStoryMenu, CancelsAndRefusalsChangeNothing) {
    struct Case {
        const char* name;
        std::optional<OwnStoryChoice> choice;
        bool sure;
        std::optional<ChatError> fails;
        // Only deleting asks for confirmation, so the refused pin expects 0 here although it
        // reaches the bridge.
        int confirms;
        std::size_t asked;
        std::size_t failures;
    };
    const std::vector<Case> cases = {
        {"menu dismissed", std::nullopt, true, std::nullopt, 0, 0, 0},
        {"delete cancelled", OwnStoryChoice::remove, false, std::nullopt, 1, 0, 0},
        {"delete refused", OwnStoryChoice::remove, true, ChatError::network, 1, 1, 1},
        {"pin refused", OwnStoryChoice::pin, true, ChatError::telegramFlood, 0, 1, 1},
        {"audience sheet dismissed", OwnStoryChoice::privacy, true, std::nullopt, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row, because the records only grow and would carry over into the next
        // one.
        MenuRig rig;
        rig.choice = c.choice;
        rig.sure = c.sure;
        rig.bridge.ops().fails = c.fails;
        rig.archive = std::make_shared<OpenList>(pageOf({pinnedStoryOf(3)}));
        rig.runMenu(pinnedStoryOf(3));
        EXPECT_EQ(rig.confirms, c.confirms);
        EXPECT_EQ(rig.bridge.ops().asked.size(), c.asked);
        EXPECT_EQ(rig.failures.size(), c.failures);
        EXPECT_TRUE(rig.ownDropped.empty());
        EXPECT_TRUE(rig.ownReplaced.empty());
        EXPECT_TRUE(rig.deleted.empty());
        EXPECT_TRUE(rig.changed.empty());
        // Compares the whole story, so a changed pin flag or audience would show up as well as a
        // missing entry.
        EXPECT_EQ(rig.archive->state().stories(), std::vector<TelegramStory>{pinnedStoryOf(3)});
        EXPECT_EQ(rig.holds, (std::vector<bool>{true, false}));
    }
}

TEST(OwnStoryMenu, PinningReloadsTheProfileListAndKeepsTheArchiveEntry) {
    MenuRig rig;
    rig.choice = OwnStoryChoice::pin;
    rig.archive = std::make_shared<OpenList>(pageOf({pinnedStoryOf(3), pinnedStoryOf(2)}));
    rig.runMenu(pinnedStoryOf(3));
    ASSERT_EQ(rig.bridge.ops().count("pin"), 1);
    // The pin entry is a toggle: the story starts unpinned, so the request carries true. The
    // unpinning test starts from a pinned story and expects false.
    EXPECT_TRUE(rig.bridge.ops().asked.back().pinned);
    ASSERT_EQ(rig.ownReplaced.size(), 1u);
    EXPECT_TRUE(rig.ownReplaced[0].pinned);
    ASSERT_EQ(rig.changed.size(), 1u);
    EXPECT_TRUE(rig.changed[0].pinned);
    // In the archive the story stays, with its new flag.
    ASSERT_EQ(rig.archive->state().stories().size(), 2u);
    EXPECT_TRUE(rig.archive->state().stories()[0].pinned);
    EXPECT_EQ(rig.said, std::vector<QString>{QStringLiteral("This story is pinned to your profile.")});
}

TEST(OwnStoryMenu, UnpinningDropsTheStoryFromTheOpenProfileList) {
    MenuRig rig;
    rig.choice = OwnStoryChoice::pin;
    // The profile list holds pinned stories only, so unpinning removes story 3 here, whereas the
    // archive would keep it with a new flag.
    rig.pinned = std::make_shared<OpenList>(pageOf({pinnedStoryOf(3, StoryMedia::photo, true), pinnedStoryOf(2)}));
    rig.runMenu(pinnedStoryOf(3, StoryMedia::photo, true));
    EXPECT_FALSE(rig.bridge.ops().asked.back().pinned);
    ASSERT_EQ(rig.pinned->state().stories().size(), 1u);
    EXPECT_EQ(rig.pinned->state().stories()[0].id, 2);
    EXPECT_EQ(rig.said, std::vector<QString>{QStringLiteral("This story is hidden from your profile.")});
}

TEST(OwnStoryMenu, TheAudienceChosenIsSentAsItIs) {
    MenuRig rig;
    rig.choice = OwnStoryChoice::privacy;
    rig.audience = StoryPrivacy{StoryPrivacyKind::selected, {11, 12}};
    // Kept in a variable because runMenu takes its story by value, and the second rig below starts
    // from the same one.
    TelegramStory story = pinnedStoryOf(3);
    rig.runMenu(story);
    ASSERT_TRUE(rig.audienceFrom);
    EXPECT_EQ(*rig.audienceFrom, StoryPrivacy{});  // none: everyone, nobody excepted
    ASSERT_EQ(rig.bridge.ops().count("privacy"), 1);
    EXPECT_EQ(rig.bridge.ops().asked.back().privacy, rig.audience);
    ASSERT_EQ(rig.changed.size(), 1u);
    EXPECT_EQ(rig.changed[0].privacy, rig.audience);
    // Unlike pinning, a new audience is applied without a message.
    EXPECT_TRUE(rig.said.empty());

    // A selection of nobody is no audience: nothing is sent.
    MenuRig empty;
    empty.choice = OwnStoryChoice::privacy;
    empty.audience = StoryPrivacy{StoryPrivacyKind::selected, {}};
    empty.runMenu(story);
    EXPECT_EQ(empty.bridge.ops().count("privacy"), 0);
}

TEST(OwnStoryMenu, TheMenuOfAVideoOffersSpeedOnlyWithAPlaybackToSet) {
    MenuRig rig;
    rig.choice = std::nullopt;
    OwnStoryMenu menu(rig.uses(), &rig.anchor);
    auto call = rig.call(pinnedStoryOf(3, StoryMedia::video));
    // The call is copied into the run, so the same one can be given a speed below and used again
    // with the same menu.
    run(menu.run(call));
    call.speed = 1.5;
    // Does nothing on purpose: that a handler is set is enough for the speed entry to be offered.
    call.onSpeed = [](double) {};
    run(menu.run(call));
    ASSERT_EQ(rig.shownEntries.size(), 2u);
    // Privacy, pin, save and delete; the second run adds speed, which makes five.
    EXPECT_EQ(rig.shownEntries[0].size(), 4u);
    EXPECT_EQ(rig.shownEntries[1].size(), 5u);
}

TEST(OwnStoryMenu, SpeedAndSaveRunTheViewersFlowsAndUnboundFlowsAreNotOffered) {
    MenuRig rig;
    std::vector<double> speeds;
    auto call = rig.call(pinnedStoryOf(3, StoryMedia::video));
    call.speed = 1.0;
    call.onSpeed = [&speeds](double s) { speeds.push_back(s); };
    rig.choice = OwnStoryChoice::speed;
    {
        OwnStoryMenu menu(rig.uses(), &rig.anchor);
        run(menu.run(call));
    }
    EXPECT_EQ(speeds, std::vector<double>{2.0});
    rig.choice = OwnStoryChoice::save;
    {
        OwnStoryMenu menu(rig.uses(), &rig.anchor);
        run(menu.run(call));
    }
    EXPECT_EQ(rig.saved, std::vector<std::int64_t>{3});

    // The call still carries a speed and its handler, so the speed entry can only be missing
    // because chooseSpeed is unbound. An emptied callback takes its entry out of the menu.
    OwnStoryMenu::Uses bare = rig.uses();
    bare.audience = {};
    bare.save = {};
    bare.chooseSpeed = {};
    OwnStoryMenu menu(bare, &rig.anchor);
    rig.choice = std::nullopt;
    run(menu.run(call));
    std::vector<QString> keys;
    // Two earlier runs have recorded their entries as well, so the last record is the one that
    // belongs to this menu.
    for (const auto& e : rig.shownEntries.back()) keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("story-own-pin"), QStringLiteral("story-own-delete")}));
}

} // namespace
} // namespace tolm::test
