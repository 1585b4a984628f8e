// The inline results answer against tables of good and malformed pages.

#include "data/telegram/telegram_inline_results.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace tolm;
using nlohmann::json;

// The query id is the one member a page cannot do without: it must be text of 1 to 64 characters,
// so 64 passes and 65 fails. A number is not turned into text, and an array that wraps a good page
// is not unwrapped.
TEST(InlineResultsOf, NeedsAnObjectWithAQueryIdOfOneToSixtyFour) {
    struct Case {
        json answer;
        // Whether a page comes back at all; the content of the page is left to the tests below.
        bool read;
    };
    const Case cases[] = {
        {{{"query_id", "q1"}}, true},
        {{{"query_id", std::string(64, 'q')}}, true},
        {{{"query_id", std::string(65, 'q')}}, false},
        {{{"query_id", ""}}, false},
        {{{"query_id", 12}}, false},
        {{{"results", json::array()}}, false},
        {json::array({{{"query_id", "q1"}}}), false},
        {json("q1"), false},
        {json(), false},
    };
    // The rows have no names, so the dumped JSON tells which one failed.
    for (const auto& c : cases) EXPECT_EQ(InlineResults::of(c.answer).has_value(), c.read) << c.answer.dump();
    // Taken untrimmed.
    EXPECT_EQ(InlineResults::of({{"query_id", " q "}})->queryId, QStringLiteral(" q "));
}

// Texts meant for display lose their outer spaces, as the switch text, placeholder and title show.
// The result's duration has no counterpart in the expected record and does not disturb the
// reading.
TEST(InlineResultsOf, ReadsThePagesMembers) {
    const json answer = {
        {"query_id", "q1"},
        {"next_offset", "20"},
        {"gallery", true},
        {"switch_pm", {{"text", "  Open the bot  "}, {"param", "from_inline"}}},
        {"placeholder", " Search GIFs "},
        {"results",
         {{{"id", "r1"},
           {"type", "photo"},
           {"title", " Cat "},
           {"description", "A cat"},
           {"url", "https://example.org/cat"},
           {"thumb", true},
           {"w", 320},
           {"h", 200},
           {"duration", 5}}}},
    };
    const auto page = InlineResults::of(answer);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->nextOffset, QStringLiteral("20"));
    EXPECT_TRUE(page->gallery);
    EXPECT_EQ(page->switchRow, (InlineSwitchRow{QStringLiteral("Open the bot"), QStringLiteral("from_inline")}));
    EXPECT_EQ(page->placeholder, QStringLiteral("Search GIFs"));
    // The size is asserted first because the element is indexed below.
    ASSERT_EQ(page->results.size(), 1u);
    // Filled by position, with the title already trimmed and the width and height last.
    const InlineResult expected{QStringLiteral("r1"), QStringLiteral("photo"), QStringLiteral("Cat"),
                                QStringLiteral("A cat"), QStringLiteral("https://example.org/cat"), true, 320, 200};
    EXPECT_EQ(page->results[0], expected);
}

