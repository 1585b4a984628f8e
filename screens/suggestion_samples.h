#pragma once
// The desktop strip of custom emoji offered for a typed emoji, over a chat
// whose field holds "Отлично 👍" and whose packs hold five thumbs, their
// pictures in the sticker cache.

#include "conversation_samples.h"
#include "sticker_panel_samples.h"

#include "features/input/composer_bar.h"
#include "features/media/byte_cache.h"
#include "features/media/media_providers.h"
#include "features/panels/emoji_packs.h"
#include "features/panels/emoji_suggestions.h"
#include "features/panels/emoji_suggestions_layer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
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
    // The thumbs' pictures, as the sticker cache holds them once fetched.
    auto pictures = std::make_shared<ByteCache>(ByteCache::kStickers);
    for (int i = 0; i < int(pack.stickers.size()); ++i)
        pictures->put(QStringLiteral("media:") + pack.stickers[size_t(i)].mxc,
                      stickerSamplePicture(40 + i * 30, pack.stickers[size_t(i)].emoji, QSize(64, 64)));
    overrides.push_back(stickerCacheProvider.overrideWithValue(pictures));
    overrides.push_back(panels::emojiPacksProvider.overrideWith([packs](Ref&) {
        return std::make_shared<panels::EmojiPacksNotifier>(nullptr, nullptr, packs);
    }));
    return overrides;
}

// The strip shows for a field that holds the focus once the emoji catalogue
// is known: the sample's window is laid out at its final size and made the
// active one before the emoji is typed, as the user's window is.
inline QWidget* emojiSuggestionsSample(ProviderContainer& container, QWidget* parent, bool desktopLook) {
    QWidget* window = parent->window();
    window->resize(desktopLook ? QSize(1200, 800) : QSize(390, 844));
    auto* screen = conversationSample(container, parent, false);
    screen->resize(window->size());
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    QApplication::setActiveWindow(window);
    QElapsedTimer waited;
    waited.start();
    auto* controller = screen->findChild<panels::EmojiSuggestionsController*>();
    while (waited.elapsed() < 5000 && (!controller || controller->knownEmoji().isEmpty())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!controller) controller = screen->findChild<panels::EmojiSuggestionsController*>();
    }
    if (auto* bar = screen->findChild<ComposerBar*>()) {
        bar->field()->setFocus();
        bar->field()->textCursor().insertText(QStringLiteral("Отлично 👍"));
    }
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return screen;
}

} // namespace tolm::screens
