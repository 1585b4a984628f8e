/*
 * Drives the stories row at the top of the list and the avatars flying over the screen, both fed
 * from the fold state of the selected tab. Pulls, scrolls and taps change that StoriesCollapse;
 * its changes come back as layoutChanged, and place() then lays out the row and the flight from
 * it. Three ticker runs animate separate values: settleRun_ the pulled amount, flightRun_ the
 * flight factor and listRun_ the list's offset. Starting a run drops the earlier one of its kind.
 * The list itself is moved only through the correct callback given to scrolled().
 */
#include "features/chat_list/stories_slot.h"

#include "features/chat_list/chat_list_model.h"
#include "features/panels/panel_motion.h"
#include "features/stories/stories_flight.h"
#include "features/stories/stories_row.h"
#include "widgets/animation_ticker.h"
#include "widgets/power_saving.h"
#include "widgets/theme/stories_metrics.h"
#include "widgets/theme/theme.h"

#include <QWidget>

#include <algorithm>
#include <chrono>

namespace tolm::chatlist {

namespace {

// The control points are those of the CSS "ease" curve. It is a plain function so that moveList
// can take it as a pointer.
double slotEase(double t) { return panels::cubicBezierEase(0.25, 0.1, 0.25, 1, t); }

// A scroll that stops for this long has ended.
constexpr std::chrono::milliseconds kScrollRest{150};

} // namespace

StoriesSlot::StoriesSlot() = default;

StoriesSlot::StoriesSlot(Uses uses) : uses_(std::move(uses)) {}

// The callbacks behind these capture this, so they are dropped while all members still exist.
StoriesSlot::~StoriesSlot() {
    collapseWatch_ = Subscription();
    settleRun_ = Subscription();
    flightRun_ = Subscription();
    listRun_ = Subscription();
    restTimer_.reset();
}

bool StoriesSlot::shown() const { return tab_ && row_ && row_->shown(); }

// Without a screen there is no ticker to listen to, so that counts as still and values jump to
// their end.
bool StoriesSlot::still() const { return !screen_ || !PowerSavingScope::chatMotionOf(screen_); }

// Installs the flip handler on each call, because a tab's collapse is made on first use and would
// otherwise have none. Callers must expect null on the desktop or while no row is shown.
StoriesCollapse* StoriesSlot::collapse() {
    if (uses_.desktop || !shown()) return nullptr;
    StoriesCollapse& c = collapses_.of(tab_->tab);
    c.setFlip([this, raw = &c] { flipped(raw); });
    return &c;
}

void StoriesSlot::show(std::optional<StoriesTab> tab, QWidget* page, QWidget* screen) {
    const bool was = shown();
    tab_ = std::move(tab);
    screen_ = screen;
    // Two tabs of the same account share the row; another account, or a row that has since been
    // deleted, calls for a new one.
    if (tab_ && uses_.makeRow && page && (!rowMade_ || rowAccount_ != tab_->account || !row_)) {
        if (row_) row_->deleteLater();
        row_ = uses_.makeRow(tab_->account, page);
        rowAccount_ = tab_->account;
        rowMade_ = true;
        if (row_) {
            row_->lower();
            connect(row_, &StoriesRow::contentChanged, this, [this] {
                follow();
                Q_EMIT layoutChanged();
            });
        }
    }
    // Made once and kept for all tabs; follow() only hides or shows it.
    if (!uses_.desktop && uses_.makeFlight && screen && !flight_) flight_ = uses_.makeFlight(screen);
    if (row_) row_->setVisible(shown());
    follow();
    if (was != shown()) Q_EMIT layoutChanged();
}

void StoriesSlot::follow() {
    StoriesCollapse* c = collapse();
    // Listens to the selected tab's fold alone. A null collapse drops the subscription, so a fold
    // out of view asks for no layout.
    if (c != watched_) {
        watched_ = c;
        collapseWatch_ = c ? c->changes().listen([this](int) { Q_EMIT layoutChanged(); }) : Subscription();
    }
    if (row_) row_->setVisible(shown());
    if (flight_) {
        flight_->setVisible(c != nullptr);
        if (row_) flight_->setPeers(row_->content().peers);
    }
}

// A plain or expanded row takes its full height. A folded one takes only what has been pulled out,
// which is 0 at rest.
double StoriesSlot::height() {
    if (!shown()) return 0;
    StoriesCollapse* c = collapse();
    if (!c || c->expanded()) return kStoriesRowMetrics.height;
    return c->pulled();
}

bool StoriesSlot::scrollsAway() {
    StoriesCollapse* c = collapse();
    return c && c->expanded();
}

void StoriesSlot::place(double x, double width, double scale, double pageTop, double scroll) {
    pageTop_ = pageTop;
    if (!row_) return;
    if (!shown()) {
        row_->hide();
        if (flight_) flight_->hide();
        return;
    }
    const double h = height();
    const double extent = kStoriesRowMetrics.height;
    // The row keeps its full size and slides out from above the list. If it were 80 high with 20
    // pulled at scale 1.5 and no scroll, its top would be (20 - 80) * 1.5 = -90, leaving 30 of its
    // 120 pixels in view.
    row_->setGeometry(static_cast<int>(x), static_cast<int>(std::lround((h - extent) * scale - scroll)),
                      static_cast<int>(width), static_cast<int>(std::ceil(extent * scale)));
    row_->show();
    StoriesCollapse* c = collapse();
    row_->setProgress(c ? c->progress() : 0);
    refreshFlight();
}

void StoriesSlot::refreshFlight() {
    if (!flight_) return;
    StoriesCollapse* c = collapse();
    if (!c || !screen_ || !row_) {
        flight_->hide();
        return;
    }
    // Kept above zero because pageTop_, in widget pixels, is divided by it to get app pixels.
    const double scale = std::max(0.01, Theme::of(screen_).metrics.appScale());
    flight_->setGeometry(screen_->rect());
    flight_->raise();
    flight_->show();
    FlightInput in;
    in.leading = row_->content().ownCell ? 1 : 0;
    in.position = c->position();
    in.flight = c->factor();
    in.target = QPointF(kStoriesFlightMetrics.targetX, kStoriesFlightMetrics.targetY);
    // The row's top follows the list: scrolled away while open, pulled down while folded.
    in.rowTop = pageTop_ / scale + (c->expanded() ? -listOffset_ : c->pulled() - kStoriesRowMetrics.height);
    in.rowScroll = row_->scroll();
    flight_->setInput(in);
}

void StoriesSlot::setBackdrop(std::optional<QColor> backdrop) {
    if (flight_) flight_->setBackdrop(std::move(backdrop));
}

void StoriesSlot::tabChanged() {
    // The runs stop before the reset, or their next tick would write the old tab's values over it.
    settleRun_ = Subscription();
    flightRun_ = Subscription();
    listRun_ = Subscription();
    settleCollapse_ = flightCollapse_ = nullptr;
    restTimer_.reset();
    listOffset_ = 0;
    stillStories(collapses_);
}

bool StoriesSlot::pulls() {
    StoriesCollapse* c = collapse();
    return c && !c->expanded();
}

void StoriesSlot::pulled(double amount) {
    StoriesCollapse* c = collapse();
    if (!c || c->expanded()) return;
    // A new pull takes over from a settle under way and goes on from the amount reached so far.
    settleRun_ = Subscription();
    settleCollapse_ = nullptr;
    c->pull(amount);
}

void StoriesSlot::pullEnded() {
    StoriesCollapse* c = collapse();
    if (!c || settleCollapse_) return;
    switch (releaseSettle(*c)) {
    case StoriesSettle::none: break;
    // At the full extent the folded position is 1 - 1 = 0, the same as an expanded strip at offset
    // 0, so open() changes the state without a visible jump.
    case StoriesSettle::open: runSettle(c, c->extent(), [c] { c->open(); }); break;
    case StoriesSettle::close: runSettle(c, 0, {}); break;
    }
}

void StoriesSlot::runSettle(StoriesCollapse* c, double to, std::function<void()> then) {
    settleRun_ = Subscription();
    settleCollapse_ = nullptr;
    const double from = c->expanded() ? c->extent() : c->pulled();
    // Nothing to animate also ends here: a strip pulled to its full extent opens at once.
    if (still() || from == to || !screen_) {
        c->settle(to);
        if (then) then();
        return;
    }
    settleCollapse_ = c;
    // By-value captures are const in the listener, so the time added up over the ticks sits behind
    // a pointer.
    auto elapsed = std::make_shared<double>(0);
    settleRun_ = AnimationTicker::of(screen_).listen([this, c, from, to, then, elapsed](double ms) {
        *elapsed += ms;
        const double t = std::min(1.0, *elapsed / kStoriesFlightMetrics.settleMs);
        c->settle(from + (to - from) * slotEase(t));
        if (t < 1) return;
        settleCollapse_ = nullptr;
        // Copied out first, since the listener's own captures go with it on the next line.
        auto done = then;
        settleRun_ = Subscription();  // drops this listener; nothing of it is touched after
        if (done) done();
    });
}

// Runs from inside the collapse's change, with folded() already new. Only the selected tab's
// avatars fly; for another tab, or without motion, a running flight is ended first so that it
// can't overwrite the factor set below.
void StoriesSlot::flipped(StoriesCollapse* c) {
    const double target = c->folded() ? 1 : 0;
    if (c == collapse() && !still()) {
        animateFlight(c, target, c->folded() ? kStoriesFlightMetrics.foldMs : kStoriesFlightMetrics.unfoldMs);
        return;
    }
    if (flightCollapse_ == c) {
        flightRun_ = Subscription();
        flightCollapse_ = nullptr;
    }
    c->setFactor(target);
}

// Needs a screen, which flipped() makes sure of through still(). It starts at the present factor,
// so a fold undone halfway turns back from there: from 0.6 to 0, not from 1.
void StoriesSlot::animateFlight(StoriesCollapse* c, double to, double ms) {
    flightRun_ = Subscription();
    flightCollapse_ = c;
    const double from = c->factor();
    auto elapsed = std::make_shared<double>(0);
    flightRun_ = AnimationTicker::of(screen_).listen([this, c, from, to, ms, elapsed](double step) {
        *elapsed += step;
        const double t = std::min(1.0, *elapsed / ms);
        c->setFactor(from + (to - from) * quinticOut(t));
        if (t < 1) return;
        flightCollapse_ = nullptr;
        flightRun_ = Subscription();
    });
}

void StoriesSlot::scrolled(double offset, const std::function<void(double by)>& correct) {
    // Stored before the early returns, because moveList measures its next shift from it.
    listOffset_ = offset;
    if (correct) correct_ = correct;
    if (closing_) return;
    // The user's own scroll takes over from a rest under way.
    if (!listMoves_) listRun_ = Subscription();
    StoriesCollapse* c = collapse();
    if (!c || !c->expanded()) {
        refreshFlight();
        return;
    }
    c->scrolledTo(offset);
    // With an extent of 80 and an offset of 90, the list goes to 10 and then close() gives up the
    // row's room. closing_ keeps the report of that shift from being taken as a scroll of the
    // still expanded strip.
    if (offset >= c->extent()) {
        // The strip leaves the list without moving the rows on the screen:
        // the list moves back first, while the row still holds its room.
        restTimer_.reset();
        listRun_ = Subscription();
        closing_ = true;
        if (correct_) correct_(-c->extent());
        c->close();
        closing_ = false;
        return;
    }
    refreshFlight();
    // Steps of moveList must not start the wait for a rest. Each scroll by the user replaces the
    // timer, so the wait begins again.
    if (!uses_.clock || listMoves_) return;
    restTimer_ = uses_.clock->startTimer(kScrollRest, [this] {
        // Asked for again, as the strip may have closed or the tab changed during the wait.
        StoriesCollapse* now = collapse();
        if (!now || !now->expanded()) return;
        if (const auto target = restTarget(listOffset_, now->extent()))
            moveList(*target, kStoriesFlightMetrics.settleMs, slotEase, {});
    });
}

void StoriesSlot::moveList(double to, double ms, double (*curve)(double), std::function<void()> then) {
    listRun_ = Subscription();
    const auto jump = [this](double want) {
        if (!correct_) return;
        listMoves_ = true;
        // Sends the difference from the last reported offset: at 30, wanting 35, it asks for 5.
        // What the list rounds off is thus made up on the next tick, but only if the list reports
        // back through scrolled().
        correct_(want - listOffset_);
        listMoves_ = false;
    };
    const double from = listOffset_;
    if (still() || from == to || !screen_) {
        jump(to);
        if (then) then();
        return;
    }
    auto elapsed = std::make_shared<double>(0);
    listRun_ = AnimationTicker::of(screen_).listen([this, from, to, ms, curve, then, elapsed, jump](double step) {
        *elapsed += step;
        const double t = std::min(1.0, *elapsed / ms);
        jump(from + (to - from) * curve(t));
        // Reaching the row's height folded the strip and ended the run.
        if (t < 1 || !listRun_.active()) return;
        auto done = then;
        listRun_ = Subscription();  // drops this listener; nothing of it is touched after
        if (done) done();
    });
}

void StoriesSlot::openStrip() {
    StoriesCollapse* c = collapse();
    if (!c || !c->folded() || settleCollapse_) return;
    const auto open = [this, c] {
        // Checked again because the way to the top takes time, in which the strip may have opened
        // or begun to settle.
        if (collapse() != c || !c->folded() || settleCollapse_) return;
        runSettle(c, c->extent(), [c] { c->open(); });
    };
    // A list scrolled down goes back to its top first.
    if (listOffset_ > 0 && correct_) {
        moveList(0, kStoriesFlightMetrics.toTopMs, panels::easeOut, open);
        return;
    }
    open();
}

double StoriesSlot::miniWidth() {
    StoriesCollapse* c = collapse();
    if (!c || !row_) return 0;
    return storiesMiniWidth(static_cast<int>(row_->content().peers.size()), c->progress());
}

} // namespace tolm::chatlist
