// Start-up times.
// - BM_StartToFirstFrame: process start to the first drawn frame with an
//   empty profile (the login screen): starts the real program offscreen with
//   fresh HOME and XDG folders and reads the frame time it reports through
//   TOLM_REPORT_FIRST_FRAME.
// - BM_SignedInStartToFirstFrame: the same with a stored login and a stored
//   database of 1,000 rooms (the window's first frame is the desktop home).
// - BM_SignedInHomeWithChats: in this process, from the composition root's
//   start on that stored profile to the first painted frame of the desktop
//   home whose chat list shows its rows.
#include "app/composition_root.h"
#include "data/ops/session_ops.h"
#include "features/desktop/desktop_home.h"
#include "features/chat_list/chat_rows_view.h"
#include "matrix_client/client.h"
#include "matrix_client/http_client.h"
#include "matrix_client/secret_store.h"
#include "matrix_client/store.h"
#include "matrix_client/types.h"
#include "app/matrix_back_end.h"
#include "platform/app_places.h"
#include "platform/network_monitor.h"
#include "widgets/provider_scope.h"
#include "data/matrix/matrix_chat_service.h"
#include "data/matrix/core.h"
#include "data/providers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QCoroTask>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

using Json = nlohmann::json;

// Measures start-up on throwaway profiles, both by launching the program as a child process and by
// building its home window in this process. A profile is made in a temporary folder, optionally
// filled by a Matrix client that has no network, and then started on. The child reports its frame
// time through a file, while the in-process run watches for a paint event on the chat rows. The
// folders must exist before seeding, and seeding must end before a start is timed. All three
// benchmarks hand their own measured seconds to the library.
constexpr int kRooms = 1000;
constexpr const char* kUser = "@bench:bench.test";

QString programPath() {
    // An unset and an empty variable count the same: both fall back to the path relative to the
    // benchmark's own folder.
    const QString given = qEnvironmentVariable("TOLM_RUNNER");
    if (!given.isEmpty()) return given;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../runner/Tolm by Vantor");
}

// Both the child's environment and this process's own are set from this list, so seeding and the
// started program agree on the folders.
const char* const kXdgNames[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                 "XDG_RUNTIME_DIR"};

// Fresh HOME and XDG folders under home.
QProcessEnvironment profileEnvironment(const QTemporaryDir& home) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    for (const char* name : kXdgNames) {
        const QString folder = home.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(folder);
        // A runtime directory has to be accessible to its owner alone, and Qt checks that; the
        // other folders simply get the same rights.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(name), folder);
    }
    // No keychain: the token is kept in the file store beside the database.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // Affects just the started program: useProfile copies HOME and the XDG names, not this value.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Points this process's folders at the profile (QStandardPaths reads them
// at each call).
void useProfile(const QProcessEnvironment& env) {
    // The change outlasts the benchmark that made it. That does not mix profiles, because
    // profileEnvironment overwrites these same names with new folders each time.
    qputenv("HOME", env.value(QStringLiteral("HOME")).toLocal8Bit());
    for (const char* name : kXdgNames) qputenv(name, env.value(QString::fromLatin1(name)).toLocal8Bit());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// Runs a task to its end while events are handled, drops its value and passes its failure on to
// the caller as an ordinary exception, so a seeding step that fails stops the seeding.
template <class T>
void runTask(QCoro::Task<T> task) {
    std::exception_ptr error;
    // The task is a by-value parameter so that it lives in the coroutine's own frame. The
    // reference to error stays valid because waitFor returns after the coroutine has ended.
    QCoro::waitFor([](QCoro::Task<T> t, std::exception_ptr& failure) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            failure = std::current_exception();
        }
    }(std::move(task), error));
    if (error) std::rethrow_exception(error);
}

class NoHttp final : public tolm::mx::HttpClient {
public:
    QCoro::Task<tolm::mx::HttpResponse> send(tolm::mx::HttpRequest) override {
        throw std::runtime_error("no network while seeding");
        // Not reached, but the co_return makes this function a coroutine. The exception therefore
        // travels in the returned task to whoever awaits it, instead of leaving the call itself.
        co_return tolm::mx::HttpResponse{};
    }
};

Json stateEvent(const std::string& type, const std::string& key, Json content, const std::string& id) {
    return {{"type", type}, {"state_key", key}, {"sender", kUser}, {"event_id", id},
            {"origin_server_ts", 1000}, {"content", std::move(content)}};
}

