// The chat-list feed over a library client fed with synthetic sync answers:
// kept rows, emission by identity, forum rows, muted recounts, last messages.
#include "data/bridges/bridge.h"
#include "data/bridges/bridge_status.h"
#include "data/matrix/chat_list.h"
#include "data/matrix/core.h"
#include "data/matrix/matrix_chat_service.h"
#include "data/matrix/parts.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "matrix_client/secret_store.h"
#include "matrix_client/timeline.h"
#include "matrix_client/wait.h"
#include "service_fixture.h"
#include "support/assembled_service.h"
#include "support/fake_clock.h"
#include "support/replay_changes.h"
#include "support/temp_home.h"
#include "support/told.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

using namespace tolm;
using nlohmann::json;

namespace {

// The same id creates the portal rooms and sends the sponsored message, so in that test the ad
// comes from the bridge's own bot and not from a person in the chat.
const QString kBot = QStringLiteral("@telegrambot:hs.test");

// Builds a text message event. The keys of extra land inside content, not beside it, so relations,
// formatted bodies and service markers can be added by the caller. Passing m.new_content and
// m.relates_to, for example, turns the result into an edit.
json msg(const QString& id, const QString& sender, const QString& body, qint64 ts, json extra = json::object()) {
    json content = {{"msgtype", "m.text"}, {"body", body.toStdString()}};
    // Copied after msgtype and body are set, so an extra key with one of those names replaces the
    // default instead of being dropped.
    for (auto it = extra.begin(); it != extra.end(); ++it) content[it.key()] = it.value();
    return {{"type", "m.room.message"}, {"event_id", id.toStdString()}, {"sender", sender.toStdString()},
            {"origin_server_ts", ts}, {"content", content}};
}

// Builds a state event. The event id is put together from type, key and sender, so two states with
// the same three parts share one id even when their content differs. The time is fixed at 1000,
// which is the time a row takes when it falls back to showing the room's creation.
json state(const QString& type, const QString& key, json content, const QString& sender) {
    return {{"type", type.toStdString()}, {"state_key", key.toStdString()}, {"sender", sender.toStdString()},
            {"event_id", ("$" + type + key + sender).toStdString()}, {"origin_server_ts", 1000},
            {"content", std::move(content)}};
}

// The state of a Telegram portal made by the bridge's bot.
json portalState(const QString& portalId, bool space = false) {
    // Begins as an empty object because a default json value is null; an ordinary portal's create
    // event then still carries an object as its content.
    json create = json::object();
    // The room type in the create event is what tells a forum's space from its topics here. The
    // portal id alone does not set it, so callers pass both the id and the flag.
    if (space) create["type"] = "m.space";
    // The bridge event ties the room to a network, a channel id and a receiver. The forum test
    // reads the receiver 42 back from the row, and finds the topics of one channel by the shared
    // start of their channel ids.
    return json::array({state("m.room.create", "", create, kBot),
                        state("m.bridge", "telegram",
                              {{"protocol", {{"id", "telegram"}}},
                               {"channel", {{"id", portalId.toStdString()}, {"fi.mau.receiver", "42"}}}},
                              kBot),
                        state("m.room.name", "", {{"name", ("Forum " + portalId).toStdString()}}, kBot)});
}

// A service over a real client that keeps its database and folders in a temporary directory, its
// secrets in memory and its time on a fake clock. Tests push sync answers in with apply, call know
// to open the feed, and then look at the rows, the told lists and the count of rows built.
struct Rig {
    Rig() {
        mx::ClientOptions options;
        // The members declared further down already exist here: their initializers run before the
        // constructor's body, so dir and clock can be used to fill the options.
        options.databasePath = dir.file(QStringLiteral("matrix.sqlite"));
        options.outboxDir = dir.file(QStringLiteral("outbox"));
        options.clock = clock;
        options.secrets = std::make_shared<mx::MemorySecretStore>();
        client = std::make_shared<mx::Client>(options);
        ServiceSettings settings;
        settings.serverName = QStringLiteral("hs.test");
        auto assembly = std::make_unique<matrix_service::Assembly>(
            client, dir.file(QStringLiteral("cache")), ClientInfo{}, dir.file(QStringLiteral("media")), nullptr,
            [] { return true; }, nullptr, settings);
        // The assembly is handed over to the service, and insides_ is set by this call to a
        // pointer into it. The accessors below follow that pointer unchecked, so they work from
        // here until the service goes.
        service = test::assembled(insides_, client, std::move(assembly));
        // Both waits come before a test applies its first sync, so the answers land on a client
        // that has finished starting and has loaded its stored rooms.
        mx::test::wait(client->init());
        mx::test::wait(client->roomsLoaded());
    }
    // Ends the service while the client, the clock and the temporary directory are still there.
    // After this insides_ points to nothing usable.
    ~Rig() { service.reset(); }

    matrix_service::Core& core() const { return *insides_->core; }
    matrix_service::Parts& parts() const { return *insides_->parts; }
    // A reference into the running service, not a copy: it holds as long as the rig does, and
    // calls through it change the list the feed tells.
    matrix_service::ChatList& list() const { return parts().chatList; }

    // Wraps the rooms as joined rooms in one sync answer and returns when the client has taken it
    // in. Keys in extra go to the top level of the answer, which is how account data gets in. A
    // leave does not fit this shape, so tests that leave a room call applySync themselves.
    void apply(json rooms, json extra = json::object()) {
        json answer = {{"next_batch", ""}, {"rooms", {{"join", std::move(rooms)}}}};
        // Assignment by key means that an extra named rooms would replace the joined rooms set
        // above rather than add to them.
        for (auto it = extra.begin(); it != extra.end(); ++it) answer[it.key()] = it.value();
        mx::test::wait(client->applySync(answer));
    }
    // Marks the chats known, as the session does after its first sync.
    void know() {
        // The order matters: the feed stays silent until the chats are known, so the mark is set
        // first and the change for all chats, which an empty optional stands for, then makes the
        // first list go out.
        core().noteChatsKnown();
        core().chatsChanged().add(std::nullopt);
    }
    // Lets background look-ups finish. The client has no scripted server:
    // what it asks goes out on the network stack, so real time bounds it.
    template <class Pred>
    bool until(Pred pred) {
        // The predicates read the list anew on each check, since the rows they wait for are new
        // objects and not changes to rows already held.
        return mx::test::spinUntil(pred, 5000);
    }
    // Finds a row by room id and gives null when the list has none. Reading the list is not
    // passive: if something changed since the last list, the read itself builds and tells a new
    // one, so a call placed before a count of told lists can alter that count.
    ChatSummaryPtr row(const QString& id) const {
        auto rows = list().chats();
        for (const auto& r : *rows)
            if (r->id == id) return r;
        return nullptr;
    }

