// Notifications under a burst: 1,000 incoming messages over 10 s of (fake)
// time across 50 chats go through the notification centre into the desktop
// notifier on a private session bus with a notification server of the
// benchmark's own. Reported: the longest time the UI thread spends on one
// message or turn of the event loop (its stall), the Notify calls, the
// notifications they made (each chat's later calls replace its one), the
// most alerting posts one chat got (the 5 s rule allows 2 in 10 s) and,
// apart from it, the time from one message to its Notify call arriving at
// the server.
#include "features/notifications/desktop_notifier.h"
#include "features/notifications/notification_center.h"
#include "platform/desktop_notifications.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <set>
#include <map>

namespace {

using namespace tolm;

class SteppedClock final : public Clock {
public:
    QDateTime now() const override { return now_; }
    std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds delay, std::function<void()> fire,
                                            bool repeating) override {
        return SystemClock::shared()->startTimer(delay, std::move(fire), repeating);
    }
    QDateTime now_ = QDateTime(QDate(2026, 1, 1), QTime(12, 0));
};

class Server final : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("Notify")) {
            ++notifies;
            titles.insert(message.arguments().value(3).toString());
            if (message.arguments().value(6).isValid()) {
                const auto hints = qdbus_cast<QVariantMap>(message.arguments().at(6));
                if (hints.value(QStringLiteral("urgency")).toInt() == 1) ++alerting[message.arguments().at(3).toString()];
            }
            arrived.restart();
            const quint32 replaces = message.arguments().value(1).toUInt();
            connection.send(message.createReply(QVariant::fromValue(replaces ? replaces : quint32(++next))));
            return true;
        }
        if (message.member() == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QVariant::fromValue(
                QStringList{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("inline-reply")})));
            return true;
        }
        connection.send(message.createReply());
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
    int notifies = 0;
    std::map<QString, int> alerting;
    std::set<QString> titles;
    quint32 next = 0;
    QElapsedTimer arrived;
};

