#pragma once
// The root view inside the registry's root scope. Once placed under the
// scope it builds the app shell around the auth gate and follows the
// language setting, the theme mode and the night schedule.

#include "app/root_view.h"
#include "base/feed.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace tolm {

class AppThemeMotion;
class AuthGate;
class BridgeController;
class MemoryHost;
class ProviderContainer;

class VantorChatApp : public QWidget {
    Q_OBJECT
public:
    explicit VantorChatApp(QWidget* parent = nullptr);
    ~VantorChatApp() override;

    // None until the view sits under a provider scope.
    AuthGate* gate() const { return gate_; }
    ThemeMode themeMode() const { return themeMode_; }
    bool darkTheme() const { return dark_; }
    // Keeps the caches in step with power saving and memory pressure while
    // the view lives; none until it sits under a provider scope.
    MemoryHost* memoryHost() const { return memoryHost_.get(); }

protected:
    bool event(QEvent* event) override;

private:
    void bind(ProviderContainer& container);
    void bindMemory(ProviderContainer& container);
    void look();

    ProviderContainer* container_ = nullptr;
    AuthGate* gate_ = nullptr;
    ThemeMode themeMode_ = ThemeMode::system;
    bool dark_ = false;
    // The app theme follows the mode; a change after the first look blends.
    std::unique_ptr<AppThemeMotion> themeMotion_;
    // What the memory host borrows, kept for its life.
    std::vector<std::shared_ptr<void>> held_;
    std::unique_ptr<MemoryHost> memoryHost_;
    // The bridges' status controllers, kept made for the screens that read them.
    std::vector<std::shared_ptr<BridgeController>> bridges_;
    std::vector<Subscription> subscriptions_;
};

} // namespace tolm
