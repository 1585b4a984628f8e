/*
 * Turns the session, the rooms and the names into JSON and keeps them as session.json, rooms.json
 * and names.json in one folder. Encoding and decoding happen in the coroutines, while file access
 * runs as jobs on worker_, which capture copies and never touch the object. Each file is replaced
 * whole through a ".part" file and a rename. Rooms keep their encoded text between calls, so that
 * only changed ones are encoded again. Failed writes and deletes throw std::runtime_error, whereas
 * a missing or malformed file reads as no session or an empty list.
 */
#include "data/push_handoff.h"

#include "base/json_read.h"
#include "base/spans.h"
#include "base/worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <set>
#include <stdexcept>

namespace tolm {

using Json = nlohmann::json;

namespace {

using nlohmann::ordered_json;

constexpr auto kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// The execute bit on a folder is the right to enter it; without it the owner could not open the
// files inside.
constexpr auto kOwnerFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

std::string utf8(const QString& text) { return text.toStdString(); }

// Absent or null: none; a text: it; anything else: the entry is invalid.
bool optionalText(const Json& object, const char* key, std::optional<QString>& out) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = QString::fromStdString(it->get<std::string>());
    return true;
}

// Follows optionalText: false means the whole entry is invalid, and out is left alone when there
// is no value. A 1.0 in the file is a floating-point number in JSON terms here and is refused, as
// is an integer that checked cannot give as 64 bits.
bool optionalInteger(const Json& object, const char* key, std::optional<std::int64_t>& out) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_number_integer()) return false;
    const auto value = json::checked<std::int64_t>(*it);
    if (!value) return false;
    out = *value;
    return true;
}

bool requiredBool(const Json& object, const char* key, bool& out) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

