/*
 * Shows what the members of a group may do, who they are and what the user's own rights are, and
 * writes changes back. loading() reads the chat info and the members; rebuild() then builds the
 * whole list anew from info_, members_ and edited_. Switches change edited_ alone until done()
 * starts saving(); promoting and removing go through acting(), which reloads after a success. They
 * share busy_: it blocks new actions and puts off reloads that the details watch asks for, which
 * stale_ remembers.
 */
#include "features/groups/group_rights_screen.h"

#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/ops/group_ops.h"
#include "data/ops/profile_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/providers.h"
#include "features/contacts/people_search.h"
#include "features/groups/new_group_screens.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/panels.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace tolm {

namespace {

// One member of the list: the person tile with the role as its tag and the
// level under the name; a tap opens the member's menu.
class MemberRow final : public QAbstractButton {
public:
    MemberRow(contacts::PersonTileRow row, QWidget* parent) : QAbstractButton(parent), row_(std::move(row)) {
        setObjectName(QStringLiteral("rights-member-row-") + row_.person.mxid);
        setFixedHeight(72);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        contacts::paintPersonTile(p, QRectF(rect()), Theme::of(this), row_, QString());
    }

private:
    contacts::PersonTileRow row_;
};

QString roleTag(const QWidget* w, TelegramMemberRole role) {
    switch (role) {
    case TelegramMemberRole::creator: return AppLocalizations::of(w).text("groupsOwner");
    case TelegramMemberRole::admin: return AppLocalizations::of(w).text("groupsAdmin");
    default: return {};
    }
}

} // namespace

OwnMemberOffer ownMemberOffer(const TelegramChatInfo& info, const TelegramMember& member, bool self) {
    if (self || member.role == TelegramMemberRole::creator || !info.own) return {};
    const bool lower = info.ownLevel && member.level && *member.level < *info.ownLevel;
    if (!lower) return {};
    return {info.can.promote, info.can.ban};
}

// The set promote() grants to a member who is not an admin yet; dismissing an admin sends no set
// at all.
TelegramAdminRights plainAdminRights() {
    return {TelegramAdminRight::changeInfo, TelegramAdminRight::deleteMessages, TelegramAdminRight::ban,
            TelegramAdminRight::invite, TelegramAdminRight::pin};
}

GroupRightsScreen::Uses groupRightsUses(ProviderContainer& container) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    GroupRightsScreen::Uses uses;
    uses.profile = groupRef<ProfileOps>(service, &ChatService::profile);
    uses.groups = groupRef<GroupOps>(service, &ChatService::groups);
    uses.telegramGroups = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
    uses.openSection = paneOpenersOf(container).section;
    // Keeps a reference to the container, so the container has to outlive the screen that holds
    // these uses.
    uses.addMember = [&container](QWidget* from, const QString& chatId, const std::set<QString>& memberIds) {
        openAddMember(from, container, chatId, memberIds);
    };
    return uses;
}

GroupRightsScreen::GroupRightsScreen(Uses uses, QString chatId, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)) {
    setObjectName(QStringLiteral("group-rights"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(AppLocalizations::of(this).text("groupsPermissions"), this);
    connect(scaffold_, &GroupedScaffold::backRequested, this, &GroupRightsScreen::backRequested);
    column->addWidget(scaffold_);
    auto* done = new QPushButton(AppLocalizations::of(this).text("groupsDone"), scaffold_);
    done->setObjectName(QStringLiteral("rights-done"));
    done->setFlat(true);
    done->setCursor(Qt::PointingHandCursor);
    QPalette palette = done->palette();
    palette.setColor(QPalette::ButtonText, Theme::of(this).colors.accentText);
    done->setPalette(palette);
    connect(done, &QPushButton::clicked, this, &GroupRightsScreen::done);
    doneButton_ = done;
    scaffold_->addAction(done);
    ownProfile_ = uses_.profile->watchOwnProfile();
    if (ownProfile_) {
        ownWatch_ = ownProfile_->listen([this](const UserProfile& profile) {
            // A profile update that leaves the id alone, such as a new name, needs no rebuild; a
            // new id does, as the user's own row must offer nothing.
            if (profile.userId == ownId_) return;
            ownId_ = profile.userId;
            if (loaded_) rebuild();
        });
    }
    details_ = uses_.groups->watchChatDetails(chatId_);
    if (details_) {
        detailsWatch_ = details_->listen([this](const std::optional<ChatDetails>&) {
            if (!loaded_) return;
            if (busy_) {
                // A reload now would run into the read or write in progress; the mark stays until
                // a load picks it up or acting() makes its own.
                stale_ = true;
                return;
            }
            reload();
        });
    }
    // Gives the scaffold an empty body at once, before the first load has its answers.
    rebuild();
    reload();
}

GroupRightsScreen::~GroupRightsScreen() = default;

bool GroupRightsScreen::editable() const { return info_ && info_->own && info_->can.promote && !busy_; }

OwnMemberOffer GroupRightsScreen::offerFor(const TelegramMember& member) const {
    if (!info_) return {};
    // The same fallback from mxid to peer names the members in rebuild(); as long as the own id is
    // unknown, nobody counts as self.
    const bool self = !ownId_.isEmpty() && (member.mxid.value_or(member.peer) == ownId_);
    return ownMemberOffer(*info_, member, self);
}

void GroupRightsScreen::reload() { tasks_.spawn(loading()); }

void GroupRightsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Back from a page over this one (adding a member): what changed there shows.
    if (loaded_ && !busy_ && hiddenOnce_) reload();
}

void GroupRightsScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    hiddenOnce_ = true;
}

