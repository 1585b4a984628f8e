/*
 * Feeds hand-written message contents to the readers of the bridges' own keys and checks the
 * service lines, stories, polls and small values they give back. For service lines tg wraps the
 * JSON under Telegram's key, while roomNames supplies the names, the user's ids and whether the
 * chat is direct; the same JSON can thus give another name, owner or kind in another room. Two
 * outcomes are kept apart throughout: a bad field falls back alone, but a bad core, such as a
 * missing kind or a zero peer, yields nothing. The tests share only constants and helpers, so they
 * can run in any order.
 */
#include "content/message_content.h"
#include "data/telegram/content_readers.h"
#include "data/telegram/service_line_readers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <map>

using namespace tolm;
using nlohmann::json;
using K = TelegramServiceKind;

namespace {

// The line may be any JSON value, so strings and arrays can be placed where an object belongs.
json tg(json line) { return {{"msgtype", "m.notice"}, {"body", "x"}, {"com.vantor.tg_service", std::move(line)}}; }

// Both this id and the one below count as the user: roomNames lists the two in me, and the flags
// for own actions must follow either.
const QString kMe = QStringLiteral("@me:s");
const QString kPuppet = QStringLiteral("@telegram=_42:s");

// A room with few known people, so that each source of a name can be told apart: _7 is known only
// as a member, _8 only as a saved contact, and _9 and _10 to neither. The two lookups report a
// miss differently, nameOf by an empty string and savedOf by nullopt.
ServiceLineNames roomNames(bool direct = false) {
    ServiceLineNames names;
    names.isDirect = direct;
    names.me = {kMe, kPuppet};
    names.nameOf = [](const QString& id) {
        // Static, so the lambda needs no capture and still works after roomNames has returned.
        static const std::map<QString, QString> members{{QStringLiteral("@telegram=_7:s"), QStringLiteral("Anna")},
                                                        {kPuppet, QStringLiteral("Me In Telegram")}};
        auto it = members.find(id);
        return it == members.end() ? QString() : it->second;
    };
    // The return type has to be written out: one branch returns a QString, the other nullopt, and
    // the compiler could not deduce a common type.
    names.savedOf = [](const QString& id) -> std::optional<QString> {
        if (id == QLatin1String("@telegram=_8:s")) return QStringLiteral("Boris (saved)");
        return std::nullopt;
    };
    return names;
}

} // namespace

