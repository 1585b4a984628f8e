/*
 * Tests custom emoji suggestions from the typed character to the sent message. Text before the
 * caret becomes a query of emoji, start and count; the query is matched against the user's packs,
 * and the rows go to a controller on a text field, where a pick replaces the run with custom
 * emoji. The pure steps come first as tables, then the controller, the notifier that reads the
 * packs, and the desktop strip and phone bubble as widgets. Positions count UTF-16 units, so a
 * thumb is two long. Delays run on a fake clock.
 */
#include "features/panels/emoji_suggestions.h"
#include "features/panels/emoji_suggestions_layer.h"
#include "features/panels/emoji_packs.h"
#include "features/panels/suggest_emoji_view.h"
#include "features/panels/tabbed_selector.h"
#include "features/panels/desktop_emoji_model.h"
#include "features/panels/custom_emoji_field.h"

#include "content/message_markup.h"
#include "data/draft_fields.h"
#include "data/models.h"
#include "data/providers.h"
#include "features/stickers/sticker_fakes.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "widgets/power_saving.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/panels_metrics.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace tolm::emoji_suggestions_test_cases {

using namespace std::chrono_literals;
using namespace tolm::panels;

// What the conversation hands the phone bubble and the desktop strip, from a
// test's scope.
SuggestEmojiView::Uses bubbleUsesOf(ProviderContainer& container, std::shared_ptr<Clock> clock) {
    SuggestEmojiView::Uses uses;
    uses.catalog = watched(container, emojiCatalogProvider);
    uses.packs = watched(container, emojiPacksProvider);
    uses.clock = std::move(clock);
    return uses;
}

// The strip follows desktopEmojiCatalogProvider and the phone bubble above follows
// emojiCatalogProvider, so a test has to override the one its widget reads.
EmojiSuggestionsLayer::Uses stripUsesOf(ProviderContainer& container) {
    return EmojiSuggestionsLayer::Uses{watched(container, desktopEmojiCatalogProvider),
                                       watched(container, emojiPacksProvider)};
}

// The thumb takes two UTF-16 units. The heart is written without its selector, the form
// emojiOriginal returns, so a lookup of the folded text can find it.
const QString kThumb = QStringLiteral("👍");
const QString kHeart = QStringLiteral("❤");

// Folds the candidate before the lookup, so toned thumbs and a heart with its selector count as
// known. The entries of the set must be folded forms themselves, or they could not match.
bool knownOne(const QString& c) {
    static const QSet<QString> known{kThumb, kHeart, QStringLiteral("😀"), QStringLiteral("🔥")};
    return known.contains(emojiOriginal(c));
}

// The still gets an address derived from the sticker's own, so a test can tell the picture that is
// shown from the one that is sent.
Sticker customSticker(const QString& pack, const QString& id, const QString& emoji) {
    Sticker s = test::fakeSticker(pack, id, emoji);
    s.thumbnail = MediaFile{};
    s.thumbnail->mxc = s.mxc + QStringLiteral("-still");
    return s;
}

StickerPack customPack(const QString& name, std::vector<std::pair<QString, QString>> stickers) {
    StickerPack p;
    p.name = name;
    p.title = name;
    for (const auto& [id, emoji] : stickers) p.stickers.push_back(customSticker(name, id, emoji));
    p.count = int(p.stickers.size());
    return p;
}

// Both packs hold a thumb and the one in dogs has a skin tone, so a plain thumb has to match
// across packs and across tones. Heart, grin and fire stand in one pack each.
std::vector<StickerPack> fixturePacks() {
    return {customPack(QStringLiteral("cats"), {{QStringLiteral("c1"), kThumb},
                                                 {QStringLiteral("c2"), QStringLiteral("❤️")},
                                                 {QStringLiteral("c3"), QStringLiteral("😀")}}),
            customPack(QStringLiteral("dogs"), {{QStringLiteral("d1"), QStringLiteral("👍🏽")},
                                                 {QStringLiteral("d2"), QStringLiteral("🔥")}})};
}

// Writes the rows as pack/id joined by commas, so one string comparison covers both the choice and
// the order.
QString idsOf(const std::vector<RecentCustomEmoji>& rows) {
    QStringList out;
    for (const auto& r : rows) out << r.pack + QLatin1Char('/') + r.id;
    return out.join(QLatin1Char(','));
}

// ---- query detection

struct QueryCase {
    const char* name;
    QString text;
    // The two ends of the selection; they are equal for a bare caret. Where they differ, as in the
    // "selection" case, there is no query.
    int base;
    int extent;
    std::optional<EmojiSuggestionQuery> expected;
};

