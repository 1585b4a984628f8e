// The story viewer over a 1200 x 900 window: the time from opening until
// the first story's photo is drawn when its bytes are on hand (answered at
// once, as from the story files on disk); stepping through the 50 stories of
// a peer with the arrow key, the process's resident memory at the end and
// its peak; and the time from opening a video story, streamed from an HTTP
// server on loopback, until its first frame is drawn.

#include "process_memory.h"
#include "support/not_built.h"
#include "support/sample_photo.h"
#include "base/clock.h"
#include "features/media/video_playback.h"
#include "features/stories/story_viewer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

using namespace tolm;

namespace {

// Answers the viewer's story calls from memory, so the photo benchmarks wait on no disk or
// network. The groups from notBuiltGroups stay as they are except telegramStories, which points
// back at this object.
class BenchStories final : public NotBuiltTelegramStory, public NotBuiltChatService {
public:
    BenchStories() {
        Answers answers = notBuiltGroups();
        answers.telegramStories = this;
        answerWith(answers);
    }
    bool telegramStoryCached(std::int64_t, std::int64_t) override { return true; }
    // The ids and the key are ignored, so every story gets the same photo. The coroutine awaits
    // nothing, so its task is already finished when the caller receives it.
    QCoro::Task<QByteArray> telegramStoryPhoto(std::int64_t, std::int64_t, std::optional<QString>) override {
        QByteArray copy = bytes;
        co_return copy;
    }
    // Encoded once, when the service is constructed and before any clock starts, so the JPEG
    // encoding never counts towards a measured time.
    QByteArray bytes = bench::samplePhotoJpeg(QSize(1080, 1920), 400, 40);
};

// Story ids run from 1 to the given count. Each story is dated ten minutes back and expires a day
// after that date, so it stays current for about 23 h 50 min, far longer than a run.
TelegramStoryPeer peerWith(int stories) {
    TelegramStoryPeer p;
    p.peer = 7;
    p.name = QStringLiteral("Ann");
    for (int i = 1; i <= stories; ++i) {
        TelegramStory s;
        s.id = i;
        s.date = QDateTime::currentDateTime().addSecs(-600);
        s.expiry = s.date.addDays(1);
        s.media = StoryMedia::photo;
        p.stories.push_back(s);
    }
    return p;
}

// Spins the event loop of the calling thread until done() holds, or for 20 seconds at most. It
// returns the same way in both cases, so a caller that must tell them apart has to test the
// condition again.
void waitUntil(const std::function<bool()>& done) {
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Leaves playback unset, as the stories of the photo benchmarks have no video. The video benchmark
// fills in its own uses.
StoryViewerUses usesOf(const std::shared_ptr<BenchStories>& service) {
    StoryViewerUses uses;
    uses.service = service;
    uses.clock = SystemClock::shared();
    return uses;
}

void BM_OpenUntilTheFirstPhoto(benchmark::State& state) {
    auto service = std::make_shared<BenchStories>();
    QWidget window;
    window.resize(1200, 900);
    // The window counts as shown, so its children are laid out and can paint, but it never appears
    // on a display.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    for (auto _ : state) {
        StoryViewerOpen open;
        open.peers = {peerWith(3)};
        QElapsedTimer clock;
        clock.start();
        auto* viewer = new StoryViewer(usesOf(service), open, &window);
        // The page is tested for null first, because this wait begins right after the viewer is
        // constructed.
        waitUntil([&] { return viewer->currentPage() && viewer->currentPage()->hasPhoto(); });
        // repaint() draws before it returns, where update() would only queue the drawing; this is
        // what puts the painting inside the measured time.
        viewer->currentPage()->repaint();
        // Manual time is given in seconds, hence the division by 1e9. Building the peer before the
        // clock starts and deleting the viewer afterwards are both left out.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        delete viewer;
    }
}
BENCHMARK(BM_OpenUntilTheFirstPhoto)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_StepThrough50Stories(benchmark::State& state) {
    auto service = std::make_shared<BenchStories>();
    QWidget window;
    window.resize(1200, 900);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    // Resets the peak after the service and window exist, so that peak_mb describes the walk
    // through the stories and not the encoding of the sample photo.
    bench::resetPeakRss();
    for (auto _ : state) {
        StoryViewerOpen open;
        open.peers = {peerWith(50)};
        auto* viewer = new StoryViewer(usesOf(service), open, &window);
        // 49 presses lead from story 1 to story 50. Each waits for the current photo and draws it
        // first, so no story is skipped before it was decoded and painted.
        for (int n = 1; n < 50; ++n) {
            waitUntil([&] { return viewer->currentPage()->hasPhoto(); });
            viewer->currentPage()->repaint();
            QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            // sendEvent delivers straight to the viewer, without needing keyboard focus, and
            // returns once the event is handled, so the event can live on the stack.
            QCoreApplication::sendEvent(viewer, &right);
        }
        // The last story is waited for outside the loop, since no key press follows it.
        waitUntil([&] { return viewer->currentPage()->hasPhoto(); });
        // Both figures are read while the viewer still lives, so they include whatever it holds
        // after 50 stories.
        state.counters["rss_mb"] = bench::statusMb("VmRSS");
        state.counters["peak_mb"] = bench::statusMb("VmHWM");
        delete viewer;
    }
}
BENCHMARK(BM_StepThrough50Stories)->Unit(benchmark::kMillisecond)->Iterations(1);

// Three seconds of a moving test picture at 360 x 640, as the story videos
// of the demo's bridge; empty where GStreamer cannot make one.
QByteArray sampleStoryVideo(const QString& folder) {
    const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (gst.isEmpty()) return {};
    const QString path = folder + QStringLiteral("/story.mp4");
    // Tried in order: the second encoder is used only when the pipeline with the first one fails,
    // for instance because its plugin is not installed.
    const QStringList encoders[] = {{QStringLiteral("x264enc"), QStringLiteral("tune=zerolatency"),
                                     QStringLiteral("speed-preset=ultrafast")},
                                    {QStringLiteral("openh264enc")}};
    for (const QStringList& encoder : encoders) {
        // 90 buffers at 30 frames a second make the three seconds. No shell is involved, so each
        // "!" is passed as a plain argument.
        QStringList args{QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=90"),
                         QStringLiteral("pattern=ball"), QStringLiteral("!"),
                         QStringLiteral("video/x-raw,width=360,height=640,framerate=30/1"), QStringLiteral("!"),
                         QStringLiteral("videoconvert"), QStringLiteral("!")};
        args << encoder << QStringLiteral("!") << QStringLiteral("h264parse") << QStringLiteral("!")
             << QStringLiteral("mp4mux") << QStringLiteral("!") << QStringLiteral("filesink")
             << QStringLiteral("location=") + path;
        QProcess run;
        run.start(gst, args);
        // A failed start, a run of over a minute and a non-zero exit all lead to the next encoder,
        // which writes to the same path. A partial file from a failed run is therefore never read.
        if (!run.waitForFinished(60000) || run.exitCode() != 0) continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (!bytes.isEmpty()) return bytes;
        }
    }
    return {};
}

