#include "features/accounts/telegram_login_screen.h"

#include "data/chat_service_core.h"
#include "data/ops/network_login_ops.h"
#include "features/accounts/country_screen.h"
#include "widgets/settings_kit/login_field_frame.h"
#include "widgets/settings_kit/login_texts.h"
#include "widgets/settings_kit/shake.h"
#include "features/accounts/phone_view.h"
#include "l10n/app_localizations.h"
#include "widgets/busy_ring.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/glyphs.h"
#include "widgets/panels.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolm {

namespace {

constexpr int kCodeLength = 5;

void colour(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
    QPalette p = widget->palette();
    p.setColor(role, color);
    widget->setPalette(p);
}

void showError(accounts::LoginError* line, const QString& text) {
    line->setText(text);
    line->setVisible(!text.isEmpty());
}

// A text button of the page (accent label, no frame).
QPushButton* textButton(const QString& label, const QString& key, QWidget* parent) {
    const Theme& theme = Theme::of(parent);
    auto* button = new QPushButton(label, parent);
    button->setObjectName(key);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(theme.text.buttonLabel.font());
    colour(button, QPalette::ButtonText, theme.colors.accent);
    return button;
}

// A field without a frame of its own, inside a LoginFieldFrame.
void bareField(QLineEdit* field) {
    const Theme& theme = Theme::of(field);
    field->setFrame(false);
    field->setFont(theme.text.fieldText.font());
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; "
                                        "lineedit-password-character: 8226; }")
                             .arg(theme.colors.text.name(QColor::HexArgb)));
}

// The round action button at the bottom end corner.
class NextButton final : public QToolButton {
public:
    explicit NextButton(QWidget* parent) : QToolButton(parent) {
        setObjectName(QStringLiteral("telegram-login-next"));
        setFixedSize(56, 56);
        setCursor(Qt::PointingHandCursor);
        spinner_ = new BusyRing(24, 2.5, Theme::of(parent).colors.onAccent, this);
        spinner_->move(16, 16);
        spinner_->hide();
    }
    void setBusy(bool busy) {
        busy_ = busy;
        setEnabled(!busy);
        spinner_->setVisible(busy);
        update();
    }
    bool busy() const { return busy_; }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? theme.colors.accentPressed : theme.colors.accent);
        p.drawEllipse(QRectF(rect()));
        if (busy_) return;
        // The forward arrow, 24 px, drawn as the icon font draws it.
        const QPointF c = QRectF(rect()).center();
        QPen pen(theme.colors.onAccent, 2.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        p.setPen(pen);
        p.drawLine(QPointF(c.x() - 7, c.y()), QPointF(c.x() + 7, c.y()));
        QPainterPath head;
        head.moveTo(c.x(), c.y() - 7);
        head.lineTo(c.x() + 7, c.y());
        head.lineTo(c.x(), c.y() + 7);
        p.drawPath(head);
    }

private:
    bool busy_ = false;
    BusyRing* spinner_;
};

} // namespace

// ---- code boxes

CodeBox::CodeBox(int index, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("telegram-code-box-%1").arg(index));
    setFixedSize(42, 50);
    setCursor(Qt::IBeamCursor);
}

void CodeBox::show(const QString& digit, Border border) {
    if (digit == digit_ && border == border_) return;
    digit_ = digit;
    border_ = border;
    update();
}

void CodeBox::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double width = 1;
    QColor line = theme.colors.fieldLine;
    if (border_ == Border::refused) {
        width = 2;
        line = theme.colors.danger;
    } else if (border_ == Border::next) {
        width = 2;
        line = theme.colors.accent;
    }
    p.setPen(QPen(line, width));
    p.setBrush(Qt::NoBrush);
    const double inset = width / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 8, 8);
    if (digit_.isEmpty()) return;
    p.setFont(theme.text.fieldText.withSize(22).font());
    p.setPen(theme.colors.text);
    p.drawText(rect(), Qt::AlignCenter, digit_);
}

void CodeBox::mousePressEvent(QMouseEvent*) { Q_EMIT tapped(); }

// ---- code page

