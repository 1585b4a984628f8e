// The composer memory: reading the stored document with its defaults,
// counting emoji with the 48-key limit, custom emoji keys, recent reactions,
// and a controller that writes only real changes.

#include "data/composer_memory.h"
#include "data/composer_memory_controller.h"
#include "data/preference_stores.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using Json = nlohmann::json;

const QString kLaugh = QString::fromUcs4(U"\U0001F602");
const QString kConfused = QString::fromUcs4(U"\U0001F615");

// The media address is used for both the emoji and its still picture. Tests vary it while pack and
// id stay the same, to show which of them make up the key.
RecentCustomEmoji custom(const QString& pack, const QString& id, const QString& media = QStringLiteral("mxc://hs.test/e")) {
    RecentCustomEmoji e;
    e.emoji = CustomEmoji{media, QStringLiteral("😀"), std::nullopt};
    e.still = media;
    e.pack = pack;
    e.id = id;
    return e;
}

// Counts fall from 100, so k0 ranks first and, with 48 keys, k47 ranks last with 53.
// "filledDefault" keeps the default emoji out, so filled(0) is really empty.
ComposerMemory filled(int keys) {
    Json use = Json::object();
    for (int i = 0; i < keys; ++i) use["k" + std::to_string(i)] = 100 - i;
    return ComposerMemory::decode(QString::fromStdString(Json{{"use", use}, {"filledDefault", true}}.dump()));
}

