// Any bytes as a sync answer and as one stored event: the reader gives an
// update or a malformed-answer error, an event or none, never a crash; what
// it reads can be used.
#include "matrix_client/event.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/sync_update.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void use(const tolm::mx::EventPtr& e) {
    (void)e->content();
    (void)e->localId();
    (void)e->redacts();
    (void)e->shownContent();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (auto e = tolm::mx::Event::fromText(text, QStringLiteral("!r:x"))) use(e);
    try {
        auto update = tolm::mx::SyncUpdate::fromText(text);
        for (const auto* list : {&update->join, &update->invite, &update->leave})
            for (const auto& room : *list)
                for (const auto* events : {&room.state, &room.timeline, &room.ephemeral, &room.accountData})
                    for (const auto& e : *events) use(e);
        for (const auto& e : update->accountData) use(e);
    } catch (const tolm::mx::MatrixException&) {
    }
    return 0;
}
