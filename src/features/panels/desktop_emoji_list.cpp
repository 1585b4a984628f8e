/*
 * Shows a scrolling grid of emoji with a search row on top and a footer of sections below.
 * DesktopEmojiList turns the catalog, packs, recent emoji and query into rows and items, and
 * EmojiGridView paints these and reports presses, releases, scrolling and width changes through
 * callbacks. The page lays out nothing until the catalog has arrived. Glyphs are kept in one cache
 * shared by the grid, the tone picker and DesktopEmojiWarmUp. Worker threads only render images;
 * the cache itself is read and filled on the UI thread, to which finished batches are posted.
 */
#include "features/panels/desktop_emoji_list.h"

#include "data/composer_memory_controller.h"
#include "data/providers.h"
#include "features/panels/custom_emoji_field.h"
#include "features/panels/desktop_emoji_footer.h"
#include "features/panels/emoji_groups.h"
#include "features/panels/emoji_packs.h"
#include "features/panels/emoji_suggestions_layer.h"
#include "features/stickers/sticker_art.h"
#include "features/panels/tabbed_selector.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/panels_metrics.h"
#include "widgets/theme/theme.h"

#include <QCache>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tolm::panels {

const Provider<std::vector<StickerPack>> desktopEmojiPacksProvider(
    QStringLiteral("desktopEmojiPacksProvider"), [](Ref& ref) { return ref.watch(emojiPacksProvider).packs; });

// The art callback holds a plain pointer to the container, so the container must outlive the
// returned uses.
DesktopEmojiUses desktopEmojiUsesOf(ProviderContainer& container) {
    DesktopEmojiUses uses;
    uses.memory = container.read(composerMemoryProvider);
    ProviderContainer* const c = &container;
    uses.art = [c] { return makeStickerArt(*c); };
    uses.catalog = watched(container, desktopEmojiCatalogProvider);
    uses.groups = watched(container, emojiGroupsProvider);
    uses.packs = watched(container, desktopEmojiPacksProvider);
    return uses;
}

QWidget* desktopEmojiPage(TabbedSelector& selector, QWidget* parent) {
    return new DesktopEmojiList(selector.uses().emoji, &selector, parent);
}

