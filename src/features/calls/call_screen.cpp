/*
 * Draws the call page from a series of call states and turns taps on the controls into requests to
 * the call service. A change reaches show(), which stores it in call_, sets the texts, button
 * faces, video views and visibility, and ends in placeParts(), which lays the page out by what is
 * shown. The control taps do not alter the widgets themselves: they start tasks through run() or
 * setCamera(), and the page follows the state the service reports next. A timer renews the running
 * time of a connected call. When no call is left, show() blanks the page and closeOnce() has the
 * owner take it away.
 */
#include "features/calls/call_screen.h"

#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/connection_title.h"
#include "widgets/glyph_font.h"
#include "widgets/theme/call_metrics.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace tolm {

namespace {

const CallMetrics& cm = kCallMetrics;

QColor white(int alpha = 255) { return QColor(255, 255, 255, alpha); }

TextStyle whiteStyle(const QWidget* w, double size, int alpha = 255) {
    return Theme::of(w).text.body.withSize(size).withWeight(400).withColor(white(alpha));
}

QString withDots(const QString& text) { return text + QStringLiteral("..."); }

// The tip doubles as the accessible name, because the button shows an icon and no text a screen
// reader could use.
QToolButton* cornerButton(QWidget* parent, const QString& key, Glyph glyph, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(key);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setIcon(glyphIcon(glyph, white(), cm.cornerIcon));
    b->setIconSize(QSize(static_cast<int>(cm.cornerIcon), static_cast<int>(cm.cornerIcon)));
    b->setFixedSize(static_cast<int>(cm.cornerButton), static_cast<int>(cm.cornerButton));
    return b;
}

} // namespace

// Returns no text for a connected call, which tells refreshStatus() to show the running time
// instead. Phases still in progress get trailing dots; incoming and ended are plain statements
// without them.
std::optional<QString> callStatusText(const AppLocalizations& l10n, const CallInfo& call) {
    switch (call.phase) {
    case CallPhase::requesting: return withDots(l10n.text("callRequesting"));
    case CallPhase::waiting: return withDots(l10n.text("callWaiting"));
    case CallPhase::ringing: return withDots(l10n.text("callRinging"));
    case CallPhase::incoming: return l10n.text(call.video ? "callIncomingVideoCall" : "callIncomingVoice");
    case CallPhase::exchangingKeys: return withDots(l10n.text("callExchangingKeys"));
    case CallPhase::connecting: return withDots(l10n.text("callConnecting"));
    case CallPhase::reconnecting: return withDots(l10n.text("callReconnecting"));
    case CallPhase::connected: return std::nullopt;
    case CallPhase::ended:
        // An ended call without a reason counts as hung up, which lands in the default branch and
        // reads as the general "ended" text, like any reason not listed here.
        switch (call.end.value_or(CallEnd::hungUp)) {
        case CallEnd::busy: return l10n.text("callLineBusy");
        case CallEnd::failed: return l10n.text("callFailed");
        case CallEnd::peerOutdated: return l10n.text("callPeerOutdated");
        case CallEnd::privacy: return l10n.text("callPrivacy");
        default: return l10n.text("callEnded");
        }
    }
    return std::nullopt;
}

