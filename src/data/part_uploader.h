#pragma once
// Client of the resumable part-upload service (/api/upload/v1 on the chat host).
// Only its lifetime exists so far.

#include "data/service_auth.h"

#include <utility>

namespace tolm {

class PartUploader {
public:
    explicit PartUploader(AccessTokenSource token) : token_(std::move(token)) {}

private:
    AccessTokenSource token_;
};

} // namespace tolm
