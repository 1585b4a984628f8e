// Joining by a tapped Telegram link over a fake bridge and chat service: the
// link forms taken (bot start links too), what each check answer leads to
// as a table, the join sheet's texts, button, request bulletin and refusals,
// the looks for the new room at 0, 2, ... 10 s on the fake clock, and the
// login the bridge is told.

#include "screens_fake.h"

#include "content/message_content.h"
#include "data/bridges/bridge_providers.h"
#include "data/telegram/bot_chat_store.h"
#include "data/telegram/telegram_bot_link.h"
#include "features/telegram_manage/manage_off.h"
#include "features/telegram_manage/run_manage.h"
#include "features/telegram_manage/telegram_join.h"
#include "l10n/app_localizations.h"
#include "support/named_chat_page.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "widgets/chat_pane.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tolm::test::join_link_test_cases {

using namespace tg_screens;
using namespace std::chrono_literals;

// Feeds links to the opener and checks where each ends: in a listed room, in the join sheet, in a
// bulletin or back with the caller. Links plays the bridge's check and join routes and records
// what it was asked, Rows plays the chat list, and LinkService joins them into one service. Rig
// sets that service, a fake clock and a Telegram login state around a page stack. Its open()
// returns without a value while a sheet waits, and the test then presses the button or moves the
// clock by hand. Bots and the sheet alone run on the same rig.
struct Links : NotBuiltTelegramGroup {
    std::vector<std::pair<QString, std::optional<QString>>> checked;  // link, account
    std::vector<std::pair<QString, std::optional<QString>>> joined;
    // Left unset, the check answers with nothing, the same as a bridge that has no link routes.
    std::function<std::optional<TelegramLinkInfo>()> answer;  // may throw
    // Always holds something callable, because the join calls it without the test that the check
    // makes for its own answer.
    std::function<TelegramJoin()> joinAnswer = [] { return TelegramJoin{}; };
    QCoro::Task<std::optional<TelegramLinkInfo>> telegramCheckLink(QString link,
                                                                   std::optional<QString> account) override {
        // Recorded before the answer is made, so a check that throws still counts as asked.
        checked.emplace_back(link, account);
        // Calling an unset std::function would throw bad_function_call, hence the test. An answer
        // that throws on purpose ends the task, and the waiting flow receives the exception.
        std::optional<TelegramLinkInfo> out = answer ? answer() : std::nullopt;
        co_return out;
    }
    QCoro::Task<TelegramJoin> telegramJoinLink(QString link, std::optional<QString> account) override {
        joined.emplace_back(link, account);
        TelegramJoin out = joinAnswer();
        co_return out;
    }
};

struct Rows : NotBuiltChatList {
    std::shared_ptr<ChatRowsFeed> feed = std::make_shared<ChatRowsFeed>(chatRowKey);
    // Sends an empty list at once, so the flow meets a list that is loaded but has no chats, not
    // one that has yet to arrive.
    Rows() { feed->emit(ChatRows{}); }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return feed; }
};

struct LinkService : NotBuiltChatService {
    Links links;
    Rows rows;
    Session session;
    // The three parts are members and already built here, so their addresses hold for the whole
    // life of the service.
    LinkService() {
        Answers a;
        a.telegramGroups = &links;
        a.chatList = &rows;
        a.session = &session;
        answerWith(a);
    }
};

// A plain Telegram row with no login and no chat id. Tests that search by either set them on the
// result.
std::shared_ptr<ChatSummary> row(const char* id, const char* title = "Chat") {
    auto r = std::make_shared<ChatSummary>();
    r->id = QString::fromUtf8(id);
    r->title = QString::fromUtf8(title);
    r->network = ChatNetwork::telegram;
    return r;
}

// Sets no room, no joined mark and no request, so an answer built from this alone describes a chat
// the user is not yet in.
TelegramLinkInfo linkInfo(TelegramChatKind kind, const char* title = "Book club") {
    TelegramLinkInfo info;
    info.kind = kind;
    info.title = QString::fromUtf8(title);
    return info;
}

BridgeLogin login(const char* id) {
    BridgeLogin l;
    l.id = QString::fromUtf8(id);
    return l;
}

