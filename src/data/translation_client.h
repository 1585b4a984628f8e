#pragma once
// Client of the service's translation route (/api/v1 on the chat host). Only
// its lifetime exists so far.

#include "data/service_auth.h"

namespace tolm {

class TranslationClient final : public ServiceClient {
public:
    using ServiceClient::ServiceClient;
};

} // namespace tolm
