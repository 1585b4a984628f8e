/*
 * Builds the administrator list and the removed-user list of a chat and carries out what is tapped
 * in them. TelegramManagedList follows the chat's info, stores it, and has its subclass build a
 * fresh members list whenever offerKey gives another string. The subclass fills the options with
 * the header row and tap handler that fit that info. These start coroutines that pick a member,
 * ask for a choice or run a change through the callbacks in TelegramManagedListUses. A rebuild can
 * delete the list during an await, so it is looked up or tested again afterwards.
 */
#include "features/telegram_manage/telegram_admin_lists.h"

#include "base/completion.h"
#include "base/registry/registry.h"
#include "data/chat_service_core.h"
#include "data/ops/telegram_group_ops.h"
#include "data/own_levels.h"
#include "data/providers.h"
#include "features/telegram_manage/telegram_members.h"
#include "features/telegram_manage/manage_labels.h"
#include "features/telegram_manage/member_actions.h"
#include "features/telegram_manage/run_manage.h"
#include "features/telegram_manage/telegram_info.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/popup_menu.h"
#include "widgets/settings_kit/row_glyph.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/theme/theme.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace tolm {

namespace {

QColor listsAccent(const Theme& theme) { return theme.colors.accentText; }

// The one header row of both lists: an accent icon and title in a card.
QWidget* listAddRow(const QWidget* where, Glyph glyph, const QString& key, const QString& title,
                    std::function<void()> onTap) {
    auto* card = new SectionCard(64);
    auto* row = card->add(new SettingsRow(title));
    row->setObjectName(key);
    row->setLeading(new RowGlyph(glyph, listsAccent, row));
    row->setTitleColor(Theme::of(where).colors.accentText);
    row->setOnTap(std::move(onTap));
    return card;
}

// Missing info counts as a group, which selects the group wording until the info arrives.
bool isChannel(const std::optional<TelegramChatInfo>& info) {
    return info && info->kind == TelegramChatKind::channel;
}

// Has the coroutine signature of BannedMenuChoose but awaits nothing: exec runs its own event loop
// until the menu closes. chosen is set before accept, so a dismissed menu leaves it empty and the
// result is none.
QCoro::Task<std::optional<BannedChoice>> popupBannedMenu(QPointer<QWidget> list, QPoint anchor,
                                                         std::vector<BannedMenuItem> items) {
    if (!list || items.empty()) co_return std::nullopt;
    PopupMenuFrame menu(list->window());
    menu.setObjectName(QStringLiteral("banned-menu-popup"));
    menu.setMinimumWidth(196);
    std::optional<BannedChoice> chosen;
    for (const BannedMenuItem& item : items) {
        PopupMenuRow* entry = menu.addRow(item.key, item.glyph, item.label, std::nullopt);
        QObject::connect(entry, &QPushButton::clicked, &menu, [&menu, &chosen, choice = item.choice] {
            chosen = choice;
            menu.accept();
        });
    }
    menu.placeAt(QRect(anchor, QSize(1, 1)));
    menu.exec();
    co_return chosen;
}

} // namespace

QCoro::Task<std::optional<TelegramMember>> pickTelegramMember(QPointer<QWidget> from, ProviderContainer& container,
                                                              QString chatId, bool channel) {
    PageStack* stack = from ? PageStack::of(from) : nullptr;
    if (!stack) co_return std::nullopt;
    TelegramMembersOptions options;
    options.channel = channel;
    options.search = true;
    options.pick = true;
    auto* screen = new TelegramMembersScreen(telegramMembersUses(container), chatId, std::move(options));
    Completion<std::optional<TelegramMember>> done;
    QObject::connect(screen, &TelegramMembersScreen::backRequested, screen, [screen] { PageStack::popPageOf(screen); });
    QObject::connect(screen, &TelegramMembersScreen::picked, screen, [screen, done](const TelegramMember& m) mutable {
        // The member must go in before the pop: popping can destroy the screen, and the destroyed
        // handler below completes with none. The copies of done act on one shared result.
        done.complete(m);
        PageStack::popPageOf(screen);
    });
    // Covers back and any other end of the page. Without it the coroutine would wait forever when
    // nobody is picked; after a pick it comes second and must not replace the member.
    QObject::connect(screen, &QObject::destroyed, [done]() mutable { done.complete(std::nullopt); });
    stack->push(screen, QStringLiteral("tg-members-pick"), chatId);
    auto waiting = done.wait();
    const std::optional<TelegramMember> picked = co_await std::move(waiting);
    co_return picked;
}

