#pragma once
// Editing a Telegram group or channel the bridge lets the user manage, or an
// own group (the same chat info with own set): its photo, title and
// description, and the way to its type, invite link, permissions,
// administrators, members and removed users, and for the creator deleting
// it. Title and description go on "Done", the rename first; a failed rename
// sends no description. Edits the user typed are never overwritten by later
// readings of the chat.
// Element keys: "tg-edit", "tg-edit-save", "tg-edit-avatar", "tg-edit-title",
// "tg-edit-about", "tg-edit-type", "tg-edit-link", "tg-edit-permissions",
// "tg-edit-admins", "tg-edit-members", "tg-edit-blacklist", "tg-edit-delete",
// "tg-delete-confirm".

#include "base/feed.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/chat_service_core.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "data/telegram/telegram_chat_info.h"
#include "features/telegram_manage/run_manage.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QLineEdit;
class QPlainTextEdit;

namespace tolm {

class AvatarPicking;
class GroupOps;
class GroupedScaffold;
class ProviderContainer;
class TelegramGroupOps;
class TelegramManagedList;
class TelegramMembersScreen;
struct TelegramMembersOptions;

// Whether the chat info page offers "Edit" for a chat with this info.
bool telegramEditOffered(const TelegramChatInfo& info);

// One row of the edit screen's rows card.
struct TelegramEditRow {
    QString key;
    QString title;
    std::optional<QString> value;

    bool operator==(const TelegramEditRow&) const = default;
};
// The rows the info shows, in order. russian: the Russian texts.
// members: whether the members lists (members, administrators) can be
// opened, their screen being built; blacklist: the same for removed users.
std::vector<TelegramEditRow> telegramEditRows(const TelegramChatInfo& info, bool russian, bool members = true,
                                              bool blacklist = true);

class TelegramEditScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        // The chat's details, rename, picture and deletion; empty: the page waits for details.
        GroupRef<GroupOps> groups;
        // The description.
        GroupRef<TelegramGroupOps> telegramGroups;
        std::shared_ptr<AvatarPicking> picking;  // none: the picture cannot be changed
        ManageUses manage;
        // The chat's information while it can be managed.
        Watched<std::optional<TelegramChatInfo>> info;
        // The chats whose management is off: the page closes when its chat joins them.
        Watched<std::set<QString>> manageOff;
        // The pages the rows lead to.
        std::function<QWidget*(const QString& chatId, const TelegramChatInfo& info)> typePage;
        std::function<QWidget*(const QString& chatId, bool channel)> linkPage;
        std::function<QWidget*(const QString& chatId)> permissionsPage;
        std::function<TelegramManagedList*(const QString& chatId)> admins;
        std::function<TelegramMembersScreen*(const QString& chatId, TelegramMembersOptions options)> members;
        std::function<TelegramManagedList*(const QString& chatId)> blacklist;
    };

    TelegramEditScreen(Uses uses, QString chatId, QWidget* parent = nullptr);
    ~TelegramEditScreen() override;

    const QString& chatId() const { return chatId_; }
    const std::optional<ChatDetails>& details() const { return details_; }
    const std::optional<TelegramChatInfo>& info() const { return info_; }
    bool busy() const { return busy_; }
    bool filled() const { return filled_; }
    QLineEdit* titleField() const { return title_; }
    QPlainTextEdit* aboutField() const { return about_; }
    GroupedScaffold* scaffold() const { return scaffold_; }

    // The actions of the page, as their controls run them.
    void save();
    void deleteChat();
    void changeAvatar();
    // Opens the page a row leads to, by the row's key.
    void openRow(const QString& key);

    // Sets the managed info (absent: unmanaged or not loaded).
    void setInfo(std::optional<TelegramChatInfo> info);

Q_SIGNALS:
    void backRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // One to six lines high as the description grows, at the interface scale.
    void fitAbout();
    void rebuild();
    void fill();
    void setBusy(bool busy);
    void close();
    void push(QWidget* page, const QString& name);
    QCoro::Task<void> saving();
    QCoro::Task<void> deleting();
    QCoro::Task<void> changingAvatar();

    Uses uses_;
    QString chatId_;
    std::shared_ptr<AvatarPicking> picking_;
    std::optional<ChatDetails> details_;
    std::optional<TelegramChatInfo> info_;
    bool filled_ = false;
    QString filledTitle_;
    QString filledAbout_;
    bool busy_ = false;
    bool closed_ = false;

    GroupedScaffold* scaffold_ = nullptr;
    QWidget* save_ = nullptr;
    QLineEdit* title_ = nullptr;
    QPlainTextEdit* about_ = nullptr;
    FeedPtr<std::optional<ChatDetails>> detailsFeed_;
    Subscription detailsWatch_;
    Subscription infoWatch_;
    TaskScope tasks_;
};

// The screen's uses for the chat as the container holds them.
TelegramEditScreen::Uses telegramEditUses(ProviderContainer& container, const QString& chatId);

// Pushes the edit screen over the page that holds from.
void openTelegramEdit(QWidget* from, ProviderContainer& container, const QString& chatId);

} // namespace tolm
