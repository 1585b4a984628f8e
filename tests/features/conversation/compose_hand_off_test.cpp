// The composer hand-off: replies, edits and waiting forwards replace each
// other, a kept draft replaces only an untouched field and finds its reply
// target once loaded, and a reply's quote goes with one send.

#include "features/conversation/compose_hand_off.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>

namespace tolm::compose_hand_off_cases {
namespace {

const QString kChat = QStringLiteral("!room:vantor.chat");

ChatMessagePtr message(int n, bool mine = false, MessageStatus status = MessageStatus::sent) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$%1").arg(n);
    m->isMine = mine;
    m->status = status;
    m->text = QStringLiteral("text %1").arg(n);
    return m;
}

ForwardDraft forwardOf(int n) {
    ForwardDraft f;
    f.fromChatId = QStringLiteral("!other:vantor.chat");
    f.messages.push_back(*message(n));
    return f;
}

// The field and the screen as the hand-off sees them.
struct Rig {
    Rig() {
        auto row = std::make_shared<ChatSummary>();
        row->canSend = true;
        summary = row;
        ComposeHandOff::Uses uses;
        uses.summary = [this] { return summary; };
        uses.find = [this](const QString& id) {
            const auto it = shown.find(id);
            return it == shown.end() ? nullptr : it->second;
        };
        uses.forwards = forwards;
        uses.chatId = kChat;
        uses.fieldDraft = [this](std::optional<QString> reply) { return ChatDraft(text, reply); };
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
        uses.refresh = [this] { ++refreshed; };
        handOff = std::make_unique<ComposeHandOff>(std::move(uses));
    }
    void show(const ChatMessagePtr& m) { shown[m->id] = m; }

    ChatSummaryPtr summary;
    std::map<QString, ChatMessagePtr> shown;
    std::shared_ptr<ForwardDrafts> forwards = std::make_shared<ForwardDrafts>();
    QString text;
    QStringList done;
    int refreshed = 0;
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
    const Case cases[] = {
        {"someone else's", message(1), true, true, false},
        {"one's own", message(2, true), true, true, true},
        {"one's own still sending", message(3, true, MessageStatus::sending), true, false, false},
        {"where the user may not write", message(4, true), false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        auto row = std::make_shared<ChatSummary>(*rig.summary);
        row->canSend = c.canSend;
        rig.summary = row;
        rig.handOff->reply(c.message);
        EXPECT_EQ(rig.handOff->replyTo() == c.message, c.replies);
        EXPECT_EQ(rig.done, c.replies ? (QStringList{"leave search", "focus"}) : QStringList());
        rig.done.clear();
        rig.handOff->edit(c.message);
        EXPECT_EQ(rig.handOff->editing() == c.message, c.edits);
        if (c.edits) {
            EXPECT_FALSE(rig.handOff->replyTo()) << "the edit takes the reply's place";
            EXPECT_EQ(rig.done, (QStringList{"leave search", "text " + c.message->text, "focus"}));
            rig.handOff->reply(message(5));
            EXPECT_EQ(rig.handOff->editing() == nullptr, c.canSend) << "a reply takes the edit's place";
        }
    }
}

// The strip's close ends the reply or the edit, and only then the waiting forward.
TEST(ComposeHandOff, CancelEndsTheReplyThenTheWaitingForward) {
    Rig rig;
    rig.forwards->put(kChat, forwardOf(7));
    rig.handOff->forwardChanged(rig.forwards->current().at(kChat));
    rig.handOff->reply(message(1));
    rig.handOff->cancel();
    EXPECT_FALSE(rig.handOff->replyTo());
    EXPECT_EQ(rig.forwards->current().count(kChat), 1u) << "the forward stays while a reply goes";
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
    rig.handOff->draftChanged(std::nullopt, draft);
    EXPECT_EQ(rig.text, QStringLiteral("hello"));
    EXPECT_FALSE(rig.handOff->replyTo());
    EXPECT_EQ(rig.handOff->draftReply(), QStringLiteral("$3"));
    rig.show(message(3));
    rig.handOff->messagesChanged();
    ASSERT_TRUE(rig.handOff->replyTo());
    EXPECT_EQ(rig.handOff->replyTo()->id, QStringLiteral("$3"));
    EXPECT_FALSE(rig.handOff->draftReply());

    rig.text = QStringLiteral("hello there");  // the user typed on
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
    rig.handOff->plainReply(message(1));
    EXPECT_FALSE(rig.handOff->replyQuote()) << "a plain reply quotes nothing";
    rig.handOff->quoteReply(message(1), quote);
    rig.handOff->reply(message(2));
    EXPECT_FALSE(rig.handOff->replyQuote()) << "the quote is another message's";
    rig.handOff->quoteReply(message(1), quote);
    EXPECT_EQ(rig.handOff->takeQuote(), quote);
    EXPECT_FALSE(rig.handOff->takeQuote());

    const int before = rig.refreshed;
    EXPECT_EQ(rig.handOff->takeReply(), QStringLiteral("$1"));
    EXPECT_FALSE(rig.handOff->replyTo());
    EXPECT_GT(rig.refreshed, before);
    EXPECT_FALSE(rig.handOff->takeReply());

    const auto answered = message(3);
    rig.handOff->reply(answered);
    rig.handOff->sent(message(4));
    EXPECT_TRUE(rig.handOff->replyTo()) << "a send that answered another message keeps this reply";
    rig.handOff->sent(answered);
    EXPECT_FALSE(rig.handOff->replyTo());
}

} // namespace
} // namespace tolm::compose_hand_off_cases
