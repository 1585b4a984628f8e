#pragma once
// The process's resident set size and its peak, from the kernel's files.

#include <QString>

#include <cstdint>
#include <optional>

namespace tolm {

// Bytes, from the second field of statm (pages); none when unreadable.
std::optional<std::int64_t> currentResidentBytes(const QString& statm = QStringLiteral("/proc/self/statm"));
// Bytes, from the VmHWM line of status; none when unreadable.
std::optional<std::int64_t> peakResidentBytes(const QString& status = QStringLiteral("/proc/self/status"));

} // namespace tolm
