// Pin orders and the folder document's reading, including documents of the
// wrong shape.

#include "data/pin_orders.h"

#include <gtest/gtest.h>

namespace tolm {
namespace {

using nlohmann::json;
using Orders = std::vector<std::optional<double>>;
using Written = std::vector<std::pair<QString, double>>;

TEST(PinOrders, TopOrderHalvesTheSmallestUntilTooClose) {
    EXPECT_EQ(topPinOrder({}), 0.5);
    EXPECT_EQ(topPinOrder({std::nullopt, std::nullopt}), 0.5);
    EXPECT_EQ(topPinOrder({0.5}), 0.25);
    EXPECT_EQ(topPinOrder({0.8, std::nullopt, 0.25}), 0.125);
    EXPECT_EQ(topPinOrder({4e-9}), 2e-9);
    EXPECT_EQ(topPinOrder({2e-9}), std::nullopt) << "half would be 1e-9";
}

TEST(PinOrders, OnlyWhatMustChangeIsWritten) {
    const std::vector<QString> ids = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    struct Case {
        const char* name;
        Orders known;
        Written written;
    };
    const std::vector<Case> cases = {
        {"already rising", {0.1, 0.2, 0.3}, {}},
        {"one moved with room", {0.1, 0.5, 0.3}, {{QStringLiteral("b"), 0.2}}},
        {"the first moved", {0.9, 0.2, 0.3}, {{QStringLiteral("a"), 0.1}}},
        {"the last moved", {0.25, 0.5, 0.125}, {{QStringLiteral("c"), 0.75}}},
        {"a new one first", {std::nullopt, 0.2, 0.3}, {{QStringLiteral("a"), 0.1}}},
        {"no room left", {std::nullopt, 1e-9, 2e-9}, {{QStringLiteral("a"), 0.25}, {QStringLiteral("b"), 0.5}, {QStringLiteral("c"), 0.75}}},
        {"all out of order", {0.3, 0.2, 0.1}, {{QStringLiteral("a"), 0.25}, {QStringLiteral("b"), 0.5}, {QStringLiteral("c"), 0.75}}},
        {"renumbering keeps equal ones", {0.9, 0.5, 0.1}, {{QStringLiteral("a"), 0.25}, {QStringLiteral("c"), 0.75}}},
    };
    for (const auto& c : cases) EXPECT_EQ(pinOrdersFor(ids, c.known), c.written) << c.name;
}

TEST(ChatFoldersDocument, ReadsTolerantlyAndKeepsWhatItDoesNotChange) {
    struct Case {
        const char* name;
        json stored;
        int version;
        std::size_t folders;
        bool keepUnmuted;
    };
    const std::vector<Case> cases = {
        {"not an object", json::array({1, 2}), 1, 0, false},
        {"folders not a list", json{{"v", 1}, {"folders", {{"id", 1}}}}, 1, 0, false},
        {"items not objects", json{{"folders", json::array({1, "x", json{{"id", 2}}})}}, 1, 1, false},
        {"version a text", json{{"v", "2"}, {"keep_archived_unmuted", "yes"}}, 1, 0, false},
        {"newer", json{{"v", 2}, {"keep_archived_unmuted", true}}, 2, 0, true},
    };
    for (const auto& c : cases) {
        const ChatFolders read = chatFoldersOf(c.stored);
        EXPECT_EQ(read.version, c.version) << c.name;
        EXPECT_EQ(read.folders.size(), c.folders) << c.name;
        EXPECT_EQ(read.keepArchivedUnmuted, c.keepUnmuted) << c.name;
    }

    const json stored = {{"v", 1}, {"folders", "broken"}, {"presets", {1, 2}}, {"keep_archived_in_folders", false}};
    ChatFolders changed = chatFoldersOf(stored);
    changed.keepArchivedUnmuted = true;
    const json written = chatFoldersJson(changed, stored);
    EXPECT_EQ(written["folders"], "broken") << "an untouched key stays as stored";
    EXPECT_EQ(written["presets"], json({1, 2})) << "keys the record does not read stay";
    EXPECT_EQ(written["keep_archived_unmuted"], true);
    changed.folders.push_back({{"id", "f1"}});
    EXPECT_EQ(chatFoldersJson(changed, stored)["folders"], json::array({{{"id", "f1"}}}));
    EXPECT_EQ(chatFoldersJson(ChatFolders{}, json::object()), (json{{"v", 1}}));
}

} // namespace
} // namespace tolm
