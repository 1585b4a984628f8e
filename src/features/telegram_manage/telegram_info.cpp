/*
 * Keeps one cached request per chat for its information and one for its administrators, and
 * derives from the first what a management screen may use. The derived provider joins that
 * information with the set of chats whose management is off; the read and watch functions go
 * through it. Refreshing invalidates the two caches, so a new answer flows on to the derived
 * value. Closing an unmanaged screen follows the set alone.
 */
#include "features/telegram_manage/telegram_info.h"

#include "data/chat_service_core.h"
#include "data/ops/telegram_group_ops.h"
#include "data/providers.h"
#include "features/telegram_manage/manage_off.h"
#include "widgets/chat_pane.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace tolm {
namespace {

// A chat has at most a few dozen admins; one page holds them.
constexpr int kAdminsPage = 200;

// Both arguments are taken by value because the coroutine outlives the provider function that
// starts it; its frame then owns the service and the id for the whole wait.
QCoro::Task<std::optional<TelegramChatInfo>> askInfo(std::shared_ptr<ChatService> service, QString chatId) {
    auto asking = service->telegramGroups().telegramChatInfo(chatId, std::nullopt);
    std::optional<TelegramChatInfo> info = co_await std::move(asking);
    co_return info;
}

QCoro::Task<std::vector<TelegramMember>> askAdmins(std::shared_ptr<ChatService> service, QString chatId) {
    auto asking = service->telegramGroups().telegramChatMembers(chatId, kAdminsPage, TelegramMemberFilter::admins, 0,
                                                                std::nullopt, std::nullopt);
    std::optional<TelegramMembers> page = co_await std::move(asking);
    // An absent page reads as an empty list, so callers cannot tell a chat without an answer from
    // one without administrators.
    co_return page ? page->members : std::vector<TelegramMember>{};
}

// Holds a subscription for as long as its parent widget lives.
class HeldSubscription final : public QObject {
public:
    HeldSubscription(QObject* parent, Subscription subscription)
        : QObject(parent), subscription_(std::move(subscription)) {}

private:
    Subscription subscription_;
};

} // namespace

const FutureFamily<std::optional<TelegramChatInfo>, QString> telegramChatInfoProvider(
    QStringLiteral("telegramChatInfoProvider"),
    [](Ref& ref, const QString& chatId) -> QCoro::Task<std::optional<TelegramChatInfo>> {
        // ref is used only before the request starts: this lambda is a plain function that returns
        // the task, so nothing touches ref after a wait.
        watchLogin(ref);
        return askInfo(ref.watch(chatServiceProvider), chatId);
    },
    Lifetime::autoDispose);

const FutureFamily<std::vector<TelegramMember>, QString> telegramAdminsProvider(
    QStringLiteral("telegramAdminsProvider"),
    [](Ref& ref, const QString& chatId) -> QCoro::Task<std::vector<TelegramMember>> {
        watchLogin(ref);
        return askAdmins(ref.watch(chatServiceProvider), chatId);
    },
    Lifetime::autoDispose);

void refreshTelegramInfo(ProviderContainer& container, const QString& chatId) {
    // The families make an instance on first use; that alone asks nothing.
    const auto& info = telegramChatInfoProvider(chatId);
    if (container.exists(info)) container.invalidate(info);
    const auto& admins = telegramAdminsProvider(chatId);
    if (container.exists(admins)) container.invalidate(admins);
}

const ProviderFamily<std::optional<TelegramChatInfo>, QString> managedTelegramInfoProvider(
    QStringLiteral("managedTelegramInfoProvider"),
    [](Ref& ref, const QString& chatId) -> std::optional<TelegramChatInfo> {
        const std::set<QString> off = ref.watch(telegramManageOffProvider);
        if (off.count(chatId)) return std::nullopt;
        const AsyncValue<std::optional<TelegramChatInfo>> info = ref.watch(telegramChatInfoProvider(chatId));
        // Three gates: a value has arrived, it holds information, and that information allows
        // managing. The order matters, since each test relies on the one before it.
        if (!info.value() || !*info.value() || !(*info.value())->manage) return std::nullopt;
        return **info.value();
    },
    Lifetime::autoDispose);

std::optional<TelegramChatInfo> managedTelegramInfo(ProviderContainer& container, const QString& chatId) {
    return container.read(managedTelegramInfoProvider(chatId));
}

Subscription watchManagedTelegramInfo(ProviderContainer& container, const QString& chatId,
                                      std::function<void(const std::optional<TelegramChatInfo>&)> onChange,
                                      bool now) {
    return container.listen(managedTelegramInfoProvider(chatId), std::move(onChange), now);
}

void closeWhenUnmanaged(QWidget* screen, ProviderContainer& container, const QString& chatId) {
    closeWhenUnmanaged(screen, watched(container, telegramManageOffProvider), chatId);
}

void closeWhenUnmanaged(QWidget* screen, const Watched<std::set<QString>>& manageOff, const QString& chatId) {
    if (!screen || !manageOff) return;
    // Seeded with the current set, so a chat already in it counts as known: with {A} now, a change
    // to {A, B} closes B's screen and leaves A's open.
    auto previous = std::make_shared<std::optional<std::set<QString>>>(manageOff());
    QPointer<QWidget> shown(screen);
    Subscription listening = manageOff.listen([previous, shown, chatId](const std::set<QString>& next) {
        // Read before previous is replaced, or the chat would always look known and no page would
        // close.
        const bool was = *previous && (*previous)->count(chatId) > 0;
        *previous = next;
        if (was || !next.count(chatId) || !shown) return;
        PageStack::popPageOf(shown);
    });
    // Parented to the screen, which deletes it as a QObject child and so ends the subscription.
    new HeldSubscription(screen, std::move(listening));
}

} // namespace tolm
