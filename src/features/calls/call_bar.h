#pragma once
// The bar that leads back to the call: above every page while a call runs
// and the call screen is not showing. It hides itself otherwise.

#include "base/feed.h"
#include "data/call_service.h"
#include "features/calls/call_screen_open.h"

#include <QLinearGradient>
#include <QWidget>

#include <functional>
#include <memory>

namespace tolm {

// The bar's fill for a call: green while connected, blue while muted, grey otherwise.
QLinearGradient callBarGradient(const CallInfo& call, const QRectF& bar);
// Whether the bar shows for a call and the screen's state.
bool callBarShown(const CallInfo* call, bool screenOpen);

class CallBar final : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        CallService* calls = nullptr;          // borrowed, outlives the bar
        std::shared_ptr<CallScreenOpen> open;  // null: the screen counts as closed
        // Opens the call screen again; none: the tap asks the call host
        // through open (CallScreenOpen::requestOpen), or does nothing without it.
        std::function<void()> openScreen;
    };

    explicit CallBar(Uses uses, QWidget* parent = nullptr);
    const CallInfoPtr& call() const { return call_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void follow();

    Uses uses_;
    CallInfoPtr call_;
    Subscription calls_;
    Subscription open_;
};

} // namespace tolm
