#pragma once
// The shared state of the Matrix chat service. Every feature part of
// MatrixChatService holds a reference to the one Core and is given the
// library client in its constructor (part.h); Core itself is internal to
// src/data/matrix. State with an owner of its own (the send
// queue, the books in books.h) changes only through that owner's methods.
//
// Core's own pieces are spread over several sources: core.cpp (construction,
// small look-ups), guard (error guard), room_holding.cpp (holding and idle
// release) and versions.cpp (change signal, forum index). Sending has its own
// owner, SendQueue (send_queue.h).

#include "base/clock.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "base/worker.h"
#include "content/stickers.h"
#include "data/bridges/bridge.h"
#include "data/bridges/bridge_room.h"
#include "data/chat_exception.h"
#include "data/client_info.h"
#include "data/matrix/books.h"
#include "data/matrix/error_guard.h"
#include "data/matrix/service_lines.h"
#include "data/service_settings.h"
#include "data/matrix/versions.h"
#include "data/models.h"
#include "data/service_auth.h"
#include "data/telegram/sponsored.h"
#include "matrix_client/event.h"
#include "matrix_client/text_keys.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace tolm {
class AdminClient;
class ConnectionMonitor;
class DirectoryClient;
class FileTelegramContactsStore;
class HttpAgentService;
class InstagramBridgeClient;
class PartUploader;
class StickersClient;
class TelegramBridgeClient;
class TranscriptionClient;
class TranslationClient;
class WhatsAppBridgeClient;

namespace mx {
class Client;
class Room;
class Timeline;
using RoomPtr = std::shared_ptr<Room>;
}

namespace matrix_service {

class ChatList;
class Incoming;
class Leaving;
class LocalCopies;
class Names;
class Push;
class SendQueue;
class Session;
class Timeline;

struct MessageFieldReaders;

class Core;
// Runs an upkeep step on its own; a failure only runs onFailure (while the
// service lives), so the step that started it can run again later.
void startStep(Core& core, QCoro::Task<> step, std::function<void()> onFailure = {});

class Core {
public:
    Core(std::shared_ptr<mx::Client> client, QString cacheDir, QString mediaDir,
         std::shared_ptr<FileTelegramContactsStore> contactsStore, ServiceSettings settings);
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // ---- constructor arguments, fixed for the service's life
    const QString cacheDir;
    const QString mediaDir;
    const std::shared_ptr<FileTelegramContactsStore> contactsStore;
    // The deployment's addresses, fixed for the run.
    const ServiceSettings& settings() const { return settings_; }
    // The language code of the active locale; set by the root view.
    const QString& language() const { return language_; }
    void setLanguage(QString code) { language_ = std::move(code); }

    // ---- owned clients of the service's own APIs, each made on first use
    PartUploader& partUploader();
    DirectoryClient& directory();
    AdminClient& admin();
    TelegramBridgeClient& telegram();
    WhatsAppBridgeClient& whatsapp();
    InstagramBridgeClient& instagram();
    StickersClient& stickers();
    HttpAgentService& agent();
    TranslationClient& translation();
    TranscriptionClient& transcription();
    // How many of them were made.
    int clientsMade() const;

    // The names and veils every part reads, and the leaving part the error
    // guard asks whether a chat is gone; both made with the core.
    Names& names() { return *names_; }
    Leaving& leaving() { return *leaving_; }

    // Ends the directory, admin, bridge and sticker clients (the service's
    // end; one made later starts ended); the others end with the process.
    void closeClients();

