/*
 * Lets the user set, change and turn off the passcode. PasscodeScreen shows one of three pages:
 * the check of the current code, the offer to set one, or the settings. rebuild() picks the page
 * from the controller's state and from entered_, which says whether the code was already given
 * here, and runs again on each state change. Creating or changing a code happens in
 * PasscodeCreateScreen, which lies over the page, takes the code twice and reports through done().
 * Changes go to the controller, and the pages are built from its state.
 */
#include "features/passcode/passcode_screens.h"
#include "widgets/glyphs.h"

#include "base/registry/registry.h"
#include "data/passcode/passcode_controller.h"
#include "data/providers.h"
#include "widgets/chat_pane.h"
#include "features/passcode/passcode_entry.h"
#include "features/passcode/passcode_lock_view.h"
#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"
#include "widgets/panels.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolm {
namespace {

// Font and colour are fixed when the label is made. Without a key the object name stays empty.
// Callers that want another alignment than the centre set it afterwards.
QLabel* passcodeScreenLabel(QWidget* parent, const QString& text, const TextStyle& style, const QColor& color,
                            const char* key = nullptr) {
    auto* label = new QLabel(text, parent);
    if (key) label->setObjectName(QString::fromLatin1(key));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(style.font());
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

// A plain settings row: the title at the start, an optional value at the end.
QPushButton* passcodeScreenRow(QWidget* parent, const char* key, const QString& title, const QColor& color,
                               const QString& value = QString(), const QColor& valueColor = QColor()) {
    auto* row = new QPushButton(parent);
    row->setObjectName(QString::fromLatin1(key));
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, only labels in a layout, so the height is given here.
    row->setMinimumHeight(48);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 0, 16, 0);
    // Inside a button a label may paint in any of the text roles.
    const auto paint = [](QLabel* label, const QColor& c) {
        QPalette p = label->palette();
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) p.setColor(role, c);
        label->setPalette(p);
    };
    auto* name = new QLabel(title, row);
    paint(name, color);
    // The stretch gives the title all spare width and so pushes the value to the far end.
    line->addWidget(name, 1);
    if (!value.isEmpty()) {
        auto* end = new QLabel(value, row);
        paint(end, valueColor);
        line->addWidget(end);
    }
    return row;
}

// The large outlined lock over the page's text, in the accent colour.
class LockPicture final : public QWidget {
public:
    explicit LockPicture(QWidget* parent) : QWidget(parent) { setFixedSize(64, 64); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The lock is drawn on a grid of 24 units: at a width of 64 one unit is 64 / 24, about
        // 2.67 pixels, and the pen is about 4.3 pixels wide. Another fixed size scales the whole
        // picture.
        const double u = width() / 24.0;
        p.setPen(QPen(Theme::of(this).colors.accent, 1.6 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(5 * u, 10 * u, 14 * u, 11 * u), 2 * u, 2 * u);
        QPainterPath shackle(QPointF(8 * u, 10 * u));
        shackle.lineTo(8 * u, 7 * u);
        // Runs from the left end of the circle over the top to the right end, from x = 8 to x = 16
        // units, where the next line goes down to the body.
        shackle.arcTo(QRectF(8 * u, 3 * u, 8 * u, 8 * u), 180, -180);
        shackle.lineTo(16 * u, 10 * u);
        p.drawPath(shackle);
        p.drawLine(QPointF(12 * u, 14.5 * u), QPointF(12 * u, 16.5 * u));
    }
};

const char* forgetText(bool desktop) { return desktop ? "passcodeForgetDesktop" : "passcodeForgetPhone"; }

} // namespace

// Every value without a case of its own reads as five hours, so 120 would too. A new auto-lock
// choice needs its case here, since both the settings row and the dialog take their text from this
// function.
QString autoLockText(const AppLocalizations& l10n, int seconds) {
    switch (seconds) {
    case 0: return l10n.text("passcodeAutoLockOff");
    case 60: return l10n.text("passcodeAutoLockMinute");
    case 300: return l10n.text("passcodeAutoLockFiveMinutes");
    case 3600: return l10n.text("passcodeAutoLockHour");
    default: return l10n.text("passcodeAutoLockFiveHours");
    }
}

// ---- create screen

