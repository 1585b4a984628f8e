// The Telegram export sheet: it starts an export or reads the running one,
// polls every 3 seconds while it runs (also after a failed poll), shows the
// figures and rows it has, keeps the figures under an error, stops on Stop,
// takes one request at a time, drops what answers after it closed, and
// rises from the window's bottom edge as a sheet and slides down to close.

#include "features/conversation/telegram_export_sheet.h"

#include "base/task_scope.h"
#include "data/providers.h"
#include "l10n/app_localizations.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/idle_loop.h"
#include "support/not_built.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <QLabel>
#include <QPushButton>

#include <deque>

namespace tolm::telegram_export_sheet_cases {
namespace {

using namespace std::chrono_literals;

// Drives the export sheet against a scripted bridge and a fake clock, so polls, slides and late
// answers happen only when a case moves time or opens a gate. A case queues its answers first,
// lets the event loop run idle, then reads widgets by object name and the bridge's log of
// requests. Queue order matters: the opening request takes the first answer, and a later poll or
// Stop takes the next. Rig opens the dialog directly, while ShownSheetRig goes through
// showTelegramExport and so also sees when that call ends. Figures here follow from the message
// count: 40 gives 40, 2, 40960 and 0.
TelegramExport running(std::int64_t messages, QString name = QStringLiteral("Telegram export")) {
    return TelegramExport{TelegramExportState::running, std::move(name), messages, messages / 20, messages * 1024, 0};
}

// The bridge's answers, one per request in order: an export, or a failure.
class ExportBridge final : public NotBuiltHistoryMark, public NotBuiltChatService {
public:
    // Puts itself in as the historyMarks group of the chat service it also is, so requests made
    // through the service land on the overrides below and share one log.
    ExportBridge() {
        Answers groups;
        groups.historyMarks = this;
        answerWith(groups);
    }
    // Not a coroutine itself: the request is logged at the call, before the gate in answer(), so a
    // held request already counts in asked. The entry names the chat, then the account, as in
    // "start !tg:hs 42".
    QCoro::Task<TelegramExport> telegramExport(QString chatId, QString accountId) override {
        asked.push_back(QStringLiteral("start ") + chatId + QLatin1Char(' ') + accountId);
        return answer();
    }
    QCoro::Task<TelegramExport> telegramExportState(QString accountId) override {
        asked.push_back(QStringLiteral("state ") + accountId);
        return answer();
    }
    QCoro::Task<TelegramExport> telegramExportStop(QString accountId) override {
        asked.push_back(QStringLiteral("stop ") + accountId);
        return answer();
    }
    // The gate comes before the queue is read, so a held request takes its answer only once let
    // through. An empty queue throws as well, so a request too many shows up as an error in the
    // sheet instead of hanging the case.
    QCoro::Task<TelegramExport> answer() {
        if (hold) co_await *hold;
        if (answers.empty()) throw ChatException(ChatError::unknown);
        auto next = answers.front();
        // Popped before the throw below, so a failure is used up like an export and the next
        // request gets the entry after it.
        answers.pop_front();
        if (!next) throw ChatException(failWith);
        co_return *next;
    }
    std::deque<std::optional<TelegramExport>> answers;  // none: a failure
    // Thrown for an empty entry in answers; a queue that has run out throws ChatError::unknown
    // instead.
    ChatError failWith = ChatError::network;
    std::vector<QString> asked;
    // Unset, answers come at once. Cases set it after the rig has settled, so the opening request
    // passes and the next one waits for open().
    std::optional<test::Gate> hold;
};

// The constructor settles before it returns, so a case begins with the opening request already
// answered. That request is "start" when start is true and "state" otherwise.
struct Rig {
    explicit Rig(bool start, std::deque<std::optional<TelegramExport>> answers,
                 ChatError failWith = ChatError::network) {
        // Filled before the sheet exists, because opening it sends the first request.
        bridge->answers = std::move(answers);
        bridge->failWith = failWith;
        theme = new ThemeScope(Theme::light(true));
        // The cases compare label texts, so the language must not depend on the machine's locale.
        theme->setLocale(QLocale(QLocale::English));
        theme->setAttribute(Qt::WA_DontShowOnScreen);
        theme->resize(800, 600);
        theme->show();
        sheet = new TelegramExportSheet(*bridge, clock, QStringLiteral("!tg:hs"), QStringLiteral("42"), start, theme);
        sheet->setAttribute(Qt::WA_DontShowOnScreen);
        sheet->open();
        settle();
    }
    // The sheet is a child of theme and goes with it. The bridge and clock are members, released
    // only after this body, so they are still there while the sheet is torn down.
    ~Rig() { delete theme; }
    void settle() { EXPECT_TRUE(test::runUntilIdle()); }
    // Advancing the clock fires a poll that is due; settling then delivers its answer to the
    // labels. Without the second step a case would read the old figures.
    void wait(std::chrono::milliseconds by) {
        clock->advance(by);
        settle();
    }
    // Reads the label whether or not its row is hidden, so pair it with shown() where that
    // matters. The name must exist in the sheet, as the pointer is not checked.
    QString text(const char* key) const { return sheet->findChild<QLabel*>(QLatin1String(key))->text(); }
    // Asks whether the widget would be visible with the sheet, so the result reflects the sheet's
    // own hiding of rows and not the state of the window around it.
    bool shown(const char* key) const { return sheet->findChild<QWidget*>(QLatin1String(key))->isVisibleTo(sheet); }

    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<ExportBridge> bridge = std::make_shared<ExportBridge>();
    ThemeScope* theme = nullptr;
    TelegramExportSheet* sheet = nullptr;
};

TEST(TelegramExportSheet, ARunningExportShowsItsFiguresAndIsAskedEveryThreeSeconds) {
    TelegramExport done = running(120);
    done.state = TelegramExportState::done;
    // Opening takes 40, the first poll 80 and the second the finished export with 120.
    Rig rig(false, {running(40), running(80), done});
    EXPECT_EQ(rig.bridge->asked, std::vector<QString>{QStringLiteral("state 42")}) << "opening starts nothing";
    EXPECT_EQ(rig.text("telegram-export-state"), QStringLiteral("The export is running"));
    EXPECT_EQ(rig.text("telegram-export-messages"), QStringLiteral("40"));
    EXPECT_EQ(rig.text("telegram-export-folder"), QStringLiteral("Telegram export"));
    EXPECT_TRUE(rig.shown("telegram-export-spinner"));
    EXPECT_TRUE(rig.shown("telegram-export-stop"));
    EXPECT_FALSE(rig.shown("telegram-export-skipped")) << "nothing left out: no row for it";
    // One millisecond short of the interval nothing is asked, and the next millisecond brings the
    // poll, which pins the interval from both sides.
    rig.wait(TelegramExportSheet::kPoll - 1ms);
    EXPECT_EQ(rig.bridge->asked.size(), 1u);
    rig.wait(1ms);
    EXPECT_EQ(rig.text("telegram-export-messages"), QStringLiteral("80"));
    rig.wait(TelegramExportSheet::kPoll);
    EXPECT_EQ(rig.text("telegram-export-state"), QStringLiteral("The export has finished"));
    EXPECT_FALSE(rig.shown("telegram-export-spinner"));
    EXPECT_FALSE(rig.shown("telegram-export-stop"));
    EXPECT_FALSE(rig.sheet->polling());
    // Three more intervals would add three requests if polling went on; the log stays at the
    // opening one and two polls.
    rig.wait(TelegramExportSheet::kPoll * 3);
    EXPECT_EQ(rig.bridge->asked.size(), 3u) << "a finished export is not asked again";
}

TEST(TelegramExportSheet, AStartRefusedBecauseAnotherRunsShowsWhyAndDoesNotPoll) {
    // The empty entry makes the start itself fail, so the sheet never holds an export: its state
    // line reads as it does with no export, and the figures stay hidden.
    Rig rig(true, {std::nullopt}, ChatError::telegramExportBusy);
    EXPECT_EQ(rig.bridge->asked, std::vector<QString>{QStringLiteral("start !tg:hs 42")});
    EXPECT_EQ(rig.text("telegram-export-state"), QStringLiteral("Export to the server"));
    EXPECT_TRUE(rig.shown("telegram-export-error"));
    EXPECT_EQ(rig.text("telegram-export-error"), QStringLiteral("Another export is still running"));
    EXPECT_FALSE(rig.shown("telegram-export-messages"));
    EXPECT_FALSE(rig.sheet->polling());
}

TEST(TelegramExportSheet, AFailedPollKeepsTheFiguresAndTheNextAnswerClearsTheError) {
    // The middle entry fails the first poll with the default network error. The 90 can only arrive
    // if the sheet set another poll after that failure.
    Rig rig(false, {running(40), std::nullopt, running(90)});
    rig.wait(TelegramExportSheet::kPoll);
    EXPECT_TRUE(rig.shown("telegram-export-error"));
    EXPECT_EQ(rig.text("telegram-export-messages"), QStringLiteral("40")) << "the last figures stay";
    EXPECT_TRUE(rig.sheet->polling()) << "the export still runs as far as we know";
    rig.wait(TelegramExportSheet::kPoll);
    EXPECT_FALSE(rig.shown("telegram-export-error"));
    EXPECT_EQ(rig.text("telegram-export-messages"), QStringLiteral("90"));
}

TEST(TelegramExportSheet, StopEndsThePolling) {
    TelegramExport stopped = running(40, QString());
    stopped.state = TelegramExportState::stopped;
    stopped.skipped = 3;
    Rig rig(false, {running(40, QString()), stopped});
    EXPECT_FALSE(rig.shown("telegram-export-folder")) << "no folder name, no folder row";
    // No time passes between opening and this click, so the second answer goes to Stop and not to
    // a poll.
    rig.sheet->findChild<QPushButton*>(QStringLiteral("telegram-export-stop"))->click();
    rig.settle();
    EXPECT_EQ(rig.bridge->asked.back(), QStringLiteral("stop 42"));
    EXPECT_EQ(rig.text("telegram-export-state"), QStringLiteral("The export was stopped"));
    EXPECT_TRUE(rig.shown("telegram-export-skipped"));
    EXPECT_EQ(rig.text("telegram-export-skipped"), QStringLiteral("3"));
    EXPECT_FALSE(rig.sheet->polling());
}

TEST(TelegramExportSheet, OneRequestAtATime) {
    Rig rig(false, {running(40), running(50), running(60)});
    // Set only now, after the opening answer, so it is the poll that gets held.
    rig.bridge->hold.emplace();
    rig.wait(TelegramExportSheet::kPoll);
    ASSERT_TRUE(rig.sheet->busy());
    // A Stop that got through would be logged at once as a third request, even with its answer
    // held at the gate.
    rig.sheet->stop();
    EXPECT_EQ(rig.bridge->asked.size(), 2u) << "Stop while a poll runs does nothing";
    rig.bridge->hold->open();
    rig.settle();
    EXPECT_FALSE(rig.sheet->busy());
    // The 60 is still queued; it would show here if the Stop had merely been put off until the
    // poll was done.
    EXPECT_EQ(rig.text("telegram-export-messages"), QStringLiteral("50"));
}

TEST(TelegramExportSheet, AnAnswerAfterClosingChangesNothing) {
    // On the heap, so that the case can destroy the rig while a poll is still waiting.
    auto rig = std::make_unique<Rig>(false, std::deque<std::optional<TelegramExport>>{running(40), running(50)});
    rig->bridge->hold.emplace();
    rig->wait(TelegramExportSheet::kPoll);
    // Kept beyond the rig: the held answer() still runs on the bridge when the gate opens, and the
    // clock's timers are read afterwards.
    auto bridge = rig->bridge;
    auto clock = rig->clock;
    rig.reset();
    bridge->hold->open();
    EXPECT_TRUE(test::runUntilIdle());
    EXPECT_EQ(clock->pendingTimers(), 0u) << "no poll is set by an answer that came too late";
}

TEST(TelegramExportSheet, TheSlideDeceleratesFromTheEdgeIntoPlace) {
    EXPECT_EQ(sheetSlide(0, 250), 0);
    EXPECT_EQ(sheetSlide(250, 250), 1);
    EXPECT_EQ(sheetSlide(400, 250), 1);
    // A steady slide would stand at 0.5 here and a quadratic slowdown at exactly 0.75 (1 - 0.5 *
    // 0.5), so the curve must slow down more sharply than that.
    EXPECT_GT(sheetSlide(125, 250), 0.75) << "most of the way in the first half";
    EXPECT_LT(sheetSlide(125, 250), 1);
    double last = 0;
    for (int ms = 10; ms <= 250; ms += 10) {
        const double now = sheetSlide(ms, 250);
        // Equal neighbours are allowed; only a step backwards, which would show as a jerk, fails.
        EXPECT_GE(now, last) << ms;
        last = now;
    }
}

// Steps the shared frame ticker of a scope on its fake clock.
void frames(test::FakeClock& clock, int count) {
    // Steps of 16 ms instead of one jump, so the slide passes through its places in between: 5
    // frames are 80 ms, 20 are 320 ms.
    for (int i = 0; i < count; ++i) clock.advance(16ms);
}

// The sheet shown over a 900 by 700 window on a fake clock; closed turns
// true once showTelegramExport has finished.
struct ShownSheetRig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<ExportBridge> bridge = std::make_shared<ExportBridge>();
    // Replaces the clock for everything below the scope, so the slide's frames come from frames()
    // and not from real time. The cast gives the override the provider's own pointer type.
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    ThemeScope* theme = new ThemeScope(Theme::light(true));
    bool closed = false;
    // Declared after closed, which its task writes by reference, so the tasks are destroyed while
    // closed still exists.
    TaskScope tasks;
    TelegramExportSheet* sheet = nullptr;
    ShownSheetRig() {
        // One answer is enough: the slide cases move the clock by at most 60 frames, 960 ms, which
        // is short of the first poll.
        bridge->answers = {running(40)};
        theme->setLocale(QLocale(QLocale::English));
        scope.setChild(theme);
        scope.resize(900, 700);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
        // Everything is passed as a parameter and nothing captured: the lambda is a temporary that
        // is gone after this statement, while the parameters live in the coroutine's frame until
        // it ends.
        tasks.spawn([](QWidget* parent, std::shared_ptr<ExportBridge> b, std::shared_ptr<test::FakeClock> c,
                       bool& ended) -> QCoro::Task<> {
            auto showing = showTelegramExport(parent, *b, c, QStringLiteral("42"), QStringLiteral("!tg:hs"), false);
            co_await std::move(showing);
            ended = true;
        }(theme, bridge, clock, closed));
        EXPECT_TRUE(test::runUntilIdle());
        // showTelegramExport makes the sheet itself, so it is looked up by name. The result is
        // null if none opened, which is why the cases assert it first.
        sheet = theme->findChild<TelegramExportSheet*>(QStringLiteral("telegram-export-sheet"));
    }
};

TEST(TelegramExportSheet, ItRisesOnTheWindowsBottomEdgeAndSlidesDownBeforeItCloses) {
    ShownSheetRig rig;
    auto& clock = rig.clock;
    auto& scope = rig.scope;
    const bool& closed = rig.closed;
    auto* sheet = rig.sheet;
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isVisible());
    // The scope is a top-level window, so this is in screen coordinates and can be compared with
    // the sheet's own geometry.
    const QRect window = scope.geometry();
    const QRect rest = sheet->restGeometry();
    EXPECT_EQ(rest.bottom(), window.bottom()) << "on the window's bottom edge";
    EXPECT_EQ(rest.width(), kConversationMetrics.exportMaxWidth) << "as wide as the window, at most its most";
    EXPECT_EQ(rest.center().x(), window.center().x());
    EXPECT_LT(rest.height(), window.height());
    // Settling does not move the fake clock, so the slide has not taken its first step yet.
    EXPECT_EQ(sheet->shown(), 0);
    EXPECT_GE(sheet->geometry().top(), window.bottom()) << "it starts below the edge";

