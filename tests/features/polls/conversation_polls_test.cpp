// The polls of an open chat: a Telegram chat's poll messages on screen are
// asked about and drawn as poll bodies; a tap votes in a single-answer poll,
// ticks in a multiple-answer one whose Vote sends the ticks in order; a vote
// the user made can be retracted (not in a quiz); a failed vote is shown and
// keeps the ticks; a bridge without poll routes turns the bodies back into
// ordinary messages; other chats have no polls.

#include "features/conversation/conversation_polls.h"

#include "data/chat_exception.h"
#include "data/ops/telegram_group_ops.h"
#include "features/chat/bubble_list_view.h"
#include "features/polls/poll_results.h"
#include "support/fake_clock.h"
#include "support/not_built.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace std::chrono_literals;

namespace tolm {
namespace conversation_polls_cases {
namespace {

// The rig gives this id to ConversationPolls, pollChat() gives it to the summary, and the refusal
// case of offersNewPoll() puts it in its off set; all three must name the same chat.
const QString kPollChat = QStringLiteral("!book:vantor.chat");

// A bridge with a memory: a vote it accepts goes into mine, and both routes build their answers
// from mine through resultsFor(), so a later ask would show the same vote. One object is both the
// chat service and its Telegram group operations.
class FakePollService final : public NotBuiltTelegramGroup, public NotBuiltChatService {
public:
    // Names the object itself as the telegramGroups answer, which is how the rig's groupRef()
    // reaches the two overrides below.
    FakePollService() {
        Answers answers;
        answers.telegramGroups = this;
        answerWith(answers);
    }
    QCoro::Task<std::optional<std::vector<PollResults>>> telegramPollResults(QString,
                                                                             std::vector<QString> ids) override {
        // Recorded before the noRoute check, so an ask that finds no route is counted too.
        asked.push_back(ids);
        // No value at all means the route is missing; an empty vector would mean the route
        // answered with no polls.
        if (noRoute) co_return std::nullopt;
        std::vector<PollResults> out;
        for (const QString& id : ids) out.push_back(resultsFor(id));
        co_return out;
    }
    QCoro::Task<PollResults> telegramVote(QString, QString eventId, std::vector<QString> options) override {
        // Recorded before the refusal, so votes counts attempts and not successes. The
        // multiple-answer test relies on this: its refused vote is votes[0] and the accepted one
        // votes[1].
        votes.emplace_back(eventId, options);
        if (refuse) throw ChatException(ChatError::pollClosed, QStringLiteral("closed"));
        // Reached only by an accepted vote. A retraction arrives as an empty list and replaces the
        // old choice, so the entry stays but holds nothing.
        mine[eventId] = options;
        co_return resultsFor(eventId);
    }
    // Each option starts with one voter and the user's choice adds one to it. After a vote for "1"
    // the voters are 1, 2, 1 and the total is 4.
    PollResults resultsFor(const QString& id) const {
        PollResults r;
        r.eventId = id;
        const auto it = mine.find(id);
        for (const char* option : {"0", "1", "2"}) {
            PollAnswerVotes a;
            a.option = QString::fromLatin1(option);
            // The end() test must come first, as a poll without a vote has no entry to read
            // through the iterator.
            a.chosen = it != mine.end() && std::count(it->second.begin(), it->second.end(), a.option) > 0;
            a.voters = 1 + (a.chosen ? 1 : 0);
            r.answers.push_back(a);
        }
        // The total counts people, not ticks: choosing "2" and "0" gives voters 2, 1, 2 but still
        // a total of 4. After a retraction the entry is empty and the total is 3 again.
        r.total = 3 + (it != mine.end() && !it->second.empty() ? 1 : 0);
        return r;
    }
    std::vector<std::vector<QString>> asked;
    std::vector<std::pair<QString, std::vector<QString>>> votes;
    std::map<QString, std::vector<QString>> mine;
    bool noRoute = false;
    bool refuse = false;
};

// The id serves both the message and its poll, so it is also the key the fake service files votes
// under. Calls pass the two flags by position, multiple before quiz.
ChatMessage chatPoll(const QString& id, bool multiple = false, bool quiz = false) {
    ChatMessage m;
    m.id = id;
    m.kind = MessageKind::telegramService;
    m.text = QStringLiteral("Poll");
    m.status = MessageStatus::sent;
    m.time = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
    TelegramPoll p;
    p.id = id;
    p.question = QStringLiteral("Tea or coffee?");
    // The option ids must stay the "0", "1", "2" that resultsFor() answers with, or the results
    // would not match the answers drawn.
    p.answers = {{QStringLiteral("0"), QStringLiteral("Tea")},
                 {QStringLiteral("1"), QStringLiteral("Coffee")},
                 {QStringLiteral("2"), QStringLiteral("Water")}};
    p.multiple = multiple;
    p.quiz = quiz;
    p.isPublic = true;
    m.poll = p;
    return m;
}

// A chat in which polls work and may be offered; tests change the network or copy the summary and
// alter one field.
ChatSummaryPtr pollChat(ChatNetwork network = ChatNetwork::telegram) {
    auto chat = std::make_shared<ChatSummary>();
    chat->id = kPollChat;
    chat->network = network;
    chat->canSend = true;
    chat->receiver = QStringLiteral("42");
    return chat;
}

// Two polls in a shown list, with a clock the test moves by hand. Members are destroyed in reverse
// order, so polls goes before the scope the list was made on; keep it declared after them.
struct PollsRig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<FakePollService> service = std::make_shared<FakePollService>();
    ThemeScope scope{Theme::light(true)};
    bubble::BubbleListView* list = new bubble::BubbleListView(&scope);
    std::unique_ptr<ConversationPolls> polls;
    std::vector<QString> errors;
    std::vector<QString> votersOpened;

