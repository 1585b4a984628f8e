// The media cache on a scripted server: one download per file however many
// ask, cancellation, answers of another length than the message announced,
// thumbnails a few at a time, avatars falling back to the whole picture, and
// the folder's upkeep (size, trimming, clearing).

#include "service_fixture.h"

#include "data/chat_exception.h"
#include "data/matrix/media_cache.h"
#include "base/task_scope.h"
#include "platform/picture_limits.h"
#include "fixtures/picture_samples.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace tolm::test::media_cache_cases {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using matrix_service::Media;

// Runs the media cache inside a logged-in service whose server is scripted, and checks three
// things together: what callers get, how many requests were made and which files are left on disk.
// Asks go through the service's media interface, while the concrete class is used to look at paths
// and counters. Holding a request keeps it unanswered while further asks arrive, which is how
// sharing, cancelling and limits are tested. The later fixture works without a service and calls
// the folder functions directly on files of known size and age.
const QString kRoom = QStringLiteral("!media:hs.test");
const QString kBob = QStringLiteral("@bob:hs.test");
const QString kDownload = QStringLiteral("/_matrix/client/v1/media/download/hs.test/*");
const QString kThumbnail = QStringLiteral("/_matrix/client/v1/media/thumbnail/hs.test/*");

// Builds a message by merging extra into the standard content last, so extra can add an info block
// or replace the body. The sender and time are the same for each event; only ids, content and type
// vary.
json fileEvent(const QString& id, const QString& mediaId, json extra = json::object(), const QString& msgtype = QStringLiteral("m.file")) {
    json content = {{"msgtype", msgtype.toStdString()},
                    {"body", "report.pdf"},
                    {"url", ("mxc://hs.test/" + mediaId).toStdString()}};
    // Passing {} for extra gives a JSON null, and update throws on anything but an object, so the
    // check lets callers leave extra empty.
    if (extra.is_object()) content.update(extra);
    return {{"type", "m.room.message"},
            {"event_id", id.toStdString()},
            {"sender", kBob.toStdString()},
            {"origin_server_ts", 5000},
            {"content", content}};
}

// The answer names no Content-Length, so a test of wrong lengths depends on the size the message
// announced and not on a header.
mx::HttpResponse bytes(const QByteArray& body, int status = 200) {
    mx::HttpResponse r;
    r.status = status;
    r.body = body;
    r.headers.emplace_back("Content-Type", "application/octet-stream");
    return r;
}

// Every file below the folder, by path relative to it.
std::set<QString> filesBelow(const QString& folder) {
    std::set<QString> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) out.insert(QDir(folder).relativeFilePath(it.next()));
    return out;
}

template <class T>
std::optional<ChatError> failureOf(QCoro::Task<T> task) {
    // Waits for the task to end and turns a ChatException into its error; a normal end gives none.
    // Other exceptions pass through and fail the test, so an unexpected kind of failure is not
    // mistaken for the expected one.
    try {
        wait(std::move(task));
    } catch (const ChatException& e) {
        return e.error();
    }
    return std::nullopt;
}

class MediaCacheTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        // The announced sizes are chosen against what the tests serve: 11 is the length of "hello
        // world", while 50 and 4 are both wrong for a 20-byte answer. The event $text has an
        // address but is a text message, and $file offers a name that tries to climb out of its
        // folder.
        applyRooms(rooms({joinedRoom(kRoom, json::array({memberEvent(kMe), memberEvent(kBob)}),
                                     json::array({fileEvent(QStringLiteral("$file"), QStringLiteral("f1"),
                                                            {{"filename", "../../etc/passwd"}, {"info", {{"size", 11}}}}),
                                                  fileEvent(QStringLiteral("$short"), QStringLiteral("f2"), {{"info", {{"size", 50}}}}),
                                                  fileEvent(QStringLiteral("$long"), QStringLiteral("f3"), {{"info", {{"size", 4}}}}),
                                                  fileEvent(QStringLiteral("$text"), QStringLiteral("f4"), {}, QStringLiteral("m.text"))}))}));
    }
    // The cast reaches paths and counters the tests need from the concrete class. On a reference
    // it throws if the service ever holds another type, instead of giving a null to trip over
    // later.
    Media& media() { return dynamic_cast<Media&>(service->media()); }
    QString mediaDir() const { return dir.file(QStringLiteral("cache/media")); }
};

TEST_F(MediaCacheTest, AnAskWaitingForItsTurnEndsWhenTheServiceGoes) {
    // The first ask opens the turn (an address refused at once, so nothing
    // else runs); no event is handled before the second.
    auto opening = service->media().loadPicture(QStringLiteral("https://evil.test/a.png"));
    QElapsedTimer busy;
    busy.start();
    // A busy loop is used because waiting in the event loop would end the turn and give the next
    // ask a fresh share.
    while (busy.nsecsElapsed() < 20'000'000) {
    }
    // The turn's share is spent: this ask waits for a later one.
    bool ended = false;
    bool cancelled = false;
    // The lambda captures nothing and takes all it needs as parameters, because a coroutine keeps
    // its parameters but not the captures of a temporary lambda. The two flags are references to
    // locals that outlive the wait.
    auto waiting = [](QCoro::Task<std::optional<QByteArray>> ask, bool& end, bool& cancel) -> QCoro::Task<> {
        try {
            co_await std::move(ask);
        } catch (const TaskCancelled&) {
            cancel = true;
        }
        // This is set after a normal end and after a cancellation alike, so the test can tell an
        // ask that never woke from one that woke without being cancelled.
        end = true;
    }(service->media().loadPicture(QStringLiteral("mxc://hs.test/p2")), ended, cancelled);
    EXPECT_FALSE(ended);
    // The ask is still parked when the service is destroyed. It has to be woken with a
    // cancellation, as no later turn will serve it.
    service.reset();
    EXPECT_TRUE(runUntilIdle());
    EXPECT_TRUE(ended) << "the ask waits for ever";
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(http->requestsTo("GET", kThumbnail).empty()) << "nothing was asked for a gone service";
}