bool adminEditable(const TelegramChatInfo& info, const TelegramMember& member) {
    if (member.role == TelegramMemberRole::creator) return false;
    // Only own groups compare levels, and an unknown level on either side refuses. With an own
    // level of 100, a member at 50 is editable, while one at 100 is not.
    if (info.own && (!member.level || !info.ownLevel || *member.level >= *info.ownLevel)) return false;
    return true;
}

std::vector<BannedMenuItem> bannedMenuItems(const AppLocalizations& l10n, const TelegramChatInfo& info) {
    std::vector<BannedMenuItem> items;
    const bool channel = info.kind == TelegramChatKind::channel;
    if (info.can.invite)
        items.push_back({BannedChoice::add, QStringLiteral("banned-add"), Glyph::person_add,
                         channel ? l10n.text("tgmAddToChannel")
                                 : l10n.text("tgmAddToGroup")});
    items.push_back({BannedChoice::unban, QStringLiteral("banned-unban"), Glyph::delete_outline,
                     l10n.text("tgmDeleteFromThisList")});
    return items;
}

QCoro::Task<bool> runBannedChoice(QPointer<QWidget> from, ProviderContainer& container, QString chatId,
                                  TelegramMember member, BannedChoice choice) {
    std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    if (!service || !from) co_return false;
    TelegramPeerRef peer;
    peer.peer = member.peer;
    // Both requests form one action, so runManage shows one failure, or refreshes the info once
    // after the last step. The service is held by shared pointer, which keeps it alive across the
    // awaits.
    auto action = [service, chatId, peer, choice]() -> QCoro::Task<void> {
        // Every right given back lifts the ban; a failure here stops before the add.
        auto lifting = service->telegramGroups().telegramRestrictMember(chatId, peer, allMemberRights(), std::nullopt,
                                                                        std::nullopt);
        co_await std::move(lifting);
        if (choice == BannedChoice::add) {
            auto adding = service->telegramGroups().telegramAddMembers(chatId, {peer}, std::nullopt);
            co_await std::move(adding);
        }
    };
    auto running = runManage(from, manageUses(container), chatId, std::move(action));
    // False after add can still mean that the ban is gone, when the lift went through and the add
    // did not.
    const bool done = co_await std::move(running);
    if (done && from && choice == BannedChoice::unban) {
        const AppLocalizations l10n = AppLocalizations::of(from);
        manageBulletin(from, l10n.text("tgmUserUnblocked"));
    }
    co_return done;
}

// ---- the lists over the managed info

TelegramManagedListUses telegramManagedListUses(ProviderContainer& container, const QString& chatId) {
    TelegramManagedListUses uses;
    uses.info = watched(container, managedTelegramInfoProvider(chatId));
    // These callbacks hold container by reference, so it must outlive the page and its running
    // tasks. They take the chat id on each call, whereas info above is bound to chatId now.
    uses.members = [&container](const QString& id, TelegramMembersOptions options, QWidget* parent) {
        return new TelegramMembersScreen(telegramMembersUses(container), id, std::move(options), parent);
    };
    uses.pickMember = [&container](QPointer<QWidget> from, QString id, bool channel) {
        return pickTelegramMember(std::move(from), container, std::move(id), channel);
    };
    uses.editAdmin = [&container](QPointer<QWidget> from, QString id, TelegramChatInfo info, TelegramMember member) {
        return editTelegramAdmin(std::move(from), container, std::move(id), std::move(info), std::move(member));
    };
    uses.removeMember = [&container](QPointer<QWidget> from, QString id, TelegramChatInfo info,
                                     TelegramMember member, bool ban) {
        return removeTelegramMember(std::move(from), container, std::move(id), std::move(info), std::move(member),
                                    ban);
    };
    uses.bannedChoice = [&container](QPointer<QWidget> from, QString id, TelegramMember member, BannedChoice choice) {
        return runBannedChoice(std::move(from), container, std::move(id), std::move(member), choice);
    };
    return uses;
}

TelegramManagedList::TelegramManagedList(TelegramManagedListUses uses, QString chatId, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
}

// Members go in reverse order: infoWatch_ and then tasks_ end before info_, chatId_ and uses_,
// which their code reads.
TelegramManagedList::~TelegramManagedList() = default;

