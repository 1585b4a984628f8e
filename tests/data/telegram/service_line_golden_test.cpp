// Every wire kind the bridges send, through the three networks' readers, and
// service lines of the wrong shape.
#include "data/telegram/content_readers.h"
#include "data/telegram/service_line_readers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <limits>

using namespace tolm;
using nlohmann::json;
using K = TelegramServiceKind;

namespace {

// Puts one line under a chosen key in an otherwise ordinary notice, so the same line can be
// offered to each network's reader, under its own key or a foreign one.
json under(const char* key, json line) { return {{"msgtype", "m.notice"}, {"body", "x"}, {key, std::move(line)}}; }

// One wire word with what the Telegram reader must make of it. The two flags are independent:
// "pinned" is centred and quiet, "unpinned" is centred but not quiet. Two words may share a kind,
// as view_once and view_once_sent do, so the word cannot be had back from the kind.
struct Golden {
    const char* wire;
    K kind;
    bool line;   // shown centred
    bool quiet;  // neither notifies nor counts as unread
};

// The whole table of wire kinds.
const Golden kGolden[] = {
    {"joined", K::joined, true, true},
    {"joined_by_link", K::joinedByLink, true, true},
    {"joined_by_request", K::joinedByRequest, true, true},
    {"added", K::added, true, true},
    {"left", K::left, true, true},
    {"removed", K::removed, true, true},
    {"title", K::titleChanged, true, true},
    {"photo", K::photoChanged, true, true},
    {"photo_removed", K::photoRemoved, true, true},
    {"pinned", K::pinned, true, true},
    {"unpinned", K::unpinned, true, false},
    {"kept", K::kept, true, false},
    {"unkept", K::unkept, true, false},
    {"created", K::groupCreated, true, true},
    {"migrated", K::upgraded, true, true},
    {"topic_created", K::topicCreated, true, true},
    {"topic_edited", K::topicEdited, true, true},
    {"ttl", K::autoDelete, true, true},
    {"boost", K::boost, true, true},
    {"poll", K::poll, false, false},
    {"call", K::call, false, false},
    {"video_chat", K::videoChat, true, false},
    {"video_chat_scheduled", K::videoChatScheduled, true, false},
    {"video_chat_invited", K::videoChatInvited, true, false},
    {"video_chat_started", K::videoChatStarted, true, false},
    {"video_chat_ended", K::videoChatEnded, true, false},
    {"game", K::game, false, false},
    {"view_once", K::viewOnce, false, false},
    {"view_once_sent", K::viewOnce, false, false},
    {"too_large", K::tooLarge, false, false},
    {"media_failed", K::mediaFailed, false, false},
    {"empty", K::empty, false, false},
    {"unsupported", K::unsupported, false, false},
    {"story", K::story, false, false},
    {"story_mention", K::storyMention, false, false},
    {"otp", K::otp, false, false},
    {"album", K::album, false, false},
    {"live_location", K::liveLocation, false, false},
    {"history_sent", K::historySent, true, false},
    {"event", K::event, false, false},
    {"event_canceled", K::eventCanceled, false, false},
    {"undecryptable", K::undecryptable, false, false},
    {"invite", K::invite, false, false},
};

// The kinds Instagram's reader passes through; the others in the table become unsupported. It
// takes the kind, not the wire word, so both view-once words are covered by one test.
bool instagramKeeps(K kind) { return kind == K::viewOnce || kind == K::mediaFailed || kind == K::call; }

} // namespace

// The readers get no names here, and "call" then stays a call. With isDirect false the Telegram
// and WhatsApp readers turn it into videoChat, so passing such names would break that row.
TEST(ServiceLineGolden, EveryWireKindInEveryNetwork) {
    for (const Golden& g : kGolden) {
        const auto tg = telegramServiceOf(under("com.vantor.tg_service", {{"kind", g.wire}}));
        // Must precede the arrows below, which need a line. A failure ends the whole test, so
        // later rows are not tried in that run.
        ASSERT_TRUE(tg) << g.wire;
        EXPECT_EQ(tg->kind, g.kind) << g.wire;
        EXPECT_EQ(tg->isLine(), g.line) << g.wire;
        EXPECT_EQ(tg->network, ChatNetwork::telegram);
        EXPECT_EQ(telegramQuietLine(under("com.vantor.tg_service", {{"kind", g.wire}})), g.quiet) << g.wire;

        const auto wa = whatsappServiceOf(under("com.vantor.wa_service", {{"kind", g.wire}}));
        ASSERT_TRUE(wa) << g.wire;
        EXPECT_EQ(wa->kind, g.kind) << g.wire;
        EXPECT_EQ(wa->network, ChatNetwork::whatsapp);

        const auto ig = instagramServiceOf(under("com.vantor.ig_service", {{"kind", g.wire}}));
        ASSERT_TRUE(ig) << g.wire;
        // "joined" shows the difference: K::joined for Telegram and WhatsApp, but K::unsupported
        // here, and still a line rather than nothing.
        EXPECT_EQ(ig->kind, instagramKeeps(g.kind) ? g.kind : K::unsupported) << g.wire;
        EXPECT_EQ(ig->network, ChatNetwork::instagram);
        // The sent form is the user's own.
        const bool sent = std::string(g.wire) == "view_once_sent";
        // These lines name no actor, so outgoing can come from the wire word alone.
        EXPECT_EQ(tg->outgoing, sent) << g.wire;
        EXPECT_EQ(wa->outgoing, sent) << g.wire;

        // Each key counts only under its own network's reader.
        EXPECT_FALSE(telegramServiceOf(under("com.vantor.wa_service", {{"kind", g.wire}}))) << g.wire;
        EXPECT_FALSE(whatsappServiceOf(under("com.vantor.tg_service", {{"kind", g.wire}}))) << g.wire;
    }
    // Kinds are matched exactly.
    for (const char* odd : {"Joined", " joined", "joined ", "JOINED", ""}) {
        // An unknown word still gives a Telegram line, of kind unsupported, which is why the
        // result is read without a check. WhatsApp's reader gives no line for the same word.
        EXPECT_EQ(telegramServiceOf(under("com.vantor.tg_service", {{"kind", odd}}))->kind, K::unsupported) << odd;
        EXPECT_FALSE(whatsappServiceOf(under("com.vantor.wa_service", {{"kind", odd}}))) << odd;
        EXPECT_FALSE(telegramQuietLine(under("com.vantor.tg_service", {{"kind", odd}}))) << odd;
    }
}