TelegramCodeView::TelegramCodeView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("telegram-code-page"));
    const AppLocalizations l10n = AppLocalizations::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new accounts::LoginHeader(l10n.text("telegramCodeTitle"), l10n.text("telegramCodeSubtitle"), this));

    // The boxes show what the invisible field holds.
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("telegram-code-input"));
    field_->setMaxLength(kCodeLength);
    field_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), field_));
    field_->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    field_->setFixedSize(1, 1);
    field_->setFrame(false);
    field_->setStyleSheet(QStringLiteral("background: transparent; color: transparent; border: none;"));
    connect(field_, &QLineEdit::textEdited, this, &TelegramCodeView::codeEdited);
    column->addWidget(field_, 0, Qt::AlignHCenter);

    auto* row = new QWidget(this);
    auto* boxes = new QHBoxLayout(row);
    boxes->setContentsMargins(0, 0, 0, 0);
    boxes->setSpacing(8);
    boxes->addStretch();
    for (int i = 0; i < kCodeLength; ++i) {
        boxes_[std::size_t(i)] = new CodeBox(i, row);
        connect(boxes_[std::size_t(i)], &CodeBox::tapped, this, &TelegramCodeView::focusField);
        boxes->addWidget(boxes_[std::size_t(i)]);
    }
    boxes->addStretch();
    row->installEventFilter(this);
    shake_ = new accounts::Shake(0, row, this);
    column->addWidget(shake_);

    error_ = new accounts::LoginError(QString(), this);
    error_->hide();
    column->addWidget(error_);
    busy_ = new BusyRing(24, 2.5, std::nullopt, this);
    busy_->hide();
    column->addWidget(busy_, 0, Qt::AlignHCenter);
    auto* help = textButton(l10n.text("telegramDidNotGetCode"), QStringLiteral("telegram-did-not-get-code"), this);
    connect(help, &QPushButton::clicked, this, &TelegramCodeView::didNotGetCode);
    column->addWidget(help, 0, Qt::AlignHCenter);
    column->addStretch();
}

void TelegramCodeView::show(const TelegramLoginState& state, const QString& errorText) {
    if (field_->text() != state.code) field_->setText(state.code);
    const bool refused = !errorText.isEmpty();
    const qsizetype typed = state.code.size();
    for (int i = 0; i < kCodeLength; ++i) {
        CodeBox::Border border = CodeBox::Border::plain;
        if (refused) border = CodeBox::Border::refused;
        else if (i == typed) border = CodeBox::Border::next;
        boxes_[std::size_t(i)]->show(i < typed ? QString(state.code[i]) : QString(), border);
    }
    showError(error_, errorText);
    shake_->setShakeCount(state.shakes);
    busy_->setVisible(state.busy);
}

void TelegramCodeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    focusField();
}

bool TelegramCodeView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) focusField();
    return QWidget::eventFilter(watched, event);
}

void TelegramCodeView::focusField() {
    if (field_->hasFocus()) {
        QGuiApplication::inputMethod()->show();
        return;
    }
    field_->setFocus(Qt::OtherFocusReason);
}

// ---- password page

TelegramPasswordView::TelegramPasswordView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("telegram-password-page"));
    const AppLocalizations l10n = AppLocalizations::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(
        new accounts::LoginHeader(l10n.text("telegramPasswordTitle"), l10n.text("telegramPasswordSubtitle"), this));
    frame_ = new accounts::LoginFieldFrame(l10n.text("telegramPasswordLabel"));
    auto* inner = new QHBoxLayout(frame_->content());
    inner->setContentsMargins(0, 0, 0, 0);
    field_ = new QLineEdit(frame_->content());
    inner->addWidget(field_);
    field_->setObjectName(QStringLiteral("telegram-password"));
    field_->setEchoMode(QLineEdit::Password);
    field_->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                                Qt::ImhHiddenText);
    bareField(field_);
    connect(field_, &QLineEdit::textEdited, this, &TelegramPasswordView::passwordEdited);
    connect(field_, &QLineEdit::returnPressed, this, &TelegramPasswordView::submitted);
    shake_ = new accounts::Shake(0, frame_, this);
    auto* fieldRow = new QWidget(this);
    auto* fieldLayout = new QHBoxLayout(fieldRow);
    fieldLayout->setContentsMargins(24, 0, 24, 0);
    fieldLayout->addWidget(shake_);
    column->addWidget(fieldRow);
    error_ = new accounts::LoginError(QString(), this);
    error_->hide();
    column->addWidget(error_);
    auto* forgot = textButton(l10n.text("telegramForgotPassword"), QStringLiteral("telegram-forgot-password"), this);
    connect(forgot, &QPushButton::clicked, this, &TelegramPasswordView::forgotPassword);
    auto* forgotRow = new QHBoxLayout;
    forgotRow->setContentsMargins(16, 0, 16, 0);
    forgotRow->addWidget(forgot);
    forgotRow->addStretch();
    column->addLayout(forgotRow);
    column->addStretch();
}

void TelegramPasswordView::show(const TelegramLoginState& state, const QString& errorText) {
    if (field_->text() != state.password) field_->setText(state.password);
    frame_->setRefused(!errorText.isEmpty());
    shake_->setShakeCount(state.shakes);
    showError(error_, errorText);
}

void TelegramPasswordView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    field_->setFocus(Qt::OtherFocusReason);
}

// ---- the screen