namespace {

// Rounds up: 17 items in 8 columns take 3 rows, and none take 0.
int rowsFor(int count, int columns) { return (count + columns - 1) / columns; }

// The glyph's box in window pixels under the interface scale k.
QSizeF emojiBox(double k) { return QSizeF(kPanelsMetrics.desktopEmoji.boxWidth * k, kPanelsMetrics.desktopEmoji.boxHeight * k); }

// Looked up hundreds of times a frame: the size, ratio and the image's pixel
// size go in as code units, not as formatted numbers. The pixel size tells
// one interface scale's glyphs from another's.
QString emojiKey(const QString& text, double size, qreal dpr, double k) {
    const QSizeF box = emojiBox(k);
    QString key;
    key.reserve(text.size() + 4);
    key.append(text);
    // A size of 28 becomes the unit 224 and a ratio of 1.25 the unit 125, so sizes are told apart
    // by eighths and ratios by hundredths.
    key.append(QChar(char16_t(std::lround(size * 8))));
    key.append(QChar(char16_t(std::lround(dpr * 100))));
    key.append(QChar(char16_t(std::ceil(box.width() * dpr))));
    key.append(QChar(char16_t(std::ceil(box.height() * dpr))));
    return key;
}

// The emoji font, made once per batch on the thread that draws with it: a
// font made anew resolves its family under the font database's one lock,
// which the UI thread takes too for every text it lays out.
QFont emojiFont(double size) {
    QFont font(QString::fromLatin1(kEmojiFamily));
    font.setPixelSize(int(size));
    return font;
}

// An emoji drawn into an image; safe on any thread (an image, not a widget).
QImage renderEmoji(const QString& text, const QFont& font, qreal dpr, double k) {
    const QSizeF box = emojiBox(k);
    // Rounded up, so a fractional ratio does not cut off the last row or column of pixels.
    QImage image(int(std::ceil(box.width() * dpr)), int(std::ceil(box.height() * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is made, so that the drawing below can use the box's own units at any
    // ratio.
    image.setDevicePixelRatio(dpr);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is drawn over
    // it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setFont(font);
    p.drawText(QRectF(QPointF(0, 0), box), Qt::AlignCenter | Qt::TextDontClip | Qt::TextSingleLine, text);
    return image;
}

// A batch of glyphs drawn on a worker thread, keyed as the cache keeps them.
// One font for the batch: making a font takes the font database's lock,
// which the UI thread takes for every text it draws.
using DrawnBatch = std::vector<std::pair<QString, QImage>>;
// Touches neither the cache nor any widget, which is what lets it run on a worker. The shared
// pointer lets the result travel through copyable closures without copying the images.
std::shared_ptr<DrawnBatch> drawBatch(const QStringList& texts, double size, qreal dpr, double k) {
    auto drawn = std::make_shared<DrawnBatch>();
    const QFont font = emojiFont(size);
    for (const QString& text : texts) drawn->emplace_back(emojiKey(text, size, dpr, k), renderEmoji(text, font, dpr, k));
    return drawn;
}

// The drawn emoji, kept up to 48 MB (costs in KB): the colour font is slow to
// draw (about a millisecond a glyph), so a glyph is drawn once, ahead of the
// scroll. 48 MB holds the whole catalog at a ratio of 2 (about 1,900 glyphs
// of 17 KB) with room for chosen tones, so a pass through the list draws
// nothing again.
constexpr int kDrawnEmojiKb = 48 * 1024;

// QCache has no locking, so this is for the UI thread. A pointer from object() holds only until
// the next insert, which may delete that image to make room.
QCache<QString, QImage>& drawnEmoji() {
    static QCache<QString, QImage> drawn(kDrawnEmojiKb);
    return drawn;
}

// The cost of one glyph worked out without drawing it, at 4 bytes a pixel: 40 × 40 pixels make 6
// KB. warm() uses it to see whether the whole content would fit.
int emojiImageKb(qreal dpr, double k) {
    const QSizeF box = emojiBox(k);
    return std::max(1, int(std::ceil(box.width() * dpr) * std::ceil(box.height() * dpr) * 4 / 1024));
}

void keepEmoji(const QString& key, QImage image) {
    // At least 1, since entries that cost 0 would not count towards the limit.
    const int cost = std::max<int>(1, int(image.sizeInBytes() / 1024));
    // The cache owns the new image and deletes it on eviction, or when the key is inserted again.
    drawnEmoji().insert(key, new QImage(std::move(image)), cost);
}

// The threads that draw a first picture's glyphs while the UI thread waits,
// kept rather than made for each picture. (The colour font draws mostly one
// glyph at a time whatever the threads: what makes a first picture fast is
// the warm-up below.)
constexpr int kFirstPictureHelpers = 4;

QThreadPool& firstPictureHelpers() {
    static QThreadPool pool;
    // A static initialiser, so the pool is set up once, on first use. An expiry of -1 keeps idle
    // threads alive.
    static const bool made = [] {
        pool.setMaxThreadCount(kFirstPictureHelpers);
        pool.setExpiryTimeout(-1);
        return true;
    }();
    (void)made;
    return pool;
}

// The glyphs a first picture lacks, drawn on the helpers at once, in rows
// order, and kept.
std::map<QString, QImage> renderAtOnce(const std::vector<std::pair<QPointF, QString>>& cells, double size, qreal dpr,
                                       double k) {
    // The same emoji can stand among the recent ones and in its section; it is drawn once and
    // painted at both places.
    std::vector<QString> texts;
    for (const auto& cell : cells)
        if (std::find(texts.begin(), texts.end(), cell.second) == texts.end()) texts.push_back(cell.second);
    std::vector<QImage> images(texts.size());
    // No more parts than texts, so no helper is started without work.
    const std::size_t parts = std::min<std::size_t>(kFirstPictureHelpers, texts.size());
    auto renderPart = [&](std::size_t part) {
        const QFont font = emojiFont(size);
        // Each part takes every parts-th text: of 10 texts in 4 parts, part 0 draws 0, 4 and 8 and
        // part 1 draws 1, 5 and 9. No two parts write the same image, so no lock is needed.
        for (std::size_t i = part; i < texts.size(); i += parts) images[i] = renderEmoji(texts[i], font, dpr, k);
    };
    QThreadPool& helpers = firstPictureHelpers();
    for (std::size_t part = 0; part < parts; ++part) helpers.start([&renderPart, part] { renderPart(part); });
    // The helpers work on this function's locals by reference, so it must not go on or return
    // before all of them are done.
    helpers.waitForDone();
    std::map<QString, QImage> out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        keepEmoji(emojiKey(texts[i], size, dpr, k), images[i]);
        // The caller paints from these images and not from the cache, where a later insert of this
        // loop may already have pushed out an earlier glyph.
        out.emplace(texts[i], std::move(images[i]));
    }
    return out;
}

// Draws a missing glyph on the spot, on the calling thread. It returns a copy, which shares its
// pixels, so a later eviction cannot take the image away from the caller.
QImage emojiImage(const QString& text, double size, qreal dpr, double k) {
    const QString key = emojiKey(text, size, dpr, k);
    if (const QImage* hit = drawnEmoji().object(key)) return *hit;
    QImage image = renderEmoji(text, emojiFont(size), dpr, k);
    keepEmoji(key, image);
    return image;
}

// An id outside the seven sections gives an empty heading.
QString headingOf(const QString& id, const AppLocalizations& l10n) {
    static const std::pair<const char*, const char*> keys[] = {
        {"smileys", "desktopEmojiSectionSmileys"}, {"animals", "desktopEmojiSectionNature"},   {"food", "desktopEmojiSectionFood"},
        {"activity", "desktopEmojiSectionActivity"}, {"travel", "desktopEmojiSectionTravel"}, {"objects", "desktopEmojiSectionObjects"},
        {"symbols", "desktopEmojiSectionSymbols"}};
    for (const auto& [section, key] : keys)
        if (id == QLatin1String(section)) return l10n.text(key);
    return QString();
}

// The skin-tone picker: a barrier over the window and one row of 42 × 42
// cells above the anchor, kept 4 inside the window (app pixels).
class TonePicker final : public QWidget {
public:
    TonePicker(QWidget* window, QRect anchor, QStringList choices, std::function<void(std::optional<QString>)> done)
        : QWidget(window), choices_(std::move(choices)), done_(std::move(done)), k_(interfaceScaleOf(window)) {
        setObjectName(QStringLiteral("emoji-skin-tones"));
        setGeometry(window->rect());
        const double side = 42 * k_;
        const double edge = 4 * k_;
        const double w = side * double(choices_.size());
        double x = anchor.center().x() - w / 2;
        // The inner max keeps the clamp's bounds in order when the row is wider than the window;
        // the row then starts at the left edge. At scale 1, six choices are 252 wide, so an anchor
        // centred at 100 would start at -26 and is moved to 4.
        x = std::clamp(x, edge, std::max(edge, width() - edge - w));
        double y = anchor.top() - side - edge;
        // Without room above the anchor the row goes below it.
        if (y < edge) y = anchor.bottom() + edge;
        row_ = QRectF(x, y, w, side);
        // Where the choices lie, for tests that click them.
        setProperty("choicesRect", row_);
        show();
        raise();
    }
    QRectF cell(int i) const { return QRectF(row_.left() + row_.height() * i, row_.top(), row_.height(), row_.height()); }
    void close(std::optional<QString> choice) {
        // Taken out of the member before anything else, so the callback no longer depends on the
        // picker while it runs.
        auto done = std::move(done_);
        hide();
        // close() runs inside the picker's own mouse handler, so the widget may go only after that
        // has returned.
        deleteLater();
        if (done) done(std::move(choice));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.metrics.menuShadow);
        const double k = k_;
        painter.drawRoundedRect(row_.translated(0, 2 * k).adjusted(-2 * k, -2 * k, 2 * k, 2 * k), 10 * k, 10 * k);
        painter.setBrush(theme.colors.panelBackground);
        painter.drawRoundedRect(row_, 8 * k, 8 * k);
        const QSizeF box = emojiBox(k);
        for (int i = 0; i < choices_.size(); ++i)
            painter.drawImage(cell(i).center() - QPointF(box.width() / 2, box.height() / 2),
                              emojiImage(choices_[i], 28 * k, devicePixelRatioF(), k));
    }
    void mousePressEvent(QMouseEvent* event) override {
        for (int i = 0; i < choices_.size(); ++i) {
            if (cell(i).contains(event->position())) {
                close(choices_[i]);
                return;
            }
        }
        // A press beside the choices closes the picker without one.
        close(std::nullopt);
    }

private:
    QStringList choices_;
    std::function<void(std::optional<QString>)> done_;
    double k_;
    QRectF row_;
};

} // namespace

// ---- the grid

EmojiGridView::EmojiGridView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("emoji-grid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The wheel and the footer move the grid; a bar would change the columns as it comes and goes.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click on the grid leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(35);
    // Two threads draw ahead of the scroll; the pool waits for them when the grid goes.
    pool_.setMaxThreadCount(2);
    // They take only time the UI thread leaves: on a busy or one-core machine
    // a worker drawing ahead must not delay the frame being painted.
    pool_.setThreadPriority(QThread::IdlePriority);
}

EmojiGridView::~EmojiGridView() {
    // Glyphs queued ahead are dropped; only those being drawn are waited for.
    pool_.clear();
    pool_.waitForDone();
}

// Takes a whole new layout. The lines must be in rising y order, since painting and hit-testing
// search them by halves, and an item has to lie on one of the cell lines, since itemRect() follows
// lineOf_ without testing for -1.
void EmojiGridView::setContent(std::vector<EmojiGridLine> lines, std::vector<EmojiResult> items, double height,
                               const DesktopEmojiGrid& grid, std::map<QString, QString> tones) {
    lines_ = std::move(lines);
    items_ = std::move(items);
    height_ = height;
    grid_ = grid;
    tones_ = std::move(tones);
    lineOf_.assign(items_.size(), -1);
    for (std::size_t l = 0; l < lines_.size(); ++l)
        for (int i = 0; i < lines_[l].count; ++i) lineOf_[std::size_t(lines_[l].first + i)] = int(l);
    // These are indexes into the old items and could now point at another emoji or past the end.
    hovered_.reset();
    pressed_.reset();
    // Makes the next paint a first picture again, which draws its missing glyphs itself and leaves
    // no blanks.
    painted_.clear();
    warmed_.clear();
    // The old rows' queue goes; the next paint asks for the new rows.
    pool_.clear();
    // Batches dropped from the queue never report back, so their keys would otherwise count as
    // being drawn for good and those glyphs would stay blank. A batch still running does no harm
    // when it reports: removing an absent key changes nothing.
    drawing_.clear();
    updateBar();
    viewport()->update();
}

// The layout stays, since only the glyph in a cell changes. painted_ is kept as well, so glyphs in
// a new tone come from the workers, and clearing warmed_ queues the rest ahead again.
void EmojiGridView::setTones(std::map<QString, QString> tones) {
    tones_ = std::move(tones);
    warmed_.clear();
    viewport()->update();
}

double EmojiGridView::offset() const { return verticalScrollBar()->value(); }

// The scroll bar holds whole numbers and keeps the value in its range, so offset() can differ
// slightly from what was asked for.
void EmojiGridView::jumpTo(double offset) { verticalScrollBar()->setValue(int(std::round(offset))); }

void EmojiGridView::updateBar() {
    verticalScrollBar()->setPageStep(viewport()->height());
    // Rounded up so the last fraction of a pixel can be reached: a height of 1000.2 in a viewport
    // of 400 scrolls as far as 601. Content that fits gives a range of 0.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(height_)) - viewport()->height()));
    // Needed even when the offset stays the same, as the header's width follows the viewport.
    placeHeader();
}

void EmojiGridView::placeHeader() {
    // The search row is a widget in the viewport and not a painted line, so it is moved by hand to
    // scroll along with the rows.
    if (header) header->setGeometry(0, -int(offset()), viewport()->width(), grid_.search);
}

void EmojiGridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateBar();
    // Only the width decides the columns, so a change of height alone does not call for new lines.
    // The width is noted before the callback, so a resize arriving during it with the same width
    // stops here.
    if (viewport()->width() != laidWidth_) {
        laidWidth_ = viewport()->width();
        if (onWidth) onWidth();
    }
}

