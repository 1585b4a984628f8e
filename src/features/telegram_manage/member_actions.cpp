#include "features/telegram_manage/member_actions.h"

#include "base/registry/registry.h"
#include "data/bridges/bridge.h"
#include "data/bridges/bridge_providers.h"
#include "data/chat_service.h"
#include "data/providers.h"
#include "data/telegram/telegram_contacts.h"
#include "features/chat_info/chat_info_screen.h"
#include "features/chat_info/copy_row.h"
#include "features/chat_list/telegram_tabs.h"
#include "features/telegram_manage/telegram_person_screen.h"
#include "l10n/app_localizations.h"

namespace tolm {

namespace {

QString memberText(const AppLocalizations& l10n, const char* en, const char* ru) {
    return l10n.isRussian() ? QString::fromUtf8(ru) : QString::fromUtf8(en);
}

bool isAdminLike(const TelegramMember& member) {
    return member.role == TelegramMemberRole::creator || member.role == TelegramMemberRole::admin;
}

std::optional<ChatNetwork> ghostNetworkOf(const QString& userId) {
    const qsizetype colon = userId.indexOf(QLatin1Char(':'));
    if (colon < 0) return std::nullopt;
    const std::optional<Bridge> bridge = BridgeTable(userId.mid(colon + 1)).ofGhost(userId);
    if (!bridge) return std::nullopt;
    return bridge->network;
}

QString ownUserIdOf(const ChatService& service) {
    if (!service.offers(ChatGroup::profile)) return {};
    const FeedPtr<UserProfile> own = service.profile().watchOwnProfile();
    return own && own->value() ? own->value()->userId : QString();
}

// The member is the user: an own-group member by the chat's own user id, a
// Telegram member by the peer id of the login the chat is reached through.
bool isSelfMember(ProviderContainer& container, const ChatService& service, const QString& chatId,
                  const TelegramMember& member) {
    if (member.level) {
        if (!service.offers(ChatGroup::groups)) return false;
        const FeedPtr<std::optional<ChatDetails>> details = service.groups().watchChatDetails(chatId);
        if (!details || !details->value() || !*details->value()) return false;
        return (*details->value())->ownUserId == member.peer;
    }
    const std::shared_ptr<BridgeController> telegram = container.read(telegramProvider);
    if (!telegram || !telegram->view().status) return false;
    const std::optional<BridgeLogin> login =
        loginFor(*telegram->view().status, accountOfChat(service, chatId).value_or(QString()));
    return login && login->id == member.peer;
}

void pushChatInfo(QWidget* from, ProviderContainer& container, const QString& room) {
    if (from) openChatInfo(from, container, room);
}

} // namespace

MemberActionOffer memberActionsOf(const TelegramChatInfo& info, const TelegramMember& member, bool self) {
    MemberActionOffer out;
    if (self || member.role == TelegramMemberRole::creator) return out;
    if (info.own) {
        const bool lower = info.ownLevel && member.level && *member.level < *info.ownLevel;
        out.promote = info.can.promote && lower;
        out.remove = info.can.ban && lower;
        return out;
    }
    const bool reach = member.role == TelegramMemberRole::admin ? info.can.promote : true;
    out.promote = info.can.promote;
    out.remove = info.can.ban && reach;
    out.restrict = info.can.ban && reach &&
                   (info.kind == TelegramChatKind::supergroup || info.kind == TelegramChatKind::forum);
    return out;
}

std::vector<MemberMenuItem> memberMenuItems(const AppLocalizations& l10n, const TelegramChatInfo& info,
                                            const TelegramMember& member, MemberActionOffer offer) {
    std::vector<MemberMenuItem> out;
    if (offer.promote) {
        QString label;
        if (isAdminLike(member) && info.kind == TelegramChatKind::group)
            label = memberText(l10n, "Dismiss Admin", "Разжаловать");
        else if (isAdminLike(member))
            label = memberText(l10n, "Edit admin rights", "Изменить права админа");
        else
            label = memberText(l10n, "Promote to admin", "Сделать администратором");
        out.push_back({MemberAction::promote, QStringLiteral("member-promote"), Glyph::star_border, label, false});
    }
    if (offer.restrict)
        out.push_back({MemberAction::restrict, QStringLiteral("member-restrict"), Glyph::lock,
                       memberText(l10n, "Change permissions", "Изменить разрешения"), false});
    if (offer.remove)
        out.push_back({MemberAction::remove, QStringLiteral("member-remove"), Glyph::remove_circle_outline,
                       info.kind == TelegramChatKind::channel ? memberText(l10n, "Remove from channel", "Удалить из канала")
                                                              : memberText(l10n, "Remove from group", "Удалить из группы"),
                       true});
    return out;
}

QString memberRemoveQuestion(const AppLocalizations& l10n, const TelegramChatInfo& info, const QString& name,
                             bool ban) {
    if (ban)
        return l10n.isRussian() ? QStringLiteral("Заблокировать ") + name + QStringLiteral("? Пользователь не сможет вернуться по ссылке.")
                                : QStringLiteral("Ban ") + name + QStringLiteral("? They will not be able to rejoin via invite links.");
    if (info.kind == TelegramChatKind::channel)
        return l10n.isRussian() ? QStringLiteral("Удалить ") + name + QStringLiteral(" из канала?")
                                : QStringLiteral("Remove ") + name + QStringLiteral(" from the channel?");
    return l10n.isRussian() ? QStringLiteral("Удалить ") + name + QStringLiteral(" из группы?")
                            : QStringLiteral("Remove ") + name + QStringLiteral(" from the group?");
}

QString memberRemovedBulletin(const AppLocalizations& l10n, const QString& name, const QString& title) {
    return l10n.isRussian() ? name + QStringLiteral(" исключен(а) из ") + title + QLatin1Char('.')
                            : name + QStringLiteral(" removed from ") + title;
}

QString memberPromotedBulletin(const AppLocalizations& l10n, const QString& name) {
    return l10n.isRussian() ? name + QStringLiteral(" назначен(а) администратором.")
                            : name + QStringLiteral(" promoted to admin");
}

QString adminDismissQuestion(const AppLocalizations& l10n, const QString& name) {
    return l10n.isRussian() ? QStringLiteral("Разжаловать администратора ") + name + QLatin1Char('?')
                            : QStringLiteral("Dismiss ") + name + QStringLiteral(" as admin?");
}

std::shared_ptr<const ChatSummary> listedChat(const ChatService& service, const QString& roomId) {
    if (!service.offers(ChatGroup::chatList)) return nullptr;
    const std::shared_ptr<ChatRowsFeed> rows = service.chatList().watchChats();
    if (!rows || !rows->value()) return nullptr;
    for (const ChatSummaryPtr& row : *rows->value())
        if (row && row->id == roomId) return row;
    return nullptr;
}

std::shared_ptr<const ChatSummary> listedDirectChatWith(const ChatService& service, const QString& userId) {
    if (!service.offers(ChatGroup::chatList)) return nullptr;
    const std::shared_ptr<ChatRowsFeed> rows = service.chatList().watchChats();
    if (!rows || !rows->value()) return nullptr;
    for (const ChatSummaryPtr& row : *rows->value())
        if (row && row->isDirect && row->partnerId == userId) return row;
    return nullptr;
}

std::optional<QString> accountOfChat(const ChatService& service, const QString& chatId) {
    const std::shared_ptr<const ChatSummary> chat = listedChat(service, chatId);
    return chat ? chat->receiver : std::nullopt;
}

QCoro::Task<bool> openTelegramMember(QPointer<QWidget> from, ProviderContainer& container, QString chatId,
                                     TelegramMember member, bool listed, std::function<QCoro::Task<void>()> relist) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    if (!service || !from) co_return false;
    if (member.level && isSelfMember(container, *service, chatId, member)) co_return true;
    if (!service->offers(ChatGroup::telegramGroups)) co_return false;
    std::optional<TelegramMemberProfile> profile;
    TelegramPeerRef peer;
    peer.peer = member.peer;
    for (int attempt = 0;; ++attempt) {
        try {
            auto asking = service->telegramGroups().telegramMember(chatId, peer);
            profile = co_await std::move(asking);
            break;
        } catch (const ChatException& error) {
            if (error.error() == ChatError::telegramNotAMember && relist && attempt == 0) {
                // The list was stale: read again once, then ask once more.
                // (The reload runs below, outside the handler.)
            } else {
                if (error.error() == ChatError::telegramNoRoute) co_return false;
                if (from) showInfoError(from, error);
                co_return true;
            }
        }
        auto reloading = relist();
        co_await std::move(reloading);
        if (!from) co_return false;
    }
    if (!profile || !from) co_return false;
    if (profile->room && listedChat(*service, *profile->room)) {
        pushChatInfo(from, container, *profile->room);
        co_return true;
    }
    TelegramPersonOpen open;
    open.member = member;
    open.profile = *profile;
    open.listed = listed;
    open.canWrite = true;
    open.account = accountOfChat(*service, chatId);
    openTelegramPerson(from, container, std::move(open));
    co_return true;
}

