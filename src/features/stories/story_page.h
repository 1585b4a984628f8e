#pragma once
// One page of the story viewer: the stories of one peer, shown one at a
// time in the 9:16 story box. The page fetches the shown story's media
// through the chat service's story operations (a thumbnail first, then the
// photo, a video stream with its headers or the downloaded video file),
// plays it while it may run (active, not paused by the viewer, caption
// closed, no hold reason, ready), reports it seen, preloads the next story
// of the peer and hands over to the viewer past either end. Every load is
// tied to a generation raised by each new story and by destruction, so a
// late answer never lands on another story.
//
// It draws the background, the still, the photo or the video frame, the
// loading shimmer, the failure text, the shades, the progress bars, the
// author and time, and its top buttons; the caption, the areas, the reply
// bar and the menus come from StoryPageParts. While the viewer is held the
// bars, the header, the top buttons, the own-story bar and the caption fade
// out over 150 ms and back after (the caption also while the reply bar
// holds); the reply bar fades as a picture of itself (an opacity effect
// draws its text field wrongly); all at once without chat motion. The
// reply bar lives as long as the page shows stories of one peer: a new
// story of the peer is handed to it, so words being written stay.
//
// The photo is decoded off the UI thread, at the box's size; the still
// stands in until it arrives.
//
// Element keys: "story-box", "story-bars", "story-author", "story-time",
// "story-menu", "story-sound", "story-close", "story-failed",
// "story-self-<id>" (the own story's views bar), "story-still-<id>",
// "story-photo-<id>", "story-video-<id>" (as the page's layer property).

#include "base/completion.h"
#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "base/worker.h"
#include "data/chat_exception.h"
#include "data/stories/story_lookups.h"
#include "data/telegram/telegram_stories.h"
#include "features/panels/panel_motion.h"
#include "features/stories/story_box.h"
#include "widgets/theme/story_viewer_metrics.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tolm {

class AnimationTicker;
class ChatService;
class Clock;
class GlyphButton;
class LinkOpener;
class PictureFade;
class TimerHandle;
class VideoController;
class VideoPlayback;
struct VideoState;

// What every piece of the page is handed.
struct StoryPieceArgs {
    QWidget* parent = nullptr;  // the page: the piece is its child and lays itself out over it
    TelegramStoryPeer peer;     // as the page shows it
    TelegramStory story;        // the shown story, with the page's own reaction applied
    std::optional<QString> account;
    StoryBox box;               // the story's rectangle in the page, and whether a bar fits below
    StoryHold hold;
};

// The caption of a story with text. The page places the widget over the
// story box and hides it during a long press or while the reply bar holds.
struct StoryCaptionArgs : StoryPieceArgs {
    double bottom = 0;      // free at the box's bottom: 8 with a bar below, else 56
    bool expanded = false;  // the caption is open; the page then takes any tap to close it
    std::function<void(bool open)> onOpen;
    // A link of the caption and its visible text; the page asks before it
    // opens a link whose text hides its address.
    std::function<void(const QUrl& link, const QString& words)> onLink;
};

// The interactive areas of a ready story, placed over the story box; shown
// only while the caption is closed.
struct StoryAreasArgs : StoryPieceArgs {
    // An area tapped twice: a link or post opens without asking, a place or
    // venue through StoryPageParts::openLocation.
    std::function<void(const StoryArea& area)> onOpen;
    // A reaction area's emoji was chosen (custom emoji do nothing).
    std::function<void(const StoryReaction& reaction)> onReact;
};

// The reply bar over another peer's story, on the active page only. The page
// gives it the whole page and hides it during a long press; presses outside
// its controls must stay unaccepted, so they reach the page's taps and the
// viewer's drags. Hold "reply" while it waits for input.
struct StoryReplyArgs : StoryPieceArgs {
    std::optional<StoryReaction> reaction;  // the own one, as shown
    // none takes the own reaction back.
    std::function<void(std::optional<QString> emoji)> onReact;
    std::function<void()> onShare;       // empty: the story may not be shared
    std::function<void()> onViewInChat;  // empty: the peer has no chat
};

// The menu of the story at the menu button; it holds "menu" while open.
struct StoryMenuArgs : StoryPieceArgs {
    QWidget* anchor = nullptr;  // the menu button
    bool alone = false;
    bool own = false;
    std::optional<double> speed;                 // videos only
    std::function<void(double speed)> setSpeed;  // videos only
    std::function<void(const TelegramStory& changed)> onChanged;  // own stories
    std::function<void(std::int64_t id)> onDeleted;              // own stories
};