void GroupRightsScreen::setBusy(bool busy) {
    busy_ = busy;
    scaffold_->setBusy(busy);
}

QCoro::Task<void> GroupRightsScreen::loading() {
    setBusy(true);
    try {
        auto ask = tasks_.run(uses_.telegramGroups->telegramChatInfo(chatId_, std::nullopt));
        std::optional<TelegramChatInfo> info = co_await std::move(ask);
        auto list = tasks_.run(uses_.telegramGroups->telegramChatMembers(
            chatId_, 200, TelegramMemberFilter::all, 0, std::nullopt, std::nullopt));
        std::optional<TelegramMembers> members = co_await std::move(list);
        // Stored only once both answers are in, so a failure of either keeps the previous info and
        // members together.
        info_ = std::move(info);
        members_ = members ? std::move(members->members) : std::vector<TelegramMember>{};
        // The switches start again from what was just read, which replaces edits not yet saved.
        edited_ = info_ && info_->permissions ? *info_->permissions : TelegramMemberRights{};
    } catch (const ChatException& e) {
        showChatError(this, e);
    }
    // Set after a failure too: the details watch ignores changes until then, so it could otherwise
    // not start another load.
    loaded_ = true;
    // Cleared before the rebuild, because editable() and the member rows both look at busy_.
    setBusy(false);
    rebuild();
    // The mark is cleared as it is read, so changes reported during the load lead to one more
    // load, however many there were.
    if (std::exchange(stale_, false)) reload();
}

// Changes the local set only; nothing is sent until done().
void GroupRightsScreen::setMemberRight(TelegramMemberRight right, bool granted) {
    if (!editable()) return;
    if (granted)
        edited_.insert(right);
    else
        edited_.erase(right);
    // The row asked for the change from its own tap: it is set, not rebuilt.
    if (const auto it = switches_.find(right); it != switches_.end() && it->second) it->second->setValue(granted);
}

void GroupRightsScreen::done() {
    if (busy_ || !info_) return;
    const TelegramMemberRights before = info_->permissions.value_or(TelegramMemberRights{});
    // Leaving without a write covers a user who may not edit and edits that cancel out: pin
    // switched off and on again gives the same set as before.
    if (!editable() || edited_ == before) {
        Q_EMIT backRequested();
        return;
    }
    tasks_.spawn(saving(edited_));
}

QCoro::Task<void> GroupRightsScreen::saving(TelegramMemberRights rights) {
    setBusy(true);
    // Rebuilt while busy, the switches have no change handler, so edited_ cannot move away from
    // the set being written.
    rebuild();
    try {
        auto write = tasks_.run(uses_.telegramGroups->telegramSetPermissions(chatId_, rights, std::nullopt,
                                                                                  std::nullopt));
        co_await std::move(write);
        // Comes before the signal, since a receiver may take the screen down; nothing of the
        // screen is touched after it.
        setBusy(false);
        Q_EMIT backRequested();
        co_return;
    } catch (const ChatException& e) {
        // The refusal as the server gave it; the edits stay for another try.
        showChatError(this, e);
    }
    setBusy(false);
    rebuild();
}

void GroupRightsScreen::promote(const TelegramMember& member) {
    // Asked again here, as busy_ and the offer may have changed while the menu was open.
    if (busy_ || !offerFor(member).promote) return;
    const bool admin = member.role == TelegramMemberRole::admin;
    const TelegramPeerRef peer{member.peer, member.mxid, std::nullopt};
    // The peer and role are copied because the member passed in may belong to a list or menu that
    // is gone by the time the write runs.
    tasks_.spawn(acting([this, peer, admin]() -> QCoro::Task<void> {
        std::optional<TelegramAdminRights> rights;
        // An empty value takes the admin role away, so the same menu entry works both ways.
        if (!admin) rights = plainAdminRights();
        auto write = uses_.telegramGroups->telegramSetAdmin(chatId_, peer, rights, std::nullopt, std::nullopt);
        co_await std::move(write);
    }));
}

