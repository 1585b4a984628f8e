/*
 * Lays out, paints and drives the horizontal row of story cells, with the user's own cell in front
 * when there is one. A change in a watched source, or a timer at the next story expiry, ends in
 * rebuild(), which copies the sources into members; painting, hit testing and taps work from those
 * copies. Cell geometry and the choice of look, tap and label sit in free functions, so what is
 * drawn and what is hit agree. A left press becomes a tap, a drag or a long-press menu, depending
 * on what happens before the release.
 */
#include "features/stories/stories_row.h"

#include "base/clock.h"
#include "data/chat_exception.h"
#include "features/panels/panel_motion.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/avatar.h"
#include "widgets/badges.h"
#include "widgets/glyph_font.h"
#include "widgets/long_press.h"
#include "widgets/power_saving.h"
#include "widgets/theme/stories_metrics.h"
#include "widgets/theme/theme.h"

#include <QConicalGradient>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tolm {

namespace {

// Its lengths are app pixels, before the app scale. Painting scales the painter once, while
// itemAt() and maxScroll() divide widget pixels by the scale and partRect() multiplies back.
const StoriesRowMetrics& m = kStoriesRowMetrics;

QString peerKey(const char* part, const TelegramStoryPeer& peer) {
    return QString::fromLatin1(part) + QString::number(peer.peer);
}

} // namespace

// A running upload wins over a failure, and a failure is drawn on top of the ring when live
// stories exist. The order of the tests is the priority.
OwnCellLook ownCellLook(bool live, const OwnCellUploads& uploads) {
    if (uploads.progress) return OwnCellLook::uploading;
    if (uploads.failed) return live ? OwnCellLook::ringFailed : OwnCellLook::failed;
    return live ? OwnCellLook::ring : OwnCellLook::plus;
}

// Unlike the look, this also counts uploads in flight that have no progress yet. With one failed
// and one still in flight, a tap opens the own stories if some are live and otherwise does
// nothing; the failed sheet waits until nothing is in flight.
OwnCellTap ownCellTap(bool live, const OwnCellUploads& uploads) {
    const bool inFlight = uploads.inFlight > 0 || uploads.progress.has_value();
    if (uploads.failed && !inFlight) return OwnCellTap::failedSheet;
    if (live) return OwnCellTap::openOwn;
    if (!inFlight) return OwnCellTap::startStory;
    return OwnCellTap::nothing;
}

const char* ownCellLabelKey(const OwnCellUploads& uploads) {
    if (uploads.progress) return "storiesOwnUploading";
    if (uploads.failed) return "storiesOwnFailed";
    return "storiesOwnStory";
}

// With an own cell, item 1 is peers[0] and item 0 gives null; so does the -1 that itemAt() returns
// for a miss, which lets callers pass it on unchecked. The pointer goes into this content's vector
// and must not be kept across a rebuild.
const TelegramStoryPeer* StoriesRowContent::peerAt(int item) const {
    const int index = item - (ownCell ? 1 : 0);
    if (index < 0 || index >= static_cast<int>(peers.size())) return nullptr;
    return &peers[static_cast<std::size_t>(index)];
}

StoriesRowContent storiesRowContent(const TelegramStories& strip, const QDateTime& now, bool hidden, bool ownCell,
                                    bool ownToShow) {
    // An own cell with nothing to show does not open the row by itself: with no peers the row
    // stays away until there is an own story or an upload. The hidden row has no own cell at all.
    StoriesRowContent out;
    out.peers = strip.shown(now);
    out.ownCell = !hidden && ownCell;
    out.shown = !out.peers.empty() || (out.ownCell && ownToShow);
    return out;
}

bool storyPeerUnread(const TelegramStoryPeer& peer) {
    return std::any_of(peer.stories.begin(), peer.stories.end(),
                       [&](const TelegramStory& s) { return peer.isUnread(s); });
}

