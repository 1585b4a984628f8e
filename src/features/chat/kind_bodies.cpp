/*
 * Turns a music file, a place, a shared contact or a call note into a measured body, and later
 * paints it from the measurements. kindBodyOf picks one builder by the message's fields, and the
 * builder returns a KindBody: a size, margins, and rectangles with string names. paintKindBodies
 * looks the same names up in the row's layout and draws the parts whose rectangles are there. The
 * names are thus the contract between the halves: one changed in a builder must change in the
 * painter too. Texts, fonts and line counts must also agree on both sides, so helpers such as
 * callTimeLine and kindLineCount settle them. Sizes start in app pixels and are multiplied by the
 * theme's app scale, k.
 */
#include "features/chat/kind_bodies.h"

#include "content/shared_contact.h"
#include "data/bridges/bridge.h"
#include "data/places/geo.h"
#include "features/chat/bubble_widths.h"
#include "features/chat/message_row.h"
#include "features/location/tile_map.h"
#include "features/media/media_formats.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/glyph_font.h"
#include "widgets/texts/bubble_text.h"
#include "widgets/texts/call_text.h"
#include "widgets/texts/time_format.h"
#include "widgets/theme/message_row_metrics.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tolm::bubble {
namespace {

double kindTextWidth(const TextStyle& style, const QString& text) {
    return QFontMetricsF(style.font()).horizontalAdvance(text);
}

// A negative width, left when the other parts of a line take more than the body has, counts as
// zero.
QString kindElided(const TextStyle& style, const QString& text, double width) {
    return QFontMetricsF(style.font()).elidedText(text, Qt::ElideRight, std::max(0.0, width));
}

AppLocalizations kindTexts(bool russian) {
    return AppLocalizations::forRussian(russian);
}

// Up to two lines of text within a width: their count.
int kindLineCount(const TextStyle& style, const QString& text, double width) {
    // Empty text counts as no line, so its rectangle gets no height; other text counts as one line
    // or two.
    if (text.isEmpty())
        return 0;
    // The box is far taller than a message needs, so only the width shapes the wrapping. The width
    // is kept at 1 or more.
    const QRectF r = QFontMetricsF(style.font()).boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6),
                                                              Qt::TextWordWrap, text);
    // The 0.01 taken off before rounding up absorbs small measuring errors. With a line spacing of
    // 20, a height of 20.1 gives 1.005, then 0.995, so 1 line; a height of 60 gives 3, which is
    // cut to 2.
    return std::clamp(int(std::ceil(r.height() / std::max(1.0, QFontMetricsF(style.font()).lineSpacing()) - 0.01)),
                      1, 2);
}

// The caller passes the line count its box was measured for. One line is centred in the whole box,
// while two lines get half of the box each.
void paintKindLines(QPainter& p, const TextStyle& style, const QColor& color, const QString& text, const QRectF& box,
                    int lines) {
    p.setFont(style.font());
    p.setPen(color);
    if (lines <= 1) {
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, kindElided(style, text, box.width()));
        return;
    }
    // Two lines: the first as far as it wraps, the rest cut.
    const QFontMetricsF fm(style.font());
    const QStringList words = text.split(QLatin1Char(' '));
    QString first;
    int used = 0;
    // Fills the first line word by word and leaves used at the first word of the second line. In a
    // box 100 wide, words of 60, 30 and 40 with spaces of 5 make 60, then 95, then 140, so two
    // words stay and the third moves down. The first word is taken whatever its width, so the loop
    // always advances, and a word wider than the box is cut by the eliding below.
    for (; used < words.size(); ++used) {
        const QString next = first.isEmpty() ? words[used] : first + QLatin1Char(' ') + words[used];
        if (!first.isEmpty() && fm.horizontalAdvance(next) > box.width())
            break;
        first = next;
    }
    const double h = box.height() / 2;
    p.drawText(QRectF(box.left(), box.top(), box.width(), h), Qt::AlignLeft | Qt::AlignVCenter,
               kindElided(style, first, box.width()));
    // When every word fitted the first line, mid gives an empty list and this draws nothing.
    p.drawText(QRectF(box.left(), box.top() + h, box.width(), h), Qt::AlignLeft | Qt::AlignVCenter,
               kindElided(style, words.mid(used).join(QLatin1Char(' ')), box.width()));
}

