/*
 * Turns composer text into a stored draft and back, and folds a draft into a preview line.
 * draftOfField expands placeholders into alt texts and records where each field position lands;
 * fieldOf collapses the alt texts again and shifts style offsets by what was removed. Both tidy
 * the moved styles against the length of the new text, so that text has to be complete first.
 */
#include "data/draft_fields.h"

#include "content/text_cut.h"

#include <QRegularExpression>

#include <algorithm>

namespace tolm {

ChatDraft draftOfField(const WrittenEmoji& writtenEmoji, const std::vector<Mention>& remembered,
                       const std::optional<QString>& replyTo, const StyleRanges& styles, const QString& text,
                       const QDateTime& time) {
    const QString trimmed = trimmedText(text);
    QString out;
    out.reserve(trimmed.size());
    std::vector<int> offsets;  // field offset (in the trimmed text) -> draft offset
    offsets.reserve(static_cast<std::size_t>(trimmed.size()) + 1);
    std::vector<DraftEmoji> emoji;
    for (const QChar unit : trimmed) {
        offsets.push_back(textOffset(out.size()));
        auto it = writtenEmoji.find(unit);
        if (it == writtenEmoji.end()) {
            out += unit;
            continue;
        }
        DraftEmoji e;
        e.offset = textOffset(out.size());
        e.length = textOffset(it->second.alt.size());
        e.emoji = it->second;
        e.still = it->second.address;
        // An emoji with an empty alt text has no place in the draft, so it goes along with its
        // placeholder.
        if (e.length > 0) emoji.push_back(e);
        out += it->second.alt;
    }
    // The extra entry maps the end position, which a style range may reach. For "a", a placeholder
    // with alt ":cat:" and "b", offsets is 0, 1, 6, 7, so a style over field 1 to 2 covers draft 1
    // to 6.
    offsets.push_back(textOffset(out.size()));

    std::vector<Mention> mentions;
    for (const auto& span : mentionSpans(out, remembered))
        if (std::find(mentions.begin(), mentions.end(), span.mention) == mentions.end()) mentions.push_back(span.mention);

    const StyleRanges onTrimmed = stylesOfTrimmed(text, styles);
    const int last = int(offsets.size()) - 1;
    const StyleRanges moved = stylesMoved(onTrimmed, [&](int p) { return offsets[std::size_t(std::clamp(p, 0, last))]; });
    ChatDraft draft(out, replyTo, time);
    draft.styles = tidyStyles(moved, textOffset(out.size()));
    draft.mentions = std::move(mentions);
    draft.emoji = std::move(emoji);
    return draft;
}

DraftField fieldOf(const ChatDraft& draft, const std::function<QChar(const CustomEmoji&)>& emojiChar) {
    auto emoji = draft.emoji;
    std::stable_sort(emoji.begin(), emoji.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    const QString& text = draft.text;
    QString out;
    std::vector<std::pair<int, int>> replaced;
    int cursor = 0;
    for (const auto& e : emoji) {
        if (e.offset < cursor || e.length <= 0) continue;
        if (qsizetype(e.offset) + e.length > text.size()) continue;
        // Where the text at the offset is not exactly the alt text, it stays ordinary text.
        if (QStringView(text).mid(e.offset, e.length) != e.emoji.alt) continue;
        out += QStringView(text).mid(cursor, e.offset - cursor);
        out += emojiChar(e.emoji);
        replaced.emplace_back(e.offset, e.offset + e.length);
        cursor = e.offset + e.length;
    }
    out += QStringView(text).mid(cursor);
    // Each replaced alt text shrinks to one unit. With 1 to 6 replaced, position 7 becomes 3,
    // while 4, inside the alt text, falls back to 1, the start of the placeholder.
    auto place = [&](int p) {
        int moved = p;
        for (const auto& [start, end] : replaced) {
            if (p >= end) moved -= (end - start) - 1;
            else if (p > start) moved -= p - start;
        }
        return moved;
    };
    return {tidyStyles(stylesMoved(draft.styles, place), textOffset(out.size())), out};
}

QString draftPreview(const ChatDraft& draft) {
    static const QRegularExpression breaks(QStringLiteral("[ \\t]*(?:\\r?\\n[ \\t]*)+"));
    QString line = cutText(draft.text, 150);
    line.replace(breaks, QStringLiteral(" "));
    return trimmedText(line);
}

} // namespace tolm
