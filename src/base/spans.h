#pragma once
// What the process was busy with: named timing spans on the trace clock (a
// ring of the last 512) and named tallies. The send timings ask which spans
// overlapped a stall of the UI thread.

#include <QString>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace tolm {

class Spans {
public:
    using Clock = std::function<std::int64_t()>;
    static constexpr int kCapacity = 512;

    // The process's monotonic trace clock, microseconds.
    static std::int64_t traceNow();

    explicit Spans(Clock clock = traceNow) : clock_(std::move(clock)) {}

    // The one process-wide instance. Tallies come from any thread (sync and
    // push readers count too), so every call takes the lock.
    static Spans& shared();

    std::int64_t now() const { return clock_(); }

    // Bumps the name's tally without a span and answers the new tally.
    std::int64_t count(const QString& name) {
        std::lock_guard lock(mutex_);
        return ++counts_[name];
    }
    std::int64_t countOf(const QString& name) const {
        std::lock_guard lock(mutex_);
        auto it = counts_.find(name);
        return it == counts_.end() ? 0 : it->second;
    }
    std::int64_t totalOf(const QString& name) const {
        std::lock_guard lock(mutex_);
        auto it = totals_.find(name);
        return it == totals_.end() ? 0 : it->second;
    }

    // Records one finished span (trace microseconds).
    void add(const QString& name, std::int64_t start, std::int64_t duration);

    // Runs fn as a span named name; the span is kept also when fn throws,
    // and the error goes on unchanged.
    template <typename Fn>
    auto run(const QString& name, Fn&& fn) -> decltype(fn()) {
        const std::int64_t start = now();
        struct Closer {
            Spans& spans;
            const QString& name;
            std::int64_t start;
            ~Closer() { spans.add(name, start, spans.now() - start); }
        } closer{*this, name, start};
        return fn();
    }

    // Per name, the microseconds of its spans inside [from, to], largest first.
    std::vector<std::pair<QString, std::int64_t>> during(std::int64_t from, std::int64_t to) const;

    int filled() const {
        std::lock_guard lock(mutex_);
        return filled_;
    }
    int next() const {
        std::lock_guard lock(mutex_);
        return next_;
    }

private:
    Clock clock_;
    mutable std::mutex mutex_;
    std::map<QString, std::int64_t> counts_;
    std::map<QString, std::int64_t> totals_;
    std::array<QString, kCapacity> names_;
    std::array<std::int64_t, kCapacity> starts_{};
    std::array<std::int64_t, kCapacity> durations_{};
    int next_ = 0;
    int filled_ = 0;
};

} // namespace tolm