struct Bus {
    QProcess daemon;
    QString address;
    Bus() {
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                     QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        daemon.waitForStarted();
        QByteArray line;
        while (!line.contains('\n') && daemon.waitForReadyRead(5000)) line += daemon.readAllStandardOutput();
        address = QString::fromUtf8(line).trimmed();
    }
    ~Bus() {
        QDBusConnection::disconnectFromBus(QStringLiteral("bench-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("bench-server"));
        daemon.kill();
        daemon.waitForFinished();
    }
};

// The CPU time of this thread: a step's own work, apart from the time others
// took the core from it.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

IncomingMessage messageFor(int i, const QDateTime& at, int chat = -1) {
    if (chat < 0) chat = i % 50;
    IncomingMessage m;
    m.chatId = QStringLiteral("!chat%1:bench").arg(chat);
    m.title = QStringLiteral("Chat %1").arg(chat);
    m.isDirect = i % 2 == 0;
    m.canReply = true;
    m.eventId = QStringLiteral("$burst%1").arg(i);
    m.senderId = QStringLiteral("@friend%1:bench").arg(i % 7);
    m.senderName = QStringLiteral("Friend %1").arg(i % 7);
    m.time = at;
    m.text = QStringLiteral("Message number %1 with a few words in it").arg(i);
    return m;
}

void drain(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the loop until every notifier call of the centre is over (at most
// limitMs), so a loaded machine counts the last chats' calls too.
void settle(NotificationCenter& centre, int limitMs) {
    bool done = false;
    auto waiting = [](NotificationCenter& c, bool& flag) -> QCoro::Task<void> {
        auto idle = c.idle();
        co_await std::move(idle);
        flag = true;
    }(centre, done);
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    drain(50);  // the replies of the last calls
}

void BM_NotificationBurst(benchmark::State& state) {
    Bus bus;
    QDBusConnection serverBus = QDBusConnection::connectToBus(bus.address, QStringLiteral("bench-server"));
    Server server;
    serverBus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &server);
    serverBus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    QTemporaryDir pictures;
    double longestMs = 0;
    double longestCpuMs = 0;  // the most CPU time one step took
    int longestAt = -1;       // the message of the longest stall
    bool longestInLoop = false;  // in the loop's turn after it, not in the message's own call
    int posted = 0, mostAlerts = 0, distinct = 0, chats = 0;
    for (auto _ : state) {
        server.notifies = 0;
        server.next = 0;
        server.alerting.clear();
        server.titles.clear();
        auto clock = std::make_shared<SteppedClock>();
        auto service = std::make_shared<DesktopNotifications>(
            [&bus] { return QDBusConnection::connectToBus(bus.address, QStringLiteral("bench-client")); });
        auto avatars = std::make_shared<NotificationAvatars>(
            [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; });
        auto notifier = std::make_shared<MacSystemNotifier>(service, avatars, MacSystemNotifier::Handlers{},
                                                            pictures.path(), clock);
        notifier->setWords({QStringLiteral("Reply"), QStringLiteral("Write..."), QStringLiteral("Send"),
                            QStringLiteral("Mark as read")});
        auto visibility = std::make_shared<ChatVisibility>();
        visibility->setForeground(false);
        NotificationCenter::Uses uses;
        uses.notifier = notifier;
        uses.visibility = visibility;
        uses.clock = clock;
        NotificationCenter centre(uses, {}, PushMode::push, nullptr, AppLocalizations::forLanguageTag(u"en"));
        QElapsedTimer one;
        for (int i = 0; i < 1000; ++i) {
            clock->now_ = QDateTime(QDate(2026, 1, 1), QTime(12, 0)).addMSecs(i * 10);
            double cpuFrom = 0;
            const auto note = [&](bool inLoop) {
                const double ms = static_cast<double>(one.nsecsElapsed()) / 1e6;
                longestCpuMs = std::max(longestCpuMs, threadCpuMs() - cpuFrom);
                if (ms <= longestMs) return;
                longestMs = ms;
                longestAt = i;
                longestInLoop = inLoop;
            };
            cpuFrom = threadCpuMs();
            one.start();
            centre.onIncoming(messageFor(i, clock->now_));
            note(false);
            // What the message set going (drawing handed back, bus replies) runs
            // between messages; each turn of it counts as a stall too.
            cpuFrom = threadCpuMs();
            one.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            note(true);
        }
        settle(centre, 20000);
        posted = server.notifies;
        distinct = int(server.next);
        chats = int(server.titles.size());
        mostAlerts = 0;
        for (const auto& [title, count] : server.alerting) mostAlerts = std::max(mostAlerts, count);
        QDBusConnection::disconnectFromBus(QStringLiteral("bench-client"));
    }
    state.counters["longest_stall_ms"] = longestMs;
    // Where it was: the message's number, and 1 when in the loop's turn after it.
    state.counters["longest_stall_message"] = longestAt;
    state.counters["longest_stall_in_loop"] = longestInLoop ? 1 : 0;
    state.counters["longest_step_cpu_ms"] = longestCpuMs;
    state.counters["notifies"] = posted;
    // Notifications made (not replacements): one per chat at most.
    state.counters["notifications"] = distinct;
    state.counters["most_alerts_per_chat"] = mostAlerts;
    // Every one of the 50 chats should have been told about.
    state.counters["chats_notified"] = chats;
}
BENCHMARK(BM_NotificationBurst)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MessageToNotifyOnTheBus(benchmark::State& state) {
    Bus bus;
    QDBusConnection serverBus = QDBusConnection::connectToBus(bus.address, QStringLiteral("bench-server"));
    Server server;
    serverBus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &server);
    serverBus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    QTemporaryDir pictures;
    auto clock = std::make_shared<SteppedClock>();
    auto service = std::make_shared<DesktopNotifications>(
        [&bus] { return QDBusConnection::connectToBus(bus.address, QStringLiteral("bench-client")); });
    auto avatars = std::make_shared<NotificationAvatars>(
        [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; });
    auto notifier =
        std::make_shared<MacSystemNotifier>(service, avatars, MacSystemNotifier::Handlers{}, pictures.path(), clock);
    NotificationCenter::Uses uses;
    uses.notifier = notifier;
    uses.visibility = std::make_shared<ChatVisibility>();
    uses.visibility->setForeground(false);
    uses.clock = clock;
    NotificationCenter centre(uses, {}, PushMode::push, nullptr, AppLocalizations::forLanguageTag(u"en"));
    int i = 0;
    double worstMs = 0;
    for (auto _ : state) {
        const int before = server.notifies;
        QElapsedTimer t;
        t.start();
        // A new chat each time: the first picture of a chat is drawn too.
        centre.onIncoming(messageFor(i, clock->now_, 1000 + i));
        ++i;
        while (server.notifies == before && t.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        worstMs = std::max(worstMs, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_MessageToNotifyOnTheBus)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace
