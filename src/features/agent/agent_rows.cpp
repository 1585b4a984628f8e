/*
 * Draws the agent chat's bubbles and chat list rows straight onto a QPainter, without a widget for
 * each. A bubble's setters compare the new value with the old and raise dirty_; layout() then
 * brings the text pieces up to date, stacks files, text and buttons from top to bottom and stores
 * their boxes, clearing the flag. Painting and the lookups by point or key read those stored
 * boxes, so layout() has to run after a change and before either of them. Answers are kept as
 * separately laid pieces, so a streamed answer lays out just its tail again. Chat list rows store
 * no geometry and measure themselves on each paint.
 */
#include "features/agent/agent_rows.h"

#include "features/agent/agent_texts.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/glyph_font.h"
#include "widgets/theme/agent_metrics.h"
#include "widgets/theme/theme.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

constexpr const AgentMetrics& kAgentRowM = kAgentMetrics;

QColor agentRowAlpha(QColor c, double a) {
    c.setAlphaF(static_cast<float>(c.alphaF() * a));
    return c;
}

// Shared by layout(), which sizes the file box from it, and paint(), which wraps the name again; a
// different font in either would break the name at other places than the box was made for.
QFont agentNameFont(const Theme& theme) {
    QFont f = theme.text.bubbleFileName.font();
    f.setWeight(QFont::Medium);
    return f;
}

// Up to lines lines of text in width, the last one elided.
std::vector<QString> agentWrapped(const QString& text, const QFont& font, double width, int lines) {
    std::vector<QString> out;
    QTextLayout layout(text, font);
    layout.beginLayout();
    int start = 0;
    // Stops at the line limit or when the text runs out, so a short name gives fewer lines than
    // asked for.
    while (static_cast<int>(out.size()) < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // The last permitted line takes all the remaining text and elides it, rather than what the
        // layout would fit there. With lines at 2 and three lines' worth of text, the first is a
        // normal break and the second holds the rest, cut with an ellipsis.
        if (static_cast<int>(out.size()) == lines - 1) {
            out.push_back(QFontMetricsF(font).elidedText(text.mid(start), Qt::ElideRight, width));
            break;
        }
        // Trimming drops the space left at the break, while start still counts it, so the next
        // line begins at the right character.
        out.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
        start = line.textStart() + line.textLength();
    }
    layout.endLayout();
    return out;
}

// Puts the whole text in one run with no formatting, so markdown signs in the user's own message
// show as typed.
FormattedText agentPlainText(const QString& text, const FormattedTextStyle& style) {
    TextBlock block;
    block.runs.push_back(TextRun{text, {}});
    return FormattedText({block}, style);
}

void agentPaintRing(QPainter& p, const QRectF& box, double progress, double spin, const QColor& color) {
    const double stroke = kAgentRowM.ringStroke;
    // The pen is centred on the arc, so the box shrinks by half a stroke on each side to keep the
    // ring inside it.
    const QRectF arc = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. 90 * 16 is
    // therefore the top, and a negative span runs clockwise: progress 0.25 gives a span of -1440,
    // a quarter turn from twelve to three. Values above 1 are clamped to a full ring.
    if (progress > 0) {
        const double f = std::clamp(progress, 0.0, 1.0);
        p.drawArc(arc, 90 * 16, -static_cast<int>(std::lround(f * 360 * 16)));
    } else {
        // No report yet: a turning arc without a fraction.
        const int start = static_cast<int>(std::lround(std::fmod(spin, 1.0) * -360 * 16)) + 90 * 16;
        // The spin counts whole turns and just its fraction matters: 1.25 gives -1440 + 1440 = 0,
        // so the arc starts at three o'clock, a quarter turn clockwise from the top.
        p.drawArc(arc, start, -static_cast<int>(kAgentRowM.ringSpinDegrees * 16));
    }
    p.restore();
}

} // namespace

