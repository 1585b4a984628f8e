#pragma once
// A test's own service object handed where a shared one is taken: the test
// keeps it alive, the holder only borrows it.

#include "data/chat_service_core.h"

#include <memory>

namespace tolm::test {

inline std::shared_ptr<ChatService> borrowed(ChatService& service) {
    return std::shared_ptr<ChatService>(std::shared_ptr<void>(), &service);
}

} // namespace tolm::test
