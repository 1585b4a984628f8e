#pragma once
// The grid of the own stories (the profile's pinned stories or the whole
// archive) as one painted scrolling list: the archive's hint, the cells of
// the loaded stories and of those still to come, the empty text and the
// spinner. It tells its owner when the user scrolls near the end and which
// cell was tapped; stills are asked for the cells in view only and dropped
// when their cells go far out of view.
// Element keys: "profile-stories-grid" (the list), "own-stories-archive-hint",
// "own-stories-empty"; cells are rectangles named "profile-story-<id>" and
// "profile-story-pin-<id>" (cellRects()).

#include "base/task_scope.h"
#include "base/worker.h"
#include "data/stories/pinned_stories.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class BusyRing;
struct Theme;

// Where the cells stand for a number of them at a width.
struct StoryGridPlace {
    int cells = 0;
    int columns = 0;
    double cellWidth = 0;
    double cellHeight = 0;
    double height = 0;

    bool operator==(const StoryGridPlace&) const = default;
    QRectF cell(int index) const;
};
// Loaded stories, and placeholders for more up to the total (no more than
// 30 beyond those loaded) while the list is not done.
int storyGridCells(const PinnedStories& list);
StoryGridPlace storyGridPlace(int cells, double width);

// One cell of a story grid: the placeholder; for a loaded story its still,
// the pin of a pinned-to-top one and a video's duration over it.
void paintStoryGridCell(QPainter& p, const Theme& theme, const QRectF& cell, const TelegramStory* story,
                        const QImage* still, bool pinned);
// Where a cell's pin stands.
QRectF storyGridPinRect(const QRectF& cell);

class StoriesArchiveGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Uses {
        // The still's bytes; none when there is none.
        std::function<QCoro::Task<std::optional<QByteArray>>(std::int64_t id)> still;
        std::function<void()> nearEnd;
        // The stories in grid order and the one tapped.
        std::function<void(const std::vector<TelegramStory>& stories, int index)> tapped;
    };

    StoriesArchiveGrid(Uses uses, bool archive, QWidget* parent = nullptr);
    ~StoriesArchiveGrid() override;

    void setList(const PinnedStories& list);
    const PinnedStories& list() const { return list_; }
    // The cells in content coordinates (before the scroll), by key.
    std::map<QString, QRectF> cellRects() const;
    double contentHeight() const { return contentHeight_; }
    // Taps the cell at index as the user would.
    void tapCell(int index);
    bool emptyShown() const;
    bool spinnerShown() const;
    bool hasStill(std::int64_t id) const { return stills_.count(id) > 0; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void relayout();
    void checkNearEnd();
    void askStills();
    QCoro::Task<void> loadStill(std::int64_t id, QSize pixels);
    double hintHeight(double width) const;

    Uses uses_;
    const bool archive_;
    PinnedStories list_;
    std::vector<TelegramStory> stories_;
    StoryGridPlace place_;
    double gridTop_ = 0;
    double contentHeight_ = 0;
    std::map<std::int64_t, QImage> stills_;
    std::map<std::int64_t, bool> asked_;  // true while loading
    BusyRing* spinner_ = nullptr;
    std::unique_ptr<Worker> decoder_;  // made at the first still
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
