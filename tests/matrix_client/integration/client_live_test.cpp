// The Matrix client layer against the real test home server: JWT login,
// sync, rooms, messages with replies, edits, reactions and redactions seen by
// a second user, receipts, account data, and a restart on the same store.
#include "matrix_client/wait.h"
#include "support/homeserver.h"
#include "support/temp_home.h"

#include "matrix_client/client.h"
#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/secret_store.h"
#include "matrix_client/timeline.h"

#include <QCoroSignal>
#include <gtest/gtest.h>

using namespace tolm::mx;
using tolm::mx::test::spinUntil;
using tolm::mx::test::wait;
using tolm::test::Homeserver;
using tolm::test::HomeserverTest;
using tolm::test::HomeserverLogin;
using tolm::test::HomeserverUser;
using tolm::test::TempDir;
using nlohmann::json;

namespace {

// This limit applies to one spinUntil call and not to a whole test, so a test with several waits
// may run longer than 30 seconds.
constexpr int kPatienceMs = 30000;

// Forwards to the real client; requests it is told to hold never leave.
class HoldingHttp final : public HttpClient {
public:
    explicit HoldingHttp(std::shared_ptr<HttpClient> inner) : inner_(std::move(inner)) {}
    // Empty by default, in which case every request is forwarded. It is looked up at send time, so
    // a test can set it while a client is already running.
    std::function<bool(const HttpRequest&)> holdIf;
    // Requests are recorded before the hold is decided, so held ones are listed here too.
    std::vector<HttpRequest> seen;
    // Counts the requests stopped so far. A test waits on it to know that a send has got as far as
    // the HTTP layer.
    int held = 0;

    QCoro::Task<HttpResponse> send(HttpRequest request) override {
        // This has to be a copy, because the request itself is moved into the inner client further
        // down.
        seen.push_back(request);
        if (holdIf && holdIf(request)) {
            ++held;
            QObject never;
            // Nothing renames this local object, so the signal does not fire and the coroutine
            // stays suspended here without ever reaching the inner client.
            co_await qCoro(&never, &QObject::objectNameChanged);
        }
        // The local copy lives in the coroutine frame and keeps the inner client alive until the
        // reply arrives, even if this object is dropped meanwhile.
        auto inner = inner_;
        co_return co_await inner->send(std::move(request));
    }

private:
    std::shared_ptr<HttpClient> inner_;
};

// Matches the Matrix endpoint for sending room events. Redactions and state events use other
// paths. The restart test uses it both to hold requests and to count them.
bool isSend(const HttpRequest& r) {
    return r.method == "PUT" && r.url.path().contains(QStringLiteral("/send/"));
}

class ClientLiveTest : public HomeserverTest {
protected:
    // Members are destroyed in reverse order: the client goes first, then its HTTP layer, then the
    // directory with the database. Keep the client last, or the files could vanish under a live
    // client.
    struct Account {
        QString localpart;
        std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
        std::shared_ptr<HoldingHttp> http = std::make_shared<HoldingHttp>(std::make_shared<QtHttpClient>());
        std::unique_ptr<Client> client;
    };

    // Every path comes from the account's own directory, so a second call for the same account
    // opens the same store. The HTTP client is read from the account at call time.
    std::unique_ptr<Client> makeClient(Account& a) {
        ClientOptions o;
        o.databasePath = a.dir->file(QStringLiteral("matrix.sqlite"));
        o.outboxDir = a.dir->file(QStringLiteral("cache/outbox"));
        o.http = a.http;
        o.secrets = std::make_shared<FileSecretStore>(a.dir->file(QStringLiteral("secrets")));
        return std::make_unique<Client>(o);
    }

    // The steps depend on their order: loginWithJwt is given no address, so checkHomeserver has to
    // name the server first. The localpart is unique, so accounts left by earlier tests do not
    // interfere.
    Account signIn(const QString& prefix) {
        Account a;
        a.localpart = Homeserver::uniqueLocalpart(prefix);
        a.client = makeClient(a);
        wait(a.client->init());
        const auto facts = wait(a.client->checkHomeserver(hs().baseUrl()));
        EXPECT_FALSE(facts["versions"].empty());
        wait(a.client->loginWithJwt(QString::fromLatin1(hs().mintJwt(a.localpart)),
                                    QStringLiteral("Tolm by Vantor Mac")));
        return a;
    }

    // A timeout records a failure but does not end the test, and the result is whatever room()
    // gives then, which may be null.
    RoomPtr joinedRoom(Client& c, const QString& roomId) {
        EXPECT_TRUE(spinUntil([&] {
            auto r = c.room(roomId);
            return r && r->membership() == Membership::join;
        }, kPatienceMs)) << roomId.toStdString();
        return c.room(roomId);
    }

