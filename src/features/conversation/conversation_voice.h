#pragma once
// Voice notes and music in an open chat: the rows show the one playback of
// the app, taps on a play disc, the speed label and a music seek bar reach
// the playback controller, and the chat lends it its messages so that a
// note that ends hands over to the next one. The seek bar of the track that
// plays follows a finger dragged along it and seeks where it is let go.

#include "base/clock.h"
#include "base/feed.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/models.h"
#include "features/chat/row_target.h"
#include "features/media/voice_playback.h"
#include "features/media/voice_transcriptions.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tolm {

class SettingsController;

namespace bubble {
class BubbleListView;
}

class ConversationVoice final : public QObject {
public:
    // The app's one playback, the voice speed of the settings and the
    // transcripts, as the screen hands them down.
    struct Uses {
        std::shared_ptr<VoicePlaybackController> playback;
        Watched<std::optional<VoicePlayback>> playing;
        Watched<double> voiceSpeed;
        std::shared_ptr<SettingsController> settings;  // the speed label changes the speed there
        std::shared_ptr<Transcriptions> transcriptions;
        Watched<std::map<QString, TranscriptState>> transcripts;
        std::shared_ptr<SoundOwner> sound;
    };

    // messages: the chat's shown messages, newest first; errors are shown
    // over the list.
    ConversationVoice(bubble::BubbleListView& list, Uses uses, QString chatId,
                      std::function<const MessageList*()> messages, std::shared_ptr<Clock> clock,
                      QObject* parent = nullptr);
    ~ConversationVoice() override;

    // A tap on a row part: true when it was a voice or music one, a speed
    // label or a transcribe button.
    bool tap(const bubble::RowTarget& target, const ChatMessagePtr& message);
    // Whether the chat service gives transcriptions: the transcribe buttons
    // of voice notes and round videos show only then.
    void setTranscribing(bool transcribing);

    // Where a running drag of a seek bar stands, 0..1; none without one.
    std::optional<double> dragged() const { return drag_ ? drag_->value : std::nullopt; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SeekDrag {
        QString eventId;
        std::optional<std::chrono::milliseconds> attachmentLength;
        double barLeft = 0, barWidth = 0;  // in the viewport
        QPointF pressedAt;
        std::optional<double> value;  // set once the finger moved sideways
    };
    void seekTo(const QString& eventId, std::optional<std::chrono::milliseconds> attachmentLength, double fraction);
    void cancelDrag();

    void push();
    void spinWhileLoading();
    QCoro::Task<void> guarded(QCoro::Task<void> action);

    bubble::BubbleListView& list_;
    Uses uses_;
    QString chatId_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<VoicePlaybackController> controller_;
    std::shared_ptr<Transcriptions> transcriptions_;
    bool transcribing_ = false;
    std::unique_ptr<TimerHandle> spinner_;
    std::optional<SeekDrag> drag_;
    Subscription lending_;
    Subscription playbackSub_;
    Subscription speedSub_;
    Subscription transcriptSub_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
