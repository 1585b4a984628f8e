/*
 * Builds the pairing-code page once, top to bottom, from a Shown snapshot and a set of callbacks.
 * Nothing here updates the view afterwards, so a changed state is shown by constructing another
 * view. The constructor turns the flags into one of several middle sections and passes the code on
 * to WhatsAppCodeBoxes. Callbacks are copied into the connections, because the Actions argument
 * does not live past the constructor.
 */
#include "features/accounts/whatsapp_code_view.h"

#include "widgets/settings_kit/login_texts.h"
#include "features/accounts/whatsapp_account_parts.h"
#include "features/accounts/whatsapp_code_boxes.h"
#include "l10n/app_localizations.h"
#include "widgets/busy_ring.h"
#include "widgets/accent_button.h"
#include "widgets/theme/accounts_metrics.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolm::accounts {

namespace {

// Each entry has 14 bytes: the 13 characters of a key such as "whatsappStep1" and the terminating
// zero. A longer key needs a larger second dimension.
constexpr char kStepKeys[4][14] = {"whatsappStep1", "whatsappStep2", "whatsappStep3", "whatsappStep4"};

// The step text: marked pieces in medium weight and the primary colour,
// the rest in the secondary colour.
QString stepHtml(const QString& text, const Theme& theme) {
    QString html;
    for (const MarkedPiece& piece : boldMarked(text)) {
        const QColor color = piece.bold ? theme.colors.text : theme.colors.textSecondary;
        // The three-argument arg() fills its places in one pass, so a "%1" inside the text is not
        // taken for a place. Escaping turns "<" into "&lt;", which keeps the translated text from
        // being read as markup.
        html += QStringLiteral("<span style=\"color:%1;%2\">%3</span>")
                    .arg(color.name(), piece.bold ? QStringLiteral("font-weight:500;") : QString(),
                         piece.text.toHtmlEscaped());
    }
    return html;
}

// Created without a parent; the layout it is added to gives it one. These fixed spacers make up
// the distances, as the column's own spacing is 0.
QWidget* gap(int height) {
    auto* g = new QWidget;
    g->setFixedHeight(height);
    return g;
}

} // namespace

WhatsAppCodeView::WhatsAppCodeView(Shown shown, Actions actions, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("whatsapp-code-view"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new LoginHeader(l10n.text("whatsappCodeTitle"), l10n.text("whatsappCodeText")));
    column->addWidget(gap(28));

    boxes_ = new WhatsAppCodeBoxes;
    boxes_->setCode(shown.code, shown.expired);
    boxes_->setOnCopy(actions.copied);
    column->addWidget(boxes_);

    if (shown.message) column->addWidget(new LoginError(*shown.message));
    column->addWidget(gap(20));

    // Busy wins over expired, and both win over waiting: expired with busy shows the ring, expired
    // alone the button, waiting alone the line. With no flag set the section stays empty. newCode_
    // and waiting_ remain null unless their branch ran, so callers of the getters must expect
    // null.
    if (shown.expired || shown.busy) {
        if (shown.busy) {
            column->addWidget(new BusyRing(24, 2.5), 0, Qt::AlignHCenter);
        } else {
            auto* button = new AccentButton(l10n.text("whatsappNewCode"), AccentButton::kPage);
            button->setObjectName(QStringLiteral("whatsapp-new-code"));
            // An unset callback is skipped, since calling an empty std::function throws. Passing
            // this as context ends the connection with the view.
            connect(button, &QAbstractButton::clicked, this, [a = actions.newCode] {
                if (a) a();
            });
            newCode_ = button;
            column->addWidget(button);
        }
    } else if (shown.waiting) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("whatsapp-waiting"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        // This stretch and the one after the text share the spare width, which centres ring and
        // text as a pair.
        line->addStretch(1);
        line->addWidget(new BusyRing(16, 2));
        QLabel* waitingText =
            pageText(l10n.text("whatsappWaiting"), theme.text.body, theme.colors.textSecondary, false, QMargins(), row);
        // pageText() makes wrapping labels; between two stretches this short line could otherwise
        // be squeezed into several rows.
        waitingText->setWordWrap(false);
        line->addWidget(waitingText);
        line->addStretch(1);
        waiting_ = row;
        column->addWidget(row);
    }

    column->addWidget(gap(24));
    column->addWidget(pageText(l10n.text("whatsappNoNotification"), theme.text.body.withWeight(500), theme.colors.text,
                               false, QMargins(), nullptr));
    column->addWidget(gap(8));
    for (int i = 0; i < 4; ++i) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 6);
        line->setSpacing(0);
        auto* number = pageText(QStringLiteral("%1.").arg(i + 1), theme.text.body, theme.colors.textSecondary, false,
                                QMargins(), row);
        // One width for all four numbers lines up the step texts, and top alignment keeps the
        // number beside the first row of a wrapped step.
        number->setFixedWidth(kAccountsMetrics.stepNumberWidth);
        line->addWidget(number, 0, Qt::AlignTop);
        auto* text = pageText(QString(), theme.text.body, theme.colors.textSecondary, false, QMargins(), row);
        // Set explicitly so that the spans from stepHtml() are rendered without relying on Qt to
        // detect markup.
        text->setTextFormat(Qt::RichText);
        text->setText(stepHtml(l10n.text(kStepKeys[i]), theme));
        // Object names count from 1 to 4, while kStepKeys is indexed from 0 to 3.
        text->setObjectName(QStringLiteral("whatsapp-step-%1").arg(i + 1));
        line->addWidget(text, 1);
        column->addWidget(row);
    }
    column->addWidget(gap(12));
    auto* change = new QPushButton(l10n.text("whatsappChangeNumber"));
    change->setObjectName(QStringLiteral("whatsapp-change-number"));
    change->setFlat(true);
    change->setCursor(Qt::PointingHandCursor);
    change->setFont(theme.text.buttonLabel.font());
    QPalette palette = change->palette();
    palette.setColor(QPalette::ButtonText, theme.colors.accent);
    change->setPalette(palette);
    // The style sheet removes border and background and repeats the accent colour set in the
    // palette, so both have to change together.
    change->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                              .arg(theme.colors.accent.name()));
    connect(change, &QPushButton::clicked, this, [a = actions.changeNumber] {
        if (a) a();
    });
    changeNumber_ = change;
    column->addWidget(change, 0, Qt::AlignHCenter);
}

} // namespace tolm::accounts
