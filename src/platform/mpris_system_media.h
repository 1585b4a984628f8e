#pragma once
// The system media controls of Linux desktops: the MPRIS interfaces
// (org.mpris.MediaPlayer2 and its Player) on the session bus, which media
// keys, sound menus and desktop widgets drive. The bus is reached only on
// the first entry shown, off the UI thread; without a session bus every
// call quietly does nothing.
//
// The bus sees nothing but the entry's title, performer and times: the
// track id is a counter of the run, never a message or chat id.

#include "base/clock.h"
#include "base/completion.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "platform/system_media.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class Worker;

class MprisSystemMedia final : public SystemMedia {
public:
    struct Options {
        // The bus, opened once off the UI thread; none: the session bus when one is announced.
        std::function<QDBusConnection()> connect;
        std::shared_ptr<Clock> clock;
        // The app's desktop entry without ".desktop"; empty: none told.
        QString desktopEntry;
        // Brings the app's window to the front; none: the controls cannot raise it.
        std::function<void()> raise;
    };

    static const QString kBaseName;  // "org.mpris.MediaPlayer2.tolm"
    static const QString kPath;      // "/org/mpris/MediaPlayer2"
    static const QString kIdentity;  // "Tolm by Vantor"
    // Rates the controls may read (the voice and music speeds lie in it).
    static constexpr double kMinimumRate = 0.2;
    static constexpr double kMaximumRate = 2.5;

    explicit MprisSystemMedia(Options options);
    ~MprisSystemMedia() override;
    MprisSystemMedia(const MprisSystemMedia&) = delete;
    MprisSystemMedia& operator=(const MprisSystemMedia&) = delete;

    void show(const NowPlaying& entry) override;
    void clear() override;
    EventStream<MediaCommand>& commands() override { return commands_; }

    // Completes once the bus was tried after the first entry: true when the
    // name is held. Before any entry it completes with false at once.
    QCoro::Task<bool> ready();
    // The name held on the bus; empty while none is held.
    const QString& busName() const { return name_; }

    // What the bus reads: the root and the Player interface's properties.
    QVariantMap rootProperties() const;
    QVariantMap playerProperties() const;
    // The shown entry's position now (its position plus the time since it
    // was shown times its speed while it plays, at most its duration).
    std::chrono::microseconds position() const;
    // The object path of the shown track; empty while nothing is shown.
    QString trackId() const;

private:
    class BusObject;
    friend class BusObject;

    QCoro::Task<void> connecting();
    // The Player properties that PropertiesChanged tells (all but Position).
    QVariantMap announced() const;
    void publish();
    void seeked();
    void command(const MediaCommand& command);

    // What the bus job reached: written on the job's thread, read once it ended.
    struct Opened {
        std::optional<QDBusConnection> bus;
        QString name;
    };

    Options options_;
    std::shared_ptr<Clock> clock_;
    std::optional<NowPlaying> entry_;
    QDateTime shownAt_;
    quint64 track_ = 0;  // counts the tracks shown in this run
    QVariantMap published_;
    bool started_ = false;
    QString name_;
    std::shared_ptr<Opened> opened_ = std::make_shared<Opened>();
    Completion<bool> tried_;
    std::unique_ptr<BusObject> object_;
    EventStream<MediaCommand> commands_;
    // Last but the scope: its thread ends before the members it uses.
    std::unique_ptr<Worker> connector_;
    TaskScope tasks_;
};

} // namespace tolm
