/*
 * Sends a file to the upload service in numbered parts and returns the mxc address it is stored
 * under. upload() finds or creates the service's record, loop() reads that record again after each
 * round to choose the next step, and up to kWorkers worker() coroutines drain one queue of missing
 * parts. Their requests go through steady(), which waits out passing trouble. A Run in upload()'s
 * frame carries the queue, the progress and the first failure between them, while resumeIds_
 * outlives the call, so a later upload() with the same key can continue.
 */
#include "data/part_uploader.h"

#include "base/json_read.h"
#include "matrix_client/async.h"
#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/media.h"

#include <QFile>

#include <algorithm>
#include <deque>
#include <set>
#include <stdexcept>

namespace tolm {

namespace {


// A 429 with the error "too_many" is a final answer, which upload() reports as busy. A body that
// is not a JSON object counts as a plain 429 and is waited out.
bool isTooMany(const QByteArray& body) {
    const auto value = json::parse(body);
    return value && value->is_object() && json::text(*value, "error") == QStringLiteral("too_many");
}

// 5xx trouble and a plain 429 are waited out; everything else is an answer.
bool transient(const mx::HttpResponse& answer) {
    // Statuses outside this list reach the caller at once, even other 5xx ones: upload() reads a
    // 507 as busy.
    switch (answer.status) {
    case 500: case 502: case 503: case 504: return true;
    case 429: return !isTooMany(answer.body);
    default: return false;
    }
}

// Unreadable JSON and a record without its required keys both give none, so callers have one case
// to handle.
std::optional<PartUploadRecord> recordOf(const mx::HttpResponse& answer) {
    const auto value = json::parse(answer.body);
    return value ? PartUploadRecord::fromJson(*value) : std::nullopt;
}

// Encodes a slash or question mark in an id so that it stays within one path segment. The encoded
// text is plain ASCII, so fromLatin1 loses nothing.
QString segment(const QString& raw) { return QString::fromLatin1(QUrl::toPercentEncoding(raw)); }

} // namespace

QString partUploadProblemName(PartUploadProblem problem) {
    switch (problem) {
    case PartUploadProblem::unavailable: return QStringLiteral("unavailable");
    case PartUploadProblem::tooLarge: return QStringLiteral("tooLarge");
    case PartUploadProblem::busy: return QStringLiteral("busy");
    case PartUploadProblem::refused: return QStringLiteral("refused");
    case PartUploadProblem::stopped: return QStringLiteral("stopped");
    }
    return {};
}

// text() reads problem_ and message_, so what_ has to stay declared after both. It is stored
// because what() returns a pointer that must live as long as the exception.
PartUploadFailed::PartUploadFailed(PartUploadProblem problem, std::optional<QString> message)
    : problem_(problem), message_(std::move(message)), what_(text().toStdString()) {}

QString PartUploadFailed::text() const {
    return QStringLiteral("PartUploadFailed(") + partUploadProblemName(problem_) + QStringLiteral(", ") +
           message_.value_or(QStringLiteral("null")) + QLatin1Char(')');
}

std::unique_ptr<FilePartSource> FilePartSource::open(const QString& path) {
    QFile file(path);
    if (!file.exists()) throw std::runtime_error("the file to upload is gone");
    // The length is taken once, here. The part layout rests on it, and worker() checks later reads
    // against it.
    const qint64 length = file.size();
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<FilePartSource>(new FilePartSource(path, length));
}

QByteArray FilePartSource::read(qint64 offset, qint64 count) {
    // A QFile of its own for each read means that workers share no file position.
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the file to upload cannot be opened");
    if (!file.seek(offset)) throw std::runtime_error("the file to upload cannot be read");
    // Fewer bytes than asked for are no error here: at the end of the file the short result is
    // returned, and worker() compares its size.
    QByteArray bytes = file.read(count);
    if (bytes.isNull() && count > 0 && file.error() != QFileDevice::NoError)
        throw std::runtime_error("the file to upload cannot be read");
    return bytes;
}

namespace {

// count bytes of a file from offset, read as the connection takes them.
class FileRange final : public QIODevice {
public:
    FileRange(const QString& path, qint64 offset, qint64 count) : file_(path), offset_(offset), count_(count) {}
    // file_ has to stand at offset_ before the first read, because readData() works out the rest
    // from its position. A range past the file's present end is refused, so size() does not
    // promise bytes that are not there.
    bool openRange() {
        if (!file_.open(QIODevice::ReadOnly) || file_.size() < offset_ + count_ || !file_.seek(offset_)) return false;
        return QIODevice::open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return count_; }
    // Positions count from the start of the range: with offset_ 1000, seek(200) moves file_ to
    // 1200. QIODevice keeps its own position, so both have to move.
    bool seek(qint64 pos) override {
        if (pos < 0 || pos > count_ || !file_.seek(offset_ + pos)) return false;
        return QIODevice::seek(pos);
    }

protected:
    qint64 readData(char* data, qint64 max) override {
        // With offset_ 1000, count_ 500 and file_ at 1400, 100 bytes are left, so a request for
        // 4096 reads 100. At 1500 nothing is left and -1 marks the end, even if the file goes on.
        const qint64 left = count_ - (file_.pos() - offset_);
        if (left <= 0) return -1;
        return file_.read(data, std::min(max, left));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile file_;
    qint64 offset_;
    qint64 count_;
};

} // namespace

std::unique_ptr<QIODevice> FilePartSource::device(qint64 offset, qint64 count) {
    auto range = std::make_unique<FileRange>(path_, offset, count);
    // On null, worker() falls back to read(), which throws or returns too few bytes and so ends
    // the upload with an error.
    if (!range->openRange()) return nullptr;
    return range;
}

std::optional<PartUploadRecord> PartUploadRecord::fromJson(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    PartUploadRecord r;
    const auto id = json::text(value, "id");
    const auto state = json::text(value, "state");
    const auto partSize = json::integer(value, "part_size");
    const auto parts = json::integer(value, "parts");
    // Both numbers must be at least 1: loop() divides by the part size, and even an empty file has
    // one part.
    if (!id || !state || !partSize || !parts || *partSize < 1 || *parts < 1) return std::nullopt;
    r.id = *id;
    r.state = *state;
    r.partSize = *partSize;
    r.parts = *parts;
    // Clamped so that progress stays in range: 15 received of 10 parts counts as 10.
    r.received = std::clamp<qint64>(json::integer(value, "received").value_or(0), 0, r.parts);
    r.contentUri = json::text(value, "content_uri");
    r.error = json::text(value, "error");
    if (const auto* missing = json::member(value, "missing"); missing && missing->is_array()) {
        // Overlapping ranges name a part twice; [0,3] and [2,5] give 0 to 5 once each, so no part
        // is queued twice.
        std::set<qint64> seen;
        for (const auto& entry : *missing) {
            // A malformed entry is skipped without rejecting the record.
            if (!entry.is_array() || entry.size() != 2) continue;
            const auto from = json::integer(entry[0]);
            const auto to = json::integer(entry[1]);
            if (!from || !to) continue;
            // Cut to the upload's parts before walking, so a huge range costs nothing.
            const qint64 lo = std::max<qint64>(*from, 0);
            // Both ends belong to the range: [8,20] of 10 parts gives 8 and 9, and a reversed
            // range gives nothing.
            const qint64 hi = std::min<qint64>(*to, r.parts - 1);
            for (qint64 n = lo; n <= hi; ++n)
                if (seen.insert(n).second) r.missing.push_back(n);
        }
    }
    return r;
}

// The state of one upload() call. loop() and the workers hold references to it, so they must have
// ended before upload() returns.
struct PartUploader::Run {
    PartSource& source;
    qint64 size = 0;
    Progress onProgress;
    StopTest stopped;
    // The time of the last answer that was not transient. It is shared, so an answer to one worker
    // renews the patience of the others too.
    QDateTime lastUseful;
    QDateTime deadline;
    QString id;
    qint64 partSize = 1;
    std::deque<qint64> queue;
    qint64 sent = 0;
    // The first failure of a worker. It keeps the others from taking further parts, and loop()
    // rethrows it once they have all ended.
    std::exception_ptr failure;

