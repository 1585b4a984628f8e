/*
 * Publishes each new composer memory and then hands it to the store for saving. The use and set
 * methods derive a changed copy from memory() and pass it to set(); those for height and tab
 * return early when nothing changes, which spares a notification and a write.
 */
#include "data/composer_memory_controller.h"

#include "data/preference_stores.h"

namespace tolm {

// memory() dereferences the feed's value, so a first one has to be emitted here.
ComposerMemoryController::ComposerMemoryController(ComposerStore& store) : store_(store) {
    memory_.emit(store_.initial());
}

void ComposerMemoryController::set(ComposerMemory memory) {
    memory_.emit(memory);
    // A failed write reaches the uncaught-error handler; memory stays authoritative.
    tasks_.spawn(store_.save(std::move(memory)));
}

void ComposerMemoryController::useEmoji(const QString& emoji) { set(memory().usedEmoji(emoji)); }
void ComposerMemoryController::useCustomEmoji(const RecentCustomEmoji& emoji) { set(memory().usedCustomEmoji(emoji)); }
void ComposerMemoryController::useReaction(const QString& reaction) { set(memory().usedReaction(reaction)); }
void ComposerMemoryController::setSkinTone(const QString& base, const QString& toned) {
    set(memory().withSkinTone(base, toned));
}

void ComposerMemoryController::setKeyboardHeight(bool landscape, double height) {
    // An unknown height never equals a number, so the first one reported is stored.
    const auto& known = landscape ? memory().keyboardHeightLandscape : memory().keyboardHeight;
    if (known == height) return;
    set(memory().withKeyboardHeight(landscape, height));
}

void ComposerMemoryController::setTab(ComposerTab tab) {
    if (memory().tab == tab) return;
    set(memory().withTab(tab));
}

} // namespace tolm