// An unread peer is opened among the unread ones only, a read peer among all of them. With A read,
// B unread, C read and D unread, a tap on D (index 3) gives the peers B, D and index 1, while a
// tap on C gives all four and index 2. An index out of range leaves the peers empty, which tapAt()
// takes as nothing to open.
StoryViewerOpen storyOpenOf(const std::vector<TelegramStoryPeer>& peers, int index,
                            const std::optional<QString>& account) {
    StoryViewerOpen open;
    open.account = account;
    if (index < 0 || index >= static_cast<int>(peers.size())) return open;
    const TelegramStoryPeer& tapped = peers[static_cast<std::size_t>(index)];
    if (!storyPeerUnread(tapped)) {
        open.peers = peers;
        open.index = index;
        return open;
    }
    for (const TelegramStoryPeer& peer : peers) {
        if (!storyPeerUnread(peer)) continue;
        // Taken before the push, so the size so far is the place the tapped peer is about to get.
        if (peer.peer == tapped.peer) open.index = static_cast<int>(open.peers.size());
        open.peers.push_back(peer);
    }
    return open;
}

QRectF storyCellRect(int item, double scroll) {
    return QRectF(m.insetX + item * m.cellWidth - scroll, m.insetY, m.cellWidth, m.cellHeight);
}

QRectF storyAvatarRect(int item, double scroll) {
    const QRectF cell = storyCellRect(item, scroll);
    return QRectF(cell.left() + m.avatarLeft, cell.top() + m.avatarTop, m.avatar, m.avatar);
}

// A half-open range, so {0, 0} means no cells. For instance, with an inset of 10, cells 70 wide,
// scroll 80 and width 200, first is floor(70 / 70) = 1 and end is ceil(270 / 70) = 4: items 1 to 3
// are drawn, the last one partly. Clamping end to at least first keeps the range valid when the
// view lies beyond the cells.
std::pair<int, int> storyCellsInView(int items, double scroll, double width) {
    if (items <= 0 || width <= 0) return {0, 0};
    const int first = std::clamp(static_cast<int>(std::floor((scroll - m.insetX) / m.cellWidth)), 0, items);
    const int end = std::clamp(static_cast<int>(std::ceil((scroll + width - m.insetX) / m.cellWidth)), first, items);
    return {first, end};
}

double storiesRowOpacity(double progress) { return 1 - std::clamp(progress / m.fadeEnd, 0.0, 1.0); }

bool storiesRowTakesInput(double progress) { return progress <= m.inputEnd; }

// The exact comparison with 0 works because setProgress() clamps. As soon as the row starts to
// fold, the first peers lose avatar and ring here, since StoriesFlight draws them from then on;
// without this they would appear twice.
bool storyCellShowsRing(double progress, int peerIndex) { return progress == 0 || peerIndex >= m.flownCells; }

std::optional<QString> storyAvatarOf(const TelegramStoryPeer& peer, const ChatAvatarOf& chatAvatar) {
    if (peer.avatar && !peer.avatar->isEmpty()) return peer.avatar;
    if (peer.room && chatAvatar) return chatAvatar(*peer.room);
    return std::nullopt;
}

// The row and the flight both hand this id to paintAvatar(), so a peer keeps one identity while it
// moves between them.
QString storyAvatarId(const TelegramStoryPeer& peer) {
    return peer.room ? *peer.room : QStringLiteral("telegram-") + QString::number(peer.peer);
}

