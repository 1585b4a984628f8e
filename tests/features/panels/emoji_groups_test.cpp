/*
 * Follows Telegram data from the chat list to the emoji panel, with fakes behind the chat service
 * and a clock moved by hand. Rows emitted on the fake chat list tell the providers whether there
 * are Telegram chats and on which accounts, and that decides whether the bridge is asked for emoji
 * groups and sticker sets. A typical test emits rows or advances the clock, lets events run, then
 * compares both the value and the number of asks. Later tests drive the pack notifier directly,
 * and the last two check how a custom emoji is tinted and drawn.
 */
#include "features/panels/desktop_emoji_list.h"
#include "features/panels/emoji_groups.h"
#include "features/panels/emoji_packs.h"
#include "features/panels/tabbed_selector.h"
#include "features/stickers/sticker_art.h"

#include "data/chat_exception.h"
#include "data/models.h"
#include "data/providers.h"
#include "data/telegram_chats.h"
#include "features/stickers/sticker_fakes.h"
#include "support/fake_clock.h"
#include "support/fake_folder_ops.h"
#include "support/run_task.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace tolm::emoji_groups_test_cases {

using namespace std::chrono_literals;
using namespace tolm::panels;

// The receiver is the account a bridged chat runs over. Leaving it out gives a Telegram chat whose
// account is unknown: it counts as Telegram but adds nothing to the accounts.
ChatSummaryPtr chatRow(const QString& id, ChatNetwork network, std::optional<QString> receiver = std::nullopt) {
    auto row = std::make_shared<ChatSummary>();
    row->id = id;
    row->network = network;
    row->receiver = std::move(receiver);
    return row;
}

EmojiGroup group(const QString& id, const QString& emoji) {
    return EmojiGroup{id, std::nullopt, {emoji}, QStringLiteral("Title ") + id, EmojiGroupKind::normal};
}

// Telegram's groups and sticker sets, scripted; a failure is the bridge's refusal.
class FakeTelegramLogins final : public NotBuiltNetworkLogin {
public:
    std::vector<EmojiGroup> groups;
    bool failGroups = false;
    int groupAsks = 0;
    std::map<QString, TelegramStickerSets> setsOf;  // by account, "" the bridge's default
    std::set<QString> refusing;
    std::vector<std::optional<QString>> setAsks;

    // The ask is counted before the refusal, so failed asks show in groupAsks too. Because this is
    // a coroutine, the exception is kept in the task and reaches the caller when it awaits.
    QCoro::Task<std::vector<EmojiGroup>> telegramEmojiGroups() override {
        ++groupAsks;
        if (failGroups) throw ChatException(ChatError::network);
        std::vector<EmojiGroup> out = groups;
        co_return out;
    }
    // Records the account before it can refuse, which keeps the order of asks visible to the
    // tests. An account that nobody scripted answers with default-made sets, as the map creates
    // them on lookup.
    QCoro::Task<TelegramStickerSets> telegramStickerSets(std::optional<QString> account) override {
        setAsks.push_back(account);
        const QString key = account.value_or(QString());
        if (refusing.count(key)) throw ChatException(ChatError::notAllowed);
        TelegramStickerSets out = setsOf[key];
        co_return out;
    }
};

class GroupsService final : public NotBuiltChatService {
public:
    // The answers are addresses of this object's own members, so they hold as long as the service
    // lives. The members are already built when this body runs, although they are declared below
    // it.
    GroupsService() {
        Answers answers;
        answers.chatList = &rows;
        answers.networkLogins = &telegram;
        answers.stickers = &shelf;
        answers.stickerCatalogs = &server;
        answerWith(answers);
    }
    test::FakeChatRows rows;
    FakeTelegramLogins telegram;
    test::FakeStickerShelf shelf;
    test::FakeStickerServer server;
};

