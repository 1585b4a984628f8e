#pragma once
// The stories strip over a Telegram account's page: its fold state per tab
// (StoriesCollapse), where a released pull or scroll settles it, and the
// reset on a tab change. Story data is not kept yet, so no account has
// story peers and no page shows the strip: these rules wait for that data.

#include "base/feed.h"
#include "widgets/theme/chat_list_metrics.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolm::chatlist {

class StoriesCollapse {
public:
    explicit StoriesCollapse(double extent = kChatListMetrics.storiesExtent) : extent_(extent) {}

    bool expanded() const { return expanded_; }
    bool folded() const { return folded_; }
    double pulled() const { return pulled_; }
    double offset() const { return offset_; }
    double factor() const { return factor_; }
    double extent() const { return extent_; }
    // 1 − pulled/extent while folded; the offset/extent (0..1) while expanded.
    double position() const;
    double progress() const { return position() * factor_; }

    void open();
    void close();
    // While folded: adds 0.3·x, no more than the extent in all.
    void pull(double x);
    // While folded: takes back up to x and returns what was taken.
    double giveBack(double x);
    // While folded: the pulled amount, clamped.
    void settle(double x);
    // While expanded: follows the list's offset.
    void scrolledTo(double x);
    void setFactor(double factor);
    // Called first when the folded flag flips.
    void setFlip(std::function<void()> flip) { flip_ = std::move(flip); }
    EventStream<int>& changes() { return changes_; }

private:
    void changed();

    double extent_;
    bool expanded_ = false;
    bool folded_ = true;
    double pulled_ = 0;
    double offset_ = 0;
    double factor_ = 1;
    std::function<void()> flip_;
    EventStream<int> changes_;
};

// One collapse per tab id, made on first use.
class StoriesCollapses {
public:
    StoriesCollapse& of(const QString& key);
    std::vector<StoriesCollapse*> all();

private:
    std::map<QString, std::unique_ptr<StoriesCollapse>> collapses_;
};

enum class StoriesSettle { none, open, close };

// Where a folded strip goes when the finger lifts: nothing pulled, nothing;
// else open once pulled past 70% of the extent, else back to folded.
StoriesSettle releaseSettle(const StoriesCollapse& collapse);

// Where the list goes at the end of a scroll of an expanded strip, x being
// the list's offset: none at or above the extent (the strip folds) or at or
// below 0; else the extent from 30% on, else 0.
std::optional<double> restTarget(double x, double extent = kChatListMetrics.storiesExtent);

// A tab change: expanded strips to offset 0, folded ones to nothing pulled,
// factors 1 when folded and 0 when expanded.
void stillStories(StoriesCollapses& collapses);

// The header's mini-strip width for n story peers at that progress.
double storiesMiniWidth(int peers, double progress);

} // namespace tolm::chatlist
