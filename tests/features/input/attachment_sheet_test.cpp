// The attachment sheet and its gallery preview over a fake library on fake
// time: the grid's layout and paging, choosing in order with renumbering,
// the overlay, the tabs and their results, the access questions, the long
// press that schedules, and the preview's send, choice, edits and video.

#include "features/input/attachment_sheet.h"
#include "features/input/gallery_preview.h"

#include "base/worker.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/run_task.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"
#include "support/idle_loop.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::test::attachment_sheet_cases {
namespace {

// Real PNG bytes made in memory, so the decoding code gets a picture it can read without a file on
// disk.
QByteArray pngBytes() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// Calls with the same arguments give equal items, so a test can compare a result with item(2)
// instead of keeping the original. The video flag has to match as well: in the fake library 4, 9,
// 14 and so on are videos.
GalleryItem item(int n, bool video = false) {
    GalleryItem i;
    i.id = QStringLiteral("item-%1").arg(n);
    i.video = video;
    i.width = 800;
    i.height = 600;
    i.mimeType = video ? QStringLiteral("video/mp4") : QStringLiteral("image/jpeg");
    if (video) i.duration = std::chrono::seconds(75);
    return i;
}

// A library in memory that logs the page offsets, thumbnail sides and access questions it gets. It
// answers without delay, while thumbnails are still decoded on worker threads.
class FakeGallery final : public Gallery {
public:
    explicit FakeGallery(int size = 0) {
        for (int i = 0; i < size; ++i) library.push_back(item(i, i % 5 == 4));
    }
    // Blocks until the decodes on the gallery's threads have ended.
    void awaitDecodes() { workers().drain(); }
    QCoro::Task<GalleryAccess> access() override {
        ++asked;
        // Scripted answers are used up from the front, and an empty script grants access. A rig
        // built without a script therefore starts with full access.
        const GalleryAccess a = answers.empty() ? GalleryAccess::all : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        co_return a;
    }
    QCoro::Task<std::vector<GalleryItem>> recent(int offset) override {
        offsets.push_back(offset);
        std::vector<GalleryItem> page;
        // A page ends at kGalleryPage items or at the end of the library, so an offset at or past
        // the end gives an empty page.
        for (int i = offset; i < int(library.size()) && int(page.size()) < kGalleryPage; ++i)
            page.push_back(library[std::size_t(i)]);
        co_return page;
    }
    QCoro::Task<std::optional<QByteArray>> thumbnail(GalleryItem it, int side) override {
        sides.push_back(side);
        // This item has no thumbnail, yet it stays in the library and can still be chosen.
        if (it.id == QStringLiteral("item-1")) co_return std::nullopt;  // gone
        co_return pngBytes();
    }
    QCoro::Task<std::optional<QString>> file(GalleryItem it) override {
        if (gone.count(it.id)) co_return std::nullopt;
        co_return QStringLiteral("/photos/") + it.id + (it.video ? QStringLiteral(".mp4") : QStringLiteral(".jpg"));
    }
    void openSettings() override { ++settingsOpened; }

    std::vector<GalleryItem> library;
    std::vector<GalleryAccess> answers;
    std::vector<int> offsets;
    std::vector<int> sides;
    std::set<QString> gone;
    int asked = 0;
    int settingsOpened = 0;
};

QCoro::Task<std::optional<AttachMedia>> givePreview(std::optional<AttachMedia> m) { co_return m; }
QCoro::Task<bool> giveBool(bool b) { co_return b; }

// Shows an AttachSheet whose three hooks answer from fields the test can set. The gallery is
// declared before the scope, so it is destroyed after the scope and the sheet inside it.
struct Rig {
    FakeGallery gallery;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    ThemeScope scope{Theme::light(false)};
    AttachSheet* sheet = nullptr;
    std::vector<int> previews;
    std::optional<AttachMedia> previewAnswer;
    std::vector<QString> menus;
    bool menuAnswer = true;
    int settingsAsked = 0;
    bool settingsAnswer = true;