TelegramLoginScreen::Uses telegramLoginUses(ProviderContainer& container, std::shared_ptr<ChatService> service) {
    return {groupRef<NetworkLoginOps>(std::move(service), &ChatService::networkLogins),
            watched(container, countriesProvider)};
}

TelegramLoginScreen::TelegramLoginScreen(Uses uses, TelegramStep step, QString phone, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), phone_(std::move(phone)) {
    setObjectName(QStringLiteral("telegram-login"));
    setAutoFillBackground(true);
    colour(this, QPalette::Window, Theme::of(this).colors.background);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    PageBar bar = makePageBar(QString(), Theme::of(this), this);
    bar.back->setObjectName(QStringLiteral("telegram-login-back"));
    connect(bar.back, &QToolButton::clicked, this, &TelegramLoginScreen::back);
    column->addWidget(bar.bar);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    body_ = new QVBoxLayout(content);
    // Room at the bottom for the action button.
    body_->setContentsMargins(0, 0, 0, 88);
    // The page stands at the top; the room below it stays empty.
    body_->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    auto* next = new NextButton(this);
    next_ = next;
    connect(next, &QToolButton::clicked, this, [this] {
        if (flow_->state().page == TelegramLoginPage::password) flow_->submitPassword();
        else flow_->submitPhone();
    });

    flow_ = std::make_unique<TelegramLoginFlow>(*uses_.networkLogins, std::move(step));
    flow_->onChanged = [this] { changed(); };
    flow_->onClosed = [this](bool done) { leave(done); };
    changed();
    if (!uses_.countries) return;
    const auto onCountries = [this](const AsyncValue<Countries>& value) {
        countries_ = value.valueOr({});
        prefill();
    };
    countriesWatch_ = uses_.countries.follow(onCountries);
}

std::optional<Country> TelegramLoginScreen::country() const {
    const QString& code = flow_->state().callingCode;
    if (picked_ && picked_->code == code) return picked_;
    return countryForCode(countries_, code);
}

void TelegramLoginScreen::prefill() {
    if (flow_->state().prefilled || countries_.empty()) return;
    std::optional<Country> found;
    QString digits;
    if (!phone_.isEmpty()) {
        auto [c, national] = splitPhone(countries_, phone_);
        found = c;
        digits = national;
    } else {
        found = defaultCountry(countries_);
    }
    flow_->prefill(found ? std::optional<QString>(found->code) : std::nullopt,
                   formatNational(digits, found ? found->pattern : QString()));
}

void TelegramLoginScreen::codeChanged(const QString& code) {
    if (code == flow_->state().callingCode) return;
    flow_->setCallingCode(code);
    regroupNational();
}

void TelegramLoginScreen::regroupNational() {
    const auto c = country();
    flow_->setNational(formatNational(phoneDigits(flow_->state().national), c ? c->pattern : QString()));
    changed();
}

void TelegramLoginScreen::pickCountry() {
    PageStack* stack = PageStack::of(this);
    if (!stack) return;
    auto* picker = new accounts::TelegramCountryScreen({uses_.countries}, stack);
    QPointer<TelegramLoginScreen> self = this;
    picker->setOnClosed([self, picker](std::optional<Country> chosen) {
        if (!PageStack::popPageOf(picker)) picker->deleteLater();
        if (!self || !chosen) return;
        self->picked_ = chosen;
        self->flow_->setCallingCode(chosen->code);
        self->regroupNational();
    });
    stack->push(picker, QStringLiteral("telegram-country"));
}

TelegramLoginScreen::~TelegramLoginScreen() {
    flow_->onChanged = nullptr;
    flow_->onClosed = nullptr;
}

void TelegramLoginScreen::changed() {
    const TelegramLoginState& s = flow_->state();
    if (shownPage_ != s.page) buildPage();
    const QString error = s.refusal ? telegramRefusalText(AppLocalizations::of(this), *s.refusal) : QString();
    if (auto* code = qobject_cast<TelegramCodeView*>(page_)) code->show(s, error);
    if (auto* password = qobject_cast<TelegramPasswordView*>(page_)) password->show(s, error);
    if (auto* phone = qobject_cast<accounts::TelegramPhoneView*>(page_)) {
        if (phone->codeField()->text() != s.callingCode) phone->codeField()->setText(s.callingCode);
        if (phone->phoneField()->text() != s.national) phone->phoneField()->setText(s.national);
        phone->setCountry(country(), !s.callingCode.isEmpty());
        phone->setShakeCount(s.shakes);
        phone->setErrorText(error.isEmpty() ? std::nullopt : std::optional<QString>(error));
    }
    static_cast<NextButton*>(next_)->setBusy(s.busy);
    // The code page submits itself.
    next_->setVisible(s.page != TelegramLoginPage::code);
    placeNext();
}

