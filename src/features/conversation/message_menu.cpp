/*
 * Lays out, paints and runs the pop-up menu over one message, from the reaction strip and its tail
 * to the plate of rows. showMessageMenu creates a MessageMenu and waits on MenuEnd until finish()
 * settles the choice. In between, relayout() measures the rows, asks menuGeometry for the places
 * and fills parts_, the shared table that hit testing, keys, scrolling and painting read, so a
 * change of view has to go through it again. The ticker drives frame(), which advances the
 * opening, the ripple and the closing, and deletes the widget after the fade.
 */
#include "features/conversation/message_menu.h"

#include "content/emoji_refs.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/ops/media_ops.h"
#include "data/ops/translation_ops.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/avatar.h"
#include "widgets/avatar_cache.h"
#include "widgets/glyph_font.h"
#include "widgets/menu_backdrop.h"
#include "widgets/panels.h"
#include "widgets/power_saving.h"
#include "widgets/reaction_glyph.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QCache>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <coroutine>
#include <memory>

namespace tolm {
namespace {

// The fields are filled by position, so the values must keep the order of StripMetrics. Both sets
// are in app pixels at 100 %; stripMetricsAt multiplies them for another interface scale.
constexpr StripMetrics kMenuDesktopStrip{32, 7, 40, 19.3359375, 24, 18, 0, 0, 0, 16, 7, 3.5, 4.6, 12.3};
constexpr StripMetrics kMenuPhoneStrip{36, 6, 48, 24, 28, 22, 28, 4, 4, 22, 8, 4, 8, 15};
// Both caps count what shows without scrolling: up to five people under the back row of a list,
// and five rows of cells in the grid. Longer content scrolls instead of making the pop-up taller.
constexpr int kMenuListRows = 5;
constexpr int kMenuGridRows = 5;

// Clamps t first, so callers may pass a time before the start or past the end. It rises fast and
// then settles: 0.5 already gives 1 - 0.5^5 = 0.96875.
double menuQuinticOut(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return 1 - std::pow(1 - t, 5);
}


// These names end up in the part keys through actionKey, and press() finds a row by its key, so
// renaming one changes what callers of press() have to pass.
const char* actionName(MessageAction a) {
    using A = MessageAction;
    switch (a) {
    case A::reply: return "reply";
    case A::copy: return "copy";
    case A::forward: return "forward";
    case A::pin: return "pin";
    case A::unpin: return "unpin";
    case A::edit: return "edit";
    case A::delete_: return "delete";
    case A::showInFolder: return "showInFolder";
    case A::save: return "save";
    case A::translate: return "translate";
    case A::select: return "select";
    case A::retractVote: return "retractVote";
    case A::quote: return "quote";
    case A::faveSticker: return "faveSticker";
    case A::unfaveSticker: return "unfaveSticker";
    case A::copySelected: return "copySelected";
    case A::copyLink: return "copyLink";
    case A::copyChosen: return "copyChosen";
    case A::forwardChosen: return "forwardChosen";
    case A::deleteChosen: return "deleteChosen";
    case A::clearChosen: return "clearChosen";
    case A::cancelDownload: return "cancelDownload";
    case A::saveAs: return "saveAs";
    case A::copyImage: return "copyImage";
    case A::copyFilename: return "copyFilename";
    case A::copyPhone: return "copyPhone";
    }
    return "reply";
}


// A null message counts as not meant for the gallery, so actionLabel then picks the downloads
// wording.
bool toGallery(const ChatMessage* m) {
    return m && (m->kind == MessageKind::image || m->kind == MessageKind::video || m->kind == MessageKind::gif);
}

// The Material icon of each action.
const char* menuActionIcon(MessageAction a) {
    using A = MessageAction;
    switch (a) {
    case A::reply: return "reply";
    case A::copy: return "content_copy";
    // Forward shares the reply arrow; paintPlate mirrors it, so the two point opposite ways.
    case A::forward: return "reply";
    case A::pin: return "push_pin";
    case A::unpin: return "push_pin_outlined";
    case A::edit: return "edit";
    case A::delete_: return "delete_outline";
    case A::showInFolder: return "folder_open_outlined";
    case A::save: return "download_outlined";
    case A::translate: return "translate";
    case A::select: return "check_circle_outline";
    case A::retractVote: return "undo";
    case A::quote: return "format_quote";
    case A::faveSticker: return "star_border";
    case A::unfaveSticker: return "star";
    case A::copySelected: return "content_copy";
    case A::copyLink: return "link";
    case A::copyChosen: return "content_copy";
    case A::forwardChosen: return "reply";
    case A::deleteChosen: return "delete_outline";
    case A::clearChosen: return "close";
    case A::cancelDownload: return "close";
    case A::saveAs: return "download_outlined";
    case A::copyImage: return "image_outlined";
    case A::copyFilename: return "content_copy";
    case A::copyPhone: return "content_copy";
    }
    return "reply";
}

// A name that glyphNamed does not know draws nothing. To mirror, the painter moves the box's
// centre to the origin, flips x and moves back, which keeps the glyph inside the same box.
void paintMenuGlyph(QPainter& p, const QRectF& box, const char* name, const QColor& color, double size,
                     bool mirrored = false) {
    const std::optional<Glyph> glyph = glyphNamed(QString::fromLatin1(name));
    if (!glyph) return;
    if (!mirrored) {
        paintGlyph(p, box, *glyph, color, size);
        return;
    }
    p.save();
    p.translate(box.center());
    p.scale(-1, 1);
    p.translate(-box.center());
    paintGlyph(p, box, *glyph, color, size);
    p.restore();
}

QString menuPersonName(const Person& person) { return person.name.isEmpty() ? person.mxid : person.name; }

// A reaction glyph drawn once per text, size and colour, centred in a square
// twice the button's extent (a glyph may overflow its button): the colour
// emoji font is slow to draw, and the strip and the grid draw the same few
// dozen glyphs on every opening.
QImage menuGlyphImage(const QString& text, const QFont& font, const QColor& color, double extent, qreal dpr) {
    // Holds up to 512 images, as each insert has the default cost of 1. Sizes, pixel ratio and
    // colour are part of the key, so a change of scale, screen or theme colour misses and draws
    // afresh.
    static QCache<QString, QImage> drawn(512);
    const QString key = text + QLatin1Char('|') + QString::number(font.pixelSize()) + QLatin1Char('|') +
                        QString::number(extent) + QLatin1Char('|') + QString::number(dpr) + QLatin1Char('|') +
                        QString::number(color.rgba());
    if (const QImage* hit = drawn.object(key)) return *hit;
    const double box = 2 * extent;
    // The side is in device pixels and at least 1: an extent of 32 at a ratio of 1.5 gives 96.
    const int side = std::max(1, int(std::ceil(box * dpr)));
    auto* image = new QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    image->setDevicePixelRatio(dpr);
    image->fill(Qt::transparent);
    {
        // The block ends the painter before the image is copied. The pixel ratio set above lets
        // the drawing here use logical pixels.
        QPainter p(image);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(color);
        p.drawText(QRectF(0, 0, box, box), Qt::AlignCenter | Qt::TextDontClip, text);
    }
    // The copy comes first because insert hands the image over to the cache, which may delete it
    // at once. QImage shares its pixels, so the copy costs little.
    const QImage out = *image;
    drawn.insert(key, image);
    return out;
}

} // namespace

// Turns the link under the pointer into the text to copy and the kind that picks its label. A mail
// link yields only its path, so the scheme and a ?subject= part are dropped; another link is
// copied percent-encoded. An invalid or empty one gives nothing.
std::optional<LinkUnder> linkUnderOf(const QUrl& link) {
    if (!link.isValid() || link.isEmpty()) return std::nullopt;
    if (link.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
        return LinkUnder{LinkCopy::email, link.path()};
    // A permalink names a Matrix object, not a place to share.
    if (link.host().compare(QLatin1String("matrix.to"), Qt::CaseInsensitive) == 0) return std::nullopt;
    return LinkUnder{LinkCopy::link, link.toString(QUrl::FullyEncoded)};
}

// Built on first use and shared by reference from then on. The order matters: quickReactions fills
// free places from the front, and the grid lays out its cells in the same order.
const std::vector<QString>& builtInReactions() {
    static const std::vector<QString> all = [] {
        const char16_t* keys[] = {
        u"\U0001F44D", u"\U0001F44E", u"\u2764\uFE0F", u"\U0001F525", u"\U0001F970", u"\U0001F44F", u"\U0001F601", u"\U0001F914",
        u"\U0001F92F", u"\U0001F631", u"\U0001F92C", u"\U0001F622", u"\U0001F389", u"\U0001F929", u"\U0001F92E", u"\U0001F4A9",
        u"\U0001F64F", u"\U0001F44C", u"\U0001F54A", u"\U0001F921", u"\U0001F971", u"\U0001F974", u"\U0001F60D", u"\U0001F433",
        u"\u2764\uFE0F\u200D\U0001F525", u"\U0001F31A", u"\U0001F32D", u"\U0001F4AF", u"\U0001F923", u"\u26A1", u"\U0001F34C", u"\U0001F3C6",
        u"\U0001F494", u"\U0001F928", u"\U0001F610", u"\U0001F353", u"\U0001F37E", u"\U0001F48B", u"\U0001F595", u"\U0001F608",
        u"\U0001F634", u"\U0001F62D", u"\U0001F913", u"\U0001F47B", u"\U0001F468\u200D\U0001F4BB", u"\U0001F440", u"\U0001F383", u"\U0001F648",
        u"\U0001F607", u"\U0001F628", u"\U0001F91D", u"\u270D", u"\U0001F917", u"\U0001FAE1", u"\U0001F385", u"\U0001F384",
        u"\u2603", u"\U0001F485", u"\U0001F92A", u"\U0001F5FF", u"\U0001F192", u"\U0001F498", u"\U0001F649", u"\U0001F984",
        u"\U0001F618", u"\U0001F48A", u"\U0001F64A", u"\U0001F60E", u"\U0001F47E", u"\U0001F937\u200D\u2642", u"\U0001F937", u"\U0001F937\u200D\u2640",
        u"\U0001F621",
        };
        std::vector<QString> out;
        for (const char16_t* k : keys) out.push_back(QString::fromUtf16(k));
        return out;
    }();
    return all;
}

// Recent reactions come first, then built-in ones fill up to seven, skipping empty strings and
// repeats. Three different recent ones leave four places to fill; an empty list gives the first
// seven built-ins.
std::vector<QString> quickReactions(const std::vector<QString>& recent) {
    std::vector<QString> out;
    auto add = [&](const QString& r) {
        if (out.size() < 7 && !r.isEmpty() && std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    };
    for (const QString& r : recent) add(r);
    for (const QString& r : builtInReactions()) add(r);
    return out;
}

QString actionKey(MessageAction action) {
    return QStringLiteral("message-menu-") + QLatin1String(actionName(action));
}

// message may be null and matters only for save. link matters only for copyLink, where none reads
// as a plain link, and overSelection changes the quote label on the desktop alone.
QString actionLabel(const AppLocalizations& l10n, MessageAction action, bool desktop, const ChatMessage* message,
                    std::optional<LinkCopy> link, bool overSelection) {
    using A = MessageAction;
    switch (action) {
    case A::reply: return l10n.text("msgActionReply");
    case A::quote: return l10n.text(desktop && overSelection ? "msgActionQuoteReply" : "msgActionQuote");
    case A::copy: return l10n.text(desktop ? "msgActionCopyText" : "msgActionCopy");
    case A::forward: return l10n.text("msgActionForward");
    case A::pin: return l10n.text("msgActionPin");
    case A::unpin: return l10n.text("msgActionUnpin");
    case A::translate: return l10n.text("msgActionTranslate");
    case A::select: return l10n.text("msgActionSelect");
    case A::edit: return l10n.text("msgActionEdit");
    case A::delete_: return l10n.text("msgActionDelete");
    case A::showInFolder: return l10n.text("msgActionShowInFolder");
    case A::save: return l10n.text(toGallery(message) ? "msgActionSaveToGallery" : "msgActionSaveToDownloads");
    case A::retractVote: return l10n.text("msgActionRetractVote");
    case A::faveSticker: return l10n.text("msgActionFaveSticker");
    case A::unfaveSticker: return l10n.text("msgActionUnfaveSticker");
    case A::copySelected: return l10n.text("msgActionCopySelected");
    case A::copyLink:
        switch (link.value_or(LinkCopy::link)) {
        case LinkCopy::link: return l10n.text("msgActionCopyLink");
        case LinkCopy::email: return l10n.text("msgActionCopyEmail");
        case LinkCopy::hashtag: return l10n.text("msgActionCopyHashtag");
        case LinkCopy::mention: return l10n.text("msgActionCopyUsername");
        }
        return l10n.text("msgActionCopyLink");
    case A::copyChosen: return l10n.text("msgActionCopyChosen");
    case A::forwardChosen: return l10n.text("msgActionForwardChosen");
    case A::deleteChosen: return l10n.text("msgActionDeleteChosen");
    case A::clearChosen: return l10n.text("msgActionClearChosen");
    case A::cancelDownload: return l10n.text("msgActionCancelDownload");
    case A::saveAs: return l10n.text("msgActionSaveAs");
    case A::copyImage: return l10n.text("msgActionCopyImage");
    case A::copyFilename: return l10n.text("msgActionCopyFilename");
    case A::copyPhone: return l10n.text("msgActionCopyPhone");
    }
    return QString();
}

// Measured in app pixels. Each face starts one step after the one before and at most three are
// shown, so one person takes faceSize, while three or thirty take two steps plus faceSize.
double reactedFacesWidth(std::size_t n) {
    return n == 0 ? 0 : (double(std::min<std::size_t>(n, 3)) - 1) * kConversationMetrics.menu.faceStep + kConversationMetrics.menu.faceSize;
}

const StripMetrics& stripMetrics(bool desktop) { return desktop ? kMenuDesktopStrip : kMenuPhoneStrip; }

// Works on a copy, so the constants stay at 100 %. A length that is missing from this list would
// keep its 100 % size while the rest of the strip scales.
StripMetrics stripMetricsAt(bool desktop, double k) {
    StripMetrics s = stripMetrics(desktop);
    for (double* v : {&s.buttonMax, &s.sideRoom, &s.height, &s.glyphSize, &s.moreSize, &s.moreIconSize, &s.insetLeft,
                      &s.insetTop, &s.insetRight, &s.tailRoom, &s.tailBigRadius, &s.tailSmallRadius, &s.tailSmallDx,
                      &s.tailSmallDy})
        *v *= k;
    return s;
}

// Turns reactions grouped by key into people with their keys, in order of first appearance. With a
// thumb from A and B, then a heart from B and C, the result is A: thumb; B: thumb, heart; C:
// heart.
std::vector<ReactedPerson> reactedPeople(const ChatMessage& message) {
    std::vector<ReactedPerson> out;
    for (const Reaction& r : message.reactions)
        for (const Person& person : r.people) {
            auto it = std::find_if(out.begin(), out.end(), [&](const ReactedPerson& e) { return e.person.mxid == person.mxid; });
            if (it == out.end()) {
                out.push_back({person, {}});
                // push_back may move the vector's storage, so the iterator has to be taken again.
                it = out.end() - 1;
            }
            it->keys.push_back(r.key);
        }
    return out;
}

// Puts the pop-up to the left of the anchor and keeps it off the right edge, then off the left
// one; the left limit is applied last and wins when the pop-up is too wide for both. If its height
// plus 48 does not fit above bottomInset, it starts at topInset.
QPointF menuPlace(QSizeF popup, QSizeF screen, QPointF anchor, double bottomInset, double topInset) {
    const double w = popup.width();
    const double ph = popup.height();
    const auto& mm = kConversationMetrics.menu;
    double x = std::min(anchor.x() - w - mm.anchorGap, screen.width() - w - mm.screenInset);
    x = std::max(x, mm.screenInset);
    double y = topInset;
    if (ph + 48 < screen.height() - bottomInset) {
        y = anchor.y();
        // A tall pop-up is raised above the anchor: at a height of 300, 284 exceeds 240 and y
        // moves by 240 - 348 = -108. At a height of 200 it stays at the anchor.
        if (ph - 16 > 240) y += 240 - (ph + 48);
        y = std::min(y, screen.height() - bottomInset - (ph + 48) - mm.screenBottomInset);
        // Applied after the bottom limit, so in a tight window the room at the top is what holds.
        y = std::max(y, topInset + 24);
    }
    return {x, y};
}

namespace {

// The geometry in app pixels (the measure at 100 %).
MenuGeometry menuGeometryInAppPixels(const MenuMeasure& m) {
    // The order of steps matters because each size feeds the next: cell extent, strip, menu width,
    // plate and grid heights, pop-up size, and last the place on the screen.
    const StripMetrics& s = stripMetrics(m.desktop);
    MenuGeometry g;
    const double h = m.desktop ? kConversationMetrics.menu.desktopRowHeight : kConversationMetrics.menu.phoneRowHeight;
    g.rowHeight = h;
    const double width = m.screen.width();
    const int k = m.quickCount + 1;
    // The strip holds the quick reactions and the expand button, so seven reactions make eight
    // cells. On a narrow screen the cells share the free width and end up smaller than buttonMax.
    g.extent = std::min(s.buttonMax, (width - 12 - s.insetLeft - s.insetRight - 2 * s.sideRoom) / k);
    g.stripWidth = k * g.extent + 2 * s.sideRoom;
    double mw = 200;
    for (double w : m.rowWidths) mw = std::max(mw, w);
    mw = std::ceil(mw);
    // The upper limit is the screen less 28, itself kept between 200 and 280: a screen 250 wide
    // caps the menu at 222, one 360 wide at 280.
    mw = std::min(mw, std::clamp(width - 28, 200.0, 280.0));
    if (m.desktop && m.reactions) {
        // On the desktop strip and plate are tied together: the strip grows to the menu's width
        // plus 60 if it is narrower, and the menu then takes the strip's width less 60.
        g.stripWidth = std::max(g.stripWidth, mw + 60);
        mw = g.stripWidth - 60;
    }
    g.menuWidth = mw;
    g.groupWidth = m.reactions ? g.stripWidth + s.insetLeft + s.insetRight : 0;
    const bool band = m.showing == MenuShowing::menu && m.band;
    // Five rows of 40 with a band give 5 * 40 + 8 + 8 = 216: 4 above and 4 below the rows, and 8
    // for the band. Without rows, or while the grid shows, the plate has no height and paintPlate
    // draws nothing.
    g.plateHeight = m.rows == 0 || m.showing == MenuShowing::reactions ? 0 : m.rows * h + 8 + (band ? 8 : 0);
    g.gridHeight = kMenuGridRows * g.extent + 2 * s.sideRoom;
    if (!m.reactions) g.popupWidth = mw + 16;
    else g.popupWidth = m.desktop ? g.groupWidth : std::max(g.groupWidth, mw + 68);
    if (m.desktop) {
        g.tail = 32.3;
        g.shift = 0;
    } else {
        // The plate moves right by a quarter of the spare width, and the tail follows as long as
        // it keeps 36 from the group's right edge. A pop-up of 400 over a menu of 200 gives u =
        // 148, shift = 46 and tail = 102. A pop-up of 300 leaves 48 - 21 = 27, so the tail stays
        // at 36 and the shift is dropped.
        const double u = std::max(g.popupWidth - mw - 52, 36.0);
        g.shift = 0.25 * (g.popupWidth - mw - 16);
        if (u - g.shift >= 36) {
            g.tail = u - g.shift;
        } else {
            g.tail = 36;
            g.shift = 0;
        }
    }
    g.strip = QRectF(g.popupWidth - g.groupWidth + s.insetLeft, s.insetTop + 50, g.stripWidth, s.height);
    if (!m.reactions) g.plate = QPointF(8, 8);
    else if (m.desktop) g.plate = QPointF(g.strip.left() + 21, 99 + s.insetTop);
    else g.plate = QPointF(24 + g.shift, s.insetTop + s.height + s.tailRoom + 38);
    // Kept as a lambda because the height is worked out a second time once the plate has been cut.
    auto height = [&] {
        return m.showing == MenuShowing::reactions ? g.strip.top() + g.gridHeight + 8 : g.plate.y() + g.plateHeight + 8;
    };
    g.popupHeight = height();
    g.placed = menuPlace({g.popupWidth, g.popupHeight}, m.screen, m.anchor, m.bottomInset, m.topInset);
    const double over = g.placed.y() + g.popupHeight - (m.screen.height() - m.bottomInset - kConversationMetrics.menu.screenBottomInset);
    // over is how far the pop-up passes the bottom limit. With rows of 40 and a plate of 400, an
    // over of 100 leaves 300, while 350 leaves 80 rather than 50. The grid is left alone, as its
    // height is fixed at five rows of cells.
    if (over > 0 && m.showing != MenuShowing::reactions) {
        // The plate scrolls its rows instead, but keeps two of them in view.
        g.plateHeight = std::min(g.plateHeight, std::max(2 * h, g.plateHeight - over));
        // A shorter pop-up may get another place, so it is placed again with the new height.
        g.popupHeight = height();
        g.placed = menuPlace({g.popupWidth, g.popupHeight}, m.screen, m.anchor, m.bottomInset, m.topInset);
    }
    return g;
}

} // namespace

// Takes and returns window pixels. A scale of 0 or less counts as 1. At 1.25 a window 500 wide is
// laid out as one of 400, which keeps the fixed numbers of the layout valid at other scales.
MenuGeometry menuGeometry(const MenuMeasure& m) {
    const double k = m.scale > 0 ? m.scale : 1;
    if (k == 1) return menuGeometryInAppPixels(m);
    // Laid out in app pixels, then every measure back in window pixels.
    MenuMeasure a = m;
    a.scale = 1;
    a.screen = m.screen / k;
    a.anchor = m.anchor / k;
    a.bottomInset = m.bottomInset / k;
    a.topInset = m.topInset / k;
    // relayout measured these in window pixels, so they come down by the same factor as the
    // screen.
    for (double& w : a.rowWidths) w /= k;
    MenuGeometry g = menuGeometryInAppPixels(a);
    // A new length in MenuGeometry has to be added here too; otherwise it stays in app pixels
    // while relayout and the painting code take it for window pixels.
    for (double* v : {&g.rowHeight, &g.extent, &g.stripWidth, &g.menuWidth, &g.groupWidth, &g.plateHeight,
                      &g.gridHeight, &g.popupWidth, &g.popupHeight, &g.tail, &g.shift})
        *v *= k;
    g.strip = QRectF(g.strip.topLeft() * k, g.strip.size() * k);
    g.plate *= k;
    g.placed *= k;
    return g;
}

// Runs from 0 to 1 in 250 ms: half-way, a0 = -0.5 gives 1 - 0.1875 + 0.125 = 0.9375. It passes 1 a
// little, to about 1.008 near 194 ms, so code that needs a fraction clamps the result.
double menuOpenScale(double elapsedMs) {
    const double a0 = std::clamp(elapsedMs / 250, 0.0, 1.0) - 1;
    return 1 + 1.5 * a0 * a0 * a0 + 0.5 * a0 * a0;
}

// v falls from 1 to 0 while the menu closes, and the result rises from 0 to 1 with a slow start
// and a slow end; at 0.5 it is 0.5.
double menuClosing(double v) { return std::cos((2 - v) * 3.14159265358979323846) / 2 + 0.5; }

// f is the button's place across the strip as a fraction. A button at 0.8 starts at once and the
// others wait by their distance from it: at 0.3 the glyph waits 100 ms and is full at 250 ms.
double menuGlyphEntrance(double elapsedMs, double f) {
    return menuQuinticOut((elapsedMs - 200 * std::abs(f - 0.8)) / 150);
}

// ---- the pop-up

MessageMenu::MessageMenu(QWidget* window, MessageMenuSetup setup) : QWidget(window), setup_(std::move(setup)) {
    setObjectName(QStringLiteral("message-menu"));
    // frame() deletes the widget once the fade is over, so closing must not do it as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Moves have to arrive without a button held, or the rows would not light up under the
    // pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Outside a group reacted_ stays empty, which leaves the row of people who reacted out of the
    // menu.
    if (setup_.message && setup_.isGroup) reacted_ = reactedPeople(*setup_.message);
    if (window) {
        setGeometry(window->rect());
        // The window's resizes reach eventFilter this way, so the menu can go on covering it.
        window->installEventFilter(this);
        // The phone look blurs what lies behind: the window as it is now,
        // taken before the menu shows.
        if (!setup_.desktop && PowerSavingScope::blurOf(window))
            backdrop_ = menuBackdropImage(window->grab().toImage(), Theme::of(window));
    }
    // parts_ has to be filled before the first paint or press; the ticker then runs the opening.
    relayout();
    tick_ = AnimationTicker::of(this).listen([this](double ms) { frame(ms); });
}

MessageMenu::~MessageMenu() = default;

double MessageMenu::scale() const { return interfaceScaleOf(this); }

void MessageMenu::changeEvent(QEvent* event) {
    // A change of interface scale restyles the window: lay out at the new one.
    if (event->type() == QEvent::StyleChange) relayout();
    QWidget::changeEvent(event);
}

// Answers in window pixels, so relayout multiplies only its own constants by the scale. size is in
// pixels too and is rounded, as QFont takes whole pixels.
double MessageMenu::textWidth(const QString& text, std::optional<double> size) const {
    QFont font = Theme::of(this).text.menuItem.font();
    if (size) font.setPixelSize(int(std::lround(*size)));
    return QFontMetricsF(font).horizontalAdvance(text);
}

// Passes load as false, so a face comes from the cache or not at all. Only pictures used as
// reactions are fetched from here.
QImage MessageMenu::pictureOf(const Person& person, double size) const {
    if (!person.avatar || person.avatar->isEmpty()) return {};
    return pictureAt(*person.avatar, size, false);
}

namespace {
// The parameters are taken by value because the coroutine can outlive the call that starts it. The
// menu may be gone when the bytes arrive, hence the QPointer; the cache is filled either way, so a
// later menu with the same cache can use the picture.
QCoro::Task<> loadMenuPicture(GroupRef<MediaOps> media, std::shared_ptr<AvatarCache> cache,
                              QPointer<const MessageMenu> menu, QString address) {
    std::optional<QByteArray> bytes;
    try {
        auto load = media->loadAvatar(address);
        bytes = co_await std::move(load);
    } catch (const ChatException&) {
        co_return;  // an empty square keeps the row's layout
    }
    if (!bytes || bytes->isEmpty()) co_return;
    cache->put(address, *bytes);
    if (menu) const_cast<MessageMenu*>(menu.data())->update();
}
} // namespace

// Called while painting, so it does not wait and may be asked for one picture many times. It
// answers the decoded image, else starts decoding cached bytes, else starts a load; until then the
// caller gets a null image, and a later update() paints the result.
QImage MessageMenu::pictureAt(const QString& address, double size, bool load) const {
    if (address.isEmpty()) return {};
    const std::shared_ptr<AvatarCache> cache = setup_.avatars;
    if (!cache) return {};
    const int side = avatarDecodeSide(size, devicePixelRatioF());
    if (auto image = cache->decoded(address, side)) return *image;
    if (cache->bytes(address)) {
        // The set keeps repaints from starting the same decode again. The side is part of the
        // entry because each size is decoded on its own.
        if (decoding_.insert(address + QString::number(side)).second) {
            QPointer<const MessageMenu> self(this);
            cache->decode(address, side, [self](std::optional<QImage>) {
                if (self) const_cast<MessageMenu*>(self.data())->update();
            });
        }
        return {};
    }
    // Only the home server's media: a key of another form is never fetched.
    if (!load || !mxcAddressOf(address) || !asked_.insert(address).second) return {};
    // asked_ holds the address by now, so this menu does not try a failed load again. Its insert
    // stands last in the test above, so a call with load false does not use up the one attempt.
    if (setup_.media) loads_.spawn(loadMenuPicture(setup_.media, cache, QPointer<const MessageMenu>(this), address));
    return {};
}

QString MessageMenu::seenText() const { return AppLocalizations::of(this).seenCount(std::int64_t(readers_.size())); }

QString MessageMenu::reactedText() const {
    return AppLocalizations::of(this).textWith("reactedCount", {{"count", QString::number(reacted_.size())}});
}

// Rebuilds geometry_ and parts_ from the current view, size, scale and lists. Pointers into parts_
// die here, so code that may end up in this method copies its part first.
void MessageMenu::relayout() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const bool reactions = !setup_.reactions.empty();
    const double k = scale();
    MenuMeasure m;
    m.scale = k;
    m.desktop = setup_.desktop;
    m.reactions = reactions;
    m.showing = showing_;
    m.quickCount = int(setup_.reactions.size());
    m.screen = size();
    const QRectF bounds = setup_.bubble.boundingRect();
    // The anchor is the pointer if one was given, else the middle of the bubble, else the middle
    // of the menu widget when the bubble is empty.
    m.anchor = setup_.pointer                                         ? *setup_.pointer
               : bounds.width() > 0 && bounds.height() > 0 ? bounds.center()
                                                                     : QRectF(rect()).center();
    m.bottomInset = setup_.bottomInset;
    m.topInset = setup_.topInset;
    const QString back = l10n.text("chatBack");
    // Rows are gathered with their widths before any rectangle exists, because the widest row
    // decides the menu's width. scrolled is false only for the back row, which stays in place.
    struct Row {
        QString key;
        PartKind kind;
        std::optional<MessageAction> action;
        QString label;
        bool scrolled;
    };
    std::vector<Row> rows;
    switch (showing_) {
    case MenuShowing::menu:
        if (!readers_.empty()) {
            rows.push_back({QStringLiteral("message-menu-seen"), PartKind::seen, std::nullopt, seenText(), true});
            // The numbers are the room around the label: 61 before it, 12 between label and faces,
            // 18 after. They have to agree with the metrics paintPlate uses, or it runs short of
            // room and elides the label.
            m.rowWidths.push_back(textWidth(seenText()) + (61 + 12 + reactedFacesWidth(readers_.size()) + 18) * k);
        }
        if (!reacted_.empty()) {
            rows.push_back({QStringLiteral("message-menu-reacted"), PartKind::reacted, std::nullopt, reactedText(), true});
            m.rowWidths.push_back(textWidth(reactedText()) + (61 + 12 + reactedFacesWidth(reacted_.size()) + 18) * k);
        }
        // Read here, while rows holds only the people rows, so it tells whether a band has to
        // separate them from the actions.
        m.band = !rows.empty();
        for (MessageAction a : setup_.actions) {
            const QString label =
                actionLabel(l10n, a, setup_.desktop, setup_.message.get(), setup_.link, setup_.overSelection);
            rows.push_back({actionKey(a), PartKind::action, a, label, true});
            m.rowWidths.push_back(textWidth(label) + (61 + 18) * k);
        }
        break;
    case MenuShowing::people:
        rows.push_back({QStringLiteral("reacted-back"), PartKind::back, std::nullopt, back, false});
        m.rowWidths.push_back(textWidth(back) + (61 + 18) * k);
        for (const ReactedPerson& e : reacted_) {
            QStringList keys;
            for (const QString& key : e.keys) keys << key;
            rows.push_back({QStringLiteral("person-") + e.person.mxid, PartKind::person, std::nullopt,
                            menuPersonName(e.person), true});
            m.rowWidths.push_back(textWidth(menuPersonName(e.person)) + (60 + 12 + 18) * k +
                                  textWidth(keys.join(u' '), 18 * k));
        }
        break;
    case MenuShowing::readers:
        rows.push_back({QStringLiteral("readers-back"), PartKind::back, std::nullopt, back, false});
        m.rowWidths.push_back(textWidth(back) + (61 + 18) * k);
        for (const Person& person : readers_) {
            rows.push_back({QStringLiteral("person-") + person.mxid, PartKind::person, std::nullopt, menuPersonName(person), true});
            m.rowWidths.push_back(textWidth(menuPersonName(person)) + (60 + 18) * k);
        }
        break;
    case MenuShowing::reactions: break;
    }
    // The cap leaves the back row out: twelve people give min(12, 5) + 1 = 6 rows, and the rest is
    // reached by scrolling. The menu counts all its rows and leaves it to menuGeometry to cut the
    // plate.
    if (showing_ == MenuShowing::people || showing_ == MenuShowing::readers)
        m.rows = int(std::min<std::size_t>(rows.size() - 1, kMenuListRows)) + 1;
    else m.rows = int(rows.size());
    geometry_ = menuGeometry(m);
    const MenuGeometry& g = geometry_;
    const QPointF origin = g.placed;
    const StripMetrics s = stripMetricsAt(setup_.desktop, k);

    // A container goes in before what it holds, because partAt lets the later part win a tie.
    // Rectangles are in widget coordinates and leave out the scroll offset, which is applied where
    // they are read.
    parts_.clear();
    const QRectF popup(origin, QSizeF(g.popupWidth, g.popupHeight));
    parts_.push_back({QStringLiteral("message-menu-popup"), popup, PartKind::popup, {}, {}, {}});
    const QRectF strip = g.strip.translated(origin);
    if (showing_ == MenuShowing::reactions) {
        const QRectF grid(strip.topLeft(), QSizeF(g.stripWidth, g.gridHeight));
        parts_.push_back({QStringLiteral("reactions-all"), grid, PartKind::grid, {}, {}, {}});
        // The grid has as many columns as the strip has cells, so both are equally wide. With
        // eight columns, cell 9 lands in row 1, column 1, counting from 0.
        const int columns = int(setup_.reactions.size()) + 1;
        const auto& all = builtInReactions();
        for (std::size_t i = 0; i < all.size(); ++i) {
            const QRectF cell(grid.left() + s.sideRoom + double(int(i) % columns) * g.extent,
                              grid.top() + s.sideRoom + double(int(i) / columns) * g.extent, g.extent, g.extent);
            // The closing true marks the cell as scrolled; without it the offset would not reach
            // hit testing or maxScroll.
            parts_.push_back({QStringLiteral("reaction-") + all[i], cell, PartKind::reaction, {}, all[i], {}, true});
        }
    } else {
        if (reactions) {
            parts_.push_back({QStringLiteral("reaction-strip"), strip, PartKind::strip, {}, {}, {}});
            for (std::size_t i = 0; i < setup_.reactions.size(); ++i) {
                const QRectF box(strip.left() + s.sideRoom + double(i) * g.extent,
                                 strip.top() + (s.height - g.extent) / 2, g.extent, g.extent);
                parts_.push_back({QStringLiteral("quick-reaction-") + setup_.reactions[i], box, PartKind::reaction, {},
                                  setup_.reactions[i], {}});
            }
            const QRectF more(strip.right() - s.sideRoom - g.extent, strip.top() + (s.height - g.extent) / 2, g.extent,
                              g.extent);
            parts_.push_back({QStringLiteral("reactions-more"), more, PartKind::more, {}, {}, {}});
        }
        const QRectF plate(g.plate + origin, QSizeF(g.menuWidth, g.plateHeight));
        parts_.push_back({QStringLiteral("menu-plate"), plate, PartKind::plate, {}, {}, {}});
        // 4 app pixels stay free above the first row; plateHeight includes as much below the last.
        double y = plate.top() + 4 * k;
        const bool listed = showing_ == MenuShowing::people || showing_ == MenuShowing::readers;
        bool banded = false;
        for (const Row& row : rows) {
            // The gap goes in once, before the first action. menuGeometry has added the same 8 to
            // the plate for the band, so the rows still end where the plate expects them to.
            if (showing_ == MenuShowing::menu && row.kind == PartKind::action && m.band && !banded) {
                y += 8 * k;
                banded = true;
            }
            parts_.push_back({row.key, QRectF(plate.left(), y, g.menuWidth, g.rowHeight), row.kind, row.action, {},
                              row.label, row.scrolled});
            y += g.rowHeight;
            if (listed && row.kind == PartKind::back) {
                // What the plate has left under the back row, without the 4 above and below. The
                // person rows that follow lie over this part.
                const double listHeight = std::max(0.0, g.plateHeight - 8 * k - g.rowHeight);
                parts_.push_back({QLatin1String(showing_ == MenuShowing::people ? "reacted-list" : "readers-list"),
                                  QRectF(plate.left(), y, g.menuWidth, listHeight), PartKind::list, {}, {}, {}});
            }
        }
    }
    // Comes last because maxScroll reads the new parts_ and geometry_. An offset kept from longer
    // content would otherwise leave empty room under the last row.
    scroll_ = std::clamp(scroll_, 0.0, maxScroll());
    update();
}

// Scrolled parts are drawn and can be hit only inside this area. In a list it begins below the
// back row, so that row neither moves nor gets covered.
QRectF MessageMenu::scrollArea() const {
    const QPointF origin = geometry_.placed;
    if (showing_ == MenuShowing::reactions)
        return QRectF(geometry_.strip.topLeft() + origin, QSizeF(geometry_.stripWidth, geometry_.gridHeight));
    const QRectF plate(geometry_.plate + origin, QSizeF(geometry_.menuWidth, geometry_.plateHeight));
    const double k = scale();
    if (showing_ == MenuShowing::menu) return plate.adjusted(0, 4 * k, 0, -4 * k);
    return plate.adjusted(0, 4 * k + geometry_.rowHeight, 0, -4 * k);
}

// How far the content reaches past the bottom of scrollArea: rows ending at 700 in an area ending
// at 500 give 200. Parts hold unscrolled rectangles, so the current offset does not enter.
double MessageMenu::maxScroll() const {
    double bottom = 0;
    bool any = false;
    for (const Part& p : parts_)
        if (p.scrolled) {
            bottom = std::max(bottom, p.rect.bottom());
            any = true;
        }
    if (!any) return 0;
    // The grid keeps its side room below the last row of cells too, so that row does not stick to
    // the panel's edge.
    const double room = showing_ == MenuShowing::reactions ? stripMetrics(setup_.desktop).sideRoom * scale() : 0;
    return std::max(0.0, bottom + room - scrollArea().bottom());
}

// Answers where the part stands now, scroll offset included, even if it is scrolled out of view. A
// key that the current view does not have gives none.
std::optional<QRectF> MessageMenu::partRect(const QString& key) const {
    for (const Part& p : parts_)
        if (p.key == key) return p.scrolled ? p.rect.translated(0, -scroll_) : p.rect;
    return std::nullopt;
}

QStringList MessageMenu::partKeys() const {
    QStringList keys;
    for (const Part& p : parts_) keys << p.key;
    return keys;
}

QStringList MessageMenu::itemTexts() const {
    QStringList texts;
    for (const Part& p : parts_)
        if (p.kind == PartKind::action) texts << p.label;
    return texts;
}

const MessageMenu::Part* MessageMenu::partAt(const QPointF& at) const {
    const QRectF area = scrollArea();
    // The smallest part under the point: a button before the strip holding it.
    const Part* best = nullptr;
    for (const Part& p : parts_) {
        const QRectF r = p.scrolled ? p.rect.translated(0, -scroll_) : p.rect;
        if (!r.contains(at)) continue;
        // A row scrolled up under the back row still has its rectangle there; without this test it
        // could take a press meant for the back row.
        if (p.scrolled && !area.contains(at)) continue;
        // On equal size the later part wins. A list with one person is as large as that person's
        // row, and the row comes later in parts_.
        if (!best || r.width() * r.height() <= best->rect.width() * best->rect.height()) best = &p;
    }
    return best;
}

// Acts on a part as a click on it would; Enter goes through here. True says that the view has such
// a part, not that anything happened: the plate, for one, does nothing.
bool MessageMenu::press(const QString& key) {
    if (done_) return false;
    for (const Part& p : parts_)
        if (p.key == key) {
            // activate may call relayout, which clears parts_ and would leave p dangling.
            const Part copy = p;
            activate(copy);
            return true;
        }
    return false;
}

// Reactions and actions end the menu, while the other cases switch the view and leave it open.
// People and background parts fall to the default, so a click on them neither acts nor dismisses.
void MessageMenu::activate(const Part& part) {
    switch (part.kind) {
    case PartKind::reaction: finish(MenuChoice::react(part.reaction)); break;
    case PartKind::action:
        if (part.action) finish(MenuChoice(*part.action));
        break;
    case PartKind::more: setShowing(MenuShowing::reactions); break;
    case PartKind::seen: setShowing(MenuShowing::readers); break;
    case PartKind::reacted: setShowing(MenuShowing::people); break;
    case PartKind::back: setShowing(MenuShowing::menu); break;
    default: break;
    }
}

// Offset and highlight belong to the rows of the old view, so both are reset before relayout reads
// the new state.
void MessageMenu::setShowing(MenuShowing showing) {
    showing_ = showing;
    scroll_ = 0;
    hovered_.clear();
    // The lists open fully: their plate does not unfold again.
    if (showing != MenuShowing::menu) elapsed_ = std::max(elapsed_, kConversationMetrics.menu.openMs);
    relayout();
}

// Readers can be added while the menu is open; relayout makes room for their row. An empty list is
// ignored, and after finish() the fading pop-up keeps the look it had.
void MessageMenu::setReaders(std::vector<Person> readers) {
    if (readers.empty() || done_) return;
    readers_ = std::move(readers);
    relayout();
}

void MessageMenu::dismiss() { finish(std::nullopt); }

// Settles the result once; a later call returns at the first line. done_ is set before anything
// else, so a focus handler or a listener that calls back in finds the menu already ended.
void MessageMenu::finish(std::optional<MenuChoice> choice) {
    if (done_) return;
    done_ = true;
    choice_ = std::move(choice);
    // Input ends now; the pop-up fades out on its own.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    clearFocus();
    // choice_ must be in place by now, because MenuEnd reads it while this signal is delivered.
    Q_EMIT finished();
    startClosing();
}

// A closing_ of 0 or more marks the menu as closing. elapsed_ jumps to the end so that a menu
// dismissed while still opening fades with its glyphs fully grown. frame() may have cancelled the
// ticker after the opening, hence the new listen.
void MessageMenu::startClosing() {
    closing_ = 0;
    elapsed_ = kConversationMetrics.menu.openMs;
    if (!tick_.active()) tick_ = AnimationTicker::of(this).listen([this](double ms) { frame(ms); });
    update();
}

// Sets the opening time directly instead of waiting for frames; a running ticker goes on from
// there.
void MessageMenu::setElapsed(double ms) {
    elapsed_ = std::clamp(ms, 0.0, kConversationMetrics.menu.openMs);
    update();
}

// elapsedMs is the time since the previous frame, as it is added up here. A negative rippleMs_
// means no ripple and a negative closing_ means not closing; the ripple runs beside either phase.
void MessageMenu::frame(double elapsedMs) {
    if (rippleMs_ >= 0) {
        rippleMs_ += elapsedMs;
        // A held press keeps its full ripple until released.
        if (rippleMs_ >= kConversationMetrics.menu.rippleMs && pressed_ != rippleKey_) {
            rippleMs_ = -1;
            rippleKey_.clear();
        }
    }
    if (closing_ >= 0) {
        closing_ += elapsedMs;
        if (closing_ >= kConversationMetrics.menu.closeMs) {
            // The deletion is put off with deleteLater because this code runs inside the ticker's
            // callback on the same object.
            tick_.cancel();
            hide();
            deleteLater();
            return;
        }
    } else {
        elapsed_ = std::min(kConversationMetrics.menu.openMs, elapsed_ + elapsedMs);
        // With the opening over and no ripple left, more frames would repaint the same picture.
        // startRipple and startClosing listen again when they need to.
        if (elapsed_ >= kConversationMetrics.menu.openMs && rippleMs_ < 0) tick_.cancel();
    }
    update();
}

bool MessageMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        relayout();
        // The copy behind no longer fits the window: take it again once the
        // resizes of this turn are done, so a dragged edge grabs once a turn.
        if (!backdrop_.isNull() && !regrabbing_) {
            regrabbing_ = true;
            // Queued with this as its context, so Qt drops the call if the menu is destroyed
            // first.
            QMetaObject::invokeMethod(this, [this] { retakeBackdrop(); }, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MessageMenu::retakeBackdrop() {
    regrabbing_ = false;
    QWidget* window = parentWidget();
    if (!window || backdrop_.isNull()) return;
    // Hidden while grabbing, so the copy holds the window and not the menu;
    // nothing repaints the screen between the two calls.
    const bool focused = hasFocus();
    hide();
    backdrop_ = menuBackdropImage(window->grab().toImage(), Theme::of(window));
    show();
    // Hiding gives up the focus, and without it the arrows, Enter and Escape would no longer reach
    // the menu.
    if (focused) setFocus();
    update();
}

void MessageMenu::mousePressEvent(QMouseEvent* event) {
    event->accept();
    const Part* part = partAt(event->position());
    if (!part) {
        // The scrim: a press outside the pop-up dismisses.
        dismiss();
        return;
    }
    // The press only remembers the part; the release activates it. A key is kept rather than a
    // pointer, as relayout may rebuild parts_ in between.
    pressed_ = part->key;
    startRipple(*part, event->position());
}

void MessageMenu::startRipple(const Part& part, QPointF at) {
    switch (part.kind) {
    case PartKind::action:
    case PartKind::seen:
    case PartKind::reacted:
    case PartKind::back:
    case PartKind::reaction:
    case PartKind::more: break;
    default: return;
    }
    rippleKey_ = part.key;
    // The box is kept as it lay on the screen at the press, in the same coordinates as the press
    // point, so paintRipple can find the point's offset inside the part.
    rippleBox_ = part.scrolled ? part.rect.translated(0, -scroll_) : part.rect;
    rippleFrom_ = at;
    rippleMs_ = 0;
    rippleRound_ = part.kind == PartKind::reaction || part.kind == PartKind::more;
    if (!tick_.active()) tick_ = AnimationTicker::of(this).listen([this](double ms) { frame(ms); });
    update();
}

double MessageMenu::rippleRadius() const {
    if (rippleMs_ < 0 || rippleKey_.isEmpty()) return 0;
    // The circle reaches the part's farthest corner as the ripple ends.
    const QPointF c = rippleFrom_;
    const double reach = std::hypot(std::max(c.x() - rippleBox_.left(), rippleBox_.right() - c.x()),
                                    std::max(c.y() - rippleBox_.top(), rippleBox_.bottom() - c.y()));
    const double t = std::clamp(rippleMs_ / kConversationMetrics.menu.rippleMs, 0.0, 1.0);
    // Fast at first and slower toward the end: with a reach of 100, half the time gives 100 * (1 -
    // 0.25) = 75.
    return reach * (1 - (1 - t) * (1 - t));
}

// box comes in the coordinates the caller paints in, those of the pop-up or of the strip, while
// the stored press is in widget coordinates. Only the offset inside the part carries over from one
// to the other.
void MessageMenu::paintRipple(QPainter& p, const QString& key, const QRectF& box) const {
    if (key != rippleKey_) return;
    const double r = rippleRadius();
    if (r <= 0) return;
    // box is where the part is painted; the press point moves with it.
    const QPointF from = box.topLeft() + (rippleFrom_ - rippleBox_.topLeft());
    p.save();
    QPainterPath clip;
    if (rippleRound_) clip.addEllipse(box);
    else clip.addRect(box);
    // Intersected with the clip already set, so the ripple of a half-scrolled row does not spill
    // over the back row or the plate's edge.
    p.setClipPath(clip, Qt::IntersectClip);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::of(this).colors.splash);
    p.drawEllipse(from, r, r);
    p.restore();
}

void MessageMenu::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const Part* part = partAt(event->position());
    // Cleared whatever follows, which also lets frame() end a ripple that the held press kept
    // alive.
    const QString pressed = std::exchange(pressed_, QString());
    // Sliding off the part before letting go, or using another button, cancels the activation.
    if (!part || part->key != pressed || event->button() != Qt::LeftButton) return;
    const Part copy = *part;
    activate(copy);
}

void MessageMenu::mouseMoveEvent(QMouseEvent* event) {
    const Part* part = partAt(event->position());
    const QString key = part ? part->key : QString();
    // The pointer and the arrow keys share hovered_, so there is one highlight, and Enter acts on
    // it.
    if (key != hovered_) {
        hovered_ = key;
        update();
    }
}

void MessageMenu::leaveEvent(QEvent*) {
    hovered_.clear();
    update();
}

void MessageMenu::wheelEvent(QWheelEvent* event) {
    // Accepted even outside the scroll area, so the wheel does not move the conversation behind
    // the menu.
    event->accept();
    if (!scrollArea().contains(event->position())) return;
    // A common wheel notch is 120 units and moves one row: with rows of 40, a delta of -120 adds
    // 40 to the offset, up to maxScroll.
    scroll_ = std::clamp(scroll_ - event->angleDelta().y() / 120.0 * geometry_.rowHeight, 0.0, maxScroll());
    update();
}

void MessageMenu::keyPressEvent(QKeyEvent* event) {
    event->accept();
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape in a list goes back to the menu first; in the menu or the grid it ends the whole
        // pop-up.
        if (showing_ == MenuShowing::people || showing_ == MenuShowing::readers) setShowing(MenuShowing::menu);
        else dismiss();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The arrows walk the plate's rows that do something, round at the ends.
        std::vector<const Part*> rows;
        for (const Part& p : parts_)
            if (p.kind == PartKind::action || p.kind == PartKind::seen || p.kind == PartKind::reacted ||
                p.kind == PartKind::back)
                rows.push_back(&p);
        // The grid has none of these rows, so the arrows do nothing there.
        if (rows.empty()) return;
        auto at = std::find_if(rows.begin(), rows.end(), [&](const Part* p) { return p->key == hovered_; });
        std::size_t next = 0;
        // With no row highlighted, Down enters at the top and Up at the bottom. The size is added
        // before 1 is taken off to keep the unsigned index from wrapping: Up from row 0 of 5 gives
        // (0 + 5 - 1) % 5 = 4.
        if (at == rows.end()) next = event->key() == Qt::Key_Down ? 0 : rows.size() - 1;
        else if (event->key() == Qt::Key_Down) next = (std::size_t(at - rows.begin()) + 1) % rows.size();
        else next = (std::size_t(at - rows.begin()) + rows.size() - 1) % rows.size();
        hovered_ = rows[next]->key;
        // Keep the row in view of a plate that scrolls.
        const QRectF area = scrollArea();
        const QRectF r = rows[next]->rect;
        if (rows[next]->scrolled) {
            // The offset moves just far enough: at an offset of 0, a row ending at 540 in an area
            // ending at 500 sets it to 40.
            if (r.top() - scroll_ < area.top()) scroll_ = std::max(0.0, r.top() - area.top());
            if (r.bottom() - scroll_ > area.bottom()) scroll_ = std::min(maxScroll(), r.bottom() - area.bottom());
        }
        update();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!hovered_.isEmpty()) press(hovered_);
        return;
    default: return;
    }
}

