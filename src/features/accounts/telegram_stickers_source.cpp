/*
 * Reads the shelf and imports packs through the chat service. Both coroutines work on copies of
 * the member references, so after their first wait they no longer touch the source.
 */
#include "features/accounts/telegram_stickers_source.h"

#include "base/completion.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/ops/sticker_catalog_ops.h"
#include "data/ops/sticker_ops.h"

#include <algorithm>
#include <variant>

namespace tolm {

namespace {

// Waits for the delay on the given clock. The callback completes its own copy of fired, and timer
// is a local so that its handle lives until the wait is over.
QCoro::Task<void> after(std::shared_ptr<Clock> clock, std::chrono::milliseconds delay) {
    Completion<void> fired;
    auto timer = clock->startTimer(delay, [fired]() mutable { fired.complete(); });
    auto waiting = fired.wait();
    co_await std::move(waiting);
}

} // namespace

ServiceStickerSource::ServiceStickerSource(GroupRef<StickerOps> stickers, GroupRef<StickerCatalogOps> catalogs,
                                           std::shared_ptr<Clock> clock)
    : stickers_(std::move(stickers)), catalogs_(std::move(catalogs)), clock_(std::move(clock)) {}

QCoro::Task<std::vector<QString>> ServiceStickerSource::packNames() {
    auto stickers = stickers_;  // kept in the frame: the call may outlast the source
    auto reading = stickers->stickerShelf();
    const StickerShelf shelf = co_await std::move(reading);
    co_return shelf.installed;
}

QCoro::Task<void> ServiceStickerSource::add(QString name) {
    auto stickers = stickers_;
    auto catalogs = catalogs_;
    auto clock = clock_;
    auto adding = catalogs->addStickerPack(name);
    StickerPackState state = co_await std::move(adding);
    // A pack that is ready at once skips the loop. Otherwise each round pauses before asking, so
    // 80 rounds of 1.5 s give the server about 120 s, plus the time of the calls, before the
    // exception.
    for (int polls = 0; std::holds_alternative<StickerPackImporting>(state); ++polls) {
        if (polls == kMaxPolls)
            throw ChatException(ChatError::network, QStringLiteral("stickers: the import did not end"));
        auto pause = after(clock, kPoll);
        co_await std::move(pause);
        auto asking = catalogs->stickerPack(name);
        state = co_await std::move(asking);
    }
    const QString packName = std::get<StickerPackReady>(state).pack.name.isEmpty()
                                 ? name
                                 : std::get<StickerPackReady>(state).pack.name;
    // Read only now because saving replaces the shelf as a whole: a copy from before the import
    // could undo changes made during it.
    auto reading = stickers->stickerShelf();
    StickerShelf shelf = co_await std::move(reading);
    // Takes out an older entry in any letter case, so the pack moves instead of appearing twice:
    // adding "cats" to [dogs, Cats, birds] gives [cats, dogs, birds].
    std::erase_if(shelf.installed, [&](const QString& n) { return n.toLower() == packName.toLower(); });
    shelf.installed.insert(shelf.installed.begin(), packName);
    auto saving = stickers->saveStickerShelf(std::move(shelf));
    co_await std::move(saving);
}

} // namespace tolm