void GroupRightsScreen::remove(const TelegramMember& member) {
    if (busy_ || !offerFor(member).remove) return;
    tasks_.spawn(confirmRemove(member));
}

// Takes the member by value: the coroutine waits for the dialog, and members_ may be replaced
// meanwhile.
QCoro::Task<void> GroupRightsScreen::confirmRemove(TelegramMember member) {
    const QString question = AppLocalizations::of(this).textWith("tgmRemoveFromGroupQuestion", {{"name", member.name}});
    ConfirmOptions options;
    options.confirmKey = QStringLiteral("member-remove-confirm");
    options.destructive = true;
    auto ask = tasks_.run(confirm(this, AppLocalizations::of(this).text("groupsDelete"), question, options));
    const bool yes = co_await std::move(ask);
    if (!yes) co_return;
    const TelegramPeerRef peer{member.peer, std::nullopt, std::nullopt};
    auto act = acting([this, peer]() -> QCoro::Task<void> {
        auto write = uses_.telegramGroups->telegramRemoveMember(chatId_, peer, false, std::nullopt);
        co_await std::move(write);
    });
    co_await std::move(act);
}

// Runs one write with the screen busy, then reloads so that the list shows what the server now
// has. The action is taken by value and so lives in this coroutine's frame until the write is
// over; its lambda is itself a coroutine and reads its captures from there. After a refusal the
// old data is shown again without a reload.
QCoro::Task<void> GroupRightsScreen::acting(std::function<QCoro::Task<void>()> action) {
    setBusy(true);
    rebuild();
    try {
        auto run = tasks_.run(action());
        co_await std::move(run);
    } catch (const ChatException& e) {
        showChatError(this, e);
        setBusy(false);
        rebuild();
        co_return;
    }
    setBusy(false);
    // The reload below reads everything anyway, so a change reported during the write needs no
    // second one.
    stale_ = false;
    reload();
}

void GroupRightsScreen::openMemberMenu(const TelegramMember& member, QWidget* row) {
    const OwnMemberOffer offer = offerFor(member);
    if (!offer.any() || busy_) return;
    auto* menu = new QMenu(this);
    // Each tap makes a new menu; without this, closed ones would pile up as children of the
    // screen.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(196);
    if (offer.promote) {
        const bool admin = member.role == TelegramMemberRole::admin;
        QAction* a = menu->addAction(admin ? AppLocalizations::of(this).text("groupsDismissAdmin")
                                           : AppLocalizations::of(this).text("groupsPromoteToAdmin"));
        a->setObjectName(QStringLiteral("member-promote"));
        connect(a, &QAction::triggered, this, [this, member] { promote(member); });
    }
    if (offer.remove) {
        QAction* a = menu->addAction(AppLocalizations::of(this).text("groupsRemoveFromGroup"));
        a->setObjectName(QStringLiteral("member-remove"));
        connect(a, &QAction::triggered, this, [this, member] { remove(member); });
    }
    // Opens near the row's right end at half its height: a row 400 wide and 72 high gives the
    // point 376, 36. Without a row the menu opens at the pointer.
    menu->popup(row ? row->mapToGlobal(QPoint(row->width() - 24, row->height() / 2)) : QCursor::pos());
}

