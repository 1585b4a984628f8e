#pragma once
// The stories row above a Telegram account's chats: one painted strip of
// ringed avatars, the user's own cell first, then every peer with live
// stories (the hidden peers' row in the archive). A tap opens the viewer
// with the row's peers; a right click or a long press asks for the peer's
// menu. Only the cells in view are painted and only their pictures asked
// for, so a strip of a thousand peers costs what the shown ones cost. A
// pressed cell's avatar and ring shrink to 0.92 and grow back over 150 ms
// (ease-out), at once without chat motion.

#include "base/feed.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/ops/media_ops.h"
#include "data/bridge_logins.h"
#include "data/stories/own_stories.h"
#include "data/telegram/telegram_stories.h"
#include "features/stories/story_rings.h"
#include "features/stories/story_viewer_entry.h"
#include "widgets/avatar_cache.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm {

class Clock;
class LongPress;
struct Theme;
class TimerHandle;

// The own stories on their way to the bridge, as the own cell shows them.
struct OwnCellUploads {
    int inFlight = 0;
    std::optional<double> progress;  // the mean of those in flight; none when none is
    bool failed = false;             // some upload failed
    bool closeFriends = false;       // the last one in flight goes to close friends

    bool operator==(const OwnCellUploads&) const = default;
};

enum class OwnCellLook { plus, ring, uploading, failed, ringFailed };
enum class OwnCellTap { failedSheet, openOwn, startStory, nothing };

// What the own cell draws and what a tap on it does.
OwnCellLook ownCellLook(bool live, const OwnCellUploads& uploads);
OwnCellTap ownCellTap(bool live, const OwnCellUploads& uploads);
// "storiesOwnUploading", "storiesOwnFailed" or "storiesOwnStory".
const char* ownCellLabelKey(const OwnCellUploads& uploads);

// The row's items.
struct StoriesRowContent {
    std::vector<TelegramStoryPeer> peers;  // as the strip shows them now
    bool ownCell = false;                   // item 0 is the own cell
    bool shown = false;                     // false: the row takes no room

    int items() const { return static_cast<int>(peers.size()) + (ownCell ? 1 : 0); }
    // The peer of an item, none for the own cell or out of range.
    const TelegramStoryPeer* peerAt(int item) const;
};

// ownCell: the own cell is offered (own stories enabled and a login);
// ownToShow: the account has live own stories or uploads.
StoriesRowContent storiesRowContent(const TelegramStories& strip, const QDateTime& now, bool hidden, bool ownCell,
                                    bool ownToShow);

// The viewer for a tap on peer index: only the peers with an unread story
// when the tapped one has one, else every peer, starting at the tapped one.
StoryViewerOpen storyOpenOf(const std::vector<TelegramStoryPeer>& peers, int index,
                            const std::optional<QString>& account);

// Cells and avatars in the row's coordinates at the list's scroll offset.
QRectF storyCellRect(int item, double scroll);
QRectF storyAvatarRect(int item, double scroll);
// The first and one past the last item that meet the visible width.
std::pair<int, int> storyCellsInView(int items, double scroll, double width);
double storiesRowOpacity(double progress);
bool storiesRowTakesInput(double progress);
// The first peers leave their avatars to the flight while the row is folded at all.
bool storyCellShowsRing(double progress, int peerIndex);

// The peer's own avatar, else that of its room's chat.
using ChatAvatarOf = std::function<std::optional<QString>(const QString& roomId)>;
std::optional<QString> storyAvatarOf(const TelegramStoryPeer& peer, const ChatAvatarOf& chatAvatar);
// The avatar's colour id: the room, else "telegram-" and the peer id.
QString storyAvatarId(const TelegramStoryPeer& peer);
bool storyPeerUnread(const TelegramStoryPeer& peer);
// A peer cell's ring: one arc per story around the avatar, read ones in the
// grey made from the theme's background.
StoryRingPainter storyCellRing(const TelegramStoryPeer& peer, const QRectF& avatar, const Theme& theme);

