/*
 * Feeds JSON literals to the story readers and compares the typed values that come back, then
 * checks the rules built on those values: order in the strip, sharing, links and replies. The
 * readers are expected to refuse a value when a field it cannot do without is bad, and otherwise
 * to drop the bad field and keep the rest. The with… and copyWith methods are checked as copies,
 * so one parsed value serves as the baseline for several changes. The small helpers build inputs
 * and expected values; the tests share no state and can run in any order.
 */
#include "data/telegram/telegram_stories.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace tolm;
using nlohmann::json;

namespace {

// Whole seconds since the epoch, the unit of the JSON dates: a date of 100 is expected to read as
// at(100).
QDateTime at(std::int64_t s) { return QDateTime::fromSecsSinceEpoch(s, Qt::UTC); }

// The expiry comes last, so story(2, 800, 999) is dated 800 and ends at 999. Fields a test cares
// about beyond these are set on the parsed story or written out in full.
json story(std::int64_t id, std::int64_t date, std::int64_t expiry) {
    return {{"id", id}, {"date", date}, {"expire_date", expiry}, {"media", "photo"}};
}

// The JSON must be one that parses, because the optional is dereferenced unchecked. Inputs that
// should be refused go to tryParse directly.
TelegramStoryPeer peerOf(json p) { return *TelegramStoryPeer::tryParse(p); }

// Leaves the custom id unset. The result also serves as a key into a story's reaction counts.
StoryReaction emoji(const char* e) { return StoryReaction{QString::fromUtf8(e), std::nullopt}; }

} // namespace

TEST(StoryArea, KeepsGoodAreasAndDropsBadOnes) {
    // A valid box, so that a refusal in the rows built from it comes from the kind and its own
    // fields, not from the geometry.
    const json box = {{"x", 50}, {"y", 40.5}, {"w", 20}, {"h", 10}};
    // Works on a copy of the box, so no case affects the next. A key present in both takes the
    // value from extra.
    auto area = [&](json extra) {
        json a = box;
        for (auto it = extra.begin(); it != extra.end(); ++it) a[it.key()] = it.value();
        return a;
    };
    struct Case {
        json area;
        bool kept;
    };
    const Case cases[] = {
        {area({{"kind", "link"}, {"url", "https://example.org/a"}}), true},
        {area({{"kind", "post"}, {"url", "http://t.me/c/1"}}), true},
        {area({{"kind", "link"}, {"url", "javascript:alert(1)"}}), false},
        {area({{"kind", "link"}, {"url", "https://"}}), false},
        {area({{"kind", "link"}}), false},
        {area({{"kind", "geo"}, {"point", {{"lat", 55.7}, {"lon", 37.6}}}}), true},
        {area({{"kind", "geo"}, {"point", {{"lat", 91}, {"lon", 0}}}}), false},
        {area({{"kind", "geo"}, {"point", {{"lat", 0}, {"lon", -180.5}}}}), false},
        {area({{"kind", "geo"}}), false},
        {area({{"kind", "venue"}, {"point", {{"lat", 1}, {"lon", 2}}}, {"title", " Cafe "}}), true},
        {area({{"kind", "venue"}, {"point", {{"lat", 1}, {"lon", 2}}}, {"title", "   "}}), false},
        {area({{"kind", "reaction"}, {"reaction", {{"emoji", "❤"}}}}), true},
        {area({{"kind", "reaction"}, {"reaction", {{"emoji", ""}}}}), false},
        {area({{"kind", "weather"}, {"emoji", "☀"}, {"temperature", -3.5}}), true},
        {area({{"kind", "weather"}, {"emoji", "☀"}}), false},
        {area({{"kind", "weather"}, {"temperature", 20}}), false},
        {area({{"kind", "poll"}}), false},
        {json{{"kind", "link"}, {"url", "https://a.b"}, {"x", 1}, {"y", 1}, {"w", 0}, {"h", 5}}, false},
        {json{{"kind", "link"}, {"url", "https://a.b"}, {"x", "1"}, {"y", 1}, {"w", 1}, {"h", 5}}, false},
        {json("area"), false},
    };
    // The JSON is printed on failure because the rows carry no names.
    for (const auto& c : cases) EXPECT_EQ(StoryArea::tryParse(c.area).has_value(), c.kept) << c.area.dump();

    // A kept area with some bad optional fields, to show that those fall away one by one without
    // costing the area.
    const auto venue = StoryArea::tryParse(area({{"kind", "venue"},
                                                {"point", {{"lat", 1}, {"lon", 2}}},
                                                {"title", " Cafe "},
                                                {"address", " Main st "},
                                                {"radius", -1},
                                                {"rotation", 15},
                                                {"dark", "true"},
                                                {"flipped", true},
                                                {"color", 4294901760LL}}));
    ASSERT_TRUE(venue);
    EXPECT_EQ(venue->title, QStringLiteral("Cafe"));
    EXPECT_EQ(venue->address, QStringLiteral("Main st"));
    // The radius of -1 is dropped, while the rotation beside it is kept.
    EXPECT_FALSE(venue->radius);
    EXPECT_EQ(venue->rotation, 15);
    // The string "true" is not taken for a boolean, so dark stays false; flipped, a real boolean,
    // is read.
    EXPECT_FALSE(venue->dark);
    EXPECT_TRUE(venue->flipped);
    // 4294901760 is 0xFFFF0000 written as an unsigned number.
    EXPECT_EQ(venue->color, 0xFFFF0000u);
    // The same colour as a signed 32-bit number: -65536 has the bits 0xFFFF0000, so both spellings
    // must give one value.
    EXPECT_EQ(StoryArea::tryParse(area({{"kind", "link"}, {"url", "https://a.b"}, {"color", -65536}}))->color, 0xFFFF0000u);
    // 1LL << 40 does not fit in 32 bits and reads as 0; the area itself is still kept.
    EXPECT_EQ(StoryArea::tryParse(area({{"kind", "link"}, {"url", "https://a.b"}, {"color", 1LL << 40}}))->color, 0u);
}

