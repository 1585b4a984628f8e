/*
 * Lays the stories of several peers over a window, one page for each peer, and decides which page
 * plays. Keys, pointer events and callbacks from the pages change a few fields of state, and
 * applyFlags() derives from them what the pages are told and whether the current one is visible.
 * While something moves, the live pages are hidden and paintEvent() draws pictures grabbed from
 * them. Seen marks gather in pending_ until send() passes them on. close() runs the opening route
 * backwards, and finishClose() then deletes the viewer.
 */
#include "features/stories/story_viewer.h"

#include "base/clock.h"
#include "data/chat_service.h"
#include "data/providers.h"
#include "data/stories/telegram_stories_state.h"
#include "features/media/media_slots.h"
#include "features/panels/panel_motion.h"
#include "features/stories/story_sound.h"
#include "widgets/animation_ticker.h"
#include "widgets/chat_pane.h"
#include "widgets/link_opener.h"
#include "widgets/power_saving.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/story_viewer_metrics.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolm {

namespace {

const StoryViewerMotion& Mo() { return kStoryViewerMetrics.motion; }

// Hands every event of the application to the viewer, which only looks.
class ViewerReleaseWatch final : public QObject {
public:
    explicit ViewerReleaseWatch(std::function<void(QObject*, QEvent*)> seen) : seen_(std::move(seen)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        seen_(watched, event);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> seen_;
};

// The standard curves by their cubic control points.
double viewerEase(double t) { return panels::cubicBezierEase(0.25, 0.1, 0.25, 1, t); }
double viewerEaseOutQuint(double t) { return panels::cubicBezierEase(0.23, 1, 0.32, 1, t); }

} // namespace

StoryViewer::StoryViewer(StoryViewerUses uses, StoryViewerOpen open, QWidget* window)
    : QWidget(window), uses_(std::move(uses)), open_(std::move(open)), window_(window) {
    setObjectName(QStringLiteral("story-viewer"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    ticker_ = uses_.ticker ? uses_.ticker : &AnimationTicker::of(window);
    // Long presses and the batching of seen marks are timed by this clock, so it has to be set
    // before either can start.
    if (!uses_.clock) uses_.clock = ticker_->clock();
    const int count = int(open_.peers.size());
    // An index outside the list is clamped: 7 with three peers opens page 2. With no peers page_
    // is 0 although open_.peers[0] does not exist, so the constructor leaves early below.
    page_ = count == 0 ? 0 : std::clamp(open_.index, 0, count - 1);
    // Filed before ensurePages() builds the first page, which takes its start from positions_
    // through startIndexOf().
    if (count > 0 && open_.position) positions_[open_.peers[std::size_t(page_)].peer] = *open_.position;
    if (uses_.sound) {
        muted_ = uses_.sound->muted();
        if (uses_.container)
            soundWatch_ = uses_.container->listen(storySoundProvider, std::function<void(const bool&)>([this](const bool& m) {
                muted_ = m;
                applyFlags();
            }));
        uses_.sound->check();
        // Read once more, so that a change made by check() counts even without a container to
        // listen to.
        muted_ = uses_.sound->muted();
    }
    // A snack's "View in chat" may be pressed after the viewer has gone.
    if (auto chat = uses_.parts.openChat)
        uses_.parts.openChat = [self = QPointer<StoryViewer>(this), chat](const QString& room, const QString& title) {
            if (self) self->close();  // the chat shows where the viewer was
            chat(room, title);
        };
    if (window) {
        // A child widget does not follow the size of its parent by itself; eventFilter() passes
        // the window's resizes on.
        window->installEventFilter(this);
        setGeometry(window->rect());
    }
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        setHidden(state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended);
    });
    if (count == 0) {
        // Queued, so that whoever made the viewer can still connect to closed before it is
        // emitted. The widget was never shown, so close() goes straight to finishClose().
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
        return;
    }
    if (!uses_.decoder) uses_.decoder = std::make_shared<Worker>(QStringLiteral("story-viewer"));
    // The pages have to exist before runRoute(), which grabs the current one for the opening.
    ensurePages();
    watchReleases();
    QWidget::show();
    raise();
    // Snacks stand over the story's foot, on the line of its bar, not where
    // a conversation behind the viewer keeps its composer.
    snackArea_ = new QWidget(this);
    snackArea_->setObjectName(QStringLiteral("story-snack-area"));
    snackArea_->setAttribute(Qt::WA_TransparentForMouseEvents);
    snackArea_->setFocusPolicy(Qt::NoFocus);
    placeSnackArea();
    snackArea_->show();
    snackArea_->lower();
    SnackHost::of(this)->liftOver(snackArea_, [] { return 0; });
    setFocus(Qt::OtherFocusReason);
    runRoute(true);
    QMetaObject::invokeMethod(this, [this] { lookAhead(); }, Qt::QueuedConnection);
}

StoryViewer::~StoryViewer() {
    releaseWatch_.reset();
    send();
    if (window_) window_->removeEventFilter(this);
    tasks_.cancel();
    // Pages go before the rest of the viewer: their last hold release
    // comes back here.
    const auto pages = std::exchange(pages_, {});
    // pages_ is already empty here, so an onHold from a page being deleted reaches applyFlags()
    // without touching any of these pages.
    for (auto& [i, p] : pages) {
        p->removeEventFilter(this);
        delete p;
    }
}

StoryPage* StoryViewer::currentPage() const { return pageAt(page_); }

StoryPage* StoryViewer::pageAt(int index) const {
    const auto it = pages_.find(index);
    return it == pages_.end() ? nullptr : it->second;
}

bool StoryViewer::paused() const {
    // One reason is enough. pointers_ pauses from the press itself, before the long press sets
    // held_, so even a quick tap stops the story while the finger is down.
    return pointers_ > 0 || held_ || hidden_ || closing_ || swiping_ || drag_ > 0 || pageHold_;
}

// A position reported through onPosition wins over the peer's own start, so a page that was
// dropped and built again resumes where the user left it.
int StoryViewer::startIndexOf(int i) const {
    const TelegramStoryPeer& peer = open_.peers[std::size_t(i)];
    const auto it = positions_.find(peer.peer);
    return it != positions_.end() ? it->second : peer.startIndex();
}

// The callbacks hold a plain this. That works because the viewer deletes its pages itself, in
// ensurePages() or in its destructor, before its own members go.
StoryControls StoryViewer::controlsFor() {
    StoryControls c;
    c.onPosition = [this](std::int64_t peer, int index) { positions_[peer] = index; };
    c.onSeen = [this](std::int64_t peer, std::int64_t story) { seen(peer, story); };
    c.onPastEnd = [this](bool forward) { pastEnd(forward); };
    c.onSoundToggle = [this] {
        if (uses_.sound) uses_.sound->toggle();
        // With a container the listener set in the constructor brings the new value; without one
        // it has to be read here.
        if (uses_.sound && !uses_.container) {
            muted_ = uses_.sound->muted();
            applyFlags();
        }
    };
    if (uses_.desktop) c.onClose = [this] { close(); };
    c.onHold = [this](bool on) {
        if (on == pageHold_) return;
        pageHold_ = on;
        // A hold by the page replaces the viewer's own long press, so the pages are not told held
        // for both.
        if (on) held_ = false;
        applyFlags();
    };
    return c;
}

// Keeps the current page and its direct neighbours. With five peers, page 1 keeps 0, 1 and 2;
// moving on to page 2 deletes 0 and builds 3. page_ has to be set before the call.
void StoryViewer::ensurePages() {
    const int count = peerCount();
    for (auto it = pages_.begin(); it != pages_.end();) {
        if (std::abs(it->first - page_) > 1) {
            StoryPage* gone = it->second;
            it = pages_.erase(it);
            gone->removeEventFilter(this);
            delete gone;
        } else {
            ++it;
        }
    }
    for (int i = std::max(0, page_ - 1); i <= std::min(count - 1, page_ + 1); ++i) {
        if (pages_.contains(i)) continue;
        StoryPageUses pu;
        pu.service = uses_.service;
        pu.clock = uses_.clock;
        pu.playback = uses_.playback;
        pu.links = uses_.links;
        pu.container = uses_.container;
        pu.ticker = ticker_;
        pu.decoder = uses_.decoder;
        pu.parts = uses_.parts;
        StoryPageOpen po;
        po.account = open_.account;
        po.alone = open_.alone;
        po.own = open_.own;
        po.peer = open_.peers[std::size_t(i)];
        po.index = startIndexOf(i);
        auto* page = new StoryPage(std::move(pu), std::move(po), controlsFor(), this);
        page->installEventFilter(this);
        pages_[i] = page;
    }
    layoutPages();
    applyFlags();
}

bool StoryViewer::motion() const { return PowerSavingScope::chatMotionOf(this); }

// applyFlags() hides the live pages by this and paintEvent() draws the pictures by it. A new kind
// of movement has to be added here, or the live page would cover what is painted.
bool StoryViewer::pictured() const { return swiping_ || turnTarget_ >= 0 || drag_ > 0 || routeRun_.active(); }

// route_ itself runs linearly from 0 to 1 and is eased only when read, which lets a close count
// back from wherever the opening stood.
double StoryViewer::routeValue() const { return routeIn_ ? viewerEase(route_) : viewerEaseOutQuint(route_); }

double StoryViewer::dragScale() const {
    const double h = std::max(1, height());
    // The scale falls from 1 without a drag to scaleMin at a drag of the full height; half the
    // height gives the middle between the two.
    return Mo().scaleMin + (1 - Mo().scaleMin) * (1 - std::clamp(drag_ / h, 0.0, 1.0));
}

void StoryViewer::runRoute(bool in) {
    routeIn_ = in;
    routeRun_.cancel();
    // Without motion the route jumps to its end, and a close deletes the viewer without any fade.
    if (!motion()) {
        route_ = in ? 1 : 0;
        if (!in) finishClose();
        return;
    }
    const double ms = in ? Mo().openMs : Mo().closeMs;
    routeRun_ = ticker_->listen([this, in, ms](double step) {
        // A step counts as its share of the whole duration: with 200 ms, a step of 20 ms moves
        // route_ by 0.1. A close begun at 0.5 therefore takes half the time.
        route_ = std::clamp(route_ + (in ? step : -step) / ms, 0.0, 1.0);
        // The pages go on loading while the viewer opens: picture them anew.
        if (in)
            if (StoryPage* here = currentPage()) here_ = here->grab();
        const bool done = in ? route_ >= 1 : route_ <= 0;
        // Cancelled before applyFlags() below, because pictured() counts a running route and would
        // keep the live page hidden.
        if (done) routeRun_.cancel();
        update();
        if (!done) return;
        if (in) applyFlags();
        else finishClose();
    });
    if (in)
        if (StoryPage* here = currentPage()) here_ = here->grab();
    applyFlags();
}

void StoryViewer::finishClose() {
    hide();
    // Not deleted on the spot, since this can be reached from inside a ticker callback or a call
    // made by one of the pages.
    deleteLater();
}

// Has to follow each change to a field that paused() or pictured() reads; the pages learn of it in
// no other way.
void StoryViewer::applyFlags() {
    const bool turning = pictured();
    for (auto& [i, p] : pages_) {
        StoryPageFlags f;
        // A swipe leaves no page active, as it is not yet settled which one it will end on.
        f.active = i == page_ && !swiping_;
        f.paused = paused();
        f.held = held_;
        f.muted = muted_;
        p->setFlags(f);
        p->setVisible(i == page_ && !turning);
    }
    update();
}

void StoryViewer::layoutPages() {
    // A dragged page is painted moved and shrunk; the widgets stay in place.
    for (auto& [i, p] : pages_) p->setGeometry(rect());
    placeSnackArea();
}

void StoryViewer::placeSnackArea() {
    // ensurePages() lays the pages out once before the constructor has made the area.
    if (!snackArea_) return;
    const StoryPageMetrics& m = kStoryViewerMetrics.page;
    const StoryBox b = StoryBox::of(QSizeF(size()));
    // With b.bar set the line lies selfBarGap below the story box, otherwise selfBarOver above the
    // bottom edge, inside it.
    const double line = b.bar ? b.rect.bottom() + m.selfBarGap : b.rect.bottom() - m.selfBarOver;
    snackArea_->setGeometry(QRectF(b.rect.left(), b.rect.top(), b.rect.width(), line - b.rect.top()).toRect());
}

// ---- seen marks

void StoryViewer::seen(std::int64_t peer, std::int64_t story) {
    if (open_.own) return;
    std::shared_ptr<TelegramStoriesNotifier> strip;
    if (uses_.container) strip = uses_.container->notifier(telegramStoriesProvider(open_.account));
    const auto pending = pending_.find(peer);
    // The highest story taken as read: the strip's maxRead if it lists the peer, otherwise the
    // mark still pending. Marks only go up: with 12 known, seeing 11 or 12 does nothing, while 13
    // is marked.
    std::int64_t known = 0;
    if (strip) {
        if (auto p = strip->state().peer(peer)) known = p->maxRead;
        else if (pending != pending_.end()) known = pending->second;
    }
    if (known >= story) return;
    if (pending != pending_.end() && pending->second >= story) return;
    // The strip is updated at once; only the call to the service waits for the batch.
    if (strip) strip->read(peer, story);
    // One mark is kept for each peer: stories 5, 6 and 7 seen before send() runs go out as a
    // single mark for 7.
    pending_[peer] = story;
    seenTimer_ = uses_.clock->startTimer(std::chrono::milliseconds(qint64(Mo().seenBatchMs)), [this] {
        QMetaObject::invokeMethod(this, [this] { send(); }, Qt::QueuedConnection);
    });
}

// Runs from the batch timer and also on a change of page, on closing and on destruction, so it has
// to cope with nothing pending. Without a service the marks stay in pending_.
void StoryViewer::send() {
    if (seenTimer_) seenTimer_->cancel();
    if (pending_.empty() || !uses_.service) return;
    const auto marks = std::exchange(pending_, {});
    for (const auto& [peer, story] : marks) {
        // Sent without waiting: a failure leaves the local mark.
        auto reading = [](std::shared_ptr<ChatService> service, std::int64_t p, std::int64_t s,
                          std::optional<QString> account) -> QCoro::Task<void> {
            try {
                auto t = service->telegramStories().telegramReadStories(p, s, account);
                co_await std::move(t);
            } catch (...) {
            }
        };
        // The coroutine takes all it needs as parameters and captures nothing: captures live in
        // the lambda object, which is gone by the time the coroutine resumes.
        tasks_.spawn(reading(uses_.service, peer, story, open_.account));
    }
}

// ---- paging

void StoryViewer::pastEnd(bool forward) {
    // With three peers, forward from page 2 closes the viewer and back from page 0 restarts that
    // page.
    const int target = page_ + (forward ? 1 : -1);
    if (target >= 0 && target < peerCount()) {
        turnTo(target);
    } else if (forward) {
        close();
    } else if (StoryPage* p = currentPage()) {
        p->restart();
    }
}

void StoryViewer::turnTo(int index) {
    if (index < 0 || index >= peerCount() || index == page_ || closing_) return;
    startTurn(index);
}

// Serves a turn to another page as well as the way back after a swipe that was too short, where
// target is page_ itself.
void StoryViewer::startTurn(int target) {
    if (!pageAt(target)) ensurePages();
    StoryPage* here = currentPage();
    StoryPage* there = pageAt(target);
    here_ = here ? here->grab() : QPixmap();
    there_ = there ? there->grab() : QPixmap();
    turnTarget_ = target;
    turnFrom_ = turn_;
    turnMs_ = 0;
    applyFlags();
    if (!motion()) {
        // After the call that asked for it: the page that asked may go.
        QMetaObject::invokeMethod(this, [this] { finishTurn(); }, Qt::QueuedConnection);
        return;
    }
    motion_ = ticker_->listen([this](double ms) {
        turnMs_ += ms;
        const double t = std::clamp(turnMs_ / Mo().turnMs, 0.0, 1.0);
        // The goal is 1 for a later page, -1 for an earlier one and 0 for the way back.
        const double goal = turnTarget_ > page_ ? 1.0 : turnTarget_ < page_ ? -1.0 : 0.0;
        // Starts from where the finger left the pages: from 0.4 towards 1, an eased value of 0.5
        // gives 0.7.
        turn_ = turnFrom_ + (goal - turnFrom_) * panels::easeOut(t);
        update();
        if (t >= 1) QMetaObject::invokeMethod(this, [this] { finishTurn(); }, Qt::QueuedConnection);
    });
}

void StoryViewer::finishTurn() {
    // The ticker may queue this more than once before the first call runs, and close() may come in
    // between. Both leave turnTarget_ at -1, so late calls do nothing.
    if (turnTarget_ < 0) return;
    motion_.cancel();
    const int target = turnTarget_;
    // Cleared before onPage() or applyFlags(), so that pictured() no longer counts the turn and
    // the live page can be shown.
    turnTarget_ = -1;
    turn_ = 0;
    swiping_ = false;
    here_ = there_ = QPixmap();
    if (target != page_) onPage(target);
    else applyFlags();
}

void StoryViewer::onPage(int index) {
    // The marks of the page being left go out now instead of waiting for the batch timer.
    send();
    page_ = index;
    ensurePages();
    lookAhead();
}

void StoryViewer::lookAhead() {
    const int next = page_ + 1;
    if (next >= peerCount() || !uses_.service) return;
    const TelegramStoryPeer& peer = open_.peers[std::size_t(next)];
    if (peer.stories.empty()) return;
    // A remembered position may lie outside the list. The clamp needs at least one story, hence
    // the test for an empty list before it.
    const int i = std::clamp(startIndexOf(next), 0, int(peer.stories.size()) - 1);
    auto preload = [](StoryViewer* v, std::int64_t p, std::int64_t s, std::optional<QString> account) -> QCoro::Task<void> {
        try {
            auto t = v->uses_.service->telegramStories().telegramPreloadStory(p, s, account);
            co_await v->tasks_.run(std::move(t));
        } catch (const TaskCancelled&) {
            // A cancel has to reach the task scope. Any other failure is dropped, as it only costs
            // the next page its head start.
            throw;
        } catch (...) {
        }
    };
    tasks_.spawn(preload(this, peer.peer, peer.stories[std::size_t(i)].id, open_.account));
}

// ---- closing

void StoryViewer::close() {
    if (closing_) return;
    // Set before anything else: paused() counts it, the key and pointer handlers drop their input
    // from here on, and a second close() returns at once.
    closing_ = true;
    applyFlags();
    send();
    longPress_.reset();
    // The viewer leaves from where it stands: a turn stops, a drag keeps its place.
    motion_.cancel();
    if (turnTarget_ >= 0 || swiping_) {
        turnTarget_ = -1;
        swiping_ = false;
        turn_ = 0;
        there_ = QPixmap();
        if (StoryPage* here = currentPage()) here_ = here->grab();
    } else if (!pictured()) {
        // At rest there is no current picture, and runRoute(false) does not grab one, so it is
        // taken here for the fade.
        if (StoryPage* here = currentPage()) here_ = here->grab();
    }
    // Emitted when the closing starts; the widget may live on until the route has run back.
    Q_EMIT closed();
    // Nothing is on screen to fade, so the route is skipped.
    if (route_ <= 0 || !isVisible()) {
        routeRun_.cancel();
        finishClose();
        return;
    }
    runRoute(false);
}

// Notes whether the application is in the background, which pauses the pages. Unlike the QWidget
// method of the same name, it does not hide the widget.
void StoryViewer::setHidden(bool hidden) {
    if (hidden_ == hidden) return;
    hidden_ = hidden;
    applyFlags();
}

// ---- keys and pointer

void StoryViewer::keyPressEvent(QKeyEvent* event) {
    // A key held down counts once, so keeping an arrow pressed moves by one story.
    if (event->isAutoRepeat() || closing_) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Right:
        if (StoryPage* p = currentPage()) p->next();
        return;
    case Qt::Key_Left:
        if (StoryPage* p = currentPage()) p->previous();
        return;
    case Qt::Key_VolumeUp:
    case Qt::Key_VolumeDown:
        if (uses_.sound) uses_.sound->volumeKey();
        if (uses_.sound && !uses_.container) {
            muted_ = uses_.sound->muted();
            applyFlags();
        }
        event->ignore();  // the system still changes the volume
        return;
    default:
        event->ignore();
    }
}

bool StoryViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize) {
        setGeometry(window_->rect());
        return false;
    }
    if (auto* page = dynamic_cast<StoryPage*>(watched)) {
        (void)page;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt sends this in place of the second press of a double click. Without it the second
        // release would have no press to belong to.
        case QEvent::MouseButtonDblClick: {
            auto* e = static_cast<QMouseEvent*>(event);
            pointerDown(mapFromGlobal(e->globalPosition()));
            return true;
        }
        case QEvent::MouseMove:
            pointerMove(mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition()));
            return true;
        case QEvent::MouseButtonRelease:
            released(*static_cast<QMouseEvent*>(event), watched);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StoryViewer::mousePressEvent(QMouseEvent* event) { pointerDown(event->position()); }
void StoryViewer::mouseMoveEvent(QMouseEvent* event) { pointerMove(event->position()); }
void StoryViewer::mouseReleaseEvent(QMouseEvent* event) { released(*event, this); }

void StoryViewer::released(const QMouseEvent& event, QObject* on) {
    // One release can arrive through a page, through the viewer's own handler and through the
    // release watch; the timestamp lets only the first one count.
    if (lastRelease_ == event.timestamp()) return;
    lastRelease_ = event.timestamp();
    pointerUp(mapFromGlobal(event.globalPosition()), on);
}