void EmojiGridView::scrollContentsBy(int, int) {
    placeHeader();
    // Another cell is under the pointer now; the next mouse move finds out which.
    hovered_.reset();
    viewport()->update();
    if (onScroll) onScroll();
}

// In viewport coordinates at the present scroll, so a rectangle kept across a scroll is out of
// date. An index out of range gives an empty one.
QRectF EmojiGridView::itemRect(int index) const {
    if (index < 0 || index >= int(items_.size())) return {};
    const EmojiGridLine& line = lines_[std::size_t(lineOf_[std::size_t(index)])];
    const int column = index - line.first;
    return QRectF(grid_.left + column * grid_.cell, line.y - offset(), grid_.cell, grid_.row());
}

QString EmojiGridView::itemKey(int index) const {
    if (index < 0 || index >= int(items_.size())) return {};
    const EmojiGridLine& line = lines_[std::size_t(lineOf_[std::size_t(index)])];
    const EmojiResult& item = items_[std::size_t(index)];
    // The line's prefix tells the copies of an emoji apart, such as the one among the recent and
    // the one in its section.
    if (item.entry) return line.prefix + QLatin1Char('-') + item.entry->emoji;
    return line.prefix + QStringLiteral("-custom-") + item.custom->pack + QLatin1Char('-') + item.custom->id;
}

std::optional<int> EmojiGridView::itemAt(QPointF point) const {
    const double y = point.y() + offset();
    // Finds the first line that starts below the point; the one before it is the only line that
    // can hold it. The height test then rules out a point in the empty space after that line.
    const auto line = std::upper_bound(lines_.begin(), lines_.end(), y,
                                       [](double v, const EmojiGridLine& l) { return v < l.y; });
    if (line == lines_.begin()) return std::nullopt;
    const EmojiGridLine& hit = *std::prev(line);
    if (hit.kind != EmojiGridLine::Kind::cells || y >= hit.y + hit.height) return std::nullopt;
    // Floored, not cut: with the grid starting at 10 and cells of 40, x = 5 gives column -1 and no
    // hit, where a plain cast would give column 0.
    const int column = int(std::floor((point.x() - grid_.left) / grid_.cell));
    if (column < 0 || column >= hit.count) return std::nullopt;
    return hit.first + column;
}

// The text that is drawn and inserted: the chosen tone when there is one, else the plain emoji.
// Cache keys are made from it, so code that draws ahead has to use the same text.
QString EmojiGridView::shownText(int index) const {
    const EmojiResult& item = items_[std::size_t(index)];
    if (!item.entry) return item.custom->emoji.alt;
    const auto tone = tones_.find(item.entry->emoji);
    return tone == tones_.end() ? item.entry->emoji : tone->second;
}

