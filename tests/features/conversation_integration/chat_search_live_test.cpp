// The search inside a chat on a real home server, as the user drives it:
// the header's search, typing with the pause, the counter, the up arrow
// paging the server's further results in, and a found message shown in the
// list; the sender filter narrowing to one member's messages.
#include "support/service_rig.h"

#include "data/providers.h"
#include "features/chat/message_list.h"
#include "features/conversation/chat_search.h"
#include "features/conversation/conversation_page.h"
#include "features/conversation/conversation_screen.h"
#include "matrix_client/room.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using namespace std::chrono_literals;

namespace chat_search_live_cases {

class ChatSearchLive : public HomeserverTest {};

TEST_F(ChatSearchLive, TheSearchPagesThroughTheServersResultsAndShowsEachInTheChat) {
    ServiceRig rig(hs());
    run(rig.make().session().init());
    rig.signIn(Homeserver::uniqueLocalpart(QStringLiteral("seeker")));
    const HomeserverLogin me{rig.client().userId(), rig.accessToken(), {}};
    const auto other = hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("talker")));
    const QString chat = hs().createRoom(me, nlohmann::json{{"name", "Sky log"}, {"preset", "public_chat"}});
    hs().join(other, chat);
    // More matches than two of the server's pages hold, from two people.
    constexpr int kFound = 45;
    for (int i = 1; i <= kFound; ++i)
        hs().sendText(i % 3 ? me : other, chat, QStringLiteral("quasar sighting %1").arg(i));
    hs().sendText(me, chat, QStringLiteral("nothing else"));
    ASSERT_TRUE(rig.until([&] {
        auto room = rig.client().room(chat);
        auto last = room ? room->lastEvent() : nullptr;
        return last && last->body() == QStringLiteral("nothing else");
    }));

    std::vector<Override> overrides;
    overrides.push_back(
        chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(rig.service.get(), [](ChatService*) {})));
    overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(rig.clock)));
    auto scope = std::make_unique<ProviderScope>(std::move(overrides));
    auto* theme = new ThemeScope(Theme::light(true));
    scope->setChild(theme);
    auto* column = new QVBoxLayout(theme);
    column->setContentsMargins(0, 0, 0, 0);
    auto* screen = new ConversationScreen(conversationUsesOf(scope->container()), chat, theme);
    column->addWidget(screen);
    scope->resize(700, 800);
    scope->setAttribute(Qt::WA_DontShowOnScreen);
    scope->show();
    ASSERT_TRUE(rig.until([&] { return screen->summary() != nullptr; })) << "the chat never reached the screen";
    auto find = [&](const char* key) { return screen->findChild<QWidget*>(QLatin1String(key)); };

    // The header's search, then the query typed into its field.
    auto* open = qobject_cast<QAbstractButton*>(find("chat-search"));
    ASSERT_TRUE(open && open->isVisible());
    open->click();
    auto* field = qobject_cast<QLineEdit*>(find("chat-search-field"));
    ASSERT_TRUE(field && field->isVisible());
    QTest::keyClicks(field, QStringLiteral("quasar"));
    auto* counter = qobject_cast<QLabel*>(find("chat-search-count"));
    ChatSearchController& search = screen->searchController();
    ASSERT_TRUE(rig.until([&] { return search.searched(); }, 50ms, 30000)) << "the first page never came";
    EXPECT_EQ(search.total(), kFound) << "the server's count";
    EXPECT_EQ(counter->text(), QStringLiteral("1 of %1").arg(kFound));
    EXPECT_LT(search.found().size(), std::size_t(kFound)) << "one page, not all";
    EXPECT_EQ(search.found().front()->text, QStringLiteral("quasar sighting %1").arg(kFound)) << "newest first";
    const std::size_t firstPage = search.found().size();

    // The up arrow steps to older matches, paging the server's further
    // results in at the end of each page, through to the oldest.
    auto* up = qobject_cast<QAbstractButton*>(find("chat-search-up"));
    ASSERT_TRUE(up);
    for (int step = 1; step < kFound; ++step) {
        ASSERT_TRUE(rig.until([&] { return !search.loading() && up->isEnabled(); }, 50ms, 30000)) << step;
        up->click();
        ASSERT_TRUE(rig.until([&] { return search.position() == step; }, 50ms, 30000)) << "stuck at " << step;
        EXPECT_EQ(counter->text(), QStringLiteral("%1 of %2").arg(step + 1).arg(kFound));
    }
    EXPECT_GT(search.found().size(), firstPage) << "further pages came";
    EXPECT_EQ(search.found().size(), std::size_t(kFound));
    EXPECT_EQ(search.current()->text, QStringLiteral("quasar sighting 1"));
    EXPECT_FALSE(search.canOlder());
    // The oldest match is brought into the chat, in view.
    const QString oldest = search.current()->id;
    const auto inView = [&] {
        const auto row = screen->list()->rowRect(oldest);
        return row && row->intersects(QRectF(screen->list()->viewport()->rect())) && screen->dateJumps() == 0;
    };
    ASSERT_TRUE(rig.until(inView, 50ms, 30000)) << "the oldest match never came into view";

    // Only the other person's matches: the sender filter.
    auto bySender = search.chooseSender(SearchSender{other.userId, QStringLiteral("Talker")});
    ASSERT_TRUE(rig.until([&] { return search.searched() && !search.loading(); }, 50ms, 30000));
    for (const auto& m : search.found()) EXPECT_EQ(m->senderId, other.userId);
    EXPECT_FALSE(search.found().empty());
    scope.reset();
}

} // namespace chat_search_live_cases