// Several rounds, because a step that finishes in one can queue the next. Deferred deletes are
// sent explicitly, so a closed sheet is really gone and sheet() gives null instead of a sheet
// about to die.
void settleAll() {
    for (int i = 0; i < 8; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Keeps every part of one run together. The parts hold pointers and references to each other, so a
// rig has to stay where it was built.
struct Rig {
    std::shared_ptr<LinkService> service = std::make_shared<LinkService>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    Feed<bool> loggedIn{true};
    Feed<bool> connected{true};
    // What the Telegram controller reads as its state. It must be filled before the controller is
    // made below.
    BridgeStatus status;
    std::shared_ptr<BridgeController> telegram;
    std::unique_ptr<ProviderScope> scope;
    PageStack* stack = nullptr;
    QWidget* home = nullptr;
    // Empty while the flow still runs or waits in its sheet, and set once it has ended.
    std::optional<bool> result;
    // Declared last, so it is destroyed first, while the widgets, the clock and the service its
    // tasks use still exist.
    TaskScope tasks;

    // One login by default, which is the case where the bridge need not be told which login is
    // meant.
    explicit Rig(std::vector<BridgeLogin> logins = {login("1")}, bool russian = false) {
        status.reachable = true;
        status.logins = std::move(logins);
        telegram = std::make_shared<BridgeController>(
            [this]() -> QCoro::Task<BridgeStatus> {
                // Copied so that status keeps its value if the controller asks again.
                BridgeStatus now = status;
                co_return now;
            },
            loggedIn, connected);
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            telegramProvider.overrideWithValue(telegram),
            chatScreenFactoryProvider.overrideWithValue(namedChatPage())});
        auto* theme = new ThemeScope(Theme::light(false));
        scope->setChild(theme);
        // Set before any sheet is made, so the sheet's texts come out in this language from the
        // start.
        if (russian) theme->setLocale(QLocale(QLocale::Russian));
        auto* column = new QVBoxLayout(theme);
        stack = new PageStack(theme);
        column->addWidget(stack);
        // The widget every flow starts from. The sheet becomes its child and the snack is looked
        // up through it.
        home = new QWidget;
        stack->push(home, QStringLiteral("home"));
        scope->resize(390, 800);
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
        settleAll();
    }
    ProviderContainer& container() { return scope->container(); }
    // Runs the opener to its end or to its sheet; the result once it ended.
    std::optional<bool> open(const QString& link, std::optional<QString> account = std::nullopt) {
        result.reset();
        // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in
        // the coroutine's frame, while captures would be gone with the temporary lambda as soon as
        // the flow first waits.
        tasks.spawn([](Rig* self, QUrl url, std::optional<QString> acc) -> QCoro::Task<void> {
            auto opening = openTelegramLink(self->home, self->container(), url, acc);
            const bool was = co_await std::move(opening);
            self->result = was;
        }(this, QUrl(link), std::move(account)));
        settleAll();
        return result;
    }
    TelegramJoinSheet* sheet() const { return home->findChild<TelegramJoinSheet*>(); }
    // Empty when only the home page is there, and also when the page on top carries no room id.
    QString openedRoom() const {
        return stack->count() > 1 ? stack->top()->property("roomId").toString() : QString();
    }
    std::optional<QString> snack() const { return SnackHost::of(home)->current(); }
    // The "*" entry is the mark for joining by link as a whole.
    bool allOff() { return container().read(telegramManageOffProvider).count(QStringLiteral("*")) > 0; }
    // A missing sheet, a missing label and a hidden label all give an empty text, so isEmpty()
    // reads as "not shown".
    QString label(const char* key) const {
        auto* l = sheet() ? sheet()->findChild<QLabel*>(QString::fromUtf8(key)) : nullptr;
        return l && !l->isHidden() ? l->text() : QString();
    }
    // Needs an open sheet, since it does not check for one.
    void press() {
        sheet()->button()->click();
        settleAll();
    }
    // Moves the fake time, then lets the woken flow run on before the test looks at it.
    void wait(std::chrono::milliseconds by) {
        clock->advance(by);
        settleAll();
    }
};