// Whole seconds are kept and the rest is cut off; a negative duration, as after a clock set back,
// shows as 00:00. Hours appear only when there are some: 65 seconds give 01:05, and 3725 seconds
// give 1:02:05.
QString callTimer(std::chrono::milliseconds duration) {
    const auto s = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    const auto two = [](std::int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const std::int64_t h = s / 3600, m = (s / 60) % 60, sec = s % 60;
    if (h > 0) return QString::number(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(sec);
    return two(m) + QLatin1Char(':') + two(sec);
}

QString callStatusKey(CallPhase phase) {
    // Indexed by the phase's numeric value, so the names must stand in the order of CallPhase and
    // a new phase needs its entry here, or the lookup reads a wrong name or past the end.
    static const char* const names[] = {"requesting", "waiting",      "ringing",   "incoming", "exchangingKeys",
                                        "connecting", "connected",    "reconnecting", "ended"};
    return QStringLiteral("call-status-") + QLatin1String(names[static_cast<int>(phase)]);
}

// ---- CallButton

CallButton::CallButton(double size, QWidget* parent) : QAbstractButton(parent), size_(size) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    resize(sizeHint());
}

// A fill wins over the highlight: with a fill the circle has that colour and a white icon whatever
// highlighted says. Without one, a highlighted button is a white circle with a dark icon, and an
// idle one a faint white circle with a white icon.
void CallButton::setFace(Glyph glyph, const QString& label, bool highlighted, std::optional<QRgb> fill) {
    glyph_ = glyph;
    highlighted_ = highlighted;
    fill_ = fill;
    setText(label);
    setAccessibleName(label);
    update();
}

// The size depends on the circle and the label's line height, not on the label's text, so buttons
// of one circle size match and stay put when their label changes. placeParts() relies on this when
// it uses the accept button's size for decline too. Rounding up keeps fractions from being
// clipped.
QSize CallButton::sizeHint() const {
    const TextStyle label = whiteStyle(this, cm.button.labelPt);
    const double w = std::max(cm.button.minColumn, size_ + cm.button.columnExtra);
    return QSize(static_cast<int>(std::ceil(w)),
                 static_cast<int>(std::ceil(size_ + cm.button.labelGap + label.lineHeight())));
}

void CallButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The circle is centred at the top of a column that may be wider than it; placeParts() undoes
    // this offset when it aligns the answer buttons by their circles.
    const QRectF circle((width() - size_) / 2, 0, size_, size_);
    const QColor fill = fill_ ? QColor::fromRgb(*fill_) : highlighted_ ? white() : white(cm.button.idleAlpha);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(circle);
    // White on the white highlighted circle would vanish, so that one case takes the dark icon.
    const QColor icon = highlighted_ && !fill_ ? QColor::fromRgb(cm.darkIcon) : white();
    paintGlyph(p, circle, glyph_, icon, size_ / 2);
    const TextStyle label = whiteStyle(this, cm.button.labelPt);
    p.setFont(label.font());
    p.setPen(white());
    const QRectF line(0, size_ + cm.button.labelGap, width(), label.lineHeight());
    p.drawText(line, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, width()));
}

// ---- the shades over video

class CallScreen::Shade final : public QWidget {
public:
    Shade(bool top, QWidget* parent) : QWidget(parent), top_(top) {
        setObjectName(top ? QStringLiteral("call-shade-top") : QStringLiteral("call-shade-bottom"));
        // The shades cover wide strips of the page, so mouse events must pass through them to what
        // lies beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The gradient starts at the dark edge, y = 0 for the top shade and y = height() for the
        // bottom one, so the same two colour stops serve both.
        QLinearGradient g(0, top_ ? 0 : height(), 0, top_ ? height() : 0);
        g.setColorAt(0, QColor(0, 0, 0, cm.shadeAlpha));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(rect(), g);
    }

private:
    bool top_;
};

// ---- CallScreen

