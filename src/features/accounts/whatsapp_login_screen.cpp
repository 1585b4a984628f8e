/*
 * Builds the phone entry and the Next button, makes the login model and redraws itself from it.
 * Typed input goes to the model, which answers through two callbacks: a change runs render(), and
 * the end of the login runs close(). The country table comes in by a separate watch and fills the
 * two fields once. The country in force is not stored but worked out by country() from the code
 * field, the picked country and the table. The constructor makes the widgets before the model,
 * because render() touches them.
 */
#include "features/accounts/whatsapp_login_screen.h"

#include "base/registry/registry.h"
#include "data/chat_service_core.h"
#include "data/providers.h"
#include "features/accounts/country_screen.h"
#include "features/accounts/phone_view.h"
#include "features/accounts/whatsapp_account_parts.h"
#include "features/accounts/whatsapp_code_view.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/glyphs.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/accounts_metrics.h"
#include "widgets/theme/theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolm::accounts {

namespace {
// The code field before the country list has loaded.
const QString kFirstCode = QStringLiteral("7");
} // namespace

WhatsAppLoginScreen::Uses whatsappLoginUses(ProviderContainer& container) {
    WhatsAppLoginScreen::Uses uses;
    uses.networkLogins = groupRef<NetworkLoginOps>(container.read(chatServiceProvider), &ChatService::networkLogins);
    uses.clock = container.read(clockProvider);
    // Watched rather than read once: the list may load after the page opens, and the prefill waits
    // for it.
    uses.countries = watched(container, countriesProvider);
    return uses;
}