void StoryViewer::watchReleases() {
    releaseWatch_ = std::make_unique<ViewerReleaseWatch>([this](QObject* watched, QEvent* event) {
        if (event->type() != QEvent::MouseButtonRelease || pointers_ == 0 || !window_ ||
            watched != window_->windowHandle())
            return;
        // The window hands a release on only to the widget that took the
        // press; once that one hid, the release ends here. Whatever the
        // widgets did not get by the next turn of the loop is taken as lost.
        const auto* e = static_cast<QMouseEvent*>(event);
        const quint64 stamp = e->timestamp();
        const QPointF at = e->globalPosition();
        QMetaObject::invokeMethod(
            this,
            [this, stamp, at] {
                // An equal stamp means that released() has dealt with this release in the
                // meantime.
                if (lastRelease_ == stamp || pointers_ == 0) return;
                lastRelease_ = stamp;
                // The viewer is given as the receiver. It is no StoryPage, so pointerUp() ends the
                // press without making a tap of it.
                pointerUp(mapFromGlobal(at), this);
            },
            Qt::QueuedConnection);
    });
    // Destroyed with the viewer, which takes it off the application.
    qApp->installEventFilter(releaseWatch_.get());
}

void StoryViewer::pointerDown(QPointF at) {
    if (closing_) return;
    ++pointers_;
    pressAt_ = at;
    lastAt_ = at;
    axis_ = Axis::none;
    motion_.cancel();  // a drag takes over from a spring back
    springMs_ = 0;
    // pointerMove() cancels this once the gesture has an axis, and pointerUp() drops it. If it
    // fires first, held_ is set and the release no longer counts as a tap.
    longPress_ = uses_.clock->startTimer(std::chrono::milliseconds(qint64(Mo().longPressMs)), [this] {
        if (!pageHold_) held_ = true;
        applyFlags();
    });
    applyFlags();
}

