/*
 * Checks the title shown for each connection state, the timing of its animated dots, and the
 * overlay that swaps one title for another. The text and curve functions are tested as plain calls
 * with fixed inputs. The widgets run on a fake clock supplied through the provider scope, so a
 * transition moves only when a test advances time. Titles are told apart by object name, which the
 * switcher uses to decide between an animated change and a silent swap.
 */
#include "widgets/connection_title.h"

#include "data/providers.h"
#include "l10n/app_localizations.h"
#include "support/fake_clock.h"
#include "widgets/provider_scope.h"

#include <QLabel>
#include <QLocale>

#include <gtest/gtest.h>

namespace tolm::connection_title_rig {

using namespace std::chrono_literals;
using S = ConnectionStatus;

TEST(ConnectionTitleText, PerState) {
    const auto en = AppLocalizations::forLocale(QLocale(QLocale::English));
    const auto ru = AppLocalizations::forLocale(QLocale(QLocale::Russian));
    struct Case {
        std::optional<S> status;
        const char* title;
        const char* line;
        const char* titleRu;
        const char* lineRu;
    };
    const Case cases[] = {
        {S::waitingForNetwork, "Waiting for network…", "waiting for network…", "Ожидание сети…", "ожидание сети…"},
        {S::connecting, "Connecting…", "connecting…", "Соединение…", "соединение…"},
        {S::updating, "Updating…", "updating…", "Обновление…", "обновление…"},
        {S::connected, nullptr, nullptr, nullptr, nullptr},
        {std::nullopt, nullptr, nullptr, nullptr, nullptr},  // no value yet counts as connected
    };
    // Null becomes nullopt, so the connected rows compare as having no title at all and not an
    // empty one. The texts hold an ellipsis sign and Cyrillic, hence fromUtf8.
    auto text = [](const char* t) { return t ? std::optional<QString>(QString::fromUtf8(t)) : std::nullopt; };
    for (const Case& c : cases) {
        // The connected rows have a null title, which must not reach the trace as a string.
        SCOPED_TRACE(c.title ? c.title : "connected");
        EXPECT_EQ(connectionTitle(en, c.status), text(c.title));
        EXPECT_EQ(connectionStatusLine(en, c.status), text(c.line));
        EXPECT_EQ(connectionTitle(ru, c.status), text(c.titleRu));
        EXPECT_EQ(connectionStatusLine(ru, c.status), text(c.lineRu));
    }
    EXPECT_EQ(connectionTitleKey(S::waitingForNetwork), QStringLiteral("connection-waitingForNetwork"));
}

TEST(ConnectionTitleText, EllipsisStemsAndDots) {
    // Both the single ellipsis sign and three full stops count, but two do not. A text of just "…"
    // has an empty stem, which differs from nullopt, the answer for text without an ellipsis.
    const std::pair<const char*, std::optional<QString>> stems[] = {
        {"Connecting…", QStringLiteral("Connecting")}, {"Calling...", QStringLiteral("Calling")},
        {"…", QString()},                              {"..", std::nullopt},
        {"", std::nullopt},                            {"Connected", std::nullopt},
    };
    for (const auto& [text, stem] : stems) EXPECT_EQ(ellipsisStem(QString::fromUtf8(text)), stem) << text;

    struct Dot {
        int dot;
        double ms;
        double alpha;
    };
    // The dots start one after another: dot 1 is still clear at 149 ms, partway at 300 and full at
    // 450, while dot 0 is already full at 300. All have faded again before the cycle ends.
    const Dot dots[] = {
        {0, 0, 0},    {1, 149, 0},  {2, 299, 0},    {0, 300, 1},  {1, 450, 1},  {2, 999, 1},
        {0, 1000, 1}, {2, 1400, 0}, {0, 1699, 0},   {1, 300, 0.5}, {0, 1200, 0.5},
    };
    for (const Dot& d : dots) {
        SCOPED_TRACE(testing::Message() << d.dot << " at " << d.ms);
        // Here 0.5 is a marker for "between the ends", not an exact expectation: any alpha from
        // 0.05 to 0.95 passes.
        if (d.alpha == 0.5) {
            EXPECT_GT(ellipsisDotAlpha(d.dot, d.ms), 0.05);  // on its way
            EXPECT_LT(ellipsisDotAlpha(d.dot, d.ms), 0.95);
        } else {
            EXPECT_NEAR(ellipsisDotAlpha(d.dot, d.ms), d.alpha, 1e-6);
        }
    }
    EXPECT_NEAR(overlayCurve(0), 0, 1e-9);
    EXPECT_NEAR(overlayCurve(0.5), 0.5, 1e-9);
    EXPECT_NEAR(overlayCurve(1), 1, 1e-9);
}

class TitleSwitcherTest : public ::testing::Test {
protected:
    // The key becomes the object name and, unless a text is given, the label's text too. Two
    // labels with one key are therefore the same title to the switcher.
    QLabel* title(const QString& key, const QString& text = QString()) {
        auto* label = new QLabel(text.isEmpty() ? key : text);
        label->setObjectName(key);
        return label;
    }
    // Must stay above scope, whose initialiser copies this pointer; members are built in the order
    // they are declared.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
};

TEST_F(TitleSwitcherTest, TheFirstValueComesWithoutATransitionTheNextAnimates) {
    auto* switcher = new TitleOverlaySwitcher;
    scope.setChild(switcher);
    scope.resize(300, 40);
    scope.show();
    // The flag of the earlier title matters: after one set with false the next appears at once,
    // although it passes true itself. From then on a different title animates.
    switcher->setTitle(title(QStringLiteral("wordmark")), false);
    switcher->setTitle(title(QStringLiteral("connection-connecting")), true);
    EXPECT_FALSE(switcher->running());
    EXPECT_EQ(switcher->shown()->objectName(), QStringLiteral("connection-connecting"));
    EXPECT_EQ(switcher->transitions(), 0);

    switcher->setTitle(title(QStringLiteral("connection-updating")), true);
    EXPECT_TRUE(switcher->running());
    // The old title is kept only while the transition runs and is dropped to null once it ends.
    EXPECT_EQ(switcher->outgoing()->objectName(), QStringLiteral("connection-connecting"));
    clock->advance(240ms);
    EXPECT_FALSE(switcher->running());
    EXPECT_EQ(switcher->outgoing(), nullptr);
    EXPECT_EQ(switcher->transitions(), 1);

    // A new text of the same title (a language change) swaps without motion.
    QLabel* russian = title(QStringLiteral("connection-updating"), QStringLiteral("Обновление…"));
    switcher->setTitle(russian, true);
    EXPECT_FALSE(switcher->running());
    EXPECT_EQ(switcher->shown(), russian);
}

TEST_F(TitleSwitcherTest, ChangesDuringATransitionCollapseIntoOneMore) {
    auto* switcher = new TitleOverlaySwitcher;
    scope.setChild(switcher);
    scope.show();
    switcher->setTitle(title(QStringLiteral("wordmark")), true);
    switcher->setTitle(title(QStringLiteral("connection-connecting")), true);
    ASSERT_EQ(switcher->transitions(), 1);
    // Stops partway through the first transition, so the next three titles arrive while it is
    // still running.
    clock->advance(48ms);
    switcher->setTitle(title(QStringLiteral("connection-updating")), true);
    switcher->setTitle(title(QStringLiteral("connection-waitingForNetwork")), true);
    switcher->setTitle(title(QStringLiteral("wordmark")), true);
    // Long enough for the rest of the running transition and the whole of the following one. The
    // two titles in between are never shown, so the count goes from 1 to 2 and not to 4.
    clock->advance(1s);
    EXPECT_EQ(switcher->transitions(), 2) << "one more transition, to the last title";
    EXPECT_EQ(switcher->shown()->objectName(), QStringLiteral("wordmark"));
    EXPECT_FALSE(switcher->running());
}

TEST_F(TitleSwitcherTest, TheEllipsisAnimatesOnlyTextsThatEndInOne) {
    auto* dots = new AnimatedEllipsisText(QStringLiteral("Connecting…"), TextStyle{});
    scope.setChild(dots);
    scope.show();
    EXPECT_TRUE(dots->animating());
    clock->advance(480ms);
    // The animation advances in ticks, so the position may lag the clock by up to about 16 ms.
    EXPECT_NEAR(dots->cycleMs(), 480, 16);
    // Changing to a text without an ellipsis must stop the animation on the same widget, and the
    // accessible name has to follow the new text.
    dots->setText(QStringLiteral("Connected"));
    EXPECT_FALSE(dots->animating());
    EXPECT_EQ(dots->accessibleName(), QStringLiteral("Connected"));
}

} // namespace tolm::connection_title_rig
