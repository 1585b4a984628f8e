#pragma once
// The one input through which a passcode is typed: four dots over a digit pad
// (digits and Backspace also from the keyboard) for a PIN, an obscured field
// with a submit button for a password. It hands a complete code to its owner
// and never judges it; the owner answers through the controller.
// Element keys: "pin-dots", "pin-0" .. "pin-9", "pin-fingerprint", "pin-back",
// "passcode-field", "passcode-submit".

#include "base/clock.h"
#include "data/passcode/passcode.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QAbstractButton;
class QVariantAnimation;

namespace tolm {

class PasscodeEntryController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    int wrongCount() const { return wrong_; }
    int clearCount() const { return clear_; }
    // A wrong code: the entry clears, vibrates and shakes.
    void wrong() {
        ++wrong_;
        ++clear_;
        Q_EMIT told();
    }
    // Start over: the entry clears.
    void clear() {
        ++clear_;
        Q_EMIT told();
    }
Q_SIGNALS:
    void told();

private:
    int wrong_ = 0;
    int clear_ = 0;
};

class PasscodeEntry : public QWidget {
    Q_OBJECT
public:
    using Submit = std::function<void(const QString&)>;
    static constexpr std::chrono::milliseconds kSubmitDelay{80};

    PasscodeEntry(PasscodeKind kind, Submit submit, PasscodeEntryController* controller,
                  std::shared_ptr<Clock> clock = SystemClock::shared(), QWidget* parent = nullptr);
    ~PasscodeEntry() override;

    void setKind(PasscodeKind kind);
    void setEntryEnabled(bool enabled);
    void setFingerprint(std::function<void()> onFingerprint);
    void setController(PasscodeEntryController* controller);

    PasscodeKind kind() const { return kind_; }
    bool entryEnabled() const { return enabled_; }
    const QString& pin() const { return pin_; }
    bool shaking() const;
    // Sideways shift of the shaken row at animation value v (0..1).
    static double shakeOffset(double v);

    // A key typed on the pad: digits and Backspace count; true when taken.
    bool takeKey(int key, const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    void digit(int d);
    void back();
    void submitField();
    // The owner's answer: clear, or clear, vibrate and shake.
    void takeAnswer();
    void refresh();
    void retranslate();

    PasscodeKind kind_;
    Submit submit_;
    QPointer<PasscodeEntryController> controller_;
    std::shared_ptr<Clock> clock_;
    bool enabled_ = true;
    std::function<void()> fingerprint_;
    QString pin_;
    int lastWrong_ = 0;
    int lastClear_ = 0;
    std::unique_ptr<TimerHandle> pendingSubmit_;
    QWidget* body_ = nullptr;
    QWidget* shaken_ = nullptr;
    QLineEdit* field_ = nullptr;
    QAbstractButton* submitButton_ = nullptr;
    QVariantAnimation* shake_ = nullptr;
    double shakeDx_ = 0;
};

} // namespace tolm
