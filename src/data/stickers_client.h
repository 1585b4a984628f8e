#pragma once
// Client of the service's sticker and GIF configuration routes (/api/v1 on the
// chat host). Only its lifetime exists so far.

#include "data/service_auth.h"

namespace tolm {

class StickersClient final : public ServiceClient {
public:
    using ServiceClient::ServiceClient;
};

} // namespace tolm