StoriesRow::StoriesRow(Uses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(uses_.hidden ? QStringLiteral("hidden-stories-row") : QStringLiteral("stories-row"));
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Clearing pressAt_ makes the release that ends a long press no tap, so the menu does not also
    // open the viewer. The menu gets no global position here, unlike on a right click.
    if (uses_.menu && uses_.clock)
        longPress_ = std::make_unique<LongPress>(this, [this] {
            if (pressAt_) menuAt(*pressAt_, std::nullopt);
            pressed_.reset();
            pressAt_.reset();
            pressChanged();
            update();
        }, uses_.clock);
    // The coroutine lambda captures nothing and takes what it needs as parameters: those are
    // copied into the coroutine's frame, whereas captures would die with the temporary lambda at
    // the first suspension. An empty answer is not cached, but done still runs; after a
    // ChatException it does not.
    fetch_ = [this](const QString& address, std::function<void()> done) {
        tasks_.spawn([](GroupRef<MediaOps> media, std::shared_ptr<AvatarCache> cache, QString a,
                        std::function<void()> then) -> QCoro::Task<> {
            if (!media || !cache) co_return;
            try {
                auto load = media->loadAvatar(a);
                auto bytes = co_await std::move(load);
                if (bytes && !bytes->isEmpty()) cache->put(a, *bytes);
            } catch (const ChatException&) {
                co_return;  // the initials stay
            }
            then();
        }(uses_.media, uses_.avatars, address, std::move(done)));
    };
    // The value passed along is ignored, because rebuild() reads all the sources again. The call
    // below gives the row its first content.
    const auto again = [this](const auto&) { rebuild(); };
    if (uses_.strip) stripWatch_ = uses_.strip.listen(again);
    if (uses_.own) ownWatch_ = uses_.own.listen(again);
    if (uses_.login) loginWatch_ = uses_.login.listen(again);
    if (uses_.uploads) uploadsWatch_ = uses_.uploads.listen(again);
    rebuild();
}

StoriesRow::~StoriesRow() = default;

void StoriesRow::reload() { rebuild(); }

void StoriesRow::rebuild() {
    const QDateTime now = uses_.clock ? uses_.clock->now() : QDateTime::currentDateTimeUtc();
    own_ = uses_.own ? uses_.own() : OwnStories{};
    login_ = uses_.login ? uses_.login() : std::nullopt;
    uploads_ = uses_.uploads ? uses_.uploads() : OwnCellUploads{};
    const bool ownCell = uses_.own && own_.enabled && login_.has_value();
    // Own stories that are live, in flight or failed keep the row open even when no peer has any.
    const bool ownToShow = !own_.active(now).empty() || uploads_.inFlight > 0 || uploads_.failed;
    StoriesRowContent next =
        storiesRowContent(uses_.strip ? uses_.strip() : TelegramStories{}, now, uses_.hidden, ownCell, ownToShow);
    const bool changed = next.shown != content_.shown || next.items() != content_.items();
    content_ = std::move(next);
    // Must follow the assignment of content_, since maxScroll() counts the new items: a row that
    // got shorter would otherwise stay scrolled past its end.
    scroll_ = std::clamp(scroll_, 0.0, maxScroll());
    // Pictures of peers that left are asked again when they come back.
    if (changed) asked_.clear();
    // The row reads the strip again when its next story expires.
    expiry_.reset();
    std::optional<QDateTime> soonest;
    // Stories already expired at now are skipped, so the timer set below is for a moment still to
    // come and does not fire over and over for an old story.
    const auto note = [&](const TelegramStory& s) {
        if (s.expiry > now && (!soonest || s.expiry < *soonest)) soonest = s.expiry;
    };
    for (const TelegramStoryPeer& peer : content_.peers)
        for (const TelegramStory& s : peer.stories) note(s);
    if (own_.peer)
        for (const TelegramStory& s : own_.peer->stories) note(s);
    // One timer is enough, as its rebuild sets the next. With stories ending in 5 and 20 minutes
    // it runs after 5, and the rebuild then waits the remaining 15. Without a clock there is no
    // timer, and an expired story stays until a source changes or reload() is called.
    if (soonest && uses_.clock)
        expiry_ = uses_.clock->startTimer(std::chrono::milliseconds(std::max<qint64>(1, now.msecsTo(*soonest))),
                                          [this] { rebuild(); });
    update();
    // Sent after each rebuild, even one that changed nothing, so a listener has to compare for
    // itself if it cares.
    Q_EMIT contentChanged();
}

QSize StoriesRow::sizeHint() const {
    const double s = Theme::of(this).metrics.appScale();
    // In widget pixels. The height is 0 while there is nothing to show, so a layout that follows
    // the hint closes the row.
    return QSize(static_cast<int>(std::ceil(2 * m.insetX + content_.items() * m.cellWidth) * s),
                 content_.shown ? static_cast<int>(std::ceil(m.height * s)) : 0);
}

// 0 is the open row and 1 the folded one. Opacity, input and the rings of the first peers all
// follow from this value.
void StoriesRow::setProgress(double progress) {
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress == progress_) return;
    progress_ = progress;
    update();
}