    explicit Rig(int size, AttachOffers offers = {}, double scale = 1) : gallery(size) {
        scope.setTheme(scaledTheme(Theme::light(false), scale));
        scope.setLocale(QLocale(QLocale::English));
        scope.resize(398, 700);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
        sheet = new AttachSheet(gallery, std::move(offers), clock, &scope);
        AttachSheet::Hooks hooks;
        hooks.preview = [this](int index) {
            previews.push_back(index);
            return givePreview(previewAnswer);
        };
        hooks.scheduleMenu = [this](QString label) {
            menus.push_back(label);
            return giveBool(menuAnswer);
        };
        hooks.settings = [this] {
            ++settingsAsked;
            return giveBool(settingsAnswer);
        };
        sheet->setHooks(hooks);
        // A dialog is normally a window of its own; as a plain widget it lies inside the scope,
        // with a geometry the test controls. Changing the flags hides a widget, so show() has to
        // come afterwards.
        sheet->setWindowFlags(Qt::Widget);
        sheet->setGeometry(0, 0, 398, 700);
        sheet->show();
        // Lets the first access question and the first page go through, so a test starts with the
        // library loaded.
        settle();
    }
    void settle() { EXPECT_TRUE(test::runUntilIdle()); }
    AttachGrid* grid() const { return sheet->grid(); }
    // Takes a point in the grid's content, as tileRect() and checkRect() give it, and takes off
    // the scroll position to reach the same point in the viewport.
    void tapGrid(QPointF contentPoint) {
        const QPoint at = (contentPoint - QPointF(0, grid()->verticalScrollBar()->value())).toPoint();
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at);
        settle();
    }
    void toggle(int index) { tapGrid(grid()->checkRect(index).center()); }
    template <class W>
    W* find(const char* key) const {
        return sheet->findChild<W*>(QLatin1String(key));
    }
};

TEST(AttachSheet, TheGridLaysOutTheCameraTheBlockAndThreeColumns) {
    Rig rig(0);
    EXPECT_EQ(rig.gallery.offsets, (std::vector<int>{0}));
    EXPECT_TRUE(rig.sheet->items().empty());
    const double side = AttachGrid::sideFor(rig.grid()->viewport()->width());
    const double g = kComposerMetrics.attach.gap;
    // The camera fills the left column over two rows, with tiles 0 to 3 in the four places beside
    // it. From tile 4 on, rows have three tiles. Tile 8 is the middle one of 7, 8 and 9, with
    // three tile heights and three gaps above it.
    EXPECT_EQ(rig.grid()->cameraRect(), QRectF(g, 0, side, 2 * side + g));
    EXPECT_EQ(rig.grid()->tileRect(0), QRectF(g + side + g, 0, side, side));
    EXPECT_EQ(rig.grid()->tileRect(3), QRectF(g + 2 * (side + g), side + g, side, side));
    EXPECT_EQ(rig.grid()->tileRect(4), QRectF(g, 2 * side + 2 * g, side, side)) << "the grid starts under the block";
    EXPECT_EQ(rig.grid()->tileRect(8), QRectF(g + side + g, 3 * side + 3 * g, side, side));
    EXPECT_DOUBLE_EQ(rig.grid()->contentHeight(), 2 * side + g + g + kComposerMetrics.attach.bottomSpace)
        << "an empty library: the camera and the empty block only";
    const QRectF check = rig.grid()->checkRect(2);
    EXPECT_EQ(check.size(), QSizeF(kComposerMetrics.attach.checkTarget, kComposerMetrics.attach.checkTarget));
    EXPECT_EQ(check.topRight(), rig.grid()->tileRect(2).topRight());

    Rig three(3);
    EXPECT_EQ(three.sheet->items().size(), 3u);
    // Painting is what asks for thumbnails, so the repaint has to come before the checks.
    three.grid()->viewport()->repaint();
    EXPECT_TRUE(three.grid()->thumbnailAsked(QStringLiteral("item-2")));
    EXPECT_EQ(three.gallery.sides.front(), three.grid()->thumbnailSide());
}

