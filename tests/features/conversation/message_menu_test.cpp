// The message menu: the quick reactions lead with the recent ones without
// repeats; the pop-up's layout and placement follow the look, the rows and
// the room on screen; the strip and the grid close the menu with a reaction,
// the items with their action and the look's words, a press on the scrim with
// nothing; the seen and reacted rows open their lists and come back; a link
// under the pointer is copied as its kind says.

#include "features/conversation/message_menu.h"

#include "l10n/app_localizations.h"
#include "support/run_task.h"
#include "data/providers.h"
#include "data/ops/media_ops.h"
#include "support/not_built.h"
#include "widgets/avatar_cache.h"
#include "support/fake_clock.h"
#include "widgets/menu_backdrop.h"
#include "widgets/power_saving.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <chrono>
#include <cmath>

namespace tolm::message_menu_cases {
namespace {

const QString kThumb = QStringLiteral("\U0001F44D");
const QString kFire = QStringLiteral("\U0001F525");
// A heart followed by U+FE0F. Keys are compared as strings, so the same heart without that mark
// would be another reaction.
const QString kHeart = QStringLiteral("\u2764\uFE0F");

// Turns plain literals into a person with an id and a name, leaving the two optional fields empty.
Person person(const char* id, const char* name) {
    return Person{QString::fromLatin1(id), QString::fromLatin1(name), std::nullopt, std::nullopt};
}

// Recent keys come first, then the built-in ones fill up to seven, and a key already taken is
// skipped.
TEST(QuickReactions, RecentFirstThenBuiltInWithoutRepeatsAtMostSeven) {
    const auto& all = builtInReactions();
    // An assertion, because the lines below read positions up to 69 and would run past a shorter
    // list.
    ASSERT_EQ(all.size(), 73u);
    // These three pin the exact code points at their places. The joined ones are easily damaged by
    // an edit: position 25 holds a heart with U+FE0F joined to a fire, while position 70 ends in
    // U+2642 with no U+FE0F after it.
    EXPECT_EQ(all[2], QStringLiteral("\u2764\uFE0F"));
    EXPECT_EQ(all[24], QStringLiteral("\u2764\uFE0F\u200D\U0001F525"));
    EXPECT_EQ(all[69], QStringLiteral("\U0001F937\u200D\u2642"));
    struct Case {
        const char* name;
        std::vector<QString> recent;
        std::vector<QString> expected;
    };
    const std::vector<QString> first(all.begin(), all.begin() + 7);
    // In the second case fire is all[3], so it moves to the front and the fill goes from all[2] on
    // to all[4]. In the third the thumb is all[0] and stands twice among the recent ones; it is
    // taken once, and five built-in ones make up the seven.
    const Case cases[] = {
        {"no recent reactions", {}, first},
        {"a recent built-in one leads and is not repeated",
         {kFire},
         {kFire, all[0], all[1], all[2], all[4], all[5], all[6]}},
        {"a recent one outside the set stays",
         {QStringLiteral("mxc://x/y"), kThumb, kThumb},
         {QStringLiteral("mxc://x/y"), all[0], all[1], all[2], all[3], all[4], all[5]}},
    };
    for (const Case& c : cases) EXPECT_EQ(quickReactions(c.recent), c.expected) << c.name;
}

// Maps a link to the kind that words its menu item and to the text that lands on the clipboard. A
// mail link gives the bare address, a web link its full address with the query.
TEST(LinkUnder, EachLinkCopiesWhatItsKindSays) {
    const auto mail = linkUnderOf(QUrl(QStringLiteral("mailto:ann@example.org")));
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->kind, LinkCopy::email);
    EXPECT_EQ(mail->copied, QStringLiteral("ann@example.org"));
    const auto shouted = linkUnderOf(QUrl(QStringLiteral("MAILTO:ann@example.org")));
    ASSERT_TRUE(shouted);
    EXPECT_EQ(shouted->copied, QStringLiteral("ann@example.org")) << "the scheme in capitals still gives the address";
    const auto web = linkUnderOf(QUrl(QStringLiteral("https://example.org/a?b=1")));
    ASSERT_TRUE(web);
    EXPECT_EQ(web->kind, LinkCopy::link);
    EXPECT_EQ(web->copied, QStringLiteral("https://example.org/a?b=1"));
    // A link to a person on matrix.to and an empty link give no result, so callers have to test
    // the value before using it.
    EXPECT_FALSE(linkUnderOf(QUrl(QStringLiteral("https://matrix.to/#/@ann:example.org"))));
    EXPECT_FALSE(linkUnderOf(QUrl()));
}

// The entry is the same copyLink action for all four kinds; the label alone changes with the kind
// passed last.
TEST(MessageMenuTexts, TheCopyLinkItemIsWordedByTheLinksKind) {
    const AppLocalizations english = AppLocalizations::forLanguageTag(u"en");
    struct Case {
        LinkCopy kind;
        const char* label;
    };
    for (const Case c : {Case{LinkCopy::link, "Copy Link"}, Case{LinkCopy::email, "Copy Email"},
                         Case{LinkCopy::hashtag, "Copy Hashtag"}, Case{LinkCopy::mention, "Copy Username"}})
        EXPECT_EQ(actionLabel(english, MessageAction::copyLink, true, nullptr, c.kind), QString::fromUtf8(c.label));
}

// The third argument is the look: true for the desktop, false for the phone. Copying is worded by
// the look, saving on the phone by the message's kind, and quoting by the look together with
// whether words are selected.
TEST(MessageMenuTexts, TheLookAndTheSelectionWordTheItems) {
    const AppLocalizations english = AppLocalizations::forLanguageTag(u"en");
    const AppLocalizations russian = AppLocalizations::forLanguageTag(u"ru");
    ChatMessage photo;
    photo.kind = MessageKind::image;
    ChatMessage file;
    file.kind = MessageKind::file;
    // The message and what follows it may be left out; an item whose wording does not depend on
    // them gets the same label either way.
    EXPECT_EQ(actionLabel(english, MessageAction::copy, false), QStringLiteral("Copy"));
    EXPECT_EQ(actionLabel(english, MessageAction::copy, true), QStringLiteral("Copy Text"));
    EXPECT_EQ(actionLabel(english, MessageAction::quote, true), QStringLiteral("Quote"));
    EXPECT_EQ(actionLabel(english, MessageAction::quote, true, nullptr, std::nullopt, true), QStringLiteral("Quote & Reply"));
    EXPECT_EQ(actionLabel(russian, MessageAction::quote, true, nullptr, std::nullopt, true),
              QStringLiteral("Цитировать и ответить"));
    EXPECT_EQ(actionLabel(english, MessageAction::quote, false, nullptr, std::nullopt, true), QStringLiteral("Quote"))
        << "the phone never quotes a selection";
    EXPECT_EQ(actionLabel(english, MessageAction::save, false, &photo), QStringLiteral("Save to Gallery"));
    EXPECT_EQ(actionLabel(english, MessageAction::save, false, &file), QStringLiteral("Save to Downloads"));
}

// Russian takes its form from the number's ending: 21 goes with the form for one, 3 with the form
// for a few, 5 with the form for many. A choice between one and several would get 21 and 3 wrong.
TEST(MessageMenuTexts, TheSeenRowCountsInTheTablesForms) {
    const AppLocalizations english = AppLocalizations::forLanguageTag(u"en");
    const AppLocalizations russian = AppLocalizations::forLanguageTag(u"ru");
    EXPECT_EQ(english.seenCount(1), QStringLiteral("1 Seen"));
    EXPECT_EQ(english.seenCount(4), QStringLiteral("4 Seen"));
    EXPECT_EQ(russian.seenCount(21), QStringLiteral("21 просмотр"));
    EXPECT_EQ(russian.seenCount(3), QStringLiteral("3 просмотра"));
    EXPECT_EQ(russian.seenCount(5), QStringLiteral("5 просмотров"));
    // This text is filled in by name, so the count goes in as a string and the words around it
    // stay the same for every number.
    EXPECT_EQ(english.textWith("reactedCount", {{"count", QStringLiteral("2")}}), QStringLiteral("2 Reacted"));
    EXPECT_EQ(russian.textWith("reactedCount", {{"count", QStringLiteral("2")}}), QStringLiteral("2 с реакцией"));
}

// Turns the message's list of people per reaction around into a list of reactions per person.
TEST(ReactedPeople, EveryoneOnceWithTheirKeysInTheMessagesOrder) {
    ChatMessage m;
    const Person ann = person("@ann:x", "Ann");
    const Person bob = person("@bob:x", "Bob");
    // Ann stands under all three reactions and Bob under the first. The result has Ann once, with
    // her keys in this order, and Bob after her.
    m.reactions = {Reaction{kThumb, 2, false, {ann, bob}}, Reaction{kHeart, 1, false, {ann}},
                   Reaction{kFire, 1, false, {ann}}};
    const auto people = reactedPeople(m);
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[0].person.mxid, ann.mxid);
    EXPECT_EQ(people[0].keys, (std::vector<QString>{kThumb, kHeart, kFire}));
    EXPECT_EQ(people[1].keys, std::vector<QString>{kThumb});
    // One face takes 24, while five people take 56 and not 5 * 24 = 120, so the room for the faces
    // does not grow by a full face for each person.
    EXPECT_DOUBLE_EQ(reactedFacesWidth(1), 24);
    EXPECT_DOUBLE_EQ(reactedFacesWidth(5), 56);
}