TEST(StoryReaction, EmojiOrCustomIdOfUpToTwentyDigits) {
    struct Case {
        json value;
        std::optional<StoryReaction> read;
    };
    // A custom id may be digits in a string or an unsigned integer, and is held as text either
    // way, so 18446744073709551615, the largest 64-bit value with its 20 digits, keeps them all.
    // One digit more is refused, as are a negative number and 1.5e19, which JSON holds as floating
    // point. An emoji of the wrong type does not spoil the value: with {"emoji": 5, "custom": "7"}
    // the custom id is used.
    const Case cases[] = {
        {{{"emoji", "👍"}}, emoji("👍")},
        {{{"emoji", "12345678901234567"}}, std::nullopt},  // 17 characters
        {{{"emoji", ""}}, std::nullopt},
        {{{"custom", "18446744073709551615"}}, StoryReaction{std::nullopt, QStringLiteral("18446744073709551615")}},
        {{{"custom", 18446744073709551615ULL}}, StoryReaction{std::nullopt, QStringLiteral("18446744073709551615")}},
        {{{"custom", "123456789012345678901"}}, std::nullopt},
        {{{"custom", "12a"}}, std::nullopt},
        {{{"custom", 1.5e19}}, std::nullopt},
        {{{"custom", -4}}, std::nullopt},
        {{{"emoji", 5}, {"custom", "7"}}, StoryReaction{std::nullopt, QStringLiteral("7")}},
        {json::object(), std::nullopt},
    };
    // Comparing optionals covers both outcomes at once: an empty one equals another empty one and
    // no reaction.
    for (const auto& c : cases) EXPECT_EQ(StoryReaction::tryParse(c.value), c.read) << c.value.dump();
}

