/*
 * Decides what the user may do to a chat member, offers it as a menu, runs the choice, and opens
 * the page of a member, a sender or a forwarded author. The menu path runs from memberActionsOf
 * through memberMenuItems and a chooser to the remove, restrict or admin task, whose bool is
 * handed back to the caller. A TelegramMember with a level belongs to an own group and is known by
 * user id; one without is known by its Telegram peer id. Widgets are held in QPointer and tested
 * again after waits, because a page can close meanwhile.
 */
#include "features/telegram_manage/member_actions.h"

#include "base/registry/registry.h"
#include "data/bridges/bridge.h"
#include "data/bridge_logins.h"
#include "data/bridges/bridge_providers.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/group_ops.h"
#include "data/ops/profile_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/providers.h"
#include "data/telegram/telegram_contacts.h"
#include "features/telegram_manage/run_manage.h"
#include "features/telegram_manage/telegram_person_screen.h"
#include "features/contacts/people_search.h"
#include "features/telegram_manage/admin_rights_screen.h"
#include "features/telegram_manage/restrict_screen.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/popup_menu.h"
#include "widgets/texts/group_text.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/contacts_metrics.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPushButton>

#include <coroutine>
#include <utility>
#include <QCoreApplication>
#include <QDateTime>

namespace tolm {

namespace {

bool isAdminLike(const TelegramMember& member) {
    return member.role == TelegramMemberRole::creator || member.role == TelegramMemberRole::admin;
}

// Splits at the first colon, so a port stays with the server part: "@a:host:8448" looks up
// "host:8448". An id without a colon, or one that the bridge table does not know as a ghost, gives
// no network.
std::optional<ChatNetwork> ghostNetworkOf(const QString& userId) {
    const qsizetype colon = userId.indexOf(QLatin1Char(':'));
    if (colon < 0) return std::nullopt;
    const std::optional<Bridge> bridge = BridgeTable(userId.mid(colon + 1)).ofGhost(userId);
    if (!bridge) return std::nullopt;
    return bridge->network;
}

// Empty when the profile group is not offered or the feed has no value yet. Callers reject an
// empty id before comparing, so an unknown own id matches nobody.
QString ownUserIdOf(const ChatService& service) {
    if (!service.offers(ChatGroup::profile)) return {};
    const FeedPtr<UserProfile> own = service.profile().watchOwnProfile();
    return own && own->value() ? own->value()->userId : QString();
}

// The member is the user: an own-group member by the chat's own user id, a
// Telegram member by the peer id of the login the chat is reached through.
bool isSelfMember(ProviderContainer& container, const ChatService& service, const QString& chatId,
                  const TelegramMember& member) {
    // The level decides which identity is compared. Missing details, status or login all answer
    // false, so a user who cannot be identified yet is treated as somebody else.
    if (member.level) {
        if (!service.offers(ChatGroup::groups)) return false;
        const FeedPtr<std::optional<ChatDetails>> details = service.groups().watchChatDetails(chatId);
        if (!details || !details->value() || !*details->value()) return false;
        return (*details->value())->ownUserId == member.peer;
    }
    const std::shared_ptr<BridgeController> telegram = container.read(telegramProvider);
    if (!telegram || !telegram->view().status) return false;
    // A chat without a known account passes an empty string to loginFor; the login found there is
    // then compared by its id with the member's peer.
    const std::optional<BridgeLogin> login =
        loginFor(*telegram->view().status, accountOfChat(service, chatId).value_or(QString()));
    return login && login->id == member.peer;
}

void pushChatInfo(QWidget* from, ProviderContainer& container, const QString& room) {
    if (from) openSection(from, container, Section{SectionKind::chatInfo, room});
}

// Resumes from the event loop once the page is destroyed, never inside its
// destructor; a waiter whose coroutine went first is not resumed.
class PageGone {
public:
    explicit PageGone(QPointer<QWidget> page) { state_->page = std::move(page); }
    PageGone(const PageGone&) = default;
    ~PageGone() {
        // The coroutine frame holding this awaiter is going away, so its handle must not be
        // resumed later. Only the copy that suspended is the owner; destroying another copy leaves
        // the wait intact.
        if (state_->owner == this) state_->waiting = {};
    }
    // A page that is already gone emits no further signal, so waiting for it would never end; the
    // coroutine goes straight on.
    bool await_ready() const noexcept { return !state_->page; }
    void await_suspend(std::coroutine_handle<> waiting) {
        state_->waiting = waiting;
        state_->owner = this;
        // The application object is the receiver because the page is dying when the signal fires.
        // The queued connection moves the call to a later turn of the event loop, and the captured
        // state stays alive even if the awaiter has gone by then.
        QObject::connect(
            state_->page.data(), &QObject::destroyed, QCoreApplication::instance(),
            [state = state_] {
                // The handle is cleared before resuming, since the resumed coroutine may destroy
                // the awaiter and its state's owner while this call is still running.
                if (auto h = std::exchange(state->waiting, {})) h.resume();
            },
            Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}

private:
    // Shared by the awaiter, its copies and the queued callback, so whichever lives longest can
    // still read it.
    struct State {
        QPointer<QWidget> page;
        std::coroutine_handle<> waiting;
        const PageGone* owner = nullptr;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The member's painted tile, 72 high, without tap or menu.
class ManagedMemberTile final : public QWidget {
public:
    ManagedMemberTile(contacts::PersonTileRow row, QWidget* parent) : QWidget(parent), row_(std::move(row)) {
        setObjectName(QStringLiteral("manage-member"));
        setScaledFixedHeight(this, kContactsMetrics.personRowHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        contacts::paintPersonTile(p, QRectF(rect()), Theme::of(this), row_, QString());
    }

private:
    contacts::PersonTileRow row_;
};

// An unlisted chat gives an empty title, which then goes into the bulletin as it is.
QString chatTitleOf(const ChatService& service, const QString& chatId) {
    const std::shared_ptr<const ChatSummary> chat = listedChat(service, chatId);
    return chat ? chat->title : QString();
}

} // namespace

// Nothing is offered on oneself or on the creator. In own groups power levels decide: with own
// level 100 a member at 50 can be acted on, while 50 against 50 cannot, and a missing level on
// either side counts as not lower. Restrict is not set there.
MemberActionOffer memberActionsOf(const TelegramChatInfo& info, const TelegramMember& member, bool self) {
    MemberActionOffer out;
    if (self || member.role == TelegramMemberRole::creator) return out;
    if (info.own) {
        const bool lower = info.ownLevel && member.level && *member.level < *info.ownLevel;
        out.promote = info.can.promote && lower;
        out.remove = info.can.ban && lower;
        return out;
    }
    // Removing or restricting an admin needs the promote right as well as the ban right. With ban
    // but no promote, a plain member can be removed and an admin cannot.
    const bool reach = member.role == TelegramMemberRole::admin ? info.can.promote : true;
    out.promote = info.can.promote;
    out.remove = info.can.ban && reach;
    // Restricting is limited to supergroups and forums; in other kinds an otherwise allowed user
    // still gets the remove entry.
    out.restrict = info.can.ban && reach &&
                   (info.kind == TelegramChatKind::supergroup || info.kind == TelegramChatKind::forum);
    return out;
}

// Builds the entries in the fixed order promote, restrict, remove, leaving out what the offer
// lacks. The keys are what memberActionOfKey looks up, so they must stay distinct.
std::vector<MemberMenuItem> memberMenuItems(const AppLocalizations& l10n, const TelegramChatInfo& info,
                                            const TelegramMember& member, MemberActionOffer offer) {
    std::vector<MemberMenuItem> out;
    if (offer.promote) {
        QString label;
        // A basic group has no rights page: editTelegramAdmin dismisses an admin there outright,
        // and the label has to say so. In other kinds the same action opens the rights for
        // editing.
        if (isAdminLike(member) && info.kind == TelegramChatKind::group)
            label = l10n.text("tgmDismissAdmin");
        else if (isAdminLike(member))
            label = l10n.text("tgmEditAdminRights");
        else
            label = l10n.text("tgmPromoteToAdmin");
        out.push_back({MemberAction::promote, QStringLiteral("member-promote"), Glyph::star_border, label, false});
    }
    if (offer.restrict)
        out.push_back({MemberAction::restrict, QStringLiteral("member-restrict"), Glyph::lock,
                       l10n.text("tgmChangePermissions"), false});
    if (offer.remove)
        out.push_back({MemberAction::remove, QStringLiteral("member-remove"), Glyph::remove_circle_outline,
                       info.kind == TelegramChatKind::channel ? l10n.text("tgmRemoveFromChannel")
                                                              : l10n.text("tgmRemoveFromGroup"),
                       true});
    return out;
}

// The ban wording is chosen before the kind is looked at, so a ban reads the same in a channel and
// in a group.
QString memberRemoveQuestion(const AppLocalizations& l10n, const TelegramChatInfo& info, const QString& name,
                             bool ban) {
    if (ban)
        return l10n.textWith("tgmBanQuestion", {{"name", name}});
    if (info.kind == TelegramChatKind::channel)
        return l10n.textWith("tgmRemoveFromChannelQuestion", {{"name", name}});
    return l10n.textWith("tgmRemoveFromGroupQuestion", {{"name", name}});
}

QString memberRemovedBulletin(const AppLocalizations& l10n, const QString& name, const QString& title) {
    return l10n.textWith("tgmRemovedFrom", {{"name", name}, {"title", title}});
}

QString memberPromotedBulletin(const AppLocalizations& l10n, const QString& name) {
    return l10n.textWith("tgmPromoted", {{"name", name}});
}

QString adminDismissQuestion(const AppLocalizations& l10n, const QString& name) {
    return l10n.textWith("tgmDismissQuestion", {{"name", name}});
}

// Converts a room member into the form the management code works with. Outside own groups, a user
// id that carries no Telegram person gives no result, so callers must expect some room members to
// drop out.
std::optional<TelegramMember> managedMemberOf(const TelegramChatInfo& info, const ChatMember& member) {
    TelegramMember out;
    out.name = member.name;
    out.avatar = member.avatar;
    out.mxid = member.userId;
    switch (member.role()) {
    case MemberRole::owner: out.role = TelegramMemberRole::creator; break;
    case MemberRole::admin: out.role = TelegramMemberRole::admin; break;
    case MemberRole::member: out.role = TelegramMemberRole::member; break;
    }
    if (info.own) {
        out.peer = member.userId;
        // Setting the level is what makes isSelfMember and memberActionsOf treat this as an
        // own-group member; the Telegram branch leaves it empty.
        out.level = member.powerLevel;
        return out;
    }
    const std::optional<QString> peer = telegramUserOfGhost(member.userId);
    if (!peer) return std::nullopt;
    // The portal's levels mirror Telegram's admins and creator.
    out.peer = *peer;
    return out;
}

QWidget* managedMemberRow(const TelegramMember& member, const AppLocalizations& l10n, QWidget* parent) {
    contacts::PersonTileRow row;
    // The tile's person is keyed by the room user id where there is one, otherwise by the peer id.
    row.person = Person{member.mxid.value_or(member.peer), member.name, member.avatar, member.username};
    row.tag = telegramRankLabel(l10n, member);
    // The status is worked out against the clock once, while the row is built. The tile only
    // repaints the stored text, so a fresh status needs a new row.
    const MemberStatusLine status = telegramMemberStatus(l10n, member, QDateTime::currentDateTime());
    row.status.text = status.line;
    row.status.accent = status.online;
    row.dot = false;
    return new ManagedMemberTile(std::move(row), parent);
}

// Returns at once for a page that no longer exists. Otherwise the awaiter lives in this
// coroutine's frame, so dropping the task also cancels the wait.
QCoro::Task<void> untilPageGone(QPointer<QWidget> page) {
    if (!page) co_return;
    // Named first: GCC 12 destroys an awaiter made inside co_await twice.
    PageGone gone(page);
    co_await gone;
}

// Shows the menu at the anchor, or near the row's right edge, and gives the clicked action.
// Closing it without a click leaves chosen empty, which callers take as a cancel.
QCoro::Task<std::optional<MemberAction>> popupMemberMenu(QPointer<QWidget> row, std::vector<MemberMenuItem> items,
                                                         std::optional<QRect> anchor) {
    if (!row || items.empty()) co_return std::nullopt;
    PopupMenuFrame menu(row->window());
    menu.setObjectName(QStringLiteral("member-menu-popup"));
    menu.setMinimumWidth(196);
    std::optional<MemberAction> chosen;
    const Theme& theme = Theme::of(row);
    for (const MemberMenuItem& item : items) {
        PopupMenuRow* entry = menu.addRow(item.key, item.glyph, item.label,
                                          item.danger ? std::optional<QColor>(theme.colors.danger) : std::nullopt);
        // Capturing locals by reference works because exec() below blocks in this frame until the
        // menu closes, and the connection ends with the menu.
        QObject::connect(entry, &QPushButton::clicked, &menu, [&menu, &chosen, action = item.action] {
            chosen = action;
            menu.accept();
        });
    }
    // The fallback point is 24 pixels in from the right edge at half height: a row 400 wide and 72
    // high gives (376, 36), mapped to the screen.
    const QPoint at = row->mapToGlobal(QPoint(row->width() - 24, row->height() / 2));
    menu.placeAt(anchor ? *anchor : QRect(at, QSize(1, 1)));
    // Runs a nested event loop, during which the row may be destroyed. Nothing after this line
    // touches the row; callers have to test their own pointer.
    menu.exec();
    co_return chosen;
}

std::optional<MemberAction> memberActionOfKey(const std::vector<MemberMenuItem>& items, const QString& key) {
    for (const MemberMenuItem& item : items)
        if (item.key == key) return item.action;
    return std::nullopt;
}

// Wraps an answer that is already known in a task, giving it the type that a chooser returns.
QCoro::Task<std::optional<MemberAction>> memberActionNow(std::optional<MemberAction> action) { co_return action; }

// The container is held by reference across every wait, so it must outlive the task; the other
// arguments are copies. False covers no offer, a cancelled menu and a closed row as well as an
// action that was not carried out.
QCoro::Task<bool> showTelegramMemberMenu(QPointer<QWidget> row, ProviderContainer& container, QString chatId,
                                         TelegramChatInfo info, TelegramMember member, MemberMenuChoose choose) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    if (!service || !row) co_return false;
    const MemberActionOffer offer = memberActionsOf(info, member, isSelfMember(container, *service, chatId, member));
    if (!offer.any()) co_return false;
    const AppLocalizations l10n = AppLocalizations::of(row);
    std::vector<MemberMenuItem> items = memberMenuItems(l10n, info, member, offer);
    // A caller may supply its own chooser; without one the popup is used, with no anchor, so it
    // opens beside the row.
    if (!choose)
        choose = [](QPointer<QWidget> at, std::vector<MemberMenuItem> offered) {
            return popupMemberMenu(std::move(at), std::move(offered));
        };
    auto choosing = choose(row, std::move(items));
    const std::optional<MemberAction> chosen = co_await std::move(choosing);
    // The choice took time, so the row is tested again before it serves as the starting point of
    // the next step.
    if (!chosen || !row) co_return false;
    switch (*chosen) {
    case MemberAction::promote: {
        auto editing = editTelegramAdmin(row, container, chatId, info, member);
        co_return co_await std::move(editing);
    }
    case MemberAction::restrict: {
        // An admin needs a second confirmation before the restrict page opens. Refusing it ends
        // the whole action with false.
        if (isAdminLike(member)) {
            ConfirmOptions options;
            options.confirmKey = QStringLiteral("member-restrict-admin");
            const QString question = l10n.textWith("tgmRestrictAdminQuestion", {{"name", member.name}});
            auto asking = confirm(row, QStringLiteral("OK"), question, options);
            const bool yes = co_await std::move(asking);
            if (!yes || !row) co_return false;
        }
        auto restricting = restrictTelegramMember(row, container, chatId, info, member);
        co_return co_await std::move(restricting);
    }
    case MemberAction::remove: {
        auto removing = removeTelegramMember(row, container, chatId, info, member, false);
        co_return co_await std::move(removing);
    }
    }
    co_return false;
}

// Asks first, then removes the member, with ban deciding both the question and the request. The
// result tells whether the removal went through, even when the page has closed and no bulletin can
// be shown.
QCoro::Task<bool> removeTelegramMember(QPointer<QWidget> from, ProviderContainer& container, QString chatId,
                                       TelegramChatInfo info, TelegramMember member, bool ban) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    if (!service || !from) co_return false;
    // A copy taken before the waits, so the wording for the bulletin does not depend on the page
    // afterwards.
    const AppLocalizations l10n = AppLocalizations::of(from);
    ConfirmOptions options;
    options.confirmKey = QStringLiteral("member-remove-confirm");
    options.destructive = true;
    auto asking = confirm(from, l10n.text("tgmDelete"), memberRemoveQuestion(l10n, info, member.name, ban),
                          options);
    const bool yes = co_await std::move(asking);
    if (!yes || !from) co_return false;
    // Read before the request, so the bulletin names the chat as it was listed then, even if the
    // list changes during the removal.
    const QString title = chatTitleOf(*service, chatId);
    TelegramPeerRef peer;
    peer.peer = member.peer;
    // The captures are copies, the service pointer included, which keeps the service alive for as
    // long as the request function exists.
    auto running = runManage(from, manageUses(container), chatId, [service, chatId, peer, ban]() {
        return service->telegramGroups().telegramRemoveMember(chatId, peer, ban, std::nullopt);
    });
    const bool done = co_await std::move(running);
    if (done && from) manageBulletin(from, memberRemovedBulletin(l10n, member.name, title));
    co_return done;
}

// Pushes the restrict page and waits until it is destroyed. Without a page stack around the
// starting widget nothing opens and the answer is false.
QCoro::Task<bool> restrictTelegramMember(QPointer<QWidget> from, ProviderContainer& container, QString chatId,
                                         TelegramChatInfo info, TelegramMember member) {
    PageStack* stack = from ? PageStack::of(from) : nullptr;
    if (!stack) co_return false;
    auto* page =
        new TelegramRestrictScreen(telegramRestrictUses(container), chatId, std::move(info), std::move(member));
    // Fetched while the page still exists. The page is gone when the wait ends, so only this
    // shared flag may be read then, not the page itself.
    const std::shared_ptr<bool> outcome = page->outcome();
    stack->push(page, QStringLiteral("tg-restrict"), chatId);
    auto waiting = untilPageGone(page);
    co_await std::move(waiting);
    co_return *outcome;
}

// In a basic group the action is a plain switch: an admin is dismissed after a question, and
// anyone else gets the default rights at once. Other kinds get the rights page, whose outcome
// becomes the result.
QCoro::Task<bool> editTelegramAdmin(QPointer<QWidget> from, ProviderContainer& container, QString chatId,
                                    TelegramChatInfo info, TelegramMember member) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    if (!service || !from) co_return false;
    if (info.kind != TelegramChatKind::group) {
        PageStack* stack = PageStack::of(from);
        if (!stack) co_return false;
        auto* page = new TelegramAdminRightsScreen(telegramAdminRightsUses(container), chatId, std::move(info),
                                                   std::move(member));
        // As in restrictTelegramMember, the shared flag outlives the page and carries its result
        // past the wait.
        const std::shared_ptr<bool> outcome = page->outcome();
        stack->push(page, QStringLiteral("tg-admin-rights"), chatId);
        auto waiting = untilPageGone(page);
        co_await std::move(waiting);
        co_return *outcome;
    }
    const AppLocalizations l10n = AppLocalizations::of(from);
    TelegramPeerRef peer;
    peer.peer = member.peer;
    if (isAdminLike(member)) {
        ConfirmOptions options;
        options.confirmKey = QStringLiteral("admin-dismiss-confirm");
        options.destructive = true;
        auto asking = confirm(from, l10n.text("tgmDismissAdmin"), adminDismissQuestion(l10n, member.name),
                              options);
        const bool yes = co_await std::move(asking);
        if (!yes || !from) co_return false;
        auto dismissing = runManage(from, manageUses(container), chatId, [service, chatId, peer]() {
            // Passing no rights is the request that takes the admin role away; the promotion below
            // passes the default set through the same call.
            return service->telegramGroups().telegramSetAdmin(chatId, peer, std::nullopt, std::nullopt, std::nullopt);
        });
        co_return co_await std::move(dismissing);
    }
    const TelegramAdminRights rights = telegramDefaultAdminRights(TelegramChatKind::group);
    auto promoting = runManage(from, manageUses(container), chatId, [service, chatId, peer, rights]() {
        return service->telegramGroups().telegramSetAdmin(chatId, peer, rights, std::nullopt, std::nullopt);
    });
    const bool done = co_await std::move(promoting);
    // Only the promotion is announced; the dismissal above returns its result without a bulletin.
    if (done && from) manageBulletin(from, memberPromotedBulletin(l10n, member.name));
    co_return done;
}

namespace {

// A linear search that skips null rows. A list that has not loaded gives null just like a chat
// that is not in it, so callers cannot tell the two apart.
std::shared_ptr<const ChatSummary> listedIn(ChatListOps& chatList, const QString& roomId) {
    const std::shared_ptr<ChatRowsFeed> rows = chatList.watchChats();
    if (!rows || !rows->value()) return nullptr;
    for (const ChatSummaryPtr& row : *rows->value())
        if (row && row->id == roomId) return row;
    return nullptr;
}

} // namespace

std::shared_ptr<const ChatSummary> listedChat(const ChatService& service, const QString& roomId) {
    // The group is tested before chatList() is called, so a service without a chat list answers
    // null.
    if (!service.offers(ChatGroup::chatList)) return nullptr;
    return listedIn(service.chatList(), roomId);
}

std::shared_ptr<const ChatSummary> listedChat(const GroupRef<ChatListOps>& chatList, const QString& roomId) {
    if (!chatList.offered(ChatGroup::chatList)) return nullptr;
    return listedIn(*chatList, roomId);
}

// Finds the direct chat by its partner's user id. If several rows match, the first in list order
// wins.
std::shared_ptr<const ChatSummary> listedDirectChatWith(const ChatService& service, const QString& userId) {
    if (!service.offers(ChatGroup::chatList)) return nullptr;
    const std::shared_ptr<ChatRowsFeed> rows = service.chatList().watchChats();
    if (!rows || !rows->value()) return nullptr;
    for (const ChatSummaryPtr& row : *rows->value())
        if (row && row->isDirect && row->partnerId == userId) return row;
    return nullptr;
}

// Empty both when the chat is not listed and when its row names no receiver.
std::optional<QString> accountOfChat(const ChatService& service, const QString& chatId) {
    const std::shared_ptr<const ChatSummary> chat = listedChat(service, chatId);
    return chat ? chat->receiver : std::nullopt;
}

std::optional<QString> accountOfChat(const GroupRef<ChatListOps>& chatList, const QString& chatId) {
    const std::shared_ptr<const ChatSummary> chat = listedChat(chatList, chatId);
    return chat ? chat->receiver : std::nullopt;
}

// True means the tap has been dealt with, including by an error message; false lets the caller try
// another way. A stale member list can be reloaded through relist, after which the server is asked
// a second and last time.
QCoro::Task<bool> openTelegramMember(QPointer<QWidget> from, ProviderContainer& container, QString chatId,
                                     TelegramMember member, bool listed, std::function<QCoro::Task<void>()> relist) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    if (!service || !from) co_return false;
    // The user's own entry in an own group opens nothing, yet counts as handled so that no
    // fallback page appears.
    if (member.level && isSelfMember(container, *service, chatId, member)) co_return true;
    if (!service->offers(ChatGroup::telegramGroups)) co_return false;
    std::optional<TelegramMemberProfile> profile;
    TelegramPeerRef peer;
    peer.peer = member.peer;
    // With relist given, a not-a-member error at attempt 0 leads to the reload and attempt 1. The
    // same error at attempt 1 is shown and ends the loop. Without relist, the first error already
    // ends it.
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
                // A missing route only switches management off; the caller may go on.
                if (from) showManageError(from, manageUses(container), chatId, error);
                // A missing route gives false, so openSenderProfile goes on to its own page; other
                // errors give true, as the message is the answer.
                co_return error.error() != ChatError::telegramNoRoute;
            }
        }
        // C++ does not allow co_await inside a catch handler, so the handler only falls through to
        // here. This line is reached only when relist is set.
        auto reloading = relist();
        co_await std::move(reloading);
        if (!from) co_return false;
    }
    if (!profile || !from) co_return false;
    // A person the user already has a listed chat with opens as that chat's info instead of a
    // separate person page.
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