// Paints the rows that touch the area. A glyph comes from the cache, or is drawn at once for a
// first picture, or is left blank and requested from the workers, whose finished batch repaints
// the viewport.
void EmojiGridView::paintRows(QPainter& painter, const QRect& area) {
    const Theme& theme = Theme::of(this);
    const double top = offset() + area.top();
    // QRect::bottom() is the last row of pixels inside the area, so its lower edge lies 1 further
    // down.
    const double bottom = offset() + area.bottom() + 1;
    // The glyphs are drawn at the ratio of what is painted on.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : viewport()->devicePixelRatioF();
    const double emojiSize = theme.text.composerEmoji.size.value_or(28);
    const double k = interfaceScaleOf(this);
    const QSizeF boxSize = emojiBox(k);
    // The first picture of new rows draws every glyph itself. While
    // scrolling, a glyph not drawn yet (one takes a millisecond, and many
    // more on a busy machine) comes from the workers a frame later.
    QStringList missing;
    std::vector<std::pair<QPointF, QString>> unready;  // of a first picture
    // A new scale draws new glyphs, as a new ratio does.
    const int ratio = int(std::lround(dpr * k * 100));
    // Kept per ratio, so moving to a screen with another ratio draws its first picture in full as
    // well.
    const bool firstPicture = !painted_.contains(ratio);
    auto first = std::upper_bound(lines_.begin(), lines_.end(), top,
                                  [](double v, const EmojiGridLine& l) { return v < l.y; });
    // One line back, as the line that starts above the area may still reach into it.
    if (first != lines_.begin()) --first;
    for (auto it = first; it != lines_.end() && it->y < bottom; ++it) {
        const EmojiGridLine& line = *it;
        const double y = line.y - offset();
        if (line.kind == EmojiGridLine::Kind::heading) {
            painter.setFont(theme.text.composerSection.font());
            painter.setPen(theme.colors.panelSectionText);
            painter.drawText(QRectF(12 * k, y + 10 * k, viewport()->width() - 24 * k, line.height - 10 * k),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line.text);
            continue;
        }
        if (line.kind == EmojiGridLine::Kind::message) {
            painter.setFont(theme.text.composerSection.font());
            painter.setPen(theme.colors.panelSectionText);
            painter.drawText(QRectF(0, y, viewport()->width(), line.height), Qt::AlignHCenter | Qt::AlignTop,
                             line.text);
            continue;
        }
        for (int i = 0; i < line.count; ++i) {
            const int index = line.first + i;
            const QRectF cell(grid_.left + i * grid_.cell, y, grid_.cell, grid_.row());
            const QRectF box(cell.center() - QPointF(boxSize.width() / 2, boxSize.height() / 2), boxSize);
            if (hovered_ == index) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(theme.colors.rowHover);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.drawRoundedRect(box, 8 * k, 8 * k);
            }
            const EmojiResult& item = items_[std::size_t(index)];
            // Without a painter for pictures a custom emoji goes on below and is drawn as its alt
            // text, like any other glyph.
            if (!item.entry && item.custom && paintCustom) {
                paintCustom(painter, *item.custom, box);
                continue;
            }
            const QString text = shownText(index);
            // The image is painted before anything is inserted into the cache, so the pointer is
            // still good here.
            if (const QImage* hit = drawnEmoji().object(emojiKey(text, emojiSize, dpr, k)))
                painter.drawImage(box.topLeft(), *hit);
            else if (firstPicture)
                unready.emplace_back(box.topLeft(), text);
            else
                missing.append(text);
        }
    }
    if (!unready.empty()) {
        const std::map<QString, QImage> drawn = renderAtOnce(unready, emojiSize, dpr, k);
        for (const auto& [at, text] : unready) painter.drawImage(at, drawn.at(text));
    }
    // Noted only after the missing glyphs are drawn, so from the next paint on the workers supply
    // what the cache lacks.
    painted_.insert(ratio);
    pending_ = int(missing.size());
    // The blanks in view are queued before the rows around them, which prefetch() adds at the same
    // priority.
    if (!missing.isEmpty()) draw(missing, emojiSize, dpr, k, kNearPriority);
    prefetch(top, bottom, emojiSize, dpr, k);
}

// Queues one batch on the grid's pool. Glyphs already cached or under way are left out, so a paint
// can ask for the same text many times, and a text listed twice is drawn once.
void EmojiGridView::draw(const QStringList& texts, double size, qreal dpr, double k, int priority) {
    QStringList batch;
    for (const QString& text : texts) {
        const QString key = emojiKey(text, size, dpr, k);
        if (drawing_.contains(key) || drawnEmoji().contains(key)) continue;
        drawing_.insert(key);
        batch.append(text);
    }
    if (batch.isEmpty()) return;
    // The worker only carries this pointer along; it is tested and used on the UI thread.
    QPointer<EmojiGridView> self(this);
    pool_.start(QRunnable::create([self, texts = batch, size, dpr, k] {
        // Works on copies of its arguments alone, so the grid may change its content meanwhile.
        auto drawn = drawBatch(texts, size, dpr, k);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, drawn] {
                // The images are kept even when the grid is gone, since the cache is shared. One
                // that was drawn by someone else in the meantime is left in place, and its key is
                // still freed.
                for (auto& [key, image] : *drawn) {
                    if (!drawnEmoji().contains(key)) keepEmoji(key, std::move(image));
                    if (self) self->drawing_.remove(key);
                }
                if (self) self->viewport()->update();
            },
            Qt::QueuedConnection);
    }), priority);
}

void EmojiGridView::prefetch(double top, double bottom, double size, qreal dpr, double k) {
    // The rows of two screens ahead of the scroll and one behind it, nearest
    // first, in small batches so the nearest are ready first.
    const double span = std::max(1.0, bottom - top);
    // The direction comes from the last paint, and an unchanged offset counts as down. With a view
    // of 400 scrolled from 800 to 1000, the rows from 600 to 2200 are looked at.
    const bool up = top < lastTop_;
    lastTop_ = top;
    const double below = up ? span : 2 * span;
    const double above = up ? 2 * span : span;
    std::vector<const EmojiGridLine*> near;
    // The rows are in y order: only those near the view are looked at.
    auto from = std::upper_bound(lines_.begin(), lines_.end(), top - above,
                                 [](double v, const EmojiGridLine& l) { return v < l.y; });
    if (from != lines_.begin()) --from;
    for (auto it = from; it != lines_.end() && it->y <= bottom + below; ++it) {
        const EmojiGridLine& line = *it;
        if (line.kind != EmojiGridLine::Kind::cells) continue;
        if (line.y + line.height < top - above) continue;
        // Rows in view are the business of the paint that has just run.
        if (line.y + line.height >= top && line.y <= bottom) continue;
        near.push_back(&line);
    }
    std::stable_sort(near.begin(), near.end(), [&](const EmojiGridLine* a, const EmojiGridLine* b) {
        auto distance = [&](const EmojiGridLine* l) {
            const double ahead = l->y > bottom ? l->y - bottom : top - l->y;
            // Rows behind the scroll count double: one 100 ahead comes before one 60 behind, which
            // counts as 120.
            return (l->y > bottom) == !up ? ahead : ahead * 2;
        };
        return distance(a) < distance(b);
    });
    QStringList batch;
    // Texts in the unfinished batch are not in drawing_ yet, so repeats are caught here.
    QSet<QString> taken;
    auto launch = [&](int priority) {
        draw(batch, size, dpr, k, priority);
        batch.clear();
    };
    auto add = [&](const EmojiGridLine& line) {
        for (int i = 0; i < line.count; ++i) {
            const QString text = shownText(line.first + i);
            const QString key = emojiKey(text, size, dpr, k);
            if (drawing_.contains(key) || drawnEmoji().contains(key) || taken.contains(key)) continue;
            taken.insert(key);
            batch.append(text);
        }
    };
    for (const EmojiGridLine* line : near) {
        add(*line);
        // Tested after a whole row, so a batch can hold more than 9 glyphs.
        if (batch.size() >= 9) launch(kNearPriority);
    }
    // Sends what is left over; draw() ignores an empty batch.
    launch(kNearPriority);
    warm(top, bottom, size, dpr, k);
}