// The attachment's own media wins; the lookup is asked only for a file with a saved name, and may
// itself be an empty function.
std::optional<QString> agentMediaOf(const AgentAttachment& file,
                                    const std::function<std::optional<QString>(const QString&)>& remembered) {
    if (file.media) return file.media;
    if (file.savedName && remembered) return remembered(*file.savedName);
    return std::nullopt;
}

AgentBubble::AgentBubble(AgentMessage message) { setMessage(std::move(message)); }

void AgentBubble::setMessage(AgentMessage message) {
    // An equal message is dropped only once a width has been set, so a bubble whose width_ is
    // still negative takes even a message equal to its default one.
    if (message == message_ && width_ >= 0) return;
    // A change to attachments or flags alone leaves the laid text pieces standing.
    if (message.text != message_.text || message.role != message_.role) textDirty_ = true;
    std::vector<bool> local;
    local.reserve(message.attachments.size());
    for (std::size_t i = 0; i < message.attachments.size(); ++i) {
        const AgentAttachment& a = message.attachments[i];
        // The disk is asked only when the path at this index is new. A streamed answer comes
        // through here again and again, and its unchanged attachments reuse the earlier result.
        const bool same = i < message_.attachments.size() && message_.attachments[i].path == a.path &&
                          i < localFiles_.size();
        local.push_back(same ? localFiles_[i] : (a.path && QFileInfo(*a.path).isFile()));
    }
    // Both members are replaced only after the loop, which still compares against the old message
    // and the old results.
    localFiles_ = std::move(local);
    message_ = std::move(message);
    // Media given through setMedia() survives an update with the same number of attachments;
    // another number starts again from what the attachments carry, keeping the list parallel to
    // them by index.
    if (media_.size() != message_.attachments.size()) {
        media_.clear();
        for (const AgentAttachment& a : message_.attachments) media_.push_back(a.media);
    }
    dirty_ = true;
}

// An unchanged value leaves dirty_ alone, so repeating the same status does not ask for a new
// layout. The two setters below work the same way.
void AgentBubble::setStatus(std::optional<QString> status) {
    if (status == status_) return;
    status_ = std::move(status);
    dirty_ = true;
}

void AgentBubble::setSendAgain(bool shown) {
    if (shown == sendAgain_) return;
    sendAgain_ = shown;
    dirty_ = true;
}

void AgentBubble::setMedia(std::vector<std::optional<QString>> media) {
    if (media == media_) return;
    media_ = std::move(media);
    dirty_ = true;
}

// A file still on disk goes before its media. layout() builds the same "file:" and "mxc:" keys by
// itself, so the prefixes have to change in both places or the picture lookup would miss.
std::optional<QString> AgentBubble::pictureKey(const AgentAttachment& file, const std::optional<QString>& media) {
    if (file.path && QFileInfo(*file.path).isFile()) return QStringLiteral("file:") + *file.path;
    if (media) return QStringLiteral("mxc:") + *media;
    return std::nullopt;
}