    // A room of alice's that bob has joined; both clients know it.
    QString sharedRoom(Account& alice, Account& bob) {
        const QString roomId = wait(alice.client->createRoom(
            {{"name", "Live room"}, {"preset", "private_chat"}, {"invite", {bob.client->userId().toStdString()}}}));
        EXPECT_TRUE(roomId.startsWith(QLatin1Char('!')));
        joinedRoom(*alice.client, roomId);
        // The invite reaches Bob through his own sync some time after createRoom has returned, so
        // it has to be waited for before its membership can be read.
        EXPECT_TRUE(spinUntil([&] { return bob.client->room(roomId) != nullptr; }, kPatienceMs));
        EXPECT_EQ(bob.client->room(roomId)->membership(), Membership::invite);
        wait(bob.client->joinRoom(roomId));
        // The finished join request is not enough for the tests. This waits until Bob's client
        // itself lists the room as joined.
        joinedRoom(*bob.client, roomId);
        return roomId;
    }
};

} // namespace

TEST_F(ClientLiveTest, JwtLoginAndSyncBringTheAccountsRooms) {
    Account alice = signIn(QStringLiteral("alice"));
    ASSERT_TRUE(alice.client->isLogged());
    EXPECT_EQ(alice.client->userId(), hs().userIdOf(alice.localpart));
    EXPECT_FALSE(alice.client->deviceId().isEmpty());
    // The token went to the header only.
    for (const auto& r : alice.http->seen) EXPECT_FALSE(r.url.toEncoded().contains("syt_"));

    // The room is made in a second session of the same user, outside the client under test, so
    // that client can learn of it only from the server.
    const HomeserverLogin other = hs().loginWithJwt(alice.localpart);
    const QString roomId = hs().createRoom(other, json{{"name", "Made elsewhere"}});
    auto room = joinedRoom(*alice.client, roomId);
    ASSERT_TRUE(room);
    EXPECT_EQ(room->displayName(), QStringLiteral("Made elsewhere"));
    EXPECT_FALSE(alice.client->prevBatch().isEmpty());
    EXPECT_TRUE(room->getState(QStringLiteral("m.room.create")));
}

TEST_F(ClientLiveTest, MessagesRepliesEditsReactionsAndRedactionsReachTheOtherUser) {
    Account alice = signIn(QStringLiteral("alice"));
    Account bob = signIn(QStringLiteral("bob"));
    const QString roomId = sharedRoom(alice, bob);
    auto aliceRoom = alice.client->room(roomId);
    auto bobRoom = bob.client->room(roomId);
    // Both timelines are obtained before the first send, so the checks below are about events
    // being added to timelines already in use.
    auto aliceLine = wait(aliceRoom->getTimeline());
    auto bobLine = wait(bobRoom->getTimeline());
    auto withBody = [](const std::shared_ptr<Timeline>& t, const QString& body) -> EventPtr {
        for (const auto& e : t->events())
            if (e->body() == body) return e;
        return nullptr;
    };

    // Text.
    const auto sent = wait(aliceRoom->sendTextEvent(QStringLiteral("hello bob")));
    // The event id is dereferenced by all the later steps, so the test must stop here if the send
    // gave none.
    ASSERT_TRUE(sent);
    ASSERT_TRUE(spinUntil([&] { return withBody(bobLine, QStringLiteral("hello bob")) != nullptr; }, kPatienceMs));
    auto original = bobLine->find(*sent);
    ASSERT_TRUE(original);
    EXPECT_EQ(original->senderId(), alice.client->userId());
    EXPECT_EQ(original->status(), SendState::synced);
    // Alice's echo turned into the synced event, once.
    ASSERT_TRUE(spinUntil([&] {
        auto e = aliceLine->find(*sent);
        return e && e->status() == SendState::synced;
    }, kPatienceMs));

    // Reply.
    const auto reply = wait(bobRoom->sendTextEvent(QStringLiteral("hi alice"), {}, original));
    ASSERT_TRUE(reply);
    ASSERT_TRUE(spinUntil([&] { return aliceLine->find(*reply) != nullptr; }, kPatienceMs));
    EXPECT_EQ(aliceLine->find(*reply)->inReplyTo(), *sent);

    // Edit.
    wait(aliceRoom->sendTextEvent(QStringLiteral("hello bob, edited"), {}, nullptr, *sent));
    // An edit does not take the place of the original in the timeline: the event is still found by
    // its first id, and getDisplayEvent leads to the new text.
    ASSERT_TRUE(spinUntil([&] {
        auto e = bobLine->find(*sent);
        return e && bobLine->getDisplayEvent(e)->body() == QStringLiteral("hello bob, edited");
    }, kPatienceMs));

    // Reaction.
    wait(bobRoom->sendReaction(*sent, QStringLiteral("👍")));
    ASSERT_TRUE(spinUntil([&] {
        // Reactions are events of their own that point at the message. Key and sender are both
        // compared, so a reaction by someone else would not satisfy the wait.
        const auto reactions = aliceLine->aggregatedEvents(*sent, QStringLiteral("m.annotation"));
        return std::any_of(reactions.begin(), reactions.end(), [&](const EventPtr& r) {
            return r->annotationKey() == QStringLiteral("👍") && r->senderId() == bob.client->userId();
        });
    }, kPatienceMs));

    // Redaction.
    wait(aliceRoom->redactEvent(*sent));
    ASSERT_TRUE(spinUntil([&] {
        auto e = bobLine->find(*sent);
        return e && e->redacted();
    }, kPatienceMs));
    EXPECT_TRUE(bobLine->find(*sent)->content().empty());
    // The earlier edit still exists on the server, but a redacted event must be displayed as
    // itself and not through its replacement.
    EXPECT_EQ(bobLine->getDisplayEvent(bobLine->find(*sent)), bobLine->find(*sent));
}

