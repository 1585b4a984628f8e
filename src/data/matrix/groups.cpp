/*
 * Carries out the operations on whole rooms: watching details, creating, renaming, setting
 * pictures, inviting, removing, leaving and deleting, plus a memory count. Changes to an existing
 * chat go through forChat, which wraps the work in the core's guard for that chat id and runs it
 * in the core's task scope; the private coroutines hold the longer bodies and expect to be called
 * from inside such a guard. Creating a group uses a guard without a chat id, since no room exists
 * yet. Each network step is again run through the task scope, so it can be cancelled on its own.
 */
#include "data/matrix/groups.h"

#include "data/matrix/core.h"
#include "data/matrix/details_watch.h"
#include "data/matrix/leaving.h"
#include "data/own_levels.h"
#include "data/matrix/room_helpers.h"
#include "matrix_client/api.h"
#include "matrix_client/client.h"
#include "matrix_client/media.h"
#include "matrix_client/room.h"
#include "base/event_types.h"

namespace tolm::matrix_service {

namespace {


// The feed owns its watcher: dropping the feed ends the watch.
struct DetailsFeed final : Feed<std::optional<ChatDetails>> {
    std::shared_ptr<DetailsWatch> watch;
    ~DetailsFeed() {
        // The watch is assigned only after the feed has been built, so a feed dropped in between
        // has none to stop.
        if (watch) watch->stop();
    }
};

// Uploads a picture; answers its mxc address.
QCoro::Task<QString> uploadPicture(std::shared_ptr<mx::Client> client, OutgoingFile file) {
    // Reading the file and uploading it are two awaited steps; a file that cannot be read throws
    // before anything is sent.
    auto read = picture(std::move(file));
    const mx::MatrixFile bytes = co_await std::move(read);
    auto upload = mx::uploadMedia(client->api(), bytes.bytes, bytes.mimeType.toUtf8(), bytes.name);
    const mx::MxcUri uri = co_await std::move(upload);
    co_return uri.toString();
}

} // namespace

FeedPtr<std::optional<ChatDetails>> Groups::watchChatDetails(QString chatId) {
    auto feed = std::make_shared<DetailsFeed>();
    // The feed owns the watch and the watch holds this callback. A strong pointer here would close
    // a cycle, the feed's destructor would never run and the watch would never stop.
    std::weak_ptr<DetailsFeed> weak = feed;
    auto emit = [weak](const std::optional<ChatDetails>& d) {
        if (auto f = weak.lock()) f->emit(d);
    };
    // The watch is stored in the feed before it is started, so whatever start sets going already
    // has an owner that will stop it.
    feed->watch = std::make_shared<DetailsWatch>(core, *client_, push_, std::move(chatId), std::move(emit));
    feed->watch->start();
    return feed;
}

QCoro::Task<void> Groups::forChat(QString chatId, std::function<QCoro::Task<void>()> action) {
    // The chat id ties the guard to this chat, which is how a failure can be reported as chatGone;
    // it is copied, while the action is moved.
    auto guarded = core.guard<void>(std::move(action), chatId);
    co_await core.tasks().run(std::move(guarded));
}

QCoro::Task<QString> Groups::createGroup(QString name, std::vector<QString> members,
                                         std::optional<OutgoingFile> picture) {
    auto action = [this, name, members, picture]() { return makeGroup(name, members, picture); };
    auto guarded = core.guard<QString>(std::move(action));
    QString id = co_await core.tasks().run(std::move(guarded));
    co_return id;
}

QCoro::Task<QString> Groups::makeGroup(QString name, std::vector<QString> members,
                                       std::optional<OutgoingFile> picture) {
    core.me();
    // A local shared pointer keeps the client alive across all the awaits below.
    auto client = client_;
    std::optional<QString> avatar;
    // The picture goes up before the room is created, so a failed upload leaves no half-made group
    // behind.
    if (picture) {
        auto upload = uploadPicture(client, *picture);
        avatar = co_await core.tasks().run(std::move(upload));
    }
    nlohmann::json invite = nlohmann::json::array();
    for (const auto& id : members) invite.push_back(id.toStdString());
    nlohmann::json body = {{"preset", "private_chat"},
                 {"name", name.trimmed().toStdString()},
                 {"invite", std::move(invite)},
                 {"power_level_content_override", newGroupLevels()}};
    // The avatar travels as an initial state event, so the room has its picture from the start and
    // needs no second request that could fail separately.
    if (avatar)
        body["initial_state"] = nlohmann::json::array(
            {{{"type", mx::event_type::roomAvatar}, {"state_key", ""}, {"content", {{"url", avatar->toStdString()}}}}});
    auto create = client->createRoom(std::move(body));
    const QString id = co_await core.tasks().run(std::move(create));
    // A sync may already have delivered the room while the create request was pending. Only when
    // it is unknown or not yet joined is there something to wait for; after that, the returned id
    // can be used for chat operations at once.
    auto known = client->room(id);
    if (!known || known->membership() != mx::Membership::join) {
        auto joined = client->waitForRoomInSync(id, mx::Membership::join);
        co_await core.tasks().run(std::move(joined));
    }
    co_return id;
}

QCoro::Task<void> Groups::renameChat(QString chatId, QString name) {
    // This lambda is itself a coroutine and reads its captures from the closure, so the closure
    // must outlive those reads. The same holds for the lambdas in addMember and removeMember.
    auto action = [this, chatId, name]() -> QCoro::Task<void> {
        auto room = core.room(chatId);
        auto put = room->sendStateEvent(mx::event_text::roomName, {}, nlohmann::json{{"name", name.trimmed().toStdString()}});
        co_await core.tasks().run(std::move(put));
    };
    co_await forChat(chatId, std::move(action));
}

QCoro::Task<void> Groups::setChatAvatar(QString chatId, std::optional<OutgoingFile> picture) {
    auto action = [this, chatId, picture]() { return putAvatar(chatId, picture); };
    co_await forChat(chatId, std::move(action));
}

QCoro::Task<void> Groups::putAvatar(QString chatId, std::optional<OutgoingFile> picture) {
    auto room = core.room(chatId);
    // Without a picture the content stays an empty object. Sending an avatar event with no url is
    // how the picture is cleared, since a state event replaces the earlier one rather than being
    // removed.
    nlohmann::json content = nlohmann::json::object();
    if (picture) {
        auto upload = uploadPicture(client_, *picture);
        const QString mxc = co_await core.tasks().run(std::move(upload));
        content["url"] = mxc.toStdString();
    }
    auto put = room->sendStateEvent(mx::event_text::roomAvatar, {}, std::move(content));
    co_await core.tasks().run(std::move(put));
}

QCoro::Task<void> Groups::addMember(QString chatId, QString userId) {
    auto action = [this, chatId, userId]() -> QCoro::Task<void> {
        auto room = core.room(chatId);
        auto invite = room->invite(userId);
        co_await core.tasks().run(std::move(invite));
    };
    co_await forChat(chatId, std::move(action));
}

QCoro::Task<void> Groups::removeMember(QString chatId, QString userId) {
    auto action = [this, chatId, userId]() -> QCoro::Task<void> {
        auto room = core.room(chatId);
        auto kick = room->kick(userId);
        co_await core.tasks().run(std::move(kick));
    };
    co_await forChat(chatId, std::move(action));
}

QCoro::Task<void> Groups::leaveChat(QString chatId) {
    auto action = [this, chatId]() { return leaveRoom(chatId); };
    co_await forChat(chatId, std::move(action));
}

QCoro::Task<void> Groups::leaveRoom(QString chatId) {
    auto room = core.room(chatId);
    // Leaving must come first: the server accepts a forget only for a room the user is no longer
    // in. A failed leave throws and skips everything below.
    auto leave = room->leave();
    co_await core.tasks().run(std::move(leave));
    try {
        auto forget = room->forget();
        co_await core.tasks().run(std::move(forget));
    } catch (const TaskCancelled&) {
        // Cancellation must pass through; the catch-all below would otherwise swallow it and the
        // method would carry on as if it had finished normally.
        throw;
    } catch (...) {
        // The room is left; forgetting it on the server is a courtesy.
    }
    if (!core.hasChatsChanged() || !core.chatsChanged().isClosed()) core.chatsChanged().add(std::nullopt);
}

QCoro::Task<void> Groups::deleteTelegramChat(QString chatId, bool forEveryone) {
    // A room the client does not know cannot be used to reach a bridge, so the request is skipped
    // and only the deletion below runs.
    if (client_->room(chatId)) {
        auto action = [this, chatId, forEveryone]() { return askBridgeToDelete(chatId, forEveryone); };
        try {
            co_await forChat(chatId, std::move(action));
        } catch (const ChatException& e) {
            // The guard has already forgotten a gone chat here.
            if (e.error() == ChatError::chatGone) co_return;
            // Any other failure stops here, before the local deletion, so the chat stays in place
            // when the bridge could not be asked.
            throw;
        }
    }
    auto remove = leaving_.deleteChat(chatId);
    co_await core.tasks().run(std::move(remove));
}

QCoro::Task<void> Groups::askBridgeToDelete(QString chatId, bool forEveryone) {
    auto client = client_;
    // The request is an ordinary room event whose type asks for the deletion. The fresh
    // transaction id keeps it distinct from earlier sends, which the server would otherwise treat
    // as repeats.
    const auto path = mx::ApiPath::v3() / "rooms" / chatId / "send" / "com.beeper.delete_chat" / client->newTransactionId();
    auto send = client->api().request("PUT", path, {}, nlohmann::json{{"delete_for_everyone", forEveryone}});
    co_await core.tasks().run(std::move(send));
}

ServiceMemory Groups::memory() const {
    ServiceMemory out;
    const auto memberType = mx::event_text::roomMember;
    for (const auto& room : client_->rooms()) {
        ++out.rooms;
        if (!room->isPartial()) ++out.loadedRooms;
        const auto& state = room->state();
        // State is grouped by event type, then by state key, so the inner size is the number of
        // member events. Someone in two rooms counts twice, and partially loaded rooms add
        // whatever members they hold.
        if (auto members = state.find(memberType); members != state.end())
            out.memberEvents += static_cast<std::int64_t>(members->second.size());
    }
    out.openTimelines = static_cast<std::int64_t>(core.timelines().size());
    return out;
}

QCoro::Task<void> Groups::trimMemory() {
    // The zero is the idle time required before release, so no unheld room is spared for having
    // been used recently. Nothing is awaited here.
    core.releaseIdleRooms(std::chrono::milliseconds(0));
    co_return;
}

} // namespace tolm::matrix_service