// One answer of the file server: the whole file or the asked byte range.
QByteArray benchVideoAnswer(const QByteArray& body, const QString& head) {
    // Both ends are inclusive. For a body of 1000 bytes, "bytes=200-" gives from 200 and to 999,
    // so a Content-Range of 200-999/1000 and a Content-Length of 800.
    const qsizetype size = body.size();
    qsizetype from = 0;
    qsizetype to = size - 1;
    bool ranged = false;
    static const QRegularExpression range(QStringLiteral("(?im)^range:\\s*bytes=(\\d*)-(\\d*)"));
    if (const auto m = range.match(head); m.hasMatch()) {
        ranged = true;
        if (!m.captured(1).isEmpty()) from = m.captured(1).toLongLong();
        // An end past the file is cut to the last byte: with 1000 bytes, "0-4999" becomes 0-999.
        if (!m.captured(2).isEmpty()) to = std::min<qsizetype>(size - 1, m.captured(2).toLongLong());
    }
    // Reached by a start at or past the end, such as 1000 in a file of 1000 bytes, and by a start
    // after the end.
    if (from >= size || from > to) return "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n";
    QByteArray out = ranged ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    out += "Content-Type: video/mp4\r\nAccept-Ranges: bytes\r\n";
    if (ranged)
        out += "Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(to) + '/' +
               QByteArray::number(size) + "\r\n";
    out += "Content-Length: " + QByteArray::number(to - from + 1) + "\r\n\r\n";
    // A HEAD request gets the same headers, with the length the body would have, but no body.
    if (!head.startsWith(QLatin1String("HEAD"))) out += body.mid(from, to - from + 1);
    return out;
}

