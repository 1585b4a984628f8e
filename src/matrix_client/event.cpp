/*
 * Turns Matrix event JSON into shared Event objects and makes changed copies of them.
 * Event::fromText checks the text with EventTextReader, which picks out the listed fields without
 * building a tree; tree() parses the kept text on first need, and content() and unsignedData() go
 * through it. ofTree works the other way, from a tree to fields and text, and the with... methods
 * and redactedBy copy the tree, change the copy and pass it through there. The send state travels
 * inside the "unsigned" data, so it survives a round trip through the text.
 */
#include "matrix_client/event.h"
#include "matrix_client/json_fields.h"
#include "base/event_types.h"

#include <QRegularExpression>

#include <charconv>
#include <climits>
#include <cstdint>
#include <forward_list>

namespace tolm::mx {

namespace {

// A static object lets the look-ups return a reference even when there is nothing to refer to; a
// temporary would dangle.
const nlohmann::json& emptyObject() {
    static const nlohmann::json empty = nlohmann::json::object();
    return empty;
}

// Stands for "absent" where a reference is returned and {} would be taken for a real value, as in
// redactedBecause().
const nlohmann::json& nullJson() {
    static const nlohmann::json n = nullptr;
    return n;
}

} // namespace

// A value that is not a string gives a null QString, while "" gives an empty one that is not null.
// fromText relies on the same difference for the room id.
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

// The result can point into the argument, so the argument must outlive it. As a missing or
// mistyped member gives an empty object, calls can be nested without checks between them.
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
    // Reached only by a value outside the enumerators, which then reads as synced.
    return QStringLiteral("synced");
}

// Goes through sendStateName so that each name is spelled in one place. The match is exact: "sent"
// is found, "Sent" gives none.
std::optional<SendState> sendStateFromName(const QString& name) {
    for (auto s : {SendState::error, SendState::sending, SendState::sent, SendState::synced})
        if (sendStateName(s) == name) return s;
    return std::nullopt;
}

// ---------------------------------------------------------------- shared texts

namespace {

// Types seen in nearly every answer: one copy for the whole process. The
// keys view string literals, so they outlive every pool.
const std::pair<const std::string_view, QString>* commonEntry(std::string_view t) {
    // Built once, under the language's guarantee for local statics, and not changed afterwards.
    // Threads may thus read it together, and the entry pointers returned below stay valid.
    static const std::unordered_map<std::string_view, QString> common = [] {
        std::unordered_map<std::string_view, QString> m;
        namespace type = event_type;
        for (const char* name :
             {type::roomMessage, type::roomMember, type::roomCreate, type::roomName, type::roomTopic,
              type::roomAvatar, type::roomPowerLevels, type::roomJoinRules, type::roomHistoryVisibility,
              type::roomGuestAccess, type::roomCanonicalAlias, type::roomEncryption, type::roomEncrypted,
              type::roomRedaction, type::roomTombstone, type::roomPinnedEvents, type::reaction, type::sticker,
              type::receipt, type::typing, type::fullyRead, type::tag, type::direct, type::pushRules,
              type::bridge, type::presence, type::spaceChild, type::spaceParent, type::halfShotBridge,
              type::callInvite, type::callHangup, type::callAnswer, type::callCandidates})
            m.emplace(name, QString::fromLatin1(name));
        return m;
    }();
    auto it = common.find(t);
    return it == common.end() ? nullptr : &*it;
}

const QString* commonType(std::string_view t) {
    const auto* entry = commonEntry(t);
    return entry ? &entry->second : nullptr;
}

QString utf8Text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

} // namespace

QString TextPool::get(std::string_view utf8) {
    // The look-up works on the caller's bytes, so a text seen before costs no conversion and
    // returns a QString sharing its data.
    if (auto it = texts_.find(utf8); it != texts_.end()) return it->second;
    // A common type joins the pool under the process-wide copy, so that the
    // next look-up is one.
    if (const auto* c = commonEntry(utf8)) return texts_.emplace(c->first, c->second).first->second;
    // A pool lives for one answer; a runaway answer must not make it grow
    // without end, so past a bound texts are no longer shared.
    if (texts_.size() >= 200000) return utf8Text(utf8);
    // The map key is only a view, and utf8 points into a text the pool does not own. The pool
    // therefore keeps its own copy and keys the map on that; keys_ must not move its elements
    // while texts_ lives.
    const std::string& key = keys_.emplace_back(utf8);
    return texts_.emplace(std::string_view(key), utf8Text(utf8)).first->second;
}