TEST(StoryPeople, PersonsPrivacyViewsCanSendAndReports) {
    // The https avatar and the mxid "a" are dropped, and the person is still read with its id and
    // name.
    EXPECT_EQ(StoryPerson::tryParse({{"peer", 5}, {"name", "A"}, {"avatar", "https://x"}, {"mxid", "a"}}),
              (StoryPerson{5, QStringLiteral("A"), std::nullopt, std::nullopt}));
    // A person's id must be a positive integer. Negative ids are fine for a strip's peers, which
    // can be channels, but not here.
    EXPECT_FALSE(StoryPerson::tryParse({{"peer", -5}}));
    EXPECT_FALSE(StoryPerson::tryParse({{"peer", "5"}}));

    const StoryPrivacy friends{StoryPrivacyKind::closeFriends, {1, 2}};
    // The users 1 and 2 are left out of the JSON, since this kind does not carry a list; the key
    // stays, with an empty array.
    EXPECT_EQ(friends.toJson(), (json{{"kind", "close_friends"}, {"users", json::array()}}));
    EXPECT_EQ((StoryPrivacy{StoryPrivacyKind::selected, {3}}).toJson(), (json{{"kind", "selected"}, {"users", {3}}}));
    // Choosing selected people without naming one is not a valid setting, while the default value
    // is.
    EXPECT_FALSE((StoryPrivacy{StoryPrivacyKind::selected, {}}).valid());
    EXPECT_TRUE(StoryPrivacy{}.valid());
    // The order of the users counts in equality, so the same people listed differently make a
    // different setting.
    EXPECT_NE((StoryPrivacy{StoryPrivacyKind::contacts, {1, 2}}), (StoryPrivacy{StoryPrivacyKind::contacts, {2, 1}}));

    // Five recent viewers go in, more than the three that should be kept.
    json recent = json::array();
    for (int i = 1; i <= 5; ++i) recent.push_back({{"peer", i}});
    const auto views = StoryViews::tryParse({{"views", 10}, {"reactions", -1}, {"recent", recent}});
    ASSERT_TRUE(views);
    EXPECT_EQ(views->views, 10);
    // A negative count reads as 0, the same as the forwards count that is absent from the JSON.
    EXPECT_EQ(views->reactions, 0);
    EXPECT_EQ(views->forwards, 0);
    EXPECT_EQ(views->recent.size(), 3u);

    EXPECT_EQ(StoryCanSend::tryParse({{"can", true}, {"remains", 3}}), (StoryCanSend{3, std::nullopt, std::nullopt}));
    // The remaining number is a string here and is ignored; "can" being true is enough for a
    // result with nothing set.
    EXPECT_EQ(StoryCanSend::tryParse({{"can", true}, {"remains", "3"}}), (StoryCanSend{}));
    EXPECT_EQ(StoryCanSend::tryParse({{"can", false}, {"limit", "week"}, {"until", 1700000000}}),
              (StoryCanSend{std::nullopt, StoryLimit::week, at(1700000000)}));
    // A known limit is enough without "can", and the bad time of -1 is dropped rather than
    // refusing the answer.
    EXPECT_EQ(StoryCanSend::tryParse({{"limit", "premium"}, {"until", -1}}), (StoryCanSend{std::nullopt, StoryLimit::premium, std::nullopt}));
    // A refusal that gives no limit says nothing usable, and "day" in the next check is not a
    // known limit, so neither is read.
    EXPECT_FALSE(StoryCanSend::tryParse({{"can", false}}));
    EXPECT_FALSE(StoryCanSend::tryParse({{"limit", "day"}}));

    using RK = StoryReport::Kind;
    EXPECT_EQ(StoryReport::tryParse({{"result", "reported"}})->kind, RK::done);
    // The number 1 is not a boolean, so optional stays false. The option text is required: without
    // it, as checked below, a comment result is refused.
    const auto comment = StoryReport::tryParse({{"result", "comment"}, {"option", "x"}, {"optional", 1}});
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->kind, RK::comment);
    EXPECT_FALSE(comment->optional);
    EXPECT_FALSE(StoryReport::tryParse({{"result", "comment"}}));
    // Option "a" has blank text and is dropped, leaving "b" alone; the blank title counts as no
    // title. When no option survives, as in the check further down, the whole result is refused.
    const auto choose = StoryReport::tryParse(
        {{"result", "choose"}, {"title", "  "}, {"options", {{{"option", "a"}, {"text", " "}}, {{"option", "b"}, {"text", "Spam"}}}}});
    ASSERT_TRUE(choose);
    EXPECT_FALSE(choose->title);
    // Asserted, not just expected, because the next line indexes the first option.
    ASSERT_EQ(choose->options.size(), 1u);
    EXPECT_EQ(choose->options[0].option, QStringLiteral("b"));
    EXPECT_FALSE(StoryReport::tryParse({{"result", "choose"}, {"options", {{{"option", "a"}, {"text", ""}}}}}));
    EXPECT_FALSE(StoryReport::tryParse({{"result", "other"}}));
    EXPECT_FALSE(StoryReport::tryParse("reported"));
}

