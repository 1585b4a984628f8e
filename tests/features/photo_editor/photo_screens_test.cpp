/*
 * Runs the avatar crop screen and the photo editor on plain generated pictures, with a scripted
 * store in place of decoding and writing files. The tests click buttons by object name or call the
 * screens and their canvas directly, then read the crop, the edit, the history and the result.
 * Saving is asynchronous: the store answers after a short real timer, so a test sees the saving
 * state right after Done and the outcome after screensSettle. The editor tests share a fixture
 * that opens a fresh 1200 by 800 picture on the crop tab.
 */
#include "data/photo/photo_render.h"
#include "features/photo_editor/avatar_crop_screen.h"
#include "features/photo_editor/photo_editor_canvas.h"
#include "features/photo_editor/photo_editor_screen.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTimer>

#include <chrono>

namespace tolm {
namespace {

// A store that decodes nothing and saves by answer; the render is real.
class ScriptedPhotos final : public EditedPhotos {
public:
    // Left empty by the tests below, so opening through the store acts as for a file that cannot
    // be decoded.
    std::optional<QImage> opened;
    bool failSave = false;
    int saves = 0;
    std::optional<PhotoEdit> savedEdit;
    int savedMaxSide = 0;
    QCoro::Task<std::optional<QImage>> open(QString) override { co_return opened; }
    QCoro::Task<EditedPhoto> save(QImage image, PhotoEdit edit, QString name, int maxSide) override {
        // Counted before the wait, so it counts attempts, failed ones included, and is already up
        // when the call returns to the screen.
        ++saves;
        // As the real store: the answer comes on a later turn of the loop.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        savedEdit = edit;
        // Noted before the failure is thrown, so a failed save leaves its arguments behind as
        // well.
        savedMaxSide = maxSide;
        if (failSave) throw std::runtime_error("disk full");
        // The size follows from the crop and the limit: a 1920 by 1920 crop with a limit of 800
        // gives 800 by 800.
        const EditedSize size = editedSize(edit.crop, maxSide);
        static_cast<void>(image);
        // The path is made up and no file is written; tests may read the name and the size but not
        // open the path.
        co_return EditedPhoto{QStringLiteral("/x/") + editedName(name), editedName(name), size.width, size.height};
    }
};

QImage screensPicture(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels until it is filled.
    image.fill(Qt::darkCyan);
    return image;
}

template <class T>
T* screensChild(QWidget* root, const char* key) {
    // Asking for a base class such as QAbstractButton finds the button whatever its concrete class
    // is. The result is null when no child fits.
    return root->findChild<T*>(QString::fromLatin1(key));
}

// Waits at least 25 ms of real time, well over the 1 ms the store sleeps, so that a save begun
// before the call has finished after it.
void screensSettle() {
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(5);
        QApplication::processEvents();
    }
}

TEST(AvatarCropScreen, WindowSizes) {
    struct Case {
        QSizeF canvas;
        QRectF window;
    };
    // In the first case 16 px stay free on each side, 500 - 32 = 468, and the square is centred:
    // (700 - 468) / 2 = 116. In the second, 20 - 32 would be negative, so the side is held at 1
    // and lands at (20 - 1) / 2 = 9.5.
    const Case cases[] = {
        {{500, 700}, {16, 116, 468, 468}},
        {{20, 20}, {9.5, 9.5, 1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(AvatarCropCanvas::windowFor(c.canvas), c.window);
}

TEST(AvatarCropScreen, StartsSquareTurnsAndSavesAt800) {
    auto photos = std::make_shared<ScriptedPhotos>();
    AvatarCropScreen screen(screensPicture(2560, 1920), QStringLiteral("IMG.HEIC"), photos, nullptr);
    screen.resize(800, 600);
    screen.show();
    screensSettle();
    // The crop begins as the largest square that fits, with the shorter side 1920 as its edge,
    // centred on the picture.
    EXPECT_EQ(screen.crop().size(), QSizeF(1920, 1920));
    EXPECT_EQ(screen.crop().center(), QPointF(1280, 960));
    const PhotoCrop start = screen.crop();
    // Four quarter turns are a full circle and must give exactly the same crop, with no drift from
    // rounding.
    for (int i = 0; i < 4; ++i) screensChild<QAbstractButton>(&screen, "avatar-crop-rotate")->click();
    EXPECT_EQ(screen.crop(), start);
    screensChild<QAbstractButton>(&screen, "avatar-crop-flip")->click();
    EXPECT_TRUE(screen.crop().mirrored());
    screensChild<QAbstractButton>(&screen, "avatar-crop-done")->click();
    screensSettle();
    ASSERT_EQ(photos->saves, 1);
    EXPECT_EQ(photos->savedMaxSide, 800);
    ASSERT_TRUE(screen.result());
    EXPECT_EQ(screen.result()->width, 800);
    EXPECT_EQ(screen.result()->name, QStringLiteral("IMG.jpg"));
}

TEST(AvatarCropScreen, DragStopsAtTheEdgeAndZoomHasALimit) {
    auto photos = std::make_shared<ScriptedPhotos>();
    AvatarCropScreen screen(screensPicture(600, 400), QStringLiteral("a.png"), photos, nullptr);
    screen.resize(800, 600);
    screen.show();
    screensSettle();
    screen.zoomAt(QPointF(400, 270), 4);
    const double side = screen.crop().size().width();
    // At the start the side is 400, the shorter side of the picture, so any zoom in makes it
    // smaller.
    EXPECT_LT(side, 400);
    screen.dragBy(QPointF(-100000, 0));  // photo to the left: the crop goes right
    // The drag is far longer than the picture, so the crop stops with its right edge on the
    // picture's width of 600.
    EXPECT_NEAR(screen.crop().center().x() + side / 2, 600, 1e-6);
    // Halving 400 four times gives 25, already below the floor of 32 picture pixels, so 50 rounds
    // surely reach it.
    for (int i = 0; i < 50; ++i) screen.zoomAt(QPointF(400, 270), 2);
    EXPECT_NEAR(screen.crop().size().width(), 32, 1e-6);
}

TEST(AvatarCropScreen, AFailedSaveKeepsTheCropAndSaysSo) {
    auto photos = std::make_shared<ScriptedPhotos>();
    photos->failSave = true;
    AvatarCropScreen screen(screensPicture(600, 400), QStringLiteral("a.png"), photos, nullptr);
    screen.resize(800, 600);
    screen.show();
    screensSettle();
    // A turn makes the crop differ from the starting one, so a reset after the failure would be
    // noticed.
    screen.rotate();
    const PhotoCrop before = screen.crop();
    // Returns as soon as the store begins its wait, which is why the saving state can be seen on
    // the next line.
    screen.done();
    EXPECT_TRUE(screen.saving());
    screen.rotate();  // off while saving
    screensSettle();
    EXPECT_FALSE(screen.saving());
    EXPECT_EQ(screen.crop(), before);
    EXPECT_FALSE(screen.result());
    // The screen stays open after a failure, so the user can try again with the same crop.
    EXPECT_TRUE(screen.isVisible());
}

TEST(AvatarCropScreen, UndecodableFileIsUsedAsPicked) {
    auto photos = std::make_shared<ScriptedPhotos>();
    QWidget host;
    const std::optional<PhotoEditResult> result =
        test::run(openAvatarCrop(&host, photos, QStringLiteral("a.txt"), QStringLiteral("/x/a.txt")));
    ASSERT_TRUE(result);
    // A result without a photo means the file is to be used as it was picked; no result at all
    // would mean that the user gave up.
    EXPECT_FALSE(result->photo);
}

TEST(PhotoEditorScreen, OpeningAnUndecodableFile) {
    auto photos = std::make_shared<ScriptedPhotos>();
    QWidget host;
    PhotoEditorRequest request{QStringLiteral("a"), QStringLiteral("/x/a"), false, EditorTab::crop};
    // For the editor an undecodable file gives no result by default. With orUnchanged set, the
    // same file gives a result without a photo.
    EXPECT_FALSE(test::run(openPhotoEditor(&host, photos, request)));
    request.orUnchanged = true;
    const auto unchanged = test::run(openPhotoEditor(&host, photos, request));
    ASSERT_TRUE(unchanged);
    EXPECT_FALSE(unchanged->photo);
}

// The screen has no parent, so the fixture alone owns it, and it is destroyed before the rig's own
// hold on the store. Showing and settling in SetUp gives the canvas its layout, which the tests
// need for imageRect and scale.
class PhotoEditorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        photos = std::make_shared<ScriptedPhotos>();
        screen = std::make_unique<PhotoEditorScreen>(screensPicture(1200, 800), QStringLiteral("shot.png"),
                                                     EditorTab::crop, photos, nullptr);
        screen->resize(1000, 800);
        screen->show();
        screensSettle();
    }
    std::shared_ptr<ScriptedPhotos> photos;
    std::unique_ptr<PhotoEditorScreen> screen;
};

TEST_F(PhotoEditorFixture, DoneOnNothingIsUnchanged) {
    // Nothing was edited, so the result is there at once and the store is never asked; no settling
    // is needed.
    screensChild<QAbstractButton>(screen.get(), "editor-done")->click();
    ASSERT_TRUE(screen->result());
    EXPECT_FALSE(screen->result()->photo);
    EXPECT_EQ(photos->saves, 0);
}

TEST_F(PhotoEditorFixture, CropControlsAndReset) {
    auto* reset = screensChild<QAbstractButton>(screen.get(), "editor-reset");
    EXPECT_FALSE(reset->isVisible());
    screensChild<QAbstractButton>(screen.get(), "editor-rotate")->click();
    EXPECT_EQ(screen->crop().turns(), 1);
    EXPECT_TRUE(reset->isVisible());
    screensChild<QAbstractButton>(screen.get(), "editor-flip")->click();
    EXPECT_TRUE(screen->crop().mirrored());
    // The index depends on the order of the shape list, so a change to that order breaks this
    // line.
    screen->chooseShape(cropShapes()[7]);  // 9:16 on an upright (turned) picture
    ASSERT_TRUE(screen->crop().ratio());
    EXPECT_NEAR(*screen->crop().ratio(), 9.0 / 16, 1e-9);
    reset->click();
    // Reset takes back the turn, the mirroring and the fixed ratio together.
    EXPECT_TRUE(screen->crop().isWhole());
    EXPECT_EQ(screen->historySize(), 0u);  // crop changes make no history
}

TEST_F(PhotoEditorFixture, FrameHandlesAndPictureMoves) {
    auto* canvas = screen->canvas();
    const QRectF r = canvas->imageRect();
    struct Case {
        QPointF at;
        std::optional<std::pair<int, int>> handle;
    };
    // A handle is a pair of directions, across then down: -1 for left or top, 0 for the middle, 1
    // for right or bottom. The left edge can be caught from 28 px outside but not from 29, and a
    // point 30 px inside belongs to the picture.
    const Case cases[] = {
        {r.topLeft() + QPointF(10, 10), std::pair{-1, -1}},
        {QPointF(r.left() + 30, r.center().y()), std::nullopt},
        {QPointF(r.left() - 28, r.center().y()), std::pair{-1, 0}},
        {QPointF(r.left() - 29, r.center().y()), std::nullopt},
        {QPointF(r.right() - 5, r.bottom() + 5), std::pair{1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(canvas->handleAt(c.at), c.handle) << c.at.x() << "," << c.at.y();

    // Drag the right edge in by 100 screen px: the crop narrows, the view holds still.
    const QPointF from(r.right() - 2, r.center().y());
    canvas->pressAt(from);
    canvas->dragTo(from + QPointF(-50, 0));
    // Both moves are measured from the press point, so the edge ends 100 px in and not 150.
    canvas->dragTo(from + QPointF(-100, 0));
    // Screen pixels become picture pixels when divided by the scale: at a scale of 0.5, 100 px on
    // the screen would take 200 off the width.
    EXPECT_NEAR(screen->crop().size().width(), 1200 - 100 / canvas->scale(), 1e-6);
    EXPECT_NEAR(canvas->imageRect().left(), r.left(), 1e-6);
    canvas->release(from + QPointF(-100, 0));
    EXPECT_FALSE(canvas->cropGestureRunning());
}

TEST_F(PhotoEditorFixture, DrawingMakesHistoryAndUndoKeepsTheCrop) {
    screensChild<QAbstractButton>(screen.get(), "editor-tab-draw")->click();
    EXPECT_EQ(screen->tab(), EditorTab::draw);
    auto* canvas = screen->canvas();
    const QPointF c = canvas->imageRect().center();
    canvas->pressAt(c);
    canvas->release(c);  // a tap: a dot
    ASSERT_EQ(screen->edit().strokes.size(), 1u);
    EXPECT_EQ(screen->edit().strokes[0].points.size(), 1u);
    canvas->pressAt(c);
    canvas->dragTo(c + QPointF(40, 0));
    canvas->dragTo(c + QPointF(80, 10));
    // The line under way is kept apart from the edit and joins its strokes on release.
    EXPECT_TRUE(screen->stroke());
    canvas->release(c + QPointF(80, 10));
    EXPECT_EQ(screen->edit().strokes.size(), 2u);
    EXPECT_EQ(screen->historySize(), 2u);
    screensChild<QAbstractButton>(screen.get(), "editor-color-5")->click();
    EXPECT_EQ(screen->color(), QColor::fromRgba(0xFF0A84FFu));
    // Turned after both strokes, so an undo that put back a whole snapshot would lose the turn.
    // Undo removes the last stroke and leaves the crop alone.
    screen->setCrop(screen->crop().rotated());
    screensChild<QAbstractButton>(screen.get(), "editor-undo")->click();
    EXPECT_EQ(screen->edit().strokes.size(), 1u);
    EXPECT_EQ(screen->crop().turns(), 1);
}

TEST_F(PhotoEditorFixture, TextsArePlacedSelectedAndBounded) {
    screen->openTab(EditorTab::text);
    screensSettle();
    // The entry opened at once, the edit has no text: close it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("editor-text-entry")) static_cast<QDialog*>(w)->reject();
    screensSettle();
    screen->addText(QString(100000, QLatin1Char('w')));
    ASSERT_EQ(screen->edit().texts.size(), 1u);
    // Text over the limit is cut, not refused.
    EXPECT_EQ(screen->edit().texts[0].text.size(), kMaxPaintTextLength);
    screen->addText(QStringLiteral("  top  "));
    ASSERT_EQ(screen->edit().texts.size(), 2u);
    EXPECT_EQ(screen->edit().texts[1].text, QStringLiteral("top"));
    // A new text becomes the selected one, and the style button below acts on the selection.
    EXPECT_EQ(screen->selectedId(), screen->edit().texts[1].id);
    // The size comes from the picture, not the screen: 800 * 0.09 = 72.
    EXPECT_NEAR(screen->edit().texts[1].fontSize, 800 * 0.09, 1e-9);
    // Trimming leaves nothing of this one, so no text is added.
    screen->addText(QStringLiteral("   "));
    EXPECT_EQ(screen->edit().texts.size(), 2u);
    screensChild<QAbstractButton>(screen.get(), "editor-text-style")->click();
    EXPECT_EQ(screen->selectedText()->style, PaintTextStyle::outlined);
}

TEST_F(PhotoEditorFixture, SavingSendsTheEditAndFailureStays) {
    // Without a change, Done would finish at once and never reach the store.
    screen->setCrop(screen->crop().rotated());
    photos->failSave = true;
    screensChild<QAbstractButton>(screen.get(), "editor-done")->click();
    EXPECT_TRUE(screen->saving());
    screensSettle();
    EXPECT_FALSE(screen->saving());
    EXPECT_FALSE(screen->result());
    photos->failSave = false;
    screensChild<QAbstractButton>(screen.get(), "editor-done")->click();
    screensSettle();
    ASSERT_TRUE(screen->result());
    ASSERT_TRUE(screen->result()->photo);
    // The quarter turn swaps 1200 by 800 into 800 by 1200. Both sides are below the limit of 2560,
    // so nothing is scaled.
    EXPECT_EQ(screen->result()->photo->width, 800);
    EXPECT_EQ(screen->result()->photo->height, 1200);
    EXPECT_EQ(photos->savedMaxSide, 2560);
}

TEST(PhotoEditorWheel, AngleLabels) {
    struct Case {
        double angle;
        const char16_t* label;
    };
    // Negative zero must not show a minus sign, and the tie at -12.25 rounds away from zero to
    // -12.3.
    const Case cases[] = {{0, u"0.0º"}, {-0.0, u"0.0º"}, {10, u"10.0º"}, {-12.25, u"-12.3º"}};
    for (const Case& c : cases) EXPECT_EQ(angleLabel(c.angle), QString::fromUtf16(c.label)) << c.angle;
}

TEST_F(PhotoEditorFixture, WheelDragStraightens) {
    auto* wheel = screensChild<QWidget>(screen.get(), "editor-wheel");
    ASSERT_TRUE(wheel);
    // The cast relies on the name, so editor-wheel has to stay on an AngleWheel. Dragging by -50
    // px gives 10 degrees, or 5 px to a degree, with the sign turned round.
    static_cast<AngleWheel*>(wheel)->dragBy(-50);
    EXPECT_NEAR(screen->crop().angle(), 10, 1e-9);
    screen->setCrop(screen->crop().leaning(40));
    static_cast<AngleWheel*>(wheel)->dragBy(-50);
    // 40 + 10 would be 50, but the lean stops at 45 degrees.
    EXPECT_NEAR(screen->crop().angle(), 45, 1e-9);
}

} // namespace
} // namespace tolm
