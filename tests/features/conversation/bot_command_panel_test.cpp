// The command panel over the composer: rows for "/" and what follows it in
// the field or for the open bot menu, the panel's height, and a picked row
// sent as text with the field emptied.

#include "features/conversation/bot_command_panel.h"

#include "bot_chat_rig.h"
#include "widgets/animation_ticker.h"
#include "widgets/avatar_cache.h"
#include "widgets/theme/bot_chat_metrics.h"
#include "widgets/theme/theme.h"
#include "support/settle.h"

#include <QBuffer>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace tolm;
using namespace std::chrono_literals;
using tolm::test::BotChatRig;

// Drives the command panel the way the composer does: the typed text goes in through
// fieldChanged(), the bot's commands come from the store or from the bot routes, and the tests
// read the resulting rows, buttons and callbacks. The fixture serves the cases about one bot chat.
// Others build their own ConversationCommands on the same screen with just the callbacks they
// need. The last cases test the panel and the menu button alone, for their pictures, painted look
// and motion over a fake clock.
TEST(CommandPanelHeight, CutRowsTellThereIsMore) {
    struct Case {
        bool desktop;
        std::size_t rows;
        int height;
    };
    // Two rows give 80 and 72, so a row is 40 high on the desktop and 36 on the phone. Ten rows
    // stop at 180 = 4.5 x 40 and 126 = 3.5 x 36: the half row at the edge is what tells there is
    // more. No rows give no height.
    const Case cases[] = {{true, 2, 80}, {false, 2, 72}, {true, 10, 180}, {false, 10, 126}, {true, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(CommandPanel::panelHeight(c.desktop, c.rows), c.height) << c.rows;
}

namespace {

// commands is declared after screen and rig, so it is destroyed first, while its parent widget and
// the store still exist.
class ConversationCommandsTest : public ::testing::Test {
protected:
    BotChatRig rig;
    QWidget screen;
    std::vector<QString> sent;
    int cleared = 0;
    std::unique_ptr<ConversationCommands> commands;
    ChatSummaryPtr chat = BotChatRig::botChat();

    // The composer takes the lowest 60 of the 500 pixels, so its top is at 440. The screen is
    // shown because isVisible() is false for the children of a hidden window. The bot's info is in
    // the store before setChat(), so the chat has its commands from the start.
    void SetUp() override {
        screen.resize(600, 500);
        ConversationCommands::Uses uses;
        uses.bots = rig.bots;
        uses.send = [this](QString text) { sent.push_back(std::move(text)); };
        uses.clearField = [this] { ++cleared; };
        commands = std::make_unique<ConversationCommands>(std::move(uses), &screen);
        commands->place(QRect(0, 440, 600, 60));
        screen.show();
        rig.bots.store->put(chat->id, BotChatRig::info());
        commands->setChat(chat);
    }
    // A hidden panel gives an empty list, so a test that expects rows also proves that the panel
    // is shown.
    QStringList shownTexts() const {
        QStringList out;
        if (!commands->shown()) return out;
        for (const BotCommandRow& row : commands->panel()->rows()) out << row.text;
        return out;
    }
};

} // namespace

// Traces when the list opens: "hello" has no slash, "/" matches all three commands, and "/S"
// matches start and settings, since case does not count. "/start now" goes on past the command, so
// the list closes. The last call passes the same "/" that opened the list before, and the false in
// the third place alone keeps it shut.
TEST_F(ConversationCommandsTest, TheTypedPrefixPicksTheRows) {
    commands->fieldChanged(QStringLiteral("hello"), 5, true);
    EXPECT_FALSE(commands->shown());
    commands->fieldChanged(QStringLiteral("/"), 1, true);
    EXPECT_EQ(shownTexts(), (QStringList{QStringLiteral("/start"), QStringLiteral("/help"), QStringLiteral("/settings")}));
    commands->fieldChanged(QStringLiteral("/S"), 2, true);
    EXPECT_EQ(shownTexts(), (QStringList{QStringLiteral("/start"), QStringLiteral("/settings")}));
    commands->fieldChanged(QStringLiteral("/start now"), 10, true);
    EXPECT_FALSE(commands->shown());
    commands->fieldChanged(QStringLiteral("/"), 1, false);
    EXPECT_FALSE(commands->shown());
}

TEST_F(ConversationCommandsTest, ThePanelSitsOnTheComposer) {
    commands->fieldChanged(QStringLiteral("/"), 1, true);
    ASSERT_TRUE(commands->shown());
    const QRect panel = commands->panel()->geometry();
    // QRect::bottom() is the last row of pixels inside the rectangle, so one more gives the edge,
    // which must meet the composer's top at 440.
    EXPECT_EQ(panel.bottom() + 1, 440);
    EXPECT_EQ(panel.height(), CommandPanel::panelHeight(Theme::of(&screen).desktop, 3));
    EXPECT_EQ(commands->panel()->objectName(), QStringLiteral("chat-commands"));
    EXPECT_EQ(CommandPanel::keyOf(commands->panel()->rows()[1]), QStringLiteral("command-help"));
}

// The field stays empty throughout, so the rows come from the open menu and not from a typed
// prefix.
TEST_F(ConversationCommandsTest, TheMenuShowsEveryCommandWithoutASlash) {
    commands->fieldChanged(QString(), 0, true);
    commands->setMenuOpen(true);
    EXPECT_EQ(shownTexts().size(), 3);
    commands->setMenuOpen(false);
    EXPECT_FALSE(commands->shown());
}

TEST_F(ConversationCommandsTest, APickedRowIsSentAndTheFieldEmptied) {
    commands->fieldChanged(QStringLiteral("/he"), 3, true);
    ASSERT_TRUE(commands->shown());
    // Row 0 is the first row shown, not the bot's first command: "/he" leaves help alone in the
    // list.
    const QRect row = commands->panel()->rowRect(0);
    QTest::mouseClick(commands->panel(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(sent, std::vector<QString>{QStringLiteral("/help")});
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(commands->shown());
}

// The list is already open when the store changes, and the field is not touched again. The rows
// must shrink from three to one by the store's news alone.
TEST_F(ConversationCommandsTest, ABotChatsCommandsFollowTheStore) {
    commands->fieldChanged(QStringLiteral("/"), 1, true);
    TelegramBotInfo fewer = BotChatRig::info();
    fewer.commands.resize(1);
    rig.bots.store->put(chat->id, fewer);
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("/start")});
    ASSERT_EQ(commands->bots().size(), 1u);
    // The stored info does not carry this id. It stands in the chat's partnerId,
    // "@telegram=_77:example.org".
    EXPECT_EQ(commands->bots().front().peer, QStringLiteral("77"));
}

// An empty field in a chat with a bot shows the menu button with its label, and the other button
// stays hidden. The sign's name tells the two states apart: the menu sign while closed, the close
// sign while the list is open.
TEST_F(ConversationCommandsTest, TheMenuButtonOpensAndClosesTheList) {
    commands->fieldChanged(QString(), 0, true);
    BotMenuButton* button = commands->menuButton();
    ASSERT_TRUE(button->isVisible());
    EXPECT_FALSE(commands->fieldButton()->isVisible());
    EXPECT_EQ(button->shownLabel(), QStringLiteral("Menu"));
    EXPECT_EQ(button->signName(), QStringLiteral("bot-menu-sign"));
    button->click();
    EXPECT_TRUE(commands->menuOpen());
    EXPECT_EQ(shownTexts().size(), 3);
    EXPECT_EQ(button->signName(), QStringLiteral("bot-menu-close"));
    // Typing hides the label; the sign stays.
    commands->fieldChanged(QStringLiteral("hi"), 2, true);
    EXPECT_TRUE(button->shownLabel().isEmpty());
    button->click();
    EXPECT_FALSE(commands->shown());
    // Nothing to write with: no button.
    commands->setWritable(false);
    EXPECT_FALSE(button->isVisible());
}

// With no commands to list, a click on the menu button calls webAppMenu and leaves the menu
// closed. The label is the bot's own menuText in place of "Menu". The callbacks this path does not
// need are left unset.
TEST_F(ConversationCommandsTest, AWebAppMenuWithoutCommandsGoesToTheWebApp) {
    int webApp = 0;
    ConversationCommands::Uses uses;
    uses.bots = rig.bots;
    uses.webAppMenu = [&webApp] { ++webApp; };
    ConversationCommands web(std::move(uses), &screen);
    TelegramBotInfo info = BotChatRig::info();
    info.commands.clear();
    info.menuKind = BotMenuKind::webApp;
    info.menuText = QStringLiteral("Open shop");
    rig.bots.store->put(chat->id, info);
    web.setChat(chat);
    web.fieldChanged(QString(), 0, true);
    ASSERT_TRUE(web.menuButton()->isVisible());
    EXPECT_EQ(web.menuButton()->shownLabel(), QStringLiteral("Open shop"));
    web.menuButton()->click();
    EXPECT_EQ(webApp, 1);
    EXPECT_FALSE(web.menuOpen());
}

// Both bots know roll, so the rows carry the bot's name after the command; a bare "/roll" would
// not say which bot is meant.
TEST_F(ConversationCommandsTest, AGroupsBotsOfferTheSlashBoxAndNameTheirBots) {
    ChatBot a;
    a.peer = QStringLiteral("1");
    a.username = QStringLiteral("a_bot");
    a.commands = {{QStringLiteral("roll"), QStringLiteral("Dice")}};
    ChatBot b = a;
    b.peer = QStringLiteral("2");
    b.username = QStringLiteral("b_bot");
    rig.service->bots.groupBots = std::vector<ChatBot>{a, b};
    int started = 0;
    ConversationCommands::Uses uses;
    // A group's commands come through this object, which asks the recorded telegramCommands route.
    // The store holds nothing under the group's id.
    uses.commands = std::make_shared<BotChatCommands>(rig.botOps(), rig.clock);
    uses.bots = rig.bots;
    uses.startCommand = [&started] { ++started; };
    ConversationCommands group(std::move(uses), &screen);
    // A copy, so that the fixture's own chat keeps its id and stays direct.
    auto groupChat = std::make_shared<ChatSummary>(*chat);
    groupChat->id = QStringLiteral("!group:x");
    groupChat->isDirect = false;
    group.setChat(groupChat);
    // The bots arrive by an asynchronous answer. Without letting it finish, the checks below would
    // run before the group has any commands.
    test::settle();
    group.fieldChanged(QString(), 0, true);
    EXPECT_FALSE(group.menuButton()->isVisible());
    ASSERT_TRUE(group.fieldButton()->isVisible());
    // The click just reports through startCommand and the test counts it. The "/r" below is typed
    // by the test itself, and with text in the field the button goes away.
    group.fieldButton()->click();
    EXPECT_EQ(started, 1);
    group.fieldChanged(QStringLiteral("/r"), 2, true);
    EXPECT_FALSE(group.fieldButton()->isVisible());
    ASSERT_TRUE(group.shown());
    QStringList texts;
    for (const BotCommandRow& row : group.panel()->rows()) texts << row.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("/roll@a_bot"), QStringLiteral("/roll@b_bot")}));
}

