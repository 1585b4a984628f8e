/*
 * Asks for the passcode, passes each code to the controller and shows the outcome. The controller
 * decides and knows how long a wait lasts; the view keeps just the wait it last drew. A code goes
 * from the entry through submit() to tryUnlock(), and a refusal leads to startWait(), which may
 * block the entry and start a ticker. Texts, fonts and colours are set in retranslate(), which
 * runs on construction, on show and on language, style or theme changes. The desktop's log-out
 * signs the user out first and turns the passcode off after that.
 */
#include "features/passcode/passcode_lock_view.h"

#include "base/async_errors.h"
#include "base/registry/registry.h"
#include "data/ops/session_ops.h"
#include "data/passcode/passcode_controller.h"
#include "data/providers.h"
#include "features/passcode/passcode_entry.h"
#include "l10n/app_localizations.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolm {

QString passcodeLockTitle(const QWidget* widget, std::chrono::milliseconds wait) {
    const AppLocalizations l10n = AppLocalizations::of(widget);
    // Rounds up to whole seconds, so the countdown does not show 0 while a wait still runs: 1 ms
    // gives 1, 1000 ms gives 1999 / 1000 = 1, and 1001 ms gives 2.
    if (wait.count() > 0) return l10n.passcodeTooManyTries((wait.count() + 999) / 1000);
    return l10n.text("passcodeEnterYourPasscode");
}

PasscodeUses passcodeUses(ProviderContainer& container) {
    PasscodeUses uses;
    uses.controller = container.notifier(passcodeProvider);
    uses.passcode = watched(container, passcodeProvider);
    uses.clock = container.read(clockProvider);
    return uses;
}

PasscodeLockView::Uses PasscodeLockView::usesOf(ProviderContainer& container) {
    Uses uses;
    uses.passcode = passcodeUses(container);
    uses.session = groupRef<SessionOps>(container.read(chatServiceOrNoneProvider), &ChatService::session);
    return uses;
}

// The controller and clock are copied from uses_, not from the parameter, which has been moved
// from by then. This relies on uses_ being declared before them in the class.
PasscodeLockView::PasscodeLockView(Uses uses, bool desktop, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), controller_(uses_.passcode.controller), clock_(uses_.passcode.clock) {
    setObjectName(QStringLiteral("passcode-lock"));
    setAutoFillBackground(false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    column->addSpacing(72);  // the lock icon is painted here
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("passcode-lock-title"));
    title_->setAlignment(Qt::AlignHCenter);
    title_->setWordWrap(true);
    column->addWidget(title_);
    column->addSpacing(24);
    entryController_ = new PasscodeEntryController(this);
    entry_ = new PasscodeEntry(controller_->state().passcode.kind, [this](const QString& code) { submit(code); },
                               entryController_, clock_, this);
    // Keys typed on the lock go to the pad, whoever gives the view the focus.
    setFocusProxy(entry_);
    column->addWidget(entry_, 0, Qt::AlignHCenter);
    if (desktop) {
        logout_ = new QPushButton(this);
        logout_->setObjectName(QStringLiteral("passcode-logout"));
        logout_->setFlat(true);
        logout_->setCursor(Qt::PointingHandCursor);
        connect(logout_, &QPushButton::clicked, this, [this] { tasks_.spawn(logout()); });
        column->addSpacing(16);
        column->addWidget(logout_, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    state_ = uses_.passcode.passcode.listen([this](const PasscodeState& s) { entry_->setKind(s.passcode.kind); });
    retranslate();
    // Comes after retranslate(), which writes the title for a wait of zero. A view built in the
    // middle of a wait thus opens with the countdown and a blocked entry.
    startWait(controller_->wait());
}

// The ticker and the subscription call back through a plain this, so both end before the members
// they touch are destroyed.
PasscodeLockView::~PasscodeLockView() {
    ticker_.reset();
    state_.cancel();
}

void PasscodeLockView::submit(const QString& code) {
    const UnlockResult result = controller_->tryUnlock(code);
    switch (result.kind) {
    case UnlockResult::Kind::unlocked: break;  // the gate takes the view away
    case UnlockResult::Kind::wrongPasscode:
        entryController_->wrong();
        startWait(result.wait);
        break;
    case UnlockResult::Kind::tooSoon:
        entryController_->clear();
        startWait(result.wait);
        break;
    }
}

// Replaces a countdown that is already running. The ticks ask the controller for the time left and
// do not count themselves: a wait of 2500 ms shows 3, a tick that finds 1500 ms left shows 2, and
// one that finds nothing left stops the ticker and opens the entry.
void PasscodeLockView::startWait(std::chrono::milliseconds wait) {
    ticker_.reset();
    showWait(wait);
    if (wait.count() <= 0) return;
    ticker_ = clock_->startTimer(
        std::chrono::seconds(1),
        [this] {
            const auto w = controller_->wait();
            if (w.count() <= 0) ticker_.reset();
            showWait(w);
        },
        true);
}

// Keeps the wait in wait_ so that retranslate() can write the same title again in another language
// between two ticks.
void PasscodeLockView::showWait(std::chrono::milliseconds wait) {
    wait_ = wait;
    entry_->setEntryEnabled(wait.count() <= 0);
    title_->setText(passcodeLockTitle(this, wait));
}

void PasscodeLockView::retranslate() {
    title_->setText(passcodeLockTitle(this, wait_));
    if (logout_) logout_->setText(AppLocalizations::of(this).text("passcodeLogOut"));
    const Theme& theme = Theme::of(this);
    QFont font = theme.text.loginTitle.font();
    font.setPixelSize(scaledPixels(this, 20));
    title_->setFont(font);
    QPalette p = title_->palette();
    p.setColor(QPalette::WindowText, theme.colors.text);
    title_->setPalette(p);
    if (logout_) {
        logout_->setFont(theme.text.buttonLabel.font());
        logout_->setStyleSheet(QStringLiteral("QPushButton#passcode-logout { color: %1; border: none; padding: 8px 16px; }")
                                   .arg(theme.colors.accent.name(QColor::HexArgb)));
    }
}

void PasscodeLockView::restyle() {
    retranslate();
    update();
}

void PasscodeLockView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) retranslate();
    // A style change comes with a new interface scale.
    if (event->type() == QEvent::StyleChange) retranslate();
    QWidget::changeEvent(event);
}

