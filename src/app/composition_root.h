#pragma once
// The composition root: it makes every long-lived store and service once, in
// a fixed order, and hands them to the screens by overriding the registry's
// defaults. Its result is the registry's root scope around the root view.

#include "app/startup_failed.h"
#include "data/chat_service_core.h"
#include "data/preferences.h"
#include "platform/device_network_monitor.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

namespace tolm {

class CallService;
class CallSystem;
class ChatService;
class DesktopWindow;
class ErrorLog;
class MuteSettings;
class RunWatch;
class SqliteDatabase;
class SystemNotifier;
class TelegramCallChats;
class TrayFacility;
struct AppPlaces;
struct AppSettings;
struct ClientInfo;

// What the chat back end is made from.
struct ChatBackEndInputs {
    const AppPlaces& places;
    const AppSettings& settings;
    std::shared_ptr<SqliteDatabase> database;
    const ClientInfo& clientInfo;
    // Whether media may stream straight from the server (no relay entry).
    std::function<bool()> goesDirect;
    // Shows the desktop window, when there is one; does nothing once the
    // root view or the window went.
    std::function<void()> showWindow;
    // The service's own stall hook for its send queues.
    SendQueueStallHook sendQueueStalled;
    // The settings a chat's mute reads and records; null until the app's
    // settings are there.
    std::function<MuteSettings*()> muteSettings;
};

// The chat service and the services made around it. start runs after the
// service is made and may fail; dispose ends the service after a failed start.
struct ChatBackEnd {
    std::shared_ptr<ChatService> service;
    std::function<QCoro::Task<void>()> start;
    std::function<QCoro::Task<void>()> dispose;
    std::shared_ptr<CallService> calls;
    std::shared_ptr<TelegramCallChats> telegramCallChats;
    std::shared_ptr<SystemNotifier> notifier;
    std::shared_ptr<CallSystem> callSystem;
};

using ChatBackEndFactory = std::function<ChatBackEnd(const ChatBackEndInputs&)>;

// The back end of a build without the Matrix chat service: nobody is signed
// in, calls and notifications are the do-nothing ones.
ChatBackEnd signedOutBackEnd(const ChatBackEndInputs& inputs);

// What the composition root takes from the process entry.
struct StartEnvironment {
    std::shared_ptr<ErrorLog> errorLog;
    std::shared_ptr<DesktopWindow> desktopWindow;  // none without a window
    std::shared_ptr<RunWatch> runWatch;            // none when it did not start
    PreferenceSource preferences = defaultPreferences();
    ChatBackEndFactory chatBackEnd = signedOutBackEnd;
    // The device's network; NetworkManager where the system bus has it.
    std::function<std::shared_ptr<NetworkMonitor>()> networkMonitor = makeDeviceNetworkMonitor;
    // Told of each stalled send-queue head the chat service lets go.
    SendQueueStallHook sendQueueStalled;
    // The host program's tray; none: no tray.
    std::shared_ptr<TrayFacility> trayFacility;
};

class CompositionRoot {
public:
    explicit CompositionRoot(StartEnvironment environment);

    // The root view, or the failure screen when the start failed (the error
    // goes to the debug output and to onError). Never fails.
    QCoro::Task<std::unique_ptr<QWidget>> startUp(StartupFailed::OnError onError);

private:
    friend struct CompositionRootAccess;  // tests

    // Makes everything and returns the root scope around the root view;
    // fails with whatever stopped it.
    static QCoro::Task<std::unique_ptr<QWidget>> start(std::shared_ptr<const StartEnvironment> environment);
    // start(), with the root scope watching its chat service's store: damage
    // found while running ends the service and puts the failure screen in
    // the scope's place.
    static QCoro::Task<std::unique_ptr<QWidget>> startWatched(std::shared_ptr<const StartEnvironment> environment,
                                                              StartupFailed::OnError onError);
    static void watchStoreDamage(QWidget& root, std::shared_ptr<const StartEnvironment> environment,
                                 StartupFailed::OnError onError);
    // Deletes the local chat data: the database, the media, outbox and push
    // folders and the notification memory. Settings and drafts stay.
    static QCoro::Task<void> reset();

    std::shared_ptr<const StartEnvironment> environment_;
};

} // namespace tolm
