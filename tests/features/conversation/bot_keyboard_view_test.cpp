/*
 * Checks the reply keyboard under a bot chat: how lines of keys share the width, when they scroll,
 * what a press hands on and how oversized input is cut. A small builder makes keyboards from key
 * counts per line, and a rig puts the view into an offscreen themed parent so that geometry is
 * real. The tests set a keyboard first, then resize the view and read the keys and the scroll bar.
 * Heights are compared with replyKeyboardNaturalHeight(), which has to agree with the room the
 * conversation screen reserves. The folding and cutting of labels is tested on its own through
 * replyKeyLines().
 */
#include "features/conversation/bot_keyboard_view.h"

#include "widgets/theme/bot_metrics.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QScrollArea>
#include <QScrollBar>

#include <vector>

namespace tolm {
namespace {

// rows[i] keys a line, labelled by place, placed where the bridge put them.
ReplyKeyboard replyKeys(const std::vector<int>& rows, bool oneTime = false) {
    ReplyKeyboard keyboard;
    keyboard.eventId = QStringLiteral("$keys");
    keyboard.markup.oneTime = oneTime;
    // For example {1, 2} gives "Key 0.0" on the first line, then "Key 1.0" and "Key 1.1" on the
    // second. Row and column are stored in the button too, matching its place in the vectors.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<TelegramButton> line;
        for (int c = 0; c < rows[r]; ++c) {
            TelegramButton b;
            b.text = QStringLiteral("Key %1.%2").arg(r).arg(c);
            b.row = int(r);
            b.column = c;
            line.push_back(b);
        }
        keyboard.markup.rows.push_back(std::move(line));
    }
    return keyboard;
}

// The view is a child of the scope and is deleted with it, so the plain pointer stays valid as
// long as the rig does.
struct KeyboardRig {
    KeyboardRig() : scope(Theme::light(false)) {
        scope.resize(390, 400);
        view = new BotKeyboardView(&scope);
        view->resize(390, 200);
        // Showing the scope gets its children laid out; the attribute, which must be set before
        // show(), keeps a window from appearing.
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
    }
    ThemeScope scope;
    BotKeyboardView* view = nullptr;
};

TEST(BotKeyboardView, OneLineOfThreeKeysDrawsThreeEqualKeysSixtyHigh) {
    KeyboardRig rig;
    rig.view->setKeyboard(replyKeys({3}));
    EXPECT_EQ(replyKeyboardNaturalHeight(1), 60);
    // The view gets exactly its natural height of 60, so the scroll check below tests the case
    // that just fits.
    rig.view->resize(390, int(replyKeyboardNaturalHeight(1)));
    ASSERT_EQ(rig.view->keys().size(), 3u);
    const ReplyKeyMetrics& m = kBotMetrics.replyKeys;
    const int width = rig.view->keys()[0]->width();
    for (const ReplyKeyButton* key : rig.view->keys()) {
        // What is left of 390 after pads and gaps need not divide by three, so a key may differ by
        // one pixel.
        EXPECT_NEAR(key->width(), width, 1);
        EXPECT_EQ(key->height(), int(m.height));
        EXPECT_EQ(key->y(), int(m.pad));
    }
    EXPECT_NEAR(3 * width + 2 * m.gap + 2 * m.pad, 390, 2);
    EXPECT_FALSE(rig.view->scroller()->verticalScrollBar()->maximum() > 0);
    // The natural height is the one the screen's keyboard room reckons with.
    const auto& room = kConversationMetrics.botKeyboard;
    // Each line adds its height and each space between two lines a gap, while the pad counts once:
    // two lines take 2 * row + gap + pad.
    for (int rows : {1, 2, 5}) EXPECT_EQ(replyKeyboardNaturalHeight(rows), rows * room.row + (rows - 1) * room.gap + room.pad);
    // No lines is a case of its own, since the formula above would give pad - gap instead of zero.
    EXPECT_EQ(replyKeyboardNaturalHeight(0), 0);
}

TEST(BotKeyboardView, MoreLinesThanFitScrollAndEveryKeyStaysReachable) {
    KeyboardRig rig;
    rig.view->setKeyboard(replyKeys({2, 2, 2, 2, 2, 2, 2, 2, 2, 2}));
    rig.view->resize(390, 200);
    QScrollBar* bar = rig.view->scroller()->verticalScrollBar();
    EXPECT_EQ(rig.view->linesHeight(), int(replyKeyboardNaturalHeight(10)));
    EXPECT_GT(bar->maximum(), 0);
    // The last line lies below what shows and comes into view by scrolling.
    const ReplyKeyButton* last = rig.view->keys().back();
    // geometry() is relative to the key's parent and does not tell how far the area is scrolled.
    // That is why the check after scrolling maps the key into the view.
    EXPECT_GT(last->geometry().bottom(), rig.view->height());
    bar->setValue(bar->maximum());
    const QPoint inView = last->mapTo(rig.view, QPoint(0, 0));
    EXPECT_LT(inView.y() + last->height(), rig.view->height() + 1);
    // Grown to its natural height it no longer scrolls.
    rig.view->resize(390, rig.view->linesHeight());
    EXPECT_EQ(bar->maximum(), 0);
    // A narrower view shares its new width among the keys.
    rig.view->resize(300, rig.view->linesHeight());
    // Two keys on 300 pixels would get 150 each without pads and gap, so a key that kept its old
    // width fails here.
    EXPECT_LT(rig.view->keys()[0]->width(), 150);
}

TEST(BotKeyboardView, KeysAreNamedByTheirPlaceAndHandTheirKeyOn) {
    KeyboardRig rig;
    ReplyKeyboard keyboard = replyKeys({1, 2});
    // Only the kind changes: the key must keep its name by place and take the same way through
    // onPress as a text key.
    keyboard.markup.rows[1][1].kind = TelegramButtonKind::requestContact;
    rig.view->setKeyboard(keyboard);
    std::vector<QString> pressed;
    rig.view->onPress = [&](const ReplyKeyboard& on, const TelegramButton& key) {
        pressed.push_back(on.eventId + QLatin1Char(' ') + key.text);
    };
    auto* contact = rig.view->findChild<QPushButton*>(QStringLiteral("bot-key-1-1"));
    ASSERT_TRUE(contact);
    contact->click();
    rig.view->findChild<QPushButton*>(QStringLiteral("bot-key-0-0"))->click();
    // Presses arrive in click order, each with the event id of its keyboard, so the receiver can
    // tell which message a key belongs to.
    EXPECT_EQ(pressed, (std::vector<QString>{QStringLiteral("$keys Key 1.1"), QStringLiteral("$keys Key 0.0")}));
    // A new keyboard replaces the keys; none leaves none.
    rig.view->setKeyboard(replyKeys({4}));
    EXPECT_EQ(rig.view->keys().size(), 4u);
    rig.view->setKeyboard(std::nullopt);
    EXPECT_TRUE(rig.view->keys().empty());
    EXPECT_EQ(rig.view->linesHeight(), 0);
}

TEST(BotKeyboardView, BadKeyboardsStayBounded) {
    KeyboardRig rig;
    ReplyKeyboard huge;
    huge.eventId = QStringLiteral("$huge");
    // 500 lines of 40 are 20000 keys, far beyond what the view may build.
    for (int r = 0; r < 500; ++r) {
        std::vector<TelegramButton> line(40);
        for (int c = 0; c < 40; ++c) {
            line[std::size_t(c)].text = QStringLiteral("k");
            line[std::size_t(c)].row = r;
            line[std::size_t(c)].column = c;
        }
        huge.markup.rows.push_back(std::move(line));
    }
    // The empty line in front must not use up one of the allowed lines, or the count below would
    // come out one full line short.
    huge.markup.rows.insert(huge.markup.rows.begin(), std::vector<TelegramButton>{});
    rig.view->setKeyboard(huge);
    const ReplyKeyMetrics& m = kBotMetrics.replyKeys;
    EXPECT_EQ(rig.view->keys().size(), std::size_t(m.mostRows * m.mostKeys));
    EXPECT_EQ(rig.view->linesHeight(), int(replyKeyboardNaturalHeight(m.mostRows)));
}

TEST(ReplyKeyLines, ALabelNeedingThreeLinesShowsTwoAndAnEllipsis) {
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(14);
    const QString label = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
    const QStringList shown = replyKeyLines(label, font, 90, 2);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].endsWith(QChar(0x2026)));
    EXPECT_FALSE(shown[0].endsWith(QChar(0x2026)));
    // A short one stays whole on one line; white space runs fold.
    EXPECT_EQ(replyKeyLines(QStringLiteral("  Yes \n please "), font, 200, 2), QStringList{QStringLiteral("Yes please")});
    // White space folds away entirely, so the result is an empty list and not one blank line.
    EXPECT_TRUE(replyKeyLines(QStringLiteral("   "), font, 200, 2).isEmpty());
    // A huge label costs only what shows.
    EXPECT_EQ(replyKeyLines(QString(20000, QLatin1Char('x')), font, 90, 2).size(), 2);
}

} // namespace
} // namespace tolm
