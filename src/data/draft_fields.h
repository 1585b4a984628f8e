#pragma once
// Between the composer field and a draft: the field writes custom emoji as
// one placeholder unit each, the draft as their alt texts, so offsets of
// styles and emoji move between the two.

#include "data/drafts.h"

#include <QChar>
#include <QDateTime>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tolm {

// Placeholder unit -> the custom emoji it stands for.
using WrittenEmoji = std::map<QChar, CustomEmoji>;

ChatDraft draftOfField(const WrittenEmoji& writtenEmoji, const std::vector<Mention>& remembered,
                       const std::optional<QString>& replyTo, const StyleRanges& styles, const QString& text,
                       const QDateTime& time);

struct DraftField {
    StyleRanges styles;
    QString text;
    bool operator==(const DraftField&) const = default;
};

// emojiChar gives (and registers with the field) the placeholder of an emoji.
DraftField fieldOf(const ChatDraft& draft, const std::function<QChar(const CustomEmoji&)>& emojiChar);

// The chat list's line for a draft: cut to 150 units, line breaks folded into one space, trimmed.
QString draftPreview(const ChatDraft& draft);

} // namespace tolm