// Pure arithmetic on sizes: the corner of the pop-up from its size, the screen, the point pressed
// and the insets at the bottom and top. Cases list the bottom inset before the top one, in the
// order of the arguments.
TEST(MenuPlace, LeftOfTheAnchorInsideTheScreen) {
    struct Case {
        const char* name;
        QSizeF popup;
        QPointF anchor;
        double bottom;
        double top;
        QPointF expected;
    };
    const QSizeF screen(1200, 800);
    // With room the corner is 600 - 200 - 20 = 380 across and the anchor's own height. Near the
    // bottom a height of 100 is reckoned as 148, giving 800 - 148 - 8 = 644. Near the top the
    // inset of 30 becomes 54. The tall one ends at 500 + 240 - 448 = 292, and the one that cannot
    // fit starts at the top inset of 12.
    const Case cases[] = {
        {"room everywhere", {200, 100}, {600, 300}, 0, 0, {380, 300}},
        {"pushed in from the left edge", {200, 100}, {100, 300}, 0, 0, {kConversationMetrics.menu.screenInset, 300}},
        {"kept off the bottom", {200, 100}, {600, 790}, 0, 0, {380, 800 - 148 - 8}},
        {"kept under the top inset", {200, 100}, {600, 5}, 0, 30, {380, 54}},
        {"a tall pop-up moves up", {200, 400}, {600, 500}, 0, 0, {380, 500 + 240 - 448}},
        {"no room at all: at the top inset", {200, 790}, {600, 300}, 0, 12, {380, 12}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menuPlace(c.popup, screen, c.anchor, c.bottom, c.top), c.expected) << c.name;
    // Neither side has room here, as 200 does not fit in 180. The left inset wins, so the pop-up
    // runs over the right edge and its beginning stays in view.
    EXPECT_EQ(menuPlace({200, 100}, {180, 800}, {90, 300}, 0, 0).x(), kConversationMetrics.menu.screenInset)
        << "a screen narrower than the menu";
    // Room on both sides: the anchor's gap to the left; near the right side, the inset there.
    EXPECT_EQ(menuPlace({200, 100}, screen, {600, 300}, 0, 0).x(), 600 - 200 - kConversationMetrics.menu.anchorGap);
    // The anchor lies beyond the right edge; its gap alone would put the pop-up at 1280, outside
    // the screen, so the right inset decides instead.
    EXPECT_EQ(menuPlace({200, 100}, screen, {1500, 300}, 0, 0).x(),
              screen.width() - 200 - kConversationMetrics.menu.screenInset);
}

// The strip and the plate depend on each other's width. Eight buttons of 32 and 14 around them
// make a strip of 270, and the plate is 60 narrower, 210, although its widest row asks for less.
TEST(MenuGeometry, TheDesktopTiesTheStripAndThePlate) {
    MenuMeasure m;
    m.desktop = true;
    m.reactions = true;
    m.rows = 7;
    m.rowWidths = {120, 150};
    m.screen = QSizeF(1200, 800);
    m.anchor = QPointF(900, 300);
    const MenuGeometry g = menuGeometry(m);
    EXPECT_DOUBLE_EQ(g.rowHeight, 34);
    EXPECT_DOUBLE_EQ(g.extent, 32);
    EXPECT_DOUBLE_EQ(g.stripWidth, 270);
    EXPECT_DOUBLE_EQ(g.menuWidth, 210);
    EXPECT_DOUBLE_EQ(g.popupWidth, 270);
    // The plate is its rows and 8 more: 7 * 34 + 8 = 246, the number used again in the pop-up's
    // height below.
    EXPECT_DOUBLE_EQ(g.plateHeight, 7 * 34 + 8);
    EXPECT_DOUBLE_EQ(g.gridHeight, 5 * 32 + 14);
    EXPECT_DOUBLE_EQ(g.tail, 32.3);
    // The strip ends at 50 + 40 = 90, and the plate begins 9 under it, at 99.
    EXPECT_EQ(g.strip, QRectF(0, 50, 270, 40));
    EXPECT_EQ(g.plate, QPointF(21, 99));
    EXPECT_DOUBLE_EQ(g.popupHeight, 99 + 246 + 8);
    // Across, 900 - 20 - 270 = 610. Down, the pop-up of 353 is tall enough to be moved up: 353 and
    // 48 make 401, and 300 + 240 - 401 = 139.
    EXPECT_EQ(g.placed, QPointF(610, 139));

    // A wide row widens the plate up to its cap, and the strip with it.
    m.rowWidths = {400};
    const MenuGeometry wide = menuGeometry(m);
    // The row asks for 400 but the plate stops at 280. The strip keeps its lead of 60 and grows
    // from 270 to 340.
    EXPECT_DOUBLE_EQ(wide.menuWidth, 280);
    EXPECT_DOUBLE_EQ(wide.stripWidth, 340);

    // The people rows add their band.
    m.rowWidths = {};
    m.band = true;
    m.rows = 9;
    // The band adds 8 to the 9 * 34 + 8 = 314 of the rows, giving 322. Showing a list of people
    // with the same rows goes back to 314.
    EXPECT_DOUBLE_EQ(menuGeometry(m).plateHeight, 9 * 34 + 16);
    m.showing = MenuShowing::people;
    EXPECT_DOUBLE_EQ(menuGeometry(m).plateHeight, 9 * 34 + 8) << "no band in the lists";

    // The grid stands in the strip's place; nothing shrinks there.
    m.showing = MenuShowing::reactions;
    m.screen = QSizeF(1200, 100);
    const MenuGeometry grid = menuGeometry(m);
    EXPECT_DOUBLE_EQ(grid.plateHeight, 0);
    // The grid's pop-up needs 50 + 174 + 8 = 232 and keeps that height although the screen is just
    // 100 high, whereas a plate of rows would have been cut.
    EXPECT_DOUBLE_EQ(grid.popupHeight, 50 + 174 + 8);
}

// The phone's strip is eight buttons of 36 and 12 more, 300 in all. With 28 to its left and 4 to
// its right the group is 332 wide, and the plate of 200 is placed inside that width instead of
// setting it.
TEST(MenuGeometry, ThePhoneShiftsThePlateUnderTheTail) {
    MenuMeasure m;
    m.desktop = false;
    m.reactions = true;
    m.rows = 7;
    m.screen = QSizeF(390, 844);
    m.anchor = QPointF(300, 400);
    const MenuGeometry g = menuGeometry(m);
    EXPECT_DOUBLE_EQ(g.rowHeight, 48);
    EXPECT_DOUBLE_EQ(g.extent, 36);
    EXPECT_DOUBLE_EQ(g.stripWidth, 300);
    EXPECT_DOUBLE_EQ(g.menuWidth, 200);
    EXPECT_DOUBLE_EQ(g.groupWidth, 332);
    EXPECT_DOUBLE_EQ(g.popupWidth, 332);
    EXPECT_DOUBLE_EQ(g.shift, 29);
    EXPECT_DOUBLE_EQ(g.tail, 51);
    EXPECT_EQ(g.strip, QRectF(28, 54, 300, 48));
    // The strip ends at 54 + 48 = 102 and the plate follows 10 lower. Together with 7 * 48 + 8 =
    // 344 for the rows and 8 underneath the pop-up comes to 464.
    EXPECT_EQ(g.plate, QPointF(53, 112));
    EXPECT_DOUBLE_EQ(g.popupHeight, 112 + 7 * 48 + 8 + 8);

    // A narrow phone makes the buttons smaller.
    m.screen = QSizeF(300, 844);
    // At 300 wide the room left for eight buttons is 244, or 30.5 each. The same sum at 390 gives
    // 41.75, yet the button stays at 36 there, so the room matters only when it falls below that
    // size.
    EXPECT_DOUBLE_EQ(menuGeometry(m).extent, (300 - 12 - 28 - 4 - 12) / 8.0);
}

// Twenty rows would need 20 * 34 + 8 = 688 in a window 500 high. The plate gives up 212 and keeps
// 476, which with 8 above and 8 below makes 492.
TEST(MenuGeometry, ATallPlateScrollsButKeepsTwoRows) {
    MenuMeasure m;
    m.desktop = true;
    m.rows = 20;
    m.screen = QSizeF(1200, 500);
    m.anchor = QPointF(600, 100);
    const MenuGeometry g = menuGeometry(m);
    EXPECT_DOUBLE_EQ(g.popupWidth, 216) << "without a strip the plate stands alone";
    EXPECT_EQ(g.plate, QPointF(8, 8));
    EXPECT_DOUBLE_EQ(g.plateHeight, 688 - 212);
    // Checks the result of both steps together: the shortened pop-up, once placed, has to end
    // above the bottom inset.
    EXPECT_LE(g.placed.y() + g.popupHeight, 500 - kConversationMetrics.menu.screenBottomInset);
    m.screen = QSizeF(1200, 60);
    // A window of 60 could not hold even this, but the plate stops shrinking at two rows, 68, so
    // that there is always something left to press and scroll.
    EXPECT_DOUBLE_EQ(menuGeometry(m).plateHeight, 2 * 34);
    // A screen at most 200 wide: the menu is 200 wide, the inset inside the left edge.
    m.screen = QSizeF(180, 800);
    m.rows = 3;
    const MenuGeometry narrow = menuGeometry(m);
    EXPECT_DOUBLE_EQ(narrow.menuWidth, 200);
    EXPECT_DOUBLE_EQ(narrow.placed.x(), kConversationMetrics.menu.screenInset);
}

// Pure functions of time, so the curves are checked without a widget or a clock.
TEST(MenuMotion, OpensWithASlightOvershootAndFadesOut) {
    EXPECT_DOUBLE_EQ(menuOpenScale(0), 0);
    // Halfway through the 250 ms the scale is already 0.9375, since most of the growth comes
    // early. From 250 on it stays at 1, so a late frame cannot bring the overshoot back.
    EXPECT_DOUBLE_EQ(menuOpenScale(125), 0.9375);
    EXPECT_DOUBLE_EQ(menuOpenScale(250), 1);
    EXPECT_DOUBLE_EQ(menuOpenScale(320), 1);
    // The overshoot is looked for at every millisecond, as its place is not fixed by the test; its
    // height has to lie between 0.8 and 0.9 percent above full size.
    double peak = 0;
    for (int t = 0; t <= 250; ++t) peak = std::max(peak, menuOpenScale(t));
    EXPECT_GT(peak, 1.008);
    EXPECT_LT(peak, 1.009);
    // Goes the other way from the opening: full at 0 and gone at 1. The small tolerance leaves
    // room for floating-point rounding.
    EXPECT_NEAR(menuClosing(1), 0, 1e-12);
    EXPECT_NEAR(menuClosing(0), 1, 1e-12);
    EXPECT_NEAR(menuClosing(0.5), 0.5, 1e-12);
    // The glyph at 80% comes first; one at the left edge waits 160 ms.
    EXPECT_DOUBLE_EQ(menuGlyphEntrance(150, 0.8), 1);
    EXPECT_DOUBLE_EQ(menuGlyphEntrance(160, 0), 0);
    // Starting at 160 and complete at 310, the glyph at the edge takes 150 ms, the same time as
    // the one at 80%, which has no wait.
    EXPECT_GT(menuGlyphEntrance(200, 0), 0);
    EXPECT_DOUBLE_EQ(menuGlyphEntrance(310, 0), 1);
}

// ---- the pop-up

ChatMessagePtr textMessage(std::vector<Reaction> reactions = {}) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$m");
    m->text = QStringLiteral("hello");
    m->isMine = true;
    m->reactions = std::move(reactions);
    return m;
}

