// The send-files box: its title follows the files and the documents box,
// pictures show as previews until they go as documents, GIFs count as plain
// files, files can be added, the caption is trimmed and Enter sends, and a
// cancel answers nothing.

#include "features/input/send_files_box.h"

#include "l10n/app_localizations.h"
#include "support/idle_loop.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

namespace tolm::send_files_box_cases {
namespace {

// Describes a file that need not exist, with its size given by hand. Tests that need real picture
// data write a file and use DesktopFile::of instead.
DesktopFile named(const QString& name, std::optional<qint64> size = 1000) {
    return DesktopFile{QStringLiteral("/nowhere/") + name, name, size};
}

// One row of the title table: the same files and choice, with the title expected in each of two
// languages.
struct TitleCase {
    const char* what;
    // The names alone decide between picture, video and plain file here, because there is nothing
    // on disk to open.
    std::vector<QString> names;
    bool asDocuments;
    QString english;
    QString russian;
};

TEST(SendFilesTitle, FollowsTheFilesAndTheDocumentsChoice) {
    // The Russian column covers the three plural forms: 3 takes one ending, 5 another, and 21 goes
    // back to the singular, as 1 does. English has only the singular and the plural.
    const std::vector<TitleCase> cases = {
        {"one picture", {"a.jpg"}, false, "Send an image", "Отправить изображение"},
        {"one picture as a document", {"a.jpg"}, true, "Send as a file", "Отправить как файл"},
        {"one video", {"clip.mp4"}, false, "Send a video file", "Отправить видео"},
        {"one GIF is a plain file", {"fun.gif"}, false, "Send as a file", "Отправить как файл"},
        {"one text file", {"notes.txt"}, false, "Send as a file", "Отправить как файл"},
        {"three pictures", {"a.jpg", "b.png", "c.webp"}, false, "3 images selected", "Выбрано 3 изображения"},
        {"three pictures as documents", {"a.jpg", "b.png", "c.webp"}, true, "3 files selected", "Выбрано 3 файла"},
        {"a picture and a text", {"a.jpg", "notes.txt"}, false, "2 files selected", "Выбрано 2 файла"},
        {"five files", {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"}, false, "5 files selected",
         "Выбрано 5 файлов"},
        {"twenty one pictures", std::vector<QString>(21, "p.jpg"), false, "21 images selected",
         "Выбрано 21 изображение"},
    };
    const AppLocalizations en = AppLocalizations::forLanguageTag(u"en");
    const AppLocalizations ru = AppLocalizations::forLanguageTag(u"ru");
    // Both languages get the same list of files, so a mismatch in one of them points at its
    // wording or plural rule, not at how the files were sorted into kinds.
    for (const TitleCase& c : cases) {
        std::vector<DesktopFile> files;
        for (const QString& n : c.names) files.push_back(named(n));
        EXPECT_EQ(sendFilesTitle(en, files, c.asDocuments), c.english) << c.what;
        EXPECT_EQ(sendFilesTitle(ru, files, c.asDocuments), c.russian) << c.what;
    }
}

// Opens the box over a window of a given size and scale. The arguments after the files default to
// a plain box: no documents, no caption, no picker, normal scale and a window with ample room.
struct Rig {
    explicit Rig(std::vector<DesktopFile> files, bool asDocuments = false, QString caption = {},
                 SendFilesBox::PickFiles pick = {}, double scale = 1, QSize window = {900, 900}) {
        theme = new ThemeScope(scaledTheme(Theme::light(true), scale));
        theme->setLocale(QLocale(QLocale::English));
        // The window has its size before the box is built, because the box limits its own height
        // by it.
        theme->resize(window);
        theme->setAttribute(Qt::WA_DontShowOnScreen);
        theme->show();
        box = new SendFilesBox(std::move(files), asDocuments, std::move(caption), std::move(pick), theme);
        box->setAttribute(Qt::WA_DontShowOnScreen);
        // open() returns at once, where exec() would block the test in a loop of its own.
        box->open();
    }
    // The box has theme as its parent and goes with it, so it must not be deleted separately.
    ~Rig() { delete theme; }
    template <class W>
    W* find(const char* key) const {
        // Searches the whole tree under the box and returns null when no child has both this name
        // and this type. title() and shown() use the result unchecked, so they suit only widgets
        // that exist.
        return box->findChild<W*>(QLatin1String(key));
    }
    QString title() const { return find<QLabel>("send-files-title")->text(); }
    // Asks whether the widget would be visible if the box were, so the answer depends on the box's
    // own choices and not on the state of the window around it.
    bool shown(const char* key) const { return find<QWidget>(key)->isVisibleTo(box); }
    int rows() const { return int(box->findChildren<QWidget*>(QStringLiteral("send-files-row")).size()); }
    // Waits for the pictures being decoded first and then runs the event loop, so that results
    // handed back through events are delivered. The other way round, a decode could finish after
    // the loop had gone idle.
    void settle() {
        box->waitForDecodes();
        EXPECT_TRUE(test::runUntilIdle());
    }

    ThemeScope* theme = nullptr;
    SendFilesBox* box = nullptr;
};

TEST(SendFilesBox, ASingleGifIsAFileRowWithoutTheDocumentsBox) {
    Rig rig({named(QStringLiteral("fun.gif"))});
    EXPECT_EQ(rig.title(), QStringLiteral("Send as a file"));
    // A GIF is an image to many programs, but here it gets no preview and is treated like the text
    // file in the title table.
    EXPECT_FALSE(rig.box->showsPreview(0));
    EXPECT_FALSE(rig.shown("send-files-as-documents")) << "no picture or video: nothing to send as documents";
    EXPECT_FALSE(rig.shown("send-files-grouped")) << "one file has nothing to group";
    EXPECT_EQ(rig.rows(), 1);
}

TEST(SendFilesBox, APictureShowsAsAPreviewUntilItGoesAsADocument) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sea.png"));
    QImage picture(1600, 900, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // The file has to be on disk before the box opens, since the preview is decoded from its path.
    ASSERT_TRUE(picture.save(path));
    Rig rig({DesktopFile::of(path), named(QStringLiteral("notes.txt"), 2048)});
    // A picture beside a text file is already counted as files, so ticking the documents box at
    // the end leaves this title as it is.
    EXPECT_EQ(rig.title(), QStringLiteral("2 files selected"));
    EXPECT_TRUE(rig.shown("send-files-grouped"));
    EXPECT_TRUE(rig.shown("send-files-as-documents"));
    EXPECT_EQ(rig.find<QCheckBox>("send-files-as-documents")->text(), QStringLiteral("Send as documents"));
    EXPECT_TRUE(rig.box->showsPreview(0));
    EXPECT_FALSE(rig.box->showsPreview(1));
    rig.settle();
    const auto preview = rig.box->preview(path);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->width(), SendFilesBox::kPreviewDecodeWidth) << "decoded at the preview's width";
    // The decode keeps the picture's shape: 1600 by 900 brought down to a height of 360 is 640
    // wide.
    EXPECT_EQ(preview->height(), 360);
    // Ticking the box takes effect within this call, so the next checks need no settle().
    rig.find<QCheckBox>("send-files-as-documents")->setChecked(true);
    EXPECT_FALSE(rig.box->showsPreview(0)) << "as a document the picture is a row with its size";
    EXPECT_EQ(rig.title(), QStringLiteral("2 files selected"));
}

// Under the interface scale the box, its rows, gaps and caption grow with
// their text.
TEST(SendFilesBox, TheBoxAndItsRowsFollowTheInterfaceScale) {
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        // Scales a base size and rounds to whole pixels, as the widgets must: 12 becomes 15 at
        // 1.25 and 18 at 1.5.
        const auto px = [k](double v) { return int(std::lround(v * k)); };
        Rig rig({named(QStringLiteral("a.jpg")), named(QStringLiteral("notes.txt"), 2048)}, false, {}, {}, k);
        EXPECT_EQ(rig.box->width(), px(kComposerMetrics.sendFiles.width));
        const auto rows = rig.box->findChildren<QWidget*>(QStringLiteral("send-files-row"));
        // Has to stop the test on a mismatch, because the lines below index both rows.
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0]->height(), px(kComposerMetrics.sendFiles.previewHeight)) << "the picture's preview";
        EXPECT_EQ(rows[1]->height(), px(kComposerMetrics.sendFiles.fileRowHeight)) << "the file's disc";
        EXPECT_GE(rows[1]->height(), 2 * QFontMetrics(Theme::of(rig.box).text.bubbleInfo.font()).height())
            << "the name and size lines fit";
        // The layout that holds the rows is reached through their common parent, since it has no
        // name to search for.
        auto* column = rows[0]->parentWidget()->findChild<QVBoxLayout*>();
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->spacing(), px(kComposerMetrics.sendFiles.rowGap));
        auto* caption = rig.find<QPlainTextEdit>("send-files-caption");
        EXPECT_EQ(caption->font().pixelSize(), Theme::of(rig.box).text.inputField.font().pixelSize());
        // The caption starts one text line high, plus 12 pixels of padding that scale along with
        // the font.
        EXPECT_EQ(caption->height(), QFontMetrics(caption->font()).lineSpacing() + px(12));
    }
}

