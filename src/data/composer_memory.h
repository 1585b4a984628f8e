#pragma once
// What the user picks in the composer panels, remembered across runs: emoji
// use counts (the "recent" row), custom emoji behind them, skin tones, the
// last panel tab, recent reactions and the soft-keyboard heights.

#include "content/emoji_refs.h"

#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tolm {

enum class ComposerTab { emoji, gif, stickers };

QString composerTabName(ComposerTab tab);

// A custom emoji as the panels remember it: what it draws and where it came from.
struct RecentCustomEmoji {
    CustomEmoji emoji;
    QString still;  // the still address; the media address when it has none
    QString pack;
    QString id;
    bool repaint = false;
    bool operator==(const RecentCustomEmoji&) const = default;
};

// One entry of the recent list: an emoji string or a custom emoji.
struct RecentEmoji {
    std::optional<QString> emoji;
    std::optional<RecentCustomEmoji> custom;
    bool operator==(const RecentEmoji&) const = default;
};

// "custom:" + pack + "/" + id.
QString customRecentKey(const RecentCustomEmoji& emoji);

struct ComposerMemory {
    static constexpr std::size_t kRecentLimit = 48;
    static constexpr std::size_t kReactionLimit = 20;

    std::map<QString, RecentCustomEmoji> customRecent;
    std::vector<QString> recentReactions;                // newest first
    std::vector<std::pair<QString, int>> emojiUse;        // key -> count, in insertion order
    std::map<QString, QString> skinTones;
    ComposerTab tab = ComposerTab::emoji;
    std::optional<double> keyboardHeight;
    std::optional<double> keyboardHeightLandscape;

    bool operator==(const ComposerMemory&) const = default;

    // Never fails: bad parts fall back to their defaults, and a first run
    // counts the default emoji.
    static ComposerMemory decode(const std::optional<QString>& text);
    QString encode() const;

    ComposerMemory usedEmoji(const QString& key) const;
    ComposerMemory usedCustomEmoji(const RecentCustomEmoji& emoji) const;
    ComposerMemory usedReaction(const QString& reaction) const;
    ComposerMemory withSkinTone(const QString& base, const QString& toned) const;
    ComposerMemory withKeyboardHeight(bool landscape, double height) const;
    ComposerMemory withTab(ComposerTab tab) const;

    std::optional<int> useCount(const QString& key) const;
    // The most used keys, most first, no more than 48.
    std::vector<QString> ranked() const;
    // The recent row: ranked keys, custom keys without their emoji skipped.
    std::vector<RecentEmoji> recentAll() const;
};

} // namespace tolm