// Brings pieces_ in line with the message, doing nothing when neither the text nor the light or
// dark mode has changed. Colours are part of the laid text, so a switch of mode builds every piece
// again.
void AgentBubble::rebuildText(const Theme& theme) {
    const bool dark = theme.isDark();
    if (!textDirty_ && dark == styledDark_) return;
    const bool restyle = dark != styledDark_;
    styledDark_ = dark;
    textDirty_ = false;
    const FormattedTextStyle style = FormattedTextStyle::bubble(theme, mine());
    const QString& text = message_.text;
    const auto build = [&](const QString& piece) {
        ++piecesBuilt_;
        // The answer's piece is trimmed for display only. The Piece keeps the uncut source,
        // because the offsets in pieceStarts_ and the comparison with a later cut both depend on
        // it.
        FormattedText laid = mine() ? agentPlainText(piece, style)
                                    : FormattedText::fromMessage(piece.trimmed(), agentHtml(piece), style);
        pieces_.push_back(Piece{piece, std::move(laid), {}, {}});
    };
    // Cutting just the tail is possible only when an answer's new text begins with the text
    // already built. Own messages, a restyle, an empty start or an edit further up build
    // everything anew.
    if (mine() || text.isEmpty() || restyle || pieces_.empty() || !text.startsWith(builtText_)) {
        pieces_.clear();
        pieceStarts_.clear();
        if (!text.isEmpty()) {
            qsizetype at = 0;
            for (const QString& piece : mine() ? std::vector<QString>{text} : agentMarkdownPieces(text)) {
                // Each start is the sum of the sizes before it, so pieces of 10 and 5 characters
                // start at 0 and 10. This relies on the pieces covering the text without gaps.
                pieceStarts_.push_back(at);
                at += piece.size();
                build(piece);
            }
        }
        builtText_ = text;
        return;
    }
    // The text grew at its end: the pieces before the last stand, and only
    // the text from the last piece on is cut again.
    qsizetype at = pieceStarts_.back();
    // The old last piece is held back in case the new cut leaves it whole. If "B" was last and the
    // tail now cuts into "B" and "C", "B" moves back with its layout and cached picture, and only
    // "C" is built.
    std::optional<Piece> last(std::move(pieces_.back()));
    pieces_.pop_back();
    pieceStarts_.pop_back();
    for (const QString& piece : agentMarkdownPieces(text.mid(at))) {
        pieceStarts_.push_back(at);
        at += piece.size();
        if (last && last->text == piece) pieces_.push_back(std::move(*last));
        else build(piece);
        // Only the first piece of the new cut starts where the old one did, so the later ones are
        // not compared with it.
        last.reset();
    }
    builtText_ = text;
}

