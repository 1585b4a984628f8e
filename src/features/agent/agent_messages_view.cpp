/*
 * Shows chat bubbles as one scrolled, painted list. setRows and setRow pass new state to the
 * bubbles and book a layout; the next ticker frame then runs relayout, which measures stale
 * bubbles, fills tops_ and contentHeight_, and has place restore the scroll position from
 * fromBottom_. Painting and hit testing read those cached tops, so they reflect the last layout.
 * Bubbles ask for pictures through pictureOf; these are decoded on the global thread pool and come
 * back through pictureArrived, which invalidates the bubbles showing them.
 */
#include "features/agent/agent_messages_view.h"

#include "l10n/app_localizations.h"
#include "data/chat_exception.h"
#include "widgets/animation_ticker.h"
#include "widgets/theme/agent_metrics.h"
#include "widgets/theme/theme.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tolm {

namespace {

// Decodes for the bubble's width at the screen's density; null when it cannot.
QImage agentDecodePicture(QImageReader& reader, double dpr) {
    // The target width is in device pixels: a pictureWidth of 200 at density 1.5 would give 300.
    const int width = static_cast<int>(std::lround(kAgentMetrics.pictureWidth * dpr));
    const QSize size = reader.size();
    // Only shrinks. For a target of 300, 1200x900 becomes 300x225, while 3000x5 would round down
    // to height 0 and is held at 1. A reader that can't tell the size decodes in full.
    if (size.isValid() && size.width() > width)
        reader.setScaledSize(QSize(width, std::max(1, size.height() * width / size.width())));
    QImage image = reader.read();
    if (!image.isNull()) image.setDevicePixelRatio(dpr);
    return image;
}

} // namespace

AgentMessagesView::AgentMessagesView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("agent-messages"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // on hover.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
}

AgentMessagesView::~AgentMessagesView() = default;

// Matches bubbles to rows by message id, so a message that stays keeps its bubble even when its
// position changes. Bubbles left in kept are destroyed on return.
void AgentMessagesView::setRows(std::vector<AgentRowState> rows) {
    std::unordered_map<QString, std::unique_ptr<AgentBubble>> kept;
    kept.reserve(bubbles_.size());
    for (auto& b : bubbles_) kept.emplace(b->message().id, std::move(b));
    bubbles_.clear();
    bubbles_.reserve(rows.size());
    for (AgentRowState& r : rows) {
        std::unique_ptr<AgentBubble> bubble;
        // A repeated id finds an entry whose bubble was already moved out; the null check gives
        // that row a new bubble.
        if (auto it = kept.find(r.message.id); it != kept.end() && it->second) {
            bubble = std::move(it->second);
            bubble->setMessage(std::move(r.message));
        } else {
            bubble = std::make_unique<AgentBubble>(std::move(r.message));
        }
        bubble->setStatus(std::move(r.status));
        bubble->setSendAgain(r.sendAgain);
        bubble->setMedia(std::move(r.media));
        bubbles_.push_back(std::move(bubble));
    }
    schedule();
}

// Updates one row in place. Returns false and changes nothing when the index is out of range or
// holds another message.
bool AgentMessagesView::setRow(std::size_t index, AgentRowState row) {
    if (index >= bubbles_.size() || bubbles_[index]->message().id != row.message.id) return false;
    AgentBubble& bubble = *bubbles_[index];
    bubble.setMessage(std::move(row.message));
    bubble.setStatus(std::move(row.status));
    bubble.setSendAgain(row.sendAgain);
    bubble.setMedia(std::move(row.media));
    schedule();
    return true;
}

const AgentBubble* AgentMessagesView::row(std::size_t index) const {
    return index < bubbles_.size() ? bubbles_[index].get() : nullptr;
}

const AgentBubble* AgentMessagesView::rowOf(const QString& messageId) const {
    for (const auto& b : bubbles_)
        if (b->message().id == messageId) return b.get();
    return nullptr;
}

