/*
 * Turns mouse events on the microphone button into calls on a recording controller, whose hooks
 * come back here to pick the visible line and to make or delete the floating overlay. The
 * controller, its recorders and clock, and the stacked pages are built together on first use, so
 * code that can run earlier checks for null. The overlay widgets are children of the window rather
 * than of the panel, so guarded pointers hold them and the panel deletes them itself. Discard
 * questions and camera flips run in the panel's task scope.
 */
#include "features/input/record_panel.h"

#include "base/clock.h"
#include "features/input/record_controls.h"
#include "features/media/media_formats.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/dialogs.h"
#include "widgets/power_saving.h"
#include "widgets/scaled_size.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStackedLayout>

namespace tolm {

// Not a coroutine itself: the dialog is built during the call and the task from openAndWait is
// passed on. Any ending other than accept yields false, so the recording goes on.
QCoro::Task<bool> askDiscardRecording(QWidget* parent, bool round) {
    const AppLocalizations l10n = AppLocalizations::of(parent);
    auto* dialog = new ThemedDialog(parent);
    dialog->setObjectName(QStringLiteral("record-discard-dialog"));
    dialog->setTitle(l10n.text(round ? "recordDiscardVideoTitle" : "recordDiscardVoiceTitle"));
    auto* body = new QLabel(l10n.text(round ? "recordDiscardVideoText" : "recordDiscardVoiceText"));
    body->setWordWrap(true);
    dialog->setContent(body);
    auto* keep = new DialogButton(l10n.text("recordDiscardContinue"), false, dialog);
    keep->setObjectName(QStringLiteral("record-continue"));
    auto* discard = new DialogButton(l10n.text("recordDiscardAction"), true, dialog);
    discard->setObjectName(QStringLiteral("record-discard"));
    dialog->addAction(keep);
    dialog->addAction(discard);
    QObject::connect(keep, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(discard, &QPushButton::clicked, dialog, &QDialog::accept);
    return openAndWait(dialog, [](ThemedDialog& d) { return d.result() == QDialog::Accepted; });
}

RecordPanel::RecordPanel(QWidget* bar, QAbstractButton* mic, RecordUses uses, QWidget* parent)
    : QWidget(parent), bar_(bar), mic_(mic), micObject_(mic), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("record-bar"));
    mic_->installEventFilter(this);
    hide();
}

// The window owns the overlay widgets, so they would outlive the panel and keep callbacks into it.
// If the window has already deleted them, the guarded pointers are null and delete does nothing.
RecordPanel::~RecordPanel() {
    if (mic_) mic_->removeEventFilter(this);
    delete controls_;
    delete camera_;
}

// True means the caller must stay, even when no question is opened, as with a recording that is
// not locked. Asking again while the dialog is open only returns true.
bool RecordPanel::holdsLeave() {
    if (!controller_ || controller_->phase() == RecordingPhase::idle) return false;
    if (controller_->locked() && controller_->phase() == RecordingPhase::running && !askingDiscard_)
        tasks_.spawn(askDiscard());
    return true;
}

QCoro::Task<void> RecordPanel::askDiscard() {
    askingDiscard_ = true;
    auto asking = askDiscardRecording(this, controller_->round());
    const bool discard = co_await std::move(asking);
    askingDiscard_ = false;
    // The recording may have ended while the dialog was open, so the phase is checked again after
    // the wait.
    if (discard && controller_->phase() != RecordingPhase::idle) controller_->endRecording(false);
}

