#include "app/vantor_chat_app.h"

#include "app/auth_gate.h"
#include "base/async_errors.h"
#include "base/clock.h"
#include "data/bridges/bridge_providers.h"
#include "data/chat_service_core.h"
#include "data/drafts_controller.h"
#include "data/forwarding.h"
#include "data/ops/draft_ops.h"
#include "data/ops/group_ops.h"
#include "data/ops/profile_ops.h"
#include "data/ops/session_ops.h"
#include "data/providers.h"
#include "data/settings.h"
#include "features/calls/call_bar.h"
#include "features/calls/call_host.h"
#include "features/connection/entry_host.h"
#include "features/desktop/desktop_host.h"
#include "features/desktop/desktop_pages.h"
#include "features/window/interface_scale.h"
#include "features/media/media_policy.h"
#include "features/media/media_providers.h"
#include "features/notifications/notifications_host.h"
#include "features/push/push_controller.h"
#include "features/passcode/passcode_gate.h"
#include "features/wallpaper/wallpaper_host.h"
#include "features/wallpaper/wallpaper_photos.h"
#include "platform/app_places.h"
#include "widgets/animation_ticker.h"
#include "widgets/chat_wallpaper.h"
#include "widgets/memory_host.h"
#include "features/diagnostics/diagnostics.h"
#include "features/diagnostics/run_watch.h"
#include "widgets/power_saving.h"
#include "widgets/theme/app_style.h"
#include "widgets/theme/app_theme_motion.h"
#include "widgets/provider_scope.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QVBoxLayout>

namespace tolm {

namespace {

// The view whose language is the default now.
const VantorChatApp*& localeOwner() {
    static const VantorChatApp* owner = nullptr;
    return owner;
}

// The system's own palette tells whether it runs dark.
bool systemIsDark() {
    return systemPalette().color(QPalette::Window).lightness() < 128;
}

} // namespace

VantorChatApp::VantorChatApp(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("vantor-chat-app"));
    setWindowTitle(QStringLiteral("Tolm by Vantor"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (auto* container = ProviderScope::containerOf(this)) bind(*container);
}

VantorChatApp::~VantorChatApp() {
    subscriptions_.clear();
    memoryHost_.reset();
    if (runWatch_) runWatch_->setMemorySource({});
    // The run's language goes with the view that chose it last; a view that
    // took over meanwhile (a fresh start after a failure) keeps its own.
    if (localeOwner() == this) {
        localeOwner() = nullptr;
        if (localeBefore_) applyAppLocale(*localeBefore_);
    }
}

bool VantorChatApp::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange && !container_)
        if (auto* container = ProviderScope::containerOf(this)) bind(*container);
    return QWidget::event(event);
}

void VantorChatApp::bind(ProviderContainer& container) {
    container_ = &container;
    // The language before any widget: each takes its texts when it is built.
    speak(container.read(rootSettingsProvider));
    // The look follows the settings, the night schedule and the clock: each
    // change takes the theme mode of that moment.
    subscriptions_.push_back(container.listen(
        rootSettingsProvider, std::function<void(const AppSettings&)>([this](const AppSettings&) { look(); })));
    subscriptions_.push_back(container.listen(
        nightProvider, std::function<void(const AsyncValue<bool>&)>([this](const AsyncValue<bool>&) { look(); })));
    // Every route sees the chat wallpaper of the theme in force.
    wallpapers_ = new WallpaperHost(container.read(wallpaperPhotosProvider), this);
    wallpaperScope_ = new WallpaperScope;
    connect(wallpapers_, &WallpaperHost::looksChanged, wallpaperScope_,
            [this] { wallpaperScope_->setLook(wallpapers_->chatLook()); });
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    if (platformIsDesktop)
        desktopHost_ = new DesktopHost(this, desktopHostUsesOf(container, service));
    look();
    bindMemory(container);
    bindDrafts(container);
    bindBridges(container, service);
    gate_ = new AuthGate(container, AuthGate::Uses{service}, wallpaperScope_);
    wallpaperScope_->setChild(gate_);
    // The lock stands in front of every page, signed in or not.
    // Power saving's switches reach every route from here.
    powerScope_ = new PowerSavingScope({}, this);
    auto* powerColumn = new QVBoxLayout(powerScope_);
    powerColumn->setContentsMargins(0, 0, 0, 0);
    auto power = [this](const MediaPolicy& policy) {
        powerScope_->setFlags(PowerSaving{policy.blur, policy.animateSpoilers, !policy.powerSaving});
    };
    power(container.read(mediaPolicyProvider));
    subscriptions_.push_back(container.listen(mediaPolicyProvider, std::function<void(const MediaPolicy&)>(power)));
    passcodeGate_ = new PasscodeGate(passcodeGateUses(container), wallpaperScope_, platformIsDesktop, powerScope_);
    powerColumn->addWidget(passcodeGate_);
    // The way back to a running call, above every route.
    if (auto calls = container.read(callServiceProvider)) {
        held_.push_back(calls);
        layout()->addWidget(new CallBar(CallBar::Uses{calls.get(), container.notifier(callScreenOpenProvider), [this] {
                                            if (callHost_) callHost_->openScreen();
                                        }},
                                        this));
    }
    layout()->addWidget(powerScope_);
    entryHost_ = new EntryHost(entryHostUses(container), this);
    // Notifications follow the whole run, signed in or not.
    notificationsHost_ = new NotificationsHost(notificationsHostUsesOf(container, service, makeSessionPush), this);
    // Calls ring and open their screen over every page, signed in or not.
    callHost_ = new CallHost(callHostUsesOf(container), this);
}

