#pragma once
// Named counters of the process, read by the diagnostics report.

#include <QString>

#include <cstdint>
#include <map>
#include <mutex>

namespace tolm {

class Spans {
public:
    // The one process-wide instance. It only counts and changes nothing any
    // account or service does, so all of them may share it; counts come
    // from any thread.
    static Spans& shared();

    // Bumps the name's counter and answers the new count.
    std::int64_t count(const QString& name) {
        std::lock_guard lock(mutex_);
        return ++counts_[name];
    }
    std::int64_t countOf(const QString& name) const {
        std::lock_guard lock(mutex_);
        auto it = counts_.find(name);
        return it == counts_.end() ? 0 : it->second;
    }

private:
    mutable std::mutex mutex_;
    std::map<QString, std::int64_t> counts_;
};

} // namespace tolm
