/*
 * Covers the app's content with a lock view while the passcode is locked, and provides the header
 * button that locks it. The gate does not decide to lock: it reports idle time, pauses and
 * log-outs to the passcode controller, whose state comes back through a subscription into apply()
 * and followIdle(). An event filter on the whole application notes the time of the latest input
 * and, while locked, swallows input outside the lock view. The button works from the same
 * controller state.
 */
#include "features/passcode/passcode_gate.h"

#include "widgets/scaled_size.h"

#include "base/registry/registry.h"
#include "data/passcode/passcode_controller.h"
#include "data/providers.h"
#include "features/passcode/passcode_lock_view.h"
#include "l10n/app_localizations.h"
#include "widgets/theme/chat_list_metrics.h"
#include "widgets/theme/theme.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

namespace tolm {
namespace {

bool passcodeGateBlocks(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
        return true;
    default: return false;
    }
}

// What counts as the user being there.
bool passcodeGateActivity(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::Wheel ||
           type == QEvent::KeyPress || type == QEvent::TouchBegin || type == QEvent::HoverMove;
}

} // namespace

PasscodeGate::Uses passcodeGateUses(ProviderContainer& container) {
    PasscodeGate::Uses uses;
    uses.lock = PasscodeLockView::usesOf(container);
    uses.loggedIn = watched(container, loggedInProvider);
    return uses;
}

PasscodeLockButton::Uses passcodeLockButtonUses(ProviderContainer& container) {
    PasscodeLockButton::Uses uses;
    uses.controller = container.notifier(passcodeProvider);
    uses.isSet = watched(container, select(passcodeProvider, [](const PasscodeState& s) { return s.isSet(); }));
    return uses;
}

// controller_ and clock_ are read from uses_, not from the moved-from argument, so uses_ has to be
// declared before them.
PasscodeGate::PasscodeGate(Uses uses, QWidget* child, bool desktop, QWidget* parent)
    : QWidget(parent),
      uses_(std::move(uses)),
      controller_(uses_.lock.passcode.controller),
      clock_(uses_.lock.passcode.clock),
      child_(child),
      desktop_(desktop) {
    setObjectName(QStringLiteral("passcode-gate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    child_->setParent(this);
    layout->addWidget(child_);
    lastInput_ = clock_->now();
    qApp->installEventFilter(this);

    // Each as it stands, then its changes.
    auto onPasscode = [this](const PasscodeState& s) {
        apply(s.locked);
        followIdle(s);
    };
    // Applied once by hand, so an app that starts locked has its lock view before the constructor
    // returns.
    onPasscode(uses_.lock.passcode.passcode());
    subscriptions_.push_back(uses_.lock.passcode.passcode.listen(onPasscode));
    // A log-out from anywhere ends the passcode.
    auto wasIn = std::make_shared<bool>(false);
    // The handler is both called here and copied into the subscription, so the last known value
    // sits behind a shared pointer.
    auto onLogin = [this, wasIn](const AsyncValue<bool>& in) {
        // States without a value are skipped, so only a known true followed by a known false turns
        // the passcode off; starting logged out does not.
        if (!in.hasData() || !in.value()) return;
        const bool now = in.value().value_or(false);
        if (*wasIn && !now) controller_->turnOff();
        *wasIn = now;
    };
    onLogin(uses_.loggedIn());
    subscriptions_.push_back(uses_.loggedIn.listen(onLogin));
    if (!desktop_) connect(qApp, &QGuiApplication::applicationStateChanged, this, &PasscodeGate::appStateChanged);
}

PasscodeGate::~PasscodeGate() {
    // The filter, the timer and the subscriptions all call into this object, so they are ended
    // before its members go.
    qApp->removeEventFilter(this);
    idleTimer_.reset();
    subscriptions_.clear();
}

void PasscodeGate::apply(bool locked) {
    if (locked == locked_ && (locked ? static_cast<bool>(lockView_) : !lockView_)) return;
    locked_ = locked;
    if (locked) {
        // Popups, menus and dialogs opened before the lock go with it: their
        // own windows would otherwise stay in view over the lock.
        while (QWidget* popup = QApplication::activePopupWidget()) {
            // A popup that refuses to close would come back from activePopupWidget() again and
            // again, and the loop would not end.
            if (!popup->close()) break;
        }
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible() && dialog != window())
                dialog->reject();
        child_->setEnabled(false);
        if (!lockView_) {
            lockView_ = new PasscodeLockView(uses_.lock, desktop_, this);
            // The lock view is not in the layout, which would place it below the child rather than
            // over it; its geometry is therefore set here and again in resizeEvent().
            lockView_->setGeometry(rect());
        }
        lockView_->show();
        lockView_->raise();
        lockView_->setFocus();
    } else {
        if (lockView_) {
            // Deletion waits because the unlock may come from the view's own code; clearing the
            // pointer at once keeps insideLock() and resizeEvent() from using it.
            lockView_->hide();
            lockView_->deleteLater();
            lockView_ = nullptr;
        }
        child_->setEnabled(true);
        // Starts the idle count afresh: an unlock that came without input after an hour would
        // otherwise be followed by a check reporting that whole hour.
        touched();
    }
}

void PasscodeGate::resizeEvent(QResizeEvent* event) {
    if (lockView_) lockView_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void PasscodeGate::touched() { lastInput_ = clock_->now(); }

void PasscodeGate::followIdle(const PasscodeState& state) {
    // Only while an auto-lock can come: otherwise the check would wake an idle
    // app every 5 s for nothing.
    const bool wanted = desktop_ && state.isSet() && !state.locked && state.passcode.autoLock > 0;
    // Without a change nothing is done, so other passcode updates do not restart the timer and
    // push the next check back.
    if (wanted == static_cast<bool>(idleTimer_)) return;
    if (wanted) idleTimer_ = clock_->startTimer(kIdleCheck, [this] { checkIdle(); }, true);
    else idleTimer_.reset();
}

void PasscodeGate::checkIdle() {
    const std::int64_t idle = lastInput_.msecsTo(clock_->now());
    // A clock set back gives a negative span: from 12:00:10 to 12:00:00 is -10000 ms, which is
    // reported as 0.
    controller_->idleFor(std::chrono::milliseconds(std::max<std::int64_t>(0, idle)));
}

void PasscodeGate::appStateChanged(Qt::ApplicationState state) {
    // An inactive app, still in view but without the focus, is neither paused nor resumed.
    if (state == Qt::ApplicationActive) controller_->resumed();
    else if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) controller_->paused();
}

bool PasscodeGate::insideLock(const QObject* object) const {
    if (!lockView_) return false;
    // Parents are followed across window borders, so a popup or dialog owned by the lock view
    // counts as inside it.
    for (const QObject* o = object; o; o = o->parent())
        if (o == lockView_) return true;
    return false;
}

// Returning true swallows the event before its object sees it. Activity is noted before the lock
// is looked at, so typing in the lock view counts too. Shortcut events also go to objects that are
// not widgets, so they are tested without isWidgetType().
bool PasscodeGate::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (passcodeGateActivity(type) && watched->isWidgetType()) touched();
    if (!locked_) return false;
    // Shortcuts and actions of every window, whatever their context.
    if (type == QEvent::Shortcut) return !insideLock(watched);
    // Input reaches only the lock view; windows themselves pass it on to
    // their widgets, where it is judged.
    if (passcodeGateBlocks(type) && watched->isWidgetType()) return !insideLock(watched);
    return false;
}

