#include "platform/desktop_runner.h"

#include "platform/app_links.h"
#include "platform/dock_badge.h"
#include "platform/platform_plugins.h"
#include "platform/qt_window_manager.h"
#include "platform/tray_facility.h"
#include "platform/window_channel.h"

#include <QApplication>
#include <QWidget>

namespace tolm {

QStringList entryArguments(int argc, const char* const* argv) {
    QStringList out;
    for (int i = 1; i < argc; ++i) out << QString::fromLocal8Bit(argv[i]);
    return out;
}

DesktopRunner::DesktopRunner(QStringList arguments, std::shared_ptr<DockBadge> dockBadge)
    : arguments_(std::move(arguments)), window_(new QWidget),
      dockBadge_(dockBadge ? std::move(dockBadge)
                           : std::make_shared<LauncherEntryDockBadge>(
                                 QString::fromLatin1(kDesktopFileId) + QStringLiteral(".desktop"))),
      windowManager_(std::make_shared<QtWindowManager>(window_.data(), dockBadge_)),
      appLinks_(std::make_shared<QueuedAppLinks>()), plugins_(std::make_unique<PlatformPlugins>()) {
    window_->setWindowTitle(QStringLiteral("Tolm by Vantor"));
    window_->resize(800, 600);

    QPointer<QWidget> window = window_;
    channel_ = std::make_unique<WindowChannel>(WindowChannel::Actions{
        [badge = dockBadge_](const QString& label) { badge->setLabel(label); },
        [window] {
            if (window) QApplication::alert(window, 0);
        },
    });

    for (const auto& link : appLinksIn(arguments_)) appLinks_->deliver(link);
    registerPlatformPlugins(*plugins_, DesktopFacilities{
                                           .appLinks = appLinks_,
                                           .displays = std::make_shared<QtDisplays>(),
                                           .tray = std::make_shared<QtTrayFacility>(),
                                           .windowManager = windowManager_,
                                       });
    host_ = Host{window_.data(), channel_.get(), plugins_.get()};
}

DesktopRunner::~DesktopRunner() {
    running_.reset();
    delete window_.data();
}

MethodChannel& DesktopRunner::windowChannel() { return *channel_; }

void DesktopRunner::start(AppEntry entry) { running_.emplace(run(std::move(entry))); }

QCoro::Task<void> DesktopRunner::run(AppEntry entry) {
    QString failure;
    try {
        co_await entry(arguments_, host_);
        co_return;
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    qCritical().noquote() << "Tolm: start-up failed:" << failure;
    if (exit_) exit_(1);
    else QCoreApplication::exit(1);
}

void DesktopRunner::receiveHandOver(const QStringList& arguments) {
    for (const auto& link : appLinksIn(arguments)) appLinks_->deliver(link);
    if (!arguments.contains(QStringLiteral("--autostart"))) reopen();
}

void DesktopRunner::reopen() {
    if (!window_ || window_->isVisible()) return;
    windowManager_->show();
}

void DesktopRunner::terminate() { dockBadge_->setLabel(QString()); }

} // namespace tolm
