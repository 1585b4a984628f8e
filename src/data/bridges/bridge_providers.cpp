/*
 * Builds a provider of a BridgeController for each of three chat networks, fed by the chat
 * service's login and connection state. One builder serves them all; it packs the controller with
 * the service and the feed it relies on, and the pointer handed out keeps that whole pack alive.
 */
#include "data/bridges/bridge_providers.h"

#include "data/chat_service_core.h"
#include "data/ops/session_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/providers.h"

namespace tolm {

namespace {

// The controller with what it listens to: the service's session and the
// connected flag drawn from its connection state.
struct Held {
    // The order of the members matters, as they are destroyed in reverse: the controller goes
    // first, then the subscription, then the feed it writes to, and the service last.
    std::shared_ptr<ChatService> service;
    Feed<bool> connected;
    Subscription watch;
    std::unique_ptr<BridgeController> controller;
};

Provider<std::shared_ptr<BridgeController>> bridgeProvider(const char* name, ChatNetwork network) {
    return Provider<std::shared_ptr<BridgeController>>(QString::fromLatin1(name), [network](Ref& ref) {
        auto held = std::make_shared<Held>();
        held->service = ref.watch(chatServiceProvider);
        // The listener takes a raw pointer because a shared one would make Held own itself through
        // watch and never be freed.
        held->watch = held->service->session().connectionStatus().listen([raw = held.get()](const ConnectionStatus& s) {
            const bool connected = s == ConnectionStatus::connected || s == ConnectionStatus::updating;
            raw->connected.emitIfChanged(connected);
        });
        // The service outlives the controller: both are held here.
        BridgeController::StatusRequest ask = [service = held->service.get(), network] {
            return service->telegramGroups().bridgeStatus(network);
        };
        held->controller =
            std::make_unique<BridgeController>(std::move(ask), held->service->session().loggedIn(), held->connected);
        // Shares ownership of Held but points at the controller inside it.
        return std::shared_ptr<BridgeController>(held, held->controller.get());
    });
}

} // namespace

const Provider<std::shared_ptr<BridgeController>> telegramProvider = bridgeProvider("telegramProvider", ChatNetwork::telegram);
const Provider<std::shared_ptr<BridgeController>> whatsappProvider = bridgeProvider("whatsappProvider", ChatNetwork::whatsapp);
const Provider<std::shared_ptr<BridgeController>> instagramProvider =
    bridgeProvider("instagramProvider", ChatNetwork::instagram);

// Gives null for any other network, so the caller must test the result.
const Provider<std::shared_ptr<BridgeController>>* bridgeProviderOf(ChatNetwork network) {
    switch (network) {
    case ChatNetwork::telegram: return &telegramProvider;
    case ChatNetwork::whatsapp: return &whatsappProvider;
    case ChatNetwork::instagram: return &instagramProvider;
    default: return nullptr;
    }
}

} // namespace tolm
