/*
 * Reads a bot's inline answer into a page of results, field by field. Only the ids are required:
 * without a valid query id the page is refused, and without a valid result id that one result is
 * left out. Other unusable fields become empty or absent and do not cost the rest.
 */
#include "data/telegram/telegram_inline_results.h"

#include "base/json_read.h"
#include "data/telegram/telegram_bot_answers.h"

#include <nlohmann/json.hpp>

namespace tolm {

using Json = nlohmann::json;

namespace {

// An id of 1 to 64 code points, taken as it stands.
std::optional<QString> inlineIdOf(const Json& object, const char* key) {
    auto id = json::text(object, key);
    // An over-long id is refused, not shortened, because a shortened id would no longer match the
    // one the bridge gave. Comparing sizes shows whether anything was cut, so 64 emoji of one code
    // point each still pass although they take 128 UTF-16 units.
    if (!id || id->isEmpty() || firstCodePoints(*id, 64).size() != id->size()) return std::nullopt;
    return id;
}

// Trimmed and cut to limit code points; empty counts as missing.
std::optional<QString> cut(const Json& object, const char* key, int limit) {
    const auto value = json::text(object, key);
    if (!value) return std::nullopt;
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return firstCodePoints(trimmed, limit);
}

// A JSON integer of 1 or more that fits an int.
std::optional<int> positiveIntOf(const Json& object, const char* key) {
    const Json* v = json::member(object, key);
    // Rejects 5.0 as well, since it is stored as a floating-point number.
    if (!v || !v->is_number_integer()) return std::nullopt;
    const auto n = json::checked<int>(*v);
    if (!n || *n < 1) return std::nullopt;
    return n;
}

} // namespace

std::optional<InlineResult> InlineResult::tryParse(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto id = inlineIdOf(value, "id");
    if (!id) return std::nullopt;
    InlineResult r;
    r.id = std::move(*id);
    r.type = json::text(value, "type").value_or(QString());
    r.title = cut(value, "title", 256);
    r.description = cut(value, "description", 512);
    r.url = cut(value, "url", 512);
    r.thumb = json::isTrue(value, "thumb");
    r.width = positiveIntOf(value, "w");
    r.height = positiveIntOf(value, "h");
    return r;
}

std::optional<InlineResults> InlineResults::of(const Json& answer) {
    if (!answer.is_object()) return std::nullopt;
    auto queryId = inlineIdOf(answer, "query_id");
    if (!queryId) return std::nullopt;
    InlineResults out;
    out.queryId = std::move(*queryId);
    if (auto next = json::text(answer, "next_offset"); next && !next->isEmpty()) out.nextOffset = std::move(next);
    out.gallery = json::isTrue(answer, "gallery");
    if (const Json* row = json::member(answer, "switch_pm"); row && row->is_object()) {
        if (auto text = cut(*row, "text", 128)) {
            const Json* param = json::member(*row, "param");
            // A missing or invalid parameter leaves the row in place with an empty param; only a
            // missing text drops the row.
            out.switchRow = InlineSwitchRow{std::move(*text), param ? botStartParam(*param).value_or(QString()) : QString()};
        }
    }
    out.placeholder = cut(answer, "placeholder", 256);
    if (const Json* results = json::member(answer, "results"); results && results->is_array()) {
        std::size_t looked = 0;
        for (const Json& entry : *results) {
            // Counts entries looked at, not results kept: with 60 entries and ten bad ones among
            // the first 50, 40 results come out.
            if (looked++ == kMaxResults) break;
            if (auto r = InlineResult::tryParse(entry)) out.results.push_back(std::move(*r));
        }
    }
    return out;
}

} // namespace tolm
