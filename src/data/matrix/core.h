#pragma once
// The shared state of the Matrix chat service. Every feature part of
// MatrixChatService holds a reference to the one Core and reads and writes
// its fields directly; Core itself is internal to src/data/matrix.
//
// Core's own pieces are spread over several sources: core.cpp (construction,
// small look-ups), guard (error guard), send_queue.cpp (sending and the send
// watchdog), room_holding.cpp (holding and idle release) and versions.cpp
// (change signal, forum index).

#include "base/feed.h"
#include "base/clock.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "base/worker.h"
#include "content/stickers.h"
#include "data/chat_exception.h"
#include "data/client_info.h"
#include "data/matrix/error_guard.h"
#include "data/matrix/service_lines.h"
#include "data/matrix/service_settings.h"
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
class FilePushHandoff;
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
class Contacts;
class Leaving;
class Names;
class Push;
class Session;
class Timeline;

// What a bridge reported about an own message sent into a portal.
enum class TelegramDelivery { delivered, pending, failed };
// The delivery a bridge's send-status "status" names; none for other values.
std::optional<TelegramDelivery> telegramDeliveryOf(const QString& status);

class Core;
// Runs an upkeep step on its own; a failure only runs onFailure (while the
// service lives), so the step that started it can run again later.
void startStep(Core& core, QCoro::Task<> step, std::function<void()> onFailure = {});

// A file still being prepared for sending (before the library has its event).
struct Preparing {
    QString txid;
};

// An upload in flight.
struct Upload {
    QString chatId;
    UploadProgress progress;
};

// The own profile and presence of the signed-in user.
struct OwnProfileState {
    std::optional<UserProfile> profile;
    EventStream<UserProfile> changes;
    bool loading = false;
    bool sharePresence = true;
    bool inFront = true;
};

// The parts other parts call into; set by MatrixChatService once all exist.
struct PartLinks {
    Leaving* leaving = nullptr;
    Session* session = nullptr;
    Push* push = nullptr;
    Names* names = nullptr;
    Contacts* contacts = nullptr;
    ChatList* chatList = nullptr;
    Timeline* timeline = nullptr;
};

class Core {
public:
    using SendAction = std::function<QCoro::Task<std::optional<QString>>()>;

    Core(std::shared_ptr<mx::Client> client, QString cacheDir, ClientInfo clientInfo,
         QString mediaDir, std::shared_ptr<FilePushHandoff> pushHandoff,
         std::function<bool()> goesDirect,
         std::shared_ptr<FileTelegramContactsStore> contactsStore, ServiceSettings settings);
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // ---- constructor arguments and settings
    std::shared_ptr<mx::Client> client;
    QString cacheDir;
    ClientInfo clientInfo;
    QString mediaDir;
    std::shared_ptr<FilePushHandoff> pushHandoff;
    std::function<bool()> goesDirect;
    std::shared_ptr<FileTelegramContactsStore> contactsStore;
    ServiceSettings settings;
    // The language code of the active locale; set by the root view.
    QString language = QStringLiteral("ru");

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

    PartLinks parts;

    // Ends the directory, admin, bridge and sticker clients (the service's
    // end; one made later starts ended); the others end with the process.
    void closeClients();

    // ---- shared state
    // what the client reports changed, handed to the chat list and the forum index
    std::vector<Subscription> changeWatches;
    ForumsCache forumsCache;

    // timelines of open chats
    std::map<QString, std::shared_ptr<mx::Timeline>> timelines;
    // room holding and idle release
    std::map<QString, int> holds;
    std::map<QString, QDateTime> loadedAt;
    std::unique_ptr<TimerHandle> idleTimer;
    // sends in flight; sends deleted while in flight
    std::set<QString> sending;
    std::set<QString> dropped;
    // the send watchdog: when each queue head was first seen
    std::map<std::weak_ptr<const void>, QDateTime, std::owner_less<>> queueHeadSeen;
    std::unique_ptr<TimerHandle> sendWatchdog;
    // local echoes of texts and their 450 ms hold
    std::map<QString, std::vector<mx::EventPtr>> localEchoes;
    std::map<QString, std::unique_ptr<TimerHandle>> echoHolds;
    // events loaded outside a timeline
    std::map<QString, mx::EventPtr> eventCache;
    // chats whose message list must be rebuilt
    EventStream<QString> messageRefreshes;
    // messages hidden during this run
    std::set<QString> hiddenNow;
    // Telegram sponsored messages
    EventStream<QString> sponsoredChanges;
    std::map<QString, std::optional<TelegramSponsored>> sponsored;
    // files still being prepared for sending
    std::map<QString, std::vector<Preparing>> preparing;
    // uploads in flight
    std::map<QString, Upload> uploads;
    std::map<const void*, QString> uploadBodies;
    std::map<QString, std::unique_ptr<TimerHandle>> progressTimers;
    // local copies of media being sent
    std::map<QString, QString> localCopies;
    // media downloads in flight, by media key
    std::map<QString, std::shared_ptr<void>> downloads;
    std::map<QString, std::function<void()>> downloadCancels;
    // the sticker shelf last saved and the account-data event current then
    std::optional<std::pair<StickerShelf, mx::EventPtr>> stickerShelf;
    // member look-ups of the chat list
    std::set<QString> knownMembers;
    // recounted unread count of muted chats
    std::map<QString, int> mutedUnread;
    // the saved-messages chat found during this run
    std::optional<QString> savedFound;
    OwnProfileState ownProfile;
    // the next end of a timed mute
    std::unique_ptr<TimerHandle> muteEndTimer;
    // the chats of this login are known
    bool chatsKnown = false;
    // the bridges' delivery reports, by event id
    std::map<QString, TelegramDelivery> deliveries;
    // what happened to each call, for the call lines
    CallFactsBook callFacts;
    // disk work of the service (clearing the cache folder)
    Worker files{QStringLiteral("chat-files")};
    // start of the current login state
    QDateTime sessionStart;
    // invites being joined or declined
    std::set<QString> answeringInvites;
    Subscription afterSyncWatch;
    Subscription syncStatusWatch;
    Subscription profileWatch;
    Subscription loginWatch;
    // fired when contact names change
    EventStream<std::monostate> namesChanged;

