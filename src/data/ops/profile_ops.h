#pragma once
// Profiles, photos, devices and presence.

#include "data/chat_service_core.h"
#include "data/models.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace tolm {

#define TOLM_PROFILE_OPS(OP) \
    OP(fails, getProfile, (QString userId), QCoro::Task<UserProfile>) \
    OP(empty, watchOwnProfile, (), FeedPtr<UserProfile>) \
    OP(fails, setDisplayName, (QString name), QCoro::Task<void>) \
    OP(fails, setAbout, (QString text), QCoro::Task<void>) \
    OP(fails, setAvatar, (std::optional<OutgoingFile> picture), QCoro::Task<void>) \
    /* The user's photos as mxc addresses, the current one first. */ \
    OP(fails, profilePhotos, (QString userId), QCoro::Task<std::vector<QString>>) \
    OP(fails, setMainProfilePhoto, (QString mxc), QCoro::Task<void>) \
    OP(fails, deleteProfilePhoto, (QString mxc), QCoro::Task<void>) \
    /* Whether the own online state is shared with others. */ \
    OP(empty, setPresenceSharing, (bool share), QCoro::Task<void>) \
    /* Whether the app is in front. */ \
    OP(empty, setActive, (bool inFront), QCoro::Task<void>) \
    OP(empty, watchPresence, (QString userId), FeedPtr<std::optional<UserPresence>>) \
    OP(fails, getDevices, (), QCoro::Task<std::vector<DeviceSession>>) \
    OP(fails, renameDevice, (QString deviceId, QString name), QCoro::Task<void>) \
    /* False when the device or the route is absent. */ \
    OP(fails, endDevice, (QString deviceId), QCoro::Task<bool>)

TOLM_CHAT_GROUP_INTERFACE(Profile, TOLM_PROFILE_OPS)

} // namespace tolm
