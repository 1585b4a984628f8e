#include "features/stories/stories_archive_grid.h"

#include "features/media/media_formats.h"
#include "features/stories/story_stills.h"
#include "l10n/app_localizations.h"
#include "widgets/busy_ring.h"
#include "widgets/glyph_font.h"
#include "widgets/theme/story_archive_metrics.h"
#include "widgets/theme/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

constexpr StoryGridMetrics kGrid = kStoryGridMetrics;
// Stills of cells further than this many views away are dropped.
constexpr double kKeepViews = 2;

QRectF scrimRect(const QRectF& cell, const QSizeF& inner, bool top, bool right) {
    const QSizeF size(inner.width() + 2 * kGrid.scrimPadX, inner.height() + 2 * kGrid.scrimPadY);
    const double x = right ? cell.right() - kGrid.scrimInset - size.width() : cell.left() + kGrid.scrimInset;
    const double y = top ? cell.top() + kGrid.scrimInset : cell.bottom() - kGrid.scrimInset - size.height();
    return {QPointF(x, y), size};
}

} // namespace

QRectF StoryGridPlace::cell(int index) const {
    if (columns <= 0) return {};
    const int row = index / columns;
    const int column = index % columns;
    return {column * (cellWidth + kGrid.gap), row * (cellHeight + kGrid.gap), cellWidth, cellHeight};
}

int storyGridCells(const PinnedStories& list) {
    if (!list.page) return 0;
    const int loaded = int(list.page->peer.stories.size());
    if (loaded == 0) return 0;
    if (list.done) return loaded;
    const std::int64_t total = std::min<std::int64_t>(list.page->count, loaded + kGrid.placeholdersAhead);
    return int(std::max<std::int64_t>(total, loaded));
}

StoryGridPlace storyGridPlace(int cells, double width) {
    StoryGridPlace place;
    place.cells = std::max(0, cells);
    if (place.cells == 0 || width <= 0) return place;
    place.columns = place.cells > kGrid.fewCells ? kGrid.manyColumns : place.cells;
    place.cellWidth = (width - (place.columns - 1) * kGrid.gap) / place.columns;
    place.cellHeight = place.cellWidth * kGrid.cellRatio;
    const int rows = (place.cells + place.columns - 1) / place.columns;
    place.height = rows * place.cellHeight + (rows - 1) * kGrid.gap;
    return place;
}

QRectF storyGridPinRect(const QRectF& cell) {
    return scrimRect(cell, QSizeF(kGrid.pinIcon, kGrid.pinIcon), true, true);
}

void paintStoryGridCell(QPainter& p, const Theme& theme, const QRectF& cell, const TelegramStory* story,
                        const QImage* still, bool pinned) {
    p.fillRect(cell, theme.colors.mediaPlaceholder);
    if (!story) return;
    if (still) p.drawImage(cell, *still);
    const QColor scrim = QColor::fromRgba(kGrid.scrimColor);
    if (pinned) {
        const QRectF box = storyGridPinRect(cell);
        QPainterPath path;
        path.addRoundedRect(box, kGrid.scrimRadius, kGrid.scrimRadius);
        p.fillPath(path, scrim);
        paintGlyph(p, box.adjusted(kGrid.scrimPadX, kGrid.scrimPadY, -kGrid.scrimPadX, -kGrid.scrimPadY),
                   Glyph::push_pin, theme.colors.onMediaOverlay, kGrid.pinIcon);
    }
    if (story->media == StoryMedia::video && story->duration) {
        const QString text = formatDuration(std::chrono::duration_cast<std::chrono::microseconds>(*story->duration));
        QFont font = theme.text.mediaTime.withSize(kGrid.scrimText).font();
        const QSizeF size = QFontMetricsF(font).size(Qt::TextSingleLine, text);
        const QRectF box = scrimRect(cell, size, false, false);
        QPainterPath path;
        path.addRoundedRect(box, kGrid.scrimRadius, kGrid.scrimRadius);
        p.fillPath(path, scrim);
        p.setFont(font);
        p.setPen(theme.colors.onMediaOverlay);
        p.drawText(box, Qt::AlignCenter, text);
    }
}

