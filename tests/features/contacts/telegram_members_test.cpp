// The Telegram members section and screen over a fake chat service: paging
// that drops repeats and ends on an answer with nothing new, the search
// pause, answers of an older search dropped, a refused page, pick mode; the
// section's count row, channels, hidden members and the add row; the row
// texts as a table.

#include "features/telegram_manage/telegram_members.h"

#include "data/chat_exception.h"
#include "data/providers.h"
#include "data/verified_people.h"
#include "l10n/app_localizations.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/not_built.h"
#include "widgets/chat_pane.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/provider_scope.h"
#include "widgets/search_pill.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <deque>

#include <gtest/gtest.h>

namespace tolm::telegram_members_cases {
namespace {

using namespace std::chrono_literals;

QString q(const char* s) { return QString::fromUtf8(s); }
const QString kChat = QStringLiteral("!tg:hs");
// One fixed time for the fake clock and for the row texts, so that "last seen" wording does not
// depend on the day the tests run.
const QDateTime kNow(QDate(2026, 3, 5), QTime(12, 0));

void settle(int turns = 6) {
    for (int i = 0; i < turns; ++i) QApplication::processEvents();
}

// Fields not set here keep their defaults. The row table relies on this: a member without a status
// reads "last seen a long time ago".
TelegramMember tm(const QString& peer, const QString& name,
                  TelegramMemberRole role = TelegramMemberRole::member) {
    TelegramMember m;
    m.peer = peer;
    m.name = name;
    m.role = role;
    return m;
}

// Peers are the numbers themselves, so many(200, 3) gives "200", "201" and "202". Pages from
// different offsets thus share no peer, and nothing is dropped as a repeat.
std::vector<TelegramMember> many(int from, int count) {
    std::vector<TelegramMember> out;
    for (int i = from; i < from + count; ++i) out.push_back(tm(QString::number(i), QStringLiteral("Member %1").arg(i)));
    return out;
}

// What one request asked for. The chat id and the last argument are not kept, so no test can check
// them through this.
struct Ask {
    int limit;
    TelegramMemberFilter filter;
    int offset;
    std::optional<QString> query;
};

// Each request goes through the same steps: it is noted, held if hold is set, refused if a failure
// applies, and only then answered. A held request is therefore already counted in asked.
struct Groups : NotBuiltTelegramGroup {
    std::vector<Ask> asked;
    // While this is empty, a request that is not refused gets nullopt, which is no answer at all
    // rather than an empty page.
    std::function<std::optional<TelegramMembers>(const Ask&)> answer;
    std::optional<ChatError> fail;
    std::optional<ChatError> failAll;  // for the filter all only
    bool hold = false;
    // One gate for each held request, in the order asked, so that a test can let a later answer
    // arrive before an earlier one.
    std::deque<test::Gate> held;
    QCoro::Task<std::optional<TelegramMembers>> telegramChatMembers(QString, int limit, TelegramMemberFilter filter,
                                                                    int offset, std::optional<QString> query,
                                                                    std::optional<QString>) override {
        const Ask ask{limit, filter, offset, query};
        asked.push_back(ask);
        if (hold) {
            test::Gate gate;
            // The list gets a copy and the coroutine waits on its own gate; opening the copy has
            // to release the original, so the two share their state. It also means a gate may be
            // taken out of held while its request is still finishing.
            held.push_back(gate);
            co_await gate;
        }
        // Failures and answer are read after the wait, so what counts is their value when the gate
        // opens, not when the request was made.
        if (fail) throw ChatException(*fail);
        if (failAll && filter == TelegramMemberFilter::all) throw ChatException(*failAll);
        std::optional<TelegramMembers> out = answer ? answer(ask) : std::nullopt;
        co_return out;
    }
    // Returns a copy, so a size taken from it stays the same while later requests come in.
    std::vector<Ask> askedFor(TelegramMemberFilter filter) const {
        std::vector<Ask> out;
        for (const Ask& a : asked)
            if (a.filter == filter) out.push_back(a);
        return out;
    }
};
// Keeps one feed for each user id, so a test can emit on the very feed that the code under test is
// watching.
struct Presence : NotBuiltProfile {
    std::map<QString, FeedPtr<std::optional<UserPresence>>> feeds;
    FeedPtr<std::optional<UserPresence>> watchPresence(QString userId) override {
        auto& feed = feeds[userId];
        // operator[] leaves a null pointer for a new id, so the feed is made on the first watch,
        // with no presence known. A test that reaches into feeds must do so after the id has been
        // watched.
        if (!feed) feed = std::make_shared<Feed<std::optional<UserPresence>>>(std::optional<UserPresence>{});
        return feed;
    }
};
struct Service : NotBuiltChatService {
    Groups groups;
    Presence presence;
    Service() {
        Answers a;
        a.telegramGroups = &groups;
        a.profile = &presence;
        answerWith(a);
    }
};

// The service holds its own fakes here, and tests reach them through service->groups and
// service->presence. The scope is declared last, so it is destroyed first, while the service and
// clock are still there.
struct Rig {
    std::shared_ptr<Service> service = std::make_shared<Service>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>(kNow);
    std::unique_ptr<ProviderScope> scope;
    PageStack* stack = nullptr;