// The setup most tests start from: one's own text message with the pointer at (900, 300), where a
// window of 1200 by 800 leaves room to the left. Empty reactions mean no strip. The look is filled
// in by the rig.
MessageMenuSetup setupOf(std::vector<QString> reactions, std::vector<MessageAction> actions = {MessageAction::reply,
                                                                                             MessageAction::copy}) {
    MessageMenuSetup setup;
    setup.message = textMessage();
    setup.actions = std::move(actions);
    setup.reactions = std::move(reactions);
    setup.pointer = QPointF(900, 300);
    return setup;
}

// A window with the theme and an open menu over it. The menu is a child of the window, which owns
// it; the guarded pointer turns null when the menu is deleted.
struct MenuRig {
    ThemeScope scope;
    QPointer<MessageMenu> menu;
    explicit MenuRig(MessageMenuSetup setup, bool desktop = true) : scope(Theme::light(desktop)) {
        // The theme and the setup both carry the look. Taking them from one argument keeps them
        // from disagreeing.
        setup.desktop = desktop;
        // Sized and shown before the menu is made, because the menu covers the window and lays
        // itself out in its size. The attribute lets the widgets count as shown without a window
        // appearing on the screen.
        scope.resize(1200, 800);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
        menu = new MessageMenu(&scope, std::move(setup));
        menu->show();
        // Puts the opening at its end, so the parts are at their final size and place when a test
        // clicks on them.
        menu->setElapsed(kConversationMetrics.menu.openMs);
        QApplication::processEvents();
    }
    // A click at the middle of the part; false when there is none.
    bool click(const QString& key) {
        const auto rect = menu->partRect(key);
        // A part that is not laid out gives false, and tests assert on it. Without that a click
        // that hit nothing would look like a menu that did not react.
        if (!rect) return false;
        QTest::mouseClick(menu, Qt::LeftButton, {}, rect->center().toPoint());
        return true;
    }
};

