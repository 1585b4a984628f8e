/*
 * Reads, saves and edits one Telegram account's close friends, with a provider entry per account
 * as the cache between them. A load listens to that entry until it settles and turns the outcome
 * into a value or an exception. A save goes straight to the service and then invalidates the same
 * entry, so the next reader asks again.
 */
#include "features/stories/close_friends.h"

#include "base/completion.h"
#include "data/chat_exception.h"
#include "data/chat_service.h"
#include "data/ops/telegram_story_ops.h"
#include "data/providers.h"
#include "features/stories/story_privacy_sheet.h"
#include "widgets/dialogs.h"

namespace tolm {

namespace {

// The coroutine owns its service pointer, so the service lives until the answer is in. Without a
// service the load fails rather than giving an empty list, which would read as no close friends.
QCoro::Task<std::vector<StoryPerson>> askCloseFriends(std::shared_ptr<ChatService> service,
                                                      std::optional<QString> account) {
    if (!service) throw ChatException(ChatError::unknown, QStringLiteral("story: not signed in"));
    auto asking = service->telegramStories().telegramCloseFriends(std::move(account));
    std::vector<StoryPerson> people = co_await std::move(asking);
    co_return people;
}

} // namespace

const FutureFamily<std::vector<StoryPerson>, std::optional<QString>> closeFriendsProvider(
    QStringLiteral("closeFriendsProvider"),
    [](Ref& ref, const std::optional<QString>& account) {
        return askCloseFriends(ref.watch(chatServiceOrNoneProvider), account);
    },
    Lifetime::autoDispose);

QCoro::Task<std::vector<StoryPerson>> loadCloseFriends(ProviderContainer& container, std::optional<QString> account) {
    using Loaded = AsyncValue<std::vector<StoryPerson>>;
    Completion<std::vector<StoryPerson>> done;
    // Held while waiting: the entry stays alive until its answer is read.
    Subscription watch = container.listen<Loaded>(
        closeFriendsProvider(account),
        [done](const Loaded& value) mutable {
            // A loading state is passed over even if it carries a value or an error; the wait ends
            // at the first settled one.
            if (value.isLoading()) return;
            if (value.hasError()) done.fail(value.error());
            else if (value.value()) done.complete(*value.value());
        },
        true);
    auto waiting = done.wait();
    std::vector<StoryPerson> people = co_await std::move(waiting);
    co_return people;
}

QCoro::Task<std::vector<StoryPerson>> saveCloseFriendsOf(ProviderContainer& container,
                                                         std::shared_ptr<ChatService> service,
                                                         std::vector<std::int64_t> peers,
                                                         std::optional<QString> account) {
    if (!service) throw ChatException(ChatError::unknown, QStringLiteral("story: not signed in"));
    auto saving = service->telegramStories().telegramSetCloseFriends(std::move(peers), account);
    std::vector<StoryPerson> held = co_await std::move(saving);
    // Reached only when the save succeeded: a throw above leaves the cached list alone. It still
    // needs account, so that is copied into the call above and not moved.
    container.invalidate(closeFriendsProvider(account));
    co_return held;
}

QCoro::Task<void> editCloseFriends(QWidget* from, std::optional<QString> account) {
    StoryPrivacySheet::Options options;
    options.closeFriendsOnly = true;
    auto* sheet = new StoryPrivacySheet(storyPrivacyUses(from, account), StoryPrivacy{}, options, from);
    // The answer is not used, so saving and leaving end the wait alike.
    auto waiting = openAndWait(sheet, [](StoryPrivacySheet& s) { return s.result().has_value(); });
    co_await std::move(waiting);
}

} // namespace tolm
