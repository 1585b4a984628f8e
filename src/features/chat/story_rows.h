#pragma once
// Telegram stories where messages name them, as the painted rows draw
// them: the preview of a shared story in its bubble (or the expired line
// once it is gone), the small still of a reply to a story, and the centred
// cell of a story mention in place of a bubble. What a story looks like
// now (gone, still, duration, read) comes from the owner's StoryCellSource;
// the row only lays out and paints, and names the parts a tap falls in:
// "story-picture", "story-reply", "story-mention" (all RowScope::story).

#include "data/models.h"
#include "features/chat/message_row.h"
#include "features/chat/story_cell_source.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QSizeF>

#include <chrono>
#include <optional>

class QPainter;

namespace tolm::bubble {

// 0.53 of the available width, no more than 300; a 9:16 portrait frame.
QSizeF storyPictureSize(QSizeF available);
// The mention cell's width and its still's diameter for a screen width.
double storyMentionWidth(double screenWidth);
double storyMentionStill(double screenWidth);

// A story mention: drawn as its own cell, not a bubble.
bool isStoryMention(const ChatMessage& m);
// A story shared into the chat: the bubble's body is the story.
bool isStoryShare(const ChatMessage& m);

QString storyMentionText(const ChatMessage& m, bool russian);
QString storyMentionGoneText(const ChatMessage& m, bool russian);
// The text beside a story reply's still.
QString storyReplyText(const StoryCellState& state, bool russian);

// The header over a shared story: "Forwarded story" over its author, named
// by the reference or else by the story's info, with the author's Matrix id
// for the avatar and the name colour.
QString storyForwardLabel(bool russian);
ForwardedFrom storyForwardOrigin(const StoryRef& story, const StoryCellState& state);
// Own: the outgoing header accent; else the name colour of the author's id,
// or the incoming header accent without one.
QColor storyForwardColour(bool own, const ForwardedFrom& origin, const Theme& theme);

// The mention cell centred in a row of width (row coordinates): "story-mention"
// with "story-mention-still", "story-mention-text" and "story-mention-view",
// or, once gone, "story-mention-expired" alone. k: window pixels per app pixel.
RowLayout storyMentionLayout(double width, const ChatMessage& m, const StoryCellState& state, const Theme& theme,
                             QSizeF window, bool russian, double k);
void paintStoryMention(QPainter& p, const RowLayout& layout, const ChatMessage& m, const StoryCellState& state,
                       const StoryCellSource* source, const Theme& theme, bool russian, double pixelRatio);

// The expired line: the timer icon and "Expired story".
QSizeF storyExpiredSize(const TextStyle& style, bool russian);
void paintStoryExpired(QPainter& p, const QRectF& box, const TextStyle& style, const QColor& color, bool russian);
// The preview: the dark backdrop, the still over it, a video's duration.
void paintStoryPicture(QPainter& p, const QRectF& box, double radius, const StoryRef& story,
                       const StoryCellState& state, const StoryCellSource* source, const Theme& theme,
                       double pixelRatio);

} // namespace tolm::bubble
