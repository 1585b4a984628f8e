/*
 * Converts the settings record to and from its JSON text and works out whether the dark theme
 * applies at a given time. decode() starts from a record of defaults and lets each reader
 * overwrite a field only with an acceptable value, so one bad entry does not cost the others.
 * encode() writes the same keys in a fixed order, which hash() relies on. The name tables and the
 * flag table serve both directions, so a stored name or key is spelled once for reading and
 * writing.
 */
#include "data/settings.h"

#include "base/json_read.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace tolm {

using Json = nlohmann::json;

namespace {

// In these five tables a name's position is the value of its enumerator, so the order must follow
// the enum declarations in the header. The names are what is stored: renaming one makes documents
// that hold the old name fall back to the default.
constexpr std::array<const char*, 4> kThemeModes{"dark", "light", "system", "scheduled"};
constexpr std::array<const char*, 3> kLanguages{"system", "ru", "en"};
constexpr std::array<const char*, 6> kSwipes{"pin", "read", "archive", "mute", "delete", "folders"};
constexpr std::array<const char*, 4> kKeepMedia{"threeDays", "week", "month", "forever"};
constexpr std::array<const char*, 4> kCacheLimits{"gb1", "gb5", "gb20", "none"};

// The match is exact, including letter case. "light" is found at index 1 and becomes
// AppThemeMode::light; an unknown name leaves the field as it was.
template <class E, std::size_t N>
void readEnum(const Json& doc, const char* key, const std::array<const char*, N>& names, E& out) {
    const auto value = json::text(doc, key);
    if (!value) return;
    for (std::size_t i = 0; i < N; ++i)
        if (*value == QLatin1String(names[i])) {
            out = E(i);
            return;
        }
}

void readClamped(const Json& doc, const char* key, double lo, double hi, double& out) {
    if (auto v = json::number(doc, key)) out = std::clamp(*v, lo, hi) + 0.0;  // no -0.0
}

// Unlike readClamped, this ignores a value out of range and keeps the default. The bounds are
// checked on the 64-bit value, before it is narrowed to int.
void readInt(const Json& doc, const char* key, std::int64_t lo, std::int64_t hi, int& out) {
    if (auto v = json::integer(doc, key); v && *v >= lo && *v <= hi) out = int(*v);
}

template <class Accept>
void readReal(const Json& doc, const char* key, Accept accept, double& out) {
    if (auto v = json::number(doc, key); v && accept(*v)) out = *v + 0.0;  // no -0.0
}

// A missing key yields a shared null value, so callers can test the type or pass it on without a
// null check. The reference otherwise points into doc and must not outlive it.
const Json& at(const Json& doc, const char* key) {
    static const Json missing;
    const Json* v = json::member(doc, key);
    return v ? *v : missing;
}

// Accepts "en", "pt-BR" and "zh-Hant", but not "EN" or "en_US". The \z matters because $ would
// also match before a final line break.
bool validTranslateTo(const QString& code) {
    static const QRegularExpression pattern(QStringLiteral("^[a-z]{2,3}(-[A-Za-z]{2,4})?\\z"));
    return pattern.match(code).hasMatch();
}

// Decoding and encoding both loop over this table, so a boolean listed here needs no further code,
// and the order of rows is the order in the document. The two appBackground...On fields are read
// and written by hand instead.
constexpr AppSettings::Flag kFlags[] = {
    {"showOnline", &AppSettings::showOnline},
    {"stayConnected", &AppSettings::stayConnected},
    {"notificationPermissionAsked", &AppSettings::notificationPermissionAsked},
    {"batteryOffered", &AppSettings::batteryOffered},
    {"miuiLockScreenAsked", &AppSettings::miuiLockScreenAsked},
    {"fullScreenCallsAsked", &AppSettings::fullScreenCallsAsked},
    {"telegramNotifications", &AppSettings::telegramNotifications},
    {"whatsappNotifications", &AppSettings::whatsappNotifications},
    {"instagramNotifications", &AppSettings::instagramNotifications},
    {"archiveHidden", &AppSettings::archiveHidden},
    {"sendByEnter", &AppSettings::sendByEnter},
    {"largeEmoji", &AppSettings::largeEmoji},
    {"chatListThreeLines", &AppSettings::chatListThreeLines},
    {"inAppSound", &AppSettings::inAppSound},
    {"inAppPreview", &AppSettings::inAppPreview},
    {"autoplayGif", &AppSettings::autoplayGif},
    {"autoplayVideo", &AppSettings::autoplayVideo},
    {"animateStickers", &AppSettings::animateStickers},
    {"animateEmoji", &AppSettings::animateEmoji},
    {"animateSpoilers", &AppSettings::animateSpoilers},
    {"chatBlur", &AppSettings::chatBlur},
    {"trayIcon", &AppSettings::trayIcon},
    {"startMinimized", &AppSettings::startMinimized},
    {"sendByCtrlEnter", &AppSettings::sendByCtrlEnter},
    {"doubleClickReaction", &AppSettings::doubleClickReaction},
    {"flashTaskbar", &AppSettings::flashTaskbar},
    {"desktopNotifications", &AppSettings::desktopNotifications},
    {"windowsNotifications", &AppSettings::windowsNotifications},
    {"ipRevealWarning", &AppSettings::ipRevealWarning},
    {"adaptiveWide", &AppSettings::adaptiveWide},
    {"tabbedSection", &AppSettings::tabbedSection},
    {"raiseToListen", &AppSettings::raiseToListen},
};
// Adding or removing a row must be matched by this count, or the build stops.
static_assert(std::size(kFlags) == 32);

} // namespace

