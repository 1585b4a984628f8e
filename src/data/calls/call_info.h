#pragma once
// The state of the one call the app can have. A CallInfo is never changed
// once stored: each change makes a new one, handed around as a pointer to
// const and compared by identity (two states with the same fields are still
// two states, and a listener sees each of them).

#include "content/model_enums.h"
#include "platform/webrtc.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace tolm {

enum class CallPhase {
    requesting,      // we place a call; the invite (media, offer) is being prepared
    waiting,         // our invite went out; the other app has not confirmed that it rings
    ringing,         // the other app rings
    incoming,        // the other side calls us; we ring
    exchangingKeys,  // answered; offer and answer are traded, media is being set up
    connecting,      // the media connection is being established
    connected,       // media flows
    reconnecting,    // the connection dropped after it was up
    ended,           // over; CallInfo::end tells how
};

enum class CallEnd {
    hungUp,
    declined,
    missed,
    busy,
    answeredElsewhere,
    failed,
    peerOutdated,
    privacy,
};

// Marks an optional field to be emptied by CallInfo::copyWith.
struct ClearField {};
inline constexpr ClearField clearField{};

// The new value of an optional field in CallInfo::copyWith: a value, or
// clearField for none. Leaving the whole change unset keeps the field.
template <class T>
struct Replace {
    // Implicit, so that a change reads as assignment: {.end = CallEnd::busy}.
    Replace(T v) : value(std::move(v)) {}
    Replace(ClearField) {}
    std::optional<T> value;
};

// The changeable fields of a call; each one left unset keeps its value.
struct CallChange {
    std::optional<CallPhase> phase;
    std::optional<Replace<QDateTime>> connectedAt;
    std::optional<bool> muted;
    std::optional<bool> cameraOn;
    std::optional<bool> frontCamera;
    std::optional<bool> speaker;
    std::optional<bool> remoteMuted;
    std::optional<bool> remoteCameraOn;
    std::optional<Replace<CallEnd>> end;
    std::optional<Replace<std::shared_ptr<rtc::MediaStream>>> localVideo;
    std::optional<Replace<std::shared_ptr<rtc::MediaStream>>> remoteVideo;
};

struct CallInfo {
    // What a new call is made of; the other fields start at their defaults
    // (the camera and the loudspeaker follow the call's kind).
    struct Start {
        QString callId;
        QString chatId;
        QString peerId;
        QString peerName;
        std::optional<QString> peerAvatar;
        bool isIncoming = false;
        bool video = false;
    };

    explicit CallInfo(Start s)
        : callId(std::move(s.callId)),
          chatId(std::move(s.chatId)),
          peerId(std::move(s.peerId)),
          peerName(std::move(s.peerName)),
          peerAvatar(std::move(s.peerAvatar)),
          isIncoming(s.isIncoming),
          video(s.video),
          cameraOn(s.video),
          speaker(s.video) {}

    // "outgoing" until the call layer has assigned the real id of our call.
    QString callId;
    QString chatId;    // the direct chat's room id
    QString peerId;    // "" while not known
    QString peerName;  // "" when there is none; screens then show peerId
    std::optional<QString> peerAvatar;  // mxc address
    bool isIncoming = false;
    bool video = false;
    CallPhase phase = CallPhase::requesting;
    std::optional<QDateTime> connectedAt;  // first connected; kept through reconnecting
    bool muted = false;
    bool cameraOn = false;
    bool frontCamera = true;
    bool speaker = false;
    bool remoteMuted = false;
    bool remoteCameraOn = false;
    std::optional<CallEnd> end;  // only with phase ended
    std::shared_ptr<rtc::MediaStream> localVideo;   // camera preview; null when none
    std::shared_ptr<rtc::MediaStream> remoteVideo;  // null when none
    ChatNetwork network = ChatNetwork::vantor;

    // Identity is what tells two states apart; compare the pointers.
    bool operator==(const CallInfo&) const = delete;

    // A copy with the given fields replaced; the call's identity (ids, peer,
    // direction, kind) is kept.
    CallInfo copyWith(const CallChange& change) const {
        CallInfo next = *this;
        if (change.phase) next.phase = *change.phase;
        if (change.connectedAt) next.connectedAt = change.connectedAt->value;
        if (change.muted) next.muted = *change.muted;
        if (change.cameraOn) next.cameraOn = *change.cameraOn;
        if (change.frontCamera) next.frontCamera = *change.frontCamera;
        if (change.speaker) next.speaker = *change.speaker;
        if (change.remoteMuted) next.remoteMuted = *change.remoteMuted;
        if (change.remoteCameraOn) next.remoteCameraOn = *change.remoteCameraOn;
        if (change.end) next.end = change.end->value;
        if (change.localVideo) next.localVideo = change.localVideo->value.value_or(nullptr);
        if (change.remoteVideo) next.remoteVideo = change.remoteVideo->value.value_or(nullptr);
        next.network = ChatNetwork::vantor;
        return next;
    }
};

using CallInfoPtr = std::shared_ptr<const CallInfo>;

} // namespace tolm
