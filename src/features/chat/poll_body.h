#pragma once
// The body of a message that carries a Telegram poll: the question, the
// kind line, one row per answer and a footer. Before the user's vote is
// known (and while the poll is open) the rows are choices; after it, or
// once closed, they show percents and bars, and a quiz marks the right and
// wrong answers with its explanation. The chat's polls tell each body what
// it needs (PollRowSource); without a source a poll is an ordinary message.
// Part names: "poll-" + event id (the body), "poll-question", "poll-kind",
// "poll-answer-" + option (the row), "poll-mark-" + option (the leading
// column), "poll-percent-" + option, "poll-text-" + option, "poll-bar-" +
// option (the bar, or the divider while choosing), "poll-solution", and one
// of "poll-vote", "poll-view-results" or "poll-total".

#include "data/models.h"
#include "data/telegram/telegram_poll.h"
#include "widgets/theme/theme_text.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace tolm {

struct Theme;

namespace bubble {

struct RowContext;
struct RowLayout;

// What the chat's polls know of one poll message.
struct PollRowState {
    std::optional<PollResults> results;
    std::optional<std::vector<QString>> sending;  // the options of the vote in flight
    std::vector<QString> chosen;                  // ticked in a multiple-answer poll, in ticking order
    bool voters = false;                          // "View results" may be offered in this chat
    bool interactive = true;                      // false while choosing messages
    // The glide of bars and counters: the percents they leave and how far
    // they are (1: at rest on the present values).
    std::map<QString, int> from;
    double glide = 1;
    double spin = 0;  // the spinner's turn, 0 to 1

    bool operator==(const PollRowState&) const = default;
};

class PollRowSource {
public:
    virtual ~PollRowSource() = default;
    // None: the chat has no polls to offer (the body is not drawn).
    virtual std::optional<PollRowState> pollState(const ChatMessage& message) const = 0;
};

enum class PollMark { accent, correct, wrong };
enum class PollFooter { total, vote, viewResults };

struct PollAnswerLook {
    QString option;
    QString text;
    bool selected = false;
    bool sending = false;
    bool tappable = false;
    std::optional<int> percent;            // with results shown
    std::optional<PollAnswerVotes> entry;  // with results shown
    PollMark mark = PollMark::accent;
    bool badge = false;  // chosen, or a quiz's correct one
    bool cross = false;  // a quiz's wrong pick

    bool operator==(const PollAnswerLook&) const = default;
};

struct PollLook {
    bool closed = false;
    bool showResults = false;
    bool canVote = false;
    std::int64_t total = 0;
    std::vector<PollAnswerLook> answers;  // in the poll's order
    std::optional<QString> solution;      // the explanation shown
    PollFooter footer = PollFooter::total;

    bool operator==(const PollLook&) const = default;
};

// watched: the message is on the server (sent or read), so it may be asked
// about and voted in.
PollLook pollLookOf(const TelegramPoll& poll, const PollRowState& state, bool watched);

// The message is on the server (sent or read): watched, in pollLookOf.
bool pollOnServer(const ChatMessage& message);

// A poll message as the chat's polls show it: what they say and its look.
struct PollShown {
    PollRowState state;
    PollLook look;
};
// None unless the message carries a poll the source knows.
std::optional<PollShown> pollShownOf(const ChatMessage& message, const PollRowSource* polls);

struct PollBodyInput {
    const Theme* theme = nullptr;
    TextStyle text;  // the bubble's body text
    double width = 0;
};

struct PollBody {
    QString name;  // "poll-" + event id
    QSizeF size;
    std::vector<std::pair<QString, QRectF>> pieces;  // relative to the body
};

PollBody pollBodyOf(const ChatMessage& message, const TelegramPoll& poll, const PollLook& look,
                    const PollBodyInput& input);

// The answer's option or the footer's action a part names: {"answer", id},
// {"vote", ""}, {"view-results", ""}; none for other parts.
std::optional<std::pair<QString, QString>> pollPartAction(const QString& part);

// Paints the body laid out in the row (after the bubble) as shown.
void paintPollBody(QPainter& p, const RowLayout& layout, const ChatMessage& message, const RowContext& context,
                   const PollShown& shown);

} // namespace bubble
} // namespace tolm
