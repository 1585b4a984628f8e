/*
 * Runs calls on GStreamer: the engine hands out GstPeer connections built round webrtcbin and
 * local tracks that capture in pipelines of their own. A local track copies its captured buffers
 * into the appsrc of each connection that sends it; received media is decoded inside the
 * connection's pipeline and ends in a sound sink or as pictures for the UI. GStreamer calls back
 * on its own threads, so results, state changes and pictures are queued to the UI thread through a
 * UiGate, which the owner closes before it goes. Descriptions are webrtcbin actions awaited as
 * coroutines, and remote ICE candidates wait until the remote description is set.
 */
#include "platform/gst_webrtc.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>
#include <agent.h>

#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <coroutine>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace tolm::rtc {

namespace {

// Caps on what the network hands us.
constexpr qsizetype kMaxSdpSize = 64 * 1024;
constexpr guint kMaxMediaSections = 8;
constexpr qsizetype kMaxCandidateSize = 512;
// Decoded pictures waiting for the UI thread; more are dropped, not queued.
constexpr int kMaxFramesInFlight = 2;
// Media silence, in milliseconds, after which the other side counts as gone.
constexpr gint64 kSilenceLimit = 3000;
// The period bounds how late a silence is noticed: with a limit of 3000 ms and a check every 500
// ms, a peer that stops is reported about 3 to 3.5 seconds after its last buffer.
constexpr int kSilenceCheck = 500;

// ---- marshalling to the UI thread -------------------------------------------------

// What a GStreamer thread may reach: a target on the UI thread that the owner
// clears before it goes. Posting happens under the lock, so a posted call either
// lands before the target is destroyed or is dropped with it.
template <class Owner>
struct UiGate {
    // Recursive: a GStreamer handler that holds it may set off another on the same thread.
    std::recursive_mutex mutex;
    // Null once the gate is closed. Callbacks test it under the mutex before they use owner.
    QObject* target = nullptr;
    Owner* owner = nullptr;

    // Queues fn for the target's thread and returns without waiting. The owner is captured as a
    // raw pointer: Qt drops calls still queued for a QObject that is destroyed, so the pointer
    // holds whenever fn runs, provided the owner has the target as a member and is destroyed on
    // the target's thread.
    template <class Fn>
    void post(Fn fn) {
        std::lock_guard lock(mutex);
        if (!target) return;
        Owner* o = owner;
        QMetaObject::invokeMethod(target, [o, fn = std::move(fn)]() mutable { fn(*o); }, Qt::QueuedConnection);
    }
    // Must run before the owner starts to go. Taking the mutex waits for a callback that is using
    // the owner right now; afterwards post does nothing. The gate itself lives on through the
    // shared pointers in GateRef, so a late callback still finds a valid mutex.
    void close() {
        std::lock_guard lock(mutex);
        target = nullptr;
        owner = nullptr;
    }
};

// Holds a gate for a GLib callback; freed by GLib when the handler, promise or
// callback table lets go, which is after any call in flight has returned.
template <class Gate>
struct GateRef {
    std::shared_ptr<Gate> gate;
    quint64 tag = 0;  // what the callback is about: an m-line, an operation
    int field = 0;
    static void free(gpointer data) { delete static_cast<GateRef*>(data); }
    static void freeClosure(gpointer data, GClosure*) { free(data); }
};

// Each registered callback needs a GateRef of its own, because the library deletes it through free
// or freeClosure when the callback goes. One pointer given to two callbacks would be deleted
// twice.
template <class Gate>
GateRef<Gate>* newGateRef(const std::shared_ptr<Gate>& gate, quint64 tag = 0, int field = 0) {
    return new GateRef<Gate>{gate, tag, field};
}

QString gstErrorText(GError* error) {
    return error && error->message ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
}

// The element comes with a floating reference that gst_bin_add takes over, so callers add it to a
// bin and do not unref it themselves.
GstElement* makeElement(const char* factory) {
    GstElement* e = gst_element_factory_make(factory, nullptr);
    if (!e) throw std::runtime_error(std::string("GStreamer element missing: ") + factory);
    return e;
}

// Parses the value from text, so enums and numbers can be given by name. g_object_set would need
// the exact C type in its variable arguments.
void setArg(gpointer object, const char* name, const char* value) {
    gst_util_set_object_arg(G_OBJECT(object), name, value);
}

GstElement* makeCapsFilter(const QString& caps) {
    GstElement* f = makeElement("capsfilter");
    GstCaps* c = gst_caps_from_string(caps.toUtf8().constData());
    // The filter takes its own reference to the caps, so the one made here is given back.
    g_object_set(f, "caps", c, nullptr);
    gst_caps_unref(c);
    return f;
}

// Adds the elements to the bin and links them in order; throws when a link fails.
void addChain(GstBin* bin, std::initializer_list<GstElement*> chain) {
    // All elements enter the bin before the first link, because GStreamer links elements only
    // under a common parent. When a link fails they stay in the bin, which owns them and releases
    // them with the pipeline.
    for (GstElement* e : chain) gst_bin_add(bin, e);
    GstElement* previous = nullptr;
    for (GstElement* e : chain) {
        if (previous && !gst_element_link(previous, e))
            throw std::runtime_error(std::string("cannot link ") + GST_ELEMENT_NAME(previous) + " to " +
                                     GST_ELEMENT_NAME(e));
        previous = e;
    }
}

// Needed for chains added to a pipeline that already runs: a new element starts in the NULL state
// and passes no data until it reaches its parent's state. GstLocalTrack does without it, as it
// starts its whole pipeline at the end.
void syncChain(std::initializer_list<GstElement*> chain) {
    for (GstElement* e : chain) gst_element_sync_state_with_parent(e);
}

// Used on both sides of the hand-over from track to connection: the capture chain ends in these
// caps and the connection's appsrc announces them. A GstBuffer carries no caps, so if the two
// differed the encoder would misread the samples.
QString audioCaps() {
    return QStringLiteral("audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1");
}

// Serves the same hand-over as audioCaps. The I420 layout is also what the black values in
// onVideoBuffer count on, so a change of format must be made in both places.
QString videoCaps(const GstEngineOptions& o) {
    return QStringLiteral("video/x-raw,format=I420,width=%1,height=%2,framerate=%3/1,pixel-aspect-ratio=1/1")
        .arg(o.videoWidth)
        .arg(o.videoHeight)
        .arg(o.framerate);
}

// Gives a null image for a sample without caps or buffer, for caps that are not video and for data
// that is too short. The pixels are taken as RGB, which the caps filter ahead of both picture
// sinks ensures.
QImage imageFromSample(GstSample* sample) {
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) return {};
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return {};
    QImage image;
    const int stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
    // The size test keeps QImage from reading past the mapped memory: 480 rows with a stride of
    // 1920 need 921600 bytes. QImage merely wraps those bytes, which are gone after the unmap, so
    // copy() has to come first.
    if (map.size >= gsize(stride) * gsize(GST_VIDEO_INFO_HEIGHT(&info)))
        image = QImage(map.data, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info), stride,
                       QImage::Format_RGB888)
                    .copy();
    gst_buffer_unmap(buffer, &map);
    return image;
}

bool elementExists(const char* factory) {
    GstElementFactory* f = gst_element_factory_find(factory);
    if (!f) return false;
    gst_object_unref(f);
    return true;
}

void ensureGst() {
    // A function static is initialised once, and other threads wait for it. The result is kept, so
    // after a failed start later calls throw as well.
    static const bool ready = [] { return gst_init_check(nullptr, nullptr, nullptr) == TRUE; }();
    if (!ready) throw std::runtime_error("GStreamer cannot start");
}

// ---- SDP ----------------------------------------------------------------------------

struct SdpDeleter {
    void operator()(GstSDPMessage* m) const { gst_sdp_message_free(m); }
};
using SdpPtr = std::unique_ptr<GstSDPMessage, SdpDeleter>;

SdpPtr parseSdp(const QString& text) {
    if (text.isEmpty()) return nullptr;
    GstSDPMessage* msg = nullptr;
    if (gst_sdp_message_new(&msg) != GST_SDP_OK) return nullptr;
    const QByteArray bytes = text.toUtf8();
    // Owned before parsing, so that a failed parse frees the message too.
    SdpPtr owned(msg);
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(bytes.constData()), guint(bytes.size()), msg) !=
        GST_SDP_OK)
        return nullptr;
    return owned;
}

// SDP lets an attribute stand once at session level for all media, so a section without its own
// value falls back to the session's. Only presence is tested, not the value.
bool hasAttribute(const GstSDPMessage* msg, const GstSDPMedia* media, const char* key) {
    return gst_sdp_media_get_attribute_val(media, key) || gst_sdp_message_get_attribute_val(msg, key);
}

