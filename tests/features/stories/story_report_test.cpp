// Reporting a story: the bridge's questions one sheet at a time, what each
// answer sends back, and how the dialogue ends.

#include "features/stories/story_report.h"

#include "features/stories/story_route_off.h"
#include "widgets/snack_bar.h"

#include "story_fakes.h"
#include "support/idle_loop.h"
#include "support/run_task.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// The option keys matter beyond the answer sent back: the sheet's buttons are looked up as
// "story-report-" plus the key, so renaming "spam" or "other" here breaks the clicks below.
StoryReport choose() {
    StoryReport r;
    r.kind = StoryReport::Kind::choose;
    r.title = QStringLiteral("Why?");
    r.options = {{QStringLiteral("spam"), QStringLiteral("Spam")}, {QStringLiteral("other"), QStringLiteral("Other")}};
    return r;
}

// The option set here is the one the next request must carry back along with the words. With
// optional false the send button stays disabled until there is real text.
StoryReport comment(bool optional) {
    StoryReport r;
    r.kind = StoryReport::Kind::comment;
    r.option = QStringLiteral("other");
    r.optional = optional;
    return r;
}

// A default-constructed report is the closing answer, after which the first test expects the
// "Report sent" snack.
StoryReport done() { return StoryReport{}; }

// Runs one report dialogue over a hidden page. Members are destroyed in reverse order, so the
// running task goes before the page and the service it uses.
struct ReportRig {
    std::shared_ptr<StoryOverlayService> service = std::make_shared<StoryOverlayService>();
    std::shared_ptr<StoryRoutesOff> off = std::make_shared<StoryRoutesOff>();
    QWidget page;
    bool ended = false;
    // Empty until start(), so a test can first set the service's answers. Kept as a member because
    // the dialogue outlives start() while a sheet waits for a click.
    std::optional<QCoro::Task<void>> running;
    ReportRig() {
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.resize(450, 800);
        page.show();
    }
    void start() {
        // The rig comes in as a parameter, which is copied into the coroutine frame. A captured
        // this would live in the temporary closure and be gone at the first resume after emplace
        // returns.
        running.emplace([](ReportRig* rig) -> QCoro::Task<void> {
            auto t = reportStory(&rig->page, storyGroupOf(rig->service), rig->off, QStringLiteral("login-1"),
                                 storyPeer(7), publicStoryOf(11));
            co_await std::move(t);
            // Reached only when reportStory returns normally; an exception escaping it would leave
            // this false.
            rig->ended = true;
        }(this));
        // On return the dialogue is either waiting at a sheet or already over.
        runUntilIdle();
    }
    template <class W = QWidget>
    W* find(const QString& key) {
        return page.findChild<W*>(key);
    }
    std::optional<QString> snack() { return SnackHost::of(&page)->current(); }
};

TEST(StoryReport, ChooseThenCommentThenDoneSendsWhatWasGiven) {
    ReportRig rig;
    rig.service->ops.reportAnswers = {choose(), comment(false), done()};
    rig.start();
    auto* options = rig.find<QDialog>(QStringLiteral("story-report-options"));
    ASSERT_NE(options, nullptr);
    QTest::mouseClick(options->findChild<QPushButton*>(QStringLiteral("story-report-other")), Qt::LeftButton);
    runUntilIdle();
    auto* words = rig.find<StoryReportWords>(QStringLiteral("story-report-comment"));
    ASSERT_NE(words, nullptr);
    // A required comment waits for more than spaces.
    EXPECT_FALSE(words->sendButton()->isEnabled());
    words->field()->setPlainText(QStringLiteral("   "));
    EXPECT_FALSE(words->sendButton()->isEnabled());
    words->field()->setPlainText(QStringLiteral("  it is fake  "));
    EXPECT_TRUE(words->sendButton()->isEnabled());
    QTest::mouseClick(words->sendButton(), Qt::LeftButton);
    runUntilIdle();
    EXPECT_TRUE(rig.ended);
    const auto& sent = rig.service->ops.reports;
    // An assert, because the entries are indexed below. Each request after the first answers the
    // sheet before it: nothing, then "other", then "other" with the trimmed words.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].option, std::nullopt);
    EXPECT_EQ(sent[0].comment, std::nullopt);
    EXPECT_EQ(sent[1].option, QStringLiteral("other"));
    EXPECT_EQ(sent[1].comment, std::nullopt);
    EXPECT_EQ(sent[2].option, QStringLiteral("other"));
    EXPECT_EQ(sent[2].comment, QStringLiteral("it is fake"));
    EXPECT_EQ(rig.snack(), QStringLiteral("Report sent"));
    EXPECT_EQ(SnackHost::of(&rig.page)->currentKey(), QStringLiteral("story-reported"));
}

