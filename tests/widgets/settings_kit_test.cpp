/*
 * Builds the settings kit's widgets off screen and checks their layout, colours and input against
 * pixel values written out as numbers, so a changed metric shows up as a failure. Most layout
 * tests follow one path: set the widget up, lay it out with showAt, then read its geometry. Scale
 * tests put the widget in a ThemeScope instead, swap the theme and process events before reading.
 * Callbacks and signals are counted, to show both that an action runs and that it does not run
 * elsewhere.
 */
#include "widgets/settings_kit.h"

#include "widgets/avatar.h"
#include "widgets/panels.h"
#include "widgets/theme/theme_scale.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <memory>

using namespace tolm;

namespace {

// Lays a widget out without putting a window on the screen. The attribute must be set before
// show(), and the events are processed so that posted layout requests have run before a test reads
// geometry.
void showAt(QWidget& w, int width, int height) {
    w.setAttribute(Qt::WA_DontShowOnScreen);
    w.resize(width, height);
    w.show();
    QApplication::processEvents();
}

// The title is read as Latin-1, so pass only plain literals; UTF-8 text beyond ASCII would come
// out garbled.
SettingsRow* row(const char* title) { return new SettingsRow(QString::fromLatin1(title)); }

TEST(SectionCardTest, HairlinesFollowTheInsetAndSkipTheLastRow) {
    struct Case {
        const char* name;
        int rows;
        std::optional<double> inset;
        std::size_t lines;
    };
    // With an inset there is one line fewer than rows, 3 rows giving 2; without an inset there are
    // none, whatever the number of rows.
    const Case cases[] = {
        {"one row", 1, 64.0, 0},
        {"no inset", 3, std::nullopt, 0},
        {"three rows, inset 64", 3, 64.0, 2},
        {"two rows, inset 21", 2, 21.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SectionCard card(c.inset);
        std::vector<QWidget*> rows;
        for (int i = 0; i < c.rows; ++i) rows.push_back(card.add(row("Row")));
        showAt(card, 400, 50 * c.rows);
        const auto lines = card.hairlines();
        // Ends the test on a wrong count, which keeps the loop from reading an empty inset or a
        // row that is not there.
        ASSERT_EQ(lines.size(), c.lines);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_DOUBLE_EQ(lines[i].left(), *c.inset);
            EXPECT_DOUBLE_EQ(lines[i].right(), card.box()->width());
            // On the bottom edge of its row.
            EXPECT_NEAR(lines[i].bottom(), rows[i]->geometry().bottom() + 1, 0.01);
        }
    }
}

TEST(SectionCardTest, LiesTwelveInFromThePageSidesAndHidesNoRowsLine) {
    SectionCard card(21.0);
    card.add(row("One"));
    auto* hidden = card.add(row("Two"));
    card.add(row("Three"));
    // Hidden before the card is shown: an explicitly hidden child does not come back with its
    // parent's show().
    hidden->hide();
    showAt(card, 390, 100);
    // The width is 366, from 12 at either side. The height is taken from the box itself, so only
    // its place and width are really checked.
    EXPECT_EQ(card.box()->geometry(), QRect(12, 0, 390 - 24, card.box()->height()));
    EXPECT_EQ(card.box()->objectName(), "section-card");
    // The hidden row is no row: one line between the two shown.
    EXPECT_EQ(card.hairlines().size(), 1u);
}

TEST(SettingsRowTest, HeightDependsOnlyOnWhetherASubtitleIsGiven) {
    SettingsRow plain(QStringLiteral("Title"));
    // An empty subtitle is still a subtitle and gives the 60 high row; leaving the argument out
    // gives 50.
    SettingsRow empty(QStringLiteral("Title"), QString());
    SettingsRow full(QStringLiteral("Title"), QStringLiteral("Subtitle"));
    EXPECT_EQ(plain.height(), 50);
    EXPECT_EQ(empty.height(), 60);
    EXPECT_EQ(full.height(), 60);
    // Taking the subtitle away must shrink an existing row, not only affect new ones.
    full.setSubtitle(std::nullopt);
    EXPECT_EQ(full.height(), 50);
}

TEST(SettingsRowTest, ALongValueTakesNoMoreThan160AndTheTitleTheRest) {
    SettingsRow r(QStringLiteral("Language"));
    r.setValue(QStringLiteral("A very long current value that would never fit at the end of the row"));
    showAt(r, 400, 50);
    const RowFrameLayout l = r.frameLayout();
    // In a 400 wide row the value fills 220 to 380, and the title gets 21 to 208, ending 12 before
    // it.
    EXPECT_DOUBLE_EQ(l.trailing.width(), SettingsRow::kValueMaxWidth);
    EXPECT_DOUBLE_EQ(l.trailing.right(), 400 - 20);
    EXPECT_DOUBLE_EQ(l.title.left(), 21);
    EXPECT_DOUBLE_EQ(l.title.right(), l.trailing.left() - 12);
    EXPECT_EQ(r.valueLabel()->geometry().width(), 160);

    SettingsRow shortValue(QStringLiteral("Language"));
    shortValue.setValue(QStringLiteral("En"));
    showAt(shortValue, 400, 50);
    // A short value is not padded out to the 160 limit, so the title keeps the room.
    EXPECT_LT(shortValue.frameLayout().trailing.width(), 40);
    EXPECT_EQ(shortValue.value(), std::optional<QString>(QStringLiteral("En")));
}

TEST(SettingsRowTest, ALeadingPartSitsInThe28PxSlot) {
    SettingsRow r(QStringLiteral("Notifications"));
    r.setLeading(new IconSquare(Glyph::settings, 2));
    showAt(r, 400, 50);
    const RowFrameLayout l = r.frameLayout();
    // The slot spans the full row height, so a part of any height can be centred in it.
    EXPECT_EQ(l.leadingSlot, QRectF(18, 0, 28, 50));
    // 18 before the slot, 28 for it and 18 after it add up to 64.
    EXPECT_DOUBLE_EQ(l.title.left(), 64);
    // A 28 tile fills the slot's width and is centred down the row: (50 - 28) / 2 = 11.
    EXPECT_EQ(r.leading()->geometry(), QRect(18, 11, 28, 28));
}

TEST(SettingsRowTest, ARowWithoutAnActionDoesNotReact) {
    SettingsRow r(QStringLiteral("Title"));
    showAt(r, 300, 50);
    // A press without its release, so that the pressed state can be seen; without an action the
    // row must not even look pressed.
    QTest::mousePress(&r, Qt::LeftButton, {}, QPoint(30, 25));
    EXPECT_FALSE(r.isDown());
    QTest::mouseRelease(&r, Qt::LeftButton, {}, QPoint(30, 25));

    int taps = 0;
    r.setOnTap([&] { ++taps; });
    QTest::mouseClick(&r, Qt::LeftButton, {}, QPoint(30, 25));
    EXPECT_EQ(taps, 1);
    // Keyboard and mouse share the one action, so the count goes on from 1 to 2.
    QTest::keyClick(&r, Qt::Key_Return);
    EXPECT_EQ(taps, 2);
    r.setOnTap({});
    QTest::mouseClick(&r, Qt::LeftButton, {}, QPoint(30, 25));
    EXPECT_EQ(taps, 2);
}

TEST(ChoiceTileTest, TheCheckMarkShrinksTheTitleBy36AndKeepsItsPlace) {
    ChoiceTile tile(QStringLiteral("System"), false);
    tile.setCheckKey(QStringLiteral("theme-system-check"));
    showAt(tile, 400, 50);
    const RowFrameLayout before = tile.frameLayout();
    EXPECT_EQ(tile.findChild<QWidget*>(QStringLiteral("theme-system-check")), nullptr);
    // An unselected tile keeps no room for the mark: the title reaches the usual end, 380 here.
    EXPECT_DOUBLE_EQ(before.title.right(), 400 - 20);

    tile.setSelected(true);
    const RowFrameLayout after = tile.frameLayout();
    QWidget* check = tile.findChild<QWidget*>(QStringLiteral("theme-system-check"));
    // Has to end the test if there is no mark, since the pointer is used right below.
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->size(), QSize(24, 24));
    EXPECT_EQ(static_cast<RowGlyph*>(check)->color(), Theme::of(&tile).colors.accent);
    EXPECT_DOUBLE_EQ(after.title.left(), before.title.left());
    EXPECT_DOUBLE_EQ(after.title.top(), before.title.top());
    // 24 for the mark and 12 for the gap before it. The title's left and top stay put, so the text
    // does not jump on selection.
    EXPECT_DOUBLE_EQ(before.title.width() - after.title.width(), 36);
    EXPECT_TRUE(tile.isChecked());