// ---------------------------------------------------------------- reading text

namespace {

// Deeper nesting is refused: the trees made later are walked recursively.
constexpr std::size_t kMaxDepth = json::kMaxEventDepth;

// Reads one event's text strictly (RFC 8259: strings, escapes, UTF-8,
// numbers, literals) and picks out the fields an event is listed by: the
// top-level type, ids, sender, state key and time, and the send state and
// transaction id in "unsigned". Makes no tree; nests without recursion.
class EventTextReader {
public:
    // Only pointers into text are kept, so the string must stay alive and unmoved while the reader
    // works.
    EventTextReader(std::string_view text, TextPool* pool)
        : p_(text.data()), end_(text.data() + text.size()), pool_(pool) {}

    // A null QString here means that no text value was found, and an empty one that the event
    // holds "".
    QString type, eventId, sender, roomId, transactionId;
    std::optional<QString> stateKey;
    std::optional<SendState> sendState;
    qint64 ts = 0;

    // False unless the text is exactly one well-formed JSON object.
    bool read() {
        ws();
        if (!at('{')) return false;
        ++p_;
        ws();
        // The empty object needs its own case because the loop below demands a key. That demand
        // also refuses a trailing comma, as in {"a":1,}.
        if (at('}')) {
            ++p_;
            return end();
        }
        for (;;) {
            std::string_view key;
            bool escaped = false;
            if (!keyAndColon(&key, &escaped)) return false;
            if (escaped && !decode(&key)) return false;
            if (!topMember(key)) return false;
            ws();
            if (at(',')) {
                ++p_;
                continue;
            }
            if (!at('}')) return false;
            ++p_;
            return end();
        }
    }

private:
    bool at(char c) const { return p_ < end_ && *p_ == c; }
    void ws() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    // Only white space may follow the closing brace: "{} x" makes read() fail.
    bool end() {
        ws();
        return p_ == end_;
    }

    // Each branch reads exactly one value and leaves p_ just behind it, where read() expects a
    // comma or the closing brace. Types, senders and room ids recur across events and go through
    // shared(); an event id seldom does and is converted directly.
    bool topMember(std::string_view key) {
        // A repeated key counts with its last value, as in a tree; a value
        // of another kind clears the field.
        if (key == "type") return textField(&type, true);
        if (key == "event_id") return textField(&eventId, false);
        if (key == "sender") return textField(&sender, true);
        if (key == "room_id") return textField(&roomId, true);
        if (key == "state_key") {
            // Reset before reading, so {"state_key":"a","state_key":5} ends with no state key,
            // while "state_key":"" ends with an empty one. That difference decides whether the
            // event is a state event.
            stateKey.reset();
            QString v;
            bool isText = false;
            if (!textValue(&v, true, &isText)) return false;
            if (isText) stateKey = std::move(v);
            return true;
        }
        if (key == "origin_server_ts") return time();
        if (key == "unsigned") return unsignedData();
        return skipValue(1);
    }

    bool textField(QString* field, bool share) {
        *field = QString();
        bool isText = false;
        return textValue(field, share, &isText);
    }

    // A text value into out; any other value is checked and skipped.
    bool textValue(QString* out, bool share, bool* isText) {
        ws();
        if (!at('"')) return skipValue(2);
        std::string_view raw;
        bool escaped = false;
        if (!string(&raw, &escaped)) return false;
        // Most strings have no escapes and stay a view into the text; only the others pay for a
        // decoded copy.
        if (escaped && !decode(&raw)) return false;
        *isText = true;
        *out = share ? shared(raw) : utf8Text(raw);
        return true;
    }

