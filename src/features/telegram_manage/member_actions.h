#pragma once
// What the user may do to one member of a managed chat (a Telegram group or
// channel, or an own group seen through the same chat info), the member's
// menu, and opening a person from a chat: the info page of the direct chat
// with them when it is listed, else the person page.
// Element keys: "member-promote", "member-restrict", "member-remove",
// "member-remove-confirm", "member-restrict-admin", "admin-dismiss-confirm".

#include "data/group_ref.h"
#include "data/models.h"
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
class ChatListOps;
class ChatService;
class ProviderContainer;
struct ChatSummary;

enum class MemberAction { promote, restrict, remove };

struct MemberActionOffer {
    bool promote = false;
    bool restrict = false;
    bool remove = false;

    bool operator==(const MemberActionOffer&) const = default;
    bool any() const { return promote || restrict || remove; }
};

// Nothing to oneself or a creator. Own groups: only to a member of a known
// level below the user's, promote and remove by the user's rights, never
// restrict. Telegram: an admin is reached only with the promote right too;
// restrict only in supergroups and forums.
MemberActionOffer memberActionsOf(const TelegramChatInfo& info, const TelegramMember& member, bool self);

struct MemberMenuItem {
    MemberAction action = MemberAction::promote;
    QString key;
    Glyph glyph = Glyph::star_border;
    QString label;
    bool danger = false;

    bool operator==(const MemberMenuItem&) const = default;
};
// The offered items in menu order, with their labels.
std::vector<MemberMenuItem> memberMenuItems(const AppLocalizations& l10n, const TelegramChatInfo& info,
                                            const TelegramMember& member, MemberActionOffer offer);

// The texts of the member routines (the question and bulletin forms).
QString memberRemoveQuestion(const AppLocalizations& l10n, const TelegramChatInfo& info, const QString& name,
                             bool ban);
QString memberRemovedBulletin(const AppLocalizations& l10n, const QString& name, const QString& title);
QString memberPromotedBulletin(const AppLocalizations& l10n, const QString& name);
QString adminDismissQuestion(const AppLocalizations& l10n, const QString& name);

// The member's row at the top of the admin rights and restrict pages: the
// person tile with the rank or role after the name and the status under it.
QWidget* managedMemberRow(const TelegramMember& member, const AppLocalizations& l10n, QWidget* parent);

// A room member as a managed chat's member: an own group's by its level
// (above 99 the creator, from 50 an admin), a Telegram chat's user ghost by
// its Telegram id; none for anyone else (a channel's ghost, another bridge).
std::optional<TelegramMember> managedMemberOf(const TelegramChatInfo& info, const ChatMember& member);

// The listed chat with that room id; none while the list is not loaded.
std::shared_ptr<const ChatSummary> listedChat(const ChatService& service, const QString& roomId);
std::shared_ptr<const ChatSummary> listedChat(const GroupRef<ChatListOps>& chatList, const QString& roomId);
// The listed direct chat whose partner is the user.
std::shared_ptr<const ChatSummary> listedDirectChatWith(const ChatService& service, const QString& userId);
// The bridge receiver of the listed chat: the account it is reached through.
std::optional<QString> accountOfChat(const ChatService& service, const QString& chatId);
std::optional<QString> accountOfChat(const GroupRef<ChatListOps>& chatList, const QString& chatId);

// Chooses one of the menu's items at the tapped row; none when dismissed.
// The pop-up menu by default; tests answer themselves.
using MemberMenuChoose = std::function<QCoro::Task<std::optional<MemberAction>>(
    QPointer<QWidget> row, std::vector<MemberMenuItem> items)>;
// The pop-up menu anchored 24 px in from the row's end, at its middle, at
// least 196 px wide.
// anchor: a global rectangle to open at instead (a row of a painted list).
QCoro::Task<std::optional<MemberAction>> popupMemberMenu(QPointer<QWidget> row, std::vector<MemberMenuItem> items,
                                                         std::optional<QRect> anchor = std::nullopt);

// The item's action by its key; none for a key not among them.
std::optional<MemberAction> memberActionOfKey(const std::vector<MemberMenuItem>& items, const QString& key);
// An answer already known, as a chooser gives it.
QCoro::Task<std::optional<MemberAction>> memberActionNow(std::optional<MemberAction> action);

// The member's menu on its row, then the chosen action. True when the
// action changed something (the caller reads its list again); false when
// nothing was offered or chosen, or the action failed or was cancelled.
QCoro::Task<bool> showTelegramMemberMenu(QPointer<QWidget> row, ProviderContainer& container, QString chatId,
                                         TelegramChatInfo info, TelegramMember member, MemberMenuChoose choose = {});
// Removes (or bans) the member after the question; true when done.
QCoro::Task<bool> removeTelegramMember(QPointer<QWidget> from, ProviderContainer& container, QString chatId,
                                       TelegramChatInfo info, TelegramMember member, bool ban = false);
// Pushes the restrict page; true when it saved or banned.
QCoro::Task<bool> restrictTelegramMember(QPointer<QWidget> from, ProviderContainer& container, QString chatId,
                                         TelegramChatInfo info, TelegramMember member);
// A basic group promotes with its default admin rights at once, or
// dismisses after a question; any other chat opens the admin rights page.
// True when the member's admin state changed.
QCoro::Task<bool> editTelegramAdmin(QPointer<QWidget> from, ProviderContainer& container, QString chatId,
                                    TelegramChatInfo info, TelegramMember member);
// Waits until the page is gone.
QCoro::Task<void> untilPageGone(QPointer<QWidget> page);

// Opens a member of a chat's list: the info page of the direct chat with
// them when the chat service names one that is listed, else the person page.
// relist reloads the caller's list once when the person left meanwhile.
// True when handled (opened, the user, or an error shown); false when
// nothing was opened and the caller may try something else.
QCoro::Task<bool> openTelegramMember(QPointer<QWidget> from, ProviderContainer& container, QString chatId,
                                     TelegramMember member, bool listed = true,
                                     std::function<QCoro::Task<void>()> relist = {});
// A tap on a message's sender (name or avatar).
QCoro::Task<void> openSenderProfile(QPointer<QWidget> from, ProviderContainer& container, QString chatId,
                                    QString name, QString senderId, std::optional<QString> avatar);
// A tap on the person a message was forwarded from.
QCoro::Task<void> openForwardedProfile(QPointer<QWidget> from, ProviderContainer& container, QString chatId,
                                       QString name, QString userId);

} // namespace tolm
