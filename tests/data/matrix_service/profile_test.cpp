// The profile part against a scripted server: the photo list and each photo
// change, the about text, the own profile read again after a change, the
// device list, ending a device, and presence reports and watches.

#include "service_fixture.h"
#include "support/told.h"

#include "data/matrix/profile.h"
#include "matrix_client/matrix_error.h"

#include <QUrlQuery>

namespace tolm::test {
namespace {

using nlohmann::json;

// Tests the profile in two layers: plain functions that order photos and devices and read
// presence, then the service's operations over scripted requests. ProfileTest answers the whole
// profile and accepts field writes, and its tests script the reads that matter before they start a
// change. A change is followed by a new read of the own profile, which feeds the watchers.
// ProfileDirectoryTest adds a directory host, through which a device can be ended, with the device
// list as the fallback.
const QString kProfile = QStringLiteral("/_matrix/client/v3/profile/%40me%3Ahs.test");
const QString kAvatar = kProfile + QStringLiteral("/avatar_url");
const QString kPhotos = kProfile + QStringLiteral("/com.vantor.photos");
const QString kAbout = kProfile + QStringLiteral("/com.vantor.about");
const QString kPresence = QStringLiteral("/_matrix/client/v3/presence/%40me%3Ahs.test/status");
const QString kDevices = QStringLiteral("/_matrix/client/v3/devices");

// Just the body; the caller passes the 404 status with it.
json notFound() { return {{"errcode", "M_NOT_FOUND"}, {"error", "no"}}; }

// Gives p0 up to p(n-1), so a list of 25 runs past the limit of 20 that the photo list keeps.
json mxcList(int n) {
    json list = json::array();
    for (int i = 0; i < n; ++i) list.push_back("mxc://hs.test/p" + std::to_string(i));
    return list;
}

TEST(ProfileRules, ThePhotoListStartsWithTheCurrentPicture) {
    struct Case {
        const char* name;
        // No value stands for a field the server does not have, which differs from a field holding
        // something unusable, such as the number 5.
        std::optional<json> avatar;
        std::optional<json> photos;
        std::vector<QString> list;
    };
    const QString a = QStringLiteral("mxc://hs.test/a");
    const QString b = QStringLiteral("mxc://hs.test/b");
    std::vector<QString> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(QStringLiteral("mxc://hs.test/p%1").arg(i));
    // The current picture leads the list and appears once: picture b with stored [a, b] gives [b,
    // a]. Without a usable mxc picture the list is empty, even when photos are stored. Stored
    // entries that are not mxc addresses are skipped, and a list of 25 is cut to p0 up to p19.
    const std::vector<Case> cases = {
        {"photos without a picture", std::nullopt, json::array({"mxc://hs.test/a"}), {}},
        {"picture that is not mxc", json("https://x/a.png"), json::array({"mxc://hs.test/a"}), {}},
        {"picture of the wrong type", json(5), std::nullopt, {}},
        {"picture only", json("mxc://hs.test/a"), std::nullopt, {a}},
        {"current moves first, once", json("mxc://hs.test/b"), json::array({"mxc://hs.test/a", "mxc://hs.test/b"}), {b, a}},
        {"entries that are not mxc", json("mxc://hs.test/a"), json::array({1, "http://x", nullptr, "mxc://hs.test/b"}), {a, b}},
        {"photos not a list", json("mxc://hs.test/a"), json({{"0", "mxc://hs.test/b"}}), {a}},
        {"25 stored: 20 read", json("mxc://hs.test/p0"), mxcList(25), twenty},
    };
    for (const auto& c : cases) EXPECT_EQ(photoListOf(c.avatar, c.photos), c.list) << c.name;
}

TEST(ProfileRules, DevicesListTheCurrentFirstThenTheNewestSeen) {
    const auto at = [](qint64 ms) { return std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(ms)); };
    // The current device has the oldest time, 500, and still comes first. The others follow from
    // newest to oldest, 9000 before 1000, and the one without a time goes last.
    std::vector<DeviceSession> devices = {
        {QStringLiteral("NOTIME"), {}, std::nullopt, false},
        {QStringLiteral("OLD"), {}, at(1000), false},
        {QStringLiteral("ME"), {}, at(500), true},
        {QStringLiteral("NEW"), {}, at(9000), false},
    };
    std::vector<QString> order;
    for (const auto& d : sortedDevices(devices)) order.push_back(d.deviceId);
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("ME"), QStringLiteral("NEW"), QStringLiteral("OLD"), QStringLiteral("NOTIME")}));
}

