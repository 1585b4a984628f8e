/*
 * Shows what a chat has shared, one tab per kind, with an optional stories tab in front.
 * SharedMediaSection keeps two paged readings, one for links and one for the other kinds; read()
 * fills them and rebuild() turns their state into chips, content and progress ring. SharedContent
 * lays out and paints the chosen kind and reports taps back to the section. Further pages are read
 * when the outer scroll list nears its end. Every change of tab or data goes through rebuild(),
 * which keeps the selection on a tab that is offered.
 */
#include "features/chat_info/shared_media_section.h"

#include "features/stories/profile_stories.h"

#include "base/clock.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/ops/shared_media_ops.h"
#include "features/media/message_pictures.h"
#include "l10n/app_localizations.h"
#include "widgets/busy_ring.h"
#include "widgets/glyph_font.h"
#include "widgets/scaled_layout.h"
#include "widgets/scaled_size.h"
#include "widgets/settings_kit/elided_lines.h"
#include "widgets/texts/time_format.h"
#include "widgets/theme/chat_info_metrics.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

const char* tabTextKey(SharedKind kind) {
    switch (kind) {
    case SharedKind::media: return "sharedTabMedia";
    case SharedKind::files: return "sharedTabFiles";
    case SharedKind::links: return "sharedTabLinks";
    case SharedKind::voice: return "sharedTabVoice";
    }
    return "sharedTabMedia";
}

// One tab chip: its label padded at the sides and above and below, filled
// while selected.
class SharedChip final : public QAbstractButton {
public:
    // The selected state is fixed for the chip's life; a change of tab makes new chips in
    // rebuild().
    SharedChip(const QString& label, bool selected, QWidget* parent) : QAbstractButton(parent), selected_(selected) {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        // Never squeezed under its label: the strip scrolls instead.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const Theme& theme = Theme::of(this);
        const TextStyle style = theme.text.chipName;
        const QFontMetricsF metrics(style.font());
        const double k = theme.metrics.scale;
        const auto& sm = kChatInfoMetrics.sharedMedia;
        // Rounded up, as a width cut to whole pixels could clip the label's last letter.
        return {int(std::ceil(metrics.horizontalAdvance(text()) + 2 * sm.chipPadX * k)),
                int(std::ceil(style.lineHeight() + 2 * sm.chipPadY * k))};
    }
    bool selected() const { return selected_; }

protected:
    // Made before the section sits under its scope, the measure kept by the
    // row's layout may be of another theme: told again once shown.
    void showEvent(QShowEvent* event) override {
        QAbstractButton::showEvent(event);
        updateGeometry();
    }
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        if (selected_) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.accent);
            // A radius of half the height makes the ends full half circles.
            p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        }
        const TextStyle style = theme.text.chipName;
        p.setFont(style.font());
        p.setPen(selected_ ? theme.colors.onAccent : theme.colors.textSecondary);
        p.drawText(box, Qt::AlignCenter, text());
    }

private:
    bool selected_;
};

