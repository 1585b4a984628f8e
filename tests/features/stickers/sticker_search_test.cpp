// Sticker search: the emoji form, emoji and word queries, and the pack rules.

#include "features/stickers/sticker_search.h"

#include "sticker_fakes.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// Lets the case tables hold plain UTF-8 literals, turned into QString only at the call and at the
// comparison.
QString u(const char* text) { return QString::fromUtf8(text); }

TEST(StickerSearch, EmojiFormDropsSelectorsTonesAndGenderSigns) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The running woman loses a joiner, a gender sign and a selector at once, the heart only its
    // selector. The family keeps its joiners, since they bind people and not a gender sign, and a
    // plain word comes back unchanged.
    for (const Case& c : std::vector<Case>{{"👍🏽", "👍"},
                                           {"🏃‍♀️", "🏃"},
                                           {"❤️", "❤"},
                                           {"👨‍👩‍👧", "👨‍👩‍👧"},
                                           {"cat", "cat"}})
        EXPECT_EQ(stickerSearchEmoji(u(c.in)), u(c.out)) << c.in;
}

TEST(StickerSearch, StickersByEmojiAndByWord) {
    StickerPack hands = fakePack("hands", 0, u("Hands"));
    // Stickers 1 and 2 differ only in skin tone, so a query with a third tone has to find both.
    hands.stickers = {fakeSticker("hands", "1", u("👍")), fakeSticker("hands", "2", u("👍🏻")),
                      fakeSticker("hands", "3", u("👎")), fakeSticker("hands", "4", u("🐱"))};
    // Sticker 2 is a favourite and also in the pack, so it can show both the order of the results
    // and that it is not listed twice.
    const std::vector<Sticker> favorites = {fakeSticker("hands", "2", u("👍🏻"))};
    const std::vector<StickerPack> packs = {hands};

    struct Case {
        const char* name;
        const char* query;
        QStringList emoji;
        std::vector<const char*> ids;
    };
    // The ids are compared in order. The toned thumb gives 2 first as the favourite, then 1 from
    // the pack, without 2 again. For "cat" the catalogue offers two emoji and only the first has a
    // sticker. The fifteen letters are treated as a word, so the catalogue's emoji for it leads to
    // sticker 3.
    const std::vector<Case> cases = {
        {"blanks", "   ", {}, {}},
        {"skin tone", "👍🏽", {}, {"2", "1"}},
        {"word", "cat", {u("🐱"), u("😺")}, {"4"}},
        {"one letter uses no catalogue emoji", "c", {u("🐱")}, {}},
        {"fifteen units is not an emoji", "abcdefghijklmno", {u("👎")}, {"3"}},
    };
    for (const auto& c : cases) {
        const StickerSearch found = searchStickers(u(c.query), c.emoji, favorites, packs, {});
        std::vector<QString> ids;
        for (const auto& s : found.stickers) ids.push_back(s.id);
        std::vector<QString> want;
        for (const char* id : c.ids) want.push_back(u(id));
        EXPECT_EQ(ids, want) << c.name;
    }
    EXPECT_TRUE(searchStickers(u("  "), {}, favorites, packs, {}).isEmpty());
}

TEST(StickerSearch, PacksByAWordOfTheTitleOrByName) {
    // The trending FUNNY has the name of an installed pack in another case, so it must not show up
    // as a second result.
    const std::vector<StickerPack> installed = {fakePack("funny", 1, u("Funny Cats")), fakePack("cats_pack", 1, u("Dogs"))};
    const std::vector<StickerPack> trending = {fakePack("FUNNY", 0, u("Funny again")), fakePack("cool", 0, u("Cool cats"))};
    struct Case {
        const char* query;
        std::vector<std::pair<const char*, bool>> packs;
    };
    // Installed packs come before trending ones. The pack titled Dogs is found by its name alone,
    // and "unny" finds nothing because a match has to begin where a word begins. One letter is
    // enough for packs, though it brought no stickers above.
    const std::vector<Case> cases = {
        {"cat", {{"funny", true}, {"cats_pack", true}, {"cool", false}}},
        {"cats", {{"funny", true}, {"cats_pack", true}, {"cool", false}}},
        {"Funny", {{"funny", true}}},
        {"unny", {}},
        {"c", {{"funny", true}, {"cats_pack", true}, {"cool", false}}},
    };
    for (const auto& c : cases) {
        const auto found = searchStickers(u(c.query), {}, {}, installed, trending);
        std::vector<std::pair<QString, bool>> got;
        for (const auto& f : found.packs) got.emplace_back(f.pack.name, f.installed);
        std::vector<std::pair<QString, bool>> want;
        for (const auto& [name, inst] : c.packs) want.emplace_back(u(name), inst);
        EXPECT_EQ(got, want) << c.query;
    }
}

} // namespace
} // namespace tolm::test