TEST(ProfileRules, PresenceReadsAsOnlineOrLastSeen) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(100000);
    // Someone online is shown as online now, whatever age is given with it.
    mx::Presence online{QStringLiteral("online"), 5000, std::nullopt, true};
    // The age counts back from now: 100000 - 4000 = 96000.
    mx::Presence seen{QStringLiteral("offline"), 4000, std::nullopt, std::nullopt};
    // Neither online nor an age: there is nothing to tell, so the result is no presence and not
    // "offline".
    mx::Presence unknown{QStringLiteral("unavailable"), std::nullopt, std::nullopt, std::nullopt};
    // An age of -50 would put the last activity at 100050, after now, so it is held at now.
    mx::Presence future{QStringLiteral("offline"), -50, std::nullopt, std::nullopt};
    EXPECT_EQ(userPresenceOf(online, now), UserPresence::onlineNow());
    EXPECT_EQ(userPresenceOf(seen, now), (UserPresence{false, QDateTime::fromMSecsSinceEpoch(96000)}));
    EXPECT_EQ(userPresenceOf(unknown, now), std::nullopt);
    EXPECT_EQ(userPresenceOf(future, now), (UserPresence{false, now})) << "a negative age is now";
}

// SetUp leaves lasting answers for the whole profile and for writes to its fields. Reads of single
// fields are not covered, so a test of the photos scripts them through photosOnServer.
class ProfileTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        http->onJson("GET", kProfile, {{"displayname", "Me"}});
        http->onJson("PUT", kProfile + QStringLiteral("/*"), json::object());
        http->onJson("DELETE", kProfile + QStringLiteral("/*"), json::object());
    }
    // Scripts one read of the picture and one of the photo list, the pair a photo change works
    // from. No value becomes a 404. The answers are used once, so this has to be called again
    // before the next change.
    void photosOnServer(std::optional<json> avatar, std::optional<json> photos) {
        if (avatar) http->onceJson("GET", kAvatar, {{"avatar_url", *avatar}});
        else http->onceJson("GET", kAvatar, notFound(), 404);
        if (photos) http->onceJson("GET", kPhotos, {{"com.vantor.photos", *photos}});
        else http->onceJson("GET", kPhotos, notFound(), 404);
    }
    std::vector<json> puts(const QString& path) {
        std::vector<json> out;
        for (const auto& r : http->requestsTo("PUT", path)) out.push_back(json::parse(r.body.toStdString()));
        return out;
    }
    // Counts reads of the whole profile, the path without a field name.
    std::size_t profileReads() { return http->requestsTo("GET", kProfile).size(); }
    ProfileOps& profile() { return service->profile(); }
};

