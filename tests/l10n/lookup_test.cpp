/*
 * Follows a locale spelling to a message table by two kinds of entrance. The strict lookup throws
 * for a language without a table, while the calls on AppLocalizations used by screens fall back to
 * English. Old language codes and odd spellings are brought to one canonical form on the way, and
 * the last two tests check that step and the choice among preferred locales on their own. The
 * widget test needs a QApplication to exist before it runs, as any QWidget does.
 */
#include "l10n/app_localizations.h"
#include "l10n/language_codes.h"
#include "qstring_printer.h"

#include <QLocale>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

using namespace tolm;

namespace {

TEST(LookupTest, SupportedLocalesByLanguageCode) {
    const std::pair<const char*, const char*> cases[] = {
        {"en", "en"},    {"en_GB", "en"}, {"en-US", "en"}, {"EN", "en"},
        {"ru", "ru"},    {"ru_RU", "ru"}, {"ru-KZ", "ru"}, {"ru_RU.UTF-8", "ru"},
    };
    for (const auto& [tag, expected] : cases) {
        // Region, separator, letter case and encoding suffix make no difference: "ru_RU.UTF-8" and
        // "ru-KZ" both end as "ru".
        const AppLocalizations table = lookupAppLocalizations(QString::fromLatin1(tag));
        EXPECT_EQ(table.localeName(), QLatin1String(expected)) << tag;
        EXPECT_TRUE(AppLocalizationsDelegate::isSupported(QString::fromLatin1(tag))) << tag;
    }
    // The language decides, not the country. The right side is a newly built table, so equality
    // cannot depend on both being one object.
    EXPECT_EQ(lookupAppLocalizations(QLocale(QLocale::Russian, QLocale::Ukraine)), AppLocalizationsRu());
    EXPECT_EQ(lookupAppLocalizations(QLocale(QLocale::English, QLocale::India)), AppLocalizationsEn());
    EXPECT_EQ(appLocalizationsSupportedLocales(), (QStringList{"en", "ru"}));
}

TEST(LookupTest, UnsupportedLanguageIsAProgrammingError) {
    // The second value is the name as the error prints it, after canonicalization: "iw-IL" is
    // reported as "he_IL" and "C" as "c".
    const std::pair<const char*, const char*> cases[] = {
        {"de", "\"de\""}, {"uk", "\"uk\""}, {"iw", "\"he\""}, {"iw-IL", "\"he_IL\""}, {"", "\"\""}, {"C", "\"c\""},
    };
    for (const auto& [tag, shown] : cases) {
        EXPECT_FALSE(AppLocalizationsDelegate::isSupported(QString::fromLatin1(tag))) << tag;
        try {
            lookupAppLocalizations(QString::fromLatin1(tag));
            // Records the failure without leaving the loop, so the remaining tags are still tried.
            ADD_FAILURE() << "no error for " << tag;
        } catch (const UnsupportedLocaleError& e) {
            const std::string expected =
                std::string("AppLocalizations.delegate failed to load unsupported locale ") + shown + ". ";
            // Only the start is compared, so the message may go on after the full stop. A shorter
            // message simply compares unequal.
            EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected);
        }
    }
    // Nothing is remembered from a failure.
    EXPECT_EQ(lookupAppLocalizations(u"ru").localeName(), "ru");
}

TEST(LookupTest, ScreensFallBackToEnglishForOtherLanguages) {
    const std::pair<const char*, const char*> cases[] = {
        {"ru_RU", "ru"}, {"ru", "ru"}, {"de", "en"}, {"de_DE", "en"}, {"uk_UA", "en"}, {"C", "en"}, {"", "en"},
        {"en_GB", "en"},
    };
    for (const auto& [tag, expected] : cases)
        EXPECT_EQ(AppLocalizations::forLanguageTag(QString::fromLatin1(tag)).localeName(), QLatin1String(expected))
            << tag;
    EXPECT_TRUE(AppLocalizations::forLocale(QLocale(QLocale::Russian)).isRussian());
    EXPECT_FALSE(AppLocalizations::forLocale(QLocale(QLocale::German)).isRussian());
}

TEST(LookupTest, WidgetsTakeTheLocaleOfTheirNearestScope) {
    QWidget root;
    root.setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    // Both children are owned through their parents and are deleted with root.
    auto* child = new QWidget(&root);
    auto* grandChild = new QWidget(child);
    EXPECT_EQ(AppLocalizations::of(grandChild).localeName(), "ru");
    EXPECT_EQ(AppLocalizations::of(grandChild).members(2), QString::fromUtf8("2 участника"));

    // An explicit locale on child cuts it off from root, and grandChild follows the nearer of the
    // two.
    child->setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(AppLocalizations::of(grandChild).localeName(), "en");
    EXPECT_EQ(AppLocalizations::of(&root).localeName(), "ru");

    // A language switch at the root reaches the widgets that follow it.
    root.setLocale(QLocale(QLocale::English));
    // Without this, child would keep its own British locale and block every change at root.
    // English is expected next either way, so the later switch to Russian is what proves the link
    // is back.
    child->unsetLocale();
    EXPECT_EQ(AppLocalizations::of(grandChild).localeName(), "en");
    root.setLocale(QLocale(QLocale::Russian));
    EXPECT_EQ(AppLocalizations::of(grandChild).localeName(), "ru");
}

TEST(LanguageCodesTest, CanonicalLanguageCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"iw", "he"},      {"in_ID", "id"}, {"ji", "yi"},   {"jw", "jv"},   {"mo-MD", "ro"}, {"drh", "khk"},
        {"yuu", "yug"},    {"RU_ru", "ru"}, {"en-Latn-GB", "en"}, {"he", "he"}, {"pt_BR.UTF-8@x", "pt"},
        {"", ""},
    };
    for (const auto& [tag, expected] : cases)
        EXPECT_EQ(canonicalLanguageCode(QString::fromLatin1(tag)), QLatin1String(expected)) << tag;
    // Unlike the language code, the tag keeps script and region, joined by underscores.
    EXPECT_EQ(canonicalLocaleTag(u"iw-IL"), "he_IL");
    EXPECT_EQ(canonicalLocaleTag(u"zh-Hant-TW"), "zh_Hant_TW");
}

TEST(LanguageCodesTest, ResolvesPreferredLocalesAgainstTheAppLocales) {
    const QStringList app{"ru", "en"};
    struct Case {
        QStringList preferred;
        const char* expected;
    };
    // The user's order wins over the app's: with de_DE, en_GB, ru the first served language is
    // English, although the app lists Russian first.
    const Case cases[] = {
        {{"en_US"}, "en"},
        {{"ru_RU", "en_US"}, "ru"},
        {{"de_DE", "en_GB", "ru"}, "en"},
        {{"de_DE", "fr"}, "ru"},  // nothing served: the first app locale
        {{}, "ru"},
        {{"uk", "ru_UA"}, "ru"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveAppLocale(c.preferred, app), QLatin1String(c.expected)) << c.preferred.join(',').toStdString();
    // With the app list reversed the fallback becomes English, so it is the list's first entry and
    // not a fixed language.
    EXPECT_EQ(resolveAppLocale({"de"}, {"en", "ru"}), "en");
}

}  // namespace
