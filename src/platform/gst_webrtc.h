#pragma once
// The WebRTC stack over GStreamer's webrtcbin. Each peer connection runs its
// own pipeline; each local track runs one of its own (source, preview) and
// hands its raw buffers to the pipelines of the connections that send it.
// No GStreamer type shows here, so nothing above the platform layer sees one.

#include "platform/webrtc.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tolm::rtc {

struct GstEngineOptions {
    // A tone and a test picture instead of the microphone and the camera.
    bool testSources = false;
    // Remote audio goes nowhere (a machine without sound, tests).
    bool silentOutput = false;
    int videoWidth = 640;
    int videoHeight = 480;
    int framerate = 30;
};

// The GStreamer elements calls need that this machine lacks; empty when all
// are there.
QStringList missingGstElements();

// An ICE server address in the form webrtcbin takes ("stun://host:port",
// "turn://user:pass@host:port?transport=udp"), user and password
// percent-encoded; nullopt for an address that is not a well-formed
// stun:/turn:/turns: URI.
std::optional<QString> webrtcbinIceUri(const QString& url, const QString& username, const QString& credential);

class GstEngine : public Engine {
public:
    explicit GstEngine(GstEngineOptions options = {});
    ~GstEngine() override;
    GstEngine(const GstEngine&) = delete;
    GstEngine& operator=(const GstEngine&) = delete;

    std::unique_ptr<PeerConnection> createPeerConnection(const Configuration& configuration) override;
    MediaDevices& mediaDevices() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

std::unique_ptr<Engine> makeGstEngine(GstEngineOptions options = {});

} // namespace tolm::rtc
