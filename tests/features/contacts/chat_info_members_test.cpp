// The members on a group's info page: a Telegram group shows the members
// section over the plain list, an own-network room the plain list with its
// add row where the user may invite, and the person tiles' status and
// pictures from presence and the avatar cache.

#include "features/chat_info/chat_info_screen.h"
#include "features/chat_info/member_list_view.h"
#include "features/telegram_manage/telegram_members.h"
#include "features/contacts/people_search.h"

#include "data/providers.h"
#include "data/verified_people.h"
#include "l10n/app_localizations.h"
#include "support/fake_clock.h"
#include "support/not_built.h"
#include "support/told.h"
#include "widgets/avatar.h"
#include "widgets/avatar_cache.h"
#include "widgets/chat_pane.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QBuffer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tolm::chat_info_members_cases {
namespace {

QString q(const char* s) { return QString::fromUtf8(s); }
const QString kRoom = QStringLiteral("!g:hs");
// One fixed moment for both the fake clock and the status facts, so nothing here depends on the
// day the tests run.
const QDateTime kNow(QDate(2026, 3, 5), QTime(12, 0));

// A fixed number of rounds and not a wait for a condition: a resumed coroutine may post work that
// only a later round delivers.
void settle(int turns = 8) {
    for (int i = 0; i < turns; ++i) QApplication::processEvents();
}

class Service final : public NotBuiltGroup, public NotBuiltTelegramGroup, public NotBuiltChatService {
public:
    // One object answers for both the group and the Telegram group parts, so a test sets up its
    // data in a single place.
    Service() {
        Answers a;
        a.groups = this;
        a.telegramGroups = this;
        answerWith(a);
    }
    // Shared by every watch whatever the chat id, so one emit reaches all watchers of the details.
    FeedPtr<std::optional<ChatDetails>> details = std::make_shared<Feed<std::optional<ChatDetails>>>();
    // Empty unless a test fills it before opening the screen; while it is empty the members
    // section is expected to be absent.
    std::optional<TelegramChatInfo> info;
    int pages = 0;
    FeedPtr<std::optional<ChatDetails>> watchChatDetails(QString) override { return details; }
    QCoro::Task<std::optional<TelegramChatInfo>> telegramChatInfo(QString, std::optional<QString>) override {
        std::optional<TelegramChatInfo> out = info;
        co_return out;
    }
    QCoro::Task<std::optional<TelegramMembers>> telegramChatMembers(QString, int, TelegramMemberFilter filter, int,
                                                                    std::optional<QString>,
                                                                    std::optional<QString>) override {
        // Requests with another filter get the same person but are not counted, so pages tells how
        // often the unfiltered list was loaded.
        if (filter == TelegramMemberFilter::all) ++pages;
        TelegramMember m;
        m.peer = q("77");
        m.name = q("Tg Person");
        co_return TelegramMembers{{m}, 1};
    }
};

// The user is at level 100 and Ann at 0 whatever the arguments. The cases thus differ only in the
// network and in canInvite, and the plain list has two members each time.
ChatDetails group(ChatNetwork network, bool canInvite) {
    ChatDetails d;
    d.chatId = kRoom;
    d.title = q("Hikers");
    d.ownUserId = q("@me:hs");
    d.ownLevel = 100;
    d.network = network;
    d.canInvite = canInvite;
    d.members = {ChatMember{q("@me:hs"), q("Me"), std::nullopt, 100, false},
                 ChatMember{q("@ann:hs"), q("Ann"), std::nullopt, 0, false}};
    return d;
}

struct Rig {
    std::shared_ptr<Service> service = std::make_shared<Service>();
    std::unique_ptr<ProviderScope> scope;
    // Borrowed pointer: the stack is a child of the theme widget, which the scope holds.
    PageStack* stack = nullptr;
    ChatInfoScreen* screen = nullptr;
    Rig() {
        ServiceAccountIds ids;
        ids.officialBot = q("@vantor=bot:hs");
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<test::FakeClock>(kNow))),
            serviceAccountsProvider.overrideWithValue(ids)});
        auto* theme = new ThemeScope(Theme::light(false));
        scope->setChild(theme);
        auto* column = new QVBoxLayout(theme);
        stack = new PageStack(theme);
        column->addWidget(stack);
        // A page at the bottom of the stack, so the info page opens over another one.
        stack->push(new QWidget, q("root"));
        scope->resize(390, 800);
        // The widgets go through show, layout and painting without a window appearing on the
        // desktop. It has to be set before show.
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
    }
    // The details enter the feed before the screen exists, so the screen must take a value that is
    // already there. The service's info has to be set before this call too, because settle lets
    // the screen's request for it finish.
    ChatInfoScreen* open(ChatDetails d) {
        service->details->emit(std::move(d));
        screen = new ChatInfoScreen(chatInfoUsesOf(scope->container(), kRoom), kRoom);
        stack->push(screen, q("chat-info"), kRoom);
        settle();
        return screen;
    }
};

