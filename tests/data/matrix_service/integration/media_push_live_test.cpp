// Media, the incoming-message pass and the pusher against the real home
// server: files sent by one user come down to the other byte for byte, a
// download is cancelled and the cache trimmed, the pass tells exactly the
// new messages worth a notification, and the server's pushes reach a small
// push gateway on loopback.

#include "support/homeserver.h"

#include "data/chat_exception.h"
#include "data/matrix/core.h"
#include "data/matrix/incoming.h"
#include "data/matrix/matrix_chat_service.h"
#include "data/matrix/media_cache.h"
#include "data/matrix/parts.h"
#include "data/push_handoff.h"
#include "data/telegram/telegram_contacts.h"
#include "matrix_client/api.h"
#include "matrix_client/client.h"
#include "matrix_client/http_client.h"
#include "matrix_client/media.h"
#include "matrix_client/room.h"
#include "matrix_client/secret_store.h"
#include "matrix_client/wait.h"
#include "support/assembled_service.h"
#include "support/temp_home.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace tolm::test::media_push_live_cases {
namespace {

using mx::test::spinUntil;
using mx::test::wait;
using nlohmann::json;

// Upper limit in milliseconds, so 30 s, for the waits on things that come through a real sync and
// so have no fixed moment at which to check them.
constexpr int kSyncWaitMs = 30000;

// The size is also the seed, so a size gives the same bytes on each call. Two files of one size
// would be equal; tests that must tell files apart use different sizes.
QByteArray randomBytes(int size) {
    QByteArray out(size, Qt::Uninitialized);
    QRandomGenerator gen{quint32(size)};
    // The bound is exclusive, so values run from 0 to 255. Zero bytes and line ends turn up too,
    // which text handling on the way would damage.
    for (int i = 0; i < size; ++i) out[i] = char(gen.bounded(256));
    return out;
}

// Draws and encodes the picture in memory. Its 320 by 240 pixels match the w and h that the first
// test puts in the message's info, so change them together.
QByteArray pngPicture() {
    QImage image(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QByteArray bytes;
    // The buffer writes into bytes through a pointer, so bytes has to be declared first and
    // outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A file that can't be opened reads as empty, so a comparison with non-empty content fails instead
// of stopping the run.
QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::size_t filesBelow(const QString& folder) {
    std::size_t n = 0;
    // Hidden files and subfolders are included, so a leftover under a dotted or nested name is
    // counted as well. A folder that doesn't exist counts as 0.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

// A push gateway on loopback: takes what the home server posts to
// /_matrix/push/v1/notify and answers that nothing was rejected.
class PushGateway {
public:
    PushGateway() {
        // No port is given, so the system picks a free one; notifyUrl reads it back.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // emptied each time.
            while (auto* socket = server_.nextPendingConnection()) {
                // One buffer per connection, kept alive by the lambda that captures it. It
                // collects a request that arrives in several pieces.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    // The blank line ends the headers. Until it is there, the bytes stay in the
                    // buffer and the next readyRead looks again.
                    const auto end = buffer->indexOf("\r\n\r\n");
                    if (end < 0) return;
                    // Header names may come in any case, so the search runs on a lowered copy; the
                    // body in the buffer keeps its case.
                    const QByteArray head = buffer->left(end).toLower();
                    const auto at = head.indexOf("content-length:");
                    // The name with its colon is 15 characters long. In "content-length: 42"
                    // followed by another header, the slice starts after the colon, stops at the
                    // line's '\r' and trims to 42. Without the header the length is 0.
                    const qsizetype length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                    // The 4 is the blank line's "\r\n\r\n". With end at 200 and a length of 42,
                    // nothing is answered before 246 bytes are there.
                    if (buffer->size() < end + 4 + length) return;
                    const QByteArray firstLine = buffer->left(buffer->indexOf("\r\n"));
                    // The space after the path belongs to the match, so a longer path doesn't
                    // count. Other requests get the same answer but aren't recorded.
                    if (firstLine.startsWith("POST /_matrix/push/v1/notify "))
                        received.push_back(json::parse(buffer->mid(end + 4, length).toStdString(), nullptr, false));
                    // Emptied so that a further request on the same open connection is read from
                    // its own first byte.
                    buffer->clear();
                    // A push key listed under rejected would make the home server stop pushing to
                    // it; the empty list keeps the pusher alive.
                    const QByteArray answer = R"({"rejected":[]})";
                    // The connection stays open after the answer, so the Content-Length, here 15,
                    // is what tells the server that the answer is complete.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
                });
                // The sockets belong to the server object and would otherwise pile up until it
                // goes. The deletion is deferred because the socket is still emitting its signal
                // here.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // Holds a usable port only because the constructor is already listening. The pusher test
    // compares the registered address with this same value.
    QUrl notifyUrl() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/_matrix/push/v1/notify").arg(server_.serverPort()));
    }
    // Bodies in order of arrival, added while the event loop runs. One that isn't JSON goes in as
    // a discarded value, since parse is told not to throw.
    std::vector<json> received;

private:
    QTcpServer server_;
};

// Two users share a room: the one under test runs the whole service on a real client, the other
// acts by direct requests to the server. SetUp prepares only the second, so a test can arrange the
// first one's account before it calls startService.
class MediaPushLive : public HomeserverTest {
protected:
    void SetUp() override {
        HomeserverTest::SetUp();
        // A skip or a fatal failure in the base SetUp doesn't end this function by itself.
        // TearDown still runs afterwards and has to cope with an empty client.
        if (IsSkipped() || HasFatalFailure()) return;
        // Only the name is chosen here; the user signs in later, in startService or in the test
        // itself.
        localpart = Homeserver::uniqueLocalpart(QStringLiteral("mine"));
        other = hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("sender")));
        otherApi = std::make_unique<mx::MatrixApi>(std::make_shared<mx::QtHttpClient>());
        otherApi->setHomeServer(hs().baseUrl());
        otherApi->setAccessToken(other.accessToken);
    }

    // The service of the user under test, signed in afresh.
    void startService() {
        mx::ClientOptions o;
        o.databasePath = dir.file(QStringLiteral("matrix.sqlite"));
        o.outboxDir = dir.file(QStringLiteral("cache/outbox"));
        o.secrets = std::make_shared<mx::MemorySecretStore>();
        client = std::make_shared<mx::Client>(o);
        wait(client->init());
        wait(client->roomsLoaded());
        ServiceSettings settings;
        settings.homeserverUri = hs().baseUrl();
        settings.serverName = hs().serverName();
        // The gateway is a member and has been listening since the fixture was built, so its port
        // is known by now.
        settings.pushGatewayUrl = gateway.notifyUrl();
        auto assembly = std::make_unique<matrix_service::Assembly>(
            client, dir.file(QStringLiteral("cache")),
            ClientInfo{QStringLiteral("2.1.64"), 112, QStringLiteral("macos")},
            dir.file(QStringLiteral("cache/media")),
            std::make_shared<FilePushHandoff>(dir.file(QStringLiteral("push"))), [] { return true; },
            std::make_shared<FileTelegramContactsStore>(dir.file(QStringLiteral("telegram_contacts.json"))), settings);
        // Fills insides_ as well, which is null until then and is used on the next line.
        service = test::assembled(insides_, client, std::move(assembly));
        insides_->parts->incoming.watch();
        // The listener is in place before the login starts the first sync, so a message told too
        // early would be caught too.
        sub = service->incoming().incomingMessages().listen([this](const IncomingMessage& m) { told.push_back(m); });
        wait(client->checkHomeserver(hs().baseUrl()));
        wait(client->loginWithJwt(QString::fromLatin1(hs().mintJwt(localpart)), QStringLiteral("Tolm by Vantor Mac")));
        // The user id is known only once the login is done.
        me = client->userId();
    }

    void TearDown() override {
        // The listener goes first because it writes into told through this. The service follows,
        // as it works on the client, and the client is disposed of last.
        sub.cancel();
        service.reset();
        if (client) client->dispose();
        client.reset();
    }

    // A room of the other user that the user under test joined.
    QString sharedRoom() {
        const QString roomId = hs().createRoom(other, {{"invite", {hs().userIdOf(localpart).toStdString()}}, {"is_direct", true}});
        wait(client->joinRoom(roomId));
        // The join is answered before the sync delivers the room. Tests need the room as joined
        // and with the other member known, so both are waited for.
        spinUntil([&] {
            auto room = client->room(roomId);
            return room && room->membership() == mx::Membership::join && room->member(other.userId);
        }, kSyncWaitMs);
        return roomId;
    }

    // Uploads bytes as the other user and sends them as a message; answers the event id.
    QString sendFile(const QString& roomId, const QByteArray& bytes, const QByteArray& type, const QString& name,
                     json content, QString* mxc = nullptr) {
        // The upload comes first because the message has to carry the address it returns.
        const mx::MxcUri uri = wait(mx::uploadMedia(*otherApi, bytes, type, name));
        if (mxc) *mxc = uri.toString();
        content["body"] = name.toStdString();
        content["url"] = uri.toString().toStdString();
        // The info object is extended, or created when the caller gave none. The picture ends up
        // with w, h, size and mimetype, the plain file with the last two only.
        content["info"]["size"] = bytes.size();
        content["info"]["mimetype"] = type.toStdString();
        // The last path segment is the transaction id. It must be new for each message, since the
        // server answers a repeated one with the earlier event and sends nothing.
        const json answer = hs().call("PUT",
                                      QStringLiteral("/_matrix/client/v3/rooms/%1/send/m.room.message/%2")
                                          .arg(Homeserver::segment(roomId), Homeserver::uniqueLocalpart(QStringLiteral("t"))),
                                      content, other.accessToken);
        return QString::fromStdString(answer.value("event_id", std::string()));
    }

    // Waits until the user's client holds the event.
    bool arrived(const QString& roomId, const QString& eventId) {
        // Matches only while the event is the newest in the room, so pass the id of the message
        // sent last. A later message that arrives in between would hide it.
        return spinUntil([&] {
            auto room = client->room(roomId);
            return room && room->lastEvent() && room->lastEvent()->eventId() == eventId;
        }, kSyncWaitMs);
    }

    std::vector<QString> toldIds() const {
        std::vector<QString> out;
        for (const auto& m : told) out.push_back(m.eventId);
        return out;
    }

    // Holds the database, the caches, the handoff and the contacts file. It is declared first, so
    // it is destroyed after the members that use those files.
    TempDir dir;
    PushGateway gateway;
    QString localpart;
    QString me;
    HomeserverLogin other;
    std::unique_ptr<mx::MatrixApi> otherApi;
    std::shared_ptr<mx::Client> client;
    std::unique_ptr<MatrixChatService> service;
    // Not owned here; set by test::assembled in startService.
    matrix_service::Assembly* insides_ = nullptr;
    Subscription sub;
    std::vector<IncomingMessage> told;
};

// The other user uploads and sends three files, and the user under test fetches them through the
// media calls, then empties the cache and fetches one again.
TEST_F(MediaPushLive, APictureAFileAndAVoiceNoteComeDownByteForByte) {
    startService();
    const QString roomId = sharedRoom();
    // The initialisers below leave out mxc, which starts empty; sendFile supplies it and the event
    // id.
    struct Sent {
        const char* name;
        QByteArray bytes;
        QByteArray type;
        json content;
        QString eventId;
        QString mxc;
    };
    // The sizes 716800 and 49152 differ, so the random contents differ too. The second name
    // contains folders, which must not lead the download out of its place. The empty voice object
    // is what marks an audio message as a voice note.
    std::vector<Sent> sent = {
        {"picture.png", pngPicture(), "image/png", {{"msgtype", "m.image"}, {"info", {{"w", 320}, {"h", 240}}}}, {}},
        {"../notes/report.bin", randomBytes(700 * 1024), "application/octet-stream", {{"msgtype", "m.file"}}, {}},
        {"voice.ogg", randomBytes(48 * 1024), "audio/ogg",
         {{"msgtype", "m.audio"}, {"org.matrix.msc3245.voice", json::object()}, {"info", {{"duration", 3000}}}}, {}},
    };
    for (auto& s : sent) s.eventId = sendFile(roomId, s.bytes, s.type, QString::fromLatin1(s.name), s.content, &s.mxc);
    // Messages arrive in room order, so once the last is there the two before it are too.
    ASSERT_TRUE(arrived(roomId, sent.back().eventId));

    for (const auto& s : sent) {
        SCOPED_TRACE(s.name);
        std::vector<double> progress;
        const QString path = wait(service->media().downloadAttachment(roomId, s.eventId, [&](double f) { progress.push_back(f); }));
        EXPECT_EQ(contentOf(path), s.bytes);
        EXPECT_FALSE(QFileInfo(path).fileName().contains(QLatin1Char('/')));
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".part")));
        // A download may finish without reporting progress; if it reports any, the last value has
        // to be 1.
        if (!progress.empty()) {
            EXPECT_DOUBLE_EQ(progress.back(), 1.0);
        }
    }
    // The picture: the whole file at the attachment's place, a server-made thumbnail beside it.
    const auto full = wait(service->media().loadImage(roomId, sent[0].eventId, true));
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, sent[0].bytes);
    const auto thumbnail = wait(service->media().loadImage(roomId, sent[0].eventId, false));
    ASSERT_TRUE(thumbnail);
    // The server makes the thumbnail, so its bytes can't be predicted; it only has to decode as an
    // image.
    EXPECT_FALSE(QImage::fromData(*thumbnail).isNull());

    // The uploaded picture as an avatar and as a media file, through the authenticated media API.
    const auto media = wait(service->media().loadMedia(sent[2].mxc));
    ASSERT_TRUE(media);
    EXPECT_EQ(*media, sent[2].bytes);
    const auto avatar = wait(service->media().loadAvatar(sent[0].mxc));
    ASSERT_TRUE(avatar);
    EXPECT_FALSE(QImage::fromData(*avatar).isNull());
    // An unknown media id ends as an empty result and not as an exception.
    EXPECT_EQ(wait(service->media().loadAvatar(QStringLiteral("mxc://%1/nosuchmedia").arg(hs().serverName()))), std::nullopt);
    const auto size = wait(service->media().mediaCacheSize());
    // The voice note counts twice, once as an attachment and once through loadMedia, so the sum is
    // the picture plus 716800 plus 98304. It is a lower bound because the thumbnail and the avatar
    // have sizes the server decides.
    EXPECT_GE(size, sent[0].bytes.size() + sent[1].bytes.size() + 2 * sent[2].bytes.size());

    // Trimmed to nothing: every file goes, and the next ask downloads anew.
    EXPECT_EQ(wait(service->media().trimMediaCache(std::nullopt, 0)), size);
    EXPECT_EQ(wait(service->media().mediaCacheSize()), 0);
    // Asks only for what is already on disk, so it shows that the file is gone before the next
    // line fetches it again.
    EXPECT_EQ(wait(service->media().cachedAttachment(roomId, sent[1].eventId)), std::nullopt);
    const QString again = wait(service->media().downloadAttachment(roomId, sent[1].eventId));
    EXPECT_EQ(contentOf(again), sent[1].bytes);
}

