/*
 * Lays out, paints and sends the results an inline bot gives for the composer's text. The text
 * goes to the controller, whose change callback rebuilds the cells, shows or hides the widget and
 * signals a new height. Cells are kept in unscrolled box coordinates; painting and hit-testing
 * both go through cells(), which adds the box position and the scroll offset, so a tap lands on
 * what was drawn. Painting a cell also starts its thumbnail load. Loads and sends are coroutines
 * in one task scope, which the destructor cancels before the members they use are gone.
 */
#include "features/conversation/inline_results_panel.h"

#include "widgets/top_rounded.h"

#include "content/text_cut.h"
#include "data/chat_exception.h"
#include "platform/picture_limits.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/inline_bot_metrics.h"
#include "widgets/theme/theme.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tolm {

namespace {

const InlineBotMetrics& kM = kInlineBotMetrics;

// The type is the last resort, for a result with neither title nor url. The letter tile takes its
// letter from this text too.
QString headlineOf(const InlineResult& r) {
    if (r.title) return *r.title;
    if (r.url) return *r.url;
    return r.type;
}

// A result with a url but no title and no description shows the url on both lines.
std::optional<QString> sublineOf(const InlineResult& r) {
    if (r.description) return r.description;
    return r.url;
}

} // namespace

// Fills rows greedily and stretches a row once the next picture no longer fits. With cells 100
// high, gaps of 2, a width of 300 and aspects 1.5, 1 and 1, the first two take 252 and the third
// would need 354. So the first row's 250 of picture is scaled to 298, giving 178.8 and 119.2, and
// the third picture starts a row at 100.
std::vector<GalleryRow> galleryRows(const std::vector<double>& aspects, double width) {
    std::vector<GalleryRow> rows;
    GalleryRow row;
    double length = 0;
    const double gap = kM.galleryGap;
    for (std::size_t i = 0; i < aspects.size(); ++i) {
        const double natural = kM.galleryCell * aspects[i];
        // The check for an empty row lets a picture wider than the whole width in; without it an
        // empty row would be closed first.
        if (!row.items.empty() && length + gap + natural > width) {
            const double sum = std::accumulate(row.widths.begin(), row.widths.end(), 0.0);
            const double room = width - gap * double(row.items.size() - 1);
            // A panel of width 0 caps the widths at 0, and the division would then have no
            // meaning.
            if (sum > 0)
                for (double& w : row.widths) w *= room / sum;
            rows.push_back(std::move(row));
            row = GalleryRow{};
            length = 0;
        }
        if (!row.items.empty()) length += gap;
        row.items.push_back(int(i));
        // The stored width is capped but the running length is not, so after a picture wider than
        // the row the next one starts a new row.
        row.widths.push_back(std::min(natural, width));
        length += natural;
    }
    // The last row is pushed unscaled, so a lone small picture is not blown up to the full width.
    if (!row.items.empty()) rows.push_back(std::move(row));
    return rows;
}

double inlineAspectOf(const InlineResult& result) {
    if (!result.width || !result.height) return 1.0;
    // A picture of 1000 by 200 has the ratio 5 and is held to 2.5, so a very wide or very tall
    // picture can neither fill the row alone nor shrink to a sliver.
    return std::clamp(double(*result.width) / double(*result.height), kM.aspectLeast, kM.aspectMost);
}