// One press of Down lands on row 1, so the highlight begins on row 0, and Enter then sends row 1,
// "/help". key() answers true for a key it has used.
TEST_F(ConversationCommandsTest, ArrowsAndEnterPickOnTheDesktop) {
    if (!Theme::of(&screen).desktop) GTEST_SKIP() << "the keys choose rows on the desktop only";
    commands->fieldChanged(QStringLiteral("/"), 1, true);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    EXPECT_TRUE(commands->key(&down));
    EXPECT_EQ(commands->panel()->highlighted(), 1);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    EXPECT_TRUE(commands->key(&enter));
    EXPECT_EQ(sent, std::vector<QString>{QStringLiteral("/help")});
}

namespace {

// The cache is given encoded picture bytes, not an image, hence the trip through a PNG in memory.
QByteArray pngOf(QColor color) {
    QImage square(8, 8, QImage::Format_ARGB32);
    square.fill(color);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    square.save(&out, "PNG");
    return png;
}

} // namespace

TEST(CommandPanelPictures, ABotsPictureIsAskedOnceThenDrawnFromTheCache) {
    auto cache = std::make_shared<AvatarCache>();
    std::vector<QString> asked;
    CommandPanel panel(true);
    // This loader finishes inside the call: the picture is in the cache and done() has run before
    // it returns. It holds local variables by reference, and those are declared before the panel
    // so that they outlive it.
    panel.setAvatars(cache, [&](const QString& address, std::function<void()> done) {
        asked.push_back(address);
        cache->put(address, pngOf(Qt::red));
        done();
    });
    ChatBot bot;
    bot.peer = QStringLiteral("1");
    bot.avatar = QStringLiteral("mxc://x/bot");
    // The first answer is empty although the loader has filled the cache by the time the call
    // returns. It is a later call that draws the picture.
    EXPECT_TRUE(panel.avatarOf(bot, 66).isNull()) << "nothing to draw before it is loaded";
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("mxc://x/bot")});
    (void)panel.avatarOf(bot, 66);
    EXPECT_EQ(asked.size(), 1u) << "a picture is asked for once";
    ASSERT_TRUE(cache->image(QStringLiteral("mxc://x/bot"), 66));
    const QImage drawn = panel.avatarOf(bot, 66);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.pixelColor(4, 4), QColor(Qt::red));
    ChatBot bare;
    bare.peer = QStringLiteral("2");
    EXPECT_TRUE(panel.avatarOf(bare, 66).isNull());
    EXPECT_EQ(asked.size(), 1u) << "a bot without a picture asks for none";
}

