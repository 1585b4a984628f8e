#pragma once
// Adding people to an existing Telegram group or channel: the people of the
// chat's Telegram login are picked (up to 200) and sent on "Done"; those
// Telegram did not let in are told in the missed-invitees sheet. The screen
// ends with true when anybody was added, false when everybody was missed.
// Element keys: "tg-add-members", "tg-add-count", "tg-add-done".

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/telegram/telegram_chat_info.h"
#include "features/telegram_manage/run_manage.h"
#include "features/telegram_manage/telegram_people.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace tolm {

class ChatListOps;
class GroupFab;
class GroupedScaffold;
class ProviderContainer;
class TelegramGroupOps;
class TelegramPeoplePicker;

class TelegramAddMembersScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        // Tells the chat's own login; empty: the picker offers the people of every login.
        GroupRef<ChatListOps> chatList;
        // Sends the picks; empty: nothing can be sent, the page still shows.
        GroupRef<TelegramGroupOps> telegramGroups;
        ManageUses manage;
    };

    TelegramAddMembersScreen(Uses uses, QString chatId, TelegramChatInfo info, QWidget* parent = nullptr);
    ~TelegramAddMembersScreen() override;

    void toggle(const PickedPerson& person);
    // Sends the picks unless busy or nobody is picked.
    void add();
    const std::vector<PickedPerson>& picked() const { return picked_; }
    bool busy() const { return busy_; }
    QString countText() const;
    TelegramPeoplePicker* picker() const { return picker_; }
    GroupFab* done() const { return done_; }
    // The chat's own Telegram login, from its chat-list entry.
    const std::optional<QString>& account() const { return account_; }

Q_SIGNALS:
    void backRequested();
    // added: somebody was let in.
    void finished(bool added);

private:
    void refresh();
    void makePicker();
    QCoro::Task<void> adding();

    Uses uses_;
    QString chatId_;
    TelegramChatInfo info_;
    std::optional<QString> account_;
    bool accountKnown_ = false;
    std::vector<PickedPerson> picked_;
    bool busy_ = false;
    GroupedScaffold* scaffold_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* count_ = nullptr;
    TelegramPeoplePicker* picker_ = nullptr;
    GroupFab* done_ = nullptr;
    Subscription chatsWatch_;
    TaskScope tasks_;
};

// The screen's uses as the container holds them.
TelegramAddMembersScreen::Uses telegramAddMembersUses(ProviderContainer& container);

// Pushes the screen over from's stack (or opens it as a section); done is
// called with its result when it ends with one (not when the user leaves).
void openTelegramAddMembers(QWidget* from, ProviderContainer& container, const QString& chatId,
                            const TelegramChatInfo& info, std::function<void(bool)> done = {});

} // namespace tolm
