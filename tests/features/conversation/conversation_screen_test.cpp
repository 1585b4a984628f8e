/*
 * Drives a ConversationScreen through a Rig and checks what reaches the fake service, the
 * clipboard and the widgets. A typical case builds a rig from a newest-first message list, sets
 * the answers its menus and dialogs will give, acts by key, mouse, emitted signal or direct call,
 * settles, then reads the service's records. Answers, held replies and provider overrides must be
 * in place before the action or the construction that uses them. Time moves mostly through the
 * rig's clock, so pauses, undo periods and midnight are stepped by hand. The last groups build on
 * MentionRig and SelectRig, which add group members and text-selection geometry to the same rig.
 */
#include "features/conversation/conversation_screen_rig.h"
#include "widgets/theme/conversation_metrics.h"

#include "features/conversation/bot_keyboard_view.h"
#include "features/conversation/chat_header.h"
#include "features/input/record_controller.h"
#include "widgets/dialogs.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace tolm::conversation_screen_cases {
namespace {

using namespace std::chrono_literals;

// Runs plain, styled, reply and edit sends through the same Return key and checks that each ends
// either in sent or in edits, not in both. The row that edits nothing expects neither, yet the
// edit still closes and the field still empties.
TEST(ConversationScreen, TheComposerHandsEverySendToTheScreenOnce) {
    struct Case {
        const char* name;
        // Only reply and edit cause a call before typing. clearChosen matches neither branch
        // below, so it stands for starting nothing and also tells the strip check that no strip
        // should be visible.
        MessageAction start;  // reply, edit, or clearChosen for a plain send
        const char* typed;
        StyleRanges styles;
        int sends, edits;
        std::optional<QString> replyTo;
    };
    // The range covers the first four letters, which is "bold" in "bold text" and "text" in "text
    // 3". The same list therefore serves both the styled send and the edit that changes styles
    // only.
    const StyleRanges bold{{StyleKind::bold, 0, 4, std::nullopt}};
    // The edit rows differ in one thing each from the stored "text 3": "text 3!" changes the
    // words, the next changes only the styles, the last changes nothing. Together they show that a
    // style change alone counts as an edit, while an identical text sends no edit at all.
    const Case cases[] = {
        {"plain", MessageAction::clearChosen, "hello", {}, 1, 0, std::nullopt},
        {"styled", MessageAction::clearChosen, "bold text", bold, 1, 0, std::nullopt},
        {"reply", MessageAction::reply, "answer", {}, 1, 0, QStringLiteral("$2")},
        {"edit", MessageAction::edit, "text 3!", {}, 0, 1, std::nullopt},
        {"edit that only styles", MessageAction::edit, "text 3", bold, 0, 1, std::nullopt},
        {"edit that changes nothing", MessageAction::edit, "text 3", {}, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row keeps the counts of sends and edits starting from zero. The list
        // is newest first, so index 0 is the own message $3, used for editing, and index 1 is $2,
        // used for the reply.
        Rig rig(MessageList{message(3, true), message(2), message(1)});
        if (c.start == MessageAction::reply) rig.screen->startReply(rig.service->messages[1]);
        if (c.start == MessageAction::edit) rig.screen->startEdit(rig.service->messages[0]);
        rig.settle();
        // One strip: the screen's, never the bar's own as well.
        EXPECT_EQ(rig.find<QWidget>("compose-strip")->isVisible(), c.start != MessageAction::clearChosen);
        EXPECT_FALSE(rig.find<QWidget>("message-strip")->isVisible());
        // Replaces whatever startEdit put into the field, so the edit rows compare the typed value
        // with the message's stored text and styles rather than appending to it.
        rig.screen->input()->setStyled(QString::fromLatin1(c.typed), c.styles);
        QTest::keyClick(rig.field(), Qt::Key_Return);
        rig.settle();
        // Must be an ASSERT: sent[0] is read below when a send was expected, and an empty vector
        // has no such element. A failure here leaves the whole test, so later rows do not run.
        ASSERT_EQ(int(rig.service->sent.size()), c.sends);
        EXPECT_EQ(rig.service->edits.size(), c.edits);
        if (c.sends) {
            EXPECT_EQ(rig.service->sent[0].replyToId, c.replyTo);
            EXPECT_EQ(rig.service->sent[0].styles, c.styles);
        }
        if (c.edits) {
            EXPECT_EQ(rig.service->editStyles, c.styles);
        }
        // These four checks hold for all the rows, including the edit that changed nothing. After
        // Return the composer is back to its idle state whichever way the text went.
        EXPECT_TRUE(rig.field()->toPlainText().isEmpty());
        EXPECT_FALSE(rig.screen->replyTo());
        EXPECT_FALSE(rig.screen->editing());
        EXPECT_FALSE(rig.find<QWidget>("compose-strip")->isVisible());
    }
}

TEST(ConversationScreen, EscapeAndUpInTheFieldReachTheScreen) {
    // The order of the list carries the test. $4 is the newest own message but is still sending,
    // $3 is own and delivered, $2 is someone else's and $1 is own but older. Up has to skip $4 and
    // stop at $3.
    Rig rig(MessageList{message(4, true, MessageStatus::sending), message(3, true), message(2), message(1, true)});
    // Up in the empty field edits the newest own delivered text.
    QTest::keyClick(rig.field(), Qt::Key_Up);
    ASSERT_TRUE(rig.screen->editing());
    EXPECT_EQ(rig.screen->editing()->id, QStringLiteral("$3"));
    EXPECT_EQ(rig.field()->toPlainText(), QStringLiteral("text 3"));
    // Escape drops the edit without submitting it: the loaded "text 3" leaves the field and no
    // edit reaches the service.
    QTest::keyClick(rig.field(), Qt::Key_Escape);
    EXPECT_FALSE(rig.screen->editing());
    EXPECT_TRUE(rig.field()->toPlainText().isEmpty());
    EXPECT_TRUE(rig.service->edits.isEmpty());
}

// Covers Return with and without Ctrl under both values of the setting that matter here. The
// modifiers are passed with the key event itself, so no separate Ctrl press is needed.
TEST(ConversationScreen, TheSendKeyFollowsTheSetting) {
    struct Case {
        const char* name;
        bool ctrlEnter;
        Qt::KeyboardModifiers modifiers;
        bool sends;
    };
    const Case cases[] = {
        {"Enter sends", false, Qt::NoModifier, true},
        {"Enter breaks the line when Ctrl+Enter sends", true, Qt::NoModifier, false},
        {"Ctrl+Enter sends when set", true, Qt::ControlModifier, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(MessageList{message(1)});
        // The setting is changed on the live container after the screen exists, so the composer
        // has to follow a change and not just the value it was built with.
        rig.scope->container().notifier(settingsProvider)->setSendByCtrlEnter(c.ctrlEnter);
        rig.settle();
        rig.screen->input()->setText(QStringLiteral("hi"));
        QTest::keyClick(rig.field(), Qt::Key_Return, c.modifiers);
        rig.settle();
        // The count is taken per rig, so a row that should break the line expects exactly zero
        // sends, not merely fewer than before.
        EXPECT_EQ(rig.service->sent.size(), c.sends ? 1u : 0u);
    }
}

// A failed send may not lose the typed text, whatever the error. The two rows then differ in
// closing: a network error leaves the chat open, while chatGone closes it as part of the failed
// send.
TEST(ConversationScreen, AFailedSendKeepsTheTextAndAGoneChatClosesOnce) {
    struct Case {
        ChatError error;
        bool closes;
    };
    for (const Case c : {Case{ChatError::network, false}, Case{ChatError::chatGone, true}}) {
        SCOPED_TRACE(chatErrorName(c.error).toStdString());
        Rig rig(MessageList{message(1)});
        QSignalSpy closed(rig.screen, &ConversationScreen::closed);
        // Arms one failure for the next service call, so it has to come before the text is typed
        // and sent.
        rig.service->failNext(c.error);
        rig.type(QStringLiteral("lost?"));
        EXPECT_EQ(rig.field()->toPlainText(), QStringLiteral("lost?"));
        // Still the single message the rig began with: a failed send leaves no row behind in the
        // list.
        EXPECT_EQ(rig.service->messages.size(), 1u);
        EXPECT_EQ(closed.size(), c.closes ? 1 : 0);
        // In the network row this is the event that closes the screen, taking the count from 0 to
        // 1. In the chatGone row the screen has closed already, and the count must stay at 1.
        rig.service->gone.emit(kChat);
        // A gone event names its room, and one for another room must be ignored. If it were not,
        // the count below would be 2.
        rig.service->gone.emit(QStringLiteral("!other:vantor.chat"));
        EXPECT_EQ(closed.size(), 1);
    }
}

// ---- loading states, the run's language and the error log

QString logOf(ErrorLog& log) { return QCoro::waitFor(log.read()); }

// Starts with a service that holds its messages back, then lets them come in four ways: rows,
// nothing, a failed load of older messages, and an error on the feed itself. Both failures end in
// the same pane state but write different lines to the log.
TEST(ConversationScreen, WhileTheMessagesComeThePaneShowsItIsLoadingThenTheirState) {
    struct Case {
        const char* name;
        // What the service does once the loading pane has been seen. Each row gets its own
        // service, so a function may change the messages or the feed without affecting the next
        // row.
        std::function<void(FakeChat&)> then;
        HistoryShown shown;
        // A null pointer means the log must contain no chat history entry. An empty history is
        // therefore a normal state, distinct from a history that failed.
        const char* logged;  // in the error log, or none
    };
    const Case cases[] = {
        {"the rows", [](FakeChat& s) { s.messages = {message(1)}; s.publish(); }, HistoryShown::rows, nullptr},
        {"an empty history", [](FakeChat& s) { s.publish(); }, HistoryShown::empty, nullptr},
        {"a history whose load failed",
         [](FakeChat& s) {
             s.older = OlderMessages::failed;
             s.publish();
         },
         HistoryShown::failed, "could not be loaded"},
        {"messages that could not be had",
         [](FakeChat& s) {
             s.feed->emitError(std::make_exception_ptr(ChatException(ChatError::network, QStringLiteral("timeline"))));
         },
         HistoryShown::failed, "could not be shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        ErrorLog log(dir.file(QStringLiteral("errors.log")));
        // Installed before the rig is built, so that errors raised while the screen opens would be
        // in the log as well.
        log.install();
        auto service = std::make_shared<FakeChat>();
        // Set before the rig is built from this service. Otherwise the screen could receive its
        // messages during construction and the loading state could not be observed.
        service->holdMessages = true;
        Rig rig(MessageList{}, true, nullptr, {}, service);
        auto* list = rig.screen->findChild<MessageListView*>();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->historyShown(), HistoryShown::loading);
        // Looked up once and kept. The same widget is checked twice, first shown while the
        // messages are held and then hidden after any of the four outcomes.
        auto* busy = list->findChild<QWidget*>(QStringLiteral("chat-loading"));
        ASSERT_NE(busy, nullptr);
        EXPECT_TRUE(busy->isVisible()) << "never a blank pane";
        c.then(*service);
        rig.settle();
        rig.settle();
        EXPECT_EQ(list->historyShown(), c.shown);
        EXPECT_FALSE(busy->isVisible()) << "never a control stuck busy";
        const QString text = logOf(log);
        // GoogleTest's macros are written so that an unbraced if and else around them pair up as
        // they look. The first branch wants the row's phrase, the second wants no entry marked as
        // chat history.
        if (c.logged) EXPECT_TRUE(text.contains(QString::fromLatin1(c.logged))) << text.toStdString();
        else EXPECT_FALSE(text.contains(QStringLiteral("(chat history)"))) << text.toStdString();
    }
}

// Two different failures go to the log under two different marks, one each. The failed send is
// logged through its error snack, and the undelivered message through the list that brings its
// failed status.
TEST(ConversationScreen, AFailedSendAndAMessageTheNetworkRefusedAreInTheErrorLogOnce) {
    test::TempDir dir;
    ErrorLog log(dir.file(QStringLiteral("errors.log")));
    log.install();
    Rig rig(MessageList{message(1)});
    rig.service->failNext(ChatError::network);
    // An easily recognised text, searched for in the log at the end. The log has to report the
    // failure without quoting what the user wrote.
    rig.type(QStringLiteral("a secret plan"));
    EXPECT_EQ(SnackHost::of(rig.screen)->current(), QStringLiteral("Can't reach the server"));
    // A bridge reported an own message as not delivered: its mark shows, the log has it.
    rig.service->messages.insert(rig.service->messages.begin(), message(2, true, MessageStatus::failed));
    // The same list is published twice on purpose. The failed message is present in both, and the
    // count of "(send)" must still be 1, so a message already reported may not be reported again.
    rig.service->publish();
    rig.service->publish();
    const QString text = logOf(log);
    EXPECT_EQ(text.count(QStringLiteral("(error snack)")), 1) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("(send)")), 1) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("secret plan"))) << "the message's text stays out";
}

// A snack of the chat floats over its composer, within the chat's bounds,
// in both looks; the undo snack of an unpin lies where the plain ones do.
TEST(ConversationScreen, ItsSnacksFloatOverTheComposerNotOnIt) {
    // Both looks share the checks, with a new rig for each. The failed send provides a real error
    // snack rather than one raised directly by the test.
    for (const bool desktop : {true, false}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        Rig rig(MessageList{message(1)}, desktop);
        rig.service->failNext(ChatError::network);
        rig.type(QStringLiteral("hello"));
        SnackHost* host = SnackHost::of(rig.screen);
        // Without a current snack the geometry checked below would say nothing about where a shown
        // one lies.
        ASSERT_TRUE(host->current());
        auto* input = rig.screen->findChild<QWidget*>(QStringLiteral("message-input"));
        ASSERT_TRUE(input && input->isVisible());
        QWidget* window = rig.screen->window();
        // The composer's top is taken in window coordinates because the snack host's geometry is
        // compared with it directly. Using the composer's own position in its parent would mix two
        // origins.
        const int composerTop = input->mapTo(window, QPoint(0, 0)).y();
        // QRect::bottom() is the last row of pixels inside the rectangle. Keeping it at or above
        // the composer's top less snackInset leaves at least that gap between the two.
        EXPECT_LE(host->geometry().bottom(), composerTop - Theme::of(rig.screen).metrics.snackInset) << "clear of the composer";
        const QRect screen(rig.screen->mapTo(window, QPoint(0, 0)), rig.screen->size());
        EXPECT_TRUE(screen.contains(host->geometry())) << "within the chat";
        auto* undo = UndoSnack::show(rig.screen, rig.clock, QStringLiteral("Message unpinned"), std::nullopt, nullptr);
        EXPECT_LE(undo->geometry().bottom(), composerTop);
        // Ended by hand, because the rig's clock is not advanced here and the undo snack would
        // otherwise still be waiting when this rig is torn down.
        undo->expire();
        rig.settle();
    }
}

TEST(ConversationScreen, TheSavedChatsTitleIsInTheRunsLanguageNotTheRoomsName) {
    Rig rig(MessageList{message(1)});
    // The room's title from the server is English and the run's language is Russian. Using two
    // languages makes the check able to tell a translated title from one that was passed through.
    rig.scope->setLocale(QLocale(QLocale::Russian));
    rig.service->setSummary([](ChatSummary& s) {
        s.title = QStringLiteral("Saved Messages");  // the room's name on the server
        s.isSaved = true;
    });
    rig.settle();
    EXPECT_EQ(rig.find<QLabel>("chat-title")->text(), QStringLiteral("Избранное"));
}

