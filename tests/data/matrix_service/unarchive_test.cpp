// Archived chats taken back to the main list by a new message from somebody
// else, against a scripted server: what counts as new, and the folder
// settings that keep a chat archived.

#include "service_fixture.h"

#include "data/matrix/folders.h"

namespace tolm::test {
namespace {

using nlohmann::json;

// Each test feeds rooms tagged m.lowpriority to the client and then searches the scripted HTTP
// client's request log for the DELETE that takes the tag off; that request is the only sign of
// unarchiving the tests look at. archivedRoom stamps its rooms as archived at 5000, and the event
// times in the cases are chosen around that value. Every test settles before it looks, since a
// missing DELETE would otherwise only show that the work had not run yet.
const QString kOther = QStringLiteral("@other:hs.test");
// The star covers user, room and tag name, so one script answers the tag requests of every room.
// Which room was meant is read from the path in unarchived().
const QString kTags = QStringLiteral("/_matrix/client/v3/user/*");

// Returns a whole rooms object with this one room under "join". The stamp of 5000 lies inside the
// tag's content, so a message at 6000 is newer than the archiving and one at 4000 is older.
json archivedRoom(const QString& roomId, json timeline) {
    json j = joinedRoom(roomId, json::array({memberEvent(kMe), memberEvent(kOther)}), std::move(timeline));
    // This replaces the account data as a whole, so the tag is the only event in it until a test
    // appends another, as the mute test does.
    j["join"][roomId.toStdString()]["account_data"] = {
        {"events", json::array({{{"type", "m.tag"}, {"content", {{"tags", {{"m.lowpriority", {{"com.vantor.archived_at", 5000}}}}}}}}})}};
    return j;
}

// Sender and time would pass for a new message, so it is the m.replace relation that has to keep
// the chat archived.
json edit(const QString& id, qint64 ts) {
    json e = message(id, kOther, QStringLiteral("* fixed"), ts);
    e["content"]["m.relates_to"] = {{"rel_type", "m.replace"}, {"event_id", "$orig"}};
    return e;
}

// Emptied content with redacted_because under unsigned is how a server delivers an event that was
// redacted before the client got it, so no separate redaction event is needed.
json redacted(const QString& id, qint64 ts) {
    json e = message(id, kOther, QStringLiteral("gone"), ts);
    e["content"] = json::object();
    e["unsigned"] = {{"redacted_because", {{"type", "m.room.redaction"}, {"sender", kOther.toStdString()}}}};
    return e;
}

class UnarchiveTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        http->onJson("PUT", kTags, json::object());
        http->onJson("DELETE", kTags, json::object());
    }
    // Compares the decoded path, because the "!" and ":" of a room id may be percent-encoded in
    // the address. The whole log is searched, so a test that uses one room repeatedly has to empty
    // the log between rounds.
    bool unarchived(const QString& roomId) {
        for (const auto& r : http->requestsTo("DELETE", kTags))
            if (r.url.path(QUrl::FullyDecoded).endsWith(QStringLiteral("/rooms/") + roomId + QStringLiteral("/tags/m.lowpriority")))
                return true;
        return false;
    }
    void settle() { EXPECT_TRUE(runUntilIdle()); }
};