TEST(TelegramStory, ReadsTolerantlyAndMovesReactionCounts) {
    EXPECT_FALSE(TelegramStory::tryParse({{"id", 0}}));
    EXPECT_FALSE(TelegramStory::tryParse({{"id", "3"}}));
    // One story with many bad parts, which must not cost the story. The expiry of 1e300 is beyond
    // any date, the caption is blank, neither area is usable and the privacy kind is unknown. Of
    // the three reaction counts only the first stands: the second counts 0 and the third names no
    // reaction.
    const auto s = TelegramStory::tryParse({{"id", 3},
                                            {"date", 100},
                                            {"expire_date", 1e300},
                                            {"media", "video"},
                                            {"duration", 4.5},
                                            {"caption_html", "   "},
                                            {"areas", {{{"kind", "poll"}}, "x"}},
                                            {"reaction", {{"emoji", "👍"}}},
                                            {"reactions", {{{"reaction", {{"emoji", "👍"}}}, {"count", 2}},
                                                           {{"reaction", {{"emoji", "🔥"}}}, {"count", 0}},
                                                           {{"count", 4}}}},
                                            {"privacy", {{"kind", "nobody"}}}});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->date, at(100));
    EXPECT_FALSE(s->expiry.isValid());
    // Durations are in seconds and may have a fraction: 4.5 becomes 4500 ms.
    EXPECT_EQ(s->duration, std::chrono::milliseconds(4500));
    EXPECT_FALSE(s->captionHtml);
    EXPECT_TRUE(s->areas.empty());
    EXPECT_EQ(s->reactions.size(), 1u);
    EXPECT_FALSE(s->privacy);

    // Moves the account's own reaction. The thumb goes from 2 to 1, and the fire, whose count of 0
    // was dropped on reading, starts again at 1.
    const auto fire = s->withReaction(emoji("🔥"));
    EXPECT_EQ(fire.reaction, emoji("🔥"));
    EXPECT_EQ(fire.reactions.at(emoji("👍")), 1);
    EXPECT_EQ(fire.reactions.at(emoji("🔥")), 1);
    EXPECT_EQ(s->withReaction(emoji("👍")), *s);  // the same reaction again changes nothing
    // Taking the reaction back brings the fire from 1 to 0, and a count of 0 leaves the map
    // instead of staying as an entry.
    const auto none = fire.withReaction(std::nullopt);
    EXPECT_FALSE(none.reaction);
    EXPECT_FALSE(none.reactions.count(emoji("🔥")));
    EXPECT_TRUE(s->withPinned(true).pinned);
    EXPECT_EQ(s->withPrivacy(StoryPrivacy{StoryPrivacyKind::contacts, {}}).privacy->kind, StoryPrivacyKind::contacts);
}

