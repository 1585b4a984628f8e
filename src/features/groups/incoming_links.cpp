#include "features/groups/incoming_links.h"

namespace tolm {

const Provider<std::shared_ptr<IncomingLinks>> incomingLinksProvider(
    QStringLiteral("incomingLinksProvider"),
    [](Ref&) -> std::shared_ptr<IncomingLinks> { return std::make_shared<NoIncomingLinks>(); });

} // namespace tolm