TEST_F(MediaPushLive, ACancelledDownloadLeavesNothingInTheCache) {
    startService();
    const QString roomId = sharedRoom();
    // 30 << 20 is 31457280 bytes, enough for the cancel to arrive in the middle of the transfer.
    const QByteArray big = randomBytes(30 << 20);
    const QString eventId = sendFile(roomId, big, "application/octet-stream", QStringLiteral("big.bin"),
                                     {{"msgtype", "m.file"}});
    ASSERT_TRUE(arrived(roomId, eventId));
    // The count of running downloads isn't reachable through the interface, so the concrete class
    // is needed. A cast of a reference throws if the object is of another type.
    auto& media = dynamic_cast<matrix_service::Media&>(service->media());
    // The task is kept instead of awaited, so that the test can cancel it under way.
    auto download = service->media().downloadAttachment(roomId, eventId);
    // Cancelled as soon as the request is out, long before 30 MiB can have come.
    ASSERT_TRUE(spinUntil([&] { return media.downloadsRunning() == 1; }, kSyncWaitMs));
    service->media().cancelDownload(eventId);
    try {
        // The task must still end after the cancel, by throwing; a normal return reaches FAIL.
        wait(std::move(download));
        FAIL() << "the download was not cancelled";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::cancelled) << e.toString().toStdString();
    }
    // Counts hidden and nested files as well, so a partly written file would show here.
    EXPECT_EQ(filesBelow(dir.file(QStringLiteral("cache/media"))), 0u);
    // Asked again, it comes down whole.
    const QString path = wait(service->media().downloadAttachment(roomId, eventId));
    // The earlier cancel goes by event id and must not stick to it, or this second download would
    // fail as well.
    EXPECT_EQ(QFileInfo(path).size(), big.size());
}