// A run is made of identical texts that end at the caret. A toned thumb after a plain one is
// therefore a run of its own, starting at 2, and a caret after the first of two thumbs counts 1.
TEST(EmojiSuggestionQueryTest, FindsTheRunBeforeTheCaret) {
    const QString toned = QStringLiteral("👍🏽");
    const QString heart = QStringLiteral("❤️");
    // Expected queries are {emoji as typed, start, count}. In "nice one 👍👍👍" the run starts at 9,
    // and three thumbs of 2 units put the caret at 15; the Russian case has 7 units before a heart
    // of 2, so its caret is at 9.
    const std::vector<QueryCase> cases = {
        {"letter and one thumb", QStringLiteral("a👍"), 3, 3, EmojiSuggestionQuery{kThumb, 1, 1}},
        {"letter and two thumbs", QStringLiteral("a👍👍"), 5, 5, EmojiSuggestionQuery{kThumb, 1, 2}},
        {"English words", QStringLiteral("nice one 👍👍👍"), 15, 15, EmojiSuggestionQuery{kThumb, 9, 3}},
        {"Russian words", QStringLiteral("привет ❤️"), 9, 9, EmojiSuggestionQuery{heart, 7, 1}},
        {"toned thumb", QStringLiteral("ok ") + toned, 7, 7, EmojiSuggestionQuery{toned, 3, 1}},
        {"toned after plain is another run", QStringLiteral("👍") + toned, 6, 6, EmojiSuggestionQuery{toned, 2, 1}},
        {"caret mid text", QStringLiteral("👍👍 и ещё"), 4, 4, EmojiSuggestionQuery{kThumb, 0, 2}},
        {"caret after the first of two", QStringLiteral("👍👍"), 2, 2, EmojiSuggestionQuery{kThumb, 0, 1}},
        {"letter last", QStringLiteral("👍 ok"), 5, 5, std::nullopt},
        {"Russian letter last", QStringLiteral("👍 да"), 5, 5, std::nullopt},
        {"selection", QStringLiteral("a👍"), 1, 3, std::nullopt},
        {"caret at 0", QStringLiteral("👍"), 0, 0, std::nullopt},
        {"caret beyond the text", QStringLiteral("👍"), 5, 5, std::nullopt},
        {"unknown emoji", QStringLiteral("hi 🦀"), 5, 5, std::nullopt},
        {"empty", QString(), 0, 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(emojiSuggestionQueryOf(c.text, c.base, c.extent, knownOne), c.expected) << c.name;
}

// ---- typed text to offered custom emoji

struct OfferCase {
    const char* name;
    QString text;  // caret at the end
    QString desktop;
};

TEST(EmojiSuggestionsForTest, TypedTextOffersTheMatchingCustomEmoji) {
    const auto packs = fixturePacks();
    const std::vector<OfferCase> cases = {
        {"thumb offers both packs' thumbs in pack order", QStringLiteral("great 👍"), QStringLiteral("cats/c1,dogs/d1")},
        {"toned thumb matches plain alt texts", QStringLiteral("класс 👍🏿"), QStringLiteral("cats/c1,dogs/d1")},
        {"heart without selector", QStringLiteral("люблю ❤"), QStringLiteral("cats/c2")},
        {"heart with selector", QStringLiteral("love ❤️"), QStringLiteral("cats/c2")},
        {"fire, Russian", QStringLiteral("огонь 🔥🔥"), QStringLiteral("dogs/d2")},
        {"grin", QStringLiteral("😀"), QStringLiteral("cats/c3")},
        {"words only", QStringLiteral("привет"), QString()},
        {"emoji not in any pack", QStringLiteral("hi 🦀"), QString()},
    };
    for (const auto& c : cases) {
        // The predicate also knows 🦀, so that case does get a query, and its empty result comes
        // from the packs and not from an unknown emoji.
        const auto query = emojiSuggestionQueryOf(c.text, int(c.text.size()), int(c.text.size()),
                                                  [](const QString& e) {
                                                      return knownOne(e) || emojiOriginal(e) == QStringLiteral("🦀");
                                                  });
        // Having no query and having a query that matches nothing both come out as an empty string
        // here.
        const QString offered = query ? idsOf(emojiSuggestionsFor(query->emoji, packs)) : QString();
        EXPECT_EQ(offered, c.desktop) << c.name;
    }
}

TEST(EmojiSuggestionsForTest, RowsCarryTheStillAndTheSentAddress) {
    // The address is what a message will carry, the still is the thumbnail's address, and the alt
    // text is the sticker's emoji.
    const auto rows = emojiSuggestionsFor(kThumb, fixturePacks());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].emoji.address, QStringLiteral("mxc://hs/cats-c1"));
    EXPECT_EQ(rows[0].still, QStringLiteral("mxc://hs/cats-c1-still"));
    EXPECT_EQ(rows[0].emoji.alt, kThumb);
}

TEST(PhoneEmojiSuggestionsTest, RecentFirstOnceAndAtMostFifteen) {
    StickerPack many;
    many.name = QStringLiteral("many");
    // Twenty matching stickers meet a limit of fifteen, and number 7 is also the recent one. It
    // comes first, then the pack from number 0, and the pack's own 7 is passed over, or it would
    // take two of the fifteen places.
    for (int i = 0; i < 20; ++i) many.stickers.push_back(customSticker(many.name, QString::number(i), kThumb));
    RecentCustomEmoji recent = customEmojiOf(many.stickers[7]);
    const auto rows = phoneEmojiSuggestionsFor(kThumb, {many}, {recent});
    ASSERT_EQ(rows.size(), size_t(kPhoneSuggestionsMax));
    EXPECT_EQ(rows[0].id, QStringLiteral("7"));
    EXPECT_EQ(rows[1].id, QStringLiteral("0"));
    int sevens = 0;
    for (const auto& r : rows) sevens += r.id == QStringLiteral("7");
    EXPECT_EQ(sevens, 1);
}

// ---- the run's replacement

TEST(ReplaceEmojiRunTest, ReplacesEveryCopyOrNothing) {
    const QString ph(QChar(0xE000));
    // Start 3 and three copies of 2 units cover 3 to 9. Each copy becomes one placeholder of a
    // single unit, so the caret lands at 3 + 3 = 6, right after the last one.
    const EmojiSuggestionQuery three{kThumb, 3, 3};
    const auto done = replaceEmojiRun(QStringLiteral("ok 👍👍👍 yes"), three, ph);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->text, QStringLiteral("ok ") + ph + ph + ph + QStringLiteral(" yes"));
    EXPECT_EQ(done->caret, 6);
    // One copy deleted meanwhile: the run is not what the query saw.
    EXPECT_FALSE(replaceEmojiRun(QStringLiteral("ok 👍👍"), three, ph));
    // The text at the query's place is compared anew. A missing copy, a letter in between or an
    // empty text refuses the whole replacement, so a run is not replaced in part.
    EXPECT_FALSE(replaceEmojiRun(QStringLiteral("ok 👍x👍👍"), three, ph));
    EXPECT_FALSE(replaceEmojiRun(QString(), EmojiSuggestionQuery{kThumb, 0, 1}, ph));
}

// ---- strip geometry

TEST(SuggestionRectTest, StaysOnScreenAndDropsBelowNearTheTop) {
    const QSize screen(800, 600);
    struct Case {
        const char* name;
        QRect caret;
        int width;
        QRect expected;
    };
    // The strip keeps 10 free around it. First case: left is 300 - 20 = 280 and top is 400 - 76 +
    // 10 = 334, so 56 of height end 10 above the caret. On the right 800 - 276 + 10 = 534 leaves
    // 10 to the edge; on the left 5 - 20 is negative and 10 is taken. A caret at 50 would put the
    // top at -16, so the strip drops below: 50 + 18 + 10 = 78.
    const std::vector<Case> cases = {
        {"above the caret", QRect(300, 400, 2, 18), 56, QRect(300 - 10 - 20 + 10, 400 - 76 + 10, 56, 56)},
        {"right edge", QRect(790, 400, 2, 18), 256, QRect(800 - 276 + 10, 334, 256, 56)},
        {"left edge", QRect(5, 400, 2, 18), 96, QRect(10, 334, 96, 56)},
        {"near the top", QRect(300, 50, 2, 18), 56, QRect(280, 78, 56, 56)},
    };
    for (const auto& c : cases) EXPECT_EQ(suggestionRect(screen, c.caret, c.width), c.expected) << c.name;
}

TEST(SuggestionRectTest, StripWidthForRows) {
    // Cells of 40 with 8 on either side: seven rows give 7 × 40 + 16 = 296. Eight or more are cut
    // to six cells, 6 × 40 + 16 = 256, so the strip gets narrower when the list grows past seven.
    EXPECT_EQ(suggestionStripWidth(1), 56);
    EXPECT_EQ(suggestionStripWidth(7), 296);
    EXPECT_EQ(suggestionStripWidth(8), 256);
    EXPECT_EQ(suggestionStripWidth(30), 256);
}

// ---- the controller over a real field

