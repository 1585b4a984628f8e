/*
 * Builds the profiles the app shows, changes the user's own one, and handles device sessions and
 * presence. The free functions at the top turn raw values into shown ones and touch no shared
 * state. A change of the own profile runs through changeProfile() and changed(): it is written to
 * the server first, then refreshOwnProfile() reads the profile back into own_ and tells the feeds.
 * Photos span two profile fields, avatar_url for the current one and a list with the current one
 * first, which the photo methods write together. Presence from sync is cached in presence_ and
 * passed on to open presence feeds.
 */
#include "data/matrix/profile.h"

#include "data/directory_client.h"
#include "data/matrix/core.h"
#include "data/matrix/names.h"
#include "data/matrix/room_helpers.h"
#include "data/ops/directory_ops.h"
#include "matrix_client/client.h"
#include "matrix_client/devices.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/media.h"
#include "matrix_client/profile.h"
#include "matrix_client/room.h"
#include "matrix_client/sync_update.h"

#include <algorithm>

namespace tolm {

namespace {

// "@ann:host" becomes "ann"; a text with neither sign is returned as it is.
QString localpartOf(const QString& userId) {
    QString part = userId.startsWith(QLatin1Char('@')) ? userId.mid(1) : userId;
    const auto colon = part.indexOf(QLatin1Char(':'));
    if (colon >= 0) part.truncate(colon);
    return part;
}

bool isMxc(const nlohmann::json& value) {
    return value.is_string() && QString::fromStdString(value.get<std::string>()).startsWith(QLatin1String("mxc://"));
}

} // namespace

// The name is the first usable one of the saved name, the display name, the local part of the id
// and the whole id. A display name of blanks counts as none, but any other is shown untrimmed.
UserProfile shownProfile(const QString& userId, const std::optional<QString>& savedName,
                         const std::optional<QString>& displayName, const std::optional<QString>& avatarUrl,
                         const nlohmann::json& about) {
    UserProfile profile;
    profile.userId = userId;
    if (savedName && !savedName->isEmpty())
        profile.name = *savedName;
    else if (displayName && !displayName->trimmed().isEmpty())
        profile.name = *displayName;
    else
        profile.name = localpartOf(userId);
    // An id such as "@:host" has an empty local part.
    if (profile.name.isEmpty()) profile.name = userId;
    if (avatarUrl && avatarUrl->startsWith(QLatin1String("mxc://"))) profile.avatar = *avatarUrl;
    if (about.is_string()) profile.about = QString::fromStdString(about.get<std::string>());
    return profile;
}

// The current avatar comes first whatever the stored list says: avatar A with stored B, A, C gives
// A, B, C. Without a valid avatar the result is empty even if a list is stored. The current photo
// counts towards kPhotoLimit.
std::vector<QString> photoListOf(const std::optional<nlohmann::json>& avatarUrl,
                                 const std::optional<nlohmann::json>& photos) {
    if (!avatarUrl || !isMxc(*avatarUrl)) return {};
    const QString current = QString::fromStdString(avatarUrl->get<std::string>());
    std::vector<QString> out{current};
    if (photos && photos->is_array()) {
        for (const auto& item : *photos) {
            if (out.size() >= kPhotoLimit) break;
            if (!isMxc(item)) continue;
            QString mxc = QString::fromStdString(item.get<std::string>());
            if (mxc != current) out.push_back(std::move(mxc));
        }
    }
    return out;
}

// The current device leads, the others follow by last use, and one without a time counts as 0.
// Seen at 5, never, and 9, with the current one at 3, the order is current, 9, 5, never.
std::vector<DeviceSession> sortedDevices(std::vector<DeviceSession> devices) {
    const auto seen = [](const DeviceSession& d) { return d.lastSeen ? d.lastSeen->toMSecsSinceEpoch() : qint64{0}; };
    std::stable_sort(devices.begin(), devices.end(), [&](const DeviceSession& a, const DeviceSession& b) {
        if (a.isCurrent != b.isCurrent) return a.isCurrent;
        return seen(a) > seen(b);
    });
    return devices;
}

std::optional<UserPresence> userPresenceOf(const mx::Presence& presence, const QDateTime& now) {
    if (presence.online()) return UserPresence::onlineNow();
    if (!presence.lastActiveAgo) return std::nullopt;
    // lastActiveAgo is in milliseconds: 90000 at 12:00:00 gives 11:58:30. A negative value is
    // taken as 0, so the time never lies after now.
    return UserPresence{false, now.addMSecs(-std::max<qint64>(0, *presence.lastActiveAgo))};
}

} // namespace tolm

