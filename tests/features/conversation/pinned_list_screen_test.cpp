/*
 * Feeds a pinned list screen from a hand-driven feed and checks its title, its bottom button and
 * the single result it hands back. A fake service returns one shared feed, so a test emits pins
 * into it and reads the labels right after. Each call of the screen's callback is appended to a
 * vector, which makes both the result and the number of calls visible. The last test builds the
 * screen over a page stack instead and watches the stack.
 */
#include "features/conversation/pinned_list_screen.h"

#include "data/chat_service_core.h"
#include "data/providers.h"
#include "features/chat/message_list.h"
#include "support/fake_clock.h"
#include "support/not_built.h"
#include "widgets/chat_pane.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace tolm::pinned_list_cases {
namespace {

const QString kChat = QStringLiteral("!chat:vantor.chat");
const QDateTime kNoon(QDate(2026, 3, 5), QTime(12, 0));

// A larger n is a later pin: pin(3) has the id "$3" and the time 12:03. The tests list pins with
// the newest first.
ChatMessagePtr pin(int n) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$%1").arg(n);
    m->text = QStringLiteral("pin %1").arg(n);
    m->time = kNoon.addSecs(60 * n);
    m->senderName = QStringLiteral("Ann");
    return m;
}

class FakePinned final : public NotBuiltPinnedMessage, public NotBuiltChatService {
public:
    FakePinned() {
        Answers answers;
        answers.pinnedMessages = this;
        // Registers this object as the pinned message part, so that the reference made from
        // ChatService::pinnedMessages leads back to this fake.
        answerWith(answers);
    }
    // The chat id is ignored: whoever watches gets the same feed object that the test emits into.
    FeedPtr<PinnedMessages> watchPinnedMessages(QString) override { return feed; }
    FeedPtr<PinnedMessages> feed = std::make_shared<Feed<PinnedMessages>>();
};

struct Rig {
    std::shared_ptr<FakePinned> service = std::make_shared<FakePinned>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>(kNoon);
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    ThemeScope* theme = new ThemeScope(Theme::light(true));
    // Turns null by itself when the page is deleted, so a test can ask whether the page is gone.
    QPointer<PinnedListScreen> page;
    // One entry per callback call; nullopt stands for leaving without a choice.
    std::vector<std::optional<PinnedListResult>> answers;
    Rig() {
        scope.setChild(theme);
        page = new PinnedListScreen(
            groupRef<PinnedMessageOps>(service, &ChatService::pinnedMessages), clock, kChat, true, [this](std::optional<PinnedListResult> r) { answers.push_back(r); }, theme);
        page->cover();
        scope.resize(500, 600);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
        // Lets the pending show and resize events run before a test looks at the page.
        QApplication::processEvents();
    }
    QString title() { return page->findChild<QLabel*>(QStringLiteral("pinned-list-title"))->text(); }
    QPushButton* dropAll() { return page->findChild<QPushButton*>(QStringLiteral("pinned-drop-all")); }
};

TEST(PinnedListScreen, WhileThePinsLoadItCountsNoneAndOffersOnlyHiding) {
    Rig rig;
    EXPECT_EQ(rig.title(), QStringLiteral("0 Pinned Messages"));
    EXPECT_EQ(rig.dropAll()->text(), QStringLiteral("Hide pinned messages"));
    rig.service->feed->emit(PinnedMessages{{pin(3), pin(2), pin(1)}, true});
    EXPECT_EQ(rig.title(), QStringLiteral("3 Pinned Messages"));
    EXPECT_EQ(rig.dropAll()->text(), QStringLiteral("Unpin all Messages"));
    // With one pin the title loses its number and its plural.
    rig.service->feed->emit(PinnedMessages{{pin(3)}, false});
    EXPECT_EQ(rig.title(), QStringLiteral("Pinned Message"));
}

TEST(PinnedListScreen, ATapOnAPinGoesToItOnce) {
    Rig rig;
    rig.service->feed->emit(PinnedMessages{{pin(3), pin(2)}, true});
    // The new rows need their geometry before partRect can find the bubble of "$2".
    QApplication::processEvents();
    MessageListView* list = rig.page->list();
    const auto rect = list->partRect(QStringLiteral("$2"), QStringLiteral("bubble"));
    ASSERT_TRUE(rect);
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, rect->center().toPoint());
    QApplication::processEvents();
    ASSERT_EQ(rig.answers.size(), 1u);
    EXPECT_EQ(rig.answers[0], (PinnedListResult{PinnedListResult::Kind::goTo, QStringLiteral("$2")}));
    // processEvents does not deliver deferred deletions here, so they are sent by hand before the
    // pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(rig.page.isNull()) << "the page goes";
}

TEST(PinnedListScreen, BackAndDropAllAnswerOnceEach) {
    {
        Rig rig;
        rig.page->findChild<QPushButton*>(QStringLiteral("pinned-list-back"))->click();
        ASSERT_EQ(rig.answers.size(), 1u);
        EXPECT_EQ(rig.answers[0], std::nullopt);
    }
    {
        Rig rig;
        rig.dropAll()->click();
        // The button is looked up again through the page, so the page must outlive the first
        // click; the second click must add no answer.
        rig.dropAll()->click();
        ASSERT_EQ(rig.answers.size(), 1u);
        EXPECT_EQ(rig.answers[0], (PinnedListResult{PinnedListResult::Kind::dropAll, {}}));
    }
    {
        // A page that goes without a choice answers none.
        Rig rig;
        delete rig.page.data();
        ASSERT_EQ(rig.answers.size(), 1u);
        EXPECT_EQ(rig.answers[0], std::nullopt);
    }
}

TEST(PinnedListScreen, LaidOverAChatItLeavesTheChatsPageWhereItIs) {
    auto service = std::make_shared<FakePinned>();
    auto clock = std::make_shared<test::FakeClock>(kNoon);
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    auto* theme = new ThemeScope(Theme::light(true));
    scope.setChild(theme);
    auto* stack = new PageStack(theme);
    stack->push(new QWidget);
    auto* chat = new QWidget;
    stack->push(chat, QStringLiteral("chat"));
    // The screen is a child of the chat page and is not pushed on the stack, so closing it must
    // not pop a page.
    auto* page = new PinnedListScreen(groupRef<PinnedMessageOps>(service, &ChatService::pinnedMessages), clock, kChat, false, [](std::optional<PinnedListResult>) {}, chat);
    page->cover();
    page->findChild<QPushButton*>(QStringLiteral("pinned-drop-all"))->click();
    // A pop would leave one page, with the bare bottom widget on top.
    EXPECT_EQ(stack->count(), 2) << "the chat stays open";
    EXPECT_EQ(stack->top(), chat);
}

} // namespace
} // namespace tolm::pinned_list_cases
