// The MPRIS binding on a session bus of the test's own: the name it takes,
// what a media widget reads of the root and Player interfaces (only the
// title, performer and times of the shown entry), the signals it hears, and
// the commands that media keys send, as QtDBus and dbus-send send them.

#include "platform/mpris_system_media.h"

#include "support/bus_signals.h"
#include "support/fake_clock.h"
#include "support/private_bus.h"
#include "support/run_task.h"
#include "support/sleep_until.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>

#include <gtest/gtest.h>

namespace tolm {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

const QString kMprisPlayerIface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kMprisRootIface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kDBusProperties = QStringLiteral("org.freedesktop.DBus.Properties");

NowPlaying mprisVoiceEntry() {
    NowPlaying entry;
    entry.title = QStringLiteral("Anna");
    entry.artist = QStringLiteral("Voice message");
    entry.playing = true;
    entry.position = 1500ms;
    entry.duration = 60s;
    entry.speed = 1.5;
    return entry;
}

NowPlaying mprisTrackEntry() {
    NowPlaying entry;
    entry.title = QStringLiteral("Song.mp3");
    entry.artist = QStringLiteral("Boris");
    entry.playing = true;
    entry.duration = 200s;
    entry.skips = true;
    return entry;
}

// The binding on the private bus, a client connection beside it, and the
// commands that come out of the binding.
struct MprisRig {
    test::PrivateBus bus;
    QDBusConnection client = bus.connect(QStringLiteral("mpris-client"));
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    int raised = 0;
    std::unique_ptr<MprisSystemMedia> media;
    std::vector<MediaCommand> commands;
    Subscription listening;

