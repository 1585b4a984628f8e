#include "app/composition_root.h"

#include "app/desktop_slots.h"
#include "app/section_openers.h"
#include "app/signed_out_chat_service.h"
#include "app/vantor_chat_app.h"
#include "base/async_errors.h"
#include "base/task_scope.h"
#include "data/agent_media.h"
#include "data/call_service.h"
#include "data/chat_service_core.h"
#include "data/client_info.h"
#include "data/composer_memory_controller.h"
#include "data/drafts_controller.h"
#include "data/forwarding.h"
#include "data/ops/media_ops.h"
#include "data/ops/profile_ops.h"
#include "data/ops/session_ops.h"
#include "data/preference_stores.h"
#include "data/telegram/telegram_documents.h"
#include "data/settings_controller.h"
#include "data/providers.h"
#include "features/calls/call_slots.h"
#include "features/calls/call_tones.h"
#include "features/connection/connection_providers.h"
#include "features/conversation/conversation_page.h"
#include "features/window/desktop_window.h"
#include "features/diagnostics/run_watch.h"
#include "features/groups/incoming_links.h"
#include "features/auth/sign_in.h"
#include "data/host_settings.h"
#include "data/places/map_tiles.h"
#include "data/places/qt_device_location.h"
#include "features/media/media_slots.h"
#include "features/panels/tabbed_selector.h"
#include "features/stickers/panel_sending.h"
#include "features/location/location_screens.h"
#include "features/stories/story_page_parts.h"
#include "features/stories/story_viewer.h"
#include "features/telegram_manage/telegram_join.h"
#include "features/media/video_probe.h"
#include "features/notifications/desktop_notifier.h"
#include "features/notifications/notification_memory.h"
#include "features/notifications/system_notifier.h"
#include "features/passcode/security_overrides.h"
#include "features/push/push_record_store.h"
#include "features/stories/story_start.h"
#include "features/updates/update_installer.h"
#include "features/wallpaper/wallpaper_photos.h"
#include "matrix_client/http_client.h"
#include "platform/app_places.h"
#include "platform/autostart.h"
#include "platform/desktop_notifications.h"
#include "platform/desktop_runner.h"
#include "platform/error_log.h"
#include "platform/files.h"
#include "platform/mpris_system_media.h"
#include "platform/device_network_monitor.h"
#include "platform/network_monitor.h"
#include "platform/sqlite_database.h"
#include "vantor_net/entry_router.h"
#include "vantor_net/vless_controller.h"
#include "widgets/provider_scope.h"
#include "widgets/widget_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QtDebug>

namespace tolm {
namespace {

// The build's number as text; a text that is no number counts as 0.
constexpr const char* kBuildNumber = "112";

ClientInfo clientInfo() {
    bool ok = false;
    const qint64 build = QString::fromLatin1(kBuildNumber).toLongLong(&ok);
    return ClientInfo{QStringLiteral("2.1.64"), ok ? build : 0, QStringLiteral("macos")};
}

void removeFolder(const QString& path) {
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return;
    const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!removed) throw std::runtime_error("cannot delete " + info.fileName().toStdString());
}

// Puts next where old is shown: in a main window, or in old's place in its
// parent's layout; without a parent, next becomes a window of its own.
void putInPlaceOf(QWidget* old, std::unique_ptr<QWidget> next) {
    const bool shown = old->isVisible();
    QWidget* parent = old->parentWidget();
    if (auto* main = qobject_cast<QMainWindow*>(parent); main && main->centralWidget() == old) {
        main->setCentralWidget(next.release());  // the old one is deleted later
        return;
    }
    old->hide();
    old->deleteLater();
    if (parent && parent->layout()) {
        QWidget* put = next.release();
        delete parent->layout()->replaceWidget(old, put);
        if (shown) put->show();
        return;
    }
    QWidget* window = next.release();
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (shown) window->show();
}

// Holds the service until its end ran, whoever started it has gone.
QCoro::Task<void> endService(std::shared_ptr<ChatService> service) {
    try {
        auto end = service->session().dispose();
        co_await std::move(end);
    } catch (...) {
    }
}

// The root view's watch on its chat service's store. The ending of a
// damaged service is not guarded by it: it runs on when the view, and the
// watch with it, goes.
struct DamageWatch {
    Subscription damage;
    TaskScope endings;
};

// Shows the desktop window when the back end asks. The root view keeps it,
// so a show asked once the view went does nothing.
class WindowShows {
public:
    explicit WindowShows(std::weak_ptr<DesktopWindow> window) : window_(std::move(window)) {}