TEST_F(ClientLiveTest, ReceiptsAndTypingAreSeenByTheOtherUser) {
    Account alice = signIn(QStringLiteral("alice"));
    Account bob = signIn(QStringLiteral("bob"));
    const QString roomId = sharedRoom(alice, bob);
    auto aliceRoom = alice.client->room(roomId);
    auto bobRoom = bob.client->room(roomId);
    const auto sent = wait(aliceRoom->sendTextEvent(QStringLiteral("read me")));
    ASSERT_TRUE(sent);
    // Bob's client must hold the message before he marks it as read, otherwise the unread check
    // below would have nothing to report.
    ASSERT_TRUE(spinUntil([&] { return bobRoom->lastEvent() && bobRoom->lastEvent()->eventId() == *sent; }, kPatienceMs));
    EXPECT_TRUE(bobRoom->hasNewMessages());

    // The same id is passed twice, and the effect is looked for in two places: Alice sees a
    // receipt, while m.fully_read is private account data that only Bob's side receives.
    wait(bobRoom->setReadMarker(*sent, *sent, std::nullopt));
    // There is no spinUntil here: the unread state has to be cleared by the time setReadMarker
    // completes.
    EXPECT_FALSE(bobRoom->hasNewMessages());
    ASSERT_TRUE(spinUntil([&] {
        auto it = aliceRoom->receipts().global.find(bob.client->userId());
        return it != aliceRoom->receipts().global.end() && it->second.eventId == *sent;
    }, kPatienceMs));
    ASSERT_TRUE(spinUntil([&] {
        auto marker = bobRoom->accountData(QStringLiteral("m.fully_read"));
        return marker && marker->content().value("event_id", "") == sent->toStdString();
    }, kPatienceMs));

    // The typing notice runs for 30000 ms, as long as kPatienceMs, so it should not lapse while
    // Alice's side is still being polled.
    wait(bobRoom->setTyping(true, 30000));
    ASSERT_TRUE(spinUntil([&] {
        const auto typing = aliceRoom->typingUsers();
        return std::find(typing.begin(), typing.end(), bob.client->userId()) != typing.end();
    }, kPatienceMs));
}

TEST_F(ClientLiveTest, AccountDataMakesTheRoundTrip) {
    Account alice = signIn(QStringLiteral("alice"));
    const QString roomId = wait(alice.client->createRoom({{"name", "Notes"}}));
    auto room = joinedRoom(*alice.client, roomId);

    wait(alice.client->setAccountData(QStringLiteral("com.vantor.contacts"), {{"names", {{"@x:y", "X"}}}}));
    ASSERT_TRUE(spinUntil([&] {
        auto e = alice.client->accountData(QStringLiteral("com.vantor.contacts"));
        return e && e->content()["names"].value("@x:y", "") == "X";
    }, kPatienceMs));
    // The wait above reads the copy the client holds, whereas this asks for the data anew and
    // compares the same value.
    EXPECT_EQ(wait(alice.client->fetchAccountData(QStringLiteral("com.vantor.contacts")))["names"]["@x:y"], "X");

    // The value does not fit in 32 bits. The 0LL default below makes value() read it back as a
    // 64-bit integer.
    wait(room->setAccountData(QStringLiteral("com.vantor.mute"), {{"until", 4102444800000LL}}));
    ASSERT_TRUE(spinUntil([&] {
        auto e = room->accountData(QStringLiteral("com.vantor.mute"));
        return e && e->content().value("until", 0LL) == 4102444800000LL;
    }, kPatienceMs));

    // Account data that was never set is reported as an exception with the server's code and
    // status, not as an empty object.
    try {
        wait(alice.client->fetchAccountData(QStringLiteral("com.vantor.never_set")));
        ADD_FAILURE() << "no error for unset account data";
    } catch (const MatrixException& e) {
        EXPECT_EQ(e.errcode(), QStringLiteral("M_NOT_FOUND"));
        EXPECT_EQ(e.httpStatus(), 404);
    }
}

