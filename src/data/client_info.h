#pragma once
// The running app's version record, as given to the chat service.

#include <QString>
#include <nlohmann/json.hpp>

#include <cstdint>

namespace tolm {

struct ClientInfo {
    QString version;
    std::int64_t build = 0;
    QString platform;

    bool operator==(const ClientInfo&) const = default;

    nlohmann::ordered_json toJson() const {
        return {{"version", version.toStdString()}, {"build", build},
                {"platform", platform.toStdString()}};
    }
};

} // namespace tolm
