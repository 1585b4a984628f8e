#pragma once
// The phone page the Telegram and WhatsApp logins share: the header, the
// country row that opens the picker, and, in one shaking frame, "+", the
// calling-code field and the national-number field grouped by the chosen
// country's pattern as the user types; the refusal line under it. The login
// screen owns what a change or a submit does; the view only shows.

#include "data/countries.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLineEdit;

namespace tolm::accounts {

class LoginError;
class LoginFieldFrame;
class LoginHeader;
class Shake;

class TelegramPhoneView : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        // The pattern of the country chosen on the page (empty: none).
        std::function<QString()> patternOf;
        // Every change of the calling-code field, with its text.
        std::function<void(const QString&)> onCodeChanged;
        std::function<void()> onPickCountry;
        // Enter in the national-number field.
        std::function<void()> onSubmit;
    };
    explicit TelegramPhoneView(Uses uses, QWidget* parent = nullptr);
    ~TelegramPhoneView() override;

    // None: "Please confirm your country code and enter your phone number."
    void setSubtitle(std::optional<QString> subtitle);
    // The country row's text: the country's name; without one "Invalid
    // country code" once a code was entered, else "Choose a country".
    void setCountry(std::optional<Country> country, bool codeEntered);
    void setShakeCount(int count);
    // A refusal: the frame in the danger colour and the line under it.
    void setErrorText(std::optional<QString> text);

    // The two fields (the login screen reads and fills them).
    QLineEdit* codeField() const { return code_; }
    QLineEdit* phoneField() const { return phone_; }
    QAbstractButton* countryRow() const { return countryRow_; }
    QString countryText() const;
    LoginFieldFrame* phoneFrame() const { return phoneFrame_; }
    Shake* shake() const { return shake_; }
    LoginHeader* header() const { return header_; }
    // The refusal line; hidden without an error.
    LoginError* errorLine() const { return error_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void regroup();
    Uses uses_;
    LoginHeader* header_;
    QAbstractButton* countryRow_;
    LoginFieldFrame* phoneFrame_;
    Shake* shake_;
    QLineEdit* code_;
    QLineEdit* phone_;
    LoginError* error_;
    bool regrouping_ = false;
    bool focusedOnce_ = false;
};

} // namespace tolm::accounts