TEST_F(UnarchiveTest, OnlyANewMessageFromSomebodyElseTakesAChatBack) {
    struct Case {
        const char* name;
        json timeline;
        bool back;
    };
    const std::vector<Case> cases = {
        {"a message after the archiving", json::array({message(QStringLiteral("$m1"), kOther, QStringLiteral("hi"), 6000)}), true},
        {"my own message", json::array({message(QStringLiteral("$m2"), kMe, QStringLiteral("hi"), 6000)}), false},
        {"an edit", json::array({edit(QStringLiteral("$m3"), 6000)}), false},
        {"a redacted message", json::array({redacted(QStringLiteral("$m4"), 6000)}), false},
        {"a message before the archiving", json::array({message(QStringLiteral("$m5"), kOther, QStringLiteral("old"), 4000)}), false},
        {"a reaction", json::array({{{"type", "m.reaction"}, {"event_id", "$m6"}, {"sender", kOther.toStdString()}, {"origin_server_ts", 6000},
                                     {"content", {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", "$m1"}, {"key", "👍"}}}}}}}), false},
    };
    // All cases travel in one sync, each in a room of its own, so ids[i] leads from a room back to
    // cases[i].
    json all = json::object();
    std::vector<QString> ids;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const QString id = QStringLiteral("!r%1:hs.test").arg(i);
        ids.push_back(id);
        all["join"][id.toStdString()] = archivedRoom(id, cases[i].timeline)["join"][id.toStdString()];
    }
    sync(syncAnswer(all));
    settle();
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(unarchived(ids[i]), cases[i].back) << cases[i].name;
}

TEST_F(UnarchiveTest, AnUpdateTheAppMadeItselfTakesNothingBack) {
    const QString id = QStringLiteral("!fed:hs.test");
    // The same kind of message, 6000 against an archiving at 5000, does bring a chat back in the
    // test above, where it arrives through sync(); here applyRooms() hands it over instead.
    applyRooms(archivedRoom(id, json::array({message(QStringLiteral("$m"), kOther, QStringLiteral("hi"), 6000)})));
    settle();
    EXPECT_FALSE(unarchived(id));
}

TEST_F(UnarchiveTest, TheFolderSettingsKeepChatsArchived) {
    struct Case {
        const char* name;
        json folders;
        bool back;
    };
    // In the third case the chat is listed both in chats and in excluded_chats, and the exclusion
    // wins, so no folder holds it. In the fourth the keep setting is absent, which counts as off.
    const std::vector<Case> cases = {
        {"keep archived unmuted", {{"v", 1}, {"keep_archived_unmuted", true}}, false},
        {"in a folder, kept in folders", {{"v", 1}, {"keep_archived_in_folders", true}, {"folders", {{{"id", "f"}, {"chats", {"!k:hs.test"}}}}}}, false},
        {"in a folder that leaves it out", {{"v", 1}, {"keep_archived_in_folders", true},
                                            {"folders", {{{"id", "f"}, {"chats", {"!k:hs.test"}}, {"excluded_chats", {"!k:hs.test"}}}}}}, true},
        {"in a folder, folders not kept", {{"v", 1}, {"folders", {{{"id", "f"}, {"chats", {"!k:hs.test"}}}}}}, true},
    };
    int serial = 0;
    for (const auto& c : cases) {
        // The room stays the same, so each round needs a fresh event: $k1 at 6001, $k2 at 6002 and
        // so on.
        const QString msg = QStringLiteral("$k%1").arg(++serial);
        // Without this, the DELETE of the third case would still be in the log and satisfy the
        // fourth.
        http->requests.clear();
        json answer = syncAnswer(archivedRoom(QStringLiteral("!k:hs.test"), json::array({message(msg, kOther, QStringLiteral("hi"), 6000 + serial)})),
                                 {{"account_data", {{"events", json::array({{{"type", "com.vantor.chat_folders"}, {"content", c.folders}}})}}}});
        sync(answer);
        settle();
        EXPECT_EQ(unarchived(QStringLiteral("!k:hs.test")), c.back) << c.name;
    }
}

TEST_F(UnarchiveTest, AChatMutedForAWhileStaysArchivedUntilTheMuteEnds) {
    struct Case {
        const char* name;
        qint64 until;  // ms since the epoch
        bool back;
    };
    // The times are milliseconds. Read as seconds, even the one in 2000 would lie far in the
    // future and the second case would stay archived.
    const std::vector<Case> cases = {
        {"muted until 2100", 4102444800000, false},
        {"a mute that ended in 2000", 946684800000, true},
    };
    int serial = 0;
    for (const auto& c : cases) {
        // A room for each case keeps the first case's mute from reaching into the second.
        const QString id = QStringLiteral("!muted%1:hs.test").arg(++serial);
        json answer = archivedRoom(id, json::array({message(QStringLiteral("$x%1").arg(serial), kOther, QStringLiteral("hi"), 6000)}));
        answer["join"][id.toStdString()]["account_data"]["events"].push_back({{"type", "com.vantor.mute"}, {"content", {{"until", c.until}}}});
        sync(syncAnswer(answer));
        settle();
        EXPECT_EQ(unarchived(id), c.back) << c.name;
    }
}

} // namespace
} // namespace tolm::test
