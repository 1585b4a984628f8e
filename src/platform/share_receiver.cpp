/*
 * Binds the provider to one NoShareReceiver, made on first use and shared by every later read.
 */
#include "platform/share_receiver.h"

namespace tolm {

const Provider<std::shared_ptr<ShareReceiver>> shareReceiverProvider(
    QStringLiteral("shareReceiverProvider"), [](Ref&) -> std::shared_ptr<ShareReceiver> {
        static const std::shared_ptr<ShareReceiver> none = std::make_shared<NoShareReceiver>();
        return none;
    });

} // namespace tolm