// The member order matters: the container is made from the clock and the service, and keep is
// declared last so that the subscription ends before its container does.
struct Rig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<GroupsService> service = std::make_shared<GroupsService>();
    ProviderContainer container{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                                 chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))}};
    Subscription keep;

    void emitRows(const ChatRows& rows) { service->rows.feed->emit(rows); }
    // Listens, so that the provider stays and follows its inputs.
    void watchGroups() {
        keep = container.listen(emojiGroupsProvider,
                                std::function<void(const AsyncValue<std::vector<EmojiGroup>>&)>(
                                    [](const AsyncValue<std::vector<EmojiGroup>>&) {}));
    }
    // Three rounds of events let the provider's task get from ask to answer. A value still loading
    // reads as an empty list as well, so an empty result says more together with groupAsks.
    std::vector<EmojiGroup> groups() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        const auto value = container.read(emojiGroupsProvider);
        return value.value().value_or(std::vector<EmojiGroup>());
    }
};

// ---- whether the user has Telegram chats

TEST(TelegramChatsTest, FollowsTheChatListsTelegramRowsAndTheirAccounts) {
    Rig rig;
    EXPECT_FALSE(rig.container.read(hasTelegramChatsProvider)) << "no list yet";
    // There are two kinds of nothing: no value while the chat list has not arrived, and an empty
    // list once it has arrived without a Telegram row.
    EXPECT_EQ(rig.container.read(telegramChatsProvider).accounts, std::nullopt);
    const auto own = chatRow(QStringLiteral("!own"), ChatNetwork::vantor);
    const auto wa = chatRow(QStringLiteral("!wa"), ChatNetwork::whatsapp, QStringLiteral("w1"));
    rig.emitRows({own, wa});
    EXPECT_FALSE(rig.container.read(hasTelegramChatsProvider));
    EXPECT_EQ(rig.container.read(telegramChatsProvider).accounts, std::vector<QString>{}) << "known, none";

    struct Step {
        const char* what;
        ChatRows rows;
        bool any;
        std::vector<QString> accounts;
    };
    // tgB, tgBnowC and tgBleft share the id !tg1: they are one chat at three moments, first on
    // account b, then on c, then no longer Telegram. tgA and tgA2 are two chats on one account.
    const auto tgB = chatRow(QStringLiteral("!tg1"), ChatNetwork::telegram, QStringLiteral("b"));
    const auto tgA = chatRow(QStringLiteral("!tg2"), ChatNetwork::telegram, QStringLiteral("a"));
    const auto tgA2 = chatRow(QStringLiteral("!tg3"), ChatNetwork::telegram, QStringLiteral("a"));
    const auto tgNone = chatRow(QStringLiteral("!tg4"), ChatNetwork::telegram);
    const auto tgBnowC = chatRow(QStringLiteral("!tg1"), ChatNetwork::telegram, QStringLiteral("c"));
    const auto tgBleft = chatRow(QStringLiteral("!tg1"), ChatNetwork::vantor);
    // The steps run in order in one container, and each emits the whole list. Accounts come out
    // sorted and without repeats: the receivers b, a, a give {a, b}. When tgA goes, tgA2 still
    // holds account a, so the accounts stay as they were.
    const std::vector<Step> steps = {
        {"a Telegram chat arrives", {tgB, own, wa}, true, {QStringLiteral("b")}},
        {"two more, one account twice", {tgA, tgB, own, tgA2, wa}, true, {QStringLiteral("a"), QStringLiteral("b")}},
        {"a chat moves to the top", {own, tgA, tgB, tgA2, wa}, true, {QStringLiteral("a"), QStringLiteral("b")}},
        {"a row changes its account", {own, tgA, tgBnowC, tgA2, wa}, true, {QStringLiteral("a"), QStringLiteral("c")}},
        {"one of two chats of an account goes", {own, tgBnowC, tgA2, wa}, true, {QStringLiteral("a"), QStringLiteral("c")}},
        {"a chat without account", {own, tgBnowC, tgA2, wa, tgNone}, true, {QStringLiteral("a"), QStringLiteral("c")}},
        {"a row stops being Telegram", {own, tgBleft, tgA2, wa, tgNone}, true, {QStringLiteral("a")}},
        {"the last Telegram chats go", {own, tgBleft, wa}, false, {}},
    };
    for (const Step& step : steps) {
        rig.emitRows(step.rows);
        EXPECT_EQ(rig.container.read(hasTelegramChatsProvider), step.any) << step.what;
        EXPECT_EQ(rig.container.read(telegramChatsProvider).accounts, step.accounts) << step.what;
    }
}

