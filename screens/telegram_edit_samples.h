/*
 * Feeds the management pages from one in-memory chat service, so that they can be built without a
 * server. The service hands out three small parts, for chat details, Telegram management and the
 * session, and a container kept for the whole run puts it in place of the real one. Each sample
 * function takes its page's dependencies from that container and returns the page. The chat id
 * decides which sample data comes back: the channel's id gives the channel, and other ids give the
 * supergroup.
 */
#pragma once
// The Telegram management pages for the pictures: the edit page of a
// supergroup and of a channel its user created, the chat type page public
// with a name fault and private with the invite link, the permissions page
// with slow mode, the invite link page, and the administrators and
// removed-users lists.

#include "base/registry/registry.h"
#include "data/chat_service_core.h"
#include "data/providers.h"
#include "features/telegram_manage/telegram_admin_lists.h"
#include "features/telegram_manage/telegram_chat_type_screen.h"
#include "features/telegram_manage/telegram_edit_screen.h"
#include "features/telegram_manage/telegram_link_screen.h"
#include "features/telegram_manage/telegram_permissions_screen.h"
#include "support/not_built.h"

#include <QApplication>
#include <QLineEdit>

#include <memory>

namespace tolm::screens {

// The demo parts compare ids with the channel's to choose their answer, so the pages must be
// opened with these constants.
inline const QString kTgManageGroup = QStringLiteral("!tggroup:vantor.example");
inline const QString kTgManageChannel = QStringLiteral("!tgchannel:vantor.example");

// One source for both chats, used by the service's answer and, directly, by the chat type page. A
// group is private here because its username stays unset; only the channel gets one.
inline tolm::TelegramChatInfo tgManageInfo(bool channel) {
    using R = tolm::TelegramMemberRight;
    tolm::TelegramChatInfo info;
    info.kind = channel ? tolm::TelegramChatKind::channel : tolm::TelegramChatKind::supergroup;
    info.role = tolm::TelegramMemberRole::creator;
    info.manage = true;
    info.memberCount = channel ? 12480 : 214;
    info.about = channel ? QStringLiteral("Daily notes from the harbour.") : QStringLiteral("Plans for the weekend.");
    if (channel) info.username = QStringLiteral("harbour_notes");
    // The chained assignment grants all five rights at once, in keeping with the creator role set
    // above.
    info.can.changeInfo = info.can.invite = info.can.inviteLink = info.can.ban = info.can.promote = true;
    info.permissions = tolm::TelegramMemberRights{R::send, R::media, R::stickers, R::invite, R::pin};
    info.slowMode = std::chrono::seconds(60);
    return info;
}

class TgManageDemoGroups final : public tolm::NotBuiltGroup {
public:
    // The feed already holds its value when it is returned, and nothing emits into it later, so a
    // page sees one fixed set of details.
    tolm::FeedPtr<std::optional<tolm::ChatDetails>> watchChatDetails(QString chatId) override {
        tolm::ChatDetails d;
        d.chatId = chatId;
        d.title = chatId == kTgManageChannel ? QStringLiteral("Harbour notes") : QStringLiteral("Weekend trip");
        d.canRename = true;
        d.canChangeAvatar = true;
        return std::make_shared<tolm::Feed<std::optional<tolm::ChatDetails>>>(d);
    }
};

class TgManageDemoManage final : public tolm::NotBuiltTelegramGroup {
public:
    QCoro::Task<std::optional<tolm::TelegramChatInfo>> telegramChatInfo(QString chatId,
                                                                        std::optional<QString>) override {
        co_return tgManageInfo(chatId == kTgManageChannel);
    }
    QCoro::Task<std::optional<QString>> telegramChatLink(QString) override {
        co_return QStringLiteral("https://t.me/+Xb3kLmQp9aZhYjRk");
    }
    // The administrators and the removed users of the lists' pictures.
    QCoro::Task<std::optional<tolm::TelegramMembers>> telegramChatMembers(QString, int, tolm::TelegramMemberFilter filter,
                                                                          int offset, std::optional<QString>,
                                                                          std::optional<QString>) override {
        // The chat id and the page size are ignored: the filter alone picks the people, and the
        // offset decides whether they are sent.
        tolm::TelegramMembers page;
        // Rank and username are optional and come last, so a plain member needs only four
        // arguments; a username without a rank needs an explicit nullopt in between.
        const auto add = [&page](const char* peer, const char* name, tolm::TelegramMemberRole role,
                                 tolm::TelegramMemberStatus status, std::optional<QString> rank = std::nullopt,
                                 std::optional<QString> username = std::nullopt) {
            tolm::TelegramMember m;
            m.peer = QString::fromUtf8(peer);
            m.name = QString::fromUtf8(name);
            m.role = role;
            m.status = status;
            m.rank = std::move(rank);
            m.username = std::move(username);
            page.members.push_back(m);
        };
        using Role = tolm::TelegramMemberRole;
        using Status = tolm::TelegramMemberStatus;
        // Banned gives two people, admins gives the creator and one admin, and any other filter
        // gives those two and a plain member, three in all.
        if (filter == tolm::TelegramMemberFilter::banned) {
            add("201", "Victor Lind", Role::banned, Status::lastWeek, std::nullopt, QStringLiteral("vlind"));
            add("202", "Spam Sender", Role::banned, Status::longAgo);
        } else {
            add("101", "Olga Smirnova", Role::creator, Status::online);
            add("102", "Pavel Egorov", Role::admin, Status::recently, QStringLiteral("editor"));
            if (filter != tolm::TelegramMemberFilter::admins) add("104", "Rita Gold", Role::member, Status::lastWeek);
        }
        // Counted before the list may be emptied, so a later page still reports the full total.
        // With the admins filter, offset 0 gives two people and a total of 2, while offset 2 gives
        // nobody and the same total, so a list that asks for more doesn't get the same people
        // twice.
        page.total = static_cast<std::int64_t>(page.members.size());
        if (offset > 0) page.members.clear();
        co_return page;
    }
};

class TgManageDemoSession final : public tolm::NotBuiltSession {
public:
    tolm::Feed<bool>& loggedIn() override { return signedIn_; }

private:
    // Kept as a member because loggedIn() returns a reference to it; it starts out signed in.
    tolm::Feed<bool> signedIn_{true};
};

class TgManageDemoService final : public tolm::NotBuiltChatService {
public:
    // The answers point at this object's own members, which are already built when the constructor
    // body runs and live as long as the service.
    TgManageDemoService() {
        Answers a;
        a.groups = &groups_;
        a.telegramGroups = &manage_;
        a.session = &session_;
        answerWith(a);
    }

private:
    TgManageDemoGroups groups_;
    TgManageDemoManage manage_;
    TgManageDemoSession session_;
};

inline tolm::ProviderContainer& tgManageContainer() {
    // Built on the first call and shared by every page after it, so they all talk to the same
    // service. It lasts until the program ends, and so outlives the call that made a page.
    static auto container = std::make_unique<tolm::ProviderContainer>(std::vector<tolm::Override>{
        tolm::chatServiceProvider.overrideWithValue(
            std::shared_ptr<tolm::ChatService>(std::make_shared<TgManageDemoService>())),
    });
    return *container;
}

inline QWidget* tgEditSample(QWidget* parent, bool channel) {
    const QString chatId = channel ? kTgManageChannel : kTgManageGroup;
    return new tolm::TelegramEditScreen(tolm::telegramEditUses(tgManageContainer(), chatId), chatId, parent);
}

// With open set, the group gets a username and counts as public; otherwise it stays private. The
// info is handed to the page directly instead of being asked from the service.
inline QWidget* tgChatTypeSample(QWidget* parent, bool open) {
    tolm::TelegramChatInfo info = tgManageInfo(false);
    if (open) info.username = QStringLiteral("weekend_trip");
    auto* screen =
        new tolm::TelegramChatTypeScreen(tolm::telegramChatTypeUses(tgManageContainer()), kTgManageGroup, info, parent);
    if (open) {
        // The name begins with a digit, which Telegram usernames may not do, so the page has a
        // fault to show.
        screen->nameField()->setText(QStringLiteral("1weekend"));
        // QLineEdit sends textEdited only for a user's typing, not for setText, so it is sent by
        // hand to make the page treat the name as typed.
        Q_EMIT screen->nameField()->textEdited(screen->nameField()->text());
    }
    return screen;
}

inline QWidget* tgPermissionsSample(QWidget* parent) {
    auto* screen = new tolm::TelegramPermissionsScreen(
        tolm::telegramPermissionsUses(tgManageContainer(), kTgManageGroup), kTgManageGroup, parent);
    // A fixed number of event rounds lets the work queued by the page run before it is pictured.
    // It waits for no condition, so a page that needs more rounds would need a higher count.
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
    return screen;
}

inline QWidget* tgAdminsSample(QWidget* parent) {
    auto* screen = new tolm::TelegramAdminsScreen(tolm::telegramManagedListUses(tgManageContainer(), kTgManageGroup),
                                                  kTgManageGroup, parent);
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
    return screen;
}

// This list is opened for the channel while the administrators' list uses the group. The people
// would be the same for either chat, but the chat info and title differ.
inline QWidget* tgBlacklistSample(QWidget* parent) {
    auto* screen = new tolm::TelegramBlacklistScreen(tolm::telegramManagedListUses(tgManageContainer(), kTgManageChannel),
                                                     kTgManageChannel, {}, parent);
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
    return screen;
}

inline QWidget* tgInviteLinkSample(QWidget* parent) {
    return new tolm::TelegramInviteLinkScreen(tolm::telegramInviteLinkUses(tgManageContainer()), kTgManageGroup, false,
                                              parent);
}

} // namespace tolm::screens
