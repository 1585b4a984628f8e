#pragma once
// The hosts the app talks to, as settings a person can change without a new
// build. Each is taken, first found wins, from the environment
//   TOLM_HOMESERVER_URI, TOLM_SERVER_NAME, TOLM_CHAT_HOST, TOLM_SIGN_IN_HOST, TOLM_GIF_HOST,
//   TOLM_MAP_TILE_HOST, TOLM_TRANSLATE_HOST, TOLM_TELEGRAM_MEDIA_SERVER
// then from "hosts.json" in the app's config folder
//   {"homeserver": "https://matrix.example.org", "server_name": "example.org",
//    "chat_host": "https://chat.example.org", "sign_in_host": "id.example.org",
//    "gif_host": "https://gifs.example.org", "map_tile_host": "https://tile.openstreetmap.org",
//    "translate_host": "https://translate.googleapis.com", "telegram_media_server": "tg.example.org"}
// then from the build's settings (data/deployment.h). A file that is not a
// JSON object is ignored as a whole; a value that is not valid is ignored on
// its own. Either way the reason is returned so that it reaches the error log.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tolm {

struct HostSettings {
    QUrl homeserverUri;  // http(s) base address of the home server
    QString serverName;  // the domain part of Matrix ids
    QUrl chatHost;       // http(s) base address of the service's own APIs
    QString signInHost;  // host[:port] of the browser sign-in page
    // http(s) base address of the GIF service, its API under /api/v1 and its
    // media on the same host; none: the service's own hosts.
    QUrl gifHost;
    // http(s) base address of the map tile server (tiles at /z/x/y.png).
    QUrl mapTileHost = QUrl(QStringLiteral("https://tile.openstreetmap.org"));
    // http(s) base address of the public web translation endpoint
    // (/translate_a/single), asked without credentials.
    QUrl translateHost = QUrl(QStringLiteral("https://translate.googleapis.com"));
    // The server name under which the service keeps media fetched from
    // Telegram; its videos stream like the own server's. Empty: none.
    QString telegramMediaServer;

    bool operator==(const HostSettings&) const = default;
};

struct HostSettingsRead {
    HostSettings hosts;
    QStringList problems;  // one line each, no secrets: hosts are not secret
};

inline constexpr const char* kHostsFileName = "hosts.json";

// The layered reading described above; never throws. file is the content of
// hosts.json, none when there is no such file.
HostSettingsRead readHostSettings(const HostSettings& defaults, const std::optional<QByteArray>& file,
                                  const QProcessEnvironment& environment);

// hosts.json in folder: none when it does not exist; a problem when it exists
// but cannot be read.
std::optional<QByteArray> readHostsFile(const QString& folder, QStringList& problems);

// Whether text is a sign-in host: a host name or address with an optional
// port, nothing else.
bool isSignInHost(const QString& text);

// The hosts of this run: the build's until setActiveHosts, set once at start.
// Their GIF host, when set, becomes the GIF media hosts (content/gif_media_hosts.h).
HostSettings activeHosts();
void setActiveHosts(HostSettings hosts);

} // namespace tolm
