#pragma once
// Named counters of the process, read by the diagnostics report.

#include <QString>

#include <cstdint>
#include <map>

namespace tolm {

class Spans {
public:
    // The one process-wide instance (UI thread).
    static Spans& shared();

    // Bumps the name's counter and answers the new count.
    std::int64_t count(const QString& name) { return ++counts_[name]; }
    std::int64_t countOf(const QString& name) const {
        auto it = counts_.find(name);
        return it == counts_.end() ? 0 : it->second;
    }

private:
    std::map<QString, std::int64_t> counts_;
};

} // namespace tolm
