/*
 * Checks where a ProfileHeader puts its avatar, lines, camera button and badge, and which callback
 * a tap ends up in. An Options value is filled in first and handed to the constructor together
 * with an avatar; optional parts exist only if their option was given. Positions derive from the
 * avatar's size plus offsets in kSettingsKitMetrics, and are then multiplied by the interface
 * scale of the surrounding ThemeScope. Tap tests show the header first, so that its inner targets
 * have geometry.
 */
#include "widgets/settings_kit/profile_header.h"
#include "widgets/avatar.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme_scale.h"
#include "widgets/settings_kit/kit_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <cmath>

using namespace tolm;
using tolm::kit_test::showAt;

namespace {

// Makes an avatar without a parent; the header then places it inside its avatar area. The size is
// in unscaled units.
QWidget* avatar(double size) { return new Avatar(QStringLiteral("@me:x"), QStringLiteral("Me"), size); }

TEST(ProfileHeaderTest, LinesStandWhereTheAvatarSizePutsThem) {
    ProfileHeader::Options o;
    o.title = QStringLiteral("Anna Petrova");
    o.subtitle = QStringLiteral("+7 ••• ••• 45 67");
    o.avatarSize = 96;
    ProfileHeader header(avatar(96), o);
    showAt(header, 390, 194);
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    EXPECT_EQ(header.height(), 96 + m.profileBlockExtra);
    EXPECT_DOUBLE_EQ(ProfileHeader::titleTop(96), 96 + m.profileTitleOffset);
    EXPECT_DOUBLE_EQ(ProfileHeader::subtitleTop(96), 96 + m.profileSubtitleOffset);
    // The lines start on the pixel their top falls in.
    EXPECT_EQ(header.titleLine()->y(), static_cast<int>(std::floor(ProfileHeader::titleTop(96))));
    ASSERT_NE(header.subtitleLine(), nullptr);
    EXPECT_EQ(header.subtitleLine()->y(), static_cast<int>(std::floor(ProfileHeader::subtitleTop(96))));
    const int margin = static_cast<int>(m.profileAvatarMargin);
    // The margin is added on both sides but only once to the height, below the avatar, which sits
    // at y 0 of its area.
    const int areaWidth = 96 + 2 * margin;
    EXPECT_EQ(header.avatarArea()->geometry(),
              QRect((390 - areaWidth) / 2, static_cast<int>(m.profileAvatarTop), areaWidth, 96 + margin));
    EXPECT_EQ(header.avatar()->pos(), QPoint(margin, 0));
    EXPECT_NE(header.findChild<QWidget*>(QStringLiteral("profile-title")), nullptr);
    // Neither onChangePhoto nor verifiedLabel was set, so the camera button and the badge are not
    // there at all.
    EXPECT_EQ(header.cameraButton(), nullptr);
    EXPECT_EQ(header.findChild<QWidget*>(QStringLiteral("profile-verified")), nullptr);
}

// The header's avatar, camera button and lines grow with the interface
// scale, follow a change of it, and the lines stay inside the block.
TEST(ProfileHeaderTest, TheAvatarAndLinesFollowTheInterfaceScale) {
    ThemeScope scope(Theme::light(true));
    ProfileHeader::Options o;
    o.title = QStringLiteral("Anna Petrova");
    o.subtitle = QStringLiteral("online");
    o.onChangePhoto = [] {};
    o.verifiedLabel = QStringLiteral("Verified account");
    auto* header = new ProfileHeader(avatar(90), o, &scope);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.resize(600, 400);
    scope.show();
    header->resize(600, header->height());
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    // Going back to 1.0 at the end shows that sizes are worked out from the unscaled values;
    // scaling the last result again would let rounding pile up.
    for (const double k : {1.0, 1.25, 1.5, 1.0}) {
        SCOPED_TRACE(k);
        scope.setTheme(scaledTheme(Theme::light(true), k));
        QApplication::processEvents();
        // Parts round to the nearest pixel, 90 at 1.25 being 112.5 and so 113, while the block's
        // height rounds up and the title's top rounds down.
        const auto px = [k](double v) { return int(std::lround(v * k)); };
        EXPECT_EQ(header->avatar()->size(), QSize(px(90), px(90)));
        EXPECT_EQ(header->height(), int(std::ceil(ProfileHeader::blockHeight(90) * k)));
        EXPECT_EQ(header->avatarArea()->y(), px(m.profileAvatarTop));
        EXPECT_EQ(header->avatar()->x(), px(m.profileAvatarMargin));
        EXPECT_EQ(header->cameraButton()->size(), QSize(px(m.profileCamera), px(m.profileCamera)));
        EXPECT_EQ(header->titleLine()->y(), int(std::floor(ProfileHeader::titleTop(90) * k)));
        // QRect::bottom() is the last pixel row inside the rectangle, so a line may begin on that
        // row but not above it.
        EXPECT_GE(header->titleLine()->y(), header->avatarArea()->geometry().bottom());
        ASSERT_NE(header->subtitleLine(), nullptr);
        EXPECT_GE(header->subtitleLine()->y(), header->titleLine()->geometry().bottom());
        EXPECT_LE(header->subtitleLine()->geometry().bottom(), header->height() - 1);
        auto* badge = header->findChild<QWidget*>(QStringLiteral("profile-verified"));
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->width(), px(m.profileVerified));
    }
}

