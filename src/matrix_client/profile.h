#pragma once
// Profile fields of any user: displayname, avatar_url and custom keys
// ("com.example.about"), each read and written on its own
// (/profile/{userId}/{field}).

#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>

namespace tolm::mx {

class MatrixApi;

struct Profile {
    std::optional<QString> displayName;
    std::optional<QString> avatarUrl;
    nlohmann::json all = nlohmann::json::object(); // every key the server gave

    static Profile fromJson(const nlohmann::json& json);
    // A custom field, when present.
    const nlohmann::json* field(const QString& name) const;
};

// GET /profile/{userId}: the whole profile.
QCoro::Task<Profile> getProfile(MatrixApi& api, QString userId);
// GET /profile/{userId}/{field}: the field's value, none when the user has no
// such field (the server answers 404 for a missing custom field).
QCoro::Task<std::optional<nlohmann::json>> getProfileField(MatrixApi& api, QString userId, QString field);
// PUT /profile/{userId}/{field} with {field: value}.
QCoro::Task<void> setProfileField(MatrixApi& api, QString userId, QString field, nlohmann::json value);
// DELETE /profile/{userId}/{field}.
QCoro::Task<void> deleteProfileField(MatrixApi& api, QString userId, QString field);

QCoro::Task<void> setDisplayName(MatrixApi& api, QString userId, QString name);
// An mxc URI, or "" for no picture.
QCoro::Task<void> setAvatarUrl(MatrixApi& api, QString userId, QString mxc);

} // namespace tolm::mx
