// The Telegram folders under an account's tab: the sub-tabs with the place
// of "All Chats" and the kept order, the pull row stepped on the fake clock,
// and the chat list's sub-tab strip, order editing, the account it tells the
// app and the contact book refreshed when a Telegram tab is chosen.

#include "features/chat_list/telegram_tabs.h"

#include "data/providers.h"
#include "features/chat_list/chat_list_page.h"
#include "features/chat_list/chat_list_screen.h"
#include "features/chat_list/filter_tabs.h"
#include "support/fake_clock.h"
#include "support/fake_folder_ops.h"
#include "support/gate.h"
#include "widgets/provider_scope.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::test::telegram_tabs {

using namespace tolm::chatlist;
using namespace std::chrono_literals;
using Json = nlohmann::json;

// Checks the Telegram folder code at three levels: plain functions that build tabs from folder
// data, the hub and the pull row driven by a fake clock, and a whole chat list screen inside a
// provider scope. Fakes stand in for the service; they count or record calls and answer from
// fields that a test fills first. Their coroutines finish without waiting unless a test holds a
// pull, so many results can be checked right after the call. Time moves only through the fake
// clock, while work queued in Qt needs processEvents() as well.
QString q(const char* s) { return QString::fromUtf8(s); }

// The title repeats the id, and the activity time is fixed, so chats differ only in what the
// setter changes. It runs last and can override any default, before the summary is frozen behind a
// pointer to const.
ChatSummaryPtr tgChat(const char* id, std::function<void(ChatSummary&)> set = {}) {
    ChatSummary s;
    s.id = q(id);
    s.title = q(id);
    s.isDirect = true;
    s.network = ChatNetwork::telegram;
    s.lastActivity = QDateTime(QDate(2026, 1, 1), QTime(11, 0));
    if (set) set(s);
    return std::make_shared<const ChatSummary>(s);
}

// Builds raw JSON rather than a typed folder, so that tests can put malformed entries beside it in
// the same list. The chats are matched by id with those made by tgChat().
Json folderEntry(const char* id, const char* title, std::vector<std::string> chats = {}) {
    return Json{{"id", id}, {"title", title}, {"chats", chats}};
}

// The folders hold one chat id each, "w" and "f"; a test that wants a folder filled must make a
// chat with that id. allAt is the position of the "All Chats" tab among the folders.
TelegramFolders twoFolders(std::int64_t allAt = 0) {
    TelegramFolders f;
    f.folders = {folderEntry("tg-1", "Work", {"w"}), folderEntry("tg-2", "Friends", {"f"})};
    f.allAt = allAt;
    return f;
}

std::vector<QString> idsOf(const std::vector<FolderTab>& tabs) {
    std::vector<QString> out;
    for (const FolderTab& t : tabs) out.push_back(t.id);
    return out;
}

// An account is accepted when a login carries its id, or when there is exactly one login, whatever
// the account is called. So "7" passes with one login and fails with two.
TEST(TelegramSubTabs, CreatingChatsIsOfferedForAnAccountTheBridgeHasALoginFor) {
    const BridgeLogin one{q("1"), q("Anna")}, two{q("2"), q("Boris")};
    const BridgeStatus single{true, {one}};
    const BridgeStatus both{true, {one, two}};
    // The set mixes two kinds of entry: "*" covers every chat, anything else is a single chat's
    // id. Only the first may withdraw the offer.
    const std::set<QString> none, allOff{q("*")}, oneChatOff{q("!room:x")};
    const struct {
        std::set<QString> off;
        std::optional<BridgeStatus> status;
        const char* account;
        bool offered;
    } cases[] = {
        {none, single, "1", true},
        {none, single, "", true},            // the only login stands in for any account
        {none, single, "7", true},
        {none, both, "2", true},
        {none, both, "", false},             // two logins and none named
        {none, both, "7", false},
        {none, BridgeStatus{true, {}}, "1", false},
        {none, std::nullopt, "1", false},    // no status yet
        {allOff, single, "1", false},        // management off for every chat
        {oneChatOff, single, "1", true},     // one chat's switch-off is not the wildcard
    };
    for (const auto& c : cases)
        EXPECT_EQ(offersTelegramChats(c.off, c.status, q(c.account)), c.offered)
            << c.account << " logins " << (c.status ? c.status->logins.size() : 0);
    // The lookup follows the same fallback: with two logins the id decides, with one login the
    // unknown id "9" still yields that login.
    EXPECT_EQ(loginFor(both, q("2")), two);
    EXPECT_EQ(loginFor(single, q("9")), one);
}