    Rig() {
        ServiceAccountIds ids;
        ids.officialBot = q("@vantor=bot:hs");
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            serviceAccountsProvider.overrideWithValue(ids)});
        auto* theme = new ThemeScope(Theme::light(false));
        scope->setChild(theme);
        auto* column = new QVBoxLayout(theme);
        stack = new PageStack(theme);
        column->addWidget(stack);
        // A plain page at the bottom, so a test can pop the screen it pushed and still have a page
        // left on the stack.
        stack->push(new QWidget, q("info"));
        scope->resize(390, 800);
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
    }
    // Settles before it returns, so with hold off the first page has already been answered or
    // refused. Set answer, fail and hold before calling this.
    TelegramMembersScreen* screen(TelegramMembersOptions options = {}) {
        auto* s = new TelegramMembersScreen(telegramMembersUses(scope->container()), kChat, std::move(options));
        stack->push(s, q("tg-members"));
        settle();
        return s;
    }
    // The fallback is a label with a name of its own, so tests can tell whether the section still
    // shows the plain list or has put its own rows in place.
    TelegramMembersSection* section(std::optional<TelegramChatInfo> info) {
        auto* s = new TelegramMembersSection(telegramMembersUses(scope->container()), kChat);
        auto* fallback = new QLabel(q("plain"));
        fallback->setObjectName(q("plain-members"));
        s->setFallback(fallback);
        s->setInfo(info);
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addWidget(s);
        // Takes up the spare height, so the section is not stretched over the whole page.
        column->addStretch();
        stack->push(page, q("info-page"));
        settle();
        return s;
    }
    // Looks from the stack, not from a screen, so it works for sections too. An empty string means
    // no snack.
    QString snack() const { return SnackHost::of(stack)->current().value_or(QString()); }
};

// Pages of a list of total members, by offset and limit.
std::function<std::optional<TelegramMembers>(const Ask&)> listOf(int total) {
    // total is captured by value because the returned function is called long after listOf has
    // ended.
    return [total](const Ask& a) {
        TelegramMembers page;
        page.total = total;
        // With a total of 450 and a limit of 200, the offsets 0, 200 and 400 give 200, 200 and 50
        // members. Past the end the difference is negative, and the max turns it into an empty
        // page.
        page.members = many(a.offset, std::max(0, std::min(a.limit, total - a.offset)));
        return std::optional<TelegramMembers>(page);
    };
}

TEST(TelegramMembersScreenTest, PagesBy200AsTheEndComesIntoView) {
    Rig rig;
    rig.service->groups.answer = listOf(450);
    auto* s = rig.screen();
    // At least one, not exactly one: the test fixes only what the first request looks like.
    ASSERT_GE(rig.service->groups.asked.size(), 1u);
    EXPECT_EQ(rig.service->groups.asked[0].limit, 200);
    EXPECT_EQ(rig.service->groups.asked[0].offset, 0);
    EXPECT_FALSE(rig.service->groups.asked[0].query.has_value());
    EXPECT_EQ(s->members().size(), 200u);
    EXPECT_EQ(s->total(), 450);
    EXPECT_TRUE(s->list()->spinner());
    // Asked for by hand, as 200 rows leave the end of the list out of view. The two calls bring
    // the list from 200 to 400 and then to 450.
    s->next();
    settle();
    s->next();
    settle();
    EXPECT_EQ(s->members().size(), 450u);
    EXPECT_FALSE(s->moreExpected());
    EXPECT_FALSE(s->list()->spinner());
    const std::size_t asks = rig.service->groups.asked.size();
    s->next();
    settle();
    EXPECT_EQ(rig.service->groups.asked.size(), asks) << "a complete list asks nothing more";
}