    PollsRig() {
        scope.resize(700, 900);
        list->resize(700, 900);
        // Row 0 is the single-answer poll and row 1 the multiple-answer one; the tests address
        // them by these indexes. Both are in the list before any setChat(), which finds them on
        // screen.
        list->addMessage({chatPoll(QStringLiteral("$single"))}, bubble::RunFlags{});
        list->addMessage({chatPoll(QStringLiteral("$multi"), true)}, bubble::RunFlags{});
        scope.show();
        ConversationPolls::Uses uses;
        uses.telegram = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
        uses.clock = clock;
        uses.looking = [] { return true; };
        uses.openVoters = [this](const ChatMessage& m, const PollResults&) { votersOpened.push_back(m.id); };
        uses.showError = [this](const ChatException& e) { errors.push_back(QString::fromUtf8(e.what())); };
        polls = std::make_unique<ConversationPolls>(*list, kPollChat, std::move(uses));
    }
    const ChatMessage& message(std::size_t row) const { return list->messageRowAt(row)->message(); }
    // Handling one event may post another, so one pass might not be enough for a vote to come
    // back.
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

TEST(ConversationPolls, ATelegramChatsPollsOnScreenAreAskedAndDrawnAsBodies) {
    PollsRig rig;
    // The same object goes from a chat without polls to one with them, so this also checks that a
    // first setChat() for another network does not block the second.
    rig.polls->setChat(pollChat(ChatNetwork::whatsapp));
    EXPECT_FALSE(rig.polls->controller());
    EXPECT_FALSE(rig.polls->pollState(rig.message(0)));

    rig.polls->setChat(pollChat());
    ASSERT_TRUE(rig.polls->controller());
    EXPECT_EQ(rig.polls->shown(), (std::set<QString>{QStringLiteral("$single"), QStringLiteral("$multi")}));
    // Polls are not asked about at once: the fake clock has to move first. Both visible polls then
    // share a single request, hence one entry in asked.
    rig.clock->advance(400ms);
    ASSERT_EQ(rig.service->asked.size(), 1u);
    // The returned height is dropped; the call is there to bring the rows' layout up to date
    // before it is read.
    rig.list->contentHeight();
    EXPECT_TRUE(rig.list->messageRowAt(0)->layout().has(QStringLiteral("poll-$single")));
    EXPECT_TRUE(rig.polls->pollState(rig.message(0))->results);
}

TEST(ConversationPolls, ATapVotesInASingleAnswerPollAndTheVoteCanBeRetracted) {
    PollsRig rig;
    rig.polls->setChat(pollChat());
    rig.clock->advance(400ms);
    EXPECT_FALSE(rig.polls->canRetract(rig.message(0)));
    // The answer's text takes the tap as well as its row does; the end of the part name, "1", is
    // the option voted for.
    rig.polls->tap(rig.message(0), QStringLiteral("poll-text-1"));
    rig.settle();
    ASSERT_EQ(rig.service->votes.size(), 1u);
    EXPECT_EQ(rig.service->votes[0].second, std::vector<QString>{QStringLiteral("1")});
    const auto state = rig.polls->pollState(rig.message(0));
    ASSERT_TRUE(state && state->results);
    EXPECT_TRUE(state->results->voted());
    // Voted: the rows take no more taps.
    rig.polls->tap(rig.message(0), QStringLiteral("poll-answer-2"));
    rig.settle();
    EXPECT_EQ(rig.service->votes.size(), 1u);
    EXPECT_TRUE(rig.polls->canRetract(rig.message(0)));
    // The same id, so the vote just made still applies to it; only the quiz flag turns the answer
    // to false.
    EXPECT_FALSE(rig.polls->canRetract(chatPoll(QStringLiteral("$single"), false, true))) << "never in a quiz";
    // Retracting is a vote with no options, which is why the fake sees a second vote whose list is
    // empty.
    auto retracting = rig.polls->retract(rig.message(0));
    rig.settle();
    ASSERT_EQ(rig.service->votes.size(), 2u);
    EXPECT_TRUE(rig.service->votes[1].second.empty());
    EXPECT_FALSE(rig.polls->canRetract(rig.message(0)));
}

TEST(ConversationPolls, TicksOfAMultipleAnswerPollGoInTheirOrderAndAFailedVoteKeepsThem) {
    PollsRig rig;
    rig.polls->setChat(pollChat());
    rig.clock->advance(400ms);
    // The ticks go 2, then 2 0, then 2 0 1, and the second tap on 1 takes it out again, leaving 2
    // 0. That is the order of the taps, not of the poll, and nothing is sent until Vote.
    rig.polls->tap(rig.message(1), QStringLiteral("poll-answer-2"));
    rig.polls->tap(rig.message(1), QStringLiteral("poll-answer-0"));
    rig.polls->tap(rig.message(1), QStringLiteral("poll-answer-1"));
    rig.polls->tap(rig.message(1), QStringLiteral("poll-answer-1"));  // unticked
    EXPECT_TRUE(rig.service->votes.empty());
    EXPECT_EQ(rig.polls->pollState(rig.message(1))->chosen,
              (std::vector<QString>{QStringLiteral("2"), QStringLiteral("0")}));
    // The vote throws pollClosed: the error is shown once and both ticks stay, so the next press
    // of Vote sends the same list without ticking again.
    rig.service->refuse = true;
    rig.polls->tap(rig.message(1), QStringLiteral("poll-vote"));
    rig.settle();
    ASSERT_EQ(rig.errors.size(), 1u);
    EXPECT_EQ(rig.polls->pollState(rig.message(1))->chosen.size(), 2u) << "press Vote again";
    rig.service->refuse = false;
    rig.polls->tap(rig.message(1), QStringLiteral("poll-vote"));
    rig.settle();
    ASSERT_EQ(rig.service->votes.size(), 2u);
    EXPECT_EQ(rig.service->votes[1].second, (std::vector<QString>{QStringLiteral("2"), QStringLiteral("0")}));
    // Only a vote that went through clears the ticks.
    EXPECT_TRUE(rig.polls->pollState(rig.message(1))->chosen.empty());
    // Voted: View results opens the voters.
    rig.polls->tap(rig.message(1), QStringLiteral("poll-view-results"));
    EXPECT_EQ(rig.votersOpened, std::vector<QString>{QStringLiteral("$multi")});
}

TEST(ConversationPolls, ABridgeWithoutPollRoutesShowsThePollsAsMessagesAgain) {
    PollsRig rig;
    // Must be set before the clock moves, as the ask that finds no route is what makes pollState()
    // empty and lets the row fall back to its text.
    rig.service->noRoute = true;
    rig.polls->setChat(pollChat());
    rig.clock->advance(400ms);
    EXPECT_FALSE(rig.polls->pollState(rig.message(0)));
    rig.list->contentHeight();
    EXPECT_FALSE(rig.list->messageRowAt(0)->layout().has(QStringLiteral("poll-$single")));
}

TEST(ConversationPolls, NewPollsAreOfferedInTelegramGroupsThatAllowThem) {
    ChatSummary group = *pollChat();
    // Differs from forbids only in the polls right, which is off unless it is set.
    TelegramChatInfo allows;
    allows.can.polls = true;
    TelegramChatInfo forbids;
    // Each copy departs from the group in a single field, so a failing case points to one rule.
    ChatSummary direct = group;
    direct.isDirect = true;
    ChatSummary readOnly = group;
    readOnly.canSend = false;
    ChatSummary own = group;
    own.network = ChatNetwork::vantor;
    struct Case {
        const char* name;
        const ChatSummary* chat;
        // Without a value the info is not loaded yet, and the chat counts as allowing polls; only
        // loaded info can forbid them.
        std::optional<TelegramChatInfo> info;
        std::set<QString> off;
        bool offered;
    } cases[] = {
        {"a group, info not loaded", &group, std::nullopt, {}, true},
        {"a group that allows polls", &group, allows, {}, true},
        {"a group that forbids them", &group, forbids, {}, false},
        {"the bridge refused polls here", &group, allows, {kPollChat}, false},
        {"a direct chat", &direct, std::nullopt, {}, false},
        {"no right to post", &readOnly, std::nullopt, {}, false},
        {"not Telegram", &own, std::nullopt, {}, false},
        {"no summary", nullptr, std::nullopt, {}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(offersNewPoll(c.chat, c.info, c.off), c.offered) << c.name;
}

} // namespace
} // namespace conversation_polls_cases
} // namespace tolm
