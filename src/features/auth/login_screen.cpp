/*
 * Shows the sign-in form and runs one attempt at a time: a coroutine obtains a token, logs the
 * session in with it and reports back through two callbacks. What went wrong is stored as state,
 * not as text, so the failure line can be written again in another language. Colours, fonts and
 * scaled sizes are set in one place that can run again at any time. While the screen is shown and
 * idle it holds a handle to a browser started ahead, which the next attempt uses up.
 */
#include "features/auth/login_screen.h"

#include "base/async_errors.h"
#include "platform/error_log.h"
#include "base/registry/registry.h"
#include "data/providers.h"
#include "features/auth/sign_in.h"
#include "l10n/app_localizations.h"
#include "widgets/busy_ring.h"
#include "widgets/texts/error_text.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/accounts_metrics.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolm {

QString loginFailureText(const QWidget* widget, ChatError error) {
    return chatErrorText(AppLocalizations::of(widget), error);
}

QString loginBrowserFailureText(const QWidget* widget, SignInBrowserFailure failure) {
    const auto l10n = AppLocalizations::of(widget);
    // Only a browser that can't be started has its own text; the other failures share one here and
    // are told apart in the error log.
    return failure == SignInBrowserFailure::missing ? l10n.text("loginBrowserMissing")
                                                    : l10n.text("loginBrowserFailed");
}

namespace {

// What the error log keeps of a failed in-app browser (never what it sent).
QString browserFailureNote(SignInBrowserFailure failure) {
    switch (failure) {
    case SignInBrowserFailure::missing:
        return QStringLiteral("the sign-in browser program could not be started");
    case SignInBrowserFailure::crashed:
        return QStringLiteral("the sign-in browser program crashed");
    case SignInBrowserFailure::noLink:
        return QStringLiteral("the sign-in browser program ended without a link");
    case SignInBrowserFailure::badLine:
        return QStringLiteral("the sign-in browser program handed back no app link");
    }
    return {};
}

} // namespace

namespace {

// The app icon at its login size, its corners rounded.
QPixmap loginIconPicture(qreal devicePixelRatio) {
    constexpr int side = kAccountsMetrics.signIn.icon;
    // The picture is made in device pixels: a side of 80 at a ratio of 1.5 would give 120.
    const int pixels = qRound(side * devicePixelRatio);
    QPixmap out(pixels, pixels);
    out.fill(Qt::transparent);
    const QImage icon(QStringLiteral(":/assets/icon.png"));
    // Without the icon the picture stays transparent but keeps its size, so the column's layout
    // doesn't change.
    if (!icon.isNull()) {
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath corners;
        const double corner = pixels * kAccountsMetrics.signIn.iconCorner;
        corners.addRoundedRect(QRectF(0, 0, pixels, pixels), corner, corner);
        p.setClipPath(corners);
        p.drawImage(QRect(0, 0, pixels, pixels), icon);
    }
    // Set after painting: the painter above works in raw pixels, and with the ratio already set it
    // would scale those coordinates once more.
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

} // namespace

LoginScreen::LoginScreen(Uses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("login-screen"));
    // The column is centred and no wider than a form column; its button spans the column.
    auto* outer = new QHBoxLayout(this);
    auto* form = new QWidget(this);
    form->setMaximumWidth(int(Theme::of(this).metrics.formColumnMaxWidth));
    outer->addStretch(1);
    // With 100 parts against 1 on each side, the form takes nearly all the width until it reaches
    // its maximum; the two stretches then share the rest and centre it.
    outer->addWidget(form, 100);
    outer->addStretch(1);
    auto* column = new QVBoxLayout(form);
    const int inset = int(Theme::of(this).metrics.formColumnInset);
    column->setContentsMargins(inset, inset, inset, inset);
    column->addStretch(1);

    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("login-icon"));
    icon_->setAlignment(Qt::AlignHCenter);
    column->addWidget(icon_);

    title_ = new QLabel(QStringLiteral("Tolm by Vantor"), this);
    title_->setObjectName(QStringLiteral("login-title"));
    title_->setAlignment(Qt::AlignHCenter);
    column->addWidget(title_);

    subtitle_ = new QLabel(this);
    subtitle_->setAlignment(Qt::AlignHCenter);
    subtitle_->setWordWrap(true);
    column->addWidget(subtitle_);

    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("login-error"));
    error_->setAlignment(Qt::AlignHCenter);
    error_->setWordWrap(true);
    error_->hide();
    column->addWidget(error_);

    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("login-google"));
    button_->setMinimumHeight(kAccountsMetrics.signIn.buttonHeight);
    // The ring lies in a layout inside the button, in the middle, where the label stands when no
    // attempt runs.
    auto* inside = new QHBoxLayout(button_);
    inside->setContentsMargins(0, 0, 0, 0);
    spinner_ = new BusyRing(kAccountsMetrics.signIn.spinner, kAccountsMetrics.signIn.spinnerStroke, std::nullopt, button_);
    spinner_->setObjectName(QStringLiteral("login-spinner"));
    spinner_->hide();
    inside->addWidget(spinner_, 0, Qt::AlignCenter);
    connect(button_, &QPushButton::clicked, this, &LoginScreen::signIn);
    column->addWidget(button_);
    column->addStretch(1);

    // Both calls use the labels, the button and the ring, so they come after all of these are
    // made.
    retranslate();
    applyTheme();
}

