/*
 * Shows one Telegram export and its progress in a dialog that slides over the bottom of its
 * parent's window. Requests to the bridge go through ask(), which stores the answer or the error;
 * refresh() then derives the labels and visible rows from export_ and error_ and ends in place().
 * Position has a single source too: shown_ runs from 0 to 1, the slide's ticks and the drag write
 * it, and place() turns it into a geometry. Closing goes through done(), which slides first and
 * lets QDialog finish only after the last tick.
 */
#include "features/conversation/telegram_export_sheet.h"

#include "data/chat_service_core.h"
#include "data/ops/history_mark_ops.h"
#include "features/media/media_formats.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/busy_ring.h"
#include "widgets/panels.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tolm {

QString telegramExportStateText(const AppLocalizations& l10n, const std::optional<TelegramExport>& state) {
    // No export yet and an export in state none read the same: both show the plain title.
    switch (state ? state->state : TelegramExportState::none) {
    case TelegramExportState::none: return l10n.text("telegramExportTitle");
    case TelegramExportState::running: return l10n.text("telegramExportRunning");
    case TelegramExportState::done: return l10n.text("telegramExportDone");
    case TelegramExportState::stopped: return l10n.text("telegramExportStopped");
    case TelegramExportState::failed: return l10n.text("telegramExportFailed");
    }
    // Only a value outside the listed states gets here. The switch has no default, so a compiler
    // can warn when a new state is added without a text.
    return {};
}

double sheetSlide(double elapsedMs, double durationMs) {
    // Tested before the division: a duration of 0 counts as arrived, even with no time elapsed.
    if (durationMs <= 0 || elapsedMs >= durationMs) return 1;
    if (elapsedMs <= 0) return 0;
    // Decelerating: fast off the edge, settling into place.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // A spline must end at (1, 1) to be a complete easing curve. With these control points a fifth
    // of the time covers half the way: progress 0.2 gives 0.5.
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.2, 1), QPointF(1, 1));
    return curve.valueForProgress(elapsedMs / durationMs);
}

namespace {

// Puts a quiet caption in column 0 and its value in column 1, and returns only the value.
// refresh() finds the caption again by its place in the grid, so the two must stay in one row.
// Both labels are made without a parent; the grid hands them to the widget it lays out.
QLabel* valueLabel(QGridLayout* grid, int row, const QString& label, const char* key, const Theme& theme) {
    auto* name = new QLabel(label);
    name->setFont(theme.text.rowTitle.font());
    QPalette quiet = name->palette();
    quiet.setColor(QPalette::WindowText, theme.colors.textSecondary);
    name->setPalette(quiet);
    auto* value = new QLabel;
    value->setObjectName(QLatin1String(key));
    value->setFont(theme.text.rowTitle.font());
    QPalette plain = value->palette();
    plain.setColor(QPalette::WindowText, theme.colors.dialogText);
    value->setPalette(plain);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(name, row, 0);
    grid->addWidget(value, row, 1);
    return value;
}

} // namespace