// The localized word for a file stands in when there is no attachment or its name is empty.
QString musicTitle(const ChatMessage& m, bool russian) {
    return m.attachment && !m.attachment->name.isEmpty() ? m.attachment->name : bubble_text::file(russian);
}

// The widest the time line grows while the track plays ("position /
// length") or is fetched ("fetched / size", the fetched part at its widest
// in each unit it passes through).
double musicWidestTimeLine(const ChatMessage& m, bool russian, const TextStyle& style) {
    // Zero never wins the maximum in musicBody, so the other texts decide the width there.
    if (!m.attachment)
        return 0;
    double widest = 0;
    // The position is measured as the whole length, so the line has room right up to the track's
    // end.
    if (m.attachment->duration)
        widest = kindTextWidth(style, formatDuration(*m.attachment->duration) + QStringLiteral(" / ") +
                                          formatDuration(*m.attachment->duration));
    if (m.attachment->size) {
        const std::int64_t size = *m.attachment->size;
        const QString whole = QStringLiteral(" / ") + formatFileSize(size, russian);
        // Besides the full size, this tries the values just below 1024, 1024 squared and 1000
        // times 1024 squared, where the digits of a unit run longest. A size the file never
        // reaches is skipped: for 5000000 bytes the values tried are 5000000, 1023 and 1048575.
        for (const std::int64_t fetched : {size, std::int64_t(1023), std::int64_t(1048575), std::int64_t(1048575999)})
            if (fetched <= size)
                widest = std::max(widest, kindTextWidth(style, formatFileSize(fetched, russian) + whole));
    }
    return widest;
}

// The width reserves room for the longest time line the track can show, so the bubble need not
// change its width when playback or a fetch starts.
KindBody musicBody(const ChatMessage& m, const KindBodyInput& in) {
    const ThemeText& ts = in.theme->text;
    const AppLocalizations l10n = kindTexts(in.russian);
    KindBody b;
    b.name = QStringLiteral("music");
    const double k = in.theme->metrics.appScale();
    const double disc = kMessageRowMetrics.kind.disc * k;
    // The last two candidates are for the bottom line, where the track's time and the message's
    // own time stand side by side with 8 app pixels between them. The others are single texts with
    // the column to themselves.
    const double texts = std::max({kindTextWidth(ts.bubbleFileName, musicTitle(m, in.russian)),
                                   kindTextWidth(ts.bubbleInfo, l10n.text("musicUnknownArtist")),
                                   kindTextWidth(ts.bubbleInfo, musicTimeLine(m, std::nullopt, in.russian)) + 8 * k +
                                       in.meta.width(),
                                   musicWidestTimeLine(m, in.russian, ts.bubbleInfo) + 8 * k + in.meta.width()});
    const double x = disc + kMessageRowMetrics.kind.gap * k;
    // The cap can leave less than the texts want; the rectangles below are cut from w, so they
    // stay inside the body.
    const double w = std::min(kMessageRowMetrics.kind.musicMaxWidth * k, x + texts);
    const double titleH = ts.bubbleFileName.lineHeight();
    const double infoH = ts.bubbleInfo.lineHeight();
    // Three text lines with gaps of 2, or the disc if that is taller. The last line is as tall as
    // the taller of its two times. At k = 1, with a title of 20, info lines of 16 and a message
    // time of 14, the texts need 20 + 2 + 16 + 2 + 16 = 56.
    const double h = std::max(disc, titleH + 2 * k + infoH + 2 * k + std::max(infoH, in.meta.height()));
    b.size = {w, h};
    b.left = 8, b.right = 11;
    // The time piece gives up the message time's width and the gap of 8, so the two do not overlap
    // on the bottom line.
    b.pieces = {{QStringLiteral("music-disc"), QRectF(0, 0, disc, disc)},
                {QStringLiteral("music-title"), QRectF(x, 0, w - x, titleH)},
                {QStringLiteral("music-performer"), QRectF(x, titleH + 2 * k, w - x, infoH)},
                {QStringLiteral("music-time"),
                 QRectF(x, titleH + 2 * k + infoH + 2 * k, w - x - in.meta.width() - 8 * k, infoH)}};
    b.metaAt = QPointF(w - in.meta.width(), h - in.meta.height());
    return b;
}