    // ---- shared state: read by many parts, written only through the named changes
    // Timelines of open chats; the timeline part opens and closes them.
    const OpenTimelines& timelines() const { return timelines_; }
    void openTimeline(const QString& chatId, std::shared_ptr<mx::Timeline> timeline) {
        timelines_.open(chatId, std::move(timeline));
    }
    void closeTimeline(const QString& chatId, const std::shared_ptr<mx::Timeline>& timeline) {
        timelines_.close(chatId, timeline);
    }
    // Events loaded outside a timeline, the oldest dropped past the limit.
    const EventCache& eventCache() const { return eventCache_; }
    void keepEvent(const mx::EventPtr& event) { eventCache_.keep(event); }
    void trimEventCache(std::size_t limit) { eventCache_.trimTo(limit); }
    // Routes the Telegram bridge said it lacks; not asked again this run.
    bool telegramRouteMissing(TelegramRoute route) const { return telegramRoutes_.missing(route); }
    void noteTelegramRouteMissing(TelegramRoute route) { telegramRoutes_.noteMissing(route); }
    // When the current login state began, and whether its chats are known.
    const LoginRun& loginRun() const { return loginRun_; }
    void beginLoginRun(QDateTime now) { loginRun_.begin(std::move(now)); }
    void noteChatsKnown() { loginRun_.chatsAreKnown(); }
    // The bridges' delivery reports, by event id.
    const DeliveryBook& deliveries() const { return deliveries_; }
    void noteDelivery(const QString& eventId, TelegramDelivery delivery) { deliveries_.note(eventId, delivery); }
    void forgetDeliveries() { deliveries_.clear(); }
    // What happened to each call, for the call lines.
    const CallFactsBook& callFacts() const { return callFacts_; }
    void noteCall(const mx::Event& event) { callFacts_.note(event); }
    // Disk work of the service (clearing the cache folder, the media cache).
    Worker& files() { return files_; }

    // Readers of content keys that other features own (the defaults until
    // those features put theirs in place); a reader left empty keeps the default.
    std::shared_ptr<const MessageFieldReaders> fieldReaders() const { return fieldReaders_; }
    void setFieldReaders(MessageFieldReaders readers);

    // ---- look-ups every part uses
    Clock& clock() const;
    // The bridges of this service's home server.
    const BridgeTable& bridges() const { return bridges_; }
    // The room as a portal of one of those bridges.
    std::optional<BridgeRoom> bridgeRoom(const mx::Room& room) const;
    // The signed-in user's id; ChatException(signInRejected) when there is none.
    QString me() const;
    // The same, empty when there is none.
    QString userId() const;
    // The client's room with that id, whatever its membership;
    // ChatException(unknown) when the client has no such room.
    mx::RoomPtr room(const QString& chatId) const;
    // The event from the event cache (same room only), the open timeline,
    // else the library (store, then server); null when none has it.
    QCoro::Task<mx::EventPtr> findEvent(mx::RoomPtr room, QString eventId);
    // Extra content every message sent to the room carries: the client
    // content for the direct chat with the agent, else an empty object.
    nlohmann::json extraFor(const mx::Room& room) const;
    // The probe of the connection monitor: the home server's versions,
    // fetched past any cache; a failure propagates.
    QCoro::Task<bool> serverAnswers();
    // The connection monitor, made on first use.
    ConnectionMonitor& connection();
    bool hasConnection() const { return connection_ != nullptr; }

    // A feed that starts with current() and then forwards every value and
    // error of changes while the feed lives.
    template <class T, class Changes>
    std::shared_ptr<Feed<T>> seeded(std::function<T()> current, Changes& changes);

    // ---- error guard
    // Runs action; every failure leaves as a ChatException (see error_guard.h).
    // With a chat id, a refusal that may mean "not in the room" is checked
    // against the server's joined rooms and becomes chatGone when the chat is gone.
    template <class T, class Action>
    QCoro::Task<T> guard(Action action, std::optional<QString> chatId = std::nullopt,
                         bool signingIn = false) {
        return guarded<T>(std::move(action), GuardOptions{std::move(chatId), signingIn},
                          goneCheck());
    }
    GoneCheck goneCheck();


    // Rebuilds the message list of an open chat.
    void refreshTimeline(const QString& chatId) const;

    // Sends, local echoes, files being prepared and uploads (send_queue.h).
    SendQueue& sendQueue() { return *sendQueue_; }
    // Files messages are sent from, by transaction id (local_copies.h).
    LocalCopies& localCopies() { return *localCopies_; }

