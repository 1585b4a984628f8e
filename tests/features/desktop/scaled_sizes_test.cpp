/*
 * Builds widgets inside a ThemeScope whose theme went through scaledTheme, and compares their
 * sizes with app pixels times the factor. The table tests make a new scope and widget for each
 * case and scale, so they check the size taken at construction. The tests of a change keep a
 * widget alive while its scope gets another theme, so they check that sizes are worked out again.
 * Whole-pixel sizes are mostly compared through px, painted ones as real numbers. A widget with a
 * scope as its parent is deleted with that scope.
 */
#include "features/conversation/chat_header.h"
#include "features/desktop/folder_bar.h"
#include "features/desktop/plain_chat_list.h"
#include "features/input/composer_bar.h"
#include "features/input/record_controls.h"
#include "features/input/record_motion.h"
#include "features/settings/power_saving_screen.h"
#include "features/updates/update_card.h"
#include "support/borrowed_service.h"
#include "support/not_built.h"
#include "widgets/dialogs.h"
#include "widgets/mute_menu.h"
#include "widgets/mute_sheet.h"
#include "widgets/panels.h"
#include "widgets/popup_menu.h"
#include "widgets/scaled_layout.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/translation_sheet.h"
#include "widgets/search_pill.h"
#include "widgets/settings_kit/icon_square.h"
#include "widgets/settings_kit/power_level_card.h"
#include "widgets/settings_kit/power_rows.h"
#include "widgets/settings_kit/row_glyph.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/settings_kit/sheet_row.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/desktop_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"
#include "widgets/theme/widgets_metrics.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLayout>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tolm::scaled_sizes_test {

// Rounds once, to the nearest whole pixel with halves away from zero: px(13, 1.25) is 16.25 and
// gives 16, px(13, 1.5) is 19.5 and gives 20. The exact comparisons below hold only while the
// widgets round the same way; cutting the fraction off would give 19 in the second case.
int px(double appPixels, double k) { return int(std::lround(appPixels * k)); }

// Elements of the screens a user reaches whose fixed boxes follow the scale.
TEST(ScaledSizesTest, FixedBoxesFollowTheInterfaceScale) {
    // One row of the table: make builds the widget as a child of the given parent, measure reads
    // one dimension from it, and appPixels is the size expected at scale 1. The parent has to be
    // the scope, since the widget finds its scale through it.
    struct Case {
        const char* what;
        std::function<QWidget*(QWidget* parent)> make;
        std::function<int(QWidget*)> measure;
        double appPixels;
    };
    // The sizes are read straight after construction, with no show and no event loop, so a widget
    // listed here must have its scaled size by the end of its constructor. The update button is
    // measured by its size hint instead of its height: 40 app pixels become 50 at 1.25 and 60 at
    // 1.5.
    const std::vector<Case> cases = {
        {"a settings row", [](QWidget* p) { return new SettingsRowFrame(QStringLiteral("Row"), std::nullopt, 0, p); },
         [](QWidget* w) { return w->height(); }, kSettingsKitMetrics.rowHeight},
        {"a settings row with a subtitle",
         [](QWidget* p) { return new SettingsRowFrame(QStringLiteral("Row"), QStringLiteral("sub"), 0, p); },
         [](QWidget* w) { return w->height(); }, kSettingsKitMetrics.rowHeightWithSubtitle},
        {"a section header", [](QWidget* p) { return new SectionHeader(QStringLiteral("Section"), p); },
         [](QWidget* w) { return w->height(); }, kSettingsKitMetrics.headerHeight},
        {"the chat header", [](QWidget* p) { return new ChatHeader(p); }, [](QWidget* w) { return w->height(); },
         kConversationMetrics.headerHeight},
        {"the search pill", [](QWidget* p) { return new SearchPill(QStringLiteral("Search"), nullptr, p); },
         [](QWidget* w) { return w->height(); }, kWidgetsMetrics.searchPill.height},
        {"the search pill's clear button", [](QWidget* p) { return new SearchPill(QStringLiteral("Search"), nullptr, p); },
         [](QWidget* w) { return static_cast<SearchPill*>(w)->clearButton()->width(); },
         kWidgetsMetrics.searchPill.clearButton},
        {"the update card's button", [](QWidget* p) { return new UpdateButton(p); },
         [](QWidget* w) { return w->sizeHint().height(); }, 40},
    };
    for (const double k : {1.0, 1.25, 1.5}) {
        for (const Case& c : cases) {
            // All cases share one expectation line, so without this trace a failure would not tell
            // which element or scale it came from.
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(int(k * 100)) + "%");
            // A new scope for each case: the widget is born under scale k and deleted at the end
            // of the pass, so no size can carry over from the case before.
            ThemeScope scope(scaledTheme(Theme::light(true), k));
            QWidget* w = c.make(&scope);
            EXPECT_EQ(c.measure(w), px(c.appPixels, k));
        }
    }
}

