#pragma once
// The "Stories" section of the Telegram account page: My Stories, the
// archive, close friends and the story-notifications switch, shown only
// while own stories are enabled for the default account. The rows that
// would do nothing are left out: the own-stories rows without their section,
// close friends without its sheet, the switch until the bridge told its
// value. Element keys: "telegram-my-stories", "telegram-stories-archive",
// "telegram-close-friends", "telegram-stories-notify".

#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/group_ref.h"
#include "widgets/chat_pane.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tolm {

class ProviderContainer;
class TelegramStoryOps;

// Whether own stories can be shown and posted for the default account. Off
// until the own stories are read; the composition root binds it to them.
extern const Provider<bool> ownStoriesEnabledProvider;

// Opens the close-friends sheet over from, telling a failure in a snack;
// empty until the sheet is bound (the row is then left out).
extern const Provider<std::function<void(QWidget* from)>> editCloseFriendsProvider;

// The own stories of the default account as a section: the archive when archive.
Section ownStoriesSection(bool archive);

class TelegramStoriesRows {
public:
    struct Uses {
        Watched<bool> enabled;  // empty: never shown
        SectionOpener openSection;
        bool ownStories = false;  // the own-stories section is bound
        std::function<void(QWidget* from)> editCloseFriends;  // empty: no row
        GroupRef<TelegramStoryOps> stories;  // the notification switch; empty: none
    };

    explicit TelegramStoriesRows(Uses uses);
    ~TelegramStoriesRows();

    // Called when what the section shows changed (the page builds it again).
    std::function<void()> onChanged;

    bool shown() const { return uses_.enabled && uses_.enabled(); }
    // None while the bridge has not told it.
    const std::optional<bool>& mutedAll() const { return muted_; }
    // The section for the page being built; none while hidden.
    QWidget* block(QWidget* page);
    // The switch flipped to on (notify) or off.
    void setNotify(bool notify);

private:
    void ask();
    QCoro::Task<void> asking(std::int64_t generation);
    QCoro::Task<void> setting(bool muted, QPointer<QWidget> where);

    Uses uses_;
    Subscription enabledWatch_;
    std::optional<bool> muted_;
    bool asked_ = false;
    std::int64_t generation_ = 0;
    QPointer<QWidget> page_;
    TaskScope tasks_;  // last: cancelled first
};

TelegramStoriesRows::Uses telegramStoriesRowsUsesOf(ProviderContainer& container);

} // namespace tolm