    bool time() {
        ts = 0;
        ws();
        if (!(at('-') || (p_ < end_ && *p_ >= '0' && *p_ <= '9'))) return skipValue(1);
        const char* begin = p_;
        bool integral = true;
        // number() finds where the token ends, so the slice from begin to p_ is exactly the
        // digits, sign and exponent that were checked.
        if (!number(&integral)) return false;
        // Out of range reads as 0, as a mistyped field does.
        ts = json::checkedNumber<qint64>(std::string_view(begin, std::size_t(p_ - begin))).value_or(0);
        return true;
    }

    bool unsignedData() {
        // Both results are cleared first, so that a second "unsigned" member replaces the first
        // one whole and leaves no transaction id behind.
        transactionId = QString();
        sendState.reset();
        ws();
        if (!at('{')) return skipValue(1);
        ++p_;
        ws();
        if (at('}')) {
            ++p_;
            return true;
        }
        for (;;) {
            std::string_view key;
            bool escaped = false;
            if (!keyAndColon(&key, &escaped)) return false;
            if (escaped && !decode(&key)) return false;
            if (key == "transaction_id") {
                if (!textField(&transactionId, false)) return false;
            } else if (key == kSendStateKey) {
                sendState.reset();
                QString name;
                bool isText = false;
                if (!textValue(&name, false, &isText)) return false;
                // A name that is no known state also leaves sendState unset, and fromText then
                // takes the event as synced.
                if (isText) sendState = sendStateFromName(name);
            } else if (!skipValue(2)) {
                return false;
            }
            ws();
            if (at(',')) {
                ++p_;
                continue;
            }
            if (!at('}')) return false;
            ++p_;
            return true;
        }
    }

    // On success p_ stands behind the colon with the value still unread. The key is raw bytes: a
    // caller that compares it must decode it first when escaped is set.
    bool keyAndColon(std::string_view* key, bool* escaped) {
        ws();
        if (!at('"') || !string(key, escaped)) return false;
        ws();
        if (!at(':')) return false;
        ++p_;
        return true;
    }

    // Checks and skips one value of any kind; depth is the nesting around it.
    bool skipValue(std::size_t depth) {
        // Serves as the stack in place of recursion, so deep nesting costs one byte a level here
        // and no call frames.
        std::string open; // the closer of each container entered here
        for (;;) {
            ws();
            if (p_ >= end_) return false;
            const char c = *p_;
            bool done = true; // a whole value was read
            if (c == '{' || c == '[') {
                // The new container's level is counted before it is entered. Under a top-level
                // member depth is 1, so the first container is level 1 + 0 + 1 = 2 and one inside
                // it 1 + 1 + 1 = 3; the level that reaches kMaxDepth is refused.
                if (depth + open.size() + 1 >= kMaxDepth) return false;
                ++p_;
                ws();
                const char close = c == '{' ? '}' : ']';
                // An empty container is a whole value by itself and is not pushed.
                if (at(close)) {
                    ++p_;
                } else {
                    open.push_back(close);
                    // Inside an object the first key is read at once, so the next turn of the
                    // outer loop always starts at a value.
                    if (close == '}') {
                        std::string_view key;
                        bool escaped = false;
                        if (!keyAndColon(&key, &escaped)) return false;
                    }
                    done = false;
                }
            } else if (c == '"') {
                std::string_view raw;
                bool escaped = false;
                if (!string(&raw, &escaped)) return false;
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                bool integral = true;
                if (!number(&integral)) return false;
            } else if (!literal()) {
                return false;
            }
            // For [1,{"a":2}] the loop pushes ']', reads 1, passes the comma, pushes '}' with the
            // key a and reads 2. The two closers then pop both entries, and the empty stack ends
            // the value.
            if (!done) continue;
            // After a value: close containers or go on to the next item.
            for (;;) {
                // Tested before anything more is read, so the comma or brace behind the value is
                // left for the caller.
                if (open.empty()) return true;
                ws();
                if (at(',')) {
                    ++p_;
                    if (open.back() == '}') {
                        std::string_view key;
                        bool escaped = false;
                        if (!keyAndColon(&key, &escaped)) return false;
                    }
                    // Leaves only the inner loop; the outer one must now find a value. For [1,] it
                    // finds ']' instead, which no branch accepts, and the text is refused.
                    break;
                }
                if (!at(open.back())) return false;
                ++p_;
                open.pop_back();
            }
        }
    }