StoriesArchiveGrid::StoriesArchiveGrid(Uses uses, bool archive, QWidget* parent)
    : QAbstractScrollArea(parent), uses_(std::move(uses)), archive_(archive) {
    setObjectName(QStringLiteral("profile-stories-grid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(40);
    spinner_ = new BusyRing(kGrid.spinner, 3, std::nullopt, viewport());
    spinner_->setObjectName(QStringLiteral("own-stories-spinner"));
    spinner_->hide();
    relayout();
}

StoriesArchiveGrid::~StoriesArchiveGrid() = default;

void StoriesArchiveGrid::setList(const PinnedStories& list) {
    list_ = list;
    stories_ = list_.stories();
    // Stills of stories no longer listed go with them.
    std::erase_if(stills_, [&](const auto& entry) {
        return std::none_of(stories_.begin(), stories_.end(), [&](const TelegramStory& s) { return s.id == entry.first; });
    });
    relayout();
}

double StoriesArchiveGrid::hintHeight(double width) const {
    if (!archive_) return 0;
    const Theme& theme = Theme::of(this);
    const QString hint = AppLocalizations::of(this).text("ownStoriesArchiveHint");
    QFont font = theme.text.sectionNote.withSize(kGrid.hintText).font();
    const QFontMetricsF metrics(font);
    const QRectF box = metrics.boundingRect(QRectF(0, 0, std::max(1.0, width - 2 * kGrid.hintInset), 10000),
                                            Qt::AlignHCenter | Qt::TextWordWrap, hint);
    return box.height() + 2 * kGrid.hintInset;
}

void StoriesArchiveGrid::relayout() {
    const double width = viewport()->width();
    gridTop_ = hintHeight(width);
    place_ = storyGridPlace(storyGridCells(list_), width);
    double height = gridTop_ + place_.height;
    const double below = kGrid.hintInset * 2 + kGrid.spinner;
    if (emptyShown() || spinnerShown()) height += below;
    contentHeight_ = height + kGrid.bottomRoom;
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentHeight_ - viewport()->height()))));
    verticalScrollBar()->setPageStep(viewport()->height());
    spinner_->setVisible(spinnerShown());
    if (spinnerShown()) {
        const double top = gridTop_ + place_.height + kGrid.hintInset - verticalScrollBar()->value();
        spinner_->setGeometry(int((width - kGrid.spinner) / 2), int(top), kGrid.spinner, kGrid.spinner);
    }
    askStills();
    viewport()->update();
}

bool StoriesArchiveGrid::emptyShown() const { return list_.empty(); }

bool StoriesArchiveGrid::spinnerShown() const { return list_.loading; }

std::map<QString, QRectF> StoriesArchiveGrid::cellRects() const {
    std::map<QString, QRectF> rects;
    for (int i = 0; i < place_.cells; ++i) {
        const QRectF cell = place_.cell(i).translated(0, gridTop_);
        if (i < int(stories_.size())) {
            const TelegramStory& story = stories_[i];
            rects[QStringLiteral("profile-story-%1").arg(story.id)] = cell;
            const auto& top = list_.page->pinnedToTop;
            if (std::find(top.begin(), top.end(), story.id) != top.end()) {
                rects[QStringLiteral("profile-story-pin-%1").arg(story.id)] = storyGridPinRect(cell);
            }
        } else {
            rects[QStringLiteral("profile-story-placeholder-%1").arg(i)] = cell;
        }
    }
    return rects;
}

void StoriesArchiveGrid::tapCell(int index) {
    if (index < 0 || index >= int(stories_.size())) return;
    if (uses_.tapped) uses_.tapped(stories_, index);
}

void StoriesArchiveGrid::checkNearEnd() {
    const QScrollBar* bar = verticalScrollBar();
    const int left = std::max(0, bar->maximum() - bar->value());
    if (left < kGrid.nearEnd && !list_.done && uses_.nearEnd) uses_.nearEnd();
}

