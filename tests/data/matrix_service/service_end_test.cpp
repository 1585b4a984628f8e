// Work of the chat service that waits on the server while the service ends:
// the waiter wakes with TaskCancelled once the answer comes, and the gone
// service asks nothing more of the server (the client lives on, so every
// answer still arrives).

#include "service_fixture.h"

#include "matrix_client/store_worker.h"

#include "base/task_scope.h"
#include "content/stickers.h"
#include "data/chat_exception.h"

#include <QFile>

namespace tolm::test::service_end_cases {
namespace {

using nlohmann::json;

// The user id is percent-encoded ("@" as %40, ":" as %3A), as in the request paths it is compared
// with. This is a prefix, not a pattern: the type of the data is added to it, as in the two
// constants below.
const QString kAccountData = QStringLiteral("/_matrix/client/v3/user/%40me%3Ahs.test/account_data/");
const QString kSavedData = kAccountData + QStringLiteral("com.vantor.saved_messages");
const QString kDirectData = kAccountData + QStringLiteral("m.direct");
const QString kCreate = QStringLiteral("/_matrix/client/v3/createRoom");
const QString kRooms = QStringLiteral("/_matrix/client/v3/rooms/*");
const QString kJoined = QStringLiteral("/_matrix/client/v3/joined_rooms");
const QString kBob = QStringLiteral("@bob:hs.test");
const QString kRoom = QStringLiteral("!r:hs.test");
const QString kRoomPath = QStringLiteral("/_matrix/client/v3/rooms/%21r%3Ahs.test/");
const QString kRoomData = QStringLiteral("/_matrix/client/v3/user/%40me%3Ahs.test/rooms/*");
const QString kUpload = QStringLiteral("/_matrix/media/v3/upload");
const QString kOwnProfile = QStringLiteral("/_matrix/client/v3/profile/%40me%3Ahs.test");

// A request to look for. The path may end in *, as the fake server's patterns do, and then stands
// for all requests below it.
struct Route {
    QByteArray method;
    QString path;
};

// Needed ahead of its definition, since the two types refer to each other: the steps of an EndCase
// take the fixture, and the fixture takes an EndCase as its parameter.
class ServiceEndTest;

struct EndCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    // Scripts the server's answers.
    std::function<void(FakeHttpClient&)> script;
    // Brings the account to where the work starts; runs after login.
    std::function<void(ServiceEndTest&)> prepare;
    // Starts the work.
    std::function<QCoro::Task<>(ServiceEndTest&)> start;
    // The answer the service ends during.
    Route held;
    // Requests the work makes before the held one, each this often; after
    // the service ends the counts stay.
    std::vector<std::pair<Route, std::size_t>> asked;
    // Requests only the rest of the work would make.
    std::vector<Route> never;
    // The work has reached the held answer (by default: it was asked).
    std::function<bool(FakeHttpClient&)> reached = {};
};

class ServiceEndTest : public ServiceFixture, public ::testing::WithParamInterface<EndCase> {
public:
    // Public, like the helpers below, because the steps in kCases are plain lambdas outside the
    // class.
    MatrixChatService& chat() { return *service; }
    // A small document to send.
    OutgoingFile note() {
        const QString path = dir.file(QStringLiteral("note.txt"));
        QFile f(path);
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value. The file
        // is closed, and with that written out, when f goes out of scope at the return.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a note");
        OutgoingFile file;
        file.path = path;
        file.asDocument = true;
        return file;
    }
    // A real sync: the session's upkeep after it starts.
    void syncNow() { sync(syncAnswer()); }
    // Leaves "$m1" as the one message known locally. The cases that use "$far" rely on its absence
    // here: it forces them to ask the server for the event.
    void joinRoom() {
        applyRooms(rooms({joinedRoom(kRoom, json::array({memberEvent(kMe), memberEvent(kBob)}),
                                     json::array({message(QStringLiteral("$m1"), kBob, "hello")}))}));
    }

protected:
    void SetUp() override {
        start();
        login();
    }
};

void notFound(FakeHttpClient& http, const QString& path) {
    http.onJson("GET", path, {{"errcode", "M_NOT_FOUND"}, {"error", "none"}}, 404);
}

// For cases that need no preparation. The test calls prepare without checking it, and calling an
// empty std::function would throw.
void nothing(ServiceEndTest&) {}

// Each row stops one piece of work at one answer. The rows copy the path constants while the
// program starts, so these have to be defined above the table in this file. A row without its own
// reached leaves it empty, and the test then goes by the held request alone.
const EndCase kCases[] = {
    {"TheSavedChatsAccountDataWrite",
     [](FakeHttpClient& http) {
         // No saved-messages chat is recorded yet, so the work goes through read, creation and
         // write. The write is held, so the read and the creation must each have been asked once
         // by then and not again later.
         notFound(http, kSavedData);
         http.onJson("POST", kCreate, {{"room_id", "!saved:hs.test"}});
         http.onJson("PUT", kSavedData, json::object());
     },
     // A real sync starts the look for the saved-messages chat.
     [](ServiceEndTest& rig) { rig.syncNow(); },
     [](ServiceEndTest& rig) -> QCoro::Task<> { co_await rig.chat().chatList().openSavedMessages(); },
     {"PUT", kSavedData},
     {{{"GET", kSavedData}, 1}, {{"POST", kCreate}, 1}},
     {{"POST", kRooms}, {"GET", kJoined}}},
    {"TheSavedChatsCreation",
     [](FakeHttpClient& http) {
         // The same chain as above, stopped one step earlier. The answer brings the new room's id
         // after the service has gone, so the write that would record it must not follow.
         notFound(http, kSavedData);
         http.onJson("POST", kCreate, {{"room_id", "!saved:hs.test"}});
     },
     [](ServiceEndTest& rig) { rig.syncNow(); },
     [](ServiceEndTest& rig) -> QCoro::Task<> { co_await rig.chat().chatList().openSavedMessages(); },
     {"POST", kCreate},
     {{{"GET", kSavedData}, 1}},
     {{"PUT", kSavedData}}},
    {"ADirectChatsCreation",
     [](FakeHttpClient& http) {
         http.onJson("GET", QStringLiteral("/_matrix/client/v3/profile/*"), {{"displayname", "Bob"}});
         http.onJson("POST", kCreate, {{"room_id", "!dm:hs.test"}});
         // Neither the read nor the write of this data may be asked: both come after the creation,
         // at which this case stops.
         notFound(http, kDirectData);
         http.onJson("PUT", kDirectData, json::object());
     },
     nothing,
     [](ServiceEndTest& rig) -> QCoro::Task<> { co_await rig.chat().chatList().startDirectChat(kBob); },
     {"POST", kCreate},
     {},
     {{"GET", kDirectData}, {"PUT", kDirectData}}},
    {"ADirectChatsAccountDataRead",
     [](FakeHttpClient& http) {
         http.onJson("GET", QStringLiteral("/_matrix/client/v3/profile/*"), {{"displayname", "Bob"}});
         http.onJson("POST", kCreate, {{"room_id", "!dm:hs.test"}});
         // The account data is one object for all direct chats, here already with an entry for
         // somebody else. It has to be read before it can be written, so ending during the read
         // must leave the write unasked.
         http.onJson("GET", kDirectData, {{"@carol:hs.test", {"!old:hs.test"}}});
         http.onJson("PUT", kDirectData, json::object());
     },
     nothing,
     [](ServiceEndTest& rig) -> QCoro::Task<> { co_await rig.chat().chatList().startDirectChat(kBob); },
     {"GET", kDirectData},
     {{{"POST", kCreate}, 1}},
     {{"PUT", kDirectData}}},
    {"HidingAMessage",
     [](FakeHttpClient& http) {
         // The write is the only request of this work and also its last, so both lists stay empty.
         // What is left to check is that the waiter wakes and that the write is not repeated.
         http.onJson("PUT", kRoomData,
                     json::object());
     },
     [](ServiceEndTest& rig) { rig.joinRoom(); },
     [](ServiceEndTest& rig) -> QCoro::Task<> {
         co_await rig.chat().timeline().hideMessage(kRoom, QStringLiteral("$m1"));
     },
     {"PUT", kRoomData},
     {},
     {}},
    {"AReactionToAMessageLookedUpOnTheServer",
     [](FakeHttpClient& http) {
         http.onJson("GET", kRoomPath + QStringLiteral("event/*"),
                     message(QStringLiteral("$far"), kBob, "long ago"));
         // Scripted though it must not be asked for: work that wrongly went on would get a proper
         // answer, and the request would show up in the check at the end.
         http.onJson("PUT", kRoomPath + QStringLiteral("send/*"), {{"event_id", "$sent"}});
     },
     [](ServiceEndTest& rig) { rig.joinRoom(); },
     [](ServiceEndTest& rig) -> QCoro::Task<> {
         co_await rig.chat().timeline().toggleReaction(kRoom, QStringLiteral("$far"), QStringLiteral("👍"));
     },
     {"GET", kRoomPath + QStringLiteral("event/*")},
     {},
     {{"PUT", kRoomPath + QStringLiteral("send/*")}}},
    {"ANameChangeWaitingForTheRunningProfileReadUnderAddressSanitizer",
     [](FakeHttpClient& http) {
         http.onJson("GET", kOwnProfile, {{"displayname", "Me"}});
         http.onJson("PUT", kOwnProfile + QStringLiteral("/displayname"), json::object());
     },
     nothing,
     // The feed starts a profile read; the name change then waits for it.
     [](ServiceEndTest& rig) -> QCoro::Task<> {
         // The feed is dropped at once, but the profile read it started stays under way. That read
         // already satisfies the wait for a held request, before the name change has done
         // anything, so this case has its own reached: it looks for the one write of the name.
         auto feed = rig.chat().profile().watchOwnProfile();
         feed.reset();
         co_await rig.chat().profile().setDisplayName(QStringLiteral("New"));
     },
     {"GET", kOwnProfile},
     {{{"PUT", kOwnProfile + QStringLiteral("/displayname")}, 1}},
     {},
     [](FakeHttpClient& http) { return http.requestsTo("PUT", kOwnProfile + QStringLiteral("/displayname")).size() == 1; }},
    {"AFileReplyingToAMessageLookedUpOnTheServer",
     [](FakeHttpClient& http) {
         // The limit is in bytes: 104857600 is 100 MiB, far above the six bytes of the note, so
         // its size cannot stop the send.
         http.onJson("GET", QStringLiteral("/_matrix/client/v1/media/config"), {{"m.upload.size", 104857600}});
         http.onJson("GET", kRoomPath + QStringLiteral("event/*"), message(QStringLiteral("$far"), kBob, "long ago"));
         // The message replied to is looked up before the upload, so with the lookup held not even
         // the file may go to the server.
         http.onJson("POST", kUpload, {{"content_uri", "mxc://hs.test/note"}});
         http.onJson("PUT", kRoomPath + QStringLiteral("send/*"), {{"event_id", "$sent"}});
     },
     [](ServiceEndTest& rig) { rig.joinRoom(); },
     [](ServiceEndTest& rig) -> QCoro::Task<> {
         co_await rig.chat().media().sendFile(kRoom, rig.note(), QStringLiteral("$far"));
     },
     {"GET", kRoomPath + QStringLiteral("event/*")},
     {},
     {{"POST", kUpload}, {"PUT", kRoomPath + QStringLiteral("send/*")}}},
    {"AFileUpload",
     [](FakeHttpClient& http) {
         http.onJson("GET", QStringLiteral("/_matrix/client/v1/media/config"), {{"m.upload.size", 104857600}});
         http.onJson("POST", kUpload, {{"content_uri", "mxc://hs.test/note"}});
         // May be asked even after the service has ended, as the client's outbox carries on, which
         // is why this case does not list it among the requests that must not come.
         http.onJson("PUT", kRoomPath + QStringLiteral("send/*"), {{"event_id", "$sent"}});
     },
     [](ServiceEndTest& rig) { rig.joinRoom(); },
     // The client's own send goes on (its outbox owns it); the service's part of it ends.
     [](ServiceEndTest& rig) -> QCoro::Task<> { co_await rig.chat().media().sendFile(kRoom, rig.note()); },
     {"POST", kUpload},
     {},
     {}},
    {"ATextReplyingToAMessageLookedUpOnTheServer",
     [](FakeHttpClient& http) {
         http.onJson("GET", kRoomPath + QStringLiteral("event/*"), message(QStringLiteral("$far"), kBob, "long ago"));
         http.onJson("PUT", kRoomPath + QStringLiteral("send/*"), {{"event_id", "$sent"}});
     },
     [](ServiceEndTest& rig) { rig.joinRoom(); },
     [](ServiceEndTest& rig) -> QCoro::Task<> {
         SendTextOptions options;
         // This id is what makes a plain text depend on the server: the message it names is not in
         // the room's local history.
         options.replyToId = QStringLiteral("$far");
         co_await rig.chat().timeline().sendText(kRoom, QStringLiteral("yes"), options);
     },
     {"GET", kRoomPath + QStringLiteral("event/*")},
     {},
     {{"PUT", kRoomPath + QStringLiteral("send/*")}}},
    {"AMessageForwardedAfterAServerLookUp",
     [](FakeHttpClient& http) {
         http.onJson("GET", kRoomPath + QStringLiteral("event/*"), message(QStringLiteral("$far"), kBob, "long ago"));
         http.onJson("PUT", kRoomPath + QStringLiteral("send/*"), {{"event_id", "$sent"}});
     },
     [](ServiceEndTest& rig) { rig.joinRoom(); },
     [](ServiceEndTest& rig) -> QCoro::Task<> {
         // Source and target are the same room, so the one send pattern also covers the forwarded
         // copy.
         co_await rig.chat().timeline().forwardMessage(kRoom, QStringLiteral("$far"), kRoom);
     },
     {"GET", kRoomPath + QStringLiteral("event/*")},
     {},
     {{"PUT", kRoomPath + QStringLiteral("send/*")}}},
    {"TheReadersOfAMessageLookedUpOnTheServer",
     [](FakeHttpClient& http) {
         // Nothing is sent after this lookup, so the case rests on the waiter's end and on the
         // lookup being asked just once.
         http.onJson("GET", kRoomPath + QStringLiteral("event/*"), message(QStringLiteral("$far"), kBob, "long ago"));
     },
     [](ServiceEndTest& rig) { rig.joinRoom(); },
     [](ServiceEndTest& rig) -> QCoro::Task<> {
         co_await rig.chat().timeline().readers(kRoom, QStringLiteral("$far"));
     },
     {"GET", kRoomPath + QStringLiteral("event/*")},
     {},
     {}},
    {"AStickerReplyingToAMessageLookedUpOnTheServer",
     [](FakeHttpClient& http) {
         http.onJson("GET", kRoomPath + QStringLiteral("event/*"), message(QStringLiteral("$far"), kBob, "long ago"));
         http.onJson("PUT", kRoomPath + QStringLiteral("send/*"), {{"event_id", "$sent"}});
     },
     [](ServiceEndTest& rig) { rig.joinRoom(); },
     [](ServiceEndTest& rig) -> QCoro::Task<> {
         Sticker sticker;
         sticker.id = QStringLiteral("s1");
         // The picture already has its address on the media server, so the send is the only
         // request that could follow the lookup.
         sticker.mxc = QStringLiteral("mxc://hs.test/s1");
         sticker.emoji = QStringLiteral("🙂");
         co_await rig.chat().stickers().sendSticker(kRoom, sticker, QStringLiteral("$far"));
     },
     {"GET", kRoomPath + QStringLiteral("event/*")},
     {},
     {{"PUT", kRoomPath + QStringLiteral("send/*")}}},
};

TEST_P(ServiceEndTest, TheWaiterEndsAndTheGoneServiceAsksNothingMore) {
    const EndCase& c = GetParam();
    // The answers have to be there before prepare, which may itself start a sync and requests. The
    // hold is set before the work starts, so that the work cannot run past the point where it
    // should stop.
    c.script(*http);
    c.prepare(*this);
    http->hold(c.held.method, c.held.path);
    bool ended = false;
    bool cancelled = false;
    std::optional<ChatError> failed;
    // The lambda captures nothing and takes all as parameters: the lambda object is gone after
    // this statement, whereas parameters live in the coroutine's frame. The flags are references
    // to the test's locals. An exception of another kind skips the last line, so ended stays false
    // and the test fails.
    auto waiter = [](QCoro::Task<> work, bool& end, bool& cancel, std::optional<ChatError>& failure) -> QCoro::Task<> {
        try {
            co_await std::move(work);
        } catch (const TaskCancelled&) {
            cancel = true;
        } catch (const ChatException& e) {
            failure = e.error();
        }
        end = true;
    }(c.start(*this), ended, cancelled, failed);
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount(c.held.method, c.held.path) == 1; }, 3000))
        << "the work never reached the held answer";
    if (c.reached) {
        ASSERT_TRUE(settle());
        ASSERT_TRUE(c.reached(*http)) << "the work never got that far";
        // The last answer is handled on a later turn.
        EXPECT_TRUE(runUntilIdle());
    }
    // Work that was already over would make the rest of the test prove nothing.
    EXPECT_FALSE(ended);

    // The order is the point of the test: the service goes while the work is suspended, and only
    // then does the answer arrive and wake it.
    service.reset();
    http->release(c.held.method, c.held.path);
    // The gone service's parts are gone too: only the store is left to wait for.
    EXPECT_TRUE(runUntilIdleWith([this] { client->store().drain(); }));
    EXPECT_TRUE(ended) << "the waiter waits for ever";
    // Either way of failing will do, TaskCancelled or a ChatException with whatever error; only a
    // normal return is wrong.
    EXPECT_TRUE(cancelled || failed) << "the work claimed success for a gone service";
    // Time passes for whatever waits on the clock.
    for (int i = 0; i < 30; ++i) {
        // Thirty steps of 100 ms make 3 s in all. Running until idle after each one lets work
        // woken by a timer set its next timer before the clock moves on.
        clock->advance(std::chrono::milliseconds(100));
        EXPECT_TRUE(runUntilIdle());
    }
    // A second request here would be a retry made after the service had ended.
    EXPECT_EQ(http->requestsTo(c.held.method, c.held.path).size(), 1u);
    // The counts cover the whole test, so they catch both a step left out before the held answer
    // and one repeated after the end.
    for (const auto& [route, times] : c.asked)
        EXPECT_EQ(http->requestsTo(route.method, route.path).size(), times)
            << route.method.constData() << " " << route.path.toStdString();
    for (const auto& route : c.never)
        EXPECT_TRUE(http->requestsTo(route.method, route.path).empty())
            << route.method.constData() << " " << route.path.toStdString() << " asked for a gone service";
}

// The generator puts the row's name in place of an index, so a failing run ends in, say,
// /AFileUpload.
INSTANTIATE_TEST_SUITE_P(Works, ServiceEndTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EndCase>& one) { return std::string(one.param.name); });

} // namespace
} // namespace tolm::test::service_end_cases