    // Members are destroyed in reverse order, so the directory, declared first, outlives the
    // client whose database file lies in it.
    test::TempDir dir;
    // Shared with the client, so advancing it in a test moves the time by which timed mutes run
    // out without waiting on real time.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<mx::Client> client;
    std::unique_ptr<MatrixChatService> service;
    // Not owned. It is null until the constructor's call to assembled fills it in.
    matrix_service::Assembly* insides_ = nullptr;
};

// A room of the own network, made and named by one user, with a joined count of two. It holds no
// member events, so a sender's name has to come from the user id: a message by @ann:hs.test shows
// as Ann. The notes and highlights become the server's unread and mention counts.
json plainRoom(const QString& name, json timeline, int notes = 0, int highlights = 0) {
    return {{"state", {{"events", json::array({state("m.room.create", "", json::object(), "@ann:hs.test"),
                                              state("m.room.name", "", {{"name", name.toStdString()}},
                                                    "@ann:hs.test")})}}},
            {"timeline", {{"events", std::move(timeline)}}},
            {"unread_notifications", {{"notification_count", notes}, {"highlight_count", highlights}}},
            {"summary", {{"m.joined_member_count", 2}}}};
}

// Two things are measured side by side: how many lists the feed told, and how many rows were built
// according to mappedCount. Checking one without the other would miss a list that is told rightly
// but rebuilt in full.
TEST(ChatListFeed, EmitsOnlyWhenARowChangedAndRebuildsOnlyThatRow) {
    Rig rig;
    // The json object keeps its keys sorted, so room a is taken in before room b. The checks on
    // told[0][0] and told[0][1] rest on that order, and b stays second although its message is
    // newer: the list is not sorted by time.
    rig.apply({{"!a:hs.test", plainRoom("A", json::array({msg("$a1", "@ann:hs.test", "hi", 1000)}))},
               {"!b:hs.test", plainRoom("B", json::array({msg("$b1", "@ann:hs.test", "yo", 2000)}), 3, 1)}});
    auto feed = rig.service->chatList().watchChats();
    std::vector<ChatRows> told;
    // The subscription is kept in a variable for the length of the test so that the listener stays
    // attached while syncs are applied.
    auto sub = feed->listen([&](const ChatRows& rows) { told.push_back(rows); });
    EXPECT_TRUE(told.empty()) << "nothing before the chats are known";
    rig.know();
    ASSERT_EQ(told.size(), 1u);
    ASSERT_EQ(told[0].size(), 2u);
    const auto a = told[0][0];
    const auto b = told[0][1];
    EXPECT_EQ(a->title, "A");
    EXPECT_EQ(a->lastMessage->text, "hi");
    // The counts 3 and 1 are the notification and highlight numbers passed to plainRoom; b is not
    // muted, so the server's numbers stand.
    EXPECT_EQ(b->unreadCount, 3);
    EXPECT_EQ(b->mentionCount, 1);
    EXPECT_EQ(b->lastActivity, QDateTime::fromMSecsSinceEpoch(2000));
    EXPECT_EQ(b->memberCount, 2);

    // A change for all chats rebuilds every row.
    const long mapped = rig.list().mappedCount();
    rig.core().chatsChanged().add(std::nullopt);
    ASSERT_EQ(told.size(), 2u);
    // The count grows with each row built and is not reset, so tests compare it with a value taken
    // just before. With two rooms, a full rebuild adds two.
    EXPECT_EQ(rig.list().mappedCount(), mapped + 2);
    const auto b2 = told.back()[1];
    // Rows compare by pointer. The content of b is unchanged, but a change for all chats makes a
    // new object anyway, so b2 is the one to compare with after the next sync.
    EXPECT_NE(b2, b);
    // Emptied so that the size check after the sync below counts that sync's list and nothing
    // earlier.
    told.clear();
    const long before = rig.list().mappedCount();
    rig.list().tellChats();
    EXPECT_TRUE(told.empty()) << "an unchanged list is not emitted again";

    // A sync that touches one room rebuilds that row only.
    rig.apply({{"!a:hs.test", {{"timeline", {{"events", json::array({msg("$a2", "@bob:hs.test", "new", 3000)})}}}}}});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(rig.list().mappedCount(), before + 1);
    const auto& rows = told.back();
    // The row object told earlier is not altered in place. A holder of the old pointer still sees
    // the old text, and the new message comes with a new object.
    EXPECT_NE(rows[0], a);
    EXPECT_EQ(rows[0]->lastMessage->text, "new");
    EXPECT_EQ(rows[1], b2) << "the untouched row is the very same object";
}

// One-row changes in a row, each written over the list before the last: the
// list handed out, the feed's current list and the service's list must show
// every room's newest message after each, with the untouched rows kept.
TEST(ChatListFeed, OneRowChangesInARowKeepEveryOtherRow) {
    struct Case {
        const char* name;
        std::vector<char> touched;  // rooms 'a'..'d', one sync each
    };
    // The sequences differ in how far apart two changes to the same room lie. Touching b between
    // two changes of a, for instance, shows whether a's newer row survives when a list is written
    // over the one before the last.
    const std::vector<Case> cases = {
        {"each room once", {'a', 'b', 'c', 'd'}},
        {"back and forth", {'a', 'b', 'a', 'b', 'a'}},
        {"the same room again", {'c', 'c', 'c'}},
        {"mixed", {'a', 'd', 'b', 'd', 'c', 'a', 'b'}},
    };
    // Turns a letter into a room id, so that 'a' becomes !a:hs.test.
    auto idOf = [](char room) { return QStringLiteral("!%1:hs.test").arg(QChar::fromLatin1(room)); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        json rooms = json::object();
        // The text expected in each room, kept up to date next to each sync. All four rows are
        // checked against it after each step, so a row falling back to an older message is noticed
        // even when another room was the one touched.
        std::map<QString, QString> newest;
        for (char room : {'a', 'b', 'c', 'd'}) {
            const QString body = QStringLiteral("first %1").arg(QChar::fromLatin1(room));
            rooms[idOf(room).toStdString()] = plainRoom(QString(QChar::fromLatin1(room)),
                                                        json::array({msg("$f" + idOf(room), "@ann:hs.test", body, 1000)}));
            newest[idOf(room)] = body;
        }
        rig.apply(rooms);
        auto feed = rig.service->chatList().watchChats();
        ChatRows told;
        ChatRows changed;
        // Two listeners on one feed, one taking plain lists and one taking lists with changes.
        // Both must end up with the same rows, whichever way a list is delivered.
        auto plain = feed->listen([&](const ChatRows& rows) { told = rows; });
        auto rich = feed->listenChanges([&](const ChatRows& rows, const RowChanges&) { changed = rows; });
        rig.know();
        int n = 0;
        for (char room : c.touched) {
            const QString id = idOf(room);
            const QString body = QStringLiteral("message %1").arg(++n);
            // A copy of the row pointers, taken before the sync because the listener overwrites
            // told while the sync is applied.
            const ChatRows before = told;
            // The times rise with n: the first step sends at 1001, just after the opening messages
            // at 1000, and the seventh at 1007. The message sent last is therefore the newest in
            // its room.
            rig.apply({{id.toStdString(), {{"timeline", {{"events", json::array({msg(QStringLiteral("$m%1").arg(n), "@bob:hs.test", body, 1000 + n)})}}}}}});
            newest[id] = body;
            ASSERT_EQ(told.size(), 4u);
            // These compare row pointers and not content, so a list with equal but separately
            // built rows would fail.
            EXPECT_EQ(told, *rig.list().chats());
            EXPECT_EQ(told, *feed->value());
            EXPECT_EQ(changed, told);
            for (std::size_t i = 0; i < told.size(); ++i) {
                ASSERT_TRUE(told[i]->lastMessage);
                EXPECT_EQ(told[i]->lastMessage->text, newest[told[i]->id]) << told[i]->id.toStdString();
                if (told[i]->id != id) {
                    EXPECT_EQ(told[i], before[i]) << "untouched rows are the same objects";
                }
            }
        }
    }
}

// Covers where a pinned room goes and what a saved-messages room hides. The ids are chosen so that
// the pinned room would come second by name; its first place can come from the pin alone.
TEST(ChatListFeed, PinnedRowsComeFirstAndSavedRowsHaveNoAvatar) {
    Rig rig;
    json pinned = plainRoom("P", json::array());
    // Both tags sit on one room, which shows that being pinned and being archived do not exclude
    // each other. The order 0.5 has an exact binary form, so it can be compared for equality
    // below.
    pinned["account_data"] = {{"events", {{{"type", "m.tag"}, {"content", {{"tags", {{"m.favourite", {{"order", 0.5}}}, {"m.lowpriority", json::object()}}}}}}}}};
    json saved = plainRoom("S", json::array());
    // The room is given a picture of its own, so the missing avatar in its row comes from the room
    // being the saved-messages chat and not from a lack of data.
    saved["state"]["events"].push_back(state("m.room.avatar", "", {{"url", "mxc://hs.test/pic"}}, "@ann:hs.test"));
    // The saved-messages room is named in the account's data, outside the room, and is applied in
    // the same sync that brings the room.
    rig.apply({{"!a:hs.test", plainRoom("A", json::array())}, {"!p:hs.test", pinned}, {"!s:hs.test", saved}},
              {{"account_data", {{"events", {{{"type", "com.vantor.saved_messages"}, {"content", {{"room_id", "!s:hs.test"}}}}}}}}});
    auto rows = *rig.list().chats();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->id, "!p:hs.test");
    EXPECT_TRUE(rows[0]->isPinned);
    EXPECT_EQ(rows[0]->pinOrder, 0.5);
    EXPECT_TRUE(rows[0]->isArchived);
    EXPECT_EQ(rows[1]->id, "!a:hs.test");
    EXPECT_TRUE(rows[2]->isSaved);
    EXPECT_FALSE(rows[2]->avatarUrl);
}

// The forum's row is put together from its topic rooms: unread counts 2 and 3 give 5, and one
// highlight in each gives 2. Member counts are not added up, or the two topics with five members
// would give 10.
TEST(ChatListForums, AForumIsOneRowOverItsTopics) {
    Rig rig;
    // Makes one topic room of a channel. The highlight count is one for each topic made here,
    // which is why the forum's mention count equals its number of topics.
    auto topic = [&](const QString& portal, json timeline, int notes, bool muted = false) {
        json r = {{"state", {{"events", portalState(portal)}}},
                  {"timeline", {{"events", std::move(timeline)}}},
                  {"unread_notifications", {{"notification_count", notes}, {"highlight_count", 1}}},
                  {"summary", {{"m.joined_member_count", 5}}}};
        // The mute has an end in 2030 and holds while the rig's clock is before it. Real time
        // plays no part.
        if (muted)
            r["account_data"] = {{"events", {{{"type", "com.vantor.mute"}, {"content", {{"until", QDateTime(QDate(2030, 1, 1), QTime(0, 0)).toMSecsSinceEpoch()}}}}}}};
        return r;
    };
    // The ids carry the structure: channel:777:-1 with the space type is the forum, channel:777 is
    // its general topic and channel:777:5 another topic. The room for channel:999:3 has the form
    // of a topic, but no space for channel 999 is in the sync.
    rig.apply({{"!space:hs.test", {{"state", {{"events", portalState("channel:777:-1", true)}}}}},
               {"!general:hs.test", topic("channel:777", json::array({msg("$g", "@ann:hs.test", "general", 5000)}), 2)},
               {"!topic5:hs.test", topic("channel:777:5", json::array({msg("$f", "@ann:hs.test", "five", 5000)}), 3)},
               {"!lone:hs.test", topic("channel:999:3", json::array(), 0)}});
    auto forum = rig.row("!space:hs.test");
    ASSERT_TRUE(forum);
    EXPECT_TRUE(forum->isForum);
    EXPECT_EQ(forum->unreadCount, 5);
    EXPECT_EQ(forum->mentionCount, 2);
    EXPECT_EQ(forum->memberCount, 5) << "the general topic's";
    ASSERT_TRUE(forum->lastMessage);
    // Both topics' messages carry the time 5000, so time alone cannot decide and the general
    // topic's message has to win by its place.
    EXPECT_EQ(forum->lastMessage->text, "general") << "of equal times the first topic wins";
    EXPECT_TRUE(forum->lastMessage->inGeneralTopic);
    EXPECT_EQ(forum->network, ChatNetwork::telegram);
    EXPECT_EQ(forum->receiver, "42");
    EXPECT_FALSE(forum->isMuted);

    auto general = rig.row("!general:hs.test");
    ASSERT_TRUE(general);
    // The link from topic to forum is the room id of the space, not the portal's channel id.
    EXPECT_EQ(general->forumId, "!space:hs.test");
    EXPECT_TRUE(general->isGeneralTopic);
    EXPECT_FALSE(rig.row("!topic5:hs.test")->isGeneralTopic);
    auto lone = rig.row("!lone:hs.test");
    ASSERT_TRUE(lone);
    EXPECT_FALSE(lone->forumId) << "a topic whose channel has no space is an ordinary row";

    // Pinning the general topic pins the forum; muting every topic mutes it.
    rig.apply({{"!general:hs.test", {{"account_data", {{"events", {{{"type", "m.tag"}, {"content", {{"tags", {{"m.favourite", {{"order", 0.25}}}}}}}}}}}}}},
               {"!topic5:hs.test", topic("channel:777:5", json::array(), 3, true)}});
    // Fetched again after the sync, as the row held in forum from before keeps showing the earlier
    // state.
    forum = rig.row("!space:hs.test");
    EXPECT_TRUE(forum->isPinned);
    EXPECT_EQ(forum->pinOrder, 0.25);
    // At this point topic 5 is muted and the general topic is not. One unmuted topic is enough to
    // keep the forum unmuted.
    EXPECT_FALSE(forum->isMuted) << "the general topic is not muted";
    // Now the last unmuted topic is muted as well, which is what tips the forum over to muted. The
    // mute of topic 5 from the sync before is still in force.
    rig.apply({{"!general:hs.test", topic("channel:777", json::array(), 2, true)}});
    EXPECT_TRUE(rig.row("!space:hs.test")->isMuted);
}

// Builds a push rules document whose one override rule matches a room id and does not notify. The
// document replaces the one before it as a whole, so applying it for a second room also lifts the
// mute from the first.
json muteRules(const QString& roomId) {
    json rule = {{"rule_id", roomId.toStdString()}, {"default", false}, {"enabled", true},
                 {"actions", json::array({"dont_notify"})},
                 {"conditions", {{{"kind", "event_match"}, {"key", "room_id"}, {"pattern", roomId.toStdString()}}}}};
    return {{"account_data", {{"events", {{{"type", "m.push_rules"}, {"content", {{"global", {{"override", {rule}}}}}}}}}}}};
}

