#pragma once
// Client of the Telegram bridge's provisioning API (/api/telegram/v3 on the chat
// host). Only its lifetime exists so far.

#include "data/service_auth.h"

namespace tolm {

class TelegramBridgeClient final : public BridgeClient {
public:
    using BridgeClient::BridgeClient;
};

} // namespace tolm