void StoryViewer::pointerMove(QPointF at) {
    if (!pressAt_ || closing_) return;
    const QPointF d = at - *pressAt_;
    // The axis is chosen once for each gesture, by the longer side. With a slop of 10, a move by
    // (12, 5) is horizontal and one by (8, 12) vertical; equal sides count as vertical.
    if (axis_ == Axis::none && std::max(std::abs(d.x()), std::abs(d.y())) > Mo().axisSlop) {
        axis_ = std::abs(d.x()) > std::abs(d.y()) ? Axis::horizontal : Axis::vertical;
        if (longPress_) longPress_->cancel();
        // Grabbed before drag_ rises above 0, which hides the live page. A drag that takes over
        // from a spring back keeps the picture it has.
        if (axis_ == Axis::vertical && !pageHold_ && drag_ <= 0 && !pictured())
            if (StoryPage* here = currentPage()) here_ = here->grab();
        if (axis_ == Axis::horizontal && !pageHold_ && turnTarget_ < 0) {
            StoryPage* here = currentPage();
            here_ = here ? here->grab() : QPixmap();
            swiping_ = true;
            applyFlags();
        }
    }
    if (pageHold_) {
        // Still followed during the page's hold, so that a drag going on afterwards does not jump
        // by the distance covered meanwhile.
        lastAt_ = at;
        return;
    }
    if (axis_ == Axis::horizontal && swiping_) {
        // Moving left goes forward: at a width of 400, a d.x() of -100 gives 0.25. The limits
        // below stop a turn before the first and after the last page; a single peer meets both and
        // stays put.
        double t = -d.x() / std::max(1, width());
        if (page_ == 0) t = std::max(0.0, t);
        if (page_ == peerCount() - 1) t = std::min(0.0, t);
        turn_ = std::clamp(t, -1.0, 1.0);
        const int neighbour = page_ + (turn_ > 0 ? 1 : -1);
        if (StoryPage* p = pageAt(neighbour); p && turn_ != 0 && there_.isNull()) there_ = p->grab();
        update();
    } else if (axis_ == Axis::vertical) {
        const double delta = at.y() - lastAt_.y();
        const double dismissed = std::clamp(drag_ / Mo().dismissSpan, 0.0, 1.0);
        // Past 0.8 of dismissSpan a further pull down moves at dragRateFar, while a pull back up
        // keeps dragRate.
        const double rate = dismissed > 0.8 && delta > 0 ? Mo().dragRateFar : Mo().dragRate;
        drag_ = std::max(0.0, drag_ + delta * rate);
        layoutPages();
        applyFlags();
    }
    lastAt_ = at;
}

