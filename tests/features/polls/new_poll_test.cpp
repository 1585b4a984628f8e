// The new poll page: its rules (options up to 12, limits, a quiz's one
// correct answer that follows its row, quiz and multiple answers excluding
// each other), the counters, and Create: a ready poll is sent with the
// reply target, a missing route turns polls off for the chat and closes the
// page, another failure keeps every field; a quiz without its answer asks.

#include "features/polls/new_poll_screen.h"

#include "data/chat_exception.h"
#include "data/ops/telegram_bot_ops.h"
#include "support/not_built.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>

namespace tolm {
namespace new_poll_cases {
namespace {

// The draft's own starting options are cleared first, so the list holds exactly what the test
// gives. Ids come from the draft's counter, because mark() and remove() find rows by id and a
// later add() must not repeat one.
NewPollDraft draftOf(QString question, std::vector<QString> options) {
    NewPollDraft d;
    d.question = std::move(question);
    d.options.clear();
    for (QString& o : options) d.options.push_back({d.nextId++, std::move(o)});
    return d;
}

TEST(NewPollDraft, WhatCreateDoes) {
    NewPollDraft quizNoMark = draftOf(QStringLiteral("Who?"), {QStringLiteral("A"), QStringLiteral("B")});
    quizNoMark.setQuiz(true);
    // Copied before the mark is set, so quizNoMark stays unmarked. The row ids are copied too, and
    // mark() takes such an id, not an index.
    NewPollDraft quizMarked = quizNoMark;
    quizMarked.mark(quizMarked.options[1].id);
    NewPollDraft quizOnBlank = draftOf(QStringLiteral("Who?"), {QStringLiteral("A"), QString(), QStringLiteral("B")});
    quizOnBlank.setQuiz(true);
    // Marks the empty middle row. The mark exists, but its row would be left out of the poll, so
    // Create must still ask for the right answer.
    quizOnBlank.mark(quizOnBlank.options[1].id);
    struct Case {
        const char* name;
        NewPollDraft draft;
        NewPollDraft::Create create;
    } cases[] = {
        {"two answers", draftOf(QStringLiteral("Tea?"), {QStringLiteral("Yes"), QStringLiteral("No")}),
         NewPollDraft::Create::send},
        {"one answer", draftOf(QStringLiteral("Tea?"), {QStringLiteral("Yes"), QStringLiteral("  ")}),
         NewPollDraft::Create::wait},
        {"blank question", draftOf(QStringLiteral("  "), {QStringLiteral("Yes"), QStringLiteral("No")}),
         NewPollDraft::Create::wait},
        {"256 code points", draftOf(QString(256, u'q'), {QStringLiteral("Yes"), QStringLiteral("No")}),
         NewPollDraft::Create::wait},
        {"quiz without its answer", quizNoMark, NewPollDraft::Create::askCorrect},
        {"quiz with its answer", quizMarked, NewPollDraft::Create::send},
        {"quiz marked on a blank field", quizOnBlank, NewPollDraft::Create::askCorrect},
    };
    // The draft must first be complete: a question that is not blank and within 255 code points,
    // and two answers with text. Two spaces count as blank, so "Yes" with "  " is one answer and
    // waits. Only a complete quiz goes on to ask for its correct answer.
    for (const Case& c : cases) EXPECT_EQ(c.draft.create(), c.create) << c.name;
}

TEST(NewPollDraft, BlankFieldsAreLeftOutAndTheMarkFollowsItsRow) {
    NewPollDraft d = draftOf(QStringLiteral("Who?"), {QStringLiteral("A"), QString(), QStringLiteral("B")});
    d.setQuiz(true);
    // B is the third row, but the empty row before it is not written. In the JSON the answers are
    // A and B, so the correct index sent is 1 and not 2.
    d.mark(d.options[2].id);
    EXPECT_EQ(d.poll().correctWritten(), 1);
    const auto sent = d.poll().toJson();
    EXPECT_EQ(sent["answers"], (nlohmann::ordered_json{"A", "B"}));
    EXPECT_EQ(sent["correct"], 1);
    // Removing the blank row keeps the mark on B.
    d.remove(d.options[1].id);
    EXPECT_EQ(d.poll().correct, 1);
    // The same expression now removes B, as the blank row is gone and B has moved to index 1. The
    // mark goes with its row, and with A alone the draft waits rather than asking for the correct
    // answer.
    d.remove(d.options[1].id);
    EXPECT_EQ(d.correct, std::nullopt) << "its row went";
    EXPECT_EQ(d.create(), NewPollDraft::Create::wait);
}

TEST(NewPollDraft, QuizAndMultipleAnswersExcludeEachOtherAndOptionsStopAtTwelve) {
    NewPollDraft d;
    d.setQuiz(true);
    // The later choice wins: turning one on turns the other off instead of being refused.
    d.setMultiple(true);
    EXPECT_FALSE(d.quiz);
    d.setQuiz(true);
    EXPECT_FALSE(d.multiple);
    // More calls than there is room for: add() does nothing once twelve rows exist, and removing
    // one makes room again.
    for (int i = 0; i < 20; ++i) d.add();
    EXPECT_EQ(d.options.size(), 12u);
    EXPECT_FALSE(d.canAdd());
    d.remove(d.options.back().id);
    EXPECT_TRUE(d.canAdd());
    // Eleven empty rows with the quiz setting on still count as blank; only text makes a draft
    // worth keeping, and one letter in any row is enough.
    EXPECT_TRUE(d.blank());
    d.options[3].text = QStringLiteral("x");
    EXPECT_FALSE(d.blank());
}

TEST(NewPollDraft, CountersShowFromThirtyPercentOfTheLimitLeft) {
    // With 178 of 255 used, 77 are left, about 30.2 percent, and no counter shows. One more letter
    // leaves 76, about 29.8 percent, and the counter appears. At the limit it shows 0 and does not
    // vanish.
    EXPECT_EQ(pollFieldRoom(QString(178, u'a'), 255), std::nullopt);
    EXPECT_EQ(pollFieldRoom(QString(179, u'a'), 255), 76);
    EXPECT_EQ(pollFieldRoom(QString(255, u'a'), 255), 0);
    // Code points, not UTF-16 units: an emoji counts once.
    EXPECT_EQ(pollFieldRoom(QString(69, u'a') + QStringLiteral("😀"), 100), 30);
    // 101 code points are cut to 100, keeping the first emoji whole. A cut after 100 UTF-16 units
    // would leave half of its surrogate pair.
    EXPECT_EQ(pollFieldCut(QString(99, u'a') + QStringLiteral("😀😀"), 100), QString(99, u'a') + QStringLiteral("😀"));
}

// Keeps what Create sent and then succeeds or throws the chosen error.
class FakeBotService final : public NotBuiltTelegramBot, public NotBuiltChatService {
public:
    FakeBotService() {
        Answers answers;
        answers.telegramBots = this;
        answerWith(answers);
    }
    QCoro::Task<void> telegramCreatePoll(QString chatId, NewPoll poll, std::optional<QString> replyTo) override {
        // Stored before the failure is thrown, so the test can check the poll and the reply target
        // of a refused call too.
        sent.push_back({chatId, poll, replyTo});
        if (failure) throw ChatException(*failure, QStringLiteral("refused"));
        // Also makes the function a coroutine, so the exception above comes out when the task is
        // awaited and not at the call itself.
        co_return;
    }
    struct Sent {
        QString chat;
        NewPoll poll;
        std::optional<QString> reply;
    };
    std::vector<Sent> sent;
    // Empty means the poll is accepted.
    std::optional<ChatError> failure;
};

struct EditorRig {
    std::shared_ptr<FakeBotService> service = std::make_shared<FakeBotService>();
    // Shared with the screen, so the test sees the chat being added when the route is missing.
    std::shared_ptr<TelegramPollsOff> off = std::make_shared<TelegramPollsOff>();
    ThemeScope scope{Theme::light(true)};
    NewPollScreen* screen = nullptr;
    int closed = 0;