// A change of scale while the box is open: the check boxes' labels, the
// caption and the rows follow at once.
TEST(SendFilesBox, ItsCheckBoxesCaptionAndRowsFollowAChangeOfScale) {
    Rig rig({named(QStringLiteral("a.jpg")), named(QStringLiteral("notes.txt"), 2048)});
    // Begins at 1, jumps to 1.5 and then comes down, so a size that could grow but never shrink
    // again would fail in the later turns.
    for (const double k : {1.5, 1.25, 1.0}) {
        SCOPED_TRACE(k);
        const auto px = [k](double v) { return int(std::lround(v * k)); };
        rig.theme->setTheme(scaledTheme(Theme::light(true), k));
        EXPECT_TRUE(test::runUntilIdle());
        // Read again in each turn, after the change, so the expected fonts come from the theme now
        // in force.
        const Theme& theme = Theme::of(rig.box);
        for (const char* key : {"send-files-grouped", "send-files-as-documents"}) {
            auto* check = rig.find<QCheckBox>(key);
            EXPECT_EQ(check->font().pixelSize(), theme.text.dialogBody.font().pixelSize()) << key;
            // The label's new font must also reach the check box's size hint, or the layout would
            // cut the text off.
            EXPECT_GE(check->sizeHint().height(), QFontMetrics(check->font()).height()) << key;
        }
        auto* caption = rig.find<QPlainTextEdit>("send-files-caption");
        EXPECT_EQ(caption->font().pixelSize(), theme.text.inputField.font().pixelSize());
        EXPECT_EQ(caption->height(), QFontMetrics(caption->font()).lineSpacing() + px(12));
        const auto rows = rig.box->findChildren<QWidget*>(QStringLiteral("send-files-row"));
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[1]->height(), px(kComposerMetrics.sendFiles.fileRowHeight));
        EXPECT_EQ(rig.box->width(), px(kComposerMetrics.sendFiles.width));
    }
}