// Sends one message of each kind that must stay silent, an old one, an own one and a muted one,
// and then one that must be told.
TEST_F(MediaPushLive, TheIncomingPassTellsOnlyNewMessagesOfOthersInChatsNotMuted) {
    // The user exists and is in both rooms before this device signs in.
    const auto raw = hs().loginWithJwt(localpart);
    const QString chat = hs().createRoom(other, {{"invite", {raw.userId.toStdString()}}});
    const QString quiet = hs().createRoom(other, {{"invite", {raw.userId.toStdString()}}});
    // Joined by direct requests, as the client doesn't exist yet. Both rooms are then part of its
    // first sync.
    hs().join(raw, chat);
    hs().join(raw, quiet);
    const QString old = hs().sendText(other, chat, QStringLiteral("before you came"));

    startService();
    // A non-empty prevBatch shows that a sync has been taken in, so what is sent from here on
    // counts as new.
    ASSERT_TRUE(spinUntil([&] { return client->room(quiet) && client->room(chat) && !client->prevBatch().isEmpty(); },
                          kSyncWaitMs));
    // Awaited before anything is sent; a message that overtook the mute would rightly be told.
    wait(service->mutes().setMuted(quiet, true));

    const QString own = wait(client->room(chat)->sendTextEvent(QStringLiteral("mine"))).value_or(QString());
    const QString muted = hs().sendText(other, quiet, QStringLiteral("in the muted chat"));
    const QString fresh = hs().sendText(other, chat, QStringLiteral("a new one"));
    // The check for empty must come first, since back() on an empty vector is undefined.
    ASSERT_TRUE(spinUntil([&] { return !told.empty() && told.back().eventId == fresh; }, kSyncWaitMs))
        << "told: " << told.size();
    // Nothing else may follow: a later message in the muted chat, which is
    // not told, arrives after all of them have been through the pass.
    const QString marker = hs().sendText(other, quiet, QStringLiteral("later, muted"));
    ASSERT_TRUE(arrived(quiet, marker));
    // Compares the whole list, so a wrong extra message fails as surely as a missing one. The ids
    // in the output show which kind slipped through.
    EXPECT_EQ(toldIds(), std::vector<QString>{fresh}) << "old " << old.toStdString() << ", own " << own.toStdString()
                                                     << ", muted " << muted.toStdString();
    EXPECT_EQ(told[0].chatId, chat);
    EXPECT_EQ(told[0].senderId, other.userId);
    EXPECT_EQ(told[0].text, QStringLiteral("a new one"));
    EXPECT_TRUE(told[0].expectsPush);
}