// One table covers both what the dialog offers and what its answer does. deleteAsked records the
// offer, while deleted and hidden record the two possible outcomes, so a wrong route shows up in
// both lists.
TEST(ConversationScreen, DeletingHidesOrDeletesByTheAnswer) {
    struct Case {
        const char* name;
        bool mine;
        MessageStatus status;
        // No value means the dialog was dismissed, and then both lists stay empty. A value carries
        // the choice between deleting for everyone, true, and for the user alone, false.
        std::optional<DeleteChoice> answer;
        // Whether deleting for everyone was offered in the dialog. It is false for another
        // person's message and also for an own message in the error state.
        bool offered;
        QStringList deleted, hidden;
    };
    // The error row is the exception to the rule that an answer of false hides the message: it
    // ends up in deleted instead. The own sent message with the same answer ends up in hidden.
    const Case cases[] = {
        {"own, for everyone", true, MessageStatus::sent, DeleteChoice{true}, true, {QStringLiteral("$2")}, {}},
        {"own, for me", true, MessageStatus::sent, DeleteChoice{false}, true, {}, {QStringLiteral("$2")}},
        {"other's without the right", false, MessageStatus::sent, DeleteChoice{false}, false, {}, {QStringLiteral("$2")}},
        {"never sent: cancelled for real", true, MessageStatus::error, DeleteChoice{false}, false, {QStringLiteral("$2")}, {}},
        {"cancelled dialog", true, MessageStatus::sent, std::nullopt, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(MessageList{message(2, c.mine, c.status), message(1)});
        rig.deleteAnswer = c.answer;
        rig.screen->act(rig.service->messages.front(), MessageAction::delete_);
        rig.settle();
        // Checked even for the dismissed dialog, since the question itself must be asked once in
        // all the rows. It also protects the index 0 read that follows.
        ASSERT_EQ(rig.deleteAsked.size(), 1u);
        EXPECT_EQ(rig.deleteAsked[0].second, c.offered);
        EXPECT_EQ(rig.service->deleted, c.deleted);
        EXPECT_EQ(rig.service->hidden, c.hidden);
    }
}

TEST(ConversationScreen, SelectionSwapsTheBarsAndActsOnTheChosen) {
    Rig rig(MessageList{message(4, true), message(3), message(2), message(1)});
    EXPECT_FALSE(rig.find<QWidget>("selection-header")->isVisible());
    // $3 is chosen before $1 on purpose. The forward below must list $1 first, so the order comes
    // from the messages' age and not from the order of the clicks.
    rig.screen->toggleChosen(QStringLiteral("$3"));
    rig.screen->toggleChosen(QStringLiteral("$1"));
    EXPECT_TRUE(rig.find<QWidget>("selection-header")->isVisible());
    EXPECT_TRUE(rig.find<QWidget>("selection-bar")->isVisible());
    EXPECT_FALSE(rig.find<QWidget>("chat-header")->isVisible());
    EXPECT_FALSE(rig.find<QWidget>("message-input")->isVisible());
    EXPECT_EQ(rig.find<QLabel>("selection-count")->text(), QStringLiteral("2 selected"));
    // The reply of the bar needs exactly one message.
    EXPECT_FALSE(rig.find<QPushButton>("selection-reply")->isEnabled());

    // The answer is in place before the button is clicked, because the click asks for the target
    // chats at once.
    rig.forwardAnswer = ForwardChoice{{rig.other}, QString(), true};
    rig.find<QPushButton>("selection-forward")->click();
    rig.settle();
    ASSERT_EQ(rig.forwardAsked, 1);
    EXPECT_EQ(rig.service->forwarded,
              (QStringList{QStringLiteral("$1 -> !other:vantor.chat"), QStringLiteral("$3 -> !other:vantor.chat")}));
    // A finished forward leaves selection mode. The next part of the test relies on that and
    // starts choosing again from nothing.
    EXPECT_FALSE(rig.screen->selecting());

    // Chosen in ascending order this time. The clipboard has one line per message, oldest first,
    // with the minute following the message number: 9:02 for $2 and 9:03 for $3.
    rig.screen->toggleChosen(QStringLiteral("$2"));
    rig.screen->toggleChosen(QStringLiteral("$3"));
    rig.find<QPushButton>("selection-copy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("[3/5/26 9:02 AM] Ann: text 2\n[3/5/26 9:03 AM] Ann: text 3"))
        << "the desktop copies one line per message with its time and sender";

    // Only $4 may be deleted below. If copying had left $2 and $3 chosen, they would be in the
    // deleted list too, so this also shows that copying ends the selection.
    rig.screen->toggleChosen(QStringLiteral("$4"));
    rig.deleteAnswer = DeleteChoice{true};
    rig.find<QPushButton>("selection-delete")->click();
    rig.settle();
    EXPECT_EQ(rig.service->deleted, QStringList{QStringLiteral("$4")});
    EXPECT_FALSE(rig.screen->selecting());
}

// Follows the read marker through its whole life: it waits for a quiet second, names the newest
// row fully in view, does not go back when the user scrolls up, and becomes "read all" at the end.
TEST(ConversationScreen, ReadingMarksExactlyWhatWasSeen) {
    MessageList messages;
    // Filled from 60 down to 1 because the service keeps its messages newest first.
    for (int n = 60; n >= 1; --n) messages.push_back(message(n));
    Rig rig(MessageList{});
    // $20 is the first unread message, and $20 to $60 makes 41 unread ones. This is set after the
    // rig's own empty screen exists, which is why a second screen is created below.
    rig.service->unread = UnreadStart{QStringLiteral("$20"), 41};
    rig.service->messages = messages;
    // A fresh screen over the chat with unread messages opens at the line.
    auto* screen = new ConversationScreen(conversationUsesOf(rig.scope->container()), kChat, rig.screen->parentWidget());
    // The new screen takes over the old one's place in the layout before the old one is deleted.
    // rig.screen is then pointed at it, so that the rig's helpers do not use a deleted widget.
    rig.screen->parentWidget()->layout()->replaceWidget(rig.screen, screen);
    delete rig.screen;
    rig.screen = screen;
    rig.settle();
    auto* list = screen->list();
    ASSERT_TRUE(list->unreadLineAt());
    // Reports the rows in view, which starts the quiet second. The clock is then stopped 1 ms
    // short of it to prove that nothing is marked early.
    list->visibilityPass();
    rig.clock->advance(999ms);
    rig.settle();
    EXPECT_TRUE(rig.service->readUpTo.isEmpty());  // the quiet second is not over
    rig.clock->advance(1ms);
    rig.settle();
    ASSERT_EQ(rig.service->readUpTo.size(), 1);
    // The newest row whose bottom is in view, nothing below the view.
    const QString seen = rig.service->readUpTo.back();
    const QRectF row = *list->rowRect(seen);
    // Allows one pixel for rounding between the row's fractional rectangle and the viewport's
    // whole-number height.
    EXPECT_LE(row.bottom(), list->viewport()->height() + 1);
    // Drops the "$" from the id, so "$25" gives 25. The number is used to find the next newer row.
    const int n = seen.mid(1).toInt();
    // The last message has no newer neighbour. For any other row, the neighbour's bottom must
    // reach below the view, which proves that the marked row is the newest one that fits and not
    // just one that fits.
    if (n < 60) {
        const QRectF next = *list->rowRect(QStringLiteral("$%1").arg(n + 1));
        EXPECT_GT(next.bottom(), list->viewport()->height() - 8 + 1);
    }
    // The chat opened at its unread line, so the marker can be no older than $20, the first unread
    // message.
    EXPECT_GE(n, 20);
    // Scrolling back up never moves the marker back; the end reads all.
    list->scrollBy(-200);
    list->visibilityPass();
    rig.clock->advance(5000ms);
    rig.settle();
    EXPECT_EQ(rig.service->readUpTo.size(), 1);
    // A distance far beyond the content, which brings the list to its newest end. Reading all
    // there is expected without advancing the clock, unlike the marker in the middle of the
    // history.
    list->scrollBy(1e6);
    list->visibilityPass();
    rig.settle();
    EXPECT_EQ(rig.service->readAll, 1);
}

// A chat whose unread part lies beyond its stored events (a forum topic,
// which the list's sync brings with its last message only): the service
// looks for it in the message window, which the message feed opens, so the
// chat opens the feed before it asks and shows its rows at once.
TEST(ConversationScreen, TheUnreadPartFoundInTheMessageWindowOpensTheChatAtOnce) {
    MessageList messages;
    for (int n = 2; n >= 1; --n) messages.push_back(message(n));
    auto chat = std::make_shared<FakeChat>();
    // Both fields are set before the rig is built, since the screen asks where its unread part
    // starts as it opens.
    chat->unreadInWindow = true;
    chat->unread = UnreadStart{QStringLiteral("$1"), 2};
    Rig rig(messages, true, nullptr, {}, chat);
    auto* list = rig.screen->list();
    // The state is read straight after construction, without a settle() here. Rows must already be
    // there, and the loading widget must exist but be hidden.
    EXPECT_EQ(list->historyShown(), HistoryShown::rows);
    EXPECT_FALSE(rig.screen->findChild<QWidget*>(QStringLiteral("chat-loading"))->isVisible());
    EXPECT_TRUE(list->rowRect(QStringLiteral("$1")).has_value()) << "the first unread message shown";
}

// The chat on screen in the active window reads what arrives at its newest
// end at once; in a window the user left, it waits until the user is back.
TEST(ConversationScreen, WhatArrivesAtTheEndIsReadWhileTheWindowIsActive) {
    // Three messages are few enough to test the end of the list; the arrivals that follow are what
    // matters. Each phase compares readAll with the value noted after opening.
    MessageList messages;
    for (int n = 3; n >= 1; --n) messages.push_back(message(n));
    Rig rig(messages);
    rig.screen->list()->visibilityPass();
    rig.settle();
    // Kept as a baseline rather than assumed to be 1, so the test does not depend on how many
    // times opening the chat reported the end as read.
    const int before = rig.service->readAll;
    ASSERT_GE(before, 1) << "opened at the end: read";

    // New messages go to the front because the list is newest first. Publishing after the insert
    // is what lets the screen see the change.
    auto arrive = [&](int n) {
        rig.service->messages.insert(rig.service->messages.begin(), message(n));
        rig.service->publish();
        rig.settle();
    };
    arrive(4);
    EXPECT_EQ(rig.service->readAll, before + 1) << "read at once while at the end";
    // Nothing changed in the list, so a second publish must not cause a second read. Without such
    // a rule each sync would send a read report again.
    rig.service->publish();
    rig.settle();
    EXPECT_EQ(rig.service->readAll, before + 1) << "the same list is read once";

    // Takes the activation away from the rig's window while the chat itself stays shown. Message 5
    // arrives in that state and has to wait.
    QApplication::setActiveWindow(nullptr);
    rig.settle();
    arrive(5);
    EXPECT_EQ(rig.service->readAll, before + 1) << "nothing is read in a window the user left";
    // Coming back is expected to read the waiting message by itself, once: the count goes from
    // before + 1 to before + 2 with no new publish.
    QApplication::setActiveWindow(rig.scope.get());
    rig.settle();
    EXPECT_EQ(rig.service->readAll, before + 2) << "read when the user comes back";

    // Here the window is active again and only the chat is hidden, so this covers the other
    // condition separately from the one above.
    rig.screen->hide();
    rig.settle();
    arrive(6);
    EXPECT_EQ(rig.service->readAll, before + 2) << "a hidden chat reads nothing";
}

TEST(ConversationScreen, AJumpRequestForThisChatGoesToItsMessage) {
    MessageList messages;
    for (int n = 60; n >= 1; --n) messages.push_back(message(n));
    Rig rig(messages);
    // The jump requests are a store shared by the container's chats. Each screen may take only the
    // entry for its own room and must leave the others for the chats they name.
    auto jumps = rig.scope->container().read(chatJumpsProvider);
    jumps->put(QStringLiteral("!other:vantor.chat"), QStringLiteral("$5"));
    rig.settle();
    EXPECT_FALSE(rig.screen->list()->highlighted());
    jumps->put(kChat, QStringLiteral("$5"));
    rig.settle();
    EXPECT_EQ(rig.screen->list()->highlighted(), RowKey(QStringLiteral("$5")));
    // The request is consumed once it has been served. If it stayed, the chat could jump to the
    // same message again later.
    EXPECT_FALSE(jumps->has(kChat));
    EXPECT_TRUE(jumps->has(QStringLiteral("!other:vantor.chat")));
}

// A found message of the chat list's search: the request waits in the
// jumps until the chat opens, and the chat opens at that message.
TEST(ConversationScreen, AJumpRequestPutBeforeOpeningShowsItsMessageWhenTheChatOpens) {
    MessageList messages;
    for (int n = 60; n >= 1; --n) messages.push_back(message(n));
    // Created and filled outside the container, then given to it as the provider's value. The same
    // object is used by the screen and by the test, so the test can see the request disappear.
    auto jumps = std::make_shared<ChatJumps>();
    jumps->put(kChat, QStringLiteral("$7"));
    jumps->put(kChat, QStringLiteral("$5"));  // the later request of the chat wins
    std::vector<Override> overrides;
    overrides.push_back(chatJumpsProvider.overrideWithValue(jumps));
    Rig rig(messages, true, nullptr, std::move(overrides));
    rig.settle();
    EXPECT_EQ(rig.screen->list()->highlighted(), RowKey(QStringLiteral("$5")));
    EXPECT_FALSE(jumps->has(kChat));
    // The offset is counted from the newest end, where it is 0. A value above 0 shows that the
    // chat did not simply open at the bottom with $5 marked somewhere out of view.
    EXPECT_GT(rig.screen->list()->offset(), 0) << "not at the newest end";
    // A message that never comes: the request is dropped after its tries.
    jumps->put(kChat, QStringLiteral("$nowhere"));
    rig.settle();
    EXPECT_FALSE(jumps->has(kChat));
    EXPECT_EQ(rig.screen->list()->highlighted(), RowKey(QStringLiteral("$5")));
}

TEST(ConversationScreen, TheDateSheetJumpsToTheDaysFirstMessage) {
    MessageList messages;
    for (int n = 40; n >= 1; --n) {
        auto m = std::make_shared<ChatMessage>(*message(n));
        // Spreads 40 messages over five days: 1 to 9 fall on 1 March, 10 to 19 on the 2nd, 20 to
        // 29 on the 3rd, 30 to 39 on the 4th and 40 on the 5th. The added seconds keep the
        // messages of a day in order.
        m->time = QDateTime(QDate(2026, 3, 1 + n / 10), QTime(10, 0)).addSecs(n);
        messages.push_back(m);
    }
    Rig rig(messages);
    // Starts from offset 0, so the offset above 0 checked later can only come from the jump to the
    // date.
    rig.screen->list()->scrollToBottom();
    // The answer the date sheet will give. It has to be set before the calendar button is clicked.
    rig.jumpDay = QDate(2026, 3, 3);
    // The day sheet is the search bar's.
    rig.screen->openSearch();
    rig.find<QAbstractButton>("chat-search-calendar")->click();
    rig.settle();
    rig.clock->advance(1s);
    // 3 March: the first message of that day is $20, brought into view unlit.
    const auto row = rig.screen->list()->rowRect(QStringLiteral("$20"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->intersects(QRectF(rig.screen->list()->viewport()->rect())));
    EXPECT_GT(rig.screen->list()->offset(), 0);
    EXPECT_EQ(rig.screen->list()->highlighted(), std::nullopt);
    // Counts date jumps still running. It must be back at 0 when the jump is over, or the screen
    // would go on looking busy.
    EXPECT_EQ(rig.screen->dateJumps(), 0);
    EXPECT_EQ(SnackHost::of(rig.screen)->current(), std::nullopt);

    // A day after the last message: the list stays and the screen says so.
    const double offset = rig.screen->list()->offset();
    rig.jumpDay = QDate(2026, 3, 20);
    // The day sheet is the search bar's.
    rig.screen->openSearch();
    rig.find<QAbstractButton>("chat-search-calendar")->click();
    rig.settle();
    EXPECT_EQ(rig.screen->list()->offset(), offset);
    EXPECT_EQ(SnackHost::of(rig.screen)->current(), QStringLiteral("No messages for this day"));
}

// Both calls are run to their end with test::run, so the busy count read afterwards is the final
// one. It has to return to 0 on the path that finds the message and on the one that does not.
TEST(ConversationScreen, AFoundMessageIsLitAndTheBusyCountReturnsToZero) {
    MessageList messages;
    for (int n = 30; n >= 1; --n) messages.push_back(message(n));
    Rig rig(messages);
    rig.screen->list()->scrollToBottom();
    test::run(rig.screen->jumpToFound(QStringLiteral("$2")));
    EXPECT_EQ(rig.screen->list()->highlighted(), RowKey(QStringLiteral("$2")));
    EXPECT_EQ(rig.screen->dateJumps(), 0);
    // A message that is nowhere still lowers the count.
    test::run(rig.screen->jumpToFound(QStringLiteral("$missing")));
    EXPECT_EQ(rig.screen->dateJumps(), 0);
}

// The search in the chat, as a user reaches it: the header's search, typing
// with the pause, the counter, the arrows, the list of results, a found
// message lit in the chat, and Escape back to the chat.
TEST(ConversationScreen, TheHeadersSearchFindsPagesThroughAndGoesToTheFoundMessage) {
    MessageList messages;
    for (int n = 60; n >= 1; --n) messages.push_back(message(n));
    Rig rig(messages);
    // Makes the chat a group of four before the search is opened.
    rig.service->setSummary([](ChatSummary& s) {
        s.isDirect = false;
        s.memberCount = 4;
    });
    rig.settle();
    rig.screen->list()->scrollToBottom();
    // The first page holds two of three matches and a token for the next page. The second repeats
    // $30 and adds $10, so the merged list must drop the repeat to arrive at $50, $30 and $10.
    FoundMessages first;
    first.messages = {message(50), message(30)};
    first.count = 3;
    first.next = QStringLiteral("t1");
    FoundMessages second;
    second.messages = {message(30), message(10)};
    rig.service->foundPages = {first, second};
    rig.find<QAbstractButton>("chat-search")->click();
    rig.settle();
    EXPECT_FALSE(rig.find<QWidget>("chat-header")->isVisible());
    EXPECT_TRUE(rig.find<QWidget>("chat-search-header")->isVisible());
    EXPECT_TRUE(rig.find<QWidget>("chat-search-bar")->isVisible());
    EXPECT_FALSE(rig.screen->input()->isVisible());
    auto* field = rig.find<QLineEdit>("chat-search-field");
    EXPECT_TRUE(field->hasFocus());
    // Typing alone sends nothing. The query goes out only after the user pauses, which the 900 ms
    // step provides, and the four typed letters cause one search, not four.
    QTest::keyClicks(field, QStringLiteral("text"));
    EXPECT_TRUE(rig.service->searches.empty());
    rig.clock->advance(900ms);
    rig.settle();
    ASSERT_EQ(rig.service->searches.size(), 1u);
    EXPECT_EQ(rig.service->searches[0].query, QStringLiteral("text"));
    auto* counter = rig.find<QLabel>("chat-search-count");
    EXPECT_EQ(counter->text(), QStringLiteral("1 of 3"));
    // The newest match is chosen at once and lit, while the other loaded matches are only marked
    // as hits. $31 lies beside a match without being one and must stay unmarked.
    EXPECT_EQ(rig.screen->list()->highlighted(), RowKey(QStringLiteral("$50")));
    EXPECT_TRUE(rig.screen->list()->searchHit(QStringLiteral("$30")));
    EXPECT_FALSE(rig.screen->list()->searchHit(QStringLiteral("$31")));
    // Up is an older match; at the last loaded one it pages in the next.
    rig.find<QAbstractButton>("chat-search-up")->click();
    rig.settle();
    EXPECT_EQ(counter->text(), QStringLiteral("2 of 3"));
    // The current match is now the last one loaded, $30, so the step needs the second page first.
    // The request must carry the token "t1" from the first page.
    rig.find<QAbstractButton>("chat-search-up")->click();
    rig.settle();
    ASSERT_EQ(rig.service->searches.size(), 2u);
    EXPECT_EQ(rig.service->searches[1].next, std::optional<QString>(QStringLiteral("t1")));
    EXPECT_EQ(counter->text(), QStringLiteral("3 of 3"));
    EXPECT_EQ(rig.screen->list()->highlighted(), RowKey(QStringLiteral("$10")));
    // All three matches are loaded and the oldest is current, and the second page brought no
    // further token. There is nothing older to go to, so the arrow is disabled.
    EXPECT_FALSE(rig.find<QAbstractButton>("chat-search-up")->isEnabled());
    // A click on the bar lists the results; a row goes to its message.
    auto* bar = rig.find<QWidget>("chat-search-bar");
    // Clicks the middle of the bar. The counter then changes from a position, "3 of 3", to a
    // total, "3 results", because the list of results has no single current place.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
    rig.settle();
    EXPECT_EQ(counter->text(), QStringLiteral("3 results"));
    auto* results = rig.find<ChatSearchList>("chat-search-results");
    ASSERT_TRUE(results->isVisible());
    // The row's rectangle is asked from the list itself, so the click does not depend on row
    // heights. Choosing $30 makes the counter return to a position, now the second of three.
    const auto row = results->rowRect(QStringLiteral("$30"));
    ASSERT_TRUE(row);
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, row->center());
    rig.settle();
    EXPECT_FALSE(results->isVisible());
    EXPECT_EQ(counter->text(), QStringLiteral("2 of 3"));
    EXPECT_EQ(rig.screen->list()->highlighted(), RowKey(QStringLiteral("$30")));
    // Escape in the field closes the search and forgets it.
    QTest::keyClick(field, Qt::Key_Escape);
    rig.settle();
    EXPECT_TRUE(rig.find<QWidget>("chat-header")->isVisible());
    EXPECT_FALSE(rig.find<QWidget>("chat-search-bar")->isVisible());
    EXPECT_TRUE(rig.screen->input()->isVisible());
    EXPECT_FALSE(rig.screen->list()->searchHit(QStringLiteral("$30")));
    // Closing forgets the results and not only the widgets. Otherwise hits of the old search would
    // still be marked when the chat is shown again.
    EXPECT_TRUE(rig.screen->searchController().found().empty());
    // The More menu and Ctrl+F open it again.
    rig.chatMenuAnswer = QStringLiteral("chatMenuSearch");
    rig.find<QAbstractButton>("chat-more")->click();
    rig.settle();
    EXPECT_TRUE(rig.screen->searchController().active());
    // Reopening starts with an empty field, even though the same QLineEdit held "text" when the
    // search was closed.
    EXPECT_TRUE(field->text().isEmpty());
}

TEST(ConversationScreen, ASearchTheServerRefusesShowsItsErrorWithNothingStuck) {
    // Runs the same steps for two errors, so that neither has a path that leaves the progress
    // indicator on.
    for (const ChatError error : {ChatError::rateLimited, ChatError::network}) {
        SCOPED_TRACE(chatErrorName(error).toStdString());
        Rig rig(MessageList{message(1)});
        rig.service->searchFails = error;
        rig.screen->openSearch();
        rig.screen->searchController().submit(QStringLiteral("x"));
        rig.settle();
        QString expected;
        {
            // Shows the same error on a throwaway label and reads the snack it gets. The test thus
            // compares with the app's own wording for the error instead of repeating it. The
            // braces end the label's life before the checks.
            QLabel probe;
            showChatError(&probe, error);
            expected = SnackHost::of(&probe)->current().value_or(QString());
        }
        EXPECT_EQ(SnackHost::of(rig.screen)->current(), expected);
        EXPECT_FALSE(rig.screen->searchController().loading());
        EXPECT_FALSE(rig.find<QWidget>("chat-search-progress")->isVisible());
        EXPECT_EQ(rig.find<QLabel>("chat-search-count")->text(), QString());
        // The next search goes out as usual.
        rig.service->searchFails.reset();
        rig.screen->searchController().submit(QStringLiteral("y"));
        rig.settle();
        EXPECT_EQ(rig.find<QLabel>("chat-search-count")->text(), QStringLiteral("No results"));
    }
}

TEST(ConversationScreen, TheHeadersStatusLineReadsATelegramGroupsInfo) {
    Rig rig(MessageList{message(1)});
    // The group's own info says 1250 members and the chat's row says 4. The two numbers differ so
    // that the check can tell which of them the header used.
    TelegramChatInfo info;
    info.memberCount = 1250;
    info.onlineCount = 3;
    rig.service->chatInfo = info;
    // Connected: the status line is the chat's, not the connection's.
    rig.service->session().connectionStatus().emit(ConnectionStatus::connected);
    rig.service->setSummary([](ChatSummary& s) {
        s.isDirect = false;
        s.network = ChatNetwork::telegram;
        s.memberCount = 4;
    });
    rig.settle();
    const AppLocalizations l10n = AppLocalizations::of(rig.screen);
    // The expected text is built by the same function from the same info, so the test checks the
    // source of the line and does not fix its wording.
    EXPECT_EQ(rig.find<QLabel>("chat-status")->text(), telegramChatSubtitle(l10n, info).value_or(QString()));
    EXPECT_EQ(rig.service->chatInfoAsked, 1);
    // Asked once, not on every change of the chat's row.
    rig.service->setSummary([](ChatSummary& s) { s.unreadCount = 2; });
    rig.settle();
    EXPECT_EQ(rig.service->chatInfoAsked, 1);
}

TEST(ConversationScreen, ATappedHashtagSearchesTheChatForIt) {
    Rig rig(MessageList{message(1)});
    // Opens the search and fills the field in one call. The cursor is expected at 5, the length of
    // "#trip", so that the user can go on typing after the tag.
    rig.screen->searchHashtag(QStringLiteral("#trip"));
    auto* field = rig.find<QLineEdit>("chat-search-field");
    EXPECT_TRUE(rig.screen->searchController().active());
    EXPECT_EQ(field->text(), QStringLiteral("#trip"));
    EXPECT_EQ(field->cursorPosition(), 5);
    // The search for a tapped tag goes out after the same pause as typed text, so the clock is
    // advanced before the request is looked for.
    rig.clock->advance(900ms);
    rig.settle();
    ASSERT_EQ(rig.service->searches.size(), 1u);
    EXPECT_EQ(rig.service->searches[0].query, QStringLiteral("#trip"));
    // With the search open another tag replaces the text.
    rig.screen->searchHashtag(QStringLiteral("#food"));
    EXPECT_EQ(field->text(), QStringLiteral("#food"));
    rig.clock->advance(900ms);
    rig.settle();
    ASSERT_EQ(rig.service->searches.size(), 2u);
    EXPECT_EQ(rig.service->searches[1].query, QStringLiteral("#food"));
}

TEST(ConversationScreen, ABlockedPartnersChatOffersUnblockingInsteadOfTheInput) {
    Rig rig(MessageList{message(1)});
    rig.service->setSummary([](ChatSummary& s) { s.partnerId = QStringLiteral("@ann:vantor.chat"); });
    // The set of blocked users comes from a stream of its own, separate from the chat's summary.
    // The screen has to match the partner's id from one with the list from the other.
    rig.service->blockedUsers->emit(std::set<QString>{QStringLiteral("@ann:vantor.chat")});
    rig.settle();
    auto* bar = rig.find<ReadOnlyBar>("unblock-bar");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(rig.screen->input()->isVisible());
    EXPECT_EQ(bar->shownText(), QStringLiteral("Unblock"));
    // A click asks the service to unblock. The test then emits the emptied list itself, and that
    // is when the bar is expected to give way to the input.
    bar->click();
    rig.settle();
    EXPECT_EQ(rig.service->unblocked,
              (std::vector<std::pair<QString, bool>>{{QStringLiteral("@ann:vantor.chat"), false}}));
    rig.service->blockedUsers->emit(std::set<QString>{});
    rig.settle();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(rig.screen->input()->isVisible());
}

// Checks the keys sent to the screen itself rather than to its field. Escape there undoes one
// thing at a time, the selection first and the reply second.
TEST(ConversationScreen, KeysScrollTheListAndEscapeLeavesSelectionThenTheReply) {
    MessageList messages;
    for (int n = 80; n >= 1; --n) messages.push_back(message(n));
    Rig rig(messages);
    auto* list = rig.screen->list();
    struct Step {
        Qt::Key key;
        double offset;
    };
    // Each press moves the list by 60, counted from the newest end: 60, 120, 60, 0. The last Down
    // is pressed at 0 and has to stay there, not go below.
    for (const Step s : {Step{Qt::Key_Up, 60}, Step{Qt::Key_Up, 120}, Step{Qt::Key_Down, 60}, Step{Qt::Key_Down, 0},
                         Step{Qt::Key_Down, 0}}) {
        QTest::keyClick(rig.screen, s.key);
        EXPECT_EQ(list->offset(), s.offset) << s.key;
    }
    // With 80 messages, newest first, index 3 is $77. The chosen message is a different one, $70,
    // so the reply and the selection are independent of each other.
    rig.screen->startReply(rig.service->messages[3]);
    rig.screen->toggleChosen(QStringLiteral("$70"));
    QTest::keyClick(rig.screen, Qt::Key_Escape);
    EXPECT_FALSE(rig.screen->selecting());
    EXPECT_TRUE(rig.screen->replyTo());
    QTest::keyClick(rig.screen, Qt::Key_Escape);
    EXPECT_FALSE(rig.screen->replyTo());
}

TEST(ConversationScreen, PinsBarShowsAndCyclesThePins) {
    Rig rig(MessageList{message(3), message(2), message(1)});
    EXPECT_FALSE(rig.find<QWidget>("pinned-bar")->isVisible());
    // Emits two pins, the newer one first. The bar is expected to react to the stream at once,
    // without a settle().
    rig.service->pins->emit(PinnedMessages{{message(3), message(1)}, true});
    EXPECT_TRUE(rig.find<QWidget>("pinned-bar")->isVisible());
    EXPECT_EQ(rig.screen->shownPin(), QStringLiteral("$3"));
    QTest::mouseClick(rig.find<QWidget>("pinned-bar"), Qt::LeftButton, {}, QPoint(80, 20));
    rig.settle();
    // The click goes to the pin that was shown when it was made, $3, and then moves the bar on to
    // $1 for the next click. Swapping these steps would jump to $1 and never light $3 here.
    EXPECT_EQ(rig.screen->list()->highlighted(), RowKey(QStringLiteral("$3")));
    EXPECT_EQ(rig.screen->shownPin(), QStringLiteral("$1"));
}

// The unpin has two moments: the bar changes immediately, while the service is told only when the
// undo snack has run out. Undoing within that time must leave no trace in the service.
TEST(ConversationScreen, TheMenusUnpinWaitsForItsUndoSnack) {
    Rig rig(MessageList{message(3), message(2), message(1)});
    rig.service->pins->emit(PinnedMessages{{message(3), message(1)}, true});
    rig.screen->act(message(3), MessageAction::unpin);
    rig.settle();
    EXPECT_EQ(rig.screen->shownPin(), QStringLiteral("$1")) << "the bar drops it at once";
    ASSERT_TRUE(UndoSnack::of(rig.screen));
    UndoSnack::of(rig.screen)->undo();
    rig.settle();
    EXPECT_EQ(rig.screen->shownPin(), QStringLiteral("$3"));
    // Still empty after the undo: the unpin was held back, not sent and then reversed.
    EXPECT_TRUE(rig.service->pinChanges.isEmpty());
    rig.screen->act(message(3), MessageAction::unpin);
    // Lets the second unpin's snack run its full time without an undo. Only now is the change
    // recorded, with "-" standing before the id of the unpinned message.
    rig.clock->advance(UndoSnack::kShown);
    rig.settle();
    EXPECT_EQ(rig.service->pinChanges, QStringList{QStringLiteral("-$3")});
}

// Records each call as one line of text in order, so a test can compare path, name and order with
// a single list. Both calls report success.
class FakeFileActions final : public DesktopFileActions {
public:
    QCoro::Task<bool> saveAs(QString path, QString name) override {
        done << QStringLiteral("save %1 as %2").arg(path, name);
        co_return true;
    }
    QCoro::Task<bool> copyImage(QString path) override {
        done << QStringLiteral("copy image %1").arg(path);
        co_return true;
    }
    QStringList done;
};

// Notes what it was asked to save before it returns the outcome chosen by ok. A failed save is
// therefore recorded as well, which lets a test count attempts and not just successes.
class FakeSaver final : public MediaSaver {
public:
    QCoro::Task<bool> save(QString path, std::optional<QString> type, QString name) override {
        saved << QStringLiteral("%1 %2 %3").arg(path, type.value_or(QString()), name);
        co_return ok;
    }
    // Sharing is declined both here and in canShare(), so the screen has saving as the only way
    // out with this fake.
    QCoro::Task<bool> share(QString, std::optional<QString>) override { co_return false; }
    bool canShare() const override { return false; }
    QStringList saved;
    bool ok = true;
};

// The Downloads folder of the XDG user dirs, inside a temporary home.
class DownloadsHere {
public:
    // Keeps the old XDG_CONFIG_HOME, writes a user-dirs.dirs file that names a Downloads folder in
    // the temporary directory, and then points the variable at it. On Linux Qt reads that file to
    // find the Downloads folder, so it must be complete before the variable changes.
    explicit DownloadsHere(const test::TempDir& dir) : saved_(qgetenv("XDG_CONFIG_HOME")) {
        QDir().mkpath(dir.file(QStringLiteral("config")));
        QFile dirs(dir.file(QStringLiteral("config/user-dirs.dirs")));
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write("XDG_DOWNLOAD_DIR=\"" + dir.file(QStringLiteral("Downloads")).toUtf8() + "\"\n");
        dirs.close();
        QDir().mkpath(dir.file(QStringLiteral("Downloads")));
        qputenv("XDG_CONFIG_HOME", dir.file(QStringLiteral("config")).toUtf8());
    }
    // The environment belongs to the whole process, so the old value is put back for the tests
    // that follow. qgetenv gives an empty value for a variable that was not set, and in that case
    // the variable is removed again.
    ~DownloadsHere() {
        if (saved_.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
        else qputenv("XDG_CONFIG_HOME", saved_);
    }

private:
    QByteArray saved_;
};

// Turns a plain test message into one with an attachment. The text is cleared so that no caption
// is left over, and the type is image/png for an image and application/pdf for any other kind.
ChatMessagePtr fileMessage(int n, MessageKind kind, const QString& name) {
    auto m = std::make_shared<ChatMessage>(*message(n));
    m->kind = kind;
    m->text.clear();
    Attachment a;
    a.name = name;
    a.mimeType = kind == MessageKind::image ? QStringLiteral("image/png") : QStringLiteral("application/pdf");
    m->attachment = a;
    return m;
}

// Each file and copy action of the desktop menu is offered for what it fits
// and reaches the clipboard, the file actions or the file manager.
TEST(ConversationScreen, TheMenusFileAndCopyActionsReachTheirTargets) {
    // The temporary directory is declared before the object that points the environment into it.
    // They are destroyed in reverse order, so the variable is restored before the folder goes.
    test::TempDir home;
    DownloadsHere downloads(home);
    const QString cached = home.file(QStringLiteral("cached-report.pdf"));
    {
        // The block ends the QFile's life, which closes the file and writes out its content before
        // anything tries to copy it.
        QFile f(cached);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4");
    }
    auto files = std::make_shared<FakeFileActions>();
    auto opener = std::make_shared<FakeOpener>();
    std::vector<Override> overrides;
    // The fakes are kept by their own type, so that done and shown can be read later, and are
    // passed on as pointers to the interface the provider deals in.
    overrides.push_back(desktopFileActionsProvider.overrideWithValue(std::shared_ptr<DesktopFileActions>(files)));
    overrides.push_back(fileOpenerProvider.overrideWithValue(std::shared_ptr<FileOpener>(opener)));
    // A contact message without an attachment. It allows copying a phone number and gives the file
    // actions a message they do not fit.
    auto contact = std::make_shared<ChatMessage>(*message(4));
    contact->kind = MessageKind::other;
    contact->contact = SharedContact{};
    contact->contact->phone = QStringLiteral("+44 20 7946 0958");
    Rig rig(MessageList{contact, fileMessage(3, MessageKind::image, QStringLiteral("cat.png")),
                        fileMessage(2, MessageKind::file, QStringLiteral("report.pdf")), message(1)},
            true, nullptr, std::move(overrides));
    // The service hands out this path for any download, which is why the image's copy below also
    // names the cached PDF.
    rig.service->downloadPath = cached;
    // Opens the menu of message n; when it offers the action, picks it.
    auto run = [&](int n, MessageAction action) {
        // The menu is opened up to twice. The first time without an answer shows what is offered,
        // and the second time, only if the action was offered, picks it. The result tells the
        // caller whether it was offered.
        ChatMessagePtr pressed;
        for (const auto& m : rig.service->messages)
            if (m->id == QStringLiteral("$%1").arg(n)) pressed = m;
        // Clears the answer of the previous run. If it stayed, this first opening would carry out
        // the old action again and disturb the records.
        rig.menuAnswer.reset();
        rig.screen->openMenu(pressed, QPoint());
        // A reference into rig.menus, read straight away. The second openMenu adds another entry,
        // which may move the stored menus, so the reference may not be used after that.
        const auto& offered = rig.menus.back();
        const bool shown = std::find(offered.begin(), offered.end(), action) != offered.end();
        if (!shown) return false;
        rig.menuAnswer = action;
        rig.screen->openMenu(pressed, QPoint());
        rig.settle();
        return true;
    };
    // Showing a file in its folder first puts a copy under Downloads. The copy is expected to keep
    // the cached file's name, cached-report.pdf, and not the attachment's name.
    const QString kept = home.file(QStringLiteral("Downloads/Tolm by Vantor/cached-report.pdf"));
    EXPECT_TRUE(run(2, MessageAction::copyFilename));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("report.pdf"));
    EXPECT_TRUE(run(4, MessageAction::copyPhone));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("+44 20 7946 0958"));
    EXPECT_TRUE(run(2, MessageAction::saveAs));
    EXPECT_TRUE(run(3, MessageAction::copyImage));
    EXPECT_FALSE(run(2, MessageAction::copyImage)) << "a file is no image";
    // Save As gets the downloaded path together with the attachment's name as a suggestion, while
    // copying an image needs the path alone. Only two lines are expected, since the refused
    // copyImage did nothing.
    EXPECT_EQ(files->done, (QStringList{QStringLiteral("save %1 as report.pdf").arg(cached),
                                        QStringLiteral("copy image %1").arg(cached)}));
    EXPECT_TRUE(run(2, MessageAction::showInFolder));
    EXPECT_EQ(opener->shown, QStringList{kept}) << "the copy in Downloads is what is shown";
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_FALSE(run(1, MessageAction::saveAs)) << "a text has no file";
    EXPECT_FALSE(run(2, MessageAction::cancelDownload)) << "nothing is on its way";
    // Goes through all the menus recorded so far, including those opened only to look. The four
    // actions need something these messages lack, so they may appear in none of them.
    for (const auto& offered : rig.menus)
        for (MessageAction never : {MessageAction::faveSticker, MessageAction::unfaveSticker,
                                    MessageAction::retractVote, MessageAction::copySelected})
            EXPECT_EQ(std::count(offered.begin(), offered.end(), never), 0);

    // A failed download tells its error and hands nothing on.
    files->done.clear();
    // Failing the download itself shows that the file actions are called only after it. The error
    // is told in a snack and no path is handed on.
    rig.service->downloadFails = true;
    run(2, MessageAction::saveAs);
    EXPECT_TRUE(files->done.isEmpty());
    EXPECT_TRUE(SnackHost::of(rig.screen)->current().has_value());
}

// A file on its way for Save As can be cancelled from the menu; the cancel
// ends quietly and hands nothing on.
TEST(ConversationScreen, ADownloadOnItsWayIsCancelledFromTheMenu) {
    auto files = std::make_shared<FakeFileActions>();
    std::vector<Override> overrides;
    overrides.push_back(desktopFileActionsProvider.overrideWithValue(std::shared_ptr<DesktopFileActions>(files)));
    Rig rig(MessageList{fileMessage(1, MessageKind::file, QStringLiteral("report.pdf"))}, true, nullptr,
            std::move(overrides));
    // Keeps the download unfinished, so that the second menu is opened while the file is still on
    // its way. Without this the cancel entry would have no moment to appear.
    rig.service->holdDownloads = true;
    rig.menuAnswer = MessageAction::saveAs;
    rig.screen->openMenu(rig.service->messages[0], QPoint());
    rig.settle();
    // One download is running before the cancel is chosen. If Save As had not started it, the rest
    // of the test would prove nothing.
    ASSERT_EQ(rig.service->downloads.size(), 1);
    rig.menuAnswer = MessageAction::cancelDownload;
    rig.screen->openMenu(rig.service->messages[0], QPoint());
    rig.settle();
    const auto& offered = rig.menus.back();
    EXPECT_NE(std::find(offered.begin(), offered.end(), MessageAction::cancelDownload), offered.end());
    EXPECT_EQ(rig.service->cancelledDownloads, QStringList{QStringLiteral("$1")});
    EXPECT_TRUE(files->done.isEmpty());
    EXPECT_FALSE(SnackHost::of(rig.screen)->current()) << "a cancel is the user's own: no notice";
    // Opened once more after the cancel. The entry must be gone, which shows that the screen
    // forgot the download and does not merely hide the result.
    rig.screen->openMenu(rig.service->messages[0], QPoint());
    const auto& after = rig.menus.back();
    EXPECT_EQ(std::find(after.begin(), after.end(), MessageAction::cancelDownload), after.end());
}

// An open chat left alone over midnight names its day rows anew: "Today"
// becomes "Yesterday" without a new message.
TEST(ConversationScreen, TheDayRowsAreNamedAgainWhenTheDayTurns) {
    Rig rig(MessageList{message(2), message(1)});
    MessageListView* list = rig.screen->list();
    EXPECT_EQ(list->labelsDay(), QDate(2026, 3, 5));
    // The clock starts on 5 March between 17:00 and 19:00: five hours later it is still that day,
    // and two hours after that it is the 6th. The two steps lie on either side of midnight.
    rig.clock->advance(std::chrono::hours(5));
    rig.settle();
    EXPECT_EQ(list->labelsDay(), QDate(2026, 3, 5));
    rig.clock->advance(std::chrono::hours(2));
    rig.settle();
    EXPECT_EQ(list->labelsDay(), QDate(2026, 3, 6));
    // And the night after.
    rig.clock->advance(std::chrono::hours(24));
    rig.settle();
    EXPECT_EQ(list->labelsDay(), QDate(2026, 3, 7));
}

// A link under the pointer is offered to copy in place of the text.
TEST(ConversationScreen, ALinkUnderThePointerIsCopied) {
    auto m = std::make_shared<ChatMessage>(*message(1));
    m->text = QStringLiteral("see https://example.org/a?b=1 now");
    Rig rig(MessageList{m});
    MessageListView* list = rig.screen->list();
    const auto rect = list->rowRect(QStringLiteral("$1"));
    ASSERT_TRUE(rect);
    std::optional<QPointF> onLink;
    // Looks for the link by asking the list what lies at points of a grid, 2 pixels apart
    // downwards and 3 across. The search stops at the first hit, so the test does not depend on
    // fonts or bubble widths.
    for (int y = int(rect->top()); y < int(rect->bottom()) && !onLink; y += 2)
        for (int x = 0; x < list->viewport()->width() && !onLink; x += 3)
            if (const auto hit = list->targetAt(QPointF(x, y)); hit && hit->second.scope == bubble::RowScope::link)
                onLink = QPointF(x, y);
    ASSERT_TRUE(onLink) << "the row paints its link";
    rig.menuAnswer = MessageAction::copyLink;
    // A real right click at the point that was found, since the menu has to learn from the
    // position that a link lies under the pointer.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, onLink->toPoint());
    rig.settle();
    ASSERT_EQ(rig.menus.size(), 1u);
    const auto& offered = rig.menus[0];
    EXPECT_NE(std::find(offered.begin(), offered.end(), MessageAction::copyLink), offered.end());
    // Copying the link takes the place of copying the text, so the plain copy entry must be absent
    // and not just come second.
    EXPECT_EQ(std::find(offered.begin(), offered.end(), MessageAction::copy), offered.end());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("https://example.org/a?b=1"));
}