    // ---- room holding and idle release (room_holding.cpp)
    int holdRoom(const QString& chatId);
    void letRoomGo(const QString& chatId);
    void roomRead(const QString& chatId);
    int releaseIdleRooms(std::chrono::milliseconds idle = idleLimit);
    bool release(mx::Room& room);
    bool isHeld(const QString& chatId) const { return holds_.count(chatId) > 0; }
    // Rooms read and not released yet: the candidates of the idle release.
    bool isLoaded(const QString& chatId) const { return loadedAt_.count(chatId) > 0; }
    std::size_t loadedCount() const { return loadedAt_.size(); }
    // The tick that releases idle rooms; none until a room was read.
    const TimerHandle* idleTimer() const { return idleTimer_.get(); }
    void stopIdleRelease() { idleTimer_.reset(); }
    // The room once the client knows it; none when giveUp() turns true first.
    QCoro::Task<mx::RoomPtr> roomOnceKnown(QString chatId, std::function<bool()> giveUp);

    static constexpr std::chrono::milliseconds idleTick{60000};
    static constexpr std::chrono::milliseconds idleLimit{300000};
    static constexpr int keptMemberLimit = 20;

    // ---- change signal and the forum index (versions.cpp)
    // A change of one chat goes to the chat list; a change of every chat
    // also makes the forum index be read again.
    Changes& chatsChanged();
    bool hasChatsChanged() const { return chatsChanged_ != nullptr; }
    // Hands the chats each sync and local change names to the chat list
    // while one is given.
    void watchChanges();
    void sendChangesTo(ChatList* list) { changesTo_ = list; }
    void stopWatchingChanges() { changeWatches_.clear(); }
    std::shared_ptr<const Forums> forums();
    std::vector<mx::RoomPtr> topicRoomsOf(const mx::Room& space);
    mx::RoomPtr forumSpaceOf(const mx::Room& room);
    mx::RoomPtr forumOfTopic(const mx::Room& room) const;

    // The service's coroutines: `co_await core.tasks().run(x)` ends one
    // quietly when the service went away during the wait.
    TaskScope& tasks() { return tasks_; }

private:
    // the parts are given the same client; it outlives them and the core
    const std::shared_ptr<mx::Client> client_;
    const ServiceSettings settings_;
    OpenTimelines timelines_;
    EventCache eventCache_;
    TelegramRoutes telegramRoutes_;
    LoginRun loginRun_;
    DeliveryBook deliveries_;
    CallFactsBook callFacts_;
    Worker files_{QStringLiteral("chat-files")};
    // Bound to this service's home server: two services in one process may
    // talk to different servers.
    BridgeTable bridges_;
    struct Clients;
    std::unique_ptr<Clients> clients_;
    TaskScope tasks_;
    QString language_ = QStringLiteral("ru");
    std::unique_ptr<Changes> chatsChanged_;
    // what the client reports changed, handed to the chat list and the forum index
    std::vector<Subscription> changeWatches_;
    ForumsCache forumsCache_;
    std::unique_ptr<ConnectionMonitor> connection_;
    std::unique_ptr<TimerHandle> idleTimer_;
    // hold counts, and when each read room was last noted
    std::map<QString, int> holds_;
    std::map<QString, QDateTime> loadedAt_;
    std::unique_ptr<SendQueue> sendQueue_;
    std::unique_ptr<LocalCopies> localCopies_;
    std::shared_ptr<const MessageFieldReaders> fieldReaders_;
    // the receiver of the change reports; none before the parts are made and after they went
    ChatList* changesTo_ = nullptr;
    // last, so that they go first: their work uses the pieces above
    std::unique_ptr<Names> names_;
    std::unique_ptr<Leaving> leaving_;
};

namespace detail {
template <class T>
struct SeededFeed final : Feed<T> {
    Subscription forward;
};
} // namespace detail

template <class T, class Changes>
std::shared_ptr<Feed<T>> Core::seeded(std::function<T()> current, Changes& changes) {
    auto feed = std::make_shared<detail::SeededFeed<T>>();
    feed->emit(current());
    std::weak_ptr<detail::SeededFeed<T>> weak = feed;
    feed->forward = changes.listen(
        [weak](const T& value) {
            if (auto f = weak.lock()) f->emit(value);
        },
        [weak](std::exception_ptr error) {
            if (auto f = weak.lock()) f->emitError(error);
        });
    return feed;
}

} // namespace matrix_service
} // namespace tolm
