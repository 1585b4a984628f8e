#pragma once
// Samples for the pictures of the emoji panel under the composer: the panel
// open on its emoji page (recently used row, the categories, the strip and
// the tab bar with the backspace key), and the same page searching.

#include "support/borrowed_service.h"
#include "support/not_built.h"
#include "content/emoji_catalog.h"
#include "data/composer_memory_controller.h"
#include "data/preference_stores.h"
#include "features/input/composer_bar.h"
#include "features/input/composer_controller.h"
#include "features/input/composer_panel.h"
#include "features/input/emoji_page.h"
#include "features/panels/emoji_packs.h"
#include "conversation_samples.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/composer_metrics.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tolm::screens {

class EmojiSampleStore final : public ComposerStore {
public:
    const ComposerMemory& initial() const override { return initial_; }
    QCoro::Task<void> save(ComposerMemory) override { co_return; }

private:
    ComposerMemory initial_ = ComposerMemory::decode(std::nullopt);
};

// The composer over an open emoji panel; query: typed into its search field.
inline QWidget* emojiPanelSample(QWidget* parent, const QString& query = {}) {
    static NotBuiltChatService service;
    static EmojiSampleStore store;
    auto* page = new QWidget(parent);
    auto* memory = new ComposerMemoryController(store);
    auto* composer = new ComposerController(SystemClock::shared(), page);
    QObject::connect(page, &QObject::destroyed, [memory] { delete memory; });
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    auto* bar = new ComposerBar(composerGroupsOf(test::borrowed(service)), {}, nullptr,
                                QStringLiteral("!sample:vantor.chat"), page);
    bar->setComposer(composer);
    bar->setText(QStringLiteral("See you at the beach "));
    column->addWidget(bar);
    auto* panel = new ComposerPanel({}, *composer, memory, page);
    panel->setFixedHeight(kComposerMetrics.panel.defaultHeight);
    QFile file(emojiCatalogAssetPath());
    if (file.open(QIODevice::ReadOnly)) panel->emojiPage()->setCatalog(EmojiCatalog::parse(file.readAll()));
    if (!query.isEmpty()) panel->emojiPage()->searchField()->setText(query);
    column->addWidget(panel);
    composer->openPanel();
    bar->setEmojiFace(EmojiButtonState::keyboard);
    return page;
}

// Two packs whose pictures are not at hand: their cells show their emoji.
inline std::vector<Override> emojiPanelPacksOverrides() {
    std::vector<Override> overrides = conversationOverrides();
    panels::EmojiPacks packs;
    const std::pair<const char*, std::vector<const char*>> samples[] = {
        {"Thumbs", {"👍", "👍🏻", "👍🏽", "👍🏿", "👌"}},
        {"Hearts", {"❤️", "🧡", "💛", "💚", "💙", "💜", "🖤", "🤍", "💖", "💘"}},
    };
    for (const auto& [title, emoji] : samples) {
        StickerPack pack;
        pack.title = QString::fromLatin1(title);
        pack.name = pack.title.toLower();
        for (std::size_t i = 0; i < emoji.size(); ++i) {
            Sticker s;
            s.pack = pack.name;
            s.id = QString::number(i);
            s.emoji = QString::fromUtf8(emoji[i]);
            pack.stickers.push_back(s);
        }
        pack.count = std::int64_t(pack.stickers.size());
        packs.packs.push_back(pack);
    }
    overrides.push_back(panels::emojiPacksProvider.overrideWith([packs](Ref&) {
        return std::make_shared<panels::EmojiPacksNotifier>(nullptr, nullptr, packs);
    }));
    return overrides;
}

// The same panel in a chat that takes custom emoji: the packs follow the
// categories, and the strip holds a button per pack. overrides: the scope's
// (the packs' state among them).
inline QWidget* emojiPanelPacksSample(std::vector<Override> overrides, QWidget* parent, const QString& section) {
    auto* scope = new ProviderScope(std::move(overrides), parent);
    QWidget* page = emojiPanelSample(nullptr);
    scope->setChild(page);
    scope->resize(parent->size());
    auto* emoji = page->findChild<EmojiPage*>();
    if (emoji) {
        emoji->setCustomEmoji(panels::CustomEmojiUse::all, std::nullopt, [](const RecentCustomEmoji&) {});
        page->resize(parent->size());
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        emoji->scrollToSection(section);
        // The scroll and the strip's group run on the ticker: wait them out.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 600) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return scope;
}

} // namespace tolm::screens