// The same two widgets live through the scales 1, 1.5 and 1. Coming back to the first height shows
// that the size is derived from the unscaled number and not multiplied onto the current one, where
// rounding would add up.
TEST(ScaledSizesTest, AChangeOfScaleSetsTheBoxesAgain) {
    ThemeScope scope(Theme::light(true));
    auto* row = new SettingsRowFrame(QStringLiteral("Row"), std::nullopt, 0, &scope);
    auto* header = new ChatHeader(&scope);
    EXPECT_EQ(row->height(), px(kSettingsKitMetrics.rowHeight, 1));
    EXPECT_EQ(header->height(), px(kConversationMetrics.headerHeight, 1));
    scope.setTheme(scaledTheme(Theme::light(true), 1.5));
    EXPECT_EQ(row->height(), px(kSettingsKitMetrics.rowHeight, 1.5));
    EXPECT_EQ(header->height(), px(kConversationMetrics.headerHeight, 1.5));
    scope.setTheme(Theme::light(true));
    EXPECT_EQ(row->height(), px(kSettingsKitMetrics.rowHeight, 1)) << "and back";
    // A widget moved under another scale takes it when shown.
    ThemeScope large(scaledTheme(Theme::light(true), 1.25));
    // With this attribute show() still delivers the show event and does the layout, but no window
    // appears on the screen.
    large.setAttribute(Qt::WA_DontShowOnScreen);
    // setParent hides a widget in Qt, so the row needs its own show() below even though its new
    // parent is shown. The move also passes ownership: from here on the row is deleted with large,
    // not with scope.
    row->setParent(&large);
    large.show();
    row->show();
    EXPECT_EQ(row->height(), px(kSettingsKitMetrics.rowHeight, 1.25));
}

// The search field's text and placeholder take the scaled font when the
// scale changes, and the field keeps clear of the glass and the clear button.
TEST(ScaledSizesTest, TheSearchFieldAndItsPlaceholderFollowAChangeOfScale) {
    ThemeScope scope(Theme::light(true));
    auto* pill = new SearchPill(QStringLiteral("Search"), nullptr, &scope);
    pill->resize(300, 40);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.resize(400, 200);
    scope.show();
    // The list ends on 1.0 again, so the field is checked while shrinking as well as while
    // growing.
    for (const double k : {1.0, 1.25, 1.5, 1.0}) {
        SCOPED_TRACE(k);
        scope.setTheme(scaledTheme(Theme::light(true), k));
        // The width stays 300 real pixels at each scale. What moves inside the pill is then due to
        // the scaled insets alone.
        pill->resize(300, pill->height());
        QLineEdit* field = pill->field();
        // 13 app pixels give a font of 13, 16 and 20 pixels at the three scales. The next line
        // compares the same font with the text style of the theme in force at the pill, so a
        // change of that style has to be made here too.
        EXPECT_EQ(field->font().pixelSize(), px(13, k));
        EXPECT_EQ(field->font().pixelSize(), Theme::of(pill).text.searchText.font().pixelSize());
        const SearchPillMetrics& m = kWidgetsMetrics.searchPill;
        // The three distances are added first and rounded once. Rounding them one by one can land
        // elsewhere: three parts of 1 app pixel at 1.5 make 4.5 and round to 5, while 2 + 2 + 2 is
        // 6.
        EXPECT_EQ(field->x(), px(m.side + m.glass + m.glassGap, k));
        // QRect::right() is left + width - 1, the last pixel inside the rectangle, hence the - 1
        // here and in the check against the clear button. With no text the field runs up to the
        // side margin.
        EXPECT_EQ(field->geometry().right(), pill->width() - px(m.side, k) - 1);
        EXPECT_EQ(field->height(), px(m.height, k));
        EXPECT_GE(field->height(), QFontMetrics(field->font()).height()) << "the placeholder is not cut";
        // With text in it the field ends where the clear button begins. The text is removed again
        // below because the next pass starts with the checks for an empty field.
        field->setText(QStringLiteral("typed"));
        EXPECT_EQ(field->geometry().right(), pill->clearButton()->x() - 1);
        field->clear();
    }
}

