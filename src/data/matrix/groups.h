#pragma once
// The groups part of the chat service: the room-level operations every kind
// of chat shares. Only the memory report and trimming are built; the others
// keep their not-built defaults. (Muting is answered by the push part.)

#include "data/matrix/part.h"
#include "data/not_built.h"

namespace tolm::matrix_service {

class Groups final : public Part, public NotBuiltGroup {
public:
    using Part::Part;

    // The rooms the client knows, those fully loaded, the member events they
    // hold and the service's open timelines.
    ServiceMemory memory() const override;
    // Releases every room that no watcher holds, at once.
    QCoro::Task<void> trimMemory() override;
};

} // namespace tolm::matrix_service
