/*
 * Builds message rows from hand-made messages, measures them for a width, and checks the named
 * rectangles, the tap targets and the painted pixels. The usual path is a message from a helper, a
 * row with run flags, resizeGetHeight with a context, then layout, hitTest or targetAt, and paint
 * into an image. Measuring comes first, since both the tap targets and the image sizes rest on its
 * result. Callbacks in the context supply pictures, avatars, transcripts and playback state, and
 * several capture a local that the test changes between two calls. The scale tests compare a
 * scaled theme's layout with the 100 % measures times the factor. Status motion, bubble outlines
 * and the small separator rows are checked directly, without a message row.
 */
#include "features/chat/bubble_shape.h"
#include "features/chat/bubble_widths.h"
#include "features/chat/message_row.h"
#include "features/chat/reaction_chips.h"
#include "features/chat/status_mark.h"
#include "features/chat/video_bodies.h"
#include "widgets/theme/message_row_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>

namespace tolm::bubble {
namespace {

using namespace std::chrono_literals;
using test::FakeClock;

// One fixed moment serves as the messages' time, the time handed to paint and the start of the
// fake clocks, so no result depends on the day the tests run.
const QDateTime kNoon(QDate(2026, 3, 5), QTime(12, 0));

// The base of the other message helpers. The id "$e1" matters: the search test puts it into the
// found set to match this message. Callers that pass an empty text go on to set another kind, an
// attachment or a contact, or test the empty text itself.
ChatMessage textMessage(const QString& text, bool mine = false) {
    ChatMessage m;
    m.id = QStringLiteral("$e1");
    m.senderId = QStringLiteral("@ann:vantor.chat");
    m.senderName = QStringLiteral("Ann");
    m.text = text;
    m.time = kNoon;
    m.isMine = mine;
    m.status = MessageStatus::sent;
    return m;
}

// An own text forwarded from Bob, replying to Carol, with two reactions.
ChatMessage forwardedReplyWithReactions() {
    // Made as an own message so that the row has a status mark and stands on the right, both of
    // which the tap scope test relies on.
    ChatMessage m = textMessage(QStringLiteral("Look at this"), true);
    m.forwardedFrom = ForwardedFrom{QStringLiteral("Bob"), QStringLiteral("@bob:vantor.chat"), std::nullopt};
    m.replyTo = ReplyPreview{};
    m.replyTo->eventId = QStringLiteral("$r");
    m.replyTo->senderName = QStringLiteral("Carol");
    m.replyTo->text = QStringLiteral("the quoted words");
    m.reactions = {Reaction{QStringLiteral("👍"), 3, true, {}}, Reaction{QStringLiteral("🔥"), 1, false, {}}};
    return m;
}

// The sizes are optional so that a caller can leave them out or pass zero, negative or extreme
// ones. The index keeps ids apart within an album; with the default it gives "$img0", which the
// reel test matches on.
ChatMessage imageMessage(std::optional<int> w, std::optional<int> h, int index = 0) {
    ChatMessage m = textMessage(QString());
    m.id = QStringLiteral("$img%1").arg(index);
    m.kind = MessageKind::image;
    m.attachment = Attachment{};
    m.attachment->name = QStringLiteral("photo.jpg");
    m.attachment->width = w;
    m.attachment->height = h;
    return m;
}

// The context stores the address of the theme, so a theme passed in must outlive the context; a
// temporary would leave it dangling. In return, a test may assign a new theme to its local and the
// same context sees the change.
RowContext desktop(const Theme& theme = Theme::light(true)) {
    RowContext c;
    c.theme = &theme;
    c.window = {1200, 800};
    return c;
}

// Paints the row into an image: it must not crash and must draw something.
bool paints(MessageRow& row, const RowContext& context) {
    // Needs a measured row, since the image takes its size from the layout. The casts cut
    // fractions, so a height of 40.6 gives 40 pixel rows, and the lower bound of 1 keeps a flat
    // row from producing a null image that cannot be painted on.
    QImage image(int(row.layout().width), int(std::max(1.0, row.layout().height)), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    row.paint(p, context, kNoon);
    // The painter is ended before the pixels are read, so that the drawing is complete in the
    // image.
    p.end();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    // Reached only when no pixel has any alpha, which means that paint left the whole image clear.
    return false;
}

// Takes the points to tap from the layout's own rectangles, so the test holds for whatever fonts
// are installed. It needs a row that has all the parts at once, hence the message with a forward,
// a reply and two reactions.
TEST(MessageRow, TapScopesAreFoundAtTheirPoints) {
    ChatMessage m = forwardedReplyWithReactions();
    MessageRow row({m}, RunFlags{});
    const RowContext ctx = desktop();
    row.resizeGetHeight(800, ctx);
    const RowLayout& l = row.layout();
    for (const char* name : {"forward", "reply", "text", "reaction-👍", "reaction-🔥", "status", "meta", "bubble"})
        ASSERT_TRUE(l.has(QString::fromUtf8(name))) << name;

    // An empty want means that the point belongs to no part of the row.
    struct Case {
        QPointF point;
        std::optional<QString> want;
    };
    const QRectF bubble = l.rect(QStringLiteral("bubble"));
    // The last two points must hit nothing: one lies 20 left of the bubble at its middle height,
    // the other near the row's top left corner, far from an own bubble, which stands at the right.
    const Case cases[] = {
        {l.rect(QStringLiteral("forward")).center(), QStringLiteral("forward")},
        {l.rect(QStringLiteral("reply")).center(), QStringLiteral("reply")},
        {l.rect(QStringLiteral("reaction-👍")).center(), QStringLiteral("reaction-👍")},
        {l.rect(QStringLiteral("reaction-🔥")).center(), QStringLiteral("reaction-🔥")},
        // The status mark lies inside the meta; the smaller scope wins.
        {l.rect(QStringLiteral("status")).center(), QStringLiteral("status")},
        {l.rect(QStringLiteral("meta")).topLeft() + QPointF(1, 1), QStringLiteral("meta")},
        // The bubble's padding, inside the outline.
        {QPointF(bubble.center().x(), bubble.top() + 3), QStringLiteral("bubble")},
        {QPointF(bubble.left() - 20, bubble.center().y()), std::nullopt},
        {QPointF(5, 5), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(row.hitTest(c.point), c.want) << c.point.x() << "," << c.point.y();

    // Parts are stacked top to bottom inside the bubble, on the right side.
    EXPECT_LT(l.rect(QStringLiteral("forward")).bottom(), l.rect(QStringLiteral("reply")).top());
    EXPECT_LT(l.rect(QStringLiteral("reply")).bottom(), l.rect(QStringLiteral("text")).top());
    // An own bubble hangs from the row's right end: its edge is 800 less the tail's space,
    // whatever its width. The tolerance covers rounding in the sums.
    EXPECT_NEAR(bubble.right(), 800 - kMessageRowMetrics.tailSpace, 1e-9);
    EXPECT_TRUE(bubble.contains(l.rect(QStringLiteral("status"))));
    EXPECT_TRUE(paints(row, ctx));
}

// Checks the placing of the time in three steps: a short text that must share its line, a run of
// growing texts that must meet both outcomes, and a link preview that rules sharing out.
TEST(MessageRow, TheMetaSharesTheLastLineOnlyWhenItFits) {
    const RowContext ctx = desktop();
    MessageRow shortRow({textMessage(QStringLiteral("Hi"))}, RunFlags{});
    shortRow.resizeGetHeight(800, ctx);
    EXPECT_TRUE(shortRow.layout().metaInline);
    const QRectF text = shortRow.layout().rect(QStringLiteral("text"));
    const QRectF meta = shortRow.layout().rect(QStringLiteral("meta"));
    EXPECT_NEAR(meta.bottom(), text.bottom(), 1.0);
    // A gap after the end of the line (the laid text box may be a fraction wider).
    EXPECT_GE(meta.left(), text.right() + kMessageRowMetrics.metaGap - 0.5);

    // Texts of growing length: the meta goes inline exactly when the last
    // line leaves room for it, else on a line of its own; the bubble never
    // outgrows the text column and the tail column.
    const double cap = 2 * 11 + messageTextMaxWidth(ctx.window, false, true) + kMessageRowMetrics.tailColumn;
    // Both counters must end above zero. Without them a layout that chose the same place for all
    // 120 texts would pass, because the checks of the other branch would not have run.
    int inlineCount = 0, ownLineCount = 0;
    QString words;
    for (int count = 1; count <= 120; ++count) {
        // Every third word is longer: counts 1 and 2 add "word", count 3 adds "longerword". The
        // last line therefore ends at uneven places, and the texts come close to the limit from
        // different distances.
        words += count % 3 ? QStringLiteral("word ") : QStringLiteral("longerword ");
        // The trailing space is trimmed so that it cannot count towards the width of the last
        // line.
        MessageRow row({textMessage(words.trimmed())}, RunFlags{});
        row.resizeGetHeight(800, ctx);
        const RowLayout& l = row.layout();
        const QRectF bubble = l.rect(QStringLiteral("bubble"));
        const QRectF body = l.rect(QStringLiteral("text"));
        const QRectF m = l.rect(QStringLiteral("meta"));
        EXPECT_LE(bubble.width(), cap + 1e-9) << count;
        EXPECT_TRUE(bubble.contains(m)) << count;
        // The two branches are checked by different measures: inline, the bottoms agree within a
        // pixel; otherwise the time starts no higher than the text's bottom edge.
        if (l.metaInline) {
            ++inlineCount;
            EXPECT_NEAR(m.bottom(), body.bottom(), 1.0) << count;
        } else {
            ++ownLineCount;
            EXPECT_GE(m.top(), body.bottom() - 1e-9) << count;
        }
    }
    EXPECT_GT(inlineCount, 0);
    EXPECT_GT(ownLineCount, 0);

    // A link preview always puts the meta on its own line.
    ChatMessage linked = textMessage(QStringLiteral("x"));
    // The text is a single letter, so there would be ample room beside it; the preview alone is
    // what forces the time down.
    linked.linkPreview = LinkPreview{};
    linked.linkPreview->url = QStringLiteral("https://example.org");
    linked.linkPreview->title = QStringLiteral("Example");
    MessageRow previewRow({linked}, RunFlags{});
    previewRow.resizeGetHeight(800, ctx);
    EXPECT_FALSE(previewRow.layout().metaInline);
    EXPECT_GE(previewRow.layout().rect(QStringLiteral("meta")).top(),
              previewRow.layout().rect(QStringLiteral("preview")).bottom() - 1e-9);
}

// Builds one row from several picture messages and finds each tile by its name, "album-0" upwards.
// The two large counts, 13 and 40, check that the tiles still fit the media box beyond ten items.
TEST(MessageRow, AlbumsOfEveryCountPlaceEachItem) {
    const RowContext ctx = desktop();
    for (int n : {2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 40}) {
        SCOPED_TRACE(n);
        std::vector<ChatMessage> items;
        // Widths run through 800, 900 and 1000 and heights through 600 and 800, so neighbours
        // differ in proportion. Item 4, for example, is 900 by 600, since 4 % 3 is 1 and 4 % 2 is
        // 0.
        for (int i = 0; i < n; ++i)
            items.push_back(imageMessage(800 + 100 * (i % 3), 600 + 200 * (i % 2), i));
        MessageRow row(items, RunFlags{});
        row.resizeGetHeight(800, ctx);
        const QRectF media = row.layout().rect(QStringLiteral("media"));
        // Stops here when there is no media box, since the checks of the tiles against it would
        // then say nothing.
        ASSERT_FALSE(media.isEmpty());
        for (int i = 0; i < n; ++i) {
            const QRectF tile = row.layout().rect(QStringLiteral("album-%1").arg(i));
            ASSERT_FALSE(tile.isEmpty()) << i;
            // The box is widened by a millionth on each side, so a tile that ends exactly on the
            // edge is not refused because of rounding.
            EXPECT_TRUE(media.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(tile)) << i;
            // The tile lies inside the media box and the bubble, so this also checks that the
            // innermost part wins the tap.
            EXPECT_EQ(row.hitTest(tile.center()), QStringLiteral("album-%1").arg(i));
        }
        EXPECT_TRUE(row.layout().rect(QStringLiteral("bubble")).contains(media));
    }
}

// Runs the same sticker for both sides. It has no bubble, so its distance from the row's end uses
// insets of its own, and the time lies in a pill over the picture's lower right corner.
TEST(MessageRow, AStickerCarriesItsTimeOverItsCornerAndKeepsToItsSide) {
    const RowContext ctx = desktop();
    for (const bool mine : {false, true}) {
        ChatMessage m = textMessage(QString(), mine);
        m.kind = MessageKind::sticker;
        m.attachment = Attachment{};
        m.attachment->width = 512;
        m.attachment->height = 256;
        // The flags go by position: the row starts its run, the row ends its run, and the row
        // belongs to a group that shows avatars.
        MessageRow row({m}, RunFlags{true, true, false});
        row.resizeGetHeight(800, ctx);
        const QRectF sticker = row.layout().rect(QStringLiteral("sticker"));
        const QRectF meta = row.layout().rect(QStringLiteral("meta"));
        const double side = kMessageRowMetrics.kind.stickerDesktopSide;
        EXPECT_EQ(sticker.size(), QSizeF(side, side / 2)) << "a 2:1 sticker in the desktop's square";
        // Own stickers are measured from the row's right end at 800, others from the left end at
        // 0, each with its own inset.
        EXPECT_DOUBLE_EQ(mine ? 800 - sticker.right() : sticker.left(),
                         mine ? kMessageRowMetrics.ownBubblelessInset : kMessageRowMetrics.otherBubblelessInset);
        EXPECT_DOUBLE_EQ(sticker.right() - meta.right(), kMessageRowMetrics.stickerPillInset);
        EXPECT_DOUBLE_EQ(sticker.bottom() - meta.bottom(), kMessageRowMetrics.stickerPillInset);
        EXPECT_TRUE(sticker.contains(meta));
        // The pill is drawn in its box, never beyond the sticker's corner.
        QImage image(int(row.layout().width), int(std::max(1.0, row.layout().height)), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            // The painter lives in a block of its own, so its destructor finishes the drawing
            // before the pixels below are read.
            QPainter p(&image);
            row.paint(p, ctx, kNoon);
        }
        const int y = int(meta.center().y());
        // Looks along the pill's middle line just past the sticker. For a right edge at 150 it
        // reads pixels 151 to 161, skipping the edge pixel that smoothing may touch, and it stops
        // sooner where the image ends, as it can for an own sticker.
        for (int x = int(std::ceil(sticker.right())) + 1; x < std::min(image.width(), int(sticker.right()) + 12); ++x)
            EXPECT_EQ(qAlpha(image.pixel(x, y)), 0) << "x " << x << (mine ? " mine" : " theirs");
        // Three pixels inside the pill's right end something must be drawn. Without this the scan
        // above would also pass for a row that painted nothing.
        EXPECT_NE(qAlpha(image.pixel(int(meta.right()) - 3, y)), 0);
    }
}

// A group's member and name changes come as service lines: a centred pill
// with the line's words, never a bubble that reads "File".
TEST(MessageRow, AServiceLineIsACentredPillWithItsWords) {
    // Each kind of service line is built in the same way and must give a pill in place of a
    // bubble, whether it names people, an actor or both.
    const RowContext ctx = desktop();
    struct Case {
        const char* name;
        TelegramServiceKind kind;
        bool withPeople;
    };
    for (const Case& c : {Case{"a group created", TelegramServiceKind::groupCreated, false},
                          Case{"people added", TelegramServiceKind::added, true},
                          Case{"someone joined by link", TelegramServiceKind::joinedByLink, true}}) {
        SCOPED_TRACE(c.name);
        ChatMessage m = textMessage(QString());
        m.kind = MessageKind::telegramService;
        m.asLine = true;
        TelegramService line;
        line.kind = c.kind;
        line.network = ChatNetwork::vantor;
        // A join by link has no actor: the one who joined is listed among the people instead. The
        // other kinds take the message's sender as the actor.
        if (c.kind != TelegramServiceKind::joinedByLink) line.actor = TelegramServicePerson{m.senderId, m.senderName};
        if (c.withPeople) line.people = {TelegramServicePerson{QStringLiteral("@bob:vantor.chat"), QStringLiteral("Bob")}};
        m.service = line;
        // The flags ask for an avatar on purpose, so its absence below comes from the message
        // being a line and not from the flags.
        MessageRow row({m}, RunFlags{true, true, true});
        row.resizeGetHeight(800, ctx);
        const RowLayout& layout = row.layout();
        ASSERT_TRUE(layout.has(QStringLiteral("service-pill")));
        EXPECT_FALSE(layout.has(QStringLiteral("bubble")));
        EXPECT_FALSE(layout.has(QStringLiteral("avatar"))) << "a line stands outside the sender's run";
        const QRectF pill = layout.rect(QStringLiteral("service-pill"));
        // The middle of the row is 400, half of the 800 it was measured for.
        EXPECT_NEAR(pill.center().x(), 400, 0.5);
        EXPECT_DOUBLE_EQ(pill.top(), kMessageRowMetrics.lines.servicePillTop);
        EXPECT_DOUBLE_EQ(layout.height - pill.bottom(), pill.top()) << "as much room below the pill as above";
        EXPECT_TRUE(paints(row, ctx));
    }
}

// An event the app cannot decrypt reads as such in its bubble and in a reply
// to it, in both languages; never as a "File".
TEST(MessageRow, AnEncryptedMessageSaysItCannotBeShown) {
    struct Case {
        bool russian;
        const char* words;
    };
    for (const Case& c : {Case{false, "This message is encrypted and can't be shown"},
                          Case{true, "Сообщение зашифровано и не может быть показано"}}) {
        SCOPED_TRACE(c.words);
        RowContext ctx = desktop();
        ctx.russian = c.russian;
        // The layout gives rectangles but not words, so the wording is checked by width: the
        // encrypted message must be exactly as wide as a plain one that spells out the expected
        // sentence. The context is captured by reference, with the language already set.
        const auto widthOf = [&](const ChatMessage& m, const char* part) {
            MessageRow row({m}, RunFlags{true, true, true});
            row.resizeGetHeight(1200, ctx);
            return row.layout().rect(QString::fromLatin1(part)).width();
        };
        ChatMessage sealed = textMessage(QString());
        sealed.kind = MessageKind::encrypted;
        const double said = widthOf(textMessage(QString::fromUtf8(c.words)), "text");
        // Guards the comparison that follows: two missing parts, both of width zero, would
        // otherwise count as equal.
        ASSERT_GT(said, 0);
        EXPECT_DOUBLE_EQ(widthOf(sealed, "text"), said);

        ChatMessage answer = textMessage(QStringLiteral("ok"));
        answer.replyTo = ReplyPreview{};
        answer.replyTo->senderName = QStringLiteral("B");
        answer.replyTo->kind = MessageKind::encrypted;
        // A copy of the answer, so the sender's name and the body stay the same and the two blocks
        // differ only in the quoted kind and text. The encrypted one carries no text, so its words
        // have to come from the row itself.
        ChatMessage quoting = answer;
        quoting.replyTo->kind = MessageKind::text;
        quoting.replyTo->text = QString::fromUtf8(c.words);
        EXPECT_DOUBLE_EQ(widthOf(answer, "reply"), widthOf(quoting, "reply"));
    }
}

// Feeds sizes and attachments that make no sense and expects a row that is still finite, within
// its width and painted. What is drawn is not compared, only that something is.
TEST(MessageRow, BrokenInputDrawsThePlaceholder) {
    // The phone's dark theme is used in a row 390 wide while the context's window stays 1200 by
    // 800. A part sized from the window alone would stick out of the row and fail the check of the
    // right edges.
    const RowContext ctx = desktop(Theme::dark(false));
    ChatMessage oddMime = imageMessage(1, 1);
    oddMime.attachment->mimeType = QStringLiteral("application/x-what");
    ChatMessage voice = textMessage(QString());
    voice.kind = MessageKind::voice;
    voice.attachment = Attachment{};
    // One level is far too large to be a bar's height and one is negative, and there are just
    // three of them, so drawing has to cope with both the range and the number.
    voice.attachment->waveform = {5000, -3, 17};
    ChatMessage file = textMessage(QString());
    file.kind = MessageKind::file;
    file.attachment = Attachment{};
    file.attachment->size = -5;
    ChatMessage sticker = textMessage(QString());
    sticker.kind = MessageKind::sticker;
    sticker.attachment = Attachment{};
    sticker.attachment->width = 0;
    ChatMessage noFile = textMessage(QString());
    noFile.kind = MessageKind::image;  // an image without its attachment
    // The sizes here are absent, zero, negative, or 100000 to 1 in either direction, which tries a
    // division by a zero side as well as a scale that blows up. The last two are an image without
    // an attachment and a message with no text at all.
    const ChatMessage cases[] = {imageMessage(std::nullopt, std::nullopt), imageMessage(0, 0), imageMessage(-4, 7),
                                 imageMessage(100000, 1), imageMessage(1, 100000), oddMime, voice, file, sticker,
                                 noFile, textMessage(QString())};
    // The cases have no names, so the running number in the trace tells which one failed.
    int i = 0;
    for (const auto& m : cases) {
        SCOPED_TRACE(i++);
        MessageRow row({m}, RunFlags{true, true, true});
        const double h = row.resizeGetHeight(390, ctx);
        EXPECT_GT(h, 0);
        // The upper bound catches a picture 1 wide and 100000 high that would stretch the row to
        // its own proportions.
        EXPECT_LT(h, 2000);
        // Goes over every named part, so a part that a kind adds later is held to the same limits
        // without a change here. Infinite or undefined sizes are what a division by a zero width
        // would leave behind.
        for (const auto& [name, r] : row.layout().rects) {
            EXPECT_TRUE(std::isfinite(r.width()) && std::isfinite(r.height())) << name.toStdString();
            EXPECT_LE(r.right(), 390 + 1e-6) << name.toStdString();
        }
        EXPECT_TRUE(paints(row, ctx));
    }
}

// The colour drawn at a point of the row.
QColor colorAt(MessageRow& row, const RowContext& context, QPointF at) {
    // The row must have been measured, as the image takes its size from the layout. It is painted
    // afresh on each call, so a change made to the context in between shows in the next colour.
    QImage image(int(row.layout().width), int(std::max(1.0, row.layout().height)), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    row.paint(p, context, kNoon);
    p.end();
    // The point is rounded to the nearest pixel: 12.6, 8.4 reads pixel 13, 8. A point outside the
    // image gives an invalid colour, which would be unequal to any expected one.
    return image.pixelColor(at.toPoint());
}

// Gives one flat green at whatever size is asked, for any address. A pixel of another colour
// therefore shows that something was drawn over the picture there.
std::optional<QImage> solid(const QString&, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0, 200, 0));
    return image;
}

// Reads two points for each kind of media, the centre and a spot near the top left corner, and
// tells from the green whether a mark covers them. It then checks that taps follow the cover.
TEST(MessageRow, MediaBodiesDrawTheirMarksOverThePicture) {
    const Theme& theme = Theme::light(true);
    const QColor green(0, 200, 0);
    struct Case {
        const char* name;
        MessageKind kind;
        bool spoiler;
        bool autoplayGifs;
        std::optional<double> progress;
        bool centreIsPicture;  // nothing drawn over the picture's centre
        bool cornerIsPicture;  // nothing drawn at the top-left label place
    };
    // The two GIF cases are opposites: one that plays by itself has its label in the corner and a
    // bare centre, one that waits for a tap has the button in the centre and a bare corner. The
    // covered photo hides the green at both points.
    const Case cases[] = {
        {"photo", MessageKind::image, false, true, std::nullopt, true, true},
        {"photo being fetched: the ring", MessageKind::image, false, true, 0.5, false, true},
        {"video: play mark and duration", MessageKind::video, false, true, std::nullopt, false, false},
        {"GIF that plays by itself: the label", MessageKind::gif, false, true, std::nullopt, true, false},
        {"GIF waiting for a tap: the round button", MessageKind::gif, false, false, std::nullopt, false, true},
        {"covered photo", MessageKind::image, true, true, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatMessage m = imageMessage(800, 600);
        m.kind = c.kind;
        m.attachment->spoiler = c.spoiler;
        m.attachment->duration = std::chrono::milliseconds(75000);
        RowContext ctx = desktop(theme);
        ctx.pictures = solid;
        ctx.media.autoplayGifs = c.autoplayGifs;
        // The callback refers to the case of this round; the context is made anew inside the loop,
        // so it does not outlive what it refers to.
        ctx.media.progress = [&](const QString&) { return c.progress; };
        MessageRow row({m}, RunFlags{});
        row.resizeGetHeight(800, ctx);
        const QRectF media = row.layout().rect(QStringLiteral("media"));
        ASSERT_FALSE(media.isNull());
        // Comparing "is it green" with the expected flag lets one line check for the presence of a
        // mark in some cases and for its absence in others.
        EXPECT_EQ(colorAt(row, ctx, media.center()) == green, c.centreIsPicture);
        EXPECT_EQ(colorAt(row, ctx, media.topLeft() + QPointF(12, 12)) == green, c.cornerIsPicture);
        // A covered picture answers a tap as the spoiler until uncovered.
        EXPECT_EQ(row.targetAt(media.center()).scope, c.spoiler ? RowScope::spoiler : RowScope::media);
        // Called in every case, also where nothing was covered; there the tap must simply stay
        // with the media.
        row.uncoverMedia();
        EXPECT_EQ(row.targetAt(media.center()).scope, RowScope::media);
        if (c.spoiler) {
            // Read a quarter of the picture's height below its centre, where the plain green has
            // to be back once the cover is gone.
            EXPECT_EQ(colorAt(row, ctx, media.center() + QPointF(0, media.height() / 4)), green);
        }
    }
}

// Follows one row through the states of a reel by changing the callbacks between paints. The
// layout is measured once, so the states may differ in what is drawn but not in size.
TEST(MessageRow, AnUnfetchedReelShowsItsLoadButtonAndASpinnerWhileItsFetchRuns) {
    const QColor green(0, 200, 0);
    // The callback below captures this by reference, so flipping it changes what the next paint
    // shows without touching the row.
    bool fetching = false;
    RowContext ctx = desktop();
    ctx.pictures = solid;
    // The id is compared too, so a row that asked about some other message would get no spinner
    // and fail.
    ctx.media.reelFetching = [&](const QString& id) { return fetching && id == QStringLiteral("$img0"); };
    ChatMessage reel = imageMessage(800, 600);
    reel.unresolvedReel = true;
    // The same picture without the reel mark, as a control: it shows that the centre is plain
    // green unless something is put over it.
    MessageRow plain({imageMessage(800, 600)}, RunFlags{});
    MessageRow row({reel}, RunFlags{});
    plain.resizeGetHeight(800, ctx);
    row.resizeGetHeight(800, ctx);
    // The point is taken from the reel's row but used for both, which works because the two
    // messages have the same size and flags.
    const QPointF centre = row.layout().rect(QStringLiteral("media")).center();
    EXPECT_EQ(colorAt(plain, ctx, centre), green);
    // The play triangle in the middle of its round button.
    const QColor button = colorAt(row, ctx, centre);
    EXPECT_NE(button, green);
    // While the bridge is asked, the spinner's ring leaves the middle to the disc.
    fetching = true;
    // The spinner is told apart from both neighbours: from the bare picture by not being green,
    // and from the button by differing from the colour kept above.
    const QColor spinning = colorAt(row, ctx, centre);
    EXPECT_NE(spinning, green);
    EXPECT_NE(spinning, button);
    // The button is the picture's: a tap there is the media's.
    EXPECT_EQ(row.targetAt(centre).scope, RowScope::media);

    // While its still waits for a tap, the larger download circle stands
    // there instead (past the load button's edge), then a spinner as large.
    fetching = false;
    // A quarter of the two diameters' sum is halfway between the two radii. With diameters of 40
    // and 56, say, the radii are 20 and 28 and the point lies 24 from the centre: outside the
    // small button, inside the large circle.
    const QPointF rim = centre + QPointF((kMessageRowMetrics.reelButton + kMessageRowMetrics.stillAsk) / 4, 0);
    EXPECT_EQ(colorAt(row, ctx, rim), green);
    for (const ReelStill still : {ReelStill::asking, ReelStill::requested}) {
        SCOPED_TRACE(int(still));
        // The state is captured by value because the callback stays in the context after this turn
        // of the loop has ended.
        ctx.media.reelStill = [still](const QString&) { return still; };
        EXPECT_NE(colorAt(row, ctx, rim), green);
    }
    // With the still shown the large circle must be gone, so the rim is the picture's green again.
    ctx.media.reelStill = [](const QString&) { return ReelStill::shown; };
    EXPECT_EQ(colorAt(row, ctx, rim), green);
}

// The still picture is green and the playing frame red, so the colour tells which of the two was
// drawn. Both the label's corner and the centre must be red, which leaves no room for the label or
// the button.
TEST(MessageRow, AGifThatPlaysShowsItsFrameWithoutTheLabel) {
    ChatMessage m = imageMessage(400, 300);
    m.kind = MessageKind::gif;
    RowContext ctx = desktop();
    ctx.pictures = solid;
    ctx.media.frames = [](const QString&, QSize size) -> std::optional<QImage> {
        QImage frame(size, QImage::Format_RGB32);
        frame.fill(QColor(200, 0, 0));
        return frame;
    };
    MessageRow row({m}, RunFlags{});
    row.resizeGetHeight(800, ctx);
    const QRectF media = row.layout().rect(QStringLiteral("media"));
    EXPECT_EQ(colorAt(row, ctx, media.topLeft() + QPointF(12, 12)), QColor(200, 0, 0));
    EXPECT_EQ(colorAt(row, ctx, media.center()), QColor(200, 0, 0));
}

// The button takes its room from the waveform: with it the waveform is 128 wide, without it 158,
// so 30 go to the button and its gap. Only delivered notes have it; those being sent or failed
// keep the full width.
TEST(MessageRow, VoiceNotesMakeRoomForTheTranscriptionButtonOnceDelivered) {
    struct Case {
        MessageStatus status;
        double waveform;
        bool button;
    };
    const Case cases[] = {
        {MessageStatus::sent, 128, true},
        {MessageStatus::read, 128, true},
        {MessageStatus::sending, 158, false},
        {MessageStatus::failed, 158, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.status));
        ChatMessage m = textMessage(QString(), true);
        m.kind = MessageKind::voice;
        m.status = c.status;
        m.attachment = Attachment{};
        m.attachment->duration = std::chrono::milliseconds(4000);
        MessageRow row({m}, RunFlags{});
        RowContext ctx = desktop();
        // Has to be set before measuring, since it decides whether the layout makes room for the
        // button.
        ctx.voice.transcribe = true;  // a transcription back end is there
        row.resizeGetHeight(800, ctx);
        const RowLayout& l = row.layout();
        EXPECT_DOUBLE_EQ(l.rect(QStringLiteral("waveform")).width(), c.waveform);
        ASSERT_EQ(l.has(QStringLiteral("voice-transcribe")), c.button);
        if (c.button) {
            const QRectF button = l.rect(QStringLiteral("voice-transcribe"));
            EXPECT_EQ(button.size(), kMessageRowMetrics.transcribe);
            EXPECT_DOUBLE_EQ(button.left() - l.rect(QStringLiteral("waveform")).right(), kMessageRowMetrics.transcribeGap);
            EXPECT_EQ(row.targetAt(button.center()).scope, RowScope::transcribe);
        }
        EXPECT_EQ(row.targetAt(l.rect(QStringLiteral("voice-toggle")).center()).scope, RowScope::voice);
        // The playback state and speed are set after the layout, so the row is painted as playing
        // with the sizes it was measured with before.
        ctx.voice.of = [](const QString&) { return std::optional<VoiceRowState>(VoiceRowState{true}); };
        ctx.voice.voiceSpeed = 1.5;
        EXPECT_TRUE(paints(row, ctx));
    }
}

// Leaves the picture's width and height unset. The 7000 ms give the length "0:07", which the scale
// test measures to find where the speed pill begins.
ChatMessage roundMessage(bool mine, MessageStatus status) {
    ChatMessage m = textMessage(QString(), mine);
    m.id = QStringLiteral("$round");
    m.kind = MessageKind::roundVideo;
    m.status = status;
    m.attachment = Attachment{};
    m.attachment->duration = std::chrono::milliseconds(7000);
    return m;
}

TEST(MessageRow, ADeliveredRoundVideoHasItsTranscribeButtonBesideTheCircleOnTheFarSideFromItsSender) {
    struct Case {
        bool mine;
        MessageStatus status;
        bool button;
    };
    // Each side appears once delivered and once not, so the place of the button and the rule for
    // having one are checked apart.
    const Case cases[] = {
        {true, MessageStatus::sent, true},     {false, MessageStatus::read, true},
        {true, MessageStatus::sending, false}, {false, MessageStatus::failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mine << " " << int(c.status));
        MessageRow row({roundMessage(c.mine, c.status)}, RunFlags{});
        RowContext ctx = desktop();
        ctx.voice.transcribe = true;
        row.resizeGetHeight(800, ctx);
        const RowLayout& l = row.layout();
        const QRectF circle = l.rect(QStringLiteral("round-video"));
        const double side = kMessageRowMetrics.kind.roundDesktopSide;
        EXPECT_EQ(circle.size(), QSizeF(side, side)) << "the desktop's side";
        ASSERT_EQ(l.has(QStringLiteral("round-transcribe")), c.button);
        // Without the button there is no rectangle to compare, so the rest of the round is left
        // out.
        if (!c.button) continue;
        const QRectF button = l.rect(QStringLiteral("round-transcribe"));
        EXPECT_EQ(button.size(), QSizeF(kMessageRowMetrics.roundTranscribe, kMessageRowMetrics.roundTranscribe));
        EXPECT_DOUBLE_EQ(button.bottom(), circle.bottom()) << "bottom-aligned";
        const double gap = kMessageRowMetrics.roundSideGap;
        // The gap is measured on the side towards the middle of the row: left of an own circle,
        // right of another's.
        if (c.mine) EXPECT_DOUBLE_EQ(circle.left() - button.right(), gap) << "before an own circle";
        else EXPECT_DOUBLE_EQ(button.left() - circle.right(), gap) << "after another's circle";
        EXPECT_EQ(row.targetAt(button.center()).scope, RowScope::transcribe);
        EXPECT_EQ(row.targetAt(circle.center()).scope, RowScope::media);
    }
}

// Uses a context without transcription, so the same row also shows that the speed pill does not
// depend on it.
TEST(MessageRow, ARoundVideosSpeedPillStandsBesideItsDurationPill) {
    MessageRow row({roundMessage(false, MessageStatus::read)}, RunFlags{});
    row.resizeGetHeight(800, desktop());
    const RowLayout& l = row.layout();
    const QRectF circle = l.rect(QStringLiteral("round-video"));
    const QRectF speed = l.rect(QStringLiteral("round-speed"));
    ASSERT_FALSE(speed.isNull());
    EXPECT_TRUE(circle.contains(speed));
    // The 20 is a least width for the duration pill, so the speed pill has to start clearly after
    // it and not at the same inset.
    EXPECT_GT(speed.left(), circle.left() + kMessageRowMetrics.roundPillInset + 20) << "after the duration pill";
    EXPECT_LT(speed.bottom(), circle.bottom() - 7);
    // The target names the part as well as the scope, so a tap on the speed is not taken for one
    // on the circle around it.
    const RowTarget t = row.targetAt(speed.center());
    EXPECT_EQ(t.scope, RowScope::speed);
    EXPECT_EQ(t.part, QStringLiteral("round-speed"));
    // No transcription back end: no button.
    EXPECT_FALSE(l.has(QStringLiteral("round-transcribe")));
}

// Goes through the stages of a transcript on one row and checks when a panel appears, where it
// stands and that the height returns after closing.
TEST(MessageRow, ARoundVideosTranscriptShowsUnderTheCircleOnlyWhileItHasWordsToShow) {
    struct Case {
        const char* name;
        std::optional<TranscriptState> state;
        std::optional<QString> panelText;
    };
    // The states are given as open, loading, the text and done. A panel needs an open state and
    // something to say: partial words are enough, and a finished empty one gets a sentence of its
    // own, but an empty one still loading shows nothing.
    const Case cases[] = {
        {"none", std::nullopt, std::nullopt},
        {"waiting for the first answer", TranscriptState{true, true, QString(), false}, std::nullopt},
        {"partial text", TranscriptState{true, true, QStringLiteral("Hello"), false}, QStringLiteral("Hello")},
        {"closed while loading", TranscriptState{false, true, QStringLiteral("Hello"), false}, std::nullopt},
        {"done", TranscriptState{true, false, QStringLiteral("Hello there"), true}, QStringLiteral("Hello there")},
        {"done and empty", TranscriptState{true, false, QString(), true}, QStringLiteral("No words recognized.")},
        {"done and closed", TranscriptState{false, false, QStringLiteral("Hello there"), true}, std::nullopt},
    };
    for (bool mine : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (mine ? " own" : " other"));
            MessageRow row({roundMessage(mine, MessageStatus::read)}, RunFlags{});
            RowContext ctx = desktop();
            ctx.voice.transcribe = true;
            // Measured before there is a transcript callback, as the height the row must come back
            // to.
            const double closed = row.resizeGetHeight(800, ctx);
            // A copy, since the case is constant and the state is changed below. The callback
            // refers to this local, so the row sees each new value at its next measure.
            std::optional<TranscriptState> state = c.state;
            ctx.voice.transcripts = [&state](const QString&) { return state; };
            // The same width and theme: a changed transcript still measures again.
            const double height = row.resizeGetHeight(800, ctx);
            const RowLayout& l = row.layout();
            const QRectF circle = l.rect(QStringLiteral("round-video"));
            ASSERT_EQ(l.has(QStringLiteral("round-transcription")), c.panelText.has_value());
            // Checks the wording apart from the row: no state gives an empty text, a finished
            // state without words gives the fixed sentence, and otherwise the text comes through
            // unchanged, even when the transcript is closed.
            EXPECT_EQ(bubble::transcriptText(c.state.value_or(TranscriptState{}), false),
                      c.state ? c.state->text.isEmpty() && c.state->done ? QStringLiteral("No words recognized.")
                                                                           : c.state->text
                              : QString());
            // Without a panel the height must match the first measure exactly, so no gap is left
            // for a panel that is not there.
            if (!c.panelText) {
                EXPECT_DOUBLE_EQ(height, closed);
                continue;
            }
            const QRectF panel = l.rect(QStringLiteral("round-transcription"));
            EXPECT_DOUBLE_EQ(panel.top() - circle.bottom(), kMessageRowMetrics.roundTranscriptGap);
            // The panel may be wider than the circle, but by no more than the fixed amount.
            EXPECT_LE(panel.width(), circle.width() + kMessageRowMetrics.roundTranscriptBeyond);
            // The edge shared with the circle is the one on the sender's side, so an own panel
            // grows to the left and another's to the right.
            if (mine) EXPECT_DOUBLE_EQ(panel.right(), circle.right());
            else EXPECT_DOUBLE_EQ(panel.left(), circle.left());
            // Strictly more than the panel's height, because the gap between circle and panel adds
            // to the row as well.
            EXPECT_GT(height, closed + panel.height()) << "the row grows by the panel";
            EXPECT_TRUE(paints(row, ctx));
            // Closed again: the row shrinks back.
            state = state->withOpen(false);
            EXPECT_DOUBLE_EQ(row.resizeGetHeight(800, ctx), closed);
        }
}

// The voice note's counterpart of the round video's panel: here the words stand inside the bubble,
// below the player. One row passes through open, empty, closed and loading at a constant width, so
// each measure has to notice the changed transcript.
TEST(MessageRow, AVoiceNotesOpenTranscriptShowsUnderThePlayerAndClosingTakesItAway) {
    for (bool mine : {true, false}) {
        SCOPED_TRACE(mine);
        ChatMessage m = textMessage(QString(), mine);
        m.kind = MessageKind::voice;
        m.status = MessageStatus::read;
        m.attachment = Attachment{};
        m.attachment->duration = std::chrono::milliseconds(4000);
        MessageRow row({m}, RunFlags{});
        RowContext ctx = desktop();
        ctx.voice.transcribe = true;
        // Starts without a transcript and is captured by reference, so each assignment below
        // reaches the row at its next measure.
        std::optional<TranscriptState> state;
        ctx.voice.transcripts = [&state](const QString&) { return state; };
        const double closed = row.resizeGetHeight(800, ctx);
        EXPECT_FALSE(row.layout().has(QStringLiteral("transcription-text")));
        state = TranscriptState{true, false, QStringLiteral("Meet you at the station at ten"), true};
        const double open = row.resizeGetHeight(800, ctx);
        const RowLayout& l = row.layout();
        ASSERT_TRUE(l.has(QStringLiteral("transcription-text")));
        const QRectF words = l.rect(QStringLiteral("transcription-text"));
        EXPECT_DOUBLE_EQ(words.top() - l.rect(QStringLiteral("voice")).bottom(), kMessageRowMetrics.transcriptTop);
        // The bubble has to grow with the transcript; words hanging out below it would fail here.
        EXPECT_TRUE(l.rect(QStringLiteral("bubble")).contains(words));
        EXPECT_GT(open, closed);
        EXPECT_TRUE(paints(row, ctx));
        // A finished empty transcript says so, in a smaller text.
        state = TranscriptState{true, false, QString(), true};
        row.resizeGetHeight(800, ctx);
        EXPECT_TRUE(row.layout().has(QStringLiteral("transcription-text")));
        EXPECT_TRUE(paints(row, ctx));
        // The state being closed is the finished empty one, so its sentence must vanish too and
        // the height return exactly to the first.
        state = state->withOpen(false);
        EXPECT_DOUBLE_EQ(row.resizeGetHeight(800, ctx), closed);
        // Still being fetched with no words yet: nothing under the player.
        state = TranscriptState{true, true, QString(), false};
        EXPECT_DOUBLE_EQ(row.resizeGetHeight(800, ctx), closed);
    }
}

TEST(MessageRow, ALongTranscriptWrapsWithinTheCircleAndFortyMore) {
    MessageRow row({roundMessage(false, MessageStatus::read)}, RunFlags{});
    RowContext ctx = desktop();
    ctx.voice.transcribe = true;
    // Twenty times 17 characters make 340, far more than fits one line of the panel, so the text
    // has to wrap.
    const TranscriptState state{true, false, QString(QStringLiteral("words that go on ")).repeated(20), true};
    ctx.voice.transcripts = [&state](const QString&) { return std::optional<TranscriptState>(state); };
    row.resizeGetHeight(800, ctx);
    const QRectF panel = row.layout().rect(QStringLiteral("round-transcription"));
    EXPECT_LE(panel.width(), kMessageRowMetrics.kind.roundDesktopSide + kMessageRowMetrics.roundTranscriptBeyond);
    // The panel must be taller than three lines, which shows that the text was wrapped and not
    // merely cut off at the widest allowed line.
    EXPECT_GT(panel.height(), 3 * desktop().theme->text.bubbleText.lineHeight());
}

TEST(MessageRow, WithoutATranscriptionBackEndNoButtonShowsAndAllBarsDo) {
    ChatMessage m = textMessage(QString(), true);
    m.kind = MessageKind::voice;
    m.status = MessageStatus::read;
    m.attachment = Attachment{};
    MessageRow row({m}, RunFlags{});
    row.resizeGetHeight(800, desktop());
    const auto& vm = kMessageRowMetrics.voice;
    // Each bar takes a step that includes the gap after it, and the last bar needs no gap. With 3
    // bars, a step of 5 and a gap of 2 that would be 3 * 5 - 2 = 13.
    EXPECT_DOUBLE_EQ(row.layout().rect(QStringLiteral("waveform")).width(), vm.bars * vm.barStep - vm.barGap);
    EXPECT_FALSE(row.layout().has(QStringLiteral("voice-transcribe")));
}

// Checks that a music file gets its own parts in place of a text, then that its second line works
// as a seek bar whose fraction follows the point of the tap.
TEST(MessageRow, AMusicFileHasItsDiscTitleSecondLineAndTimeAndItsSeekBarTellsWhere) {
    ChatMessage m = textMessage(QString());
    m.kind = MessageKind::audio;
    m.attachment = Attachment{};
    m.attachment->name = QStringLiteral("Campfire song.ogg");
    m.attachment->duration = std::chrono::milliseconds(60000);
    MessageRow row({m}, RunFlags{});
    RowContext ctx = desktop();
    row.resizeGetHeight(800, ctx);
    const RowLayout& l = row.layout();
    for (const char* part : {"music", "music-disc", "music-title", "music-performer", "music-time"})
        EXPECT_TRUE(l.has(QLatin1String(part))) << part;
    EXPECT_LE(l.rect(QStringLiteral("music")).width(), kMessageRowMetrics.kind.musicMaxWidth);
    EXPECT_FALSE(l.has(QStringLiteral("text")));  // no kind label in place of the body
    EXPECT_EQ(row.targetAt(l.rect(QStringLiteral("music-disc")).center()).scope, RowScope::voice);
    // The second line is also the area that answers a tap as a seek, so the points below are taken
    // from its rectangle.
    const QRectF bar = l.rect(QStringLiteral("music-performer"));
    // The expected values fit a track that begins and ends 6 inside the bar. On a bar 112 wide, 6
    // gives 0, the middle at 56 gives 0.5 and 106 gives 1; points nearer the ends are held at 0
    // and 1 and do not run past them.
    const struct {
        double x;
        double fraction;
    } cases[] = {{bar.left() + 1, 0.0}, {bar.left() + 6, 0.0}, {bar.center().x(), 0.5},
                 {bar.right() - 6, 1.0}, {bar.right() - 1, 1.0}};
    for (const auto& c : cases) {
        const RowTarget t = row.targetAt(QPointF(c.x, bar.center().y()));
        EXPECT_EQ(t.scope, RowScope::seek);
        EXPECT_NEAR(t.fraction, c.fraction, 1e-9) << c.x - bar.left();
    }
    EXPECT_TRUE(paints(row, ctx));
    // Painted a second time with a playback state whose 30000 ms are half of the file's 60000.
    ctx.voice.of = [](const QString&) {
        return std::optional<VoiceRowState>(VoiceRowState{true, false, std::nullopt, 30000ms, std::nullopt});
    };
    EXPECT_TRUE(paints(row, ctx));
}

TEST(MessageRow, OwnBubblesShowTheirSliceOfOneViewportGradient) {
    const Theme& theme = Theme::light(true);
    // With fewer than two colours the bubble would look the same at every height, and the
    // comparison below would fail for a reason that has nothing to do with the row.
    ASSERT_GE(theme.colors.bubbleOutGradient.size(), 2u);
    MessageRow row({textMessage(QStringLiteral("a plain line of text to fill"), true)}, RunFlags{});
    RowContext ctx = desktop(theme);
    row.resizeGetHeight(800, ctx);
    const QPointF inside = row.layout().rect(QStringLiteral("bubble")).topLeft() + QPointF(30, 8);
    // The row near the top of an 800-high viewport, then near its bottom:
    // the same point of the bubble takes another colour of the gradient.
    ctx.viewport = QRectF(0, 0, 800, 800);
    const QColor top = colorAt(row, ctx, inside);
    // The viewport is given in the row's own coordinates: a top at -700 means that the row begins
    // 700 below the top of the visible part. The layout is not measured again, so only the fill
    // may change.
    ctx.viewport = QRectF(0, -700, 800, 800);
    const QColor bottom = colorAt(row, ctx, inside);
    EXPECT_NE(top, bottom);
    // Two rows at the same place of the viewport show the same colour there.
    MessageRow other({textMessage(QStringLiteral("another, longer line of text to fill the bubble"), true)}, RunFlags{});
    other.resizeGetHeight(800, ctx);
    const QPointF otherInside = other.layout().rect(QStringLiteral("bubble")).topLeft() + QPointF(30, 8);
    const QPointF shift = otherInside - inside;
    ctx.viewport = QRectF(-shift.x(), -700 - shift.y(), 800, 800);
    EXPECT_EQ(colorAt(other, ctx, otherInside), bottom);
}

// The callback gives a flat blue picture, so the avatar's centre shows whether the picture was
// drawn. Then the callback gives nothing and the row must fall back without being measured again.
TEST(MessageRow, TheAvatarOfARunShowsTheSendersPicture) {
    ChatMessage m = textMessage(QStringLiteral("hi"));
    m.senderAvatar = QStringLiteral("mxc://vantor.chat/ann");
    MessageRow row({m}, RunFlags{true, true, true});
    RowContext ctx = desktop();
    std::vector<std::pair<QString, int>> asked;
    // Notes the address of each request, so the test can tell that the sender's picture was asked
    // for and not just that something blue was drawn.
    ctx.avatars = [&](const QString& mxc, int side) -> std::optional<QImage> {
        asked.emplace_back(mxc, side);
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(QColor(10, 20, 250));
        return image;
    };
    row.resizeGetHeight(800, ctx);
    const QRectF avatar = row.layout().rect(QStringLiteral("avatar"));
    ASSERT_FALSE(avatar.isNull());
    EXPECT_EQ(colorAt(row, ctx, avatar.center()), QColor(10, 20, 250));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front().first, QStringLiteral("mxc://vantor.chat/ann"));
    // Without a picture: the initials on the sender's gradient.
    ctx.avatars = [](const QString&, int) -> std::optional<QImage> { return std::nullopt; };
    // Read a third of the avatar's height below its centre, away from the middle where the
    // initials stand.
    EXPECT_NE(colorAt(row, ctx, avatar.center() + QPointF(0, avatar.height() / 3)), QColor(10, 20, 250));
}

// The forward header leads the origin's name with its avatar: a person's
// or a chat's picture, its initials while none is known; a hidden user
// has no id and shows none.
TEST(MessageRow, AForwardHeaderLeadsItsOriginsNameWithItsAvatar) {
    // The origin is a name with an optional user id and an optional room id. A person has the
    // first, a channel the second, a hidden user neither.
    struct Case {
        const char* name;
        ForwardedFrom origin;
        std::optional<QString> picture;  // the origin's avatar address
    };
    const Case cases[] = {
        {"a person", ForwardedFrom{QStringLiteral("Bob"), QStringLiteral("@bob:vantor.chat"), std::nullopt},
         QStringLiteral("mxc://vantor.chat/bob")},
        {"a channel", ForwardedFrom{QStringLiteral("News"), std::nullopt, QStringLiteral("!news:vantor.chat")},
         QStringLiteral("mxc://vantor.chat/news")},
        {"a person without a picture", ForwardedFrom{QStringLiteral("Dan"), QStringLiteral("@dan:vantor.chat"), std::nullopt},
         std::nullopt},
        {"a hidden user", ForwardedFrom{QStringLiteral("Eve"), std::nullopt, std::nullopt}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatMessage m = textMessage(QStringLiteral("Look at this"));
        m.forwardedFrom = c.origin;
        RowContext ctx = desktop();
        std::vector<ForwardedFrom> looked;
        // Notes which origin was asked about and answers with the case's address, or with none.
        // The address then goes through the avatars callback below, so a header needs both to show
        // a picture.
        ctx.forwardAvatars = [&](const ForwardedFrom& origin) {
            looked.push_back(origin);
            return c.picture;
        };
        // Blue for Bob's address and red for any other, so a header that mixed up the addresses
        // would show the wrong colour.
        ctx.avatars = [](const QString& mxc, int side) -> std::optional<QImage> {
            QImage image(side, side, QImage::Format_RGB32);
            image.fill(mxc.endsWith(u"bob") ? QColor(10, 20, 250) : QColor(250, 20, 10));
            return image;
        };
        MessageRow row({m}, RunFlags{});
        row.resizeGetHeight(800, ctx);
        const RowLayout& l = row.layout();
        const QRectF forward = l.rect(QStringLiteral("forward"));
        ASSERT_FALSE(forward.isNull());
        const TextStyle& style = ctx.theme->text.bubbleSender;
        // Having an id decides on the avatar, not having a picture: the person without a picture
        // still gets one with initials.
        const bool hasId = c.origin.userId || c.origin.roomId;
        ASSERT_EQ(l.has(QStringLiteral("forward-avatar")), hasId);
        // Measured with the header's own font, so the least width below fits whatever fonts are
        // installed.
        const double nameW = QFontMetricsF(style.font()).horizontalAdvance(c.origin.name);
        if (!hasId) {
            // Two lines, the label and the name; the missing avatar must not leave an empty place
            // that makes the header higher.
            EXPECT_DOUBLE_EQ(forward.height(), 2 * style.lineHeight());
            EXPECT_TRUE(paints(row, ctx));
            continue;
        }
        const QRectF avatar = l.rect(QStringLiteral("forward-avatar"));
        // The side follows the font size of the sender's name, so a larger text also gives a
        // larger avatar. The size is optional and must be set in the theme for this to be read.
        const double side = *style.size * kMessageRowMetrics.forwardAvatarScale;
        EXPECT_DOUBLE_EQ(avatar.width(), side);
        EXPECT_DOUBLE_EQ(avatar.height(), side);
        // Under the label, at the start of the name's line, the name after it.
        EXPECT_DOUBLE_EQ(avatar.left(), forward.left());
        EXPECT_GE(avatar.top(), forward.top() + style.lineHeight() - 0.01);
        EXPECT_LE(avatar.bottom(), forward.bottom() + 0.01);
        // The header has to hold the avatar, the gap and the full name; half a unit is allowed for
        // rounding of the text's width.
        EXPECT_GE(forward.width(), side + kMessageRowMetrics.forwardAvatarGap + nameW - 0.5);
        // Its picture, else the initials on the origin's colour.
        const QColor centre = colorAt(row, ctx, avatar.center());
        // With a picture the colour also tells the person from the channel. Without one the centre
        // must be neither of the two picture colours and yet not clear, so something was drawn in
        // its place.
        if (c.picture)
            EXPECT_EQ(centre, c.origin.userId ? QColor(10, 20, 250) : QColor(250, 20, 10));
        else
            EXPECT_TRUE(centre != QColor(10, 20, 250) && centre != QColor(250, 20, 10) && centre.alpha() > 0);
        ASSERT_FALSE(looked.empty());
        EXPECT_EQ(looked.front(), c.origin);
        // The avatar is part of the header's one tap target.
        const RowTarget target = row.targetAt(avatar.center());
        EXPECT_EQ(target.scope, RowScope::forward);
        // The value carried by the tap is the user's id, or the room's where there is no user.
        EXPECT_EQ(target.value, c.origin.userId.value_or(c.origin.roomId.value_or(QString())));
    }
}

// The avatar and its column grow with the interface scale, a lone short
// bubble's row grows to hold the avatar, and a theme changed in place (a
// scope keeps its theme's address) lays the row out again.
TEST(MessageRow, TheAvatarFollowsTheScaleAndFitsItsRow) {
    // A changeable local, because the loop assigns new themes to it while the context goes on
    // holding its address.
    Theme theme = Theme::light(true);
    RowContext ctx = desktop(theme);
    MessageRow row({textMessage(QStringLiteral("hi"))}, RunFlags{true, true, true});
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        // Scaled from the plain light theme in each round and not from the one before, as 1.25 and
        // then 1.5 would otherwise add up to 1.875.
        theme = scaledTheme(Theme::light(true), k);
        const double height = row.resizeGetHeight(800, ctx);
        const QRectF avatar = row.layout().rect(QStringLiteral("avatar"));
        ASSERT_FALSE(avatar.isNull());
        EXPECT_DOUBLE_EQ(avatar.width(), kMessageRowMetrics.avatarSize * k);
        EXPECT_DOUBLE_EQ(avatar.left(), kMessageRowMetrics.avatarStart * k);
        // The bubble of "hi" is low, so an avatar set level with its bottom could stick out above
        // the row if the row did not grow.
        EXPECT_GE(avatar.top(), 0);
        EXPECT_LE(avatar.bottom(), height);
        EXPECT_GE(row.layout().rect(QStringLiteral("bubble")).left(), kMessageRowMetrics.avatarColumn * k);
    }
}

// Asking again for the same width must give the same height and the same rectangles, also after
// the row has given up what releaseHeavy drops.
TEST(MessageRow, TheSameWidthIsMeasuredOnce) {
    const RowContext ctx = desktop();
    MessageRow row({textMessage(QStringLiteral("cached"))}, RunFlags{});
    const double h = row.resizeGetHeight(700, ctx);
    // A copy, because layout gives the row's current state and the measure at 500 below would
    // otherwise change what is compared.
    const RowLayout first = row.layout();
    EXPECT_EQ(row.resizeGetHeight(700, ctx), h);
    EXPECT_EQ(row.layout().rects, first.rects);
    row.releaseHeavy();
    EXPECT_EQ(row.resizeGetHeight(700, ctx), h);
    row.resizeGetHeight(500, ctx);
    // Another's bubble hangs from the left end, so a narrower row must not move its left edge.
    EXPECT_NEAR(row.layout().rect(QStringLiteral("bubble")).left(), first.rect(QStringLiteral("bubble")).left(), 1e-9);
}

// The row as painted at its measured size, over white.
QImage rowPicture(MessageRow& row, const RowContext& context) {
    // Measures by itself, unlike the other painting helpers, so a caller may pass a new theme and
    // get a picture that fits it.
    row.resizeGetHeight(700, context);
    QImage image(int(row.layout().width), int(std::max(1.0, row.layout().height)), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    row.paint(p, context, kNoon);
    p.end();
    return image;
}

// Compares whole pictures to see that what a row keeps between paints does not go stale. A row
// that has never painted serves as the reference after each change.
TEST(MessageRow, TheTimeKeptFromAPaintFollowsTheStyleAndTheMessage) {
    Theme larger = Theme::light(true);
    // The size is optional, so 12 is taken where none is set; that would give 18.
    larger.text.bubbleTime.size = larger.text.bubbleTime.size.value_or(12) * 1.5;
    for (const bool mine : {false, true}) {
        SCOPED_TRACE(mine ? "own" : "incoming");
        ChatMessage m = textMessage(QStringLiteral("kept"), mine);
        MessageRow row({m}, RunFlags{});
        const QImage first = rowPicture(row, desktop());
        // Painted again from what it kept: the same picture.
        EXPECT_EQ(rowPicture(row, desktop()), first);
        // A larger time style: drawn as a row that never painted the smaller one.
        MessageRow fresh({m}, RunFlags{});
        // The same row at the same width, with just the theme changed, so a kept time of the old
        // size would show up in the comparison with the fresh row.
        const QImage large = rowPicture(row, desktop(larger));
        EXPECT_EQ(large, rowPicture(fresh, desktop(larger)));
        EXPECT_NE(large, first);
        // Given back out of view and painted on return: the same again.
        row.releaseHeavy();
        EXPECT_EQ(rowPicture(row, desktop(larger)), large);
        // Another time is another row's own.
        m.time = kNoon.addSecs(3 * 3600 + 17 * 60);
        // Built after the message's time has moved from 12:00 to 15:17. Its picture must differ,
        // which shows that the comparisons above are fine enough to notice the time at all.
        MessageRow later({m}, RunFlags{});
        EXPECT_NE(rowPicture(later, desktop()), first);
    }
}

// The clock moves only when told to, so the ends of the fade can be tested to the millisecond
// without waiting.
TEST(MessageRow, LosingTheTailCrossFadesOnlyWithMotion) {
    FakeClock clock(kNoon);
    const RowContext ctx = desktop();
    MessageRow row({textMessage(QStringLiteral("tail"))}, RunFlags{true, true, false});
    row.resizeGetHeight(600, ctx);
    EXPECT_TRUE(row.shape().hasTail);
    // The shape loses its tail at once; the fade is just how the change is shown. This is why the
    // shape is checked before the clock moves.
    row.setFlags(RunFlags{true, false, false}, clock.now(), true);
    EXPECT_FALSE(row.shape().hasTail);
    EXPECT_TRUE(row.animating(clock.now()));
    // Still running at 249 ms and finished at 250, so the fade lasts exactly a quarter of a second
    // and its end does not count as running.
    clock.advance(249ms);
    EXPECT_TRUE(row.animating(clock.now()));
    clock.advance(1ms);
    EXPECT_FALSE(row.animating(clock.now()));
    // The tail comes back here, a change as large as the first, but with motion off it must not
    // start a fade.
    row.setFlags(RunFlags{true, true, false}, clock.now(), false);
    EXPECT_FALSE(row.animating(clock.now()));
}

// Reads the frames of the status mark at chosen moments. A frame has the mark that is shown now
// and, while a change runs, the one that is going.
TEST(StatusMark, MotionSteppedOnTheClock) {
    FakeClock clock(kNoon);
    StatusMotion mark(MessageStatus::sending);
    mark.setStatus(MessageStatus::sent, clock.now(), true);
    // At the very start the old mark is still full and the new one is clear and at half size, so
    // the change begins without a jump.
    auto f = mark.frameAt(clock.now());
    ASSERT_TRUE(f.going);
    EXPECT_EQ(f.going->status, MessageStatus::sending);
    EXPECT_DOUBLE_EQ(f.going->opacity, 1);
    EXPECT_DOUBLE_EQ(f.current.opacity, 0);
    EXPECT_DOUBLE_EQ(f.current.scale, 0.5);

    // Half of the 150 ms that this change takes.
    clock.advance(75ms);
    f = mark.frameAt(clock.now());
    // The easing is fast at first: at half the time it has reached about 0.80. The going mark is
    // then at a scale of about 0.60 and the coming one at about 0.90.
    const double t = cubicEase(0.25, 0.1, 0.25, 1.0, 0.5);
    ASSERT_TRUE(f.going);
    EXPECT_NEAR(f.current.opacity, t, 1e-9);
    EXPECT_NEAR(f.going->scale, 1 - t / 2, 1e-9);
    EXPECT_NEAR(f.current.scale, 0.5 + t / 2, 1e-9);
    EXPECT_DOUBLE_EQ(f.going->dx, 0);

    // At 150 ms the going mark has to be gone and the frame be exactly the resting one: full
    // opacity, full size and no shift.
    clock.advance(75ms);
    f = mark.frameAt(clock.now());
    EXPECT_FALSE(f.going);
    EXPECT_EQ(f.current, (MarkFrame{MessageStatus::sent, 1, 1, 0}));

    // Sent to read slides the single tick left over 220 ms at full size.
    mark.setStatus(MessageStatus::read, clock.now(), true);
    // One millisecond before the end, so the slide must be still running and nearly at its full
    // distance; the next step then ends it.
    clock.advance(219ms);
    f = mark.frameAt(clock.now());
    ASSERT_TRUE(f.going);
    EXPECT_DOUBLE_EQ(f.going->scale, 1);
    EXPECT_DOUBLE_EQ(f.current.scale, 1);
    EXPECT_NEAR(f.going->dx, -4.714285714285715 * cubicEase(0.25, 0.1, 0.25, 1.0, 219.0 / 220), 1e-9);
    clock.advance(1ms);
    EXPECT_FALSE(mark.frameAt(clock.now()).running);

    // Two changes in a row: the second starts over from what was shown.
    mark.setStatus(MessageStatus::error, clock.now(), true);
    clock.advance(50ms);
    // Comes 50 ms into the previous change. The going mark must be the error that was on its way
    // in, not the read mark from before it, and the new one starts from clear.
    mark.setStatus(MessageStatus::failed, clock.now(), true);
    f = mark.frameAt(clock.now());
    ASSERT_TRUE(f.going);
    EXPECT_EQ(f.going->status, MessageStatus::error);
    EXPECT_DOUBLE_EQ(f.current.opacity, 0);

    // Without chat motion the new mark shows at once.
    mark.setStatus(MessageStatus::sending, clock.now(), false);
    f = mark.frameAt(clock.now());
    EXPECT_FALSE(f.going);
    EXPECT_EQ(f.current.status, MessageStatus::sending);
}

// Checks the outline by its bounding box for both sides with and without a tail, then the size of
// the corners by testing single points.
TEST(BubbleShape, OutlineByShape) {
    // The cosine of 83 degrees is about 0.122, so this comes to -0.5 + 0.79, about 0.29: the tail
    // reaches almost to the edge of the box but not quite.
    const double kTailCurveLeft = -0.5 + 6.5 * std::cos(83 * M_PI / 180);
    const QSizeF size(200, 60);
    struct Case {
        const char* name;
        BubbleShape shape;
        double left, right;
    };
    // Without a tail its column of 6 stays empty: an incoming body begins at 6 and an outgoing one
    // ends at 200 - 6 = 194. The outgoing tail mirrors the incoming one, ending at about 199.71.
    const Case cases[] = {
        // The tail's curve starts on its ellipse at 83 degrees, left of the tip.
        {"incoming with tail", {false, true, false, false, 17}, kTailCurveLeft, 200},
        {"incoming without tail", {false, false, false, false, 17}, 6, 200},
        {"outgoing with tail", {true, true, false, false, 17}, 0, 200 - kTailCurveLeft},
        {"outgoing without tail", {true, false, true, true, 17}, 0, 194},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF box = bubblePath(size, c.shape).boundingRect();
        EXPECT_NEAR(box.left(), c.left, 0.01);  // arcs are drawn as Bezier curves
        EXPECT_NEAR(box.right(), c.right, 0.01);
        EXPECT_NEAR(box.top(), 0, 1e-6);
        EXPECT_NEAR(box.bottom(), 60, 1e-6);
    }
    // A joined corner is small: the top-left corner point lies inside only then.
    const QPointF corner(6 + 3, 3);
    // The point lies 3 in and 3 down from the body's corner at 6, 0. With a radius of 17 the arc's
    // centre is 23, 17, about 19.8 from the point, so the full corner leaves it out; a small
    // joined corner takes it in.
    EXPECT_TRUE(bubblePath(size, {false, false, true, false, 17}).contains(corner));
    EXPECT_FALSE(bubblePath(size, {false, false, false, false, 17}).contains(corner));
    // Radii never exceed half the body: a tiny bubble keeps a valid outline.
    EXPECT_FALSE(bubblePath(QSizeF(10, 4), {false, true, false, false, 17}).isEmpty());
}

// A bubble of one colour is copied from a kept picture; inside a window it
// landed twice as far from the window's corner as its widget stands.
TEST(BubblePainting, ABubbleLandsWhereItsPainterStandsInAPictureAndInAWindow) {
    // Paints the same bubble into plain images and into a child widget, and checks in each that it
    // lies where the painter was moved to. The ground and the bubble have clearly different
    // colours, so a misplaced bubble shows at the points read.
    const QColor colour(10, 200, 30);
    const QColor ground(250, 250, 250);
    const QSizeF size(120, 40);
    const BubbleShape shape{false, true, false, false, 17};
    // Moves the painter first and then draws the bubble at the painter's own origin, so the place
    // depends on the painter's transform alone.
    const auto paint = [&](QPainter& p, QPointF at) {
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(at);
        BubbleFill fill;
        fill.colors = {colour};
        paintBubble(p, size, shape, fill);
    };
    // The bubble's middle and a point right of it, from where it was painted.
    const auto check = [&](const QImage& image, QPointF origin) {
        // The bubble is 120 by 40, so 60, 20 is its middle, 140, 20 lies 20 beyond its right end
        // and 60, -10 lies 10 above its top.
        EXPECT_EQ(image.pixelColor((origin + QPointF(60, 20)).toPoint()), colour);
        EXPECT_EQ(image.pixelColor((origin + QPointF(140, 20)).toPoint()), ground);
        EXPECT_EQ(image.pixelColor((origin + QPointF(60, -10)).toPoint()), ground);
    };
    // The place with fractions comes twice in a row, so the second round can draw from a picture
    // that the first one left behind.
    for (const QPointF at : {QPointF(12, 14), QPointF(30.4, 12.6), QPointF(30.4, 12.6)}) {
        SCOPED_TRACE(at.x());
        QImage image(300, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(ground);
        QPainter p(&image);
        paint(p, at);
        p.end();
        check(image, at);
    }
    class Canvas : public QWidget {
    public:
        // Must be set before the widget is first painted, as calling an empty function throws.
        std::function<void(QPainter&)> draw;
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            draw(p);
        }
    };
    QWidget window;
    window.resize(400, 300);
    QPalette palette;
    // The window fills itself with the ground colour and the canvas paints nothing but the bubble,
    // so the same check serves for the window's picture and for the plain images.
    palette.setColor(QPalette::Window, ground);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    // Created with new because the window takes ownership through setParent and deletes the canvas
    // together with itself.
    auto* canvas = new Canvas;
    canvas->setParent(&window);
    canvas->setGeometry(70, 50, 300, 200);
    // Refers to the paint lambda above, which is still alive when grab makes the widget draw.
    canvas->draw = [&](QPainter& p) { paint(p, QPointF(20, 30)); };
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The canvas stands at 70, 50 in the window and the painter is moved by 20, 30 within it, so
    // the bubble must begin at 90, 80.
    check(shot, QPointF(90, 80));
}

// These rows are laid out by free functions without a message, so their rectangles are checked
// directly. Each is centred in, or spans, the width it is given.
TEST(SmallRows, DatePillUnreadLineAndSavedCard) {
    const Theme& theme = Theme::light(false);
    const RowLayout date = dateSeparatorLayout(390, QStringLiteral("5 March"), theme);
    EXPECT_NEAR(date.rect(QStringLiteral("date-pill")).center().x(), 195, 1e-9);
    const auto& lines = kMessageRowMetrics.lines;
    EXPECT_NEAR(date.rect(QStringLiteral("date-pill")).height(), lines.datePillHeight, 1e-9);
    // 200 letters in a row 120 wide: the pill has to be held to the row's width instead of
    // following its text.
    const RowLayout longDate = dateSeparatorLayout(120, QString(200, QLatin1Char('x')), theme);
    EXPECT_LE(longDate.rect(QStringLiteral("date-pill")).width(), 120);
    const RowLayout unread = unreadLineLayout(300);
    EXPECT_EQ(unread.height, lines.unreadHeight);
    EXPECT_EQ(unread.rect(QStringLiteral("unread-line")), QRectF(0, lines.unreadBandTop, 300, lines.unreadBand));
    const RowLayout saved = savedEmptyLayout(390, theme, true);
    const QRectF card = saved.rect(QStringLiteral("saved-empty"));
    // The margin stands on both sides, so the card may take at most the row's width less two of
    // them.
    EXPECT_LE(card.width(), 390 - 2 * lines.savedCardMargin);
    EXPECT_NEAR(card.center().x(), 195, 1e-9) << "centred";
    EXPECT_DOUBLE_EQ(card.top(), lines.savedCardMargin);
    EXPECT_NEAR(saved.height - card.bottom(), lines.savedCardMargin, 1e-9) << "the same margin under it";
}

// A message the search in the chat found shows the searched word lit; the
// same row outside the found set, or without a search text, does not.
TEST(MessageRow, AFoundMessageLightsTheSearchedWord) {
    MessageRow row({textMessage(QStringLiteral("We meet at the station"))}, RunFlags{});
    RowContext plain = desktop();
    // Measured once for all the pictures below, so a found word may change the painting but not
    // the layout.
    row.resizeGetHeight(800, plain);
    const QRectF text = row.layout().rect(QStringLiteral("text"));
    ASSERT_FALSE(text.isNull());
    auto image = [&](const RowContext& ctx) {
        QImage out(int(row.layout().width), int(row.layout().height), QImage::Format_ARGB32);
        out.fill(Qt::transparent);
        QPainter p(&out);
        row.paint(p, ctx, kNoon);
        return out;
    };
    RowContext found = plain;
    // The set holds the id that the text helper gives its messages, so this row counts as found.
    found.searchFound = std::make_shared<const std::set<QString>>(std::set<QString>{QStringLiteral("$e1")});
    found.searchText = QStringLiteral("station");
    // The same search text, but the found set names another message. This shows that the word is
    // not lit just because it occurs in the text.
    RowContext other = found;
    other.searchFound = std::make_shared<const std::set<QString>>(std::set<QString>{QStringLiteral("$e2")});
    RowContext noText = found;
    noText.searchText.clear();
    const QImage none = image(plain);
    EXPECT_NE(image(found), none) << "the word is lit";
    EXPECT_EQ(image(other), none) << "another message was found";
    EXPECT_EQ(image(noText), none) << "nothing searched";
}

// A reply that quotes a part of the message shows that part, not the whole
// replied text: its block is only as wide as the quote needs.
TEST(MessageRow, AReplyThatQuotesAPartShowsThePart) {
    // Compares the widths of the reply block for the same reply with and without a quote. The
    // message's own text is just "ok", so the block's width comes from what is quoted.
    const RowContext ctx = desktop();
    auto widthOf = [&](std::optional<TelegramQuote> quote) {
        ChatMessage m = textMessage(QStringLiteral("ok"), true);
        m.replyTo = ReplyPreview{};
        m.replyTo->eventId = QStringLiteral("$r");
        m.replyTo->senderName = QStringLiteral("Ivan");
        m.replyTo->text = QStringLiteral("Meet me at the old bridge by the river when the sun goes down");
        m.replyTo->quote = std::move(quote);
        MessageRow row({m}, RunFlags{});
        row.resizeGetHeight(800, ctx);
        return row.layout().rect(QStringLiteral("reply")).width();
    };
    const double whole = widthOf(std::nullopt);
    // The quote has a line break and extra spaces inside, as a part spanning lines may have. The
    // 11 is where "the old" starts in the replied text, counting letters from 0.
    const double part = widthOf(TelegramQuote{QStringLiteral("the old\n  bridge"), 11});
    EXPECT_LT(part, whole);
    EXPECT_EQ(widthOf(TelegramQuote{QStringLiteral("   "), 0}), whole) << "a blank quote shows the text";
}

// The row painted on a clear image.
QImage rowImage(MessageRow& row, const RowContext& context) {
    // Unlike rowPicture this does not measure, so the row must have been laid out with the same
    // context first. The ground is clear instead of white.
    QImage image(int(row.layout().width), int(std::max(1.0, row.layout().height)), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    row.paint(p, context, kNoon);
    p.end();
    return image;
}

// The box of the pixels where two pictures of one size differ.
QRect differingBox(const QImage& a, const QImage& b) {
    // Starts as an empty box and grows by each differing pixel, so equal pictures give an empty
    // result. If just the pixels 3, 4 and 7, 5 differ, the box begins at 3, 4 and is 5 wide and 2
    // high.
    QRect box;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

// The insides of a bubble follow the interface scale: the gaps around it,
// its tail column, corners, text insets, the reply block, the time and the
// ticks, all as the 100 % measures times the scale, and again after a
// change of scale in place (a scope keeps its theme's address).
TEST(MessageRowScale, TheBubblesInsidesFollowTheScale) {
    Theme theme = Theme::light(true);
    const RowContext ctx = desktop(theme);
    ChatMessage m = textMessage(QStringLiteral("See you"), true);
    m.replyTo = ReplyPreview{};
    m.replyTo->eventId = QStringLiteral("$r");
    m.replyTo->senderName = QStringLiteral("Ivan");
    m.replyTo->text = QStringLiteral("At the bridge?");
    MessageRow row({m}, RunFlags{true, true, false});
    // Ends at 1.0 again, so the row must also shrink back and not keep measures of a larger scale.
    for (const double k : {1.0, 1.25, 1.5, 1.0}) {
        SCOPED_TRACE(k);
        theme = scaledTheme(Theme::light(true), k);
        // The row widens with the scale, so that its proportions stay those of 800 at 100 %.
        const double width = 800 * k;
        const double height = row.resizeGetHeight(width, ctx);
        const RowLayout& layout = row.layout();
        const QRectF bubble = layout.rect(QStringLiteral("bubble"));
        const QRectF text = layout.rect(QStringLiteral("text"));
        const QRectF reply = layout.rect(QStringLiteral("reply"));
        const QRectF status = layout.rect(QStringLiteral("status"));
        // A missing part would give a null rectangle, whose distances mean nothing, so the round
        // stops at the first one that is absent.
        ASSERT_FALSE(bubble.isNull());
        ASSERT_FALSE(text.isNull());
        ASSERT_FALSE(reply.isNull());
        ASSERT_FALSE(status.isNull());
        // A lone message: the first-of-run gap above, the lone gap below,
        // the tail's space from the row's end.
        EXPECT_NEAR(bubble.top(), kMessageRowMetrics.gapTopFirst * k, 1e-6);
        EXPECT_NEAR(height - bubble.bottom(), kMessageRowMetrics.gapBelowLone * k, 1e-6);
        EXPECT_NEAR(width - bubble.right(), kMessageRowMetrics.tailSpace * k, 1e-6);
        // The reply block inset and 8 from the top; the text inset under it.
        EXPECT_NEAR(reply.left() - bubble.left(), kMessageRowMetrics.replyInset * k, 1e-6);
        EXPECT_NEAR(reply.top() - bubble.top(), 8 * k, 1e-6);
        EXPECT_NEAR(text.left() - bubble.left(), kMessageRowMetrics.textSideDesktop * k, 1e-6);
        EXPECT_NEAR(text.top() - reply.bottom(), kMessageRowMetrics.replyBelow * k, 1e-6);
        // The tail's column on the right, past the meta's end inset.
        EXPECT_NEAR(bubble.right() - status.right(), (kMessageRowMetrics.tailColumn + kMessageRowMetrics.metaEnd) * k, 1e-6);
        EXPECT_NEAR(status.width(), kMessageRowMetrics.markBoxWidth * k, 1e-6);
        // The top corner: 2 below the top the outline starts 9 in (a
        // radius of 17), and the tail column holds nothing up there.
        const QPainterPath outline = row.outline();
        // The 9 follows from the circle: 2 below the top is 15 above the arc's centre, and 17 -
        // sqrt(17 * 17 - 15 * 15) = 17 - 8 = 9. The checks read one unit to either side of that
        // place, so a radius that did not scale would fail.
        const double y = bubble.top() + 2 * k;
        EXPECT_FALSE(outline.contains(QPointF(bubble.left() + 9 * k - 1, y)));
        EXPECT_TRUE(outline.contains(QPointF(bubble.left() + 9 * k + 1, y)));
        EXPECT_FALSE(outline.contains(QPointF(bubble.right() - 3 * k, y)));
        // Close to the bottom the tail does reach into its column, which the check above it found
        // empty near the top.
        EXPECT_TRUE(outline.contains(QPointF(bubble.right() - 1.5 * k, bubble.bottom() - 0.5)));
        // Half-way down the body ends where the tail's column begins, 6 in.
        const double mid = bubble.center().y();
        EXPECT_FALSE(outline.contains(QPointF(bubble.right() - 6 * k + 1, mid)));
        EXPECT_TRUE(outline.contains(QPointF(bubble.right() - 6 * k - 1, mid)));
    }
}

// The ticks are drawn at the scale: the second tick of a read message is
// the only difference from a sent one, and it is about 12 wide and high.
TEST(MessageRowScale, TheTicksGrowWithTheScale) {
    // Finds the second tick by comparing pictures, since the layout has one box for the whole
    // status mark and none for the single ticks.
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        const Theme theme = scaledTheme(Theme::light(true), k);
        const RowContext ctx = desktop(theme);
        ChatMessage sent = textMessage(QStringLiteral("ok"), true);
        // Copied from the sent message so that the status is the one difference; any other would
        // widen the box of differing pixels.
        ChatMessage read = sent;
        read.status = MessageStatus::read;
        MessageRow one({sent}, RunFlags{});
        MessageRow two({read}, RunFlags{});
        one.resizeGetHeight(800 * k, ctx);
        two.resizeGetHeight(800 * k, ctx);
        const QRect tick = differingBox(rowImage(one, ctx), rowImage(two, ctx));
        ASSERT_FALSE(tick.isEmpty());
        // The tolerance is fixed in pixels and does not grow with the scale, as it covers the
        // smoothed edges and the rounding to whole pixels.
        EXPECT_NEAR(tick.width(), 12.8 * k, 2.5);
        EXPECT_NEAR(tick.height(), 9.4 * k, 2.5);
        // The first tick reaches a little before the status box, as drawn at 100 %.
        EXPECT_TRUE(two.layout().rect(QStringLiteral("status")).adjusted(-2.5 * k, -k, k, k).contains(QRectF(tick)))
            << tick.x() << " " << tick.width();
    }
}

// The day's pill, the service line, the unread line and the empty saved
// messages card grow with the scale.
TEST(MessageRowScale, PillsAndLinesFollowTheScale) {
    // The measures at 100 % are taken from the functions themselves, and the scaled rows are
    // compared with them times the factor.
    const RowLayout plainDate = dateSeparatorLayout(600, QStringLiteral("5 March"), Theme::light(true));
    const RowLayout plainSaved = savedEmptyLayout(600, Theme::light(true), false);
    ChatMessage line = textMessage(QStringLiteral("Ann joined the group"));
    line.asLine = true;
    MessageRow plainLine({line}, RunFlags{});
    // The plain text marked as a line gives a service pill as well, even though the message has no
    // service details.
    const double plainLineHeight = plainLine.resizeGetHeight(600, desktop());
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        const Theme theme = scaledTheme(Theme::light(true), k);
        const RowLayout date = dateSeparatorLayout(600, QStringLiteral("5 March"), theme);
        EXPECT_NEAR(date.rect(QStringLiteral("date-pill")).height(),
                    plainDate.rect(QStringLiteral("date-pill")).height() * k, 1e-6);
        EXPECT_NEAR(date.rect(QStringLiteral("date-pill")).top(), kMessageRowMetrics.lines.datePillTop * k, 1e-6);
        EXPECT_NEAR(date.height, plainDate.height * k, 1e-6);
        // This function gets no theme to read the scale from, so the factor is passed to it
        // directly.
        const RowLayout unread = unreadLineLayout(600, k);
        EXPECT_NEAR(unread.height, kMessageRowMetrics.lines.unreadHeight * k, 1e-6);
        EXPECT_NEAR(unread.rect(QStringLiteral("unread-line")).height(), kMessageRowMetrics.lines.unreadBand * k, 1e-6);
        // Text heights round to whole pixels: within a pixel or two.
        const RowLayout saved = savedEmptyLayout(600, theme, false);
        EXPECT_NEAR(saved.height, plainSaved.height * k, 3);
        MessageRow service({line}, RunFlags{});
        const double h = service.resizeGetHeight(600, desktop(theme));
        EXPECT_NEAR(h, plainLineHeight * k, 2);
        EXPECT_NEAR(service.layout().rect(QStringLiteral("service-pill")).top(), kMessageRowMetrics.lines.servicePillTop * k, 1e-6);
    }
}

// A file's disc and its lines, and the GIF button over a picture that waits
// for a tap, grow with the scale.
TEST(MessageRowScale, AFilesDiscAndAGifsButtonFollowTheScale) {
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        const Theme theme = scaledTheme(Theme::light(true), k);
        RowContext ctx = desktop(theme);
        ChatMessage file = textMessage(QString());
        file.kind = MessageKind::file;
        file.attachment = Attachment{};
        file.attachment->name = QStringLiteral("tickets.pdf");
        file.attachment->size = 4096;
        MessageRow row({file}, RunFlags{});
        row.resizeGetHeight(800 * k, ctx);
        const QRectF disc = row.layout().rect(QStringLiteral("file-disc"));
        const QRectF body = row.layout().rect(QStringLiteral("file"));
        const QRectF bubble = row.layout().rect(QStringLiteral("bubble"));
        EXPECT_NEAR(disc.width(), kMessageRowMetrics.disc * k, 1e-6);
        EXPECT_NEAR(body.height(), kMessageRowMetrics.disc * k, 1e-6);
        // Another's bubble has the tail's column of 6 on its left and then the body's inset of 8,
        // so the disc begins 14 in, or 21 at a scale of 1.5.
        EXPECT_NEAR(body.left() - bubble.left(), (6 + 8) * k, 1e-6);

        ChatMessage gif = imageMessage(400, 300);
        gif.kind = MessageKind::gif;
        // The round button appears only for a GIF that does not start by itself, so this has to be
        // off.
        ctx.media.autoplayGifs = false;
        MessageRow gifRow({gif}, RunFlags{});
        gifRow.resizeGetHeight(800 * k, ctx);
        const QRectF media = gifRow.layout().rect(QStringLiteral("media"));
        ASSERT_FALSE(media.isNull());
        // The round button in the middle, 48 across at the scale.
        const QImage shot = rowImage(gifRow, ctx);
        // Sampled 3 above the picture's bottom edge in the middle column, well away from the
        // button, as the colour that counts as not the button.
        const QColor ground = shot.pixelColor(media.center().toPoint() + QPoint(0, int(media.height() / 2) - 3));
        int across = 0;
        for (int x = int(media.left()); x < int(media.right()); ++x)
            if (shot.pixelColor(x, int(media.center().y()) - int(14 * k)) != ground) ++across;
        // The chord 14 above the middle, and the smoothed edge's pixel or two on each side.
        EXPECT_NEAR(across, 2 * std::sqrt(24.0 * 24.0 - 14.0 * 14.0) * k + 3, 2);
    }
}

// A voice note's disc, its play mark and its waveform grow with the scale.
TEST(MessageRowScale, AVoiceNoteFollowsTheScale) {
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        const Theme theme = scaledTheme(Theme::light(true), k);
        const RowContext ctx = desktop(theme);
        ChatMessage voice = textMessage(QString());
        voice.kind = MessageKind::voice;
        voice.attachment = Attachment{};
        voice.attachment->duration = std::chrono::milliseconds(14000);
        MessageRow row({voice}, RunFlags{});
        row.resizeGetHeight(800 * k, ctx);
        const QRectF disc = row.layout().rect(QStringLiteral("voice-toggle"));
        const QRectF wave = row.layout().rect(QStringLiteral("waveform"));
        ASSERT_FALSE(disc.isNull());
        EXPECT_NEAR(disc.width(), kMessageRowMetrics.disc * k, 1e-6);
        const auto& vm = kMessageRowMetrics.voice;
        // There is no transcription in this context, so all the bars are shown and the waveform
        // has its full width.
        EXPECT_NEAR(wave.width(), (vm.bars * vm.barStep - vm.barGap) * k, 1e-6);
        EXPECT_NEAR(wave.height(), vm.waveHeight * k, 1e-6);
        EXPECT_NEAR(wave.left() - disc.right(), kMessageRowMetrics.discGap * k, 1e-6);
        // The play triangle: 12 wide and 14 high in the disc, at the scale.
        const QImage shot = rowImage(row, ctx);
        // Sampled 16 below the centre, clear of a triangle that reaches about 7 up and down, so it
        // is the disc's own colour.
        const QColor fill = shot.pixelColor((disc.center() + QPointF(0, 16 * k)).toPoint());
        // Grows around each pixel that differs from the disc's colour. Pixels further than 16
        // times the scale from the centre are passed over, so whatever lies outside that circle
        // cannot widen the box.
        QRect mark;
        for (int y = int(disc.top()) + 4; y < int(disc.bottom()) - 4; ++y)
            for (int x = int(disc.left()) + 4; x < int(disc.right()) - 4; ++x)
                if (QLineF(QPointF(x, y), disc.center()).length() < 16 * k && shot.pixelColor(x, y) != fill)
                    mark |= QRect(x, y, 1, 1);
        EXPECT_NEAR(mark.width(), 12 * k, 2.5);
        EXPECT_NEAR(mark.height(), 14 * k, 2.5);
    }
}

// Reaction chips under a bubble grow with the scale.
TEST(MessageRowScale, ReactionChipsFollowTheScale) {
    Reaction like;
    like.key = QStringLiteral("👍");
    like.count = 5;
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        const Theme theme = scaledTheme(Theme::light(true), k);
        // The width of 1000 leaves room for both chips side by side, which the gap measured below
        // depends on.
        const ReactionChips chips = layoutReactionChips({like, like}, theme, true, QString(), 1000);
        ASSERT_EQ(chips.chips.size(), 2u);
        EXPECT_NEAR(chips.chips[0].rect.height(), chipLook(true).height * k, 1e-6);
        EXPECT_NEAR(chips.chips[1].rect.left() - chips.chips[0].rect.right(), kMessageRowMetrics.reactions.chipSpacing * k, 1e-6);
    }
}