TEST(AttachSheet, PagesComeInAsTheLastTwelveTilesShow) {
    Rig rig(180);  // two full pages: a third request comes back empty and ends paging
    EXPECT_EQ(rig.gallery.offsets, (std::vector<int>{0}));
    ASSERT_EQ(rig.sheet->items().size(), 90u);
    auto* bar = rig.grid()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // The next page is asked for while the last tiles are painted, so the repaint triggers the
    // request and settling brings the items in. They lengthen the scroll range, which is why the
    // bar goes to a new maximum in the next round.
    rig.grid()->viewport()->repaint();
    rig.settle();
    EXPECT_EQ(rig.gallery.offsets, (std::vector<int>{0, 90}));
    bar->setValue(bar->maximum());
    rig.grid()->viewport()->repaint();
    rig.settle();
    EXPECT_EQ(rig.gallery.offsets, (std::vector<int>{0, 90, 180}));
    bar->setValue(bar->maximum());
    rig.grid()->viewport()->repaint();
    rig.settle();
    EXPECT_EQ(rig.gallery.offsets.size(), 3u) << "a page of fewer than 90 ends paging";
    EXPECT_EQ(rig.sheet->items().size(), 180u);
}

TEST(AttachSheet, AnEndReachedAsksForMoreOnceHoweverOftenItIsPainted) {
    Rig rig(20);  // one short page: the end is in view at once
    QSignalSpy asked(rig.grid(), &AttachGrid::nearEnd);
    for (int i = 0; i < 4; ++i) {
        rig.grid()->viewport()->repaint();
        rig.settle();
    }
    // At most one and not exactly one: the rig was shown and settled before the spy was attached,
    // so the signal may already have been sent by then.
    EXPECT_LE(asked.count(), 1) << "painting the same end again asks nothing more";
    EXPECT_EQ(rig.gallery.offsets, (std::vector<int>{0}));
}

