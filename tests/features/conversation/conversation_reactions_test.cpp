/*
 * Tests reactions at two levels. The first namespace builds ConversationReactions alone, with a
 * toggle that records and a real composer memory over an in-memory store, and checks who may
 * react, what is sent and what leads the next strip. The second runs the whole conversation screen
 * on the shared rig, emitting the message list's signals or opening menus and then reading what
 * reached the fake service. Each namespace has its own Rig and message(), so the two sets of names
 * do not meet. Retrying or deleting an unsent message is covered here as well, since it also
 * starts from a tap in a row.
 */
#include "features/conversation/conversation_reactions.h"
#include "features/conversation/conversation_dialogs.h"
#include "features/conversation/conversation_screen_rig.h"

#include "data/composer_memory_controller.h"
#include "data/preference_stores.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStringList>

namespace tolm::conversation_reactions_cases {
namespace {

const QString kThumb = QStringLiteral("\U0001F44D");
const QString kFire = QStringLiteral("\U0001F525");
// Two code points, the heart and the selector that asks for its emoji form. Keys are compared as
// whole strings, so a heart without the selector would be a different reaction.
const QString kHeart = QStringLiteral("\u2764\uFE0F");

// Sent by default, because a double tap reacts only to a message that is on the server.
ChatMessagePtr message(MessageStatus status = MessageStatus::sent) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$1");
    m->status = status;
    return m;
}

// What the screen gives the controller: the server's toggle, the recent
// reactions, the chat's row and the settings' quick reaction.
struct Rig {
    explicit Rig(bool canReact = true) {
        auto row = std::make_shared<ChatSummary>();
        row->canReact = canReact;
        summary = row;
        ConversationReactions::Uses uses;
        // Records the event id and the key with a space between them, as in "$1 👍". It does not
        // fail, so refusals are tested through the screen further down.
        uses.toggle = [this](QString eventId, QString key) -> QCoro::Task<void> {
            sent << eventId + QLatin1Char(' ') + key;
            co_return;
        };
        uses.memory = memory;
        uses.summary = [this] { return summary; };
        // A fixed heart, different from the key the other sources use, so a test can tell which of
        // the two was sent.
        uses.quickReaction = [] { return kHeart; };
        reactions = std::make_unique<ConversationReactions>(std::move(uses));
    }
    const std::vector<QString>& recent() const { return memory->memory().recentReactions; }

    // Declared before memory, which is built from it: members are initialised in the order they
    // stand here.
    MemoryComposerStore store;
    std::shared_ptr<ComposerMemoryController> memory = std::make_shared<ComposerMemoryController>(store);
    ChatSummaryPtr summary;
    QStringList sent;
    // Declared last and so destroyed first, while the row, the memory and the list its callbacks
    // use still exist.
    std::unique_ptr<ConversationReactions> reactions;
};

// Each control reacts through the one entry; the menu's strip, the corner,
// a double tap and a double click remember the reaction for the next strip,
// a chip only toggles the one the message shows.
TEST(ConversationReactions, EverySourceSendsAndTheSourceDecidesWhatIsRemembered) {
    struct Case {
        const char* name;
        ReactionSource source;
        QString key;
        bool remembered;
    };
    const Case cases[] = {
        {"menu strip", ReactionSource::menuStrip, kFire, true},
        {"corner", ReactionSource::corner, kFire, true},
        {"double tap", ReactionSource::doubleTap, kHeart, true},
        {"double click", ReactionSource::doubleClick, kHeart, true},
        {"chip", ReactionSource::chip, kFire, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        const auto m = message();
        // The double tap and the double click take no key and use the quick reaction, which is why
        // their cases expect the heart. The other sources pass the key they were given.
        switch (c.source) {
        case ReactionSource::doubleTap: rig.reactions->doubleTap(m); break;
        case ReactionSource::doubleClick: rig.reactions->doubleClick(m); break;
        default: rig.reactions->react(m, c.key, c.source); break;
        }
        EXPECT_EQ(rig.sent, QStringList{QStringLiteral("$1 ") + c.key});
        // The rule is asked directly, then compared with what the memory and the strip really did,
        // so the function and the controller cannot drift apart.
        EXPECT_EQ(remembersReaction(c.source), c.remembered);
        // After a chip the memory may hold nothing, and front() on an empty vector is undefined,
        // so emptiness is checked first.
        const bool leads = !rig.recent().empty() && rig.recent().front() == c.key;
        EXPECT_EQ(leads, c.remembered);
        EXPECT_EQ(rig.reactions->offered().front() == c.key, c.remembered) << "the reaction used leads the strip";
    }
}

// The quick reaction goes where the user may react, by a double tap only to
// messages on the server; a double click was already checked by the screen.
TEST(ConversationReactions, TheQuickReactionGoesOnlyWhereTheUserMayReact) {
    struct Case {
        const char* name;
        bool canReact;
        MessageStatus status;
        bool tap;
        bool sends;
    };
    const Case cases[] = {
        {"tap", true, MessageStatus::sent, true, true},
        {"tap on a message still sending", true, MessageStatus::sending, true, false},
        {"tap without the right", false, MessageStatus::sent, true, false},
        {"click", true, MessageStatus::read, false, true},
        {"click without the right", false, MessageStatus::sent, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.canReact);
        // Only the double tap looks at the status. The click case with a read message shows that a
        // status later than sent also takes a reaction.
        if (c.tap) rig.reactions->doubleTap(message(c.status));
        else rig.reactions->doubleClick(message(c.status));
        EXPECT_EQ(rig.sent.size(), c.sends ? 1 : 0);
        // Each rig starts with an empty memory, so any entry found here was put there by this tap
        // or click.
        EXPECT_EQ(rig.recent().empty(), !c.sends) << "nothing sent, nothing remembered";
    }
}

// The strip and the corner offer the recent reactions, none without the right.
TEST(ConversationReactions, NothingIsOfferedWithoutTheRight) {
    Rig rig;
    // A fresh memory still yields a full strip of seven, led by the thumb. In the test above, the
    // fire or the heart takes that first place once it has been used.
    ASSERT_EQ(rig.reactions->offered().size(), 7u);
    EXPECT_EQ(rig.reactions->offered().front(), kThumb);
    Rig refused(false);
    EXPECT_TRUE(refused.reactions->offered().empty());
    refused.reactions->react(message(), QString(), ReactionSource::menuStrip);
    refused.reactions->react(nullptr, kFire, ReactionSource::corner);
    EXPECT_TRUE(refused.sent.isEmpty()) << "no key or no message sends nothing";
}

} // namespace
} // namespace tolm::conversation_reactions_cases