// Only the value true counts; absent, null or false read as false.
bool trueOnly(const Json& object, const char* key, bool& out) {
    const auto it = object.find(key);
    // out keeps what it came in with, so absent reads as false only if the caller's field starts
    // as false.
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

// Compact output on one line. The replace handler puts U+FFFD in place of invalid UTF-8, where the
// default handler would throw and stop the whole write.
QByteArray dump(const ordered_json& value) {
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<Json> parsed(const QByteArray& bytes) {
    // read() gives empty bytes for a missing or unreadable file, which means no document here.
    if (bytes.isEmpty()) return std::nullopt;
    return json::parse(bytes);
}

} // namespace

ordered_json PushSession::toJson() const {
    ordered_json out = ordered_json::object();
    out["homeserver"] = utf8(homeserver.toString(QUrl::FullyEncoded));
    out["userId"] = utf8(userId);
    out["deviceId"] = utf8(deviceId);
    out["accessToken"] = utf8(accessToken);
    return out;
}

std::optional<PushSession> PushSession::fromJson(const Json& in) {
    if (!in.is_object()) return std::nullopt;
    // This check must come before the lookups below: operator[] on a const object has undefined
    // behaviour for a missing key, and get throws when the value is not a string.
    for (const char* key : {"homeserver", "userId", "deviceId", "accessToken"}) {
        const auto it = in.find(key);
        if (it == in.end() || !it->is_string()) return std::nullopt;
    }
    PushSession s;
    // StrictMode accepts only a correctly encoded URL, which is why toJson writes it with
    // FullyEncoded.
    s.homeserver = QUrl(QString::fromStdString(in["homeserver"].get<std::string>()), QUrl::StrictMode);
    s.userId = QString::fromStdString(in["userId"].get<std::string>());
    s.deviceId = QString::fromStdString(in["deviceId"].get<std::string>());
    s.accessToken = QString::fromStdString(in["accessToken"].get<std::string>());
    // An empty deviceId is accepted; an empty userId or accessToken makes the session unusable.
    if (s.userId.isEmpty() || s.accessToken.isEmpty()) return std::nullopt;
    if (!s.homeserver.isValid() || s.homeserver.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        || s.homeserver.host().isEmpty())
        return std::nullopt;
    return s;
}

ordered_json PushTelegramRoom::toJson() const {
    ordered_json out = ordered_json::object();
    // Telegram is the unmarked network. fromJson leaves the field at its default when the key is
    // absent, so that default must stay telegram for a room to come back unchanged.
    if (network != ChatNetwork::telegram) out["network"] = utf8(chatNetworkName(network));
    if (ownGhost) out["ownGhost"] = utf8(*ownGhost);
    if (created) out["created"] = *created;
    out["dm"] = dm;
    if (forum) out["forum"] = utf8(*forum);
    if (forumChannel) out["forumChannel"] = *forumChannel;
    return out;
}

std::optional<PushTelegramRoom> PushTelegramRoom::fromJson(const Json& in) {
    if (!in.is_object()) return std::nullopt;
    PushTelegramRoom r;
    if (!requiredBool(in, "dm", r.dm)) return std::nullopt;
    if (!optionalText(in, "ownGhost", r.ownGhost) || !optionalText(in, "forum", r.forum)) return std::nullopt;
    if (!optionalInteger(in, "created", r.created) || !optionalInteger(in, "forumChannel", r.forumChannel))
        return std::nullopt;
    if (const auto it = in.find("network"); it != in.end()) {
        // Unlike the optional texts, a null network is refused; so are an unknown name and vantor,
        // even though vantor is a known network.
        if (!it->is_string()) return std::nullopt;
        const auto network = chatNetworkByName(QString::fromStdString(it->get<std::string>()));
        if (!network || *network == ChatNetwork::vantor) return std::nullopt;
        r.network = *network;
    }
    return r;
}

ordered_json PushRoom::toJson() const {
    ordered_json out = ordered_json::object();
    out["title"] = utf8(title);
    out["named"] = named;
    out["direct"] = direct;
    if (channel) out["channel"] = true;
    out["saved"] = saved;
    if (avatar) out["avatar"] = utf8(*avatar);
    out["ownPicture"] = ownPicture;
    if (partner) out["partner"] = utf8(*partner);
    if (telegram) out["telegram"] = telegram->toJson();
    out["post"] = post;
    return out;
}

std::optional<PushRoom> PushRoom::fromJson(const Json& in) {
    if (!in.is_object()) return std::nullopt;
    PushRoom r;
    const auto title = in.find("title");
    if (title == in.end() || !title->is_string()) return std::nullopt;
    r.title = QString::fromStdString(title->get<std::string>());
    if (!requiredBool(in, "named", r.named) || !requiredBool(in, "direct", r.direct)
        || !requiredBool(in, "saved", r.saved) || !requiredBool(in, "ownPicture", r.ownPicture))
        return std::nullopt;
    if (!optionalText(in, "avatar", r.avatar) || !optionalText(in, "partner", r.partner)) return std::nullopt;
    if (!trueOnly(in, "channel", r.channel) || !trueOnly(in, "post", r.post)) return std::nullopt;
    if (const auto it = in.find("telegram"); it != in.end() && !it->is_null()) {
        r.telegram = PushTelegramRoom::fromJson(*it);
        // A telegram part that is present but invalid rejects the whole room, so it is not taken
        // for a room without one.
        if (!r.telegram) return std::nullopt;
    }
    return r;
}

FilePushHandoff::FilePushHandoff(QString folder)
    : folder_(std::move(folder)), worker_(std::make_unique<Worker>(QStringLiteral("push-handoff"))) {}

// Defined here because destroying worker_ needs the complete Worker type.
FilePushHandoff::~FilePushHandoff() = default;

void FilePushHandoff::drain() { worker_->drain(); }

// The job reports failure as a text, empty for success, and the exception is thrown only after the
// coroutine resumes. The ".part" name is fixed for each file, so two writes of the same name must
// not overlap; running them on the one worker keeps them apart.
QCoro::Task<void> FilePushHandoff::write(QString name, QByteArray bytes) {
    const QString folder = folder_;
    auto job = [folder, name, bytes]() -> QString {
        if (!QDir().mkpath(folder)) return QStringLiteral("Cannot make the push folder");
        // mkpath leaves an existing folder's permissions as they are, so they are set at every
        // write.
        QFile::setPermissions(folder, kOwnerFolder);
        const QString path = folder + QLatin1Char('/') + name;
        QFile part(path + QStringLiteral(".part"));
        // Created private (a left-over part made private too) before a byte of the token is in it.
        if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerFile)) return part.errorString();
        if (!part.setPermissions(kOwnerFile)) return part.errorString();
        // QFile buffers, so write can report the full size while a full disk shows up only in
        // flush. The error text is taken before close, which resets it.
        if (part.write(bytes) != bytes.size() || !part.flush()) {
            const QString error = part.errorString();
            part.close();
            part.remove();
            return error;
        }
        part.close();
        // rename(2) replaces the file in one step, so a reader never sees half of it.
        if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
            // The earlier file under the final name is still in place; only the new part is
            // dropped.
            part.remove();
            return QStringLiteral("Cannot move %1 into place").arg(name);
        }
        return {};
    };
    auto run = worker_->run(std::move(job));
    const QString error = co_await std::move(run);
    if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
}

QCoro::Task<QByteArray> FilePushHandoff::read(QString name) {
    const QString path = folder_ + QLatin1Char('/') + name;
    auto job = [path]() -> QByteArray {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        // At most 64 << 20 = 67108864 bytes are read; a longer file comes back cut at that point.
        return file.read(qint64(64) << 20);
    };
    auto run = worker_->run(std::move(job));
    QByteArray bytes = co_await std::move(run);
    co_return bytes;
}

