/*
 * Checks the pinned message bar at two levels. The free functions that pick a pin for a date,
 * build its preview, decide on a picture and lay out the line's segments are called with plain
 * values. The widget itself runs inside a Frame: a test passes a list of pins, an index and a busy
 * flag to setView, then reads back texts, part rectangles and button states. Motion depends on the
 * Frame's fake clock, so positions change only when a test advances it.
 */
#include "features/conversation/pinned_bar.h"

#include "base/registry/registry.h"
#include "data/providers.h"
#include "support/fake_clock.h"
#include "l10n/app_localizations.h"
#include "widgets/provider_scope.h"
#include "widgets/texts/chat_text.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace tolm::pinned_bar_cases {
namespace {

const QDateTime kNoon(QDate(2026, 3, 5), QTime(12, 0));

// A larger n is a newer message: pin(20) is sent at 12:20 and has the id $20. Only a null text
// gets the default, so an empty string passed on purpose stays empty. The default has stray spaces
// and a line break, which lets the bar tests see them collapse to "pinned text 3".
ChatMessagePtr pin(int n, MessageKind kind = MessageKind::text, QString text = {}) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$%1").arg(n);
    m->text = text.isNull() ? QStringLiteral("  pinned\n  text %1  ").arg(n) : text;
    m->kind = kind;
    m->time = kNoon.addSecs(60 * n);
    m->senderName = QStringLiteral("Ann");
    return m;
}

ChatMessagePtr withAttachment(ChatMessagePtr base, bool thumbnail, bool spoiler = false) {
    // Works on a copy, so the message passed in stays without an attachment.
    auto m = std::make_shared<ChatMessage>(*base);
    Attachment a;
    a.name = QStringLiteral("file");
    a.hasThumbnail = thumbnail;
    a.spoiler = spoiler;
    m->attachment = a;
    return m;
}

// The bar in a shown window of the light desktop theme, its motion on a fake clock.
struct Frame {
    // The clock comes before the scope because the scope's override takes it while being built. It
    // starts at noon, the moment the pins' times are counted from.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>(kNoon);
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    ThemeScope* theme = new ThemeScope(Theme::light(true));
    PinnedBar* bar = nullptr;
    Frame() {
        scope.setChild(theme);
        bar = new PinnedBar(theme);
        auto* column = new QVBoxLayout(theme);
        column->addWidget(bar);
        column->addStretch();
        scope.resize(500, 200);
        // Lets the widgets be shown and laid out without a window appearing. The show call is
        // still needed, since isVisible is false for a child whose window was never shown.
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
    }
    QPushButton* button(const char* key) { return bar->findChild<QPushButton*>(QLatin1String(key)); }
    QWidget* progress() { return bar->findChild<QWidget*>(QStringLiteral("pinned-progress")); }
};

TEST(PinnedBar, ThePinForAScrollPosition) {
    // Newest first, as in the lists given to the bar. The index found is that of the newest pin
    // not later than the date: at 12:15 the pin of 12:20 is too late, so the one of 12:10 at index
    // 2 is chosen. A date before them all falls back to the last index.
    const std::vector<ChatMessagePtr> pins{pin(30), pin(20), pin(10)};
    struct Case {
        const char* name;
        std::optional<QDateTime> date;
        int index;
    };
    const Case cases[] = {
        {"no date: the newest", std::nullopt, 0},
        {"after every pin: the newest", kNoon.addSecs(60 * 40), 0},
        {"at a pin's time: that pin", kNoon.addSecs(60 * 20), 1},
        {"between two: the older", kNoon.addSecs(60 * 15), 2},
        {"older than every pin: the oldest", kNoon, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pinnedIndexFor(pins, c.date), c.index);
    }
    // With no pins the result is still 0, which names no element, so a caller has to check for an
    // empty list before using it.
    EXPECT_EQ(pinnedIndexFor({}, kNoon), 0);
}

