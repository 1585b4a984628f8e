// The sliding sync against the real home server: a new device of an account
// with 100 rooms knows a first screenful of whole chat rows before the rest,
// then every room; the same account on a server without the sliding sync
// reaches the same list through /sync; a restart resumes the connection.
#include "matrix_client/wait.h"
#include "support/homeserver.h"
#include "support/temp_home.h"

#include "matrix_client/client.h"
#include "base/event_types.h"
#include "matrix_client/http_client.h"
#include "matrix_client/secret_store.h"
#include "matrix_client/sliding_sync.h"
#include "matrix_client/timeline.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <sstream>

namespace tolm::mx::test::sliding_sync_live_cases {
namespace {

using Json = nlohmann::json;
using tolm::test::Homeserver;
using tolm::test::HomeserverLogin;

constexpr int kRooms = 100;
constexpr int kScreenful = 20;
// Small steps, so that few rooms (each costs the server a fraction of a
// second to make) still take a screenful and two wider windows.
constexpr int kStep = 30;
constexpr int kPatienceMs = 120000;

// Requests sent a few at a time: seeding hundreds of rooms one by one is slow.
struct Call {
    QByteArray method;
    QString path;
    Json body;
    QString token;
};

std::vector<Json> callAll(const Homeserver& hs, const std::vector<Call>& calls, int atOnce = 8) {
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    std::vector<Json> answers(calls.size());
    std::size_t next = 0;
    int running = 0;
    QString failure;
    QEventLoop loop;
    std::function<void()> launch = [&] {
        while (running < atOnce && next < calls.size() && failure.isEmpty()) {
            const std::size_t i = next++;
            QUrl url = hs.baseUrl();
            url.setPath(calls[i].path, QUrl::TolerantMode);
            QNetworkRequest req(url);
            req.setRawHeader("Authorization", "Bearer " + calls[i].token.toUtf8());
            req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            auto* reply = manager.sendCustomRequest(req, calls[i].method, QByteArray::fromStdString(calls[i].body.dump()));
            ++running;
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply, i] {
                --running;
                const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                const QByteArray body = reply->readAll();
                reply->deleteLater();
                if (status != 200) failure = calls[i].path + QStringLiteral(" -> %1 ").arg(status) + QString::fromUtf8(body);
                else answers[i] = Json::parse(body.toStdString(), nullptr, false);
                launch();
                if (running == 0) loop.quit();
            });
        }
    };
    launch();
    if (running > 0) loop.exec();
    if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
    return answers;
}

QString roomPath(const QString& roomId, const QString& rest) {
    return QStringLiteral("/_matrix/client/v3/rooms/") + Homeserver::segment(roomId) + rest;
}

// The home server as one without the sliding sync answers its route.
class NoSlidingHttp final : public HttpClient {
public:
    explicit NoSlidingHttp(std::shared_ptr<HttpClient> inner) : inner_(std::move(inner)) {}
    QCoro::Task<HttpResponse> send(HttpRequest request) override {
        if (request.url.path() == QLatin1String(kSlidingSyncPath)) {
            ++refused;
            HttpResponse r;
            r.status = 404;
            r.body = R"({"errcode":"M_UNRECOGNIZED","error":"Unrecognized request"})";
            co_return r;
        }
        auto inner = inner_;
        co_return co_await inner->send(std::move(request));
    }
    int refused = 0;

private:
    std::shared_ptr<HttpClient> inner_;
};

// Keeps the sliding requests it sent and what each answer held.
class WatchingHttp final : public HttpClient {
public:
    explicit WatchingHttp(std::shared_ptr<HttpClient> inner) : inner_(std::move(inner)) {}
    QCoro::Task<HttpResponse> send(HttpRequest request) override {
        if (request.url.path() == QLatin1String(kSlidingSyncPath)) sliding.push_back(request);
        if (request.url.path() == QLatin1String("/_matrix/client/v3/sync")) ++plainSyncs;
        if (request.url.path().endsWith(QLatin1String("/messages"))) ++messages;
        auto inner = inner_;
        co_return co_await inner->send(std::move(request));
    }
    std::vector<HttpRequest> sliding;
    int plainSyncs = 0;
    int messages = 0;

private:
    std::shared_ptr<HttpClient> inner_;
};

