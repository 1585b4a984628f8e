/*
 * Exercises a forum's topic list twice over: as a plain function that filters and orders
 * summaries, and as a screen inside a widget tree. Chats reach the screen through a fake service
 * with one feed that the tests emit into; the provider scope hands the screen that service and a
 * fixed clock. The screen turns the emitted rows into topics, and takes its header title from the
 * forum's own row when there is one. The screen tests run the event loop after showing the tree or
 * changing its state, before they read visibility or click.
 */
#include "features/chat_list/chat_list_page.h"
#include "features/chat_list/forum_screen.h"

#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/providers.h"
#include "features/chat_list/chat_rows_view.h"
#include "features/conversation/chat_header.h"
#include "support/fake_clock.h"
#include "support/not_built.h"
#include "widgets/desktop_column_scope.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace tolm::forum_screen_cases {
namespace {

const QString kForum = QStringLiteral("!forum:vantor.chat");
// A fixed noon that the fake clock also starts at, so times such as a day ago or a minute ahead do
// not depend on when the tests run.
const QDateTime kNow(QDate(2026, 3, 5), QTime(12, 0));

// The title repeats the id, so a failed comparison names the topic directly. Passing nullopt as
// the forum makes a chat outside any forum, while leaving the argument out puts it in kForum.
ChatSummaryPtr topic(const char* id, std::optional<QDateTime> activity, bool pinned = false,
                     std::optional<QString> forum = kForum) {
    auto c = std::make_shared<ChatSummary>();
    c->id = QString::fromLatin1(id);
    c->title = QString::fromLatin1(id);
    c->forumId = std::move(forum);
    c->lastActivity = activity;
    c->isPinned = pinned;
    c->canSend = true;
    return c;
}

// Keeps the order of the input, so comparing the result checks the sorting as well as which chats
// were let in.
std::vector<QString> idsOf(const std::vector<ChatSummaryPtr>& chats) {
    std::vector<QString> out;
    for (const auto& c : chats) out.push_back(c->id);
    return out;
}

TEST(ForumScreen, TopicsArePinnedFirstThenNewestThenWithoutATime) {
    const std::vector<ChatSummaryPtr> chats{
        topic("old", kNow.addDays(-3)),
        topic("none", std::nullopt),
        topic("today", kNow),
        topic("pinned-quiet", std::nullopt, true),
        topic("elsewhere", kNow, false, QStringLiteral("!other:vantor.chat")),
        topic("plain chat", kNow, false, std::nullopt),
    };
    // Two of the six are dropped, since one names another forum and one names none. Of the rest,
    // "pinned-quiet" leads although it has no time, "today" beats "old" by three days, and "none"
    // comes last for want of a time.
    EXPECT_EQ(idsOf(forumTopicsOf(chats, kForum)),
              (std::vector<QString>{"pinned-quiet", "today", "old", "none"}));

    // A fresh draft moves a topic up by its time.
    auto drafted = std::make_shared<ChatSummary>(*topic("old", kNow.addDays(-3)));
    ChatDraft draft;
    draft.text = QStringLiteral("later");
    // One minute past the activity of "today". By last activity alone "old" would stay three days
    // behind; the draft's time is what puts it first.
    draft.time = kNow.addSecs(60);
    drafted->draft = draft;
    const std::vector<ChatSummaryPtr> withDraft{topic("today", kNow), drafted};
    EXPECT_EQ(idsOf(forumTopicsOf(withDraft, kForum)), (std::vector<QString>{"old", "today"}));
}

// Plays both the service and the chat list that the service hands out, so a test needs one object
// to feed the screen.
class FakeChats final : public NotBuiltChatList, public NotBuiltChatService {
public:
    FakeChats() {
        Answers answers;
        answers.chatList = this;
        answerWith(answers);
    }
    // Hands out the same feed on each call, so an emit on the member reaches whoever has started
    // watching.
    std::shared_ptr<ChatRowsFeed> watchChats() override { return chats; }
    std::shared_ptr<ChatRowsFeed> chats = std::make_shared<ChatRowsFeed>(chatRowKey);
};

// Builds and shows the whole tree around one screen. The screen is a plain pointer because its Qt
// parent owns it; it must not be used once the scope is gone.
struct Rig {
    std::shared_ptr<FakeChats> service = std::make_shared<FakeChats>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>(kNow);
    std::unique_ptr<ProviderScope> scope;
    ForumScreen* screen = nullptr;
    explicit Rig(std::vector<ChatSummaryPtr> chats) {
        // Emitted before the screen exists, so the screen's first rows come from the value the
        // feed already holds and not from a later change.
        service->chats->emit(ChatRows(chats.begin(), chats.end()));
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))});
        auto* theme = new ThemeScope(Theme::light(true));
        scope->setChild(theme);
        auto* column = new QVBoxLayout(theme);
        screen = new ForumScreen(forumUsesOf(scope->container()), kForum, QStringLiteral("Opened as"), theme);
        column->addWidget(screen);
        scope->resize(500, 600);
        // Lets show() mark the widgets visible without putting a window on the display. The
        // isVisible() checks need this, as a child counts as visible only when its ancestors are
        // shown too.
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
        // Runs the pending layout and update events, so that row positions and visibility are
        // settled when the constructor returns.
        QApplication::processEvents();
    }
};

