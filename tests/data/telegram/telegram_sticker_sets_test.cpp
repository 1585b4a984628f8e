// The Telegram bridge's sticker-set answers: each field read tolerantly
// (malformed elements skipped, never an error), several accounts merged
// without repeating a set, and the sets offered for the sticker panel in
// their order: favourites, recents, the rest, emoji sets left out. Also the
// emoji groups' reader.

#include "data/telegram/telegram_sticker_sets.h"

#include <QSet>

#include <gtest/gtest.h>

namespace tolm {
namespace {

using nlohmann::json;

// The defaults match what the reader falls back to, so naming a set alone states that its other
// fields were absent or unusable.
TelegramStickerSet set(const char* name, const char* title = "", std::int64_t count = 0, bool emoji = false,
                       bool official = false) {
    return TelegramStickerSet{QString::fromUtf8(name), QString::fromUtf8(title), count, emoji, official};
}

// Reduces sets to their names in order, for tests about selection and sequence where the other
// fields do not matter.
std::vector<QString> names(const std::vector<TelegramStickerSet>& sets) {
    std::vector<QString> out;
    for (const auto& s : sets) out.push_back(s.name);
    return out;
}

std::vector<QString> qs(std::initializer_list<const char*> list) {
    std::vector<QString> out;
    for (const char* s : list) out.push_back(QString::fromUtf8(s));
    return out;
}

// A set needs a non-empty text name; without it the element is skipped. Other fields fall back
// alone, so a count that is text, fractional or past 64 bits becomes 0, and a flag must be a real
// true.
TEST(TelegramStickerSetsTest, ReadsEachInstalledSetTolerantly) {
    struct Case {
        const char* what;
        json element;
        // Empty when the element is to be left out.
        std::optional<TelegramStickerSet> read;
    };
    const std::vector<Case> cases = {
        {"every field", {{"name", "Cats"}, {"title", "Cats!"}, {"count", 12}, {"emoji", false}, {"official", true}},
         set("Cats", "Cats!", 12, false, true)},
        {"name alone", {{"name", "Dogs"}}, set("Dogs")},
        {"an emoji set", {{"name", "Faces"}, {"emoji", true}}, set("Faces", "", 0, true)},
        {"a title of the wrong type", {{"name", "A"}, {"title", 7}}, set("A")},
        {"a count that is text", {{"name", "A"}, {"count", "12"}}, set("A")},
        {"a count with a fraction", {{"name", "A"}, {"count", 2.5}}, set("A")},
        {"a count past 64 bits", {{"name", "A"}, {"count", 18446744073709551615ull}}, set("A")},
        {"flags that are only truthy", {{"name", "A"}, {"emoji", 1}, {"official", "true"}}, set("A")},
        {"no name", {{"title", "T"}}, std::nullopt},
        {"an empty name", {{"name", ""}}, std::nullopt},
        {"a name of the wrong type", {{"name", 5}}, std::nullopt},
        {"not an object", "Cats", std::nullopt},
        {"null", nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The element is the only one in its list, so a skipped element shows up as an empty list.
        const auto sets = TelegramStickerSets::fromJson({{"installed", json::array({c.element})}});
        if (c.read) {
            ASSERT_EQ(sets.installed.size(), 1u);
            EXPECT_EQ(sets.installed[0], *c.read);
        } else {
            EXPECT_TRUE(sets.installed.empty());
        }
    }
}

// Reading has no failure result: an answer of the wrong type gives the same empty lists and unset
// flag as an empty object. Name lists lose their bad elements and keep the order of the rest.
TEST(TelegramStickerSetsTest, ReadsTheListsAndTheFlagOfTheAnswer) {
    struct Case {
        const char* what;
        json answer;
        std::vector<QString> installed, favorites, recent;
        bool premium;
    };
    // In the row on wrong list types, the braces around the installed name build an object and not
    // a list, so nothing is read from it.
    const std::vector<Case> cases = {
        {"a whole answer",
         {{"installed", {{{"name", "a"}}, {{"name", "b"}}}}, {"favorites", {"b"}}, {"recent", {"c"}}, {"premium", true}},
         qs({"a", "b"}), qs({"b"}), qs({"c"}), true},
        {"bad elements of the name lists are skipped",
         {{"favorites", {"x", "", 3, nullptr, json::object(), "y"}}, {"recent", {json::array(), "z"}}},
         {}, qs({"x", "y"}), qs({"z"}), false},
        {"lists of the wrong type read as empty",
         {{"installed", {{"name", "a"}}}, {"favorites", "x"}, {"recent", 5}, {"premium", "yes"}}, {}, {}, {}, false},
        {"an empty object", json::object(), {}, {}, {}, false},
        {"not an object", json::array({1, 2}), {}, {}, {}, false},
        {"a string", "installed", {}, {}, {}, false},
        {"null", nullptr, {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto sets = TelegramStickerSets::fromJson(c.answer);
        EXPECT_EQ(names(sets.installed), c.installed);
        EXPECT_EQ(sets.favorites, c.favorites);
        EXPECT_EQ(sets.recent, c.recent);
        EXPECT_EQ(sets.premium, c.premium);
    }
}

// Favourites come first, then recents not yet offered, then the remaining installed sets. In the
// first row that gives b, then c although it is not installed, then a; the emoji set e is held
// back and counted.
TEST(TelegramStickerSetsTest, OffersFavouritesThenRecentsThenTheRestWithoutEmojiSets) {
    struct Case {
        const char* what;
        TelegramStickerSets sets;
        std::vector<QString> offered;
        // The number of installed emoji sets, which are the ones missing from the offer.
        int emoji;
    };
    // Names are matched exactly here, letter case included, so a favourite cats does not stand for
    // the installed Cats and both are offered. A favourite that names an installed emoji set does
    // not bring it back.
    const std::vector<Case> cases = {
        {"a favourite, a recent not installed, an emoji set",
         {{set("a", "A", 3), set("b", "B", 4), set("e", "E", 5, true)}, qs({"b"}), qs({"c"}), false},
         qs({"b", "c", "a"}), 1},
        {"a name in both lists is offered once, where it comes first",
         {{set("a"), set("b")}, qs({"b"}), qs({"b", "a"}), false}, qs({"b", "a"}), 0},
        {"an emoji set named as a favourite is still left out",
         {{set("e", "", 0, true)}, qs({"e"}), {}, false}, {}, 1},
        {"names are exact: a favourite of other letter case is a set of its own",
         {{set("Cats")}, qs({"cats"}), {}, false}, qs({"cats", "Cats"}), 0},
        {"no installed sets: the favourites by name", {{}, qs({"x", "y"}), {}, false}, qs({"x", "y"}), 0},
        {"nothing", {}, {}, 0},
        {"two emoji sets", {{set("e1", "", 0, true), set("e2", "", 0, true), set("s")}, {}, {}, false}, qs({"s"}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(names(c.sets.choices()), c.offered);
        EXPECT_EQ(c.sets.emojiSets(), c.emoji);
    }
}

// A favourite or recent may name a set that is not among the installed ones. It is still offered,
// with its name alone and a count of 0.
TEST(TelegramStickerSetsTest, AnOfferedNameNotInstalledIsAPlaceholderWithoutCount) {
    // Filled by position: installed sets, favourites, recents, premium flag.
    const TelegramStickerSets sets{{set("a", "A", 3, false, true)}, qs({"c"}), {}, false};
    const auto offered = sets.choices();
    ASSERT_EQ(offered.size(), 2u);
    // The favourite comes before the installed set even though nothing but its name is known.
    EXPECT_EQ(offered[0], set("c"));
    EXPECT_EQ(offered[1], set("a", "A", 3, false, true)) << "the installed set keeps its fields";
}

// Across accounts names are compared without regard to letter case, and the earlier account wins
// with all its fields: Cats keeps the title Mine and the count 5, and cats with 9 is dropped. This
// is looser than the exact match used when sets are offered.
TEST(TelegramStickerSetsTest, MergesAccountsKeepingTheFirstOfEachName) {
    const TelegramStickerSets first{{set("Cats", "Mine", 5), set("a")}, qs({"F", "x"}), qs({"r"}), true};
    // Each of the three lists holds one name that differs from the first account's in letter case
    // only, and one that is new.
    const TelegramStickerSets second{{set("cats", "Theirs", 9), set("b")}, qs({"f", "y"}), qs({"R", "s"}), false};
    const auto merged = TelegramStickerSets::merged({first, second});
    EXPECT_EQ(merged.installed, (std::vector<TelegramStickerSet>{set("Cats", "Mine", 5), set("a"), set("b")}));
    EXPECT_EQ(merged.favorites, qs({"F", "x", "y"}));
    EXPECT_EQ(merged.recent, qs({"r", "s"}));
    EXPECT_TRUE(merged.premium) << "the first account's flag";
    // The merged record is offered like that of a single account: merged favourites, merged
    // recents, then the installed sets that neither list named.
    EXPECT_EQ(names(merged.choices()), qs({"F", "x", "y", "r", "s", "Cats", "a", "b"}));

    // The order of accounts matters, since the premium flag is taken from the first and not
    // combined.
    EXPECT_FALSE(TelegramStickerSets::merged({second, first}).premium);
    // Merging no accounts gives a default record.
    EXPECT_EQ(TelegramStickerSets::merged({}), TelegramStickerSets{});
}

// With a single account the record comes back unchanged, so a and A both stay, although across
// accounts the second would count as a repeat.
TEST(TelegramStickerSetsTest, OneAccountIsTakenAsItIsEvenWithRepeats) {
    const TelegramStickerSets one{{set("a"), set("A")}, qs({"f", "F"}), {}, true};
    EXPECT_EQ(TelegramStickerSets::merged({one}), one);
}

TEST(TelegramStickerSetsTest, EqualityHashAndPrintedFormCoverEveryField) {
    const TelegramStickerSet base = set("a", "T", 3, false, false);
    // Each of these differs from the base in exactly one field, so leaving a field out of the
    // comparison would make one of them equal to it.
    const std::vector<TelegramStickerSet> others = {set("b", "T", 3), set("a", "U", 3), set("a", "T", 4),
                                                    set("a", "T", 3, true), set("a", "T", 3, false, true)};
    QSet<TelegramStickerSet> hashed{base};
    for (const auto& other : others) {
        EXPECT_NE(base, other) << other;
        hashed.insert(other);
    }
    // The base and its five variants are all distinct, which makes six; two that compared equal
    // would merge into one.
    EXPECT_EQ(hashed.size(), 6);
    // Looks up a newly built equal set, which is found only if equal sets also hash alike.
    EXPECT_TRUE(hashed.contains(set("a", "T", 3)));
    // With both flags unset the printed form has just name, title and count.
    EXPECT_EQ(printed(base), QStringLiteral("TelegramStickerSet(a, T, 3)"));
}

// Ten elements go in and three groups come out. A group needs a text icon id made of digits, a
// known kind and at least one emoji. Within a kept group the empty and numeric emoticons are
// skipped, the icon is trimmed and must be an mxc address, and a title of the wrong type reads as
// empty.
TEST(EmojiGroupsTest, ReadsGroupsAndSkipsTheBadOnes) {
    const json answer = {{"groups",
                          {{{"icon_id", "5"}, {"kind", "normal"}, {"emoticons", {"😀", "", 3, "😃"}}, {"title", "Smile"},
                            {"icon", " mxc://hs.test/icon "}},
                           {{"icon_id", "6"}, {"kind", "greeting"}, {"emoticons", {"👋"}}, {"icon", "https://x/y"}},
                           {{"icon_id", "5"}, {"kind", "normal"}, {"emoticons", {"🙂"}}},  // a repeated icon
                           {{"icon_id", "7"}, {"kind", "normal"}, {"emoticons", json::array()}},  // no emoji
                           {{"icon_id", "7"}, {"kind", "normal"}, {"emoticons", {"🐱"}}},  // 7 was taken above
                           {{"icon_id", "8"}, {"kind", "other"}, {"emoticons", {"🐶"}}},
                           {{"icon_id", "x8"}, {"kind", "normal"}, {"emoticons", {"🐶"}}},
                           {{"icon_id", 9}, {"kind", "normal"}, {"emoticons", {"🐶"}}},
                           {{"icon_id", "8"}, {"kind", "normal"}, {"emoticons", {"🐶"}}, {"title", 4}},
                           "not a group"}}};
    // The order of the checks shows in which ids are taken. The first group 7 has no emoji but
    // still uses up its id, so the second 7 is dropped as a repeat. The group 8 of unknown kind is
    // refused before its id is noted, so a later 8 is kept.
    const auto groups = emojiGroupsOf(answer);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], (EmojiGroup{QStringLiteral("5"), QStringLiteral("mxc://hs.test/icon"),
                                     {QStringLiteral("😀"), QStringLiteral("😃")}, QStringLiteral("Smile"),
                                     EmojiGroupKind::normal}));
    // The https icon is dropped and the group stays, with an empty title because none was sent.
    EXPECT_EQ(groups[1], (EmojiGroup{QStringLiteral("6"), std::nullopt, {QStringLiteral("👋")}, QString(),
                                     EmojiGroupKind::greeting}));
    EXPECT_EQ(groups[2].iconId, QStringLiteral("8")) << "a group dropped for its kind takes no icon id";
    EXPECT_EQ(groups[2].title, QString());
}

// A missing list, a list of the wrong type and an answer that is no object all give an empty
// result, with no error to handle.
TEST(EmojiGroupsTest, AnAnswerWithoutGroupsGivesNone) {
    for (const json& answer : {json(nullptr), json::array(), json::object(), json{{"groups", "x"}},
                               json{{"groups", json::object()}}})
        EXPECT_TRUE(emojiGroupsOf(answer).empty()) << answer.dump();
}

} // namespace
} // namespace tolm
