#pragma once
// The code view of the WhatsApp pairing login: the header, the code boxes,
// the refusal line, then the new-code button (once the code expired, or a
// spinner while busy) or the waiting line, the four steps to take on the
// phone and "Change number".
// Element keys: "whatsapp-code", "whatsapp-code-box-<i>",
// "whatsapp-new-code", "whatsapp-waiting", "whatsapp-change-number".

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace tolm::accounts {

class WhatsAppCodeBoxes;

class WhatsAppCodeView : public QWidget {
    Q_OBJECT
public:
    struct Shown {
        QString code;
        bool waiting = false;
        bool expired = false;
        bool busy = false;
        std::optional<QString> message;
    };
    struct Actions {
        std::function<void()> newCode;
        std::function<void()> changeNumber;
        // The code as given, when copied.
        std::function<void(const QString&)> copied;
    };
    WhatsAppCodeView(Shown shown, Actions actions, QWidget* parent = nullptr);

    WhatsAppCodeBoxes* boxes() const { return boxes_; }
    QAbstractButton* newCodeButton() const { return newCode_; }
    QWidget* waitingLine() const { return waiting_; }
    QAbstractButton* changeNumberButton() const { return changeNumber_; }

private:
    WhatsAppCodeBoxes* boxes_;
    QAbstractButton* newCode_ = nullptr;
    QWidget* waiting_ = nullptr;
    QAbstractButton* changeNumber_;
};

} // namespace tolm::accounts