// A drag by the finger's path: each step a global point moved from the press.
void dragOn(QWidget* target, QPoint from, const std::vector<int>& steps) {
    // The path is kept in global coordinates because the sheet moves under the finger. The local
    // point is worked out as each event is sent; points fixed beforehand would mix the sheet's own
    // movement into the drag. Steps add up, so {-10, -90} ends 100 above the press.
    const QPointF start = target->mapToGlobal(QPointF(from));
    auto send = [&](QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
        QMouseEvent e(type, target->mapFromGlobal(global), global, Qt::LeftButton, buttons, {});
        QCoreApplication::sendEvent(target, &e);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    QPointF at = start;
    for (int dy : steps) {
        at += QPointF(0, dy);
        send(QEvent::MouseMove, at, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, at, Qt::NoButton);
}

TEST(AttachSheet, TheSheetIsDraggedUpThenTheGridScrollsAndDraggedDownItCloses) {
    Rig rig(180);
    QSignalSpy closed(rig.sheet, &QDialog::finished);
    rig.sheet->place(QRect(0, 0, 398, 700));
    EXPECT_EQ(rig.sheet->geometry(), QRect(0, 280, 398, 420)) << "it opens at 0.6 of the height";
    rig.settle();
    QWidget* grid = rig.grid()->viewport();
    auto* bar = rig.grid()->verticalScrollBar();

    dragOn(grid, QPoint(100, 200), {-10, -90});
    EXPECT_EQ(rig.sheet->geometry(), QRect(0, 180, 398, 520)) << "up: the sheet grows with the finger";
    EXPECT_EQ(bar->value(), 0) << "the grid waits until the sheet is whole";
    EXPECT_TRUE(rig.previews.empty()) << "a drag opens no tile";
    EXPECT_TRUE(rig.sheet->picks().picked().empty());

    // The finger goes up by 220. The sheet's top is at 180, so 180 of that opens the sheet fully
    // and the remaining 40 scrolls the grid.
    dragOn(grid, QPoint(100, 300), {-20, -200});
    EXPECT_EQ(rig.sheet->geometry(), QRect(0, 0, 398, 700));
    EXPECT_EQ(bar->value(), 40) << "what the full sheet could not take scrolls the grid";

    // The same split in reverse: of 90 downwards, 40 brings the grid back to its top and 50 lowers
    // the sheet.
    dragOn(grid, QPoint(100, 100), {20, 70});
    EXPECT_EQ(bar->value(), 0) << "down: the grid comes back to its top first";
    EXPECT_EQ(rig.sheet->geometry(), QRect(0, 50, 398, 650));
    EXPECT_EQ(closed.count(), 0);

    // The steps take the sheet's top from 50 to 150, 450 and 550. That leaves 150 of 700, less
    // than the quarter of 175, so the sheet closes as rejected and without a choice.
    dragOn(grid, QPoint(100, 100), {100, 300, 100});
    EXPECT_EQ(closed.count(), 1) << "dragged down to a quarter it closes";
    EXPECT_FALSE(rig.sheet->choice());
    EXPECT_EQ(rig.sheet->result(), QDialog::Rejected);

    Rig small(3);
    // The sheet takes 0.6 of the 600, which is 360, and its lower edge meets the window's at 620.
    small.sheet->place(QRect(10, 20, 1000, 600));
    EXPECT_EQ(small.sheet->geometry(), QRect(10 + (1000 - kComposerMetrics.attach.sheetMaxWidth) / 2, 20 + 600 - 360,
                                             kComposerMetrics.attach.sheetMaxWidth, 360))
        << "centred at its widest on a wide window";
    small.tapGrid(small.grid()->checkRect(0).center());
    EXPECT_EQ(small.sheet->picks().picked().size(), 1u) << "a tap without a drag still chooses";
}

// The caption's text, its least height and its bar's gaps follow the
// interface scale.
TEST(AttachSheet, TheCaptionFollowsTheInterfaceScale) {
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        Rig rig(3, {}, k);
        auto* caption = rig.sheet->findChild<QTextEdit*>(QStringLiteral("attach-caption"));
        ASSERT_TRUE(caption);
        EXPECT_EQ(caption->font().pixelSize(), int(std::lround(16 * k)));
        // At 1.25 this means a 20 pixel font, 15 pixels on top of the line spacing, and margins of
        // 15 on the left and 10 on the other sides. The height is rounded up so that a line of
        // text fits whole.
        EXPECT_EQ(caption->minimumHeight(), int(std::ceil(QFontMetricsF(caption->font()).lineSpacing() + 12 * k)));
        EXPECT_EQ(caption->parentWidget()->layout()->contentsMargins(),
                  QMargins(int(std::lround(12 * k)), int(std::lround(8 * k)), int(std::lround(8 * k)),
                           int(std::lround(8 * k))));
    }
}

// The rows of pixels a painted mark's number covers (its white inside the
// ring), at the interface scale k.
int numberHeight(double k) {
    const Theme theme = scaledTheme(Theme::light(false), k);
    const int side = int(std::ceil(24 * k));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter sits in a block of its own because it has to end before the image is read.
        QPainter p(&image);
        paintAttachCheck(p, QRectF(0, 0, 24 * k, 24 * k), 8, theme, k);
    }
    const QColor on = theme.colors.onAccent;
    // Start values for a search that may find nothing. Without a matching pixel the function
    // returns -side, which fails the check for more than 4 pixels at scale 1.
    int top = side;
    int bottom = -1;
    const double inside = 12 * k - 3 * k;  // within the ring
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Pixel centres farther than 9 * k from the middle are left out, so the ring cannot be
            // taken for part of the number.
            if (std::hypot(x + 0.5 - 12 * k, y + 0.5 - 12 * k) > inside) continue;
            const QColor c = image.pixelColor(x, y);
            // The differences of the three colour channels are added up. A sum over 60 is another
            // colour, which also drops edge pixels that are mostly background.
            if (std::abs(c.red() - on.red()) + std::abs(c.green() - on.green()) + std::abs(c.blue() - on.blue()) > 60)
                continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    return bottom - top + 1;
}

