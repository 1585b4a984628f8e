/*
 * Asks whether to go on in Telegram and, on a yes, opens an address there. showTelegramOnlySheet()
 * awaits the caller's question or askTelegramOnly(), then passes the address to
 * openOutsideOrTell(). The yes travels in the sheet's agreed_ flag, which only its button sets, so
 * closing it in another way counts as no. telegramAppLink() is separate from that path and builds
 * an address from what is known of a user.
 */
#include "features/conversation/telegram_only_sheet.h"

#include "data/telegram/telegram_manage_rules.h"
#include "l10n/app_localizations.h"
#include "widgets/accent_button.h"
#include "widgets/dialogs.h"
#include "widgets/link_opener.h"
#include "widgets/panels.h"
#include "widgets/scaled_layout.h"
#include "widgets/scaled_size.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/bot_request_metrics.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace tolm {

TelegramOnlySheet::TelegramOnlySheet(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("telegram-only-sheet"));
    if (parent) setLocale(parent->locale());
    const Theme& theme = Theme::of(parent ? parent : this);
    const TelegramOnlySheetMetrics& m = kBotRequestMetrics.telegramOnly;
    dressPopup(this, PopupPlace::bottom, theme.metrics.sheetTopRadius);
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The drag handle sits in the text's top margin.
    auto* textBox = new QVBoxLayout;
    setScaledMargins(this, textBox, QMarginsF(m.textSide, m.textSide, m.textSide, m.textBottom));
    auto* text = new QLabel(l10n.text("botTelegramOnly"), this);
    text->setObjectName(QStringLiteral("telegram-only-text"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    const TextStyle style = theme.text.dialogBody.withSize(m.textSize * theme.metrics.appScale());
    text->setFont(style.font());
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, style.colorOr(theme.colors.dialogText));
    text->setPalette(palette);
    textBox->addWidget(text);
    column->addLayout(textBox);
    auto* buttonBox = new QVBoxLayout;
    setScaledMargins(this, buttonBox, QMarginsF(m.buttonSide, 0, m.buttonSide, m.buttonSide));
    AccentButton::Look look;
    look.height = scaledPixels(this, m.buttonHeight);
    look.radius = m.buttonRadius * theme.metrics.appScale();
    auto* open = new AccentButton(l10n.text("botOpenInTelegram"), look, this);
    open->setObjectName(QStringLiteral("open-in-telegram"));
    connect(open, &QAbstractButton::clicked, this, [this] {
        // Set before accept(), because the flag is what the waiting caller reads once the sheet
        // has closed.
        agreed_ = true;
        accept();
    });
    buttonBox->addWidget(open);
    column->addLayout(buttonBox);
    setScaledMinimumWidth(this, m.minWidth);
}

void TelegramOnlySheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBottomSheet(p, size(), Theme::of(this));
}

QCoro::Task<bool> askTelegramOnly(QWidget* parent) {
    // The answer comes from agreed(), not from the dialog's result code.
    auto asking = openAndWait(new TelegramOnlySheet(parent), [](TelegramOnlySheet& s) { return s.agreed(); }, false);
    const bool agreed = co_await std::move(asking);
    co_return agreed;
}

// Tries the user name first, then the id inside partner, and falls back to the bare host, so the
// result is never an empty address.
QUrl telegramAppLink(const std::optional<QString>& partner, const std::optional<QString>& username) {
    // A name with a slash or a space doesn't match and is passed over, which keeps it from adding
    // parts to the path.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]{1,32}$"));
    // Takes the digits between the underscore and the colon: "@telegram=_12345:" with anything
    // after it gives 12345. More than 20 digits, or none, don't match.
    static const QRegularExpression ghost(QStringLiteral("^@telegram=_([0-9]{1,20}):"));
    QUrl out;
    out.setScheme(QStringLiteral("https"));
    out.setHost(QString::fromLatin1(kTelegramShortLinkHost));
    if (username && name.match(*username).hasMatch()) {
        out.setPath(QLatin1Char('/') + *username);
        return out;
    }
    if (partner) {
        if (const QRegularExpressionMatch id = ghost.match(*partner); id.hasMatch()) {
            QUrl app;
            app.setScheme(QStringLiteral("tg"));
            app.setHost(QStringLiteral("user"));
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("id"), id.captured(1));
            app.setQuery(query);
            return app;
        }
    }
    out.setPath(QStringLiteral("/"));
    return out;
}

void openOutsideOrTell(QWidget* context, LinkOpener& opener, const QUrl& address) {
    // The address is tried even without a context; only the message about a failure needs a widget
    // to stand on.
    const bool opened = opener.open(address);
    if (!opened && context) showSnack(context, AppLocalizations::of(context).text("botLinkFailed"));
}

// The parameters are taken by value because the coroutine outlives the call: the opener and the
// address must last until the user has answered.
QCoro::Task<void> showTelegramOnlySheet(QPointer<QWidget> context, std::shared_ptr<LinkOpener> opener, QUrl address,
                                        std::function<QCoro::Task<bool>(QWidget* parent)> ask) {
    if (!context) co_return;
    auto asking = ask ? ask(context) : askTelegramOnly(context);
    const bool agreed = co_await std::move(asking);
    // The widget may have been destroyed while the question was open. QPointer then reads as null,
    // so it is tested again after the wait.
    if (!agreed || !context || !opener) co_return;
    openOutsideOrTell(context, *opener, address);
}

} // namespace tolm
