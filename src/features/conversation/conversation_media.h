#pragma once
// What reaches an open chat's rows from the media layer: GIFs that play
// while their rows are in view (their files fetched or found on this
// device, or waiting for a tap), animated stickers unpacked off the UI
// thread into the shared Lottie library, and the rings of downloads in
// flight and of files being opened. Everything stops while the chat is not
// on screen in the window the user works in, and follows the media policy
// (power saving turns GIF autoplay and sticker motion off there).
//
// A message of one plain emoji asks the service's animated-emoji set for
// its animation once per emoji; a Lottie one is unpacked like a sticker and
// its row shows it, played once. A tap on an Instagram reel the bridge has
// not fetched yet asks the bridge to fetch it.
//
// Videos and round videos in view find their files on this device or fetch
// them by themselves under the auto-download rules, then play muted and
// looping in place while autoplay is on; the video pill starts or cancels a
// download, and a tap on a round video plays it once with sound (one sound
// at a time), after which it goes back to its muted loop or play button.

#include "base/clock.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "base/worker.h"
#include "data/models.h"
#include "features/chat/message_row.h"
#include "features/media/media_policy.h"
#include "features/media/message_pictures.h"
#include "features/media/video_playback.h"
#include "features/media/voice_playback.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tolm {

class AnimatedEmojiSource;
class AnimationBudget;
class AttachmentDownloads;
class ByteCache;
class GifMovies;
class LottieLibrary;
class MediaOps;
class SoundOwner;

namespace bubble {
class BubbleListView;
}

class ConversationMedia : public QObject {
    Q_OBJECT
public:
    struct Uses {
        MediaOps* media = nullptr;
        std::shared_ptr<AttachmentDownloads> downloads;  // none: GIFs only from this device, no rings
        std::shared_ptr<ByteCache> stickers;             // none: stickers stay still
        std::shared_ptr<LottieLibrary> library;
        std::shared_ptr<AnimationBudget> budget;
        std::shared_ptr<AnimatedEmojiSource> animatedEmoji;  // none: every emoji stays text
        // The shown message of an event id, or none.
        std::function<ChatMessagePtr(const QString& eventId)> find;
        int maxGifs = 8;  // GIFs playing at once
        // Where videos and clips play; none: they keep their stills.
        std::shared_ptr<VideoPlayback> playback;
        std::shared_ptr<SoundOwner> sound;  // one sound at a time; none: not claimed
        // A round video that played with sound ended: what follows it plays.
        std::function<void(const QString& eventId)> playAfter;
        // The voice speed a round video with sound plays at.
        std::function<double()> voiceSpeed;
        // The voice note or round video that follows a message, or none.
        std::function<ChatMessagePtr(const QString& eventId)> nextAfter;
        // The growth of a round video's circle moves on it.
        std::shared_ptr<Clock> clock = SystemClock::shared();
        // A picture's wait for a tap, and its load on one: an unfetched
        // reel's still comes before the reel. None: stills load by themselves.
        std::function<PictureWait(const QString& eventId)> pictureWait;
        std::function<void(const QString& eventId)> loadPicture;
    };

    ConversationMedia(bubble::BubbleListView& list, QString chatId, Uses uses, MediaPolicy policy,
                      QObject* parent = nullptr);
    ~ConversationMedia() override;

    void setPolicy(const MediaPolicy& policy);
    const MediaPolicy& policy() const { return policy_; }
    // The chat is on screen in the active window; otherwise nothing moves.
    void setWatching(bool watching);
    bool watching() const { return watching_; }
    // The rows changed: what came into view may start.
    void refresh();
    // A row left the view: an automatic download for it stops.
    void released(const QString& eventId);

    // A tap on a GIF: true when it waited for one (it now loads and plays).
    bool askGif(const QString& eventId);
    bool gifAsking(const QString& eventId) const;
    // The local file a GIF plays from, once known.
    std::optional<QString> gifPath(const QString& eventId) const;

    // A file being fetched to be opened: the ring in its disc.
    void setFileProgress(const QString& eventId, std::optional<double> fraction);
    // Its fraction while one is in flight (0 until the first report).
    std::optional<double> progress(const QString& eventId) const;

    // The unpacked animation of a sticker message, once it is.
    std::optional<QByteArray> stickerAnimation(const QString& eventId);
    bool stickerFailed(const QString& eventId) const { return stickerFailed_.count(eventId) > 0; }
    // The unpacked animation of a single emoji, once it is; the first ask
    // looks it up.
    std::optional<QByteArray> emojiAnimation(const QString& emoji);
    // The service's answer for a single emoji that is a still picture,
    // decoded, once it is.
    std::optional<QImage> emojiStill(const QString& emoji) const;

    // A tap on an Instagram reel the bridge has not fetched: true when it
    // took it (the fetch is asked for, unless one runs).
    bool tapReel(const QString& eventId);
    bool reelFetching(const QString& eventId) const { return reelFetching_.count(eventId) > 0; }

