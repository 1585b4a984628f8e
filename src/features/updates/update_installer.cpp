/*
 * Turns a downloaded package into a started installation and answers with a bool whether that
 * worked. Two of the installers hand the file to an opener and turn its exceptions into false,
 * while the desktop one starts nothing. The macOS one derives its bundle from the executable's
 * path, launches a detached shell script and then quits the app, because the script waits for that
 * process to end before it swaps bundles. If any step before the quit fails, it falls back to
 * opening the image.
 */
#include "features/updates/update_installer.h"

#include "base/clock.h"
#include "features/media/media_slots.h"

#include <QFileInfo>

namespace tolm {

PhoneUpdateInstaller::PhoneUpdateInstaller(std::shared_ptr<FileOpener> opener) : opener_(std::move(opener)) {}

QCoro::Task<bool> PhoneUpdateInstaller::install(QString path) {
    if (!opener_) co_return false;
    try {
        // Both the call and the await sit inside the try, so an exception from either ends as
        // false.
        auto opening = opener_->open(path, QStringLiteral("application/vnd.android.package-archive"));
        const bool opened = co_await std::move(opening);
        co_return opened;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> DesktopUpdateInstaller::install(QString path) {
    // True means that the path still names a regular file; a package deleted since the download
    // gives false.
    co_return QFileInfo(path).isFile();
}

std::optional<QString> macBundleOf(const QString& executable) {
    static const QString marker = QStringLiteral(".app/Contents/MacOS/");
    // For "/Applications/T.app/Contents/MacOS/T" the marker is found at 15, and left(19) gives
    // "/Applications/T.app". Taking the last match picks the innermost of nested bundles.
    const qsizetype at = executable.lastIndexOf(marker);
    if (at <= 0) return std::nullopt;
    if (executable.contains(QStringLiteral("/AppTranslocation/")) || executable.startsWith(QStringLiteral("/Volumes/")))
        return std::nullopt;
    return executable.left(at + 4);
}

QString macUpdateScript() {
    // The new bundle is copied beside the old one, and its identifier and signature are checked
    // before the old one is moved, so a failure up to there leaves the installed app in place. The
    // old bundle is deleted after the new one has taken its name; otherwise it is moved back. The
    // wait for the pid lasts at most 100 rounds of 0.2 seconds, about 20 seconds.
    return QStringLiteral(R"SH(pid="$1"; image="$2"; bundle="$3"
new="$bundle.new"; old="$bundle.old"; mount="$bundle.mount"
i=0
while kill -0 "$pid" 2>/dev/null && [ "$i" -lt 100 ]; do sleep 0.2; i=$((i+1)); done
back() {
  hdiutil detach "$mount" -quiet -force 2>/dev/null
  rmdir "$mount" 2>/dev/null
  rm -rf "$new"
  if [ ! -d "$bundle" ] && [ -d "$old" ]; then mv "$old" "$bundle"; fi
  open "$bundle"
  exit 1
}
rm -rf "$new" "$old"
mkdir -p "$mount" || back
hdiutil attach "$image" -nobrowse -readonly -noautoopen -quiet -mountpoint "$mount" || back
app=""
for entry in "$mount"/*.app; do if [ -d "$entry" ]; then app="$entry"; break; fi; done
[ -n "$app" ] || back
ditto "$app" "$new" || back
hdiutil detach "$mount" -quiet -force
rmdir "$mount" 2>/dev/null
id=$(/usr/libexec/PlistBuddy -c "Print :CFBundleIdentifier" "$new/Contents/Info.plist" 2>/dev/null)
[ "$id" = "com.vantor.chat" ] || back
codesign --verify --deep --strict "$new" || back
xattr -dr com.apple.quarantine "$new" 2>/dev/null
mv "$bundle" "$old" || back
if mv "$new" "$bundle"; then rm -rf "$old"; else mv "$old" "$bundle"; fi
open "$bundle"
)SH");
}

QStringList macUpdateArguments(qint64 pid, const QString& image, const QString& bundle) {
    // After "-c" and the script, sh takes the next argument as $0, so "tolm-update" fills that
    // place and the pid arrives as $1.
    return {QStringLiteral("-c"), macUpdateScript(), QStringLiteral("tolm-update"), QString::number(pid), image, bundle};
}

MacUpdateInstaller::MacUpdateInstaller(std::function<void()> onQuit, std::shared_ptr<ProgramRunner> runner,
                                       std::shared_ptr<FileOpener> opener, QString executable, qint64 pid,
                                       std::shared_ptr<Clock> clock)
    : onQuit_(std::move(onQuit)), runner_(std::move(runner)), opener_(std::move(opener)),
      executable_(std::move(executable)), pid_(pid), clock_(clock ? std::move(clock) : SystemClock::shared()) {}

// Defined here because the header merely declares TimerHandle, and destroying the unique_ptrs in
// quits_ needs the complete type.
MacUpdateInstaller::~MacUpdateInstaller() = default;

QCoro::Task<bool> MacUpdateInstaller::install(QString path) {
    const auto bundle = macBundleOf(executable_);
    if (bundle && runner_) {
        // The parent folder is what must be writable, since the script creates and renames entries
        // beside the bundle.
        const QString parent = QFileInfo(*bundle).path();
        if (runner_->writable(parent, pid_) &&
            runner_->startDetached(QStringLiteral("/bin/sh"), macUpdateArguments(pid_, path, *bundle))) {
            // The callback is copied so that the timer's lambda does not need this installer. The
            // delay lets the answer reach the caller before the app quits.
            auto quit = onQuit_;
            quits_.push_back(clock_->startTimer(kQuitDelay, [quit] {
                if (quit) quit();
            }));
            co_return true;
        }
    }
    // The bundle cannot be replaced in place: open the image with the system.
    if (!opener_) co_return false;
    try {
        auto opening = opener_->open(path);
        const bool opened = co_await std::move(opening);
        co_return opened;
    } catch (...) {
        co_return false;
    }
}

const Provider<std::shared_ptr<UpdateInstaller>> updateInstallerProvider(
    QStringLiteral("updateInstallerProvider"),
    [](Ref&) -> std::shared_ptr<UpdateInstaller> { return std::make_shared<PhoneUpdateInstaller>(); });

} // namespace tolm
