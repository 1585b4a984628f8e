/*
 * Turns the settings, the system's languages and the current time into the locale and theme mode
 * of the root view. The functions are plain lookups that take what they need as arguments; the
 * providers follow the settings, and the night provider adds a repeating timer while a schedule is
 * set.
 */
#include "app/root_view.h"

#include "data/settings_controller.h"

#include "base/clock.h"
#include "data/preference_stores.h"
#include "data/providers.h"
#include "data/settings.h"

#include <memory>
#include <optional>
#include <utility>

namespace tolm {

const std::vector<QLocale>& supportedAppLocales() {
    static const std::vector<QLocale> locales{QLocale(QLocale::Russian), QLocale(QLocale::English)};
    return locales;
}

QString languageCodeOf(const QString& tag) {
    // Cuts at either separator, then lowers the case: "iw_IL" has no hyphen, becomes "iw" at the
    // underscore, and the table turns it into "he".
    QString code = tag.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
    static const std::pair<const char*, const char*> deprecated[] = {
        {"iw", "he"}, {"in", "id"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}};
    for (const auto& [old, now] : deprecated)
        if (code == QLatin1String(old)) return QString::fromLatin1(now);
    return code;
}

QLocale appLocaleFor(const QStringList& preferredLocales) {
    // The user's order decides, not the app's: "de-DE", "en-GB", "ru-RU" gives English, because
    // German is skipped and English comes before Russian.
    for (const QString& tag : preferredLocales) {
        const QString code = languageCodeOf(tag);
        if (code == QLatin1String("ru")) return QLocale(QLocale::Russian);
        if (code == QLatin1String("en")) return QLocale(QLocale::English);
    }
    return supportedAppLocales().front();
}

void applyAppLocale(const QLocale& locale) {
    if (QLocale() != locale) QLocale::setDefault(locale);
}

QLocale localeForSetting(const AppSettings& settings, const QStringList& systemLanguages) {
    switch (settings.language) {
    case AppLanguage::ru: return QLocale(QLocale::Russian);
    case AppLanguage::en: return QLocale(QLocale::English);
    case AppLanguage::system: break;
    }
    return appLocaleFor(systemLanguages);
}

ThemeMode themeModeOf(const AppSettings& settings, const QDateTime& now) {
    const auto dark = settings.darkAt(now);
    // Empty means follow the system and differs from false, which means light.
    if (!dark) return ThemeMode::system;
    return *dark ? ThemeMode::dark : ThemeMode::light;
}

// The settings as they stand, so a change of theme or language shows at once.
const Provider<AppSettings> rootSettingsProvider(QStringLiteral("rootSettingsProvider"), [](Ref& ref) {
    return ref.watch(settingsProvider);
});

const StreamProvider<bool> nightProvider(QStringLiteral("nightProvider"), [](Ref& ref) {
    using Source = StreamSource<bool>;
    // Selects just the schedule's two times, so a change to some other setting, such as the
    // language, does not restart the timer.
    const auto schedule = ref.watch(select(rootSettingsProvider, [](const AppSettings& s) {
        return s.themeMode == AppThemeMode::scheduled ? std::optional(std::pair(s.nightFrom, s.nightTo))
                                                      : std::nullopt;
    }));
    if (!schedule) return Source::never();
    auto clock = ref.watch(clockProvider);
    return Source([clock, schedule](Source::OnValue onValue, Source::OnError) {
        // Starts empty, which equals neither true nor false, so the first check emits even when it
        // is day. Checks giving false, false, true emit false at 20 seconds, nothing at 40 and
        // true at 60.
        auto last = std::make_shared<std::optional<bool>>();
        std::shared_ptr<TimerHandle> timer = clock->startTimer(
            kNightCheck,
            [clock, schedule, last, onValue] {
                const bool night = isNightAt(clock->now(), schedule->first, schedule->second);
                if (*last == night) return;
                *last = night;
                onValue(night);
            },
            true);
        return Subscription([timer] { timer->cancel(); });
    });
});

} // namespace tolm
