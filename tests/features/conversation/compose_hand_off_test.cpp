// The composer hand-off: replies, edits and waiting forwards replace each
// other, a kept draft replaces only an untouched field and finds its reply
// target once loaded, and a reply's quote goes with one send.

#include "features/conversation/compose_hand_off.h"
#include "features/conversation/conversation_screen_rig.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>

namespace tolm::compose_hand_off_cases {
namespace {

// Checks the composer's replies, edits, drafts, quotes and waiting forwards at two levels. The
// first tests drive ComposeHandOff alone, through a Rig whose callbacks keep the field in a string
// and log their calls in order. The later tests, in a second namespace with its own Rig, press
// keys and buttons on a whole ConversationScreen and look at what the chat service received. State
// changes reach the hand-off only when a test reports them, while the screen tests call settle to
// let pending work finish before they check.
const QString kChat = QStringLiteral("!room:vantor.chat");

// The number gives both the id and the text, so message(3) is "$3" with "text 3". Two calls with
// the same number give separate objects, which matters wherever a test compares pointers.
ChatMessagePtr message(int n, bool mine = false, MessageStatus status = MessageStatus::sent) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$%1").arg(n);
    m->isMine = mine;
    m->status = status;
    m->text = QStringLiteral("text %1").arg(n);
    return m;
}

// Holds a copy of the message and not a pointer to it. Two drafts made from the same number thus
// share no object, and can count as the same forward only by what they contain.
ForwardDraft forwardOf(int n) {
    ForwardDraft f;
    f.fromChatId = QStringLiteral("!other:vantor.chat");
    f.messages.push_back(*message(n));
    return f;
}

// The field and the screen as the hand-off sees them.
struct Rig {
    // The callbacks capture this, so a Rig has to stay where it was built. The row starts with
    // canSend set because a reply is refused without it.
    Rig() {
        auto row = std::make_shared<ChatSummary>();
        row->canSend = true;
        summary = row;
        ComposeHandOff::Uses uses;
        // Read anew at each call, so a test can swap the summary after the hand-off was built.
        uses.summary = [this] { return summary; };
        // Gives null for an id that is not shown, which is how a reply target that has not loaded
        // yet looks to the hand-off.
        uses.find = [this](const QString& id) {
            const auto it = shown.find(id);
            return it == shown.end() ? nullptr : it->second;
        };
        // The hand-off and the test share one store, so a forward the hand-off drops is gone from
        // the test's view as well.
        uses.forwards = forwards;
        uses.chatId = kChat;
        uses.fieldDraft = [this](std::optional<QString> reply) { return ChatDraft(text, reply); };
        // No draft empties the field. The log entry starts with "draft" here and with "text" in
        // setText, so a test can tell which way the field was filled.
        uses.showDraft = [this](const std::optional<ChatDraft>& draft) {
            text = draft ? draft->text : QString();
            done << QStringLiteral("draft ") + text;
        };
        uses.setText = [this](const QString& t) {
            text = t;
            done << QStringLiteral("text ") + t;
        };
        uses.focusField = [this] { done << QStringLiteral("focus"); };
        uses.leaveSearch = [this] { done << QStringLiteral("leave search"); };
        // Counted and not logged, so that extra refreshes don't upset the checks on the order of
        // the other calls.
        uses.refresh = [this] { ++refreshed; };
        handOff = std::make_unique<ComposeHandOff>(std::move(uses));
    }
    // Only changes what find returns; the hand-off learns of it when the test calls
    // messagesChanged.
    void show(const ChatMessagePtr& m) { shown[m->id] = m; }

