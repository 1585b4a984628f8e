// The bot offered by the chat list's search: which texts are bot names, the
// 400 ms wait on the fake clock (a change of text waits again), what each
// answer of the link check leads to, an answer for an older text, and the
// tap that opens the found bot.

#include "features/chat_list/bot_search_row.h"

#include "content/message_content.h"
#include "data/chat_exception.h"
#include "data/ops/telegram_group_ops.h"
#include "widgets/settings_kit/settings_row.h"

#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/not_built.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tolm::test::bot_search_row {

using namespace tolm::chatlist;
using namespace std::chrono_literals;

// A row under test gets a fake link service, a fake clock and recording callbacks, and the tests
// type into it with setSearch and let time pass with wait. A lookup that comes due goes to the
// fake, which logs the link and account and then returns, throws or holds its answer. The tests
// then compare what the row shows with what the callbacks recorded. Time moves when a test
// advances the clock, so the exact millisecond of a lookup can be checked.
QString q(const char* text) { return QString::fromUtf8(text); }

// With no answer function set, the check returns nullopt, the same result as a service without
// link routes. An exception from the function leaves through the coroutine, so the row meets it
// where it awaits the check.
struct Links : NotBuiltTelegramGroup {
    std::vector<std::pair<QString, std::optional<QString>>> checked;  // link, account
    std::function<std::optional<TelegramLinkInfo>()> answer;            // may throw
    Gate* hold = nullptr;
    QCoro::Task<std::optional<TelegramLinkInfo>> telegramCheckLink(QString link,
                                                                   std::optional<QString> account) override {
        // Logged before the gate, so a lookup that is still held already counts as asked.
        checked.emplace_back(link, account);
        // The pointer is read once, when the call gets here. Clearing it later lets new calls
        // straight through while a held one keeps waiting on its gate.
        if (hold) co_await *hold;
        std::optional<TelegramLinkInfo> out = answer ? answer() : std::nullopt;
        co_return out;
    }
};

// The answers point at the links member, so that pointer is good for as long as the service lives.
struct LinkService : NotBuiltChatService {
    Links links;
    LinkService() {
        Answers a = notBuiltGroups();
        a.telegramGroups = &links;
        answerWith(a);
    }
};

// An empty user name leaves the key out of the JSON instead of storing an empty string, while an
// empty title is passed on as it is. The bot object is set in either case.
TelegramLinkInfo botInfo(const char* title, const char* username) {
    TelegramLinkInfo info;
    info.kind = TelegramChatKind::bot;
    info.title = q(title);
    info.botPeer = q("4711");
    nlohmann::json bot = nlohmann::json::object();
    if (*username) bot["username"] = username;
    info.bot = bot;
    return info;
}

class BotSearchRowTest : public ::testing::Test {
protected:
    std::shared_ptr<LinkService> service = std::make_shared<LinkService>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // The set the row reads through manageOff. The switchOff callback adds to it, so an id
    // switched off by one lookup is seen by the next.
    std::set<QString> off;
    // Keeps order and repeats, which the set cannot, so a second switch-off of the same id would
    // show up in a comparison.
    std::vector<QString> switchedOff;
    struct Opened {
        TelegramLinkInfo info;
        std::optional<QString> account;
        QString link;
    };
    std::vector<Opened> opened;
    std::unique_ptr<BotSearchRow> row;
    int shownChanges = 0;

    // The framework runs this before each test, and the table tests call it again for each case.
    // The old row is destroyed first, before the service and clock it was built on are replaced
    // and the records its callbacks write to are cleared.
    void SetUp() override {
        // Each case of a table starts afresh.
        row.reset();
        service = std::make_shared<LinkService>();
        clock = std::make_shared<FakeClock>();
        off.clear();
        switchedOff.clear();
        opened.clear();
        shownChanges = 0;
        service->links.answer = [] { return std::optional<TelegramLinkInfo>(botInfo("Demo Bot", "demo_bot")); };
        BotSearchRow::Uses uses;
        uses.groups = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
        uses.clock = clock;
        uses.manageOff = Watched<std::set<QString>>([this] { return off; }, {});
        uses.switchOff = [this](QString id) {
            switchedOff.push_back(id);
            off.insert(id);
        };
        uses.openBot = [this](QWidget*, TelegramLinkInfo info, std::optional<QString> account,
                              QString link) -> QCoro::Task<bool> {
            opened.push_back({std::move(info), std::move(account), std::move(link)});
            co_return true;
        };
        row = std::make_unique<BotSearchRow>(std::move(uses));
        row->onShownChange = [this] { ++shownChanges; };
    }
    // Advancing the clock makes due timers fire, and the event pass then runs work that was
    // queued, so a lookup that is not held has its answer by the time this returns.
    void wait(std::chrono::milliseconds by) {
        clock->advance(by);
        QCoreApplication::processEvents();
    }
    std::vector<QString> checkedLinks() const {
        std::vector<QString> out;
        for (const auto& [link, account] : service->links.checked) out.push_back(link);
        return out;
    }
    // The name goes in without its "@", so "demo_bot" gives the base, a slash and "demo_bot".
    static QString linkOf(const char* name) { return telegramShortLinkBase() + QLatin1Char('/') + q(name); }
};

