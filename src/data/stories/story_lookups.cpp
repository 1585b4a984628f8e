/*
 * Works out which account's story strip a chat belongs to and loads single stories for that chat.
 * Folder changes and chat list rows are each reduced to a small value, and storyListOf joins the
 * two into a strip choice; the watch functions do the same through a Ref, so a rebuild hangs on
 * the picked value and not on the whole feed. That choice also supplies the account in a
 * StoryLoadKey, under which the thumb and info providers ask the service once. StoryLoads sits on
 * top of those providers and offers each outcome either at once or awaited, with ask as the single
 * way in for both.
 */
#include "data/stories/story_lookups.h"

#include "base/clock.h"
#include "data/chat_exception.h"
#include "data/chat_feeds.h"
#include "data/chat_folders.h"
#include "data/chat_service.h"
#include "data/folder_changes_provider.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/telegram_story_ops.h"
#include "data/providers.h"
#include "data/stories/telegram_stories_state.h"
#include "base/task_scope.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace tolm {

// A folder counts when it has the Telegram preset, or when its id names a Telegram account and its
// preset is neither WhatsApp nor Instagram. Folders with accounts A, none, A give {A, none}: none
// is an entry of its own, and the first occurrence sets the order that storyListOf falls back on.
std::vector<std::optional<QString>> storyFolderAccounts(const ChatFolders& folders) {
    std::vector<std::optional<QString>> out;
    for (const ChatFolder& folder : folders.folders) {
        const auto preset = folder.preset();
        const bool carries = preset == FolderPreset::telegram
                             || (accountFolderNetwork(folder.id) == ChatNetwork::telegram
                                 && preset != FolderPreset::whatsapp && preset != FolderPreset::instagram);
        if (!carries) continue;
        if (std::find(out.begin(), out.end(), folder.account) == out.end()) out.push_back(folder.account);
    }
    return out;
}

// The two optional layers mean different things: an empty outer one says there is no strip at all,
// while a StoryList holding none is the default account's strip. With accounts {A, none}, asking
// for B gives the default strip; with {A, C} it gives A. An account of none skips the first test
// and is met by the second.
std::optional<StoryList> storyListOf(const std::vector<std::optional<QString>>& accounts,
                                     const std::optional<QString>& account) {
    if (accounts.empty()) return std::nullopt;
    if (account && std::find(accounts.begin(), accounts.end(), account) != accounts.end()) return StoryList(account);
    if (std::find(accounts.begin(), accounts.end(), std::nullopt) != accounts.end()) return StoryList(std::nullopt);
    return StoryList(accounts.front());
}

const StreamProvider<std::vector<std::optional<QString>>> storyFoldersProvider(
    QStringLiteral("storyFoldersProvider"), [](Ref& ref) {
        using Accounts = std::vector<std::optional<QString>>;
        std::shared_ptr<FolderChanges> changes = ref.watch(folderChangesProvider);
        return StreamSource<Accounts>([changes](StreamSource<Accounts>::OnValue onValue,
                                                StreamSource<Accounts>::OnError onError) {
            // Created per listener, so each one's first value goes out even when it is an empty
            // list. Later folder changes that leave the story accounts as they were, such as a
            // rename, stop at the comparison.
            auto last = std::make_shared<std::optional<Accounts>>();
            return changes->shown().listen(
                [last, onValue = std::move(onValue)](const ChatFolders& folders) {
                    Accounts next = storyFolderAccounts(folders);
                    if (*last && **last == next) return;
                    *last = next;
                    onValue(next);
                },
                std::move(onError));
        });
    });

// While the folders are still loading or have failed without a value, they read as an empty list,
// so the answer is none until a first folder set arrives.
std::optional<StoryList> watchStoryListOf(Ref& ref, const std::optional<QString>& account) {
    auto accounts = ref.watch(select(storyFoldersProvider, [](const AsyncValue<std::vector<std::optional<QString>>>& v) {
        return v.valueOr({});
    }));
    return storyListOf(accounts, account);
}

namespace {

// Null rows are skipped and the first row with this id decides. A chat without a row gets the
// default value, which is not Telegram and has no login.
ChatStoryLogin loginOfRows(const ChatRows& rows, const QString& chatId) {
    for (const ChatSummaryPtr& row : rows)
        if (row && row->id == chatId) return {row->network == ChatNetwork::telegram, row->receiver};
    return {};
}

} // namespace