struct FieldRig {
    // Declared before the controller, which is made with this field's address; the field is
    // therefore also destroyed after it.
    QTextEdit field;
    std::vector<std::tuple<int, int, QString, int>> replaced;
    // The callback notes the replacement, then carries it out: it selects start to end and puts n
    // objects in that place. It first runs after the rig is complete, so it may use customField,
    // which is declared further down.
    EmojiSuggestionsController controller{&field, [this](int start, int end, const RecentCustomEmoji& e, int n) {
                                              replaced.emplace_back(start, end, e.id, n);
                                              QTextCursor c = field.textCursor();
                                              c.setPosition(start);
                                              c.setPosition(end, QTextCursor::KeepAnchor);
                                              emojiField().insert(c, e, n);
                                              field.setTextCursor(c);
                                          }};
    CustomEmojiField& emojiField() {
        // Made on first use; the field owns it.
        if (!customField) customField = new CustomEmojiField(&field);
        return *customField;
    }
    CustomEmojiField* customField = nullptr;
    FieldRig() {
        // Stands in for the catalog: without known emoji the controller finds no query at all.
        controller.setKnownEmoji({kThumb, kHeart, QStringLiteral("🔥")});
        field.setAttribute(Qt::WA_DontShowOnScreen);
        field.show();
        // Keyboard focus needs an active window, and the controller's rows depend on a focused
        // field, so both steps are taken even though nothing appears on screen.
        QApplication::setActiveWindow(&field);
        field.setFocus();
        QApplication::processEvents();
        emojiField();
    }
    // textCursor() returns a copy, but the insert goes into the shared document and the field's
    // own caret moves along with it, as in typing. The event round lets the controller react
    // before the test looks.
    void type(const QString& text) {
        field.textCursor().insertText(text);
        QApplication::processEvents();
    }
    // Hands the key to the controller, past the field. True means the controller used the key;
    // false means it is left to the field.
    bool key(int k, QEvent::Type type = QEvent::KeyPress) {
        QKeyEvent event(type, k, Qt::NoModifier);
        return controller.handleKey(&event);
    }
};

TEST(EmojiSuggestionsControllerTest, TypingStartsAQueryAndCaretMovesOnlyEndIt) {
    FieldRig rig;
    int told = 0;
    QObject::connect(&rig.controller, &EmojiSuggestionsController::changed, [&] { ++told; });
    rig.type(QStringLiteral("hi 👍"));
    ASSERT_TRUE(rig.controller.query());
    EXPECT_EQ(*rig.controller.query(), (EmojiSuggestionQuery{kThumb, 3, 1}));
    EXPECT_GE(told, 1);
    // Moving the caret out of the run ends the query. Going back to the end does not revive it,
    // because a query starts from a change of text and not from a caret move.
    QTextCursor c = rig.field.textCursor();
    c.setPosition(1);
    rig.field.setTextCursor(c);
    EXPECT_FALSE(rig.controller.query());
    c.movePosition(QTextCursor::End);
    rig.field.setTextCursor(c);
    EXPECT_FALSE(rig.controller.query()) << "moving back does not show them again";
    rig.type(QStringLiteral("x"));
    EXPECT_FALSE(rig.controller.query());
}

// A focused field that goes loses its focus in its destructor, when it is no
// text edit any more: the strip is not told then, so nobody asks a field
// half gone for its text.
TEST(EmojiSuggestionsControllerTest, AFocusedFieldThatGoesIsNotReportedAsItDies) {
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto* field = new QTextEdit(&window);
    // The parent is the window and not the field, so the controller is still alive to hear the
    // field go. Being declared later, it is destroyed before the window.
    EmojiSuggestionsController controller(field, [](int, int, const RecentCustomEmoji&, int) {}, &window);
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(field->hasFocus());
    int told = 0;
    QObject::connect(&controller, &EmojiSuggestionsController::changed, [&] { ++told; });
    field->clearFocus();
    EXPECT_EQ(told, 1) << "a live field's focus is still told";
    field->setFocus();
    QApplication::processEvents();
    // Cleared after the focus has come back, so the final count covers the deletion alone.
    told = 0;
    delete field;
    EXPECT_EQ(told, 0);
}

TEST(EmojiSuggestionsControllerTest, NoQueryBeforeTheCatalogFilledTheKnownEmoji) {
    FieldRig rig;
    // Empties the set that the rig filled, which gives the state before a catalog has arrived.
    rig.controller.setKnownEmoji({});
    rig.type(QStringLiteral("👍"));
    EXPECT_FALSE(rig.controller.query());
}

TEST(EmojiSuggestionsControllerTest, KeysSelectPickAndHide) {
    FieldRig rig;
    rig.type(QStringLiteral("a👍"));
    // Two rows come back, c1 from cats and d1 from dogs, so the last index is 1.
    const auto rows = emojiSuggestionsFor(kThumb, fixturePacks());
    rig.controller.showRows(rows);
    if (!rig.controller.shown()) GTEST_SKIP() << "the offscreen field did not take the focus";
    EXPECT_FALSE(rig.key(Qt::Key_Return)) << "Enter without a selection sends";
    EXPECT_FALSE(rig.key(Qt::Key_Up)) << "Up without a selection is the field's";
    EXPECT_FALSE(rig.key(Qt::Key_Down, QEvent::KeyRelease));
    // Down enters the list at 0. From then on the arrows move the selection: past the last row it
    // wraps to 0, and Up from the first row leaves the list again with -1.
    EXPECT_TRUE(rig.key(Qt::Key_Down));
    EXPECT_EQ(rig.controller.selected(), 0);
    EXPECT_TRUE(rig.key(Qt::Key_Right));
    EXPECT_EQ(rig.controller.selected(), 1);
    EXPECT_TRUE(rig.key(Qt::Key_Down));
    EXPECT_EQ(rig.controller.selected(), 0) << "after the last, the first again";
    EXPECT_TRUE(rig.key(Qt::Key_Up));
    EXPECT_EQ(rig.controller.selected(), -1);
    EXPECT_FALSE(rig.key(Qt::Key_A));
    // Tab needs no selection: with -1 it picks the first row. In "a👍" the run covers 1 to 3 and
    // has one copy.
    EXPECT_TRUE(rig.key(Qt::Key_Tab));
    ASSERT_EQ(rig.replaced.size(), 1u);
    EXPECT_EQ(rig.replaced[0], std::make_tuple(1, 3, QStringLiteral("c1"), 1));
    // The pick ended the first query, so another emoji has to be typed before rows can be shown
    // again.
    rig.type(QStringLiteral(" 👍"));
    rig.controller.showRows(rows);
    ASSERT_TRUE(rig.controller.shown());
    EXPECT_TRUE(rig.key(Qt::Key_Escape));
    EXPECT_FALSE(rig.controller.query());
}