CallScreen::CallScreen(Uses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("call-screen"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    // Siblings made later stack above earlier ones, so the background and shades come first and
    // the texts and buttons end up over them.
    background_ = new CallBackground(this);
    shadeTop_ = new Shade(true, this);
    shadeBottom_ = new Shade(false, this);

    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("call-name"));
    name_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    name_->setWordWrap(true);
    name_->setFont(whiteStyle(this, cm.header.namePt).font());
    QPalette pal = name_->palette();
    pal.setColor(QPalette::WindowText, white());
    name_->setPalette(pal);
    status_ = new AnimatedEllipsisText(QString(), whiteStyle(this, cm.header.statusPt, cm.header.statusAlpha), this);

    minimize_ = cornerButton(this, QStringLiteral("call-minimize"), Glyph::keyboard_arrow_down, l10n.text("callMinimize"));
    connect(minimize_, &QAbstractButton::clicked, this, [this] {
        if (uses_.close) uses_.close();
    });
    speakerTop_ = cornerButton(this, QStringLiteral("call-speaker-top"), Glyph::volume_up, l10n.text("callSpeaker"));
    connect(speakerTop_, &QAbstractButton::clicked, this, [this] {
        // The wanted value is worked out at the tap from the state then shown, so a change that
        // arrives before the task runs does not flip the request. call_ is set only from the
        // service, so a call here also means uses_.calls is there.
        if (call_) run([c = uses_.calls, on = !call_->speaker] { return c->setSpeaker(on); });
    });

    const auto control = [this](const char* key, double size) {
        auto* b = new CallButton(size, this);
        b->setObjectName(QLatin1String(key));
        return b;
    };
    flip_ = control("call-flip", cm.button.controlSize);
    speaker_ = control("call-speaker", cm.button.controlSize);
    camera_ = control("call-camera", cm.button.controlSize);
    mute_ = control("call-mute", cm.button.controlSize);
    end_ = control("call-end", cm.button.controlSize);
    waves_ = new CallWaves(this);
    accept_ = control("call-accept", cm.button.answerSize);
    decline_ = control("call-decline", cm.button.answerSize);
    flip_->setFace(Glyph::switch_camera, l10n.text("callFlip"), false);
    end_->setFace(Glyph::call_end, l10n.text("callEnd"), false, cm.red);
    decline_->setFace(Glyph::call_end, l10n.text("callScreenDecline"), false, cm.red);

    connect(flip_, &QAbstractButton::clicked, this, [this] {
        if (uses_.calls) run([c = uses_.calls] { return c->flipCamera(); });
    });
    connect(speaker_, &QAbstractButton::clicked, this, [this] {
        if (call_) run([c = uses_.calls, on = !call_->speaker] { return c->setSpeaker(on); });
    });
    connect(camera_, &QAbstractButton::clicked, this, [this] {
        if (call_) setCamera(!call_->cameraOn);
    });
    connect(mute_, &QAbstractButton::clicked, this, [this] {
        if (call_) run([c = uses_.calls, on = !call_->muted] { return c->setMuted(on); });
    });
    connect(end_, &QAbstractButton::clicked, this, [this] {
        if (uses_.calls) run([c = uses_.calls] { return c->hangUp(); });
    });
    connect(accept_, &QAbstractButton::clicked, this, [this] {
        // A given answer step replaces the service's plain answer(); the two are never both run
        // for one tap.
        if (uses_.answer) run(uses_.answer);
        else if (uses_.calls) run([c = uses_.calls] { return c->answer(); });
    });
    // A decline from the screen is never a busy one.
    connect(decline_, &QAbstractButton::clicked, this, [this] {
        if (uses_.calls) run([c = uses_.calls] { return c->decline(false); });
    });

    // Subscribed before the first show() below, when all the widgets that show() touches already
    // exist. Keep new widgets above this point.
    if (uses_.calls)
        changes_ = uses_.calls->changes().listen([this](const CallInfoPtr& call) { show(call); });
    if (uses_.clock)
        refresh_ = uses_.clock->startTimer(
            std::chrono::milliseconds(cm.refreshMs),
            [this] {
                // Only a connected call's status changes with time alone; in other phases the text
                // changes through show().
                if (call_ && call_->phase == CallPhase::connected) refreshStatus();
            },
            true);
    // Set on the next turn of the event loop, so listeners do not run inside this constructor.
    // With this as the context, the call is dropped if the screen is gone by then. A screen over
    // the lock leaves the flag alone, here and in the destructor.
    if (uses_.open && !uses_.overLock)
        QTimer::singleShot(0, this, [open = uses_.open] { open->set(true); });
    // The service reports changes, so a call already running has to be read once here. Without a
    // service or a call this takes the empty path and the screen soon asks to be closed.
    show(uses_.calls ? uses_.calls->call() : nullptr);
}

CallScreen::~CallScreen() {
    // The timer and the subscription go first, since both call back into this object while its
    // parts are being torn down.
    refresh_.reset();
    changes_.cancel();
    if (uses_.open && !uses_.overLock)
        QTimer::singleShot(0, [weak = std::weak_ptr<CallScreenOpen>(uses_.open)] {
            if (auto open = weak.lock()) open->set(false);
        });
}

// Starts an action without waiting for it; an empty function is ignored.
void CallScreen::run(std::function<QCoro::Task<void>()> action) {
    if (!action) return;
    // The action is passed as a parameter, not captured: parameters live in the coroutine's own
    // frame, while captures would die with this temporary lambda at the first suspension. It also
    // keeps alive what the action itself captured, such as the service.
    tasks_.spawn([](std::function<QCoro::Task<void>()> act) -> QCoro::Task<> {
        try {
            co_await act();
        } catch (...) {
            // The service reports its own failures; the next state shows.
        }
    }(std::move(action)));
}

