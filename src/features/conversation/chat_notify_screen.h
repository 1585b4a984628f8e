#pragma once
// One chat's own notification sound and vibration on this device: the
// notification screen shows both and changes them (the vibration in a
// dialog of four), the sound screen lists the sounds to choose from (no
// sound, the default, the platform's tones, and a chosen tone the platform
// no longer lists). Both follow the chat's alert as it changes elsewhere.
// Element keys: "chat-notify-screen", "chat-notify-sound",
// "chat-notify-vibration", "vibration-dialog", "vibration-<name>";
// "chat-sound-screen", "sound-none", "sound-default", "sound-<n>", "chosen"
// (the check of the chosen row), "chat-sound-progress".

#include "base/feed.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/chat_alert.h"
#include "features/notifications/chat_alert_store.h"

#include <QCoroTask>
#include <QDialog>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class ChatAlertsController;
class SettingsRow;
class SystemSounds;

// The name of a vibration value as the dialog keys it.
QString vibrationKey(ChatVibration vibration);

class VibrationDialog : public QDialog {
    Q_OBJECT
public:
    VibrationDialog(ChatVibration current, QWidget* parent = nullptr);
    std::optional<ChatVibration> chosen() const { return chosen_; }
    void choose(ChatVibration vibration);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<ChatVibration> chosen_;
};

// The chats' alerts both screens show and change, and the platform's tones.
struct ChatNotifyUses {
    std::shared_ptr<ChatAlertsController> alerts;
    Watched<ChatAlerts> changes;
    std::shared_ptr<SystemSounds> sounds;
};

class ChatNotifyScreen : public QWidget {
    Q_OBJECT
public:
    ChatNotifyScreen(ChatNotifyUses uses, QString chatId, QString title, QWidget* parent = nullptr);
    ~ChatNotifyScreen() override;

    // The vibration dialog, then the answer stored (the current one too).
    QCoro::Task<void> pickVibration();
    // The dialog; tests answer instead.
    std::function<QCoro::Task<std::optional<ChatVibration>>(ChatVibration current)> askVibration;

private:
    void show(const ChatAlert& alert);

    ChatNotifyUses uses_;
    QString chatId_;
    std::shared_ptr<ChatAlertsController> alerts_;
    ChatAlert alert_;
    SettingsRow* sound_ = nullptr;
    SettingsRow* vibration_ = nullptr;
    Subscription watch_;
    TaskScope tasks_;
};

class ChatSoundScreen : public QWidget {
    Q_OBJECT
public:
    ChatSoundScreen(ChatNotifyUses uses, QString chatId, QWidget* parent = nullptr);
    ~ChatSoundScreen() override;

    // The rows' sounds in order, and the keys of the rows.
    const std::vector<ChatSound>& options() const { return options_; }
    std::vector<QString> rowKeys() const;
    void choose(const ChatSound& sound);

private:
    QCoro::Task<void> load();
    void rebuild();

    ChatNotifyUses uses_;
    QString chatId_;
    std::shared_ptr<ChatAlertsController> alerts_;
    std::shared_ptr<SystemSounds> sounds_;
    std::optional<std::vector<ChatSound>> tones_;
    std::vector<ChatSound> options_;
    ChatSound current_;
    QWidget* card_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* column_ = nullptr;
    Subscription watch_;
    TaskScope tasks_;
};

} // namespace tolm
