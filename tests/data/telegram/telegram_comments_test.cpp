// A Telegram post's discussion as the bridge reports it: counters, pages,
// comments with their media, places and reactions, the media of a comment
// to send, and the message ids of comments; malformed shapes included.

#include "data/telegram/telegram_comments.h"

#include "data/telegram/comment_messages.h"

#include <gtest/gtest.h>

#include <functional>

namespace tolm::test {
namespace {

using nlohmann::json;

// Only the event id is required: a bad count or avatar costs that field alone, while a missing or
// empty id costs the whole row. A count of 0 is a value and stays 0, but -1, "3" and 1.5 all read
// as no count.
TEST(PostCountersTest, RowsAreReadKeyByKey) {
    const struct {
        const char* name;
        json row;
        // No value here means the row is refused, which differs from counters whose fields are all
        // empty. In the "recent" case the limit of three applies before bad entries are skipped:
        // A, a nameless one and 7 fill it, so D in fourth place is never reached and only A
        // remains.
        std::optional<PostCounters> expected;
    } cases[] = {
        {"a full row",
         {{"event_id", "$a"}, {"views", 100}, {"forwards", 0}, {"comments", 4},
          {"recent", {{{"name", "A"}, {"avatar", "mxc://hs/a"}}, {{"name", "B"}, {"avatar", "https://b"}}}}},
         PostCounters{QStringLiteral("$a"), 100, 0, 4,
                      {{QStringLiteral("A"), QStringLiteral("mxc://hs/a")}, {QStringLiteral("B"), std::nullopt}}}},
        {"bad counts are none", {{"event_id", "$a"}, {"views", -1}, {"forwards", "3"}, {"comments", 1.5}},
         PostCounters{QStringLiteral("$a"), std::nullopt, std::nullopt, std::nullopt, {}}},
        {"of recent only the first three rows, nameless ones skipped",
         {{"event_id", "$a"}, {"recent", {{{"name", "A"}}, {{"avatar", "mxc://x/y"}}, 7, {{"name", "D"}}}}},
         PostCounters{QStringLiteral("$a"), std::nullopt, std::nullopt, std::nullopt, {{QStringLiteral("A"), std::nullopt}}}},
        {"no event id", {{"views", 1}}, std::nullopt},
        {"an empty event id", {{"event_id", ""}}, std::nullopt},
        {"not an object", json("$a"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PostCounters::tryParse(c.row), c.expected) << c.name;
    // The list reader has no failure result: a missing list, or one that is not an array, gives an
    // empty map of posts. A row without an event id is skipped by itself, so two rows leave one.
    EXPECT_TRUE(parsePostCounters(json::object()).empty());
    EXPECT_TRUE(parsePostCounters({{"posts", "all"}}).empty());
    EXPECT_EQ(parsePostCounters({{"posts", {{{"event_id", "$a"}}, {{"views", 3}}}}}).size(), 1u);
}

TEST(CommentPlaceTest, OnlyReadablePointsMakeAPlace) {
    // The point's shape is the geo reader's; here only whether a place is made.
    const struct {
        const char* uri;
        // The limits themselves count as inside, so latitude -90 with longitude 180 makes a place
        // and 90.5 does not. Scheme case and a trailing space matter too, since nothing is tidied
        // before reading.
        bool place;
    } points[] = {
        {"geo:55.7558,37.6173;u=35", true},
        {"geo:-90,180", true},
        {"geo:90.5,0", false},
        {"GEO:1,2", false},
        {"geo:1,2 ", false},
    };
    for (const auto& p : points)
        EXPECT_EQ(CommentPlace::tryParse({{"geo_uri", p.uri}}).has_value(), p.place) << p.uri;
    // A venue cannot stand in for the point: without geo_uri there is no place, however good the
    // title.
    EXPECT_FALSE(CommentPlace::tryParse({{"venue", {{"title", "x"}}}}).has_value()) << "no address at all";

    // Venue texts are simplified: blanks at the ends go, and each inner run of spaces, tabs or
    // newlines becomes one space, so "\n\t" between the two words ends up as a single blank.
    const auto place = CommentPlace::tryParse(
        {{"geo_uri", "geo:1.5,2"}, {"venue", {{"title", " Café\n\tCentral "}, {"address", "Main  St"}}}, {"live", true}});
    ASSERT_TRUE(place);
    EXPECT_EQ(place->geoUri, QStringLiteral("geo:1.5,2")) << "kept as received";
    EXPECT_EQ(place->venue, (Venue{QStringLiteral("Café Central"), QStringLiteral("Main St")}));
    EXPECT_TRUE(place->live);

    // A title of blanks alone is empty once simplified, so the venue is dropped and the place
    // survives without it. The text "true" is not a JSON boolean and leaves live off.
    const auto plain = CommentPlace::tryParse({{"geo_uri", "geo:1,2"}, {"venue", {{"title", "   "}}}, {"live", "true"}});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->venue, std::nullopt);
    EXPECT_FALSE(plain->live);
    EXPECT_FALSE(CommentPlace::tryParse({{"geo_uri", "geo:x"}}));
    EXPECT_FALSE(CommentPlace::tryParse(json("geo:1,2")));

    // A long title keeps 255 units, 254 when the 255th would split a pair.
    const QString longTitle = QString(300, QLatin1Char('a'));
    // The JSON library stores UTF-8, hence toStdString, while the limit is counted in QString's
    // UTF-16 units after reading.
    const auto cut = CommentPlace::tryParse({{"geo_uri", "geo:1,2"}, {"venue", {{"title", longTitle.toStdString()}}}});
    ASSERT_TRUE(cut && cut->venue);
    EXPECT_EQ(cut->venue->title.size(), 255);
    // The emoji takes two UTF-16 units, the 255th and 256th. Cutting at 255 would leave half a
    // pair, so the cut falls back to 254 letters, and the "bbb" behind it goes as well.
    const QString paired = QString(254, QLatin1Char('a')) + QStringLiteral("😀") + QStringLiteral("bbb");
    const auto split = CommentPlace::tryParse({{"geo_uri", "geo:1,2"}, {"venue", {{"title", paired.toStdString()}}}});
    ASSERT_TRUE(split && split->venue);
    EXPECT_EQ(split->venue->title, QString(254, QLatin1Char('a')));
}

// Every optional part is present and well formed here, so a field that stops being read shows up
// in this test and not in the one on malformed values.
TEST(TelegramCommentTest, ACommentIsReadWithItsMediaAndPlace) {
    // The numbers are in the bridge's units: date in seconds since the epoch, duration in whole
    // seconds. The sender's id is a JSON number on purpose, as it has to come out as text.
    const json value = {{"id", 12},
                        {"sender", {{"id", 5}, {"name", "Ann"}}},
                        {"text", "Nice"},
                        {"date", 1800000000},
                        {"mine", true},
                        {"reply_to", 11},
                        {"media", {{"kind", "round"}, {"mxc", "mxc://hs/r"}, {"w", 240}, {"h", 240}, {"duration", 7},
                                   {"thumb", "mxc://hs/t"}}},
                        {"reactions", {{{"key", "🔥"}, {"count", 3}}}},
                        {"place", {{"geo_uri", "geo:1,2"}}}};
    const auto c = TelegramComment::tryParse(value);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->id, 12);
    EXPECT_EQ(c->senderId, QStringLiteral("5"));
    EXPECT_EQ(c->senderName, QStringLiteral("Ann"));
    EXPECT_EQ(c->time, QDateTime::fromSecsSinceEpoch(1800000000));
    EXPECT_TRUE(c->mine);
    EXPECT_EQ(c->replyTo, 11);
    ASSERT_TRUE(c->media);
    EXPECT_EQ(c->media->kind, CommentMediaKind::round);
    // Seconds become milliseconds on reading: 7 turns into 7000. CommentUpload::toJson goes the
    // other way.
    EXPECT_EQ(c->media->durationMs, 7000);
    EXPECT_EQ(c->media->thumbnail, QStringLiteral("mxc://hs/t"));
    ASSERT_EQ(c->reactions.size(), 1u);
    EXPECT_EQ(c->reactions[0].count, 3);
    ASSERT_TRUE(c->place);
    // The id joins the group, the comment's number and a suffix for its picture; a round video
    // with a thumbnail takes ":t".
    EXPECT_EQ(commentIdOf(*c, QStringLiteral("-1002")), QStringLiteral("tgc:-1002:12:t"));
    // withReactions returns a changed copy. The comment it is called on is const and keeps its
    // reaction, and the copy keeps all else, as the text shows.
    EXPECT_EQ(c->withReactions({}).reactions.size(), 0u);
    EXPECT_EQ(c->withReactions({}).text, QStringLiteral("Nice"));
}

// The id decides whether there is a comment at all; every other field can fail without taking the
// comment with it.
TEST(TelegramCommentTest, MalformedCommentsAndFieldsAreDropped) {
    const struct {
        const char* name;
        json value;
        // The id must be a JSON integer above zero. 3.0 is refused although it is whole, because
        // JSON holds it as a real number, and "3" is refused because it is text.
        bool read;
    } ids[] = {
        {"an id of 0", {{"id", 0}}, false},
        {"a negative id", {{"id", -3}}, false},
        {"a text id", {{"id", "3"}}, false},
        {"a real id", {{"id", 3.0}}, false},
        {"no id", {{"text", "x"}}, false},
        {"an array", json::array({{{"id", 1}}}), false},
        {"a bare id", {{"id", 1}}, true},
    };
    for (const auto& c : ids) EXPECT_EQ(TelegramComment::tryParse(c.value).has_value(), c.read) << c.name;

    // Each field is wrong in its own way: a negative date, a reply to 0, an unknown media kind,
    // text for a list and an unreadable point. The valid id alone keeps the comment.
    const auto c = TelegramComment::tryParse({{"id", 1},
                                              {"date", -5},
                                              {"reply_to", 0},
                                              {"media", {{"kind", "hologram"}, {"mxc", "mxc://hs/x"}}},
                                              {"reactions", "many"},
                                              {"place", {{"geo_uri", "nowhere"}}}});
    ASSERT_TRUE(c);
    // The four optionals are tested as one condition, so a failure here says that one of them was
    // read but not which.
    EXPECT_FALSE(c->time || c->replyTo || c->media || c->place);
    EXPECT_TRUE(c->reactions.empty());
    // A known kind is not enough for media: its address must be an mxc one. The comment itself is
    // still made, which the arrow relies on.
    EXPECT_FALSE(TelegramComment::tryParse({{"id", 1}, {"media", {{"kind", "photo"}, {"mxc", "https://x"}}}})->media);
}

TEST(CommentReactionsTest, RowsNeedAKeyAndACountOfOneOrMore) {
    // Seven rows go in and two come out. A count of 0, an empty key, a numeric key, a count given
    // as text and a bare string each drop their row; a "mine" that is not a boolean only reads as
    // false, so "c" stays.
    const auto list = parseCommentReactions(json::array({{{"key", "👍"}, {"count", 2}, {"mine", true}},
                                                         {{"key", "a"}, {"count", 0}},
                                                         {{"key", ""}, {"count", 1}},
                                                         {{"key", 5}, {"count", 1}},
                                                         {{"key", "b"}, {"count", "1"}},
                                                         {{"key", "c"}, {"count", 1}, {"mine", "yes"}},
                                                         "d"}));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].mine);
    EXPECT_EQ(list[1].key, QStringLiteral("c"));
    EXPECT_FALSE(list[1].mine);
    // Anything but an array gives an empty list, not an error.
    EXPECT_TRUE(parseCommentReactions(json::object()).empty());
}

