/*
 * Shows and manages the invite link of one chat. The block starts at zero height; on its first
 * show it asks who owns the chat, then for the link, and rebuilds its whole column from link_,
 * own_ and busy_ whenever these settle. Copying and sharing work on link_ as it stands, while
 * revoking and closing confirm first, raise busy_, send their request through runManage and change
 * link_ only when that reports success. The coroutines run in tasks_, which the destructor
 * cancels. The page class puts the block into a scaffold and handles going back.
 */
#include "features/telegram_manage/telegram_link_screen.h"

#include "base/registry/registry.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/own_group_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/ops/timeline_ops.h"
#include "data/providers.h"
#include "data/telegram/telegram_chat_info.h"
#include "features/telegram_manage/run_manage.h"
#include "features/input/forward_box.h"
#include "features/input/forward_picking.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/glyphs.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/row_glyph.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QVBoxLayout>

namespace tolm {

namespace {

// Handed to RowGlyph as a function, so the colour comes from the theme it is called with and is
// not fixed when the row is built.
QColor linkIconTint(const Theme& theme) { return theme.colors.textSecondary; }
QColor linkDangerTint(const Theme& theme) { return theme.colors.danger; }

} // namespace

// For display only: copy() and sharing() use the stored link. A link of 20 characters that starts
// with the scheme shows its last 12; one without it comes back unchanged.
QString telegramShownLink(const QString& link) {
    const qsizetype at = link.indexOf(QLatin1String("https://"));
    if (at < 0) return link;
    QString shown = link;
    shown.remove(at, 8);
    return shown;
}

// The forward box callback holds the container by reference, so the container has to outlive these
// uses and the block they are moved into.
TelegramInviteLink::Uses telegramInviteLinkUses(ProviderContainer& container) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    TelegramInviteLink::Uses uses;
    uses.chatList = groupRef<ChatListOps>(service, &ChatService::chatList);
    uses.timeline = groupRef<TimelineOps>(service, &ChatService::timeline);
    uses.telegramGroups = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
    uses.ownGroups = groupRef<OwnGroupOps>(service, &ChatService::ownGroups);
    uses.manage = manageUses(container);
    uses.forwardBox = [&container](QWidget* over) { return showForwardBox(over, forwardBoxUsesOf(container), true); };
    return uses;
}

