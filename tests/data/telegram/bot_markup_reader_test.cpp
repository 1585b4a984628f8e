/*
 * Builds message contents as JSON, has them read as a Telegram keyboard, and checks which keys
 * come out. Each case nests keys in rows and wraps them in a message, so it goes the whole way
 * from the content to the finished buttons. The reader gives either no keyboard or one made of
 * what was usable; a bad key or row does not spoil its neighbours. Whether the keyboard is inline
 * decides how the other fields are read, so many cases come once for each sort.
 */
#include "data/telegram/bot_markup_reader.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace tolm;
using nlohmann::json;
using Kind = TelegramButtonKind;

namespace {

// Takes any JSON value, not just an object, so a test can put an array or a string where the
// keyboard belongs.
json markup(json m) { return {{"msgtype", "m.text"}, {"body", "pick"}, {"com.vantor.tg_markup", std::move(m)}}; }

json key(const char* text, const char* kind = "callback") { return {{"text", text}, {"kind", kind}}; }

} // namespace

TEST(TelegramMarkupOf, NeedsAnObjectWithABooleanInline) {
    // Valid rows, so where a case below sends them and is refused, the reason is the inline flag.
    const json rows = json::array({json::array({key("A")})});
    // The flag is missing, a string or a number; then the keyboard is not an object; then there is
    // none; and last the content itself is an array or null. All give nothing, and none may throw.
    const json cases[] = {
        markup({{"rows", rows}}),
        markup({{"inline", "true"}, {"rows", rows}}),
        markup({{"inline", 1}, {"rows", rows}}),
        markup(json::array({true})),
        markup("inline"),
        json{{"msgtype", "m.text"}, {"body", "no keyboard"}},
        json::array(),
        json(),
    };
    for (const auto& c : cases) EXPECT_FALSE(telegramMarkupOf(c)) << c.dump();
    // False is a full answer: the flag tells which sort of keyboard it is, not whether there is
    // one.
    EXPECT_TRUE(telegramMarkupOf(markup({{"inline", false}, {"rows", rows}})));
}

TEST(TelegramMarkupOf, InlineKeysTakeTheirKindsInOrder) {
    struct Case {
        json key;
        Kind kind;
        std::optional<QString> url;
        std::optional<QString> copy;
    };
    // A url key needs a link that is accepted: https with a host and tg are, while ftp,
    // javascript, a missing host or a number turn the key into other and drop the link. A copy key
    // needs text that is not empty, and a url sent with it is ignored. Such keys stay visible as
    // other instead of vanishing, so the layout holds.
    const Case cases[] = {
        {key("Go"), Kind::callback, {}, {}},
        {{{"text", "Site"}, {"kind", "url"}, {"url", "https://example.org/a"}}, Kind::url,
         QStringLiteral("https://example.org/a"), {}},
        {{{"text", "Tg"}, {"kind", "url"}, {"url", "tg://resolve?domain=abcd"}}, Kind::url,
         QStringLiteral("tg://resolve?domain=abcd"), {}},
        {{{"text", "Ftp"}, {"kind", "url"}, {"url", "ftp://example.org/a"}}, Kind::other, {}, {}},
        {{{"text", "No host"}, {"kind", "url"}, {"url", "https:///path"}}, Kind::other, {}, {}},
        {{{"text", "Js"}, {"kind", "url"}, {"url", "javascript:alert(1)"}}, Kind::other, {}, {}},
        {{{"text", "No url"}, {"kind", "url"}}, Kind::other, {}, {}},
        {{{"text", "Url as number"}, {"kind", "url"}, {"url", 5}}, Kind::other, {}, {}},
        {{{"text", "Copy"}, {"kind", "copy"}, {"copy_text", "code 42"}}, Kind::copy, {}, QStringLiteral("code 42")},
        {{{"text", "Empty copy"}, {"kind", "copy"}, {"copy_text", ""}}, Kind::other, {}, {}},
        {{{"text", "Url on copy"}, {"kind", "copy"}, {"copy_text", "x"}, {"url", "https://a.b"}}, Kind::copy, {},
         QStringLiteral("x")},
        {key("Inline", "switch_inline"), Kind::switchInline, {}, {}},
        {key("App", "web_app"), Kind::webApp, {}, {}},
        {key("Play", "game"), Kind::game, {}, {}},
        {key("Pay", "buy"), Kind::buy, {}, {}},
        {key("Sign in", "login"), Kind::login, {}, {}},
        {key("Phone", "request_contact"), Kind::other, {}, {}},  // a reply key's kind in an inline keyboard
        {{{"text", "No kind"}}, Kind::other, {}, {}},
    };
    for (const auto& c : cases) {
        const auto m = telegramMarkupOf(markup({{"inline", true}, {"rows", json::array({json::array({c.key})})}}));
        ASSERT_TRUE(m) << c.key.dump();
        // A key that was dropped would take its row along, so this guards the access to the first
        // key below.
        ASSERT_EQ(m->rows.size(), 1u);
        const TelegramButton& b = m->rows[0][0];
        EXPECT_EQ(b.kind, c.kind) << c.key.dump();
        EXPECT_EQ(b.url, c.url) << c.key.dump();
        EXPECT_EQ(b.copyText, c.copy) << c.key.dump();
        EXPECT_TRUE(m->inlineKeyboard);
    }
}