TEST_F(ConversationCommandsTest, TheRowsAskForTheBotChatsPicture) {
    std::vector<QString> asked;
    ConversationCommands::Uses uses;
    uses.bots = rig.bots;
    uses.avatars = std::make_shared<AvatarCache>();
    // The loader never calls done, so the picture stays missing while the rows are painted. That
    // leaves room for repeated requests, which the single address expected below rules out.
    uses.loadAvatar = [&asked](const QString& address, std::function<void()>) { asked.push_back(address); };
    ConversationCommands pictured(std::move(uses), &screen);
    pictured.place(QRect(0, 440, 600, 60));
    auto withPicture = std::make_shared<ChatSummary>(*chat);
    withPicture->avatarUrl = QStringLiteral("mxc://x/helper");
    pictured.setChat(withPicture);
    pictured.fieldChanged(QStringLiteral("/"), 1, true);
    ASSERT_TRUE(pictured.shown());
    (void)pictured.panel()->grab();
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("mxc://x/helper")});
}

// Flat with a top line on the desktop; raised with rounded top corners and a
// shadow on the phone.
TEST(CommandPanelLook, FlatOnTheDesktopRaisedOnThePhone) {
    // The look follows the constructor's flag, so both are tested on whatever platform the test
    // runs.
    for (const bool desktop : {true, false}) {
        QWidget host;
        host.resize(300, 200);
        CommandPanel panel(desktop, &host);
        BotCommandRow row;
        row.command = QStringLiteral("help");
        row.text = QStringLiteral("/help");
        // The last row is the highlighted one; the second is plain.
        panel.setRows({row, row, row}, 2);
        panel.setGeometry(0, 100, 300, panel.height());
        EXPECT_EQ(qobject_cast<QGraphicsDropShadowEffect*>(panel.graphicsEffect()) != nullptr, !desktop) << desktop;
        // The surface alone; the shadow is the effect's, drawn around it.
        panel.setGraphicsEffect(nullptr);
        QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground leaves the pixels the panel does not paint
        // transparent. The check of the cut corner depends on that.
        panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QColor fill = Theme::of(&panel).colors.inputBar;
        // With rows of 40 or 36 pixels, y = 50 falls in the second row, which is not highlighted,
        // so the pixel shows the plain surface. rgb() leaves alpha out of the comparison.
        EXPECT_EQ(image.pixelColor(150, 50).rgb(), fill.rgb()) << desktop;
        if (desktop) {
            // The top line reaches into the corner itself, and the pixel at (2, 10) is already
            // plain surface: the desktop panel has square corners.
            EXPECT_EQ(image.pixelColor(0, 0).rgb(), Theme::of(&panel).colors.divider.rgb());
            EXPECT_EQ(image.pixelColor(2, 10).rgb(), fill.rgb());
        } else {
            EXPECT_NE(image.pixelColor(0, 0), fill) << "the corner is cut";
        }
    }
}