TEST(EmojiSuggestionsControllerTest, PickReplacesTheRunWithObjectsThatAreSentAsCustomEmoji) {
    FieldRig rig;
    rig.type(QStringLiteral("ура 👍👍👍"));
    const auto rows = emojiSuggestionsFor(kThumb, fixturePacks());
    rig.controller.showRows(rows);
    std::vector<QString> told;
    rig.controller.onPicked = [&](const RecentCustomEmoji& e) { told.push_back(e.id); };
    rig.controller.pick(1);
    ASSERT_EQ(told, std::vector<QString>{QStringLiteral("d1")});
    // text() gives one placeholder unit for each object: 4 units of "ура " and 3 objects make 7,
    // where the typed text had 4 + 6 = 10.
    const QString text = rig.emojiField().text();
    ASSERT_EQ(text.size(), 7);
    const QChar unit = text.at(4);
    EXPECT_EQ(text, QStringLiteral("ура ") + QString(3, unit));
    EXPECT_EQ(rig.field.textCursor().position(), 7);
    const EmojiMap emoji = rig.emojiField().emojiIn(text);
    // Three objects but one map entry, because copies of the same emoji share a placeholder.
    ASSERT_EQ(emoji.size(), 1u);
    EXPECT_EQ(emoji.begin()->second.address, QStringLiteral("mxc://hs/dogs-d1"));
    // The sent message carries the custom emoji as images, the plain body the alt texts.
    const MessageMarkup markup = messageMarkup(text, emoji);
    // The plain body takes the alt text of the picked sticker, so it is toned although plain
    // thumbs were typed.
    EXPECT_EQ(markup.plain, QStringLiteral("ура 👍🏽👍🏽👍🏽"));
    ASSERT_TRUE(markup.html);
    EXPECT_EQ(markup.html->count(QStringLiteral("<img data-mx-emoticon src=\"mxc://hs/dogs-d1\"")), 3);
}