// Only turning the camera on asks for permission; turning it off goes straight to the service. A
// refusal ends the task without a request, so the page keeps showing the camera as off.
void CallScreen::setCamera(bool on) {
    if (!uses_.calls) return;
    tasks_.spawn([](CallScreen* self, bool turnOn) -> QCoro::Task<> {
        try {
            if (turnOn && self->uses_.allowCamera) {
                // A local copy keeps the callable alive while its task is awaited. self is used
                // again afterwards, so this task must not run on past the screen.
                auto ask = self->uses_.allowCamera;
                const bool allowed = co_await ask();
                if (!allowed) co_return;
            }
            co_await self->uses_.calls->setCamera(turnOn);
        } catch (...) {
            // The service reports its own failures; the next state shows.
        }
    }(this, on));
}

// closing_ is never cleared, so repeated empty states ask for one close only. The call is put off
// because show() may be running in the constructor or inside a change callback, where the owner
// must not delete the screen.
void CallScreen::closeOnce() {
    if (closing_) return;
    closing_ = true;
    QTimer::singleShot(0, this, [this] {
        if (uses_.close) uses_.close();
    });
}

// Brings one video slot in line with the wanted stream. The same stream under the same key keeps
// its view and only renews source and mirroring, which avoids rebuilding it on each state change.
// A different stream or role gets a new view, as when the peer's camera comes on and the big
// picture turns from local to remote.
void CallScreen::syncVideo(std::unique_ptr<CallVideoView>& view, const std::shared_ptr<rtc::MediaStream>& stream,
                           bool mirror, const QString& key) {
    if (!stream || !uses_.views) {
        view.reset();
        return;
    }
    if (view && view->streamId() == stream->id() && view->property("callKey").toString() == key) {
        view->setSource(stream, mirror);
        return;
    }
    // The view has both a Qt parent and a unique_ptr. That works because members are destroyed
    // before the QWidget base deletes its children, and a deleted view takes itself off its
    // parent's list.
    view = uses_.views->view(stream, mirror, this);
    view->setProperty("callKey", key);
    view->setObjectName(key);
    view->show();
}

