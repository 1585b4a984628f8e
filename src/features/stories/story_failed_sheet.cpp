/*
 * Picks the last failed story upload, asks the user whether to retry or delete it, and passes the
 * answer to the caller's callbacks. offerFailedUpload drives the flow: it reads the uploads, has
 * failedUploadOffered choose one, then awaits either the caller's own question or a
 * StoryFailedSheet. The sheet answers through an optional<bool> that stays empty until a row is
 * tapped, so dismissing and deleting remain different answers. The user may take any time over it,
 * so the screen is tracked by a QPointer and checked again after the wait.
 */
#include "features/stories/story_failed_sheet.h"

#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"
#include "widgets/glyph_font.h"
#include "widgets/panels.h"
#include "widgets/scaled_layout.h"
#include "widgets/settings_kit/sheet_row.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/stories_metrics.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace tolm {

namespace {

QLabel* failedSheetLabel(const QString& text, const TextStyle& style, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(style.font());
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);  // the error's words are shown, never read as markup
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.colorOr(colour));
    label->setPalette(palette);
    return label;
}

// The error is taken by value so the coroutine keeps its own copy while it is suspended.
QCoro::Task<std::optional<bool>> askFailedSheet(QWidget* from, QString error) {
    auto asking = openAndWait(new StoryFailedSheet(error, from), [](StoryFailedSheet& s) { return s.chosen(); });
    std::optional<bool> chosen = co_await std::move(asking);
    co_return chosen;
}

} // namespace

// Searches from the back, so with failures at places 1 and 3 the one at 3 is offered. The result
// is a copy and stays valid when the caller's list goes away.
std::optional<StoryUpload> failedUploadOffered(const std::vector<StoryUpload>& uploads) {
    const auto it = std::find_if(uploads.rbegin(), uploads.rend(), [](const StoryUpload& u) { return u.error.has_value(); });
    if (it == uploads.rend()) return std::nullopt;
    return *it;
}

StoryFailedSheet::StoryFailedSheet(const QString& error, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("own-story-failed-sheet"));
    const Theme& theme = Theme::of(parent ? parent : this);
    dressPopup(this, PopupPlace::bottom, theme.metrics.sheetTopRadius);
    const auto l10n = AppLocalizations::of(parent ? parent : this);
    const StoryFailedSheetMetrics& m = kStoryFailedSheetMetrics;
    auto* column = new QVBoxLayout(this);
    setScaledMargins(this, column, QMarginsF(0, 0, 0, m.paddingBottom));
    column->setSpacing(0);
    auto* heading = new QWidget(this);
    auto* headingBox = new QVBoxLayout(heading);
    setScaledMargins(heading, headingBox, QMarginsF(m.side, m.top, m.side, m.headingBottom));
    headingBox->setSpacing(int(m.errorGap * theme.metrics.appScale()));
    auto* title = failedSheetLabel(l10n.text("storyUploadFailedTitle"), theme.text.rowTitle, theme.colors.dialogText, heading);
    title->setObjectName(QStringLiteral("own-story-failed-title"));
    headingBox->addWidget(title);
    auto* words = failedSheetLabel(error, theme.text.rowSubtitle, theme.colors.textSecondary, heading);
    words->setObjectName(QStringLiteral("own-story-failed-error"));
    headingBox->addWidget(words);
    column->addWidget(heading);
    // Both rows differ just in the flag they pass to choose(). The flag is captured by value
    // because the tap comes long after the constructor has returned.
    const auto add = [&](Glyph icon, const char* key, const char* name, bool retry) {
        auto* row = new SheetRow(icon, l10n.text(key), this);
        row->setObjectName(QString::fromLatin1(name));
        row->setOnTap([this, retry] { choose(retry); });
        column->addWidget(row);
    };
    add(Glyph::refresh, "storyUploadRetry", "own-story-retry", true);
    add(Glyph::delete_, "storyUploadDelete", "own-story-drop", false);
    setScaledMinimumWidth(this, m.minWidth);
}

// The choice is stored before accept() closes the dialog, so whoever is told of the closing
// already finds it in chosen().
void StoryFailedSheet::choose(bool retry) {
    chosen_ = retry;
    accept();
}

void StoryFailedSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBottomSheet(p, size(), Theme::of(this));
}

QCoro::Task<void> offerFailedUpload(QWidget* from, FailedUploadUses uses) {
    QPointer<QWidget> screen = from;
    if (!uses.uploads || !screen) co_return;
    // The upload is copied out here; its id is what the callbacks get, even if the account's list
    // has changed by the time the user answers.
    const std::optional<StoryUpload> offered = failedUploadOffered(uses.uploads());
    if (!offered) co_return;
    const QString error =
        chatErrorText(AppLocalizations::of(screen.data()), *offered->error, offered->retryAfter);
    auto asking = uses.ask ? uses.ask(screen, error) : askFailedSheet(screen, error);
    const std::optional<bool> chosen = co_await std::move(asking);
    // An empty answer means dismissed and ends here. The test is for a value, not for true: delete
    // arrives as a present false and must get past this line.
    if (!chosen || !screen) co_return;
    // The retry leaves anything but a failed upload alone; a drop of a gone id changes nothing.
    if (*chosen) {
        if (uses.retry) uses.retry(offered->id);
    } else if (uses.drop) {
        uses.drop(offered->id);
    }
}

} // namespace tolm
