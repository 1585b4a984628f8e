#include "platform/mpris_system_media.h"

#include "base/worker.h"
#include "platform/session_bus.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>

#include <algorithm>

namespace tolm {

const QString MprisSystemMedia::kBaseName = QStringLiteral("org.mpris.MediaPlayer2.tolm");
const QString MprisSystemMedia::kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString MprisSystemMedia::kIdentity = QStringLiteral("Tolm by Vantor");

namespace {

using std::chrono::microseconds;

const QString kMprisRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kMprisPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kMprisPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// Paths under /org/mpris are reserved by the MPRIS interface itself.
const QString kMprisTrackPrefix = QStringLiteral("/com/vantor/chat/track/");

// The two interfaces; QtDBus adds the standard ones around them.
const char kMprisIntrospection[] = R"(  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek">
      <arg direction="in" name="Offset" type="x"/>
    </method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/>
      <arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri">
      <arg direction="in" name="Uri" type="s"/>
    </method>
    <signal name="Seeked">
      <arg name="Position" type="x"/>
    </signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
)";

bool sameTrack(const NowPlaying& a, const NowPlaying& b) {
    return a.title == b.title && a.artist == b.artist && a.skips == b.skips;
}

} // namespace

// The object at kPath: answers property reads and turns method calls into
// commands. QtDBus delivers its messages on the thread it lives on, the UI
// thread.
class MprisSystemMedia::BusObject final : public QDBusVirtualObject {
public:
    explicit BusObject(MprisSystemMedia& owner) : owner_(owner) {}

    QString introspect(const QString&) const override { return QString::fromLatin1(kMprisIntrospection); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        QDBusConnection bus = connection;
        if (message.interface() == kMprisPropertiesInterface) return properties(message, bus);
        const QString& member = message.member();
        const bool player = message.interface() == kMprisPlayerInterface;
        const bool root = message.interface() == kMprisRootInterface;
        const bool any = message.interface().isEmpty();
        if (root || any) {
            if (member == QLatin1String("Raise")) {
                bus.send(message.createReply());
                if (owner_.options_.raise) owner_.options_.raise();
                return true;
            }
            if (member == QLatin1String("Quit")) {
                bus.send(message.createReply());  // CanQuit is false: no effect
                return true;
            }
            if (root) return unknown(message, bus);
        }
        if (!player && !any) return false;
        using Kind = MediaCommand::Kind;
        static const std::pair<const char*, Kind> plain[] = {
            {"Play", Kind::play},   {"Pause", Kind::pause}, {"PlayPause", Kind::playPause},
            {"Stop", Kind::stop},   {"Next", Kind::next},   {"Previous", Kind::previous},
        };
        for (const auto& [name, kind] : plain)
            if (member == QLatin1String(name)) {
                bus.send(message.createReply());
                owner_.command(MediaCommand::of(kind));
                return true;
            }
        const QVariantList args = message.arguments();
        if (member == QLatin1String("Seek")) {
            if (message.signature() != QLatin1String("x")) return invalid(message, bus);
            bus.send(message.createReply());
            owner_.command(MediaCommand::seekBy(microseconds(args.at(0).toLongLong())));
            return true;
        }
        if (member == QLatin1String("SetPosition")) {
            if (message.signature() != QLatin1String("ox")) return invalid(message, bus);
            const QString track = qvariant_cast<QDBusObjectPath>(args.at(0)).path();
            bus.send(message.createReply());
            // A position for a track that is no longer shown is dropped.
            if (!track.isEmpty() && track == owner_.trackId())
                owner_.command(MediaCommand::seekTo(microseconds(args.at(1).toLongLong())));
            return true;
        }
        if (member == QLatin1String("OpenUri")) {
            bus.send(message.createErrorReply(QDBusError::NotSupported, QStringLiteral("No address can be opened")));
            return true;
        }
        return any ? false : unknown(message, bus);
    }

private:
    bool properties(const QDBusMessage& message, QDBusConnection& bus) const {
        const QVariantList args = message.arguments();
        const auto of = [this](const QString& interface) -> std::optional<QVariantMap> {
            if (interface == kMprisRootInterface) return owner_.rootProperties();
            if (interface == kMprisPlayerInterface) return owner_.playerProperties();
            return std::nullopt;
        };
        if (message.member() == QLatin1String("Get") && message.signature() == QLatin1String("ss")) {
            const auto all = of(args.at(0).toString());
            if (!all) return error(message, bus, QDBusError::UnknownInterface);
            const auto found = all->constFind(args.at(1).toString());
            if (found == all->constEnd()) return error(message, bus, QDBusError::UnknownProperty);
            bus.send(message.createReply(QVariant::fromValue(QDBusVariant(*found))));
            return true;
        }
        if (message.member() == QLatin1String("GetAll") && message.signature() == QLatin1String("s")) {
            const auto all = of(args.at(0).toString());
            if (!all) return error(message, bus, QDBusError::UnknownInterface);
            bus.send(message.createReply(*all));
            return true;
        }
        if (message.member() == QLatin1String("Set")) return error(message, bus, QDBusError::PropertyReadOnly);
        return unknown(message, bus);
    }
    static bool error(const QDBusMessage& message, QDBusConnection& bus, QDBusError::ErrorType type) {
        bus.send(message.createErrorReply(type, message.member()));
        return true;
    }
    static bool invalid(const QDBusMessage& message, QDBusConnection& bus) {
        return error(message, bus, QDBusError::InvalidArgs);
    }
    static bool unknown(const QDBusMessage& message, QDBusConnection& bus) {
        return error(message, bus, QDBusError::UnknownMethod);
    }