PasscodeLockButton::PasscodeLockButton(Uses uses, QWidget* parent)
    : QAbstractButton(parent), controller_(std::move(uses.controller)) {
    setObjectName(QStringLiteral("header-lock"));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &PasscodeLockButton::tapped);
    state_ = uses.isSet.listen([this](const bool&) { showState(); });
    showState();
}

void PasscodeLockButton::setSettingsAction(std::function<void()> open) {
    openSettings_ = std::move(open);
    showState();
}

void PasscodeLockButton::setCrowded(bool crowded) {
    if (crowded == crowded_) return;
    crowded_ = crowded;
    showState();
}

void PasscodeLockButton::showState() {
    // Crowding hides the button in every case; otherwise it shows when a tap has something to do,
    // locking or opening the settings.
    setVisible((controller_->state().isSet() || openSettings_) && !crowded_);
    updateGeometry();
    retranslate();
    update();
}

void PasscodeLockButton::tapped() {
    if (controller_->state().isSet()) controller_->lockNow();
    else if (openSettings_) openSettings_();
}

std::vector<QString> PasscodeLockButton::menu() const {
    // The menu needs both choices; with only one, the plain tap already does it.
    if (!controller_->state().isSet() || !openSettings_) return {};
    return {QStringLiteral("header-lock-now"), QStringLiteral("header-lock-settings")};
}

void PasscodeLockButton::runMenu(const QString& key) {
    // Each key tests its condition again, as the passcode or the settings action may have gone
    // while the menu was open.
    if (key == QLatin1String("header-lock-now")) {
        if (controller_->state().isSet()) controller_->lockNow();
    } else if (key == QLatin1String("header-lock-settings")) {
        if (openSettings_) openSettings_();
    }
}

void PasscodeLockButton::contextMenuEvent(QContextMenuEvent* event) {
    const auto keys = menu();
    if (keys.empty()) {
        QAbstractButton::contextMenuEvent(event);
        return;
    }
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* popup = new QMenu(this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString& key : keys) {
        const bool lock = key == QLatin1String("header-lock-now");
        QAction* action = popup->addAction(l10n.text(lock ? "passcodeLockTheApp" : "passcodePasscodeLock"));
        action->setObjectName(key);
        connect(action, &QAction::triggered, this, [this, key] { runMenu(key); });
    }
    popup->popup(event->globalPos());
}

QSize PasscodeLockButton::sizeHint() const {
    if (!controller_->state().isSet() && !openSettings_) return {0, 0};
    const int side = scaledPixels(this, kChatListMetrics.headerButton);
    return {side, side};
}

void PasscodeLockButton::retranslate() {
    setToolTip(AppLocalizations::of(this).text(controller_->state().isSet() ? "passcodeLockTheApp"
                                                                            : "passcodePasscodeLock"));
}

void PasscodeLockButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) retranslate();
    // A style change comes with a new interface scale: the size hint grows.
    if (event->type() == QEvent::StyleChange) updateGeometry();
    QAbstractButton::changeEvent(event);
}

void PasscodeLockButton::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn in app pixels about the middle: the button grows with the interface scale.
    const double k = interfaceScaleOf(this);
    p.translate(QRectF(rect()).center());
    p.scale(k, k);
    const QPointF c(0, 3);
    p.setPen(QPen(theme.colors.headerIcon, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawRoundedRect(QRectF(c.x() - 8, c.y() - 3, 16, 12), 2.5, 2.5);
    // The open shackle.
    QPainterPath shackle;
    shackle.moveTo(c.x() - 5, c.y() - 3);
    shackle.lineTo(c.x() - 5, c.y() - 8);
    // Before scaling, the body spans y 0 to 12 about the middle. The arc runs clockwise over the
    // top from (-5, -5) to (5, -5), and no line leads down from there, so the right end hangs 5
    // above the body.
    shackle.arcTo(QRectF(c.x() - 5, c.y() - 13, 10, 10), 180, -180);
    p.drawPath(shackle);
}

} // namespace tolm