// Has two shapes: a small card with a disc and a label, or a map with the venue's words below it.
// The piece names differ between them, and that is how the painter tells which one it has.
KindBody locationBody(const ChatMessage& m, const KindBodyInput& in) {
    const ThemeText& ts = in.theme->text;
    const bool desk = in.theme->desktop;
    const double k = in.theme->metrics.appScale();
    const double disc = kMessageRowMetrics.kind.disc * k;
    KindBody b;
    b.left = 8, b.right = 11;
    const std::optional<GeoPoint> point = parseGeoPoint(m.geoUri);
    if (!point || m.isLive) {
        // The compact card: a place that cannot be read, or a live one.
        b.name = QStringLiteral("location-card");
        const QString label = kindTexts(in.russian).text("locationLabel");
        const double x = disc + kMessageRowMetrics.kind.gap * k;
        // The label and the message time share the column beside the disc, so the wider of them
        // sets the width, up to the cap. The disc alone sets the height, with the label near the
        // top and the time at the bottom.
        const double w =
            std::min(kMessageRowMetrics.kind.cardMaxWidth * k, x + std::max(kindTextWidth(ts.bubbleFileName, label), in.meta.width()));
        b.size = {w, disc};
        b.pieces = {{QStringLiteral("location-disc"), QRectF(0, 0, disc, disc)},
                    {QStringLiteral("location-label"), QRectF(x, 2 * k, w - x, ts.bubbleFileName.lineHeight())}};
        b.metaAt = QPointF(w - in.meta.width(), disc - in.meta.height());
        return b;
    }
    b.name = QStringLiteral("location-bubble");
    // The phone's width rule reads the window in app pixels.
    const QSizeF map = desk ? QSizeF(kMessageRowMetrics.kind.desktopMapWidth, kMessageRowMetrics.kind.desktopMapHeight) * k
                            : QSizeF(locationMapWidth(in.window / k, in.group, m.venue.has_value()), kMessageRowMetrics.kind.phoneMapHeight) * k;
    // From here y is the bottom of what has been placed so far, and each part adds its gap before
    // its height. At k = 1, a map 150 high and a one-line title of 20 without an address put the
    // title at 155 and its end at 175; the time then stands at 180.
    double y = map.height();
    b.pieces.emplace_back(QStringLiteral("location-map"), QRectF(QPointF(0, 0), map));
    if (m.venue) {
        const TextStyle& title = ts.bubbleFileName;
        // The count is not stored: it lives on as the rectangle's height, and the painter divides
        // by the line height to get it back. Both sides must use the same text style.
        const int titleLines = kindLineCount(title, m.venue->title, map.width());
        y += 5 * k;
        b.pieces.emplace_back(QStringLiteral("location-venue-title"),
                              QRectF(0, y, map.width(), titleLines * title.lineHeight()));
        y += titleLines * title.lineHeight();
        // An empty address adds neither a piece nor a gap, and the painter skips the missing
        // rectangle.
        if (!m.venue->address.isEmpty()) {
            const int lines = kindLineCount(ts.bubbleInfo, m.venue->address, map.width());
            y += 5 * k;
            b.pieces.emplace_back(QStringLiteral("location-venue-address"),
                                  QRectF(0, y, map.width(), lines * ts.bubbleInfo.lineHeight()));
            y += lines * ts.bubbleInfo.lineHeight();
        }
    }
    y += 5 * k;
    b.metaAt = QPointF(map.width() - in.meta.width(), y);
    y += in.meta.height();
    b.size = {map.width(), y};
    return b;
}

