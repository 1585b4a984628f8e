#pragma once
// An in-memory WebRTC stack for tests. Peer connections write plain,
// deterministic SDP ("m=audio", and "m=video" when video is sent or
// offered) naming their number and their tracks, gather a few loopback
// candidates, and two of one engine "connect" (connecting, then connected,
// then each sees the other's tracks as a remote stream) once each has the
// other's description and at least one of the other's candidates.

#include "platform/webrtc.h"

#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace tolm::test {

enum class FakeRtcStep { getUserMedia, createOffer, createAnswer, setLocalDescription, setRemoteDescription, addIceCandidate };

class FakeTrack final : public rtc::MediaTrack {
public:
    FakeTrack(QString id, rtc::TrackKind kind) : id_(std::move(id)), kind_(kind) {}
    QString id() const override { return id_; }
    rtc::TrackKind kind() const override { return kind_; }
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    EventStream<QImage>& frames() override { return frames_; }

private:
    QString id_;
    rtc::TrackKind kind_;
    bool enabled_ = true;
    EventStream<QImage> frames_;
};

class FakeStream final : public rtc::MediaStream {
public:
    FakeStream(QString id, std::vector<std::shared_ptr<rtc::MediaTrack>> tracks)
        : id_(std::move(id)), tracks_(std::move(tracks)) {}
    QString id() const override { return id_; }
    std::vector<std::shared_ptr<rtc::MediaTrack>> tracks() const override { return tracks_; }

private:
    QString id_;
    std::vector<std::shared_ptr<rtc::MediaTrack>> tracks_;
};

class FakeEngine;

class FakePeerConnection final : public rtc::PeerConnection {
public:
    FakePeerConnection(FakeEngine& engine, int number, rtc::Configuration configuration);
    ~FakePeerConnection() override;

    void addStream(std::shared_ptr<rtc::MediaStream> stream) override;
    QCoro::Task<rtc::SessionDescription> createOffer() override;
    QCoro::Task<rtc::SessionDescription> createAnswer() override;
    QCoro::Task<void> setLocalDescription(rtc::SessionDescription description) override;
    QCoro::Task<void> setRemoteDescription(rtc::SessionDescription description) override;
    QCoro::Task<void> addIceCandidate(rtc::IceCandidate candidate) override;

    std::optional<rtc::SessionDescription> localDescription() const override { return local_; }
    std::optional<rtc::SessionDescription> remoteDescription() const override { return remote_; }
    rtc::PeerConnectionState connectionState() const override { return state_; }
    rtc::IceGatheringState iceGatheringState() const override { return gathering_; }

    EventStream<rtc::IceCandidate>& iceCandidates() override { return candidates_; }
    EventStream<rtc::IceGatheringState>& iceGatheringChanges() override { return gatheringChanges_; }
    EventStream<rtc::PeerConnectionState>& connectionChanges() override { return connectionChanges_; }
    EventStream<std::shared_ptr<rtc::MediaStream>>& remoteStreams() override { return remoteStreams_; }
    EventStream<bool>& negotiationNeeded() override { return negotiationNeeded_; }
    void close() override;

    // Test hooks.
    int number() const { return number_; }
    const rtc::Configuration& configuration() const { return configuration_; }
    const std::vector<std::shared_ptr<rtc::MediaStream>>& sentStreams() const { return sent_; }
    const std::vector<rtc::IceCandidate>& addedCandidates() const { return added_; }
    bool closed() const { return closed_; }
    // Gathers now when the engine held gathering back.
    void finishGathering();
    // The connection breaks (ICE fails, or the network goes).
    void drop(rtc::PeerConnectionState to = rtc::PeerConnectionState::failed);
    void requestNegotiation() { negotiationNeeded_.emit(true); }

    // The number a description or a candidate of a fake connection names.
    static std::optional<int> numberOfSdp(const QString& sdp);
    static std::optional<int> numberOfCandidate(const QString& candidate);

private:
    friend class FakeEngine;
    QString describe(bool withVideo) const;
    void gather();
    void setState(rtc::PeerConnectionState state);
    void tryConnect();
    std::shared_ptr<rtc::MediaStream> remoteStream() const;

    FakeEngine& engine_;
    int number_;
    rtc::Configuration configuration_;
    int version_ = 0;
    std::vector<std::shared_ptr<rtc::MediaStream>> sent_;
    std::optional<rtc::SessionDescription> local_;
    std::optional<rtc::SessionDescription> remote_;
    std::vector<rtc::IceCandidate> added_;
    rtc::PeerConnectionState state_ = rtc::PeerConnectionState::fresh;
    rtc::IceGatheringState gathering_ = rtc::IceGatheringState::fresh;
    bool closed_ = false;
    bool gatherHeld_ = false;

    EventStream<rtc::IceCandidate> candidates_;
    EventStream<rtc::IceGatheringState> gatheringChanges_;
    EventStream<rtc::PeerConnectionState> connectionChanges_;
    EventStream<std::shared_ptr<rtc::MediaStream>> remoteStreams_;
    EventStream<bool> negotiationNeeded_;
};

class FakeMediaDevices final : public rtc::MediaDevices {
public:
    explicit FakeMediaDevices(FakeEngine& engine) : engine_(engine) {}
    QCoro::Task<std::shared_ptr<rtc::MediaStream>> getUserMedia(rtc::MediaConstraints constraints) override;
    bool switchCamera(rtc::MediaTrack& track) override;
    void setSpeakerphone(bool on) override { speakerphone = on; }

    std::vector<rtc::MediaConstraints> requests; // every getUserMedia, in order
    int cameraSwitches = 0;
    bool speakerphone = false;
    // How many times the camera was asked for.
    int cameraRequests() const;

private:
    FakeEngine& engine_;
    int next_ = 1;
};

class FakeEngine final : public rtc::Engine {
public:
    FakeEngine();
    ~FakeEngine() override;

    std::unique_ptr<rtc::PeerConnection> createPeerConnection(const rtc::Configuration& configuration) override;
    rtc::MediaDevices& mediaDevices() override { return devices_; }
    FakeMediaDevices& devices() { return devices_; }

    // The next such step (of any connection) throws.
    void failNext(FakeRtcStep step) { failing_.insert(step); }
    // New connections gather only on finishGathering().
    bool holdGathering = false;
    int candidatesPerGathering = 2;

    // The connections alive now, oldest first.
    const std::vector<FakePeerConnection*>& connections() const { return live_; }
    FakePeerConnection* connection(int number) const;
    std::vector<rtc::Configuration> configurations; // every one asked for

private:
    friend class FakePeerConnection;
    friend class FakeMediaDevices;
    void takeFailure(FakeRtcStep step);
    FakeMediaDevices devices_{*this};
    std::set<FakeRtcStep> failing_;
    std::vector<FakePeerConnection*> live_;
    int next_ = 1;
};

} // namespace tolm::test