    // A string at p_; raw is its bytes between the quotes.
    bool string(std::string_view* raw, bool* escaped) {
        // Steps over the opening quote without a test, so callers must have checked that p_ is on
        // one.
        ++p_;
        const char* begin = p_;
        *escaped = false;
        while (p_ < end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                *raw = std::string_view(begin, std::size_t(p_ - begin));
                ++p_;
                return true;
            }
            // JSON allows control characters in strings only as escapes, so a raw line break or
            // tab ends the check.
            if (c < 0x20) return false;
            if (c == '\\') {
                *escaped = true;
                if (!escape()) return false;
            } else if (c < 0x80) {
                ++p_;
            } else if (!utf8Sequence()) {
                return false;
            }
        }
        // The text ran out before the closing quote.
        return false;
    }

    // Entered with p_ on the backslash and left behind the whole escape. Nothing is decoded here;
    // decode() can later rely on the form being right.
    bool escape() {
        ++p_;
        if (p_ >= end_) return false;
        const char e = *p_++;
        switch (e) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
            return true;
        case 'u': {
            unsigned unit = 0;
            if (!hex4(&unit)) return false;
            if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                p_ += 2;
                unsigned low = 0;
                if (!hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
            }
            return true;
        }
        default:
            return false;
        }
    }

    // Takes exactly four digits of either case, four bits each: "00e9" goes 0, 0, 0xE, 0xE9. The
    // result is written only on success.
    bool hex4(unsigned* out) {
        if (end_ - p_ < 4) return false;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = *p_++;
            v <<= 4;
            if (h >= '0' && h <= '9') v |= unsigned(h - '0');
            else if (h >= 'a' && h <= 'f') v |= unsigned(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') v |= unsigned(h - 'A' + 10);
            else return false;
        }
        *out = v;
        return true;
    }

    // One multi-byte UTF-8 sequence: no overlong forms, no surrogates,
    // nothing above U+10FFFF.
    bool utf8Sequence() {
        const auto b0 = static_cast<unsigned char>(*p_);
        int more = 0;
        // These bounds hold for the second byte alone; later ones may be 0x80 to 0xBF. E0 needs at
        // least A0, as less would be overlong; ED stops at 9F before the surrogates, and F4 at 8F,
        // which ends at U+10FFFF. Leading bytes C0 and C1 could only start overlong forms and fall
        // to the refusal.
        unsigned char lo = 0x80, hi = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) more = 1;
        else if (b0 == 0xE0) more = 2, lo = 0xA0;
        else if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) more = 2;
        else if (b0 == 0xED) more = 2, hi = 0x9F;
        else if (b0 == 0xF0) more = 3, lo = 0x90;
        else if (b0 >= 0xF1 && b0 <= 0xF3) more = 3;
        else if (b0 == 0xF4) more = 3, hi = 0x8F;
        else return false;
        // The sequence takes more + 1 bytes, so a three-byte one with two bytes left is refused (2
        // <= 2) before the loop could read past the end.
        if (end_ - p_ <= more) return false;
        for (int i = 1; i <= more; ++i) {
            const auto b = static_cast<unsigned char>(p_[i]);
            if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return false;
        }
        p_ += more + 1;
        return true;
    }

    bool number(bool* integral) {
        if (at('-')) ++p_;
        // A leading zero must stand alone. For 01 the number ends behind the 0, and the caller
        // then refuses the 1, where it wants a comma or a closer.
        if (at('0')) {
            ++p_;
        } else if (p_ < end_ && *p_ >= '1' && *p_ <= '9') {
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        } else {
            return false;
        }
        if (at('.')) {
            *integral = false;
            ++p_;
            if (!digits()) return false;
        }
        if (at('e') || at('E')) {
            *integral = false;
            ++p_;
            if (at('+') || at('-')) ++p_;
            if (!digits()) return false;
        }
        return true;
    }

    // At least one digit is required, which refuses "1." and "1e+".
    bool digits() {
        const char* begin = p_;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        return p_ != begin;
    }

    bool literal() {
        for (std::string_view word : {std::string_view("true"), std::string_view("false"), std::string_view("null")}) {
            // The length is tested first, so that no view reaches past the end of the text.
            // Letters behind the word, as in "truex", are refused by the caller.
            if (std::size_t(end_ - p_) >= word.size() && std::string_view(p_, word.size()) == word) {
                p_ += word.size();
                return true;
            }
        }
        return false;
    }

    // The text of a string with escapes (checked already), decoded.
    bool decode(std::string_view* raw) {
        // Widens the view by one byte on each side to take in the quotes, which turns it into a
        // JSON string that the library can parse. This holds only for a view set by string(), so a
        // view already decoded must not come here again.
        const std::string_view quoted(raw->data() - 1, raw->size() + 2);
        auto j = nlohmann::json::parse(quoted.begin(), quoted.end(), nullptr, false);
        if (!j.is_string()) return false;
        // The view handed back points into this list, so it is good only as long as the reader.
        decoded_.push_front(j.get<std::string>());
        *raw = decoded_.front();
        return true;
    }

    // Without a pool only the process-wide common types are shared, and any other text gets its
    // own copy.
    QString shared(std::string_view v) {
        if (pool_) return pool_->get(v);
        if (const QString* c = commonType(v)) return *c;
        return utf8Text(v);
    }

    const char* p_;
    const char* end_;
    TextPool* pool_;
    // Stable addresses (views point into them); unlike a deque, an empty
    // list allocates nothing, and most events have no escaped names.
    std::forward_list<std::string> decoded_;
};

} // namespace