// Reads the contact without a test, so it may be called only for a message that has one;
// kindBodyOf checks that first.
KindBody contactBody(const ChatMessage& m, const KindBodyInput& in) {
    const ThemeText& ts = in.theme->text;
    const SharedContact& c = *m.contact;
    KindBody b;
    b.name = QStringLiteral("contact-bubble");
    b.left = 9, b.top = 2, b.right = 9;
    const double k = in.theme->metrics.appScale();
    const double disc = kMessageRowMetrics.kind.disc * k;
    // On the phone look, 18 is the body's left and right margins, 9 each, taken off in app pixels
    // before scaling. The window is divided by k first because the width rule works in app pixels
    // too.
    const double w = (in.theme->desktop ? kMessageRowMetrics.kind.contactDesktopWidth : contactBodyWidth(in.window / k, in.group) - 18) * k;
    const double x = disc + kMessageRowMetrics.kind.gap * k;
    const double nameH = ts.bubbleFileName.lineHeight();
    double textH = nameH;
    b.pieces = {{QStringLiteral("contact-avatar"), QRectF(0, 0, disc, disc)},
                {QStringLiteral("contact-name"), QRectF(x, 0, w - x, nameH)}};
    // Without a number there is no phone piece, and the text column is just the name.
    if (!c.phone.isEmpty()) {
        b.pieces.emplace_back(QStringLiteral("contact-phone"),
                              QRectF(x, nameH + 2 * k, w - x, ts.bubbleInfo.lineHeight()));
        // The first 2 is the gap above the phone line, as in its rectangle, and the second is room
        // below it.
        textH += (2 + 2) * k + ts.bubbleInfo.lineHeight();
    }
    // The buttons start below the taller of the avatar and the texts, so a long text column never
    // runs into them.
    double y = std::max(disc, textH) + 8 * k;
    // Writing to a person with an account here opens the chat with them;
    // adding one saves a name for them, else adding copies the number.
    const bool opens = contactOpens(c.mxid, in.ownUserId, in.telegramChat);
    {
        // Two buttons share the width, less the gap between them; a lone one takes it all. With a
        // width of 260 and a gap of 8 each gets 126, and the second starts at 134.
        const double each = opens ? (w - kMessageRowMetrics.kind.contactGap * k) / 2 : w;
        double x0 = 0;
        if (opens) {
            b.pieces.emplace_back(QStringLiteral("contact-message"), QRectF(x0, y, each, kMessageRowMetrics.kind.contactButton * k));
            x0 += each + kMessageRowMetrics.kind.contactGap * k;
        }
        // The add button is there for every contact; only the message button depends on opens.
        b.pieces.emplace_back(QStringLiteral("contact-add"), QRectF(x0, y, each, kMessageRowMetrics.kind.contactButton * k));
        y += kMessageRowMetrics.kind.contactButton * k;
    }
    y += 3 * k;
    b.metaAt = QPointF(w - in.meta.width(), y);
    b.size = {w, y + in.meta.height()};
    return b;
}

// Serves both measuring and painting, so the width reserved is that of the text drawn. A missing
// or zero duration leaves just the time of day.
QString callTimeLine(const ChatMessage& m, const AppLocalizations& l10n) {
    QString line = messageTime(m.time);
    if (m.service && m.service->duration && m.service->duration->count() > 0)
        line += QStringLiteral(", ") + callDuration(l10n, *m.service->duration);
    return line;
}

// Reads the message's service part without a test; isOwnCallNote, which kindBodyOf asks first,
// makes sure it is there.
KindBody callBody(const ChatMessage& m, const KindBodyInput& in) {
    const ThemeText& ts = in.theme->text;
    const AppLocalizations l10n = kindTexts(in.russian);
    KindBody b;
    b.name = QStringLiteral("call-log");
    b.left = 11, b.top = 2, b.right = 11, b.bottom = 2;
    // The call's own line already carries the time of day, so the row's usual time is turned off
    // and metaAt stays unset.
    b.meta = false;
    const double k = in.theme->metrics.appScale();
    const double arrow = kMessageRowMetrics.kind.callArrow * k, icon = kMessageRowMetrics.kind.callIcon * k, gap = 4 * k;
    const double titleH = ts.bubbleFileName.lineHeight();
    const double lineH = std::max(arrow, ts.bubbleInfo.lineHeight());
    // The second line is the arrow, a gap and the time text, so all three count against the title.
    const double texts = std::max(kindTextWidth(ts.bubbleFileName, callTitle(l10n, *m.service)),
                                  arrow + gap + kindTextWidth(ts.bubbleInfo, callTimeLine(m, l10n)));
    const double w = std::min(kMessageRowMetrics.kind.callMaxWidth * k, texts + 24 * k + icon);
    const double h = std::max(kMessageRowMetrics.kind.callMinHeight * k, titleH + gap + lineH);
    // Undoes the sum that made w, so the texts get just what they asked for unless the cap
    // applied. With texts of 150 and an icon of 26 at k = 1, w is 200 and the column 150; a cap of
    // 180 would leave 130.
    const double column = w - 24 * k - icon;
    // Centres the two lines when the minimum height is more than they need: 40 of text in a height
    // of 60 starts at 10.
    const double top = (h - (titleH + gap + lineH)) / 2;
    b.size = {w, h};
    b.pieces = {{QStringLiteral("call-log-title"), QRectF(0, top, column, titleH)},
                {QStringLiteral("call-log-arrow"), QRectF(0, top + titleH + gap + (lineH - arrow) / 2, arrow, arrow)},
                {QStringLiteral("call-log-time"), QRectF(arrow + gap, top + titleH + gap, column - arrow - gap, lineH)},
                {QStringLiteral("call-log-icon"), QRectF(w - icon, (h - icon) / 2, icon, icon)}};
    return b;
}

