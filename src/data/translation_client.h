#pragma once
// Client of the service's translation route (/api/v1 on the chat host). Only
// its lifetime exists so far.

#include "data/service_auth.h"

#include <utility>

namespace tolm {

class TranslationClient {
public:
    explicit TranslationClient(AccessTokenSource token) : token_(std::move(token)) {}

private:
    AccessTokenSource token_;
};

} // namespace tolm
