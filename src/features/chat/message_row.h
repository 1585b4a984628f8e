#pragma once
// One painted row of the message list. The row is measured once per width
// and content into a RowLayout (rectangles by name), then painted and
// hit-tested from that cache; decoded pictures are borrowed from a picture
// source and never owned by the row.

#include "data/models.h"
#include "data/telegram/telegram_comments.h"
#include "features/chat/bubble_shape.h"
#include "features/chat/inline_keys.h"
#include "features/chat/poll_body.h"
#include "features/chat/row_painters.h"
#include "features/chat/row_target.h"
#include "features/chat/status_mark.h"
#include "features/chat/story_cell_source.h"
#include "features/chat/video_bodies.h"
#include "features/chat/voice_bodies.h"
#include "widgets/formatted_text.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <optional>
#include <vector>

class QPainter;

namespace tolm {

class BotKeyPresses;
struct BigEmoji;
struct Theme;
struct ThemeText;
struct TextStyle;

namespace bubble {

// Decoded pictures at a drawn size, by media address; none: the row draws
// its placeholder (and the caller may start the download).
using PictureSource = std::function<std::optional<QImage>(const QString& mxc, QSize size)>;

// Where an unfetched reel's still stands while photos wait for a tap.
enum class ReelStill { shown, asking, requested };

// How the media bodies stand now: drawn over the cached layout, so a change
// costs a repaint and no measuring.
struct MediaStates {
    bool autoplayGifs = true;     // the policy: GIFs play by themselves
    bool animateSpoilers = true;  // the policy: spoiler dust moves
    double dustTime = 0;          // seconds, moves the dust
    // A download in flight: its fraction (0 until the first report).
    std::function<std::optional<double>(const QString& eventId)> progress;
    // The frame of a GIF that plays, at a size.
    std::function<std::optional<QImage>(const QString& eventId, QSize size)> frames;
    // The voice note that plays, and at what speed.
    std::function<bool(const QString& eventId)> voicePlaying;
    double voiceSpeed = 1;
    // The chat is off screen or its window is away: GIFs hold their still.
    bool gifsPaused = false;
    // A GIF that waits for a tap before it loads and plays; without it the
    // policy's autoplay decides for every GIF.
    std::function<bool(const QString& eventId)> gifAsking;
    // An animated sticker moves over its row: its still is not drawn beneath.
    std::function<bool(const QString& eventId)> stickerMoving;
    // How a video or round video stands: its file, its player, its buttons.
    std::function<VideoRowState(const QString& eventId)> video;
    // How far a round video's circle has grown while it plays with sound
    // (0 small, 1 grown; the phone look only); none: all stay small.
    std::function<double(const QString& eventId)> roundGrowth;
    // A single emoji whose animated version is ready: its row shows the
    // animation in place of the text; none: every emoji stays text.
    std::function<bool(const QString& emoji)> emojiAnimated;
    // Such an emoji's picture, when the service answers with a still one.
    std::function<std::optional<QImage>(const QString& emoji)> emojiStill;
    // An Instagram reel whose fetch from the bridge runs: a spinner in its button.
    std::function<bool(const QString& eventId)> reelFetching;
    // An unfetched reel's still while photos wait for a tap: the download
    // arrow, then a spinner once tapped; only a shown still has the load button.
    std::function<ReelStill(const QString& eventId)> reelStill;
};

struct RowContext {
    const Theme* theme = nullptr;
    QSizeF window{1200, 800};  // the logical window size the width rules read
    double pixelRatio = 1;
    bool russian = false;
    double radius = 17;        // the bubble corner setting
    double textSize = 16;      // the message text size setting (at the 16-px base)
    PictureSource pictures;
    // The size a picture's own bytes gave once decoded, by event id: the
    // shape of a picture whose message names none; none while unknown.
    std::function<std::optional<QSize>(const QString& eventId)> pictureShapes;
    MediaStates media;
    VoiceStates voice;  // the one playback, for voice and music bodies
    // Decoded avatars by address at a pixel side; none: the initials.
    std::function<std::optional<QImage>(const QString& mxc, int side)> avatars;
    // Reactions show the faces of the people who reacted by the chat's kind:
    // in a group only while a message has few of them.
    bool inGroup = true;
    QString ownUserId;
    // The search in the chat: the found messages, whose text lights searchText.
    std::shared_ptr<const std::set<QString>> searchFound;
    QString searchText;
    bool largeEmoji = true;  // a message of a few emoji alone shows them large, without a bubble
    // The list's viewport in the row's coordinates: the outgoing gradient
    // spans it, so each bubble shows its slice of one gradient.
    std::optional<QRectF> viewport;
    // A channel post's view count, where the chat has post counters; none:
    // the meta shows no views.
    std::function<std::optional<std::int64_t>(const QString& eventId)> postViews;
    // The counters of a channel post whose comments show a button under its
    // bubble, from the ids of its delivered messages (an album's, in order);
    // none: no button.
    std::function<std::optional<PostCounters>(const std::vector<QString>& eventIds)> postComments;
    // A Telegram chat: a shared Telegram contact can be written to from it.
    bool telegramChat = false;
    // The chat has bots: "/command" in message text is tappable (desktop rules).
    bool botCommands = false;
    // The height of a live card that stands in the bubble in place of the
    // message's text (an update offer) at a width; none: the text shows.
    std::function<std::optional<double>(const ChatMessage& message, double width)> cardHeight;
    // Draws the custom emoji in message text; none: their alt texts.
    InlineEmojiPainter customEmoji;
    // The avatar address of a forward's origin, a person or a chat; none:
    // the header shows the origin's initials.
    std::function<std::optional<QString>(const ForwardedFrom& origin)> forwardAvatars;
    // The open chat's bots: inline keyboards draw only where they take
    // presses, and a key waiting for its answer draws busy. Null: none draw.
    const BotKeyPresses* botKeys = nullptr;
    // Stories the messages name (story_rows.h); null: shares and replies
    // show their words and mentions their service line.
    const StoryCellSource* stories = nullptr;
    // The still map around a place at a drawn size (logical pixels); none:
    // the map's ground shows with the pin.
    std::function<std::optional<QImage>(const GeoPoint& center, QSizeF size)> mapStills;
    // The chat's Telegram polls (poll_body.h); null: a poll shows as an
    // ordinary message.
    const PollRowSource* polls = nullptr;
};

// The theme's message text scaled from its 16-px base to the user's size.
TextStyle messageTextOf(const ThemeText& text, const RowContext& context);

// A file message's size line: the size, or while it is sent the bytes
// uploaded of the total; empty without a size.
QString fileSizeLine(const ChatMessage& message, bool russian);

// Where the run of one sender stands and how the message list shows it.
struct RunFlags {
    bool firstOfRun = true;
    bool lastOfRun = true;
    bool groupIncoming = false;  // beside the avatar column, with the sender line

