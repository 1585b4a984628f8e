// The client's sync loop over the sliding sync. It keeps the promises of the
// /sync loop (statuses, the order answers reach memory, back-off, the
// unknown token, store damage) and falls back to it where the server does
// not offer the sliding sync.
#include "matrix_client/client.h"

#include "base/clock.h"
#include "matrix_client/async.h"
#include "matrix_client/event_types.h"
#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/sliding_sync.h"
#include "matrix_client/sqlite.h"
#include "matrix_client/store.h"
#include "matrix_client/store_worker.h"

#include <algorithm>

namespace tolm::mx {

namespace {

struct SlidingApplied {
    std::shared_ptr<SyncApplied> applied;
    std::optional<int> listCount;
    std::set<QString> initialRooms;
};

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

    while (still()) {
        const bool steady = window.complete() && !slidingPos_.isEmpty();
        std::chrono::milliseconds wait{0};
        // Only the long polls keep the spacing: widening goes on at once.
        if (lastStart && steady) {
            const qint64 since = lastStart->msecsTo(clock_->now());
            wait = std::chrono::milliseconds(std::max<qint64>(0, options_.syncSpacing.count() - since));
        }
        wait = std::max(wait, backoff);
        if (wait.count() > 0) {
            co_await tasks_.run(sleepOn(*clock_, wait));
            if (!still()) break;
        }
        lastStart = clock_->now();
        backoff = std::chrono::milliseconds(0);
        syncStatus_.emit({SyncStatus::waitingForResponse, std::nullopt, nullptr});
        std::exception_ptr error;
        try {
            SlidingRequest shape;
            shape.rangeEnd = window.end();
            // One event per room while the list fills; afterwards as many as /sync gives.
            shape.timelineLimit = window.complete() ? options_.timelineLimit : 1;
            shape.stateTypes = importantTypes_;
            if (!isImportant(event_text::halfShotBridge)) shape.stateTypes.push_back(event_text::halfShotBridge);
            Query query;
            if (!slidingPos_.isEmpty()) query.push_back({QStringLiteral("pos"), slidingPos_});
            query.push_back({QStringLiteral("timeout"), QString::number(steady ? options_.syncTimeout.count() : 0)});
            if (syncPresence_) query.push_back({QStringLiteral("set_presence"), *syncPresence_});
            RequestOptions request;
            request.timeout = options_.syncTimeout + std::chrono::seconds(30);
            request.deadline = options_.syncTimeout + std::chrono::minutes(2);
            request.maxBodySize = kMaxSyncBody;
            const QByteArray body = QByteArray::fromStdString(slidingRequestBody(shape).dump());
            HttpResponse response = co_await tasks_.run(api_.requestRaw(
                "POST", ApiPath(kSlidingSyncPath), query, body, QByteArrayLiteral("application/json"), request));
            if (!still()) break;
            syncStatus_.emit({SyncStatus::processing, std::nullopt, nullptr});
            const auto preview = previewTypes_;
            const QString me = session_.userId;
            auto job = [text = std::move(response.body), preview, me](Store& s) mutable {
                SlidingAnswer answer = readSlidingAnswer(std::string_view(text.constData(), std::size_t(text.size())), me);
                text = QByteArray();
                auto out = std::make_shared<SlidingApplied>();
                out->applied = std::make_shared<SyncApplied>(s.applySync(answer.update, preview));
                out->listCount = answer.listCount;
                out->initialRooms = std::move(answer.initialRooms);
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
            co_await tasks_.run(applyToMemory(std::move(result->applied), true, slot, std::move(result->initialRooms)));
            slidingComplete_ = window.complete();
            syncStatus_.emit({SyncStatus::finished, std::nullopt, nullptr});
            failures = 0;
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            error = std::current_exception();
        }
        if (!error) continue;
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
                slidingComplete_ = false;
                try {
                    co_await tasks_.run(worker_->run([](Store& s) { s.forgetSlidingPosition(); }));
                } catch (const TaskCancelled&) {
                    throw;
                } catch (...) {
                }
                continue;
            }
            syncStatus_.emit({SyncStatus::error, std::nullopt, error});
            std::optional<std::chrono::milliseconds> retryAfter;
            bool unknownToken = false;
            bool damaged = false;
            try {
                std::rethrow_exception(error);
            } catch (const MatrixException& e) {
                retryAfter = e.retryAfter();
                unknownToken = e.isUnknownToken();
                damaged = e.isStoreDamaged();
            } catch (...) {
            }
            if (damaged) {
                noteStoreDamage(error);
                break;
            }
            if (unknownToken) break;
            ++failures;
            const qint64 step = std::max<qint64>(1000, options_.syncSpacing.count());
            const qint64 grown = step << std::min(failures - 1, 16);
            backoff = std::chrono::milliseconds(std::min<qint64>(grown, options_.maxBackoff.count()));
            if (retryAfter) backoff = std::max(backoff, *retryAfter);
        }
    }
    if (slidingMissing_ && still()) {
        co_await syncLoop(generation);
        co_return;
    }
    if (syncGeneration_ == generation) syncing_ = false;
}

} // namespace tolm::mx