TEST(EmojiSuggestionsControllerTest, PickAfterTheRunChangedHidesAndChangesNothing) {
    FieldRig rig;
    rig.type(QStringLiteral("👍👍"));
    rig.controller.showRows(emojiSuggestionsFor(kThumb, fixturePacks()));
    // The run shrinks behind the controller's back (no text signal).
    {
        // With the field's signals blocked, the controller's query still claims two copies while
        // the text has one left.
        const QSignalBlocker quiet(&rig.field);
        QTextCursor c(rig.field.document());
        c.setPosition(0);
        c.setPosition(2, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    // The pick compares the text with the query before it acts. As they disagree, the query ends
    // and the replace callback is not called.
    rig.controller.pick(0);
    EXPECT_TRUE(rig.replaced.empty());
    EXPECT_FALSE(rig.controller.query());
    EXPECT_EQ(rig.field.toPlainText(), kThumb);
}

TEST(EmojiSuggestionsControllerTest, ShrinkingRowsDropsTheSelection) {
    FieldRig rig;
    rig.type(QStringLiteral("👍"));
    auto rows = emojiSuggestionsFor(kThumb, fixturePacks());
    rig.controller.showRows(rows);
    rig.controller.select(1);
    // Selection 1 would point past a list of one. It is dropped to -1 and not moved to the
    // remaining row, which the user did not choose.
    rows.resize(1);
    rig.controller.showRows(rows);
    EXPECT_EQ(rig.controller.selected(), -1);
}

// ---- custom emoji in the field

TEST(CustomEmojiFieldTest, ObjectsSurviveAFormatResetAndTypedTextStaysText) {
    QTextEdit field;
    CustomEmojiField* custom = new CustomEmojiField(&field);
    const auto rows = emojiSuggestionsFor(kThumb, fixturePacks());
    QTextCursor c = field.textCursor();
    c.insertText(QStringLiteral("a"));
    // Two copies after "a"; with the "b" typed behind them the text is a, placeholder,
    // placeholder, b, which makes four units.
    ASSERT_TRUE(custom->insert(c, rows[0], 2));
    field.setTextCursor(c);
    // Typed directly behind an object, so it must not take over the object's format and become an
    // emoji itself.
    field.textCursor().insertText(QStringLiteral("b"));
    const QString text = custom->text();
    ASSERT_EQ(text.size(), 4);
    EXPECT_EQ(text.at(3), QLatin1Char('b'));
    // Read before the reset below: the reset wipes the character formats that make objects of
    // these characters, and restore needs this list to put them back.
    const auto objects = custom->objectsIn(0, 4);
    EXPECT_EQ(objects.size(), 2u);
    // Reset as the bar does before it applies its styles.
    QTextCursor all(field.document());
    all.select(QTextCursor::Document);
    all.setCharFormat(QTextCharFormat());
    custom->restore(objects);
    EXPECT_EQ(custom->text(), text);
    // The same emoji takes the same placeholder; another takes a new one.
    QTextCursor end = field.textCursor();
    end.movePosition(QTextCursor::End);
    ASSERT_TRUE(custom->insert(end, rows[1]));
    const QString more = custom->text();
    // Index 4 is the object just added and index 1 the first of the two copies; different emoji
    // need different placeholders, or the text could not tell them apart.
    EXPECT_NE(more.at(4), more.at(1));
    EXPECT_EQ(custom->emojiIn(more).size(), 2u);
    EXPECT_EQ(custom->emojiIn(QStringLiteral("plain")).size(), 0u);
}

// ---- packs

struct PacksRig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<test::FakeStickerService> service = std::make_shared<test::FakeStickerService>();
    std::unique_ptr<EmojiPacksNotifier> notifier;
    int published = 0;
    // Kept apart from construction, so that a test can fill the shelf and script the server before
    // the notifier exists.
    void make() {
        notifier = std::make_unique<EmojiPacksNotifier>(service, clock);
    }
    void addEmojiPack(const QString& name, int stickers) {
        // The server files a pack under its lower-case name, while the shelf keeps the name as it
        // was given.
        service->server.packs[name.toLower()] = test::fakePack(name, stickers);
        service->shelf.shelf.emoji.push_back(name);
    }
};

TEST(EmojiPacksTest, ReadsTheShelfsEmojiPacksInBatchesAndKeepsItsOrder) {
    PacksRig rig;
    for (int i = 0; i < 13; ++i) rig.addEmojiPack(QStringLiteral("p%1").arg(i), 2);
    // The shelf names one pack in another letter case.
    rig.service->shelf.shelf.emoji[4] = QStringLiteral("P4");
    rig.make();
    test::run(rig.notifier->refresh());
    const auto& packs = rig.notifier->state().packs;
    ASSERT_EQ(packs.size(), 13u);
    EXPECT_EQ(packs[0].name, QStringLiteral("p0"));
    // The published name is the pack's own, p4, although the shelf says P4: the lookup goes by
    // lower case and the answer supplies the spelling.
    EXPECT_EQ(packs[4].name, QStringLiteral("p4"));
    EXPECT_EQ(packs[12].name, QStringLiteral("p12"));
    // Thirteen packs cost thirteen asks, so reading them in batches repeats none.
    EXPECT_EQ(rig.service->server.packAsks, 13);
}

TEST(EmojiPacksTest, AnEmptyShelfPublishesNoPacks) {
    PacksRig rig;
    rig.make();
    test::run(rig.notifier->refresh());
    EXPECT_TRUE(rig.notifier->state().packs.empty());
}

TEST(EmojiPacksTest, APackStillImportingIsAskedAgainEveryFourSeconds) {
    PacksRig rig;
    rig.addEmojiPack(QStringLiteral("ready"), 1);
    rig.addEmojiPack(QStringLiteral("slow"), 1);
    // One answer of "still importing" is scripted. The first refresh therefore publishes the other
    // pack alone, and the ask 4 s later gets this one.
    rig.service->server.importing[QStringLiteral("slow")] = 1;
    rig.make();
    test::run(rig.notifier->refresh());
    ASSERT_EQ(rig.notifier->state().packs.size(), 1u);
    rig.clock->advance(4s);
    // Advancing the clock starts the new ask; the event round lets its answer come in before the
    // state is read.
    QApplication::processEvents();
    ASSERT_EQ(rig.notifier->state().packs.size(), 2u);
    EXPECT_EQ(rig.notifier->state().packs[1].name, QStringLiteral("slow"));
}

// A pack without stickers and a refused pack are dropped one by one, and neither keeps the good
// pack between them from being published.
TEST(EmojiPacksTest, AnEmptyOrRefusedPackIsLeftOut) {
    PacksRig rig;
    rig.addEmojiPack(QStringLiteral("empty"), 0);
    rig.addEmojiPack(QStringLiteral("good"), 1);
    rig.addEmojiPack(QStringLiteral("bad"), 1);
    rig.service->server.failing.insert(QStringLiteral("bad"));
    rig.make();
    test::run(rig.notifier->refresh());
    ASSERT_EQ(rig.notifier->state().packs.size(), 1u);
    EXPECT_EQ(rig.notifier->state().packs[0].name, QStringLiteral("good"));
}

class FakeTelegramSets final : public NotBuiltNetworkLogin {
public:
    TelegramStickerSets sets;
    int asks = 0;
    // The account is ignored, as the test that uses this fake works with one answer; the count
    // shows whether Telegram was asked again.
    QCoro::Task<TelegramStickerSets> telegramStickerSets(std::optional<QString>) override {
        ++asks;
        TelegramStickerSets now = sets;
        co_return now;
    }
};

class TelegramPacksService final : public NotBuiltChatService {
public:
    TelegramPacksService() {
        Answers answers;
        answers.stickers = &shelf;
        answers.stickerCatalogs = &server;
        answers.networkLogins = &telegram;
        answerWith(answers);
    }
    test::FakeStickerShelf shelf;
    test::FakeStickerServer server;
    FakeTelegramSets telegram;
};

TEST(EmojiPacksTest, TelegramEmojiSetsAreImportedAndPutFirstInTelegramOrder) {
    auto service = std::make_shared<TelegramPacksService>();
    auto clock = std::make_shared<test::FakeClock>();
    service->shelf.shelf.emoji = {QStringLiteral("mine")};
    service->server.packs[QStringLiteral("mine")] = test::fakePack(QStringLiteral("mine"), 1);
    for (const char* name : {"TgB", "TgA"})
        service->server.packs[QString::fromLatin1(name).toLower()] = test::fakePack(QString::fromLatin1(name), 1);
    service->telegram.sets.premium = true;
    // Telegram's order is kept, TgB before TgA. "plain" is not marked as an emoji set, and tga
    // repeats TgA in another letter case, so two imports remain of four.
    service->telegram.sets.installed = {{QStringLiteral("TgB"), {}, 1, true, false},
                                        {QStringLiteral("plain"), {}, 1, false, false},
                                        {QStringLiteral("TgA"), {}, 1, true, false},
                                        {QStringLiteral("tga"), {}, 1, true, false}};
    EmojiPacksNotifier notifier(service, clock);
    notifier.noteTelegramChats();
    QApplication::processEvents();
    test::run(notifier.refresh());
    EXPECT_EQ(service->server.adds, (std::vector<QString>{QStringLiteral("TgB"), QStringLiteral("TgA")}));
    // The imported sets go to the front of the shelf and the user's own "mine" moves behind them;
    // it is not lost.
    EXPECT_EQ(service->shelf.shelf.emoji,
              (std::vector<QString>{QStringLiteral("TgB"), QStringLiteral("TgA"), QStringLiteral("mine")}));
    EXPECT_EQ(notifier.state().telegramPremium, std::optional<bool>(true));
    ASSERT_EQ(notifier.state().packs.size(), 3u);
    EXPECT_EQ(notifier.state().packs[0].name, QStringLiteral("TgB"));
    // Asked again within 600 s: Telegram is not asked.
    const int asks = service->telegram.asks;
    // The clock has not moved since the first ask, so a rise in the count would mean the kept
    // answer was not used.
    test::run(notifier.refresh());
    EXPECT_EQ(service->telegram.asks, asks);
}

TEST(EmojiPacksTest, WhichChatsTakeCustomEmoji) {
    EmojiPacks packs;
    EXPECT_TRUE(customEmojiAllowed(CustomEmojiUse::all, packs, std::nullopt));
    EXPECT_FALSE(customEmojiAllowed(CustomEmojiUse::none, packs, std::nullopt));
    EXPECT_FALSE(customEmojiAllowed(CustomEmojiUse::telegram, packs, std::nullopt)) << "no answer yet";
    packs.telegramPremium = true;
    EXPECT_TRUE(customEmojiAllowed(CustomEmojiUse::telegram, packs, QStringLiteral("any")));
    // While this map is empty, telegramPremium alone decides, whichever account is named. Once it
    // has entries they decide, and an account missing from it, like c, is refused although
    // telegramPremium is still true.
    packs.premiumByAccount = {{QStringLiteral("a"), true}, {QStringLiteral("b"), false}};
    EXPECT_TRUE(customEmojiAllowed(CustomEmojiUse::telegram, packs, QStringLiteral("a")));
    EXPECT_FALSE(customEmojiAllowed(CustomEmojiUse::telegram, packs, QStringLiteral("b")));
    EXPECT_FALSE(customEmojiAllowed(CustomEmojiUse::telegram, packs, QStringLiteral("c")));
    // A null chat is a valid argument and brings no restriction.
    EXPECT_EQ(customEmojiUseOf(nullptr), CustomEmojiUse::all);
    ChatSummary chat;
    const std::vector<std::pair<ChatNetwork, CustomEmojiUse>> table = {
        {ChatNetwork::vantor, CustomEmojiUse::all},
        {ChatNetwork::telegram, CustomEmojiUse::telegram},
        {ChatNetwork::whatsapp, CustomEmojiUse::none},
        {ChatNetwork::instagram, CustomEmojiUse::none},
    };
    for (const auto& [network, use] : table) {
        chat.network = network;
        EXPECT_EQ(customEmojiUseOf(&chat), use) << int(network);
    }
}

// ---- the desktop strip over a screen

QCoro::Task<EmojiCatalog> stripCatalog() {
    // A coroutine, because a catalog override has to return a task. The strip's and the bubble's
    // tests share it, each for its own catalog provider.
    EmojiCatalog c;
    c.categories = {EmojiCategory{QStringLiteral("smileys"), {{kThumb, {}}, {QStringLiteral("😀"), {}}}}};
    co_return c;
}

TEST(EmojiSuggestionsLayerTest, StripShowsAtTheCaretAndAClickPicks) {
    auto service = std::make_shared<test::FakeStickerService>();
    service->server.packs[QStringLiteral("cats")] = fixturePacks()[0];
    service->shelf.shelf.emoji = {QStringLiteral("cats")};
    auto clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         desktopEmojiCatalogProvider.overrideWith([](Ref&) { return stripCatalog(); })}};
    auto* screen = new QWidget;
    scope.setChild(screen);
    scope.resize(600, 500);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    auto* field = new QTextEdit(screen);
    // Placed low in a screen of 500, so there is room for the strip above the caret and it need
    // not drop below.
    field->setGeometry(20, 400, 500, 60);
    CustomEmojiField* custom = new CustomEmojiField(field);
    EmojiSuggestionsController controller(field, [&](int start, int end, const RecentCustomEmoji& e, int n) {
        QTextCursor c = field->textCursor();
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        custom->insert(c, e, n);
        field->setTextCursor(c);
    });
    // The layer's callback holds this by reference, so changing it further down changes the chat's
    // rule without a new layer.
    CustomEmojiUse use = CustomEmojiUse::all;
    auto* layer = new EmojiSuggestionsLayer(
        stripUsesOf(scope.container()), controller, field, [&] { return EmojiSuggestionsLayer::Use{use, std::nullopt}; }, nullptr,
        screen);
    scope.show();
    QApplication::setActiveWindow(&scope);
    field->setFocus();
    // The catalog and the packs arrive.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    // The known emoji come from the overridden catalog here, not from a call in the test; without
    // them the thumb typed below would start no query.
    ASSERT_FALSE(controller.knownEmoji().isEmpty());
    ASSERT_EQ(scope.container().read(emojiPacksProvider).packs.size(), 1u);
    field->textCursor().insertText(QStringLiteral("hey 👍"));
    QApplication::processEvents();
    if (!field->hasFocus()) GTEST_SKIP() << "the offscreen field did not take the focus";
    ASSERT_TRUE(layer->isVisible());
    const auto& strip = kPanelsMetrics.suggestionsStrip;
    EXPECT_EQ(layer->width(), strip.cell + 2 * strip.margin) << "one suggestion";
    EXPECT_EQ(layer->height(), strip.cell + 2 * strip.margin);
    // A cursor at the document's start is on the same line as the caret. Its rect is relative to
    // the field, hence the field's top is added below.
    const QRect caret = field->cursorRect(QTextCursor(field->document()));
    EXPECT_LT(layer->geometry().bottom(), field->geometry().top() + caret.top());
    // Hover selects, leaving clears, a click picks; the field keeps the focus.
    const QPoint cell(8 + 20, 8 + 20);
    // The point is the margin of 8 plus half a cell of 40, the middle of the first cell. The event
    // is sent directly, as no real pointer moves over an off-screen widget.
    QMouseEvent move(QEvent::MouseMove, cell, layer->mapToGlobal(cell), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(layer, &move);
    EXPECT_EQ(controller.selected(), 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(layer, &leave);
    EXPECT_EQ(controller.selected(), -1);
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(8 + 20, 8 + 20));
    // The click must leave the focus with the field, so that the user can go on typing after a
    // pick.
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(custom->emojiIn(custom->text()).size(), 1u);
    EXPECT_FALSE(layer->isVisible());
    // A chat that takes no custom emoji offers none.
    use = CustomEmojiUse::none;
    field->textCursor().insertText(QStringLiteral("👍"));
    QApplication::processEvents();
    EXPECT_FALSE(layer->isVisible());
}

} // namespace tolm::emoji_suggestions_test_cases