double StoriesRow::maxScroll() const {
    const double s = Theme::of(this).metrics.appScale();
    const double content = 2 * m.insetX + content_.items() * m.cellWidth;
    // Never negative, so a row that fits its width has the scroll range 0 to 0 and setScroll()
    // leaves it where it is.
    return std::max(0.0, content - width() / s);
}

void StoriesRow::setScroll(double x) {
    x = std::clamp(x, 0.0, maxScroll());
    if (x == scroll_) return;
    scroll_ = x;
    update();
}

int StoriesRow::itemAt(QPointF at) const {
    const double s = Theme::of(this).metrics.appScale();
    const QPointF p = at / s;
    for (int item = 0; item < content_.items(); ++item)
        if (storyCellRect(item, scroll_).contains(p)) return item;
    return -1;
}

void StoriesRow::openOwn() {
    if (!uses_.openViewer) return;
    const QDateTime now = uses_.clock ? uses_.clock->now() : QDateTime::currentDateTimeUtc();
    // Asked with the time of the tap, so a story that expired since the last rebuild is not
    // opened, and with none left the viewer stays closed.
    TelegramStoryPeer peer = ownStoryPeer(login_, own_, now);
    if (peer.stories.empty()) return;
    StoryViewerOpen open;
    open.account = uses_.account;
    open.peers = {std::move(peer)};
    open.own = true;
    uses_.openViewer(this, std::move(open));
}

void StoriesRow::tapAt(QPointF at) {
    if (!storiesRowTakesInput(progress_)) return;
    const int item = itemAt(at);
    if (item < 0) return;
    // The own cell is handled completely here and returns, because item 0 has no peer behind it.
    if (content_.ownCell && item == 0) {
        const QDateTime now = uses_.clock ? uses_.clock->now() : QDateTime::currentDateTimeUtc();
        switch (ownCellTap(!own_.active(now).empty(), uploads_)) {
        case OwnCellTap::failedSheet:
            if (uses_.failedUploads) tasks_.spawn(uses_.failedUploads(this));
            break;
        case OwnCellTap::openOwn: openOwn(); break;
        case OwnCellTap::startStory:
            if (uses_.startStory) uses_.startStory(this, uses_.account);
            break;
        case OwnCellTap::nothing: break;
        }
        return;
    }
    const int index = item - (content_.ownCell ? 1 : 0);
    StoryViewerOpen open = storyOpenOf(content_.peers, index, uses_.account);
    if (uses_.openViewer && !open.peers.empty()) uses_.openViewer(this, std::move(open));
}

void StoriesRow::menuAt(QPointF at, std::optional<QPoint> global) {
    if (!uses_.menu || !storiesRowTakesInput(progress_)) return;
    // peerAt() gives null for a miss and for the own cell, so neither gets a menu.
    if (const TelegramStoryPeer* peer = content_.peerAt(itemAt(at))) uses_.menu(this, global, *peer, uses_.hidden);
}

void StoriesRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        menuAt(event->position(), event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton || !storiesRowTakesInput(progress_)) return;
    const int item = itemAt(event->position());
    pressed_ = item >= 0 ? std::optional<int>(item) : std::nullopt;
    pressAt_ = event->position();
    // A drag is measured from the scroll at the press, not from the last move, so rounding does
    // not add up and the cells stay under the pointer.
    pressScroll_ = scroll_;
    dragged_ = false;
    pressChanged();
    update();
}

void StoriesRow::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_) return;
    const double s = Theme::of(this).metrics.appScale();
    const double dx = (event->position().x() - pressAt_->x()) / s;
    // Less than 8 app pixels is still a tap; once passed, the press stays a drag even if the
    // pointer comes back. At scale 2, a move of 20 widget pixels to the left gives dx = -10 and
    // scrolls the row 10 further.
    if (!dragged_ && std::abs(dx) < 8) return;
    dragged_ = true;
    pressed_.reset();
    pressChanged();
    setScroll(pressScroll_ - dx);
}

