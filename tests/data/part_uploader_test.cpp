// The part uploader against the part-upload service's logic, served in
// process on fake time: routes, records, retries, patience, the deadline,
// continuation of an upload that became unavailable, and bad records.
#include "data/part_uploader.h"

#include "fixtures/part_upload_service.h"
#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>

#include <gtest/gtest.h>

#include <random>

using namespace tolm;
using namespace tolm::test;
using namespace std::chrono_literals;
using Route = PartUploadService::Route;
using Fault = PartUploadService::Fault;

namespace {

// One MiB, set as the service's part size by the fixture, so file sizes in the tests read as part
// counts: 10 * kPart + 1 is ten full parts and one of a single byte, 11 in all.
constexpr qint64 kPart = 1 << 20;

// Hands each request to the service in process; a cut connection is a network failure.
class ServiceHttp final : public mx::HttpClient {
public:
    explicit ServiceHttp(PartUploadService& service) : service_(service) {}
    QCoro::Task<mx::HttpResponse> send(mx::HttpRequest request) override {
        QString path = request.url.path();
        // The marker is 14 characters long, so only what follows it is left for the service:
        // "/api/upload/v1/x" becomes "/x".
        path = path.mid(path.indexOf(QLatin1String("/api/upload/v1")) + 14);
        QByteArray body = request.body;
        // A body factory takes precedence over the plain body. It is called on each send, so a
        // repeated request gets its bytes from a new call and not from a device that was already
        // read to its end.
        if (request.bodyFrom) {
            auto device = request.bodyFrom();
            if (!device) throw mx::MatrixException::local(QStringLiteral("no body"));
            body = device->readAll();
        }
        const ServiceReply reply = service_.handle({request.method, path, body}, request.header("authorization"));
        // The service has handled the request by now; the caller only loses the answer, and gets
        // an exception where a status would have been.
        if (reply.cut) throw mx::MatrixException::network(QStringLiteral("connection cut"));
        co_return mx::HttpResponse{reply.status, reply.body, {}};
    }

private:
    PartUploadService& service_;
};

// Shared by the coroutine that fills it and the loop that waits for it. Once done is true, either
// uri holds the result or error holds the exception.
struct Outcome {
    bool done = false;
    QString uri;
    std::exception_ptr error;
};

// Both arguments are taken by value, so they live in the coroutine's frame even if the waiting
// loop gives up first. Nobody awaits the result, so an exception has to be caught and kept here
// for the test to see it.
QCoro::Task<void> settle(QCoro::Task<QString> task, std::shared_ptr<Outcome> out) {
    try {
        out->uri = co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    // Set last and on both paths, so a loop that sees done also sees the uri or the error.
    out->done = true;
}

class PartUploaderTest : public ::testing::Test {
protected:
    // The token given here is the one the first upload test expects back as "Bearer tok". The
    // uploader reaches the service only through ServiceHttp, which holds a reference to it.
    PartUploaderTest()
        : service(dir.file(QStringLiteral("service"))),
          uploader([] { return std::optional<QString>(QStringLiteral("tok")); },
                   QUrl(QStringLiteral("https://chat.example.org/api/upload/v1")), clock,
                   std::make_shared<ServiceHttp>(service)) {
        service.setPartSize(kPart);
    }

    // A file of size bytes of random content.
    QString makeFile(qint64 size, const QString& name = QStringLiteral("big.bin")) {
        const QString path = dir.file(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // Seeded with the size, so a file of the same size has the same bytes on each run. A
        // second file with the default name replaces the first one.
        std::mt19937 gen{static_cast<unsigned>(size)};
        QByteArray bytes(size, Qt::Uninitialized);
        for (auto& b : bytes) b = char(gen() & 0xff);
        f.write(bytes);
        return path;
    }

    // Runs an upload on fake time (step per turn) until it ends.
    std::shared_ptr<Outcome> upload(const QString& path, const QString& key, PartUploader::StopTest stop = {},
                                    std::chrono::milliseconds step = 100ms) {
        // Held by the fixture because the uploader gets only a reference to it; the next call
        // replaces it, so uploads in one test run one after the other.
        source = FilePartSource::open(path);
        auto out = std::make_shared<Outcome>();
        settle(uploader.upload(*source, QStringLiteral("application/octet-stream"), QStringLiteral("big.bin"),
                               [this](qint64 sent, qint64 total) { progress.emplace_back(sent, total); }, key,
                               std::move(stop)),
               out);
        // Each turn first delivers what is ready and then moves the clock, which lets waits
        // between retries pass without real time. The bound keeps a hanging upload from blocking
        // the run: 200000 turns of 100 ms are 20000 s of fake time, well beyond the 2400 s the
        // deadline test waits for.
        for (int i = 0; i < 200000 && !out->done; ++i) {
            QCoreApplication::processEvents();
            clock.advance(step);
        }
        EXPECT_TRUE(out->done);
        return out;
    }

    // Gives nullopt for a success and also for an exception of another type, so nullopt alone does
    // not prove that the upload went through; tests that need this look at error or at the parts
    // as well.
    static std::optional<PartUploadProblem> problemOf(const Outcome& out) {
        if (!out.error) return std::nullopt;
        try {
            std::rethrow_exception(out.error);
        } catch (const PartUploadFailed& f) {
            return f.problem();
        } catch (...) {
        }
        return std::nullopt;
    }

    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    // The order matters: the service keeps its files in dir, and the uploader is built from the
    // clock and the service. Members are destroyed in reverse, so the uploader goes before what it
    // uses.
    TempDir dir;
    FakeClock clock;
    PartUploadService service;
    PartUploader uploader;
    std::unique_ptr<FilePartSource> source;
    // Pairs of bytes sent and total, added to by each upload of a test; a test that looks at one
    // upload alone has to clear it first.
    std::vector<std::pair<qint64, qint64>> progress;
};

TEST(PartUploadRecordTest, MissingRangesAreCutToTheUploadsParts) {
    struct Case {
        const char* missing;
        std::vector<qint64> expected;
    };
    // With 6 parts the valid numbers are 0 to 5, so [4, 9] gives 4 and 5, and -7 to 1 gives 0 and
    // 1. An entry that is no pair of whole numbers, or runs backwards, is dropped without losing
    // its neighbours. Overlapping ranges name a part once: 2 is in both [1, 2] and [2, 3] but
    // appears a single time. A value that is no list at all counts as nothing missing.
    const Case cases[] = {
        {"[[0, 2], [5, 5]]", {0, 1, 2, 5}},
        {"[[4, 9]]", {4, 5}},
        {"[[3], [1, 1]]", {1}},
        {"[[-7, 1]]", {0, 1}},
        {"[[0, 1099511627776]]", {0, 1, 2, 3, 4, 5}},
        {"[[2, 1], \"x\", [1.5, 2], null]", {}},
        {"[[1, 2], [2, 3]]", {1, 2, 3}},
        {"\"all\"", {}},
    };
    for (const auto& c : cases) {
        const auto json = nlohmann::json::parse(std::string(R"({"id":"a","state":"receiving","part_size":10,"parts":6,"missing":)") +
                                                c.missing + "}");
        const auto record = PartUploadRecord::fromJson(json);
        ASSERT_TRUE(record) << c.missing;
        EXPECT_EQ(record->missing, c.expected) << c.missing;
    }
}

TEST(PartUploadRecordTest, AnObjectWithoutTheRequiredKeysIsNoRecord) {
    // Covers a missing or non-string id, a missing state, a part size or part count of zero, a
    // number given as text, and an array in place of the object.
    const char* bad[] = {
        R"({"state":"receiving","part_size":1,"parts":1})",
        R"({"id":5,"state":"receiving","part_size":1,"parts":1})",
        R"({"id":"a","part_size":1,"parts":1})",
        R"({"id":"a","state":"receiving","part_size":0,"parts":1})",
        R"({"id":"a","state":"receiving","part_size":1,"parts":0})",
        R"({"id":"a","state":"receiving","part_size":"1","parts":1})",
        R"(["id"])",
    };
    for (const char* text : bad) EXPECT_FALSE(PartUploadRecord::fromJson(nlohmann::json::parse(text))) << text;
    const auto ok = PartUploadRecord::fromJson(
        nlohmann::json::parse(R"({"id":"a","state":"done","part_size":4,"parts":3,"received":99,"content_uri":"mxc://s/m"})"));
    ASSERT_TRUE(ok);
    // The count is capped at the number of parts: 99 of 3 becomes 3. The record also shows that a
    // list of missing ranges is not required.
    EXPECT_EQ(ok->received, 3);
    EXPECT_EQ(ok->contentUri, QStringLiteral("mxc://s/m"));
}

TEST(PartUploadFailedTest, TextNamesProblemAndMessage) {
    EXPECT_EQ(PartUploadFailed(PartUploadProblem::refused, QStringLiteral("part 400")).text(),
              QStringLiteral("PartUploadFailed(refused, part 400)"));
    // A problem without a message prints null in its place.
    EXPECT_EQ(PartUploadFailed(PartUploadProblem::busy).text(), QStringLiteral("PartUploadFailed(busy, null)"));
}

TEST_F(PartUploaderTest, AFileGoesUpInPartsAndTheStoredBytesAreTheSame) {
    const QString path = makeFile(10 * kPart + 1);
    auto out = upload(path, QStringLiteral("k1"));
    ASSERT_FALSE(out->error);
    EXPECT_TRUE(out->uri.startsWith(QLatin1String("mxc://")));
    EXPECT_EQ(service.partPuts(), 11);
    EXPECT_EQ(bytesOf(service.lastStored()), bytesOf(path));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(10 * kPart + 1, 10 * kPart + 1));
    // Equal neighbours are allowed, but the bytes sent may not go down, whichever order the parts
    // finish in.
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_LE(progress[i - 1].first, progress[i].first);
    // the upload is abandoned on the service and forgotten here
    EXPECT_EQ(service.deletes(), 1);
    EXPECT_FALSE(uploader.resumeIdOf(QStringLiteral("k1")));
    for (const auto& auth : service.authorizations()) EXPECT_EQ(auth, "Bearer tok");
}

TEST_F(PartUploaderTest, CreateAnswersMapToTheirProblems) {
    struct Case {
        int status;
        QByteArray body;
        std::optional<PartUploadProblem> problem; // none: retried, then the upload succeeds
    };
    // The same status can mean two things: 429 with too_many ends the upload as busy, while 429
    // with another error is retried like 500 and 503. A 201 whose record cannot be read is treated
    // like the 400.
    const Case cases[] = {
        {413, {}, PartUploadProblem::tooLarge},
        {507, {}, PartUploadProblem::busy},
        {429, R"({"error":"too_many"})", PartUploadProblem::busy},
        {429, R"({"error":"slow down"})", std::nullopt},
        {503, {}, std::nullopt},
        {500, {}, std::nullopt},
        {400, {}, PartUploadProblem::unavailable},
        {201, R"({"id":3})", PartUploadProblem::unavailable},
    };
    const QString path = makeFile(2 * kPart);
    int n = 0;
    for (const auto& c : cases) {
        // One injection spoils one answer, so in the rows without a problem the retry gets through
        // and the upload completes.
        service.inject(Route::create, Fault::status, c.status, c.body);
        const int before = service.requests();
        // A new key for each row, since an upload that ended as unavailable could otherwise be
        // continued by the next one.
        auto out = upload(path, QStringLiteral("create%1").arg(n++));
        EXPECT_EQ(problemOf(*out), c.problem) << c.status << " " << c.body.constData();
        if (c.problem == PartUploadProblem::busy || c.problem == PartUploadProblem::tooLarge) {
            EXPECT_EQ(service.requests() - before, 1) << "answered at once, without a retry";
        }
        if (!c.problem) {
            EXPECT_FALSE(out->error);
        }
    }
}

TEST_F(PartUploaderTest, PartTroubleIsRetriedAndEachPartStoredOnce) {
    const QString path = makeFile(6 * kPart);
    // Parts 2, 3 and 4 each fail once in a different way, and one question for the state is cut as
    // well; none of this may end the upload.
    service.inject(Route::part, Fault::status, 503, {}, 2);
    service.inject(Route::part, Fault::cut, 0, {}, 3);
    service.inject(Route::part, Fault::status, 429, {}, 4);
    service.inject(Route::state, Fault::cut);
    auto out = upload(path, QStringLiteral("k"));
    ASSERT_FALSE(out->error);
    // Part 2 is sent again after its 503 and still counts as 1, so the counter leaves out the
    // attempts that were answered by a fault.
    for (qint64 n = 0; n < 6; ++n) EXPECT_EQ(service.partPutsOf(n), 1) << n;
    EXPECT_EQ(bytesOf(service.lastStored()), bytesOf(path));
}

TEST_F(PartUploaderTest, AnUnavailableUploadIsContinuedWithTheSameKey) {
    const QString path = makeFile(8 * kPart);
    service.inject(Route::part, Fault::status, 404, {}, 5);
    auto first = upload(path, QStringLiteral("same"));
    EXPECT_EQ(problemOf(*first), PartUploadProblem::unavailable);
    ASSERT_TRUE(uploader.resumeIdOf(QStringLiteral("same")));
    EXPECT_EQ(service.deletes(), 0) << "kept on the service for the continuation";
    // The counter runs on over both uploads, so the 8 expected below is the sum: with 5 parts
    // stored before the failure, the second upload may send only 3.
    const int sentBefore = service.partPuts();
    progress.clear();
    auto second = upload(path, QStringLiteral("same"));
    ASSERT_FALSE(second->error);
    EXPECT_EQ(service.creates(), 1);
    EXPECT_EQ(service.partPuts(), 8) << "only the missing parts went again";
    // progress restarts from what the service already holds
    ASSERT_FALSE(progress.empty());
    // With 5 parts already held, the first report must say 5 MiB and not 0. The cap at the file
    // size would matter only if a short last part were counted as a full one.
    EXPECT_EQ(progress.front().first, std::min<qint64>(8 * kPart, qint64(sentBefore) * kPart));
    EXPECT_EQ(bytesOf(service.lastStored()), bytesOf(path));
}

TEST_F(PartUploaderTest, NoUsefulAnswerForTenMinutesEndsAsUnavailable) {
    const QString path = makeFile(2 * kPart);
    // More faults than the upload can use up in ten minutes, so part 1 has no chance to succeed
    // and only the time limit can end it.
    for (int i = 0; i < 400; ++i) service.inject(Route::part, Fault::status, 503, {}, 1);
    const QDateTime start = clock.now();
    auto out = upload(path, QStringLiteral("p"), {}, 500ms);
    EXPECT_EQ(problemOf(*out), PartUploadProblem::unavailable);
    const auto waited = start.msecsTo(clock.now());
    EXPECT_GE(waited, 600000);
    // The 20 s of room cover the time before the trouble starts and the coarse steps of 500 ms.
    EXPECT_LT(waited, 620000);
    // The id survives, so a later call with the same key can continue this upload.
    EXPECT_TRUE(uploader.resumeIdOf(QStringLiteral("p")));
}

TEST_F(PartUploaderTest, AnUploadThatNeverLeavesItsWaitingStateEndsAtTheDeadline) {
    const QString path = makeFile(kPart);
    service.inject(Route::state, Fault::stall);
    const QDateTime start = clock.now();
    // Steps of a full second keep the turns down: the 2400000 ms checked below, 40 minutes, take
    // 2400 of them.
    auto out = upload(path, QStringLiteral("s"), {}, 1000ms);
    EXPECT_EQ(problemOf(*out), PartUploadProblem::unavailable);
    EXPECT_GE(start.msecsTo(clock.now()), 2400000);
}

TEST_F(PartUploaderTest, BadRecordsEndInAClearFailure) {
    struct Case {
        Route route;
        Fault fault;
        std::optional<PartUploadProblem> problem;
    };
    // The first two rows spoil the answer about the state, the others the answer to the creation.
    // Only the last one is harmless.
    const Case cases[] = {
        {Route::state, Fault::notMxc, PartUploadProblem::unavailable},
        {Route::state, Fault::malformed, PartUploadProblem::unavailable},
        {Route::create, Fault::misfit, PartUploadProblem::unavailable},
        {Route::create, Fault::malformed, PartUploadProblem::unavailable},
        // ranges far outside the parts are cut, and the upload completes
        {Route::create, Fault::wideMissing, std::nullopt},
    };
    const QString path = makeFile(3 * kPart + 5);
    int n = 0;
    for (const auto& c : cases) {
        service.inject(c.route, c.fault);
        const int before = service.partPuts();
        auto out = upload(path, QStringLiteral("bad%1").arg(n++));
        EXPECT_EQ(problemOf(*out), c.problem) << n;
        if (!c.problem) {
            // 3 * kPart + 5 bytes make four parts, the last of 5 bytes. The number before is
            // subtracted because the service counts over all rows.
            EXPECT_EQ(service.partPuts() - before, 4) << "each real part once";
        }
    }
}

TEST_F(PartUploaderTest, AStopEndsTheUploadAndDeletesItOnTheService) {
    const QString path = makeFile(6 * kPart);
    bool stop = false;
    service.inject(Route::part, Fault::status, 503, {}, 2);
    auto stopper = [&] {
        // Turns true once two of the six parts are stored, and stays true however often the
        // uploader asks.
        if (service.partPuts() >= 2) stop = true;
        return stop;
    };
    auto out = upload(path, QStringLiteral("x"), stopper);
    EXPECT_EQ(problemOf(*out), PartUploadProblem::stopped);
    EXPECT_EQ(service.deletes(), 1);
    // Unlike an unavailable upload, a stopped one leaves nothing to continue: it is gone from the
    // service and its id is forgotten, which is why the same key causes a second creation below.
    EXPECT_EQ(service.uploadsHeld(), 0u);
    EXPECT_FALSE(uploader.resumeIdOf(QStringLiteral("x")));
    const int callbacksAfterStop = int(progress.size());
    // a later upload with the key starts anew
    auto again = upload(path, QStringLiteral("x"));
    EXPECT_FALSE(again->error);
    EXPECT_EQ(service.creates(), 2);
    EXPECT_GT(int(progress.size()), callbacksAfterStop);
}

TEST_F(PartUploaderTest, AFailedUploadIsRefusedWithTheServicesReason) {
    const QString path = makeFile(2 * kPart);
    service.inject(Route::part, Fault::status, 400, R"({"error":"bad"})", 0);
    auto out = upload(path, QStringLiteral("r"));
    // Has to end the test on a mismatch, because rethrowing an empty exception pointer below would
    // be undefined.
    ASSERT_EQ(problemOf(*out), PartUploadProblem::refused);
    try {
        std::rethrow_exception(out->error);
    } catch (const PartUploadFailed& f) {
        EXPECT_EQ(f.message(), QStringLiteral("part 400"));
    }
    EXPECT_EQ(service.deletes(), 1);
    EXPECT_FALSE(uploader.resumeIdOf(QStringLiteral("r")));
}

TEST_F(PartUploaderTest, AConflictOnAPartMakesTheUploaderAskTheStateAndGoOn) {
    const QString path = makeFile(5 * kPart);
    // Where a 400 on a part ends the upload as refused, a 409 must not: the file still has to
    // arrive complete.
    service.inject(Route::part, Fault::status, 409, {}, 0);
    auto out = upload(path, QStringLiteral("c"));
    ASSERT_FALSE(out->error);
    EXPECT_EQ(bytesOf(service.lastStored()), bytesOf(path));
}

TEST_F(PartUploaderTest, TheLargestSizeIsAskedOnceWithoutRetries) {
    struct Case {
        std::optional<qint64> max;
        std::optional<int> status;
        std::optional<qint64> expected;
    };
    // 5 GiB does not fit in 32 bits, hence the qint64 before the shift. A limit of 0 is reported
    // like no limit at all, and so is a 503.
    const Case cases[] = {
        {qint64(5) << 30, std::nullopt, qint64(5) << 30},
        {std::nullopt, std::nullopt, std::nullopt},
        {0, std::nullopt, std::nullopt},
        {100, 503, std::nullopt},
    };
    for (const auto& c : cases) {
        service.setMaxSize(c.max);
        if (c.status) service.inject(Route::config, Fault::status, *c.status);
        const int before = service.requests();
        // Two optionals lie inside each other: the outer one tells whether the task ended, the
        // inner one whether a size is known.
        const auto got = runGuarded(uploader.maxSize());
        ASSERT_TRUE(got.has_value()) << "the size was never told";
        EXPECT_EQ(*got, c.expected);
        // One request even after the 503, which the creation of an upload would retry.
        EXPECT_EQ(service.requests() - before, 1);
    }
}

} // namespace
