#pragma once
// The names of the Matrix event types the app reads and writes, declared
// once, low enough for the client layer and message content alike.
// event_type holds them as C strings: they go into JSON as they are, and
// compare with Qt text through QLatin1String without a copy. event_text
// holds the same names as Qt text, made once, for calls that take a QString.

#include <QString>

namespace tolm::mx::event_type {

// room state
inline constexpr const char* roomCreate = "m.room.create";
inline constexpr const char* roomMember = "m.room.member";
inline constexpr const char* roomName = "m.room.name";
inline constexpr const char* roomTopic = "m.room.topic";
inline constexpr const char* roomAvatar = "m.room.avatar";
inline constexpr const char* roomPowerLevels = "m.room.power_levels";
inline constexpr const char* roomJoinRules = "m.room.join_rules";
inline constexpr const char* roomHistoryVisibility = "m.room.history_visibility";
inline constexpr const char* roomGuestAccess = "m.room.guest_access";
inline constexpr const char* roomCanonicalAlias = "m.room.canonical_alias";
inline constexpr const char* roomEncryption = "m.room.encryption";
inline constexpr const char* roomTombstone = "m.room.tombstone";
inline constexpr const char* roomPinnedEvents = "m.room.pinned_events";
inline constexpr const char* roomServerAcl = "m.room.server_acl";
inline constexpr const char* spaceChild = "m.space.child";
inline constexpr const char* spaceParent = "m.space.parent";
// a bridge portal's state, and its older name
inline constexpr const char* bridge = "m.bridge";
inline constexpr const char* halfShotBridge = "uk.half-shot.bridge";
// members that are bridge or service bots, not people
inline constexpr const char* functionalMembers = "io.element.functional_members";

// room timeline
inline constexpr const char* roomMessage = "m.room.message";
inline constexpr const char* roomEncrypted = "m.room.encrypted";
inline constexpr const char* roomRedaction = "m.room.redaction";
inline constexpr const char* reaction = "m.reaction";
inline constexpr const char* sticker = "m.sticker";
// a poll's start, under its unstable name and its stable one
inline constexpr const char* pollStart = "org.matrix.msc3381.poll.start";
inline constexpr const char* pollStartStable = "m.poll.start";
// a bridge's report of what became of a message it carried
inline constexpr const char* messageSendStatus = "com.beeper.message_send_status";

// calls
inline constexpr const char* callPrefix = "m.call.";
inline constexpr const char* callInvite = "m.call.invite";
inline constexpr const char* callAnswer = "m.call.answer";
inline constexpr const char* callCandidates = "m.call.candidates";
inline constexpr const char* callHangup = "m.call.hangup";
inline constexpr const char* callSelectAnswer = "m.call.select_answer";
inline constexpr const char* callReject = "m.call.reject";
inline constexpr const char* callNegotiate = "m.call.negotiate";

// ephemeral
inline constexpr const char* receipt = "m.receipt";
inline constexpr const char* typing = "m.typing";
inline constexpr const char* presence = "m.presence";

// account data (global and per room)
inline constexpr const char* direct = "m.direct";
inline constexpr const char* pushRules = "m.push_rules";
inline constexpr const char* tag = "m.tag";
inline constexpr const char* fullyRead = "m.fully_read";

} // namespace tolm::mx::event_type

namespace tolm::mx::event_text {

inline const QString roomCreate = QString::fromLatin1(event_type::roomCreate);
inline const QString roomMember = QString::fromLatin1(event_type::roomMember);
inline const QString roomName = QString::fromLatin1(event_type::roomName);
inline const QString roomTopic = QString::fromLatin1(event_type::roomTopic);
inline const QString roomAvatar = QString::fromLatin1(event_type::roomAvatar);
inline const QString roomPowerLevels = QString::fromLatin1(event_type::roomPowerLevels);
inline const QString roomJoinRules = QString::fromLatin1(event_type::roomJoinRules);
inline const QString roomHistoryVisibility = QString::fromLatin1(event_type::roomHistoryVisibility);
inline const QString roomGuestAccess = QString::fromLatin1(event_type::roomGuestAccess);
inline const QString roomCanonicalAlias = QString::fromLatin1(event_type::roomCanonicalAlias);
inline const QString roomEncryption = QString::fromLatin1(event_type::roomEncryption);
inline const QString roomTombstone = QString::fromLatin1(event_type::roomTombstone);
inline const QString roomPinnedEvents = QString::fromLatin1(event_type::roomPinnedEvents);
inline const QString roomServerAcl = QString::fromLatin1(event_type::roomServerAcl);
inline const QString spaceChild = QString::fromLatin1(event_type::spaceChild);
inline const QString spaceParent = QString::fromLatin1(event_type::spaceParent);
inline const QString bridge = QString::fromLatin1(event_type::bridge);
inline const QString halfShotBridge = QString::fromLatin1(event_type::halfShotBridge);
inline const QString functionalMembers = QString::fromLatin1(event_type::functionalMembers);
inline const QString roomMessage = QString::fromLatin1(event_type::roomMessage);
inline const QString roomEncrypted = QString::fromLatin1(event_type::roomEncrypted);
inline const QString roomRedaction = QString::fromLatin1(event_type::roomRedaction);
inline const QString reaction = QString::fromLatin1(event_type::reaction);
inline const QString sticker = QString::fromLatin1(event_type::sticker);
inline const QString messageSendStatus = QString::fromLatin1(event_type::messageSendStatus);
inline const QString callInvite = QString::fromLatin1(event_type::callInvite);
inline const QString callAnswer = QString::fromLatin1(event_type::callAnswer);
inline const QString callCandidates = QString::fromLatin1(event_type::callCandidates);
inline const QString callHangup = QString::fromLatin1(event_type::callHangup);
inline const QString callSelectAnswer = QString::fromLatin1(event_type::callSelectAnswer);
inline const QString callReject = QString::fromLatin1(event_type::callReject);
inline const QString callNegotiate = QString::fromLatin1(event_type::callNegotiate);
inline const QString receipt = QString::fromLatin1(event_type::receipt);
inline const QString typing = QString::fromLatin1(event_type::typing);
inline const QString presence = QString::fromLatin1(event_type::presence);
inline const QString direct = QString::fromLatin1(event_type::direct);
inline const QString pushRules = QString::fromLatin1(event_type::pushRules);
inline const QString tag = QString::fromLatin1(event_type::tag);
inline const QString fullyRead = QString::fromLatin1(event_type::fullyRead);

} // namespace tolm::mx::event_text
