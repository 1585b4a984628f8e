#pragma once
// Making a Telegram group or channel under one Telegram login: the group's
// members are picked first (up to 200, nobody is fine too), then the photo,
// the name and (channels only) a description. The bridge makes the chat;
// the screen waits up to 10 s for its room to reach the chat list, gives it
// the photo, tells who could not be invited and opens it. A bridge without
// the routes switches creating off ("*") and closes the flow without a word.
// Element keys: "tg-new-group", "tg-group-count", "tg-group-next",
// "tg-new-chat", "tg-new-avatar", "tg-new-name", "tg-new-about",
// "tg-new-members", "tg-new-create".

#include "base/clock.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "data/telegram/telegram_chat_answers.h"
#include "features/telegram_manage/run_manage.h"
#include "features/telegram_manage/telegram_people.h"

#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tolm {

class AvatarPicking;
class ChatListOps;
class GroupFab;
class GroupOps;
class GroupPhotoButton;
class GroupedScaffold;
class ProviderContainer;
class TelegramGroupOps;
class TelegramPeoplePicker;

// The chat that came of a creation the bridge answered without a room: with
// a Telegram chat id, the first Telegram chat (not a topic row) of that id
// under the login; without one, the only new Telegram group or channel (not
// direct, not a topic row, not in known) under the login with that title.
std::optional<ChatSummaryPtr> arrivedChat(const std::set<QString>& known, const std::vector<ChatSummaryPtr>& chats,
                                          const std::optional<QString>& account,
                                          const std::optional<QString>& telegramId, const QString& title);

class TelegramNewGroupScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        // The people offered; empty: only typed names.
        GroupRef<ChatListOps> chatList;
    };

    TelegramNewGroupScreen(Uses uses, std::optional<QString> account, QWidget* parent = nullptr);
    ~TelegramNewGroupScreen() override;

    void toggle(const PickedPerson& person);
    const std::vector<PickedPerson>& picked() const { return picked_; }
    QString countText() const;
    TelegramPeoplePicker* picker() const { return picker_; }
    GroupFab* next() const { return next_; }
    const std::optional<QString>& account() const { return account_; }

Q_SIGNALS:
    void backRequested();
    void nextRequested(const std::vector<tolm::PickedPerson>& members);

private:
    void refresh();

    std::optional<QString> account_;
    std::vector<PickedPerson> picked_;
    QLabel* count_ = nullptr;
    TelegramPeoplePicker* picker_ = nullptr;
    GroupFab* next_ = nullptr;
};

class TelegramNewChatScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNameLimit = 128;
    static constexpr int kAboutLimit = 255;
    static constexpr std::chrono::seconds kArrival{10};

    struct Uses {
        // Where the new chat's room arrives.
        GroupRef<ChatListOps> chatList;
        // Makes the chat; empty: nothing is made.
        GroupRef<TelegramGroupOps> telegramGroups;
        // Gives the new chat its photo.
        GroupRef<GroupOps> groups;
        std::shared_ptr<Clock> clock;
        std::shared_ptr<AvatarPicking> picking;
        ManageUses manage;
    };

    TelegramNewChatScreen(Uses uses, TelegramNewChat kind, std::vector<PickedPerson> members,
                          std::optional<QString> account, QWidget* parent = nullptr);
    ~TelegramNewChatScreen() override;

    // Creates the chat unless busy, done or the trimmed name is empty.
    void create();
    void choosePhoto();
    void setPhoto(std::optional<OutgoingFile> photo);
    bool busy() const { return busy_; }
    bool done() const { return done_; }
    bool channel() const { return kind_ == TelegramNewChat::channel; }
    const std::optional<OutgoingFile>& photo() const { return photo_; }
    QLineEdit* nameField() const { return name_; }
    QPlainTextEdit* aboutField() const { return about_; }
    GroupFab* createButton() const { return create_; }
    GroupedScaffold* scaffold() const { return scaffold_; }

Q_SIGNALS:
    void backRequested();
    // The new chat, to open; the flow's pages go.
    void openRequested(const QString& roomId, const QString& title);
    // The flow ends without a chat to open (the bulletin, when given, is shown first).
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    QCoro::Task<void> creating(QString name);
    QCoro::Task<std::optional<QString>> roomOf(TelegramCreated created, std::set<QString> known, QString title);
    QCoro::Task<void> choosing();

    Uses uses_;
    TelegramNewChat kind_;
    std::vector<PickedPerson> members_;
    std::optional<QString> account_;
    std::optional<OutgoingFile> photo_;
    bool busy_ = false;
    bool done_ = false;
    bool focused_ = false;
    std::vector<ChatSummaryPtr> chats_;
    GroupedScaffold* scaffold_ = nullptr;
    GroupPhotoButton* photoButton_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPlainTextEdit* about_ = nullptr;
    GroupFab* create_ = nullptr;
    Subscription chatsWatch_;
    TaskScope tasks_;
};

// The pages' uses as the container holds them.
TelegramNewGroupScreen::Uses telegramNewGroupUses(ProviderContainer& container);
TelegramNewChatScreen::Uses telegramNewChatUses(ProviderContainer& container);

// The flow's first page: the member pick of a group (whose "Next" pushes the
// chat page), or the chat page of a channel, opened as a section over from.
void openTelegramNewGroup(QWidget* from, ProviderContainer& container, const std::optional<QString>& account);
void openTelegramNewChannel(QWidget* from, ProviderContainer& container, const std::optional<QString>& account);

} // namespace tolm
