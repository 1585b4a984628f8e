#pragma once
// The stories strip on the chat list: the row of the selected Telegram
// account's tab at the top of its page, its fold per tab (phone) and the
// avatars that fly into the header while it folds. A desktop page keeps the
// row plain. The row stands first in the list and scrolls with it. The
// screen tells it the selected tab and routes its list's pulls and scrolls
// here; it places nothing outside its own widgets. A strip at rest between
// its two states moves the list to the nearer one over 200 ms (ease), a
// released pull settles the same way, and the flight runs 1 s toward the
// header and 300 ms back (ease-out-quint); without chat motion all jump.

#include "base/clock.h"
#include "base/feed.h"
#include "features/chat_list/stories_strip.h"
#include "features/stories/stories_flight.h"
#include "features/stories/stories_row.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tolm::chatlist {

struct StoriesTab {
    QString tab;                     // the tab's id: one fold per tab
    std::optional<QString> account;  // the Telegram login; none: the default one
    bool operator==(const StoriesTab&) const = default;
};

class StoriesSlot : public QObject {
    Q_OBJECT
public:
    struct Uses {
        // The row of an account, made as a child of parent; empty: no stories.
        std::function<StoriesRow*(std::optional<QString> account, QWidget* parent)> makeRow;
        // The flying avatars over the screen; empty: none fly.
        std::function<StoriesFlight*(QWidget* parent)> makeFlight;
        std::shared_ptr<Clock> clock;
        bool desktop = false;
    };

    // Without uses: no row, only the folds.
    StoriesSlot();
    explicit StoriesSlot(Uses uses);
    ~StoriesSlot() override;

    // The selected tab when it is a Telegram account's and the strip may
    // show (search closed, nothing selected); none otherwise. page: where
    // the row lies (the list's viewport); screen: where the avatars fly.
    void show(std::optional<StoriesTab> tab, QWidget* page, QWidget* screen);
    // The row shows peers or the own cell now.
    bool shown() const;
    StoriesRow* row() const { return row_; }
    StoriesFlight* flight() const { return flight_; }
    // The selected tab's fold; none on the desktop or without a row.
    StoriesCollapse* collapse();
    StoriesCollapses& collapses() { return collapses_; }
    // The room the row takes at the top of the list now, in app pixels.
    double height();
    // The list scrolls at least the row's height, so an open strip can
    // always be scrolled away.
    bool scrollsAway();
    // Lays the row out at the list's top (app pixels times scale), moved up
    // by the list's scroll (widget pixels), and the flight over the screen:
    // pageTop is the list's top in the screen.
    void place(double x, double width, double scale, double pageTop, double scroll = 0);
    // The selected tab changed: the strips come to rest.
    void tabChanged();

    // The list pulled past its top by amount (app pixels): true when the
    // fold took it.
    bool pulls();
    void pulled(double amount);
    void pullEnded();
    // The list's offset (app pixels); correct moves the list by that much
    // (app pixels).
    void scrolled(double offset, const std::function<void(double by)>& correct);
    // The list moves on its own toward a rest or to its top.
    bool listMoving() const { return listRun_.active(); }
    // The header's small avatars were tapped: the strip opens.
    void openStrip();
    // How wide the header's small avatars are now.
    double miniWidth();
    void setBackdrop(std::optional<QColor> backdrop);

Q_SIGNALS:
    // The row came, went or changed height: the screen places its page again.
    void layoutChanged();

private:
    void follow();
    void flipped(StoriesCollapse* collapse);
    void runSettle(StoriesCollapse* collapse, double to, std::function<void()> then);
    void animateFlight(StoriesCollapse* collapse, double to, double ms);
    // Moves the list to offset through correct_, then runs then.
    void moveList(double to, double ms, double (*curve)(double), std::function<void()> then);
    bool still() const;
    void refreshFlight();

    Uses uses_;
    StoriesCollapses collapses_;
    std::optional<StoriesTab> tab_;
    QPointer<StoriesRow> row_;
    std::optional<QString> rowAccount_;
    bool rowMade_ = false;
    QPointer<StoriesFlight> flight_;
    QPointer<QWidget> screen_;
    Subscription collapseWatch_;
    StoriesCollapse* watched_ = nullptr;
    double pageTop_ = 0;
    double listOffset_ = 0;
    std::unique_ptr<TimerHandle> restTimer_;
    std::function<void(double)> correct_;
    Subscription listRun_;
    bool listMoves_ = false;  // the list's offset changes because of listRun_
    bool closing_ = false;    // the strip leaves the list: its own correction is no scroll
    Subscription settleRun_;
    StoriesCollapse* settleCollapse_ = nullptr;
    Subscription flightRun_;
    StoriesCollapse* flightCollapse_ = nullptr;
};

} // namespace tolm::chatlist