    void show() {
        if (auto window = window_.lock()) tasks_.spawn(showing(std::move(window)));
    }

private:
    // Keeps the window until its show ended.
    static QCoro::Task<void> showing(std::shared_ptr<DesktopWindow> window) {
        auto shown = window->show();
        co_await std::move(shown);
    }

    std::weak_ptr<DesktopWindow> window_;
    TaskScope tasks_;
};

// Answers go through the notification centre (the notifier's answers); a
// click shows the window, attention flashes it once.
std::shared_ptr<SystemNotifier> desktopNotifier(const std::shared_ptr<ChatService>& service,
                                                const std::shared_ptr<DesktopWindow>& window,
                                                const std::shared_ptr<WindowShows>& shows, const QString& cache) {
    std::weak_ptr<ChatService> weakService = service;
    auto avatars = std::make_shared<NotificationAvatars>(
        [weakService](QString address) -> QCoro::Task<std::optional<QByteArray>> {
            auto s = weakService.lock();
            if (!s) co_return std::nullopt;
            auto loading = s->media().loadAvatar(address);
            co_return co_await std::move(loading);
        });
    MacSystemNotifier::Handlers handlers;
    handlers.open = [weak = std::weak_ptr<WindowShows>(shows)] {
        if (auto s = weak.lock()) s->show();
    };
    auto flashes = std::make_shared<TaskScope>();
    handlers.flash = [flashes, weak = std::weak_ptr<DesktopWindow>(window)] {
        if (auto w = weak.lock()) flashes->spawn([](std::shared_ptr<DesktopWindow> shown) -> QCoro::Task<void> {
            auto flashing = shown->flash();
            co_await std::move(flashing);
        }(std::move(w)));
    };
    return std::make_shared<MacSystemNotifier>(std::make_shared<DesktopNotifications>(), std::move(avatars),
                                               std::move(handlers), cache + QStringLiteral("/notifications"));
}

} // namespace

ChatBackEnd signedOutBackEnd(const ChatBackEndInputs&) {
    // The Matrix chat service plugs in here: made from the inputs (database,
    // client info, folders, goesDirect), started with presence sharing and
    // its session, with the call router, the system notifier and the call
    // system made around it.
    auto service = std::make_shared<SignedOutChatService>();
    ChatBackEnd backEnd;
    backEnd.service = service;
    backEnd.start = [service]() -> QCoro::Task<void> {
        if (service->offers(ChatGroup::profile)) co_await service->profile().setPresenceSharing(false);
        co_await service->session().init();
    };
    backEnd.dispose = [service]() -> QCoro::Task<void> { co_await service->session().dispose(); };
    backEnd.calls = std::make_shared<NoCallService>();
    backEnd.notifier = std::make_shared<NoSystemNotifier>();
    backEnd.callSystem = std::make_shared<NoCallSystem>();
    return backEnd;
}

CompositionRoot::CompositionRoot(StartEnvironment environment)
    : environment_(std::make_shared<const StartEnvironment>(std::move(environment))) {}

QCoro::Task<std::unique_ptr<QWidget>> CompositionRoot::startUp(StartupFailed::OnError onError) {
    auto environment = environment_;
    std::exception_ptr failed;
    try {
        co_return co_await startWatched(environment, onError);
    } catch (...) {
        failed = std::current_exception();
    }
    const QString stack = currentStack();
    qDebug().noquote() << "Start-up failed: " + describeError(failed) + QLatin1Char('\n') + stack;
    if (onError) onError(failed, stack);
    co_return std::make_unique<StartupFailed>([environment, onError] { return startWatched(environment, onError); },
                                              [] { return reset(); }, onError, failed);
}

QCoro::Task<std::unique_ptr<QWidget>> CompositionRoot::startWatched(std::shared_ptr<const StartEnvironment> environment,
                                                                    StartupFailed::OnError onError) {
    auto view = co_await start(environment);
    watchStoreDamage(*view, std::move(environment), std::move(onError));
    co_return view;
}

