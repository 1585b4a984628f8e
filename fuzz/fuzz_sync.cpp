// The whole sync path: any bytes as a server's sync answer, read and written
// into a store and the rooms loaded back from it. A malformed answer is
// refused; anything read is stored without a crash or a stack overflow, and
// what was stored loads again.
#include "matrix_client/matrix_error.h"
#include "matrix_client/store.h"
#include "matrix_client/sync_update.h"

#include <QLoggingCategory>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// Skipped rooms are logged; at fuzzing speed that is only noise.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QLoggingCategory::setFilterRules(QStringLiteral("tolm.sync.warning=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One store for the run: a fresh one per input would cost more than the input.
    static auto store = std::make_unique<tolm::mx::Store>(QStringLiteral(":memory:"));
    static const std::vector<QString> preview = {QStringLiteral("m.room.message")};
    static const std::vector<QString> important = {QStringLiteral("m.room.name"), QStringLiteral("m.room.create")};
    tolm::mx::SyncUpdatePtr update;
    try {
        update = tolm::mx::SyncUpdate::fromText(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const tolm::mx::MatrixException&) {
        return 0;
    }
    store->applySync(update, preview);
    const auto start = store->loadStart(QStringLiteral("@me:x"), important);
    for (const auto& room : start.rooms)
        for (const auto& e : room.timeline) (void)e->content();
    // Keep the store small across the run.
    store->clearAll();
    return 0;
}
