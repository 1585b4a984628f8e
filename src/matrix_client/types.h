#pragma once
// Small value records shared by the store, the rooms and the client.

#include "matrix_client/event.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolm::mx {

enum class Membership { join, invite, leave, ban, knock };
QString membershipName(Membership m);
Membership membershipFromName(const QString& name, Membership fallback = Membership::leave);

// The room summary of sync (m.heroes, m.joined_member_count, m.invited_member_count),
// merged over time: a field absent from an answer keeps its old value.
struct RoomSummary {
    std::optional<std::vector<QString>> heroes;
    std::optional<int> joinedMemberCount;
    std::optional<int> invitedMemberCount;

    static RoomSummary fromJson(const nlohmann::json& json);
    nlohmann::json toJson() const;
    // This summary with the fields that update carries.
    RoomSummary mergedWith(const RoomSummary& update) const;
    bool operator==(const RoomSummary&) const = default;
};

// One user's latest receipt of one kind.
struct Receipt {
    QString eventId;
    qint64 ts = 0; // ms since the epoch
    bool operator==(const Receipt&) const = default;
};

// A receipt as read from m.receipt: thread is empty for an unthreaded
// (room-wide) receipt, "main" for the main thread, else a thread root.
struct ReceiptUpdate {
    QString userId;
    QString receiptType; // "m.read" or "m.read.private"
    QString thread;
    Receipt receipt;
    bool operator==(const ReceiptUpdate&) const = default;
};

// Reads every receipt of an m.receipt content.
std::vector<ReceiptUpdate> receiptsOf(const nlohmann::json& content);

// A user's effective read receipts in one room: for each user the later of
// the public and the private read receipt.
struct RoomReceipts {
    std::map<QString, Receipt> global;     // unthreaded receipts
    std::map<QString, Receipt> mainThread; // thread "main"

    // Applies one update; keeps the later receipt when one is already held.
    void apply(const ReceiptUpdate& update);
};

// Login state of the client.
enum class LoginState { loggedOut, loggedIn, softLoggedOut };

// The stored session: who is signed in where. The access token is kept apart
// (SecretStore).
struct Session {
    QString userId;
    QString deviceId;
    QString homeServer;
    bool operator==(const Session&) const = default;
};

} // namespace tolm::mx