// The pick marks follow the interface scale: the tap area, the ring drawn in
// its corner, and the number inside, whose size was a fixed 14 px.
TEST(AttachSheet, ThePickMarksFollowTheInterfaceScale) {
    const int atOne = numberHeight(1);
    ASSERT_GT(atOne, 4);
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        Rig rig(3, {}, k);
        const QRectF tile = rig.grid()->tileRect(0);
        const QRectF check = rig.grid()->checkRect(0);
        const auto& m = kComposerMetrics.attach;
        EXPECT_DOUBLE_EQ(check.width(), m.checkTarget * k);
        EXPECT_DOUBLE_EQ(check.height(), m.checkTarget * k);
        // The area hangs from the tile's top right corner, so a larger scale makes it grow to the
        // left and downwards. The tap further down therefore goes near the lower left corner,
        // where an area of the old size would be missed.
        EXPECT_EQ(check.topRight(), tile.topRight());
        const QRectF mark = rig.grid()->markRect(0);
        EXPECT_DOUBLE_EQ(mark.width(), m.markSide * k);
        EXPECT_DOUBLE_EQ(mark.right(), check.right() - m.markInset * k);
        EXPECT_DOUBLE_EQ(mark.top(), check.top() + m.markInset * k);
        // Inside the grown area, beyond where the 100 % one ends.
        rig.tapGrid(QPointF(check.left() + 2, check.bottom() - 2));
        EXPECT_EQ(rig.sheet->picks().picked().size(), 1u) << "the tap picks";
        // Heights are counted in whole pixels, so the scaled number may be up to two pixels off.
        EXPECT_NEAR(double(numberHeight(k)), atOne * k, 2.0) << "the number grows with the ring";
    }
}

TEST(AttachSheet, ChoosingNumbersInOrderAndSendsTheChoiceWithATrimmedCaption) {
    Rig rig(6);
    auto* tabs = rig.find<QWidget>("attach-tabs");
    auto* captionBar = rig.find<QWidget>("attach-caption-bar");
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_FALSE(captionBar->isVisible());
    for (const int i : {0, 1, 2}) rig.toggle(i);
    EXPECT_FALSE(tabs->isVisible());
    EXPECT_TRUE(captionBar->isVisible());
    EXPECT_EQ(rig.find<AttachSendButton>("attach-send")->count(), 3);
    // Taking item 0 out closes the gap in the numbering: item 1 goes from 2 to 1 and item 2 from 3
    // to 2, while item 0 has no number any more.
    rig.toggle(0);
    EXPECT_EQ(rig.sheet->picks().numberOf(QStringLiteral("item-1")), 1);
    EXPECT_EQ(rig.sheet->picks().numberOf(QStringLiteral("item-2")), 2);
    EXPECT_FALSE(rig.sheet->picks().numberOf(QStringLiteral("item-0")));

    // The chosen picture shrinks over 200 ms.
    EXPECT_DOUBLE_EQ(rig.grid()->scaleOf(QStringLiteral("item-2")), 1.0);
    // Settling after the taps did not move the fake clock, which is why the scale was still 1.0.
    // Halfway through, the value is only checked to lie between the two ends, so the test does not
    // depend on the exact easing.
    rig.clock->advance(std::chrono::milliseconds(100));
    const double half = rig.grid()->scaleOf(QStringLiteral("item-2"));
    EXPECT_LT(half, 1.0);
    EXPECT_GT(half, kComposerMetrics.attach.chosenScale);
    rig.clock->advance(std::chrono::milliseconds(100));
    EXPECT_DOUBLE_EQ(rig.grid()->scaleOf(QStringLiteral("item-2")), kComposerMetrics.attach.chosenScale);

    rig.find<QTextEdit>("attach-caption")->setPlainText(QStringLiteral("   "));
    QTest::mouseClick(rig.find<AttachSendButton>("attach-send"), Qt::LeftButton);
    ASSERT_TRUE(rig.sheet->choice());
    const auto* media = std::get_if<AttachMedia>(&*rig.sheet->choice());
    ASSERT_TRUE(media);
    EXPECT_EQ(media->items, (std::vector<GalleryItem>{item(1), item(2)}));
    EXPECT_EQ(media->caption, QString()) << "a caption of spaces is empty";
    EXPECT_FALSE(media->schedule);
}

