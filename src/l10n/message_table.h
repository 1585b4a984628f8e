#pragma once
// The message table: every user-visible text of the app, in English and
// Russian, kept in one list (messages.cpp). AppLocalizations reads it; the
// l10n tests check it for missing languages, forms and placeholders.

#include "l10n/plural_rules.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace tolm::l10n {

// The texts of one message in one language. A plain message has `other`
// only. A counted message has the category forms its language needs
// (English one, other; Russian one, few, many, other) and may add forms for
// the exact counts 0, 1 and 2, which win over the category.
struct Forms {
    std::u16string_view zero;
    std::u16string_view exactOne;
    std::u16string_view two;
    std::u16string_view one;
    std::u16string_view few;
    std::u16string_view many;
    std::u16string_view other;
    bool counted = false;

    // A form only for a count of exactly 1 (a text that carries no number).
    constexpr Forms exactlyOne(std::u16string_view text) const {
        Forms f = *this;
        f.exactOne = text;
        return f;
    }
    constexpr Forms exactlyZero(std::u16string_view text) const {
        Forms f = *this;
        f.zero = text;
        return f;
    }
    constexpr Forms exactlyTwo(std::u16string_view text) const {
        Forms f = *this;
        f.two = text;
        return f;
    }

    // The text for a count: an exact-count form first, then the category's
    // form, then `other` where the category's form is missing.
    std::u16string_view pick(TextLanguage language, std::int64_t count) const;
};

// English counted forms.
constexpr Forms en(std::u16string_view one, std::u16string_view other) {
    Forms f;
    f.one = one;
    f.other = other;
    f.counted = true;
    return f;
}

// Russian counted forms, in CLDR order.
constexpr Forms ru(std::u16string_view one, std::u16string_view few, std::u16string_view many,
                   std::u16string_view other) {
    Forms f;
    f.one = one;
    f.few = few;
    f.many = many;
    f.other = other;
    f.counted = true;
    return f;
}

// A counted message whose text is the same for every count.
constexpr Forms every(std::u16string_view text) { return ru(text, text, text, text); }

struct Message {
    std::string_view key;
    Forms english;
    Forms russian;

    // A plain message: one text per language.
    constexpr Message(std::string_view k, std::u16string_view en, std::u16string_view ru) : key(k) {
        english.other = en;
        russian.other = ru;
    }
    // A counted message.
    constexpr Message(std::string_view k, Forms en, Forms ru) : key(k), english(en), russian(ru) {}

    const Forms& forms(TextLanguage language) const {
        return language == TextLanguage::russian ? russian : english;
    }
};

// Every message, in the order of messages.cpp.
std::span<const Message> allMessages();

// The message of a key, or null.
const Message* findMessage(std::string_view key);

}  // namespace tolm::l10n
