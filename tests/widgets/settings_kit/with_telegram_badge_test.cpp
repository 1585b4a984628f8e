#include "widgets/settings_kit/with_telegram_badge.h"
#include "widgets/avatar.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme_scale.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cmath>

using namespace tolm;

namespace {

TEST(WithTelegramBadgeTest, TheBadgeCentreSitsOnTheAvatarEdgeAt45Degrees) {
    for (double size : {90.0, 40.0}) {
        const QRectF badge = WithTelegramBadge::badgeRect(size);
        EXPECT_DOUBLE_EQ(badge.width(), kSettingsKitMetrics.networkBadgeShare * size);
        const QPointF centre = badge.center() - QPointF(size / 2, size / 2);
        EXPECT_NEAR(std::hypot(centre.x(), centre.y()), size / 2, 1e-9);
        EXPECT_NEAR(centre.x(), centre.y(), 1e-12);
        EXPECT_GT(centre.x(), 0);
    }
    WithTelegramBadge wrapped(90, new Avatar(QStringLiteral("@a:x"), QStringLiteral("Anna"), 90), ChatNetwork::telegram);
    EXPECT_EQ(wrapped.child()->geometry(), QRect(0, 0, 90, 90));
    EXPECT_EQ(wrapped.badge()->pos(), WithTelegramBadge::badgeRect(90).topLeft().toPoint());
    // The badge stands out of the avatar box, so the element is a little larger.
    EXPECT_GE(wrapped.width(), static_cast<int>(std::ceil(WithTelegramBadge::badgeRect(90).right())));
}

// The avatar, its badge and the wrapper grow with the interface scale and
// follow a change of it, the badge kept on the avatar's edge; a wrapper made
// before it joins a scaled scope (as the account pages make theirs) takes
// the scope's scale.
TEST(WithTelegramBadgeTest, TheAvatarAndBadgeFollowTheInterfaceScale) {
    struct Case {
        double size;
        bool round;  // an Avatar, else any widget
    };
    for (const Case c : {Case{90, true}, Case{40, true}, Case{40, false}}) {
        SCOPED_TRACE(c.size);
        ThemeScope scope(scaledTheme(Theme::light(true), 1.5));
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.resize(400, 300);
        QWidget* inner = c.round ? static_cast<QWidget*>(new Avatar(QStringLiteral("@a:x"), QStringLiteral("Anna"), c.size))
                                 : new QWidget;
        auto* wrapped = new WithTelegramBadge(c.size, inner, ChatNetwork::whatsapp);
        wrapped->setParent(&scope);
        scope.show();
        for (const double k : {1.5, 1.0, 1.25, 1.5}) {
            SCOPED_TRACE(k);
            scope.setTheme(scaledTheme(Theme::light(true), k));
            QApplication::processEvents();
            const QRectF b = WithTelegramBadge::badgeRect(c.size);
            const int avatarSide = c.round ? int(std::lround(c.size * k)) : int(std::ceil(c.size * k));
            EXPECT_EQ(wrapped->child()->geometry(), QRect(0, 0, avatarSide, avatarSide));
            EXPECT_EQ(wrapped->badge()->size(),
                      QSize(int(std::ceil(b.width() * k)), int(std::ceil(b.height() * k))));
            EXPECT_EQ(wrapped->badge()->pos(), QPoint(int(std::round(b.x() * k)), int(std::round(b.y() * k))));
            const int side = int(std::ceil(std::max(c.size, b.right()) * k));
            EXPECT_EQ(wrapped->size(), QSize(side, side));
            EXPECT_TRUE(wrapped->rect().contains(wrapped->badge()->geometry())) << "the badge is not cut";
        }
    }
}

} // namespace
