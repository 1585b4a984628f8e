/*
 * Drives HttpUpdateDownloader against a fake server that follows a script. A test fills the
 * server's answers list, one entry for each request in turn, then runs the download to its end
 * through DownloadRig and checks four things: the returned record, the file on disk, the requests
 * the server saw and the pauses the clock was asked for. Once the list is used up the server sends
 * the body properly and honours a range, so a list may be shorter than the number of requests. The
 * cancel test builds its own parts, because it needs a clock that stands still.
 */
#include "features/updates/update_download.h"

#include "fake_update_server.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tolm::update_download_test {

using namespace std::chrono_literals;
using test::FakeUpdateServer;

// A clock whose timers fire on the next turn of the event loop; it keeps the
// delays it was asked for.
class InstantClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    // Notes the wanted delay, then starts a real timer with 0 ms instead, so a 3000 ms retry pause
    // costs one turn of the loop and can still be checked afterwards. The handle comes from a
    // SystemClock that lives just for this statement, so it has to work without that clock.
    std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds delay, std::function<void()> fire,
                                            bool) override {
        delays.push_back(delay);
        return SystemClock().startTimer(0ms, std::move(fire));
    }
    std::vector<std::chrono::milliseconds> delays;
};

// The i / 7 term keeps the bytes from repeating every 256: byte 0 is 0, but byte 256 is (7936 +
// 36) & 0xFF = 36. A resumed piece written 256 bytes off would therefore change both content and
// digest.
QByteArray fileBody(int size = 200000) {
    QByteArray body;
    body.reserve(size);
    for (int i = 0; i < size; ++i) body.append(char((i * 31 + i / 7) & 0xFF));
    return body;
}

// A file that can't be opened reads as empty, which fails a comparison with the 200000-byte body
// just as wrong content would.
QByteArray readBack(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// toHex gives lower-case digits, so the downloader's digest must be lower case too for the
// comparisons to hold.
QString sha(const QByteArray& b) { return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex()); }

// Member order matters: the server is built from body and the downloader from clock, so both must
// be declared first. The folder callback captures this, so a rig must stay where it was built.
struct DownloadRig {
    test::TempDir dir;
    QByteArray body = fileBody();
    FakeUpdateServer server{body};
    std::shared_ptr<InstantClock> clock = std::make_shared<InstantClock>();
    HttpUpdateDownloader downloader{[this] { return dir.path(); }, clock};
    std::vector<std::int64_t> progress;
    std::shared_ptr<UpdateCancel> cancel = std::make_shared<UpdateCancel>();

    // A negative size stands for the body's real length; any other value is passed on as the
    // announced size, which lets a test announce a wrong one. Progress values are appended, so a
    // second call on the same rig would add to the first call's list.
    std::optional<DownloadedUpdate> get(const QUrl& url, std::int64_t size = -1) {
        return test::runGuarded(downloader.download(url.toString(), cancel, size < 0 ? body.size() : size,
                                                    [this](std::int64_t r) { progress.push_back(r); }));
    }
    // Turns the outcome into one string to compare. The result of get is dropped, so even an empty
    // result counts as "no failure"; exceptions of other types pass through and fail the test.
    QString failureOf(const QUrl& url, std::int64_t size = -1) {
        try {
            get(url, size);
        } catch (const UpdateDownloadFailed& e) {
            return e.message();
        } catch (const UpdateCancelled&) {
            return QStringLiteral("cancelled");
        }
        return QStringLiteral("no failure");
    }
    QString filePath() const { return dir.path() + QStringLiteral("/updates/tolm-by-vantor-update.dmg"); }
};

TEST(UpdateDownloadTest, FileNamesByTheAddress) {
    EXPECT_EQ(updateFileName(QStringLiteral("https://x/a/setup.exe")), QStringLiteral("tolm-by-vantor-update-setup.exe"));
    EXPECT_EQ(updateFileName(QStringLiteral("https://x/a/b.dmg")), QStringLiteral("tolm-by-vantor-update.dmg"));
    // The ending is matched with regard to case: upper-case .DMG gets the same name as an .apk
    // address.
    EXPECT_EQ(updateFileName(QStringLiteral("https://x/a/b.DMG")), QStringLiteral("tolm-by-vantor-update.apk"));
    EXPECT_EQ(updateFileName(QStringLiteral("https://x/a/b.apk")), QStringLiteral("tolm-by-vantor-update.apk"));
}

