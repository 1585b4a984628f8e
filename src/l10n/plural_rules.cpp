/*
 * Maps a whole count to a plural category by arithmetic alone, with no state, and turns a category
 * into its CLDR name.
 */
#include "l10n/plural_rules.h"

namespace tolm {

PluralCategory pluralCategory(TextLanguage language, std::int64_t count) {
    // Unsigned so that the smallest int64 has an absolute value too.
    const std::uint64_t n = count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    if (language == TextLanguage::english) return n == 1 ? PluralCategory::one : PluralCategory::other;
    const std::uint64_t mod10 = n % 10;
    const std::uint64_t mod100 = n % 100;
    // The last two digits settle the exceptions: 21 leaves 1 and 21, so it is one, while 11 falls
    // through to many; 22 is few, 12 is many.
    if (mod10 == 1 && mod100 != 11) return PluralCategory::one;
    if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14)) return PluralCategory::few;
    return PluralCategory::many;
}

const char* pluralCategoryName(PluralCategory category) {
    switch (category) {
    case PluralCategory::zero: return "zero";
    case PluralCategory::one: return "one";
    case PluralCategory::two: return "two";
    case PluralCategory::few: return "few";
    case PluralCategory::many: return "many";
    case PluralCategory::other: return "other";
    }
    return "other";
}

}  // namespace tolm
