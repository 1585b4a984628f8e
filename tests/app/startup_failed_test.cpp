/*
 * Drives the startup error screen through scripted start and reset callbacks, checking its texts,
 * its buttons and the view that takes its place. The fixture owns the counters and the failure
 * text, and the callbacks handed to the screen write to them, so each test sets a failure, clicks
 * a button, lets the event loop run dry and then reads the counts. A button must be shown before
 * it is clicked, so show() comes first. The last test builds its own screen with a gate in the
 * start callback, to look at the state halfway through a retry.
 */
#include "app/startup_failed.h"
#include "matrix_client/matrix_error.h"
#include "widgets/busy_ring.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <coroutine>
#include "support/gate.h"
#include "support/idle_loop.h"

#include <gtest/gtest.h>

namespace tolm {
namespace {

using test::Gate;

class StartupFailedTest : public ::testing::Test {
protected:
    // The default locale is process-wide, so each test starts from US English and TearDown puts
    // the C locale back for whatever runs next in the same binary.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // The callbacks capture the fixture, so the screen must not outlive the test. Each test keeps
    // it in a local, which is destroyed before the fixture.
    std::unique_ptr<StartupFailed> screen(std::exception_ptr first) {
        return std::make_unique<StartupFailed>(
            [this]() -> QCoro::Task<std::unique_ptr<QWidget>> {
                // Counted before the throw, so a failed start counts as well as a good one.
                ++starts;
                // An empty text means success. The lambda is a coroutine, so the exception is kept
                // in the task and comes out where the task is awaited, not at the call.
                if (!nextFailure.isEmpty()) throw std::runtime_error(nextFailure.toStdString());
                auto view = std::make_unique<QWidget>();
                view->setObjectName(QStringLiteral("root-view"));
                co_return view;
            },
            [this]() -> QCoro::Task<void> {
                order << QStringLiteral("reset");
                ++resets;
                co_return;
            },
            [this](std::exception_ptr, const QString&) { ++noted; }, first);
    }

    // ASSERT macros need a void function and leave only this helper when they fail; the calling
    // test goes on.
    static void click(QWidget* screen, const char* name) {
        auto* button = screen->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisible()) << name;
        // The click is delivered before this call returns, so the button's handler has already run
        // when the helper ends.
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void waitDone(StartupFailed& s) {
        // Start and reset are the test's own, answered on this thread.
        ASSERT_TRUE(test::runUntilIdle());
        ASSERT_FALSE(s.busy());
    }

    int starts = 0, resets = 0, noted = 0;
    QStringList order;
    // Set it before a click to make the next start fail with this text.
    QString nextFailure;
};

TEST_F(StartupFailedTest, ShowsTheErrorAndItsTexts) {
    auto s = screen(std::make_exception_ptr(std::runtime_error("database is locked")));
    s->show();
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("startup-error"))->text(), QStringLiteral("database is locked"));
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("startup-heading"))->text(),
              QStringLiteral("The app could not start"));
    EXPECT_EQ(s->findChild<QPushButton*>(QStringLiteral("startup-retry"))->text(), QStringLiteral("Retry"));
    EXPECT_EQ(s->findChild<QPushButton*>(QStringLiteral("startup-reset"))->text(), QStringLiteral("Sign in again"));
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("startup-note"))->text(),
              QStringLiteral("The data on this phone will be cleared. Chat history is kept on the server and "
                             "comes back after sign-in."));
}

// A damaged store is said plainly, with the way out beside it.
TEST_F(StartupFailedTest, ADamagedStoreIsSaidPlainly) {
    // Unlike the plain runtime_error above, whose text is shown word for word, the database text
    // given here does not reach the label.
    auto s = screen(std::make_exception_ptr(
        mx::MatrixException::storeDamaged(QStringLiteral("Database error (step): database disk image is malformed"))));
    s->show();
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("startup-error"))->text(),
              QStringLiteral("The chat data on this computer is damaged. Sign in again to load it from the server."));
    EXPECT_TRUE(s->findChild<QPushButton*>(QStringLiteral("startup-reset"))->isVisible());
}

