#pragma once
// The profile part of the chat service: other users' profiles as the user
// sees them. The own profile, photos, presence and devices are not built yet
// and keep their not-built defaults.

#include "data/matrix/part.h"
#include "data/models.h"
#include "data/not_built.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace tolm {

inline constexpr const char* kAboutField = "com.vantor.about";

// The profile as shown: the saved name, else the profile's display name,
// else the id's local part; the picture only when it is an mxc address; the
// about text only when the field is a text.
UserProfile shownProfile(const QString& userId, const std::optional<QString>& savedName,
                         const std::optional<QString>& displayName, const std::optional<QString>& avatarUrl,
                         const nlohmann::json& about);

} // namespace tolm

namespace tolm::matrix_service {

class Names;

class Profile final : public Part, public NotBuiltProfile {
public:
    Profile(Core& shared, Names& names) : Part(shared), names_(names) {}

    // Always asks the server; guarded (signed out: signInRejected).
    QCoro::Task<UserProfile> getProfile(QString userId) override;

private:
    QCoro::Task<UserProfile> fetchProfile(QString userId);

    Names& names_;
};

} // namespace tolm::matrix_service
