#pragma once
// What a bridge knows of the user: whether it answered, and its logins. The
// chat service hands it out; data/bridges/bridge_status.h asks for it.

#include <QString>

#include <vector>

namespace tolm {

struct BridgeLogin {
    QString id;  // the bridge's login id (a chat's receiver)
    QString name;

    bool operator==(const BridgeLogin&) const = default;
};

struct BridgeStatus {
    bool reachable = false;
    std::vector<BridgeLogin> logins;  // the current one first

    bool operator==(const BridgeStatus&) const = default;
};

} // namespace tolm
