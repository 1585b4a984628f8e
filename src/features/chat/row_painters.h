#pragma once
// The painters of a message row's bodies, one per body kind, as the row has
// one builder per kind: the row builds its layout with the builder of its
// kind, keeps the kind, and paints the body with that kind's painter from
// the rectangles the builder laid. What every row shares (the sender, the
// forward and reply blocks, the text, the link preview, the reactions)
// stays the row's own.

#include "content/emoji_refs.h"
#include "data/models.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace tolm {

struct TextStyle;
struct TranscriptState;

namespace bubble {

struct PollShown;
struct RowContext;
struct RowLayout;

// The body a row was built with.
enum class BodyKind { none, emoji, sticker, roundVideo, album, picture, file, voice, kinds, poll };

// A piece of large emoji as laid out: emoji text at its size, or one
// custom emoji filling its box.
struct EmojiPiece {
    QRectF rect;  // row coordinates
    QString text;
    double size = 0;  // the text's pixel size
    std::optional<InlineEmoji> custom;
    bool operator==(const EmojiPiece&) const = default;
};

// What a body painter paints from.
struct BodyPaint {
    QPainter& p;
    const RowContext& ctx;
    const RowLayout& layout;
    const ChatMessage& message;
    const std::vector<ChatMessage>& items;  // an album's messages
    // A picture in its rounded box with the row's media overlay over it.
    std::function<void(const ChatMessage& item, const QRectF& box, double radius)> picture;
    // Large emoji that carry custom emoji: their pieces.
    const std::vector<EmojiPiece>* emoji = nullptr;
    // A poll body: what the chat's polls say of it, read once a paint.
    const PollShown* poll = nullptr;
};

using BodyPainter = void (*)(const BodyPaint& body);

// The painter of a body kind; none for a row without a body.
BodyPainter bodyPainter(BodyKind kind);

// Text cut to the width with an ellipsis.
QString elided(const TextStyle& style, const QString& text, double width);

// A voice note's transcript in the text style; the note that no words were
// recognised a fifth smaller.
TextStyle transcriptStyleOf(const TextStyle& text, const std::optional<TranscriptState>& state);

} // namespace bubble
} // namespace tolm