// Works out all boxes for the given width and returns the row's height. Boxes are first placed
// from x = 0, since an own bubble's left edge is known only once its widest content is; the shift
// at the end moves them into place.
int AgentBubble::layout(const Theme& theme, const AppLocalizations& l10n, int width, const AgentPictures& pictures) {
    const auto& m = kAgentRowM;
    rebuildText(theme);
    width_ = width;
    dirty_ = false;
    parts_.clear();
    files_.clear();
    // A null box means the part is not shown; paint() and the code below test for that, so boxes
    // from the previous layout have to go first.
    statusBox_ = stoppedBox_ = retryBox_ = QRectF();
    const double available = std::max(0.0, width - 2 * m.listSide);
    const double maxBubble = std::min(available, width * (mine() ? m.ownMaxShare : m.answerMaxShare));
    // At least 1, so a very narrow window never gives the text a zero or negative width to wrap
    // in.
    const double inner = std::max(1.0, maxBubble - 2 * m.bubblePadH);
    const QFont body = theme.text.bubbleText.font();
    const QFontMetricsF bodyMetrics(body);
    double y = m.bubbleMarginV + m.bubblePadV;
    double contentWidth = 0;
    // A waiting bubble takes its size from the status line alone, and files_ stays empty.
    if (waiting()) {
        statusText_ = status_.value_or(QString());
        const double w = std::min(inner, bodyMetrics.horizontalAdvance(statusText_));
        statusBox_ = QRectF(0, y, std::max(w, 1.0), bodyMetrics.height());
        contentWidth = std::max(contentWidth, w);
        y += bodyMetrics.height();
    } else {
        for (std::size_t i = 0; i < message_.attachments.size(); ++i) {
            const AgentAttachment& a = message_.attachments[i];
            const std::optional<QString> media = i < media_.size() ? media_[i] : a.media;
            const bool local = i < localFiles_.size() && localFiles_[i];
            FileBox f;
            // An image with neither a local file nor media cannot be fetched, so it gets a file
            // row with its name instead.
            if (a.isImage && (local || media)) {
                f.picture = true;
                f.key = QStringLiteral("agent-picture-") + a.name;
                QSizeF size(m.placeholderBox, m.placeholderBox);
                const QString key = local ? QStringLiteral("file:") + *a.path : QStringLiteral("mxc:") + *media;
                // Without a loaded image the box keeps the placeholder's size, or the broken one's
                // after a failure; the real size comes with a layout that finds the image.
                const AgentPictureState state = pictures ? pictures(key) : AgentPictureState{};
                if (state.image && !state.image->isNull()) {
                    const double ratio = state.image->devicePixelRatio();
                    // Divided by the pixel ratio to get logical size: 400 pixels at ratio 2 count
                    // as 200 wide.
                    QSizeF natural = QSizeF(state.image->size()) / ratio;
                    const double w = std::clamp(std::min(natural.width(), m.pictureWidth), m.pictureMinWidth,
                                                std::min(m.pictureWidth, inner));
                    const double h = natural.width() > 0 ? natural.height() * w / natural.width() : w;
                    // The height first follows the image's proportions, then is clamped, so a very
                    // tall or flat picture gets a box of another shape; paint() crops the image to
                    // fill it.
                    size = QSizeF(w, std::clamp(h, m.pictureMinHeight, m.pictureMaxHeight));
                } else if (state.failed) {
                    size = QSizeF(m.brokenBox, m.brokenBox);
                }
                f.box = QRectF(0, y, std::min(size.width(), inner), size.height());
            } else {
                f.key = QStringLiteral("agent-file-") + a.name;
                const double nameWidth = std::max(1.0, inner - m.fileCircle - m.fileGap);
                const auto lines = agentWrapped(a.name, agentNameFont(theme), nameWidth, m.fileNameLines);
                double w = 0;
                // The box shrinks to the widest wrapped line, so a short name does not stretch the
                // bubble.
                for (const QString& line : lines) w = std::max(w, QFontMetricsF(agentNameFont(theme)).horizontalAdvance(line));
                const double h = std::max(m.fileCircle, QFontMetricsF(agentNameFont(theme)).height() * static_cast<double>(lines.size()));
                f.box = QRectF(0, y, std::min(inner, m.fileCircle + m.fileGap + w), h);
            }
            contentWidth = std::max(contentWidth, f.box.width());
            y += f.box.height() + m.attachGap;
            files_.push_back(f);
        }
        // Each file adds a gap below itself, which separates it from the text. With no text
        // following, the last gap would only pad the bubble's bottom.
        if (!files_.empty() && pieces_.empty()) y -= m.attachGap;
        for (std::size_t i = 0; i < pieces_.size(); ++i) {
            if (i > 0) y += m.pieceGap;
            // The cached picture shows the text wrapped at the old width, so it is useless once
            // the width changes.
            if (pieces_[i].laid.laidWidth() != inner) pieces_[i].picture = QImage();
            const QSizeF size = pieces_[i].laid.layout(inner);
            pieces_[i].at = QPointF(0, y);
            contentWidth = std::max(contentWidth, std::min(inner, size.width()));
            y += size.height();
        }
        if (!mine() && message_.stopped) {
            stoppedText_ = l10n.text("agentStopped");
            QFont italic = theme.text.bubbleInfo.font();
            italic.setItalic(true);
            const QFontMetricsF fm(italic);
            y += m.stopAbove;
            const double h = std::max(m.stopIcon, fm.height());
            const double w = m.stopIcon + m.stopGap + fm.horizontalAdvance(stoppedText_);
            stoppedBox_ = QRectF(0, y, std::min(w, inner), h);
            contentWidth = std::max(contentWidth, stoppedBox_.width());
            y += h;
        }
        if (sendAgain_) {
            sendAgainText_ = l10n.text("agentSendAgain");
            y += m.retryGap;
            // Counts a gap before the icon, one between icon and label and one after the label,
            // matching where paint() puts them.
            const double w = m.retryIcon + m.stopGap + bodyMetrics.horizontalAdvance(sendAgainText_) + 2 * m.stopGap;
            retryBox_ = QRectF(0, y, std::min(w, inner), m.retryHeight);
            contentWidth = std::max(contentWidth, retryBox_.width());
            y += m.retryHeight;
        }
    }
    y += m.bubblePadV;
    const double bubbleWidth = std::max(contentWidth, 1.0) + 2 * m.bubblePadH;
    // Own messages sit at the right edge, answers at the left.
    const double left = mine() ? width - m.listSide - bubbleWidth : m.listSide;
    bubble_ = QRectF(left, m.bubbleMarginV, bubbleWidth, y - m.bubbleMarginV);
    // Rounded up, so a fractional height such as 40.2 gives 41 and the last row of pixels is not
    // cut off.
    height_ = static_cast<int>(std::ceil(y + m.bubbleMarginV));
    // Everything inside the bubble is placed from its inner left edge.
    const QPointF shift(left + m.bubblePadH, 0);
    // The bubble goes in first and its inner parts after it, because partAt() searches from the
    // end and would otherwise find the bubble every time.
    parts_.emplace_back(QStringLiteral("agent-message-") + message_.id, bubble_);
    if (!statusBox_.isNull()) {
        statusBox_.translate(shift);
        parts_.emplace_back(QStringLiteral("agent-status"), statusBox_);
    }
    for (FileBox& f : files_) {
        f.box.translate(shift);
        parts_.emplace_back(f.key, f.box);
    }
    // files_ runs parallel to the attachments, and its size is the bound because a waiting bubble
    // has no file boxes. The ring's part comes after the file's, so a click on the ring finds the
    // upload and not the file.
    for (std::size_t i = 0; i < files_.size(); ++i)
        if (message_.attachments[i].progress) {
            const QRectF box = files_[i].picture ? QRectF(files_[i].box.center() - QPointF(m.ring / 2, m.ring / 2),
                                                           QSizeF(m.ring, m.ring))
                                                 : QRectF(files_[i].box.topLeft() + QPointF((m.fileCircle - m.ring) / 2,
                                                                                            (m.fileCircle - m.ring) / 2),
                                                          QSizeF(m.ring, m.ring));
            parts_.emplace_back(QStringLiteral("agent-upload"), box);
        }
    for (Piece& p : pieces_) p.at += shift;
    if (!stoppedBox_.isNull()) {
        stoppedBox_.translate(shift);
        parts_.emplace_back(QStringLiteral("agent-stopped"), stoppedBox_);
    }
    if (!retryBox_.isNull()) {
        retryBox_.translate(shift);
        parts_.emplace_back(QStringLiteral("agent-retry-send"), retryBox_);
    }
    return height_;
}

