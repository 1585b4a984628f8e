/*
 * Checks that the header title swaps its widget when the connection status changes and that it
 * reports clicks. The status comes from a feed the test emits into, and time from a fake clock, so
 * the switch needs no real waiting. The first widget must appear without a transition; the change
 * to connected must count as exactly one.
 */
#include "features/connection/connection_title_view.h"

#include "support/not_built.h"
#include "data/providers.h"
#include "support/fake_clock.h"
#include "widgets/connection_title.h"
#include "widgets/provider_scope.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::connection_title_view_rig {

using namespace std::chrono_literals;

class TitleService final : public NotBuiltSession, public NotBuiltChatService {
public:
    TitleService() {
        Answers answers;
        answers.session = this;
        answerWith(answers);
    }
    Feed<ConnectionStatus>& connectionStatus() override { return status; }
    // Begins connecting, so the first widget is the animated text and the wordmark appears only
    // after an emit.
    Feed<ConnectionStatus> status{ConnectionStatus::connecting};
};

TEST(ConnectionTitleViewTest, TheHeaderTitleFollowsTheConnection) {
    auto service = std::make_shared<TitleService>();
    auto clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    auto* view = new ConnectionTitleView(connectionTitleUses(scope.container()),
                                         [] { return new QLabel(QStringLiteral("Tolm")); }, TextStyle{});
    scope.setChild(view);
    scope.show();
    ASSERT_NE(view->switcher()->shown(), nullptr);
    EXPECT_EQ(view->switcher()->shown()->objectName(), QStringLiteral("connection-connecting"));
    EXPECT_EQ(view->switcher()->transitions(), 0) << "the first state comes without motion";
    auto* dots = qobject_cast<AnimatedEllipsisText*>(view->switcher()->shown());
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->text(), QStringLiteral("Connecting…"));

    service->status.emit(ConnectionStatus::connected);
    // Motion timed by the clock gets its 300 ms here.
    clock->advance(300ms);
    EXPECT_EQ(view->switcher()->shown()->objectName(), QStringLiteral("wordmark"));
    EXPECT_EQ(view->switcher()->transitions(), 1);

    int opened = 0;
    QObject::connect(view, &ConnectionTitleView::clicked, [&] { ++opened; });
    // With no position given, the click lands in the middle of the view.
    QTest::mouseClick(view, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

} // namespace tolm::connection_title_view_rig
