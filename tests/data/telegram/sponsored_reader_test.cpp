/*
 * Feeds hand-built JSON to three readers and compares what they return: telegramSponsoredOf for an
 * ad inside a message content, sponsoredReportOf for the answer to a report, and telegramExportOf
 * for the state of an export. Each reader hands back an optional, so the cases separate input that
 * gives nothing at all from input whose odd members fall back one by one. Most checks are tables
 * run through a loop, with the JSON dumped into the failure text to identify the row. The tests
 * share no state; withAd only wraps an ad in the content that surrounds it.
 */
#include "data/telegram/sponsored_reader.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace tolm;
using nlohmann::json;

namespace {

// The reader looks for the ad under its own key, next to the ordinary message members, so a bare
// ad object would not be found. The argument is taken by value and moved in, which lets callers
// pass a braced list directly.
json withAd(json ad) { return {{"msgtype", "m.text"}, {"body", "ad"}, {"fi.mau.telegram.sponsored", std::move(ad)}}; }

} // namespace

TEST(SponsoredReaderTest, ReadsEveryFieldOfAWellFormedAd) {
    const auto ad = telegramSponsoredOf(QStringLiteral("$ad"),
                                        withAd({{"url", "https://shop.example/x?y=1"},
                                                {"content", "Buy"},
                                                {"title", "Shop"},
                                                {"photo", "mxc://s/p"},
                                                {"color", 3},
                                                {"button_text", "Open"},
                                                {"sponsor_info", "Shop Ltd"},
                                                {"additional_info", "ad"},
                                                {"recommended", true},
                                                {"can_report", true}}));
    // The dereference below needs a value; ASSERT ends the test here instead of reading an empty
    // optional.
    ASSERT_TRUE(ad);
    TelegramSponsored expected;
    expected.eventId = QStringLiteral("$ad");
    expected.url = QStringLiteral("https://shop.example/x?y=1");
    expected.content = QStringLiteral("Buy");
    expected.title = QStringLiteral("Shop");
    expected.photo = QStringLiteral("mxc://s/p");
    expected.color = 3;
    expected.buttonText = QStringLiteral("Open");
    expected.sponsorInfo = QStringLiteral("Shop Ltd");
    expected.additionalInfo = QStringLiteral("ad");
    expected.recommended = true;
    expected.canReport = true;
    // Comparing whole structs also catches a value that landed in the wrong member, since the
    // texts differ from one another.
    EXPECT_EQ(*ad, expected);
}

TEST(SponsoredReaderTest, NeedsAMapWithATitleOrAContent) {
    // Four ways to have no ad: the key is absent, its value is a string, the content is an array,
    // and a map whose title is empty while its content is a number. In the last one neither member
    // counts as text, so nothing is left to show.
    EXPECT_FALSE(telegramSponsoredOf(QStringLiteral("$1"), json{{"body", "x"}}));
    EXPECT_FALSE(telegramSponsoredOf(QStringLiteral("$1"), json{{"fi.mau.telegram.sponsored", "x"}}));
    EXPECT_FALSE(telegramSponsoredOf(QStringLiteral("$1"), json::array()));
    EXPECT_FALSE(telegramSponsoredOf(QStringLiteral("$1"), withAd({{"title", ""}, {"content", 5}})));
    // Either text is enough alone. Requiring both would lose ads that carry just one of them.
    EXPECT_TRUE(telegramSponsoredOf(QStringLiteral("$1"), withAd({{"content", "only text"}})));
    EXPECT_TRUE(telegramSponsoredOf(QStringLiteral("$1"), withAd({{"title", "only title"}})));
}

TEST(SponsoredReaderTest, KeepsOnlyWebAddressesWithAHostAndIgnoresWrongTypes) {
    struct Case {
        json url;
        std::optional<QString> kept;
    };
    const std::vector<Case> cases = {
        {"http://a.example", QStringLiteral("http://a.example")},
        {"HTTPS://a.example/p", QStringLiteral("HTTPS://a.example/p")},
        {"javascript:alert(1)", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"tg://resolve?domain=x", std::nullopt},
        {"https:///nohost", std::nullopt},
        {"not a url", std::nullopt},
        {7, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto ad = telegramSponsoredOf(QStringLiteral("$1"), withAd({{"title", "t"}, {"url", c.url}}));
        // A refused address costs only the address. The title "t" keeps the ad alive, so every row
        // must still give one.
        ASSERT_TRUE(ad) << c.url.dump();
        EXPECT_EQ(ad->url, c.kept) << c.url.dump();
    }
    const auto odd = telegramSponsoredOf(
        QStringLiteral("$1"),
        withAd({{"title", "t"}, {"color", "red"}, {"recommended", "yes"}, {"photo", ""}, {"button_text", 1}}));
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->color);
    EXPECT_FALSE(odd->recommended);
    EXPECT_FALSE(odd->photo);
    // The button text is a plain string, so the number 1 leaves it empty; the colour and the photo
    // have a state for "no value" instead.
    EXPECT_TRUE(odd->buttonText.isEmpty());
    // The shift gives 1099511627776, a proper JSON integer too wide for 32 bits. The LL suffix is
    // needed, because shifting a 32-bit int by 40 is undefined.
    const auto huge = telegramSponsoredOf(QStringLiteral("$1"), withAd({{"title", "t"}, {"color", 1LL << 40}}));
    ASSERT_TRUE(huge);
    EXPECT_FALSE(huge->color) << "a colour out of range is left out";
}