TelegramInviteLink::TelegramInviteLink(Uses uses, QString chatId, bool channel, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)), channel_(channel) {
    setObjectName(QStringLiteral("tg-link"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // Without a forward box pickTargets stays empty, and share() then does nothing until a caller
    // sets one.
    if (uses_.forwardBox) pickTargets = [this]() { return uses_.forwardBox(this); };
    rebuild();
}

// The flag goes up before the cancel, so a coroutine that the cancel resumes would stop at its
// gone_ check.
TelegramInviteLink::~TelegramInviteLink() {
    gone_ = true;
    tasks_.cancel();
}

// Show events come again each time the page returns to view; started_ keeps the load to the first
// one.
void TelegramInviteLink::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    tasks_.spawn(loading());
}

// Ownership is asked before the link, so the first build with rows already knows whether the close
// row belongs to it.
QCoro::Task<void> TelegramInviteLink::loading() {
    try {
        auto asking = tasks_.run(uses_.telegramGroups->telegramChatInfo(chatId_, std::nullopt));
        std::optional<TelegramChatInfo> info = co_await std::move(asking);
        own_ = info && info->own;
    } catch (const ChatException&) {
        // Only the close row depends on it: a Telegram chat has none.
    }
    try {
        auto fetching = tasks_.run(uses_.telegramGroups->telegramChatLink(chatId_));
        std::optional<QString> link = co_await std::move(fetching);
        // An absent link is an answer, not a failure: the chat is switched to unmanaged and the
        // block keeps its zero height. Failures arrive as exceptions below.
        if (!link) {
            if (uses_.manage.switchOff) uses_.manage.switchOff(chatId_);
            co_return;
        }
        link_ = std::move(link);
    } catch (const ChatException& e) {
        showManageError(this, uses_.manage, chatId_, e);
        co_return;
    }
    rebuild();
}

// Builds the column anew from the current state. Old widgets are hidden at once, since deleteLater
// keeps them alive until control is back in the event loop, which also spares a row whose own
// handler led here. The layout item belongs to the caller after takeAt, hence the delete.
void TelegramInviteLink::rebuild() {
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (!link_) {
        setFixedHeight(0);
        return;
    }
    // setFixedHeight(0) had set both the minimum and the maximum; unless both are lifted, a link
    // that arrives later stays squeezed to nothing.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    column_->addWidget(new SectionHeader(l10n.text("tgmInviteLink")));
    auto* card = new SectionCard(21);
    column_->addWidget(card);
    auto* value = card->add(new InfoRow(telegramShownLink(*link_)));
    value->setObjectName(QStringLiteral("tg-link-value"));
    value->setMaxLines(1);
    value->setOnTap([this] { copy(); });
    struct Action {
        const char* key;
        const char* title;  // message key
        Glyph glyph;
        bool danger;
        // A member pointer per entry lets one loop wire rows that call different methods.
        void (TelegramInviteLink::*run)();
    };
    std::vector<Action> actions = {
        {"tg-link-copy", "tgmCopyLink", Glyph::content_copy, false, &TelegramInviteLink::copy},
        {"tg-link-share", "tgmShareLink", Glyph::share, false, &TelegramInviteLink::share},
        {"tg-link-revoke", "tgmRevokeLink", Glyph::link, true, &TelegramInviteLink::revoke},
    };
    if (own_)
        actions.push_back(
            {"own-link-close", "tgmCloseLink", Glyph::lock, true, &TelegramInviteLink::closeLink});
    for (const Action& a : actions) {
        auto* row = card->add(new SettingsRow(l10n.text(a.title)));
        row->setObjectName(QLatin1String(a.key));
        row->setLeading(new RowGlyph(a.glyph, a.danger ? linkDangerTint : linkIconTint));
        // Just the destructive rows are disabled during a request; copy and share go on with the
        // link still held.
        if (a.danger) {
            row->setTitleColor(theme.colors.danger);
            row->setEnabled(!busy_);
        }
        // Copied out of the entry because the tap comes long after the actions vector is gone.
        auto run = a.run;
        row->setOnTap([this, run] { (this->*run)(); });
    }
    column_->addWidget(new SectionNote(
        channel_ ? l10n.text("tgmLinkNoteChannel")
                 : l10n.text("tgmLinkNoteGroup")));
}

void TelegramInviteLink::copy() {
    if (!link_) return;
    QApplication::clipboard()->setText(*link_);
    manageBulletin(this, AppLocalizations::of(this).text("tgmLinkCopied"));
}

void TelegramInviteLink::share() {
    if (!link_ || !pickTargets) return;
    tasks_.spawn(sharing());
}

// Picks first, then sends to the targets one after another, the comment before the link: three
// chats and a comment make six messages. A send that throws ends the loop, so chats already served
// keep their messages and later ones get none.
QCoro::Task<void> TelegramInviteLink::sharing() {
    auto picking = tasks_.run(pickTargets());
    std::optional<ForwardChoice> choice = co_await std::move(picking);
    // link_ is looked at again because the link may have been closed while the picker was open.
    if (!choice || gone_ || !link_) co_return;
    const QString link = *link_;
    const QString comment = choice->comment.trimmed();
    std::vector<QString> targets;
    // A pick without a chat becomes an empty id, which the action below turns into the saved
    // messages.
    for (const ChatSummaryPtr& chat : choice->chats) targets.push_back(chat ? chat->id : QString());
    GroupRef<ChatListOps> chatList = uses_.chatList;
    GroupRef<TimelineOps> timeline = uses_.timeline;
    // The action captures copies and not this, so it sends the link as it was at the pick even if
    // link_ changes meanwhile.
    auto action = [chatList, timeline, targets, comment, link]() -> QCoro::Task<void> {
        for (const QString& target : targets) {
            QString chat = target;
            if (chat.isEmpty()) {
                auto saved = chatList->openSavedMessages();
                chat = co_await std::move(saved);
            }
            if (!comment.isEmpty()) {
                auto sendingComment = timeline->sendText(chat, comment);
                co_await std::move(sendingComment);
            }
            auto sendingLink = timeline->sendText(chat, link);
            co_await std::move(sendingLink);
        }
    };
    auto running = tasks_.run(runManage(this, uses_.manage, chatId_, std::move(action)));
    co_await std::move(running);
}

void TelegramInviteLink::revoke() {
    if (busy_ || !link_) return;
    tasks_.spawn(revoking());
}

QCoro::Task<void> TelegramInviteLink::revoking() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    ConfirmOptions options;
    options.confirmKey = QStringLiteral("tg-link-revoke-confirm");
    options.destructive = true;
    options.detail = l10n.text("tgmAreYouSureYou");
    auto asking = tasks_.run(confirm(this, l10n.text("tgmRevoke"),
                                     l10n.text("tgmRevokeLink"), options));
    if (!co_await std::move(asking) || gone_) co_return;
    // Busy starts after the confirmation, so a dismissed dialog leaves the rows untouched. The
    // rebuild is what shows the disabled state.
    busy_ = true;
    rebuild();
    // Shared between this coroutine and the action, so the action can store the new link without
    // pointing into this frame.
    auto fresh = std::make_shared<QString>();
    GroupRef<TelegramGroupOps> groups = uses_.telegramGroups;
    const QString chatId = chatId_;
    auto action = [groups, chatId, fresh]() -> QCoro::Task<void> {
        auto renewing = groups->telegramRevokeLink(chatId);
        *fresh = co_await std::move(renewing);
    };
    auto running = tasks_.run(runManage(this, uses_.manage, chatId_, std::move(action)));
    const bool done = co_await std::move(running);
    // Busy ends on success and failure alike, but link_ changes on success alone: after a failure
    // fresh is still an empty string, and the old link must stay on show.
    busy_ = false;
    if (done) link_ = *fresh;
    rebuild();
    if (done)
        manageBulletin(this, l10n.text("tgmThePreviousInviteLink"));
}

