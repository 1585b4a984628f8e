#pragma once
// The benchmark process's own memory, as Linux counts it.
#include <QFile>

#include <fstream>
#include <string>

namespace tolm::bench {

// A field of /proc/self/status (VmRSS: resident now, VmHWM: its high-water
// mark), in MB; 0 where there is none.
inline double statusMb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
    return 0;
}

// Starts a new high-water mark at the current resident size.
inline void resetPeakRss() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

} // namespace tolm::bench