TEST(SponsoredReaderTest, PhotosAreMxcAddressesWithAServer) {
    struct Case {
        json photo;
        std::optional<const char*> kept;
    };
    const Case cases[] = {
        {"mxc://s/p", "mxc://s/p"}, {"mxc:///p", std::nullopt}, {"mxc://", std::nullopt},
        {"https://s/p.png", std::nullopt}, {5, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto ad = telegramSponsoredOf(QStringLiteral("$1"), withAd({{"title", "t"}, {"photo", c.photo}}));
        ASSERT_TRUE(ad);
        // The expected literal is turned into a QString first, so the comparison is between texts
        // and not between a text and a pointer.
        EXPECT_EQ(ad->photo, c.kept ? std::optional<QString>(QString::fromLatin1(*c.kept)) : std::nullopt) << c.photo.dump();
    }
}

TEST(SponsoredReportOf, DoneChoicesOrNone) {
    using Opt = SponsoredReportOption;
    struct Case {
        json answer;
        std::optional<SponsoredReport> report;
    };
    // A true "done" ends the exchange, so the options beside it are discarded. In the second row
    // only "a" survives of four options: "b" has a blank text, 3 is no string and "c" is no
    // object. Without "done": true and without one usable option there is no report, which is why
    // the string "true" gives none.
    const Case cases[] = {
        {{{"done", true}, {"options", {{{"option", "a"}, {"text", "A"}}}}}, SponsoredReport{true, false, {}, std::nullopt}},
        {{{"done", false},
          {"title", "  Why?  "},
          {"options", {{{"option", "a"}, {"text", "Spam"}}, {{"option", "b"}, {"text", "   "}}, {{"option", 3}, {"text", "x"}}, "c"}}},
         SponsoredReport{false, false, {Opt{QStringLiteral("a"), QStringLiteral("Spam")}}, QStringLiteral("Why?")}},
        {{{"title", "   "}, {"options", {{{"option", "a"}, {"text", "Spam"}}}}},
         SponsoredReport{false, false, {Opt{QStringLiteral("a"), QStringLiteral("Spam")}}, std::nullopt}},
        {{{"done", "true"}}, std::nullopt},
        {{{"done", false}}, std::nullopt},
        {{{"options", {{{"option", "a"}, {"text", ""}}}}}, std::nullopt},
        {{{"options", "a,b"}}, std::nullopt},
        {json::array(), std::nullopt},
        {"done", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(sponsoredReportOf(c.answer), c.report) << c.answer.dump();
}

TEST(TelegramExportOf, StatesNamesAndCounts) {
    const auto running = telegramExportOf({{"state", "running"}, {"name", "chat.zip"}, {"messages", 1200},
                                           {"files", 0}, {"bytes", 9007199254740993LL}, {"skipped", -4}});
    ASSERT_TRUE(running);
    EXPECT_EQ(running->state, TelegramExportState::running);
    EXPECT_EQ(running->name, QStringLiteral("chat.zip"));
    EXPECT_EQ(running->messages, 1200);
    EXPECT_EQ(running->files, 0);
    // The value is 2^53 + 1, the first whole number a double cannot hold; a detour through one
    // would give 9007199254740992.
    EXPECT_EQ(running->bytes, 9007199254740993LL);  // exact, never through a double
    // The input was -4: a negative count becomes zero and does not spoil the other members.
    EXPECT_EQ(running->skipped, 0);

    struct Case {
        json state;
        TelegramExportState read;
    };
    // State words match exactly, so "Running" with a capital is as unknown as "paused".
    const Case cases[] = {
        {"done", TelegramExportState::done},     {"stopped", TelegramExportState::stopped},
        {"failed", TelegramExportState::failed}, {"Running", TelegramExportState::none},
        {"paused", TelegramExportState::none},   {1, TelegramExportState::none},
    };
    // The result is dereferenced at once because an object gives a value even when its state is
    // unknown; the state is then none.
    for (const auto& c : cases) EXPECT_EQ(telegramExportOf({{"state", c.state}})->state, c.read) << c.state.dump();

    // The byte count here is 2^64 - 1, above the signed 64-bit maximum of 9223372036854775807; a
    // plain cast would turn it into -1. There is no "state" either, and the object is still read.
    const auto odd = telegramExportOf({{"name", 5}, {"messages", 1.5}, {"files", "3"}, {"bytes", 18446744073709551615ULL},
                                       {"skipped", 2.0}});
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->name, QString());
    EXPECT_EQ(odd->messages, 0);
    EXPECT_EQ(odd->files, 0);
    EXPECT_EQ(odd->bytes, 0);    // too large to hold
    EXPECT_EQ(odd->skipped, 0);  // a real is no count
    EXPECT_FALSE(telegramExportOf(json::array()));
    EXPECT_FALSE(telegramExportOf("done"));
}
