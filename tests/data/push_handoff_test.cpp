// The push handoff files: their exact bytes, their modes (they carry the
// access token), the encoding kept for unchanged rooms, and tolerant reading.

#include "data/push_handoff.h"

#include "support/run_task.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// A file that cannot be opened reads as empty bytes, so a missing file shows up as a failed
// comparison with the expected text.
QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The parent folder is made first because QFile does not create it. A failed ASSERT returns from
// this helper alone, and the calling test goes on.
void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// post is set to true here because a room read without a post key gets false; a lost key would
// therefore show in the comparison.
PushRoom plainRoom(const QString& title) {
    PushRoom r;
    r.title = title;
    r.post = true;
    return r;
}

class PushHandoffTest : public ::testing::Test {
protected:
    QString folder() const { return dir.file(QStringLiteral("push")); }
    QString file(const char* name) const { return folder() + QLatin1Char('/') + QLatin1String(name); }
    TempDir dir;
    // Must stay below dir, whose path it needs when it is built. The folder name has to match the
    // one in folder(), or the tests would look in the wrong place.
    FilePushHandoff handoff{dir.file(QStringLiteral("push"))};
};

TEST_F(PushHandoffTest, TheFilesAreTheUsersAloneAndHoldExactlyTheirFields) {
    EXPECT_FALSE(QFileInfo::exists(folder())) << "nothing touches the disk before a write";
    run(handoff.writeSession({QUrl(QStringLiteral("https://hs.test")), QStringLiteral("@me:hs.test"), {},
                                  QStringLiteral("tok-SECRET")}));
    run(handoff.writeNames({{QStringLiteral("@bob:hs.test"), QStringLiteral("Bob B")}}));
    // Comparing bytes pins the key order and the absence of spaces, and shows that an empty device
    // id is written as "" and not left out.
    EXPECT_EQ(contentOf(file("session.json")),
              QByteArray(R"({"homeserver":"https://hs.test","userId":"@me:hs.test","deviceId":"","accessToken":"tok-SECRET"})"));
    EXPECT_EQ(contentOf(file("names.json")), QByteArray(R"({"@bob:hs.test":"Bob B"})"));
    const auto own = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const char* name : {"session.json", "names.json"}) {
        // QFileInfo also reports flags for the current user, so the mode is masked before it is
        // compared.
        const auto mode = QFileInfo(file(name)).permissions();
        EXPECT_EQ(mode & others, QFileDevice::Permissions()) << name;
        // Adding ExeOwner to the mask but not to the expected value proves that the owner may read
        // and write but not execute. With the check above, this is mode 0600.
        EXPECT_EQ(mode & (own | QFileDevice::ExeOwner), own) << name;
    }
    // A folder needs its owner's execute bit to be entered, so just the group and other bits are
    // checked here.
    EXPECT_EQ(QFileInfo(folder()).permissions() & others, QFileDevice::Permissions());
    EXPECT_FALSE(QFileInfo::exists(file("session.json.part")));

    const auto session = run(handoff.readSession());
    ASSERT_TRUE(session);
    EXPECT_EQ(session->accessToken, QStringLiteral("tok-SECRET"));
    // An empty device id still makes a usable session, while an empty token does not, as the cases
    // of the last test show.
    EXPECT_EQ(session->deviceId, QString());
}

TEST_F(PushHandoffTest, RoomsAreWrittenInOrderWithOnlyTheirSetKeysAndUnchangedOnesReused) {
    PushRoom bridged = plainRoom(QStringLiteral("Ann"));
    bridged.direct = true;
    bridged.partner = QStringLiteral("@ann:hs.test");
    bridged.telegram = PushTelegramRoom{ChatNetwork::whatsapp, QStringLiteral("@wa_me:hs.test"), 1700, true, {}, {}};
    PushRoom channel = plainRoom(QStringLiteral("News"));
    channel.channel = true;
    channel.post = false;
    channel.avatar = QStringLiteral("mxc://hs.test/pic");
    channel.ownPicture = true;
    // The fields are positional: network, own ghost, creation time, dm, forum and forum channel.
    // The empty ones must not appear in the JSON.
    channel.telegram = PushTelegramRoom{ChatNetwork::telegram, {}, {}, false, QStringLiteral("!forum:hs.test"), 777};
    // !b stands before !a on purpose: a writer that sorted rooms by id would fail the byte
    // comparison.
    PushRooms rooms = {{QStringLiteral("!b:hs.test"), bridged}, {QStringLiteral("!a:hs.test"), channel}};
    run(handoff.writeRooms(rooms));
    // named, direct, saved, ownPicture and post are written even when false, while channel,
    // partner and avatar appear just when set. The network is written for whatsapp but left out
    // for telegram, and the read below has to turn the missing key back into telegram.
    EXPECT_EQ(contentOf(file("rooms.json")),
              QByteArray(R"({"!b:hs.test":{"title":"Ann","named":false,"direct":true,"saved":false,"ownPicture":false,)"
                         R"("partner":"@ann:hs.test","telegram":{"network":"whatsapp","ownGhost":"@wa_me:hs.test","created":1700,"dm":true},"post":true},)"
                         R"("!a:hs.test":{"title":"News","named":false,"direct":false,"channel":true,"saved":false,)"
                         R"("avatar":"mxc://hs.test/pic","ownPicture":true,"telegram":{"dm":false,"forum":"!forum:hs.test","forumChannel":777},"post":false}})"));
    // A running total over all writes, not a count for the last one: it goes 2, 2, 3 in this test.
    EXPECT_EQ(handoff.roomsEncoded(), 2);
    EXPECT_EQ(run(handoff.readRooms()), rooms);

    const QByteArray before = contentOf(file("rooms.json"));
    run(handoff.writeRooms(rooms));
    EXPECT_EQ(handoff.roomsEncoded(), 2) << "nothing changed, nothing encoded";
    EXPECT_EQ(contentOf(file("rooms.json")), before);

    // The title is changed before the erase, because erasing the first room moves this one to
    // index 0. One changed room costs one encoding, and the removed room costs none.
    rooms[1].second.title = QStringLiteral("News!");
    rooms.erase(rooms.begin());
    run(handoff.writeRooms(rooms));
    EXPECT_EQ(handoff.roomsEncoded(), 3);
    EXPECT_EQ(run(handoff.readRooms()), rooms);
}

TEST_F(PushHandoffTest, ClearRemovesTheFolderAndEncodesAnewAfterwards) {
    run(handoff.clear());  // nothing there: no failure
    const PushRooms rooms = {{QStringLiteral("!a:hs.test"), plainRoom(QStringLiteral("A"))}};
    run(handoff.writeRooms(rooms));
    run(handoff.clear());
    EXPECT_FALSE(QFileInfo::exists(folder()));
    run(handoff.writeRooms(rooms));
    // The rooms are the same in both writes, yet the total goes from 1 to 2: clear must also drop
    // the kept encodings, and it does not reset the counter.
    EXPECT_EQ(handoff.roomsEncoded(), 2);
}

TEST_F(PushHandoffTest, WhatCannotBeUsedReadsAsNothing) {
    struct Case {
        const char* name;
        QByteArray session;
        bool usable;
    };
    // The first document shows that the scheme may be in capitals; the others each spoil one
    // thing. The last is 10000 opening brackets, which has to end as an ordinary unusable document
    // however deep the nesting goes.
    const std::vector<Case> sessions = {
        {"whole", R"({"homeserver":"HTTPS://hs.test","userId":"@me:hs.test","deviceId":"D","accessToken":"t"})", true},
        {"plain http", R"({"homeserver":"http://hs.test","userId":"@me:hs.test","deviceId":"D","accessToken":"t"})", false},
        {"no token", R"({"homeserver":"https://hs.test","userId":"@me:hs.test","deviceId":"D","accessToken":""})", false},
        {"a number for a text", R"({"homeserver":"https://hs.test","userId":"@me:hs.test","deviceId":7,"accessToken":"t"})", false},
        {"not JSON", "{\"homeserver\":", false},
        {"deep", QByteArray(10000, '['), false},
    };
    for (const auto& c : sessions) {
        SCOPED_TRACE(c.name);
        // The same handoff object reads after each overwrite, so readSession has to go back to the
        // disk and not answer from an earlier read.
        put(file("session.json"), c.session);
        EXPECT_EQ(run(handoff.readSession()).has_value(), c.usable);
    }
    // One bad room must not cost the others: !bad has a text where a boolean belongs, and !own
    // names a network that is not known. Both are dropped whole.
    put(file("rooms.json"),
        R"({"!good:hs.test":{"title":"G","named":true,"direct":false,"saved":false,"ownPicture":false},)"
        R"("!bad:hs.test":{"title":"B","named":"yes","direct":false,"saved":false,"ownPicture":false},)"
        R"("!own:hs.test":{"title":"O","named":true,"direct":false,"saved":false,"ownPicture":false,"telegram":{"dm":true,"network":"vantor"}}})");
    const auto rooms = run(handoff.readRooms());
    ASSERT_EQ(rooms.size(), 1u) << "only the good room";
    EXPECT_EQ(rooms[0].first, QStringLiteral("!good:hs.test"));
    EXPECT_FALSE(rooms[0].second.post) << "no post key reads as false";
    put(file("names.json"), R"({"@a:hs.test":"A","@b:hs.test":5})");
    // Names follow the same rule: the entry with a number as its value is dropped and its
    // neighbour stays.
    EXPECT_EQ(run(handoff.readNames()), (PushNames{{QStringLiteral("@a:hs.test"), QStringLiteral("A")}}));
}

} // namespace
} // namespace tolm::test
