// Media addresses, media requests, and the VoIP call events: parsing what
// arrives and building what is sent.
#include "fake_http_client.h"
#include "wait.h"

#include "matrix_client/api.h"
#include "matrix_client/call_events.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/media.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace tolm::mx;
using tolm::mx::test::FakeHttpClient;
using nlohmann::json;

namespace {

struct Media : ::testing::Test {
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    MatrixApi api{http};
    Media() {
        api.setHomeServer(QUrl(QStringLiteral("https://hs.example.org")));
        api.setAccessToken(QStringLiteral("token-xyz"));
    }
    const HttpRequest& last() const { return http->requests.back(); }
    static QString query(const HttpRequest& r, const char* key) {
        return QUrlQuery(r.url).queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    }
};

HttpResponse bytes(QByteArray body, QByteArray type, QByteArray disposition = {}) {
    HttpResponse r;
    r.status = 200;
    r.body = std::move(body);
    r.headers.emplace_back("Content-Type", std::move(type));
    if (!disposition.isEmpty())
        r.headers.emplace_back("Content-Disposition", std::move(disposition));
    return r;
}

} // namespace

TEST(MxcUriTest, OnlyWellFormedAddressesParse) {
    struct Case {
        const char* text;
        const char* server; // nullptr: no parse
        const char* id;
    };
    const Case cases[] = {
        {"mxc://example.org/AbC_12-x", "example.org", "AbC_12-x"},
        {"mxc://localhost:8448/media", "localhost:8448", "media"},
        {"mxc://[::1]:8448/m", "[::1]:8448", "m"},
        {"mxc://1.2.3.4/m", "1.2.3.4", "m"},
        {"mxc://example.org/", nullptr, nullptr},
        {"mxc://example.org/a/b", nullptr, nullptr},
        {"mxc://example.org/../x", nullptr, nullptr},
        {"mxc://exa mple.org/x", nullptr, nullptr},
        {"mxc:///x", nullptr, nullptr},
        {"https://example.org/x", nullptr, nullptr},
        {"mxc://example.org/a%2Fb", nullptr, nullptr},
        {"mxc://example.org/x?y=1", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto mxc = MxcUri::parse(QString::fromUtf8(c.text));
        if (!c.server) {
            EXPECT_FALSE(mxc.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(mxc.has_value()) << c.text;
        EXPECT_EQ(mxc->serverName, QString::fromUtf8(c.server));
        EXPECT_EQ(mxc->mediaId, QString::fromUtf8(c.id));
        EXPECT_EQ(mxc->toString(), QString::fromUtf8(c.text));
    }
}

TEST(MxcUriTest, ContentDispositionGivesASafeName) {
    struct Case {
        const char* header;
        const char* name;
    };
    const Case cases[] = {
        {"inline; filename=\"photo.jpg\"", "photo.jpg"},
        {"attachment; filename=report.pdf", "report.pdf"},
        {"attachment; filename*=utf-8''%D1%84%D0%BE%D1%82%D0%BE.png", "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.png"},
        {"attachment; filename=\"a.txt\"; filename*=UTF-8''b.txt", "b.txt"},
        {"attachment; filename=\"../../etc/passwd\"", "passwd"},
        {"attachment; filename=\"say \\\"hi\\\".txt\"", "say \"hi\".txt"},
        {"inline", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contentDispositionFileName(QByteArray(c.header)).toStdString(), c.name) << c.header;
}

TEST_F(Media, DownloadThumbnailUploadAndConfig) {
    const MxcUri mxc{QStringLiteral("example.org"), QStringLiteral("abc")};
    http->on("GET", QStringLiteral("/_matrix/client/v1/media/download/example.org/abc"), [](const HttpRequest&) {
        return bytes("PNGDATA", "image/png", "inline; filename=\"pic.png\"");
    });
    const MediaFile file = tolm::mx::test::wait(downloadMedia(api, mxc));
    EXPECT_EQ(file.data, QByteArray("PNGDATA"));
    EXPECT_EQ(file.contentType, QByteArray("image/png"));
    EXPECT_EQ(file.fileName, QStringLiteral("pic.png"));
    EXPECT_EQ(last().header("Authorization"), QByteArray("Bearer token-xyz"));

    http->on("GET", QStringLiteral("/_matrix/client/v1/media/thumbnail/example.org/abc"),
             [](const HttpRequest&) { return bytes("T", "image/jpeg"); });
    tolm::mx::test::wait(downloadThumbnail(api, mxc, 96, 64, ThumbnailMethod::crop, true));
    EXPECT_EQ(query(last(), "width"), QStringLiteral("96"));
    EXPECT_EQ(query(last(), "height"), QStringLiteral("64"));
    EXPECT_EQ(query(last(), "method"), QStringLiteral("crop"));
    EXPECT_EQ(query(last(), "animated"), QStringLiteral("true"));

    // A missing file is the server's M_NOT_FOUND, not an empty file.
    http->once("GET", QStringLiteral("/_matrix/client/v1/media/download/example.org/abc"), [](const HttpRequest&) {
        return FakeHttpClient::json({{"errcode", "M_NOT_FOUND"}, {"error", "Not found"}}, 404);
    });
    try {
        tolm::mx::test::wait(downloadMedia(api, mxc));
        ADD_FAILURE() << "no error";
    } catch (const MatrixException& e) {
        EXPECT_EQ(e.errcode(), QStringLiteral("M_NOT_FOUND"));
    }

    http->onceJson("POST", QStringLiteral("/_matrix/media/v3/upload"), json{{"content_uri", "mxc://example.org/new1"}});
    const MxcUri uploaded = tolm::mx::test::wait(uploadMedia(api, "bytes", "text/plain", QStringLiteral("a b&c.txt")));
    EXPECT_EQ(uploaded.toString(), QStringLiteral("mxc://example.org/new1"));
    EXPECT_EQ(last().header("Content-Type"), QByteArray("text/plain"));
    EXPECT_EQ(last().body, QByteArray("bytes"));
    EXPECT_EQ(query(last(), "filename"), QStringLiteral("a b&c.txt"));

    for (const json& bad : {json{{"content_uri", "https://evil.example/x"}}, json::object()}) {
        http->onceJson("POST", QStringLiteral("/_matrix/media/v3/upload"), bad);
        try {
            tolm::mx::test::wait(uploadMedia(api, "x", {}));
            ADD_FAILURE() << "accepted " << bad.dump();
        } catch (const MatrixException& e) {
            EXPECT_EQ(e.kind(), MatrixException::Kind::malformed);
        }
    }
    EXPECT_EQ(last().header("Content-Type"), QByteArray("application/octet-stream"));

    http->once("POST", QStringLiteral("/_matrix/media/v3/upload"), [](const HttpRequest&) {
        return FakeHttpClient::json({{"errcode", "M_TOO_LARGE"}, {"error", "Too big"}}, 413);
    });
    try {
        tolm::mx::test::wait(uploadMedia(api, "x", "text/plain"));
        ADD_FAILURE() << "no error";
    } catch (const MatrixException& e) {
        EXPECT_EQ(e.errcode(), QStringLiteral("M_TOO_LARGE"));
    }

    http->onJson("GET", QStringLiteral("/_matrix/client/v1/media/config"), json{{"m.upload.size", 52428800}});
    EXPECT_EQ(tolm::mx::test::wait(getMediaConfig(api)).uploadSize, 52428800);

    // The cache asks once; a failure keeps nothing, so the next get asks again.
    MediaConfigCache cache;
    http->onceError("GET", QStringLiteral("/_matrix/client/v1/media/config"),
                    MatrixException::network(QStringLiteral("down")));
    EXPECT_THROW(tolm::mx::test::wait(cache.get(api)), MatrixException);
    EXPECT_FALSE(cache.cached().has_value());
    const auto asked = http->requestsTo("GET", QStringLiteral("/_matrix/client/v1/media/config")).size();
    EXPECT_EQ(tolm::mx::test::wait(cache.get(api)).uploadSize, 52428800);
    EXPECT_EQ(tolm::mx::test::wait(cache.get(api)).uploadSize, 52428800);
    EXPECT_EQ(http->requestsTo("GET", QStringLiteral("/_matrix/client/v1/media/config")).size(), asked + 1);
    http->onJson("GET", QStringLiteral("/_matrix/client/v1/media/config"), json{{"m.upload.size", "big"}});
    EXPECT_FALSE(tolm::mx::test::wait(getMediaConfig(api)).uploadSize.has_value());

    http->onJson("GET", QStringLiteral("/_matrix/client/v1/media/preview_url"), json{{"og:title", "Hello"}});
    EXPECT_EQ(tolm::mx::test::wait(previewUrl(api, QStringLiteral("https://a.example/?q=1&r=2")))["og:title"], "Hello");
    EXPECT_EQ(query(last(), "url"), QStringLiteral("https://a.example/?q=1&r=2"));
}

TEST(CallEventsTest, ContentsKeepTheirKeyOrder) {
    const SessionDescription offer{QStringLiteral("offer"), QStringLiteral("v=0\r\n")};
    EXPECT_EQ(callInviteContent(QStringLiteral("c1"), QStringLiteral("p1"), offer, 90000, QStringLiteral("@b:x"),
                                json{{"s1", {{"purpose", "m.usermedia"}, {"video_muted", false}}}})
                  .dump(),
              R"({"call_id":"c1","party_id":"p1","version":"1","lifetime":90000,"offer":{"type":"offer","sdp":"v=0\r\n"},)"
              R"("invitee":"@b:x","org.matrix.msc3077.sdp_stream_metadata":{"s1":{"purpose":"m.usermedia","video_muted":false}}})");
    EXPECT_EQ(callHangupContent(QStringLiteral("c1"), QStringLiteral("p1"), QStringLiteral("user_busy")).dump(),
              R"({"call_id":"c1","party_id":"p1","version":"1","reason":"user_busy"})");
    EXPECT_EQ(callRejectContent(QStringLiteral("c1"), QStringLiteral("p1")).dump(),
              R"({"call_id":"c1","party_id":"p1","version":"1"})");
    EXPECT_EQ(callSelectAnswerContent(QStringLiteral("c1"), QStringLiteral("p1"), QStringLiteral("p2")).dump(),
              R"({"call_id":"c1","party_id":"p1","version":"1","selected_party_id":"p2"})");
    EXPECT_EQ(callCandidatesContent(QStringLiteral("c1"), QStringLiteral("p1"),
                                    {{QStringLiteral("candidate:1"), QStringLiteral("0"), 0},
                                     {QString(), std::nullopt, std::nullopt}})
                  .dump(),
              R"({"call_id":"c1","party_id":"p1","version":"1","candidates":[)"
              R"({"candidate":"candidate:1","sdpMid":"0","sdpMLineIndex":0},{"candidate":""}]})");
    EXPECT_EQ(callNegotiateContent(QStringLiteral("c1"), QStringLiteral("p1"), offer, 10000).dump(),
              R"({"call_id":"c1","party_id":"p1","version":"1","lifetime":10000,"description":{"type":"offer","sdp":"v=0\r\n"}})");
    EXPECT_EQ(callAnswerContent(QStringLiteral("c1"), QStringLiteral("p1"),
                                {QStringLiteral("answer"), QStringLiteral("a")})
                  .dump(),
              R"({"call_id":"c1","party_id":"p1","version":"1","answer":{"type":"answer","sdp":"a"}})");
}

TEST(CallEventsTest, SignalsAreReadFromASyncAnswer) {
    const json sync = json::parse(R"({"next_batch":"s2","rooms":{"join":{
      "!a:x":{"timeline":{"events":[
        {"type":"m.room.message","event_id":"$m","sender":"@b:x","content":{"body":"hi"}},
        {"type":"m.call.invite","event_id":"$i","sender":"@b:x","origin_server_ts":1000,
         "content":{"call_id":"c1","party_id":"pb","version":"1","lifetime":60000,"invitee":"@me:x",
                    "offer":{"type":"offer","sdp":"SDP"},
                    "org.matrix.msc3077.sdp_stream_metadata":{"s":{"video_muted":true}}}},
        {"type":"m.call.candidates","event_id":"$c","sender":"@b:x",
         "content":{"call_id":"c1","party_id":"pb","version":0,
                    "candidates":[{"candidate":"c","sdpMid":"0","sdpMLineIndex":1},"junk"]}},
        {"type":"m.call.hangup","event_id":"$h","sender":"@b:x","content":{"call_id":5}},
        {"type":"m.call.hangup","event_id":"$h2","sender":"@b:x","content":{"call_id":"c1","reason":"user_hangup"}}
      ]}},
      "!b:x":{"timeline":{"events":[
        {"type":"m.call.select_answer","sender":"@b:x","content":{"call_id":"c2","selected_party_id":"pme"}}
      ]}},
      "!c:x":{"timeline":"broken"}
    }}})");
    const auto signals = callSignalsOfSync(sync);
    ASSERT_EQ(signals.size(), 4u);
    const CallSignal& invite = signals[0];
    EXPECT_EQ(invite.type, QStringLiteral("m.call.invite"));
    EXPECT_EQ(invite.roomId, QStringLiteral("!a:x"));
    EXPECT_EQ(invite.callId, QStringLiteral("c1"));
    EXPECT_EQ(invite.lifetime, 60000);
    EXPECT_EQ(invite.invitee, QStringLiteral("@me:x"));
    ASSERT_TRUE(invite.description);
    EXPECT_EQ(invite.description->sdp, QStringLiteral("SDP"));
    EXPECT_EQ(invite.streamMetadata["s"]["video_muted"], true);
    EXPECT_EQ(invite.originServerTs, 1000);
    EXPECT_EQ(signals[1].version, QStringLiteral("0"));
    ASSERT_EQ(signals[1].candidates.size(), 1u);
    EXPECT_EQ(signals[1].candidates[0].sdpMLineIndex, 1);
    EXPECT_EQ(signals[2].reason, QStringLiteral("user_hangup")); // the hang-up without a text id is dropped
    EXPECT_EQ(signals[3].roomId, QStringLiteral("!b:x"));
    EXPECT_EQ(signals[3].selectedPartyId, QStringLiteral("pme"));
    EXPECT_FALSE(CallSignal::fromEvent(json{{"type", "m.room.message"}, {"content", {{"call_id", "x"}}}}));
}

TEST_F(Media, CallEventsAreSentAndTurnServersRead) {
    http->onJson("PUT", QStringLiteral("/_matrix/client/v3/rooms/%21a%3Ax/send/m.call.hangup/t%2F1"),
                 json{{"event_id", "$h"}});
    EXPECT_EQ(tolm::mx::test::wait(sendCallEvent(api, QStringLiteral("!a:x"), QStringLiteral("m.call.hangup"),
                                                 callHangupContent(QStringLiteral("c"), QStringLiteral("p")),
                                                 QStringLiteral("t/1"))),
              QStringLiteral("$h"));
    EXPECT_EQ(last().body, QByteArray(R"({"call_id":"c","party_id":"p","version":"1"})"));

    http->onJson("GET", QStringLiteral("/_matrix/client/v3/voip/turnServer"),
                 json{{"username", "u"}, {"password", "p"}, {"uris", {"turn:t.example:3478"}}, {"ttl", 86400}});
    const auto turn = tolm::mx::test::wait(getTurnServer(api));
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->ttl, 86400);
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/voip/turnServer"), json::object());
    EXPECT_FALSE(tolm::mx::test::wait(getTurnServer(api)).has_value());
}