// A box made fixed over a least width kept before it (a dialog's) stays at
// its fixed width when shown and when the scale changes.
TEST(ScaledSizesTest, AFixedWidthWinsOverAKeptLeastWidth) {
    ThemeScope scope(Theme::light(true));
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    auto* box = new QWidget(&scope);
    // The order matters: the least width is kept first and the fixed one set over it. If the kept
    // 280 were applied again on a change of scale, the minimum at 1.25 would be 350 instead of
    // 455.
    setScaledMinimumWidth(box, 280);
    setScaledFixedWidth(box, 364);
    scope.show();
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        scope.setTheme(scaledTheme(Theme::light(true), k));
        box->show();
        // A fixed width in Qt is an equal minimum and maximum, so both are read: 364, 455 and 546
        // at the three scales.
        EXPECT_EQ(box->minimumWidth(), px(364, k));
        EXPECT_EQ(box->maximumWidth(), px(364, k));
    }
}

// A second scaledTheme works on top of the first: 1.5 and then 2 give 3. If the factor replaced
// the scale already there, the last line would see 2.
TEST(ScaledSizesTest, TheScaleOfAThemeMultiplies) {
    EXPECT_EQ(Theme::light(true).metrics.scale, 1);
    EXPECT_DOUBLE_EQ(scaledTheme(Theme::light(true), 1.25).metrics.scale, 1.25);
    EXPECT_DOUBLE_EQ(scaledTheme(scaledTheme(Theme::light(true), 1.5), 2).metrics.scale, 3);
}

// The folder bar, the composer's and the recorder's controls.
TEST(ScaledSizesTest, RailComposerAndRecorderControlsFollowTheScale) {
    // Same shape as the table of the first test: build under the scope, read one whole-pixel
    // dimension, compare with app pixels times the scale.
    struct Case {
        const char* what;
        std::function<QWidget*(QWidget* parent)> make;
        std::function<int(QWidget*)> measure;
        double appPixels;
    };
    // Static storage lets the lambda in the table use it by name without a capture, and keeps it
    // alive longer than the widgets made with it.
    static RecordMotion motion;
    // The second case has no folder bar at all: folderBarWidth takes any widget and must find the
    // width from the scale in force there, so that columns laid out by it agree with the real bar.
    // The sizes written as plain numbers scale alike, for example 104 to 130 and 156, or 44 to 55
    // and 66.
    const std::vector<Case> cases = {
        {"the folder bar", [](QWidget* p) { return new FolderBar({FolderTab{QStringLiteral("all"), {}, 0, false}}, {}, QStringLiteral("all"), {}, p); },
         [](QWidget* w) { return w->width(); }, kDesktopMetrics.folderBarWidth},
        {"the folder bar's width for the columns", [](QWidget* p) { return new QWidget(p); },
         [](QWidget* w) { return folderBarWidth(w); }, kDesktopMetrics.folderBarWidth},
        {"the rail's menu button", [](QWidget* p) { return new FolderBar({}, {}, QString(), {}, p); },
         [](QWidget* w) { return w->findChild<QWidget*>(QStringLiteral("desktop-menu"))->height(); },
         kDesktopMetrics.folderMenuHeight},
        {"a folder button", [](QWidget* p) { return new FolderButton(QStringLiteral("All"), {FolderGlyph::tune, false}, 0, false, false, p); },
         [](QWidget* w) { return w->sizeHint().width(); }, kDesktopMetrics.folderBarWidth},
        {"the recording timer", [](QWidget* p) { return new RecordStatus(motion, p); }, [](QWidget* w) { return w->width(); }, 104},
        {"the recorded preview's bin", [](QWidget* p) { return new RecordedPreview(p); },
         [](QWidget* w) { return w->findChild<QWidget*>(QStringLiteral("record-delete"))->width(); }, 44},
        {"the round video glyph", [](QWidget* p) { return new RoundVideoGlyph(Qt::black, p); }, [](QWidget* w) { return w->width(); }, 24},
    };
    for (const double k : {1.0, 1.25, 1.5}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(int(k * 100)) + "%");
            ThemeScope scope(scaledTheme(Theme::light(true), k));
            QWidget* w = c.make(&scope);
            EXPECT_EQ(c.measure(w), px(c.appPixels, k));
        }
    }
}

