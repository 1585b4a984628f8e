/*
 * Builds a themed page and a spinner in one stacked layout and switches between them and a
 * successfully started view. Both buttons spawn the same coroutine, which marks the screen busy,
 * runs the stored routines and records either an error or the new view. State lives in three
 * members, the error, the busy flag and the replacement, and one method turns them into what is
 * visible, so a change to them takes effect once that method runs. A replacement that fails
 * afterwards is handed back through the same path.
 */
#include "app/startup_failed.h"

#include "base/async_errors.h"
#include "l10n/language_codes.h"
#include "matrix_client/matrix_error.h"
#include "widgets/busy_ring.h"
#include "widgets/glyphs.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QtDebug>

namespace tolm {
namespace {

// Filled by position in both languages, so a field moved or added here must move in both lists
// too.
struct Texts {
    QString heading, retry, note, reset, damaged;
};

// The app speaks Russian and English; a system language that is neither
// gets Russian, the first of them.
Texts texts() {
    const bool russian = resolveAppLocale(QLocale().uiLanguages(), {QStringLiteral("ru"), QStringLiteral("en")}) ==
                         QStringLiteral("ru");
    if (russian)
        return {QStringLiteral("Не удалось запустить приложение"), QStringLiteral("Повторить"),
                QStringLiteral("Данные на этом телефоне будут очищены. История чатов хранится на сервере и "
                               "появится после входа."),
                QStringLiteral("Войти заново"),
                QStringLiteral("Данные чатов на этом компьютере повреждены. Войдите заново, чтобы загрузить их с сервера.")};
    return {QStringLiteral("The app could not start"), QStringLiteral("Retry"),
            QStringLiteral("The data on this phone will be cleared. Chat history is kept on the server and "
                           "comes back after sign-in."),
            QStringLiteral("Sign in again"),
            QStringLiteral("The chat data on this computer is damaged. Sign in again to load it from the server.")};
}

// The filled and the text button of the theme.
void styleFilledButton(QPushButton* button, const Theme& theme) {
    button->setFont(theme.text.buttonLabel.font());
    button->setMinimumSize(int(theme.metrics.textButtonMinWidth), int(theme.metrics.filledButtonMinHeight));
    // Half the minimum height rounds the ends fully: a height of 40 gives a radius of 20.
    const int radius = int(theme.metrics.filledButtonMinHeight / 2);
    // The first arg call fills %1 and %2 together; each later one takes the lowest marker left, so
    // radius becomes %3 and the pressed colour %4. The order of the calls must match the markers.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                                         " padding: 0 24px; } QPushButton:pressed { background: %4; }")
                              .arg(theme.colors.accent.name(QColor::HexArgb),
                                   theme.text.buttonLabel.colorOr(theme.colors.onAccent).name(QColor::HexArgb))
                              .arg(radius)
                              .arg(theme.colors.accentPressed.name(QColor::HexArgb)));
}

void styleTextButton(QPushButton* button, const Theme& theme) {
    button->setFont(theme.text.dialogButton.font());
    button->setMinimumSize(int(theme.metrics.textButtonMinWidth), int(theme.metrics.textButtonMinHeight));
    const int radius = int(theme.metrics.textButtonMinHeight / 2);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                                         " border-radius: %2px; padding: 0 12px; }"
                                         " QPushButton:pressed { background: %3; }")
                              .arg(theme.text.dialogButton.colorOr(theme.colors.dialogButtonText).name(QColor::HexArgb))
                              .arg(radius)
                              .arg(theme.colors.dialogButtonOverlay.name(QColor::HexArgb)));
}

// Replaces the label's font as well as its colour, so a label with a special font has to set it
// again afterwards. The fallback colour serves a style that names none.
void styleLabel(QLabel* label, const TextStyle& style, const QColor& fallback) {
    label->setFont(style.font());
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, style.colorOr(fallback));
    label->setPalette(p);
}

} // namespace

