#include "data/telegram/sponsored_reader.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace tolm;
using nlohmann::json;

namespace {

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
    EXPECT_EQ(*ad, expected);
}

TEST(SponsoredReaderTest, NeedsAMapWithATitleOrAContent) {
    EXPECT_FALSE(telegramSponsoredOf(QStringLiteral("$1"), json{{"body", "x"}}));
    EXPECT_FALSE(telegramSponsoredOf(QStringLiteral("$1"), json{{"fi.mau.telegram.sponsored", "x"}}));
    EXPECT_FALSE(telegramSponsoredOf(QStringLiteral("$1"), json::array()));
    EXPECT_FALSE(telegramSponsoredOf(QStringLiteral("$1"), withAd({{"title", ""}, {"content", 5}})));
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
    EXPECT_TRUE(odd->buttonText.isEmpty());
    const auto huge = telegramSponsoredOf(QStringLiteral("$1"), withAd({{"title", "t"}, {"color", 1LL << 40}}));
    ASSERT_TRUE(huge);
    EXPECT_FALSE(huge->color) << "a colour out of range is left out";
}
