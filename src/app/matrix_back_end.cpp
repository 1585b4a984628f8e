/*
 * Builds the chat back end around one Matrix client, which the chat service and the calls share.
 * Building wires the objects together; the store opens and syncing begins when the caller runs the
 * returned start, and dispose ends the session of that same service. Calls go through a router to
 * an engine that brings up GStreamer on first use, so a failure there reaches the call that needs
 * it and not the start of the app.
 */
#include "app/matrix_back_end.h"

#include "data/call_service.h"
#include "data/calls/call_router.h"
#include "data/calls/matrix_call_service.h"
#include "data/client_info.h"
#include "data/deployment.h"
#include "data/matrix/matrix_chat_service.h"
#include "data/ops/profile_ops.h"
#include "data/ops/session_ops.h"
#include "data/push_handoff.h"
#include "data/settings.h"
#include "data/telegram/telegram_call_chats.h"
#include "data/telegram/telegram_contacts.h"
#include "features/calls/call_slots.h"
#include "features/notifications/system_notifier.h"
#include "matrix_client/client.h"
#include "platform/app_places.h"
#include "platform/gst_webrtc.h"

#include <QUrl>

#include <memory>
#include <stdexcept>

namespace tolm {

namespace {

// The media devices while the WebRTC stack cannot start: no call gets media.
class NoMediaDevices final : public rtc::MediaDevices {
public:
    // The co_return is never reached, but it makes this function a coroutine: the exception is
    // stored in the task and rethrown where the task is awaited, instead of leaving the call
    // itself.
    QCoro::Task<std::shared_ptr<rtc::MediaStream>> getUserMedia(rtc::MediaConstraints) override {
        throw std::runtime_error("the WebRTC stack cannot start");
        co_return std::shared_ptr<rtc::MediaStream>{};
    }
    bool switchCamera(rtc::MediaTrack&) override { return false; }
    void setSpeakerphone(bool) override {}
};

// GStreamer starts with the first call, not with the app: its start scans
// plug-ins, which must not hold up the first frame.
class LazyCallEngine final : public rtc::Engine {
public:
    explicit LazyCallEngine(rtc::GstEngineOptions options) : options_(options) {}
    std::unique_ptr<rtc::PeerConnection> createPeerConnection(const rtc::Configuration& configuration) override {
        if (rtc::Engine* engine = started()) return engine->createPeerConnection(configuration);
        throw std::runtime_error("the WebRTC stack cannot start");
    }
    rtc::MediaDevices& mediaDevices() override {
        if (rtc::Engine* engine = started()) return engine->mediaDevices();
        return none_;
    }

private:
    // Makes the engine on the first request and returns the same one afterwards. A start that
    // throws is remembered in failed_, so it is not tried again and later requests get null at
    // once; both callers check for that.
    rtc::Engine* started() {
        if (!engine_ && !failed_) {
            try {
                engine_ = rtc::makeGstEngine(options_);
            } catch (const std::exception&) {
                failed_ = true;
            }
        }
        return engine_.get();
    }
    rtc::GstEngineOptions options_;
    std::unique_ptr<rtc::Engine> engine_;
    bool failed_ = false;
    NoMediaDevices none_;
};

std::shared_ptr<CallService> ownNetworkCalls(std::shared_ptr<mx::Client> client, const CallMediaOptions& media) {
    rtc::GstEngineOptions engineOptions;
    // The media choices split here: test sources and silent output belong to the engine, while the
    // loopback limit goes to the call service.
    engineOptions.testSources = media.testSources;
    engineOptions.silentOutput = media.silentOutput;
    MatrixCallService::Options options;
    options.loopbackOnly = media.loopbackOnly;
    // Nothing tells yet of a call on another app of the device.
    auto busyElsewhere = [] { return false; };
    auto service = std::make_unique<MatrixCallService>(matrixCallClient(std::move(client)),
                                                       std::make_unique<LazyCallEngine>(engineOptions),
                                                       std::move(busyElsewhere), options);
    return std::make_shared<CallRouter>(std::move(service));
}

// Takes the service by value, so the coroutine frame keeps it alive across both awaits. Presence
// sharing is set before init, so the sync loop starts with the user's choice already in place; if
// that step throws, init does not run.
QCoro::Task<void> startService(std::shared_ptr<MatrixChatService> service, bool sharePresence) {
    auto share = service->profile().setPresenceSharing(sharePresence);
    co_await std::move(share);
    // Opens the store and starts the sync loop; does not wait for the network.
    auto init = service->session().init();
    co_await std::move(init);
}

ChatBackEnd matrixBackEndMade(const ChatBackEndInputs& inputs, const CallMediaOptions& media) {
    mx::ClientOptions options;
    options.databasePath = inputs.places.databasePath;
    options.outboxDir = inputs.places.outbox;
    options.slidingSync = true;
    auto client = std::make_shared<mx::Client>(options);
    auto service = std::make_shared<MatrixChatService>(
        client, inputs.places.cache, inputs.clientInfo, inputs.places.media,
        std::make_shared<FilePushHandoff>(inputs.places.push), inputs.goesDirect,
        std::make_shared<FileTelegramContactsStore>(inputs.places.telegramContacts), deploymentSettings(),
        inputs.sendQueueStalled);
    service->setMuteSettings(inputs.muteSettings);

    ChatBackEnd backEnd;
    backEnd.service = service;
    // Copied out because start runs later and inputs holds only references, which may be gone by
    // then. A change of the setting after this point does not reach start.
    const bool sharePresence = inputs.settings.showOnline;
    backEnd.start = [service, sharePresence]() { return startService(service, sharePresence); };
    backEnd.dispose = [service]() { return service->session().dispose(); };
    backEnd.calls = ownNetworkCalls(client, media);
    // The service's own part: it lives as long as the service does.
    backEnd.telegramCallChats = std::shared_ptr<TelegramCallChats>(service, &service->telegramCallChats());
    backEnd.notifier = std::make_shared<NoSystemNotifier>();
    backEnd.callSystem = std::make_shared<NoCallSystem>();
    return backEnd;
}

} // namespace

ChatBackEnd matrixBackEnd(const ChatBackEndInputs& inputs) { return matrixBackEndMade(inputs, {}); }

ChatBackEndFactory matrixBackEndWith(CallMediaOptions media) {
    // The factory keeps its own copy of media, since it can be called after the caller's options
    // are gone.
    return [media](const ChatBackEndInputs& inputs) { return matrixBackEndMade(inputs, media); };
}

} // namespace tolm