TEST(ScaledSizesTest, TheComposersButtonsGrowWithTheScale) {
    // Declared before the scopes, so it is destroyed after them and after the composer bars that
    // borrow it.
    NotBuiltChatService service;
    ThemeScope plain(Theme::light(true));
    auto* one = new ComposerBar(composerGroupsOf(test::borrowed(service)), {}, nullptr, QStringLiteral("!c:hs"), &plain);
    ThemeScope large(scaledTheme(Theme::light(true), 1.5));
    // Both bars exist at once under different scopes. That they differ in size shows that the
    // scale is taken from the surrounding scope and not from one setting for the whole program.
    auto* scaled = new ComposerBar(composerGroupsOf(test::borrowed(service)), {}, nullptr, QStringLiteral("!c:hs"), &large);
    for (const char* key : {"message-attach", "message-emoji", "message-send", "message-mic"}) {
        SCOPED_TRACE(key);
        // findChild matches class and object name together, so the keys in the list must be the
        // object names of QToolButtons inside the bar.
        const QSize small = one->findChild<QToolButton*>(QLatin1String(key))->sizeHint();
        const QSize big = scaled->findChild<QToolButton*>(QLatin1String(key))->sizeHint();
        // The 24 px glyph becomes 36; the button's own margins stay.
        EXPECT_GE(big.width() - small.width(), 10);
        EXPECT_GE(big.height() - small.height(), 10);
    }
}

