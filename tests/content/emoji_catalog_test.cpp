/*
 * Checks how a JSON emoji catalog is parsed, searched and loaded. The first tests feed a small
 * inline catalog, or broken variants of it, to EmojiCatalog::parse and compare what search(),
 * index() and the public members give back. The last test reads the two packaged catalogs through
 * their providers, where parsing happens off the calling thread, so loadedCatalog runs an event
 * loop until a finished value arrives. The tests share nothing but the constant catalog text and
 * the small list helpers.
 */
#include "content/emoji_catalog.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace tolm {
namespace {

// The expectations below lean on the oddities here: 😺 stands in two categories, 👋 is an array of a
// base and five skin tones, 🦊 has no keywords, and the words of 🐶 are parted by two spaces.
const QByteArray kSmallCatalog = R"({
  "categories": [
    {"id": "smileys", "emoji": ["😀", ["👋", "👋🏻", "👋🏼", "👋🏽", "👋🏾", "👋🏿"], "😺"]},
    {"id": "animals", "emoji": ["🐶", "😺", "🦊"]},
    {"id": "food", "emoji": ["🍎"]}
  ],
  "keywords": {
    "😀": "face grin grinning",
    "👋": "hand wave waving",
    "😺": "cat grinning",
    "🐶": "dog  pet",
    "🍎": "apple red"
  }
})";

// Drops the variants but keeps order and duplicates, so a test can see both the catalog order and
// an emoji that was found twice.
QStringList baseEmoji(const QList<EmojiEntry>& entries) {
    QStringList out;
    for (const EmojiEntry& e : entries) out << e.emoji;
    return out;
}

// Decodes the literals as UTF-8, so expected emoji compare equal to the strings parsed from the
// JSON bytes.
QStringList utf8List(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* item : items) out << QString::fromUtf8(item);
    return out;
}

TEST(EmojiCatalogTest, SearchFollowsTheWordRules) {
    const EmojiCatalog catalog = EmojiCatalog::parse(kSmallCatalog);
    struct Case {
        const char* query;
        QStringList found;
    };
    // An entry is found once however many of its words match: "grin" begins both "grin" and
    // "grinning" of 😀, yet 😀 appears once. 😺 appears twice because two categories hold it.
    const std::vector<Case> cases = {
        {"grin", utf8List({"😀", "😺", "😺"})},   // catalog order; listed twice, found twice
        {"  GRIN  ", utf8List({"😀", "😺", "😺"})},  // trimmed and lower-cased
        {"Wav", utf8List({"👋"})},
        {"ing", {}},                                // only at a word's start
        {"ape", {}},                                // the end of "grape"-like words never matches
        {"pet", utf8List({"🐶"})},                  // the word after a double space still counts
        {"", {}},                                   // blank: nothing, not the whole catalog
        {"   ", {}},
        {"fox", {}},                                // an emoji without words never matches
        {"grinning face", {}},                      // words are matched one by one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(baseEmoji(catalog.search(QString::fromUtf8(c.query))), c.found);
    }
}

TEST(EmojiCatalogTest, ArraysGiveTheBaseAndItsVariantsInOrder) {
    const EmojiCatalog catalog = EmojiCatalog::parse(kSmallCatalog);
    // A fatal check, since the lines below index into the lists and would read out of range on a
    // shorter catalog.
    ASSERT_EQ(catalog.categories.size(), 3);
    EXPECT_EQ(catalog.categories[0].id, QStringLiteral("smileys"));
    const EmojiEntry& wave = catalog.categories[0].entries[1];
    EXPECT_EQ(wave.emoji, QString::fromUtf8("👋"));
    EXPECT_EQ(wave.variants, utf8List({"👋🏻", "👋🏼", "👋🏽", "👋🏾", "👋🏿"}));
    // An entry written as a plain string has no variants.
    EXPECT_TRUE(catalog.categories[0].entries[0].variants.isEmpty());
    // The double space is kept as an empty word, stored as written.
    EXPECT_EQ(catalog.keywords.value(QString::fromUtf8("🐶")), QStringList({"dog", "", "pet"}));
    // The index is built from the categories, so an emoji without keywords is still in it.
    EXPECT_EQ(catalog.index().value(QString::fromUtf8("🦊")).emoji, QString::fromUtf8("🦊"));
}

TEST(EmojiCatalogTest, ParseRefusesEveryMalformedShape) {
    // Each text breaks one rule: no JSON, wrong root, a missing or mistyped member, an empty emoji
    // array, or a non-string among the emoji or words. Empty lists as such are fine, as the
    // accepted text at the end shows.
    const std::vector<const char*> bad = {
        "not json",
        "[]",
        R"({"keywords": {}})",
        R"({"categories": []})",
        R"({"categories": {}, "keywords": {}})",
        R"({"categories": [{"emoji": []}], "keywords": {}})",
        R"({"categories": [{"id": 3, "emoji": []}], "keywords": {}})",
        R"({"categories": [{"id": "x"}], "keywords": {}})",
        R"({"categories": [{"id": "x", "emoji": [5]}], "keywords": {}})",
        R"({"categories": [{"id": "x", "emoji": [[]]}], "keywords": {}})",
        R"({"categories": [{"id": "x", "emoji": [["a", 1]]}], "keywords": {}})",
        R"({"categories": [], "keywords": {"a": ["b"]}})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(EmojiCatalog::parse(QByteArray(text)), std::runtime_error);
    }
    // Other members are ignored.
    EXPECT_NO_THROW(EmojiCatalog::parse(R"({"categories": [], "keywords": {}, "version": 2})"));
}

// Waits for the provider's first finished value (the parse runs on a worker).
AsyncValue<EmojiCatalog> loadedCatalog(ProviderContainer& container, const FutureProvider<EmojiCatalog>& provider) {
    // Declared before the subscription, whose callback holds a reference to it, so the loop is
    // destroyed last.
    QEventLoop loop;
    auto sub = container.listen<AsyncValue<EmojiCatalog>>(provider, [&loop](const auto& value) {
        if (!value.isLoading()) loop.quit();
    });
    // A value that is already finished must skip exec(): a quit() sent before the loop runs has no
    // effect, and the wait would last until the timer.
    if (container.read(provider).isLoading()) {
        // Bounds the wait to ten seconds. After a timeout the returned value is still loading, and
        // the caller's hasData() check fails instead of the test hanging. With the loop as
        // context, the timer can't fire on a destroyed loop.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return container.read(provider);
}

TEST(EmojiCatalogTest, ThePackagedCatalogsHoldTheEightCategoriesWithWords) {
    // A fresh container for each provider keeps one load from influencing the other.
    for (const FutureProvider<EmojiCatalog>* provider : {&emojiCatalogProvider, &desktopEmojiCatalogProvider}) {
        ProviderContainer container;
        const AsyncValue<EmojiCatalog> value = loadedCatalog(container, *provider);
        ASSERT_TRUE(value.hasData());
        const EmojiCatalog& catalog = *value.value();
        QStringList ids;
        int entries = 0;
        for (const EmojiCategory& c : catalog.categories) {
            ids << c.id;
            entries += int(c.entries.size());
        }
        // Compares the order as well as the names.
        EXPECT_EQ(ids, QStringList({"smileys", "animals", "food", "activity", "travel", "objects", "symbols", "flags"}));
        EXPECT_GT(entries, 1500);
        // Skin tones come as five variants; English and Russian words both find.
        const EmojiEntry thumbs = catalog.index().value(QString::fromUtf8("👍"));
        EXPECT_EQ(thumbs.variants.size(), 5);
        EXPECT_TRUE(baseEmoji(catalog.search(QStringLiteral("thumb"))).contains(QString::fromUtf8("👍")));
        // The capital П checks that lower-casing the query covers Cyrillic too.
        EXPECT_TRUE(baseEmoji(catalog.search(QString::fromUtf8("Палец"))).contains(QString::fromUtf8("👍")));
        EXPECT_TRUE(baseEmoji(catalog.search(QStringLiteral("germany"))).contains(QString::fromUtf8("🇩🇪")));
    }
}

} // namespace
} // namespace tolm
