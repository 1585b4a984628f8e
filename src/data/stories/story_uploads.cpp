/*
 * Posts story drafts through the chat service and shows each one as an entry in the notifier's
 * state until it succeeds or is dropped. post and retry first write the entry and then spawn go,
 * which reports progress by id and finally either drops the entry and refreshes the account's own
 * stories, or writes the failure into it. The id is the only link between a running task and its
 * entry, so work for an entry that has gone finds nothing to change. The free functions settle
 * which account name a post goes under and which own-stories entries have to reload after it.
 */
#include "data/stories/story_uploads.h"

#include "data/stories/own_stories.h"

#include "data/bridge_logins.h"
#include "data/bridges/bridge_providers.h"
#include "data/bridges/bridge_status.h"
#include "data/chat_service.h"
#include "data/ops/telegram_story_ops.h"
#include "data/providers.h"

#include <QLoggingCategory>

#include <algorithm>

namespace tolm {

namespace {
Q_LOGGING_CATEGORY(lcStoryUploads, "tolm.stories.uploads")
}

StoryUploadsNotifier::StoryUploadsNotifier(std::shared_ptr<ChatService> service, std::optional<QString> account,
                                           OwnStoriesRefresh refresh)
    : service_(std::move(service)), account_(std::move(account)), refresh_(std::move(refresh)),
      self_(std::make_shared<StoryUploadsNotifier*>(this)) {}

// Progress callbacks hold a weak pointer to self_, not to the notifier. Clearing the inner pointer
// also stops a callback that has already locked it, before the members are torn down.
StoryUploadsNotifier::~StoryUploadsNotifier() {
    *self_ = nullptr;
}

// Ids start at 1 and are not reused within this list, even after a drop. The entry is in the state
// before the task is spawned, so that a post that ends quickly finds it to drop or to mark as
// failed.
std::int64_t StoryUploadsNotifier::post(StoryDraft draft) {
    const std::int64_t id = ++lastId_;
    StoryUpload upload{id, std::move(draft), 0, std::nullopt, std::nullopt};
    auto list = state();
    list.push_back(upload);
    setState(std::move(list));
    tasks_.spawn(go(std::move(upload)));
    return id;
}

// The same id and draft are used again. The error is cleared before the task starts: progressed
// ignores entries with an error, and a second retry meanwhile finds none and does nothing.
void StoryUploadsNotifier::retry(std::int64_t id) {
    const auto upload = of(id);
    if (!upload || !upload->error) return;
    const StoryUpload fresh = upload->at(0);
    put(fresh);
    tasks_.spawn(go(fresh));
}

// An id that is not there leaves the state untouched and tells no listener. That is the case when
// go succeeds after the user has dropped the upload.
void StoryUploadsNotifier::drop(std::int64_t id) {
    auto list = state();
    const auto gone = std::remove_if(list.begin(), list.end(), [id](const StoryUpload& u) { return u.id == id; });
    if (gone == list.end()) return;
    list.erase(gone, list.end());
    setState(std::move(list));
}

std::optional<StoryUpload> StoryUploadsNotifier::of(std::int64_t id) const {
    for (const auto& u : state())
        if (u.id == id) return u;
    return std::nullopt;
}

// Replaces by id and never appends, so a late report cannot bring back a dropped upload. An equal
// entry causes no state change.
void StoryUploadsNotifier::put(const StoryUpload& upload) {
    auto list = state();
    for (auto& u : list)
        if (u.id == upload.id) {
            if (u == upload) return;
            u = upload;
            setState(std::move(list));
            return;
        }
}

// From 0.6, a report of 0.4 is ignored and one of 1.2 is stored as 1. Reports for dropped or
// failed uploads are ignored too.
void StoryUploadsNotifier::progressed(std::int64_t id, double p) {
    const auto upload = of(id);
    if (!upload || upload->error) return;
    const double clamped = std::clamp(p, 0.0, 1.0);
    // Progress never moves back.
    if (clamped > upload->progress) put(upload->at(clamped));
}

QCoro::Task<void> StoryUploadsNotifier::go(StoryUpload upload) {
    const std::int64_t id = upload.id;
    std::optional<ChatException> failure;
    try {
        if (!service_) throw ChatException(ChatError::unknown, QStringLiteral("story: not signed in"));
        std::weak_ptr<StoryUploadsNotifier*> self = self_;
        auto onProgress = [self, id](double p) {
            if (const auto held = self.lock(); held && *held) (*held)->progressed(id, p);
        };
        auto posting = service_->telegramStories().telegramPostStory(upload.draft, account_, std::move(onProgress));
        // Run through tasks_, so that the wait ends with TaskCancelled when the notifier goes.
        // That handler stands first and rethrows, so a cancelled post never turns into a failure
        // entry.
        co_await tasks_.run(std::move(posting));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        failure = e;
    } catch (const std::exception& e) {
        // Not the service's own failure kind: logged, and the upload is shown
        // as failed rather than left running for ever.
        qCWarning(lcStoryUploads) << "story post failed:" << e.what();
        failure = ChatException(ChatError::unknown, QString::fromUtf8(e.what()));
    }
    // The refresh does not depend on the entry still being listed, so a story whose upload was
    // dropped midway still shows up among the own stories.
    if (!failure) {
        drop(id);
        if (refresh_) refresh_(account_);
        co_return;
    }
    // A dropped upload stays dropped.
    if (!of(id)) co_return;
    put(StoryUpload{id, upload.draft, 0, failure->error(), failure->retryAfter()});
}

std::optional<BridgeStatus> telegramStatusOf(ProviderContainer& container) {
    try {
        if (const std::shared_ptr<BridgeController> telegram = container.read(telegramProvider))
            return telegram->view().status;
    } catch (const std::exception&) {
        // No bridge here (a container of tests or samples).
    }
    return std::nullopt;
}

// With logins A and B and B current, none becomes B. With a single login or no status, none stays
// none, and a given account is never replaced.
std::optional<QString> storyPostingAccount(const std::optional<BridgeStatus>& status,
                                           const std::optional<QString>& account) {
    if (account || !status || status->logins.size() < 2) return account;
    return status->current()->id;
}

// With A as the only and current login, a post for none reloads {none, A} and one for A reloads
// {A, none}. With A and B and B current, B gives {B, none}, A gives {A}, and none gives {none}.
std::vector<std::optional<QString>> ownStoriesOfPost(const std::optional<BridgeStatus>& status,
                                                     const std::optional<QString>& account) {
    std::vector<std::optional<QString>> entries{account};
    if (!status) return entries;
    // None stands for the only login, and for the current one on the bridge.
    const BridgeLogin* standsFor = status->logins.size() == 1 ? status->current() : nullptr;
    if (!account && standsFor) entries.push_back(standsFor->id);
    if (account && status->current() && status->current()->id == *account) entries.push_back(std::nullopt);
    return entries;
}

const Provider<OwnStoriesRefresh> ownStoriesRefreshProvider(QStringLiteral("ownStoriesRefreshProvider"), [](Ref& ref) {
    ProviderContainer* container = &ref.container();
    // The bridge status is read at each call, so the logins at the time the post succeeds count,
    // not those from when this function was made. The container is held by a plain pointer and has
    // to outlive it.
    return OwnStoriesRefresh([container](const std::optional<QString>& account) {
        // Without a bridge status, the account's own entry alone.
        for (const std::optional<QString>& entry : ownStoriesOfPost(telegramStatusOf(*container), account))
            container->notifier(ownStoriesProvider(entry))->refresh(true);
    });
});

const StoryUploadsFamily storyUploadsProvider(
    QStringLiteral("storyUploadsProvider"), [](Ref& ref, const std::optional<QString>& account) {
        auto service = ref.watch(chatServiceOrNoneProvider);
        auto refresh = ref.watch(ownStoriesRefreshProvider);
        return std::make_shared<StoryUploadsNotifier>(std::move(service), account, std::move(refresh));
    });

} // namespace tolm