void CallScreen::show(CallInfoPtr call) {
    call_ = std::move(call);
    if (!call_) {
        big_.reset();
        preview_.reset();
        // Hides every direct child, so the non-empty path below must show again each part it
        // wants; a new child widget needs its own show() or setVisible() there.
        for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->hide();
        closeOnce();
        update();
        return;
    }
    const CallInfo& c = *call_;
    const AppLocalizations l10n = AppLocalizations::of(this);
    background_->setPhase(c.phase);
    background_->show();

    // A camera flag without its stream does not count, so the avatar stays up until there is a
    // picture to show.
    const bool remote = c.remoteCameraOn && c.remoteVideo;
    const bool local = c.cameraOn && c.localVideo;
    // The peer's video takes the whole page when there is one, otherwise the user's own does. With
    // both, the own picture moves to the small preview. Only local video is mirrored, and only
    // from the front camera.
    if (remote) {
        syncVideo(big_, c.remoteVideo, false, QStringLiteral("call-remote-video"));
    } else if (local) {
        syncVideo(big_, c.localVideo, c.frontCamera, QStringLiteral("call-local-video"));
    } else {
        big_.reset();
    }
    if (remote && local) {
        syncVideo(preview_, c.localVideo, c.frontCamera, QStringLiteral("call-local-preview"));
        preview_->setCornerRadius(cm.previewRadius);
    } else {
        preview_.reset();
    }
    const bool video = big_ != nullptr;
    shadeTop_->setVisible(video);
    shadeBottom_->setVisible(video);

    const QString shownName = c.peerName.isEmpty() ? c.peerId : c.peerName;
    name_->setText(shownName);
    name_->show();
    if (!remote) {
        // The avatar is rebuilt only for another peer or picture address; a new name alone is set
        // in place. While the peer's video shows it is hidden but kept, ready for when the video
        // stops.
        if (!avatar_ || avatar_->id() != c.peerId || avatar_->address() != c.peerAvatar) {
            delete avatar_;
            avatar_ = new Avatar(c.peerId, shownName, cm.header.avatar, c.peerAvatar, this, uses_.media);
            avatar_->setObjectName(QStringLiteral("call-avatar"));
        } else {
            avatar_->setName(shownName);
        }
        avatar_->show();
    } else if (avatar_) {
        avatar_->hide();
    }
    refreshStatus();
    status_->show();
    minimize_->show();
    // Own video puts the flip button in the speaker's place in the row, so the speaker control
    // moves to the corner meanwhile.
    speakerTop_->setVisible(c.cameraOn && c.phase != CallPhase::incoming && c.phase != CallPhase::ended);
    speakerTop_->setIcon(glyphIcon(c.speaker ? Glyph::volume_up : Glyph::volume_off, white(), cm.cornerIcon));

    const bool ringing = c.phase == CallPhase::incoming;
    // Ringing shows the answer buttons, a call under way shows the row, and an ended call shows
    // neither. Flip and speaker exclude each other, so the row has four buttons whether the camera
    // is on or off.
    const bool row = !ringing && c.phase != CallPhase::ended;
    flip_->setVisible(row && c.cameraOn);
    speaker_->setVisible(row && !c.cameraOn);
    camera_->setVisible(row);
    mute_->setVisible(row);
    end_->setVisible(row);
    speaker_->setFace(Glyph::volume_up, l10n.text("callSpeaker"), c.speaker);
    camera_->setFace(c.cameraOn ? Glyph::videocam : Glyph::videocam_off,
                     l10n.text(c.cameraOn ? "callStopVideo" : "callStartVideo"), c.cameraOn);
    mute_->setFace(c.muted ? Glyph::mic_off : Glyph::mic, l10n.text(c.muted ? "callUnmute" : "callMute"), c.muted);
    accept_->setFace(c.video ? Glyph::videocam : Glyph::call, l10n.text("callScreenAccept"), false, cm.green);
    accept_->setVisible(ringing);
    decline_->setVisible(ringing);
    waves_->setVisible(ringing);
    // refreshStatus() has placed the parts already, but before the buttons' visibility was
    // settled; this second pass spaces the final row.
    placeParts();
    update();
}

void CallScreen::refreshStatus() {
    if (!call_) return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    if (const auto text = callStatusText(l10n, *call_)) {
        status_->setObjectName(callStatusKey(call_->phase));
        status_->setText(*text);
    } else {
        const QDateTime now = uses_.clock ? uses_.clock->now() : QDateTime::currentDateTime();
        // Connected without a start time counts from now and so shows 00:00. A start 65 seconds
        // before now shows 01:05.
        const QDateTime since = call_->connectedAt.value_or(now);
        status_->setObjectName(QStringLiteral("call-timer"));
        status_->setText(callTimer(std::chrono::milliseconds(since.msecsTo(now))));
    }
    // The status is centred by its own width, which changes with the text, so each new text needs
    // a new layout.
    placeParts();
}