TEST(StoryReport, AnOptionalCommentLeftBlankGoesAsAnEmptyText) {
    ReportRig rig;
    rig.service->ops.reportAnswers = {comment(true), done()};
    rig.start();
    auto* words = rig.find<StoryReportWords>(QStringLiteral("story-report-comment"));
    ASSERT_NE(words, nullptr);
    EXPECT_TRUE(words->sendButton()->isEnabled());
    QTest::mouseClick(words->sendButton(), Qt::LeftButton);
    runUntilIdle();
    ASSERT_EQ(rig.service->ops.reports.size(), 2u);
    // An optional holding an empty text is not equal to nullopt, so this fails if the comment was
    // left out altogether.
    EXPECT_EQ(rig.service->ops.reports[1].comment, QString());
}

TEST(StoryReport, ADismissedSheetOrAMalformedAnswerEndsSilently) {
    {
        ReportRig rig;
        rig.service->ops.reportAnswers = {choose()};
        rig.start();
        rig.find<QDialog>(QStringLiteral("story-report-options"))->reject();
        runUntilIdle();
        EXPECT_TRUE(rig.ended);
        // Only the opening request: dismissing the sheet sends nothing more.
        EXPECT_EQ(rig.service->ops.reports.size(), 1u);
        EXPECT_EQ(rig.snack(), std::nullopt);
    }
    {
        ReportRig rig;
        rig.service->ops.reportAnswers = {std::nullopt};
        rig.start();
        EXPECT_TRUE(rig.ended);
        EXPECT_EQ(rig.snack(), std::nullopt);
    }
}

TEST(StoryReport, ABridgeThatKeepsAskingIsLeftAfterSixRequests) {
    ReportRig rig;
    // The same question has to come back after each click, so this single entry serves every
    // request.
    rig.service->ops.reportAnswers = {choose()};
    rig.start();
    // Ten rounds is a bound above the expected six requests, so a dialogue that never ends fails
    // the checks below instead of looping forever.
    for (int i = 0; i < 10 && !rig.ended; ++i) {
        auto* options = rig.find<QDialog>(QStringLiteral("story-report-options"));
        if (!options) break;
        QTest::mouseClick(options->findChild<QPushButton*>(QStringLiteral("story-report-spam")), Qt::LeftButton);
        runUntilIdle();
    }
    EXPECT_TRUE(rig.ended);
    EXPECT_EQ(rig.service->ops.reports.size(), 6u);
    EXPECT_EQ(rig.snack(), std::nullopt);
}

TEST(StoryReport, FailuresAreToldUnlessTheRouteIsMissing) {
    const struct {
        ChatError error;
        bool told;
    } cases[] = {{ChatError::storyGone, true}, {ChatError::telegramNoRoute, false}};
    for (const auto& c : cases) {
        ReportRig rig;
        rig.service->ops.reportFails = c.error;
        rig.start();
        EXPECT_TRUE(rig.ended);
        if (c.told) {
            EXPECT_EQ(rig.snack(), QStringLiteral("This story is no longer available"));
        } else {
            EXPECT_EQ(rig.snack(), std::nullopt);
        }
        // A missing route stays silent but is marked off; a story that is gone is told to the user
        // and leaves the route on.
        EXPECT_EQ(rig.off->has(StoryRoute::report), !c.told);
    }
}

} // namespace
} // namespace tolm::test
