/*
 * Runs two flows on forum topics: making one by name, and renaming, closing or reopening one from
 * a menu. Both are coroutines that ask through the functions in TopicAsking, send the request
 * through the chat service and report with a bulletin or an error. Since the page may go away
 * during a wait, they hold it in a QPointer and test it before using it again. Creating also
 * watches the chat list, as the new room is opened only once it is listed.
 */
#include "features/telegram_manage/forum_topics.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/registry/registry.h"
#include "data/bridges/bridge_errors.h"
#include "data/chat_feeds.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/providers.h"
#include "data/telegram/telegram_chat_info.h"
#include "features/telegram_manage/run_manage.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/popup_menu.h"
#include "widgets/texts/chat_text.h"

#include <QPointer>

#include <memory>

namespace tolm {

namespace {

// A list that has not arrived yet counts as not holding the chat.
bool holdsChat(const std::optional<ChatRows>& rows, const QString& id) {
    if (!rows) return false;
    for (const ChatSummaryPtr& c : *rows)
        if (c && c->id == id) return true;
    return false;
}

// Keys without a case of their own get the lock, which is right for "topic-close". A new menu
// entry needs a case here to show another glyph.
Glyph topicGlyph(const QString& key) {
    if (key == QLatin1String("topic-edit")) return Glyph::edit;
    if (key == QLatin1String("topic-reopen")) return Glyph::lock_open;
    return Glyph::lock;
}

// A new topic starts with an empty field, a rename with the current title.
PromptOptions topicPrompt(bool russian, QString initial) {
    const AppLocalizations l10n = AppLocalizations::forRussian(russian);
    PromptOptions options;
    options.hint = l10n.text("forumWhatDoYouWant");
    options.initial = std::move(initial);
    options.maxLength = kTopicNameLimit;
    return options;
}

} // namespace

// Closed gives "topic-edit" and "topic-reopen"; open gives "topic-edit" and "topic-close".
// showTelegramTopicMenu and topicGlyph compare these keys as text, so all three must change
// together.
std::vector<TopicMenuEntry> telegramTopicMenuEntries(bool closed, bool russian) {
    const AppLocalizations l10n = AppLocalizations::forRussian(russian);
    std::vector<TopicMenuEntry> entries{{QStringLiteral("topic-edit"), l10n.text("forumEditTopic")}};
    if (closed)
        entries.push_back({QStringLiteral("topic-reopen"), l10n.text("forumReopenTopic")});
    else
        entries.push_back({QStringLiteral("topic-close"), l10n.text("forumCloseTopic")});
    return entries;
}

TopicAsking defaultTopicAsking() {
    TopicAsking asking;
    asking.prompt = [](QWidget* parent, QString title, PromptOptions options) {
        return promptText(parent, std::move(title), std::move(options));
    };
    asking.menu = [](QWidget* parent, const std::vector<TopicMenuEntry>& entries,
                     QPoint at) -> std::optional<QString> {
        PopupMenuFrame menu(parent);
        menu.setObjectName(QStringLiteral("topic-menu"));
        std::optional<QString> chosen;
        for (const TopicMenuEntry& entry : entries) {
            PopupMenuRow* row = menu.addRow(entry.key, topicGlyph(entry.key), entry.text);
            // The references to menu and chosen hold because clicks arrive while exec runs, before
            // this function returns. The key is copied, and a dismissed menu leaves chosen empty.
            QObject::connect(row, &QPushButton::clicked, &menu, [&menu, &chosen, key = entry.key] {
                chosen = key;
                menu.accept();
            });
        }
        menu.placeAt(QRect(at, QSize(1, 1)));
        // Blocks in a nested event loop. The page can be destroyed meanwhile, which is why the
        // caller tests it again afterwards.
        menu.exec();
        return chosen;
    };
    return asking;
}

QCoro::Task<void> createTelegramTopic(QWidget* context, ProviderContainer& container, QString chatId,
                                      TopicAsking asking) {
    QPointer<QWidget> page = context;
    const bool russian = AppLocalizations::of(context).isRussian();
    const AppLocalizations l10n = AppLocalizations::of(context);
    auto prompting = asking.prompt(context, l10n.text("forumNewTopic"), topicPrompt(russian, {}));
    const std::optional<QString> answer = co_await std::move(prompting);
    // A dismissed prompt ends here, and a name of nothing but spaces two lines below; neither
    // sends a request.
    if (!answer || !page) co_return;
    const QString name = answer->trimmed();
    if (name.isEmpty()) co_return;
    std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    // The action returns nothing, so the new topic's id comes back through this shared slot, which
    // the action and this coroutine both own.
    auto room = std::make_shared<std::optional<QString>>();
    auto action = [service, chatId, name, room]() -> QCoro::Task<void> {
        auto creating = service->telegramGroups().telegramCreateTopic(chatId, name);
        *room = co_await std::move(creating);
    };
    auto running = runManage(page, manageUses(container), chatId, std::move(action));
    const bool done = co_await std::move(running);
    if (!done || !page) co_return;
    if (*room) {
        const QString topicId = **room;
        std::shared_ptr<ChatRowsFeed> feed = service->chatList().watchChats();
        // The room may have reached the list while the request ran; then there is no need to wait
        // for a change.
        bool listed = feed && holdsChat(feed->value(), topicId);
        if (!listed && feed) {
            // The first list that holds the room ends the wait, or the timer does.
            Completion<bool> arrived;
            Subscription watch = feed->listen([arrived, topicId](const ChatRows& rows) mutable {
                if (holdsChat(rows, topicId)) arrived.complete(true);
            });
            // The timer and the list watcher complete the same Completion. A room listed after 3 s
            // gives true and is opened; after 10 s without it the timer gives false and the
            // bulletin is shown instead.
            std::shared_ptr<Clock> clock = container.read(clockProvider);
            std::unique_ptr<TimerHandle> timer =
                clock->startTimer(kTopicRoomWait, [arrived]() mutable { arrived.complete(false); });
            auto waiting = arrived.wait();
            listed = co_await std::move(waiting);
            // The watcher and the timer are both dropped before the page test, so neither stays
            // active whichever way the flow goes on.
            watch = Subscription();
            timer.reset();
            if (!page) co_return;
        }
        if (listed) {
            openChat(page, container, topicId, name);
            co_return;
        }
    }
    // Reached after a successful request when there is no room id, no feed, or the wait ran out.
    manageBulletin(page, l10n.text("forumTheTopicWillAppear"));
}

QCoro::Task<void> showTelegramTopicMenu(QWidget* context, ProviderContainer& container, QPoint position,
                                        QString chatId, ChatSummaryPtr topic, TopicAsking asking) {
    if (!context || !topic) co_return;
    QPointer<QWidget> page = context;
    const bool russian = AppLocalizations::of(context).isRussian();
    const AppLocalizations l10n = AppLocalizations::of(context);
    std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    // Stays false when the read fails or brings no topic details, so the menu then offers closing.
    bool closed = false;
    try {
        auto reading = service->telegramGroups().telegramChatInfo(topic->id, topic->receiver);
        const std::optional<TelegramChatInfo> info = co_await std::move(reading);
        closed = info && info->topic && info->topic->closed;
    } catch (const ChatException&) {
        // Unknown: offered as open.
    }
    if (!page) co_return;
    const std::optional<QString> chosen = asking.menu(page, telegramTopicMenuEntries(closed, russian), position);
    if (!chosen || !page) co_return;
    if (*chosen == QLatin1String("topic-edit")) {
        // The shown title fills the prompt and is also what the answer is compared with, so
        // confirming it unchanged sends nothing.
        const QString current = chatTitle(AppLocalizations::of(page), *topic);
        auto prompting = asking.prompt(page, l10n.text("forumEditTopic"),
                                       topicPrompt(russian, current));
        const std::optional<QString> answer = co_await std::move(prompting);
        if (!answer || !page) co_return;
        const QString title = answer->trimmed();
        if (title.isEmpty() || title == current) co_return;
        const QString roomId = topic->id;
        const std::optional<QString> account = topic->receiver;
        auto action = [service, roomId, account, title]() -> QCoro::Task<void> {
            // An empty optional leaves that property out of the edit: a rename passes no closed
            // state, and the state change further down passes no title.
            auto editing = service->telegramGroups().telegramEditTopic(roomId, account, std::nullopt, title);
            co_await std::move(editing);
        };
        auto running = runManage(page, manageUses(container), chatId, std::move(action));
        co_await std::move(running);
        co_return;
    }
    // "topic-edit" has returned above, so what is not "topic-close" here is a reopen: closing
    // sends true, reopening false.
    const bool closing = *chosen == QLatin1String("topic-close");
    // Sent directly and not through runManage, so that TOPIC_NOT_MODIFIED can be told apart before
    // an error is shown. The TelegramRefusal handler must stand ahead of the broader ChatException
    // one, or the code would never be looked at.
    try {
        auto editing = service->telegramGroups().telegramEditTopic(topic->id, topic->receiver, closing, std::nullopt);
        co_await std::move(editing);
    } catch (const TelegramRefusal& refusal) {
        // Already in that state on the server: nothing to tell.
        if (refusal.code() == QLatin1String("TOPIC_NOT_MODIFIED")) co_return;
        if (page) showManageError(page, manageUses(container), chatId, refusal);
        co_return;
    } catch (const ChatException& e) {
        if (page) showManageError(page, manageUses(container), chatId, e);
        co_return;
    }
    if (!page) co_return;
    manageBulletin(page, AppLocalizations::of(page).text(closing ? "forumTopicClosed" : "forumTopicReopened"));
}

} // namespace tolm