InlineResultsPanel::InlineResultsPanel(Uses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("inline-results"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setCursor(Qt::PointingHandCursor);
    InlineBotController::Uses asks;
    if (uses_.bots) {
        GroupRef<TelegramBotOps> bots = uses_.bots;
        const QString chatId = uses_.chatId;
        // Holds its own copies of the bridge reference and the chat id rather than the panel, so a
        // query does not depend on the panel's lifetime.
        asks.query = [bots, chatId](QString bot, QString query, std::optional<QString> offset) {
            return bots->telegramInlineQuery(chatId, std::move(bot), std::move(query), std::move(offset));
        };
    }
    asks.knownBots = uses_.knownBots;
    asks.session = uses_.session;
    asks.notInline = uses_.notInline;
    asks.clock = uses_.clock;
    controller_ = std::make_unique<InlineBotController>(std::move(asks));
    // The callback holds a bare pointer to the panel, which is why the destructor clears it.
    controller_->onChanged = [this] { changed(); };
    hide();
}

InlineResultsPanel::~InlineResultsPanel() {
    // Cancelled before anything else, because the running coroutines use the controller, the
    // thumbnails and the decoder.
    tasks_.cancel();
    controller_->onChanged = nullptr;
}

void InlineResultsPanel::setText(const QString& text) { controller_->onText(text); }

double InlineResultsPanel::boxHeight() const {
    const auto& entries = controller_->entries();
    if (entries.empty()) return 0;
    if (controller_->gallery()) {
        int rows = 0;
        // The row count is read back from the cells, so layOut() has to run before the gallery's
        // height is asked for. A cell two row steps down rounds to 2 and makes it 3 rows; rounding
        // absorbs floating point error.
        for (const Cell& c : cells_) rows = std::max(rows, int(std::lround(c.box.top() / kM.galleryRowStep)) + 1);
        return std::min(rows * kM.galleryRowStep, kM.galleryCap);
    }
    return std::min(double(entries.size()) * kM.listRow, kM.listCap);
}

double InlineResultsPanel::shadowRoom() const { return Theme::of(this).desktop ? 0 : kM.shadow; }

int InlineResultsPanel::wantedHeight() const {
    if (!controller_->shows()) return 0;
    const double top = controller_->switchRow() ? kM.switchRow : 0;
    // Rounded up, so a fractional height does not cut off the last pixel row.
    return int(std::ceil(shadowRoom() + top + boxHeight()));
}

std::optional<QRectF> InlineResultsPanel::switchRect() const {
    if (!controller_->shows() || !controller_->switchRow()) return std::nullopt;
    return QRectF(0, shadowRoom(), width(), kM.switchRow);
}

QRectF InlineResultsPanel::boxRect() const {
    const double top = shadowRoom() + (controller_->switchRow() ? kM.switchRow : 0);
    return QRectF(0, top, width(), boxHeight());
}

double InlineResultsPanel::contentHeight() const {
    double bottom = 0;
    for (const Cell& c : cells_) bottom = std::max(bottom, c.box.bottom());
    // Adds the gap below the last row, so the grid scrolled to its end stands one gap clear of the
    // box's lower edge.
    if (controller_->gallery() && !cells_.empty()) bottom += kM.galleryGap;
    return bottom;
}

double InlineResultsPanel::maxOffset() const { return std::max(0.0, contentHeight() - boxHeight()); }

void InlineResultsPanel::scrollTo(double offset) {
    const double next = std::clamp(offset, 0.0, maxOffset());
    // A scroll that is already at its limit ends here, with no repaint and no request for more
    // results.
    if (next == offset_) return;
    offset_ = next;
    update();
    nearEnd();
}

void InlineResultsPanel::nearEnd() {
    if (controller_->entries().empty()) return;
    // Runs after each scroll that moved, so loadMore() can be called many times while the offset
    // stays within this distance of the end.
    if (offset_ >= maxOffset() - kM.loadMoreWithin) controller_->loadMore();
}

std::vector<std::pair<QString, QRectF>> InlineResultsPanel::cells() const {
    std::vector<std::pair<QString, QRectF>> out;
    const QRectF box = boxRect();
    const auto& entries = controller_->entries();
    for (const Cell& c : cells_) {
        // The entries can be fewer than when the cells were laid out; cells that point past their
        // end are left out.
        if (c.entry < 0 || std::size_t(c.entry) >= entries.size()) continue;
        // With the box at 40 and an offset of 30, a cell laid out at 100 is reported at 110. The
        // results are not clipped to the box, so callers test against it themselves.
        out.emplace_back(QStringLiteral("inline-result-") + entries[std::size_t(c.entry)].key(),
                         c.box.translated(box.left(), box.top() - offset_));
    }
    return out;
}

void InlineResultsPanel::layOut() {
    cells_.clear();
    const auto& entries = controller_->entries();
    const double w = width();
    if (controller_->gallery()) {
        std::vector<double> aspects;
        aspects.reserve(entries.size());
        for (const InlineEntry& e : entries) aspects.push_back(inlineAspectOf(e.result));
        const std::vector<GalleryRow> rows = galleryRows(aspects, w);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            double x = 0;
            for (std::size_t i = 0; i < rows[r].items.size(); ++i) {
                const double cw = rows[r].widths[i];
                // The vertical position comes from the row number alone, which is what lets
                // boxHeight() recover the row from the cell's top.
                cells_.push_back({rows[r].items[i], QRectF(x, double(r) * kM.galleryRowStep, cw, kM.galleryCell)});
                x += cw + kM.galleryGap;
            }
        }
    } else {
        for (std::size_t i = 0; i < entries.size(); ++i)
            cells_.push_back({int(i), QRectF(0, double(i) * kM.listRow, w, kM.listRow)});
    }
    // Fewer results or a new width can shorten the content, and the old offset would then leave
    // the box scrolled past its end.
    offset_ = std::clamp(offset_, 0.0, maxOffset());
}

