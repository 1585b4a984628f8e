#pragma once
// The Telegram bridge's answer to an inline bot query: a page of results
// the user may send into the chat. Pure readers; neither throws. A value of
// another JSON type than the one named counts as missing; a text cut to N
// is trimmed, an empty result counts as missing, a longer one keeps its
// first N code points.

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace tolm {

struct InlineResult {
    QString id;    // 1 to 64 characters, untrimmed
    QString type;  // as the bridge names it, empty when missing
    std::optional<QString> title;        // cut to 256
    std::optional<QString> description;  // cut to 512
    std::optional<QString> url;          // cut to 512
    bool thumb = false;  // the bridge can deliver a thumbnail
    std::optional<int> width;   // 1 or more
    std::optional<int> height;  // 1 or more

    bool operator==(const InlineResult&) const = default;
    // None for anything but an object with a valid "id".
    static std::optional<InlineResult> tryParse(const nlohmann::json& value);
};

// The row that leads to the bot's own chat.
struct InlineSwitchRow {
    QString text;   // cut to 128, never empty
    QString param;  // a valid start parameter, else empty

    bool operator==(const InlineSwitchRow&) const = default;
};

struct InlineResults {
    QString queryId;  // 1 to 64 characters, needed to send a result
    std::optional<QString> nextOffset;  // none: no further page
    bool gallery = false;  // a picture grid instead of a list
    std::optional<InlineSwitchRow> switchRow;
    std::optional<QString> placeholder;  // cut to 256
    std::vector<InlineResult> results;   // at most 50

    bool operator==(const InlineResults&) const = default;
    static constexpr std::size_t kMaxResults = 50;
    // None for anything but an object with a valid "query_id".
    static std::optional<InlineResults> of(const nlohmann::json& answer);
};

} // namespace tolm