// The big control of a touch recording: its box, the painting beside it and
// the tap areas over the painted send circle, pause button and lock; the
// paused preview's pill and the desktop indicator's dot.
TEST(ScaledSizesTest, TheBigRecordingControlAndItsTapAreasFollowTheScale) {
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(std::to_string(int(k * 100)) + "%");
        ThemeScope scope(scaledTheme(Theme::light(false), k));
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.resize(800, 800);
        scope.show();
        RecordMotion motion;
        motion.begin(true, false, true, false, 360);
        auto* controls = new RecordControls(motion, &scope);
        // Placed well inside the 800 by 800 scope, because the painting reaches past the control's
        // box on its sides and needs room in the parent.
        controls->move(300, 300);
        controls->show();
        controls->setState(false, false, false);
        const RecordMetrics& rm = kComposerMetrics.record;
        // Rounds position and size separately, so the far edge is px(x) + px(width) and not px(x +
        // width): with x and width both 1 at 1.5 that is 4 and not 3. The tap areas have to be
        // placed by the same rule to match.
        const auto scaled = [k](const QRectF& r) { return QRect(px(r.x(), k), px(r.y(), k), px(r.width(), k), px(r.height(), k)); };
        const QSizeF box = RecordControlsPainter::kBox;
        EXPECT_EQ(controls->size(), QSize(px(box.width(), k), px(box.height(), k)));
        EXPECT_EQ(controls->findChild<QWidget*>(QStringLiteral("record-lock"))->size(),
                  QSize(px(rm.lockTarget.width(), k), px(rm.lockTarget.height(), k)));
        controls->setState(true, false, true);
        EXPECT_EQ(controls->findChild<QWidget*>(QStringLiteral("message-send"))->geometry(), scaled(rm.sendTarget));
        EXPECT_EQ(controls->findChild<QWidget*>(QStringLiteral("record-pause"))->geometry(), scaled(rm.pauseTarget));
        // Looked up from the scope and not from the controls, as the circle is laid out in the
        // scope's coordinates, the same ones as controls->geometry(). Multiplying the margins by k
        // rounds each side to a whole pixel.
        auto* circle = scope.findChild<QWidget*>(QStringLiteral("record-circle"));
        ASSERT_NE(circle, nullptr);
        EXPECT_EQ(circle->geometry(), controls->geometry().marginsAdded(RecordControls::kReach * k))
            << "the painting reaches past the box by the scaled reach";

        auto* preview = new RecordedPreview(&scope);
        preview->resize(px(300, k), px(44, k));
        preview->setRecording(std::vector<double>(500, 0.5), QStringLiteral("0:05"));
        // The pill is painted and not a widget, so its edges stay real numbers and are compared
        // without px. The right edge gets a tiny tolerance because it is a sum of start and width,
        // which can differ in the last binary digits.
        EXPECT_EQ(preview->pill().height(), rm.previewPillHeight * k);
        EXPECT_EQ(preview->pill().left(), rm.previewBin * k);
        EXPECT_NEAR(preview->pill().right(), preview->width() - rm.previewPillEnd * k, 1e-9) << "the pill's end inside the row";
        EXPECT_EQ(preview->waveform()->height(), px(rm.previewWaveHeight, k));
        EXPECT_EQ(preview->waveform()->x(), qRound(preview->pill().left() + rm.previewWaveStart * k))
            << "the waveform in from the pill's start";
        // Dividing by k turns the width back into app pixels before the bars are worked out: 250
        // real pixels at 1.25 count as 200. A larger scale thus draws wider bars and not more of
        // them.
        EXPECT_EQ(preview->bars(), previewSamples(std::vector<double>(500, 0.5), preview->waveform()->width() / k))
            << "one bar every 5 app pixels";

        auto* indicator = new RecordingIndicator(&scope);
        indicator->resize(px(300, k), px(44, k));
        const QWidget* dot = indicator->findChild<QWidget*>(QStringLiteral("recording-dot"));
        ASSERT_NE(dot, nullptr);
        EXPECT_EQ(dot->size(), QSize(px(rm.indicatorDot, k), px(rm.indicatorDot, k)));
    }
}