EventPtr Event::fromText(std::string text, const QString& roomId, TextPool* pool) {
    EventTextReader h(text, pool);
    // Malformed text gives a null pointer, which callers must test for.
    if (!h.read()) return nullptr;
    auto e = std::shared_ptr<Event>(new Event());
    e->type_ = std::move(h.type);
    e->eventId_ = std::move(h.eventId);
    e->senderId_ = std::move(h.sender);
    // A room id missing from the text is filled from the argument. When both are equal the
    // argument is used as well, so that the events of one room share a single string.
    e->roomId_ = h.roomId.isNull() ? roomId : (h.roomId == roomId ? roomId : std::move(h.roomId));
    e->stateKey_ = std::move(h.stateKey);
    e->ts_ = h.ts;
    e->transactionId_ = std::move(h.transactionId);
    e->status_ = h.sendState.value_or(SendState::synced);
    // Moved last, since the reader points into text until its fields have been taken.
    e->text_ = std::move(text);
    return e;
}

// ---------------------------------------------------------------- trees

const nlohmann::json& Event::tree() const {
    // The acquire pairs with the release store below: a thread that sees true also sees json_,
    // content_ and unsigned_ fully written. Threads that come earlier wait in call_once, so the
    // text is parsed once.
    if (treeReady_.load(std::memory_order_acquire)) return json_;
    std::call_once(treeMade_, [this] {
        auto j = nlohmann::json::parse(text_, nullptr, false);
        // Text that passed the reader can still fail here: 1e999 is well formed, but it overflows
        // a double and the library discards the parse. The event then gets an empty tree, while
        // the fields read earlier stay.
        if (!j.is_object()) j = nlohmann::json::object();
        // Events in a sync answer carry no room id of their own, so the tree gets the known one.
        // text_ stays as it was received.
        if (!roomId_.isEmpty() && !j.contains("room_id")) j["room_id"] = tolm::mx::toJson(roomId_);
        if (auto it = j.find("content"); it == j.end() || !it->is_object()) j["content"] = nlohmann::json::object();
        setTree(std::move(j));
        treeReady_.store(true, std::memory_order_release);
    });
    return json_;
}

// content_ and unsigned_ point into json_ or at the shared empty object, so they must be set again
// whenever json_ is replaced.
void Event::setTree(nlohmann::json json) const {
    json_ = std::move(json);
    content_ = &jsonObject(json_, "content");
    unsigned_ = &jsonObject(json_, "unsigned");
}

