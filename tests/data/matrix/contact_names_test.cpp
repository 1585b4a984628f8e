/*
 * Pins down how a contact list kept as JSON is read, edited and written back, and how a full name
 * is cut in two. Documents go in through fromJson and are judged by names(), nameOf(), writable()
 * or toJson(). Edits go through withName, which hands back the edited list, so calls can be
 * chained.
 */
#include "data/matrix/contacts.h"

#include <gtest/gtest.h>

using namespace tolm;
using nlohmann::json;

TEST(ContactNamesTest, ReadsEntriesTolerantly) {
    const auto names = ContactNames::fromJson(json::parse(R"({
        "v": 1,
        "contacts": {
            "@a:s": {"first_name": "  Ann ", "last_name": " Lee "},
            "@b:s": {"first_name": "Bob"},
            "@c:s": {"first_name": "   ", "last_name": "Blank"},
            "@d:s": {"first_name": 5},
            "@e:s": "not an entry",
            "@f:s": {"first_name": "Fay", "last_name": 7}
        }})"));
    // @c:s is missing although it has a last name: a first name that is blank after trimming drops
    // the whole entry. A last name of the wrong type, as in @f:s, only becomes empty.
    EXPECT_EQ(names.names(), (std::map<QString, ContactName>{{"@a:s", {"Ann", "Lee"}},
                                                              {"@b:s", {"Bob", ""}},
                                                              {"@f:s", {"Fay", ""}}}));
    EXPECT_TRUE(ContactNames::fromJson(json{{"contacts", json::array()}}).names().empty());
    EXPECT_TRUE(ContactNames::fromJson(json("text")).names().empty());
}

TEST(ContactNamesTest, RewriteKeepsUnknownKeysAndDropsRemovedNames) {
    const auto names = ContactNames::fromJson(json::parse(R"({
        "x_top": {"keep": true},
        "contacts": {
            "@a:s": {"first_name": "Ann", "x_entry": 1},
            "@b:s": {"first_name": "Bob"}
        }})"));
    // The empty last name is written out rather than omitted, and x_entry survives the edit of its
    // entry. Giving nullopt removes the entry of @b:s as a whole.
    const json out = names.withName("@a:s", ContactName{"Anna", ""}).withName("@b:s", std::nullopt).toJson();
    EXPECT_EQ(out, json::parse(R"({
        "x_top": {"keep": true},
        "v": 1,
        "contacts": {"@a:s": {"first_name": "Anna", "last_name": "", "x_entry": 1}}})"));
    const json empty = ContactNames().withName("@a:s", std::nullopt).toJson();
    EXPECT_EQ(empty, json::parse(R"({"v": 1, "contacts": {}})"));
}

TEST(ContactNamesTest, OnlyVersionsBelowTwoAreWritten) {
    struct Case {
        json doc;
        bool writable;
    };
    // A missing version counts as writable, but one of the wrong type doesn't: the text "1" is
    // refused where the number 1 is accepted.
    const Case cases[] = {{json::object(), true},
                          {json{{"v", 1}}, true},
                          {json{{"v", 0}}, true},
                          {json{{"v", 2}}, false},
                          {json{{"v", 7}}, false},
                          {json{{"v", "1"}}, false}};
    for (const auto& c : cases) EXPECT_EQ(ContactNames::fromJson(c.doc).writable(), c.writable) << c.doc.dump();
    // A later version is still read.
    const auto later = ContactNames::fromJson(json::parse(R"({"v": 2, "contacts": {"@a:s": {"first_name": "Ann"}}})"));
    EXPECT_EQ(later.nameOf("@a:s"), (ContactName{"Ann", ""}));
}

TEST(ContactNamesTest, SplitsAFullNameAtTheFirstBlank) {
    // The ends are trimmed before the cut, and blanks after it stay as they were: the two before
    // "von" survive.
    EXPECT_EQ(splitName("  Anna Maria  von Berg "), (ContactName{"Anna", "Maria  von Berg"}));
    EXPECT_EQ(splitName("Cher"), (ContactName{"Cher", ""}));
    EXPECT_EQ(splitName("Ann   Lee"), (ContactName{"Ann", "Lee"}));
    EXPECT_EQ(ContactName({"Cher", ""}).full(), "Cher");
    EXPECT_EQ(ContactName({"Ann", "Lee"}).full(), "Ann Lee");
}