// The settings pages' parts, the dialogs, sheets and menus the desktop opens:
// their boxes, gaps and painted insets in app pixels times the scale.
TEST(ScaledSizesTest, SettingsPartsDialogsAndSheetsFollowTheScale) {
    // Unlike the tables above, measure returns a double, since some cases read painted positions
    // that are not rounded to whole pixels.
    struct Case {
        const char* what;
        std::function<QWidget*(QWidget* parent)> make;
        std::function<double(QWidget*)> measure;
        double appPixels;
    };
    // Finds a part by its object name. The cases capture it by value, so each stored function has
    // its own copy.
    const auto child = [](QWidget* w, const char* key) { return w->findChild<QWidget*>(QLatin1String(key)); };
    const std::vector<Case> cases = {
        {"a switch row", [](QWidget* p) { return new SwitchRow(QStringLiteral("Row"), std::nullopt, true, p); },
         [](QWidget* w) { return w->sizeHint().height(); }, kSettingsKitMetrics.rowHeight},
        {"a switch row's switch", [](QWidget* p) { return new SwitchRow(QStringLiteral("Row"), std::nullopt, true, p); },
         [child](QWidget* w) { return child(w, "switch")->width(); }, 48},
        {"a settings row's text start",
         [](QWidget* p) {
             // The row gets a width of 400 so that its text layout has a real extent to work with;
             // the height it chose itself is kept.
             auto* row = new SettingsRowFrame(QStringLiteral("Row"), QStringLiteral("sub"), 20, p);
             row->resize(400, row->height());
             return row;
         },
         [](QWidget* w) { return static_cast<SettingsRowFrame*>(w)->frameLayout().title.left(); }, kSettingsKitMetrics.rowStart},
        {"a settings row's end padding",
         [](QWidget* p) {
             // The 400 here and in the measure below must stay equal: the end padding is what is
             // left between the title's right edge and the row's width. Both are real pixels, so
             // only the padding grows with k.
             auto* row = new SettingsRowFrame(QStringLiteral("Row"), std::nullopt, 20, p);
             row->resize(400, row->height());
             return row;
         },
         [](QWidget* w) { return 400 - static_cast<SettingsRowFrame*>(w)->frameLayout().title.right(); }, kSettingsKitMetrics.rowEnd},
        {"an icon square", [](QWidget* p) { return new IconSquare(Glyph::search, 1, p); },
         [](QWidget* w) { return w->width(); }, kSettingsKitMetrics.iconSquare},
        {"a row glyph", [](QWidget* p) { return new RowGlyph(Glyph::check, nullptr, p); },
         [](QWidget* w) { return w->width(); }, kSettingsKitMetrics.rowGlyph},
        {"a section gap", [](QWidget* p) { return new SectionGap(p); }, [](QWidget* w) { return w->height(); }, kSettingsKitMetrics.gapHeight},
        {"a section card's side margin",
         [](QWidget* p) { return new SectionCard(21, p); },
         [](QWidget* w) { return w->layout()->contentsMargins().left(); }, kSettingsKitMetrics.cardMargin},
        {"a sheet row", [](QWidget* p) { return new SheetRow(Glyph::search, QStringLiteral("Row"), p); },
         [](QWidget* w) { return w->height(); }, kSettingsKitMetrics.sheetRowHeight},
        {"a popup menu row", [](QWidget* p) { return new PopupMenuRow(Glyph::search, QStringLiteral("Row"), std::nullopt, p); },
         [](QWidget* w) { return w->height(); }, PopupMenuRow::kHeight},
        {"a popup menu row's least width",
         [](QWidget* p) { return new PopupMenuRow(Glyph::search, QStringLiteral("Row"), std::nullopt, p); },
         [](QWidget* w) { return w->minimumWidth(); }, PopupMenuRow::kMinWidth},
        {"a popup menu's top gap", [](QWidget* p) { return new PopupMenuFrame(p); },
         [](QWidget* w) { return w->layout()->contentsMargins().top(); }, kWidgetsMetrics.popupMenu.padding},
        {"a dialog's least width", [](QWidget* p) { return new ConfirmDialog(QStringLiteral("Delete"), QStringLiteral("Sure?"), {}, p); },
         [](QWidget* w) { return w->minimumWidth(); }, kWidgetsMetrics.dialog.minWidth},
        {"a dialog's margin", [](QWidget* p) { return new ConfirmDialog(QStringLiteral("Delete"), QStringLiteral("Sure?"), {}, p); },
         [](QWidget* w) { return w->layout()->contentsMargins().left(); }, kWidgetsMetrics.dialog.paddingStart},
        {"a dialog's spacing", [](QWidget* p) { return new ConfirmDialog(QStringLiteral("Delete"), QStringLiteral("Sure?"), {}, p); },
         [](QWidget* w) { return w->layout()->spacing(); }, kWidgetsMetrics.dialog.spacing},
        {"the mute sheet's least width", [](QWidget* p) { return new MuteSheet(p); },
         [](QWidget* w) { return w->minimumWidth(); }, kWidgetsMetrics.muteSheet.minWidth},
        {"the mute sheet's top gap", [](QWidget* p) { return new MuteSheet(p); },
         [](QWidget* w) { return w->layout()->contentsMargins().top(); }, kWidgetsMetrics.muteSheet.paddingTop},
        {"the mute picker's confirm button", [](QWidget* p) { return new MutePickerSheet(p); },
         [child](QWidget* w) { return child(w, "mute-picker-confirm")->height(); }, 48},
        {"the translation sheet's close button",
         [](QWidget* p) { return new TranslationSheet(TranslationAsk{}, p); },
         [child](QWidget* w) { return child(w, "translation-close")->height(); }, 48},
        {"a power saving option row", [](QWidget* p) { return new PowerOptionRow(u'x', {}, p); },
         [](QWidget* w) { return w->height(); }, kSettingsKitMetrics.powerRowHeight},
        {"the low power card", [](QWidget* p) { return new PowerLevelCard(50, true, [](int) {}, p); },
         [](QWidget* w) { return w->height(); }, kSettingsKitMetrics.powerCardHeight},
    };
    for (const double k : {1.0, 1.25, 1.5}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(int(k * 100)) + "%");
            ThemeScope scope(scaledTheme(Theme::light(true), k));
            QWidget* w = c.make(&scope);
            // Half a pixel is the most that rounding to a whole pixel can add or take, so both
            // rounded and real sizes pass: 13 app pixels at 1.5 are 19.5, and a widget of 20 is
            // off by exactly 0.5.
            EXPECT_NEAR(c.measure(w), c.appPixels * k, 0.5);
        }
    }
}

