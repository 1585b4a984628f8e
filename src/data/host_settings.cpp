/*
 * Works out which hosts the app talks to and holds the set in use for the whole process.
 * readHostSettings() starts from the defaults and lays the valid values of the hosts file and then
 * of the environment over them, collecting a problem text for each one it refuses. The active set
 * lives in one slot behind a mutex, filled by setActiveHosts() or, failing that, with the built-in
 * hosts at the first activeHosts(). Both ways also set the GIF media hosts, so the two stay in
 * step.
 */
#include "data/host_settings.h"

#include "content/emoji_refs.h"
#include "content/gif_media_hosts.h"
#include "data/deployment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <mutex>

namespace tolm {

namespace {

// A path is allowed; user info, a query or a fragment is not.
bool isBaseAddress(const QUrl& url) {
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) &&
           !url.host().isEmpty() && url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment();
}

bool isServerName(const QString& text) {
    // \z matches only at the very end, whereas $ would also accept a closing line break.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]{1,5})?\\z"));
    return shape.match(text).hasMatch();
}

// One setting: checks a candidate and puts it in place when valid.
struct Field {
    const char* key;  // in hosts.json
    const char* variable;  // in the environment
    bool (*valid)(const QString&);
    void (*store)(HostSettings&, const QString&);
};

bool validBase(const QString& text) { return isBaseAddress(QUrl(text, QUrl::StrictMode)); }

// Both passes of readHostSettings() walk this table, so a new setting needs just a row here. store
// runs only after valid accepted the same text, which is why it parses the address without
// checking again.
const Field kFields[] = {
    {"homeserver", "TOLM_HOMESERVER_URI", validBase,
     [](HostSettings& h, const QString& v) { h.homeserverUri = QUrl(v, QUrl::StrictMode); }},
    {"server_name", "TOLM_SERVER_NAME", isServerName, [](HostSettings& h, const QString& v) { h.serverName = v; }},
    {"chat_host", "TOLM_CHAT_HOST", validBase,
     [](HostSettings& h, const QString& v) { h.chatHost = QUrl(v, QUrl::StrictMode); }},
    {"sign_in_host", "TOLM_SIGN_IN_HOST", isSignInHost, [](HostSettings& h, const QString& v) { h.signInHost = v; }},
    {"gif_host", "TOLM_GIF_HOST", validBase,
     [](HostSettings& h, const QString& v) { h.gifHost = QUrl(v, QUrl::StrictMode); }},
    {"map_tile_host", "TOLM_MAP_TILE_HOST", validBase,
     [](HostSettings& h, const QString& v) { h.mapTileHost = QUrl(v, QUrl::StrictMode); }},
    {"translate_host", "TOLM_TRANSLATE_HOST", validBase,
     [](HostSettings& h, const QString& v) { h.translateHost = QUrl(v, QUrl::StrictMode); }},
    {"telegram_media_server", "TOLM_TELEGRAM_MEDIA_SERVER", isServerName,
     [](HostSettings& h, const QString& v) { h.telegramMediaServer = v; }},
};

} // namespace

bool isSignInHost(const QString& text) {
    static const QRegularExpression shape(
        QStringLiteral("^([A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?|\\[[0-9A-Fa-f:.]+\\])(:[0-9]{1,5})?\\z"));
    const auto match = shape.match(text);
    if (!match.hasMatch()) return false;
    const QString port = match.captured(2);
    // Five digits can still be too large, so the number is checked too: mid(1) drops the colon,
    // ":65535" passes and ":70000" does not.
    return port.isEmpty() || port.mid(1).toInt() <= 65535;
}

HostSettingsRead readHostSettings(const HostSettings& defaults, const std::optional<QByteArray>& file,
                                  const QProcessEnvironment& environment) {
    HostSettingsRead read{defaults, {}};
    const QString fileName = QString::fromLatin1(kHostsFileName);

    if (file) {
        // With exceptions switched off, broken JSON comes back as a discarded value.
        nlohmann::json doc = nlohmann::json::parse(file->begin(), file->end(), nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
            read.problems << QStringLiteral("%1 is not a JSON object; the built-in hosts are used").arg(fileName);
        } else {
            for (const Field& f : kFields) {
                const auto it = doc.find(f.key);
                if (it == doc.end()) continue;
                // A value that is not text must not reach get<std::string>(), which would throw;
                // it is reported as not valid instead.
                const QString value = it->is_string() ? QString::fromStdString(it->get<std::string>()).trimmed() : QString();
                if (!it->is_string() || !f.valid(value)) {
                    read.problems << QStringLiteral("%1: \"%2\" is not valid and is ignored").arg(fileName, QLatin1String(f.key));
                    continue;
                }
                f.store(read.hosts, value);
            }
        }
    }
    // Runs second so that a variable wins over the file. A refused variable leaves the value from
    // the file or the defaults. One that is set but empty fails its check and is reported, not
    // taken as absent.
    for (const Field& f : kFields) {
        const QString name = QLatin1String(f.variable);
        if (!environment.contains(name)) continue;
        const QString value = environment.value(name).trimmed();
        if (!f.valid(value)) {
            read.problems << QStringLiteral("%1 is not valid and is ignored").arg(name);
            continue;
        }
        f.store(read.hosts, value);
    }
    return read;
}

std::optional<QByteArray> readHostsFile(const QString& folder, QStringList& problems) {
    QFile file(QDir(folder).filePath(QString::fromLatin1(kHostsFileName)));
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        problems << QStringLiteral("%1 cannot be read: %2").arg(QString::fromLatin1(kHostsFileName), file.errorString());
        return std::nullopt;
    }
    // A hosts file is a few lines; anything bigger is not one.
    constexpr qint64 limit = 64 * 1024;
    // Asking for one byte more than the limit reveals a bigger file without reading it all: 65,536
    // bytes pass, 65,537 are refused.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit) {
        problems << QStringLiteral("%1 is too big to be a hosts file; the built-in hosts are used")
                        .arg(QString::fromLatin1(kHostsFileName));
        return std::nullopt;
    }
    return bytes;
}

namespace {

std::mutex& hostsMutex() {
    static std::mutex m;
    return m;
}

std::optional<HostSettings>& hostsSlot() {
    static std::optional<HostSettings> hosts;
    return hosts;
}

// The GIF host stands for the GIF service's built-in media hosts.
void installGifHosts(const HostSettings& hosts) {
    // The path is cut off because media hosts are matched without the API path that the GIF base
    // may carry.
    if (hosts.gifHost.isEmpty()) setGifMediaHosts(defaultGifMediaHosts());
    else setGifMediaHosts({hosts.gifHost.adjusted(QUrl::RemovePath | QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded)});
}

} // namespace

// Returns a copy made under the lock, so callers keep a steady set while another thread replaces
// it. The mutex is not recursive: nothing called while it is held may call activeHosts() again.
HostSettings activeHosts() {
    std::lock_guard lock(hostsMutex());
    if (!hostsSlot()) {
        hostsSlot() = builtHosts();
        installGifHosts(*hostsSlot());
    }
    return *hostsSlot();
}

void setActiveHosts(HostSettings hosts) {
    std::lock_guard lock(hostsMutex());
    // Must come before the move below, which empties hosts.
    installGifHosts(hosts);
    hostsSlot() = std::move(hosts);
}

} // namespace tolm
