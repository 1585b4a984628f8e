#pragma once
// Where a search query stands in a message text, and the one-line excerpt
// of a found message.

#include <QString>

#include <optional>

namespace tolm {

struct SearchHighlight {
    int start = 0;
    int end = 0;  // exclusive; runs to the end of the matched word
    bool operator==(const SearchHighlight&) const = default;
};

// The word start that matches most of the query's leading characters
// (case-insensitive), the earliest among equals.
std::optional<SearchHighlight> searchHighlightIn(const QString& text, const QString& query);
// The text on one line, cut to a window around the match when longer than 120 units.
QString searchSnippet(const QString& text, const QString& query);

} // namespace tolm