TEST(ChatInfoMembersTest, ATelegramGroupShowsTheMembersSectionWithItsPage) {
    Rig rig;
    TelegramChatInfo info;
    info.kind = TelegramChatKind::supergroup;
    info.memberCount = 1;
    rig.service->info = info;
    auto* s = rig.open(group(ChatNetwork::telegram, false));
    ASSERT_NE(s->telegramMembers(), nullptr);
    EXPECT_EQ(s->telegramMembers()->objectName(), q("tg-members-") + kRoom);
    EXPECT_NE(s->findChild<QWidget*>(q("tg-members")), nullptr);
    auto* rows = s->findChild<TelegramMemberRows*>(q("tg-member-rows"));
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->members().size(), 1u);
    EXPECT_EQ(rows->members()[0].peer, q("77"));
    // A later rebuild (new details) keeps the section and its page.
    auto* section = s->telegramMembers();
    // Equal details in a new object. The comparison of pointers below shows that the same section
    // widget stayed, not merely that one with its name exists.
    rig.service->details->emit(group(ChatNetwork::telegram, false));
    settle();
    EXPECT_EQ(s->telegramMembers(), section);
    EXPECT_NE(s->findChild<QWidget*>(q("tg-members")), nullptr);
    EXPECT_EQ(rig.service->pages, 1) << "a Telegram chat does not reload on new details";
}

TEST(ChatInfoMembersTest, AnOwnGroupReloadsItsMembersOnNewDetails) {
    Rig rig;
    TelegramChatInfo info;
    // This flag is what differs from the Telegram case: the section appears as well, but new
    // details must load its members again.
    info.own = true;
    rig.service->info = info;
    auto* s = rig.open(group(ChatNetwork::vantor, true));
    ASSERT_NE(s->telegramMembers(), nullptr);
    // Taken after opening, so the test depends on the one reload that follows and not on how many
    // loads the opening needed.
    const int before = rig.service->pages;
    rig.service->details->emit(group(ChatNetwork::vantor, true));
    settle();
    EXPECT_EQ(rig.service->pages, before + 1);
}

TEST(ChatInfoMembersTest, AnOwnNetworkRoomHasThePlainListAndTheAddRowWhereTheUserMayInvite) {
    struct Case {
        ChatNetwork network;
        bool canInvite;
        bool addRow;
    };
    // The add row needs both conditions. Permission without the right network, as in the last
    // case, gives no row, and neither does the right network without permission.
    const Case cases[] = {{ChatNetwork::vantor, true, true},
                          {ChatNetwork::vantor, false, false},
                          {ChatNetwork::whatsapp, true, false}};
    for (const Case& c : cases) {
        // A fresh rig for each case, so no screen or details carry over. Its info stays empty,
        // which is why no section is expected.
        Rig rig;
        auto* s = rig.open(group(c.network, c.canInvite));
        EXPECT_EQ(s->telegramMembers(), nullptr);
        ASSERT_NE(s->members(), nullptr);
        EXPECT_EQ(s->members()->members().size(), 2u);
        EXPECT_EQ(s->findChild<QWidget*>(q("info-add-member")) != nullptr, c.addRow) << int(c.network);
    }
}