// A muted chat may get no count from the server, so the list counts stored events itself. The
// cases give a recount above the server's number, quiet service lines that do not count, and a
// server number above the recount.
TEST(ChatListUnread, AMutedChatIsRecountedFromStoredEvents) {
    struct Case {
        const char* name;
        bool portal;
        std::vector<json> timeline;
        int serverCount;
        int expected;
    };
    // A service line as a bridged room has it: an ordinary message event whose content carries a
    // service marker. The kind decides whether it counts as unread; joined and pinned do not.
    auto line = [](const char* id, const char* kind, qint64 ts) {
        return msg(id, "@telegram=_1:hs.test", "line", ts, {{"com.vantor.tg_service", {{"kind", kind}}}});
    };
    // In the first case the server says 0 and two stored messages make 2. In the last the server
    // says 5 while one event is stored, and the 5 stays: the recount does not lower the server's
    // number.
    const std::vector<Case> cases = {
        {"two messages by others", false, {msg("$1", "@ann:hs.test", "a", 1000), msg("$2", "@ann:hs.test", "b", 2000)}, 0, 2},
        {"only join and pin lines", true, {line("$j", "joined", 1000), line("$p", "pinned", 2000)}, 0, 0},
        {"a quiet line after a message", true, {msg("$m", "@telegram=_1:hs.test", "m", 1000), line("$j", "joined", 2000)}, 0, 1},
        {"the server counts more", false, {msg("$1", "@ann:hs.test", "a", 1000)}, 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        json room = plainRoom("M", json::array(), c.serverCount);
        // Replaces the whole state list, the create and name events included, so the room is a
        // portal from its first sync and its service lines are read as a bridge's.
        if (c.portal) room["state"]["events"] = portalState("chat:12");
        for (const auto& e : c.timeline) room["timeline"]["events"].push_back(e);
        // The room and the rule that mutes it arrive in one answer, so the row is muted from the
        // first time it is read.
        rig.apply({{"!m:hs.test", room}}, muteRules("!m:hs.test"));
        auto row = rig.row("!m:hs.test");
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->isMuted);
        // The recount runs in the background and has no value until it is done. Checking the
        // unread count earlier could still read the server's number, 0 in three of the cases.
        ASSERT_TRUE(rig.until([&] { return rig.list().mutedUnreadOf("!m:hs.test").has_value(); }));
        EXPECT_EQ(rig.row("!m:hs.test")->unreadCount, c.expected);
    }
}

// The clear mark includes its own moment: a message at 1000 is hidden by a mark of 1000, and one
// at 1001 is shown. The server's count of 4 gives way to 0, because nothing after the mark is
// there to be unread.
TEST(ChatListLastMessage, ClearedHistoryAndReceiptsDecideTheRow) {
    Rig rig;
    json room = plainRoom("C", json::array({msg("$1", "@ann:hs.test", "old", 1000)}), 4);
    room["account_data"] = {{"events", {{{"type", "com.vantor.cleared"}, {"content", {{"ts", 1000}}}}}}};
    rig.apply({{"!c:hs.test", room}});
    auto row = rig.row("!c:hs.test");
    EXPECT_FALSE(row->lastMessage) << "cleared away";
    EXPECT_EQ(row->unreadCount, 0) << "a chat cleared up to its last event has nothing unread";

    // The second sync does not repeat the clear mark. The room keeps it from the first, so the new
    // message shows because it is later and not because the mark is gone.
    rig.apply({{"!c:hs.test", {{"timeline", {{"events", {msg("$2", "@ann:hs.test", "after", 1001)}}}}}}});
    row = rig.row("!c:hs.test");
    ASSERT_TRUE(row->lastMessage);
    EXPECT_EQ(row->lastMessage->text, "after");
    EXPECT_EQ(row->lastMessage->status, MessageStatus::sent);
    // No member event names the sender, so the name is made from the user id @ann:hs.test.
    EXPECT_EQ(row->lastMessage->senderName, "Ann");
}

// The row may not show an ad, yet the ad is the room's last event. The real message lies one event
// back and is found by a look-up, so the test checks the row both before and after that settles.
TEST(ChatListLastMessage, ASponsoredLastEventGivesWayToTheNewestRealMessage) {
    Rig rig;
    // The marker in the content is what makes the event sponsored; its text and type are those of
    // an ordinary message.
    json ad = msg("$ad", kBot, "Buy now", 9000, {{"fi.mau.telegram.sponsored", {{"random_id", "x"}}}});
    json room = {{"state", {{"events", portalState("chat:55")}}},
                 {"timeline", {{"events", {msg("$real", "@telegram=_7:hs.test", "real", 5000), ad}}}}};
    rig.apply({{"!t:hs.test", room}});
    auto row = rig.row("!t:hs.test");
    EXPECT_FALSE(row->lastMessage) << "nothing while the look-up runs";
    // Until the look-up ends, the activity time is that of the ad, 9000. It then drops to 5000
    // with the real message, so the time can move backwards.
    EXPECT_EQ(row->lastActivity, QDateTime::fromMSecsSinceEpoch(9000));
    ASSERT_TRUE(rig.until([&] { return rig.row("!t:hs.test")->lastMessage.has_value(); }));
    row = rig.row("!t:hs.test");
    EXPECT_EQ(row->lastMessage->text, "real");
    EXPECT_EQ(row->lastActivity, QDateTime::fromMSecsSinceEpoch(5000));
}

// Changes that move no version: a locally written mark, an opened timeline
// and a timed mute that ran out still rebuild their row, and only that row.
TEST(ChatListFeed, RowsFollowChangesThatMoveNoVersion) {
    Rig rig;
    // Sixty seconds ahead on the fake clock. The mute holds while the first list is made, and the
    // two-minute advance in the last step then passes its end.
    const qint64 soon = rig.clock->now().addSecs(60).toMSecsSinceEpoch();
    json muted = plainRoom("M", json::array({msg("$m1", "@ann:hs.test", "hush", 1000)}));
    muted["account_data"] = {{"events", {{{"type", "com.vantor.mute"}, {"content", {{"until", soon}}}}}}};
    rig.apply({{"!a:hs.test", plainRoom("A", json::array({msg("$a1", "@ann:hs.test", "hi", 1000)}))},
               {"!b:hs.test", plainRoom("B", json::array({msg("$b1", "@ann:hs.test", "yo", 2000)}))},
               {"!m:hs.test", muted}});
    auto feed = rig.service->chatList().watchChats();
    std::vector<ChatRows> told;
    auto sub = feed->listen([&](const ChatRows& rows) { told.push_back(rows); });
    rig.know();
    ASSERT_EQ(told.size(), 1u);
    const auto first = told.back();
    // The mute has to be in force before the steps begin, or the last one would check a change
    // that did not happen.
    ASSERT_TRUE(rig.row("!m:hs.test")->isMuted);

    // Runs one change and requires that it rebuilds exactly one row, the one with the given id;
    // the others must keep their objects. A failed ASSERT in here leaves the lambda but not the
    // test, so the later steps still run.
    auto step = [&](const char* what, auto change, const QString& id, auto check) {
        SCOPED_TRACE(what);
        // A copy and not a reference, because a new list pushed to told can move the vector's
        // elements.
        const auto before = told.back();
        const long mapped = rig.list().mappedCount();
        change();
        // No sync goes with these changes, so the list is asked to look for itself. What a row was
        // built from has to be compared again here, as no room's version gives the change away.
        rig.list().tellChats();
        ASSERT_EQ(rig.list().mappedCount(), mapped + 1) << "only the changed row is rebuilt";
        const auto& rows = told.back();
        ASSERT_EQ(rows.size(), before.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]->id == id) check(*rows[i]);
            else EXPECT_EQ(rows[i], before[i]) << rows[i]->id.toStdString();
        }
    };
    step("a mark written locally", [&] { rig.client->room("!b:hs.test")->setAccountDataLocally("m.marked_unread", {{"unread", true}}); },
         "!b:hs.test", [](const ChatSummary& row) { EXPECT_TRUE(row.markedUnread); });
    // The text is the same before and after opening the timeline. What is checked is that the row
    // is built anew from the opened timeline and still reads the right message.
    step("an opened timeline", [&] { rig.core().openTimeline(QStringLiteral("!a:hs.test"), mx::test::wait(rig.client->room("!a:hs.test")->getTimeline())); },
         "!a:hs.test", [](const ChatSummary& row) { EXPECT_EQ(row.lastMessage->text, "hi"); });
    step("a timed mute that ran out", [&] { rig.clock->advance(std::chrono::minutes(2)); },
         "!m:hs.test", [](const ChatSummary& row) { EXPECT_FALSE(row.isMuted); });

    told.clear();
    // A second look with nothing changed must stay silent. If a row's remembered inputs were not
    // brought up to date by the steps above, this call would tell a list again.
    rig.list().tellChats();
    EXPECT_TRUE(told.empty()) << "nothing moved since";
}

TEST(ChatListFeed, ARoomThatIsLeftOrJoinedChangesTheList) {
    Rig rig;
    rig.apply({{"!a:hs.test", plainRoom("A", json::array())}, {"!b:hs.test", plainRoom("B", json::array())}});
    ASSERT_EQ(rig.list().chats()->size(), 2u);
    // Sent straight to the client, since apply files what it is given under the joined rooms.
    mx::test::wait(rig.client->applySync(json{{"next_batch", ""}, {"rooms", {{"leave", {{"!a:hs.test", json::object()}}}}}}));
    auto rows = *rig.list().chats();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->id, "!b:hs.test");
    rig.apply({{"!c:hs.test", plainRoom("C", json::array())}});
    EXPECT_EQ(rig.list().chats()->size(), 2u);
    EXPECT_TRUE(rig.row("!c:hs.test"));
}

// A WhatsApp portal of one of the user's logins, made by the bridge's bot.
json whatsappPortal(const QString& name, const QString& receiver) {
    // One bot id signs the create, bridge and name events, so the room counts as made by the
    // bridge and not by a user.
    const QString bot = QStringLiteral("@whatsappbot:hs.test");
    // The receiver in the bridge event is the login the portal belongs to. The list compares it
    // with the login ids a bridge status names, so both must be written the same way.
    return {{"state",
             {{"events", json::array({state("m.room.create", "", json::object(), bot),
                                      state("m.bridge", "whatsapp",
                                            {{"protocol", {{"id", "whatsapp"}}},
                                             {"channel", {{"id", (name + "@g.us").toStdString()},
                                                          {"fi.mau.receiver", receiver.toStdString()}}}},
                                            bot),
                                      state("m.room.name", "", {{"name", name.toStdString()}}, bot)})}}},
            {"timeline", {{"events", json::array()}}}};
}

// Makes a bridge's answer. An empty list with reachable set means that the bridge has no logins,
// and that hides its portals; the same empty list from an unreachable bridge says nothing and must
// change nothing.
BridgeStatus statusWith(std::vector<QString> loginIds, bool reachable = true) {
    BridgeStatus status;
    status.reachable = reachable;
    for (const auto& id : loginIds) status.logins.push_back(BridgeLogin{.id = id, .name = id});
    return status;
}

