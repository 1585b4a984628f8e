#pragma once
// What ordinary members of a group may do, and for Telegram supergroups and
// forums the slow mode between two messages of one member. Edits stay on
// the page until "Done", which sends the whole set of rights (rights the
// page does not show keep what the chat had) and the slow mode only when it
// moved; nothing changed closes the page without a request.
// Telegram supergroups and forums also list the exceptions, the members
// with rights of their own (the first 50 restricted), each opening the
// restrict page; a saved restriction loads them again.
// Element keys: "tg-permissions", "permissions-save", "permission-" + the
// right's wire key, "permissions-slow", "permissions-slow-info",
// "permissions-add-exception", "permissions-exceptions".

#include "base/feed.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/chat_service_core.h"
#include "data/group_ref.h"
#include "data/telegram/telegram_chat_info.h"
#include "features/telegram_manage/run_manage.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QSlider;

namespace tolm {

class AvatarCache;
class Clock;
class GroupedScaffold;
class ProviderContainer;
class SectionNote;
class SwitchRow;
class TelegramManagedList;

// What Done sends: the rights and the slow mode (none: unchanged), or
// nothing at all when neither moved from what the chat has.
struct TelegramPermissionsChange {
    TelegramMemberRights rights;
    std::optional<std::chrono::seconds> slowMode;

    bool operator==(const TelegramPermissionsChange&) const = default;
};
std::optional<TelegramPermissionsChange> telegramPermissionsChange(const TelegramChatInfo& info,
                                                                   const std::optional<TelegramMemberRights>& edited,
                                                                   std::optional<int> step);

class TelegramPermissionsScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        // Reads the exceptions and sends the rights.
        GroupRef<TelegramGroupOps> telegramGroups;
        // The exceptions' avatars.
        GroupRef<MediaOps> media;
        std::shared_ptr<AvatarCache> avatarCache;
        std::shared_ptr<Clock> clock;
        // The server of the Telegram ghosts.
        QString ghostServer;
        ManageUses manage;
        // The chat's information while it can be managed.
        Watched<std::optional<TelegramChatInfo>> info;
        // The chats whose management is off: the page closes when its chat joins them.
        Watched<std::set<QString>> manageOff;
        // The removed users' page of a chat.
        std::function<TelegramManagedList*(const QString& chatId)> blacklist;
        // Picks the member of an exception; none when the user went back.
        std::function<QCoro::Task<std::optional<TelegramMember>>(QPointer<QWidget> from, QString chatId)> pickMember;
        // Pushes the restrict page; true when it saved or banned.
        std::function<QCoro::Task<bool>(QPointer<QWidget> from, QString chatId, TelegramChatInfo info,
                                        TelegramMember member)>
            restrict;
    };

    TelegramPermissionsScreen(Uses uses, QString chatId, QWidget* parent = nullptr);
    ~TelegramPermissionsScreen() override;

    const std::optional<TelegramChatInfo>& info() const { return info_; }
    void setInfo(std::optional<TelegramChatInfo> info);
    // The rights as the switches show them.
    TelegramMemberRights shownRights() const;
    int shownStep() const;
    void setRight(TelegramMemberRight right, bool on);
    void setStep(int step);
    bool busy() const { return busy_; }
    SwitchRow* switchOf(TelegramMemberRight right) const;
    QSlider* slider() const { return slider_; }
    const std::vector<TelegramMember>& exceptions() const { return exceptions_; }
    void save();

Q_SIGNALS:
    void backRequested();

private:
    void rebuild();
    void close();
    QCoro::Task<void> saving();
    QCoro::Task<void> loadExceptions();
    QCoro::Task<void> addException();
    QCoro::Task<void> openException(TelegramMember member);

    Uses uses_;
    QString chatId_;
    std::optional<TelegramChatInfo> info_;
    std::optional<TelegramMemberRights> edited_;
    std::optional<int> step_;
    bool busy_ = false;
    bool closed_ = false;
    GroupedScaffold* scaffold_ = nullptr;
    QWidget* save_ = nullptr;
    std::map<TelegramMemberRight, QPointer<SwitchRow>> switches_;
    QSlider* slider_ = nullptr;
    std::vector<QPointer<QLabel>> stepLabels_;
    SectionNote* slowNote_ = nullptr;
    std::vector<TelegramMember> exceptions_;
    Subscription infoWatch_;
    TaskScope tasks_;
};

// The page's uses for chatId as the container holds them.
TelegramPermissionsScreen::Uses telegramPermissionsUses(ProviderContainer& container, const QString& chatId);

} // namespace tolm