TEST(MessageMenu, CoversTheWindowAndPlacesThePopupLeftOfThePointer) {
    MenuRig rig(setupOf(quickReactions({})));
    EXPECT_EQ(rig.menu->geometry(), rig.scope.rect());
    const auto popup = rig.menu->partRect(QStringLiteral("message-menu-popup"));
    ASSERT_TRUE(popup);
    // The pointer is at 900 and the pop-up ends 20 before it, at 880, so it does not lie under the
    // pointer when it opens.
    EXPECT_DOUBLE_EQ(popup->right(), 900 - 20);
    const auto strip = rig.menu->partRect(QStringLiteral("reaction-strip"));
    const auto plate = rig.menu->partRect(QStringLiteral("menu-plate"));
    ASSERT_TRUE(strip && plate);
    EXPECT_LT(strip->top(), plate->top()) << "the strip over the plate";
    EXPECT_EQ(rig.menu->itemTexts(), (QStringList{QStringLiteral("Reply"), QStringLiteral("Copy Text")}));
}

TEST(MessageMenu, AQuickReactionClosesTheMenuWithIt) {
    MenuRig rig(setupOf(quickReactions({})));
    ASSERT_TRUE(rig.click(QStringLiteral("quick-reaction-") + kThumb));
    ASSERT_TRUE(rig.menu->choice());
    // A choice carries a reaction or an action. The test checks the field that has to be set and
    // also that the other is empty.
    EXPECT_EQ(rig.menu->choice()->reaction, kThumb);
    EXPECT_FALSE(rig.menu->choice()->action);
    EXPECT_TRUE(rig.menu->done());
}