QCoro::Task<void> openSenderProfile(QPointer<QWidget> from, ProviderContainer& container, QString chatId,
                                    QString name, QString senderId, std::optional<QString> avatar) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    if (!service || !from || senderId.isEmpty()) co_return;
    if (senderId == ownUserIdOf(*service)) co_return;
    const std::shared_ptr<const ChatSummary> chat = listedChat(*service, chatId);
    const ChatNetwork network = chat ? chat->network : ChatNetwork::vantor;
    std::optional<TelegramMember> member;
    TelegramMember built;
    built.name = name;
    built.avatar = avatar;
    built.mxid = senderId;
    if (network == ChatNetwork::telegram) {
        const std::optional<QString> peer = telegramUserOfGhost(senderId);
        if (!peer) {
            // A channel's post or another ghost that is no person: the chat's own info.
            pushChatInfo(from, container, chatId);
            co_return;
        }
        built.peer = *peer;
        member = built;
    } else if (network == ChatNetwork::vantor) {
        built.peer = senderId;
        built.level = 0;
        member = built;
    } else {
        built.peer = senderId;
        built.mxid.reset();
    }
    if (member) {
        auto opening = openTelegramMember(from, container, chatId, *member, false);
        const bool handled = co_await std::move(opening);
        if (handled) co_return;
    }
    if (!from) co_return;
    if (const auto direct = listedDirectChatWith(*service, senderId)) {
        pushChatInfo(from, container, direct->id);
        co_return;
    }
    TelegramPersonOpen open;
    open.member = member.value_or(built);
    open.profile.mxid = senderId;
    open.profile.name = name;
    open.profile.avatar = avatar;
    open.canWrite = network == ChatNetwork::vantor;
    open.account = accountOfChat(*service, chatId);
    openTelegramPerson(from, container, std::move(open));
}