void GroupRightsScreen::rebuild() {
    auto* list = new GroupedList;
    // The entries point to rows of the list being replaced; the loop below fills the map for the
    // new one.
    switches_.clear();
    const bool edit = editable();
    // Stays enabled for users who may not edit, because done() is also a way back for them.
    doneButton_->setEnabled(!busy_);
    if (!loaded_) {
        scaffold_->setBody(list);
        return;
    }
    if (!info_ || !info_->own) {
        list->add(new SectionNote(AppLocalizations::of(this).text("groupsOnlyTheGroupsOf")));
        scaffold_->setBody(list);
        return;
    }
    list->add(new SectionHeader(AppLocalizations::of(this).text("groupsWhatCanMembersOf")));
    auto* card = list->add(new SectionCard);
    struct RightRow {
        TelegramMemberRight right;
        const char* key;
        const char* title;  // message key
    };
    const RightRow rows[] = {{TelegramMemberRight::send, "send", "groupsRightSend"},
                             {TelegramMemberRight::invite, "invite", "groupsRightInvite"},
                             {TelegramMemberRight::pin, "pin", "groupsRightPin"},
                             {TelegramMemberRight::changeInfo, "info", "groupsRightChangeInfo"}};
    for (const RightRow& r : rows) {
        // Taken from edited_ and not from info_, so unsaved changes survive a rebuild, as after a
        // refused write.
        auto* row = card->add(new SwitchRow(AppLocalizations::of(this).text(r.title), std::nullopt, edited_.count(r.right) > 0));
        row->setObjectName(QStringLiteral("rights-member-") + QLatin1String(r.key));
        switches_[r.right] = row;
        if (edit) {
            const TelegramMemberRight right = r.right;
            row->setOnChanged([this, right](bool on) { setMemberRight(right, on); });
        }
    }
    if (!edit)
        list->add(new SectionNote(AppLocalizations::of(this).text("groupsOnlyAdminsWhoMay")));

    if (info_->can.inviteLink) {
        list->add(new SectionGap);
        auto* links = list->add(new SectionCard);
        auto* row = links->add(new SettingsRow(AppLocalizations::of(this).text("groupsInviteLink")));
        row->setObjectName(QStringLiteral("rights-invite-link"));
        row->setOnTap([this] {
            if (uses_.openSection) uses_.openSection(this, Section{SectionKind::groupInviteLink, chatId_});
        });
    }

    list->add(new SectionHeader(AppLocalizations::of(this).text("groupsMembers")));
    auto* people = list->add(new SectionCard);
    people->setObjectName(QStringLiteral("rights-members"));
    if (info_->can.invite) {
        // Ids follow the same rule as the tiles below. The callback holds its own copy, which
        // matches the list as it was built.
        std::set<QString> present;
        for (const TelegramMember& m : members_) present.insert(m.mxid.value_or(m.peer));
        people->add(new AddMemberRow([this, present] {
            if (uses_.addMember) uses_.addMember(this, chatId_, present);
        }));
    }
    for (const TelegramMember& member : members_) {
        contacts::PersonTileRow tile;
        tile.person = Person{member.mxid.value_or(member.peer), member.name, member.avatar, member.username};
        const QString tag = roleTag(this, member.role);
        if (!tag.isEmpty()) tile.tag = tag;
        tile.dot = false;
        // A creator stands above every level: the role says it all.
        if (member.level && member.role != TelegramMemberRole::creator) {
            tile.status.text =
                AppLocalizations::of(this).textWith("groupsMemberLevel", {{"level", QString::number(*member.level)}});
        }
        auto* row = people->add(new MemberRow(tile, nullptr));
        const bool offered = offerFor(member).any() && !busy_;
        row->setCursor(offered ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // A row that offers nothing is disabled, so a click on it does not reach openMemberMenu().
        row->setEnabled(offered);
        connect(row, &QAbstractButton::clicked, this, [this, member, row] { openMemberMenu(member, row); });
    }
    // What the user's own level reaches.
    list->add(new SectionHeader(AppLocalizations::of(this).text("groupsYourRights")));
    auto* mine = list->add(new SectionCard);
    mine->setObjectName(QStringLiteral("rights-mine"));
    const TelegramChatRights& can = info_->can;
    struct Mine {
        bool on;
        const char* title;  // message key
    };
    const Mine own[] = {{can.send, "groupsRightSend"},
                        {can.invite, "groupsRightInvite"},
                        {can.inviteLink, "groupsRightInviteLink"},
                        {can.pin, "groupsRightPin"},
                        {can.changeInfo, "groupsRightChangeGroupInfo"},
                        {can.deleteMessages, "groupsRightDelete"},
                        {can.ban, "groupsRightBan"},
                        {can.promote, "groupsRightPromote"}};
    for (const Mine& m : own) {
        auto* row = mine->add(new SettingsRow(AppLocalizations::of(this).text(m.title)));
        row->setValue(m.on ? AppLocalizations::of(this).text("groupsYes") : AppLocalizations::of(this).text("groupsNo"));
    }
    // Left out for a creator, as in the member rows, and when the level is not known.
    if (info_->ownLevel && info_->role != TelegramMemberRole::creator)
        list->add(new SectionNote(
            AppLocalizations::of(this).textWith("groupsOwnLevel", {{"level", QString::number(*info_->ownLevel)}})));

    scaffold_->setBody(list);
}

void openGroupRights(QWidget* from, ProviderContainer& container, const QString& chatId) {
    // Built before the place for it is known: pushed as a page if the caller sits in a page stack,
    // otherwise handed to openSection() through a function that returns this same screen.
    auto* screen = new GroupRightsScreen(groupRightsUses(container), chatId);
    QObject::connect(screen, &GroupRightsScreen::backRequested, screen, [screen] { PageStack::popPageOf(screen); });
    if (PageStack* stack = PageStack::of(from)) {
        stack->push(screen, QStringLiteral("group-rights"), chatId);
        return;
    }
    openSection(from, container, [screen](QWidget*) -> QWidget* { return screen; });
}

} // namespace tolm