// Runs on construction, on each show and on theme or style changes, so it sets every value anew
// and adds nothing up.
void LoginScreen::applyTheme() {
    const Theme& theme = Theme::of(this);
    auto paint = [](QLabel* label, const TextStyle& style, const QColor& colour) {
        label->setFont(style.font());
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
    };
    // The icon's app pixels drawn at the window's pixel density times the interface scale.
    QPixmap icon = loginIconPicture(devicePixelRatioF() * interfaceScaleOf(this));
    // Marking the picture with the window's density alone lets it grow by the interface scale: a
    // side of 80 at density 2 and scale 1.25 is drawn with 200 pixels and takes up 100.
    icon.setDevicePixelRatio(devicePixelRatioF());
    icon_->setPixmap(icon);
    paint(title_, theme.text.loginTitle, theme.text.loginTitle.colorOr(theme.colors.text));
    paint(subtitle_, theme.text.body, theme.text.body.colorOr(theme.colors.textSecondary));
    paint(error_, theme.text.body, theme.colors.danger);
    spinner_->setColor(theme.colors.onAccent);
    // The label in the accent buttons' style; the button's measures at the interface scale.
    button_->setFont(theme.text.buttonLabel.font());
    const SignInMetrics& sm = kAccountsMetrics.signIn;
    button_->setMinimumHeight(scaledPixels(this, sm.buttonHeight));
    spinner_->setFixedSize(scaledPixels(this, sm.spinner), scaledPixels(this, sm.spinner));
    // The first arg call fills %1 to %3 together, so the pressed colour is its third value
    // although it stands last in the sheet. The two later calls fill the lowest number left, %4
    // and then %5.
    button_->setStyleSheet(QStringLiteral("QPushButton#login-google { background: %1; color: %2; border: none;"
                                          " border-radius: %4px; padding: 0 %5px; }"
                                          "QPushButton#login-google:pressed { background: %3; }")
                               .arg(theme.colors.accent.name(QColor::HexArgb), theme.colors.onAccent.name(QColor::HexArgb),
                                    theme.colors.accentPressed.name(QColor::HexArgb))
                               .arg(scaledPixels(this, sm.buttonRadius))
                               .arg(scaledPixels(this, sm.buttonPadX)));
}


void LoginScreen::showEvent(QShowEvent* event) {
    // The theme in force is known once the screen sits under its scope.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* scope = qobject_cast<ThemeScope*>(w)) {
            // The screen can be shown many times; the unique connection keeps one theme change
            // from running the styling more than once.
            connect(scope, &ThemeScope::themeChanged, this, &LoginScreen::applyTheme, Qt::UniqueConnection);
            break;
        }
    applyTheme();
    QWidget::showEvent(event);
    // A running attempt has its own browser, so none is started beside it.
    if (!busy_) prepareBrowser();
}

// A handle still held means a browser is already waiting, so showing the screen again doesn't ask
// for another.
void LoginScreen::prepareBrowser() {
    if (standby_.active() || !uses_.signIn) return;
    try {
        standby_ = uses_.signIn->prepare();
    } catch (...) {
        // The tap starts it then.
        reportUncaughtError(std::current_exception());
    }
}

void LoginScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) retranslate();
    // A style change comes with a new interface scale.
    if (event->type() == QEvent::StyleChange) applyTheme();
    QWidget::changeEvent(event);
}

