#pragma once
// The fixed table of the three network bridges that run beside the home
// server (Telegram, WhatsApp, Instagram): each bridge's bot, the state key and
// protocol of its "m.bridge" room state, and the shape of its ghost users.

#include "content/model_enums.h"

#include <QRegularExpression>
#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace tolm {

// One row of the bridge table, bound to the home server's name.
struct Bridge {
    ChatNetwork network = ChatNetwork::telegram;
    QString label;        // "Telegram"
    QString botUserId;    // the bridge's bot; sends delivery reports and sponsored messages
    QString stateKey;     // state key of the bridge's "m.bridge" state
    QString protocol;     // "id" of the "protocol" object of that state
    QString ghostPrefix;  // "@telegram=_"
    QRegularExpression ghostId;  // the whole part between prefix and ":" + server name
    QString serverName;

    bool operator==(const Bridge&) const = default;

    // True when the id is prefix + an id matching ghostId + ":" + server name.
    bool isGhost(const QString& userId) const;
    // prefix + loginId + ":" + server name.
    QString ghostOf(const QString& loginId) const;
};

// The rows in their fixed order: Telegram, WhatsApp, Instagram.
class BridgeTable {
public:
    // The deployment's bridges on the given home server.
    explicit BridgeTable(const QString& serverName);

    const QString& serverName() const { return serverName_; }
    const std::array<Bridge, 3>& rows() const { return rows_; }

    // The row of a bridged network; none for the own network.
    std::optional<Bridge> of(ChatNetwork network) const;
    // The row whose bot id equals userId exactly.
    std::optional<Bridge> ofBot(const QString& userId) const;
    // The first row, in table order, whose ghost shape the id has.
    std::optional<Bridge> ofGhost(const QString& userId) const;

private:
    QString serverName_;
    std::array<Bridge, 3> rows_;
};

} // namespace tolm