    // A tap on a video bubble's part: true when the pill's button took it
    // (a download starts or stops); otherwise the viewer opens.
    bool tapVideo(const QString& eventId, const QString& part);
    // A tap on a round video: plays it with sound, pauses or resumes it, or
    // starts its download; false when it is no round video.
    bool tapRound(const QString& eventId);
    // The one that owns the sound now changed.
    void soundOwnerChanged(const std::optional<QString>& owner);
    // The voice speed changed: a round video with sound follows it.
    void voiceSpeedChanged(double speed);
    // A round video with sound goes back to silence (the app was locked).
    void silence() { backToSilence(false); }
    // The voice playback changed: a voice note of this chat that played to
    // its end hands over to a round video that follows it.
    void voicePlaybackChanged(const std::optional<VoicePlayback>& playback);
    // A round video asked to play with sound after what came before it.
    void startFromPlaylist(const QString& eventId);
    // The round video playing with sound, if any.
    const QString& loudRound() const { return loudId_; }
    VideoController* loudController() const { return loud_.get(); }
    // How a video or round video stands now, as its row draws it.
    bubble::VideoRowState videoState(const QString& eventId) const;

    GifMovies& movies() { return *movies_; }
    // The states the rows are drawn with now.
    bubble::MediaStates states() const;

private:
    void push();
    void placeAll();
    std::optional<QString> gifFile(const QString& eventId);
    void startGif(const QString& eventId, bool asked);
    QCoro::Task<void> nextTurn();
    QCoro::Task<void> downloadGif(QString eventId, bool asked);
    QCoro::Task<std::optional<QString>> cachedFile(QString eventId);
    QCoro::Task<void> findGif(QString eventId);
    bool stickerMoving(const QString& eventId);
    std::optional<QString> videoFile(const QString& eventId, const ChatMessage& message);
    std::optional<QString> roundFile(const QString& eventId, const ChatMessage& message);
    bool videoPlaysInline(const QString& eventId, const ChatMessage& message) const;
    void bringVideo(const QString& eventId, const ChatMessage& message);
    QCoro::Task<void> findVideo(QString eventId, bool round);
    QCoro::Task<void> loadVideo(QString eventId, bool asked, bool round);
    void playLoud(const QString& eventId);
    void closeLoud();
    void backToSilence(bool ended);
    QCoro::Task<void> silenceLater();
    std::optional<QImage> loudFrame(QSize size);
    std::optional<QByteArray> stickerBytes(const QString& eventId);
    // The circle of the round video with sound grows, the others shrink back.
    void aimGrowth();
    void growthFrame();
    QCoro::Task<void> loadSticker(QString eventId);
    bool emojiMoving(const QString& emoji);
    QCoro::Task<void> loadEmoji(QString emoji);
    QCoro::Task<std::optional<QByteArray>> unpackOffThread(QByteArray packed);
    QCoro::Task<std::optional<QImage>> decodeOffThread(QByteArray bytes);
    QCoro::Task<void> fetchReel(QString eventId);

    bubble::BubbleListView& list_;
    QString chatId_;
    Uses uses_;
    MediaPolicy policy_;
    bool watching_ = true;
    std::unique_ptr<GifMovies> movies_;
    std::map<QString, QString> gifPaths_;
    std::set<QString> gifResolving_;
    std::set<QString> gifAsking_;   // not on this device, and it does not load by itself
    std::set<QString> gifAsked_;    // the user tapped it
    std::set<QString> gifSettled_;  // its download failed: the still stays
    std::set<QString> gifShown_;    // counted as shown in the downloads registry
    std::map<QString, double> fileProgress_;
    std::set<QString> videoMissing_;    // looked up: not on this device
    std::set<QString> videoCancelled_;  // the user cancelled it from the pill
    std::set<QString> videoAuto_;       // an automatic download was asked for
    std::set<QString> roundBegun_;
    std::set<QString> roundButton_;     // the play button shows
    std::set<QString> roundLoading_;
    std::set<QString> roundSoundPending_;  // plays with sound once its download ends
    std::optional<VoicePlayback> lastVoice_;
    QString loudId_;
    std::unique_ptr<VideoController> loud_;
    Subscription loudStates_;
    Subscription loudFrames_;
    QImage loudCover_;
    bool loudCoverFresh_ = false;
    std::map<QString, bubble::RoundGrowth> growth_;  // circles grown or on their way
    std::unique_ptr<TimerHandle> growthTimer_;
    std::set<QString> stickerLoading_;
    std::set<QString> stickerFailed_;
    std::set<QString> stickerStill_;  // a picture or a video sticker: nothing to unpack
    std::set<QString> emojiLoading_;
    std::set<QString> emojiMissing_;  // no animation of it, or none that plays here
    std::map<QString, QImage> emojiStills_;  // answers that are pictures, by the emoji
    std::set<QString> reelFetching_;
    Subscription downloadsWatch_;
    std::unique_ptr<Worker> unpacker_;  // made at the first animation to unpack
    TaskScope tasks_;                   // last: cancelled first
};

} // namespace tolm