// A disconnected account's portals stay on the server a while: the list
// leaves them out once the bridge no longer names their login, and takes
// them back when it does again.
TEST(ChatListFeed, PortalsOfALoginTheBridgeNoLongerHasLeaveTheList) {
    Rig rig;
    rig.apply({{"!old:hs.test", whatsappPortal("Family", QStringLiteral("15550100200"))},
               {"!new:hs.test", whatsappPortal("Friends", QStringLiteral("447700900555"))},
               {"!own:hs.test", plainRoom("Own", json::array())}});
    auto feed = rig.service->chatList().watchChats();
    std::vector<ChatRows> told;
    auto sub = feed->listen([&](const ChatRows& rows) { told.push_back(rows); });
    rig.know();
    // Reads the last list the feed told, not the list's current state, so a step that changes the
    // rows without telling the feed is noticed. A set is used because the order of the rows is not
    // the point here.
    const auto shown = [&] {
        std::set<std::string> ids;
        for (const auto& r : told.back()) ids.insert(r->id.toStdString());
        return ids;
    };
    ASSERT_EQ(shown(), (std::set<std::string>{"!old:hs.test", "!new:hs.test", "!own:hs.test"}))
        << "every portal while the bridge has not answered";

    struct Step {
        const char* name;
        std::function<void()> tell;
        std::set<std::string> shown;
    };
    matrix_service::ChatList& list = rig.list();
    // The steps share one rig and build on each other, so their order matters. The three that
    // follow the first expect the old login's portal to stay hidden, which shows that an answer
    // without news neither brings it back nor hides more.
    const std::vector<Step> steps = {
        {"the status names only the new login",
         [&] { list.noteBridgeStatus(ChatNetwork::whatsapp, statusWith({QStringLiteral("447700900555")})); },
         {"!new:hs.test", "!own:hs.test"}},
        {"an unreachable bridge tells nothing",
         [&] { list.noteBridgeStatus(ChatNetwork::whatsapp, statusWith({}, false)); },
         {"!new:hs.test", "!own:hs.test"}},
        {"an answer whose logins cannot be read tells nothing",
         [&] {
             // Three answers that cannot be read: logins that are a string, an answer that is an
             // array, and a login without an id. Were one taken as an empty list of logins, the
             // portal still shown would vanish.
             list.noteBridgeStatus(ChatNetwork::whatsapp, bridgeStatusOf(json{{"logins", "none"}}));
             list.noteBridgeStatus(ChatNetwork::whatsapp, bridgeStatusOf(json::array()));
             list.noteBridgeStatus(ChatNetwork::whatsapp,
                                   bridgeStatusOf(json{{"logins", json::array({{{"name", "no id"}}})}}));
         },
         {"!new:hs.test", "!own:hs.test"}},
        {"another network's status leaves WhatsApp alone",
         [&] { list.noteBridgeStatus(ChatNetwork::telegram, statusWith({})); },
         {"!new:hs.test", "!own:hs.test"}},
        {"the old login is back",
         [&] {
             // The status is the full list of logins, so both ids have to be named. Naming the
             // returning one alone would hide the other's portal.
             list.noteBridgeStatus(ChatNetwork::whatsapp,
                                   statusWith({QStringLiteral("15550100200"), QStringLiteral("447700900555")}));
         },
         {"!old:hs.test", "!new:hs.test", "!own:hs.test"}},
        {"a login disconnected here goes at once",
         [&] { list.noteLogin(ChatNetwork::whatsapp, QStringLiteral("447700900555"), false); },
         {"!old:hs.test", "!own:hs.test"}},
        {"and one linked here comes at once",
         [&] { list.noteLogin(ChatNetwork::whatsapp, QStringLiteral("447700900555"), true); },
         {"!old:hs.test", "!new:hs.test", "!own:hs.test"}},
        {"a bridge without logins",
         [&] { list.noteBridgeStatus(ChatNetwork::whatsapp, statusWith({})); },
         {"!own:hs.test"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Noting a status or a login tells the feed by itself, and no step calls tellChats. Where
        // nothing changes, the last told list is simply still the right one.
        step.tell();
        EXPECT_EQ(shown(), step.shown);
        // The list read directly must agree with the told one, so a portal hidden from the feed is
        // not left in what other readers get.
        EXPECT_EQ(rig.list().chats()->size(), step.shown.size());
    }

    // Before any status, a login ended here is left out too; a sign-out
    // forgets it.
    Rig fresh;
    fresh.apply({{"!old:hs.test", whatsappPortal("Family", QStringLiteral("15550100200"))},
                 {"!new:hs.test", whatsappPortal("Friends", QStringLiteral("447700900555"))}});
    fresh.know();
    // No status has come in this second rig, so the list knows of no logins at all. Ending one
    // login hides that login's portal and leaves the other in place.
    fresh.list().noteLogin(ChatNetwork::whatsapp, QStringLiteral("15550100200"), false);
    ASSERT_EQ(fresh.list().chats()->size(), 1u);
    EXPECT_EQ(fresh.list().chats()->front()->id, "!new:hs.test");
    // After a sign-out the ended login is no longer remembered, and both portals are back as in a
    // list that has heard nothing.
    fresh.list().forgetLogin();
    EXPECT_EQ(fresh.list().chats()->size(), 2u);
}

// A forum's row depends on rooms other than its own. A message in a topic touches no event of the
// space, yet the space's row has to follow, and the general topic and the plain room must not be
// rebuilt with it.
TEST(ChatListForums, ANewMessageInATopicRebuildsTheTopicAndItsForumOnly) {
    Rig rig;
    auto topic = [](const QString& portal, json timeline) {
        return json{{"state", {{"events", portalState(portal)}}}, {"timeline", {{"events", std::move(timeline)}}}};
    };
    // The general topic's message at 5000 is newer than topic 5's at 4000, so the forum starts out
    // showing the general one. The later message at 6000 then has to take its place.
    rig.apply({{"!space:hs.test", {{"state", {{"events", portalState("channel:777:-1", true)}}}}},
               {"!general:hs.test", topic("channel:777", json::array({msg("$g", "@ann:hs.test", "general", 5000)}))},
               {"!topic5:hs.test", topic("channel:777:5", json::array({msg("$f", "@ann:hs.test", "five", 4000)}))},
               {"!plain:hs.test", plainRoom("P", json::array())}});
    auto feed = rig.service->chatList().watchChats();
    std::vector<ChatRows> told;
    auto sub = feed->listen([&](const ChatRows& rows) { told.push_back(rows); });
    rig.know();
    ASSERT_EQ(rig.row("!space:hs.test")->lastMessage->text, "general");
    const auto plain = rig.row("!plain:hs.test");
    // Taken after the rows above were read, so a build caused by those reads is not counted with
    // the sync below.
    const long mapped = rig.list().mappedCount();
    rig.apply({{"!topic5:hs.test", {{"timeline", {{"events", {msg("$f2", "@ann:hs.test", "newer", 6000)}}}}}}});
    // Two rows: the topic that got the message and the forum above it.
    EXPECT_EQ(rig.list().mappedCount(), mapped + 2);
    const auto forum = rig.row("!space:hs.test");
    ASSERT_TRUE(forum->lastMessage);
    EXPECT_EQ(forum->lastMessage->text, "newer");
    // The row must also say which topic the message came from; a mark left over from the general
    // topic's message would be wrong now.
    EXPECT_FALSE(forum->lastMessage->inGeneralTopic);
    EXPECT_EQ(rig.row("!plain:hs.test"), plain);
}

TEST(ChatListLastMessage, TheRowReadsTheMessageAsTheTimelineDoes) {
    // The expected service kind is empty for text messages. An empty text means that the text is
    // not compared, as in the spoiler and call cases.
    struct Case {
        const char* name;
        json event;
        MessageKind kind;
        QString text;
        std::optional<TelegramServiceKind> service;
    };
    // The quoted lines at the start of the body are the fallback for programs that do not know
    // replies. The row has to show what follows them, which is answer alone.
    json reply = msg("$r", "@ann:hs.test", "> <@bob:hs.test> earlier\n\nanswer", 3000,
                     {{"m.relates_to", {{"m.in_reply_to", {{"event_id", "$earlier"}}}}}});
    // The plain body gives the hidden word away; the spoiler is marked in the formatted body
    // alone. A row that read the plain body would show it.
    json spoiler = msg("$s", "@ann:hs.test", "the end is near", 3000,
                       {{"format", "org.matrix.custom.html"},
                        {"formatted_body", "the end is <span data-mx-spoiler>near</span>"}});
    // The body with the asterisk is the edit's fallback and the real text is in m.new_content. The
    // edited message is not in the timeline, so the edit itself is what the row has to read.
    json edit = msg("$e", "@ann:hs.test", "* fixed", 3000,
                    {{"m.new_content", {{"msgtype", "m.text"}, {"body", "fixed"}}},
                     {"m.relates_to", {{"rel_type", "m.replace"}, {"event_id", "$old"}}}});
    // Written out in full because msg makes message events and a call invite has a type of its
    // own.
    json call = {{"type", "m.call.invite"}, {"event_id", "$call"}, {"sender", "@ann:hs.test"},
                 {"origin_server_ts", 3000},
                 {"content", {{"call_id", "c1"}, {"version", "1"}, {"lifetime", 60000},
                              {"offer", {{"type", "offer"}, {"sdp", "v=0"}}}}}};
    const std::vector<Case> cases = {
        {"a reply without its fallback", reply, MessageKind::text, "answer", std::nullopt},
        {"a spoiler masked", spoiler, MessageKind::text, QString(), std::nullopt},
        {"an edit without its marker", edit, MessageKind::text, "fixed", std::nullopt},
        {"a call invite as a call line", call, MessageKind::telegramService, QString(), TelegramServiceKind::call},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.apply({{"!x:hs.test", plainRoom("X", json::array({c.event}))}});
        auto row = rig.row("!x:hs.test");
        ASSERT_TRUE(row && row->lastMessage);
        EXPECT_EQ(row->lastMessage->kind, c.kind);
        if (c.kind == MessageKind::text && !c.text.isEmpty()) {
            EXPECT_EQ(row->lastMessage->text, c.text);
        }
        if (c.service) {
            ASSERT_TRUE(row->lastMessage->service);
            EXPECT_EQ(row->lastMessage->service->kind, *c.service);
        }
        if (QString(c.name) == "a spoiler masked") {
            EXPECT_TRUE(row->lastMessage->text.startsWith("the end is "));
            EXPECT_FALSE(row->lastMessage->text.contains("near"));
        }
    }
}

TEST(ChatListLastMessage, AClearMarkPastEveryIntegerVeilsTheWholeRoom) {
    Rig rig;
    json room = plainRoom("C", json::array({msg("$1", "@ann:hs.test", "old", 1000)}), 4);
    // The mark 1e30 is far past the largest 64-bit integer, about 9.2e18. In C++, converting such
    // a double straight to an integer is undefined, so the value has to be limited first. The
    // expected result is a mark later than any message, with the row empty and the count 0.
    room["account_data"] = {{"events", {{{"type", "com.vantor.cleared"}, {"content", {{"ts", 1e30}}}}}}};
    rig.apply({{"!c:hs.test", room}});
    auto row = rig.row("!c:hs.test");
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->lastMessage);
    EXPECT_EQ(row->unreadCount, 0);
}

// A reaction names its target by event id and has no text, so it can be a room's newest event
// without being something the row can show.
json reaction(const QString& id, const QString& sender, const QString& target, qint64 ts) {
    return {{"type", "m.reaction"}, {"event_id", id.toStdString()}, {"sender", sender.toStdString()},
            {"origin_server_ts", ts},
            {"content", {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", target.toStdString()},
                                           {"key", "👍"}}}}}};
}

// An edit sent by the same user as the messages it is used on here. Matrix accepts a replacement
// only from the original's sender, so a test that edits someone else's message has to change the
// sender of the result.
json editOf(const QString& id, const QString& target, const QString& body, qint64 ts) {
    return msg(id, "@ann:hs.test", "* " + body, ts,
               {{"m.new_content", {{"msgtype", "m.text"}, {"body", body.toStdString()}}},
                {"m.relates_to", {{"rel_type", "m.replace"}, {"event_id", target.toStdString()}}}});
}

