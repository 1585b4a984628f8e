/*
 * Defines the app's shared providers. The login, connection and connected providers watch the chat
 * service slot and turn a stream of its session into provider values, so binding another service
 * moves them to that service's streams. Slots without a binding differ in how they answer: the
 * chat service throws, the call service and the stores give working stand-alone objects, and the
 * drafts controller is null. watchLogin ties a calling provider to the signed-in value, not to
 * every state of the login stream.
 */
#include "data/providers.h"

#include "base/clock.h"
#include "data/call_service.h"
#include "data/chat_service_core.h"
#include "data/composer_memory_controller.h"
#include "data/drafts_controller.h"
#include "data/forwarding.h"
#include "data/ops/session_ops.h"
#include "data/preference_stores.h"

namespace tolm {

const Provider<std::shared_ptr<ChatService>> chatServiceProvider(
    QStringLiteral("chatServiceProvider"), [](Ref&) -> std::shared_ptr<ChatService> {
        throw UnimplementedError("chatServiceProvider must be overridden");
    });

const Provider<std::shared_ptr<ChatService>> chatServiceOrNoneProvider(
    QStringLiteral("chatServiceOrNoneProvider"), [](Ref& ref) -> std::shared_ptr<ChatService> {
        // Only UnimplementedError, which the unbound slot throws, is turned into null. Any other
        // exception from a bound factory passes through, so a service that failed to start is not
        // mistaken for one that was never bound.
        try {
            return ref.watch(chatServiceProvider);
        } catch (const UnimplementedError&) {
            return nullptr;
        }
    });

const Provider<std::shared_ptr<CallService>> callServiceProvider(
    QStringLiteral("callServiceProvider"),
    [](Ref&) -> std::shared_ptr<CallService> { return std::make_shared<NoCallService>(); });

const Provider<std::shared_ptr<Clock>> clockProvider(QStringLiteral("clockProvider"),
                                                     [](Ref&) { return SystemClock::shared(); });

const StreamProvider<bool> loggedInProvider(QStringLiteral("loggedInProvider"), [](Ref& ref) {
    auto service = ref.watch(chatServiceProvider);
    // The provider keeps the service alive while it listens to its stream.
    return StreamSource<bool>([service](StreamSource<bool>::OnValue onValue, StreamSource<bool>::OnError onError) {
        // The session is asked for its stream here, when the provider starts to listen, and not
        // while the factory runs.
        return service->session().loggedIn().listen(std::move(onValue), std::move(onError));
    });
});

const StreamProvider<ConnectionStatus> connectionStatusProvider(
    QStringLiteral("connectionStatusProvider"), [](Ref& ref) {
        auto service = ref.watch(chatServiceProvider);
        using Source = StreamSource<ConnectionStatus>;
        return Source([service](Source::OnValue onValue, Source::OnError onError) {
            return service->session().connectionStatus().listen(std::move(onValue), std::move(onError));
        });
    });

const StreamProvider<bool> connectedProvider(QStringLiteral("connectedProvider"), [](Ref& ref) {
    auto service = ref.watch(chatServiceProvider);
    using Source = StreamSource<bool>;
    return Source([service](Source::OnValue onValue, Source::OnError onError) {
        // Held by pointer because the handler's captures are const and the last value must change
        // between calls. It starts empty, and an empty optional equals neither true nor false, so
        // the first status is passed on whichever it is.
        auto last = std::make_shared<std::optional<bool>>();
        return service->session().connectionStatus().listen(
            [last, onValue = std::move(onValue)](const ConnectionStatus& status) {
                const bool connected = status == ConnectionStatus::connected || status == ConnectionStatus::updating;
                // For example, a status outside the two above, then updating, then connected gives
                // false, true and nothing more, as the last step leaves the value at true. The new
                // value is stored before onValue runs, so a status arriving from inside the
                // callback is compared with it.
                if (*last == connected) return;
                *last = connected;
                onValue(connected);
            },
            std::move(onError));
    });
});

// The watched value is thrown away; the call matters only for the dependency it records on ref.
void watchLogin(Ref& ref) {
    // The kept value: a reload of the login state (a new chat service) is no
    // change of who is signed in.
    ref.watch(select(loggedInProvider, [](const AsyncValue<bool>& v) { return v.value(); }));
}

namespace {

// Builds a slot whose users see Interface while Memory is what they get unbound. Memory must be
// default-constructible and derive from Interface.
template <class Interface, class Memory>
Provider<std::shared_ptr<Interface>> storeSlot(const char* name) {
    return Provider<std::shared_ptr<Interface>>(
        QString::fromLatin1(name), [](Ref&) -> std::shared_ptr<Interface> { return std::make_shared<Memory>(); });
}

} // namespace

const Provider<std::shared_ptr<SettingsStore>> settingsStoreProvider =
    storeSlot<SettingsStore, MemorySettingsStore>("settingsStoreProvider");
const Provider<std::shared_ptr<ComposerStore>> composerStoreProvider =
    storeSlot<ComposerStore, MemoryComposerStore>("composerStoreProvider");
const Provider<std::shared_ptr<VerifiedStore>> verifiedStoreProvider =
    storeSlot<VerifiedStore, MemoryVerifiedStore>("verifiedStoreProvider");
const Provider<std::shared_ptr<AdminStore>> adminStoreProvider =
    storeSlot<AdminStore, MemoryAdminStore>("adminStoreProvider");
const Provider<std::shared_ptr<DraftStore>> draftStoreProvider =
    storeSlot<DraftStore, MemoryDraftStore>("draftStoreProvider");
const Provider<std::shared_ptr<HiddenPinsStore>> hiddenPinsStoreProvider =
    storeSlot<HiddenPinsStore, MemoryHiddenPinsStore>("hiddenPinsStoreProvider");
const Provider<std::shared_ptr<BotChatStore>> botChatStoreProvider =
    storeSlot<BotChatStore, MemoryBotChatStore>("botChatStoreProvider");

const Provider<std::shared_ptr<DraftsController>> draftsControllerProvider(
    QStringLiteral("draftsControllerProvider"), [](Ref&) -> std::shared_ptr<DraftsController> { return nullptr; });

const Provider<std::shared_ptr<ComposerMemoryController>> composerMemoryProvider(
    QStringLiteral("composerMemoryProvider"), [](Ref& ref) -> std::shared_ptr<ComposerMemoryController> {
        // The controller borrows its store: the pointer keeps the store alive.
        auto store = ref.watch(composerStoreProvider);
        // The deleter's own copy of store is released only after delete c has run, so the
        // reference stays valid through the controller's destructor too.
        return std::shared_ptr<ComposerMemoryController>(new ComposerMemoryController(*store),
                                                         [store](ComposerMemoryController* c) { delete c; });
    });

const Provider<std::shared_ptr<ForwardDrafts>> forwardDraftsProvider(
    QStringLiteral("forwardDraftsProvider"), [](Ref&) { return std::make_shared<ForwardDrafts>(); });

} // namespace tolm
