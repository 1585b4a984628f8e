/*
 * Translates the agent service's JSON into records and its answer stream into typed events. The
 * record readers share a few helpers that turn unusable fields into defaults, and give none only
 * when a required field is missing. For the stream, feed() cuts chunks into lines, handleLine()
 * gathers an event's name and data, and a blank line makes take() decode them and pass them to
 * agentEventOf(). The parser keeps unfinished text and fields between calls, so one parser must
 * get the chunks of one stream in order. The options notifier at the end keeps per-chat choices in
 * memory.
 */
#include "data/agent_records.h"

#include "base/json_read.h"
#include "data/chat_exception.h"

namespace tolm {

namespace {

using Json = nlohmann::json;

QString agentTextOr(const Json& object, const char* key, QString fallback = {}) {
    return json::text(object, key).value_or(std::move(fallback));
}

// Treats an empty text like an absent one, for fields such as ids where "" carries no meaning.
std::optional<QString> agentNonEmpty(const Json& object, const char* key) {
    auto text = json::text(object, key);
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

// A count that checkedTo can't fit into an int becomes 0 and isn't cut to some other number.
int agentIntOr0(const Json& object, const char* key) {
    const auto n = json::integer(object, key);
    if (!n) return 0;
    return checkedTo<int>(*n).value_or(0);
}

} // namespace

std::optional<AgentRole> agentRoleOf(const QString& wire) {
    if (wire == QStringLiteral("user")) return AgentRole::user;
    if (wire == QStringLiteral("assistant")) return AgentRole::assistant;
    return std::nullopt;
}

QString agentRoleWire(AgentRole role) {
    return role == AgentRole::user ? QStringLiteral("user") : QStringLiteral("assistant");
}

std::optional<QDateTime> agentTimeOf(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const QString text = json::qstr(value.get<std::string>());
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The format with milliseconds is tried first, then the plain one.
    if (!time.isValid()) time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid()) return std::nullopt;
    // Text with a zone is converted: 10:00:00Z becomes 12:00 where local time is two hours ahead.
    // Text without a zone is already read as local time and keeps its clock value.
    return time.toLocalTime();
}

namespace {

std::optional<QDateTime> agentTimeAt(const Json& object, const char* key) {
    const Json* v = json::member(object, key);
    return v ? agentTimeOf(*v) : std::nullopt;
}

} // namespace

AgentAccount AgentAccount::parse(const Json& json) {
    AgentAccount account;
    if (!json.is_object()) return account;
    account.role = agentTextOr(json, "role");
    // The points stay none when the object or a member is missing, which callers can tell apart
    // from a balance of 0.
    if (const Json* points = json::member(json, "points"); points && points->is_object()) {
        account.pointsRemaining = json::integer(*points, "points_remaining");
        account.pointsLimit = json::integer(*points, "points_limit");
    }
    return account;
}

// The name must be present but may be empty, while an empty id rejects the project. An empty icon
// reads as none; an empty color is kept as it is.
std::optional<AgentProject> AgentProject::tryParse(const Json& json) {
    const auto id = agentNonEmpty(json, "id");
    const auto name = json::text(json, "name");
    if (!id || !name) return std::nullopt;
    AgentProject project;
    project.id = *id;
    project.name = *name;
    project.color = json::text(json, "color");
    project.icon = agentNonEmpty(json, "icon");
    project.conversationsCount = agentIntOr0(json, "conversations_count");
    return project;
}

std::optional<AgentChat> AgentChat::tryParse(const Json& json) {
    const auto id = agentNonEmpty(json, "id");
    if (!id) return std::nullopt;
    AgentChat chat;
    chat.id = *id;
    chat.name = agentTextOr(json, "name");
    chat.projectId = agentNonEmpty(json, "project_id").value_or(QStringLiteral("default"));
    // The flag is accepted as a boolean or as a number, where 0 is false and any other number is
    // true. Other types leave the chat unpinned.
    if (const Json* pinned = json::member(json, "pinned")) {
        if (pinned->is_boolean()) chat.pinned = pinned->get<bool>();
        else if (pinned->is_number()) chat.pinned = pinned->get<double>() != 0;
    }
    chat.updatedAt = agentTimeAt(json, "updated_at");
    if (const Json* last = json::member(json, "last_message"); last && last->is_object()) {
        chat.lastText = agentTextOr(*last, "text");
        // An unknown role leaves lastRole none, but the text and time of the last message are
        // still kept.
        if (auto role = json::text(*last, "role")) chat.lastRole = agentRoleOf(*role);
        chat.lastAt = agentTimeAt(*last, "created_at");
    }
    chat.messagesCount = agentIntOr0(json, "messages_count");
    return chat;
}

// The outer optional says whether to change the field, the inner one holds the new value. A bare
// nullopt therefore keeps the old media; to clear it, the caller passes a set outer optional that
// holds none.
AgentAttachment AgentAttachment::copyWith(std::optional<std::optional<QString>> mediaGiven,
                                          std::optional<std::optional<QString>> savedNameGiven,
                                          std::function<std::optional<double>()> progressGiven) const {
    AgentAttachment next = *this;
    if (mediaGiven) next.media = *mediaGiven;
    if (savedNameGiven) next.savedName = *savedNameGiven;
    if (progressGiven) next.progress = progressGiven();
    return next;
}

std::optional<AgentAttachment> AgentAttachment::tryParse(const Json& json) {
    auto name = json::text(json, "name");
    // The saved name stands in for a missing display name, and is still stored as savedName below.
    // The media address, local path and progress are not read from JSON.
    if (!name) name = json::text(json, "saved_name");
    if (!name) return std::nullopt;
    AgentAttachment attachment;
    attachment.name = *name;
    attachment.savedName = agentNonEmpty(json, "saved_name");
    attachment.isImage = json::isTrue(json, "is_image");
    attachment.type = agentNonEmpty(json, "type");
    return attachment;
}

AgentMessage AgentMessage::copyWith(Changes changes) const {
    AgentMessage next = *this;
    if (changes.attachments) next.attachments = std::move(*changes.attachments);
    if (changes.failed) next.failed = *changes.failed;
    if (changes.stopped) next.stopped = *changes.stopped;
    if (changes.streaming) next.streaming = *changes.streaming;
    if (changes.text) next.text = std::move(*changes.text);
    return next;
}

// Unlike a chat, a message may have an empty id; only a missing one rejects it. The failed flag
// isn't read and stays false.
std::optional<AgentMessage> AgentMessage::tryParse(const Json& json) {
    const auto id = json::text(json, "id");
    const auto roleText = json::text(json, "role");
    const auto role = roleText ? agentRoleOf(*roleText) : std::nullopt;
    if (!id || !role) return std::nullopt;
    AgentMessage message;
    message.id = *id;
    message.role = *role;
    message.text = agentTextOr(json, "content");
    message.createdAt = agentTimeAt(json, "created_at");
    if (const Json* list = json::member(json, "attachments"); list && list->is_array())
        for (const Json& item : *list)
            if (auto attachment = AgentAttachment::tryParse(item)) message.attachments.push_back(std::move(*attachment));
    // One wire field drives two flags, so at most one of them is set; any other state means a
    // finished message.
    const QString state = agentTextOr(json, "streaming_state");
    message.streaming = state == QStringLiteral("streaming");
    message.stopped = state == QStringLiteral("cancelled");
    return message;
}

nlohmann::ordered_json AgentUpload::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["media"] = media.toStdString();
    out["name"] = name.toStdString();
    if (type) out["type"] = type->toStdString();
    out["image"] = isImage;
    return out;
}