    // A tap asks the owner; the tile does not change itself.
    int taps = 0;
    tile.setOnTap([&] { ++taps; });
    // Brought back to unselected first, so that a tile which selected itself on the click would be
    // caught by the checks after it.
    tile.setSelected(false);
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(30, 25));
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(tile.selected());
    EXPECT_FALSE(tile.isChecked());
}

TEST(InfoRowTest, GrowsToItsLineLimitPlusPadding) {
    const QString longText = QStringLiteral(
        "This about text runs on and on for a good many words so that it needs several lines in a narrow row, "
        "and then it goes on even further with more words than any six lines at this width can hold at all, "
        "which is the point of the line limit, since it must be cut somewhere with an ellipsis at the end");
    InfoRow oneLine(longText);
    // One line is the default limit, so the length of the text does not change the height.
    EXPECT_EQ(oneLine.heightForWidth(300), 50);
    EXPECT_EQ(oneLine.valueLines(300).size(), 1);

    InfoRow six(longText, QStringLiteral("Bio"));
    six.setMaxLines(6);
    const QStringList lines = six.valueLines(300);
    // Checked before lines.back() is used, which needs a list that is not empty.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026)));
    const Theme& theme = Theme::of(&six);
    // Six value lines, 3 between value and caption, the caption's line and 18 of padding in all.
    // The sum stays fractional until the one rounding up below.
    const double expected = 6 * theme.text.rowTitle.lineHeight() + 3 + theme.text.rowSubtitle.lineHeight() + 18;
    EXPECT_EQ(six.heightForWidth(300), static_cast<int>(std::ceil(expected)));

    InfoRow shortCaptioned(QStringLiteral("@alice"), QStringLiteral("Username"));
    // A short value with a caption gets the same 60 as a settings row with a subtitle, so the two
    // line up in a card.
    EXPECT_EQ(shortCaptioned.heightForWidth(300), 60);
}