// The painter takes a null rectangle to mean that the layout does not have the part.
QRectF pieceOf(const RowLayout& layout, const QString& name) { return layout.rect(name); }

} // namespace

// The checks run from cheap to costly: a missing id, the user's own id and another server are
// ruled out before the bridge table is asked.
bool contactOpens(const std::optional<QString>& contactId, const QString& ownUserId, bool telegramChat) {
    if (!contactId || contactId->isEmpty() || ownUserId.isEmpty() || *contactId == ownUserId) return false;
    // Takes what follows the first colon, so "@ann:home" gives "home"; an id without a colon gives
    // an empty string.
    const auto serverOf = [](const QString& id) {
        const qsizetype colon = id.indexOf(QLatin1Char(':'));
        return colon < 0 ? QString() : id.mid(colon + 1);
    };
    const QString server = serverOf(ownUserId);
    if (serverOf(*contactId) != server) return false;
    // A ghost's id sits on the own server like a person's, so the server test alone cannot tell
    // them apart. An id that no bridge claims is taken as a person.
    const std::optional<Bridge> ghost = BridgeTable(server).ofGhost(*contactId);
    if (!ghost) return true;
    return telegramChat && ghost->network == ChatNetwork::telegram;
}

// The network test leaves out calls from bridged chats, which carry the same kind of service note.
bool isOwnCallNote(const ChatMessage& m) {
    return m.service && m.service->kind == TelegramServiceKind::call && m.service->network == ChatNetwork::vantor;
}

// The desktop look has a fixed side and ignores both the window and growth. On the phone look, a
// 400 by 800 window gives 240 at rest and 372 fully grown, so a growth of 0.5 gives 306.
double roundVideoSide(QSizeF window, bool desktopLook, double growth) {
    if (desktopLook) return kMessageRowMetrics.kind.roundDesktopSide;
    const double shorter = std::min(window.width(), window.height());
    const double small = 0.6 * shorter;
    // In a very small window, shorter less 28 falls below 60%: for 60 it is 32 against 36. Taking
    // the larger keeps growth from shrinking the circle.
    const double grown = std::max(small, shorter - 28);
    // Growth outside 0 to 1 is clamped, so the side stays between the two ends.
    return small + (grown - small) * std::clamp(growth, 0.0, 1.0);
}

// The first match wins, and each test also secures the optional field its builder reads. A missing
// theme gives no body, since every builder needs its fonts and metrics.
std::optional<KindBody> kindBodyOf(const ChatMessage& m, const KindBodyInput& in) {
    if (!in.theme)
        return std::nullopt;
    if (isOwnCallNote(m))
        return callBody(m, in);
    // Audio without an attachment is not a music body and goes on to the tests below.
    if (m.kind == MessageKind::audio && m.attachment)
        return musicBody(m, in);
    if (m.kind == MessageKind::location)
        return locationBody(m, in);
    if (m.contact)
        return contactBody(m, in);
    return std::nullopt;
}