TEST(ServiceLineGolden, FieldsOfTheWrongShapeTakeTheirDefaults) {
    // Each row has a valid kind, so the line itself must survive while its other fields are bad.
    // Braces matter here: users in the first row is an object where a list is expected, in the
    // second a list of entries that name nobody. The numbers cover negatives, NaN and values too
    // large for an integer.
    const json cases[] = {
        {{"kind", "added"}, {"actor", 42}, {"users", {{"id", "@a:s"}}}, {"invited", "everyone"}},
        {{"kind", "added"}, {"actor", json::array()}, {"users", {nullptr, 1, true, json::array()}}},
        {{"kind", "ttl"}, {"duration", -60}, {"start", "tomorrow"}, {"count", "3"}},
        {{"kind", "ttl"}, {"duration", 1e300}, {"start", -1e300}, {"count", 1e300}},
        {{"kind", "ttl"}, {"duration", std::numeric_limits<double>::quiet_NaN()}, {"count", -7}},
        {{"kind", "call"}, {"end", 3}, {"media", {{"photo", true}}}, {"closed", "yes"}, {"channel", 1}},
        {{"kind", "title"}, {"text", 12}, {"title", {{"x", 1}}}, {"event_id", 99}, {"quiz", "true"}},
        {{"kind", "album"}, {"photos", 18446744073709551615ULL}, {"videos", -3}},
    };
    for (const json& line : cases) {
        const auto s = telegramServiceOf(under("com.vantor.tg_service", line));
        ASSERT_TRUE(s) << line.dump();
        EXPECT_FALSE(s->actor) << line.dump();
        EXPECT_TRUE(s->invited.empty()) << line.dump();
        // Covers the text "3", -7 and 1e300: each reads as 0. The last is not cut down to a
        // maximum, unlike the album's whole number of photos further down.
        EXPECT_EQ(s->count, 0) << line.dump();
        // An unusable duration is absent rather than zero; that goes for -60, 1e300 and NaN alike.
        EXPECT_FALSE(s->duration) << line.dump();
        EXPECT_FALSE(s->startTime) << line.dump();
        EXPECT_FALSE(s->callEnd) << line.dump();
        EXPECT_FALSE(s->media) << line.dump();
        EXPECT_FALSE(s->closed) << line.dump();
        EXPECT_FALSE(s->channel) << line.dump();
        EXPECT_FALSE(s->eventId) << line.dump();
        EXPECT_FALSE(s->quiz) << line.dump();
        EXPECT_TRUE(s->text.isEmpty()) << line.dump();
        // Only the lower bound is checked, as photos may be 2^64 - 1 in the album row and its
        // exact reading is left open here.
        EXPECT_GE(s->imageCount, 0) << line.dump();
        EXPECT_GE(s->videoCount, 0) << line.dump();
        // The same line under the other networks' keys never fails either.
        EXPECT_NO_THROW(whatsappServiceOf(under("com.vantor.wa_service", line)));
        EXPECT_NO_THROW(instagramServiceOf(under("com.vantor.ig_service", line)));
    }
    // A person given as an object with only a name is kept; a huge album count is held.
    const auto album = telegramServiceOf(under("com.vantor.tg_service", {{"kind", "album"}, {"photos", 5000000000LL}}));
    // 5000000000 does not fit a 32-bit int; it is held at 1000000000 instead of wrapping round.
    EXPECT_EQ(album->imageCount, 1000000000);
    // The extra pair of braces makes users a list holding one object. With one pair fewer it would
    // be the bare object of the first case above, which yields nobody.
    const auto named = telegramServiceOf(under("com.vantor.tg_service", {{"kind", "added"}, {"users", {{{"name", "Vera"}}}}}));
    ASSERT_EQ(named->people.size(), 1u);
    EXPECT_EQ(named->people[0].name, QStringLiteral("Vera"));
}

TEST(ServiceLineGolden, ContentOfTheWrongShapeIsNoLine) {
    // Broken at three depths: content that is not an object, a key whose value is null, and a kind
    // that is null. A bare string equal to the key must not pass for the key either.
    const json contents[] = {json(), json(5), json("com.vantor.tg_service"), json::array({{{"kind", "joined"}}}),
                             json{{"com.vantor.tg_service", nullptr}}, json{{"com.vantor.tg_service", {{"kind", nullptr}}}}};
    for (const json& c : contents) {
        EXPECT_FALSE(telegramServiceOf(c)) << c.dump();
        EXPECT_FALSE(whatsappServiceOf(c)) << c.dump();
        EXPECT_FALSE(instagramServiceOf(c)) << c.dump();
        EXPECT_FALSE(telegramQuietLine(c)) << c.dump();
        // The yes-or-no helpers get the same raw content as the readers, so they too have to cope
        // with null, numbers and arrays without throwing.
        EXPECT_FALSE(isTelegramServiceLine(c)) << c.dump();
        EXPECT_FALSE(storyRefOf(c)) << c.dump();
    }
}