TEST_F(ProfileTest, PhotoChangesWriteThePictureAndTheList) {
    struct Case {
        const char* name;
        std::optional<json> avatar;
        std::optional<json> photos;
        // Kept as a function so that the request starts in the loop, after the server's answers
        // are in place. Ids are captured by value and live in the table, which outlasts the wait.
        std::function<QCoro::Task<void>(ProfileOps&)> change;
        // An empty QString is a value too: it means the picture was written as empty, which is how
        // it is removed.
        std::optional<QString> avatarWritten;  // none: not written
        std::optional<json> photosWritten;     // null: deleted; none: untouched
    };
    const QString a = QStringLiteral("mxc://hs.test/a");
    const QString b = QStringLiteral("mxc://hs.test/b");
    // Removing the current picture moves the next one up: [a, b] leaves b as the picture and [b]
    // as the list. With nothing left, the picture is cleared and the list field is deleted.
    // Deleting a photo that is not current leaves the picture alone. An id that is not in the list
    // writes nothing and is no error.
    const std::vector<Case> cases = {
        {"remove the only picture", json(a.toStdString()), json::array({a.toStdString()}),
         [](ProfileOps& p) { return p.setAvatar(std::nullopt); }, QString(), json(nullptr)},
        {"remove the current picture", json(a.toStdString()), json::array({a.toStdString(), b.toStdString()}),
         [](ProfileOps& p) { return p.setAvatar(std::nullopt); }, b, json::array({b.toStdString()})},
        {"make another main", json(a.toStdString()), json::array({a.toStdString(), b.toStdString()}),
         [b](ProfileOps& p) { return p.setMainProfilePhoto(b); }, b, json::array({b.toStdString(), a.toStdString()})},
        {"make main one not in the list", json(a.toStdString()), std::nullopt,
         [](ProfileOps& p) { return p.setMainProfilePhoto(QStringLiteral("mxc://hs.test/z")); }, std::nullopt, std::nullopt},
        {"delete one not current", json(a.toStdString()), json::array({a.toStdString(), b.toStdString()}),
         [b](ProfileOps& p) { return p.deleteProfilePhoto(b); }, std::nullopt, json::array({a.toStdString()})},
        {"delete the current one", json(a.toStdString()), json::array({a.toStdString(), b.toStdString()}),
         [a](ProfileOps& p) { return p.deleteProfilePhoto(a); }, b, json::array({b.toStdString()})},
        {"delete one not in the list", json(a.toStdString()), std::nullopt,
         [](ProfileOps& p) { return p.deleteProfilePhoto(QStringLiteral("mxc://hs.test/z")); }, std::nullopt, std::nullopt},
        {"25 stored: 20 written back", json("mxc://hs.test/p0"), mxcList(25),
         [](ProfileOps& p) { return p.setMainProfilePhoto(QStringLiteral("mxc://hs.test/p3")); }, QStringLiteral("mxc://hs.test/p3"),
         [] {
             // The new main photo p3 comes first, followed by p0 up to p19 without p3: 1 + 19 = 20
             // entries. The stored p20 up to p24 are lost in the write.
             json list = json::array({"mxc://hs.test/p3"});
             for (int i = 0; i < 20; ++i)
                 if (i != 3 && list.size() < 20) list.push_back("mxc://hs.test/p" + std::to_string(i));
             return list;
         }()},
    };
    for (const auto& c : cases) {
        photosOnServer(c.avatar, c.photos);
        // Requests add up over the cases, so the counts are taken before the change and compared
        // after it.
        const auto avatars = puts(kAvatar).size();
        const auto lists = puts(kPhotos).size();
        const auto deletes = http->requestsTo("DELETE", kPhotos).size();
        const auto reads = profileReads();
        wait(c.change(profile()));
        if (c.avatarWritten) {
            ASSERT_EQ(puts(kAvatar).size(), avatars + 1) << c.name;
            EXPECT_EQ(puts(kAvatar).back(), json({{"avatar_url", c.avatarWritten->toStdString()}})) << c.name;
        } else {
            EXPECT_EQ(puts(kAvatar).size(), avatars) << c.name;
        }
        // Three outcomes are told apart: no value means neither a write nor a delete, null means
        // the field was deleted, and any other value is the list that was written.
        if (!c.photosWritten) {
            EXPECT_EQ(puts(kPhotos).size(), lists) << c.name;
            EXPECT_EQ(http->requestsTo("DELETE", kPhotos).size(), deletes) << c.name;
        } else if (c.photosWritten->is_null()) {
            EXPECT_EQ(http->requestsTo("DELETE", kPhotos).size(), deletes + 1) << c.name;
        } else {
            ASSERT_EQ(puts(kPhotos).size(), lists + 1) << c.name;
            EXPECT_EQ(puts(kPhotos).back(), json({{"com.vantor.photos", *c.photosWritten}})) << c.name;
        }
        // This holds for the cases that write nothing as well.
        EXPECT_GT(profileReads(), reads) << c.name << ": the own profile is read again";
    }
}