// The bodies of music, places, shared contacts and call notes take their
// 100 % measures times the scale.
TEST(MessageRowScale, KindBodiesFollowTheScale) {
    // One message for each kind of body, made once and reused at every scale. The rows get copies,
    // so no round can affect the next.
    ChatMessage music = textMessage(QString());
    music.kind = MessageKind::audio;
    music.attachment = Attachment{};
    music.attachment->name = QStringLiteral("song.mp3");
    music.attachment->duration = std::chrono::milliseconds(185000);
    ChatMessage place = textMessage(QString());
    place.kind = MessageKind::location;
    place.geoUri = QStringLiteral("geo:52.52,13.405");
    place.venue = Venue{QStringLiteral("Alexanderplatz"), QStringLiteral("Berlin")};
    // The same place with one flag changed: the case table expects a disc for the live one where
    // the plain one has a map.
    ChatMessage live = place;
    live.isLive = true;
    ChatMessage contact = textMessage(QString());
    contact.contact = SharedContact{QStringLiteral("Bob"), QStringLiteral("Stone"), QStringLiteral("79001234567"),
                                    std::nullopt, std::nullopt};
    ChatMessage call = textMessage(QString(), true);
    call.kind = MessageKind::telegramService;
    TelegramService line;
    line.kind = TelegramServiceKind::call;
    line.network = ChatNetwork::vantor;
    line.outgoing = true;
    line.duration = std::chrono::seconds(75);
    call.service = line;

    struct Case {
        const char* name;
        // The table points to the messages above instead of holding copies, so they have to live
        // as long as it does.
        const ChatMessage* message;
        const char* piece;
        QSizeF size;  // at 100 %
    };
    const Case cases[] = {
        {"music's disc", &music, "music-disc", {44, 44}},
        {"a live place's disc", &live, "location-disc", {44, 44}},
        {"a place's map", &place, "location-map", {240, 130}},
        {"a contact's picture", &contact, "contact-avatar", {44, 44}},
        {"a contact's button", &contact, "contact-add", {236, 36}},
        {"a call note's icon", &call, "call-log-icon", {26, 26}},
        {"a call note's arrow", &call, "call-log-arrow", {16, 16}},
    };
    for (const double k : {1.0, 1.25, 1.5}) {
        const Theme theme = scaledTheme(Theme::light(true), k);
        RowContext ctx = desktop(theme);
        // The window grows together with the scale, so limits taken from the window do not cut the
        // larger bodies short.
        ctx.window = QSizeF(1200, 800) * k;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << k);
            MessageRow row({*c.message}, RunFlags{});
            row.resizeGetHeight(800 * k, ctx);
            const QRectF r = row.layout().rect(QLatin1String(c.piece));
            ASSERT_FALSE(r.isNull());
            EXPECT_NEAR(r.width(), c.size.width() * k, 1e-6);
            EXPECT_NEAR(r.height(), c.size.height() * k, 1e-6);
            // The bubble is widened by half a unit on each side, so a part that touches its edge
            // still counts as inside.
            EXPECT_TRUE(row.layout().rect(QStringLiteral("bubble")).adjusted(-0.5, -0.5, 0.5, 0.5).contains(r));
        }
        // The gap between a disc and its lines.
        MessageRow row({music}, RunFlags{});
        row.resizeGetHeight(800 * k, ctx);
        EXPECT_NEAR(row.layout().rect(QStringLiteral("music-title")).left() -
                        row.layout().rect(QStringLiteral("music-disc")).right(),
                    kMessageRowMetrics.kind.gap * k, 1e-6);
        // The call's icon is drawn at its box's size: nothing of it outside.
        MessageRow callRow({call}, RunFlags{});
        callRow.resizeGetHeight(800 * k, ctx);
        const QRectF icon = callRow.layout().rect(QStringLiteral("call-log-icon"));
        const QImage shot = rowImage(callRow, ctx);
        // Sampled 3 left of the icon's box, which gives the bubble's colour beside the glyph.
        const QColor ground = shot.pixelColor(icon.topLeft().toPoint() - QPoint(3, 0));
        QRect drawn;
        // The scan reaches 4 beyond the box above and below, so a glyph that is too large is
        // measured in full. It stops at the image's right edge, as an own bubble stands close to
        // it.
        for (int y = int(icon.top()) - 4; y < int(icon.bottom()) + 4; ++y)
            for (int x = int(icon.left()) - 2; x < std::min(shot.width(), int(icon.right()) + 4); ++x)
                if (shot.pixelColor(x, y) != ground) drawn |= QRect(x, y, 1, 1);
        // Both bounds are needed: above 14 times the scale shows that the glyph did not stay
        // small, and the 26 of its box plus 2 for smoothing that it did not outgrow it. At 1.5
        // that means more than 21 and at most 41.
        EXPECT_GT(drawn.height(), 14 * k) << "the glyph grows with its box";
        EXPECT_LE(drawn.height(), 26 * k + 2);
    }
}

