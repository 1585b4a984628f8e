#pragma once
// A strip of reaction emoji in a dark pill, with an optional line above it,
// and what it offers: the recent reactions first, then the fixed list. The
// reply bar shows it as the likes bar (the pick becomes the own reaction,
// the current one marked) and over the reply field while the user writes
// (the pick goes as a reply message, with a hint line):
//
//   auto* bar = new StoryReactionsBar(storyReactionChoices(recent), hint, own, page);
//   bar->onPick = [](const QString& emoji) { ... };
//   bar->setGeometry(x, y, width, bar->heightFor());
//
// Element keys: "story-reactions-hint"; entries are painted, found by
// itemRect(i) or itemAt(point) ("story-reaction-" + emoji names entry i).

#include "data/telegram/telegram_stories.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace tolm {

// The fixed choices, in order.
std::span<const QString> storyBuiltInReactions();
// The recent reactions in their order, then the fixed list, each text once.
std::vector<QString> storyReactionChoices(const std::vector<QString>& recent);

class StoryReactionsBar : public QWidget {
    Q_OBJECT
public:
    StoryReactionsBar(std::vector<QString> choices, std::optional<QString> hint,
                      std::optional<StoryReaction> selected, QWidget* parent = nullptr);

    std::function<void(const QString& emoji)> onPick;

    const std::vector<QString>& choices() const { return choices_; }
    const std::optional<QString>& hint() const { return hint_; }
    // The entry marked as the own reaction (none: a custom reaction or none at all).
    std::optional<int> marked() const { return marked_; }
    void setSelected(std::optional<StoryReaction> selected);
    // The whole height: the strip and the hint line over it.
    int heightFor() const;
    // Where entry i is, in this widget's coordinates, after the scroll.
    QRectF itemRect(int i) const;
    std::optional<int> itemAt(QPointF point) const;
    QRectF stripRect() const;
    double scroll() const { return scroll_; }
    void scrollBy(double dx);
    static QString itemKey(const QString& emoji) { return QStringLiteral("story-reaction-") + emoji; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double hintHeight() const;
    double contentWidth() const;

    std::vector<QString> choices_;
    std::optional<QString> hint_;
    std::optional<int> marked_;
    double scroll_ = 0;
    std::optional<int> pressed_;
};

} // namespace tolm
