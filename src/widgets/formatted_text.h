#pragma once
// The text of one message laid out for painting: each block (plain or quote)
// is one QTextLayout, built once from the runs and broken into lines again
// only when the width changes. Painting, hit testing, the selection and the
// spoiler cover all read this cached layout, so a list row keeps one of these
// per message and paints it from the cache.

#include "content/message_html.h"
#include "content/text_styles.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QLineF>
#include <QPainterPath>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QTextLayout;

namespace tolm {

struct Theme;

// Colours and fonts of formatted text. Filled by the caller from the theme;
// the defaults are the light desktop look of an incoming message.
struct FormattedTextStyle {
    QFont font = defaultFont();
    QStringList codeFamilies{QStringLiteral("monospace"), QStringLiteral("Roboto Mono"),
                             QStringLiteral("Droid Sans Mono"), QStringLiteral("Courier New")};
    QColor text = QColor::fromRgba(0xFF333333);
    QColor link = QColor::fromRgba(0xFF3A8BD8);
    bool underlineLinks = false;               // else only while hovered
    QColor quoteLine = QColor::fromRgba(0xFF3A8BD8);     // bar and quote mark
    std::optional<QColor> quoteFill;           // quoteLine at alpha 0.12 when absent
    std::optional<QColor> quoteLink;           // link when absent
    QColor selection = QColor::fromRgba(0x663A8BD8);
    QColor highlight = QColor::fromRgba(0x4D3A8BD8);     // the lit search match
    std::optional<QColor> dust;                // spoiler particles; text colour when absent

    static QFont defaultFont();
    // The look of a message bubble's text in the theme: the own bubble's
    // colours when outgoing; an incoming message's quotes take the sender's
    // colour when the bubble shows sender names.
    static FormattedTextStyle bubble(const Theme& theme, bool outgoing,
                                     std::optional<QColor> senderColour = std::nullopt);
    // The look inside a quote block: 2 smaller, quote link colour for links.
    FormattedTextStyle quoted() const;
    QColor quoteFillColor() const;
};

// Draws one custom emoji into a square; the default paints its alt text.
using InlineEmojiPainter = std::function<void(QPainter&, const QRectF&, const InlineEmoji&)>;

enum class TextHitKind { none, link, mention, hashtag, command, userLink, spoiler, code };

// What lies under a point: the entity and the drawn-text range of its run.
struct TextHit {
    TextHitKind kind = TextHitKind::none;
    QUrl link;         // link, mention, hashtag, command, userLink
    QString value;     // username, tag, command, user id, or the code text
    int start = 0;
    int end = 0;
    bool operator==(const TextHit&) const = default;
};

// How one paint shows the text.
struct FormattedTextPaint {
    bool revealed = true;          // spoilers uncovered
    int selectionStart = 0;        // drawn-text offsets, end exclusive
    int selectionEnd = 0;
    std::optional<QUrl> hovered;   // underlined while hovered
    std::optional<std::pair<int, int>> lit;  // search match
    double dustTime = 0;           // seconds, moves the spoiler particles
    // While a spoiler opens: the circle inside which spoilers show.
    std::optional<QPointF> rippleCentre;
    double rippleRadius = 0;
};

class FormattedText {
public:
    FormattedText(std::vector<TextBlock> blocks, FormattedTextStyle style, LinkRules rules = {});
    ~FormattedText();
    FormattedText(FormattedText&&) noexcept;
    FormattedText& operator=(FormattedText&&) noexcept;

    // A message's body, or its formatted body when it has one.
    static FormattedText fromMessage(const QString& body, const std::optional<QString>& html,
                                     FormattedTextStyle style, LinkRules rules = {});
    // Plain text with style ranges; ranges outside the text or empty are
    // dropped, overlapping ones clipped to the text.
    static FormattedText fromStyles(const QString& text, const StyleRanges& ranges, FormattedTextStyle style);

    const std::vector<TextBlock>& blocks() const { return blocks_; }
    const QString& drawnText() const { return drawn_; }
    int length() const { return static_cast<int>(drawn_.size()); }
    bool hasSpoiler() const { return hasSpoiler_; }
    const FormattedTextStyle& style() const { return style_; }

    // Lays the text out for a width (cached: the same width costs nothing)
    // and answers the size it takes.
    QSizeF layout(qreal width);
    QSizeF size() const { return size_; }
    qreal laidWidth() const { return laidWidth_; }