TEST(TelegramSubTabs, AllChatsStandsAtItsPlaceAndTheKeptOrderWins) {
    const AppLocalizationsEn l10n;
    const ChatFolder preset = presetFolder(FolderPreset::telegram);
    // No chats are passed in this test, so the kind has nothing to sort and only fills the
    // parameter.
    const ChatKindOf kind = [](const ChatSummary&) { return FolderChatType::contacts; };
    struct Case {
        std::int64_t allAt;
        std::optional<std::vector<QString>> order;
        std::vector<QString> expected;
    };
    // An empty kept order must give the same tabs as no order at all. Without one, allAt is
    // brought into the range 0 to the number of folders: with two folders, 9 becomes 2 and -3
    // becomes 0.
    const std::vector<Case> cases = {
        {0, std::nullopt, {q("tg-all"), q("tg-1"), q("tg-2")}},
        {1, std::nullopt, {q("tg-1"), q("tg-all"), q("tg-2")}},
        {9, std::nullopt, {q("tg-1"), q("tg-2"), q("tg-all")}},    // beyond the folders: last
        {-3, std::nullopt, {q("tg-all"), q("tg-1"), q("tg-2")}},   // negative: first
        {0, std::vector<QString>{}, {q("tg-all"), q("tg-1"), q("tg-2")}},
        // A gone folder in the order is ignored; unnamed tabs follow in their own order.
        {0, std::vector<QString>{q("tg-9"), q("tg-2")}, {q("tg-2"), q("tg-all"), q("tg-1")}},
    };
    for (const Case& c : cases) {
        const auto tabs = telegramTabs(l10n, {}, preset, twoFolders(c.allAt), kind, c.order);
        EXPECT_EQ(idsOf(tabs), c.expected) << c.allAt;
    }
    // The two titles have different sources: the first comes from the localized texts, the second
    // from the folder's own entry.
    const auto tabs = telegramTabs(l10n, {}, preset, twoFolders(), kind, std::nullopt);
    EXPECT_EQ(tabs[0].title, q("All Chats"));
    EXPECT_EQ(tabs[1].title, q("Work"));
}

TEST(TelegramSubTabs, FoldersAreReadTolerantlyAndCountTheirUnreadChats) {
    // Four entries are added to the two good ones, and each must be dropped without spoiling the
    // rest: an id without the "tg-" prefix, an id with no digits, a value that is not an object,
    // and a repeated id. For the repeat the first entry wins, so "tg-1" stays "Work" and not
    // "Again".
    TelegramFolders f = twoFolders();
    f.folders.push_back(Json{{"id", "f1"}, {"title", "Not the bridge's"}});
    f.folders.push_back(Json{{"id", "tg-x"}});
    f.folders.push_back(Json::array());
    f.folders.push_back(folderEntry("tg-1", "Again"));
    // The counts of missing chats are keyed by folder id and kept apart from the folder entries. A
    // folder without a count reads as 0.
    f.missing[q("tg-2")] = 4;
    const auto list = telegramFolderList(f);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, q("Work"));
    EXPECT_EQ(missingIn(f, q("tg-2")), 4);
    EXPECT_EQ(missingIn(f, q("tg-1")), 0);

    const std::vector<ChatSummaryPtr> chats = {
        tgChat("w", [](ChatSummary& s) { s.unreadCount = 3; }),
        tgChat("f", [](ChatSummary& s) {
            s.unreadCount = 1;
            s.isMuted = true;
        }),
        // Another account's chat counts nowhere under this account.
        tgChat("other", [](ChatSummary& s) {
            s.unreadCount = 1;
            s.receiver = QStringLiteral("2");
        }),
    };
    // Turns the general Telegram preset into the tab of one account. Chats "w" and "f" name no
    // receiver and still count under it.
    ChatFolder account = presetFolder(FolderPreset::telegram);
    account.id = accountFolderId(ChatNetwork::telegram, q("1"));
    account.account = q("1");
    const auto tabs = telegramTabs(AppLocalizationsEn(), chats, account, f,
                                   [](const ChatSummary&) { return FolderChatType::telegram; }, std::nullopt);
    ASSERT_EQ(tabs.size(), 3u);
    // The counter is of chats, not messages: "w" has 3 unread messages and adds 1. Index 0 is "All
    // Chats", so the folders start at 1.
    EXPECT_EQ(tabs[1].counter, 1);
    EXPECT_FALSE(tabs[1].counterMuted);
    EXPECT_EQ(tabs[2].counter, 1);
    // The only unread chat in this folder is muted, which mutes the counter but does not take the
    // chat out of it.
    EXPECT_TRUE(tabs[2].counterMuted);
    EXPECT_EQ(telegramFolderChats(ofAccount(chats, account), f, list[0]).others.size(), 1u);
}

