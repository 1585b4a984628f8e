#pragma once
// One sound at a time from messages: the playback of voice notes and music
// files that every voice and music body shows, the record of who owns the
// sound, the music play modes, and the speed helpers.
//
// When a voice note ends the chat's next newer voice note plays; music goes
// through a queue of the chat's music files, oldest first. The messages of a
// chat are known while a screen that shows it lends them (watchChat).

#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/chat_exception.h"
#include "data/models.h"

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace tolm {

class VoicePlayer;
class AttachmentDownloads;

// The playback of one file.
struct VoicePlayback {
    QString eventId;
    QString chatId;
    QString title;   // music: the file's name; voice: empty
    QString sender;  // the sender's display name
    bool music = false;
    bool playing = false;
    bool loading = false;                // the file is on its way to the player
    std::optional<double> progress;      // 0..1 while loading, when the download tells it
    std::chrono::microseconds position{0};
    std::optional<std::chrono::microseconds> duration;  // as the player reports it

    bool operator==(const VoicePlayback&) const = default;
    VoicePlayback withPlaying(bool value) const;
    VoicePlayback withPosition(std::chrono::microseconds value) const;
    VoicePlayback withProgress(std::optional<double> value) const;
    VoicePlayback withDuration(std::optional<std::chrono::microseconds> value) const;
};

// One entry of the music queue.
struct PlayTrack {
    QString eventId;
    QString title;
    QString sender;
    std::optional<std::chrono::milliseconds> duration;

    bool operator==(const PlayTrack&) const = default;
};

enum class PlayRepeat { none, all, one };

struct PlayModes {
    PlayRepeat repeat = PlayRepeat::none;
    bool shuffle = false;
    double musicSpeed = 1.0;

    bool operator==(const PlayModes&) const = default;
};

// Speeds: rounded to one decimal for the player ("1", "1.5"), the label
// ("1.5X"), whether a speed counts as normal, and the speed button's cycle
// 1, 1.5, 2 (from any speed: the step after the first one not below it
// less 0.1; above 2.1 back to 1).
double playerSpeed(double speed);
QString speedNumber(double speed);
QString voiceSpeedLabel(double speed);
bool isPlainSpeed(double speed);
double nextSpeed(double speed);

// A chat's messages are newest first. The music queue, oldest first, of the
// sent audio files; the sent voice note or round video after a message.
std::vector<PlayTrack> musicTracks(const MessageList& messages);
ChatMessagePtr nextVoiceAfter(const MessageList& messages, const QString& eventId);

// Who owns the sound: the event id of the note, track or round video that
// is audible. A new claim displaces the owner, who falls silent.
class SoundOwner final : public Notifier<std::optional<QString>> {
public:
    void claim(const QString& eventId, bool ear = true);
    void release(const QString& eventId);
    // A chat screen closed: the owner is no longer listened to at the ear.
    void leftChat();
    bool forEar() const { return state().has_value() && ear_; }

private:
    bool ear_ = false;
};

class PlayModesController final : public Notifier<PlayModes> {
public:
    PlayModes setRepeat(PlayRepeat repeat);
    PlayModes nextRepeat();
    PlayModes setShuffle(bool shuffle);
    PlayModes setMusicSpeed(double speed);
};

// A start that failed for want of a sound output on this computer: a chat
// failure like any other to those who only tell it, with its own reason
// for those who word it.
class NoSoundOutputFailure : public ChatException {
public:
    explicit NoSoundOutputFailure(QString detail) : ChatException(ChatError::unknown, std::move(detail)) {}
};

class VoicePlaybackController final : public Notifier<std::optional<VoicePlayback>> {
public:
    // The message's file as a local path; a ChatException when it cannot
    // be had. progress gets fractions 0..1 while it downloads.
    using Fetch = std::function<QCoro::Task<QString>(QString chatId, QString eventId,
                                                     std::function<void(double)> progress)>;
    struct Parts {
        std::shared_ptr<VoicePlayer> player;
        Fetch fetch;
        std::shared_ptr<SoundOwner> sound;
        std::function<double()> voiceSpeed;  // the settings' voice speed
        std::function<PlayModes()> modes;
    };
    explicit VoicePlaybackController(Parts parts);
    ~VoicePlaybackController() override;
    VoicePlaybackController(const VoicePlaybackController&) = delete;
    VoicePlaybackController& operator=(const VoicePlaybackController&) = delete;

    // A screen lends a chat's messages (newest first) while it shows them;
    // the lending ends with the subscription.
    [[nodiscard]] Subscription watchChat(const QString& chatId, std::function<const MessageList*()> messages);
    // A screen whose messages are no Matrix events (a post's comments) lends
    // how the files of the ids it answers are had, while it shows them; the
    // lending ends with the subscription. The newest lender is asked first.
    [[nodiscard]] Subscription lendFetch(std::function<bool(const QString& eventId)> answers, Fetch fetch);

    // Starts the message (silencing any other sound), or pauses or resumes
    // it when it is the current one; nothing while its file is on its way.
    // A file that cannot be had or played ends the playback with a
    // ChatException (NoSoundOutputFailure without a sound output).
    QCoro::Task<void> toggle(QString chatId, QString eventId, bool music = false);
    QCoro::Task<void> playTrack(QString eventId);
    // Only the current, loaded file.
    QCoro::Task<void> seek(QString eventId, std::chrono::microseconds position);
    QCoro::Task<void> stop();
    QCoro::Task<void> next();
    QCoro::Task<void> previous();
    // After a voice note or round video ended: starts the next one; true
    // when a voice note was started.
    bool playAfter(const QString& chatId, const QString& eventId);
    const std::vector<PlayTrack>& tracks() const { return queue_; }

    // What the registry tells: a new owner of the sound, a new voice or
    // music speed, shuffle switched.
    void ownerChanged(const std::optional<QString>& owner);
    void voiceSpeedChanged(double speed);
    void musicSpeedChanged(double speed);
    void shuffleChanged();

private:
    bool isCurrent(const QString& eventId) const { return state() && state()->eventId == eventId; }
    const MessageList* messagesOf(const QString& chatId) const;
    QCoro::Task<void> start(QString chatId, QString eventId, bool music);
    QCoro::Task<void> tell(double speed);
    QCoro::Task<void> startSong(QString eventId);
    QCoro::Task<void> replay(QString path);
    void done();
    void ended();
    void songEnded();
    std::vector<std::size_t> order(const QString& eventId);
    std::optional<QString> neighbour(const QString& eventId, int step, bool wrap);

    Parts parts_;
    std::vector<PlayTrack> queue_;
    std::optional<std::vector<std::size_t>> order_;
    std::optional<QString> path_;
    std::optional<QString> queueChat_;
    double lastSpeed_ = 1.0;
    std::mt19937 random_{std::random_device{}()};
    std::map<QString, std::vector<std::shared_ptr<std::function<const MessageList*()>>>> chats_;
    struct LentFetch {
        std::function<bool(const QString&)> answers;
        Fetch fetch;
    };
    std::vector<std::shared_ptr<LentFetch>> lentFetches_;
    Subscription positionSub_;
    Subscription durationSub_;
    Subscription endSub_;
    TaskScope tasks_;  // last: cancelled first
};

extern const NotifierProvider<SoundOwner> soundOwnerProvider;
extern const NotifierProvider<PlayModesController> playModesProvider;
// Over the voice player and the attachment downloads; made again with them.
extern const NotifierProvider<VoicePlaybackController> voicePlaybackProvider;

// The file of a message through the attachment downloads, which share one
// download per message with every other view.
QCoro::Task<QString> fetchThroughDownloads(std::shared_ptr<AttachmentDownloads> downloads, QString chatId,
                                           QString eventId, std::function<void(double)> progress);

} // namespace tolm
