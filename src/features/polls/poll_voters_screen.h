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
#include "features/contacts/people_search.h"
#include "features/polls/poll_sections.h"
#include "features/telegram_manage/run_manage.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QEnterEvent;
class QVBoxLayout;

namespace tolm {

class AvatarCache;
class GroupedScaffold;
class MediaOps;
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
// A voter as a person row: its Matrix id, or the Telegram ghost of its peer
// on ghostServer; its name (none: the peer), its avatar, no status line.
contacts::PersonTileRow pollVoterTile(const TelegramVoter& voter, const QString& ghostServer);

// One voter's row: the person tile, the row under the pointer highlighted.
class PollVoterRow : public QWidget {
public:
    // pictures: borrowed, where the avatar comes from; none: the initials.
    PollVoterRow(contacts::PersonTileRow tile, contacts::TilePictures* pictures, QWidget* parent = nullptr);
    const contacts::PersonTileRow& tile() const { return tile_; }
    bool highlighted() const { return hovered_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    contacts::PersonTileRow tile_;
    contacts::TilePictures* pictures_;
    bool hovered_ = false;
};

class PollVotersScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        GroupRef<TelegramGroupOps> telegram;
        ManageUses manage;
        // The voters' avatars: the shared cache and the media to load them
        // with; no cache: initials only.
        std::shared_ptr<AvatarCache> avatars;
        GroupRef<MediaOps> media;
        QString ghostServer;  // where Telegram ghosts live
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
    contacts::TilePictures pictures_;
    Subscription changed_;
    TaskScope tasks_;
};

// Pushes the page on the nearest page stack.
void openPollVoters(QWidget* from, ProviderContainer& container, const Section& section);

} // namespace tolm