// Writes the texts from the stored state, so it serves a language change as well as a change of
// state. While busy the button's label is empty to make room for the ring. Without a failure the
// error line keeps its old text, which is hidden.
void LoginScreen::retranslate() {
    const auto l10n = AppLocalizations::of(this);
    subtitle_->setText(l10n.text("loginSubtitle"));
    button_->setText(busy_ ? QString() : l10n.text("loginGoogle"));
    if (failure_) error_->setText(loginFailureText(this, *failure_));
    else if (noToken_) error_->setText(l10n.text("loginNoToken"));
    else if (browserFailure_) error_->setText(loginBrowserFailureText(this, *browserFailure_));
}

void LoginScreen::setBusy(bool busy) {
    // Stored first, because the label written below depends on it. The button stays enabled; it is
    // this flag that makes a further tap do nothing.
    busy_ = busy;
    spinner_->setVisible(busy);
    retranslate();
}

void LoginScreen::setFailure(std::optional<ChatError> failure, bool noToken,
                             std::optional<SignInBrowserFailure> browserFailure) {
    failure_ = failure;
    // At most one of the three reasons is kept: a chat error comes before a missing token, and
    // that before a browser failure. With none given, the line is cleared and hidden.
    noToken_ = noToken && !failure;
    browserFailure_ = failure_ || noToken_ ? std::nullopt : browserFailure;
    error_->setVisible(failure_.has_value() || noToken_ || browserFailure_.has_value());
    retranslate();
}

namespace {

// Everything comes by value, so the coroutine's frame keeps the flow and the session alive while
// it waits. The screen may go in the meantime, hence the check before each callback.
QCoro::Task<> runSignIn(QPointer<LoginScreen> screen, std::shared_ptr<GoogleSignInFlow> flow,
                        GroupRef<SessionOps> session,
                        std::function<void(std::optional<ChatError>, bool, std::optional<SignInBrowserFailure>)> failed,
                        std::function<void(bool)> done) {
    std::exception_ptr escaped;
    bool signedIn = false;
    try {
        auto obtaining = flow->obtainToken();
        std::optional<QString> token = co_await std::move(obtaining);
        // No token and no exception means the user came back without finishing or the time ran
        // out. That is no failure: the screen just becomes idle again, without a message.
        if (token) {
            auto login = session->loginWithToken(std::move(*token));
            co_await std::move(login);
            signedIn = true;
        }
    } catch (const ChatException& e) {
        // What the screen says is in the error log too, with the detail.
        ErrorLog::noteShown(QStringLiteral("sign-in failed: ") + e.toString(), QStringLiteral("sign-in"));
        if (screen) failed(e.error(), false, std::nullopt);
    } catch (const SignInWithoutToken&) {
        ErrorLog::noteShown(QStringLiteral("sign-in failed: the sign-in page answered without a token"),
                            QStringLiteral("sign-in"));
        if (screen) failed(std::nullopt, true, std::nullopt);
    } catch (const SignInBrowserFailed& e) {
        ErrorLog::noteShown(QStringLiteral("sign-in failed: ") + browserFailureNote(e.failure), QStringLiteral("sign-in"));
        if (screen) failed(std::nullopt, false, e.failure);
    } catch (...) {
        // Kept until the end, so that the screen leaves its busy state before the unexpected error
        // goes on to whoever runs the task.
        escaped = std::current_exception();
    }
    if (screen) done(signedIn && !escaped);
    if (escaped) std::rethrow_exception(escaped);
}

} // namespace

void LoginScreen::signIn() {
    if (busy_ || !uses_.session || !uses_.signIn) return;
    setFailure(std::nullopt);
    // Must come before the coroutine is made: a QCoro task starts running at once and can finish
    // without waiting, for instance when there is no sign-in host. Set afterwards, the busy state
    // would then never end.
    setBusy(true);
    QPointer<LoginScreen> self(this);
    tasks_.spawn(runSignIn(
        self, uses_.signIn, uses_.session,
        [self](std::optional<ChatError> error, bool noToken, std::optional<SignInBrowserFailure> browser) {
            if (self) self->setFailure(error, noToken, browser);
        },
        [self](bool signedIn) {
            if (!self) return;
            self->setBusy(false);
            // Another attempt may follow: the browser waits for it again
            // (the attempt took the one started before).
            if (signedIn || !self->isVisible()) return;
            // The old handle still counts as active although the attempt took its program, and
            // preparing would return early because of it.
            self->standby_.cancel();
            self->prepareBrowser();
        }));
}

} // namespace tolm