TEST(CommentsPageTest, APageNeedsAGroupAndSortsItsComments) {
    // The comments come unsorted and one has a text id. That one is dropped and the rest are
    // ordered by id, so 9, 3, "x", 5 becomes 3, 5, 9.
    const auto page = CommentsPage::tryParse({{"group", {{"id", -1002}, {"can_send", false}, {"why_not", "join"}}},
                                              {"comments", {{{"id", 9}}, {{"id", 3}}, {{"id", "x"}}, {{"id", 5}}}},
                                              {"read_max_id", 5},
                                              {"more_before", true}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->group.id, QStringLiteral("-1002"));
    EXPECT_FALSE(page->group.canSend);
    EXPECT_EQ(page->group.block, CommentsBlock::join);
    ASSERT_EQ(page->comments.size(), 3u);
    EXPECT_EQ(page->comments[0].id, 3);
    EXPECT_EQ(page->comments[2].id, 9);
    // The fallback counts the comments that were kept, so the dropped row is not in it: 3, not 4.
    EXPECT_EQ(page->total, 3) << "without a total, the page's count";
    EXPECT_EQ(page->readMaxId, 5);
    EXPECT_TRUE(page->moreBefore);

    const struct {
        json group;
        // Sending is allowed unless can_send is the boolean false; a missing value or "no" leaves
        // it on, with no block. Once it is false there is always a reason, and an unknown or
        // missing one becomes closed. The id must be a number, given as text or as a JSON number,
        // or there is no group.
        std::optional<CommentsGroup> expected;
    } groups[] = {
        {{{"id", "-1002"}}, CommentsGroup{QStringLiteral("-1002"), true, std::nullopt}},
        {{{"id", "-1002"}, {"can_send", "no"}}, CommentsGroup{QStringLiteral("-1002"), true, std::nullopt}},
        {{{"id", "-1002"}, {"can_send", false}, {"why_not", "banned"}},
         CommentsGroup{QStringLiteral("-1002"), false, CommentsBlock::banned}},
        {{{"id", "-1002"}, {"can_send", false}, {"why_not", "who knows"}},
         CommentsGroup{QStringLiteral("-1002"), false, CommentsBlock::closed}},
        {{{"id", "-1002"}, {"can_send", false}}, CommentsGroup{QStringLiteral("-1002"), false, CommentsBlock::closed}},
        {{{"id", ""}}, std::nullopt},
        {{{"id", "chan"}}, std::nullopt},
        {{{"can_send", true}}, std::nullopt},
        {json("-1002"), std::nullopt},
    };
    for (const auto& g : groups) EXPECT_EQ(CommentsGroup::tryParse(g.group), g.expected) << g.group.dump();

    // A page may come without comments. Its own total of 80 then stands, a negative read mark
    // becomes 0, and "true" as text does not count as more_before.
    const auto counted = CommentsPage::tryParse({{"group", {{"id", "1"}}}, {"total", 80}, {"read_max_id", -1},
                                                 {"more_before", "true"}});
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->total, 80);
    EXPECT_EQ(counted->readMaxId, 0);
    EXPECT_FALSE(counted->moreBefore);
    // Without a group there is no page, even when the list of comments is valid.
    EXPECT_FALSE(CommentsPage::tryParse({{"comments", json::array()}}));
}

