/*
 * Turns the composer's remembered picks into JSON text and back, and derives new states from old
 * ones. Each update copies the record, changes the copy and returns it, so the original stays as
 * it was. Plain and custom emoji share one list of use counts; a custom emoji is counted under its
 * "custom:" key, while customRecent holds what is needed to draw it. Decoding and counting both
 * drop custom details whose key has no count. The recent row is not stored but worked out from the
 * counts on demand.
 */
#include "data/composer_memory.h"

#include "base/json_read.h"

#include <algorithm>

namespace tolm {

namespace {

using OJson = nlohmann::ordered_json;

// The first run's recent row, most used first.
const char32_t kDefaultEmoji[] = {
    0x1F602, 0x1F618, 0x2764,  0x1F60D, 0x1F60A, 0x1F601, 0x1F44D, 0x263A,  0x1F614, 0x1F604, 0x1F62D, 0x1F48B,
    0x1F612, 0x1F633, 0x1F61C, 0x1F648, 0x1F609, 0x1F603, 0x1F622, 0x1F61D, 0x1F631, 0x1F621, 0x1F60F, 0x1F61E,
    0x1F605, 0x1F61A, 0x1F64A, 0x1F60C, 0x1F600, 0x1F60B, 0x1F606, 0x1F44C, 0x1F610, 0x1F615,
};

// Without a usable media address and a non-empty alt text the entry is rejected. The other fields
// are optional, and a missing still address falls back to the media address.
template <class J>
std::optional<RecentCustomEmoji> customOf(const J& value) {
    if (!value.is_object()) return std::nullopt;
    auto mxc = mxcAddressOf(json::text(value, "mxc"));
    auto alt = json::text(value, "alt");
    if (!mxc || !alt || alt->isEmpty()) return std::nullopt;
    RecentCustomEmoji out;
    out.emoji = CustomEmoji{*mxc, *alt, telegramEmojiIdOf(json::text(value, "tg"))};
    out.still = mxcAddressOf(json::text(value, "still")).value_or(*mxc);
    out.pack = json::text(value, "pack").value_or(QString());
    out.id = json::text(value, "id").value_or(QString());
    out.repaint = json::boolean(value, "repaint").value_or(false);
    return out;
}

// Whole numbers are accepted as well as fractions; anything else leaves the height unknown rather
// than zero.
std::optional<double> heightOf(const nlohmann::json& doc, const char* key) {
    const auto* v = json::member(doc, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

} // namespace

// These names are the stored form and decode() compares against the same strings, so renaming one
// here alone would make saved tabs fall back to emoji.
QString composerTabName(ComposerTab tab) {
    switch (tab) {
    case ComposerTab::gif: return QStringLiteral("gif");
    case ComposerTab::stickers: return QStringLiteral("stickers");
    case ComposerTab::emoji: break;
    }
    return QStringLiteral("emoji");
}

// Pack "cats" with id "7" gives "custom:cats/7". The key is saved under both "use" and "custom",
// and recentAll() recognises custom entries by the prefix, so a new form would cut saved entries
// off from their counts.
QString customRecentKey(const RecentCustomEmoji& emoji) {
    return QStringLiteral("custom:") + emoji.pack + QLatin1Char('/') + emoji.id;
}

// Absent text, text that does not parse and a document that is not an object all leave doc empty,
// and the steps below then yield the defaults.
ComposerMemory ComposerMemory::decode(const std::optional<QString>& text) {
    ComposerMemory m;
    nlohmann::json doc = nlohmann::json::object();
    if (text)
        if (auto parsed = json::parse(*text); parsed && parsed->is_object()) doc = std::move(*parsed);

    if (const auto* use = json::member(doc, "use"); use && use->is_object()) {
        for (const auto& [key, count] : use->items()) {
            // A fractional or non-numeric count costs only its own entry; the rest of the list is
            // still read.
            if (!count.is_number_integer() && !count.is_number_unsigned()) continue;
            auto n = json::checked<int>(count);
            if (n) m.emojiUse.emplace_back(json::qstr(key), *n);
        }
    }
    // The defaults are filled in only when no count was read and the flag is not true. The first
    // of the 34 emoji gets count 34 and the last gets 1, so ranking them reproduces the order of
    // the table.
    if (m.emojiUse.empty() && json::boolean(doc, "filledDefault") != true) {
        int count = int(std::size(kDefaultEmoji));
        for (const char32_t cp : kDefaultEmoji) m.emojiUse.emplace_back(QString::fromUcs4(&cp, 1), count--);
    }
    if (const auto* tones = json::member(doc, "tones"); tones && tones->is_object())
        for (const auto& [key, value] : tones->items())
            if (value.is_string()) m.skinTones.emplace(json::qstr(key), json::qstr(value.get<std::string>()));
    const auto tab = json::text(doc, "tab");
    // An unknown or missing name keeps the emoji tab the record starts with.
    if (tab == QStringLiteral("gif")) m.tab = ComposerTab::gif;
    else if (tab == QStringLiteral("stickers")) m.tab = ComposerTab::stickers;
    m.keyboardHeight = heightOf(doc, "kbd");
    m.keyboardHeightLandscape = heightOf(doc, "kbdLand");
    if (const auto* list = json::member(doc, "reactions"); list && list->is_array())
        for (const auto& r : *list)
            if (r.is_string()) m.recentReactions.push_back(json::qstr(r.get<std::string>()));
    if (const auto* custom = json::member(doc, "custom"); custom && custom->is_object()) {
        for (const auto& [key, value] : custom->items()) {
            const QString k = json::qstr(key);
            // Only presence matters here, so a stored count of 0 still keeps its emoji. The counts
            // must have been read before this loop, or every custom emoji would be discarded.
            if (!m.useCount(k)) continue;
            if (auto e = customOf(value)) m.customRecent.emplace(k, std::move(*e));
        }
    }
    return m;
}

QString ComposerMemory::encode() const {
    OJson doc = OJson::object();
    OJson use = OJson::object();
    for (const auto& [key, count] : emojiUse) use[key.toStdString()] = count;
    doc["use"] = std::move(use);
    // Written even when the list is empty, so that a later decode does not take an empty list for
    // a first run.
    doc["filledDefault"] = true;
    OJson tones = OJson::object();
    for (const auto& [base, toned] : skinTones) tones[base.toStdString()] = toned.toStdString();
    doc["tones"] = std::move(tones);
    doc["tab"] = composerTabName(tab).toStdString();
    // An unknown height is left out, which decode() reads back as unknown.
    if (keyboardHeight) doc["kbd"] = *keyboardHeight;
    if (keyboardHeightLandscape) doc["kbdLand"] = *keyboardHeightLandscape;
    OJson reactions = OJson::array();
    for (const auto& r : recentReactions) reactions.push_back(r.toStdString());
    doc["reactions"] = std::move(reactions);
    if (!customRecent.empty()) {
        OJson custom = OJson::object();
        for (const auto& [key, e] : customRecent) {
            OJson item = OJson::object();
            item["mxc"] = e.emoji.address.toStdString();
            // An empty still address is saved as the media address, the same fallback that
            // customOf() applies.
            item["still"] = (e.still.isEmpty() ? e.emoji.address : e.still).toStdString();
            item["alt"] = e.emoji.alt.toStdString();
            if (e.emoji.telegramId) item["tg"] = e.emoji.telegramId->toStdString();
            item["pack"] = e.pack.toStdString();
            item["id"] = e.id.toStdString();
            if (e.repaint) item["repaint"] = true;
            custom[key.toStdString()] = std::move(item);
        }
        doc["custom"] = std::move(custom);
    }
    return QString::fromStdString(doc.dump());
}

// An empty result means the key is not in the list, which differs from an entry whose count is 0.
std::optional<int> ComposerMemory::useCount(const QString& key) const {
    auto it = std::find_if(emojiUse.begin(), emojiUse.end(), [&](const auto& e) { return e.first == key; });
    if (it == emojiUse.end()) return std::nullopt;
    return it->second;
}

// The sort is stable, so equal counts keep their list order: a:2, b:5, c:2 comes out as b, a, c.
// It works on a copy and leaves emojiUse in its own order.
std::vector<QString> ComposerMemory::ranked() const {
    auto sorted = emojiUse;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<QString> out;
    for (const auto& [key, count] : sorted) {
        if (out.size() >= kRecentLimit) break;
        out.push_back(key);
    }
    return out;
}

ComposerMemory ComposerMemory::usedEmoji(const QString& key) const {
    ComposerMemory next = *this;
    const int old = useCount(key).value_or(0);
    // A new key arriving at a full list pushes out the one ranked last. Among equal lowest counts
    // that is the one furthest back in the list. The limit is above zero, so top has a last
    // element here.
    if (old == 0 && next.emojiUse.size() >= kRecentLimit) {
        const auto top = ranked();
        const QString dropped = top.back();
        std::erase_if(next.emojiUse, [&](const auto& e) { return e.first == dropped; });
    }
    // Looked up only after the removal above, since erasing from the vector invalidates iterators.
    // A known key is counted up in place; a new one joins the end with count 1.
    auto it = std::find_if(next.emojiUse.begin(), next.emojiUse.end(), [&](const auto& e) { return e.first == key; });
    if (it != next.emojiUse.end()) it->second = old + 1;
    else next.emojiUse.emplace_back(key, 1);
    // If the key pushed out was a custom one, its details go too, so customRecent cannot outgrow
    // the counts.
    std::erase_if(next.customRecent, [&](const auto& e) { return !next.useCount(e.first); });
    return next;
}

ComposerMemory ComposerMemory::usedCustomEmoji(const RecentCustomEmoji& emoji) const {
    ComposerMemory next = *this;
    const QString key = customRecentKey(emoji);
    // Stored first under the key that usedEmoji() is about to count; by the time it prunes, the
    // key has a count and the details survive. An earlier entry with the same pack and id is
    // overwritten.
    next.customRecent[key] = emoji;
    return next.usedEmoji(key);
}

// Moves the reaction to the front without repeating it: using c on a, b, c gives c, a, b. With 20
// others already remembered, the oldest falls off.
ComposerMemory ComposerMemory::usedReaction(const QString& reaction) const {
    ComposerMemory next = *this;
    next.recentReactions = {reaction};
    for (const auto& r : recentReactions) {
        if (next.recentReactions.size() >= kReactionLimit) break;
        if (r != reaction) next.recentReactions.push_back(r);
    }
    return next;
}

ComposerMemory ComposerMemory::withSkinTone(const QString& base, const QString& toned) const {
    ComposerMemory next = *this;
    next.skinTones[base] = toned;
    return next;
}

ComposerMemory ComposerMemory::withKeyboardHeight(bool landscape, double height) const {
    ComposerMemory next = *this;
    (landscape ? next.keyboardHeightLandscape : next.keyboardHeight) = height;
    return next;
}

ComposerMemory ComposerMemory::withTab(ComposerTab newTab) const {
    ComposerMemory next = *this;
    next.tab = newTab;
    return next;
}

// A counted custom key can lack its details when decode() rejected them. It is skipped after
// ranking, so the row may be shorter than the limit.
std::vector<RecentEmoji> ComposerMemory::recentAll() const {
    std::vector<RecentEmoji> out;
    for (const auto& key : ranked()) {
        if (key.startsWith(QStringLiteral("custom:"))) {
            auto it = customRecent.find(key);
            if (it != customRecent.end()) out.push_back({std::nullopt, it->second});
        } else {
            out.push_back({key, std::nullopt});
        }
    }
    return out;
}

} // namespace tolm
