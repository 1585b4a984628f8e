// The readers of the bridge's bot answers against tables of good, odd and
// malformed answers: what a screen may trust (ids that name paths and
// files, addresses that may be opened) is kept only in its checked form.

#include "data/telegram/telegram_bot_answers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace tolm;
using nlohmann::json;

namespace {

// An emoji outside the basic plane takes two UTF-16 units in a QString, so the constructor that
// repeats a single QChar cannot build such a text. Here 64 pieces of "😀" give a size of 128.
QString repeated(const char* piece, int times) {
    QString out;
    for (int i = 0; i < times; ++i) out += QString::fromUtf8(piece);
    return out;
}

} // namespace

TEST(TelegramBotPeer, TakesDigitsOnly) {
    struct Case {
        json value;
        std::optional<QString> peer;
    };
    // Numbers and strings end in the same form, a text of 1 to 20 digits. The largest unsigned
    // 64-bit value has exactly 20 and must not pass through a signed type or a double on the way.
    // Leading zeros stay, so "0042" and 42 are different peers. A sign, a blank, a path piece or a
    // digit of another script refuses the whole value; nothing is stripped to rescue it.
    const Case cases[] = {
        {42, QStringLiteral("42")},
        {0, QStringLiteral("0")},
        {json(std::uint64_t(18446744073709551615ULL)), QStringLiteral("18446744073709551615")},
        {"0042", QStringLiteral("0042")},
        {"12345678901234567890", QStringLiteral("12345678901234567890")},
        {"123456789012345678901", std::nullopt},  // 21 digits
        {"", std::nullopt},
        {"-5", std::nullopt},
        {-5, std::nullopt},
        {"12a", std::nullopt},
        {"../1", std::nullopt},
        {" 12", std::nullopt},
        {"١٢", std::nullopt},  // other scripts' digits
        {4.5, std::nullopt},
        {true, std::nullopt},
        {json(), std::nullopt},
        {json::array({1}), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(telegramBotPeer(c.value), c.peer) << c.value.dump();
}

TEST(BotStartParam, TakesOneToSixtyFourSafeCharacters) {
    struct Case {
        QString value;
        bool ok;
    };
    // The accepted characters in the first row are ASCII letters, digits, the underscore and the
    // hyphen. The two rows of 64 and 65 letters fix the upper bound from both sides. The row with
    // a final line break matters because a pattern closed with a plain $ also matches just before
    // such a break.
    const Case cases[] = {
        {QStringLiteral("ref_42-a"), true},
        {QString(64, QLatin1Char('a')), true},
        {QString(65, QLatin1Char('a')), false},
        {QString(), false},
        {QStringLiteral("a b"), false},
        {QStringLiteral("a&b=c"), false},
        {QStringLiteral("a/../b"), false},
        {QStringLiteral("a\n"), false},
        {QStringLiteral("é"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(botStartParam(c.value).has_value(), c.ok) << c.value.toStdString();
    // A JSON value must be a string here: 5 is refused although its digit would be allowed, unlike
    // a peer, which may be a number.
    EXPECT_EQ(botStartParam(json(5)), std::nullopt);
    EXPECT_EQ(botStartParam(json("go")), QStringLiteral("go"));
}

TEST(ParseChatBots, ReadsEachBotAndSkipsThoseWithoutAPeer) {
    // Of the six entries only the ones with peers "100" and "200" survive. The peer has to be a
    // non-empty string in this list, so the numeric 7 is skipped even though telegramBotPeer reads
    // numbers.
    const json answer = {
        {"bots",
         {{{"peer", "100"},
           {"name", "  Quiz\n  Master   Bot "},
           {"username", "quiz_bot"},
           {"avatar", "mxc://hs/abc"},
           {"commands",
            {{{"command", "Start"}, {"description", " Begin\n the   quiz "}},
             {{"command", "bad-one"}, {"description", "dropped"}},
             {{"command", "help"}},
             "not an object",
             {{"command", "x"}, {"description", 5}}}}},
          {{"name", "no peer"}},
          {{"peer", ""}},
          {{"peer", 7}},
          {{"peer", "200"}, {"name", 5}, {"username", "@at"}, {"avatar", "https://x/y.png"}},
          "text"}},
    };
    const auto bots = parseChatBots(answer);
    // The indexing below relies on this size, hence ASSERT and not EXPECT.
    ASSERT_EQ(bots.size(), 2u);
    EXPECT_EQ(bots[0].peer, QStringLiteral("100"));
    // Runs of blanks and line breaks shrink to one space and the ends are trimmed, so "  Quiz\n
    // Master   Bot " fits on one line.
    EXPECT_EQ(bots[0].name, QStringLiteral("Quiz Master Bot"));
    EXPECT_EQ(bots[0].username, QStringLiteral("quiz_bot"));
    EXPECT_EQ(bots[0].avatar, QStringLiteral("mxc://hs/abc"));
    // Command names are lowered, so "Start" becomes "start". The hyphen drops "bad-one" and the
    // bare string is skipped, while a missing description or a numeric one merely leaves the
    // description empty.
    const std::vector<BotCommand> commands = {{QStringLiteral("start"), QStringLiteral("Begin the quiz")},
                                              {QStringLiteral("help"), QString()},
                                              {QStringLiteral("x"), QString()}};
    EXPECT_EQ(bots[0].commands, commands);
    // A bot without commands stays; odd members fall back.
    EXPECT_EQ(bots[1], (ChatBot{QStringLiteral("200"), QString(), QString(), std::nullopt, {}}));
}

TEST(ParseChatBots, CutsNamesAndCommandsToTheirLimits) {
    json commands = json::array();
    // The names run from c0 to c149, so the name of the last kept command tells where the reading
    // stopped.
    for (int i = 0; i < 150; ++i) commands.push_back({{"command", "c" + std::to_string(i)}});
    commands[0]["description"] = std::string(300, 'd');
    // An entry past the first 100 is not looked at even when the earlier ones were dropped.
    commands[1] = {{"command", "no-hyphens"}};
    // The name has 70 code points, which is 140 UTF-16 units. A cut by units would stop after 32
    // emoji, not 64.
    const std::string longName = repeated("😀", 70).toStdString();
    const auto bots = parseChatBots({{"bots", {{{"peer", "1"}, {"name", longName}, {"commands", commands}}}}});
    ASSERT_EQ(bots.size(), 1u);
    EXPECT_EQ(bots[0].name, repeated("😀", 64)) << "64 code points, no half pair";
    // The first 100 entries are c0 to c99, and c1 was replaced by an invalid name, which leaves
    // 99. Had the limit counted kept commands, c100 would have filled the gap and the size would
    // be 100.
    ASSERT_EQ(bots[0].commands.size(), 99u);
    EXPECT_EQ(bots[0].commands[0].description.size(), 256);
    EXPECT_EQ(bots[0].commands.back().command, QStringLiteral("c99"));
}

TEST(ParseChatBots, AnythingButAListOfBotsGivesNone) {
    // In the fifth case the inner braces build an object, not a list, so "bots" holds a single bot
    // without the array around it. That is refused as well.
    const json cases[] = {json(), json::array(), json("bots"), json{{"bots", "x"}}, json{{"bots", {{"peer", "1"}}}},
                          json::object()};
    for (const auto& c : cases) EXPECT_TRUE(parseChatBots(c).empty()) << c.dump();
}

TEST(BotCallbackAnswerOf, KeepsOnlyAUsableTextAndAddress) {
    struct Case {
        json answer;
        BotCallbackAnswer read;
    };
    // Text is only tested for being blank, never trimmed: "  spaced  " comes back whole. The alert
    // flag is read on its own, so it stays true when the text is dropped, and the string "true"
    // does not set it. A tg: address is allowed here, in contrast to botUrlAuthOf, which takes
    // only http and https.
    const Case cases[] = {
        {{{"text", "Done!"}, {"alert", true}}, {QStringLiteral("Done!"), true, std::nullopt}},
        {{{"text", "  spaced  "}}, {QStringLiteral("  spaced  "), false, std::nullopt}},
        {{{"text", "   "}, {"alert", true}}, {std::nullopt, true, std::nullopt}},
        {{{"text", 5}, {"alert", "true"}}, {std::nullopt, false, std::nullopt}},
        {{{"url", "https://example.org/game"}}, {std::nullopt, false, QStringLiteral("https://example.org/game")}},
        {{{"url", "tg://resolve?domain=quiz_bot"}}, {std::nullopt, false, QStringLiteral("tg://resolve?domain=quiz_bot")}},
        {{{"url", "javascript:alert(1)"}}, {}},
        {{{"url", "file:///etc/passwd"}}, {}},
        {{{"url", "https:///nohost"}}, {}},
        {json::object(), {}},
        {json::array({"text"}), {}},
        {json("Done"), {}},
        {json(), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(BotCallbackAnswer::of(c.answer), c.read) << c.answer.dump();
}

TEST(BotUrlAuthOf, AnAskWinsAndAnAddressMustBeTheWebs) {
    struct Case {
        json answer;
        std::optional<BotUrlAuth> read;
    };
    // One letter repeated 300 times, to be cut to 255 and still accepted as a domain.
    const QString longDomain = QString(300, QLatin1Char('d'));
    // Once "ask" is an object it decides alone: with a blank domain the result is nothing, even
    // though a good address stands next to it, so a broken question never turns into an address
    // that opens without asking. An "ask" of another type counts as absent, and the address is
    // used. The domain is the one member a question needs; a missing bot name becomes empty and
    // "write" is true only for a real true.
    const Case cases[] = {
        {{{"url", "https://site.example/login?hash=1"}}, BotUrlOpen{QStringLiteral("https://site.example/login?hash=1")}},
        {{{"url", "http://site.example"}}, BotUrlOpen{QStringLiteral("http://site.example")}},
        {{{"url", "tg://resolve?domain=x"}}, std::nullopt},
        {{{"url", "ftp://site.example"}}, std::nullopt},
        {{{"url", "https://"}}, std::nullopt},
        {{{"url", 5}}, std::nullopt},
        {{{"ask", {{"domain", " site.example "}, {"bot", " Quiz Bot "}, {"write", true}}}},
         BotUrlAsk{QStringLiteral("site.example"), QStringLiteral("Quiz Bot"), true}},
        {{{"ask", {{"domain", "site.example"}, {"write", "yes"}}}, {"url", "https://other.example"}},
         BotUrlAsk{QStringLiteral("site.example"), QString(), false}},
        {{{"ask", {{"domain", longDomain.toStdString()}}}}, BotUrlAsk{longDomain.left(255), QString(), false}},
        {{{"ask", {{"domain", "   "}}}, {"url", "https://other.example"}}, std::nullopt},
        {{{"ask", {{"bot", "Quiz"}}}}, std::nullopt},
        {{{"ask", "site.example"}, {"url", "https://other.example"}}, BotUrlOpen{QStringLiteral("https://other.example")}},
        {json::object(), std::nullopt},
        {json::array(), std::nullopt},
        {json("https://site.example"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(botUrlAuthOf(c.answer), c.read) << c.answer.dump();
}

TEST(TelegramBotStartOf, ReadsThePeerAndTheRoom) {
    struct Case {
        json answer;
        TelegramBotStart read;
    };
    // The id and the room are judged separately, so a bad one leaves the other in place. The id
    // follows the digit rule, which refuses "x1" and -1; as a number, 6100000001 is above the
    // 32-bit range and has to be read as 64 bits. An empty room counts as no room.
    const Case cases[] = {
        {{{"id", "6100000001"}, {"room", "!bot:hs"}}, {QStringLiteral("6100000001"), QStringLiteral("!bot:hs")}},
        {{{"id", 6100000001LL}}, {QStringLiteral("6100000001"), std::nullopt}},
        {{{"id", "x1"}, {"room", ""}}, {}},
        {{{"id", -1}, {"room", 5}}, {}},
        {{{"room", "!bot:hs"}}, {std::nullopt, QStringLiteral("!bot:hs")}},
        {json::array({{{"id", "1"}}}), {}},
        {json("!bot:hs"), {}},
        {json(), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(telegramBotStartOf(c.answer), c.read) << c.answer.dump();
}

// Names of bots have their blanks folded, but a username or a command is an identifier and is
// refused, not repaired: "quiz_bot\n" gives an empty username and "stop\n" disappears from the
// list. A check that matches up to $ would accept both.
TEST(ParseChatBots, ATrailingLineBreakIsNoPartOfANameOrCommand) {
    const auto bots = parseChatBots(
        {{"bots",
          {{{"peer", "1"}, {"username", "quiz_bot\n"}, {"commands", {{{"command", "stop\n"}}, {{"command", "go"}}}}}}}});
    ASSERT_EQ(bots.size(), 1u);
    EXPECT_EQ(bots[0].username, QString());
    EXPECT_EQ(bots[0].commands, (std::vector<BotCommand>{{QStringLiteral("go"), QString()}}));
}