// Makers of the page's pieces that live in their own files. Each may be
// empty: that piece is then not shown (an empty menu hides the menu button,
// an empty share hides sharing, an empty views leaves the own story's bar
// without a tap). The app binds them once, by overriding
// storyPagePartsProvider (features/stories/story_viewer.h).
// A maker returns a widget whose parent is args.parent (none: nothing shown);
// the page deletes it when its story changes, except the reply bar, which
// updateReplyBar follows to each story of the peer (without it the bar too
// is made anew per story). share and views run while the page holds
// "share" or "views" and call done when they close.
struct StoryPageParts {
    std::function<QWidget*(const StoryCaptionArgs&)> caption;
    std::function<QWidget*(const StoryAreasArgs&)> areas;
    std::function<QWidget*(const StoryReplyArgs&)> replyBar;
    // Hands the bar that replyBar made the page's story now (another story of
    // the same peer, a new own reaction, a new box).
    std::function<void(QWidget* bar, const StoryReplyArgs&)> updateReplyBar;
    std::function<void(const StoryMenuArgs&)> menu;
    std::function<void(const StoryPieceArgs&, std::function<void()> done)> share;
    std::function<void(const StoryPieceArgs&, std::function<void()> done)> views;
    // A place or venue area: the map at the point; done once it closed.
    std::function<void(QWidget* from, const StoryArea& area, std::function<void()> done)> openLocation;
    // A Telegram link opened inside the app; true when it was one.
    std::function<QCoro::Task<bool>(QWidget* from, QUrl link, std::optional<QString> account)> telegramLink;
    // The chat of the story's author, leaving the viewer.
    std::function<void(const QString& roomId, const QString& title)> openChat;
};

struct StoryPageUses {
    std::shared_ptr<ChatService> service;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<VideoPlayback> playback;  // none: video stories fail
    // Where the account's strip lives (telegramStoriesProvider); none: the
    // peer as given, and nothing is written back.
    ProviderContainer* container = nullptr;
    std::shared_ptr<LinkOpener> links;        // none: links are not opened outside
    AnimationTicker* ticker = nullptr;        // none: the page's own
    // Decodes the still and the photo off the UI thread; none: the page's own.
    std::shared_ptr<Worker> decoder;
    StoryPageParts parts;
};

struct StoryPageOpen {
    std::optional<QString> account;
    bool alone = false;
    bool own = false;
    TelegramStoryPeer peer;
    int index = 0;
};

// The viewer's flags for a page.
struct StoryPageFlags {
    bool active = false;  // the current page, no page turn under way
    bool paused = false;  // the viewer pauses every page
    bool held = false;    // a long press: overlays fade out
    bool muted = false;
    bool operator==(const StoryPageFlags&) const = default;
};

class StoryPage final : public QWidget {
public:
    enum class Phase { loading, ready, failed };

    StoryPage(StoryPageUses uses, StoryPageOpen open, StoryControls controls, QWidget* parent = nullptr);
    ~StoryPage() override;

    void setFlags(StoryPageFlags flags);
    const StoryPageFlags& flags() const { return flags_; }

    void next();
    void previous();
    // Seeks the video to its start; a photo runs on.
    void restart();
    // A tap at x: the left third of the page goes back, the rest forward;
    // with the caption open it only closes the caption.
    void tap(double x);
    void hold(const QString& reason, bool on);
    void setSpeed(double speed);
    void deleted(std::int64_t id);
    void openCaption(bool open);