TEST(TelegramStoryPeer, LabelsStartIndexAndReplies) {
    // Ids 1 to 3 with 2 as the last one read, so story 3 at index 2 is where viewing should start.
    const auto person = peerOf({{"peer", 7}, {"name", "Anna Lee"}, {"first_name", "  Anna Maria "},
                                {"max_read_id", 2}, {"stories", {story(1, 1, 9), story(2, 2, 9), story(3, 3, 9)}}});
    // The label is the first word of the trimmed first name, "Anna" from "  Anna Maria ", and not
    // the full name.
    EXPECT_EQ(person.label(), QStringLiteral("Anna"));
    EXPECT_EQ(person.startIndex(), 2);
    EXPECT_EQ(person.copyWith(3).startIndex(), 0);  // all read
    // Nothing read gives index 0 too, here because the first story is itself the first unread one.
    EXPECT_EQ(person.copyWith(0).startIndex(), 0);
    EXPECT_TRUE(person.isUnread(person.stories[2]));
    EXPECT_EQ(peerOf({{"peer", 7}, {"name", "Anna"}}).label(), QStringLiteral("Anna"));
    // A negative id keeps its full name as the label even when a first name is given.
    EXPECT_EQ(peerOf({{"peer", -100}, {"name", "News"}, {"first_name", "X"}}).label(), QStringLiteral("News"));
    EXPECT_FALSE(TelegramStoryPeer::tryParse({{"peer", 0}}));
    EXPECT_FALSE(TelegramStoryPeer::tryParse({{"peer", 9.5}}));

    // withStory replaces the story that has the same id, here 2 at index 1. An id the peer does
    // not hold, such as 99 below, is not added and leaves the peer equal to before.
    auto edited = *TelegramStory::tryParse(story(2, 2, 9));
    edited.caption = QStringLiteral("new");
    EXPECT_EQ(person.withStory(edited).stories[1].caption, QStringLiteral("new"));
    EXPECT_EQ(person.withStory(*TelegramStory::tryParse(story(99, 1, 9))), person);

    // A negative id alone gets no reply field; the group flag opens it. For a person the field is
    // open unless replies are locked.
    EXPECT_EQ(storyReply(peerOf({{"peer", -5}})), StoryReplyField::none);
    EXPECT_EQ(storyReply(peerOf({{"peer", -5}, {"group", true}})), StoryReplyField::open);
    EXPECT_EQ(storyReply(peerOf({{"peer", 5}, {"replies_locked", true}})), StoryReplyField::locked);
    EXPECT_EQ(storyReply(peerOf({{"peer", 5}})), StoryReplyField::open);
}

TEST(TelegramStories, ShownKeepsLiveStoriesUnreadFirstThenPremiumThenNewest) {
    // At time 1000 the unread peers 5 and 2 come first, 5 ahead because 300 is newer than 100. Its
    // story dated 800 ended at 999 and must not count. Of the read peers, premium puts 3 before 1
    // although 50 is older than 500.
    const auto strip = TelegramStories::fromJson(
        {{"peers",
          {{{"peer", 1}, {"max_read_id", 10}, {"stories", {story(10, 500, 2000)}}},                    // read, newest 500
           {{"peer", 2}, {"stories", {story(1, 100, 2000)}}},                                       // unread, 100
           {{"peer", 3}, {"premium", true}, {"max_read_id", 5}, {"stories", {story(5, 50, 2000)}}}, // read, premium
           {{"peer", 4}, {"stories", {story(1, 900, 1000)}}},                                       // expired at 1000
           {{"peer", 5}, {"stories", {story(1, 300, 2000), story(2, 800, 999)}}},                   // unread, live 300
           {{"peer", 2}, {"stories", {story(9, 9, 9)}}},                                            // a repeated peer
           "junk"}}});
    // Seven entries went in; "junk" is not an object and is dropped at once.
    ASSERT_EQ(strip.peers.size(), 6u);  // the repeated peer is stored, read once
    ASSERT_EQ(strip.storyPeers().size(), 5u);
    // An expiry equal to the current time counts as over, which is why peer 4 is absent here.
    const auto shown = strip.shown(at(1000));
    std::vector<std::int64_t> order;
    for (const auto& p : shown) order.push_back(p.peer);
    EXPECT_EQ(order, (std::vector<std::int64_t>{5, 2, 3, 1}));
    // The ended story is removed from peer 5 as well, not merely ignored when sorting.
    EXPECT_EQ(shown[0].stories.size(), 1u);
    EXPECT_EQ(strip.peer(2)->stories.front().id, 1);  // the first of a repeated id
    // Lookup by id does not filter by time: peer 4 is still found though its story is over.
    EXPECT_TRUE(strip.peer(4));
    EXPECT_FALSE(strip.peer(6));
    EXPECT_TRUE(TelegramStories::fromJson(json::array()).isEmpty());
}

