#include "platform/autostart.h"

namespace tolm {

const Provider<std::shared_ptr<Autostart>> autostartProvider(
    QStringLiteral("autostartProvider"), [](Ref&) -> std::shared_ptr<Autostart> { return std::make_shared<NoAutostart>(); });

} // namespace tolm