namespace tolm::emoji_suggestions_test_cases {

// ---- whether the GIF tab is offered

class FakeGifConfig final : public NotBuiltStickerCatalog {
public:
    std::optional<GifConfig> config;  // none: the server refuses
    int asks = 0;
    // The ask is counted before the refusal, so a refused one shows in asks as well.
    QCoro::Task<GifConfig> gifConfig(bool) override {
        ++asks;
        if (!config) throw ChatException(ChatError::network, QStringLiteral("test: down"));
        GifConfig now = *config;
        co_return now;
    }
};

class GifConfigService final : public NotBuiltChatService {
public:
    GifConfigService() {
        Answers answers;
        answers.stickerCatalogs = &catalog;
        answerWith(answers);
    }
    FakeGifConfig catalog;
};

TEST(GifsOfferedTest, TheTabFollowsTheServersGifConfiguration) {
    struct Case {
        const char* name;
        std::optional<bool> enabled;  // none: refused
        bool on;
    };
    const std::vector<Case> cases = {{"enabled", true, true}, {"disabled", false, false}, {"refused", std::nullopt, false}};
    for (const auto& c : cases) {
        auto service = std::make_shared<GifConfigService>();
        if (c.enabled) {
            service->catalog.config = GifConfig{};
            service->catalog.config->enabled = *c.enabled;
        }
        GifsOffered offered(service);
        offered.ask();
        QApplication::processEvents();
        EXPECT_EQ(offered.on, c.on) << c.name;
        // The second ask tells "disabled" from "refused", which both leave the tab off: an answer,
        // even a negative one, is kept and the count stays at 1, while a refusal is tried again
        // and brings it to 2.
        offered.ask();
        QApplication::processEvents();
        // An answer is kept; a refusal is asked again.
        EXPECT_EQ(service->catalog.asks, c.enabled ? 1 : 2) << c.name;
    }
}

} // namespace tolm::emoji_suggestions_test_cases

