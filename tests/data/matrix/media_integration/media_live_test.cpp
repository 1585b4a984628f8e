// Media sent by one user and received by the other on a real home server:
// a picture, a video with its still, a file and a voice note go whole; a
// large file goes in parts, four at a time, through a loopback part-upload
// service that stores the assembled file on the same server. Faults of that
// service, a cancelled upload, reuse of an earlier upload and the local
// copies of sent files.
#include "support/service_rig.h"

#include "content/message_markup.h"
#include "data/chat_exception.h"
#include "data/matrix/core.h"
#include "data/matrix/local_copies.h"
#include "data/matrix/send_queue.h"
#include "data/media_still.h"
#include "data/media_video_file.h"
#include "fixtures/part_upload_service.h"
#include "matrix_client/room.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <random>

using namespace tolm;
using namespace tolm::test;
using namespace std::chrono_literals;
using nlohmann::json;
using Route = PartUploadService::Route;
using Fault = PartUploadService::Fault;

namespace {

constexpr qint64 kMiB = 1 << 20;

// The same seed gives the same bytes. Tests use different seeds for files that must differ, since
// a file sent before may reuse its earlier upload.
QByteArray noise(qint64 size, unsigned seed) {
    std::mt19937 gen(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (auto& b : bytes) b = char(gen() & 0xff);
    return bytes;
}

QByteArray picture(int w, int h, const char* format) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(30, 140, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Stores an assembled file as the sender's media on the home server (runs on
// the service's thread).
QString storeOnServer(const QUrl& base, const QString& token, const QString& path, const QString& name,
                      const QString& type) {
    // Created inside the function because a network manager belongs to the thread that made it,
    // and this runs on the service's thread.
    QNetworkAccessManager net;
    QFile file(path);
    // An empty string is the answer for any failure, here and when the server's reply holds no
    // content_uri.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QUrl url = base;
    url.setPath(QStringLiteral("/_matrix/media/v3/upload"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("filename"), name);
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, type);
    QEventLoop loop;
    // The body is read from the open file while the request runs, so file must live until the loop
    // below ends. Connecting after the post loses nothing, since finished is delivered through the
    // event loop.
    QNetworkReply* reply = net.post(request, &file);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Parsing without exceptions turns a broken or empty reply into a discarded value, which is
    // not an object and so ends in the empty result.
    const auto answer = json::parse(reply->readAll().toStdString(), nullptr, false);
    reply->deleteLater();
    if (!answer.is_object() || !answer.contains("content_uri")) return {};
    return QString::fromStdString(answer["content_uri"].get<std::string>());
}

// Two signed-in clients on one home server. Ann sends through the code under test and has the
// part-upload service; Bob has none and reads the results back with plain HTTP calls. Sends run as
// coroutines on the test's thread, so they progress only while a helper such as until() or
// finish() turns the event loop.
class MediaLive : public HomeserverTest {
protected:
    void SetUp() override {
        HomeserverTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked before a server is used.
        if (IsSkipped() || HasFatalFailure()) return;
        service = std::make_unique<PartUploadService>(dir.file(QStringLiteral("service")),
                                                      [this](const QString& path, const QString& name, const QString& type) {
                                                          // annToken is read when a file is stored, not now.
                                                          // That allows the service to exist before Ann has
                                                          // signed in and the token is set.
                                                          return storeOnServer(hs().baseUrl(), annToken, path, name, type);
                                                      });
        service->setPartSize(4 * kMiB);
        server = std::make_unique<LoopbackPartUploadServer>(*service);
        // Needs the address of the running server, so the service and its server are built first.
        ann = start(QStringLiteral("ann"), server->baseUrl());
        bob = start(QStringLiteral("bob"), {});
        annToken = ann->accessToken();
        chat = chatOfBoth();
    }
    void TearDown() override {
        // The clients go before the server they upload to. The resets also work on null pointers,
        // which is what a skipped SetUp leaves.
        ann.reset();
        bob.reset();
        server.reset();
    }

    std::unique_ptr<ServiceRig> start(const QString& prefix, const QUrl& parts) {
        auto rig = std::make_unique<ServiceRig>(hs());
        // Set before make() builds the parts of the rig, so that the address is there when they
        // are made.
        rig->partUploadUri = parts;
        auto& made = rig->make();
        run(made.session().init());
        rig->signIn(Homeserver::uniqueLocalpart(prefix));
        rig->client().setSyncSpacing(100ms);
        return rig;
    }

    static HomeserverLogin login(const ServiceRig& rig) { return HomeserverLogin{rig.client().userId(), rig.accessToken(), {}}; }

    template <class Pred>
    bool until(Pred pred, int limitMs = 90000) {
        return untilAlongside(pred, {ann.get(), bob.get()}, limitMs);
    }

    // Shared between the test and the running coroutine, so a send that outlasts a wait still has
    // a valid place to write its result.
    struct Outcome {
        bool done = false;
        std::exception_ptr error;
    };
    // Both parameters are taken by value, which keeps them in the coroutine's frame across
    // suspensions. The error is stored before done is set, so done with a null error means
    // success.
    static QCoro::Task<void> settle(QCoro::Task<void> task, std::shared_ptr<Outcome> out) {
        try {
            co_await std::move(task);
        } catch (...) {
            out->error = std::current_exception();
        }
        out->done = true;
    }
    std::shared_ptr<Outcome> begin(QCoro::Task<void> task) {
        auto out = std::make_shared<Outcome>();
        // The returned task is dropped. A QCoro task starts at once and goes on without its
        // handle, and the outcome tells when it has ended.
        settle(std::move(task), out);
        return out;
    }
    // Rethrows on the test's own stack, so a failed send fails the test there, and one that never
    // ends is reported instead of hanging.
    void finish(QCoro::Task<void> task) {
        auto out = begin(std::move(task));
        if (!until([&] { return out->done; })) throw std::runtime_error("the send never ended");
        if (out->error) std::rethrow_exception(out->error);
    }
    // No value means the send succeeded. The exception has to be rethrown to be looked at, since
    // exception_ptr gives no other access.
    static std::optional<ChatError> errorOf(const Outcome& out) {
        if (!out.error) return std::nullopt;
        try {
            std::rethrow_exception(out.error);
        } catch (const ChatException& e) {
            return e.error();
        } catch (...) {
        }
        return ChatError::signInRejected; // not a ChatException: never expected
    }

    QString chatOfBoth() {
        json body = {{"invite", {ann->client().userId().toStdString()}}, {"name", "Media"}};
        const QString id = hs().createRoom(login(*bob), body);
        hs().join(login(*ann), id);
        // The join was made over HTTP, past Ann's client. Waiting for her client to show the
        // membership lets the tests send right away. EXPECT is used because ASSERT cannot stand in
        // a function that returns a value.
        EXPECT_TRUE(until([&] {
            auto room = ann->client().room(id);
            return room && room->membership() == mx::Membership::join;
        }));
        return id;
    }

    // The room's messages as Bob's plain client reads them, oldest first.
    std::vector<json> messages() {
        // Direction "b" gives the newest events first, and inserting each at the front turns them
        // round. Only one page of up to 100 events is read, with state events counted in that
        // limit.
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("dir"), QStringLiteral("b"));
        q.addQueryItem(QStringLiteral("limit"), QStringLiteral("100"));
        const json page = hs().call("GET", "/_matrix/client/v3/rooms/" + Homeserver::segment(chat) + "/messages",
                                    std::nullopt, bob->accessToken(), q);
        std::vector<json> out;
        for (const auto& e : page["chunk"])
            if (e["type"] == "m.room.message") out.insert(out.begin(), e["content"]);
        return out;
    }
    // Waits until Bob's server view has n messages.
    std::vector<json> messagesOnce(std::size_t n) {
        std::vector<json> got;
        // The result of the wait is ignored: after a timeout the last reading is returned, and
        // there may also be more than n messages. Callers therefore check the size before they
        // index.
        until([&] {
            got = messages();
            return got.size() >= n;
        });
        return got;
    }
    // The media bytes through the plain client's authenticated download.
    QByteArray download(const json& url) {
        const QString mxc = QString::fromStdString(url.get<std::string>());
        const QString rest = mxc.mid(6);
        const RawReply reply = hs().request("GET", "/_matrix/client/v1/media/download/" + rest, {}, std::nullopt,
                                            bob->accessToken(), 120s);
        EXPECT_EQ(reply.status, 200) << reply.describe().toStdString();
        return reply.body;
    }

    QString putFile(const QString& path, const QByteArray& bytes) {
        // Creates missing folders first, as QFile does not. The file is closed when the function
        // returns, so its bytes are on disk before a send reads them.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // Without a type the sender has to work it out, which is what the checks on mimetype rely on.
    OutgoingFile outgoing(const QString& path, const QString& name, std::optional<QString> mime = std::nullopt) {
        OutgoingFile f;
        f.path = path;
        f.name = name;
        f.mimeType = mime;
        return f;
    }
    MediaOps& media() { return ann->service->media(); }

    // Declared first and so destroyed last, after the service that keeps its files in it.
    TempDir dir;
    std::unique_ptr<PartUploadService> service;
    std::unique_ptr<LoopbackPartUploadServer> server;
    std::unique_ptr<ServiceRig> ann;
    std::unique_ptr<ServiceRig> bob;
    QString annToken;
    QString chat;
};

TEST_F(MediaLive, APictureAVideoAFileAndAVoiceNoteArriveWithTheirContentAndBytes) {
    const QByteArray png = picture(64, 48, "PNG");
    OutgoingFile photo = outgoing(putFile(dir.file(QStringLiteral("own/cat.png")), png), QStringLiteral("cat.png"));
    photo.width = 64;
    photo.height = 48;
    // The blanks around the caption are there to be trimmed: the expected body below is built from
    // the text without them.
    photo.caption = QStringLiteral("  a **fat** cat ");
    finish(media().sendImage(chat, photo));

    const QByteArray video = noise(300000, 7);
    OutgoingFile clip = outgoing(putFile(dir.file(QStringLiteral("own/clip.mp4")), video), QStringLiteral("clip.mp4"));
    clip.width = 640;
    clip.height = 360;
    clip.duration = 4200ms;
    clip.still = picture(32, 18, "JPEG");
    clip.stillWidth = 32;
    clip.stillHeight = 18;
    finish(media().sendFile(chat, clip));

    const QByteArray pdf = noise(12345, 8);
    finish(media().sendFile(chat, outgoing(putFile(dir.file(QStringLiteral("own/report.pdf")), pdf), QStringLiteral("report.pdf"))));

    const QByteArray voice = noise(5000, 9);
    finish(media().sendVoice(chat, outgoing(putFile(dir.file(QStringLiteral("own/note.m4a")), voice), QStringLiteral("note.m4a")),
                             2500ms, std::nullopt, {-5, 12, 5000}));

    // Each send was finished before the next began, so the four messages have a fixed order and
    // can be checked by index.
    const auto got = messagesOnce(4);
    ASSERT_EQ(got.size(), 4u);
    const json& p = got[0];
    EXPECT_EQ(p["msgtype"], "m.image");
    EXPECT_EQ(p["body"], messageMarkup(QStringLiteral("a **fat** cat"), {}, true).plain.toStdString());
    EXPECT_EQ(p["format"], "org.matrix.custom.html");
    // Looks for the end of an opening tag and the start of a closing one, so the test does not
    // depend on which tag marks bold text.
    EXPECT_NE(p["formatted_body"].get<std::string>().find(">fat</"), std::string::npos) << p.dump();
    EXPECT_EQ(p["filename"], "cat.png");
    EXPECT_EQ(p["info"]["mimetype"], "image/png");
    EXPECT_EQ(p["info"]["size"], png.size());
    EXPECT_EQ(p["info"]["w"], 64);
    EXPECT_EQ(p["info"]["h"], 48);
    EXPECT_EQ(download(p["url"]), png);

    const json& v = got[1];
    EXPECT_EQ(v["msgtype"], "m.video");
    EXPECT_EQ(v["body"], "clip.mp4");
    // The bytes are random, so the type can only come from the file name.
    EXPECT_EQ(v["info"]["mimetype"], "video/mp4");
    EXPECT_EQ(v["info"]["size"], video.size());
    EXPECT_EQ(v["info"]["w"], 640);
    EXPECT_EQ(v["info"]["h"], 360);
    EXPECT_EQ(v["info"]["duration"], 4200);
    ASSERT_TRUE(v["info"].contains("thumbnail_url")) << v.dump();
    EXPECT_EQ(v["info"]["thumbnail_info"]["mimetype"], "image/jpeg");
    EXPECT_EQ(v["info"]["thumbnail_info"]["w"], 32);
    EXPECT_EQ(v["info"]["thumbnail_info"]["h"], 18);
    EXPECT_EQ(download(v["url"]), video);
    // The still is uploaded as media of its own, and its bytes must arrive unchanged, not encoded
    // again.
    EXPECT_EQ(download(v["info"]["thumbnail_url"]), *clip.still);

    const json& f = got[2];
    EXPECT_EQ(f["msgtype"], "m.file");
    EXPECT_EQ(f["filename"], "report.pdf");
    EXPECT_EQ(f["info"]["mimetype"], "application/pdf");
    EXPECT_EQ(f["info"]["size"], pdf.size());
    EXPECT_EQ(download(f["url"]), pdf);

    const json& a = got[3];
    EXPECT_EQ(a["msgtype"], "m.audio");
    EXPECT_EQ(a["info"]["mimetype"], "audio/mp4");
    EXPECT_EQ(a["info"]["duration"], 2500);
    EXPECT_EQ(a["org.matrix.msc3245.voice"], json::object());
    EXPECT_EQ(a["org.matrix.msc1767.audio"]["duration"], 2500);
    // Levels are held to the range 0 to 1024: -5 becomes 0, 12 stays and 5000 becomes 1024.
    EXPECT_EQ(a["org.matrix.msc1767.audio"]["waveform"], json::array({0, 12, 1024}));
    EXPECT_EQ(download(a["url"]), voice);

    // The user's own files stay where they were.
    for (const char* name : {"own/cat.png", "own/clip.mp4", "own/report.pdf", "own/note.m4a"})
        EXPECT_TRUE(QFileInfo::exists(dir.file(QString::fromLatin1(name)))) << name;
}

TEST_F(MediaLive, ALargeFileGoesInPartsFourAtATimeThroughFaultsAndIsContinued) {
    // With parts of 4 MiB this makes six: five full ones hold 20 MiB and the last holds 1 MiB and
    // 123 bytes.
    const QByteArray big = noise(21 * kMiB + 123, 11);
    // A file under the client's cache folder is treated as the send's own copy and is moved or
    // removed with it. Files under "own" in the other tests stay where they are.
    const QString path = putFile(ann->cache() + QStringLiteral("/drop/big.bin"), big);
    // The last argument is the part number. The faults on parts 1 to 3 are to be overcome within
    // the send; only the one on part 5 ends it.
    service->inject(Route::part, Fault::status, 429, R"({"error":"slow"})", 1);
    service->inject(Route::part, Fault::status, 503, {}, 2);
    service->inject(Route::part, Fault::cut, 0, {}, 3);
    // the service loses track of part 5 once: the send fails and is continued
    service->inject(Route::part, Fault::status, 404, {}, 5);

    auto& queue = ann->core().sendQueue();
    std::vector<double> fractions;
    QString txid;
    auto out = begin(media().sendFile(chat, outgoing(path, QStringLiteral("big.bin"))));
    // The condition also samples the queue each time it is checked. The transaction id is picked
    // up here because sendFile does not return it, and a fraction is noted only when it differs
    // from the last.
    ASSERT_TRUE(until([&] {
        for (const auto& p : queue.preparingIn(chat)) {
            txid = p.txid;
            if (auto progress = queue.uploadProgressOf(p.txid))
                if (fractions.empty() || fractions.back() != progress->fraction) fractions.push_back(progress->fraction);
        }
        return out->done;
    }));
    EXPECT_EQ(errorOf(*out), ChatError::network);
    ASSERT_FALSE(txid.isEmpty());
    // Points to the queue's own entry, so it is read before the retry, after which the entry is
    // gone.
    const matrix_service::Preparing* failed = queue.preparingOf(chat, txid);
    ASSERT_TRUE(failed) << "a failed part upload stays for a retry";
    EXPECT_TRUE(failed->uploadFailed);
    EXPECT_TRUE(QFileInfo::exists(path)) << "the local copy stays for the retry";
    EXPECT_GT(fractions.size(), 1u) << "progress was reported while the parts went";
    const int sentBeforeRetry = service->partPuts();

    // Uses the same transaction id, so the queue can go on with the upload it already holds.
    finish(ann->service->timeline().retrySend(chat, txid));
    EXPECT_FALSE(queue.preparingOf(chat, txid));
    EXPECT_EQ(service->creates(), 1) << "the retry continued the same upload";
    EXPECT_EQ(service->partPuts(), 6) << "each part stored once; " << sentBeforeRetry << " before the retry";

    const auto got = messagesOnce(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["msgtype"], "m.file");
    EXPECT_EQ(got[0]["filename"], "big.bin");
    EXPECT_EQ(got[0]["info"]["size"], big.size());
    EXPECT_EQ(download(got[0]["url"]), big);
    // the send copy became the cached file of the sent event
    EXPECT_FALSE(QFileInfo::exists(path));
    // The id of the send still leads to the local copy after the message has gone out, now under
    // Ann's media folder.
    const auto kept = ann->core().localCopies().pathOf(txid);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->startsWith(ann->media()));
    QFile cached(*kept);
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    EXPECT_EQ(cached.readAll(), big);
}

TEST_F(MediaLive, AVideoGoesWithTheStillSizeAndLengthReadFromIt) {
    const QByteArray avi = rawAvi(48, 32, 12, 10, qRgb(240, 200, 10));
    OutgoingFile clip = outgoing(putFile(dir.file(QStringLiteral("own/walk.avi")), avi), QStringLiteral("walk.avi"));
    try {
        // Fills in still, size and length from the file itself. Where no decoder is available the
        // test is skipped, as the file's facts cannot be read.
        clip = run(withVideoFacts(clip));
    } catch (const VideoFactsFailed& e) {
        GTEST_SKIP() << "no video decoder here: " << e.what();
    }
    ASSERT_TRUE(clip.still);
    finish(media().sendFile(chat, clip));

    const auto got = messagesOnce(1);
    ASSERT_EQ(got.size(), 1u);
    const json& v = got[0];
    EXPECT_EQ(v["msgtype"], "m.video");
    EXPECT_EQ(v["info"]["w"], 48);
    EXPECT_EQ(v["info"]["h"], 32);
    // Twelve frames at ten a second last 1.2 seconds, or 1200 ms; the margin allows for how a
    // decoder reports the length.
    EXPECT_NEAR(v["info"]["duration"].get<double>(), 1200.0, 50.0);
    EXPECT_EQ(v["info"]["thumbnail_info"]["mimetype"], "image/jpeg");
    EXPECT_EQ(v["info"]["thumbnail_info"]["w"], 48);
    EXPECT_EQ(v["info"]["thumbnail_info"]["h"], 32);
    EXPECT_EQ(download(v["url"]), avi);
    // The other user's thumbnail is the video's own first frame.
    const QImage still = QImage::fromData(download(v["info"]["thumbnail_url"]), "JPEG");
    ASSERT_FALSE(still.isNull());
    const QRgb middle = still.pixel(24, 16);
    // JPEG is lossy, so each channel may be off by up to 24 from the colour the frames were made
    // with.
    EXPECT_NEAR(qRed(middle), 240, 24);
    EXPECT_NEAR(qGreen(middle), 200, 24);
    EXPECT_NEAR(qBlue(middle), 10, 24);
}

TEST_F(MediaLive, PartsGoFourAtATime) {
    const QByteArray big = noise(33 * kMiB, 12);
    const QString path = putFile(dir.file(QStringLiteral("own/wide.bin")), big);
    finish(media().sendFile(chat, outgoing(path, QStringLiteral("wide.bin"))));
    // 33 MiB in parts of 4 MiB are eight full parts and one of 1 MiB.
    EXPECT_EQ(service->partPuts(), 9);
    // Equality checks both sides: fewer than four would mean the parts do not overlap as they
    // should, more would break the limit.
    EXPECT_EQ(server->maxConcurrent(), 4) << "four part requests at a time, never more";
    const auto got = messagesOnce(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(download(got[0]["url"]), big);
}

TEST_F(MediaLive, AnUploadCancelledMidwayLeavesNoMessageAndNoStrayFile) {
    const QString path = putFile(ann->cache() + QStringLiteral("/drop/gone.bin"), noise(25 * kMiB, 13));
    // Held parts cannot complete, which keeps the upload unfinished until the message is deleted.
    service->holdParts(true);
    auto& queue = ann->core().sendQueue();
    auto out = begin(media().sendFile(chat, outgoing(path, QStringLiteral("gone.bin"))));
    QString txid;
    ASSERT_TRUE(until([&] {
        if (!queue.preparingIn(chat).empty()) txid = queue.preparingIn(chat).front().txid;
        // Waits for a part request to reach the service, so that the deletion hits a running
        // upload and not one still being prepared.
        return !txid.isEmpty() && service->partPuts() >= 1;
    }));
    finish(ann->service->timeline().deleteMessage(chat, txid));
    // Released only after the deletion. The other way round the upload could finish and the
    // message go out.
    service->holdParts(false);
    ASSERT_TRUE(until([&] { return out->done; }));
    EXPECT_FALSE(out->error) << "a cancelled send ends quietly";
    EXPECT_FALSE(queue.preparingOf(chat, txid));
    EXPECT_FALSE(queue.uploadProgressOf(txid));
    EXPECT_FALSE(QFileInfo::exists(path)) << "the send copy went";
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath())) << "and its emptied folder";
    EXPECT_FALSE(ann->core().localCopies().pathOf(txid));
    // The send can end before the service has been told to drop the upload, so this is waited for
    // and not checked at once.
    ASSERT_TRUE(until([&] { return service->uploadsHeld() == 0; })) << "the service's upload was deleted";
    // a later text arrives alone: no media message was sent
    finish(ann->service->timeline().sendText(chat, QStringLiteral("after")));
    const auto got = messagesOnce(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["msgtype"], "m.text");
}

TEST_F(MediaLive, AFileAlreadyUploadedIsSentAgainWithoutANewUpload) {
    const QByteArray png = picture(20, 20, "PNG");
    const QString path = putFile(dir.file(QStringLiteral("own/same.png")), png);
    finish(media().sendImage(chat, outgoing(path, QStringLiteral("same.png"))));
    finish(media().sendImage(chat, outgoing(path, QStringLiteral("same.png"))));
    // as a file it is another kind, so another upload
    finish(media().sendFile(chat, outgoing(path, QStringLiteral("same.png"))));
    const auto got = messagesOnce(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0]["url"], got[1]["url"]);
    EXPECT_EQ(got[1]["msgtype"], "m.image");
    EXPECT_EQ(got[1]["info"]["size"], png.size());
    // The bytes and the path are the same, but sendFile makes another kind of message, and the
    // earlier upload counts only for its own kind.
    EXPECT_NE(got[2]["url"], got[0]["url"]);
    EXPECT_EQ(download(got[1]["url"]), png);

