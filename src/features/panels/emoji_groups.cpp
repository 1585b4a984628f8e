/*
 * Fetches the emoji groups through an asynchronous provider that runs again after a failed
 * request. Each run that asks hands askEmojiGroups a shared timer slot; a ChatException yields an
 * empty list and starts a timer there, which invalidates the provider. Without a fitting service
 * or a Telegram chat, the list is empty with no request and no timer.
 */
#include "features/panels/emoji_groups.h"

#include "base/clock.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/ops/network_login_ops.h"
#include "data/providers.h"
#include "data/telegram_chats.h"

#include <memory>

namespace tolm::panels {

namespace {

// The retry timer of one run of the provider; dropped with the run.
using RetrySlot = std::shared_ptr<std::unique_ptr<TimerHandle>>;

QCoro::Task<std::vector<EmojiGroup>> askEmojiGroups(std::shared_ptr<ChatService> service,
                                                    std::shared_ptr<Clock> clock, RetrySlot retry, Ref ref) {
    try {
        QCoro::Task<std::vector<EmojiGroup>> asking = service->networkLogins().telegramEmojiGroups();
        std::vector<EmojiGroup> groups = co_await std::move(asking);
        co_return groups;
    } catch (const ChatException&) {
        // None for now; asked again later unless the provider went first.
        if (clock && ref.mounted())
            *retry = clock->startTimer(std::chrono::duration_cast<std::chrono::milliseconds>(kEmojiGroupsRetry),
                                       [ref]() mutable {
                                           if (ref.mounted()) ref.invalidateSelf();
                                       });
    }
    co_return std::vector<EmojiGroup>{};
}

QCoro::Task<std::vector<EmojiGroup>> noEmojiGroups() { co_return std::vector<EmojiGroup>{}; }

} // namespace

const FutureProvider<std::vector<EmojiGroup>> emojiGroupsProvider(
    QStringLiteral("emojiGroupsProvider"), [](Ref& ref) -> QCoro::Task<std::vector<EmojiGroup>> {
        // No chat service: no groups.
        std::shared_ptr<ChatService> service = ref.watch(chatServiceOrNoneProvider);
        // The chat check comes last, so hasTelegramChatsProvider is watched only when the service
        // offers network logins.
        if (!service || !service->offers(ChatGroup::networkLogins) || !ref.watch(hasTelegramChatsProvider))
            return noEmojiGroups();
        std::shared_ptr<Clock> clock = ref.read(clockProvider);
        auto retry = std::make_shared<std::unique_ptr<TimerHandle>>();
        // The slot is shared because the task may fill it after this function has returned;
        // clearing it on disposal drops a retry still waiting.
        ref.onDispose([retry] { retry->reset(); });
        return askEmojiGroups(std::move(service), std::move(clock), retry, ref);
    });

} // namespace tolm::panels