// What the row shows when the room's newest events are no message of their
// own: the newest message stands for the chat, with its time.
TEST(ChatListLastMessage, TheNewestMessageStandsForEventsThatShowNoMessage) {
    struct Case {
        const char* name;
        json timeline;
        // the row once the look-up settled: text (empty: a group-created line)
        QString text;
        qint64 time;
    };
    // Reactions and edits differ in time. A reaction at 2000 leaves the row at the message's 1000,
    // while an edit at 3000 moves the activity to 3000, even where the row shows the untouched
    // newer message sent at 2000.
    const std::vector<Case> cases = {
        {"a reaction after the message in one sync",
         json::array({msg("$m", "@ann:hs.test", "hello", 1000), reaction("$r", "@bob:hs.test", "$m", 2000)}),
         "hello", 1000},
        {"an edit of an older message gives way to the newer one",
         json::array({msg("$a", "@ann:hs.test", "first", 1000), msg("$b", "@ann:hs.test", "second", 2000),
                      editOf("$e", "$a", "first, fixed", 3000)}),
         "second", 3000},
        {"an edit of the newest message shows the edited text",
         json::array({msg("$a", "@ann:hs.test", "first", 1000), msg("$b", "@ann:hs.test", "second", 2000),
                      editOf("$e", "$b", "second, fixed", 3000)}),
         "second, fixed", 3000},
        {"a group whose only event is a reaction shows its creation",
         json::array({reaction("$r", "@bob:hs.test", "$gone", 2000)}), QString(), 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.apply({{"!x:hs.test", plainRoom("X", c.timeline)}});
        // The right row may come at once or after a look-up, so the wait accepts either. An empty
        // expected text stands for a service line, which is then recognised by its kind.
        ASSERT_TRUE(rig.until([&] {
            auto row = rig.row("!x:hs.test");
            if (!row || !row->lastMessage) return false;
            return c.text.isEmpty() ? row->lastMessage->kind == MessageKind::telegramService
                                    : row->lastMessage->text == c.text;
        }));
        const auto row = rig.row("!x:hs.test");
        // In the group without messages the time is 1000, the stamp that the helper gives to the
        // create event, and not the reaction's 2000.
        EXPECT_EQ(row->lastActivity, QDateTime::fromMSecsSinceEpoch(c.time));
        if (c.text.isEmpty()) {
            ASSERT_TRUE(row->lastMessage->service);
            EXPECT_EQ(row->lastMessage->service->kind, TelegramServiceKind::groupCreated);
        }
    }
}

// A message deleted on this device only gives way to the newest message
// still shown, with no chat open: the row is never left blank until then.
TEST(ChatListLastMessage, AMessageDeletedForMeGivesWayToTheOneBefore) {
    Rig rig;
    json room = plainRoom("X", json::array({msg("$a", "@ann:hs.test", "first", 1000),
                                            msg("$b", "@ann:hs.test", "second", 2000)}));
    // The hidden ids are part of the room's account data and come with the messages. The newest
    // event is therefore hidden from the start, and the row has to reach back to the one at 1000.
    room["account_data"] = {{"events", {{{"type", "com.vantor.hidden_messages"}, {"content", {{"ids", {"$b"}}}}}}}};
    rig.apply({{"!x:hs.test", room}});
    // Polled, because the earlier message may be found by a look-up in the background.
    ASSERT_TRUE(rig.until([&] {
        auto row = rig.row("!x:hs.test");
        return row && row->lastMessage && row->lastMessage->text == QStringLiteral("first");
    }));
}

} // namespace

// A sync that brings one event per room (sliding sync) may bring a reaction
// alone: the message before it comes from the server's history, once, with
// the sender's name, so the row shows its preview, time and title.
class ChatListHistory : public tolm::test::ServiceFixture {
protected:
    // One body for both tests; the flag decides whether the room has a name. The tests are classes
    // derived from this one, so a protected method is within their reach.
    void reactionAloneFetchesTheMessageBeforeIt(bool group);
};

// A named group of the own network shows its creation when it holds no
// message at all; while the page is on its way it shows nothing either, as
// its messages may be on the server.
TEST_F(ChatListHistory, AReactionAloneFetchesTheMessageBeforeIt) { reactionAloneFetchesTheMessageBeforeIt(false); }
TEST_F(ChatListHistory, AReactionAloneInANamedGroupShowsNoCreationMeanwhile) {
    reactionAloneFetchesTheMessageBeforeIt(true);
}

// Plays a sync whose one timeline event is a reaction, and serves the message it belongs to from a
// history page. The row must be empty at first, then show the message with its sender's name and
// time, at the cost of one request.
void ChatListHistory::reactionAloneFetchesTheMessageBeforeIt(bool group) {
    using namespace tolm::test;
    auto& f = *this;
    start();
    login();
    const QString id = QStringLiteral("!anna:hs.test");
    const QString anna = QStringLiteral("@anna:hs.test");
    // The room id is percent-encoded because its exclamation mark and colon are escaped in the
    // request. The path has to match the client's request to the letter, or the scripted answer is
    // not found.
    const QString path =
        QStringLiteral("/_matrix/client/v3/rooms/%1/messages").arg(QString::fromUtf8(QUrl::toPercentEncoding(id)));
    // The member event comes with the history page and is left out of the sync's state. The
    // display name in the row can therefore come from the page alone.
    json member = memberEvent(anna, QStringLiteral("join"), {{"displayname", "Anna Petrova"}});
    // The page holds one message at 5000 and names no further token, so there is nothing older to
    // ask for.
    f.http->onJson("GET", path,
                   {{"chunk", json::array({message(QStringLiteral("$hi"), anna, "Hi there", 5000)})},
                    {"state", json::array({member})},
                    {"start", "p1"}});
    json state = json::array({stateEvent(QStringLiteral("m.room.create"), {}, json::object(), anna), memberEvent(kMe)});
    // The name makes the room a named group, the kind of chat that can show its creation. The row
    // must not do so while the page may still bring a message.
    if (group) state.push_back(stateEvent(QStringLiteral("m.room.name"), {}, {{"name", "Vantor News"}}, anna));
    json joined = joinedRoom(id, state, json::array({reaction("$r", kMe, "$hi", 6000)}));
    // A limited timeline with a token to page back from tells the client that earlier events exist
    // on the server. Without these two there would be no reason to ask for the page.
    joined["join"][id.toStdString()]["timeline"]["limited"] = true;
    joined["join"][id.toStdString()]["timeline"]["prev_batch"] = "p1";
    f.applyRooms(joined);
    auto& list = f.parts().chatList;
    auto rowOf = [&]() -> ChatSummaryPtr {
        for (const auto& r : *list.chats())
            if (r->id == id) return r;
        return nullptr;
    };
    ASSERT_TRUE(rowOf());
    EXPECT_FALSE(rowOf()->lastMessage) << "nothing while the page is on its way";
    // Lets the request for the page run to its end, after which the row must be complete.
    ASSERT_TRUE(settle());
    ASSERT_TRUE(rowOf()->lastMessage.has_value());
    const auto row = rowOf();
    EXPECT_EQ(row->lastMessage->text, "Hi there");
    EXPECT_EQ(row->lastMessage->senderName, "Anna Petrova");
    // The time is that of the message, 5000, not that of the reaction at 6000.
    EXPECT_EQ(row->lastActivity, QDateTime::fromMSecsSinceEpoch(5000));
    EXPECT_EQ(f.http->requestsTo("GET", path).size(), 1u);
    // Asks for the list once more with nothing new. The answer to the first request has to be
    // remembered, or each look at the list would send another.
    list.tellChats();
    EXPECT_EQ(f.http->requestsTo("GET", path).size(), 1u) << "asked once per room and last event";
}

// A second start reads the rooms from the store: the first list it shows
// already has the newest messages the stored events hold, not the text of an
// edit of an older message nor an empty row for a chat whose newest event is
// a reaction.
TEST_F(ChatListHistory, TheFirstListAfterARestartShowsTheStoredNewestMessages) {
    using namespace tolm::test;
    auto& f = *this;
    start();
    login();
    const QString anna = QStringLiteral("@anna:hs.test");
    const QString annaRoom = QStringLiteral("!anna:hs.test");
    const QString borisRoom = QStringLiteral("!boris:hs.test");
    // A new create event on each call, as both rooms need one in their state.
    const auto create = [&] { return stateEvent(QStringLiteral("m.room.create"), {}, json::object(), anna); };
    json edit = editOf(QStringLiteral("$edit"), QStringLiteral("$hello"), QStringLiteral("Hello, edited"), 5000);
    // The edited message was sent by the own user while the helper signs with another id, and a
    // replacement by someone else would not count as an edit.
    edit["sender"] = kMe.toStdString();
    // The newest event is an edit of the oldest message, at 5000, with three messages in between.
    // The row should show the text from 4000 and not the edited one.
    json annaJoined = joinedRoom(annaRoom, json::array({create(), memberEvent(kMe)}),
                                 json::array({message(QStringLiteral("$hello"), kMe, "Hello", 1000),
                                              message(QStringLiteral("$nice"), anna, "Nice!", 2000),
                                              message(QStringLiteral("$reply"), kMe, "A reply", 3000),
                                              message(QStringLiteral("$more"), anna, "Tell me more", 4000), edit}));
    // One event per room, as the sliding sync brings them: Boris's reaction
    // alone; the message before it comes with a page of history.
    json borisJoined = joinedRoom(borisRoom, json::array({create(), memberEvent(kMe)}),
                                  json::array({reaction("$r", anna, "$yes", 6000)}));
    // Marks the room's timeline as cut off, so that the message before the reaction is fetched.
    // That page is part of what the restart must then find in the store.
    borisJoined["join"][borisRoom.toStdString()]["timeline"]["limited"] = true;
    borisJoined["join"][borisRoom.toStdString()]["timeline"]["prev_batch"] = "p1";
    f.http->onJson("GET",
                   QStringLiteral("/_matrix/client/v3/rooms/%1/messages")
                       .arg(QString::fromUtf8(QUrl::toPercentEncoding(borisRoom))),
                   {{"chunk", json::array({message(QStringLiteral("$yes"), kMe, "Yes, 10 am", 5500)})},
                    {"start", "p1"}});
    // The rows come as the reaction's page of history arrives: each list
    // told wakes the wait.
    Told<ChatRows> first;
    // Subscribed before the sync so that no list told during it is missed.
    auto firstFeed = f.service->chatList().watchChats();
    auto firstSub = firstFeed->listen(first.listener());
    f.sync(syncAnswer(rooms({annaJoined, borisJoined})));
    // Reduces a list to text and time per room, so that two lists can be compared in one step. A
    // row without a message gives an empty text and one without a time an invalid date, which
    // cannot pass for the expected values.
    const auto settled = [](const ChatRows& rows) {
        std::map<QString, std::pair<QString, QDateTime>> out;
        for (const auto& r : rows)
            out[r->id] = {r->lastMessage ? r->lastMessage->text : QString(), r->lastActivity.value_or(QDateTime())};
        return out;
    };
    // The first chat pairs the message sent at 4000 with the edit's time of 5000. The second takes
    // both text and time from the fetched message at 5500, not from the reaction at 6000.
    const std::map<QString, std::pair<QString, QDateTime>> right = {
        {annaRoom, {QStringLiteral("Tell me more"), QDateTime::fromMSecsSinceEpoch(5000)}},
        {borisRoom, {QStringLiteral("Yes, 10 am"), QDateTime::fromMSecsSinceEpoch(5500)}},
    };
    // The first run has to reach the right rows before the restart. Stopping sooner could leave
    // the fetched message out of the store, and the second half would then check something else.
    ASSERT_TRUE(first.waitUntil([&] { return settled(*f.parts().chatList.chats()) == right; }))
        << "the first start's rows";
    // The subscription and the feed of the first service are let go before the restart; the second
    // half subscribes to the new one.
    firstSub.cancel();
    firstFeed.reset();

    restart();
    Told<ChatRows> told;
    auto feed = f.service->chatList().watchChats();
    auto sub = feed->listen(told.listener());
    // The session starts as the program's does: the stored login, the stored rooms.
    wait(f.service->session().init());
    ASSERT_TRUE(told.waitForAny());
    // The first list told is the one checked, not the latest. A wrong first list that is put right
    // a moment later would still flash on the screen, and it fails here.
    const auto shown = settled(told.front());
    for (const auto& [id, line] : right) {
        SCOPED_TRACE(id.toStdString());
        ASSERT_TRUE(shown.count(id));
        EXPECT_EQ(shown.at(id).first.toStdString(), line.first.toStdString());
        EXPECT_EQ(shown.at(id).second.toMSecsSinceEpoch(), line.second.toMSecsSinceEpoch());
    }
}

