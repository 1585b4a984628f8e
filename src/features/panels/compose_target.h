#pragma once
// Where the desktop emoji, sticker and GIF picks go: the open chat's composer
// and send operations. The conversation screen publishes its target while it
// is active; the third column and the desktop home read it.

#include "base/registry/registry.h"
#include "content/message_content.h"
#include "content/stickers.h"
#include "data/composer_memory.h"

#include <QString>

#include <functional>
#include <optional>

namespace tolm::panels {

// Which custom emoji a chat may take.
enum class CustomEmojiUse { all, telegram, none };

// A GIF picked in the GIF tab and the search text it was found with.
struct GifPick {
    WebGif gif;
    QString query;
    bool operator==(const GifPick&) const = default;
};

struct ComposeTarget {
    QString roomId;
    // What the four callbacks are bound to: two targets built by the same
    // screen carry the same operations.
    const void* owner = nullptr;
    std::function<void(const QString& emoji)> insertEmoji;
    std::function<void(const Sticker& sticker)> sendSticker;
    std::function<void(const GifPick& gif)> sendGif;
    std::function<void(const RecentCustomEmoji& emoji)> insertCustomEmoji;
    CustomEmojiUse customEmojiUse = CustomEmojiUse::all;
    std::optional<QString> receiver;  // the chat's own bridge login id

    // Equal in room, owner, custom-emoji use and receiver.
    bool sameAs(const ComposeTarget& other) const;
};

class ComposeTargetController final : public Notifier<std::optional<ComposeTarget>> {
public:
    ComposeTargetController() : Notifier(std::nullopt) {}
    // Tells no one when the target is the same as the present one.
    void set(ComposeTarget target);
    // Drops the target only when it is this room's, so a closing screen
    // never clears the target a newly opened one has set.
    void clear(const QString& roomId);
};

extern const NotifierProvider<ComposeTargetController> composeTargetProvider;

} // namespace tolm::panels
