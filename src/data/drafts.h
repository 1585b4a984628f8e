#pragma once
// A chat's unsent composer content.

#include "content/emoji_refs.h"
#include "content/mentions.h"
#include "content/text_styles.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tolm {

// One custom emoji placed in a draft's text: where its alt text stands and
// what it draws. The still address, pack, id and repaint flag ride along but
// do not make two placements different.
struct DraftEmoji {
    int offset = 0;  // UTF-16 offset of the alt text
    int length = 0;  // UTF-16 length of the alt text
    CustomEmoji emoji;
    QString still;   // the still address; the media address when it has none
    QString pack;
    QString id;
    bool repaint = false;

    bool operator==(const DraftEmoji& other) const {
        return offset == other.offset && length == other.length && emoji == other.emoji;
    }
};

// The chat service reads text, replyTo and time; the composer's drafts layer
// adds its mentions, custom emoji and style ranges.
struct ChatDraft {
    ChatDraft() = default;
    ChatDraft(QString text_, std::optional<QString> replyTo_ = std::nullopt, QDateTime time_ = {},
              StyleRanges styles_ = {}, std::vector<Mention> mentions_ = {}, std::vector<DraftEmoji> emoji_ = {})
        : text(std::move(text_)), replyTo(std::move(replyTo_)), time(std::move(time_)), styles(std::move(styles_)),
          mentions(std::move(mentions_)), emoji(std::move(emoji_)) {}

    QString text;
    std::optional<QString> replyTo;  // event id of the replied message
    QDateTime time;                  // last change
    StyleRanges styles;              // over text
    std::vector<Mention> mentions;
    std::vector<DraftEmoji> emoji;   // custom emoji standing in text as their alt texts

    // Everything but the time.
    bool sameAs(const ChatDraft& other) const {
        return text == other.text && replyTo == other.replyTo && mentions == other.mentions &&
               emoji == other.emoji && styles == other.styles;
    }
    bool operator==(const ChatDraft& other) const { return time == other.time && sameAs(other); }

    // A draft that counts: some text or a reply target. An empty draft is how
    // a chat's draft is cleared.
    bool hasContent() const { return !text.isEmpty() || replyTo.has_value(); }
    bool isEmpty() const { return !hasContent(); }
};

} // namespace tolm
