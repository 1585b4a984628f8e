/*
 * Checks how the message being edited, answered or forwarded is shown around the composer, and
 * which message can be edited next. The same ComposeTarget feeds both halves: composerViewFor()
 * turns it into the state of the input bar, and ReplyEditStrip::showTarget() turns it into the
 * title, text and icon of the strip. In both an edit wins over a reply and over a waiting forward.
 * The strip tests need a shown ThemeScope around the strip, since Qt reports a child as visible
 * only while its ancestors are.
 */
#include "features/conversation/reply_edit_strip.h"

#include "l10n/app_localizations.h"
#include "widgets/texts/forward_text.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace tolm::reply_edit_strip_cases {
namespace {

// The number gives the id, the text and the time, so message(2) is "$2", "text 2" at 9:02 and a
// higher number is also a later message.
ChatMessagePtr message(int n, bool mine = true, MessageStatus status = MessageStatus::sent,
                       MessageKind kind = MessageKind::text) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$%1").arg(n);
    m->senderName = mine ? QStringLiteral("Me") : QStringLiteral("Ann");
    m->isMine = mine;
    m->status = status;
    m->kind = kind;
    m->text = QStringLiteral("text %1").arg(n);
    m->time = QDateTime(QDate(2026, 3, 5), QTime(9, 0)).addSecs(60 * n);
    return m;
}

ForwardDraft waiting(std::vector<ChatMessagePtr> messages) {
    ForwardDraft draft;
    draft.fromChatId = QStringLiteral("!from:vantor.chat");
    // The draft holds copies of the messages, not the shared pointers, so later changes to a
    // message do not reach it.
    for (const auto& m : messages) draft.messages.push_back(*m);
    return draft;
}

TEST(ComposerViewFor, TheBarIsShownWhatIsComposed) {
    const ChatMessagePtr edited = message(1);
    const ChatMessagePtr answered = message(2, false);
    ComposerView base;
    // Set on the base to prove that composerViewFor() starts from the view it is given and does
    // not build a fresh one.
    base.recording = true;  // what the bar had stays
    struct Case {
        const char* what;
        ComposeTarget target;
        std::optional<QString> replyTo;
        QString replyText;
        std::optional<QString> editing;
        QString editText;
        bool forwarding;
    };
    // Each target lists the edited message, the loaded reply, the id of a draft's reply and the
    // waiting forward, in that order. A draft's reply that is not loaded yet has an id but no
    // text, so replyTo is "$9" with an empty replyText. Once the message is loaded its own id and
    // text are used, as in the case that gives "$2" over "$9".
    const std::vector<Case> cases{
        {"nothing", {}, std::nullopt, {}, std::nullopt, {}, false},
        {"a reply", {nullptr, answered, std::nullopt, std::nullopt}, QStringLiteral("$2"), QStringLiteral("text 2"),
         std::nullopt, {}, false},
        {"an edit", {edited, nullptr, std::nullopt, std::nullopt}, std::nullopt, {}, QStringLiteral("$1"),
         QStringLiteral("text 1"), false},
        {"a draft's reply not loaded yet", {nullptr, nullptr, QStringLiteral("$9"), std::nullopt}, QStringLiteral("$9"), {},
         std::nullopt, {}, false},
        {"an edit keeps a draft's reply out", {edited, nullptr, QStringLiteral("$9"), std::nullopt}, std::nullopt, {},
         QStringLiteral("$1"), QStringLiteral("text 1"), false},
        {"a loaded reply over a draft's", {nullptr, answered, QStringLiteral("$9"), std::nullopt}, QStringLiteral("$2"),
         QStringLiteral("text 2"), std::nullopt, {}, false},
        {"a waiting forward", {nullptr, nullptr, std::nullopt, waiting({answered})}, std::nullopt, {}, std::nullopt, {},
         true},
        {"a waiting forward under an edit", {edited, nullptr, std::nullopt, waiting({answered})}, std::nullopt, {},
         QStringLiteral("$1"), QStringLiteral("text 1"), false},
    };
    for (const Case& c : cases) {
        // Run with both values because the key setting has to pass through unchanged whatever is
        // being composed.
        for (bool ctrlEnter : {false, true}) {
            const ComposerView view = composerViewFor(base, c.target, ctrlEnter);
            // Expected in the "nothing" case too, so this flag does not tell whether there is a
            // target.
            EXPECT_TRUE(view.stripAbove) << c.what;
            EXPECT_TRUE(view.recording) << c.what;
            EXPECT_EQ(view.sendByCtrlEnter, ctrlEnter) << c.what;
            EXPECT_EQ(view.replyTo, c.replyTo) << c.what;
            EXPECT_EQ(view.replyText, c.replyText) << c.what;
            EXPECT_EQ(view.editing, c.editing) << c.what;
            EXPECT_EQ(view.editText, c.editText) << c.what;
            EXPECT_EQ(view.forwarding, c.forwarding) << c.what;
        }
    }
}