QString appThemeModeName(AppThemeMode v) { return QString::fromLatin1(kThemeModes[std::size_t(v)]); }
QString appLanguageName(AppLanguage v) { return QString::fromLatin1(kLanguages[std::size_t(v)]); }
QString chatSwipeName(ChatSwipe v) { return QString::fromLatin1(kSwipes[std::size_t(v)]); }
QString keepMediaName(KeepMedia v) { return QString::fromLatin1(kKeepMedia[std::size_t(v)]); }
QString cacheLimitName(CacheLimit v) { return QString::fromLatin1(kCacheLimits[std::size_t(v)]); }

std::optional<WindowBounds> WindowBounds::fromJson(const Json& value) {
    if (!value.is_array() || value.size() != 5) return std::nullopt;
    for (int i = 0; i < 4; ++i)
        if (!value[i].is_number()) return std::nullopt;
    if (!value[4].is_boolean()) return std::nullopt;
    WindowBounds b{value[0].get<double>(), value[1].get<double>(), value[2].get<double>(),
                   value[3].get<double>(), value[4].get<bool>()};
    // Left and top may be negative, as on a screen left of the main one; only the size is
    // restricted. The negated comparison would also refuse NaN.
    if (!(b.width > 0) || !(b.height > 0)) return std::nullopt;
    return b;
}

nlohmann::ordered_json WindowBounds::toJson() const {
    return nlohmann::ordered_json::array({left, top, width, height, maximized});
}

std::span<const AppSettings::Flag> AppSettings::flagTable() { return kFlags; }

