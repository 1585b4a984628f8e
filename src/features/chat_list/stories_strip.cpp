/*
 * Keeps the fold of one stories strip as numbers, with the rules for where it comes to rest. A
 * strip is either folded, where pulled_ counts, or expanded, where offset_ counts, and methods
 * meant for the other state do nothing. Every move ends in changed(), which derives the folded
 * flag from position().
 */
#include "features/chat_list/stories_strip.h"

#include <algorithm>

namespace tolm::chatlist {

double StoriesCollapse::position() const {
    if (expanded_) return std::clamp(offset_ / extent_, 0.0, 1.0);
    return 1 - pulled_ / extent_;
}

void StoriesCollapse::changed() {
    // With an extent of 80, 40 pulled gives 0.5 and stays folded; 60 pulled gives 0.25 and flips.
    // The flip handler runs before listeners are told, so they find the flag up to date.
    const bool folded = position() > 0.3;
    if (folded != folded_) {
        folded_ = folded;
        if (flip_) flip_();
    }
    changes_.emit(0);
}

void StoriesCollapse::open() {
    expanded_ = true;
    pulled_ = 0;
    offset_ = 0;
    changed();
}

void StoriesCollapse::close() {
    expanded_ = false;
    pulled_ = 0;
    offset_ = 0;
    changed();
}

void StoriesCollapse::pull(double x) {
    if (expanded_ || x <= 0) return;
    // A pull of 100 brings out 30.
    pulled_ = std::min(extent_, pulled_ + 0.3 * x);
    changed();
}

double StoriesCollapse::giveBack(double x) {
    if (expanded_ || x <= 0) return 0;
    const double taken = std::min(x, pulled_);
    pulled_ -= taken;
    changed();
    return taken;
}

void StoriesCollapse::settle(double x) {
    if (expanded_) return;
    pulled_ = std::clamp(x, 0.0, extent_);
    changed();
}

void StoriesCollapse::scrolledTo(double x) {
    if (!expanded_) return;
    offset_ = x;
    changed();
}

void StoriesCollapse::setFactor(double factor) {
    if (factor == factor_) return;
    factor_ = factor;
    changes_.emit(0);
}

StoriesCollapse& StoriesCollapses::of(const QString& key) {
    auto& slot = collapses_[key];
    // Held by pointer, so references handed out stay good as tabs are added.
    if (!slot) slot = std::make_unique<StoriesCollapse>();
    return *slot;
}

std::vector<StoriesCollapse*> StoriesCollapses::all() {
    std::vector<StoriesCollapse*> out;
    for (auto& [key, c] : collapses_) out.push_back(c.get());
    return out;
}

StoriesSettle releaseSettle(const StoriesCollapse& collapse) {
    if (collapse.expanded() || collapse.pulled() == 0) return StoriesSettle::none;
    return collapse.folded() ? StoriesSettle::close : StoriesSettle::open;
}

std::optional<double> restTarget(double x, double extent) {
    if (x >= extent || x <= 0) return std::nullopt;
    // With an extent of 80, offset 30 (0.375) goes on to 80, while 20 (0.25) goes back to 0.
    return x / extent >= 0.3 ? extent : 0;
}

void stillStories(StoriesCollapses& collapses) {
    for (StoriesCollapse* c : collapses.all()) {
        if (c->expanded()) {
            if (c->offset() != 0) c->scrolledTo(0);
        } else {
            c->settle(0);
        }
    }
    for (StoriesCollapse* c : collapses.all()) c->setFactor(c->folded() ? 1 : 0);
}

double storiesMiniWidth(int peers, double progress) {
    // At most three avatars count: five peers give 2 * 16 + 26.33 = 58.33, so the width is 70.33
    // at progress 1.
    const double base = peers >= 1 ? (std::min(peers, 3) - 1) * 16 + 26.33 : 0;
    return (base + 12) * progress;
}

} // namespace tolm::chatlist
