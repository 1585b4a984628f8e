/*
 * Fills message lists with sample videos, round videos and voice notes, and builds a viewer over a
 * make-believe player. In the lists, a row and its state are tied together only by the message id:
 * the fill functions add the messages, then install callbacks that look up progress, playback,
 * frames or transcripts by that id. The viewer gets its message from VideoSampleChat and its
 * playback from SampleVideoEngine, and the event loop runs until a frame has arrived. No clip is
 * decoded anywhere, since sampleVideoFrame paints every picture.
 */
#pragma once
// Video messages in the rows (a video waiting for its download, one
// downloading with the ring in its pill, one playing muted in place, one
// being sent; round videos with their play button, loading ring and
// progress ring), and the viewer playing a video.

#include "bubble_samples.h"
#include "viewer_samples.h"

#include "features/media/video_playback.h"
#include "features/media/viewer_video.h"

#include <QTimer>

namespace tolm::screens {

// A frame of a sample clip: a sky over a meadow with a kite.
inline QImage sampleVideoFrame(QSize size) {
    // A zero or negative side would give a null image that cannot be painted on, so each side is
    // at least 2: 0x0 becomes 2x2 and 1x300 becomes 2x300.
    QImage image(size.expandedTo(QSize(2, 2)), QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor(0x4a, 0x8f, 0xd4));
    sky.setColorAt(0.6, QColor(0xa9, 0xd6, 0xf5));
    // A stop this close to the one before makes a hard horizon instead of a blend. In a frame 720
    // high it lies at 432.
    sky.setColorAt(0.6001, QColor(0x5c, 0x9e, 0x3c));
    sky.setColorAt(1, QColor(0x3c, 0x6e, 0x26));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe5, 0x3e, 0x3e));
    // The kite is placed by fractions of the frame but sized by the height alone, so it keeps its
    // shape at any aspect ratio. At 1280x720 its centre is (870.4, 216) and k is 64.8, so it
    // reaches from y 151.2 down to 306.72.
    const QPointF kite(image.width() * 0.68, image.height() * 0.3);
    const double k = image.height() * 0.09;
    const QPointF diamond[] = {kite + QPointF(0, -k), kite + QPointF(k * 0.7, 0), kite + QPointF(0, k * 1.4),
                               kite + QPointF(-k * 0.7, 0)};
    painter.drawPolygon(diamond, 4);
    // Painting ends before the image is handed out, so no painter is still active on it.
    painter.end();
    return image;
}

// Starts from samplePhoto and overwrites what makes it a clip, so it relies on samplePhoto having
// set the attachment. Round videos are 480x480 and 17 seconds long; other kinds, voice included,
// get 1280x720 and 42 seconds. Voice callers therefore replace the duration and clear the
// thumbnail afterwards.
inline ChatMessage sampleVideo(const QString& id, bool mine, QTime time, MessageKind kind = MessageKind::video) {
    ChatMessage m = samplePhoto(mine, kind == MessageKind::roundVideo ? 480 : 1280, kind == MessageKind::roundVideo ? 480 : 720, time);
    m.id = id;
    m.kind = kind;
    m.attachment->name = QStringLiteral("clip.mp4");
    m.attachment->mimeType = QStringLiteral("video/mp4");
    m.attachment->size = 24 * 1024 * 1024;
    // The player states in this file repeat these two lengths by hand; change them together, or a
    // row and its player will disagree.
    m.attachment->duration = std::chrono::milliseconds(kind == MessageKind::roundVideo ? 17000 : 42000);
    m.attachment->hasThumbnail = true;
    return m;
}