TEST(InfoRowTest, TextsStartPastTheLeadingSlotWithAPartOrASpace) {
    InfoRow plain(QStringLiteral("@anna"), QStringLiteral("Username"));
    EXPECT_EQ(plain.textStart(), 21);
    InfoRow led(QStringLiteral("Telegram"));
    auto* mark = new QWidget;
    mark->setFixedSize(24, 24);
    led.setLeading(mark);
    InfoRow spaced(QStringLiteral("@anna"), QStringLiteral("Username"));
    // Keeps the slot's room without a part in it, for a row that stands under one with a mark.
    spaced.setLeadingSpace(true);
    EXPECT_EQ(led.textStart(), 64);
    EXPECT_EQ(spaced.textStart(), led.textStart()) << "a row under a led row lines up with it";
    // Without the space the start falls back from 64 to 21.
    spaced.setLeadingSpace(false);
    EXPECT_EQ(spaced.textStart(), 21);
}

// Parts that fix their size and give no size hint (the copy sign, a network
// mark) keep it, centred in the leading slot or 20 from the end.
TEST(InfoRowTest, PartsWithOnlyAFixedSizeKeepIt) {
    const QString value = QStringLiteral("https://vantor.example/a/rather/long/link/that/needs/cutting/somewhere");
    InfoRow r(value, QStringLiteral("Link"));
    auto* lead = new QWidget;
    lead->setFixedSize(24, 24);
    auto* sign = new QWidget;
    sign->setFixedSize(20, 20);
    r.setLeading(lead);
    r.setTrailing(sign);
    showAt(r, 300, 60);
    // Centred both ways: 18 + (28 - 24) / 2 = 20 across and (60 - 24) / 2 = 18 down.
    EXPECT_EQ(lead->geometry(), QRect(20, 18, 24, 24));
    EXPECT_EQ(sign->geometry(), QRect(300 - 20 - 20, 20, 20, 20));
    // The value's room: the row less the slot, the sign, its 12 and the end's 20.
    InfoRow bare(value, QStringLiteral("Link"));
    // That leaves 225: the text starts 43 further in (64 instead of 21), and the sign with its gap
    // takes 32. The 20 at the end is not subtracted, because the bare row leaves it free as well.
    EXPECT_EQ(r.valueLines(300), bare.valueLines(300 - 64 + 21 - 20 - 12));
}

