#pragma once
// The user's whole configuration as one value record, stored as one JSON
// document under the preference key "settings". Reading is tolerant: a field
// that is missing, of the wrong type or out of range takes its default, and a
// document that is not a JSON object yields the defaults whole.

#include "data/auto_download.h"
#include "data/notify_rules.h"
#include "data/rates.h"
#include "data/wallpaper.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace tolm {

enum class AppThemeMode { dark, light, system, scheduled };
enum class AppLanguage { system, ru, en };
enum class ChatSwipe { pin, read, archive, mute, delete_, folders };
enum class KeepMedia { threeDays, week, month, forever };
enum class CacheLimit { gb1, gb5, gb20, none };

QString appThemeModeName(AppThemeMode v);
QString appLanguageName(AppLanguage v);
QString chatSwipeName(ChatSwipe v);
QString keepMediaName(KeepMedia v);
QString cacheLimitName(CacheLimit v);

// The saved desktop window rectangle; JSON [left, top, width, height, maximized].
struct WindowBounds {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool maximized = false;

    bool operator==(const WindowBounds&) const = default;

    // None unless exactly four numbers and a boolean with width and height above 0.
    static std::optional<WindowBounds> fromJson(const nlohmann::json& value);
    nlohmann::ordered_json toJson() const;
};

struct AppSettings {
    AppThemeMode themeMode = AppThemeMode::dark;
    AppLanguage language = AppLanguage::system;
    double messageTextSize = 16.0;  // 12..30
    double bubbleRadius = 17.0;     // 0..17
    int nightFrom = 1320;           // minute of the day the scheduled dark theme starts
    int nightTo = 480;              // and ends
    bool showOnline = true;
    NotifyRules notify;
    bool stayConnected = true;
    bool notificationPermissionAsked = false;
    bool batteryOffered = false;
    bool miuiLockScreenAsked = false;
    bool fullScreenCallsAsked = false;
    bool telegramNotifications = true;
    bool whatsappNotifications = true;
    bool instagramNotifications = true;
    bool archiveHidden = false;
    ChatSwipe chatSwipe = ChatSwipe::archive;
    KeepMedia keepMedia = KeepMedia::forever;
    CacheLimit cacheLimit = CacheLimit::none;
    bool sendByEnter = false;
    bool largeEmoji = true;
    bool chatListThreeLines = false;
    bool inAppSound = true;
    bool inAppPreview = true;
    AutoDownload autoDownload;
    bool autoplayGif = true;
    bool autoplayVideo = true;
    int powerSaverLevel = 10;  // battery percent 0..100
    std::vector<std::chrono::milliseconds> mutePeriods;
    bool animateStickers = true;
    bool animateEmoji = true;
    bool animateSpoilers = true;
    bool chatBlur = true;
    Wallpaper wallpaperLight;
    Wallpaper wallpaperDark;
    Wallpaper appBackgroundLight;
    Wallpaper appBackgroundDark;
    bool appBackgroundLightOn = false;
    bool appBackgroundDarkOn = false;
    double desktopListRatio = 5.0 / 14.0;  // 0 <= value < 1
    bool trayIcon = true;
    bool startMinimized = false;
    bool sendByCtrlEnter = false;
    bool doubleClickReaction = false;
    bool flashTaskbar = true;
    bool desktopNotifications = true;
    bool windowsNotifications = false;
    std::set<QString> noWarningExtensions;  // lower-cased
    bool ipRevealWarning = true;
    bool adaptiveWide = true;  // kept and written back; nothing reads it
    std::optional<WindowBounds> windowBounds;
    bool tabbedSection = false;
    double thirdColumnWidth = 0.0;  // >= 0
    double thirdExtendedBy = -1.0;  // >= -1; -1 = not widened
    int interfaceScale = 0;         // percent 50..300; 0 = follow the system
    QString quickReaction = QStringLiteral("\U0001F44D");
    QString translateTo = QStringLiteral("en");
    RatePeriod ratesPeriod = RatePeriod::day;
    double voiceSpeed = 1.0;  // 0.2..2.5
    bool raiseToListen = true;
    int translateHintsShown = 0;

    bool operator==(const AppSettings&) const = default;
    std::size_t hash() const;

    // Never fails: none, text that is not JSON or a value that is not an
    // object gives the defaults.
    static AppSettings decode(const std::optional<QString>& text);
    QString encode() const;

    // A copy changed by edit; adaptiveWide is always carried over.
    template <class Edit>
    AppSettings copyWith(Edit&& edit) const {
        AppSettings copy = *this;
        edit(copy);
        copy.adaptiveWide = adaptiveWide;
        return copy;
    }

    // true dark, false light, none: follow the system.
    std::optional<bool> darkAt(const QDateTime& time) const;

    // The boolean keys, in their fixed order: key -> field.
    struct Flag {
        const char* key;
        bool AppSettings::*field;
    };
    static std::span<const Flag> flagTable();
};

// Whether the minute of the day of time lies in the night from..to, which may
// span midnight; equal bounds mean no night.
bool isNightAt(const QDateTime& time, int from, int to);

} // namespace tolm
