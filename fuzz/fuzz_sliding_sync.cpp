// Any bytes as a sliding sync answer: the reader gives an answer or a
// malformed-answer error, never a crash; what it reads has room ids that
// are room ids and a position that fits an address, and its events can be used.
#include "matrix_client/event.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/sliding_sync.h"
#include "matrix_client/sync_update.h"

#include <QLoggingCategory>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Skipped rooms and events are logged; at fuzzing speed that is only noise.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QLoggingCategory::setFilterRules(QStringLiteral("tolm.sync.warning=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tolm::mx::SlidingAnswer answer;
    try {
        answer = tolm::mx::readSlidingAnswer(text, QStringLiteral("@me:x"));
    } catch (const tolm::mx::MatrixException&) {
        return 0;
    }
    if (answer.pos.isEmpty() || answer.pos.toUtf8().size() > qsizetype(tolm::mx::kMaxSyncPosition)) std::abort();
    if (answer.listCount && *answer.listCount < 0) std::abort();
    const auto& update = *answer.update;
    if (!update.sliding || update.nextBatch != answer.pos) std::abort();
    for (const auto* list : {&update.join, &update.invite, &update.leave})
        for (const auto& room : *list) {
            if (!tolm::mx::isRoomId(room.roomId.toStdString())) std::abort();
            for (const auto* events : {&room.state, &room.timeline, &room.ephemeral, &room.accountData})
                for (const auto& e : *events) {
                    (void)e->content();
                    (void)e->shownContent();
                }
        }
    for (const auto& e : update.accountData) (void)e->content();
    return 0;
}
