/*
 * Follows the keys under bot messages from layout to press. Markup is first laid out as plain
 * data, with bounds on hostile or broken input, then measured and painted as part of a message
 * row, and finally clicked inside a real list widget. A fake of the bots' side decides whether
 * keyboards show, which keys are busy, and records the presses. Because a drawn keyboard also ends
 * a run of messages, the last tests check that grouping follows the keyboard when it comes or
 * goes. Code that changes the fake after handing it to a list must call botKeysChanged, since the
 * list is not told otherwise.
 */
#include "features/chat/inline_keys.h"

#include "features/chat/bot_key_presses.h"
#include "features/chat/bubble_list_view.h"
#include "features/chat/chat_items.h"
#include "features/chat/message_list.h"
#include "features/chat/message_row.h"
#include "widgets/animation_ticker.h"
#include "widgets/theme/bot_metrics.h"
#include "widgets/theme/theme.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <set>
#include <vector>

namespace tolm::bubble {
namespace {

const QDateTime kKeysNoon(QDate(2026, 3, 5), QTime(12, 0));

// Row and column are the key's own place and are kept apart from its position in the markup, so a
// test can make the two disagree.
TelegramButton keyAt(const QString& text, int row, int column,
                     TelegramButtonKind kind = TelegramButtonKind::callback) {
    TelegramButton b;
    b.text = text;
    b.kind = kind;
    b.row = row;
    b.column = column;
    return b;
}

// rows[i] keys a line, labelled "r-c", placed where the bridge put them.
TelegramMarkup inlineMarkup(const std::vector<int>& rows) {
    TelegramMarkup markup;
    markup.inlineKeyboard = true;
    // {1, 3} gives the labels 0-0, then 1-0, 1-1 and 1-2. A 0 gives a line without keys that still
    // stands in the markup, which several tests rely on.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<TelegramButton> line;
        for (int c = 0; c < rows[r]; ++c) line.push_back(keyAt(QStringLiteral("%1-%2").arg(r).arg(c), int(r), c));
        markup.rows.push_back(std::move(line));
    }
    return markup;
}

// Sender and time are fixed, so two messages built here may join into one run unless something
// else, such as a keyboard, parts them.
ChatMessage botMessage(const QString& id, std::optional<TelegramMarkup> markup) {
    ChatMessage m;
    m.id = id;
    m.senderId = QStringLiteral("@telegram_1:vantor.chat");
    m.senderName = QStringLiteral("Weather bot");
    m.text = QStringLiteral("Pick a city");
    m.time = kKeysNoon;
    m.markup = std::move(markup);
    return m;
}

// The chat's bots as a row sees them: presses noted, busy keys by press key.
class FakeKeyPresses : public BotKeyPresses {
public:
    bool keysShown() const override { return shown; }
    // The fields below can be changed by a test at any moment. A row sees the new value the next
    // time it asks, but a list has to be told through botKeysChanged.
    bool busy(const QString& pressKey) const override { return busyKeys.count(pressKey) > 0; }
    // Stores the press key rather than the button: message id, row and column, as in "$k:1:2".
    // Busy keys are looked up by the same string.
    void press(const ChatMessage& message, const TelegramButton& key) override {
        pressed.push_back(botPressKey(message.id, key));
    }
    bool shown = true;
    std::set<QString> busyKeys;
    std::vector<QString> pressed;
};

const TextStyle& labelStyle() {
    static const TextStyle style = Theme::light(true).text.datePill.withSize(15).withWeight(700);
    return style;
}

// ---- layout

TEST(InlineKeys, LinesShareTheirWidthEquallyUnderFourPixelsEach) {
    const InlineKeyMetrics& m = kBotMetrics.inlineKeys;
    // One key, then three, in a panel 300 wide at scale 1. The test derives its expected places
    // from the metrics, so a changed metric does not break it.
    const LaidKeys keys = layInlineKeys(inlineMarkup({1, 3}), 300, labelStyle(), 1);
    ASSERT_EQ(keys.keys.size(), 4u);
    EXPECT_TRUE(keys.telegram);
    // A line takes its gap above itself, so the first line also starts one gap below the top, and
    // two lines need two gaps and no closing one.
    EXPECT_EQ(keys.height, 2 * (m.rowGap + m.height));
    // The first line: one key across the whole width, 4 below the top.
    EXPECT_EQ(keys.keys[0].rect, QRectF(0, m.rowGap, 300, m.height));
    EXPECT_EQ(keys.keys[0].name, QStringLiteral("tg-button-0-0"));
    // The second: three thirds, 5 apart.
    const double third = (300 - 2 * m.keyGap) / 3;
    for (int i = 0; i < 3; ++i) {
        const LaidKey& key = keys.keys[std::size_t(1 + i)];
        EXPECT_DOUBLE_EQ(key.rect.width(), third);
        EXPECT_DOUBLE_EQ(key.rect.left(), i * (third + m.keyGap));
        EXPECT_DOUBLE_EQ(key.rect.top(), 2 * m.rowGap + m.height);
        EXPECT_EQ(key.name, QStringLiteral("tg-button-1-%1").arg(i));
    }
    // Scaled, every measure grows with the scale.
    const LaidKeys scaled = layInlineKeys(inlineMarkup({1, 3}), 300, labelStyle(), 2);
    // The width of 300 is given and stays the same; the height is made of metrics and doubles.
    EXPECT_EQ(scaled.height, 2 * keys.height);
}

TEST(InlineKeys, KeysAreNamedByTheirPlaceInTheBridgesRows) {
    // A line whose first entry the reader skipped keeps the bridge's columns.
    TelegramMarkup markup;
    markup.inlineKeyboard = true;
    // The first key stands first in its line but says column 1, and there is an empty line before
    // the last. Both would shift the names if they were counted from the vectors.
    markup.rows = {{keyAt(QStringLiteral("Later"), 2, 1)}, {}, {keyAt(QStringLiteral("a"), 4, 0), keyAt(QStringLiteral("b"), 4, 3)}};
    const LaidKeys keys = layInlineKeys(markup, 200, labelStyle(), 1);
    ASSERT_EQ(keys.keys.size(), 3u);
    EXPECT_EQ(keys.keys[0].name, QStringLiteral("tg-button-2-1"));
    EXPECT_EQ(keys.keys[1].name, QStringLiteral("tg-button-4-0"));
    EXPECT_EQ(keys.keys[2].name, QStringLiteral("tg-button-4-3"));
    // The empty line takes no room; the keys point back into the markup.
    EXPECT_EQ(keys.height, 2 * (kBotMetrics.inlineKeys.rowGap + kBotMetrics.inlineKeys.height));
    // Unlike the name, line and index are positions in the markup's vectors: the empty line
    // counts, giving 2, and key b is at index 1 although its column is 3.
    EXPECT_EQ(keys.keys[2].line, 2u);
    EXPECT_EQ(keys.keys[2].index, 1u);
}

TEST(InlineKeys, BadInputStaysBounded) {
    const InlineKeyMetrics& m = kBotMetrics.inlineKeys;
    struct Case {
        const char* name;
        TelegramMarkup markup;
        std::size_t keys;
        double height;
    };
    TelegramMarkup huge;
    huge.inlineKeyboard = true;
    // 2000 lines of 50 keys, 100,000 in all, of which the layout may keep at most mostRows times
    // mostKeys.
    for (int r = 0; r < 2000; ++r) {
        std::vector<TelegramButton> line;
        for (int c = 0; c < 50; ++c) line.push_back(keyAt(QStringLiteral("k"), r, c));
        huge.rows.push_back(std::move(line));
    }
    TelegramMarkup longLabel = inlineMarkup({2});
    longLabel.rows[0][0].text = QString(10240, QLatin1Char('w'));
    TelegramMarkup emptyLabel = inlineMarkup({1});
    emptyLabel.rows[0][0].text.clear();
    TelegramMarkup unknownKind = inlineMarkup({1});
    // A value the reader might pass through from a newer bridge message: the key is still laid
    // out, and the sign lookup at the end of the test gives none for it.
    unknownKind.rows[0][0].kind = static_cast<TelegramButtonKind>(77);
    // Expected heights depend on the lines kept, not on the labels, so a label of 10,240
    // characters takes the same single line as a short one.
    const Case cases[] = {
        {"thousands of keys", huge, std::size_t(m.mostRows * m.mostKeys), m.mostRows * (m.rowGap + m.height)},
        {"a 10 KB label", longLabel, 2, m.rowGap + m.height},
        {"an empty label", emptyLabel, 1, m.rowGap + m.height},
        {"an unknown kind", unknownKind, 1, m.rowGap + m.height},
        {"no lines", inlineMarkup({}), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LaidKeys keys = layInlineKeys(c.markup, 320, labelStyle(), 1);
        EXPECT_EQ(keys.keys.size(), c.keys);
        EXPECT_DOUBLE_EQ(keys.height, c.height);
        for (const LaidKey& key : keys.keys) {
            // Every label fits its key, within its sides.
            EXPECT_LE(key.labelRect.width(), std::max(0.0, key.rect.width() - 2 * m.labelSide) + 0.5);
            // The one character past the limit leaves room for the ellipsis added to a cut label.
            EXPECT_LE(key.label.size(), m.mostLabel + 1);
            EXPECT_GE(key.rect.width(), 0);
        }
    }
    // Too narrow a panel gives keys of no width, never negative ones.
    const LaidKeys narrow = layInlineKeys(inlineMarkup({8}), 10, labelStyle(), 1);
    for (const LaidKey& key : narrow.keys) EXPECT_EQ(key.rect.width(), 0);
    EXPECT_EQ(inlineKeySign(static_cast<TelegramButtonKind>(77)), KeySign::none);
}

TEST(InlineKeys, ALongLabelIsCutWithAnEllipsisOnOneLine) {
    TelegramMarkup markup = inlineMarkup({1});
    // The line break and the run of spaces have to be folded before the label is cut, since a key
    // has one line.
    markup.rows[0][0].text = QStringLiteral("A label far too long   for\nthe little key it stands on, so it is cut");
    const LaidKeys keys = layInlineKeys(markup, 140, labelStyle(), 1);
    ASSERT_EQ(keys.keys.size(), 1u);
    EXPECT_TRUE(keys.keys[0].label.endsWith(QChar(0x2026)));
    EXPECT_FALSE(keys.keys[0].label.contains(QLatin1Char('\n')));
}

TEST(InlineKeys, KeyLinesFoldWhiteSpaceAndStopAtTheLimit) {
    struct Case {
        QString in;
        int limit;
        QString out;
    };
    // The limit counts QString's 16-bit units after folding. The emoji takes two of them, so "ab"
    // plus emoji is 4 long; cutting at 3 would leave half a pair, and the result is "ab".
    const Case cases[] = {
        {QStringLiteral("  two \n\t words  "), 20, QStringLiteral("two words")},
        {QStringLiteral("abcdef"), 3, QStringLiteral("abc")},
        {QStringLiteral("ab") + QString::fromUtf8("😀"), 3, QStringLiteral("ab")},  // never half an emoji
        {QString(), 5, QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(keyLine(c.in, c.limit), c.out) << c.in.toStdString();
}

TEST(InlineKeys, CornerSignsFollowWhatAPressDoes) {
    struct Case {
        TelegramButtonKind kind;
        KeySign sign;
    };
    // Url and login share a sign, and kinds whose press shows no special outcome get none. A new
    // kind needs a line here as well as in inlineKeySign.
    const Case cases[] = {
        {TelegramButtonKind::url, KeySign::leaves},        {TelegramButtonKind::login, KeySign::leaves},
        {TelegramButtonKind::switchInline, KeySign::reply}, {TelegramButtonKind::webApp, KeySign::webApp},
        {TelegramButtonKind::buy, KeySign::card},          {TelegramButtonKind::callback, KeySign::none},
        {TelegramButtonKind::copy, KeySign::none},         {TelegramButtonKind::game, KeySign::none},
        {TelegramButtonKind::other, KeySign::none},
    };
    for (const Case& c : cases) EXPECT_EQ(inlineKeySign(c.kind), c.sign) << int(c.kind);
    // A copy key shows the copy sign before its label and no corner sign.
    TelegramMarkup markup = inlineMarkup({2});
    markup.rows[0][0].kind = TelegramButtonKind::copy;
    markup.rows[0][1].kind = TelegramButtonKind::url;
    const LaidKeys keys = layInlineKeys(markup, 300, labelStyle(), 1);
    EXPECT_TRUE(keys.keys[0].copy);
    EXPECT_EQ(keys.keys[0].sign, KeySign::none);
    // The label starts further in than the copy sign is wide, so the two cannot overlap.
    EXPECT_GT(keys.keys[0].labelRect.left(), keys.keys[0].rect.left() + kBotMetrics.inlineKeys.copySign);
    EXPECT_FALSE(keys.keys[1].copy);
    EXPECT_EQ(keys.keys[1].sign, KeySign::leaves);
}

TEST(InlineKeys, AKeyboardShowsOnlyWhereTheBotsTakePresses) {
    FakeKeyPresses presses;
    const ChatMessage keyed = botMessage(QStringLiteral("$k"), inlineMarkup({2}));
    // Two lines, neither with a key: a keyboard that is present but has nothing to draw must not
    // show.
    TelegramMarkup emptyLines = inlineMarkup({0, 0});
    TelegramMarkup reply = inlineMarkup({1});
    // A reply keyboard uses the same markup type, and this flag is what tells the two apart.
    reply.inlineKeyboard = false;
    EXPECT_TRUE(inlineKeysShow(keyed, &presses));
    EXPECT_FALSE(inlineKeysShow(keyed, nullptr));
    EXPECT_FALSE(inlineKeysShow(botMessage(QStringLiteral("$e"), emptyLines), &presses));
    EXPECT_FALSE(inlineKeysShow(botMessage(QStringLiteral("$r"), reply), &presses));
    EXPECT_FALSE(inlineKeysShow(botMessage(QStringLiteral("$n"), std::nullopt), &presses));
    // Bots that are there but take no presses count the same as no bots at all.
    presses.shown = false;
    EXPECT_FALSE(inlineKeysShow(keyed, &presses));
}

// ---- the rates bot's buttons

MessageButton sendButton(const QString& text, const QString& command) { return {text, command, std::nullopt, std::nullopt}; }

TEST(MessageButtons, OneFullWidthButtonAndThreeThirdsBelowIt) {
    const MessageButtonMetrics& m = kBotMetrics.messageButtons;
    // The buttons below are written as label, command, coin and link. Each sets one action at
    // most, and that action also gives the button its name in the layout.
    OpenCoin coin{QStringLiteral("bitcoin"), QStringLiteral("BTC"), true, std::nullopt};
    const std::vector<std::vector<MessageButton>> rows{
        {sendButton(QStringLiteral("Rates"), QStringLiteral("курсы"))},
        {{QStringLiteral("BTC"), std::nullopt, coin, std::nullopt},
         {QStringLiteral("Site"), std::nullopt, std::nullopt, QStringLiteral("https://example.org")},
         sendButton(QStringLiteral("Help"), QStringLiteral("help"))}};
    // Unlike the inline keys, one gap metric serves both between the rows and between the buttons
    // of a row.
    const LaidKeys keys = layMessageButtons(rows, 304, Theme::light(true).text.chatPreview, 1);
    ASSERT_EQ(keys.keys.size(), 4u);
    EXPECT_FALSE(keys.telegram);
    EXPECT_EQ(keys.keys[0].rect, QRectF(0, m.gap, 304, m.height));
    const double third = (304 - 2 * m.gap) / 3;
    EXPECT_DOUBLE_EQ(keys.keys[1].rect.width(), third);
    EXPECT_DOUBLE_EQ(keys.keys[3].rect.left(), 2 * (third + m.gap));
    EXPECT_EQ(keys.height, 2 * (m.gap + m.height));
    // The name comes from the action, not from the label: the command itself, or a prefix followed
    // by the coin or the address. Clicks are traced back to a button through it.
    EXPECT_EQ(keys.keys[0].name, QStringLiteral("bot-button-курсы"));
    EXPECT_EQ(keys.keys[1].name, QStringLiteral("bot-button-open-bitcoin"));
    EXPECT_EQ(keys.keys[2].name, QStringLiteral("bot-button-url-https://example.org"));
    EXPECT_TRUE(keys.keys[2].link);
    EXPECT_FALSE(keys.keys[0].link);
    // Rows past eight and buttons past four a row stay out.
    std::vector<std::vector<MessageButton>> many(12, std::vector<MessageButton>(9, sendButton(QStringLiteral("x"), QStringLiteral("x"))));
    EXPECT_EQ(layMessageButtons(many, 300, Theme::light(true).text.chatPreview, 1).keys.size(),
              std::size_t(m.mostRows * m.mostButtons));
}

TEST(MessageButtons, AButtonRunsItsActionOnlyWhenTheScreenGivesIt) {
    std::vector<QString> ran;
    // Each hook notes its own word, so the list in the end shows both that a hook ran and which
    // one.
    MessageButtonActions actions;
    actions.command = [&](const QString& c) { ran.push_back(QStringLiteral("send ") + c); };
    actions.openCoin = [&](const OpenCoin& c) { ran.push_back(QStringLiteral("open ") + c.coin); };
    actions.openLink = [&](const QString& u) { ran.push_back(QStringLiteral("link ") + u); };
    const OpenCoin coin{QStringLiteral("ton"), QStringLiteral("TON"), false, std::nullopt};
    // The result tells whether a hook was found and run.
    EXPECT_TRUE(runMessageButton(actions, sendButton(QStringLiteral("Rates"), QStringLiteral("курсы"))));
    EXPECT_TRUE(runMessageButton(actions, {QStringLiteral("TON"), std::nullopt, coin, std::nullopt}));
    EXPECT_TRUE(runMessageButton(actions, {QStringLiteral("Go"), std::nullopt, std::nullopt, QStringLiteral("https://a.b")}));
    EXPECT_EQ(ran, (std::vector<QString>{QStringLiteral("send курсы"), QStringLiteral("open ton"),
                                         QStringLiteral("link https://a.b")}));
    // Outside a conversation nothing is given: the buttons do nothing.
    EXPECT_FALSE(runMessageButton(MessageButtonActions{}, sendButton(QStringLiteral("Rates"), QStringLiteral("курсы"))));
    // A button with a label and no action does nothing even when the hooks are all given.
    EXPECT_FALSE(runMessageButton(actions, MessageButton{QStringLiteral("none")}));
}

TEST(MessageButtons, AnInlineKeyboardWinsOverTheButtons) {
    FakeKeyPresses presses;
    ChatMessage both = botMessage(QStringLiteral("$b"), inlineMarkup({1}));
    both.buttons = {{sendButton(QStringLiteral("Rates"), QStringLiteral("rates"))}};
    // The message carries both kinds, and they must not stack. The inline keyboard holds the place
    // only while it draws: once the bots stop taking presses, or there are none, the message's own
    // buttons return.
    EXPECT_FALSE(messageButtonsShow(both, &presses));
    presses.shown = false;
    EXPECT_TRUE(messageButtonsShow(both, &presses));
    EXPECT_TRUE(messageButtonsShow(both, nullptr));
    // A row without buttons counts as no buttons.
    both.buttons = {{}};
    EXPECT_FALSE(messageButtonsShow(both, nullptr));
}

// ---- under the bubble

RowContext keysContext(const Theme& theme, const BotKeyPresses* presses) {
    // The context keeps pointers to the theme and the bots, so both must outlive it. A null
    // presses stands for a chat without bots.
    RowContext c;
    c.theme = &theme;
    c.window = {1200, 800};
    c.botKeys = presses;
    return c;
}

TEST(InlineKeysUnderBubble, TheKeyboardStandsUnderTheBubbleAndTheRowGrows) {
    const Theme& theme = Theme::light(true);
    FakeKeyPresses presses;
    MessageRow row({botMessage(QStringLiteral("$k"), inlineMarkup({1, 2}))}, RunFlags{});
    // The same message measured without bots gives the height of the bubble alone, so the
    // difference is exactly the room the keyboard takes.
    const double plain = MessageRow({botMessage(QStringLiteral("$k"), inlineMarkup({1, 2}))}, RunFlags{})
                             .resizeGetHeight(800, keysContext(theme, nullptr));
    const double keyed = row.resizeGetHeight(800, keysContext(theme, &presses));
    const RowLayout& layout = row.layout();
    ASSERT_TRUE(layout.has(QStringLiteral("tg-buttons")));
    EXPECT_DOUBLE_EQ(keyed - plain, row.keys().height);
    const QRectF bubble = layout.rect(QStringLiteral("bubble"));
    const QRectF panel = layout.rect(QStringLiteral("tg-buttons"));
    EXPECT_DOUBLE_EQ(panel.top(), bubble.bottom());
    // Lined up with the body, past the tail column; as wide as the desktop's bubbles may be.
    EXPECT_GT(panel.left(), bubble.left());
    // The bubble's rectangle includes the 6 pixel tail column, which the panel leaves out.
    EXPECT_GE(panel.width(), bubble.width() - 6);
    for (const QString& name : {QStringLiteral("tg-button-0-0"), QStringLiteral("tg-button-1-0"), QStringLiteral("tg-button-1-1")})
        EXPECT_TRUE(panel.contains(layout.rect(name))) << name.toStdString();
    // A tap on a key is its scope; between keys nothing.
    const RowTarget target = row.targetAt(layout.rect(QStringLiteral("tg-button-1-1")).center());
    EXPECT_EQ(target.scope, RowScope::inlineKey);
    EXPECT_EQ(row.inlineKeyAt(target.part)->text, QStringLiteral("1-1"));
    const QRectF a = layout.rect(QStringLiteral("tg-button-1-0"));
    // Two pixels right of key 1-0 falls in the gap of 5 before key 1-1.
    EXPECT_EQ(row.targetAt(QPointF(a.right() + 2, a.center().y())).scope, RowScope::none);
    // A name that is not in the layout gives null rather than the nearest key.
    EXPECT_EQ(row.inlineKeyAt(QStringLiteral("tg-button-9-9")), nullptr);

    // The bots' routes went missing: the keyboard goes and keeps no room.
    presses.shown = false;
    // The width is still 800, so a cache that looked at the width alone would return the height
    // with the keyboard. The remembered height must also depend on whether the keys show.
    EXPECT_FALSE(row.knownHeight(800, keysContext(theme, &presses)));
    EXPECT_DOUBLE_EQ(row.resizeGetHeight(800, keysContext(theme, &presses)), plain);
    EXPECT_FALSE(row.layout().has(QStringLiteral("tg-buttons")));
}

TEST(InlineKeysUnderBubble, AnOwnMessagesKeysLineUpWithItsRightEdge) {
    const Theme& theme = Theme::light(true);
    FakeKeyPresses presses;
    ChatMessage own = botMessage(QStringLiteral("$own"), inlineMarkup({2}));
    own.isMine = true;
    MessageRow row({own}, RunFlags{});
    row.resizeGetHeight(800, keysContext(theme, &presses));
    const QRectF bubble = row.layout().rect(QStringLiteral("bubble"));
    const QRectF panel = row.layout().rect(QStringLiteral("tg-buttons"));
    // For an own message the tail column is on the right, so the panel ends 6 before the bubble's
    // edge.
    EXPECT_NEAR(panel.right(), bubble.right() - 6, 0.01);
}

TEST(InlineKeysUnderBubble, RatesButtonsShowUnderAServiceLineToo) {
    const Theme& theme = Theme::light(true);
    ChatMessage line = botMessage(QStringLiteral("$line"), std::nullopt);
    line.asLine = true;
    line.buttons = {{sendButton(QStringLiteral("Rates"), QStringLiteral("rates"))}};
    MessageRow row({line}, RunFlags{});
    // No bots are given: these buttons do not depend on the inline keyboard's routes.
    row.resizeGetHeight(800, keysContext(theme, nullptr));
    const QRectF pill = row.layout().rect(QStringLiteral("service-pill"));
    const QRectF button = row.layout().rect(QStringLiteral("bot-button-rates"));
    // A missing part would give a null rectangle, and the checks below would then compare
    // meaningless positions.
    ASSERT_FALSE(button.isNull());
    EXPECT_GT(button.top(), pill.bottom());
    EXPECT_NEAR(button.center().x(), pill.center().x(), 1);
    EXPECT_EQ(row.targetAt(button.center()).scope, RowScope::messageButton);
    EXPECT_EQ(row.messageButtonAt(QStringLiteral("bot-button-rates"))->send, QStringLiteral("rates"));
}

// The colours painted inside a box of a row.
std::set<QRgb> keyColours(const MessageRow& row, const RowContext& ctx, const QRectF& box) {
    // The cast drops the fraction of the height, so one more pixel row keeps the bottom of the row
    // inside the image.
    QImage image(int(row.layout().width), int(row.layout().height) + 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        // Painted at a fixed time, so two calls differ by the keys' state and not by how far an
        // animation has run.
        row.paint(p, ctx, kKeysNoon);
    }
    std::set<QRgb> colours;
    // toAlignedRect grows the box to whole pixels, and the intersection keeps the pixel reads
    // inside the image. QRect's right and bottom are the last pixels themselves, hence the <= in
    // the loops.
    const QRect r = box.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) colours.insert(image.pixel(x, y));
    return colours;
}

TEST(InlineKeysUnderBubble, AKeyWaitingForItsAnswerDrawsItsRingInPlaceOfItsSign) {
    const Theme& theme = Theme::light(true);
    FakeKeyPresses presses;
    TelegramMarkup markup = inlineMarkup({2});
    // The url kind has a corner sign, which gives the ring something to replace.
    markup.rows[0][0].kind = TelegramButtonKind::url;
    markup.rows[0][0].url = QStringLiteral("https://example.org");
    MessageRow row({botMessage(QStringLiteral("$k"), markup)}, RunFlags{});
    const RowContext ctx = keysContext(theme, &presses);
    row.resizeGetHeight(800, ctx);
    const QRectF key = row.layout().rect(QStringLiteral("tg-button-0-0"));
    const InlineKeyMetrics& m = kBotMetrics.inlineKeys;
    // The square where the sign stands, counted in from the key's top right corner. Comparing this
    // box alone keeps the label out of the result.
    const QRectF corner(key.right() - m.cornerInset - m.cornerSign, key.top() + m.cornerInset, m.cornerSign, m.cornerSign);
    const std::set<QRgb> sign = keyColours(row, ctx, corner);
    EXPECT_FALSE(row.keysBusy());
    EXPECT_FALSE(row.animating(kKeysNoon));

    // The row is not measured again here: painting asks the bots for the busy keys itself, so a
    // key can turn busy without a new layout.
    presses.busyKeys = {botPressKey(QStringLiteral("$k"), markup.rows[0][0])};
    const std::set<QRgb> ring = keyColours(row, ctx, corner);
    EXPECT_TRUE(row.keysBusy());
    EXPECT_TRUE(row.animating(kKeysNoon));
    // Compares the sets of colours, not the shapes, which is enough to tell the sign from the
    // ring.
    EXPECT_NE(sign, ring);
    // Only that key: its neighbour draws as it did.
    const QRectF other = row.layout().rect(QStringLiteral("tg-button-0-1"));
    // The neighbour's first picture has to be taken with nothing busy, or the comparison below
    // would prove nothing.
    presses.busyKeys.clear();
    const std::set<QRgb> before = keyColours(row, ctx, other);
    presses.busyKeys = {botPressKey(QStringLiteral("$k"), markup.rows[0][0])};
    EXPECT_EQ(keyColours(row, ctx, other), before);
    // The answer came: the sign is back.
    presses.busyKeys.clear();
    EXPECT_EQ(keyColours(row, ctx, corner), sign);
    EXPECT_FALSE(row.keysBusy());
}

// ---- the list: presses and repaints

struct KeysListRig {
    KeysListRig() : scope(Theme::light(true)), clock(std::make_shared<test::FakeClock>()) {
        scope.resize(700, 600);
        // The scope is the parent and deletes the list, so the rig holds a plain pointer and has
        // no destructor.
        list = new BubbleListView(&scope);
        list->resize(700, 600);
        list->setWindowSize(QSizeF(1200, 800));
        list->setClock(clock);
        // Must be set before show: the widgets then count as shown and take clicks without a
        // window appearing on the screen.
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
    }
    std::optional<QPoint> at(std::size_t row, const QString& part) {
        // Asked for its effect: it makes the list measure its rows, so that the layout and the
        // row's top read below are up to date.
        list->contentHeight();
        const MessageRow* r = list->messageRowAt(row);
        // No point is given for a missing row or for a part that is not laid out, so tests also
        // use this to check that something does not draw.
        if (!r || !r->layout().has(part)) return std::nullopt;
        const QRectF rect = r->layout().rect(part);
        // The layout counts from the row's own top, so the row's place in the list is added before
        // clicking.
        return QPointF(rect.center().x(), rect.center().y() + list->rowTop(row)).toPoint();
    }
    ThemeScope scope;
    std::shared_ptr<test::FakeClock> clock;
    BubbleListView* list = nullptr;
};

TEST(InlineKeysInList, APressOnAKeyGoesToTheBotsAndNothingElse) {
    KeysListRig rig;
    FakeKeyPresses presses;
    rig.list->setBotKeys(&presses);
    rig.list->addMessage({botMessage(QStringLiteral("$k"), inlineMarkup({1, 3}))}, RunFlags{});
    // The spies watch the routes an ordinary click on a message takes. A click on a key must reach
    // the bots without also selecting the message or opening a menu.
    QSignalSpy tapped(rig.list, &BubbleListView::tapped);
    QSignalSpy menus(rig.list, &BubbleListView::menuRequested);
    const auto key = rig.at(0, QStringLiteral("tg-button-1-2"));
    ASSERT_TRUE(key);
    QTest::mouseClick(rig.list->viewport(), Qt::LeftButton, {}, *key);
    EXPECT_EQ(presses.pressed, std::vector<QString>{QStringLiteral("$k:1:2")});
    EXPECT_EQ(tapped.count(), 0);
    EXPECT_EQ(menus.count(), 0);
    // A busy key still takes taps: the bots decide.
    presses.busyKeys = {QStringLiteral("$k:1:2")};
    rig.list->botKeysChanged();
    // The same point serves again, since being busy does not move the key. The list passes the
    // second press on and leaves it to the bots to ignore it.
    QTest::mouseClick(rig.list->viewport(), Qt::LeftButton, {}, *key);
    EXPECT_EQ(presses.pressed.size(), 2u);
}

TEST(InlineKeysInList, WithoutBotsOrWithTheirRoutesGoneNoKeyboardDraws) {
    KeysListRig rig;
    rig.list->addMessage({botMessage(QStringLiteral("$k"), inlineMarkup({2}))}, RunFlags{});
    EXPECT_FALSE(rig.at(0, QStringLiteral("tg-buttons")));
    // Both heights are asked for at width 700, so they can be compared exactly once the keyboard
    // is gone.
    const double plain = rig.list->contentHeight(700);
    FakeKeyPresses presses;
    rig.list->setBotKeys(&presses);
    EXPECT_TRUE(rig.at(0, QStringLiteral("tg-buttons")));
    EXPECT_GT(rig.list->contentHeight(700), plain);
    presses.shown = false;
    // Changing the fake's field tells the list nothing. This call makes it measure again and give
    // the room back.
    rig.list->botKeysChanged();
    EXPECT_FALSE(rig.at(0, QStringLiteral("tg-buttons")));
    EXPECT_EQ(rig.list->contentHeight(700), plain);
}

TEST(InlineKeysInList, ARatesButtonGoesToItsPressHook) {
    KeysListRig rig;
    ChatMessage rates = botMessage(QStringLiteral("$rates"), std::nullopt);
    rates.buttons = {{sendButton(QStringLiteral("Rates"), QStringLiteral("курсы"))}};
    rig.list->addMessage({rates}, RunFlags{});
    std::vector<QString> sent;
    // The hook gets the message together with the button, so the receiver knows which chat entry
    // the command belongs to.
    rig.list->setMessageButtonPress([&](const ChatMessage& m, const MessageButton& b) {
        sent.push_back(m.id + QLatin1Char(' ') + b.send.value_or(QString()));
    });
    QSignalSpy tapped(rig.list, &BubbleListView::tapped);
    const auto button = rig.at(0, QStringLiteral("bot-button-курсы"));
    ASSERT_TRUE(button);
    QTest::mouseClick(rig.list->viewport(), Qt::LeftButton, {}, *button);
    EXPECT_EQ(sent, std::vector<QString>{QStringLiteral("$rates курсы")});
    EXPECT_EQ(tapped.count(), 0);
}

TEST(InlineKeysInList, AViaBotLabelTellsTheBotsName) {
    KeysListRig rig;
    ChatMessage via = botMessage(QStringLiteral("$via"), std::nullopt);
    via.viaBot = QStringLiteral("gif");
    rig.list->addMessage({via}, RunFlags{});
    ChatMessage group = botMessage(QStringLiteral("$group"), std::nullopt);
    group.viaBot = QStringLiteral("pic");
    // With these flags the row also has a sender line, so the label is tested both on its own and
    // beside the name.
    rig.list->addMessage({group}, RunFlags{true, true, true});
    QSignalSpy tapped(rig.list, &BubbleListView::tapped);
    for (std::size_t row : {0u, 1u}) {
        const auto label = rig.at(row, QStringLiteral("bubble-via"));
        ASSERT_TRUE(label) << row;
        // The spy gathers signals across the loop; without clearing, the second row would find a
        // count of 2.
        tapped.clear();
        QTest::mouseClick(rig.list->viewport(), Qt::LeftButton, {}, *label);
        ASSERT_EQ(tapped.count(), 1);
        // The target is the signal's second argument.
        const auto target = tapped.front().at(1).value<RowTarget>();
        EXPECT_EQ(target.scope, RowScope::viaBot);
        EXPECT_EQ(target.value, row == 0 ? QStringLiteral("gif") : QStringLiteral("pic"));
    }
    // Beside the sender's name the label follows it on the same line.
    const RowLayout& layout = rig.list->messageRowAt(1)->layout();
    EXPECT_EQ(layout.rect(QStringLiteral("bubble-via")).top(), layout.rect(QStringLiteral("sender")).top());
    EXPECT_GT(layout.rect(QStringLiteral("bubble-via")).left(), layout.rect(QStringLiteral("sender")).left());
}

// ---- runs: keys under a message end its run

MessageList runOf(std::optional<TelegramMarkup> olderMarkup) {
    // The list is newest first, so the older message, the one that may carry keys, is at index 1.
    // They are 30 seconds apart and from the same sender, which would join them if nothing stood
    // between.
    auto older = std::make_shared<ChatMessage>(botMessage(QStringLiteral("$1"), std::move(olderMarkup)));
    auto newer = std::make_shared<ChatMessage>(botMessage(QStringLiteral("$2"), std::nullopt));
    newer->time = kKeysNoon.addSecs(30);
    return MessageList{newer, older};
}

bool joined(const ChatItemList& items) {
    // The newest message is joined when it does not start a run itself. std::get throws if the
    // first item is not a message.
    const auto& newest = std::get<MessageItem>(items.front());
    return !newest.firstOfRun;
}

TEST(InlineKeysRuns, AnInlineKeyboardEndsARunOnlyWhereItDraws) {
    struct Case {
        const char* name;
        std::optional<TelegramMarkup> markup;
        bool shown;
        bool joins;
    };
    TelegramMarkup reply = inlineMarkup({1});
    reply.inlineKeyboard = false;
    // The keyboard has to be inline, have a key and be shown. If one of these is missing, nothing
    // is drawn between the messages and they join.
    const Case cases[] = {
        {"keys drawn", inlineMarkup({2}), true, false},
        {"keys not drawn", inlineMarkup({2}), false, true},
        {"a keyboard of empty lines", inlineMarkup({0}), true, true},
        {"a reply keyboard", reply, true, true},
        {"no keys", std::nullopt, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(joined(buildChatItems(runOf(c.markup), c.shown)), c.joins);
        // Grouping is asked in two ways, through the built items and for the pair directly, and
        // they must agree. sameRun gets the older message first.
        EXPECT_EQ(sameRun(*runOf(c.markup)[1], *runOf(c.markup)[0], c.shown), c.joins);
    }
    // Rates buttons always stand under their message.
    MessageList rates = runOf(std::nullopt);
    // The older message is copied, changed and put back in its place, so the message first shared
    // with the list is left as it was.
    auto withButtons = std::make_shared<ChatMessage>(*rates[1]);
    withButtons->buttons = {{sendButton(QStringLiteral("Rates"), QStringLiteral("rates"))}};
    rates[1] = withButtons;
    // Keys are passed as not shown, and the run still ends: these buttons do not hang on that
    // setting.
    EXPECT_FALSE(joined(buildChatItems(rates, false)));
}

TEST(InlineKeysRuns, TheRowsRegroupWhenKeysComeOrGo) {
    ChatItems items;
    const MessageList messages = runOf(inlineMarkup({1}));
    items.apply(messages, RowChanges::everything(messages.size()));
    // Keys count as not shown until told otherwise, so the keyboard does not part the messages
    // yet.
    EXPECT_TRUE(joined(items.items()));
    items.setInlineKeysShown(true);
    EXPECT_FALSE(joined(items.items()));
    // Regrouping in place has to give the same items as building them from nothing. The changes
    // are checked too, because a view that follows them would otherwise keep the old grouping.
    EXPECT_EQ(items.items(), buildChatItems(messages, true));
    EXPECT_FALSE(items.changes().empty());
    // Later changes keep reading the keys as shown.
    auto newest = std::make_shared<ChatMessage>(botMessage(QStringLiteral("$3"), std::nullopt));
    newest->time = kKeysNoon.addSecs(60);
    MessageList next = messages;
    next.push_front(newest);
    RowChanges changes;
    // The index counts in the new list, where the added message is first.
    changes.inserted = {0};
    items.apply(next, changes);
    EXPECT_EQ(items.items(), buildChatItems(next, true));
    // Turning the keys off after the insertion joins the messages again, including the one added
    // while they were shown.
    items.setInlineKeysShown(false);
    EXPECT_EQ(items.items(), buildChatItems(next, false));
}

TEST(InlineKeysRuns, TheOpenChatRegroupsWhenItsBotsChange) {
    ThemeScope scope(Theme::light(true));
    // The clock starts at the messages' own noon, the same time passed to setMessages, and the
    // ticker shares it, so the test does not depend on the real time.
    auto clock = std::make_shared<test::FakeClock>(kKeysNoon);
    scope.resize(600, 400);
    auto* list = new MessageListView(&scope);
    list->resize(600, 400);
    list->setClock(clock);
    list->setTicker(std::make_shared<AnimationTicker>(clock));
    list->setWindowSize(QSizeF(1200, 800));
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    const MessageList messages = runOf(inlineMarkup({2}));
    list->setMessages(messages, RowChanges::everything(messages.size()), kKeysNoon);
    // No bots: the keyboard does not draw, so the two messages are one run.
    EXPECT_TRUE(joined(list->shown()));
    FakeKeyPresses presses;
    // Setting the bots is enough to regroup at once, with no new messages. A later change inside
    // the same object, as below, needs botKeysChanged.
    list->setBotKeys(&presses);
    EXPECT_FALSE(joined(list->shown()));
    presses.shown = false;
    list->botKeysChanged();
    EXPECT_TRUE(joined(list->shown()));
}

} // namespace
} // namespace tolm::bubble