void TelegramLoginScreen::buildPage() {
    const TelegramLoginState& s = flow_->state();
    if (pageRow_) {
        body_->removeWidget(pageRow_);
        pageRow_->deleteLater();
        pageRow_ = nullptr;
        page_ = nullptr;
    }
    shownPage_ = s.page;
    switch (s.page) {
    case TelegramLoginPage::phone: {
        accounts::TelegramPhoneView::Uses uses;
        uses.patternOf = [this] {
            const auto c = country();
            return c ? c->pattern : QString();
        };
        uses.onCodeChanged = [this](const QString& code) { codeChanged(code); };
        uses.onPickCountry = [this] { pickCountry(); };
        uses.onSubmit = [this] { flow_->submitPhone(); };
        auto* view = new accounts::TelegramPhoneView(std::move(uses), this);
        connect(view->phoneField(), &QLineEdit::textChanged, this, [this](const QString& number) {
            flow_->setNational(number);
        });
        page_ = view;
        break;
    }
    case TelegramLoginPage::code: {
        auto* view = new TelegramCodeView(this);
        connect(view, &TelegramCodeView::codeEdited, this, [this](const QString& code) {
            flow_->setCode(code);
            changed();
            if (code.size() == kCodeLength && !flow_->state().busy) flow_->submitCode();
        });
        connect(view, &TelegramCodeView::didNotGetCode, this, [this] { tasks_.spawn(askDidNotGetCode()); });
        page_ = view;
        break;
    }
    case TelegramLoginPage::password: {
        auto* view = new TelegramPasswordView(this);
        connect(view, &TelegramPasswordView::passwordEdited, this, [this](const QString& password) {
            flow_->setPassword(password);
        });
        connect(view, &TelegramPasswordView::submitted, this, [this] { flow_->submitPassword(); });
        connect(view, &TelegramPasswordView::forgotPassword, this, [this] { tasks_.spawn(showForgotPassword()); });
        page_ = view;
        break;
    }
    }
    // A form column on a wide pane.
    const ThemeMetrics& m = Theme::of(this).metrics;
    page_->setMaximumWidth(int(m.formColumnMaxWidth + 2 * m.formColumnInset));
    auto* row = new QWidget(this);
    auto* centre = new QHBoxLayout(row);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(1);
    centre->addWidget(page_, 100);
    centre->addStretch(1);
    body_->insertWidget(0, row);
    pageRow_ = row;
    page_->show();
}

void TelegramLoginScreen::back() {
    if (leaving_) return;
    flow_->back();
}

void TelegramLoginScreen::leave(bool done) {
    if (leaving_) return;
    leaving_ = true;
    Q_EMIT finished(done);
    if (!PageStack::popPageOf(this)) deleteLater();
}

QCoro::Task<void> TelegramLoginScreen::askDidNotGetCode() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* dialog = new ThemedDialog(this);
    dialog->setObjectName(QStringLiteral("telegram-code-help"));
    dialog->setTitle(l10n.text("telegramDidNotGetCode"));
    auto* text = new QLabel(l10n.text("telegramDidNotGetCodeText"), dialog);
    text->setWordWrap(true);
    dialog->setContent(text);
    auto* close = new DialogButton(l10n.text("telegramLoginClose"), false, dialog);
    auto* change = new DialogButton(l10n.text("telegramChangeNumber"), false, dialog);
    change->setObjectName(QStringLiteral("telegram-change-number"));
    dialog->addAction(close);
    dialog->addAction(change);
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(change, &QPushButton::clicked, dialog, &QDialog::accept);
    auto answer = tasks_.run(openAndWait(dialog, [](ThemedDialog& d) { return d.result() == QDialog::Accepted; }));
    const bool again = co_await std::move(answer);
    if (again) back();
}

QCoro::Task<void> TelegramLoginScreen::showForgotPassword() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* dialog = new ThemedDialog(this);
    dialog->setObjectName(QStringLiteral("telegram-password-help"));
    dialog->setTitle(l10n.text("telegramForgotPassword"));
    auto* text = new QLabel(l10n.text("telegramForgotPasswordText"), dialog);
    text->setWordWrap(true);
    dialog->setContent(text);
    auto* close = new DialogButton(l10n.text("telegramLoginClose"), false, dialog);
    dialog->addAction(close);
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    auto closed = tasks_.run(openAndWait(dialog, [](ThemedDialog&) { return true; }));
    co_await std::move(closed);
}

void TelegramLoginScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        back();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TelegramLoginScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeNext();
}

void TelegramLoginScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) {
        shownPage_.reset();
        if (flow_) changed();
    }
}

void TelegramLoginScreen::placeNext() {
    if (!next_) return;
    next_->move(width() - next_->width() - 16, height() - next_->height() - 16);
    next_->raise();
}

} // namespace tolm
