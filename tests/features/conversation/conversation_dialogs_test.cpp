// The chat's questions: the clear-history dialog says per network how far the
// clearing reaches and offers a Telegram partner's copy; the delete-chat
// question is the bridged chat's dialog with the box for both sides, else a
// confirmation worded for the chat; the delete-messages dialog offers the
// for-everyone row only when asked to. A dismissed dialog answers nothing,
// whatever was ticked.

#include "features/conversation/conversation_dialogs.h"

#include "features/chat_list/chat_list_model.h"
#include "l10n/app_localizations.h"
#include "support/run_task.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>

namespace tolm::conversation_dialogs_cases {
namespace {

// Builds a chat from the fields that decide the wording. The extra step runs last, so it can
// override the others, and it is tested first because calling an empty std::function throws.
// Titles go through fromUtf8 since some are Cyrillic.
ChatSummaryPtr chat(ChatNetwork network, bool direct, const char* title, std::function<void(ChatSummary&)> more = {}) {
    auto c = std::make_shared<ChatSummary>();
    c->id = QStringLiteral("!c:vantor.chat");
    c->title = QString::fromUtf8(title);
    c->network = network;
    c->isDirect = direct;
    if (more) more(*c);
    return c;
}

// A missing label reads as an empty string, which lets the tables below write "no note" as "". The
// price is that a label present but empty looks the same as none.
QString labelText(QWidget* dialog, const char* key) {
    auto* label = dialog->findChild<QLabel*>(QLatin1String(key));
    return label ? label->text() : QString();
}

TEST(ClearHistoryTexts, TheQuestionAndTheNoteFollowTheChat) {
    const AppLocalizations en = AppLocalizations::forLanguageTag(u"en");
    const AppLocalizations ru = AppLocalizations::forLanguageTag(u"ru");
    struct Case {
        const char* name;
        ChatSummaryPtr chat;
        const char* question;
        // No value means that the function must return no note at all, which is not the same as an
        // empty one.
        std::optional<const char*> note;
    };
    // The flags outrank the title: a saved chat is asked about as Saved Messages whatever it is
    // called. Among the others, a direct chat is worded with the person, a group with its title,
    // and a broadcast as a channel.
    const Case cases[] = {
        {"own saved messages", chat(ChatNetwork::vantor, true, "Me", [](ChatSummary& c) { c.isSaved = true; }),
         "Are you sure you want to clear Saved Messages?", std::nullopt},
        {"Telegram saved messages",
         chat(ChatNetwork::telegram, true, "Saved", [](ChatSummary& c) { c.isTelegramSaved = true; }),
         "Are you sure you want to clear Saved Messages?", std::nullopt},
        {"an own direct chat", chat(ChatNetwork::vantor, true, "Ann Lee"),
         "Are you sure you want to clear your chat history with Ann Lee?", "The history is cleared for you only."},
        {"a Telegram group", chat(ChatNetwork::telegram, false, "Hikers"),
         "Are you sure you want to clear the chat history in Hikers?", std::nullopt},
        {"a WhatsApp channel", chat(ChatNetwork::whatsapp, false, "News", [](ChatSummary& c) { c.isBroadcast = true; }),
         "Are you sure you want to clear the channel history in News?",
         "The history is cleared in Tolm only. It stays in WhatsApp."},
        {"an Instagram direct chat", chat(ChatNetwork::instagram, true, "kit"),
         "Are you sure you want to clear your chat history with kit?",
         "The history is cleared in Tolm only. It stays in Instagram."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clearHistoryQuestion(en, *c.chat), QString::fromUtf8(c.question));
        const auto note = clearHistoryNote(en, *c.chat);
        // Presence is compared before the text, so a note missing on either side fails here and
        // the texts are read only when both exist.
        EXPECT_EQ(note.has_value(), c.note.has_value());
        if (note && c.note) {
            EXPECT_EQ(*note, QString::fromUtf8(*c.note));
        }
    }
    // The Russian question inserts the title as it is, without bending it to the case the sentence
    // would ask for.
    EXPECT_EQ(clearHistoryQuestion(ru, *chat(ChatNetwork::vantor, false, "Поход")),
              QStringLiteral("Вы точно хотите удалить историю переписки в Поход?"));
    EXPECT_EQ(clearHistoryNote(ru, *chat(ChatNetwork::whatsapp, true, "Аня")),
              QStringLiteral("История очистится только в Tolm. В WhatsApp она останется."));

    // A forum and a topic inside one cannot be cleared, while a plain group of the same network
    // can.
    EXPECT_FALSE(canClearChatHistory(*chat(ChatNetwork::telegram, false, "Forum", [](ChatSummary& c) { c.isForum = true; })));
    EXPECT_FALSE(canClearChatHistory(
        *chat(ChatNetwork::telegram, false, "Topic", [](ChatSummary& c) { c.forumId = QStringLiteral("!f"); })));
    EXPECT_TRUE(canClearChatHistory(*chat(ChatNetwork::telegram, false, "Group")));
    // Clearing for both sides needs all three at once: Telegram, a direct chat, and not the saved
    // messages. Each refusal below breaks one of them.
    EXPECT_TRUE(offersClearForAll(*chat(ChatNetwork::telegram, true, "Ann")));
    EXPECT_FALSE(offersClearForAll(*chat(ChatNetwork::whatsapp, true, "Ann")));
    EXPECT_FALSE(offersClearForAll(*chat(ChatNetwork::telegram, false, "Group")));
    EXPECT_FALSE(offersClearForAll(
        *chat(ChatNetwork::telegram, true, "Saved", [](ChatSummary& c) { c.isTelegramSaved = true; })));
}

// The parent for every dialog here. It is shown, though kept off the screen, because a child
// widget counts as visible only when its parent is shown, and later tests find the open dialog by
// isVisible().
struct DialogRig {
    ThemeScope scope{Theme::light(true)};
    DialogRig() {
        scope.resize(800, 600);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
    }
};

TEST(ClearHistoryDialog, ItsNoteAndBoxFollowTheChosenChats) {
    DialogRig rig;
    struct Case {
        const char* name;
        std::vector<ChatSummaryPtr> chats;
        const char* question;
        const char* note;  // empty: none
        const char* also;  // empty: no box
    };
    // With several chats the question becomes general, and a note survives only if it holds for
    // all of them: WhatsApp and Instagram differ, so none is shown, while two WhatsApp chats keep
    // theirs. The box uses the first name, so "Ann Lee" gives "Also clear history for Ann".
    const Case cases[] = {
        {"a Telegram group", {chat(ChatNetwork::telegram, false, "Hikers")},
         "Are you sure you want to clear the chat history in Hikers?", "", ""},
        {"a Telegram direct chat", {chat(ChatNetwork::telegram, true, "Ann Lee")},
         "Are you sure you want to clear your chat history with Ann Lee?", "", "Also clear history for Ann"},
        {"two chats of different notes",
         {chat(ChatNetwork::whatsapp, true, "Ann"), chat(ChatNetwork::instagram, true, "Bob")},
         "Are you sure you want to clear history in selected chats?", "", ""},
        {"two WhatsApp chats", {chat(ChatNetwork::whatsapp, true, "Ann"), chat(ChatNetwork::whatsapp, false, "Family")},
         "Are you sure you want to clear history in selected chats?",
         "The history is cleared in Tolm only. It stays in WhatsApp.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer deletes the dialog at the end of each round. Qt then removes it from its
        // parent, so the scope does not delete it a second time.
        std::unique_ptr<ClearHistoryDialog> dialog(makeClearHistoryDialog(&rig.scope, c.chats));
        EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Clear history"));
        EXPECT_EQ(labelText(dialog.get(), "clear-history-question"), QString::fromUtf8(c.question));
        EXPECT_EQ(labelText(dialog.get(), "clear-history-note"), QString::fromUtf8(c.note));
        // also() is null when no box is offered, so it has to be checked before its text is read.
        EXPECT_EQ(dialog->also() ? dialog->also()->text() : QString(), QString::fromUtf8(c.also));
        EXPECT_TRUE(dialog->confirmButton()->destructive());
        EXPECT_EQ(dialog->confirmButton()->objectName(), QStringLiteral("clear-history-confirm"));
    }
}

TEST(ClearHistoryDialog, ItAnswersTheTickedBoxOrNothing) {
    DialogRig rig;
    const auto partner = chat(ChatNetwork::telegram, true, "Ann Lee");
    std::optional<HistoryClearing> answer;
    bool ended = false;
    // The lambda captures nothing on purpose of lifetime: parameters are kept in the coroutine
    // frame, while captures would live in the lambda object. The references point at locals of the
    // test, which outlive the task.
    auto asking = [](QWidget* parent, ChatSummaryPtr c, std::optional<HistoryClearing>& out, bool& done) -> QCoro::Task<> {
        auto ask = confirmClearHistory(parent, {c});
        out = co_await std::move(ask);
        done = true;
    };
    // A QCoro task starts running when it is called, up to its first suspension. The dialog
    // therefore already exists on the next line, and the task can be finished later with run().
    auto first = asking(&rig.scope, partner, answer, ended);
    auto* dialog = rig.scope.findChild<ClearHistoryDialog*>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->also());
    dialog->also()->click();
    dialog->confirmButton()->click();
    test::run(std::move(first));
    ASSERT_TRUE(ended);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->forAll) << "ticked: the partner's copy too";