    bool operator==(const RunFlags&) const = default;
};

// Rectangles by name, in row coordinates. Names: "bubble", "sender",
// "forward", "forward-avatar", "reply", "text", "media", "album-<i>", "file", "file-disc",
// "voice", "voice-toggle", "waveform", "voice-transcribe", "voice-speed",
// "round-video", "round-speed" (the place of the speed pill, shown while the
// video plays with sound), "round-transcribe", "round-transcription",
// "sticker", "emoji" (large emoji without a bubble), "emoji-text",
// "preview", "reaction-<key>", "meta", "status", "date-pill",
// "unread-line", "saved-empty", "service-pill" (a message shown as a line),
// "tg-buttons" with "tg-button-<row>-<column>" (an inline keyboard) and
// "bot-buttons" with botButtonKey names (the rates bot's buttons),
// "comments-button" (a channel post's comments, inside the bubble's foot),
// "comments-side" (their round counter beside a post without a bubble),
// "story-picture", "story-expired", "story-reply" with "story-reply-still",
// and a mention's "story-mention" or "story-mention-expired" (story_rows.h).
struct RowLayout {
    double width = 0;
    double height = 0;
    std::map<QString, QRectF> rects;
    bool metaInline = false;     // at the end of the last text line
    bool metaOnPicture = false;  // in a dark box over the picture's corner
    bool bubbleless = false;

    QRectF rect(const QString& name) const;
    bool has(const QString& name) const { return rects.count(name) > 0; }
};

// What a point hits: the smallest named part holding it (a tap scope), else
// "bubble" inside the outline, else nothing.
std::optional<QString> hitTest(const RowLayout& layout, const QPainterPath& outline, QPointF point);

class MessageRow {
public:
    // items: one message, or an album's messages in album order (the last
    // one stands for the row).
    MessageRow(std::vector<ChatMessage> items, RunFlags flags);
    ~MessageRow();