// Gives the row's place in viewport coordinates, running a booked layout first so that tops_
// matches the bubbles.
std::optional<QRect> AgentMessagesView::rowRect(const QString& messageId) {
    flush();
    const int scroll = verticalScrollBar()->value();
    // Content shorter than the viewport sits at the bottom: 200 high in a viewport of 600 moves
    // down by 400. Taller content gets 0. paintEvent and hit must use the same offset.
    const int offset = std::max(0, viewport()->height() - contentHeight_);
    for (std::size_t i = 0; i < bubbles_.size(); ++i)
        if (bubbles_[i]->message().id == messageId)
            return QRect(0, tops_[i] - scroll + offset, viewport()->width(), bubbles_[i]->height());
    return std::nullopt;
}

void AgentMessagesView::schedule() {
    if (frame_.active()) return;
    // One layout per frame, however many changes came since the last.
    frame_ = AnimationTicker::of(this).listen([this](double) {
        // Cleared before the layout, so the subscription serves one frame and a schedule call made
        // during relayout can book another.
        frame_ = Subscription();
        relayout();
    });
}

// Runs a booked layout now and cancels its frame; does nothing when none is booked.
void AgentMessagesView::flush() {
    if (!frame_.active()) return;
    frame_ = Subscription();
    relayout();
}

void AgentMessagesView::relayout() {
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    const int width = viewport()->width();
    const AgentPictures pictures = [this](const QString& key) { return pictureOf(key); };
    bool any = false;
    tops_.resize(bubbles_.size());
    int y = 0;
    for (std::size_t i = 0; i < bubbles_.size(); ++i) {
        AgentBubble& b = *bubbles_[i];
        if (b.needsLayout(width)) {
            b.layout(theme, l10n, width, pictures);
            ++rowLayouts_;
            any = true;
        }
        // Each top is the sum of the heights above it: rows 40 and 60 high start at 0 and 40.
        // paintEvent's binary search relies on this rising order.
        tops_[i] = y;
        y += b.height();
    }
    y += static_cast<int>(kAgentMetrics.listBottom);
    any = any || y != contentHeight_;
    contentHeight_ = y;
    if (any) ++layoutFrames_;
    // Must follow the contentHeight_ update, since the scroll range is computed from it.
    place();
    updateSpin();
    viewport()->update();
}

void AgentMessagesView::place() {
    QScrollBar* bar = verticalScrollBar();
    const int max = std::max(0, contentHeight_ - viewport()->height());
    // Changing the range or value calls scrollContentsBy, which would overwrite fromBottom_ before
    // it is used below and could emit nearOldest without a user scroll.
    placing_ = true;
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(static_cast<int>(kAgentMetrics.rowHeight / 2));
    bar->setRange(0, max);
    // Anchored at the newest end: the distance from the bottom holds.
    bar->setValue(std::clamp(max - fromBottom_, 0, max));
    placing_ = false;
    // Read back because clamping may shorten the distance: with max 60 and fromBottom_ 100, the
    // value becomes 0 and the distance 60.
    fromBottom_ = max - bar->value();
}

bool AgentMessagesView::atBottom() const { return fromBottom_ <= 0; }

void AgentMessagesView::scrollToBottom() {
    fromBottom_ = 0;
    place();
    viewport()->update();
}

// Records the new distance from the bottom, except while place moves the bar. nearOldest is
// emitted on each scroll step near the top, not once, so its receiver must cope with repeats. A
// list that fits the viewport never emits it.
void AgentMessagesView::scrollContentsBy(int, int) {
    if (!placing_) {
        fromBottom_ = verticalScrollBar()->maximum() - verticalScrollBar()->value();
        if (verticalScrollBar()->value() < kAgentMetrics.olderWithin && verticalScrollBar()->maximum() > 0)
            Q_EMIT nearOldest();
    }
    viewport()->update();
}

void AgentMessagesView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Widths changed: every row lays out again, at once so nothing jumps.
    relayout();
}

void AgentMessagesView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) schedule();
}