// Two asks in one turn with UI work between them: the turn's share runs out
// before the second, which finds nobody waiting and waits for a later turn;
// it is resumed there without any further ask coming, turn after turn.
TEST_F(MediaCacheTest, AnAskOverTheTurnsShareIsResumedOnALaterTurn) {
    // The answer repeats the last part of the address, so ask number 3 must receive "a3". A result
    // handed to the wrong ask would show.
    http->on("GET", kThumbnail, [](const mx::HttpRequest& r) { return bytes(r.url.path().section(QLatin1Char('/'), -1).toUtf8()); });
    const auto uiWork = [] {
        QElapsedTimer busy;
        busy.start();
        while (busy.nsecsElapsed() < 5'000'000) {
        }
    };
    constexpr int kTurns = 3;
    // Sized in full at the start, since each running ask holds a reference to its slot; growing
    // the vector later could move the slots away from under them.
    std::vector<std::optional<QByteArray>> got(2 * kTurns);
    int ended = 0;
    auto asking = [](QCoro::Task<std::optional<QByteArray>> ask, std::optional<QByteArray>& out, int& end) -> QCoro::Task<> {
        out = co_await std::move(ask);
        ++end;
    };
    std::vector<QCoro::Task<>> asks;
    for (int turn = 0; turn < kTurns; ++turn) {
        SCOPED_TRACE(turn);
        for (int i = 2 * turn; i < 2 * turn + 2; ++i) {
            // Only the second ask of each pair comes after the busy 5 ms: turn 1 makes asks 2 and
            // 3, and the work runs before 3.
            if (i % 2 == 1) uiWork();
            asks.push_back(asking(service->media().loadAvatar(QStringLiteral("mxc://hs.test/a%1").arg(i)), got[std::size_t(i)], ended));
        }
        // No further ask is made before this wait, so the second one can't be carried along by a
        // newcomer. Three rounds show that waking works again after it has worked once.
        ASSERT_TRUE(settle());
        ASSERT_EQ(ended, 2 * turn + 2) << "the second ask of the turn waits for ever";
    }
    EXPECT_EQ(http->requestsTo("GET", kThumbnail).size(), std::size_t(2 * kTurns));
    for (int i = 0; i < 2 * kTurns; ++i)
        EXPECT_EQ(got[std::size_t(i)], std::optional<QByteArray>(QStringLiteral("a%1").arg(i).toUtf8())) << "ask " << i;
}

TEST_F(MediaCacheTest, TwoAsksForOneFileShareOneDownloadIntoAPrivateFolder) {
    http->on("GET", kDownload, [](const mx::HttpRequest&) { return bytes("hello world"); });
    // The hold keeps the first download running while the second ask arrives. Without it the
    // second might find the finished file and sharing would not be tested.
    http->hold("GET", kDownload);
    std::vector<double> progress;
    auto first = service->media().downloadAttachment(kRoom, QStringLiteral("$file"), [&](double f) { progress.push_back(f); });
    auto second = service->media().downloadAttachment(kRoom, QStringLiteral("$file"));
    http->waitForRequests([&] { return http->heldCount("GET", kDownload) == 1; }, 2000);
    http->release("GET", kDownload);
    const QString a = wait(std::move(first));
    const QString b = wait(std::move(second));
    EXPECT_EQ(a, b);
    // A single request for two callers, who also got the same path, shows that the second joined
    // the first download.
    EXPECT_EQ(http->requestsTo("GET", kDownload).size(), 1u);
    // The offered name "../../etc/passwd" lands as a plain name in the event's folder.
    EXPECT_EQ(QFileInfo(a).fileName(), QStringLiteral("passwd"));
    // The folder is checked as well as the file name: "passwd" alone would not prove that the
    // climbing parts of the offered name were dropped.
    EXPECT_EQ(QFileInfo(a).absolutePath(), QDir(media().eventFolder(QStringLiteral("$file"))).absolutePath());
    EXPECT_TRUE(QFileInfo(a).absoluteFilePath().startsWith(QDir(mediaDir()).absolutePath() + QLatin1Char('/')));
    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("hello world"));
    // The mask covers the read, write and execute bits of group and others. The media folder and
    // the event's folder must have none of them set, so other local users can't list what was
    // received.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString& folder : {mediaDir(), QFileInfo(a).absolutePath()})
        EXPECT_EQ(QFileInfo(folder).permissions() & others, QFileDevice::Permissions()) << folder.toStdString() << " is open to others";
    // The entry for a running download has to go when it ends, or a later ask would join something
    // already finished.
    EXPECT_EQ(media().downloadsRunning(), 0u);
    // Named by a hash of the event id, never by the id itself.
    EXPECT_EQ(QFileInfo(media().eventFolder(QStringLiteral("$file"))).fileName().size(), 64);

    // On disk now: answered without the server, and cachedAttachment knows it.
    const QString again = wait(service->media().downloadAttachment(kRoom, QStringLiteral("$file")));
    EXPECT_EQ(again, a);
    EXPECT_EQ(http->requestsTo("GET", kDownload).size(), 1u);
    EXPECT_EQ(wait(service->media().cachedAttachment(kRoom, QStringLiteral("$file"))), std::optional<QString>(a));
}

