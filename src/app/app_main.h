#pragma once
// The app library's entry (appMain, declared in base/host.h) and the
// process-wide values it sets.

#include "app/composition_root.h"
#include "base/host.h"
#include "data/preferences.h"

#include <QCoroTask>
#include <QStringList>

#include <functional>
#include <memory>

namespace tolm {

class DesktopWindow;
class ErrorLog;
class RunWatch;

// What appMain uses of the platform; tests put fakes in.
struct AppMainOptions {
    PreferenceSource preferences = defaultPreferences();
    std::function<QCoro::Task<std::shared_ptr<RunWatch>>(QString supportFolder)> startRunWatch;
    ChatBackEndFactory chatBackEnd;  // empty: the composition root's own
};

// appMain with the given options: opens and installs the error log, starts
// the window and the run watch, puts the composition root's view into the
// host's window and shows the window after it unless it starts hidden.
QCoro::Task<void> runApp(QStringList arguments, Host host, AppMainOptions options);

// The process's error log: a log without a file until appMain opened it.
std::shared_ptr<ErrorLog> processErrorLog();
// The desktop window appMain started, none before.
std::shared_ptr<DesktopWindow> processDesktopWindow();

// The log on "errors.log" in the application-support folder, or one without a
// file when there is no such folder. Never fails.
QCoro::Task<std::shared_ptr<ErrorLog>> openErrorLog();

} // namespace tolm
