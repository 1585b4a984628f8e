#include "app/auth_gate.h"

#include "app/root_view.h"
#include "data/chat_service_core.h"
#include "data/matrix/matrix_chat_service.h"
#include "data/ops/session_ops.h"
#include "data/providers.h"
#include "features/connection/connection_providers.h"
#include "platform/network_monitor.h"
#include "features/auth/login_screen.h"
#include "widgets/chat_pane.h"
#include "features/desktop/desktop_home.h"
#include "features/desktop/desktop_pages.h"
#include "features/home/home_page.h"
#include "features/home/home_screen.h"
#include "features/player/system_media_host.h"
#include "features/settings/media_cache_keeper.h"
#include "features/share/share_host.h"
#include "features/telegram_manage/group_links.h"
#include "widgets/busy_ring.h"

#include <QEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tolm {

const Provider<HomeFactory> homeViewProvider(QStringLiteral("homeViewProvider"), [](Ref&) -> HomeFactory {
    return [](ProviderContainer& container, std::shared_ptr<ChatService> service, QWidget* parent) -> QWidget* {
        // Pages opened over the home stack on it and go with it.
        auto* root = new PageStack(parent);
        root->setObjectName(QStringLiteral("home-screen"));
        const bool desktop = container.read(desktopProvider);
        QWidget* home = desktop ? static_cast<QWidget*>(new DesktopHome(desktopHomeUsesOf(container, service), root))
                                : new HomeScreen(homeUsesOf(container, service), root);
        root->push(home, QStringLiteral("home"));
        // Content shared into the app reaches the phone home while it is shown.
        if (!desktop) new ShareHost(shareHostUses(container), home);
        // Group links handed to the app open over the signed-in home.
        new GroupLinkHost(groupLinkHostUses(container), home);
        return root;
    };
});

namespace {

QWidget* loadingPage(QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("auth-loading"));
    auto* layout = new QVBoxLayout(page);
    auto* spinner = new BusyRing(page);
    spinner->setObjectName(QStringLiteral("auth-spinner"));
    layout->addStretch(1);
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return page;
}

} // namespace

AuthGate::AuthGate(ProviderContainer& container, Uses uses, QWidget* parent)
    : QWidget(parent), container_(container), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("auth-gate"));
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    subscriptions_.push_back(container_.listen(
        loggedInProvider,
        std::function<void(const AsyncValue<bool>&)>([this](const AsyncValue<bool>& state) {
            if (state.isLoading()) show(Page::loading);
            else if (state.hasError() || !state.value().value_or(false)) show(Page::login);
            else show(Page::home);
        }),
        true));
    // The device's network reaches the connection monitor through the service.
    subscriptions_.push_back(container_.listen(
        networkMonitorProvider,
        std::function<void(const std::shared_ptr<NetworkMonitor>&)>([this](const std::shared_ptr<NetworkMonitor>& m) {
            watchNetwork(m);
        }),
        true));
    // The media cache keeper trims the cache for as long as the gate lives.
    subscriptions_.push_back(container_.listen(
        mediaCacheKeeperProvider,
        std::function<void(const std::shared_ptr<MediaCacheKeeper>&)>([](const std::shared_ptr<MediaCacheKeeper>&) {}),
        true));
    // The system media controls follow the one playback for the gate's
    // whole life, signed in or not, and sign-out stops it.
    new SystemMediaHost(systemMediaHostUses(container_), this);
    tellLanguage();
}

void AuthGate::watchNetwork(const std::shared_ptr<NetworkMonitor>& monitor) {
    network_.cancel();
    if (!monitor) return;
    std::weak_ptr<ChatService> service = uses_.service;
    network_ = monitor->availability([service](bool available) {
        if (auto s = service.lock()) s->session().setNetworkAvailable(available);
    });
}

void AuthGate::tellLanguage() {
    if (auto* matrix = dynamic_cast<MatrixChatService*>(uses_.service.get()))
        matrix->setLanguage(languageCodeOf(locale().name()));
}

void AuthGate::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) tellLanguage();
    QWidget::changeEvent(event);
}

AuthGate::~AuthGate() {
    network_.cancel();
    subscriptions_.clear();
}

void AuthGate::show(Page page) {
    if (shown_ && page == page_) return;
    QWidget* next = nullptr;
    switch (page) {
    case Page::loading: next = loadingPage(this); break;
    case Page::login:
        next = new LoginScreen(LoginScreen::Uses{groupRef(uses_.service, &ChatService::session), container_.read(googleSignInProvider)}, this);
        break;
    case Page::home: next = container_.read(homeViewProvider)(container_, uses_.service, this); break;
    }
    stack_->addWidget(next);
    stack_->setCurrentWidget(next);
    // The old page goes with every page opened on it.
    if (current_) {
        // It may be on the call stack (a login finishing inside its click).
        stack_->removeWidget(current_);
        current_->hide();
        current_->deleteLater();
    }
    current_ = next;
    page_ = page;
    shown_ = true;
}

} // namespace tolm
