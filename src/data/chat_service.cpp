#include "data/chat_service.h"

namespace tolm {

SendQueueStallHook& sendQueueStallHook() {
    static SendQueueStallHook hook;
    return hook;
}

} // namespace tolm