TEST(InfoRowTest, TheValueMayTakeAColourOfItsOwn) {
    InfoRow state(QStringLiteral("Connected"));
    const Theme& theme = Theme::of(&state);
    EXPECT_EQ(state.valueColor(), theme.text.rowTitle.colorOr(theme.colors.text));
    // A colour set by the caller goes before both the title style's colour and the theme's text
    // colour.
    state.setValueColor(theme.colors.success);
    EXPECT_EQ(state.valueColor(), theme.colors.success);
    // Clearing the colour must bring back the theme's choice, not keep the last one set.
    state.setValueColor(std::nullopt);
    EXPECT_EQ(state.valueColor(), theme.text.rowTitle.colorOr(theme.colors.text));
}

TEST(InfoRowTest, LongPressIsAttachedOnlyWithAnAction) {
    InfoRow r(QStringLiteral("+7 912 345 67 89"), QStringLiteral("Phone"));
    EXPECT_FALSE(r.hasLongPress());
    int copies = 0;
    // The lambda captures the counter by reference, so the counter has to outlive the row's use of
    // the action.
    r.setOnLongPress([&] { ++copies; });
    EXPECT_TRUE(r.hasLongPress());
    // A mouse press does not count as a long press; without a tap action it does nothing either.
    showAt(r, 300, 60);
    // Pressed and released at once with the left button, the way an ordinary tap arrives.
    QTest::mouseClick(&r, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(copies, 0);
    // An empty action takes the long press off again, so the row does not go on offering a gesture
    // that does nothing.
    r.setOnLongPress({});
    EXPECT_FALSE(r.hasLongPress());
}

TEST(ElidedLinesTest, CutsTheLastAllowedLine) {
    const QFont font = Theme::light(false).text.rowTitle.font();
    // An empty text gives one empty line, not an empty list, so a caller that measures by the
    // number of lines still gets one line's height.
    EXPECT_EQ(elidedLines(QString(), font, 100, 3), QStringList{QString()});
    EXPECT_EQ(elidedLines(QStringLiteral("short"), font, 300, 3), QStringList{QStringLiteral("short")});
    const QStringList two = elidedLines(QStringLiteral("one two three four five six seven eight nine ten"), font, 80, 2);
    ASSERT_EQ(two.size(), 2);
    EXPECT_TRUE(two[1].endsWith(QChar(0x2026)));
    // The ellipsis counts towards the width: the cut line must fit in 80 together with it.
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(two[1]), 80);
}

TEST(SheetRowTest, DestructiveWinsOverHighlighted) {
    const Theme& theme = Theme::light(false);
    struct Case {
        bool destructive;
        bool highlighted;
        QColor icon;
        QColor label;
    };
    // The highlight shows only in the second case; in the last one danger hides it. With neither
    // flag, icon and label take different theme colours.
    const Case cases[] = {
        {false, false, theme.colors.menuIcon, theme.text.menuItem.colorOr(theme.colors.menuText)},
        {false, true, theme.colors.accent, theme.colors.accent},
        {true, false, theme.colors.danger, theme.colors.danger},
        {true, true, theme.colors.danger, theme.colors.danger},
    };
    for (const Case& c : cases) {
        SheetRow r(Glyph::delete_, QStringLiteral("Delete"));
        r.setDestructive(c.destructive);
        r.setHighlighted(c.highlighted);
        EXPECT_EQ(r.iconColor(), c.icon);
        EXPECT_EQ(r.labelColor(), c.label);
        EXPECT_EQ(r.height(), 48);
    }
}

