#include "features/conversation/conversation_dialogs.h"

#include "l10n/app_localizations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tolm {

DeleteMessagesDialog::DeleteMessagesDialog(int count, bool offer, const std::optional<QString>& peer,
                                           QWidget* parent)
    : ThemedDialog(parent) {
    setObjectName(QStringLiteral("delete-messages-dialog"));
    const AppLocalizations l10n = AppLocalizations::of(parent);
    setTitle(l10n.plural("deleteMessagesTitle", count));
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* question = new QLabel(l10n.text(count == 1 ? "deleteOneQuestion" : "deleteManyQuestion"), content);
    question->setWordWrap(true);
    column->addWidget(question);
    if (offer) {
        forAll_ = new QCheckBox(peer ? l10n.textWith("deleteAlsoFor", {{"name", *peer}}) : l10n.text("deleteForEveryone"),
                                content);
        forAll_->setObjectName(QStringLiteral("delete-for-all"));
        column->addWidget(forAll_);
    }
    setContent(content);
    auto* cancel = new DialogButton(l10n.text("dialogCancel"), false, this);
    cancel->setObjectName(QStringLiteral("delete-cancel"));
    delete_ = new DialogButton(l10n.text("msgActionDelete"), true, this);
    delete_->setObjectName(QStringLiteral("delete-confirm"));
    addAction(cancel);
    addAction(delete_);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(delete_, &QPushButton::clicked, this, &QDialog::accept);
}

DeleteChoice DeleteMessagesDialog::choice() const { return {forAll_ && forAll_->isChecked()}; }

QCoro::Task<std::optional<DeleteChoice>> askDeleteMessages(QWidget* parent, int count, bool offer,
                                                          std::optional<QString> peer) {
    auto* made = new DeleteMessagesDialog(count, offer, peer, parent);
    QPointer<DeleteMessagesDialog> dialog = made;
    made->open();
    // Named first: GCC 12 destroys an awaiter made inside co_await twice.
    auto finished = qCoro(made, &QDialog::finished);
    co_await std::move(finished);
    if (!dialog) co_return std::nullopt;
    dialog->deleteLater();
    if (dialog->result() != QDialog::Accepted) co_return std::nullopt;
    co_return dialog->choice();
}

JumpToDateSheet::JumpToDateSheet(QDate today, QWidget* parent)
    : ThemedDialog(parent), model_(today), day_(new QSpinBox(this)), month_(new QComboBox(this)),
      year_(new QSpinBox(this)) {
    setObjectName(QStringLiteral("jump-to-date"));
    const AppLocalizations l10n = AppLocalizations::of(parent);
    setTitle(l10n.text("chooseDate"));
    day_->setObjectName(QStringLiteral("jump-day"));
    month_->setObjectName(QStringLiteral("jump-month"));
    year_->setObjectName(QStringLiteral("jump-year"));
    auto* content = new QWidget(this);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(day_);
    row->addWidget(month_, 1);
    row->addWidget(year_);
    setContent(content);
    auto* cancel = new DialogButton(l10n.text("dialogCancel"), false, this);
    go_ = new DialogButton(l10n.text("jumpToDateGo"), false, this);
    go_->setObjectName(QStringLiteral("jump-go"));
    addAction(cancel);
    addAction(go_);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(go_, &QPushButton::clicked, this, &QDialog::accept);
    connect(day_, &QSpinBox::valueChanged, this, [this](int v) {
        if (syncing_) return;
        model_.setDay(v);
        sync();
    });
    connect(month_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (syncing_ || i < 0) return;
        model_.setMonth(month_->itemData(i).toInt());
        sync();
    });
    connect(year_, &QSpinBox::valueChanged, this, [this](int v) {
        if (syncing_) return;
        model_.setYear(v);
        sync();
    });
    sync();
}

void JumpToDateSheet::sync() {
    syncing_ = true;
    const QLocale locale = AppLocalizations::of(parentWidget()).isRussian() ? QLocale(QLocale::Russian)
                                                                            : QLocale(QLocale::English);
    year_->setRange(model_.firstYear(), model_.lastYear());
    year_->setValue(model_.year());
    month_->clear();
    for (int m = model_.firstMonth(); m <= model_.lastMonth(); ++m) month_->addItem(monthWheelName(locale, m), m);
    month_->setCurrentIndex(model_.month() - model_.firstMonth());
    day_->setRange(model_.firstDay(), model_.lastDay());
    day_->setValue(model_.day());
    syncing_ = false;
}

QCoro::Task<std::optional<QDate>> askJumpDate(QWidget* parent, QDate today) {
    auto* made = new JumpToDateSheet(today, parent);
    QPointer<JumpToDateSheet> sheet = made;
    made->open();
    auto finished = qCoro(made, &QDialog::finished);
    co_await std::move(finished);
    if (!sheet) co_return std::nullopt;
    sheet->deleteLater();
    if (sheet->result() != QDialog::Accepted) co_return std::nullopt;
    co_return sheet->model().chosen();
}

} // namespace tolm
