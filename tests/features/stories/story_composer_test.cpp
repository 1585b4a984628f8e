// The story composer: the caption's limit at Next, its counter, the frame a
// photo is posted on, what the draft carries, and a dismissed audience sheet
// that leaves everything as it was.

#include "features/stories/story_composer.h"

#include "base/completion.h"
#include "widgets/snack_bar.h"

#include "support/run_task.h"
#include "support/settle.h"
#include "support/temp_home.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

namespace tolm::test {
namespace {

// Runs StoryComposerScreen with its outside uses replaced: the audience sheet, the remembered
// choices, the posting and the folder for frames. After next() the screen asks for the audience,
// and the rig's answer decides the rest: choices lead to one remember and one post, an empty
// answer to neither. The answer is copied when the sheet is asked, so a test sets it before
// next(). The path runs through coroutines, so tests call settle() before they read what was
// recorded. A photo needs its frame first, which photoComposer waits for, while a video can be
// posted without one.
struct ComposerRig {
    TempDir dir;
    QWidget host;
    std::vector<StoryChoices> asked;  // the starting choices of each sheet
    std::optional<StoryChoices> answer;
    StoryChoices remembered{{StoryPrivacyKind::contacts, {4, 5}}, false, true};
    std::vector<StoryChoices> remembers;
    std::vector<StoryDraft> posted;

    ComposerRig() { host.resize(600, 1000); }