TEST(WithTelegramBadgeTest, TheBadgeCentreSitsOnTheAvatarEdgeAt45Degrees) {
    for (double size : {90.0, 40.0}) {
        const QRectF badge = WithTelegramBadge::badgeRect(size);
        // A share of the avatar, not a set size: 32.4 for an avatar of 90 and 14.4 for one of 40.
        EXPECT_DOUBLE_EQ(badge.width(), 0.36 * size);
        // Measured from the avatar's centre, so the length is the circle's radius, equal x and y
        // mean 45 degrees, and a positive x means lower right, as y grows downwards.
        const QPointF centre = badge.center() - QPointF(size / 2, size / 2);
        EXPECT_NEAR(std::hypot(centre.x(), centre.y()), size / 2, 1e-9);
        EXPECT_NEAR(centre.x(), centre.y(), 1e-12);
        EXPECT_GT(centre.x(), 0);
    }
    WithTelegramBadge wrapped(90, new Avatar(QStringLiteral("@a:x"), QStringLiteral("Anna"), 90), ChatNetwork::telegram);
    EXPECT_EQ(wrapped.child()->geometry(), QRect(0, 0, 90, 90));
    // For 90 the badge's centre is at about 45 + 31.82 = 76.82; less half of 32.4 this gives
    // 60.62, which rounds to 61.
    EXPECT_EQ(wrapped.badge()->pos(), QPoint(61, 61));
    // The badge stands out of the avatar box, so the element is a little larger.
    EXPECT_GE(wrapped.width(), static_cast<int>(std::ceil(WithTelegramBadge::badgeRect(90).right())));
}

// Gives back an avatar without a parent, for a ProfileHeader to place; the size is meant before
// interface scaling.
QWidget* avatar(double size) { return new Avatar(QStringLiteral("@me:x"), QStringLiteral("Me"), size); }

// The avatar, its badge and the wrapper grow with the interface scale and
// follow a change of it, the badge kept on the avatar's edge; a wrapper made
// before it joins a scaled scope (as the account pages make theirs) takes
// the scope's scale.
TEST(WithTelegramBadgeTest, TheAvatarAndBadgeFollowTheInterfaceScale) {
    struct Case {
        double size;
        bool round;  // an Avatar, else any widget
    };
    // Both kinds of child are covered, as an Avatar's side is expected rounded to nearest and a
    // plain widget's rounded up.
    for (const Case c : {Case{90, true}, Case{40, true}, Case{40, false}}) {
        SCOPED_TRACE(c.size);
        ThemeScope scope(scaledTheme(Theme::light(true), 1.5));
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.resize(400, 300);
        QWidget* inner = c.round ? static_cast<QWidget*>(new Avatar(QStringLiteral("@a:x"), QStringLiteral("Anna"), c.size))
                                 : new QWidget;
        auto* wrapped = new WithTelegramBadge(c.size, inner, ChatNetwork::whatsapp);
        // Joins the scope only after it was built, so it has to take up the scope's theme at this
        // point or later, not just in its constructor.
        wrapped->setParent(&scope);
        scope.show();
        // Goes down, up and back to 1.5, so sizes must come from the unscaled size and not from
        // the last scaled one.
        for (const double k : {1.5, 1.0, 1.25, 1.5}) {
            SCOPED_TRACE(k);
            scope.setTheme(scaledTheme(Theme::light(true), k));
            QApplication::processEvents();
            const QRectF b = WithTelegramBadge::badgeRect(c.size);
            const int avatarSide = c.round ? int(std::lround(c.size * k)) : int(std::ceil(c.size * k));
            EXPECT_EQ(wrapped->child()->geometry(), QRect(0, 0, avatarSide, avatarSide));
            // Size rounds up and position rounds to nearest. For 90 at 1.25 the badge is 41 wide
            // (from 40.5) and stands at 76 (from 75.77).
            EXPECT_EQ(wrapped->badge()->size(),
                      QSize(int(std::ceil(b.width() * k)), int(std::ceil(b.height() * k))));
            EXPECT_EQ(wrapped->badge()->pos(), QPoint(int(std::round(b.x() * k)), int(std::round(b.y() * k))));
            // The farther of avatar and badge edge decides. For 90 at 1.25 that is 93.02 * 1.25,
            // so 117, just enough for a badge of 41 at 76.
            const int side = int(std::ceil(std::max(c.size, b.right()) * k));
            EXPECT_EQ(wrapped->size(), QSize(side, side));
            EXPECT_TRUE(wrapped->rect().contains(wrapped->badge()->geometry())) << "the badge is not cut";
        }
    }
}


