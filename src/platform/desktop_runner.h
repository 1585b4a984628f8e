#pragma once
// The host program's logic: the main window (hidden until the app shows
// it), the window channel, the platform facilities and the app's entry. The
// program's main only wires this to the process.

#include "base/host.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class DockBadge;
class QtWindowManager;
class QueuedAppLinks;
class WindowChannel;

// The process's command-line arguments without the program path.
QStringList entryArguments(int argc, const char* const* argv);

using AppEntry = std::function<QCoro::Task<void>(QStringList arguments, Host host)>;

class DesktopRunner {
public:
    // The desktop entry's id, for launchers that show the unread badge.
    static constexpr const char* kDesktopFileId = "com.vantor.chat";

    // dockBadge: where badge labels go (the session bus launcher entry when none).
    explicit DesktopRunner(QStringList arguments, std::shared_ptr<DockBadge> dockBadge = nullptr);
    ~DesktopRunner();
    DesktopRunner(const DesktopRunner&) = delete;
    DesktopRunner& operator=(const DesktopRunner&) = delete;

    // Runs the app's entry with the arguments and the host. When the entry
    // fails, the failure is logged and the application exits with code 1, so
    // no invisible instance is left behind.
    void start(AppEntry entry);
    // How the application is ended after a failed entry (QCoreApplication::exit by default).
    void setExit(std::function<void(int code)> exit) { exit_ = std::move(exit); }

    // Arguments handed over by a later start: its app links go to the app;
    // unless it was an automatic start, a hidden window comes back.
    void receiveHandOver(const QStringList& arguments);
    // Brings the hidden main window back to the front; a visible one is left alone.
    void reopen();
    // The application is about to end: the unread badge goes.
    void terminate();

    QWidget* window() const { return window_; }
    const Host& host() const { return host_; }
    MethodChannel& windowChannel();
    PlatformPlugins& plugins() { return *plugins_; }
    QueuedAppLinks& appLinks() { return *appLinks_; }
    DockBadge& dockBadge() { return *dockBadge_; }
    const QStringList& arguments() const { return arguments_; }

private:
    QCoro::Task<void> run(AppEntry entry);

    QStringList arguments_;
    QPointer<QWidget> window_;
    std::shared_ptr<DockBadge> dockBadge_;
    std::shared_ptr<QtWindowManager> windowManager_;
    std::shared_ptr<QueuedAppLinks> appLinks_;
    std::unique_ptr<WindowChannel> channel_;
    std::unique_ptr<PlatformPlugins> plugins_;
    Host host_;
    std::optional<QCoro::Task<void>> running_;
    std::function<void(int)> exit_;
};

} // namespace tolm
