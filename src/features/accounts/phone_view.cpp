#include "features/accounts/phone_view.h"

#include "widgets/settings_kit/login_field_frame.h"
#include "widgets/settings_kit/login_texts.h"
#include "widgets/settings_kit/shake.h"
#include "l10n/app_localizations.h"
#include "widgets/glyphs.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tolm::accounts {

namespace {

// The chosen country's name (or the prompt) with the drop-down arrow.
class CountryText : public QWidget {
public:
    explicit CountryText(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setText(const QString& text) {
        text_ = text;
        update();
    }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Theme& theme = Theme::of(this);
        const TextStyle& style = theme.text.rowTitle;
        const QRectF arrow(width() - 24, (height() - 24) / 2.0, 24, 24);
        const QRectF box(0, 0, std::max(0.0, arrow.left() - 8), height());
        p.setFont(style.font());
        p.setPen(style.colorOr(theme.colors.text));
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(style.font()).elidedText(text_, Qt::ElideRight, box.width()));
        paintGlyph(p, arrow, Glyph::keyboard_arrow_down, theme.colors.menuIcon, 24);
    }

private:
    QString text_;
};

// The country row: a tap target around a field frame that is never refused.
class CountryRow : public QAbstractButton {
public:
    CountryRow(const QString& label, QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("telegram-country"));
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(kSettingsKitMetrics.loginFieldHeight);
        frame_ = new LoginFieldFrame(label, this);
        frame_->setAttribute(Qt::WA_TransparentForMouseEvents);
        text_ = new CountryText(frame_->content());
        auto* row = new QHBoxLayout(frame_->content());
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(text_);
    }
    CountryText* text() const { return text_; }

protected:
    void resizeEvent(QResizeEvent*) override { frame_->setGeometry(rect()); }
    void paintEvent(QPaintEvent*) override {
        if (!isDown()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::of(this).colors.splash);
        p.drawRoundedRect(QRectF(rect()).adjusted(0, kSettingsKitMetrics.loginBorderTop, 0, 0), 8, 8);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

private:
    LoginFieldFrame* frame_;
    CountryText* text_;
};

// The "+" before the calling code.
class PlusSign : public QWidget {
public:
    explicit PlusSign(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const TextStyle& style = Theme::of(this).text.fieldText;
        setFixedWidth(static_cast<int>(std::ceil(QFontMetricsF(style.font()).horizontalAdvance(QLatin1Char('+')))) + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Theme& theme = Theme::of(this);
        const TextStyle& style = theme.text.fieldText;
        p.setFont(style.font());
        p.setPen(style.colorOr(theme.colors.text));
        p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("+"));
    }
};

// The thin line between the calling code and the national number.
class FieldDivider : public QWidget {
public:
    explicit FieldDivider(QWidget* parent) : QWidget(parent) {
        setFixedSize(1, 24);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::of(this).colors.outline); }
};

QLineEdit* bareField(const QString& key, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(key);
    field->setFrame(false);
    const Theme& theme = Theme::of(parent);
    field->setFont(theme.text.fieldText.font());
    // Only the ground is the field's own: the text colour follows the theme in force.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    return field;
}

} // namespace

TelegramPhoneView::TelegramPhoneView(Uses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("telegram-phone-view"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new LoginHeader(l10n.text("loginYourPhone"), l10n.text("loginPhoneSubtitle"), this);
    column->addWidget(header_);
    column->addSpacing(28);

    auto* countryRow = new CountryRow(l10n.text("loginCountry"), this);
    countryRow_ = countryRow;
    connect(countryRow, &QAbstractButton::clicked, this, [this] {
        if (uses_.onPickCountry) uses_.onPickCountry();
    });
    column->addWidget(countryRow);
    column->addSpacing(16);

    phoneFrame_ = new LoginFieldFrame(l10n.text("loginPhoneNumber"));
    auto* row = new QHBoxLayout(phoneFrame_->content());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new PlusSign(phoneFrame_->content()));
    code_ = bareField(QStringLiteral("telegram-code"), phoneFrame_->content());
    code_->setFixedWidth(52);
    code_->setMaxLength(4);
    code_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), code_));
    row->addWidget(code_);
    row->addWidget(new FieldDivider(phoneFrame_->content()));
    row->addSpacing(6);
    phone_ = bareField(QStringLiteral("telegram-phone"), phoneFrame_->content());
    row->addWidget(phone_, 1);
    shake_ = new Shake(0, phoneFrame_, this);
    column->addWidget(shake_);
    column->addSpacing(8);

    error_ = new LoginError(QString(), this);
    error_->hide();
    column->addWidget(error_);

    connect(code_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (uses_.onCodeChanged) uses_.onCodeChanged(text);
    });
    connect(phone_, &QLineEdit::textChanged, this, [this] { regroup(); });
    connect(phone_, &QLineEdit::returnPressed, this, [this] {
        if (uses_.onSubmit) uses_.onSubmit();
    });
    setCountry(std::nullopt, false);
}

TelegramPhoneView::~TelegramPhoneView() = default;

void TelegramPhoneView::regroup() {
    // Setting the grouped text changes the field again; that change is ours.
    if (regrouping_) return;
    regrouping_ = true;
    const QString pattern = uses_.patternOf ? uses_.patternOf() : QString();
    const GroupedEdit edit = groupNational(phone_->text(), phone_->cursorPosition(), pattern);
    if (edit.text != phone_->text()) phone_->setText(edit.text);
    phone_->setCursorPosition(edit.caret);
    regrouping_ = false;
}

void TelegramPhoneView::setSubtitle(std::optional<QString> subtitle) {
    header_->setSubtitle(subtitle.value_or(AppLocalizations::of(this).text("loginPhoneSubtitle")));
}

void TelegramPhoneView::setCountry(std::optional<Country> country, bool codeEntered) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    QString text;
    if (country) text = country->name(l10n.localeName());
    else if (codeEntered) text = l10n.text("loginInvalidCountryCode");
    else text = l10n.text("loginChooseCountry");
    static_cast<CountryRow*>(countryRow_)->text()->setText(text);
    countryRow_->setAccessibleName(text);
    // The chosen country's pattern groups the number already typed.
    regroup();
}

QString TelegramPhoneView::countryText() const { return static_cast<CountryRow*>(countryRow_)->text()->text(); }

void TelegramPhoneView::setShakeCount(int count) { shake_->setShakeCount(count); }

void TelegramPhoneView::setErrorText(std::optional<QString> text) {
    phoneFrame_->setRefused(text.has_value());
    error_->setText(text.value_or(QString()));
    error_->setVisible(text.has_value());
}

void TelegramPhoneView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (focusedOnce_) return;
    focusedOnce_ = true;
    phone_->setFocus();
}

} // namespace tolm::accounts