TEST(CommentUploadTest, TheJsonHoldsOnlyWhatIsKnown) {
    CommentUpload photo;
    photo.mxc = QStringLiteral("mxc://hs/p");
    photo.kind = CommentMediaKind::photo;
    photo.name = QStringLiteral("p.jpg");
    photo.mime = QStringLiteral("image/jpeg");
    // Comparing the whole object proves that the unset width, height and duration add no keys,
    // where a check of single keys would let an extra one pass.
    EXPECT_EQ(photo.toJson(), (json{{"mxc", "mxc://hs/p"}, {"kind", "photo"}, {"name", "p.jpg"}, {"mime", "image/jpeg"}}));
    photo.width = 800;
    photo.height = 600;
    photo.durationMs = 2999;
    EXPECT_EQ(photo.toJson().at("w"), 800);
    EXPECT_EQ(photo.toJson().at("h"), 600);
    // The division drops the remainder: 2999 ms is sent as 2, not rounded up to 3.
    EXPECT_EQ(photo.toJson().at("duration"), 2) << "whole seconds";
    EXPECT_FALSE(photo.toJson().contains("waveform"));
    // The names are what goes over the wire, so the two functions must be exact inverses. A kind
    // added to one of them belongs in this list too.
    for (const char* name : {"photo", "video", "gif", "sticker", "voice", "round", "audio", "file"}) {
        const auto kind = commentMediaKindNamed(QString::fromLatin1(name));
        ASSERT_TRUE(kind) << name;
        EXPECT_STREQ(commentMediaKindName(*kind), name);
    }
}

