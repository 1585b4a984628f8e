#pragma once
// The search inside one open chat: the query field's text, an optional
// sender filter, the pages of found messages (newest first), the current
// result and whether the results show as a list. It draws nothing: the
// search header, bar, list and arrows draw it, and the conversation screen
// owns it, moves the message list to the current result (onJump) and shows
// failures (onFailed). Every answer of an older request is dropped by a
// generation counter.

#include "base/clock.h"
#include "base/task_scope.h"
#include "data/chat_service_types.h"
#include "data/group_ref.h"
#include "data/models.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class AppLocalizations;
class ChatException;

// The chosen sender filter.
struct SearchSender {
    QString userId;
    QString name;
    // The first word of the trimmed name, at most 10 UTF-16 units.
    QString shortName() const;
    bool operator==(const SearchSender&) const = default;
};

class ChatSearchController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTypingPause{900};
    // Further requests after an empty first page that has more.
    static constexpr int kMostEmptyPages = 5;

    ChatSearchController(GroupRef<SearchOps> search, QString chatId, bool desktop,
                         std::shared_ptr<Clock> clock);
    ~ChatSearchController() override;

    std::function<void(const ChatMessagePtr&)> onJump;
    std::function<void(const ChatException&)> onFailed;

    // The field: the owner's edits come in here, and the field shows fieldText().
    void setFieldText(const QString& text);
    const QString& fieldText() const { return field_; }

    bool active() const { return active_; }
    bool pickingSender() const { return picking_; }
    const std::optional<SearchSender>& sender() const { return sender_; }
    const QString& query() const { return query_; }
    const std::vector<ChatMessagePtr>& found() const { return found_; }
    const std::optional<std::int64_t>& count() const { return count_; }
    const std::optional<QString>& next() const { return next_; }
    int position() const { return position_; }
    bool searched() const { return searched_; }
    bool loading() const { return loading_; }
    bool listShown() const { return listShown_; }
    bool typingPending() const { return timer_ != nullptr; }

    ChatMessagePtr current() const;
    bool canOlder() const;
    bool canNewer() const { return position_ > 0; }
    std::int64_t total() const;

    void open();
    void close();
    // Leaves the list, else closes; false when search is closed.
    bool back();
    QCoro::Task<void> search(QString text);
    QCoro::Task<void> loadMore();
    QCoro::Task<void> older();
    void newer();
    void show(int index);
    void toggleList();
    void pickSender();
    QCoro::Task<void> chooseSender(SearchSender sender);
    void clearCaption();
    // The same, kept running by the controller for the bars that cannot
    // wait; submit is the field's Enter, which does nothing while picking.
    void submit(const QString& text);
    void stepOlder();
    void askMore();

Q_SIGNALS:
    void changed();

private:
    void typed(const QString& text);
    void jump();
    void clearFound();
    void forget();
    void failed(const ChatException& error);
    QCoro::Task<FoundMessages> ask(std::optional<QString> next);

    GroupRef<SearchOps> search_;
    QString chatId_;
    bool desktop_;
    std::shared_ptr<Clock> clock_;
    QString field_;
    bool active_ = false;
    bool picking_ = false;
    std::optional<SearchSender> sender_;
    QString query_;
    std::vector<ChatMessagePtr> found_;
    std::optional<std::int64_t> count_;
    std::optional<QString> next_;
    int position_ = 0;
    bool searched_ = false;
    bool loading_ = false;
    bool listShown_ = false;
    int generation_ = 0;
    QString lastText_;
    std::unique_ptr<TimerHandle> timer_;
    TaskScope tasks_;
};

// The bars' counter: empty before a search, "No results", "41 results" with
// the list shown, else "3 of 41".
QString searchCounterText(const AppLocalizations& l10n, const ChatSearchController& controller);

} // namespace tolm