// The phone's save puts the file where the saver keeps it and says so.
TEST(ConversationScreen, SavingOnThePhoneTellsWhereItWent) {
    auto saver = std::make_shared<FakeSaver>();
    std::vector<Override> overrides;
    overrides.push_back(mediaSaverProvider.overrideWithValue(std::shared_ptr<MediaSaver>(saver)));
    // Built with the phone look. The image comes first and the PDF second, because the wording of
    // the notice is checked for a photo and for a failed save of the other file.
    Rig rig(MessageList{fileMessage(2, MessageKind::image, QStringLiteral("cat.png")),
                        fileMessage(1, MessageKind::file, QStringLiteral("report.pdf"))},
            false, nullptr, std::move(overrides));
    rig.menuAnswer = MessageAction::save;
    rig.screen->openMenu(rig.service->messages[0], QPoint());
    rig.settle();
    EXPECT_EQ(SnackHost::of(rig.screen)->current(), QStringLiteral("Photo saved to gallery"));
    // From here on the saver reports failure. The second save must be told as failed and must not
    // repeat the success notice of the first.
    saver->ok = false;
    rig.screen->openMenu(rig.service->messages[1], QPoint());
    rig.settle();
    EXPECT_EQ(SnackHost::of(rig.screen)->current(), QStringLiteral("Could not save"));
    // Both attempts reached the saver, so the second notice comes from the saver's answer and not
    // from an earlier refusal by the screen.
    EXPECT_EQ(saver->saved.size(), 2);
}

// Chat info and the account screens are later screens: without them the
// header offers no info and the ended banner does not show.
TEST(ConversationScreen, ControlsWithoutTheirScreensAreNotShown) {
    Rig rig(MessageList{message(1)});
    // A bridged network is chosen because the ended banner does not apply to the own one. What
    // keeps the banner away here is only that no account opener was set.
    rig.service->setSummary([](ChatSummary& s) { s.network = ChatNetwork::telegram; });
    rig.settle();
    rig.screen->setLoginState(BridgeLoginState::ended);
    EXPECT_FALSE(rig.find<QWidget>("chat-banner")->isVisible());
    rig.find<QAbstractButton>("chat-more")->click();
    ASSERT_EQ(rig.chatMenus.size(), 1u);
    EXPECT_FALSE(rig.chatMenus[0].contains(QStringLiteral("chatMenuInfo")));
}

