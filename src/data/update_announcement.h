#pragma once
// An update offer announced by the update bot ("com.vantor.update").

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tolm {

struct UpdateFile {
    QString url;
    QString sha256;  // 64 hex digits
    std::int64_t size = 0;

    bool operator==(const UpdateFile&) const = default;
};

struct UpdateAnnouncement {
    QString version;  // trimmed, never empty
    std::int64_t build = 0;
    QString url;
    QString sha256;
    std::int64_t size = 0;
    std::optional<QString> intro;
    std::vector<QString> notes;
    std::optional<QString> date;
    std::optional<UpdateFile> windows;
    std::optional<UpdateFile> macos;

    bool operator==(const UpdateAnnouncement&) const = default;
};

} // namespace tolm