TEST(MessageMenu, TheExpandButtonShowsEveryReaction) {
    MenuRig rig(setupOf(quickReactions({})));
    EXPECT_FALSE(rig.menu->partRect(QStringLiteral("reactions-all")));
    // Expanding is not a choice: the grid takes the place of strip and plate, and the menu stays
    // open.
    ASSERT_TRUE(rig.click(QStringLiteral("reactions-more")));
    EXPECT_EQ(rig.menu->showing(), MenuShowing::reactions);
    EXPECT_TRUE(rig.menu->partRect(QStringLiteral("reactions-all")));
    EXPECT_FALSE(rig.menu->partRect(QStringLiteral("menu-plate"))) << "no plate under the grid";
    EXPECT_FALSE(rig.menu->done());
    // Eight columns, five rows in view: the last reaction lies below them
    // until the grid is scrolled.
    const QString last = builtInReactions().back();
    const auto grid = *rig.menu->partRect(QStringLiteral("reactions-all"));
    // With 73 reactions in rows of eight, nine rows hold 72 and the last one stands alone in a
    // tenth. Parts outside the view still have a place, which is how the test can see that it lies
    // below the grid.
    EXPECT_GT(rig.menu->partRect(QStringLiteral("reaction-") + last)->center().y(), grid.bottom());
    // Ten notches of 120 downwards, which is enough to bring the last row into view. The event is
    // built by hand and sent to the menu at a point inside the grid.
    QWheelEvent wheel(grid.center(), rig.menu->mapToGlobal(grid.center()), QPoint(), QPoint(0, -1200), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(rig.menu, &wheel);
    // An assertion, since a click at a place still below the grid would hit nothing or something
    // else.
    ASSERT_LT(rig.menu->partRect(QStringLiteral("reaction-") + last)->center().y(), grid.bottom());
    ASSERT_TRUE(rig.click(QStringLiteral("reaction-") + last));
    ASSERT_TRUE(rig.menu->choice());
    EXPECT_EQ(rig.menu->choice()->reaction, last);
}

TEST(MessageMenu, AnItemClosesWithItsActionAndNoStripWithoutReactions) {
    // Without reactions the strip is left out altogether, and the items keep the order in which
    // the actions were given.
    MenuRig rig(setupOf({}, {MessageAction::copy, MessageAction::saveAs, MessageAction::copyLink}));
    EXPECT_FALSE(rig.menu->partRect(QStringLiteral("reaction-strip")));
    EXPECT_EQ(rig.menu->itemTexts(),
              (QStringList{QStringLiteral("Copy Text"), QStringLiteral("Save As…"), QStringLiteral("Copy Link")}));
    ASSERT_TRUE(rig.click(QStringLiteral("message-menu-saveAs")));
    ASSERT_TRUE(rig.menu->choice());
    EXPECT_EQ(rig.menu->choice()->action, MessageAction::saveAs);
    EXPECT_FALSE(rig.menu->choice()->reaction);
}

TEST(MessageMenu, TheScrimAndEscapeDismissWithNothing) {
    MenuRig rig(setupOf(quickReactions({})));
    // The point is at the lower left, well away from a pop-up that ends at 880 across, so the
    // press lands on the scrim.
    QTest::mouseClick(rig.menu, Qt::LeftButton, {}, QPoint(20, 780));
    EXPECT_TRUE(rig.menu->done());
    EXPECT_FALSE(rig.menu->choice());

    // A new rig is needed, as the first menu is already done and a second dismissal would prove
    // nothing.
    MenuRig keyed(setupOf(quickReactions({})));
    QTest::keyClick(keyed.menu, Qt::Key_Escape);
    EXPECT_TRUE(keyed.menu->done());
    EXPECT_FALSE(keyed.menu->choice());
}

// The media that fetches a picture the cache lacks; it only notes the ask.
class PictureMedia final : public NotBuiltMedia, public NotBuiltChatService {
public:
    // Names itself as the answer for media, so asking this service for its media leads back to
    // loadAvatar below.
    PictureMedia() {
        Answers answers;
        answers.media = this;
        answerWith(answers);
    }
    // Notes the address and reports no picture, which leaves the cache without one and the row
    // with its placeholder.
    QCoro::Task<std::optional<QByteArray>> loadAvatar(QString mxc) override {
        asked.push_back(mxc);
        co_return std::nullopt;
    }
    // One entry per request in the order made, so a picture asked for twice would show.
    std::vector<QString> asked;
};

TEST(MessageMenu, APictureReactionInThePeopleListIsFetchedThroughTheMediaItWasHanded) {
    const QString picture = QStringLiteral("mxc://hs/cat");
    // Shared by both passes and not emptied between them. The first, with media, leaves one
    // request; the second, without, has to leave the list as it was, so the same expected value
    // holds after each.
    auto media = std::make_shared<PictureMedia>();
    for (const bool handed : {true, false}) {
        MessageMenuSetup setup = setupOf(quickReactions({}));
        setup.message = textMessage({Reaction{picture, 1, false, {person("@ann:x", "Ann")}}});
        setup.isGroup = true;
        // Each pass gets its own empty cache. With a shared one the second pass might ask for
        // nothing because of the first, not because it has no media.
        setup.avatars = std::make_shared<AvatarCache>();
        if (handed) setup.media = groupRef<MediaOps>(media, &ChatService::media);
        MenuRig rig(setup);
        ASSERT_TRUE(rig.click(QStringLiteral("message-menu-reacted")));
        (void)rig.menu->grab();  // paints the list, asking for the pictures in view
        // Lets the requests that painting started run before the list is read.
        QApplication::processEvents();
        EXPECT_TRUE(rig.menu->partRect(QStringLiteral("person-@ann:x"))) << handed;
        // Without media the row keeps an empty square and nothing is asked.
        EXPECT_EQ(media->asked, std::vector<QString>{picture}) << handed;
    }
}

TEST(MessageMenu, TheReactedRowOnlyInAGroupAndItsListComesBack) {
    const Person ann = person("@ann:x", "Ann");
    const Person bob = person("@bob:x", "Bob");
    MessageMenuSetup setup = setupOf(quickReactions({}));
    // Ann gave both reactions and Bob one, so the list has to show two rows and not three.
    setup.message = textMessage({Reaction{kThumb, 2, false, {ann, bob}}, Reaction{kHeart, 1, false, {ann}}});
    {
        // The same message with its reactions, but isGroup is still false. The setup is copied
        // into the rig and can be changed and used again below.
        MenuRig direct(setup);
        EXPECT_FALSE(direct.menu->partRect(QStringLiteral("message-menu-reacted"))) << "not a group";
    }
    setup.isGroup = true;
    MenuRig rig(setup);
    ASSERT_TRUE(rig.menu->partRect(QStringLiteral("message-menu-reacted")));
    ASSERT_TRUE(rig.click(QStringLiteral("message-menu-reacted")));
    EXPECT_EQ(rig.menu->showing(), MenuShowing::people);
    EXPECT_TRUE(rig.menu->partRect(QStringLiteral("reacted-list")));
    EXPECT_TRUE(rig.menu->partRect(QStringLiteral("person-@ann:x")));
    EXPECT_TRUE(rig.menu->partRect(QStringLiteral("person-@bob:x")));
    EXPECT_TRUE(rig.menu->partRect(QStringLiteral("reaction-strip"))) << "the strip stays over the list";
    // A person row does nothing.
    rig.click(QStringLiteral("person-@ann:x"));
    // Pressing a person leaves the menu open and the list in place, so the way back can be tried
    // next.
    EXPECT_FALSE(rig.menu->done());
    ASSERT_TRUE(rig.click(QStringLiteral("reacted-back")));
    EXPECT_EQ(rig.menu->showing(), MenuShowing::menu);
    EXPECT_TRUE(rig.menu->partRect(QStringLiteral("message-menu-reply")));
}

// The menu opens without waiting for the readers; they are added to the open menu, which lays
// itself out again.
TEST(MessageMenu, ReadersArriveLaterAndAddTheSeenRow) {
    MenuRig rig(setupOf(quickReactions({})));
    // Kept as the measure for what comes later, so the test checks how much the plate grows and
    // not its full height.
    const double before = rig.menu->layoutNow().plateHeight;
    rig.menu->setReaders({});
    EXPECT_DOUBLE_EQ(rig.menu->layoutNow().plateHeight, before) << "an empty list changes nothing";
    EXPECT_FALSE(rig.menu->partRect(QStringLiteral("message-menu-seen")));
    rig.menu->setReaders({person("@a:x", "A"), person("@b:x", "B"), person("@c:x", "C"), person("@d:x", "D"),
                          person("@e:x", "E"), person("@f:x", "F")});
    const auto seen = rig.menu->partRect(QStringLiteral("message-menu-seen"));
    ASSERT_TRUE(seen);
    // One desktop row of 34 and a band of 8 make the plate 42 higher.
    EXPECT_DOUBLE_EQ(rig.menu->layoutNow().plateHeight, before + 34 + 8) << "the row and the band";
    // The new row goes above the actions, so those move down in a menu that is already open.
    EXPECT_LT(seen->top(), rig.menu->partRect(QStringLiteral("message-menu-reply"))->top());
    // Six people were given, one more than the list has in view, so that the cap on its height is
    // really tried.
    ASSERT_TRUE(rig.click(QStringLiteral("message-menu-seen")));
    EXPECT_EQ(rig.menu->showing(), MenuShowing::readers);
    // Five people in view under "Back".
    EXPECT_DOUBLE_EQ(rig.menu->layoutNow().plateHeight, 6 * 34 + 8);
    EXPECT_TRUE(rig.menu->partRect(QStringLiteral("readers-back")));
    // The same key that dismisses the menu elsewhere goes one step back while a list is open.
    QTest::keyClick(rig.menu, Qt::Key_Escape);
    EXPECT_EQ(rig.menu->showing(), MenuShowing::menu) << "Escape leaves the list first";
    EXPECT_FALSE(rig.menu->done());
}

// The rows form a ring, and the keys move a mark without choosing. Three rows are enough to see
// both ends wrap round.
TEST(MessageMenu, TheArrowsWalkTheRowsAndEnterChooses) {
    MenuRig rig(setupOf(quickReactions({}), {MessageAction::reply, MessageAction::copy, MessageAction::delete_}));
    // Up from none: the last row (delete); up: copy; down: delete; down: round to reply.
    QTest::keyClick(rig.menu, Qt::Key_Up);
    QTest::keyClick(rig.menu, Qt::Key_Up);
    QTest::keyClick(rig.menu, Qt::Key_Down);
    QTest::keyClick(rig.menu, Qt::Key_Down);
    EXPECT_FALSE(rig.menu->done());
    QTest::keyClick(rig.menu, Qt::Key_Return);
    ASSERT_TRUE(rig.menu->choice());
    EXPECT_EQ(rig.menu->choice()->action, MessageAction::reply);
}

TEST(MessageMenu, ThePhoneLookHasItsRowsAndStrip) {
    MenuRig rig(setupOf(quickReactions({})), false);
    EXPECT_DOUBLE_EQ(rig.menu->layoutNow().rowHeight, kConversationMetrics.menu.phoneRowHeight);
    EXPECT_DOUBLE_EQ(rig.menu->partRect(QStringLiteral("reaction-strip"))->height(), stripMetrics(false).height);
    // The phone words the copy entry differently from the desktop, which shows that the look
    // reached the texts as well as the sizes.
    EXPECT_EQ(rig.menu->itemTexts(), (QStringList{QStringLiteral("Reply"), QStringLiteral("Copy")}));
}

TEST(MessageMenu, ShowingItWaitsForTheAnswer) {
    ThemeScope scope(Theme::light(true));
    scope.resize(1200, 800);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    QPointer<MessageMenu> opened;
    // Two levels: the outer value says whether the wait has ended, the inner one whether anything
    // was chosen. A single optional could not tell a dismissed menu from one still open.
    std::optional<std::optional<MenuChoice>> answer;
    // What the coroutine needs comes in as parameters and not as captures. The lambda is a
    // temporary that is gone after this statement, while the coroutine runs on; parameters are
    // kept in its own frame.
    auto waiting = [](QWidget* host, QPointer<MessageMenu>* menu,
                      std::optional<std::optional<MenuChoice>>& out) -> QCoro::Task<void> {
        auto shown = showMessageMenu(host, setupOf(quickReactions({})), menu);
        out = co_await std::move(shown);
    }(&scope, &opened, answer);
    // The coroutine has run up to its first wait by now, so the menu exists although nothing has
    // driven the task yet.
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->isVisible());
    EXPECT_FALSE(answer);
    opened->press(QStringLiteral("message-menu-copy"));
    // Drives the task to its end, after which the answer has been written.
    test::run(std::move(waiting));
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ((*answer)->action, MessageAction::copy);

    // A menu that goes with its window answers nothing.
    std::optional<std::optional<MenuChoice>> gone;
    auto dropped = [](QWidget* host, QPointer<MessageMenu>* menu,
                      std::optional<std::optional<MenuChoice>>& out) -> QCoro::Task<void> {
        auto shown = showMessageMenu(host, setupOf({}), menu);
        out = co_await std::move(shown);
    }(&scope, &opened, gone);
    // Takes the menu away with no choice made, as happens when its window closes. The wait has to
    // end all the same, or the caller would hang for good.
    delete opened.data();
    test::run(std::move(dropped));
    ASSERT_TRUE(gone);
    // The wait ended, as the outer value shows, and the inner one is empty, just as after a
    // dismissal.
    EXPECT_FALSE(*gone);
}

