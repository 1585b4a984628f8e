// The stream address the media part offers a video: the proxy's address of
// a sent, unencrypted file of the own server, with the access token, and
// nothing for anything else.

#include "service_fixture.h"

#include "data/ops/video_stream_ops.h"

namespace tolm::test::video_stream_cases {
namespace {

using nlohmann::json;

const QString kRoom = QStringLiteral("!videos:hs.test");
const QString kBob = QStringLiteral("@bob:hs.test");

// The caller's content says only where the file lies: "url" for a plain file, "file.url" for an
// encrypted one. Type and name are the same for every video, so they cannot decide a case.
json videoEvent(const char* id, json content) {
    content["msgtype"] = "m.video";
    content["body"] = "clip.mp4";
    return {{"type", "m.room.message"}, {"event_id", id}, {"sender", kBob.toStdString()}, {"origin_server_ts", 5000},
            {"content", content}};
}

class VideoStreamTest : public ServiceFixture {
protected:
    void SetUp() override {
        chatHost = QUrl(QStringLiteral("https://chat.test"));
        start();
        login();
        applyRooms(rooms({joinedRoom(
            kRoom, json::array({memberEvent(kMe), memberEvent(kBob)}),
            json::array({videoEvent("$own", {{"url", "mxc://hs.test/AbC_d-1"}}),
                         videoEvent("$other", {{"url", "mxc://elsewhere.test/AbC"}}),
                         videoEvent("$sealed", {{"file", {{"url", "mxc://hs.test/Enc"}}}}),
                         videoEvent("$dotted", {{"url", "mxc://hs.test/a.b"}}),
                         videoEvent("$web", {{"url", "https://hs.test/clip.mp4"}})}))}));
    }
};

TEST_F(VideoStreamTest, OnlyASentPlainFileOfTheOwnServerStreams) {
    struct Case {
        const char* eventId;
        std::optional<const char*> address;
    };
    const Case cases[] = {
        {"$own", "https://chat.test/api/media/v1/download/hs.test/AbC_d-1"},
        {"$other", std::nullopt},
        {"$sealed", std::nullopt},
        {"$dotted", std::nullopt},
        {"$web", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto stream = wait(service->videoStreams().videoStream(kRoom, QString::fromLatin1(c.eventId)));
        // Has to stop the test on a mismatch, since c.address is dereferenced below on the
        // strength of this equality.
        ASSERT_EQ(stream.has_value(), c.address.has_value()) << c.eventId;
        if (!stream) continue;
        EXPECT_EQ(stream->uri, QString::fromLatin1(*c.address)) << c.eventId;
        ASSERT_EQ(stream->headers.size(), 1u);
        EXPECT_EQ(stream->headers.at(QStringLiteral("Authorization")),
                  QStringLiteral("Bearer ") + *client->api().accessToken());
    }
    EXPECT_TRUE(http->requestsTo("GET", QStringLiteral("/_matrix/client/v1/media/download/*")).empty())
        << "nothing is downloaded to offer a stream";
}

} // namespace
} // namespace tolm::test::video_stream_cases
