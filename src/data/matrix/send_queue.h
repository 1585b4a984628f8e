#pragma once
// Sending through the library's per-room send queues, and what is shown of a
// message before the library has it: transactions in flight, messages deleted
// while they are sent, the watchdog that lets go of a queue head that stands
// still, local echoes of texts, files being prepared and uploads in flight.
// The one owner of that state; the parts change it through these methods.

#include "base/clock.h"
#include "data/chat_service_core.h"
#include "data/models.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm {
class TaskScope;
namespace mx {
class Client;
class Event;
class Room;
using EventPtr = std::shared_ptr<const Event>;
using RoomPtr = std::shared_ptr<Room>;
} // namespace mx

namespace matrix_service {

class Core;

// A file sent through the part-upload service, shown until its event is sent.
struct Preparing {
    QString txid;
    OutgoingFile file;
    // the shown time of the message
    QDateTime createdAt;
    qint64 size = 0;
    std::optional<QString> replyToId;
    std::optional<QString> sentKey;
    // the user deleted the message during the upload
    bool cancelRequested = false;
    // the upload failed; the entry stays for a retry
    bool uploadFailed = false;
};

class SendQueue {
public:
    using SendAction = std::function<QCoro::Task<std::optional<QString>>()>;
    using SendAgain = std::function<QCoro::Task<void>(mx::RoomPtr, mx::EventPtr)>;

    // core answers the look-ups (clock, open timelines, error guard) and runs
    // the coroutines in its scope; client is the core's, which outlives the queue.
    SendQueue(Core& core, mx::Client& client);
    ~SendQueue();
    SendQueue(const SendQueue&) = delete;
    SendQueue& operator=(const SendQueue&) = delete;

    static QString txidOf(const mx::Event& event);

    // ---- sends
    // Runs one library send under its transaction id; a second send of a
    // transaction in flight answers none without sending. A message deleted
    // while its send ran is redacted (or its echo cancelled) afterwards.
    QCoro::Task<std::optional<QString>> send(mx::RoomPtr room, QString txid, SendAction action);
    bool isSending(const QString& txid) const { return sending_.count(txid) > 0; }
    bool sendsNone() const { return sending_.empty(); }
    // The user deleted a message that is not sent yet.
    QCoro::Task<void> drop(mx::EventPtr event);
    // Transactions the user deleted during this run.
    const std::set<QString>& dropped() const { return dropped_; }
    bool isDropped(const QString& txid) const { return dropped_.count(txid) > 0; }
    // Hides the message of that transaction for the rest of the run, as a
    // send deleted while in flight is.
    void markDropped(const QString& txid) { dropped_.insert(txid); }
    // Cancels the unsent event with that local id; never fails.
    QCoro::Task<void> dropEcho(mx::RoomPtr room, QString txid);
    // After start: sends again, in order, the events the store keeps as sending.
    QCoro::Task<void> sendLeftovers();
    QCoro::Task<void> sendInOrder(mx::RoomPtr room, std::vector<mx::EventPtr> events);
    // Shows a stored sending event as failed; never fails.
    QCoro::Task<void> markFailed(mx::RoomPtr room, mx::EventPtr event);
    // Sends a stored message again (a leftover after start); the media part
    // puts its own in place. The default sends it under its transaction id.
    QCoro::Task<void> sendAgain(mx::RoomPtr room, mx::EventPtr event);
    void setSendAgain(SendAgain sendAgain) { sendAgain_ = std::move(sendAgain); }

    // ---- the watchdog
    // Makes sure the watchdog runs (every 30 s while a send may wait).
    void watchSendQueues();
    bool watching() const { return watchdog_ && watchdog_->isActive(); }
    void stopWatching() { watchdog_.reset(); }
    // Lets go of queue heads that stood still for 180 s, telling the stall
    // hook of each; answers how many.
    int unstickSendQueues();
    // This service's own hook; none: a head is let go silently.
    void setStallHook(SendQueueStallHook hook) { stallHook_ = std::move(hook); }

    static constexpr std::chrono::milliseconds watchdogTick{30000};
    static constexpr std::chrono::milliseconds stallLimit{180000};