    // Ticked, then dismissed: nothing.
    ended = false;
    // The answer still holds the first round's value, so finding it empty at the end proves that
    // the dismissal was reported and not just left unwritten.
    auto second = asking(&rig.scope, partner, answer, ended);
    dialog = nullptr;
    // The first dialog may still be a child of the scope after closing, so the visible one is
    // taken instead of the first found.
    for (auto* d : rig.scope.findChildren<ClearHistoryDialog*>())
        if (d->isVisible()) dialog = d;
    ASSERT_TRUE(dialog);
    dialog->also()->setChecked(true);
    dialog->reject();
    test::run(std::move(second));
    ASSERT_TRUE(ended);
    EXPECT_FALSE(answer);
}

TEST(DeleteChatDialog, TheQuestionIsWordedForTheChat) {
    DialogRig rig;
    const AppLocalizations en = AppLocalizations::forLanguageTag(u"en");
    struct Case {
        const char* name;
        ChatSummaryPtr chat;
        // Selects which dialog class is expected. It also decides what detail means: the text of
        // the box in the bridged dialog, the body text in the plain confirmation.
        bool bridged;
        const char* question;
        const char* detail;
    };
    const Case cases[] = {
        {"an own direct chat", chat(ChatNetwork::vantor, true, "Bob Stone"), false, "Delete the chat with Bob Stone?",
         "The chat will disappear from your list and you will leave it. The other person will keep it."},
        {"a WhatsApp direct chat", chat(ChatNetwork::whatsapp, true, "Ann Lee"), true,
         "Are you sure you want to delete the chat with Ann Lee?", "Also delete for Ann Lee"},
        {"a Telegram group", chat(ChatNetwork::telegram, false, "Hikers"), false, "Leave the group “Hikers”?",
         "You will also leave the group in Telegram."},
        {"an Instagram group", chat(ChatNetwork::instagram, false, "Crew"), false, "Leave the group “Crew”?",
         "You will also leave the group in Instagram."},
        {"an own group", chat(ChatNetwork::vantor, false, "Family"), false, "Leave the group “Family”?",
         "The group will disappear from your list. The other members will keep it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The factory returns the common base, and the casts below give null for the wrong kind,
        // so they check the choice of dialog as well as reaching its parts.
        std::unique_ptr<ThemedDialog> dialog(makeDeleteChatDialog(&rig.scope, *c.chat));
        if (c.bridged) {
            auto* bridged = qobject_cast<BridgedDeleteDialog*>(dialog.get());
            ASSERT_TRUE(bridged);
            EXPECT_EQ(bridged->titleLabel()->text(), QStringLiteral("Delete chat"));
            EXPECT_EQ(labelText(bridged, "telegram-delete-question"), QString::fromUtf8(c.question));
            EXPECT_EQ(bridged->also()->text(), QString::fromUtf8(c.detail));
            // Deleting for the other side as well has to be ticked by the user, so the box must
            // start empty.
            EXPECT_FALSE(bridged->also()->isChecked());
            EXPECT_EQ(bridged->confirmButton()->objectName(), QStringLiteral("delete-chat-confirm"));
        } else {
            auto* confirm = qobject_cast<ConfirmDialog*>(dialog.get());
            ASSERT_TRUE(confirm);
            EXPECT_EQ(confirm->titleLabel()->text(), QString::fromUtf8(c.question));
            EXPECT_EQ(confirm->body()->text(), QString::fromUtf8(c.detail));
            EXPECT_EQ(confirm->actionButton()->objectName(), QStringLiteral("delete-chat-confirm"));
            EXPECT_TRUE(confirm->actionButton()->destructive());
        }
    }
    // The label follows direct or group: a direct chat is deleted, while a group is also left.
    EXPECT_EQ(deleteChatLabel(en, *chat(ChatNetwork::telegram, true, "Ann")), QStringLiteral("Delete chat"));
    EXPECT_EQ(deleteChatLabel(en, *chat(ChatNetwork::telegram, false, "Hikers")), QStringLiteral("Delete and leave"));
    // Both kinds of saved messages are refused, the own network's and Telegram's, each marked by
    // its own flag.
    EXPECT_FALSE(chatlist::canDeleteChat(*chat(ChatNetwork::vantor, true, "Me", [](ChatSummary& c) { c.isSaved = true; })));
    EXPECT_FALSE(chatlist::canDeleteChat(
        *chat(ChatNetwork::telegram, true, "Saved", [](ChatSummary& c) { c.isTelegramSaved = true; })));
}

TEST(DeleteChatDialog, OnlyTheBridgedDirectChatAsksForBothSides) {
    DialogRig rig;
    std::optional<ChatDeletion> answer;
    // The chat is taken by value and moved on, so the temporary made in the call below does not
    // have to outlive it.
    auto asking = [](QWidget* parent, ChatSummaryPtr c, std::optional<ChatDeletion>& out) -> QCoro::Task<> {
        auto ask = confirmDeleteChat(parent, std::move(c));
        out = co_await std::move(ask);
    };
    auto bridged = asking(&rig.scope, chat(ChatNetwork::whatsapp, true, "Ann"), answer);
    auto* dialog = rig.scope.findChild<BridgedDeleteDialog*>();
    ASSERT_TRUE(dialog);
    dialog->also()->setChecked(true);
    dialog->confirmButton()->click();
    test::run(std::move(bridged));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->forBoth);

    // The answer still says forBoth from the bridged chat, so the false expected below has to come
    // from this second question.
    auto own = asking(&rig.scope, chat(ChatNetwork::vantor, true, "Bob"), answer);
    ConfirmDialog* confirm = nullptr;
    for (auto* d : rig.scope.findChildren<ConfirmDialog*>())
        if (d->isVisible()) confirm = d;
    ASSERT_TRUE(confirm);
    confirm->actionButton()->click();
    test::run(std::move(own));
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->forBoth) << "an own-network chat is left, never deleted for both";
}