// ---- painting

void MessageMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Theme& theme = Theme::of(this);
    const bool closing = closing_ >= 0;
    // v is how open the menu is: it rises from 0 to 1 while opening and falls back while closing.
    // Closing keeps the full size, with a = 1, and works through c instead.
    const double v = closing ? 1 - closing_ / kConversationMetrics.menu.closeMs : elapsed_ / kConversationMetrics.menu.openMs;
    const double a = closing ? 1 : menuOpenScale(elapsed_);
    const double c = closing ? menuClosing(v) : 0;
    // On closing the scrim leaves sooner than the pop-up: half-way it is down to 1 - 0.96875,
    // about 0.03, while the pop-up still has an opacity of 0.5.
    const double scrim = closing ? 1 - menuQuinticOut(1 - v) : menuQuinticOut(v);

    const QRectF bounds = setup_.bubble.boundingRect();
    // An empty bubble leaves no outline to spare, so the veil then covers the whole widget.
    const bool hole = bounds.width() > 0 && bounds.height() > 0;
    if (setup_.desktop) {
        QColor veil = theme.colors.dialogBarrier;
        veil.setAlphaF(float(veil.alphaF() * std::clamp(scrim, 0.0, 1.0)));
        if (veil.alpha() > 0) {
            // The bubble's outline inside the area: an odd-even fill leaves it out.
            QPainterPath area;
            area.setFillRule(Qt::OddEvenFill);
            area.addRect(rect());
            if (hole) area.addPath(setup_.bubble);
            p.fillPath(area, veil);
        }
    } else {
        paintMenuBackdropImage(p, rect(), backdrop_, std::clamp(scrim, 0.0, 1.0),
                               hole ? std::optional<QPainterPath>(setup_.bubble) : std::nullopt, theme);
    }

    p.save();
    // From here on the painter works from the pop-up's corner, which strip and plate are stored
    // relative to. While closing, the pop-up also drifts up by as much as 5 app pixels.
    p.translate(geometry_.placed + QPointF(0, -5 * c * scale()));
    p.setOpacity(std::clamp(1 - c, 0.0, 1.0));
    if (showing_ == MenuShowing::reactions) {
        paintGrid(p);
    } else {
        if (!setup_.reactions.empty()) paintStripGroup(p, a);
        paintPlate(p, showing_ == MenuShowing::menu ? a : 1);
    }
    p.restore();
}