TEST(AttachSheet, TabsAndTilesCloseTheSheetWithTheirResult) {
    struct Case {
        const char* key;
        AttachOffers offers;
        AttachChoice expected;
        int width;
    };
    // The flags after the schedule label offer a poll, a location and a contact, in this order.
    // With a location or a contact the tabs are 76 wide; with just the poll they are 88.
    const Case cases[] = {
        {"attach-tab-file", {std::nullopt, true, false, false}, AttachFrom{AttachSource::file}, 88},
        {"attach-tab-poll", {std::nullopt, true, false, false}, AttachPoll{}, 88},
        {"attach-tab-location", {std::nullopt, false, true, false}, AttachLocation{}, 76},
        {"attach-tab-contact", {std::nullopt, false, false, true}, AttachContact{}, 76},
    };
    for (const Case& c : cases) {
        Rig rig(2, c.offers);
        EXPECT_EQ(rig.sheet->tabWidth(), c.width) << c.key;
        EXPECT_EQ(rig.find<QToolButton>("attach-tab-gallery")->width(), c.width);
        auto* tab = rig.find<QToolButton>(c.key);
        ASSERT_TRUE(tab) << c.key;
        tab->click();
        ASSERT_TRUE(rig.sheet->choice()) << c.key;
        EXPECT_EQ(*rig.sheet->choice(), c.expected) << c.key;
    }
    Rig plain(2);
    EXPECT_FALSE(plain.find<QToolButton>("attach-tab-poll"));
    EXPECT_FALSE(plain.find<QToolButton>("attach-tab-location"));
    plain.find<QToolButton>("attach-tab-gallery")->click();
    EXPECT_FALSE(plain.sheet->choice()) << "the gallery tab does nothing";
    plain.tapGrid(plain.grid()->cameraRect().center());
    ASSERT_TRUE(plain.sheet->choice());
    EXPECT_EQ(*plain.sheet->choice(), AttachChoice{AttachFrom{AttachSource::camera}});
}

TEST(AttachSheet, ATileOpensThePreviewWhoseSendClosesTheSheet) {
    Rig rig(6);
    // Twenty pixels left and down from the middle keeps the tap clear of the pick mark in the
    // tile's top right corner. The preview hook answers nothing here, as when the user goes back,
    // so the sheet stays open.
    rig.tapGrid(rig.grid()->tileRect(3).center() + QPointF(-20, 20));
    EXPECT_EQ(rig.previews, (std::vector<int>{3}));
    EXPECT_FALSE(rig.sheet->choice()) << "back from the preview keeps the sheet";
    rig.previewAnswer = AttachMedia{{item(5)}, QStringLiteral("hi"), false, {}};
    rig.tapGrid(rig.grid()->tileRect(5).center());
    ASSERT_TRUE(rig.sheet->choice());
    EXPECT_EQ(*rig.sheet->choice(), AttachChoice{*rig.previewAnswer});
}

TEST(AttachSheet, RefusedAccessShowsTheExplanationAndASecondRefusalOffersSettings) {
    Rig rig(4);
    EXPECT_EQ(rig.sheet->access(), GalleryAccess::all);

    Rig denied(4);
    // The rig has already asked once and been granted, so the script is set now and ask() is
    // called by hand. The first refusal just shows the button. The second, caused by the click,
    // asks about the settings and opens them because settingsAnswer is true. At the next click the
    // script is used up and access is granted.
    denied.gallery.answers = {GalleryAccess::denied, GalleryAccess::denied};
    denied.sheet->ask(false);
    denied.settle();
    EXPECT_EQ(denied.sheet->access(), GalleryAccess::denied);
    auto* allow = denied.find<QPushButton>("gallery-allow");
    ASSERT_TRUE(allow);
    EXPECT_TRUE(allow->isVisible());
    EXPECT_EQ(denied.settingsAsked, 0);
    allow->click();
    denied.settle();
    EXPECT_EQ(denied.settingsAsked, 1);
    EXPECT_EQ(denied.gallery.settingsOpened, 1);
    allow->click();
    denied.settle();
    EXPECT_EQ(denied.sheet->access(), GalleryAccess::all) << "asked again: granted now";
    EXPECT_FALSE(allow->isVisible());
}