// Pictures' previews fill the list up to its 320 and it scrolls; in an
// 800-px window the list gives up room so the box is never taller than the
// window less 20.
TEST(SendFilesBox, TheBoxFitsAn800PixelWindowAtEveryScale) {
    // Outlives each Rig in the loop below, so the picture files are still there for every new
    // decode.
    QTemporaryDir dir;
    std::vector<DesktopFile> pictures;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
        const QString path = dir.filePath(QLatin1String(name));
        QImage picture(64, 36, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(path));
        pictures.push_back(DesktopFile::of(path));
    }
    // A scale and a window height, with the expected outcome: the list keeps its full height or
    // has to give some up.
    struct Case {
        double scale;
        int window;
        bool listCut;  // the list is shorter than its 320 to fit the window
    };
    // At 1.25 the list's 320 becomes 400 and still fits. At 1.5 it would be 480, and a box limited
    // to 780 leaves only 300 for everything else, which is not enough. In the 560 window the limit
    // is 540, so even the unscaled 320 has to shrink.
    const Case cases[] = {{1.0, 800, false}, {1.25, 800, false}, {1.5, 800, true}, {1.0, 560, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " in " << c.window);
        // The vector is copied into the Rig, so each case starts from the same four pictures.
        Rig rig(pictures, false, {}, {}, c.scale, QSize(1200, c.window));
        // The heights are measured only after the previews have arrived and the layout has come to
        // rest.
        rig.settle();
        const int max = int(std::lround(kComposerMetrics.sendFiles.rowsMaxHeight * c.scale));
        auto* list = rig.find<QScrollArea>("send-files-rows");
        ASSERT_TRUE(list);
        EXPECT_LE(rig.box->height(), c.window - 20);
        EXPECT_LE(list->height(), max);
        if (c.listCut) {
            EXPECT_LT(list->height(), max);
        } else {
            EXPECT_EQ(list->height(), max) << "with room the list takes its full height";
        }
        EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the rest of the previews scroll";
        // However little room there is, the list keeps at least the height of one file row.
        EXPECT_GE(list->height(), int(std::lround(kComposerMetrics.sendFiles.fileRowHeight * c.scale)));
    }
}