void InlineResultsPanel::changed() {
    if (controller_->entries().empty()) offset_ = 0;
    // Comes before the height is measured, since the gallery's height depends on the new cells.
    layOut();
    const bool shows = controller_->shows();
    setVisible(shows);
    if (shows) raise();
    const int height = wantedHeight();
    if (height != shownHeight_) {
        // Stored before the signal goes out: a listener that resizes the panel re-enters
        // resizeEvent(), which then compares against the new height and does not signal again.
        shownHeight_ = height;
        Q_EMIT shapeChanged();
    }
    update();
}

void InlineResultsPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width repacks the gallery into other rows, so a resize can itself change the wanted
    // height.
    layOut();
    const int height = wantedHeight();
    if (height != shownHeight_) {
        shownHeight_ = height;
        Q_EMIT shapeChanged();
    }
}

const QImage* InlineResultsPanel::thumbOf(const QString& key) const {
    const auto at = thumbs_.find(key);
    if (at == thumbs_.end() || !at->second.image) return nullptr;
    // Points into the map, whose nodes keep their place when others are added, so the pointer
    // stays good while more thumbnails arrive.
    return &*at->second.image;
}

// Called while painting, so a thumbnail is asked for when its cell is first drawn rather than when
// the results come.
void InlineResultsPanel::ensureThumb(const InlineEntry& entry) {
    if (!entry.result.thumb || !uses_.bots) return;
    Thumb& thumb = thumbs_[entry.key()];
    if (thumb.started) return;
    // Set before the load and not reset after a failure, so repaints do not ask again for a
    // picture that failed to load.
    thumb.started = true;
    tasks_.spawn(fetchThumb(entry));
}

// Takes the entry by value, because the results can change while the coroutine is suspended.
QCoro::Task<void> InlineResultsPanel::fetchThumb(InlineEntry entry) {
    GroupRef<TelegramBotOps> bots = uses_.bots;
    const QString chatId = uses_.chatId;
    std::function<QCoro::Task<std::optional<QByteArray>>()> fetch = [bots, chatId, queryId = entry.queryId,
                                                                     resultId = entry.result.id]() {
        return bots->telegramInlineThumb(chatId, queryId, resultId);
    };
    Limited& gate = uses_.thumbGate ? *uses_.thumbGate : inlineThumbGate();
    // The gate receives a function rather than a started request, so the request can wait its
    // turn.
    auto waiting = gate.run<std::optional<QByteArray>>(std::move(fetch));
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await tasks_.run(std::move(waiting));
    } catch (const ChatException&) {
        // The letter tile stays.
        co_return;
    }
    if (!bytes || bytes->isEmpty()) co_return;
    if (!decoder_) decoder_ = std::make_unique<Worker>(QStringLiteral("inline thumbs"));
    const QByteArray encoded = *bytes;
    // Decoding runs on the worker so that painting does not stall. The function holds just the
    // bytes and touches no panel state; its image comes back through the await.
    auto decoding = tasks_.run(decoder_->run([encoded]() -> std::optional<QImage> {
        // The bridge's bytes: refused from their header when too large, and
        // decoded no larger than a cell needs.
        if (pictureBytesFit(encoded, kMaxSmallPictureBytes) != PictureFit::fits) return std::nullopt;
        QBuffer source;
        source.setData(encoded);
        source.open(QIODevice::ReadOnly);
        QImageReader reader(&source);
        const QSize stored = reader.size();
        const int side = kInlineBotMetrics.thumbDecodeSide;
        // The size comes from the header, before decoding. With a side of 200, a picture of 800 by
        // 400 is decoded at 200 by 100. If the format gives no size, it is decoded as stored.
        if (stored.isValid() && std::max(stored.width(), stored.height()) > side)
            reader.setScaledSize(stored.scaled(side, side, Qt::KeepAspectRatio));
        QImage image = reader.read();
        if (image.isNull()) return std::nullopt;
        return image;
    }));
    std::optional<QImage> image = co_await std::move(decoding);
    if (!image) co_return;
    // The slot is looked up again by key instead of holding a reference across the awaits.
    thumbs_[entry.key()].image = std::move(*image);
    update();
}