TEST(PinnedBar, ThePreviewIsOneLineOfTheTextOrTheKindsName) {
    const AppLocalizations l10n = AppLocalizations::forLanguageTag(u"en");
    struct Case {
        const char* name;
        ChatMessagePtr message;
        QString preview;
    };
    // The last two rows take their expected value from messagePreview, so they hold whatever its
    // wording is. A caption of nothing but spaces counts as no caption.
    const Case cases[] = {
        {"text over lines", pin(1, MessageKind::text, QStringLiteral(" one \n\n  two\nthree ")),
         QStringLiteral("one two three")},
        {"photo with a caption", pin(2, MessageKind::image, QStringLiteral("Look\n at this")),
         QStringLiteral("Look at this")},
        {"photo alone", pin(3, MessageKind::image, QStringLiteral("  ")),
         messagePreview(l10n, MessageKind::image, QStringLiteral("  "))},
        {"a sticker's text is not its preview", pin(4, MessageKind::sticker, QStringLiteral("😀")),
         messagePreview(l10n, MessageKind::sticker, QStringLiteral("😀"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pinnedPreview(l10n, *c.message), c.preview);
    }
    // A spoiler is masked, not shown.
    auto hidden = std::make_shared<ChatMessage>(*pin(5, MessageKind::text, QStringLiteral("the end")));
    // The plain text still contains the word, so this fails if the preview is taken from there
    // instead of from the html with its spoiler masked.
    hidden->html = QStringLiteral("the <span data-mx-spoiler>end</span>");
    EXPECT_FALSE(pinnedPreview(l10n, *hidden).contains(QStringLiteral("end")));
}

TEST(PinnedBar, APictureShowsForImagesAndForVideosWithAThumbnail) {
    // An image needs only an attachment, while both video kinds need a thumbnail as well. A file
    // gets no picture even with a thumbnail, and an image without an attachment gets none either.
    EXPECT_TRUE(pinnedHasPicture(*withAttachment(pin(1, MessageKind::image), false)));
    EXPECT_TRUE(pinnedHasPicture(*withAttachment(pin(1, MessageKind::video), true)));
    EXPECT_FALSE(pinnedHasPicture(*withAttachment(pin(1, MessageKind::video), false)));
    EXPECT_TRUE(pinnedHasPicture(*withAttachment(pin(1, MessageKind::roundVideo), true)));
    EXPECT_FALSE(pinnedHasPicture(*withAttachment(pin(1, MessageKind::file), true)));
    EXPECT_FALSE(pinnedHasPicture(*pin(1, MessageKind::image)));
}

TEST(PinnedBar, SegmentsFillAWindowOfThreeAtMost) {
    const QSizeF line(3, 48);
    auto heights = [&](int count, double position) {
        std::vector<double> out;
        // Each rectangle is 0.7 shorter than its slot at both ends, which leaves the gap between
        // segments. Adding 1.4 gives back the slot: 32 for one pin, 16 for two, and 32 / 3 from
        // three pins on.
        for (const auto& s : pinnedSegments(count, position, line)) out.push_back(s.rect.height() + 1.4);
        return out;
    };
    EXPECT_DOUBLE_EQ(heights(1, 0).front(), 32);
    EXPECT_DOUBLE_EQ(heights(2, 0).front(), 16);
    EXPECT_DOUBLE_EQ(heights(5, 0).front(), 32.0 / 3);
    EXPECT_TRUE(pinnedSegments(0, 0, line).empty());

    // Ten pins: the window between 8 and 40 holds three whole segments.
    auto inWindow = [&](int count, double position) {
        int n = 0;
        for (const auto& s : pinnedSegments(count, position, line))
            if (!s.active && s.rect.top() >= 8 && s.rect.bottom() <= 40) ++n;
        return n;
    };
    auto active = [&](int count, double position) {
        for (const auto& s : pinnedSegments(count, position, line))
            if (s.active) return s.rect.top() - 0.7;
        // No slot starts at a negative height, so this value makes a missing active segment fail
        // the comparison.
        return -1.0;
    };
    const double b = 32.0 / 3;
    // Positions count from the oldest pin, the reverse of the list index, so 9 is the newest of
    // ten. The slots start at 8, about 18.67 and about 29.33, and the newest belongs in the
    // lowest.
    EXPECT_NEAR(active(10, 9), 8 + 2 * b, 1e-9) << "the newest sits in the last slot";
    EXPECT_NEAR(active(10, 0), 8, 1e-9) << "the oldest sits in the first slot";
    EXPECT_NEAR(active(10, 4), 8 + b, 1e-9) << "one in the middle sits in the middle slot";
    EXPECT_EQ(inWindow(10, 9), 3);
    EXPECT_EQ(inWindow(10, 0), 3);
}

TEST(PinnedBar, OnePinHasTheCloseButtonSeveralTheListAndANumber) {
    Frame f;
    EXPECT_FALSE(f.bar->isVisible());
    EXPECT_EQ(f.bar->shownPin(), std::nullopt);

    f.bar->setView({{pin(3)}, 0, false});
    EXPECT_TRUE(f.bar->isVisible());
    EXPECT_TRUE(f.button("pinned-close")->isVisible());
    EXPECT_FALSE(f.button("pinned-list")->isVisible());
    EXPECT_EQ(f.bar->numberText(), QString());
    EXPECT_EQ(f.bar->previewText(), QStringLiteral("pinned text 3"));
    // The space between the button's right edge and the panel's, with 6 for the panel's side and
    // 36 for the button's width. It is measured while this button is the one on show.
    const int closeRight = f.bar->width() - 6 - (f.button("pinned-close")->x() + 36);

    f.bar->setView({{pin(5), pin(3)}, 1, false});
    EXPECT_EQ(f.bar->shownText(), QStringLiteral("Pinned Message #1\npinned text 3"));
    EXPECT_FALSE(f.button("pinned-close")->isVisible());
    EXPECT_TRUE(f.button("pinned-list")->isVisible());
    // The number is the count less the index, so the oldest pin is #1: here 2 - 1, and below 4 - 1
    // gives #3.
    EXPECT_EQ(f.bar->numberText(), QStringLiteral("#1"));
    const int listRight = f.bar->width() - 6 - (f.button("pinned-list")->x() + 36);
    EXPECT_EQ(closeRight, 2);
    EXPECT_EQ(listRight, 7);

    f.bar->setView({{pin(7), pin(5), pin(3), pin(1)}, 1, false});
    EXPECT_EQ(f.bar->numberText(), QStringLiteral("#3"));
    f.bar->setView({{pin(7), pin(5), pin(3), pin(1)}, 0, false});
    EXPECT_EQ(f.bar->numberText(), QString()) << "the newest never shows a number";
    EXPECT_FALSE(f.bar->partRect(QStringLiteral("pinned-number")).isValid());

    // Busy: the spinner takes the button's place.
    f.bar->setView({{pin(7), pin(5)}, 0, true});
    EXPECT_TRUE(f.progress()->isVisible());
    EXPECT_FALSE(f.button("pinned-list")->isVisible());
}

TEST(PinnedBar, TheTextsMoveOverForAPicture) {
    Frame f;
    f.bar->setView({{withAttachment(pin(1, MessageKind::video), false)}, 0, false});
    const auto& m = kConversationMetrics.pinnedBar;
    EXPECT_FALSE(f.bar->showsPicture());
    // partRect answers in the bar's coordinates, so the panel's side is taken off before comparing
    // with a metric measured from the panel.
    EXPECT_DOUBLE_EQ(f.bar->partRect(QStringLiteral("pinned-text")).left() - m.panelSide, m.textsAlone);
    f.bar->setView({{withAttachment(pin(1, MessageKind::image, QStringLiteral("cap")), false)}, 0, false});
    EXPECT_TRUE(f.bar->showsPicture());
    EXPECT_DOUBLE_EQ(f.bar->partRect(QStringLiteral("pinned-text")).left() - m.panelSide, m.textsWithPicture);
    EXPECT_EQ(f.bar->partRect(QStringLiteral("pinned-thumb")).size(), QSizeF(m.thumbSide, m.thumbSide));
}

// At 150 % the box, its gaps and both lines grow together: the lines keep
// apart and inside the rounded panel.
TEST(PinnedBar, AtAScaleTheBoxAndItsLinesGrowTogether) {
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        Frame f;
        // The bar was already built under the unscaled theme, so this also checks that it follows
        // a theme change.
        f.theme->setTheme(scaledTheme(Theme::light(true), k));
        f.bar->setView({{withAttachment(pin(1, MessageKind::image, QStringLiteral("Meet at the station at 8")), false),
                         pin(2)},
                        0, false});
        const Theme& theme = Theme::of(f.bar);
        const auto& m = kConversationMetrics.pinnedBar;
        EXPECT_EQ(f.bar->height(), std::lround((m.height + 2 * m.panelTop) * k));
        const QRectF title = f.bar->partRect(QStringLiteral("pinned-title"));
        const QRectF text = f.bar->partRect(QStringLiteral("pinned-text"));
        EXPECT_NEAR(title.height(), QFontMetricsF(theme.text.rowTitle.font()).height(), 0.01);
        EXPECT_NEAR(text.height(), QFontMetricsF(theme.text.rowSubtitle.font()).height(), 0.01);
        // Font sizes are whole pixels, and lround takes halves upwards: 14 * 1.25 is 17.5 and
        // becomes 18.
        EXPECT_EQ(theme.text.rowTitle.font().pixelSize(), std::lround(14 * k)) << "the title's size from the theme";
        EXPECT_NEAR(title.top(), (m.panelTop + m.titleTop) * k, 0.01);
        EXPECT_NEAR(text.top(), (m.panelTop + m.previewTop) * k, 0.01);
        EXPECT_NEAR(text.left(), (m.panelSide + m.textsWithPicture) * k, 0.01);
        EXPECT_NEAR(text.top() - title.top(), (m.previewTop - m.titleTop) * k, 0.01) << "the lines stay as far apart as at 100 %";
        EXPECT_LE(text.bottom(), f.bar->height() - m.panelTop * k) << "the second line is not cut off";
        EXPECT_EQ(f.bar->partRect(QStringLiteral("pinned-thumb")).size(), QSizeF(m.thumbSide * k, m.thumbSide * k));
        QPushButton* list = f.button("pinned-list");
        EXPECT_EQ(list->size(), QSize(int(std::lround(m.button * k)), int(std::lround(m.height * k))));
        // The button sits on whole pixels while the scaled metrics can be fractions, hence the
        // tolerance of one pixel.
        EXPECT_NEAR(f.bar->width() - m.panelSide * k - (list->x() + list->width()), m.buttonEndWithList * k, 1);
        EXPECT_LE(list->geometry().bottom(), f.bar->height() - m.panelTop * k);
    }
}

TEST(PinnedBar, TheButtonsAndATapReachTheOwner) {
    Frame f;
    QSignalSpy tapped(f.bar, &PinnedBar::tapped);
    QSignalSpy closed(f.bar, &PinnedBar::closeClicked);
    QSignalSpy listed(f.bar, &PinnedBar::listClicked);
    f.bar->setView({{pin(1)}, 0, false});
    f.button("pinned-close")->click();
    // This point is on the left of the bar, away from the button near the right edge, so the click
    // lands on the bar itself. It has to be the only tap counted: pressing either button must not
    // add one.
    QTest::mouseClick(f.bar, Qt::LeftButton, {}, QPoint(80, 20));
    f.bar->setView({{pin(2), pin(1)}, 0, false});
    f.button("pinned-list")->click();
    EXPECT_EQ(tapped.count(), 1);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(listed.count(), 1);
}

TEST(PinnedBar, TheLineMovesOver220msAndJumpsWhenPinsComeOrGo) {
    Frame f;
    const std::vector<ChatMessagePtr> three{pin(3), pin(2), pin(1)};
    f.bar->setView({three, 0, false});
    // The line's position is count - 1 - index: 3 - 1 - 0 is 2 here, and index 1 leads to 1.
    EXPECT_DOUBLE_EQ(f.bar->linePosition(), 2);
    f.bar->setView({three, 1, false});
    EXPECT_DOUBLE_EQ(f.bar->linePosition(), 2) << "the move starts where the line is";
    f.clock->advance(std::chrono::milliseconds(112));
    EXPECT_GT(f.bar->linePosition(), 1);
    EXPECT_LT(f.bar->linePosition(), 2);
    // Together with the 112 ms before, this passes the end of the move, where the position must be
    // exactly the target and not merely close.
    f.clock->advance(std::chrono::milliseconds(200));
    EXPECT_DOUBLE_EQ(f.bar->linePosition(), 1);
    // A pin added: no motion.
    f.bar->setView({{pin(4), pin(3), pin(2), pin(1)}, 0, false});
    // Four pins at index 0 give 3, reached from 1 without the clock moving. Adding a pin shifts
    // every position, so the old one is no starting point for a move.
    EXPECT_DOUBLE_EQ(f.bar->linePosition(), 3);
}

} // namespace
} // namespace tolm::pinned_bar_cases