TEST(SendFilesBox, ThreePicturesTurnIntoFilesWhenSentAsDocuments) {
    Rig rig({named(QStringLiteral("a.jpg")), named(QStringLiteral("b.jpg")), named(QStringLiteral("c.jpg"))});
    EXPECT_EQ(rig.title(), QStringLiteral("3 images selected"));
    rig.find<QCheckBox>("send-files-as-documents")->setChecked(true);
    EXPECT_EQ(rig.title(), QStringLiteral("3 files selected"));
    // With the documents box ticked no entry is drawn as a picture, yet each keeps its own row.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(rig.box->showsPreview(i));
    EXPECT_EQ(rig.rows(), 3);
}

TEST(SendFilesBox, AnUnreadablePictureKeepsItsPlaceAsAnEmptySpace) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Closing writes out the buffered bytes, so the box reads the whole broken file and not an
    // empty one.
    file.close();
    Rig rig({DesktopFile::of(path)});
    rig.settle();
    const auto preview = rig.box->preview(path);
    ASSERT_TRUE(preview);
    // There is an entry for the path, but its image is null: the decode was tried and gave
    // nothing. The row stays, so the file can still be sent.
    EXPECT_TRUE(preview->isNull());
    EXPECT_EQ(rig.rows(), 1);
}

TEST(SendFilesBox, SendAnswersTheFilesTheChoicesAndTheTrimmedCaption) {
    Rig rig({named(QStringLiteral("a.jpg")), named(QStringLiteral("b.mp4"))}, false, QStringLiteral("  trip  "));
    EXPECT_TRUE(rig.find<QCheckBox>("send-files-grouped")->isChecked()) << "grouping starts on";
    rig.find<QCheckBox>("send-files-grouped")->setChecked(false);
    rig.find<QPushButton>("send-files-send")->click();
    ASSERT_TRUE(rig.box->result());
    // Refers into the box's own result, so it is good only as long as the box keeps that result.
    const SendFilesChoice& choice = *rig.box->result();
    ASSERT_EQ(choice.files.size(), 2u);
    EXPECT_EQ(choice.files[1].name, QStringLiteral("b.mp4"));
    EXPECT_FALSE(choice.group);
    EXPECT_FALSE(choice.asDocuments);
    // The spaces at both ends are dropped only in the answer.
    EXPECT_EQ(choice.caption, QStringLiteral("trip"));
}