    ChatSummaryPtr summary;
    std::map<QString, ChatMessagePtr> shown;
    std::shared_ptr<ForwardDrafts> forwards = std::make_shared<ForwardDrafts>();
    QString text;
    QStringList done;
    int refreshed = 0;
    // Declared last and so destroyed first, while the fields its callbacks use still exist.
    std::unique_ptr<ComposeHandOff> handOff;
};

// Replies go to messages on the server where the user may write; edits to
// one's own; each takes the other's place and takes the keys.
TEST(ComposeHandOff, RepliesAndEditsReplaceEachOther) {
    struct Case {
        const char* name;
        ChatMessagePtr message;
        bool canSend;
        bool replies;
        bool edits;
    };
    // The rights to reply and to edit are separate. A message still being sent allows neither, and
    // a chat where the user may not write still allows an edit of one's own message.
    const Case cases[] = {
        {"someone else's", message(1), true, true, false},
        {"one's own", message(2, true), true, true, true},
        {"one's own still sending", message(3, true, MessageStatus::sending), true, false, false},
        {"where the user may not write", message(4, true), false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Copies the row and swaps the copy in, leaving the old one unchanged.
        auto row = std::make_shared<ChatSummary>(*rig.summary);
        row->canSend = c.canSend;
        rig.summary = row;
        rig.handOff->reply(c.message);
        EXPECT_EQ(rig.handOff->replyTo() == c.message, c.replies);
        // A refused reply must have no side effects: the search stays open and the focus stays
        // where it was.
        EXPECT_EQ(rig.done, c.replies ? (QStringList{"leave search", "focus"}) : QStringList());
        rig.done.clear();
        rig.handOff->edit(c.message);
        EXPECT_EQ(rig.handOff->editing() == c.message, c.edits);
        if (c.edits) {
            EXPECT_FALSE(rig.handOff->replyTo()) << "the edit takes the reply's place";
            // The order counts: the search is left first, then the text is set, and the focus
            // comes last.
            EXPECT_EQ(rig.done, (QStringList{"leave search", "text " + c.message->text, "focus"}));
            // Where canSend is false this reply is refused, so the edit must survive it; that is
            // why the check below compares with c.canSend.
            rig.handOff->reply(message(5));
            EXPECT_EQ(rig.handOff->editing() == nullptr, c.canSend) << "a reply takes the edit's place";
        }
    }
}

// The strip's close ends the reply or the edit, and only then the waiting forward.
TEST(ComposeHandOff, CancelEndsTheReplyThenTheWaitingForward) {
    Rig rig;
    rig.forwards->put(kChat, forwardOf(7));
    // The store is not wired to the hand-off in this rig, so the change has to be reported by
    // hand.
    rig.handOff->forwardChanged(rig.forwards->current().at(kChat));
    rig.handOff->reply(message(1));
    rig.handOff->cancel();
    EXPECT_FALSE(rig.handOff->replyTo());
    EXPECT_EQ(rig.forwards->current().count(kChat), 1u) << "the forward stays while a reply goes";
    // With the reply gone, the second cancel reaches the forward and removes it from the store.
    rig.handOff->cancel();
    EXPECT_EQ(rig.forwards->current().count(kChat), 0u);
}

// A new forward takes the place of a reply or an edit (an edit's text leaves
// the field); the same forward again changes nothing.
TEST(ComposeHandOff, ANewForwardTakesThePlaceOfAReplyOrAnEdit) {
    Rig rig;
    rig.handOff->edit(message(1, true));
    rig.handOff->forwardChanged(forwardOf(7));
    EXPECT_FALSE(rig.handOff->editing());
    EXPECT_EQ(rig.text, QString());
    rig.handOff->reply(message(2));
    // Forward 7 was already reported, so hearing of it again must not throw away the reply begun
    // since. Forward 8 is new and does replace it.
    rig.handOff->forwardChanged(forwardOf(7));
    EXPECT_TRUE(rig.handOff->replyTo()) << "the same forward";
    rig.handOff->forwardChanged(forwardOf(8));
    EXPECT_FALSE(rig.handOff->replyTo());
    ASSERT_TRUE(rig.handOff->target().forward);
    EXPECT_EQ(rig.handOff->target().forward->messages.front().id, QStringLiteral("$8"));
}

// A kept draft shows in a field that still shows the previous one, never in
// one the user changed; its reply target comes once its message is loaded.
TEST(ComposeHandOff, AKeptDraftReplacesOnlyAnUntouchedFieldAndFindsItsReplyLater) {
    Rig rig;
    const ChatDraft draft(QStringLiteral("hello"), QStringLiteral("$3"));
    // The first argument is the previous draft. None was kept and the field is empty, so it counts
    // as untouched and takes "hello". Message $3 is not shown yet, so its id waits in draftReply.
    rig.handOff->draftChanged(std::nullopt, draft);
    EXPECT_EQ(rig.text, QStringLiteral("hello"));
    EXPECT_FALSE(rig.handOff->replyTo());
    EXPECT_EQ(rig.handOff->draftReply(), QStringLiteral("$3"));
    rig.show(message(3));
    // The waiting id now finds its message: it becomes the reply target and draftReply is emptied,
    // so the id is not held in two places.
    rig.handOff->messagesChanged();
    ASSERT_TRUE(rig.handOff->replyTo());
    EXPECT_EQ(rig.handOff->replyTo()->id, QStringLiteral("$3"));
    EXPECT_FALSE(rig.handOff->draftReply());

    rig.text = QStringLiteral("hello there");  // the user typed on
    // The previous draft says "hello" but the field says "hello there", so the user has typed
    // since and the new draft must not overwrite it.
    rig.handOff->draftChanged(ChatDraft(QStringLiteral("hello"), QStringLiteral("$3")),
                              ChatDraft(QStringLiteral("from elsewhere")));
    EXPECT_EQ(rig.text, QStringLiteral("hello there"));

    rig.shown.clear();
    rig.handOff->messagesChanged();
    EXPECT_FALSE(rig.handOff->replyTo()) << "a reply target that went away takes its strip with it";
    rig.handOff->edit(message(4, true));
    rig.handOff->draftChanged(std::nullopt, ChatDraft(QStringLiteral("other")));
    EXPECT_EQ(rig.text, QStringLiteral("text 4")) << "an edit's text is not the draft's to replace";
}

// The quote belongs to its reply target and goes with one send; the reply
// target goes with what is sent besides text.
TEST(ComposeHandOff, AQuoteGoesWithOneSendAndTheReplyWithWhatIsSent) {
    Rig rig;
    const TelegramQuote quote{QStringLiteral("text"), 0};
    rig.handOff->quoteReply(message(1), quote);
    EXPECT_EQ(rig.handOff->replyQuote(), quote);
    EXPECT_EQ(rig.handOff->target().quote, quote);
    // The same message again, so the quote goes because the reply is plain and not because the
    // target changed.
    rig.handOff->plainReply(message(1));
    EXPECT_FALSE(rig.handOff->replyQuote()) << "a plain reply quotes nothing";
    rig.handOff->quoteReply(message(1), quote);
    rig.handOff->reply(message(2));
    EXPECT_FALSE(rig.handOff->replyQuote()) << "the quote is another message's";
    rig.handOff->quoteReply(message(1), quote);
    // Taking the quote empties it, so a second take finds nothing. The reply target stays, and is
    // taken separately below.
    EXPECT_EQ(rig.handOff->takeQuote(), quote);
    EXPECT_FALSE(rig.handOff->takeQuote());

    // Compared with an earlier count, since the exact number of refreshes is not fixed.
    const int before = rig.refreshed;
    EXPECT_EQ(rig.handOff->takeReply(), QStringLiteral("$1"));
    EXPECT_FALSE(rig.handOff->replyTo());
    EXPECT_GT(rig.refreshed, before);
    EXPECT_FALSE(rig.handOff->takeReply());

    const auto answered = message(3);
    rig.handOff->reply(answered);
    // The argument is the message that the send answered. Message 4 is not the current target, so
    // a reply the user began meanwhile is kept.
    rig.handOff->sent(message(4));
    EXPECT_TRUE(rig.handOff->replyTo()) << "a send that answered another message keeps this reply";
    rig.handOff->sent(answered);
    EXPECT_FALSE(rig.handOff->replyTo());
}

} // namespace
} // namespace tolm::compose_hand_off_cases