    // The default size is landscape, so the photo does not already have the tall shape of the
    // posted frame. Each call writes the same pic.png again.
    QString photo(QSize size = {800, 600}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(200, 100, 50));
        const QString path = dir.file(QStringLiteral("pic.png"));
        image.save(path);
        return path;
    }
    StoryComposerScreen::Uses uses() {
        StoryComposerScreen::Uses u;
        u.askAudience = [this](QWidget*, StoryChoices start) -> QCoro::Task<std::optional<StoryChoices>> {
            asked.push_back(start);
            // The inner lambda takes the answer as a parameter because a coroutine keeps its
            // parameters in its own frame. A capture would stay in the lambda object, which is
            // gone once this statement ends.
            return [](std::optional<StoryChoices> a) -> QCoro::Task<std::optional<StoryChoices>> { co_return a; }(answer);
        };
        u.remembered = [this] { return remembered; };
        u.remember = [this](StoryChoices c) { remembers.push_back(c); };
        u.post = [this](StoryDraft d) { posted.push_back(std::move(d)); };
        u.framesFolder = dir.file(QStringLiteral("frames"));
        return u;
    }
    // The composer is a child of host, so it has to be destroyed before the rig. Tests get that by
    // declaring the rig first.
    std::unique_ptr<StoryComposerScreen> photoComposer(const QString& path) {
        auto c = std::make_unique<StoryComposerScreen>(uses(), path, QStringLiteral("pic.png"), false, std::nullopt,
                                                       &host);
        c->show();
        // Waits for either outcome, so a file that cannot be read ends the wait as well.
        EXPECT_TRUE(spinUntil([&] { return c->frame().has_value() || c->failed(); }));
        settle();
        return c;
    }
};

TEST(StoryComposer, ThePhotoGetsItsFrameAndIsPostedAsStoryJpgWithTheChoicesConfirmed) {
    ComposerRig rig;
    auto composer = rig.photoComposer(rig.photo());
    ASSERT_TRUE(composer->frame());
    EXPECT_TRUE(composer->nextButton()->isEnabled());
    composer->caption()->setPlainText(QStringLiteral("  Sunset  "));
    // Differs from the remembered choices in every field, so the checks on the draft show that it
    // carries the answer and not what the sheet started from.
    rig.answer = StoryChoices{{StoryPrivacyKind::closeFriends, {}}, true, false};
    composer->next();
    settle();
    // The sheet opened on what the last story chose.
    ASSERT_EQ(rig.asked.size(), 1u);
    EXPECT_EQ(rig.asked.front(), rig.remembered);
    EXPECT_EQ(rig.remembers, (std::vector<StoryChoices>{*rig.answer}));
    ASSERT_EQ(rig.posted.size(), 1u);
    const StoryDraft& d = rig.posted.front();
    EXPECT_EQ(d.path, composer->frame()->path);
    EXPECT_EQ(d.name, QStringLiteral("story.jpg"));
    EXPECT_FALSE(d.isVideo);
    EXPECT_EQ(d.width, 1080);
    EXPECT_EQ(d.height, 1920);
    EXPECT_EQ(d.duration, std::nullopt);
    EXPECT_EQ(d.caption, QStringLiteral("Sunset"));
    EXPECT_EQ(d.privacy, (StoryPrivacy{StoryPrivacyKind::closeFriends, {}}));
    EXPECT_TRUE(d.pinned);
    EXPECT_FALSE(d.noForwards);
    EXPECT_EQ(d.period, std::chrono::seconds(86400));
    EXPECT_EQ(composer->QDialog::result(), int(QDialog::Accepted));
    // The posted frame stays for its upload.
    composer.reset();
    // The draft lives in the rig, so its path can still be read after the composer is gone.
    EXPECT_TRUE(QFile::exists(d.path));
}

TEST(StoryComposer, AFormattedCaptionGoesWithItsHtmlAndAPlainOneWithout) {
    ComposerRig rig;
    rig.answer = StoryChoices{};
    const struct {
        bool bold;
        bool html;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        rig.posted.clear();
        // A video waits for no frame, so next() works here without showing the composer first.
        StoryComposerScreen composer(rig.uses(), QStringLiteral("/v.mp4"), QStringLiteral("v.mp4"), true, std::nullopt,
                                     &rig.host);
        composer.caption()->setPlainText(QStringLiteral("  Hello world  "));
        // Start and end, with the end left out: after two spaces, positions 2 to 6 are "Hello".
        if (c.bold) composer.applyFormat(FormatKey::bold, 2, 7);
        // Typing before the styled word moves its style along.
        QTextCursor at(composer.caption()->document());
        // A new cursor stands at position 0, so the bold word moves from 2..7 to 3..8.
        at.insertText(QStringLiteral(">"));
        composer.next();
        settle();
        ASSERT_EQ(rig.posted.size(), 1u);
        // Only the ends are trimmed. The two spaces in front now follow the ">" and stay, while
        // the trailing ones go.
        EXPECT_EQ(rig.posted[0].caption, QStringLiteral(">  Hello world"));
        EXPECT_EQ(rig.posted[0].captionHtml.has_value(), c.html);
        if (c.html) {
            // A tag right before and right after the word means the bold covers exactly "Hello"
            // and did not stay at its old positions.
            EXPECT_TRUE(rig.posted[0].captionHtml->contains(QStringLiteral(">Hello<"))) << rig.posted[0].captionHtml->toStdString();
        }
    }
}

TEST(StoryComposer, ADismissedSheetKeepsTheComposerAndItsCaption) {
    ComposerRig rig;
    auto composer = rig.photoComposer(rig.photo());
    composer->caption()->setPlainText(QStringLiteral("kept"));
    // An empty answer is how the sheet says it was dismissed.
    rig.answer.reset();
    composer->next();
    settle();
    EXPECT_EQ(rig.asked.size(), 1u);
    EXPECT_TRUE(rig.posted.empty());
    EXPECT_TRUE(rig.remembers.empty());
    EXPECT_TRUE(composer->isVisible());
    EXPECT_EQ(composer->caption()->toPlainText(), QStringLiteral("kept"));
    EXPECT_TRUE(composer->nextButton()->isEnabled());
    // Closed without posting: its frame goes too.
    const QString frame = composer->frame()->path;
    ASSERT_TRUE(QFile::exists(frame));
    composer.reset();
    // Nothing was posted, so no upload needs the frame and it goes with the composer; after a post
    // it stays.
    EXPECT_FALSE(QFile::exists(frame));
}

TEST(StoryComposer, TheCaptionCountsTrimmedAndIsRefusedOverTwoHundredAtNext) {
    ComposerRig rig;
    auto composer = rig.photoComposer(rig.photo());
    // A dismissed sheet leaves the composer open, so one composer can serve all the cases below.
    rig.answer.reset();
    const struct {
        QString text;
        bool counter;
        const char* left;
        bool refused;
    } cases[] = {
        {QString(150, QLatin1Char('a')), false, "", false},
        {QString(151, QLatin1Char('a')), true, "49", false},
        {QStringLiteral("  ") + QString(200, QLatin1Char('a')) + QStringLiteral("  "), true, "0", false},
        {QString(201, QLatin1Char('a')), true, "-1", true},
        {QString(210, QLatin1Char('a')), true, "-10", true},
    };
    // The number left is 200 minus the trimmed length: 151 gives 49, and 200 with two spaces on
    // either side gives 0. At 150 the counter is still hidden, and at 201 it reads -1 and Next is
    // refused.
    for (const auto& c : cases) {
        rig.asked.clear();
        composer->caption()->setPlainText(c.text);
        EXPECT_EQ(composer->counter()->isVisibleTo(composer.get()), c.counter) << c.text.size();
        if (c.counter) {
            EXPECT_EQ(composer->counter()->text(), QString::fromLatin1(c.left));
        }
        EXPECT_EQ(composer->tooLong(), c.refused);
        composer->next();
        settle();
        // A refusal comes before the sheet is asked, so the user picks no audience for a caption
        // that cannot go.
        EXPECT_EQ(rig.asked.empty(), c.refused) << c.text.size();
        if (c.refused) {
            EXPECT_EQ(SnackHost::of(composer.get())->current(),
                      QStringLiteral("The caption is longer than 200 characters"));
        }
    }
    // Over the limit the count turns red.
    composer->caption()->setPlainText(QString(210, QLatin1Char('a')));
    // The shade itself is not fixed here. It is read at 210 characters and compared at 160, where
    // the counter still shows, so only passing the limit can account for the difference.
    const QColor red = composer->counter()->palette().color(QPalette::WindowText);
    composer->caption()->setPlainText(QString(160, QLatin1Char('a')));
    EXPECT_NE(composer->counter()->palette().color(QPalette::WindowText), red);
}

TEST(StoryComposer, AFileThatCannotBeOpenedLeavesNextOff) {
    ComposerRig rig;
    const QString broken = rig.dir.file(QStringLiteral("broken.png"));
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // These bytes are no image despite the file's ending, so the composer reports failure and
    // photoComposer stops waiting.
    out.write("nope");
    out.close();
    auto composer = rig.photoComposer(broken);
    EXPECT_TRUE(composer->failed());
    EXPECT_FALSE(composer->busy());
    EXPECT_FALSE(composer->nextButton()->isEnabled());
    // Called directly, past the disabled button, so next() has to refuse by itself.
    composer->next();
    settle();
    EXPECT_TRUE(rig.asked.empty());
}

TEST(StoryComposer, AVideoGoesAsPickedWithWhatItsProbeRead) {
    ComposerRig rig;
    rig.answer = StoryChoices{};
    const struct {
        std::optional<VideoInfo> info;
        int width, height;
        std::optional<std::chrono::milliseconds> duration;
    } cases[] = {
        {VideoInfo{720, 1280, std::chrono::milliseconds(12345), std::nullopt, std::nullopt, std::nullopt}, 720, 1280,
         std::chrono::milliseconds(12345)},
        {std::nullopt, 0, 0, std::nullopt},  // the probe read nothing
    };
    for (const auto& c : cases) {
        rig.posted.clear();
        StoryComposerScreen composer(rig.uses(), QStringLiteral("/videos/Clip.MOV"), QStringLiteral("Clip.MOV"), true,
                                     c.info, &rig.host);
        composer.show();
        settle();
        EXPECT_FALSE(composer.frame());
        ASSERT_TRUE(composer.nextButton()->isEnabled());
        composer.next();
        settle();
        ASSERT_EQ(rig.posted.size(), 1u);
        const StoryDraft& d = rig.posted.front();
        EXPECT_EQ(d.path, QStringLiteral("/videos/Clip.MOV"));
        EXPECT_EQ(d.name, QStringLiteral("Clip.MOV"));
        EXPECT_TRUE(d.isVideo);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.duration, c.duration);
        // A width of 0 means the size is unknown, and the JSON then leaves "w" out instead of
        // sending 0.
        EXPECT_EQ(d.toJson(QStringLiteral("mxc://x/y")).contains("w"), c.width > 0);
    }
}

TEST(StoryComposer, ThePeriodMenuOffersTheOneDayAlreadyTaken) {
    ComposerRig rig;
    StoryComposerScreen composer(rig.uses(), QStringLiteral("/v.mp4"), QStringLiteral("v.mp4"), true, std::nullopt,
                                 &rig.host);
    // The caller owns the menu. Declared after the composer, it is deleted first.
    std::unique_ptr<QMenu> menu(composer.periodMenu());
    const QAction* day = menu->findChild<QAction*>(QStringLiteral("story-period-24"));
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->text(), QStringLiteral("24 hours"));
    // Matches the 86400 seconds a draft carries when nobody touches the menu.
    EXPECT_TRUE(day->isChecked());
}

} // namespace
} // namespace tolm::test