TEST(UpdateDownloadTest, AWholeDownloadIsWrittenWithItsDigest) {
    DownloadRig rig;
    const auto got = rig.get(rig.server.url());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->path, rig.filePath());
    EXPECT_EQ(got->size, rig.body.size());
    EXPECT_EQ(got->sha256, sha(rig.body));
    EXPECT_EQ(readBack(got->path), rig.body);
    ASSERT_FALSE(rig.progress.empty());
    EXPECT_EQ(rig.progress.back(), rig.body.size());
    // Sorted allows repeats, so reporting the same count twice is fine, but a count that falls
    // back is not.
    EXPECT_TRUE(std::is_sorted(rig.progress.begin(), rig.progress.end()));
    EXPECT_EQ(QFileInfo(QFileInfo(got->path).path()).permissions() & QFileDevice::ReadOther, 0) << "a private folder";
}

TEST(UpdateDownloadTest, ACutDownloadResumesWithARangeRequest) {
    DownloadRig rig;
    FakeUpdateServer::Answer cut;
    // Bytes 0 to 79999 arrive before the cut, so the next one wanted is 80000 and 120000 are left
    // for the second request.
    cut.cutAfter = 80000;
    rig.server.answers = {cut};
    const auto got = rig.get(rig.server.url());
    ASSERT_TRUE(got);
    ASSERT_EQ(rig.server.asked().size(), 2u);
    EXPECT_EQ(rig.server.asked()[0].range, QByteArray());
    EXPECT_EQ(rig.server.asked()[1].range, QByteArray("bytes=80000-"));
    EXPECT_EQ(got->sha256, sha(rig.body)) << "the digest spans both attempts";
    EXPECT_EQ(readBack(got->path), rig.body);
    EXPECT_EQ(rig.clock->delays, (std::vector<std::chrono::milliseconds>{3000ms})) << "one retry pause of 3 s";
}

TEST(UpdateDownloadTest, AServerThatIgnoresTheRangeStartsOver) {
    DownloadRig rig;
    FakeUpdateServer::Answer cut;
    cut.cutAfter = 50000;
    FakeUpdateServer::Answer whole;
    // The second answer starts again at byte 0. Appending it to the 50000 bytes already there
    // would give 250000, so both the file and the running digest have to be reset.
    whole.ignoreRange = true;
    rig.server.answers = {cut, whole};
    const auto got = rig.get(rig.server.url());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size, rig.body.size());
    EXPECT_EQ(got->sha256, sha(rig.body)) << "a fresh digest";
    EXPECT_EQ(readBack(got->path), rig.body);
}

