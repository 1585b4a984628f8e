/*
 * Loads a story list from the bridge page by page and keeps the joined pages as one state. more()
 * is the gate: it starts next() in the notifier's own task scope, or waits on the completion in
 * running_ when a page is under way. next() asks through the virtual ask(), the one point where
 * the archive differs from the pinned list. reload() clears the state and goes through the same
 * gate, while replace() and drop() edit the loaded pages in place.
 */
#include "data/stories/pinned_stories.h"

#include "data/chat_exception.h"
#include "data/chat_service.h"
#include "data/ops/telegram_story_ops.h"
#include "data/providers.h"

#include <QLoggingCategory>

#include <algorithm>

namespace tolm {

Q_LOGGING_CATEGORY(lcPinnedStories, "tolm.stories.pinned")

PinnedStoriesNotifier::PinnedStoriesNotifier(std::shared_ptr<ChatService> service, StoryAuthorKey key)
    : Notifier(PinnedStories{}), service_(std::move(service)), key_(std::move(key)) {}

PinnedStoriesNotifier::~PinnedStoriesNotifier() = default;

QCoro::Task<TelegramPinnedStories> PinnedStoriesNotifier::ask(std::int64_t offsetId) {
    auto asking = service_->telegramStories().telegramPinnedStories(key_.peer, key_.account, offsetId);
    TelegramPinnedStories page = co_await std::move(asking);
    co_return page;
}

QCoro::Task<TelegramPinnedStories> StoriesArchiveNotifier::ask(std::int64_t offsetId) {
    auto asking = service_->telegramStories().telegramStoriesArchive(key().account, offsetId);
    TelegramPinnedStories page = co_await std::move(asking);
    co_return page;
}

QCoro::Task<void> PinnedStoriesNotifier::more() {
    Completion<void> waiting;
    if (running_) {
        waiting = *running_;
    } else {
        // Filled before the spawn, because the task resets it when it ends. In the other order a
        // page that ended at once would leave running_ set, and later calls would wait on a
        // finished completion instead of asking.
        running_.emplace(waiting);
        // The page runs in the notifier's scope, not the caller's, so it is shared by whoever
        // waits. self and ended are parameters because a coroutine's frame copies those, while
        // captures would die with the temporary lambda.
        tasks_.spawn([](PinnedStoriesNotifier* self, Completion<void> ended) -> QCoro::Task<void> {
            try {
                auto paging = self->next();
                co_await self->tasks_.run(std::move(paging));
            } catch (const TaskCancelled&) {
                // Waiters are failed as well; a caller outside this scope would otherwise never
                // resume.
                ended.fail(std::make_exception_ptr(TaskCancelled()));
                throw;
            } catch (...) {
                self->running_.reset();
                ended.fail(std::current_exception());
                co_return;
            }
            // Reset before completing, so a waiter that resumes and calls more() again starts a
            // new page rather than joining the finished one.
            self->running_.reset();
            ended.complete();
        }(this, waiting));
    }
    // Waits on the local copy, as running_ may already be empty here.
    auto ending = waiting.wait();
    co_await std::move(ending);
}

void PinnedStoriesNotifier::askMore() {
    tasks_.spawn([](PinnedStoriesNotifier* self) -> QCoro::Task<void> {
        try {
            auto paging = self->more();
            co_await self->tasks_.run(std::move(paging));
        } catch (const TaskCancelled&) {
            throw;
        } catch (const std::exception& e) {
            // next() turns chat errors into state, so what is logged here is some other failure;
            // no caller waits to receive it.
            qCWarning(lcPinnedStories) << "story list" << self->key_.toString() << "failed:" << e.what();
        }
    }(this));
}

QCoro::Task<void> PinnedStoriesNotifier::next() {
    if (state().done || !service_) co_return;
    // 0 asks for the first page, and also stands in when the loaded pages give no next offset.
    const std::int64_t offset = state().page ? state().page->nextOffset().value_or(0) : 0;
    setState({state().page, true, false});
    try {
        auto asking = ask(offset);
        TelegramPinnedStories answer = co_await tasks_.run(std::move(asking));
        const bool emptyAnswer = answer.peer.stories.empty();
        // The state is read again after the await, so a story dropped or replaced while the page
        // was on its way stays that way in the joined list.
        TelegramPinnedStories joined = state().page ? state().page->followedBy(answer) : std::move(answer);
        // With a count of 65 and pages of 30, the list is done at 65 loaded stories, not at 30 or
        // 60. An empty answer ends it whatever the count says, or the same offset would be asked
        // again and again.
        const bool done = emptyAnswer || std::int64_t(joined.peer.stories.size()) >= joined.count;
        setState({std::move(joined), false, done});
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        const ChatError kind = e.error();
        // These errors will not pass with another try, so the list ends with what it has. After
        // other chat errors done stays false and the next more() repeats the same offset.
        const bool gone = kind == ChatError::telegramNoRoute || kind == ChatError::storyGone ||
                          kind == ChatError::telegramNoAccount;
        qCInfo(lcPinnedStories) << "story list" << key_.toString() << "page failed:" << e.toString();
        setState({state().page, false, gone});
    }
}

QCoro::Task<void> PinnedStoriesNotifier::reload() {
    // Without this wait, more() below would join the old request, and its page would land in the
    // cleared list as if it were the first.
    if (running_) {
        Completion<void> waiting = *running_;
        try {
            auto ending = waiting.wait();
            co_await tasks_.run(std::move(ending));
        } catch (const TaskCancelled&) {
            throw;
        } catch (const std::exception&) {
            // The old page's failure is not the reload's.
        }
    }
    // Clears page and done together: next() would return at once on a done list, or go on from the
    // old offset.
    setState(PinnedStories{});
    auto paging = more();
    co_await tasks_.run(std::move(paging));
}

void PinnedStoriesNotifier::askReload() {
    tasks_.spawn([](PinnedStoriesNotifier* self) -> QCoro::Task<void> {
        try {
            auto reloading = self->reload();
            co_await self->tasks_.run(std::move(reloading));
        } catch (const TaskCancelled&) {
            throw;
        } catch (const std::exception& e) {
            qCWarning(lcPinnedStories) << "story list" << self->key_.toString() << "not reloaded:" << e.what();
        }
    }(this));
}

void PinnedStoriesNotifier::replace(const TelegramStory& story) {
    if (!state().page) return;
    const auto& loaded = state().page->peer.stories;
    if (std::none_of(loaded.begin(), loaded.end(), [&](const TelegramStory& s) { return s.id == story.id; })) return;
    PinnedStories next = state();
    next.page->peer = next.page->peer.withStory(story);
    setState(std::move(next));
}

void PinnedStoriesNotifier::drop(std::int64_t id) {
    if (!state().page) return;
    const auto& loaded = state().page->peer.stories;
    // For a story not loaded here the count stays untouched too.
    if (std::none_of(loaded.begin(), loaded.end(), [&](const TelegramStory& s) { return s.id == id; })) return;
    PinnedStories next = state();
    TelegramPinnedStories& page = *next.page;
    // Lowered with the list so that the done test in next() still fits: 30 loaded of 65 becomes 29
    // of 64.
    page.count = std::max<std::int64_t>(0, page.count - 1);
    std::erase(page.pinnedToTop, id);
    std::erase_if(page.peer.stories, [&](const TelegramStory& s) { return s.id == id; });
    setState(std::move(next));
}

const Family<NotifierProvider<PinnedStoriesNotifier>, StoryAuthorKey> pinnedStoriesProvider(
    QStringLiteral("pinnedStoriesProvider"),
    [](Ref& ref, const StoryAuthorKey& key) {
        auto list = std::make_shared<PinnedStoriesNotifier>(ref.watch(chatServiceOrNoneProvider), key);
        list->askMore();
        return list;
    },
    Lifetime::autoDispose);

const Family<NotifierProvider<StoriesArchiveNotifier>, StoryAuthorKey> storiesArchiveProvider(
    QStringLiteral("storiesArchiveProvider"),
    [](Ref& ref, const StoryAuthorKey& key) {
        auto list = std::make_shared<StoriesArchiveNotifier>(ref.watch(chatServiceOrNoneProvider), key);
        // Asked once the object is fully built; from the base constructor the virtual ask() would
        // reach the pinned list's version instead of the archive's.
        list->askMore();
        return list;
    },
    Lifetime::autoDispose);

} // namespace tolm