// Computes the whole layout afresh from the page size, call_ and which buttons are hidden, so it
// can be called at any time, also without a call.
void CallScreen::placeParts() {
    const QRect page = rect();
    const int w = page.width(), h = page.height();
    background_->setGeometry(page);
    if (big_) {
        big_->setGeometry(page);
        // The order matters: lowering the video and then the background leaves the background at
        // the very bottom, the video just above it and the shades over both.
        big_->lower();
        background_->lower();
    }
    const int shadeTop = static_cast<int>(cm.shadeTop), shadeBottom = static_cast<int>(cm.shadeBottom);
    shadeTop_->setGeometry(0, 0, w, shadeTop);
    shadeBottom_->setGeometry(0, h - shadeBottom, w, shadeBottom);
    if (preview_) {
        // The preview's size is a share of the page, while its distance from the right and bottom
        // edges is fixed.
        const int pw = static_cast<int>(cm.previewWidth * w), ph = static_cast<int>(cm.previewHeight * h);
        preview_->setGeometry(static_cast<int>(w - cm.previewRight) - pw, static_cast<int>(h - cm.previewBottom) - ph, pw, ph);
        preview_->raise();
    }

    // With the peer's video on the page, name and status move up to the top edge and the avatar's
    // area is dropped.
    const bool compact = call_ && call_->remoteCameraOn && call_->remoteVideo;
    const QSize statusSize = status_->sizeHint();
    const int nameLines = 2;
    // The height is capped at two lines, so a long name cannot push the status further down.
    const int nameH = std::min(name_->heightForWidth(std::max(1, w)), name_->fontMetrics().lineSpacing() * nameLines);
    if (compact) {
        const int side = static_cast<int>(cm.header.compactSide);
        const int top = static_cast<int>(cm.header.compactTop);
        name_->setGeometry(side, top, std::max(0, w - 2 * side), nameH);
        status_->setGeometry((w - statusSize.width()) / 2, top + nameH + static_cast<int>(cm.header.compactGap),
                             statusSize.width(), statusSize.height());
    } else {
        const int side = static_cast<int>(cm.header.side);
        const int top = static_cast<int>(cm.header.top);
        const int area = static_cast<int>(cm.header.area);
        if (avatar_) {
            const int a = static_cast<int>(cm.header.avatar);
            avatar_->setGeometry((w - a) / 2, top + (area - a) / 2, a, a);
        }
        const int nameTop = top + area + static_cast<int>(cm.header.avatarGap);
        name_->setGeometry(side, nameTop, std::max(0, w - 2 * side), nameH);
        status_->setGeometry((w - statusSize.width()) / 2, nameTop + nameH + static_cast<int>(cm.header.statusGap),
                             statusSize.width(), statusSize.height());
    }
    minimize_->move(0, 0);
    speakerTop_->move(w - speakerTop_->width(), 0);
    // Raised after the preview, so the corner buttons stay on top and can be tapped wherever the
    // preview lies.
    minimize_->raise();
    speakerTop_->raise();

    // The bottom band: the controls' bottoms 40 above its bottom, the answer
    // row 40 below its top.
    const int bandTop = h - static_cast<int>(cm.band);
    std::vector<CallButton*> row;
    // Tests isHidden(), not isVisible(): before the screen itself is shown, isVisible() is false
    // for every child and the first layout would find no buttons.
    for (CallButton* b : {flip_, speaker_, camera_, mute_, end_})
        if (!b->isHidden()) row.push_back(b);
    if (!row.empty()) {
        const int bottom = h - static_cast<int>(cm.bandBottomGap);
        // Each shown button gets an equal share of the width and sits in its middle: four buttons
        // on a page 400 wide have slots of 100 and centres at 50, 150, 250 and 350.
        const double slot = static_cast<double>(w) / static_cast<double>(row.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            const QSize s = row[i]->sizeHint();
            row[i]->setGeometry(static_cast<int>(slot * (static_cast<double>(i) + 0.5)) - s.width() / 2,
                                bottom - s.height(), s.width(), s.height());
        }
    }
    const int inset = static_cast<int>(cm.answerInset);
    const int answerTop = bandTop + static_cast<int>(cm.answerTop);
    const QSize as = accept_->sizeHint();
    const int circleLeft = inset;
    // The inset is measured to the circle, not to the wider column. With a column of 100, a circle
    // of 60 and an inset of 40, the button starts at 20 and its circle at 40. Decline mirrors this
    // from the right edge.
    accept_->setGeometry(circleLeft - (as.width() - static_cast<int>(cm.button.answerSize)) / 2, answerTop, as.width(),
                         as.height());
    decline_->setGeometry(w - inset - static_cast<int>(cm.button.answerSize) - (as.width() - static_cast<int>(cm.button.answerSize)) / 2,
                          answerTop, as.width(), as.height());
    const int grow = static_cast<int>(cm.waves.growth);
    waves_->setGeometry(accept_->geometry().adjusted(-grow, -grow, grow, grow));
    // The waves reach past the accept button on all sides, so they must lie beneath it, or they
    // would cover it.
    waves_->stackUnder(accept_);
}

void CallScreen::resizeEvent(QResizeEvent*) { placeParts(); }

void CallScreen::paintEvent(QPaintEvent*) {
    // Without a call the page is plain black until it is taken away.
    if (call_) return;
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

} // namespace tolm