AgentPreferences AgentPreferences::parse(const Json& json) {
    AgentPreferences preferences;
    if (!json.is_object()) return preferences;
    preferences.agentName = agentTextOr(json, "agent_name");
    preferences.userAddress = agentTextOr(json, "user_address");
    preferences.interests = agentTextOr(json, "interests");
    return preferences;
}

// All three members are written even when empty, so a cleared preference is sent as "" and not
// left out.
nlohmann::ordered_json AgentPreferences::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["agent_name"] = agentName.toStdString();
    out["user_address"] = userAddress.toStdString();
    out["interests"] = interests.toStdString();
    return out;
}

std::optional<AgentEvent> agentEventOf(const QString& name, const Json& payload) {
    // This event's payload is an array, so it is handled before the object check below, which
    // would replace it with an empty object. It also yields an event when no file qualifies.
    if (name == QStringLiteral("attachments")) {
        AgentFilesSaved saved;
        if (payload.is_array())
            for (const Json& item : payload) {
                const auto savedName = json::text(item, "saved_name");
                const auto media = json::text(item, "media");
                if (!savedName || !media || !media->startsWith(QStringLiteral("mxc://"))) continue;
                saved.files[*savedName] = *media;
            }
        return saved;
    }
    // body may refer to this object, so it is static and outlives the choice. With a payload that
    // isn't an object, "done", "cancelled" and "error" still give their events, while "token" and
    // the others that need a text give none.
    static const Json empty = Json::object();
    const Json& body = payload.is_object() ? payload : empty;
    const auto field = [&body](const char* key) { return agentTextOr(body, key); };
    std::optional<AgentEvent> event;
    if (name == QStringLiteral("user_saved")) {
        if (QString id = field("id"); !id.isEmpty()) event = AgentUserSaved{id};
    } else if (name == QStringLiteral("streaming_started")) {
        if (QString id = field("id"); !id.isEmpty()) event = AgentAnswerStarted{id};
    } else if (name == QStringLiteral("token")) {
        if (QString content = field("content"); !content.isEmpty()) event = AgentToken{content};
    } else if (name == QStringLiteral("status")) {
        if (QString status = field("status"); !status.isEmpty()) event = AgentStatus{status};
    } else if (name == QStringLiteral("conversation_renamed")) {
        if (QString renamed = field("name"); !renamed.isEmpty()) event = AgentRenamed{renamed};
    } else if (name == QStringLiteral("done")) {
        // Empty content is allowed here, since the end of the answer must be reported even without
        // a final text.
        event = AgentDone{field("content")};
    } else if (name == QStringLiteral("cancelled")) {
        event = AgentCancelled{};
    } else if (name == QStringLiteral("error")) {
        // A missing or different reason still reports the failure, only without the limit flag.
        event = AgentFailed{field("reason") == QStringLiteral("monthly_limit_exceeded")};
    }
    return event;
}

