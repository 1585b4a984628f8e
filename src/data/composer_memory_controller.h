#pragma once
// The composer memory of this device: starts as the store's and is saved
// after every change, without waiting for the write.

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/composer_memory.h"

namespace tolm {

class ComposerStore;

class ComposerMemoryController {
public:
    explicit ComposerMemoryController(ComposerStore& store);

    const ComposerMemory& memory() const { return *memory_.value(); }
    Feed<ComposerMemory>& changes() { return memory_; }

    void useEmoji(const QString& emoji);
    void useCustomEmoji(const RecentCustomEmoji& emoji);
    void useReaction(const QString& reaction);
    void setSkinTone(const QString& base, const QString& toned);
    void setKeyboardHeight(bool landscape, double height);
    void setTab(ComposerTab tab);

private:
    void set(ComposerMemory memory);

    ComposerStore& store_;
    Feed<ComposerMemory> memory_;
    TaskScope tasks_;
};

} // namespace tolm