    const ChatMessage& message() const { return items_.back(); }
    const std::vector<ChatMessage>& items() const { return items_; }
    const RunFlags& flags() const { return flags_; }
    // New run flags keep the layout when they do not change it; a changed
    // tail starts the outline's cross-fade.
    void setFlags(RunFlags flags, const QDateTime& now, bool motion);
    void setStatus(MessageStatus status, const QDateTime& now, bool motion);

    // Measures for width (cached: the same width and context cost nothing).
    double resizeGetHeight(double width, const RowContext& context);
    // The height alone: known without building again after releaseHeavy.
    double heightAt(double width, const RowContext& context);
    // The height when the row was measured at this width; none otherwise.
    std::optional<double> knownHeight(double width, const RowContext& context) const;
    // A guess of the height without measuring (for rows far out of view).
    double estimatedHeight(double width) const;
    const RowLayout& layout() const { return layout_; }
    // What a paint of the row may touch (row coordinates, after
    // resizeGetHeight): its parts, with the bubble's tail and shadow.
    QRectF paintedBounds() const;
    // The laid-out text of the "text" part; null without one, or while the
    // row is out of view and gave its layout back.
    const FormattedText* text() const { return text_.get(); }
    // The pieces of large emoji that carry custom emoji, as laid out.
    const std::vector<EmojiPiece>& emojiPieces() const { return emojiPieces_; }
    BubbleShape shape() const;
    QPainterPath outline() const;  // row coordinates
    std::optional<QString> hitTest(QPointF point) const { return bubble::hitTest(layout_, outline(), point); }
    // The tap scope at a point of the row, after resizeGetHeight. Inside the
    // text it is the entity under the point (links, mentions, spoilers).
    RowTarget targetAt(QPointF point) const;
    // The shape the message menu grows from: the bubble's outline, or the
    // rounded box of a bubbleless message (row coordinates).
    QPainterPath menuOutline() const;
    // The hover text at a point: the full time over the meta, the sender's
    // name over the avatar, a link's address where its text hides it.
    QString tooltipAt(QPointF point, bool russian) const;

    void paint(QPainter& p, const RowContext& context, const QDateTime& now) const;
    // The keys under the bubble as laid out (none: no keys), from where
    // the row stands; keys.telegram tells an inline keyboard.
    const LaidKeys& keys() const { return keys_; }
    QPointF keysOrigin() const { return keysAt_; }
    // The key of a part named "tg-button-..." or a rates button's name;
    // null for any other part.
    const TelegramButton* inlineKeyAt(const QString& part) const;
    const MessageButton* messageButtonAt(const QString& part) const;
    // The last paint drew a key waiting for its answer (its ring turns).
    bool keysBusy() const { return paintedBusy_; }
    // Covered pictures (sent as spoilers) show once uncovered by a tap.
    bool mediaCovered() const;
    // Where the load button of an unfetched Instagram reel stands in the
    // row, when the row draws one there; none otherwise.
    std::optional<QRectF> reelButton() const;
    void uncoverMedia() { uncovered_ = true; }
    // Spoilers in the text stay covered by dust until revealed; while one
    // opens, a circle (text coordinates) grows inside which it shows.
    bool textCovered() const;
    void revealText();
    void setTextRipple(std::optional<QPointF> centre, double radius);
    // The link of the text under the pointer, underlined while it stays
    // there (the desktop's hover); none: no link is.
    void setHoveredLink(std::optional<QUrl> link) { hoveredLink_ = std::move(link); }
    const std::optional<QUrl>& hoveredLink() const { return hoveredLink_; }
    // Measured again at the next resizeGetHeight (what the layout reads changed).
    void forgetLayout() { laidWidth_ = -1; }
    // Drops what is cheap to rebuild (text layouts) when the row leaves view.
    void releaseHeavy();
    // Asks the picture source for every picture the row draws, at the sizes
    // it draws them, without painting: a row coming near the view has its
    // pictures decoded before it shows. After resizeGetHeight.
    void askPictures(const RowContext& context) const;
    bool animating(const QDateTime& now) const;
    // Whether the row's pixels depend on where it stands in the view: an own
    // bubble shows its slice of a gradient that spans the view.
    bool paintsByPlace(const Theme& theme) const;
    const StatusMotion& statusMotion() const { return status_; }