TEST(TelegramMembersScreenTest, AnAnswerOfRepeatsEndsThePagingEvenWithALargerTotal) {
    Rig rig;
    rig.service->groups.answer = [](const Ask&) {
        TelegramMembers page;
        page.total = 1000;
        // Four entries but two members: the second "1" repeats a peer of the same answer, and the
        // last has no peer.
        page.members = {tm(q("1"), q("A")), tm(q("2"), q("B")), tm(q("1"), q("A again")), tm(QString(), q("No id"))};
        return std::optional<TelegramMembers>(page);
    };
    // Held so that the state between the two pages can be checked; otherwise the second request
    // would be answered within the same settle().
    rig.service->groups.hold = true;
    auto* s = rig.screen();
    ASSERT_EQ(rig.service->groups.held.size(), 1u);
    rig.service->groups.held[0].open();
    settle();
    ASSERT_EQ(s->members().size(), 2u) << "one peer once, within an answer too; none without an id";
    EXPECT_EQ(s->total(), 1000);
    EXPECT_TRUE(s->list()->spinner());
    // The spinner in view asks for the next page: it brings nothing new.
    ASSERT_EQ(rig.service->groups.held.size(), 2u);
    // The offset is the number of members kept, 2, not the 4 entries received.
    EXPECT_EQ(rig.service->groups.asked[1].offset, 2);
    rig.service->groups.held[1].open();
    settle();
    EXPECT_EQ(s->members().size(), 2u);
    // The total drops from 1000 to the 2 members held. That is what stops the spinner from asking
    // for the same page again and again.
    EXPECT_EQ(s->total(), 2);
    EXPECT_FALSE(s->list()->spinner());
    EXPECT_EQ(rig.service->groups.asked.size(), 2u) << "the paging ended";
}

TEST(TelegramMembersScreenTest, TypingWithinThePauseSearchesOnceAndBlanksSearchNothing) {
    Rig rig;
    rig.service->groups.answer = listOf(3);
    auto* s = rig.screen();
    // Forgets the request for the first page, so the counts below are of searches only.
    rig.service->groups.asked.clear();
    s->search(q("an"));
    rig.clock->advance(200ms);
    s->search(q("ann "));
    // This is 499 ms after "an" but only 299 ms after "ann ", so nothing asked yet shows that
    // typing starts the 300 ms pause anew. The next millisecond completes it.
    rig.clock->advance(299ms);
    EXPECT_TRUE(rig.service->groups.asked.empty());
    rig.clock->advance(1ms);
    settle();
    ASSERT_EQ(rig.service->groups.asked.size(), 1u);
    // The trailing blank was cut off before the query was sent.
    EXPECT_EQ(rig.service->groups.asked[0].query, q("ann"));
    EXPECT_EQ(rig.service->groups.asked[0].offset, 0);
    EXPECT_EQ(s->list()->rows().size(), 3u);

    s->search(q("annx"));
    rig.clock->advance(100ms);
    // Comes 100 ms after "annx", so that query never runs out its pause. When the pause ends the
    // text is "ann" again, which the list already shows.
    s->search(q("ann"));
    rig.clock->advance(300ms);
    settle();
    EXPECT_EQ(rig.service->groups.asked.size(), 1u) << "back to the same query: nothing asked";

    // Cut down to nothing, this differs from "ann", so the whole list is asked for again, with no
    // query rather than an empty one.
    s->search(q("   "));
    rig.clock->advance(300ms);
    settle();
    ASSERT_EQ(rig.service->groups.asked.size(), 2u);
    EXPECT_FALSE(rig.service->groups.asked[1].query.has_value()) << "blanks are the empty query";
}