// Network SDP checked before webrtcbin sees it: size, shape, and what a DTLS-SRTP
// session cannot do without. Returns the reason it is refused, or empty.
QString sdpRefusal(const QString& text, const GstSDPMessage* msg) {
    // The tests on the raw text come first and the ones that need a parsed message after the null
    // check, so the order must stay.
    if (text.size() > kMaxSdpSize) return QStringLiteral("session description too large");
    if (text.contains(QChar(0))) return QStringLiteral("session description holds a NUL character");
    if (!msg) return QStringLiteral("session description does not parse");
    const gchar* version = gst_sdp_message_get_version(msg);
    if (!version || qstrcmp(version, "0") != 0) return QStringLiteral("session description has no version line");
    const guint count = gst_sdp_message_medias_len(msg);
    if (count == 0) return QStringLiteral("session description has no media");
    if (count > kMaxMediaSections) return QStringLiteral("session description has too many media sections");
    // Every section has to pass: one audio section with credentials does not excuse a video
    // section that finds none, neither its own nor at session level.
    for (guint i = 0; i < count; ++i) {
        const GstSDPMedia* media = gst_sdp_message_get_media(msg, i);
        const gchar* kind = gst_sdp_media_get_media(media);
        if (!kind || (qstrcmp(kind, "audio") != 0 && qstrcmp(kind, "video") != 0 && qstrcmp(kind, "application") != 0))
            return QStringLiteral("session description has an unknown media kind");
        if (!hasAttribute(msg, media, "ice-ufrag") || !hasAttribute(msg, media, "ice-pwd"))
            return QStringLiteral("session description lacks ICE credentials");
        if (!hasAttribute(msg, media, "fingerprint")) return QStringLiteral("session description lacks a DTLS fingerprint");
    }
    return {};
}

struct MediaLine {
    QString mid;
    TrackKind kind = TrackKind::audio;
    bool sends = false;  // the describing side sends on it
    QString streamId;
    QString trackId;
};

// Keeps an entry for every section, refused and inactive ones included, because the position in
// the vector serves as the m-line index in applyCandidate, onLocalCandidate and onRemoteMedia.
// Leaving one out would shift all later ones.
std::vector<MediaLine> mediaLines(const GstSDPMessage* msg) {
    std::vector<MediaLine> out;
    if (!msg) return out;
    for (guint i = 0; i < gst_sdp_message_medias_len(msg); ++i) {
        const GstSDPMedia* media = gst_sdp_message_get_media(msg, i);
        MediaLine line;
        line.mid = QString::fromUtf8(gst_sdp_media_get_attribute_val(media, "mid"));
        line.kind = qstrcmp(gst_sdp_media_get_media(media), "video") == 0 ? TrackKind::video : TrackKind::audio;
        const bool recvonly = gst_sdp_media_get_attribute_val(media, "recvonly") != nullptr;
        const bool inactive = gst_sdp_media_get_attribute_val(media, "inactive") != nullptr;
        // A bundled section other than the first has port 0 and "bundle-only"; port 0
        // alone means the section was refused.
        const bool bundled = gst_sdp_media_get_attribute_val(media, "bundle-only") != nullptr;
        // A section without a direction attribute sends, as SDP's default is both ways. Port 0
        // with "bundle-only" counts as sending, port 0 alone does not, and "recvonly" does not on
        // any port.
        line.sends = !recvonly && !inactive && (gst_sdp_media_get_port(media) != 0 || bundled);
        // The value holds a stream id and perhaps a track id: "s1 t1" gives both, "s1" leaves
        // trackId empty and onRemoteMedia makes up a name. The other side chooses these texts, so
        // they are cut to 64 characters.
        const QStringList msid =
            QString::fromUtf8(gst_sdp_media_get_attribute_val(media, "msid")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!msid.isEmpty()) line.streamId = msid.value(0).left(64);
        if (msid.size() > 1) line.trackId = msid.value(1).left(64);
        out.push_back(line);
    }
    return out;
}

// A candidate line from the network, or the reason it is refused.
QString candidateRefusal(const QString& line) {
    if (line.size() > kMaxCandidateSize) return QStringLiteral("ICE candidate too long");
    for (QChar c : line)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return QStringLiteral("ICE candidate holds a control character");
    // The fields are foundation, component, transport, priority, address, port and type, then
    // printable extras. The address takes only hexadecimal digits, dots and colons, so a candidate
    // with a host name such as "pc.local" is refused.
    static const QRegularExpression shape(QStringLiteral(
        "^candidate:[A-Za-z0-9+/]{1,32} [12] (?i:udp|tcp) [0-9]{1,10} [0-9A-Fa-f:.]{2,45} [0-9]{1,5} typ "
        "(host|srflx|prflx|relay)( [ -~]*)?$"));
    if (!shape.match(line).hasMatch()) return QStringLiteral("ICE candidate is malformed");
    return {};
}

// ---- local tracks -------------------------------------------------------------------

class GstLocalTrack;
using LocalGate = UiGate<GstLocalTrack>;

// Captures a microphone or camera, or a generated signal, in a pipeline separate from those of the
// connections, so one capture can feed several of them. Camera pictures also reach frames() on the
// UI thread. Public methods belong to the UI thread; enabled_ is atomic and sinks_ has a mutex
// because streaming threads use them as well.
class GstLocalTrack : public MediaTrack {
public:
    GstLocalTrack(TrackKind kind, const GstEngineOptions& options, GstDevice* device)
        : kind_(kind), options_(options), id_(QUuid::createUuid().toString(QUuid::WithoutBraces)),
          gate_(std::make_shared<LocalGate>()) {
        // The gate is filled before build, since a preview sample may arrive as soon as the
        // pipeline plays.
        gate_->target = &context_;
        gate_->owner = this;
        build(device);
    }

    ~GstLocalTrack() override {
        // The order matters: with the gate closed no further picture is posted, stop() then waits
        // for the streaming threads, which hold a raw pointer to this track, and after that the
        // sinks can be released.
        gate_->close();
        stop();
        std::lock_guard lock(sinksMutex_);
        for (GstElement* s : sinks_) gst_object_unref(s);
        sinks_.clear();
    }

    QString id() const override { return id_; }
    TrackKind kind() const override { return kind_; }
    bool enabled() const override { return enabled_.load(); }
    // A disabled track goes on sending, audio as silence and video as black from onVideoBuffer. So
    // a peer that watches for missing media, as GstPeer does, does not take a muted track for a
    // lost connection.
    void setEnabled(bool enabled) override {
        enabled_.store(enabled);
        if (volume_) g_object_set(volume_, "mute", enabled ? FALSE : TRUE, nullptr);
    }
    EventStream<QImage>& frames() override { return frames_; }

    QString caps() const { return kind_ == TrackKind::audio ? audioCaps() : videoCaps(options_); }

    // A sending connection's entry point; the track pushes each buffer to it.
    void addSink(GstElement* appsrc) {
        std::lock_guard lock(sinksMutex_);
        // The reference keeps the appsrc alive for the streaming thread until removeSink or the
        // destructor gives it back.
        sinks_.push_back(GST_ELEMENT(gst_object_ref(appsrc)));
    }
    // Waits on the mutex for a push in progress, so once it returns this track pushes nothing more
    // to that appsrc. An appsrc that was not added is ignored.
    void removeSink(GstElement* appsrc) {
        std::lock_guard lock(sinksMutex_);
        for (auto it = sinks_.begin(); it != sinks_.end(); ++it)
            if (*it == appsrc) {
                gst_object_unref(*it);
                sinks_.erase(it);
                return;
            }
    }

    // Restarts the source on another camera.
    bool useDevice(GstDevice* device) {
        // The old pipeline goes first, because assemble overwrites pipeline_ and volume_. The id,
        // the enabled flag and the registered sinks stay, and the caps do not depend on the
        // device, so connections go on sending the same track without a new negotiation.
        stop();
        build(device);
        return true;
    }

private:
    // Reaching the NULL state means the streaming threads have ended, which is why the callbacks
    // may use a raw pointer to the track. volume_ belongs to the pipeline and is cleared with it,
    // or setEnabled would reach a freed element. A second call does nothing.
    void stop() {
        if (!pipeline_) return;
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
        pipeline_ = nullptr;
        volume_ = nullptr;
    }

    void build(GstDevice* device) {
        try {
            assemble(device);
        } catch (...) {
            // When the constructor throws, the destructor does not run, so a half-built pipeline
            // has to be taken down here.
            stop();
            throw;
        }
    }