TEST_F(MediaCacheTest, ACancelledDownloadLeavesNoFileAndALaterOneStartsAnew) {
    http->on("GET", kDownload, [](const mx::HttpRequest&) { return bytes("hello world"); });
    http->hold("GET", kDownload);
    auto running = service->media().downloadAttachment(kRoom, QStringLiteral("$file"));
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("GET", kDownload) == 1; }, 2000));
    // The order matters here: cancel while the answer is still held, lift the hold so that the
    // later download is not caught by it, then release the cancelled request.
    service->media().cancelDownload(QStringLiteral("$file"));
    http->unhold("GET", kDownload);
    http->release("GET", kDownload);
    EXPECT_EQ(failureOf(std::move(running)), std::optional<ChatError>(ChatError::cancelled));
    // The listing includes unfinished and hidden files, so a cancelled download may not leave a
    // partial file either.
    EXPECT_TRUE(filesBelow(mediaDir()).empty());
    EXPECT_EQ(wait(service->media().cachedAttachment(kRoom, QStringLiteral("$file"))), std::nullopt);

    // Cancelling what does not run does nothing.
    service->media().cancelDownload(QStringLiteral("$file"));
    const QString path = wait(service->media().downloadAttachment(kRoom, QStringLiteral("$file")));
    EXPECT_TRUE(QFileInfo::exists(path));
    // One request belongs to the cancelled download and one to the new one, so the new one did not
    // build on the first.
    EXPECT_EQ(http->requestsTo("GET", kDownload).size(), 2u);
}

// Length is checked in both directions: 20 bytes are too few for the 50 announced and too many for
// the 4. Both count as a network failure and leave no file that a later ask could take for the
// real one.
TEST_F(MediaCacheTest, AnAnswerOfAnotherLengthThanAnnouncedIsAFailureAndNothingIsCached) {
    struct Case {
        const char* eventId;
        QByteArray body;
    };
    const std::vector<Case> cases = {
        {"$short", QByteArray(20, 's')},  // 50 announced
        {"$long", QByteArray(20, 'l')},   // 4 announced
    };
    http->on("GET", kDownload, [](const mx::HttpRequest& r) {
        // Both answers are 20 bytes long; the letter only tells the two files apart.
        return bytes(QByteArray(20, r.url.path().endsWith(QLatin1String("f2")) ? 's' : 'l'));
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eventId);
        EXPECT_EQ(failureOf(service->media().downloadAttachment(kRoom, QString::fromLatin1(c.eventId))),
                  std::optional<ChatError>(ChatError::network));
        EXPECT_TRUE(filesBelow(mediaDir()).empty());
    }
}

