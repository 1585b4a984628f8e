#pragma once
// The root view's home: a spinner while the login state loads, the login
// screen when signed out (or when the login state fails), the home when
// signed in. Signing out drops the home with every page opened on it. It
// passes the device's network availability and the interface language on to
// the chat service. It mirrors the playback to the system media controls for
// its whole life and, around the phone home, takes content shared into the app.
// Element keys: "auth-gate", "auth-loading" (the spinner page),
// "login-screen", "home-screen".

#include "base/feed.h"
#include "base/registry/registry.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QStackedLayout;

namespace tolm {

class ChatService;
class NetworkMonitor;

// Makes the signed-in home over the signed-in account's chat service.
using HomeFactory =
    std::function<QWidget*(ProviderContainer& container, std::shared_ptr<ChatService> service, QWidget* parent)>;
// The home the gate shows when signed in: the desktop home, or the phone
// home where desktopProvider is false, at the bottom of the home's page stack.
extern const Provider<HomeFactory> homeViewProvider;

class AuthGate : public QWidget {
    Q_OBJECT
public:
    enum class Page { loading, login, home };

    // What the gate is given by the app (a test's fakes).
    struct Uses {
        // The chat service the login state comes from; none: nobody can
        // sign in (the gate stays on the login page).
        std::shared_ptr<ChatService> service;
    };

    AuthGate(ProviderContainer& container, Uses uses, QWidget* parent = nullptr);
    ~AuthGate() override;

    Page page() const { return page_; }
    QWidget* current() const { return current_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void show(Page page);
    void watchNetwork(const std::shared_ptr<NetworkMonitor>& monitor);
    // The service writes the interface language into what it sends the agent.
    void tellLanguage();

    ProviderContainer& container_;
    Uses uses_;
    QStackedLayout* stack_ = nullptr;
    QWidget* current_ = nullptr;
    Page page_ = Page::loading;
    bool shown_ = false;
    std::vector<Subscription> subscriptions_;
    Subscription network_;
};

} // namespace tolm