void TelegramManagedList::start() {
    // Kept out of the base constructor because rebuild calls offerKey and build, which are pure
    // virtual until the subclass constructor runs. info_ is set first, as build reads it.
    infoWatch_ = uses_.info.follow([this](const std::optional<TelegramChatInfo>& info) {
        info_ = info;
        rebuild();
    });
    // If follow has delivered nothing yet, a list without info is built, so list_ is set once the
    // constructor is done.
    if (!list_) rebuild();
}

void TelegramManagedList::rebuild() {
    const QString key = offerKey(info_);
    // info_ is already the new one here, so handlers that read it at a tap see changes that cause
    // no rebuild. A rebuild throws away the whole list widget with whatever it held.
    if (list_ && builtFor_ == key) return;
    builtFor_ = key;
    delete list_;
    list_ = build();
    connect(list_, &TelegramMembersScreen::backRequested, this, &TelegramManagedList::backRequested);
    layout()->addWidget(list_);
}

// ---- administrators

TelegramAdminsScreen::TelegramAdminsScreen(TelegramManagedListUses uses, QString chatId, QWidget* parent)
    : TelegramManagedList(std::move(uses), std::move(chatId), parent) {
    setObjectName(QStringLiteral("tg-admins"));
    start();
}

QString TelegramAdminsScreen::offerKey(const std::optional<TelegramChatInfo>& info) const {
    // One digit each for channel, info present and may promote: a group where the user may promote
    // gives 011, a channel where they may not gives 110, and no info gives 000. The wording,
    // header and tap handler chosen in build depend on these alone.
    return QString::number(isChannel(info)) + QString::number(info.has_value()) +
           QString::number(info && info->can.promote);
}

TelegramMembersScreen* TelegramAdminsScreen::build() {
    const bool channel = isChannel(info_);
    const bool mayPromote = info_ && info_->can.promote;
    TelegramMembersOptions options;
    options.filter = TelegramMemberFilter::admins;
    options.channel = channel;
    options.note = channel ? AppLocalizations::of(this).text("tgmAdminsNoteChannel")
                           : AppLocalizations::of(this).text("tgmAdminsNoteGroup");
    if (mayPromote) {
        options.header = [this](TelegramMembersScreen* screen) {
            return listAddRow(screen, Glyph::person_add, QStringLiteral("tg-admins-add"),
                              AppLocalizations::of(this).text("tgmAddAdmin"), [this] { addAdmin(); });
        };
        options.onTap = [this](QWidget* at, TelegramMember member) -> QCoro::Task<bool> {
            QPointer<QWidget> from = at;
            // Read at the tap, not when the list was built, and copied so the check and the editor
            // work on the same value. After the await only the result is passed on.
            const std::optional<TelegramChatInfo> info = info_;
            if (!info || !adminEditable(*info, member) || !uses_.editAdmin) co_return false;
            auto editing = uses_.editAdmin(from, chatId_, *info, std::move(member));
            co_return co_await std::move(editing);
        };
    } else {
        // Taps open the person and the member menu is on.
        options.info = info_;
    }
    return uses_.members(chatId_, std::move(options), this);
}

void TelegramAdminsScreen::addAdmin() {
    if (!uses_.pickMember || !uses_.editAdmin) return;
    // self is a parameter because a coroutine copies its parameters into its frame; a captured
    // this would live in the temporary lambda, which is gone once spawn has returned.
    tasks_.spawn([](TelegramAdminsScreen* self) -> QCoro::Task<void> {
        auto picking =
            self->tasks_.run(self->uses_.pickMember(QPointer<QWidget>(self), self->chatId_, isChannel(self->info_)));
        const std::optional<TelegramMember> member = co_await std::move(picking);
        if (!member || !self->info_) co_return;
        auto editing =
            self->tasks_.run(self->uses_.editAdmin(QPointer<QWidget>(self), self->chatId_, *self->info_, *member));
        // list() is asked only after the editor has finished, as a rebuild in between replaces the
        // widget.
        if (co_await std::move(editing) && self->list()) self->list()->reload();
    }(this));
}

// ---- removed users

TelegramBlacklistScreen::TelegramBlacklistScreen(TelegramManagedListUses uses, QString chatId,
                                                 BannedMenuChoose choose, QWidget* parent)
    : TelegramManagedList(std::move(uses), std::move(chatId), parent), choose_(std::move(choose)) {
    setObjectName(QStringLiteral("tg-blacklist"));
    // An empty choose gets the pop-up menu, so menu() can call choose_ unchecked.
    if (!choose_) choose_ = popupBannedMenu;
    start();
}