void StoriesRow::mouseReleaseEvent(QMouseEvent* event) {
    // Read before the resets below, which wipe what it depends on. The pressed state must be
    // cleared before pressChanged(), or the cell would not spring back.
    const bool tap = pressAt_ && !dragged_ && pressed_ && event->button() == Qt::LeftButton;
    pressed_.reset();
    pressAt_.reset();
    pressChanged();
    update();
    if (tap) tapAt(event->position());
}

void StoriesRow::leaveEvent(QEvent* event) {
    // Leaving the row ends the chance of a tap, because a release needs pressed_. pressAt_ is
    // kept, so a drag under way can go on.
    if (pressed_) {
        pressed_.reset();
        pressChanged();
        update();
    }
    QWidget::leaveEvent(event);
}

// Press motions are kept under the peer's key and not the item number, so a motion stays with its
// peer when a rebuild moves the cells. An empty string means no cell.
QString StoriesRow::cellKey(int item) const {
    if (content_.ownCell && item == 0) return QStringLiteral("own-story-cell");
    const TelegramStoryPeer* peer = content_.peerAt(item);
    return peer ? peerKey("story-cell-", *peer) : QString();
}

double StoriesRow::PressMotion::pressed() const {
    const double t = std::clamp(elapsedMs / m.pressMs, 0.0, 1.0);
    return from + (to - from) * panels::easeOut(t);
}

bool StoriesRow::PressMotion::running() const { return elapsedMs < m.pressMs; }

double StoriesRow::pressScaleOf(const QString& key) const {
    const auto it = presses_.find(key);
    // A cell without a motion is at full size. With a pressed scale of 0.9, for example, a cell
    // pressed halfway is drawn at 1 - 0.1 * 0.5 = 0.95.
    if (it == presses_.end()) return 1;
    return 1 - (1 - m.pressedScale) * it->second.pressed();
}

void StoriesRow::pressChanged() {
    const QString now = pressed_ ? cellKey(*pressed_) : QString();
    const bool motion = PowerSavingScope::chatMotionOf(this);
    // Added before the loop, so a newly pressed cell gets its target there in the same way as
    // cells already moving.
    if (!now.isEmpty() && !presses_.contains(now)) presses_[now] = PressMotion{};
    for (auto it = presses_.begin(); it != presses_.end();) {
        PressMotion& k = it->second;
        const double to = it->first == now ? 1 : 0;
        // A change of direction starts from the current value: a cell let go when it is 0.6
        // pressed eases from 0.6 to 0 instead of jumping to 1 first. An unchanged target is left
        // alone, so repeated calls do not restart a motion.
        if (k.to != to) k = PressMotion{k.pressed(), to, 0};
        // Without motion the time is put at its end, so the cell is at its target at once and no
        // ticker is needed.
        if (!motion) k.elapsedMs = m.pressMs;
        // A cell back at rest is forgotten.
        it = k.resting() ? presses_.erase(it) : std::next(it);
    }
    const bool moving = std::any_of(presses_.begin(), presses_.end(), [](const auto& e) { return e.second.running(); });
    if (!moving) {
        pressRun_.cancel();
        update();
        return;
    }
    // One ticker moves all the cells, and a second press during a motion joins the run already
    // there.
    if (pressRun_.active()) return;
    pressRun_ = AnimationTicker::of(this).listen([this](double step) {
        bool still = true;
        for (auto it = presses_.begin(); it != presses_.end();) {
            PressMotion& k = it->second;
            // Capped so that a late frame ends the motion exactly at its target.
            k.elapsedMs = std::min(m.pressMs, k.elapsedMs + step);
            if (k.running()) still = false;
            it = k.resting() ? presses_.erase(it) : std::next(it);
        }
        update();
        // Cancelled only after the last step has asked for its repaint, so the final state is
        // drawn too.
        if (still) pressRun_.cancel();
    });
}

void StoriesRow::wheelEvent(QWheelEvent* event) {
    // Exact pixels from a touchpad are preferred to wheel steps. The larger axis counts, so an
    // ordinary vertical wheel also moves the row.
    const QPoint d = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
    const double step = (std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y()) * m.wheelStep;
    const double before = scroll_;
    setScroll(scroll_ - step);
    // A row that cannot move leaves the wheel to the list under it.
    if (scroll_ == before) event->ignore();
    else event->accept();
}

