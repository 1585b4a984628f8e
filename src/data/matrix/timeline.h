#pragma once
// The timeline part of MatrixChatService: the live message list of an open
// chat, older history, sending and editing texts with their local echo,
// forwards and retries, reactions, deletion and hiding, read marks, readers
// and typing.
//
// timeline.cpp holds the feed and the list build, timeline_sending.cpp the
// sends, timeline_actions.cpp reactions, deletion and hiding, and
// timeline_reading.cpp read marks, readers and typing.

#include "app/feed.h"
#include "data/agent_command.h"
#include "data/chat_service.h"
#include "data/matrix/part.h"
#include "data/models.h"
#include "matrix_client/async.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tolm {
struct BridgeRoom;
struct MessageMarkup;
namespace mx {
class Event;
class Room;
class Timeline;
using EventPtr = std::shared_ptr<const Event>;
using RoomPtr = std::shared_ptr<Room>;
} // namespace mx
} // namespace tolm

namespace tolm::service {

enum class TelegramDelivery;

// Replied-to events that are not in the timeline, by event id; an entry
// without an event is being fetched or was not found.
using Quoted = std::map<QString, mx::EventPtr>;

// What a message was built from; equal inputs give the same message object.
using MemoInput = std::variant<std::monostate, const void*, std::int64_t, QString>;
using MemoInputs = std::vector<MemoInput>;

// The messages of the previous build with their inputs, so that a rebuild
// hands out the very same objects for unchanged messages.
class KeptMessages {
public:
    void begin() { next_.clear(); }
    // The kept message when the key's inputs are unchanged (kept for the next
    // build too), else null.
    ChatMessagePtr same(const QString& key, const MemoInputs& inputs);
    void put(const QString& key, MemoInputs inputs, ChatMessagePtr message);
    void end() { current_.swap(next_); next_.clear(); }
    std::size_t size() const { return current_.size(); }

private:
    using Entries = std::map<QString, std::pair<MemoInputs, ChatMessagePtr>>;
    Entries current_, next_;
};

class Timeline final : public Part {
public:
    explicit Timeline(Core& core);
    ~Timeline();

    // ---- the feed (newest first, single listener; dropping the feed ends the watch)
    FeedPtr<MessageList> watchMessages(QString chatId);
    QCoro::Task<OlderMessages> loadOlder(QString chatId);

    // ---- sending
    // A chat the client does not know raises ChatException(chatGone), so that
    // typed text is never silently lost.
    QCoro::Task<void> sendText(QString chatId, QString text, SendTextOptions options);
    QCoro::Task<void> editText(QString chatId, QString eventId, QString text, StyleRanges styles);
    QCoro::Task<void> forwardMessage(QString fromChatId, QString eventId, QString toChatId);
    QCoro::Task<void> retrySend(QString chatId, QString eventId);
    QCoro::Task<void> sendAgentCommand(QString chatId, AgentCommand command);

    // ---- reactions, deletion and hiding
    QCoro::Task<void> toggleReaction(QString chatId, QString eventId, QString key);
    QCoro::Task<void> deleteMessage(QString chatId, QString eventId);
    QCoro::Task<void> hideMessage(QString chatId, QString eventId);

    // ---- read marks, readers and typing (never fail, except readers)
    QCoro::Task<void> markRead(QString chatId);
    QCoro::Task<void> markReadUpTo(QString chatId, QString eventId);
    QCoro::Task<std::optional<UnreadStart>> unreadStart(QString chatId);
    QCoro::Task<std::vector<Person>> readers(QString chatId, QString eventId);
    QCoro::Task<void> setTyping(QString chatId, bool typing);

    // ---- the list build (public for the benchmark and the tests)
    MessageList messages(const mx::Timeline& timeline, const std::shared_ptr<Quoted>& quoted,
                         const std::function<void()>& refresh, KeptMessages& kept);
    // One event as a message.
    ChatMessagePtr message(const mx::EventPtr& event, const mx::Timeline* timeline,
                           const std::shared_ptr<Quoted>& quoted,
                           const std::function<void()>& refresh, bool read,
                           const std::optional<BridgeRoom>& bridge,
                           std::optional<TelegramDelivery> delivery = std::nullopt);
    // Index of the newest event another member has read (or written after),
    // into the timeline's events; their number when none.
    std::size_t firstReadIndex(const mx::Timeline& timeline, const std::optional<BridgeRoom>& bridge) const;

    // Event filters.
    static bool isMessage(const mx::Event& event);
    static bool isCallInvite(const mx::Event& event);

    // The ids the user hid in a room, oldest first.
    static std::vector<QString> hiddenIn(const mx::Room& room);
    static constexpr int hiddenLimit = 2000;
    static constexpr std::chrono::milliseconds echoHold{450};

    // The read position this session moved the marker to, per chat (ms).
    const std::map<QString, qint64>& readUpTo() const { return readUpTo_; }

    // One watch of a chat (internal).
    struct Watch;

private:

    // sending
    QCoro::Task<void> sendTextNow(mx::RoomPtr room, QString txid, MessageMarkup markup, nlohmann::json extra,
                                  SendTextOptions options, mx::EventPtr replied);
    void showLocalText(const mx::Room& room, const QString& txid, const QString& body,
                       const std::optional<QString>& html, const mx::EventPtr& replied);
    void dropLocalText(const QString& chatId, const QString& txid);
    mx::EventPtr loadedEvent(const mx::Room& room, const QString& eventId) const;
    mx::RoomPtr roomOrGone(const QString& chatId) const;
    // mapping helpers
    std::vector<mx::EventPtr> edits(const mx::EventPtr& event, const mx::Timeline* timeline) const;
    mx::EventPtr shown(const mx::EventPtr& event, const mx::Timeline* timeline) const;
    std::optional<ReplyPreview> replyPreview(const mx::EventPtr& event, const mx::Timeline* timeline,
                                             const mx::RoomPtr& room, const std::shared_ptr<Quoted>& quoted,
                                             const std::function<void()>& refresh);
    std::vector<Reaction> reactions(const mx::EventPtr& event, const mx::Timeline* timeline,
                                    const mx::Room& room) const;
    std::optional<MemoInputs> madeFrom(const mx::EventPtr& event, const mx::Timeline& timeline,
                                       const std::map<QString, mx::EventPtr>& byId, const Quoted& quoted,
                                       bool read, std::optional<TelegramDelivery> delivery,
                                       const std::optional<BridgeRoom>& bridge) const;
    bool veiled(const mx::Event& event, const std::vector<QString>& hidden) const;
    std::shared_ptr<mx::Timeline> openTimeline(const QString& chatId) const;
    QCoro::Task<void> setReadMarkers(mx::RoomPtr room, QString eventId);

    QCoro::Task<OlderMessages> requestOlder(std::shared_ptr<mx::Timeline> timeline);

    std::map<QString, mx::Completion<OlderMessages>> olderRequests_;
    std::map<QString, qint64> readUpTo_;
};

} // namespace tolm::service
