#pragma once
// Plural categories of the app's two languages (CLDR rules for whole numbers).

#include <cstdint>

namespace tolm {

enum class TextLanguage { english, russian };

enum class PluralCategory { zero, one, two, few, many, other };

// The CLDR category of a whole count. Negative counts use their absolute
// value, as CLDR does. English: one for 1, other otherwise. Russian: one for
// n%10 == 1 except n%100 == 11; few for n%10 in 2..4 except n%100 in 12..14;
// many for everything else (other is only for fractions, which never occur).
PluralCategory pluralCategory(TextLanguage language, std::int64_t count);

const char* pluralCategoryName(PluralCategory category);

}  // namespace tolm