void AgentMessagesView::paintEvent(QPaintEvent*) {
    // The first paint lays out what is pending; later ones wait for the
    // ticker's frame, so a stream lays out at the display's rate at most.
    if (!paintedOnce_ && frame_.active()) {
        frame_ = Subscription();
        relayout();
    }
    paintedOnce_ = true;
    QPainter p(viewport());
    const Theme& theme = Theme::of(this);
    const AgentPictures pictures = [this](const QString& key) { return pictureOf(key); };
    const int scroll = verticalScrollBar()->value();
    const int offset = std::max(0, viewport()->height() - contentHeight_);
    const int h = viewport()->height();
    // The first row in view, by the cached tops.
    const auto first = std::upper_bound(tops_.begin(), tops_.end(), scroll - offset);
    // Steps back to the row that covers the viewport's top: with tops 0, 100 and 250 and a scroll
    // of 120, the search finds 250 and row 1 is first.
    std::size_t i = first == tops_.begin() ? 0 : static_cast<std::size_t>(first - tops_.begin() - 1);
    const std::size_t firstShown = i;
    // Both sizes are checked because setRows changes bubbles_ at once, while tops_ keeps its old
    // length until the next layout.
    for (; i < bubbles_.size() && i < tops_.size(); ++i) {
        const int top = tops_[i] - scroll + offset;
        if (top > h) break;
        if (top + bubbles_[i]->height() < 0) continue;
        p.save();
        p.translate(0, top);
        // The last argument is the viewport in the bubble's own coordinates: with top at -30, the
        // visible part starts at y 30.
        bubbles_[i]->paint(p, theme, pictures, spin_, QRectF(0, -top, viewport()->width(), h));
        p.restore();
    }
    // Rows out of view keep no pictures of their text.
    for (std::size_t k = 0; k < bubbles_.size(); ++k)
        if (k < firstShown || k >= i) bubbles_[k]->dropPictures();
}

// Turns a viewport point into a row index and a point inside that bubble. A row's bottom edge
// belongs to the next row, and the space below the last row hits nothing.
std::optional<std::pair<std::size_t, QPointF>> AgentMessagesView::hit(QPoint at) {
    const int scroll = verticalScrollBar()->value();
    const int offset = std::max(0, viewport()->height() - contentHeight_);
    const int y = at.y() + scroll - offset;
    for (std::size_t i = 0; i < bubbles_.size() && i < tops_.size(); ++i)
        if (y >= tops_[i] && y < tops_[i] + bubbles_[i]->height())
            return std::make_pair(i, QPointF(at.x(), y - tops_[i]));
    return std::nullopt;
}

void AgentMessagesView::mouseMoveEvent(QMouseEvent* event) {
    const auto h = hit(event->position().toPoint());
    bool pointing = false;
    if (h) {
        const AgentBubble& b = *bubbles_[h->first];
        const auto part = b.partAt(h->second);
        pointing = b.linkAt(h->second).has_value() ||
                   (part && (*part == QLatin1String("agent-retry-send") || part->startsWith(QLatin1String("agent-file-"))));
    }
    viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void AgentMessagesView::mouseReleaseEvent(QMouseEvent* event) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const auto h = hit(event->position().toPoint());
    if (!h) return;
    const AgentBubble& b = *bubbles_[h->first];
    // Copied because a slot connected to the signals below may replace the rows and destroy this
    // bubble.
    const QString id = b.message().id;
    // Links are tried first, so a link lying within a part opens the link alone.
    if (const auto link = b.linkAt(h->second)) {
        Q_EMIT linkClicked(*link);
        return;
    }
    const auto part = b.partAt(h->second);
    if (!part) return;
    if (*part == QLatin1String("agent-retry-send")) {
        Q_EMIT sendAgain(id);
    } else if (part->startsWith(QLatin1String("agent-file-"))) {
        // No taps while the file uploads.
        if (const auto index = b.fileOfPart(*part);
            index && !b.message().attachments[static_cast<std::size_t>(*index)].progress)
            Q_EMIT openFile(id, *index);
    }
}

// The first request for a key starts its load; until the picture arrives the state has no image.
// Entries stay, so a failed key is not loaded again. The returned pointer leads into the stored
// entry, so use it at once.
AgentPictureState AgentMessagesView::pictureOf(const QString& key) {
    auto it = pictures_.find(key);
    if (it == pictures_.end()) {
        loadPictureOf(key);
        it = pictures_.find(key);
        if (it == pictures_.end()) return {};
    }
    return AgentPictureState{it->second.image.isNull() ? nullptr : &it->second.image, it->second.failed};
}

