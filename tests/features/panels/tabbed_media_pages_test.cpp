#include "features/panels/tabbed_selector.h"

#include "data/providers.h"
#include "features/stickers/sticker_fakes.h"
#include "features/stickers/sticker_page.h"
#include "support/settle.h"
#include "support/fake_clock.h"
#include "widgets/provider_scope.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>

#include <gtest/gtest.h>

namespace tolm::tabbed_media_pages_cases {

using namespace tolm::panels;

using test::settle;

// The sticker page's art is shared by the page and its preview; the selector
// going away (the chat info page taking the column) must free it once.
TEST(TabbedMediaPagesTest, ASelectorWhoseStickerPageWasOpenedGoesAwayCleanly) {
    auto service = std::make_shared<test::FakeStickerService>();
    auto clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         tabbedPagesProvider.overrideWith(
                             [](Ref& ref) { return mediaTabbedPages(ref.watch(chatServiceProvider)); })}};
    ComposeTarget target;
    target.roomId = QStringLiteral("!a");
    auto* selector = new TabbedSelector(scope.container(), target, 0, [](bool) {});
    scope.setChild(selector);
    scope.resize(345, 600);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    settle(6);
    ASSERT_NE(std::find(selector->tabs().begin(), selector->tabs().end(), ComposerTab::stickers), selector->tabs().end());
    selector->choose(ComposerTab::stickers);
    settle(6);
    QPointer<QWidget> page = selector->page(ComposerTab::stickers);
    ASSERT_TRUE(page);
    ASSERT_TRUE(qobject_cast<StickerPage*>(page.data()));

    scope.setChild(nullptr);  // deletes the selector
    settle(6);
    EXPECT_TRUE(page.isNull());
}

} // namespace tolm::tabbed_media_pages_cases