    void assemble(GstDevice* device) {
        pipeline_ = gst_pipeline_new(nullptr);
        GstBin* bin = GST_BIN(pipeline_);
        GstElement* sendSink = makeElement("appsink");
        // Capture must not wait for its consumer: beyond four buffers the sink drops the oldest,
        // and with sync off it hands buffers over as they come instead of at their clock time.
        g_object_set(sendSink, "sync", FALSE, "max-buffers", 4u, "drop", TRUE, nullptr);
        if (kind_ == TrackKind::audio) {
            GstElement* src = nullptr;
            if (device) src = gst_device_create_element(device, nullptr);
            if (!src) {
                src = makeElement("audiotestsrc");
                setArg(src, "is-live", "true");
                setArg(src, "wave", "sine");
                setArg(src, "freq", "440");
                setArg(src, "volume", "0.2");
                // At the 48000 rate of audioCaps, 960 samples make buffers of 20 ms.
                setArg(src, "samplesperbuffer", "960");
            }
            volume_ = makeElement("volume");
            addChain(bin, {src, makeElement("audioconvert"), makeElement("audioresample"), volume_,
                           makeCapsFilter(audioCaps()), sendSink});
            // A new volume element starts unmuted, so the current flag is applied to it.
            g_object_set(volume_, "mute", enabled_.load() ? FALSE : TRUE, nullptr);
        } else {
            GstElement* src = nullptr;
            if (device) src = gst_device_create_element(device, nullptr);
            if (!src) {
                src = makeElement("videotestsrc");
                setArg(src, "is-live", "true");
                setArg(src, "pattern", "ball");
            }
            GstElement* shape = makeCapsFilter(videoCaps(options_));
            // Splits the pictures into a sending and a preview branch. Each has its own queue and
            // so its own thread, and the leaky queues drop old pictures, so a slow preview does
            // not hold up sending or the camera.
            GstElement* tee = makeElement("tee");
            GstElement* sendQueue = makeElement("queue");
            setArg(sendQueue, "leaky", "downstream");
            setArg(sendQueue, "max-size-buffers", "2");
            addChain(bin, {src, makeElement("videoconvert"), makeElement("videoscale"), makeElement("videorate"), shape,
                           tee, sendQueue, sendSink});
            GstElement* previewQueue = makeElement("queue");
            setArg(previewQueue, "leaky", "downstream");
            setArg(previewQueue, "max-size-buffers", "1");
            GstElement* preview = makeElement("appsink");
            g_object_set(preview, "sync", FALSE, "max-buffers", 1u, "drop", TRUE, nullptr);
            addChain(bin, {previewQueue, makeElement("videoconvert"), makeCapsFilter(QStringLiteral("video/x-raw,format=RGB")),
                           preview});
            // The preview chain was built by a second addChain, so its head still has to be joined
            // to the tee, which provides another source pad for it.
            if (!gst_element_link(tee, previewQueue)) throw std::runtime_error("cannot link the preview");
            GstAppSinkCallbacks previewCallbacks{};
            previewCallbacks.new_sample = &GstLocalTrack::onPreviewSample;
            gst_app_sink_set_callbacks(GST_APP_SINK(preview), &previewCallbacks, newGateRef(gate_),
                                       &GateRef<LocalGate>::free);
            // A disabled camera sends black.
            GstPad* pad = gst_element_get_static_pad(shape, "src");
            // The probe sits ahead of the tee, so preview and sent picture go black together.
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &GstLocalTrack::onVideoBuffer, this, nullptr);
            gst_object_unref(pad);
        }
        // Set before the pipeline plays, so that the first sample already finds its callback.
        GstAppSinkCallbacks sendCallbacks{};
        sendCallbacks.new_sample = &GstLocalTrack::onSendSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sendSink), &sendCallbacks, this, nullptr);
        if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            throw std::runtime_error(kind_ == TrackKind::audio ? "the microphone cannot be opened"
                                                               : "the camera cannot be opened");
    }

    // Streaming thread. The pipeline is stopped before the track goes, so `this` holds.
    static GstFlowReturn onSendSample(GstAppSink* sink, gpointer data) {
        auto* self = static_cast<GstLocalTrack*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_EOS;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (buffer) {
            // Held during the pushes, which is how removeSink can wait for them to end. The appsrc
            // drops buffers when full (see addSending) and does not block, so the lock is held
            // briefly.
            std::lock_guard lock(self->sinksMutex_);
            for (GstElement* appsrc : self->sinks_) {
                // Each connection's pipeline runs on its own clock: it stamps the buffer itself.
                GstBuffer* copy = gst_buffer_copy(buffer);
                // The copy has its own metadata, so clearing the times leaves the pulled sample as
                // it was. The push takes over the copy, and it is not unref'd here.
                GST_BUFFER_PTS(copy) = GST_CLOCK_TIME_NONE;
                GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
                gst_app_src_push_buffer(GST_APP_SRC(appsrc), copy);
            }
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    static GstPadProbeReturn onVideoBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
        auto* self = static_cast<GstLocalTrack*>(data);
        if (self->enabled_.load()) return GST_PAD_PROBE_OK;
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        GstCaps* caps = gst_pad_get_current_caps(pad);
        GstVideoInfo vinfo;
        const bool known = caps && gst_video_info_from_caps(&vinfo, caps);
        if (caps) gst_caps_unref(caps);
        if (!known) return GST_PAD_PROBE_OK;
        // Another holder may share the buffer, so it must be made writable first. That can return
        // a different buffer and gives up the old one, so the result is put back into the probe
        // info below; otherwise the pad would go on with a buffer it no longer owns.
        buffer = gst_buffer_make_writable(buffer);
        GstVideoFrame frame;
        if (gst_video_frame_map(&frame, &vinfo, buffer, GST_MAP_WRITE)) {
            // I420 black: luma 16, chroma 128.
            for (guint plane = 0; plane < GST_VIDEO_FRAME_N_PLANES(&frame); ++plane) {
                auto* bytes = static_cast<guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
                const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
                const int rows = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, plane);
                // Whole rows are filled, padding included. At 640 by 480 without padding that is
                // 307200 bytes of luma and 76800 for each chroma plane.
                memset(bytes, plane == 0 ? 16 : 128, gsize(stride) * gsize(rows));
            }
            gst_video_frame_unmap(&frame);
        }
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        return GST_PAD_PROBE_OK;
    }

    // Runs on a streaming thread and needs the gate, as its picture goes to listeners on the UI
    // thread. A sample that gives no picture is skipped without ending the stream.
    static GstFlowReturn onPreviewSample(GstAppSink* sink, gpointer data) {
        auto* ref = static_cast<GateRef<LocalGate>*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_EOS;
        QImage image = imageFromSample(sample);
        gst_sample_unref(sample);
        if (image.isNull()) return GST_FLOW_OK;
        ref->gate->post([picture = std::move(image)](GstLocalTrack& track) { track.frames_.emit(picture); });
        return GST_FLOW_OK;
    }

    TrackKind kind_;
    GstEngineOptions options_;
    QString id_;
    std::atomic<bool> enabled_{true};
    EventStream<QImage> frames_;
    // Receives the gate's queued calls and so fixes the thread they run on: the one the track was
    // made on.
    QObject context_;
    std::shared_ptr<LocalGate> gate_;
    GstElement* pipeline_ = nullptr;
    GstElement* volume_ = nullptr;  // in pipeline_
    std::mutex sinksMutex_;
    std::vector<GstElement*> sinks_;  // ref'd appsrcs of sending connections
};

class GstStream : public MediaStream {
public:
    explicit GstStream(QString id) : id_(std::move(id)) {}
    QString id() const override { return id_; }
    std::vector<std::shared_ptr<MediaTrack>> tracks() const override { return tracks_; }
    void add(std::shared_ptr<MediaTrack> track) { tracks_.push_back(std::move(track)); }

private:
    QString id_;
    std::vector<std::shared_ptr<MediaTrack>> tracks_;
};

// ---- remote tracks ------------------------------------------------------------------

class GstRemoteTrack : public MediaTrack {
public:
    GstRemoteTrack(QString id, TrackKind kind) : id_(std::move(id)), kind_(kind) {}
    QString id() const override { return id_; }
    TrackKind kind() const override { return kind_; }
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    EventStream<QImage>& frames() override { return frames_; }
    // Holds back pictures while the track is disabled. Received sound does not pass here; it goes
    // to the sink built in onDecodedPad.
    void deliver(const QImage& image) {
        if (enabled_) frames_.emit(image);
    }

private:
    QString id_;
    TrackKind kind_;
    bool enabled_ = true;
    EventStream<QImage> frames_;
};

// ---- peer connection ----------------------------------------------------------------

class GstPeer;
using PeerGate = UiGate<GstPeer>;

// The part of a connection that GStreamer threads use directly. The two flags are set before the
// pipeline plays and stay as they are, so they need no lock; the counters change on several
// threads and are atomic.
struct PeerShared : PeerGate {
    bool silentOutput = false;
    bool loopbackOnly = false;
    // Pictures posted by onRemoteSample that onRemoteFrame has not taken yet; it bounds what piles
    // up while the UI thread is busy.
    std::atomic<int> framesInFlight{0};
    // Monotonic time of the last received buffer in microseconds. 0 means none yet, which setState
    // relies on.
    std::atomic<gint64> lastMediaUs{0};
};

struct OpResult {
    QString sdp;
    QString error;
};

// One webrtcbin action under way, shared by ops_ and the coroutine that waits for it. It is used
// on the UI thread alone, as onPromise posts its result there, so it needs no lock.
struct OpState {
    bool done = false;
    OpResult result;
    std::coroutine_handle<> waiter;
};

// Suspends the coroutine until finish resumes it, or not at all if the result is already there.
// The state holds a single handle, so one operation can have one waiter.
struct OpAwaiter {
    std::shared_ptr<OpState> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
    OpResult await_resume() const { return state->result; }
};