// Draws the tail, the strip and its buttons, with a as the opening scale. The button places repeat
// the sums relayout used for the parts, so both have to change together, or presses land beside
// what is drawn.
void MessageMenu::paintStripGroup(QPainter& p, double a) const {
    const Theme& theme = Theme::of(this);
    const double k = scale();
    const StripMetrics s = stripMetricsAt(setup_.desktop, k);
    const MenuGeometry& g = geometry_;
    const double groupHeight = s.tailRoom + s.insetTop + s.height;
    const QPointF group(g.popupWidth - g.groupWidth, 50 * k);
    p.save();
    p.translate(group);
    // The group grows about the point 87.5% across it, halfway down.
    const QPointF pivot(0.875 * g.groupWidth, groupHeight / 2);
    p.translate(pivot);
    p.scale(a, a);
    p.translate(-pivot);

    // The tail: two circles under the strip's bottom edge, their upper halves hidden.
    const double tailProgress = (std::clamp(a, 0.25, 1.0) - 0.25) / 0.75;
    // The tail stays hidden until a passes 0.25. At 0.625 the circles have half their radius, and
    // a value above 1 makes them no larger.
    if (tailProgress > 0) {
        QColor glass = theme.colors.menuBackground;
        glass.setAlphaF(0.85f);
        const QPointF big(g.groupWidth - g.tail, s.insetTop + s.height);
        const QPointF small(big.x() + s.tailSmallDx, s.insetTop + s.height + s.tailSmallDy);
        p.save();
        p.setClipRect(QRectF(0, big.y(), g.groupWidth, groupHeight - big.y() + 1));
        p.setPen(Qt::NoPen);
        p.setBrush(glass);
        p.drawEllipse(big, s.tailBigRadius * tailProgress, s.tailBigRadius * tailProgress);
        p.drawEllipse(small, s.tailSmallRadius * tailProgress, s.tailSmallRadius * tailProgress);
        p.restore();
    }

    // The strip unrolls leftward from its right quarter.
    p.translate(s.insetLeft, s.insetTop);
    const double w = g.stripWidth;
    // At least the right quarter of the strip shows: at a = 0.25 three quarters are hidden, at 0.5
    // one half, at 1 nothing.
    const double reveal = (1 - std::clamp(a, 0.25, 1.0)) * w;
    QPainterPath clip;
    clip.addRoundedRect(QRectF(reveal, 0, w - reveal, s.height), s.height / 2, s.height / 2);
    p.setClipPath(clip);
    paintGlassPanel(p, QRectF(0, 0, w, s.height), s.height / 2, theme.colors.menuBackground, theme, false);

    const double e = g.extent;
    const double n = double(setup_.reactions.size());
    // The width the buttons need by themselves. relayout may have received a wider strip on the
    // desktop, made to suit the menu, but the entrance delays are measured against this width.
    const double nominal = (n + 1) * e + 2 * s.sideRoom;
    const double t = elapsed_;
    QFont font = theme.text.menuItem.font();
    // At most two thirds of the cell, so a narrow window gets smaller glyphs: a cell of 30 allows
    // 20. At least 1, because QFont takes no pixel size of 0.
    font.setPixelSize(std::max(1, int(std::lround(std::min(s.glyphSize, e * 2 / 3)))));
    p.setFont(font);
    p.setPen(theme.colors.menuText);
    for (std::size_t i = 0; i < setup_.reactions.size(); ++i) {
        const QRectF box(s.sideRoom + double(i) * e, (s.height - e) / 2, e, e);
        const double scale = menuGlyphEntrance(t, (double(i) * e + s.sideRoom + e / 2) / nominal);
        const QString key = QStringLiteral("quick-reaction-") + setup_.reactions[i];
        if (key == hovered_) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.rowHover);
            p.drawEllipse(box);
            p.setPen(theme.colors.menuText);
        }
        paintRipple(p, key, box);
        // Tested after the hover disc and the ripple, so a button answers the pointer even before
        // its glyph has come in.
        if (scale <= 0) continue;
        const QImage glyph = menuGlyphImage(setup_.reactions[i], font, theme.colors.menuText, e, devicePixelRatioF());
        // The image is twice as wide as the cell, and so is its target around the cell's centre.
        // At a scale of 0.5 it covers exactly the cell.
        p.drawImage(QRectF(box.center() - QPointF(e, e) * scale, QSizeF(2 * e, 2 * e) * scale), glyph);
    }
    // The expand button at the right end.
    const QRectF more(w - s.sideRoom - e, (s.height - e) / 2, e, e);
    const double moreScale = menuGlyphEntrance(t, (n * e + s.sideRoom + e / 2) / nominal);
    if (hovered_ == QLatin1String("reactions-more")) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.rowHover);
        p.drawEllipse(more);
    }
    paintRipple(p, QStringLiteral("reactions-more"), more);
    if (moreScale > 0) {
        // The disc leaves at least 2 app pixels on each side of its cell and grows along with the
        // icon.
        const double d = std::min(s.moreSize, e - 4 * k) * moreScale;
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.searchField);
        p.drawEllipse(more.center(), d / 2, d / 2);
        paintMenuGlyph(p, QRectF(more.center() - QPointF(s.moreIconSize, s.moreIconSize) / 2,
                                  QSizeF(s.moreIconSize, s.moreIconSize)),
                        "expand_more", theme.colors.menuIcon, s.moreIconSize * moreScale);
    }
    p.restore();
}

