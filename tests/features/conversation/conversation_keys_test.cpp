// The keys of an open chat: Escape leaves one thing per press in a fixed
// order, Ctrl+Up/Down step the reply target, Ctrl+O attaches.

#include "features/conversation/conversation_keys.h"
#include "features/conversation/conversation_screen_rig.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include <functional>
#include <vector>

namespace tolm::conversation_screen_cases {
namespace {

// The starting point of the cases below: everything that Escape could leave is open at once. Each
// case switches some of it off, so the expected step is proved to win over all that is still open,
// not merely to work on its own. fieldEmpty is true because a reply or a waiting forward is only
// left from an empty field.
EscapeState everythingOpen() {
    EscapeState s;
    s.desktop = true;
    s.searchOpen = true;
    s.chosen = true;
    s.textSelected = true;
    s.editing = true;
    s.editChanged = true;
    s.replyTarget = true;
    s.fieldEmpty = true;
    s.forwardWaiting = true;
    s.paneActive = true;
    return s;
}

TEST(EscapeOrder, EachPressLeavesTheFirstThingInOrder) {
    // A case is a change to the full state and the one step expected from it. A new thing for
    // Escape to leave needs a field in everythingOpen() and a case at its place in the order; the
    // cases after it have to switch it off.
    struct Case {
        const char* name;
        std::function<void(EscapeState&)> change;
        EscapeStep step;
    };
    // Read downwards, the cases peel off one layer at a time: search, chosen messages, selected
    // text, edit, reply, forward, pane. The phone differs twice: its open search is passed over,
    // so the chosen messages go first, and a changed edit ends without a question.
    const std::vector<Case> cases{
        {"the search goes before the chosen messages", [](EscapeState&) {}, EscapeStep::closeSearch},
        {"the phone keeps its search open", [](EscapeState& s) { s.desktop = false; }, EscapeStep::endSelection},
        {"then the chosen messages", [](EscapeState& s) { s.searchOpen = false; }, EscapeStep::endSelection},
        {"then the text selected across messages",
         [](EscapeState& s) { s.searchOpen = s.chosen = false; }, EscapeStep::clearTextSelection},
        {"a changed edit is asked about on the desktop",
         [](EscapeState& s) { s.searchOpen = s.chosen = s.textSelected = false; }, EscapeStep::askCancelEdit},
        {"an unchanged edit ends at once",
         [](EscapeState& s) { s.searchOpen = s.chosen = s.textSelected = s.editChanged = false; },
         EscapeStep::endEdit},
        {"a changed edit ends at once on the phone",
         [](EscapeState& s) { s.desktop = s.searchOpen = s.chosen = s.textSelected = false; }, EscapeStep::endEdit},
        {"an edit ends with text in the field",
         [](EscapeState& s) {
             // editChanged is off, so no question is due, and the text in the field makes no
             // difference: emptiness counts for replies and forwards, not for edits.
             s.searchOpen = s.chosen = s.textSelected = s.editChanged = false;
             s.fieldEmpty = false;
         },
         EscapeStep::endEdit},
        {"the reply of an empty field",
         [](EscapeState& s) { s.searchOpen = s.chosen = s.textSelected = s.editing = false; }, EscapeStep::clearReply},
        {"a reply with text stays; the pane closes",
         [](EscapeState& s) {
             // The reply and the forward are both still set, yet text in the field shields them
             // both, so the press falls through to the pane.
             s.searchOpen = s.chosen = s.textSelected = s.editing = false;
             s.fieldEmpty = false;
         },
         EscapeStep::closePane},
        {"the forward waiting in an empty field",
         [](EscapeState& s) { s.searchOpen = s.chosen = s.textSelected = s.editing = s.replyTarget = false; },
         EscapeStep::dropForward},
        {"a forward with text stays; the pane closes",
         [](EscapeState& s) {
             // As with the reply above, but with the reply gone, so that the forward alone is what
             // the text protects.
             s.searchOpen = s.chosen = s.textSelected = s.editing = s.replyTarget = false;
             s.fieldEmpty = false;
         },
         EscapeStep::closePane},
        {"a reply with text and no pane does nothing",
         [](EscapeState& s) {
             // With the pane inactive too, nothing is left to do: the reply and the forward are
             // kept and the step is none, not a forced clearReply.
             s.searchOpen = s.chosen = s.textSelected = s.editing = s.paneActive = false;
             s.fieldEmpty = false;
         },
         EscapeStep::none},
        {"nothing open but the pane",
         [](EscapeState& s) {
             // Starts from a default state, not the full one. There is no reply or forward for the
             // text to protect, so the pane closes as usual.
             s = EscapeState{};
             s.paneActive = true;
             s.fieldEmpty = false;
         },
         EscapeStep::closePane},
        {"nothing open at all", [](EscapeState& s) { s = EscapeState{}; }, EscapeStep::none},
    };
    for (const Case& c : cases) {
        // A fresh state for each case, as the change works on it in place; a shared one would
        // carry the switched-off fields into the next case.
        EscapeState s = everythingOpen();
        c.change(s);
        EXPECT_EQ(escapeStep(s), c.step) << c.name;
    }
}

TEST(FieldKeys, CtrlWithUpDownOrOWithoutShift) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        FieldKey expected;
    };
    // Three keys with Ctrl alone map to a step. Adding Shift or leaving Ctrl out gives none, so a
    // plain Up still moves the cursor and a plain O is still typed.
    for (const Case& c : {Case{Qt::Key_Up, Qt::ControlModifier, FieldKey::replyOlder},
                          Case{Qt::Key_Down, Qt::ControlModifier, FieldKey::replyNewer},
                          Case{Qt::Key_O, Qt::ControlModifier, FieldKey::attach},
                          Case{Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier, FieldKey::none},
                          Case{Qt::Key_Up, Qt::NoModifier, FieldKey::none},
                          Case{Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, FieldKey::none},
                          Case{Qt::Key_O, Qt::NoModifier, FieldKey::none}})
        EXPECT_EQ(fieldKeyOf(c.key, c.modifiers), c.expected) << c.key << " " << int(c.modifiers);
}

