#include "features/accounts/telegram_login_screen.h"

#include "data/chat_service.h"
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

// The page's title and its subtitle, whose **marked** parts are drawn in medium weight.
QWidget* loginHeader(const QString& title, const QString& subtitle, QWidget* parent) {
    const Theme& theme = Theme::of(parent);
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(8);
    auto* head = new QLabel(title, box);
    head->setAlignment(Qt::AlignCenter);
    head->setWordWrap(true);
    head->setFont(theme.text.loginTitle.font());
    colour(head, QPalette::WindowText, theme.text.loginTitle.colorOr(theme.colors.text));
    column->addWidget(head);
    QString rich;
    const QStringList pieces = subtitle.split(QStringLiteral("**"));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (pieces[i].isEmpty()) continue;
        const QString text = pieces[i].toHtmlEscaped();
        rich += (i % 2 == 1) ? QStringLiteral("<span style=\"font-weight:500\">%1</span>").arg(text) : text;
    }
    auto* sub = new QLabel(rich, box);
    sub->setTextFormat(Qt::RichText);
    sub->setAlignment(Qt::AlignCenter);
    sub->setWordWrap(true);
    sub->setFont(theme.text.body.font());
    colour(sub, QPalette::WindowText, theme.colors.textSecondary);
    column->addWidget(sub);
    return box;
}

// The refusal under the field: centred, small, in the danger colour.
QLabel* loginError(QWidget* parent) {
    const Theme& theme = Theme::of(parent);
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("telegram-login-error"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(theme.text.rowSubtitle.font());
    colour(label, QPalette::WindowText, theme.colors.danger);
    label->hide();
    return label;
}

void showError(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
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

// An outlined field of the login pages: rounded 8, the outline colour, the
// accent while focused, the danger colour when refused.
void dressField(QLineEdit* field, bool refused) {
    const Theme& theme = Theme::of(field);
    const QColor border = refused ? theme.colors.danger : theme.colors.fieldLine;
    const QColor focused = refused ? theme.colors.danger : theme.colors.accent;
    field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 12px; "
                                        "background: transparent; color: %3; lineedit-password-character: 8226; } "
                                        "QLineEdit:focus { border: 2px solid %2; }")
                             .arg(border.name(QColor::HexArgb), focused.name(QColor::HexArgb),
                                  theme.colors.text.name(QColor::HexArgb)));
    field->setFont(theme.text.fieldText.font());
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
    column->addWidget(loginHeader(l10n.text("telegramCodeTitle"), l10n.text("telegramCodeSubtitle"), this));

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
    column->addWidget(row);

    error_ = loginError(this);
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
    column->addWidget(loginHeader(l10n.text("telegramPasswordTitle"), l10n.text("telegramPasswordSubtitle"), this));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("telegram-password"));
    field_->setEchoMode(QLineEdit::Password);
    field_->setPlaceholderText(l10n.text("telegramPasswordLabel"));
    field_->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                                Qt::ImhHiddenText);
    dressField(field_, false);
    connect(field_, &QLineEdit::textEdited, this, &TelegramPasswordView::passwordEdited);
    connect(field_, &QLineEdit::returnPressed, this, &TelegramPasswordView::submitted);
    auto* fieldRow = new QWidget(this);
    auto* fieldLayout = new QHBoxLayout(fieldRow);
    fieldLayout->setContentsMargins(24, 0, 24, 0);
    fieldLayout->addWidget(field_);
    column->addWidget(fieldRow);
    error_ = loginError(this);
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
    dressField(field_, !errorText.isEmpty());
    showError(error_, errorText);
}

void TelegramPasswordView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    field_->setFocus(Qt::OtherFocusReason);
}

// ---- phone page

TelegramPhoneFields::TelegramPhoneFields(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("telegram-phone-page"));
    const AppLocalizations l10n = AppLocalizations::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(loginHeader(l10n.text("telegramPhoneTitle"), l10n.text("telegramPhoneSubtitle"), this));
    auto* row = new QWidget(this);
    auto* fields = new QHBoxLayout(row);
    fields->setContentsMargins(24, 0, 24, 0);
    fields->setSpacing(8);
    auto* plus = new QLabel(QStringLiteral("+"), row);
    plus->setFont(Theme::of(this).text.fieldText.font());
    fields->addWidget(plus);
    code_ = new QLineEdit(row);
    code_->setObjectName(QStringLiteral("telegram-code"));
    code_->setMaxLength(4);
    code_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), code_));
    code_->setFixedWidth(72);
    dressField(code_, false);
    connect(code_, &QLineEdit::textEdited, this, &TelegramPhoneFields::codeEdited);
    fields->addWidget(code_);
    number_ = new QLineEdit(row);
    number_->setObjectName(QStringLiteral("telegram-phone"));
    number_->setPlaceholderText(l10n.text("telegramPhoneLabel"));
    number_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    dressField(number_, false);
    connect(number_, &QLineEdit::textEdited, this, &TelegramPhoneFields::numberEdited);
    connect(number_, &QLineEdit::returnPressed, this, &TelegramPhoneFields::submitted);
    fields->addWidget(number_, 1);
    column->addWidget(row);
    error_ = loginError(this);
    column->addWidget(error_);
    column->addStretch();
}

void TelegramPhoneFields::show(const TelegramLoginState& state, const QString& errorText) {
    if (code_->text() != state.callingCode) code_->setText(state.callingCode);
    if (number_->text() != state.national) number_->setText(state.national);
    dressField(number_, !errorText.isEmpty());
    showError(error_, errorText);
}

void TelegramPhoneFields::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    number_->setFocus(Qt::OtherFocusReason);
}

// ---- the screen

TelegramLoginScreen::TelegramLoginScreen(ProviderContainer& container, std::shared_ptr<ChatService> service,
                                         TelegramStep step, QString phone, QWidget* parent)
    : QWidget(parent), service_(std::move(service)), phone_(std::move(phone)) {
    (void)container;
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
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    auto* next = new NextButton(this);
    next_ = next;
    connect(next, &QToolButton::clicked, this, [this] {
        if (flow_->state().page == TelegramLoginPage::password) flow_->submitPassword();
        else flow_->submitPhone();
    });

    flow_ = std::make_unique<TelegramLoginFlow>(service_->networkLogins(), std::move(step));
    flow_->onChanged = [this] { changed(); };
    flow_->onClosed = [this](bool done) { leave(done); };
    changed();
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
    if (auto* phone = qobject_cast<TelegramPhoneFields*>(page_)) phone->show(s, error);
    static_cast<NextButton*>(next_)->setBusy(s.busy);
    // The code page submits itself.
    next_->setVisible(s.page != TelegramLoginPage::code);
    placeNext();
}

void TelegramLoginScreen::buildPage() {
    const TelegramLoginState& s = flow_->state();
    if (page_) {
        body_->removeWidget(page_);
        page_->deleteLater();
        page_ = nullptr;
    }
    shownPage_ = s.page;
    switch (s.page) {
    case TelegramLoginPage::phone: {
        auto* view = new TelegramPhoneFields(this);
        connect(view, &TelegramPhoneFields::codeEdited, this, [this](const QString& code) {
            flow_->setCallingCode(code);
        });
        connect(view, &TelegramPhoneFields::numberEdited, this, [this](const QString& number) {
            flow_->setNational(number);
        });
        connect(view, &TelegramPhoneFields::submitted, this, [this] { flow_->submitPhone(); });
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
    body_->addWidget(page_);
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