TEST(TelegramChatsTest, AFailingListKeepsItsRowsAndWatchersHearOnlyChanges) {
    Rig rig;
    int told = 0;
    Subscription listening = rig.container.listen(hasTelegramChatsProvider,
                                                  std::function<void(const bool&)>([&](const bool&) { ++told; }));
    rig.emitRows({chatRow(QStringLiteral("!tg"), ChatNetwork::telegram)});
    EXPECT_EQ(told, 1);
    rig.emitRows({chatRow(QStringLiteral("!tg"), ChatNetwork::telegram), chatRow(QStringLiteral("!o"), ChatNetwork::vantor)});
    EXPECT_EQ(told, 1) << "still true: nothing told";
    // An error on the feed leaves the last rows in force, so the answer stays true and does not
    // fall back to having no Telegram chats.
    rig.service->rows.feed->emitError(std::make_exception_ptr(ChatException(ChatError::network)));
    EXPECT_TRUE(rig.container.read(hasTelegramChatsProvider));
}

// ---- the emoji groups

TEST(EmojiGroupsProviderTest, WithoutTelegramChatsTheBridgeIsNotAsked) {
    Rig rig;
    rig.service->telegram.groups = {group(QStringLiteral("1"), QStringLiteral("👋"))};
    rig.watchGroups();
    EXPECT_TRUE(rig.groups().empty()) << "no list yet";
    rig.emitRows({chatRow(QStringLiteral("!o"), ChatNetwork::vantor)});
    EXPECT_TRUE(rig.groups().empty());
    // The groups were scripted from the start, so the empty results above come from not asking,
    // and the count shows it.
    EXPECT_EQ(rig.service->telegram.groupAsks, 0);
    // The first Telegram chat asks; the groups come as the bridge gave them.
    rig.emitRows({chatRow(QStringLiteral("!o"), ChatNetwork::vantor), chatRow(QStringLiteral("!t"), ChatNetwork::telegram)});
    EXPECT_EQ(rig.groups(), rig.service->telegram.groups);
    EXPECT_EQ(rig.service->telegram.groupAsks, 1);
    // The last one going empties the list without asking.
    rig.emitRows({chatRow(QStringLiteral("!o"), ChatNetwork::vantor)});
    EXPECT_TRUE(rig.groups().empty());
    EXPECT_EQ(rig.service->telegram.groupAsks, 1);
}

// A refusal becomes an empty list held as a good value, and the next try waits on the fake clock.
// 59 s leave the count at 1; one more second completes the 60 and makes the second ask.
TEST(EmojiGroupsProviderTest, AFailureGivesNoGroupsForSixtySecondsThenAsksAgain) {
    Rig rig;
    rig.service->telegram.failGroups = true;
    rig.service->telegram.groups = {group(QStringLiteral("1"), QStringLiteral("👋")),
                                    group(QStringLiteral("2"), QStringLiteral("🎉"))};
    // The list arrives before the provider is watched, so the provider's first run already finds a
    // Telegram chat and asks.
    rig.emitRows({chatRow(QStringLiteral("!t"), ChatNetwork::telegram)});
    rig.watchGroups();
    EXPECT_TRUE(rig.groups().empty());
    const auto value = rig.container.read(emojiGroupsProvider);
    EXPECT_FALSE(value.hasError()) << "a refusal is no error state";
    EXPECT_EQ(rig.service->telegram.groupAsks, 1);
    // From here the bridge would answer, yet nothing may change until the 60 s are over.
    rig.service->telegram.failGroups = false;
    rig.clock->advance(59s);
    EXPECT_TRUE(rig.groups().empty());
    EXPECT_EQ(rig.service->telegram.groupAsks, 1);
    rig.clock->advance(1s);
    EXPECT_EQ(rig.groups().size(), 2u);
    EXPECT_EQ(rig.service->telegram.groupAsks, 2);
    // An answer does not ask again.
    rig.clock->advance(120s);
    EXPECT_EQ(rig.groups().size(), 2u);
    EXPECT_EQ(rig.service->telegram.groupAsks, 2);
}