// The screen follows the order: the search before the selection, the text
// selection, the question before a changed edit, a reply kept with text.
TEST(ConversationKeys, EscapeClosesOneThingPerPressInTheScreen) {
    // Newest first: messages[0] is "$3", whose text "text 3" is edited below, and messages[1] is
    // "$2".
    Rig rig(MessageList{message(3, true), message(2), message(1)});
    int asked = 0;
    bool answer = false;
    // setQuestions takes the whole set, so the test starts from the rig's present answers and
    // replaces only the one it watches.
    auto questions = rig.questionsNow();
    // The counter and the answer are captured by reference, so the test can change its mind
    // between two presses without setting the questions again.
    questions.cancelEdit = [&]() -> QCoro::Task<bool> {
        ++asked;
        co_return answer;
    };
    rig.screen->setQuestions(questions);
    auto escape = [&] {
        QTest::keyClick(rig.field(), Qt::Key_Escape);
        // The question before a changed edit is a coroutine; settling lets its answer arrive
        // before the test looks at the screen.
        rig.settle();
    };

    // Search and chosen messages are open together, so the first press has to pick one and leave
    // the other.
    rig.screen->openSearch();
    rig.screen->toggleChosen(QStringLiteral("$2"));
    ASSERT_TRUE(rig.screen->searchController().active());
    escape();
    EXPECT_FALSE(rig.screen->searchController().active()) << "the search goes first";
    EXPECT_TRUE(rig.screen->selecting());
    escape();
    EXPECT_FALSE(rig.screen->selecting());

    ASSERT_TRUE(rig.screen->historySelection());
    // The first four characters of the message. Search and chosen messages are closed by now, so
    // the selected text is next in the order.
    rig.screen->historySelection()->select(QStringLiteral("$2"), TextRange{0, 4});
    ASSERT_TRUE(rig.screen->historySelection()->hasText());
    escape();
    EXPECT_FALSE(rig.screen->historySelection()->hasText());

    // A changed edit asks; no keeps it, yes ends it.
    rig.screen->startEdit(rig.service->messages[0]);
    ASSERT_TRUE(rig.screen->editing());
    rig.screen->input()->setText(QStringLiteral("text 3, fixed"));
    escape();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(rig.screen->editing());
    // The edit is still open with its changed text. The same press asks a second time, and now yes
    // ends it.
    answer = true;
    escape();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(rig.screen->editing());
    // Unchanged but for blanks: no question.
    rig.screen->startEdit(rig.service->messages[0]);
    // The edit is compared without the blanks around it: " text 3 " counts as the unchanged "text
    // 3", so the counter stays at 2.
    rig.screen->input()->setText(QStringLiteral(" text 3 "));
    escape();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(rig.screen->editing());

    // A reply stays while the field holds text.
    rig.screen->startReply(rig.service->messages[1]);
    // "half" shields the reply as in the table above; once the field is emptied, the same key
    // drops it.
    rig.screen->input()->setText(QStringLiteral("half"));
    escape();
    EXPECT_TRUE(rig.screen->replyTo());
    rig.screen->input()->setText(QString());
    escape();
    EXPECT_FALSE(rig.screen->replyTo());
}

