// The client's sync loop over the sliding sync. It keeps the promises of the
// /sync loop (statuses, the order answers reach memory, back-off, the
// unknown token, store damage) and falls back to it where the server does
// not offer the sliding sync.
#include "matrix_client/client.h"

#include "base/clock.h"
#include "base/json_read.h"
#include "matrix_client/async.h"
#include "base/event_types.h"
#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/push_evaluator.h"
#include "matrix_client/room.h"
#include "matrix_client/sliding_sync.h"
#include "matrix_client/sqlite.h"
#include "matrix_client/store.h"
#include "matrix_client/store_worker.h"

#include <algorithm>
#include <functional>

namespace tolm::mx {

namespace {

// The state a row of the chat list shows (name, picture, network, kind);
// the rest of a room's state comes when it is followed.
const std::vector<QString>& rowStateTypes() {
    static const std::vector<QString> types = {
        event_text::roomCreate,     event_text::roomName,       event_text::roomAvatar,
        event_text::roomCanonicalAlias, event_text::roomEncryption, event_text::roomTombstone,
        event_text::roomPowerLevels, event_text::bridge,        event_text::halfShotBridge,
        event_text::functionalMembers,
    };
    return types;
}

bool isRequestCancelled(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const MatrixException& e) {
        return e.kind() == MatrixException::Kind::network;
    } catch (...) {
    }
    return false;
}

struct SlidingApplied {
    std::shared_ptr<SyncApplied> applied;
    std::optional<int> listCount;
    std::set<QString> initialRooms;
};

// Sends one request once wait is over, unless the loop that asked for it
// has ended meanwhile (then answers nothing, which that loop never reads).
QCoro::Task<HttpResponse> sendAfter(CancelToken token, Clock& clock, std::chrono::milliseconds wait,
                                    std::function<bool()> wanted, MatrixApi& api, Query query, QByteArray body,
                                    RequestOptions request) {
    if (wait.count() > 0) {
        co_await token.run(sleepOn(clock, wait));
        if (!wanted()) co_return HttpResponse{};
    }
    co_return co_await token.run(api.requestRaw("POST", ApiPath(kSlidingSyncPath), std::move(query), std::move(body),
                                                QByteArrayLiteral("application/json"), std::move(request)));
}

// Waits out a request sent ahead whose answer is no longer wanted.
QCoro::Task<> dropAnswer(QCoro::Task<HttpResponse> request) {
    try {
        co_await std::move(request);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
    }
}

} // namespace

