/*
 * Drives the confirm and prompt dialogs, the snack bar queue and the avatar picture flow against
 * real widgets under a throwaway window. A waiting call is started first and its result goes into
 * an optional, then the dialog is found by object name and clicked or rejected, and the idle loop
 * runs so that the waiter can resume. An optional that is still empty therefore means the wait has
 * not ended. The avatar cases swap the picker for a fake whose fields set each outcome, and read
 * failures back through the snack host of the same window.
 */
#include "widgets/avatar_source_sheet.h"
#include "widgets/dialogs.h"
#include "widgets/snack_bar.h"

#include "platform/error_log.h"
#include "support/idle_loop.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

using namespace tolm;

namespace {

// The task is taken by value so that it lives in this coroutine's frame for the whole wait. The
// result slot is only referenced, so it must outlive the returned task; the tests declare it first
// for that reason. QCoro tasks start at once, so the dialog can already exist when this returns.
template <class T>
QCoro::Task<void> into(QCoro::Task<T> task, std::optional<T>& out) {
    out = co_await std::move(task);
}

struct Window {
    QWidget window;
    Window() {
        // The tests compare English wording, so the locale is fixed here instead of coming from
        // the machine; child widgets inherit it.
        window.setLocale(QLocale(QLocale::English));
        window.resize(400, 600);
    }
};

TEST(DialogsTest, ConfirmTitleAndAnswers) {
    Window w;
    // The dialogs are stack objects with a Qt parent. Declared after the window, they are
    // destroyed before it and leave its child list, so the window does not try to delete them too.
    ConfirmDialog plain("Delete", "Delete the chat?", {}, &w.window);
    // Without a detail text the message itself is the body and the title stays hidden. With one,
    // as in the second dialog, the message moves up to the title and the detail takes the body.
    EXPECT_TRUE(plain.titleLabel()->isHidden());
    EXPECT_EQ(plain.body()->text(), "Delete the chat?");
    EXPECT_EQ(plain.actionButton()->text(), "DELETE");
    EXPECT_EQ(plain.actionButton()->objectName(), "confirm");
    EXPECT_EQ(plain.cancelButton()->text(), "CANCEL");
    ConfirmDialog detailed("Leave", "Leave the group?", {QStringLiteral("leave"), true, QStringLiteral("You will lose access.")},
                           &w.window);
    EXPECT_EQ(detailed.titleLabel()->text(), "Leave the group?");
    EXPECT_EQ(detailed.body()->text(), "You will lose access.");
    EXPECT_TRUE(detailed.actionButton()->destructive());
    EXPECT_EQ(detailed.actionButton()->objectName(), "leave");

    for (const bool press : {false, true}) {
        std::optional<bool> answer;
        auto task = into(confirm(&w.window, "Delete", "Delete the chat?"), answer);
        // The dialog just opened: the last one made under the window.
        const auto dialogs = w.window.findChildren<ConfirmDialog*>(QStringLiteral("confirm-dialog"));
        ASSERT_FALSE(dialogs.isEmpty());
        ConfirmDialog* dialog = dialogs.last();
        ASSERT_TRUE(dialog->isVisible());
        if (press) dialog->actionButton()->click();
        else dialog->reject();  // a tap outside or the escape key
        // The answer is read only after the loop has run, because closing the dialog need not
        // resume the waiter within the same call.
        ASSERT_TRUE(test::runUntilIdle());
        ASSERT_TRUE(answer.has_value()) << press;
        EXPECT_EQ(*answer, press);
        // Carries out pending deleteLater calls, which an ordinary pass over posted events can
        // leave waiting, so a closed dialog does not linger into the second round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Deleting the parent deletes the dialog with it, and the wait must still end, with false. That
// holds even when the action was already pressed: an answer that has not reached the waiter is
// given up for the fallback.
TEST(DialogsTest, AWaitEndsWithTheFallbackWhenTheDialogGoesWithItsParent) {
    struct Case {
        const char* name;
        bool answeredFirst;  // the action was pressed just before the parent went
    };
    for (const Case& c : {Case{"open", false}, Case{"answered, not yet delivered", true}}) {
        SCOPED_TRACE(c.name);
        auto parent = std::make_unique<QWidget>();
        std::optional<bool> answer;
        auto task = into(confirm(parent.get(), "Delete", "Delete the chat?"), answer);
        auto* dialog = parent->findChild<ConfirmDialog*>(QStringLiteral("confirm-dialog"));
        ASSERT_NE(dialog, nullptr);
        // The idle loop is deliberately not run between this click and the reset below; running it
        // would deliver the answer and turn this into the ordinary confirmed case.
        if (c.answeredFirst) dialog->actionButton()->click();
        parent.reset();
        // Before, the waiter never resumed: the dialog's finished call died with it.
        ASSERT_TRUE(test::runUntilIdle());
        ASSERT_TRUE(answer.has_value());
        EXPECT_FALSE(*answer);
        // The optional shows that a value came through; this shows that the wrapping coroutine
        // also ran to its end.
        EXPECT_TRUE(task.isReady());
    }
}

// Validity is judged on the trimmed text: three spaces count as empty, and " Team " is saved as
// "Team". When empty text is allowed, two spaces are saved as an empty string, which is a real
// result and differs from having none.
TEST(DialogsTest, PromptValidityAndTrimming) {
    Window w;
    TextPromptDialog blank("Name", {}, &w.window);
    EXPECT_FALSE(blank.saveButton()->isEnabled());
    blank.setText("   ");
    EXPECT_FALSE(blank.saveButton()->isEnabled());
    blank.setText(" Team ");
    EXPECT_TRUE(blank.saveButton()->isEnabled());
    blank.saveButton()->click();
    EXPECT_EQ(blank.result(), "Team");

    PromptOptions allowEmpty;
    allowEmpty.allowEmpty = true;
    allowEmpty.initial = "  ";
    TextPromptDialog empty("About", allowEmpty, &w.window);
    EXPECT_TRUE(empty.saveButton()->isEnabled());
    empty.save();
    EXPECT_EQ(empty.result(), "");

    // The limit applies to the initial text as well as to typing: eight characters with a limit of
    // 4 leave "abcd".
    PromptOptions limited;
    limited.maxLength = 4;
    limited.initial = "abcdefgh";
    TextPromptDialog cut("Short", limited, &w.window);
    EXPECT_EQ(cut.text(), "abcd");
}

// In a one-line prompt Return acts as the save button. With more lines allowed it belongs to the
// text, so it inserts a line break and the result stays unset.
TEST(DialogsTest, ReturnSavesOnlyOneLinePrompts) {
    Window w;
    PromptOptions one;
    one.initial = "x";
    TextPromptDialog single("Name", one, &w.window);
    QTest::keyClick(single.field(), Qt::Key_Return);
    EXPECT_EQ(single.result(), "x");

    PromptOptions many = one;
    many.maxLines = 4;
    TextPromptDialog multi("About", many, &w.window);
    multi.show();
    QTest::keyClick(multi.field(), Qt::Key_Return);
    EXPECT_FALSE(multi.result().has_value());
    EXPECT_TRUE(multi.text().contains('\n'));
}

TEST(DialogsTest, PromptTextYieldsNoneWhenCancelled) {
    Window w;
    // The outer optional tells whether the wait ended, the inner one is the prompt's own answer. A
    // cancelled prompt gives an outer value holding an empty inner one.
    std::optional<std::optional<QString>> answer;
    auto task = into(promptText(&w.window, "Name", PromptOptions{{}, " Bob ", 64, 1, false}), answer);
    auto* dialog = w.window.findChild<TextPromptDialog*>(QStringLiteral("prompt-dialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    ASSERT_TRUE(test::runUntilIdle());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::nullopt);
}

// Both errors are raised on a child yet land in the one host that the whole window shares. The
// queue count leaves out the bar on screen, so two errors give one showing and one queued.
TEST(SnackBarTest, QueuesBehindTheOneShowing) {
    Window w;
    auto* child = new QWidget(&w.window);
    showChatError(child, ChatError::network);
    showChatError(child, ChatError::rateLimited, std::chrono::seconds(45));
    SnackHost* host = SnackHost::of(child);
    EXPECT_EQ(host->current(), "Can't reach the server");
    EXPECT_EQ(host->queued(), 1u);
    host->next();
    EXPECT_EQ(host->current(), "Too many attempts, please try again in 45 seconds");
    host->next();
    EXPECT_EQ(host->current(), std::nullopt);
    EXPECT_EQ(SnackHost::of(&w.window), host);
}

TEST(SnackBarTest, EveryShownFailureIsInTheErrorLogOnceWithItsDetailButNoSecret) {
    test::TempDir dir;
    ErrorLog log(dir.file(QStringLiteral("errors.log")));
    // The log has to be installed before the errors are raised, since it is their reporting that
    // the test reads back.
    log.install();
    Window w;
    showChatError(&w.window, ChatError::network);
    showChatError(&w.window, ChatException(ChatError::signInRejected, QStringLiteral("M_FORBIDDEN token=s3cret")));
    const QString text = QCoro::waitFor(log.read());
    // Both failures are logged as they are raised: the count is already 2 although the second is
    // still waiting behind the first on screen.
    EXPECT_EQ(text.count(QStringLiteral("(error snack)")), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("shown: \"Can't reach the server\" network"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("M_FORBIDDEN"))) << "the detail is kept for the log";
    EXPECT_FALSE(text.contains(QStringLiteral("s3cret")));
    // On screen only the sentence.
    EXPECT_EQ(SnackHost::of(&w.window)->current(), QStringLiteral("Can't reach the server"));
}

// Stands in for the picker and the cropper. The fields are read when a call runs, so a test can
// change them between calls, and the counter shows whether the crop step was reached.
class FakePicking : public AvatarPicking {
public:
    std::optional<OutgoingFile> picked;
    bool fail = false;
    std::optional<OutgoingFile> cropped;
    int crops = 0;

    QCoro::Task<std::optional<OutgoingFile>> pick(AvatarSource) override {
        // Thrown inside a coroutine, the exception is kept in the task and comes out where the
        // caller awaits it, not at the call itself.
        if (fail) throw std::runtime_error("picker gone");
        co_return picked;
    }
    QCoro::Task<std::optional<OutgoingFile>> crop(QPointer<QWidget>, OutgoingFile) override {
        ++crops;
        // The input file is ignored, so a result carrying this preset file must have come through
        // the crop step.
        co_return cropped;
    }
};

// One number serves for both sides. Passing no value leaves width and height unset, which is how
// the tests describe a file that could not be read as a picture.
OutgoingFile photo(std::optional<int> width) {
    OutgoingFile f;
    f.path = "/tmp/p.jpg";
    f.name = "p.jpg";
    f.width = width;
    f.height = width;
    return f;
}

TEST(AvatarSourceSheetTest, RowsAndChoices) {
    Window w;
    EXPECT_EQ(AvatarSourceSheet(false, &w.window).rowCount(), 2);
    AvatarSourceSheet withPicture(true, &w.window);
    EXPECT_EQ(withPicture.rowCount(), 3);
    EXPECT_NE(withPicture.findChild<QWidget*>(QStringLiteral("avatar-remove")), nullptr);

    FakePicking picking;
    // Removing gives a result that is present but holds no file, unlike an empty result, which
    // means that nothing was chosen. The fake has nothing to pick yet, so going through the picker
    // would have given the empty result.
    EXPECT_EQ(test::run(followAvatarSource(&w.window, AvatarSource::remove, picking))->file, std::nullopt);

    picking.picked = photo(100);
    picking.cropped = photo(50);
    auto chosen = test::run(followAvatarSource(&w.window, AvatarSource::gallery, picking));
    ASSERT_TRUE(chosen.has_value());
    // The picked photo is 100 wide and the cropped one 50, so 50 shows that the cropped file is
    // the one returned.
    EXPECT_EQ(chosen->file->width, 50);

    picking.cropped.reset();  // crop cancelled
    EXPECT_EQ(test::run(followAvatarSource(&w.window, AvatarSource::camera, picking)), std::nullopt);

    picking.picked.reset();  // nothing picked
    EXPECT_EQ(test::run(followAvatarSource(&w.window, AvatarSource::camera, picking)), std::nullopt);
    // Backing out of the picker or the crop is a choice, not an error, so no snack appears.
    EXPECT_EQ(SnackHost::of(&w.window)->current(), std::nullopt);
}

TEST(AvatarSourceSheetTest, FailuresShowSomethingWentWrong) {
    Window w;
    FakePicking picking;
    picking.fail = true;
    EXPECT_EQ(test::run(followAvatarSource(&w.window, AvatarSource::gallery, picking)), std::nullopt);
    EXPECT_EQ(SnackHost::of(&w.window)->current(), "Something went wrong");
    picking.fail = false;
    // A file without a width is refused before the crop step, which is why the crop count stays 0.
    picking.picked = photo(std::nullopt);  // not a readable picture
    EXPECT_EQ(test::run(followAvatarSource(&w.window, AvatarSource::gallery, picking)), std::nullopt);
    // The snack from the thrown error is still on screen, so the second failure shows up as one
    // queued entry.
    EXPECT_EQ(SnackHost::of(&w.window)->queued(), 1u);
    EXPECT_EQ(picking.crops, 0);
}

} // namespace
