#pragma once
// The WebRTC stack the call layer talks to, shaped after the browsers' API:
// an engine makes peer connections and gives the media devices; a peer
// connection trades session descriptions and ICE candidates and reports its
// states. One implementation drives GStreamer's webrtcbin, a fake links two
// peer connections in memory for tests.

#include "base/feed.h"

#include <QCoroTask>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tolm::rtc {

struct IceServer {
    QStringList urls;  // "stun:…", "turn:…", "turns:…"
    QString username;
    QString credential;
};

struct Configuration {
    std::vector<IceServer> iceServers;
    // Gather host candidates on the loopback interface only (tests, the demo).
    bool loopbackOnly = false;
};

struct SessionDescription {
    QString type;  // "offer" or "answer"
    QString sdp;
};

struct IceCandidate {
    QString candidate;  // "candidate:…" line without "a="
    QString sdpMid;
    int sdpMLineIndex = 0;
};

enum class PeerConnectionState { fresh, connecting, connected, disconnected, failed, closed };
enum class IceGatheringState { fresh, gathering, complete };
enum class TrackKind { audio, video };

class MediaTrack {
public:
    virtual ~MediaTrack() = default;
    virtual QString id() const = 0;
    virtual TrackKind kind() const = 0;
    // A disabled audio track sends silence, a disabled video track black.
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    // Decoded pictures of a video track (local preview or remote), on the UI
    // thread; an audio track never emits.
    virtual EventStream<QImage>& frames() = 0;
};

class MediaStream {
public:
    virtual ~MediaStream() = default;
    virtual QString id() const = 0;
    virtual std::vector<std::shared_ptr<MediaTrack>> tracks() const = 0;
    std::vector<std::shared_ptr<MediaTrack>> tracksOf(TrackKind kind) const {
        std::vector<std::shared_ptr<MediaTrack>> out;
        for (auto& t : tracks())
            if (t->kind() == kind) out.push_back(t);
        return out;
    }
};

class PeerConnection {
public:
    virtual ~PeerConnection() = default;

    // Sends the stream's tracks; call before the offer or the answer.
    virtual void addStream(std::shared_ptr<MediaStream> stream) = 0;

    // Each throws std::runtime_error with the stack's reason on failure.
    virtual QCoro::Task<SessionDescription> createOffer() = 0;
    virtual QCoro::Task<SessionDescription> createAnswer() = 0;
    virtual QCoro::Task<void> setLocalDescription(SessionDescription description) = 0;
    virtual QCoro::Task<void> setRemoteDescription(SessionDescription description) = 0;
    virtual QCoro::Task<void> addIceCandidate(IceCandidate candidate) = 0;

    virtual std::optional<SessionDescription> localDescription() const = 0;
    virtual std::optional<SessionDescription> remoteDescription() const = 0;
    virtual PeerConnectionState connectionState() const = 0;
    virtual IceGatheringState iceGatheringState() const = 0;

    // Local candidates as they are gathered.
    virtual EventStream<IceCandidate>& iceCandidates() = 0;
    virtual EventStream<IceGatheringState>& iceGatheringChanges() = 0;
    virtual EventStream<PeerConnectionState>& connectionChanges() = 0;
    // The remote side's streams as their first track arrives.
    virtual EventStream<std::shared_ptr<MediaStream>>& remoteStreams() = 0;
    // A change of the sent tracks needs a new offer.
    virtual EventStream<bool>& negotiationNeeded() = 0;

    // Stops all media; the connection reports closed and is of no further use.
    virtual void close() = 0;
};

struct MediaConstraints {
    bool audio = true;
    bool video = false;
};

class MediaDevices {
public:
    virtual ~MediaDevices() = default;
    // The microphone and, when asked, the camera; a test source stands in
    // where the machine has no such device. Throws std::runtime_error when
    // neither a device nor a stand-in can be opened.
    virtual QCoro::Task<std::shared_ptr<MediaStream>> getUserMedia(MediaConstraints constraints) = 0;
    // Moves a camera track to the next camera; false when there is no other.
    virtual bool switchCamera(MediaTrack& track) = 0;
    virtual void setSpeakerphone(bool on) = 0;
};

class Engine {
public:
    virtual ~Engine() = default;
    virtual std::unique_ptr<PeerConnection> createPeerConnection(const Configuration& configuration) = 0;
    virtual MediaDevices& mediaDevices() = 0;
};

} // namespace tolm::rtc
