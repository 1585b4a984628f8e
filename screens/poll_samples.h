/*
 * Builds polls in fixed states and puts them into a message list, the editor for a new poll and
 * the page of a poll's voters. In the list a poll lives in two places, the message and a
 * PollRowState kept in SamplePollStates, and the message id joins them. Answer ids are the
 * answers' positions written as text, which the ticked answers and the voters' lookup rely on. The
 * voters page gets its people from SampleVoters, a service that answers this one question from a
 * table.
 */
#pragma once
// Pictures of Telegram polls: a poll before and after the user's vote, a
// multiple-answer poll with answers ticked, a quiz answered wrong with its
// explanation, the new poll editor filled in, and a poll's voters page.

#include "bubble_samples.h"

#include "features/chat/poll_body.h"
#include "features/polls/new_poll_screen.h"
#include "features/polls/poll_voters_screen.h"
#include "support/not_built.h"
#include "support/poll_results_of.h"

#include <QAbstractButton>
#include <QPlainTextEdit>

#include <map>

namespace tolm::screens {

inline TelegramPoll samplePoll(const QString& id, const QString& question, const QStringList& answers,
                               bool multiple = false, bool quiz = false, bool isPublic = true) {
    TelegramPoll p;
    p.id = id;
    p.question = question;
    // The id of an answer is its index as text: three answers get "0", "1" and "2". Reordering the
    // answers of a sample therefore moves its ticks and voters to other answers.
    for (int i = 0; i < answers.size(); ++i) p.answers.push_back({QString::number(i), answers.at(i)});
    p.multiple = multiple;
    p.quiz = quiz;
    p.isPublic = isPublic;
    return p;
}

inline PollResults samplePollResults(const QString& eventId, std::vector<std::int64_t> votes,
                                     std::vector<bool> chosen = {}, std::vector<std::optional<bool>> correct = {}) {
    // The votes stand in the order of the answers, one number for each. The flags for chosen and
    // correct follow the same order and are empty unless a sample needs them.
    PollResults r = test::pollResultsOf(eventId, votes, chosen, correct);
    r.recent = {PollVoter{QStringLiteral("Mikhail Orlov"), std::nullopt},
                PollVoter{QStringLiteral("Olga Sokolova"), std::nullopt}};
    return r;
}

// The polls' states by message, as a chat's poll controller tells them.
class SamplePollStates final : public bubble::PollRowSource {
public:
    std::map<QString, bubble::PollRowState> states;
    std::optional<bubble::PollRowState> pollState(const ChatMessage& message) const override {
        // Found by message id. A message without an entry gets nullopt, and a found state is
        // returned as a copy, so the caller cannot change the map through it.
        const auto it = states.find(message.id);
        if (it == states.end()) return std::nullopt;
        return it->second;
    }
};

inline void fillPolls(bubble::BubbleListView& list) {
    using bubble::RunFlags;
    // The list borrows the source: one for the run.
    static SamplePollStates polls;
    // The source outlives a single list, and the sheet is filled anew for each theme and width.
    // Clearing first makes each fill start from an empty map.
    polls.states.clear();
    list.addDate(QStringLiteral("11 March"));
    const QStringList books{QStringLiteral("The Master and Margarita"), QStringLiteral("War and Peace"),
                            QStringLiteral("Anna Karenina")};
    const auto add = [&](const QString& id, const QString& sender, TelegramPoll poll, bubble::PollRowState state,
                         QTime time, bool mine = false) {
        ChatMessage m = sampleMessage(sender, QStringLiteral("Poll: ") + poll.question, mine, time);
        // The id must be the key used for the state below, because pollState looks up message.id.
        // With the id that sampleMessage gave, the poll would have no state.
        m.id = id;
        m.poll = std::move(poll);
        m.status = MessageStatus::sent;
        polls.states[id] = std::move(state);
        list.addMessage({m}, RunFlags{true, true, true});
    };
    bubble::PollRowState before;
    // No chosen flags are passed, so this is the poll before the user's vote: 2 + 1 + 3 votes,
    // none of them marked as the user's.
    before.results = samplePollResults(QStringLiteral("$poll-before"), {2, 1, 3});
    before.voters = true;
    add(QStringLiteral("$poll-before"), QStringLiteral("Mikhail Orlov"),
        samplePoll(QStringLiteral("p1"), QStringLiteral("Which book do we read in spring?"), books), before,
        QTime(14, 0));
    bubble::PollRowState after;
    // The vote is on the first answer: its count goes from 2 to 3 against the poll above, and
    // {true} marks it as chosen.
    after.results = samplePollResults(QStringLiteral("$poll-after"), {3, 1, 3}, {true});
    after.voters = true;
    add(QStringLiteral("$poll-after"), QStringLiteral("Mikhail Orlov"),
        samplePoll(QStringLiteral("p2"), QStringLiteral("Which book do we read in spring?"), books), after,
        QTime(14, 5));
    bubble::PollRowState ticked;
    ticked.results = samplePollResults(QStringLiteral("$poll-multiple"), {1, 2, 0, 1});
    // Ticks are kept in the row's state and not in the results, which here have no chosen answer.
    // Ids "0" and "2" tick Monday and Friday.
    ticked.chosen = {QStringLiteral("0"), QStringLiteral("2")};
    add(QStringLiteral("$poll-multiple"), QStringLiteral("Olga Sokolova"),
        samplePoll(QStringLiteral("p3"), QStringLiteral("When can you come?"),
                   {QStringLiteral("Monday"), QStringLiteral("Wednesday"), QStringLiteral("Friday"),
                    QStringLiteral("Saturday")},
                   true),
        ticked, QTime(14, 10));
    bubble::PollRowState wrong;
    // The user chose the second answer while the first is the correct one, which makes the quiz
    // answered wrong.
    wrong.results = samplePollResults(QStringLiteral("$quiz-wrong"), {4, 2, 1}, {false, true},
                                      {true, false, false});
    // results is an optional, so it has to be set, as just above, before the explanation can be
    // written through it.
    wrong.results->solution = QStringLiteral("Bulgakov wrote it from 1928 until his death in 1940.");
    add(QStringLiteral("$quiz-wrong"), QStringLiteral("Olga Sokolova"),
        samplePoll(QStringLiteral("p4"), QStringLiteral("Who wrote The Master and Margarita?"),
                   {QStringLiteral("Mikhail Bulgakov"), QStringLiteral("Leo Tolstoy"), QStringLiteral("Anton Chekhov")},
                   false, true, false),
        wrong, QTime(14, 20));
    list.setPolls(&polls);
}

inline QWidget* newPollSample(QWidget* parent) {
    auto* screen = new NewPollScreen({}, QStringLiteral("!reading:vantor.chat"), std::nullopt, parent);
    // Fields are found by object name. If none has this name, the text is left out and the picture
    // is still made.
    if (auto* question = screen->findChild<QPlainTextEdit*>(QStringLiteral("new-poll-question")))
        question->setPlainText(QStringLiteral("Which book do we read in spring?"));
    // Each answer in a row of its own, as "Add an Option..." makes them.
    auto* add = screen->findChild<QAbstractButton*>(QStringLiteral("new-poll-add"));
    bool first = true;
    for (const QString& text : {QStringLiteral("The Master and Margarita"), QStringLiteral("War and Peace"),
                                QStringLiteral("Anna Karenina")}) {
        // The screen already has a row for the first answer, so the button is pressed only from
        // the second one on: three answers take two presses.
        if (!first && add) add->click();
        first = false;
        // The newest row is the last option of the draft, and its field is named after the
        // option's id, not its position. The id is read again after each press for that reason.
        const int id = screen->draft().options.back().id;
        if (auto* field = screen->findChild<QPlainTextEdit*>(QStringLiteral("new-poll-option-") + QString::number(id)))
            field->setPlainText(text);
    }
    return screen;
}

// The bridge's voters of the sample poll: the user and two more on the
// first answer, one on the second, more to load on the third.
class SampleVoters final : public NotBuiltTelegramGroup, public NotBuiltChatService {
public:
    // The object is both the service and its own Telegram group operations: the answers point back
    // at it, so it has to live as long as anyone asks through them.
    SampleVoters() {
        Answers answers;
        answers.telegramGroups = this;
        answerWith(answers);
    }
    QCoro::Task<std::optional<TelegramVoters>> telegramPollVoters(QString, QString, QString option, int,
                                                                  std::optional<QString>) override {
        const std::map<QString, std::vector<std::pair<const char*, const char*>>> people = {
            {QStringLiteral("0"), {{"100200300", "Demo User"}, {"700000001", "Mikhail Orlov"}, {"700000002", "Olga Sokolova"}}},
            {QStringLiteral("1"), {{"700000003", "Anna Petrova"}}},
            {QStringLiteral("2"), {{"700000004", "Pavel Smirnov"}, {"700000005", "Elena Volkova"}}},
        };
        TelegramVoters page;
        // An option that is not in the table gives an empty page with a total of 0.
        const auto it = people.find(option);
        if (it != people.end())
            for (const auto& [peer, name] : it->second)
                page.voters.push_back({QString::fromLatin1(peer), QString::fromUtf8(name), std::nullopt, std::nullopt});
        // The third answer reports 5 voters but lists two and gives an offset for the next page,
        // so the picture has a list with more to load. For the others the total is the number
        // listed, such as 3 for option "0".
        page.total = option == u"2" ? 5 : std::int64_t(page.voters.size());
        if (option == u"2") page.nextOffset = QStringLiteral("2");
        co_return page;
    }
};

inline QWidget* pollVotersSample(QWidget* parent) {
    PollVotersScreen::Uses uses;
    uses.telegram = groupRef<TelegramGroupOps>(std::make_shared<SampleVoters>(), &ChatService::telegramGroups);
    uses.ghostServer = QStringLiteral("vantor.chat");
    // The votes 3, 1 and 5 equal the totals SampleVoters answers for options "0", "1" and "2".
    // Keep them equal when either changes.
    const PollVotersOpen open{QStringLiteral("!reading:vantor.chat"), QStringLiteral("$poll"),
                              samplePoll(QStringLiteral("p1"), QStringLiteral("Which book do we read in spring?"),
                                         {QStringLiteral("The Master and Margarita"), QStringLiteral("War and Peace"),
                                          QStringLiteral("Anna Karenina")}),
                              samplePollResults(QStringLiteral("$poll"), {3, 1, 5}, {true})};
    return new PollVotersScreen(uses, open, parent);
}

} // namespace tolm::screens
