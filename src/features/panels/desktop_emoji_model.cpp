/*
 * Turns the emoji catalog, the recent list and the custom packs into plain values for the grid,
 * keeping no state between calls. DesktopEmojiData::of prepares the sections and lookup tables,
 * and desktopEmojiSearch reads them for a query; both reduce text with emojiOriginal, so a toned
 * emoji finds its untoned entry. The geometry from desktopEmojiGrid feeds desktopEmojiOffsets,
 * which adds up row heights to find where the sections start.
 */
#include "features/panels/desktop_emoji_model.h"

#include "widgets/theme/panels_metrics.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tolm::panels {

QString emojiOriginal(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QChar(0xFE0F) || c == QChar(0xFE0E)) continue;
        if (c.isHighSurrogate() && i + 1 < text.size()) {
            const char32_t code = QChar::surrogateToUcs4(c, text.at(i + 1));
            // Skin tones lie beyond the 16-bit range, so each takes two QChars and the extra step
            // drops the second. U+1F44D U+1F3FD comes out as U+1F44D, while other pairs are
            // appended one half per turn.
            if (code >= 0x1F3FB && code <= 0x1F3FF) {
                ++i;
                continue;
            }
        }
        out.append(c);
    }
    return out.trimmed();
}

QList<EmojiCategory> desktopEmojiSections(const QList<EmojiCategory>& categories) {
    // Gathered in a pass of their own, because the flags may stand after the symbols they are to
    // close. With no symbols category they are in no section.
    QList<EmojiEntry> flags;
    for (const EmojiCategory& c : categories)
        if (c.id == QLatin1String("flags")) flags.append(c.entries);
    QList<EmojiCategory> out;
    for (const EmojiCategory& c : categories) {
        if (c.id == QLatin1String("flags")) continue;
        EmojiCategory kept = c;
        if (c.id == QLatin1String("symbols")) kept.entries.append(flags);
        out.append(std::move(kept));
    }
    return out;
}

DesktopEmojiGrid desktopEmojiGrid(double width, double k) {
    // Written as a negation so that NaN, too, falls back to 1.
    if (!(k > 0)) k = 1;
    // The columns are counted in app pixels, so a larger scale has fewer.
    const auto& m = kPanelsMetrics.desktopEmoji;
    const int a = std::max(int(std::floor(width / k - m.sidesRoom)), m.cellLeast);
    DesktopEmojiGrid grid;
    // If cellLeast were 40 and a 330, there would be 8 columns of 41, and half of the 2 pixels
    // left over would be added to gridStart.
    grid.columns = std::max(1, a / m.cellLeast);
    const int cell = std::max(m.cellLeast, a / grid.columns);
    const int left = (a - grid.columns * cell) / 2 + m.gridStart;
    // At scale 1 gap, search and heading keep the struct's defaults, which are the same metrics
    // unscaled.
    if (k == 1) {
        grid.cell = cell;
        grid.left = left;
        return grid;
    }
    // Rounded down, so the columns never pass the width.
    grid.cell = int(std::floor(cell * k));
    grid.left = int(std::floor(left * k));
    grid.gap = int(std::lround(m.rowGap * k));
    grid.search = int(std::lround(kPanelsMetrics.desktopEmoji.searchHeight * k));
    grid.heading = int(std::lround(kPanelsMetrics.desktopEmoji.headingHeight * k));
    return grid;
}

QString footerPackId(const StickerPack& pack) { return QStringLiteral("pack:") + pack.name; }

RecentCustomEmoji customEmojiOf(const Sticker& sticker) {
    RecentCustomEmoji out;
    const bool video = sticker.kind == StickerKind::video;
    QString still = sticker.thumbnail ? sticker.thumbnail->mxc : sticker.mxc;
    QString image = video ? still : sticker.mxc;
    out.emoji.address = image;
    const QString alt = sticker.emoji.trimmed();
    out.emoji.alt = alt.isEmpty() ? QStringLiteral("\U0001F642") : alt;
    out.emoji.telegramId = sticker.telegramEmojiId;
    out.still = still;
    out.pack = sticker.pack;
    out.id = sticker.id;
    out.repaint = sticker.repaint;
    return out;
}