void StoryViewer::pointerUp(QPointF at, QObject* on) {
    if (closing_) return;
    // Never below zero, or the next press would only bring the count back to 0 and not pause the
    // story.
    pointers_ = std::max(0, pointers_ - 1);
    // Saved before held_ is cleared: a release that ends a long press must not act as a tap.
    const bool wasHeld = held_;
    if (pointers_ == 0) held_ = false;
    longPress_.reset();
    const Axis axis = axis_;
    axis_ = Axis::none;
    pressAt_.reset();
    if (axis == Axis::none) {
        // The page hears that the press has ended before tap() acts on it.
        applyFlags();
        if (!wasHeld)
            if (auto* page = dynamic_cast<StoryPage*>(on); page && page == currentPage())
                page->tap(page->mapFromGlobal(mapToGlobal(at)).x());
        return;
    }
    if (axis == Axis::horizontal && swiping_) {
        const int target = page_ + (turn_ > 0 ? 1 : -1);
        if (std::abs(turn_) >= Mo().swipeTurn && target >= 0 && target < peerCount()) {
            startTurn(target);
        } else {
            startTurn(page_);  // back
        }
        return;
    }
    if (axis == Axis::vertical) {
        if (pageHold_ && drag_ == 0) {
            applyFlags();
            return;
        }
        // Compares the distance after the drag rate was applied, not the way the finger went.
        if (drag_ >= Mo().dismissAt) {
            close();
            return;
        }
        springBack();
    }
    applyFlags();
}