const Family<StreamProvider<ChatStoryLogin>, QString> chatStoryLoginProvider(
    QStringLiteral("chatStoryLoginProvider"),
    [](Ref& ref, const QString& chatId) -> StreamSource<ChatStoryLogin> {
        watchLogin(ref);
        std::shared_ptr<ChatService> service = ref.watch(chatServiceOrNoneProvider);
        // Without a service, a chat list or a feed there is still one value, the default, so
        // watchers get an answer instead of loading on.
        if (!service || !service->offers(ChatGroup::chatList)) return StreamSource<ChatStoryLogin>::just({});
        std::shared_ptr<ChatRowsFeed> feed = service->chatList().watchChats();
        if (!feed) return StreamSource<ChatStoryLogin>::just({});
        return StreamSource<ChatStoryLogin>([feed, chatId](StreamSource<ChatStoryLogin>::OnValue onValue,
                                                           StreamSource<ChatStoryLogin>::OnError) {
            auto last = std::make_shared<std::optional<ChatStoryLogin>>();
            Subscription s = feed->listenChanges(
                [last, chatId, onValue = std::move(onValue)](const ChatRows& rows, const RowChanges&) {
                    ChatStoryLogin next = loginOfRows(rows, chatId);
                    if (*last && **last == next) return;
                    *last = next;
                    onValue(next);
                },
                // A failing list keeps what the last rows said.
                [](std::exception_ptr) {});
            // The closure holds the feed as well as the inner subscription, so the feed cannot go
            // away while somebody still listens through it.
            return Subscription([feed, s = std::make_shared<Subscription>(std::move(s))] { s->cancel(); });
        });
    },
    Lifetime::autoDispose);

// The list is none for a chat of another network, and also for a Telegram chat when no shown
// folder carries stories. The login is passed on in both cases, since storyAccountOf falls back on
// it.
ChatStoryList chatStoryListOf(const ChatStoryLogin& chat, const std::vector<std::optional<QString>>& folders) {
    ChatStoryList out{chat.login, std::nullopt};
    if (chat.telegram) out.list = storyListOf(folders, chat.login);
    return out;
}

ChatStoryList watchChatStoryList(Ref& ref, const QString& chatId) {
    const ChatStoryLogin chat = ref.watch(select(
        chatStoryLoginProvider(chatId), [](const AsyncValue<ChatStoryLogin>& v) { return v.valueOr({}); }));
    if (!chat.telegram) return chatStoryListOf(chat, {});
    // Folders are watched only for Telegram chats.
    ChatStoryList out{chat.login, watchStoryListOf(ref, chat.login)};
    return out;
}

// The account of the chosen strip wins over the chat's own login. With folders {A} and a chat of
// login B, the strip is A's and the story is loaded as A; with folders {none} the strip names no
// account, so the story is loaded as B.
std::optional<QString> storyAccountOf(const ChatStoryList& chat) {
    if (chat.list && *chat.list) return *chat.list;
    return chat.login;
}

StoryLoadKey storyKeyOf(Ref& ref, const QString& chatId, const StoryRef& story) {
    return StoryLoadKey{story.peer, story.id, storyAccountOf(watchChatStoryList(ref, chatId))};
}

namespace {

// Turns a service call into a StoryLoad. ask is taken by value so that it and the key it captured
// live in the coroutine frame across the await. No service gives a load with neither value nor
// gone, and so does any ChatException other than storyGone. Other exceptions pass through and
// become the provider's error, which StoryLoads::ask reads as a load without value.
template <class T, class Ask>
QCoro::Task<StoryLoad<T>> loadStory(std::shared_ptr<ChatService> service, Ask ask) {
    if (!service) co_return StoryLoad<T>{};
    try {
        auto asking = ask(service->telegramStories());
        T value = co_await std::move(asking);
        co_return StoryLoad<T>{std::move(value), false};
    } catch (const ChatException& e) {
        co_return StoryLoad<T>{std::nullopt, e.error() == ChatError::storyGone};
    }
}

} // namespace

// Kept, and reading (not watching) what they ask through: an outcome is
// never asked again in this run.
const Family<FutureProvider<StoryThumbLoad>, StoryLoadKey> storyThumbProvider(
    QStringLiteral("storyThumbProvider"), [](Ref& ref, const StoryLoadKey& key) {
        auto service = ref.read(chatServiceOrNoneProvider);
        return loadStory<QByteArray>(std::move(service), [key](TelegramStoryOps& ops) {
            return ops.telegramStoryThumb(key.peer, key.id, key.account);
        });
    });

const Family<FutureProvider<StoryInfoLoad>, StoryLoadKey> storyInfoProvider(
    QStringLiteral("storyInfoProvider"), [](Ref& ref, const StoryLoadKey& key) {
        auto service = ref.read(chatServiceOrNoneProvider);
        return loadStory<TelegramStoryPeer>(std::move(service), [key](TelegramStoryOps& ops) {
            return ops.telegramStory(key.peer, key.id, key.account);
        });
    });

StoryLoads::StoryLoads(ProviderContainer* container) : container_(container) {}

StoryLoads::~StoryLoads() {
    // Whoever waits for an info ends now rather than never.
    for (auto& entry : thumbs_.ends) entry.second.fail(std::make_exception_ptr(TaskCancelled()));
    for (auto& entry : infos_.ends) entry.second.fail(std::make_exception_ptr(TaskCancelled()));
}

