#pragma once
// Client of the WhatsApp bridge's provisioning API (/api/whatsapp/v3 on the chat
// host). Only its lifetime exists so far.

#include "data/service_auth.h"

namespace tolm {

class WhatsAppBridgeClient final : public BridgeClient {
public:
    using BridgeClient::BridgeClient;
};

} // namespace tolm