void StoryViewer::springBack() {
    springFrom_ = drag_;
    springMs_ = 0;
    if (!motion()) {
        drag_ = 0;
        layoutPages();
        applyFlags();
        return;
    }
    motion_ = ticker_->listen([this](double ms) {
        springMs_ += ms;
        const double t = std::clamp(springMs_ / Mo().springMs, 0.0, 1.0);
        drag_ = springFrom_ * (1 - viewerEase(t));
        if (t >= 1) {
            // Exactly 0, because pictured() tests drag_ > 0 and the smallest remainder would keep
            // the live page hidden.
            drag_ = 0;
            motion_.cancel();
        }
        layoutPages();
        applyFlags();
    });
}

// ---- painting

void StoryViewer::resizeEvent(QResizeEvent*) { layoutPages(); }

void StoryViewer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double w = width();
    const double h = height();
    // The route fades and scales everything, the backdrop too.
    const double route = routeValue();
    QTransform base;
    if (route < 1) {
        p.setOpacity(std::clamp(route, 0.0, 1.0));
        // Grows from openScale at route 0 to full size at 1, about the centre of the viewer.
        const double s = Mo().openScale + (1 - Mo().openScale) * route;
        base.translate(w / 2, h / 2);
        base.scale(s, s);
        base.translate(-w / 2, -h / 2);
        p.setTransform(base);
    }
    const double dismissed = std::clamp(drag_ / Mo().dismissSpan, 0.0, 1.0);
    QColor backdrop(Qt::black);
    // Opaque without a drag, and down to backdropMin once the drag reaches dismissSpan, so the
    // window shows through.
    backdrop.setAlphaF(float(Mo().backdropMin + (1 - Mo().backdropMin) * (1 - dismissed)));
    p.fillRect(rect(), backdrop);
    // At rest the live page, a child widget, draws itself over this backdrop.
    if (!pictured()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Dragged down: moved with the finger and shrunk about the centre.
    QTransform dragged = base;
    if (drag_ > 0) {
        const double s = dragScale();
        QTransform d;
        d.translate(w / 2, h / 2 + drag_);
        d.scale(s, s);
        d.translate(-w / 2, -h / 2);
        // The left factor applies first: the drag moves and shrinks the page, then the route
        // scales the result.
        dragged = d * base;
    }
    if (!(swiping_ || turnTarget_ >= 0)) {
        p.setTransform(dragged);
        if (!here_.isNull()) p.drawPixmap(QPointF(0, 0), here_);
        return;
    }
    // Each page turns about the edge it shares with the other, like the
    // faces of a cube, seen with a perspective of 1 / (15 widths).
    auto face = [&](const QPixmap& pixmap, double d) {
        if (pixmap.isNull() || std::abs(d) >= 1) return;
        // d is the place of the face: 0 in front, 1 a page to the right. With turn_ at 0.25
        // towards the next page, here_ has d = -0.25 and turns about its right edge, there_ has
        // 0.75 and turns about its left; both put the shared edge at 0.75 w.
        const double edge = d >= 0 ? 0 : w;
        const double a = -d * std::numbers::pi / 2;
        // The third value is the perspective: it makes points smaller the farther they lie from
        // the shared edge.
        const QTransform turn(std::cos(a), 0, -std::sin(a) / (w * 15), 0, 1, 0, 0, 0, 1);
        QTransform t;
        t.translate(d * w + edge, h / 2);
        t = turn * t;
        // Called last but applied first: the shared edge goes to the origin, the face turns there
        // and is then moved to its place.
        t.translate(-edge, -h / 2);
        p.setTransform(t * dragged);
        p.drawPixmap(QPointF(0, 0), pixmap);
    };
    const int other = turnTarget_ >= 0 ? turnTarget_ : page_ + (turn_ > 0 ? 1 : -1);
    const double there = double(other - page_) - turn_;
    face(there_, there);
    face(here_, -turn_);
}