// Null when there is no address, no cache or no picture yet; paintAvatar() then draws without one.
// Without media the cache is still read, but nothing can be fetched.
QImage StoriesRow::pictureOf(const std::optional<QString>& address) {
    if (!address || address->isEmpty() || !uses_.avatars) return {};
    const int side = avatarDecodeSide(m.avatar, devicePixelRatioF() * Theme::of(this).metrics.appScale());
    auto image = avatarPictureOrAsk(*uses_.avatars, *address, side, this, asked_, uses_.media ? fetch_ : AvatarFetch());
    return image ? *image : QImage();
}

void StoriesRow::paintOwnCell(QPainter& p, const QRectF& cell) {
    const Theme& theme = Theme::of(this);
    const StoryRingColors colors = StoryRingColors::of(theme.brightness);
    const AppLocalizations l10n = AppLocalizations::of(this);
    const QDateTime now = uses_.clock ? uses_.clock->now() : QDateTime::currentDateTimeUtc();
    const auto live = own_.active(now);
    const QRectF avatar(cell.left() + m.avatarLeft, cell.top() + m.avatarTop, m.avatar, m.avatar);
    const QString id = login_ ? QStringLiteral("telegram-") + login_->id : QStringLiteral("telegram-self");
    const QString name = login_ ? login_->name : QString();
    p.save();
    if (const double press = pressScaleOf(QStringLiteral("own-story-cell")); press != 1) {
        // Scales about the avatar's centre: moved to the origin, scaled and moved back. The
        // restore() further down ends this, so badge, failed ring and label keep their size.
        p.translate(avatar.center());
        p.scale(press, press);
        p.translate(-avatar.center());
    }
    paintAvatar(p, avatar, theme, id, name, pictureOf(login_ ? login_->avatar : std::nullopt));
    const OwnCellLook look = ownCellLook(!live.empty(), uploads_);
    if (look == OwnCellLook::uploading) {
        const QRectF ring = avatar.adjusted(-m.uploadRingGrow, -m.uploadRingGrow, m.uploadRingGrow, m.uploadRingGrow);
        QLinearGradient g(ring.topLeft(), ring.topRight());
        g.setColorAt(0, uploads_.closeFriends ? colors.friendsFrom : colors.unreadFrom);
        g.setColorAt(1, uploads_.closeFriends ? colors.friendsTo : colors.unreadTo);
        QPen pen(QBrush(g), m.ringWidth);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // At least 2% is drawn, so an upload at 0 still shows a short arc. Qt counts sixteenths of
        // a degree anticlockwise from three o'clock: 90 * 16 starts at the top and the minus runs
        // clockwise, so a progress of 0.25 is 90 degrees, or -1440.
        const double sweep = std::clamp(*uploads_.progress, 0.02, 1.0) * 360;
        p.drawArc(ring, 90 * 16, -static_cast<int>(sweep * 16));
    } else if (look == OwnCellLook::ring || look == OwnCellLook::ringFailed) {
        // Every own story counts as unread: one arc each, close friends' in their colours.
        storyCellRing(ownStoryPeer(login_, own_, now), avatar, theme).paint(p);
    }
    p.restore();
    // The disc in the background colour is wider than the fill and cuts a rim out of the avatar.
    // The outer box is returned for centring the sign in it.
    const auto badge = [&](QPointF center, const QColor& fill) {
        const QRectF outer(center.x() - m.badge / 2, center.y() - m.badge / 2, m.badge, m.badge);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.background);
        p.drawEllipse(outer);
        p.setBrush(fill);
        p.drawEllipse(outer.adjusted(m.badgeRim, m.badgeRim, -m.badgeRim, -m.badgeRim));
        return outer;
    };
    if (look == OwnCellLook::failed || look == OwnCellLook::ringFailed) {
        p.setPen(QPen(colors.failed, m.ringWidth));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(avatar.adjusted(-m.failedRingGrow, -m.failedRingGrow, m.failedRingGrow, m.failedRingGrow));
        const QRectF b = badge(avatar.center() + QPointF(m.failedOffset, m.failedOffset), colors.failed);
        QFont f = theme.text.badge.font();
        f.setPixelSize(static_cast<int>(m.failedGlyph));
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(b, Qt::AlignCenter, QStringLiteral("!"));
    } else if (look == OwnCellLook::plus && uses_.startStory) {
        const QRectF b = badge(avatar.center() + QPointF(m.plusOffset, m.plusOffset), colors.plus);
        paintGlyph(p, b, Glyph::add, theme.colors.background, m.plusGlyph);
    }
    const QRectF label(cell.left() + m.labelInset, cell.top() + m.labelTop, cell.width() - 2 * m.labelInset,
                       m.ownLabelSize * 1.4);
    QFont f = theme.text.navBadge.font();
    f.setPixelSize(static_cast<int>(m.ownLabelSize));
    f.setWeight(QFont::Medium);
    p.setFont(f);
    p.setPen(theme.colors.textSecondary);
    const QString text = l10n.text(ownCellLabelKey(uploads_));
    p.drawText(label, Qt::AlignHCenter | Qt::AlignTop, QFontMetricsF(f).elidedText(text, Qt::ElideRight, label.width()));
}

