// A failed own story upload: a tap on the own cell opens the sheet that says
// what went wrong and offers retry or delete for the last failed upload;
// only the choice touches the uploads.

#include "features/stories/stories_row.h"
#include "features/stories/story_failed_sheet.h"

#include "l10n/app_localizations.h"
#include "widgets/texts/error_text.h"

#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// Follows a failed upload through its steps: failedUploadOffered picks the upload,
// StoryFailedSheet shows the error and keeps the row clicked, and offerFailedUpload joins the two
// by asking and then calling retry or drop with the picked id. FailedRig replaces the upload list
// and the sheet, so the choice is tested without a dialog. The last test starts one step earlier,
// at the tap on the own cell. An upload counts as failed when its error is set; the helper below
// gives one without an error half its progress, as if still running.
StoryUpload failedUploadOf(std::int64_t id, std::optional<ChatError> error,
                           std::optional<std::chrono::milliseconds> wait = std::nullopt) {
    StoryUpload u;
    u.id = id;
    u.draft.path = QStringLiteral("/files/story-%1.jpg").arg(id);
    u.progress = error ? 0 : 0.5;
    u.error = error;
    u.retryAfter = wait;
    return u;
}

// The last failure wins, not the last upload: with 1 failed and 2 still running, 1 is offered.
// Without a failure the result is empty.
TEST(StoryFailedSheet, OffersTheLastFailedUpload) {
    const struct {
        const char* name;
        std::vector<StoryUpload> uploads;
        std::optional<std::int64_t> offered;
    } cases[] = {
        {"none", {}, std::nullopt},
        {"only running", {failedUploadOf(1, std::nullopt)}, std::nullopt},
        {"one failed", {failedUploadOf(1, ChatError::network)}, 1},
        {"the last of two", {failedUploadOf(1, ChatError::network), failedUploadOf(2, ChatError::fileTooLarge)}, 2},
        {"failed, then running", {failedUploadOf(1, ChatError::network), failedUploadOf(2, std::nullopt)}, 1},
    };
    for (const auto& c : cases) {
        const auto offered = failedUploadOffered(c.uploads);
        ASSERT_EQ(offered.has_value(), c.offered.has_value()) << c.name;
        if (offered) {
            EXPECT_EQ(offered->id, *c.offered) << c.name;
        }
    }
}

TEST(StoryFailedSheet, SaysWhatWentWrongAndAnswersByTheRow) {
    for (const bool retry : {true, false}) {
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.show();
        StoryFailedSheet sheet(QStringLiteral("No connection"), &host);
        EXPECT_EQ(sheet.objectName(), QStringLiteral("own-story-failed-sheet"));
        auto* title = sheet.findChild<QLabel*>(QStringLiteral("own-story-failed-title"));
        auto* error = sheet.findChild<QLabel*>(QStringLiteral("own-story-failed-error"));
        ASSERT_TRUE(title && error);
        EXPECT_EQ(title->text(), QStringLiteral("Could not post the story"));
        EXPECT_EQ(error->text(), QStringLiteral("No connection"));
        // Plain text keeps any markup in an error from being rendered; it shows as the characters
        // it is.
        EXPECT_EQ(error->textFormat(), Qt::PlainText);
        auto* row = sheet.findChild<QWidget*>(retry ? QStringLiteral("own-story-retry") : QStringLiteral("own-story-drop"));
        ASSERT_NE(row, nullptr);
        // Unlike exec(), open() returns at once, so the test can go on to click.
        sheet.open();
        QTest::mouseClick(row, Qt::LeftButton);
        ASSERT_TRUE(sheet.chosen().has_value());
        // True stands for retry and false for delete. The value is empty until a row is chosen,
        // hence the check before it is read.
        EXPECT_EQ(*sheet.chosen(), retry);
    }
    EXPECT_EQ(AppLocalizations::forRussian(true).text("storyUploadFailedTitle"),
              QStringLiteral("Не удалось опубликовать историю"));
}