// A direct chat whose partner's member the sync did not bring (members come
// lazily) is titled by the partner's name once it is loaded, not by the id.
TEST_F(ChatListHistory, ADirectChatLoadsItsPartnerForItsTitle) {
    using namespace tolm::test;
    start();
    login();
    const QString id = QStringLiteral("!dm:hs.test");
    const QString anna = QStringLiteral("@anna:hs.test");
    const QString path = QStringLiteral("/_matrix/client/v3/rooms/%1/state/m.room.member/%2")
                             .arg(QString::fromUtf8(QUrl::toPercentEncoding(id)),
                                  QString::fromUtf8(QUrl::toPercentEncoding(anna)));
    // The answer to a request for one member's state is the bare content of the member event,
    // without an event around it.
    http->onJson("GET", path, {{"membership", "join"}, {"displayname", "Anna Petrova"}});
    // The state holds the room's creation and the own member. The partner's member is left out,
    // which is the situation the test is about.
    json answer = rooms({joinedRoom(id, json::array({stateEvent(QStringLiteral("m.room.create"), {}, json::object(), anna),
                                                     memberEvent(kMe)}),
                                    json::array({message(QStringLiteral("$m"), kMe, "hello", 5000)}))});
    // The summary's heroes name the partner by id although no member event came with the sync, so
    // the client knows whom the room is about but not what the person is called.
    answer["join"][id.toStdString()]["summary"] = {{"m.heroes", json::array({anna.toStdString()})},
                                                   {"m.joined_member_count", 2}};
    // The account's m.direct document maps the partner to the room, which makes it a direct chat
    // and its title the partner's name.
    apply({{"rooms", answer},
           {"account_data", {{"events", json::array({{{"type", "m.direct"},
                                                       {"content", {{anna.toStdString(), {id.toStdString()}}}}}})}}}});
    auto& list = parts().chatList;
    // The partner's member comes by a request of its own; the list told
    // after it wakes the wait.
    Told<ChatRows> told;
    auto feed = service->chatList().watchChats();
    auto sub = feed->listen(told.listener());
    auto title = [&]() -> QString {
        for (const auto& r : *list.chats())
            if (r->id == id) return r->title;
        return QString();
    };
    ASSERT_TRUE(told.waitUntil([&] { return title() == QStringLiteral("Anna Petrova"); })) << title().toStdString();
    // Several lists may be told while the member is on its way; they must not lead to further
    // requests for the same member.
    EXPECT_EQ(http->requestsTo("GET", path).size(), 1u);
}

// ---------------------------------------------------------------- what each list changed

using Indices = std::vector<std::size_t>;

// Makes the room part that sets a chat's tags. The tags are replaced as a whole, so an empty
// object takes away a pin or an archive mark set before.
json tagged(json tags) {
    return {{"account_data", {{"events", json::array({{{"type", "m.tag"}, {"content", {{"tags", std::move(tags)}}}}})}}}};
}

// Each change is checked for the resulting order, the indices told with it and the identity of the
// untouched rows. Listeners that update a view by these indices would go wrong if one of them were
// missing or too many.
TEST(ChatListChanges, EachChangeNamesOnlyTheRowsItTouched) {
    Rig rig;
    rig.apply({{"!a:hs.test", plainRoom("A", json::array({msg("$a1", "@ann:hs.test", "hi", 1000)}))},
               {"!b:hs.test", plainRoom("B", json::array({msg("$b1", "@ann:hs.test", "yo", 2000)}))},
               {"!c:hs.test", plainRoom("C", json::array({msg("$c1", "@ann:hs.test", "hey", 3000)}))}});
    auto feed = rig.list().watchChatRows();
    std::vector<std::pair<ChatRows, RowChanges>> told;
    auto sub = feed->listenChanges([&](const ChatRows& rows, const RowChanges& changes) { told.emplace_back(rows, changes); });
    rig.know();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].second.inserted, (Indices{0, 1, 2})) << "the first list is all new";

    // The expected changes are written as removed, inserted, moved and updated, in that order.
    // Removed indices count in the old list; inserted and updated ones count in the new list.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<QString> order;  // the ids afterwards
        RowChanges expected;
    };
    // The cases run on one rig, so each order starts from the one before. Pinning c moves it from
    // 2 to 0 and marks row 0 updated, its new place. Unpinning it in c, b, d is told as b moving
    // from 1 to 0, with c updated at 1.
    const std::vector<Case> cases = {
        {"a message arriving in one chat updates that row only (the list keeps the client's order)",
         [&] { rig.apply({{"!b:hs.test", {{"timeline", {{"events", {msg("$b2", "@bob:hs.test", "new", 4000)}}}}}}}); },
         {"!a:hs.test", "!b:hs.test", "!c:hs.test"}, {{}, {}, {}, {1}}},
        {"a new chat is inserted",
         [&] { rig.apply({{"!d:hs.test", plainRoom("D", json::array())}}); },
         {"!a:hs.test", "!b:hs.test", "!c:hs.test", "!d:hs.test"}, {{}, {3}, {}, {}}},
        {"a pin moves the row to the top",
         [&] { rig.apply({{"!c:hs.test", tagged({{"m.favourite", {{"order", 0.5}}}})}}); },
         {"!c:hs.test", "!a:hs.test", "!b:hs.test", "!d:hs.test"}, {{}, {}, {{2, 0}}, {0}}},
        {"a mute updates its row in place",
         [&] {
             json mute = {{"account_data", {{"events", {{{"type", "com.vantor.mute"}, {"content", {{"until", QDateTime(QDate(2030, 1, 1), QTime(0, 0)).toMSecsSinceEpoch()}}}}}}}}};
             rig.apply({{"!a:hs.test", mute}});
         },
         {"!c:hs.test", "!a:hs.test", "!b:hs.test", "!d:hs.test"}, {{}, {}, {}, {1}}},
        {"a mark written here updates its row",
         [&] {
             // A local write sends no sync, so the list has to be asked to look at its rows before
             // it can tell the change.
             rig.client->room("!d:hs.test")->setAccountDataLocally("m.marked_unread", {{"unread", true}});
             rig.list().tellChats();
         },
         {"!c:hs.test", "!a:hs.test", "!b:hs.test", "!d:hs.test"}, {{}, {}, {}, {3}}},
        {"m.direct, which every row reads, rebuilds every row",
         [&] { rig.apply(json::object(), {{"account_data", {{"events", {{{"type", "m.direct"}, {"content", {{"@bob:hs.test", {"!b:hs.test"}}}}}}}}}}); },
         {"!c:hs.test", "!a:hs.test", "!b:hs.test", "!d:hs.test"}, {{}, {}, {}, {0, 1, 2, 3}}},
        {"a chat left is removed",
         [&] { mx::test::wait(rig.client->applySync(json{{"next_batch", ""}, {"rooms", {{"leave", {{"!a:hs.test", json::object()}}}}}})); },
         {"!c:hs.test", "!b:hs.test", "!d:hs.test"}, {{1}, {}, {}, {}}},
        {"an unpin moves the row back to its place",
         [&] { rig.apply({{"!c:hs.test", tagged(json::object())}}); },
         {"!b:hs.test", "!c:hs.test", "!d:hs.test"}, {{}, {}, {{1, 0}}, {1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = told.back().first;
        // Kept so that one change is seen to tell one list: two lists for a move and its update
        // would let a view show a state in between.
        const std::size_t count = told.size();
        c.change();
        ASSERT_EQ(told.size(), count + 1) << "one list per change";
        const ChatRows& rows = told.back().first;
        const RowChanges& changes = told.back().second;
        std::vector<QString> order;
        for (const auto& row : rows) order.push_back(row->id);
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(changes.removed, c.expected.removed);
        EXPECT_EQ(changes.inserted, c.expected.inserted);
        EXPECT_EQ(changes.moved, c.expected.moved);
        EXPECT_EQ(changes.updated, c.expected.updated);
        // Every row not named keeps its object.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (std::find(changes.updated.begin(), changes.updated.end(), i) != changes.updated.end()) continue;
            if (std::find(changes.inserted.begin(), changes.inserted.end(), i) != changes.inserted.end()) continue;
            // Looked up by id, since a row that kept its object may have another index after a
            // move, an insertion or a removal.
            auto was = std::find_if(before.begin(), before.end(), [&](const auto& r) { return r->id == rows[i]->id; });
            ASSERT_NE(was, before.end());
            EXPECT_EQ(*was, rows[i]) << rows[i]->id.toStdString();
        }
    }

    // Account data no row reads changes nothing.
    const long mapped = rig.list().mappedCount();
    const std::size_t count = told.size();
    // A type of account data that rows do not read. It must neither tell a list nor build a row,
    // unlike m.direct in the cases above.
    rig.apply(json::object(), {{"account_data", {{"events", {{{"type", "com.vantor.other"}, {"content", {{"v", 1}}}}}}}}});
    EXPECT_EQ(told.size(), count);
    EXPECT_EQ(rig.list().mappedCount(), mapped);
}

// Whatever changed, the list tells the same changes a comparison of the two
// lists by key finds, and they turn the old list into the new one.
TEST(ChatListChanges, TheToldChangesAreTheListsDifference) {
    Rig rig;
    json rooms = json::object();
    for (char c = 'a'; c <= 'f'; ++c) {
        const std::string id = std::string("!") + c + ":hs.test";
        // The letter's character code is added to the time, so 'a' gives 1097 and 'f' gives 1102,
        // and no two rooms share a time.
        rooms[id] = plainRoom(QString(QChar(c)).toUpper(),
                              json::array({msg(QStringLiteral("$%1").arg(QChar(c)), "@ann:hs.test", "hi", 1000 + c)}));
    }
    rig.apply(rooms);
    auto feed = rig.list().watchChatRows();
    ChatRows last;
    int lists = 0;
    auto sub = feed->listenChanges([&](const ChatRows& rows, const RowChanges& changes) {
        // The first list has nothing before it to compare with. The counter rises with each list,
        // also in that first call, so comparing starts with the second.
        if (lists++ > 0) {
            // Two separate checks: the told changes equal those of a full comparison by key, and
            // playing them on the old rows gives the new rows. The second would still catch an
            // error that the comparison and the list had in common.
            EXPECT_EQ(changes, diffRows(last, rows, chatRowKey)) << "the told changes are the difference";
            EXPECT_EQ(test::replayChanges(last, rows, changes), rows) << "played on the old list they give the new";
        }
        // Set after the checks, as they need the list before this one.
        last = rows;
    });
    rig.know();
    ASSERT_EQ(last.size(), 6u);
    // Writes the order as one string by taking the letter after the exclamation mark of each id; a
    // pinned d in front gives dabcef.
    const auto order = [&] {
        QStringList ids;
        for (const auto& row : last) ids << row->id.mid(1, 1);
        return ids.join(QString());
    };
    const json mute = {{"account_data", {{"events", {{{"type", "com.vantor.mute"},
                                                      {"content", {{"until", QDateTime(QDate(2030, 1, 1), QTime(0, 0)).toMSecsSinceEpoch()}}}}}}}}};
    struct Step {
        const char* what;
        std::function<void()> act;
        QString order;  // the rows' ids afterwards, by letter
    };
    // The steps mix moves, updates, insertions and removals, some in one sync. The second pin has
    // the order 0.2 and still comes after d with 0.5, so the pinned rows are not expected in
    // rising order of that number. An archived chat keeps its place.
    const std::vector<Step> steps = {
        {"a message in one chat", [&] { rig.apply({{"!d:hs.test", {{"timeline", {{"events", {msg("$d2", "@bob:hs.test", "new", 5000)}}}}}}}); },
         QStringLiteral("abcdef")},
        {"a pin of a middle chat", [&] { rig.apply({{"!d:hs.test", tagged({{"m.favourite", {{"order", 0.5}}}})}}); },
         QStringLiteral("dabcef")},
        {"a second pin, with a message in another chat",
         [&] {
             rig.apply({{"!f:hs.test", tagged({{"m.favourite", {{"order", 0.2}}}})},
                        {"!b:hs.test", {{"timeline", {{"events", {msg("$b2", "@bob:hs.test", "new", 5100)}}}}}}});
         },
         QStringLiteral("dfabce")},
        {"an archive", [&] { rig.apply({{"!c:hs.test", tagged({{"m.lowpriority", json::object()}})}}); },
         QStringLiteral("dfabce")},
        {"a rename with no move",
         [&] { rig.apply({{"!e:hs.test", {{"state", {{"events", {state("m.room.name", "", {{"name", "Echo"}}, "@ann:hs.test")}}}}}}}); },
         QStringLiteral("dfabce")},
        {"a mute", [&] { rig.apply({{"!a:hs.test", mute}}); }, QStringLiteral("dfabce")},
        {"a new chat", [&] { rig.apply({{"!g:hs.test", plainRoom("G", json::array())}}); }, QStringLiteral("dfabceg")},
        {"a leave",
         [&] {
             mx::test::wait(rig.client->applySync(
                 json{{"next_batch", ""}, {"rooms", {{"leave", {{"!b:hs.test", json::object()}}}}}}));
         },
         QStringLiteral("dfaceg")},
        {"an unpin and a leave of a pinned chat",
         [&] {
             // Two syncs in one step, so more than one list may be told. That is why the loop
             // below asks for at least one new list and not for exactly one.
             rig.apply({{"!d:hs.test", tagged(json::object())}});
             mx::test::wait(rig.client->applySync(
                 json{{"next_batch", ""}, {"rooms", {{"leave", {{"!f:hs.test", json::object()}}}}}}));
         },
         QStringLiteral("acdeg")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const int from = lists;
        step.act();
        EXPECT_GT(lists, from);
        EXPECT_EQ(order(), step.order);
    }
    EXPECT_EQ(rig.row("!e:hs.test")->title, QStringLiteral("Echo"));
    EXPECT_TRUE(rig.row("!c:hs.test")->isArchived);
}

// A sync that names one room builds that one row, however many rooms there
// are; every other row stays the very same object.
TEST(ChatListChanges, AOneRoomSyncBuildsOneRow) {
    // With 300 rooms a full rebuild would add 300 to the count and a right one adds 1, so the two
    // cannot be mixed up.
    Rig rig;
    json rooms = json::object();
    for (int i = 0; i < 300; ++i)
        rooms["!r" + std::to_string(i) + ":hs.test"] = plainRoom(QStringLiteral("R%1").arg(i), json::array({msg(QStringLiteral("$m%1").arg(i), "@ann:hs.test", "hi", 1000 + i)}));
    rig.apply(rooms);
    // What changed reaches the screens through the contract.
    ChatListOps& contract = rig.list();
    auto feed = contract.watchChats();
    std::vector<std::pair<ChatRows, RowChanges>> told;
    auto sub = feed->listenChanges([&](const ChatRows& rows, const RowChanges& changes) { told.emplace_back(rows, changes); });
    rig.know();
    ASSERT_EQ(told.back().first.size(), 300u);
    const auto before = told.back().first;
    const long mapped = rig.list().mappedCount();
    // The message's time of 9000 lies well after the opening ones, which end at 1299.
    rig.apply({{"!r150:hs.test", {{"timeline", {{"events", {msg("$new", "@bob:hs.test", "new", 9000)}}}}}}});
    EXPECT_EQ(rig.list().mappedCount(), mapped + 1);
    const ChatRows& rows = told.back().first;
    const RowChanges& changes = told.back().second;
    ASSERT_EQ(rows.size(), 300u);
    // The row is searched for because its index is not 150: the ids are sorted as text, where !r10
    // comes before !r2.
    std::size_t at = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i]->id == "!r150:hs.test") at = i;
    EXPECT_EQ(changes.updated, (Indices{at}));
    EXPECT_TRUE(changes.inserted.empty() && changes.removed.empty() && changes.moved.empty());
    EXPECT_EQ(rows[at]->lastMessage->text, "new");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i != at) {
            // An ASSERT and not an EXPECT, so a full rebuild reports the first replaced row and
            // stops rather than failing for each of the others.
            ASSERT_EQ(rows[i], before[i]) << i;
        }
    }
}

