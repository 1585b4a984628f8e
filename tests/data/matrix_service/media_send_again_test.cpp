// A file message whose upload went through but whose event was refused is
// sent again through the service's retry: from the address already uploaded,
// under its transaction id, and its send copy then becomes the event's
// cached file.

#include "service_fixture.h"

#include "data/chat_exception.h"
#include "data/matrix/local_copies.h"
#include "matrix_client/timeline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tolm::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

const QString kPeer = QStringLiteral("@peer:hs.test");
const QString kChat = QStringLiteral("!files:hs.test");
const QString kUpload = QStringLiteral("/_matrix/media/v3/upload");
const QString kSend = QStringLiteral("/_matrix/client/v3/rooms/%21files%3Ahs.test/send/m.room.message/*");

class MediaSendAgainTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        http->onJson("GET", QStringLiteral("/_matrix/client/v1/media/config"), {{"m.upload.size", 104857600}});
        http->onJson("POST", kUpload, {{"content_uri", "mxc://hs.test/report"}});
        http->onJson("GET", QStringLiteral("/_matrix/client/v3/rooms/*/event/*"), {{"errcode", "M_NOT_FOUND"}, {"error", "no"}}, 404);
        sync(syncAnswer(joinedRoom(kChat, json::array({memberEvent(kMe), memberEvent(kPeer)}))));
    }

    // The upload's pauses run on the fake clock.
    std::optional<ChatError> finish(QCoro::Task<void> task) { return finishOnFakeTime(std::move(task)); }

    // The room's message with a file, newest first.
    mx::EventPtr fileEvent() {
        auto room = client->room(kChat);
        if (!room) return nullptr;
        for (const auto& e : wait(room->storedEvents(20)))
            if (e && e->content().contains("msgtype") && e->content()["msgtype"] == "m.file") return e;
        return nullptr;
    }

    QString sendCopy(const QByteArray& bytes) {
        const QString path = dir.file(QStringLiteral("cache/drop/report.pdf"));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
};

TEST_F(MediaSendAgainTest, ARefusedFileGoesAgainFromItsUploadAndItsCopyIsKept) {
    const QString path = sendCopy("pdf bytes");
    OutgoingFile file;
    file.path = path;
    file.name = QStringLiteral("report.pdf");
    file.mimeType = QStringLiteral("application/pdf");
    http->onceJson("PUT", kSend, {{"errcode", "M_FORBIDDEN"}, {"error", "not now"}}, 403);
    EXPECT_EQ(finish(service->media().sendFile(kChat, file)), ChatError::notAllowed);

    mx::EventPtr failed;
    ASSERT_TRUE(settle());
    failed = fileEvent();
    ASSERT_TRUE(failed && failed->status() == mx::SendState::error);
    const QString txid = failed->localId();
    EXPECT_EQ(failed->content().value("url", std::string()), "mxc://hs.test/report") << "the upload address is kept";
    ASSERT_EQ(http->requestsTo("POST", kUpload).size(), 1u);

    http->onceJson("PUT", kSend, {{"event_id", "$report"}});
    EXPECT_EQ(finish(service->timeline().retrySend(kChat, txid)), std::nullopt);

    EXPECT_EQ(http->requestsTo("POST", kUpload).size(), 1u) << "nothing uploaded again";
    const auto puts = http->requestsTo("PUT", kSend);
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_TRUE(puts[1].url.path().endsWith(txid)) << "the same transaction id";
    const json sent = json::parse(puts[1].body.toStdString());
    EXPECT_EQ(sent["url"], "mxc://hs.test/report");
    EXPECT_EQ(sent["msgtype"], "m.file");
    EXPECT_EQ(sent["body"], "report.pdf");

    // The send copy became the cached file of the delivered event: the
    // media part finds it without a download.
    const auto kept = wait(service->media().cachedAttachment(kChat, QStringLiteral("$report")));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->startsWith(dir.file(QStringLiteral("cache/media")))) << kept->toStdString();
    QFile cached(*kept);
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    EXPECT_EQ(cached.readAll(), "pdf bytes");
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
} // namespace tolm::test