TEST(CommentIdsTest, MessageIdsOfCommentsGoBothWays) {
    // Builds the least comment that an id depends on. The thumbnail is set only inside the media,
    // so the flag has no effect for a comment without any.
    const auto comment = [](std::optional<CommentMediaKind> kind, bool thumb) {
        TelegramComment c;
        c.id = 42;
        if (kind) {
            c.media = CommentMedia{};
            c.media->kind = *kind;
            if (thumb) c.media->thumbnail = QStringLiteral("mxc://hs/t");
        }
        return c;
    };
    const struct {
        std::optional<CommentMediaKind> kind;
        bool thumb;
        const char* id;
        // Text and photos take no suffix, even when the photo has a thumbnail. The video has one
        // and takes ":t"; the gif and the round video have none and take ":n". Reading the id back
        // yields the same choice as a CommentPicture.
        CommentPicture picture;
    } cases[] = {
        {std::nullopt, false, "tgc:-100:42", CommentPicture::file},
        {CommentMediaKind::photo, true, "tgc:-100:42", CommentPicture::file},
        {CommentMediaKind::video, true, "tgc:-100:42:t", CommentPicture::thumb},
        {CommentMediaKind::gif, false, "tgc:-100:42:n", CommentPicture::none},
        {CommentMediaKind::round, false, "tgc:-100:42:n", CommentPicture::none},
    };
    for (const auto& c : cases) {
        const QString id = commentIdOf(comment(c.kind, c.thumb), QStringLiteral("-100"));
        EXPECT_EQ(id, QString::fromLatin1(c.id));
        EXPECT_EQ(commentOfMessageId(id), (CommentMessageId{QStringLiteral("-100"), 42, c.picture})) << c.id;
    }
    // The whole id must match. Refused are an unknown suffix, a group that is no number, a comment
    // number of 13 digits, an ordinary event id, a colon left at the end and a group of 21 digits.
    for (const char* other : {"tgc:-100:42:x", "tgc:abc:1", "tgc:-100:1234567890123", "$event", "tgc:-100:42:t:",
                              "tgc:123456789012345678901:1"})
        EXPECT_EQ(commentOfMessageId(QString::fromLatin1(other)), std::nullopt) << other;
}