TEST(ProfileHeaderTest, LinesStandWhereTheAvatarSizePutsThem) {
    ProfileHeader::Options o;
    o.title = QStringLiteral("Anna Petrova");
    o.subtitle = QStringLiteral("+7 ••• ••• 45 67");
    o.avatarSize = 96;
    ProfileHeader header(avatar(96), o);
    showAt(header, 390, 194);
    // The block is 98 higher than the avatar; the title's top is 36.33 below the avatar size and
    // the subtitle's 66 below it.
    EXPECT_EQ(header.height(), 194);
    EXPECT_DOUBLE_EQ(ProfileHeader::titleTop(96), 132.33);
    EXPECT_DOUBLE_EQ(ProfileHeader::subtitleTop(96), 162);
    // The top of 132.33 is rounded down to a whole pixel.
    EXPECT_EQ(header.titleLine()->y(), 132);
    ASSERT_NE(header.subtitleLine(), nullptr);
    EXPECT_EQ(header.subtitleLine()->y(), 162);
    // The avatar of 96 gets 8 on the left, the right and below, but nothing above, which makes 112
    // by 104.
    EXPECT_EQ(header.avatarArea()->geometry(), QRect((390 - 112) / 2, 11, 112, 104));
    EXPECT_EQ(header.avatar()->pos(), QPoint(8, 0));
    EXPECT_NE(header.findChild<QWidget*>(QStringLiteral("profile-title")), nullptr);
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
    // Made inside the scope, so the header takes its theme, and with it the scale, from there.
    auto* header = new ProfileHeader(avatar(90), o, &scope);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.resize(600, 400);
    scope.show();
    header->resize(600, header->height());
    for (const double k : {1.0, 1.25, 1.5, 1.0}) {
        SCOPED_TRACE(k);
        scope.setTheme(scaledTheme(Theme::light(true), k));
        // Lets any layout work posted by the theme change run before sizes are read.
        QApplication::processEvents();
        const auto px = [k](double v) { return int(std::lround(v * k)); };
        EXPECT_EQ(header->avatar()->size(), QSize(px(90), px(90)));
        // Here the result is rounded up so that no part of the block is lost; the title's top
        // below is rounded down. For 90 at 1.25 the title goes from 157.91 to 157.
        EXPECT_EQ(header->height(), int(std::ceil(ProfileHeader::blockHeight(90) * k)));
        EXPECT_EQ(header->avatarArea()->y(), px(11));
        EXPECT_EQ(header->avatar()->x(), px(8));
        // At 1.25 the side is 37.5 and becomes 38, as lround takes halves away from zero.
        EXPECT_EQ(header->cameraButton()->size(), QSize(px(30), px(30)));
        EXPECT_EQ(header->titleLine()->y(), int(std::floor(ProfileHeader::titleTop(90) * k)));
        EXPECT_GE(header->titleLine()->y(), header->avatarArea()->geometry().bottom());
        ASSERT_NE(header->subtitleLine(), nullptr);
        EXPECT_GE(header->subtitleLine()->y(), header->titleLine()->geometry().bottom());
        // height() - 1 is the last pixel row of the header, so the subtitle may touch the lower
        // edge but not pass it.
        EXPECT_LE(header->subtitleLine()->geometry().bottom(), header->height() - 1);
        auto* badge = header->findChild<QWidget*>(QStringLiteral("profile-verified"));
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->width(), px(20));
    }
}