PasscodeCreateScreen::PasscodeCreateScreen(const PasscodeUses& uses, QWidget* parent)
    : QWidget(parent), controller_(uses.controller) {
    setObjectName(QStringLiteral("passcode-create"));
    const std::shared_ptr<Clock> clock = uses.clock;
    // A change of passcode starts with the kind in use, a first passcode with a PIN.
    kind_ = controller_->state().isSet() ? controller_->state().passcode.kind : PasscodeKind::pin;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 24);
    auto* bar = new QHBoxLayout;
    auto* back = new QPushButton(this);
    setButtonGlyph(back, Glyph::arrow_back);
    back->setObjectName(QStringLiteral("passcode-create-back"));
    back->setFlat(true);
    // Going back stores nothing: the controller hears of a code only when both entries match, so
    // an existing passcode stays as it was.
    connect(back, &QPushButton::clicked, this, [this] { Q_EMIT done(false); });
    bar->addWidget(back);
    bar->addStretch(1);
    switchKind_ = new QPushButton(this);
    switchKind_->setObjectName(QStringLiteral("passcode-switch-kind"));
    switchKind_->setFlat(true);
    connect(switchKind_, &QPushButton::clicked, this, &PasscodeCreateScreen::switchKind);
    bar->addWidget(switchKind_);
    column->addLayout(bar);
    column->addStretch(1);
    const Theme& theme = Theme::of(this);
    title_ = passcodeScreenLabel(this, QString(), theme.text.loginTitle, theme.colors.text, "passcode-create-title");
    column->addWidget(title_);
    line_ = passcodeScreenLabel(this, QString(), theme.text.body, theme.colors.textSecondary, "passcode-create-line");
    column->addWidget(line_);
    column->addSpacing(24);
    entryController_ = new PasscodeEntryController(this);
    entry_ = new PasscodeEntry(kind_, [this](const QString& code) { submit(code); }, entryController_, clock, this);
    setFocusProxy(entry_);
    column->addWidget(entry_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The labels and the switch button were made without text; this fills them for the first step.
    retranslate();
}

// An empty first_ means the first entry is due, otherwise the repeat. Entering A then A creates
// the passcode. Entering A then B drops A as well, so the next code counts as a new first entry
// and has to be repeated: after A, B, the codes B, B succeed.
void PasscodeCreateScreen::submit(const QString& code) {
    if (!first_) {
        first_ = code;
        mismatch_ = false;
        entryController_->clear();
    } else if (*first_ == code) {
        // Stored before done() is sent, because the receiver rebuilds its page from the
        // controller's state. The return skips the new texts, as the screen is on its way out.
        controller_->create(code, kind_);
        Q_EMIT done(true);
        return;
    } else {
        first_.reset();
        mismatch_ = true;
        entryController_->wrong();
    }
    retranslate();
}

void PasscodeCreateScreen::switchKind() {
    kind_ = kind_ == PasscodeKind::pin ? PasscodeKind::password : PasscodeKind::pin;
    // The first code must not outlive its kind: the digits of a PIN typed again as a password
    // would compare equal and be stored under the other kind.
    first_.reset();
    mismatch_ = false;
    entry_->setKind(kind_);
    entryController_->clear();
    retranslate();
}

// Derives all texts from kind_, first_ and mismatch_, so whoever changes one of them calls this
// afterwards. A mismatch comes with an empty first_, so the title asks for a new passcode while
// the line below tells what went wrong.
void PasscodeCreateScreen::retranslate() {
    const Theme& theme = Theme::of(this);
    const bool pin = kind_ == PasscodeKind::pin;
    switchKind_->setText(pin ? AppLocalizations::of(this).text("passcodeSwitchToPassword")
                             : AppLocalizations::of(this).text("passcodeSwitchToPin"));
    title_->setText(first_ ? AppLocalizations::of(this).text("passcodeReEnterYourPasscode")
                           : AppLocalizations::of(this).text("passcodeCreateAPasscode"));
    QPalette p = line_->palette();
    if (mismatch_) {
        line_->setText(AppLocalizations::of(this).text("passcodePasscodesDontMatchPlease"));
        p.setColor(QPalette::WindowText, theme.colors.danger);
    } else {
        line_->setText(pin ? AppLocalizations::of(this).text("passcodeEnterDigitsNote")
                           : AppLocalizations::of(this).text("passcodePleaseEnterThePassword"));
        // Set back explicitly, or the line would keep the danger colour after a mismatch.
        p.setColor(QPalette::WindowText, theme.colors.textSecondary);
    }
    line_->setPalette(p);
}

void PasscodeCreateScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) retranslate();
    QWidget::changeEvent(event);
}

// The screen lies over the settings page as a child of it, so it paints its whole area to hide
// what is below.
void PasscodeCreateScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::of(this).colors.background);
}

// ---- settings page