namespace tolm::emoji_suggestions_test_cases {

// ---- the phone bubble

TEST(SuggestBubbleLayoutTest, PlacesTheBubbleAndItsTail) {
    struct Case {
        const char* name;
        int rows;
        double x;
        SuggestBubbleLayout expected;
    };
    const double W = 400;
    // Cells are 44 wide and 17 stays free at the sides. Three rows are centred: 200 - 66 = 134.
    // Seven start a quarter of their 308 to the left: 100 - 77 = 23. At x 200 they would start at
    // 123 and run past 400 - 17 = 383, so they are pushed to 383 - 308 = 75. Twenty would need 880
    // and are cut to 400 - 34 = 366.
    const std::vector<Case> cases = {
        {"one row centred", 1, 200, {178, 48, 44, 22}},
        {"three rows centred", 3, 200, {134, 48, 132, 66}},
        {"four rows start 66 left", 4, 200, {134, 48, 176, 66}},
        {"seven rows a quarter left", 7, 100, {23, 48, 308, 77}},
        {"seven rows pushed in from the right", 7, 200, {75, 48, 308, 125}},
        {"near the left edge", 1, 10, {17, 48, 44, 17.66}},
        {"near the right edge", 3, 395, {251, 48, 132, 132 - 17.66}},
        {"more than fit", 20, 200, {17, 48, 366, 183}},
    };
    // The tail is x measured from the bubble's left, 200 - 75 = 125 in the pushed case, and stays
    // 17.66 away from both ends: for x 10 the difference is -7 and becomes 17.66. The top is 52
    // above the 100 passed in.
    for (const auto& c : cases) {
        const SuggestBubbleLayout got = suggestBubbleLayout(c.rows, W, c.x, 100);
        EXPECT_DOUBLE_EQ(got.left, c.expected.left) << c.name;
        EXPECT_DOUBLE_EQ(got.top, c.expected.top) << c.name;
        EXPECT_DOUBLE_EQ(got.width, c.expected.width) << c.name;
        EXPECT_NEAR(got.tail, c.expected.tail, 1e-9) << c.name;
    }
}

TEST(SuggestEmojiViewTest, AppearsAfterTheDelayOnlyWhenCandidatesStay) {
    auto service = std::make_shared<test::FakeStickerService>();
    service->server.packs[QStringLiteral("cats")] = fixturePacks()[0];
    service->shelf.shelf.emoji = {QStringLiteral("cats")};
    auto clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         emojiCatalogProvider.overrideWith([](Ref&) { return stripCatalog(); })}};
    auto* screen = new QWidget;
    scope.setChild(screen);
    scope.resize(400, 500);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    auto* field = new QTextEdit(screen);
    field->setGeometry(10, 400, 380, 60);
    // Replaces the run with plain private-use characters instead of objects; the check after the
    // tap looks for one at the end of the text.
    EmojiSuggestionsController controller(field, [&](int start, int end, const RecentCustomEmoji&, int n) {
        QTextCursor c = field->textCursor();
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        c.insertText(QString(n, QChar(0xE000)));
    });
    auto* bubble = new SuggestEmojiView(bubbleUsesOf(scope.container(), clock), controller, field, {}, nullptr, screen);
    scope.show();
    QApplication::setActiveWindow(&scope);
    field->setFocus();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    ASSERT_FALSE(controller.knownEmoji().isEmpty());
    if (!field->hasFocus()) GTEST_SKIP() << "the offscreen field did not take the focus";
    // An emoji and another character within 600 ms: never shown.
    field->textCursor().insertText(QStringLiteral("👍"));
    // The letter comes 300 ms into the wait and ends the query, so the 600 ms after it bring no
    // bubble. The second emoji starts the wait afresh: 599 ms are too few, and 1 ms more shows it.
    clock->advance(300ms);
    field->textCursor().insertText(QStringLiteral("x"));
    clock->advance(600ms);
    EXPECT_FALSE(bubble->visibleBubble());
    field->textCursor().insertText(QStringLiteral(" 👍"));
    clock->advance(599ms);
    EXPECT_FALSE(bubble->visibleBubble());
    clock->advance(1ms);
    ASSERT_TRUE(bubble->visibleBubble());
    EXPECT_EQ(bubble->width(), kPanelsMetrics.suggest.cell);
    // bottom() is the last pixel row inside the rect, so the edge lies one further. It has to meet
    // the caret's top, which is mapped from the viewport to the screen widget because the bubble
    // is the screen's child.
    EXPECT_EQ(bubble->geometry().bottom() + 1, field->viewport()->mapTo(screen, field->cursorRect().topLeft()).y());
    // It takes touches once it has grown.
    clock->advance(500ms);
    ASSERT_EQ(bubble->reveal(), 1.0);
    // A tap picks; the run is replaced and the bubble goes.
    QTest::mouseClick(bubble, Qt::LeftButton, {}, QPoint(22, 20));
    // The tap was at 22, half the width of the single cell of 44, so it lands on the one
    // candidate.
    EXPECT_TRUE(field->toPlainText().endsWith(QChar(0xE000)));
    EXPECT_FALSE(bubble->visibleBubble());
}

TEST(SuggestEmojiViewTest, WithNothingHandedDownTheBubbleNeverShows) {
    // No catalog, no packs, no clock: an emoji typed in the field asks for nothing.
    QWidget screen;
    screen.resize(400, 500);
    screen.setAttribute(Qt::WA_DontShowOnScreen);
    auto* field = new QTextEdit(&screen);
    field->setGeometry(10, 400, 380, 60);
    EmojiSuggestionsController controller(field, [](int, int, const RecentCustomEmoji&, int) {});
    // Set by hand, as no catalog will bring them. The query then exists, and what keeps the bubble
    // away is that it has no packs to offer and no clock to wait on.
    controller.setKnownEmoji({QStringLiteral("👍")});
    auto* bubble = new SuggestEmojiView(SuggestEmojiView::Uses{}, controller, field, {}, nullptr, &screen);
    screen.show();
    QApplication::setActiveWindow(&screen);
    field->setFocus();
    if (!field->hasFocus()) GTEST_SKIP() << "the offscreen field did not take the focus";
    field->textCursor().insertText(QStringLiteral("👍"));
    QApplication::processEvents();
    ASSERT_TRUE(controller.query()) << "the typed emoji asks for its suggestions";
    EXPECT_FALSE(bubble->visibleBubble());
    EXPECT_TRUE(bubble->isHidden());
}

} // namespace tolm::emoji_suggestions_test_cases

namespace tolm::emoji_suggestions_test_cases {

TEST(CustomEmojiFieldTest, ADraftKeepsCustomEmojiAndBringsThemBackAsObjects) {
    QTextEdit typed;
    auto* custom = new CustomEmojiField(&typed);
    const auto rows = emojiSuggestionsFor(kThumb, fixturePacks());
    QTextCursor c = typed.textCursor();
    c.insertText(QStringLiteral("да "));
    ASSERT_TRUE(custom->insert(c, rows[1]));
    c.insertText(QStringLiteral("!"));
    const QString text = custom->text();
    const ChatDraft draft = draftOfField(custom->writtenIn(text), {}, std::nullopt, {}, text, QDateTime());
    // A placeholder has a meaning just within the field that gave it out, so the draft does not
    // store it. It keeps the alt text and lists the custom emoji beside it.
    EXPECT_EQ(draft.text, QStringLiteral("да 👍🏽!")) << "the draft holds the alt text, not a placeholder";
    ASSERT_EQ(draft.emoji.size(), 1u);
    EXPECT_EQ(draft.emoji[0].emoji.address, QStringLiteral("mxc://hs/dogs-d1"));

    QTextEdit restored;
    auto* back = new CustomEmojiField(&restored);
    // The second field hands out its own placeholder for the emoji, and that takes the place of
    // the alt text before the text is set.
    const DraftField field = fieldOf(draft, [&](const CustomEmoji& e) { return QChar(back->unitOf(e)); });
    restored.setPlainText(field.text);
    // Has to come after setPlainText, since it turns the placeholders found in the field's text
    // into objects.
    back->objectify();
    const QString again = back->text();
    // "да ", one object and "!" make 3 + 1 + 1 = 5 units. The draft's text has 8, because the
    // toned thumb takes 4.
    ASSERT_EQ(again.size(), 5);
    EXPECT_EQ(back->objectsIn(0, 5).size(), 1u);
    const EmojiMap emoji = back->emojiIn(again);
    ASSERT_EQ(emoji.size(), 1u);
    EXPECT_EQ(emoji.begin()->second.address, QStringLiteral("mxc://hs/dogs-d1"));
    // The document itself holds the object character here; text() is what reports the emoji's
    // placeholder in its place.
    EXPECT_EQ(restored.toPlainText().at(3), QChar::ObjectReplacementCharacter);
}

} // namespace tolm::emoji_suggestions_test_cases

