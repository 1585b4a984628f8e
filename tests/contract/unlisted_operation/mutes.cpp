// A part that answers an operation its group's listing does not hold, and a
// screen that calls it: neither compiles, as the group's interface is made
// from the listing alone.

#include "data/chat_service_core.h"
#include "data/ops/mute_ops.h"

#include <chrono>

namespace tolm {

class Mutes final : public MuteOps {
public:
    QCoro::Task<void> setMuted(QString chatId, bool muted) override;
    QCoro::Task<void> muteFor(QString chatId, std::chrono::milliseconds duration) override;
    QCoro::Task<void> muteForever(QString chatId) override;
};

QCoro::Task<void> muteFromAScreen(ChatService& service, QString chatId) {
    co_await service.mutes().muteForever(chatId);
}

} // namespace tolm
