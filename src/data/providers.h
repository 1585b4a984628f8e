#pragma once
// The app's named providers over the chat service and its stores. The
// composition root binds the service slots and the stores; every other
// provider derives from them.
//
// Providers that read per-user data of the chat service are made again on
// every sign-in and sign-out: their factory calls watchLogin(ref) first.

#include "base/registry/registry.h"
#include "content/model_enums.h"

#include <memory>

namespace tolm {

class CallService;
class ChatService;
class Clock;

class SettingsStore;
class ComposerStore;
class VerifiedStore;
class AdminStore;
class DraftStore;
class HiddenPinsStore;
class BotChatStore;
class TelegramFoldersStore;
class TelegramStoriesStore;
class DraftsController;
class ComposerMemoryController;
class ForwardDrafts;

// ---- service slots

// Fails with "chatServiceProvider must be overridden" until the composition
// root binds the chat service.
extern const Provider<std::shared_ptr<ChatService>> chatServiceProvider;
// The bound chat service, or none in a scope that binds none (a test of a
// part that works without one): for providers that have a use without it.
extern const Provider<std::shared_ptr<ChatService>> chatServiceOrNoneProvider;
// NoCallService until the composition root binds the call router.
extern const Provider<std::shared_ptr<CallService>> callServiceProvider;
// The system clock; a test may bind a fake one.
extern const Provider<std::shared_ptr<Clock>> clockProvider;

// ---- the login state and the rule that follows it

// Whether a user is signed in, from the chat service's session.
extern const StreamProvider<bool> loggedInProvider;

// The connection state of the chat service.
extern const StreamProvider<ConnectionStatus> connectionStatusProvider;
// Whether the service is connected (connected or updating), repeats dropped.
extern const StreamProvider<bool> connectedProvider;

// Makes the calling provider again whenever the login state changes (a
// sign-in or sign-out; not when the state is only reloading). Call it first
// in the factory of every provider over per-user data.
void watchLogin(Ref& ref);

// ---- preference stores (in-memory twins until the composition root binds them)

extern const Provider<std::shared_ptr<SettingsStore>> settingsStoreProvider;
extern const Provider<std::shared_ptr<ComposerStore>> composerStoreProvider;
extern const Provider<std::shared_ptr<VerifiedStore>> verifiedStoreProvider;
extern const Provider<std::shared_ptr<AdminStore>> adminStoreProvider;
extern const Provider<std::shared_ptr<DraftStore>> draftStoreProvider;
extern const Provider<std::shared_ptr<HiddenPinsStore>> hiddenPinsStoreProvider;
extern const Provider<std::shared_ptr<BotChatStore>> botChatStoreProvider;
extern const Provider<std::shared_ptr<TelegramFoldersStore>> telegramFoldersStoreProvider;
extern const Provider<std::shared_ptr<TelegramStoriesStore>> telegramStoriesStoreProvider;

// ---- what the open chats keep between them (the composition root binds them)

// The account's drafts; none: drafts are not kept.
extern const Provider<std::shared_ptr<DraftsController>> draftsControllerProvider;
extern const Provider<std::shared_ptr<ComposerMemoryController>> composerMemoryProvider;
extern const Provider<std::shared_ptr<ForwardDrafts>> forwardDraftsProvider;

} // namespace tolm
