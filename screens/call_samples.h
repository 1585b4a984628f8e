/*
 * Shows the call screen and the call bar in set states without a real call. sampleCall builds an
 * unchanging call description, SampleCalls serves it through the CallService interface, and
 * CallSample or a small page puts the widget on top. In the connected video case fake tracks stand
 * in for the cameras, and their frames are sent by hand once the screen has been built. Connection
 * times are counted from StillClock, not from the current time.
 */
#pragma once
// Fixtures of calls: the call screen ringing, connecting, connected with
// both cameras, ended, and the call bar over a page.

#include "features/calls/call_bar.h"
#include "features/calls/call_screen.h"
#include "still_clock.h"
#include "support/fake_webrtc.h"

#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace tolm::screens {

// One call that stays as it is set; every action does nothing.
class SampleCalls final : public CallService {
public:
    explicit SampleCalls(CallInfoPtr call) : call_(std::move(call)) {}
    CallInfoPtr call() const override { return call_; }
    // The stream is there because the interface asks for it; this class never emits on it, since
    // the call does not change.
    EventStream<CallInfoPtr>& changes() override { return changes_; }
    // The co_return makes the empty body a coroutine, so callers still get a task to await, and it
    // finishes without touching the call.
    QCoro::Task<void> start(QString, bool) override { co_return; }
    QCoro::Task<void> answer() override { co_return; }
    QCoro::Task<void> decline(bool) override { co_return; }
    QCoro::Task<void> hangUp() override { co_return; }
    QCoro::Task<void> expectAnswer(QString, QString, QString, QString, bool) override { co_return; }
    QCoro::Task<void> setMuted(bool) override { co_return; }
    QCoro::Task<void> setCamera(bool) override { co_return; }
    QCoro::Task<void> flipCamera() override { co_return; }
    QCoro::Task<void> setSpeaker(bool) override { co_return; }

private:
    CallInfoPtr call_;
    EventStream<CallInfoPtr> changes_;
};

// A picture standing in for a camera: a lit face-sized disc on a wall.
inline QImage sampleCameraFrame(QSize size, QColor wall, QColor face) {
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(wall);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    // The light reaches 0.3 of the height and the ellipse at most 0.28, so the shading ends
    // outside its edge. At 640 by 480 that is 144 against 134.4 pixels.
    QRadialGradient light(QPointF(size.width() / 2.0, size.height() * 0.45), size.height() * 0.3);
    light.setColorAt(0, face.lighter(130));
    light.setColorAt(1, face);
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    p.drawEllipse(QPointF(size.width() / 2.0, size.height() * 0.45), size.height() * 0.22, size.height() * 0.28);
    return frame;
}

// Owns what the screen borrows for as long as the sample lives.
class CallSample final : public QWidget {
public:
    // The service, clock and views are members, so they are already built when the body passes
    // their addresses to the screen.
    CallSample(CallInfoPtr call, QWidget* parent) : QWidget(parent), calls_(std::move(call)) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        CallScreen::Uses uses;
        uses.calls = &calls_;
        uses.clock = &clock_;
        uses.views = &views_;
        screen_ = new CallScreen(std::move(uses), this);
        column->addWidget(screen_);
    }
    CallScreen* screen() const { return screen_; }

private:
    SampleCalls calls_;
    StillClock clock_;
    WebRtcVideoViews views_;
    CallScreen* screen_;
};

// Starts from the same call with Anna Berg each time and applies the change on top, so a caller
// names only what differs. The result is shared as const and cannot be altered afterwards.
inline CallInfoPtr sampleCall(CallChange change, bool incoming, bool video) {
    CallInfo base(CallInfo::Start{QStringLiteral("c1"), QStringLiteral("!dm:vantor.example"),
                                  QStringLiteral("@anna:vantor.example"), QStringLiteral("Anna Berg"), std::nullopt,
                                  incoming, video});
    return std::make_shared<const CallInfo>(base.copyWith(change));
}

// "incoming", "connecting", "video" or "ended".
inline QWidget* callScreenSample(const QString& phase, QWidget* parent) {
    if (phase == u"incoming") return new CallSample(sampleCall({.phase = CallPhase::incoming}, true, true), parent);
    if (phase == u"connecting") return new CallSample(sampleCall({.phase = CallPhase::connecting}, false, false), parent);
    if (phase == u"ended")
        return new CallSample(sampleCall({.phase = CallPhase::ended, .end = CallEnd::busy}, false, false), parent);
    // A phase other than the three above ends up here, so a misspelt name also gives the connected
    // video call. The tracks keep their concrete type because frames are emitted on them below.
    auto remoteTrack = std::make_shared<test::FakeTrack>(QStringLiteral("rv"), rtc::TrackKind::video);
    auto localTrack = std::make_shared<test::FakeTrack>(QStringLiteral("lv"), rtc::TrackKind::video);
    std::shared_ptr<rtc::MediaStream> remote = std::make_shared<test::FakeStream>(QStringLiteral("remote"),
                                                     std::vector<std::shared_ptr<rtc::MediaTrack>>{remoteTrack});
    std::shared_ptr<rtc::MediaStream> local = std::make_shared<test::FakeStream>(QStringLiteral("local"),
                                                    std::vector<std::shared_ptr<rtc::MediaTrack>>{localTrack});
    auto* sample = new CallSample(
        sampleCall({.phase = CallPhase::connected, .connectedAt = StillClock::at().addSecs(-125), .cameraOn = true,
                    .remoteCameraOn = true, .localVideo = local, .remoteVideo = remote},
                   false, true),
        parent);
    // Sent after the screen exists, because a frame emitted earlier would find no screen
    // listening. The remote picture is landscape and the local one portrait, so both shapes are
    // covered.
    remoteTrack->frames().emit(sampleCameraFrame(QSize(640, 480), QColor(0x55, 0x66, 0x77), QColor(0xD9, 0xA0, 0x80)));
    localTrack->frames().emit(sampleCameraFrame(QSize(480, 640), QColor(0x33, 0x44, 0x33), QColor(0xC0, 0x90, 0x70)));
    return sample;
}

// The bar above a plain page while the call runs, connected.
inline QWidget* callBarSample(QWidget* parent) {
    struct Page final : QWidget {
        Page(QWidget* parent)
            : QWidget(parent),
              calls(sampleCall({.phase = CallPhase::connected, .connectedAt = StillClock::at()}, false, false)) {
            setAutoFillBackground(true);
            auto* column = new QVBoxLayout(this);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            column->addWidget(new CallBar(CallBar::Uses{&calls, nullptr, {}}, this));
            // The stretch takes the rest of the height and holds the bar at the top of the page.
            column->addStretch();
        }
        // Initialised before the constructor body runs, which lets the bar be given its address
        // there.
        SampleCalls calls;
    };
    return new Page(parent);
}

} // namespace tolm::screens