QCoro::Task<> Client::slidingLoop(int generation) {
    auto still = [this, generation] { return syncGeneration_ == generation && isLogged(); };
    int failures = 0;
    std::optional<QDateTime> lastStart;
    std::chrono::milliseconds backoff{0};
    SlidingWindow window(std::max(1, options_.slidingFirstPage), std::max(1, options_.slidingStep));
    co_await tasks_.run(roomsLoaded());
    // A resumed connection asks at once for as many rooms as are known.
    if (!slidingPos_.isEmpty()) window.resumeAt(int(rooms_.size()));
    const std::size_t screenful = std::size_t(std::max(1, options_.slidingFirstPage));
    // A new connection learns its first screenful from its first answer,
    // unless the list told its rows in view already.
    slidingView_ = slidingPos_.isEmpty() ? std::vector<QString>{} : newestRooms(screenful);
    slidingViewKnown_ = !slidingPos_.isEmpty() || rowsInView_.has_value();

    // Asks for the window from pos (after wait): a long poll once the window is steady.
    auto ask = [this, still](const SlidingWindow& w, bool steady, const QString& pos, SlidingRequest& shape,
                             std::chrono::milliseconds wait) {
        shape = SlidingRequest{};
        shape.rangeEnd = w.end();
        // One event per room of the list: a longer limit later would make
        // the server send every room again. Open rooms are followed with
        // /sync's timeline; the others fill from history when opened.
        shape.timelineLimit = 1;
        shape.subscriptionTimelineLimit = options_.timelineLimit;
        for (const auto& room : rooms_)
            if (!room->openTimelines().empty()) shape.subscriptions.push_back(room->id());
        // The rows in view with their last events, apart from the list: its
        // timeline stays one event, as the server would send every room
        // again for a longer one.
        if (rowsInView_) slidingView_ = viewRooms();
        shape.viewSubscriptions = slidingView_;
        shape.viewTimelineLimit = options_.slidingViewTimeline;
        // The list asks for what rows show; followed rooms for all the app keeps.
        for (const auto& type : rowStateTypes())
            if (isImportant(type) || type == event_text::halfShotBridge) shape.stateTypes.push_back(type);
        shape.subscriptionStateTypes = importantTypes_;
        if (!isImportant(event_text::halfShotBridge)) shape.subscriptionStateTypes.push_back(event_text::halfShotBridge);
        Query query;
        if (!pos.isEmpty()) query.push_back({QStringLiteral("pos"), pos});
        query.push_back({QStringLiteral("timeout"), QString::number(steady ? options_.syncTimeout.count() : 0)});
        if (syncPresence_) query.push_back({QStringLiteral("set_presence"), *syncPresence_});
        RequestOptions request;
        request.timeout = options_.syncTimeout + std::chrono::seconds(30);
        request.deadline = options_.syncTimeout + std::chrono::minutes(2);
        request.maxBodySize = kMaxSyncBody;
        if (steady) {
            // A chat opened meanwhile ends the poll (noteTimelineOpened).
            pollAbort_ = std::make_shared<HttpAbort>();
            pollFollows_ = std::set<QString>(shape.subscriptions.begin(), shape.subscriptions.end());
            pollFollows_.insert(shape.viewSubscriptions.begin(), shape.viewSubscriptions.end());
            request.abort = pollAbort_;
        }
        const QByteArray body = QByteArray::fromStdString(slidingRequestBody(shape).dump());
        return tasks_.run(sendAfter(tasks_.token(), *clock_, wait, still, api_, std::move(query), body, std::move(request)));
    };
    // While the window widens, the next request leaves as soon as an answer's
    // position is read, so the server works on it while we store this one.
    std::optional<QCoro::Task<HttpResponse>> ahead;
    SlidingRequest aheadShape;
    // The position a request ahead went from was not kept: the server takes
    // the kept one again.
    auto dropAhead = [this, &ahead] {
        if (ahead) tasks_.spawn(dropAnswer(std::move(*ahead)));
        ahead.reset();
    };

    bool woken = false;
    while (still()) {
        const bool steady = window.settled() && !slidingPos_.isEmpty();
        if (!ahead) {
            // Widening keeps a shorter spacing than the long polls.
            const std::chrono::milliseconds wait =
                turnWait(lastStart, backoff, steady ? options_.syncSpacing : options_.slidingWidenSpacing);
            if (wait.count() > 0) {
                co_await tasks_.run(sleepOn(*clock_, wait));
                if (!still()) break;
            }
            lastStart = clock_->now();
        }
        backoff = std::chrono::milliseconds(0);
        syncStatus_.emit({SyncStatus::waitingForResponse, std::nullopt, nullptr});
        std::exception_ptr error;
        try {
            SlidingRequest shape;
            std::optional<QCoro::Task<HttpResponse>> sent;
            if (ahead) {
                shape = std::move(aheadShape);
                sent.swap(ahead);
            } else {
                sent.emplace(ask(window, steady, slidingPos_, shape, std::chrono::milliseconds(0)));
            }
            std::shared_ptr<HttpAbort> abort = steady ? pollAbort_ : nullptr;
            HttpResponse response;
            try {
                response = co_await std::move(*sent);
            } catch (const TaskCancelled&) {
                throw;
            } catch (...) {
                if (abort && abort->aborted() && isRequestCancelled(std::current_exception())) woken = true;
                else throw;
            }
            if (abort == pollAbort_) pollAbort_.reset();
            sent.reset();
            if (!still()) break;
            if (woken) {
                // Asked again at once from the same position, now following the chat.
                woken = false;
                lastStart.reset();
                continue;
            }
            syncStatus_.emit({SyncStatus::processing, std::nullopt, nullptr});
            const QString me = session_.userId;
            auto read = [text = std::move(response.body), me](Store&) mutable {
                auto answer = std::make_shared<SlidingAnswer>(
                    readSlidingAnswer(std::string_view(text.constData(), std::size_t(text.size())), me));
                text = QByteArray();
                return answer;
            };
            std::shared_ptr<SlidingAnswer> answer = co_await tasks_.run(worker_->run(std::move(read)));
            if (!still()) break;
            dropUnknownRooms(*answer);
            if (!slidingViewKnown_) {
                // The first answer of a connection is the first screenful.
                slidingViewKnown_ = true;
                for (const auto& r : answer->update->join) {
                    if (slidingView_.size() >= screenful) break;
                    slidingView_.push_back(r.roomId);
                }
            }
            if (SlidingWindow next = window; !steady) {
                next.answered(shape.rangeEnd, answer->listCount);
                if (!next.settled()) {
                    const auto wait = turnWait(lastStart, std::chrono::milliseconds(0), options_.slidingWidenSpacing);
                    lastStart = clock_->now().addMSecs(wait.count());
                    ahead.emplace(ask(next, false, answer->pos, aheadShape, wait));
                }
            }
            std::set<QString> countsPending = countUnread(*answer);
            const auto preview = previewTypes_;
            auto job = [answer, preview](Store& s) {
                auto out = std::make_shared<SlidingApplied>();
                out->applied = std::make_shared<SyncApplied>(s.applySync(answer->update, preview));
                // Read here as a start's rooms are: a first sign-in's
                // thousand rooms then leave no parsing on the UI thread.
                for (auto& patch : out->applied->rooms)
                    if (!patch.removed) patch.readAhead = Room::readAhead(patch);
                out->listCount = answer->listCount;
                out->initialRooms = answer->initialRooms;
                return out;
            };
            auto result = co_await tasks_.run(worker_->run(std::move(job)));
            auto slot = reserveApply();
            if (!still()) {
                releaseApply(slot);
                break;
            }
            window.answered(shape.rangeEnd, result->listCount);
            noteTimelinesHeld(*answer);
            // The answer's events are held by what was applied from here on:
            // letting go of it here lets them be freed with that, before the
            // next answer is read.
            answer.reset();
            slidingCount_ = window.count();
            // Told with this answer: its listeners find every room known.
            slidingComplete_ = window.complete();
            co_await tasks_.run(applyToMemory(std::move(result->applied), true, slot, std::move(result->initialRooms),
                                              std::move(countsPending)));
            syncStatus_.emit({SyncStatus::finished, std::nullopt, nullptr});
            failures = 0;
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            error = std::current_exception();
        }
        if (!error) continue;
        dropAhead();
        {
            if (isSlidingSyncMissing(error)) {
                // Not offered here: /sync serves this run from now on.
                slidingMissing_ = true;
                break;
            }
            if (isSlidingPositionUnknown(error) && !slidingPos_.isEmpty()) {
                // The server forgot the connection: a new one, with the rooms kept.
                slidingPos_.clear();
                window.reset();
                // Asked again at once: a forgotten position comes once.
                lastStart.reset();
                slidingComplete_ = false;
                slidingCountsKnown_ = false;
                slidingView_ = newestRooms(screenful);
                try {
                    co_await tasks_.run(worker_->run([](Store& s) { s.forgetSlidingPosition(); }));
                } catch (const TaskCancelled&) {
                    throw;
                } catch (...) {
                }
                continue;
            }
            const auto pause = afterSyncFailure(error, failures);
            if (!pause) break;
            backoff = *pause;
        }
    }
    dropAhead();
    pollAbort_.reset();
    if (slidingMissing_ && still()) {
        co_await syncLoop(generation);
        co_return;
    }
    if (syncGeneration_ == generation) syncing_ = false;
}