    explicit MprisRig(bool withBus = true) {
        MprisSystemMedia::Options options;
        if (withBus) {
            options.connect = [this] { return bus.connect(QStringLiteral("mpris-app")); };
        } else {
            options.connect = [] { return QDBusConnection(QStringLiteral("mpris-no-bus")); };
        }
        options.clock = clock;
        options.desktopEntry = QStringLiteral("com.vantor.chat");
        options.raise = [this] { ++raised; };
        media = std::make_unique<MprisSystemMedia>(std::move(options));
        listening = media->commands().listen([this](const MediaCommand& c) { commands.push_back(c); });
    }
    // Shows the entry and waits for the name.
    bool showOnBus(const NowPlaying& entry) {
        media->show(entry);
        return test::run(media->ready());
    }
    QDBusMessage call(const QString& interface, const QString& member, const QVariantList& args = {}) {
        auto message = QDBusMessage::createMethodCall(media->busName(), MprisSystemMedia::kPath, interface, member);
        message.setArguments(args);
        // The binding answers on this thread: wait with the event loop running.
        return client.call(message, QDBus::BlockWithGui, 5000);
    }
    QVariant property(const QString& interface, const QString& name) {
        const QDBusMessage reply = call(kDBusProperties, QStringLiteral("Get"), {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant();
    }
    QVariantMap all(const QString& interface) {
        const QDBusMessage reply = call(kDBusProperties, QStringLiteral("GetAll"), {interface});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return qdbus_cast<QVariantMap>(reply.arguments().at(0));
    }
    QVariantMap metadata() { return qdbus_cast<QVariantMap>(property(kMprisPlayerIface, QStringLiteral("Metadata"))); }
    // Lets the bus deliver what is under way.
    void pump() { test::sleepUntil([] { return false; }, 100ms); }
};

TEST(MprisSystemMediaTest, WithoutABusNothingHappensAndNoNameIsHeld) {
    MprisRig rig(false);
    EXPECT_FALSE(test::run(rig.media->ready())) << "nothing tried before the first entry";
    rig.media->show(mprisVoiceEntry());
    EXPECT_FALSE(test::run(rig.media->ready()));
    EXPECT_TRUE(rig.media->busName().isEmpty());
    rig.media->clear();
    EXPECT_TRUE(rig.commands.empty());
}

TEST(MprisSystemMediaTest, TheBusIsReachedOnlyWithTheFirstEntry) {
    MprisRig rig;
    ASSERT_TRUE(rig.bus.running()) << "dbus-daemon is needed (package dbus-daemon)";
    rig.pump();
    EXPECT_FALSE(rig.client.interface()->isServiceRegistered(MprisSystemMedia::kBaseName).value());
    ASSERT_TRUE(rig.showOnBus(mprisVoiceEntry()));
    EXPECT_EQ(rig.media->busName(), MprisSystemMedia::kBaseName);
    EXPECT_TRUE(rig.client.interface()->isServiceRegistered(MprisSystemMedia::kBaseName).value());
}

TEST(MprisSystemMediaTest, ATakenNameLeadsToTheInstanceName) {
    MprisRig rig;
    ASSERT_TRUE(rig.bus.running());
    QDBusConnection other = rig.bus.connect(QStringLiteral("mpris-other"));
    ASSERT_TRUE(other.registerService(MprisSystemMedia::kBaseName));
    ASSERT_TRUE(rig.showOnBus(mprisVoiceEntry()));
    EXPECT_EQ(rig.media->busName(),
              MprisSystemMedia::kBaseName + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid()));
    EXPECT_EQ(rig.property(kMprisRootIface, QStringLiteral("Identity")).toString(), QStringLiteral("Tolm by Vantor"));
}

TEST(MprisSystemMediaTest, TheRootInterfaceNamesTheAppAndRaisesItsWindow) {
    MprisRig rig;
    ASSERT_TRUE(rig.bus.running());
    ASSERT_TRUE(rig.showOnBus(mprisVoiceEntry()));
    const QVariantMap root = rig.all(kMprisRootIface);
    EXPECT_EQ(root.value(QStringLiteral("Identity")).toString(), QStringLiteral("Tolm by Vantor"));
    EXPECT_EQ(root.value(QStringLiteral("DesktopEntry")).toString(), QStringLiteral("com.vantor.chat"));
    EXPECT_EQ(root.value(QStringLiteral("CanQuit")), QVariant(false));
    EXPECT_EQ(root.value(QStringLiteral("CanRaise")), QVariant(true));
    EXPECT_EQ(root.value(QStringLiteral("HasTrackList")), QVariant(false));
    EXPECT_EQ(rig.call(kMprisRootIface, QStringLiteral("Raise")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(rig.raised, 1);
    EXPECT_EQ(rig.call(kMprisRootIface, QStringLiteral("Quit")).type(), QDBusMessage::ReplyMessage);
    // The introspection lists both interfaces.
    const QDBusMessage xml = rig.call(QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    ASSERT_FALSE(xml.arguments().isEmpty());
    EXPECT_TRUE(xml.arguments().at(0).toString().contains(QStringLiteral("<interface name=\"org.mpris.MediaPlayer2.Player\">")));
}

TEST(MprisSystemMediaTest, ThePlayerTellsOnlyTheTitlePerformerAndTimes) {
    MprisRig rig;
    ASSERT_TRUE(rig.bus.running());
    ASSERT_TRUE(rig.showOnBus(mprisVoiceEntry()));
    const QVariantMap player = rig.all(kMprisPlayerIface);
    EXPECT_EQ(player.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    EXPECT_DOUBLE_EQ(player.value(QStringLiteral("Rate")).toDouble(), 1.5);
    EXPECT_EQ(player.value(QStringLiteral("CanPlay")), QVariant(true));
    EXPECT_EQ(player.value(QStringLiteral("CanPause")), QVariant(true));
    EXPECT_EQ(player.value(QStringLiteral("CanSeek")), QVariant(true));
    EXPECT_EQ(player.value(QStringLiteral("CanControl")), QVariant(true));
    EXPECT_EQ(player.value(QStringLiteral("CanGoNext")), QVariant(false)) << "a voice note does not skip";
    EXPECT_EQ(player.value(QStringLiteral("CanGoPrevious")), QVariant(false));

    const QVariantMap metadata = rig.metadata();
    QStringList keys = metadata.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"mpris:length", "mpris:trackid", "xesam:artist", "xesam:title"}));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Anna"));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{"Voice message"});
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:length")).metaType(), QMetaType::fromType<qlonglong>());
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:length")).toLongLong(), 60'000'000);
    const QVariant track = metadata.value(QStringLiteral("mpris:trackid"));
    ASSERT_EQ(track.metaType(), QMetaType::fromType<QDBusObjectPath>());
    EXPECT_EQ(track.value<QDBusObjectPath>().path(), rig.media->trackId());
    EXPECT_FALSE(rig.media->trackId().startsWith(QStringLiteral("/org/mpris"))) << "those paths are reserved by the MPRIS interface";

    // The position runs on at the entry's speed: 1.5 s + 2 s x 1.5.
    rig.clock->advance(2s);
    const QVariant position = rig.property(kMprisPlayerIface, QStringLiteral("Position"));
    EXPECT_EQ(position.metaType(), QMetaType::fromType<qlonglong>());
    EXPECT_EQ(position.toLongLong(), 4'500'000);

    // Nothing shown: stopped, and nothing to tell.
    rig.media->clear();
    EXPECT_EQ(rig.property(kMprisPlayerIface, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    EXPECT_TRUE(rig.metadata().isEmpty());
    EXPECT_EQ(rig.property(kMprisPlayerIface, QStringLiteral("CanPlay")), QVariant(false));
}

TEST(MprisSystemMediaTest, AHiddenEntryTellsNoPerformer) {
    MprisRig rig;
    ASSERT_TRUE(rig.bus.running());
    NowPlaying hidden = mprisVoiceEntry();
    hidden.title = QStringLiteral("Voice message");
    hidden.artist.clear();
    ASSERT_TRUE(rig.showOnBus(hidden));
    const QVariantMap metadata = rig.metadata();
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Voice message"));
    EXPECT_TRUE(metadata.value(QStringLiteral("xesam:artist")).toStringList().isEmpty());
}

TEST(MprisSystemMediaTest, PropertiesWriteNothing) {
    MprisRig rig;
    ASSERT_TRUE(rig.bus.running());
    ASSERT_TRUE(rig.showOnBus(mprisVoiceEntry()));
    const QDBusMessage reply = rig.call(kDBusProperties, QStringLiteral("Set"),
                                        {kMprisPlayerIface, QStringLiteral("Rate"), QVariant::fromValue(QDBusVariant(2.0))});
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_DOUBLE_EQ(rig.property(kMprisPlayerIface, QStringLiteral("Rate")).toDouble(), 1.5);
    EXPECT_EQ(rig.call(kDBusProperties, QStringLiteral("Get"), {QStringLiteral("org.example.Other"), QStringLiteral("X")}).type(),
              QDBusMessage::ErrorMessage);
}

TEST(MprisSystemMediaTest, MethodsBecomeCommandsWhereTheEntryAllowsThem) {
    using Kind = MediaCommand::Kind;
    struct Case {
        const char* name;
        NowPlaying entry;
        const char* method;
        std::function<QVariantList(const QString& track)> args;
        std::optional<MediaCommand> expected;
    };
    NowPlaying noLength = mprisTrackEntry();
    noLength.duration.reset();
    const auto none = [](const QString&) { return QVariantList(); };
    const std::vector<Case> cases = {
        {"play", mprisVoiceEntry(), "Play", none, MediaCommand::of(Kind::play)},
        {"pause", mprisVoiceEntry(), "Pause", none, MediaCommand::of(Kind::pause)},
        {"play or pause", mprisVoiceEntry(), "PlayPause", none, MediaCommand::of(Kind::playPause)},
        {"stop", mprisVoiceEntry(), "Stop", none, MediaCommand::of(Kind::stop)},
        {"next track", mprisTrackEntry(), "Next", none, MediaCommand::of(Kind::next)},
        {"previous track", mprisTrackEntry(), "Previous", none, MediaCommand::of(Kind::previous)},
        {"next of a voice note", mprisVoiceEntry(), "Next", none, std::nullopt},
        {"seek", mprisVoiceEntry(), "Seek", [](const QString&) { return QVariantList{QVariant::fromValue<qlonglong>(-5'000'000)}; },
         MediaCommand::seekBy(-5s)},
        {"seek without a length", noLength, "Seek",
         [](const QString&) { return QVariantList{QVariant::fromValue<qlonglong>(5'000'000)}; }, std::nullopt},
        {"set position", mprisTrackEntry(), "SetPosition",
         [](const QString& track) {
             return QVariantList{QVariant::fromValue(QDBusObjectPath(track)), QVariant::fromValue<qlonglong>(10'000'000)};
         },
         MediaCommand::seekTo(10s)},
        {"set position of another track", mprisTrackEntry(), "SetPosition",
         [](const QString&) {
             return QVariantList{QVariant::fromValue(QDBusObjectPath(QStringLiteral("/com/vantor/chat/track/999"))),
                                 QVariant::fromValue<qlonglong>(10'000'000)};
         },
         std::nullopt},
    };
    MprisRig rig;
    ASSERT_TRUE(rig.bus.running());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rig.showOnBus(c.entry));
        rig.commands.clear();
        const QDBusMessage reply = rig.call(kMprisPlayerIface, QString::fromLatin1(c.method), c.args(rig.media->trackId()));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (c.expected) {
            ASSERT_EQ(rig.commands.size(), 1u);
            EXPECT_EQ(rig.commands[0], *c.expected);
        } else {
            EXPECT_TRUE(rig.commands.empty());
        }
    }
    // With nothing shown the keys do nothing.
    rig.media->clear();
    rig.commands.clear();
    rig.call(kMprisPlayerIface, QStringLiteral("PlayPause"));
    EXPECT_TRUE(rig.commands.empty());
    // A seek of the wrong form is refused.
    rig.media->show(mprisVoiceEntry());
    EXPECT_EQ(rig.call(kMprisPlayerIface, QStringLiteral("Seek"), {QStringLiteral("far")}).type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(rig.commands.empty());
}

TEST(MprisSystemMediaTest, ChangesAreSignalledAndAJumpIsSeeked) {
    MprisRig rig;
    ASSERT_TRUE(rig.bus.running());
    test::BusSignals changes(rig.client, MprisSystemMedia::kPath, kDBusProperties, QStringLiteral("PropertiesChanged"));
    test::BusSignals seeks(rig.client, MprisSystemMedia::kPath, kMprisPlayerIface, QStringLiteral("Seeked"));
    NowPlaying entry = mprisVoiceEntry();
    ASSERT_TRUE(rig.showOnBus(entry));
    rig.pump();
    EXPECT_TRUE(changes.received.empty()) << "a widget reads everything when the name appears";

    entry.playing = false;
    rig.media->show(entry);
    ASSERT_TRUE(test::sleepUntil([&] { return !changes.received.empty(); }));
    const QVariantList args = changes.received.back().arguments();
    ASSERT_EQ(args.size(), 3);
    EXPECT_EQ(args.at(0).toString(), kMprisPlayerIface);
    const QVariantMap changed = qdbus_cast<QVariantMap>(args.at(1));
    EXPECT_EQ(changed.keys(), QStringList{"PlaybackStatus"}) << "only what changed";
    EXPECT_EQ(changed.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
    EXPECT_TRUE(seeks.received.empty());

    entry.position = 30s;
    rig.media->show(entry);
    ASSERT_TRUE(test::sleepUntil([&] { return !seeks.received.empty(); }));
    EXPECT_EQ(seeks.received.back().arguments().at(0).toLongLong(), 30'000'000);

    // Another track is a new track id, not a jump.
    const QString first = rig.media->trackId();
    changes.received.clear();
    rig.media->show(mprisTrackEntry());
    ASSERT_TRUE(test::sleepUntil([&] { return !changes.received.empty(); }));
    EXPECT_NE(rig.media->trackId(), first);
    EXPECT_EQ(seeks.received.size(), 1u);
}

TEST(MprisSystemMediaTest, DbusSendReadsTheNameAndSendsAKey) {
    MprisRig rig;
    ASSERT_TRUE(rig.bus.running());
    ASSERT_TRUE(rig.showOnBus(mprisTrackEntry()));
    // dbus-send waits for the binding, which answers on this thread.
    const auto send = [&](QStringList args) {
        QProcess process;
        process.start(QStringLiteral("dbus-send"),
                      QStringList{QStringLiteral("--bus=") + rig.bus.address(), QStringLiteral("--print-reply"),
                                  QStringLiteral("--dest=") + rig.media->busName(), MprisSystemMedia::kPath} +
                          args);
        if (!process.waitForStarted(5000)) return QString();
        test::sleepUntil([&] { return process.state() == QProcess::NotRunning; });
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    EXPECT_TRUE(send({QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("string:org.mpris.MediaPlayer2"),
                      QStringLiteral("string:Identity")})
                    .contains(QStringLiteral("Tolm by Vantor")));
    send({QStringLiteral("org.mpris.MediaPlayer2.Player.Next")});
    ASSERT_EQ(rig.commands.size(), 1u);
    EXPECT_EQ(rig.commands[0], MediaCommand::of(MediaCommand::Kind::next));
}

TEST(NowPlayingTest, TextFormEqualityAndHash) {
    const struct {
        NowPlaying entry;
        const char* text;
    } cases[] = {
        {mprisVoiceEntry(), "NowPlaying(Anna, Voice message, playing at 0:00:01.500000 of 0:01:00.000000, x1.5)"},
        {mprisTrackEntry(), "NowPlaying(Song.mp3, Boris, playing at 0:00:00.000000 of 0:03:20.000000, x1.0, skips)"},
        {NowPlaying{QStringLiteral("Music"), QString(), false, 3725s + 5us, std::nullopt, 2.0, true},
         "NowPlaying(Music, , paused at 1:02:05.000005 of null, x2.0, skips)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.entry.toString().toStdString(), c.text);
    NowPlaying moved = mprisVoiceEntry();
    EXPECT_EQ(moved, mprisVoiceEntry());
    EXPECT_EQ(qHash(moved), qHash(mprisVoiceEntry()));
    EXPECT_EQ(std::hash<NowPlaying>()(moved), qHash(moved));
    moved.position += 1us;
    EXPECT_NE(moved, mprisVoiceEntry());
    EXPECT_NE(qHash(moved), qHash(mprisVoiceEntry()));
}

TEST(NoSystemMediaTest, ShowsNothingAndSendsNothing) {
    NoSystemMedia none;
    int heard = 0;
    Subscription s = none.commands().listen([&](const MediaCommand&) { ++heard; });
    none.show(mprisVoiceEntry());
    none.clear();
    EXPECT_EQ(heard, 0);
}

} // namespace
} // namespace tolm