TEST(ComposerMemory, ReadingTheDocument) {
    struct Case {
        const char* name;
        std::optional<QString> text;
        std::size_t recent;
    };
    // The 34 defaults stand in for anything unreadable and for an empty `use` without the filled
    // mark. One valid count is enough to keep them out: in the last row a stays, while the text
    // and the fraction are skipped.
    const std::vector<Case> cases = {
        {"first run", std::nullopt, 34},
        {"not json", QStringLiteral("{{"), 34},
        {"not an object", QStringLiteral("[1]"), 34},
        {"empty use, filled", QStringLiteral(R"({"use":{},"filledDefault":true})"), 0},
        {"empty use, not filled", QStringLiteral(R"({"use":{}})"), 34},
        {"mistyped counts skipped", QStringLiteral(R"({"use":{"a":2,"b":"3","c":1.5}})"), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(ComposerMemory::decode(c.text).recentAll().size(), c.recent) << c.name;

    const auto first = ComposerMemory::decode(std::nullopt).recentAll();
    EXPECT_EQ(first.front().emoji, kLaugh);
    EXPECT_EQ(first.back().emoji, kConfused);

    // One document with good and bad values side by side: a bad one is dropped alone, without
    // affecting its neighbours or causing a fallback to the defaults.
    const auto m = ComposerMemory::decode(QStringLiteral(
        R"({"use":{"a":1,"custom:p/1":3,"custom:p/2":2,"custom:x/9":1},"tones":{"👍":"👍🏽","x":5},"tab":"stickers","kbd":301.5,"kbdLand":"x",)"
        R"("reactions":["👍",3,"🔥"],"custom":{"custom:p/1":{"mxc":"mxc://hs.test/e","alt":"😀","tg":"77","repaint":true},)"
        R"("custom:none/0":{"mxc":"mxc://hs.test/e","alt":"😀"},"custom:x/9":{"mxc":"http://no","alt":"😀"}}})"));
    EXPECT_EQ(m.tab, ComposerTab::stickers);
    EXPECT_EQ(m.keyboardHeight, 301.5);
    EXPECT_FALSE(m.keyboardHeightLandscape);
    EXPECT_EQ(m.skinTones.size(), 1u);
    EXPECT_EQ(m.recentReactions, (std::vector<QString>{QStringLiteral("👍"), QStringLiteral("🔥")}));
    ASSERT_EQ(m.customRecent.size(), 1u) << "a custom entry without a count, or with a bad address, is dropped";
    EXPECT_EQ(m.customRecent.at(QStringLiteral("custom:p/1")).emoji.telegramId, QStringLiteral("77"));
    EXPECT_TRUE(m.customRecent.at(QStringLiteral("custom:p/1")).repaint);
    // Highest count first: custom:p/1 has 3, a has 1. custom:p/2 and custom:x/9 are counted too,
    // but no usable emoji is stored for them, so they cannot be shown.
    const auto recent = m.recentAll();
    ASSERT_EQ(recent.size(), 2u) << "custom keys without their emoji are skipped";
    EXPECT_TRUE(recent[0].custom);
    EXPECT_EQ(recent[1].emoji, QStringLiteral("a"));

    EXPECT_EQ(ComposerMemory::decode(m.encode()), m) << "the written document reads back";
}

TEST(ComposerMemory, CountingKeepsNoMoreThanFortyEightKeys) {
    auto first = ComposerMemory::decode(std::nullopt).usedEmoji(QStringLiteral("new"));
    EXPECT_EQ(first.emojiUse.size(), 35u) << "nothing removed below the limit";
    EXPECT_EQ(first.useCount(QStringLiteral("new")), 1);

    // Room is made before the new key is added. Were it added first, its count of 1 would rank
    // below the 53 of k47 and the emoji just used would be the one removed.
    auto full = filled(48);
    auto after = full.usedEmoji(QStringLiteral("new"));
    EXPECT_EQ(after.emojiUse.size(), 48u);
    EXPECT_FALSE(after.useCount(QStringLiteral("k47"))) << "the 48th-ranked key made room";
    EXPECT_EQ(after.useCount(QStringLiteral("new")), 1);

    auto again = full.usedEmoji(QStringLiteral("k47"));
    EXPECT_EQ(again.emojiUse.size(), 48u) << "an emoji already counted removes nothing";
    // k47 started at 100 - 47 = 53.
    EXPECT_EQ(again.useCount(QStringLiteral("k47")), 54);
}

TEST(ComposerMemory, CustomEmojiShareAKeyByPackAndId) {
    auto m = filled(0);
    m = m.usedCustomEmoji(custom({}, {}, QStringLiteral("mxc://hs.test/one")));
    // Same empty pack and id, other address: both uses count on the one key, and the later emoji
    // replaces the stored one.
    m = m.usedCustomEmoji(custom({}, {}, QStringLiteral("mxc://hs.test/two")));
    EXPECT_EQ(customRecentKey(custom({}, {})), QStringLiteral("custom:/"));
    ASSERT_EQ(m.customRecent.size(), 1u);
    EXPECT_EQ(m.customRecent.begin()->second.emoji.address, QStringLiteral("mxc://hs.test/two"));
    EXPECT_EQ(m.useCount(QStringLiteral("custom:/")), 2);

    // A custom key pushed out of the counts is forgotten with its emoji.
    auto full = filled(47).usedCustomEmoji(custom(QStringLiteral("p"), QStringLiteral("1")));
    EXPECT_EQ(full.customRecent.size(), 1u);
    auto pushed = full.usedEmoji(QStringLiteral("x"));
    EXPECT_TRUE(pushed.customRecent.empty());
}

TEST(ComposerMemory, RecentReactionsAreNewestFirstUpToTwenty) {
    ComposerMemory m = filled(0);
    for (int i = 0; i < 25; ++i) m = m.usedReaction(QString::number(i));
    // After 0 to 24 the list holds 24 down to 5. Using 10 again moves it to the front instead of
    // adding a second one, so the length stays 20 and 24 is now second.
    m = m.usedReaction(QStringLiteral("10"));
    ASSERT_EQ(m.recentReactions.size(), 20u);
    EXPECT_EQ(m.recentReactions[0], QStringLiteral("10"));
    EXPECT_EQ(m.recentReactions[1], QStringLiteral("24"));
    EXPECT_EQ(std::count(m.recentReactions.begin(), m.recentReactions.end(), QStringLiteral("10")), 1);
}

// Records every save in order, so a test can count the writes. The coroutine never suspends, which
// means the entry is there as soon as the call returns, and the memory is taken by value so that
// it belongs to the coroutine.
class CountingComposerStore final : public ComposerStore {
public:
    const ComposerMemory& initial() const override { return initial_; }
    QCoro::Task<void> save(ComposerMemory memory) override {
        saved.push_back(std::move(memory));
        co_return;
    }
    std::vector<ComposerMemory> saved;

private:
    ComposerMemory initial_ = ComposerMemory::decode(std::nullopt);
};

TEST(ComposerMemoryController, WritesOnlyRealChanges) {
    // Declared before the controller that is built on it, so it is destroyed after it.
    CountingComposerStore store;
    ComposerMemoryController controller(store);
    // The default tab is already emoji, so nothing is written. The four writes are the first 280,
    // the landscape height 200, the gif tab and the emoji; the repeated 280 is skipped.
    controller.setTab(ComposerTab::emoji);
    controller.setKeyboardHeight(false, 280);
    controller.setKeyboardHeight(false, 280);
    controller.setKeyboardHeight(true, 200);
    controller.setTab(ComposerTab::gif);
    controller.useEmoji(kConfused);
    ASSERT_EQ(store.saved.size(), 4u) << "the tab already chosen and the same height write nothing";
    EXPECT_EQ(store.saved.back(), controller.memory());
    EXPECT_EQ(controller.memory().keyboardHeightLandscape, 200);
    // The last of the default emoji starts with a count of 1, so a single use makes it 2.
    EXPECT_EQ(controller.memory().useCount(kConfused), 2);
}

} // namespace
} // namespace tolm::test
