#pragma once
// What the desktop emoji list shows, computed from the catalog without
// widgets: its sections (flags close the symbols), the grid geometry for a
// width, the scroll offset at which each section starts, and the results of
// a search query (typed word or an emoji group's emoticons).

#include "content/emoji_catalog.h"
#include "content/stickers.h"
#include "data/composer_memory.h"
#include "widgets/theme/panels_metrics.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolm::panels {

// The emoji without U+FE0F, U+FE0E and the skin-tone modifiers, trimmed.
QString emojiOriginal(const QString& text);

// The catalog's categories without "flags", whose entries close "symbols".
QList<EmojiCategory> desktopEmojiSections(const QList<EmojiCategory>& categories);

// In window pixels: the app pixels times the interface scale k.
struct DesktopEmojiGrid {
    int cell = kPanelsMetrics.desktopEmoji.cellLeast;
    int columns = 1;
    int left = kPanelsMetrics.desktopEmoji.gridStart;
    int gap = kPanelsMetrics.desktopEmoji.rowGap;
    int search = kPanelsMetrics.desktopEmoji.searchHeight;    // the search row atop the rows
    int heading = kPanelsMetrics.desktopEmoji.headingHeight;  // a section's heading
    int row() const { return cell - gap; }
    bool operator==(const DesktopEmojiGrid&) const = default;
};
// width: window pixels; k: window pixels per app pixel.
DesktopEmojiGrid desktopEmojiGrid(double width, double k = 1);

inline constexpr int kEmojiMaxFound = 32;
inline constexpr int kEmojiMaxResults = 256;

// "pack:" + the pack's name.
QString footerPackId(const StickerPack& pack);

// The custom emoji of a pack's sticker.
RecentCustomEmoji customEmojiOf(const Sticker& sticker);

// One grid item: a catalog emoji or a custom emoji.
struct EmojiResult {
    std::optional<EmojiEntry> entry;
    std::optional<RecentCustomEmoji> custom;
    bool operator==(const EmojiResult&) const = default;
};

// A section's id and item count, in list order.
struct EmojiSectionCount {
    QString id;
    int count = 0;
};
// Section id -> the scroll offset where it begins.
std::vector<std::pair<QString, double>> desktopEmojiOffsets(int recentCount, const std::vector<EmojiSectionCount>& sections,
                                                            const DesktopEmojiGrid& grid);

// The catalog's derived data, computed once per catalog.
struct DesktopEmojiData {
    QList<EmojiCategory> sections;
    QHash<QString, EmojiEntry> byEmoji;     // text, and text without U+FE0F
    QHash<QString, EmojiEntry> originals;   // normalised text -> first entry
    EmojiCatalog catalog;
    static std::shared_ptr<const DesktopEmojiData> of(const EmojiCatalog& catalog);
};

// The results of a query's words: at most 32 emoji, then (with custom) the
// custom emoji of the recent list and the packs whose alt text matches, up
// to 256 results.
std::vector<EmojiResult> desktopEmojiSearch(const DesktopEmojiData& data, bool withCustom,
                                            const std::vector<StickerPack>& packs, const QStringList& words,
                                            const std::vector<RecentEmoji>& recent);

} // namespace tolm::panels