TelegramExportSheet::TelegramExportSheet(HistoryMarkOps& marks, std::shared_ptr<Clock> clock, QString chatId,
                                         QString accountId, bool start, QWidget* parent)
    : QDialog(parent), marks_(marks), clock_(std::move(clock)), chatId_(std::move(chatId)),
      accountId_(std::move(accountId)) {
    setObjectName(QStringLiteral("telegram-export-sheet"));
    // A dialog is a window, and Qt windows don't take over their parent's locale by themselves, so
    // it is copied before the texts are looked up.
    if (parent) setLocale(parent->locale());
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(parent ? parent : this);
    dressPopup(this, PopupPlace::bottom, theme.metrics.sheetTopRadius);
    setMinimumWidth(320);

    auto* body = this;
    auto* column = new QVBoxLayout(body);
    // Below the drag handle; 20 at the sides and 16 at the bottom.
    column->setContentsMargins(20, 8 + int(theme.metrics.dragHandleHeight) + 16, 20, 16);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    state_ = new QLabel(body);
    state_->setObjectName(QStringLiteral("telegram-export-state"));
    state_->setFont(theme.text.dialogTitle.font());
    QPalette titlePalette = state_->palette();
    titlePalette.setColor(QPalette::WindowText, theme.colors.dialogText);
    state_->setPalette(titlePalette);
    top->addWidget(state_, 1);
    spinner_ = new BusyRing(18, 2, theme.colors.accent, body);
    spinner_->setObjectName(QStringLiteral("telegram-export-spinner"));
    top->addWidget(spinner_);
    column->addLayout(top);
    column->addSpacing(8);

    // The figures have a widget of their own so that refresh() can hide them all at once.
    rows_ = new QWidget(body);
    auto* grid = new QGridLayout(rows_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(8);  // 4 above and below each row
    folder_ = valueLabel(grid, 0, l10n.text("telegramExportFolder"), "telegram-export-folder", theme);
    messages_ = valueLabel(grid, 1, l10n.text("telegramExportMessages"), "telegram-export-messages", theme);
    files_ = valueLabel(grid, 2, l10n.text("telegramExportFiles"), "telegram-export-files", theme);
    size_ = valueLabel(grid, 3, l10n.text("telegramExportSize"), "telegram-export-size", theme);
    skipped_ = valueLabel(grid, 4, l10n.text("telegramExportSkipped"), "telegram-export-skipped", theme);
    column->addWidget(rows_);

    errorLine_ = new QLabel(body);
    errorLine_->setObjectName(QStringLiteral("telegram-export-error"));
    errorLine_->setWordWrap(true);
    errorLine_->setFont(theme.text.dialogBody.font());
    QPalette danger = errorLine_->palette();
    danger.setColor(QPalette::WindowText, theme.colors.danger);
    errorLine_->setPalette(danger);
    column->addSpacing(8);
    column->addWidget(errorLine_);
    column->addSpacing(12);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    stop_ = new DialogButton(l10n.text("telegramExportStop"), true);
    stop_->setObjectName(QStringLiteral("telegram-export-stop"));
    connect(stop_, &QPushButton::clicked, this, &TelegramExportSheet::stop);
    actions->addWidget(stop_);
    // A desktop sheet has no swipe down: Close (and Escape) put it away.
    auto* close = new DialogButton(l10n.text("telegramExportClose"));
    close->setObjectName(QStringLiteral("telegram-export-close"));
    // accept() and Escape's reject() both end in the virtual done(), so either way the sheet
    // slides down before it closes.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(close);
    column->addLayout(actions);

    // Gives the sheet its title and hides the ring, the figures, the error and the stop button
    // before the first answer is in. With start false the request below only reads the state.
    refresh();
    tasks_.spawn(ask(start, false));
}

TelegramExportSheet::~TelegramExportSheet() {
    // An answer that comes after closing changes nothing and sets no timer.
    tasks_.cancel();
    timer_.reset();
}

void TelegramExportSheet::stop() { tasks_.spawn(ask(false, true)); }

// Sends one request and takes in its answer. start begins an export, stop ends one, and neither
// flag means a poll; start wins if both are set.
QCoro::Task<void> TelegramExportSheet::ask(bool start, bool stop) {
    // No suspension lies between this test and the assignment below, so two requests can't both
    // pass it.
    if (busy_) co_return;
    busy_ = true;
    const bool poll = !start && !stop;
    auto& marks = marks_;
    // Only a start names the chat; stopping and reading go by the account alone.
    auto call = start  ? marks.telegramExport(chatId_, accountId_)
                : stop ? marks.telegramExportStop(accountId_)
                       : marks.telegramExportState(accountId_);
    std::optional<TelegramExport> answer;
    std::optional<ChatError> failed;
    try {
        answer = co_await tasks_.run(std::move(call));
    } catch (const ChatException& e) {
        failed = e.error();
    }
    busy_ = false;
    // A stop pressed between two polls finds a timer still waiting. It is cancelled so that the
    // old tick doesn't come on top of a newly set one.
    if (timer_) timer_->cancel();
    auto again = [this] {
        // The wait starts at the answer, not at the request: if an answer takes 2 seconds, the
        // next request goes out 5 seconds after the last one.
        timer_ = clock_->startTimer(kPoll, [this] {
            // The spent handle is kept until the next one replaces it.
            spent_ = std::move(timer_);
            tasks_.spawn(ask(false, false));
        });
    };
    if (answer) {
        export_ = answer;
        error_.reset();
        // Any other state ends the polling, as no timer is set for it.
        if (answer->state == TelegramExportState::running) again();
    } else {
        error_ = failed;
        // Polling survives a failed poll while the last known export runs.
        if (poll && export_ && export_->state == TelegramExportState::running) again();
    }
    refresh();
}

void TelegramExportSheet::refresh() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    state_->setText(telegramExportStateText(l10n, export_));
    const bool running = export_ && export_->state == TelegramExportState::running;
    spinner_->setVisible(running);
    stop_->setVisible(running);
    // An answer of state none has no figures to show, just like no answer at all.
    const bool figures = export_ && export_->state != TelegramExportState::none;
    rows_->setVisible(figures);
    if (figures) {
        const TelegramExport& e = *export_;
        folder_->setText(e.name);
        messages_->setText(QString::number(e.messages));
        files_->setText(QString::number(e.files));
        size_->setText(formatFileSize(e.bytes, l10n.isRussian()));
        skipped_->setText(QString::number(e.skipped));
        // The cast holds because the constructor gives rows_ a QGridLayout.
        auto* grid = static_cast<QGridLayout*>(rows_->layout());
        // Shows or hides a value together with its caption. The grid tells the value's row, and
        // the caption is the item in column 0 of that row: skipped_ at (4, 1) leads to (4, 0).
        auto showRow = [grid](QLabel* value, bool shown) {
            value->setVisible(shown);
            const int index = grid->indexOf(value);
            int row = 0, col = 0, rs = 0, cs = 0;
            grid->getItemPosition(index, &row, &col, &rs, &cs);
            if (QLayoutItem* name = grid->itemAtPosition(row, 0); name && name->widget()) name->widget()->setVisible(shown);
        };
        // The folder row waits for a name and the skipped row for a count above 0. Messages, files
        // and size stay even at 0.
        showRow(folder_, !e.name.isEmpty());
        showRow(skipped_, e.skipped > 0);
    }
    errorLine_->setVisible(error_.has_value());
    if (error_) errorLine_->setText(chatErrorText(l10n, *error_));
    // Rows that came or went change the height the sheet needs, so it is laid against the bottom
    // edge again.
    place();
}

