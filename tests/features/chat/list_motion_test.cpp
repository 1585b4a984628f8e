#include "features/chat/list_motion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace tolm;

namespace list_motion_cases {

namespace {

// Keys written as letters, newest first.
std::vector<RowKey> keys(const char* letters) {
    std::vector<RowKey> out;
    for (const char* c = letters; *c; ++c) out.emplace_back(QString(QChar::fromLatin1(*c)));
    return out;
}

std::string letters(const std::vector<RowKey>& ks) {
    std::string out;
    for (const RowKey& k : ks) out += std::get<QString>(k).toStdString();
    return out;
}

// What changed from before to now, as a list feed tells it.
RowChanges changesOf(const char* now, const char* before) {
    const auto key = [](const RowKey& k) { return std::get<QString>(k); };
    return diffRows(keys(before), keys(now), key);
}

// The keys at the indices.
std::string lettersAt(const char* list, const std::vector<std::size_t>& at) {
    std::string out;
    for (std::size_t i : at) out += list[i];
    return out;
}

ChatItem row(char id) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QString(QChar::fromLatin1(id));
    return MessageItem{m, {}, true, true};
}

ChatItemList rows(const char* ids) {
    ChatItemList out;
    for (const char* c = ids; *c; ++c) out.push_back(row(*c));
    return out;
}

} // namespace

TEST(ListMotion, ArrivingRows) {
    struct Case {
        const char* name;
        const char* now;
        const char* before;
        bool toBottom;
        MotionGate gate;
        const char* arriving;
    };
    const Case cases[] = {
        {"one new at the newest end", "xabc", "abc", true, {}, "x"},
        {"four at once still move", "wxyzab", "ab", true, {}, "wxyz"},
        {"five at once go without motion", "vwxyzab", "ab", true, {}, ""},
        {"not to the bottom", "xabc", "abc", false, {}, ""},
        {"one also left", "xab", "abc", true, {}, ""},
        {"an empty list before", "x", "", true, {}, ""},
        {"no motion by power saving", "xabc", "abc", true, {false, true}, ""},
        {"while being placed", "xabc", "abc", true, {true, false}, ""},
        {"older history loaded", "abcde", "abc", true, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lettersAt(c.now, arrivingRows(changesOf(c.now, c.before), std::strlen(c.before), c.toBottom, c.gate)),
                  c.arriving);
    }
}

TEST(ListMotion, LeavingRows) {
    struct Case {
        const char* name;
        const char* now;
        const char* before;
        MotionGate gate;
        const char* leaving;
    };
    const Case cases[] = {
        {"two deleted", "ad", "abcd", {}, "bc"},
        {"four deleted", "a", "abcde", {}, "bcde"},
        {"five deleted at once", "a", "abcdef", {}, ""},
        {"one also arrived", "xad", "abcd", {}, ""},
        {"everything gone", "", "ab", {}, ""},
        {"no motion by power saving", "ad", "abcd", {false, true}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lettersAt(c.before, leavingRows(changesOf(c.now, c.before), std::strlen(c.now), c.gate)), c.leaving);
    }
}

TEST(ListMotion, GhostsStayJustNewerThanTheNextOlderSurvivor) {
    struct Case {
        const char* name;
        const char* shown;
        const char* items;
        const char* ghosts;
        const char* result;
        const char* ghostsAfter;
    };
    const Case cases[] = {
        {"no ghosts", "abcd", "ad", "", "ad", ""},
        {"two in the middle", "abcd", "ad", "bc", "abcd", "bc"},
        {"the newest", "abcd", "bcd", "a", "abcd", "a"},
        {"the oldest go after the rest", "abcd", "ab", "cd", "abcd", "cd"},
        {"a new row comes before its ghost's survivor", "abcd", "xacd", "b", "xabcd", "b"},
        {"a row that came back is no ghost", "abcd", "abcd", "b", "abcd", ""},
        {"a removed row that is no ghost is dropped", "abcd", "ad", "b", "abd", "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<RowKey> ghosts;
        for (const RowKey& k : keys(c.ghosts)) ghosts.insert(k);
        const auto shown = withGhosts(rows(c.shown), rows(c.items), ghosts);
        EXPECT_EQ(letters(rowKeysOf(shown)), c.result);
        std::vector<RowKey> left(ghosts.begin(), ghosts.end());
        EXPECT_EQ(letters(left), c.ghostsAfter);
    }
}

TEST(ListMotion, TheAnchorMovesToTheNextOlderSurvivorElseTheNextNewer) {
    struct Case {
        const char* name;
        std::optional<RowKey> anchor;
        const char* before;
        const char* now;
        std::optional<RowKey> kept;
    };
    const Case cases[] = {
        {"still shown", RowKey(QStringLiteral("b")), "abcd", "abd", RowKey(QStringLiteral("b"))},
        {"the next older", RowKey(QStringLiteral("b")), "abcd", "ad", RowKey(QStringLiteral("d"))},
        {"the newer when no older survives", RowKey(QStringLiteral("c")), "abcd", "a", RowKey(QStringLiteral("a"))},
        {"nothing left", RowKey(QStringLiteral("a")), "ab", "", std::nullopt},
        {"no anchor", std::nullopt, "ab", "a", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keptAnchor(c.anchor, keys(c.before), keys(c.now)), c.kept);
    }
}

TEST(ListMotion, KeysOfAlbumsMessagesAndDays) {
    auto sent = std::make_shared<ChatMessage>();
    sent->id = QStringLiteral("$event");
    sent->localId = QStringLiteral("txn1");
    auto photo = std::make_shared<ChatMessage>();
    photo->id = QStringLiteral("$p");
    photo->album = AlbumMark{QStringLiteral("al"), 1, 2};
    EXPECT_EQ(rowKeyOf(MessageItem{sent, {}, true, true}), RowKey(QStringLiteral("txn1")))
        << "an echo and its event are one row";
    EXPECT_EQ(rowKeyOf(MessageItem{photo, {photo, photo}, true, true}), RowKey(QStringLiteral("album-al")));
    EXPECT_EQ(rowKeyOf(MessageItem{photo, {}, true, true}), RowKey(QStringLiteral("$p")));
    EXPECT_EQ(rowKeyOf(DateItem{QDate(2026, 3, 1)}), RowKey(QDate(2026, 3, 1)));
}

TEST(ListMotion, SlideShift) {
    struct Case {
        const char* name;
        std::vector<SlideBatch> batches;
        double offBottom;
        double shift;
    };
    const Case cases[] = {
        {"no batch", {}, 0, 0},
        {"a batch starts at its full height", {{60, 0, 0}}, 0, 60},
        {"and ends at none", {{60, 0, 1}}, 0, 0},
        {"heights are capped", {{400, 0, 0}}, 0, 250},
        {"batches add up", {{60, 0, 0}, {40, 2, 0}}, 0, 102},
        {"not shifted twice where the view has not reached the bottom", {{60, 0, 0}}, 20, 40},
        {"nor at all when it is further away", {{60, 0, 0}}, 80, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(slideShift(c.batches, c.offBottom), c.shift, 1e-9);
    }
    const double half = slideShift({{100, 0, 0.5}}, 0);
    EXPECT_GT(half, 0);
    EXPECT_LT(half, 100);
}

} // namespace list_motion_cases