// Having an address is not enough: $text carries one but is of type m.text, so it has no file to
// download. An id not in the room ends the same way once the server says it doesn't know it.
TEST_F(MediaCacheTest, AMessageWithoutAFileOrAnUnknownMessageIsUnknown) {
    EXPECT_EQ(failureOf(service->media().downloadAttachment(kRoom, QStringLiteral("$text"))),
              std::optional<ChatError>(ChatError::unknown));
    // The event is not held locally, so the rooms path is scripted to answer 404 should the
    // service look it up there.
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/rooms/*"), {{"errcode", "M_NOT_FOUND"}}, 404);
    EXPECT_EQ(failureOf(service->media().downloadAttachment(kRoom, QStringLiteral("$nowhere"))),
              std::optional<ChatError>(ChatError::unknown));
    EXPECT_TRUE(http->requestsTo("GET", kDownload).empty());
}

TEST_F(MediaCacheTest, AvatarsFallBackToTheWholePictureButNotOnARateLimit) {
    struct Case {
        const char* name;
        int thumbnailStatus;
        const char* thumbnailErrcode;
        int wholeStatus;  // 0: not asked
        std::optional<ChatError> failure;
        bool bytes;
    };
    // The second row falls back to the whole picture and gets it. In the third both requests find
    // nothing, which is an answer of none and not a failure. In the fourth the rate limit is
    // reported at once, since asking for the whole picture would put one more request on a server
    // that has just refused.
    const std::vector<Case> cases = {
        {"thumbnail served", 200, "", 0, std::nullopt, true},
        {"thumbnail refused", 400, "M_UNKNOWN", 200, std::nullopt, true},
        {"nothing there", 404, "M_NOT_FOUND", 404, std::nullopt, false},
        {"rate limited", 429, "M_LIMIT_EXCEEDED", 0, ChatError::rateLimited, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own address, so a picture cached or a failure remembered by an earlier
        // case can't answer this one.
        const QString mxc = QStringLiteral("mxc://hs.test/avatar%1").arg(++n);
        http->once("GET", kThumbnail, [&](const mx::HttpRequest& r) {
            EXPECT_TRUE(r.url.query().contains(QLatin1String("width=640")));
            if (c.thumbnailStatus == 200) return bytes("thumb");
            return FakeHttpClient::json({{"errcode", c.thumbnailErrcode}}, c.thumbnailStatus);
        });
        if (c.wholeStatus)
            http->once("GET", kDownload, [&](const mx::HttpRequest&) {
                if (c.wholeStatus == 200) return bytes("whole");
                return FakeHttpClient::json({{"errcode", "M_NOT_FOUND"}}, c.wholeStatus);
            });
        // The request log grows over all cases, so the count for this one is the difference from
        // here.
        const std::size_t wholeBefore = http->requestsTo("GET", kDownload).size();
        std::optional<QByteArray> got;
        std::optional<ChatError> failure;
        try {
            got = wait(service->media().loadAvatar(mxc));
        } catch (const ChatException& e) {
            failure = e.error();
        }
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(got.has_value(), c.bytes);
        if (got) {
            // The body shows which of the two requests supplied the picture, which a plain check
            // for a value would not.
            EXPECT_EQ(*got, c.wholeStatus ? QByteArray("whole") : QByteArray("thumb"));
        }
        EXPECT_EQ(http->requestsTo("GET", kDownload).size() - wholeBefore, c.wholeStatus ? 1u : 0u);
    }
    // Not an mxc address: none, and nothing asked.
    const std::size_t asked = http->requests.size();
    EXPECT_EQ(wait(service->media().loadAvatar(QStringLiteral("https://evil.test/a.png"))), std::nullopt);
    // An address with the right scheme is still refused when its media id contains path steps, and
    // it is refused before a request is made.
    EXPECT_EQ(wait(service->media().loadAvatar(QStringLiteral("mxc://hs.test/../../x"))), std::nullopt);
    EXPECT_EQ(http->requests.size(), asked);
}

TEST_F(MediaCacheTest, ThumbnailsAreFetchedAFewAtATime) {
    // Twelve pictures are asked for so that some have to wait for a free slot, and the counts
    // below are worked out from the limit itself rather than from a fixed number.
    json images = json::array();
    for (int i = 0; i < 12; ++i)
        images.push_back(fileEvent(QStringLiteral("$img%1").arg(i), QStringLiteral("i%1").arg(i), {}, QStringLiteral("m.image")));
    applyRooms(rooms({joinedRoom(kRoom, json::array(), images)}));
    http->on("GET", kThumbnail, [](const mx::HttpRequest&) { return bytes("small"); });
    http->hold("GET", kThumbnail);
    std::vector<QCoro::Task<std::optional<QByteArray>>> asks;
    for (int i = 0; i < 12; ++i) asks.push_back(service->media().loadImage(kRoom, QStringLiteral("$img%1").arg(i)));
    // Everything that can start has started once things settle, so the held count is the real
    // number running at once and not a moment on the way up.
    ASSERT_TRUE(settle());
    http->waitForRequests([&] { return http->heldCount("GET", kThumbnail) == std::size_t(Media::thumbnailsAtOnce); }, 2000);
    EXPECT_EQ(http->heldCount("GET", kThumbnail), std::size_t(Media::thumbnailsAtOnce));
    EXPECT_EQ(media().thumbnailSlots().waiting(), 12 - Media::thumbnailsAtOnce);
    // The hold is lifted before the release because asks still waiting for a slot send their
    // requests only as slots become free. They would otherwise be held in turn and the waits below
    // would not end.
    http->unhold("GET", kThumbnail);
    http->release("GET", kThumbnail);
    for (auto& ask : asks) EXPECT_EQ(wait(std::move(ask)), std::optional<QByteArray>("small"));
    // The peak is read after all twelve are done, so it also covers the slots handed on during the
    // release, which the held count above could not see.
    EXPECT_EQ(media().thumbnailSlots().peak(), Media::thumbnailsAtOnce);
    EXPECT_EQ(media().thumbnailSlots().running(), 0);
    EXPECT_EQ(http->requestsTo("GET", kThumbnail).size(), 12u);
    // Only what is on disk, when asked so: a full picture was never fetched.
    EXPECT_EQ(wait(service->media().loadImage(kRoom, QStringLiteral("$img0"), true, true)), std::nullopt);
    // The two flags ask for the full picture and for disk only. The thumbnail is on disk from the
    // loop above, so the same request without the first flag succeeds.
    EXPECT_EQ(wait(service->media().loadImage(kRoom, QStringLiteral("$img0"), false, true)),
              std::optional<QByteArray>("small"));
}

TEST_F(MediaCacheTest, SizeTrimAndClearWorkOnTheMediaFolder) {
    http->on("GET", kDownload, [](const mx::HttpRequest&) { return bytes("hello world"); });
    wait(service->media().downloadAttachment(kRoom, QStringLiteral("$file")));
    ASSERT_TRUE(wait(service->media().loadMedia(QStringLiteral("mxc://hs.test/m1"))));
    // Two files of 11 bytes each make 22: the message's attachment and the media fetched by its
    // address. Both kinds count towards the same total.
    EXPECT_EQ(wait(service->media().mediaCacheSize()), 22);
    // No age limit and at most 11 bytes: one file has to go and one may stay. The answer is the
    // number of bytes removed, which here equals the number left.
    EXPECT_EQ(wait(service->media().trimMediaCache(std::nullopt, 11)), 11);
    EXPECT_EQ(wait(service->media().mediaCacheSize()), 11);
    wait(service->media().clearMediaCache());
    EXPECT_EQ(wait(service->media().mediaCacheSize()), 0);
    EXPECT_TRUE(filesBelow(mediaDir()).empty());
}

// Writes bytes to a path below the media folder, as an earlier run left them.
void leave(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed open returns from this helper only; the calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST_F(MediaCacheTest, APictureAnsweredOverItsCapIsRefusedAndNotKept) {
    json images = json::array();
    images.push_back(fileEvent(QStringLiteral("$big"), QStringLiteral("big1"), {{"body", "photo.jpg"}},
                               QStringLiteral("m.image")));
    // The announced size is 3 GiB, or 3221225472 bytes. That is more than a 32-bit signed number
    // holds, so it also has to be read as a 64-bit value to be recognised as too large.
    images.push_back(fileEvent(QStringLiteral("$huge"), QStringLiteral("big2"),
                               {{"body", "huge.jpg"}, {"info", {{"size", 3LL << 30}}}}, QStringLiteral("m.image")));
    applyRooms(rooms({joinedRoom(kRoom, json::array(), images)}));
    // One byte over the cap is the smallest answer that must be refused.
    const QByteArray over(int(kMaxSmallPictureBytes) + 1, 'x');
    http->on("GET", kThumbnail, [&](const mx::HttpRequest&) { return bytes(over); });
    // The whole picture is as oversized as the thumbnail, so a fallback from one to the other
    // can't turn the refusal into a success.
    http->on("GET", kDownload, [&](const mx::HttpRequest&) { return bytes(over); });
    struct Case {
        const char* name;
        std::function<QCoro::Task<std::optional<QByteArray>>()> ask;
    };
    // Each ask is a function and not a started task, so its request is made inside its own case
    // and its failure is caught there.
    const std::vector<Case> cases = {
        {"avatar", [&] { return service->media().loadAvatar(QStringLiteral("mxc://hs.test/a1")); }},
        {"profile picture", [&] { return service->media().loadPicture(QStringLiteral("mxc://hs.test/p1")); }},
        {"thumbnail", [&] { return service->media().loadImage(kRoom, QStringLiteral("$big")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf(c.ask()), std::optional<ChatError>(ChatError::fileTooLarge));
        EXPECT_TRUE(filesBelow(mediaDir()).empty());
    }
    // Announced too large to be read whole: the full picture is not even asked for.
    const std::size_t asked = http->requestsTo("GET", kDownload).size();
    // The announced size alone is enough to refuse, as the unchanged request count shows. The
    // cases above had to see the answer first because nothing was announced for them.
    EXPECT_EQ(failureOf(service->media().loadImage(kRoom, QStringLiteral("$huge"), true)),
              std::optional<ChatError>(ChatError::fileTooLarge));
    EXPECT_EQ(http->requestsTo("GET", kDownload).size(), asked);
}

TEST_F(MediaCacheTest, APictureFileOverItsCapOnDiskIsRefusedBeforeItIsRead) {
    json images = json::array({fileEvent(QStringLiteral("$img"), QStringLiteral("i1"), {{"body", "photo.jpg"}},
                                         QStringLiteral("m.image"))});
    applyRooms(rooms({joinedRoom(kRoom, json::array(), images)}));
    const QString avatar = QStringLiteral("mxc://hs.test/a2");
    const QString picture = QStringLiteral("mxc://hs.test/p2");
    // Small on disk, but naming more pixels than any picture may have.
    const QByteArray claims = test::jpegClaiming(QSize(9000, 9000));
    ASSERT_FALSE(withinPixelCap(QSize(9000, 9000)));
    // The avatar is refused for its number of bytes, the other three files for the pixels their
    // header names, so both limits are met on disk.
    leave(media().avatarPath(avatar), QByteArray(int(kMaxSmallPictureBytes) + 1, 'x'));
    leave(media().picturePath(picture), claims);
    leave(media().thumbnailPath(QStringLiteral("$img")), claims);
    // The attachment's path depends on the message's content, as the file name comes from there.
    // It must match the body given to the event above or the read would not find this file.
    const QString full = media().attachmentPath(QStringLiteral("$img"), {{"body", "photo.jpg"}});
    leave(full, claims);
    EXPECT_EQ(failureOf(service->media().loadAvatar(avatar)), std::optional<ChatError>(ChatError::fileTooLarge));
    EXPECT_EQ(failureOf(service->media().loadPicture(picture)), std::optional<ChatError>(ChatError::fileTooLarge));
    // The last two flags choose between thumbnail and full picture and keep the read to the disk.
    // A refusal must be reported as too large, not as a plain miss.
    EXPECT_EQ(failureOf(service->media().loadImage(kRoom, QStringLiteral("$img"), false, true)),
              std::optional<ChatError>(ChatError::fileTooLarge));
    EXPECT_EQ(failureOf(service->media().loadImage(kRoom, QStringLiteral("$img"), true, true)),
              std::optional<ChatError>(ChatError::fileTooLarge));
    // A refused file on disk must not lead to a new fetch either, as the two empty request lists
    // show.
    EXPECT_TRUE(http->requestsTo("GET", kDownload).empty());
    EXPECT_TRUE(http->requestsTo("GET", kThumbnail).empty());
    // The pictures fetched as such go; the message's file stays for what opens it.
    EXPECT_FALSE(QFileInfo::exists(media().avatarPath(avatar)));
    EXPECT_FALSE(QFileInfo::exists(media().picturePath(picture)));
    EXPECT_FALSE(QFileInfo::exists(media().thumbnailPath(QStringLiteral("$img"))));
    EXPECT_TRUE(QFileInfo::exists(full));
    // Within the caps the same reads answer the bytes.
    const QByteArray fits = test::jpegClaiming(QSize(64, 64));
    leave(media().avatarPath(avatar), fits);
    // A small file at the very path refused before is now answered, so a refusal is not remembered
    // against the address.
    EXPECT_EQ(wait(service->media().loadAvatar(avatar)), std::optional<QByteArray>(fits));
}

// A media file read into memory, from a server that answers more than may be
// read, with no length named: the fetch stops at the in-memory cap and keeps
// nothing; a small file whose header names too many pixels goes as well.
TEST_F(MediaCacheTest, AMediaFileReadIntoMemoryIsFetchedWithinItsCapAndNotKeptWhenRefused) {
    struct Case {
        const char* name;
        qint64 served;
        QByteArray head;
    };
    // The first case is refused for its length: 120 MiB is 125829120 bytes, streamed behind a
    // harmless header. The second is short enough to arrive whole and is refused for the 81
    // million pixels in its header.
    const Case cases[] = {
        {"120 MiB", qint64(120) << 20, test::jpegClaiming(QSize(64, 64))},
        {"a header naming 81 million pixels", 0, test::jpegClaiming(QSize(9000, 9000))},
    };
    ASSERT_FALSE(withinPixelCap(QSize(9000, 9000)));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString mxc = QStringLiteral("mxc://hs.test/huge%1").arg(++n);
        // A served value of 0 means that nothing follows the header, so the length is that of the
        // header itself.
        const qint64 length = c.served > 0 ? c.served : c.head.size();
        http->onStream("GET", QStringLiteral("/_matrix/client/v1/media/download/hs.test/huge%1").arg(n), length, c.head);
        // The counter runs on over all cases, so each case measures its own share.
        const qint64 before = http->streamed();
        EXPECT_EQ(failureOf(service->media().loadMedia(mxc)), std::optional<ChatError>(ChatError::fileTooLarge));
        // One MiB over the cap is allowed because data comes in pieces and the fetch can only stop
        // after the piece that crosses the limit. It still fails if the whole 120 MiB were read.
        EXPECT_LE(http->streamed() - before, mx::kMaxMediaBody + (qint64(1) << 20));
        EXPECT_TRUE(filesBelow(mediaDir()).empty());
        EXPECT_EQ(media().downloadsRunning(), 0u);
    }
}

// A file downloadMedia took whole is not the in-memory read's to drop, and a
// download that joins an in-memory read's capped fetch (downloadMedia, or a
// message's file while its picture is read whole) still gets its file.
TEST_F(MediaCacheTest, AFileDownloadedWholeIsKeptThoughTheInMemoryReadRefusesIt) {
    // One MiB over the in-memory cap: too large to be read into memory, but allowed for a download
    // to disk, which has its own, higher cap.
    const qint64 large = mx::kMaxMediaBody + (qint64(1) << 20);
    const QString kept = QStringLiteral("/_matrix/client/v1/media/download/hs.test/kept");
    http->onStream("GET", kept, large, test::jpegClaiming(QSize(64, 64)));
    const QString path = wait(service->media().downloadMedia(QStringLiteral("mxc://hs.test/kept")));
    EXPECT_EQ(QFileInfo(path).size(), large);
    // The refusal comes from the file already on disk, so the request count stays at one. The file
    // must stay too, since someone downloaded it on purpose and may be using its path.
    EXPECT_EQ(failureOf(service->media().loadMedia(QStringLiteral("mxc://hs.test/kept"))),
              std::optional<ChatError>(ChatError::fileTooLarge));
    EXPECT_EQ(QFileInfo(path).size(), large);
    EXPECT_EQ(http->requestsTo("GET", kept).size(), 1u);

    const QString both = QStringLiteral("/_matrix/client/v1/media/download/hs.test/both");
    http->onStream("GET", both, large, test::jpegClaiming(QSize(64, 64)));
    // The hold makes sure that the download arrives while the capped read is under way, which is
    // the case where it could wrongly share the read's failure.
    http->hold("GET", both);
    auto read = service->media().loadMedia(QStringLiteral("mxc://hs.test/both"));
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("GET", both) == 1; }, 2000));
    auto download = service->media().downloadMedia(QStringLiteral("mxc://hs.test/both"));
    http->unhold("GET", both);
    http->release("GET", both);
    EXPECT_EQ(failureOf(std::move(read)), std::optional<ChatError>(ChatError::fileTooLarge));
    // The download does not inherit the refusal. Its file can't come from the capped fetch, so it
    // needs a second request.
    const QString whole = wait(std::move(download));
    EXPECT_EQ(QFileInfo(whole).size(), large);
    const auto asked = http->requestsTo("GET", both);
    ASSERT_EQ(asked.size(), 2u);
    // The first request carries the in-memory cap and the second the file cap. With equal caps the
    // second would be cut off just like the first.
    EXPECT_EQ(asked[0].maxBodySize, mx::kMaxMediaBody);
    EXPECT_EQ(asked[1].maxBodySize, mx::kMaxMediaFile);

    // The same for a message's picture read whole and its file downloaded.
    applyRooms(rooms({joinedRoom(kRoom, json::array(),
                                 json::array({fileEvent(QStringLiteral("$pic"), QStringLiteral("pic"),
                                                        {{"body", "photo.jpg"}}, QStringLiteral("m.image"))}))}));
    const QString pic = QStringLiteral("/_matrix/client/v1/media/download/hs.test/pic");
    http->onStream("GET", pic, large, test::jpegClaiming(QSize(64, 64)));
    http->hold("GET", pic);
    auto picture = service->media().loadImage(kRoom, QStringLiteral("$pic"), true);
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("GET", pic) == 1; }, 2000));
    // The download is asked for while the picture's capped fetch is held. It goes by room and
    // event id here instead of by address, so this covers the message path to the same rule.
    auto attachment = service->media().downloadAttachment(kRoom, QStringLiteral("$pic"));
    http->unhold("GET", pic);
    http->release("GET", pic);
    EXPECT_EQ(failureOf(std::move(picture)), std::optional<ChatError>(ChatError::fileTooLarge));
    EXPECT_EQ(QFileInfo(wait(std::move(attachment))).size(), large);
    // Two requests again: the capped one for the picture that was refused and a full one for the
    // file.
    EXPECT_EQ(http->requestsTo("GET", pic).size(), 2u);
}

// The attachment is itself named "thumbnail", so a stored thumbnail under that name in the same
// folder would be taken for it. Loading the thumbnail first puts it on disk before the attachment
// is asked for, which is the order that would mix them up.
TEST_F(MediaCacheTest, AFileNamedThumbnailIsNotServedItsOwnThumbnail) {
    const QByteArray whole("the whole picture");
    json images = json::array({fileEvent(QStringLiteral("$named"), QStringLiteral("n1"),
                                         {{"body", "thumbnail"}, {"info", {{"size", whole.size()}}}},
                                         QStringLiteral("m.image"))});
    applyRooms(rooms({joinedRoom(kRoom, json::array(), images)}));
    http->on("GET", kThumbnail, [](const mx::HttpRequest&) { return bytes("small"); });
    http->on("GET", kDownload, [&](const mx::HttpRequest&) { return bytes(whole); });
    const QString id = QStringLiteral("$named");
    EXPECT_EQ(wait(service->media().loadImage(kRoom, id)), std::optional<QByteArray>("small"));
    const QString path = wait(service->media().downloadAttachment(kRoom, id));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("thumbnail"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), whole);
    EXPECT_EQ(wait(service->media().cachedAttachment(kRoom, id)), std::optional<QString>(path));
    // The full picture is read from the downloaded file, and the thumbnail below from its own.
    // Both are asked for again after both exist, so neither may have overwritten the other.
    EXPECT_EQ(wait(service->media().loadImage(kRoom, id, true)), std::optional<QByteArray>(whole));
    EXPECT_EQ(wait(service->media().loadImage(kRoom, id)), std::optional<QByteArray>("small"));
    // One request of each kind for all the asks above shows that the later answers came from disk.
    EXPECT_EQ(http->requestsTo("GET", kThumbnail).size(), 1u);
    EXPECT_EQ(http->requestsTo("GET", kDownload).size(), 1u);
}

TEST_F(MediaCacheTest, ThumbnailsAnEarlierVersionKeptInTheEventFolderAreFoundWhereSound) {
    const QByteArray whole("the whole picture");
    json images = json::array({fileEvent(QStringLiteral("$photo"), QStringLiteral("o1"), {{"body", "photo.jpg"}},
                                         QStringLiteral("m.image")),
                               fileEvent(QStringLiteral("$named"), QStringLiteral("o2"),
                                         {{"body", "thumbnail"}, {"info", {{"size", whole.size()}}}},
                                         QStringLiteral("m.image"))});
    applyRooms(rooms({joinedRoom(kRoom, json::array(), images)}));
    http->on("GET", kThumbnail, [](const mx::HttpRequest&) { return bytes("fresh"); });
    http->on("GET", kDownload, [&](const mx::HttpRequest&) { return bytes(whole); });
    leave(media().eventFolder(QStringLiteral("$photo")) + QStringLiteral("/thumbnail"), "kept");
    // These three bytes can't be the attachment, which is announced with 17. For $photo the file's
    // name already settles it, so no size is announced there.
    leave(media().eventFolder(QStringLiteral("$named")) + QStringLiteral("/thumbnail"), "old");
    // Named otherwise, the old file is the thumbnail: found without the server.
    EXPECT_EQ(wait(service->media().loadImage(kRoom, QStringLiteral("$photo"), false, true)),
              std::optional<QByteArray>("kept"));
    // Named "thumbnail", it may be either: the thumbnail is fetched, and the
    // old file, not of the announced length, is no copy of the attachment.
    EXPECT_EQ(wait(service->media().loadImage(kRoom, QStringLiteral("$named"), false, true)), std::nullopt);
    EXPECT_EQ(wait(service->media().cachedAttachment(kRoom, QStringLiteral("$named"))), std::nullopt);
    // The download puts the real attachment where the old file was. The next ask must still fetch
    // a thumbnail and not serve this file as one.
    EXPECT_EQ(wait(service->media().loadImage(kRoom, QStringLiteral("$named"), true)), std::optional<QByteArray>(whole));
    EXPECT_EQ(wait(service->media().loadImage(kRoom, QStringLiteral("$named"))), std::optional<QByteArray>("fresh"));
    // Only $named needed a thumbnail from the server; the one for $photo came from the old file.
    EXPECT_EQ(http->requestsTo("GET", kThumbnail).size(), 1u);
}

// ---- the folder's rules on their own

class MediaFolderTest : public ::testing::Test {
protected:
    void put(const QString& name, int size, const QDateTime& used) {
        const QString path = dir.file(QStringLiteral("media/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        // Written out first: closing with bytes still buffered would touch the time again.
        f.flush();
        // The modification time stands for the last use, and setting it here lets a test give a
        // file any age without waiting.
        f.setFileTime(used, QFileDevice::FileModificationTime);
    }
    QString folder() const { return dir.file(QStringLiteral("media")); }
    TempDir dir;
};

TEST_F(MediaFolderTest, TrimmingRemovesTheLeastRecentlyUsedFirst) {
    // A fixed moment is passed in as the present, so the ages don't depend on when the test runs.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000);
    const auto daysAgo = [&](double d) { return now.addMSecs(-qint64(d * 86400000)); };
    struct Case {
        const char* name;
        std::optional<std::chrono::milliseconds> maxAge;
        std::optional<std::int64_t> maxBytes;
        std::int64_t removed;
        std::set<QString> left;
    };
    const std::set<QString> all = {QStringLiteral("old/a"), QStringLiteral("mid/b"), QStringLiteral("new/c"),
                                   QStringLiteral("x.part"), QStringLiteral("stale.part")};
    // By age the files are old/a (8 days, 100 bytes), mid/b (3 days, 20), stale.part (2 days, 5),
    // new/c (half a day, 30) and x.part (1 hour, 7). With a limit of 40 the 155 bytes besides
    // x.part fall to 55 and then to 35, where trimming stops. Counting x.part would leave 42 and
    // cost stale.part as well, so a running download does not count towards the limit.
    const std::vector<Case> cases = {
        {"no limit", std::nullopt, std::nullopt, 0, all},
        {"older than a week", std::chrono::hours(24 * 7), std::nullopt, 100,
         {QStringLiteral("mid/b"), QStringLiteral("stale.part"), QStringLiteral("new/c"), QStringLiteral("x.part")}},
        {"age under the byte limit still trims", std::chrono::hours(24 * 7), 1'000'000, 100,
         {QStringLiteral("mid/b"), QStringLiteral("stale.part"), QStringLiteral("new/c"), QStringLiteral("x.part")}},
        {"older than a day, a dead download too", std::chrono::hours(24), std::nullopt, 100 + 20 + 5,
         {QStringLiteral("new/c"), QStringLiteral("x.part")}},
        {"bytes only, oldest first until under", std::nullopt, 40, 100 + 20,
         {QStringLiteral("stale.part"), QStringLiteral("new/c"), QStringLiteral("x.part")}},
        {"everything but a running download", std::nullopt, 0, 100 + 20 + 5 + 30, {QStringLiteral("x.part")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with the same five files, because the case before has removed some of
        // them.
        QDir(folder()).removeRecursively();
        put(QStringLiteral("old/a"), 100, daysAgo(8));
        put(QStringLiteral("stale.part"), 5, daysAgo(2));  // a download that died
        put(QStringLiteral("mid/b"), 20, daysAgo(3));
        put(QStringLiteral("new/c"), 30, daysAgo(0.5));
        put(QStringLiteral("x.part"), 7, now.addSecs(-3600));  // a download in progress
        EXPECT_EQ(media::trimDirectory(folder(), c.maxAge, c.maxBytes, now), c.removed);
        EXPECT_EQ(filesBelow(folder()), c.left);
        // A folder emptied by the trim goes; the trimmed folder stays.
        EXPECT_EQ(QFileInfo::exists(folder() + QStringLiteral("/old")), c.left.contains(QStringLiteral("old/a")));
        EXPECT_TRUE(QFileInfo::exists(folder()));
    }
}

TEST_F(MediaFolderTest, ClearingKeepsOnlyTheKeptPaths) {
    const QDateTime now = QDateTime::currentDateTime();
    put(QStringLiteral("outbox/unsent"), 3, now);
    put(QStringLiteral("other/x"), 3, now);
    put(QStringLiteral("loose"), 3, now);
    // The kept path ends with a slash, so it names what lies inside outbox. The file in another
    // folder and the loose one at the top both go.
    media::clearDirectory(folder(), {folder() + QStringLiteral("/outbox/")});
    EXPECT_EQ(filesBelow(folder()), std::set<QString>{QStringLiteral("outbox/unsent")});
    // Without kept paths the same call empties the folder completely, including what was spared
    // before.
    media::clearDirectory(folder());
    EXPECT_TRUE(filesBelow(folder()).empty());
    // A folder that does not exist has size 0 and is not an error, so the size can be asked before
    // anything was cached.
    EXPECT_EQ(media::directorySize(folder() + QStringLiteral("/none")), 0);
}

// A file marked an hour ago keeps its time, while one marked three days ago is moved to now.
// Repeated reads thus cost no write each, and the time stays exact enough for limits counted in
// days.
TEST_F(MediaFolderTest, UseIsMarkedAtMostOnceADay) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000);
    put(QStringLiteral("recent"), 1, now.addSecs(-3600));
    put(QStringLiteral("old"), 1, now.addDays(-3));
    media::markUsed(folder() + QStringLiteral("/recent"), now);
    media::markUsed(folder() + QStringLiteral("/old"), now);
    EXPECT_EQ(QFileInfo(folder() + QStringLiteral("/recent")).lastModified(), now.addSecs(-3600));
    EXPECT_EQ(QFileInfo(folder() + QStringLiteral("/old")).lastModified(), now);
}

// The same address must give the same name every time, or a cached file would not be found again,
// and one changed letter must give another.
TEST(MediaNamesTest, CacheNamesAreHashesThatKeepAddressesApart) {
    const QString a = media::cacheName(QStringLiteral("mxc://hs.test/abc"));
    EXPECT_EQ(a.size(), 64);
    EXPECT_NE(a, media::cacheName(QStringLiteral("mxc://hs.test/abd")));
    EXPECT_EQ(a, media::cacheName(QStringLiteral("mxc://hs.test/abc")));
    // Only digits and the letters a to f may appear, so the slashes and colons of an address can't
    // reach a path, and two names can't differ by letter case alone.
    for (const QChar c : a) EXPECT_TRUE(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f')));
}

} // namespace
} // namespace tolm::test::media_cache_cases