    // ---- look-ups every part uses
    Clock& clock() const;
    // The signed-in user's id; ChatException(signInRejected) when there is none.
    QString me() const;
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

    // ---- sending (send_queue.cpp)
    // Runs one library send under its transaction id; a second send of a
    // transaction in flight answers none without sending. A message deleted
    // while its send ran is redacted (or its echo cancelled) afterwards.
    QCoro::Task<std::optional<QString>> send(mx::RoomPtr room, QString txid, SendAction action);
    // The user deleted a message that is not sent yet.
    QCoro::Task<void> drop(mx::EventPtr event);
    // Cancels the unsent event with that local id; never fails.
    QCoro::Task<void> dropEcho(mx::RoomPtr room, QString txid);
    // Makes sure the watchdog runs (every 30 s while a send may wait).
    void watchSendQueues();
    // Lets go of queue heads that stood still for 180 s; answers how many.
    int unstickSendQueues();
    // After start: sends again, in order, the events the store keeps as sending.
    QCoro::Task<void> sendLeftovers();
    QCoro::Task<void> sendInOrder(mx::RoomPtr room, std::vector<mx::EventPtr> events);
    // Shows a stored sending event as failed; never fails.
    QCoro::Task<void> markFailed(mx::RoomPtr room, mx::EventPtr event);
    // The client has the room and it is joined.
    bool onPhone(const QString& chatId) const;
    static QString txidOf(const mx::Event& event);
    std::optional<UploadProgress> uploadProgressOf(const QString& txid) const;
    // Refreshes the chat's open timeline no more than once every 200 ms.
    void uploadProgressed(const QString& chatId);
    const Preparing* preparingOf(const QString& chatId, const QString& txid) const;
    void dropPreparing(const QString& chatId, const QString& txid);
    // Rebuilds the message list of an open chat.
    void refreshTimeline(const QString& chatId) const;
    // Sends a stored message again (a leftover after start); the media part
    // puts its own in place. The default sends it under its transaction id.
    std::function<QCoro::Task<void>(mx::RoomPtr, mx::EventPtr)> sendAgain;
    std::function<QCoro::Task<void>(mx::RoomPtr, mx::EventPtr)> defaultSendAgain();

    static constexpr std::chrono::milliseconds watchdogTick{30000};
    static constexpr std::chrono::milliseconds stallLimit{180000};

    // ---- room holding and idle release (room_holding.cpp)
    int holdRoom(const QString& chatId);
    void letRoomGo(const QString& chatId);
    void roomRead(const QString& chatId);
    int releaseIdleRooms(std::chrono::milliseconds idle = idleLimit);
    bool release(mx::Room& room);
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
    // Hands the chats each sync and local change names to the chat list.
    void watchChanges();
    std::shared_ptr<const Forums> forums();
    std::vector<mx::RoomPtr> topicRoomsOf(const mx::Room& space);
    mx::RoomPtr forumSpaceOf(const mx::Room& room);
    mx::RoomPtr forumOfTopic(const mx::Room& room) const;

    // The service's coroutines: `co_await core.tasks().run(x)` ends one
    // quietly when the service went away during the wait.
    TaskScope& tasks() { return tasks_; }

private:
    struct Clients;
    std::unique_ptr<Clients> clients_;
    TaskScope tasks_;
    std::unique_ptr<Changes> chatsChanged_;
    std::unique_ptr<ConnectionMonitor> connection_;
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
