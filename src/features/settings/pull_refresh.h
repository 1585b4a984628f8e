#pragma once
// Pull to refresh over a grouped list, in its desktop form: scrolling up
// with the wheel (or dragging down) while the list is at its top pulls the
// ring down; letting go past the trigger runs the refresh, and the ring
// turns at rest until the page says it is done. Letting go short of it puts
// the ring away. The wheel counts as let go once it rests for a moment.
// Element key of the ring: "pull-refresh".

#include "base/clock.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

namespace tolm {

class BusyRing;
class GroupedList;

class PullRefresh final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kWheelRest{200};

    PullRefresh(std::shared_ptr<Clock> clock, std::function<void()> onRefresh);
    ~PullRefresh() override;

    // The list shown now; a page that builds its list anew attaches each one.
    void attach(GroupedList* list);
    // The page's refresh has ended.
    void done();

    double pulled() const { return pulled_; }
    bool refreshing() const { return refreshing_; }
    // The ring over the list while it shows; null otherwise.
    BusyRing* ring() const;

    // The gesture's steps, also what the events drive.
    void pull(double by);
    void release();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool atTop() const;
    void place();

    std::shared_ptr<Clock> clock_;
    std::function<void()> onRefresh_;
    QPointer<GroupedList> list_;
    QPointer<BusyRing> ring_;
    double pulled_ = 0;
    bool refreshing_ = false;
    bool dragging_ = false;
    double dragFrom_ = 0;
    double dragBase_ = 0;
    std::unique_ptr<TimerHandle> wheelRest_;
};

} // namespace tolm