// Contact names and push rules are read by rows of many chats, yet a new
// document rebuilds only the rows whose look it changes: those showing a
// person whose saved name changed, and those whose room it mutes or unmutes.
TEST(ChatListChanges, NamesAndPushRulesRebuildOnlyTheRowsTheyChange) {
    Rig rig;
    rig.apply({{"!a:hs.test", plainRoom("A", json::array({msg("$a1", "@ann:hs.test", "hi", 1000)}))},
               {"!b:hs.test", plainRoom("B", json::array({msg("$b1", "@bob:hs.test", "yo", 2000)}))},
               {"!c:hs.test", plainRoom("C", json::array({msg("$c1", "@cy:hs.test", "hey", 3000)}))}});
    auto feed = rig.list().watchChatRows();
    // The listener ignores what it gets. It keeps the feed in use, while the checks read the list
    // and the build count themselves.
    auto sub = feed->listen([](const ChatRows&) {});
    rig.know();

    // The document holds all saved names at once, so a person left out of the next one loses the
    // saved name. The fifth case relies on this to take one name away while giving another.
    const auto contacts = [](json names) {
        return json{{"account_data", {{"events", {{{"type", "com.vantor.contacts"}, {"content", {{"v", 1}, {"contacts", std::move(names)}}}}}}}}};
    };
    const auto named = [](const char* first) { return json{{"first_name", first}}; };
    struct Case {
        const char* what;
        json accountData;
        std::vector<QString> rebuilt;
        // Set for the two cases that newly mute a chat, where a background recount follows the
        // sync.
        QString recounted = {};  // a chat now muted, whose unread count is recounted afterwards
    };
    // Each case is applied on top of the one before. Moving the mute from c to a changes both
    // rooms and so rebuilds two rows, while writing the same names or the same rules again changes
    // no row's look and rebuilds none.
    const std::vector<Case> cases = {
        {"a first contacts document without names", contacts(json::object()), {}},
        {"a name for a person no row shows", contacts({{"@zed:hs.test", named("Zed")}}), {}},
        {"a name for the last sender of one chat", contacts({{"@zed:hs.test", named("Zed")}, {"@bob:hs.test", named("Bobby")}}), {"!b:hs.test"}},
        {"the same names written again with other keys",
         json{{"account_data", {{"events", {{{"type", "com.vantor.contacts"}, {"content", {{"v", 1}, {"x", 2}, {"contacts", {{"@zed:hs.test", named("Zed")}, {"@bob:hs.test", named("Bobby")}}}}}}}}}}},
         {}},
        {"a name removed and another given", contacts({{"@zed:hs.test", named("Zed")}, {"@cy:hs.test", named("Cyrus")}}), {"!b:hs.test", "!c:hs.test"}},
        {"push rules that mute one chat", muteRules("!c:hs.test"), {"!c:hs.test"}, "!c:hs.test"},
        {"the same push rules again", muteRules("!c:hs.test"), {}},
        {"push rules that mute another chat instead", muteRules("!a:hs.test"), {"!a:hs.test", "!c:hs.test"}, "!a:hs.test"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<QString, ChatSummaryPtr> before;
        // This read also brings the list up to date, so the count taken next does not include work
        // left over from the case before.
        for (const auto& row : *rig.list().chats()) before[row->id] = row;
        const long mapped = rig.list().mappedCount();
        // The answer names no room. Which rows to rebuild has to be worked out from the old and
        // the new document.
        mx::test::wait(rig.client->applySync(json{{"next_batch", ""}, {"account_data", c.accountData["account_data"]}}));
        EXPECT_EQ(rig.list().mappedCount(), mapped + long(c.rebuilt.size()));
        std::vector<QString> rebuilt;
        for (const auto& row : *rig.list().chats())
            if (before.at(row->id) != row) rebuilt.push_back(row->id);
        // Sorted because the expected ids are written in that order.
        std::sort(rebuilt.begin(), rebuilt.end());
        EXPECT_EQ(rebuilt, c.rebuilt);
        if (!c.recounted.isEmpty()) {
            // The recount rebuilds the muted chat's row when it ends. Waiting for it here keeps
            // that build out of the next case's count.
            ASSERT_TRUE(rig.until([&] { return rig.list().mutedUnreadOf(c.recounted).has_value(); }));
        }
    }
    // The rows show what changed.
    EXPECT_EQ(rig.row("!b:hs.test")->lastMessage->senderName, "Bob") << "the name the server knows again";
    EXPECT_EQ(rig.row("!c:hs.test")->lastMessage->senderName, "Cyrus");
    EXPECT_TRUE(rig.row("!a:hs.test")->isMuted);
    EXPECT_FALSE(rig.row("!c:hs.test")->isMuted);
}

// The saved-messages chat is read by the rows of the chats it names: naming
// another rebuilds the rows of the one before and of the one now, and the
// same chat named again rebuilds none.
TEST(ChatListChanges, TheSavedMessagesChatRebuildsOnlyTheChatsItNames) {
    Rig rig;
    // Each room gets a picture, so whether a row has an avatar depends on its being the
    // saved-messages chat and nothing else.
    const auto room = [](const char* name, const char* id) {
        json r = plainRoom(name, json::array({msg(id, "@ann:hs.test", "hi", 1000)}));
        r["state"]["events"].push_back(state("m.room.avatar", "", {{"url", "mxc://hs.test/pic"}}, "@ann:hs.test"));
        return r;
    };
    rig.apply({{"!a:hs.test", room("A", "$a1")}, {"!b:hs.test", room("B", "$b1")}, {"!c:hs.test", room("C", "$c1")}});
    auto feed = rig.list().watchChatRows();
    auto sub = feed->listen([](const ChatRows&) {});
    rig.know();

    // The version number changes the document while the room it names can stay the same. That is
    // how the second case sends a new document with no news for the rows.
    const auto saved = [](const char* id, int version) {
        return json::array({{{"type", "com.vantor.saved_messages"}, {"content", {{"room_id", id}, {"v", version}}}}});
    };
    struct Case {
        const char* what;
        json events;
        std::vector<QString> rebuilt;
        QString savedNow;
    };
    // Naming b in place of a has to rebuild two rows: a gets its picture back and b loses its own.
    const std::vector<Case> cases = {
        {"a first saved-messages chat", saved("!a:hs.test", 1), {"!a:hs.test"}, "!a:hs.test"},
        {"the same chat named again", saved("!a:hs.test", 2), {}, "!a:hs.test"},
        {"another chat named instead", saved("!b:hs.test", 3), {"!a:hs.test", "!b:hs.test"}, "!b:hs.test"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<QString, ChatSummaryPtr> before;
        for (const auto& row : *rig.list().chats()) before[row->id] = row;
        const long mapped = rig.list().mappedCount();
        mx::test::wait(rig.client->applySync(json{{"next_batch", ""}, {"account_data", {{"events", c.events}}}}));
        EXPECT_EQ(rig.list().mappedCount(), mapped + long(c.rebuilt.size()));
        std::vector<QString> rebuilt;
        for (const auto& row : *rig.list().chats()) {
            if (before.at(row->id) != row) rebuilt.push_back(row->id);
            // Checked for each row in the list, so a former saved-messages chat that kept its mark
            // would fail as well.
            EXPECT_EQ(row->isSaved, row->id == c.savedNow) << row->id.toStdString();
            EXPECT_EQ(row->avatarUrl.has_value(), row->id != c.savedNow) << row->id.toStdString();
        }
        std::sort(rebuilt.begin(), rebuilt.end());
        EXPECT_EQ(rebuilt, c.rebuilt);
    }
}

// A saved name shown in a direct chat's title and last message: the new name
// rebuilds that row alone, title and sender both.
TEST(ChatListChanges, ASavedNameRenamesTheDirectChatItTitles) {
    Rig rig;
    // Both rooms have a name, a message and the same shape. The difference lies in the m.direct
    // data, which makes d the direct chat with the person who is renamed below.
    rig.apply({{"!d:hs.test", plainRoom("D", json::array({msg("$d1", "@bob:hs.test", "yo", 1000)}))},
               {"!e:hs.test", plainRoom("E", json::array({msg("$e1", "@ann:hs.test", "hi", 2000)}))}},
              {{"account_data", {{"events", {{{"type", "m.direct"}, {"content", {{"@bob:hs.test", {"!d:hs.test"}}}}}}}}}});
    auto feed = rig.list().watchChatRows();
    auto sub = feed->listen([](const ChatRows&) {});
    rig.know();
    const auto contacts = [](json names) {
        return json{{"next_batch", ""},
                    {"account_data", {{"events", {{{"type", "com.vantor.contacts"}, {"content", {{"v", 1}, {"contacts", std::move(names)}}}}}}}}};
    };
    // An empty contacts document first, so that the counts below measure a change of names and not
    // the arrival of the first document.
    mx::test::wait(rig.client->applySync(contacts(json::object())));
    const auto other = rig.row("!e:hs.test");
    const auto before = rig.row("!d:hs.test");
    ASSERT_TRUE(before && before->partnerId);
    // Remembered and not written out, as the test is about the title coming back and not about
    // which title it is.
    const QString serverTitle = before->title;

    const long mapped = rig.list().mappedCount();
    mx::test::wait(rig.client->applySync(contacts({{"@bob:hs.test", {{"first_name", "Bobby"}}}})));
    auto row = rig.row("!d:hs.test");
    // The name shows in two places of one row, the title and the last sender, but the row is built
    // once.
    EXPECT_EQ(rig.list().mappedCount(), mapped + 1);
    EXPECT_EQ(row->title, "Bobby");
    EXPECT_EQ(row->lastMessage->senderName, "Bobby");
    EXPECT_EQ(row->lastMessage->text, "yo");
    EXPECT_EQ(rig.row("!e:hs.test"), other);

    mx::test::wait(rig.client->applySync(contacts(json::object())));
    row = rig.row("!d:hs.test");
    EXPECT_EQ(row->title, serverTitle) << "the name the server knows again";
    EXPECT_EQ(row->lastMessage->senderName, before->lastMessage->senderName);
    // The earlier row is a different object by now, so this compares the messages by content:
    // removing the saved name has to restore the last message in full.
    EXPECT_EQ(row->lastMessage, before->lastMessage);
    EXPECT_EQ(row->partnerId, before->partnerId);
    EXPECT_EQ(row->isDirect, before->isDirect);
    EXPECT_EQ(row->lastActivity, before->lastActivity);
    EXPECT_EQ(row->unreadCount, before->unreadCount);
}

// The first list goes out once the chats are known, also when it has no row
// or was read before without being told; a tell with nothing new sends none.
TEST(ChatListChanges, TheFirstListGoesOutWhenTheChatsAreKnown) {
    // Whether a list was told is remembered apart from whether one was built. Without that, an
    // empty list would look like no change, and a list read early would look like one already
    // sent.
    struct Case {
        const char* name;
        bool withRoom;
        bool readBefore;
    };
    const std::vector<Case> cases = {
        {"no chats", false, false},
        {"no chats, the list read before", false, true},
        {"a chat, the list read before", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.withRoom) rig.apply({{"!a:hs.test", plainRoom("A", json::array())}});
        // A read with no listener attached. The list exists after it, but the feed has told
        // nothing, so the first list must still go out.
        if (c.readBefore) rig.list().chats();
        auto feed = rig.list().watchChatRows();
        std::vector<std::pair<ChatRows, RowChanges>> told;
        auto sub = feed->listenChanges([&](const ChatRows& rows, const RowChanges& changes) { told.emplace_back(rows, changes); });
        EXPECT_TRUE(told.empty());
        rig.know();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].first.size(), c.withRoom ? 1u : 0u);
        // The rows are the same as in the list just told, so the count stays at one, also where
        // that list is empty.
        rig.list().tellChats();
        EXPECT_EQ(told.size(), 1u);
    }
}

