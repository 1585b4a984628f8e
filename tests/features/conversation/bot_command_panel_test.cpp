// The command panel over the composer: rows for "/" and what follows it in
// the field or for the open bot menu, the panel's height, and a picked row
// sent as text with the field emptied.

#include "features/conversation/bot_command_panel.h"

#include "bot_chat_rig.h"
#include "widgets/theme/theme.h"
#include "support/settle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace tolm;
using tolm::test::BotChatRig;

TEST(CommandPanelHeight, CutRowsTellThereIsMore) {
    struct Case {
        bool desktop;
        std::size_t rows;
        int height;
    };
    const Case cases[] = {{true, 2, 80}, {false, 2, 72}, {true, 10, 180}, {false, 10, 126}, {true, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(CommandPanel::panelHeight(c.desktop, c.rows), c.height) << c.rows;
}

namespace {

class ConversationCommandsTest : public ::testing::Test {
protected:
    BotChatRig rig;
    QWidget screen;
    std::vector<QString> sent;
    int cleared = 0;
    std::unique_ptr<ConversationCommands> commands;
    ChatSummaryPtr chat = BotChatRig::botChat();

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
    QStringList shownTexts() const {
        QStringList out;
        if (!commands->shown()) return out;
        for (const BotCommandRow& row : commands->panel()->rows()) out << row.text;
        return out;
    }
};

} // namespace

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
    EXPECT_EQ(panel.bottom() + 1, 440);
    EXPECT_EQ(panel.height(), CommandPanel::panelHeight(Theme::of(&screen).desktop, 3));
    EXPECT_EQ(commands->panel()->objectName(), QStringLiteral("chat-commands"));
    EXPECT_EQ(CommandPanel::keyOf(commands->panel()->rows()[1]), QStringLiteral("command-help"));
}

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
    const QRect row = commands->panel()->rowRect(0);
    QTest::mouseClick(commands->panel(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(sent, std::vector<QString>{QStringLiteral("/help")});
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(commands->shown());
}

TEST_F(ConversationCommandsTest, ABotChatsCommandsFollowTheStore) {
    commands->fieldChanged(QStringLiteral("/"), 1, true);
    TelegramBotInfo fewer = BotChatRig::info();
    fewer.commands.resize(1);
    rig.bots.store->put(chat->id, fewer);
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("/start")});
    ASSERT_EQ(commands->bots().size(), 1u);
    EXPECT_EQ(commands->bots().front().peer, QStringLiteral("77"));
}
