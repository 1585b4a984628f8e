/*
 * Holds the open flag of the call screen and reports its changes until the provider disposes it.
 */
#include "features/calls/call_screen_open.h"

#include <memory>

namespace tolm {

void CallScreenOpen::set(bool value) {
    if (disposed_ || value == state()) return;
    // The state changes before the event goes out, so a listener that reads open() sees the new
    // value.
    setState(value);
    changes_.emit(value);
}

const NotifierProvider<CallScreenOpen> callScreenOpenProvider(
    QStringLiteral("callScreenOpenProvider"), [](Ref& ref) {
        auto open = std::make_shared<CallScreenOpen>();
        ref.onDispose([weak = std::weak_ptr<CallScreenOpen>(open)] {
            if (auto held = weak.lock()) held->dispose();
        });
        return open;
    });

} // namespace tolm
