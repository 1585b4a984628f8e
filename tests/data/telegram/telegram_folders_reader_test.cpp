// Reading the Telegram bridge's folder list and pull answers: the golden
// table of whole answers, the entries it keeps and those it leaves out, and
// the pull's count.

#include "data/telegram/telegram_folders_reader.h"

#include <gtest/gtest.h>

#include <limits>

namespace tolm::test {
namespace tgfolders_reader {

using nlohmann::json;

// A folder entry that already has the form the reader keeps, empty exclude list included. The
// tests use it both as input and as the expected record, so a key added here that the reader drops
// would break each comparison with it.
json work() {
    return {{"id", "tg-2"}, {"title", "Work"}, {"include", json::array({"groups"})}, {"exclude", json::array()},
            {"chats", json::array({"!a:hs"})}, {"excluded_chats", json::array({"!b:hs"})},
            {"pinned", json::array({"!a:hs"})}};
}

// An id is the exact lower-case prefix followed by 1 to 18 ASCII digits and nothing else, not even
// a space. Any 18-digit number fits a signed 64-bit integer, whose largest value has 19 digits.
// Leading zeros pass, so tg-007 and tg-7 give the same number 7 though their texts differ.
TEST(TelegramFoldersReader, FolderIdsAreTgAndANumber) {
    const struct {
        const char* id;
        // An empty optional means the text is no folder id; 0 is a real number here, as tg-0
        // shows.
        std::optional<std::int64_t> number;
    } cases[] = {
        {"tg-2", 2},
        {"tg-0", 0},
        {"tg-007", 7},
        {"tg-123456789012345678", 123456789012345678},
        {"tg-1234567890123456789", std::nullopt},  // more than 18 digits
        {"tg-", std::nullopt},
        {"tg--1", std::nullopt},
        {"tg-1a", std::nullopt},
        {"tg-1 ", std::nullopt},
        {" tg-1", std::nullopt},
        {"TG-1", std::nullopt},
        {"tg-١", std::nullopt},  // a digit of another script
        {"f1", std::nullopt},
        {"telegram", std::nullopt},
        {"", std::nullopt},
    };
    // The ids are decoded as UTF-8 because one row holds a digit outside ASCII, which must reach
    // the check as a single character.
    for (const auto& c : cases) EXPECT_EQ(telegramFolderNumber(QString::fromUtf8(c.id)), c.number) << c.id;
}

// An answer that is not an object gives no record. Within an object a malformed member falls back
// on its own, and the others are still read. Place and counts are handled differently: a place of
// 1.5 becomes 0, while a missing count of 1.5 drops its folder from the map, because 0 is a valid
// count there.
TEST(TelegramFoldersReader, WholeAnswersReadAsTheGoldenRecords) {
    const struct {
        const char* what;
        json answer;
        // An empty optional says the answer could not be read; a default record says it was read
        // and held no folders. The expected records are filled by position: folders, the all-chats
        // place, contacts, then missing counts.
        std::optional<TelegramFolders> read;
    } cases[] = {
        {"not an object: an array", json::array(), std::nullopt},
        {"not an object: text", "folders", std::nullopt},
        {"not an object: null", nullptr, std::nullopt},
        {"an empty object is no folders", json::object(), TelegramFolders{}},
        {"a full answer",
         {{"folders", json::array({work(), {{"id", "tg-3"}, {"title", "Family"}}})},
          {"all_at", 1},
          {"contacts", json::array({"!dm:hs"})},
          {"missing", {{"tg-2", 2}}}},
         TelegramFolders{std::vector<json>{work(), json{{"id", "tg-3"}, {"title", "Family"}}}, 1,
                         {QStringLiteral("!dm:hs")}, {{QStringLiteral("tg-2"), 2}}}},
        {"unknown keys of an entry are dropped, its account and name too",
         {{"folders", json::array({{{"id", "tg-4"}, {"title", "Bots"}, {"account", "9"}, {"name", "x"},
                                    {"emoticon", "🤖"}}})}},
         TelegramFolders{std::vector<json>{json{{"id", "tg-4"}, {"title", "Bots"}}}, 0, {}, {}}},
        {"a negative all-chats place stays (the tabs put it first)", {{"all_at", -3}}, TelegramFolders{{}, -3, {}, {}}},
        {"a place that is no whole number is 0", {{"all_at", 1.5}}, TelegramFolders{}},
        {"a place as text is 0", {{"all_at", "2"}}, TelegramFolders{}},
        {"a place as a whole real counts", {{"all_at", 2.0}}, TelegramFolders{{}, 2, {}, {}}},
        {"contacts: only non-empty texts",
         {{"contacts", json::array({"!a:hs", 7, "", nullptr, json::object(), "!b:hs"})}},
         TelegramFolders{{}, 0, {QStringLiteral("!a:hs"), QStringLiteral("!b:hs")}, {}}},
        {"contacts that are no list", {{"contacts", "!a:hs"}}, TelegramFolders{}},
        {"missing counts: tg ids with whole counts of 0 or more",
         {{"missing", {{"tg-2", 3}, {"tg-3", 0}, {"tg-4", -1}, {"tg-5", "2"}, {"tg-6", 1.5}, {"f1", 4}, {"tg-7", 2.0}}}},
         TelegramFolders{{}, 0, {}, {{QStringLiteral("tg-2"), 3}, {QStringLiteral("tg-3"), 0}, {QStringLiteral("tg-7"), 2}}}},
        {"a count beyond an int is held at the largest",
         {{"missing", {{"tg-2", 1e12}}}},
         TelegramFolders{{}, 0, {}, {{QStringLiteral("tg-2"), std::numeric_limits<int>::max()}}}},
        {"missing counts that are no object", {{"missing", json::array({1})}}, TelegramFolders{}},
        {"folders that are no list", {{"folders", work()}}, TelegramFolders{}},
    };
    // Comparing optionals checks presence first and then the whole record, so a stray value in any
    // compared field fails the row too.
    for (const auto& c : cases) EXPECT_EQ(readTelegramFolders(c.answer), c.read) << c.what;
}

// One bad entry costs only itself: the entries around it stay, in order.
TEST(TelegramFoldersReader, AMalformedEntryIsLeftOutAndTheOthersStay) {
    // The good entry placed after the bad one. Without it, a reader that stopped at the first bad
    // entry would still pass.
    const json family = {{"id", "tg-3"}, {"title", "Family"}};
    const struct {
        const char* what;
        // Rows for wrong list types carry a valid id and title, so the named key is the sole
        // reason for leaving the entry out. Extra pins, for instance, are not replaced by an empty
        // list: the whole entry goes.
        json entry;
    } cases[] = {
        {"not an object", "tg-5"},
        {"an array", json::array({"tg-5"})},
        {"no id", {{"title", "Five"}}},
        {"an id that is a number", {{"id", 5}, {"title", "Five"}}},
        {"an app folder id", {{"id", "f1a"}, {"title", "Five"}}},
        {"the main list's id", {{"id", "all"}, {"title", "Five"}}},
        {"an id with a sign", {{"id", "tg--5"}, {"title", "Five"}}},
        {"no title", {{"id", "tg-5"}}},
        {"a title that is a number", {{"id", "tg-5"}, {"title", 5}}},
        {"a title that is null", {{"id", "tg-5"}, {"title", nullptr}}},
        {"include that is no list", {{"id", "tg-5"}, {"title", "Five"}, {"include", "groups"}}},
        {"exclude that is no list", {{"id", "tg-5"}, {"title", "Five"}, {"exclude", json::object()}}},
        {"chats that are no list", {{"id", "tg-5"}, {"title", "Five"}, {"chats", "!a:hs"}}},
        {"excluded chats that are no list", {{"id", "tg-5"}, {"title", "Five"}, {"excluded_chats", 1}}},
        {"pins that are no list", {{"id", "tg-5"}, {"title", "Five"}, {"pinned", nullptr}}},
        {"an id already read", {{"id", "tg-2"}, {"title", "Work again"}}},
    };
    for (const auto& c : cases) {
        // The bad entry sits between two good ones. In the last row it repeats the id tg-2 of the
        // entry before it, and the first one read wins, so the title stays Work.
        const json answer = {{"folders", json::array({work(), c.entry, family})}};
        const auto read = readTelegramFolders(answer);
        // A failed assertion leaves the test here, before the empty optional would be dereferenced
        // below.
        ASSERT_TRUE(read) << c.what;
        // Comparing whole vectors checks number, order and content at once.
        EXPECT_EQ(read->folders, (std::vector<json>{work(), family})) << c.what;
    }
}

// The limit is 100 entries, and what lies beyond it is dropped without failing the answer.
TEST(TelegramFoldersReader, AFloodOfFoldersKeepsTheFirstHundred) {
    json list = json::array();
    // The ids differ and the titles are valid, so neither the duplicate rule nor a malformed entry
    // can lower the count.
    for (int i = 0; i < 150; ++i) list.push_back({{"id", "tg-" + std::to_string(i)}, {"title", "F"}});
    const auto read = readTelegramFolders({{"folders", list}});
    ASSERT_TRUE(read);
    ASSERT_EQ(read->folders.size(), 100u);
    // Ids start at 0, so the hundredth entry is tg-99; this shows that the front of the list is
    // kept, not its end.
    EXPECT_EQ(read->folders.back()["id"], "tg-99");
}

// What the list keeps survives the store's round trip unchanged.
TEST(TelegramFoldersReader, WhatIsReadIsWhatTheStoreKeeps) {
    // Folders, place, contacts and missing counts are all filled with values other than the
    // defaults, so a part lost in encoding or decoding makes the two records differ.
    const auto read = readTelegramFolders({{"folders", json::array({work()})},
                                           {"all_at", 1},
                                           {"contacts", json::array({"!dm:hs"})},
                                           {"missing", {{"tg-2", 2}}}});
    ASSERT_TRUE(read);
    EXPECT_EQ(decodeTelegramFolders(encodeTelegramFolders(*read)), *read);
}

// As with the folder list, only an answer that is no object is unread. A started value that is
// negative, fractional, of another type or absent counts as 0, a whole real such as 3.0 counts as
// 3, and 5000000000 is held at the largest int.
TEST(TelegramFoldersReader, APullCountsOnlyAWholeNumberStarted) {
    const struct {
        const char* what;
        json answer;
        std::optional<int> started;  // none: not read
    } cases[] = {
        {"started", {{"named", 4}, {"missing", 2}, {"started", 2}}, 2},
        {"one", {{"started", 1}}, 1},
        {"none started", {{"named", 4}, {"missing", 2}, {"started", 0}}, 0},
        {"negative", {{"started", -1}}, 0},
        {"a fraction", {{"started", 1.5}}, 0},
        {"a whole real", {{"started", 3.0}}, 3},
        {"text", {{"started", "2"}}, 0},
        {"true", {{"started", true}}, 0},
        {"absent", {{"named", 4}}, 0},
        {"past an int", {{"started", 5000000000LL}}, std::numeric_limits<int>::max()},
        {"an empty object", json::object(), 0},
        {"an array", json::array({2}), std::nullopt},
        {"a number", 2, std::nullopt},
        {"null", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto pull = readTelegramFolderPull(c.answer);
        // Presence must agree before the values are compared; the assertion also makes it valid to
        // dereference the expected count below.
        ASSERT_EQ(pull.has_value(), c.started.has_value()) << c.what;
        // For the rows that are not read both sides are empty, and there is no count to compare.
        if (pull) {
            EXPECT_EQ(pull->started, *c.started) << c.what;
        }
    }
}

} // namespace tgfolders_reader
} // namespace tolm::test