    // What the page shows, for the viewer and tests.
    std::int64_t peerId() const { return open_.peer.peer; }
    int index() const { return index_; }
    Phase phase() const { return phase_; }
    std::optional<ChatError> error() const { return error_; }
    std::optional<TelegramStory> story() const;
    TelegramStoryPeer shownPeer() const;
    double progress() const;
    bool running() const;
    double speed() const { return speed_; }
    bool holding() const { return !holds_.empty(); }
    bool hasPhoto() const { return !photo_.isNull(); }
    // Blocks until the decoder ran what it was given (tests); the pictures
    // then wait on this thread's event loop.
    void awaitDecoder();
    bool hasStill() const { return !still_.isNull(); }
    VideoController* video() const { return video_.get(); }
    StoryBox box() const;
    double headerReserve() const;
    // The layer painted on top of the background ("story-photo-<id>", ...).
    QString layer() const;
    // How much of the overlays and of the caption shows now (0..1).
    double overlaysOpacity() const { return overlays_.value(); }
    double captionOpacity() const { return captionFade_.value(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void show(bool keepIndex = true);
    void go(int i);
    void pause();
    void apply();
    void markSeen();
    void lookAhead();
    void advance();
    void fail(ChatError error);
    void ready();
    QCoro::Task<void> bring(TelegramStory story, int generation);
    QCoro::Task<void> bringStill(TelegramStory story, int generation);
    QCoro::Task<TelegramStoryPeer> askFull();
    QCoro::Task<void> streamFailed();
    QCoro::Task<void> openLink(QUrl link, bool asked, QString words);
    QCoro::Task<void> react(TelegramStory story, std::optional<QString> emoji);
    void openArea(const StoryArea& area);
    void openVideo(const QString& address, const std::map<QString, QString>& headers, std::optional<std::int64_t> streamed);
    void onVideo(const VideoState& state);
    void releaseStream();
    void dropVideo();
    void startPhoto();
    void stopPhoto();
    void tick();
    void setPulse(bool on);
    TelegramStoryPeer author() const;
    TelegramStory withOwn(TelegramStory story) const;
    void layoutChildren();
    void fadeOverlays();
    void applyFades();
    void rebuildPieces();
    void placeButtons();
    StoryPieceArgs pieceArgs() const;
    StoryReplyArgs replyArgs(const TelegramStory& story);
    Worker& decoder();
    // The device pixels the photo is decoded at: the box's.
    QSize photoPixels() const;
    // Decodes the photo's bytes for the box; the first picture makes the
    // story ready (or failed when the bytes are no picture).
    QCoro::Task<void> decodePhoto(int generation);

    StoryPageUses uses_;
    StoryPageOpen open_;
    StoryControls controls_;
    StoryPageFlags flags_;
    std::shared_ptr<AnimationTicker> ownTicker_;
    AnimationTicker* ticker_ = nullptr;

    int index_ = 0;
    std::optional<std::int64_t> shownId_;
    Phase phase_ = Phase::loading;
    std::optional<ChatError> error_;
    QByteArray photoBytes_;
    QImage photo_;  // decoded at the box's size
    QImage still_;
    std::unique_ptr<VideoController> video_;
    Subscription videoChanges_;
    Subscription videoFrames_;
    bool videoShown_ = false;
    std::optional<std::int64_t> streamedId_;
    int generation_ = 0;
    bool done_ = false;
    bool fallingBack_ = false;  // a failed stream waits for its file
    bool dying_ = false;
    std::optional<TelegramStoryPeer> fullPeer_;
    std::unique_ptr<Completion<TelegramStoryPeer>> fullAsk_;
    std::unique_ptr<StoryLoads> stillLoads_;  // none without a container
    std::shared_ptr<Worker> decoder_;         // made at the first decode, unless given
    QSize photoFor_;                          // the size the photo was last asked at
    bool captionOpen_ = false;
    std::set<QString> holds_;
    std::map<std::int64_t, std::optional<StoryReaction>> reactions_;
    double speed_ = 1.0;
    // The photo timer: time run so far, and since when it runs.
    std::chrono::milliseconds photoElapsed_{0};
    std::optional<QDateTime> photoSince_;
    std::unique_ptr<TimerHandle> photoEnd_;
    std::unique_ptr<TimerHandle> fired_;
    Subscription frameTick_;
    bool ticking_ = false;
    double progress_ = 0;
    double pulse_ = 0;
    double pulseClock_ = 0;
    bool pulsing_ = false;
    double shimmerClock_ = 0;
    panels::PanelAnimation overlays_{kStoryViewerMetrics.page.overlaysFadeMs, 1};
    panels::PanelAnimation captionFade_{kStoryViewerMetrics.page.overlaysFadeMs, 1};
    std::set<std::int64_t> deletedIds_;
    std::map<std::int64_t, TelegramStory> replaced_;
    Subscription stripWatch_;
    std::optional<TelegramStories> strip_;  // the account's strip as last heard

    GlyphButton* menuButton_ = nullptr;
    GlyphButton* soundButton_ = nullptr;
    GlyphButton* closeButton_ = nullptr;
    QPointer<QWidget> caption_;
    QPointer<QWidget> areas_;
    QPointer<QWidget> replyBar_;
    std::unique_ptr<PictureFade> replyFade_;
    QWidget* selfBar_ = nullptr;

    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