void TelegramInviteLink::closeLink() {
    if (busy_ || !link_ || !own_) return;
    tasks_.spawn(closing());
}

// Follows the same steps as revoking(), but success clears link_, which makes rebuild() collapse
// the block to zero height. On failure the rebuild brings the rows back enabled.
QCoro::Task<void> TelegramInviteLink::closing() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    ConfirmOptions options;
    options.confirmKey = QStringLiteral("own-link-close-confirm");
    options.destructive = true;
    options.detail = l10n.text("tgmTheGroupWillBe");
    auto asking = tasks_.run(confirm(this, l10n.text("tgmClose"),
                                     l10n.text("tgmCloseLink"), options));
    if (!co_await std::move(asking) || gone_) co_return;
    busy_ = true;
    rebuild();
    GroupRef<OwnGroupOps> ownGroups = uses_.ownGroups;
    const QString chatId = chatId_;
    auto action = [ownGroups, chatId]() -> QCoro::Task<void> {
        auto closingLink = ownGroups->closeGroupLink(chatId);
        co_await std::move(closingLink);
    };
    auto running = tasks_.run(runManage(this, uses_.manage, chatId_, std::move(action)));
    const bool done = co_await std::move(running);
    busy_ = false;
    if (done) link_.reset();
    rebuild();
    if (!done) co_return;
    manageBulletin(this, l10n.text("tgmTheLinkIsClosed"));
    // The page the block is on goes; a page that is the stack's first stays.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* screen = qobject_cast<TelegramInviteLinkScreen*>(up)) {
            PageStack::popPageOf(screen);
            break;
        }
}

TelegramInviteLinkScreen::TelegramInviteLinkScreen(TelegramInviteLink::Uses uses, QString chatId, bool channel,
                                                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("tg-link-screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(
        AppLocalizations::of(this).text("tgmInviteLink"), this);
    // The page first tries to pop itself; when popPageOf refuses, the signal passes the wish on to
    // whoever embeds the page.
    connect(scaffold_, &GroupedScaffold::backRequested, this, [this] {
        if (!PageStack::popPageOf(this)) Q_EMIT backRequested();
    });
    column->addWidget(scaffold_);
    auto* list = new GroupedList;
    block_ = list->add(new TelegramInviteLink(std::move(uses), std::move(chatId), channel));
    scaffold_->setBody(list);
}

} // namespace tolm
