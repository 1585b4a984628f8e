#pragma once
// The slot of the per-chat alert store (preference key "chat_alerts"); until
// the chat alerts exist it holds an in-memory store without entries.

#include "base/registry/registry.h"

#include <memory>

namespace tolm {

class ChatAlertStore {
public:
    virtual ~ChatAlertStore() = default;
};

class MemoryChatAlertStore final : public ChatAlertStore {};

extern const Provider<std::shared_ptr<ChatAlertStore>> chatAlertStoreProvider;

} // namespace tolm