// Separates three tap results for file messages: download and open, withdraw a running upload, or
// do nothing. The same status gives different results depending on the part that was tapped.
TEST(ConversationScreen, ATapOnAFileMessageDownloadsAndOpensIt) {
    struct Case {
        const char* name;
        bubble::RowScope scope;
        MessageKind kind;
        MessageStatus status;
        bool opens;
        // Defaults to false, so the rows that do not withdraw a send can leave it out. Only a tap
        // on the file row of an unfinished upload sets it.
        bool withdrawn = false;
    };
    const Case cases[] = {
        {"the file row", bubble::RowScope::file, MessageKind::file, MessageStatus::sent, true},
        {"the body of a file message", bubble::RowScope::bubble, MessageKind::file, MessageStatus::read, true},
        {"the body of a text", bubble::RowScope::bubble, MessageKind::text, MessageStatus::sent, false},
        {"a file still uploading: its ring withdraws the send", bubble::RowScope::file, MessageKind::file,
         MessageStatus::sending, false, true},
        {"the body of a file still uploading", bubble::RowScope::bubble, MessageKind::file, MessageStatus::sending,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = std::make_shared<ChatMessage>(*message(2, false, c.status));
        m->kind = c.kind;
        auto opener = std::make_shared<FakeOpener>();
        std::vector<Override> overrides;
        overrides.push_back(fileOpenerProvider.overrideWithValue(std::shared_ptr<FileOpener>(opener)));
        Rig rig(MessageList{m, message(1)}, false, nullptr, std::move(overrides));
        bubble::RowTarget target;
        target.scope = c.scope;
        target.eventId = QStringLiteral("$2");
        // Emits the list's own signal with a made-up target. The test thereby checks what the
        // screen does with a tap, apart from how the list finds the part under a pointer.
        Q_EMIT rig.screen->list()->tapped(0, target);
        rig.settle();
        EXPECT_EQ(rig.service->downloads, c.opens ? QStringList{QStringLiteral("$2")} : QStringList{});
        // Opening needs both the path the service returned and the attachment's type, and it
        // happens once per tap. In the other rows neither a download nor an opening may be
        // recorded.
        EXPECT_EQ(opener->opened,
                  c.opens ? QStringList{QStringLiteral("/tmp/tolm-test/report.pdf application/pdf")} : QStringList{});
        EXPECT_EQ(rig.service->deleted, c.withdrawn ? QStringList{QStringLiteral("$2")} : QStringList{});
    }
}

// Follows one flight from the send to its landing in the phone look, and checks that the desktop
// look starts none. In either look the message is sent exactly once.
TEST(ConversationScreen, ThePhoneLookFliesTheSentTextIntoItsRow) {
    struct Case {
        const char* name;
        bool desktop;
        bool reply;
        bool flies;
    };
    const Case cases[] = {
        {"phone look", false, false, true},
        {"phone look, a reply", false, true, true},
        {"desktop look: no flight", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(MessageList{message(2), message(1)}, c.desktop);
        MessageFlight& flight = rig.screen->flight();
        std::vector<double> shown;
        // Collects the visibility values the flight gives for the field's text. They must fall
        // below 1 during the flight and be back at 1 when it ends.
        Subscription watching = flight.shown().listen([&](const double& v) { shown.push_back(v); });
        if (c.reply) rig.screen->startReply(rig.service->messages[0]);
        rig.type(QStringLiteral("hello there"));
        ASSERT_EQ(rig.service->sent.size(), 1u) << "one send, whoever launched the flight";
        if (!c.flies) {
            EXPECT_FALSE(flight.running());
            continue;
        }
        // The list took the run with the new row's motion and hides the row.
        const std::shared_ptr<FlightRun> run = flight.running();
        ASSERT_TRUE(run);
        EXPECT_TRUE(run->taken());
        EXPECT_TRUE(run->draws());
        const QString newId = rig.service->messages.front()->id;
        // The new row stays hidden while the flying text stands in for it. Showing both would draw
        // the same message twice.
        EXPECT_EQ(rig.screen->list()->flightHidden(), std::optional<RowKey>(newId));
        // The list gives the landing geometry: from the field into the row's bubble.
        const Flight* landing = run->flightNow();
        ASSERT_NE(landing, nullptr);
        EXPECT_GT(landing->from.top(), landing->to.top()) << "the field is below the new row";
        EXPECT_LT(shown.back(), 1.0) << "the field's text fades while it flies";
        // The batch's 250 ms end lands the flight and shows the row.
        for (int i = 0; i < 20; ++i) rig.clock->advance(16ms);
        rig.settle();
        EXPECT_TRUE(run->closed());
        EXPECT_TRUE(run->flew());
        EXPECT_FALSE(flight.running());
        EXPECT_FALSE(rig.screen->list()->flightHidden());
        EXPECT_EQ(shown.back(), 1.0);
    }
}

// With the list scrolled up by 400 the newest end is out of view, so the new row offers no place
// to land. The send itself must go through all the same, and no row may stay hidden.
TEST(ConversationScreen, AnOwnRowThatArrivesWhileReadingHistorySkipsTheFlight) {
    MessageList many;
    for (int n = 60; n >= 1; --n) many.push_back(message(n));
    Rig rig(many, false);
    rig.screen->list()->scrollBy(-400);
    rig.settle();
    ASSERT_FALSE(rig.screen->list()->nearBottom());
    rig.type(QStringLiteral("from above"));
    ASSERT_EQ(rig.service->sent.size(), 1u);
    EXPECT_FALSE(rig.screen->flight().running()) << "no row to land in: the run ends at once";
    EXPECT_FALSE(rig.screen->list()->flightHidden());
}

// ---- chat-level commands

TEST(ConversationScreen, TheChatMenuMutesUnmutesAndTellsIt) {
    Rig rig(MessageList{message(1)});
    QStringList infos;
    // The opener is set before the first menu is asked for, because the info entry in the expected
    // list depends on it.
    rig.screen->onInfo = [&infos](const QString& id) { infos << id; };
    rig.chatMenuAnswer = QStringLiteral("chatMenuMute");
    rig.find<QAbstractButton>("chat-more")->click();
    rig.settle();
    ASSERT_EQ(rig.chatMenus.size(), 1u);
    EXPECT_EQ(rig.chatMenus[0], (QStringList{QStringLiteral("chatMenuSearch"), QStringLiteral("chatMenuInfo"),
                                             QStringLiteral("chatMenuMute"), QStringLiteral("chatMenuClear"),
                                             QStringLiteral("chatMenuDelete")}));
    EXPECT_EQ(rig.muteAsked, 1) << "muting asks for how long";
    EXPECT_EQ(rig.service->mutes, QStringList{QStringLiteral("mute")});
    EXPECT_EQ(SnackHost::of(rig.screen)->current(), QStringLiteral("Notifications muted"));

    // A dismissed sheet mutes nothing.
    rig.muteAnswer.reset();
    rig.find<QAbstractButton>("chat-more")->click();
    rig.settle();
    EXPECT_EQ(rig.muteAsked, 2);
    EXPECT_EQ(rig.service->mutes, QStringList{QStringLiteral("mute")});
    // Drops the menu recorded for the dismissed sheet, so that the next one lands at index 1 and
    // the comparison below reads the right entry.
    rig.chatMenus.pop_back();

    // A muted group offers unmuting and leaving; the notice replaces the last.
    rig.service->setSummary([](ChatSummary& s) {
        s.isMuted = true;
        s.isDirect = false;
    });
    rig.settle();
    rig.chatMenuAnswer = QStringLiteral("chatMenuUnmute");
    rig.find<QAbstractButton>("chat-more")->click();
    rig.settle();
    EXPECT_EQ(rig.chatMenus[1], (QStringList{QStringLiteral("chatMenuSearch"), QStringLiteral("chatMenuInfo"),
                                             QStringLiteral("chatMenuUnmute"), QStringLiteral("chatMenuClear"),
                                             QStringLiteral("chatMenuLeave")}));
    EXPECT_EQ(rig.service->mutes, (QStringList{QStringLiteral("mute"), QStringLiteral("unmute")}));
    EXPECT_EQ(SnackHost::of(rig.screen)->current(), QStringLiteral("Notifications unmuted"));

    // A period and a failure: the failure shows its error, not the notice.
    test::run(rig.screen->mute(MuteChoice{MuteChoice::Kind::forPeriod, std::chrono::hours(8)}));
    EXPECT_EQ(rig.service->mutes.back(), QStringLiteral("for 28800000"));
    EXPECT_EQ(SnackHost::of(rig.screen)->current(), QStringLiteral("Notifications muted for 8 hours"));

    rig.chatMenuAnswer = QStringLiteral("chatMenuInfo");
    rig.find<QAbstractButton>("chat-more")->click();
    EXPECT_EQ(infos, QStringList{kChat});
}

// The chat header mutes as the chat list does: through the service's whole
// mute, with the chat's one-to-one flag.
TEST(ConversationScreen, TheChatMenuMutesThroughTheWholeMute) {
    // Mutes once as a one-to-one chat and unmutes once as a group. The recorded flag must be true
    // the first time and false the second, so it has to be taken from the chat's state at the time
    // of the call.
    Rig rig(MessageList{message(1)});
    rig.chatMenuAnswer = QStringLiteral("chatMenuMute");
    rig.muteAnswer = MuteChoice{MuteChoice::Kind::forever};
    rig.find<QAbstractButton>("chat-more")->click();
    rig.settle();
    rig.service->setSummary([](ChatSummary& s) {
        s.isMuted = true;
        s.isDirect = false;
    });
    rig.settle();
    rig.chatMenuAnswer = QStringLiteral("chatMenuUnmute");
    rig.find<QAbstractButton>("chat-more")->click();
    rig.settle();
    const bool direct = true;  // the rig's chat starts one-to-one
    EXPECT_EQ(rig.service->wholeMutes,
              (std::vector<std::tuple<QString, MuteChoice, bool>>{{kChat, MuteChoice{MuteChoice::Kind::forever}, direct},
                                                                  {kChat, MuteChoice{MuteChoice::Kind::unmute}, false}}));
}

// The page sets the opener after the screen is made, when the chat may
// already be known: the header offers the info once the screen shows.
TEST(ConversationScreen, TheHeaderOffersInfoWhenTheOpenerCameAfterTheChat) {
    // Checks the order in which a page may set things up. The info button is hidden at first, the
    // opener is set while the screen is hidden, and showing the screen has to bring the button.
    Rig rig(MessageList{message(1)});
    rig.settle();
    ASSERT_FALSE(rig.find<QWidget>("chat-info")->isVisible()) << "no opener yet";
    rig.screen->hide();
    rig.screen->onInfo = [](const QString&) {};
    rig.screen->show();
    rig.settle();
    EXPECT_TRUE(rig.find<QWidget>("chat-info")->isVisible());
}

TEST(ConversationScreen, TheSavedChatOffersNoInfo) {
    Rig rig(MessageList{message(1)});
    // An opener is present here, so its absence cannot be what removes the info entry. The saved
    // chat has to leave it out for its own reason.
    rig.screen->onInfo = [](const QString&) {};
    rig.service->setSummary([](ChatSummary& s) { s.isSaved = true; });
    rig.settle();
    // The saved messages show no More button; its menu, asked all the same, no info.
    EXPECT_FALSE(rig.find<QWidget>("chat-more")->isVisible());
    // Opens the menu directly, because the button that normally does it is hidden in this chat.
    rig.screen->openChatMenu(QPoint());
    ASSERT_EQ(rig.chatMenus.size(), 1u);
    EXPECT_FALSE(rig.chatMenus[0].contains(QStringLiteral("chatMenuInfo")));
}

// The chat menu offers clearing where a chat can be cleared and deleting
// where it can be deleted.
TEST(ConversationScreen, TheChatMenuOffersClearingAndDeletingWhereTheyWork) {
    // Moves one screen through three kinds of chat: saved, direct and a topic of a forum. The
    // controls have to follow each change of the summary, not just the kind the chat had when it
    // opened.
    Rig rig(MessageList{message(1)});
    rig.service->setSummary([](ChatSummary& s) { s.isSaved = true; });
    rig.settle();
    EXPECT_FALSE(rig.find<QWidget>("chat-more")->isVisible()) << "the saved chat has no menu to delete it from";
    rig.service->setSummary([](ChatSummary& s) { s.isSaved = false; });
    rig.settle();
    rig.find<QAbstractButton>("chat-more")->click();
    ASSERT_EQ(rig.chatMenus.size(), 1u);
    EXPECT_TRUE(rig.chatMenus[0].contains(QStringLiteral("chatMenuClear")));
    EXPECT_TRUE(rig.chatMenus[0].contains(QStringLiteral("chatMenuDelete")));
    // A topic belongs to a larger chat, marked by forumId. Its history cannot be cleared on its
    // own here, but it can still be left.
    rig.service->setSummary([](ChatSummary& s) {
        s.isSaved = false;
        s.isDirect = false;
        s.network = ChatNetwork::telegram;
        s.forumId = QStringLiteral("!forum:vantor.chat");
    });
    rig.settle();
    rig.find<QAbstractButton>("chat-more")->click();
    ASSERT_EQ(rig.chatMenus.size(), 2u);
    EXPECT_FALSE(rig.chatMenus[1].contains(QStringLiteral("chatMenuClear"))) << "a forum's topic";
    EXPECT_TRUE(rig.chatMenus[1].contains(QStringLiteral("chatMenuLeave")));
}

// Clearing from the chat menu: asked first, cleared as agreed, told when the
// service cleared; a failure shows its error.
TEST(ConversationScreen, ClearingTheHistoryAsksClearsAndTellsIt) {
    // No answer is set for the first round, which stands for a cancelled question. The question is
    // counted, yet nothing reaches the service.
    Rig rig(MessageList{message(1)});
    rig.chatMenuAnswer = QStringLiteral("chatMenuClear");
    rig.find<QAbstractButton>("chat-more")->click();
    rig.settle();
    EXPECT_EQ(rig.clearAsked, 1);
    EXPECT_TRUE(rig.service->clears.isEmpty()) << "cancelled";

    rig.clearAnswer = HistoryClearing{true};
    rig.find<QAbstractButton>("chat-more")->click();
    rig.settle();
    EXPECT_EQ(rig.service->clears, QStringList{kChat + QStringLiteral(" true")});
    EXPECT_EQ(SnackHost::of(rig.screen)->current(), QStringLiteral("History cleared"));
    // Removes the success notice. Without this the later check that the notice is not shown would
    // be reading the one left from here.
    SnackHost::of(rig.screen)->next();

    // Nothing cleared (signed out, no bridge answer): nothing said.
    rig.service->clearAnswer = false;
    test::run(rig.screen->clearHistory());
    EXPECT_EQ(rig.service->clears.size(), 2);
    EXPECT_NE(SnackHost::of(rig.screen)->current(), QStringLiteral("History cleared"));

    rig.service->failNext(ChatError::network);
    test::run(rig.screen->clearHistory());
    EXPECT_EQ(SnackHost::of(rig.screen)->current(),
              chatErrorText(AppLocalizations::forLanguageTag(u"en"), ChatError::network));
}

// A chat where the user may not post shows a mute switch in place of the input. Its label and its
// action both depend on isMuted from the summary.
TEST(ConversationScreen, WithoutTheSendRightTheReadOnlyBarTogglesTheMute) {
    Rig rig(MessageList{message(1)});
    rig.service->setSummary([](ChatSummary& s) {
        s.canSend = false;
        s.isDirect = false;
    });
    rig.settle();
    auto* bar = rig.find<QPushButton>("read-only-bar");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(rig.screen->input()->isVisible());
    EXPECT_EQ(bar->text(), QStringLiteral("Mute"));
    bar->click();
    rig.settle();
    EXPECT_EQ(rig.service->mutes, QStringList{QStringLiteral("mute")});
    // The label is expected to change with the summary, so the test reports the mute back this way
    // after the click. The next click then has to unmute.
    rig.service->setSummary([](ChatSummary& s) { s.isMuted = true; });
    rig.settle();
    EXPECT_EQ(bar->text(), QStringLiteral("Unmute"));
    bar->click();
    rig.settle();
    EXPECT_EQ(rig.service->mutes.back(), QStringLiteral("unmute"));

    // Choosing messages swaps the bar for the selection bar.
    rig.screen->toggleChosen(QStringLiteral("$1"));
    EXPECT_FALSE(bar->isVisible());
    rig.screen->clearChosen();
    EXPECT_TRUE(bar->isVisible());
}

// Being encrypted takes precedence over lacking the send right. The bar that explains it stays in
// both states, and the one that toggles the mute must not appear beside it.
TEST(ConversationScreen, AnEncryptedChatSaysItCannotBeWrittenToInPlaceOfTheInput) {
    Rig rig(MessageList{message(1)});
    rig.service->setSummary([](ChatSummary& s) { s.isEncrypted = true; });
    rig.settle();
    auto* bar = rig.find<ReadOnlyBar>("encrypted-bar");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(rig.screen->input()->isVisible());
    EXPECT_FALSE(rig.find<QPushButton>("read-only-bar")->isVisible());
    EXPECT_EQ(bar->shownText(), QStringLiteral("This chat is encrypted and can't be written to from this app"));
    // A tap is no mute switch.
    bar->click();
    rig.settle();
    EXPECT_TRUE(rig.service->mutes.isEmpty());
    // Without the send right as well it still says why.
    rig.service->setSummary([](ChatSummary& s) { s.canSend = false; });
    rig.settle();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(rig.find<QPushButton>("read-only-bar")->isVisible());
    rig.service->setSummary([](ChatSummary& s) {
        s.isEncrypted = false;
        s.canSend = true;
    });
    rig.settle();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(rig.screen->input()->isVisible());
}

TEST(ConversationScreen, DeletingTheChatClosesWithoutTheGoneNotice) {
    Rig rig(MessageList{message(1)});
    QSignalSpy closed(rig.screen, &ConversationScreen::closed);
    // Cancelled: nothing happens.
    test::run(rig.screen->deleteChat());
    EXPECT_EQ(rig.deleteChatAsked, 1);
    EXPECT_TRUE(rig.service->chatDeletions.isEmpty());

    // A failed deletion leaves the screen open; a later disappearance still
    // closes it with the notice.
    rig.deleteChatAnswer = false;
    rig.service->failNext(ChatError::network);
    test::run(rig.screen->deleteChat());
    EXPECT_EQ(closed.count(), 0);
    // The closing flag has to be taken back after a failed deletion. If it stayed set, a later
    // disappearance of the chat would be mistaken for the user's own deletion.
    EXPECT_FALSE(rig.screen->closing());

    test::run(rig.screen->deleteChat());
    EXPECT_EQ(rig.service->chatDeletions, QStringList{QStringLiteral("delete ") + kChat});
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(rig.screen->closing());
    // The server's report of the deletion arrives after the screen has closed itself. It may
    // neither close the screen a second time nor tell the user that the chat they just deleted is
    // gone.
    rig.service->gone.emit(kChat);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_NE(SnackHost::of(rig.screen)->current(), QStringLiteral("This chat no longer exists"));
}

// The counterpart of the previous test: the deletion failed, so the chat's later disappearance
// comes from elsewhere and has to be told.
TEST(ConversationScreen, AFailedDeletionThenTheChatGoingClosesWithTheNotice) {
    Rig rig(MessageList{message(1)});
    QSignalSpy closed(rig.screen, &ConversationScreen::closed);
    rig.deleteChatAnswer = false;
    rig.service->failNext(ChatError::network);
    test::run(rig.screen->deleteChat());
    // Takes the error of the failed deletion off the screen, so that the notice checked at the end
    // can become the current snack.
    SnackHost::of(rig.screen)->next();  // the error's snack
    rig.service->gone.emit(kChat);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(SnackHost::of(rig.screen)->current(), QStringLiteral("This chat no longer exists"));
}

TEST(ConversationScreen, ABridgedDirectChatIsDeletedForBothWhenAsked) {
    Rig rig(MessageList{message(1)});
    rig.service->setSummary([](ChatSummary& s) { s.network = ChatNetwork::telegram; });
    rig.settle();
    // The answer true asks to delete for both sides, recorded as the 1 after the chat's id. A
    // bridged chat takes another route in the service, which the word "bridged" marks.
    rig.deleteChatAnswer = true;
    test::run(rig.screen->deleteChat());
    EXPECT_EQ(rig.service->chatDeletions, QStringList{QStringLiteral("bridged %1 1").arg(kChat)});
}

// ---- the bottom: the bot keyboard and the banner

ChatMessagePtr keyboardMessage(int n, int rows, bool oneTime) {
    // Builds a message with a reply keyboard of one key per row, labelled "Option 0", "Option 1"
    // and so on. Each key carries its row number, and the tests find its button by row and column,
    // such as bot-key-1-0.
    auto m = std::make_shared<ChatMessage>(*message(n));
    TelegramMarkup markup;
    markup.oneTime = oneTime;
    for (int r = 0; r < rows; ++r) {
        TelegramButton key{QStringLiteral("Option %1").arg(r)};
        key.row = r;
        markup.rows.push_back({key});
    }
    m->markup = markup;
    return m;
}

TEST(ConversationScreen, AReplyKeyOtherThanPlainTextDoesNotUseUpItsKeyboard) {
    auto keys = keyboardMessage(2, 2, true);
    // Works on a copy whose second key asks for the user's contact. The first key stays plain
    // text, so the keyboard as a whole is still an ordinary one-time keyboard.
    auto edited = std::make_shared<ChatMessage>(*keys);
    edited->markup->rows[1][0].kind = TelegramButtonKind::requestContact;
    Rig rig(MessageList{edited, message(1)});
    rig.service->setSummary([](ChatSummary& s) { s.network = ChatNetwork::telegram; });
    rig.settle();
    rig.find<QPushButton>("bot-key-1-0")->click();
    rig.settle();
    // The bots' requests take it: nothing is sent, and a one-time keyboard
    // is not used up by it.
    EXPECT_TRUE(rig.service->sent.empty());
    EXPECT_TRUE(rig.screen->replyKeyboard());
}

// The same message is looked at before and after the chat becomes a Telegram chat. The markup is
// there from the start, so the network alone decides whether its button is drawn.
TEST(ConversationScreen, InlineKeyboardsDrawUnderBubblesOnlyInTelegramChats) {
    auto keyed = std::make_shared<ChatMessage>(*message(1));
    TelegramMarkup markup;
    markup.inlineKeyboard = true;
    TelegramButton key{QStringLiteral("Refresh")};
    // Only the column is set, and the row keeps its starting value. The part's name,
    // tg-button-0-1, is made of the row and then the column, so this proves that the two are not
    // swapped.
    key.column = 1;
    markup.rows.push_back({key});
    keyed->markup = markup;
    Rig rig(MessageList{keyed});
    EXPECT_FALSE(rig.screen->list()->partRect(keyed->id, QStringLiteral("tg-button-0-1")));
    rig.service->setSummary([](ChatSummary& s) { s.network = ChatNetwork::telegram; });
    rig.settle();
    const auto shown = rig.screen->list()->partRect(keyed->id, QStringLiteral("tg-button-0-1"));
    ASSERT_TRUE(shown);
    const auto bubble = rig.screen->list()->partRect(keyed->id, QStringLiteral("bubble"));
    ASSERT_TRUE(bubble);
    EXPECT_GE(shown->top(), bubble->bottom());
}

TEST(ConversationScreen, TheReplyKeyboardScrollsWhenItHasMoreRowsThanItsRoom) {
    Rig rig(MessageList{keyboardMessage(1, 12, false)});
    rig.service->setSummary([](ChatSummary& s) { s.network = ChatNetwork::telegram; });
    rig.settle();
    auto* keyboard = rig.find<BotKeyboardView>("bot-keyboard");
    ASSERT_TRUE(keyboard);
    ASSERT_TRUE(keyboard->isVisible());
    // Cut to the keyboard's room (200 with nothing remembered); the rest scrolls.
    EXPECT_EQ(keyboard->height(), 200);
    EXPECT_GT(keyboard->linesHeight(), keyboard->height());
    EXPECT_GT(keyboard->scroller()->verticalScrollBar()->maximum(), 0);
    // The last row's button exists even though it lies outside the visible part, since the rows
    // are scrolled and not left out.
    EXPECT_TRUE(rig.find<QPushButton>("bot-key-11-0"));
}

TEST(ConversationScreen, AReplyKeyboardShowsSendsAndGoesWhenUsedOnce) {
    Rig rig(MessageList{keyboardMessage(2, 3, true), message(1)});
    rig.service->setSummary([](ChatSummary& s) {
        s.network = ChatNetwork::telegram;
        s.isDirect = false;
    });
    rig.settle();
    auto* keyboard = rig.find<QWidget>("bot-keyboard");
    ASSERT_TRUE(keyboard);
    EXPECT_TRUE(keyboard->isVisible());
    EXPECT_TRUE(rig.screen->botKeyboardShown());
    // Three rows under nothing remembered (200 high): the rows, their gaps and the room around.
    const auto& bot = kConversationMetrics.botKeyboard;
    // Three rows have two gaps between them, plus the padding around the whole. The result must
    // lie below the limit of 200, or the height would be cut and this sum would not match.
    const double threeRows = 3 * bot.row + 2 * bot.gap + bot.pad;
    EXPECT_EQ(rig.screen->botKeyboardHeightNow(), threeRows);
    EXPECT_EQ(keyboard->height(), int(threeRows));
    auto* toggle = rig.find<QPushButton>("bot-keyboard-button");
    // The toggle names what it will switch to, not what is shown. While the bot's keyboard is open
    // it offers the usual one, and after a click it offers the bot's again.
    EXPECT_EQ(toggle->text(), QStringLiteral("Show keyboard"));

    // Hidden and shown again by its button.
    toggle->click();
    EXPECT_FALSE(keyboard->isVisible());
    EXPECT_EQ(toggle->text(), QStringLiteral("Bot keyboard"));
    toggle->click();
    EXPECT_TRUE(keyboard->isVisible());

    // A plain key in a group answers the keyboard's message; once used, a
    // one-time keyboard goes.
    rig.find<QPushButton>("bot-key-1-0")->click();
    rig.settle();
    ASSERT_EQ(rig.service->sent.size(), 1u);
    // The chat was made a group above, so the key's text has to be a reply to the keyboard's
    // message; otherwise the bot could not tell which keyboard was used.
    EXPECT_EQ(rig.service->sent[0].replyToId, QStringLiteral("$2"));
    EXPECT_EQ(rig.service->messages.front()->text, QStringLiteral("Option 1"));
    EXPECT_FALSE(rig.screen->replyKeyboard());
    EXPECT_FALSE(keyboard->isVisible());
    EXPECT_FALSE(toggle->isVisible());
}

TEST(ConversationScreen, ANewKeyboardShowsItselfAndADirectChatsKeyAnswersNothing) {
    Rig rig(MessageList{keyboardMessage(1, 2, false)});
    rig.service->setSummary([](ChatSummary& s) { s.network = ChatNetwork::telegram; });
    rig.settle();
    // The user hides the first keyboard. That choice holds only for this keyboard, and the new one
    // that arrives next must show itself again.
    rig.screen->toggleBotKeyboard();
    EXPECT_FALSE(rig.screen->botKeyboardShown());
    rig.service->messages.insert(rig.service->messages.begin(), keyboardMessage(2, 1, false));
    rig.service->publish();
    rig.settle();
    EXPECT_TRUE(rig.screen->botKeyboardShown());
    rig.find<QPushButton>("bot-key-0-0")->click();
    rig.settle();
    ASSERT_EQ(rig.service->sent.size(), 1u);
    // In a direct chat the same press carries no reply target, because only one partner can be
    // meant. This is the opposite of the group case in the test above.
    EXPECT_EQ(rig.service->sent[0].replyToId, std::nullopt);
    // A persistent keyboard stays.
    EXPECT_TRUE(rig.screen->botKeyboardShown());
}

// Checks the two conditions separately: first a keyboard in a chat that is not Telegram's, then a
// Telegram chat without the right to post.
TEST(ConversationScreen, KeyboardsOutsideTelegramOrWithoutTheRightShowNothing) {
    Rig rig(MessageList{keyboardMessage(1, 2, false)});
    EXPECT_FALSE(rig.screen->replyKeyboard());
    rig.service->setSummary([](ChatSummary& s) {
        s.network = ChatNetwork::telegram;
        s.canSend = false;
    });
    rig.settle();
    EXPECT_FALSE(rig.screen->replyKeyboard());
    EXPECT_FALSE(rig.find<QWidget>("bot-keyboard")->isVisible());
}

TEST(ConversationScreen, TheEndedBannerShowsForABridgedLoginThatEnded) {
    Rig rig(MessageList{message(1)});
    std::vector<ChatNetwork> accounts;
    // With an account opener set the banner is allowed to appear, in contrast to the earlier test
    // without one. It also records which network the banner's click asks for.
    rig.screen->onAccount = [&accounts](ChatNetwork network) { accounts.push_back(network); };
    auto* banner = rig.find<EndedBanner>("chat-banner");
    ASSERT_TRUE(banner);
    // The own network has no bridge login.
    rig.screen->setLoginState(BridgeLoginState::ended);
    EXPECT_FALSE(banner->isVisible());
    // The login state was set before the network changed and is not set again. The banner must
    // appear from the two together, whichever came last.
    rig.service->setSummary([](ChatSummary& s) { s.network = ChatNetwork::whatsapp; });
    rig.settle();
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text(), QStringLiteral("WhatsApp is disconnected. Reconnect"));
    rig.screen->setLoginState(BridgeLoginState::phoneOffline);
    EXPECT_EQ(banner->text(), QStringLiteral("Open WhatsApp on your phone, or the link will end"));
    // The object name is the same for all networks. The recorded account shows that the click goes
    // to the chat's own network, WhatsApp here.
    QTest::mouseClick(rig.find<QWidget>("telegram-ended-banner"), Qt::LeftButton);
    EXPECT_EQ(accounts, std::vector<ChatNetwork>{ChatNetwork::whatsapp});
    rig.screen->setLoginState(BridgeLoginState::connected);
    EXPECT_FALSE(banner->isVisible());
}

TEST(ConversationScreen, ThePhoneLookVeilsTheRowsUnderItsBars) {
    Rig phone(MessageList{message(1)}, false);
    auto* top = phone.find<QWidget>("chat-top-veil");
    auto* bottom = phone.find<QWidget>("chat-bottom-veil");
    ASSERT_TRUE(top);
    ASSERT_TRUE(bottom);
    phone.settle();
    const QRect list = phone.screen->list()->geometry();
    // Each reaches past its bar over the rows, under the header and above the input.
    const auto& veil = kConversationMetrics.veil;
    // QRect::bottom() is the last row inside, so adding 1 gives the true lower edge. The veil ends
    // belowHeader pixels below the top of the list, covering the rows that slide under the header.
    EXPECT_EQ(top->geometry().bottom() + 1, list.top() + veil.belowHeader);
    // Measured the same way from the list's lower edge: the veil starts aboveBar plus fade above
    // it, so rows fade out before they reach the bar.
    EXPECT_EQ(bottom->geometry().top(), list.bottom() + 1 - (veil.aboveBar + veil.fade));
    // The veils lie over the rows, so they have to let the pointer through. Otherwise messages
    // under them could not be tapped.
    EXPECT_TRUE(top->testAttribute(Qt::WA_TransparentForMouseEvents));

    Rig desktop(MessageList{message(1)}, true);
    EXPECT_FALSE(desktop.find<QWidget>("chat-top-veil"));
    // Without veils the list needs no extra room at its bottom, so the desktop look reports 0.
    EXPECT_EQ(desktop.screen->bottomRoom(), 0);
}

// Counts the times a widget is put on top of its siblings.
class RaiseCounter final : public QObject {
public:
    int raised = 0;

protected:
    // Counts Qt's ZOrderChange events for the watched widget and passes all events on unchanged,
    // so watching does not alter how the widget behaves.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ZOrderChange) ++raised;
        return QObject::eventFilter(watched, event);
    }
};