PeerConnectionState fromGst(GstWebRTCPeerConnectionState s) {
    switch (s) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW: return PeerConnectionState::fresh;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING: return PeerConnectionState::connecting;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED: return PeerConnectionState::connected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED: return PeerConnectionState::disconnected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED: return PeerConnectionState::failed;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED: return PeerConnectionState::closed;
    }
    return PeerConnectionState::failed;
}

IceGatheringState fromGst(GstWebRTCICEGatheringState s) {
    switch (s) {
    case GST_WEBRTC_ICE_GATHERING_STATE_NEW: return IceGatheringState::fresh;
    case GST_WEBRTC_ICE_GATHERING_STATE_GATHERING: return IceGatheringState::gathering;
    case GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE: return IceGatheringState::complete;
    }
    return IceGatheringState::complete;
}

// Properties are looked up before use, because reading one that the class lacks just logs a
// warning and leaves the variable unset. Without the agent or the address the connection is
// refused, while TCP and UPnP are switched off where the properties exist.
void restrictToLoopback(GstElement* webrtc) {
    // libnice gathers on every interface unless given addresses of its own;
    // given 127.0.0.1 it gathers there only.
    GObject* ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (!ice) throw std::runtime_error("webrtcbin has no ICE agent");
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "ice-tcp")) g_object_set(ice, "ice-tcp", FALSE, nullptr);
    NiceAgent* agent = nullptr;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) g_object_get(ice, "agent", &agent, nullptr);
    g_object_unref(ice);
    if (!agent) throw std::runtime_error("the ICE agent cannot be restricted to loopback");
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "upnp")) g_object_set(agent, "upnp", FALSE, nullptr);
    NiceAddress address;
    nice_address_init(&address);
    const bool ok = nice_address_set_from_string(&address, "127.0.0.1") && nice_agent_add_local_address(agent, &address);
    g_object_unref(agent);
    if (!ok) throw std::runtime_error("the ICE agent refuses the loopback address");
}

bool isLoopbackCandidate(const QString& candidate) {
    const QStringList parts = candidate.split(QLatin1Char(' '));
    return parts.size() > 4 && parts.at(4) == QLatin1String("127.0.0.1");
}

// Holds one connection. Its methods run on the UI thread, while the static callbacks run on
// GStreamer threads and reach it through shared_. Media received or sent stays inside pipeline_,
// apart from the pictures posted to onRemoteFrame. Once closed_ is set, queued calls that still
// arrive do nothing and new offers, answers and descriptions fail with an exception.
class GstPeer : public PeerConnection {
public:
    GstPeer(const Configuration& configuration, const GstEngineOptions& options) : shared_(std::make_shared<PeerShared>()) {
        shared_->target = &context_;
        shared_->owner = this;
        shared_->silentOutput = options.silentOutput;
        shared_->loopbackOnly = configuration.loopbackOnly;
        pipeline_ = gst_pipeline_new(nullptr);
        webrtc_ = gst_element_factory_make("webrtcbin", nullptr);
        if (!webrtc_) {
            // The destructor does not run for an object whose constructor throws, so the failure
            // paths here call teardown themselves.
            teardown();
            throw std::runtime_error("GStreamer element missing: webrtcbin");
        }
        gst_bin_add(GST_BIN(pipeline_), webrtc_);
        // Puts all media on one transport, which onRemoteFrame has to allow for when it looks for
        // a picture's track.
        setArg(webrtc_, "bundle-policy", "max-bundle");
        try {
            // The agent must have its address before gathering begins, so this comes ahead of the
            // streams and descriptions that start it.
            if (configuration.loopbackOnly) restrictToLoopback(webrtc_);
        } catch (...) {
            teardown();
            throw;
        }
        configureIce(configuration);

        // Connected before the pipeline plays, so that no early signal is missed.
        watch("on-ice-candidate", G_CALLBACK(&GstPeer::onIceCandidate));
        watch("on-negotiation-needed", G_CALLBACK(&GstPeer::onNegotiationNeeded));
        watch("notify::connection-state", G_CALLBACK(&GstPeer::onConnectionState));
        watch("notify::ice-gathering-state", G_CALLBACK(&GstPeer::onGatheringState));
        watch("pad-added", G_CALLBACK(&GstPeer::onRemotePad));
        silenceWatch_.setInterval(kSilenceCheck);
        QObject::connect(&silenceWatch_, &QTimer::timeout, &context_, [this] { checkSilence(); });

        GstBus* bus = gst_element_get_bus(pipeline_);
        // A sync handler runs on the thread that posts the message, so errors are noticed without
        // a GLib main loop and without polling the bus.
        gst_bus_set_sync_handler(bus, &GstPeer::onBusMessage, newGateRef(shared_), &GateRef<PeerShared>::free);
        gst_object_unref(bus);

        if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            teardown();
            throw std::runtime_error("the call pipeline cannot start");
        }
    }

    ~GstPeer() override { teardown(); }

    void addStream(std::shared_ptr<MediaStream> stream) override {
        if (closed_ || !stream) return;
        for (auto& track : stream->tracks()) {
            // Tracks of another kind are passed over, as they have no capture pipeline to feed an
            // appsrc from.
            auto local = std::dynamic_pointer_cast<GstLocalTrack>(track);
            if (!local) continue;
            addSending(local);
        }
        sentStreams_.push_back(std::move(stream));
    }

    QCoro::Task<SessionDescription> createOffer() override {
        if (closed_) throw std::runtime_error("the connection is closed");
        // The action is sent off before the coroutine suspends, yet its answer cannot overtake the
        // suspension: it is queued to the event loop of this same thread. A failure reported by
        // webrtcbin becomes an exception in the caller's task.
        OpResult r = co_await runPromise("create-offer", nullptr, "offer");
        if (!r.error.isEmpty()) throw std::runtime_error(r.error.toStdString());
        co_return SessionDescription{QStringLiteral("offer"), r.sdp};
    }

    QCoro::Task<SessionDescription> createAnswer() override {
        if (closed_) throw std::runtime_error("the connection is closed");
        OpResult r = co_await runPromise("create-answer", nullptr, "answer");
        if (!r.error.isEmpty()) throw std::runtime_error(r.error.toStdString());
        co_return SessionDescription{QStringLiteral("answer"), r.sdp};
    }

    QCoro::Task<void> setLocalDescription(SessionDescription description) override {
        if (closed_) throw std::runtime_error("the connection is closed");
        auto sdp = describe(description);
        // Set ahead of the action, because gathering starts once webrtcbin has the local
        // description, and onLocalCandidate then needs the mids.
        localLines_ = mediaLines(sdp.second);
        OpResult r = co_await runPromise("set-local-description", sdp.first, nullptr);
        if (!r.error.isEmpty()) throw std::runtime_error(r.error.toStdString());
        local_ = description;
    }

    QCoro::Task<void> setRemoteDescription(SessionDescription description) override {
        if (closed_) throw std::runtime_error("the connection is closed");
        auto sdp = describe(description);
        // Read before the await, since another describe could replace the parsed message
        // meanwhile. remoteLines_ itself changes only after webrtcbin has accepted the
        // description.
        auto lines = mediaLines(sdp.second);
        OpResult r = co_await runPromise("set-remote-description", sdp.first, nullptr);
        if (!r.error.isEmpty()) throw std::runtime_error(r.error.toStdString());
        remote_ = description;
        remoteLines_ = std::move(lines);
        // remoteLines_ must be in place by now, as applyCandidate finds the media section there.
        // The list is moved out first and its candidates are applied in order of arrival.
        auto waiting = std::exchange(pendingCandidates_, {});
        for (auto& c : waiting) applyCandidate(c);
    }

    QCoro::Task<void> addIceCandidate(IceCandidate candidate) override {
        if (closed_) co_return;
        QString line = candidate.candidate.trimmed();
        // Both forms of the line are taken: "a=candidate:1" loses its first two characters,
        // "candidate:1" stays as it is.
        if (line.startsWith(QLatin1String("a="))) line = line.mid(2);
        if (line.isEmpty()) co_return;  // end of candidates
        if (const QString why = candidateRefusal(line); !why.isEmpty()) throw std::runtime_error(why.toStdString());
        candidate.candidate = line;
        if (!remote_) {
            // Without a remote description there are no sections to match the candidate with. Up
            // to 64 wait; later ones are dropped without an error.
            if (pendingCandidates_.size() < 64) pendingCandidates_.push_back(std::move(candidate));
            co_return;
        }
        applyCandidate(candidate);
    }

    std::optional<SessionDescription> localDescription() const override { return local_; }
    std::optional<SessionDescription> remoteDescription() const override { return remote_; }
    PeerConnectionState connectionState() const override { return state_; }
    IceGatheringState iceGatheringState() const override { return gathering_; }
    EventStream<IceCandidate>& iceCandidates() override { return candidates_; }
    EventStream<IceGatheringState>& iceGatheringChanges() override { return gatheringChanges_; }
    EventStream<PeerConnectionState>& connectionChanges() override { return connectionChanges_; }
    EventStream<std::shared_ptr<MediaStream>>& remoteStreams() override { return remoteStreams_; }
    EventStream<bool>& negotiationNeeded() override { return negotiation_; }

    void close() override {
        if (closed_) return;
        // Comes first because it sets closed_ and closes the gate: coroutines resumed below find a
        // closed connection, and no late answer can reach them. ops_ is then moved out, so that a
        // resumed coroutine cannot change the map under the loop.
        teardown();
        // Whoever waits on the stack hears it has gone.
        auto ops = std::exchange(ops_, {});
        for (auto& [id, op] : ops) finish(op, OpResult{{}, QStringLiteral("the connection is closed")});
        // Called directly, as the closed gate lets no GStreamer callback report the change.
        setState(PeerConnectionState::closed);
    }

