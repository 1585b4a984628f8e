#pragma once
// The menu of another person's or a channel's story, from the page's menu
// button, and the actions behind it: playback speed, story notifications,
// hiding the peer's stories, saving, copying the public link, sharing into
// Telegram chats and reporting. The story stays held ("menu") from the
// menu's opening to the end of the chosen action. A route the bridge lacks
// is never shown as an error: it only takes its entry away for the run.
//
//   StoryMenuUses uses = storyMenuUsesOf(container);       // once per page
//   StoryMenuRequest args{account, alone, peer, story, speed, setSpeed, hold};
//   tasks_.spawn(showStoryViewerMenu(menuButton, uses, args));
//   // the Share button of the reply bar:
//   tasks_.spawn(shareStory(page, uses, account, peer, story));
//
// Element keys: "story-menu-speed", "story-menu-notify", "story-menu-hide",
// "story-menu-save", "story-menu-copy-link", "story-menu-share",
// "story-menu-report", "story-speed-0.2" ... "story-speed-2.0"; snacks
// "story-notify-said", "story-shared".

#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "data/ops/telegram_story_ops.h"
#include "data/telegram/telegram_stories.h"
#include "features/input/forward_picking.h"
#include "features/stories/story_box.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace tolm {

class Clock;
class PopupMenuFrame;
class ProviderContainer;
class StoryRoutesOff;

// Whether the stories of a peer are muted, per account, for the run. One
// request per key at a time, however many ask.
class StoryMutes {
public:
    using Key = std::pair<std::optional<QString>, std::int64_t>;  // account, peer

    StoryMutes(GroupRef<TelegramStoryOps> stories, std::shared_ptr<StoryRoutesOff> off);
    ~StoryMutes();

    std::optional<bool> known(std::int64_t peer, const std::optional<QString>& account) const;
    // The stored answer, else the bridge's (none: no answer, no route or a failure).
    QCoro::Task<std::optional<bool>> of(std::int64_t peer, std::optional<QString> account);
    // As of, but no longer than wait: a slow answer is kept for the next ask.
    QCoro::Task<std::optional<bool>> within(std::int64_t peer, std::optional<QString> account,
                                            std::shared_ptr<Clock> clock, std::chrono::milliseconds wait);
    // Failures go to the caller.
    QCoro::Task<std::optional<bool>> set(std::int64_t peer, bool muted, std::optional<QString> account);

private:
    class Pending;
    QCoro::Task<void> ask(Key key);
    void start(const Key& key);

    GroupRef<TelegramStoryOps> stories_;
    std::shared_ptr<StoryRoutesOff> off_;
    std::map<Key, bool> state_;
    std::map<Key, std::shared_ptr<Pending>> pending_;
    TaskScope tasks_;  // last: cancelled first
};

struct StoryMenuUses {
    GroupRef<TelegramStoryOps> stories;
    std::shared_ptr<StoryRoutesOff> off;
    std::shared_ptr<StoryMutes> mutes;
    std::shared_ptr<Clock> clock;
    // The account's stories strip and its hidden strip.
    std::function<TelegramStories(const std::optional<QString>& account, bool hidden)> strip;
    // Hides or shows the peer's stories (none: no Hide entry).
    std::function<QCoro::Task<void>(QWidget* over, std::optional<QString> account, bool hide, TelegramStoryPeer peer)>
        setHidden;
    // Whether the account has Telegram Premium (none: no).
    std::function<bool(const std::optional<QString>& account)> premium;
    // Saves a file to the user's pictures (none: no Save entry).
    std::function<QCoro::Task<bool>(QString path, QString mime, QString name)> saveMedia;
    // Chats to share into, with a comment (none: no sharing).
    std::function<QCoro::Task<std::optional<ForwardChoice>>(QWidget* over)> pickChats;
};

// One for the run.
extern const Provider<std::shared_ptr<StoryMutes>> storyMutesProvider;

StoryMenuUses storyMenuUsesOf(ProviderContainer& container);

struct StoryMenuRequest {
    std::optional<QString> account;
    bool alone = false;
    TelegramStoryPeer peer;
    TelegramStory story;
    std::optional<double> speed;                   // video stories only
    std::function<void(double speed)> setSpeed;    // video stories only
    StoryHold hold;
};

enum class StoryMenuItem { speed, notify, hide, save, copyLink, share, report };

// What the menu offers, in order, from what is known when it opens.
struct StoryMenuFacts {
    bool video = false;               // a speed setter and a speed were given
    std::optional<bool> muted;        // none: not known
    bool alone = false;
    bool inHidden = false;
    bool inStrip = false;
    bool premium = false;
    bool canSave = false;             // a way to save exists
    bool hideOffered = false;         // a way to hide exists
    std::optional<QString> link;
    bool shareable = false;           // storyAllowsShare
    bool canPick = false;             // a chat picker exists
    bool shareOff = false;
    bool reportOff = false;
};
std::vector<StoryMenuItem> storyMenuItems(const StoryMenuFacts& facts);

// The speeds offered and their words.
inline constexpr double kStorySpeeds[] = {0.2, 0.5, 1.0, 1.5, 2.0};
const char* storySpeedLabelKey(double speed);
QString storySpeedNumber(double speed);  // "0.2x", "1x"
// How a peer is named in short: a channel's name, a person's first word.
QString storyShortName(const TelegramStoryPeer& peer);
// The text with its "**" marks taken out (the snack shows plain text).
QString withoutBoldMarks(const QString& text);
// Only Telegram chats that may be written to, of the account (any account
// when none).
bool storyShareTarget(const ChatSummary& chat, const std::optional<QString>& account);

// The menu's rows for what is known; a row's click tells chosen and closes it.
PopupMenuFrame* makeStoryViewerMenu(QWidget* parent, const StoryMenuFacts& facts,
                                    std::function<void(StoryMenuItem)> chosen);
QCoro::Task<void> showStoryViewerMenu(QWidget* button, StoryMenuUses uses, StoryMenuRequest args);
// The speed picked, none when dismissed.
QCoro::Task<std::optional<double>> chooseStorySpeed(QWidget* button, double current);
QCoro::Task<void> notifyAboutStories(QWidget* over, StoryMenuUses uses, TelegramStoryPeer peer, bool muted,
                                     std::optional<QString> account);
QCoro::Task<void> saveStory(QWidget* over, StoryMenuUses uses, TelegramStoryPeer peer, TelegramStory story,
                            std::optional<QString> account);
QCoro::Task<void> shareStory(QWidget* over, StoryMenuUses uses, std::optional<QString> account,
                             TelegramStoryPeer peer, TelegramStory story);

} // namespace tolm