void AgentMessagesView::loadPictureOf(const QString& key) {
    // The entry is made before loading starts, so repeated requests from layout and paint find it
    // and start no second load.
    Picture& slot = pictures_[key];
    slot.loading = true;
    // Read here because the widget must not be touched from the pool thread.
    const double dpr = devicePixelRatioF();
    QPointer<AgentMessagesView> self(this);
    if (key.startsWith(QLatin1String("file:"))) {
        const QString path = key.mid(5);
        // Decoded off the UI thread; the view takes the finished picture.
        QThreadPool::globalInstance()->start([self, key, path, dpr] {
            QImageReader reader(path);
            QImage image = agentDecodePicture(reader, dpr);
            // Queued to the application's thread, where the view also lives, so it can't be
            // destroyed between the pointer check and the call.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, key, image = std::move(image)]() mutable {
                    if (self) self->pictureArrived(key, std::move(image));
                },
                Qt::QueuedConnection);
        });
        return;
    }
    if (!loadPicture) {
        slot.loading = false;
        return;
    }
    const QString mxc = key.mid(4);
    // Everything comes in as parameters, which the coroutine frame copies. Captures would belong
    // to the lambda object, which is gone once this function returns while the load may still be
    // waiting.
    auto load = [](AgentMessagesView* view, QString pictureKey, QString address, double ratio) -> QCoro::Task<void> {
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await view->tasks_.run(view->loadPicture(address));
        } catch (const TaskCancelled&) {
            // A cancelled load ends here and never reaches pictureArrived.
            throw;
        } catch (const ChatException&) {
            bytes.reset();  // a failed load counts as no bytes
        }
        QPointer<AgentMessagesView> guard(view);
        if (!bytes) {
            // A null image marks the key as failed.
            view->pictureArrived(pictureKey, QImage());
            co_return;
        }
        QThreadPool::globalInstance()->start([guard, pictureKey, data = *bytes, ratio] {
            // The capture is const, but QBuffer needs a mutable array; implicit sharing keeps this
            // copy cheap.
            QByteArray copy = data;
            QBuffer buffer(&copy);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            QImage image = agentDecodePicture(reader, ratio);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, pictureKey, image = std::move(image)]() mutable {
                    if (guard) guard->pictureArrived(pictureKey, std::move(image));
                },
                Qt::QueuedConnection);
        });
    };
    tasks_.spawn(load(this, key, mxc, dpr));
}

// Stores the result, null meaning failure, and invalidates each bubble with an attachment under
// this key. A bubble's media list may be shorter than its attachments; a missing entry counts as
// none.
void AgentMessagesView::pictureArrived(const QString& key, QImage image) {
    Picture& slot = pictures_[key];
    slot.loading = false;
    slot.failed = image.isNull();
    slot.image = std::move(image);
    // The rows showing it measure again.
    for (auto& b : bubbles_)
        for (std::size_t i = 0; i < b->message().attachments.size(); ++i)
            if (AgentBubble::pictureKey(b->message().attachments[i],
                                        i < b->media().size() ? b->media()[i] : std::nullopt) == key)
                b->invalidate();
    schedule();
}

// Runs the ring's ticker only while some upload has progress at or below 0. Progress of 0.3, or
// none, needs no spin. relayout calls this, so the ticker stops with the first layout after the
// last such upload moves on.
void AgentMessagesView::updateSpin() {
    bool spinning = false;
    for (const auto& b : bubbles_)
        for (const AgentAttachment& a : b->message().attachments)
            if (a.progress && *a.progress <= 0) spinning = true;
    if (!spinning) {
        spinTick_ = Subscription();
        return;
    }
    if (spinTick_.active()) return;
    spinTick_ = AnimationTicker::of(this).listen([this](double ms) {
        // Counted in turns: if ringTurnMs were 1000, a 16 ms step would add 0.016. Only a repaint
        // follows, as turning changes no heights.
        spin_ += ms / kAgentMetrics.ringTurnMs;
        viewport()->update();
    });
}

} // namespace tolm