private:
    // ---- UI thread

    void watch(const char* signal, GCallback callback, GstElement* on = nullptr) {
        GstElement* element = on ? on : webrtc_;
        const gulong id = g_signal_connect_data(element, signal, callback, newGateRef(shared_),
                                                &GateRef<PeerShared>::freeClosure, GConnectFlags(0));
        // The id lets teardown disconnect the handler, which also frees its GateRef.
        handlers_.emplace_back(element, id);
    }

    void configureIce(const Configuration& configuration) {
        bool haveStun = false;
        for (const auto& server : configuration.iceServers)
            for (const auto& url : server.urls) {
                // An address that cannot be translated is skipped and does not fail the
                // connection. webrtcbin has a single stun-server property, so the first usable
                // STUN server wins, while TURN servers are added one after another.
                auto uri = webrtcbinIceUri(url, server.username, server.credential);
                if (!uri) continue;
                if (uri->startsWith(QLatin1String("stun://"))) {
                    if (haveStun) continue;
                    g_object_set(webrtc_, "stun-server", uri->toUtf8().constData(), nullptr);
                    haveStun = true;
                } else {
                    gboolean added = FALSE;
                    g_signal_emit_by_name(webrtc_, "add-turn-server", uri->toUtf8().constData(), &added);
                    // The address holds the password: it is never written out.
                    if (!added) qWarning("webrtcbin refused a TURN server");
                }
            }
    }

    // Called by close, the destructor and the constructor's failure paths; on a second run the
    // null pipeline_ ends it early. The gate is closed, and its mutex released, before the
    // pipeline stops: stopping waits for the streaming threads, and one of them may be waiting for
    // that mutex in onRemotePad or onDecodedPad. It then sees the null target and returns.
    void teardown() {
        closed_ = true;
        silenceWatch_.stop();
        shared_->close();
        if (!pipeline_) return;
        for (auto& [element, id] : handlers_) g_signal_handler_disconnect(element, id);
        handlers_.clear();
        // The tracks run in pipelines of their own and would go on pushing, so they are parted
        // from the appsrcs before this pipeline stops. The references in sending_ are released
        // after that.
        for (auto& [track, appsrc] : sending_) track->removeSink(appsrc);
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(pipeline_);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        for (auto& [track, appsrc] : sending_) gst_object_unref(appsrc);
        sending_.clear();
        gst_object_unref(pipeline_);
        pipeline_ = nullptr;
        webrtc_ = nullptr;
    }

    // Builds a branch of appsrc, encoder and RTP payloader inside the running pipeline and joins
    // it to a new sink pad of webrtcbin. The new pad adds a media section, so the connection has
    // to be negotiated again before the track is heard or seen.
    void addSending(const std::shared_ptr<GstLocalTrack>& track) {
        GstBin* bin = GST_BIN(pipeline_);
        GstElement* appsrc = makeElement("appsrc");
        GstCaps* caps = gst_caps_from_string(track->caps().toUtf8().constData());
        g_object_set(appsrc, "caps", caps, nullptr);
        gst_caps_unref(caps);
        setArg(appsrc, "is-live", "true");
        setArg(appsrc, "format", "time");
        // onSendSample clears the times, so the appsrc stamps each buffer by this pipeline's
        // clock. At most eight buffers wait and then the oldest is dropped, which keeps the delay
        // from growing when the encoder falls behind.
        setArg(appsrc, "do-timestamp", "true");
        setArg(appsrc, "max-buffers", "8");
        setArg(appsrc, "leaky-type", "downstream");
        GstElement* queue = makeElement("queue");
        GstElement* last = nullptr;
        if (track->kind() == TrackKind::audio) {
            GstElement* enc = makeElement("opusenc");
            GstElement* pay = makeElement("rtpopuspay");
            // These caps tell webrtcbin the codec and payload type to write into the description,
            // so the filter stands last, right before its pad.
            last = makeCapsFilter(QStringLiteral("application/x-rtp,media=audio,encoding-name=OPUS,payload=111"));
            GstElement* convert = makeElement("audioconvert");
            GstElement* resample = makeElement("audioresample");
            addChain(bin, {appsrc, queue, convert, resample, enc, pay, last});
            syncChain({appsrc, queue, convert, resample, enc, pay, last});
        } else {
            GstElement* convert = makeElement("videoconvert");
            GstElement* enc = makeElement("vp8enc");
            // Chosen for speed over quality, so that encoding keeps up with live pictures. A key
            // frame comes at least every 60 frames, which is 2 seconds at 30 frames a second.
            setArg(enc, "deadline", "1");
            setArg(enc, "cpu-used", "8");
            setArg(enc, "target-bitrate", "800000");
            setArg(enc, "keyframe-max-dist", "60");
            GstElement* pay = makeElement("rtpvp8pay");
            setArg(pay, "picture-id-mode", "15-bit");
            last = makeCapsFilter(QStringLiteral("application/x-rtp,media=video,encoding-name=VP8,payload=96"));
            addChain(bin, {appsrc, queue, convert, enc, pay, last});
            syncChain({appsrc, queue, convert, enc, pay, last});
        }
        GstPad* sink = gst_element_request_pad_simple(webrtc_, "sink_%u");
        GstPad* src = gst_element_get_static_pad(last, "src");
        const bool linked = sink && gst_pad_link(src, sink) == GST_PAD_LINK_OK;
        gst_object_unref(src);
        if (sink) gst_object_unref(sink);
        if (!linked) throw std::runtime_error("cannot send the track to webrtcbin");
        // Registered last, so that buffers flow only into a fully linked branch. addSink takes one
        // reference and sending_ another, which teardown gives back.
        track->addSink(appsrc);
        sending_.emplace_back(track, GST_ELEMENT(gst_object_ref(appsrc)));
    }

    // The description as webrtcbin takes it, checked first when it comes from the network.
    std::pair<GstWebRTCSessionDescription*, const GstSDPMessage*> describe(const SessionDescription& d) {
        GstWebRTCSDPType type;
        if (d.type == QLatin1String("offer"))
            type = GST_WEBRTC_SDP_TYPE_OFFER;
        else if (d.type == QLatin1String("answer"))
            type = GST_WEBRTC_SDP_TYPE_ANSWER;
        else
            throw std::runtime_error("unknown session description type");
        // Oversized text is not parsed at all; sdpRefusal then sees a null message but names the
        // size as the reason.
        SdpPtr msg = d.sdp.size() <= kMaxSdpSize ? parseSdp(d.sdp) : nullptr;
        if (const QString why = sdpRefusal(d.sdp, msg.get()); !why.isEmpty()) throw std::runtime_error(why.toStdString());
        // The second part of the result points into lastParsed_ and holds until the next call.
        // webrtcbin gets a copy, because gst_webrtc_session_description_new takes over the message
        // it is given.
        lastParsed_ = std::move(msg);
        GstSDPMessage* copy = nullptr;
        gst_sdp_message_copy(lastParsed_.get(), &copy);
        return {gst_webrtc_session_description_new(type, copy), lastParsed_.get()};
    }

    // Starts a webrtcbin action that answers through a promise; the result
    // arrives on the UI thread.
    OpAwaiter runPromise(const char* action, GstWebRTCSessionDescription* description, const char* field) {
        // The operation is entered in ops_ before the action is emitted, as the answer may come
        // from another thread at once. The callback carries its number and not the state, so
        // completeOp can ignore an answer whose operation is gone.
        const quint64 id = nextOp_++;
        auto op = std::make_shared<OpState>();
        ops_[id] = op;
        // Which field of the reply holds the description: none, the offer, the answer.
        auto* ref = newGateRef(shared_, id, field == nullptr ? 0 : (qstrcmp(field, "offer") == 0 ? 1 : 2));
        GstPromise* promise = gst_promise_new_with_change_func(&GstPeer::onPromise, ref, &GateRef<PeerShared>::free);
        if (description) {
            g_signal_emit_by_name(webrtc_, action, description, promise);
            // The description belongs to this function once passed in, and is freed after the
            // emission. The local promise reference is dropped below as well.
            gst_webrtc_session_description_free(description);
        } else {
            g_signal_emit_by_name(webrtc_, action, static_cast<GstStructure*>(nullptr), promise);
        }
        gst_promise_unref(promise);
        return OpAwaiter{op};
    }

    void finish(const std::shared_ptr<OpState>& op, OpResult result) {
        // The result and the flag must be in place before resume, which runs the coroutine on
        // inside this call. The handle is taken out first, so it is resumed no more than once.
        op->result = std::move(result);
        op->done = true;
        if (auto h = std::exchange(op->waiter, nullptr)) h.resume();
    }

    void completeOp(quint64 id, OpResult result) {
        auto it = ops_.find(id);
        if (it == ops_.end()) return;
        auto op = it->second;
        // Erased before finish, because the resumed coroutine may start another action and change
        // ops_. The local pointer keeps the state alive meanwhile.
        ops_.erase(it);
        finish(op, std::move(result));
    }

    void applyCandidate(const IceCandidate& c) {
        // The mid goes before the index: with remote mids "a" and "v", a candidate with mid "v"
        // and index 0 belongs to section 1. The index serves when the mid is empty or unknown, and
        // is range-checked because it comes from outside.
        guint mline = 0;
        bool found = false;
        if (!c.sdpMid.isEmpty())
            for (std::size_t i = 0; i < remoteLines_.size(); ++i)
                if (remoteLines_[i].mid == c.sdpMid) {
                    mline = guint(i);
                    found = true;
                }
        if (!found) {
            if (c.sdpMLineIndex < 0 || std::size_t(c.sdpMLineIndex) >= remoteLines_.size())
                throw std::runtime_error("ICE candidate for an unknown media section");
            mline = guint(c.sdpMLineIndex);
        }
        g_signal_emit_by_name(webrtc_, "add-ice-candidate", mline, c.candidate.toUtf8().constData());
    }

    void setState(PeerConnectionState s) {
        // closed is final, so no later report can revive the connection. A state that has not
        // changed is not announced again.
        if (state_ == s || (state_ == PeerConnectionState::closed)) return;
        state_ = s;
        if (s == PeerConnectionState::connected && !silenceWatch_.isActive()) {
            // Media is counted from the moment of connecting.
            gint64 never = 0;
            // Writes only over the initial 0, so media that arrived before this call keeps its own
            // time. Without a start value checkSilence would count from 0 and see a long silence
            // at once.
            shared_->lastMediaUs.compare_exchange_strong(never, g_get_monotonic_time());
            silenceWatch_.start();
        }
        connectionChanges_.emit(s);
    }

    void onLocalCandidate(guint mline, const QString& line) {
        if (closed_) return;
        // A second guard beside restrictToLoopback: a candidate with another address is not passed
        // on to the listeners.
        if (shared_->loopbackOnly && !isLoopbackCandidate(line)) return;
        IceCandidate c;
        c.candidate = line;
        c.sdpMLineIndex = int(mline);
        // The mid stays empty for an index beyond the local description; the listener still has
        // the index.
        if (mline < localLines_.size()) c.sdpMid = localLines_[mline].mid;
        candidates_.emit(c);
    }

    // webrtcbin's ICE keeps a connection whose peer has gone "connected" (its
    // keepalives want no answer), so a peer whose media has stopped for a while
    // counts as disconnected, and as connected again when its media returns. A
    // peer that sends nothing (on hold) is not watched.
    void checkSilence() {
        if (closed_) return;
        const bool expecting = std::any_of(remoteLines_.begin(), remoteLines_.end(), [](const MediaLine& l) { return l.sends; });
        // Microseconds become milliseconds: a last buffer 2.9 seconds ago gives 2900 and counts as
        // live, one 3.2 seconds ago gives 3200 and the connection is shown as disconnected.
        const gint64 quietMs = (g_get_monotonic_time() - shared_->lastMediaUs.load()) / 1000;
        if (expecting && !silent_ && quietMs > kSilenceLimit && state_ == PeerConnectionState::connected) {
            silent_ = true;
            setState(PeerConnectionState::disconnected);
        } else if (silent_ && quietMs <= kSilenceLimit && state_ == PeerConnectionState::disconnected) {
            silent_ = false;
            setState(PeerConnectionState::connected);
        }
    }

    void onGathering(IceGatheringState s) {
        if (closed_ || gathering_ == s) return;
        gathering_ = s;
        gatheringChanges_.emit(s);
    }

    // The remote side's media has begun on an m-line: its stream reaches the
    // listeners with every track the remote description announces.
    void onRemoteMedia(guint mline) {
        if (closed_) return;
        const bool fresh = !remoteStream_;
        if (fresh) {
            QString streamId;
            // One stream holds all remote tracks; when sections name different streams, the last
            // one that sends gives the id.
            for (const auto& l : remoteLines_)
                if (l.sends && !l.streamId.isEmpty()) streamId = l.streamId;
            remoteStream_ = std::make_shared<GstStream>(streamId.isEmpty() ? QStringLiteral("remote") : streamId);
        }
        // Every track the remote description announces, and this one in any case.
        bool grown = false;
        auto addTrack = [&](guint line) {
            // This runs for each remote pad, so a line that already has a track is left alone and
            // listeners keep the objects they hold.
            if (remoteTracks_.count(line)) return;
            const MediaLine* known = line < remoteLines_.size() ? &remoteLines_[line] : nullptr;
            const QString id = known && !known->trackId.isEmpty() ? known->trackId : QStringLiteral("remote-%1").arg(line);
            auto track = std::make_shared<GstRemoteTrack>(id, known ? known->kind : TrackKind::audio);
            remoteTracks_[line] = track;
            remoteStream_->add(track);
            grown = true;
        };
        for (std::size_t i = 0; i < remoteLines_.size(); ++i)
            if (remoteLines_[i].sends) addTrack(guint(i));
        addTrack(mline);
        // A stream that gains a track (a voice call turned video) is told again.
        if (fresh || grown) remoteStreams_.emit(remoteStream_);
    }

    void onRemoteFrame(guint mline, const QImage& image) {
        // Counted down before anything can return, to match the increment in onRemoteSample.
        // Otherwise the count would stay at its limit and no more pictures would be posted.
        shared_->framesInFlight.fetch_sub(1);
        if (closed_) return;
        // With one bundled transport the pad's m-line is that of the first video track.
        auto it = remoteTracks_.find(mline);
        // The map is ordered by m-line, so the loop finds the video track with the lowest one.
        if (it == remoteTracks_.end() || it->second->kind() != TrackKind::video)
            for (auto& [line, track] : remoteTracks_)
                if (track->kind() == TrackKind::video) {
                    it = remoteTracks_.find(line);
                    break;
                }
        if (it != remoteTracks_.end() && it->second->kind() == TrackKind::video) it->second->deliver(image);
    }

    // ---- GStreamer threads

    static PeerShared& sharedOf(gpointer data) { return *static_cast<GateRef<PeerShared>*>(data)->gate; }

    static void onIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer data) {
        // The C string belongs to the signal's emitter, so it is copied before the call is posted.
        QString line = QString::fromUtf8(candidate);
        sharedOf(data).post([mline, line](GstPeer& peer) { peer.onLocalCandidate(mline, line); });
    }

    static void onNegotiationNeeded(GstElement*, gpointer data) {
        sharedOf(data).post([](GstPeer& peer) {
            // A call queued before close() can still run after it, as closing the gate does not
            // recall it; hence the test.
            if (!peer.closed_) peer.negotiation_.emit(true);
        });
    }

    static void onConnectionState(GstElement* webrtc, GParamSpec*, gpointer data) {
        GstWebRTCPeerConnectionState s = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
        // Read here and carried along in the posted call, so the UI thread works with the state as
        // it was at this signal.
        g_object_get(webrtc, "connection-state", &s, nullptr);
        sharedOf(data).post([s](GstPeer& peer) {
            if (!peer.closed_) peer.setState(fromGst(s));
        });
    }

    static void onGatheringState(GstElement* webrtc, GParamSpec*, gpointer data) {
        GstWebRTCICEGatheringState s = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
        g_object_get(webrtc, "ice-gathering-state", &s, nullptr);
        sharedOf(data).post([s](GstPeer& peer) { peer.onGathering(fromGst(s)); });
    }

    static void onPromise(GstPromise* promise, gpointer data) {
        auto* ref = static_cast<GateRef<PeerShared>*>(data);
        const quint64 id = ref->tag;
        const int field = ref->field;
        OpResult result;
        // The promise is already settled when this runs, so the wait returns at once. A promise
        // that was interrupted or expired becomes an error, so that the coroutine is not left
        // suspended.
        if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) {
            result.error = QStringLiteral("the WebRTC stack gave no answer");
        } else if (const GstStructure* reply = gst_promise_get_reply(promise)) {
            GError* error = nullptr;
            if (gst_structure_has_field(reply, "error")) {
                gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
                result.error = gstErrorText(error);
                if (error) g_error_free(error);
            } else if (field != 0) {
                GstWebRTCSessionDescription* desc = nullptr;
                gst_structure_get(reply, field == 1 ? "offer" : "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &desc,
                                  nullptr);
                if (desc && desc->sdp) {
                    gchar* text = gst_sdp_message_as_text(desc->sdp);
                    result.sdp = QString::fromUtf8(text);
                    g_free(text);
                } else {
                    result.error = QStringLiteral("the WebRTC stack made no session description");
                }
                if (desc) gst_webrtc_session_description_free(desc);
            }
        } else if (field != 0) {
            // The two set-description actions have field 0 and may answer with no structure at
            // all, which counts as success. For an offer or an answer the same reply is a failure.
            result.error = QStringLiteral("the WebRTC stack made no session description");
        }
        ref->gate->post([id, result](GstPeer& peer) { peer.completeOp(id, result); });
    }

    static GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
        // An error from any element in the pipeline makes the whole connection failed, through a
        // post because this runs on the thread that reported it. Other messages change nothing
        // here.
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            const QString text = gstErrorText(error);
            if (error) g_error_free(error);
            sharedOf(data).post([text](GstPeer& peer) {
                qWarning("call media failed: %s", qPrintable(text));
                if (!peer.closed_) peer.setState(PeerConnectionState::failed);
            });
        }
        return GST_BUS_DROP;
    }

    static guint mlineOf(GstPad* pad) {
        // Stays 0, the first section, when the pad has no transceiver to ask.
        guint mline = 0;
        GObject* transceiver = nullptr;
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(pad), "transceiver"))
            g_object_get(pad, "transceiver", &transceiver, nullptr);
        if (transceiver) {
            g_object_get(transceiver, "mlineindex", &mline, nullptr);
            g_object_unref(transceiver);
        }
        return mline;
    }

    static void onRemotePad(GstElement* webrtc, GstPad* pad, gpointer data) {
        // The signal also fires for the sink pads that addSending requests; received media comes
        // out of source pads.
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
        auto* ref = static_cast<GateRef<PeerShared>*>(data);
        PeerShared& shared = *ref->gate;
        // Held to the end, so the peer cannot be torn down while elements are added: close() on
        // the gate waits for this function.
        std::lock_guard lock(shared.mutex);
        if (!shared.target) return;
        const guint mline = mlineOf(pad);
        GstElement* decode = gst_element_factory_make("decodebin", nullptr);
        GstObject* parent = gst_element_get_parent(webrtc);
        if (!decode || !parent) {
            if (decode) gst_object_unref(decode);
            if (parent) gst_object_unref(parent);
            return;
        }
        gst_bin_add(GST_BIN(parent), decode);
        gst_object_unref(parent);
        // Connected before the pad is linked, because decodebin announces its output pads once
        // data has reached it. The m-line goes along in the tag.
        g_signal_connect_data(decode, "pad-added", G_CALLBACK(&GstPeer::onDecodedPad), newGateRef(ref->gate, mline),
                              &GateRef<PeerShared>::freeClosure, GConnectFlags(0));
        gst_element_sync_state_with_parent(decode);
        GstPad* sink = gst_element_get_static_pad(decode, "sink");
        gst_pad_link(pad, sink);
        gst_object_unref(sink);
        // Watches the stream ahead of decoding, so lastMediaUs follows what arrives even when it
        // cannot be decoded or shown.
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &GstPeer::onRemoteBuffer, newGateRef(ref->gate),
                          &GateRef<PeerShared>::free);
        GstPeer* owner = shared.owner;
        // Posted under the lock that the callbacks of later pictures need too, so onRemoteMedia is
        // queued first and has made the tracks by the time onRemoteFrame looks for one.
        QMetaObject::invokeMethod(shared.target, [owner, mline] { owner->onRemoteMedia(mline); }, Qt::QueuedConnection);
    }

    static GstPadProbeReturn onRemoteBuffer(GstPad*, GstPadProbeInfo*, gpointer data) {
        sharedOf(data).lastMediaUs.store(g_get_monotonic_time());
        return GST_PAD_PROBE_OK;
    }

    static void onDecodedPad(GstElement* decode, GstPad* pad, gpointer data) {
        auto* ref = static_cast<GateRef<PeerShared>*>(data);
        PeerShared& shared = *ref->gate;
        std::lock_guard lock(shared.mutex);
        if (!shared.target) return;
        GstCaps* caps = gst_pad_get_current_caps(pad);
        // The caps may not be settled when the pad appears. The query then tells what the pad can
        // produce, which is enough to tell audio from video.
        if (!caps) caps = gst_pad_query_caps(pad, nullptr);
        const gchar* name = caps && gst_caps_get_size(caps) > 0 ? gst_structure_get_name(gst_caps_get_structure(caps, 0)) : "";
        const bool audio = g_str_has_prefix(name, "audio/");
        const bool video = g_str_has_prefix(name, "video/");
        if (caps) gst_caps_unref(caps);
        if (!audio && !video) return;
        GstObject* parent = gst_element_get_parent(decode);
        if (!parent) return;
        GstBin* bin = GST_BIN(parent);
        // The caller is C code, which a C++ exception must not cross. A failure ends as a warning,
        // and the connection itself goes on.
        try {
            GstElement* queue = makeElement("queue");
            GstElement* first = queue;
            if (audio) {
                GstElement* sink = nullptr;
                // Sound that nobody hears still needs a consumer to keep the branch flowing, so a
                // fakesink takes the place of a missing or unwanted output.
                if (!shared.silentOutput) sink = gst_element_factory_make("autoaudiosink", nullptr);
                if (!sink) {
                    sink = makeElement("fakesink");
                    g_object_set(sink, "sync", FALSE, nullptr);
                }
                GstElement* convert = makeElement("audioconvert");
                GstElement* resample = makeElement("audioresample");
                addChain(bin, {queue, convert, resample, sink});
                syncChain({queue, convert, resample, sink});
            } else {
                GstElement* convert = makeElement("videoconvert");
                GstElement* rgb = makeCapsFilter(QStringLiteral("video/x-raw,format=RGB"));
                GstElement* sink = makeElement("appsink");
                g_object_set(sink, "sync", FALSE, "max-buffers", 1u, "drop", TRUE, nullptr);
                GstAppSinkCallbacks callbacks{};
                callbacks.new_sample = &GstPeer::onRemoteSample;
                // Passes the m-line on from onRemotePad to onRemoteSample, which hands it to
                // onRemoteFrame with each picture.
                gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, newGateRef(ref->gate, ref->tag),
                                           &GateRef<PeerShared>::free);
                addChain(bin, {queue, convert, rgb, sink});
                syncChain({queue, convert, rgb, sink});
            }
            GstPad* sinkPad = gst_element_get_static_pad(first, "sink");
            gst_pad_link(pad, sinkPad);
            gst_object_unref(sinkPad);
        } catch (const std::exception& e) {
            const QString text = QString::fromUtf8(e.what());
            QMetaObject::invokeMethod(
                shared.target, [text] { qWarning("call media cannot play: %s", qPrintable(text)); }, Qt::QueuedConnection);
        }
        gst_object_unref(parent);
    }

    static GstFlowReturn onRemoteSample(GstAppSink* sink, gpointer data) {
        auto* ref = static_cast<GateRef<PeerShared>*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_EOS;
        PeerShared& shared = *ref->gate;
        // Tested before the conversion, so a picture that will be dropped is not copied first.
        // Returning OK keeps the stream running.
        if (shared.framesInFlight.load() >= kMaxFramesInFlight) {
            gst_sample_unref(sample);
            return GST_FLOW_OK;
        }
        QImage image = imageFromSample(sample);
        gst_sample_unref(sample);
        if (image.isNull()) return GST_FLOW_OK;
        const guint mline = guint(ref->tag);
        // Raised before the post, because onRemoteFrame may lower it on the UI thread before post
        // returns.
        shared.framesInFlight.fetch_add(1);
        shared.post([mline, picture = std::move(image)](GstPeer& peer) { peer.onRemoteFrame(mline, picture); });
        return GST_FLOW_OK;
    }

    QObject context_;
    std::shared_ptr<PeerShared> shared_;
    GstElement* pipeline_ = nullptr;
    GstElement* webrtc_ = nullptr;  // in pipeline_
    std::vector<std::pair<GstElement*, gulong>> handlers_;
    // The other side's media has stopped coming: it is shown as disconnected.
    QTimer silenceWatch_;
    // Marks a disconnect that checkSilence declared itself. Without it, one reported by webrtcbin
    // would be undone as soon as a recent buffer was seen.
    bool silent_ = false;
    bool closed_ = false;

    PeerConnectionState state_ = PeerConnectionState::fresh;
    IceGatheringState gathering_ = IceGatheringState::fresh;
    std::optional<SessionDescription> local_;
    // Its presence also decides whether addIceCandidate applies a candidate or keeps it waiting.
    std::optional<SessionDescription> remote_;
    SdpPtr lastParsed_;
    std::vector<MediaLine> localLines_;
    std::vector<MediaLine> remoteLines_;
    std::vector<IceCandidate> pendingCandidates_;

    std::vector<std::shared_ptr<MediaStream>> sentStreams_;  // their tracks live while they are sent
    std::vector<std::pair<std::shared_ptr<GstLocalTrack>, GstElement*>> sending_;  // ref'd appsrcs
    std::shared_ptr<GstStream> remoteStream_;
    // By m-line. Entries are added and not removed, so a track keeps its object for the life of
    // the connection.
    std::map<guint, std::shared_ptr<GstRemoteTrack>> remoteTracks_;

    quint64 nextOp_ = 1;
    std::map<quint64, std::shared_ptr<OpState>> ops_;

    EventStream<IceCandidate> candidates_;
    EventStream<IceGatheringState> gatheringChanges_;
    EventStream<PeerConnectionState> connectionChanges_;
    EventStream<std::shared_ptr<MediaStream>> remoteStreams_;
    EventStream<bool> negotiation_;
};