    MprisSystemMedia& owner_;
};

MprisSystemMedia::MprisSystemMedia(Options options)
    : options_(std::move(options)),
      clock_(options_.clock ? options_.clock : SystemClock::shared()),
      object_(std::make_unique<BusObject>(*this)) {}

MprisSystemMedia::~MprisSystemMedia() {
    // The bus job ends first; what it registered goes with the object.
    connector_.reset();
    if (opened_->bus) {
        if (!opened_->name.isEmpty()) opened_->bus->unregisterService(opened_->name);
        opened_->bus->unregisterObject(kPath);
    }
}

void MprisSystemMedia::show(const NowPlaying& entry) {
    const bool newTrack = !entry_ || !sameTrack(*entry_, entry);
    // The same track in the same state at another place: the position jumped.
    const bool jumped = entry_ && entry_->position != entry.position && entry.withPosition(entry_->position) == *entry_;
    if (newTrack) ++track_;
    entry_ = entry;
    shownAt_ = clock_->now();
    if (!started_) {
        started_ = true;
        tasks_.spawn(connecting());
    }
    publish();
    if (jumped) seeked();
}

void MprisSystemMedia::clear() {
    if (!entry_) return;
    entry_.reset();
    publish();
}

QCoro::Task<bool> MprisSystemMedia::ready() {
    if (!started_) co_return false;
    const Completion<bool> tried = tried_;
    auto waiting = tried.wait();
    const bool held = co_await std::move(waiting);
    co_return held;
}

QCoro::Task<void> MprisSystemMedia::connecting() {
    connector_ = std::make_unique<Worker>(QStringLiteral("mpris-bus"));
    const QString instance =
        kBaseName + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
    // Connecting and asking for a name wait on the bus daemon: off the UI thread.
    auto opening = connector_->run([connect = options_.connect, object = object_.get(), opened = opened_, instance] {
        QDBusConnection bus = connect ? connect() : sessionBusIfAny();
        if (!bus.isConnected()) return;
        if (!bus.registerVirtualObject(kPath, object, QDBusConnection::SingleNode)) return;
        opened->bus = bus;
        // A second copy of the app (or another user of the name) keeps it:
        // this one takes its own instance name, as MPRIS allows.
        for (const QString& name : {kBaseName, instance})
            if (bus.registerService(name)) {
                opened->name = name;
                return;
            }
    });
    try {
        co_await tasks_.run(std::move(opening));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // No bus: the controls stay without the app.
    }
    name_ = opened_->name;
    // A name-less registration is of no use to anyone.
    if (name_.isEmpty() && opened_->bus) {
        opened_->bus->unregisterObject(kPath);
        opened_->bus.reset();
    }
    published_ = announced();
    tried_.complete(!name_.isEmpty());
}

QString MprisSystemMedia::trackId() const {
    if (!entry_) return {};
    return kMprisTrackPrefix + QString::number(track_);
}