// What a chat row shows of a room.
struct Row {
    QString name;
    QString preview;
    int unread = 0;
    bool bridged = false;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os) {
    *os << "{" << r.name.toStdString() << " | " << r.preview.toStdString() << " | " << r.unread << " | " << r.bridged << "}";
}

// The rows that differ, for a short failure message.
std::string differences(const std::map<QString, Row>& got, const std::map<QString, Row>& want) {
    std::ostringstream out;
    int shown = 0;
    for (const auto& [id, row] : want) {
        auto it = got.find(id);
        if (it != got.end() && it->second == row) continue;
        if (++shown > 5) break;
        out << id.toStdString() << ": want ";
        PrintTo(row, &out);
        out << " got ";
        if (it == got.end()) out << "nothing";
        else PrintTo(it->second, &out);
        out << "\n";
    }
    if (got.size() != want.size()) out << got.size() << " rows, want " << want.size();
    return out.str();
}

Row rowOf(const Room& room) {
    Row r;
    if (auto name = room.getState(event_text::roomName)) r.name = jsonText(name->content(), "name");
    if (auto last = room.lastEvent()) r.preview = jsonText(last->content(), "body");
    r.unread = room.notificationCount();
    r.bridged = room.getState(event_text::bridge, QStringLiteral("tolm://telegram/portal")) != nullptr;
    return r;
}

std::map<QString, Row> rowsOf(const Client& client) {
    std::map<QString, Row> out;
    for (const auto& room : client.rooms())
        if (room->membership() == Membership::join) out[room->id()] = rowOf(*room);
    return out;
}

class SlidingSyncLiveTest : public tolm::test::HomeserverTest {
protected:
    struct Device {
        std::unique_ptr<tolm::test::TempDir> dir = std::make_unique<tolm::test::TempDir>();
        std::shared_ptr<HttpClient> http;
        std::unique_ptr<Client> client;
    };

    std::unique_ptr<Client> makeClient(Device& d, bool sliding) {
        ClientOptions o;
        o.databasePath = d.dir->file(QStringLiteral("matrix.sqlite"));
        o.outboxDir = d.dir->file(QStringLiteral("cache/outbox"));
        o.http = d.http;
        o.secrets = std::make_shared<FileSecretStore>(d.dir->file(QStringLiteral("secrets")));
        o.slidingSync = sliding;
        o.slidingFirstPage = kScreenful;
        o.slidingStep = kStep;
        // Short long polls: the restart below waits for a few answers.
        o.syncTimeout = std::chrono::milliseconds(1000);
        auto c = std::make_unique<Client>(o);
        c->addImportantStateTypes({event_text::bridge});
        return c;
    }

    void signIn(Device& d, const QString& localpart) {
        d.client = makeClient(d, true);
        wait(d.client->init());
        d.client->api().setHomeServer(hs().baseUrl());
        wait(d.client->loginWithJwt(QString::fromLatin1(hs().mintJwt(localpart)), QStringLiteral("Tolm by Vantor Mac")));
    }