void EmojiGridView::warm(double top, double bottom, double size, qreal dpr, double k) {
    // Once per content and ratio: the rest of the rows, nearest first, queued
    // behind every nearer batch, so a jump far down finds its glyphs drawn.
    // Only when they fit the cache with room to spare: else they would push
    // out the ones in view.
    // Per ratio: two ratios painted in turn (two screens) must not each
    // queue the whole catalog again every frame.
    const int ratio = int(std::lround(dpr * k * 100));
    if (warmed_.contains(ratio)) return;
    // Marked before the size test, so content that is too large is not measured again at every
    // paint.
    warmed_.insert(ratio);
    // Three quarters of the cache are 36,864 KB: at 17 KB a glyph, 2,168 items are drawn ahead and
    // one more stops it. The product is taken in 64 bits so that it cannot overflow.
    if (qint64(items_.size()) * emojiImageKb(dpr, k) > kDrawnEmojiKb * 3 / 4) return;
    std::vector<const EmojiGridLine*> rest;
    for (const EmojiGridLine& line : lines_)
        if (line.kind == EmojiGridLine::Kind::cells) rest.push_back(&line);
    auto distance = [&](const EmojiGridLine* l) {
        // A row above is measured from its lower edge and one below from its upper edge; rows in
        // view count as 0 and come first.
        return l->y > bottom ? l->y - bottom : l->y + l->height < top ? top - l->y - l->height : 0.0;
    };
    std::stable_sort(rest.begin(), rest.end(),
                     [&](const EmojiGridLine* a, const EmojiGridLine* b) { return distance(a) < distance(b); });
    QStringList batch;
    QSet<QString> taken;
    for (const EmojiGridLine* line : rest) {
        for (int i = 0; i < line->count; ++i) {
            const QString text = shownText(line->first + i);
            const QString key = emojiKey(text, size, dpr, k);
            if (drawing_.contains(key) || drawnEmoji().contains(key) || taken.contains(key)) continue;
            taken.insert(key);
            batch.append(text);
        }
        // Larger batches than for the near rows, as nothing on screen waits for them.
        if (batch.size() >= 36) {
            draw(batch, size, dpr, k, kWarmPriority);
            batch.clear();
        }
    }
    draw(batch, size, dpr, k, kWarmPriority);
}

void EmojiGridView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    // The viewport does not fill its own background, so it is done here, under the rows.
    painter.fillRect(event->rect(), Theme::of(this).colors.panelBackground);
    paintRows(painter, event->rect());
}

// Turns mouse events into item indexes. A left press remembers its item, and the release reports
// that item only if the pointer is still on it; otherwise the press is cancelled. Other events
// also go to the base class.
bool EmojiGridView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove: {
        const std::optional<int> at = itemAt(static_cast<QMouseEvent*>(event)->position());
        // Moving within one cell needs no repaint.
        if (at != hovered_) {
            hovered_ = at;
            viewport()->setCursor(at ? Qt::PointingHandCursor : Qt::ArrowCursor);
            viewport()->update();
        }
        break;
    }
    case QEvent::Leave:
        hovered_.reset();
        viewport()->update();
        break;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        pressed_ = itemAt(mouse->position());
        if (pressed_ && onPress) onPress(*pressed_);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !pressed_) break;
        const int index = *pressed_;
        // Cleared before the callbacks, which may give the grid new content.
        pressed_.reset();
        if (itemAt(mouse->position()) == index) {
            if (onRelease) onRelease(index);
        } else if (onCancel) {
            onCancel();
        }
        return true;
    }
    default: break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ---- drawn ahead of the first opening

DesktopEmojiWarmUp::DesktopEmojiWarmUp(DesktopEmojiUses uses, qreal dpr, double size, double scale)
    : uses_(std::move(uses)), dpr_(dpr), size_(size), scale_(scale) {
    // One thread, so the batches are drawn in the order they are queued, with the recent emoji
    // first.
    pool_.setMaxThreadCount(1);
    // Only time the rest of the app leaves: it runs right after start.
    pool_.setThreadPriority(QThread::IdlePriority);
    catalogWatch_ = uses_.catalog.follow([this](const AsyncValue<EmojiCatalog>& value) {
        // A non-empty queue means the work has been handed out, so a later catalog does not start
        // it again.
        if (!value.hasData() || !value.value() || !queued_.isEmpty()) return;
        start(*value.value());
    });
}

DesktopEmojiWarmUp::~DesktopEmojiWarmUp() {
    // Cancelled first, so that no catalog can start new batches while the pool is being emptied.
    catalogWatch_.cancel();
    pool_.clear();
    pool_.waitForDone();
}

// Queues the first kGlyphs distinct glyphs. Size, ratio and scale must equal those the grid paints
// with: they are part of the key, so glyphs drawn for other values would not be found there.
void DesktopEmojiWarmUp::start(const EmojiCatalog& catalog) {
    // The list's order: the recent emoji as shown (with their tones), then
    // the sections.
    QStringList texts;
    QSet<QString> seen;
    auto add = [&](const QString& text) {
        if (texts.size() >= kGlyphs || seen.contains(text)) return;
        seen.insert(text);
        texts.append(text);
    };
    std::map<QString, QString> tones;
    if (const auto memory = uses_.memory) {
        tones = memory->memory().skinTones;
        for (const RecentEmoji& r : memory->memory().recentAll()) {
            if (!r.emoji) continue;
            // The same rule as shownText(), so that the keys match those of the grid.
            const auto tone = tones.find(*r.emoji);
            add(tone == tones.end() ? *r.emoji : tone->second);
        }
    }
    for (const EmojiCategory& section : desktopEmojiSections(catalog.categories))
        for (const EmojiEntry& e : section.entries) {
            const auto tone = tones.find(e.emoji);
            add(tone == tones.end() ? e.emoji : tone->second);
        }
    queued_ = texts;
    QStringList batch;
    const double size = size_;
    const qreal dpr = dpr_;
    const double k = scale_;
    auto launch = [&] {
        if (batch.isEmpty()) return;
        // Captures values and not the object, so a posted result does not need the warm-up to be
        // alive.
        pool_.start(QRunnable::create([texts = batch, size, dpr, k] {
            auto drawn = drawBatch(texts, size, dpr, k);
            // Into the cache on the UI thread, whoever asks for them then.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [drawn] {
                    for (auto& [key, image] : *drawn)
                        if (!drawnEmoji().contains(key)) keepEmoji(key, std::move(image));
                },
                Qt::QueuedConnection);
        }));
        batch.clear();
    };
    for (const QString& text : texts) {
        if (drawnEmoji().contains(emojiKey(text, size, dpr, k))) continue;
        batch.append(text);
        if (batch.size() >= 10) launch();
    }
    launch();
}