TEST_F(ClientLiveTest, ARestartRestoresTheSessionKeepsTheSyncPositionAndSendsTheQueue) {
    Account alice = signIn(QStringLiteral("alice"));
    // Bob has no client here. The server helper acts for him, so only Alice's requests pass
    // through HoldingHttp.
    const HomeserverUser bob = hs().registerUser(QStringLiteral("bob"));
    const QString roomId = wait(alice.client->createRoom(
        {{"name", "Restart"}, {"invite", {bob.userId.toStdString()}}}));
    hs().join(bob.login, roomId);
    auto room = joinedRoom(*alice.client, roomId);
    ASSERT_TRUE(spinUntil([&] { return room->joinedMemberCount() == 2; }, kPatienceMs));

    // A send that never leaves this run.
    alice.http->holdIf = isSend;
    // The task is not waited for, because it cannot finish while its PUT is held.
    auto abandoned = room->sendTextEvent(QStringLiteral("sent after the restart"));
    ASSERT_TRUE(spinUntil([&] { return alice.http->held == 1; }, kPatienceMs));
    ASSERT_EQ(room->lastEvent()->status(), SendState::sending);
    // The server has not given an event id yet, so the transaction id is what identifies this
    // message across the restart.
    const QString txid = room->lastEvent()->transactionId();
    // Nothing waits between this line and the reset, so the position noted here is the one the
    // next run has to start from.
    const QString since = alice.client->prevBatch();
    ASSERT_FALSE(since.isEmpty());
    const QString deviceId = alice.client->deviceId();
    // The room pointer is released before its client, so the test keeps no room of the old client
    // when the same files are opened again.
    room.reset();
    alice.client.reset();

    // The same store again, with a fresh HTTP client.
    alice.http = std::make_shared<HoldingHttp>(std::make_shared<QtHttpClient>());
    // The new HTTP client must be in place before this call, which hands it over. It holds nothing
    // and its list starts empty, so the counts below cover the second run only.
    alice.client = makeClient(alice);
    wait(alice.client->init());
    // No login was made in this run, so session, device id and sync position can come only from
    // the store.
    EXPECT_TRUE(alice.client->isLogged());
    EXPECT_EQ(alice.client->deviceId(), deviceId);
    EXPECT_EQ(alice.client->prevBatch(), since);
    wait(alice.client->roomsLoaded());
    ASSERT_TRUE(alice.client->room(roomId));
    EXPECT_EQ(alice.client->room(roomId)->displayName(), QStringLiteral("Restart"));

    // Nothing in this run calls sendTextEvent. The match on the old transaction id shows that the
    // queued message itself went out.
    ASSERT_TRUE(spinUntil([&] {
        auto last = alice.client->room(roomId)->lastEvent();
        return last && last->transactionId() == txid && last->status() == SendState::synced;
    }, kPatienceMs));
    for (const auto& r : alice.http->seen) {
        EXPECT_FALSE(r.url.path().endsWith(QStringLiteral("/login")));
        if (r.url.path().endsWith(QStringLiteral("/sync"))) {
            EXPECT_EQ(QUrlQuery(r.url).queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded), since);
            // Only the first sync has to start from the stored position, since later ones carry
            // newer tokens. The loop therefore ends here, and the login check covers the requests
            // up to this one.
            break;
        }
    }
    // Attempts are counted, not successes, so a repeated PUT would show up here even if the server
    // merged the two.
    const auto sends = std::count_if(alice.http->seen.begin(), alice.http->seen.end(), isSend);
    EXPECT_EQ(sends, 1);

    // Bob sees it once.
    QUrlQuery q;
    // Direction b lists the newest events first, so the message just sent falls within a page of
    // 20.
    q.addQueryItem(QStringLiteral("dir"), QStringLiteral("b"));
    q.addQueryItem(QStringLiteral("limit"), QStringLiteral("20"));
    const json page = hs().call("GET", QStringLiteral("/_matrix/client/v3/rooms/") + Homeserver::segment(roomId)
                                           + QStringLiteral("/messages"),
                                std::nullopt, bob.login.accessToken, q);
    // The message is matched by its text, because a transaction id is shown only to the device
    // that sent the event.
    int seen = 0;
    for (const auto& e : page["chunk"])
        if (e["content"].value("body", "") == "sent after the restart") ++seen;
    EXPECT_EQ(seen, 1);
}