TEST(BotSearchRowName, ALetterThenFourToThirtyOneNameCharacters) {
    struct Case {
        const char* text;
        std::optional<QString> name;
    };
    // One letter plus 4 to 31 more characters gives names of 5 to 32, and the table has both
    // edges: 4 and 33 characters fail, 5 and 32 pass. The "@" is optional and does not count
    // towards the length.
    const Case cases[] = {
        {"@abcde", q("abcde")},
        {"abcde", q("abcde")},
        {"@Demo_Bot1", q("Demo_Bot1")},
        {"@abcd", std::nullopt},           // four letters
        {"@1abcde", std::nullopt},         // a digit first
        {"@_abcde", std::nullopt},
        {"@@abcde", std::nullopt},         // only one "@" is dropped
        {"@abc de", std::nullopt},
        {"@abcde-f", std::nullopt},
        {"", std::nullopt},
        {"@", std::nullopt},
        {"@a23456789012345678901234567890123", std::nullopt},  // 33 characters
        {"@a2345678901234567890123456789012", q("a2345678901234567890123456789012")},  // 32
    };
    for (const Case& c : cases) EXPECT_EQ(BotSearchRow::nameOf(q(c.text)), c.name) << c.text;
}

// Each step: a text typed (none: time only), then the time that passes, and
// the links checked by then.
TEST_F(BotSearchRowTest, TheLookupWaitsFourHundredMillisecondsAfterTheLastChange) {
    struct Step {
        const char* text;  // nullptr: no change
        std::chrono::milliseconds then;
        // All links asked since the case began, not just those of this step.
        std::vector<QString> checked;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // In "a change of text waits again" the last change comes at 300 ms, so the lookup is due at
    // 700: nothing is asked at 600, and the 100 ms step reaches it. Retyping the same text keeps
    // the first deadline, so 300 + 100 ms is enough there.
    const Case cases[] = {
        {"a valid name asks at 400 ms",
         {{"@demo_bot", 399ms, {}}, {nullptr, 1ms, {linkOf("demo_bot")}}, {nullptr, 2000ms, {linkOf("demo_bot")}}}},
        {"a name too short never asks", {{"@demo", 0ms, {}}, {"@dem", 1000ms, {}}}},
        {"a digit first never asks", {{"@1demo_bot", 1000ms, {}}}},
        {"a change of text waits again",
         {{"@demo_bo", 300ms, {}}, {"@demo_bot", 300ms, {}}, {nullptr, 100ms, {linkOf("demo_bot")}}}},
        {"a change to a non-name stops the wait", {{"@demo_bot", 300ms, {}}, {"hello there", 1000ms, {}}}},
        {"the same text again does not wait again", {{"@demo_bot", 300ms, {}}, {"@demo_bot", 100ms, {linkOf("demo_bot")}}}},
    };
    for (const Case& c : cases) {
        SetUp();
        for (const Step& s : c.steps) {
            if (s.text) row->setSearch(q(s.text), q("login-1"));
            wait(s.then);
            // Comparing the whole list also catches a repeated lookup: 2000 ms after the first one
            // it must still hold a single link.
            EXPECT_EQ(checkedLinks(), s.checked) << c.name;
        }
    }
}

TEST_F(BotSearchRowTest, AFoundBotShowsItsNameAndOpensOnATap) {
    row->setSearch(q("@demo_bot"), q("login-1"));
    EXPECT_TRUE(row->isHidden());
    wait(400ms);
    ASSERT_TRUE(row->found());
    EXPECT_FALSE(row->isHidden());
    // Typing the name changed nothing on screen, as the row was hidden already, so the one change
    // counted is the bot appearing.
    EXPECT_EQ(shownChanges, 1);
    ASSERT_EQ(service->links.checked.size(), 1u);
    EXPECT_EQ(service->links.checked[0].second, q("login-1")) << "the tab's login is asked as";
    EXPECT_EQ(row->row()->objectName(), q("bot-found"));
    EXPECT_EQ(row->row()->title(), q("Demo Bot"));
    EXPECT_EQ(row->row()->subtitle(), q("@demo_bot · bot"));
    row->tap();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].info.title, q("Demo Bot"));
    EXPECT_EQ(opened[0].account, q("login-1"));
    EXPECT_EQ(opened[0].link, linkOf("demo_bot"));
    // A new text forgets the bot at once.
    row->setSearch(q("@other_bot"), q("login-1"));
    EXPECT_FALSE(row->found());
    EXPECT_TRUE(row->isHidden());
    // With no bot found a tap does nothing, and the count of opened bots stays at 1.
    row->tap();
    EXPECT_EQ(opened.size(), 1u);
}