namespace tolm::matrix_service {

namespace {

QCoro::Task<QString> uploadPhoto(std::shared_ptr<mx::Client> client, OutgoingFile file) {
    auto read = picture(std::move(file));
    const mx::MatrixFile bytes = co_await std::move(read);
    auto upload = mx::uploadMedia(client->api(), bytes.bytes, bytes.mimeType.toUtf8(), bytes.name);
    const mx::MxcUri uri = co_await std::move(upload);
    co_return uri.toString();
}

std::vector<QString> without(const std::vector<QString>& list, const QString& item) {
    std::vector<QString> out;
    for (const auto& x : list)
        if (x != item) out.push_back(x);
    return out;
}

// Deleting a field that does not exist counts as done. The api is held by reference, so the caller
// keeps its client until the task ends.
QCoro::Task<void> deleteFieldIfAny(mx::MatrixApi& api, QString userId, QString field) {
    try {
        co_await mx::deleteProfileField(api, userId, field);
    } catch (const mx::MatrixException& e) {
        if (e.errcode() != QLatin1String("M_NOT_FOUND")) throw;
    }
}

} // namespace

Profile::Profile(Core& shared, std::shared_ptr<mx::Client> client, Names& names)
    : Part(shared, std::move(client)), names_(names) {
    // The stored own profile belongs to one login, so a change of login state drops it and the
    // next watch reads it anew.
    loginWatch_ = client_->loginStates().listen([this](const mx::LoginState&) { own_.reset(); });
    presenceWatch_ = client_->syncs().listen([this](const mx::SyncUpdatePtr& update) {
        if (!update) return;
        for (const auto& e : update->presence) {
            if (!e) continue;
            auto found = mx::presenceEvent(e->json());
            if (!found) continue;
            // Stored as well as sent on, so that a feed opened later has a value to fall back on
            // when its own read fails.
            presence_[found->first] = found->second;
            presenceChanges_.emit(*found);
        }
    });
}

Profile::~Profile() = default;

UserProfile Profile::profileOf(const QString& userId, const std::optional<QString>& displayName,
                               const std::optional<QString>& avatarUrl, const nlohmann::json& about) {
    return shownProfile(userId, names_.savedName(userId), displayName, avatarUrl, about);
}

QCoro::Task<UserProfile> Profile::getProfile(QString userId) {
    // Named first: GCC 12 destroys what a temporary in a co_await expression holds twice.
    auto action = [this, userId]() { return fetchProfile(userId); };
    auto guarded = core.guard<UserProfile>(std::move(action));
    UserProfile profile = co_await std::move(guarded);
    co_return profile;
}

QCoro::Task<UserProfile> Profile::fetchProfile(QString userId) {
    core.me();
    auto client = client_;
    std::optional<mx::Profile> fetched;
    std::exception_ptr failure;
    try {
        auto fetch = mx::getProfile(client->api(), userId);
        fetched = co_await core.tasks().run(std::move(fetch));
    } catch (const mx::MatrixException&) {
        // Kept so that the server's own error can be thrown again when no room knows the person
        // either. Errors of other types, a cancelled task among them, skip the fallback.
        failure = std::current_exception();
    }
    if (!fetched) {
        // The server cannot answer: the profile the rooms' stored state holds.
        fetched = storedProfile(userId);
        if (!fetched) std::rethrow_exception(failure);
    }
    const nlohmann::json* about = fetched->field(QString::fromLatin1(kAboutField));
    co_return profileOf(userId, fetched->displayName, fetched->avatarUrl, about ? *about : nlohmann::json());
}

std::optional<mx::Profile> Profile::storedProfile(const QString& userId) const {
    // The newest member event of the person among the rooms the client keeps.
    std::optional<mx::Member> newest;
    for (const auto& room : client_->rooms()) {
        auto member = room->member(userId);
        // Rooms the person is not joined to are passed over, and a member without an event has no
        // time to compare.
        if (!member || !member->event || member->membership != mx::Membership::join) continue;
        if (!newest || member->event->originServerTs() > newest->event->originServerTs()) newest = member;
    }
    if (!newest) return std::nullopt;
    mx::Profile stored;
    if (!newest->displayName.isEmpty()) stored.displayName = newest->displayName;
    if (!newest->avatarUrl.isEmpty()) stored.avatarUrl = newest->avatarUrl;
    return stored;
}

// ---- own profile

QCoro::Task<void> Profile::refreshOwnProfile() {
    // One refresh runs at a time. A call made meanwhile asks the running loop for one more round
    // through again_ and waits for its end, so several calls during one read cost a single extra
    // read.
    if (refreshing_) {
        again_ = true;
        // The running refresh ends this part's waits when the part goes too.
        auto running = tasks_.run(refreshing_->wait());
        co_await std::move(running);
        co_return;
    }
    Completion<void> done;
    refreshing_ = done;
    auto client = client_;
    try {
        do {
            // Cleared before the read, so a call that arrives during the read sets it again and
            // the loop condition sees it.
            again_ = false;
            if (!client->isLogged() || client->userId().isEmpty()) break;
            const QString me = client->userId();
            auto fetch = mx::getProfile(client->api(), me);
            const mx::Profile fetched = co_await tasks_.run(std::move(fetch));
            // The account changed during the read, so the answer belongs to the former user and is
            // dropped.
            if (client->userId() != me) break;
            const nlohmann::json* about = fetched.field(QString::fromLatin1(kAboutField));
            own_ = profileOf(me, fetched.displayName, fetched.avatarUrl, about ? *about : nlohmann::json());
            ownChanges_.emit(*own_);
        } while (again_);
    } catch (const TaskCancelled&) {
        // Only the local is touched here, as it stays valid even when the part is being destroyed.
        // Waiting calls are released before the cancellation goes on.
        done.complete();
        throw;
    } catch (...) {
        // The stored profile and the feed stay as they were.
    }
    // Reset before the waiting calls are released: one that resumes and refreshes again must start
    // a new run, not wait on this finished one.
    refreshing_.reset();
    done.complete();
}

namespace {

struct OwnProfileFeed final : Feed<UserProfile> {
    Subscription forward;
};

} // namespace

FeedPtr<UserProfile> Profile::watchOwnProfile() {
    auto feed = std::make_shared<OwnProfileFeed>();
    const QString me = client_->userId();
    if (!me.isEmpty()) feed->emit(own_ ? *own_ : profileOf(me, std::nullopt, std::nullopt, nlohmann::json()));
    std::weak_ptr<OwnProfileFeed> weak = feed;
    feed->forward = ownChanges_.listen([weak](const UserProfile& profile) {
        if (auto f = weak.lock()) f->emit(profile);
    });
    // The listener is in place before this, so the result reaches the new feed. Until then the
    // feed shows a name made from the saved name or the user id.
    if (!me.isEmpty() && !own_) tasks_.spawn(refreshOwnProfile());
    return feed;
}

QCoro::Task<void> Profile::changeProfile(Change change) {
    auto action = [this, change]() { return changed(change); };
    auto guarded = core.guard<void>(std::move(action));
    co_await tasks_.run(std::move(guarded));
}

QCoro::Task<void> Profile::changed(Change change) {
    const QString me = core.me();
    auto run = change(me);
    co_await tasks_.run(std::move(run));
    again_ = true;
    auto first = refreshOwnProfile();
    co_await std::move(first);
    // Each round clears again_ when it starts, so a flag still set means no read began after the
    // change. That happens when a refresh already running ended on an error or a change of account
    // before its extra round.
    if (again_) {
        auto second = refreshOwnProfile();
        co_await std::move(second);
    }
}

QCoro::Task<void> Profile::setDisplayName(QString name) {
    auto client = client_;
    auto change = [client, name](QString me) -> QCoro::Task<void> {
        return mx::setDisplayName(client->api(), me, name.trimmed());
    };
    co_await changeProfile(change);
}

QCoro::Task<void> Profile::setAbout(QString text) {
    auto client = client_;
    auto change = [client, text](QString me) -> QCoro::Task<void> {
        const QString trimmed = text.trimmed();
        // A blank text removes the field instead of storing an empty one.
        if (trimmed.isEmpty()) return deleteFieldIfAny(client->api(), me, QString::fromLatin1(kAboutField));
        return mx::setProfileField(client->api(), me, QString::fromLatin1(kAboutField), trimmed.toStdString());
    };
    co_await changeProfile(change);
}

// ---- photos

QCoro::Task<std::vector<QString>> Profile::photosOf(QString userId) {
    auto client = client_;
    // An error in either read leaves this method, so a photo change does not go on to rewrite the
    // list from half an answer.
    auto readAvatar = mx::getProfileField(client->api(), userId, QStringLiteral("avatar_url"));
    const auto avatar = co_await tasks_.run(std::move(readAvatar));
    auto readPhotos = mx::getProfileField(client->api(), userId, QString::fromLatin1(kPhotosField));
    const auto photos = co_await tasks_.run(std::move(readPhotos));
    co_return photoListOf(avatar, photos);
}

QCoro::Task<std::vector<QString>> Profile::profilePhotos(QString userId) {
    auto action = [this, userId]() { return photosOf(userId); };
    auto guarded = core.guard<std::vector<QString>>(std::move(action));
    std::vector<QString> photos = co_await tasks_.run(std::move(guarded));
    co_return photos;
}

QCoro::Task<void> Profile::writePhotos(QString me, std::vector<QString> photos) {
    auto client = client_;
    if (photos.empty()) {
        auto remove = deleteFieldIfAny(client->api(), me, QString::fromLatin1(kPhotosField));
        co_await tasks_.run(std::move(remove));
        co_return;
    }
    nlohmann::json list = nlohmann::json::array();
    // Photos beyond the limit fall off the end. As a new photo goes in at the front, the last one
    // in the list is the one lost when it is full.
    for (std::size_t i = 0; i < photos.size() && i < kPhotoLimit; ++i) list.push_back(photos[i].toStdString());
    auto put = mx::setProfileField(client->api(), me, QString::fromLatin1(kPhotosField), std::move(list));
    co_await tasks_.run(std::move(put));
}

// With photos A, B, a new file C makes C the avatar and the list C, A, B. Without a file the
// current photo goes: A, B becomes B with B as avatar, and a single A leaves no avatar and no
// list.
QCoro::Task<void> Profile::setPicture(QString me, std::optional<OutgoingFile> file) {
    auto client = client_;
    auto read = photosOf(me);
    // Read before the avatar changes. An avatar set by another client may be missing from the
    // stored list, and then avatar_url is the only place that knows it.
    const std::vector<QString> photos = co_await tasks_.run(std::move(read));
    std::vector<QString> next;
    if (file) {
        auto upload = uploadPhoto(client, *file);
        const QString mxc = co_await tasks_.run(std::move(upload));
        auto set = mx::setAvatarUrl(client->api(), me, mxc);
        // The avatar is set only after the upload succeeded and before the list is written. If the
        // list write then fails with A, B stored, photoListOf() still puts the new C in front of
        // them.
        co_await tasks_.run(std::move(set));
        next = without(photos, mxc);
        next.insert(next.begin(), mxc);
    } else {
        if (!photos.empty()) next.assign(photos.begin() + 1, photos.end());
        auto set = mx::setAvatarUrl(client->api(), me, next.empty() ? QString() : next.front());
        co_await tasks_.run(std::move(set));
    }
    auto write = writePhotos(me, std::move(next));
    co_await std::move(write);
}

// With A, B, C, choosing B gives B, A, C. A photo that is not in the list is ignored and nothing
// is written.
QCoro::Task<void> Profile::makeMain(QString me, QString mxc) {
    auto read = photosOf(me);
    const std::vector<QString> photos = co_await tasks_.run(std::move(read));
    if (std::find(photos.begin(), photos.end(), mxc) == photos.end()) co_return;
    auto set = mx::setAvatarUrl(client_->api(), me, mxc);
    co_await tasks_.run(std::move(set));
    std::vector<QString> next = without(photos, mxc);
    next.insert(next.begin(), mxc);
    auto write = writePhotos(me, std::move(next));
    co_await std::move(write);
}

// From A, B, C, removing B leaves the avatar alone and writes A, C, while removing A makes B the
// avatar first. Removing the last photo clears the avatar and deletes the list field.
QCoro::Task<void> Profile::removePhoto(QString me, QString mxc) {
    auto read = photosOf(me);
    const std::vector<QString> photos = co_await tasks_.run(std::move(read));
    if (std::find(photos.begin(), photos.end(), mxc) == photos.end()) co_return;
    std::vector<QString> next = without(photos, mxc);
    if (photos.front() == mxc) {
        auto set = mx::setAvatarUrl(client_->api(), me, next.empty() ? QString() : next.front());
        co_await tasks_.run(std::move(set));
    }
    auto write = writePhotos(me, std::move(next));
    co_await std::move(write);
}

QCoro::Task<void> Profile::setAvatar(std::optional<OutgoingFile> picture) {
    auto change = [this, picture](QString me) { return setPicture(me, picture); };
    co_await changeProfile(change);
}

QCoro::Task<void> Profile::setMainProfilePhoto(QString mxc) {
    auto change = [this, mxc](QString me) { return makeMain(me, mxc); };
    co_await changeProfile(change);
}

QCoro::Task<void> Profile::deleteProfilePhoto(QString mxc) {
    auto change = [this, mxc](QString me) { return removePhoto(me, mxc); };
    co_await changeProfile(change);
}

// ---- devices

QCoro::Task<std::vector<DeviceSession>> Profile::readDevices() {
    auto client = client_;
    auto read = mx::getDevices(client->api());
    const std::vector<mx::Device> devices = co_await tasks_.run(std::move(read));
    std::vector<DeviceSession> out;
    for (const auto& d : devices) {
        DeviceSession session;
        session.deviceId = d.deviceId;
        session.displayName = d.displayName.value_or(QString());
        // Left unset when the server gives no time, which sortedDevices() places behind the
        // devices with one.
        if (d.lastSeenTs) session.lastSeen = QDateTime::fromMSecsSinceEpoch(*d.lastSeenTs);
        session.isCurrent = d.deviceId == client->deviceId();
        out.push_back(std::move(session));
    }
    co_return sortedDevices(std::move(out));
}

QCoro::Task<std::vector<DeviceSession>> Profile::getDevices() {
    auto action = [this]() { return readDevices(); };
    auto guarded = core.guard<std::vector<DeviceSession>>(std::move(action));
    std::vector<DeviceSession> devices = co_await tasks_.run(std::move(guarded));
    co_return devices;
}

QCoro::Task<void> Profile::renameDevice(QString deviceId, QString name) {
    auto client = client_;
    auto action = [client, deviceId, name]() { return mx::renameDevice(client->api(), deviceId, name.trimmed()); };
    auto guarded = core.guard<void>(std::move(action));
    co_await tasks_.run(std::move(guarded));
}

QCoro::Task<bool> Profile::endDevice(QString deviceId) {
    if (deviceId == client_->deviceId()) throw ChatException(ChatError::notAllowed, QStringLiteral("own device"));
    auto end = core.directory().endDevice(deviceId);
    if (co_await tasks_.run(std::move(end))) co_return true;
    // The directory could not say: the device list tells whether it went.
    auto read = getDevices();
    const std::vector<DeviceSession> devices = co_await std::move(read);
    // True means the device is gone from the account's list, whoever ended it. A failed read of
    // the list is thrown and not taken for either answer.
    co_return std::none_of(devices.begin(), devices.end(), [&](const DeviceSession& d) { return d.deviceId == deviceId; });
}

// ---- presence

QCoro::Task<void> Profile::reportPresence() {
    const bool online = sharing_ && inFront_;
    auto client = client_;
    // Set before the login check, so the choice for syncs follows sharing_ and inFront_ even when
    // no request can be sent now.
    client->setSyncPresence(online ? std::nullopt : std::optional<QString>(QStringLiteral("offline")));
    if (!client->isLogged() || client->userId().isEmpty() || !client->hasAccessToken()) co_return;
    try {
        auto put = mx::setPresence(client->api(), client->userId(),
                                   online ? QStringLiteral("online") : QStringLiteral("offline"));
        co_await tasks_.run(std::move(put));
    } catch (const TaskCancelled&) {
        // Cancellation has to pass, while other errors are swallowed: a presence that could not be
        // reported does not fail setActive() or setPresenceSharing().
        throw;
    } catch (...) {
    }
}

QCoro::Task<void> Profile::setPresenceSharing(bool share) {
    sharing_ = share;
    auto report = reportPresence();
    co_await std::move(report);
}

QCoro::Task<void> Profile::setActive(bool inFront) {
    // An unchanged state sends no request, whereas setPresenceSharing() reports on each call.
    if (inFront_ == inFront) co_return;
    inFront_ = inFront;
    auto report = reportPresence();
    co_await std::move(report);
}

namespace {

struct PresenceFeed final : Feed<std::optional<UserPresence>> {
    Subscription changes;
};

// Works on copies and a weak feed instead of the part, so it uses no member of Profile after its
// wait.
QCoro::Task<void> readPresence(std::shared_ptr<mx::Client> client, CancelToken token, QString userId,
                               std::optional<mx::Presence> cached, std::weak_ptr<PresenceFeed> weak) {
    mx::Presence presence;
    presence.presence = QStringLiteral("offline");
    try {
        auto read = mx::getPresence(client->api(), userId);
        presence = co_await token.run(std::move(read));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // The last presence seen in sync stands in for a failed read; without one the value stays
        // offline.
        if (cached) presence = *cached;
    }
    if (auto f = weak.lock()) f->emit(userPresenceOf(presence, client->clock().now()));
}

} // namespace

FeedPtr<std::optional<UserPresence>> Profile::watchPresence(QString userId) {
    auto feed = std::make_shared<PresenceFeed>();
    // Someone who does not share their own presence sees nobody else's, and a bridge's ghost user
    // has none to show. Such a feed gets this one value and no listener, so turning sharing on
    // later needs a new feed.
    if (!sharing_ || core.bridges().ofGhost(userId)) {
        feed->emit(std::nullopt);
        return feed;
    }
    std::weak_ptr<PresenceFeed> weak = feed;
    auto client = client_;
    feed->changes = presenceChanges_.listen([weak, userId, client](const std::pair<QString, mx::Presence>& change) {
        if (change.first != userId) return;
        if (auto f = weak.lock()) f->emit(userPresenceOf(change.second, client->clock().now()));
    });
    std::optional<mx::Presence> cached;
    if (auto it = presence_.find(userId); it != presence_.end()) cached = it->second;
    tasks_.spawn(readPresence(client, tasks_.token(), userId, cached, weak));
    return feed;
}

} // namespace tolm::matrix_service