void StoriesArchiveGrid::askStills() {
    if (!uses_.still || place_.columns == 0) return;
    const double top = verticalScrollBar()->value();
    const double view = std::max(1, viewport()->height());
    const double dpr = devicePixelRatioF();
    const QSize pixels(int(std::lround(place_.cellWidth * dpr)), int(std::lround(place_.cellHeight * dpr)));
    for (int i = 0; i < int(stories_.size()); ++i) {
        const QRectF cell = place_.cell(i).translated(0, gridTop_);
        const std::int64_t id = stories_[i].id;
        const bool inView = cell.bottom() >= top && cell.top() <= top + view;
        const bool far = cell.bottom() < top - kKeepViews * view || cell.top() > top + (1 + kKeepViews) * view;
        if (far) {
            // Far out of view: give the memory back, ask again on return.
            stills_.erase(id);
            if (auto it = asked_.find(id); it != asked_.end() && !it->second) asked_.erase(it);
            continue;
        }
        if (!inView || asked_.count(id)) continue;
        asked_[id] = true;
        tasks_.spawn(loadStill(id, pixels));
    }
}

QCoro::Task<void> StoriesArchiveGrid::loadStill(std::int64_t id, QSize pixels) {
    std::optional<QByteArray> bytes;
    try {
        auto loading = uses_.still(id);
        bytes = co_await tasks_.run(std::move(loading));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception&) {
        // No still: the placeholder stays.
    }
    asked_[id] = false;
    if (!bytes || bytes->isEmpty()) co_return;
    // Decoded off the UI thread, at the cell's size.
    if (!decoder_) decoder_ = std::make_unique<Worker>(QStringLiteral("story-grid"));
    QImage image;
    try {
        auto decoding = tasks_.run(decoder_->run([b = *bytes, pixels] { return decodeStoryStill(b, pixels); }));
        image = co_await std::move(decoding);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        co_return;  // out of memory: the placeholder stays
    }
    if (image.isNull()) co_return;
    image.setDevicePixelRatio(devicePixelRatioF());
    stills_[id] = std::move(image);
    viewport()->update();
}

void StoriesArchiveGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
    checkNearEnd();
}

void StoriesArchiveGrid::scrollContentsBy(int, int) {
    relayout();
    checkNearEnd();
}

void StoriesArchiveGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
    const QPointF at = event->position() + QPointF(0, verticalScrollBar()->value() - gridTop_);
    for (int i = 0; i < int(stories_.size()); ++i)
        if (place_.cell(i).contains(at)) return tapCell(i);
}

void StoriesArchiveGrid::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    p.fillRect(viewport()->rect(), theme.colors.background);
    const double scroll = verticalScrollBar()->value();
    const double width = viewport()->width();
    p.translate(0, -scroll);

    const TextStyle note = theme.text.sectionNote.withSize(kGrid.hintText);
    if (archive_) {
        p.setFont(note.font());
        p.setPen(theme.colors.textSecondary);
        p.drawText(QRectF(kGrid.hintInset, kGrid.hintInset, width - 2 * kGrid.hintInset, gridTop_ - 2 * kGrid.hintInset),
                   Qt::AlignHCenter | Qt::TextWordWrap, l10n.text("ownStoriesArchiveHint"));
    }

    const double viewTop = scroll;
    const double viewBottom = scroll + viewport()->height();
    const std::vector<std::int64_t> top = list_.page ? list_.page->pinnedToTop : std::vector<std::int64_t>{};
    for (int i = 0; i < place_.cells; ++i) {
        const QRectF cell = place_.cell(i).translated(0, gridTop_);
        if (cell.bottom() < viewTop || cell.top() > viewBottom) continue;
        if (i >= int(stories_.size())) {
            paintStoryGridCell(p, theme, cell, nullptr, nullptr, false);
            continue;
        }
        const TelegramStory& story = stories_[i];
        const auto it = stills_.find(story.id);
        paintStoryGridCell(p, theme, cell, &story, it == stills_.end() ? nullptr : &it->second,
                           std::find(top.begin(), top.end(), story.id) != top.end());
    }

    if (emptyShown()) {
        p.setFont(note.font());
        p.setPen(theme.colors.textSecondary);
        const QRectF box(kGrid.hintInset, gridTop_ + kGrid.hintInset, width - 2 * kGrid.hintInset, kGrid.spinner);
        p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap,
                   l10n.text(archive_ ? "ownStoriesEmptyArchive" : "ownStoriesEmptyPinned"));
    }
}

} // namespace tolm
