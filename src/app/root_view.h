#pragma once
// Rules of the root view: the languages the app speaks, which one a list of
// preferred locales resolves to, the theme mode at a moment, and the night
// schedule that makes the root view look again every 20 seconds.

#include "base/registry/registry.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <chrono>
#include <vector>

namespace tolm {

struct AppSettings;

enum class ThemeMode { system, light, dark };

// Russian, then English.
const std::vector<QLocale>& supportedAppLocales();
// The first preferred locale (a BCP 47 tag such as "en-US") whose language
// the app speaks; Russian when there is none.
QLocale appLocaleFor(const QStringList& preferredLocales);
// The language code of a tag after the replacement of deprecated codes
// ("iw" -> "he", "in" -> "id", "ji" -> "yi", "jw" -> "jv", "mo" -> "ro").
QString languageCodeOf(const QString& tag);
// The locale the app shows for the language setting (system: the system's
// preferred languages through appLocaleFor).
QLocale localeForSetting(const AppSettings& settings, const QStringList& systemLanguages);
// Makes locale the one of the whole run: it becomes the default that every
// widget without a locale of its own reads (windows, menus and dialogs do not
// take their parent's, nor does a widget built before it is placed), so every
// text comes from that locale's table. The system's languages stay readable
// through QLocale::system().
void applyAppLocale(const QLocale& locale);
// dark, light or follow the system, from the settings' theme mode at now.
ThemeMode themeModeOf(const AppSettings& settings, const QDateTime& now);

// The settings as the root view reads them.
extern const Provider<AppSettings> rootSettingsProvider;

// Whether it is night now, by the settings' schedule: every 20 seconds (the
// first value 20 seconds after it starts), repeats dropped. Never emits when
// the theme mode is not scheduled.
extern const StreamProvider<bool> nightProvider;
inline constexpr std::chrono::seconds kNightCheck{20};

} // namespace tolm