// An HTTP/1.1 server on loopback for one file, with byte ranges and kept
// connections, as a player asks for a stream. It runs on a thread of its
// own: the player may open its source on the UI thread and wait there.
class BenchVideoServer {
public:
    explicit BenchVideoServer(QByteArray body) {
        // Holds the constructor back until the thread has its port. The thread uses this local by
        // reference, so the constructor must not return before the release.
        QSemaphore listening;
        thread_.reset(QThread::create([this, body = std::move(body), &listening] {
            QTcpServer server;
            // Port 0 lets the system pick a free one, which is read back below.
            server.listen(QHostAddress::LocalHost, 0);
            QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, &body] {
                while (QTcpSocket* socket = server.nextPendingConnection()) {
                    auto buffer = std::make_shared<QByteArray>();
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer, &body] {
                        buffer->append(socket->readAll());
                        qsizetype end;
                        // A read may bring half a request or several at once. Whatever follows the
                        // last blank line stays in this connection's buffer for the next read.
                        while ((end = buffer->indexOf("\r\n\r\n")) >= 0) {
                            socket->write(benchVideoAnswer(body, QString::fromLatin1(buffer->left(end))));
                            buffer->remove(0, end + 4);
                        }
                    });
                    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                }
            });
            // Must be written before the release: url() reads it from another thread without a
            // lock, and the semaphore orders the two.
            port_ = server.serverPort();
            listening.release();
            QEventLoop loop;
            loop.exec();
        }));
        thread_->start();
        listening.acquire();
    }
    ~BenchVideoServer() {
        // quit() ends the event loop inside the thread's function; wait() then lets the server and
        // its sockets be destroyed on their own thread before the QThread object goes.
        thread_->quit();
        thread_->wait();
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/story.mp4").arg(port_)); }

private:
    std::unique_ptr<QThread> thread_;
    quint16 port_ = 0;
};

// Reports no story as cached and hands out the same stream address for any ids, so the video has
// to come through the loopback server.
class BenchVideoStories final : public NotBuiltTelegramStory, public NotBuiltChatService {
public:
    explicit BenchVideoStories(QUrl url) : url_(std::move(url)) {
        Answers answers = notBuiltGroups();
        answers.telegramStories = this;
        answerWith(answers);
    }
    bool telegramStoryCached(std::int64_t, std::int64_t) override { return false; }
    std::optional<VideoStream> telegramStoryStream(std::int64_t, std::int64_t, std::optional<QString>) override {
        return VideoStream{url_.toString(), {}};
    }
    void telegramStoryStreamDone(std::int64_t, std::int64_t) override {}

private:
    QUrl url_;
};

void BM_VideoStoryUntilTheFirstFrame(benchmark::State& state) {
    QTemporaryDir folder;
    const QByteArray video = sampleStoryVideo(folder.path());
    if (video.isEmpty()) {
        state.SkipWithError("GStreamer could not make the sample video");
        return;
    }
    // Declared before the service and the window, so it is destroyed after them and the address
    // stays served as long as they exist.
    BenchVideoServer server(video);
    auto service = std::make_shared<BenchVideoStories>(server.url());
    QWidget window;
    window.resize(1200, 900);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    StoryViewerUses uses;
    uses.service = service;
    uses.clock = SystemClock::shared();
    uses.playback = std::make_shared<DeviceVideoPlayback>();
    TelegramStoryPeer peer = peerWith(1);
    peer.stories.front().media = StoryMedia::video;
    for (auto _ : state) {
        StoryViewerOpen open;
        open.peers = {peer};
        QElapsedTimer clock;
        clock.start();
        auto* viewer = new StoryViewer(uses, open, &window);
        // True once the current page shows a video layer whose player holds a decoded frame. The
        // tests run left to right, so the page and the video are checked for null before use.
        const auto framed = [&] {
            StoryPage* page = viewer->currentPage();
            return page && page->layer().startsWith(QLatin1String("story-video-")) && page->video() &&
                   !page->video()->frame().isNull();
        };
        waitUntil(framed);
        // Tested again because waitUntil also returns on its timeout; without this, a stalled
        // stream would be recorded as a 20 second result.
        if (!framed()) {
            state.SkipWithError("no frame of the streamed video within 20 s");
            delete viewer;
            return;
        }
        viewer->currentPage()->repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        delete viewer;
        // The player's threads wind down before the next open.
        QElapsedTimer rest;
        // Events keep being handled for these 100 ms. The iteration time is already set, so the
        // pause is not counted.
        rest.start();
        while (rest.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}
BENCHMARK(BM_VideoStoryUntilTheFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