TEST(NewestEditable, TheNewestOwnTextTheServerHas) {
    // Newest first, as the timeline hands them.
    const MessageList messages{message(6, true, MessageStatus::sending), message(5, false),
                               message(4, true, MessageStatus::sent, MessageKind::image),
                               message(3, true, MessageStatus::error), message(2, true, MessageStatus::read),
                               message(1, true, MessageStatus::sent)};
    // Going from the newest, $6 is still sending, $5 is someone else's, $4 is an image and $3
    // ended in an error. $2 is the first own text that arrived; being read already does not rule
    // it out.
    ASSERT_NE(newestEditable(messages), nullptr);
    EXPECT_EQ(newestEditable(messages)->id, QStringLiteral("$2"));
    EXPECT_EQ(newestEditable({message(5, false), message(6, true, MessageStatus::failed)}), nullptr);
    EXPECT_EQ(newestEditable({}), nullptr);
    // On equal times the one nearer the newest end.
    const ChatMessagePtr first = message(7);
    // A copy, because ChatMessagePtr is shared and the time is changed on the next line. Both
    // messages then stand at 9:07, and the order in the list has to decide.
    auto second = std::make_shared<ChatMessage>(*message(8));
    second->time = first->time;
    EXPECT_EQ(newestEditable({second, first})->id, QStringLiteral("$8"));
}

// The scope is declared first because the strip is created as its child, and as parent it also
// deletes the strip.
struct Frame {
    ThemeScope scope{Theme::light(true)};
    ReplyEditStrip* strip = new ReplyEditStrip(&scope);
    Frame() {
        (new QVBoxLayout(&scope))->addWidget(strip);
        strip->restyle();
        // Lets the scope count as shown, so isVisible() works, without putting a window on the
        // screen.
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
    }
};

TEST(ReplyEditStrip, NamesTheEditElseTheReplyElseTheWaitingForward) {
    Frame f;
    const AppLocalizations l10n = AppLocalizations::of(f.strip);
    f.strip->showTarget({}, false);
    EXPECT_FALSE(f.strip->isVisible());

    auto answered = std::make_shared<ChatMessage>(*message(2, false));
    // The text is cut to 200 characters before its white space is collapsed. The part before the
    // x's is 11 characters, so 189 x's survive the cut, and collapsing leaves "a long " with those
    // 189, 196 in all. Collapsing first would give 193 x's.
    answered->text = QStringLiteral("a\n  long   ") + QString(300, u'x');
    f.strip->showTarget({nullptr, answered, std::nullopt, std::nullopt}, false);
    EXPECT_TRUE(f.strip->isVisible());
    EXPECT_EQ(f.strip->title()->text(), QStringLiteral("Ann"));
    EXPECT_EQ(f.strip->text()->text(), answered->text.left(200).simplified());

    const ChatMessagePtr edited = message(1);
    // All three kinds are set at once, and the edit's title and text are the ones shown.
    f.strip->showTarget({edited, answered, std::nullopt, waiting({answered})}, false);
    EXPECT_EQ(f.strip->title()->text(), l10n.text("msgActionEdit"));
    EXPECT_EQ(f.strip->text()->text(), QStringLiteral("text 1"));

    // Two messages, so the strip has to describe the forward as a whole; the expected strings come
    // from the same two functions that word a forward elsewhere, not from fixed text.
    const std::vector<ChatMessagePtr> forwarded{message(3, false), message(4, false)};
    f.strip->showTarget({nullptr, nullptr, std::nullopt, waiting(forwarded)}, false);
    EXPECT_TRUE(f.strip->isVisible());
    EXPECT_EQ(f.strip->title()->text(), forwardStripTitle(l10n, forwarded, true));
    EXPECT_EQ(f.strip->text()->text(), forwardStripText(l10n, forwarded, true));
    // An empty forward is none.
    f.strip->showTarget({nullptr, nullptr, std::nullopt, ForwardDraft{}}, false);
    EXPECT_FALSE(f.strip->isVisible());
}

