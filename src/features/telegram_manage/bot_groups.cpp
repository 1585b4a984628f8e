/*
 * Lets the user add a Telegram bot to one of their chats, with a picker page and two coroutines.
 * addBotToGroup keeps the order of steps: choose a chat, look at the invite right, ask, send the
 * request, tell the result. It reaches the screen only through the callbacks in AddBotUses.
 * addBotToGroupFrom fills those from the container and a widget, and turns the picker's onPick and
 * onBack into one awaited chat. The callbacks hold the widget through a QPointer, so they do
 * nothing on screen once it is gone.
 */
#include "features/telegram_manage/bot_groups.h"

#include "base/completion.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/providers.h"
#include "features/telegram_manage/run_manage.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/chat_text.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace tolm {

std::vector<ChatSummaryPtr> botGroupChoices(const std::vector<ChatSummaryPtr>& rows,
                                            const std::optional<QString>& account) {
    std::vector<ChatSummaryPtr> out;
    for (const ChatSummaryPtr& chat : rows) {
        // Null entries are tested first, because the rest of the condition reads through the
        // pointer.
        if (!chat || chat->network != ChatNetwork::telegram || chat->isDirect || chat->forumId || chat->isSaved ||
            chat->isTelegramSaved)
            continue;
        // With no account the chats of every login pass. With account "a", chats received by "a"
        // and "b" leave just the first.
        if (account && chat->receiver != account) continue;
        out.push_back(chat);
    }
    return out;
}