void MessageMenu::paintGrid(QPainter& p) const {
    const Theme& theme = Theme::of(this);
    const double k = scale();
    const StripMetrics s = stripMetricsAt(setup_.desktop, k);
    const MenuGeometry& g = geometry_;
    const QRectF box(g.strip.topLeft(), QSizeF(g.stripWidth, g.gridHeight));
    paintGlassPanel(p, box, 20 * k, theme.colors.menuBackground, theme, false);
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(box, 20 * k, 20 * k);
    p.setClipPath(clip);
    QFont font = theme.text.menuItem.font();
    font.setPixelSize(std::max(1, int(std::lround(std::min(s.glyphSize, g.extent * 2 / 3)))));
    p.setFont(font);
    const QPointF origin = g.placed;
    for (const Part& part : parts_) {
        if (part.kind != PartKind::reaction) continue;
        // Goes from widget coordinates to those of the pop-up, then up by the scroll offset.
        const QRectF cell = part.rect.translated(-origin.x(), -origin.y() - scroll_);
        // Cells scrolled out of the panel are skipped, which saves looking up or drawing their
        // glyphs.
        if (!cell.intersects(box)) continue;
        if (part.key == hovered_) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.rowHover);
            p.drawEllipse(cell);
        }
        paintRipple(p, part.key, cell);
        const QImage glyph = menuGlyphImage(part.reaction, font, theme.colors.menuText, g.extent, devicePixelRatioF());
        p.drawImage(QRectF(cell.center() - QPointF(g.extent, g.extent), QSizeF(2 * g.extent, 2 * g.extent)), glyph);
    }
    p.restore();
}

