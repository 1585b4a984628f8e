#pragma once
// The pins of an open chat: which pin the bar shows (the one the user
// tapped to, else the one of the scroll position), pinning with a question,
// unpinning with an undo snack, dropping all pins (or only hiding the bar
// where the user may not change them), the bar's close and list buttons, and
// in Telegram chats the watch that tells when a pin change did not take. The
// conversation screen owns it and gives it what it needs of the screen.

#include "base/task_scope.h"
#include "data/chat_service_types.h"
#include "data/group_ref.h"
#include "data/models.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace tolm {

class Clock;
class HiddenPins;
class PinnedBar;
class PinWatch;

// What the pinned list answers: go to a pin, or drop them all.
struct PinnedListResult {
    enum class Kind { goTo, dropAll };
    Kind kind = Kind::dropAll;
    QString eventId;
    bool operator==(const PinnedListResult&) const = default;
};

class ConversationPins : public QObject {
    Q_OBJECT
public:
    struct Links {
        GroupRef<PinnedMessageOps> pins;
        std::shared_ptr<Clock> clock;
        std::shared_ptr<HiddenPins> hidden;  // none: the bar is never hidden
        QString chatId;
        std::function<ChatSummaryPtr()> summary;
        // Whether the chat's loaded messages hold this event.
        std::function<bool(const QString& eventId)> loaded;
        std::function<QCoro::Task<bool>(QString eventId)> showMessage;
        // The screen's error wrapper: true when the action succeeded.
        std::function<QCoro::Task<bool>(QCoro::Task<void> action)> run;
        // The questions: pin (with its question), unpin the shown pin.
        std::function<QCoro::Task<bool>(QString question)> confirmPin;
        std::function<QCoro::Task<bool>()> confirmUnpin;
        // Opens the pinned list; answer gets its result once (none: back).
        std::function<void(PinnedMessages pinned, bool group, std::function<void(std::optional<PinnedListResult>)> answer)>
            openList;
    };

    ConversationPins(Links links, PinnedBar* bar, QWidget* screen);
    ~ConversationPins() override;

    // A new pinned list of the chat.
    void setPinned(const PinnedMessages& pinned);
    const PinnedMessages& pinned() const { return pinned_; }
    // While messages are chosen the bar hides.
    void setSuppressed(bool suppressed);
    // The newest message in view (none at the newest end); toward newer: the
    // user dragged the list toward newer messages.
    void newestVisible(const std::optional<QDateTime>& time);
    void userScrolled(bool towardNewer);

    // The pins the bar stands for, newest first, and the one it shows.
    std::vector<ChatMessagePtr> shownPins() const;
    int pinIndex() const;
    std::optional<QString> shownPin() const;
    bool loading() const { return loading_; }
    bool barHidden() const;

    QCoro::Task<void> pin(ChatMessagePtr message);
    void unpinWithUndo(ChatMessagePtr message);
    QCoro::Task<void> tap();
    QCoro::Task<void> close();
    void openList();
    void dropAll();

private:
    void refresh();
    void watch(const QString& eventId, bool wantPinned);
    bool telegram() const;
    // The undo snack: commit runs when it closes other than by its button.
    void withUndo(const QString& text, std::function<QCoro::Task<void>()> commit, std::function<void()> undo,
                  std::optional<QString> detail = std::nullopt);

    Links links_;
    PinnedBar* bar_;
    QPointer<QWidget> screen_;
    PinnedMessages pinned_;
    bool suppressed_ = false;
    std::set<QString> unpinned_;
    bool dropped_ = false;
    std::optional<int> pick_;
    bool wrapped_ = false;
    std::optional<QDateTime> newestShown_;
    bool loading_ = false;
    std::unique_ptr<PinWatch> watch_;
    TaskScope tasks_;
};

} // namespace tolm
