#pragma once
// Client of the service's directory API (/api/v1 on the chat host): user names,
// identities, people and own-group links. Only its lifetime exists so far.

#include "data/service_auth.h"

namespace tolm {

class DirectoryClient final : public ServiceClient {
public:
    using ServiceClient::ServiceClient;
};

} // namespace tolm
