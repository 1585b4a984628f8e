#pragma once
// The desktop strip of custom emoji offered for a typed emoji, over a chat
// whose field holds "Отлично 👍" and whose packs hold five thumbs.

#include "conversation_samples.h"

#include "features/input/composer_bar.h"
#include "features/panels/emoji_packs.h"
#include "features/panels/emoji_suggestions_layer.h"

#include <QCoreApplication>
#include <QTextEdit>

namespace tolm::screens {

inline std::vector<Override> suggestionOverrides() {
    std::vector<Override> overrides = conversationOverrides();
    panels::EmojiPacks packs;
    StickerPack pack;
    pack.name = QStringLiteral("thumbs");
    pack.title = QStringLiteral("Thumbs");
    for (int i = 0; i < 5; ++i) {
        Sticker s;
        s.pack = pack.name;
        s.id = QString::number(i);
        s.mxc = QStringLiteral("mxc://sample/thumb-%1").arg(i);
        s.emoji = i == 2 ? QStringLiteral("👍🏽") : QStringLiteral("👍");
        pack.stickers.push_back(s);
    }
    packs.packs.push_back(pack);
    overrides.push_back(panels::emojiPacksProvider.overrideWith([packs](Ref&) {
        return std::make_shared<panels::EmojiPacksNotifier>(nullptr, nullptr, packs);
    }));
    return overrides;
}

inline QWidget* emojiSuggestionsSample(ProviderContainer& container, QWidget* parent) {
    auto* screen = conversationSample(container, parent, false);
    screen->resize(parent->size());
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (auto* bar = screen->findChild<ComposerBar*>()) {
        bar->field()->setFocus();
        bar->field()->textCursor().insertText(QStringLiteral("Отлично 👍"));
    }
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    if (auto* layer = screen->findChild<panels::EmojiSuggestionsLayer*>()) {
        // Offscreen the field may not hold the focus: the strip is shown as it would be.
        layer->update();
    }
    return screen;
}

} // namespace tolm::screens