PasscodeScreen::PasscodeScreen(PasscodeUses uses, bool desktop, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), controller_(uses_.controller), clock_(uses_.clock), desktop_(desktop) {
    setObjectName(QStringLiteral("passcode-screen"));
    // With no passcode set there is nothing to ask for, so the check counts as passed from the
    // start.
    entered_ = !controller_->state().isSet();
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    const PageBar bar = makePageBar(AppLocalizations::of(this).text("passcodePasscodeLock"), Theme::of(this), this);
    bar.back->setObjectName(QStringLiteral("passcode-back"));
    bar.title->setObjectName(QStringLiteral("passcode-title"));
    barTitle_ = bar.title;
    connect(bar.back, &QToolButton::clicked, this, &PasscodeScreen::backRequested);
    column_->addWidget(bar.bar);
    state_ = uses_.passcode.listen([this](const PasscodeState&) { rebuild(); });
    rebuild();
}

// Both the timer and the subscription hold a plain this, so they are ended before the members go.
PasscodeScreen::~PasscodeScreen() {
    ticker_.reset();
    state_.cancel();
}

// Shows the page that fits the state: set and not yet entered gives the check, set and entered the
// settings, not set the offer. Settings are built anew even when the page stays the same, because
// their values are read while building: going from 60 to 300 seconds shows only after a rebuild.
void PasscodeScreen::rebuild() {
    const bool set = controller_->state().isSet();
    // Remembered for the rest of this screen's life: whoever sets a passcode from here goes on to
    // the settings without being asked for it.
    if (!set) entered_ = true;
    const Page next = set && !entered_ ? Page::ask : set ? Page::settings : Page::none;
    if (current_ && next == page_ && next == Page::ask) return;  // keep what is being typed
    page_ = next;
    if (current_) {
        current_->hide();
        current_->setParent(nullptr);
        // Deleted later, since a click on a control of this very page may have led here. Taking
        // the parent away removes the page from the layout at once.
        current_->deleteLater();
    }
    // Cleared before the next page is built: these point into the old page, and askPage() fills
    // them again. The ticker goes too, as it writes to them.
    askController_ = nullptr;
    askEntry_ = nullptr;
    askTitle_ = nullptr;
    ticker_.reset();
    current_ = page_ == Page::ask ? askPage() : page_ == Page::none ? nonePage() : settingsPage();
    column_->addWidget(current_);
    // A newly added page lands on top of its siblings and would cover an open create screen, for
    // instance when the passcode changes under it.
    if (create_) create_->raise();
    // While the screen is still hidden, as during construction, showEvent() gives the focus
    // instead.
    if (askEntry_ && isVisible()) askEntry_->setFocus(Qt::OtherFocusReason);
}