// Tries the server's member record first, then a listed direct chat, and last a page built from
// the name and avatar the message carried. The user's own messages open nothing.
QCoro::Task<void> openSenderProfile(QPointer<QWidget> from, ProviderContainer& container, QString chatId,
                                    QString name, QString senderId, std::optional<QString> avatar) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    if (!service || !from || senderId.isEmpty()) co_return;
    if (senderId == ownUserIdOf(*service)) co_return;
    const std::shared_ptr<const ChatSummary> chat = listedChat(*service, chatId);
    // An unlisted chat is handled as one of the app's own network, which also makes canWrite true
    // further down.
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
        // The level is set to mark an own member, so that openTelegramMember compares identities
        // by user id; the value 0 is not read from the room.
        built.level = 0;
        member = built;
    } else {
        // On other networks member stays empty, so the member request is skipped and the sender id
        // serves as the peer.
        built.peer = senderId;
        built.mxid.reset();
    }
    if (member) {
        auto opening = openTelegramMember(from, container, chatId, *member, false);
        const bool handled = co_await std::move(opening);
        if (handled) co_return;
    }
    // The wait above may have outlived the page, and a false answer from openTelegramMember does
    // not say whether it did.
    if (!from) co_return;
    if (const auto direct = listedDirectChatWith(*service, senderId)) {
        pushChatInfo(from, container, direct->id);
        co_return;
    }
    TelegramPersonOpen open;
    // Uses the member when one was made; otherwise built, which on other networks has no room user
    // id.
    open.member = member.value_or(built);
    open.profile.mxid = senderId;
    open.profile.name = name;
    open.profile.avatar = avatar;
    open.canWrite = network == ChatNetwork::vantor;
    open.account = accountOfChat(*service, chatId);
    openTelegramPerson(from, container, std::move(open));
}

// Looks for a listed direct chat before asking the server, because the forwarded author need not
// belong to this chat. Whatever the server answers, a page can still be built from the name and
// user id.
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
    // The member request goes through the current chat, so it is made only when that chat is
    // listed as a Telegram one and the author has a Telegram peer id.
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
    // An author without a Telegram peer id, such as an own user or a ghost of another network, is
    // identified by the full user id.
    open.member.peer = peer.value_or(userId);
    open.member.name = name;
    open.member.mxid = userId;
    // Authors who are no ghosts get a level, which marks them as own members; bridged ones stay
    // without. The same test decides canWrite below.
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