TEST(TelegramBotLink, StartLinksOfGoodNamesWithOneStartKey) {
    // The expected links are built on the app's own base, so both the tg: form and the web forms
    // have to come out in one shape.
    const QString base = telegramShortLinkBase();
    struct Case {
        const char* uri;
        std::optional<QString> link;
    };
    // The host is compared without regard to case, and both link forms give the same result. An
    // empty startgroup is taken, as it still asks for a group, but an empty start is not. Refused
    // are a value that decodes to a line break, a second parameter, two start keys, a fragment, a
    // reserved first path part such as joinchat or c, a foreign host and a link with no start key
    // at all.
    const Case cases[] = {
        {"tg://resolve?domain=demo_bot&start=abc-1", base + u8("/demo_bot?start=abc-1")},
        {"tg://resolve?domain=demo_bot&startgroup=", base + u8("/demo_bot?startgroup=")},
        {"https://t.me/demo_bot?start=x", base + u8("/demo_bot?start=x")},
        {"https://TELEGRAM.me/demo_bot?startgroup=team", base + u8("/demo_bot?startgroup=team")},
        {"https://t.me/demo_bot?start=", std::nullopt},
        {"https://t.me/demo_bot?start=a%0A", std::nullopt},
        {"https://t.me/demo_bot?start=a&x=1", std::nullopt},
        {"https://t.me/demo_bot?other=a", std::nullopt},
        {"https://t.me/demo_bot?start=a#f", std::nullopt},
        {"https://t.me/joinchat?start=a", std::nullopt},
        {"https://t.me/c/12?start=a", std::nullopt},
        {"https://example.org/demo_bot?start=a", std::nullopt},
        {"tg://resolve?domain=demo_bot", std::nullopt},
        {"tg://resolve?domain=demo_bot&start=a&startgroup=b", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<TelegramBotLink> got = telegramBotLink(QString::fromUtf8(c.uri));
        // Turned into an optional text, so a refused link and a wrong one are told apart in a
        // single comparison.
        EXPECT_EQ(got ? std::optional<QString>(got->link) : std::nullopt, c.link) << c.uri;
    }
    EXPECT_TRUE(isTelegramLink(QUrl(u8("https://t.me/book_club"))));
    EXPECT_TRUE(isTelegramLink(QUrl(u8("tg://join?invite=AbCdEf12"))));
    // A message link has the right host but names a message, so the opener must leave it alone.
    EXPECT_FALSE(isTelegramLink(QUrl(u8("https://t.me/c/123/45"))));
}

// What a check answer leads to; none of these shows a sheet.
TEST(OpenTelegramLink, EachCheckAnswerAsATable) {
    using K = TelegramChatKind;
    // One check answer and all that may be seen after it. A result of true means the link was
    // dealt with, and false hands it back to the caller. An empty opened means that no chat page
    // was pushed.
    struct Case {
        const char* what;
        const char* link;
        // Unset in the rows whose link must be turned down before the bridge is asked, which go
        // with asked being false.
        std::function<std::optional<TelegramLinkInfo>()> answer;
        std::vector<const char*> listed;
        std::optional<bool> result;
        const char* opened;
        bool asked;
        std::optional<QString> snack;
        bool allOff;
    };
    // Makes an answer that gives the same info each time. The lambda keeps its own copy, since the
    // parameters are gone when it is called.
    auto with = [](TelegramLinkInfo info, std::optional<QString> room, bool joined = false) {
        info.room = std::move(room);
        info.joined = joined;
        return [info] { return std::optional<TelegramLinkInfo>(info); };
    };
    // A room opens only if the answer names it and the list holds it: "!far" is joined but not
    // listed, so that link goes back to the caller. A dead link counts as handled because its
    // error was shown, while a network failure returns false and shows nothing. An empty answer is
    // the one case that switches joining off.
    const Case cases[] = {
        {"a listed chat opens without a sheet", "https://t.me/book_club", with(linkInfo(K::supergroup), u8("!club")),
         {"!club"}, true, "!club", true, std::nullopt, false},
        {"a person is opened outside", "https://t.me/anna_k", with(linkInfo(K::user), std::nullopt), {}, false, "",
         true, std::nullopt, false},
        {"a person with a listed room opens", "https://t.me/anna_k", with(linkInfo(K::user), u8("!dm")), {"!dm"},
         true, "!dm", true, std::nullopt, false},
        {"joined, room not listed", "https://t.me/+AbCdEf12", with(linkInfo(K::supergroup), u8("!far"), true), {},
         false, "", true, std::nullopt, false},
        {"a listed bot chat opens", "https://t.me/demo_bot?start=go", with(linkInfo(K::bot), u8("!bot")), {"!bot"},
         true, "!bot", true, std::nullopt, false},
        {"a bot not listed goes outside", "https://t.me/demo_bot?start=go", with(linkInfo(K::bot), std::nullopt), {},
         false, "", true, std::nullopt, false},
        {"a dead link shows the error", "tg://resolve?domain=gone_chat",
         [] () -> std::optional<TelegramLinkInfo> { throw ChatException(ChatError::telegramLinkGone); }, {}, true, "",
         true, u8("Sorry, this chat does not seem to exist."), false},
        {"another failure goes outside", "https://t.me/book_club",
         [] () -> std::optional<TelegramLinkInfo> { throw ChatException(ChatError::network); }, {}, false, "", true,
         std::nullopt, false},
        {"no link routes switch joining off", "https://t.me/book_club", [] { return std::optional<TelegramLinkInfo>(); },
         {}, false, "", true, std::nullopt, true},
        {"a message link is no chat link", "https://t.me/c/123/45", {}, {}, false, "", false, std::nullopt, false},
        {"a sticker set is reserved", "https://t.me/addstickers/cats", {}, {}, false, "", false, std::nullopt, false},
        {"a foreign host", "https://example.org/book_club", {}, {}, false, "", false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        // The mark that switches joining off lives in the rig's container, so a shared rig would
        // carry it into the next case.
        Rig rig;
        rig.service->links.answer = c.answer;
        ChatRows rows;
        for (const char* id : c.listed) rows.push_back(row(id));
        // The list has to be in place before the opener runs, as a listed room is looked for right
        // after the check.
        rig.service->rows.feed->emit(rows);
        EXPECT_EQ(rig.open(u8(c.link)), c.result) << c.what;
        EXPECT_EQ(rig.sheet(), nullptr) << c.what;
        EXPECT_EQ(rig.openedRoom(), u8(c.opened)) << c.what;
        EXPECT_EQ(!rig.service->links.checked.empty(), c.asked) << c.what;
        EXPECT_EQ(rig.snack(), c.snack) << c.what;
        EXPECT_EQ(rig.allOff(), c.allOff) << c.what;
        EXPECT_TRUE(rig.service->links.joined.empty()) << c.what;
    }
}

TEST(OpenTelegramLink, NoLoginOrJoiningSwitchedOffAsksNothing) {
    {
        // An empty list of logins with the bridge still reachable, so only the missing login can
        // be the reason.
        Rig rig(std::vector<BridgeLogin>{});
        rig.service->links.answer = [] { return std::optional<TelegramLinkInfo>(linkInfo(TelegramChatKind::group)); };
        EXPECT_EQ(rig.open(u8("https://t.me/book_club")), false) << "Telegram not linked";
        EXPECT_TRUE(rig.service->links.checked.empty());
    }
    Rig rig;
    rig.service->links.answer = [] { return std::optional<TelegramLinkInfo>(linkInfo(TelegramChatKind::group)); };
    // The same mark that a missing route leaves behind, set here by hand before the first link is
    // opened.
    rig.container().notifier(telegramManageOffProvider)->add(u8("*"));
    EXPECT_EQ(rig.open(u8("https://t.me/book_club")), false);
    EXPECT_TRUE(rig.service->links.checked.empty());
}

TEST(OpenTelegramLink, TheBridgeIsToldTheLoginOnlyWhenThereAreSeveral) {
    // The account is the login the caller asks for, and told is what must reach the bridge with
    // the check.
    struct Case {
        std::vector<BridgeLogin> logins;
        std::optional<QString> account;
        std::optional<QString> told;
    };
    // With one login and none asked for, the bridge is told nothing. A known login is passed on
    // even if it is the only one. With two logins the first fills in when none is asked for, and
    // also when the one asked for, "9", is not among them.
    const Case cases[] = {
        {{login("1")}, std::nullopt, std::nullopt},
        {{login("1")}, u8("1"), u8("1")},
        {{login("1"), login("2")}, std::nullopt, u8("1")},
        {{login("1"), login("2")}, u8("2"), u8("2")},
        {{login("1"), login("2")}, u8("9"), u8("1")},
    };
    for (const Case& c : cases) {
        Rig rig(c.logins);
        // A person without a room never brings up a sheet, so the flow ends at once with exactly
        // one check.
        rig.service->links.answer = [] { return std::optional<TelegramLinkInfo>(linkInfo(TelegramChatKind::user)); };
        rig.open(u8("https://t.me/anna_k"), c.account);
        ASSERT_EQ(rig.service->links.checked.size(), 1u);
        EXPECT_EQ(rig.service->links.checked[0].first, telegramShortLinkBase() + u8("/anna_k"));
        EXPECT_EQ(rig.service->links.checked[0].second, c.told) << c.logins.size() << " logins";
    }
}

TEST(TelegramJoinSheet, KindLineAndButtonAsATable) {
    using K = TelegramChatKind;
    // The note is the line that explains what a request to join means.
    struct Case {
        TelegramLinkInfo info;
        const char* link;
        bool russian;
        const char* kind;
        const char* button;
        bool note;
    };
    auto info = [](K kind, std::optional<std::int64_t> members, bool request = false) {
        TelegramLinkInfo i = linkInfo(kind);
        i.members = members;
        i.request = request;
        return i;
    };
    // Private or public follows the form of the link: a "+" invite is private and a link by name
    // is public. A count of 0 is left out just like an unknown one. A request changes the button
    // whatever the kind of chat is. The Russian rows need two plural forms, one for 5 and another
    // for 2.
    const Case cases[] = {
        {info(K::supergroup, 3), "https://t.me/+AbCdEf12", false, "private group, 3 members", "Join Group", false},
        {info(K::supergroup, 0), "https://t.me/book_club", false, "public group", "Join Group", false},
        {info(K::channel, 1), "https://t.me/harbour", false, "public channel, 1 subscriber", "Join Channel", false},
        {info(K::channel, 12480, true), "https://t.me/+AbCdEf12", false, "private channel, 12480 subscribers",
         "Request to Join", true},
        {info(K::group, std::nullopt, true), "https://t.me/+AbCdEf12", false, "private group", "Request to Join", true},
        {info(K::channel, 5), "https://t.me/harbour", true, "публичный канал, 5 подписчиков", "Присоединиться", false},
        {info(K::supergroup, 2), "https://t.me/+AbCdEf12", true, "частная группа, 2 участника", "Вступить в группу",
         false},
    };
    for (const Case& c : cases) {
        Rig rig({login("1")}, c.russian);
        const TelegramLinkInfo shown = c.info;
        rig.service->links.answer = [shown] { return std::optional<TelegramLinkInfo>(shown); };
        // No value yet means that the flow is waiting in the sheet, as it should before any button
        // is pressed.
        EXPECT_FALSE(rig.open(u8(c.link)).has_value()) << "the sheet waits: " << c.kind;
        ASSERT_NE(rig.sheet(), nullptr) << c.kind;
        EXPECT_EQ(rig.label("tg-join-title"), u8("Book club"));
        EXPECT_EQ(rig.label("tg-join-kind"), u8(c.kind));
        EXPECT_EQ(rig.sheet()->button()->text(), u8(c.button)) << c.kind;
        EXPECT_EQ(!rig.label("tg-join-request-info").isEmpty(), c.note) << c.kind;
        EXPECT_TRUE(rig.label("tg-join-about").isEmpty());
        // Closes the sheet without joining, which lets the waiting flow end.
        rig.sheet()->reject();
        settleAll();
        EXPECT_EQ(rig.result, true) << "a dismissed sheet was still handled";
    }
}

TEST(TelegramJoinSheet, ARequestEndsWithItsBulletinAndNoChat) {
    Rig rig;
    TelegramLinkInfo info = linkInfo(TelegramChatKind::channel);
    info.request = true;
    info.about = u8("Daily notes");
    rig.service->links.answer = [info] { return std::optional<TelegramLinkInfo>(info); };
    // The values are the chat id, the room and whether a request was sent. With a request there is
    // no room to expect.
    rig.service->links.joinAnswer = [] { return TelegramJoin{std::nullopt, std::nullopt, true}; };
    rig.open(u8("https://t.me/+AbCdEf12"));
    ASSERT_NE(rig.sheet(), nullptr);
    EXPECT_EQ(rig.label("tg-join-about"), u8("Daily notes"));
    rig.press();
    EXPECT_EQ(rig.result, true);
    EXPECT_EQ(rig.sheet(), nullptr);
    EXPECT_EQ(rig.openedRoom(), QString());
    // The heading and the explanation are one snack text with a line break between them, and the
    // second part names the kind of chat.
    EXPECT_EQ(rig.snack(), u8("Request to join sent\nYou will be added to the channel once its admins approve your "
                              "request."));
    EXPECT_EQ(rig.service->links.joined.size(), 1u);
    // A left-over timer would mean that the flow went on to look for a room that cannot come
    // before an admin agrees.
    EXPECT_EQ(rig.clock->pendingTimers(), 0u) << "no looking for a room";
}

// The looks at 0, 2, 4, 6, 8 and 10 s after the join answer.
TEST(TelegramJoinFlow, TheRoomIsLookedForEveryTwoSecondsForTenSeconds) {
    // openedAt is the second in which the flow ends, also where no room ever came and the later
    // bulletin is shown.
    struct Case {
        const char* what;
        TelegramJoin join;
        std::optional<int> arrivesAt;  // seconds after the answer
        const char* opened;            // "" : the later bulletin
        int openedAt;
        std::size_t checks;            // the link asked again
    };
    // A room is seen only at a look, so an arrival at 5 s opens at 6 s and one at 3 s opens at 4
    // s, while a room listed beforehand opens at 0. When the join names neither a chat id nor a
    // room, each later look asks the link again: at 2, 4, 6, 8 and 10 s, which makes 5 checks,
    // with none at 0.
    const Case cases[] = {
        {"the room named arrives at 5 s", {std::nullopt, u8("!new"), false}, 5, "!new", 6, 0},
        {"the room named is already listed", {std::nullopt, u8("!new"), false}, 0, "!new", 0, 0},
        {"the room named never arrives", {std::nullopt, u8("!new"), false}, std::nullopt, "", 10, 0},
        {"the chat id found in the list at 3 s", {u8("-100"), std::nullopt, false}, 3, "!byid", 4, 0},
        {"nothing known: the link is asked again", {std::nullopt, std::nullopt, false}, std::nullopt, "", 10, 5},
    };
    for (const Case& c : cases) {
        Rig rig({login("1")});
        rig.service->links.answer = [] { return std::optional<TelegramLinkInfo>(linkInfo(TelegramChatKind::supergroup)); };
        const TelegramJoin join = c.join;
        rig.service->links.joinAnswer = [join] { return join; };
        // Opened for login "1", which is also the receiver of the row that is to be found by its
        // chat id.
        rig.open(u8("https://t.me/+AbCdEf12"), u8("1"));
        ASSERT_NE(rig.sheet(), nullptr) << c.what;
        // Opening the link already made a check, so the count is taken here and subtracted at the
        // end.
        const std::size_t firstChecks = rig.service->links.checked.size();
        // The topic comes first in the list and has the same chat id and login as "!byid". A
        // search by chat id has to pass over it because of its forumId.
        auto arrive = [&rig] {
            auto byId = row("!byid");
            byId->telegramChatId = u8("-100");
            byId->receiver = u8("1");
            auto topic = row("!topic");
            topic->telegramChatId = u8("-100");
            topic->receiver = u8("1");
            topic->forumId = u8("!forum");
            rig.service->rows.feed->emit(ChatRows{topic, row("!new"), byId});
        };
        // Arrives before the button is pressed, so the very first look finds it.
        if (c.arrivesAt == 0) arrive();
        rig.press();
        int second = 0;
        // The limit lies past the last look at 10 s, so a flow that never ends fails on the count
        // instead of looping for ever.
        while (rig.result == std::nullopt && second < 12) {
            // Looked at before the clock moves, because the sheet may be gone afterwards. It has
            // to stay open and busy for as long as the room is awaited.
            EXPECT_TRUE(rig.sheet()->busy()) << c.what;
            rig.wait(1s);
            ++second;
            // Sent after this second's look has run, so only a later look can see it.
            if (c.arrivesAt && second == *c.arrivesAt) arrive();
        }
        EXPECT_EQ(second, c.openedAt) << c.what;
        EXPECT_EQ(rig.openedRoom(), u8(c.opened)) << c.what;
        if (!*c.opened) {
            EXPECT_EQ(rig.snack(), u8("The chat will appear in your list shortly.")) << c.what;
        }
        EXPECT_EQ(rig.service->links.checked.size() - firstChecks, c.checks) << c.what;
    }
}

TEST(TelegramJoinFlow, ARoomFoundByALaterCheckOpens) {
    Rig rig;
    int checks = 0;
    rig.service->links.answer = [&checks] {
        TelegramLinkInfo info = linkInfo(TelegramChatKind::supergroup);
        // Check 1 opens the sheet and check 2 is the look at 2 s, both without a room. Check 3, at
        // 4 s, is the first to name one.
        if (++checks > 2) {
            info.joined = true;
            info.room = u8("!late");
        }
        return std::optional<TelegramLinkInfo>(info);
    };
    rig.open(u8("https://t.me/+AbCdEf12"));
    rig.press();
    rig.wait(2s);
    EXPECT_EQ(rig.result, std::nullopt) << "the second check knows no room";
    // Listed before the next look, since the name from the check and the row in the list are both
    // needed to open the room.
    rig.service->rows.feed->emit(ChatRows{row("!late")});
    rig.wait(2s);
    EXPECT_EQ(rig.result, true);
    EXPECT_EQ(rig.openedRoom(), u8("!late"));
}

TEST(TelegramJoinSheet, AFailedJoinShowsItsTextAndMayBePressedAgain) {
    Rig rig;
    rig.service->links.answer = [] { return std::optional<TelegramLinkInfo>(linkInfo(TelegramChatKind::supergroup)); };
    rig.service->links.joinAnswer = []() -> TelegramJoin { throw TelegramRefusal(u8("USERS_TOO_MUCH"), u8("full")); };
    // The room is listed from the start, so once the second press succeeds it opens without any
    // waiting.
    rig.service->rows.feed->emit(ChatRows{row("!new")});
    rig.open(u8("https://t.me/+AbCdEf12"));
    rig.press();
    ASSERT_NE(rig.sheet(), nullptr);
    // The failed press must give the button back, or the second press below would do nothing.
    EXPECT_FALSE(rig.sheet()->busy());
    EXPECT_TRUE(rig.sheet()->button()->isEnabled());
    EXPECT_FALSE(rig.label("tg-join-error").isEmpty());
    // Compared with the shared error text for the same refusal, so a change of wording does not
    // break the test.
    EXPECT_EQ(rig.label("tg-join-error"), manageErrorText(AppLocalizations::of(rig.home),
                                                          TelegramRefusal(u8("USERS_TOO_MUCH"), u8("full"))));
    // The sheet is still open after a failure, so the flow has not ended.
    EXPECT_EQ(rig.result, std::nullopt);
    rig.service->links.joinAnswer = [] { return TelegramJoin{std::nullopt, u8("!new"), false}; };
    rig.press();
    EXPECT_EQ(rig.result, true);
    EXPECT_EQ(rig.openedRoom(), u8("!new"));
    // Both presses reached the bridge, the refused one and the one that worked.
    EXPECT_EQ(rig.service->links.joined.size(), 2u);
}

TEST(TelegramJoinSheet, NoJoinRouteSwitchesJoiningOffAndClosesTheSheet) {
    Rig rig;
    rig.service->links.answer = [] { return std::optional<TelegramLinkInfo>(linkInfo(TelegramChatKind::supergroup)); };
    rig.service->links.joinAnswer = []() -> TelegramJoin { throw ChatException(ChatError::telegramNoRoute); };
    rig.open(u8("https://t.me/+AbCdEf12"));
    rig.press();
    // True even though nothing was joined, because the sheet had already taken the link on.
    EXPECT_EQ(rig.result, true);
    EXPECT_EQ(rig.sheet(), nullptr);
    EXPECT_TRUE(rig.allOff());
    EXPECT_FALSE(rig.snack().has_value());
    // The mark is now set, so the same link goes back to the caller without a check or a sheet.
    EXPECT_EQ(rig.open(u8("https://t.me/+AbCdEf12")), false) << "off for the rest of the run";
}

TEST(TelegramJoinSheet, TheOwnJoinReplacesTheFlow) {
    Rig rig;
    int ran = 0;
    TelegramLinkInfo info = linkInfo(TelegramChatKind::supergroup, "Hikers");
    info.members = 3;
    // Built directly and not through the opener. The function passed in takes the place of the
    // bridge's join, so the sheet can serve a join of another kind.
    auto* sheet = new TelegramJoinSheet(
        telegramJoinSheetUses(rig.container()), u8("https://chat.vantor.test/j/AbCdEfGhIjKlMnOpQrSt_-"), info,
        std::nullopt,
        [&ran]() -> QCoro::Task<JoinOutcome> {
            ++ran;
            co_return JoinOutcome::opened(u8("!own"));
        },
        false, rig.home);
    sheet->open();
    settleAll();
    EXPECT_EQ(sheet->findChild<QLabel*>(u8("tg-join-kind"))->text(), u8("private group, 3 members"));
    EXPECT_EQ(sheet->button()->text(), u8("Join Group"));
    sheet->join();
    settleAll();
    EXPECT_EQ(ran, 1);
    // Read from the sheet itself, as no flow is waiting for it here. The sheet therefore has to
    // outlive its own closing.
    EXPECT_EQ(sheet->outcome(), JoinOutcome::opened(u8("!own")));
    EXPECT_TRUE(rig.service->links.joined.empty());
    // The join function refers to ran, which goes out of scope before the rig, so the sheet is
    // deleted while that reference still holds.
    delete sheet;
}

} // namespace tolm::test::join_link_test_cases

namespace tolm::test::join_link_test_cases {

namespace {

// Opens a checked bot (as the search's row does) to its end.
std::optional<bool> openBot(Rig& rig, TelegramLinkInfo info) {
    rig.result.reset();
    rig.tasks.spawn([](Rig* self, TelegramLinkInfo checked) -> QCoro::Task<void> {
        auto opening = openTelegramBot(self->home, self->container(), std::move(checked), u8("1"),
                                       u8("https://t.me/helper_bot"));
        self->result = co_await std::move(opening);
    }(&rig, std::move(info)));
    settleAll();
    return rig.result;
}

// The bot's details travel as JSON inside the info, and the user name and the groups flag are read
// from there. No room and no start value are set, so a test adds the one it is about.
TelegramLinkInfo helperBot(bool joinsGroups) {
    TelegramLinkInfo info = linkInfo(TelegramChatKind::bot, "Helper");
    info.botPeer = u8("77");
    nlohmann::json bot = nlohmann::json::object();
    bot["username"] = "helper_bot";
    bot["groups"] = joinsGroups;
    info.bot = bot;
    return info;
}

} // namespace

TEST(OpenTelegramBot, AListedBotChatOpensWithItsStartParameterWaiting) {
    Rig rig;
    rig.service->rows.feed->emit({row("!bot:x", "Helper")});
    TelegramLinkInfo info = helperBot(false);
    info.room = u8("!bot:x");
    info.start = u8("ref_1");
    EXPECT_EQ(openBot(rig, info), true);
    EXPECT_EQ(rig.openedRoom(), u8("!bot:x"));
    // The start value is kept under the room's id until it is taken, so it must be stored under
    // the same id that was opened.
    EXPECT_EQ(rig.container().notifier(botStartParamsProvider)->take(u8("!bot:x")), u8("ref_1"));
    // Asserted before the next line looks inside, as there may be no bot stored for the room.
    ASSERT_TRUE(rig.container().notifier(telegramBotChatsProvider)->bot(u8("!bot:x")));
    EXPECT_EQ(rig.container().notifier(telegramBotChatsProvider)->bot(u8("!bot:x"))->username, u8("helper_bot"));
}

// Its start screen is a section of the app's (the chat list's test opens it);
// where none is bound the caller takes the link back.
TEST(OpenTelegramBot, ABotWithoutAListedChatAsksForItsStartScreen) {
    Rig rig;
    TelegramLinkInfo info = helperBot(false);
    // The info names a room that the list does not hold, which counts the same as having no room.
    info.room = u8("!not-listed:x");
    EXPECT_EQ(openBot(rig, info), false);
    EXPECT_EQ(rig.openedRoom(), QString());
    // Nothing may be remembered for a room that was never opened.
    EXPECT_FALSE(rig.container().notifier(telegramBotChatsProvider)->bot(u8("!not-listed:x")));
}

TEST(OpenTelegramBot, ABotThatCannotJoinGroupsSaysSoInPlaceOfTheSnackShowing) {
    Rig rig;
    // Put up first, so the test can tell that the new text replaces it and does not wait behind
    // it.
    showSnack(rig.home, u8("An older note"));
    TelegramLinkInfo info = helperBot(false);
    info.startGroup = QString();  // an empty startgroup still asks for a group
    openBot(rig, info);
    EXPECT_EQ(rig.snack(), u8("This bot can't join groups."));
    // The key marks the snack as one of the manage bulletins, beyond its text being right.
    EXPECT_EQ(SnackHost::of(rig.home)->currentKey(), QString::fromLatin1(kManageBulletinKey));
    EXPECT_EQ(rig.stack->count(), 1) << "no group picker";
}

TEST(OpenTelegramBot, AStartGroupLinkGoesToThePickerOfTheLoginsGroups) {
    Rig rig;
    auto group = row("!g:x", "Team");
    // The two groups differ in their login alone, so only that can keep "!o:x" out of the picker.
    group->receiver = u8("1");
    auto other = row("!o:x", "Elsewhere");
    other->receiver = u8("2");
    rig.service->rows.feed->emit({group, other});
    TelegramLinkInfo info = helperBot(true);
    info.startGroup = u8("team");
    openBot(rig, info);
    // The home page and the picker. An assert, because with one page the lookups below would
    // search the home page.
    ASSERT_EQ(rig.stack->count(), 2);
    QWidget* page = rig.stack->top();
    // Each entry of the picker is named after its room, so an entry that is missing shows up as
    // null.
    EXPECT_NE(page->findChild<QWidget*>(u8("bot-group-!g:x")), nullptr);
    EXPECT_EQ(page->findChild<QWidget*>(u8("bot-group-!o:x")), nullptr) << "only the login's groups";
}

} // namespace tolm::test::join_link_test_cases