StoryRingPainter storyCellRing(const TelegramStoryPeer& peer, const QRectF& avatar, const Theme& theme) {
    return storyRingPainter(storyArcs(peer), avatar, m.ringGap, theme.isDark(), theme.colors.background);
}

void StoriesRow::paintPeerCell(QPainter& p, const QRectF& cell, const TelegramStoryPeer& peer, int peerIndex) {
    const Theme& theme = Theme::of(this);
    const QRectF avatar(cell.left() + m.avatarLeft, cell.top() + m.avatarTop, m.avatar, m.avatar);
    const bool unread = storyPeerUnread(peer);
    if (storyCellShowsRing(progress_, peerIndex)) {
        p.save();
        if (const double press = pressScaleOf(peerKey("story-cell-", peer)); press != 1) {
            p.translate(avatar.center());
            p.scale(press, press);
            p.translate(-avatar.center());
        }
        paintAvatar(p, avatar, theme, storyAvatarId(peer), peer.name, pictureOf(storyAvatarOf(peer, uses_.chatAvatar)));
        storyCellRing(peer, avatar, theme).paint(p);
        p.restore();
    }
    QFont f = theme.text.filterBadge.font();
    f.setPixelSize(static_cast<int>(m.labelSize));
    f.setWeight(QFont::Medium);
    p.setFont(f);
    QColor color = theme.colors.text;
    if (!unread) color.setAlphaF(0.7f);
    const bool rosette = peer.verified && peer.peer >= 0;
    // The rosette's space comes off before eliding, so a long name is shortened and the rosette
    // stays inside the cell.
    const double room = cell.width() - 2 * m.labelInset - (rosette ? m.verifiedGap + m.verified : 0);
    const QFontMetricsF metrics(f);
    const QString name = metrics.elidedText(peer.label(), Qt::ElideRight, room);
    const double textWidth = std::min(room, metrics.horizontalAdvance(name));
    const double total = textWidth + (rosette ? m.verifiedGap + m.verified : 0);
    // Name and rosette are centred as one block. In a cell 70 wide, a name of 40 with a gap of 2
    // and a rosette of 12 makes 54, so the block starts 8 from the left.
    const double left = cell.left() + (cell.width() - total) / 2;
    // The extra pixel of width keeps rounding from clipping the last letter.
    const QRectF label(left, cell.top() + m.labelTop, textWidth + 1, m.labelSize * 1.2 + 2);
    p.setPen(color);
    p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (rosette) {
        const QRectF box(left + textWidth + m.verifiedGap, label.center().y() - m.verified / 2, m.verified, m.verified);
        paintVerifiedRosette(p, box, lerpColor(color, theme.colors.background, 0.1), theme.colors.background);
    }
}