    // What of a round video's transcript its layout holds: the button beside
    // the circle, and the text of the panel under it while it shows.
    struct LaidTranscript {
        bool button = false;
        std::optional<QString> text;
        bool operator==(const LaidTranscript&) const = default;
    };
    // The transcript text the row was laid out with; none while hidden.
    const std::optional<QString>& transcriptText() const { return laidTranscript_.text; }

private:
    // build() lays the row out: a line, a sticker, or a bubble whose parts
    // come from one builder per kind of content, then placed together.
    struct Frame;
    void build(const RowContext& context);
    Frame frameOf(const RowContext& context) const;
    void buildLine(const RowContext& context);
    void buildSticker(const Frame& frame);
    void buildEmoji(const Frame& frame, const BigEmoji& big);
    // A single custom emoji alone: a picture in the frame of a sticker.
    void buildCustomEmoji(const Frame& frame, const InlineEmoji& emoji);
    // A single emoji shown by its animation, in the same square.
    void buildEmojiAnimation(const Frame& frame);
    // The square of a single emoji alone, and what stands around it.
    QRectF placeEmojiSquare(const Frame& frame);
    void finishEmojiSquare(const Frame& frame, const QRectF& square);
    // Custom emoji among large emoji, flowed in lines aligned to the end;
    // answers the text's size, its pieces placed from its top left.
    QSizeF layEmojiPieces(const Frame& frame, const BigEmoji& big, double room);
    // The round comments counter of a channel post beside a content without a bubble.
    void placeSideComments(const Frame& frame, const QRectF& content);
    // The time pill over the corner of a sticker's content.
    void placeBubblelessMeta(const Frame& frame, const QRectF& content);
    // The reply quote on its pill beside a bubbleless content (what stands
    // beside it included); answers its bottom, the row's top without one.
    double placeBubblelessQuote(const Frame& frame, const QRectF& beside, double contentWidth);
    // A reply quote on its pill at its natural size, within a width.
    QSizeF serviceQuoteSize(const Frame& frame, double maxWidth) const;
    // The reaction chips under a message without a bubble; answers their bottom.
    double placeBubblelessChips(const Frame& frame, const QRectF& content, double bottom);
    void addHeaderParts(Frame& frame) const;
    void addAlbum(Frame& frame);
    void addPicture(Frame& frame) const;
    void addFile(Frame& frame) const;
    void addVoice(Frame& frame) const;
    void addKindBody(Frame& frame);
    // A Telegram poll the chat's polls know; false: none.
    bool addPollBody(Frame& frame);
    // What the poll body was laid out with (the parts that change its shape).
    struct LaidPoll {
        bool shown = false;
        bool results = false;
        bool solution = false;
        PollFooter footer = PollFooter::total;
        bool operator==(const LaidPoll&) const = default;
    };
    LaidPoll laidPollOf(const RowContext& context) const;
    LaidPoll laidPoll_;
    mutable bool paintedPollMoving_ = false;
    void addText(Frame& frame);
    // A live card in place of the text (the update offer); false: none.
    bool addCard(Frame& frame);
    void addPreview(Frame& frame) const;
    struct PreviewPicture {
        bool small = false;
        double height = 0;  // a large picture's height at the block's width
    };
    // k: window pixels per app pixel.
    static PreviewPicture previewPictureOf(const LinkPreview& preview, double width, double k);
    void paintPreviewPicture(QPainter& p, const RowContext& context, const LinkPreview& preview,
                             const QRectF& box) const;
    void addReactions(Frame& frame);
    void placeBubble(Frame& frame);
    void placeAvatar(const Frame& frame, double bubbleBottom);
    // The keys under a laid bubble (or a service line); answers their height.
    double placeKeys(const Frame& frame, const QRectF& bubble);
    double layKeysIn(const RowContext& context, const QRectF& panel, bool inlineKeys);
    bool keysShownOf(const RowContext& context) const;
    void paintKeysPanel(QPainter& p, const RowContext& context, const QDateTime& now) const;
    void placeVoiceParts(const ThemeText& text, const QRectF& voice, bool transcribe);
    // The round video's speed pill place, transcribe button and transcript;
    // answers the bottom of what stands under the circle.
    double placeRoundParts(const Frame& frame, const QRectF& circle, const LaidTranscript& transcript);
    void paintBody(QPainter& p, const RowContext& context, const PollShown* poll) const;
    // Stories the message names: a mention's cell, a shared story's body,
    // a story reply's quote.
    void buildStoryMention(const RowContext& context);
    bool addStoryBody(Frame& frame) const;
    void addStoryReply(Frame& frame) const;
    // The origin a shared story's header names; none unless the story shows.
    std::optional<ForwardedFrom> storyForwardOf(const RowContext& context) const;
    void paintStoryParts(QPainter& p, const RowContext& context) const;
    // What the layout read of the stories; a change lays the row out again.
    struct LaidStories {
        std::optional<StoryCellState> story, reply;
        bool operator==(const LaidStories&) const = default;
    };
    LaidStories laidStoriesOf(const RowContext& context) const;
    LaidStories laidStories_;
    void paintMediaOverlay(QPainter& p, const RowContext& context, const ChatMessage& item, const QRectF& r,
                           double radius, const std::optional<QImage>& picture) const;