TEST_F(ProfileTest, AnAboutOfBlanksDeletesTheFieldEvenWhenItIsGone) {
    // The text is trimmed before it is written.
    wait(profile().setAbout(QStringLiteral("  hello ")));
    EXPECT_EQ(puts(kAbout).back(), json({{"com.vantor.about", "hello"}}));
    // Blanks trim to nothing, and an empty text removes the field with a DELETE.
    wait(profile().setAbout(QStringLiteral("   ")));
    // The second removal meets a field that is already gone. The 404 is taken as success, since
    // the wait would throw otherwise.
    http->onceJson("DELETE", kAbout, notFound(), 404);
    wait(profile().setAbout(QString()));
    EXPECT_EQ(http->requestsTo("DELETE", kAbout).size(), 2u);
}

TEST_F(ProfileTest, TheOwnProfileFeedShowsTheLocalNameFirstThenTheServersAndEachChange) {
    // Scripted before the feed is opened, because watching starts the read. It is used ahead of
    // the lasting answer "Me".
    http->onceJson("GET", kProfile, {{"displayname", "Server Me"}, {"com.vantor.about", "hi"}});
    Told<UserProfile> seen;
    auto feed = profile().watchOwnProfile();
    auto sub = feed->listen(seen.listener());
    // Checked without waiting: the first value comes while the listener is being added. With
    // nothing read yet, it is named after the local part of the user id.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].name, QStringLiteral("me"));
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_EQ(seen[1].name, QStringLiteral("Server Me"));
    EXPECT_EQ(seen[1].about, QStringLiteral("hi"));

    // This answers the read that follows the rename.
    http->onceJson("GET", kProfile, {{"displayname", "Renamed"}});
    wait(profile().setDisplayName(QStringLiteral(" Renamed ")));
    EXPECT_EQ(puts(kProfile + QStringLiteral("/displayname")).back(), json({{"displayname", "Renamed"}}));
    // There is no wait for the feed here. The rename finishes after the new profile has been read
    // and passed on, so the last value must already be the new one.
    EXPECT_EQ(seen.back().name, QStringLiteral("Renamed")) << "done only once read again";
}

TEST_F(ProfileTest, AFailedRefreshKeepsTheStoredProfile) {
    http->onceJson("GET", kProfile, {{"displayname", "Kept"}});
    Told<UserProfile> seen;
    auto feed = profile().watchOwnProfile();
    auto sub = feed->listen(seen.listener());
    ASSERT_TRUE(seen.waitFor(2));
    // Two failures are lined up so that a second read would fail as well, and not fall through to
    // the lasting answer "Me".
    http->onceJson("GET", kProfile, {{"errcode", "M_UNKNOWN"}, {"error", "down"}}, 500);
    http->onceJson("GET", kProfile, {{"errcode", "M_UNKNOWN"}, {"error", "down"}}, 500);
    // The wait does not throw: the name itself was written, and the failed read afterwards is not
    // the caller's error.
    wait(profile().setDisplayName(QStringLiteral("x")));
    // No further value is sent, so the watchers go on showing "Kept".
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.back().name, QStringLiteral("Kept"));
}