TEST(ConversationScreen, ASyncThatChangesNoBarLeavesTheVeilsBe) {
    Rig phone(MessageList{message(1)}, false);
    auto* top = phone.find<QWidget>("chat-top-veil");
    ASSERT_TRUE(top);
    RaiseCounter counter;
    // Attached only after the screen is set up, so that raises during construction are not counted
    // against the syncs that follow.
    top->installEventFilter(&counter);
    // Three syncs, each with a new message and a changed unread count. Neither moves a bar, so
    // raising the veils again would be wasted work on each incoming message.
    for (int n = 2; n < 5; ++n) {
        phone.service->messages.insert(phone.service->messages.begin(), message(n));
        phone.service->publish();
        phone.service->setSummary([n](ChatSummary& s) { s.unreadCount = n; });
        phone.settle();
    }
    EXPECT_EQ(counter.raised, 0);

    // A bar that comes or goes moves the list, and the veils follow it.
    phone.screen->startReply(phone.service->messages[0]);
    phone.settle();
    const QRect list = phone.screen->list()->geometry();
    const auto& veil = kConversationMetrics.veil;
    EXPECT_EQ(top->geometry().bottom() + 1, list.top() + veil.belowHeader);
    auto* bottom = phone.find<QWidget>("chat-bottom-veil");
    EXPECT_EQ(bottom->geometry().top(), list.bottom() + 1 - (veil.aboveBar + veil.fade));
}

// ---- files from the desktop

std::vector<DesktopFile> photos(int count) {
    // The paths point nowhere, and the files are not needed: what kind of file each one is follows
    // from the name ending in .jpg.
    std::vector<DesktopFile> out;
    for (int i = 0; i < count; ++i) out.push_back(DesktopFile::of(QStringLiteral("/nowhere/photo-%1.jpg").arg(i)));
    return out;
}

TEST(ConversationScreen, DroppedPhotosGoInAlbumsOfTenWithTheCaptionAndReplyOnTheFirst) {
    Rig rig(MessageList{message(2), message(1)});
    rig.screen->startReply(rig.service->messages[0]);
    // Stands in for the send-files box. The values after the files are whether to group them,
    // whether to send them as documents, and the caption.
    rig.box = [](std::vector<DesktopFile> files, bool, QString) {
        return SendFilesChoice{std::move(files), true, false, QStringLiteral("Trip")};
    };
    test::run(rig.screen->sendDesktopFiles(photos(12)));
    ASSERT_EQ(rig.service->files.size(), 12u);
    // Twelve photos make one album of 10 and one of 2. Photo 9 has index 9 of 10, while photo 10
    // starts again at index 0 of 2.
    for (std::size_t i = 0; i < 12; ++i) {
        const auto& sent = rig.service->files[i];
        EXPECT_EQ(sent.how, QStringLiteral("image"));
        // Caption and reply target go with the first file only. Repeating them would show the same
        // caption twelve times and answer the message twelve times.
        EXPECT_EQ(sent.file.caption, i == 0 ? QStringLiteral("Trip") : QString());
        EXPECT_EQ(sent.replyTo, i == 0 ? std::optional<QString>(QStringLiteral("$2")) : std::nullopt);
        ASSERT_TRUE(sent.file.album) << i;
        EXPECT_EQ(sent.file.album->count, i < 10 ? 10 : 2);
        EXPECT_EQ(sent.file.album->index, int(i % 10));
    }
    // The first photos of both albums must carry different album ids. With a shared id the two
    // groups could not be told apart.
    EXPECT_NE(rig.service->files[0].file.album->id, rig.service->files[10].file.album->id);
    EXPECT_FALSE(rig.screen->replyTo());

    // Without grouping: single photos.
    rig.service->files.clear();
    // Leaves the other choices at their defaults, so grouping is off and each photo goes without
    // an album mark.
    rig.box = [](std::vector<DesktopFile> files, bool, QString) { return SendFilesChoice{std::move(files)}; };
    test::run(rig.screen->sendDesktopFiles(photos(3)));
    ASSERT_EQ(rig.service->files.size(), 3u);
    for (const auto& sent : rig.service->files) EXPECT_FALSE(sent.file.album);
}

TEST(ConversationScreen, FilesOtherThanPicturesAndVideosGoAsDocuments) {
    Rig rig(MessageList{message(1)});
    rig.box = [](std::vector<DesktopFile> files, bool, QString) { return SendFilesChoice{std::move(files)}; };
    // Three files that differ only in their endings. The GIF counts as a document here, as the PDF
    // does, and only the PNG is sent as an image.
    test::run(rig.screen->sendDesktopFiles({DesktopFile::of(QStringLiteral("/nowhere/cat.gif")),
                                            DesktopFile::of(QStringLiteral("/nowhere/notes.pdf")),
                                            DesktopFile::of(QStringLiteral("/nowhere/photo.png"))}));
    ASSERT_EQ(rig.service->files.size(), 3u);
    EXPECT_EQ(rig.service->files[0].how, QStringLiteral("file"));
    EXPECT_TRUE(rig.service->files[0].file.asDocument);
    EXPECT_EQ(rig.service->files[1].how, QStringLiteral("file"));
    EXPECT_EQ(rig.service->files[2].how, QStringLiteral("image"));
    EXPECT_EQ(rig.service->files[2].file.mimeType, QStringLiteral("image/png"));

    // Asked as documents, a photo goes as a file too; a failed one does not stop the rest.
    rig.service->files.clear();
    rig.box = [](std::vector<DesktopFile> files, bool, QString) {
        return SendFilesChoice{std::move(files), false, true, QString()};
    };
    // The failure hits the first of the two photos. One recorded file proves that the loop went on
    // to the second instead of stopping.
    rig.service->failNext(ChatError::network);
    test::run(rig.screen->sendDesktopFiles(photos(2)));
    ASSERT_EQ(rig.service->files.size(), 1u);
    EXPECT_EQ(rig.service->files[0].how, QStringLiteral("file"));
    EXPECT_TRUE(rig.service->files[0].file.asDocument);
}

TEST(ConversationScreen, PastedFilesTakeTheFieldAsCaptionAndACancelGivesItBack) {
    Rig rig(MessageList{message(1)});
    // The spaces around the text show two things: the caption offered to the box is trimmed, while
    // the field is left exactly as typed if the box is cancelled.
    rig.screen->input()->setText(QStringLiteral("  look at this "));
    rig.screen->input()->onFiles(QStringList{QStringLiteral("/nowhere/a.png")});
    rig.settle();
    ASSERT_EQ(rig.boxCaptions.size(), 1u);
    EXPECT_EQ(rig.boxCaptions[0], QStringLiteral("look at this"));
    EXPECT_EQ(rig.screen->input()->text(), QStringLiteral("  look at this "));
    EXPECT_TRUE(rig.service->files.empty());

    // This box accepts and passes on the caption it was given, so the text travels with the file.
    // The field must then be empty, or the same text could be sent twice.
    rig.box = [](std::vector<DesktopFile> files, bool, QString caption) {
        return SendFilesChoice{std::move(files), false, false, caption};
    };
    rig.screen->input()->onFiles(QStringList{QStringLiteral("/nowhere/a.png")});
    rig.settle();
    ASSERT_EQ(rig.service->files.size(), 1u);
    EXPECT_EQ(rig.service->files[0].file.caption, QStringLiteral("look at this"));
    EXPECT_TRUE(rig.screen->input()->text().isEmpty());
}

