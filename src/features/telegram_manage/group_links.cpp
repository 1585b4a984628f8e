/*
 * Deals with invite links of own groups from both sides: opening one that comes in, and showing,
 * renewing or closing the link of a group. openGroupLink checks the link with the server, then
 * opens the chat if it is already listed or offers a join sheet. GroupLinkHost passes it the links
 * that reach the app, one at a time, with busy_ as the gate. GroupInviteLinkScreen draws its body
 * from link_ and loaded_; each request updates its state and then calls rebuild. Both classes run
 * their coroutines through tasks_.
 */
#include "features/telegram_manage/group_links.h"

#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/chat_feeds.h"
#include "data/host_settings.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/own_group_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/own_group_links.h"
#include "data/providers.h"
#include "features/groups/incoming_links.h"
#include "features/telegram_manage/telegram_join.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/panels.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tolm {

namespace {

// Read on each call, so parsing a link and building one both use the hosts active at that moment.
QString chatHostName() { return activeHosts().chatHost.host(); }

// Whether the chat list the user has now holds the room.
bool listed(ChatService& service, const QString& roomId) {
    // Looks only at the present value and does not wait. Before the first list has come the answer
    // is false, and openGroupLink goes on to the join sheet.
    std::shared_ptr<ChatRowsFeed> feed = service.chatList().watchChats();
    if (!feed || !feed->value()) return false;
    for (const ChatSummaryPtr& chat : *feed->value())
        if (chat && chat->id == roomId) return true;
    return false;
}

} // namespace

std::optional<QString> groupLinkTokenOf(const QUrl& url) { return groupLinkToken(url, chatHostName()); }

// The result says whether the link was of this form, not whether a chat was opened. A failed
// check, a dismissed sheet or a vanished screen still gives true; false leaves the link to the
// caller.
QCoro::Task<bool> openGroupLink(QWidget* context, ProviderContainer& container, QUrl url) {
    // Nothing is asked of the server for a link of any other form.
    const std::optional<QString> token = groupLinkTokenOf(url);
    if (!token) co_return false;
    QPointer<QWidget> screen = context;
    std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    GroupLinkInfo info;
    try {
        auto check = service->ownGroups().checkGroupLink(*token);
        info = co_await std::move(check);
    } catch (const ChatException& e) {
        if (screen) showChatError(screen, e);
        co_return true;
    }
    if (!screen) co_return true;
    // A chat that is already in the list opens at once, with no join sheet.
    if (listed(*service, info.roomId)) {
        openChat(screen, container, info.roomId, info.title);
        co_return true;
    }
    TelegramLinkInfo shown;
    shown.kind = TelegramChatKind::supergroup;
    shown.title = info.title;
    // A count of 0 is left unset and not shown as a number; 25 is passed on as 25.
    if (info.members > 0) shown.members = info.members;
    shown.avatar = info.avatar;
    // The own join replaces the Telegram flow: join by id, wait for the room.
    JoinAction ownJoin = [service, info]() -> QCoro::Task<JoinOutcome> {
        // The action runs later, from the sheet, so it captures its own copies of service and
        // info. It catches nothing: a failed join reaches whoever runs the action.
        auto joining = service->ownGroups().joinGroup(info);
        const QString room = co_await std::move(joining);
        co_return JoinOutcome::opened(room);
    };
    auto* sheet = new TelegramJoinSheet(telegramJoinSheetUses(container), groupLinkOf(chatHostName(), *token), shown,
                                        std::nullopt, std::move(ownJoin), false, screen);
    auto asking = openAndWait(sheet, [](TelegramJoinSheet& s) { return s.outcome(); });
    const std::optional<JoinOutcome> outcome = co_await std::move(asking);
    // An empty outcome, or one of another kind, opens nothing. The screen is tested again because
    // the sheet may have been up for long.
    if (outcome && outcome->kind == JoinOutcome::Kind::opened && screen)
        openChat(screen, container, outcome->room, info.title);
    co_return true;
}

// ---- the link host

GroupLinkHost::Uses groupLinkHostUses(ProviderContainer& container) {
    GroupLinkHost::Uses uses;
    uses.links = container.read(incomingLinksProvider);
    // The container is held by reference and has to outlive the host that keeps this function.
    uses.open = [&container](QWidget* home, QUrl url) { return openGroupLink(home, container, std::move(url)); };
    return uses;
}