namespace {

// Rounds up: 9 items in 8 columns give (9 + 7) / 8 = 2 rows, and 0 items give none. columns must
// not be 0.
int rowsOf(int count, int columns) { return (count + columns - 1) / columns; }

} // namespace

std::vector<std::pair<QString, double>> desktopEmojiOffsets(int recentCount, const std::vector<EmojiSectionCount>& sections,
                                                            const DesktopEmojiGrid& grid) {
    std::vector<std::pair<QString, double>> out;
    out.emplace_back(QStringLiteral("recent"), 0);
    // The recent rows count the search row in place of a heading. With 8 columns, rows of 40 and a
    // search row of 50, 9 recent emoji put the first section at 2 * 40 + 50 = 130.
    double offset = rowsOf(recentCount, grid.columns) * grid.row() + grid.search;
    for (const EmojiSectionCount& s : sections) {
        out.emplace_back(s.id, offset);
        offset += rowsOf(s.count, grid.columns) * grid.row() + grid.heading;
    }
    return out;
}

std::shared_ptr<const DesktopEmojiData> DesktopEmojiData::of(const EmojiCatalog& catalog) {
    auto data = std::make_shared<DesktopEmojiData>();
    data->catalog = catalog;
    data->sections = desktopEmojiSections(catalog.categories);
    for (const EmojiCategory& section : data->sections) {
        for (const EmojiEntry& entry : section.entries) {
            // The first entry with a given text wins, in section order; originals below does the
            // same in the catalog's own order.
            if (!data->byEmoji.contains(entry.emoji)) data->byEmoji.insert(entry.emoji, entry);
            QString plain = entry.emoji;
            plain.remove(QChar(0xFE0F));
            if (!data->byEmoji.contains(plain)) data->byEmoji.insert(plain, entry);
        }
    }
    for (const EmojiCategory& category : catalog.categories) {
        for (const EmojiEntry& entry : category.entries) {
            const QString key = emojiOriginal(entry.emoji);
            if (!data->originals.contains(key)) data->originals.insert(key, entry);
        }
    }
    return data;
}

std::vector<EmojiResult> desktopEmojiSearch(const DesktopEmojiData& data, bool withCustom,
                                            const std::vector<StickerPack>& packs, const QStringList& words,
                                            const std::vector<RecentEmoji>& recent) {
    std::vector<EmojiResult> results;
    std::set<QString> found;
    auto add = [&](const EmojiEntry& entry) {
        if (int(results.size()) >= kEmojiMaxFound) return;
        // found holds just the emoji that made it into the results, and the custom emoji are
        // matched against it later.
        if (found.insert(emojiOriginal(entry.emoji)).second) results.push_back(EmojiResult{entry, std::nullopt});
    };
    for (const QString& word : words) {
        if (int(results.size()) >= kEmojiMaxFound) break;
        const auto hit = data.originals.constFind(emojiOriginal(word));
        // A word that is itself a known emoji, toned or not, gives its one entry and skips the
        // text search.
        if (hit != data.originals.constEnd()) {
            add(*hit);
        } else if (!word.trimmed().isEmpty()) {
            for (const EmojiEntry& entry : data.catalog.search(word)) {
                if (int(results.size()) >= kEmojiMaxFound) break;
                add(entry);
            }
        }
    }
    if (!withCustom) return results;
    std::set<QString> taken;
    auto addCustom = [&](const RecentCustomEmoji& emoji) {
        if (int(results.size()) >= kEmojiMaxResults) return;
        if (!found.count(emojiOriginal(emoji.emoji.alt))) return;
        // The recent list is walked before the packs, so an emoji with the same pack, id and
        // address in both is kept once, at its recent place.
        const QString key = emoji.pack + QLatin1Char('/') + emoji.id + QLatin1Char('/') + emoji.emoji.address;
        if (!taken.insert(key).second) return;
        results.push_back(EmojiResult{std::nullopt, emoji});
    };
    for (const RecentEmoji& r : recent)
        if (r.custom) addCustom(*r.custom);
    for (const StickerPack& pack : packs)
        for (const Sticker& sticker : pack.stickers) addCustom(customEmojiOf(sticker));
    return results;
}

} // namespace tolm::panels