TEST(ConversationScreen, OnlyLocalFilesDroppedOnTheChatAreOffered) {
    Rig rig(MessageList{message(1)});
    QMimeData data;
    // One local file and one web link in the same drop. The local one is enough to accept the
    // drag, but the link has to be left out of what is offered.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/nowhere/a.png")), QUrl(QStringLiteral("https://example.org/b.png"))});
    const QPoint at = rig.screen->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event at once, so the event may live on the stack and its accepted
    // state can be read directly afterwards.
    QApplication::sendEvent(rig.screen, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rig.screen, &drop);
    rig.settle();
    ASSERT_EQ(rig.boxes.size(), 1u);
    ASSERT_EQ(rig.boxes[0].size(), 1u);
    EXPECT_EQ(rig.boxes[0][0].name, QStringLiteral("a.png"));

    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/b.png"))});
    QDragEnterEvent refused(at, Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
    // Cleared beforehand, so that the check below depends on the screen alone. If it ends up
    // accepted, the screen accepted it.
    refused.setAccepted(false);
    QApplication::sendEvent(rig.screen, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST(ConversationScreen, TheDropZoneUnderThePointerChoosesDocumentsOrMedia) {
    Rig rig(MessageList{message(1)});
    auto* area = rig.screen->findChild<ChatDropArea*>();
    ASSERT_NE(area, nullptr);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/nowhere/a.pdf"))});
    const int h = rig.screen->height();
    // A quarter of the way down lies in the upper zone and 10 pixels above the bottom in the lower
    // one. The upper zone stands for documents and the lower for media.
    QDragEnterEvent enter(QPoint(50, h / 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rig.screen, &enter);
    ASSERT_NE(area->zones(), nullptr);
    EXPECT_TRUE(area->zones()->isVisible());
    EXPECT_EQ(area->zones()->geometry(), rig.screen->rect()) << "the zones cover the chat";
    EXPECT_TRUE(area->zones()->upperActive());
    QDropEvent upper(QPointF(50, h / 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rig.screen, &upper);
    rig.settle();
    // The zones must go away with the drop itself, and come back for the second drag below.
    EXPECT_FALSE(area->zones()->isVisible());
    QDragEnterEvent again(QPoint(50, h - 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rig.screen, &again);
    EXPECT_FALSE(area->zones()->upperActive());
    QDropEvent lower(QPointF(50, h - 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rig.screen, &lower);
    rig.settle();
    EXPECT_EQ(rig.boxAsDocuments, (std::vector<bool>{true, false})) << "the send-files box opens as the zone says";
}

TEST(ConversationScreen, TheUpdateBotsOfferShowsItsCardInTheBubble) {
    // The same release is described for two platforms, with different sizes and checksums. The
    // checksums are strings of 64 letters, the length of a SHA-256 sum written in hex.
    auto offer = std::make_shared<ChatMessage>(*message(2));
    UpdateAnnouncement a;
    a.version = QStringLiteral("2.2.0");
    a.build = 120;
    a.url = QStringLiteral("https://chat.vantor.chat/a.apk");
    a.sha256 = QString(64, u'a');
    a.size = 10;
    a.macos = UpdateFile{QStringLiteral("https://chat.vantor.chat/a.dmg"), QString(64, u'b'), 20};
    offer->update = a;
    Rig rig(MessageList{message(1), offer});
    EXPECT_EQ(rig.screen->findChild<QWidget*>(QStringLiteral("update-footer")), nullptr) << "no card under the list";
    auto* list = rig.screen->findChild<MessageListView*>();
    ASSERT_NE(list, nullptr);
    // Lets the events posted during construction run before the list is searched, because the card
    // is a widget placed in its row and not just painted.
    QApplication::processEvents();
    UpdateCard* card = nullptr;
    // Takes the first row whose widget is an UpdateCard. qobject_cast gives null for a row without
    // a card or with another kind of widget, so the loop simply moves on.
    for (std::size_t i = 0; i < list->rowCount() && !card; ++i) card = qobject_cast<UpdateCard*>(list->rowCard(i));
    ASSERT_NE(card, nullptr) << "the offer's row holds the card";
    EXPECT_TRUE(card->embedded());
    // The card is a child of the viewport, the same surface the rows are drawn on, and not of the
    // screen around the list.
    EXPECT_EQ(card->parentWidget(), list->viewport());
    EXPECT_EQ(card->newest().version, QStringLiteral("2.2.0"));

    Rig plain(MessageList{message(1)});
    EXPECT_EQ(plain.screen->findChild<UpdateCard*>(), nullptr) << "a chat without offers shows no card";
}

class LinkSink final : public LinkOpener {
public:
    // Keeps the link as text and reports success, so nothing leaves the test and the order of
    // opened links can be compared.
    bool open(const QUrl& link) override {
        opened << link.toString();
        return true;
    }
    QStringList opened;
};

TEST(ConversationScreen, ATappedUsernameOpensByTheChatsNetwork) {
    auto links = std::make_shared<LinkSink>();
    // Outside a home the opened chat stands as a window of its own: a stand-in here.
    std::vector<std::pair<QString, QString>> opened;
    // Owns the pages that the factory hands out as plain pointers. It is declared before the rig
    // and therefore destroyed after it, so the pointers stay valid as long as the rig lives.
    std::vector<std::unique_ptr<QWidget>> pages;
    const ChatScreenFactory open = [&](const QString& roomId, const std::optional<QString>& title,
                                       QWidget*) {
        opened.emplace_back(roomId, title.value_or(QString()));
        pages.push_back(std::make_unique<QWidget>());
        pages.back()->setAttribute(Qt::WA_DontShowOnScreen);
        return pages.back().get();
    };
    Rig rig(MessageList{message(1)}, true, nullptr,
            {linkOpenerProvider.overrideWithValue(std::shared_ptr<LinkOpener>(links)),
             chatScreenFactoryProvider.overrideWithValue(open)});
    // "all" names no one, in any case.
    test::run(rig.screen->openUsername(QStringLiteral("ALL")));
    EXPECT_TRUE(rig.service->resolved.isEmpty());

    // The own network asks the directory: unknown, oneself, someone else.
    test::run(rig.screen->openUsername(QStringLiteral("nobody")));
    EXPECT_EQ(SnackHost::of(rig.screen)->current(), QStringLiteral("There is no account with this username."));
    // The user's own name is looked up like any other, but no chat is started with oneself.
    test::run(rig.screen->openUsername(QStringLiteral("me")));
    EXPECT_TRUE(rig.service->started.isEmpty());
    test::run(rig.screen->openUsername(QStringLiteral("@bob")));
    // The names were given both with and without "@", and all three reach the directory with
    // exactly one. The chat is then started with the bare name.
    EXPECT_EQ(rig.service->resolved, (QStringList{QStringLiteral("@nobody"), QStringLiteral("@me"), QStringLiteral("@bob")}));
    EXPECT_EQ(rig.service->started, QStringList{QStringLiteral("bob")});
    rig.settle();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::make_pair(QStringLiteral("!direct:vantor.chat"), QStringLiteral("@bob")));
    EXPECT_TRUE(links->opened.isEmpty());

    // A null link means that nothing opens. A WhatsApp name has no public page here, whereas the
    // other two networks lead to a web address made from the name.
    const struct {
        ChatNetwork network;
        const char* opened;
    } bridged[] = {{ChatNetwork::telegram, "https://t.me/durov"},
                   {ChatNetwork::instagram, "https://www.instagram.com/durov/"},
                   {ChatNetwork::whatsapp, nullptr}};
    for (const auto& c : bridged) {
        links->opened.clear();
        rig.service->setSummary([&](ChatSummary& s) { s.network = c.network; });
        rig.settle();
        test::run(rig.screen->openUsername(QStringLiteral("durov")));
        // Without a Telegram login the bridge cannot resolve it: it goes outside.
        rig.settle();
        EXPECT_EQ(links->opened, c.opened ? QStringList{QLatin1String(c.opened)} : QStringList{}) << int(c.network);
    }
    // Still the three lookups from the own network. Names in bridged chats must not be searched
    // for in the own directory, where the same name could belong to someone else.
    EXPECT_EQ(rig.service->resolved.size(), 3);
}

ChatDraft serverDraft(const QString& text, std::optional<QString> reply = std::nullopt) {
    ChatDraft d;
    d.text = text;
    d.replyTo = std::move(reply);
    // A date in 2030 lies after the rig's March 2026, so a draft built here counts as newer than
    // one made in the test.
    d.time = QDateTime(QDate(2030, 1, 1), QTime(12, 0));
    return d;
}

TEST(ConversationScreen, ADraftFromAnotherDeviceReplacesOnlyAnUntouchedField) {
    KeptDrafts store;
    auto drafts = std::make_shared<DraftsController>(store);
    drafts->start(QStringLiteral("@me:vantor.chat"));
    Rig rig(MessageList{message(3, true), message(2), message(1)}, true, drafts);

    // The field shows no draft: the server's comes in, with its reply target.
    drafts->fromServer({{kChat, serverDraft(QStringLiteral("from the phone"), QStringLiteral("$2"))}});
    rig.settle();
    EXPECT_EQ(rig.field()->toPlainText(), QStringLiteral("from the phone"));
    ASSERT_TRUE(rig.screen->replyTo());
    EXPECT_EQ(rig.screen->replyTo()->id, QStringLiteral("$2"));

    // Typed over since: the next server draft leaves the field alone.
    rig.screen->input()->setText(QStringLiteral("typed here"));
    auto later = serverDraft(QStringLiteral("newer on the phone"));
    // One minute newer than the first draft, so its age cannot be the reason for leaving the field
    // alone. What protects the field is that the user has typed since.
    later.time = later.time.addSecs(60);
    drafts->fromServer({{kChat, later}});
    rig.settle();
    EXPECT_EQ(rig.field()->toPlainText(), QStringLiteral("typed here"));
}

TEST(ConversationScreen, AnEditIsNotReplacedByAServerDraft) {
    KeptDrafts store;
    auto drafts = std::make_shared<DraftsController>(store);
    drafts->start(QStringLiteral("@me:vantor.chat"));
    Rig rig(MessageList{message(3, true), message(2)}, true, drafts);
    // The field now holds the text of $3 for editing. A server draft taken over at this point
    // would be saved as the new text of that message.
    rig.screen->startEdit(rig.service->messages[0]);
    drafts->fromServer({{kChat, serverDraft(QStringLiteral("from the phone"))}});
    rig.settle();
    EXPECT_EQ(rig.field()->toPlainText(), QStringLiteral("text 3"));
}

TEST(ConversationScreen, LeavingTheAppSendsTheDraftOutAtOnce) {
    KeptDrafts store;
    auto drafts = std::make_shared<DraftsController>(store);
    drafts->start(QStringLiteral("@me:vantor.chat"));
    Rig rig(MessageList{message(1)}, true, drafts);
    rig.screen->input()->setText(QStringLiteral("half a thought"));
    EXPECT_EQ(drafts->drafts().value()->count(kChat), 0u) << "kept only after the pause";
    // Emits Qt's signal directly instead of really leaving the app. The draft must be there on the
    // next line, without any step of the clock, because the app may be stopped before the pause is
    // over.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(drafts->drafts().value()->count(kChat), 1u);
    // qGuiApp is shared by the tests in this process, so the listeners are told that the app is
    // active again before the test ends.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
}

TEST(ConversationScreen, SchedulingWhileReplyingSchedulesAReplyAndEmptiesTheDraft) {
    KeptDrafts store;
    auto drafts = std::make_shared<DraftsController>(store);
    drafts->start(QStringLiteral("@me:vantor.chat"));
    Rig rig(MessageList{message(2), message(1)}, true, drafts);
    rig.screen->startReply(rig.service->messages[0]);
    rig.screen->input()->setText(QStringLiteral("  see you then "));
    // Stores the typed text as a draft right away. The test needs a draft to exist, so that its
    // removal after a successful scheduling can be seen.
    rig.screen->input()->releaseDraft();
    ASSERT_TRUE(drafts->of(kChat));

    // Dismissed: nothing changes.
    EXPECT_FALSE(test::run(rig.screen->schedule(QStringLiteral("see you then"))));
    EXPECT_TRUE(rig.service->scheduledTexts.empty());
    EXPECT_TRUE(rig.screen->replyTo());
    EXPECT_EQ(rig.scheduleAsked.back(), std::make_pair(false, true)) << "a direct chat may wait for the person";

    // A failure keeps the field, the reply and the draft.
    const QDateTime when(QDate(2026, 3, 6), QTime(9, 0));
    rig.scheduleAnswer = ScheduleAt{false, when};
    // The sheet is answered this time but the service fails. Again false is returned, and the
    // field keeps even its outer spaces.
    rig.service->failNext(ChatError::network);
    EXPECT_FALSE(test::run(rig.screen->schedule(QStringLiteral("see you then"))));
    EXPECT_TRUE(rig.screen->replyTo());
    EXPECT_EQ(rig.field()->toPlainText(), QStringLiteral("  see you then "));

    // The same call succeeds once the failure is used up. Only now are the reply, the field and
    // the draft cleared, and together, so none of them can be sent a second time.
    EXPECT_TRUE(test::run(rig.screen->schedule(QStringLiteral("see you then"))));
    ASSERT_EQ(rig.service->scheduledTexts.size(), 1u);
    const auto& done = rig.service->scheduledTexts.back();
    EXPECT_EQ(done.text, QStringLiteral("see you then"));
    EXPECT_EQ(done.at.time, when);
    EXPECT_EQ(done.replyTo, QStringLiteral("$2"));
    EXPECT_FALSE(rig.screen->replyTo());
    EXPECT_TRUE(rig.field()->toPlainText().isEmpty());
    EXPECT_FALSE(drafts->of(kChat));

    // Saved messages set reminders and never wait for anyone.
    rig.service->setSummary([](ChatSummary& s) { s.isSaved = true; });
    rig.settle();
    test::run(rig.screen->schedule(QStringLiteral("water the plants")));
    // The pair tells whether the sheet is for a reminder and whether waiting for the person may be
    // offered. A direct chat gave false and true, and saved messages give the reverse.
    EXPECT_EQ(rig.scheduleAsked.back(), std::make_pair(true, false));
}

// Where the service does not translate, neither the message menu nor the
// send menu offers Translate.
TEST(ConversationScreen, NothingTranslatesSoTranslateIsNotOffered) {
    Rig rig(MessageList{message(2), message(1)}, true, nullptr, {}, std::make_shared<FakeChat>(false));
    // Confirms that this service really lacks translation. Otherwise the check that the entry is
    // absent could pass for another reason.
    ASSERT_FALSE(rig.service->offers(ChatGroup::translation));
    const auto rect = rig.screen->list()->rowRect(QStringLiteral("$2"));
    ASSERT_TRUE(rect);
    const QPoint at(rig.screen->list()->viewport()->width() / 2, int(rect->center().y()));
    QTest::mouseClick(rig.screen->list()->viewport(), Qt::RightButton, {}, at);
    rig.settle();
    // The first click is at the middle of the row, which may lie beside a narrow bubble. In that
    // case a second click nearer the left edge, at 60, hits the incoming message.
    if (rig.menus.empty()) {
        QTest::mouseClick(rig.screen->list()->viewport(), Qt::RightButton, {}, QPoint(60, at.y()));
        rig.settle();
    }
    ASSERT_EQ(rig.menus.size(), 1u);
    const auto& offered = rig.menus.front();
    EXPECT_EQ(std::find(offered.begin(), offered.end(), MessageAction::translate), offered.end());
    // Makes sure that the recorded menu is the message's own. An empty menu would also contain no
    // translation.
    EXPECT_NE(std::find(offered.begin(), offered.end(), MessageAction::copy), offered.end()) << "the menu is there";
    EXPECT_FALSE(rig.screen->input()->onTranslate) << "the send menu offers no Translate";
}

TEST(ConversationScreen, TheDraftIsTranslatedIntoTheUsersLanguageOrTheErrorShown) {
    Rig rig(MessageList{message(1)});
    EXPECT_EQ(test::run(rig.screen->translateDraft(QStringLiteral("привет"))), QStringLiteral("[en] привет"));
    // After the error the result is no value rather than an empty text, so the caller can tell a
    // failed translation from an empty one and keep the draft.
    rig.service->failNext(ChatError::network);
    EXPECT_EQ(test::run(rig.screen->translateDraft(QStringLiteral("привет"))), std::nullopt);
    EXPECT_TRUE(SnackHost::of(rig.screen)->current().has_value());
}

TEST(ConversationScreen, TappedLinksOfUnusualSchemesAskBeforeLeavingTheApp) {
    auto links = std::make_shared<LinkSink>();
    Rig rig(MessageList{message(1)}, true, nullptr,
            {linkOpenerProvider.overrideWithValue(std::shared_ptr<LinkOpener>(links))});
    QStringList asked;
    bool agree = false;
    ConversationScreen::Questions q;
    // Records each link that needs the user's consent and returns the current value of agree. The
    // lambda reads that variable by reference, so the test can change the answer later without
    // setting the questions again.
    q.link = [&](const QUrl& link) {
        asked << link.toString();
        return agree;
    };
    q.menu = [](const std::vector<MessageAction>&, QPoint) -> QCoro::Task<std::optional<MenuChoice>> {
        co_return std::nullopt;
    };
    rig.screen->setQuestions(q);
    // Web, mail and phone links and the app's own scheme open without a question, which is why
    // four links are opened and none is asked about.
    for (const char* direct : {"https://example.org/a", "mailto:ann@example.org", "tel:+15550100", "com.vantor.chat://join"})
        rig.screen->openLink(QUrl(QLatin1String(direct)));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(links->opened.size(), 4);

    // These two schemes can reach local files or run a script, so they need consent. With agree
    // still false they are asked about and not opened.
    rig.screen->openLink(QUrl(QStringLiteral("file:///etc/passwd")));
    rig.screen->openLink(QUrl(QStringLiteral("javascript:alert(1)")));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(links->opened.size(), 4) << "declined: not opened";
    agree = true;
    rig.screen->openLink(QUrl(QStringLiteral("smb://host/share")));
    EXPECT_EQ(links->opened.back(), QStringLiteral("smb://host/share"));
}

TEST(ConversationScreen, AVoiceNoteAnswersTheReplyTargetOnce) {
    Rig rig(MessageList{message(2), message(1)});
    // Index 1 of the newest-first list is $1. The first recording must answer it and use the reply
    // up, so the second goes out without one.
    rig.screen->startReply(rig.service->messages[1]);
    test::run(rig.screen->sendVoice(QStringLiteral("/tmp/rec/voice-1.m4a"), std::chrono::milliseconds(4200), {1, 5, 9}));
    test::run(rig.screen->sendVoice(QStringLiteral("/tmp/rec/voice-2.m4a"), std::chrono::milliseconds(800), {}));
    ASSERT_EQ(rig.service->files.size(), 2u);
    // The record names the kind, the length in milliseconds and the number of levels: three values
    // were passed for the waveform. The file's name comes from the last part of its path.
    EXPECT_EQ(rig.service->files[0].how, QStringLiteral("voice 4200 3"));
    EXPECT_EQ(rig.service->files[0].file.name, QStringLiteral("voice-1.m4a"));
    EXPECT_EQ(rig.service->files[0].file.mimeType, QStringLiteral("audio/mp4"));
    EXPECT_EQ(rig.service->files[0].replyTo, QStringLiteral("$1"));
    EXPECT_EQ(rig.service->files[1].replyTo, std::nullopt);
    EXPECT_FALSE(rig.screen->replyTo());

}

TEST(ConversationScreen, RoundVideosOnThePhoneLookGoAsMarkedVideosWithTheReply) {
    // The desktop look leaves the hook for round videos unset. Checking the hook is enough,
    // because the bar offers that kind of recording only when someone can take it.
    Rig desktop(MessageList{message(1)}, true);
    EXPECT_FALSE(desktop.screen->input()->recordPanel()->onRound) << "the desktop look records voice only";

    Rig rig(MessageList{message(2), message(1)}, false);
    ASSERT_TRUE(rig.screen->input()->recordPanel()->onRound);
    rig.screen->startReply(rig.service->messages[1]);
    // Through the bar's hook, as a finished recording arrives; the file cannot
    // be read, so it goes without a still.
    rig.screen->input()->recordPanel()->onRound(RoundRecording{QStringLiteral("/tmp/rec/round-1.mp4"), std::chrono::milliseconds(6500)});
    rig.settle();
    // This recording has no known length. It must arrive as no duration at all and not as zero,
    // which would claim a video of no length.
    test::run(rig.screen->sendRound(RoundRecording{QStringLiteral("/tmp/rec/round-2.mp4"), {}}));
    ASSERT_EQ(rig.service->files.size(), 2u);
    const auto& first = rig.service->files[0];
    EXPECT_EQ(first.how, QStringLiteral("file"));
    EXPECT_TRUE(first.file.round);
    EXPECT_EQ(first.file.name, QStringLiteral("round-1.mp4"));
    EXPECT_EQ(first.file.mimeType, QStringLiteral("video/mp4"));
    EXPECT_EQ(first.file.duration, std::chrono::milliseconds(6500));
    EXPECT_FALSE(first.file.asDocument);
    EXPECT_FALSE(first.file.still);
    EXPECT_EQ(first.replyTo, QStringLiteral("$1"));
    EXPECT_TRUE(rig.service->files[1].file.round);
    EXPECT_EQ(rig.service->files[1].file.duration, std::nullopt);
    EXPECT_EQ(rig.service->files[1].replyTo, std::nullopt) << "the reply went with the first";
    EXPECT_FALSE(rig.screen->replyTo());
}

TEST(ConversationScreen, TheSendMenusSilentSendGoesWithoutSoundAndWithTheReply) {
    Rig rig(MessageList{message(1)});
    rig.screen->startReply(message(1));
    ASSERT_TRUE(rig.screen->input()->onSendWith) << "the bar offers the silent send only with the screen's hook";
    // Calls the hook the way the send menu does. The first option asks for silence, and the reply
    // started above has to be added by the screen, since the hook does not pass one.
    rig.screen->input()->onSendWith(QStringLiteral("quietly"), {}, SendOptions{true, false});
    rig.settle();
    ASSERT_EQ(rig.service->sent.size(), 1u);
    EXPECT_TRUE(rig.service->sent[0].silent);
    EXPECT_EQ(rig.service->sent[0].replyToId, std::optional<QString>(QStringLiteral("$1")));
}

} // namespace
} // namespace tolm::conversation_screen_cases

namespace tolm::conversation_screen_cases {
namespace {

// A group of four besides the user, one of them only invited.
ChatDetails groupDetails(bool direct = false) {
    ChatDetails d;
    d.chatId = kChat;
    d.isDirect = direct;
    d.ownUserId = QStringLiteral("@me:vantor.chat");
    // The last argument marks a person who was invited but has not joined. It defaults to false,
    // so only the exception has to say so.
    auto member = [](const char* id, const char* name, bool invited = false) {
        ChatMember m;
        m.userId = QString::fromLatin1(id);
        m.name = QString::fromLatin1(name);
        m.invited = invited;
        return m;
    };
    // Three of the names begin with "Al", one of them belonging to the invited person. Typing
    // "@al" therefore shows at once whether invited people are left out.
    d.members = {member("@me:vantor.chat", "Me"),         member("@alice:vantor.chat", "Alice Lane"),
                 member("@albert:vantor.chat", "Albert Stone"), member("@ann:vantor.chat", "Ann Lee"),
                 member("@bob:vantor.chat", "Bob Ray"),    member("@alan:vantor.chat", "Alan Poe", true)};
    return d;
}

// Reduces the offered rows to their ids, so that one comparison covers who is offered and in which
// order.
QStringList rowIds(const ConversationScreen& screen) {
    QStringList ids;
    for (const auto& row : screen.mentionRows()) ids << row.userId;
    return ids;
}

// A rig whose chat has known members before the test starts typing. The summary and the details
// both say whether the chat is direct, and they are given the same value so they cannot disagree.
struct MentionRig : Rig {
    explicit MentionRig(bool direct = false) : Rig(MessageList{message(2), message(1, true)}) {
        service->setSummary([&](ChatSummary& s) { s.isDirect = direct; });
        service->details->emit(groupDetails(direct));
        settle();
    }
    MentionPanel* panel() { return find<MentionPanel>("chat-mentions"); }
    // Also covers the panel not existing, in which case it counts as not shown. A test can
    // therefore ask before any mention was typed.
    bool panelShown() { return panel() && panel()->isVisible(); }
};

TEST(ConversationMentions, TypingAtAndANameOffersMembersAndThePickTravelsWithTheSend) {
    MentionRig rig;
    QTest::keyClicks(rig.field(), QStringLiteral("hi @al"));
    ASSERT_TRUE(rig.panelShown());
    EXPECT_EQ(rowIds(*rig.screen), (QStringList{QStringLiteral("*"), QStringLiteral("@alice:vantor.chat"),
                                                QStringLiteral("@albert:vantor.chat")}))
        << "everyone first, then joined members by name, the invited one left out";
    EXPECT_EQ(rig.screen->mentionRows().front().name, QStringLiteral("Everyone"));
    EXPECT_EQ(rig.panel()->selected(), 0);
    EXPECT_LT(rig.panel()->geometry().bottom(), rig.screen->input()->mapTo(rig.screen, QPoint(0, 0)).y() + 1)
        << "the panel stands above the bar";

    // The highlight moves and stops at either end.
    for (auto [key, index] : std::vector<std::pair<Qt::Key, int>>{
             {Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}}) {
        QTest::keyClick(rig.field(), key);
        EXPECT_EQ(rig.screen->mentionIndex(), index);
        EXPECT_EQ(rig.panel()->selected(), index);
    }
    QTest::keyClick(rig.field(), Qt::Key_Return);
    // The pick replaces the typed "@al" with the member's name and adds a space. The "@" does not
    // stay in the text; the link to the person is kept beside it.
    EXPECT_EQ(rig.screen->input()->text(), QStringLiteral("hi Alice Lane "));
    EXPECT_TRUE(rig.service->sent.empty()) << "Enter picked, it did not send";
    EXPECT_FALSE(rig.panelShown());

    QTest::keyClicks(rig.field(), QStringLiteral("and @all"));
    // Typing "@all" opens the panel again, and Return would pick a row from it. Escape closes it
    // first, so the next Return sends.
    QTest::keyClick(rig.field(), Qt::Key_Escape);
    EXPECT_FALSE(rig.panelShown());
    QTest::keyClick(rig.field(), Qt::Key_Return);
    rig.settle();
    ASSERT_EQ(rig.service->sent.size(), 1u);
    EXPECT_EQ(rig.service->messages.front()->text, QStringLiteral("hi Alice Lane and @all"));
    // The picked member is known from the pick, while "@all" was only typed and is recognised when
    // the message is sent. Both must be reported, in the order of the text.
    EXPECT_EQ(rig.service->sent[0].mentions,
              (std::vector<Mention>{{QStringLiteral("Alice Lane"), QStringLiteral("@alice:vantor.chat")},
                                    {QStringLiteral("@all"), QStringLiteral("*")}}))
        << "the picked mention, then the whole chat typed by hand";
    EXPECT_TRUE(rig.screen->input()->mentions().empty());
}

TEST(ConversationMentions, EscapeDismissesUntilANewAtIsTyped) {
    MentionRig rig;
    QTest::keyClicks(rig.field(), QStringLiteral("@"));
    ASSERT_TRUE(rig.panelShown());
    // An empty query ranks the people by who wrote lately. The sender of $2 comes right after the
    // entry for everyone, before the members that have not written here.
    EXPECT_EQ(rowIds(*rig.screen),
              (QStringList{QStringLiteral("*"), QStringLiteral("@ann:vantor.chat"), QStringLiteral("@alice:vantor.chat"),
                           QStringLiteral("@albert:vantor.chat"), QStringLiteral("@bob:vantor.chat")}))
        << "with nothing typed the recent sender comes first";
    QTest::keyClicks(rig.field(), QStringLiteral("b"));
    // Escape closes the panel but leaves the typed "@b" in place. Adding "o" continues the same
    // query, so the panel stays closed.
    QTest::keyClick(rig.field(), Qt::Key_Escape);
    EXPECT_FALSE(rig.panelShown());
    EXPECT_EQ(rig.screen->input()->text(), QStringLiteral("@b"));
    QTest::keyClicks(rig.field(), QStringLiteral("o"));
    EXPECT_FALSE(rig.panelShown()) << "the same query stays dismissed";
    QTest::keyClick(rig.field(), Qt::Key_Tab);
    EXPECT_TRUE(rig.screen->input()->text().startsWith(QStringLiteral("@bo"))) << "a dismissed list takes no keys";

    // Emptying the field ends the dismissed query. The "@" typed next starts another one, although
    // its letters are the same.
    rig.screen->input()->setText(QString());
    QTest::keyClicks(rig.field(), QStringLiteral("@bo"));
    ASSERT_TRUE(rig.panelShown()) << "a new query offers again";
    QTest::keyClick(rig.field(), Qt::Key_Tab);
    EXPECT_EQ(rig.screen->input()->text(), QStringLiteral("Bob Ray "));

    // A tap on a row picks it.
    QTest::keyClicks(rig.field(), QStringLiteral("@ann"));
    ASSERT_TRUE(rig.panelShown());
    const int row = MentionPanel::rowHeight(true);
    // Clicks the middle of the first row. The query "ann" does not match the entry for everyone,
    // so the first row is the member.
    QTest::mouseClick(rig.panel(), Qt::LeftButton, {}, QPoint(20, row / 2));
    EXPECT_EQ(rig.screen->input()->text(), QStringLiteral("Bob Ray Ann Lee "));
    EXPECT_EQ(rig.screen->input()->mentions().size(), 2u);
}

TEST(ConversationMentions, NoPanelInADirectChatNorBeforeTheDetailsAreKnown) {
    MentionRig direct(true);
    QTest::keyClicks(direct.field(), QStringLiteral("@an"));
    EXPECT_TRUE(direct.screen->mentionRows().empty());
    EXPECT_FALSE(direct.panelShown());

    MentionRig group;
    // Takes the known members away again to show the state before they are loaded. The query is
    // typed in that state and finds nobody.
    group.service->details->emit(std::nullopt);
    QTest::keyClicks(group.field(), QStringLiteral("@an"));
    EXPECT_FALSE(group.panelShown()) << "nobody is offered while the members are unknown";
    // Only the members change here and no key is pressed. The panel has to fill for the query that
    // is already in the field.
    group.service->details->emit(groupDetails());
    EXPECT_TRUE(group.panelShown()) << "the members arriving fill the open query";
    EXPECT_EQ(rowIds(*group.screen), (QStringList{QStringLiteral("@ann:vantor.chat")}));
}

// On the desktop the keys typed after opening a chat go to its composer,
// not to whatever held the focus before (the list's search).
TEST(ConversationFocus, AChatOpenedOnTheDesktopTakesTheKeysInItsComposer) {
    Rig rig(MessageList{message(2), message(1, true)});
    // Something else in the same window holds the focus first, as a search field would. Without it
    // the composer could have the focus merely by being the only candidate.
    auto* elsewhere = new QLineEdit(rig.theme);
    rig.theme->layout()->addWidget(elsewhere);
    elsewhere->show();
    elsewhere->setFocus();
    rig.settle();
    // The scope that marks the desktop's columns. The screen placed inside it is expected to take
    // the focus when it is shown, and the one placed outside it later must not.
    auto* columns = new DesktopColumnScope(rig.theme);
    rig.theme->layout()->addWidget(columns);
    auto* layout = new QVBoxLayout(columns);
    auto* target = new ConversationScreen(conversationUsesOf(rig.scope->container()),
                                          rig.other->id, columns);
    layout->addWidget(target);
    columns->show();
    rig.settle();
    auto* field = target->findChild<QTextEdit*>(QStringLiteral("message-field"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->hasFocus());
    // The keys are sent to whatever has the focus, not to the field directly, so this checks what
    // a user's typing would really do.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("hi"));
    EXPECT_EQ(field->toPlainText(), QStringLiteral("hi"));
    EXPECT_TRUE(elsewhere->text().isEmpty());

    // A screen without the desktop's columns leaves the focus where it is.
    elsewhere->setFocus();
    auto* plain = new ConversationScreen(conversationUsesOf(rig.scope->container()),
                                         rig.other->id, rig.theme);
    rig.theme->layout()->addWidget(plain);
    plain->show();
    rig.settle();
    EXPECT_TRUE(elsewhere->hasFocus());
}

} // namespace
} // namespace tolm::conversation_screen_cases

namespace tolm::conversation_screen_cases {
namespace {

TEST(ConversationScreen, AForwardHeaderOpensTheChatItCameFromOnlyWhenTheUserIsInIt) {
    std::vector<std::pair<QString, QString>> opened;
    std::vector<std::unique_ptr<QWidget>> pages;
    const ChatScreenFactory open = [&](const QString& roomId, const std::optional<QString>& title,
                                       QWidget*) {
        opened.emplace_back(roomId, title.value_or(QString()));
        pages.push_back(std::make_unique<QWidget>());
        pages.back()->setAttribute(Qt::WA_DontShowOnScreen);
        return pages.back().get();
    };
    Rig rig(MessageList{message(1)}, true, nullptr, {chatScreenFactoryProvider.overrideWithValue(open)});
    // The chats the user is in, this one and one other. A forward header may open a chat only if
    // it is in this list.
    rig.service->chats->emit(ChatRows{rig.service->summary, rig.other});
    rig.settle();
    struct Case {
        const char* name;
        ForwardedFrom origin;
        bool opens;
        // Whether the notice about a hidden or closed source is shown. The last row needs it apart
        // from opens: for a person no chat opens, yet nothing is said either.
        bool tellsItIsShut;
    };
    const QString hidden = QString::fromUtf8("The author hid the account, or this chat is not open to you");
    const Case cases[] = {
        {"a chat the user is in", ForwardedFrom{QStringLiteral("Bob"), std::nullopt, rig.other->id}, true, false},
        {"this very chat", ForwardedFrom{QStringLiteral("Here"), std::nullopt, kChat}, false, false},
        {"a chat the user is not in", ForwardedFrom{QStringLiteral("News"), QStringLiteral("@news:vantor.chat"),
                                                    QStringLiteral("!elsewhere:vantor.chat")},
         false, true},
        {"a hidden author", ForwardedFrom{QStringLiteral("Someone"), std::nullopt, std::nullopt}, false, true},
        // A person opens the person page: no chat opens, nothing is said.
        {"a person", ForwardedFrom{QStringLiteral("Cy"), QStringLiteral("@cy:vantor.chat"), std::nullopt}, false, false},
    };
    // The rows share one rig, so the list of opened chats and the waiting snacks are emptied at
    // the start of each one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        while (SnackHost::of(rig.screen)->current()) SnackHost::of(rig.screen)->next();
        // Copies the message by value, because the ones in the list are constant. The changed copy
        // replaces the whole list and is published, so the screen knows the origin before the tap
        // arrives.
        ChatMessage forwarded = *message(1);
        forwarded.forwardedFrom = c.origin;
        rig.service->messages = MessageList{std::make_shared<const ChatMessage>(forwarded)};
        rig.service->publish();
        rig.settle();
        bubble::RowTarget target;
        target.scope = bubble::RowScope::forward;
        target.eventId = forwarded.id;
        Q_EMIT rig.screen->list()->tapped(0, target);
        rig.settle();
        if (c.opens) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], std::make_pair(rig.other->id, QStringLiteral("Bob")));
        } else {
            EXPECT_TRUE(opened.empty());
        }
        // Compares two truth values, so it fails both when the notice is absent and when it
        // appears without cause.
        EXPECT_EQ(SnackHost::of(rig.screen)->current() == hidden, c.tellsItIsShut);
    }
}

TEST(ConversationScreen, AddingAContactWithoutAnAccountCopiesItsNumber) {
    Rig rig(MessageList{message(1)});
    // The clipboard is shared by the tests of this process. Clearing it makes sure that the number
    // found later was copied by this tap.
    QGuiApplication::clipboard()->clear();
    bubble::RowTarget target;
    target.scope = bubble::RowScope::copyPhone;
    target.eventId = QStringLiteral("$1");
    target.value = QStringLiteral("+79001234567");
    Q_EMIT rig.screen->list()->tapped(0, target);
    rig.settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("+79001234567"));
    EXPECT_EQ(SnackHost::of(rig.screen)->current(), QStringLiteral("Phone number copied."));
}

// A voice message that records, always at hand.
class StillVoice final : public VoiceRecorder {
public:
    // Starts at once and has no recording to give back, so a test can reach the locked state
    // without a microphone. The calls to cancel are counted, since that is how a discarded
    // recording is recognised.
    QCoro::Task<VoiceStart> start() override { co_return VoiceStart::started; }
    QCoro::Task<void> pause() override { co_return; }
    QCoro::Task<void> resume() override { co_return; }
    QCoro::Task<std::optional<VoiceRecording>> stop() override { co_return std::nullopt; }
    QCoro::Task<void> cancel() override {
        ++cancels;
        co_return;
    }
    QCoro::Task<void> discard(VoiceRecording) override { co_return; }
    EventStream<double>& amplitude() override { return levels; }
    std::vector<int> waveformSoFar() const override { return {}; }
    QCoro::Task<void> openSettings() override { co_return; }
    int cancels = 0;
    EventStream<double> levels;
};

// The way back out of a chat with a locked recording asks before the
// recording is thrown away, and the chat stays.
TEST(ConversationScreen, GoingBackDuringALockedRecordingAsksToDiscardIt) {
    auto voice = std::make_unique<StillVoice>();
    // The recorder is handed over to Recorders, which owns it from then on. This plain pointer is
    // kept to read the count, and it is valid as long as the recorders exist.
    StillVoice* still = voice.get();
    auto recorders = std::make_shared<Recorders>(std::move(voice), nullptr);
    Rig rig(MessageList{message(1)}, false, nullptr, {recordersProvider.overrideWithValue(recorders)});
    auto* mic = rig.screen->findChild<QToolButton*>(QStringLiteral("message-mic"));
    ASSERT_NE(mic, nullptr);
    // Noted in screen coordinates, because the button may move once recording changes the bar. The
    // later positions are converted back from this point, so the finger travels exactly 60 pixels
    // up.
    const QPoint pressed = mic->mapToGlobal(mic->rect().center());
    QTest::mousePress(mic, Qt::LeftButton);
    // Holding the button for this time begins the recording. A shorter press would count as a tap
    // and leave nothing to lock.
    rig.clock->advance(RecordPanel::kHold);
    const QPoint up = mic->mapFromGlobal(pressed + QPoint(0, -60));
    QTest::mouseMove(mic, up);
    QTest::mouseRelease(mic, Qt::LeftButton, {}, up);
    ASSERT_TRUE(rig.screen->input()->recordPanel()->controller().locked());

    auto* header = rig.screen->findChild<ChatHeader*>();
    ASSERT_NE(header, nullptr);
    // The same signal the header's back button gives. With a locked recording it must bring up the
    // question instead of leaving the chat.
    Q_EMIT header->backClicked();
    rig.settle();
    auto* dialog = rig.scope->findChild<ThemedDialog*>(QStringLiteral("record-discard-dialog"));
    ASSERT_NE(dialog, nullptr);
    auto* discard = dialog->findChild<DialogButton*>(QStringLiteral("record-discard"));
    ASSERT_NE(discard, nullptr);
    QTest::mouseClick(discard, Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(still->cancels, 1);
    // Once the recording is discarded nothing keeps the user in the chat, so the next way back
    // would not ask again.
    EXPECT_FALSE(rig.screen->input()->recordPanel()->holdsLeave());
}

// A tap on a shared contact's number asks what to do with it: a call dials
// its digits, "+", "*" and "#" only, a copy puts the shown number on the
// clipboard, a dismissal does nothing.
TEST(ConversationScreen, ATappedContactNumberIsCalledOrCopied) {
    class Dialler final : public LinkOpener {
    public:
        // Records the scheme and the path apart from the rest of the link. A "#" in the number is
        // part of the path only if it was encoded, since a plain one would begin the link's
        // fragment and be lost here.
        bool open(const QUrl& link) override {
            opened << link.scheme() + QLatin1Char(':') + link.path();
            return works;
        }
        QStringList opened;
        bool works = true;
    };
    struct Case {
        const char* name;
        // Three answers: true calls, false copies, and no value means that the question was
        // dismissed.
        std::optional<bool> answer;
        bool dialWorks;
        QStringList dialled;
        QString clipboard;
        std::optional<QString> snack;
    };
    // Holds characters to drop and others to keep. For dialling, the space, brackets and hyphen
    // go, which leaves +790012345*67#, while copying uses the number exactly as shown.
    const QString shown = QStringLiteral("+7 (900) 123-45*67#");
    const std::vector<Case> cases = {
        {"call", true, true, {QStringLiteral("tel:+790012345*67#")}, QString(), std::nullopt},
        {"a call with no dialler", true, false, {QStringLiteral("tel:+790012345*67#")}, QString(),
         QStringLiteral("Could not open the link")},
        {"copy", false, true, {}, shown, QStringLiteral("Phone number copied.")},
        {"dismissed", std::nullopt, true, {}, QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialler = std::make_shared<Dialler>();
        dialler->works = c.dialWorks;
        Rig rig(MessageList{message(1)}, true, nullptr,
                {linkOpenerProvider.overrideWithValue(std::shared_ptr<LinkOpener>(dialler))});
        rig.numberAnswer = c.answer;
        QGuiApplication::clipboard()->clear();
        bubble::RowTarget target;
        target.scope = bubble::RowScope::contactNumber;
        target.eventId = QStringLiteral("$1");
        target.value = shown;
        Q_EMIT rig.screen->list()->tapped(0, target);
        rig.settle();
        EXPECT_EQ(rig.numberAsked, QStringList{shown});
        EXPECT_EQ(dialler->opened, c.dialled);
        // Expected to be empty unless the number was copied. This can be checked because the
        // clipboard was cleared for each row.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard);
        EXPECT_EQ(SnackHost::of(rig.screen)->current(), c.snack);
    }
}

TEST(ConversationScreen, ARoundVideoPlaysWithSoundOnATapAndFallsSilentWhenTheAppLocks) {
    auto engine = std::make_shared<test::FakeVideoEngine>();
    std::vector<Override> overrides;
    overrides.push_back(videoPlaybackProvider.overrideWithValue(std::shared_ptr<VideoPlayback>(
        std::make_shared<DeviceVideoPlayback>(PlayerAudio::audioTracks, std::make_shared<PlayerSlots>(6), engine))));
    // A round video with an attachment of a known, small size. The test expects its file to be
    // fetched without a tap.
    auto m = std::make_shared<ChatMessage>(*message(2));
    m->kind = MessageKind::roundVideo;
    m->attachment = Attachment{};
    m->attachment->size = 1000;
    Rig rig(MessageList{m, message(1)}, true, nullptr, std::move(overrides));
    rig.service->downloadPath = QStringLiteral("/tmp/tolm-test/round.mp4");
    bubble::RowTarget target;
    target.scope = bubble::RowScope::media;
    target.part = QStringLiteral("round-video");
    target.eventId = QStringLiteral("$2");
    // Its file comes by itself; the tap then plays it with sound.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.service->downloads.contains(QStringLiteral("$2")); }, 5000));
    rig.settle();
    Q_EMIT rig.screen->list()->tapped(0, target);
    rig.settle();
    EXPECT_FALSE(rig.screen->viewer()) << "a round video plays in place";
    auto sound = rig.scope->container().notifier(soundOwnerProvider);
    ASSERT_EQ(sound->state(), QStringLiteral("$2"));
    ASSERT_EQ(engine->players.size(), 1u);
    // The test recognises a player with sound by its request having no headers, and one without
    // sound by having some. The same mark is used after the lock.
    EXPECT_TRUE(engine->players[0]->request.headers.empty()) << "with sound";

    auto lock = rig.scope->container().notifier(passcodeProvider);
    // Locking needs a passcode, so one is created first. The lock must take the sound away from
    // the video, leaving no owner and no player that still has sound.
    lock->create(QStringLiteral("1234"), PasscodeKind::pin);
    lock->lockNow();
    rig.settle();
    EXPECT_EQ(sound->state(), std::nullopt);
    for (const test::FakeVideoPlayer* player : engine->players)
        EXPECT_FALSE(player->request.headers.empty()) << "no player with sound is left";
}

// Taps two parts of the same uploading video. The picture as a whole does nothing, neither opening
// the viewer nor stopping the upload, and only the ring withdraws the send.
TEST(ConversationScreen, TheUploadRingOfAVideoWithdrawsItsSendAndTheRestOfItsPictureDoesNot) {
    auto m = std::make_shared<ChatMessage>(*message(2, false, MessageStatus::sending));
    m->kind = MessageKind::video;
    Rig rig(MessageList{m, message(1)});
    bubble::RowTarget target;
    target.scope = bubble::RowScope::media;
    target.eventId = QStringLiteral("$2");
    target.part = QStringLiteral("media");
    Q_EMIT rig.screen->list()->tapped(0, target);
    rig.settle();
    EXPECT_TRUE(rig.service->deleted.isEmpty());
    EXPECT_FALSE(rig.screen->viewer());
    target.part = QStringLiteral("video-upload");
    Q_EMIT rig.screen->list()->tapped(0, target);
    rig.settle();
    EXPECT_EQ(rig.service->deleted, QStringList{QStringLiteral("$2")});
}

TEST(ConversationScreen, SendMessageOnASharedContactOpensTheDirectChatWithThatPerson) {
    std::vector<std::pair<QString, QString>> opened;
    std::vector<std::unique_ptr<QWidget>> pages;
    const ChatScreenFactory open = [&](const QString& roomId, const std::optional<QString>& title,
                                       QWidget*) {
        opened.emplace_back(roomId, title.value_or(QString()));
        pages.push_back(std::make_unique<QWidget>());
        pages.back()->setAttribute(Qt::WA_DontShowOnScreen);
        return pages.back().get();
    };
    // The card holds a first name, a last name, a number and an account. The opened chat takes its
    // title from the two names joined, since the direct chat may have no name yet.
    auto card = std::make_shared<ChatMessage>(*message(1));
    card->contact = SharedContact{QStringLiteral("Bob"), QStringLiteral("Stone"), QStringLiteral("79001234567"),
                                  std::nullopt, QStringLiteral("@bob:vantor.chat")};
    Rig rig(MessageList{card}, true, nullptr, {chatScreenFactoryProvider.overrideWithValue(open)});
    bubble::RowTarget target;
    target.scope = bubble::RowScope::openContact;
    target.eventId = card->id;
    target.value = QStringLiteral("@bob:vantor.chat");
    Q_EMIT rig.screen->list()->tapped(0, target);
    rig.settle();
    EXPECT_EQ(rig.service->started, QStringList{QStringLiteral("@bob:vantor.chat")});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::make_pair(QStringLiteral("!direct:vantor.chat"), QStringLiteral("Bob Stone")));
}

TEST(ConversationScreen, ATapOnAnAlbumsVideoTileOpensTheViewerAtThatTile) {
    MessageList messages;
    // Adds $3 and then $2, newest first. Their places in the album are i - 2, so $3 is tile 1 and
    // $2 is tile 0, which makes the part "album-1" belong to $3.
    for (int i : {3, 2}) {
        auto tile = std::make_shared<ChatMessage>(*message(i));
        tile->kind = MessageKind::video;
        tile->attachment = Attachment{};
        tile->attachment->width = 640;
        tile->attachment->height = 360;
        tile->album = AlbumMark{QStringLiteral("trip"), i - 2, 2};
        messages.push_back(tile);
    }
    messages.push_back(message(1));
    Rig rig(std::move(messages));
    bubble::RowTarget target;
    target.scope = bubble::RowScope::media;
    target.part = QStringLiteral("album-1");
    target.eventId = QStringLiteral("$3");
    Q_EMIT rig.screen->list()->tapped(0, target);
    rig.settle();
    ASSERT_TRUE(rig.screen->viewer()) << "no pill was tapped: the viewer opens";
    EXPECT_EQ(rig.screen->viewer()->current(), QStringLiteral("$3"));
}

TEST(ConversationScreen, ATapOnAnUnfetchedReelAsksTheBridgeAndOpensNoViewer) {
    auto m = std::make_shared<ChatMessage>(*message(2, false));
    // It looks like a photo by its kind, which would open the viewer. The flag has to be checked
    // before the kind, and the tap then asks the bridge to fetch the reel.
    m->kind = MessageKind::image;
    m->unresolvedReel = true;
    Rig rig(MessageList{m, message(1)});
    bubble::RowTarget target;
    target.scope = bubble::RowScope::media;
    target.eventId = QStringLiteral("$2");
    Q_EMIT rig.screen->list()->tapped(0, target);
    rig.settle();
    EXPECT_FALSE(rig.screen->viewer());
    EXPECT_EQ(rig.service->reelsAsked, QStringList{QStringLiteral("$2")});
}

// Decides by kind and status whether a tap opens the viewer. An upload in progress, a sticker and
// a round video stay in the chat, and the rest open and are then closed in two different ways.
TEST(ConversationScreen, ATapOnADeliveredPhotoOpensTheViewerWhoseReplyStartsAReplyHere) {
    struct Case {
        const char* name;
        MessageKind kind;
        MessageStatus status;
        bool opens;
    };
    const Case cases[] = {
        {"a photo", MessageKind::image, MessageStatus::sent, true},
        {"a photo still uploading", MessageKind::image, MessageStatus::sending, false},
        {"a sticker's picture", MessageKind::sticker, MessageStatus::sent, false},
        {"a video", MessageKind::video, MessageStatus::sent, true},
        {"a video still uploading", MessageKind::video, MessageStatus::sending, false},
        {"a round video: it plays in place", MessageKind::roundVideo, MessageStatus::sent, false},
        {"a GIF that plays: it opens alone", MessageKind::gif, MessageStatus::sent, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = std::make_shared<ChatMessage>(*message(2, false, c.status));
        m->kind = c.kind;
        Rig rig(MessageList{m, message(1)});
        bubble::RowTarget target;
        target.scope = bubble::RowScope::media;
        target.eventId = QStringLiteral("$2");
        Q_EMIT rig.screen->list()->tapped(0, target);
        // Checked straight after the tap without a settle(), so the viewer has to open within the
        // signal. Comparing with null covers the rows that must not open one.
        ASSERT_EQ(rig.screen->viewer() != nullptr, c.opens);
        if (!c.opens) continue;
        EXPECT_EQ(rig.screen->viewer()->current(), QStringLiteral("$2"));
        // Answers the viewer's menu with the reply entry. That choice has to close the viewer and
        // start the reply in the chat beneath it.
        rig.screen->viewer()->setMenuChooser(
            [](const QStringList&) { return std::optional<QString>(QStringLiteral("reply")); });
        rig.screen->viewer()->findChild<QAbstractButton*>(QStringLiteral("viewer-menu"))->click();
        ASSERT_TRUE(rig.screen->replyTo());
        EXPECT_EQ(rig.screen->replyTo()->id, QStringLiteral("$2"));
        // Closed: the next tap opens a new one at once.
        EXPECT_FALSE(rig.screen->viewer());
        Q_EMIT rig.screen->list()->tapped(0, target);
        ASSERT_TRUE(rig.screen->viewer());
        QTest::keyClick(rig.screen->viewer(), Qt::Key_Escape);
        EXPECT_FALSE(rig.screen->viewer());
    }
}

// The search's sender filter in a group: "Filter by user" lists the
// members in the panel over the bar, the field narrows them, a pick lists
// that member's messages; Backspace in the empty field steps back.
TEST(ConversationSearch, TheSenderFilterPicksAMemberFromThePanelAndSearchesTheirMessages) {
    // Needs a group with known members, which this rig provides. The filter has no use in a direct
    // chat, as the next test shows.
    MentionRig rig;
    rig.screen->openSearch();
    rig.settle();
    auto* from = rig.find<QAbstractButton>("chat-search-from");
    ASSERT_TRUE(from->isVisible());
    from->click();
    rig.settle();
    EXPECT_TRUE(rig.screen->searchController().pickingSender());
    EXPECT_EQ(rig.find<QLabel>("chat-search-caption")->text(), QStringLiteral("from:"));
    EXPECT_FALSE(from->isVisible()) << "no buttons while picking";
    EXPECT_FALSE(rig.find<QWidget>("chat-search-calendar")->isVisible());
    auto* members = rig.find<MentionPanel>("chat-search-members");
    ASSERT_TRUE(members->isVisible());
    auto* field = rig.find<QLineEdit>("chat-search-field");
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search members"));
    // While a sender is being picked, the field narrows the members and is not a query. Two
    // seconds pass, longer than the pause that starts a search, and no search may go out.
    QTest::keyClicks(field, QStringLiteral("bo"));
    rig.clock->advance(2s);
    rig.settle();
    EXPECT_TRUE(rig.service->searches.empty()) << "typing while picking searches no messages";
    ASSERT_TRUE(members->isVisible());
    ASSERT_TRUE(members->onPick);
    // Calls the panel's hook directly with the member, which is what a click on the row leads to.
    // The search follows at once, with an empty query and the sender set.
    members->onPick(MentionCandidate{QStringLiteral("@bob:vantor.chat"), QStringLiteral("Bob Ray")});
    rig.settle();
    ASSERT_EQ(rig.service->searches.size(), 1u);
    EXPECT_EQ(rig.service->searches[0].query, QString());
    EXPECT_EQ(rig.service->searches[0].sender, std::optional<QString>(QStringLiteral("@bob:vantor.chat")));
    EXPECT_FALSE(members->isVisible());
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(rig.find<QLabel>("chat-search-caption")->text().contains(QStringLiteral("Bob")));
    // Backspace in the empty field: back to picking, then to a plain search.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(rig.screen->searchController().pickingSender());
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_FALSE(rig.screen->searchController().pickingSender());
    EXPECT_FALSE(rig.find<QWidget>("chat-search-caption")->isVisible());
    EXPECT_TRUE(from->isVisible());
}

TEST(ConversationSearch, ADirectChatOffersNoSenderFilter) {
    MentionRig rig(true);
    rig.screen->openSearch();
    rig.settle();
    EXPECT_FALSE(rig.find<QWidget>("chat-search-from")->isVisible());
    EXPECT_TRUE(rig.find<QWidget>("chat-search-calendar")->isVisible());
}

// A forward into a chat that has gone meanwhile tells so in a snack; the
// other chosen chat still gets the messages and this chat stays open.
TEST(ConversationScreen, AForwardToAChatThatIsGoneTellsItAndLosesNothing) {
    Rig rig(MessageList{message(2), message(1)});
    // A copy of the other chat with its own id and title. The service is told to treat that id as
    // gone.
    auto gone = std::make_shared<ChatSummary>(*rig.other);
    gone->id = QStringLiteral("!gone:vantor.chat");
    gone->title = QStringLiteral("Old group");
    rig.service->goneTargets.insert(gone->id);
    QSignalSpy closed(rig.screen, &ConversationScreen::closed);
    // The chat that is gone stands first in the list. The messages reaching the second one prove
    // that the failure did not end the forward.
    rig.forwardAnswer = ForwardChoice{{gone, rig.other}, QStringLiteral("see"), true};
    rig.screen->toggleChosen(QStringLiteral("$1"));
    rig.screen->toggleChosen(QStringLiteral("$2"));
    rig.find<QPushButton>("selection-forward")->click();
    rig.settle();
    // The same kind of error closes the screen when it concerns the chat that is open. Here it
    // concerns a target, so the screen has to tell the two apart.
    EXPECT_EQ(closed.count(), 0) << "the chat that is gone is the target, not this one";
    EXPECT_FALSE(rig.screen->closing());
    EXPECT_EQ(rig.service->forwarded,
              (QStringList{QStringLiteral("$1 -> !other:vantor.chat"), QStringLiteral("$2 -> !other:vantor.chat")}));
    const auto told = SnackHost::of(rig.screen)->current();
    ASSERT_TRUE(told);
    EXPECT_EQ(*told, AppLocalizations::of(rig.screen).text("errorChatGone"));
}

// A Telegram chat whose bridge exports offers the export in its menu: the
// question, then the sheet that starts it for the chat's account.
TEST(ConversationScreen, ATelegramChatOffersTheExportWhenItsBridgeDoes) {
    auto service = std::make_shared<FakeChat>();
    // The service can export from the start, yet an own-network chat must neither ask about it nor
    // offer it. That separates the ability from the kind of chat.
    service->exports = true;
    Rig rig(MessageList{message(1)}, true, nullptr, {}, service);
    EXPECT_EQ(rig.service->bridgeAsked, 0) << "an own-network chat does not ask the bridge";
    rig.screen->openChatMenu(QPoint(10, 10));
    ASSERT_EQ(rig.chatMenus.size(), 1u);
    EXPECT_FALSE(rig.chatMenus[0].contains(QStringLiteral("chatMenuExport")));

    rig.service->setSummary([](ChatSummary& s) {
        s.network = ChatNetwork::telegram;
        // The account on the Telegram side through which this chat is received. The export sheet
        // has to be opened for this account.
        s.receiver = QStringLiteral("42");
    });
    rig.settle();
    EXPECT_EQ(rig.service->bridgeAsked, 1);
    EXPECT_TRUE(rig.screen->exportOffered());
    int confirmAsked = 0;
    bool confirmAnswer = false;
    std::vector<std::pair<QString, bool>> sheets;
    // Takes the rig's current questions and replaces only two of them, so that the menu and the
    // others go on answering as before.
    auto q = rig.questionsNow();
    q.confirmExport = [&]() -> QCoro::Task<bool> {
        ++confirmAsked;
        co_return confirmAnswer;
    };
    q.exportSheet = [&](QString account, bool start) -> QCoro::Task<void> {
        sheets.emplace_back(account, start);
        co_return;
    };
    rig.screen->setQuestions(q);
    rig.chatMenuAnswer = QStringLiteral("chatMenuExport");
    rig.screen->openChatMenu(QPoint(10, 10));
    rig.settle();
    EXPECT_TRUE(rig.chatMenus.back().contains(QStringLiteral("chatMenuExport")));
    EXPECT_EQ(confirmAsked, 1);
    EXPECT_TRUE(sheets.empty()) << "declined: no export";
    // The second confirmation reads this variable through the reference the lambda holds, so the
    // questions need not be set again.
    confirmAnswer = true;
    rig.screen->openChatMenu(QPoint(10, 10));
    rig.settle();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0], std::make_pair(QStringLiteral("42"), true)) << "started for the chat's account";
}

// ---- the desktop selection across messages

MessageList messagesSaying(const std::vector<QString>& texts) {
    // The texts are given oldest first, so texts[0] belongs to $1, while the list is built newest
    // first. Three texts give $3, $2 and $1, each with its own words.
    MessageList out;
    for (int i = int(texts.size()); i >= 1; --i) {
        auto m = std::const_pointer_cast<ChatMessage>(message(i));
        m->text = texts[std::size_t(i - 1)];
        out.push_back(m);
    }
    return out;
}

// Gives short access to the selection of a rig and finds the points to press by asking the list
// for its geometry. The two pointers are taken once, after the screen exists.
struct SelectRig {
    explicit SelectRig(MessageList messages) : rig(std::move(messages)) {
        area = rig.screen->selectionArea();
        selection = rig.screen->historySelection();
    }
    // Fails the test if the part is not drawn, and then returns an empty rectangle so that the
    // helper still has something to give back.
    QRectF part(int n, const char* name) {
        const auto r = rig.screen->list()->partRect(QStringLiteral("$%1").arg(n), QLatin1String(name));
        EXPECT_TRUE(r) << n << " " << name;
        return r.value_or(QRectF());
    }
    // A point right of every incoming bubble, in the row of message n.
    QPointF besideRow(int n) {
        const auto row = rig.screen->list()->rowRect(QStringLiteral("$%1").arg(n));
        return {rig.screen->list()->viewport()->width() - 4.0, row ? row->center().y() : 0};
    }
    // Presses at the start, moves through the points and releases at the last of them. With no
    // points it releases where it pressed, which makes it a click.
    void drag(QPointF from, std::vector<QPointF> through) {
        area->press(from);
        for (const QPointF& p : through) area->move(p);
        area->release(through.empty() ? from : through.back());
    }
    Rig rig;
    HistorySelectionArea* area = nullptr;
    HistorySelection* selection = nullptr;
};

TEST(ConversationSelection, ADragInsideOneBubbleSelectsItsLettersAndCommandCCopiesThem) {
    SelectRig s(messagesSaying({QStringLiteral("first words"), QStringLiteral("pick these letters")}));
    ASSERT_TRUE(s.area);
    const QRectF text = s.part(2, "text");
    const double y = text.center().y();
    // The press starts one pixel inside the text and the drag ends one pixel before its end,
    // enough to take in the first and the last letter. The returned value tells that the area took
    // the press for itself.
    EXPECT_TRUE(s.area->press({text.left() + 1, y})) << "a press in plain text is the selection's";
    s.area->move({text.right() - 1, y});
    EXPECT_EQ(s.area->action(), HistorySelectionArea::Action::selecting);
    s.area->release({text.right() - 1, y});
    EXPECT_EQ(s.selection->selectedKey(), std::optional<QString>(QStringLiteral("$2")));
    EXPECT_EQ(s.selection->selectedText(), QStringLiteral("pick these letters"));
    EXPECT_FALSE(s.rig.screen->selecting()) << "no message chosen by a drag inside one text";
    QApplication::clipboard()->clear();
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(s.area->key(&copy));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("pick these letters"));
    // The selection began at the left, so moving its free end back to the line's start leaves
    // nothing between the two ends.
    QKeyEvent shrink(QEvent::KeyPress, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_TRUE(s.area->key(&shrink));
    EXPECT_FALSE(s.selection->hasText()) << "Shift+Home brings the end back to the start";
    QKeyEvent other(QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier);
    // A false result hands the key back. If the area kept it, the arrow keys would stop working in
    // the screen whenever no text is selected.
    EXPECT_FALSE(s.area->key(&other)) << "with nothing selected the keys go back to the screen";
}

TEST(ConversationSelection, DraggingOutOfTheBubbleChoosesWholeMessagesAndBackGivesThemBack) {
    SelectRig s(messagesSaying({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                                QStringLiteral("four"), QStringLiteral("five")}));
    const QRectF text = s.part(1, "text");
    // Begins inside the first bubble as a text selection. Leaving the bubble turns it into a
    // choice of whole messages, from the first row to the one under the pointer.
    s.area->press(text.center());
    s.area->move(s.besideRow(5));
    EXPECT_EQ(s.rig.screen->chosen().size(), 5u) << "the start message and every row down to the pointer";
    EXPECT_FALSE(s.selection->hasText()) << "whole messages, no letters";
    s.area->move(s.besideRow(3));
    EXPECT_EQ(s.rig.screen->chosen(),
              (std::set<QString>{QStringLiteral("$1"), QStringLiteral("$2"), QStringLiteral("$3")}))
        << "narrowing the drag gives back what the rows were before it";
    // Asked again: chosen rows may stand aside for their check marks.
    s.area->move(s.part(1, "text").center());
    // Returning into the bubble during the same drag goes back to selecting letters. The messages
    // chosen on the way are released, since the drag has not ended yet.
    EXPECT_FALSE(s.rig.screen->selecting()) << "back in the bubble: the text selection again, the items undone";
    s.area->move(s.besideRow(3));
    // Only the release makes the choice last. Up to then each move works out the range again from
    // the state before the drag.
    s.area->release(s.besideRow(3));
    EXPECT_EQ(s.rig.screen->chosen().size(), 3u) << "the release keeps the range";
    EXPECT_TRUE(s.rig.screen->selecting());
    EXPECT_TRUE(s.rig.screen->historySelection()->selectionMode());
}

TEST(ConversationSelection, ADragFromTheMarginDeselectsWhenItsFirstRowWasChosen) {
    SelectRig s(messagesSaying({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    s.rig.screen->toggleChosen(QStringLiteral("$1"));
    s.rig.screen->toggleChosen(QStringLiteral("$2"));
    s.rig.screen->toggleChosen(QStringLiteral("$3"));
    // The first row under the drag, $1, is already chosen, so the drag takes messages out of the
    // choice instead of adding them. It covers $1 and $2, and $3 keeps its mark.
    s.drag(s.besideRow(1), {s.besideRow(2)});
    EXPECT_EQ(s.rig.screen->chosen(), std::set<QString>{QStringLiteral("$3")});
}

TEST(ConversationSelection, AClickInABubbleLeavesNoSelectionAndAClickOnTheTimeChoosesTheMessage) {
    SelectRig s(messagesSaying({QStringLiteral("one"), QStringLiteral("two")}));
    const QRectF text = s.part(2, "text");
    s.drag(text.center(), {});
    EXPECT_FALSE(s.selection->selectedKey()) << "a click without a drag selects nothing";
    // After a click in the text the focus belongs to the composer or to nothing, so typing can go
    // on without clicking into the field first.
    EXPECT_TRUE(s.rig.screen->input()->isAncestorOf(QApplication::focusWidget()) || !QApplication::focusWidget());
    const QRectF meta = s.part(1, "meta");
    s.drag(meta.center(), {});
    EXPECT_EQ(s.rig.screen->chosen(), std::set<QString>{QStringLiteral("$1")}) << "the time label chooses";
}

TEST(ConversationSelection, ADoubleClickSelectsAWordAndATripleClickTheLine) {
    SelectRig s(messagesSaying({QStringLiteral("hello brave world")}));
    const QRectF text = s.part(1, "text");
    // The middle word: a third of the way in.
    const QPointF at(text.left() + text.width() * 0.45, text.center().y());
    // The clicks follow each other without a step of the rig's clock, so they count as one series:
    // the first does nothing, the second selects words and the third the line.
    s.area->press(at);
    s.area->release(at);
    s.area->press(at);
    EXPECT_EQ(s.area->unit(), HistorySelectionArea::Unit::words);
    s.area->release(at);
    EXPECT_EQ(s.selection->selectedWords(), QStringLiteral("brave"));
    s.area->press(at);
    s.area->release(at);
    EXPECT_EQ(s.selection->selectedWords(), QStringLiteral("hello brave world")) << "a third click takes the line";
    // Lets the time for a further click pass. The next press is then the first of a new series and
    // drops the selected line.
    s.rig.clock->advance(HistorySelectionArea::kClickWindow);
    s.area->press(at);
    s.area->release(at);
    EXPECT_FALSE(s.selection->hasText()) << "after the window a press starts anew";
}

TEST(ConversationSelection, AboveTheListADragScrollsTowardsOlderMessages) {
    std::vector<QString> texts;
    for (int i = 1; i <= 60; ++i) texts.push_back(QStringLiteral("line %1").arg(i));
    SelectRig s(messagesSaying(texts));
    const QRectF text = s.part(60, "text");
    const double before = s.rig.screen->list()->offset();
    s.area->press(text.center());
    // The point is 80 above the list. That is more than the 64 at which full speed is reached, so
    // the speed is capped and the distance can be calculated.
    s.area->move({20, -80});
    EXPECT_TRUE(s.area->scrolling());
    // Five ticks at 24 each make 120, with 1 allowed for rounding. The offset grows because it is
    // counted from the newest end.
    s.rig.clock->advance(HistorySelectionArea::kScrollTick * 5);
    EXPECT_NEAR(s.rig.screen->list()->offset() - before, 5 * 24.0, 1.0) << "full speed 64 beyond the edge";
    s.area->release({20, -80});
    EXPECT_FALSE(s.area->scrolling());
}

TEST(ConversationSelection, NeverMoreThanAHundredMessagesAreChosen) {
    std::vector<QString> texts(101, QStringLiteral("x"));
    SelectRig s(messagesSaying(texts));
    // Tries to choose 101 messages one at a time. The last of them, $101, is refused, and the
    // hundred chosen before it stay as they are.
    for (int i = 1; i <= 101; ++i) s.rig.screen->toggleChosen(QStringLiteral("$%1").arg(i));
    EXPECT_EQ(s.rig.screen->chosen().size(), 100u);
    EXPECT_FALSE(s.rig.screen->chosen().count(QStringLiteral("$101")));
    s.rig.screen->toggleChosen(QStringLiteral("$1"));
    s.rig.screen->toggleChosen(QStringLiteral("$101"));
    EXPECT_TRUE(s.rig.screen->chosen().count(QStringLiteral("$101"))) << "room again after one was let go";
    std::vector<ChatMessagePtr> all;
    for (const auto& m : s.rig.service->messages) all.push_back(m);
    s.rig.screen->clearChosen();
    // Hands over all 101 messages in one go. The limit has to hold on this path too, as a drag
    // does not pass through toggleChosen here.
    s.rig.screen->dragSelect(all, true);
    EXPECT_EQ(s.rig.screen->chosen().size(), 100u) << "a drag stops at a hundred too";
}

TEST(ConversationSelection, WhileMessagesAreChosenAClickOnAnotherMessagesTextChoosesItToo) {
    SelectRig s(messagesSaying({QStringLiteral("first words"), QStringLiteral("second words")}));
    s.rig.screen->toggleChosen(QStringLiteral("$1"));
    s.rig.settle();
    // Asked for after the first message was chosen and the screen has settled, because the rows
    // may move aside for their check marks.
    const QPoint at = s.part(2, "text").center().toPoint();
    // A real click on the viewport, unlike the calls to the area in the tests above. It checks
    // which part of the screen gets the click: the selection of messages or that of text.
    QTest::mouseClick(s.rig.screen->list()->viewport(), Qt::LeftButton, {}, at);
    s.rig.settle();
    EXPECT_EQ(s.rig.screen->chosen(), (std::set<QString>{QStringLiteral("$1"), QStringLiteral("$2")}));
    EXPECT_FALSE(s.selection->hasText());
    // And with nothing chosen a click in text stays the selection's: no message is chosen.
    s.rig.screen->clearChosen();
    s.rig.settle();
    QTest::mouseClick(s.rig.screen->list()->viewport(), Qt::LeftButton, {}, s.part(2, "text").center().toPoint());
    s.rig.settle();
    EXPECT_FALSE(s.rig.screen->selecting());
}

TEST(ConversationSelection, ThePhoneLookHasNoTextSelection) {
    Rig rig(MessageList{message(1)}, false);
    EXPECT_FALSE(rig.screen->selectionArea());
}

// Finds a message by its id. After a send the new message stands first, so a fixed index would
// point at another one. Returns null if there is no such message.
ChatMessagePtr messageOf(const Rig& rig, const QString& id) {
    for (const auto& m : rig.service->messages)
        if (m->id == id) return m;
    return nullptr;
}

// Quoting per kind of message and chat: offered only in Telegram chats, for a
// delivered text-like message with words, where the user may post; chosen,
// the picker's part becomes the reply's quote.
TEST(ConversationQuote, TheMenuOffersQuotingByKindAndChatAndRepliesWithThePickedPart) {
    struct Case {
        const char* name;
        ChatNetwork network;
        MessageKind kind;
        const char* text;
        MessageStatus status;
        // Quoting is a way of replying, so it needs the right to post. Without that right even a
        // suitable text is not offered for it.
        bool canSend;
        bool offered;
    };
    const Case cases[] = {
        {"a Telegram text", ChatNetwork::telegram, MessageKind::text, "see you at noon", MessageStatus::sent, true, true},
        {"a captioned Telegram photo", ChatNetwork::telegram, MessageKind::image, "the lake", MessageStatus::read, true,
         true},
        {"a photo without caption", ChatNetwork::telegram, MessageKind::image, "", MessageStatus::sent, true, false},
        {"a blank text", ChatNetwork::telegram, MessageKind::text, "   ", MessageStatus::sent, true, false},
        {"a sticker", ChatNetwork::telegram, MessageKind::sticker, "sticker", MessageStatus::sent, true, false},
        {"not delivered yet", ChatNetwork::telegram, MessageKind::text, "soon", MessageStatus::sending, true, false},
        {"a chat the user may not post in", ChatNetwork::telegram, MessageKind::text, "news", MessageStatus::sent,
         false, false},
        {"an own-network chat", ChatNetwork::vantor, MessageKind::text, "see you", MessageStatus::sent, true, false},
        {"a WhatsApp chat", ChatNetwork::whatsapp, MessageKind::text, "see you", MessageStatus::sent, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto quoted = std::const_pointer_cast<ChatMessage>(message(2, false, c.status));
        quoted->kind = c.kind;
        quoted->text = QString::fromUtf8(c.text);
        if (c.kind == MessageKind::image) quoted->attachment = Attachment{};
        Rig rig(MessageList{quoted, message(1)});
        rig.service->setSummary([&](ChatSummary& s) {
            s.network = c.network;
            s.canSend = c.canSend;
        });
        rig.settle();
        int asked = 0;
        auto q = rig.questionsNow();
        // Answers with the first three letters and offset 0, such as "see" for "see you at noon".
        // The short part makes it visible whether the strip shows the quote or the whole message.
        q.pickQuote = [&asked](ChatMessagePtr m) -> QCoro::Task<std::optional<TelegramQuote>> {
            ++asked;
            co_return TelegramQuote{m->text.left(3), 0};
        };
        rig.screen->setQuestions(q);
        rig.menuAnswer = MenuChoice(MessageAction::quote);
        rig.screen->openMenu(rig.service->messages[0], QPoint());
        rig.settle();
        ASSERT_EQ(rig.menus.size(), 1u);
        // Looks for exactly one entry, so an action that was listed twice would also count as
        // wrong.
        const bool offered = std::count(rig.menus[0].begin(), rig.menus[0].end(), MessageAction::quote) == 1;
        EXPECT_EQ(offered, c.offered);
        if (!offered) continue;
        // Reply and quote lead the desktop menu.
        EXPECT_EQ(rig.menus[0][0], MessageAction::reply);
        EXPECT_EQ(rig.menus[0][1], MessageAction::quote);
        EXPECT_EQ(asked, 1) << "no words selected: the picker asks";
        ASSERT_TRUE(rig.screen->replyTo());
        EXPECT_EQ(rig.screen->replyTo()->id, QStringLiteral("$2"));
        EXPECT_EQ(rig.screen->replyQuote(), (TelegramQuote{quoted->text.left(3), 0}));
        EXPECT_EQ(rig.find<QLabel>("compose-strip-title")->text(), QStringLiteral("Reply to quote by Ann"));
        EXPECT_EQ(rig.find<QLabel>("compose-strip-text")->text(), quoted->text.left(3));
    }
}

TEST(ConversationQuote, TheReplyCarriesTheQuoteOnceAndAPlainReplyDropsIt) {
    Rig rig(messagesSaying({QStringLiteral("first words"), QStringLiteral("meet me at the old bridge")}));
    rig.service->setSummary([](ChatSummary& s) { s.network = ChatNetwork::telegram; });
    rig.settle();
    auto q = rig.questionsNow();
    // Picks the last part of the message. "meet me at " is 11 characters long, so "the old bridge"
    // begins at 11.
    q.pickQuote = [](ChatMessagePtr) -> QCoro::Task<std::optional<TelegramQuote>> {
        co_return TelegramQuote{QStringLiteral("the old bridge"), 11};
    };
    rig.screen->setQuestions(q);
    rig.menuAnswer = MenuChoice(MessageAction::quote);
    rig.screen->openMenu(rig.service->messages[0], QPoint());
    rig.settle();
    rig.type(QStringLiteral("on my way"));
    ASSERT_EQ(rig.service->sent.size(), 1u);
    EXPECT_EQ(rig.service->sent[0].replyToId, std::optional<QString>(QStringLiteral("$2")));
    EXPECT_EQ(rig.service->sent[0].quote, (TelegramQuote{QStringLiteral("the old bridge"), 11}));
    EXPECT_FALSE(rig.screen->replyQuote());

    // A reply by swipe to the same message after the send quotes nothing:
    // the quote went with the send.
    rig.screen->startReply(messageOf(rig, QStringLiteral("$2")));
    rig.type(QStringLiteral("and again"));
    ASSERT_EQ(rig.service->sent.size(), 2u);
    EXPECT_FALSE(rig.service->sent[1].quote);

    // A quote picked, then a plain reply from the menu: no quote.
    rig.screen->openMenu(messageOf(rig, QStringLiteral("$2")), QPoint());
    rig.settle();
    EXPECT_TRUE(rig.screen->replyQuote());
    rig.menuAnswer = MenuChoice(MessageAction::reply);
    rig.screen->openMenu(messageOf(rig, QStringLiteral("$2")), QPoint());
    rig.settle();
    EXPECT_FALSE(rig.screen->replyQuote());
    EXPECT_EQ(rig.find<QLabel>("compose-strip-title")->text(), QStringLiteral("Ann"));

    // A dismissed picker starts no reply.
    rig.screen->cancelCompose();
    q.pickQuote = [](ChatMessagePtr) -> QCoro::Task<std::optional<TelegramQuote>> { co_return std::nullopt; };
    rig.screen->setQuestions(q);
    rig.menuAnswer = MenuChoice(MessageAction::quote);
    rig.screen->openMenu(messageOf(rig, QStringLiteral("$2")), QPoint());
    rig.settle();
    EXPECT_FALSE(rig.screen->replyTo());
}

// On the desktop a right click on words selected in the message offers
// "Quote & Reply", which quotes those words without asking, and copying
// the selected text.
TEST(ConversationQuote, SelectedWordsAreQuotedWithoutThePicker) {
    SelectRig s(messagesSaying({QStringLiteral("first words"), QStringLiteral("meet me at the old bridge")}));
    s.rig.service->setSummary([](ChatSummary& c) { c.network = ChatNetwork::telegram; });
    s.rig.settle();
    int asked = 0;
    auto q = s.rig.questionsNow();
    // Gives no quote if it is ever asked. The quote checked later can then only come from the
    // selected words, and the counter confirms that the picker was not used.
    q.pickQuote = [&asked](ChatMessagePtr) -> QCoro::Task<std::optional<TelegramQuote>> {
        ++asked;
        co_return std::nullopt;
    };
    s.rig.screen->setQuestions(q);
    const QRectF text = s.part(2, "text");
    const double y = text.center().y();
    s.drag({text.left() + 1, y}, {{text.right() - 1, y}});
    ASSERT_TRUE(s.selection->hasText());
    const QString words = s.selection->selectedWords();
    // A point inside the selected words, handed to the menu beside its position on the screen. The
    // menu decides by this point whether it concerns the selection.
    const QPointF over(text.center().x(), y);
    s.rig.menuAnswer = MenuChoice(MessageAction::copySelected);
    QApplication::clipboard()->clear();
    // The selection has to outlive the menu. The second menu below quotes the same words without
    // selecting them again.
    s.rig.screen->openMenu(messageOf(s.rig, QStringLiteral("$2")), QPoint(), over);
    s.rig.settle();
    ASSERT_EQ(s.rig.menus.size(), 1u);
    EXPECT_EQ(std::vector<MessageAction>(s.rig.menus[0].begin(), s.rig.menus[0].begin() + 3),
              (std::vector<MessageAction>{MessageAction::reply, MessageAction::quote, MessageAction::copySelected}));
    EXPECT_EQ(QApplication::clipboard()->text(), s.selection->selectedText());

    s.rig.menuAnswer = MenuChoice(MessageAction::quote);
    s.rig.screen->openMenu(messageOf(s.rig, QStringLiteral("$2")), QPoint(), over);
    s.rig.settle();
    EXPECT_EQ(asked, 0);
    // The place of the words in the whole message, or -1 if they are not found there as one piece.
    // In that case the quote is expected without an offset instead of a wrong one.
    const int offset = int(QStringLiteral("meet me at the old bridge").indexOf(words));
    EXPECT_EQ(s.rig.screen->replyQuote(),
              (TelegramQuote{words, offset < 0 ? std::nullopt : std::optional<int>(offset)}));
    // Away from the selection the menu neither copies it nor quotes it.
    s.rig.screen->cancelCompose();
    s.rig.menuAnswer.reset();
    // Opened over the text of another message while the words in $2 are still selected. Copying
    // them must not be offered here, since they do not belong to the message under the pointer.
    s.rig.screen->openMenu(messageOf(s.rig, QStringLiteral("$1")), QPoint(), s.part(1, "text").center());
    s.rig.settle();
    ASSERT_EQ(s.rig.menus.size(), 3u);
    EXPECT_EQ(std::count(s.rig.menus[2].begin(), s.rig.menus[2].end(), MessageAction::copySelected), 0);
}

} // namespace
} // namespace tolm::conversation_screen_cases
