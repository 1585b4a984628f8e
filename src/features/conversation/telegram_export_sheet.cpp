#include "features/conversation/telegram_export_sheet.h"

#include "data/chat_service.h"
#include "features/media/media_formats.h"
#include "l10n/app_localizations.h"
#include "widgets/busy_ring.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace tolm {

QString telegramExportStateText(const AppLocalizations& l10n, const std::optional<TelegramExport>& state) {
    switch (state ? state->state : TelegramExportState::none) {
    case TelegramExportState::none: return l10n.text("telegramExportTitle");
    case TelegramExportState::running: return l10n.text("telegramExportRunning");
    case TelegramExportState::done: return l10n.text("telegramExportDone");
    case TelegramExportState::stopped: return l10n.text("telegramExportStopped");
    case TelegramExportState::failed: return l10n.text("telegramExportFailed");
    }
    return {};
}

namespace {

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

TelegramExportSheet::TelegramExportSheet(ChatService& service, std::shared_ptr<Clock> clock, QString chatId,
                                         QString accountId, bool start, QWidget* parent)
    : ThemedDialog(parent), service_(service), clock_(std::move(clock)), chatId_(std::move(chatId)),
      accountId_(std::move(accountId)) {
    setObjectName(QStringLiteral("telegram-export-sheet"));
    if (parent) setLocale(parent->locale());
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(parent ? parent : this);
    setMinimumWidth(360);

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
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

    rows_ = new QWidget(body);
    auto* grid = new QGridLayout(rows_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(8);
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
    column->addWidget(errorLine_);
    setContent(body);

    stop_ = new DialogButton(l10n.text("telegramExportStop"), true);
    stop_->setObjectName(QStringLiteral("telegram-export-stop"));
    connect(stop_, &QPushButton::clicked, this, &TelegramExportSheet::stop);
    addAction(stop_);
    auto* close = new DialogButton(l10n.text("telegramExportClose"));
    close->setObjectName(QStringLiteral("telegram-export-close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    addAction(close);

    refresh();
    tasks_.spawn(ask(start, false));
}

TelegramExportSheet::~TelegramExportSheet() {
    // An answer that comes after closing changes nothing and sets no timer.
    tasks_.cancel();
    timer_.reset();
}

void TelegramExportSheet::stop() { tasks_.spawn(ask(false, true)); }

QCoro::Task<void> TelegramExportSheet::ask(bool start, bool stop) {
    if (busy_) co_return;
    busy_ = true;
    const bool poll = !start && !stop;
    auto& marks = service_.historyMarks();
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
    if (timer_) timer_->cancel();
    auto again = [this] {
        timer_ = clock_->startTimer(kPoll, [this] {
            // The spent handle is kept until the next one replaces it.
            spent_ = std::move(timer_);
            tasks_.spawn(ask(false, false));
        });
    };
    if (answer) {
        export_ = answer;
        error_.reset();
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
    const bool figures = export_ && export_->state != TelegramExportState::none;
    rows_->setVisible(figures);
    if (figures) {
        const TelegramExport& e = *export_;
        folder_->setText(e.name);
        messages_->setText(QString::number(e.messages));
        files_->setText(QString::number(e.files));
        size_->setText(formatFileSize(e.bytes, l10n.isRussian()));
        skipped_->setText(QString::number(e.skipped));
        auto* grid = static_cast<QGridLayout*>(rows_->layout());
        auto showRow = [grid](QLabel* value, bool shown) {
            value->setVisible(shown);
            const int index = grid->indexOf(value);
            int row = 0, col = 0, rs = 0, cs = 0;
            grid->getItemPosition(index, &row, &col, &rs, &cs);
            if (QLayoutItem* name = grid->itemAtPosition(row, 0); name && name->widget()) name->widget()->setVisible(shown);
        };
        showRow(folder_, !e.name.isEmpty());
        showRow(skipped_, e.skipped > 0);
    }
    errorLine_->setVisible(error_.has_value());
    if (error_) errorLine_->setText(chatErrorText(l10n, *error_));
    adjustSize();
}

QCoro::Task<void> showTelegramExport(QWidget* parent, ChatService& service, std::shared_ptr<Clock> clock,
                                     QString accountId, QString chatId, bool start) {
    auto* sheet = new TelegramExportSheet(service, std::move(clock), std::move(chatId), std::move(accountId), start,
                                          parent);
    co_await openAndWait(sheet, [](TelegramExportSheet&) { return true; });
}

} // namespace tolm