TEST(TelegramMarkupOf, ReplyKeysArePlainTextUnlessARequest) {
    struct Case {
        json key;
        Kind kind;
    };
    // In a reply keyboard an unknown or missing kind, and even url, becomes callback, where an
    // inline keyboard gives other. The four requests and web_app keep a kind of their own.
    const Case cases[] = {
        {key("Yes"), Kind::callback},
        {key("Anything", "some_future_word"), Kind::callback},
        {{{"text", "No kind"}}, Kind::callback},
        {key("Site", "url"), Kind::callback},
        {key("Phone", "request_contact"), Kind::requestContact},
        {key("Place", "request_location"), Kind::requestLocation},
        {key("Poll", "request_poll"), Kind::requestPoll},
        {key("Chat", "request_peer"), Kind::requestPeer},
        {key("App", "web_app"), Kind::webApp},
    };
    for (const auto& c : cases) {
        // A copy, because the case is const. Every key gets all the extra fields, whatever its
        // kind, to show that a reply keyboard reads none of them.
        json k = c.key;
        k["url"] = "https://example.org";
        k["copy_text"] = "copy";
        k["query"] = "q";
        k["same_peer"] = true;
        const auto m = telegramMarkupOf(markup({{"inline", false}, {"rows", json::array({json::array({k})})}}));
        ASSERT_TRUE(m) << k.dump();
        const TelegramButton& b = m->rows[0][0];
        EXPECT_EQ(b.kind, c.kind) << k.dump();
        EXPECT_FALSE(b.url);
        EXPECT_FALSE(b.copyText);
        EXPECT_TRUE(b.query.isEmpty());
        EXPECT_FALSE(b.sameChat);
    }
}

TEST(TelegramMarkupOf, KeysKeepTheirPlacesInTheBridgesArrays) {
    // Of five entries two give rows. Entry 0 is no array, entry 2 is empty, and the only key of
    // entry 3 has a number as text. In entry 1 the string and the blank key fall out, which leaves
    // the keys at 1 and 3.
    const json rows = json::array({
        "not a row",
        json::array({"not a key", key("  Second  "), {{"text", "   "}}, key("Fourth")}),
        json::array(),
        json::array({{{"text", 7}}}),
        json::array({key("Last")}),
    });
    const auto m = telegramMarkupOf(markup({{"inline", true}, {"rows", rows}}));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->rows.size(), 2u);
    ASSERT_EQ(m->rows[0].size(), 2u);
    EXPECT_EQ(m->rows[0][0].text, QStringLiteral("Second"));
    // Row and column are the places in the arrays as sent, not in the result: the first key kept
    // is at [0][0] here but carries row 1, column 1. Its text is trimmed.
    EXPECT_EQ(m->rows[0][0].row, 1);
    EXPECT_EQ(m->rows[0][0].column, 1);
    EXPECT_EQ(m->rows[0][1].text, QStringLiteral("Fourth"));
    // Second in the result, but column 3 as sent. Counting the kept keys instead would give 1 and
    // point at another key.
    EXPECT_EQ(m->rows[0][1].column, 3);
    EXPECT_EQ(m->rows[1][0].row, 4);
    EXPECT_EQ(m->rows[1][0].column, 0);
}