// Builds one joined room as a /sync answer holds it. Ids carry the index to stay unique, and
// message times rise by 1 ms per room, giving the rooms distinct times. Unread counts cycle
// through 0, 1 and 2: room 5 gets the name "Room 5", time 1005 and 5 % 3 = 2 unread.
Json roomAnswer(int index) {
    const std::string n = std::to_string(index);
    Json states = Json::array({stateEvent("m.room.create", "", Json::object(), "$c" + n),
                               stateEvent("m.room.member", kUser, {{"membership", "join"}}, "$j" + n),
                               stateEvent("m.room.name", "", {{"name", "Room " + n}}, "$n" + n)});
    Json message = {{"type", "m.room.message"}, {"event_id", "$m" + n}, {"sender", "@ann:bench.test"},
                    {"origin_server_ts", 1000 + index}, {"content", {{"msgtype", "m.text"}, {"body", "hello " + n}}}};
    return {{"state", {{"events", states}}},
            {"timeline", {{"events", Json::array({message})}}},
            {"summary", {{"m.joined_member_count", 2}}},
            {"unread_notifications", {{"notification_count", index % 3}, {"highlight_count", 0}}}};
}

// A stored login (to a server that does not answer) and 1,000 rooms.
void seedProfile(const QProcessEnvironment& env) {
    // Has to come first, since the places looked up next depend on the folders the environment
    // names.
    useProfile(env);
    const tolm::AppPlaces places = tolm::AppPlaces::findNow();
    QDir().mkpath(QFileInfo(places.databasePath).absolutePath());
    const QString secrets = QFileInfo(places.databasePath).absolutePath() + QStringLiteral("/secrets");
    {
        // The inner block closes this store before the client below opens the same database file.
        tolm::mx::Store store(places.databasePath);
        store.saveSession(tolm::mx::Session{QString::fromLatin1(kUser), QStringLiteral("BENCH"),
                                            QStringLiteral("http://127.0.0.1:9")});
    }
    // The sync position is kept with the session, so the session comes first.
    {
        // The client gets its token from memory while seeding. The same key and token are written
        // to the file store at the end, where the started program finds them, so the two writes
        // must stay alike.
        auto memory = std::make_shared<tolm::mx::MemorySecretStore>();
        runTask(memory->write(QStringLiteral("access-token/") + QString::fromLatin1(kUser), QStringLiteral("bench-token")));
        tolm::mx::ClientOptions options;
        options.databasePath = places.databasePath;
        options.outboxDir = places.outbox;
        options.http = std::make_shared<NoHttp>();
        options.secrets = memory;
        tolm::mx::Client client(options);
        runTask(client.init());
        // Both steps are awaited before the first batch, so no rooms are applied while the client
        // is still loading.
        runTask(client.roomsLoaded());
        Json batch = Json::object();
        for (int i = 0; i < kRooms; ++i) {
            batch["!r" + std::to_string(i) + ":bench.test"] = roomAnswer(i);
            // Rooms go in by full batches, 1,000 rooms making four of 250. A remainder would not
            // be applied, so kRooms has to stay a multiple of 250.
            if (batch.size() == 250) {
                runTask(client.applySync(Json{{"next_batch", "s_bench"}, {"rooms", {{"join", batch}}}}));
                batch = Json::object();
            }
        }
        client.dispose();
    }
    tolm::mx::FileSecretStore files(secrets);
    runTask(files.write(QStringLiteral("access-token/") + QString::fromLatin1(kUser), QStringLiteral("bench-token")));
}

// Runs the program on the profile; the frame time, or none.
std::optional<std::chrono::nanoseconds> firstFrame(QProcessEnvironment env, const QTemporaryDir& home) {
    const QString report = home.filePath(QStringLiteral("first-frame"));
    // Starts that share a profile also share this path. A report left by the previous start would
    // end the wait at once and give an old time.
    QFile::remove(report);
    env.insert(QStringLiteral("TOLM_REPORT_FIRST_FRAME"), report);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProgram(programPath());
    process.setArguments({});
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Taken before the process is created, so that creating it counts as part of the start.
    const auto started = std::chrono::steady_clock::now();
    process.start();
    const auto deadline = started + std::chrono::seconds(20);
    // Waits at most 20 s. The 200 us sleep does not blur the result, because the time used is the
    // one written in the report, not the moment the file was noticed.
    while (!QFile::exists(report) && std::chrono::steady_clock::now() < deadline &&
           process.state() != QProcess::NotRunning)
        QThread::usleep(200);
    QFile file(report);
    std::optional<std::chrono::nanoseconds> result;
    if (file.open(QIODevice::ReadOnly)) {
        // Both clocks are CLOCK_MONOTONIC.
        result = std::chrono::nanoseconds(file.readAll().trimmed().toLongLong()) - started.time_since_epoch();
    }
    // Asks the program to quit and kills it after 3 s, so that it is gone before the next start
    // uses the profile or the folder is removed.
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished();
    }
    // Printed after the process has ended, so its last output is included; the merged channels put
    // its errors here too.
    if (!result) std::fputs(process.readAll().constData(), stderr);
    return result;
}

void BM_StartToFirstFrame(benchmark::State& state) {
    if (!QFileInfo(programPath()).isExecutable()) {
        state.SkipWithError("the program is not built (set TOLM_RUNNER)");
        return;
    }
    for (auto _ : state) {
        // A new folder per pass keeps each start a first start. Making it costs nothing in the
        // result, as the time comes from the report.
        QTemporaryDir home;
        const auto frame = firstFrame(profileEnvironment(home), home);
        if (!frame) {
            state.SkipWithError("the program drew no frame");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(*frame).count());
    }
}