// home is both the owner of this object and the widget that links open over. Without a links
// source the host stays idle.
GroupLinkHost::GroupLinkHost(Uses uses, QWidget* home) : QObject(home), uses_(std::move(uses)), home_(home) {
    setObjectName(QStringLiteral("group-link-host"));
    std::shared_ptr<IncomingLinks> links = uses_.links;
    if (!links) return;
    links_ = links->listen([this](const QUrl& url) { take(url); });
    // A link that came before the home was shown opens right after its start.
    std::weak_ptr<IncomingLinks> weak = links;
    // The zero delay puts this off until control is back in the event loop, and having this object
    // as context cancels it if the host dies first. The weak pointer avoids keeping the links
    // source alive. A waiting link goes through take and meets the same tests as a live one.
    QTimer::singleShot(0, this, [this, weak] {
        if (auto held = weak.lock())
            if (auto url = held->takeWaiting()) take(*url);
    });
}

GroupLinkHost::~GroupLinkHost() = default;

void GroupLinkHost::take(const QUrl& url) {
    // Both tests come before busy_ is set, so a link of another form cannot block a proper one.
    if (url.scheme().toLower() != QLatin1String("com.vantor.chat") || !groupLinkTokenOf(url)) return;
    if (busy_ || !home_ || !uses_.open) return;  // one link at a time; a later one is dropped
    // Must be set before spawn: if the coroutine finished within that call, setting it afterwards
    // would leave the host busy for good.
    busy_ = true;
    tasks_.spawn(opening(url));
}

QCoro::Task<void> GroupLinkHost::opening(QUrl url) {
    try {
        auto open = tasks_.run(uses_.open(home_, url));
        co_await std::move(open);
    } catch (...) {
        // Cleared for exceptions of every type before passing them on; otherwise one failed link
        // would make take drop all later ones.
        busy_ = false;
        throw;
    }
    busy_ = false;
}

// ---- the invite link page