void CompositionRoot::watchStoreDamage(QWidget& root, std::shared_ptr<const StartEnvironment> environment,
                                       StartupFailed::OnError onError) {
    auto* scope = qobject_cast<ProviderScope*>(&root);
    if (!scope) return;
    std::shared_ptr<ChatService> service = scope->container().read(chatServiceProvider);
    if (!service) return;
    QPointer<QWidget> view = &root;
    auto watch = std::make_shared<DamageWatch>();
    auto show = [view, environment, onError, weak = std::weak_ptr<ChatService>(service),
                 owner = std::weak_ptr<DamageWatch>(watch)](std::exception_ptr damage) {
        if (!view) return;
        if (onError) onError(damage, QString());
        auto ended = weak.lock();
        if (auto keeper = owner.lock(); keeper && ended) keeper->endings.spawn(endService(std::move(ended)));
        // A failure screen that showed this view as its retry takes the error back.
        if (auto* failed = qobject_cast<StartupFailed*>(view->parentWidget()); failed && failed->replacement() == view) {
            failed->failedLater(damage);
            return;
        }
        putInPlaceOf(view, std::make_unique<StartupFailed>(
                               [environment, onError] { return startWatched(environment, onError); },
                               [] { return reset(); }, onError, damage));
    };
    watch->damage = service->session().storeDamage().listen([view, show](const std::exception_ptr& damage) {
        // Later: the feed is still delivering, and the view it is in goes.
        if (damage && view) QTimer::singleShot(0, view, [show, damage] { show(damage); });
    });
    scope->keep(watch);
}

