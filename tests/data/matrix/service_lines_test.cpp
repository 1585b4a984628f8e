/*
 * Checks how call events and bridge notices become the service lines shown in a chat. For calls,
 * hangup, answer and reject events go into a CallFactsBook first. Then callServiceOf takes the
 * invite, the viewer's id, a clock value and that book, and works out whether the call rings, was
 * missed or refused, or how long it lasted. The later tests go through the Room fixture and its
 * mapper, where the portal's network decides which bridge key of a message is read.
 */
#include "mapping_fixture.h"

#include "data/matrix/service_lines.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tolm;
using namespace tolm::test;
using matrix_service::CallFactsBook;

namespace {

// Milliseconds, like the lifetimes and ages in these tests. Step stamps and the clock value are
// offsets from it.
constexpr qint64 kInviteAt = 1'000'000;

// Builds content that passes as a call event of call c1. An invite gets a lifetime of 60000 ms,
// which is why an age of 30'000 still rings and 61'000 is missed.
json callContent(const char* type, json extra = json::object()) {
    json c = {{"call_id", "c1"}, {"version", "1"}, {"party_id", "p"}};
    if (QLatin1String(type) == QLatin1String("m.call.invite")) c["lifetime"] = 60000;
    // Written last, so a case can replace a default as well as add a key: {"call_id", "c2"} turns
    // the event into one of another call.
    for (auto& [k, v] : extra.items()) c[k] = v;
    return c;
}

mx::EventPtr callEvent(const char* id, const char* type, const QString& sender, qint64 ts,
                       json extra = json::object()) {
    return event(eventJson(QString::fromLatin1(id), sender, ts, callContent(type, std::move(extra)), type));
}

struct Step {
    const char* type;
    QString sender;
    qint64 at;  // after the invite
    // Laid over the defaults of callContent, so an empty object means a plain event of call c1.
    json extra = json::object();
};

// Each case notes its steps in a fresh book and reads the line of an invite the viewer sent. An
// end is expected for a call that was never answered, a duration for one that was answered and
// then ended. Neither is set while it rings or the talk goes on.
TEST(CallLines, EndAndDurationFromTheNotedEvents) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // How long after the invite the line is read. It decides between ringing and missed when
        // no answer or end was noted.
        qint64 age;
        std::optional<TelegramCallEnd> end;
        std::optional<std::chrono::seconds> duration;
    };
    // In "answered and ended" the talk runs from 2'000 to 67'000, so 65 s. In "events in any
    // order" the earliest answer, 2'000, and the earliest hangup, 32'000, give 30 s; the later
    // 9'000 and 90'000 and the repeated hangup change nothing. The last three cases note an end
    // that must not count, and at an age of 6'000 the call therefore still rings.
    const Case cases[] = {
        {"ringing", {}, 30'000, std::nullopt, std::nullopt},
        {"ringing past its lifetime", {}, 61'000, TelegramCallEnd::missed, std::nullopt},
        {"the callee rejects", {{"m.call.reject", kAnna, 5'000}}, 6'000, TelegramCallEnd::busy, std::nullopt},
        {"the caller hangs up first", {{"m.call.hangup", kMe, 5'000}}, 6'000, TelegramCallEnd::missed, std::nullopt},
        {"the callee is busy", {{"m.call.hangup", kAnna, 5'000, {{"reason", "user_busy"}}}}, 6'000,
         TelegramCallEnd::busy, std::nullopt},
        {"the callee hangs up for another reason", {{"m.call.hangup", kAnna, 5'000, {{"reason", "ice_failed"}}}}, 6'000,
         TelegramCallEnd::missed, std::nullopt},
        {"answered and ended", {{"m.call.answer", kAnna, 2'000}, {"m.call.hangup", kMe, 67'000}}, 70'000,
         std::nullopt, std::chrono::seconds(65)},
        {"answered, still talking", {{"m.call.answer", kAnna, 2'000}}, 600'000, std::nullopt, std::nullopt},
        {"events in any order, earliest wins",
         {{"m.call.hangup", kAnna, 90'000}, {"m.call.answer", kAnna, 9'000}, {"m.call.answer", kAnna, 2'000},
          {"m.call.hangup", kMe, 32'000}, {"m.call.hangup", kMe, 32'000}},
         100'000, std::nullopt, std::chrono::seconds(30)},
        {"a group call's end is not noted", {{"m.call.hangup", kAnna, 5'000, {{"conf_id", "g"}}}}, 6'000,
         std::nullopt, std::nullopt},
        {"another call's end is not this one's", {{"m.call.hangup", kAnna, 5'000, {{"call_id", "c2"}}}}, 6'000,
         std::nullopt, std::nullopt},
        {"a call id that is not text", {{"m.call.hangup", kAnna, 5'000, {{"call_id", 1}}}}, 6'000, std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        CallFactsBook book;
        // The step events share the id $s, so the results must come from type, sender, content and
        // stamp, not from telling event ids apart.
        for (const auto& s : c.steps) book.note(*callEvent("$s", s.type, s.sender, kInviteAt + s.at, s.extra));
        const auto invite = callEvent("$i", "m.call.invite", kMe, kInviteAt);
        // The invite itself is not noted in the book. It is passed directly, and its call id leads
        // to the facts.
        const auto line = matrix_service::callServiceOf(*invite, kMe, kInviteAt + c.age, book);
        EXPECT_EQ(line.kind, TelegramServiceKind::call) << c.name;
        EXPECT_EQ(line.network, ChatNetwork::vantor) << c.name;
        EXPECT_EQ(line.callEnd, c.end) << c.name;
        EXPECT_EQ(line.duration, c.duration) << c.name;
        EXPECT_TRUE(line.outgoing) << c.name;
    }
}

TEST(CallLines, ExtremeStampsNeitherWrapNorRingForEver) {
    // Stamps and lifetimes a server may send, up to the ends of the range: the
    // invite's age and the talk's length are held there, never wrapped.
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // Taking this from any stamp of zero or more leaves the 64-bit range, so a plain subtraction
    // would overflow.
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kNow = 1'700'000'000'000;
    struct Case {
        const char* name;
        qint64 inviteAt;
        // Replaces the 60000 that callContent puts into an invite.
        json lifetime;
        // Absolute stamps, unlike the offsets in Step. Without a value the event is not noted at
        // all.
        std::optional<qint64> answeredAt, endedAt;
        qint64 now;
        std::optional<TelegramCallEnd> end;
        std::optional<std::chrono::seconds> duration;
    };
    // With an invite at kMin, kNow minus the stamp is too large and is held at kMax, which is past
    // 60000: missed. With a lifetime of kMax the same held age is not past it, so the call rings.
    // The talk from kMin to kMax is held at kMax ms, which the cast cuts to 9'223'372'036'854'775
    // s. Across the epoch, 6'000 minus -4'000 is 10 s.
    const Case cases[] = {
        {"an invite stamped -2^63 is long past its lifetime", kMin, 60000, {}, {}, kNow, TelegramCallEnd::missed, {}},
        {"one after it too", kMin + 1, 60000, {}, {}, kNow, TelegramCallEnd::missed, {}},
        {"a negative stamp", -1, 60000, {}, {}, kNow, TelegramCallEnd::missed, {}},
        {"a stamp at the end of time rings", kMax, 60000, {}, {}, kNow, {}, {}},
        {"a stamp in the future rings", kNow + 1'000'000, 60000, {}, {}, kNow, {}, {}},
        {"a lifetime of -2^63", kNow, kMin, {}, {}, kNow, TelegramCallEnd::missed, {}},
        {"a lifetime to the end of time", kMin, kMax, {}, {}, kNow, {}, {}},
        {"a clock at -2^63", kMax, 60000, {}, {}, kMin, {}, {}},
        {"a talk from -2^63 to 2^63 - 1", kNow, 60000, kMin, kMax, kNow, {},
         std::chrono::duration_cast<std::chrono::seconds>(std::chrono::milliseconds(kMax))},
        {"a talk across the epoch", -10'000, 60000, -4'000, 6'000, kNow, {}, std::chrono::seconds(10)},
        {"an end before the answer", kNow, 60000, kMax, kMin, kNow, {}, {}},
    };
    for (const auto& c : cases) {
        CallFactsBook book;
        // This form of note takes room, type, sender, content and stamp separately, so no event
        // has to be built for the extreme stamps.
        if (c.answeredAt)
            book.note(kRoom, QStringLiteral("m.call.answer"), kAnna, callContent("m.call.answer"), *c.answeredAt);
        if (c.endedAt)
            book.note(kRoom, QStringLiteral("m.call.hangup"), kMe, callContent("m.call.hangup"), *c.endedAt);
        const auto invite = callEvent("$i", "m.call.invite", kMe, c.inviteAt, {{"lifetime", c.lifetime}});
        // Makes sure the event kept the extreme stamp. Otherwise the case would pass or fail on
        // another number.
        ASSERT_EQ(invite->originServerTs(), c.inviteAt) << c.name;
        const auto line = matrix_service::callServiceOf(*invite, kMe, c.now, book);
        EXPECT_EQ(line.callEnd, c.end) << c.name;
        EXPECT_EQ(line.duration, c.duration) << c.name;
    }
}

// The later hangup, at 50, is noted first. The one at 20 must then replace time, reason and sender
// together, or the line would mix two events.
TEST(CallLines, TheEarlierHangupDecidesReasonAndSender) {
    CallFactsBook book;
    book.note(kRoom, QStringLiteral("m.call.hangup"), kMe, callContent("m.call.hangup", {{"reason", "user_hangup"}}), 50);
    book.note(kRoom, QStringLiteral("m.call.hangup"), kAnna, callContent("m.call.hangup", {{"reason", "user_busy"}}), 20);
    book.note(kRoom, QStringLiteral("m.call.invite"), kAnna, callContent("m.call.invite"), 10);  // not a fact
    const auto* facts = book.find(kRoom, QStringLiteral("c1"));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->endedMs, 20);
    EXPECT_EQ(facts->reason, QStringLiteral("user_busy"));
    EXPECT_EQ(facts->endedBy, kAnna);
    // A busy hangup is not a reject. It is told apart by its reason, while this flag stays unset.
    EXPECT_FALSE(facts->rejected);
    EXPECT_FALSE(facts->answeredMs);
    // Facts are kept per room.
    EXPECT_FALSE(book.find(QStringLiteral("!other:s"), QStringLiteral("c1")));
}

TEST(CallLines, IncomingVideoCallAndItsMapping) {
    Room room;
    // 70 s after the invite, so past the default lifetime. The lifetime "soon" in the content is
    // not a number and must not keep the call ringing.
    room.now = kInviteAt + 70'000;
    const auto invite = event(eventJson(QStringLiteral("$i"), kAnna, kInviteAt,
                                        callContent("m.call.invite",
                                                    {{"lifetime", "soon"},
                                                     {"offer", {{"type", "offer"}, {"sdp", "v=0\nm=audio\nm=video 9"}}}}),
                                        "m.call.invite"));
    const auto m = room.map(invite);
    EXPECT_EQ(m->kind, MessageKind::telegramService);
    ASSERT_TRUE(m->service);
    // Found through the m=video line in the offer's session description.
    EXPECT_TRUE(m->service->video);
    EXPECT_FALSE(m->service->outgoing);
    EXPECT_EQ(m->service->callEnd, TelegramCallEnd::missed);  // default lifetime of 60 s passed
    EXPECT_FALSE(m->asLine);
    EXPECT_TRUE(matrix_service::isCallInvite(*invite));

    // A group call invite is no call line and not listed.
    const auto group = event(eventJson(QStringLiteral("$g"), kAnna, kInviteAt,
                                       callContent("m.call.invite", {{"conf_id", "conf"}}), "m.call.invite"));
    EXPECT_EQ(room.map(group)->kind, MessageKind::other);
    EXPECT_FALSE(matrix_service::isCallInvite(*group));
    // Content with a lifetime but no call_id, version or party_id does not count as a call invite.
    EXPECT_FALSE(matrix_service::isCallInvite(*event(eventJson(QStringLiteral("$n"), kAnna, 1, {{"lifetime", 1}}, "m.call.invite"))));
}

TEST(ServiceLines, ChosenByThePortalsNetwork) {
    // One message carries the keys of three bridges, each with another kind, so the kind that
    // comes out shows which key was read.
    const json keys = {{"msgtype", "m.notice"},
                       {"body", "x"},
                       {"com.vantor.tg_service", {{"kind", "added"}, {"actor", "@telegram=_7:s"}, {"users", {"@me:s"}}}},
                       {"com.vantor.wa_service", {{"kind", "otp"}}},
                       {"com.vantor.ig_service", {{"kind", "view_once"}}}};
    const auto msg = message(QStringLiteral("$1"), kAnna, 1, keys);

    Room own;
    EXPECT_FALSE(own.mapper().service(*msg));  // never a line outside a portal

    Room telegram;
    telegram.portal(ChatNetwork::telegram);
    // A name the user saved for the actor's id is used as the actor's name.
    telegram.saved[QStringLiteral("@telegram=_7:s")] = QStringLiteral("Seven (saved)");
    const auto t = telegram.mapper().service(*msg);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->kind, TelegramServiceKind::added);
    EXPECT_EQ(t->actor->name, QStringLiteral("Seven (saved)"));
    // The users list holds @me:s, which is the viewer here.
    EXPECT_TRUE(t->targetIsMe);

    Room whatsapp;
    whatsapp.portal(ChatNetwork::whatsapp);
    EXPECT_EQ(whatsapp.mapper().service(*msg)->kind, TelegramServiceKind::otp);
    Room instagram;
    instagram.portal(ChatNetwork::instagram);
    EXPECT_EQ(instagram.mapper().service(*msg)->network, ChatNetwork::instagram);

    // Only m.room.message events carry bridge lines.
    EXPECT_FALSE(telegram.mapper().service(*event(eventJson(QStringLiteral("$n"), kAnna, 1, keys, "m.notice.custom"))));

    // A call in a Telegram group portal is the group's call; in a direct portal a call.
    const auto call = message(QStringLiteral("$c"), kTelegramUser, 1,
                              {{"msgtype", "m.notice"}, {"com.vantor.tg_service", {{"kind", "call"}}}});
    EXPECT_EQ(telegram.mapper().service(*call)->kind, TelegramServiceKind::videoChat);
    Room direct;
    direct.portal(ChatNetwork::telegram, true);
    EXPECT_EQ(direct.mapper().service(*call)->kind, TelegramServiceKind::call);
    // A direct partner alone is enough for a plain call, even though the portal was not set up as
    // direct.
    telegram.hasDirectPartner = true;
    EXPECT_EQ(telegram.mapper().service(*call)->kind, TelegramServiceKind::call);
}

} // namespace