TEST(TelegramServiceOf, RecognisesKindsAndRejectsMalformedLines) {
    struct Case {
        json content;
        std::optional<K> kind;
    };
    // A kind that is an unknown string still makes a line, of kind unsupported. A kind that is a
    // number or missing, or a line that is not an object, makes none.
    const Case cases[] = {
        {tg({{"kind", "joined"}}), K::joined},
        {tg({{"kind", "title"}, {"text", "New"}}), K::titleChanged},
        {tg({{"kind", "created"}}), K::groupCreated},
        {tg({{"kind", "migrated"}}), K::upgraded},
        {tg({{"kind", "ttl"}, {"duration", 86400}}), K::autoDelete},
        {tg({{"kind", "view_once_sent"}}), K::viewOnce},
        {tg({{"kind", "story_mention"}}), K::storyMention},
        {tg({{"kind", "something_new"}}), K::unsupported},  // a line we cannot word yet
        {tg({{"kind", 5}}), std::nullopt},
        {tg(json::object()), std::nullopt},
        {tg("joined"), std::nullopt},
        {tg(json::array({"joined"})), std::nullopt},
        {{{"msgtype", "m.text"}, {"body", "hi"}}, std::nullopt},
        {json::array(), std::nullopt},
        {json(), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto line = telegramServiceOf(c.content, roomNames());
        EXPECT_EQ(line ? std::optional<K>(line->kind) : std::nullopt, c.kind) << c.content.dump();
        // The quick check must agree with the full reader on each content, and an unsupported line
        // counts as a line for both.
        EXPECT_EQ(isTelegramServiceLine(c.content), c.kind.has_value()) << c.content.dump();
        if (line) {
            EXPECT_EQ(line->network, ChatNetwork::telegram);
        }
    }
}

TEST(TelegramServiceOf, NamesPeoplePreferringSavedNames) {
    const auto line = telegramServiceOf(
        tg({{"kind", "added"},
            {"actor", "@telegram=_7:s"},
            {"users", {"@telegram=_8:s", {{"id", "@telegram=_9:s"}, {"name", "Vera"}}, {{"name", "No Id"}}, 17,
                       "@telegram=_10:s"}}}),
        roomNames());
    ASSERT_TRUE(line);
    ASSERT_TRUE(line->actor);
    EXPECT_EQ(line->actor->name, QStringLiteral("Anna"));
    // The actor is _7, who is not among the ids in me.
    EXPECT_FALSE(line->mine);
    ASSERT_EQ(line->people.size(), 4u);  // the number entry is skipped
    EXPECT_EQ(line->people[0].name, QStringLiteral("Boris (saved)"));
    EXPECT_EQ(line->people[1].name, QStringLiteral("Vera"));  // not a member: the bridge's name
    // An entry without an id is kept for its name, with the id left empty, so code using people
    // cannot count on an id.
    EXPECT_EQ(line->people[2].id, QString());
    EXPECT_EQ(line->people[2].name, QStringLiteral("No Id"));
    // Taken from "@telegram=_10:s": the part between @ and the colon is "telegram=_10", its
    // underscore turns into a space and its first letter into a capital.
    EXPECT_EQ(line->people[3].name, QStringLiteral("Telegram= 10"));  // nothing known: the local part
    EXPECT_FALSE(line->targetIsMe);
}

TEST(TelegramServiceOf, OwnFlagsFollowTheIdsThatCountAsTheUser) {
    struct Case {
        json line;
        bool mine, targetIsMe, outgoing, invitedIsMe;
    };
    // In the first row no outgoing is given and it follows the actor, the user's puppet. In the
    // call row an explicit false wins although the actor is the user. In the view_once_sent row
    // the wire word alone makes it outgoing, with somebody else as actor.
    const Case cases[] = {
        {{{"kind", "added"}, {"actor", kPuppet.toStdString()}, {"users", {"@telegram=_7:s"}}}, true, false, true,
         false},
        {{{"kind", "added"}, {"actor", "@telegram=_7:s"}, {"users", {kMe.toStdString()}}}, false, true, false, false},
        {{{"kind", "added"}, {"actor", "@telegram=_7:s"}, {"users", {kMe.toStdString(), "@telegram=_8:s"}}}, false,
         false, false, false},
        {{{"kind", "call"}, {"actor", kMe.toStdString()}, {"outgoing", false}}, true, false, false, false},
        {{{"kind", "view_once_sent"}, {"actor", "@telegram=_7:s"}}, false, false, true, false},
        {{{"kind", "video_chat_invited"}, {"actor", "@telegram=_7:s"}, {"invited", {kPuppet.toStdString()}}}, false,
         false, false, true},
    };
    for (const auto& c : cases) {
        const auto line = telegramServiceOf(tg(c.line), roomNames(true));
        ASSERT_TRUE(line) << c.line.dump();
        EXPECT_EQ(line->mine, c.mine) << c.line.dump();
        // True only when the user is the sole person named: the second row has just the user, the
        // third adds _8 and the flag goes off.
        EXPECT_EQ(line->targetIsMe, c.targetIsMe) << c.line.dump();
        EXPECT_EQ(line->outgoing, c.outgoing) << c.line.dump();
        EXPECT_EQ(line->invitedIsMe, c.invitedIsMe) << c.line.dump();
    }
}

TEST(TelegramServiceOf, ReadsValuesAndBoundsThem) {
    const auto line = telegramServiceOf(tg({{"kind", "title"},
                                            {"title", "  Weekend \n\t plans  "},
                                            {"count", -3},
                                            {"closed", "yes"},
                                            {"duration", 0.5},
                                            {"start", "soon"},
                                            {"photos", 2},
                                            {"videos", -1},
                                            {"event_id", ""},
                                            {"media", "hologram"}}),
                                        roomNames());
    ASSERT_TRUE(line);
    // The text comes from "title" here, while an earlier case gives the same kind a "text". Ends
    // are trimmed and the run of space, newline and tab between the words becomes one space.
    EXPECT_EQ(line->text, QStringLiteral("Weekend plans"));  // group lines fold white space
    EXPECT_EQ(line->count, 0);
    EXPECT_FALSE(line->closed);
    // Half a second leaves no duration at all, whereas 125.9 below is cut to 125 whole seconds.
    EXPECT_FALSE(line->duration);
    EXPECT_FALSE(line->startTime);
    EXPECT_EQ(line->imageCount, 2);
    EXPECT_EQ(line->videoCount, 0);
    // An empty event id counts as none, so a caller need not test for an empty string as well.
    EXPECT_FALSE(line->eventId);
    EXPECT_FALSE(line->media);

    const auto ended = telegramServiceOf(tg({{"kind", "video_chat_ended"},
                                             {"duration", 125.9},
                                             {"start", 1700000000},
                                             {"closed", false},
                                             {"media", "image"}}),
                                         roomNames());
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->duration, std::chrono::seconds(125));
    EXPECT_EQ(ended->startTime, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    // The value false differs from absent, so optionals are compared; EXPECT_FALSE would only ask
    // whether closed is set, which is what the check on the first line does.
    EXPECT_EQ(ended->closed, std::optional<bool>(false));
    // The wire word is "image" while the enumerator is photo. A word the reader does not know,
    // like "hologram" above, gives no media.
    EXPECT_EQ(ended->media, TelegramMedia::photo);
    const auto game = telegramServiceOf(tg({{"kind", "game"}, {"text", " keep  spaces "}}), roomNames());
    EXPECT_EQ(game->text, QStringLiteral(" keep  spaces "));  // only centred lines fold

    const auto poll = telegramServiceOf(tg({{"kind", "poll"}, {"question", "Lunch?"}, {"quiz", true}}), roomNames());
    ASSERT_TRUE(poll);
    // A poll line takes its text from "question".
    EXPECT_EQ(poll->text, QStringLiteral("Lunch?"));
    EXPECT_TRUE(poll->quiz);
}

TEST(TelegramServiceOf, CallOutsideADirectChatIsTheGroupsCall) {
    // One JSON value is read twice, so the only difference between the two results is the room's
    // isDirect.
    const json call = tg({{"kind", "call"}, {"duration", 30}, {"end", "hangup"}, {"video", true}});
    const auto direct = telegramServiceOf(call, roomNames(true));
    const auto group = telegramServiceOf(call, roomNames(false));
    ASSERT_TRUE(direct && group);
    EXPECT_EQ(direct->kind, K::call);
    EXPECT_EQ(direct->callEnd, TelegramCallEnd::hangup);
    EXPECT_TRUE(direct->video);
    EXPECT_EQ(group->kind, K::videoChat);
    // Only the kind changes for a group; the duration of 30 is still read.
    EXPECT_EQ(group->duration, std::chrono::seconds(30));
}

TEST(TelegramServiceOf, StoryReferencesAreStoryLines) {
    const json story = {{"peer", 7}, {"id", 3}, {"name", "Anna"}, {"with", " Boris "}, {"media", "video"}};
    struct Case {
        json story;
        K kind;
        bool outgoing;
        const char* text;
    };
    // Each step copies the one before and adds a flag, so the three stories differ in nothing but
    // mention and own.
    json mention = story;
    mention["mention"] = true;
    json ownMention = mention;
    ownMention["own"] = true;
    // The text is the story's name, "Anna", until the mention is the user's own; then it is the
    // other person from "with", trimmed from " Boris " to "Boris", and the line is outgoing.
    const Case cases[] = {
        {story, K::story, false, "Anna"},
        {mention, K::storyMention, false, "Anna"},
        {ownMention, K::storyMention, true, "Boris"},
    };
    for (const auto& c : cases) {
        const json content = {{"msgtype", "m.text"}, {"body", ""}, {"com.vantor.tg_story", c.story}};
        const auto line = telegramServiceOf(content, roomNames());
        ASSERT_TRUE(line) << c.story.dump();
        EXPECT_EQ(line->kind, c.kind);
        EXPECT_EQ(line->outgoing, c.outgoing);
        EXPECT_EQ(line->text, QString::fromLatin1(c.text));
        EXPECT_EQ(line->media, TelegramMedia::video);
    }
    // A broken story does not hide a service line next to it.
    const json both = {{"com.vantor.tg_story", {{"peer", 0}, {"id", 3}}}, {"com.vantor.tg_service", {{"kind", "left"}}}};
    EXPECT_EQ(telegramServiceOf(both)->kind, K::left);
    EXPECT_FALSE(telegramServiceOf({{"com.vantor.tg_story", {{"peer", 0}, {"id", 3}}}}));
}

TEST(WhatsappServiceOf, KnownKindsOnly) {
    auto wa = [](json line) { return json{{"msgtype", "m.notice"}, {"com.vantor.wa_service", std::move(line)}}; };
    const auto viewOnce = whatsappServiceOf(wa({{"kind", "view_once_sent"}, {"media", "video"}}));
    ASSERT_TRUE(viewOnce);
    EXPECT_EQ(viewOnce->kind, K::viewOnce);
    EXPECT_TRUE(viewOnce->outgoing);
    EXPECT_EQ(viewOnce->network, ChatNetwork::whatsapp);
    EXPECT_EQ(viewOnce->media, TelegramMedia::video);
    EXPECT_EQ(whatsappServiceOf(wa({{"kind", "otp"}}))->kind, K::otp);
    // Only isDirect is set and the other members keep their defaults, so the reader has to work
    // without any names.
    EXPECT_EQ(whatsappServiceOf(wa({{"kind", "call"}}), {.isDirect = false})->kind, K::videoChat);
    // Here WhatsApp's reader parts from Telegram's: a word it does not know gives no line instead
    // of an unsupported one, and isWhatsappServiceLine below must say the same.
    EXPECT_FALSE(whatsappServiceOf(wa({{"kind", "brand_new"}})));
    EXPECT_FALSE(whatsappServiceOf(wa("otp")));
    EXPECT_FALSE(isWhatsappServiceLine(wa({{"kind", "brand_new"}})));
    EXPECT_TRUE(isWhatsappServiceLine(wa({{"kind", "otp"}})));
}

TEST(InstagramServiceOf, OtherKindsAreUnsupported) {
    auto ig = [](json line) { return json{{"msgtype", "m.notice"}, {"com.vantor.ig_service", std::move(line)}}; };
    struct Case {
        json line;
        K kind;
        bool outgoing;
    };
    // A line without a kind is still an unsupported line here, whereas Telegram's reader refuses
    // it; only a value that is not an object gives nothing. The call stays a call although
    // isDirect is false below, unlike in the other two networks.
    const Case cases[] = {
        {{{"kind", "view_once"}, {"media", "image"}}, K::viewOnce, false},
        {{{"kind", "view_once_sent"}}, K::viewOnce, true},
        {{{"kind", "media_failed"}, {"caption", "look"}}, K::mediaFailed, false},
        {{{"kind", "call"}}, K::call, false},
        {{{"kind", "joined"}}, K::unsupported, false},
        {json::object(), K::unsupported, false},
    };
    for (const auto& c : cases) {
        const auto line = instagramServiceOf(ig(c.line), {.isDirect = false});
        ASSERT_TRUE(line) << c.line.dump();
        EXPECT_EQ(line->kind, c.kind) << c.line.dump();
        EXPECT_EQ(line->outgoing, c.outgoing) << c.line.dump();
        EXPECT_EQ(line->network, ChatNetwork::instagram);
    }
    // For failed media the caption becomes the line's text.
    EXPECT_EQ(instagramServiceOf(ig({{"kind", "media_failed"}, {"caption", "look"}}))->text, QStringLiteral("look"));
    EXPECT_EQ(instagramServiceOf(ig({{"kind", "view_once"}, {"media", "image"}}))->media, TelegramMedia::photo);
    EXPECT_FALSE(instagramServiceOf(ig("call")));
}

TEST(ServiceLineReaders, InstalledAsTheMessageKindReaders) {
    const QString type = QStringLiteral("m.room.message");
    // Without a kind the bridge's key is no service line: the message shows as text.
    EXPECT_EQ(messageKindOf(type, tg(json::object()), false, true, false), MessageKind::text);
    // The same content gives text two lines down, where only the last two arguments are swapped;
    // they decide whether Telegram's key is looked at.
    EXPECT_EQ(messageKindOf(type, tg({{"kind", "left"}}), false, true, false), MessageKind::telegramService);
    // Only in the key's own network.
    EXPECT_EQ(messageKindOf(type, tg({{"kind", "left"}}), false, false, true), MessageKind::text);
    const json wa = {{"msgtype", "m.text"}, {"com.vantor.wa_service", {{"kind", "nope"}}}};
    EXPECT_EQ(messageKindOf(type, wa, false, false, true), MessageKind::text);
    // An ordinary text message becomes a service line through its story key alone, and a negative
    // peer is valid.
    const json story = {{"msgtype", "m.text"}, {"com.vantor.tg_story", {{"peer", -100}, {"id", 1}}}};
    EXPECT_EQ(messageKindOf(type, story, false, true, false), MessageKind::telegramService);
}

TEST(StoryRefOf, ReadsAndValidates) {
    auto with = [](json story) { return json{{"com.vantor.tg_story", std::move(story)}}; };
    // Peer and id are what a reference cannot do without: whole numbers, the peer not zero and the
    // id above zero. Text such as "5" is not converted and 5.5 is not rounded.
    EXPECT_FALSE(storyRefOf(with({{"peer", 0}, {"id", 1}})));
    EXPECT_FALSE(storyRefOf(with({{"peer", 5}, {"id", 0}})));
    EXPECT_FALSE(storyRefOf(with({{"peer", 5}, {"id", -2}})));
    EXPECT_FALSE(storyRefOf(with({{"peer", "5"}, {"id", 1}})));
    EXPECT_FALSE(storyRefOf(with({{"peer", 5.5}, {"id", 1}})));
    EXPECT_FALSE(storyRefOf(with("story")));
    EXPECT_FALSE(storyRefOf({{"com.vantor.tg_story_reply", {{"peer", 5}, {"id", 1}}}}));

    // Peer and id are good, so the story must be read, and each other field is judged by itself: a
    // bad one takes its default without spoiling its neighbours.
    const auto story = storyRefOf(with({{"peer", -1001},
                                        {"id", 9},
                                        {"mxid", "not an id"},
                                        {"duration", 12.5},
                                        {"w", 720},
                                        {"h", -5},
                                        {"mention", "true"},
                                        {"own", true},
                                        {"with", "  Vera "},
                                        {"caption", "hi"},
                                        {"expired", true}}));
    ASSERT_TRUE(story);
    EXPECT_EQ(story->peer, -1001);
    EXPECT_EQ(story->id, 9);
    EXPECT_FALSE(story->mxid);
    // The value is in seconds and its fraction is kept, 12.5 giving 12500 ms, unlike the whole
    // seconds of a service line.
    EXPECT_EQ(story->duration, std::chrono::milliseconds(12500));
    EXPECT_EQ(story->width, 720);
    EXPECT_EQ(story->height, 0);
    // Only a JSON boolean sets a flag; the text "true" does not.
    EXPECT_FALSE(story->mention);
    EXPECT_TRUE(story->own);
    EXPECT_EQ(story->with, QStringLiteral("Vera"));
    EXPECT_TRUE(story->expired);
    EXPECT_EQ(story->media, StoryMedia::unknown);

    // A reply has its own key with the same rules: storyRefOf ignores it above, and a duration of
    // -1 is dropped while the reply stays.
    const auto reply = storyReplyOf({{"com.vantor.tg_story_reply", {{"peer", 5}, {"id", 1}, {"mxid", "@a:s"}, {"duration", -1}}}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->mxid, QStringLiteral("@a:s"));
    EXPECT_FALSE(reply->duration);
}

TEST(TelegramPollOf, ReadsAndValidates) {
    auto poll = [](json p) { return json{{"com.vantor.tg_poll", std::move(p)}}; };
    const json answers = json::array({{{"option", "MA=="}, {"text", "Yes"}}, {{"option", "MQ=="}, {"text", "No"}}});
    // The id is sent as a number but held as text, with all its digits. The number 1 for public is
    // not a boolean and leaves isPublic false.
    const auto read = TelegramPoll::of(poll({{"id", 123456789012345LL},
                                             {"question", "Lunch?"},
                                             {"answers", answers},
                                             {"quiz", true},
                                             {"public", 1},
                                             {"close_date", 1700000000}}));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, QStringLiteral("123456789012345"));
    EXPECT_EQ(read->answers.size(), 2u);
    EXPECT_EQ(read->answers[1].text, QStringLiteral("No"));
    EXPECT_TRUE(read->quiz);
    EXPECT_FALSE(read->isPublic);
    EXPECT_EQ(read->closeDate, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));

    // Removing one of the two answers leaves a single one, too few for a poll.
    json one = answers;
    one.erase(1);
    json dup = answers;
    // The texts still differ, but two answers with one option could not be told apart, so the
    // whole poll is refused.
    dup[1]["option"] = "MA==";
    // Entries that are no object or have an empty option are skipped instead. Four entries go in,
    // two remain, and that is still enough for a poll.
    json withJunk = answers;
    withJunk.push_back(7);
    withJunk.push_back({{"option", ""}, {"text", "skip"}});
    EXPECT_FALSE(TelegramPoll::of(poll({{"id", "p"}, {"question", "Q"}, {"answers", one}})));
    EXPECT_FALSE(TelegramPoll::of(poll({{"id", "p"}, {"question", "Q"}, {"answers", dup}})));
    EXPECT_FALSE(TelegramPoll::of(poll({{"id", "p"}, {"question", "  "}, {"answers", answers}})));
    EXPECT_FALSE(TelegramPoll::of(poll({{"question", "Q"}, {"answers", answers}})));
    EXPECT_FALSE(TelegramPoll::of(poll({{"id", "p"}, {"question", "Q"}, {"answers", "yes,no"}})));
    EXPECT_EQ(TelegramPoll::of(poll({{"id", "p"}, {"question", "Q"}, {"answers", withJunk}}))->answers.size(), 2u);
}