    // An account with kRooms rooms: most made by the user with one message of
    // its own; the newest screenful made by a friend (a fifth of them bridge
    // portals), each with two unread messages.
    std::map<QString, Row> seed(const HomeserverLogin& me, const HomeserverLogin& friendLogin) {
        std::map<QString, Row> expected;
        std::vector<Call> creates;
        for (int i = 0; i < kRooms - kScreenful; ++i)
            creates.push_back({"POST", QStringLiteral("/_matrix/client/v3/createRoom"),
                               {{"name", QStringLiteral("Room %1").arg(i).toStdString()}, {"preset", "private_chat"}},
                               me.accessToken});
        for (int i = 0; i < kScreenful; ++i) {
            const bool portal = i % 5 == 0;
            Json body = {{"name", QStringLiteral("%1 %2").arg(portal ? QStringLiteral("Portal") : QStringLiteral("Friend")).arg(i).toStdString()},
                         // Joined without an invite: an invite notifies too, which /sync
                         // counts as unread and the notification list does not.
                         {"preset", "public_chat"}};
            if (portal)
                body["initial_state"] = {{{"type", "m.bridge"}, {"state_key", "tolm://telegram/portal"},
                                          {"content", {{"protocol", {{"id", "telegram"}}}}}}};
            creates.push_back({"POST", QStringLiteral("/_matrix/client/v3/createRoom"), body, friendLogin.accessToken});
        }
        const auto made = callAll(hs(), creates);
        std::vector<QString> ids;
        for (const auto& m : made) ids.push_back(QString::fromStdString(m.value("room_id", "")));

        std::vector<Call> second;
        for (int i = 0; i < kRooms - kScreenful; ++i) {
            second.push_back({"PUT", roomPath(ids[std::size_t(i)], QStringLiteral("/send/m.room.message/own%1").arg(i)),
                              {{"msgtype", "m.text"}, {"body", QStringLiteral("Own %1").arg(i).toStdString()}},
                              me.accessToken});
            expected[ids[std::size_t(i)]] = {QStringLiteral("Room %1").arg(i), QStringLiteral("Own %1").arg(i), 0, false};
        }
        for (int i = 0; i < kScreenful; ++i)
            second.push_back({"POST", roomPath(ids[std::size_t(kRooms - kScreenful + i)], QStringLiteral("/join")),
                              Json::object(), me.accessToken});
        callAll(hs(), second);

        std::vector<Call> news;
        for (int n = 0; n < 2; ++n)
            for (int i = 0; i < kScreenful; ++i)
                news.push_back({"PUT",
                                roomPath(ids[std::size_t(kRooms - kScreenful + i)],
                                         QStringLiteral("/send/m.room.message/news%1.%2").arg(i).arg(n)),
                                {{"msgtype", "m.text"}, {"body", QStringLiteral("News %1.%2").arg(i).arg(n).toStdString()}},
                                friendLogin.accessToken});
        callAll(hs(), news, 1);
        for (int i = 0; i < kScreenful; ++i) {
            const bool portal = i % 5 == 0;
            expected[ids[std::size_t(kRooms - kScreenful + i)]] = {
                QStringLiteral("%1 %2").arg(portal ? QStringLiteral("Portal") : QStringLiteral("Friend")).arg(i),
                QStringLiteral("News %1.1").arg(i), 2, portal};
        }
        return expected;
    }
};

