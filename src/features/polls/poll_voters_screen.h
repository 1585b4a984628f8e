#pragma once
// Who voted for which answer of a public Telegram poll: every answer that
// had votes when the page opened, with its percent and count, and under it
// its voters, loaded page by page (15 first, then 50) from the bridge. A
// bridge without the voters route closes the page and turns the chat's
// management off; a failed page shows its error once and can be asked again.
// Element keys: "poll-voters-screen", "poll-voters", "voters-answer-" +
// option, "voter-" + option + "-" + peer, "voters-more-" + option.

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/chat_exception.h"
#include "data/group_ref.h"
#include "data/telegram/telegram_poll.h"
#include "features/polls/poll_sections.h"
#include "features/telegram_manage/run_manage.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace tolm {

class GroupedScaffold;
class ProviderContainer;
class TelegramGroupOps;

// The voters of one answer as loaded so far.
struct AnswerVoters {
    std::vector<TelegramVoter> voters;  // in the order received, no peer twice
    std::int64_t total = 0;             // by the last page
    std::optional<QString> next;        // none: nothing more to ask
    bool loading = false;

    bool operator==(const AnswerVoters&) const = default;
};

class PollVotersController {
public:
    static constexpr int kFirstPage = 15;
    static constexpr int kNextPage = 50;

    using Fetch = std::function<QCoro::Task<std::optional<TelegramVoters>>(QString option, int limit,
                                                                          std::optional<QString> offset)>;

    PollVotersController(Fetch fetch, std::vector<QString> options);
    ~PollVotersController();

    const std::vector<QString>& options() const { return options_; }
    AnswerVoters of(const QString& option) const;
    // The first page of every answer at once.
    QCoro::Task<void> start();
    // The next page of an answer; nothing while one loads or when all came.
    QCoro::Task<void> read(QString option);

    bool unavailable() const { return unavailable_; }
    // The failure not yet shown, taken once.
    std::optional<ChatException> takeError() { return std::exchange(error_, std::nullopt); }

    [[nodiscard]] Subscription listen(std::function<void()> changed) {
        return changed_.listen([changed = std::move(changed)](const bool&) { changed(); });
    }

private:
    void put(const QString& option, AnswerVoters value);

    Fetch fetch_;
    std::vector<QString> options_;
    std::map<QString, AnswerVoters> voters_;
    bool unavailable_ = false;
    std::optional<ChatException> error_;
    EventStream<bool> changed_;
    TaskScope tasks_;  // last: cancelled first
};

// The answers listed: those of the poll, in its order, with votes in results.
std::vector<QString> pollVoterOptions(const TelegramPoll& poll, const PollResults& results);
// "Show More (n)": how many of an answer's voters are still to load.
std::int64_t votersRemaining(const AnswerVoters& voters);

class PollVotersScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        GroupRef<TelegramGroupOps> telegram;
        ManageUses manage;
    };
    PollVotersScreen(Uses uses, PollVotersOpen open, QWidget* parent = nullptr);
    ~PollVotersScreen() override;

    PollVotersController& controller() { return *controller_; }
    GroupedScaffold* scaffold() const { return scaffold_; }

Q_SIGNALS:
    void backRequested();

private:
    void changed();
    void rebuild();

    Uses uses_;
    PollVotersOpen open_;
    std::unique_ptr<PollVotersController> controller_;
    GroupedScaffold* scaffold_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    Subscription changed_;
    TaskScope tasks_;
};

// Pushes the page on the nearest page stack.
void openPollVoters(QWidget* from, ProviderContainer& container, const Section& section);

} // namespace tolm
