#pragma once
// The profile part of the chat service: users' profiles with the extra
// fields of this service (an about text and a list of profile photos), the
// signed-in user's own profile as a live feed re-read after every change,
// the account's devices, and online presence.

#include "base/completion.h"
#include "base/task_scope.h"
#include "data/chat_service_core.h"
#include "data/matrix/part.h"
#include "data/models.h"
#include "data/ops/profile_ops.h"
#include "matrix_client/presence.h"
#include "matrix_client/profile.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tolm {

inline constexpr const char* kAboutField = "com.vantor.about";
inline constexpr const char* kPhotosField = "com.vantor.photos";
inline constexpr std::size_t kPhotoLimit = 20;

// The profile as shown: the saved name, else the profile's display name,
// else the id's local part; the picture only when it is an mxc address; the
// about text only when the field is a text.
UserProfile shownProfile(const QString& userId, const std::optional<QString>& savedName,
                         const std::optional<QString>& displayName, const std::optional<QString>& avatarUrl,
                         const nlohmann::json& about);

// A user's photos, the current one first: none without a current picture,
// else the current one and the stored mxc addresses other than it, at most 20.
std::vector<QString> photoListOf(const std::optional<nlohmann::json>& avatarUrl,
                                 const std::optional<nlohmann::json>& photos);

// Devices in the order the screens list them: the current one first, then
// the most recently seen; devices without a time last.
std::vector<DeviceSession> sortedDevices(std::vector<DeviceSession> devices);

// What a presence reads as: online, or offline since a known time; none when
// offline without a time.
std::optional<UserPresence> userPresenceOf(const mx::Presence& presence, const QDateTime& now);

} // namespace tolm

namespace tolm::matrix_service {

class Names;

class Profile final : public Part, public ProfileOps {
public:
    Profile(Core& shared, std::shared_ptr<mx::Client> client, Names& names);
    ~Profile() override;

    // Always asks the server; guarded (signed out: signInRejected).
    QCoro::Task<UserProfile> getProfile(QString userId) override;
    FeedPtr<UserProfile> watchOwnProfile() override;
    // Each completes once the own profile was read again.
    QCoro::Task<void> setDisplayName(QString name) override;
    QCoro::Task<void> setAbout(QString text) override;
    QCoro::Task<void> setAvatar(std::optional<OutgoingFile> picture) override;
    QCoro::Task<std::vector<QString>> profilePhotos(QString userId) override;
    QCoro::Task<void> setMainProfilePhoto(QString mxc) override;
    QCoro::Task<void> deleteProfilePhoto(QString mxc) override;
    // Never fail.
    QCoro::Task<void> setPresenceSharing(bool share) override;
    QCoro::Task<void> setActive(bool inFront) override;
    FeedPtr<std::optional<UserPresence>> watchPresence(QString userId) override;
    QCoro::Task<std::vector<DeviceSession>> getDevices() override;
    QCoro::Task<void> renameDevice(QString deviceId, QString name) override;
    // The own device: notAllowed. The directory's end-device route is not
    // built yet, so this answers whether the device is gone from the list.
    QCoro::Task<bool> endDevice(QString deviceId) override;

    const std::optional<UserProfile>& ownProfile() const { return own_; }
    bool presenceSharing() const { return sharing_; }
    bool inFront() const { return inFront_; }

private:
    using Change = std::function<QCoro::Task<void>(QString me)>;
    QCoro::Task<UserProfile> fetchProfile(QString userId);
    // What the rooms' stored member state tells of a person; none when no room has them.
    std::optional<mx::Profile> storedProfile(const QString& userId) const;
    QCoro::Task<void> refreshOwnProfile();
    QCoro::Task<void> changeProfile(Change change);
    QCoro::Task<void> changed(Change change);
    QCoro::Task<std::vector<QString>> photosOf(QString userId);
    QCoro::Task<void> writePhotos(QString me, std::vector<QString> photos);
    QCoro::Task<void> setPicture(QString me, std::optional<OutgoingFile> picture);
    QCoro::Task<void> makeMain(QString me, QString mxc);
    QCoro::Task<void> removePhoto(QString me, QString mxc);
    QCoro::Task<std::vector<DeviceSession>> readDevices();
    QCoro::Task<void> reportPresence();
    UserProfile profileOf(const QString& userId, const std::optional<QString>& displayName,
                          const std::optional<QString>& avatarUrl, const nlohmann::json& about);

    Names& names_;
    std::optional<UserProfile> own_;
    EventStream<UserProfile> ownChanges_;
    std::optional<Completion<void>> refreshing_;
    bool again_ = false;
    bool sharing_ = true;
    bool inFront_ = true;
    // The newest presence of each user the syncs told.
    std::map<QString, mx::Presence> presence_;
    EventStream<std::pair<QString, mx::Presence>> presenceChanges_;
    Subscription loginWatch_;
    Subscription presenceWatch_;
    TaskScope tasks_;
};

} // namespace tolm::matrix_service
