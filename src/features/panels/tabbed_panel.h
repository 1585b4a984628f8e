#pragma once
// The desktop's pop-up emoji, sticker and GIF panel over the chat screen,
// anchored above the composer's emoji button at the bottom right, and the
// controller of its open state and hover rules (one per chat screen). The
// pointer entering the emoji button opens it, leaving the button starts
// closing it, the panel keeps itself open while the pointer is over it and
// closes 300 ms after the pointer left; a picker of the panel holds it open.
// Element key: "tabbed-panel".

#include "base/clock.h"
#include "features/panels/panel_motion.h"
#include "widgets/theme/panels_metrics.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace tolm::panels {

class TabbedPanelController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHideWait{300};

    explicit TabbedPanelController(std::shared_ptr<Clock> clock, QObject* parent = nullptr);

    bool isOpen() const { return open_; }
    // The last close asked to skip the fade-out.
    bool instant() const { return instant_; }
    int holds() const { return holds_; }
    bool hidePending() const { return hideTimer_ != nullptr; }

    void show();
    void hide(bool instant = false);
    void toggle();
    // A picker or menu of the panel keeps it open while held.
    void keepOpen(bool hold);
    // The pointer left the composer's emoji button, or the panel.
    void leaveButton();
    void leavePanel();

Q_SIGNALS:
    void changed();

private:
    void cancelTimer() { hideTimer_.reset(); }

    std::shared_ptr<Clock> clock_;
    bool open_ = false;
    bool instant_ = false;
    int holds_ = 0;
    std::unique_ptr<TimerHandle> hideTimer_;
};

// The content's height for the height left above the composer bar.
double tabbedPanelSelectorHeight(double available);

// What the growing panel shows at reveal progress t and fade o of content
// of full size: the visible box (aligned bottom right in the full box) and
// the alpha it is drawn with.
struct TabbedReveal {
    QRectF box;
    double alpha = 1;
};
TabbedReveal tabbedRevealAt(double t, double fade, QSizeF full);

class TabbedPanel : public QWidget {
    Q_OBJECT
public:
    using ContentBuilder = std::function<QWidget*(QWidget* parent)>;

    // A child of the chat screen, which it places itself in; the controller
    // is borrowed.
    TabbedPanel(TabbedPanelController& controller, ContentBuilder build, QWidget* chatScreen);
    ~TabbedPanel() override;

    TabbedPanelController& controller() const { return controller_; }
    // True while open or fading out: only then the content exists.
    bool shown() const { return shown_; }
    QWidget* content() const { return content_; }
    double revealValue() const { return reveal_.value(); }
    double fadeValue() const { return fade_.value(); }
    // Follows the chat screen's size.
    void place();
    // Ends the reveal or fade at once (pictures of the open panel).
    void finishMotion();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void applyReveal();
    void drop();

    TabbedPanelController& controller_;
    ContentBuilder build_;
    QPointer<QWidget> content_;
    PanelAnimation reveal_{kPanelsMetrics.panel.revealMs, 1};
    PanelAnimation fade_{kPanelsMetrics.panel.fadeMs, 0};
    bool shown_ = false;
    double contentHeight_ = 0;
};

} // namespace tolm::panels
