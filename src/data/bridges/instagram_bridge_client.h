#pragma once
// Client of the Instagram bridge's provisioning API (/api/instagram/v3 on the chat
// host). Only its lifetime exists so far.

#include "data/service_auth.h"

#include <utility>

namespace tolm {

class InstagramBridgeClient {
public:
    InstagramBridgeClient(AccessTokenSource token, UserIdSource userId)
        : token_(std::move(token)), userId_(std::move(userId)) {}
    // Ends the client's HTTP connections; later requests are refused.
    void close() { closed_ = true; }
    bool isClosed() const { return closed_; }

private:
    AccessTokenSource token_;
    bool closed_ = false;
    UserIdSource userId_;
};

} // namespace tolm
