// The bot keys of an open Telegram chat reach the chat's bots controller:
// a reply-keyboard key that is not plain text asks its own question over
// the chat instead of sending its label.

#include "features/conversation/conversation_screen_rig.h"

#include "features/conversation/conversation_bots.h"
#include "features/conversation/telegram_only_sheet.h"
#include "widgets/accent_button.h"
#include "widgets/dialogs.h"
#include "widgets/link_opener.h"

namespace tolm::conversation_screen_cases {
namespace {

// Records each link instead of handing it to the system, and returns true so that the caller takes
// the link as opened.
class KeysLinkOpener final : public LinkOpener {
public:
    bool open(const QUrl& link) override {
        opened.push_back(link);
        return true;
    }
    std::vector<QUrl> opened;
};

// Copies the rig's first message before changing it, then gives it one row with one key. That
// position is where the object name "bot-key-0-0" in the tests comes from.
ChatMessagePtr requestKeyboard(TelegramButtonKind kind) {
    auto m = std::make_shared<ChatMessage>(*message(1));
    TelegramMarkup markup;
    TelegramButton key{QStringLiteral("Send it")};
    key.kind = kind;
    markup.rows.push_back({key});
    m->markup = markup;
    return m;
}

// Turns the rig's chat into a direct Telegram chat whose partner id carries the number 777, which
// the Telegram link is expected to repeat. The settle lets the screen take in the new summary
// before a test looks for keys.
void makeTelegramBotChat(Rig& rig) {
    rig.service->setSummary([](ChatSummary& s) {
        s.network = ChatNetwork::telegram;
        s.isDirect = true;
        s.partnerId = QStringLiteral("@telegram=_777:vantor.chat");
    });
    rig.settle();
}

TEST(ConversationBotKeys, ARequestOnlyTelegramServesOffersTheBotInTelegram) {
    // The test keeps its own pointer to the opener it hands over, so it can read the recorded
    // links after the click.
    auto opener = std::make_shared<KeysLinkOpener>();
    Rig rig(MessageList{requestKeyboard(TelegramButtonKind::requestLocation)}, true, nullptr,
            {linkOpenerProvider.overrideWithValue(std::shared_ptr<LinkOpener>(opener))});
    makeTelegramBotChat(rig);
    rig.find<QPushButton>("bot-key-0-0")->click();
    rig.settle();
    EXPECT_TRUE(rig.service->sent.empty()) << "the key's label is not sent";
    auto* sheet = rig.screen->findChild<TelegramOnlySheet*>();
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<AccentButton*>(QStringLiteral("open-in-telegram"))->click();
    rig.settle();
    EXPECT_EQ(opener->opened, std::vector<QUrl>{QUrl(QStringLiteral("tg://user?id=777"))});
}

TEST(ConversationBotKeys, AContactRequestAsksBeforeThePhoneGoes) {
    Rig rig(MessageList{requestKeyboard(TelegramButtonKind::requestContact)});
    makeTelegramBotChat(rig);
    rig.find<QPushButton>("bot-key-0-0")->click();
    rig.settle();
    EXPECT_TRUE(rig.service->sent.empty());
    ConfirmDialog* asked = nullptr;
    // The dialog is picked by the object name of its action button, so another confirmation under
    // the screen would not be mistaken for this one.
    for (ConfirmDialog* dialog : rig.screen->findChildren<ConfirmDialog*>())
        if (dialog->actionButton()->objectName() == QStringLiteral("bot-share-contact")) asked = dialog;
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->titleLabel()->text(), QStringLiteral("Share your phone number?"));
    asked->cancelButton()->click();
    rig.settle();
    EXPECT_FALSE(SnackHost::of(rig.screen)->current().has_value()) << "declined: nothing went, nothing failed";
}

TEST(ConversationBotKeys, AnInlineQueryKeyWritesIntoTheChatsOwnField) {
    auto via = std::make_shared<ChatMessage>(*message(1));
    // The message names the bot it came through, and that name is what the key writes before its
    // query.
    via->viaBot = QStringLiteral("gif");
    Rig rig(MessageList{via});
    makeTelegramBotChat(rig);
    BotKeyPresses* keys = rig.screen->bots()->keys();
    EXPECT_TRUE(keys->keysShown());
    TelegramButton key{QStringLiteral("Find")};
    key.kind = TelegramButtonKind::switchInline;
    key.query = QStringLiteral("cats");
    // With sameChat set the query goes into this chat's field.
    key.sameChat = true;
    // The key is pressed on the controller directly, since the message carries no keyboard of its
    // own to click.
    keys->press(*via, key);
    rig.settle();
    EXPECT_EQ(rig.field()->toPlainText(), QStringLiteral("@gif cats"));
    // "@gif" is 4 characters, the space 1 and "cats" 4, so the end of the text is position 9.
    EXPECT_EQ(rig.field()->textCursor().position(), 9) << "the caret at the end";
}

// The rig's summary is left as it comes, without makeTelegramBotChat(), so the network is the
// difference under test.
TEST(ConversationBotKeys, AChatOfAnotherNetworkShowsNoKeys) {
    Rig rig(MessageList{message(1)});
    EXPECT_FALSE(rig.screen->bots()->keys()->keysShown());
}

} // namespace
} // namespace tolm::conversation_screen_cases
