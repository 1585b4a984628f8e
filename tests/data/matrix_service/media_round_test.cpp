// A round video goes through the file send as a video whose info carries the
// round mark (what readers take for a round message), with its still, size,
// length and reply; an ordinary video carries no mark.

#include "service_fixture.h"

#include "content/message_content.h"
#include "data/chat_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tolm::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Sends videos through the service's media part against scripted HTTP answers, then reads back the
// event that was PUT. SetUp logs in, scripts the answers and syncs a room that already holds the
// message to reply to, so a test only fills an OutgoingFile, runs sendFile through finish and
// inspects lastSent. Both tests also hand the sent content to messageKindOf, which ties what is
// written to what a reader makes of it.
const QString kPeer = QStringLiteral("@peer:hs.test");
const QString kChat = QStringLiteral("!rounds:hs.test");
const QString kUpload = QStringLiteral("/_matrix/media/v3/upload");
// The room id stands percent-encoded here, "!" as %21 and ":" as %3A, and has to match kChat. The
// star takes the place of the transaction id at the end of the path.
const QString kSend = QStringLiteral("/_matrix/client/v3/rooms/%21rounds%3Ahs.test/send/m.room.message/*");
const char* const kMark = "fi.mau.telegram.round_message";

class MediaRoundTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        http->onJson("GET", QStringLiteral("/_matrix/client/v1/media/config"), {{"m.upload.size", 104857600}});
        // This one answer serves every upload, so the video and its still get the same address.
        // That is why the round test counts the POSTs instead of comparing thumbnail_url.
        http->onJson("POST", kUpload, {{"content_uri", "mxc://hs.test/round"}});
        json parent = message(QStringLiteral("$parent"), kPeer, QStringLiteral("say it on video"));
        parent["room_id"] = kChat.toStdString();
        http->onJson("GET", QStringLiteral("/_matrix/client/v3/rooms/*/event/*"), parent);
        http->onJson("PUT", kSend, {{"event_id", "$sent"}});
        sync(syncAnswer(joinedRoom(kChat, json::array({memberEvent(kMe), memberEvent(kPeer)}),
                                   json::array({message(QStringLiteral("$parent"), kPeer, QStringLiteral("say it on video"))}))));
    }

    // The upload's pauses run on the fake clock.
    std::optional<ChatError> finish(QCoro::Task<void> task) { return finishOnFakeTime(std::move(task)); }

    // Creates the folder first, because QFile does not make missing parents. The file is closed
    // when f goes out of scope, so the bytes are written out before a caller uses the path.
    QString recording(const QString& name) {
        const QString path = dir.file(QStringLiteral("rec/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("mp4 bytes");
        return path;
    }

    // The content of the last message event sent.
    json lastSent() {
        const auto puts = http->requestsTo("PUT", kSend);
        // A null json stands for "nothing was sent"; the round test checks is_object() before it
        // looks up keys.
        if (puts.empty()) return json();
        return json::parse(puts.back().body.toStdString());
    }
};

TEST_F(MediaRoundTest, ARoundGoesAsAVideoWithTheMarkStillSizeLengthAndReply) {
    OutgoingFile file;
    file.path = recording(QStringLiteral("round-1.mp4"));
    file.name = QStringLiteral("round-1.mp4");
    file.mimeType = QStringLiteral("video/mp4");
    file.round = true;
    file.width = 384;
    file.height = 384;
    file.duration = 7400ms;
    file.still = QByteArray("jpeg bytes");
    file.stillWidth = 384;
    file.stillHeight = 384;
    EXPECT_EQ(finish(service->media().sendFile(kChat, file, QStringLiteral("$parent"))), std::nullopt);

    const json sent = lastSent();
    ASSERT_TRUE(sent.is_object());
    EXPECT_EQ(sent["msgtype"], "m.video");
    EXPECT_EQ(sent["url"], "mxc://hs.test/round");
    const json& info = sent["info"];
    // value() falls back to false, so a missing mark shows up as a failed comparison with the info
    // printed, not as an exception.
    EXPECT_EQ(info.value(kMark, false), true) << info.dump();
    EXPECT_EQ(info["mimetype"], "video/mp4");
    EXPECT_EQ(info["w"], 384);
    EXPECT_EQ(info["h"], 384);
    // The length travels as a plain number of milliseconds: 7400ms becomes 7400, not 7.4.
    EXPECT_EQ(info["duration"], 7400);
    EXPECT_TRUE(info.contains("thumbnail_url")) << "the still goes along";
    EXPECT_EQ(sent["m.relates_to"]["m.in_reply_to"]["event_id"], "$parent");
    EXPECT_EQ(http->requestsTo("POST", kUpload).size(), 2u) << "the video and its still";
    EXPECT_EQ(messageKindOf(QStringLiteral("m.room.message"), sent, false, false, false), MessageKind::roundVideo);
}

TEST_F(MediaRoundTest, AnOrdinaryVideoCarriesNoMark) {
    OutgoingFile video;
    video.path = recording(QStringLiteral("clip.mp4"));
    video.name = QStringLiteral("clip.mp4");
    video.mimeType = QStringLiteral("video/mp4");
    // No reply id is passed and round, size, length and still keep their defaults, so neither the
    // mark nor m.relates_to may appear.
    EXPECT_EQ(finish(service->media().sendFile(kChat, video)), std::nullopt);
    const json sent = lastSent();
    EXPECT_EQ(sent["msgtype"], "m.video");
    EXPECT_FALSE(sent["info"].contains(kMark)) << sent.dump();
    EXPECT_FALSE(sent.contains("m.relates_to"));
    EXPECT_EQ(messageKindOf(QStringLiteral("m.room.message"), sent, false, false, false), MessageKind::video);
}

} // namespace
} // namespace tolm::test