    frames(*clock, 5);
    EXPECT_GT(sheet->shown(), 0.5);
    EXPECT_LT(sheet->shown(), 1);
    EXPECT_GT(sheet->geometry().top(), rest.top());
    EXPECT_LT(sheet->geometry().top(), window.bottom());
    // Together with the 5 frames before, 272 ms: the rise must be over by then.
    frames(*clock, 12);
    EXPECT_EQ(sheet->shown(), 1);
    EXPECT_EQ(sheet->geometry(), rest);
    EXPECT_FALSE(sheet->sliding());
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("telegram-export-messages"))->text(), QStringLiteral("40"));

    // Escape: it slides down first and closes after.
    QTest::keyClick(sheet, Qt::Key_Escape);
    // The clock stands still here, so the key may only start the slide down; closing at once would
    // set closed.
    EXPECT_TRUE(test::runUntilIdle());
    EXPECT_FALSE(closed);
    EXPECT_TRUE(sheet->sliding());
    frames(*clock, 4);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_GT(sheet->geometry().top(), rest.top());
    frames(*clock, 12);
    // The frames end the slide, but the task waiting on showTelegramExport sets closed only when
    // the event loop runs again.
    EXPECT_TRUE(test::runUntilIdle());
    EXPECT_TRUE(closed);
}

