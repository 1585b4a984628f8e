#pragma once
// The story viewer: laid over the whole window, one StoryPage per story
// peer in a horizontal pager that turns like a cube between peers. Any
// pointer down, a long press (400 ms), a page turn, a drag down, the app
// hidden or a page that holds pauses every page; a page that holds also
// locks paging and dragging. A drag down of 24 px or more closes the viewer,
// less springs back. Escape closes; the arrows step through stories; the
// volume keys unmute and still reach the system. Past the last story of the
// last peer the viewer closes; before the first it restarts that story.
//
// It fades and grows in from 0.9 (250 ms, ease) and fades and shrinks out
// (320 ms, ease-out-quint); a drag down shrinks the page toward 0.85 and
// dims the backdrop. While it moves it paints still pictures of its pages.
// Without chat motion (power saving) every move is done at once.
//
// Seen stories are marked read in the account's strip at once, and sent to
// the bridge once per peer with the highest id: 2 s after the last new mark,
// on a page change and on close. Own stories are never marked. Only the
// current page and its neighbours exist; a peer left and entered again
// opens at the story last reached.
//
// Snacks shown over the viewer stand over the story's foot, above its bar.
//
// Element key: "story-viewer".

#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "features/stories/story_page.h"
#include "features/stories/story_viewer_entry.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace tolm {

class AnimationTicker;
class ChatService;
class Clock;
class LinkOpener;
class StorySound;
class TimerHandle;
class VideoPlayback;

struct StoryViewerUses {
    std::shared_ptr<ChatService> service;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<VideoPlayback> playback;
    std::shared_ptr<StorySound> sound;
    std::shared_ptr<LinkOpener> links;
    ProviderContainer* container = nullptr;  // the strips of the accounts
    AnimationTicker* ticker = nullptr;       // none: the window's
    bool desktop = true;                     // the close button shows
    std::shared_ptr<Worker> decoder;         // the pages' pictures; none: the viewer's own
    StoryPageParts parts;
};

class StoryViewer final : public QWidget {
    Q_OBJECT
public:
    // An empty list of peers makes a viewer that closes at once.
    StoryViewer(StoryViewerUses uses, StoryViewerOpen open, QWidget* window);
    ~StoryViewer() override;

    int page() const { return page_; }
    int peerCount() const { return int(open_.peers.size()); }
    StoryPage* currentPage() const;
    StoryPage* pageAt(int index) const;
    bool closing() const { return closing_; }
    bool paused() const;
    double dragOffset() const { return drag_; }
    bool pageHold() const { return pageHold_; }
    // The route's eased value: 0 out of sight, 1 fully shown.
    double routeValue() const;
    bool routeMoving() const { return routeRun_.active(); }
    // The page's scale for the drag down (1 at rest).
    double dragScale() const;

    // Turns to the peer at index (animated); out of range does nothing.
    void turnTo(int index);
    void close();
    // For the pointer and the app state: what pauses the pages.
    void setHidden(bool hidden);

Q_SIGNALS:
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Axis { none, horizontal, vertical };

    StoryControls controlsFor();
    void seen(std::int64_t peer, std::int64_t story);
    void send();
    void pastEnd(bool forward);
    void onPage(int index);
    void lookAhead();
    void ensurePages();
    void applyFlags();
    void layoutPages();
    void springBack();
    void runRoute(bool in);
    void finishClose();
    // Pages are painted as still pictures while the viewer moves.
    bool pictured() const;
    bool motion() const;
    void startTurn(int target);
    void finishTurn();
    void pointerDown(QPointF at);
    void pointerMove(QPointF at);
    void pointerUp(QPointF at, QObject* on);
    // One physical release, however many ways it arrives.
    void released(const QMouseEvent& event, QObject* on);
    void watchReleases();
    int startIndexOf(int peer) const;
    void placeSnackArea();

    StoryViewerUses uses_;
    StoryViewerOpen open_;
    QPointer<QWidget> window_;
    AnimationTicker* ticker_ = nullptr;
    int page_ = 0;
    std::map<int, StoryPage*> pages_;               // by peer index; the current and its neighbours
    std::map<std::int64_t, int> positions_;         // peer id -> story index reached
    std::map<std::int64_t, std::int64_t> pending_;  // peer id -> highest id seen, not yet sent
    std::unique_ptr<TimerHandle> seenTimer_;
    Subscription soundWatch_;
    bool muted_ = false;

    int pointers_ = 0;
    bool held_ = false;
    bool hidden_ = false;
    bool closing_ = false;
    bool swiping_ = false;
    bool pageHold_ = false;
    double drag_ = 0;
    // The pointer's gesture.
    std::optional<QPointF> pressAt_;
    QPointF lastAt_;
    Axis axis_ = Axis::none;
    std::unique_ptr<TimerHandle> longPress_;
    // A widget that hides under a held button (a faded piece, a page painted
    // as a picture) takes the button's release with it: the viewer also
    // watches releases at its window.
    std::unique_ptr<QObject> releaseWatch_;
    std::optional<quint64> lastRelease_;  // the last release's time stamp
    // A spring back, or a turn: fraction from start to target.
    Subscription motion_;
    double springFrom_ = 0;
    double springMs_ = 0;
    double turn_ = 0;         // -1..1: how far the pages have turned (positive: toward the next)
    double turnFrom_ = 0;
    int turnTarget_ = -1;
    double turnMs_ = 0;
    QPixmap here_, there_;
    // The route: linear time 0..1, and whether it runs in or out.
    double route_ = 0;
    bool routeIn_ = true;
    Subscription routeRun_;

    // Where snacks over the viewer stand: the story down to its bar's line.
    QWidget* snackArea_ = nullptr;

    TaskScope tasks_;  // last: cancelled first
};

// Opens the chat of a story's author: in the desktop's chat pane when it is
// on screen, else as a page over the screen that opened the viewer.
void openChatFromViewer(QWidget* from, ProviderContainer& container, const QString& roomId, const QString& title);

// The opener that the app binds to storyViewerOpenerProvider: it reads the
// chat service, the clock, video playback, the sound switch, the link opener
// and storyPagePartsProvider from ref. telegramLink opens Telegram links
// inside the app (it fills the parts' own when that is empty).
StoryViewerOpener storyViewerOpener(
    Ref& ref,
    std::function<QCoro::Task<bool>(QWidget* from, QUrl link, std::optional<QString> account)> telegramLink = {});

// The makers of the page's pieces (caption, areas, reply bar, menus); empty
// until the app binds them.
extern const Provider<StoryPageParts> storyPagePartsProvider;

} // namespace tolm
