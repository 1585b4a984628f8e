// A new message in an open chat, from the sync that brings it to the
// painted change, over Telegram portals of 100, 1,000 and 10,000 messages
// (a fifth of them the user's, some with the bridge's delivery reports),
// with an old message being answered: the sync applied, the chat's list
// built with what it changed, handed through the list feed to the message
// list, which builds, measures and lays out the touched rows, the
// conversation's reply keyboard and reply target following it, and the
// window's repaint of them (900 × 800). Counters split the time:
// sync_ms, list_ms (the list build) and view_ms (the view and the frame),
// of it frame_ms (the window's repaint alone) and server_ms (on a window
// system, the wait for the server); painted_share is the part of
// the viewport painted anew per message (the rest moved on the screen),
// paints the paint events it took.
// The sync's wall time includes the hand-off to the store thread, which
// writes the event to disk while the main thread waits; sync_cpu_ms is the
// main thread's own work of it (and total_cpu_ms that of the whole path).
// The server's answer is made before each message's clock starts.
//
// The platform is offscreen unless QT_QPA_PLATFORM (or -platform) names
// another. Offscreen, Qt copies the moved pixels itself; on a window system
// (xcb, under Xvfb as the program runs under X11) the window is shown for
// real, the server moves them, and each change counts until the server has
// done what it was sent (server_ms, a round trip).

#include "support/offline_service.h"

#include "base/row_changes.h"
#include "data/matrix/core.h"
#include "data/matrix/matrix_chat_service.h"
#include "data/matrix/message_mapping.h"
#include "data/matrix/timeline.h"
#include "base/clock.h"
#include "features/chat/message_list.h"
#include "features/chat/message_list_index.h"
#include "features/conversation/keyboard_room.h"
#include "matrix_client/client.h"
#include "matrix_client/timeline.h"
#include "widgets/texts/local_time.h"
#include "widgets/theme/app_style.h"
#include "widgets/theme/theme.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QEvent>
#include <QPaintEvent>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <ctime>

#ifdef TOLM_BENCH_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

using namespace tolm;
using nlohmann::json;

namespace {

// The calling thread's processor time so far, in nanoseconds.
double threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Whether the window goes to a window system rather than to memory only.
bool onScreen() {
    const QString platform = QGuiApplication::platformName();
    return platform != u"offscreen" && platform != u"minimal";
}

// Returns once the window system has done what the program sent it.
void waitForServer() {
#ifdef TOLM_BENCH_XCB
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* c = x11->connection();
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return;
    }
#endif
    QGuiApplication::sync();
}

const QString kOwnUser = QStringLiteral("@me:hs.test");
const std::string kBridgeBot = "@telegrambot:hs.test";

ServiceSettings portalSettings() {
    ServiceSettings settings;
    settings.serverName = QStringLiteral("hs.test");
    return settings;
}

// A Telegram portal of 25 people and the user, who wrote every fifth
// message; the bridge reported on some of them.
struct Chat : bench::OfflineRoom {
    explicit Chat(int count) : OfflineRoom("!open:hs.test", portalSettings(), kOwnUser) {
        const std::string me = kOwnUser.toStdString();
        json state = json::array();
        const auto member = [&](const std::string& user, const std::string& name) {
            state.push_back({{"type", "m.room.member"}, {"state_key", user}, {"sender", user},
                             {"event_id", "$m" + user}, {"origin_server_ts", 1},
                             {"content", {{"membership", "join"}, {"displayname", name}}}});
        };
        for (int u = 0; u < 25; ++u) member(userOf(u), "Name " + userOf(u));
        member(me, "Me");
        member(kBridgeBot, "Telegram bridge");
        state.push_back({{"type", "m.room.create"}, {"state_key", ""}, {"sender", kBridgeBot}, {"event_id", "$create"},
                         {"origin_server_ts", 1}, {"content", {{"room_version", "10"}}}});
        state.push_back({{"type", "m.bridge"}, {"state_key", "telegram"}, {"sender", kBridgeBot}, {"event_id", "$bridge"},
                         {"origin_server_ts", 1},
                         {"content", {{"protocol", {{"id", "telegram"}}}, {"channel", {{"id", "chat:7"}}}}}});
        json events = json::array();
        qint64 ts = 1'700'000'000'000;
        for (int i = 0; i < count; ++i) {
            const std::string id = "$e" + std::to_string(i);
            const bool own = i % 5 == 4;
            events.push_back(event(id, own ? me : userOf(i / 3), ts += 40'000,
                                   {{"msgtype", "m.text"}, {"body", "message number " + std::to_string(i)}}));
            if (own && i % 50 == 4)
                events.push_back(event("$r" + std::to_string(i), kBridgeBot, ts += 1'000,
                                       {{"status", "SUCCESS"},
                                        {"m.relates_to", {{"rel_type", "m.reference"}, {"event_id", id}}}},
                                       "com.beeper.message_send_status"));
        }
        nextTs = ts + 1;
        open(events, state);
    }
};

// Counts the paint events a widget gets and the pixels they paint.
struct PaintCount final : QObject {
    int count = 0;
    double pixels = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) pixels += double(r.width()) * r.height();
        }
        return false;
    }
};