// The answer has three states: true retries, false deletes, and empty means the sheet was
// dismissed. The functions from uses() point back at the rig, so it must outlive the call they are
// given to.
struct FailedRig {
    QWidget screen;
    std::vector<StoryUpload> uploads;
    std::optional<bool> answer;
    std::vector<QString> asked;
    std::vector<std::int64_t> retried, dropped;

    FailedUploadUses uses() {
        FailedUploadUses u;
        u.uploads = [this] { return uploads; };
        u.retry = [this](std::int64_t id) { retried.push_back(id); };
        u.drop = [this](std::int64_t id) { dropped.push_back(id); };
        u.ask = [this](QWidget*, QString error) -> QCoro::Task<std::optional<bool>> {
            asked.push_back(error);
            // The answer goes in as a parameter, which the coroutine copies into its own frame; a
            // capture would be lost with the temporary lambda.
            return [](std::optional<bool> a) -> QCoro::Task<std::optional<bool>> { co_return a; }(answer);
        };
        return u;
    }
};

TEST(StoryFailedSheet, TheChoiceRetriesOrDeletesTheOfferedUploadAndDismissingKeepsIt) {
    const struct {
        const char* name;
        std::optional<bool> answer;
        std::vector<std::int64_t> retried, dropped;
    } cases[] = {
        {"retry", true, {2}, {}},
        {"delete", false, {}, {2}},
        {"dismissed", std::nullopt, {}, {}},
    };
    for (const auto& c : cases) {
        FailedRig rig;
        // Upload 2 is the one to offer, since 1 failed earlier and 3 still runs. Its error and its
        // wait of 30 seconds differ from those of 1, so the words asked show which upload was
        // picked.
        rig.uploads = {failedUploadOf(1, ChatError::network), failedUploadOf(2, ChatError::rateLimited,
                                                                            std::chrono::seconds(30)),
                       failedUploadOf(3, std::nullopt)};
        rig.answer = c.answer;
        run(offerFailedUpload(&rig.screen, rig.uses()));
        ASSERT_EQ(rig.asked.size(), 1u) << c.name;
        // The error's words, with the wait the bridge asked for.
        EXPECT_EQ(rig.asked[0], chatErrorText(AppLocalizations::of(&rig.screen), ChatError::rateLimited,
                                              std::chrono::seconds(30)))
            << c.name;
        EXPECT_EQ(rig.retried, c.retried) << c.name;
        EXPECT_EQ(rig.dropped, c.dropped) << c.name;
    }
    FailedRig none;
    none.uploads = {failedUploadOf(1, std::nullopt)};
    run(offerFailedUpload(&none.screen, none.uses()));
    // With nothing failed the sheet is not even asked for.
    EXPECT_TRUE(none.asked.empty());
}

TEST(StoryFailedSheet, ATapOnAFailedOwnCellOpensTheSheetInsteadOfRetrying) {
    int offered = 0;
    int started = 0;
    StoriesRow::Uses uses;
    // A fixed clock keeps the row independent of the time the test runs.
    uses.clock = std::make_shared<FakeClock>(QDateTime::fromSecsSinceEpoch(1767268800));
    uses.own = Watched<OwnStories>::fixed(OwnStories{TelegramStoryPeer{.peer = 42}, true});
    uses.login = Watched<std::optional<BridgeLogin>>::fixed(BridgeLogin{.id = QStringLiteral("42")});
    uses.uploads = Watched<OwnCellUploads>::fixed(OwnCellUploads{.failed = true});
    uses.startStory = [&](QWidget*, std::optional<QString>) { ++started; };
    uses.failedUploads = [&](QWidget*) -> QCoro::Task<void> {
        // Counted when the function is called, not when its task is awaited, so the result can be
        // checked right after the tap.
        ++offered;
        return []() -> QCoro::Task<void> { co_return; }();
    };
    StoriesRow row(std::move(uses));
    row.resize(390, 89);
    ASSERT_TRUE(row.shown());
    EXPECT_FALSE(row.partRect(QStringLiteral("own-story-failed")).isEmpty());
    // The tap lands at the centre of the whole cell, so the user need not hit the failure mark
    // itself.
    row.tapAt(row.partRect(QStringLiteral("own-story-cell")).center());
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(started, 0);
}

} // namespace
} // namespace tolm::test