// A menu over a window under a fake clock, so its motion steps by hand.
struct SteppedMenuRig {
    // Made before the providers, which hand this same clock to the widgets, so step() moves the
    // time the menu sees.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    ProviderScope providers{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    PowerSavingScope* saving = nullptr;
    ThemeScope* window = nullptr;
    QPointer<MessageMenu> menu;
    // The widgets stand inside one another: providers, power saving, theme, menu. Each looks
    // upwards for its settings, so the menu has to be the innermost.
    SteppedMenuRig(MessageMenuSetup setup, bool desktop, bool blur = true, int width = 1200) {
        saving = new PowerSavingScope(PowerSaving{blur, true, true});
        providers.setChild(saving);
        window = new ThemeScope(Theme::light(desktop), saving);
        // All three are given the same size by hand, so the window has its final size before the
        // menu covers it.
        providers.resize(width, 800);
        saving->resize(width, 800);
        window->resize(width, 800);
        providers.setAttribute(Qt::WA_DontShowOnScreen);
        providers.show();
        setup.desktop = desktop;
        menu = new MessageMenu(window, std::move(setup));
        menu->show();
        menu->setElapsed(kConversationMetrics.menu.openMs);
        QApplication::processEvents();
    }
    // Moves the fake clock and with it the motions that run on it. Real time plays no part, so the
    // steps give the same frames on every run.
    void step(int ms) { clock->advance(std::chrono::milliseconds(ms)); }
};

