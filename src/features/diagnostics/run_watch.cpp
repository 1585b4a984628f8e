#include "features/diagnostics/run_watch.h"

#include "platform/error_log.h"

namespace tolm {

QCoro::Task<std::shared_ptr<RunWatch>> startRunWatch(QString) { co_return std::shared_ptr<RunWatch>(); }

const Provider<std::shared_ptr<ErrorLog>> errorLogProvider(
    QStringLiteral("errorLogProvider"), [](Ref&) { return std::make_shared<ErrorLog>(std::nullopt); });

const Provider<std::shared_ptr<RunWatch>> runWatchProvider(QStringLiteral("runWatchProvider"),
                                                           [](Ref&) { return std::shared_ptr<RunWatch>(); });

} // namespace tolm
