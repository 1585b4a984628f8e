#pragma once
// The administrators and the removed users of a managed chat (a Telegram
// group or channel, or an own group), both over the members list, and
// picking one member from that list. The lists follow the managed info:
// "Add Admin" and editing an administrator only for a user who may promote,
// "Remove User" and the removed-user menu only while the chat is managed.
// Element keys: "tg-admins", "tg-admins-add", "tg-blacklist",
// "tg-blacklist-add", "banned-menu-popup", "banned-add", "banned-unban".

#include "base/feed.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/telegram/telegram_chat_info.h"
#include "widgets/glyph_font.h"

#include <QCoroTask>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace tolm {

class AppLocalizations;
class ProviderContainer;
class TelegramMembersScreen;
struct TelegramMembersOptions;

// Pushes the members list in pick mode, its search field focused; the
// tapped member, or none when the user went back.
QCoro::Task<std::optional<TelegramMember>> pickTelegramMember(QPointer<QWidget> from, ProviderContainer& container,
                                                              QString chatId, bool channel = false);

// Whether a tap on a listed administrator may open the rights editor: never
// for the creator; in an own group only below the user's own known level.
bool adminEditable(const TelegramChatInfo& info, const TelegramMember& member);

enum class BannedChoice { add, unban };

struct BannedMenuItem {
    BannedChoice choice = BannedChoice::unban;
    QString key;
    Glyph glyph = Glyph::delete_outline;
    QString label;

    bool operator==(const BannedMenuItem&) const = default;
};
// Adding back only with the invite right; lifting the ban always.
std::vector<BannedMenuItem> bannedMenuItems(const AppLocalizations& l10n, const TelegramChatInfo& info);

// Chooses at anchor (global); none when dismissed. The pop-up menu by
// default; tests answer themselves.
using BannedMenuChoose = std::function<QCoro::Task<std::optional<BannedChoice>>(
    QPointer<QWidget> list, QPoint anchor, std::vector<BannedMenuItem> items)>;

// Lifts the member's ban, and for add then adds them back; true when done.
// A failed lift tries no add.
QCoro::Task<bool> runBannedChoice(QPointer<QWidget> from, ProviderContainer& container, QString chatId,
                                  TelegramMember member, BannedChoice choice);

// What the lists over the managed info read and open.
struct TelegramManagedListUses {
    // The chat's information while it can be managed.
    Watched<std::optional<TelegramChatInfo>> info;
    // The members list the page shows.
    std::function<TelegramMembersScreen*(const QString& chatId, TelegramMembersOptions options, QWidget* parent)>
        members;
    // The members list in pick mode (pickTelegramMember).
    std::function<QCoro::Task<std::optional<TelegramMember>>(QPointer<QWidget> from, QString chatId, bool channel)>
        pickMember;
    // editTelegramAdmin, removeTelegramMember and runBannedChoice.
    std::function<QCoro::Task<bool>(QPointer<QWidget> from, QString chatId, TelegramChatInfo info,
                                    TelegramMember member)>
        editAdmin;
    std::function<QCoro::Task<bool>(QPointer<QWidget> from, QString chatId, TelegramChatInfo info,
                                    TelegramMember member, bool ban)>
        removeMember;
    std::function<QCoro::Task<bool>(QPointer<QWidget> from, QString chatId, TelegramMember member,
                                    BannedChoice choice)>
        bannedChoice;
};

// The lists' uses for the chat as the container holds them.
TelegramManagedListUses telegramManagedListUses(ProviderContainer& container, const QString& chatId);

// A list over the managed info: rebuilt when what it offers changes.
class TelegramManagedList : public QWidget {
    Q_OBJECT
public:
    ~TelegramManagedList() override;
    TelegramMembersScreen* list() const { return list_; }
    const std::optional<TelegramChatInfo>& info() const { return info_; }

Q_SIGNALS:
    void backRequested();

protected:
    TelegramManagedList(TelegramManagedListUses uses, QString chatId, QWidget* parent);
    // Starts watching; call last in the subclass's constructor.
    void start();
    // What the list offers for this info; a change rebuilds it.
    virtual QString offerKey(const std::optional<TelegramChatInfo>& info) const = 0;
    virtual TelegramMembersScreen* build() = 0;

    TelegramManagedListUses uses_;
    QString chatId_;
    std::optional<TelegramChatInfo> info_;
    TaskScope tasks_;

private:
    void rebuild();
    std::optional<QString> builtFor_;
    TelegramMembersScreen* list_ = nullptr;
    Subscription infoWatch_;
};

class TelegramAdminsScreen final : public TelegramManagedList {
    Q_OBJECT
public:
    TelegramAdminsScreen(TelegramManagedListUses uses, QString chatId, QWidget* parent = nullptr);
    void addAdmin();

protected:
    QString offerKey(const std::optional<TelegramChatInfo>& info) const override;
    TelegramMembersScreen* build() override;
};

class TelegramBlacklistScreen final : public TelegramManagedList {
    Q_OBJECT
public:
    TelegramBlacklistScreen(TelegramManagedListUses uses, QString chatId, BannedMenuChoose choose = {},
                            QWidget* parent = nullptr);
    void removeUser();

protected:
    QString offerKey(const std::optional<TelegramChatInfo>& info) const override;
    TelegramMembersScreen* build() override;

private:
    QCoro::Task<bool> menu(QPointer<TelegramMembersScreen> list, TelegramMember member);
    BannedMenuChoose choose_;
};

// Pushes a page over the one that holds from; back pops it.
void pushTelegramList(QWidget* from, TelegramManagedList* page, const QString& name, const QString& chatId);

} // namespace tolm