// A sticker, a round video with its pills and button, and a video's pill
// and play disc follow the scale.
TEST(MessageRowScale, StickersRoundVideosAndVideoMarksFollowTheScale) {
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        const Theme theme = scaledTheme(Theme::light(true), k);
        RowContext ctx = desktop(theme);
        ctx.window = QSizeF(1200, 800) * k;
        ctx.voice.transcribe = true;

        ChatMessage sticker = textMessage(QString());
        sticker.kind = MessageKind::sticker;
        sticker.attachment = Attachment{};
        sticker.attachment->width = 512;
        sticker.attachment->height = 256;
        MessageRow stickerRow({sticker}, RunFlags{});
        stickerRow.resizeGetHeight(800 * k, ctx);
        const QRectF st = stickerRow.layout().rect(QStringLiteral("sticker"));
        EXPECT_NEAR(st.width(), kMessageRowMetrics.kind.stickerDesktopSide * k, 1);
        // The sticker is 512 by 256, so its height is half of the side that its width takes.
        EXPECT_NEAR(st.height(), kMessageRowMetrics.kind.stickerDesktopSide / 2 * k, 1);

        MessageRow roundRow({roundMessage(false, MessageStatus::read)}, RunFlags{});
        roundRow.resizeGetHeight(800 * k, ctx);
        const RowLayout& l = roundRow.layout();
        const QRectF circle = l.rect(QStringLiteral("round-video"));
        const QRectF button = l.rect(QStringLiteral("round-transcribe"));
        const QRectF speed = l.rect(QStringLiteral("round-speed"));
        EXPECT_NEAR(circle.width(), kMessageRowMetrics.kind.roundDesktopSide * k, 1e-6);
        EXPECT_NEAR(button.width(), kMessageRowMetrics.roundTranscribe * k, 1e-6);
        EXPECT_NEAR(button.left() - circle.right(), kMessageRowMetrics.roundSideGap * k, 1e-6);
        // The length as the pill writes it for the helper's 7000 ms. The speed pill begins after
        // the inset, the duration pill, which is this text plus 12 for its two sides, and the gap
        // between the pills, so the text has to be measured with the same scaled font.
        const QString length = QStringLiteral("0:07");
        const double duration = QFontMetricsF(theme.text.mediaTime.font()).horizontalAdvance(length) + 12 * k;
        EXPECT_NEAR(speed.left() - circle.left(), (kMessageRowMetrics.roundPillInset + kMessageRowMetrics.roundPillGap) * k + duration, 1e-6);

        ChatMessage video = imageMessage(400, 300);
        video.kind = MessageKind::video;
        video.attachment->size = 5'000'000;
        video.attachment->duration = std::chrono::milliseconds(65000);
        MessageRow videoRow({video}, RunFlags{});
        videoRow.resizeGetHeight(800 * k, ctx);
        const QRectF media = videoRow.layout().rect(QStringLiteral("media"));
        ASSERT_FALSE(media.isNull());
        EXPECT_NEAR(videoRow.layout().rect(QStringLiteral("video-pill")).width(),
                    (kMessageRowMetrics.video.pillButton + 2 * kMessageRowMetrics.video.pillInset) * k, 1e-6);
        EXPECT_NEAR(videoRow.layout().rect(QStringLiteral("video-upload")).width(), kMessageRowMetrics.uploadRing * k, 1e-6);
        // The pill is also worked out directly from the row's media box, since its drawn box can
        // differ from the part that the layout names "video-pill".
        const VideoPill pill =
            videoPillOf(video, VideoRowState{}, std::nullopt, media, theme.text.mediaTime, false, k);
        EXPECT_NEAR(pill.box.left() - media.left(), kMessageRowMetrics.video.pillInset * k, 1e-6);
        EXPECT_GE(pill.box.height(), kMessageRowMetrics.video.pillLeast * k - 1e-6);
        EXPECT_GE(pill.box.width(), kMessageRowMetrics.video.pillLeast * k - 1e-6);
        // The play disc in the middle, 44 across at the scale.
        const QImage shot = rowImage(videoRow, ctx);
        const QColor ground = shot.pixelColor(media.center().toPoint() + QPoint(0, int(media.height() / 2) - 3));
        // The same count as for the GIF's button, here 14 below the middle and for a radius of 22:
        // 2 * sqrt(22 * 22 - 14 * 14) is about 34 at 100 %, and 3 more for the smoothed edges.
        int across = 0;
        for (int x = int(media.left()); x < int(media.right()); ++x)
            if (shot.pixelColor(x, int(media.center().y()) + int(14 * k)) != ground) ++across;
        EXPECT_NEAR(across, 2 * std::sqrt(22.0 * 22.0 - 14.0 * 14.0) * k + 3, 3);
    }
}