namespace tolm::emoji_suggestions_test_cases {

// The sticker page's picture art is shared by the page and its handlers:
// closing the page's parent frees it once (a Qt parent freed it twice).
TEST(TabbedStickerPageTest, ClosingThePageFreesItsArtOnce) {
    auto service = std::make_shared<test::FakeStickerService>();
    auto clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))}};
    const TabbedPages pages = mediaTabbedPages(service);
    ASSERT_TRUE(pages.stickers);
    ComposeTarget target;
    target.roomId = QStringLiteral("!a");
    auto* selector = new TabbedSelector(tabbedSelectorUsesOf(scope.container()), target, 0, {});
    scope.setChild(selector);
    // Two rounds, so that a second page is made after the first one and its art are gone.
    for (int round = 0; round < 2; ++round) {
        auto* holder = new QWidget(selector);
        QWidget* page = pages.stickers(*selector, holder);
        ASSERT_NE(page, nullptr);
        QApplication::processEvents();
        // The holder is the page's parent, so deleting it closes the page without touching the
        // page directly.
        delete holder;
    }
    QApplication::processEvents();
    // There is no value to compare: a second free would show as a crash or as a report from a
    // memory checker.
    SUCCEED();
}

} // namespace tolm::emoji_suggestions_test_cases

namespace tolm::emoji_suggestions_test_cases {

// The phone bubble grows out of its tail's tip and closes into it, unless
// power saving stops the chat's motion.
struct BubbleRig {
    std::shared_ptr<test::FakeStickerService> service = std::make_shared<test::FakeStickerService>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         emojiCatalogProvider.overrideWith([](Ref&) { return stripCatalog(); })}};
    QTextEdit* field = nullptr;
    SuggestEmojiView* bubble = nullptr;
    // Declared last and so destroyed first, while the field it watches still lives in the scope.
    std::unique_ptr<EmojiSuggestionsController> controller;

    explicit BubbleRig(bool motion) {
        service->server.packs[QStringLiteral("cats")] = fixturePacks()[0];
        service->shelf.shelf.emoji = {QStringLiteral("cats")};
        PowerSaving flags;
        flags.chatMotion = motion;
        // Field and bubble are made as children of this scope, which is how the motion flag
        // reaches the bubble.
        auto* screen = new PowerSavingScope(flags);
        scope.setChild(screen);
        scope.resize(400, 500);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        field = new QTextEdit(screen);
        field->setGeometry(10, 400, 380, 60);
        // Picks do nothing here, as the tests with this rig look at showing and closing and not at
        // replacement.
        controller = std::make_unique<EmojiSuggestionsController>(field, [](int, int, const RecentCustomEmoji&, int) {});
        bubble = new SuggestEmojiView(bubbleUsesOf(scope.container(), clock), *controller, field, {}, nullptr, screen);
        scope.show();
        QApplication::setActiveWindow(&scope);
        field->setFocus();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
};

TEST(SuggestEmojiViewTest, TheBubbleGrowsOutOfItsTailAndClosesIntoIt) {
    BubbleRig rig(true);
    if (!rig.field->hasFocus()) GTEST_SKIP() << "the offscreen field did not take the focus";
    rig.field->textCursor().insertText(QStringLiteral("👍"));
    // 600 ms is the wait before the bubble shows; the times that follow count from this moment.
    rig.clock->advance(600ms);
    ASSERT_TRUE(rig.bubble->visibleBubble());
    ASSERT_TRUE(rig.bubble->isVisible());
    EXPECT_EQ(rig.bubble->reveal(), 0.0) << "the reveal waits 120 ms into the show";
    // 112 ms are still inside the 120 ms pause. The next 48 make 160, which is 40 ms into the
    // growth, so the reveal lies between 0 and 1.
    rig.clock->advance(112ms);
    EXPECT_EQ(rig.bubble->reveal(), 0.0);
    rig.clock->advance(48ms);
    const double early = rig.bubble->reveal();
    EXPECT_GT(early, 0.0);
    EXPECT_LT(early, 1.0);
    // Still growing: a touch picks nothing.
    const QString before = rig.field->toPlainText();
    // The click hits the middle of the cell, yet both selection and bubble must stay as they are,
    // because touches count from the moment the bubble has fully grown.
    QTest::mouseClick(rig.bubble, Qt::LeftButton, {}, QPoint(22, 20));
    EXPECT_EQ(rig.controller->selected(), -1);
    EXPECT_TRUE(rig.bubble->visibleBubble());
    // 160 + 400 = 560 ms after the show, by which time both the reveal and the show have reached
    // their end.
    rig.clock->advance(400ms);
    EXPECT_EQ(rig.bubble->reveal(), 1.0);
    EXPECT_EQ(rig.bubble->showProgress(), 1.0);
    // The candidates go: it closes over the show's time, then hides.
    rig.field->textCursor().insertText(QStringLiteral("x"));
    // Two states part here: visibleBubble() says whether the bubble is wanted and drops at once,
    // while isVisible() stays true until the closing has run.
    EXPECT_FALSE(rig.bubble->visibleBubble());
    EXPECT_TRUE(rig.bubble->isVisible()) << "closing";
    rig.clock->advance(200ms);
    EXPECT_LT(rig.bubble->reveal(), 1.0);
    EXPECT_TRUE(rig.bubble->isVisible());
    // 500 ms after the letter the closing is over: the progress is back at 0, and the widget hides
    // with it.
    rig.clock->advance(300ms);
    EXPECT_EQ(rig.bubble->showProgress(), 0.0);
    EXPECT_FALSE(rig.bubble->isVisible());
}

TEST(SuggestEmojiViewTest, WithoutChatMotionTheBubbleShowsAndHidesAtOnce) {
    BubbleRig rig(false);
    if (!rig.field->hasFocus()) GTEST_SKIP() << "the offscreen field did not take the focus";
    rig.field->textCursor().insertText(QStringLiteral("👍"));
    // The wait of 600 ms applies without motion too. What falls away is the growing and the
    // closing: the reveal is 1 at once, and the letter below hides the widget with no further time
    // passing.
    rig.clock->advance(600ms);
    ASSERT_TRUE(rig.bubble->visibleBubble());
    EXPECT_EQ(rig.bubble->reveal(), 1.0);
    rig.field->textCursor().insertText(QStringLiteral("x"));
    EXPECT_FALSE(rig.bubble->isVisible());
    EXPECT_EQ(rig.bubble->showProgress(), 0.0);
}

} // namespace tolm::emoji_suggestions_test_cases
