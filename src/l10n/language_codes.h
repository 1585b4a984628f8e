#pragma once
// Language codes of locale tags, and the choice of an app locale from the
// user's preferred locales.

#include <QString>
#include <QStringList>

namespace tolm {

// The language code of a tag such as "ru", "ru_RU", "en-GB" or
// "ru_RU.UTF-8": lower-cased, with a deprecated code replaced by its
// preferred value ("iw" -> "he", "in" -> "id", "mo" -> "ro", …).
QString canonicalLanguageCode(QStringView localeTag);

// The tag with its language code canonicalised and its parts joined by "_"
// ("iw-IL" -> "he_IL"); encoding and modifier suffixes are dropped.
QString canonicalLocaleTag(QStringView localeTag);

// Basic locale-list resolution against locales given by language code only:
// the first preferred locale whose language is supported gives that
// supported locale; when none matches, the first supported one.
QString resolveAppLocale(const QStringList& preferredTags, const QStringList& supportedLanguages);

}  // namespace tolm