TEST(ProfileHeaderTest, AnEmptySubtitleDrawsNothingAndKeepsTheHeight) {
    ProfileHeader::Options o;
    o.title = QStringLiteral("Anna");
    o.subtitle = QString();
    // The avatar size option is left alone here; the expected height is that of a 90 avatar.
    ProfileHeader header(avatar(90), o);
    EXPECT_EQ(header.subtitleLine(), nullptr);
    EXPECT_EQ(header.height(), ProfileHeader::blockHeight(90));
}

TEST(ProfileHeaderTest, InnerTargetsTakeTheirTapsFirst) {
    int headerTaps = 0, photo = 0, avatarTaps = 0, nameTaps = 0;
    ProfileHeader::Options o;
    o.title = QStringLiteral("Anna");
    o.avatarSize = 90;
    o.onTap = [&] { ++headerTaps; };
    o.onChangePhoto = [&] { ++photo; };
    o.changePhotoKey = QStringLiteral("own-change-photo");
    o.avatarKey = QStringLiteral("own-avatar");
    o.onAvatarTap = [&] { ++avatarTaps; };
    o.titleKey = QStringLiteral("own-name");
    o.onTitleTap = [&] { ++nameTaps; };
    o.verifiedLabel = QStringLiteral("Verified account");
    ProfileHeader header(avatar(90), o);
    showAt(header, 390, 188);

    auto* camera = header.findChild<QAbstractButton*>(QStringLiteral("own-change-photo"));
    ASSERT_NE(camera, nullptr);
    const SettingsKitMetrics& km = kSettingsKitMetrics;
    const int cameraSide = int(km.profileCamera);
    // Down the side, the button's centre is five sixths of the avatar's height: 5 * 90 / 6.0 = 75,
    // less half the button for its top.
    EXPECT_EQ(camera->geometry(), QRect(int(90 - km.profileCameraBack), int(5 * 90 / 6.0 - km.profileCamera / 2), cameraSide, cameraSide))
        << "on the avatar's lower right edge";
    EXPECT_EQ(camera->toolTip(), QStringLiteral("Change photo"));
    QTest::mouseClick(camera, Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_EQ(photo, 1);

    auto* area = header.findChild<QWidget*>(QStringLiteral("own-avatar"));
    ASSERT_NE(area, nullptr);
    // The area carries the same wording as the camera's tooltip, although its tap runs onAvatarTap
    // and not onChangePhoto.
    EXPECT_EQ(area->accessibleName(), QStringLiteral("Change photo"));
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(avatarTaps, 1);

    auto* name = header.findChild<QWidget*>(QStringLiteral("own-name"));
    ASSERT_NE(name, nullptr);
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(name->width() / 2, 10));
    EXPECT_EQ(nameTaps, 1);
    auto* verified = header.findChild<QWidget*>(QStringLiteral("profile-verified"));
    ASSERT_NE(verified, nullptr);
    EXPECT_EQ(verified->accessibleName(), QStringLiteral("Verified account"));

    EXPECT_EQ(headerTaps, 0);
    // This point lies left of the centred avatar area and near the bottom of the 188 high header,
    // clear of the inner targets clicked above.
    QTest::mouseClick(&header, Qt::LeftButton, {}, QPoint(10, 180));
    EXPECT_EQ(headerTaps, 1);
    // The sum is still one tap per inner target, so the header's own tap set off none of them.
    EXPECT_EQ(photo + avatarTaps + nameTaps, 3);
}

// With no onAvatarTap or onTitleTap, clicks on those child widgets must travel up to the header;
// if a child kept them, part of the header would seem dead.
TEST(ProfileHeaderTest, APlainAvatarPassesTapsToTheHeader) {
    int headerTaps = 0;
    ProfileHeader::Options o;
    o.title = QStringLiteral("Anna");
    o.onTap = [&] { ++headerTaps; };
    ProfileHeader header(avatar(90), o);
    showAt(header, 390, 188);
    QTest::mouseClick(header.avatarArea(), Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseClick(header.titleLine(), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(headerTaps, 2);
}

} // namespace