    // A large file is remembered too: sent again, the service sees nothing new.
    const QByteArray big = noise(21 * kMiB, 14);
    const QString bigPath = putFile(dir.file(QStringLiteral("own/big.bin")), big);
    finish(media().sendFile(chat, outgoing(bigPath, QStringLiteral("big.bin"))));
    // Taken after the first large send, so the checks below measure only what the second one adds.
    const int creates = service->creates();
    const int puts = service->partPuts();
    // A new name does not prevent reuse: the message shares the earlier address but carries
    // "again.bin".
    finish(media().sendFile(chat, outgoing(bigPath, QStringLiteral("again.bin"))));
    EXPECT_EQ(service->creates(), creates);
    EXPECT_EQ(service->partPuts(), puts);
    const auto all = messagesOnce(5);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[4]["url"], all[3]["url"]);
    EXPECT_EQ(all[4]["filename"], "again.bin");
}

TEST_F(MediaLive, BadServiceAnswersFailClearlyAndLoseNothingAlreadySent) {
    finish(ann->service->timeline().sendText(chat, QStringLiteral("before")));
    struct Case {
        Route route;
        Fault fault;
        std::optional<ChatError> error;
    };
    // The first three faults end the send with an error. The last has no error and must succeed,
    // which gives the second message checked at the end.
    const Case cases[] = {
        {Route::state, Fault::notMxc, ChatError::network},
        {Route::create, Fault::malformed, ChatError::network},
        {Route::create, Fault::status, ChatError::rateLimited},
        {Route::create, Fault::wideMissing, std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        if (c.fault == Fault::status) service->inject(c.route, c.fault, 429, R"({"error":"too_many"})");
        else service->inject(c.route, c.fault);
        // Path, name and seed change with each case, so no case can reuse an upload from an
        // earlier one. At 21 MiB each file is large enough to go to the service.
        const QString path = putFile(dir.file(QStringLiteral("own/bad%1.bin").arg(n)), noise(21 * kMiB, 20 + unsigned(n)));
        // The number is raised here, after the path was made from it, so path and name agree.
        // Failure messages therefore count the cases from 1.
        auto out = begin(media().sendFile(chat, outgoing(path, QStringLiteral("bad%1.bin").arg(n++))));
        ASSERT_TRUE(until([&] { return out->done; }));
        EXPECT_EQ(errorOf(*out), c.error) << n;
        EXPECT_TRUE(QFileInfo::exists(path)) << "the user's file stays";
    }
    const auto got = messagesOnce(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]["body"], "before");
    EXPECT_EQ(got[1]["filename"], "bad3.bin");
}