// Through the whole screen over a fake chat.
namespace tolm::conversation_screen_cases {
namespace {

using namespace std::chrono_literals;

TEST(ConversationScreen, TapsOnReactionsAndFailedStatusReachTheService) {
    // The newest message comes first: row data 0 is "$2", the user's own message with an error,
    // followed by Ann's "$1".
    Rig rig(MessageList{message(2, true, MessageStatus::error), message(1)});
    bubble::RowTarget reaction;
    reaction.scope = bubble::RowScope::reaction;
    reaction.eventId = QStringLiteral("$1");
    reaction.value = QStringLiteral("👍");
    // The list's signal is emitted directly, so no pixel positions are needed. The target carries
    // the event id that the screen acts on.
    Q_EMIT rig.screen->list()->tapped(0, reaction);
    rig.settle();
    EXPECT_EQ(rig.service->reactions, QStringList{QStringLiteral("$1 👍")});
    bubble::RowTarget status;
    status.scope = bubble::RowScope::status;
    for (const char* id : {"$2", "$1"}) {  // only the failed one retries
        status.eventId = QLatin1String(id);
        Q_EMIT rig.screen->list()->tapped(0, status);
    }
    rig.settle();
    EXPECT_EQ(rig.service->retried, QStringList{QStringLiteral("$2")});
    EXPECT_TRUE(rig.notSentAsked.isEmpty()) << "a send the app could not finish is retried without asking";
}

// A message the bridge refused asks first, titled with the chat's network:
// Retry sends it again, Delete drops it, a dismissed question does nothing.
TEST(ConversationScreen, ABridgeFailedMessageAsksWhetherToRetryOrDelete) {
    const struct {
        const char* what;
        // Three outcomes in one value: true retries, false deletes, and an empty answer means the
        // question was dismissed.
        std::optional<bool> answer;
        QStringList retried, deleted;
    } cases[] = {
        {"retry", true, {QStringLiteral("$2")}, {}},
        {"delete", false, {}, {QStringLiteral("$2")}},
        {"dismissed", std::nullopt, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The status is failed here and error in the test above; that difference decides whether
        // the user is asked first.
        Rig rig(MessageList{message(2, true, MessageStatus::failed), message(1)});
        // The network has to be in place before the tap, since the title "Not sent to WhatsApp" is
        // made from it.
        rig.service->setSummary([](ChatSummary& s) { s.network = ChatNetwork::whatsapp; });
        rig.settle();
        rig.notSentAnswer = c.answer;
        bubble::RowTarget status;
        status.scope = bubble::RowScope::status;
        status.eventId = QStringLiteral("$2");
        Q_EMIT rig.screen->list()->tapped(0, status);
        rig.settle();
        EXPECT_EQ(rig.notSentAsked, QStringList{QStringLiteral("Not sent to WhatsApp")});
        EXPECT_EQ(rig.service->retried, c.retried);
        EXPECT_EQ(rig.service->deleted, c.deleted);
    }
}

// The dialog itself: the network in its title, Delete drawn as destructive,
// each action answering its own way.
TEST(ConversationScreen, TheNotSentDialogAnswersRetryDeleteOrNothing) {
    ThemeScope scope(Theme::light(true));
    const struct {
        const char* press;  // none: dismissed
        std::optional<bool> answer;
    } cases[] = {{"failed-retry", true}, {"failed-delete", false}, {nullptr, std::nullopt}};
    for (const auto& c : cases) {
        // The outer optional says whether the question has finished and the inner one holds the
        // answer. One level could not tell a dismissed dialog from one that is still open.
        auto asking = std::make_shared<std::optional<std::optional<bool>>>();
        // The lambda captures nothing and takes its values as parameters, which are copied into
        // the coroutine. Captures would belong to the temporary lambda and be gone after this
        // statement, while the dialog is still waiting.
        auto task = [](QWidget* parent, std::shared_ptr<std::optional<std::optional<bool>>> out) -> QCoro::Task<> {
            *out = co_await askNotSent(parent, QStringLiteral("Not sent to Telegram"));
        }(&scope, asking);
        // The task runs up to its first wait as soon as it is called, so the dialog can be found
        // without processing events.
        auto* dialog = scope.findChild<ThemedDialog*>(QStringLiteral("not-sent-dialog"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Not sent to Telegram"));
        auto* remove = dialog->findChild<DialogButton*>(QStringLiteral("failed-delete"));
        auto* retry = dialog->findChild<DialogButton*>(QStringLiteral("failed-retry"));
        ASSERT_TRUE(remove && retry);
        EXPECT_TRUE(remove->destructive());
        EXPECT_FALSE(retry->destructive());
        if (c.press) dialog->findChild<DialogButton*>(QLatin1String(c.press))->click();
        else dialog->reject();
        // The answer may need a few event passes to travel back through the awaiting task; the
        // loop stops as soon as it is there.
        for (int i = 0; i < 6 && !asking->has_value(); ++i) QApplication::processEvents();
        ASSERT_TRUE(asking->has_value());
        EXPECT_EQ(**asking, c.answer);
        // A plain processEvents call leaves deleteLater requests pending. Carrying them out here
        // keeps the next round from finding this round's dialog under the same name.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The message menu's strip adds a reaction, remembers it for the next strip,
// and shows only where the user may react.
TEST(ConversationScreen, TheMenuStripAddsAReactionAndRemembersIt) {
    Rig rig(MessageList{message(2), message(1)});
    rig.service->setSummary([](ChatSummary& s) { s.canReact = true; });
    rig.settle();
    const QString fire = QStringLiteral("\U0001F525");
    // The answer is set before the menu opens, because the rig's menu returns it at once.
    rig.menuAnswer = MenuChoice::react(fire);
    // Index 1 is "$1", as the service keeps the newest message first.
    rig.screen->openMenu(rig.service->messages[1], QPoint());
    rig.settle();
    ASSERT_EQ(rig.menuReactions.size(), 1u);
    ASSERT_EQ(rig.menuReactions[0].size(), 7u);
    EXPECT_EQ(rig.menuReactions[0].front(), QStringLiteral("\U0001F44D"));
    EXPECT_EQ(rig.service->reactions, QStringList{QStringLiteral("$1 ") + fire});

    // The menus from here on close without a choice; they are opened only to read the strip they
    // would show.
    rig.menuAnswer.reset();
    rig.screen->openMenu(rig.service->messages[0], QPoint());
    ASSERT_EQ(rig.menuReactions.size(), 2u);
    EXPECT_EQ(rig.menuReactions[1].front(), fire) << "the reaction used leads the strip";

    rig.service->setSummary([](ChatSummary& s) { s.canReact = false; });
    rig.settle();
    rig.screen->openMenu(rig.service->messages[0], QPoint());
    ASSERT_EQ(rig.menuReactions.size(), 3u);
    EXPECT_TRUE(rig.menuReactions[2].empty()) << "no strip without the right to react";
}

// Reactions go to messages on the server only; one the server refuses shows
// its error and the reaction is not counted as sent.
TEST(ConversationScreen, TheStripIsForDeliveredMessagesAndARefusalIsTold) {
    // Indexes 0, 1 and 2 are the failed "$3", the sending "$2" and the delivered "$1". Only the
    // last one gets a strip, although the user may react in this chat.
    Rig rig(MessageList{message(3, true, MessageStatus::failed), message(2, true, MessageStatus::sending), message(1)});
    rig.service->setSummary([](ChatSummary& s) { s.canReact = true; });
    rig.settle();
    rig.screen->openMenu(rig.service->messages[0], QPoint());
    rig.screen->openMenu(rig.service->messages[1], QPoint());
    rig.screen->openMenu(rig.service->messages[2], QPoint());
    ASSERT_EQ(rig.menuReactions.size(), 3u);
    EXPECT_TRUE(rig.menuReactions[0].empty()) << "failed";
    EXPECT_TRUE(rig.menuReactions[1].empty()) << "still sending";
    EXPECT_EQ(rig.menuReactions[2].size(), 7u);

    const QString thumb = QStringLiteral("\U0001F44D");
    rig.menuAnswer = MenuChoice::react(thumb);
    // The next request that can fail throws before the fake records it, so an empty reactions list
    // proves the refusal was met and nothing was counted.
    rig.service->failNext(ChatError::network);
    rig.screen->openMenu(rig.service->messages[2], QPoint());
    rig.settle();
    EXPECT_TRUE(rig.service->reactions.isEmpty());
    EXPECT_EQ(SnackHost::of(rig.screen)->current(),
              chatErrorText(AppLocalizations::forLanguageTag(u"en"), ChatError::network));
}

// The phone's double tap and the desktop's double click send the quick
// reaction (the click only by the setting; otherwise it replies).
TEST(ConversationScreen, ADoubleTapOrClickSendsTheQuickReaction) {
    struct Case {
        const char* name;
        bool desktop;
        bool reactionSetting;
        MessageStatus status;
        bool canReact;
        bool reacts;
        bool replies;
    };
    // The setting matters only on the desktop: the phone's double tap reacts with it off. When the
    // setting is on but the right is missing, the click does not fall back to a reply.
    const Case cases[] = {
        {"phone double tap", false, false, MessageStatus::sent, true, true, false},
        {"phone double tap on a message still sending", false, false, MessageStatus::sending, true, false, false},
        {"phone double tap without the right", false, false, MessageStatus::sent, false, false, false},
        {"desktop double click replies", true, false, MessageStatus::sent, true, false, true},
        {"desktop double click with the setting", true, true, MessageStatus::read, true, true, false},
        {"the setting without the right neither reacts nor replies", true, true, MessageStatus::sent, false, false,
         false},
        {"a failed message does nothing", true, false, MessageStatus::failed, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument picks the desktop or the phone layout. The double-clicked message is
        // Ann's, not the user's own.
        Rig rig(MessageList{message(2, false, c.status), message(1)}, c.desktop);
        rig.service->setSummary([&c](ChatSummary& s) { s.canReact = c.canReact; });
        rig.scope->container().notifier(settingsProvider)->setDoubleClickReaction(c.reactionSetting);
        rig.scope->container().notifier(settingsProvider)->setQuickReaction(QStringLiteral("\u2764\uFE0F"));
        rig.settle();
        if (c.desktop) {
            Q_EMIT rig.screen->list()->doubleClicked(QStringLiteral("$2"));
        } else {
            // A row number is not a message index, since a row may hold no message and messageAt
            // then gives null. The row of "$2" is therefore looked up among the first eight.
            int row = -1;
            for (int i = 0; i < 8 && row < 0; ++i)
                if (const auto m = rig.screen->list()->messageAt(i); m && m->id == QStringLiteral("$2")) row = i;
            // Stops here if the message has no row, before -1 is emitted as one.
            ASSERT_GE(row, 0);
            Q_EMIT rig.screen->list()->doubleTapped(row);
        }
        rig.settle();
        EXPECT_EQ(rig.service->reactions,
                  c.reacts ? QStringList{QStringLiteral("$2 \u2764\uFE0F")} : QStringList{});
        // Checked for each case, so a click that both reacts and replies would fail.
        EXPECT_EQ(rig.screen->replyTo() != nullptr, c.replies);
    }
}

} // namespace
} // namespace tolm::conversation_screen_cases