    std::vector<ChatMessage> items_;
    RunFlags flags_;
    StatusMotion status_;
    std::optional<BubbleShape> fadingFrom_;
    QDateTime fadeStart_;
    RowLayout layout_;
    double laidWidth_ = -1;
    const Theme* laidTheme_ = nullptr;
    double laidScale_ = 1;
    double laidTextSize_ = 16;
    // The colours the text layout was made with: it bakes them in, and a
    // theme keeps its address through a change of colours (the night switch).
    struct TextColors {
        QColor text, link, quoteFill;
        bool operator==(const TextColors&) const = default;
    };
    TextColors laidTextColors_;
    TextColors textColorsOf(const RowContext& context) const;
    // The layout was made at this width, theme, scale and window.
    bool laidFor(double width, const RowContext& context) const;
    double laidRadius_ = 17;
    QSizeF laidWindow_;
    std::optional<std::int64_t> laidViews_;  // the views the meta was measured with
    std::optional<PostCounters> laidComments_;  // the comments button it was measured with
    std::optional<PostCounters> commentsOf(const RowContext& context) const;
    std::optional<QSize> laidShape_;          // a picture's learnt shape it was measured with
    LaidTranscript laidTranscript_;
    double laidGrowth_ = 0;  // the round video's growth the layout was built with
    bool laidEmojiAnimated_ = false;  // laid out as a single emoji's animation
    mutable std::optional<bool> onePlainEmoji_;  // the text is one plain emoji; read when first asked
    // The row is a single plain emoji shown large whose animation is ready.
    bool emojiAnimatedOf(const RowContext& context) const;
    double roundGrowthOf(const RowContext& context) const;
    std::optional<MetaViews> metaViewsOf(const TextStyle& style) const;
    // The post's view count differs from the one the layout was built with.
    bool viewsMoved(const RowContext& context) const;
    std::optional<QSize> learntShape(const RowContext& context) const;
    std::unique_ptr<FormattedText> text_;
    std::vector<EmojiPiece> emojiPieces_;
    // The meta's time as laid out, kept while the row is in view: a paint
    // draws it without laying it out again. Rows of the same time and style
    // share one layout.
    struct MetaTime;
    mutable std::shared_ptr<const MetaTime> metaTime_;
    // The meta's time text as the last build measured it: read once a row.
    QString laidTime_;
    const MetaTime& metaTime(QPainter& p, const TextStyle& style) const;
    std::vector<std::pair<QString, QRectF>> albumTiles_;
    std::map<QString, std::vector<Person>> chipFaces_;  // by reaction key
    BodyKind bodyKind_ = BodyKind::none;  // the body it was built with, painted by its painter
    QString kindBodyName_;  // the part of a kind body, and its pieces relative to it
    std::vector<std::pair<QString, QRectF>> kindPieces_;
    bool uncovered_ = false;
    bool textRevealed_ = false;
    std::optional<QPointF> rippleCentre_;
    std::optional<QUrl> hoveredLink_;
    double rippleRadius_ = 0;
    bool released_ = false;
    LaidKeys keys_;
    QPointF keysAt_;
    bool laidKeysShown_ = false;  // the inline keyboard was laid out as shown
    mutable bool paintedBusy_ = false;
};

// Rows without a message.
RowLayout dateSeparatorLayout(double width, const QString& label, const Theme& theme);
void paintDateSeparator(QPainter& p, const RowLayout& layout, const QString& label, const Theme& theme);
// k: window pixels per app pixel.
RowLayout unreadLineLayout(double width, double k = 1);
void paintUnreadLine(QPainter& p, const RowLayout& layout, const Theme& theme, bool russian);
RowLayout savedEmptyLayout(double width, const Theme& theme, bool russian);
void paintSavedEmpty(QPainter& p, const RowLayout& layout, const Theme& theme, bool russian);

} // namespace bubble
} // namespace tolm