std::vector<AgentEvent> AgentSseParser::feed(const QString& chunk) {
    std::vector<AgentEvent> out;
    buffer_ += chunk;
    // CR LF, CR and LF all end a line; a CR at the end may be half of a CR LF.
    buffer_.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The last CR is set aside until the next chunk shows what follows. If "a\r" and "\n" arrive
    // apart and the CR were turned into a line end at once, the LF would count as a blank line and
    // end the event too early.
    const bool heldCr = buffer_.endsWith(QLatin1Char('\r'));
    if (heldCr) buffer_.chop(1);
    buffer_.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const qsizetype lastLf = buffer_.lastIndexOf(QLatin1Char('\n'));
    if (lastLf < 0) {
        // One unfinished line past the cap would otherwise grow without end.
        if (buffer_.size() > kMaxEventSize) tooLarge();
        if (heldCr) buffer_ += QLatin1Char('\r');
        return out;
    }
    // Everything before the last LF is whole lines; the rest waits in buffer_ for the next chunk.
    // For "data: 1\n\nda" the lines are "data: 1" and a blank one, and "da" is kept.
    const QString complete = buffer_.left(lastLf);
    buffer_ = buffer_.mid(lastLf + 1);
    // The unfinished rest is capped as well, because a chunk can end one line and begin a very
    // long one. Sizes count UTF-16 units, not bytes.
    if (buffer_.size() > kMaxEventSize) tooLarge();
    if (heldCr) buffer_ += QLatin1Char('\r');
    qsizetype start = 0;
    // The bound includes complete.size() so that a blank last line is seen. For "data: 1\n\n",
    // complete is "data: 1\n" with size 8; the second pass starts at 8 and handles the empty line
    // that ends the event. A lone "\n" works the same way with size 0.
    while (start <= complete.size()) {
        qsizetype end = complete.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = complete.size();
        handleLine(QStringView(complete).mid(start, end - start), out);
        start = end + 1;
    }
    return out;
}