void BM_SignedInStartToFirstFrame(benchmark::State& state) {
    if (!QFileInfo(programPath()).isExecutable()) {
        state.SkipWithError("the program is not built (set TOLM_RUNNER)");
        return;
    }
    // Seeded once and shared by all passes, so later starts also meet whatever earlier ones
    // stored. The folder must outlive the loop.
    QTemporaryDir home;
    const QProcessEnvironment env = profileEnvironment(home);
    seedProfile(env);
    for (auto _ : state) {
        const auto frame = firstFrame(env, home);
        if (!frame) {
            state.SkipWithError("the program drew no frame");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(*frame).count());
    }
}

// Notes the first paint of the chat rows once they hold rows.
class RowsPainted : public QObject {
public:
    explicit RowsPainted(QWidget* root) : root_(root) {}
    bool painted() const { return painted_; }

    // Returns false in every case so that the paint still reaches the view. Paints of an empty
    // list do not count. The filter runs before the view draws, but the waiting loop reads its
    // clock after event handling returns, so that drawing is included.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        for (auto* rows : pages_)
            if (watched == rows->viewport() && !rows->entries().empty()) painted_ = true;
        return false;
    }
    // Watches the list's pages once the home made them.
    void look() {
        // Called on every turn of the waiting loop. It searches until some pages exist and then
        // stops, so each viewport gets the filter once.
        if (!pages_.empty()) return;
        pages_ = root_->findChildren<tolm::chatlist::ChatRowsView*>();
        for (auto* rows : pages_) rows->viewport()->installEventFilter(this);
    }
    // The rows of the page that has them.
    std::size_t rows() const {
        // Takes the largest page rather than the sum, so a chat listed on several pages is not
        // counted twice: pages of 1000 and 40 rows give 1000.
        std::size_t most = 0;
        for (auto* rows : pages_) most = std::max(most, rows->entries().size());
        return most;
    }

private:
    QWidget* root_;
    QList<tolm::chatlist::ChatRowsView*> pages_;
    bool painted_ = false;
};

void BM_SignedInHomeWithChats(benchmark::State& state) {
    QTemporaryDir home;
    const QProcessEnvironment env = profileEnvironment(home);
    seedProfile(env);
    useProfile(env);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        tolm::StartEnvironment environment;
        environment.chatBackEnd = tolm::matrixBackEnd;
        environment.networkMonitor = [] { return std::make_shared<tolm::AssumedNetwork>(); };
        tolm::CompositionRoot root(std::move(environment));
        // Declared after root, so an early return destroys the view while the root it came from
        // still exists.
        std::unique_ptr<QWidget> view;
        QCoro::waitFor([](tolm::CompositionRoot& r, std::unique_ptr<QWidget>& out) -> QCoro::Task<> {
            out = co_await r.startUp({});
        }(root, view));
        const double started = double(clock.nsecsElapsed()) / 1e6;
        view->resize(1200, 800);
        // The window goes through showing, layout and painting as usual but does not appear on a
        // screen.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        RowsPainted watch(view.get());
        view->show();
        QElapsedTimer limit;
        limit.start();
        double rowsAt = 0, loadedAt = 0;
        // Relies on the view being a ProviderScope and on the Matrix back end chosen above.
        auto* service = dynamic_cast<tolm::MatrixChatService*>(
            qobject_cast<tolm::ProviderScope*>(view.get())->container().read(tolm::chatServiceProvider).get());
        // Handles events for about 1 ms at a time, so new pages are found soon after they are made
        // and the time stamps stay close. A stamp of 0 means not seen yet, and loaded_ms stays 0
        // if the rows are painted before loading is noticed as done.
        while (!watch.painted() && limit.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            watch.look();
            if (loadedAt == 0 && service->client().areRoomsLoaded()) loadedAt = double(clock.nsecsElapsed()) / 1e6;
            if (rowsAt == 0)
                if (watch.rows() > 0) rowsAt = double(clock.nsecsElapsed()) / 1e6;
        }
        // In seconds, as SetIterationTime expects, while the counters are in milliseconds. It
        // covers building the root as well as the wait for the rows.
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        if (!watch.painted()) {
            state.SkipWithError("the desktop home showed no chats");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["root_ms"] = started;
        state.counters["rows_ms"] = rowsAt;
        state.counters["loaded_ms"] = loadedAt;
        state.counters["rows"] = double(watch.rows());
        // The rows are counted before this, because the watch holds bare pointers to widgets
        // inside the view.
        view.reset();
        // Lets work still queued by the closed home run while the root exists, outside the time
        // already reported.
        for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    }
}

// Manual time keeps shutdown and clean-up out of the figures. The pass counts are fixed because
// each pass is a whole start, and the library would otherwise choose how often to repeat it.
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SignedInStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SignedInHomeWithChats)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