// Follows a pusher through its life: registered at the server, written to the handoff folder, used
// for a real push and removed again.
TEST_F(MediaPushLive, ThePusherIsRegisteredAndTheServersPushReachesTheGateway) {
    startService();
    const QString roomId = sharedRoom();
    wait(service->pushers().registerPusher(QStringLiteral("pushkey-1"), false, QStringLiteral("en")));

    // Asks the server directly, with the client's own token, so the check doesn't rest on what the
    // service believes it registered.
    const json pushers = hs().call("GET", QStringLiteral("/_matrix/client/v3/pushers"), std::nullopt,
                                   client->api().accessToken().value_or(QString()));
    ASSERT_EQ(pushers["pushers"].size(), 1u) << pushers.dump();
    const json& p = pushers["pushers"][0];
    EXPECT_EQ(p["app_id"], "com.vantor.chat");
    EXPECT_EQ(p["pushkey"], "pushkey-1");
    EXPECT_EQ(p["app_display_name"], "Vantor Chat");
    EXPECT_EQ(p["device_display_name"], "Tolm by Vantor Mac");
    EXPECT_EQ(p["kind"], "http");
    EXPECT_EQ(p["lang"], "en");
    // With event_id_only the push carries ids and no message text. The extra parentheses keep the
    // commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(p["data"], (json{{"format", "event_id_only"}, {"url", gateway.notifyUrl().toString().toStdString()}}));

    // The handoff: the session with the token, the rooms and the names, the user's alone.
    const QString push = dir.file(QStringLiteral("push"));
    // The bits that must all be off: a file with mode 0600 passes, one with 0640 leaves ReadGroup
    // and fails.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const char* name : {"session.json", "rooms.json", "names.json"}) {
        const QFileInfo info(push + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(info.exists()) << name;
        EXPECT_EQ(info.permissions() & others, QFileDevice::Permissions()) << name;
        EXPECT_TRUE(info.permissions() & QFileDevice::ReadOwner) << name;
    }
    EXPECT_EQ(QFileInfo(push).permissions() & others, QFileDevice::Permissions());
    // A second handoff object on the same folder sees only what was written to disk.
    FilePushHandoff reader(push);
    const auto rooms = wait(reader.readRooms());
    EXPECT_TRUE(std::any_of(rooms.begin(), rooms.end(), [&](const auto& r) { return r.first == roomId && r.second.post; }));
    const auto session = json::parse(contentOf(push + QStringLiteral("/session.json")).toStdString());
    EXPECT_EQ(session["userId"], me.toStdString());
    EXPECT_EQ(session["accessToken"], client->api().accessToken().value_or(QString()).toStdString());

    // The other user writes: the server pushes the event id to the gateway.
    const QString eventId = hs().sendText(other, roomId, QStringLiteral("ping"));
    // The gateway may get other pushes too, so the wait looks for this event's id and not for a
    // count.
    ASSERT_TRUE(spinUntil([&] {
        return std::any_of(gateway.received.begin(), gateway.received.end(), [&](const json& j) {
            return j.contains("notification") && j["notification"].value("event_id", std::string()) == eventId.toStdString();
        });
    }, kSyncWaitMs)) << "pushes received: " << gateway.received.size();
    // The wait above proved that a match exists, so the result can be dereferenced. The reference
    // points into received and is good only until the event loop runs again, as a new push may
    // move the elements.
    const auto& notification = std::find_if(gateway.received.begin(), gateway.received.end(), [&](const json& j) {
        return j["notification"].value("event_id", std::string()) == eventId.toStdString();
    })->at("notification");
    EXPECT_EQ(notification["room_id"], roomId.toStdString());
    ASSERT_TRUE(notification["devices"].is_array() && !notification["devices"].empty());
    EXPECT_EQ(notification["devices"][0]["pushkey"], "pushkey-1");
    EXPECT_EQ(notification["devices"][0]["app_id"], "com.vantor.chat");

    // Unregistered: the pusher is gone and so is the handoff.
    wait(service->pushers().unregisterPusher(QStringLiteral("pushkey-1")));
    const json after = hs().call("GET", QStringLiteral("/_matrix/client/v3/pushers"), std::nullopt,
                                 client->api().accessToken().value_or(QString()));
    EXPECT_TRUE(after["pushers"].empty());
    // The folder itself must be gone, not just the files in it.
    EXPECT_FALSE(QFileInfo::exists(push));
}


TEST_F(MediaPushLive, AfterSigningOutThePusherIsGoneAndSoIsTheHandoff) {
    startService();
    wait(service->pushers().registerPusher(QStringLiteral("pushkey-out"), false, QStringLiteral("en")));
    // Another session of the same user sees the pushers of the account.
    const HomeserverLogin second = hs().loginWithJwt(localpart);
    // Each call asks the server anew, so the same lambda serves before and after signing out.
    const auto pushers = [&] {
        return hs().call("GET", QStringLiteral("/_matrix/client/v3/pushers"), std::nullopt, second.accessToken)["pushers"];
    };
    ASSERT_EQ(pushers().size(), 1u);
    // Shows that the handoff was there, without which its absence at the end would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("push/session.json"))));

    wait(service->session().logout());
    EXPECT_TRUE(pushers().empty()) << pushers().dump();
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("push"))));
    EXPECT_FALSE(client->hasAccessToken());
}

} // namespace
} // namespace tolm::test::media_push_live_cases