TEST(TelegramMembersScreenTest, APageOfAnOlderSearchIsDropped) {
    Rig rig;
    rig.service->groups.answer = [](const Ask& a) {
        TelegramMembers page;
        page.total = 1;
        page.members = {tm(a.query.value_or(q("none")), a.query.value_or(q("none")))};
        return std::optional<TelegramMembers>(page);
    };
    rig.service->groups.hold = true;
    auto* s = rig.screen();
    s->search(q("new"));
    rig.clock->advance(300ms);
    settle();
    ASSERT_EQ(rig.service->groups.held.size(), 2u);
    // held[1] is the search for "new" and held[0] the first page from before it. Opening them in
    // reverse makes the older answer come last; if it were taken, the peer "none" would show up in
    // the list.
    rig.service->groups.held[1].open();
    settle();
    rig.service->groups.held[0].open();
    settle();
    ASSERT_EQ(s->members().size(), 1u);
    EXPECT_EQ(s->members()[0].peer, q("new"));
    EXPECT_FALSE(s->loading());
}

TEST(TelegramMembersScreenTest, ARefusedFirstPageShowsNoResultsAndTheErrorUntilANewSearch) {
    Rig rig;
    rig.service->groups.fail = ChatError::network;
    auto* s = rig.screen();
    EXPECT_TRUE(s->failed());
    EXPECT_TRUE(s->noResults());
    EXPECT_TRUE(s->none()->isVisible());
    EXPECT_EQ(s->none()->text(), q("No results"));
    EXPECT_FALSE(s->list()->spinner());
    EXPECT_EQ(rig.snack(), chatErrorText(AppLocalizations::of(s), ChatError::network));
    const std::size_t asks = rig.service->groups.asked.size();
    s->next();
    settle();
    EXPECT_EQ(rig.service->groups.asked.size(), asks) << "no page after a failure";
    // The failure has to be cleared before the search, since the fake checks it ahead of answer.
    // The new query is what makes the screen ask again after next() did nothing.
    rig.service->groups.fail.reset();
    rig.service->groups.answer = listOf(2);
    s->search(q("x"));
    rig.clock->advance(300ms);
    settle();
    EXPECT_FALSE(s->failed());
    EXPECT_EQ(s->members().size(), 2u);
}

TEST(TelegramMembersScreenTest, ATotalBelowWhatCameEndsThePagingWithoutASpinner) {
    Rig rig;
    rig.service->groups.answer = [](const Ask&) {
        TelegramMembers page;
        // A total that can't be true: five members come with it. The screen must go by what it
        // holds and not wait for more.
        page.total = -3;
        page.members = many(0, 5);
        return std::optional<TelegramMembers>(page);
    };
    auto* s = rig.screen();
    EXPECT_EQ(s->members().size(), 5u);
    EXPECT_FALSE(s->moreExpected());
    EXPECT_FALSE(s->list()->spinner());
}

TEST(TelegramMembersScreenTest, PickModeHandsTheTappedMemberBack) {
    Rig rig;
    rig.service->groups.answer = listOf(2);
    TelegramMembersOptions options;
    options.pick = true;
    auto* s = rig.screen(options);
    std::vector<QString> picked;
    QObject::connect(s, &TelegramMembersScreen::picked, [&](const TelegramMember& m) { picked.push_back(m.peer); });
    s->tap(s->members()[1]);
    // many() counts from 0, so the second member is peer "1".
    EXPECT_EQ(picked, std::vector<QString>{q("1")});
}

TEST(TelegramMembersScreenTest, TitlesFollowTheFilterAndTheChannel) {
    Rig rig;
    struct Case {
        TelegramMemberFilter filter;
        bool channel;
        std::optional<QString> title;
        const char* expected;
    };
    // Being a channel changes only the title of the full list, "Members" to "Subscribers"; the
    // administrators keep theirs. A title given in the options is used as it is.
    const Case cases[] = {
        {TelegramMemberFilter::all, false, std::nullopt, "Members"},
        {TelegramMemberFilter::all, true, std::nullopt, "Subscribers"},
        {TelegramMemberFilter::admins, true, std::nullopt, "Administrators"},
        {TelegramMemberFilter::banned, false, q("Removed users"), "Removed users"},
    };
    for (const Case& c : cases) {
        TelegramMembersOptions options;
        options.filter = c.filter;
        options.channel = c.channel;
        options.title = c.title;
        auto* s = rig.screen(options);
        EXPECT_EQ(s->scaffold()->title(), q(c.expected));
        // The last request belongs to the screen just pushed, since earlier cases added theirs to
        // the same list.
        EXPECT_EQ(rig.service->groups.asked.back().filter, c.filter);
        rig.stack->pop();
    }
}