// Each block runs when its leading piece is in the layout, so a row without these bodies passes
// through and draws nothing. The rectangles are used as they stand, so they must already be in the
// painter's coordinates. The context must hold a theme.
void paintKindBodies(QPainter& p, const RowLayout& layout, const ChatMessage& m, const RowContext& ctx) {
    const Theme& th = *ctx.theme;
    const ThemeColors& tc = th.colors;
    const ThemeText& ts = th.text;
    const bool own = m.isMine;
    const QColor text = own ? tc.bubbleOutText : tc.bubbleInText;
    const QColor subtext = own ? tc.bubbleOutMeta : tc.bubbleInSubtext;
    const QColor accent = own ? tc.bubbleOutAccent : tc.bubbleIn;
    const QColor discFill = own ? tc.bubbleOutIconFill : tc.bubbleInIconFill;
    const AppLocalizations l10n = kindTexts(ctx.russian);
    const double k = th.metrics.appScale();
    auto disc = [&](const QRectF& r, Glyph glyph) {
        p.setPen(Qt::NoPen);
        p.setBrush(discFill);
        p.drawEllipse(r);
        paintGlyph(p, r, glyph, accent, 24 * k);
    };

    if (const QRectF r = pieceOf(layout, QStringLiteral("music-disc")); !r.isNull()) {
        // The play disc, the seek bar in place of the performer line while
        // the track plays, and the time as the playback stands.
        VoicePaint v;
        v.theme = ctx.theme;
        v.message = &m;
        v.state = ctx.voice.stateOf(m.id);
        v.russian = ctx.russian;
        v.spin = ctx.voice.spin;
        v.performer = l10n.text("musicUnknownArtist");
        // A seek drag belongs to one message; the id test keeps other music rows on their own
        // playback position.
        if (ctx.voice.dragged && ctx.voice.draggedId == m.id) v.seekValue = ctx.voice.dragged;
        paintMusicBody(p, v, r, pieceOf(layout, QStringLiteral("music-title")),
                       pieceOf(layout, QStringLiteral("music-performer")), pieceOf(layout, QStringLiteral("music-time")));
    }
    if (const QRectF r = pieceOf(layout, QStringLiteral("location-disc")); !r.isNull()) {
        disc(r, Glyph::location_on);
        const QRectF label = pieceOf(layout, QStringLiteral("location-label"));
        p.setFont(ts.bubbleFileName.font());
        p.setPen(text);
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                   kindElided(ts.bubbleFileName, l10n.text("locationLabel"), label.width()));
    }
    if (const QRectF map = pieceOf(layout, QStringLiteral("location-map")); !map.isNull()) {
        // The still map of the place, its ground until tiles come, the pin on
        // the place and the attribution, inside rounded corners.
        QPainterPath clip;
        clip.addRoundedRect(map, kMessageRowMetrics.kind.mapRadius * k, kMessageRowMetrics.kind.mapRadius * k);
        p.save();
        // Intersecting keeps any clip the row has already set, and the save and restore around it
        // stop the rounded clip from reaching the venue texts below.
        p.setClipPath(clip, Qt::IntersectClip);
        p.fillRect(map, location::mapGround(th));
        // The still is optional at each step: the place must parse, the context must offer stills,
        // and one must be ready for this size. If not, the ground filled above stays visible under
        // the pin.
        if (const std::optional<GeoPoint> place = parseGeoPoint(m.geoUri); place && ctx.mapStills)
            if (const std::optional<QImage> still = ctx.mapStills(*place, map.size()))
                p.drawImage(map, *still);
        location::paintMapMarker(p, map.center(), th);
        location::paintMapAttribution(p, map, th);
        p.restore();
        if (m.venue) {
            const QRectF title = pieceOf(layout, QStringLiteral("location-venue-title"));
            // Recovers the line count from the measured height: 40 over a line height of 20 gives
            // 2. Rounding to the nearest absorbs floating-point error that plain truncation could
            // turn into one line fewer.
            paintKindLines(p, ts.bubbleFileName, text, m.venue->title, title,
                           int(std::lround(title.height() / ts.bubbleFileName.lineHeight())));
            if (const QRectF address = pieceOf(layout, QStringLiteral("location-venue-address")); !address.isNull())
                paintKindLines(p, ts.bubbleInfo, subtext, m.venue->address, address,
                               int(std::lround(address.height() / ts.bubbleInfo.lineHeight())));
        }
    }
    if (const QRectF r = pieceOf(layout, QStringLiteral("contact-avatar")); !r.isNull() && m.contact) {
        const SharedContact& c = *m.contact;
        // The space is added only with a last name, so a lone first name has no trailing blank to
        // measure or elide.
        const QString name = c.lastName.isEmpty() ? c.firstName : c.firstName + QLatin1Char(' ') + c.lastName;
        // The avatar is keyed by the contact's id, or by the name when there is none, and gets an
        // empty image rather than a photo.
        paintAvatar(p, r, th, c.mxid.value_or(name), name, QImage());
        const QRectF nameBox = pieceOf(layout, QStringLiteral("contact-name"));
        p.setFont(ts.bubbleFileName.font());
        p.setPen(own ? tc.bubbleOutLink : tc.bubbleInName);
        p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, kindElided(ts.bubbleFileName, name, nameBox.width()));
        if (const QRectF phone = pieceOf(layout, QStringLiteral("contact-phone")); !phone.isNull()) {
            p.setFont(ts.bubbleInfo.font());
            p.setPen(subtext);
            p.drawText(phone, Qt::AlignLeft | Qt::AlignVCenter, kindElided(ts.bubbleInfo, shownPhone(c.phone), phone.width()));
        }
        // Pairs each button's piece name with the key of its label. The message button has no
        // piece when the contact cannot be written to, so its turn is skipped.
        for (const auto& [key, label] : {std::pair{"contact-message", "contactMessage"}, std::pair{"contact-add", "contactAdd"}}) {
            const QRectF button = pieceOf(layout, QLatin1String(key));
            if (button.isNull()) continue;
            p.setPen(Qt::NoPen);
            p.setBrush(own ? tc.bubbleOutQuoteFill : tc.bubbleInQuoteFill);
            p.drawRoundedRect(button, 8 * k, 8 * k);
            const TextStyle style = ts.bubbleInfo.withSize(13 * k).withWeight(500);
            p.setFont(style.font());
            p.setPen(own ? tc.bubbleOutLink : tc.bubbleInName);
            // Taking 8 off the width before eliding leaves at least 4 app pixels on each side of
            // the centred label.
            p.drawText(button, Qt::AlignCenter, kindElided(style, l10n.text(label), button.width() - 8 * k));
        }
    }
    if (const QRectF title = pieceOf(layout, QStringLiteral("call-log-title")); !title.isNull() && m.service) {
        const TelegramService& call = *m.service;
        p.setFont(ts.bubbleFileName.font());
        p.setPen(text);
        p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, kindElided(ts.bubbleFileName, callTitle(l10n, call), title.width()));
        // Only a missed or busy end turns the arrow to the danger colour; any other end, or none,
        // takes the success colour. Its direction depends solely on whose message it is.
        const bool lost = call.callEnd == TelegramCallEnd::missed || call.callEnd == TelegramCallEnd::busy;
        paintGlyph(p, pieceOf(layout, QStringLiteral("call-log-arrow")), own ? Glyph::call_made : Glyph::call_received,
                   lost ? tc.danger : tc.success, 16 * k);
        const QRectF time = pieceOf(layout, QStringLiteral("call-log-time"));
        p.setFont(ts.bubbleInfo.font());
        p.setPen(subtext);
        p.drawText(time, Qt::AlignLeft | Qt::AlignVCenter, kindElided(ts.bubbleInfo, callTimeLine(m, l10n), time.width()));
        paintGlyph(p, pieceOf(layout, QStringLiteral("call-log-icon")), call.video ? Glyph::videocam : Glyph::call,
                   own ? tc.bubbleOutLink : tc.bubbleInLink, 26 * k);
    }
    // None of the builders above makes this piece, so it is the row's layout that decides whether
    // a round video is drawn and where.
    if (const QRectF r = pieceOf(layout, QStringLiteral("round-video")); !r.isNull())
        paintRoundVideo(p, ctx, m, r, layout);
}

} // namespace tolm::bubble