StartupFailed::StartupFailed(Start start, Reset reset, OnError onError, std::exception_ptr error, QWidget* parent)
    : QWidget(parent),
      start_(std::move(start)),
      reset_(std::move(reset)),
      onError_(std::move(onError)),
      error_(std::move(error)) {
    setObjectName(QStringLiteral("startup-failed"));
    setWindowTitle(QStringLiteral("Tolm by Vantor"));
    // A shell of its own: the dark phone theme, whatever the app's theme.
    const Theme& theme = Theme::dark(false);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, theme.colors.background);
    setPalette(ground);
    // A plain child widget does not paint its palette's background by itself; without this the
    // parent would show through.
    setAutoFillBackground(true);
    const Texts t = texts();

    page_ = new ThemeScope(theme);
    auto* column = new QVBoxLayout(page_);
    const int inset = int(theme.metrics.formColumnInset);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(16);
    // Together with the stretch at the end of the column this keeps the content centred
    // vertically.
    column->addStretch();
    auto* icon = new QLabel(glyphText(Glyph::error_outline));
    icon->setObjectName(QStringLiteral("startup-icon"));
    icon->setFont(glyphFont(theme.metrics.iconSize));
    icon->setAlignment(Qt::AlignCenter);
    styleLabel(icon, theme.text.body, theme.colors.textSecondary);
    // The glyph font again, since styleLabel has just put the body font in its place and the icon
    // is a character of the glyph font.
    icon->setFont(glyphFont(theme.metrics.iconSize));
    column->addWidget(icon);
    auto* heading = new QLabel(t.heading);
    heading->setObjectName(QStringLiteral("startup-heading"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    styleLabel(heading, theme.text.dialogTitle, theme.colors.text);
    column->addWidget(heading);
    errorLabel_ = new QLabel;
    errorLabel_->setObjectName(QStringLiteral("startup-error"));
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setWordWrap(true);
    // Error text can hold angle brackets, which a label left to detect the format might render as
    // markup.
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    styleLabel(errorLabel_, theme.text.dialogBody, theme.colors.text);
    // Measured after styleLabel, because the height depends on the font set there: a line spacing
    // of 20 gives 80 pixels.
    errorLabel_->setMaximumHeight(errorLabel_->fontMetrics().lineSpacing() * 4);  // up to 4 lines
    column->addWidget(errorLabel_);
    auto* retryButton = new QPushButton(t.retry);
    retryButton->setObjectName(QStringLiteral("startup-retry"));
    retryButton->setDefault(true);
    styleFilledButton(retryButton, theme);
    column->addWidget(retryButton, 0, Qt::AlignHCenter);
    auto* note = new QLabel(t.note);
    note->setObjectName(QStringLiteral("startup-note"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    styleLabel(note, theme.text.body, theme.colors.textSecondary);
    column->addWidget(note);
    auto* resetButton = new QPushButton(t.reset);
    resetButton->setObjectName(QStringLiteral("startup-reset"));
    resetButton->setFlat(true);
    styleTextButton(resetButton, theme);
    column->addWidget(resetButton, 0, Qt::AlignHCenter);
    column->addStretch();

    spinner_ = new ThemeScope(theme);
    auto* spinnerColumn = new QVBoxLayout(spinner_);
    auto* ring = new BusyRing;
    ring->setObjectName(QStringLiteral("startup-busy"));
    spinnerColumn->addWidget(ring, 0, Qt::AlignCenter);

    // The page and the spinner were made without a parent; adding them to this layout makes them
    // children of the screen, which then deletes them.
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(page_);
    stack_->addWidget(spinner_);

    connect(retryButton, &QPushButton::clicked, this, [this] { tasks_.spawn(retry(false)); });
    connect(resetButton, &QPushButton::clicked, this, [this] { tasks_.spawn(retry(true)); });
    showState();
}

StartupFailed::~StartupFailed() = default;

// Rethrows the stored error to learn its type. Any other exception, or none, falls through to the
// general description.
QString StartupFailed::errorText() const {
    // A damaged store is said plainly: only signing in again mends it.
    try {
        if (error_) std::rethrow_exception(error_);
    } catch (const mx::MatrixException& e) {
        if (e.isStoreDamaged()) return texts().damaged;
    } catch (...) {
    }
    return describeError(error_);
}

// Removing a widget from the layout neither hides nor deletes it, so both are done here. The
// deletion waits for the event loop, letting code of the replacement that is still running return
// first.
void StartupFailed::failedLater(std::exception_ptr error) {
    if (replacement_) {
        stack_->removeWidget(replacement_);
        replacement_->hide();
        replacement_->deleteLater();
        replacement_ = nullptr;
    }
    error_ = std::move(error);
    showState();
}

// A replacement wins over the spinner, and the spinner over the page. The widget chosen must
// already be in the stack.
void StartupFailed::showState() {
    errorLabel_->setText(errorText());
    if (replacement_) stack_->setCurrentWidget(replacement_);
    else stack_->setCurrentWidget(busy_ ? spinner_ : page_);
}

QCoro::Task<void> StartupFailed::retry(bool reset) {
    if (busy_) co_return;  // only the spinner shows: no second retry at once
    const CancelToken screen = tasks_.token();
    busy_ = true;
    // An earlier replacement has to go before showState, which would otherwise keep showing it
    // instead of the spinner.
    if (replacement_) {
        stack_->removeWidget(replacement_);
        replacement_->deleteLater();
        replacement_ = nullptr;
    }
    showState();

    // The routines outlive this screen if it goes while they run.
    const Start start = start_;
    const Reset resetData = reset_;
    const OnError onError = onError_;
    std::unique_ptr<QWidget> view;
    std::exception_ptr failed;
    QString stack;
    try {
        // If the reset throws, start is not run and the failure is handled like one of start
        // itself.
        if (reset) co_await resetData();
        view = co_await start();
    } catch (...) {
        failed = std::current_exception();
        stack = currentStack();
    }
    // Reported before the check below, so a failure is logged and passed on even when the screen
    // has gone. The handler may be empty, and calling an empty function would throw.
    if (failed) {
        qDebug().noquote() << "Start-up failed again: " + describeError(failed) + QLatin1Char('\n') + stack;
        if (onError) onError(failed, stack);
    }
    // Up to here, after the first wait, only locals are used; the members may be touched only past
    // this line.
    screen.check();  // the screen went while they ran
    if (failed) error_ = failed;
    busy_ = false;
    // A start that returns null without throwing leaves no replacement, so the page comes back
    // with its previous error.
    if (view) {
        // Until now the unique pointer owned the view and would delete it on an early exit;
        // addWidget hands it to this screen as a child.
        replacement_ = view.release();
        stack_->addWidget(replacement_);
    }
    showState();
}

} // namespace tolm