void VantorChatApp::bindBridges(ProviderContainer& container, const std::shared_ptr<ChatService>& service) {
    auto make = [this, from = &container] {
        for (const auto* provider : {&telegramProvider, &whatsappProvider, &instagramProvider})
            bridges_.push_back(from->read(*provider));
    };
    if (!service) {
        make();
        return;
    }
    // Made at the first sign-in: signed out, each would ask its bridge only
    // to be refused for want of an account. Once made they follow every later
    // change of the login themselves.
    subscriptions_.push_back(service->session().loggedIn().listen([this, make](const bool& in) {
        if (in && bridges_.empty()) make();
    }));
}

void VantorChatApp::bindDrafts(ProviderContainer& container) {
    std::shared_ptr<DraftsController> drafts = container.read(draftsControllerProvider);
    std::shared_ptr<ForwardDrafts> forwards = container.read(forwardDraftsProvider);
    std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    if (!drafts || !service) return;
    held_.push_back(drafts);
    held_.push_back(forwards);
    // Drafts belong to an account: each sign-in starts them for its user once
    // the own profile names it, each sign-out starts them for nobody.
    auto startFor = [this, drafts, forwards, service](std::optional<QString> account) {
        if (account == draftsAccount_) return;
        draftsAccount_ = account;
        if (forwards) forwards->reset();
        if (account) drafts->start(account, &service->drafts(), &service->session().connectionStatus());
        else drafts->start(std::nullopt);
    };
    subscriptions_.push_back(service->session().loggedIn().listen([this, service, startFor](const bool& in) {
        ownProfileSub_ = {};
        ownProfile_.reset();
        if (!in) {
            startFor(std::nullopt);
            return;
        }
        ownProfile_ = service->profile().watchOwnProfile();
        ownProfileSub_ = ownProfile_->listen([startFor](const UserProfile& profile) {
            if (!profile.userId.isEmpty()) startFor(profile.userId);
        });
    }));
}

void VantorChatApp::bindMemory(ProviderContainer& container) {
    auto pressure = container.read(memoryPressureProvider);
    auto log = container.read(memoryLogProvider);
    std::weak_ptr<ChatService> service = container.read(chatServiceProvider);
    // Rooms no screen holds are released at once; the service decides which.
    auto trimRooms = [this, service] {
        if (auto s = service.lock()) tasks_.spawn(s->groups().trimMemory());
    };
    memoryHost_ = std::make_unique<MemoryHost>(*pressure, *log, std::vector<std::function<void()>>{}, trimRooms);
    held_.push_back(pressure);
    held_.push_back(log);
    // Each heartbeat carries the memory report while this view is up.
    runWatch_ = container.read(runWatchProvider);
    if (runWatch_) runWatch_->setMemorySource(memoryReportSource(log));
    // Power saving follows the settings; no battery level is read on the desktop.
    auto follow = [this](const AppSettings& settings) {
        if (memoryHost_) memoryHost_->setPowerSaving(powerSavingOf(settings.powerSaverLevel, std::nullopt));
    };
    follow(container.read(rootSettingsProvider));
    subscriptions_.push_back(
        container.listen(rootSettingsProvider, std::function<void(const AppSettings&)>(std::move(follow))));
}

void VantorChatApp::speak(const AppSettings& settings) {
    // One language for the whole run: the default locale too, so windows,
    // menus and widgets built before they are placed read the same table.
    const QLocale chosen = localeForSetting(settings, QLocale::system().uiLanguages());
    if (!localeBefore_) localeBefore_ = QLocale();
    localeOwner() = this;
    applyAppLocale(chosen);
    setLocale(chosen);
    // The windows made before the language was chosen (the host's window that
    // this view goes into) would hand the old one to what opens over them:
    // the media viewer, the snacks laid over the whole window.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != this && top->locale() != chosen) top->setLocale(chosen);
}

void VantorChatApp::look() {
    if (!container_) return;
    const AppSettings settings = container_->read(rootSettingsProvider);
    const QDateTime now = container_->read(clockProvider)->now();
    const QLocale before = locale();
    speak(settings);
    themeMode_ = themeModeOf(settings, now);
    const bool dark = themeMode_ == ThemeMode::dark || (themeMode_ == ThemeMode::system && systemIsDark());
    dark_ = dark;
    // The interface scale enlarges the theme's text and measures.
    const Theme theme = scaledAppTheme(Theme::of(dark ? ThemeBrightness::dark : ThemeBrightness::light, platformIsDesktop),
                                       settings.interfaceScale, realDeviceRatio(this));
    setPalette(themePalette(theme));
    setProperty("darkTheme", dark);
    const bool first = !themeMotion_;
    if (first) themeMotion_ = std::make_unique<AppThemeMotion>(container_->read(animationTickerProvider));
    themeMotion_->moveTo(theme, !first);
    if (wallpapers_) wallpapers_->setSettings(settings, dark);
    if (desktopHost_) {
        desktopHost_->setDark(dark);
        if (locale() != before) desktopHost_->refresh();
    }
    if (notificationsHost_ && locale() != before) notificationsHost_->refresh();
}

} // namespace tolm
