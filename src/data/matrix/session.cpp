#include "data/matrix/session.h"

namespace tolm {

bool mayJoinInvite(const InviteFacts& facts, const InviteJudges& judges) {
    if (!facts.ownUserId || facts.ownUserId->isEmpty()) return false;
    const auto isBot = [&](const std::optional<QString>& id) {
        return id && judges.isBridgeBot && judges.isBridgeBot(*id);
    };
    // A portal is only ever offered by its own bridge.
    if (isBot(facts.creator)) return facts.inviter && *facts.inviter == *facts.creator;
    if (!facts.inviter) return true;
    if (isBot(facts.inviter)) return true;
    if (judges.isVerifiedAccount && judges.isVerifiedAccount(*facts.inviter)) return true;
    if (facts.isDirect) return true;
    switch (facts.groupInvites.value_or(GroupInvites::everybody)) {
    case GroupInvites::nobody: return false;
    case GroupInvites::contacts: return facts.inviterIsContact;
    case GroupInvites::everybody: return true;
    }
    return true;
}

bool sameDocument(const nlohmann::json& stored, const nlohmann::json& wanted) {
    if (!stored.is_object() || !wanted.is_object()) return false;
    if (stored.size() != wanted.size()) return false;
    for (const auto& [key, value] : wanted.items()) {
        const auto it = stored.find(key);
        if (it == stored.end() || *it != value) return false;
    }
    return true;
}

} // namespace tolm