TEST(SendFilesBox, EnterInTheCaptionSendsAndShiftEnterBreaksTheLine) {
    Rig rig({named(QStringLiteral("a.txt"))});
    auto* caption = rig.find<QPlainTextEdit>("send-files-caption");
    QTest::keyClicks(caption, QStringLiteral("one"));
    QTest::keyClick(caption, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(caption, QStringLiteral("two"));
    // Checked between the two key presses: Shift with Enter must have added a line and not
    // answered the box.
    EXPECT_FALSE(rig.box->result());
    QTest::keyClick(caption, Qt::Key_Return);
    ASSERT_TRUE(rig.box->result());
    // The line break inside the caption survives the trimming, which touches only the ends.
    EXPECT_EQ(rig.box->result()->caption, QStringLiteral("one\ntwo"));
}

TEST(SendFilesBox, ACaptionOfSpacesIsEmptyAndCancelAnswersNothing) {
    {
        // The block ends the first Rig, and with it the first open box, before the second one is
        // built.
        Rig rig({named(QStringLiteral("a.txt"))}, false, QStringLiteral("    "));
        rig.box->send();
        ASSERT_TRUE(rig.box->result());
        EXPECT_TRUE(rig.box->result()->caption.isEmpty());
    }
    Rig rig({named(QStringLiteral("a.txt"))});
    rig.find<QPushButton>("send-files-cancel")->click();
    // An empty result is how the caller tells a cancel from a send with an empty caption, which
    // does have a result.
    EXPECT_FALSE(rig.box->result());
    EXPECT_FALSE(rig.box->isVisible());
}

TEST(SendFilesBox, AddedFilesJoinAtTheEndAndRetitleTheBox) {
    // Counts how often the picker runs: one click must ask once.
    int asked = 0;
    Rig rig({named(QStringLiteral("a.jpg"))}, false, {}, [&asked]() -> QCoro::Task<QStringList> {
        ++asked;
        // The second path repeats the file the box was opened with, so the answer holds one new
        // picture and one duplicate.
        co_return QStringList{QStringLiteral("/nowhere/b.jpg"), QStringLiteral("/nowhere/a.jpg")};
    });
    EXPECT_EQ(rig.title(), QStringLiteral("Send an image"));
    rig.find<QPushButton>("send-files-add")->click();
    // The picker answers through a task, so the loop has to run before the new files can be
    // counted on.
    rig.settle();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(rig.box->files().size(), 3u) << "no check for files already listed";
    EXPECT_EQ(rig.box->files()[1].name, QStringLiteral("b.jpg"));
    EXPECT_FALSE(rig.box->files()[1].size) << "a file that is not there has no size";
    // Both new names count as pictures although neither file exists, so the title goes from one
    // image to three.
    EXPECT_EQ(rig.title(), QStringLiteral("3 images selected"));
    EXPECT_TRUE(rig.shown("send-files-grouped"));
}

TEST(SendFilesBox, WithoutAPickerThereIsNoAddButton) {
    // The Rig's default picker is empty, and the button stays hidden because it would have nothing
    // to ask.
    Rig rig({named(QStringLiteral("a.jpg"))});
    EXPECT_FALSE(rig.shown("send-files-add"));
}

} // namespace
} // namespace tolm::send_files_box_cases

namespace tolm::send_files_box_cases {
namespace {

// A picture's pencil opens the photo editor on it: an edited photo takes the
// entry's place, "unchanged" and cancel keep the picked file.
TEST(SendFilesBoxEdit, TheEditorsAnswerReplacesThePicture) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sea.png"));
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(path));
    struct Case {
        const char* what;
        // Three outcomes in two layers: no value at all means the editor was cancelled, a result
        // without a photo means it was closed with nothing changed, and a result with a photo
        // replaces the entry.
        std::optional<PhotoEditResult> answer;
        QString nameAfter;
    };
    // The edited sea.jpg is never written to disk; the answer only names it, and the name is what
    // the check below looks at.
    const Case cases[] = {
        {"cancelled", std::nullopt, QStringLiteral("sea.png")},
        {"unchanged", PhotoEditResult{}, QStringLiteral("sea.png")},
        {"edited", PhotoEditResult{EditedPhoto{dir.filePath(QStringLiteral("sea.jpg")), QStringLiteral("sea.jpg"), 300, 400}},
         QStringLiteral("sea.jpg")},
    };
    for (const Case& c : cases) {
        Rig rig({DesktopFile::of(path)});
        EXPECT_FALSE(rig.find<QWidget>("send-files-edit")) << "no editor bound: no pencil";
        PhotoEditorRequest asked;
        // Stands in for the photo editor: it notes what it was asked to open and gives the case's
        // answer.
        rig.box->setEditor([&](QPointer<QWidget>, PhotoEditorRequest request) -> QCoro::Task<std::optional<PhotoEditResult>> {
            asked = request;
            co_return c.answer;
        });
        // Lets the decode finish and the layout catch up with the new editor before the pencil is
        // looked for.
        rig.settle();
        auto* pencil = rig.find<QAbstractButton>("send-files-edit");
        ASSERT_TRUE(pencil) << c.what;
        pencil->click();
        // The editor's answer comes back through a task, so the entry is compared only once the
        // loop is idle.
        rig.settle();
        // In each of the three cases the request must name the picked file, whatever the editor
        // answers afterwards.
        EXPECT_EQ(asked.path, path) << c.what;
        EXPECT_EQ(asked.name, QStringLiteral("sea.png")) << c.what;
        ASSERT_EQ(rig.box->files().size(), 1u);
        EXPECT_EQ(rig.box->files()[0].name, c.nameAfter) << c.what;
    }
}

} // namespace
} // namespace tolm::send_files_box_cases