TEST(TelegramMarkupOf, CapsRowsAndKeys) {
    json many = json::array();
    for (int i = 0; i < 150; ++i) many.push_back(json::array({key("k")}));
    EXPECT_EQ(telegramMarkupOf(markup({{"inline", true}, {"rows", many}}))->rows.size(), 100u);

    // Rows that give no key do not count towards the 100.
    json padded = json::array();
    for (int i = 0; i < 120; ++i) padded.push_back(json::array({{{"text", ""}}}));
    for (int i = 0; i < 100; ++i) padded.push_back(json::array({key("k")}));
    const auto p = telegramMarkupOf(markup({{"inline", true}, {"rows", padded}}));
    ASSERT_EQ(p->rows.size(), 100u);
    // 120 rows without a usable key come first, then 100 good ones. All 100 are kept, and the last
    // was sent at 120 + 99 = 219. Had the empty rows counted, the limit would have been used up
    // before the first good one.
    EXPECT_EQ(p->rows.back().front().row, 219);

    json wide = json::array();
    for (int i = 0; i < 12; ++i) wide.push_back(key("k"));
    const auto w = telegramMarkupOf(markup({{"inline", true}, {"rows", json::array({wide})}}));
    // Of twelve keys the first eight stay, with columns 0 to 7.
    EXPECT_EQ(w->rows[0].size(), 8u);
    EXPECT_EQ(w->rows[0].back().column, 7);
}

TEST(TelegramMarkupOf, RemoveOneTimeAndPlaceholderBelongToReplyKeyboards) {
    // A reply keyboard that takes the keyboard away has no rows, even when it sends some.
    const auto removed =
        telegramMarkupOf(markup({{"inline", false}, {"remove", true}, {"rows", json::array({json::array({key("A")})})}}));
    ASSERT_TRUE(removed);
    EXPECT_TRUE(removed->remove);
    EXPECT_TRUE(removed->rows.empty());
    // Without a removal and without rows there is nothing to show, so no keyboard comes back. The
    // next case ends the same way, because "yes" is not a boolean and does not count as a removal.
    EXPECT_FALSE(telegramMarkupOf(markup({{"inline", false}, {"remove", false}})));
    EXPECT_FALSE(telegramMarkupOf(markup({{"inline", false}, {"remove", "yes"}, {"rows", json::array()}})));

    // An inline keyboard reads its rows whatever "remove" says, and ignores the reply-only keys.
    const auto inl = telegramMarkupOf(markup({{"inline", true},
                                              {"remove", true},
                                              {"one_time", true},
                                              {"placeholder", "Type"},
                                              {"rows", json::array({json::array({key("A")})})}}));
    ASSERT_TRUE(inl);
    EXPECT_FALSE(inl->remove);
    EXPECT_FALSE(inl->oneTime);
    EXPECT_FALSE(inl->placeholder);
    EXPECT_EQ(inl->rows.size(), 1u);

    // Long enough to pass the limit. The spaces and the line break around it shrink to "Pick one
    // ", which is 9 characters, and with 70 more that makes 79, cut to 64.
    const QString longHint = QString(70, QLatin1Char('h'));
    const auto reply = telegramMarkupOf(markup({{"inline", false},
                                                {"one_time", true},
                                                {"placeholder", " Pick \n  one " + longHint.toStdString()},
                                                {"rows", json::array({json::array({key("A")})})}}));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->oneTime);
    ASSERT_TRUE(reply->placeholder);
    EXPECT_EQ(reply->placeholder->size(), 64);
    EXPECT_TRUE(reply->placeholder->startsWith(QStringLiteral("Pick one hhh")));

    const auto blank = telegramMarkupOf(
        markup({{"inline", false}, {"placeholder", "   "}, {"rows", json::array({json::array({key("A")})})}}));
    // Spaces alone give a placeholder that is there but empty. An empty string, in the next case,
    // gives none at all.
    EXPECT_EQ(blank->placeholder, QString());
    const auto none = telegramMarkupOf(
        markup({{"inline", false}, {"placeholder", ""}, {"one_time", "true"}, {"rows", json::array({json::array({key("A")})})}}));
    EXPECT_FALSE(none->placeholder);
    // The string "true" is not taken for a boolean.
    EXPECT_FALSE(none->oneTime);
}