TEST(UpdateDownloadTest, AnswersThatEndTheDownloadAndDeleteTheFile) {
    struct Case {
        const char* what;
        std::vector<FakeUpdateServer::Answer> answers;
        std::int64_t size;  // -1: the body's
        QString message;
    };
    FakeUpdateServer::Answer cut;
    cut.cutAfter = 1000;
    FakeUpdateServer::Answer elsewhere;
    // Needs the cut before it, since a first request carries no range: the second one asks from
    // byte 1000 and gets a partial answer that claims to start at 5.
    elsewhere.rangeStart = 5;
    FakeUpdateServer::Answer longer;
    longer.extra = "X";
    FakeUpdateServer::Answer lying;
    lying.length = 10;
    FakeUpdateServer::Answer missing;
    missing.status = 404;
    const std::vector<Case> cases = {
        {"a range that starts elsewhere", {cut, elsewhere}, -1, QStringLiteral("HTTP 206")},
        {"one byte too many", {longer}, -1, QStringLiteral("more than 200000 bytes")},
        {"a length that does not fit", {lying}, -1, QStringLiteral("10 bytes instead of 200000")},
        {"not found", {missing}, -1, QStringLiteral("HTTP 404")},
        {"a size over the cap", {}, std::int64_t(2) << 30, QStringLiteral("size 2147483648 refused")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case, so no leftover answer or file of the case before can decide the
        // result.
        DownloadRig rig;
        rig.server.answers = c.answers;
        EXPECT_EQ(rig.failureOf(rig.server.url(), c.size), c.message);
        EXPECT_FALSE(QFileInfo::exists(rig.filePath())) << "nothing of it is left";
    }
}

TEST(UpdateDownloadTest, FiveFailuresInARowEndIt) {
    DownloadRig rig;
    FakeUpdateServer::Answer drop;
    drop.dropAtOnce = true;
    // Far more drops than five attempts can use up, even with requests sent twice. If the list ran
    // out, the server would send the whole body and the download would succeed.
    rig.server.answers = std::vector<FakeUpdateServer::Answer>(30, drop);
    const QString message = rig.failureOf(rig.server.url());
    EXPECT_NE(message, QStringLiteral("no failure"));
    // Five failed attempts, four pauses between them (the network layer may
    // send a request twice on a dropped connection of its own).
    EXPECT_EQ(rig.clock->delays.size(), 4u);
    EXPECT_FALSE(QFileInfo::exists(rig.filePath()));
}

TEST(UpdateDownloadTest, AttemptsThatGetFurtherNeverRunOut) {
    DownloadRig rig;
    // Ten cuts, each 10 % further: every attempt beats the ones before.
    for (int i = 0; i < 9; ++i) {
        FakeUpdateServer::Answer a;
        // The cut counts within each answer: nine of them bring the file to 180000 bytes and the
        // tenth request fetches the last 20000. Nine failures exceed the limit of five in a row,
        // so progress has to reset that count.
        a.cutAfter = 20000;
        rig.server.answers.push_back(a);
    }
    const auto got = rig.get(rig.server.url());
    ASSERT_TRUE(got);
    EXPECT_EQ(rig.server.asked().size(), 10u);
    EXPECT_EQ(got->sha256, sha(rig.body));
}

TEST(UpdateDownloadTest, ARedirectToAnotherHostIsRefused) {
    DownloadRig rig;
    FakeUpdateServer::Answer away;
    // The target is the same fake server under another host name, so following the redirect would
    // show up as a second request.
    away.location = rig.server.url(QStringLiteral("/elsewhere.dmg"), QStringLiteral("localhost")).toEncoded();
    rig.server.answers = {away};
    EXPECT_EQ(rig.failureOf(rig.server.url()), QStringLiteral("redirect to another host refused"));
    EXPECT_EQ(rig.server.asked().size(), 1u) << "the other host is never asked";
    EXPECT_FALSE(QFileInfo::exists(rig.filePath()));
}

TEST(UpdateDownloadTest, ARedirectOnTheSameHostIsFollowed) {
    DownloadRig rig;
    FakeUpdateServer::Answer moved;
    // A path without a host, which has to be resolved against the address first asked for.
    moved.location = "/files/moved.dmg";
    rig.server.answers = {moved};
    const auto got = rig.get(rig.server.url());
    ASSERT_TRUE(got);
    ASSERT_EQ(rig.server.asked().size(), 2u);
    EXPECT_EQ(rig.server.asked()[1].path, QByteArray("/files/moved.dmg"));
    EXPECT_EQ(got->sha256, sha(rig.body));
}

TEST(UpdateDownloadTest, CancellingDuringThePauseEndsAtOnce) {
    test::TempDir dir;
    const QByteArray body = fileBody();
    FakeUpdateServer server(body);
    FakeUpdateServer::Answer cut;
    cut.cutAfter = 1000;
    server.answers = {cut};
    auto clock = std::make_shared<test::FakeClock>();  // never moved: the pause never ends by itself
    HttpUpdateDownloader downloader([&dir] { return dir.path(); }, clock);
    auto cancel = std::make_shared<UpdateCancel>();
    // The download runs from here on, before anything waits for its result; the empty progress
    // callback must be accepted.
    auto task = downloader.download(server.url().toString(), cancel, body.size(), {});
    // Until the first attempt has been cut and the pause begun.
    ASSERT_TRUE(test::spinUntil([&] { return clock->pendingTimers() == 1; }, 10000)) << "waiting to retry";
    cancel->cancel();
    EXPECT_THROW(test::runGuarded(std::move(task)), UpdateCancelled);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/updates/tolm-by-vantor-update.dmg")));
}

TEST(UpdateDownloadTest, AnEarlierFileIsNeverContinued) {
    DownloadRig rig;
    ASSERT_TRUE(QDir().mkpath(rig.dir.path() + QStringLiteral("/updates")));
    QFile stale(rig.filePath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("stale bytes");
    stale.close();
    const auto got = rig.get(rig.server.url());
    ASSERT_TRUE(got);
    // Continuing the 11 stale bytes would have asked for "bytes=11-".
    EXPECT_EQ(rig.server.asked()[0].range, QByteArray());
    EXPECT_EQ(readBack(got->path), rig.body);
}

} // namespace tolm::update_download_test