TEST(CommentMessageTest, ACommentBecomesAListMessage) {
    // This one is the target of the reply below, so its name and text are checked twice: as a
    // message and as a quote.
    TelegramComment first;
    first.id = 4;
    first.senderId = QStringLiteral("700000001");
    first.senderName = QStringLiteral("Mikhail Orlov");
    first.text = QStringLiteral("First!");
    first.time = QDateTime::fromSecsSinceEpoch(1790000000);
    TelegramComment answer;
    answer.id = 9;
    answer.text = QStringLiteral("Agreed");
    answer.mine = true;
    answer.replyTo = 4;
    answer.reactions = {Reaction{QStringLiteral("👍"), 2, true, {}}};
    // The copy differs from the answer only in its target, so a missing quote can have no other
    // cause.
    TelegramComment orphan = answer;
    orphan.replyTo = 3;  // not loaded
    TelegramComment video;
    video.id = 11;
    video.media = CommentMedia{CommentMediaKind::video, QStringLiteral("mxc://hs/v"), QStringLiteral("v.mp4"),
                               QStringLiteral("video/mp4"), 640, 360, 5000, QStringLiteral("mxc://hs/t")};
    TelegramComment place;
    place.id = 12;
    place.place = CommentPlace{QStringLiteral("geo:55.75,37.61"), std::nullopt, true};
    // Replies are looked up in this map by comment id. It holds 4 and 9 but not 3, which is what
    // separates the answer from the orphan.
    const std::map<std::int64_t, TelegramComment> known{{4, first}, {9, answer}};
    const QString chat = QStringLiteral("-1002000000001");

    const ChatMessage plain = commentMessage(first, chat, known);
    EXPECT_EQ(plain.id, QStringLiteral("tgc:-1002000000001:4"));
    EXPECT_EQ(plain.senderName, first.senderName);
    EXPECT_EQ(plain.senderId, first.senderId);
    EXPECT_EQ(plain.time, *first.time);
    EXPECT_EQ(plain.status, MessageStatus::sent);
    EXPECT_EQ(plain.kind, MessageKind::text);
    EXPECT_FALSE(plain.replyTo);
    // The local id is the optional last argument; left out, it stays empty.
    EXPECT_TRUE(plain.localId.isEmpty());

    const ChatMessage reply = commentMessage(answer, chat, known, QStringLiteral("comment-0"));
    EXPECT_TRUE(reply.isMine);
    EXPECT_EQ(reply.localId, QStringLiteral("comment-0"));
    ASSERT_TRUE(reply.replyTo);
    // The quote carries the same id that the quoted comment has as a message, so the two can be
    // matched in the list.
    EXPECT_EQ(reply.replyTo->eventId, QStringLiteral("tgc:-1002000000001:4"));
    EXPECT_EQ(reply.replyTo->text, first.text);
    EXPECT_EQ(reply.replyTo->senderName, first.senderName);
    EXPECT_EQ(reply.reactions, answer.reactions);
    // A quote of a comment that is not loaded is left out.
    EXPECT_FALSE(commentMessage(orphan, chat, known).replyTo);

    const ChatMessage clip = commentMessage(video, chat, known);
    EXPECT_EQ(clip.kind, MessageKind::video);
    // The ":t" comes from the thumbnail set above; the video would have another id without it.
    EXPECT_EQ(clip.id, QStringLiteral("tgc:-1002000000001:11:t"));
    ASSERT_TRUE(clip.attachment);
    EXPECT_EQ(clip.attachment->mimeType, std::optional<QString>(QStringLiteral("video/mp4")));
    EXPECT_EQ(clip.attachment->duration, std::optional<std::chrono::milliseconds>(5000));

    // With no media and no text, the place alone makes the kind a location. The point and the live
    // flag are passed on unchanged.
    const ChatMessage there = commentMessage(place, chat, known);
    EXPECT_EQ(there.kind, MessageKind::location);
    EXPECT_EQ(there.geoUri, std::optional<QString>(QStringLiteral("geo:55.75,37.61")));
    EXPECT_TRUE(there.isLive);
}

} // namespace
} // namespace tolm::test