TEST(DeleteMessagesDialog, TheRowNamesThePeerAndADismissalDeletesNothing) {
    DialogRig rig;
    {
        // A dialog on the stack must be destroyed before its parent, which would otherwise delete
        // it too. The inner block ends this one early, and the ones below are declared after the
        // rig and so go first.
        DeleteMessagesDialog one(1, false, std::nullopt, &rig.scope);
        EXPECT_EQ(one.titleLabel()->text(), QStringLiteral("Delete message"));
        EXPECT_FALSE(one.forAll()) << "not offered: no row";
        // choice() has to work without the row as well, and then answers for this side only.
        EXPECT_FALSE(one.choice().forEveryone);
    }
    DeleteMessagesDialog three(3, true, QStringLiteral("Ann"), &rig.scope);
    EXPECT_EQ(three.titleLabel()->text(), QStringLiteral("Delete 3 messages"));
    ASSERT_TRUE(three.forAll());
    // With a peer's name the row is worded for that person. Without one, as in the next dialog, it
    // speaks of everyone.
    EXPECT_EQ(three.forAll()->text(), QStringLiteral("Also delete for Ann"));
    DeleteMessagesDialog anyone(2, true, std::nullopt, &rig.scope);
    EXPECT_EQ(anyone.forAll()->text(), QStringLiteral("Delete for everyone"));

    // Starts with a value, so that the empty answer at the end can only have been written by the
    // dismissed question.
    std::optional<DeleteChoice> answer = DeleteChoice{};
    auto asking = [](QWidget* parent, std::optional<DeleteChoice>& out) -> QCoro::Task<> {
        auto ask = askDeleteMessages(parent, 2, true, QStringLiteral("Ann"));
        out = co_await std::move(ask);
    };
    auto dismissed = asking(&rig.scope, answer);
    DeleteMessagesDialog* open = nullptr;
    // The two dialogs above are children of the same scope but were not shown, so visibility
    // singles out the one opened by the question.
    for (auto* d : rig.scope.findChildren<DeleteMessagesDialog*>())
        if (d->isVisible()) open = d;
    ASSERT_TRUE(open);
    open->forAll()->setChecked(true);
    open->reject();
    test::run(std::move(dismissed));
    EXPECT_FALSE(answer) << "ticked but dismissed: nothing";
}

} // namespace
} // namespace tolm::conversation_dialogs_cases