TEST_F(StartupFailedTest, SpeaksRussianInARussianLocale) {
    // Replaces the locale from SetUp before the screen is built.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto s = screen(std::make_exception_ptr(std::runtime_error("x")));
    // There is no show() here: the labels and their texts exist once the screen is constructed.
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("startup-heading"))->text(),
              QStringLiteral("Не удалось запустить приложение"));
    EXPECT_EQ(s->findChild<QPushButton*>(QStringLiteral("startup-retry"))->text(), QStringLiteral("Повторить"));
    EXPECT_EQ(s->findChild<QPushButton*>(QStringLiteral("startup-reset"))->text(), QStringLiteral("Войти заново"));
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("startup-note"))->text(),
              QStringLiteral("Данные на этом телефоне будут очищены. История чатов хранится на сервере и "
                             "появится после входа."));
}

TEST_F(StartupFailedTest, FailedRetryKeepsTheScreenWithTheNewError) {
    auto s = screen(std::make_exception_ptr(std::runtime_error("first")));
    s->show();
    nextFailure = QStringLiteral("second");
    click(s.get(), "startup-retry");
    waitDone(*s);
    // The first failure was handed in as an exception, so only the retry counts as a start.
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(noted, 1);
    EXPECT_EQ(s->replacement(), nullptr);
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("startup-error"))->text(), QStringLiteral("second"));
    EXPECT_TRUE(s->findChild<QPushButton*>(QStringLiteral("startup-retry"))->isVisible());
}

TEST_F(StartupFailedTest, SignInAgainResetsFirstThenShowsTheNewRootView) {
    auto s = screen(std::make_exception_ptr(std::runtime_error("first")));
    s->show();
    click(s.get(), "startup-reset");
    waitDone(*s);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(starts, 1);
    // The error the screen was opened with is not passed to the callback again; a count would mean
    // that the new start had failed.
    EXPECT_EQ(noted, 0);
    ASSERT_NE(s->replacement(), nullptr);
    EXPECT_EQ(s->replacement()->objectName(), QStringLiteral("root-view"));
    EXPECT_TRUE(s->replacement()->isVisible());
    EXPECT_FALSE(s->findChild<QPushButton*>(QStringLiteral("startup-retry"))->isVisible());
}

TEST_F(StartupFailedTest, ShowsOnlyTheSpinnerWhileARetryRuns) {
    // Declared before the screen, so it outlives the start callback that refers to it.
    Gate gate;
    StartupFailed s(
        [&]() -> QCoro::Task<std::unique_ptr<QWidget>> {
            ++starts;
            co_await Gate(gate);
            co_return std::make_unique<QWidget>();
        },
        []() -> QCoro::Task<void> { co_return; }, {}, std::make_exception_ptr(std::runtime_error("x")));
    s.show();
    click(&s, "startup-retry");
    // No loop turn is needed: the click runs the retry as far as the closed gate.
    EXPECT_TRUE(s.busy());
    EXPECT_FALSE(s.findChild<QPushButton*>(QStringLiteral("startup-retry"))->isVisible());
    // The busy page shows the turning ring, not a bar.
    auto* ring = s.findChild<BusyRing*>(QStringLiteral("startup-busy"));
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
    // If this call joined the running retry, it would wait forever, as the gate is opened only
    // below.
    QCoro::waitFor(s.retry());  // a second retry while busy does nothing
    EXPECT_EQ(starts, 1);
    // Opening the gate finishes the retry inside this call, so the next line can check busy() at
    // once.
    gate.open();
    EXPECT_FALSE(s.busy());
    EXPECT_EQ(starts, 1);
    EXPECT_NE(s.replacement(), nullptr);
}

} // namespace
} // namespace tolm