// ---- the page

DesktopEmojiList::DesktopEmojiList(DesktopEmojiUses uses, TabbedSelector* selector, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), selector_(selector) {
    setObjectName(QStringLiteral("desktop-emoji-list"));
    // Another chat may take other custom emoji: the packs shown follow it.
    if (selector_) connect(selector_, &TabbedSelector::targetChanged, this, [this] { rebuild(); });
    memory_ = uses_.memory;
    // The recent row stays as it was when the page was made.
    if (memory_) {
        recent_ = memory_->memory().recentAll();
        tones_ = memory_->memory().skinTones;
        memoryWatch_ = memory_->changes().listen(
            [this](const ComposerMemory& memory) {
                // Other changes, such as an emoji just used, do not touch the page; only the tones
                // in the cells follow.
                if (memory.skinTones == tones_) return;
                tones_ = memory.skinTones;
                if (grid_) grid_->setTones(tones_);
            },
            [](std::exception_ptr) {});
    }
    grid_ = new EmojiGridView(this);
    field_ = new QLineEdit;
    search_ = new EmojiSearchRow(field_, AppLocalizations::of(this).text("emojiSearchHint"),
                                 [this](const EmojiQuery& q) { setQuery(q); }, grid_->viewport());
    grid_->header = search_;
    footer_ = new DesktopEmojiFooter([this](const QString& id) { showSection(id); }, this);
    grid_->onPress = [this](int index) { press(index); };
    grid_->onRelease = [this](int index) { release(index); };
    // Letting go away from the pressed cell stops the wait for the tones and chooses nothing.
    grid_->onCancel = [this] {
        hold_.reset();
        offered_ = false;
    };
    grid_->onScroll = [this] { followScroll(); };
    grid_->onWidth = [this] { rebuild(); };
    // Custom emoji draw as their still pictures, fetched from the home server's media;
    // without the art their alt texts stand. Held by the painter alone; no Qt
    // parent deletes it too.
    if (std::shared_ptr<StickerArt> art = uses_.art ? uses_.art() : nullptr) {
        connect(art.get(), &StickerArt::changed, grid_->viewport(), qOverload<>(&QWidget::update));
        QPointer<QWidget> self(this);
        grid_->paintCustom = [art, self](QPainter& p, const RecentCustomEmoji& emoji, const QRectF& box) {
            if (!self) return;
            // A square 3 app pixels smaller on every side than the box's shorter edge allows, so
            // pictures do not touch the edge of the hover background.
            const double side = std::min(box.width(), box.height()) - 6 * interfaceScaleOf(self.data());
            const QRectF picture(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
            paintCustomEmojiStill(p, art.get(), emoji, picture, Theme::of(self.data()));
        };
        connect(art.get(), &StickerArt::changed, search_, qOverload<>(&QWidget::update));
        connect(art.get(), &StickerArt::changed, footer_, qOverload<>(&QWidget::update));
        footer_->paintPack = [art, self](QPainter& p, const RecentCustomEmoji& emoji, const QRectF& box) {
            if (!self) return false;
            const Sticker still = customEmojiStill(emoji);
            using Shown = StickerArt::Shown;
            // The first paint starts the load and draws nothing yet.
            if (art->shown(still) == Shown::empty) art->paint(p, still, box, Theme::of(self.data()));
            // Asked again after the paint above, which can change the state. Until there is a
            // picture, false makes the footer draw the alt text.
            const Shown shown = art->shown(still);
            if (shown != Shown::picture && shown != Shown::animation) return false;
            paintCustomEmojiStill(p, art.get(), emoji, box, Theme::of(self.data()));
            return true;
        };
        search_->paintIcon = [art, self](QPainter& p, const EmojiGroup& group, const QRectF& box, const QColor& tint) {
            if (!self || !group.icon) return;
            Sticker icon;
            icon.id = group.iconId;
            icon.mxc = *group.icon;
            // Takes the first emoticon, so a group with an icon must have at least one.
            icon.emoji = group.emoticons.front();
            art->paint(p, icon, box, Theme::of(self.data()), tint);
        };
    }
    // Telegram's emoji groups, only for the search row's strip.
    groupsWatch_ = uses_.groups.follow([this](const AsyncValue<std::vector<EmojiGroup>>& value) {
        // None while failed; a reload keeps the groups it had.
        search_->setGroups(value.hasError() ? std::vector<EmojiGroup>()
                                            : value.value().value_or(std::vector<EmojiGroup>()));
    });
    // The packs load after the page may have opened: followed, not read once.
    if (selector_ && selector_->target().customEmojiUse != CustomEmojiUse::none)
        packsWatch_ = uses_.packs.follow([this](const std::vector<StickerPack>& packs) {
            // Equal packs keep the present layout and with it the glyphs already queued; a rebuild
            // would drop that queue.
            if (packs == packs_) return;
            packs_ = packs;
            rebuild();
        });
    // Hidden until the catalog comes, since there are no rows to show before that.
    for (QWidget* w : {static_cast<QWidget*>(grid_), static_cast<QWidget*>(footer_)}) w->hide();
    // Followed last: the callback lays out the whole page, so the grid, the footer and the watch
    // on the packs have to be in place before it can run.
    catalogWatch_ = uses_.catalog.follow([this](const AsyncValue<EmojiCatalog>& value) {
        if (value.hasData() && value.value()) catalogChanged(*value.value());
    });
}

DesktopEmojiList::~DesktopEmojiList() {
    // The picker is a child of the window and not of this page, so it would stay on screen.
    // Deleting it directly does not run its callback.
    if (picker_) delete picker_.data();
}

// Stricter than the test in rebuild(): custom emoji are shown for any use but none, and can be
// chosen only when the use is all.
bool DesktopEmojiList::customAllowed() const {
    return selector_ && selector_->target().customEmojiUse == CustomEmojiUse::all;
}

void DesktopEmojiList::catalogChanged(const EmojiCatalog& catalog) {
    // Derived once per catalog: the same catalog object shares its data.
    static std::weak_ptr<const DesktopEmojiData> cached;
    static const void* cachedOf = nullptr;
    // The address of the shared list data identifies the catalog without comparing its content.
    const void* identity = catalog.categories.constData();
    std::shared_ptr<const DesktopEmojiData> derived = cached.lock();
    // The weak pointer lets the derived data go with the last page that uses it; the next page
    // then derives it again.
    if (!derived || cachedOf != identity) {
        derived = DesktopEmojiData::of(catalog);
        cached = derived;
        cachedOf = identity;
    }
    data_ = std::move(derived);
    grid_->show();
    footer_->show();
    relayout();
}

std::optional<double> DesktopEmojiList::sectionOffset(const QString& id) const {
    for (const auto& [section, offset] : offsets_)
        if (section == id) return offset;
    return std::nullopt;
}

void DesktopEmojiList::resizeEvent(QResizeEvent*) { relayout(); }

void DesktopEmojiList::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A new interface scale comes as a restyle: cells, headings and the
    // footer take its sizes at once.
    if (event->type() == QEvent::StyleChange) relayout();
}

