/*
 * Works out which own messages in a chat window show as delivered and keeps those marks current
 * between list builds. A build calls startBuild, then apply with what came and went; when apply
 * returns false, the caller runs rebuild over the whole window. Both rest on the events being
 * ordered newest first. They share marks_ (the answer per message), reports_ (the newest report
 * per target), frontier_ (the newest delivered own message) and above_ (the undelivered ones newer
 * than it). The ids whose answer moved are gathered in changed_, and of answers lookups from
 * marks_.
 */
#include "data/matrix/delivery_marks.h"

#include "base/event_types.h"
#include "base/json_read.h"
#include "data/matrix/message_mapping.h"
#include "data/telegram/content_readers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <unordered_set>

namespace tolm::matrix_service {

// Each marked id goes to changed_ before the marks are dropped, so a reader of changed() learns
// that they went. With built_ false, apply refuses until the next rebuild.
void DeliveryMarks::clear() {
    for (const auto& [id, mark] : marks_) changed_.push_back(id);
    built_ = false;
    reports_.clear();
    marks_.clear();
    frontier_.clear();
    above_.clear();
}

void DeliveryMarks::startBuild() {
    changed_.clear();
    read_ = 0;
}

// Compares only the values the last rebuild stored. The callbacks kept and shown are std::function
// objects, which have no equality, so a change in what they answer isn't noticed here.
bool DeliveryMarks::sameInputs(const Inputs& inputs) const {
    return inputs.bridgeBot == bot_ && inputs.ownUserId == me_ && inputs.sessionStartMs == sessionStartMs_;
}

// An empty shown callback counts as showing everything. The check for an empty own id comes first,
// so that an event without a sender can't pass as the user's before the id is known.
bool DeliveryMarks::owns(const mx::Event& event, const Inputs& inputs) const {
    if (inputs.ownUserId.isEmpty() || event.senderId() != inputs.ownUserId || !event.isSent()) return false;
    // Copied by the bridge from the user's other devices: nothing to deliver.
    if (json::member(event.content(), "fi.mau.double_puppet_source")) return false;
    return !inputs.shown || inputs.shown(event);
}

// Gives the target message and the state told about it, or nothing when the event isn't a readable
// status from the bridge's bot. An unset bot id matches no event, not even one with an empty
// sender.
std::optional<std::pair<QString, TelegramDelivery>> DeliveryMarks::reportOf(const mx::Event& event,
                                                                             const Inputs& inputs) const {
    if (inputs.bridgeBot.isEmpty() || event.type() != QLatin1String(mx::event_type::messageSendStatus) ||
        event.senderId() != inputs.bridgeBot)
        return std::nullopt;
    const auto target = sendStatusTarget(event.content());
    if (!target) return std::nullopt;
    const auto status = json::text(event.content(), "status");
    if (!status) return std::nullopt;
    const auto delivery = telegramDeliveryOf(*status);
    if (!delivery) return std::nullopt;
    return std::pair{*target, *delivery};
}

// A report in the window wins over one kept from sync. An empty result leaves the choice between
// delivered and pending to the caller, which knows whether a newer message was delivered.
std::optional<TelegramDelivery> DeliveryMarks::told(const QString& eventId, const Inputs& inputs) const {
    if (auto it = reports_.find(eventId); it != reports_.end()) return it->second.delivery;
    if (inputs.kept) return inputs.kept(eventId);
    return std::nullopt;
}

// Records an id as changed only when it is new or its delivery differs. An equal delivery returns
// early and leaves the old ts in place.
void DeliveryMarks::set(const QString& eventId, TelegramDelivery delivery, std::int64_t ts) {
    auto [it, added] = marks_.try_emplace(eventId, Mark{delivery, ts});
    if (!added && it->second.delivery == delivery) return;
    it->second = Mark{delivery, ts};
    changed_.push_back(eventId);
}

std::optional<TelegramDelivery> DeliveryMarks::of(const QString& eventId) const {
    const auto it = marks_.find(eventId);
    if (it == marks_.end()) return std::nullopt;
    return it->second.delivery;
}

void DeliveryMarks::rebuild(const mx::TimelineEvents& events, const Inputs& inputs) {
    auto before = std::move(marks_);
    // A moved-from map is valid but its content is unspecified, so it is cleared before it is
    // filled again.
    marks_.clear();
    reports_.clear();
    frontier_.clear();
    above_.clear();
    built_ = true;
    bot_ = inputs.bridgeBot;
    me_ = inputs.ownUserId;
    sessionStartMs_ = inputs.sessionStartMs;
    read_ += events.size();
    // Newest comes first and try_emplace keeps the first entry, so each target ends with its
    // newest report. The stored event pointer serves only as an identity for apply to compare; it
    // isn't read through.
    for (const auto& e : events)
        if (auto report = reportOf(*e, inputs)) reports_.try_emplace(report->first, Report{e.get(), report->second});
    // The walk of a first build decides by the same rule as the chat list's.
    std::map<QString, TelegramDelivery> reports;
    for (const auto& [target, report] : reports_) reports.emplace(target, report.delivery);
    DeliveryWalk walk(std::move(reports), inputs.kept, sessionStartMs_, me_, true);
    bool newer = false;
    // The first delivered message met becomes frontier_, and the undelivered ones met before it go
    // to above_. With undelivered m5 and m4, delivered m3 and a reported pending m2, above_ is
    // [m5, m4] and frontier_ is m3; m2 has a mark but isn't in above_.
    for (const auto& e : events) {
        if (inputs.shown && !inputs.shown(*e)) continue;
        const auto d = walk.next(*e);
        if (!d) continue;
        const QString& id = e->eventId();
        marks_.insert_or_assign(id, Mark{*d, e->originServerTs()});
        if (*d == TelegramDelivery::delivered) {
            if (!newer) frontier_ = id;
            newer = true;
        } else if (!newer) {
            above_.push_back(id);
        }
    }
    // Compares with the marks from before: new ids and other deliveries here, vanished ids in the
    // next loop. Ids that apply pushed before it gave up stay in changed_, so an id can stand
    // there twice.
    for (const auto& [id, mark] : marks_)
        if (auto it = before.find(id); it == before.end() || it->second.delivery != mark.delivery) changed_.push_back(id);
    for (const auto& [id, mark] : before)
        if (!marks_.count(id)) changed_.push_back(id);
}

bool DeliveryMarks::apply(const mx::TimelineEvents& events, std::size_t locals, const std::vector<mx::EventPtr>& came,
                          const std::vector<mx::EventPtr>& went,
                          const std::function<bool(const mx::EventPtr&)>& inWindow, const Inputs& inputs) {
    if (!built_ || !sameInputs(inputs)) return false;
    if (came.empty() && went.empty()) return true;

    // What left: a newest report leaving, or the newest delivered message
    // leaving without a newer one delivered, is walked again.
    bool frontierGone = false;
    // An event still in the window is passed over. Of the reports that left, only the very event
    // stored in reports_ matters: an older report on the same target leaving changes nothing,
    // while the stored one leaving may uncover another that only a walk can find.
    for (const auto& e : went) {
        ++read_;
        if (inWindow(e)) continue;
        if (auto report = reportOf(*e, inputs)) {
            if (auto it = reports_.find(report->first); it != reports_.end() && it->second.event == e.get()) return false;
            continue;
        }
        const QString& id = e->eventId();
        if (id.isEmpty() || !marks_.erase(id)) continue;
        changed_.push_back(id);
        if (id == frontier_) {
            frontierGone = true;
            frontier_.clear();
        }
        std::erase(above_, id);
    }

    // Where the events that came stand: at the newest end, at the oldest
    // end (paged in), or elsewhere.
    std::unordered_set<const mx::Event*> arrived;
    for (const auto& e : came) arrived.insert(e.get());
    std::vector<mx::EventPtr> front, back;
    // The front span leaves room for the local echoes and for everything that moved: 2 echoes, 3
    // arrivals and 1 departure mean the first 6 events are read.
    const std::size_t frontEnd = std::min(events.size(), locals + came.size() + went.size());
    for (std::size_t i = 0; i < frontEnd; ++i) {
        ++read_;
        if (arrived.erase(events[i].get())) front.push_back(events[i]);
    }
    // The back span covers as many events as came but starts no earlier than the front span ends.
    // With 100 events, 3 arrivals and a front end of 6 it starts at 97; with 8 events it starts at
    // 6. The inner min keeps the unsigned subtraction from wrapping.
    const std::size_t backFrom = std::max(frontEnd, events.size() - std::min(events.size(), came.size()));
    for (std::size_t i = backFrom; i < events.size(); ++i) {
        ++read_;
        if (arrived.erase(events[i].get())) back.push_back(events[i]);
    }
    // What is still in arrived was found at neither end. It forces a walk only if it is in the
    // window and is an own message or a report; other events can't move a mark.
    for (const auto& e : came)
        if (arrived.count(e.get()) && inWindow(e) && (owns(*e, inputs) || reportOf(*e, inputs))) return false;

    // Reports: one at the newest end is the newest of its target; a paged
    // one counts only where the window had none.
    std::vector<QString> targets;
    // Reports are stored before any message is marked, because markOf reads them through told. The
    // front list must go first: its reports replace stored ones, and the back list then yields to
    // them.
    for (const auto* list : {&front, &back}) {
        std::unordered_set<QString> seen;
        for (const auto& e : *list) {
            const auto report = reportOf(*e, inputs);
            if (!report || !seen.insert(report->first).second) continue;
            if (list == &back && reports_.count(report->first)) continue;
            reports_.insert_or_assign(report->first, Report{e.get(), report->second});
            targets.push_back(report->first);
        }
    }

    // What the bridge told, else delivered when a newer one was or the message predates the session.
    const auto markOf = [&](const auto& e, bool newerDelivered) {
        return told(e.eventId(), inputs)
            .value_or(newerDelivered || e.originServerTs() < sessionStartMs_ ? TelegramDelivery::delivered
                                                                             : TelegramDelivery::pending);
    };

    // New own messages at the newest end, newest first.
    std::unordered_set<QString> decided;
    bool newer = false;
    QString newFrontier;
    std::vector<QString> newAbove;
    for (const auto& e : front) {
        if (!owns(*e, inputs)) continue;
        const QString& id = e->eventId();
        const TelegramDelivery d = markOf(*e, newer);
        set(id, d, e->originServerTs());
        decided.insert(id);
        if (d == TelegramDelivery::delivered) {
            if (!newer) newFrontier = id;
            newer = true;
        } else if (!newer) {
            newAbove.push_back(id);
        }
    }
    // Only the newest delivered message is remembered, not the next one down, so once it is gone
    // without a newer one taking its place the window has to be walked.
    if (frontierGone && !newer) return false;
    if (newer) {
        // The older ones waiting above the last delivered one now have a newer one delivered.
        for (const QString& id : above_)
            set(id, told(id, inputs).value_or(TelegramDelivery::delivered), marks_.at(id).ts);
        above_ = std::move(newAbove);
        frontier_ = newFrontier;
    } else {
        // Nothing new was delivered, so frontier_ stands and the new undelivered messages go ahead
        // of the older ones, which keeps above_ newest first.
        above_.insert(above_.begin(), newAbove.begin(), newAbove.end());
    }

    // Messages whose report changed.
    for (const QString& target : targets) {
        // Messages decided in the front loop already took their report into account.
        if (decided.count(target)) continue;
        const auto mark = marks_.find(target);
        if (mark == marks_.end()) continue;
        const TelegramDelivery d = reports_.at(target).delivery;
        if (target == frontier_) {
            // The newest delivered message is no longer delivered, and which older one takes over
            // isn't known here.
            if (d != TelegramDelivery::delivered) return false;
            continue;
        }
        // A delivered report inside above_ moves the frontier up. With above_ [m5, m4, m3] and a
        // report for m4, m4 becomes frontier_, m3 turns delivered unless a report says otherwise,
        // and above_ shrinks to [m5]. A target older than the frontier changes only its own mark.
        if (auto at = std::find(above_.begin(), above_.end(), target); at != above_.end()) {
            set(target, d, mark->second.ts);
            if (d != TelegramDelivery::delivered) continue;
            for (auto older = at + 1; older != above_.end(); ++older)
                set(*older, told(*older, inputs).value_or(TelegramDelivery::delivered), marks_.at(*older).ts);
            frontier_ = target;
            above_.erase(at, above_.end());
            continue;
        }
        set(target, d, mark->second.ts);
    }

    // Own messages paged in, older than all the others.
    newer = !frontier_.isEmpty();
    for (const auto& e : back) {
        if (!owns(*e, inputs)) continue;
        const QString& id = e->eventId();
        const TelegramDelivery d = markOf(*e, newer);
        set(id, d, e->originServerTs());
        if (d == TelegramDelivery::delivered) {
            if (!newer) frontier_ = id;
            newer = true;
        } else if (!newer) {
            above_.push_back(id);
        }
    }
    return true;
}

} // namespace tolm::matrix_service
