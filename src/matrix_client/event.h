#pragma once
// Immutable Matrix events. An event object never changes: every change
// (send state, redaction, new content) makes a new object, so holders can
// tell a change by comparing pointers. The same type carries account data
// and ephemeral events (type and content only).
//
// An event keeps its JSON text once; the fields every list reads (type, ids,
// sender, state key, time, send state, transaction id) are read out at once,
// the tree behind content() and json() only when first asked for. Most
// synced events are stored and never shown, so they never get a tree.

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tolm::mx {

class Event;
using EventPtr = std::shared_ptr<const Event>;
// A timeline's events, newest first: new events join at the front and
// older pages at the back, each without moving the others.
using TimelineEvents = std::deque<EventPtr>;

// Hands out one shared QString per distinct text, so that the event types,
// senders and room ids repeated across thousands of events are held once.
// Common event types are shared by every pool. One thread at a time.
class TextPool {
public:
    QString get(std::string_view utf8);

private:
    std::deque<std::string> keys_; // the keys' bytes, which texts_ views
    std::unordered_map<std::string_view, QString> texts_;
};

// Where a send stands; events from the server are synced. Sent and synced,
// and events known only from room state, count as sent.
enum class SendState { error, sending, sent, synced };

QString sendStateName(SendState state);
std::optional<SendState> sendStateFromName(const QString& name);

// The key in an event's "unsigned" data that carries a local send state, so
// that a synthetic sync answer can mark an event as failed.
inline constexpr const char* kSendStateKey = "tolm.send_state";
// The key in "unsigned" naming the outbox file of an unsent file event.
inline constexpr const char* kOutboxKey = "tolm.outbox";

class Event {
public:
    // A client-format event; room_id falls back to roomId. The send state is
    // the one marked in unsigned data (kSendStateKey), else synced. Never throws:
    // missing or mistyped fields read as empty.
    static EventPtr fromJson(nlohmann::json json, const QString& roomId = {});
    static EventPtr fromJson(nlohmann::json json, const QString& roomId, SendState state);
    // An account-data or ephemeral event: {"type", "content"}.
    static EventPtr basic(const QString& type, nlohmann::json content);
    // An event from its JSON text (as received or stored), read as fromJson
    // reads a tree; null when the text is not a well-formed JSON object.
    // Repeated texts come from pool when one is given.
    static EventPtr fromText(std::string text, const QString& roomId = {}, TextPool* pool = nullptr);

    const QString& type() const { return type_; }
    const QString& eventId() const { return eventId_; }
    const QString& senderId() const { return senderId_; }
    const QString& roomId() const { return roomId_; }
    const std::optional<QString>& stateKey() const { return stateKey_; }
    bool isState() const { return stateKey_.has_value(); }
    // "origin_server_ts" in milliseconds since the epoch (0 when absent).
    qint64 originServerTs() const { return ts_; }
    QDateTime time() const { return QDateTime::fromMSecsSinceEpoch(ts_); }
    SendState status() const { return status_; }
    bool isSent() const { return status_ == SendState::sent || status_ == SendState::synced; }

    // Always an object.
    const nlohmann::json& content() const;
    // Always an object.
    const nlohmann::json& unsignedData() const;
    // The content read from the text for one use, without making the tree
    // that content() keeps (the kept tree's content when there is one):
    // for holders that read a few fields once and keep what they read.
    // Always an object.
    nlohmann::json readContent() const;
    // Whether the parsed tree is held (made by content(), json() and the like).
    bool holdsTree() const { return treeReady_.load(std::memory_order_acquire); }
    // The whole event as stored (with the send-state mark when not synced).
    const nlohmann::json& json() const { return tree(); }
    nlohmann::json toJson() const { return tree(); }
    // The same as compact JSON text, as the store keeps it (room_id may be
    // left out when it is the room's).
    const std::string& text() const { return text_; }

    bool redacted() const;
    // The redaction event that redacted this one (unsigned.redacted_because), or null.
    const nlohmann::json& redactedBecause() const;
    // The event a redaction redacts (top-level "redacts", else content.redacts).
    QString redacts() const;
    // m.relates_to: rel_type and event_id; the reply target of m.in_reply_to.
    QString relationshipType() const;
    // Whether m.relates_to's rel_type is relType (no text is made).
    bool relatesAs(std::string_view relType) const;
    QString relationshipEventId() const;
    QString inReplyTo() const;
    // m.annotation key.
    QString annotationKey() const;
    // unsigned.transaction_id, or empty.
    const QString& transactionId() const { return transactionId_; }
    // The transaction id when present, else the event id.
    QString localId() const;
    // unsigned.prev_content (null when absent).
    const nlohmann::json& prevContent() const;
    // content.body when it is text, else empty.
    QString body() const;
    // content.msgtype when it is text, else empty.
    QString messageType() const;
    // The content to show for an edit: m.new_content when this is an m.replace
    // whose m.new_content is an object, else the content.
    const nlohmann::json& shownContent() const;

    EventPtr withStatus(SendState state) const;
    // The same event with another id (a local echo that got its server id).
    EventPtr withEventId(const QString& eventId, SendState state) const;
    // The redacted form: content stripped to what the redaction rules keep,
    // unsigned.redacted_because set to the redaction.
    EventPtr redactedBy(const Event& redaction) const;
    // The same event with the replacement content of an edit (the shown event).
    EventPtr withContent(nlohmann::json content) const;

    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

private:
    Event() = default;
    // Makes an event of a changed tree: fields read again, text written.
    static EventPtr ofTree(nlohmann::json json, const QString& roomId);
    void readTree();
    // The tree, made from the text on first use (any thread).
    const nlohmann::json& tree() const;
    void setTree(nlohmann::json json) const;
    static nlohmann::json stripForRedaction(const QString& type, const nlohmann::json& content);

    QString type_, eventId_, senderId_, roomId_, transactionId_;
    std::optional<QString> stateKey_;
    qint64 ts_ = 0;
    SendState status_ = SendState::synced;
    std::string text_;
    mutable std::once_flag treeMade_;
    // Set once the tree is there: a read after that skips the once-flag,
    // which costs a thread-local write each time (rows read it many times).
    mutable std::atomic<bool> treeReady_{false};
    mutable nlohmann::json json_;
    // Content and unsigned data inside json_, both read for every row.
    mutable const nlohmann::json* content_ = nullptr;
    mutable const nlohmann::json* unsigned_ = nullptr;
};

// An event as a server sent it: the marks that only this client may set
// (send state, outbox) are dropped, so a server cannot make another user's
// message look like a failed send of ours. The same event when it has none.
EventPtr fromServer(EventPtr event);

// Text of a JSON value when it is a string, else empty.
QString jsonText(const nlohmann::json& object, const char* key);
// The object at key, or a shared empty object.
const nlohmann::json& jsonObject(const nlohmann::json& object, const char* key);
QString toQString(const nlohmann::json& value);
nlohmann::json toJson(const QString& text);

// The display form of a user id's localpart for members without a name:
// "@john_doe:x" -> "John Doe".
QString fallbackNameOf(const QString& userId);
// True for a well-formed Matrix user id ("@localpart:server").
bool isValidUserId(const QString& userId);

} // namespace tolm::mx