WhatsAppLoginScreen::WhatsAppLoginScreen(Uses screenUses, WhatsAppStep step, QString phone,
                                         std::optional<QString> reconnectId, QWidget* parent)
    : QWidget(parent), uses_(std::move(screenUses)) {
    setObjectName(QStringLiteral("whatsapp-login-screen"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::of(this).colors.background);
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    auto* barLine = new QHBoxLayout(bar);
    barLine->setContentsMargins(4, 4, 4, 4);
    back_ = new GlyphButton(Glyph::arrow_back, [](const Theme& t) { return t.colors.headerIcon; }, bar);
    back_->setObjectName(QStringLiteral("whatsapp-login-back"));
    // The button is connected before model_ exists. That works because the lambda looks model_ up
    // at the click, when the constructor is long done.
    connect(back_, &QToolButton::clicked, this, [this] { model_->back(); });
    barLine->addWidget(back_);
    barLine->addStretch(1);
    column->addWidget(bar);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    content_ = new QVBoxLayout(inner);
    content_->setContentsMargins(kAccountsMetrics.whatsappLogin.side, kAccountsMetrics.whatsappLogin.top, kAccountsMetrics.whatsappLogin.side, kAccountsMetrics.whatsappLogin.bottom);
    content_->setSpacing(0);
    scroll_->setWidget(inner);
    column->addWidget(scroll_, 1);

    TelegramPhoneView::Uses uses;
    uses.patternOf = [this] {
        const auto c = country();
        return c ? c->pattern : QString();
    };
    // A change reported during the set-up is dropped here: phoneView_ is null while the view is
    // being made and model_ until further down, and onCodeChanged() ends in render(), which needs
    // both.
    uses.onCodeChanged = [this](const QString&) {
        if (phoneView_ && model_) onCodeChanged();
    };
    uses.onPickCountry = [this] { pickCountry(); };
    uses.onSubmit = [this] { submitPhone(); };
    phoneView_ = new TelegramPhoneView(std::move(uses));
    phoneView_->setSubtitle(AppLocalizations::of(this).text("whatsappLoginPhoneSubtitle"));
    phoneView_->codeField()->setText(kFirstCode);
    content_->addWidget(phoneView_);
    content_->addStretch(1);

    // A child of the page and in no layout, so it floats over the scroll area; placeFab() gives it
    // its position.
    next_ = new NextFab(AppLocalizations::of(this).text("whatsappLoginNext"), this);
    next_->setObjectName(QStringLiteral("whatsapp-login-next"));
    connect(next_, &QAbstractButton::clicked, this, [this] { submitPhone(); });

    model_ = std::make_unique<WhatsAppLoginModel>(uses_.networkLogins, uses_.clock, std::move(step), std::move(phone),
                                                  std::move(reconnectId));
    model_->setOnChanged([this] { render(); });
    model_->setOnFinished([this](bool linked) { close(linked); });

    if (uses_.countries) {
        const auto onCountries = [this](const AsyncValue<Countries>& value) {
            countries_ = value.valueOr({});
            // Later values still replace the table, but the fields are filled once, so a refreshed
            // list cannot overwrite what the user has typed.
            if (!prefilled_ && !countries_.empty()) {
                prefill(countries_);
                render();
            }
        };
        countriesWatch_ = uses_.countries.follow(onCountries);
    }
    model_->start();
}

WhatsAppLoginScreen::~WhatsAppLoginScreen() {
    // The model cancels a login still held; nothing may call back into the page.
    model_->setOnChanged(nullptr);
    model_->setOnFinished(nullptr);
    countriesWatch_.cancel();
}

QAbstractButton* WhatsAppLoginScreen::nextButton() const { return next_; }

// A picked country wins while its code still stands in the field, because countries can share a
// calling code: Russia and Kazakhstan both have 7. Once another code is typed the table decides,
// and typing the picked code again brings the pick back.
std::optional<Country> WhatsAppLoginScreen::country() const {
    // The phone view asks for the pattern while it is being made.
    if (!phoneView_) return std::nullopt;
    const QString code = phoneView_->codeField()->text();
    if (picked_ && picked_->code == code) return picked_;
    return countryForCode(countries_, code);
}

// Fills the fields from the number being linked again, split into country and national digits, or
// else from the default country with no digits. When no country is found, the code field keeps its
// text and the digits are formatted with an empty pattern.
void WhatsAppLoginScreen::prefill(const Countries& countries) {
    if (prefilled_ || countries.empty()) return;
    prefilled_ = true;
    std::optional<Country> c;
    QString digits;
    if (!model_->phone().isEmpty()) {
        auto split = splitPhone(countries, model_->phone());
        c = std::move(split.first);
        digits = std::move(split.second);
    } else {
        c = defaultCountry(countries);
    }
    if (c) phoneView_->codeField()->setText(c->code);
    phoneView_->phoneField()->setText(formatNational(digits, c ? c->pattern : QString()));
}

void WhatsAppLoginScreen::onCodeChanged() {
    const auto c = country();
    QLineEdit* field = phoneView_->phoneField();
    const QString formatted = formatNational(phoneDigits(field->text()), c ? c->pattern : QString());
    // Written only when it differs, since QLineEdit::setText moves the cursor to the end and
    // clears the undo history.
    if (formatted != field->text()) field->setText(formatted);
    render();
}

void WhatsAppLoginScreen::pickCountry() {
    auto* picker = new TelegramCountryScreen({uses_.countries});
    QPointer<WhatsAppLoginScreen> self = this;
    QPointer<TelegramCountryScreen> page = picker;
    picker->setOnClosed([self, page](std::optional<Country> chosen) {
        if (page) PageStack::popPageOf(page);
        if (!self || !chosen) return;
        // Set before the code field, because a change of that field leads to country(), which
        // compares the new text with picked_.
        self->picked_ = chosen;
        self->phoneView_->codeField()->setText(chosen->code);
        QLineEdit* field = self->phoneView_->phoneField();
        // Done here as well as in onCodeChanged(): going from one country with code 7 to another
        // leaves the code text as it was, so QLineEdit signals no change, yet the pattern may
        // differ.
        field->setText(formatNational(phoneDigits(field->text()), chosen->pattern));
        self->render();
    });
    if (PageStack* stack = PageStack::of(this)) {
        stack->push(picker, QStringLiteral("country"));
    } else {
        picker->setAttribute(Qt::WA_DeleteOnClose);
        picker->show();
    }
}

void WhatsAppLoginScreen::submitPhone() {
    model_->submit(phoneView_->codeField()->text().trimmed(), phoneDigits(phoneView_->phoneField()->text()));
}

void WhatsAppLoginScreen::render() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    std::optional<QString> message;
    if (model_->message()) message = chatErrorText(l10n, *model_->message());
    const bool code = model_->codeShown();
    if (!code) {
        phoneView_->setCountry(country(), !phoneView_->codeField()->text().isEmpty());
        phoneView_->setShakeCount(model_->shakeCount());
        phoneView_->setErrorText(message);
    }
    // The code view is built afresh on every change: it only shows.
    if (codeView_) {
        content_->removeWidget(codeView_);
        codeView_->hide();
        // Deleted on a later turn, because render() may be running inside a click on this very
        // view, as when "Get a new code" makes the model report a change.
        codeView_->deleteLater();
        codeView_ = nullptr;
    }
    if (code) {
        WhatsAppCodeView::Shown shown{model_->code(), model_->waiting(), model_->expired(), model_->busy(), message};
        WhatsAppCodeView::Actions actions;
        actions.newCode = [this] { model_->newCode(); };
        actions.changeNumber = [this] { model_->back(); };
        QPointer<WhatsAppLoginScreen> self = this;
        actions.copied = [self](const QString& text) {
            QGuiApplication::clipboard()->setText(text);
            if (!self) return;
            showSnack(self, AppLocalizations::of(self).text("whatsappCodeCopied"));
        };
        // Made inside the page, so it reads the page's theme as it is built.
        codeView_ = new WhatsAppCodeView(std::move(shown), std::move(actions), content_->parentWidget());
        // Index 0 is the phone view, which is hidden but stays in the layout, so index 1 puts the
        // code view above the stretch.
        content_->insertWidget(1, codeView_);
    }
    phoneView_->setVisible(!code);
    next_->setVisible(!code);
    next_->setBusy(model_->busy());
    codeShownLast_ = code;
    placeFab();
}

