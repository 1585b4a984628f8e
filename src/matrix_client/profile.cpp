#include "matrix_client/profile.h"

#include "matrix_client/api.h"
#include "matrix_client/json_fields.h"
#include "matrix_client/matrix_error.h"

namespace tolm::mx {


namespace {
ApiPath fieldPath(const QString& userId, const QString& field) {
    return ApiPath::v3() / "profile" / userId / field;
}
} // namespace

Profile Profile::fromJson(const nlohmann::json& in) {
    Profile p;
    if (!in.is_object())
        return p;
    p.all = in;
    p.displayName = fields::text(in, "displayname");
    p.avatarUrl = fields::text(in, "avatar_url");
    return p;
}

const nlohmann::json* Profile::field(const QString& name) const {
    return fields::at(all, name.toStdString().c_str());
}

QCoro::Task<Profile> getProfile(MatrixApi& api, QString userId) {
    co_return Profile::fromJson(co_await api.request("GET", ApiPath::v3() / "profile" / userId));
}

QCoro::Task<std::optional<nlohmann::json>> getProfileField(MatrixApi& api, QString userId, QString field) {
    nlohmann::json answer;
    try {
        answer = co_await api.request("GET", fieldPath(userId, field));
    } catch (const MatrixException& e) {
        if (e.kind() == MatrixException::Kind::server && e.errcode() == QLatin1String("M_NOT_FOUND"))
            co_return std::nullopt;
        throw;
    }
    const nlohmann::json* value = fields::at(answer, field.toStdString().c_str());
    if (!value || value->is_null())
        co_return std::nullopt;
    co_return *value;
}

QCoro::Task<void> setProfileField(MatrixApi& api, QString userId, QString field, nlohmann::json value) {
    nlohmann::json body = nlohmann::json::object();
    body[field.toStdString()] = std::move(value);
    co_await api.request("PUT", fieldPath(userId, field), {}, std::move(body));
}

QCoro::Task<void> deleteProfileField(MatrixApi& api, QString userId, QString field) {
    co_await api.request("DELETE", fieldPath(userId, field));
}

QCoro::Task<void> setDisplayName(MatrixApi& api, QString userId, QString name) {
    co_await setProfileField(api, std::move(userId), QStringLiteral("displayname"), name.toStdString());
}

QCoro::Task<void> setAvatarUrl(MatrixApi& api, QString userId, QString mxc) {
    co_await setProfileField(api, std::move(userId), QStringLiteral("avatar_url"), mxc.toStdString());
}

} // namespace tolm::mx