void InlineResultsPanel::send(const InlineEntry& entry) {
    // One send at a time for the whole panel, whichever result is tapped.
    if (!inFlight_.empty()) return;
    tasks_.spawn(sendEntry(entry));
}

// Keeps its own copy of the entry, because emptying the composer can replace the results during
// the send.
QCoro::Task<void> InlineResultsPanel::sendEntry(InlineEntry entry) {
    // Checked again here, with no suspension before the insert below, so two spawned sends cannot
    // both get past it.
    if (!inFlight_.empty() || !uses_.bots) co_return;
    const QString key = entry.key();
    inFlight_.insert(key);
    // Read before the composer is told to empty, since that drops the reply.
    const std::optional<QString> reply = uses_.replyTarget ? uses_.replyTarget() : std::nullopt;
    // The composer empties first, so the results go while the send runs.
    if (uses_.sent) uses_.sent();
    // The failure is kept rather than handled in the catch, so the key is released first and
    // further taps work again after success and failure alike.
    std::exception_ptr failure;
    try {
        co_await sendOnce(entry, reply);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    inFlight_.erase(key);
    if (!failure) co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const ChatException& e) {
        // These two errors end without a message. Other chat errors are shown, and an exception of
        // another kind leaves the coroutine.
        if (e.error() != ChatError::telegramNoRoute && e.error() != ChatError::inlineGone) showChatError(this, e);
    }
}

QCoro::Task<void> InlineResultsPanel::sendOnce(InlineEntry entry, std::optional<QString> reply) {
    try {
        auto sending = tasks_.run(uses_.bots->telegramInlineSend(uses_.chatId, entry.queryId, entry.result.id, reply));
        co_await std::move(sending);
        co_return;
    } catch (const ChatException& e) {
        // Only a forgotten query goes on to the second attempt; other errors pass to sendEntry().
        // The second attempt stands outside this try, so its error passes on too and there is no
        // third.
        if (e.error() != ChatError::inlineGone) throw;
    }
    // The bridge forgot the query: the same result from a fresh answer, once.
    auto finding = tasks_.run(controller_->again(entry));
    const std::optional<InlineEntry> fresh = co_await std::move(finding);
    // Nothing to send again counts as a quiet end: sendEntry() sees no failure.
    if (!fresh) co_return;
    auto resending = tasks_.run(uses_.bots->telegramInlineSend(uses_.chatId, fresh->queryId, fresh->result.id, reply));
    co_await std::move(resending);
}

void InlineResultsPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const QPointF at = event->position();
    // A rectangle here also means that the controller has a switch row, so reading its parameter
    // below is valid.
    if (const auto row = switchRect(); row && row->contains(at)) {
        if (uses_.openBot) uses_.openBot(controller_->bot().value_or(QString()), controller_->switchRow()->param);
        return;
    }
    // A partly scrolled cell reaches beyond the box, and without this test its hidden part would
    // take taps.
    if (!boxRect().contains(at)) return;
    const auto& entries = controller_->entries();
    for (const auto& [key, box] : cells()) {
        if (!box.contains(at)) continue;
        for (const InlineEntry& e : entries) {
            if (QStringLiteral("inline-result-") + e.key() != key) continue;
            send(e);
            return;
        }
    }
}