TEST(ProfileHeaderTest, AnEmptySubtitleDrawsNothingAndKeepsTheHeight) {
    ProfileHeader::Options o;
    o.title = QStringLiteral("Anna");
    o.subtitle = QString();
    ProfileHeader header(avatar(90), o);
    EXPECT_EQ(header.subtitleLine(), nullptr);
    // The height follows from the avatar alone, 90 + 98, so a subtitle that arrives later does not
    // push the page down.
    EXPECT_EQ(header.height(), 188);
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
    // Left is 20 in from 90. The top puts the button's centre at 75, five sixths down the avatar,
    // less 15 for half its height.
    EXPECT_EQ(camera->geometry(), QRect(70, 60, 30, 30));
    EXPECT_EQ(camera->toolTip(), QStringLiteral("Change photo"));
    QTest::mouseClick(camera, Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_EQ(photo, 1);

    auto* area = header.findChild<QWidget*>(QStringLiteral("own-avatar"));
    ASSERT_NE(area, nullptr);
    // The avatar is announced with the camera's text, though the two taps run different callbacks.
    EXPECT_EQ(area->accessibleName(), QStringLiteral("Change photo"));
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(avatarTaps, 1);

    auto* name = header.findChild<QWidget*>(QStringLiteral("own-name"));
    ASSERT_NE(name, nullptr);
    // Half the width keeps the point on the line whatever width the layout gave it.
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(name->width() / 2, 10));
    EXPECT_EQ(nameTaps, 1);
    auto* verified = header.findChild<QWidget*>(QStringLiteral("profile-verified"));
    ASSERT_NE(verified, nullptr);
    EXPECT_EQ(verified->accessibleName(), QStringLiteral("Verified account"));

    // Read before the header is clicked itself: none of the three inner taps may also have reached
    // it.
    EXPECT_EQ(headerTaps, 0);
    QTest::mouseClick(&header, Qt::LeftButton, {}, QPoint(10, 180));
    EXPECT_EQ(headerTaps, 1);
    EXPECT_EQ(photo + avatarTaps + nameTaps, 3);
}

// Without callbacks of their own, the avatar area and the title must let a click through to their
// parent, so that the whole header works as one target.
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

TEST(GroupedScaffoldTest, ATopLevelPageShowsNoBackArrow) {
    GroupedScaffold page(QStringLiteral("Settings"));
    // Being top level outweighs canGoBack: the arrow stays hidden and, as checked below, Escape
    // asks for nothing either.
    page.setTopLevel(true);
    page.setCanGoBack(true);
    showAt(page, 390, 600);
    EXPECT_FALSE(page.backButton()->isVisible());
    EXPECT_DOUBLE_EQ(page.titleRect().left(), 22);
    // The spy records from here on, so it has to exist before the key is sent; its count covers
    // the rest of the test.
    QSignalSpy back(&page, &GroupedScaffold::backRequested);
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_EQ(back.count(), 0);

    page.setTopLevel(false);
    // isVisible() also needs the page itself to be shown, which showAt took care of. The switch
    // works at once, with no events processed in between.
    EXPECT_TRUE(page.backButton()->isVisible());
    // The title makes room for the arrow and so starts further in than 22.
    EXPECT_GT(page.titleRect().left(), 22);
    QTest::mouseClick(page.backButton(), Qt::LeftButton);
    EXPECT_EQ(back.count(), 1);
    page.setCanGoBack(false);
    EXPECT_FALSE(page.backButton()->isVisible());
}

// An action hidden while the page was laid out and shown later (a save
// button that waits for the data) gets its room at the bar's end.
TEST(GroupedScaffoldTest, AnActionShownLaterGetsItsRoomInTheBar) {
    GroupedScaffold page(QStringLiteral("Edit"));
    auto* done = new QToolButton;
    done->setFixedSize(48, 48);
    page.addAction(done);
    // Hidden by hand, it stays hidden when the page is shown, so the first layout of the bar has
    // no place for it.
    done->hide();
    showAt(page, 390, 600);
    done->show();
    // Showing the button only posts a new layout request; without this its old geometry would be
    // read.
    QApplication::processEvents();
    EXPECT_FALSE(done->visibleRegion().isEmpty());
    // Mapped into the bar's coordinates, as geometry() would be relative to whatever parent the
    // button has.
    const QRect inBar(done->mapTo(page.bar(), QPoint(0, 0)), done->size());
    // 4 is the space at the end; the further 1 is there because QRect::right() is the last pixel
    // inside.
    EXPECT_EQ(inBar.right(), page.bar()->width() - 4 - 1);
    EXPECT_TRUE(page.bar()->rect().contains(inBar));
}