void DesktopEmojiList::paintEvent(QPaintEvent*) {
    if (!data_) return;
    QPainter painter(this);
    // Fills the 1 pixel that relayout() leaves between grid and footer: with a height of 400 and a
    // footer of 40, the grid covers the rows 0 to 358, the line is row 359 and the footer starts
    // at 360.
    painter.fillRect(QRectF(0, height() - scaledPixels(this, kPanelsMetrics.desktopEmoji.footerHeight) - 1, width(), 1),
                     Theme::of(this).colors.divider);
}

void DesktopEmojiList::relayout() {
    if (!data_) return;
    const int footerHeight = scaledPixels(this, kPanelsMetrics.desktopEmoji.footerHeight);
    const int footerTop = height() - footerHeight;
    grid_->setGeometry(0, 0, width(), std::max(0, footerTop - 1));
    footer_->setGeometry(0, footerTop, width(), footerHeight);
    // Called even when the width is the same, as the empty space after the last section depends on
    // the height.
    rebuild();
}

// Builds the rows from scratch for the present width, packs, query and scale, then hands them to
// the grid and the footer. y runs through the whole build and grows with each line, which gives
// the rising order the grid searches by.
void DesktopEmojiList::rebuild() {
    if (!data_) return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    const double k = interfaceScaleOf(this);
    const DesktopEmojiGrid grid = desktopEmojiGrid(grid_->viewport()->width(), k);
    grid_->verticalScrollBar()->setSingleStep(grid.row());
    const bool withCustom = selector_ && selector_->target().customEmojiUse != CustomEmojiUse::none;
    // Kept as a member so that the footer gets the same packs when the scroll or a click sets its
    // state later.
    shownPacks_ = withCustom ? packs_ : std::vector<StickerPack>();
    const std::vector<StickerPack>& packs = shownPacks_;
    std::vector<EmojiGridLine> lines;
    std::vector<EmojiResult> items;
    // The rows start below the search row, which scrolls along with them.
    double y = grid.search;
    // Cuts a section into lines of cells: 20 items in 8 columns become lines of 8, 8 and 4 whose
    // first indexes are 0, 8 and 16 from the section's start. An empty section adds no line and no
    // height.
    auto addGrid = [&](const QString& prefix, std::vector<EmojiResult> section) {
        for (std::size_t i = 0; i < section.size(); i += std::size_t(grid.columns)) {
            EmojiGridLine line;
            line.kind = EmojiGridLine::Kind::cells;
            line.y = y;
            line.height = grid.row();
            line.prefix = prefix;
            line.first = int(items.size());
            line.count = int(std::min<std::size_t>(std::size_t(grid.columns), section.size() - i));
            for (int c = 0; c < line.count; ++c) items.push_back(section[i + std::size_t(c)]);
            lines.push_back(line);
            y += grid.row();
        }
    };
    auto heading = [&](const QString& text) {
        // Headings hold no items; with a count of 0 they are skipped when lineOf_ is filled.
        lines.push_back(EmojiGridLine{EmojiGridLine::Kind::heading, y, double(grid.heading), text, {}, 0, 0});
        y += grid.heading;
    };
    const double visible = std::max(0.0, double(height()) - 37 * k);
    double last = 0;
    if (query_.isEmpty()) {
        std::vector<EmojiResult> recent;
        for (const RecentEmoji& r : recent_) {
            if (r.emoji) {
                QString plain = *r.emoji;
                plain.remove(QChar(0xFE0F));
                const auto hit = data_->byEmoji.constFind(*r.emoji);
                const auto alt = data_->byEmoji.constFind(plain);
                // Looks for the exact text first, then for it without the variation selector
                // U+FE0F, as the catalog may hold either form. An emoji it does not know gets a
                // bare entry and so stays in the row.
                EmojiEntry entry = hit != data_->byEmoji.constEnd()   ? *hit
                                   : alt != data_->byEmoji.constEnd() ? *alt
                                                                      : EmojiEntry{*r.emoji, {}};
                recent.push_back(EmojiResult{entry, std::nullopt});
            } else if (r.custom && withCustom) {
                // Recent custom emoji appear only where packs do.
                recent.push_back(EmojiResult{std::nullopt, *r.custom});
            }
        }
        // Counted before the vector is moved into the grid.
        const int recentCount = int(recent.size());
        addGrid(QStringLiteral("recent"), std::move(recent));
        std::vector<EmojiSectionCount> counts;
        for (const EmojiCategory& section : data_->sections) {
            heading(headingOf(section.id, l10n));
            std::vector<EmojiResult> cells;
            cells.reserve(std::size_t(section.entries.size()));
            for (const EmojiEntry& e : section.entries) cells.push_back(EmojiResult{e, std::nullopt});
            addGrid(QStringLiteral("emoji"), std::move(cells));
            counts.push_back({section.id, int(section.entries.size())});
            // The height of the section just added, heading included. After the loops it is that
            // of the last one, which the space at the end is measured against.
            last = rowsFor(int(section.entries.size()), grid.columns) * grid.row() + grid.heading;
        }
        for (const StickerPack& pack : packs) {
            heading(pack.title.isEmpty() ? pack.name : pack.title);
            std::vector<EmojiResult> cells;
            for (const Sticker& s : pack.stickers) cells.push_back(EmojiResult{std::nullopt, customEmojiOf(s)});
            addGrid(QStringLiteral("pack"), std::move(cells));
            counts.push_back({footerPackId(pack), int(pack.stickers.size())});
            last = rowsFor(int(pack.stickers.size()), grid.columns) * grid.row() + grid.heading;
        }
        // Worked out from the counts and not from the lines, so sections have to be counted in the
        // order, and with the sizes, in which their cells were added.
        offsets_ = desktopEmojiOffsets(recentCount, counts, grid);
        // Space at the end, so a short last section can still scroll up to the top. At scale 1 and
        // a height of 400, visible is 363: a last section of 200 gets 156 + 7 = 163, and one of
        // 500 gets just 7.
        y += std::max(0.0, visible - 7 * k - last) + 7 * k;
    } else {
        std::vector<EmojiResult> found = desktopEmojiSearch(*data_, withCustom, packs, query_.words, recent_);
        // A message line takes the place of the cells; it has no items, so clicks on it hit
        // nothing.
        if (found.empty()) {
            lines.push_back(
                EmojiGridLine{EmojiGridLine::Kind::message, y + 24 * k, 40 * k, l10n.text("emojiNotFound"), {}, 0, 0});
            y += (24 + 40) * k;
        } else {
            const int rows = rowsFor(int(found.size()), grid.columns);
            addGrid(QStringLiteral("found"), std::move(found));
            y += std::max(0.0, visible - 7 * k - rows * grid.row()) + 7 * k;
        }
    }
    grid_->setContent(std::move(lines), std::move(items), y, grid, tones_);
    // A search has no current section, which takes the highlight off the footer.
    footer_->setState(query_.isEmpty() ? std::optional(section_) : std::nullopt, packs);
}

