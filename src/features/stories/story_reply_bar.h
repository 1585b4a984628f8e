#pragma once
// The bar at the foot of another person's or a channel's story: the reply
// field (or "Replies restricted"), Share, the heart (a right click or a long
// press opens the likes bar), the emoji panel of the field, and while the
// user writes a strip of emoji that go as a reply message. Replies go
// through the Telegram bridge; the outcome shows in a snack. The bar covers
// the whole page but takes input only where it draws, unless the shade of
// writing is up. While the user writes or a strip is open it holds the
// story under "reply". A route the bridge lacks takes its controls away
// for the rest of the run.
//
//   auto* bar = new StoryReplyBar(storyReplyBarUsesOf(container), peer, story, account, hold, page);
//   bar->setGeometry(page->rect());
//   bar->setBox(StoryBox::of(page->size()));
//   bar->onReact = [page](std::optional<QString> emoji) { page->react(emoji); };
//   bar->onShare = ...;       // leave empty when the story may not be shared
//   bar->onViewInChat = ...;  // leave empty when the peer has no room
//   bar->setOwnReaction(story.reaction); bar->setHeld(held);
//   bar->setStory(peer, next);  // another story on the same page
//   // a bar dropped while waiting() says nothing more: the page drops "reply" with it
//
// A reply runs in StoryReplySender's scope (one for the run, from
// storyReplySenderProvider), not the bar's: it reaches the bridge and its
// outcome is told even when the bar went meanwhile (the story ended, the
// viewer moved to the next peer or closed); with the window gone too the
// outcome is dropped.
//
// Element keys: "story-typing-shade", "story-reply-field", "story-emoji",
// "story-reply-input", "story-replies-locked", "story-share", "story-send",
// "story-like", "story-likes", "story-message-reactions",
// "story-emoji-panel"; the snack "story-sent".

#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/ops/telegram_story_ops.h"
#include "data/telegram/telegram_stories.h"
#include "features/stories/story_box.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QPlainTextEdit;
class QLabel;
class QWindow;

namespace tolm {

class Clock;
class ComposerMemoryController;
class ProviderContainer;
class LongPress;
class StoryReactionsBar;
class StoryRoundButton;
class StoryRoutesOff;

// Replies to stories on their way to the bridge, for as long as the run
// (or the owner) lasts. done hears the outcome: no failure, or the failure
// of the route.
class StoryReplySender {
public:
    using Done = std::function<void(std::exception_ptr failure)>;

    StoryReplySender() = default;
    StoryReplySender(const StoryReplySender&) = delete;
    StoryReplySender& operator=(const StoryReplySender&) = delete;

    void send(GroupRef<TelegramStoryOps> stories, std::int64_t peer, std::int64_t id, QString text,
              std::optional<QString> account, Done done);
    // Replies not yet answered.
    int sending() const { return sending_; }

private:
    QCoro::Task<void> reply(GroupRef<TelegramStoryOps> stories, std::int64_t peer, std::int64_t id, QString text,
                            std::optional<QString> account, Done done);
    int sending_ = 0;
    TaskScope tasks_;  // last: cancelled first
};

// One for the run.
extern const Provider<std::shared_ptr<StoryReplySender>> storyReplySenderProvider;

class StoryReplyBar : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        GroupRef<TelegramStoryOps> stories;
        std::shared_ptr<StoryReplySender> sender;            // none: one of the bar's own, which goes with it
        std::shared_ptr<StoryRoutesOff> off;                 // none: one of the bar's own
        std::shared_ptr<ComposerMemoryController> memory;    // recent reactions (none: the fixed list)
        std::shared_ptr<Clock> clock;                        // the heart's long press
        // The emoji panel under the field; insert puts an emoji into the
        // field. None: the field has no emoji button.
        std::function<QWidget*(QWidget* parent, std::function<void(const QString&)> insert)> emojiPanel;
    };
    enum class Field { open, locked, none };

    StoryReplyBar(Uses uses, TelegramStoryPeer peer, TelegramStory story, std::optional<QString> account,
                  StoryHold hold, QWidget* page);
    ~StoryReplyBar() override;

    // Sets (an emoji) or takes back (none) the own reaction; the page sends it.
    std::function<void(std::optional<QString> emoji)> onReact;
    std::function<void()> onShare;
    std::function<void()> onViewInChat;

    void setStory(TelegramStoryPeer peer, TelegramStory story);
    void setBox(StoryBox box);
    void setOwnReaction(std::optional<StoryReaction> reaction);
    void setHeld(bool held);

    Field field() const;
    bool reactAllowed() const;
    bool shareAllowed() const;
    bool typing() const;
    bool composing() const { return typing() && field() == Field::open; }
    bool emojiOpen() const { return emojiOpen_; }
    bool likesOpen() const { return likesOpen_; }
    bool sending() const { return sending_; }
    bool waiting() const { return told_; }
    QRectF rowRect() const { return row_; }
    QString text() const;
    // The heart's look: "like-" and the reaction's emoji or custom id, or "like".
    QString likeFace() const;

    // The actions behind the controls, also for keys and tests.
    void like(std::optional<QString> emoji);
    void openLikes();
    void toggleEmoji();
    void closeAll();
    void sendText();
    QCoro::Task<void> send(QString text, bool reaction);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Shade;
    class Pill;
    void relayout();
    bool fieldFocused() const;
    void followFocus();
    void handFocusBack();
    void tellWaiting();
    void clearLikes();
    void restyleLike();

    Uses uses_;
    TelegramStoryPeer peer_;
    TelegramStory story_;
    std::optional<QString> account_;
    StoryHold hold_;
    StoryBox box_;
    std::optional<StoryReaction> own_;
    bool hidden_ = false;
    bool focused_ = false;  // the field has the user's focus, as last followed
    bool emojiOpen_ = false;
    bool likesOpen_ = false;
    bool sending_ = false;
    bool told_ = false;
    QRectF row_;

    Shade* shade_ = nullptr;
    Pill* fieldPill_ = nullptr;
    StoryRoundButton* emojiButton_ = nullptr;
    QPlainTextEdit* input_ = nullptr;
    Pill* locked_ = nullptr;
    StoryRoundButton* share_ = nullptr;
    StoryRoundButton* like_ = nullptr;
    StoryRoundButton* send_ = nullptr;
    QPointer<StoryReactionsBar> likes_;
    QPointer<StoryReactionsBar> strip_;
    QPointer<QWidget> emojiPanel_;
    QPointer<QWindow> watched_;  // the window whose focus the field follows
    QMetaObject::Connection watch_;
    QMetaObject::Connection focusWatch_;
    std::unique_ptr<LongPress> longPress_;
    Subscription offSub_;
    TaskScope tasks_;  // last: cancelled first
};

// What the bar uses, from the app's providers (no emoji panel yet).
StoryReplyBar::Uses storyReplyBarUsesOf(ProviderContainer& container);

} // namespace tolm
