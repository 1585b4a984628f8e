/*
 * Keeps a set of (pack, id) pairs read from a StickerSource, so that whether a sticker is a
 * favourite can be answered without waiting. refresh() replaces the whole set and emits changed();
 * change() leaves the set alone and hands setFavoriteSticker() a callback that reads it again. The
 * coroutines run in tasks_, which the destructor cancels.
 */
#include "features/stickers/sticker_favorites.h"

#include "data/chat_exception.h"
#include "features/stickers/sticker_preview.h"
#include "features/stickers/sticker_source.h"
#include "widgets/snack_bar.h"

namespace tolm {

StickerMessageFavorites::StickerMessageFavorites(std::shared_ptr<StickerSource> source, QWidget* snackHost)
    : QObject(snackHost), source_(std::move(source)), snackHost_(snackHost) {
    refresh();
}

StickerMessageFavorites::~StickerMessageFavorites() { tasks_.cancel(); }

std::optional<bool> StickerMessageFavorites::isFavorite(const std::optional<StickerRef>& ref) const {
    // Not yet read and read but empty differ: the first gives nullopt, the second false.
    if (!ref || ref->pack.isEmpty() || !favorites_) return std::nullopt;
    return favorites_->count({ref->pack, ref->id}) > 0;
}

void StickerMessageFavorites::refresh() { tasks_.spawn(read()); }

QCoro::Task<void> StickerMessageFavorites::read() {
    try {
        auto reading = source_->favorites();
        const std::vector<Sticker> favorites = co_await tasks_.run(std::move(reading));
        std::set<std::pair<QString, QString>> refs;
        for (const auto& s : favorites) refs.insert({s.pack, s.id});
        // Replaced only after a complete read, so a failed one leaves the earlier set in force.
        favorites_ = std::move(refs);
        Q_EMIT changed();
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException&) {
        // Unknown: the menu offers neither entry.
    }
}

void StickerMessageFavorites::change(StickerRef ref, bool add) { tasks_.spawn(apply(std::move(ref), add)); }

QCoro::Task<void> StickerMessageFavorites::apply(StickerRef ref, bool add) {
    // Pack and id are enough for a removal; adding swaps in the full sticker, and ends quietly if
    // none is found.
    Sticker sticker;
    sticker.pack = ref.pack;
    sticker.id = ref.id;
    if (add) {
        try {
            auto finding = stickerOfRef(source_, ref);
            auto found = co_await tasks_.run(std::move(finding));
            if (!found) co_return;
            sticker = *found;
        } catch (const TaskCancelled&) {
            throw;
        } catch (const ChatException& e) {
            if (snackHost_) showChatError(snackHost_, e.error());
            co_return;
        }
    }
    auto changing = setFavoriteSticker(source_, sticker, add, snackHost_, [this] { refresh(); });
    co_await tasks_.run(std::move(changing));
}

} // namespace tolm