QRect TelegramExportSheet::restGeometry() const {
    QWidget* parent = parentWidget();
    QWidget* host = parent ? parent->window() : nullptr;
    QSize hint = sizeHint();
    // Without a parent window there is no edge to rest on: the sheet stays where it is, at its
    // preferred size.
    if (!host || host == this) return QRect(pos(), hint);
    // The height its content needs at the sheet's width.
    const int width = std::min(host->width(), kConversationMetrics.exportMaxWidth);
    // The error text wraps, so the height depends on the width and the size hint's own height may
    // not fit. Without such a dependency the result is -1 and the hint's height stands.
    const int needed = hasHeightForWidth() ? heightForWidth(width) : -1;
    if (needed > 0) hint.setHeight(needed);
    return popupGeometry(host->geometry(), hint.expandedTo(minimumSize()), PopupPlace::bottom);
}

void TelegramExportSheet::place() {
    // Before it is shown, or as a plain child widget, the sheet only takes its size; there is no
    // slide to follow.
    if (!isWindow() || !isVisible()) {
        adjustSize();
        return;
    }
    // The sheet keeps to the bottom edge as its rows come and go; while it
    // slides it stands lower by the part still hidden.
    const QRect rest = restGeometry();
    // With shown_ at 0.25 and a height of 200 the sheet stands 150 lower than at rest; at 1 it
    // isn't moved.
    setGeometry(rest.translated(0, int(std::lround((1 - shown_) * rest.height()))));
}

void TelegramExportSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (closing_) return;
    shown_ = 0;
    slide(true);
}

// Moves shown_ to 1 or 0 over the enter or exit time. The elapsed time is shared state because it
// has to last from tick to tick.
void TelegramExportSheet::slide(bool in) {
    auto elapsed = std::make_shared<double>(0);
    const double duration = in ? kConversationMetrics.exportEnterMs : kConversationMetrics.exportExitMs;
    const double from = shown_;  // a close while still rising goes down from there
    // Placed before the first tick, so a sheet just shown starts below the edge instead of
    // flashing in place.
    place();
    frames_ = AnimationTicker::of(this).listen([this, in, elapsed, duration, from](double ms) {
        *elapsed += ms;
        const double t = sheetSlide(*elapsed, duration);
        // The way left is scaled, not the whole: from 0.4 at t 0.5, rising gives 0.7 and falling
        // gives 0.2.
        shown_ = in ? from + (1 - from) * t : from * (1 - t);
        place();
        if (t < 1) return;
        frames_ = {};
        // The base class is called directly, as the override would return at its closing_ test.
        // The code is the one done() stored.
        if (!in) QDialog::done(result());
    });
}

void TelegramExportSheet::done(int code) {
    // A second close during the slide is ignored, so the first result code stands.
    if (closing_) return;
    closing_ = true;
    setResult(code);
    // A hidden sheet has nothing to slide and finishes at once.
    if (!isVisible()) {
        QDialog::done(code);
        return;
    }
    slide(false);
}

void TelegramExportSheet::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || closing_ || !isWindow()) return QDialog::mousePressEvent(event);
    // The pointer takes over from a slide under way.
    frames_ = {};
    // Stores the y the pointer would have with the sheet fully up, so catching it midway causes no
    // jump. A press at 700 with shown_ 0.75 and height 200 stores 650; a move at 700 then gives 50
    // down, which is 0.75 again.
    dragFrom_ = event->globalPosition().y() - (1 - shown_) * restGeometry().height();
}

void TelegramExportSheet::mouseMoveEvent(QMouseEvent* event) {
    if (!dragFrom_) return QDialog::mouseMoveEvent(event);
    // At least 1, as it is divided by below.
    const double height = std::max(1, restGeometry().height());
    // Pulling above the resting place counts as 0, so the sheet never leaves the edge upwards.
    const double down = std::max(0.0, event->globalPosition().y() - *dragFrom_);
    shown_ = std::clamp(1 - down / height, 0.0, 1.0);
    place();
}

void TelegramExportSheet::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragFrom_ || event->button() != Qt::LeftButton) return QDialog::mouseReleaseEvent(event);
    dragFrom_.reset();
    // Exactly half still rises back. Both ways go on from the current shown_.
    if (shown_ < 0.5) reject();
    else slide(true);
}

void TelegramExportSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBottomSheet(p, size(), Theme::of(this));
}

QCoro::Task<void> showTelegramExport(QWidget* parent, HistoryMarkOps& marks, std::shared_ptr<Clock> clock,
                                     QString accountId, QString chatId, bool start) {
    // The constructor takes the chat before the account, the reverse of this function's order.
    // Both are QString, so a swap would compile unnoticed.
    auto* sheet = new TelegramExportSheet(marks, std::move(clock), std::move(chatId), std::move(accountId), start,
                                          parent);
    co_await openAndWait(sheet, [](TelegramExportSheet&) { return true; });
}

} // namespace tolm
