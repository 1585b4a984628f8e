/*
 * Connects pairs of in-memory peer connections by the numbers they write into their own SDP and
 * candidates. Setting a description or adding a candidate stores it and then runs tryConnect,
 * which looks the peer up in the engine's live list and moves both ends forward once each side has
 * what it needs. Connections and devices hold a reference to the engine and ask it, before each
 * scripted step, whether that step should fail. The engine lists connections by raw pointer, so it
 * must outlive them.
 */
#include "support/fake_webrtc.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace tolm::test {

namespace {

// The switch has no default, so compilers that check enum switches can point out a step added
// later; the last return covers values outside the enum.
const char* stepName(FakeRtcStep step) {
    switch (step) {
    case FakeRtcStep::getUserMedia: return "getUserMedia";
    case FakeRtcStep::createOffer: return "createOffer";
    case FakeRtcStep::createAnswer: return "createAnswer";
    case FakeRtcStep::setLocalDescription: return "setLocalDescription";
    case FakeRtcStep::setRemoteDescription: return "setRemoteDescription";
    case FakeRtcStep::addIceCandidate: return "addIceCandidate";
    }
    return "step";
}

// The leading line break ties the match to the start of a line; describe puts other lines before
// the media section, so its video section is found.
bool hasVideoSection(const QString& sdp) { return sdp.contains(QLatin1String("\r\nm=video")); }

// msid lines of one kind's section: stream id → track ids.
struct Msid {
    QString stream;
    QString track;
    rtc::TrackKind kind;
};
// The kind carries over from the last m= line, so an msid line counts for the section it stands
// in. In an audio section, "a=msid:stream-1 audio-1" gives stream-1, audio-1 and audio; a line
// without exactly two parts is skipped.
std::vector<Msid> msidsOf(const QString& sdp) {
    std::vector<Msid> out;
    rtc::TrackKind kind = rtc::TrackKind::audio;
    for (const QString& line : sdp.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QLatin1String("m=audio"))) kind = rtc::TrackKind::audio;
        else if (line.startsWith(QLatin1String("m=video"))) kind = rtc::TrackKind::video;
        else if (line.startsWith(QLatin1String("a=msid:"))) {
            const QStringList parts = line.mid(7).split(QLatin1Char(' '));
            if (parts.size() == 2) out.push_back({parts[0], parts[1], kind});
        }
    }
    return out;
}

} // namespace

// --- peer connection -----------------------------------------------------

FakePeerConnection::FakePeerConnection(FakeEngine& engine, int number, rtc::Configuration configuration)
    : engine_(engine), number_(number), configuration_(std::move(configuration)), gatherHeld_(engine.holdGathering) {}

FakePeerConnection::~FakePeerConnection() { std::erase(engine_.live_, this); }

std::optional<int> FakePeerConnection::numberOfSdp(const QString& sdp) {
    for (const QString& line : sdp.split(QStringLiteral("\r\n")))
        if (line.startsWith(QLatin1String("o=- "))) {
            bool ok = false;
            const int n = line.section(QLatin1Char(' '), 1, 1).toInt(&ok);
            if (ok) return n;
        }
    return std::nullopt;
}