// Takes from a tree the same fields that EventTextReader takes from text. The two must agree on
// missing and mistyped values, or an event would differ by the way it was made.
void Event::readTree() {
    type_ = jsonText(json_, "type");
    eventId_ = jsonText(json_, "event_id");
    senderId_ = jsonText(json_, "sender");
    roomId_ = jsonText(json_, "room_id");
    stateKey_.reset();
    if (auto it = json_.find("state_key"); it != json_.end() && it->is_string())
        stateKey_ = toQString(*it);
    ts_ = 0;
    if (auto it = json_.find("origin_server_ts"); it != json_.end())
        ts_ = json::checked<qint64>(*it).value_or(0);
    if (auto it = json_.find("content"); it == json_.end() || !it->is_object())
        json_["content"] = nlohmann::json::object();
    // Must follow the repair above: before it, an event without content would leave content_
    // pointing at the shared empty object instead of its own tree.
    content_ = &jsonObject(json_, "content");
    unsigned_ = &jsonObject(json_, "unsigned");
    transactionId_ = jsonText(*unsigned_, "transaction_id");
    status_ = SendState::synced;
    if (auto mark = sendStateFromName(jsonText(*unsigned_, kSendStateKey))) status_ = *mark;
}

EventPtr Event::ofTree(nlohmann::json json, const QString& roomId) {
    auto e = std::shared_ptr<Event>(new Event());
    // Anything but an object becomes {}, so unlike fromText this never returns null.
    if (!json.is_object()) json = nlohmann::json::object();
    if (!roomId.isEmpty() && !json.contains("room_id")) json["room_id"] = tolm::mx::toJson(roomId);
    e->json_ = std::move(json);
    e->readTree();
    // Bytes that are not valid UTF-8 are written as the replacement character; the default handler
    // would throw.
    e->text_ = e->json_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The tree is already there: mark it made.
    std::call_once(e->treeMade_, [] {});
    // From here on tree() returns json_ directly and does not parse text_.
    e->treeReady_.store(true, std::memory_order_release);
    return e;
}

EventPtr Event::fromJson(nlohmann::json json, const QString& roomId) { return ofTree(std::move(json), roomId); }

// The given state wins over the mark in the JSON. A second event is built only when the two
// differ.
EventPtr Event::fromJson(nlohmann::json json, const QString& roomId, SendState state) {
    auto base = fromJson(std::move(json), roomId);
    return base->status_ == state ? base : base->withStatus(state);
}

// Makes an event of type and content alone: ids are null, the time is 0 and the state is synced.
EventPtr Event::basic(const QString& type, nlohmann::json content) {
    nlohmann::json j = {{"type", tolm::mx::toJson(type)},
                        {"content", content.is_object() ? std::move(content) : nlohmann::json::object()}};
    return fromJson(std::move(j));
}

const nlohmann::json& Event::content() const {
    // Called for its effect: content_ is set for an event made from text only once the tree
    // exists. The returned reference lives as long as the event.
    tree();
    return content_ ? *content_ : emptyObject();
}

// Returns a copy and leaves no tree behind, which saves memory when the content of many events is
// needed just once. If a tree exists already, it is used.
nlohmann::json Event::readContent() const {
    if (treeReady_.load(std::memory_order_acquire)) return content_ ? *content_ : nlohmann::json::object();
    // Only "content" of the top level is built; the rest is skipped.
    const nlohmann::json::parser_callback_t onlyContent = [](int depth, nlohmann::json::parse_event_t event,
                                                            nlohmann::json& parsed) {
        // The keys of the outer object come at depth 1, and refusing one drops its value. In
        // {"content":{"body":"x"}} the key body comes at depth 2 and is kept.
        return depth != 1 || event != nlohmann::json::parse_event_t::key || parsed == "content";
    };
    auto j = nlohmann::json::parse(text_, onlyContent, false);
    if (!j.is_object()) return nlohmann::json::object();
    auto it = j.find("content");
    if (it == j.end() || !it->is_object()) return nlohmann::json::object();
    return std::move(*it);
}

