#pragma once
// The creator's choice between a private chat (joined by invitation or
// invite link) and a public one with a permanent link. The typed name is
// checked as it is typed; the server's name faults show under the field and
// go with the next edit. "Done" sends the name, or "" to make the chat
// private, straight to the chat service.
// Element keys: "tg-type", "tg-type-save", "tg-type-private",
// "tg-type-private-on", "tg-type-public", "tg-type-public-on",
// "tg-type-name", "tg-type-fault".

#include "base/task_scope.h"
#include "data/chat_service_core.h"
#include "data/telegram/telegram_chat_info.h"
#include "data/telegram/telegram_manage_rules.h"
#include "features/telegram_manage/telegram_link_screen.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;

namespace tolm {

class GroupedScaffold;
class PageRebuild;
class ProviderContainer;

// The text of a public-name fault; russian: the Russian one.
QString telegramNameFaultText(TelegramNameFault fault, bool russian);

class TelegramChatTypeScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        // Sends the public name.
        GroupRef<TelegramGroupOps> telegramGroups;
        ManageUses manage;
        // The invite link block of a private chat.
        TelegramInviteLink::Uses link;
    };

    TelegramChatTypeScreen(Uses uses, QString chatId, TelegramChatInfo info, QWidget* parent = nullptr);
    ~TelegramChatTypeScreen() override;

    bool isPublic() const { return public_; }
    void setPublic(bool open);
    QLineEdit* nameField() const { return name_; }
    // The fault text under the field, none when there is none.
    std::optional<QString> faultText() const;
    bool valid() const;
    bool changed() const;
    bool busy() const { return busy_; }
    void save();

Q_SIGNALS:
    void backRequested();

private:
    void rebuild();
    void close();
    QCoro::Task<void> saving();

    Uses uses_;
    QString chatId_;
    TelegramChatInfo info_;
    bool public_ = false;
    bool busy_ = false;
    bool closed_ = false;
    std::optional<QString> answerFault_;
    GroupedScaffold* scaffold_ = nullptr;
    QWidget* save_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* fault_ = nullptr;
    PageRebuild* rebuild_ = nullptr;
    TaskScope tasks_;
};

// The page's uses as the container holds them.
TelegramChatTypeScreen::Uses telegramChatTypeUses(ProviderContainer& container);

} // namespace tolm