TEST(PersonStatusPresence, ThePresenceLineComesBeforeTheHandle) {
    const auto l10n = AppLocalizations::forLanguageTag(u"en");
    const Person bob{q("@bob:hs"), q("Bob"), std::nullopt, q("bob")};
    struct Case {
        std::optional<UserPresence> presence;
        QString query;
        contacts::PersonStatus expected;
    };
    // Presence wins while nothing is searched for: Bob online reads as online, with the flag set.
    // Without presence his handle is shown, and with the query bo the handle is shown even though
    // he is online.
    const Case cases[] = {
        {UserPresence::onlineNow(), QString(), {q("online"), true}},
        {std::nullopt, QString(), {q("@bob"), false}},
        {UserPresence::onlineNow(), q("bo"), {q("@bob"), false}},
    };
    for (const Case& c : cases) {
        contacts::StatusFacts facts;
        facts.presence = c.presence;
        facts.query = c.query;
        facts.now = kNow;
        EXPECT_EQ(contacts::personStatus(l10n, ServiceAccountIds{}, bob, facts), c.expected);
    }
}

// Follows one picture from the first paint, where it is missing, through fetch and decode to the
// second paint, where the row holds it.
TEST(PersonTilesPictures, ARowPaintsTheCachedPictureOfItsAvatar) {
    ThemeScope host(Theme::light(false));
    host.resize(390, 400);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    auto* column = new QVBoxLayout(&host);
    auto* tiles = new contacts::PersonTiles(&host);
    column->addWidget(tiles);
    auto cache = std::make_shared<AvatarCache>();
    QImage red(64, 64, QImage::Format_ARGB32);
    // One flat colour, stored as PNG, which loses nothing. Scaling keeps a flat colour too, so the
    // pixel at the end can be compared exactly.
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    std::vector<QString> fetched;
    // The fetch completes within the call: the bytes go into the cache before done is called, so
    // whoever done wakes finds them there. The address list shows how many times a fetch was asked
    // for.
    tiles->setAvatars(cache, [&](const QString& address, std::function<void()> done) {
        fetched.push_back(address);
        cache->put(address, png);
        done();
    });
    contacts::PersonTileRow row;
    row.person = Person{q("@ann:hs"), q("Ann"), q("mxc://hs/ann"), std::nullopt};
    tiles->setRows({row}, QString());
    host.show();
    // repaint paints at once, unlike update, so the first paint is over when the next line looks
    // at the row.
    tiles->viewport()->repaint();
    EXPECT_TRUE(tiles->rows()[0].picture.isNull()) << "the initials until the picture is decoded";
    // The tile's decode is shared by this one: its end is the awaited event.
    test::Told<bool> decoded;
    // The side must be the one the tile asks for, 46 at the same pixel ratio. A decode at another
    // size would be a separate one, and its end would say nothing about the tile's.
    cache->decode(q("mxc://hs/ann"), avatarDecodeSide(46, tiles->devicePixelRatioF()),
                  [&](std::optional<QImage> image) { decoded.tell(image.has_value()); });
    ASSERT_TRUE(decoded.waitFor(1));
    // The decoded picture is looked for only after this second paint, as the row takes it up while
    // painting or before.
    tiles->viewport()->repaint();
    EXPECT_EQ(fetched, std::vector<QString>{q("mxc://hs/ann")}) << "fetched once";
    ASSERT_FALSE(tiles->rows()[0].picture.isNull());
    EXPECT_EQ(tiles->rows()[0].picture.pixelColor(10, 10), QColor(Qt::red));
}

} // namespace
} // namespace tolm::chat_info_members_cases