// Odd optional members do not cost the page. Some become empty, as a next offset sent as the
// number 20, and some are shortened: a switch text of 200 characters is cut to 128 and a
// placeholder of 300 to 256.
TEST(InlineResultsOf, OddMembersFallBack) {
    struct Case {
        const char* name;
        // Members laid over a minimal valid page, so a row states just what is odd about it.
        json extra;
        std::function<void(const InlineResults&)> check;
    };
    // In the last row the braces around the id build an object, not a list with one result, which
    // is why no results are expected.
    const std::vector<Case> cases = {
        {"an empty next offset is no page", {{"next_offset", ""}}, [](auto& p) { EXPECT_FALSE(p.nextOffset); }},
        {"a numeric next offset is no page", {{"next_offset", 20}}, [](auto& p) { EXPECT_FALSE(p.nextOffset); }},
        {"a next offset is untrimmed", {{"next_offset", " 5 "}},
         [](auto& p) { EXPECT_EQ(p.nextOffset, QStringLiteral(" 5 ")); }},
        {"gallery only when true", {{"gallery", "true"}}, [](auto& p) { EXPECT_FALSE(p.gallery); }},
        {"a param with a space is empty", {{"switch_pm", {{"text", "Go"}, {"param", "a b"}}}},
         [](auto& p) { EXPECT_EQ(p.switchRow, (InlineSwitchRow{QStringLiteral("Go"), QString()})); }},
        {"no text, no switch row", {{"switch_pm", {{"param", "go"}}}}, [](auto& p) { EXPECT_FALSE(p.switchRow); }},
        {"a blank text, no switch row", {{"switch_pm", {{"text", "  "}}}}, [](auto& p) { EXPECT_FALSE(p.switchRow); }},
        {"a switch row that is no object", {{"switch_pm", "Go"}}, [](auto& p) { EXPECT_FALSE(p.switchRow); }},
        {"a long switch text is cut", {{"switch_pm", {{"text", std::string(200, 's')}}}},
         [](auto& p) { EXPECT_EQ(p.switchRow->text.size(), 128); }},
        {"a blank placeholder is none", {{"placeholder", " "}}, [](auto& p) { EXPECT_FALSE(p.placeholder); }},
        {"a long placeholder is cut", {{"placeholder", std::string(300, 'p')}},
         [](auto& p) { EXPECT_EQ(p.placeholder->size(), 256); }},
        {"results that are no list", {{"results", {{"id", "r1"}}}}, [](auto& p) { EXPECT_TRUE(p.results.empty()); }},
    };
    for (const auto& c : cases) {
        json answer = {{"query_id", "q"}};
        // Copied key by key so that the query id set above stays; without it no page would be read
        // and no check could run.
        for (auto it = c.extra.begin(); it != c.extra.end(); ++it) answer[it.key()] = it.value();
        const auto page = InlineResults::of(answer);
        ASSERT_TRUE(page) << c.name;
        // The checks are lambdas that do not know their row, so the trace adds its name to their
        // failures.
        SCOPED_TRACE(c.name);
        c.check(*page);
    }
}

// The limit of fifty counts the elements looked at, not those kept. Of indexes 0 to 49 the two bad
// ones are skipped, which leaves 48 with r49 last. Counting kept results instead would give 50,
// ending at r51.
TEST(InlineResultsOf, LooksAtTheFirstFiftyResultsOnly) {
    json results = json::array();
    for (int i = 0; i < 80; ++i) results.push_back({{"id", "r" + std::to_string(i)}});
    results[3] = {{"title", "no id"}};
    results[4] = "text";
    const auto page = InlineResults::of({{"query_id", "q"}, {"results", results}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->results.size(), 48u);
    EXPECT_EQ(page->results.back().id, QStringLiteral("r49"));
}

// A result needs an id of 1 to 64 characters. Other members fall back alone: a flag of 1 is not
// true, a blank title is empty, and a size that is 0, negative, fractional or past an int is left
// out. Unlike a pull's count, 5000000000 is not held at the largest int.
TEST(InlineResultTryParse, ReadsEachMemberByItsRule) {
    struct Case {
        json value;
        std::optional<InlineResult> read;
    };
    // A result with nothing but an id, which is what a row expects when its other members all fall
    // back.
    const auto plain = [](const char* id) { return InlineResult{QString::fromUtf8(id), {}, {}, {}, {}, false, {}, {}}; };
    // The expected result for texts that are too long: title cut to 256 characters, description
    // and url to 512 each.
    InlineResult cut = plain("r");
    cut.title = QString(256, QLatin1Char('t'));
    cut.description = QString(512, QLatin1Char('d'));
    cut.url = QString(512, QLatin1Char('u'));
    const Case cases[] = {
        {{{"id", "r"}}, plain("r")},
        {{{"id", std::string(65, 'r')}}, std::nullopt},
        {{{"id", ""}}, std::nullopt},
        {{{"id", 7}}, std::nullopt},
        {{{"title", "no id"}}, std::nullopt},
        {json("r"), std::nullopt},
        {{{"id", "r"}, {"w", 0}, {"h", 1.5}, {"thumb", 1}, {"type", 3}, {"title", "  "}}, plain("r")},
        {{{"id", "r"}, {"w", -4}, {"h", 5000000000LL}}, plain("r")},
        {{{"id", "r"},
          {"title", std::string(300, 't')},
          {"description", std::string(600, 'd')},
          {"url", std::string(600, 'u')}},
         cut},
    };
    for (const auto& c : cases) EXPECT_EQ(InlineResult::tryParse(c.value), c.read) << c.value.dump();
}