// The view points into a local string of feed(), so whatever must outlast the call is copied with
// toString(). Lines with other field names, such as "id:" or "retry:", match no branch and are
// ignored.
void AgentSseParser::handleLine(QStringView line, std::vector<AgentEvent>& out) {
    if (line.isEmpty()) {
        if (auto event = take()) out.push_back(std::move(*event));
        return;
    }
    // A line starting with a colon is a comment in server-sent events, often used to keep the
    // connection open.
    if (line.startsWith(QLatin1Char(':'))) return;
    if (line.startsWith(QLatin1String("event:"))) {
        // A second name before the blank line replaces the first.
        name_ = line.mid(6).trimmed().toString();
        return;
    }
    if (line.startsWith(QLatin1String("data:"))) {
        QStringView value = line.mid(5);
        // Only one space after the colon belongs to the format; further spaces are data.
        if (value.startsWith(QLatin1Char(' '))) value = value.mid(1);
        // The extra 1 stands for the line feed that joins data lines, so "data: abc" adds 4 and a
        // run of empty data lines also reaches the cap. The test comes before the line is stored.
        dataSize_ += value.size() + 1;
        if (dataSize_ > kMaxEventSize) tooLarge();
        data_.push_back(value.toString());
    }
}

// Ends the current event. An event without a name is called "message", the format's default, for
// which agentEventOf() has no event.
std::optional<AgentEvent> AgentSseParser::take() {
    const QString name = name_.isEmpty() ? QStringLiteral("message") : name_;
    const bool hadData = !data_.isEmpty();
    const QString joined = data_.join(QLatin1Char('\n'));
    // The fields are reset before any early return, so an event that is dropped can't pass its
    // name or data on to the next one.
    name_.clear();
    data_.clear();
    dataSize_ = 0;
    // Repeated blank lines end here, and so does a name without data: even "cancelled" needs a
    // data line to be reported.
    if (!hadData) return std::nullopt;
    const auto decoded = json::parse(joined);
    // Data that isn't valid JSON loses only this event; the stream goes on.
    if (!decoded) return std::nullopt;
    return agentEventOf(name, *decoded);
}

void AgentSseParser::tooLarge() {
    throw ChatException(ChatError::agentUnavailable, QStringLiteral("agent: event too large"));
}

// Replaces the chat's whole option, so passing no model clears one chosen before; to change only
// the search flag, the caller must pass the current model again.
void AgentChatOptions::set(const QString& chatId, std::optional<QString> model, bool search) {
    auto next = state();
    next[chatId] = AgentChatOption{std::move(model), search};
    setState(std::move(next));
}

// A chat without an entry gets no forced model and search switched off, and reading it adds
// nothing to the map.
AgentChatOption AgentChatOptions::of(const QString& chatId) const {
    const auto it = state().find(chatId);
    return it == state().end() ? AgentChatOption{} : it->second;
}

const NotifierProvider<AgentChatOptions> agentChatOptionsProvider(
    QStringLiteral("agentChatOptionsProvider"), [](Ref&) { return std::make_shared<AgentChatOptions>(); });

} // namespace tolm