TEST(GroupedScaffoldTest, TheBusyLineRunsOnlyWhileBusy) {
    GroupedScaffold page(QStringLiteral("Telegram"));
    auto* list = new GroupedList;
    list->add(new SectionHeader(QStringLiteral("Account")));
    page.setBody(list);
    showAt(page, 390, 600);
    EXPECT_FALSE(page.busyLine()->isVisible());
    // Kept to show later that the list is back in the same place once the line has gone.
    const int bodyTop = list->y();
    page.setBusy(true);
    QApplication::processEvents();
    EXPECT_TRUE(page.busyLine()->isVisible());
    // Starts right below the bar, over the full width and 2 high.
    EXPECT_EQ(page.busyLine()->geometry(), QRect(0, page.bar()->height(), 390, 2));
    auto* line = static_cast<BusyLine*>(page.busyLine());
    const auto before = line->segment();
    // Moves the animation on by hand, so the test need not wait for a timer.
    line->advance(300);
    EXPECT_NE(line->segment(), before);
    page.setBusy(false);
    QApplication::processEvents();
    EXPECT_FALSE(page.busyLine()->isVisible());
    EXPECT_EQ(list->y(), bodyTop);
}

TEST(GroupedScaffoldTest, TheFabStandsAtTheBottomEndCorner) {
    GroupedScaffold page(QStringLiteral("Folders"));
    auto* fab = new QToolButton;
    fab->setFixedSize(56, 56);
    page.setFab(fab);
    showAt(page, 390, 600);
    // 16 from the right and bottom edges puts the button's corner at 318, 528.
    EXPECT_EQ(fab->geometry(), QRect(390 - 16 - 56, 600 - 16 - 56, 56, 56));
}

TEST(SectionBlocksTest, HeaderGapAndNoteSizes) {
    SectionHeader header(QStringLiteral("Account"));
    EXPECT_EQ(header.height(), 47);
    SectionGap gap;
    EXPECT_EQ(gap.height(), 12);
    SectionNote note(QStringLiteral("A short note."));
    const double line = Theme::of(&note).text.sectionNote.lineHeight();
    // Space of 10 above and 16 below one line of text; the line height comes from the note's own
    // theme and may be fractional.
    EXPECT_EQ(note.heightForWidth(390), static_cast<int>(std::ceil(10 + line + 16)));
    note.setText(QStringLiteral("A much longer note that will certainly need more than one line at a narrow width "
                                "such as this one, and maybe even three of them."));
    // With the - 1 this accepts exactly two lines or more, since the number of lines hangs on the
    // font in use.
    EXPECT_GT(note.heightForWidth(200), static_cast<int>(std::ceil(10 + 2 * line + 16)) - 1);
}

TEST(SwitchRowFrameTest, TheSwitchRowUsesTheSharedFrame) {
    SwitchRow plain(QStringLiteral("Sound"), std::nullopt, true);
    SwitchRow sub(QStringLiteral("Sound"), QStringLiteral("In chats"), true);
    EXPECT_EQ(plain.sizeHint().height(), 50);
    EXPECT_EQ(sub.sizeHint().height(), 60);
    showAt(plain, 400, 50);
    // 400 - 14.5 is 385.5, which rounds to 386; right() + 1 gives the switch's outer edge to
    // compare with it.
    EXPECT_EQ(plain.switchWidget()->geometry().right() + 1, static_cast<int>(std::round(400 - 14.5)));
    EXPECT_DOUBLE_EQ(plain.frameLayout().title.left(), 21);
    // An icon that paints nothing is enough, because its slot alone moves the title from 21 to 64.
    plain.setIcon([](QPainter&, const QRectF&, const QColor&) {}, 1);
    EXPECT_DOUBLE_EQ(plain.frameLayout().title.left(), 64);
}

} // namespace
