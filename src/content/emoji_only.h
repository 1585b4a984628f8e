#pragma once
// Which message texts count as emoji alone (shown large without a bubble),
// and the sizes by emoji count.

#include "content/message_html.h"
#include "content/model_enums.h"

#include <QString>

#include <optional>
#include <vector>

namespace tolm {

struct BigEmoji {
    int count = 0;   // every emoji, plain and custom
    int custom = 0;  // custom emoji among them
    std::vector<TextRun> runs;  // parsed rich text; empty when read from the plain body
    bool operator==(const BigEmoji&) const = default;
    // The only emoji when it is one custom emoji.
    std::optional<InlineEmoji> single() const;
    bool allCustom() const { return custom == count; }
};

// The number of emoji when every non-blank grapheme cluster is one; none
// when one is not.
std::optional<int> emojiCountOf(const QString& text);
int emojiOnlyCount(const QString& text);

// What of a message decides whether it is shown large.
struct EmojiCandidate {
    MessageKind kind = MessageKind::text;
    bool hasAttachment = false;
    bool centred = false;          // shown as a centred line
    bool hasUpdate = false;        // carries an update announcement
    QString body;
    std::optional<QString> richText;
};
std::optional<BigEmoji> bigEmojiOf(const EmojiCandidate& message);

double emojiFontSize(int count);
double desktopEmojiFontSize(int count);
double phoneCustomEmojiSide(int count, bool allCustom);
double phoneEmojiFontSize(int count, bool allCustom);
double desktopCustomEmojiSide(int count, bool allCustom);

} // namespace tolm