namespace {

constexpr int kNotificationPage = 500;
// The notification list is read this far at most (newest first).
constexpr int kNotificationPages = 4;

// Adds the events an own receipt of e marks.
// The events the user's own receipts in e name; mainOut gets those of the
// chat's main timeline (no thread, or the main one).
void ownReceiptsIn(const Event& e, const std::string& me, std::set<QString>& out, std::set<QString>* mainOut = nullptr) {
    if (e.type() != QLatin1String(event_type::receipt)) return;
    const auto& content = e.content();
    if (!content.is_object()) return;
    for (const auto& [eventId, kinds] : content.items()) {
        if (!kinds.is_object()) continue;
        for (const auto& [kind, users] : kinds.items()) {
            if (!users.is_object() || !users.contains(me)) continue;
            out.insert(QString::fromStdString(eventId));
            const auto& mine = users.at(me);
            const auto thread = mine.is_object() ? mine.find("thread_id") : mine.end();
            if (mainOut && (!mine.is_object() || thread == mine.end() || *thread == "main"))
                mainOut->insert(QString::fromStdString(eventId));
        }
    }
}

// readUpTo with the own events the store holds of the page's rooms held
// from before this run: those an earlier run saw read them just the same.
std::map<QString, qint64> withStoredOwnEvents(Store& store, const nlohmann::json& page,
                                              const std::map<QString, qint64>& readUpTo,
                                              const std::set<QString>& held, const QString& me) {
    std::map<QString, qint64> out = readUpTo;
    const auto list = page.find("notifications");
    if (list == page.end() || !list->is_array()) return out;
    std::set<QString> looked;
    for (const auto& n : *list) {
        const auto room = n.find("room_id");
        if (room == n.end() || !room->is_string()) continue;
        const QString id = QString::fromStdString(room->get<std::string>());
        if (!held.contains(id) || !looked.insert(id).second) continue;
        if (auto ts = store.newestEventOf(id, me)) {
            auto [it, made] = out.try_emplace(id, *ts);
            if (!made) it->second = std::max(it->second, *ts);
        }
    }
    return out;
}

} // namespace