// Builds the page once from the given chats; a later change of the chat list does not reach it.
// The page never closes itself: a tap only calls onPick or onBack, and whoever set them takes the
// page away.
BotGroupPicker::BotGroupPicker(std::vector<ChatSummaryPtr> chats, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("bot-group-picker"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new GroupedScaffold(l10n.text("botSelectGroup"), this);
    scaffold->setCanGoBack(true);
    connect(scaffold, &GroupedScaffold::backRequested, this, [this] {
        // Looked up at the tap and not at construction, since the owner assigns the callbacks
        // after the constructor has run.
        if (onBack) onBack();
    });
    if (chats.empty()) {
        auto* none = new QLabel(l10n.text("botNoGroups"), scaffold);
        none->setObjectName(QStringLiteral("bot-no-groups"));
        none->setAlignment(Qt::AlignCenter);
        none->setWordWrap(true);
        scaffold->setBody(none);
    } else {
        auto* list = new GroupedList(scaffold);
        list->setObjectName(QStringLiteral("bot-groups"));
        auto* card = list->add(new SectionCard(21.0, list->content()));
        for (const ChatSummaryPtr& chat : chats) {
            auto* row = card->add(new SettingsRow(chat->title, std::nullopt, card));
            row->setObjectName(QStringLiteral("bot-group-") + chat->id);
            // The pointer is captured by value: the loop's reference and the chats parameter are
            // gone by the time a row is tapped.
            row->setOnTap([this, chat] {
                if (onPick) onPick(chat);
            });
        }
        scaffold->setBody(list);
    }
    column->addWidget(scaffold);
}

// The parameters are taken by value so that the coroutine frame owns them across its waits. Each
// early return ends the flow before anything is sent, up to telegramAddMembers.
QCoro::Task<void> addBotToGroup(AddBotUses uses, TelegramBotInfo bot, QString label) {
    // Nothing here asks when the bot cannot join or has no name to be added by.
    if (!bot.groups || bot.username.isEmpty()) {
        if (uses.cantJoin) uses.cantJoin();
        co_return;
    }
    if (!uses.pick || !uses.groups) co_return;
    auto picking = uses.pick();
    const ChatSummaryPtr chat = co_await std::move(picking);
    if (!chat) co_return;
    // An empty label with the user name "helper_bot" becomes "@helper_bot"; the question and the
    // result then use the same name.
    if (label.isEmpty()) label = QLatin1Char('@') + bot.username;
    const QString chatTitle = uses.titleOf ? uses.titleOf(*chat) : chat->title;
    try {
        auto info = uses.groups->telegramChatInfo(chat->id, chat->receiver);
        const std::optional<TelegramChatInfo> known = co_await std::move(info);
        // Only a known lack of the invite right stops here. When no info came back, the flow goes
        // on and the request itself decides.
        if (known && !known->can.invite) {
            if (uses.refused) uses.refused(ChatError::telegramNoRight);
            co_return;
        }
        // Stays false when there is no confirm callback, so no bot is added without a yes.
        bool yes = false;
        if (uses.confirm) {
            auto asking = uses.confirm(label, chatTitle);
            yes = co_await std::move(asking);
        }
        if (!yes) co_return;
        TelegramPeerRef peer;
        peer.username = bot.username;
        std::vector<TelegramPeerRef> peers{peer};
        auto adding = uses.groups->telegramAddMembers(chat->id, peers, chat->receiver);
        const std::vector<TelegramMissed> missed = co_await std::move(adding);
        // The request can return normally and still list peers that were not added. One peer was
        // sent, so a filled list means the bot is not in the chat.
        if (!missed.empty()) {
            if (uses.refused) uses.refused(ChatError::telegramRefused);
            co_return;
        }
        if (uses.added) uses.added(label, chatTitle);
    } catch (const ChatException& e) {
        // A missing route ends in silence. Exceptions of other types than ChatException pass on to
        // the caller.
        if (e.error() != ChatError::telegramNoRoute && uses.failed) uses.failed(e);
    }
}

QCoro::Task<void> addBotToGroupFrom(QWidget* from, ProviderContainer& container, std::optional<QString> account,
                        TelegramBotInfo bot, QString label) {
    std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    QPointer<QWidget> screen = from;
    AddBotUses uses;
    uses.groups = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
    GroupRef<ChatListOps> chatList = groupRef<ChatListOps>(service, &ChatService::chatList);
    // This lambda is a coroutine whose captures live in the closure, not in its frame. They last
    // through the wait because addBotToGroup keeps uses in its own frame. The container is held by
    // reference and must outlive the flow.
    uses.pick = [screen, chatList, account, &container]() -> QCoro::Task<ChatSummaryPtr> {
        if (!screen) co_return ChatSummaryPtr();
        std::vector<ChatSummaryPtr> rows;
        // Takes the list as it stands now, without waiting for one. With no feed or no value yet,
        // rows stays empty and the picker shows its "no groups" text.
        if (chatList.offered(ChatGroup::chatList))
            if (const std::shared_ptr<ChatRowsFeed> feed = chatList->watchChats(); feed && feed->value())
                rows = *feed->value();
        Completion<ChatSummaryPtr> chosen;
        QPointer<BotGroupPicker> shown;
        openSection(screen, container, [&shown, &chosen, rows, account](QWidget* parent) -> QWidget* {
            auto* picker = new BotGroupPicker(botGroupChoices(rows, account), parent);
            Completion<ChatSummaryPtr> done = chosen;
            picker->onPick = [picker, done](const ChatSummaryPtr& chat) mutable {
                // The answer is given before the page is popped, because destroying the picker
                // completes with null and must not get in first.
                done.complete(chat);
                if (!PageStack::popPageOf(picker)) picker->hide();
            };
            picker->onBack = [picker, done]() mutable {
                done.complete(nullptr);
                if (!PageStack::popPageOf(picker)) picker->hide();
            };
            // Ends the wait when the page goes away without a choice; otherwise the coroutine
            // would stay suspended. It also runs after a pick, so the first completion has to be
            // the one that counts.
            QObject::connect(picker, &QObject::destroyed, [done]() mutable { done.complete(nullptr); });
            shown = picker;
            return picker;
        });
        auto waiting = chosen.wait();
        ChatSummaryPtr chat = co_await std::move(waiting);
        // A choice made for a screen that has since gone is dropped, and the null ends
        // addBotToGroup.
        if (!screen) chat.reset();
        co_return chat;
    };
    uses.confirm = [screen](QString name, QString chatTitle) -> QCoro::Task<bool> {
        if (!screen) co_return false;
        const AppLocalizations l10n = AppLocalizations::of(screen);
        QString text = l10n.text("botAddAsk");
        text.replace(QStringLiteral("{bot}"), name).replace(QStringLiteral("{chat}"), chatTitle);
        ConfirmOptions options;
        options.confirmKey = QStringLiteral("bot-add-confirm");
        options.detail = text;
        auto asking = confirm(screen, l10n.text("botAdd"), l10n.text("botAddTitle"), options);
        const bool yes = co_await std::move(asking);
        // A yes counts only while the screen still exists.
        co_return yes && screen;
    };
    // What is said replaces the snack showing, as every management result does.
    uses.cantJoin = [screen] {
        if (screen) manageBulletin(screen, AppLocalizations::of(screen).text("botCantJoinGroups"));
    };
    uses.added = [screen](QString name, QString chatTitle) {
        if (!screen) return;
        QString done = AppLocalizations::of(screen).text("botAddedTo");
        done.replace(QStringLiteral("{bot}"), name).replace(QStringLiteral("{chat}"), chatTitle);
        manageBulletin(screen, done);
    };
    uses.titleOf = [screen](const ChatSummary& chat) {
        return screen ? tolm::chatTitle(AppLocalizations::of(screen), chat) : chat.title;
    };
    uses.refused = [screen](ChatError kind) {
        if (screen) showChatError(screen, kind);
    };
    uses.failed = [screen](const ChatException& e) {
        // In the management's words; a missing route never comes here.
        if (screen) showManageError(screen, ManageUses{}, QString(), e);
    };
    auto adding = addBotToGroup(std::move(uses), std::move(bot), std::move(label));
    co_await std::move(adding);
}

} // namespace tolm