TEST(BotMenuButtonMotion, TheLabelGoesAndComesOverTwoHundredMilliseconds) {
    auto clock = std::make_shared<test::FakeClock>();
    AnimationTicker ticker(clock);
    QWidget host;
    auto* button = new BotMenuButton(&host);
    // The button gets a bare pointer to the ticker. The ticker is declared before host, so it
    // outlives the button, which is host's child.
    button->setTicker(&ticker);
    host.show();
    button->setState(false, true, QStringLiteral("Menu"));
    const int wide = button->sizeHint().width();
    // With its label gone the pill is just the sign and the padding on both sides, the smallest
    // width it moves to.
    const int narrow = BotMenuMetrics{}.padding * 2 + BotMenuMetrics{}.sign;
    ASSERT_GT(wide, narrow);
    // Typing: the label goes.
    button->setState(false, false, QStringLiteral("Menu"));
    EXPECT_TRUE(button->moving());
    EXPECT_EQ(button->sizeHint().width(), wide) << "it moves from where it stands";
    clock->advance(100ms);
    EXPECT_GT(button->labelShare(), 0.0);
    EXPECT_LT(button->labelShare(), 1.0);
    const int midway = button->sizeHint().width();
    EXPECT_LT(midway, wide);
    EXPECT_GT(midway, narrow);
    // 100 + 120 = 220 ms have passed, more than the 200 the motion takes, so it must have come to
    // rest at exactly zero.
    clock->advance(120ms);
    EXPECT_FALSE(button->moving());
    EXPECT_EQ(button->labelShare(), 0.0);
    EXPECT_EQ(button->sizeHint().width(), narrow);
    // The field empties and fills again midway: it turns back from there.
    button->setState(false, true, QStringLiteral("Menu"));
    clock->advance(64ms);
    const double there = button->labelShare();
    ASSERT_GT(there, 0.0);
    // Turned round after 64 ms, the share must go down from where it stands. A restart from the
    // full label would put it above there after 16 ms, and a jump to the end would make it zero.
    button->setState(false, false, QStringLiteral("Menu"));
    clock->advance(16ms);
    EXPECT_LT(button->labelShare(), there);
    EXPECT_GT(button->labelShare(), 0.0);
    clock->advance(200ms);
    EXPECT_EQ(button->labelShare(), 0.0);
    EXPECT_EQ(ticker.listenerCount(), 0u) << "a still pill holds no frames";
    // A hidden pill takes its new size at once.
    button->hide();
    button->setState(false, true, QStringLiteral("Menu"));
    EXPECT_FALSE(button->moving());
    EXPECT_EQ(button->sizeHint().width(), wide);
}