const nlohmann::json& Event::unsignedData() const {
    tree();
    return unsigned_ ? *unsigned_ : emptyObject();
}

// Only an object counts: "redacted_because": true gives null here, and redacted() is then false.
const nlohmann::json& Event::redactedBecause() const {
    const auto& u = unsignedData();
    auto it = u.find("redacted_because");
    return (it != u.end() && it->is_object()) ? *it : nullJson();
}

bool Event::redacted() const { return !redactedBecause().is_null(); }

// Room versions differ in where a redaction names its target, so the top level is tried first and
// then the content.
QString Event::redacts() const {
    QString r = jsonText(json(), "redacts");
    return r.isEmpty() ? jsonText(content(), "redacts") : r;
}

QString Event::relationshipType() const {
    return jsonText(jsonObject(content(), "m.relates_to"), "rel_type");
}

QString Event::relationshipEventId() const {
    return jsonText(jsonObject(content(), "m.relates_to"), "event_id");
}

// The reply target sits one level below the relation, so an event in a thread can have this and a
// relationshipEventId() of its own.
QString Event::inReplyTo() const {
    return jsonText(jsonObject(jsonObject(content(), "m.relates_to"), "m.in_reply_to"), "event_id");
}

// Other relations may carry a "key" too; it is passed on only for an annotation.
QString Event::annotationKey() const {
    const auto& rel = jsonObject(content(), "m.relates_to");
    return jsonText(rel, "rel_type") == QLatin1String("m.annotation") ? jsonText(rel, "key") : QString();
}

// With a transaction id this value stays the same when withEventId() puts in another event id, so
// a list can go on treating both as one entry.
QString Event::localId() const { return transactionId_.isEmpty() ? eventId_ : transactionId_; }

// Prefers the copy in "unsigned" to one at the top level. The value is returned whatever its kind,
// so callers must not take it for an object unchecked.
const nlohmann::json& Event::prevContent() const {
    const auto& u = unsignedData();
    auto it = u.find("prev_content");
    if (it != u.end()) return *it;
    const auto& j = json();
    auto top = j.find("prev_content");
    return top != j.end() ? *top : nullJson();
}

QString Event::body() const { return jsonText(content(), "body"); }
QString Event::messageType() const { return jsonText(content(), "msgtype"); }

// Compares the stored bytes directly and so makes no QString for each event asked.
bool Event::relatesAs(std::string_view relType) const {
    const auto& rel = jsonObject(content(), "m.relates_to");
    auto it = rel.find("rel_type");
    return it != rel.end() && it->is_string() && it->get_ref<const std::string&>() == relType;
}

// An edit holds its replacement under "m.new_content". Without an object there the edit's own
// content is shown.
const nlohmann::json& Event::shownContent() const {
    if (relatesAs("m.replace")) {
        const auto& c = content();
        auto it = c.find("m.new_content");
        if (it != c.end() && it->is_object()) return *it;
    }
    return content();
}

// Works on a copy of the tree and leaves this event as it is. Synced is expressed by having no
// mark, every other state by a mark in "unsigned", so the new text carries the state as well.
EventPtr Event::withStatus(SendState state) const {
    nlohmann::json j = json();
    if (state == SendState::synced) {
        if (auto it = j.find("unsigned"); it != j.end() && it->is_object()) it->erase(kSendStateKey);
    } else {
        // The index operator creates a missing "unsigned" as null, which this test then turns into
        // an object together with any mistyped value.
        if (!j["unsigned"].is_object()) j["unsigned"] = nlohmann::json::object();
        j["unsigned"][kSendStateKey] = tolm::mx::toJson(sendStateName(state));
    }
    auto e = ofTree(std::move(j), roomId_);
    // A mark of another kind in unsigned data does not decide here.
    std::const_pointer_cast<Event>(e)->status_ = state;
    return e;
}

