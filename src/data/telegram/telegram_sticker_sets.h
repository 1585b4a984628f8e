#pragma once
// The sticker sets of a Telegram account as the Telegram bridge lists them
// (GET vantor/sticker_sets): the installed sets and the names of the sets
// the account keeps as favourites and as recently used; the answers of
// several accounts merged into one; and the sets a user may bring over to
// this app's sticker panel, favourites first. Also Telegram's emoji groups
// (GET vantor/emoji_groups). The readers are tolerant: an element of the
// wrong shape is skipped, never an error.

#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace tolm {

struct TelegramStickerSet {
    QString name;   // the set's short name on Telegram, never empty: its identity
    QString title;  // empty when the bridge gave none
    std::int64_t count = 0;
    bool emoji = false;     // a custom-emoji set
    bool official = false;  // one of Telegram's own

    bool operator==(const TelegramStickerSet&) const = default;
};
// "TelegramStickerSet(<name>, <title>, <count>)"
QString printed(const TelegramStickerSet& set);
std::ostream& operator<<(std::ostream& out, const TelegramStickerSet& set);
std::size_t qHash(const TelegramStickerSet& set, std::size_t seed = 0) noexcept;

struct TelegramStickerSets {
    std::vector<TelegramStickerSet> installed;  // in the bridge's order
    std::vector<QString> favorites;             // set names
    std::vector<QString> recent;                // set names
    bool premium = false;                       // carried, not shown

    bool operator==(const TelegramStickerSets&) const = default;

    // Any JSON value; what is not an object reads as no sets.
    static TelegramStickerSets fromJson(const nlohmann::json& answer);
    // One account's answer as it is; several: installed sets, favourites
    // and recents each in account order, the first of each name (letter
    // case aside) kept; premium is the first account's.
    static TelegramStickerSets merged(const std::vector<TelegramStickerSets>& accounts);

    // The installed custom-emoji sets, which the panel cannot take.
    int emojiSets() const;
    // The sets offered for the panel: favourites, then recents, then the
    // other installed sets, each name once, emoji sets left out. A name the
    // installed list lacks is offered by its name alone.
    std::vector<TelegramStickerSet> choices() const;
};

enum class EmojiGroupKind { normal, greeting };

// One of Telegram's emoji groups (the category strip of its emoji panel).
struct EmojiGroup {
    QString iconId;               // the custom emoji of its icon (digits)
    std::optional<QString> icon;  // the icon's mxc address, when valid
    std::vector<QString> emoticons;  // never empty
    QString title;
    EmojiGroupKind kind = EmojiGroupKind::normal;

    bool operator==(const EmojiGroup&) const = default;
};
// The answer's "groups": an object with a valid icon id, kind "normal" or
// "greeting" and at least one emoji makes a group; a repeated icon id is
// skipped (also when its first group was dropped). Any other answer: none.
std::vector<EmojiGroup> emojiGroupsOf(const nlohmann::json& answer);

} // namespace tolm