// Sets askTitle_ and askEntry_ before calling startWait(), which writes to both. A wait left over
// from earlier wrong codes therefore shows and blocks the entry from the start.
QWidget* PasscodeScreen::askPage() {
    const Theme& theme = Theme::of(this);
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    askTitle_ = passcodeScreenLabel(page, QString(), theme.text.loginTitle, theme.colors.text, "passcode-ask-title");
    column->addWidget(askTitle_);
    column->addWidget(passcodeScreenLabel(page,
                                          AppLocalizations::of(this).text("passcodePleaseEnterYourCurrent"),
                                          theme.text.body, theme.colors.textSecondary));
    column->addSpacing(24);
    askController_ = new PasscodeEntryController(page);
    askEntry_ = new PasscodeEntry(controller_->state().passcode.kind, [this](const QString& code) { submitAsk(code); },
                                  askController_, clock_, page);
    column->addWidget(askEntry_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    startWait(controller_->wait());
    return page;
}

// Uses the same tryUnlock() as the lock screen, so wrong codes given here lead to a wait in the
// same way.
void PasscodeScreen::submitAsk(const QString& code) {
    const UnlockResult result = controller_->tryUnlock(code);
    if (result.kind == UnlockResult::Kind::unlocked) {
        entered_ = true;
        // Later: the entry that called is on the call stack.
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        return;
    }
    // The try may change the state and so rebuild the page, which can leave no check page to
    // report to.
    if (!askController_) return;
    if (result.kind == UnlockResult::Kind::wrongPasscode) askController_->wrong();
    else askController_->clear();
    startWait(result.wait);
}

// Replaces a running countdown and asks the controller again each second for the time left. The
// title comes from passcodeLockTitle(), so it reads as on the lock screen, and the entry opens
// once the wait is zero or less.
void PasscodeScreen::startWait(std::chrono::milliseconds wait) {
    ticker_.reset();
    auto show = [this](std::chrono::milliseconds w) {
        if (!askTitle_) return;
        askTitle_->setText(passcodeLockTitle(this, w));
        askEntry_->setEntryEnabled(w.count() <= 0);
    };
    show(wait);
    if (wait.count() <= 0) return;
    ticker_ = clock_->startTimer(
        std::chrono::seconds(1),
        [this, show] {
            const auto w = controller_->wait();
            if (w.count() <= 0) ticker_.reset();
            show(w);
        },
        true);
}

QWidget* PasscodeScreen::nonePage() {
    const Theme& theme = Theme::of(this);
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 24, 32, 24);
    column->addStretch(1);
    column->addWidget(new LockPicture(page), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(passcodeScreenLabel(
        page,
        AppLocalizations::of(this).text("passcodeWhenYouSetUp"),
        theme.text.body, theme.colors.text));
    column->addWidget(passcodeScreenLabel(page, AppLocalizations::of(this).text(forgetText(desktop_)), theme.text.sectionNote,
                                          theme.colors.textSecondary));
    column->addSpacing(16);
    auto* enable = new QPushButton(AppLocalizations::of(this).text("passcodeEnablePasscode"), page);
    enable->setObjectName(QStringLiteral("passcode-enable"));
    enable->setMinimumHeight(48);
    // The colours are written into the style sheet when the page is built; the selector by name
    // keeps the style on this one button.
    enable->setStyleSheet(QStringLiteral("QPushButton#passcode-enable { background: %1; color: %2; border: none;"
                                         " border-radius: 10px; padding: 0 16px; }")
                              .arg(theme.colors.accent.name(QColor::HexArgb), theme.colors.onAccent.name(QColor::HexArgb)));
    connect(enable, &QPushButton::clicked, this, &PasscodeScreen::openCreate);
    column->addWidget(enable);
    column->addStretch(1);
    return page;
}

// The values are a snapshot of the record. The handlers go through the controller instead of the
// record, so they do not depend on it after the page is built.
QWidget* PasscodeScreen::settingsPage() {
    const Theme& theme = Theme::of(this);
    const Passcode& record = controller_->state().passcode;
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    auto note = [&](const QString& text) {
        auto* label = passcodeScreenLabel(page, text, theme.text.sectionNote, theme.colors.textSecondary);
        // Notes under rows start at the left, unlike the centred labels of the other pages.
        label->setAlignment(Qt::AlignLeft);
        column->addWidget(label);
    };
    note(AppLocalizations::of(this).text("passcodeTapALockIcon"));
    auto* change = passcodeScreenRow(page, "passcode-change", AppLocalizations::of(this).text("passcodeChangePasscode"),
                                     theme.colors.text);
    connect(change, &QPushButton::clicked, this, &PasscodeScreen::openCreate);
    column->addWidget(change);
    // No fingerprint check on this platform, so no fingerprint row.
    auto* autoLock = passcodeScreenRow(page, "passcode-auto-lock", AppLocalizations::of(this).text("passcodeAutoLock"),
                                       theme.colors.text, autoLockText(AppLocalizations::of(this), record.autoLock),
                                       theme.colors.accent);
    connect(autoLock, &QPushButton::clicked, this, [this] {
        const int current = controller_->state().passcode.autoLock;
        // When askAutoLock is set it answers in place of the dialog. No answer means the choice
        // was cancelled, and the setting stays; 0 is an answer and turns auto-lock off.
        const auto chosen = askAutoLock ? askAutoLock(current) : autoLockDialog(current);
        if (chosen) controller_->setAutoLock(*chosen);
    });
    column->addWidget(autoLock);
    note(AppLocalizations::of(this).text("passcodeRequirePasscodeIfAway"));
    if (!desktop_) {
        auto* row = new SwitchRow(AppLocalizations::of(this).text("passcodeShowContent"), std::nullopt,
                                  record.showInSwitcher, page);
        row->setObjectName(QStringLiteral("passcode-switcher"));
        row->setOnChanged([this](bool on) { controller_->setShowInSwitcher(on); });
        column->addWidget(row);
        note(AppLocalizations::of(this).text("passcodeIfDisabledYouWont"));
    }
    auto* off = passcodeScreenRow(page, "passcode-turn-off", AppLocalizations::of(this).text("passcodeTurnPasscodeOff"),
                                  theme.colors.danger);
    // turnOff() waits for the user's answer, so it runs as a task of this screen and the click
    // returns at once.
    connect(off, &QPushButton::clicked, this, [this] { tasks_.spawn(turnOff()); });
    column->addWidget(off);
    note(AppLocalizations::of(this).text(forgetText(desktop_)));
    column->addStretch(1);
    return page;
}

// One create screen at a time: a second request while one is open does nothing. It is no part of
// the layout, so its size is set here and kept up in resizeEvent().
void PasscodeScreen::openCreate() {
    if (create_) return;
    create_ = new PasscodeCreateScreen(uses_, this);
    create_->setGeometry(rect());
    create_->show();
    create_->raise();
    // Digits typed go to its pad at once.
    create_->setFocus(Qt::OtherFocusReason);
    connect(create_, &PasscodeCreateScreen::done, this, [this](bool created) {
        if (created) entered_ = true;
        if (create_) {
            create_->hide();
            // Deleted later, because done() is sent from inside the create screen's own code,
            // which still has to return. create_ is cleared before rebuild(), so that the old
            // screen is not raised again.
            create_->deleteLater();
            create_ = nullptr;
        }
        rebuild();
    });
}

// Runs until the dialog closes, which is why the handlers may refer to the local dialog and
// chosen. A click on a choice both picks it and closes the dialog, and picking the current one
// again returns it too. Cancelling returns nothing.
std::optional<int> PasscodeScreen::autoLockDialog(int current) {
    ThemedDialog dialog(this);
    dialog.setTitle(AppLocalizations::of(this).text("passcodeAutoLock"));
    auto* list = new QWidget(&dialog);
    auto* column = new QVBoxLayout(list);
    std::optional<int> chosen;
    for (const int seconds : kAutoLockChoices) {
        auto* choice = new QRadioButton(autoLockText(AppLocalizations::of(this), seconds), list);
        choice->setObjectName(QStringLiteral("auto-lock-%1").arg(seconds));
        choice->setChecked(seconds == current);
        connect(choice, &QRadioButton::clicked, &dialog, [&dialog, &chosen, seconds] {
            chosen = seconds;
            dialog.accept();
        });
        column->addWidget(choice);
    }
    dialog.setContent(list);
    auto* cancel = new DialogButton(AppLocalizations::of(this).text("passcodeCancel"), false, &dialog);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    dialog.addAction(cancel);
    dialog.exec();
    return chosen;
}

QCoro::Task<> PasscodeScreen::turnOff() {
    ConfirmOptions options;
    options.destructive = true;
    options.detail = AppLocalizations::of(this).text("passcodeAreYouSureYou");
    auto asking = confirm(this, AppLocalizations::of(this).text("passcodeTurnOff"),
                          AppLocalizations::of(this).text("passcodeTurnPasscodeOff"), std::move(options));
    const bool sure = co_await tasks_.run(std::move(asking));
    // Only a yes reaches the controller; the page then follows from the state change.
    if (sure) controller_->turnOff();
}

void PasscodeScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) {
        // The bar stays through all rebuilds, so its title is renewed by hand, while the texts of
        // a page are read when it is built.
        barTitle_->setText(AppLocalizations::of(this).text("passcodePasscodeLock"));
        rebuild();
    }
    QWidget::changeEvent(event);
}

void PasscodeScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::of(this).colors.groupedBackground);
}

void PasscodeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The check takes the code from the keyboard as soon as the page shows.
    if (askEntry_ && !create_) askEntry_->setFocus(Qt::OtherFocusReason);
}

void PasscodeScreen::resizeEvent(QResizeEvent* event) {
    // Keeps the create screen over the full page, since no layout does it.
    if (create_) create_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void PasscodeScreen::keyPressEvent(QKeyEvent* event) {
    // The create screen over the page has its own way back.
    if (event->key() == Qt::Key_Escape && !create_) {
        Q_EMIT backRequested();
        return;
    }
    // The base class leaves keys it does not use to the parent, among them an Escape while the
    // create screen is open.
    QWidget::keyPressEvent(event);
}

void openPasscodeScreen(QWidget* from, ProviderContainer& container) {
    // The callback holds the container by reference, so the container has to live until the page
    // is built. Going back pops the page from the stack that holds it, and the connection ends
    // with the screen.
    openSection(from, container, [&container](QWidget* parent) -> QWidget* {
        auto* screen = new PasscodeScreen(passcodeUses(container), container.read(desktopProvider), parent);
        QObject::connect(screen, &PasscodeScreen::backRequested, screen, [screen] { PageStack::popPageOf(screen); });
        return screen;
    });
}

} // namespace tolm
