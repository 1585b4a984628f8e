#pragma once
// The questions the open chat asks: deleting messages (with the offer to
// delete for everyone) and the day to jump to.

#include "features/conversation/jump_to_date.h"
#include "widgets/dialogs.h"

#include <QCoroTask>
#include <QDate>

#include <optional>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace tolm {

struct DeleteChoice {
    bool forEveryone = false;
};

// Keys: "delete-messages-dialog", "delete-for-all", "delete-confirm".
class DeleteMessagesDialog : public ThemedDialog {
    Q_OBJECT
public:
    // offer: the check row for everyone; peer: the direct chat's first name.
    DeleteMessagesDialog(int count, bool offer, const std::optional<QString>& peer, QWidget* parent = nullptr);
    QCheckBox* forAll() const { return forAll_; }
    DialogButton* deleteButton() const { return delete_; }
    DeleteChoice choice() const;

private:
    QCheckBox* forAll_ = nullptr;
    DialogButton* delete_ = nullptr;
};

QCoro::Task<std::optional<DeleteChoice>> askDeleteMessages(QWidget* parent, int count, bool offer,
                                                          std::optional<QString> peer);

// Day, month and year wheels from the first day of the calendar up to today.
// Keys: "jump-to-date", "jump-day", "jump-month", "jump-year", "jump-go".
class JumpToDateSheet : public ThemedDialog {
    Q_OBJECT
public:
    JumpToDateSheet(QDate today, QWidget* parent = nullptr);
    const JumpToDate& model() const { return model_; }
    QSpinBox* day() const { return day_; }
    QComboBox* month() const { return month_; }
    QSpinBox* year() const { return year_; }
    DialogButton* goButton() const { return go_; }

private:
    void sync();

    JumpToDate model_;
    QSpinBox* day_;
    QComboBox* month_;
    QSpinBox* year_;
    DialogButton* go_;
    bool syncing_ = false;
};

QCoro::Task<std::optional<QDate>> askJumpDate(QWidget* parent, QDate today);

} // namespace tolm