// Paints a piece either directly or from an image of it, which spares drawing the text again on
// each scroll or spin frame.
void AgentBubble::paintPiece(QPainter& p, const Piece& piece, bool cached) const {
    if (!cached) {
        piece.laid.paint(p, piece.at);
        return;
    }
    const double margin = kAgentRowM.pieceGap;  // room for what the text draws past its box
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // An image made for another pixel ratio would look blurred or jagged, so moving to a different
    // screen renders it again. A switch between light and dark needs no test here, as
    // rebuildText() then makes new pieces without pictures.
    if (piece.picture.isNull() || piece.picture.devicePixelRatio() != dpr) {
        const QSizeF size = piece.laid.size() + QSizeF(2 * margin, 2 * margin);
        // Sized in device pixels and rounded up: 100.5 logical units at ratio 2 need 201 pixels.
        QImage image(QSize(static_cast<int>(std::ceil(size.width() * dpr)), static_cast<int>(std::ceil(size.height() * dpr))),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        // A new QImage holds undefined pixels, and the bubble's fill has to show through around
        // the letters.
        image.fill(Qt::transparent);
        QPainter into(&image);
        into.setRenderHints(p.renderHints());
        piece.laid.paint(into, QPointF(margin, margin));
        // The painter has to finish before the image is moved away from under it.
        into.end();
        piece.picture = std::move(image);
    }
    // The text lies a margin inside the image, so the image is drawn a margin up and left and the
    // text lands exactly at piece.at.
    p.drawImage(piece.at - QPointF(margin, margin), piece.picture);
}

// Frees the images but keeps the laid text, so the next paint renders them again without a new
// layout.
void AgentBubble::dropPictures() const {
    for (const Piece& piece : pieces_) piece.picture = QImage();
}

// Uses the boxes of the last layout, in the bubble's own coordinates; visible has to be in the
// same ones. Pictures are looked up again here, so one that arrived after the layout shows in the
// box it already has.
void AgentBubble::paint(QPainter& p, const Theme& theme, const AgentPictures& pictures, double spin,
                        const QRectF& visible) const {
    const auto& m = kAgentRowM;
    const ThemeColors& c = theme.colors;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(bubble_, m.bubbleRadius, m.bubbleRadius);
    if (mine()) {
        const std::vector<QColor>& colors = c.bubbleOutGradient;
        // The colours are spread evenly from top to bottom, three of them at 0, 0.5 and 1. Fewer
        // than two would divide by zero in the stops, so a single colour is a flat fill and an
        // empty list falls back to the accent.
        if (colors.size() >= 2) {
            QLinearGradient g(bubble_.topLeft(), bubble_.bottomLeft());
            for (std::size_t i = 0; i < colors.size(); ++i)
                g.setColorAt(static_cast<double>(i) / static_cast<double>(colors.size() - 1), colors[i]);
            p.fillPath(shape, g);
        } else {
            p.fillPath(shape, colors.empty() ? c.bubbleOutAccent : colors.front());
        }
    } else {
        p.fillPath(shape, c.bubbleIn);
    }
    if (message_.failed) {
        p.setPen(QPen(c.danger, m.failedBorder));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }
    const QColor textColor = mine() ? c.bubbleOutText : c.bubbleInText;
    const QColor secondary = mine() ? c.bubbleOutMeta : c.textSecondary;
    if (!statusBox_.isNull()) {
        p.setFont(theme.text.bubbleText.font());
        p.setPen(secondary);
        p.drawText(statusBox_, Qt::AlignLeft | Qt::AlignVCenter, statusText_);
    }
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const FileBox& f = files_[i];
        const AgentAttachment& a = message_.attachments[i];
        if (f.picture) {
            QPainterPath clip;
            clip.addRoundedRect(f.box, m.pictureRadius, m.pictureRadius);
            const std::optional<QString> key = pictureKey(a, i < media_.size() ? media_[i] : a.media);
            const AgentPictureState state = key && pictures ? pictures(*key) : AgentPictureState{};
            p.save();
            p.setClipPath(clip);
            if (state.image && !state.image->isNull()) {
                // Covers its box, centred.
                const QSizeF img = QSizeF(state.image->size());
                // The larger of the two scales fills the box in both directions. An image of 400
                // by 200 in a box of 100 by 100 gives 0.25 and 0.5; at 0.5 it is drawn 200 by 100,
                // and the clip cuts 50 off each side.
                const double scale = std::max(f.box.width() / img.width(), f.box.height() / img.height());
                const QSizeF drawn = img * scale;
                p.drawImage(QRectF(f.box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn),
                            *state.image);
            } else if (!state.failed) {
                // Only a picture still on its way gets the placeholder; a failed one leaves the
                // bubble's own fill showing.
                p.fillRect(f.box, c.mediaPlaceholder);
            }
            // Ends the clip before the ring is drawn and before the next attachment.
            p.restore();
            if (a.progress)
                agentPaintRing(p, QRectF(f.box.center() - QPointF(m.ring / 2, m.ring / 2), QSizeF(m.ring, m.ring)),
                               *a.progress, spin, c.accent);
        } else {
            const QRectF circle(f.box.left(), f.box.top() + (f.box.height() - m.fileCircle) / 2, m.fileCircle,
                                m.fileCircle);
            p.setPen(Qt::NoPen);
            p.setBrush(mine() ? agentRowAlpha(c.accent, m.ownCircleAlpha) : c.bubbleInIconFill);
            p.drawEllipse(circle);
            // The ring takes the glyph's place for as long as a progress value is present, even at
            // 0, when it is the turning arc.
            if (a.progress)
                agentPaintRing(p, QRectF(circle.center() - QPointF(m.ring / 2, m.ring / 2), QSizeF(m.ring, m.ring)),
                               *a.progress, spin, c.accent);
            else
                paintGlyph(p, circle, a.isImage ? Glyph::image : Glyph::insert_drive_file, c.accent, m.fileIcon);
            const QFont font = agentNameFont(theme);
            const double nameLeft = circle.right() + m.fileGap;
            const double nameWidth = std::max(1.0, f.box.right() - nameLeft);
            // One unit wider than the measured box, so that rounding does not wrap or elide a name
            // that fitted exactly during layout.
            const auto lines = agentWrapped(a.name, font, nameWidth + 1, m.fileNameLines);
            const double lh = QFontMetricsF(font).height();
            double ty = f.box.top() + (f.box.height() - lh * static_cast<double>(lines.size())) / 2;
            p.setFont(font);
            p.setPen(textColor);
            for (const QString& line : lines) {
                p.drawText(QRectF(nameLeft, ty, nameWidth + 1, lh), Qt::AlignLeft | Qt::AlignVCenter, line);
                ty += lh;
            }
        }
    }
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        const Piece& piece = pieces_[i];
        const QRectF box(piece.at, piece.laid.size());
        // Pieces out of view also give up their image, so a long answer holds pictures only for
        // the part on screen.
        if (!box.intersects(visible)) {
            piece.picture = QImage();
            continue;
        }
        // The piece a streamed answer still writes changes every frame: drawn as text.
        const bool growing = message_.streaming && i + 1 == pieces_.size();
        paintPiece(p, piece, !growing);
    }
    if (!stoppedBox_.isNull()) {
        const QRectF icon(stoppedBox_.left(), stoppedBox_.center().y() - m.stopIcon / 2, m.stopIcon, m.stopIcon);
        paintGlyph(p, icon, Glyph::stop, c.textSecondary, m.stopIcon);
        QFont italic = theme.text.bubbleInfo.font();
        italic.setItalic(true);
        p.setFont(italic);
        p.setPen(c.textSecondary);
        p.drawText(QRectF(icon.right() + m.stopGap, stoppedBox_.top(), stoppedBox_.right() - icon.right(),
                          stoppedBox_.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, stoppedText_);
    }
    if (!retryBox_.isNull()) {
        const QRectF icon(retryBox_.left() + m.stopGap, retryBox_.center().y() - m.retryIcon / 2, m.retryIcon,
                          m.retryIcon);
        paintGlyph(p, icon, Glyph::refresh, textColor, m.retryIcon);
        p.setFont(theme.text.bubbleText.font());
        p.setPen(textColor);
        p.drawText(QRectF(icon.right() + m.stopGap, retryBox_.top(), retryBox_.right() - icon.right(),
                          retryBox_.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, sendAgainText_);
    }
    p.restore();
}

std::optional<QString> AgentBubble::partAt(QPointF point) const {
    // The smallest part under the point: a file or a button before the bubble.
    for (auto it = parts_.rbegin(); it != parts_.rend(); ++it)
        if (it->second.contains(point)) return it->first;
    return std::nullopt;
}

// Returns the first match; two attachments with the same name share a key, and the earlier one is
// found, as in fileOfPart().
std::optional<QRectF> AgentBubble::part(const QString& key) const {
    for (const auto& [k, r] : parts_)
        if (k == key) return r;
    return std::nullopt;
}

// Each piece knows only its own coordinates, so the point is moved by the piece's position before
// asking it.
std::optional<QUrl> AgentBubble::linkAt(QPointF point) const {
    for (const Piece& piece : pieces_)
        if (auto link = piece.laid.linkAt(point - piece.at, true)) return link;
    return std::nullopt;
}

std::optional<int> AgentBubble::fileOfPart(const QString& key) const {
    for (std::size_t i = 0; i < files_.size(); ++i)
        if (files_[i].key == key) return static_cast<int>(i);
    return std::nullopt;
}

// Gives the source text as cut, markdown signs included, whereas drawnText() gives what the laid
// pieces show.
std::vector<QString> AgentBubble::pieceTexts() const {
    std::vector<QString> out;
    for (const Piece& p : pieces_) out.push_back(p.text);
    return out;
}

QString AgentBubble::drawnText() const {
    QStringList out;
    for (const Piece& p : pieces_) out << p.laid.drawnText();
    return out.join(QLatin1Char('\n'));
}

// An empty last text gives an empty line without the "you" prefix; otherwise a user's "hi" with
// you set to "You" reads "You: hi".
QString AgentChatRowView::secondLine() const {
    if (chat.lastText.isEmpty()) return {};
    if (chat.lastRole == AgentRole::user) return you + QStringLiteral(": ") + chat.lastText;
    return chat.lastText;
}

void AgentChatRowView::paint(QPainter& p, const QRectF& box, const Theme& theme, bool hovered) const {
    const auto& m = kAgentRowM;
    const ThemeColors& c = theme.colors;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (hovered) p.fillRect(box, c.rowHover);
    const QRectF avatar(box.left() + m.rowAvatarStart, box.top() + (box.height() - m.rowAvatar) / 2, m.rowAvatar,
                        m.rowAvatar);
    paintAvatar(p, avatar, theme, chat.id, chat.name, QImage());
    const double left = avatar.right() + m.rowAvatarGap;
    const double right = box.right() - m.rowEnd;
    const QFont nameFont = theme.text.chatName.font();
    const QFont timeFont = theme.text.chatTime.font();
    const QFont previewFont = theme.text.chatPreview.font();
    const QFontMetricsF nameM(nameFont), timeM(timeFont), previewM(previewFont);
    // Name and preview are centred in the row as one block.
    const double block = nameM.height() + m.rowLineGap + previewM.height();
    const double top = box.top() + (box.height() - block) / 2;
    const double timeWidth = time.isEmpty() ? 0 : timeM.horizontalAdvance(time);
    // The name gets what the time and pin leave over. With left at 70, right at 300, a time of 40
    // and a gap of 10, it may reach 250; a pin of 14 with a gap of 4 brings that down to 232.
    double nameRight = right - timeWidth - (time.isEmpty() ? 0 : m.rowTimeGap);
    if (chat.pinned) nameRight -= m.rowPin + m.rowPinGap;
    const QString name = nameM.elidedText(chat.name, Qt::ElideRight, std::max(0.0, nameRight - left));
    p.setFont(nameFont);
    p.setPen(c.chatNameText);
    p.drawText(QRectF(left, top, std::max(0.0, nameRight - left), nameM.height()), Qt::AlignLeft | Qt::AlignVCenter,
               name);
    if (chat.pinned) {
        // The pin follows the elided name directly, and its room was taken off above, so it cannot
        // run into the time.
        const double x = left + nameM.horizontalAdvance(name) + m.rowPinGap;
        paintGlyph(p, QRectF(x, top + (nameM.height() - m.rowPin) / 2, m.rowPin, m.rowPin), Glyph::push_pin,
                   c.textSecondary, m.rowPin);
    }
    if (!time.isEmpty()) {
        p.setFont(timeFont);
        p.setPen(c.chatTimeText);
        p.drawText(QRectF(right - timeWidth, top, timeWidth, nameM.height()), Qt::AlignRight | Qt::AlignVCenter, time);
    }
    // Line breaks and repeated spaces are folded into single spaces first, so a message of several
    // lines still fits the one preview line.
    const QString second = previewM.elidedText(secondLine().simplified(), Qt::ElideRight, std::max(0.0, right - left));
    p.setFont(previewFont);
    p.setPen(c.chatPreviewText);
    p.drawText(QRectF(left, top + nameM.height() + m.rowLineGap, std::max(0.0, right - left), previewM.height()),
               Qt::AlignLeft | Qt::AlignVCenter, second);
    p.restore();
}

} // namespace tolm