// ---- the service side

struct Telegram : NotBuiltTelegramGroup, NotBuiltTelegramFolder {
    // Keyed by account id, with the empty string for the Telegram tab that names no account. An
    // account that is not filled in answers with no folders.
    std::map<QString, TelegramFolders> folders;
    // Counts folder fetches only; status requests and pulls leave it alone.
    int asked = 0;
    std::vector<std::pair<QString, QString>> pulls;
    bool holdPull = false;
    // One gate for each held pull, oldest first. Opening the stored copy releases the coroutine
    // that waits on its own copy, so the two must share their state.
    std::deque<Gate> held;
    TelegramFolderPull answer;
    std::optional<ChatError> failPull;
    // A single login by default, which also serves the tab without an account. Tests add a second
    // login to switch that fallback off.
    BridgeStatus status{true, {BridgeLogin{QStringLiteral("1"), QStringLiteral("Anna")}}};

    QCoro::Task<BridgeStatus> bridgeStatus(ChatNetwork) override {
        // Copied for the same reason as the folders below: returning the member itself could leave
        // it emptied for the next request.
        BridgeStatus copy = status;
        co_return copy;
    }

    QCoro::Task<TelegramFolders> telegramFolders(QString account) override {
        ++asked;
        TelegramFolders copy = folders[account];  // QCoro moves from what co_return names
        co_return copy;
    }
    // The call is recorded before any waiting or failing, so pulls counts attempts. The failure
    // and the answer are read after the gate, so a test can still set them while a pull is held.
    QCoro::Task<TelegramFolderPull> telegramPullFolder(QString folderId, QString account) override {
        pulls.emplace_back(folderId, account);
        if (holdPull) {
            Gate gate;
            held.push_back(gate);
            co_await gate;
        }
        if (failPull) throw ChatException(*failPull, QStringLiteral("telegram: refused"));
        co_return answer;
    }
};
// Counts the refreshes, to show that choosing a Telegram tab causes exactly one and that building
// the screen causes none.
struct Contacts : NotBuiltContact {
    int refreshes = 0;
    QCoro::Task<void> refreshTelegramContacts() override {
        ++refreshes;
        co_return;
    }
};
using Rows = test::FakeChatRows;
// Keeps plain pointers to the fakes, which must therefore outlive the service. One Telegram object
// answers for two groups; the groups not set here keep what the base class gives them.
struct Service : NotBuiltChatService {
    Service(Telegram& t, Contacts& c, FakeFolderOps& f, Rows& r) {
        Answers a;
        a.telegramGroups = &t;
        a.telegramFolderLists = &t;
        a.contacts = &c;
        a.folders = &f;
        a.chatList = &r;
        answerWith(a);
    }
};

class TelegramTabsTest : public ::testing::Test {
protected:
    // Fires the timers that fall due first, then handles the events they queued. In the other
    // order those events would still be waiting when the test checks its results.
    void run(std::chrono::milliseconds ms) {
        clock->advance(ms);
        QCoreApplication::processEvents();
    }
    Telegram telegram;
    Contacts contacts;
    FakeFolderOps folderOps;
    Rows rows;
    // Must be declared after the four fakes: members are built in this order and destroyed in
    // reverse, so the pointers inside the service stay valid for as long as the fixture holds it.
    std::shared_ptr<Service> service = std::make_shared<Service>(telegram, contacts, folderOps, rows);
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
};

