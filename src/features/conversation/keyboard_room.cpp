/*
 * Works out the space kept below a conversation for the system keyboard, a panel or a bot's reply
 * keyboard, and which reply keyboard applies. KeyboardRoom passes inset changes on and reports
 * when they settle, while free functions turn the bottom state into heights. ReplyKeyboardWatch
 * follows the newest message that carries reply markup through list changes, so that most updates
 * need not read the whole list. The rest picks a banner text and computes the fading veils at the
 * top and bottom.
 */
#include "features/conversation/keyboard_room.h"

#include "data/composer_memory.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/texts/chat_text.h"
#include "widgets/theme/conversation_metrics.h"

#include <algorithm>
#include <cstddef>
#include <cmath>

namespace tolm {

KeyboardRoom::KeyboardRoom(AnimationTicker& ticker, Handlers handlers)
    : ticker_(ticker), handlers_(std::move(handlers)) {}

KeyboardRoom::~KeyboardRoom() { frame_.cancel(); }

double KeyboardRoom::build(double inset) {
    if (lastInset_ != inset) {
        // A screen that opens with the keyboard down is at rest at once.
        if (!lastInset_ && inset == 0) reportedRest_ = 0.0;
        // Recorded before the handlers run, so that building again with the same inset does not
        // report it twice.
        lastInset_ = inset;
        if (handlers_.onInset) handlers_.onInset(inset);
        if (reportedRest_ != inset) watchRest();
    }
    return handlers_.roomOf ? handlers_.roomOf(inset) : inset;
}

void KeyboardRoom::watchRest() {
    // One listener serves a whole keyboard movement; later insets are picked up through
    // lastInset_.
    if (frame_.active()) return;
    candidate_.reset();
    // The first frame takes the inset as it stands; the next one sees whether
    // it held through that frame.
    frame_ = ticker_.listen([this](double) {
        if (!candidate_) {
            candidate_ = lastInset_;
            return;
        }
        // An inset still moving becomes the new candidate. Frames that see 100, 300 and 300 report
        // 300 on the third.
        if (lastInset_ != candidate_) {
            candidate_ = lastInset_;
            return;
        }
        // Stopped before the report, so a handler that causes another inset change can start a new
        // watch.
        frame_.cancel();
        const std::optional<double> rest = candidate_;
        candidate_.reset();
        if (rest && rest != reportedRest_) {
            reportedRest_ = rest;
            if (handlers_.onRest) handlers_.onRest(*rest);
        }
    });
}

double insetOver(const BottomState& s, double inset) {
    // While searching, the panel sits on top of the keyboard, so heights add up: an inset of 300
    // and a panel of 250 need 550. Otherwise the panel takes the keyboard's place and the larger,
    // 300, is enough.
    if (s.panelOpen) return s.panelSearching ? inset + s.kbHeight : std::max(inset, s.kbHeight);
    // The space stays reserved while the keyboard comes up.
    if (s.waitingForKeyboard) return std::max(inset, s.kbHeight);
    return inset;
}

double roomOver(const BottomState& s, double inset) {
    double r = insetOver(s, inset);
    // The safe area is added because it is taken off again below: a bot keyboard of 200 over a
    // safe area of 34 ends as 200.
    if (s.botKeyboard > 0) r = std::max(r, s.botKeyboard + s.safeBottom);
    return std::max(0.0, r - s.safeBottom);
}

double keyboardHeightFor(const ComposerMemory& memory, bool landscape, double safeBottom) {
    const std::optional<double>& kept = landscape ? memory.keyboardHeightLandscape : memory.keyboardHeight;
    return kept ? *kept : safeBottom + 200;
}

double botKeyboardHeight(int rows, double kbHeight, double safeBottom) {
    if (rows < 1) return 0;
    const auto& m = kConversationMetrics.botKeyboard;
    const double natural = rows * m.row + (rows - 1) * m.gap + m.pad;
    // Tall keyboards are held to the system keyboard's height, but that limit itself does not fall
    // below the least height.
    return std::min(natural, std::max(kbHeight - safeBottom, m.least));
}

bool KeyboardPeak::watch(double inset, bool panelOpen) {
    // The panel stands in for the keyboard: its insets say nothing.
    if (panelOpen) return false;
    if (inset > peak_) peak_ = inset;
    // Stays true at inset 0 until take() clears the peak.
    return inset == 0 && peak_ > 0;
}

std::optional<double> KeyboardPeak::take() {
    const double taken = peak_;
    peak_ = 0;
    // The peak is already cleared here, so one of 50 or less is dropped and not carried into the
    // next opening.
    if (taken > 50) return taken;
    return std::nullopt;
}

std::optional<ReplyKeyboard> replyKeyboardOf(const MessageList& messages, const std::optional<QString>& used) {
    for (const auto& m : messages) {
        // The first message from someone else with reply markup decides alone; a removal or a used
        // one-time keyboard there does not bring back an older one.
        if (!m || m->isMine || !m->markup || m->markup->inlineKeyboard) continue;
        if (m->markup->remove) return std::nullopt;
        if (m->markup->oneTime && used && *used == m->id) return std::nullopt;
        return ReplyKeyboard{m->id, *m->markup};
    }
    return std::nullopt;
}

bool ReplyKeyboardWatch::carries(const ChatMessagePtr& m) {
    ++read_;
    return m && !m->isMine && m->markup && !m->markup->inlineKeyboard;
}

void ReplyKeyboardWatch::scanFrom(const MessageList& messages, std::size_t from) {
    at_.reset();
    carrier_.reset();
    for (std::size_t i = from; i < messages.size(); ++i)
        if (carries(messages[i])) {
            at_ = i;
            carrier_ = messages[i];
            return;
        }
}

void ReplyKeyboardWatch::apply(const MessageList& messages, const RowChanges& changes) {
    read_ = 0;
    // A first list, or rows that moved: the list is read again.
    if (!changes.moved.empty() || changes.inserted.size() == messages.size()) {
        scanFrom(messages, 0);
        return;
    }
    // Where the carrier stands now, and whether it still carries one.
    std::optional<std::size_t> now;
    bool lost = false;
    if (at_) {
        const std::size_t was = *at_;
        lost = std::binary_search(changes.removed.begin(), changes.removed.end(), was);
        // Removed indexes count in the old list, inserted ones in the new. A carrier at 5 with 1
        // and 3 removed drops to 3; inserts at 0 and 4 then push it to 4 and 5. This relies on
        // both lists being sorted.
        std::size_t q = was - std::size_t(std::lower_bound(changes.removed.begin(), changes.removed.end(), was) -
                                          changes.removed.begin());
        for (std::size_t i : changes.inserted)
            if (i <= q) ++q;
        // (Changes that do not add up to the list: it is read from there.)
        if (q >= messages.size()) {
            lost = true;
            q = messages.size();
        }
        if (!lost && std::binary_search(changes.updated.begin(), changes.updated.end(), q)) lost = !carries(messages[q]);
        if (lost) {
            // Rows newer than it carried none; those changed are read below.
            scanFrom(messages, q);
            now = at_;
        } else {
            now = q;
            carrier_ = messages[q];
        }
    }
    // Changed rows newer than the carrier may carry one now.
    for (const auto* list : {&changes.inserted, &changes.updated})
        for (std::size_t i : *list) {
            // Sorted indexes allow stopping at the carrier, since an older row cannot replace it.
            // A find among the inserted rows also narrows the search of the updated ones.
            if (i >= messages.size() || (now && i >= *now)) break;
            if (carries(messages[i])) {
                now = i;
                break;
            }
        }
    at_ = now;
    carrier_ = now ? messages[*now] : nullptr;
}

std::optional<ReplyKeyboard> ReplyKeyboardWatch::keyboard(const std::optional<QString>& used) const {
    if (!carrier_) return std::nullopt;
    // The carrier is kept even when it yields no keyboard, so a change of the used id needs no new
    // scan.
    if (carrier_->markup->remove) return std::nullopt;
    if (carrier_->markup->oneTime && used && *used == carrier_->id) return std::nullopt;
    return ReplyKeyboard{carrier_->id, *carrier_->markup};
}

void BotKeyboardShow::update(const std::optional<ReplyKeyboard>& keyboard) {
    // The same keyboard arriving again changes nothing, so one the user has hidden stays hidden.
    if (!keyboard || keyboard->eventId == seen_) return;
    // A newly arrived keyboard shows itself, even after the last was hidden.
    seen_ = keyboard->eventId;
    shown_ = true;
}

QString endedBannerText(const AppLocalizations& l10n, ChatNetwork network, bool phoneOffline, bool confirm) {
    if (phoneOffline) return l10n.text("endedBannerPhoneOffline");
    if (confirm) return l10n.text("endedBannerConfirm");
    if (network == ChatNetwork::telegram) return l10n.text("endedBannerTelegram");
    return l10n.textWith("endedBannerNetwork", {{"network", networkLabel(network).value_or(QString())}});
}

VeilGeometry topVeilOf(double safeTop, double devicePixelRatio) {
    const auto& v = kConversationMetrics.veil;
    const double t = safeTop + kConversationMetrics.phoneHeaderHeight + v.belowHeader;
    const double dpr = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // Rounded to whole device pixels for a sharp edge: 100.3 at a ratio of 2 becomes 201 pixels,
    // or 100.5.
    const double h = std::round(t * dpr) / dpr;
    return {h, {1, 1, 0}, {0, (t - v.solidEnd) / h, 1}};
}

VeilGeometry bottomVeilOf(double barHeight, double safeBottom) {
    const auto& v = kConversationMetrics.veil;
    // The fade's length is part of the height, so the middle stop marks where the fade ends as a
    // fraction of the whole.
    const double x = barHeight + v.aboveBar + safeBottom + v.fade;
    return {x, {0, 1, 1}, {0, v.fade / x, 1}};
}

} // namespace tolm
