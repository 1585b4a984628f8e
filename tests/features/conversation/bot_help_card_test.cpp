// The help card of a bot chat: when it is offered, its picture asked once
// per bot and flag, the text's place with and without the picture, and the
// card handed to the message list for an empty history.

#include "features/conversation/bot_help_card.h"
#include "features/chat/message_list.h"

#include "bot_chat_rig.h"
#include "support/settle.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace tolm;
using tolm::test::BotChatRig;

namespace {

// Encodes a real PNG in memory, so the card has bytes it can decode without a file on disk. At 32
// by 18 the picture is already sixteen by nine.
QByteArray pngBytes() {
    QImage image(32, 18, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TelegramBotInfo described(bool photo) {
    TelegramBotInfo bot = BotChatRig::info();
    bot.description = QStringLiteral("Finds trains and buys tickets.");
    bot.descriptionPhoto = photo;
    return bot;
}

} // namespace

TEST(BotHasHelp, ADescriptionOrAPicture) {
    TelegramBotInfo bare;
    EXPECT_FALSE(botHasHelp(bare));
    EXPECT_TRUE(botHasHelp(described(false)));
    // The description is still empty here, so the picture flag alone has to be enough.
    bare.descriptionPhoto = true;
    EXPECT_TRUE(botHasHelp(bare));
}

TEST(BotHelpCardTest, ThePictureIsAskedOncePerBotAndFlag) {
    int asks = 0;
    std::optional<QByteArray> answer = pngBytes();
    // The counter and the answer are captured by reference. Both are declared before the card, so
    // they outlive it and any load it started.
    auto loader = [&asks, &answer](QString) -> QCoro::Task<std::optional<QByteArray>> {
        ++asks;
        std::optional<QByteArray> bytes = answer;  // the task moves what it returns
        co_return bytes;
    };
    BotHelpCard card(described(true), QStringLiteral("77"), loader);
    // The picture comes through a coroutine, so the pending work has to run before the count and
    // hasPhoto() mean anything.
    test::settle();
    EXPECT_EQ(asks, 1);
    EXPECT_TRUE(card.hasPhoto());
    // Same bot id and same flag: the earlier answer still stands and the count stays at 1.
    card.setBot(described(true), QStringLiteral("77"));
    test::settle();
    EXPECT_EQ(asks, 1);
    // Another id with the flag set is a new question, even though the description is the same.
    card.setBot(described(true), QStringLiteral("78"));
    test::settle();
    EXPECT_EQ(asks, 2);
    // With the flag off nothing is asked, and the picture shown before has to go as well.
    card.setBot(described(false), QStringLiteral("78"));
    test::settle();
    EXPECT_EQ(asks, 2);
    EXPECT_FALSE(card.hasPhoto());
}

TEST(BotHelpCardTest, WithoutAPictureTheTextIsInsetAllRound) {
    auto nothing = [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    BotHelpCard card(described(true), QStringLiteral("77"), nothing);
    test::settle();
    EXPECT_FALSE(card.hasPhoto());
    const QRectF text = card.textRect(300);
    EXPECT_EQ(text.left(), 11);
    EXPECT_EQ(text.top(), 11);
    // The text's bottom may be fractional, so it is rounded up before the lower inset of 11 is
    // added. Rounding down could cut the last line.
    EXPECT_EQ(card.heightForWidth(300), int(std::ceil(text.bottom())) + 11);
    EXPECT_TRUE(card.text().startsWith(QStringLiteral("What can this bot do?\n\nFinds trains")));
    EXPECT_EQ(card.objectName(), QStringLiteral("bot-help"));
}

TEST(BotHelpCardTest, APictureComesFirstAtSixteenByNine) {
    auto picture = [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return pngBytes(); };
    BotHelpCard card(described(true), QStringLiteral("77"), picture);
    test::settle();
    ASSERT_TRUE(card.hasPhoto());
    const QRectF photo = card.photoRect(300);
    EXPECT_EQ(photo.left(), 4);
    EXPECT_EQ(photo.top(), 4);
    EXPECT_DOUBLE_EQ(photo.width(), 292);
    // At width 300 the inset of 4 on both sides leaves 292, and 292 * 9 / 16 = 164.25. The picture
    // therefore ends at 168.25 and the text starts at 174.25.
    EXPECT_DOUBLE_EQ(photo.height(), 292 * 9.0 / 16.0);
    EXPECT_EQ(card.textRect(300).left(), 14);
    EXPECT_DOUBLE_EQ(card.textRect(300).top(), photo.bottom() + 6);
}

TEST(BotHelpCardTest, BrokenPictureBytesLeaveTheText) {
    // The loader succeeds here and only the decoding fails, unlike an answer of nullopt.
    auto broken = [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return QByteArray("not a picture"); };
    BotHelpCard card(described(true), QStringLiteral("77"), broken);
    test::settle();
    EXPECT_FALSE(card.hasPhoto());
}

TEST(ConversationBotHelpTest, TheEmptyBotChatShowsTheCardInsteadOfThePill) {
    BotChatRig rig;
    rig.service->bots.photo = pngBytes();
    QWidget screen;
    // The screen owns the list. The helper is declared after the screen and so is destroyed first,
    // while the list it points to still exists.
    auto* list = new MessageListView(&screen);
    ConversationBotHelp help(ConversationBotHelp::Uses{rig.bots, rig.botOps()}, list);
    const ChatSummaryPtr chat = BotChatRig::botChat();
    help.setChat(chat);
    EXPECT_EQ(list->emptyCard(), nullptr);  // no bot known yet
    // No second setChat() follows: the change in the store alone has to bring the card up, and
    // further down take it away again.
    rig.bots.store->put(chat->id, described(true));
    ASSERT_NE(list->emptyCard(), nullptr);
    EXPECT_EQ(list->emptyCard(), help.card());
    test::settle();
    ASSERT_EQ(rig.service->bots.photoAsks.size(), 1u);
    EXPECT_EQ(rig.service->bots.photoAsks.front(), std::pair(QStringLiteral("77"), std::optional<QString>(QStringLiteral("4242"))));
    // A bot with nothing to tell: the pill again.
    TelegramBotInfo bare = BotChatRig::info();
    rig.bots.store->put(chat->id, bare);
    EXPECT_EQ(list->emptyCard(), nullptr);
}