TEST(AttachSheet, ALongPressOnSendSchedulesOnlyWithALabel) {
    for (const bool offered : {false, true}) {
        AttachOffers offers;
        if (offered) offers.schedule = QStringLiteral("Schedule Message");
        Rig rig(3, offers);
        rig.toggle(0);
        auto* send = rig.find<AttachSendButton>("attach-send");
        QTest::mousePress(send, Qt::LeftButton);
        // The hold is timed by the fake clock, so moving it by kHold with the button down makes a
        // long press without real waiting. Settling lets the menu's answer arrive before the
        // release.
        rig.clock->advance(AttachSheet::kHold);
        rig.settle();
        // Where the menu was offered, this release must not count as a plain send; the schedule
        // flag checked at the end would then be false.
        QTest::mouseRelease(send, Qt::LeftButton);
        rig.settle();
        if (!offered) {
            EXPECT_TRUE(rig.menus.empty());
            ASSERT_TRUE(rig.sheet->choice()) << "without a label the press is a plain send";
            EXPECT_FALSE(std::get<AttachMedia>(*rig.sheet->choice()).schedule);
            continue;
        }
        EXPECT_EQ(rig.menus, (std::vector<QString>{QStringLiteral("Schedule Message")}));
        ASSERT_TRUE(rig.sheet->choice());
        EXPECT_TRUE(std::get<AttachMedia>(*rig.sheet->choice()).schedule);
    }
}

// ---- The preview

QCoro::Task<std::optional<PhotoEditResult>> giveEdit(std::optional<PhotoEditResult> r) { co_return r; }

// Opens a GalleryPreview on picks that the rig owns. The preview changes these same picks, so a
// test can read the effect from them directly. The gallery and the picks are declared before the
// scope and are therefore destroyed after it.
struct PreviewRig {
    FakeGallery gallery{6};
    AttachPicks picks;
    ThemeScope scope{Theme::light(false)};
    GalleryPreview* preview = nullptr;
    std::optional<PhotoEditResult> editAnswer;
    std::vector<QString> edited;
    std::vector<QString> videos;

    explicit PreviewRig(int start) {
        scope.setLocale(QLocale(QLocale::English));
        scope.resize(390, 800);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
        preview = new GalleryPreview(gallery, gallery.library, start, picks, &scope);
        GalleryPreview::Hooks hooks;
        hooks.edit = [this](QString name, QString path, EditorTab tab) {
            // Name, path and tab go into one string, so a single comparison shows which file was
            // sent to the editor and which tab was opened.
            edited.push_back(name + QLatin1Char('|') + path + QLatin1Char('|') + editorTabName(tab));
            return giveEdit(editAnswer);
        };
        hooks.video = [this](QString path, QWidget* parent) -> QWidget* {
            videos.push_back(path);
            return new QWidget(parent);
        };
        preview->setHooks(hooks);
        preview->setWindowFlags(Qt::Widget);
        preview->setGeometry(0, 0, 390, 800);
        preview->show();
        settle();
    }
    void settle() { EXPECT_TRUE(test::runUntilIdle()); }
    template <class W>
    W* find(const QString& key) const {
        return preview->findChild<W*>(key);
    }
};

TEST(GalleryPreview, SendingWithNothingChosenSendsTheShownItem) {
    PreviewRig rig(2);
    // With nothing picked the shown item counts as the choice, so the button shows 1 and not 0.
    EXPECT_EQ(rig.preview->sendCount(), 1);
    EXPECT_EQ(rig.find<AttachSendButton>(QStringLiteral("attach-send"))->count(), 1);
    // Decoded on the gallery's thread: its answer comes on a later turn.
    ASSERT_TRUE(test::runUntilIdleWith([&] { rig.gallery.awaitDecodes(); }));
    ASSERT_TRUE(bool(rig.preview->page()->picture())) << "the shown item's picture";
    rig.find<QTextEdit>(QStringLiteral("attach-caption"))->setPlainText(QStringLiteral(" look "));
    // The caption goes into the shared picks exactly as typed, and the spaces around it are cut
    // off in the result.
    EXPECT_EQ(rig.picks.caption(), QStringLiteral(" look ")) << "the caption is the sheet's";
    rig.find<AttachSendButton>(QStringLiteral("attach-send"))->click();
    ASSERT_TRUE(rig.preview->result());
    EXPECT_EQ(rig.preview->result()->items, (std::vector<GalleryItem>{item(2)}));
    EXPECT_EQ(rig.preview->result()->caption, QStringLiteral("look"));
}

