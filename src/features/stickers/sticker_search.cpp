/*
 * Compares a query with the stickers and packs passed in and keeps nothing between calls. Stickers
 * match when their emoji and a wanted emoji are equal after stickerSearchEmoji; packs match on
 * lower-cased titles and names. The results are copies, so they may outlive the input.
 */
#include "features/stickers/sticker_search.h"

#include <set>

namespace tolm {

// Works on UTF-16 units, so a skin tone is a surrogate pair, D83C and DFFB to DFFF. A shrug
// written 1F937 200D 2642 FE0F becomes 1F937 alone.
QString stickerSearchEmoji(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == 0xFE0F) continue;
        if (u == 0xD83C && i + 1 < text.size() && text[i + 1].unicode() >= 0xDFFB && text[i + 1].unicode() <= 0xDFFF) {
            ++i;
            continue;
        }
        if (u == 0x200D && i + 1 < text.size() && (text[i + 1].unicode() == 0x2640 || text[i + 1].unicode() == 0x2642)) {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

namespace {

// A word of the title begins with the query.
bool titleMatches(const QString& title, const QString& lower) {
    // Searches on after a hit inside a word: "cat" in "bobcat cat" fails at 3 and matches at 7.
    for (qsizetype at = title.indexOf(lower); at >= 0; at = title.indexOf(lower, at + 1))
        if (at == 0 || title[at - 1] == QLatin1Char(' ')) return true;
    return false;
}

bool packMatches(const StickerPack& pack, const QString& lower) {
    const QString title = pack.title.toLower();
    // A title that contains the query decides alone; the name is tried only when it does not.
    if (title.contains(lower)) return titleMatches(title, lower);
    return pack.name.toLower().startsWith(lower);
}

} // namespace

StickerSearch searchStickers(const QString& query, const QStringList& emoji, const std::vector<Sticker>& favorites,
                             const std::vector<StickerPack>& packs, const std::vector<StickerPack>& trending) {
    StickerSearch out;
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) return out;
    const QString lower = trimmed.toLower();
    const qsizetype n = trimmed.size();

    std::vector<const Sticker*> candidates;
    for (const auto& s : favorites) candidates.push_back(&s);
    for (const auto& p : packs)
        for (const auto& s : p.stickers) candidates.push_back(&s);
    // forms[i] belongs to candidates[i].
    std::vector<QString> forms;
    forms.reserve(candidates.size());
    for (const Sticker* s : candidates) forms.push_back(stickerSearchEmoji(s->emoji));

    // Keyed by pack and id, so a favourite that is also in an installed pack appears once, at its
    // earlier place.
    std::set<std::pair<QString, QString>> taken;
    auto takeBy = [&](const QString& key) {
        const QString form = stickerSearchEmoji(key);
        // A key of nothing but modifiers would otherwise match every sticker without an emoji.
        if (form.isEmpty()) return;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (forms[i] == form && taken.insert({candidates[i]->pack, candidates[i]->id}).second)
                out.stickers.push_back(*candidates[i]);
    };
    if (n < 15) takeBy(trimmed);
    if (n >= 2)
        for (const QString& e : emoji) takeBy(e);

    std::set<QString> installedNames;
    for (const auto& p : packs) {
        installedNames.insert(p.name.toLower());
        if (packMatches(p, lower)) out.packs.push_back({p, true});
    }
    for (const auto& p : trending)
        if (!installedNames.count(p.name.toLower()) && packMatches(p, lower)) out.packs.push_back({p, false});
    return out;
}

} // namespace tolm