void WhatsAppLoginScreen::close(bool linked) {
    // The first result stands; a second call would otherwise change it and queue another removal
    // of the page.
    if (result_) return;
    result_ = linked;
    // Off the model's own call: the page is deleted on a later turn.
    QPointer<WhatsAppLoginScreen> self = this;
    QTimer::singleShot(0, this, [self] {
        if (self && !PageStack::popPageOf(self)) self->deleteLater();
    });
}

void WhatsAppLoginScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        model_->back();
        // Returning without the base call leaves the event accepted, so a parent widget does not
        // act on the same Escape.
        return;
    }
    QWidget::keyPressEvent(event);
}

void WhatsAppLoginScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The code view takes its colours when built: built again in the theme
    // the page stands in once shown, and whenever that theme changes.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* scope = qobject_cast<ThemeScope*>(w)) {
            // The page can be shown many times; the unique connection keeps one theme change from
            // running render() once per showing. Qt can check this for a member function, not for
            // a lambda.
            connect(scope, &ThemeScope::themeChanged, this, &WhatsAppLoginScreen::render, Qt::UniqueConnection);
            break;
        }
    if (codeView_) render();
}

void WhatsAppLoginScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFab();
}

void WhatsAppLoginScreen::placeFab() {
    // Measured from the bottom right corner: with a page 400 wide, a button 56 wide and a margin
    // of 16, x is 328. It is raised because it overlaps the scroll area, its sibling.
    next_->move(width() - next_->width() - kAccountsMetrics.whatsappLogin.fabMargin, height() - next_->height() - kAccountsMetrics.whatsappLogin.fabMargin);
    next_->raise();
}

} // namespace tolm::accounts
