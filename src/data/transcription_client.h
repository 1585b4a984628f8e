#pragma once
// Client of the service's transcription route (/api/v1 on the chat host). Only
// its lifetime exists so far.

#include "data/service_auth.h"

#include <utility>

namespace tolm {

class TranscriptionClient {
public:
    explicit TranscriptionClient(AccessTokenSource token) : token_(std::move(token)) {}

private:
    AccessTokenSource token_;
};

} // namespace tolm