// The list leaves a row unpainted when what it draws misses the region a
// paint asks for: a row must draw nothing outside its painted bounds, at
// any scale, in either theme, at any place of the viewport.
TEST(MessageRow, APaintDrawsNothingOutsideItsPaintedBounds) {
    const auto withReply = [] {
        return forwardedReplyWithReactions();
    };
    const auto read = [] {
        // Nine copies of the line wrap at this width, so the bubble has many lines and the marks
        // of a read message at its foot.
        ChatMessage m = textMessage(QString(QStringLiteral("a longer line of words ")).repeated(9), true);
        m.status = MessageStatus::read;
        return m;
    };
    const auto sticker = [] {
        ChatMessage m = textMessage(QString());
        m.kind = MessageKind::sticker;
        m.attachment = Attachment{};
        m.attachment->width = 512;
        m.attachment->height = 256;
        return m;
    };
    struct Case {
        const char* name;
        ChatMessage message;
        // By position: starts its run, ends its run, shows an avatar. The table varies them
        // because the tail and the avatar depend on them and reach outside the plain body.
        RunFlags flags;
    };
    const std::vector<Case> cases{
        {"another's lone line", textMessage(QStringLiteral("hi")), RunFlags{true, true, false}},
        {"an own lone line", textMessage(QStringLiteral("hi"), true), RunFlags{true, true, false}},
        {"a group's last row, with its avatar", textMessage(QStringLiteral("ok")), RunFlags{false, true, true}},
        {"a group's lone row", textMessage(QStringLiteral("ok")), RunFlags{true, true, true}},
        {"a row joined to the next", textMessage(QStringLiteral("so")), RunFlags{true, false, true}},
        {"an own read message of many lines", read(), RunFlags{false, true, false}},
        {"a forward, a reply and reactions", withReply(), RunFlags{true, true, false}},
        {"a picture", imageMessage(800, 600), RunFlags{true, true, true}},
        {"a sticker", sticker(), RunFlags{true, true, false}},
    };
    // A clear border around the row in the image. Without it anything drawn left of or above the
    // row would be cut off by the image's edge and go unnoticed.
    constexpr int kMargin = 40;
    for (const bool dark : {false, true})
        for (const double k : {1.0, 1.25, 1.5})
            for (const Case& c : cases) {
                SCOPED_TRACE(::testing::Message() << c.name << (dark ? ", night" : ", day") << " at " << k);
                const Theme theme = scaledTheme(dark ? Theme::dark(true) : Theme::light(true), k);
                RowContext ctx = desktop(theme);
                MessageRow row({c.message}, c.flags);
                row.resizeGetHeight(700, ctx);
                // Read after measuring, and in the row's own coordinates, while the image is
                // shifted by the margin.
                const QRectF bounds = row.paintedBounds();
                QImage image(700 + 2 * kMargin, int(row.layout().height) + 2 * kMargin, QImage::Format_ARGB32);
                image.fill(Qt::transparent);
                {
                    QPainter p(&image);
                    // Puts the row's origin at 40, 40 in the image, so drawing that spills over on
                    // any side lands in the border.
                    p.translate(kMargin, kMargin);
                    ctx.viewport = QRectF(0, -300, 700, 800);
                    row.paint(p, ctx, kNoon);
                }
                // A pixel is moved back by the margin before it is compared: column 30 is -10 in
                // the row. It counts when it is not clear and does not overlap the bounds at all,
                // so a pixel that the bounds cut through is allowed.
                int outside = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        if (qAlpha(image.pixel(x, y)) != 0
                            && !bounds.intersects(QRectF(x - kMargin, y - kMargin, 1, 1)))
                            ++outside;
                EXPECT_EQ(outside, 0);
            }
}

} // namespace
} // namespace tolm::bubble
