#pragma once
// Client of the service's transcription route (/api/v1 on the chat host). Only
// its lifetime exists so far.

#include "data/service_auth.h"

namespace tolm {

class TranscriptionClient final : public ServiceClient {
public:
    using ServiceClient::ServiceClient;
};

} // namespace tolm