TEST(ContentReaders, OriginalTimeStatusTargetsSponsoredAndReels) {
    // The second argument is both fallback and upper bound: 900 is taken, 1500 gives 1000, and so
    // do zero, text and a fraction.
    EXPECT_EQ(originalTime({{"com.vantor.original_ts", 900}}, 1000), 900);
    EXPECT_EQ(originalTime({{"com.vantor.original_ts", 1000}}, 1000), 1000);
    EXPECT_EQ(originalTime({{"com.vantor.original_ts", 1500}}, 1000), 1000);
    EXPECT_EQ(originalTime({{"com.vantor.original_ts", 0}}, 1000), 1000);
    EXPECT_EQ(originalTime({{"com.vantor.original_ts", "900"}}, 1000), 1000);
    EXPECT_EQ(originalTime({{"com.vantor.original_ts", 900.5}}, 1000), 1000);

    // Both conditions count: the relation must be m.reference and the event id not empty. An
    // annotation with the same id is no target.
    EXPECT_EQ(sendStatusTarget({{"m.relates_to", {{"rel_type", "m.reference"}, {"event_id", "$e"}}}}),
              QStringLiteral("$e"));
    EXPECT_FALSE(sendStatusTarget({{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", "$e"}}}}));
    EXPECT_FALSE(sendStatusTarget({{"m.relates_to", {{"rel_type", "m.reference"}, {"event_id", ""}}}}));
    EXPECT_FALSE(sendStatusTarget({{"m.relates_to", "m.reference"}}));

    // The marker is an object, even an empty one; a bare true does not count.
    EXPECT_TRUE(isTelegramSponsored({{"fi.mau.telegram.sponsored", json::object()}}));
    EXPECT_FALSE(isTelegramSponsored({{"fi.mau.telegram.sponsored", true}}));

    struct Reel {
        const char* url;
        bool reel;
    };
    // The host itself must be Instagram's, with or without www; the name inside another host's
    // path is not enough. The path must be reel or reels and the scheme must fit as well, so the
    // ftp address fails.
    const Reel reels[] = {
        {"https://www.instagram.com/reel/C1a_b-2/", true},
        {"https://instagram.com/reels/Cxyz?igsh=1", true},
        {"https://instagram.com/p/Cxyz/", false},
        {"https://evil.example/instagram.com/reel/Cxyz", false},
        {"ftp://instagram.com/reel/Cxyz", false},
    };
    for (const auto& r : reels) {
        const json content = {{"com.beeper.unresolved_media", json::object()}, {"external_url", r.url}};
        EXPECT_EQ(unresolvedReelOf(content), r.reel) << r.url;
    }
    // The address alone would pass, but without the unresolved-media key it is not an unresolved
    // reel.
    EXPECT_FALSE(unresolvedReelOf({{"external_url", "https://instagram.com/reel/C1"}}));
}

TEST(TelegramQuietLine, QuietKindsOnly) {
    for (const char* kind : {"joined", "joined_by_link", "joined_by_request", "added", "left", "removed", "title",
                             "photo", "photo_removed", "pinned", "created", "migrated", "topic_created",
                             "topic_edited", "ttl", "boost"})
        EXPECT_TRUE(telegramQuietLine(tg({{"kind", kind}}))) << kind;
    // Being centred does not make a line quiet: unpinned and video_chat_started are not. "Joined"
    // fails on its capital, as kinds are matched exactly.
    for (const char* kind : {"poll", "call", "unpinned", "story", "video_chat_started", "Joined"})
        EXPECT_FALSE(telegramQuietLine(tg({{"kind", kind}}))) << kind;
    EXPECT_FALSE(telegramQuietLine(tg("joined")));
    // The kind is a quiet one, but it stands under WhatsApp's key, which this check does not read.
    EXPECT_FALSE(telegramQuietLine({{"com.vantor.wa_service", {{"kind", "joined"}}}}));
}
