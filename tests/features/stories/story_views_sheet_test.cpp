// Who viewed an own story: the first page as the sheet opens, the next only
// when the list is scrolled near its end and never while one is asked, a
// viewer listed once, the counts before and after the first answer, and the
// empty and failed bodies.

#include "features/stories/story_views_sheet.h"

#include "l10n/app_localizations.h"

#include "story_ops_rig.h"
#include "support/fake_clock.h"

#include <QScrollBar>
#include <gtest/gtest.h>

namespace tolm::test {
namespace {

StoryViewEntry viewer(std::int64_t peer, std::optional<StoryReaction> reaction = std::nullopt) {
    StoryViewEntry e;
    e.person.peer = peer;
    e.person.name = QStringLiteral("Viewer %1").arg(peer);
    e.date = QDateTime::fromSecsSinceEpoch(1767268800, Qt::UTC);
    e.reaction = std::move(reaction);
    return e;
}

StoryViewsPage pageOf(std::vector<std::int64_t> peers, std::optional<QString> next, std::int64_t views = 0,
                      std::int64_t reactions = 0) {
    StoryViewsPage page;
    for (auto p : peers) page.views.push_back(viewer(p));
    page.nextOffset = std::move(next);
    page.viewsCount = views;
    page.reactionsCount = reactions;
    return page;
}

struct SheetRig {
    StoryServiceRig bridge;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    QWidget window;

