#pragma once
// The sheet a tap on a shared contact's number opens: the number as its
// heading, then "Call" and "Copy number".
// Element keys: "contact-number-sheet", "contact-number-title", "contact-call",
// "contact-copy".

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <optional>

namespace tolm {

class ContactNumberSheet : public QDialog {
    Q_OBJECT
public:
    ContactNumberSheet(const QString& number, QWidget* parent = nullptr);
    // True: call, false: copy; none while no row was tapped.
    std::optional<bool> chosen() const { return chosen_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<bool> chosen_;
};

// Opens the sheet over parent: true to call, false to copy, none when dismissed.
QCoro::Task<std::optional<bool>> askContactNumber(QWidget* parent, QString number);

// What a dialler takes of a shown number: its digits, "+", "*" and "#".
QString dialledNumber(const QString& shown);

} // namespace tolm
