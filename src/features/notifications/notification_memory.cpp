/*
 * Turns the notification piles and handled ids into JSON text and back, and keeps that text in one
 * file. Writing goes from encode through the toJson methods down to the line and avatar helpers;
 * reading goes from decode through snapshotOf, pileOf, lineOf and avatarOf, where a malformed
 * value comes back as none. File work runs on the worker held in Chain, so loads and saves stay
 * off the caller's thread. Saves pass through a single slot, next, which the caller fills and the
 * worker empties under a mutex.
 */
#include "features/notifications/notification_memory.h"

#include "base/json_read.h"
#include "base/worker.h"
#include "platform/files.h"

#include <QFileInfo>

#include <mutex>
#include <stdexcept>

namespace tolm {
using Json = nlohmann::json;

namespace {

using OJson = nlohmann::ordered_json;

constexpr std::int64_t kDateLimitMs = 8'640'000'000'000'000;

// A time beyond the range of dates spoils the whole read.
struct OutOfDates : std::runtime_error {
    OutOfDates() : std::runtime_error("time out of the range of dates") {}
};

std::int64_t millisOf(const QDateTime& time) { return time.toMSecsSinceEpoch(); }

// The limit itself is accepted on both sides; one millisecond beyond it throws. In a snapshot read
// the throw passes through lineOf and pileOf and ends in snapshotOf, so the result is the empty
// snapshot, not one pile fewer.
QDateTime timeOf(std::int64_t ms) {
    if (ms > kDateLimitMs || ms < -kDateLimitMs) throw OutOfDates();
    return QDateTime::fromMSecsSinceEpoch(ms);
}

// Takes only a number stored as an integer: 1 passes, while 1.0 and "1" give none, just as a
// missing key does.
template <class J>
std::optional<std::int64_t> strictInteger(const J& object, const char* key) {
    const J* v = json::member(object, key);
    if (!v || !v->is_number_integer()) return std::nullopt;
    return json::checked<std::int64_t>(*v);
}

OJson avatarJson(const NotificationAvatar& avatar) {
    if (avatar.saved) return OJson{{"saved", true}};
    OJson out{{"id", avatar.id.toStdString()}, {"name", avatar.name.toStdString()}};
    if (avatar.picture) out["picture"] = avatar.picture->toStdString();
    if (avatar.network != ChatNetwork::vantor) out["network"] = chatNetworkName(avatar.network).toStdString();
    return out;
}

template <class J>
std::optional<NotificationAvatar> avatarOf(const J& value) {
    if (!value.is_object()) return std::nullopt;
    // A true "saved" decides before id and name are looked at, because avatarJson writes nothing
    // else for such an avatar. False or a non-boolean falls through to the ordinary form.
    if (const J* saved = json::member(value, "saved"); saved && saved->is_boolean() && saved->template get<bool>())
        return NotificationAvatar::savedAvatar();
    const J* id = json::member(value, "id");
    const J* name = json::member(value, "name");
    const J* picture = json::member(value, "picture");
    if (!id || !id->is_string() || !name || !name->is_string()) return std::nullopt;
    if (picture && !picture->is_string()) return std::nullopt;
    NotificationAvatar avatar;
    avatar.id = json::qstr(id->template get<std::string>());
    avatar.name = json::qstr(name->template get<std::string>());
    if (picture) avatar.picture = json::qstr(picture->template get<std::string>());
    // An unknown network name does not reject the avatar, as it does a pile: it falls back to
    // vantor, the value avatarJson leaves out.
    if (const J* network = json::member(value, "network"); network && network->is_string())
        avatar.network = chatNetworkByName(json::qstr(network->template get<std::string>())).value_or(ChatNetwork::vantor);
    return avatar;
}

OJson lineJson(const NotificationLine& line) {
    return OJson{{"senderId", line.senderId.toStdString()},
                 {"sender", line.sender.toStdString()},
                 {"avatar", avatarJson(line.avatar)},
                 {"text", line.text.toStdString()},
                 {"time", millisOf(line.time)}};
}

// All five members are required. One bad line costs the whole pile, since pileOf gives up on the
// first none it gets from here.
template <class J>
std::optional<NotificationLine> lineOf(const J& value) {
    if (!value.is_object()) return std::nullopt;
    const auto senderId = json::text(value, "senderId");
    const auto sender = json::text(value, "sender");
    const auto text = json::text(value, "text");
    const auto time = strictInteger(value, "time");
    const J* avatarValue = json::member(value, "avatar");
    if (!senderId || !sender || !text || !time || !avatarValue) return std::nullopt;
    auto avatar = avatarOf(*avatarValue);
    if (!avatar) return std::nullopt;
    return NotificationLine{*senderId, *sender, *avatar, *text, timeOf(*time)};
}

} // namespace

// Without a picture the last part stays empty but its separator remains: id "a" and name "Bo" give
// "a|Bo|".
QString NotificationAvatar::text() const {
    if (saved) return QStringLiteral("saved");
    return id + QLatin1Char('|') + name + QLatin1Char('|') + picture.value_or(QString());
}

OJson PileSnapshot::toJson() const {
    OJson out;
    out["title"] = title.toStdString();
    out["direct"] = direct;
    if (channel) out["channel"] = true;
    // Always written, because pileOf rejects a pile without this boolean. It tells telegram from
    // vantor by itself; whatsapp and instagram write false here and are told apart by the
    // "network" name that follows.
    out["telegram"] = network == ChatNetwork::telegram;
    if (network == ChatNetwork::whatsapp || network == ChatNetwork::instagram)
        out["network"] = chatNetworkName(network).toStdString();
    out["avatar"] = avatarJson(avatar);
    // Starts as an explicit array so that a pile with no lines writes [] and not null, which
    // pileOf would reject. The id list below needs the same.
    auto lineList = OJson::array();
    for (const auto& line : lines) lineList.push_back(lineJson(line));
    out["lines"] = std::move(lineList);
    auto idList = OJson::array();
    for (const auto& id : ids) idList.push_back(id.toStdString());
    out["ids"] = std::move(idList);
    if (alertedAt) out["alertedAt"] = millisOf(*alertedAt);
    out["reply"] = reply;
    return out;
}

namespace {
template <class J>
std::optional<PileSnapshot> pileOf(const J& value) {
    if (!value.is_object()) return std::nullopt;
    const auto title = json::text(value, "title");
    const J* direct = json::member(value, "direct");
    const J* telegram = json::member(value, "telegram");
    const J* avatarValue = json::member(value, "avatar");
    const J* lineList = json::member(value, "lines");
    const J* idList = json::member(value, "ids");
    const J* replyValue = json::member(value, "reply");
    if (!title || !direct || !direct->is_boolean() || !telegram || !telegram->is_boolean() || !avatarValue ||
        !lineList || !lineList->is_array() || !idList || !idList->is_array())
        return std::nullopt;
    // "reply" may be missing, which reads as false, but a value of another type rejects the pile.
    if (replyValue && !replyValue->is_boolean()) return std::nullopt;
    PileSnapshot pile;
    pile.title = *title;
    pile.direct = direct->template get<bool>();
    // A "network" name takes precedence over the "telegram" flag. With no name, or one that is not
    // a string, the flag alone chooses between telegram and vantor.
    if (const J* network = json::member(value, "network"); network && network->is_string()) {
        const auto named = chatNetworkByName(json::qstr(network->template get<std::string>()));
        if (!named) return std::nullopt;
        pile.network = *named;
    } else {
        pile.network = telegram->template get<bool>() ? ChatNetwork::telegram : ChatNetwork::vantor;
    }
    auto avatar = avatarOf(*avatarValue);
    if (!avatar) return std::nullopt;
    pile.avatar = *avatar;
    for (const auto& l : *lineList) {
        auto line = lineOf(l);
        if (!line) return std::nullopt;
        pile.lines.push_back(std::move(*line));
    }
    for (const auto& id : *idList) {
        if (!id.is_string()) return std::nullopt;
        pile.ids.push_back(json::qstr(id.template get<std::string>()));
    }
    pile.channel = json::isTrue(value, "channel");
    if (const auto at = strictInteger(value, "alertedAt")) pile.alertedAt = timeOf(*at);
    pile.reply = json::isTrue(value, "reply");
    return pile;
}

// Damage is contained by level: a wrong version empties the snapshot, a malformed pile is skipped
// while its neighbours stay, and a handled id that is not a string is skipped alone. The catch
// covers what is thrown further down, such as OutOfDates.
template <class J>
NotificationSnapshot snapshotOf(const J& value) {
    try {
        if (!value.is_object()) return {};
        const auto version = strictInteger(value, "v");
        if (!version || *version != 1) return {};
        NotificationSnapshot snapshot;
        if (const J* pileMap = json::member(value, "piles"); pileMap && pileMap->is_object())
            for (const auto& [room, pileValue] : pileMap->items())
                if (auto pile = pileOf(pileValue)) snapshot.piles.emplace_back(json::qstr(room), std::move(*pile));
        if (const J* ids = json::member(value, "handled"); ids && ids->is_array())
            for (const auto& id : *ids)
                if (id.is_string()) snapshot.handled.push_back(json::qstr(id.template get<std::string>()));
        return snapshot;
    } catch (const std::exception&) {
        return {};
    }
}
} // namespace

std::optional<PileSnapshot> PileSnapshot::fromJson(const Json& value) { return pileOf(value); }
std::optional<PileSnapshot> PileSnapshot::fromJson(const OJson& value) { return pileOf(value); }
// Plain nlohmann::json sorts object keys, so piles read through this overload come in key order;
// the ordered_json overload keeps the order of the text.
NotificationSnapshot NotificationSnapshot::fromJson(const Json& value) { return snapshotOf(value); }
NotificationSnapshot NotificationSnapshot::fromJson(const OJson& value) { return snapshotOf(value); }

OJson NotificationSnapshot::toJson() const {
    OJson out;
    out["v"] = 1;
    OJson pileMap = OJson::object();
    for (const auto& [room, pile] : piles) pileMap[room.toStdString()] = pile.toJson();
    out["piles"] = std::move(pileMap);
    auto ids = OJson::array();
    for (const auto& id : handled) ids.push_back(id.toStdString());
    out["handled"] = std::move(ids);
    return out;
}

struct FileNotificationMemory::Chain {
    // The newest snapshot not written yet: a burst of saves writes the file
    // once for all that waited. Before the writer, which drains on its end.
    std::mutex lock;
    // Guarded by lock. Empty means that no snapshot is waiting to be written.
    std::optional<NotificationSnapshot> next;
    Worker writer{QStringLiteral("notification-memory")};
};

FileNotificationMemory::FileNotificationMemory(QString path) : path_(std::move(path)), chain_(std::make_shared<Chain>()) {}

// Lets go of the chain. When this was the last reference, the writer finishes its queued jobs
// first, so a save already queued still reaches the file.
FileNotificationMemory::~FileNotificationMemory() = default;

QByteArray FileNotificationMemory::encode(const NotificationSnapshot& snapshot) {
    // Written on one line. The replace handler puts a replacement character where a string is not
    // valid UTF-8; the default handler would throw and lose the whole save.
    return QByteArray::fromStdString(snapshot.toJson().dump(-1, ' ', false, OJson::error_handler_t::replace));
}

NotificationSnapshot FileNotificationMemory::decode(const QByteArray& text) {
    if (!json::withinDepth(std::string_view(text.constData(), std::size_t(text.size())))) return {};
    // Read in order: the piles' order is the centre's.
    auto ordered = OJson::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    // Parsing runs with exceptions off, so broken text arrives here as a discarded value.
    if (ordered.is_discarded()) return {};
    return NotificationSnapshot::fromJson(ordered);
}

QCoro::Task<std::shared_ptr<const NotificationSnapshot>> FileNotificationMemory::load() {
    // The coroutine keeps its own reference, so the worker outlives the wait even if this object
    // is destroyed meanwhile.
    auto chain = chain_;
    const QString path = path_;
    auto reading = chain->writer.run([path]() -> std::shared_ptr<const NotificationSnapshot> {
        const auto text = readWholeFile(path);
        // An unreadable file gives an empty snapshot, not a null pointer; null is what
        // NoNotificationMemory answers.
        if (!text) return std::make_shared<const NotificationSnapshot>();
        return std::make_shared<const NotificationSnapshot>(decode(*text));
    });
    co_return co_await std::move(reading);
}

QCoro::Task<void> FileNotificationMemory::save(NotificationSnapshot snapshot) {
    // The snapshot is the state of this moment; it is encoded on the writer,
    // off the UI thread, in call order.
    Chain* chain = chain_.get();
    {
        std::lock_guard<std::mutex> hold(chain->lock);
        // Replaces a snapshot that is still waiting. If three saves arrive before the first job
        // runs, that job writes the third snapshot and the other two jobs find nothing; all three
        // calls still complete.
        chain->next = std::move(snapshot);
    }
    const QString path = path_;
    // Each job writes what is newest when it runs; one that finds nothing
    // left was overtaken by an earlier job that wrote a newer snapshot.
    auto writing = chain->writer.run([chain, path] {
        std::optional<NotificationSnapshot> newest;
        {
            std::lock_guard<std::mutex> hold(chain->lock);
            // The exchange must leave nullopt behind: a plain move would keep next engaged, and
            // the following job would write a moved-from snapshot. The lock covers only this swap,
            // so a caller of save never waits for encoding or the disk.
            newest = std::exchange(chain->next, std::nullopt);
        }
        if (!newest) return;
        const QByteArray text = encode(*newest);
        // The folder has to exist before the write, which may be the first one ever.
        makeFolder(QFileInfo(path).absolutePath(), FileAccess::owner);
        writeFileAtomically(path, text, FileAccess::owner);
    });
    // A failed write ends here, so the caller's task completes normally either way. The job has
    // already taken its snapshot out of next, so nothing is retried until another save brings the
    // full state again.
    try {
        co_await std::move(writing);
    } catch (...) {
    }
}

} // namespace tolm