TEST_F(ProfileTest, DevicesAreListedAndTheOwnDeviceCannotBeEnded) {
    // The entry without an id is dropped, which leaves two. DEV1 is the device logged in here and
    // moves to the front, although OTHER was seen later.
    http->onJson("GET", kDevices, {{"devices", json::array({{{"device_id", "OTHER"}, {"last_seen_ts", 9000}},
                                                             {{"device_id", "DEV1"}, {"display_name", "This Mac"}, {"last_seen_ts", 100}},
                                                             {{"display_name", "no id"}}})}});
    const auto devices = wait(profile().getDevices());
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].deviceId, QStringLiteral("DEV1"));
    EXPECT_TRUE(devices[0].isCurrent);
    EXPECT_EQ(devices[0].displayName, QStringLiteral("This Mac"));
    // A device without a name gives an empty text.
    EXPECT_EQ(devices[1].displayName, QString());

    try {
        // The own device is refused with notAllowed, and the message tells this refusal from
        // others with the same code.
        wait(profile().endDevice(QStringLiteral("DEV1")));
        FAIL() << "ended the own device";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::notAllowed);
        EXPECT_EQ(e.message(), std::optional<QString>(QStringLiteral("own device")));
    }
    // The result says whether the device is gone from the list: OTHER is still in it, so false;
    // GONE is not, so true.
    EXPECT_FALSE(wait(profile().endDevice(QStringLiteral("OTHER")))) << "still listed";
    EXPECT_TRUE(wait(profile().endDevice(QStringLiteral("GONE"))));

    http->onJson("PUT", QStringLiteral("/_matrix/client/v3/devices/OTHER"), json::object());
    // The name is trimmed like the other texts: "  Phone " is sent as "Phone".
    wait(profile().renameDevice(QStringLiteral("OTHER"), QStringLiteral("  Phone ")));
    EXPECT_EQ(json::parse(http->requestsTo("PUT", QStringLiteral("/_matrix/client/v3/devices/OTHER")).back().body.toStdString()),
              json({{"display_name", "Phone"}}));
}

TEST_F(ProfileTest, PresenceIsReportedOnlyWhenTheStateChanges) {
    http->onJson("PUT", kPresence, json::object());
    // Collects the states sent to the presence endpoint, apart from the one the sync requests
    // carry.
    const auto reports = [&] {
        std::vector<std::string> out;
        for (const auto& r : http->requestsTo("PUT", kPresence)) out.push_back(json::parse(r.body.toStdString())["presence"]);
        return out;
    };
    wait(profile().setActive(false));
    EXPECT_EQ(client->syncPresence(), std::optional<QString>(QStringLiteral("offline")));
    // Answers the sync that was already waiting. The next sync request is the first that can carry
    // the new state.
    sync(syncAnswer());
    const auto held = [&] { return http->heldCount("GET", kSyncPath) > 0; };
    // The next sync may wait on a timer, so the fixture's clock is moved on in steps of 100 ms
    // until the request is held, for at most 100 steps, which is 10 seconds of its time.
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(settle());
        if (held()) break;
        clock->advance(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(held());
    EXPECT_EQ(QUrlQuery(http->requestsTo("GET", kSyncPath).back().url).queryItemValue(QStringLiteral("set_presence")),
              QStringLiteral("offline")) << "the sync loop sends it";
    // The state is already inactive, so this adds no report.
    wait(profile().setActive(false));
    wait(profile().setActive(true));
    // No value leaves set_presence out of the sync, which Matrix takes as online.
    EXPECT_EQ(client->syncPresence(), std::nullopt);
    wait(profile().setActive(true));
    EXPECT_EQ(reports(), (std::vector<std::string>{"offline", "online"}));
    // Turning sharing off is reported at once as offline, the third report, though the user is
    // active.
    wait(profile().setPresenceSharing(false));
    EXPECT_EQ(client->syncPresence(), std::optional<QString>(QStringLiteral("offline")));
    // With sharing off, both changes of activity are still reported, but each as offline. They are
    // the fourth and fifth entries.
    wait(profile().setActive(false));
    wait(profile().setActive(true));
    EXPECT_EQ(reports(), (std::vector<std::string>{"offline", "online", "offline", "offline", "offline"}))
        << "sharing off stays offline";
}

TEST_F(ProfileTest, AGhostOrSharingOffIsWatchedAsOneNull) {
    // Watches until nothing is left to do and returns what came. The feed and the subscription end
    // with the lambda, so the second watch starts fresh.
    const auto watch = [&](const QString& id) {
        std::vector<std::optional<UserPresence>> seen;
        auto feed = profile().watchPresence(id);
        auto sub = feed->listen([&](const std::optional<UserPresence>& p) { seen.push_back(p); });
        // Expected and not asserted, because an assertion returns without a value and this lambda
        // has to return one.
        EXPECT_TRUE(runUntilIdle());
        return seen;
    };
    // The id has the form of a bridged user. Such a user gets a single null, so the watcher is not
    // left waiting, and the server is not asked.
    const auto ghost = watch(QStringLiteral("@telegram=_12345:hs.test"));
    ASSERT_EQ(ghost.size(), 1u);
    EXPECT_EQ(ghost[0], std::nullopt);
    EXPECT_TRUE(http->requestsTo("GET", QStringLiteral("/_matrix/client/v3/presence/*")).empty());

    // With sharing off, an ordinary user also reads as a single null.
    wait(profile().setPresenceSharing(false));
    const auto off = watch(QStringLiteral("@ann:hs.test"));
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0], std::nullopt);
}