AppSettings AppSettings::decode(const std::optional<QString>& text) {
    AppSettings s;
    if (!text) return s;
    const auto parsed = json::parse(*text);
    if (!parsed || !parsed->is_object()) return s;
    const Json& doc = *parsed;

    readEnum(doc, "themeMode", kThemeModes, s.themeMode);
    readEnum(doc, "language", kLanguages, s.language);
    readEnum(doc, "chatSwipe", kSwipes, s.chatSwipe);
    readEnum(doc, "keepMedia", kKeepMedia, s.keepMedia);
    readEnum(doc, "cacheLimit", kCacheLimits, s.cacheLimit);
    // An unknown period name keeps the default through value_or.
    if (auto name = json::text(doc, "ratesPeriod"))
        s.ratesPeriod = ratePeriodByName(*name).value_or(s.ratesPeriod);

    readClamped(doc, "messageTextSize", 12, 30, s.messageTextSize);
    readClamped(doc, "bubbleRadius", 0, 17, s.bubbleRadius);

    // Minutes of the day run from 0 to 1439, which is 23:59.
    readInt(doc, "nightFrom", 0, 1439, s.nightFrom);
    readInt(doc, "nightTo", 0, 1439, s.nightTo);
    readInt(doc, "powerSaverLevel", 0, 100, s.powerSaverLevel);
    // The default 0, meaning follow the system, lies outside this range. A stored 0 is thus
    // ignored, and the field keeps its 0 all the same.
    readInt(doc, "interfaceScale", 50, 300, s.interfaceScale);
    readInt(doc, "translateHintsShown", 0, INT32_MAX, s.translateHintsShown);

    for (const auto& flag : kFlags)
        if (auto v = json::boolean(doc, flag.key)) s.*flag.field = *v;

    // Once "notify" is there, the old flags are not consulted. encode() writes only the new form,
    // so an old document is converted the next time it is saved.
    if (json::member(doc, "notify")) {
        s.notify = NotifyRules::fromJson(at(doc, "notify"));
    } else {
        // Documents written before per-kind rules carried three global flags.
        s.notify = NotifyRules::uniform(json::boolean(doc, "notifications").value_or(true),
                                        json::boolean(doc, "notificationPreview").value_or(true),
                                        json::boolean(doc, "notificationSound").value_or(true));
    }
    s.autoDownload = AutoDownload::fromJson(at(doc, "autoDownload"));

    // Only the first two elements are looked at, and an unusable one is not replaced by a later
    // one: [0, 3600, 7200] yields just 3600 seconds.
    if (const Json& periods = at(doc, "mutePeriods"); periods.is_array()) {
        for (std::size_t i = 0; i < periods.size() && i < 2; ++i)
            if (auto secs = json::integer(periods[i]); secs && *secs >= 1)
                s.mutePeriods.push_back(std::chrono::seconds(*secs));
    }

    s.wallpaperLight = Wallpaper::fromJson(at(doc, "wallpaperLight"));
    s.wallpaperDark = Wallpaper::fromJson(at(doc, "wallpaperDark"));
    s.appBackgroundLight = Wallpaper::fromJson(at(doc, "appBackgroundLight"));
    s.appBackgroundDark = Wallpaper::fromJson(at(doc, "appBackgroundDark"));
    s.appBackgroundLightOn = json::boolean(doc, "appBackgroundLightOn").value_or(false);
    s.appBackgroundDarkOn = json::boolean(doc, "appBackgroundDarkOn").value_or(false);

    // The lambdas hold each field's range. A ratio of exactly 1 is refused, for instance, and the
    // default 5/14 stays.
    readReal(doc, "desktopListRatio", [](double v) { return v >= 0 && v < 1; }, s.desktopListRatio);
    readReal(doc, "thirdColumnWidth", [](double v) { return v >= 0; }, s.thirdColumnWidth);
    readReal(doc, "thirdExtendedBy", [](double v) { return v >= -1; }, s.thirdExtendedBy);
    readReal(doc, "voiceSpeed", [](double v) { return v >= 0.2 && v <= 2.5; }, s.voiceSpeed);

    // Lower-casing before the insert makes "EXE" and "exe" one entry. Elements that are empty or
    // not strings are skipped one by one.
    if (const Json& list = at(doc, "noWarningExtensions"); list.is_array())
        for (const auto& e : list)
            if (e.is_string() && !e.get_ref<const std::string&>().empty())
                s.noWarningExtensions.insert(json::qstr(e.get<std::string>()).toLower());

    s.windowBounds = WindowBounds::fromJson(at(doc, "windowBounds"));

    // The size counts UTF-16 units, not visible characters: the default thumbs-up alone takes two
    // of the 16.
    if (auto q = json::text(doc, "quickReaction"); q && !q->isEmpty() && q->size() <= 16)
        s.quickReaction = *q;
    if (auto t = json::text(doc, "translateTo"); t && validTranslateTo(*t)) s.translateTo = *t;
    return s;
}

