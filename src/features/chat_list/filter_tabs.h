#pragma once
// The horizontal strip of tab pills above a list, painted in one widget: it
// measures each tab, draws one pill under the chosen tab that moves with a
// page slide, shows unread counters, scrolls with a mouse drag and a
// vertical wheel, and keeps the chosen tab in view. In edit mode the tabs
// but "all" carry remove crosses. It owns no data.

#include "base/feed.h"
#include "features/chat_list/chat_list_model.h"
#include "widgets/theme/chat_list_metrics.h"

#include <QFont>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

namespace tolm::chatlist {

class FilterTabs : public QWidget {
    Q_OBJECT
public:
    explicit FilterTabs(QWidget* parent = nullptr);
    ~FilterTabs() override;

    void setTabs(std::vector<FolderTab> tabs);
    const std::vector<FolderTab>& tabs() const { return tabs_; }
    void setSelected(const QString& id);
    const QString& selected() const { return selected_; }
    void setEditing(bool editing, bool removable);
    bool editing() const { return editing_; }
    // A page slide toward target at progress 0..1; none at rest.
    void setSlide(std::optional<QString> target, double progress);

    // Measures (content coordinates, before scrolling).
    double tabWidth(std::size_t index) const;
    double tabStart(std::size_t index) const;
    double contentWidth() const;
    std::size_t chosenIndex() const;
    // The pill as drawn now (content coordinates).
    QRectF pillRect() const;
    double scrollOffset() const { return offset_; }
    double maxOffset() const;
    // A tab's box and its remove cross in widget coordinates.
    QRectF tabRect(std::size_t index) const;
    std::optional<QRectF> removeRect(std::size_t index) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void selectRequested(const QString& id);
    // A tab's bounds in global coordinates.
    void menuRequested(const tolm::chatlist::FolderTab& tab, QRect globalBounds);
    void removeRequested(const QString& id);
    // Edit mode: the folder ids (not "all") in their new order after a tab
    // was dragged onto another's place.
    void reorderRequested(const std::vector<QString>& ids);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void measure();
    // Measures again when the theme it stands under now has another font or
    // scale than the one it measured with.
    void measureIfStale();
    void remeasure();
    // Window pixels per app pixel: the strip's measures are app pixels.
    double scale() const;
    QRectF panelRect() const;
    std::optional<std::size_t> tabAt(QPointF point) const;
    void reveal(std::size_t index);
    std::optional<double> revealTarget(std::size_t index) const;
    void revealPending();
    void movePill();
    void setOffset(double offset);
    QColor textColor(std::size_t index) const;

    std::vector<FolderTab> tabs_;
    std::vector<double> widths_;
    QString selected_;
    bool editing_ = false;
    bool removable_ = false;
    std::optional<QString> slideTarget_;
    double slideProgress_ = 0;

    // The pill's resting place and its motion.
    double pillStart_ = 0, pillWidth_ = 0;
    double pillFromStart_ = 0, pillFromWidth_ = 0, pillToStart_ = 0, pillToWidth_ = 0;
    double pillElapsed_ = kChatListMetrics.filterTabs.motionMs;
    Subscription pillRun_;
    bool placed_ = false;

    double offset_ = 0;
    double measuredScale_ = 1;  // the scale the widths were measured at
    QFont measuredFont_;  // and the title font
    std::optional<std::size_t> pendingReveal_;  // to bring into view once shown
    double offsetFrom_ = 0, offsetTo_ = 0, offsetElapsed_ = kChatListMetrics.filterTabs.motionMs;
    Subscription offsetRun_;

    struct Press {
        QPointF at;
        double offset = 0;
        bool dragging = false;
    };
    std::optional<Press> press_;
};

} // namespace tolm::chatlist
