#include "matrix_client/store_worker.h"

#include "matrix_client/matrix_error.h"
#include "matrix_client/sqlite.h"

#include <QSemaphore>

#include <sqlite3.h>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tolm::mx {

// A connection of its own that copies the write-ahead log back into the
// database while the store's connection goes on writing (WAL lets a passive
// checkpoint run beside a writer).
class StoreWorker::Checkpointer {
public:
    explicit Checkpointer(QString path) : path_(std::move(path)) {}

    void run() {
        try {
            if (!db_) {
                db_ = std::make_unique<sql::Connection>(path_);
                // A connection finds the log only once it has read something.
                db_->run("SELECT count(*) FROM sqlite_master");
            }
            sqlite3_wal_checkpoint_v2(db_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        } catch (...) {
            // The store's connection checkpoints itself once the log grows too long.
        }
    }

private:
    QString path_;
    std::unique_ptr<sql::Connection> db_;
};

StoreWorker::StoreWorker(QString path)
    : path_(std::move(path)),
      resumeContext_(std::make_unique<QObject>()),
      checkpointer_(std::make_unique<Checkpointer>(path_)),
      checkpoints_(std::make_unique<tolm::Worker>(QStringLiteral("matrix-wal"))),
      thread_(std::make_unique<tolm::Worker>(QStringLiteral("matrix-store"))) {}

StoreWorker::~StoreWorker() {
    drain();
    post([this] { store_.reset(); });
    thread_.reset(); // runs what is queued, then stops
    checkpoints_.reset();
}

// Plain work that needs no store (releasing, draining) goes through the same
// queue, so that it keeps its place among the jobs.
void StoreWorker::post(std::function<void()> fn) {
    Work work;
    work.run = [fn = std::move(fn)](Store*) {
        fn();
        return true;
    };
    queue(std::move(work));
}

void StoreWorker::queue(Work work) {
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
        schedule = !scheduled_;
        scheduled_ = true;
    }
    if (schedule) thread_->post([this] { runQueued(); });
}

Store* StoreWorker::openStore() {
    if (!store_ && !openError_) {
        try {
            store_ = std::make_unique<Store>(path_);
        } catch (...) {
            openError_ = std::current_exception();
        }
    }
    return store_.get();
}

void StoreWorker::runQueued() {
    std::deque<Work> queued;
    {
        std::lock_guard lock(mutex_);
        queued.swap(queue_);
        scheduled_ = false;
    }
    // Runs of jobs side by side form one batch each; plain work (releasing,
    // draining) runs between batches, outside any transaction.
    auto it = queued.begin();
    while (it != queued.end()) {
        if (!it->fail) {
            it->run(nullptr);
            ++it;
            continue;
        }
        auto end = std::find_if(it, queued.end(), [](const Work& w) { return !w.fail; });
        runBatch(it, end);
        it = end;
    }
}

void StoreWorker::runBatch(std::deque<Work>::iterator begin, std::deque<Work>::iterator end) {
    Store* store = openStore();
    bool grouped = false;
    if (store && std::distance(begin, end) > 1 && !store->connection().inTransaction()) {
        try {
            store->connection().exec("BEGIN IMMEDIATE");
            grouped = true;
        } catch (...) {
        }
    }
    for (auto w = begin; w != end; ++w) {
        if (!grouped) {
            w->run(store);
            continue;
        }
        try {
            store->connection().exec("SAVEPOINT job");
        } catch (...) {
            w->fail(std::current_exception());
            continue;
        }
        const bool ok = w->run(store);
        try {
            if (!ok) store->connection().exec("ROLLBACK TO job");
            store->connection().exec("RELEASE job");
        } catch (...) {
        }
    }
    if (grouped) {
        try {
            store->connection().exec("COMMIT");
        } catch (...) {
            const auto error = std::current_exception();
            try {
                store->connection().exec("ROLLBACK");
            } catch (...) {
            }
            for (auto w = begin; w != end; ++w) w->fail(error);
        }
    }
    for (auto w = begin; w != end; ++w) w->done();
    // The callers are on their way; now the store may tidy up.
    if (store) checkpointIfDue(*store);
}

void StoreWorker::checkpointIfDue(Store& store) {
    const int frames = store.walFrames();
    // Once per so many new pages: a checkpoint that could not catch up with
    // the writes (the log then goes on growing) is not started again at once.
    if (frames >= lastCheckpointFrames_ && frames - lastCheckpointFrames_ < Store::kCheckpointFrames) return;
    if (frames < Store::kCheckpointFrames) {
        lastCheckpointFrames_ = 0;
        return;
    }
    if (frames >= Store::kCheckpointFramesHere) {
        // Writes came faster than the other thread could copy them: copy
        // here, between jobs, so that the log can start over.
        try {
            store.upkeep();
        } catch (...) {
        }
        lastCheckpointFrames_ = 0;
        return;
    }
    if (checkpointing_.exchange(true)) return;
    lastCheckpointFrames_ = frames;
    checkpoints_->post([this] {
        checkpointer_->run();
        checkpointing_ = false;
    });
}

void StoreWorker::release(std::shared_ptr<const void> value, bool trim) {
    if (!value) return;
    post([value = std::move(value), trim]() mutable {
        value.reset();
#if defined(__GLIBC__)
        // Thousands of small freed events leave the heap full of holes that
        // the allocator would otherwise keep.
        if (trim) malloc_trim(0);
#endif
    });
}

void StoreWorker::drain() {
    if (thread_->isWorkerThread()) return;
    QSemaphore done;
    post([&done] { done.release(); });
    done.acquire();
    if (checkpoints_) checkpoints_->drain();
}

} // namespace tolm::mx