void PasscodeLockView::showEvent(QShowEvent* event) {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* scope = qobject_cast<ThemeScope*>(w)) {
            // Connects to the nearest theme scope above. The parent chain may differ at each show,
            // so the search is done here, and the unique connection keeps repeated shows from
            // restyling several times per change.
            connect(scope, &ThemeScope::themeChanged, this, &PasscodeLockView::restyle, Qt::UniqueConnection);
            break;
        }
    retranslate();
    entry_->setFocus();
    QWidget::showEvent(event);
}

void PasscodeLockView::paintEvent(QPaintEvent*) {
    // Opaque: nothing of the app below shows through.
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.fillRect(rect(), theme.colors.background);
    p.setRenderHint(QPainter::Antialiasing);
    // The outlined lock just above the title.
    const QPointF c(width() / 2.0, title_->geometry().top() - 44);
    p.setPen(QPen(theme.colors.accent, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(c.x() - 14, c.y() - 4, 28, 22), 4, 4);
    QPainterPath shackle;
    shackle.moveTo(c.x() - 9, c.y() - 4);
    shackle.lineTo(c.x() - 9, c.y() - 11);
    // Starts at the left end of the circle and sweeps 180 degrees over the top to the right,
    // ending 18 pixels across, where the last line goes down to the body.
    shackle.arcTo(QRectF(c.x() - 9, c.y() - 20, 18, 18), 180, -180);
    shackle.lineTo(c.x() + 9, c.y() - 4);
    p.drawPath(shackle);
    p.drawLine(QPointF(c.x(), c.y() + 5), QPointF(c.x(), c.y() + 10));
}

// The controller is copied into the coroutine, so turning the passcode off after the wait does not
// go through a member of the view.
QCoro::Task<> PasscodeLockView::logout() {
    auto controller = controller_;
    // Nobody signed in: nobody to sign out.
    if (!uses_.session) co_return;
    auto leaving = uses_.session->logout();
    // A log-out that failed leaves the user signed in, so the lock stays on;
    // the failure reaches the error log through spawn.
    co_await tasks_.run(std::move(leaving));
    controller->turnOff();
}

} // namespace tolm
