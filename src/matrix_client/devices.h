#pragma once
// The account's signed-in devices: list, rename, delete (/devices).

#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolm::mx {

class MatrixApi;

struct Device {
    QString deviceId;
    std::optional<QString> displayName;
    std::optional<QString> lastSeenIp;
    std::optional<qint64> lastSeenTs; // milliseconds since the epoch

    // None without a device id.
    static std::optional<Device> fromJson(const nlohmann::json& json);
    bool operator==(const Device&) const = default;
};

QCoro::Task<std::vector<Device>> getDevices(MatrixApi& api);
QCoro::Task<Device> getDevice(MatrixApi& api, QString deviceId);
// PUT /devices/{deviceId} with {"display_name": name}.
QCoro::Task<void> renameDevice(MatrixApi& api, QString deviceId, QString displayName);
// DELETE /devices/{deviceId}. The server usually asks for user-interactive
// authentication first: the MatrixException then has needsAuthentication()
// and raw() holds the flows and session; call again with auth.
QCoro::Task<void> deleteDevice(MatrixApi& api, QString deviceId,
                               std::optional<nlohmann::json> auth = std::nullopt);
// POST /delete_devices, with the same authentication rule.
QCoro::Task<void> deleteDevices(MatrixApi& api, std::vector<QString> deviceIds,
                                std::optional<nlohmann::json> auth = std::nullopt);

} // namespace tolm::mx