QCoro::Task<void> FilePushHandoff::writeSession(PushSession session) {
    auto work = write(QStringLiteral("session.json"), dump(session.toJson()));
    co_await std::move(work);
}

QCoro::Task<void> FilePushHandoff::writeRooms(PushRooms rooms) {
    QByteArray out = "{";
    std::set<QString> present;
    bool first = true;
    for (const auto& [id, room] : rooms) {
        present.insert(id);
        auto it = encodedRooms_.find(id);
        // The cache holds the room beside its text to compare against. With 500 rooms of which one
        // changed, one is encoded and 499 are copied from the cache.
        if (it == encodedRooms_.end() || !(it->second.first == room)) {
            ++encoded_;
            Spans::shared().count(QStringLiteral("handoff.encoded"));
            // The id is dumped as a JSON string so that quotes and backslashes in it are escaped.
            QByteArray entry = dump(ordered_json(utf8(id))) + ':' + dump(room.toJson());
            it = encodedRooms_.insert_or_assign(id, std::make_pair(room, std::move(entry))).first;
        }
        if (!first) out += ',';
        first = false;
        out += it->second.second;
    }
    out += '}';
    // After the loop the cache holds every present id, so a larger cache means rooms have gone.
    // With three cached and two present, one is erased.
    if (present.size() < encodedRooms_.size())
        std::erase_if(encodedRooms_, [&](const auto& entry) { return !present.contains(entry.first); });
    // The cache stays valid even if this write fails, since the next call sends the full document
    // again.
    auto work = write(QStringLiteral("rooms.json"), std::move(out));
    co_await std::move(work);
}

QCoro::Task<void> FilePushHandoff::writeNames(PushNames names) {
    ordered_json out = ordered_json::object();
    for (const auto& [key, name] : names) out[utf8(key)] = utf8(name);
    auto work = write(QStringLiteral("names.json"), dump(out));
    co_await std::move(work);
}

QCoro::Task<void> FilePushHandoff::clear() {
    // Drops the room contents held in memory as well; the next writeRooms encodes every room anew.
    encodedRooms_.clear();
    const QString folder = folder_;
    auto job = [folder]() -> bool {
        const QFileInfo info(folder);
        // exists() follows links, so a link to a missing target counts as absent and needs the
        // second test. A folder that is not there is a success.
        if (!info.exists() && !info.isSymLink()) return true;
        // Removes the link alone and leaves the folder it points to untouched.
        if (info.isSymLink()) return QFile::remove(folder);
        return QDir(folder).removeRecursively();
    };
    auto run = worker_->run(std::move(job));
    const bool done = co_await std::move(run);
    if (!done) throw std::runtime_error("Cannot delete the push folder");
}

QCoro::Task<std::optional<PushSession>> FilePushHandoff::readSession() {
    auto bytes = read(QStringLiteral("session.json"));
    const auto value = parsed(co_await std::move(bytes));
    std::optional<PushSession> session = value ? PushSession::fromJson(*value) : std::nullopt;
    co_return session;
}

QCoro::Task<PushRooms> FilePushHandoff::readRooms() {
    auto bytes = read(QStringLiteral("rooms.json"));
    const QByteArray text = co_await std::move(bytes);
    PushRooms rooms;
    // Kept in the file's order.
    if (!text.isEmpty()) {
        try {
            // Json sorts object keys, so the text is parsed as ordered_json directly, with the
            // depth check made first. Text nested too deeply gives no rooms.
            if (json::withinDepth(std::string_view(text.constData(), std::size_t(text.size())))) {
                const ordered_json value = ordered_json::parse(text.constData(), text.constData() + text.size());
                // An entry that PushRoom::fromJson rejects is skipped and the others are kept.
                if (value.is_object())
                    for (const auto& [id, entry] : value.items())
                        if (auto room = PushRoom::fromJson(Json(entry))) rooms.emplace_back(QString::fromStdString(id), *room);
            }
        } catch (const std::exception&) {
            // An exception leaves no partial list: rooms already added are dropped too.
            rooms.clear();
        }
    }
    co_return rooms;
}

QCoro::Task<PushNames> FilePushHandoff::readNames() {
    auto bytes = read(QStringLiteral("names.json"));
    const auto value = parsed(co_await std::move(bytes));
    PushNames names;
    // A document that is not an object gives no names, and a value that is not a text is passed
    // over.
    if (value && value->is_object())
        for (const auto& [key, name] : value->items())
            if (name.is_string()) names[QString::fromStdString(key)] = QString::fromStdString(name.get<std::string>());
    co_return names;
}

} // namespace tolm
