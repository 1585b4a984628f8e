#pragma once
// Reading update offers ("com.vantor.update"): only from the own server's
// update bot and only when every required field is sound; which download
// fits the running platform; comparison with the running release; the newest
// announcement of a chat.

#include "data/update_announcement.h"

#include <QUrl>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace tolm {

// The largest package an announcement may offer: a larger size is refused
// before anything is downloaded.
inline constexpr std::int64_t kMaxUpdateSize = std::int64_t(1) << 30;  // 1 GiB

// linuxDesktop: announcements carry no file for it, so nothing is offered.
enum class UpdatePlatform { android, windows, macos, linuxDesktop };

// The top-level (phone) file.
UpdateFile apkOf(const UpdateAnnouncement& announcement);
// The file for platform: the macOS or Windows file when present; the phone
// file always; none for Linux.
std::optional<UpdateFile> fileFor(const UpdateAnnouncement& announcement, UpdatePlatform platform);

struct InstalledApp {
    QString version;
    std::int64_t build = 0;

    bool operator==(const InstalledApp&) const = default;
    // The running release.
    static InstalledApp current();
};

// Where announcements may come from and point to.
struct UpdateSource {
    QString botUserId;  // exact Matrix id of the update bot
    QString chatHost;   // the only host downloads may come from
};

// The update bot of a server: "@vantor=update:" + serverName.
QString updateBotOf(const QString& serverName);

// The announcement in content, when sender is the update bot and every
// required field passes; never throws.
std::optional<UpdateAnnouncement> trustedUpdate(const QString& sender, const nlohmann::json& content,
                                                const UpdateSource& source);
// https, the chat host, no user info, port 443.
bool isUpdateAddress(const QString& url, const QString& chatHost);

std::optional<UpdateAnnouncement> newestUpdate(const std::vector<UpdateAnnouncement>& announcements,
                                               UpdatePlatform platform);
int compareVersions(const QString& a, const QString& b);
bool isNewerThanInstalled(const UpdateAnnouncement& announcement, const InstalledApp& installed);

} // namespace tolm