TEST_F(TelegramTabsTest, PullRowAsksOnceThenChecksTheFoldersUntilItsNoteEnds) {
    auto hub = std::make_shared<TelegramFoldersHub>(service, clock);
    TelegramPullRow row(groupRef<TelegramFolderOps>(service, &ChatService::telegramFolderLists), hub, clock);
    row.setTarget(q("tg-2"), 4, q("1"));
    EXPECT_EQ(row.text(), q("4 more chats in the folder"));
    // Holding the pull keeps the row busy, which is the only way to look at the state between the
    // tap and the answer.
    telegram.holdPull = true;
    telegram.answer.started = 4;
    row.pull();
    row.pull();  // a second tap while the first runs does nothing
    EXPECT_TRUE(row.busy());
    EXPECT_EQ(telegram.pulls.size(), 1u);
    EXPECT_FALSE(row.findChild<QAbstractButton*>(q("telegram-pull"))->isEnabled());
    // The waiting coroutine goes on inside open(), so the row has already left busy for pending on
    // the next line, with no events handled in between.
    telegram.held.front().open();
    EXPECT_FALSE(row.busy());
    EXPECT_TRUE(row.pending());
    EXPECT_EQ(row.text(), q("The chats are on their way and will show by themselves"));
    EXPECT_TRUE(row.findChild<QAbstractButton*>(q("telegram-pull"))->isHidden());
    // Folder checks at 8, 20 and 45 s; the note goes at 50 s.
    const std::vector<std::pair<std::chrono::milliseconds, int>> steps = {{7999ms, 0}, {1ms, 1}, {12s, 2}, {25s, 3}};
    // The steps are waits, not times: 7999 ms + 1 ms = 8 s, + 12 s = 20 s, + 25 s = 45 s. The
    // first stops 1 ms short to catch an early check. All three requests fall within one minute,
    // so these checks must get past the hub's once-a-minute limit.
    for (const auto& [by, asked] : steps) {
        run(by);
        EXPECT_EQ(telegram.asked, asked);
    }
    EXPECT_TRUE(row.pending());
    // 45 s + 5 s = 50 s, when the note goes. Until then the row stays pending although its last
    // check is done.
    run(5s);
    EXPECT_FALSE(row.pending());
}

TEST_F(TelegramTabsTest, NothingStartedRefreshesAtOnceAndAnotherFolderCancelsTheChecks) {
    auto hub = std::make_shared<TelegramFoldersHub>(service, clock);
    TelegramPullRow row(groupRef<TelegramFolderOps>(service, &ChatService::telegramFolderLists), hub, clock);
    row.setTarget(q("tg-1"), 1, q("1"));
    row.pull();
    // The answer still has its default, with no chats started, so there is nothing to wait for:
    // the folders are fetched once, at once, and no note appears.
    EXPECT_EQ(telegram.asked, 1);
    EXPECT_FALSE(row.busy());
    EXPECT_FALSE(row.pending());

    telegram.answer.started = 2;
    row.pull();
    EXPECT_TRUE(row.pending());
    // A new target drops the note and the timers of the old one and brings the button back.
    // Otherwise the row would show the old folder's progress under the new folder.
    row.setTarget(q("tg-2"), 3, q("1"));
    EXPECT_FALSE(row.pending());
    EXPECT_EQ(row.timers(), 0u);
    EXPECT_FALSE(row.findChild<QAbstractButton*>(q("telegram-pull"))->isHidden());
    // Goes past the last check at 45 s, so a timer left behind would have raised the count.
    run(60s);
    EXPECT_EQ(telegram.asked, 1);  // no checks of the old folder
}

TEST_F(TelegramTabsTest, FailedPullLeavesTheRowIdleForAnotherTry) {
    auto hub = std::make_shared<TelegramFoldersHub>(service, clock);
    TelegramPullRow row(groupRef<TelegramFolderOps>(service, &ChatService::telegramFolderLists), hub, clock);
    row.setTarget(q("tg-1"), 2, q("1"));
    // The fake throws this inside the row's coroutine. The row has to catch it and clear busy, or
    // the next pull would be ignored like a second tap.
    telegram.failPull = ChatError::telegramNoAccount;
    row.pull();
    EXPECT_FALSE(row.busy());
    EXPECT_FALSE(row.pending());
    telegram.failPull.reset();
    row.pull();
    // The failed attempt counts too, so 2 shows that the second one really reached the service.
    EXPECT_EQ(telegram.pulls.size(), 2u);
}