TEST(TelegramMemberRowText, StatusRankAndPersonByKindOfMember) {
    const auto l10n = AppLocalizations::forLanguageTag(u"en");
    TelegramMember online = tm(q("1"), q("On"));
    online.status = TelegramMemberStatus::online;
    TelegramMember bot = tm(q("2"), q("Bot"));
    bot.bot = true;
    TelegramMember owner = tm(q("3"), q("Boss"), TelegramMemberRole::creator);
    owner.status = TelegramMemberStatus::recently;
    TelegramMember ranked = tm(q("4"), q("Ranked"), TelegramMemberRole::admin);
    ranked.rank = q("chief");
    TelegramMember own = tm(q("5"), q("Own"));
    own.mxid = q("@own:hs");
    own.level = 0;
    // The inputs of one row, then what it should show: mxid, status and accent, and the tag beside
    // the name.
    struct Case {
        TelegramMember member;
        std::optional<UserPresence> presence;
        std::optional<QString> label;
        QString mxid, status;
        bool accent;
        std::optional<QString> tag;
    };
    // A label takes the place of the status and its accent, as "restricted" does for the online
    // member. A rank such as "chief" is shown as the tag, where the creator without one gets
    // "owner". A member with an mxid of its own goes by the presence passed in, and without any
    // its status is empty.
    const Case cases[] = {
        {online, std::nullopt, std::nullopt, q("@telegram=_1:hs"), q("online"), true, std::nullopt},
        {online, std::nullopt, q("restricted"), q("@telegram=_1:hs"), q("restricted"), false, std::nullopt},
        {bot, std::nullopt, std::nullopt, q("@telegram=_2:hs"), q("bot"), false, std::nullopt},
        {owner, std::nullopt, std::nullopt, q("@telegram=_3:hs"), q("last seen recently"), false, q("owner")},
        {ranked, std::nullopt, std::nullopt, q("@telegram=_4:hs"), q("last seen a long time ago"), false, q("chief")},
        {own, UserPresence{true, std::nullopt}, std::nullopt, q("@own:hs"), q("online"), true, std::nullopt},
        {own, std::nullopt, std::nullopt, q("@own:hs"), QString(), false, std::nullopt},
    };
    for (const Case& c : cases) {
        // The last argument is the server part of ids made from a peer: "1" becomes
        // "@telegram=_1:hs". A member that has an mxid keeps it.
        const contacts::PersonTileRow row = telegramMemberRow(l10n, c.member, kNow, c.presence, c.label, q("hs"));
        EXPECT_EQ(row.person.mxid, c.mxid) << c.member.name.toStdString();
        EXPECT_EQ(row.status.text, c.status) << c.member.name.toStdString();
        EXPECT_EQ(row.status.accent, c.accent) << c.member.name.toStdString();
        EXPECT_EQ(row.tag, c.tag) << c.member.name.toStdString();
    }
}

// Sets only kind and count. Tests that need own, manage or the invite right set them on the
// result.
TelegramChatInfo groupInfo(std::optional<std::int64_t> count, TelegramChatKind kind = TelegramChatKind::supergroup) {
    TelegramChatInfo info;
    info.kind = kind;
    info.memberCount = count;
    return info;
}