// Each key must match the one decode() reads, or the field silently returns to its default after a
// restart. The ordered JSON type keeps the keys in the sequence of these lines.
QString AppSettings::encode() const {
    nlohmann::ordered_json doc;
    doc["themeMode"] = appThemeModeName(themeMode).toStdString();
    doc["language"] = appLanguageName(language).toStdString();
    doc["messageTextSize"] = messageTextSize;
    doc["bubbleRadius"] = bubbleRadius;
    doc["nightFrom"] = nightFrom;
    doc["nightTo"] = nightTo;
    doc["chatSwipe"] = chatSwipeName(chatSwipe).toStdString();
    doc["keepMedia"] = keepMediaName(keepMedia).toStdString();
    doc["cacheLimit"] = cacheLimitName(cacheLimit).toStdString();
    doc["autoDownload"] = autoDownload.toJson();
    doc["powerSaverLevel"] = powerSaverLevel;
    auto periods = nlohmann::ordered_json::array();
    // Periods are held in milliseconds but stored as whole seconds, the unit decode() expects.
    // 90000 ms is written as 90; a period under one second becomes 0 and is dropped on reading.
    for (auto p : mutePeriods)
        periods.push_back(std::chrono::duration_cast<std::chrono::seconds>(p).count());
    doc["mutePeriods"] = periods;
    doc["notify"] = notify.toJson();
    doc["wallpaperLight"] = wallpaperLight.toJson();
    doc["wallpaperDark"] = wallpaperDark.toJson();
    doc["appBackgroundLight"] = appBackgroundLight.toJson();
    doc["appBackgroundDark"] = appBackgroundDark.toJson();
    doc["appBackgroundLightOn"] = appBackgroundLightOn;
    doc["appBackgroundDarkOn"] = appBackgroundDarkOn;
    doc["desktopListRatio"] = desktopListRatio;
    auto extensions = nlohmann::ordered_json::array();
    for (const auto& e : noWarningExtensions) extensions.push_back(e.toStdString());
    doc["noWarningExtensions"] = extensions;
    // Without saved bounds the key is left out, and decode() turns its absence back into none.
    if (windowBounds) doc["windowBounds"] = windowBounds->toJson();
    doc["thirdColumnWidth"] = thirdColumnWidth;
    doc["thirdExtendedBy"] = thirdExtendedBy;
    doc["interfaceScale"] = interfaceScale;
    doc["quickReaction"] = quickReaction.toStdString();
    doc["translateTo"] = translateTo.toStdString();
    doc["translateHintsShown"] = translateHintsShown;
    doc["ratesPeriod"] = ratePeriodName(ratesPeriod).toStdString();
    doc["voiceSpeed"] = voiceSpeed;
    for (const auto& flag : kFlags) doc[flag.key] = this->*flag.field;
    return QString::fromStdString(doc.dump());
}

// Each call encodes the whole record, so its cost grows with the document.
std::size_t AppSettings::hash() const {
    // Equal records encode alike (extensions are written sorted), so the text
    // serves as the hash input.
    return std::size_t(qHash(encode()));
}

// The time and the night bounds matter only in scheduled mode; the other modes return before they
// are used.
std::optional<bool> AppSettings::darkAt(const QDateTime& time) const {
    switch (themeMode) {
    case AppThemeMode::dark: return true;
    case AppThemeMode::light: return false;
    case AppThemeMode::system: return std::nullopt;
    case AppThemeMode::scheduled: break;
    }
    return isNightAt(time, nightFrom, nightTo);
}

bool isNightAt(const QDateTime& time, int from, int to) {
    const QTime t = time.time();
    const int m = t.hour() * 60 + t.minute();
    // This test must come first: with equal bounds the next line would be true for each minute and
    // make the whole day night.
    if (from == to) return false;
    // The night spans midnight here, so either side of it counts. With 1320 and 480, 23:00 (1380)
    // and 07:59 (479) are night, while 08:00 (480) is not, since the end is exclusive.
    if (from >= to) return m >= from || m < to;
    return from <= m && m < to;
}

} // namespace tolm
