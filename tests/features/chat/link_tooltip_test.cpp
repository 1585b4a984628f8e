/*
 * Checks the box that shows a link's address near the pointer, first through a real message list
 * and then on the tooltip object alone. A hover starts a wait, and a fake clock moved by hand ends
 * it after 1000 ms, so no test sleeps. The list tests cover where the box appears and what cancels
 * it. The direct tests cover scaled themes, a second show while a box is up, and the death of the
 * widget it was shown for. In each test the hover or show has to come before the clock is
 * advanced.
 */
#include "features/chat/bubble_list_view.h"
#include "widgets/link_tooltip.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include "support/fake_clock.h"
#include "widgets/theme/widgets_metrics.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::link_tooltip_test {

using namespace std::chrono_literals;
using bubble::BubbleListView;
using bubble::RunFlags;

// The scope is the parent and owner of the list, so the raw pointer is valid as long as the rig
// is. The clock is shared with the list, and tests move it to make the tooltip due.
struct TooltipRig {
    explicit TooltipRig(const Theme& theme = Theme::light(true)) : scope(theme) {
        scope.resize(700, 500);
        list = new BubbleListView(&scope);
        list->resize(700, 500);
        list->setWindowSize(QSizeF(1200, 800));
        list->setClock(clock);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
    }
    void add(const QString& text, std::optional<QString> html) {
        ChatMessage m;
        m.id = QStringLiteral("$m%1").arg(++count);
        m.senderId = QStringLiteral("@ann:vantor.chat");
        m.senderName = QStringLiteral("Ann");
        m.text = text;
        m.html = std::move(html);
        m.time = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
        list->addMessage({m}, RunFlags{});
    }
    // Near the start of the row's text, where its link begins.
    QPoint textStart(std::size_t row) {
        // Called for its effect before the row's rect and top are read; the height itself is not
        // used.
        list->contentHeight();
        const QRectF rect = list->messageRowAt(row)->layout().rect(QStringLiteral("text"));
        return QPointF(rect.left() + 6, rect.top() + list->rowTop(row) + 8).toPoint();
    }
    void hover(QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(list->viewport()->mapToGlobal(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
    }
    // Gives null both when there is no entry and when one exists but is hidden, so tests can treat
    // the two alike.
    LinkTooltipEntry* shown() {
        LinkTooltipEntry* e = list->linkTooltip().entry();
        return e && e->isVisible() ? e : nullptr;
    }

    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    ThemeScope scope;
    BubbleListView* list = nullptr;
    int count = 0;
};

const QString kAddress = QStringLiteral("https://example.org/the/real/place");

TEST(LinkTooltipTest, TheAddressOfAHiddenLinkFloatsUnderThePointerAfterASecond) {
    TooltipRig rig;
    rig.add(QStringLiteral("this page and more words"),
            QStringLiteral("<a href=\"") + kAddress + QStringLiteral("\">this page</a> and more words"));
    const QPoint on = rig.textStart(0);
    rig.hover(on);
    EXPECT_TRUE(rig.list->linkTooltip().waiting());
    // Stops one millisecond short, and the next step of 1 ms reaches exactly 1000, which pins the
    // delay from both sides.
    rig.clock->advance(999ms);
    EXPECT_FALSE(rig.shown()) << "not before a second";
    rig.clock->advance(1ms);
    LinkTooltipEntry* entry = rig.shown();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->objectName(), QStringLiteral("link-tooltip"));
    EXPECT_EQ(entry->text(), kAddress);
    // The scope has no parent, so window() is the scope itself and the entry's position is in the
    // scope's coordinates.
    EXPECT_EQ(entry->parentWidget(), rig.scope.window()) << "in the root overlay";
    // A box that took mouse events could come between the pointer and the link and end the hover
    // that opened it.
    EXPECT_TRUE(entry->testAttribute(Qt::WA_TransparentForMouseEvents)) << "it never takes the hover";
    // Goes from viewport to global to scope coordinates, to compare with the entry's position in
    // the same system.
    const QPoint pointer = rig.scope.mapFromGlobal(rig.list->viewport()->mapToGlobal(on));
    EXPECT_EQ(entry->pos(), QPoint(pointer.x(), pointer.y() + kWidgetsMetrics.linkTooltip.belowPointer));
    EXPECT_LE(entry->width(), kWidgetsMetrics.linkTooltip.maxWidth);
    EXPECT_FALSE(rig.list->shownTooltip() == kAddress) << "not the plain system tooltip as well";

    // Leaving the link takes it away.
    rig.hover(QPoint(690, 490));
    EXPECT_FALSE(rig.shown());
}

TEST(LinkTooltipTest, WhatShowsNoTooltip) {
    struct Case {
        const char* what;
        QString text;
        std::optional<QString> html;
        bool leaveEarly;
        bool press;
    };
    const std::vector<Case> cases = {
        {"a link that shows its own address", kAddress + QStringLiteral(" is here"), std::nullopt, false, false},
        {"the pointer leaves before a second", QStringLiteral("this page and more"),
         QStringLiteral("<a href=\"") + kAddress + QStringLiteral("\">this page</a> and more"), true, false},
        {"the link is opened", QStringLiteral("this page and more"),
         QStringLiteral("<a href=\"") + kAddress + QStringLiteral("\">this page</a> and more"), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TooltipRig rig;
        rig.add(c.text, c.html);
        const QPoint on = rig.textStart(0);
        rig.hover(on);
        rig.clock->advance(500ms);
        if (c.leaveEarly) rig.hover(QPoint(690, 490));
        if (c.press) QTest::mousePress(rig.list->viewport(), Qt::LeftButton, {}, on);
        // Makes 1500 ms since the hover and a full 1000 since the leave or press, so a wait that
        // was merely restarted by either would show up here too.
        rig.clock->advance(1000ms);
        EXPECT_FALSE(rig.shown());
        EXPECT_FALSE(rig.list->linkTooltip().waiting());
        // Released after the checks, so they see the effect of the press alone; the release then
        // ends the click before the rig goes.
        if (c.press) QTest::mouseRelease(rig.list->viewport(), Qt::LeftButton, {}, on);
    }
}

TEST(LinkTooltipTest, ALongAddressWrapsInsideTheBoxAtEveryScale) {
    // 20 characters and 300 more without a space, so the text can stay within the width only by
    // breaking inside a word.
    const QString longAddress = QStringLiteral("https://example.org/") + QString(300, u'a');
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        ThemeScope scope(scaledTheme(Theme::light(true), k));
        scope.resize(900, 600);
        auto* text = new QWidget(&scope);
        text->resize(200, 40);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
        auto clock = std::make_shared<test::FakeClock>();
        // Declared after the scope, so it is destroyed first, while the scope's widgets still
        // exist.
        LinkTooltip tooltip(clock);
        tooltip.show(text, longAddress, scope.mapToGlobal(QPoint(10, 10)));
        clock->advance(1000ms);
        ASSERT_TRUE(tooltip.entry());
        // The scaled limit is rounded up, since a widget's width is a whole number: 401.25 would
        // allow 402.
        EXPECT_LE(tooltip.entry()->width(), int(std::ceil(kWidgetsMetrics.linkTooltip.maxWidth * k)));
        // The bounds come to 30, 37 and 45 for the three scales, as int() cuts 37.5 down.
        EXPECT_GT(tooltip.entry()->height(), int(30 * k)) << "several lines";
        // The global point given to show() comes back as (10, 10) in the scope, and only the drop
        // below the pointer grows with the scale.
        EXPECT_EQ(tooltip.entry()->pos(), QPoint(10, 10 + int(std::lround(kWidgetsMetrics.linkTooltip.belowPointer * k))));
        // A second show passes through idle: one entry at most.
        tooltip.show(text, QStringLiteral("https://example.org/b"), scope.mapToGlobal(QPoint(10, 10)));
        // The new address has to wait its own second, and the old box is not kept up meanwhile.
        EXPECT_FALSE(tooltip.entry());
        clock->advance(1000ms);
        int visible = 0;
        // Searches the scope by object name instead of asking the tooltip, which knows one entry
        // and could not reveal a leftover. Hidden ones are not counted.
        for (QWidget* e : scope.findChildren<QWidget*>(QStringLiteral("link-tooltip"))) visible += e->isVisible() ? 1 : 0;
        EXPECT_EQ(visible, 1) << "the old entry is gone";
        EXPECT_EQ(tooltip.entry()->text(), QStringLiteral("https://example.org/b"));
    }
}

TEST(LinkTooltipTest, NothingWhenTheMessageTextIsGone) {
    ThemeScope scope(Theme::light(true));
    scope.resize(400, 300);
    auto* text = new QWidget(&scope);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    auto clock = std::make_shared<test::FakeClock>();
    LinkTooltip tooltip(clock);
    tooltip.show(text, kAddress, scope.mapToGlobal(QPoint(5, 5)));
    // Deleted in the middle of the wait, so the tooltip holds a widget that no longer exists when
    // its time comes. Deleting a child also takes it off its parent's list, so the scope will not
    // delete it again.
    delete text;
    clock->advance(1000ms);
    EXPECT_FALSE(tooltip.entry());
    // The wait must be over as well, not just without a box.
    EXPECT_FALSE(tooltip.waiting());
}

} // namespace tolm::link_tooltip_test
