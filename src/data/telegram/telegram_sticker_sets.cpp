/*
 * Builds sticker-set and emoji-group values from JSON answers and picks what to offer from them.
 * An answer passes through fromJson, which reads sets with setOf and name lists with namesOf;
 * merged then folds such values together, and choices and emojiSets work on the result. The
 * functions keep no state between calls, and wrong input shortens a list or leaves a default
 * rather than raising an error. Emoji groups take a path of their own through emojiGroupsOf,
 * sharing just namesOf.
 */
#include "data/telegram/telegram_sticker_sets.h"

#include "base/json_read.h"
#include "content/emoji_refs.h"

#include <QHashFunctions>
#include <QSet>

#include <map>
#include <set>

namespace tolm {

using Json = nlohmann::json;

QString printed(const TelegramStickerSet& set) {
    return QStringLiteral("TelegramStickerSet(") + set.name + QStringLiteral(", ") + set.title + QStringLiteral(", ") +
           QString::number(set.count) + QLatin1Char(')');
}

std::ostream& operator<<(std::ostream& out, const TelegramStickerSet& set) {
    return out << printed(set).toStdString();
}

// Mixes the same five fields that the defaulted comparison looks at, so equal sets hash alike.
std::size_t qHash(const TelegramStickerSet& set, std::size_t seed) noexcept {
    return qHashMulti(seed, set.name, set.title, set.count, set.emoji, set.official);
}

namespace {

// The name is the one thing a set cannot lack; any other absent member leaves its default.
std::optional<TelegramStickerSet> setOf(const Json& value) {
    auto name = json::text(value, "name");
    if (!name || name->isEmpty()) return std::nullopt;
    TelegramStickerSet set;
    set.name = *name;
    set.title = json::text(value, "title").value_or(QString());
    // A count written as 12.0 is a floating number to the JSON library, fails this test and leaves
    // 0.
    if (const Json* count = json::member(value, "count"); count && count->is_number_integer())
        set.count = json::integer(*count).value_or(0);
    set.emoji = json::isTrue(value, "emoji");
    set.official = json::isTrue(value, "official");
    return set;
}

// A missing or non-array member gives an empty list. Order and repeats are kept here; removing
// repeats is left to merged and choices.
std::vector<QString> namesOf(const Json& answer, const char* key) {
    std::vector<QString> out;
    const Json* list = json::member(answer, key);
    if (!list || !list->is_array()) return out;
    for (const Json& element : *list)
        if (element.is_string() && !element.get_ref<const std::string&>().empty())
            out.push_back(json::qstr(element.get_ref<const std::string&>()));
    return out;
}

// Appends the names not yet seen, letter case aside.
void joinNames(std::vector<QString>& into, QSet<QString>& seen, const std::vector<QString>& names) {
    for (const QString& name : names)
        if (!seen.contains(name.toLower())) {
            // The lower-case form goes into seen while the list keeps the spelling met first:
            // "Cats" followed by "cats" leaves just "Cats".
            seen.insert(name.toLower());
            into.push_back(name);
        }
}

} // namespace

TelegramStickerSets TelegramStickerSets::fromJson(const Json& answer) {
    TelegramStickerSets out;
    if (const Json* installed = json::member(answer, "installed"); installed && installed->is_array())
        for (const Json& element : *installed)
            if (auto set = setOf(element)) out.installed.push_back(std::move(*set));
    out.favorites = namesOf(answer, "favorites");
    out.recent = namesOf(answer, "recent");
    out.premium = json::isTrue(answer, "premium");
    return out;
}

TelegramStickerSets TelegramStickerSets::merged(const std::vector<TelegramStickerSets>& accounts) {
    // A single value skips the loop below, so names repeated inside it stay as they were.
    if (accounts.size() == 1) return accounts.front();
    TelegramStickerSets out;
    // One seen set per list: a name may stand in both favorites and recent, but once in each.
    QSet<QString> sets, favorites, recent;
    for (const TelegramStickerSets& account : accounts) {
        for (const TelegramStickerSet& set : account.installed)
            if (!sets.contains(set.name.toLower())) {
                sets.insert(set.name.toLower());
                out.installed.push_back(set);
            }
        joinNames(out.favorites, favorites, account.favorites);
        joinNames(out.recent, recent, account.recent);
    }
    // The emptiness test must come first, as front() on an empty vector is undefined.
    out.premium = !accounts.empty() && accounts.front().premium;
    return out;
}

int TelegramStickerSets::emojiSets() const {
    int n = 0;
    for (const TelegramStickerSet& set : installed)
        if (set.emoji) ++n;
    return n;
}

std::vector<TelegramStickerSet> TelegramStickerSets::choices() const {
    // Points into installed, which this const method leaves alone, so the pointers hold until it
    // returns. emplace keeps the first set of a repeated name.
    std::map<QString, const TelegramStickerSet*> byName;
    for (const TelegramStickerSet& set : installed) byName.emplace(set.name, &set);
    std::vector<TelegramStickerSet> out;
    std::set<QString> added;
    auto offer = [&](const QString& name) {
        auto it = byName.find(name);
        // Nothing is known of a name without an installed set, so it gets count 0 and passes the
        // emoji test below.
        TelegramStickerSet set = it != byName.end() ? *it->second : TelegramStickerSet{name, {}, 0, false, false};
        if (set.emoji || added.count(set.name)) return;
        added.insert(set.name);
        out.push_back(std::move(set));
    };
    // The order of these three loops is the order of the result. With favorites B, X, recent A, B
    // and installed A, B, C (emoji), D, the result is B, X, A, D.
    for (const QString& name : favorites) offer(name);
    for (const QString& name : recent) offer(name);
    for (const TelegramStickerSet& set : installed) offer(set.name);
    return out;
}

std::vector<EmojiGroup> emojiGroupsOf(const Json& answer) {
    std::vector<EmojiGroup> out;
    const Json* groups = json::member(answer, "groups");
    if (!groups || !groups->is_array()) return out;
    std::set<QString> taken;
    for (const Json& element : *groups) {
        if (!element.is_object()) continue;
        const auto iconId = telegramEmojiIdOf(json::text(element, "icon_id"));
        const auto kind = json::text(element, "kind");
        if (!iconId || !kind) continue;
        EmojiGroup group;
        // An unknown kind leaves before the icon id is taken, so a later group of a known kind can
        // still use that id.
        if (*kind == QLatin1String("normal")) group.kind = EmojiGroupKind::normal;
        else if (*kind == QLatin1String("greeting")) group.kind = EmojiGroupKind::greeting;
        else continue;
        if (!taken.insert(*iconId).second) continue;  // taken even if this one is dropped below
        group.iconId = *iconId;
        group.emoticons = namesOf(element, "emoticons");
        if (group.emoticons.empty()) continue;
        group.title = json::text(element, "title").value_or(QString());
        // A group without a usable icon address is still kept, with icon unset.
        if (auto icon = json::text(element, "icon")) group.icon = mxcAddressOf(icon->trimmed());
        out.push_back(std::move(group));
    }
    return out;
}

} // namespace tolm