// Rows come first, then the callbacks that describe them. An id without a branch in a callback,
// such as $video-idle, gets the default answer, so a misspelt id fails silently and just shows a
// plain row.
inline void fillVideos(bubble::BubbleListView& list) {
    using bubble::RunFlags;
    list.addDate(QStringLiteral("8 March"));
    // Messages of the other side carry all three flags, while own messages use the default
    // RunFlags; the other lists here do the same.
    list.addMessage({sampleVideo(QStringLiteral("$video-idle"), false, QTime(10, 1))}, RunFlags{true, true, true});
    list.addMessage({sampleVideo(QStringLiteral("$video-loading"), false, QTime(10, 2))}, RunFlags{true, true, true});
    list.addMessage({sampleVideo(QStringLiteral("$video-playing"), true, QTime(10, 3))}, RunFlags{});
    ChatMessage sending = sampleVideo(QStringLiteral("$video-sending"), true, QTime(10, 4));
    sending.status = MessageStatus::sending;
    // The upload carries its progress in the message itself, so its id does not appear in the
    // callbacks below. The total repeats the attachment size set in sampleVideo.
    sending.progress = UploadProgress{0.3, 24 * 1024 * 1024};
    list.addMessage({sending}, RunFlags{});
    list.addMessage({sampleVideo(QStringLiteral("$round-button"), false, QTime(10, 5), MessageKind::roundVideo)},
                    RunFlags{true, true, true});
    list.addMessage({sampleVideo(QStringLiteral("$round-loading"), false, QTime(10, 6), MessageKind::roundVideo)},
                    RunFlags{true, true, true});
    list.addMessage({sampleVideo(QStringLiteral("$round-loud"), true, QTime(10, 7), MessageKind::roundVideo)},
                    RunFlags{});

    bubble::MediaStates states;
    // Fractions from 0 to 1. No value means that nothing is being downloaded for that row.
    states.progress = [](const QString& id) -> std::optional<double> {
        if (id == u"$video-loading") return 0.35;
        if (id == u"$round-loading") return 0.6;
        return std::nullopt;
    };
    states.video = [](const QString& id) {
        bubble::VideoRowState s;
        // Prepared on each call but stored in s only for the two playing rows; the others leave
        // s.player unset.
        bubble::InlineVideo playing;
        playing.ready = true;
        playing.playing = true;
        if (id == u"$video-playing") {
            s.onDevice = true;
            // 12.4 of 42 seconds, so about 30 percent of the clip has played.
            playing.position = std::chrono::milliseconds(12400);
            playing.duration = std::chrono::milliseconds(42000);
            s.player = playing;
        } else if (id == u"$round-button") {
            s.asking = true;
        } else if (id == u"$round-loading") {
            // The ring needs both answers: loading here and the 0.6 for the same id in
            // states.progress.
            s.loading = true;
        } else if (id == u"$round-loud") {
            s.onDevice = true;
            playing.loud = true;
            playing.position = std::chrono::milliseconds(6000);
            playing.duration = std::chrono::milliseconds(17000);
            s.player = playing;
        }
        return s;
    };
    // Only the two rows that have a player get a frame, painted anew at the size asked for.
    states.frames = [](const QString& id, QSize size) -> std::optional<QImage> {
        if (id == u"$video-playing" || id == u"$round-loud") return sampleVideoFrame(size);
        return std::nullopt;
    };
    list.setMediaStates(std::move(states));
}

// A video on the device playing at 0:06 of 0:17, with or without sound.
inline bubble::VideoRowState playingOnDevice(bool loud) {
    bubble::VideoRowState s;
    s.onDevice = true;
    bubble::InlineVideo playing;
    playing.ready = true;
    playing.playing = true;
    // Sound is the one thing that varies; the position is the same for each row that uses this
    // state.
    playing.loud = loud;
    playing.position = std::chrono::milliseconds(6000);
    playing.duration = std::chrono::milliseconds(17000);
    s.player = playing;
    return s;
}

// Round videos with their transcriptions: one playing with sound at 1.5X
// with its transcript open, one whose words are still coming (the button's
// running outline over the partial text), one not transcribed yet; and a
// voice note with its transcript open.
inline void fillRounds(bubble::BubbleListView& list) {
    using bubble::RunFlags;
    list.addDate(QStringLiteral("8 March"));
    list.addMessage({sampleVideo(QStringLiteral("$round-open"), true, QTime(10, 7), MessageKind::roundVideo)}, RunFlags{});
    list.addMessage({sampleVideo(QStringLiteral("$round-coming"), false, QTime(10, 8), MessageKind::roundVideo)},
                    RunFlags{true, true, true});
    list.addMessage({sampleVideo(QStringLiteral("$round-closed"), false, QTime(10, 9), MessageKind::roundVideo)},
                    RunFlags{true, true, true});
    // sampleVideo gives a voice message the thumbnail and length of a video, so both are replaced
    // here.
    ChatMessage note = sampleVideo(QStringLiteral("$voice-open"), true, QTime(10, 10), MessageKind::voice);
    note.attachment->hasThumbnail = false;
    note.attachment->duration = std::chrono::milliseconds(6000);
    note.attachment->waveform = {80, 300, 560, 800, 1000, 700, 400, 900, 1020, 600, 240, 480, 860, 950, 520, 300};
    list.addMessage({note}, RunFlags{});
    bubble::MediaStates states;
    // Every id gets a playing state and just $round-open has sound, so the other two round videos
    // play muted.
    states.video = [](const QString& id) { return playingOnDevice(id == u"$round-open"); };
    states.frames = [](const QString&, QSize size) -> std::optional<QImage> { return sampleVideoFrame(size); };
    list.setMediaStates(std::move(states));
    bubble::VoiceStates voice;
    voice.voiceSpeed = 1.5;
    voice.transcribe = true;
    voice.transcribeSpin = 0.3;
    // The second field is true while words are still coming and the last one once the text is
    // final, so in these entries they are opposites. $round-closed has no entry and gets no
    // transcript.
    voice.transcripts = [](const QString& id) -> std::optional<TranscriptState> {
        if (id == u"$round-open")
            return TranscriptState{true, false, QStringLiteral("We made it to the top, the view is amazing! "
                                                               "Wish you were here."), true};
        if (id == u"$round-coming") return TranscriptState{true, true, QStringLiteral("Look at the lake down"), false};
        if (id == u"$voice-open") return TranscriptState{true, false, QStringLiteral("Bring the big tent, please"), true};
        return std::nullopt;
    };
    list.setVoiceStates(std::move(voice));
}