// ---- media devices ------------------------------------------------------------------

struct DeviceListDeleter {
    void operator()(GList* list) const { g_list_free_full(list, gst_object_unref); }
};

// The monitor is not started, so asking it for devices probes them on the spot and blocks
// meanwhile. Null caps admit any format. The caller owns one reference to each device returned;
// the list's own references go with the deleter.
std::vector<GstDevice*> probeDevices(const char* klass) {
    std::vector<GstDevice*> out;
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, klass, nullptr);
    std::unique_ptr<GList, DeviceListDeleter> list(gst_device_monitor_get_devices(monitor));
    for (GList* l = list.get(); l; l = l->next)
        out.push_back(GST_DEVICE(gst_object_ref(l->data)));
    gst_object_unref(monitor);
    return out;
}

// Opens local tracks and owns the device lists behind them. The tracks keep copies of the options
// and run their own pipelines, so they do not depend on this object after they are made.
class GstMediaDevices : public MediaDevices {
public:
    explicit GstMediaDevices(const GstEngineOptions& options) : options_(options) {}
    ~GstMediaDevices() override {
        for (GstDevice* d : microphones_) gst_object_unref(d);
        for (GstDevice* d : cameras_) gst_object_unref(d);
    }
    GstMediaDevices(const GstMediaDevices&) = delete;
    GstMediaDevices& operator=(const GstMediaDevices&) = delete;