void StoriesRow::paintEvent(QPaintEvent*) {
    if (!content_.shown) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double s = Theme::of(this).metrics.appScale();
    p.scale(s, s);
    // The flight draws the first peers from the same cache: their pictures
    // are asked for while the row is folded too.
    if (progress_ > 0)
        for (int i = 0; i < std::min<int>(m.flownCells, static_cast<int>(content_.peers.size())); ++i)
            pictureOf(storyAvatarOf(content_.peers[static_cast<std::size_t>(i)], uses_.chatAvatar));
    // The requests above come before this on purpose: at full fade the method returns without
    // painting a cell, and the flight would be left without pictures.
    p.setOpacity(storiesRowOpacity(progress_));
    if (p.opacity() <= 0) return;
    const auto [first, end] = storyCellsInView(content_.items(), scroll_, width() / s);
    for (int item = first; item < end; ++item) {
        const QRectF cell = storyCellRect(item, scroll_);
        if (content_.ownCell && item == 0) paintOwnCell(p, cell);
        else if (const TelegramStoryPeer* peer = content_.peerAt(item))
            paintPeerCell(p, cell, *peer, item - (content_.ownCell ? 1 : 0));
    }
}

// Gives a part's place in widget pixels. Only cells in view are searched, and a ring, badge or
// rosette is found only while the cell's state calls for it; anything else gives an empty
// rectangle.
QRectF StoriesRow::partRect(const QString& key) const {
    const double s = Theme::of(this).metrics.appScale();
    const auto [first, end] = storyCellsInView(content_.items(), scroll_, width() / s);
    const auto scaled = [s](QRectF r) { return QRectF(r.topLeft() * s, r.size() * s); };
    for (int item = first; item < end; ++item) {
        const QRectF cell = storyCellRect(item, scroll_);
        const QRectF avatar = storyAvatarRect(item, scroll_);
        const QRectF label(cell.left() + m.labelInset, cell.top() + m.labelTop, cell.width() - 2 * m.labelInset,
                           m.labelSize * 1.2);
        if (content_.ownCell && item == 0) {
            const QDateTime now = uses_.clock ? uses_.clock->now() : QDateTime::currentDateTimeUtc();
            const OwnCellLook look = ownCellLook(!own_.active(now).empty(), uploads_);
            if (key == QLatin1String("own-story-cell")) return scaled(cell);
            if (key == QLatin1String("own-story-label")) return scaled(label);
            // The same condition under which paintOwnCell() draws the plus badge; the two have to
            // change together.
            if (key == QLatin1String("own-story-plus") && look == OwnCellLook::plus && uses_.startStory) {
                const QPointF c = avatar.center() + QPointF(m.plusOffset, m.plusOffset);
                return scaled(QRectF(c.x() - m.badge / 2, c.y() - m.badge / 2, m.badge, m.badge));
            }
            if (key == QLatin1String("own-story-ring") && (look == OwnCellLook::ring || look == OwnCellLook::ringFailed))
                return scaled(avatar.adjusted(-m.ringGap, -m.ringGap, m.ringGap, m.ringGap));
            if (key == QLatin1String("own-story-uploading") && look == OwnCellLook::uploading)
                return scaled(avatar.adjusted(-m.uploadRingGrow, -m.uploadRingGrow, m.uploadRingGrow, m.uploadRingGrow));
            if (key == QLatin1String("own-story-failed") && (look == OwnCellLook::failed || look == OwnCellLook::ringFailed))
                return scaled(avatar.adjusted(-m.failedRingGrow, -m.failedRingGrow, m.failedRingGrow, m.failedRingGrow));
            continue;
        }
        const TelegramStoryPeer* peer = content_.peerAt(item);
        if (!peer) continue;
        const int index = item - (content_.ownCell ? 1 : 0);
        if (key == peerKey("story-cell-", *peer)) return scaled(cell);
        if (key == peerKey("story-name-", *peer)) return scaled(label);
        if (key == peerKey("story-ring-", *peer) && storyCellShowsRing(progress_, index))
            return scaled(avatar.adjusted(-m.ringGap, -m.ringGap, m.ringGap, m.ringGap));
        if (key == peerKey("story-verified-", *peer) && peer->verified && peer->peer >= 0)
            return scaled(QRectF(label.right() - m.verified, label.top(), m.verified, m.verified));
    }
    return {};
}

} // namespace tolm