// The bridge goes on refusing throughout, and the test ends on the count: a timer left over from
// the failed run would show as a second ask.
TEST(EmojiGroupsProviderTest, ARetryDroppedWithTheProviderNeverAsks) {
    Rig rig;
    rig.service->telegram.failGroups = true;
    rig.emitRows({chatRow(QStringLiteral("!t"), ChatNetwork::telegram)});
    rig.watchGroups();
    EXPECT_TRUE(rig.groups().empty());
    ASSERT_EQ(rig.service->telegram.groupAsks, 1);
    // The Telegram chats go: the failed run and its timer go with them.
    rig.emitRows({chatRow(QStringLiteral("!o"), ChatNetwork::vantor)});
    EXPECT_TRUE(rig.groups().empty());
    rig.clock->advance(60s);
    EXPECT_TRUE(rig.groups().empty());
    EXPECT_EQ(rig.service->telegram.groupAsks, 1);
}

// Takes the whole path through widgets: chat row, groups provider, selector, emoji list, search
// row. The catalog is overridden with a single entry, so the list has content of a known size.
TEST(EmojiGroupsProviderTest, TheDesktopListsSearchRowOffersTheGroups) {
    auto clock = std::make_shared<test::FakeClock>();
    auto service = std::make_shared<GroupsService>();
    service->telegram.groups = {group(QStringLiteral("11"), QStringLiteral("👋")),
                                group(QStringLiteral("12"), QStringLiteral("🎉"))};
    service->rows.feed->emit({chatRow(QStringLiteral("!t"), ChatNetwork::telegram)});
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         desktopEmojiCatalogProvider.overrideWith([](Ref&) -> QCoro::Task<EmojiCatalog> {
                             EmojiCatalog c;
                             c.categories = {EmojiCategory{QStringLiteral("smileys"), {{QStringLiteral("👋"), {}}}}};
                             co_return c;
                         })}};
    ComposeTarget target;
    target.roomId = QStringLiteral("!t");
    auto* selector = new TabbedSelector(tabbedSelectorUsesOf(scope.container()), target, 0, [](bool) {});
    scope.setChild(selector);
    scope.resize(345, 600);
    // The widgets get their show and layout events without a window appearing, so the strip can
    // report whether it would be shown.
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    // Looked up by type, because the selector builds the list itself and the test has no other
    // handle on it.
    auto* list = selector->findChild<DesktopEmojiList*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->search()->groups(), service->telegram.groups);
    EXPECT_TRUE(list->search()->stripShown());
    // Picking a group asks the list for its emoji.
    list->search()->choose(1);
    // Index 1 is the second group, id 12, so the query holds that group's one emoji.
    EXPECT_EQ(list->query(), EmojiQuery::ofGroup(service->telegram.groups[1]));
    EXPECT_EQ(list->query().words, QStringList{QStringLiteral("🎉")});
}

// The notifier goes while a pack is asked: the answer that comes after
// ends the refresh without touching the notifier.
TEST(EmojiPacksAccountsTest, ANotifierDroppedWhileAPackIsAskedIsNotTouchedByTheLateAnswer) {
    auto service = std::make_shared<GroupsService>();
    auto clock = std::make_shared<test::FakeClock>();
    service->shelf.shelf.emoji = {QStringLiteral("Cats")};
    service->server.packs[QStringLiteral("cats")] = test::fakePack(QStringLiteral("Cats"), 1);
    test::Gate gate;
    // The server gets a copy of the gate, and opening the local one below still has to release the
    // held ask: the copies share their state.
    service->server.hold = gate;
    // On the heap, so that the test can end the notifier's life in the middle of a request.
    auto notifier = std::make_unique<EmojiPacksNotifier>(service, clock);
    notifier->refreshSoon();
    QApplication::processEvents();
    // Makes sure the ask is under way; without it the reset below would drop an idle notifier and
    // prove nothing.
    ASSERT_EQ(service->server.packAsks, 1);
    notifier.reset();
    gate.open();
    QApplication::processEvents();
    EXPECT_EQ(service->server.packAsks, 1);
}

