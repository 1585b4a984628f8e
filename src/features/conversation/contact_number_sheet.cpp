/*
 * Shows a shared number in a bottom sheet and reports which row was tapped. Each row stores its
 * answer in chosen_ and then accepts the dialog; askContactNumber waits for the dialog and reads
 * that answer through chosen(). Neither calling nor copying happens here, so the caller acts on
 * the result, and dialledNumber reduces a shown number to what can be dialled.
 */
#include "features/conversation/contact_number_sheet.h"

#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"
#include "widgets/glyph_font.h"
#include "widgets/panels.h"
#include "widgets/scaled_layout.h"
#include "widgets/settings_kit/sheet_row.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tolm {

ContactNumberSheet::ContactNumberSheet(const QString& number, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("contact-number-sheet"));
    // A sheet without a parent looks up its theme and texts from itself.
    const Theme& theme = Theme::of(parent ? parent : this);
    dressPopup(this, PopupPlace::bottom, theme.metrics.sheetTopRadius);
    const auto l10n = AppLocalizations::of(parent ? parent : this);
    const ContactNumberSheetMetrics& m = kConversationMetrics.contactNumberSheet;
    auto* column = new QVBoxLayout(this);
    setScaledMargins(this, column, QMarginsF(0, 0, 0, m.paddingBottom));
    column->setSpacing(0);
    auto* heading = new QWidget(this);
    auto* headingBox = new QVBoxLayout(heading);
    setScaledMargins(heading, headingBox, QMarginsF(m.titleSide, m.titleTop, m.titleSide, m.titleBottom));
    auto* title = makeSheetTitle(number, theme, heading);
    title->setObjectName(QStringLiteral("contact-number-title"));
    // The heading box already holds the padding, so margins on the title would add to it.
    title->setContentsMargins(0, 0, 0, 0);
    title->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    headingBox->addWidget(title);
    column->addWidget(heading);
    auto* call = new SheetRow(Glyph::call, l10n.text("contactCall"), this);
    call->setObjectName(QStringLiteral("contact-call"));
    call->setOnTap([this] {
        // Set before accept(), since the waiting side reads it once the dialog has closed.
        chosen_ = true;
        accept();
    });
    column->addWidget(call);
    auto* copy = new SheetRow(Glyph::content_copy, l10n.text("contactCopyNumber"), this);
    copy->setObjectName(QStringLiteral("contact-copy"));
    copy->setOnTap([this] {
        chosen_ = false;
        accept();
    });
    column->addWidget(copy);
    setScaledMinimumWidth(this, m.minWidth);
}

void ContactNumberSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBottomSheet(p, size(), Theme::of(this));
}

QCoro::Task<std::optional<bool>> askContactNumber(QWidget* parent, QString number) {
    auto asking = openAndWait(new ContactNumberSheet(number, parent), [](ContactNumberSheet& s) { return s.chosen(); });
    std::optional<bool> answer = co_await std::move(asking);
    co_return answer;
}

QString dialledNumber(const QString& shown) {
    QString out;
    // Compared by range so that only ASCII digits pass; spaces, brackets and dashes go: "+1 (555)
    // 010" becomes "+1555010". A text with none of the kept characters gives an empty string.
    for (const QChar c : shown)
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'*' || c == u'#') out += c;
    return out;
}

} // namespace tolm
