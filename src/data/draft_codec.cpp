/*
 * Converts a chat draft to JSON and back. Writing leaves out empty parts but always includes the
 * time. Reading accepts both JSON types through one template and drops damaged parts one by one;
 * only content that is not an object gives no draft at all. Mentions, emoji and styles depend on
 * the text, so read() takes and cuts the text first and then checks the others against it.
 */
#include "data/draft_codec.h"

#include "base/json_read.h"
#include "content/message_markup.h"
#include "content/text_cut.h"

#include <set>

namespace tolm {

namespace {

using OJson = nlohmann::ordered_json;

// QDateTime stops at this many milliseconds either side of the epoch.
constexpr std::int64_t kLatestMs = 8'640'000'000'000'000;

// Takes only numbers stored as integers: 2.0 and "2" both give none.
template <class J>
std::optional<std::int64_t> strictInteger(const J& object, const char* key) {
    const J* v = json::member(object, key);
    if (!v || !(v->is_number_integer() || v->is_number_unsigned())) return std::nullopt;
    return json::checked<std::int64_t>(*v);
}

template <class J>
std::optional<Mention> mentionOf(const J& element) {
    if (!element.is_object()) return std::nullopt;
    auto text = json::text(element, "text");
    auto user = json::text(element, "user_id");
    if (!text || !user || text->isEmpty() || user->isEmpty()) return std::nullopt;
    return Mention{*text, *user};
}

// The caller makes sure that element is an object.
template <class J>
std::optional<DraftEmoji> emojiOf(const J& element) {
    auto offset = strictInteger(element, "offset");
    auto length = strictInteger(element, "length");
    auto alt = json::text(element, "alt");
    auto mxc = mxcAddressOf(json::text(element, "mxc"));
    if (!offset || !length || !alt || !mxc) return std::nullopt;
    // The range is checked before the casts to int below, which would otherwise change larger
    // values.
    if (*offset < 0 || *offset > INT32_MAX || *length < 0 || *length > INT32_MAX) return std::nullopt;
    DraftEmoji out;
    out.offset = static_cast<int>(*offset);
    out.length = static_cast<int>(*length);
    out.emoji = CustomEmoji{*mxc, *alt, telegramEmojiIdOf(json::text(element, "tg_id"))};
    // Falls back to the emoji's own address, which is why draftContent() leaves out a still equal
    // to it.
    out.still = mxcAddressOf(json::text(element, "still")).value_or(*mxc);
    out.pack = json::text(element, "pack").value_or(QString());
    out.id = json::text(element, "id").value_or(QString());
    out.repaint = json::boolean(element, "repaint").value_or(false);
    return out;
}

bool stands(const DraftEmoji& e, const QString& text) {
    if (e.offset < 0 || e.length <= 0) return false;
    // Widened before adding, since offset and length may each be as large as INT32_MAX and their
    // sum would overflow an int.
    if (static_cast<qsizetype>(e.offset) + e.length > text.size()) return false;
    // Positions count UTF-16 units. In "hi 🙂" the emoji has offset 3 and length 2, and the two
    // units there must equal its alt text; after an edit that moved them the emoji is dropped.
    return QStringView(text).mid(e.offset, e.length) == e.emoji.alt;
}

template <class J>
StyleRanges stylesOf(const J& value, const QString& text) {
    if (!value.is_object()) return {};
    const J* of = json::member(value, "of");
    const J* ranges = json::member(value, "ranges");
    if (!of || !ranges || !ranges->is_array()) return {};
    if (!(of->is_number_integer() || of->is_number_unsigned())) return {};
    // Ranges hold bare positions, which mean nothing in a different text. If the text was changed
    // without its styles, or read() had to cut it, the mark no longer matches and all ranges are
    // dropped.
    if (json::checked<std::int64_t>(*of) != static_cast<std::int64_t>(draftTextMark(text))) return {};
    const std::int64_t size = text.size();
    StyleRanges found;
    int looked = 0;
    for (const auto& r : *ranges) {
        // Counts every entry looked at, broken ones too, so a long list of bad entries also ends
        // here.
        if (looked++ >= kDraftRangesRead) break;
        if (!r.is_object()) continue;
        auto offset = strictInteger(r, "offset");
        auto length = strictInteger(r, "length");
        auto kindName = json::text(r, "kind");
        if (!offset || !length || !kindName || *offset < 0 || *length < 1) continue;
        // Subtracts instead of adding, so a huge length cannot overflow. With size 10 and offset
        // 8, length 2 fits and length 3 is refused.
        if (*offset > size || *length > size - *offset) continue;
        auto kind = styleKindNamed(*kindName);
        if (!kind) continue;
        std::optional<QString> url;
        // A null url counts as absent; one of another type drops the range.
        if (const J* u = json::member(r, "url"); u && !u->is_null()) {
            if (!u->is_string()) continue;
            url = json::qstr(u->template get<std::string>());
        }
        if (*kind == StyleKind::link && !linkAddressOf(url)) continue;
        // Stored as offset and length, held as start and end: offset 3 with length 4 becomes 3 to
        // 7.
        found.push_back({*kind, static_cast<int>(*offset), static_cast<int>(*offset + *length), url});
    }
    return tidyStyles(found, textOffset(text.size()));
}

template <class J>
std::optional<ChatDraft> read(const J& content) {
    if (!content.is_object()) return std::nullopt;
    ChatDraft draft;
    if (auto text = json::text(content, "text")) draft.text = cutText(*text, kDraftTextLimit);
    if (auto reply = json::text(content, "reply_to"); reply && !reply->isEmpty()) draft.replyTo = *reply;
    std::int64_t ms = 0;
    // A missing time or one out of range leaves 0, the epoch, and the draft is still read.
    if (auto ts = strictInteger(content, "ts"); ts && *ts >= 1 && *ts <= kLatestMs) ms = *ts;
    draft.time = QDateTime::fromMSecsSinceEpoch(ms);

    if (const J* list = json::member(content, "mentions"); list && list->is_array()) {
        std::vector<Mention> stored;
        for (const auto& m : *list)
            if (auto mention = mentionOf(m)) stored.push_back(std::move(*mention));
        // Keeps the mentions that mentionSpans finds in the cut text; one that occurs several
        // times is listed once.
        for (const auto& span : mentionSpans(draft.text, stored))
            if (std::find(draft.mentions.begin(), draft.mentions.end(), span.mention) == draft.mentions.end())
                draft.mentions.push_back(span.mention);
    }
    if (const J* list = json::member(content, "emoji"); list && list->is_array()) {
        for (const auto& e : *list) {
            if (!e.is_object()) continue;
            if (auto emoji = emojiOf(e); emoji && stands(*emoji, draft.text)) draft.emoji.push_back(std::move(*emoji));
        }
    }
    if (const J* styles = json::member(content, "styles")) draft.styles = stylesOf(*styles, draft.text);
    return draft;
}

} // namespace

// 32-bit FNV-1a over the UTF-16 units, low byte first, so the result does not depend on the
// machine's byte order. The mark is stored with drafts: a change to this calculation would make
// stylesOf() drop the styles of those already written.
std::uint32_t draftTextMark(const QString& text) {
    std::uint32_t hash = 2166136261u;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        for (const unsigned byte : {unsigned(unit & 0xFF), unsigned(unit >> 8)}) {
            hash ^= byte;
            hash *= 16777619u;
        }
    }
    return hash;
}