// ---- Telegram accounts other than the bridge's default

TEST(EmojiPacksAccountsTest, TwoAccountsAreAskedEachAndKeepTheirOwnPremium) {
    auto service = std::make_shared<GroupsService>();
    auto clock = std::make_shared<test::FakeClock>();
    TelegramStickerSets a;
    a.premium = true;
    // The first flag of an installed set marks it as an emoji set; "plain" has false there and is
    // not imported. Cats and cats differ in letter case alone and count as one set.
    a.installed = {{QStringLiteral("Cats"), {}, 1, true, false}, {QStringLiteral("plain"), {}, 1, false, false}};
    TelegramStickerSets b;
    b.premium = false;
    b.installed = {{QStringLiteral("cats"), {}, 1, true, false}, {QStringLiteral("Dogs"), {}, 1, true, false}};
    service->telegram.setsOf[QStringLiteral("a")] = a;
    service->telegram.setsOf[QStringLiteral("b")] = b;
    for (const char* name : {"Cats", "Dogs"})
        service->server.packs[QString::fromLatin1(name).toLower()] = test::fakePack(QString::fromLatin1(name), 1);
    EmojiPacksNotifier notifier(service, clock);
    // The accounts are set before the note that Telegram chats exist: with none known the ask
    // would go to the bridge's default, as the next test shows.
    notifier.setTelegramAccounts({QStringLiteral("a"), QStringLiteral("b")});
    notifier.noteTelegramChats();
    QApplication::processEvents();
    test::run(notifier.refresh());
    EXPECT_EQ(service->telegram.setAsks,
              (std::vector<std::optional<QString>>{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(service->server.adds, (std::vector<QString>{QStringLiteral("Cats"), QStringLiteral("Dogs")}))
        << "one name per set, in the form the first account gave";
    // telegramPremium holds the first answer, while premiumByAccount keeps the accounts apart. The
    // allowed check has to go by the second one, or b would pass on a's premium.
    const EmojiPacks& state = notifier.state();
    EXPECT_EQ(state.telegramPremium, std::optional<bool>(true)) << "the first answer's";
    EXPECT_EQ(state.premiumByAccount, (std::map<QString, bool>{{QStringLiteral("a"), true}, {QStringLiteral("b"), false}}));
    EXPECT_TRUE(customEmojiAllowed(CustomEmojiUse::telegram, state, QStringLiteral("a")));
    EXPECT_FALSE(customEmojiAllowed(CustomEmojiUse::telegram, state, QStringLiteral("b")));
}

TEST(EmojiPacksAccountsTest, ARefusedAccountIsSkippedAndOneAccountAsksTheDefault) {
    struct Case {
        const char* what;
        std::vector<QString> accounts;
        std::set<QString> refusing;
        std::vector<std::optional<QString>> asked;
        std::optional<bool> premium;
        std::map<QString, bool> byAccount;
    };
    // With one account there is nothing to tell apart, so the default is asked and the by-account
    // map stays empty. In the third case the false can come from b alone, since a and the default
    // are both scripted as true.
    const std::vector<Case> cases = {
        {"one account: the bridge's default", {QStringLiteral("a")}, {}, {std::nullopt}, true, {}},
        {"none known yet: the default", {}, {}, {std::nullopt}, true, {}},
        {"the first of two refuses", {QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("a")},
         {QStringLiteral("a"), QStringLiteral("b")}, false, {{QStringLiteral("b"), false}}},
        {"every account refuses: premium stays unknown", {QStringLiteral("a"), QStringLiteral("b")},
         {QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("a"), QStringLiteral("b")}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        // Service and notifier are made anew for each case, because the record of asks and the
        // premium answers must start empty.
        auto service = std::make_shared<GroupsService>();
        auto clock = std::make_shared<test::FakeClock>();
        service->telegram.setsOf[QString()].premium = true;
        service->telegram.setsOf[QStringLiteral("a")].premium = true;
        service->telegram.setsOf[QStringLiteral("b")].premium = false;
        service->telegram.refusing = c.refusing;
        EmojiPacksNotifier notifier(service, clock);
        notifier.setTelegramAccounts(c.accounts);
        notifier.noteTelegramChats();
        QApplication::processEvents();
        test::run(notifier.refresh());
        EXPECT_EQ(service->telegram.setAsks, c.asked) << c.what;
        EXPECT_EQ(notifier.state().telegramPremium, c.premium) << c.what;
        EXPECT_EQ(notifier.state().premiumByAccount, c.byAccount) << c.what;
    }
}

TEST(EmojiPacksAccountsTest, TheProviderTakesTelegramOnceTheChatListHasTelegramChats) {
    Rig rig;
    rig.service->telegram.setsOf[QStringLiteral("x")].premium = true;
    rig.service->telegram.setsOf[QStringLiteral("y")].premium = false;
    // The callback does nothing; listening is what starts the provider and keeps it following the
    // chat list.
    Subscription keep = rig.container.listen(emojiPacksProvider, std::function<void(const EmojiPacks&)>([](const EmojiPacks&) {}));
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_TRUE(rig.service->telegram.setAsks.empty()) << "no Telegram chats";
    // Two accounts in one emission, so the provider must ask both by name. With a single one it
    // would ask the bridge's default instead.
    rig.emitRows({chatRow(QStringLiteral("!1"), ChatNetwork::telegram, QStringLiteral("x")),
                  chatRow(QStringLiteral("!2"), ChatNetwork::telegram, QStringLiteral("y"))});
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(rig.service->telegram.setAsks,
              (std::vector<std::optional<QString>>{QStringLiteral("x"), QStringLiteral("y")}));
    const EmojiPacks packs = rig.container.read(emojiPacksProvider);
    EXPECT_EQ(packs.telegramPremiumFor(QStringLiteral("x")), std::optional<bool>(true));
    EXPECT_EQ(packs.telegramPremiumFor(QStringLiteral("y")), std::optional<bool>(false));
}

// ---- emoji drawn in one colour

TEST(EmojiTintTest, ATintKeepsTheShapeAndTakesTheColour) {
    QImage picture(4, 4, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    picture.setPixelColor(1, 1, QColor(255, 0, 0));
    // Half transparent, to show that the tint takes its alpha from the picture and its colour from
    // the ink.
    picture.setPixelColor(2, 2, QColor(0, 255, 0, 128));
    const QColor ink(10, 20, 30);
    const QImage tinted = tintedImage(picture, ink);
    EXPECT_EQ(tinted.pixelColor(0, 0).alpha(), 0) << "transparent stays so";
    EXPECT_EQ(tinted.pixelColor(1, 1), ink);
    const QColor half = tinted.pixelColor(2, 2);
    // The tolerances allow for premultiplied storage: red 10 at alpha 128 is kept as about 10 ×
    // 128 / 255 = 5 and scaled up again when read, so a channel can come back slightly off.
    EXPECT_NEAR(half.alpha(), 128, 1);
    EXPECT_NEAR(half.red(), 10, 2);
    EXPECT_NEAR(half.blue(), 30, 2);
}

TEST(EmojiTintTest, ACustomEmojiWithoutAddressShowsItsEmoji) {
    Sticker none;
    none.emoji = QStringLiteral("🐱");
    EXPECT_EQ(panelStickerFile(none), std::nullopt) << "nothing to fetch";
    Sticker some = none;
    some.mxc = QStringLiteral("mxc://hs/cat");
    EXPECT_EQ(panelStickerFile(some), std::optional<QString>(QStringLiteral("mxc://hs/cat")));
    // The art gets nothing to fetch or load with, so what it paints has to come from the sticker's
    // own emoji.
    StickerArt art({}, nullptr, nullptr, nullptr, nullptr);
    QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    art.paint(painter, none, QRectF(0, 0, 40, 40), Theme::of(nullptr));
    // The pixels are not compared, since drawn text depends on the fonts installed; what the art
    // reports as shown is enough.
    EXPECT_EQ(art.shown(none), StickerArt::Shown::emoji);
}

} // namespace tolm::emoji_groups_test_cases
