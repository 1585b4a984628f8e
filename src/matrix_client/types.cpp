/*
 * Reads sync JSON into value records and folds newer records into held ones. Input of the wrong
 * shape is passed over without an error: a summary field stays unset, a receipt branch is skipped.
 * Summaries are read, merged and written back field by field, with unset fields left out of the
 * JSON. receiptsOf flattens a receipt tree into single updates, the form in which
 * RoomReceipts::apply takes them.
 */
#include "matrix_client/types.h"
#include "matrix_client/json_fields.h"

namespace tolm::mx {

QString membershipName(Membership m) {
    switch (m) {
    case Membership::join: return QStringLiteral("join");
    case Membership::invite: return QStringLiteral("invite");
    case Membership::leave: return QStringLiteral("leave");
    case Membership::ban: return QStringLiteral("ban");
    case Membership::knock: return QStringLiteral("knock");
    }
    return QStringLiteral("leave");
}

Membership membershipFromName(const QString& name, Membership fallback) {
    // Compares against membershipName, so the spellings live in one switch. A new enumerator must
    // join this list too, or its name would give the fallback. Case matters: "Join" gives the
    // fallback.
    for (auto m : {Membership::join, Membership::invite, Membership::leave, Membership::ban,
                   Membership::knock})
        if (membershipName(m) == name) return m;
    return fallback;
}

RoomSummary RoomSummary::fromJson(const nlohmann::json& json) {
    RoomSummary s;
    if (!json.is_object()) return s;
    if (auto it = json.find("m.heroes"); it != json.end() && it->is_array()) {
        std::vector<QString> heroes;
        for (const auto& h : *it)
            if (h.is_string()) heroes.push_back(toQString(h));
        // An empty array still sets heroes, so mergedWith lets it replace a held list; a missing
        // or non-array value leaves the held list in place.
        s.heroes = std::move(heroes);
    }
    if (auto it = json.find("m.joined_member_count"); it != json.end() && it->is_number_integer())
        s.joinedMemberCount = *fields::clamped<int>(*it);
    if (auto it = json.find("m.invited_member_count"); it != json.end() && it->is_number_integer())
        s.invitedMemberCount = *fields::clamped<int>(*it);
    return s;
}

nlohmann::json RoomSummary::toJson() const {
    nlohmann::json j = nlohmann::json::object();
    if (heroes) {
        auto& arr = j["m.heroes"] = nlohmann::json::array();
        for (const auto& h : *heroes) arr.push_back(tolm::mx::toJson(h));
    }
    if (joinedMemberCount) j["m.joined_member_count"] = *joinedMemberCount;
    if (invitedMemberCount) j["m.invited_member_count"] = *invitedMemberCount;
    return j;
}

// Held joined 5 and invited 2, updated with joined 6 only, gives 6 and 2. A count of zero also
// replaces, because the test is whether the optional is set.
RoomSummary RoomSummary::mergedWith(const RoomSummary& update) const {
    RoomSummary s = *this;
    if (update.heroes) s.heroes = update.heroes;
    if (update.joinedMemberCount) s.joinedMemberCount = update.joinedMemberCount;
    if (update.invitedMemberCount) s.invitedMemberCount = update.invitedMemberCount;
    return s;
}

std::vector<ReceiptUpdate> receiptsOf(const nlohmann::json& content) {
    std::vector<ReceiptUpdate> out;
    if (!content.is_object()) return out;
    for (auto ev = content.begin(); ev != content.end(); ++ev) {
        if (!ev.value().is_object()) continue;
        for (auto type = ev.value().begin(); type != ev.value().end(); ++type) {
            if (!type.value().is_object()) continue;
            const QString typeName = QString::fromStdString(type.key());
            if (typeName != QLatin1String("m.read") && typeName != QLatin1String("m.read.private"))
                continue;
            for (auto user = type.value().begin(); user != type.value().end(); ++user) {
                ReceiptUpdate r;
                r.userId = QString::fromStdString(user.key());
                r.receiptType = typeName;
                r.receipt.eventId = QString::fromStdString(ev.key());
                // A user whose value is not an object still yields a receipt, with ts 0 and no
                // thread, which apply files under global.
                if (user.value().is_object()) {
                    if (auto ts = user.value().find("ts"); ts != user.value().end() && ts->is_number())
                        r.receipt.ts = *fields::clamped<qint64>(*ts);
                    r.thread = jsonText(user.value(), "thread_id");
                }
                out.push_back(std::move(r));
            }
        }
    }
    return out;
}

// The receipt type is not looked at, so public and private receipts compete for one slot per user.
void RoomReceipts::apply(const ReceiptUpdate& update) {
    std::map<QString, Receipt>* target = nullptr;
    if (update.thread.isEmpty()) target = &global;
    else if (update.thread == QLatin1String("main")) target = &mainThread;
    else return;
    auto it = target->find(update.userId);
    // On equal times the update wins: with ts 100 held, 100 replaces it and 99 does not.
    if (it == target->end() || it->second.ts <= update.receipt.ts) (*target)[update.userId] = update.receipt;
}

} // namespace tolm::mx