nlohmann::ordered_json draftContent(const ChatDraft& draft) {
    OJson content = OJson::object();
    if (!draft.text.isEmpty()) content["text"] = draft.text.toStdString();
    if (draft.replyTo) content["reply_to"] = draft.replyTo->toStdString();
    // An invalid time is written as 0, which read() turns into the epoch.
    content["ts"] = draft.time.isValid() ? draft.time.toMSecsSinceEpoch() : std::int64_t{0};
    if (!draft.mentions.empty()) {
        OJson list = OJson::array();
        for (const auto& m : draft.mentions)
            list.push_back(OJson{{"text", m.text.toStdString()}, {"user_id", m.userId.toStdString()}});
        content["mentions"] = std::move(list);
    }
    if (!draft.emoji.empty()) {
        OJson list = OJson::array();
        for (const auto& e : draft.emoji) {
            OJson item = OJson::object();
            item["offset"] = e.offset;
            item["length"] = e.length;
            item["mxc"] = e.emoji.address.toStdString();
            item["alt"] = e.emoji.alt.toStdString();
            if (e.emoji.telegramId) item["tg_id"] = e.emoji.telegramId->toStdString();
            if (!e.still.isEmpty() && e.still != e.emoji.address) item["still"] = e.still.toStdString();
            if (!e.pack.isEmpty()) item["pack"] = e.pack.toStdString();
            if (!e.id.isEmpty()) item["id"] = e.id.toStdString();
            if (e.repaint) item["repaint"] = true;
            list.push_back(std::move(item));
        }
        content["emoji"] = std::move(list);
    }
    if (!draft.styles.empty()) {
        OJson ranges = OJson::array();
        for (const auto& r : draft.styles) {
            OJson item = OJson::object();
            item["offset"] = r.start;
            item["length"] = r.end - r.start;
            item["kind"] = styleKindName(r.kind).toStdString();
            if (r.url) item["url"] = r.url->toStdString();
            ranges.push_back(std::move(item));
        }
        // The mark ties the ranges to this exact text, and stylesOf() compares it when reading.
        content["styles"] = OJson{{"of", draftTextMark(draft.text)}, {"ranges", std::move(ranges)}};
    }
    return content;
}

std::optional<ChatDraft> draftOf(const nlohmann::json& content) { return read(content); }
std::optional<ChatDraft> draftOf(const nlohmann::ordered_json& content) { return read(content); }

} // namespace tolm