TEST_F(ProfileTest, APresenceIsReadThenFollowedThroughTheSyncs) {
    const QString ann = QStringLiteral("@ann:hs.test");
    // The first value comes from this one read; later ones come from the syncs.
    http->onceJson("GET", QStringLiteral("/_matrix/client/v3/presence/%40ann%3Ahs.test/status"), {{"presence", "offline"}, {"last_active_ago", 1000}});
    Told<std::optional<UserPresence>> seen;
    auto feed = profile().watchPresence(ann);
    auto sub = feed->listen(seen.listener());
    ASSERT_TRUE(seen.waitForAny());
    ASSERT_TRUE(seen[0].has_value());
    EXPECT_FALSE(seen[0]->online);
    // The sync carries Bob's change before Ann's. A feed that did not look at the sender would
    // give three values, not two.
    sync(syncAnswer(json::object(), {{"presence", {{"events", {{{"type", "m.presence"}, {"sender", "@bob:hs.test"}, {"content", {{"presence", "online"}}}},
                                                                {{"type", "m.presence"}, {"sender", ann.toStdString()}, {"content", {{"presence", "online"}}}}}}}}}));
    ASSERT_EQ(seen.size(), 2u) << "only this user's change";
    EXPECT_EQ(seen[1], std::optional<UserPresence>(UserPresence::onlineNow()));
}

