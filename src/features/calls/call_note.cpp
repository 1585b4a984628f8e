/*
 * Defines the provider; its default is an empty std::function, so callers test it first.
 */
#include "features/calls/call_note.h"

namespace tolm {

const Provider<CallBack> callBackProvider(QStringLiteral("callBackProvider"), [](Ref&) { return CallBack(); });

} // namespace tolm
