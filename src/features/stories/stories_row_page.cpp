/*
 * Fills a StoriesRow::Uses from the provider container: watched values for what the row shows,
 * callbacks for what its taps and menus do. The callbacks hold the container by reference and look
 * up openers and notifiers when they run, so the container must outlive the row. The two helpers
 * before the assembly reduce uploads to the own cell's summary and look up a chat's avatar by
 * room. For the archive's row the own-story parts keep their defaults. Assembly ends by asking the
 * chosen strip to refresh.
 */
#include "features/stories/stories_row_page.h"

#include "base/registry/registry.h"
#include "data/bridges/bridge_providers.h"
#include "data/bridges/bridge_status.h"
#include "data/chat_feeds.h"
#include "data/chat_service.h"
#include "data/ops/chat_list_ops.h"
#include "data/providers.h"
#include "data/stories/story_uploads.h"
#include "data/stories/telegram_stories_state.h"
#include "features/stories/story_failed_sheet.h"
#include "features/stories/story_hiding.h"
#include "features/stories/story_start_entry.h"
#include "widgets/chat_pane.h"

namespace tolm {

namespace {

// The account's login as a watched value, picked out of the bridge status. Without a bridge it is
// a fixed none that no change can follow; with one it is none until a status is there. The
// closures share ownership of the bridge, so it lives as long as the watched value does.
Watched<std::optional<BridgeLogin>> loginOf(std::shared_ptr<BridgeController> bridge, std::optional<QString> account) {
    if (!bridge) return Watched<std::optional<BridgeLogin>>::fixed(std::nullopt);
    const QString id = account.value_or(QString());
    auto read = [bridge, id]() -> std::optional<BridgeLogin> {
        const auto& status = bridge->view().status;
        return status ? loginFor(*status, id) : std::nullopt;
    };
    return Watched<std::optional<BridgeLogin>>(
        read, [bridge, read](Watched<std::optional<BridgeLogin>>::OnChange onChange) {
            // The bridge reports changes of its whole view, so the listener passes on those where
            // the login differs from the last one seen. That value sits behind a pointer because a
            // non-mutable lambda cannot assign to its own captures. It is stored before onChange
            // runs, so a change raised from within the callback compares against the new login.
            auto last = std::make_shared<std::optional<BridgeLogin>>(read());
            return bridge->changes().listen([last, read, onChange = std::move(onChange)](const BridgeView&) {
                auto now = read();
                if (now == *last) return;
                *last = now;
                onChange(now);
            });
        });
}

} // namespace

// Failed uploads set the flag and are skipped, so they neither count as in flight nor pull the
// mean down. Uploads at 0.2 and 0.6 plus a failed one give inFlight 2, progress 0.4 and failed
// true. closeFriends is overwritten on each pass, which leaves the answer of the last upload in
// flight.
OwnCellUploads ownCellUploadsOf(const std::vector<StoryUpload>& uploads) {
    OwnCellUploads cell;
    double sum = 0;
    for (const StoryUpload& upload : uploads) {
        if (upload.error) {
            cell.failed = true;
            continue;
        }
        ++cell.inFlight;
        sum += upload.progress;
        cell.closeFriends = upload.draft.privacy.kind == StoryPrivacyKind::closeFriends;
    }
    if (cell.inFlight > 0) cell.progress = sum / cell.inFlight;
    return cell;
}

// The returned function keeps the chat feed alive and reads its current value at each call, so
// later list changes are seen. It gives none without a feed, before the first value, or for a room
// not in the list. Each call walks the list from the start.
ChatAvatarOf storyChatAvatarsOf(ProviderContainer& container) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    std::shared_ptr<ChatRowsFeed> chats =
        service && service->offers(ChatGroup::chatList) ? service->chatList().watchChats() : nullptr;
    return [chats](const QString& room) -> std::optional<QString> {
        if (!chats || !chats->value()) return std::nullopt;
        for (const ChatSummaryPtr& chat : *chats->value())
            if (chat && chat->id == room) return chat->avatarUrl;
        return std::nullopt;
    };
}

StoriesRow::Uses storiesRowUsesOf(ProviderContainer& container, std::optional<QString> account, bool hidden) {
    StoriesRow::Uses uses;
    uses.account = account;
    uses.hidden = hidden;
    uses.strip = watched(container, hidden ? telegramHiddenStoriesProvider(account) : telegramStoriesProvider(account));
    // The own cell belongs to the main row; the archive's row leaves these fields empty, which the
    // row takes as no own cell.
    if (!hidden) {
        uses.own = watched(container, ownStoriesProvider(account));
        std::shared_ptr<BridgeController> bridge;
        try {
            bridge = container.read(telegramProvider);
        } catch (const std::exception&) {
            // No bridge status here: the own cell stays away.
        }
        uses.login = loginOf(std::move(bridge), account);
        uses.startStory = [&container](QWidget* from, std::optional<QString> a) {
            if (const StoryStarter start = container.read(startStoryProvider)) start(from, std::move(a));
        };
        uses.uploads = watched(container, Selection<std::vector<StoryUpload>, OwnCellUploads>(
                                              storyUploadsProvider(account), ownCellUploadsOf));
        // A failed story: the sheet asks whether to send it again or delete it.
        uses.failedUploads = [&container, account](QWidget* from) {
            // The lambda is no coroutine itself: it hands over the sheet's task, and the three
            // callbacks carry their own copy of the account, so nothing in the task depends on the
            // lambda's captures.
            FailedUploadUses failed;
            failed.uploads = [&container, account] { return container.notifier(storyUploadsProvider(account))->state(); };
            failed.retry = [&container, account](std::int64_t id) {
                container.notifier(storyUploadsProvider(account))->retry(id);
            };
            failed.drop = [&container, account](std::int64_t id) {
                container.notifier(storyUploadsProvider(account))->drop(id);
            };
            return offerFailedUpload(from, std::move(failed));
        };
    }
    uses.menu = [&container, account](QWidget* from, std::optional<QPoint> at, const TelegramStoryPeer& peer,
                                      bool inHidden) {
        showStoryMenu(from, container, account, at, inHidden, peer,
                      [&container](QWidget* over, const QString& room, const QString& title) {
                          openChat(over, container, room, title);
                      });
    };
    uses.clock = container.read(clockProvider);
    uses.avatars = container.read(avatarCacheProvider);
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    uses.media = groupRef(service, &ChatService::media);
    // A peer without a picture of its own shows its chat's.
    uses.chatAvatar = storyChatAvatarsOf(container);
    // Read at each tap: the viewer binds its opener after the lists are made.
    uses.openViewer = [&container](QWidget* from, StoryViewerOpen open) {
        if (const StoryViewerOpener opener = container.read(storyViewerOpenerProvider)) opener(from, std::move(open));
    };
    // Strips and own stories are asked for when the row is made, within
    // their minute between asks.
    container.notifier(hidden ? telegramHiddenStoriesProvider(account) : telegramStoriesProvider(account))->refresh();
    return uses;
}

} // namespace tolm