// The recorders, mode and ticker go to the controller by reference. The shared pointers here keep
// them alive, and being declared before controller_ they are destroyed after it.
RecordController& RecordPanel::controller() {
    if (controller_) return *controller_;
    // Read once, when the input first records.
    recorders_ = uses_.recorders ? uses_.recorders() : nullptr;
    // An unset factory and one that returns null both lead to the device recorders.
    if (!recorders_) {
        LevelForms forms{[](double dbfs) { return amplitudeLevel(dbfs); },
                         [](const std::vector<double>& levels) { return waveformSamples(levels); }};
        recorders_ = std::make_shared<Recorders>(makeDeviceVoiceRecorder(std::move(forms)), makeDeviceRoundRecorder());
    }
    mode_ = uses_.mode ? uses_.mode : std::make_shared<RecordVideoMode>();
    ticker_ = uses_.ticker ? uses_.ticker : AnimationTicker::system();
    clock_ = uses_.clock ? uses_.clock : SystemClock::shared();

    RecordController::Hooks hooks;
    hooks.onVoice = [this](VoiceRecording recording) {
        if (onVoice) onVoice(std::move(recording));
    };
    // Tested once, while the hooks are built: a handler set later is not noticed. The inner test
    // covers one cleared afterwards.
    if (onRound)
        hooks.onRound = [this](RoundRecording recording) {
            if (onRound) onRound(std::move(recording));
        };
    // The snack host has no action button; this system never refuses the
    // microphone, so the settings action has nothing to open.
    hooks.say = [this](QString text, std::optional<SayAction>) { showSnack(this, text); };
    hooks.changed = [this] { changed(); };
    hooks.overlay = [this](bool shown) { overlay(shown); };
    hooks.text = [this](const char* key) { return AppLocalizations::of(this).text(key); };
    const bool desktop = Theme::of(this).desktop;
    controller_ = std::make_unique<RecordController>(*recorders_, *mode_, *ticker_, clock_, desktop, std::move(hooks));
    controller_->motion().onChanged = [this] { motionChanged(); };

    // The pages need the controller's motion, so they come after it. changed() casts this layout
    // back to QStackedLayout.
    auto* stack = new QStackedLayout(this);
    stack->setStackingMode(QStackedLayout::StackOne);
    indicator_ = new RecordingIndicator(this);
    auto* line = new QWidget(this);
    line->setObjectName(QStringLiteral("recording-indicator"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    status_ = new RecordStatus(controller_->motion(), line);
    slide_ = new RecordSlide(controller_->motion(), line);
    slide_->onCancel = [this] { controller_->endRecording(false); };
    row->addWidget(status_);
    row->addWidget(slide_, 1);
    preview_ = new RecordedPreview(this);
    preview_->onDelete = [this] { controller_->endRecording(false); };
    stack->addWidget(indicator_);
    stack->addWidget(line);
    stack->addWidget(preview_);
    return *controller_;
}

RecordControls* RecordPanel::controls() const { return controls_; }
RoundCameraView* RecordPanel::camera() const { return camera_; }

// Stays true after the phase turns idle for as long as the controller is still leaving, so the
// line does not vanish early.
bool RecordPanel::showing() const {
    return controller_ && (controller_->phase() != RecordingPhase::idle || controller_->leaving());
}

void RecordPanel::held() {
    held_ = true;
    RecordController& c = controller();
    // For example, a window 720 px wide at interface scale 2 gives the motion a width of 360.
    const QWidget* screen = window();
    // The motion works in app pixels.
    c.setScreen(screen ? screen->width() / interfaceScaleOf(this) : 360, PowerSavingScope::chatMotionOf(this));
    c.startRecording();
}

// Falls through to the base class after each case, so the button still gets its own events. A
// release after 100 ms finds hold_ set and counts as a tap; one after 200 ms finds held_ set and
// ends the press.
bool RecordPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != micObject_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        pressAt_ = mouse->globalPosition().toPoint();
        held_ = false;
        // clock_ is filled by controller(), so the first press builds everything before the timer
        // can start.
        if (!clock_) controller();
        hold_ = clock_->startTimer(kHold, [this] {
            // Cleared first, since a set hold_ tells the release that the press was still short.
            hold_.reset();
            held();
        });
        break;
    }
    case QEvent::MouseMove:
        // The offset runs from the press point in app pixels: 90 px to the left at scale 1.5
        // arrives as -60.
        if (held_ && controller_)
            controller_->micMoved(QPointF(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - pressAt_) /
                                  interfaceScaleOf(this));
        break;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        if (hold_) {
            hold_.reset();
            RecordController& c = controller();
            // While paused the button sends the recording.
            if (c.paused() && c.phase() == RecordingPhase::running)
                c.endRecording(true);
            else
                c.tapped();
            break;
        }
        // Neither a pending nor a running hold: the press was taken away earlier, so this release
        // means nothing.
        if (!held_ || !controller_) break;
        held_ = false;
        if (controller_->desktop()) {
            // A bar without a laid-out box takes the release as inside.
            const QRect box(bar_->mapToGlobal(QPoint(0, 0)), bar_->size());
            const bool inside = bar_->size().isEmpty() || box.contains(mouse->globalPosition().toPoint());
            controller_->endRecording(inside);
        } else {
            controller_->pressEnded();
        }
        break;
    }
    // Dropping the timer keeps a recording from starting after the button has gone. Clearing held_
    // makes a late release do nothing.
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
        // The hold was taken away.
        hold_.reset();
        if (held_ && controller_) {
            held_ = false;
            controller_->pressCancelled();
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// Brings all widgets in line with the controller's state. It can be called at any time, also
// before the controller is stored, when it does nothing.
void RecordPanel::changed() {
    if (!controller_) return;
    RecordController& c = *controller_;
    auto* stack = static_cast<QStackedLayout*>(layout());
    // The desktop style keeps its indicator even while paused; the preview belongs to the touch
    // style.
    if (c.desktop()) {
        indicator_->setElapsed(std::chrono::seconds(c.seconds()));
        stack->setCurrentWidget(indicator_);
    } else if (c.paused() && !c.leaving()) {
        const auto elapsed = std::chrono::milliseconds(std::int64_t(c.motion().elapsed));
        preview_->setRecording(c.previewWaveform(), formatDuration(elapsed));
        stack->setCurrentWidget(preview_);
    } else {
        slide_->setState(c.locked(), c.slideHintGone());
        stack->setCurrentWidget(status_->parentWidget());
    }
    if (controls_) controls_->setState(c.locked(), c.paused(), c.offersSend());
    if (camera_) {
        camera_->setStartedAt(c.roundStartedAt());
        camera_->setLeaving(c.leaving() || c.phase() == RecordingPhase::idle);
    }
    const bool now = showing();
    setVisible(now);
    // Only a flip is reported. The new value is stored before the callback, so a nested call does
    // not report it twice.
    if (now != wasShowing_) {
        wasShowing_ = now;
        if (onShowingChanged) onShowingChanged();
    }
}

// Connected before the lines are made, hence the null checks. The controls are placed again on
// each motion change, so they follow the button when the layout moves.
void RecordPanel::motionChanged() {
    if (status_) status_->update();
    if (slide_) slide_->motionChanged();
    if (controls_) {
        placeOverlay();
        controls_->motionChanged();
    }
}

// Hiding deletes the widgets, which nulls the guarded pointers, so the next showing builds new
// ones. A repeated showing makes only what is missing.
void RecordPanel::overlay(bool shown) {
    if (!shown) {
        delete controls_;
        delete camera_;
        return;
    }
    QWidget* screen = window();
    if (!controls_) {
        controls_ = new RecordControls(controller_->motion(), screen);
        controls_->onSend = [this] { controller_->endRecording(true); };
        controls_->onPause = [this] { controller_->pauseRecording(); };
        controls_->onResume = [this] { controller_->resumeRecording(); };
        controls_->onShown = [this] { placeOverlay(); };
    }
    if (controller_->round() && !camera_) {
        camera_ = new RoundCameraView(
            *ticker_, clock_,
            [this]() -> std::optional<int> {
                // Without a laid-out bar its top edge means nothing, so no position is given.
                if (bar_->size().isEmpty()) return std::nullopt;
                return bar_->mapTo(window(), QPoint(0, 0)).y();
            },
            controller_->motion().animate, screen);
        camera_->onFlip = [this] { tasks_.spawn(recorders_->round().flip()); };
        camera_->show();
    }
    // New controls have not seen an earlier changed(), so they get the state before they appear.
    // Raising them last puts them above the camera, a sibling in the same window.
    controls_->setState(controller_->locked(), controller_->paused(), controller_->offersSend());
    placeOverlay();
    controls_->show();
    controls_->raise();
}

void RecordPanel::placeOverlay() {
    if (!controls_) return;
    // Puts the box's centre point on the button's centre. At scale 1.5 the point (48, 200) becomes
    // (72, 300), so a button centred at (700, 900) puts the box's corner at (628, 600).
    const QPoint centre = mic_->mapTo(window(), mic_->rect().center());
    controls_->move(centre - (RecordControlsPainter::kCentre * interfaceScaleOf(controls_)).toPoint());
}

} // namespace tolm