QString TelegramBlacklistScreen::offerKey(const std::optional<TelegramChatInfo>& info) const {
    // Channel and info present: 01 for a group, 11 for a channel, 00 without info. The invite
    // right is left out because menu() reads info_ at the tap, so a change to it needs no rebuild.
    return QString::number(isChannel(info)) + QString::number(info.has_value());
}

TelegramMembersScreen* TelegramBlacklistScreen::build() {
    const bool channel = isChannel(info_);
    TelegramMembersOptions options;
    options.filter = TelegramMemberFilter::banned;
    options.channel = channel;
    options.title = AppLocalizations::of(this).text("tgmRemovedUsers");
    options.note = channel ? AppLocalizations::of(this).text("tgmRemovedNoteChannel")
                           : AppLocalizations::of(this).text("tgmRemovedNoteGroup");
    options.label = [](const TelegramMember& member) -> std::optional<QString> {
        return member.username ? QStringLiteral("@") + *member.username : QString();
    };
    if (info_) {
        options.header = [this](TelegramMembersScreen* screen) {
            return listAddRow(screen, Glyph::person_remove, QStringLiteral("tg-blacklist-add"),
                              AppLocalizations::of(this).text("tgmRemoveUser"), [this] { removeUser(); });
        };
        options.onTap = [this](QWidget* at, TelegramMember member) {
            return menu(QPointer<TelegramMembersScreen>(qobject_cast<TelegramMembersScreen*>(at)), std::move(member));
        };
    }
    return uses_.members(chatId_, std::move(options), this);
}

QCoro::Task<bool> TelegramBlacklistScreen::menu(QPointer<TelegramMembersScreen> list, TelegramMember member) {
    if (!list || !info_) co_return false;
    const std::optional<QRectF> box = list->list()->rectOf(QStringLiteral("tg-member-") + member.peer);
    if (!box) co_return false;
    // The anchor is 24 pixels in from the row's right edge at half its height, turned from
    // viewport to screen coordinates. A box at x 0, y 100, 400 wide and 56 high gives the viewport
    // point 376, 128.
    const QPoint anchor = list->list()->viewport()->mapToGlobal(
        QPoint(static_cast<int>(box->right()) - 24, static_cast<int>(box->center().y())));
    const TelegramChatInfo info = *info_;
    auto choosing = choose_(QPointer<QWidget>(list.data()), anchor, bannedMenuItems(AppLocalizations::of(list), info));
    const std::optional<BannedChoice> choice = co_await std::move(choosing);
    // The list may be deleted by a rebuild while the menu is open, so its guarded pointer is
    // tested again.
    if (!choice || !list || !uses_.bannedChoice) co_return false;
    auto running = uses_.bannedChoice(QPointer<QWidget>(list.data()), chatId_, std::move(member), *choice);
    co_return co_await std::move(running);
}

void TelegramBlacklistScreen::removeUser() {
    if (!uses_.pickMember || !uses_.removeMember) return;
    tasks_.spawn([](TelegramBlacklistScreen* self) -> QCoro::Task<void> {
        auto picking =
            self->tasks_.run(self->uses_.pickMember(QPointer<QWidget>(self), self->chatId_, isChannel(self->info_)));
        const std::optional<TelegramMember> member = co_await std::move(picking);
        if (!member || !self->info_) co_return;
        // The true is removeMember's ban argument; this list filters by banned members, so a
        // removal without a ban would have no place in it.
        auto removing = self->tasks_.run(
            self->uses_.removeMember(QPointer<QWidget>(self), self->chatId_, *self->info_, *member, true));
        if (co_await std::move(removing) && self->list()) self->list()->reload();
    }(this));
}

void pushTelegramList(QWidget* from, TelegramManagedList* page, const QString& name, const QString& chatId) {
    QObject::connect(page, &TelegramManagedList::backRequested, page, [page] { PageStack::popPageOf(page); });
    if (PageStack* stack = PageStack::of(from)) {
        stack->push(page, name, chatId);
        return;
    }
    // Without a stack nothing takes page over, so it is deleted here and the caller must not use
    // it after this call.
    delete page;
}

} // namespace tolm