// Voice notes of the other side and transcripts under them: the words still
// coming (the running outline over the partial text), the whole text, and a
// final transcript without words.
inline void fillTranscripts(bubble::BubbleListView& list) {
    using bubble::RunFlags;
    list.addDate(QStringLiteral("8 March"));
    // Makes a 40 second note of the other side; the three notes differ only in id and time.
    auto note = [](const char* id, QTime at) {
        ChatMessage m = sampleVideo(QString::fromLatin1(id), false, at, MessageKind::voice);
        m.attachment->hasThumbnail = false;
        m.attachment->duration = std::chrono::milliseconds(40000);
        m.attachment->waveform = {120, 400, 760, 980, 640, 300, 820, 1000, 540, 260, 700, 900, 480, 200, 600, 840};
        return m;
    };
    list.addMessage({note("$voice-coming", QTime(10, 11))}, RunFlags{true, true, true});
    list.addMessage({note("$voice-done", QTime(10, 12))}, RunFlags{true, true, true});
    list.addMessage({note("$voice-silent", QTime(10, 13))}, RunFlags{true, true, true});
    bubble::VoiceStates voice;
    voice.transcribe = true;
    voice.transcribeSpin = 0.6;
    // This list sets no media states, so the transcripts alone tell the rows apart.
    voice.transcripts = [](const QString& id) -> std::optional<TranscriptState> {
        if (id == u"$voice-coming")
            return TranscriptState{true, true, QStringLiteral("Hi! Here is the plan for the weekend trip:"), false};
        if (id == u"$voice-done")
            return TranscriptState{true, false, QStringLiteral("Hi! Here is the plan for the weekend trip: we leave on "
                                                               "Saturday at nine, bring warm clothes."), true};
        // An entry is still returned here, because no value would mean that the note has not been
        // transcribed.
        if (id == u"$voice-silent") return TranscriptState{true, false, QString(), true};
        return std::nullopt;
    };
    list.setVoiceStates(std::move(voice));
}

// A round video grown to the phone's width while it plays with sound, over
// one that plays muted at its small size.
inline void fillGrownRound(bubble::BubbleListView& list) {
    using bubble::RunFlags;
    list.addDate(QStringLiteral("8 March"));
    list.addMessage({sampleVideo(QStringLiteral("$round-muted"), false, QTime(10, 6), MessageKind::roundVideo)},
                    RunFlags{true, true, true});
    list.addMessage({sampleVideo(QStringLiteral("$round-grown"), true, QTime(10, 7), MessageKind::roundVideo)},
                    RunFlags{});
    bubble::MediaStates states;
    states.video = [](const QString& id) { return playingOnDevice(id == u"$round-grown"); };
    // 1.0 is fully grown and 0.0 the small size. The id has to match the one that gets sound
    // above, as the grown video is the loud one.
    states.roundGrowth = [](const QString& id) { return id == u"$round-grown" ? 1.0 : 0.0; };
    states.frames = [](const QString&, QSize size) -> std::optional<QImage> { return sampleVideoFrame(size); };
    list.setMediaStates(std::move(states));
}

