#pragma once
// Upkeep of cache folders: mark a cached file as used, empty a folder, and
// trim one by age and total size, least recently used first. File-system
// failures are ignored: a file that cannot go stays.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>

namespace tolm {

// Sets the file's modification time to now, at most once a day.
void markUsed(const QString& file, const QDateTime& now);
// Deletes every entry of the folder (not below) except the kept paths.
void clearDirectory(const QString& folder, const QStringList& keep = {});
// Deletes files below the folder older than maxAge, then the least recently
// used until the total is within maxBytes; a ".part" file touched within a
// day is a download in progress and stays. Answers the bytes removed.
std::int64_t trimDirectory(const QString& folder, std::optional<std::chrono::milliseconds> maxAge,
                           std::optional<std::int64_t> maxBytes, const QDateTime& now);

} // namespace tolm