TEST(TelegramMembersSectionTest, ShowsThePlainListUntilItsPageAndThenTheCountRow) {
    Rig rig;
    rig.service->groups.answer = [](const Ask& a) -> std::optional<TelegramMembers> {
        // The section asks separately for administrators and for all members, so the answer
        // depends on the filter; the 1 here is what the administrators row shows.
        if (a.filter == TelegramMemberFilter::admins) return TelegramMembers{{tm(q("9"), q("Boss"), TelegramMemberRole::creator)}, 1};
        return listOf(12345)(a);
    };
    rig.service->groups.hold = true;
    auto* s = rig.section(groupInfo(12345));
    EXPECT_NE(s->findChild<QWidget*>(q("plain-members")), nullptr);
    EXPECT_TRUE(s->findChild<QWidget*>(q("plain-members"))->isVisible()) << "the fallback while nothing came";
    // Opening one gate may lead to another request, so the loop goes on until none is held. The
    // gate is removed before settle(), and a request made meanwhile joins the end of the queue and
    // gets its turn.
    while (!rig.service->groups.held.empty()) {
        rig.service->groups.held.front().open();
        rig.service->groups.held.pop_front();
        settle();
    }
    const auto all = rig.service->groups.askedFor(TelegramMemberFilter::all);
    ASSERT_EQ(all.size(), 1u);
    // The section asks for a short page of 50, where the full screen asks for 200.
    EXPECT_EQ(all[0].limit, 50);
    ASSERT_NE(s->findChild<QWidget*>(q("tg-members")), nullptr);
    auto* row = s->findChild<SettingsRow*>(q("tg-members-all"));
    ASSERT_NE(row, nullptr);
    // The count is the total of the whole list, with its thousands set apart, not the 50 rows
    // shown. The row appears because 50 of 12345 is only a part.
    EXPECT_EQ(row->value(), q("12 345"));
    auto* admins = s->findChild<SettingsRow*>(q("tg-admins-row"));
    ASSERT_NE(admins, nullptr);
    EXPECT_EQ(admins->value(), q("1"));
    EXPECT_NE(s->findChild<QWidget*>(q("tg-members-search")), nullptr);
    EXPECT_EQ(s->findChild<QWidget*>(q("tg-add-members")), nullptr) << "not manageable";
    EXPECT_EQ(s->findChild<TelegramMemberRows*>(q("tg-member-rows"))->rows().size(), 50u);
}

TEST(TelegramMembersSectionTest, AWholePageHasNoAllRowAndAChannelNeverAsksForAdmins) {
    Rig rig;
    // All three members fit in the first page, so a row leading to the full list would add
    // nothing.
    rig.service->groups.answer = listOf(3);
    auto* s = rig.section(groupInfo(3, TelegramChatKind::channel));
    EXPECT_TRUE(rig.service->groups.askedFor(TelegramMemberFilter::admins).empty());
    EXPECT_EQ(s->findChild<QWidget*>(q("tg-members-all")), nullptr);
    EXPECT_EQ(s->findChild<QWidget*>(q("tg-admins-row")), nullptr);
    auto headers = s->findChildren<SectionHeader*>();
    ASSERT_FALSE(headers.empty());
    EXPECT_EQ(headers[0]->text(), q("Subscribers"));
}

TEST(TelegramMembersSectionTest, HiddenMembersLeaveOnlyTheAdministratorsOrNothing) {
    Rig rig;
    // Refuses the request for all members only; the one for administrators is still answered, and
    // its single row is what remains.
    rig.service->groups.failAll = ChatError::telegramMembersHidden;
    rig.service->groups.answer = [](const Ask&) {
        return std::optional<TelegramMembers>(TelegramMembers{{tm(q("9"), q("Boss"), TelegramMemberRole::creator)}, 1});
    };
    auto* s = rig.section(groupInfo(100));
    EXPECT_TRUE(s->hidden());
    ASSERT_NE(s->findChild<QWidget*>(q("tg-members-hidden")), nullptr);
    auto* rows = s->findChild<TelegramMemberRows*>(q("tg-member-rows"));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->rows().size(), 1u);
    EXPECT_FALSE(rows->isEnabled()) << "no tap or menu";

    Rig none;
    // This rig has no answer set, so the administrators come back as nullopt. With neither list to
    // show, the section has no rows and no header.
    none.service->groups.failAll = ChatError::telegramMembersHidden;
    auto* empty = none.section(groupInfo(100));
    EXPECT_EQ(empty->findChild<TelegramMemberRows*>(), nullptr);
    EXPECT_EQ(empty->findChild<SectionHeader*>(), nullptr);
}