// ---- the app's opener

const Provider<StoryPageParts> storyPagePartsProvider(QStringLiteral("storyPagePartsProvider"),
                                                      [](Ref&) { return StoryPageParts{}; });

// An active chat pane takes the chat; otherwise it is pushed on the page stack around from. With
// no stack or no factory nothing happens. from may be null, since the opener's widget can be gone
// by the time a snack is pressed.
void openChatFromViewer(QWidget* from, ProviderContainer& container, const QString& roomId, const QString& title) {
    if (container.read(chatPaneActiveProvider)) {
        container.notifier(chatPaneProvider)->open(roomId, title);
        return;
    }
    const ChatScreenFactory factory = container.read(chatScreenFactoryProvider);
    if (PageStack* stack = from ? PageStack::of(from) : nullptr; stack && factory)
        stack->push(factory(roomId, title, stack), QStringLiteral("chat"), roomId);
}

StoryViewerOpener storyViewerOpener(
    Ref& ref, std::function<QCoro::Task<bool>(QWidget* from, QUrl link, std::optional<QString> account)> telegramLink) {
    StoryViewerUses uses;
    uses.service = ref.watch(chatServiceProvider);
    uses.clock = ref.watch(clockProvider);
    uses.playback = ref.watch(videoPlaybackProvider);
    uses.links = ref.watch(linkOpenerProvider);
    uses.sound = ref.notifier(storySoundProvider);
    uses.container = &ref.container();
    uses.desktop = ref.watch(desktopProvider);
    uses.parts = ref.watch(storyPagePartsProvider);
    // The given telegramLink only fills a gap; one set through the provider wins.
    if (!uses.parts.telegramLink) uses.parts.telegramLink = std::move(telegramLink);
    return [uses](QWidget* from, StoryViewerOpen open) {
        if (open.peers.empty() || !from) return;
        // Copied for each opening, so what is filled in below stays with that viewer. No decoder
        // is set here, so each viewer makes its own worker.
        StoryViewerUses u = uses;
        if (!u.parts.openChat && u.container)
            u.parts.openChat = [opener = QPointer<QWidget>(from), container = u.container](const QString& room,
                                                                                           const QString& title) {
                openChatFromViewer(opener, *container, room, title);
            };
        // Not kept anywhere: the window is its parent, and finishClose() deletes it.
        new StoryViewer(std::move(u), std::move(open), from->window());
    };
}

} // namespace tolm
