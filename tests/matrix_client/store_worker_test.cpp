// The store worker runs jobs that queued up together in one transaction,
// each in a savepoint of its own.

#include "matrix_client/matrix_error.h"
#include "matrix_client/sqlite.h"
#include "matrix_client/store_worker.h"
#include "support/temp_home.h"

#include "qt_print.h"
#include "wait.h"

#include <QFileInfo>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <set>

using namespace tolm::mx;
using tolm::mx::test::wait;

namespace {

EventPtr data(const char* type) { return Event::basic(QString::fromLatin1(type), {{"v", 1}}); }

std::set<QString> accountTypes(Store& s) {
    std::set<QString> out;
    for (const auto& e : s.loadStart(QStringLiteral("@me:x"), {}).accountData) out.insert(e->type());
    return out;
}

struct Held {
    bool batched = false;
    bool failed = false;
};

} // namespace

TEST(StoreWorkerTest, QueuedJobsShareOneTransactionAndAFailingJobTakesBackOnlyItsOwnWrites) {
    tolm::test::TempDir dir;
    StoreWorker worker(dir.file(QStringLiteral("m.sqlite")));
    // Alone, a job runs outside any transaction of the worker's.
    EXPECT_FALSE(wait(worker.run([](Store& s) { return s.connection().inTransaction(); })));

    // Hold the worker so that the next jobs queue up behind it.
    QSemaphore started, gate;
    auto blocker = worker.run([&](Store&) {
        started.release();
        gate.acquire();
    });
    started.acquire();
    Held a, b, c;
    auto jobA = worker.run([&](Store& s) {
        a.batched = s.connection().inTransaction();
        s.putAccountData(data("x.a"));
    });
    auto jobB = worker.run([&](Store& s) {
        b.batched = s.connection().inTransaction();
        s.putAccountData(data("x.b"));
        throw MatrixException::local(QStringLiteral("b fails"));
    });
    auto jobC = worker.run([&](Store& s) {
        c.batched = s.connection().inTransaction();
        s.putAccountData(data("x.c"));
        return 7;
    });
    gate.release();
    wait(std::move(blocker));
    wait(std::move(jobA));
    try {
        wait(std::move(jobB));
        ADD_FAILURE() << "the failing job reported success";
    } catch (const MatrixException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("b fails"));
    }
    EXPECT_EQ(wait(std::move(jobC)), 7);
    EXPECT_TRUE(a.batched);
    EXPECT_TRUE(b.batched);
    EXPECT_TRUE(c.batched);
    const auto kept = wait(worker.run([](Store& s) { return accountTypes(s); }));
    EXPECT_EQ(kept, (std::set<QString>{QStringLiteral("x.a"), QStringLiteral("x.c")}));
}

// Once drain() returns, a batch is committed: another connection sees it.
TEST(StoreWorkerTest, DrainReturnsAfterTheBatchIsCommitted) {
    tolm::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("m.sqlite"));
    StoreWorker worker(path);
    wait(worker.run([](Store&) {}));
    QSemaphore started, gate;
    auto blocker = worker.run([&](Store&) {
        started.release();
        gate.acquire();
    });
    started.acquire();
    std::vector<QCoro::Task<>> jobs;
    for (const char* type : {"x.1", "x.2", "x.3"})
        jobs.push_back(worker.run([type](Store& s) { s.putAccountData(data(type)); }));
    gate.release();
    worker.drain();
    Store other(path);
    EXPECT_EQ(accountTypes(other), (std::set<QString>{QStringLiteral("x.1"), QStringLiteral("x.2"), QStringLiteral("x.3")}));
    wait(std::move(blocker));
    for (auto& j : jobs) wait(std::move(j));
}

// A write that grows the write-ahead log past its limit gets the log copied
// back into the database file while the store stays open, and the store
// goes on taking jobs meanwhile.
TEST(StoreWorkerTest, AGrownLogIsCopiedBackWhileTheStoreStaysOpen) {
    tolm::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("m.sqlite"));
    StoreWorker worker(path);
    wait(worker.run([](Store&) {}));
    const qint64 before = QFileInfo(path).size();
    // About 1,500 pages of account data in one commit.
    wait(worker.run([](Store& s) {
        sql::Transaction t(s.connection());
        const std::string filler(3000, 'x');
        for (int i = 0; i < 1500; ++i)
            s.putAccountData(Event::basic(QStringLiteral("x.%1").arg(i), {{"filler", filler}}));
        t.commit();
    }));
    // The copy runs on a thread of its own, set going by the commit.
    worker.drain();
    EXPECT_TRUE(QFileInfo(path).size() > before + 3'000'000)
        << "the database file stayed at " << QFileInfo(path).size() << " bytes";
    const auto kept = wait(worker.run([](Store& s) { return accountTypes(s); }));
    EXPECT_EQ(kept.size(), 1500u);
}