void BM_NewMessageFromSyncToPaintedChange(benchmark::State& state) {
    const int count = int(state.range(0));
    Chat chat(count);
    matrix_service::QuotedEvents quoted;
    matrix_service::TimelineRows rows;
    MessageListFeed feed(messageKey);

    // The program's own look (its style paints the scroll bar).
    applyAppLook(Theme::light(true));
    ThemeScope scope{Theme::light(true)};
    auto* list = new MessageListView(&scope);
    scope.resize(900, 800);
    list->resize(900, 800);
    list->setWindowSize(QSizeF(1200, 800));
    list->setMotionAllowed(false);
    const bool screen = onScreen();
    if (!screen) scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    if (screen) {
        QElapsedTimer waited;
        waited.start();
        while (!(scope.windowHandle() && scope.windowHandle()->isExposed()) && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!scope.windowHandle() || !scope.windowHandle()->isExposed()) {
            state.SkipWithError("the window was not shown");
            return;
        }
    }
    QImage frame(900, 800, QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
        QPainter p(&frame);
        list->viewport()->render(&p);
    };
    // The window's own repaint of what changed, as the event loop runs it.
    // (Left pending, it would run inside the next sync's wait and be counted
    // as the sync's.)
    PaintCount painted;
    list->viewport()->installEventFilter(&painted);
    const auto repaint = [&] {
        const int before = painted.count;
        QCoreApplication::sendPostedEvents();
        return painted.count > before;
    };
    // What the conversation does with each change besides the list: its
    // reply keyboard, and the message being answered (an old one) found again.
    MessageListIndex index;
    ReplyKeyboardWatch keyboards;
    const QString replyTarget = QStringLiteral("$e%1").arg(count / 10);
    const Clock& clock = *SystemClock::shared();
    auto watch = feed.listenChanges([&](const MessageList& messages, const RowChanges& changes) {
        index.apply(messages, changes);
        keyboards.apply(messages, changes);
        list->setMessages(messages, changes, localNow(clock));
        benchmark::DoNotOptimize(index.find(replyTarget));
        benchmark::DoNotOptimize(keyboards.keyboard(std::nullopt));
    });
    feed.emit(chat.part().messages(chat.timeline, quoted, rows));
    paint();
    repaint();
    if (screen) {
        QCoreApplication::processEvents();
        waitForServer();
        repaint();
    }
    if (list->shown().size() < std::size_t(count)) state.SkipWithError("the list is short");

    double sync = 0, build = 0, view = 0, frames = 0, server = 0, syncCpu = 0, totalCpu = 0;
    const double pixelsBefore = painted.pixels;
    const int paintsBefore = painted.count;
    QElapsedTimer timer;
    for (auto _ : state) {
        // The server's answer is made before the clock starts: the program
        // gets it as text, which the store thread reads.
        nlohmann::json answer = chat.nextMessage();
        const double cpu0 = threadCpuNs();
        timer.start();
        chat.applyAnswer(std::move(answer));
        const double afterSync = double(timer.nsecsElapsed());
        const double cpuSync = threadCpuNs();
        const MessageList& built = chat.part().messages(chat.timeline, quoted, rows);
        const double afterBuild = double(timer.nsecsElapsed());
        if (rows.changes) feed.emit(built, *rows.changes);
        else feed.emit(built);
        const double afterRows = double(timer.nsecsElapsed());
        if (!repaint()) state.SkipWithError("the change was not painted");
        const double afterPaint = double(timer.nsecsElapsed());
        if (screen) waitForServer();
        const double total = double(timer.nsecsElapsed());
        const double cpuEnd = threadCpuNs();
        state.SetIterationTime(total / 1e9);
        sync += afterSync;
        build += afterBuild - afterSync;
        view += total - afterBuild;
        frames += afterPaint - afterRows;
        server += total - afterPaint;
        syncCpu += cpuSync - cpu0;
        totalCpu += cpuEnd - cpu0;
    }
    const double n = double(state.iterations()) * 1e6;
    state.counters["sync_ms"] = sync / n;
    state.counters["sync_cpu_ms"] = syncCpu / n;
    state.counters["list_ms"] = build / n;
    state.counters["view_ms"] = view / n;
    state.counters["frame_ms"] = frames / n;
    if (screen) state.counters["server_ms"] = server / n;
    state.counters["total_cpu_ms"] = totalCpu / n;
    state.counters["after_sync_ms"] = (build + view) / n;
    // The share of the viewport the window painted anew per message.
    state.counters["painted_share"] = (painted.pixels - pixelsBefore) / double(state.iterations()) / (900.0 * 800.0);
    // The paint events per message: one when the change is painted at once.
    state.counters["paints"] = double(painted.count - paintsBefore) / double(state.iterations());
}
// TOLM_BENCH_ITERATIONS runs longer loops, so that a profile of the run is
// mostly the loop rather than the chat's set-up.
benchmark::IterationCount iterationsOfRun() {
    const int asked = qEnvironmentVariableIntValue("TOLM_BENCH_ITERATIONS");
    return asked > 0 ? asked : 200;
}

BENCHMARK(BM_NewMessageFromSyncToPaintedChange)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(iterationsOfRun());

} // namespace