void Client::noteTimelineOpened(const QString& roomId) {
    if (pollAbort_ && !pollFollows_.contains(roomId)) pollAbort_->abort();
}

void Client::setRowsInView(std::vector<QString> roomIds) {
    if (roomIds.size() > kMaxRowsInView) roomIds.resize(kMaxRowsInView);
    rowsInView_ = std::move(roomIds);
    // A long poll that does not follow a row now in view ends, so the next
    // request asks for its last events; rows gone from view wait for it.
    if (!pollAbort_) return;
    for (const auto& id : viewRooms())
        if (!pollFollows_.contains(id)) {
            pollAbort_->abort();
            return;
        }
}

std::vector<QString> Client::viewRooms() const {
    if (!rowsInView_) return slidingView_;
    std::vector<QString> out;
    std::set<QString> seen;
    for (const auto& id : *rowsInView_) {
        if (out.size() >= kMaxRowsInView) break;
        if (!seen.insert(id).second) continue;
        // Followed already: it stays so while in view, as dropping it would
        // make its next news a gap.
        const bool followed = std::find(slidingView_.begin(), slidingView_.end(), id) != slidingView_.end();
        if (!followed && timelineHeld_.contains(id)) continue;
        const auto known = room(id);
        if (!known || known->membership() != Membership::join) continue;
        out.push_back(id);
    }
    return out;
}

