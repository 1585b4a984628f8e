/*
 * Reads and changes the account's device list, one request per coroutine. Answers pass through
 * Device::fromJson, which demands a device id: the list skips an entry without one, while the
 * look-up of a single device throws.
 */
#include "matrix_client/devices.h"

#include "matrix_client/api.h"
#include "matrix_client/json_fields.h"
#include "matrix_client/matrix_error.h"

namespace tolm::mx {


std::optional<Device> Device::fromJson(const nlohmann::json& in) {
    Device d;
    d.deviceId = fields::textOr(in, "device_id");
    if (d.deviceId.isEmpty())
        return std::nullopt;
    // These three stay unset when the server leaves them out, so callers can tell an unknown value
    // from an empty one.
    d.displayName = fields::text(in, "display_name");
    d.lastSeenIp = fields::text(in, "last_seen_ip");
    d.lastSeenTs = fields::integer(in, "last_seen_ts");
    return d;
}

QCoro::Task<std::vector<Device>> getDevices(MatrixApi& api) {
    const nlohmann::json answer = co_await api.request("GET", ApiPath::v3() / "devices");
    std::vector<Device> out;
    for (const nlohmann::json& item : fields::objects(answer, "devices"))
        if (auto d = Device::fromJson(item))
            out.push_back(std::move(*d));
    co_return out;
}

QCoro::Task<Device> getDevice(MatrixApi& api, QString deviceId) {
    const nlohmann::json answer = co_await api.request("GET", ApiPath::v3() / "devices" / deviceId);
    auto device = Device::fromJson(answer);
    if (!device)
        throw MatrixException::malformed(QStringLiteral("The device answer has no device id"));
    co_return *device;
}

QCoro::Task<void> renameDevice(MatrixApi& api, QString deviceId, QString displayName) {
    // An empty or null name is sent as an empty string, not left out of the body.
    nlohmann::json body = {{"display_name", displayName.toStdString()}};
    co_await api.request("PUT", ApiPath::v3() / "devices" / deviceId, {}, std::move(body));
}

QCoro::Task<void> deleteDevice(MatrixApi& api, QString deviceId, std::optional<nlohmann::json> auth) {
    // Starts as an object so that a call without auth sends {} and not null.
    nlohmann::json body = nlohmann::json::object();
    if (auth)
        body["auth"] = *auth;
    co_await api.request("DELETE", ApiPath::v3() / "devices" / deviceId, {}, std::move(body));
}

QCoro::Task<void> deleteDevices(MatrixApi& api, std::vector<QString> deviceIds, std::optional<nlohmann::json> auth) {
    // An explicit array makes an empty device list go out as [] and not as null.
    nlohmann::json ids = nlohmann::json::array();
    for (const auto& id : deviceIds)
        ids.push_back(id.toStdString());
    nlohmann::json body = {{"devices", std::move(ids)}};
    if (auth)
        body["auth"] = *auth;
    co_await api.request("POST", ApiPath::v3() / "delete_devices", {}, std::move(body));
}

} // namespace tolm::mx
