#pragma once
// Client of the Instagram bridge's provisioning API (/api/instagram/v3 on the chat
// host). Only its lifetime exists so far.

#include "data/service_auth.h"

namespace tolm {

class InstagramBridgeClient final : public BridgeClient {
public:
    using BridgeClient::BridgeClient;
};

} // namespace tolm