TEST(TelegramStories, StoredStripRoundTripsAndBadTextIsEmpty) {
    // Sets fields at each level, from the peer down to a recent viewer, so that one lost in
    // writing or reading would show up as an unequal strip.
    const auto strip = TelegramStories::fromJson(
        {{"peers",
          {{{"peer", -1001},
            {"name", "News"},
            {"username", "news"},
            {"avatar", "mxc://s/a"},
            {"room", "!r:s"},
            {"verified", true},
            {"max_read_id", 4},
            {"stories",
             {{{"id", 4},
               {"date", 10},
               {"expire_date", 20},
               {"media", "video"},
               {"duration", 1.25},
               {"public", true},
               {"caption", "hi"},
               {"caption_html", "<b>hi</b>"},
               {"areas", {{{"kind", "geo"}, {"x", 1}, {"y", 2}, {"w", 3}, {"h", 4}, {"point", {{"lat", 1}, {"lon", 2}}}}}},
               {"reaction", {{"custom", "5000000000000000000"}}},
               {"reactions", {{{"reaction", {{"custom", "5000000000000000000"}}}, {"count", 3}}}},
               {"privacy", {{"kind", "contacts"}, {"users", {1, -2, "x", 3}}}},
               {"views", {{"views", 7}, {"recent", {{{"peer", 8}, {"name", "B"}}}}}}}}}}}}});
    ASSERT_EQ(strip.peers.size(), 1u);
    const auto peers = strip.storyPeers();
    // The users -2 and "x" are dropped and the others keep their order.
    EXPECT_EQ(peers[0].stories[0].privacy->users, (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(decodeTelegramStories(encodeTelegramStories(strip)), strip);
    // The typed peers written back read the same.
    EXPECT_EQ(TelegramStories::of(peers).storyPeers(), peers);
    // Nothing stored, text that is not JSON, and JSON of the wrong shape must each give an empty
    // strip rather than an exception.
    EXPECT_TRUE(decodeTelegramStories(std::nullopt).isEmpty());
    EXPECT_TRUE(decodeTelegramStories(QStringLiteral("not json")).isEmpty());
    EXPECT_TRUE(decodeTelegramStories(QStringLiteral("[1,2]")).isEmpty());
    EXPECT_TRUE(decodeTelegramStories(QStringLiteral("{\"peers\": 5}")).isEmpty());
}

TEST(TelegramPinnedStories, PagesJoinAndOrderPinnedFirst) {
    // Builds a page of peer 7's stories; the returned optional must be checked before use.
    auto page = [](std::int64_t count, json pinned, json stories) {
        return TelegramPinnedStories::tryParse({{"count", count}, {"pinned_to_top", pinned}, {"peer", {{"peer", 7}, {"stories", stories}}}});
    };
    // A page needs a count that is a number of at least 0, and a peer.
    EXPECT_FALSE(TelegramPinnedStories::tryParse({{"count", -1}, {"peer", {{"peer", 7}}}}));
    EXPECT_FALSE(TelegramPinnedStories::tryParse({{"count", 1}}));
    EXPECT_FALSE(TelegramPinnedStories::tryParse({{"count", "1"}, {"peer", {{"peer", 7}}}}));
    const auto first = page(5, {8, 99}, {story(9, 0, 0), story(8, 0, 0), story(7, 0, 0)});
    // Overlaps the first page in story 7, carries a newer count and pinned list, and has the bad
    // pinned id -1.
    const auto second = page(6, {3, 8, -1}, {story(7, 0, 0), story(3, 0, 0), story(2, 0, 0)});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->nextOffset(), 7);
    const auto joined = first->followedBy(*second);
    EXPECT_EQ(joined.count, 6);
    // The later page's pinned list replaces the earlier one, so 99 is gone, and -1 was dropped on
    // reading.
    EXPECT_EQ(joined.pinnedToTop, (std::vector<std::int64_t>{3, 8}));
    std::vector<std::int64_t> ids;
    for (const auto& s : joined.ordered()) ids.push_back(s.id);
    // The pinned stories lead in the order of the pinned list, 3 before 8, and the rest follow as
    // they were loaded. Story 7 came with both pages and appears once.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 8, 9, 7, 2}));
    EXPECT_EQ(joined.nextOffset(), 2);
    // A page without stories has no id to continue from.
    EXPECT_FALSE(page(0, json::array(), json::array())->nextOffset());
}

TEST(StoryRules, ShareAndLinks) {
    // The baseline is a public photo that ends at 2000. Each copy below changes one field, so a
    // refusal can be put down to that field.
    auto s = *TelegramStory::tryParse({{"id", 4}, {"expire_date", 2000}, {"media", "photo"}, {"public", true}});
    EXPECT_TRUE(storyAllowsShare(s, at(1000)));
    EXPECT_FALSE(storyAllowsShare(s, at(2000)));
    // Pinning outlasts the expiry: at 3000 the story is over but can still be shared.
    EXPECT_TRUE(storyAllowsShare(s.withPinned(true), at(3000)));
    auto hidden = s;
    hidden.isPublic = false;
    EXPECT_FALSE(storyAllowsShare(hidden, at(1000)));
    auto locked = s;
    locked.noForwards = true;
    EXPECT_FALSE(storyAllowsShare(locked, at(1000)));
    auto gone = s;
    // The flag is enough by itself: at 1000 the expiry of 2000 has not been reached.
    gone.expired = true;
    EXPECT_FALSE(storyAllowsShare(gone, at(1000)));
    auto unknown = s;
    unknown.media = StoryMedia::unknown;
    EXPECT_FALSE(storyAllowsShare(unknown, at(1000)));

    const auto user = peerOf({{"peer", 7}, {"username", "anna"}});
    const auto channel = peerOf({{"peer", -7}, {"username", "news"}});
    EXPECT_EQ(storyLink(user, s), QStringLiteral("https://t.me/anna/s/4"));
    // For a person the story must be public to have a link, but the channel in the next check gets
    // one for the same story.
    EXPECT_FALSE(storyLink(user, hidden));
    EXPECT_EQ(storyLink(channel, hidden), QStringLiteral("https://t.me/news/s/4"));
    // Without a username there is nothing to build the path from, even for a public story.
    EXPECT_FALSE(storyLink(peerOf({{"peer", 7}}), s));
    EXPECT_FALSE(storyLink(user, gone));
    EXPECT_FALSE(storyLink(user, unknown));
    // A name from the bridge never leaves the link's path.
    EXPECT_EQ(storyLink(peerOf({{"peer", -7}, {"username", "a/../b"}}), s), QStringLiteral("https://t.me/a%2F..%2Fb/s/4"));
}
