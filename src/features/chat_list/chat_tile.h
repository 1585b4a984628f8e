#pragma once
// One chat row of the chat list, painted: what marks a row shows and which
// wins (TileMarks), its measured layout per width (TileLayout, rectangles by
// part key), and the row object that keeps both until its summary, options,
// theme or width change. Two looks: the phone row (70 or 78 px, fading
// title, pinned capsule) and the desktop row (62 px, open-row colours, a
// narrow avatar-only form under 100 px).

#include "data/models.h"
#include "features/stories/story_rings.h"
#include "widgets/theme/theme.h"

#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class QPainter;

namespace tolm {
class AppLocalizations;
}

namespace tolm::chatlist {

// What the caller asks of a row.
struct TileOptions {
    std::optional<bool> pinned;  // none: the summary's own pin
    bool selected = false;
    bool reorder = false;
    bool showDraft = false;
    QString highlight;  // search text coloured in the preview

    bool operator==(const TileOptions&) const = default;
};

// Where the row stands: the look, the setting of three-line rows, whether
// it is the chat open beside the list, the time the row times are told
// against and the locale ("en" or "ru").
struct TileContext {
    bool desktop = false;
    bool threeLines = false;
    bool open = false;
    QDateTime now;
    QString locale = QStringLiteral("en");
    // Window pixels per app pixel: the row's measures grow with its text.
    double scale = 1;

    bool operator==(const TileContext&) const = default;
};

enum class TileDelivery { none, sending, sent, read };
enum class TileTrailing { none, reorder, failed, unread, pinned };

// The row's marks, derived from the summary on every build.
struct TileMarks {
    bool pinned = false;
    bool unread = false;
    bool loud = false;  // unread and not muted
    bool failed = false;
    bool muted = false;
    bool mention = false;  // the "@" badge before the counter
    std::optional<ChatDraft> draft;
    std::optional<QDateTime> time;
    TileDelivery delivery = TileDelivery::none;
    TileTrailing trailing = TileTrailing::none;

    bool operator==(const TileMarks&) const = default;
};

TileMarks tileMarks(const ChatSummary& summary, const TileOptions& options, const TileContext& context);

// The draft's one line: at most 150 characters, line breaks as spaces, trimmed.
QString draftLine(const QString& text);

// Colour roles of the preview's pieces.
enum class PreviewRole { typing, draftLabel, text, prefix, label, highlight };
struct PreviewPiece {
    QString text;
    PreviewRole role = PreviewRole::text;
    bool newLine = false;  // starts on the next line

    bool operator==(const PreviewPiece&) const = default;
};
// The preview line: typing, else the shown draft, else the last message with
// its sender prefix, the first match of highlight coloured.
std::vector<PreviewPiece> previewPieces(const AppLocalizations& l10n, const ChatSummary& summary,
                                        const TileMarks& marks, const QString& highlight, int lines);

double tileHeight(const TileContext& context);
// The row time's style: unread loud, unread muted (medium weight) or read.
TextStyle tileTimeStyle(const Theme& theme, const TileMarks& marks);

// The measured parts of a row, by key ("avatar", "title", "chat-muted",
// "chat-verified", "time", "chat-sending", "chat-sent", "chat-read",
// "chat-pinned", "chat-pin-glyph", "preview", "chat-reorder", "chat-failed",
// "chat-unread", "chat-mention", "chat-selected").
struct TileLayout {
    double width = 0;
    double height = 0;
    bool narrow = false;
    std::map<QString, QRectF> rects;

    QRectF rect(const QString& key) const;
    bool has(const QString& key) const { return rects.count(key) > 0; }
};

// Per-row facts the screen knows beside the summary.
struct TileExtras {
    bool verified = false;  // wears the verified badge
    bool online = false;    // the partner's online dot
    // The arcs of the chat's story ring; none: the avatar is not ringed.
    std::vector<StoryArc> story;
};

// One painted row with its cached layout.
class ChatTileRow {
public:
    ChatTileRow(ChatSummaryPtr summary, TileOptions options);

    const ChatSummaryPtr& summary() const { return summary_; }
    const TileOptions& options() const { return options_; }
    // A new summary or options drops the cached layout only when it differs.
    void set(ChatSummaryPtr summary, TileOptions options);

    // Measures for width when anything that the layout reads changed.
    const TileLayout& layout(double width, const Theme& theme, const TileContext& context,
                             const AppLocalizations& l10n, const TileExtras& extras);
    const TileMarks& marks() const { return marks_; }
    // The measured texts: the title as drawn (cut with an ellipsis on the
    // desktop, whole and faded on the phone), the time and the preview lines.
    const QString& titleText() const { return title_; }
    bool titleFades() const { return titleFades_; }
    const QString& timeText() const { return timeText_; }
    std::vector<std::vector<PreviewPiece>> previewLines() const;
    bool measured() const { return measured_; }
    // Drops the text layouts (a row far off screen).
    void release();

    // Paints at the row's top-left corner of painter's origin.
    void paint(QPainter& painter, const Theme& theme, bool hovered, const QImage& avatar) const;

private:
    void measure(double width, const Theme& theme, const AppLocalizations& l10n);

    ChatSummaryPtr summary_;
    TileOptions options_;
    TileExtras extras_;
    TileContext context_;
    TileMarks marks_;
    TileLayout layout_;
    const Theme* theme_ = nullptr;
    bool russian_ = false;
    bool measured_ = false;

    // Texts fitted to their rooms at measure time.
    QString title_;
    bool titleFades_ = false;
    QString timeText_;
    struct Line {
        std::vector<PreviewPiece> pieces;  // already cut to the room
    };
    std::vector<Line> preview_;
};

// Where the phone selection check and the desktop one sit.
QRectF selectionCheckRect(const TileContext& context);

} // namespace tolm::chatlist