// Returns the outcome if there is one, else makes sure exactly one listener waits for it and
// returns none. A none result guarantees that waits.ends has an entry for the key, and awaitLoad
// relies on that.
template <class T>
std::optional<StoryLoad<T>> StoryLoads::ask(const Family<FutureProvider<StoryLoad<T>>, StoryLoadKey>& family,
                                            Waits<T>& waits, const StoryLoadKey& key) {
    if (!container_) return StoryLoad<T>{};
    if (const auto it = waits.landed.find(key); it != waits.landed.end()) return it->second;
    const auto& provider = family(key);
    // Records a finished load and wakes those waiting on its end; false means it is still running.
    // The outcome is stored before complete(), because awaitLoad looks in landed once it resumes.
    const auto land = [this, &waits, key](const AsyncValue<StoryLoad<T>>& now) -> bool {
        if (now.isLoading()) return false;
        // An error other than the loads' own is a load without value.
        waits.landed[key] = now.value().value_or(StoryLoad<T>{});
        if (auto end = waits.ends.find(key); end != waits.ends.end()) end->second.complete();
        return true;
    };
    // Reading the provider starts the load if need be and catches one that another reader has
    // already finished. A subscription left from an earlier call has no more to tell then, so it
    // goes.
    if (land(container_->read(provider))) {
        waits.listening.erase(key);
        return waits.landed.at(key);
    }
    if (!waits.listening.count(key)) {
        // Must come before listen, so that the listener's land finds an end to complete whenever
        // it runs.
        waits.ends.try_emplace(key);
        waits.listening[key] = container_->listen<AsyncValue<StoryLoad<T>>>(
            provider, [this, land](const AsyncValue<StoryLoad<T>>& now) {
                if (land(now) && changed) changed();
            });
    }
    return std::nullopt;
}

std::optional<StoryThumbLoad> StoryLoads::thumb(const StoryLoadKey& key) { return ask(storyThumbProvider, thumbs_, key); }

std::optional<StoryInfoLoad> StoryLoads::info(const StoryLoadKey& key) { return ask(storyInfoProvider, infos_, key); }

// A missing container or a finished load is answered by ask, without waiting. Otherwise the
// completion is held in a local of its own, so that the wait does not lean on the map entry, which
// goes with the reader.
template <class T>
QCoro::Task<StoryLoad<T>> StoryLoads::awaitLoad(const Family<FutureProvider<StoryLoad<T>>, StoryLoadKey>& family,
                                                Waits<T>& waits, StoryLoadKey key) {
    if (auto done = ask(family, waits, key)) co_return *done;
    Completion<void> ended = waits.ends.at(key);
    auto waiting = ended.wait();
    // Throws when this reader goes meanwhile: nothing of it is touched then.
    co_await std::move(waiting);
    const auto it = waits.landed.find(key);
    co_return it == waits.landed.end() ? StoryLoad<T>{} : it->second;
}

QCoro::Task<StoryThumbLoad> StoryLoads::thumbOf(StoryLoadKey key) {
    return awaitLoad(storyThumbProvider, thumbs_, std::move(key));
}

QCoro::Task<StoryInfoLoad> StoryLoads::infoOf(StoryLoadKey key) {
    return awaitLoad(storyInfoProvider, infos_, std::move(key));
}

std::optional<TelegramStoryPeer> storyPeerAmong(const std::vector<TelegramStoryPeer>& shown, const QString& chatId) {
    // Without this check an empty id would match a peer whose room is set but empty.
    if (chatId.isEmpty()) return std::nullopt;
    for (const TelegramStoryPeer& peer : shown)
        if (peer.room && *peer.room == chatId) return peer;
    return std::nullopt;
}

std::optional<TelegramStoryPeer> storyPeerOfChat(const TelegramStories& strip, const QString& chatId,
                                                 const QDateTime& now) {
    if (chatId.isEmpty()) return std::nullopt;
    return storyPeerAmong(strip.shown(now), chatId);
}

std::optional<ChatStoryPeer> watchChatStoryPeer(Ref& ref, const QString& chatId) {
    const ChatStoryList chat = watchChatStoryList(ref, chatId);
    if (!chat.list) return std::nullopt;
    auto clock = ref.watch(clockProvider);
    const QDateTime now = clock->now();
    // The selector captures chatId and now by value, as it may run again on later strip changes,
    // after this call has returned.
    auto peer = ref.watch(select(telegramStoriesProvider(*chat.list), [chatId, now](const TelegramStories& strip) {
        return storyPeerOfChat(strip, chatId, now);
    }));
    if (!peer) return std::nullopt;
    return ChatStoryPeer{*chat.list, std::move(*peer)};
}

} // namespace tolm