TEST_F(SlidingSyncLiveTest, AScreenfulOfWholeRowsFirstThenEveryRoomTheSameAsSyncAndARestartResumes) {
    const QString localpart = Homeserver::uniqueLocalpart(QStringLiteral("slide"));
    const HomeserverLogin me = hs().loginWithJwt(localpart);
    const HomeserverLogin friendLogin = hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("slidefriend")));
    const auto expected = seed(me, friendLogin);
    ASSERT_EQ(expected.size(), std::size_t(kRooms));

    // A new device: the first answer holds the newest screenful, whole.
    Device device;
    auto watching = std::make_shared<WatchingHttp>(std::make_shared<QtHttpClient>());
    device.http = watching;
    std::optional<std::map<QString, Row>> firstRows;
    std::optional<std::size_t> knownAtFirst;
    device.client = makeClient(device, true);
    auto firstWatch = device.client->syncs().listen([&](const SyncUpdatePtr& u) {
        if (firstRows || !u || u->isSynthetic()) return;
        knownAtFirst = device.client->rooms().size();
        firstRows = rowsOf(*device.client);
    });
    wait(device.client->init());
    device.client->api().setHomeServer(hs().baseUrl());
    wait(device.client->loginWithJwt(QString::fromLatin1(hs().mintJwt(localpart)), QStringLiteral("Tolm by Vantor Mac")));
    ASSERT_TRUE(spinUntil([&] { return firstRows.has_value(); }, kPatienceMs));
    EXPECT_EQ(*knownAtFirst, std::size_t(kScreenful));
    std::map<QString, Row> wantFirst;
    for (const auto& [id, row] : expected)
        if (row.unread == 2) wantFirst[id] = row;
    // The rows come first, whole but for their counts, which are read from
    // the notification list after them.
    std::map<QString, Row> uncounted = wantFirst;
    for (auto& [id, row] : uncounted) row.unread = 0;
    EXPECT_TRUE(*firstRows == uncounted) << differences(*firstRows, uncounted);
    const auto screenfulNow = [&] {
        std::map<QString, Row> out;
        for (const auto& [id, row] : rowsOf(*device.client))
            if (wantFirst.contains(id)) out[id] = row;
        return out;
    };
    spinUntil([&] { return screenfulNow() == wantFirst; }, kPatienceMs);
    EXPECT_TRUE(screenfulNow() == wantFirst) << differences(screenfulNow(), wantFirst);

    ASSERT_TRUE(spinUntil([&] { return device.client->allRoomsKnown(); }, kPatienceMs));
    EXPECT_EQ(device.client->slidingRoomCount(), kRooms);
    spinUntil([&] { return rowsOf(*device.client) == expected; }, kPatienceMs);
    const auto slidingRows = rowsOf(*device.client);
    EXPECT_TRUE(slidingRows == expected) << differences(slidingRows, expected);
    // The first screenful is followed with its last events: one of its
    // chats opens from the store with both its messages, asking nothing.
    const QString firstChat = wantFirst.begin()->first;
    const auto messagesBefore = watching->messages;
    auto opened = wait(device.client->room(firstChat)->getTimeline());
    int texts = 0;
    for (const auto& e : opened->events())
        if (e->type() == QLatin1String(event_type::roomMessage)) ++texts;
    EXPECT_EQ(texts, 2);
    EXPECT_EQ(watching->messages, messagesBefore);
    opened.reset();
    EXPECT_EQ(watching->plainSyncs, 0);
    // The window grew a step at a time: a screenful, then two wider windows
    // cover every room (a later long poll may or may not have gone out yet).
    EXPECT_GE(watching->sliding.size(), 3u);

    // The same account where the server has no sliding sync: /sync reaches the same list.
    Device plain;
    auto refusing = std::make_shared<NoSlidingHttp>(std::make_shared<QtHttpClient>());
    plain.http = refusing;
    signIn(plain, localpart);
    ASSERT_TRUE(spinUntil([&] { return plain.client->rooms().size() >= std::size_t(kRooms); }, kPatienceMs));
    EXPECT_FALSE(plain.client->isSlidingSync());
    EXPECT_EQ(refusing->refused, 1);
    const auto plainRows = rowsOf(*plain.client);
    EXPECT_TRUE(plainRows == expected) << differences(plainRows, expected);
    plain.client->dispose();

    // A restart resumes the connection: the stored position, and no room sent again.
    ASSERT_TRUE(spinUntil([&] { return watching->sliding.size() >= 5u; }, kPatienceMs));
    const QString position = device.client->prevBatch();
    ASSERT_FALSE(position.isEmpty());
    device.client->dispose();
    device.client.reset();
    watching->sliding.clear();
    device.client = makeClient(device, true);
    std::vector<std::size_t> roomsPerAnswer;
    auto counting = device.client->syncs().listen([&](const SyncUpdatePtr& u) {
        if (u && !u->isSynthetic()) roomsPerAnswer.push_back(u->join.size() + u->invite.size() + u->leave.size());
    });
    wait(device.client->init());
    wait(device.client->roomsLoaded());
    EXPECT_EQ(device.client->rooms().size(), std::size_t(kRooms));
    hs().sendText(friendLogin, firstRows->begin()->first, QStringLiteral("After the restart"));
    ASSERT_TRUE(spinUntil([&] { return !roomsPerAnswer.empty(); }, kPatienceMs));
    ASSERT_FALSE(watching->sliding.empty());
    EXPECT_EQ(QUrlQuery(watching->sliding.front().url).queryItemValue(QStringLiteral("pos"), QUrl::FullyDecoded).toStdString(),
              position.toStdString());
    EXPECT_LE(roomsPerAnswer.front(), 1u);
    EXPECT_EQ(watching->plainSyncs, 0);
    EXPECT_EQ(device.client->rooms().size(), std::size_t(kRooms));
}

} // namespace
} // namespace tolm::mx::test::sliding_sync_live_cases