void Client::noteTimelinesHeld(const SlidingAnswer& answer) {
    const std::size_t enough = std::size_t(std::max(1, options_.slidingViewTimeline));
    for (const auto& r : answer.update->join) {
        const std::size_t events = r.history.size() + r.timeline.size();
        // A room sent whole for the first time, with nothing before it, is held whole.
        if (events >= enough || (!r.limited && answer.initialRooms.contains(r.roomId))) timelineHeld_.insert(r.roomId);
        else if (r.limited) timelineHeld_.erase(r.roomId);
    }
    for (const auto& r : answer.update->leave) timelineHeld_.erase(r.roomId);
}

std::vector<QString> Client::newestRooms(std::size_t count) const {
    std::vector<std::pair<qint64, QString>> byTime;
    byTime.reserve(rooms_.size());
    for (const auto& r : rooms_)
        if (r->membership() == Membership::join)
            byTime.emplace_back(r->lastEvent() ? r->lastEvent()->originServerTs() : 0, r->id());
    const std::size_t n = std::min(count, byTime.size());
    std::partial_sort(byTime.begin(), byTime.begin() + std::ptrdiff_t(n), byTime.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<QString> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(byTime[i].second);
    return out;
}

void Client::dropUnknownRooms(SlidingAnswer& answer) const {
    if (answer.extensionOnly.empty()) return;
    auto update = std::const_pointer_cast<SyncUpdate>(answer.update);
    std::erase_if(update->join, [&](const SyncRoomUpdate& r) {
        return answer.extensionOnly.contains(r.roomId) && !room(r.roomId);
    });
}

bool Client::noteOwnEvents(const QString& roomId, const std::vector<EventPtr>& events) {
    bool newer = false;
    for (const auto& e : events) {
        if (e->senderId() != session_.userId) continue;
        auto [it, made] = ownReadAt_.try_emplace(roomId, e->originServerTs());
        if (made || e->originServerTs() > it->second) newer = true;
        if (!made) it->second = std::max(it->second, e->originServerTs());
    }
    return newer;
}

std::map<QString, qint64> Client::ownReadTimes(const std::set<QString>& wanted) const {
    std::map<QString, qint64> out;
    for (const auto& [id, ts] : ownReadAt_)
        if (wanted.empty() || wanted.contains(id)) out[id] = ts;
    // Rooms kept from before: their newest event may be an own one.
    for (const auto& r : rooms_) {
        const auto last = r->lastEvent();
        if (!last || last->senderId() != session_.userId || (!wanted.empty() && !wanted.contains(r->id()))) continue;
        auto [it, made] = out.try_emplace(r->id(), last->originServerTs());
        if (!made) it->second = std::max(it->second, last->originServerTs());
    }
    return out;
}

std::set<QString> Client::countUnread(SlidingAnswer& answer) {
    auto update = std::const_pointer_cast<SyncUpdate>(answer.update);
    const std::string me = session_.userId.toStdString();
    // Any asking from now on has this turn or a later one.
    const int next = unreadTurn_ + 1;
    std::set<QString> asked;
    std::set<QString> pending;
    std::set<QString> readToEnd;
    std::map<QString, UnreadCounts> counted;
    const PushRuleEvaluator* rules = pushRules().empty() ? nullptr : &pushEvaluator();
    for (const auto& r : update->join) {
        const bool ownBefore = noteOwnEvents(r.roomId, r.history);
        const bool ownIn = noteOwnEvents(r.roomId, r.timeline);
        const bool initial = answer.initialRooms.contains(r.roomId);
        // An own event older than the news, first seen now (the room's older
        // events, or the room sent whole): a count the server gave before
        // holds what it read, so the server is asked again. An asking still
        // out sees the newer own event when it ends (refreshUnread).
        if ((ownBefore || (initial && ownIn)) && slidingCountsKnown_ && slidingUnread_.contains(r.roomId) &&
            !unreadAskedAt_.contains(r.roomId)) {
            unreadChangedAt_[r.roomId] = next;
            asked.insert(r.roomId);
            if (!r.timeline.empty() && !initial) pending.insert(r.roomId);
            continue;
        }
        if (initial) continue;
        auto known = room(r.roomId);
        // Kept from before: the newest event held may be an own one.
        if (known && known->lastEvent()) noteOwnEvents(r.roomId, {known->lastEvent()});
        // An own event reads the room up to it: only the events after the newest one are news.
        auto fresh = r.timeline.end();
        while (fresh != r.timeline.begin() && (*std::prev(fresh))->senderId() != session_.userId) --fresh;
        const bool ownEvent = fresh != r.timeline.begin();
        const bool news = fresh != r.timeline.end();
        std::set<QString> read, readMain;
        for (const auto& e : r.ephemeral) ownReceiptsIn(*e, me, read, &readMain);
        const bool retry = unreadRetry_.erase(r.roomId) > 0;
        if (!news && !ownEvent && read.empty() && !retry) continue;
        // Whatever an asking already running finds for it is older than this.
        unreadChangedAt_[r.roomId] = next;
        // Read up to its newest event: nothing is unread, whatever the list says later.
        if (!news && ownEvent) {
            readToEnd.insert(r.roomId);
        } else if (!read.empty()) {
            QString newest;
            if (!r.timeline.empty()) newest = r.timeline.back()->eventId();
            else if (known && known->lastEvent()) newest = known->lastEvent()->eventId();
            if (!newest.isEmpty() && read.contains(newest)) readToEnd.insert(r.roomId);
        }
        // The notifying events from an event of this answer's timeline on.
        const auto countFrom = [&](std::vector<EventPtr>::const_iterator from, UnreadCounts counts) {
            PushContext context;
            context.userId = session_.userId;
            if (auto self = known->member(session_.userId); self && !self->displayName.isEmpty())
                context.displayName = self->displayName;
            context.memberCount = known->joinedMemberCount();
            if (auto pl = known->getState(event_text::roomPowerLevels)) context.powerLevels = pl->content();
            for (auto e = from; e != r.timeline.end(); ++e) {
                const auto match = rules->match((*e)->json(), context);
                if (!match || !(match->notify() || match->highlight())) continue;
                ++counts.notifications;
                if (match->highlight()) ++counts.highlights;
            }
            return counts;
        };
        // An own receipt at an event of this answer, or at the newest event
        // known before it with no gap between: all that is unread follows it,
        // so it is counted here. (A chat read as messages come in sends a
        // receipt for each; the server's list is not read for every one.) An
        // asking still out is older than this answer: its finding is dropped.
        if (!retry && !readMain.empty() && slidingCountsKnown_ && known && rules) {
            auto at = r.timeline.cend();
            for (auto e = r.timeline.cbegin(); e != r.timeline.cend(); ++e)
                if (readMain.contains((*e)->eventId())) at = e;
            const bool atKnownNewest = at == r.timeline.cend() && !r.limited && known->lastEvent()
                                       && readMain.contains(known->lastEvent()->eventId());
            if (at != r.timeline.cend() || atKnownNewest) {
                auto from = at == r.timeline.cend() ? r.timeline.cbegin() : std::next(at);
                if (from < fresh) from = fresh;
                counted[r.roomId] = countFrom(from, {});
                unreadAskedAt_.erase(r.roomId);
                continue;
            }
        }
        // The server knows what a receipt short of the newest event covers,
        // what a gap held, and the count of a room not known here.
        const bool sure = slidingCountsKnown_ && known && rules && !unreadAskedAt_.contains(r.roomId);
        const bool readAll = readToEnd.contains(r.roomId);
        if (retry || (!read.empty() && !(readAll && sure)) || (news && (r.limited || !sure))) {
            asked.insert(r.roomId);
            if (news && read.empty()) pending.insert(r.roomId);
            continue;
        }
        if (!news || readAll) continue;
        UnreadCounts counts;
        if (!ownEvent)
            if (auto it = slidingUnread_.find(r.roomId); it != slidingUnread_.end()) counts = it->second;
        counted[r.roomId] = countFrom(fresh, counts);
    }
    // Asked again with the next answer, whichever room it brings.
    asked.insert(unreadRetry_.begin(), unreadRetry_.end());
    unreadRetry_.clear();
    for (const auto& id : readToEnd) slidingUnread_.erase(id);
    for (const auto& [id, counts] : counted) {
        if (counts == UnreadCounts{}) slidingUnread_.erase(id);
        else slidingUnread_[id] = counts;
    }
    if (!slidingCountsKnown_ && !unreadFullRunning_) {
        unreadFullRunning_ = true;
        tasks_.spawn(refreshUnread({}, ++unreadTurn_, unreadEpoch_));
    } else if (!asked.empty()) {
        const int turn = ++unreadTurn_;
        for (const auto& id : asked) unreadAskedAt_[id] = turn;
        tasks_.spawn(refreshUnread(asked, turn, unreadEpoch_));
    }
    for (auto& r : update->join) {
        if (!slidingCountsKnown_ && !readToEnd.contains(r.roomId)) {
            // The counts the store holds stay until the list is read.
            r.notificationCount.reset();
            r.highlightCount.reset();
            continue;
        }
        auto it = slidingUnread_.find(r.roomId);
        const UnreadCounts counts = it == slidingUnread_.end() ? UnreadCounts{} : it->second;
        r.notificationCount = counts.notifications;
        r.highlightCount = counts.highlights;
    }
    return pending;
}

QCoro::Task<> Client::refreshUnread(std::set<QString> wanted, int turn, int epoch) {
    const bool full = wanted.empty();
    std::map<QString, UnreadCounts> found;
    // The rooms this asking answers for: news there is counted here again.
    auto answered = [this, &wanted, turn] {
        std::set<QString> out;
        for (const auto& id : wanted)
            if (auto it = unreadAskedAt_.find(id); it != unreadAskedAt_.end() && it->second == turn) {
                unreadAskedAt_.erase(it);
                out.insert(id);
            }
        return out;
    };
    // The own events known as the asking begins: the list's notifications
    // up to them are read.
    std::map<QString, qint64> readUpTo = ownReadTimes(wanted);
    try {
        found = co_await fetchUnread(wanted, readUpTo);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // The counts stay as they were; the next answer asks again.
        if (epoch != unreadEpoch_) co_return;
        if (full) unreadFullRunning_ = false;
        for (const auto& id : answered()) unreadRetry_.insert(id);
        co_return;
    }
    if (epoch != unreadEpoch_) co_return;
    answered();
    std::set<QString> scope = std::move(wanted);
    if (full) {
        for (const auto& [id, counts] : found) scope.insert(id);
        for (const auto& [id, counts] : slidingUnread_) scope.insert(id);
        for (const auto& r : rooms_) scope.insert(r->id());
        slidingCountsKnown_ = true;
        unreadFullRunning_ = false;
    }
    std::map<QString, UnreadCounts> shown;
    // Rooms where an own event newer than the asking's became known while it
    // was out: the list read them short of it, so they are asked again.
    std::set<QString> again;
    const std::map<QString, qint64> readNow = ownReadTimes(scope);
    for (const auto& id : scope) {
        // Changed by an answer after this asking began, or already holding a
        // newer asking's count: this one is stale for the room.
        if (auto c = unreadChangedAt_.find(id); c != unreadChangedAt_.end() && c->second > turn) continue;
        if (auto a = unreadAppliedAt_.find(id); a != unreadAppliedAt_.end() && a->second > turn) continue;
        if (auto now = readNow.find(id); now != readNow.end()) {
            const auto then = readUpTo.find(id);
            if ((then == readUpTo.end() || then->second < now->second) && found.contains(id)) {
                again.insert(id);
                continue;
            }
        }
        unreadAppliedAt_[id] = turn;
        auto it = found.find(id);
        const UnreadCounts counts = it == found.end() ? UnreadCounts{} : it->second;
        if (counts == UnreadCounts{}) slidingUnread_.erase(id);
        else slidingUnread_[id] = counts;
        auto known = room(id);
        if (!known) {
            // In an answer still being stored (the store takes this after it),
            // or in none yet (its first answer carries the count).
            if (counts != UnreadCounts{}) shown[id] = counts;
            continue;
        }
        if (known->membership() != Membership::join) continue;
        if (!full || known->notificationCount() != counts.notifications || known->highlightCount() != counts.highlights)
            shown[id] = counts;
    }
    if (!again.empty()) {
        const int next = ++unreadTurn_;
        for (const auto& id : again) unreadAskedAt_[id] = next;
        tasks_.spawn(refreshUnread(again, next, epoch));
    }
    if (shown.empty()) co_return;
    try {
        co_await applyUnread(std::move(shown));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // Kept for the next answers of those rooms, which carry them.
    }
}

QCoro::Task<> Client::applyUnread(std::map<QString, UnreadCounts> counts) {
    const auto preview = previewTypes_;
    auto job = [counts = std::move(counts), preview](Store& s) {
        auto update = std::make_shared<SyncUpdate>();
        update->sliding = true;
        for (const auto& [id, c] : counts) {
            // Left or gone meanwhile: no room is made for a count.
            if (!s.isJoined(id)) continue;
            SyncRoomUpdate r;
            r.roomId = id;
            r.notificationCount = c.notifications;
            r.highlightCount = c.highlights;
            update->join.push_back(std::move(r));
        }
        return std::make_shared<SyncApplied>(s.applySync(std::move(update), preview));
    };
    auto applied = co_await tasks_.run(worker_->run(std::move(job)));
    auto slot = reserveApply();
    co_await tasks_.run(applyToMemory(std::move(applied), false, slot));
}

QCoro::Task<std::map<QString, UnreadCounts>> Client::fetchUnread(std::set<QString> wanted,
                                                                 std::map<QString, qint64> readUpTo) {
    auto upTo = std::make_shared<const std::map<QString, qint64>>(std::move(readUpTo));
    std::map<QString, UnreadCounts> found;
    std::set<QString> settled;
    QString from;
    for (int page = 0; page < kNotificationPages; ++page) {
        Query query{{QStringLiteral("limit"), QString::number(kNotificationPage)}};
        if (!from.isEmpty()) query.push_back({QStringLiteral("from"), from});
        HttpResponse answer = co_await tasks_.run(api_.requestRaw("GET", ApiPath::v3() / "notifications", query));
        // Read on the store's thread, as sync answers are: a page holds up to 500 events.
        auto readPage = [text = std::move(answer.body), status = answer.status, upTo, me = session_.userId,
                         held = startRooms_](Store& s) mutable {
            if (text.trimmed().isEmpty()) return readNotificationPage(nlohmann::json::object());
            const auto parsed = json::parse(text);
            text = QByteArray();
            if (!parsed)
                throw MatrixException::malformed(QStringLiteral("The server's answer is not valid JSON"), status);
            return readNotificationPage(*parsed, withStoredOwnEvents(s, *parsed, *upTo, *held, me));
        };
        NotificationPage read = co_await tasks_.run(worker_->run(std::move(readPage)));
        for (const auto& [room, counts] : read.unread) {
            // Older than a read one is read too.
            if (settled.contains(room) || (!wanted.empty() && !wanted.contains(room))) continue;
            found[room].notifications += counts.notifications;
            found[room].highlights += counts.highlights;
        }
        settled.insert(read.readSeen.begin(), read.readSeen.end());
        if (read.nextToken.isEmpty()) break;
        if (!wanted.empty() && std::all_of(wanted.begin(), wanted.end(), [&](const QString& r) { return settled.contains(r); }))
            break;
        from = read.nextToken;
    }
    co_return found;
}

} // namespace tolm::mx
