// History marks, link previews and server drafts on the real home server:
// the cleared time and the unread mark in the room's account data, a preview
// the server made of a local page, and a draft that reaches the user's other
// device.

#include "support/service_rig.h"

#include "data/matrix/names.h"
#include "matrix_client/room.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using nlohmann::json;

namespace {

class MarksLive : public HomeserverTest {};

// Serves one small page with Open Graph tags to every request.
class PageServer {
public:
    // Port 0 lets the system choose a free port, so runs beside each other do not collide. The
    // handlers run on the test's event loop, so pages are served only while that loop turns.
    PageServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, so they are taken until none
            // is left.
            while (auto* socket = server_.nextPendingConnection()) {
                // With the socket as context object, the handler goes away together with it.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    const QByteArray page =
                        "<html><head><title>t</title><meta property=\"og:title\" content=\"Live preview\">"
                        "<meta property=\"og:description\" content=\"Made by the server\"></head><body>hi</body></html>";
                    // The length is computed from the page, so the text can be edited without
                    // touching the header.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                  QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
                    // Bytes still waiting are written before the connection closes, so the page is
                    // not cut short.
                    socket->disconnectFromHost();
                });
                // The socket is deleted later, from the event loop, because its own signal is
                // still running at this point.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // The port is known once listen has run, which the constructor takes care of.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/page").arg(server_.serverPort()); }

private:
    QTcpServer server_;
};

// Reads one type of the user's account data for a room straight from the server, so the checks do
// not rest on what the client has cached.
json roomData(const Homeserver& hs, const QString& userId, const QString& token, const QString& roomId, const char* type) {
    return hs.call("GET", "/_matrix/client/v3/user/" + Homeserver::segment(userId) + "/rooms/" + Homeserver::segment(roomId) +
                              "/account_data/" + QString::fromLatin1(type),
                   std::nullopt, token);
}

} // namespace

// Follows two marks: the time up to which history is cleared, and the unread flag, which reading
// the chat must take back.
TEST_F(MarksLive, HistoryIsClearedAndAChatMarkedUnreadUntilRead) {
    ServiceRig rig(hs());
    run(rig.make().session().init());
    rig.signIn(Homeserver::uniqueLocalpart(QStringLiteral("marker")));
    const HomeserverLogin me{rig.client().userId(), rig.accessToken(), {}};
    const QString chat = hs().createRoom(me, json{{"name", "Marks"}});
    hs().sendText(me, chat, QStringLiteral("old words"));
    // A new room already has state events. The wait checks the text so that the stamp read next
    // belongs to the message and not to one of those.
    ASSERT_TRUE(rig.until([&] {
        auto room = rig.client().room(chat);
        return room && room->lastEvent() && room->lastEvent()->body() == QStringLiteral("old words");
    }));
    const qint64 last = rig.client().room(chat)->lastEvent()->originServerTs();

    EXPECT_TRUE(rig.finish(rig.service->historyMarks().clearHistory(chat, false)));
    // The mark carries the server's stamp of the last event, not the local time, so a clock that
    // is off cannot hide too much or too little.
    EXPECT_EQ(roomData(hs(), me.userId, me.accessToken, chat, kClearedType), json({{"ts", last}}));

    rig.finish(rig.service->historyMarks().markUnread(chat, true));
    EXPECT_EQ(roomData(hs(), me.userId, me.accessToken, chat, "m.marked_unread"), json({{"unread", true}}));
    rig.finish(rig.service->timeline().markRead(chat));
    // Reading writes false instead of removing the entry, so the exact content is compared.
    EXPECT_EQ(roomData(hs(), me.userId, me.accessToken, chat, "m.marked_unread"), json({{"unread", false}}));
}

TEST_F(MarksLive, TheServerMakesALinkPreview) {
    PageServer page;
    ServiceRig rig(hs());
    run(rig.make().session().init());
    rig.signIn(Homeserver::uniqueLocalpart(QStringLiteral("previewer")));
    // The home server fetches the page while finish waits here. The wait has to keep the event
    // loop running, or the page would not be answered. The address is a loopback one, so the home
    // server must be able to reach this machine's loopback.
    const auto preview = rig.finish(rig.service->historyMarks().linkPreview(page.url()));
    ASSERT_TRUE(preview.has_value());
    // The page's title element says "t", so this value shows that the Open Graph tag was
    // preferred.
    EXPECT_EQ(preview->title, std::optional<QString>(QStringLiteral("Live preview")));
    EXPECT_EQ(preview->description, std::optional<QString>(QStringLiteral("Made by the server")));
}

TEST_F(MarksLive, ADraftReachesTheUsersOtherDevice) {
    const QString user = Homeserver::uniqueLocalpart(QStringLiteral("drafter"));
    ServiceRig laptop(hs());
    ServiceRig desktop(hs());
    run(laptop.make().session().init());
    laptop.signIn(user);
    run(desktop.make().session().init());
    desktop.signIn(user);
    const HomeserverLogin me{laptop.client().userId(), laptop.accessToken(), {}};
    const QString chat = hs().createRoom(me, json{{"name", "Drafts"}});
    ASSERT_TRUE(laptop.until([&] { return laptop.client().room(chat) != nullptr; }));
    // Both clients must know the room before the draft is written; otherwise a late room could
    // look like a lost draft.
    ASSERT_TRUE(desktop.until([&] { return desktop.client().room(chat) != nullptr; }));

    // Replaced as a whole by each value of the feed, so it mirrors the latest set of drafts.
    std::map<QString, ChatDraft> seen;
    auto feed = desktop.service->drafts().watchDrafts();
    auto sub = feed->listen([&](const std::map<QString, ChatDraft>& m) { seen = m; });
    // A fixed time in whole milliseconds. The comparison at the end covers the entire draft, so
    // the time must survive the way over the server without loss.
    const ChatDraft draft{QStringLiteral("half a thought"), std::nullopt, QDateTime::fromMSecsSinceEpoch(1'700'000'000'000)};
    laptop.finish(laptop.service->drafts().setDraft(chat, draft));
    ASSERT_TRUE(desktop.until([&] { return seen.count(chat) > 0; }, std::chrono::milliseconds(50), 30000))
        << "the other device never saw the draft";
    EXPECT_EQ(seen.at(chat), draft);
}
