#pragma once
// The live areas over a story's picture: places that open a channel post, a
// link or a location (a first click shows a hint bubble, a second opens),
// suggested reactions with their counters (a click sets the own reaction)
// and weather stickers. The layer takes clicks only on its areas, or
// everywhere while a hint is up (a click beside them closes the hint).
//
//   auto* areas = new StoryAreasLayer(story.areas, clock, storyBoxWidget);
//   areas->setGeometry(storyBoxWidget->rect());
//   areas->onOpenArea = [page](const StoryArea& a) { page->openArea(a); };
//   areas->onReact = [page](const StoryReaction& r) { if (r.emoji) page->react(*r.emoji); };
//   areas->onHint = [page](bool on) { page->hold("hint", on); };
//   areas->setReactions(story.reactions, story.reaction);
//   // before dropping the layer with a hint up: areas->dismiss();
//
// Element keys: "story-areas", "story-area-away", "story-area-hint" (painted:
// areaRect(i), hintRect()).

#include "data/telegram/telegram_stories.h"

#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class Clock;
class TimerHandle;

class StoryAreasLayer : public QWidget {
    Q_OBJECT
public:
    StoryAreasLayer(std::vector<StoryArea> areas, std::shared_ptr<Clock> clock, QWidget* parent);
    ~StoryAreasLayer() override;

    std::function<void(const StoryArea& area)> onOpenArea;
    std::function<void(const StoryReaction& reaction)> onReact;
    std::function<void(bool shown)> onHint;

    void setAreas(std::vector<StoryArea> areas);
    void setReactions(std::map<StoryReaction, std::int64_t> counts, std::optional<StoryReaction> own);
    // Takes the hint away (telling onHint) when one is up.
    void dismiss();

    const std::vector<StoryArea>& areas() const { return areas_; }
    std::optional<int> shown() const { return shown_; }
    QRectF areaRect(int i) const { return rectOf(areas_[static_cast<std::size_t>(i)], size()); }
    // The hint bubble, when one is up.
    std::optional<QRectF> hintRect() const;
    QString hintLabel() const;
    // The area a click at point reaches (rotation counted), none beside them.
    std::optional<int> areaAt(QPointF point) const;
    // Whether a click at point is the layer's (else it goes to the page).
    bool takesClickAt(QPointF point) const;
    // The area's rectangle in a box of that size, before its rotation.
    static QRectF rectOf(const StoryArea& area, QSizeF box);
    // A reaction's counter: 999, 1K, 1.9K, 12.3K, 100K, 1.2M ...
    static QString wholeNumber(std::int64_t n);
    // The weather text: the temperature rounded, then "°C".
    static QString weatherText(double celsius);
    // Black text on a light pill, white on a dark one.
    static bool darkTextOn(QColor background);
    static QColor weatherBackground(std::uint32_t argb);

    void tap(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void away();
    void paintReaction(QPainter& p, const StoryArea& area, const QRectF& r) const;
    void paintWeather(QPainter& p, const StoryArea& area, const QRectF& r) const;
    void paintHint(QPainter& p) const;
    std::int64_t countOf(const StoryArea& area) const;

    std::vector<StoryArea> areas_;
    std::shared_ptr<Clock> clock_;
    std::map<StoryReaction, std::int64_t> counts_;
    std::optional<StoryReaction> own_;
    std::optional<int> shown_;
    std::unique_ptr<TimerHandle> timer_;
};

} // namespace tolm