TEST(MessageMenu, PressesRunRipplesOnRowsAndOnTheStripsButtons) {
    // A row of the plate and a button of the strip are different kinds of parts; both have to
    // start a ripple under their own key.
    for (const char* key : {"message-menu-reply", "reactions-more"}) {
        SCOPED_TRACE(key);
        SteppedMenuRig rig(setupOf(quickReactions({})), true);
        const auto rect = rig.menu->partRect(QLatin1String(key));
        ASSERT_TRUE(rect);
        QTest::mousePress(rig.menu, Qt::LeftButton, {}, rect->center().toPoint());
        EXPECT_EQ(rig.menu->rippleKey(), QLatin1String(key));
        rig.step(48);
        const double early = rig.menu->rippleRadius();
        EXPECT_GT(early, 0);
        // The press is still held. The ripple may grow but must not fade, so its radius after 448
        // ms is larger than after the first 48.
        rig.step(400);
        EXPECT_GT(rig.menu->rippleRadius(), early) << "a held press keeps its ripple whole";
        // Let go away from the part: nothing chosen, the ripple ends.
        QTest::mouseRelease(rig.menu, Qt::LeftButton, {}, QPoint(5, 5));
        rig.step(32);
        EXPECT_EQ(rig.menu->rippleRadius(), 0);
        EXPECT_FALSE(rig.menu->done());
    }
}

TEST(MessageMenu, ThePhoneLookBlursWhatLiesBehindUnlessPowerSavingTurnsBlurOff) {
    // copy says whether the menu keeps a blurred picture of the window behind it. That needs the
    // phone look and blur allowed, both at once.
    struct Case {
        const char* name;
        bool desktop;
        bool blur;
        bool copy;
    };
    const Case cases[] = {
        {"phone with blur", false, true, true},
        {"phone with blur off", false, false, false},
        {"desktop", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A narrow and a wide window, because the reduced picture and the place of the pop-up both
        // depend on the shape.
        for (const int width : {390, 1200}) {
            SCOPED_TRACE(width);
            SteppedMenuRig rig(setupOf(quickReactions({})), c.desktop, c.blur, width);
            EXPECT_EQ(!rig.menu->backdrop().isNull(), c.copy);
            if (c.copy) {
                // The menu is a child of the window and would be in its picture, so it is hidden
                // while the plain one is taken.
                rig.menu->hide();
                const QImage plain = rig.window->grab().toImage();
                rig.menu->show();
                // A reduced copy of the window's shape.
                const QImage copy = rig.menu->backdrop();
                // Compared by proportions, since the copy is smaller than the window; rounding its
                // sides to whole pixels accounts for the tolerance.
                EXPECT_NEAR(double(copy.width()) / copy.height(), double(plain.width()) / plain.height(), 0.05);
                // The copy is darkened: at full strength the light theme lowers every channel.
                const QColor behind = plain.pixelColor(width / 2, 10);
                // Both points lie near the top in the middle: row 10 of the window against row 1
                // of the reduced copy, which falls in about the same place.
                const QColor shown = copy.pixelColor(copy.width() / 2, 1);
                EXPECT_LT(shown.lightness(), behind.lightness());
            }
            // The pop-up lies inside the window at both widths.
            const auto popup = rig.menu->partRect(QStringLiteral("message-menu-popup"));
            ASSERT_TRUE(popup);
            EXPECT_TRUE(QRectF(rig.window->rect()).contains(*popup));
        }
    }
}

TEST(MessageMenu, ThePhoneBackdropIsTakenAgainWhenTheWindowResizes) {
    // Starts at 390 by 800, a proportion of about 0.49, far from the 2.75 reached below, so a
    // stretched old picture could not pass.
    SteppedMenuRig rig(setupOf(quickReactions({})), false, true, 390);
    ASSERT_FALSE(rig.menu->backdrop().isNull());
    // Two resizes in one turn grab once, at the last size.
    rig.providers.resize(700, 500);
    rig.saving->resize(700, 500);
    rig.window->resize(1000, 500);
    rig.window->resize(1100, 400);
    // The new picture is taken when events are processed and not within the resize, which is how
    // several resizes come to share one.
    QApplication::processEvents();
    const QImage copy = rig.menu->backdrop();
    EXPECT_NEAR(double(copy.width()) / copy.height(), 1100.0 / 400.0, 0.05) << "not stretched from the old shape";
    EXPECT_TRUE(rig.menu->isVisible());
    EXPECT_FALSE(rig.menu->done());
    // The copy is of the window without the menu over it.
    rig.menu->hide();
    const QImage plain = rig.window->grab().toImage();
    rig.menu->show();
    // The expected picture is made by the same function from a fresh grab, so the comparison can
    // be exact. A menu caught in the copy would make them differ.
    const QImage expected = menuBackdropImage(plain, Theme::of(rig.window));
    EXPECT_EQ(copy, expected);
}

// At a scale every measure of the pop-up is its 100 % one times the scale,
// for a window and a pointer of the same app size.
TEST(MenuGeometry, EveryMeasureFollowsTheScale) {
    struct Case {
        const char* name;
        bool desktop;
        QSizeF screen;
        QPointF anchor;
        int rows;
    };
    // The last case is too low for its plate, 9 * 34 + 16 = 322 against a window of 260. The
    // cut-down height has to follow the scale as well, not just the plain sums.
    const Case cases[] = {{"desktop", true, {1200, 800}, {900, 300}, 7},
                          {"phone", false, {390, 844}, {300, 400}, 7},
                          {"a short desktop window", true, {1200, 260}, {900, 100}, 9}};
    for (const Case& c : cases) {
        MenuMeasure m;
        m.desktop = c.desktop;
        m.reactions = true;
        m.rows = c.rows;
        m.band = true;
        m.rowWidths = {120, 250};
        m.screen = c.screen;
        m.anchor = c.anchor;
        m.bottomInset = 10;
        m.topInset = 20;
        // Measured without setting a scale; everything below is compared with this one result.
        const MenuGeometry base = menuGeometry(m);
        for (const double k : {1.0, 1.25, 1.5}) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << k);
            // Everything that goes in is scaled too, the row widths included, since they are
            // measured in the scaled type. At 1.25 a row of 120 goes in as 150. If one of them
            // stayed as it was, the results could not be in proportion.
            MenuMeasure scaled = m;
            scaled.scale = k;
            scaled.screen = c.screen * k;
            scaled.anchor = c.anchor * k;
            scaled.bottomInset = 10 * k;
            scaled.topInset = 20 * k;
            scaled.rowWidths = {120 * k, 250 * k};
            const MenuGeometry g = menuGeometry(scaled);
            EXPECT_NEAR(g.rowHeight, base.rowHeight * k, 1e-9);
            EXPECT_NEAR(g.extent, base.extent * k, 1e-9);
            EXPECT_NEAR(g.stripWidth, base.stripWidth * k, 1e-9);
            EXPECT_NEAR(g.menuWidth, base.menuWidth * k, 1e-9);
            EXPECT_NEAR(g.plateHeight, base.plateHeight * k, 1e-9);
            EXPECT_NEAR(g.gridHeight, base.gridHeight * k, 1e-9);
            EXPECT_NEAR(g.popupWidth, base.popupWidth * k, 1e-9);
            EXPECT_NEAR(g.popupHeight, base.popupHeight * k, 1e-9);
            EXPECT_NEAR(g.tail, base.tail * k, 1e-9);
            EXPECT_NEAR(g.strip.top(), base.strip.top() * k, 1e-9);
            EXPECT_NEAR(g.strip.height(), base.strip.height() * k, 1e-9);
            EXPECT_NEAR(g.plate.x(), base.plate.x() * k, 1e-9);
            EXPECT_NEAR(g.plate.y(), base.plate.y() * k, 1e-9);
            EXPECT_NEAR(g.placed.x(), base.placed.x() * k, 1e-9);
            EXPECT_NEAR(g.placed.y(), base.placed.y() * k, 1e-9);
            // The strip's own measures come from a second function, which has to agree with the
            // geometry on what the scale does.
            const StripMetrics s = stripMetricsAt(c.desktop, k);
            EXPECT_NEAR(s.height, stripMetrics(c.desktop).height * k, 1e-9);
            EXPECT_NEAR(s.glyphSize, stripMetrics(c.desktop).glyphSize * k, 1e-9);
        }
    }
}