// A primary-button drag on the sheet from local point from, down by dy.
void drag(QWidget* sheet, QPoint from, int dy, bool release = true) {
    auto send = [sheet](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        const QPointF global = sheet->mapToGlobal(QPointF(local));
        QMouseEvent e(type, QPointF(local), global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(sheet, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Moves are sent at the same local point: the sheet moves under the pointer.
    const QPointF start = sheet->mapToGlobal(QPointF(from));
    // The target is fixed on screen, because local coordinates shift as soon as the sheet follows
    // the pointer.
    const QPointF to = start + QPointF(0, dy);
    // As Qt reports a move: no button caused it, while the left one is listed as held.
    QMouseEvent move(QEvent::MouseMove, sheet->mapFromGlobal(to), to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sheet, &move);
    // The button then stays down, so the caller can check the sheet in mid-drag and must send the
    // release itself.
    if (!release) return;
    // Mapped again from the screen point, since the move has shifted the sheet.
    QMouseEvent up(QEvent::MouseButtonRelease, sheet->mapFromGlobal(to), to, Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(sheet, &up);
}

TEST(TelegramExportSheet, DraggedDownPastHalfItClosesElseItRisesBack) {
    ShownSheetRig rig;
    auto& clock = rig.clock;
    const bool& closed = rig.closed;
    auto* sheet = rig.sheet;
    ASSERT_NE(sheet, nullptr);
    // Lets the opening slide finish, so the drag starts from the resting place.
    frames(*clock, 20);
    const QRect rest = sheet->restGeometry();
    ASSERT_EQ(sheet->geometry(), rest);
    const QPoint handle(rest.width() / 2, 10);

    // A short drag: it follows, then rises back into place.
    drag(sheet, handle, rest.height() / 4, false);
    // A quarter of the height down leaves three quarters shown; the tolerance takes up the
    // rounding to whole pixels.
    EXPECT_NEAR(sheet->shown(), 0.75, 0.02);
    EXPECT_NEAR(sheet->geometry().top(), rest.top() + rest.height() / 4, 2);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(handle), sheet->mapToGlobal(QPointF(handle)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(sheet, &up);
    frames(*clock, 20);
    EXPECT_EQ(sheet->shown(), 1);
    EXPECT_EQ(sheet->geometry(), rest);
    EXPECT_FALSE(closed);

    // Past half its height: it slides the rest of the way down and closes.
    drag(sheet, handle, rest.height() * 2 / 3);
    // About a third is still shown at the release, and with the clock still the rest of the slide
    // cannot run, so it must not have closed yet.
    EXPECT_TRUE(test::runUntilIdle());
    EXPECT_FALSE(closed);
    frames(*clock, 20);
    EXPECT_TRUE(test::runUntilIdle());
    EXPECT_TRUE(closed);
}

TEST(TelegramExportStateText, OneLinePerState) {
    const AppLocalizations en = AppLocalizations::forLanguageTag(u"en");
    const AppLocalizations ru = AppLocalizations::forLanguageTag(u"ru");
    const std::vector<std::tuple<std::optional<TelegramExportState>, QString, QString>> cases = {
        {std::nullopt, "Export to the server", "Выгрузить на сервер"},
        {TelegramExportState::none, "Export to the server", "Выгрузить на сервер"},
        {TelegramExportState::running, "The export is running", "Выгрузка идёт"},
        {TelegramExportState::done, "The export has finished", "Выгрузка завершена"},
        {TelegramExportState::stopped, "The export was stopped", "Выгрузка остановлена"},
        {TelegramExportState::failed, "The export failed", "Выгрузка не удалась"},
    };
    for (const auto& [state, english, russian] : cases) {
        std::optional<TelegramExport> e;
        // With no state given, e stays empty, so the first row checks "no export known" apart from
        // an export whose state is none, though both read the same.
        if (state) e = TelegramExport{*state};
        EXPECT_EQ(telegramExportStateText(en, e), english);
        EXPECT_EQ(telegramExportStateText(ru, e), russian);
    }
}

} // namespace
} // namespace tolm::telegram_export_sheet_cases