    void report(qint64 count) {
        if (onProgress) onProgress(count, size);
    }
    // Without a stop test the upload is never stopped.
    bool stop() const { return stopped && stopped(); }
};

PartUploader::PartUploader(AccessTokenSource token, QUrl base, Clock& clock, std::shared_ptr<mx::HttpClient> http)
    : token_(std::move(token)), base_(std::move(base)), clock_(clock), http_(std::move(http)) {}

PartUploader::~PartUploader() = default;

mx::HttpClient& PartUploader::http() {
    if (!http_) http_ = std::make_shared<mx::QtHttpClient>();
    return *http_;
}

std::optional<QString> PartUploader::resumeIdOf(const QString& key) const {
    auto it = resumeIds_.find(key);
    if (it == resumeIds_.end()) return std::nullopt;
    return it->second;
}

// Searches by value, because loop() knows the id but not the key it was kept under.
void PartUploader::forgetId(const QString& id) {
    std::erase_if(resumeIds_, [&](const auto& entry) { return entry.second == id; });
}

mx::HttpRequest PartUploader::request(const QByteArray& method, const QString& path) const {
    mx::HttpRequest r;
    r.method = method;
    QUrl url = base_;
    // Trailing slashes go so that a base path "/a/" gives "/a/uploads" and not "/a//uploads". The
    // path is handled in encoded form to keep the escapes made by segment().
    QString basePath = url.path(QUrl::FullyEncoded);
    while (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
    url.setPath(basePath + path, QUrl::TolerantMode);
    r.url = url;
    // The token is asked for anew for each request built; with none, or an empty one, the request
    // goes out without the header.
    if (token_)
        if (const auto token = token_(); token && !token->isEmpty())
            r.headers.emplace_back("authorization", "Bearer " + token->toUtf8());
    r.timeout = kRequestLimit;
    r.deadline = kRequestLimit * 2;
    return r;
}

QCoro::Task<mx::HttpResponse> PartUploader::steady(Run& run, mx::HttpRequest call) {
    while (!run.stop()) {
        try {
            // call is not moved from, because the next round may have to send it again.
            auto sending = http().send(call);
            mx::HttpResponse answer = co_await tasks_.run(std::move(sending));
            if (!transient(answer)) {
                // Any final answer counts as useful, a 404 too, since it shows that the service
                // can be reached.
                run.lastUseful = clock_.now();
                co_return answer;
            }
        } catch (const mx::MatrixException& e) {
            // Only network trouble is retried; other kinds go up to the caller.
            if (e.kind() != mx::MatrixException::Kind::network) throw;
        }
        // Measured from the last useful answer, not from the start of this call: with kPatience at
        // 600 seconds, a failure after 599 still leads to another try, one after 601 gives up.
        if (run.lastUseful.msecsTo(clock_.now()) > kPatience.count())
            throw PartUploadFailed(PartUploadProblem::unavailable, QStringLiteral("no useful answer for too long"));
        // The pause stands behind the catch block because co_await is not allowed inside a
        // handler.
        co_await tasks_.run(mx::sleepOn(clock_, kPause));
    }
    throw PartUploadFailed(PartUploadProblem::stopped);
}

// Exceptions end up in run.failure and do not leave the coroutine, so loop() can wait for all
// workers before it throws.
QCoro::Task<void> PartUploader::worker(Run& run) {
    while (!run.queue.empty() && !run.failure) {
        try {
            if (run.stop()) throw PartUploadFailed(PartUploadProblem::stopped);
            // No co_await lies between reading and removing the number, so another worker on this
            // thread cannot take the same part.
            const qint64 n = run.queue.front();
            run.queue.pop_front();
            const qint64 offset = n * run.partSize;
            // The last part may be shorter: for 25 bytes in parts of 10, part 2 starts at 20 and
            // has 5 bytes.
            const qint64 length = std::min(run.partSize, run.size - offset);
            auto r = request("PUT", QStringLiteral("/uploads/") + segment(run.id) + QStringLiteral("/parts/") +
                                        QString::number(n));
            r.headers.emplace_back("content-type", "application/octet-stream");
            // Streamed from the source when it can; else this part alone is read.
            if (auto probe = run.source.device(offset, length)) {
                // The probe only shows that the range can be opened. The request gets a function
                // instead, which can open a fresh device from the start of the part for a repeated
                // send; the source must outlive it.
                PartSource* source = &run.source;
                r.bodyFrom = [source, offset, length] { return source->device(offset, length); };
            } else {
                r.body = run.source.read(offset, length);
                if (r.body.size() != length)
                    throw std::runtime_error("the file to upload is shorter than when the upload began");
            }
            const mx::HttpResponse answer = co_await steady(run, std::move(r));
            if (answer.status == 200) {
                // Capped because the starting value from loop() counts received parts at full
                // size, though the last may be shorter.
                run.sent = std::min(run.size, run.sent + length);
                run.report(run.sent);
            } else if (answer.status == 409) {
                // A conflict is not a failure: emptying the queue lets the workers run out, and
                // loop() asks for the record again to learn the upload's state.
                run.queue.clear();
            } else if (answer.status == 404) {
                // Unavailable keeps the id, so the next upload() asks whether the upload still
                // exists. The refused below is final and makes upload() delete it.
                run.failure = std::make_exception_ptr(
                    PartUploadFailed(PartUploadProblem::unavailable, QStringLiteral("part 404")));
            } else {
                run.failure = std::make_exception_ptr(
                    PartUploadFailed(PartUploadProblem::refused, QStringLiteral("part ") + QString::number(answer.status)));
            }
        } catch (...) {
            if (!run.failure) run.failure = std::current_exception();
        }
    }
}

QCoro::Task<QString> PartUploader::loop(Run& run, PartUploadRecord record) {
    int finishes = 0;
    for (;;) {
        if (run.stop()) throw PartUploadFailed(PartUploadProblem::stopped);
        // A record that does not describe this file is no record of it.
        const qint64 fitting = run.size == 0 ? 1 : (run.size + record.partSize - 1) / record.partSize;
        // Parts are rounded up: 25 bytes in parts of 10 need (25 + 9) / 10 = 3. An empty file
        // still has one part.
        if (record.parts != fitting)
            throw PartUploadFailed(PartUploadProblem::unavailable, QStringLiteral("the upload record does not fit the file"));
        run.partSize = record.partSize;
        if (record.state == QLatin1String("done")) {
            const QString uri = record.contentUri.value_or(QString());
            if (!mx::MxcUri::parse(uri))
                throw PartUploadFailed(PartUploadProblem::unavailable, QStringLiteral("the stored file has no mxc address"));
            run.report(run.size);
            // The id is dropped before the delete, so a later upload() with the same key does not
            // ask for a removed upload. The delete runs in tasks_, and the caller gets the address
            // without waiting for it.
            forgetId(run.id);
            tasks_.spawn(abandon(request("DELETE", QStringLiteral("/uploads/") + segment(run.id))));
            co_return uri;
        }
        if (record.state == QLatin1String("failed")) throw PartUploadFailed(PartUploadProblem::refused, record.error);
        if (record.state == QLatin1String("receiving") && !record.missing.empty()) {
            run.queue.assign(record.missing.begin(), record.missing.end());
            // Three received parts of 10 make 30, cut to a file size of 25.
            run.sent = std::min(run.size, record.partSize * record.received);
            run.report(run.sent);
            const auto count = std::min<std::size_t>(kWorkers, run.queue.size());
            std::vector<QCoro::Task<void>> workers;
            // A QCoro task starts running when it is created, so the workers overlap from here on;
            // the awaits below only collect them. Each is awaited even after a failure, because it
            // uses run.
            for (std::size_t i = 0; i < count; ++i) workers.push_back(worker(run));
            for (auto& w : workers) co_await std::move(w);
            if (run.failure) std::rethrow_exception(std::exchange(run.failure, nullptr));
        } else {
            // The deadline is tested only when there are no parts to send; sending is bounded by
            // the patience in steady().
            if (clock_.now() > run.deadline)
                throw PartUploadFailed(PartUploadProblem::unavailable, QStringLiteral("the upload took too long"));
            if (record.state == QLatin1String("receiving")) {
                run.report(run.size);
                // The first finish request goes out at once; repeated ones wait kPause first.
                if (finishes++ > 0) co_await tasks_.run(mx::sleepOn(clock_, kPause));
                const auto answer = co_await steady(
                    run, request("POST", QStringLiteral("/uploads/") + segment(run.id) + QStringLiteral("/finish")));
                // After a 202 or a 409 the record fetched below decides what happens next.
                if (answer.status != 202 && answer.status != 409)
                    throw PartUploadFailed(PartUploadProblem::unavailable,
                                           QStringLiteral("finish ") + QString::number(answer.status));
            }
            co_await tasks_.run(mx::sleepOn(clock_, kPoll));
        }
        const auto answer = co_await steady(run, request("GET", QStringLiteral("/uploads/") + segment(run.id)));
        auto next = answer.status == 200 ? recordOf(answer) : std::nullopt;
        if (!next) throw PartUploadFailed(PartUploadProblem::unavailable, QStringLiteral("no upload record"));
        record = std::move(*next);
    }
}

// Cancellation must pass through, so that the task really ends; any other failure is dropped.
QCoro::Task<void> PartUploader::abandon(mx::HttpRequest call) {
    try {
        auto sending = http().send(std::move(call));
        co_await tasks_.run(std::move(sending));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
    }
}

QCoro::Task<QString> PartUploader::upload(PartSource& source, QString type, QString name, Progress onProgress,
                                          QString key, StopTest stopped) {
    Run run{source};
    run.size = source.length();
    run.onProgress = std::move(onProgress);
    run.stopped = std::move(stopped);
    run.lastUseful = clock_.now();
    // Failures are held here so that source.close() runs on success and failure alike before they
    // are rethrown.
    std::exception_ptr failure;
    QString uri;
    try {
        std::optional<PartUploadRecord> record;
        if (auto kept = resumeIdOf(key)) {
            const auto answer = co_await steady(run, request("GET", QStringLiteral("/uploads/") + segment(*kept)));
            auto found = answer.status == 200 ? recordOf(answer) : std::nullopt;
            // An id whose record is gone, unreadable or failed is dropped, and a new upload is
            // created below.
            if (found && found->state != QLatin1String("failed")) record = std::move(found);
            else resumeIds_.erase(key);
        }
        if (!record) {
            auto create = request("POST", QStringLiteral("/uploads"));
            create.headers.emplace_back("content-type", "application/json");
            const nlohmann::json body = {{"size", run.size}, {"name", name.toStdString()}, {"type", type.toStdString()}};
            create.body = QByteArray::fromStdString(body.dump());
            const auto answer = co_await steady(run, std::move(create));
            switch (answer.status) {
            case 201:
                record = recordOf(answer);
                if (!record) throw PartUploadFailed(PartUploadProblem::unavailable, QStringLiteral("no upload record"));
                break;
            case 413: throw PartUploadFailed(PartUploadProblem::tooLarge);
            // A 429 that arrives here carries "too_many", since steady() has already waited out
            // the plain ones.
            case 429: case 507: throw PartUploadFailed(PartUploadProblem::busy);
            default:
                throw PartUploadFailed(PartUploadProblem::unavailable,
                                       QStringLiteral("create ") + QString::number(answer.status));
            }
        }
        // Stored before any part is sent, so an upload that breaks off midway can be continued
        // under its key.
        resumeIds_[key] = record->id;
        run.id = record->id;
        run.deadline = clock_.now().addMSecs(kDeadline.count());
        // Kept in a variable because the delete request below has to be awaited outside the
        // handler. Exceptions other than PartUploadFailed go to the outer handler and leave the id
        // in place.
        std::exception_ptr loopFailure;
        bool keep = true;
        try {
            uri = co_await loop(run, std::move(*record));
        } catch (const PartUploadFailed& f) {
            loopFailure = std::current_exception();
            keep = f.problem() == PartUploadProblem::unavailable;
        }
        if (loopFailure) {
            // A final failure ends the service's upload too; unavailable keeps it to go on later.
            if (!keep) {
                forgetId(run.id);
                co_await abandon(request("DELETE", QStringLiteral("/uploads/") + segment(run.id)));
            }
            std::rethrow_exception(loopFailure);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    source.close();
    if (failure) std::rethrow_exception(failure);
    co_return uri;
}

// Failures other than cancellation, a status other than 200 and a limit below 1 all give none.
QCoro::Task<std::optional<qint64>> PartUploader::maxSize() {
    std::optional<qint64> size;
    try {
        auto sending = http().send(request("GET", QStringLiteral("/config")));
        const mx::HttpResponse answer = co_await tasks_.run(std::move(sending));
        if (answer.status == 200)
            if (const auto value = json::parse(answer.body); value && value->is_object())
                if (const auto max = json::integer(*value, "max_size"); max && *max >= 1) size = *max;
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
    }
    co_return size;
}

} // namespace tolm