TEST(GalleryPreview, TheCircleTogglesTheItemShownAfterPaging) {
    PreviewRig rig(0);
    // The circle acts on the page in view, so after this call it picks item 2 and not item 0, with
    // which the preview was opened. Once something is picked, sending takes the picks in their
    // order.
    rig.preview->showIndex(2);
    rig.find<QAbstractButton>(QStringLiteral("gallery-preview-check"))->click();
    EXPECT_EQ(rig.picks.picked(), (std::vector<GalleryItem>{item(2)}));
    rig.preview->showIndex(3);
    rig.find<QAbstractButton>(QStringLiteral("gallery-preview-check"))->click();
    EXPECT_EQ(rig.picks.picked(), (std::vector<GalleryItem>{item(2), item(3)}));
    EXPECT_EQ(rig.find<AttachSendButton>(QStringLiteral("attach-send"))->count(), 2);
    rig.find<AttachSendButton>(QStringLiteral("attach-send"))->click();
    EXPECT_EQ(rig.preview->result()->items, (std::vector<GalleryItem>{item(2), item(3)}));
}

TEST(GalleryPreview, AnEditChoosesThePhotoAndAnEmptyResultDropsTheEdit) {
    PreviewRig rig(1);
    // The editor can end in three ways. A result with a photo stores the edit and picks the item,
    // a result without one drops the edit but keeps the pick, and no result means that the editor
    // was left.
    rig.editAnswer = PhotoEditResult{EditedPhoto{QStringLiteral("/nowhere/edited.jpg"), QStringLiteral("edited.jpg"), 10, 10}};
    rig.find<QToolButton>(QStringLiteral("gallery-preview-draw"))->click();
    rig.settle();
    EXPECT_EQ(rig.edited, (std::vector<QString>{QStringLiteral("item-1.jpg|/photos/item-1.jpg|draw")}));
    EXPECT_EQ(rig.picks.numberOf(QStringLiteral("item-1")), 1) << "an edited photo is chosen";
    ASSERT_EQ(rig.picks.edits().count(QStringLiteral("item-1")), 1u);
    EXPECT_EQ(rig.preview->page()->objectName(), QStringLiteral("gallery-preview-edited"));

    rig.editAnswer = PhotoEditResult{};
    rig.find<QToolButton>(QStringLiteral("gallery-preview-crop"))->click();
    rig.settle();
    EXPECT_EQ(rig.picks.edits().count(QStringLiteral("item-1")), 0u) << "sent unchanged: the edit is gone";
    EXPECT_EQ(rig.picks.numberOf(QStringLiteral("item-1")), 1);

    rig.editAnswer = std::nullopt;  // left the editor
    // From here file() gives no path for this item, so the preview does not get as far as the edit
    // hook and the log keeps its two entries.
    rig.gallery.gone.insert(QStringLiteral("item-1"));
    rig.find<QToolButton>(QStringLiteral("gallery-preview-text"))->click();
    rig.settle();
    EXPECT_EQ(rig.edited.size(), 2u) << "a gone file cannot be edited";
}

TEST(GalleryPreview, AVideoPageOffersPlayInsteadOfEdits) {
    PreviewRig rig(4);  // every fifth item is a video
    ASSERT_TRUE(rig.preview->current().video);
    EXPECT_FALSE(rig.find<QToolButton>(QStringLiteral("gallery-preview-crop"))->isVisible());
    EXPECT_TRUE(rig.preview->page()->playShown());
    rig.find<QToolButton>(QStringLiteral("gallery-preview-play"))->click();
    // The player needs the file's path, which the gallery gives through a task, so the event loop
    // runs before the checks.
    rig.settle();
    EXPECT_EQ(rig.videos, (std::vector<QString>{QStringLiteral("/photos/item-4.mp4")}));
    EXPECT_TRUE(rig.preview->page()->video());
    EXPECT_FALSE(rig.preview->page()->playShown());
    // Moving to another page drops the video widget, and the editing tools come back because item
    // 3 is a photo.
    rig.preview->showIndex(3);
    EXPECT_FALSE(rig.preview->page()->video()) << "another page stops the video";
    EXPECT_TRUE(rig.find<QToolButton>(QStringLiteral("gallery-preview-crop"))->isVisible());
}

} // namespace
} // namespace tolm::test::attachment_sheet_cases