// Other parts read the list between syncs: a list such a read makes goes out
// then with what it changed, once, and the feed and the reader agree.
TEST(ChatListChanges, AListMadeByAReadGoesOutOnce) {
    Rig rig;
    rig.apply({{"!a:hs.test", plainRoom("A", json::array({msg("$a1", "@ann:hs.test", "hi", 1000)}))},
               {"!b:hs.test", plainRoom("B", json::array({msg("$b1", "@ann:hs.test", "yo", 2000)}))}});
    auto feed = rig.list().watchChatRows();
    std::vector<std::pair<ChatRows, RowChanges>> told;
    auto sub = feed->listenChanges([&](const ChatRows& rows, const RowChanges& changes) { told.emplace_back(rows, changes); });
    rig.know();
    ASSERT_EQ(told.size(), 1u);
    const auto before = told.back().first;

    // Written without a sync and without a call to tellChats, so the read that follows is the
    // first to come across the change.
    rig.client->room("!b:hs.test")->setAccountDataLocally("m.marked_unread", {{"unread", true}});
    const auto read = rig.list().chats();
    // The second list was told from inside the read, before it returned its result.
    ASSERT_EQ(told.size(), 2u);
    // The index is 1 because b is second in the list; a keeps its object, as the check on row 0
    // shows.
    EXPECT_EQ(told.back().second.updated, (Indices{1}));
    EXPECT_TRUE(told.back().first[1]->markedUnread);
    EXPECT_EQ(told.back().first[0], before[0]);
    EXPECT_EQ(*read, told.back().first);
    rig.list().tellChats();
    // Compares the list pointers: with nothing changed, a further read hands out the same list and
    // does not build an equal one.
    EXPECT_EQ(rig.list().chats(), read);
    EXPECT_EQ(told.size(), 2u) << "told once";
}

// The first list of tens of thousands of rooms in one answer was built in
// one go on the UI thread (1.7 s at 50,000): it is built a slice at a time,
// the event loop turning between slices, and told once, whole.
TEST(ChatListChanges, AFirstListOfManyRoomsIsBuiltInSlicesAndToldWhole) {
    // Enough rooms that the build needs more than one slice. With a number small enough for a
    // single slice, the check for an empty told below would fail.
    constexpr int kRooms = 3000;
    Rig rig;
    json rooms = json::object();
    for (int i = 0; i < kRooms; ++i)
        rooms[QStringLiteral("!r%1:hs.test").arg(i).toStdString()] =
            plainRoom(QStringLiteral("R%1").arg(i),
                      json::array({msg(QStringLiteral("$m%1").arg(i), "@ann:hs.test", "hi", 1000 + i)}));
    rig.apply(rooms);
    auto feed = rig.list().watchChatRows();
    test::Told<ChatRows> told;
    auto sub = feed->listen(told.listener());
    // Counts turns of the event loop by a timer with no delay, which fires whenever the loop comes
    // round. A build in one go would leave no turns in between.
    int turns = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] { ++turns; });
    turn.start(0);
    rig.know();
    // know starts the build and returns before it is done, where a small list would already have
    // been told by now.
    EXPECT_TRUE(told.empty()) << "the whole list was built before the event loop had a turn";
    // A change that comes while the rows are built is in the list too.
    const json late = {{"timeline", {{"events", json::array({msg("$late", "@ann:hs.test", "late", 90000)})}}}};
    // The room may have been built already or may still be waiting when its new message arrives.
    // Either way the final list must carry the message, whose time of 90000 is past those of all
    // the others.
    rig.apply({{"!r7:hs.test", late}});
    // The turn timer keeps the loop busy: the wait wakes at each list told.
    ASSERT_TRUE(told.waitUntil([&] {
        // The condition can be checked before the first list has come, and back may not be called
        // on an empty collection.
        if (told.empty()) return false;
        for (const auto& r : told.back())
            if (r->id == QStringLiteral("!r7:hs.test")) return r->lastMessage && r->lastMessage->text == QStringLiteral("late");
        return false;
    }));
    EXPECT_GT(turns, 1);
    ASSERT_FALSE(told.empty());
    // Covers each list told so far and not just the last, so an early list with part of the rooms
    // is not hidden by a full one after it.
    for (const auto& rows : told) EXPECT_EQ(rows.size(), std::size_t(kRooms)) << "a part of the list was told";
    // A reader while a build is under way gets the whole list at once.
    const auto toldBefore = told.size();
    // Marks all rows as changed and asks for a list, which starts another sliced build. It is
    // still under way at the next two checks: nothing more has been told, but a direct read has to
    // give the full number of rows.
    rig.list().noteChanged(std::nullopt);
    rig.list().tellChats();
    EXPECT_EQ(told.size(), toldBefore);
    EXPECT_EQ(rig.list().chats()->size(), std::size_t(kRooms));
    // Whatever is left in flight, run to its end, tells no part either.
    turn.stop();
    // The timer is stopped first: with no delay it would keep the loop supplied with work, and the
    // run would not come to rest.
    EXPECT_TRUE(mx::test::runUntilIdle());
    for (const auto& rows : told) EXPECT_EQ(rows.size(), std::size_t(kRooms));
}