TEST(ForumScreen, WithoutTopicsItSaysSoUnderTheHeader) {
    Rig rig({});
    auto* empty = rig.screen->findChild<QLabel*>(QStringLiteral("forum-empty"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("No topics currently created in this group."));
    EXPECT_FALSE(rig.screen->rows()->isVisible());
    // The forum's own row is not known: the title it was opened with.
    EXPECT_EQ(rig.screen->header()->title()->text(), QStringLiteral("Opened as"));
}

// The chat header's menu and search act on a conversation; the forum shows
// neither, with topics or without.
TEST(ForumScreen, TheHeaderOffersNoCommandsOfAChat) {
    for (const bool withTopics : {false, true}) {
        Rig rig(withTopics ? std::vector<ChatSummaryPtr>{topic("a", kNow)} : std::vector<ChatSummaryPtr>{});
        for (const char* key : {"chat-more", "chat-search", "chat-call"}) {
            auto* button = rig.screen->header()->findChild<QWidget*>(QLatin1String(key));
            // A button that was never made passes as well as one that is hidden, so the header may
            // leave it out or hide it.
            EXPECT_TRUE(!button || !button->isVisible()) << key << (withTopics ? " with topics" : "");
        }
    }
}

TEST(ForumScreen, NewTopicsSortAtOnceAndATapOpensOne) {
    Rig rig({topic("a", kNow.addDays(-1))});
    EXPECT_EQ(idsOf(rig.screen->topics()), std::vector<QString>{"a"});
    // Carries the forum's own id but no forumId. That makes it the source of the header's title
    // and keeps it out of the topics, which stay at two.
    auto forum = std::make_shared<ChatSummary>();
    forum->id = kForum;
    forum->title = QStringLiteral("Book club");
    forum->isForum = true;
    // The topics are emitted with the older one first, a at a day ago and b at noon today, so the
    // expected b, a shows sorting and not the order of arrival.
    rig.service->chats->emit(ChatRows{forum, topic("a", kNow.addDays(-1)), topic("b", kNow)});
    QApplication::processEvents();
    EXPECT_EQ(idsOf(rig.screen->topics()), (std::vector<QString>{"b", "a"}));
    EXPECT_EQ(rig.screen->header()->title()->text(), QStringLiteral("Book club"));
    EXPECT_TRUE(rig.screen->rows()->isVisible());
    QSignalSpy opened(rig.screen, &ForumScreen::openTopicRequested);
    // The top is optional because a row may not be there, so it is asserted before being read. Ten
    // pixels below it lands inside the row and not on its edge.
    const auto top = rig.screen->rows()->rowTop(QStringLiteral("b"));
    ASSERT_TRUE(top);
    QTest::mouseClick(rig.screen->rows()->viewport(), Qt::LeftButton, {}, QPoint(100, int(*top) + 10));
    QApplication::processEvents();
    ASSERT_EQ(opened.count(), 1);
    // The first argument of the first emission: the id of the tapped topic.
    EXPECT_EQ(opened.front().front().toString(), QStringLiteral("b"));
    // No menu without the topic management.
    for (const auto& e : rig.screen->rows()->entries()) EXPECT_FALSE(e.menu);
}

// Builds its own tree instead of using the rig, because a column scope has to stand between the
// theme and the screen for the header to find it.
TEST(ForumScreen, TheWayBackShowsWhileTheChatColumnStandsAlone) {
    auto service = std::make_shared<FakeChats>();
    ProviderScope scope({chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<test::FakeClock>(kNow)))});
    auto* theme = new ThemeScope(Theme::light(true));
    scope.setChild(theme);
    auto* columns = new DesktopColumnScope(theme);
    auto* column = new QVBoxLayout(columns);
    auto* screen = new ForumScreen(forumUsesOf(scope.container()), kForum, QStringLiteral("Forum"), columns);
    column->addWidget(screen);
    // Set before the tree is shown, so the first look at the back button already sees the wide
    // layout. The later call changes both the flag and the width, and the same button must appear
    // without the screen being built again.
    columns->setLayout(false, 1200, false);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    QApplication::processEvents();
    auto* back = screen->header()->findChild<QWidget*>(QStringLiteral("chat-back"));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->isVisible());
    columns->setLayout(true, 500, false);
    QApplication::processEvents();
    EXPECT_TRUE(back->isVisible());
}

} // namespace
} // namespace tolm::forum_screen_cases