// Draws the plate in two passes with transforms of their own: the background grows from nothing by
// a, while the content grows from half size under a clip. Rows come from parts_, so what is drawn
// matches what can be pressed.
void MessageMenu::paintPlate(QPainter& p, double a) const {
    const Theme& theme = Theme::of(this);
    const MenuGeometry& g = geometry_;
    if (g.plateHeight <= 0) return;
    const QRectF plate(g.plate, QSizeF(g.menuWidth, g.plateHeight));
    const double radius = theme.metrics.menuRadius;
    const double k = scale();
    const double rowRoom = kConversationMetrics.menu.rowRoom * k, iconSize = kConversationMetrics.menu.iconSize * k, faceSize = kConversationMetrics.menu.faceSize * k;
    const double personAvatar = kConversationMetrics.menu.personAvatar * k, personGlyph = kConversationMetrics.menu.personGlyph * k;
    // The background grows from its top-right corner.
    p.save();
    p.translate(plate.topRight());
    p.scale(std::max(a, 0.0), std::max(a, 0.0));
    p.translate(-plate.topRight());
    if (theme.metrics.menuShadow.alpha() > 0) {
        // A soft shadow, offset (0, 4), about 12 of blur.
        p.setPen(Qt::NoPen);
        QColor shade = theme.metrics.menuShadow;
        // Four plates, each 1.5 app pixels larger on every side than the one before, lie on top of
        // each other at a quarter of the shadow's opacity. Where they overlap the shade adds up,
        // so it thins out away from the plate.
        for (int i = 0; i < 4; ++i) {
            shade.setAlphaF(theme.metrics.menuShadow.alphaF() * 0.25f);
            p.setBrush(shade);
            const double grow = 1.5 * (i + 1) * k;
            p.drawRoundedRect(plate.translated(0, 4 * k).adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
        }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.menuBackground);
    p.drawRoundedRect(plate, radius, radius);
    p.restore();

    // The content: scaled from the top-right corner, fading in, cut while it unfolds.
    p.save();
    QPainterPath shape;
    shape.addRoundedRect(plate, radius, radius);
    p.setClipPath(shape);
    const double ac = std::clamp(a, 0.0, 1.0);
    // At a = 0.5 only the top-right quarter of the plate shows. Once a reaches 1, or passes it for
    // a moment, the rounded clip is enough.
    if (ac < 1)
        p.setClipRect(QRectF(plate.left() + (1 - ac) * plate.width(), plate.top(), ac * plate.width(), ac * plate.height()),
                      Qt::IntersectClip);
    // Multiplied into the current opacity, because the painter already carries the closing fade
    // that paintEvent set.
    p.setOpacity(p.opacity() * ac);
    // a = 0 gives 0.5, and a = 0.6 gives 0.8.
    const double cs = 0.5 + 0.5 * a;
    p.translate(plate.topRight());
    p.scale(cs, cs);
    p.translate(-plate.topRight());

    const QPointF origin = g.placed;
    const QRectF area = scrollArea().translated(-origin);
    const double h = g.rowHeight;
    QFont font = theme.text.menuItem.font();
    p.setFont(font);
    const QFontMetricsF metrics(font);
    bool bandDrawn = false;
    for (const Part& part : parts_) {
        if (part.kind != PartKind::action && part.kind != PartKind::seen && part.kind != PartKind::reacted &&
            part.kind != PartKind::back && part.kind != PartKind::person)
            continue;
        QRectF row = part.rect.translated(-origin);
        if (part.scrolled) row.translate(0, -scroll_);
        p.save();
        if (part.scrolled) p.setClipRect(area, Qt::IntersectClip);
        // The test mirrors m.band in relayout, which left the 8 app pixels that are filled here.
        // The band is placed from the first action row, so it scrolls along with it.
        if (showing_ == MenuShowing::menu && part.kind == PartKind::action && !bandDrawn &&
            (!readers_.empty() || !reacted_.empty())) {
            bandDrawn = true;
            // The band between the people rows and the actions, a shade off the plate.
            p.fillRect(QRectF(plate.left(), row.top() - 8 * k, plate.width(), 8 * k), theme.colors.groupedBackground);
        }
        // People in a list do nothing when clicked, so their rows get no highlight.
        if (part.key == hovered_ && part.kind != PartKind::person) p.fillRect(row, theme.colors.rowHover);
        paintRipple(p, part.key, row);
        const QRectF icon(row.left() + rowRoom, row.center().y() - iconSize / 2, iconSize, iconSize);
        const double textLeft = row.left() + rowRoom + iconSize + kConversationMetrics.menu.iconGap * k;
        switch (part.kind) {
        case PartKind::action: {
            // relayout gives each action part its action, so the optional holds a value here.
            const MessageAction action = *part.action;
            const bool danger = action == MessageAction::delete_;
            const bool mirrored = action == MessageAction::forward || action == MessageAction::forwardChosen;
            paintMenuGlyph(p, icon, menuActionIcon(action), danger ? theme.colors.danger : theme.colors.menuIcon, iconSize,
                            mirrored);
            p.setPen(danger ? theme.colors.danger : theme.colors.menuText);
            const double room = row.right() - rowRoom - textLeft;
            p.drawText(QRectF(textLeft, row.top(), room, h), Qt::AlignVCenter | Qt::AlignLeft,
                       metrics.elidedText(part.label, Qt::ElideRight, room));
            break;
        }
        case PartKind::seen:
        case PartKind::reacted: {
            const bool seen = part.kind == PartKind::seen;
            paintMenuGlyph(p, icon, seen ? "done_all" : "favorite_border", theme.colors.menuIcon, iconSize);
            std::vector<Person> people;
            if (seen) people = readers_;
            else
                for (const ReactedPerson& e : reacted_) people.push_back(e.person);
            const double faces = reactedFacesWidth(people.size()) * k;
            const double facesLeft = row.right() - rowRoom - faces;
            // The label ends 12 before the faces, the gap relayout counted when it measured the
            // row; a longer label is elided instead of running under them.
            const double room = facesLeft - 12 * k - textLeft;
            p.setPen(theme.colors.menuText);
            p.drawText(QRectF(textLeft, row.top(), room, h), Qt::AlignVCenter | Qt::AlignLeft,
                       metrics.elidedText(part.label, Qt::ElideRight, room));
            // The first person on top.
            for (int i = int(std::min<std::size_t>(people.size(), 3)) - 1; i >= 0; --i) {
                const Person& person = people[std::size_t(i)];
                const QRectF face(facesLeft + kConversationMetrics.menu.faceStep * k * i, row.center().y() - faceSize / 2, faceSize, faceSize);
                paintAvatar(p, face, theme, person.mxid, menuPersonName(person), pictureOf(person, faceSize));
            }
            break;
        }
        case PartKind::back:
            paintMenuGlyph(p, icon, "arrow_back", theme.colors.menuIcon, iconSize);
            p.setPen(theme.colors.menuText);
            p.drawText(QRectF(textLeft, row.top(), row.right() - rowRoom - textLeft, h),
                       Qt::AlignVCenter | Qt::AlignLeft, part.label);
            break;
        case PartKind::person: {
            // Cuts off the 7 characters of "person-", which relayout puts before the mxid. The
            // prefix and this number have to change together.
            const QString id = part.key.mid(7);
            const QRectF face(row.left() + rowRoom, row.center().y() - personAvatar / 2, personAvatar, personAvatar);
            // Someone may have both read and reacted; the entry in reacted_ is looked up last and
            // is the one used.
            std::optional<Person> who;
            for (const Person& r : readers_)
                if (r.mxid == id) who = r;
            for (const ReactedPerson& e : reacted_)
                if (e.person.mxid == id) who = e.person;
            paintAvatar(p, face, theme, id, part.label, who ? pictureOf(*who, personAvatar) : QImage());
            std::vector<QString> keys;
            if (showing_ == MenuShowing::people)
                for (const ReactedPerson& e : reacted_)
                    if (e.person.mxid == id) keys = e.keys;
            double glyphs = 0;
            for (const QString& key : keys) glyphs += reactionGlyphWidth(key, personGlyph, personGlyph) + 4 * k;
            // The loop adds a gap after each glyph, so the last gap comes off again: at 100 %, two
            // glyphs 20 wide take 20 + 4 + 20 = 44.
            if (glyphs > 0) glyphs -= 4 * k;
            double x = row.right() - rowRoom - glyphs;
            for (const QString& key : keys) {
                // The true lets pictureAt fetch the picture if the cache lacks it. Until it
                // arrives a null image is passed on, and the repaint that follows the load fills
                // it in.
                const QImage picture = isPictureReaction(key) ? pictureAt(key, personGlyph, true) : QImage();
                paintReactionGlyph(p, QPointF(x, row.center().y() - personGlyph / 2), key, personGlyph, personGlyph,
                                   theme, picture);
                x += reactionGlyphWidth(key, personGlyph, personGlyph) + 4 * k;
            }
            const double nameLeft = face.right() + 12 * k;
            // Without glyphs the name runs up to the row's right room; with them it stops 12 short
            // of the first.
            const double room = row.right() - rowRoom - glyphs - (glyphs > 0 ? 12 * k : 0) - nameLeft;
            p.setPen(theme.colors.menuText);
            p.setFont(font);
            p.drawText(QRectF(nameLeft, row.top(), room, h), Qt::AlignVCenter | Qt::AlignLeft,
                       metrics.elidedText(part.label, Qt::ElideRight, room));
            break;
        }
        default: break;
        }
        p.restore();
    }
    p.restore();
}

// ---- waiting for the answer

namespace {

// Resumes the waiting coroutine from the event loop once the menu finished
// or went away, never inside the menu's own signal or destructor.
class MenuEnd {
public:
    explicit MenuEnd(MessageMenu* menu) {
        state_->menu = menu;
        // A menu that has already ended will not signal again, so its pointer is dropped:
        // await_ready then answers true and the caller gets no choice instead of waiting for ever.
        if (menu->done()) state_->menu = nullptr;
    }
    bool await_ready() const noexcept { return !state_->menu; }
    void await_suspend(std::coroutine_handle<> waiting) {
        state_->waiting = waiting;
        // The handlers hold the shared state and not the awaiter, because the posted resume and
        // the connections must not depend on how long the awaiter lives.
        auto state = state_;
        auto resume = [state] {
            if (!state->waiting) return;
            // One menu sends both finished and, later, destroyed. Whichever comes first cuts both
            // connections, so the second cannot post another resume.
            QObject::disconnect(state->finished);
            QObject::disconnect(state->destroyed);
            QTimer::singleShot(0, qApp, [state] {
                // The handle is emptied before it is resumed, so the coroutine is resumed no more
                // than once.
                if (auto h = std::exchange(state->waiting, nullptr)) h.resume();
            });
        };
        state_->finished = QObject::connect(state_->menu, &MessageMenu::finished, qApp, [state, resume] {
            // The choice is copied while the menu surely exists; the coroutine reads it later from
            // the state, when the menu may be gone.
            if (state->menu) state->choice = state->menu->choice();
            resume();
        });
        // If the menu goes without finishing, for example along with its window, the choice stays
        // empty and reads like a dismissal.
        state_->destroyed = QObject::connect(state_->menu, &QObject::destroyed, qApp, resume);
    }
    std::optional<MenuChoice> await_resume() const { return state_->choice; }

private:
    struct State {
        QPointer<MessageMenu> menu;
        std::coroutine_handle<> waiting;
        std::optional<MenuChoice> choice;
        QMetaObject::Connection finished, destroyed;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace

// Opens the menu and gives the choice once it has ended, or none if it was dismissed or destroyed.
// The caller goes on while the pop-up may still be fading out.
QCoro::Task<std::optional<MenuChoice>> showMessageMenu(QWidget* host, MessageMenuSetup setup,
                                                       QPointer<MessageMenu>* opened) {
    // The desktop menu covers its chat, not the chat list beside it: what
    // was given in the window's coordinates moves into the chat's.
    QWidget* cover = host->window();
    if (setup.desktop && host != cover) {
        const QPointF at = host->mapTo(cover, QPoint(0, 0));
        // With the chat 300 to the right of the window's edge, a bubble at x = 420 moves to 120.
        // The pointer shifts by the same amount, so the anchor stays on the message.
        setup.bubble.translate(-at);
        if (setup.pointer) *setup.pointer -= at;
        cover = host;
    }
    // The menu is a Qt child of cover, which deletes it if cover goes first; otherwise frame()
    // does so after the fade.
    auto* menu = new MessageMenu(cover, std::move(setup));
    // Filled before the wait begins, so the caller can reach the open menu, for example to pass it
    // readers. The QPointer clears itself when the menu is deleted.
    if (opened) *opened = menu;
    menu->show();
    menu->raise();
    // Without the focus, key presses would go to a widget behind the menu, and Escape could not
    // close it.
    menu->setFocus(Qt::PopupFocusReason);
    // Named first: GCC 12 destroys an awaiter made inside co_await twice.
    MenuEnd ended(menu);
    std::optional<MenuChoice> choice = co_await ended;
    co_return choice;
}

} // namespace tolm
