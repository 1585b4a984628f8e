#pragma once
// Own-group join links opened from outside. Until the group-link screen
// exists the slot holds links over an empty stream.

#include "base/registry/registry.h"

#include <memory>

namespace tolm {

class IncomingLinks {
public:
    virtual ~IncomingLinks() = default;
};

// Links over an empty stream: nothing ever arrives.
class NoIncomingLinks final : public IncomingLinks {};

extern const Provider<std::shared_ptr<IncomingLinks>> incomingLinksProvider;

} // namespace tolm