// An event that reads as synced comes back as the same object. For any other, the "tolm." keys are
// taken out of "unsigned" and the event is built anew, so its state is read again without them.
EventPtr fromServer(EventPtr event) {
    if (!event || event->status() == SendState::synced) return event;
    nlohmann::json j = event->json();
    if (auto u = j.find("unsigned"); u != j.end() && u->is_object())
        for (auto it = u->begin(); it != u->end();)
            it = it.key().starts_with("tolm.") ? u->erase(it) : std::next(it);
    return Event::fromJson(std::move(j), event->roomId());
}

EventPtr Event::withEventId(const QString& eventId, SendState state) const {
    // Going through withStatus first puts the right mark into "unsigned" before the id is
    // replaced.
    nlohmann::json j = withStatus(state)->json();
    j["event_id"] = tolm::mx::toJson(eventId);
    auto e = ofTree(std::move(j), roomId_);
    std::const_pointer_cast<Event>(e)->status_ = state;
    return e;
}

EventPtr Event::withContent(nlohmann::json content) const {
    nlohmann::json j = json();
    j["content"] = content.is_object() ? std::move(content) : nlohmann::json::object();
    auto e = ofTree(std::move(j), roomId_);
    // Copied from this event because ofTree has set the state from the mark in the tree alone.
    std::const_pointer_cast<Event>(e)->status_ = status_;
    return e;
}

// Keeps just the listed keys: for a member event {"membership":"join","displayname":"x"} becomes
// {"membership":"join"}. A type that is not listed loses all its content, while a create event
// keeps everything.
nlohmann::json Event::stripForRedaction(const QString& type, const nlohmann::json& content) {
    static const std::map<QString, std::vector<const char*>> kept = {
        {mx::event_text::roomMember, {"membership", "join_authorised_via_users_server"}},
        {mx::event_text::roomJoinRules, {"join_rule", "allow"}},
        {mx::event_text::roomPowerLevels,
         {"ban", "events", "events_default", "invite", "kick", "redact", "state_default", "users",
          "users_default", "notifications"}},
        {mx::event_text::roomHistoryVisibility, {"history_visibility"}},
        {mx::event_text::roomRedaction, {"redacts"}},
    };
    if (type == QLatin1String(mx::event_type::roomCreate)) return content;
    nlohmann::json out = nlohmann::json::object();
    if (auto it = kept.find(type); it != kept.end())
        for (const char* key : it->second)
            if (auto v = content.find(key); v != content.end()) out[key] = *v;
    return out;
}

EventPtr Event::redactedBy(const Event& redaction) const {
    nlohmann::json j = json();
    j["content"] = stripForRedaction(type_, content());
    if (!j["unsigned"].is_object()) j["unsigned"] = nlohmann::json::object();
    auto& u = j["unsigned"];
    // Both can still hold text that the redaction is meant to remove, so stripping the content
    // alone would not be enough.
    for (const char* key : {"prev_content", "m.relations"}) u.erase(key);
    j.erase("prev_content");
    // Makes redacted() true for the copy and keeps the whole redaction event at hand.
    u["redacted_because"] = redaction.json();
    auto e = ofTree(std::move(j), roomId_);
    std::const_pointer_cast<Event>(e)->status_ = status_;
    return e;
}

// Makes a readable name from the local part: "@night_owl:host" is cut to "night_owl" and becomes
// "Night Owl".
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
        // The space is written only when a new word really starts, so repeated, leading and
        // trailing separators leave none behind. "@__:host" gives no letters at all and ends as
        // "Unknown user".
        if (wordStart && !name.isEmpty()) name += QLatin1Char(' ');
        name += wordStart ? c.toUpper() : c;
        wordStart = false;
    }
    return name.isEmpty() ? QStringLiteral("Unknown user") : name;
}

bool isValidUserId(const QString& userId) {
    static const QRegularExpression re(QStringLiteral(
        "^@[a-z0-9._=\\-/+]+:(\\[[0-9a-fA-F:.]+\\]|[A-Za-z0-9.\\-]+)(:[0-9]{1,5})?$"));
    // The length is tested first, so the pattern never runs on a long text. The pattern admits
    // only ASCII, so for a match the 255 QString units are also 255 bytes. Capitals are refused
    // before the colon but allowed in the host name.
    return userId.size() <= 255 && re.match(userId).hasMatch();
}

} // namespace tolm::mx