TEST_F(MediaLive, TwentyMiBGoWholeAndOneByteMoreGoesInParts) {
    // Exactly 20 times 1,048,576 bytes, the largest size that still goes whole.
    const QByteArray exact = noise(20971520, 40);
    finish(media().sendFile(chat, outgoing(putFile(dir.file(QStringLiteral("own/exact.bin")), exact), QStringLiteral("exact.bin"))));
    EXPECT_EQ(service->requests(), 0) << "the part-upload service was not even asked";
    // One byte over the limit: five full parts of 4 MiB and a sixth that holds a single byte.
    const QByteArray more = noise(20971521, 41);
    finish(media().sendFile(chat, outgoing(putFile(dir.file(QStringLiteral("own/more.bin")), more), QStringLiteral("more.bin"))));
    EXPECT_EQ(service->creates(), 1);
    const auto got = messagesOnce(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(download(got[0]["url"]), exact);
    EXPECT_EQ(download(got[1]["url"]), more);
}

TEST_F(MediaLive, AFileTooLargeForTheServiceFailsBeforeAnyUploadAndItsCopyGoes) {
    // The limit lies between the 20 MiB at which parts begin and the 23 MiB of the file, so the
    // service's own limit is what stops the send.
    service->setMaxSize(22 * kMiB);
    const QString path = putFile(ann->cache() + QStringLiteral("/drop/huge.bin"), noise(23 * kMiB, 30));
    auto out = begin(media().sendFile(chat, outgoing(path, QStringLiteral("huge.bin"))));
    ASSERT_TRUE(until([&] { return out->done; }));
    EXPECT_EQ(errorOf(*out), ChatError::fileTooLarge);
    EXPECT_EQ(service->creates(), 0);
    // Here the send copy is removed, unlike after a failed part, where it stays for the retry.
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
