#pragma once
// Turning a verified download into an installed release. The phone installer
// is the registry's default (it opens the package with the system); the Linux
// desktop build keeps the package and lets the update card open it or its
// folder; the macOS installer's script and arguments are kept as tested code
// run through a program runner.

#include "base/registry/registry.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class Clock;
class FileOpener;

class UpdateInstaller {
public:
    virtual ~UpdateInstaller() = default;
    // Whether the app may install packages now.
    virtual QCoro::Task<bool> canInstall() { co_return true; }
    // Asks the system to let the app install packages.
    virtual QCoro::Task<bool> allowInstall() { co_return true; }
    virtual QCoro::Task<bool> installsQuietly() { co_return false; }
    // Whether the installer still needs the file once install has answered.
    virtual bool keepsDownload() const { return false; }
    // True when the installer has taken over the file.
    virtual QCoro::Task<bool> install(QString path) = 0;
};

// Opens the package with the system.
class PhoneUpdateInstaller final : public UpdateInstaller {
public:
    explicit PhoneUpdateInstaller(std::shared_ptr<FileOpener> opener = nullptr);
    QCoro::Task<bool> install(QString path) override;

private:
    std::shared_ptr<FileOpener> opener_;
};

// The Linux desktop: the verified package stays where it was downloaded and
// the update card offers to open it or show it in its folder.
class DesktopUpdateInstaller final : public UpdateInstaller {
public:
    bool keepsDownload() const override { return true; }
    QCoro::Task<bool> install(QString path) override;
};

// Starts programs for the macOS installer (a fake one in tests).
class ProgramRunner {
public:
    virtual ~ProgramRunner() = default;
    // Starts program detached with arguments (never through a shell string).
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
    // Whether a file can be made in folder (the bundle's parent).
    virtual bool writable(const QString& folder, qint64 pid) = 0;
};

// The application bundle an executable runs from: the path up to ".app" of
// the last ".app/Contents/MacOS/"; none at the very start, from a mounted
// image ("/Volumes/") or a translocated copy ("/AppTranslocation/").
std::optional<QString> macBundleOf(const QString& executable);
// The script that swaps the bundle in after the app has quit ($1 pid, $2
// image, $3 bundle); every path reaches it as a quoted positional argument.
QString macUpdateScript();
// "/bin/sh"'s arguments: "-c", the script, "tolm-update", pid, image, bundle.
QStringList macUpdateArguments(qint64 pid, const QString& image, const QString& bundle);

class MacUpdateInstaller final : public UpdateInstaller {
public:
    static constexpr std::chrono::milliseconds kQuitDelay{500};

    MacUpdateInstaller(std::function<void()> onQuit, std::shared_ptr<ProgramRunner> runner,
                       std::shared_ptr<FileOpener> opener, QString executable, qint64 pid, std::shared_ptr<Clock> clock);
    ~MacUpdateInstaller() override;

    bool keepsDownload() const override { return true; }
    QCoro::Task<bool> install(QString path) override;

private:
    std::function<void()> onQuit_;
    std::shared_ptr<ProgramRunner> runner_;
    std::shared_ptr<FileOpener> opener_;
    QString executable_;
    qint64 pid_;
    std::shared_ptr<Clock> clock_;
    std::vector<std::unique_ptr<class TimerHandle>> quits_;
};

extern const Provider<std::shared_ptr<UpdateInstaller>> updateInstallerProvider;

} // namespace tolm