    EditorRig() {
        NewPollScreen::Uses uses;
        uses.bots = groupRef<TelegramBotOps>(service, &ChatService::telegramBots);
        uses.pollsOff = off;
        screen = new NewPollScreen(std::move(uses), QStringLiteral("!book:s"), QStringLiteral("$answered"), &scope);
        QObject::connect(screen, &NewPollScreen::closed, [this] { ++closed; });
        scope.resize(500, 900);
        screen->resize(500, 900);
        scope.show();
    }
    // Finds a field by its object name and gives null when there is none. type() does not check
    // for that, so the second option can be filled only after the add row has made it.
    QPlainTextEdit* field(const QString& key) const { return screen->findChild<QPlainTextEdit*>(key); }
    void type(const QString& key, const QString& text) const { field(key)->setPlainText(text); }
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

TEST(NewPollScreen, OneAnswerIsNotSentAndTypingStopsAtTheLimit) {
    EditorRig rig;
    rig.type(QStringLiteral("new-poll-question"), QStringLiteral("Tea?"));
    rig.type(QStringLiteral("new-poll-option-0"), QStringLiteral("Yes"));
    rig.screen->create();
    rig.settle();
    EXPECT_TRUE(rig.service->sent.empty()) << "one answer is not ready";
    const NewPollDraft& draft = rig.screen->draft();
    // A new page has one option field, and create() neither adds one nor clears what was typed.
    ASSERT_EQ(draft.options.size(), 1u);
    EXPECT_EQ(draft.question, QStringLiteral("Tea?"));
    // Typing stops at the field's limit.
    rig.type(QStringLiteral("new-poll-question"), QString(300, u'q'));
    // 300 letters become 255. The size is in UTF-16 units, which equals code points for plain
    // letters.
    EXPECT_EQ(rig.screen->draft().question.size(), 255);
}

TEST(NewPollScreen, CreateSendsOrTurnsPollsOffOrKeepsTheFields) {
    // Success, a missing route and a network failure, each with a fresh page and service, so no
    // count or field carries over.
    for (const std::optional<ChatError> failure : {std::optional<ChatError>(), std::optional(ChatError::telegramNoRoute),
                                                    std::optional(ChatError::network)}) {
        EditorRig rig;
        rig.service->failure = failure;
        rig.type(QStringLiteral("new-poll-question"), QStringLiteral("Tea?"));
        rig.type(QStringLiteral("new-poll-option-0"), QStringLiteral("Yes"));
        auto* add = rig.screen->findChild<QWidget*>(QStringLiteral("new-poll-add"));
        ASSERT_TRUE(add);
        // A real click on the middle of the row, so the path from the mouse to the new field is
        // tested as well.
        QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
        ASSERT_TRUE(rig.field(QStringLiteral("new-poll-option-1"))) << "the add row made a second option";
        rig.type(QStringLiteral("new-poll-option-1"), QStringLiteral("No"));
        rig.screen->create();
        rig.settle();
        ASSERT_EQ(rig.service->sent.size(), 1u);
        EXPECT_EQ(rig.service->sent[0].reply, QStringLiteral("$answered"));
        EXPECT_EQ(rig.service->sent[0].poll.answers, (std::vector<QString>{QStringLiteral("Yes"), QStringLiteral("No")}));
        if (!failure) {
            EXPECT_EQ(rig.closed, 1);
        } else if (*failure == ChatError::telegramNoRoute) {
            EXPECT_EQ(rig.closed, 1);
            EXPECT_TRUE(rig.off->has(QStringLiteral("!book:s")));
        } else {
            // The page stays open, is no longer busy and keeps its text, so Create can be pressed
            // again.
            EXPECT_EQ(rig.closed, 0);
            EXPECT_FALSE(rig.screen->busy());
            EXPECT_EQ(rig.screen->draft().question, QStringLiteral("Tea?"));
        }
    }
}

TEST(NewPollScreen, LeavingWithoutTextClosesAtOnce) {
    EditorRig rig;
    // Spaces alone are no text, so there is nothing to lose. The count is read without settling:
    // closed is emitted inside leave().
    rig.type(QStringLiteral("new-poll-question"), QStringLiteral("   "));
    rig.screen->leave();
    EXPECT_EQ(rig.closed, 1);
}

} // namespace
} // namespace new_poll_cases
} // namespace tolm