// The pixels of a row's icon that differ from the row's ground: their box.
QRect menuIconInk(MessageMenu& menu, const QRectF& row, double k) {
    const QImage shot = menu.grab().toImage();
    const double dpr = shot.devicePixelRatio();
    // Taken 4 in from the right end of the row at half its height, where neither icon nor words
    // are expected.
    const QColor ground = shot.pixelColor((QPointF(row.right() - 4, row.center().y()) * dpr).toPoint());
    QRect ink;
    // Clear of the plate's edge, which a fractional place smooths.
    for (int y = int(std::ceil(row.top() * dpr)) + 1; y < int(row.bottom() * dpr) - 1; ++y)
        for (int x = int((row.left() + 10 * k) * dpr); x < int((row.left() + (18 + 24 + 4) * k) * dpr); ++x)
            if (shot.pixelColor(x, y) != ground) ink |= QRect(x, y, 1, 1);
    return ink;
}

// The open menu lays out and paints at the scale in force, and again at
// once when the scale changes while it is open.
TEST(MessageMenu, TheMenuFollowsTheInterfaceScale) {
    // Filled in by the first pass. The scales therefore have to begin with 1.0, as the later
    // passes compare with it.
    QRect inkAt100;
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        ThemeScope scope(scaledTheme(Theme::light(true), k));
        scope.resize(1200, 800);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
        MessageMenuSetup setup = setupOf(quickReactions({}));
        auto* menu = new MessageMenu(&scope, std::move(setup));
        menu->show();
        menu->setElapsed(kConversationMetrics.menu.openMs);
        QApplication::processEvents();
        // Asked for after the events have run, so the layout is the one for the scale in force.
        const auto reply = menu->partRect(QStringLiteral("message-menu-reply"));
        const auto strip = menu->partRect(QStringLiteral("reaction-strip"));
        const auto thumb = menu->partRect(QStringLiteral("quick-reaction-") + kThumb);
        ASSERT_TRUE(reply && strip && thumb);
        const double row = kConversationMetrics.menu.desktopRowHeight;
        const StripMetrics& look = stripMetrics(true);
        EXPECT_NEAR(reply->height(), row * k, 1e-9);
        EXPECT_NEAR(strip->height(), look.height * k, 1e-9);
        EXPECT_NEAR(thumb->width(), look.buttonMax * k, 1e-9);
        // The pointer stays at 900 at every scale while the gap grows with it: 20 at first, 25 at
        // 1.25 and 30 at 1.5, putting the right end at 880, 875 and 870.
        EXPECT_NEAR(menu->partRect(QStringLiteral("message-menu-popup"))->right(), 900 - 20 * k, 1e-9);
        // The reply arrow grows with its row.
        const QRect ink = menuIconInk(*menu, *reply, k);
        ASSERT_FALSE(ink.isEmpty());
        if (k == 1.0) inkAt100 = ink;
        // The edges of a drawn icon are smoothed and fall on whole pixels, so its box can be off
        // by a pixel or so on each side.
        EXPECT_NEAR(ink.width(), inkAt100.width() * k, 2.5);
        EXPECT_NEAR(ink.height(), inkAt100.height() * k, 2.5);
        // A change of scale in place: the rows take the new one at once.
        scope.setTheme(scaledTheme(Theme::light(true), 2 * k));
        EXPECT_NEAR(menu->partRect(QStringLiteral("message-menu-reply"))->height(), row * 2 * k, 1e-9);
        EXPECT_NEAR(menu->partRect(QStringLiteral("quick-reaction-") + kThumb)->width(), look.buttonMax * 2 * k, 1e-9);
        // The scope would delete the menu too; doing it here ends the menu while the scope is
        // still whole.
        delete menu;
    }
}

} // namespace
} // namespace tolm::message_menu_cases
