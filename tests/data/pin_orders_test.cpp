// Pin orders: a pin on top and the orders a drag writes.

#include "data/pin_orders.h"

#include <gtest/gtest.h>

namespace tolm {
namespace {

using Orders = std::vector<std::optional<double>>;
using Written = std::vector<std::pair<QString, double>>;

// Checks the two functions that give pins their place, where a smaller order stands higher.
// topPinOrder finds a value above all present ones, and pinOrdersFor takes the ids in their wanted
// sequence with the orders known so far and returns just the pairs to write.
TEST(PinOrders, TopOrderHalvesTheSmallestUntilTooClose) {
    EXPECT_EQ(topPinOrder({}), 0.5);
    EXPECT_EQ(topPinOrder({std::nullopt, std::nullopt}), 0.5);
    EXPECT_EQ(topPinOrder({0.5}), 0.25);
    // The smallest is 0.25 wherever it stands, and a pin without an order is passed over: 0.25 / 2
    // = 0.125.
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
    // A single moved pin gets the middle of its neighbours, with 0 and 1 as the outer bounds: b
    // between 0.1 and 0.3 gets 0.2, c after 0.5 gets 0.75. Where that cannot mend the sequence,
    // the three are spread at 0.25, 0.5 and 0.75, and a pin already holding its value is left out.
    const std::vector<Case> cases = {
        {"already rising", {0.1, 0.2, 0.3}, {}},
        {"one moved with room", {0.1, 0.5, 0.3}, {{QStringLiteral("b"), 0.2}}},
        {"the first moved", {0.9, 0.2, 0.3}, {{QStringLiteral("a"), 0.1}}},
        {"the last moved", {0.25, 0.5, 0.125}, {{QStringLiteral("c"), 0.75}}},
        {"a new one first renumbers", {std::nullopt, 0.2, 0.3}, {{QStringLiteral("a"), 0.25}, {QStringLiteral("b"), 0.5}, {QStringLiteral("c"), 0.75}}},
        {"one without order keeps exact values", {0.25, std::nullopt, 0.9}, {{QStringLiteral("b"), 0.5}, {QStringLiteral("c"), 0.75}}},
        {"c moved to the top", {0.75, 0.25, 0.5}, {{QStringLiteral("a"), 0.125}}},
        {"a moved to the bottom", {0.5, 0.75, 0.25}, {{QStringLiteral("c"), 0.875}}},
        {"first candidate too tight, a later one fits", {0.5, 1e-9, 0.75}, {{QStringLiteral("b"), 0.625}}},
        {"no room left", {std::nullopt, 1e-9, 2e-9}, {{QStringLiteral("a"), 0.25}, {QStringLiteral("b"), 0.5}, {QStringLiteral("c"), 0.75}}},
        {"all out of order", {0.3, 0.2, 0.1}, {{QStringLiteral("a"), 0.25}, {QStringLiteral("b"), 0.5}, {QStringLiteral("c"), 0.75}}},
        {"renumbering keeps equal ones", {0.9, 0.5, 0.1}, {{QStringLiteral("a"), 0.25}, {QStringLiteral("c"), 0.75}}},
    };
    for (const auto& c : cases) EXPECT_EQ(pinOrdersFor(ids, c.known), c.written) << c.name;
}

} // namespace
} // namespace tolm