void InlineResultsPanel::wheelEvent(QWheelEvent* event) {
    // A standard wheel notch is 120 units, so one notch moves by one list row, in the gallery too.
    // Turning the wheel away from the user gives a positive delta and scrolls back up.
    scrollTo(offset_ - event->angleDelta().y() / 120.0 * kM.listRow);
    event->accept();
}

void InlineResultsPanel::paintThumb(QPainter& p, const InlineEntry& entry, const QRectF& box, double radius) {
    const Theme& theme = Theme::of(this);
    ensureThumb(entry);
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    p.save();
    p.setClipPath(clip);
    if (const QImage* image = thumbOf(entry.key())) {
        // Cropped to fill the cell.
        const QSizeF source = image->size();
        // The larger ratio makes the picture cover the box. For a picture of 200 by 100 in a box
        // of 100 by 100 the ratios are 0.5 and 1; scale 1 shows a part 100 wide, starting 50 from
        // the left.
        const double scale = std::max(box.width() / source.width(), box.height() / source.height());
        const QSizeF shown(box.width() / scale, box.height() / scale);
        const QRectF from((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2, shown.width(),
                          shown.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(box, *image, from);
    } else {
        p.fillRect(box, theme.colors.accentContainer);
        const QString letter = firstCharacters(headlineOf(entry.result)).toUpper();
        // An empty headline leaves the plain coloured tile.
        if (!letter.isEmpty()) {
            QFont font = theme.text.body.font();
            font.setPixelSize(int(kM.letterSize));
            p.setFont(font);
            p.setPen(theme.colors.accent);
            p.drawText(box, Qt::AlignCenter, letter);
        }
    }
    p.restore();
}

void InlineResultsPanel::paintCell(QPainter& p, const InlineEntry& entry, const QRectF& box, bool list,
                                   bool divider) {
    if (!list) {
        paintThumb(p, entry, box, 0);
        return;
    }
    const Theme& theme = Theme::of(this);
    paintThumb(p, entry, QRectF(box.left() + kM.thumbInset, box.top() + kM.thumbInset, kM.thumb, kM.thumb),
               kM.thumbRadius);
    const double left = box.left() + kM.textLeft;
    // A panel narrower than the insets would give a negative width, which is held at 0.
    const double textWidth = std::max(0.0, box.right() - kM.textRight - left);
    QFont title = theme.text.body.font();
    title.setPixelSize(int(kM.titleSize));
    title.setWeight(QFont::Bold);
    const QFontMetricsF titleMetrics(title);
    p.setFont(title);
    p.setPen(theme.colors.text);
    const double titleLine = kM.titleSize * kM.textHeight;
    p.drawText(QRectF(left, box.top() + kM.titleTop, textWidth, titleLine), Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(headlineOf(entry.result).simplified(), Qt::ElideRight, textWidth));
    if (const auto sub = sublineOf(entry.result)) {
        QFont small = theme.text.body.font();
        small.setPixelSize(int(kM.descriptionSize));
        p.setFont(small);
        p.setPen(theme.colors.textSecondary);
        const QFontMetricsF metrics(small);
        const double line = kM.descriptionSize * kM.textHeight;
        // Up to two lines, the last ellipsised.
        QTextLayout layout(*sub, small);
        // The layout is used just to find where the lines break; the text itself is drawn below,
        // so each line can be elided.
        layout.beginLayout();
        QStringList lines;
        int shown = 0;
        while (shown < kM.descriptionLines) {
            QTextLine l = layout.createLine();
            if (!l.isValid()) break;
            l.setLineWidth(textWidth);
            lines.push_back(sub->mid(l.textStart(), l.textLength()));
            ++shown;
            // The last line takes all the remaining text, not just what fits, so that eliding has
            // something to cut. If 90 characters break at 40 and 80, the second line becomes
            // characters 40 to 89 and ends in an ellipsis.
            if (shown == kM.descriptionLines && l.textStart() + l.textLength() < sub->size())
                lines.back() = sub->mid(l.textStart());
        }
        layout.endLayout();
        for (int i = 0; i < int(lines.size()); ++i) {
            const QString text = lines[i].simplified();
            p.drawText(QRectF(left, box.top() + kM.descriptionTop + i * line, textWidth, line),
                       Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, textWidth));
        }
    }
    if (divider) {
        QPen pen(theme.colors.divider);
        pen.setWidthF(kM.divider);
        p.setPen(pen);
        // Half the line's thickness above the edge, so the stroke stays inside this cell and the
        // next one does not paint over it.
        const double y = box.bottom() - kM.divider / 2;
        p.drawLine(QPointF(box.left() + kM.textLeft, y), QPointF(box.right(), y));
    }
}

void InlineResultsPanel::paintEvent(QPaintEvent*) {
    if (!controller_->shows()) return;
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Flat on the desktop; raised, with rounded top corners, on the phone:
    // its shadow lies in the room above the surface.
    const QRectF all = QRectF(rect()).adjusted(0, shadowRoom(), 0, 0);
    if (!theme.desktop) {
        // The shade deepens from the widget's top to one corner radius below the surface's top.
        // The surface is painted over it, leaving it visible above and behind the rounded corners.
        QLinearGradient shade(0, 0, 0, all.top() + kM.cornerRadius);
        QColor edge = theme.metrics.menuShadow;
        shade.setColorAt(0, Qt::transparent);
        shade.setColorAt(1, edge);
        QPainterPath around;
        around.addRoundedRect(QRectF(0, 0, width(), all.top() + 2 * kM.cornerRadius), kM.cornerRadius + kM.shadow,
                              kM.cornerRadius + kM.shadow);
        p.fillPath(around, shade);
    }
    QPainterPath surface;
    if (theme.desktop) {
        surface.addRect(all);
    } else {
        surface = topRoundedPath(all, kM.cornerRadius);
    }
    p.fillPath(surface, theme.colors.inputBar);
    if (theme.desktop) {
        p.setPen(theme.colors.divider);
        p.drawLine(all.topLeft(), all.topRight());
    }
    p.setClipPath(surface);
    if (const auto row = switchRect()) {
        QFont font = theme.text.body.font();
        font.setPixelSize(int(kM.switchSize));
        font.setWeight(QFont::Bold);
        p.setFont(font);
        p.setPen(theme.colors.accentText);
        const QRectF text = row->adjusted(kM.switchSide, 0, -kM.switchSide, 0);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(font).elidedText(controller_->switchRow()->text.simplified(), Qt::ElideRight,
                                                  text.width()));
        // With the switch row alone there is nothing below to divide it from.
        if (!controller_->entries().empty()) {
            p.setPen(theme.colors.divider);
            p.drawLine(QPointF(row->left(), row->bottom() - 0.5), QPointF(row->right(), row->bottom() - 0.5));
        }
    }
    const QRectF box = boxRect();
    if (box.height() <= 0) return;
    // Intersecting keeps the surface's rounded corners in force while also keeping scrolled cells
    // off the switch row.
    p.setClipRect(box, Qt::IntersectClip);
    const bool list = !controller_->gallery();
    const auto& entries = controller_->entries();
    const auto laidOut = cells();
    for (std::size_t i = 0; i < laidOut.size(); ++i) {
        const QRectF& cell = laidOut[i].second;
        // Cells out of view are skipped, which also puts off loading their thumbnails until they
        // are scrolled in.
        if (cell.bottom() < box.top() || cell.top() > box.bottom()) continue;
        // cells() can drop entries past the end, but the cells are laid out in rising entry order,
        // so what it drops is a tail and both lists still agree at i.
        const std::size_t index = std::size_t(cells_[i].entry);
        paintCell(p, entries[index], cell, list, list && index + 1 < entries.size());
    }
}

} // namespace tolm
