#pragma once
// The one writer of the app's HTML subset: composed text (plain text, style
// ranges, mentions, custom-emoji placeholders) becomes the plain body, the
// formatted body and the mentioned users of a Matrix message. Also the
// markdown marks users may type, turned into style ranges before writing.

#include "content/emoji_refs.h"
#include "content/mentions.h"
#include "content/text_styles.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace tolm {

// The host of Matrix permalinks (matrix.to).
QString matrixPermalinkHost();

struct MessageMarkup {
    QString plain;
    std::optional<QString> html;   // none when the text has no formatting
    std::vector<QString> userIds;  // in order of first mention, "*" excluded
    bool room = false;
    bool operator==(const MessageMarkup&) const = default;
};

// Placeholder unit (a one-unit text) -> its custom emoji.
using EmojiMap = std::map<QString, CustomEmoji>;

MessageMarkup messageMarkup(const QString& text, const EmojiMap& emoji = {}, bool markdown = false,
                            const std::vector<Mention>& mentions = {}, const StyleRanges& styles = {});

// The address of a typed link (http, https, mailto, tg), normalised; none
// when it is not usable.
std::optional<QString> linkAddressOf(const std::optional<QString>& url);

struct MarkedText {
    QString text;
    StyleRanges ranges;
};

// Markdown marks (``` blocks, `code`, **bold**, __italic__, ||spoiler||,
// ~~strike~~) turned into ranges and removed from the text.
MarkedText telegramMarkdown(const QString& text, const StyleRanges& ranges);

} // namespace tolm