TEST(TelegramMembersSectionTest, AnotherRefusalKeepsThePlainList) {
    Rig rig;
    // Refuses both requests with an ordinary error. Unlike the full screen, which shows a snack
    // for it, the section stays silent because the plain list is still there to use.
    rig.service->groups.fail = ChatError::network;
    auto* s = rig.section(groupInfo(10));
    EXPECT_FALSE(s->hidden());
    EXPECT_TRUE(s->findChild<QWidget*>(q("plain-members"))->isVisible());
    EXPECT_EQ(rig.snack(), QString()) << "no message";
}

// Own groups add through the add-member screen, Telegram chats through their own.
TEST(TelegramMembersSectionTest, TheAddRowNeedsAManageableChatAndTheInviteRight) {
    struct Case {
        bool manage, invite, own;
        bool shown;
    };
    // The row needs manage and invite together. Each pair of values comes once with own set and
    // once without, and own makes no difference to whether the row is shown.
    const Case cases[] = {
        {true, true, true, true},  {false, true, true, false},  {true, false, true, false},
        {true, true, false, true}, {false, true, false, false}, {true, false, false, false}};
    for (const Case& c : cases) {
        // A fresh rig for each case, so no section from an earlier case is left on the stack.
        Rig rig;
        rig.service->groups.answer = listOf(2);
        TelegramChatInfo info = groupInfo(2, TelegramChatKind::group);
        info.manage = c.manage;
        info.can.invite = c.invite;
        info.own = c.own;
        auto* s = rig.section(info);
        EXPECT_EQ(s->findChild<QWidget*>(q("tg-add-members")) != nullptr, c.shown)
            << c.manage << c.invite << c.own;
    }
}

TEST(TelegramMembersSectionTest, TheSearchRowOpensTheScreenAndItsCloseReloads) {
    Rig rig;
    rig.service->groups.answer = listOf(2);
    TelegramChatInfo info = groupInfo(2);
    // Needed for the last step: the reload on new details is checked for an own group.
    info.own = true;
    auto* s = rig.section(info);
    const std::size_t before = rig.service->groups.askedFor(TelegramMemberFilter::all).size();
    auto* screen = s->open(TelegramMemberFilter::all, true);
    settle();
    EXPECT_EQ(rig.stack->top(), screen);
    rig.stack->pop();
    // processEvents() does not reliably run deletions put off with deleteLater(), so they are
    // delivered here. The section's reload on the screen's close can then be counted after
    // settle().
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    // The screen's own page and the section's reload.
    EXPECT_EQ(rig.service->groups.askedFor(TelegramMemberFilter::all).size(), before + 2);
    s->detailsChanged();
    settle();
    EXPECT_EQ(rig.service->groups.askedFor(TelegramMemberFilter::all).size(), before + 3)
        << "an own group reloads on new details";
}

TEST(TelegramMembersSectionTest, AnOwnGroupMemberShowsItsPresenceAndFollowsIt) {
    Rig rig;
    rig.service->groups.answer = [](const Ask&) {
        TelegramMember own = tm(q("@own:hs"), q("Own"));
        own.mxid = q("@own:hs");
        own.level = 0;
        return std::optional<TelegramMembers>(TelegramMembers{{own}, 1});
    };
    TelegramChatInfo info = groupInfo(1, TelegramChatKind::group);
    info.own = true;
    auto* s = rig.section(info);
    // Looks the rows up afresh each time, as a new presence may rebuild them and a pointer kept
    // from before could then be stale.
    auto rowsOf = [s] { return s->findChild<TelegramMemberRows*>(q("tg-member-rows")); };
    ASSERT_NE(rowsOf(), nullptr);
    EXPECT_EQ(rowsOf()->rows()[0].status.text, QString()) << "nothing known yet";
    // The feed is there because the section began to watch this id when it showed the member.
    // Emitting on it must change the row from an empty status to "online" without another request
    // to the group.
    rig.service->presence.feeds[q("@own:hs")]->emit(UserPresence::onlineNow());
    settle();
    ASSERT_NE(rowsOf(), nullptr);
    EXPECT_EQ(rowsOf()->rows()[0].status.text, q("online"));
    EXPECT_TRUE(rowsOf()->rows()[0].status.accent);
}

} // namespace
} // namespace tolm::telegram_members_cases