// Gaps kept in app pixels are set again when the scale changes, and a part
// made before it had a parent takes the scale of where it goes.
TEST(ScaledSizesTest, LayoutGapsFollowAChangeOfScale) {
    ThemeScope scope(Theme::light(true));
    const DialogMetrics& m = kWidgetsMetrics.dialog;
    // Rounds each of the four margins by itself, as the layout is expected to do.
    const auto margins = [&](double k) {
        return QMargins(px(m.paddingStart, k), px(m.paddingTop, k), px(m.paddingEnd, k), px(m.paddingBottom, k));
    };
    auto* dialog = new ConfirmDialog(QStringLiteral("Delete"), QStringLiteral("Sure?"), {}, &scope);
    EXPECT_EQ(dialog->layout()->contentsMargins(), margins(1));
    // The dialog is never shown in this test, so the new theme has to reach its layout without the
    // help of a show event.
    scope.setTheme(scaledTheme(Theme::light(true), 1.5));
    EXPECT_EQ(dialog->layout()->contentsMargins(), margins(1.5));
    EXPECT_EQ(dialog->layout()->spacing(), px(m.spacing, 1.5));
    EXPECT_EQ(dialog->minimumWidth(), px(m.minWidth, 1.5));

    // Made without a parent, the card has no scope to ask and takes scale 1. setParent alone must
    // then bring the 1.5 that the scope has at this moment; no show follows.
    auto* card = new SectionCard(21);
    EXPECT_EQ(card->layout()->contentsMargins().left(), px(kSettingsKitMetrics.cardMargin, 1)) << "no scale outside every scope";
    card->setParent(&scope);
    EXPECT_EQ(card->layout()->contentsMargins().left(), px(kSettingsKitMetrics.cardMargin, 1.5));
    // A deleted child removes itself from its parent, so the scope does not delete the card a
    // second time.
    delete card;
    scope.setTheme(Theme::light(true));
    EXPECT_EQ(dialog->layout()->contentsMargins(), margins(1)) << "and back";
}

// The "Log out" label at the foot of the desktop list: the toolkit's font
// grown by the scale, and the button with it, as the scale changes.
TEST(ScaledSizesTest, TheLogOutLabelFollowsAChangeOfScale) {
    ThemeScope scope(Theme::light(true));
    auto* button = new SignOutButton({}, &scope);
    scope.show();
    // QFontInfo gives the pixel size of the font really used, whereas QFont::pixelSize() is -1 for
    // a font set in points. The base comes from the application's font and not from the button's
    // own, which the scale changes.
    const int base = QFontInfo(QApplication::font(button)).pixelSize();
    const int baseHeight = button->sizeHint().height();
    for (const double k : {1.0, 1.25, 1.5, 1.0}) {
        SCOPED_TRACE(k);
        scope.setTheme(scaledTheme(Theme::light(true), k));
        EXPECT_EQ(QFontInfo(button->font()).pixelSize(), px(base, k));
        // The hint also holds the style's own margins, which need not grow by k, so a larger scale
        // is only asked to be taller. At scale 1 the height must come back exactly, also after
        // 1.5.
        if (k > 1) EXPECT_GT(button->sizeHint().height(), baseHeight);
        else EXPECT_EQ(button->sizeHint().height(), baseHeight);
    }
}

} // namespace tolm::scaled_sizes_test
