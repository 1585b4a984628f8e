#pragma once
// The session of the chat service: start on the stored login, sign-in with a
// login token, the upkeep after every sync answer, invites, sign-out and the
// end of the service.

#include "data/chat_service_types.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace tolm {

// What the invite rules know about one invite.
struct InviteFacts {
    std::optional<QString> ownUserId;
    std::optional<QString> inviter;  // sender of the own m.room.member event
    std::optional<QString> creator;  // sender of m.room.create
    bool isDirect = false;           // the own member event says "is_direct": true
    std::optional<GroupInvites> groupInvites;  // none when no readable setting
    bool inviterIsContact = false;   // the inviter has a direct chat with the user
};

struct InviteJudges {
    std::function<bool(const QString&)> isBridgeBot;
    std::function<bool(const QString&)> isVerifiedAccount;
};

// Whether an invite is joined (true) or declined (false); the first
// matching rule decides: no own id declines; a room made by a bridge bot
// only from that bot; no known inviter, a bridge bot, a service account or a
// direct chat accept; else the user's group-invite privacy decides.
bool mayJoinInvite(const InviteFacts& facts, const InviteJudges& judges);

// Whether the stored document already says what we would write: the same
// number of keys, every key with an equal value.
bool sameDocument(const nlohmann::json& stored, const nlohmann::json& wanted);

} // namespace tolm