GroupInviteLinkScreen::GroupInviteLinkScreen(Uses uses, QString chatId, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)) {
    setObjectName(QStringLiteral("group-invite-link"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(AppLocalizations::of(this).text("tgmInviteLink"), this);
    connect(scaffold_, &GroupedScaffold::backRequested, this, &GroupInviteLinkScreen::backRequested);
    column->addWidget(scaffold_);
    // Draws an empty body first, since loaded_ is still false; loading draws again when the answer
    // is there.
    rebuild();
    tasks_.spawn(loading());
}

GroupInviteLinkScreen::~GroupInviteLinkScreen() = default;

// Keeps the flag that revoke and closeLink test in step with what the scaffold shows.
void GroupInviteLinkScreen::setBusy(bool busy) {
    busy_ = busy;
    scaffold_->setBusy(busy);
}

QCoro::Task<void> GroupInviteLinkScreen::loading() {
    setBusy(true);
    try {
        auto ask = tasks_.run(uses_.telegramGroups->telegramChatLink(chatId_));
        std::optional<QString> link = co_await std::move(ask);
        link_ = std::move(link);
    } catch (const ChatException& e) {
        showChatError(this, e);
    }
    // Set after a failure too, so the page leaves its blank state. link_ is then still empty, and
    // rebuild shows the note instead of the card.
    loaded_ = true;
    setBusy(false);
    rebuild();
}

// Makes a new list each time for one of three states: blank before loading, a card with the link
// and its actions, or a note when there is no link. Call it after changing link_ or loaded_, as
// nothing else redraws the body.
void GroupInviteLinkScreen::rebuild() {
    auto* list = new GroupedList;
    if (loaded_ && link_) {
        auto* card = list->add(new SectionCard);
        auto* value = card->add(new InfoRow(*link_));
        value->setObjectName(QStringLiteral("invite-link-value"));
        value->setMaxLines(3);
        struct Action {
            const char* key;
            const char* title;  // message key
            void (GroupInviteLinkScreen::*run)();
            bool danger;
        };
        const Action actions[] = {
            {"invite-link-copy", "tgmCopyLink", &GroupInviteLinkScreen::copy, false},
            {"invite-link-revoke", "tgmRevokeLink", &GroupInviteLinkScreen::revoke, false},
            {"invite-link-close", "tgmCloseLink", &GroupInviteLinkScreen::closeLink, true},
        };
        for (const Action& a : actions) {
            auto* row = card->add(new InfoRow(AppLocalizations::of(this).text(a.title)));
            row->setObjectName(QLatin1String(a.key));
            row->setValueColor(a.danger ? Theme::of(this).colors.danger : Theme::of(this).colors.accentText);
            // The handler needs its own copy of the member pointer, because the actions array ends
            // with this function while the row lives on.
            auto run = a.run;
            row->setOnTap([this, run] { (this->*run)(); });
        }
        list->add(new SectionNote(AppLocalizations::of(this).text("tgmLinkNoteGroup")));
    } else if (loaded_) {
        list->add(new SectionNote(
            AppLocalizations::of(this).text("tgmThisGroupHasNo")));
    }
    scaffold_->setBody(list);
}

// Does not test busy_, as it asks nothing of the server; during a request it copies the link still
// held.
void GroupInviteLinkScreen::copy() {
    if (!link_) return;
    QApplication::clipboard()->setText(*link_);
    showSnack(this, AppLocalizations::of(this).text("tgmLinkCopiedToClipboard"));
}

void GroupInviteLinkScreen::revoke() {
    if (busy_ || !link_) return;
    tasks_.spawn(revoking());
}

// busy_ goes on only after a yes, so a declined question leaves the page as it was.
QCoro::Task<void> GroupInviteLinkScreen::revoking() {
    ConfirmOptions options;
    options.confirmKey = QStringLiteral("invite-link-revoke-confirm");
    options.destructive = true;
    options.detail = AppLocalizations::of(this).text("tgmAreYouSureYou");
    auto ask = tasks_.run(
        confirm(this, AppLocalizations::of(this).text("tgmRevoke"), AppLocalizations::of(this).text("tgmRevokeLink"), options));
    if (!co_await std::move(ask)) co_return;
    setBusy(true);
    try {
        auto renew = tasks_.run(uses_.telegramGroups->telegramRevokeLink(chatId_));
        const QString fresh = co_await std::move(renew);
        // The answer to revoking is the replacement link, so the page goes straight from the old
        // one to the new one. If the request fails, this line is not reached and the old link
        // stays shown.
        link_ = fresh;
        showSnack(this, AppLocalizations::of(this).text("tgmThePreviousInviteLink"));
    } catch (const ChatException& e) {
        showChatError(this, e);
    }
    setBusy(false);
    rebuild();
}

void GroupInviteLinkScreen::closeLink() {
    if (busy_ || !link_) return;
    tasks_.spawn(closing());
}

// Follows the same steps as revoking, but the request goes to ownGroups and leaves no link behind.
QCoro::Task<void> GroupInviteLinkScreen::closing() {
    ConfirmOptions options;
    options.confirmKey = QStringLiteral("invite-link-close-confirm");
    options.destructive = true;
    options.detail = AppLocalizations::of(this).text("tgmTheGroupWillBe");
    auto ask = tasks_.run(
        confirm(this, AppLocalizations::of(this).text("tgmClose"), AppLocalizations::of(this).text("tgmCloseLink"), options));
    if (!co_await std::move(ask)) co_return;
    setBusy(true);
    try {
        auto close = tasks_.run(uses_.ownGroups->closeGroupLink(chatId_));
        co_await std::move(close);
        // Reset only once the request has succeeded. The rebuild below then shows the note, and
        // the copy, revoke and close rows are gone with the link.
        link_.reset();
        showSnack(this, AppLocalizations::of(this).text("tgmTheLinkIsClosed"));
    } catch (const ChatException& e) {
        showChatError(this, e);
    }
    setBusy(false);
    rebuild();
}

GroupInviteLinkScreen::Uses groupInviteLinkUses(ProviderContainer& container) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    // Filled by position: the telegramGroups reference comes first, then ownGroups, so the order
    // must match the fields of Uses.
    return {groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups),
            groupRef<OwnGroupOps>(service, &ChatService::ownGroups)};
}

// Creates the screen without a parent and hands it to the page stack around from, or to
// openSection when there is none. Back pops the page in either case.
void openGroupInviteLink(QWidget* from, ProviderContainer& container, const QString& chatId) {
    auto* screen = new GroupInviteLinkScreen(groupInviteLinkUses(container), chatId);
    QObject::connect(screen, &GroupInviteLinkScreen::backRequested, screen,
                     [screen] { PageStack::popPageOf(screen); });
    if (PageStack* stack = PageStack::of(from)) {
        stack->push(screen, QStringLiteral("group-invite-link"), chatId);
        return;
    }
    // The builder ignores the parent it is offered and returns the screen made above, whose back
    // signal is already connected.
    openSection(from, container, [screen](QWidget*) -> QWidget* { return screen; });
}

} // namespace tolm
