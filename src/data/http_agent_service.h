#pragma once
// Client of the assistant's API (/api/agent/v1 on the chat host) with its
// event stream. Only its lifetime exists so far.

#include "data/service_auth.h"

#include <utility>

namespace tolm {

class HttpAgentService {
public:
    explicit HttpAgentService(AccessTokenSource token) : token_(std::move(token)) {}

private:
    AccessTokenSource token_;
};

} // namespace tolm