class StoriesRow : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        std::optional<QString> account;  // the Telegram login; none: the default one
        bool hidden = false;             // the hidden peers' row of the archive
        Watched<TelegramStories> strip;  // the account's visible (or hidden) strip
        Watched<OwnStories> own;         // empty: no own cell
        Watched<std::optional<BridgeLogin>> login;  // the account's login
        Watched<OwnCellUploads> uploads;            // empty: no uploads known
        std::shared_ptr<Clock> clock;
        std::shared_ptr<AvatarCache> avatars;
        GroupRef<MediaOps> media;  // where pictures missing from the cache come from
        ChatAvatarOf chatAvatar;
        StoryViewerOpener openViewer;
        // The own cell's "add a story"; empty: the add control is hidden.
        std::function<void(QWidget* from, std::optional<QString> account)> startStory;
        // The failed uploads' sheet, run by the row; empty: a tap on a failed cell does nothing.
        std::function<QCoro::Task<void>(QWidget* from)> failedUploads;
        // The story menu of a peer (none: a long press, no pointer); empty: no menu.
        std::function<void(QWidget* from, std::optional<QPoint> global, const TelegramStoryPeer& peer, bool hidden)>
            menu;
    };

    explicit StoriesRow(Uses uses, QWidget* parent = nullptr);
    ~StoriesRow() override;

    const StoriesRowContent& content() const { return content_; }
    bool shown() const { return content_.shown; }
    const std::optional<QString>& account() const { return uses_.account; }
    // How far the row is folded into the header (0: not at all).
    void setProgress(double progress);
    double progress() const { return progress_; }
    double scroll() const { return scroll_; }
    void setScroll(double x);
    double maxScroll() const;
    // Reads the strip and the own stories again (the clock moved on).
    void reload();
    // For tests and the flight: a part's rectangle by its key ("story-cell-5",
    // "story-ring-5", "story-name-5", "own-story-cell", "own-story-plus", ...);
    // empty when the part is not painted now.
    QRectF partRect(const QString& key) const;
    // The peers whose pictures were asked for: those painted.
    const std::set<QString>& askedPictures() const { return asked_; }
    // The press scale of a cell by its key ("own-story-cell", "story-cell-5"):
    // 1 at rest, 0.92 fully pressed.
    double pressScaleOf(const QString& cellKey) const;
    // What a tap at a point of the row does.
    void tapAt(QPointF at);
    void menuAt(QPointF at, std::optional<QPoint> global);

    QSize sizeHint() const override;

Q_SIGNALS:
    // The content changed (the owner shows, hides or places the row).
    void contentChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void rebuild();
    // pressed_ changed: the cells' press scales move toward it.
    void pressChanged();
    QString cellKey(int item) const;
    int itemAt(QPointF at) const;
    void openOwn();
    void paintOwnCell(QPainter& p, const QRectF& cell);
    void paintPeerCell(QPainter& p, const QRectF& cell, const TelegramStoryPeer& peer, int peerIndex);
    QImage pictureOf(const std::optional<QString>& address);

    Uses uses_;
    StoriesRowContent content_;
    OwnStories own_;
    std::optional<BridgeLogin> login_;
    OwnCellUploads uploads_;
    double progress_ = 0;
    double scroll_ = 0;
    std::optional<int> pressed_;
    // Cells on their way into or out of the press, by cell key.
    struct PressMotion {
        double from = 0;  // 0 at rest, 1 pressed
        double to = 0;
        double elapsedMs = 0;
        double pressed() const;  // eased, 0 at rest to 1 pressed
        bool running() const;
        bool resting() const { return to == 0 && !running(); }
    };
    std::map<QString, PressMotion> presses_;
    Subscription pressRun_;
    std::optional<QPointF> pressAt_;
    bool dragged_ = false;
    double pressScroll_ = 0;
    std::set<QString> asked_;
    std::unique_ptr<LongPress> longPress_;
    Subscription stripWatch_;
    Subscription ownWatch_;
    Subscription loginWatch_;
    Subscription uploadsWatch_;
    std::unique_ptr<TimerHandle> expiry_;  // the next story to expire takes its cell away
    AvatarFetch fetch_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
