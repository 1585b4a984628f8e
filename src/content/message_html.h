#pragma once
// Received message text as styled runs: the formatted-body reader (any HTML,
// kept to what the app can show, never failing), the linkifier of plain
// bodies, and the split of runs into quoted and unquoted blocks.

#include "content/emoji_refs.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace tolm {

struct RunStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool code = false;
    bool quote = false;
    bool bar = false;  // the empty marker run at the start of a quoted line
    bool spoiler = false;
    std::optional<QUrl> link;
    std::optional<InlineEmoji> emoji;
    // A colour the sender gave the words (0xRRGGBB), drawn where no link
    // colour takes its place.
    std::optional<unsigned> color;

    bool operator==(const RunStyle&) const = default;
    bool isPlain() const { return *this == RunStyle{}; }
    QString toString() const;
};

struct TextRun {
    QString text;
    RunStyle style;
    bool operator==(const TextRun&) const = default;
    QString toString() const;
};

struct TextBlock {
    std::vector<TextRun> runs;
    bool quote = false;
    bool operator==(const TextBlock&) const = default;
    QString toString() const;
};

struct LinkRules {
    bool desktop = false;      // full entity rules instead of the simple ones
    bool botCommands = false;  // with desktop: also bot commands
    bool operator==(const LinkRules&) const = default;
};

// Bounds of the reader on untrusted HTML.
inline constexpr int kMaxHtmlDepth = 256;          // deeper elements add no style or block
inline constexpr int kMaxListIndent = 8;           // list levels that indent
inline constexpr int kMaxRunsText = 256 * 1024;    // UTF-16 units written in all
inline constexpr int kMaxShownCustomEmoji = 100;   // with an alt text
inline constexpr long long kMaxListNumber = 999999999;

// The runs of a formatted body; one past the parser's caps (content/html_fragment.h)
// gives the runs of its head.
std::vector<TextRun> parseMessageHtml(const QString& html, LinkRules links = {});
// The runs of a formatted body within the parser's caps; none for one past
// them, whose plain body is shown instead (it holds the same text).
std::optional<std::vector<TextRun>> parseWholeMessageHtml(const QString& html, LinkRules links = {});
std::vector<TextRun> linkifyText(const QString& text, LinkRules rules = {});
std::vector<TextBlock> textBlocks(const std::vector<TextRun>& runs);

// A colour written "#RRGGBB" (as formatted bodies give one), as 0xRRGGBB.
std::optional<unsigned> hexColorOf(const QString& text);

// The link of an href: http(s) with a host, or mailto with an address.
std::optional<QUrl> safeLinkOf(const QString& href);

} // namespace tolm