    QCoro::Task<std::shared_ptr<MediaStream>> getUserMedia(MediaConstraints constraints) override {
        probe();
        auto stream = std::make_shared<GstStream>(QUuid::createUuid().toString(QUuid::WithoutBraces));
        // The first device found is used. With none, the null makes the track generate its own
        // signal, so the stream still has the tracks asked for.
        if (constraints.audio) stream->add(openTrack(TrackKind::audio, microphones_.empty() ? nullptr : microphones_.front()));
        if (constraints.video) stream->add(openTrack(TrackKind::video, cameras_.empty() ? nullptr : cameras_.front()));
        co_return stream;
    }

    bool switchCamera(MediaTrack& track) override {
        auto* local = dynamic_cast<GstLocalTrack*>(&track);
        if (!local || local->kind() != TrackKind::video) return false;
        probe();
        if (cameras_.size() < 2) return false;
        // Starts from 0, the camera getUserMedia opens, and goes round: with three cameras the
        // calls select 1, 2 and then 0. With fewer than two there is nothing to switch to.
        nextCamera_ = (nextCamera_ + 1) % cameras_.size();
        return local->useDevice(cameras_[nextCamera_]);
    }

    void setSpeakerphone(bool on) override { speakerphone_ = on; }

private:
    void probe() {
        // The lists are filled once, so the positions nextCamera_ counts on stay valid. With
        // testSources they stay empty and the tracks open on generated signals.
        if (probed_ || options_.testSources) return;
        probed_ = true;
        microphones_ = probeDevices("Audio/Source");
        cameras_ = probeDevices("Video/Source");
    }

