/*
 * Reads update offers out of message content, picks the newest one for a platform and compares it
 * with the installed release. trustedUpdate checks the sender first and then reads the fields
 * through small helpers that answer none for a missing or misshapen value, so one test per field
 * is enough. newestUpdate relies on fileFor to pass over offers the platform cannot use. Nothing
 * is downloaded here.
 */
#include "data/update_offer.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <cmath>

namespace tolm {

using Json = nlohmann::json;

namespace {

// Null for a missing key as well as for a value that is no object. The pointer leads into object
// and is good only as long as that lives.
const Json* offerMember(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<QString> offerString(const Json& object, const char* key) {
    const Json* v = offerMember(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

// A JSON integer, or a real whose value is integral.
std::optional<std::int64_t> offerWhole(const Json& object, const char* key) {
    const Json* v = offerMember(object, key);
    if (!v) return std::nullopt;
    if (v->is_number_integer()) {
        // An unsigned value above INT64_MAX would turn negative in the conversion below.
        if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return std::nullopt;
        return v->get<std::int64_t>();
    }
    if (v->is_number_float()) {
        const double d = v->get<double>();
        // The bound lies just under 2^53, up to which a double holds every whole number exactly.
        // 5.0 gives 5, while 5.5 gives none.
        if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9.0e15) return std::nullopt;
        return std::int64_t(d);
    }
    return std::nullopt;
}

std::optional<QString> offerDigest(const Json& object) {
    // \z matches only at the very end; $ would also accept a line break after the 64 digits.
    static const QRegularExpression shape(QStringLiteral("\\A[0-9A-Fa-f]{64}\\z"));
    auto d = offerString(object, "sha256");
    if (!d || !shape.match(*d).hasMatch()) return std::nullopt;
    return d->toLower();
}

std::optional<UpdateFile> offerFileOf(const Json& object, const QString& chatHost) {
    auto url = offerString(object, "url");
    auto sha = offerDigest(object);
    auto size = offerWhole(object, "size");
    // A file is taken whole or not at all. A size of exactly kMaxUpdateSize still passes, 0 does
    // not.
    if (!url || !isUpdateAddress(*url, chatHost) || !sha || !size || *size <= 0 || *size > kMaxUpdateSize)
        return std::nullopt;
    return UpdateFile{url->trimmed(), *sha, *size};
}

std::optional<std::vector<std::int64_t>> offerVersionNumbers(const QString& text) {
    // Only the leading dotted digits count: "2.1.64-beta" gives 2, 1, 64, while "v2.1" gives none.
    static const QRegularExpression lead(QStringLiteral("\\A\\d+(\\.\\d+)*"));
    const auto m = lead.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    std::vector<std::int64_t> out;
    for (const QString& part : m.captured(0).split(u'.')) {
        bool ok = false;
        const qlonglong n = part.toLongLong(&ok);
        // The part holds digits only, so the conversion fails just on overflow; such a number then
        // ranks as the largest.
        out.push_back(ok ? n : INT64_MAX);
    }
    return out;
}

} // namespace

UpdateFile apkOf(const UpdateAnnouncement& a) { return {a.url, a.sha256, a.size}; }

std::optional<UpdateFile> fileFor(const UpdateAnnouncement& a, UpdatePlatform platform) {
    switch (platform) {
    case UpdatePlatform::macos: return a.macos;
    case UpdatePlatform::windows: return a.windows;
    case UpdatePlatform::android: return apkOf(a);
    case UpdatePlatform::linuxDesktop: break;
    }
    return std::nullopt;
}

InstalledApp InstalledApp::current() {
    bool ok = false;
    const qlonglong build = QStringLiteral("112").toLongLong(&ok);
    return {QStringLiteral("2.1.64"), ok ? build : 0};
}

QString updateBotOf(const QString& serverName) {
    // An empty server name gives an empty id, with which trustedUpdate refuses every sender.
    return serverName.isEmpty() ? QString() : QStringLiteral("@vantor=update:") + serverName;
}

bool isUpdateAddress(const QString& url, const QString& chatHost) {
    // Without this, an address that has no host would equal an empty chatHost.
    if (chatHost.isEmpty()) return false;
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    // QUrl gives the host in lower case, so chatHost is lowered to match. port(443) answers 443
    // when the address names no port: a plain address and one with :443 pass, one with :8443
    // fails.
    return u.isValid() && u.scheme() == QStringLiteral("https") && u.host() == chatHost.toLower() &&
           u.userInfo().isEmpty() && u.port(443) == 443;
}

std::optional<UpdateAnnouncement> trustedUpdate(const QString& sender, const nlohmann::json& content,
                                                const UpdateSource& source) {
    try {
        if (source.botUserId.isEmpty() || sender != source.botUserId) return std::nullopt;
        const Json* offer = offerMember(content, "com.vantor.update");
        if (!offer || !offer->is_object()) return std::nullopt;
        const auto version = offerString(*offer, "version");
        const auto build = offerWhole(*offer, "build");
        // The phone file's fields sit at the top level of the offer. They are required for every
        // platform: without a sound phone file the offer is dropped, even if its Windows file is
        // good.
        const auto apk = offerFileOf(*offer, source.chatHost);
        if (!version || version->trimmed().isEmpty() || !build || *build <= 0 || !apk) return std::nullopt;
        UpdateAnnouncement a;
        a.version = version->trimmed();
        a.build = *build;
        a.url = apk->url;
        a.sha256 = apk->sha256;
        a.size = apk->size;
        if (auto intro = offerString(*offer, "intro"); intro && !intro->trimmed().isEmpty()) a.intro = intro->trimmed();
        // Entries that are blank or no strings are skipped and do not spoil the offer.
        if (const Json* notes = offerMember(*offer, "notes"); notes && notes->is_array())
            for (const Json& n : *notes)
                if (n.is_string())
                    if (const QString t = QString::fromStdString(n.get<std::string>()).trimmed(); !t.isEmpty())
                        a.notes.push_back(t);
        if (auto date = offerString(*offer, "date"); date && !date->isEmpty()) a.date = *date;
        // An unsound desktop file only leaves its own field empty; the rest of the offer stands.
        if (const Json* w = offerMember(*offer, "windows"); w && w->is_object()) a.windows = offerFileOf(*w, source.chatHost);
        if (const Json* m = offerMember(*offer, "macos"); m && m->is_object()) a.macos = offerFileOf(*m, source.chatHost);
        return a;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<UpdateAnnouncement> newestUpdate(const std::vector<UpdateAnnouncement>& announcements,
                                               UpdatePlatform platform) {
    std::optional<UpdateAnnouncement> best;
    for (const UpdateAnnouncement& a : announcements) {
        // Filtered before builds are compared, so that build 114 without a Windows file does not
        // hide build 113 that has one. On equal builds the earlier entry stays.
        if (!fileFor(a, platform)) continue;
        if (!best || a.build > best->build) best = a;
    }
    return best;
}

int compareVersions(const QString& a, const QString& b) {
    const auto x = offerVersionNumbers(a);
    const auto y = offerVersionNumbers(b);
    // A text without leading numbers ranks below any that has them, and two such texts are equal.
    if (!x && !y) return 0;
    if (!x) return -1;
    if (!y) return 1;
    const std::size_t n = std::max(x->size(), y->size());
    for (std::size_t i = 0; i < n; ++i) {
        // Missing parts count as 0, so "2.1" equals "2.1.0". Parts compare as numbers: "2.1.64" is
        // above "2.1.9".
        const std::int64_t p = i < x->size() ? (*x)[i] : 0;
        const std::int64_t q = i < y->size() ? (*y)[i] : 0;
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

bool isNewerThanInstalled(const UpdateAnnouncement& announcement, const InstalledApp& installed) {
    // An installed build below 1 counts as unknown, and the version texts decide. Otherwise the
    // build alone does: with 112 installed, 113 is newer whatever its version says.
    if (installed.build < 1) return compareVersions(announcement.version, installed.version) == 1;
    return installed.build < announcement.build;
}

} // namespace tolm