TEST_F(TelegramTabsTest, HubAsksAgainOnlyAfterAMinuteUnlessToldNow) {
    TelegramFoldersHub hub(service, clock);
    telegram.folders[q("1")] = twoFolders();
    int changes = 0;
    auto watch = hub.changes().listen([&](const QString&) { ++changes; });
    hub.refresh(q("1"));
    // No time has passed since the first request, so this one is dropped and the stored folders
    // stay in use.
    hub.refresh(q("1"));
    EXPECT_EQ(telegram.asked, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(telegramFolderList(hub.of(q("1"))).size(), 2u);
    // The flag skips the one-minute limit but not the comparison: the answer equals what is
    // stored, so listeners hear nothing.
    hub.refresh(q("1"), true);
    EXPECT_EQ(telegram.asked, 2);
    EXPECT_EQ(changes, 1);  // the same folders tell nothing
    // The clock has stood still since the last request, so exactly 60 s have passed. The limit
    // lets a request through at the full minute, not only after it.
    run(60s);
    hub.refresh(q("1"));
    EXPECT_EQ(telegram.asked, 3);
}

// 18 digits pass and 19 do not, so every accepted number fits a signed 64-bit integer. The case
// with a line break guards the end of the match: in PCRE, "$" also matches before a final line
// break.
TEST(TelegramFolderIds, OnlyTgAndDigitsToTheVeryEnd) {
    const std::pair<const char*, bool> cases[] = {
        {"tg-1", true}, {"tg-123456789012345678", true}, {"tg-1234567890123456789", false},
        {"tg-", false}, {"tg-1a", false},  {"TG-1", false}, {"tg-1\n", false}, {"x tg-1", false},
    };
    for (const auto& [id, valid] : cases) EXPECT_EQ(isTelegramFolderId(QString::fromUtf8(id)), valid) << id;
}

TEST_F(TelegramTabsTest, ComingBackAsksAgainForTheAccountsAskedBeforeOnceAMinute) {
    TelegramFoldersHub hub(service, clock);
    telegram.folders[q("1")] = twoFolders();
    // Resuming repeats earlier requests instead of finding accounts by itself, so a hub that was
    // not asked yet stays quiet.
    hub.resumed();
    EXPECT_EQ(telegram.asked, 0) << "no account was asked for yet";
    hub.refresh(q("1"));
    EXPECT_EQ(telegram.asked, 1);
    run(30s);
    hub.resumed();
    EXPECT_EQ(telegram.asked, 1) << "asked half a minute ago";
    // 30 s + 30 s reach the full minute since the first request. The resume in between sent
    // nothing and so did not restart the wait.
    run(30s);
    hub.resumed();
    EXPECT_EQ(telegram.asked, 2);
}

// Where the service does not fetch the bridge's folders, the hub never asks
// and there are none.
TEST_F(TelegramTabsTest, HubWithoutTheFoldersGroupHasNoFolders) {
    struct NoFolders final : ChatService {
        explicit NoFolders(Telegram& t) {
            // telegramFolderLists is left unset, and that is what makes offers() say no for the
            // group.
            Answers a;
            a.telegramGroups = &t;
            answerWith(a);
        }
    };
    auto bare = std::make_shared<NoFolders>(telegram);
    ASSERT_FALSE(bare->offers(ChatGroup::telegramFolderLists));
    TelegramFoldersHub hub(bare, clock);
    // Folders are there to be had, so an empty result below means that the hub did not ask, not
    // that the answer was empty.
    telegram.folders[q("1")] = twoFolders();
    int changes = 0;
    auto watch = hub.changes().listen([&](const QString&) { ++changes; });
    hub.refresh(q("1"), true);
    // Moves no time but handles queued events, so a request put off to the event loop would show
    // up too.
    run(0s);
    EXPECT_EQ(telegram.asked, 0);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(telegramFolderList(hub.of(q("1"))).empty());
}

TEST_F(TelegramTabsTest, ScreenPublishesNoAccountWhoseBridgeHasNoLogin) {
    telegram.folders[QString()] = twoFolders();
    // The preset tab has an empty account. With two logins the single-login fallback is gone and
    // no id matches, so there is no account to tell the app about.
    telegram.status.logins.push_back(BridgeLogin{q("2"), q("Boris")});  // two logins, none named ""
    ChatFolders set;
    set.folders = {presetFolder(FolderPreset::telegram)};
    // Folders and chats are stored before the screen is built, so it finds them when it starts.
    folderOps.store(set);
    rows.feed->emit({tgChat("w")});
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    auto* screen = new ChatListScreen(chatListUsesOf(scope.container()), {});
    scope.setChild(screen);
    scope.resize(400, 700);
    scope.show();
    screen->selectTab(q("telegram"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->telegramSubTabs()->isVisible());  // the sub-tabs do not depend on it
    EXPECT_FALSE(screen->telegramTab().has_value());
    EXPECT_FALSE(scope.container().read(telegramTabProvider).has_value());
}

TEST_F(TelegramTabsTest, ScreenShowsSubTabsTheirChatsAndStoresTheOrder) {
    telegram.folders[QString()] = twoFolders();
    ChatFolders set;
    set.folders = {presetFolder(FolderPreset::telegram)};
    folderOps.store(set);
    rows.feed->emit({tgChat("w"), tgChat("f"), tgChat("x")});
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    auto* screen = new ChatListScreen(chatListUsesOf(scope.container()), {});
    scope.setChild(screen);
    scope.resize(400, 700);
    scope.show();
    EXPECT_FALSE(screen->telegramSubTabs()->isVisible());
    EXPECT_EQ(contacts.refreshes, 0);

    screen->selectTab(q("telegram"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();  // the bridge's answer, then the tab told after the frame
    EXPECT_EQ(contacts.refreshes, 1);
    // An empty account inside a present value means the Telegram tab without a named account,
    // which the only login serves. It differs from no value, which means that no Telegram tab is
    // in effect.
    EXPECT_EQ(screen->telegramTab(), TelegramTab{QString()});
    EXPECT_EQ(scope.container().read(telegramTabProvider), TelegramTab{QString()});
    ASSERT_TRUE(screen->telegramSubTabs()->isVisible());
    EXPECT_EQ(idsOf(screen->telegramSubTabs()->tabs()), (std::vector<QString>{q("tg-all"), q("tg-1"), q("tg-2")}));
    // "x" belongs to no folder and still shows here, since "All Chats" is not limited to the
    // folders' chats.
    EXPECT_EQ(screen->shownChats().length(), 3u);

    screen->selectTelegramSubTab(q("tg-1"));
    EXPECT_EQ(screen->telegramSubTabOf(QString()), q("tg-1"));
    ASSERT_EQ(screen->shownChats().length(), 1u);
    EXPECT_EQ(screen->shownChats().all()[0]->id, q("w"));
    EXPECT_TRUE(screen->place().telegramFolder.has_value());

    // A long press starts the order; "Done" stores it for the account.
    screen->startTelegramOrder();
    EXPECT_TRUE(screen->telegramSubTabs()->editing());
    EXPECT_TRUE(screen->findChild<QWidget*>(q("tabs-done"))->isVisible());
    // Changes only the order being edited; it is stored when editing ends.
    screen->setTelegramOrder({q("tg-2"), q("tg-all"), q("tg-1")});
    // Here back() ends the editing: it reports the step as handled, stores the order and clears
    // the draft. The screen itself stays open.
    EXPECT_TRUE(screen->back());
    EXPECT_FALSE(screen->telegramOrder().has_value());
    QCoreApplication::processEvents();
    ASSERT_TRUE(folderOps.document.has_value());
    // Orders are stored by account, and the empty key belongs to the tab without one. "tg-all" is
    // kept like any folder id, so its stored place now wins over allAt.
    EXPECT_EQ((*folderOps.document)["telegram_order"][""], Json::array({"tg-2", "tg-all", "tg-1"}));
    EXPECT_EQ(idsOf(screen->telegramSubTabs()->tabs()), (std::vector<QString>{q("tg-2"), q("tg-all"), q("tg-1")}));

    // Back on "All" the app hears of no Telegram account.
    screen->selectTab(q("all"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->telegramSubTabs()->isVisible());
    EXPECT_EQ(scope.container().read(telegramTabProvider), std::nullopt);
}

// Where the service does not fetch the bridge's folders, the Telegram tab has
// no sub-tabs and no row to bring chats in.
TEST_F(TelegramTabsTest, NoFoldersGroupNoSubTabsAndNoPullRow) {
    struct Bare final : NotBuiltChatService {
        // The group handed to the base is the one this service does without, and the answers below
        // leave it out as well.
        Bare(Telegram& t, Contacts& c, FakeFolderOps& f, Rows& r) : NotBuiltChatService({ChatGroup::telegramFolderLists}) {
            Answers a;
            a.telegramGroups = &t;
            a.contacts = &c;
            a.folders = &f;
            a.chatList = &r;
            answerWith(a);
        }
    };
    auto bare = std::make_shared<Bare>(telegram, contacts, folderOps, rows);
    TelegramFolders f = twoFolders();
    // With these 3 missing chats the pull row would show on "tg-2" if the group were offered, so
    // its absence comes from the group alone.
    f.missing[q("tg-2")] = 3;
    telegram.folders[QString()] = f;
    ChatFolders set;
    set.folders = {presetFolder(FolderPreset::telegram)};
    folderOps.store(set);
    rows.feed->emit({tgChat("w")});
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(bare)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    auto* screen = new ChatListScreen(chatListUsesOf(scope.container()), {});
    scope.setChild(screen);
    scope.resize(400, 700);
    scope.show();
    screen->selectTab(q("telegram"));
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->pullRow(), nullptr);
    EXPECT_EQ(telegram.asked, 0);
    // Having no strip and having a hidden one are both fine here.
    EXPECT_FALSE(screen->telegramSubTabs() && screen->telegramSubTabs()->isVisible());
}

TEST_F(TelegramTabsTest, PullRowShowsOnASubTabThatMissesChats) {
    TelegramFolders f = twoFolders();
    f.missing[q("tg-2")] = 3;
    telegram.folders[QString()] = f;
    ChatFolders set;
    set.folders = {presetFolder(FolderPreset::telegram)};
    folderOps.store(set);
    rows.feed->emit({tgChat("w")});
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    auto* screen = new ChatListScreen(chatListUsesOf(scope.container()), {});
    scope.setChild(screen);
    scope.resize(400, 700);
    scope.show();
    screen->selectTab(q("telegram"));
    // Where the service offers the folders, the row exists and is only hidden or shown. A null row
    // is what the screen gives without that group.
    ASSERT_NE(screen->pullRow(), nullptr);
    EXPECT_FALSE(screen->pullRow()->isVisible());  // "All Chats" has no row
    screen->selectTelegramSubTab(q("tg-2"));
    EXPECT_TRUE(screen->pullRow()->isVisible());
    EXPECT_EQ(screen->pullRow()->text(), q("3 more chats in the folder"));
    // This folder has no missing count, which reads as 0, so the row goes away again on the change
    // of sub-tab.
    screen->selectTelegramSubTab(q("tg-1"));
    EXPECT_FALSE(screen->pullRow()->isVisible());
}

// Over a sub-tab that shows no chats yet, the empty list's note lies over
// the whole page: a tap on "Bring in" still reaches the button.
TEST_F(TelegramTabsTest, BringInTakesATapAboveAnEmptyList) {
    TelegramFolders f = twoFolders();
    f.missing[q("tg-2")] = 3;
    telegram.folders[QString()] = f;
    telegram.answer = TelegramFolderPull{3};
    ChatFolders set;
    set.folders = {presetFolder(FolderPreset::telegram)};
    folderOps.store(set);
    // "tg-2" lists only chat "f", which is not among the rows, so its sub-tab is empty and the
    // note appears.
    rows.feed->emit({tgChat("w")});
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    auto* screen = new ChatListScreen(chatListUsesOf(scope.container()), {});
    scope.setChild(screen);
    scope.resize(400, 700);
    scope.show();
    screen->selectTab(q("telegram"));
    screen->selectTelegramSubTab(q("tg-2"));
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->shownChats().length(), 0u);
    auto* note = screen->findChild<QLabel*>(q("chat-list-empty"));
    ASSERT_TRUE(note && note->isVisible()) << "the empty list's note";
    auto* button = screen->pullRow()->findChild<QAbstractButton*>(q("telegram-pull"));
    ASSERT_TRUE(button && button->isVisible());
    // The click helper sends its event straight to the widget it is given, even a covered one. So
    // the test first asks the screen which child lies at the button's centre; a note on top would
    // be found instead.
    const QPoint at = button->mapTo(screen, button->rect().center());
    QWidget* hit = screen->childAt(at);
    ASSERT_EQ(hit, button) << "the tap lands on " << (hit ? hit->objectName().toStdString() : "nothing");
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(screen, at));
    QCoreApplication::processEvents();
    ASSERT_EQ(telegram.pulls.size(), 1u);
    // The pull carries the chosen folder and the tab's own empty account, not the id of the login
    // that serves it.
    EXPECT_EQ(telegram.pulls[0], std::make_pair(q("tg-2"), QString()));
    // The answer reports 3 chats started, so the row waits for them instead of going idle.
    EXPECT_TRUE(screen->pullRow()->pending());
}

} // namespace tolm::test::telegram_tabs