    void paint(QPainter& painter, QPointF origin, const FormattedTextPaint& state = {}) const;
    void setEmojiPainter(InlineEmojiPainter painter) { emojiPainter_ = std::move(painter); }

    // Hit testing, in the text's own coordinates after layout().
    std::optional<int> charAt(QPointF point) const;
    TextHit hitAt(QPointF point, bool revealed) const;
    std::optional<QUrl> linkAt(QPointF point, bool revealed) const;
    // Nearest drawn-text offset: between blocks the nearer one, beside a
    // line its end or start.
    int offsetAt(QPointF point) const;
    bool overText(QPointF point) const;
    std::pair<int, int> wordAt(int offset) const;
    std::pair<int, int> paragraphAt(int offset) const;
    // The selected words (links as shown) and what copying puts on the
    // pasteboard (disguised links with their address).
    QString plain(int start, int end) const;
    QString copy(int start, int end) const;

    // Tight boxes of a drawn-text range, and of the spoiler text.
    std::vector<QRectF> rangeRects(int start, int end) const;
    const std::vector<QRectF>& spoilerRects() const { return spoilerRects_; }
    // The run holding a drawn-text offset (none between blocks).
    const TextRun* runAt(int offset, int* runStart = nullptr) const;

private:
    struct Span {
        int start = 0;  // in the block
        int end = 0;
        const TextRun* run = nullptr;
    };
    struct Block {
        std::unique_ptr<QTextLayout> layout;
        bool quote = false;
        int start = 0;   // in the drawn text
        int length = 0;
        std::vector<Span> spans;
        std::vector<int> emoji;  // block positions of drawn custom emoji
        QPointF textPos;
        QSizeF textSize;
        QRectF rect;
        bool first = false;
        bool last = false;
        // The shaped glyphs of each run at the laid width, with the link
        // colour where the run has one (else the pen's text colour).
        std::vector<std::pair<QGlyphRun, std::optional<QColor>>> glyphs;
        // Underlines and strike-through lines, drawn over the glyphs.
        struct Decoration {
            QLineF line;
            qreal width = 1;
            std::optional<QColor> color;
        };
        std::vector<Decoration> decorations;
        // Custom emoji boxes from the text's top-left, with the alt-text
        // picture drawn for the device pixel ratio last painted at.
        struct EmojiBox {
            QRectF box;
            const TextRun* run = nullptr;
            mutable QPixmap picture;
            mutable qreal pictureDpr = 0;
        };
        std::vector<EmojiBox> emojiBoxes;
        // A quote's rounded fill, its bar clipped to that shape, and its
        // mark, from the text's origin.
        QPainterPath quoteBox;
        QPainterPath quoteBar;
        QPainterPath quoteMark;
    };

    void build();
    void layoutBlock(Block& block, qreal width) const;
    void blockRangeRects(const Block& block, int from, int to, std::vector<QRectF>& out) const;
    const Block* blockAt(QPointF point) const;
    TextHit hitOf(int offset, bool revealed) const;
    void paintBlock(QPainter& p, const Block& b, QPointF origin, const FormattedTextPaint& state) const;
    void drawGlyphs(QPainter& p, const Block& b, QPointF at) const;
    void paintEmoji(QPainter& p, const Block& b, QPointF at, bool spoilersHidden) const;

    std::vector<TextBlock> blocks_;
    FormattedTextStyle style_;
    FormattedTextStyle quotedStyle_;
    LinkRules rules_;
    QString drawn_;
    bool hasSpoiler_ = false;
    std::vector<Block> laid_;
    qreal laidWidth_ = -1;
    QSizeF size_;
    std::vector<QRectF> spoilerRects_;
    InlineEmojiPainter emojiPainter_;
};

// The hit kind of a link (mention, hashtag, bot command, Matrix user
// permalink under the desktop rules, or a plain link) and its value.
TextHit classifyLink(const QUrl& link, LinkRules rules);

// The spoiler cover: drifting particles over the areas, the same picture for
// the same time. density: square pixels of area per particle.
void paintSpoilerDust(QPainter& painter, const std::vector<QRectF>& areas, const QColor& color, double density,
                      double seconds);

// How long the circle that opens a spoiler grows, in milliseconds.
int spoilerRippleDuration(double radius, double devicePixelRatio);

} // namespace tolm
