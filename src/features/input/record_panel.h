#pragma once
// The composer bar's recording: watches the microphone button (a hold of
// 150 ms records), lays the recording line over the field and, in the touch
// style, the floating controls and the round camera over the window. The
// bar decides what a finished recording becomes.

#include "features/input/record_controller.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;

namespace tolm {

class AnimationTicker;
class RecordControls;
class RecordedPreview;
class RecordingIndicator;
class RecordSlide;
class RecordStatus;
class RoundCameraView;

// Whether to discard a locked recording: true only for "Discard" (keys
// "record-continue" and "record-discard").
QCoro::Task<bool> askDiscardRecording(QWidget* parent, bool round);

class RecordPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHold{150};

    // bar: the input bar, whose box a desktop release must land in to send;
    // mic: the button watched. Both outlive the panel (they are its parents
    // or siblings). uses: what the recording reads.
    RecordPanel(QWidget* bar, QAbstractButton* mic, RecordUses uses, QWidget* parent);
    ~RecordPanel() override;

    // Made on first use with the recorders of its uses.
    RecordController& controller();
    bool hasController() const { return controller_ != nullptr; }
    // A recording is under way or leaving: the line covers the field.
    bool showing() const;
    // Leaving the chat waits while a recording is under way; a locked one
    // that runs asks whether to discard it (one question at a time).
    bool holdsLeave();

    std::function<void(VoiceRecording)> onVoice;
    // Set before the first use: only then round videos are offered.
    std::function<void(RoundRecording)> onRound;
    // What showing() answers changed.
    std::function<void()> onShowingChanged;

    RecordControls* controls() const;
    RoundCameraView* camera() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void changed();
    void motionChanged();
    void overlay(bool shown);
    void placeOverlay();
    void held();
    QCoro::Task<void> askDiscard();

    QWidget* bar_;
    QPointer<QAbstractButton> mic_;  // a sibling: it may go first
    // Only compared: the button's own destructor still sends it events, when
    // it is no longer a button.
    const QObject* micObject_ = nullptr;
    RecordUses uses_;
    std::shared_ptr<Recorders> recorders_;
    std::shared_ptr<RecordVideoMode> mode_;
    std::shared_ptr<AnimationTicker> ticker_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<RecordController> controller_;
    RecordingIndicator* indicator_ = nullptr;
    RecordStatus* status_ = nullptr;
    RecordSlide* slide_ = nullptr;
    RecordedPreview* preview_ = nullptr;
    QPointer<RecordControls> controls_;
    QPointer<RoundCameraView> camera_;
    std::unique_ptr<TimerHandle> hold_;
    QPoint pressAt_;
    bool held_ = false;
    bool wasShowing_ = false;
    bool askingDiscard_ = false;
    TaskScope tasks_;
};

} // namespace tolm