QCoro::Task<void> openForwardedProfile(QPointer<QWidget> from, ProviderContainer& container, QString chatId,
                                       QString name, QString userId) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    if (!service || !from || userId.isEmpty()) co_return;
    if (userId == ownUserIdOf(*service)) co_return;
    if (const auto direct = listedDirectChatWith(*service, userId)) {
        pushChatInfo(from, container, direct->id);
        co_return;
    }
    const bool ghost = ghostNetworkOf(userId).has_value();
    const std::optional<QString> peer = telegramUserOfGhost(userId);
    const std::shared_ptr<const ChatSummary> chat = listedChat(*service, chatId);
    std::optional<TelegramMemberProfile> profile;
    if (peer && chat && chat->network == ChatNetwork::telegram && service->offers(ChatGroup::telegramGroups)) {
        TelegramPeerRef ref;
        ref.peer = *peer;
        try {
            auto asking = service->telegramGroups().telegramMember(chatId, ref);
            profile = co_await std::move(asking);
        } catch (const ChatException&) {
            // Shown from what is already known.
        }
        if (!from) co_return;
        if (profile && profile->room && listedChat(*service, *profile->room)) {
            pushChatInfo(from, container, *profile->room);
            co_return;
        }
    }
    TelegramPersonOpen open;
    open.member.peer = peer.value_or(userId);
    open.member.name = name;
    open.member.mxid = userId;
    if (!ghost) open.member.level = 0;
    if (profile) {
        open.profile = *profile;
    } else {
        open.profile.mxid = userId;
        open.profile.name = name;
    }
    open.canWrite = !ghost;
    open.account = accountOfChat(*service, chatId);
    openTelegramPerson(from, container, std::move(open));
}

} // namespace tolm
