#include "matrix_client/event.h"
#include "matrix_client/json_fields.h"

#include <QRegularExpression>

namespace tolm::mx {

namespace {

const nlohmann::json& emptyObject() {
    static const nlohmann::json empty = nlohmann::json::object();
    return empty;
}

const nlohmann::json& nullJson() {
    static const nlohmann::json n = nullptr;
    return n;
}

} // namespace

QString toQString(const nlohmann::json& value) {
    if (!value.is_string()) return {};
    const auto& s = value.get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

nlohmann::json toJson(const QString& text) { return text.toStdString(); }

QString jsonText(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    return it == object.end() ? QString() : toQString(*it);
}

const nlohmann::json& jsonObject(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return emptyObject();
    auto it = object.find(key);
    return (it != object.end() && it->is_object()) ? *it : emptyObject();
}

QString sendStateName(SendState state) {
    switch (state) {
    case SendState::error: return QStringLiteral("error");
    case SendState::sending: return QStringLiteral("sending");
    case SendState::sent: return QStringLiteral("sent");
    case SendState::synced: return QStringLiteral("synced");
    }
    return QStringLiteral("synced");
}

std::optional<SendState> sendStateFromName(const QString& name) {
    for (auto s : {SendState::error, SendState::sending, SendState::sent, SendState::synced})
        if (sendStateName(s) == name) return s;
    return std::nullopt;
}

EventPtr Event::fromJson(nlohmann::json json, const QString& roomId) {
    auto e = std::shared_ptr<Event>(new Event());
    if (!json.is_object()) json = nlohmann::json::object();
    e->json_ = std::move(json);
    if (!roomId.isEmpty() && !e->json_.contains("room_id")) e->json_["room_id"] = tolm::mx::toJson(roomId);
    e->read();
    e->status_ = SendState::synced;
    if (auto mark = sendStateFromName(jsonText(e->unsignedData(), kSendStateKey))) e->status_ = *mark;
    return e;
}

EventPtr Event::fromJson(nlohmann::json json, const QString& roomId, SendState state) {
    auto base = fromJson(std::move(json), roomId);
    return base->status_ == state ? base : base->withStatus(state);
}

EventPtr Event::basic(const QString& type, nlohmann::json content) {
    nlohmann::json j = {{"type", tolm::mx::toJson(type)},
                        {"content", content.is_object() ? std::move(content) : nlohmann::json::object()}};
    return fromJson(std::move(j));
}

void Event::read() {
    type_ = jsonText(json_, "type");
    eventId_ = jsonText(json_, "event_id");
    senderId_ = jsonText(json_, "sender");
    roomId_ = jsonText(json_, "room_id");
    if (auto it = json_.find("state_key"); it != json_.end() && it->is_string())
        stateKey_ = toQString(*it);
    if (auto it = json_.find("origin_server_ts"); it != json_.end() && it->is_number())
        ts_ = *fields::clamped<qint64>(*it);
    if (auto it = json_.find("content"); it == json_.end() || !it->is_object())
        json_["content"] = nlohmann::json::object();
    point();
}

Event::Event(const Event& other)
    : type_(other.type_), eventId_(other.eventId_), senderId_(other.senderId_), roomId_(other.roomId_),
      stateKey_(other.stateKey_), ts_(other.ts_), status_(other.status_), json_(other.json_) {
    point();
}

void Event::point() {
    content_ = &jsonObject(json_, "content");
    unsigned_ = &jsonObject(json_, "unsigned");
}

const nlohmann::json& Event::content() const { return content_ ? *content_ : emptyObject(); }

const nlohmann::json& Event::unsignedData() const { return unsigned_ ? *unsigned_ : emptyObject(); }

const nlohmann::json& Event::redactedBecause() const {
    const auto& u = unsignedData();
    auto it = u.find("redacted_because");
    return (it != u.end() && it->is_object()) ? *it : nullJson();
}

bool Event::redacted() const { return !redactedBecause().is_null(); }

QString Event::redacts() const {
    QString r = jsonText(json_, "redacts");
    return r.isEmpty() ? jsonText(content(), "redacts") : r;
}

QString Event::relationshipType() const {
    return jsonText(jsonObject(content(), "m.relates_to"), "rel_type");
}

QString Event::relationshipEventId() const {
    return jsonText(jsonObject(content(), "m.relates_to"), "event_id");
}

QString Event::inReplyTo() const {
    return jsonText(jsonObject(jsonObject(content(), "m.relates_to"), "m.in_reply_to"), "event_id");
}

QString Event::annotationKey() const {
    const auto& rel = jsonObject(content(), "m.relates_to");
    return jsonText(rel, "rel_type") == QLatin1String("m.annotation") ? jsonText(rel, "key") : QString();
}

QString Event::transactionId() const { return jsonText(unsignedData(), "transaction_id"); }

QString Event::localId() const {
    QString t = transactionId();
    return t.isEmpty() ? eventId_ : t;
}

const nlohmann::json& Event::prevContent() const {
    const auto& u = unsignedData();
    auto it = u.find("prev_content");
    if (it != u.end()) return *it;
    auto top = json_.find("prev_content");
    return top != json_.end() ? *top : nullJson();
}

QString Event::body() const { return jsonText(content(), "body"); }
QString Event::messageType() const { return jsonText(content(), "msgtype"); }

const nlohmann::json& Event::shownContent() const {
    if (relationshipType() == QLatin1String("m.replace")) {
        const auto& c = content();
        auto it = c.find("m.new_content");
        if (it != c.end() && it->is_object()) return *it;
    }
    return content();
}

EventPtr Event::withStatus(SendState state) const {
    nlohmann::json j = json_;
    if (state == SendState::synced) {
        if (auto it = j.find("unsigned"); it != j.end() && it->is_object()) it->erase(kSendStateKey);
    } else {
        if (!j["unsigned"].is_object()) j["unsigned"] = nlohmann::json::object();
        j["unsigned"][kSendStateKey] = tolm::mx::toJson(sendStateName(state));
    }
    auto e = std::shared_ptr<Event>(new Event(*this));
    e->json_ = std::move(j);
    e->point();
    e->status_ = state;
    return e;
}

EventPtr Event::withEventId(const QString& eventId, SendState state) const {
    auto moved = withStatus(state);
    auto e = std::shared_ptr<Event>(new Event(*moved));
    e->json_["event_id"] = tolm::mx::toJson(eventId);
    e->point();
    e->eventId_ = eventId;
    return e;
}

EventPtr Event::withContent(nlohmann::json content) const {
    auto e = std::shared_ptr<Event>(new Event(*this));
    e->json_["content"] = content.is_object() ? std::move(content) : nlohmann::json::object();
    e->point();
    return e;
}

nlohmann::json Event::stripForRedaction(const QString& type, const nlohmann::json& content) {
    static const std::map<QString, std::vector<const char*>> kept = {
        {QStringLiteral("m.room.member"), {"membership", "join_authorised_via_users_server"}},
        {QStringLiteral("m.room.join_rules"), {"join_rule", "allow"}},
        {QStringLiteral("m.room.power_levels"),
         {"ban", "events", "events_default", "invite", "kick", "redact", "state_default", "users",
          "users_default", "notifications"}},
        {QStringLiteral("m.room.history_visibility"), {"history_visibility"}},
        {QStringLiteral("m.room.redaction"), {"redacts"}},
    };
    if (type == QLatin1String("m.room.create")) return content;
    nlohmann::json out = nlohmann::json::object();
    if (auto it = kept.find(type); it != kept.end())
        for (const char* key : it->second)
            if (auto v = content.find(key); v != content.end()) out[key] = *v;
    return out;
}

EventPtr Event::redactedBy(const Event& redaction) const {
    nlohmann::json j = json_;
    j["content"] = stripForRedaction(type_, content());
    if (!j["unsigned"].is_object()) j["unsigned"] = nlohmann::json::object();
    auto& u = j["unsigned"];
    for (const char* key : {"prev_content", "m.relations"}) u.erase(key);
    j.erase("prev_content");
    u["redacted_because"] = redaction.json();
    auto e = std::shared_ptr<Event>(new Event(*this));
    e->json_ = std::move(j);
    e->point();
    return e;
}

QString fallbackNameOf(const QString& userId) {
    // One pass: every row without a member name comes here.
    QStringView local(userId);
    if (local.startsWith(QLatin1Char('@'))) local = local.mid(1);
    if (const auto colon = local.indexOf(QLatin1Char(':')); colon >= 0) local = local.left(colon);
    QString name;
    name.reserve(local.size());
    bool wordStart = true;
    for (const QChar c : local) {
        if (c == QLatin1Char('_') || c == QLatin1Char(' ')) {
            wordStart = true;
            continue;
        }
        if (wordStart && !name.isEmpty()) name += QLatin1Char(' ');
        name += wordStart ? c.toUpper() : c;
        wordStart = false;
    }
    return name.isEmpty() ? QStringLiteral("Unknown user") : name;
}

bool isValidUserId(const QString& userId) {
    static const QRegularExpression re(QStringLiteral(
        "^@[a-z0-9._=\\-/+]+:(\\[[0-9a-fA-F:.]+\\]|[A-Za-z0-9.\\-]+)(:[0-9]{1,5})?$"));
    return userId.size() <= 255 && re.match(userId).hasMatch();
}

} // namespace tolm::mx