// Ctrl+Up takes the newest delivered message, then older ones, and stays at
// the oldest; Ctrl+Down goes back and past the newest drops the reply.
TEST(ConversationKeys, CtrlUpAndDownStepTheReplyTarget) {
    // Message 4 is the newest but still being sent, so it cannot be replied to yet. The steps run
    // over "$3", "$2" and "$1".
    Rig rig(MessageList{message(4, true, MessageStatus::sending), message(3, true), message(2), message(1)});
    // An empty string stands for "no reply", so the table below can hold each outcome as plain
    // text.
    auto target = [&]() -> QString { return rig.screen->replyTo() ? rig.screen->replyTo()->id : QString(); };
    struct Step {
        Qt::Key key;
        const char* expected;
    };
    // The steps build on one another. Down without a reply does nothing; three times Up goes to
    // "$3", "$2", "$1", and a fourth stays at "$1". Then Down climbs to "$2" and "$3", and the
    // last one clears the reply and does not land on the unsent "$4".
    for (const Step& s : {Step{Qt::Key_Down, ""}, Step{Qt::Key_Up, "$3"}, Step{Qt::Key_Up, "$2"},
                          Step{Qt::Key_Up, "$1"}, Step{Qt::Key_Up, "$1"}, Step{Qt::Key_Down, "$2"},
                          Step{Qt::Key_Down, "$3"}, Step{Qt::Key_Down, ""}}) {
        QTest::keyClick(rig.field(), s.key, Qt::ControlModifier);
        rig.settle();
        EXPECT_EQ(target(), QLatin1String(s.expected)) << s.key;
    }
    // An edit keeps its target out of reach.
    rig.screen->startEdit(rig.service->messages[1]);
    ASSERT_TRUE(rig.screen->editing());
    QTest::keyClick(rig.field(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_FALSE(rig.screen->replyTo());
}

TEST(ConversationKeys, CtrlOOpensTheFilePicker) {
    Rig rig(MessageList{message(1)});
    int picked = 0;
    auto questions = rig.questionsNow();
    questions.pickFiles = [&]() -> QCoro::Task<QStringList> {
        ++picked;
        // An empty list is the answer of a picker closed without a choice, so nothing is attached
        // and only the call is counted.
        co_return QStringList{};
    };
    rig.screen->setQuestions(questions);
    QTest::keyClick(rig.field(), Qt::Key_O, Qt::ControlModifier);
    rig.settle();
    EXPECT_EQ(picked, 1);
}

} // namespace
} // namespace tolm::conversation_screen_cases