// An engine whose player opens at once with a frame of the sample clip,
// paused a third of the way in.
class SampleVideoEngine final : public VideoEngine {
public:
    // Its constructor schedules everything the viewer will hear from it: a report, a frame and a
    // second report. Later calls change the stored report at most and send nothing.
    class Player final : public VideoEnginePlayer {
    public:
        explicit Player(VideoEngineRequest request) : request_(std::move(request)) {
            report_.initialised = true;
            report_.duration = std::chrono::milliseconds(42000);
            report_.position = std::chrono::milliseconds(14000);
            // Matches the size of the frame sent below; keep the two equal.
            report_.size = QSizeF(1280, 720);
            // Told a turn later, as a real engine does.
            QTimer::singleShot(0, &guard_, [this] {
                request_.onReport(report_);
                request_.onFrame(sampleVideoFrame(QSize(1280, 720)));
                // The viewer opens with play set, so play() may have run before this turn and the
                // first report may say playing. Clearing the flag and reporting again leaves the
                // player paused in either case.
                report_.playing = false;
                request_.onReport(report_);
            });
        }
        // Only recorded: without a report the viewer is not told, so the picture stays as it was.
        void play() override { report_.playing = true; }
        void pause() override { report_.playing = false; }
        void seek(std::chrono::milliseconds) override {}
        void setVolume(double) override {}
        void setLooping(bool) override {}
        void setSpeed(double) override {}
        void setAudioTrack(bool) override {}

    private:
        VideoEngineRequest request_;
        VideoPlayerReport report_;
        // Declared last and so destroyed first, which cancels a pending call while request_ and
        // report_ still exist. As a QObject member it also keeps the player from being copied or
        // moved, which the captured this relies on.
        QObject guard_;
    };
    std::unique_ptr<VideoEnginePlayer> create(VideoEngineRequest request) override {
        return std::make_unique<Player>(std::move(request));
    }
};

// A chat with one message. The feed is filled in the constructor, before anyone can ask for it;
// feed_ is already set then, because member initialisers run before the constructor body.
class VideoSampleChat final : public NotBuiltTimeline, public NotBuiltMedia, public NotBuiltChatService {
public:
    VideoSampleChat() {
        Answers answers;
        answers.timeline = this;
        answers.media = this;
        answerWith(answers);
        auto m = std::make_shared<ChatMessage>(sampleVideo(QStringLiteral("$video"), false, QTime(18, 42)));
        m->senderId = QStringLiteral("@maria:vantor.chat");
        m->senderName = QStringLiteral("Maria Lopez");
        // sampleVideo takes just a time of day, so the full date is set here to keep it fixed.
        m->time = QDateTime(QDate(2026, 3, 5), QTime(18, 42));
        m->text = QStringLiteral("The kite finally flew");
        feed_->emit(MessageList{m});
    }
    // The chat id is ignored: every chat gets the same feed.
    std::shared_ptr<MessageListFeed> watchMessages(QString) override { return feed_; }
    QCoro::Task<std::optional<QByteArray>> loadImage(QString, QString, bool, bool) override { co_return std::nullopt; }
    // SampleVideoEngine paints its own frames and never opens this path.
    QCoro::Task<QString> downloadAttachment(QString, QString, ProgressCallback) override {
        co_return QStringLiteral("/nonexistent/sample-clip.mp4");
    }

private:
    std::shared_ptr<MessageListFeed> feed_ = std::make_shared<MessageListFeed>(messageKey);
};

// The viewer playing the video of a message, paused with its controls.
inline QWidget* videoViewerSample(QWidget* parent, QSize size) {
    auto* page = new QWidget(parent);
    page->resize(size);
    ImageViewerUses uses;
    uses.groups = ViewerGroups::of(std::make_shared<VideoSampleChat>());
    uses.playback = std::make_shared<DeviceVideoPlayback>(PlayerAudio::volumeOnly, std::make_shared<PlayerSlots>(),
                                                          std::make_shared<SampleVideoEngine>());
    ImageViewerOpen open;
    open.chatId = QStringLiteral("!trip:vantor.chat");
    // Must equal the id that VideoSampleChat gives its message, or the viewer is asked for an
    // event the feed does not hold.
    open.eventId = QStringLiteral("$video");
    open.onAction = [](ViewerAction, QString) {};
    open.play = true;
    auto* viewer = new ImageViewerScreen(uses, open, page);
    QElapsedTimer waited;
    waited.start();
    // The frame arrives from a timer, so the event loop has to run here. The tests go from left to
    // right, and each pointer is checked before it is used. After 5 seconds the loop gives up and
    // the page is returned as it stands, so a missing frame cannot hang the run.
    while ((!viewer->video() || !viewer->video()->controller() || viewer->video()->frame().isNull() ||
            viewer->fading()) &&
           waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return page;
}

} // namespace tolm::screens