    // ---- local echoes of texts (shown until the library has the event)
    void addLocalEcho(const QString& chatId, mx::EventPtr echo);
    // Removes the echo with that transaction id; answers whether one went.
    bool removeLocalEcho(const QString& chatId, const QString& txid);
    // The chat's echoes, oldest first; empty when none.
    const std::vector<mx::EventPtr>& localEchoesOf(const QString& chatId) const;
    bool hasLocalEchoes() const { return !localEchoes_.empty(); }
    // Refreshes the chat's open timeline once hold has passed; a new hold
    // replaces the one running.
    void holdEcho(const QString& chatId, std::chrono::milliseconds hold);
    bool holdsEcho(const QString& chatId) const { return echoHolds_.count(chatId) > 0; }
    bool holdsAnyEcho() const { return !echoHolds_.empty(); }
    // Ends the hold without a refresh (the chat's list is closed).
    void endEchoHold(const QString& chatId) { echoHolds_.erase(chatId); }

    // ---- files being prepared and uploads in flight
    void prepare(const QString& chatId, Preparing file);
    const Preparing* preparingOf(const QString& chatId, const QString& txid) const;
    // The chat's files being prepared, oldest first; empty when none.
    const std::vector<Preparing>& preparingIn(const QString& chatId) const;
    bool isPreparingIn(const QString& chatId) const { return preparing_.count(chatId) > 0; }
    void dropPreparing(const QString& chatId, const QString& txid);
    // Changes the chat's entry of that transaction; false when there is none.
    bool updatePreparing(const QString& chatId, const QString& txid, const std::function<void(Preparing&)>& change);
    // The user deleted the message: its upload stops at its next check and
    // the entry goes; a failed entry's prepared copy is discarded.
    void cancelPreparing(const QString& chatId, const QString& txid);
    void setDiscardPrepared(std::function<void(const Preparing&)> discard) { discardPrepared_ = std::move(discard); }
    // Sends a failed part upload again (the media part puts its own in place;
    // the default does nothing).
    using SendPreparingAgain = std::function<QCoro::Task<void>(QString chatId, Preparing entry)>;
    void setSendPreparingAgain(SendPreparingAgain again) { sendPreparingAgain_ = std::move(again); }
    QCoro::Task<void> sendPreparingAgain(QString chatId, Preparing entry);
    void uploadStarted(const QString& txid, const QString& chatId, UploadProgress progress);
    // Stores the counts of a running upload (none when it ended meanwhile).
    void uploadCounted(const QString& txid, qint64 sent, qint64 total);
    bool isUploading(const QString& txid) const { return uploads_.count(txid) > 0; }
    void uploadEnded(const QString& txid) { uploads_.erase(txid); }
    std::optional<UploadProgress> uploadProgressOf(const QString& txid) const;
    // Refreshes the chat's open timeline no more than once every 200 ms.
    void uploadProgressed(const QString& chatId);

    // Stops the timers (the service ends).
    void stop();

private:
    struct Upload {
        QString chatId;
        UploadProgress progress;
    };
    bool onPhone(const QString& chatId) const;

    Core& core_;
    mx::Client* const client_;
    // sends in flight; sends deleted while in flight
    std::set<QString> sending_;
    std::set<QString> dropped_;
    // when each queue head was first seen
    std::map<std::weak_ptr<const void>, QDateTime, std::owner_less<>> queueHeadSeen_;
    std::unique_ptr<TimerHandle> watchdog_;
    std::map<QString, std::vector<mx::EventPtr>> localEchoes_;
    std::map<QString, std::unique_ptr<TimerHandle>> echoHolds_;
    std::map<QString, std::vector<Preparing>> preparing_;
    std::map<QString, Upload> uploads_;
    std::map<QString, std::unique_ptr<TimerHandle>> progressTimers_;
    SendAgain sendAgain_;
    SendQueueStallHook stallHook_;
    std::function<void(const Preparing&)> discardPrepared_;
    SendPreparingAgain sendPreparingAgain_;
};

} // namespace matrix_service
} // namespace tolm