namespace tolm::conversation_screen_cases {
namespace {

// A double click beside a bubble or on its time replies, as "Reply with
// double click" has it; one on the words selects a word instead.
TEST(ConversationDoubleClick, TwoPressesBesideABubbleReply) {
    Rig rig(MessageList{message(2), message(1)});
    auto* list = rig.screen->list();
    auto* viewport = list->viewport();
    const auto row = list->rowRect(QStringLiteral("$1"));
    ASSERT_TRUE(row);
    // Four pixels in from the right edge, at the middle of the row's height: inside the row of
    // "$1" but not on its bubble.
    const QPoint beside(viewport->width() - 4, int(row->center().y()));
    // As the window system gives it: the second press comes as a double click.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                    QEvent::MouseButtonRelease}) {
        // buttons() tells what is held after the event, so it is empty for a release and has the
        // left button for a press and a double click. button() names the left one in all four.
        QMouseEvent event(type, QPointF(beside), viewport->mapToGlobal(QPointF(beside)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        // Sent straight to the viewport and handled before the call returns, so the list sees the
        // four events in this order.
        QApplication::sendEvent(viewport, &event);
    }
    rig.settle();
    ASSERT_TRUE(rig.screen->replyTo());
    EXPECT_EQ(rig.screen->replyTo()->id, QStringLiteral("$1"));
}

} // namespace
} // namespace tolm::conversation_screen_cases

namespace tolm::conversation_screen_cases {
namespace {

// Ctrl+K on selected words of the chat's field asks for the link.
TEST(ConversationKeys, CtrlKOnSelectedWordsAsksForALink) {
    Rig rig(MessageList{message(1)});
    std::vector<QString> asked;
    // Called in place and answered at once; the collected strings show how often the link was
    // asked for.
    rig.screen->input()->askLink = [&](QString initial) -> std::optional<QString> {
        asked.push_back(initial);
        return QStringLiteral("example.com");
    };
    rig.screen->input()->setText(QStringLiteral("see site"));
    QTextCursor c = rig.field()->textCursor();
    // In "see site", positions 4 to 8 hold the word "site". KeepAnchor leaves the anchor at 4,
    // which makes a selection; without it the cursor would only move.
    c.setPosition(4);
    c.setPosition(8, QTextCursor::KeepAnchor);
    // textCursor() returns a copy, so the selection has no effect on the field until it is set
    // back.
    rig.field()->setTextCursor(c);
    rig.field()->setFocus();
    QTest::keyClick(rig.field(), Qt::Key_K, Qt::ControlModifier);
    rig.settle();
    EXPECT_EQ(asked.size(), 1u);
}

} // namespace
} // namespace tolm::conversation_screen_cases

namespace tolm::conversation_screen_cases {
namespace {

// The desktop chat stands right of the chat list: its message menu opens
// inside the chat, never over the list, with the pressed bubble unveiled.
TEST(ConversationMenuPlace, TheDesktopMenuStaysInsideItsChat) {
    Rig rig(MessageList{message(2), message(1)});
    rig.theme->layout()->setContentsMargins(300, 0, 0, 0);  // where the chat list would be
    // With the margin of 300, the chat gets 600 of the 900 px. The popup has to fit in there, and
    // a place taken from the window's left edge would show.
    rig.scope->resize(900, 700);
    rig.settle();
    // The place of the popup is what is measured here, so the menu has to be opened for real, not
    // just answered through menuAnswer.
    rig.realMenu = true;
    auto* list = rig.screen->list();
    const auto bubble = list->partRect(QStringLiteral("$1"), QStringLiteral("bubble"));
    ASSERT_TRUE(bubble);
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, bubble->center().toPoint());
    MessageMenu* menu = rig.screen->openedMenu();
    ASSERT_TRUE(menu);
    const auto popup = menu->partRect(QStringLiteral("message-menu-popup"));
    ASSERT_TRUE(popup);
    // The popup's rectangle is in the menu's coordinates and the margin in the window's, so the
    // corner is mapped before the two are compared.
    const QRectF inWindow(menu->mapTo(rig.screen->window(), popup->topLeft().toPoint()), popup->size());
    EXPECT_GE(inWindow.left(), 300.0) << "over the chat list";
    menu->dismiss();
    rig.settle();
}

} // namespace
} // namespace tolm::conversation_screen_cases
