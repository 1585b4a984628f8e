#include "features/conversation/pinned_bar.h"

#include "l10n/app_localizations.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QVBoxLayout>

namespace tolm::pinned_bar_cases {
namespace {

ChatMessagePtr pin(int n) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$%1").arg(n);
    m->text = QStringLiteral("  pinned\n  text %1  ").arg(n);
    return m;
}

// The bar alone, in a shown window of the light desktop theme.
struct Frame {
    ThemeScope scope{Theme::light(true)};
    PinnedBar* pins = new PinnedBar(&scope);
    Frame() {
        auto* column = new QVBoxLayout(&scope);
        column->addWidget(pins);
        pins->restyle();
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
    }
};

TEST(PinnedBar, HiddenWithoutPinsAndWhileSuppressed) {
    Frame f;
    EXPECT_FALSE(f.pins->isVisible());
    EXPECT_EQ(f.pins->shownPin(), std::nullopt);
    f.pins->setPins(PinnedMessages{{pin(3)}, true});
    EXPECT_TRUE(f.pins->isVisible());
    f.pins->setSuppressed(true);
    EXPECT_FALSE(f.pins->isVisible());
    f.pins->setSuppressed(false);
    EXPECT_TRUE(f.pins->isVisible());
    f.pins->setPins(PinnedMessages{});
    EXPECT_FALSE(f.pins->isVisible());
    // A tap on a bar without pins goes nowhere.
    QSignalSpy tapped(f.pins, &PinnedBar::pinTapped);
    f.pins->click();
    EXPECT_EQ(tapped.count(), 0);
}

TEST(PinnedBar, ATapGoesToTheShownPinAndMovesToTheNextOlderRoundAgain) {
    Frame f;
    const AppLocalizations l10n = AppLocalizations::of(f.pins);
    f.pins->setPins(PinnedMessages{{pin(5), pin(3), pin(1)}, true});
    EXPECT_EQ(f.pins->text(), l10n.plural("pinnedMessagesCount", 3) + QStringLiteral("\npinned text 5"));
    QSignalSpy tapped(f.pins, &PinnedBar::pinTapped);
    QStringList went;
    for (int i = 0; i < 4; ++i) {
        f.pins->click();
        went << tapped.back().front().toString();
    }
    EXPECT_EQ(went, (QStringList{QStringLiteral("$5"), QStringLiteral("$3"), QStringLiteral("$1"), QStringLiteral("$5")}));
    EXPECT_EQ(f.pins->shownPin(), QStringLiteral("$3"));
    EXPECT_EQ(f.pins->text(), l10n.plural("pinnedMessagesCount", 3) + QStringLiteral("\npinned text 3"));
}

TEST(PinnedBar, FewerPinsThanTheShownPlaceStartAgainAtTheNewest) {
    Frame f;
    f.pins->setPins(PinnedMessages{{pin(5), pin(3), pin(1)}, true});
    f.pins->click();
    f.pins->click();
    EXPECT_EQ(f.pins->shownPin(), QStringLiteral("$1"));
    f.pins->setPins(PinnedMessages{{pin(5), pin(3)}, true});
    EXPECT_EQ(f.pins->shownPin(), QStringLiteral("$5"));
    // Within the new list the place stays.
    f.pins->click();
    f.pins->setPins(PinnedMessages{{pin(7), pin(5), pin(3)}, true});
    EXPECT_EQ(f.pins->shownPin(), QStringLiteral("$5"));
}

} // namespace
} // namespace tolm::pinned_bar_cases
