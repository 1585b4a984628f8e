#pragma once
// Client of the service's sticker and GIF configuration routes (/api/v1 on the
// chat host). Only its lifetime exists so far.

#include "data/service_auth.h"

#include <utility>

namespace tolm {

class StickersClient {
public:
    explicit StickersClient(AccessTokenSource token) : token_(std::move(token)) {}
    // Ends the client's HTTP connections; later requests are refused.
    void close() { closed_ = true; }
    bool isClosed() const { return closed_; }

private:
    AccessTokenSource token_;
    bool closed_ = false;
};

} // namespace tolm
