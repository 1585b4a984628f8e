// The bridge's answers about links: what a link leads to, read from every
// shape the bridge may send, malformed ones included.

#include "data/telegram/telegram_chat_answers.h"

#include <gtest/gtest.h>

#include <functional>

namespace tolm::test {
namespace {

using nlohmann::json;

TEST(TelegramLinkInfoTest, OnlyTheSixKindsMakeAnAnswer) {
    // The kind is the one member without a fallback: if it is missing, a number or spelled
    // "Channel", the whole answer is refused. An array around a good answer is not unwrapped.
    const struct {
        json answer;
        std::optional<TelegramChatKind> kind;
    } cases[] = {
        {{{"kind", "user"}}, TelegramChatKind::user},
        {{{"kind", "group"}}, TelegramChatKind::group},
        {{{"kind", "supergroup"}}, TelegramChatKind::supergroup},
        {{{"kind", "forum"}}, TelegramChatKind::forum},
        {{{"kind", "channel"}}, TelegramChatKind::channel},
        {{{"kind", "bot"}}, TelegramChatKind::bot},
        {{{"kind", "Channel"}}, std::nullopt},
        {{{"kind", 1}}, std::nullopt},
        {{{"title", "no kind"}}, std::nullopt},
        {json::array({{{"kind", "group"}}}), std::nullopt},
        {json("group"), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto info = TelegramLinkInfo::tryParse(c.answer);
        // Presence is compared first, so a refused kind and an unexpected one both fail here. The
        // guard below keeps the dereference away from empty optionals while the loop goes on to
        // the next row.
        EXPECT_EQ(info.has_value(), c.kind.has_value()) << c.answer.dump();
        if (info && c.kind) {
            EXPECT_EQ(info->kind, *c.kind) << c.answer.dump();
        }
    }
}

TEST(TelegramLinkInfoTest, FieldsAreKeptOnlyInTheirShapes) {
    struct Case {
        const char* name;
        json extra;
        // Each row brings its own checks, as the rows look at different members; the loop only
        // builds the answer and parses it.
        std::function<void(const TelegramLinkInfo&)> check;
    };
    const std::vector<Case> cases = {
        {"nothing but the kind", json::object(),
         [](const TelegramLinkInfo& i) {
             EXPECT_EQ(i.title, QString());
             EXPECT_FALSE(i.about || i.members || i.avatar || i.room);
             EXPECT_FALSE(i.joined || i.request);
         }},
        {"every field well formed",
         {{"title", "Books"}, {"about", "We read"}, {"members", 0}, {"avatar", "mxc://hs/a"}, {"joined", true},
          {"room", "!r:hs"}, {"request", true}},
         [](const TelegramLinkInfo& i) {
             EXPECT_EQ(i.title, QStringLiteral("Books"));
             EXPECT_EQ(i.about, QStringLiteral("We read"));
             // Zero members is a known count and differs from no count at all, so it must not be
             // treated as missing.
             EXPECT_EQ(i.members, 0);
             EXPECT_EQ(i.avatar, QStringLiteral("mxc://hs/a"));
             EXPECT_TRUE(i.joined && i.request);
             EXPECT_EQ(i.room, QStringLiteral("!r:hs"));
         }},
        {"wrong shapes are dropped",
         {{"title", 5}, {"about", "  "}, {"members", -1}, {"avatar", "https://x/a.png"}, {"joined", "true"},
          {"room", "#alias:hs"}, {"request", 1}},
         [](const TelegramLinkInfo& i) {
             EXPECT_EQ(i.title, QString());
             // A blank about text, a negative count, an https avatar and an alias starting with #
             // are all dropped. The room has to be an id starting with "!".
             EXPECT_FALSE(i.about || i.members || i.avatar || i.room);
             EXPECT_FALSE(i.joined || i.request);
         }},
        {"bot fields outside a bot are ignored", {{"bot", {{"started", true}}}, {"peer", "61"}, {"start", "go"}},
         [](const TelegramLinkInfo& i) {
             // The loop sets the kind to supergroup, so well-formed bot members must still come
             // back unset. Code that shows a start button can therefore go by these members.
             EXPECT_FALSE(i.bot || i.botPeer || i.start || i.startGroup);
             EXPECT_FALSE(i.botStarted);
         }},
    };
    for (const auto& c : cases) {
        // The checks run inside lambdas, so without the trace a failure would not say which row it
        // belongs to.
        SCOPED_TRACE(c.name);
        json answer = c.extra;
        answer["kind"] = "supergroup";
        const auto info = TelegramLinkInfo::tryParse(answer);
        // The check takes a reference to the parsed info, so a missing one has to stop the test
        // before the dereference.
        ASSERT_TRUE(info);
        c.check(*info);
    }
}

TEST(TelegramLinkInfoTest, ABotsStartFieldsFollowTheirRules) {
    const struct {
        const char* name;
        json extra;
        bool started;
        std::optional<QString> peer;
        std::optional<QString> start;
        // This has three outcomes: no value when the member is missing or malformed, an empty text
        // when the link asks for a group without a parameter, and the parameter itself. Folding
        // the empty text into no value would lose the request for a group.
        std::optional<QString> startGroup;
    } cases[] = {
        {"started, with a start parameter", {{"bot", {{"started", true}}}, {"peer", "6100000001"}, {"start", "ref_1-a"}},
         true, QStringLiteral("6100000001"), QStringLiteral("ref_1-a"), std::nullopt},
        {"a numeric peer", {{"peer", 61}}, false, QStringLiteral("61"), std::nullopt, std::nullopt},
        {"a peer that is not digits", {{"peer", "-61"}}, false, std::nullopt, std::nullopt, std::nullopt},
        {"a peer of 21 digits", {{"peer", "123456789012345678901"}}, false, std::nullopt, std::nullopt, std::nullopt},
        {"started only when exactly true", {{"bot", {{"started", "yes"}}}}, false, std::nullopt, std::nullopt,
         std::nullopt},
        {"a start parameter with a blank", {{"start", "a b"}}, false, std::nullopt, std::nullopt, std::nullopt},
        {"a start parameter of 65", {{"start", std::string(65, 'a')}}, false, std::nullopt, std::nullopt, std::nullopt},
        {"startgroup without a parameter", {{"startgroup", ""}}, false, std::nullopt, std::nullopt, QString()},
        {"startgroup with one", {{"startgroup", "g1"}}, false, std::nullopt, std::nullopt, QStringLiteral("g1")},
        {"startgroup with a bad one", {{"startgroup", "g/1"}}, false, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json answer = c.extra;
        // The kind is added last and is the same for all rows, which makes the extra members the
        // only difference between them.
        answer["kind"] = "bot";
        const auto info = TelegramLinkInfo::tryParse(answer);
        ASSERT_TRUE(info);
        // The started flag sits in the nested "bot" object, while the peer and the parameters are
        // on the top level. Each is judged alone: a bad peer such as "-61" gives no peer, but the
        // answer is still parsed.
        EXPECT_EQ(info->botStarted, c.started);
        EXPECT_EQ(info->botPeer, c.peer);
        EXPECT_EQ(info->start, c.start);
        EXPECT_EQ(info->startGroup, c.startGroup);
    }
}

TEST(TelegramCreatedTest, TheChatIdMustBeANegativeTelegramId) {
    // The sign is part of the id and is kept, and a number gives the same text as a string: -42
    // becomes "-42". After the minus come 1 to 20 digits, so "-" has too few and the row with 21
    // digits too many. A positive id is refused and does not have a minus added.
    const struct {
        json id;
        std::optional<QString> expected;
    } cases[] = {
        {"-1001234567890", QStringLiteral("-1001234567890")},
        {-42, QStringLiteral("-42")},
        {"1001234", std::nullopt},
        {"-", std::nullopt},
        {"-123456789012345678901", std::nullopt},
        {"-12a", std::nullopt},
        {1.5, std::nullopt},
    };
    // The reader returns its struct even for a refused id, so the checks look at the optional id
    // inside it.
    for (const auto& c : cases)
        EXPECT_EQ(TelegramCreated::of({{"id", c.id}}).id, c.expected) << c.id.dump();
}

} // namespace
} // namespace tolm::test