// The tab strip: a row that scrolls sideways when its chips are wider than
// the page (a narrow page under a large interface scale), as tall as they are.
class SharedTabStrip final : public QScrollArea {
public:
    explicit SharedTabStrip(QWidget* parent) : QScrollArea(parent) {
        setObjectName(QStringLiteral("shared-tabs"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The row is stretched to the strip while it fits and keeps its own minimum width once it
        // doesn't; that excess is what scrolls.
        setWidgetResizable(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
    }
    // Width 0 keeps a long row of chips from widening the page. The height is the row's own, or 0
    // before a row is set.
    QSize sizeHint() const override { return {0, widget() ? widget()->sizeHint().height() : 0}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The chips' row laid out anew (new chips, a new scale): its height is the strip's.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // QScrollArea installs itself as event filter on the widget it is given, so the row's
        // layout requests arrive here without further setup.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

bool isVideoKind(MessageKind kind) {
    return kind == MessageKind::video || kind == MessageKind::roundVideo || kind == MessageKind::gif;
}

// Steps are 1024: 1000 gives "1000 B", 1536 gives "1.5 KB" and 1048576 gives "1.0 MB". Megabytes
// are the largest unit, so 2147483648 gives "2048.0 MB". An unknown size gives an empty line.
QString fileSizeText(std::optional<std::int64_t> size) {
    if (!size) return {};
    const double bytes = double(*size);
    if (bytes < 1024) return QStringLiteral("%1 B").arg(*size);
    if (bytes < 1024 * 1024) return QStringLiteral("%1 KB").arg(bytes / 1024, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024), 0, 'f', 1);
}

// Part seconds are dropped and minutes aren't turned into hours: 65900 ms gives "1:05", 3725000 ms
// gives "62:05". An unknown duration reads "0:00".
QString durationText(std::optional<std::chrono::milliseconds> duration) {
    const qint64 s = duration ? duration->count() / 1000 : 0;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// Names for the chips' object names, apart from the translated labels, so they stay the same in
// every language.
const char* sharedTabName(SharedKind kind) {
    switch (kind) {
    case SharedKind::media: return "media";
    case SharedKind::files: return "files";
    case SharedKind::links: return "links";
    case SharedKind::voice: return "voice";
    }
    return "media";
}

// ---- content

SharedContent::SharedContent(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shared-content"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Replaces kind, items and time together and lays out at once, since painting and taps pair rows_
// and items_ by index. The rows' times are worded against this now until the next call.
void SharedContent::setItems(SharedKind kind, std::vector<ChatMessagePtr> items, QDateTime now) {
    kind_ = kind;
    items_ = std::move(items);
    now_ = std::move(now);
    relayout();
    updateGeometry();
    update();
}

void SharedContent::setPictures(MessagePictures* pictures) {
    pictures_ = pictures;
    update();
}

// The first link in the text, or an empty string when there is none; a message with several links
// is shown and opened by its first.
QString SharedContent::linkOf(const ChatMessage& message) {
    const std::vector<QString> links = linksIn(message.text);
    return links.empty() ? QString() : links.front();
}

// Takes out the first occurrence of the link and trims the ends. Blanks on both sides of a link in
// mid-text remain, and further links stay in the rest.
QString SharedContent::restOf(const ChatMessage& message) {
    const QString link = linkOf(message);
    QString rest = message.text;
    if (!link.isEmpty()) rest.remove(rest.indexOf(link), link.size());
    return rest.trimmed();
}

// 10 app pixels above and below the taller of the icon and the two text lines, so a large font
// can't push the text out of its row.
double SharedContent::rowHeight() const {
    const Theme& theme = Theme::of(this);
    const double k = theme.metrics.scale;
    return 20 * k + std::max(kChatInfoMetrics.sharedMedia.iconSide * k, theme.text.rowTitle.lineHeight() + theme.text.rowSubtitle.lineHeight());
}

// Computes the rectangles for any width without touching rows_, so heightForWidth can ask about
// widths the widget doesn't have. It makes one row per item in item order, which the pairing by
// index depends on.
std::vector<SharedContent::Row> SharedContent::layoutFor(int width) const {
    std::vector<Row> rows;
    rows.reserve(items_.size());
    const double w = std::max(0, width);
    // The measures are app pixels, k window pixels each.
    const double k = Theme::of(this).metrics.scale;
    if (kind_ == SharedKind::media) {
        const double gap = kChatInfoMetrics.sharedMedia.gridGap * k;
        // Three columns with two gaps between them. For a width of 304 and a gap of 2 the side is
        // 100, and item 4 (column 1, row 1) lands at x 102, y 102. A width smaller than the gaps
        // gives side 0, not a negative one.
        const double side = std::max(0.0, (w - 2 * gap) / 3);
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const double x = double(i % 3) * (side + gap);
            const double y = double(i / 3) * (side + gap);
            rows.push_back({QStringLiteral("shared-media-") + items_[i]->id, QRectF(x, y, side, side)});
        }
        return rows;
    }
    const Theme& theme = Theme::of(this);
    double y = 0;
    for (const ChatMessagePtr& m : items_) {
        double h = rowHeight();
        if (kind_ == SharedKind::links) {
            // Takes the left margin and a fixed allowance for the time off the width: at scale 1,
            // 360 leaves 263. The floor of 40 app pixels keeps a usable width to wrap to on a very
            // narrow widget.
            const double textWidth = std::max(40.0 * k, w - (21 + 16 + 60) * k);
            const int linkLines =
                std::max<int>(1, int(elidedLines(linkOf(*m), theme.text.rowTitle.font(), textWidth, 2).size()));
            const QString rest = restOf(*m);
            const int restLines =
                rest.isEmpty() ? 0 : int(elidedLines(rest, theme.text.rowSubtitle.font(), textWidth, 2).size());
            // Link rows differ in height: one or two lines of link, then none to two of the
            // remaining text. With line heights 20 and 16, two link lines and one more line give
            // 20 + 40 + 16 = 76.
            h = 20 * k + linkLines * theme.text.rowTitle.lineHeight() + restLines * theme.text.rowSubtitle.lineHeight();
        }
        rows.push_back({QStringLiteral("shared-row-") + m->id, QRectF(0, y, w, h)});
        y += h;
    }
    return rows;
}

int SharedContent::heightForWidth(int width) const {
    const std::vector<Row> rows = layoutFor(width);
    // The last item is in the lowest row in the grid too, so its bottom edge is the whole height:
    // 7 pictures make 3 rows, and item 6 sits in the third.
    return rows.empty() ? 0 : int(std::ceil(rows.back().rect.bottom()));
}

// 360 stands in while the widget has no width, as a height can't be worked out without one.
QSize SharedContent::sizeHint() const { return {width() > 0 ? width() : 360, heightForWidth(width() > 0 ? width() : 360)}; }

void SharedContent::resizeEvent(QResizeEvent*) { relayout(); }

void SharedContent::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A style change comes with a new interface scale.
    if (event->type() == QEvent::StyleChange) {
        // A new scale can leave the widget's size as it is, and then no resize event would renew
        // rows_.
        relayout();
        updateGeometry();
    }
}

// rows_ is the copy that painting and taps use; it must be renewed whenever the width, the items
// or the scale change.
void SharedContent::relayout() { rows_ = layoutFor(width()); }

// Lays out afresh for the current width instead of reading rows_; nullopt when no item has the
// key.
std::optional<QRectF> SharedContent::rectOf(const QString& key) const {
    const std::vector<Row> rows = layoutFor(width());
    for (const Row& row : rows)
        if (row.key == key) return row.rect;
    return std::nullopt;
}

std::vector<QString> SharedContent::keys() const {
    std::vector<QString> out;
    for (const Row& row : layoutFor(width())) out.push_back(row.key);
    return out;
}

void SharedContent::paintEvent(QPaintEvent* event) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double k = theme.metrics.scale;
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kChatInfoMetrics.sharedMedia.contentRadius * k, kChatInfoMetrics.sharedMedia.contentRadius * k);
    // The clip rounds the corners of the whole block, so pictures at the grid's corners are
    // rounded with it.
    p.setClipPath(clip);
    // The grid gets no card behind it: its gaps show the page.
    if (kind_ != SharedKind::media) p.fillRect(rect(), theme.colors.card);
    const QRectF dirty = QRectF(event->rect());
    const QString locale = AppLocalizations::of(this).localeName();
    for (std::size_t i = 0; i < rows_.size() && i < items_.size(); ++i) {
        const QRectF box = rows_[i].rect;
        // Rows outside the dirty area are passed over before any text is measured or a picture is
        // asked for.
        if (!box.intersects(dirty)) continue;
        const ChatMessage& m = *items_[i];
        if (kind_ == SharedKind::media) {
            const QSize size(int(std::round(box.width())), int(std::round(box.height())));
            // Asked for by message id and the cell's size in whole pixels, and not at all for a
            // cell of width 0. Without a picture the placeholder is painted; the repaint on
            // MessagePictures::changed, connected in setPictures, asks again.
            std::optional<QImage> picture = pictures_ && size.width() > 0 ? pictures_->picture(m.id, size) : std::nullopt;
            if (picture && !picture->isNull()) {
                p.drawImage(box, *picture);
            } else {
                p.fillRect(box, theme.colors.mediaPlaceholder);
            }
            if (isVideoKind(m.kind)) {
                // A circle of 36 app pixels on the cell's centre, over picture and placeholder
                // alike.
                const QRectF badge(box.center().x() - 18 * k, box.center().y() - 18 * k, 36 * k, 36 * k);
                p.setPen(Qt::NoPen);
                p.setBrush(theme.colors.mediaOverlay);
                p.drawEllipse(badge);
                paintGlyph(p, badge, Glyph::play_arrow, theme.colors.onMediaOverlay, 24 * k);
            }
            continue;
        }
        const QString when = chatListTime(m.time, now_, locale);
        const TextStyle timeStyle = theme.text.rowSubtitle;
        const QFontMetricsF timeMetrics(timeStyle.font());
        // Measured first, because the text to its left ends where the time begins.
        const double timeWidth = timeMetrics.horizontalAdvance(when);
        if (kind_ == SharedKind::links) {
            const double left = box.left() + 21 * k;
            // Leaves 8 app pixels between text and time. In a row 360 wide at scale 1 with a time
            // 40 wide, the text ends at 296 and the time runs from 304 to 344.
            const double right = box.right() - 24 * k - timeWidth;
            double y = box.top() + 10 * k;
            p.setFont(theme.text.rowTitle.font());
            p.setPen(theme.colors.accent);
            // The limit of two lines is the one layoutFor reserves height for; raise both or the
            // text runs into the next row.
            for (const QString& line : elidedLines(linkOf(m), theme.text.rowTitle.font(), right - left, 2)) {
                p.drawText(QRectF(left, y, right - left, theme.text.rowTitle.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                           line);
                y += theme.text.rowTitle.lineHeight();
            }
            const QString rest = restOf(m);
            if (!rest.isEmpty()) {
                p.setFont(theme.text.rowSubtitle.font());
                p.setPen(theme.colors.textSecondary);
                for (const QString& line : elidedLines(rest, theme.text.rowSubtitle.font(), right - left, 2)) {
                    p.drawText(QRectF(left, y, right - left, theme.text.rowSubtitle.lineHeight()),
                               Qt::AlignLeft | Qt::AlignVCenter, line);
                    y += theme.text.rowSubtitle.lineHeight();
                }
            }
        } else {
            // A file or voice body: the round icon, the name and its line.
            const QRectF icon(box.left() + 16 * k, box.center().y() - kChatInfoMetrics.sharedMedia.iconSide * k / 2, kChatInfoMetrics.sharedMedia.iconSide * k, kChatInfoMetrics.sharedMedia.iconSide * k);
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.accent);
            p.drawEllipse(icon);
            paintGlyph(p, icon, kind_ == SharedKind::voice ? Glyph::play_arrow : Glyph::insert_drive_file,
                       theme.colors.onAccent, 24 * k);
            const double left = icon.right() + 12 * k;
            const double right = box.right() - 24 * k - timeWidth;
            // A file without an attachment record falls back to the message's text as its title.
            const QString title = kind_ == SharedKind::voice
                                      ? AppLocalizations::of(this).text("sharedVoiceMessage")
                                      : (m.attachment ? m.attachment->name : m.text);
            const QString line = kind_ == SharedKind::voice
                                     ? durationText(m.attachment ? m.attachment->duration : std::nullopt)
                                     : fileSizeText(m.attachment ? m.attachment->size : std::nullopt);
            // Centres the title and the line under it as one block, level with the icon.
            const double textTop = box.center().y() - (theme.text.rowTitle.lineHeight() + theme.text.rowSubtitle.lineHeight()) / 2;
            p.setFont(theme.text.rowTitle.font());
            p.setPen(theme.colors.text);
            // Cut in the middle, so a long file name keeps both its beginning and its extension.
            p.drawText(QRectF(left, textTop, right - left, theme.text.rowTitle.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(theme.text.rowTitle.font()).elidedText(title, Qt::ElideMiddle, right - left));
            p.setFont(theme.text.rowSubtitle.font());
            p.setPen(theme.colors.textSecondary);
            p.drawText(QRectF(left, textTop + theme.text.rowTitle.lineHeight(), right - left,
                              theme.text.rowSubtitle.lineHeight()),
                       Qt::AlignLeft | Qt::AlignVCenter, line);
        }
        p.setFont(timeStyle.font());
        p.setPen(theme.colors.textSecondary);
        p.drawText(QRectF(box.right() - 16 * k - timeWidth, box.top() + 10 * k, timeWidth, timeStyle.lineHeight()),
                   Qt::AlignRight | Qt::AlignVCenter, when);
    }
}

// Uses the rectangles last laid out for painting. A release in a gap of the grid hits no item and
// does nothing.
void SharedContent::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    for (std::size_t i = 0; i < rows_.size() && i < items_.size(); ++i)
        if (rows_[i].rect.contains(event->position())) {
            if (onTap) onTap(items_[i]);
            return;
        }
}

// ---- section

SharedMediaSection::SharedMediaSection(GroupRef<SharedMediaOps> sharedMedia, std::shared_ptr<Clock> clock,
                                       std::optional<QString> chatId, QScrollArea* list, QWidget* parent)
    : QWidget(parent), sharedMedia_(std::move(sharedMedia)), clock_(std::move(clock)), chatId_(std::move(chatId)),
      list_(list) {
    setObjectName(QStringLiteral("shared-media-section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    topGap_ = new QWidget(this);
    setScaledFixedHeight(topGap_, kChatInfoMetrics.sharedMedia.chipsAbove);
    column->addWidget(topGap_);
    auto* strip = new SharedTabStrip(this);
    auto* chipRow = new QWidget;
    chips_ = new QHBoxLayout(chipRow);
    setScaledMargins(chipRow, chips_,
                     QMarginsF(kChatInfoMetrics.sharedMedia.chipRowSide, 0, kChatInfoMetrics.sharedMedia.chipRowSide, 0));
    setScaledSpacing(chipRow, chips_, kChatInfoMetrics.sharedMedia.chipGap);
    // The row already has its layout at this point, which QScrollArea needs to size the widget;
    // the strip owns the row from here on.
    strip->setWidget(chipRow);
    // Must come after setWidget, which turns the background fill on.
    chipRow->setAutoFillBackground(false);  // the page's ground shows through
    strip_ = strip;
    column->addWidget(strip_);
    midGap_ = new QWidget(this);
    setScaledFixedHeight(midGap_, kChatInfoMetrics.sharedMedia.chipsBelow);
    column->addWidget(midGap_);
    auto* framed = new QHBoxLayout;
    content_ = new SharedContent(this);
    setScaledMargins(this, framed, QMarginsF(kChatInfoMetrics.sharedMedia.contentMargin, 0, kChatInfoMetrics.sharedMedia.contentMargin, 0));
    content_->onTap = [this](const ChatMessagePtr& m) { tapped(m); };
    framed->addWidget(content_);
    column->addLayout(framed);
    storiesFrame_ = new QWidget(this);
    auto* storiesRow = new QHBoxLayout(storiesFrame_);
    setScaledMargins(storiesFrame_, storiesRow,
                     QMarginsF(kChatInfoMetrics.sharedMedia.contentMargin, 0, kChatInfoMetrics.sharedMedia.contentMargin, 0));
    // Hidden until rebuild() finds the stories tab selected; the frame and content_ take turns in
    // the same place.
    storiesFrame_->hide();
    column->addWidget(storiesFrame_);
    auto* ring = new QWidget(this);
    ring->setObjectName(QStringLiteral("shared-progress"));
    auto* ringRow = new QHBoxLayout(ring);
    ringRow->setContentsMargins(0, 16, 0, 16);
    ringRow->addWidget(new BusyRing(20, 2, std::nullopt, ring), 0, Qt::AlignCenter);
    progress_ = ring;
    column->addWidget(progress_);
    // Without a list there is no scroll to follow, and pages come from start() and its extra reads
    // alone. With this as context, the connection ends with the section.
    if (list_) {
        connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });
    }
    // Nothing is read yet, so this first pass hides all parts, the ring included, and the section
    // starts without visible content.
    rebuild();
}

// A suspended read() holds a reference to links_ or media_, so the tasks are cancelled before the
// members go.
SharedMediaSection::~SharedMediaSection() { tasks_.cancel(); }

// The two reads run side by side, as each has its own reading with its own flags and position.
void SharedMediaSection::start() {
    tasks_.spawn(read(false));
    tasks_.spawn(read(true));
}

void SharedMediaSection::setPictures(MessagePictures* pictures) {
    content_->setPictures(pictures);
    // With content_ as context, the repaint connection ends when the content is destroyed.
    if (pictures) connect(pictures, &MessagePictures::changed, content_, [this] { content_->update(); });
}

// Media, files and voice messages come mixed in one reading and are sorted out here; links have a
// reading of their own.
std::vector<ChatMessagePtr> SharedMediaSection::itemsOf(SharedKind kind) const {
    const SharedReading& reading = kind == SharedKind::links ? links_ : media_;
    std::vector<ChatMessagePtr> out;
    for (const ChatMessagePtr& m : reading.items)
        if (m && sharedKindOf(*m) == kind) out.push_back(m);
    return out;
}

// The first grid given stays: later calls return at once, and null changes nothing. The grid moves
// into the stories frame, and its onListChanged callback is taken over so that the tab comes and
// goes with its list.
void SharedMediaSection::setStories(ProfileStoriesGrid* grid) {
    if (stories_) return;
    stories_ = grid;
    if (!stories_) return;
    stories_->setParent(storiesFrame_);
    storiesFrame_->layout()->addWidget(stories_);
    stories_->onListChanged = [this] { rebuild(); };
    rebuild();
}

bool SharedMediaSection::storiesOffered() const { return stories_ && stories_->offered(); }

// Ignored while the grid offers nothing, so the selection doesn't move to a tab without a chip.
void SharedMediaSection::selectStories() {
    if (!storiesOffered()) return;
    storiesSelected_ = true;
    rebuild();
}

// The order of the braces is the order of the chips. A kind appears once a loaded message has it,
// so a later page can add a tab.
std::vector<SharedKind> SharedMediaSection::tabs() const {
    std::vector<SharedKind> out;
    for (const SharedKind kind : {SharedKind::media, SharedKind::files, SharedKind::links, SharedKind::voice}) {
        const SharedReading& reading = kind == SharedKind::links ? links_ : media_;
        if (std::any_of(reading.items.begin(), reading.items.end(),
                        [kind](const ChatMessagePtr& m) { return m && sharedKindOf(*m) == kind; }))
            out.push_back(kind);
    }
    return out;
}

// A kind without items isn't refused here: rebuild() drops it and picks the first offered tab.
void SharedMediaSection::select(SharedKind kind) {
    selected_ = kind;
    storiesSelected_ = false;
    rebuild();
}

// Loads the next page of one reading and adds it to the items. It may go on by itself for a few
// pages while the start is thin; after that onScroll asks for more.
QCoro::Task<void> SharedMediaSection::read(bool links) {
    SharedReading& reading = links ? links_ : media_;
    while (true) {
        if (!chatId_ || !sharedMedia_) {
            // With no chat or no service there is nothing to load, and done stops later scrolls
            // from trying.
            reading.done = true;
            co_return;
        }
        // One load at a time per reading: a second call during a load would fetch the same
        // position again and double its items.
        if (reading.loading || reading.done) co_return;
        reading.loading = true;
        SharedPage page;
        try {
            auto loading = sharedMedia_->loadShared(*chatId_, reading.next, links);
            // The section may be destroyed during this wait. Cancellation has a handler of its own
            // ahead of the general one, which writes to reading.
            page = co_await tasks_.run(std::move(loading));
        } catch (const TaskCancelled&) {
            // The section is gone: nothing of it may be touched.
            throw;
        } catch (const ChatException&) {
            // Silent: the next scroll near the end tries again.
            reading.loading = false;
            co_return;
        } catch (...) {
            // Cleared for unexpected errors too, or the reading would count as busy for good; the
            // error itself goes on to the task's owner.
            reading.loading = false;
            throw;
        }
        for (ChatMessagePtr& m : page.items)
            if (m) reading.items.push_back(std::move(m));
        // Moved on only after a page has arrived, so a failed load is repeated from the same
        // position. A page without a next position is the last.
        reading.next = page.next;
        reading.done = !page.next.has_value();
        // Built while still loading: a scroll the new layout causes reads nothing.
        rebuild();
        reading.loading = false;
        if (reading.done) co_return;
        // A list too short to scroll would never reach onScroll, so a thin start reads on by
        // itself. If the mark were 30 and pages brought 12 items, it would read until 36, provided
        // extra reads are left. The count covers all kinds in the reading, and the allowance is
        // not refilled here.
        if (reading.items.size() >= SharedReading::kThinStart || reading.extraReadsLeft <= 0) co_return;
        --reading.extraReadsLeft;
    }
}

void SharedMediaSection::onScroll() {
    if (!list_ || (!selected_ && !storiesSelected_)) return;
    const QScrollBar* bar = list_->verticalScrollBar();
    // Compares the distance left to scroll: with a maximum of 2000 and a value of 1900, 100
    // remain.
    if (bar->maximum() - bar->value() > kChatInfoMetrics.sharedMedia.nearEnd) return;
    if (storiesSelected_) {
        // The stories grid pages its own list, so neither reading is touched.
        if (stories_) stories_->readMore();
        return;
    }
    SharedReading& reading = *selected_ == SharedKind::links ? links_ : media_;
    // read() checks this as well; checking here avoids spawning a task for every scroll step
    // during a load.
    if (reading.loading || reading.done) return;
    tasks_.spawn(read(*selected_ == SharedKind::links));
}

void SharedMediaSection::tapped(const ChatMessagePtr& message) {
    if (!message) return;
    // Goes by the kind the content shows, as that is what the tapped message was picked from.
    switch (content_->kind()) {
    case SharedKind::media:
        if (onOpenMedia) onOpenMedia(message);
        break;
    case SharedKind::links:
        if (onOpenLink) onOpenLink(SharedContent::linkOf(*message));
        break;
    case SharedKind::files:
    case SharedKind::voice:
        if (onOpenFile) onOpenFile(message);
        break;
    }
}

// Brings the widgets in line with the readings and the selection: first the selection is made
// valid, then the chips are made anew, then the parts are shown or hidden. It can run again at any
// time, and runs after each page, tab change and change of the stories list.
void SharedMediaSection::rebuild() {
    const std::vector<SharedKind> offered = tabs();
    const bool withStories = storiesOffered();
    if (storiesSelected_ && !withStories) storiesSelected_ = false;
    // Without this a selected kind that has no items would be dereferenced below with no chip to
    // match it.
    if (selected_ && std::find(offered.begin(), offered.end(), *selected_) == offered.end()) selected_.reset();
    // The first offered tab, stories first, when nothing offered is selected.
    if (!storiesSelected_ && !selected_) {
        // Past this point either stories or a kind is selected, unless nothing is offered at all.
        if (withStories) storiesSelected_ = true;
        else if (!offered.empty()) selected_ = offered.front();
    }
    // takeAt hands over the layout item, so it is deleted here; the stretch from the last pass
    // goes the same way, having no widget.
    while (QLayoutItem* item = chips_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // The click on a chip leads here, so that chip may still be sending its signal;
            // deleting it at once would destroy the sender. Hidden now, it doesn't show beside its
            // successor until it goes.
            w->deleteLater();
        }
        delete item;
    }
    const bool empty = offered.empty() && !withStories;
    topGap_->setVisible(!empty);
    strip_->setVisible(!empty);
    midGap_->setVisible(!empty);
    content_->setVisible(!empty && !storiesSelected_);
    storiesFrame_->setVisible(!empty && storiesSelected_);
    if (empty) {
        progress_->setVisible(false);
        // Empties the content so that it keeps no messages from an earlier selection.
        content_->setItems(SharedKind::media, {}, clock_ ? clock_->now() : QDateTime::currentDateTime());
        updateGeometry();
        return;
    }
    const AppLocalizations l10n = AppLocalizations::of(this);
    if (withStories) {
        auto* chip = new SharedChip(l10n.text("sharedTabStories"), storiesSelected_, chips_->parentWidget());
        chip->setObjectName(QStringLiteral("shared-tab-stories"));
        connect(chip, &QAbstractButton::clicked, this, [this] { selectStories(); });
        chips_->addWidget(chip);
    }
    for (const SharedKind kind : offered) {
        // The order of the test matters: selected_ may be empty while stories are selected, and is
        // then not dereferenced.
        auto* chip = new SharedChip(l10n.text(tabTextKey(kind)), !storiesSelected_ && kind == *selected_,
                                    chips_->parentWidget());
        chip->setObjectName(QStringLiteral("shared-tab-") + QLatin1String(sharedTabName(kind)));
        connect(chip, &QAbstractButton::clicked, this, [this, kind] { select(kind); });
        chips_->addWidget(chip);
    }
    // Keeps the chips together at the start of the row when the strip is wider than they are.
    chips_->addStretch();
    strip_->updateGeometry();
    if (storiesSelected_) {
        // The stories tab reads no history: no ring under it.
        progress_->setVisible(false);
        updateGeometry();
        return;
    }
    // selected_ has a value here: the empty case and the stories case have both returned.
    content_->setItems(*selected_, itemsOf(*selected_), clock_ ? clock_->now() : QDateTime::currentDateTime());
    const SharedReading& reading = *selected_ == SharedKind::links ? links_ : media_;
    // The ring stands for pages still to come, not for a load in progress, so it stays between
    // reads and after a failed one until the last page has arrived.
    progress_->setVisible(!reading.done);
    updateGeometry();
}

} // namespace tolm
