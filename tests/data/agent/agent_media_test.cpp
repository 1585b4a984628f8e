// The memory of which mxc address each stored file name has, and its
// preference document.

#include "data/agent_media.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// A store in memory that starts from a given document and keeps the text of each save.
class AgentMediaSavingStore final : public AgentMediaStore {
public:
    explicit AgentMediaSavingStore(std::optional<QString> initial) : initial_(std::move(initial)) {}
    const std::optional<QString>& initial() const override { return initial_; }
    QCoro::Task<void> save(QString text) override {
        // The text is recorded before the failure is thrown, so failed attempts are counted too.
        // As this is a coroutine, the exception travels in the task and not out of the call.
        saved.push_back(std::move(text));
        if (fails) throw std::runtime_error("disk full");
        co_return;
    }
    std::vector<QString> saved;
    bool fails = false;

private:
    std::optional<QString> initial_;
};

TEST(AgentMediaDocument, DecodeKeepsMxcStringsInOrderAndTheNewest500) {
    EXPECT_TRUE(decodeAgentMedia(std::nullopt).empty());
    EXPECT_TRUE(decodeAgentMedia(QStringLiteral("not json")).empty());
    EXPECT_TRUE(decodeAgentMedia(QStringLiteral("[1]")).empty());
    // The https address and the number are skipped. What is left keeps the document's order, b
    // before a, because position stands for age.
    const auto read = decodeAgentMedia(QStringLiteral(R"({"b":"mxc://h/b","x":"https://h/x","n":5,"a":"mxc://h/a"})"));
    EXPECT_EQ(read, (AgentMediaMap{{"b", "mxc://h/b"}, {"a", "mxc://h/a"}}));

    // The ordered kind of JSON is needed, as the plain one sorts its keys and would lose the age.
    // Of 600 entries the first 100 are dropped, so f100 leads.
    nlohmann::ordered_json big = nlohmann::ordered_json::object();
    for (int i = 0; i < 600; ++i) big["f" + std::to_string(i)] = "mxc://h/" + std::to_string(i);
    const auto kept = decodeAgentMedia(QString::fromStdString(big.dump()));
    ASSERT_EQ(kept.size(), 500u);
    EXPECT_EQ(kept.front().first, QStringLiteral("f100"));
    EXPECT_EQ(kept.back().first, QStringLiteral("f599"));
    EXPECT_EQ(decodeAgentMedia(encodeAgentMedia(kept)), kept);
}

TEST(AgentMedia, RememberMovesANameToTheNewestPlaceAndSaves) {
    auto store = std::make_shared<AgentMediaSavingStore>(QStringLiteral(R"({"a":"mxc://h/1","b":"mxc://h/2"})"));
    AgentMedia media(store);
    EXPECT_EQ(media.mediaOf(QStringLiteral("a")), QStringLiteral("mxc://h/1"));
    // Nothing to remember means nothing to save.
    media.remember(std::map<QString, QString>{});
    EXPECT_TRUE(store->saved.empty());
    // The name "a" was the oldest; its new address replaces the old one and moves it to the end,
    // so it will be dropped last.
    media.remember(std::map<QString, QString>{{QStringLiteral("a"), QStringLiteral("mxc://h/3")}});
    EXPECT_EQ(media.state(), (AgentMediaMap{{"b", "mxc://h/2"}, {"a", "mxc://h/3"}}));
    ASSERT_EQ(store->saved.size(), 1u);
    EXPECT_EQ(store->saved[0], QStringLiteral(R"({"b":"mxc://h/2","a":"mxc://h/3"})"));
}

TEST(AgentMedia, ManyNamesKeepTheNewest500AndAFailedSaveIsIgnored) {
    auto store = std::make_shared<AgentMediaSavingStore>(std::nullopt);
    store->fails = true;
    AgentMedia media(store);
    // A vector and not a map, because a map would sort the names as text, n10 before n2, and
    // change which are newest. With 520 names the first 20 go, leaving n20 in front.
    std::vector<std::pair<QString, QString>> files;
    for (int i = 0; i < 520; ++i) files.emplace_back(QStringLiteral("n%1").arg(i), QStringLiteral("mxc://h/%1").arg(i));
    media.remember(files);
    ASSERT_EQ(media.state().size(), 500u);
    EXPECT_EQ(media.state().front().first, QStringLiteral("n20"));
    // One call saves once, however many names it brings, and the failed save neither throws here
    // nor undoes what is remembered.
    EXPECT_EQ(store->saved.size(), 1u);
}

TEST(AgentMedia, WithoutAPreferenceStoreFilesAreRememberedForTheRun) {
    // The opener throws, yet a store still comes back, with no initial document. The names then
    // live in memory only, and remember() works as usual.
    auto store = SharedPrefsAgentMediaStore::openNow([]() -> std::shared_ptr<PreferenceStore> {
        throw PreferenceError("no store");
    });
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->initial());
    AgentMedia media(store);
    media.remember(std::map<QString, QString>{{QStringLiteral("a"), QStringLiteral("mxc://h/1")}});
    EXPECT_EQ(media.mediaOf(QStringLiteral("a")), QStringLiteral("mxc://h/1"));
}

} // namespace
} // namespace tolm::test