QCoro::Task<std::unique_ptr<QWidget>> CompositionRoot::start(std::shared_ptr<const StartEnvironment> env) {
    const PreferenceSource& prefs = env->preferences;

    // The stores the chat service's set-up reads (the settings) and those the
    // screens keep their texts and lists in, opened in turn over the one
    // preference source.
    auto settingsStore = co_await SharedPrefsSettingsStore::open(prefs);
    auto composerStore = co_await SharedPrefsComposerStore::open(prefs);
    auto verifiedStore = co_await SharedPrefsVerifiedStore::open(prefs);
    auto adminStore = co_await SharedPrefsAdminStore::open(prefs);
    auto draftStore = co_await SharedPrefsDraftStore::open(prefs);

    // The network monitor, primed with the kind of the network now, so that
    // entry routing starts from the network the device is on.
    std::shared_ptr<NetworkMonitor> networkMonitor =
        env->networkMonitor ? env->networkMonitor() : std::make_shared<AssumedNetwork>();
    if (auto* device = dynamic_cast<DeviceNetworkMonitor*>(networkMonitor.get())) {
        auto priming = device->prime();
        co_await std::move(priming);
    }

    // Entry routing (its store, latency probe and routed HTTP clients), started
    // before the chat service, whose requests ask it whether they go direct.
    auto entryRouter = std::make_shared<EntryRouter>();
    auto vless = std::make_shared<VlessController>(entryRouter);
    co_await vless->start();
    if (auto kind = networkMonitor->lastKind()) entryRouter->networkChanged(*kind);

    // The stores only screens read; nothing made below needs them.
    auto hiddenPinsStore = co_await SharedPrefsHiddenPinsStore::open(prefs);
    auto botChatStore = co_await SharedPrefsBotChatStore::open(prefs);
    auto agentMediaStore = co_await SharedPrefsAgentMediaStore::open(prefs);
    auto telegramFoldersStore = co_await SharedPrefsTelegramFoldersStore::open(prefs);
    auto telegramStoriesStore = co_await SharedPrefsTelegramStoriesStore::open(prefs);

    // The app folders; the outbox, which holds the files of unsent messages,
    // must exist before the chat service can queue one.
    const AppPlaces places = co_await AppPlaces::find();
    if (!makeFolder(places.outbox, FileAccess::owner)) throw std::runtime_error("cannot make the outbox folder");

    // What notifications already showed and the push registration, read
    // before the screens so they start from what an earlier run left.
    std::shared_ptr<NotificationMemory> notificationMemory = std::make_shared<FileNotificationMemory>(places.notifications);
    auto snapshot = co_await notificationMemory->load();
    std::shared_ptr<PushRecordStore> pushRecordStore = std::make_shared<SharedPrefsPushRecordStore>(prefs);
    auto pushRecord = co_await pushRecordStore->read();

    // The local database; a file that cannot be used stops the start here,
    // before any service holds it.
    auto database = SqliteDatabase::open(places.databasePath);

    // The chat service, over the database, the settings and the entry routing;
    // a notification's click shows the window through it.
    const ClientInfo info = clientInfo();
    const AppSettings& settings = settingsStore->initial();
    auto windowShows = std::make_shared<WindowShows>(env->desktopWindow);
    // The settings live in the root scope, made after the service.
    auto muteScope = std::make_shared<QPointer<ProviderScope>>();
    const ChatBackEndInputs inputs{places,
                                   settings,
                                   database,
                                   info,
                                   [entryRouter] { return entryRouter->goesDirect(); },
                                   [shows = std::weak_ptr<WindowShows>(windowShows)] {
                                       if (auto s = shows.lock()) s->show();
                                   },
                                   env->sendQueueStalled,
                                   [scope = muteScope]() -> MuteSettings* {
                                       return *scope ? (*scope)->container().notifier(settingsProvider).get() : nullptr;
                                   }};
    ChatBackEnd backEnd = env->chatBackEnd(inputs);
    // With a window, notifications go to the desktop's notification server;
    // the bus is reached on the first one, after the first frame.
    if (env->desktopWindow && backEnd.service && dynamic_cast<NoSystemNotifier*>(backEnd.notifier.get()))
        backEnd.notifier = desktopNotifier(backEnd.service, env->desktopWindow, windowShows, places.cache);

    // Its start and its notifier's; a failure ends the service before the
    // error goes on, so no half-started service keeps running.
    std::exception_ptr startFailure;
    try {
        if (backEnd.start) co_await backEnd.start();
        if (backEnd.notifier) co_await backEnd.notifier->init();
    } catch (...) {
        startFailure = std::current_exception();
    }
    if (startFailure) {
        try {
            if (backEnd.dispose) co_await backEnd.dispose();
        } catch (...) {
        }
        std::rethrow_exception(startFailure);
    }

    // The tray, only with a window: over the host program's tray facility.
    std::shared_ptr<AppTray> tray;
    if (env->desktopWindow) tray = std::make_shared<MacAppTray>(env->trayFacility);

    // Everything made above reaches the screens as the registry's overrides,
    // the passcode's first.
    std::vector<Override> overrides = co_await securityOverrides(prefs);
    overrides.push_back(chatServiceProvider.overrideWithValue(backEnd.service));
    // One client of the outside GIF service for the panel and the inline "@gif" results.
    overrides.push_back(gifServiceProvider.overrideWith(
        [http = std::shared_ptr<mx::HttpClient>(std::make_shared<mx::QtHttpClient>())](Ref& ref) {
            return gifServiceOf(ref, http);
        }));
    overrides.push_back(panels::tabbedPagesProvider.overrideWith([](Ref& ref) {
        return panels::mediaTabbedPages(ref.watch(chatServiceProvider), ref.watch(gifServiceProvider));
    }));
    overrides.push_back(
        callServiceProvider.overrideWithValue(backEnd.calls ? backEnd.calls : std::make_shared<NoCallService>()));
    overrides.push_back(telegramCallsProvider.overrideWithValue(false));
    overrides.push_back(telegramCallChatsProvider.overrideWithValue(backEnd.telegramCallChats));
    // With a window, calls ring and play their tones from files in the cache,
    // and ringing first shows the window.
    std::shared_ptr<CallSystem> callSystem = backEnd.callSystem;
    if (env->desktopWindow)
        callSystem = std::make_shared<DesktopCallSystem>(
            std::make_shared<MediaSoundPlayer>(), places.cache + QStringLiteral("/tones"),
            [shows = std::weak_ptr<WindowShows>(windowShows)] {
                if (auto s = shows.lock()) s->show();
            });
    overrides.push_back(callSystemProvider.overrideWithValue(callSystem ? callSystem : std::make_shared<NoCallSystem>()));
    // The app's links for the whole run; group links wait for the signed-in home.
    overrides.push_back(incomingLinksProvider.overrideWith([](Ref& ref) -> std::shared_ptr<IncomingLinks> {
        return IncomingLinks::from(ref.watch(appLinksProvider), activeHosts().chatHost.host());
    }));
    overrides.push_back(settingsStoreProvider.overrideWithValue(settingsStore));
    overrides.push_back(composerStoreProvider.overrideWithValue(composerStore));
    overrides.push_back(verifiedStoreProvider.overrideWithValue(verifiedStore));
    overrides.push_back(adminStoreProvider.overrideWithValue(adminStore));
    overrides.push_back(draftStoreProvider.overrideWithValue(draftStore));
    // What open chats keep between them; each borrows its store, which its
    // pointer keeps alive. The app view starts the drafts on every sign-in.
    overrides.push_back(draftsControllerProvider.overrideWithValue(std::shared_ptr<DraftsController>(
        new DraftsController(*draftStore), [draftStore](DraftsController* drafts) { delete drafts; })));
    overrides.push_back(composerMemoryProvider.overrideWithValue(std::shared_ptr<ComposerMemoryController>(
        new ComposerMemoryController(*composerStore), [composerStore](ComposerMemoryController* memory) { delete memory; })));
    overrides.push_back(forwardDraftsProvider.overrideWithValue(std::make_shared<ForwardDrafts>()));
    overrides.push_back(hiddenPinsStoreProvider.overrideWithValue(hiddenPinsStore));
    overrides.push_back(botChatStoreProvider.overrideWithValue(botChatStore));
    overrides.push_back(agentMediaStoreProvider.overrideWithValue(agentMediaStore));
    overrides.push_back(entryRouterProvider.overrideWithValue(entryRouter));
    overrides.push_back(entryListProvider.overrideWithValue(
        EntryListFetch([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; })));
    overrides.push_back(vlessControllerProvider.overrideWithValue(vless));
    overrides.push_back(errorLogProvider.overrideWithValue(env->errorLog));
    if (env->runWatch) overrides.push_back(runWatchProvider.overrideWithValue(env->runWatch));
    overrides.push_back(telegramFoldersStoreProvider.overrideWithValue(telegramFoldersStore));
    overrides.push_back(telegramStoriesStoreProvider.overrideWithValue(telegramStoriesStore));
    overrides.push_back(systemNotifierProvider.overrideWithValue(
        backEnd.notifier ? backEnd.notifier : std::make_shared<NoSystemNotifier>()));
    overrides.push_back(pushRecordStoreProvider.overrideWithValue(pushRecordStore));
    overrides.push_back(pushRecordedProvider.overrideWithValue(pushRecord));
    overrides.push_back(notificationMemoryProvider.overrideWithValue(notificationMemory));
    overrides.push_back(notificationSnapshotProvider.overrideWithValue(snapshot));
    overrides.push_back(networkMonitorProvider.overrideWithValue(networkMonitor));
    // One tile source for the run, over the cache's "map-tiles" folder.
    overrides.push_back(mapTilesProvider.overrideWithValue(std::make_shared<OsmMapTiles>(
        places.cache + QStringLiteral("/map-tiles"), activeHosts().mapTileHost, activeHosts().chatHost.host())));
    // The device's position where the system has a position source; made when
    // a picker first asks, so nothing of it runs before the first frame.
    overrides.push_back(deviceLocationProvider.overrideWith([](Ref&) -> std::shared_ptr<DeviceLocation> {
        if (!QtDeviceLocation::available()) return std::make_shared<NoDeviceLocation>();
        return std::make_shared<QtDeviceLocation>();
    }));
    if (env->desktopWindow) {
        overrides.push_back(desktopWindowProvider.overrideWithValue(env->desktopWindow));
        overrides.push_back(appTrayProvider.overrideWithValue(tray));
        overrides.push_back(updateInstallerProvider.overrideWithValue(std::make_shared<DesktopUpdateInstaller>()));
        // No permission prompt on the desktop: calls may use the microphone and camera.
        overrides.push_back(callPermissionsProvider.overrideWithValue(std::make_shared<MacCallPermissions>()));
        // The video engine's probe reads a video's size and length before it is sent.
        overrides.push_back(mediaProbeProvider.overrideWithValue(std::make_shared<EngineMediaProbe>()));
        // At most six muted players on the desktop; muting also drops the audio track.
        overrides.push_back(videoPlaybackProvider.overrideWithValue(
            std::make_shared<DeviceVideoPlayback>(PlayerAudio::audioTracks, std::make_shared<PlayerSlots>(6))));
        overrides.push_back(voicePlayerProvider.overrideWith([](Ref& ref) -> std::shared_ptr<VoicePlayer> {
            auto player = std::make_shared<DeviceVoicePlayer>();
            ref.onDispose([player] { player->dispose(); });
            return player;
        }));
        // Launch at login starts this very program from an XDG autostart entry.
        overrides.push_back(autostartProvider.overrideWithValue(std::make_shared<XdgAutostart>(
            QCoreApplication::applicationFilePath(), XdgAutostart::defaultConfigHome())));
        overrides.push_back(fileOpenerProvider.overrideWithValue(std::make_shared<DesktopFileOpener>()));
        overrides.push_back(mediaSaverProvider.overrideWithValue(std::make_shared<DownloadsMediaSaver>()));
        // Media keys and sound menus drive the playback over MPRIS; the bus
        // is reached on the first entry shown.
        MprisSystemMedia::Options mpris;
        mpris.desktopEntry = QString::fromLatin1(DesktopRunner::kDesktopFileId);
        mpris.raise = [shows = std::weak_ptr<WindowShows>(windowShows)] {
            if (auto s = shows.lock()) s->show();
        };
        overrides.push_back(systemMediaProvider.overrideWithValue(std::make_shared<MprisSystemMedia>(std::move(mpris))));
    }
    overrides.push_back(wallpaperPhotosProvider.overrideWithValue(std::make_shared<FileWallpaperPhotos>(places.wallpapers)));
    // An open chat's page is the conversation screen.
    overrides.push_back(conversationScreenOverride());
    // A screen opens another as a section through the pane, by kind.
    overrides.push_back(sectionOpenersOverride());
    overrides.push_back(photoOpenersOverride());
    overrides.push_back(personSharedMediaOverride());
    overrides.push_back(agentPageOverride());
    overrides.push_back(storyPagePartsProvider.overrideWith([](Ref& ref) {
        StoryPageParts parts = storyPagePartsOf(ref.container());
        // A place on a story opens its map over the viewer.
        parts.openLocation = [c = &ref.container()](QWidget* from, const StoryArea& area, std::function<void()> done) {
            if (!area.point) return done();
            std::optional<Venue> venue;
            if (area.kind == StoryAreaKind::venue) venue = Venue{area.title, area.address};
            auto showing = location::showLocationOver(from, location::locationUsesOf(*c),
                                                      GeoPoint{area.point->lat, area.point->lon}, std::move(venue));
            runForWidget(from, std::move(showing), std::move(done));
        };
        return parts;
    }));
    overrides.push_back(storyViewerOpenerProvider.overrideWith([](Ref& ref) {
        return storyViewerOpener(ref, [&container = ref.container()](QWidget* from, QUrl link,
                                                                     std::optional<QString> account) {
            return openTelegramLink(from, container, std::move(link), std::move(account));
        });
    }));
    overrides.push_back(startStoryOverride());

    auto scope = std::make_unique<ProviderScope>(std::move(overrides));
    scope->setObjectName(QStringLiteral("root-scope"));
    *muteScope = scope.get();
    scope->keep(database);
    scope->keep(windowShows);
    scope->setChild(new VantorChatApp);
    co_return scope;
}

QCoro::Task<void> CompositionRoot::reset() {
    const AppPlaces places = co_await AppPlaces::find();
    SqliteDatabase::remove(places.databasePath);
    // The access token kept beside the store would outlive it otherwise.
    removeFolder(QFileInfo(places.databasePath).absolutePath() + QStringLiteral("/secrets"));
    removeFolder(places.media);
    removeFolder(places.outbox);
    removeFolder(places.push);
    removeFolder(places.notifications);
}

} // namespace tolm
