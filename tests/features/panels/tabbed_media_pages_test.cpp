#include "features/panels/tabbed_selector.h"

#include "data/providers.h"
#include "features/stickers/sticker_fakes.h"
#include "features/stickers/sticker_page.h"
#include "features/stickers/sticker_preview.h"
#include "support/settle.h"
#include "support/fake_clock.h"
#include "widgets/provider_scope.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace tolm::tabbed_media_pages_cases {

using namespace tolm::panels;

using test::settle;

// A panel on the desktop column over a fake sticker service, its sticker
// page opened.
struct Panel {
    std::shared_ptr<test::FakeStickerService> service = std::make_shared<test::FakeStickerService>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         tabbedPagesProvider.overrideWith(
                             [](Ref& ref) { return mediaTabbedPages(ref.watch(chatServiceProvider)); })}};
    TabbedSelector* selector = nullptr;

    void open(ComposeTarget target) {
        selector = new TabbedSelector(tabbedSelectorUsesOf(scope.container()), std::move(target), 0, [](bool) {});
        scope.setChild(selector);
        scope.resize(345, 600);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
        settle(6);
        ASSERT_NE(std::find(selector->tabs().begin(), selector->tabs().end(), ComposerTab::stickers),
                  selector->tabs().end());
        selector->choose(ComposerTab::stickers);
        settle(6);
    }
};

// The sticker page's art is shared by the page and its preview; the selector
// going away (the chat info page taking the column) must free it once.
TEST(TabbedMediaPagesTest, ASelectorWhoseStickerPageWasOpenedGoesAwayCleanly) {
    Panel panel;
    ComposeTarget target;
    target.roomId = QStringLiteral("!a");
    panel.open(target);
    QPointer<QWidget> page = panel.selector->page(ComposerTab::stickers);
    ASSERT_TRUE(page);
    ASSERT_TRUE(qobject_cast<StickerPage*>(page.data()));

    panel.scope.setChild(nullptr);  // deletes the selector
    settle(6);
    EXPECT_TRUE(page.isNull());
}

// A secondary click on a sticker of the panel opens one preview, whose
// "Send" sends the sticker to the target's chat once.
TEST(TabbedMediaPagesTest, ASecondaryClickOnAStickerOpensOnePreview) {
    Panel panel;
    panel.service->addPack(test::fakePack("cats", 3, QStringLiteral("Cats")), true);
    std::vector<QString> sent;
    ComposeTarget target;
    target.roomId = QStringLiteral("!a");
    target.sendSticker = [&sent](const Sticker& sticker) { sent.push_back(sticker.id); };
    panel.open(target);
    auto* page = qobject_cast<StickerPage*>(panel.selector->page(ComposerTab::stickers));
    ASSERT_TRUE(page);
    const QRectF cell = page->grid()->partRect(QStringLiteral("sticker-1"));
    ASSERT_FALSE(cell.isEmpty());
    QTest::mouseClick(page->grid()->viewport(), Qt::RightButton, {}, cell.center().toPoint());
    settle(6);
    const auto previews = panel.scope.window()->findChildren<StickerPreview*>();
    ASSERT_EQ(previews.size(), 1) << "one preview, not one behind another";
    QPushButton* send = previews.front()->row(QStringLiteral("sticker-preview-send"));
    ASSERT_TRUE(send);
    send->click();
    settle(6);
    EXPECT_EQ(sent, std::vector<QString>{QStringLiteral("1")});
    EXPECT_TRUE(panel.scope.window()->findChildren<StickerPreview*>().isEmpty()) << "nothing left over the window";
}

} // namespace tolm::tabbed_media_pages_cases