TEST(ReplyEditStrip, HiddenWhileMessagesAreChosenAndItsCloseReachesTheOwner) {
    Frame f;
    // The last argument says that messages are being chosen. It hides the strip although the
    // target is a valid reply, and the same target shows it again once the argument is false.
    f.strip->showTarget({nullptr, message(2, false), std::nullopt, std::nullopt}, true);
    EXPECT_FALSE(f.strip->isVisible());
    f.strip->showTarget({nullptr, nullptr, std::nullopt, waiting({message(3)})}, true);
    EXPECT_FALSE(f.strip->isVisible());
    f.strip->showTarget({nullptr, message(2, false), std::nullopt, std::nullopt}, false);
    QSignalSpy cancelled(f.strip, &ReplyEditStrip::cancelClicked);
    // The button is looked up by its object name, so renaming it makes this a call on a null
    // pointer and not a failed expectation.
    f.strip->findChild<QPushButton*>(QStringLiteral("compose-strip-cancel"))->click();
    EXPECT_EQ(cancelled.count(), 1);
}

// The strip is 48 high with the kind's icon at its left, and its two lines
// are at 14, at the interface scale: the reply arrow, the edit pen, the
// forward arrow.
TEST(ReplyEditStrip, ItsIconAndLinesFollowTheKindAndTheInterfaceScale) {
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        ThemeScope scope{scaledTheme(Theme::light(true), k)};
        auto* strip = new ReplyEditStrip(&scope);
        scope.resize(int(600 * k), int(100 * k));
        scope.show();
        // Called after show() and before any size is read, because the heights and fonts checked
        // below are the scaled ones.
        strip->restyle();
        ComposeTarget reply;
        reply.replyTo = message(2, false);
        strip->showTarget(reply, false);
        EXPECT_EQ(strip->icon(), Glyph::reply);
        EXPECT_EQ(strip->height(), int(std::lround(kComposerMetrics.strip.height * k)));
        // The product is rounded, not cut off: 14 at 1.25 is 17.5 and gives 18 pixels, where a
        // plain int() would give 17.
        EXPECT_EQ(strip->title()->font().pixelSize(), int(std::lround(14 * k)));
        EXPECT_EQ(strip->text()->font().pixelSize(), int(std::lround(14 * k)));
        EXPECT_EQ(strip->findChild<QWidget*>(QStringLiteral("compose-strip-icon"))->width(),
                  int(std::lround(kComposerMetrics.strip.boxWidth * k)));
        // A new target for each kind leaves the other fields empty, so the icon cannot come from a
        // kind that was set before.
        ComposeTarget edit;
        edit.editing = message(1);
        strip->showTarget(edit, false);
        EXPECT_EQ(strip->icon(), Glyph::edit);
        ComposeTarget forward;
        forward.forward = waiting({message(3, false)});
        strip->showTarget(forward, false);
        EXPECT_EQ(strip->icon(), Glyph::forward);
        // Deleting the strip removes it from the scope's children, so the scope does not delete it
        // a second time at the end of the round.
        delete strip;
    }
}

} // namespace
} // namespace tolm::reply_edit_strip_cases
