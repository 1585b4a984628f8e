#pragma once
// Client of the service's admin API (/api/v1 on the chat host). Only its lifetime
// exists so far.

#include "data/service_auth.h"

namespace tolm {

class AdminClient final : public ServiceClient {
public:
    using ServiceClient::ServiceClient;
};

} // namespace tolm