void DesktopEmojiList::followScroll() {
    if (!query_.isEmpty() || offsets_.empty()) return;
    // One pixel of tolerance: a section at 500.4 is jumped to at 500, and without it the section
    // before would still count as current.
    const double at = grid_->offset() + 1;
    QString current = offsets_.front().first;
    // The offsets rise, so the last one not beyond the scroll position wins.
    for (const auto& [id, offset] : offsets_)
        if (offset <= at) current = id;
    // Most steps of a scroll stay inside one section and need no new state in the footer.
    if (current == section_) return;
    section_ = current;
    footer_->setState(section_, shownPacks_);
}

void DesktopEmojiList::setQuery(const EmojiQuery& query) {
    if (query == query_) return;
    query_ = query;
    // The jump comes after the rebuild, so the scroll bar has the range of the new rows by then.
    rebuild();
    grid_->jumpTo(0);
}

void DesktopEmojiList::showSection(const QString& id) {
    field_->clear();
    section_ = id;
    // A query that is still set is dropped here, since the section's rows exist only in the full
    // list.
    if (!query_.isEmpty()) {
        query_ = EmojiQuery();
        rebuild();
    } else {
        footer_->setState(section_, shownPacks_);
    }
    QPointer<DesktopEmojiList> self(this);
    // The jump waits for the next turn of the event loop, so that the layout work caused above can
    // finish first.
    QTimer::singleShot(0, this, [self, id] {
        if (!self) return;
        if (const std::optional<double> offset = self->sectionOffset(id))
            self->grid_->jumpTo(std::min(*offset, double(self->grid_->verticalScrollBar()->maximum())));
        // Set once more because the jump runs followScroll(), which may settle on another section,
        // for example when a section near the end cannot reach the top.
        self->section_ = id;
        self->footer_->setState(self->section_, self->shownPacks_);
    });
}

void DesktopEmojiList::choose(const QString& text, const EmojiEntry& entry) {
    if (selector_ && selector_->target().insertEmoji) selector_->target().insertEmoji(text);
    // The text that is inserted may carry a tone, but the plain emoji is what is remembered; the
    // tone is looked up again when it is shown.
    if (memory_) memory_->useEmoji(entry.emoji);
}

void DesktopEmojiList::chooseCustom(const RecentCustomEmoji& emoji) {
    // A Telegram chat whose account may not send such emoji takes none.
    if (!customAllowed()) return;
    if (selector_ && selector_->target().insertCustomEmoji) selector_->target().insertCustomEmoji(emoji);
    if (memory_) memory_->useCustomEmoji(emoji);
}

// An emoji without variants waits for the release. One whose tone was chosen before offers the
// tones after a hold, so a short click inserts that tone at once. With no choice made yet, the
// press offers them straight away.
void DesktopEmojiList::press(int index) {
    offered_ = false;
    hold_.reset();
    const EmojiResult& item = grid_->items()[std::size_t(index)];
    if (!item.entry || item.entry->variants.isEmpty()) return;
    if (tones_.count(item.entry->emoji)) {
        hold_ = AnimationTicker::of(this).clock()->startTimer(kToneHold, [this, index] {
            hold_->cancel();
            // This closure belongs to the timer held in hold_, so dropping the handle here could
            // destroy the code that is running, and index with it. The handle is moved to a queued
            // call and goes on the next turn of the event loop.
            std::shared_ptr<TimerHandle> spent(std::move(hold_));
            QTimer::singleShot(0, this, [spent] {});
            offerTones(index);
        });
    } else {
        offerTones(index);
    }
}

void DesktopEmojiList::release(int index) {
    // A release before the hold is over stops the timer, so the click counts as a short one.
    hold_.reset();
    // Once the tones were offered, the picker decides what is inserted, and this release must not
    // insert the emoji as well.
    if (!offered_) {
        const EmojiResult& item = grid_->items()[std::size_t(index)];
        if (item.entry) choose(grid_->shownText(index), *item.entry);
        else if (item.custom) chooseCustom(*item.custom);
    }
    offered_ = false;
}

void DesktopEmojiList::offerTones(int index) {
    offered_ = true;
    const EmojiResult& item = grid_->items()[std::size_t(index)];
    QWidget* top = window();
    if (!item.entry || !top) return;
    const QRectF cell = grid_->itemRect(index);
    // The picker lies in the window, so the cell is mapped from the viewport to the window's
    // coordinates.
    const QRect anchor(grid_->viewport()->mapTo(top, cell.topLeft().toPoint()), cell.size().toSize());
    // Keeps the selector open while the picker is up; the callback below takes this back whether
    // or not a tone was chosen.
    if (selector_ && selector_->keepOpen()) selector_->keepOpen()(true);
    // A copy, since the grid's items may be replaced by a rebuild before a tone is picked.
    toneEntry_ = item.entry;
    // The plain emoji is the first choice, so a tone can be undone.
    QStringList choices{item.entry->emoji};
    choices.append(item.entry->variants);
    // The picker hangs from the window and may call back after the page or the selector is gone,
    // so both are tested first.
    QPointer<DesktopEmojiList> self(this);
    QPointer<TabbedSelector> selector(selector_);
    picker_ = new TonePicker(top, anchor, choices, [self, selector](std::optional<QString> choice) {
        if (selector && selector->keepOpen()) selector->keepOpen()(false);
        if (self) self->pickTone(std::move(choice));
    });
}

void DesktopEmojiList::pickTone(std::optional<QString> choice) {
    picker_ = nullptr;
    // Dismissing the picker inserts nothing and leaves the tones as they were.
    if (!choice || !toneEntry_) return;
    const EmojiEntry entry = *toneEntry_;
    toneEntry_.reset();
    if (memory_) memory_->setSkinTone(entry.emoji, *choice);
    // Set here too, so the choice holds for this page without a memory. The plain emoji counts as
    // a choice as well: it gets an entry, and later short clicks insert it without asking.
    tones_[entry.emoji] = *choice;
    grid_->setTones(tones_);
    choose(*choice, entry);
}

} // namespace tolm::panels
