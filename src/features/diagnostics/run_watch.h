#pragma once
// The run journal's watch (heartbeat, freeze watchdog, clean-exit mark) and
// the diagnostics slots. The run journal itself comes with the diagnostics
// feature; until then startRunWatch starts nothing and answers none.

#include "base/registry/registry.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace tolm {

class ErrorLog;

class RunWatch {
public:
    virtual ~RunWatch() = default;
    // Once per run: stops the watch and writes the clean-exit mark.
    virtual QCoro::Task<void> ending() = 0;
};

// Starts the run journal in the folder "diagnostics" of supportFolder; none
// when it cannot start.
QCoro::Task<std::shared_ptr<RunWatch>> startRunWatch(QString supportFolder);

// The error log the diagnostics screen reads; a log without a file by default.
extern const Provider<std::shared_ptr<ErrorLog>> errorLogProvider;
// The run watch; none by default.
extern const Provider<std::shared_ptr<RunWatch>> runWatchProvider;

} // namespace tolm