TEST_F(ProfileTest, TheStoredProfileStandsInWhenTheServerCannotAnswer) {
    const QString bea = QStringLiteral("@bea:hs.test");
    const QString beaProfile = QStringLiteral("/_matrix/client/v3/profile/%40bea%3Ahs.test");
    // This room stores Bea as a member with a name and a picture, the copy used when the server
    // cannot be reached.
    applyRooms(rooms({joinedRoom(QStringLiteral("!old:hs.test"),
                                 json::array({memberEvent(kMe), memberEvent(bea, QStringLiteral("join"),
                                                                            {{"displayname", "Bea"}, {"avatar_url", "mxc://hs.test/bea"}})}))}));
    struct Case {
        const char* name;
        QString userId;
        std::optional<json> answer;  // none: no answer at all
        std::optional<QString> shown;
        std::optional<ChatError> error;
    };
    // The server's answer wins over the stored member: "Bea Server", not "Bea". With no answer the
    // stored member is used, and the network error reaches the caller when there is no such
    // member.
    const std::vector<Case> cases = {
        {"the server answers", bea, json{{"displayname", "Bea Server"}}, QStringLiteral("Bea Server"), std::nullopt},
        {"no answer: the rooms' stored member", bea, std::nullopt, QStringLiteral("Bea"), std::nullopt},
        {"no answer and nobody stored", QStringLiteral("@nobody:hs.test"), std::nullopt, std::nullopt, ChatError::network},
    };
    for (const auto& c : cases) {
        const QString path = c.userId == bea ? beaProfile : QStringLiteral("/_matrix/client/v3/profile/%40nobody%3Ahs.test");
        // The failure is a network exception, not an error status: the server has said nothing
        // about the user.
        if (c.answer) http->onceJson("GET", path, *c.answer);
        else http->onceError("GET", path, mx::MatrixException::network(QStringLiteral("unreachable")));
        try {
            const UserProfile profile = wait(service->profile().getProfile(c.userId));
            EXPECT_EQ(std::optional<QString>(profile.name), c.shown) << c.name;
            // The stored copy has to bring the picture along with the name.
            if (c.shown == QStringLiteral("Bea")) {
                EXPECT_EQ(profile.avatar, std::optional<QString>(QStringLiteral("mxc://hs.test/bea")));
            }
            // Reaching this line means no exception came, so a case that expects one fails here.
            EXPECT_FALSE(c.error) << c.name;
        } catch (const ChatException& e) {
            // A case that expects a profile has no error set, so an exception fails it here.
            EXPECT_EQ(std::optional<ChatError>(e.error()), c.error) << c.name;
        }
    }
}

class ProfileDirectoryTest : public ServiceFixture {
protected:
    void SetUp() override {
        // The host is set before start(), so the service is started with the directory already
        // known.
        chatHost = QUrl(QStringLiteral("https://chat.test"));
        start();
        login();
        http->onJson("GET", kDevices, {{"devices", json::array({{{"device_id", "OTHER"}}, {{"device_id", "DEV1"}}})}});
    }
};

TEST_F(ProfileDirectoryTest, TheDirectoryEndsADeviceAndTheListDecidesWhenItCannot) {
    const QString route = QStringLiteral("/api/v1/me/devices/");
    struct Case {
        const char* name;
        QString deviceId;
        int status;
        // No value means that the call throws instead of answering.
        std::optional<bool> ended;
        bool listed;  // the device list was read
    };
    // A 200 settles it, and the list is not read. On 405 and 404 the list decides: OTHER is still
    // in it, so false; GONE is not, so true. A 502 is a failure of the directory itself and is
    // thrown, without turning to the list.
    const std::vector<Case> cases = {
        {"ended", QStringLiteral("OTHER"), 200, true, false},
        {"no route, still listed", QStringLiteral("OTHER"), 405, false, true},
        {"no such device, gone from the list", QStringLiteral("GONE"), 404, true, true},
        {"the directory fails", QStringLiteral("OTHER"), 502, std::nullopt, false},
    };
    for (const auto& c : cases) {
        http->onceJson("DELETE", route + c.deviceId, json::object(), c.status);
        // Taken before the call, so that a larger count afterwards shows the list was read for
        // this case.
        const auto lists = http->requestsTo("GET", kDevices).size();
        try {
            EXPECT_EQ(std::optional<bool>(wait(service->profile().endDevice(c.deviceId))), c.ended) << c.name;
        } catch (const ChatException& e) {
            // An exception is right just for the case with no result. It must be a network error
            // whose message names the directory as its source.
            EXPECT_FALSE(c.ended) << c.name;
            EXPECT_EQ(e.error(), ChatError::network) << c.name;
            EXPECT_TRUE(e.message()->startsWith(QStringLiteral("directory:"))) << c.name;
        }
        EXPECT_EQ(http->requestsTo("GET", kDevices).size() > lists, c.listed) << c.name;
    }
    // The directory request carries a bearer token in its Authorization header.
    EXPECT_EQ(http->requestsTo("DELETE", route + QStringLiteral("*")).back().header("Authorization").startsWith("Bearer "), true);
}

} // namespace
} // namespace tolm::test