// What the link check answers, and what the row then shows.
TEST_F(BotSearchRowTest, EachAnswerOfTheCheckAsATable) {
    struct Case {
        const char* name;
        std::function<std::optional<TelegramLinkInfo>()> answer;
        std::optional<QString> title;     // none: no row
        std::optional<QString> subtitle;
        bool switchedOff;
    };
    // The title falls back to "@" plus the user name, which leaves a bare "@" when both are empty,
    // and the subtitle then drops its user name part. A thrown error hides the row but leaves
    // lookups on; an empty answer is the one that switches them off.
    const Case cases[] = {
        {"a bot", [] { return std::optional<TelegramLinkInfo>(botInfo("Demo Bot", "demo_bot")); }, q("Demo Bot"),
         q("@demo_bot · bot"), false},
        {"a bot without a title or user name",
         [] { return std::optional<TelegramLinkInfo>(botInfo("", "")); }, q("@"), q("bot"), false},
        {"a bot without a title", [] { return std::optional<TelegramLinkInfo>(botInfo("", "demo_bot")); },
         q("@demo_bot"), q("@demo_bot · bot"), false},
        {"a group", [] {
             TelegramLinkInfo group;
             group.kind = TelegramChatKind::group;
             group.title = q("Book club");
             return std::optional<TelegramLinkInfo>(group);
         }, std::nullopt, std::nullopt, false},
        {"a gone link", []() -> std::optional<TelegramLinkInfo> {
             throw ChatException(ChatError::telegramLinkGone, q("gone"));
         }, std::nullopt, std::nullopt, false},
        {"a network failure", []() -> std::optional<TelegramLinkInfo> {
             throw ChatException(ChatError::network, q("down"));
         }, std::nullopt, std::nullopt, false},
        {"no link routes", [] { return std::optional<TelegramLinkInfo>(); }, std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SetUp();
        service->links.answer = c.answer;
        row->setSearch(q("@demo_bot"), std::nullopt);
        wait(400ms);
        // The found bot and the row's visibility are checked apart, since they have to agree in
        // every case.
        EXPECT_EQ(row->found().has_value(), c.title.has_value()) << c.name;
        EXPECT_EQ(!row->isHidden(), c.title.has_value()) << c.name;
        if (c.title) {
            EXPECT_EQ(row->row()->title(), *c.title) << c.name;
            EXPECT_EQ(row->row()->subtitle(), c.subtitle) << c.name;
        }
        // The id "*" is what the row passes to switchOff when the check has no routes, and it is
        // passed once.
        EXPECT_EQ(switchedOff, c.switchedOff ? std::vector<QString>{q("*")} : std::vector<QString>{}) << c.name;
    }
}

TEST_F(BotSearchRowTest, NoRoutesStopEveryLaterLookup) {
    service->links.answer = [] { return std::optional<TelegramLinkInfo>(); };
    row->setSearch(q("@demo_bot"), std::nullopt);
    wait(400ms);
    ASSERT_EQ(switchedOff, std::vector<QString>{q("*")});
    row->setSearch(q("@other_bot"), std::nullopt);
    // The new text is a valid name, so it would start a wait if the "*" in the set did not stop
    // it. No timer is even started, and the log stays at the one earlier link.
    EXPECT_FALSE(row->waiting());
    wait(1000ms);
    EXPECT_EQ(service->links.checked.size(), 1u);
}

TEST_F(BotSearchRowTest, AnAnswerForAnOlderTextIsDropped) {
    Gate gate;
    service->links.hold = &gate;
    row->setSearch(q("@demo_bot"), std::nullopt);
    wait(400ms);
    // Makes sure the first lookup has been asked and is held at the gate before the text changes.
    ASSERT_EQ(service->links.checked.size(), 1u);
    // The text changes while the bridge is asked.
    row->setSearch(q("@demo_bo"), std::nullopt);
    // Cleared before the gate opens, so the second lookup further down is answered without a gate.
    service->links.hold = nullptr;
    gate.open();
    QCoreApplication::processEvents();
    EXPECT_FALSE(row->found());
    EXPECT_TRUE(row->isHidden());
    // The late answer is a proper bot, so it is the changed text alone that keeps it from being
    // shown, even for a moment.
    EXPECT_EQ(shownChanges, 0);
    // The new text's own lookup still comes.
    wait(400ms);
    // "demo_bo" has 7 characters and is a valid name too. The fake answers any link with the same
    // bot, so finding one here shows that the second lookup ran and was accepted.
    EXPECT_TRUE(row->found());
}

TEST_F(BotSearchRowTest, AChangeOfAccountLooksAgainAsTheNewLogin) {
    row->setSearch(q("@demo_bot"), q("login-1"));
    wait(400ms);
    ASSERT_TRUE(row->found());
    // The text is the same, but the account is part of what was asked, so the found bot is dropped
    // at once and a full 400 ms wait begins. With the same account too, the call would have
    // changed nothing.
    row->setSearch(q("@demo_bot"), q("login-2"));
    EXPECT_FALSE(row->found());
    wait(400ms);
    ASSERT_EQ(service->links.checked.size(), 2u);
    EXPECT_EQ(service->links.checked[1].second, q("login-2"));
    EXPECT_TRUE(row->found());
}

} // namespace tolm::test::bot_search_row
