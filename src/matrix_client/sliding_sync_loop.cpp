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
#include "matrix_client/sliding_sync.h"
#include "matrix_client/sqlite.h"
#include "matrix_client/store.h"
#include "matrix_client/store_worker.h"

#include <algorithm>
#include <functional>

namespace tolm::mx {

namespace {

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
        shape.stateTypes = importantTypes_;
        if (!isImportant(event_text::halfShotBridge)) shape.stateTypes.push_back(event_text::halfShotBridge);
        Query query;
        if (!pos.isEmpty()) query.push_back({QStringLiteral("pos"), pos});
        query.push_back({QStringLiteral("timeout"), QString::number(steady ? options_.syncTimeout.count() : 0)});
        if (syncPresence_) query.push_back({QStringLiteral("set_presence"), *syncPresence_});
        RequestOptions request;
        request.timeout = options_.syncTimeout + std::chrono::seconds(30);
        request.deadline = options_.syncTimeout + std::chrono::minutes(2);
        request.maxBodySize = kMaxSyncBody;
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
            HttpResponse response = co_await std::move(*sent);
            sent.reset();
            if (!still()) break;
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
            if (SlidingWindow next = window; !steady) {
                next.answered(shape.rangeEnd, answer->listCount);
                if (!next.settled()) {
                    const auto wait = turnWait(lastStart, std::chrono::milliseconds(0), options_.slidingWidenSpacing);
                    lastStart = clock_->now().addMSecs(wait.count());
                    ahead.emplace(ask(next, false, answer->pos, aheadShape, wait));
                }
            }
            co_await tasks_.run(countUnread(*answer));
            if (!still()) break;
            const auto preview = previewTypes_;
            auto job = [answer, preview](Store& s) {
                auto out = std::make_shared<SlidingApplied>();
                out->applied = std::make_shared<SyncApplied>(s.applySync(answer->update, preview));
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
            slidingCount_ = window.count();
            // Told with this answer: its listeners find every room known.
            slidingComplete_ = window.complete();
            co_await tasks_.run(applyToMemory(std::move(result->applied), true, slot, std::move(result->initialRooms)));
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

bool ownReceiptIn(const Event& e, const std::string& me) {
    if (e.type() != QLatin1String(event_type::receipt)) return false;
    const auto& content = e.content();
    if (!content.is_object()) return false;
    for (const auto& [eventId, kinds] : content.items()) {
        if (!kinds.is_object()) continue;
        for (const auto& [kind, users] : kinds.items())
            if (users.is_object() && users.contains(me)) return true;
    }
    return false;
}

} // namespace

void Client::dropUnknownRooms(SlidingAnswer& answer) const {
    if (answer.extensionOnly.empty()) return;
    auto update = std::const_pointer_cast<SyncUpdate>(answer.update);
    std::erase_if(update->join, [&](const SyncRoomUpdate& r) {
        return answer.extensionOnly.contains(r.roomId) && !room(r.roomId);
    });
}

QCoro::Task<> Client::countUnread(SlidingAnswer& answer) {
    auto update = std::const_pointer_cast<SyncUpdate>(answer.update);
    const std::string me = session_.userId.toStdString();
    std::set<QString> wanted;
    if (slidingCountsKnown_) {
        for (const auto& r : update->join) {
            if (answer.initialRooms.contains(r.roomId)) continue;
            const bool news = std::any_of(r.timeline.begin(), r.timeline.end(),
                                          [&](const EventPtr& e) { return e->senderId() != session_.userId; });
            const bool read = std::any_of(r.ephemeral.begin(), r.ephemeral.end(),
                                          [&](const EventPtr& e) { return ownReceiptIn(*e, me); });
            if (news || read) wanted.insert(r.roomId);
        }
    }
    if (!slidingCountsKnown_ || !wanted.empty()) {
        try {
            co_await fetchUnread(std::move(wanted));
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            // The counts stay as they were; the next answer asks again.
        }
    }
    for (auto& r : update->join) {
        if (!slidingCountsKnown_) {
            r.notificationCount.reset();
            r.highlightCount.reset();
            continue;
        }
        auto it = slidingUnread_.find(r.roomId);
        const UnreadCounts counts = it == slidingUnread_.end() ? UnreadCounts{} : it->second;
        r.notificationCount = counts.notifications;
        r.highlightCount = counts.highlights;
    }
}

QCoro::Task<> Client::fetchUnread(std::set<QString> wanted) {
    std::map<QString, UnreadCounts> found;
    std::set<QString> settled;
    QString from;
    for (int page = 0; page < kNotificationPages; ++page) {
        Query query{{QStringLiteral("limit"), QString::number(kNotificationPage)}};
        if (!from.isEmpty()) query.push_back({QStringLiteral("from"), from});
        HttpResponse answer = co_await tasks_.run(api_.requestRaw("GET", ApiPath::v3() / "notifications", query));
        // Read on the store's thread, as sync answers are: a page holds up to 500 events.
        auto readPage = [text = std::move(answer.body), status = answer.status](Store&) mutable {
            if (text.trimmed().isEmpty()) return readNotificationPage(nlohmann::json::object());
            const auto parsed = json::parse(text);
            text = QByteArray();
            if (!parsed)
                throw MatrixException::malformed(QStringLiteral("The server's answer is not valid JSON"), status);
            return readNotificationPage(*parsed);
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
    if (wanted.empty()) {
        slidingUnread_ = std::move(found);
        slidingCountsKnown_ = true;
        co_return;
    }
    for (const auto& room : wanted) {
        auto it = found.find(room);
        if (it == found.end()) slidingUnread_.erase(room);
        else slidingUnread_[room] = it->second;
    }
}

} // namespace tolm::mx