    std::shared_ptr<MediaTrack> openTrack(TrackKind kind, GstDevice* device) {
        try {
            return std::make_shared<GstLocalTrack>(kind, options_, device);
        } catch (const std::exception&) {
            // Without a device it was the generated source that failed, and a second try would be
            // the same, so the error goes to the caller.
            if (!device) throw;
        }
        // The device is there but will not open: the stand-in takes its place.
        return std::make_shared<GstLocalTrack>(kind, options_, nullptr);
    }

    GstEngineOptions options_;
    bool probed_ = false;
    std::vector<GstDevice*> microphones_;
    std::vector<GstDevice*> cameras_;
    std::size_t nextCamera_ = 0;
    bool speakerphone_ = false;
};

} // namespace

// ---- public -------------------------------------------------------------------------

QStringList missingGstElements() {
    // Must follow the elements named in the chains above and the decoders and transport parts that
    // decodebin and webrtcbin load by themselves. autoaudiosink is absent because a fakesink
    // replaces it.
    static const char* const needed[] = {
        "webrtcbin", "nicesrc",     "nicesink",     "dtlssrtpenc", "dtlssrtpdec",  "srtpenc",   "srtpdec",
        "rtpbin",    "opusenc",     "opusdec",      "rtpopuspay",  "rtpopusdepay", "vp8enc",    "vp8dec",
        "rtpvp8pay", "rtpvp8depay", "audiotestsrc", "videotestsrc", "decodebin",   "appsink",   "appsrc",
        "tee",       "queue",       "capsfilter",   "videoconvert", "videoscale",  "videorate", "audioconvert",
        "audioresample", "volume",  "fakesink"};
    QStringList missing;
    try {
        ensureGst();
    } catch (const std::exception&) {
        // Without a working GStreamer no element can be looked up, so one entry stands for all.
        return {QStringLiteral("gstreamer")};
    }
    for (const char* name : needed)
        if (!elementExists(name)) missing << QString::fromLatin1(name);
    return missing;
}

std::optional<QString> webrtcbinIceUri(const QString& url, const QString& username, const QString& credential) {
    // stun:host[:port], turn:host[:port][?transport=udp|tcp], turns:… (RFC 7064/7065)
    static const QRegularExpression shape(QStringLiteral(
        "^(stun|stuns|turn|turns):(\\[[0-9A-Fa-f:.]{2,45}\\]|[A-Za-z0-9.-]{1,253})(:([0-9]{1,5}))?(\\?transport=(udp|tcp))?$"));
    const auto m = shape.match(url.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const QString scheme = m.captured(1);
    const QString host = m.captured(2);
    const QString port = m.captured(4);
    // The pattern admits five digits and so up to 99999; 0 and 70000 are refused here.
    if (!port.isEmpty() && (port.toInt() < 1 || port.toInt() > 65535)) return std::nullopt;
    const QString hostPort = port.isEmpty() ? host : host + QLatin1Char(':') + port;
    if (scheme.startsWith(QLatin1String("stun"))) {
        if (scheme == QLatin1String("stuns")) return std::nullopt;  // webrtcbin has no STUN over TLS
        return QStringLiteral("stun://") + hostPort;
    }
    // A TURN server needs both parts of the login, so an entry without them is left out.
    if (username.isEmpty() || credential.isEmpty()) return std::nullopt;
    const QString user = QString::fromLatin1(QUrl::toPercentEncoding(username));
    const QString pass = QString::fromLatin1(QUrl::toPercentEncoding(credential));
    QString out = scheme + QStringLiteral("://") + user + QLatin1Char(':') + pass + QLatin1Char('@') + hostPort;
    if (!m.captured(6).isEmpty()) out += QStringLiteral("?transport=") + m.captured(6);
    return out;
}

struct GstEngine::Impl {
    explicit Impl(const GstEngineOptions& o) : options(o), devices(o) {}
    GstEngineOptions options;
    GstMediaDevices devices;
};

GstEngine::GstEngine(GstEngineOptions options) {
    ensureGst();
    // Each value is limited on its own, so 1280 by 720 at 60 becomes 640 by 480 at 30.
    options.videoWidth = std::clamp(options.videoWidth, 16, 640);
    options.videoHeight = std::clamp(options.videoHeight, 16, 480);
    options.framerate = std::clamp(options.framerate, 1, 30);
    if (!options.silentOutput) {
        // No usable output device: the remote audio goes nowhere rather than failing the call.
        GstElement* probe = gst_element_factory_make("autoaudiosink", nullptr);
        // Going to READY makes the sink find and open a real output, so a failure here shows that
        // there is none to use. An element must be back in NULL before its last reference goes,
        // hence the step below.
        options.silentOutput = !probe || gst_element_set_state(probe, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE;
        if (probe) {
            gst_element_set_state(probe, GST_STATE_NULL);
            gst_object_unref(probe);
        }
    }
    impl_ = std::make_unique<Impl>(options);
}

GstEngine::~GstEngine() = default;

std::unique_ptr<PeerConnection> GstEngine::createPeerConnection(const Configuration& configuration) {
    // GstPeer takes what it needs from the options in its constructor and keeps no reference to
    // the engine.
    return std::make_unique<GstPeer>(configuration, impl_->options);
}

MediaDevices& GstEngine::mediaDevices() { return impl_->devices; }

std::unique_ptr<Engine> makeGstEngine(GstEngineOptions options) { return std::make_unique<GstEngine>(options); }

} // namespace tolm::rtc