microseconds MprisSystemMedia::position() const {
    if (!entry_) return microseconds(0);
    microseconds at = entry_->positionAfter(std::chrono::milliseconds(shownAt_.msecsTo(clock_->now())));
    if (entry_->duration) at = std::min(at, *entry_->duration);
    return std::max(at, microseconds(0));
}

QVariantMap MprisSystemMedia::rootProperties() const {
    QVariantMap out{
        {QStringLiteral("CanQuit"), false},
        {QStringLiteral("CanRaise"), bool(options_.raise)},
        {QStringLiteral("HasTrackList"), false},
        {QStringLiteral("Identity"), kIdentity},
        {QStringLiteral("SupportedUriSchemes"), QStringList()},
        {QStringLiteral("SupportedMimeTypes"), QStringList()},
    };
    if (!options_.desktopEntry.isEmpty()) out.insert(QStringLiteral("DesktopEntry"), options_.desktopEntry);
    return out;
}

QVariantMap MprisSystemMedia::announced() const {
    QVariantMap metadata;
    if (entry_) {
        // Only what the controls show: never a message, chat or account id.
        metadata.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId())));
        metadata.insert(QStringLiteral("xesam:title"), entry_->title);
        metadata.insert(QStringLiteral("xesam:artist"),
                        entry_->artist.isEmpty() ? QStringList() : QStringList{entry_->artist});
        if (entry_->duration)
            metadata.insert(QStringLiteral("mpris:length"), QVariant::fromValue<qlonglong>(entry_->duration->count()));
    }
    const bool shown = entry_.has_value();
    const QString status = !shown               ? QStringLiteral("Stopped")
                           : entry_->playing    ? QStringLiteral("Playing")
                                                : QStringLiteral("Paused");
    const double rate = shown ? std::clamp(entry_->speed, kMinimumRate, kMaximumRate) : 1.0;
    return {
        {QStringLiteral("PlaybackStatus"), status},
        {QStringLiteral("Rate"), rate},
        {QStringLiteral("Metadata"), metadata},
        {QStringLiteral("Volume"), 1.0},
        {QStringLiteral("MinimumRate"), kMinimumRate},
        {QStringLiteral("MaximumRate"), kMaximumRate},
        {QStringLiteral("CanGoNext"), shown && entry_->skips},
        {QStringLiteral("CanGoPrevious"), shown && entry_->skips},
        {QStringLiteral("CanPlay"), shown},
        {QStringLiteral("CanPause"), shown},
        {QStringLiteral("CanSeek"), shown && entry_->duration.has_value()},
        {QStringLiteral("CanControl"), true},
    };
}

QVariantMap MprisSystemMedia::playerProperties() const {
    QVariantMap out = announced();
    out.insert(QStringLiteral("Position"), QVariant::fromValue<qlonglong>(position().count()));
    return out;
}

void MprisSystemMedia::publish() {
    if (name_.isEmpty() || !opened_->bus) return;
    const QVariantMap now = announced();
    QVariantMap changed;
    for (auto it = now.constBegin(); it != now.constEnd(); ++it)
        if (published_.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    published_ = now;
    if (changed.isEmpty()) return;
    auto signal = QDBusMessage::createSignal(kPath, kMprisPropertiesInterface, QStringLiteral("PropertiesChanged"));
    signal << kMprisPlayerInterface << changed << QStringList();
    opened_->bus->send(signal);
}

void MprisSystemMedia::seeked() {
    if (name_.isEmpty() || !opened_->bus) return;
    auto signal = QDBusMessage::createSignal(kPath, kMprisPlayerInterface, QStringLiteral("Seeked"));
    signal << QVariant::fromValue<qlonglong>(position().count());
    opened_->bus->send(signal);
}

void MprisSystemMedia::command(const MediaCommand& command) {
    // With nothing shown the controls offer nothing; next and previous only
    // where the entry skips, seeking only where its length is known.
    if (!entry_) return;
    using Kind = MediaCommand::Kind;
    if ((command.kind == Kind::next || command.kind == Kind::previous) && !entry_->skips) return;
    if ((command.kind == Kind::seekBy || command.kind == Kind::seekTo) && !entry_->duration) return;
    commands_.emit(command);
}

} // namespace tolm