// Through the whole screen over a fake chat.
namespace tolm::conversation_screen_cases {
namespace {

using namespace std::chrono_literals;

TEST(ConversationScreen, SendsRepliesAndEditsThroughTheInput) {
    // The list runs from newest to oldest, so a sent message appears at the front and the others
    // move back by one.
    Rig rig(MessageList{message(3, true), message(2), message(1)});
    EXPECT_EQ(rig.find<QLabel>("chat-title")->text(), QStringLiteral("Ann Lee"));

    // The spaces around the word must be trimmed before sending.
    rig.type(QStringLiteral("  hello  "));
    ASSERT_EQ(rig.service->messages.front()->text, QStringLiteral("hello"));
    EXPECT_TRUE(rig.field()->toPlainText().isEmpty());

    // After "hello" was sent the list is hello, $3, $2, $1, so index 2 is $2.
    rig.screen->startReply(rig.service->messages[2]);  // $2
    EXPECT_TRUE(rig.find<QWidget>("compose-strip")->isVisible());
    rig.type(QStringLiteral("answer"));
    ASSERT_TRUE(rig.service->messages.front()->replyTo);
    EXPECT_EQ(rig.service->messages.front()->replyTo->eventId, QStringLiteral("$2"));
    EXPECT_FALSE(rig.screen->replyTo());
    EXPECT_FALSE(rig.find<QWidget>("compose-strip")->isVisible());

    rig.screen->startEdit(rig.service->messages.back());  // not own: no edit
    EXPECT_FALSE(rig.screen->editing());
    const QString own = QStringLiteral("$3");
    // Found by id, because the two sends have shifted the positions.
    for (const auto& m : rig.service->messages)
        if (m->id == own) rig.screen->startEdit(m);
    ASSERT_TRUE(rig.screen->editing());
    EXPECT_EQ(rig.field()->toPlainText(), QStringLiteral("text 3"));
    rig.type(QStringLiteral("text 3, fixed"));
    for (const auto& m : rig.service->messages) {
        if (m->id == own) {
            EXPECT_EQ(m->text, QStringLiteral("text 3, fixed"));
        }
    }
    EXPECT_FALSE(rig.screen->editing());
}

TEST(ConversationScreen, TheDraftAndItsReplyOutliveLeavingTheChat) {
    // The store and the controller belong to the test and not to the screen, so the draft has
    // somewhere to live while the screen is closed and opened again.
    KeptDrafts store;
    auto drafts = std::make_shared<DraftsController>(store);
    drafts->start(QStringLiteral("@me:vantor.chat"));
    Rig rig(MessageList{message(3, true), message(2), message(1)}, true, drafts);

    rig.screen->startReply(rig.service->messages[1]);  // $2
    rig.screen->input()->setText(QStringLiteral("half written"));
    rig.reopen();
    EXPECT_EQ(rig.field()->toPlainText(), QStringLiteral("half written"));
    ASSERT_TRUE(rig.screen->replyTo());
    EXPECT_EQ(rig.screen->replyTo()->id, QStringLiteral("$2"));
    EXPECT_TRUE(rig.find<QWidget>("compose-strip")->isVisible());
    EXPECT_EQ(drafts->drafts().value()->count(kChat), 1u) << "released when the chat was left";

    // An edit started over a draft leaves the draft as it was typed.
    rig.screen->input()->setText(QStringLiteral("second thought"));
    // The field now shows "text 3". Leaving in this state must keep "second thought" as the draft,
    // and must not store the text of the edit.
    rig.screen->startEdit(rig.service->messages[0]);  // $3
    rig.reopen();
    EXPECT_EQ(rig.field()->toPlainText(), QStringLiteral("second thought"));
    EXPECT_FALSE(rig.screen->editing());

    // A sent draft is gone, with its reply.
    QTest::keyClick(rig.field(), Qt::Key_Return);
    rig.settle();
    ASSERT_EQ(rig.service->sent.size(), 1u);
    // The edit took the reply's place on the screen, yet the reply to $2 came back with the draft
    // and goes with the send.
    EXPECT_EQ(rig.service->sent[0].replyToId, std::optional<QString>(QStringLiteral("$2")));
    rig.reopen();
    EXPECT_TRUE(rig.field()->toPlainText().isEmpty());
    EXPECT_FALSE(rig.screen->replyTo());
    EXPECT_FALSE(drafts->of(kChat));

    // When an edit ends the draft comes back into the field.
    rig.screen->input()->setText(QStringLiteral("third try"));
    for (const auto& m : rig.service->messages)
        if (m->id == QStringLiteral("$3")) rig.screen->startEdit(m);
    ASSERT_TRUE(rig.screen->editing());
    EXPECT_EQ(rig.field()->toPlainText(), QStringLiteral("text 3"));
    // Escape ends the edit without sending it, and the field returns to the text from before the
    // edit.
    QTest::keyClick(rig.field(), Qt::Key_Escape);
    EXPECT_FALSE(rig.screen->editing());
    EXPECT_EQ(rig.field()->toPlainText(), QStringLiteral("third try"));
}

// Forwarding to one ordinary chat leaves the forward waiting in that chat's
// composer; its next send goes first and the forward follows.
TEST(ConversationScreen, AForwardToOneChatWaitsForItsNextSend) {
    Rig rig(MessageList{message(2), message(1)});
    auto forwards = rig.scope->container().read(forwardDraftsProvider);
    // The answers for the chat picker and the menu are set beforehand, since openMenu uses them as
    // soon as it runs.
    rig.forwardAnswer = ForwardChoice{{rig.other}, QString(), false};
    rig.menuAnswer = MessageAction::forward;
    rig.screen->openMenu(rig.service->messages[1], QPoint());
    rig.settle();
    ASSERT_EQ(rig.forwardAsked, 1);
    EXPECT_TRUE(rig.service->forwarded.isEmpty()) << "nothing goes yet";
    ASSERT_EQ(forwards->current().count(rig.other->id), 1u);

    // The picked chat opens with the forward in its strip.
    auto* target = new ConversationScreen(conversationUsesOf(rig.scope->container()), rig.other->id, rig.theme);
    // A widget is visible only when its parents are shown too, so the screen must sit in the theme
    // widget for the strip checks to work.
    rig.theme->layout()->addWidget(target);
    target->show();
    rig.settle();
    ASSERT_TRUE(target->pendingForward());
    auto* strip = target->findChild<QWidget*>(QStringLiteral("compose-strip"));
    EXPECT_TRUE(strip->isVisible());
    EXPECT_FALSE(target->findChild<QLabel*>(QStringLiteral("compose-strip-title"))->text().isEmpty());
    target->input()->setText(QStringLiteral("look"));
    QTest::keyClick(target->findChild<QTextEdit*>(QStringLiteral("message-field")), Qt::Key_Return);
    rig.settle();
    ASSERT_FALSE(rig.service->sent.empty());
    EXPECT_EQ(rig.service->messages.front()->text, QStringLiteral("look"));
    EXPECT_EQ(rig.service->forwarded, QStringList{QStringLiteral("$1 -> !other:vantor.chat")});
    EXPECT_FALSE(target->pendingForward());
    EXPECT_FALSE(strip->isVisible());
    // Deleted while the rig, whose container it uses, is still alive.
    delete target;
}

// A forward into the open chat itself waits there; an empty send forwards
// alone, and the strip's close drops it.
TEST(ConversationScreen, AForwardIntoThisChatSendsAloneOrIsDropped) {
    Rig rig(MessageList{message(2), message(1)});
    // A copy of the open chat's own row, which makes source and target the same chat.
    auto self = std::make_shared<ChatSummary>(*rig.service->summary);
    rig.forwardAnswer = ForwardChoice{{self}, QString(), false};
    rig.screen->act(rig.service->messages[0], MessageAction::forward);
    rig.settle();
    ASSERT_TRUE(rig.screen->pendingForward());
    EXPECT_TRUE(rig.find<QWidget>("compose-strip")->isVisible());
    // The field is empty, so Return has only the forward to send: one forward is recorded and no
    // text message.
    QTest::keyClick(rig.field(), Qt::Key_Return);
    rig.settle();
    EXPECT_TRUE(rig.service->sent.empty()) << "no text goes";
    EXPECT_EQ(rig.service->forwarded, QStringList{QStringLiteral("$2 -> ") + kChat});
    EXPECT_FALSE(rig.screen->pendingForward());

    rig.screen->act(rig.service->messages[0], MessageAction::forward);
    rig.settle();
    ASSERT_TRUE(rig.screen->pendingForward());
    rig.find<QPushButton>("compose-strip-cancel")->click();
    rig.settle();
    EXPECT_FALSE(rig.screen->pendingForward());
    EXPECT_FALSE(rig.find<QWidget>("compose-strip")->isVisible());
    rig.type(QStringLiteral("plain"));
    // The count is still the 1 from the first forward, although text was sent after the drop.
    EXPECT_EQ(rig.service->forwarded.size(), 1) << "a dropped forward never goes";

    // Escape drops a waiting forward only from an empty field.
    rig.screen->act(rig.service->messages[0], MessageAction::forward);
    rig.settle();
    rig.screen->input()->setText(QStringLiteral("draft"));
    // With text in the field Escape leaves the forward waiting; once the field is emptied the same
    // key drops it.
    QTest::keyClick(rig.field(), Qt::Key_Escape);
    EXPECT_TRUE(rig.screen->pendingForward());
    rig.screen->input()->setText(QString());
    QTest::keyClick(rig.field(), Qt::Key_Escape);
    EXPECT_FALSE(rig.screen->pendingForward());
}

// Sending to several chosen chats forwards at once, the comment first, and
// tells where the messages went; a failure tells its error instead.
TEST(ConversationScreen, AForwardToSeveralChatsGoesAtOnceWithItsComment) {
    Rig rig(MessageList{message(3), message(2), message(1)});
    // Copied from the other chat, then given its own id and title so that the records and the
    // notice can tell the two apart.
    auto third = std::make_shared<ChatSummary>(*rig.other);
    third->id = QStringLiteral("!third:vantor.chat");
    third->title = QStringLiteral("Cy");
    rig.forwardAnswer = ForwardChoice{{rig.other, third}, QStringLiteral("for you"), true};
    rig.screen->toggleChosen(QStringLiteral("$1"));
    rig.screen->toggleChosen(QStringLiteral("$2"));
    rig.find<QPushButton>("selection-forward-bar")->click();
    rig.settle();
    // One comment into two chats makes two sends, and two messages into two chats make four
    // forwards.
    EXPECT_EQ(rig.service->sent.size(), 2u) << "the comment, once into each chat";
    EXPECT_EQ(rig.service->forwarded.size(), 4);
    EXPECT_TRUE(rig.service->forwarded.contains(QStringLiteral("$1 -> !third:vantor.chat")));
    EXPECT_EQ(SnackHost::of(rig.screen)->current(), QStringLiteral("Messages forwarded to Bob and Cy."));

    // Moves past the first notice, so that the text read after the failure is not the old one.
    SnackHost::of(rig.screen)->next();
    rig.service->failNext(ChatError::network);
    rig.screen->act(rig.service->messages[0], MessageAction::forward);
    rig.settle();
    const auto told = SnackHost::of(rig.screen)->current();
    ASSERT_TRUE(told);
    EXPECT_NE(*told, QStringLiteral("Messages forwarded to Bob and Cy.")) << "the error, not the notice";
    // Without an answer the picker counts as closed with no choice. It must still have been asked
    // once more.
    rig.forwardAnswer.reset();
    const int before = rig.forwardAsked;
    rig.screen->act(rig.service->messages[0], MessageAction::forward);
    rig.settle();
    EXPECT_EQ(rig.forwardAsked, before + 1);
}

} // namespace
} // namespace tolm::conversation_screen_cases