// Cuts the 10-character prefix and reads up to the first space, so "candidate:2 1 udp ..." gives
// 2.
std::optional<int> FakePeerConnection::numberOfCandidate(const QString& candidate) {
    if (!candidate.startsWith(QLatin1String("candidate:"))) return std::nullopt;
    bool ok = false;
    const int n = candidate.mid(10).section(QLatin1Char(' '), 0, 0).toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

void FakePeerConnection::addStream(std::shared_ptr<rtc::MediaStream> stream) {
    sent_.push_back(std::move(stream));
    negotiationNeeded_.emit(true);
}

// The callers raise version_ first, so each new offer or answer carries a higher number in its
// origin line. The msid lines written here are what the other end's remoteStream turns back into
// tracks.
QString FakePeerConnection::describe(bool withVideo) const {
    QStringList lines{QStringLiteral("v=0"),
                      QStringLiteral("o=- %1 %2 IN IP4 127.0.0.1").arg(number_).arg(version_),
                      QStringLiteral("s=-"), QStringLiteral("t=0 0"),
                      withVideo ? QStringLiteral("a=group:BUNDLE 0 1") : QStringLiteral("a=group:BUNDLE 0")};
    const auto section = [&](rtc::TrackKind kind, const char* mline, const char* mid) {
        lines << QString::fromLatin1(mline) << QStringLiteral("c=IN IP4 0.0.0.0")
              << QStringLiteral("a=mid:%1").arg(QLatin1String(mid)) << QStringLiteral("a=sendrecv");
        for (const auto& stream : sent_)
            for (const auto& track : stream->tracksOf(kind))
                lines << QStringLiteral("a=msid:%1 %2").arg(stream->id(), track->id());
    };
    section(rtc::TrackKind::audio, "m=audio 9 UDP/TLS/RTP/SAVPF 111", "0");
    if (withVideo) section(rtc::TrackKind::video, "m=video 9 UDP/TLS/RTP/SAVPF 96", "1");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QCoro::Task<rtc::SessionDescription> FakePeerConnection::createOffer() {
    // An armed failure is used up before the closed check, so it fires on a closed connection too.
    engine_.takeFailure(FakeRtcStep::createOffer);
    if (closed_) throw std::runtime_error("closed");
    bool video = false;
    for (const auto& s : sent_) video = video || !s->tracksOf(rtc::TrackKind::video).empty();
    ++version_;
    co_return rtc::SessionDescription{QStringLiteral("offer"), describe(video)};
}

QCoro::Task<rtc::SessionDescription> FakePeerConnection::createAnswer() {
    engine_.takeFailure(FakeRtcStep::createAnswer);
    if (closed_) throw std::runtime_error("closed");
    if (!remote_ || remote_->type != QLatin1String("offer")) throw std::runtime_error("no remote offer to answer");
    // An answer has a video section if video was offered, even when this side sends none.
    bool video = hasVideoSection(remote_->sdp);
    for (const auto& s : sent_) video = video || !s->tracksOf(rtc::TrackKind::video).empty();
    ++version_;
    co_return rtc::SessionDescription{QStringLiteral("answer"), describe(video)};
}

QCoro::Task<void> FakePeerConnection::setLocalDescription(rtc::SessionDescription description) {
    engine_.takeFailure(FakeRtcStep::setLocalDescription);
    if (closed_) throw std::runtime_error("closed");
    local_ = std::move(description);
    // Only the first local description starts gathering; later ones, as in a renegotiation,
    // produce no new candidates. The hold was read from the engine when the connection was made,
    // so changing holdGathering affects only connections made afterwards.
    if (gathering_ == rtc::IceGatheringState::fresh) {
        gathering_ = rtc::IceGatheringState::gathering;
        gatheringChanges_.emit(gathering_);
        if (!gatherHeld_) gather();
    }
    tryConnect();
    co_return;
}

QCoro::Task<void> FakePeerConnection::setRemoteDescription(rtc::SessionDescription description) {
    engine_.takeFailure(FakeRtcStep::setRemoteDescription);
    if (closed_) throw std::runtime_error("closed");
    // tryConnect finds the peer by this number, so a description without one is refused before it
    // replaces the stored one.
    if (!numberOfSdp(description.sdp)) throw std::runtime_error("not a description this stack reads");
    remote_ = std::move(description);
    // tryConnect returns at once when already connected, so a renegotiated description announces
    // its tracks here.
    if (state_ == rtc::PeerConnectionState::connected) remoteStreams_.emit(remoteStream());
    tryConnect();
    co_return;
}

QCoro::Task<void> FakePeerConnection::addIceCandidate(rtc::IceCandidate candidate) {
    engine_.takeFailure(FakeRtcStep::addIceCandidate);
    if (closed_) throw std::runtime_error("closed");
    if (!remote_) throw std::runtime_error("a candidate before the remote description");
    added_.push_back(std::move(candidate));
    tryConnect();
    co_return;
}

// Called before any local description, this only lifts the hold, and gathering then runs as soon
// as one is set. Once gathering is complete it does nothing.
void FakePeerConnection::finishGathering() {
    gatherHeld_ = false;
    if (gathering_ == rtc::IceGatheringState::gathering) gather();
}

void FakePeerConnection::gather() {
    // closed_ is checked on each pass because a listener may close the connection while a
    // candidate is emitted; completion is then not reported either. Ports follow from the number:
    // connection 2 gives its second candidate 50000 + 20 + 1 = 50021.
    for (int i = 0; i < engine_.candidatesPerGathering && !closed_; ++i) {
        rtc::IceCandidate c;
        c.candidate = QStringLiteral("candidate:%1 1 udp 2122260223 127.0.0.1 %2 typ host")
                          .arg(number_)
                          .arg(50000 + number_ * 10 + i);
        c.sdpMid = QStringLiteral("0");
        c.sdpMLineIndex = 0;
        candidates_.emit(c);
    }
    if (closed_) return;
    gathering_ = rtc::IceGatheringState::complete;
    gatheringChanges_.emit(gathering_);
}

void FakePeerConnection::setState(rtc::PeerConnectionState state) {
    // Setting the same state again emits nothing.
    if (state_ == state) return;
    state_ = state;
    connectionChanges_.emit(state);
}

// Builds new track objects from the remote SDP on each call, so they are not the sender's own.
// Only tracks of the first stream named there are taken; with no msid lines the result is an empty
// stream called, on connection 2, "remote-2".
std::shared_ptr<rtc::MediaStream> FakePeerConnection::remoteStream() const {
    QString id;
    std::vector<std::shared_ptr<rtc::MediaTrack>> tracks;
    for (const Msid& m : msidsOf(remote_ ? remote_->sdp : QString())) {
        if (id.isEmpty()) id = m.stream;
        if (m.stream == id) tracks.push_back(std::make_shared<FakeTrack>(m.track, m.kind));
    }
    if (id.isEmpty()) id = QStringLiteral("remote-%1").arg(number_);
    return std::make_shared<FakeStream>(id, std::move(tracks));
}

void FakePeerConnection::tryConnect() {
    if (closed_ || state_ == rtc::PeerConnectionState::connected || !remote_ || !local_) return;
    const auto peerNumber = numberOfSdp(remote_->sdp);
    // A closed connection stays in the live list until it is destroyed, so the peer's closed_ is
    // tested as well.
    FakePeerConnection* peer = peerNumber ? engine_.connection(*peerNumber) : nullptr;
    if (!peer || peer->closed_ || !peer->remote_ || !peer->local_) return;
    // The peer must have been given this connection's description, not that of a third one.
    if (numberOfSdp(peer->remote_->sdp) != number_) return;
    const auto hasCandidateOf = [](const FakePeerConnection& pc, int of) {
        return std::any_of(pc.added_.begin(), pc.added_.end(),
                           [of](const rtc::IceCandidate& c) { return numberOfCandidate(c.candidate) == of; });
    };
    if (!hasCandidateOf(*this, peer->number_) || !hasCandidateOf(*peer, number_)) return;
    // Separate passes keep the two ends in step: both are connecting before either is connected,
    // and both are connected before a remote stream is announced. A listener may close an end on
    // the way, hence the check in the last pass.
    for (FakePeerConnection* pc : {this, peer}) pc->setState(rtc::PeerConnectionState::connecting);
    for (FakePeerConnection* pc : {this, peer}) pc->setState(rtc::PeerConnectionState::connected);
    for (FakePeerConnection* pc : {this, peer})
        if (!pc->closed_) pc->remoteStreams_.emit(pc->remoteStream());
}

// Changes this end only; the peer keeps its state. Descriptions and candidates stay stored, so
// after a drop to failed the next description or candidate can connect the pair again.
void FakePeerConnection::drop(rtc::PeerConnectionState to) { setState(to); }

void FakePeerConnection::close() {
    if (closed_) return;
    // Set before the state change, so listeners told of it already see closed() as true.
    closed_ = true;
    sent_.clear(); // a closed connection holds no media
    setState(rtc::PeerConnectionState::closed);
}

// --- devices -------------------------------------------------------------

QCoro::Task<std::shared_ptr<rtc::MediaStream>> FakeMediaDevices::getUserMedia(rtc::MediaConstraints constraints) {
    // Recorded before a scripted failure can throw, so refused requests count in cameraRequests
    // too. The number is taken after it, so a failed request uses none up: the next success still
    // yields stream-1 with audio-1 and video-1.
    requests.push_back(constraints);
    engine_.takeFailure(FakeRtcStep::getUserMedia);
    const int n = next_++;
    std::vector<std::shared_ptr<rtc::MediaTrack>> tracks;
    if (constraints.audio) tracks.push_back(std::make_shared<FakeTrack>(QStringLiteral("audio-%1").arg(n), rtc::TrackKind::audio));
    if (constraints.video) tracks.push_back(std::make_shared<FakeTrack>(QStringLiteral("video-%1").arg(n), rtc::TrackKind::video));
    co_return std::make_shared<FakeStream>(QStringLiteral("stream-%1").arg(n), std::move(tracks));
}

bool FakeMediaDevices::switchCamera(rtc::MediaTrack& track) {
    if (track.kind() != rtc::TrackKind::video) return false;
    ++cameraSwitches;
    return true;
}

int FakeMediaDevices::cameraRequests() const {
    return int(std::count_if(requests.begin(), requests.end(), [](const rtc::MediaConstraints& c) { return c.video; }));
}

// --- engine --------------------------------------------------------------

FakeEngine::FakeEngine() = default;
FakeEngine::~FakeEngine() = default;

std::unique_ptr<rtc::PeerConnection> FakeEngine::createPeerConnection(const rtc::Configuration& configuration) {
    configurations.push_back(configuration);
    // Numbers are not reused within an engine, so old SDP cannot name a newer connection.
    auto pc = std::make_unique<FakePeerConnection>(*this, next_++, configuration);
    live_.push_back(pc.get());
    return pc;
}

FakePeerConnection* FakeEngine::connection(int number) const {
    for (auto* pc : live_)
        if (pc->number_ == number) return pc;
    return nullptr;
}

void FakeEngine::takeFailure(FakeRtcStep step) {
    // Erasing disarms the step, so it fails once; arming it twice before it runs still gives one
    // failure.
    if (failing_.erase(step)) throw std::runtime_error(std::string("fake ") + stepName(step) + " failed");
}

} // namespace tolm::test