    SheetRig() { window.resize(400, 900); }
    std::unique_ptr<StoryViewsSheet> open(TelegramStory story = pinnedStoryOf(9)) {
        auto sheet = std::make_unique<StoryViewsSheet>(StoryViewsSheet::Uses{bridge.group(), clock},
                                                      QStringLiteral("5"), std::move(story), &window);
        sheet->resize(400, 630);
        return sheet;
    }
    // Scrolls the list so that left pixels remain under the view.
    static void scrollTo(StoryViewsSheet& sheet, int left) {
        QScrollBar* bar = sheet.list()->verticalScrollBar();
        bar->setValue(std::max(0, bar->maximum() - left));
    }
};

std::vector<std::int64_t> viewersOf(const StoryViewsSheet& sheet) {
    std::vector<std::int64_t> peers;
    for (const auto& v : sheet.list()->views()) peers.push_back(v.person.peer);
    return peers;
}

std::vector<std::int64_t> many(std::int64_t from, int n) {
    std::vector<std::int64_t> out;
    for (int i = 0; i < n; ++i) out.push_back(from + i);
    return out;
}

TEST(StoryViewsSheet, PagesOnlyNearTheEndAndOneRequestAtATime) {
    SheetRig rig;
    rig.bridge.ops().held = true;
    rig.bridge.ops().viewPages = {pageOf(many(1, 50), QStringLiteral("p2")), pageOf(many(51, 50), QStringLiteral("p3")),
                                  pageOf(many(101, 3), std::nullopt)};
    auto sheet = rig.open();
    ASSERT_EQ(rig.bridge.ops().count("views"), 1);
    EXPECT_EQ(rig.bridge.ops().asked[0], (StoryOpsFake::Asked{"views", 9, QStringLiteral("5"), "", false, {}}));
    EXPECT_TRUE(sheet->loading());
    sheet->more();  // while the first is asked
    EXPECT_EQ(rig.bridge.ops().count("views"), 1);
    rig.bridge.ops().release();
    EXPECT_FALSE(sheet->loading());
    ASSERT_EQ(viewersOf(*sheet).size(), 50u);

    SheetRig::scrollTo(*sheet, 1000);  // far from the end
    EXPECT_EQ(rig.bridge.ops().count("views"), 1);
    SheetRig::scrollTo(*sheet, 299);
    ASSERT_EQ(rig.bridge.ops().count("views"), 2);
    EXPECT_EQ(rig.bridge.ops().asked[1].offset, QStringLiteral("p2"));
    SheetRig::scrollTo(*sheet, 100);  // a request runs: ignored
    SheetRig::scrollTo(*sheet, 0);
    EXPECT_EQ(rig.bridge.ops().count("views"), 2);
    rig.bridge.ops().release();
    EXPECT_EQ(viewersOf(*sheet).size(), 100u);

    SheetRig::scrollTo(*sheet, 10);
    rig.bridge.ops().release();
    EXPECT_EQ(viewersOf(*sheet).size(), 103u);
    SheetRig::scrollTo(*sheet, 0);  // no next offset: complete
    EXPECT_EQ(rig.bridge.ops().count("views"), 3);
}

TEST(StoryViewsSheet, AViewerOnTwoPagesIsListedOnceInItsFirstPlace) {
    SheetRig rig;
    rig.bridge.ops().viewPages = {pageOf({1, 2, 3}, QStringLiteral("n")), pageOf({2, 4}, std::nullopt)};
    auto sheet = rig.open();
    sheet->more();
    EXPECT_EQ(viewersOf(*sheet), (std::vector<std::int64_t>{1, 2, 3, 4}));
}

TEST(StoryViewsSheet, CountsFallBackToTheStorysSummaryUntilTheFirstAnswer) {
    SheetRig rig;
    rig.bridge.ops().held = true;
    rig.bridge.ops().viewPages = {pageOf({1}, std::nullopt, 40, 0)};
    TelegramStory story = pinnedStoryOf(9);
    story.views = StoryViews{12, 3, 0, {}};
    auto sheet = rig.open(story);
    EXPECT_EQ(sheet->viewsShown(), 12);
    EXPECT_EQ(sheet->reactionsShown(), 3);
    rig.bridge.ops().release();
    EXPECT_EQ(sheet->viewsShown(), 40);
    EXPECT_EQ(sheet->reactionsShown(), 0);
}

TEST(StoryViewsSheet, EmptyAndFailedBodies) {
    struct Case {
        const char* name;
        std::variant<StoryViewsPage, ChatError> answer;
        bool spinnerFirst;
        bool hasError;
        bool wordsExpected;
    };
    for (const Case& c : {Case{"nobody yet", pageOf({}, std::nullopt), true, false, true},
                          Case{"the bridge failed", ChatError::network, true, true, true},
                          Case{"viewers listed", pageOf({1}, std::nullopt), true, false, false}}) {
        SCOPED_TRACE(c.name);
        SheetRig rig;
        rig.bridge.ops().held = true;
        rig.bridge.ops().viewPages = {c.answer};
        auto sheet = rig.open();
        EXPECT_TRUE(sheet->emptyText().isEmpty());  // the spinner shows
        rig.bridge.ops().release();
        EXPECT_EQ(sheet->error().has_value(), c.hasError);
        if (!c.wordsExpected) {
            EXPECT_TRUE(sheet->emptyText().isEmpty());
        } else if (c.hasError) {
            EXPECT_FALSE(sheet->emptyText().isEmpty());
            EXPECT_NE(sheet->emptyText(), QStringLiteral("No views yet"));
        } else {
            EXPECT_EQ(sheet->emptyText(), QStringLiteral("No views yet"));
        }
        sheet->more();  // an empty list is complete; a failed one asks again only when told
        EXPECT_EQ(rig.bridge.ops().count("views"), c.hasError ? 2 : 1);
    }
}

TEST(StoryViewsSheet, AFailureOnALaterPageKeepsTheListAndAsksTheSamePageAgain) {
    SheetRig rig;
    rig.bridge.ops().viewPages = {pageOf(many(1, 50), QStringLiteral("p2")), ChatError::telegramFlood,
                                  pageOf({99}, std::nullopt)};
    auto sheet = rig.open();
    sheet->more();
    EXPECT_EQ(viewersOf(*sheet).size(), 50u);
    EXPECT_TRUE(sheet->emptyText().isEmpty());
    sheet->more();
    ASSERT_EQ(rig.bridge.ops().count("views"), 3);
    EXPECT_EQ(rig.bridge.ops().asked[2].offset, QStringLiteral("p2"));
    EXPECT_EQ(viewersOf(*sheet).size(), 51u);
}

TEST(StoryViewsSheet, RowsAreKeyedByTheViewer) {
    SheetRig rig;
    StoryViewsPage page = pageOf({}, std::nullopt);
    page.views = {viewer(7, StoryReaction{QStringLiteral("🔥"), std::nullopt}), viewer(8)};
    rig.bridge.ops().viewPages = {page};
    auto sheet = rig.open();
    const auto rects = sheet->list()->rowRects();
    EXPECT_TRUE(rects.count("story-view-7"));
    EXPECT_TRUE(rects.count("story-view-reaction-7"));
    EXPECT_TRUE(rects.count("story-view-8"));
    EXPECT_FALSE(rects.count("story-view-reaction-8"));
    EXPECT_EQ(rects.at("story-view-8").top() - rects.at("story-view-7").top(), 58);
}

TEST(StoryViewedTime, ReadsHowLongAgo) {
    const AppLocalizations en = AppLocalizations::forRussian(false);
    const AppLocalizations ru = AppLocalizations::forRussian(true);
    const QDateTime now(QDate(2026, 3, 10), QTime(15, 30));
    struct Case {
        QDateTime time;
        QString english, russian;
    };
    const std::vector<Case> cases = {
        {now.addSecs(-59), "Just now", "Только что"},
        {now.addSecs(30), "Just now", "Только что"},
        {now.addSecs(-60), "1 minute ago", "1 минуту назад"},
        {now.addSecs(-5 * 60), "5 minutes ago", "5 минут назад"},
        {QDateTime(QDate(2026, 3, 10), QTime(9, 5)), "today at 09:05", "сегодня в 09:05"},
        {QDateTime(QDate(2026, 3, 9), QTime(23, 0)), "yesterday at 23:00", "вчера в 23:00"},
        {QDateTime(QDate(2025, 1, 2), QTime(8, 0)), "02.01.25 at 08:00", "02.01.25 в 08:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storyViewedTime(en, c.time, now), c.english);
        EXPECT_EQ(storyViewedTime(ru, c.time, now), c.russian);
    }
}

} // namespace
} // namespace tolm::test
