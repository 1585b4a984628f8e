#pragma once
// The agent service's records as its JSON writes them, the per-chat options
// of the agent chat, the events of an answer stream and the decoder of the
// stream's server-sent-events text. Every reader is tolerant: a bad field
// takes its default, and a record that cannot be identified reads as none.
// Nothing here performs input or output.

#include "base/registry/registry.h"
#include "data/models.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace tolm {

enum class AgentRole { user, assistant };

// "user" or "assistant"; any other text is none.
std::optional<AgentRole> agentRoleOf(const QString& wire);
QString agentRoleWire(AgentRole role);

// An ISO 8601 date-time (with or without zone) in local time; none otherwise.
std::optional<QDateTime> agentTimeOf(const nlohmann::json& value);

// The answer of GET me.
struct AgentAccount {
    QString role;  // "pro", "max", "admin", "superadmin"; "" without an account
    std::optional<std::int64_t> pointsRemaining;
    std::optional<std::int64_t> pointsLimit;

    bool operator==(const AgentAccount&) const = default;

    // A non-object gives the empty account.
    static AgentAccount parse(const nlohmann::json& json);
};

struct AgentProject {
    QString id;
    QString name;
    std::optional<QString> color;
    std::optional<QString> icon;
    int conversationsCount = 0;

    bool operator==(const AgentProject&) const = default;

    // The server's general project, never offered for deletion.
    bool isDefault() const { return id == QStringLiteral("default"); }

    // None without a non-empty id or a string name.
    static std::optional<AgentProject> tryParse(const nlohmann::json& json);
};

// One conversation with the agent.
struct AgentChat {
    QString id;
    QString name;
    QString projectId = QStringLiteral("default");
    bool pinned = false;
    std::optional<QDateTime> updatedAt;
    QString lastText;
    std::optional<AgentRole> lastRole;
    std::optional<QDateTime> lastAt;
    int messagesCount = 0;

    // Times compare as instants.
    bool operator==(const AgentChat&) const = default;

    // None without a non-empty id.
    static std::optional<AgentChat> tryParse(const nlohmann::json& json);
};

// One file of a message.
struct AgentAttachment {
    QString name;
    std::optional<QString> savedName;
    bool isImage = false;
    std::optional<QString> type;  // MIME type
    std::optional<QString> media;  // mxc address once uploaded
    std::optional<QString> path;   // local file the user is sending
    std::optional<double> progress;  // upload progress 0..1 while pending

    bool operator==(const AgentAttachment&) const = default;

    // progress: a function giving the new value (so none can be set); absent keeps the old one.
    AgentAttachment copyWith(std::optional<std::optional<QString>> media = std::nullopt,
                             std::optional<std::optional<QString>> savedName = std::nullopt,
                             std::function<std::optional<double>()> progress = {}) const;

    // None without a string "name" or "saved_name".
    static std::optional<AgentAttachment> tryParse(const nlohmann::json& json);
};

struct AgentMessage {
    QString id;
    AgentRole role = AgentRole::user;
    QString text;
    std::optional<QDateTime> createdAt;
    std::vector<AgentAttachment> attachments;
    bool streaming = false;
    bool failed = false;
    bool stopped = false;

    bool operator==(const AgentMessage&) const = default;

    struct Changes {
        std::optional<std::vector<AgentAttachment>> attachments;
        std::optional<bool> failed;
        std::optional<bool> stopped;
        std::optional<bool> streaming;
        std::optional<QString> text;
    };
    // id, role and createdAt carry over.
    AgentMessage copyWith(Changes changes) const;

    // None without a string id or a known role.
    static std::optional<AgentMessage> tryParse(const nlohmann::json& json);
};

// One uploaded file as the send body lists it.
struct AgentUpload {
    QString media;
    QString name;
    std::optional<QString> type;
    bool isImage = false;

    bool operator==(const AgentUpload&) const = default;

    // {"media", "name", "type", "image"} in that order; no "type" when none.
    nlohmann::ordered_json toJson() const;
};

// A file picked for an agent turn; media is filled once the file is uploaded.
struct AgentOutgoing {
    OutgoingFile file;
    bool isImage = false;
    QString uploadId;
    std::optional<QString> media;

    bool operator==(const AgentOutgoing&) const = default;
};

struct AgentPreferences {
    QString agentName;
    QString userAddress;
    QString interests;

    bool operator==(const AgentPreferences&) const = default;

    // A non-object gives three empty texts.
    static AgentPreferences parse(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;
};

// One page of a conversation, oldest message first.
struct AgentHistory {
    AgentChat chat;
    std::vector<AgentMessage> messages;
    bool hasMore = false;

    bool operator==(const AgentHistory&) const = default;
};

// The answer events.
struct AgentAnswerStarted {
    QString id;
    bool operator==(const AgentAnswerStarted&) const = default;
};
struct AgentUserSaved {
    QString id;
    bool operator==(const AgentUserSaved&) const = default;
};
struct AgentFilesSaved {
    std::map<QString, QString> files;  // saved name -> mxc address
    bool operator==(const AgentFilesSaved&) const = default;
};
struct AgentToken {
    QString content;
    bool operator==(const AgentToken&) const = default;
};
struct AgentStatus {
    QString status;
    bool operator==(const AgentStatus&) const = default;
};
struct AgentRenamed {
    QString name;
    bool operator==(const AgentRenamed&) const = default;
};
struct AgentDone {
    QString content;
    bool operator==(const AgentDone&) const = default;
};
struct AgentCancelled {
    bool operator==(const AgentCancelled&) const = default;
};
struct AgentFailed {
    bool limitReached = false;  // reason "monthly_limit_exceeded"
    bool operator==(const AgentFailed&) const = default;
};

using AgentEvent = std::variant<AgentAnswerStarted, AgentUserSaved, AgentFilesSaved, AgentToken, AgentStatus,
                                AgentRenamed, AgentDone, AgentCancelled, AgentFailed>;

// The event of a wire name and payload; none for unknown names and events
// whose required text is empty.
std::optional<AgentEvent> agentEventOf(const QString& name, const nlohmann::json& payload);

// Turns the text of one answer's event stream, fed in pieces, into events.
// One event's data is capped: a longer one fails the stream rather than
// growing the buffer without end.
class AgentSseParser {
public:
    // The most data one event may carry (and one line may hold).
    static constexpr qsizetype kMaxEventSize = qsizetype(4) << 20;

    // The events completed by this chunk, in input order. Throws
    // ChatException (agentUnavailable, "agent: event too large") when an
    // event grows past kMaxEventSize.
    std::vector<AgentEvent> feed(const QString& chunk);

private:
    void handleLine(QStringView line, std::vector<AgentEvent>& out);
    std::optional<AgentEvent> take();
    [[noreturn]] static void tooLarge();

    QString buffer_;
    QString name_;
    QStringList data_;
    qsizetype dataSize_ = 0;
};

// The forced model (none: the service chooses) and web search of one chat.
struct AgentChatOption {
    std::optional<QString> model;
    bool search = false;

    bool operator==(const AgentChatOption&) const = default;
};

// The agent chats' options for the run of the app; never stored.
class AgentChatOptions final : public Notifier<std::map<QString, AgentChatOption>> {
public:
    AgentChatOptions() = default;
    void set(const QString& chatId, std::optional<QString> model, bool search);
    AgentChatOption of(const QString& chatId) const;
};

extern const NotifierProvider<AgentChatOptions> agentChatOptionsProvider;

} // namespace tolm