TEST(TelegramMarkupOf, SwitchInlineQueryIsOneCutLine) {
    QString query;
    // Each line has 9 characters with its break, so thirty make 270. That is past the limit of 256
    // even before the tail is added, and the breaks must be gone from the part that is kept.
    for (int i = 0; i < 30; ++i) query += QStringLiteral("line %1\n").arg(i, 3, 10, QLatin1Char('0'));
    query += QString(100, QLatin1Char('x'));
    const json k = {{"text", "Share"}, {"kind", "switch_inline"}, {"query", query.toStdString()}, {"same_peer", true}};
    const auto m = telegramMarkupOf(markup({{"inline", true}, {"rows", json::array({json::array({k})})}}));
    const TelegramButton& b = m->rows[0][0];
    EXPECT_EQ(b.query.size(), 256);
    EXPECT_FALSE(b.query.contains(QLatin1Char('\n')));
    EXPECT_TRUE(b.sameChat);

    // Wrong types do not cost the key: a number as query reads as empty, and a string as same_peer
    // reads as false.
    const json plain = {{"text", "Share"}, {"kind", "switch_inline"}, {"query", 5}, {"same_peer", "true"}};
    const auto p = telegramMarkupOf(markup({{"inline", true}, {"rows", json::array({json::array({plain})})}}));
    EXPECT_EQ(p->rows[0][0].query, QString());
    EXPECT_FALSE(p->rows[0][0].sameChat);

    // A cut never splits a character outside the basic plane.
    const QString faces = QString(300, QLatin1Char(' ')).replace(QLatin1Char(' '), QString::fromUtf8("😀"));
    const json emoji = {{"text", "E"}, {"kind", "switch_inline"}, {"query", faces.toStdString()}};
    const auto e = telegramMarkupOf(markup({{"inline", true}, {"rows", json::array({json::array({emoji})})}}));
    // The limit counts characters, not units: 256 faces take 512 units. Ending on a low surrogate
    // shows that the last pair is whole.
    EXPECT_EQ(e->rows[0][0].query.size(), 512);
    EXPECT_TRUE(e->rows[0][0].query.back().isLowSurrogate());
}

TEST(TelegramMarkupOf, EqualityComparesEveryButton) {
    const json rows = json::array({json::array({key("A"), key("B")})});
    const auto a = telegramMarkupOf(markup({{"inline", true}, {"rows", rows}}));
    json other = rows;
    // Changes just the second key of the row, so a comparison that stopped at the first key, or
    // looked at the number of keys alone, would be caught.
    other[0][1]["text"] = "C";
    // Read a second time from the same JSON, so this compares contents and not one object with
    // itself.
    EXPECT_EQ(a, telegramMarkupOf(markup({{"inline", true}, {"rows", rows}})));
    EXPECT_NE(a, telegramMarkupOf(markup({{"inline", true}, {"rows", other}})));
}
