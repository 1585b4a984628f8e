/*
 * Shows GIFs as justified rows in a scroll area and fetches their preview pictures on demand. A
 * query change or a scroll near the end runs loadMore(), which appends a page to the feed
 * current() picks, trending for an empty query and search results otherwise, and then
 * layoutTiles() rebuilds the tiles. Tiles point into the GIF vectors, so a change of a feed or of
 * the recent list must be followed by layoutTiles() before the next paint or click. Painting asks
 * GifPictures for a visible tile's picture; a finished load emits ready(), which repaints the
 * viewport.
 */
#include "features/stickers/gif_page.h"

#include "l10n/app_localizations.h"
#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"
#include "widgets/scaled_size.h"
#include "widgets/search_pill.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/stickers_metrics.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

// Scales while decoding, to the smallest size that still covers box: a 400x200 image for a 100x100
// box comes out as 200x100. When the format can't tell its size beforehand, the image is read
// unscaled. Bytes that don't decode give a null image.
QImage decodeSmall(const QByteArray& bytes, QSize box) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(32);
    const QSize size = reader.size();
    if (size.isValid() && !box.isEmpty()) reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

// Centres the image over box and lets the longer side stick out: 200x100 in a 100x100 box is drawn
// 50 too far left and right. The caller must have set a clip to cut that off.
void drawCover(QPainter& p, const QRectF& box, const QImage& image) {
    if (image.isNull()) return;
    const QSizeF fill = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - fill.width() / 2, box.center().y() - fill.height() / 2, fill.width(), fill.height());
    p.drawImage(target, image);
}

} // namespace

std::optional<QString> gifInlineQuery(const QString& text) {
    // The whole text has to fit: "@gif cats" gives "cats" and "@gif" alone gives an empty query,
    // while "@gift" fails because whitespace must follow the word. The dot matches line breaks
    // too, so a query may span lines.
    static const QRegularExpression form(QStringLiteral("\\A@gif(?:\\s+(.*))?\\z"),
                                         QRegularExpression::DotMatchesEverythingOption);
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace()) ++start;
    const auto match = form.match(text.mid(start));
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).trimmed();
}

// Fills rows greedily with widths for a tile height of 100, then shares the leftover equally. With
// width 360 and GIFs 200, 150 and 100 wide, the first two use 350 and grow to 205 and 155; the
// third would overflow, so it starts a new row and is stretched to 360, as the last row is filled
// too.
std::vector<std::vector<std::pair<std::size_t, double>>> gifRows(const std::vector<Gif>& gifs, double width) {
    std::vector<std::vector<std::pair<std::size_t, double>>> rows;
    std::vector<std::pair<std::size_t, double>> row;
    double used = 0;
    auto close = [&] {
        if (row.empty()) return;
        const double spare = (width - used) / double(row.size());
        for (auto& [i, w] : row) w += spare;
        rows.push_back(std::move(row));
        row.clear();
        used = 0;
    };
    for (std::size_t i = 0; i < gifs.size(); ++i) {
        const auto& pv = gifs[i].preview;
        double w = 100;
        // A preview without usable dimensions keeps the square width of 100, which also avoids a
        // division by zero.
        if (pv.width && pv.height && *pv.width >= 1 && *pv.height >= 1) w = double(*pv.width) / double(*pv.height) * 100;
        // A panorama wider than the page is cut to one full row, so the spare width in close()
        // can't turn negative.
        w = std::min(w, width);
        if (!row.empty() && used + w > width) close();
        row.emplace_back(i, w);
        used += w;
    }
    close();
    return rows;
}

// --- Pictures ---------------------------------------------------------------------------------------------

GifPictures::GifPictures(Fetch fetch, QObject* parent) : QObject(parent), fetch_(std::move(fetch)) {}

GifPictures::~GifPictures() { tasks_.cancel(); }

GifPictures::Fetch GifPictures::httpFetch(std::shared_ptr<mx::HttpClient> http) {
    return [http](QUrl url) -> QCoro::Task<std::optional<QByteArray>> {
        // Captures live in the lambda object, not in the coroutine frame, so this local copy keeps
        // the client alive across the wait even if the lambda is gone by then.
        auto client = http;
        mx::HttpRequest request;
        request.url = url;
        request.deadline = std::chrono::seconds(15);
        request.maxBodySize = qint64(4) << 20;
        try {
            auto sending = client->send(std::move(request));
            const mx::HttpResponse response = co_await std::move(sending);
            if (response.status != 200) co_return std::nullopt;
            QByteArray body = response.body;
            co_return body;
        } catch (const mx::MatrixException&) {
            co_return std::nullopt;
        }
    };
}

// Called from painting, so it must return at once: a stored picture, or null after starting the
// load. The box counts only for the ask that starts a load; later asks get the stored picture
// whatever their size.
QImage GifPictures::picture(const QString& address, QSize box) {
    if (auto it = pictures_.find(address); it != pictures_.end()) return *it;
    // Only the GIF service's own media hosts are asked.
    const QUrl url = gifPictureAddress(address);
    if (url.isEmpty() || !fetch_) return {};
    if (!loading_.contains(address)) {
        // Marked before the spawn, because load() removes the mark and may finish without ever
        // waiting; marking afterwards would then block the address for good.
        loading_.insert(address, true);
        ++asked_;
        tasks_.spawn(load(address, box));
    }
    return {};
}

QCoro::Task<void> GifPictures::load(QString address, QSize box) {
    auto fetching = fetch_(gifPictureAddress(address));
    const std::optional<QByteArray> bytes = co_await tasks_.run(std::move(fetching));
    QImage image = bytes ? decodeSmall(*bytes, box) : QImage();
    loading_.remove(address);
    // A failed fetch or decode is stored as one transparent pixel. It isn't null, so picture()
    // finds it and doesn't fetch again on each repaint, and drawing it leaves the tile's
    // placeholder visible.
    if (image.isNull()) image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied), image.fill(Qt::transparent);
    const qint64 bytesHeld = image.sizeInBytes();
    // Going over the cap drops the whole store instead of single entries: with 23 MiB held, a 2
    // MiB picture leaves just itself. Dropped pictures still in view are loaded again when the
    // next paint asks for them.
    if (held_ + bytesHeld > kMaxBytes) {
        pictures_.clear();
        held_ = 0;
    }
    held_ += bytesHeld;
    pictures_.insert(address, image);
    Q_EMIT ready();
}

// --- The page --------------------------------------------------------------------------------------------

GifPage::GifPage(std::shared_ptr<GifSource> source, std::shared_ptr<GifPictures> pictures, std::shared_ptr<Clock> clock,
                 std::optional<QString> fixedQuery, QWidget* parent)
    : QAbstractScrollArea(parent), source_(std::move(source)), pictures_(std::move(pictures)), clock_(std::move(clock)) {
    setObjectName(QStringLiteral("gif-page"));
    viewport()->setObjectName(QStringLiteral("gif-grid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panels scroll without a bar that would take a column's width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Set before layoutTiles(), which leaves room at the top for the search field unless the query
    // is fixed.
    fixed_ = fixedQuery.has_value();
    if (fixedQuery) query_ = fixedQuery->trimmed();
    if (!fixed_) {
        search_ = new SearchPill(AppLocalizations::of(this).text("gifPageSearch"), nullptr, viewport());
        search_->field()->setObjectName(QStringLiteral("gif-search"));
        search_->setOnChanged([this](const QString& text) { queryChanged(text); });
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { Q_EMIT searchFocusChanged(now == search_->field()); });
    }
    // The viewport is the receiver, so the connection ends with it even when the shared picture
    // store lives on.
    if (pictures_) connect(pictures_.get(), &GifPictures::ready, viewport(), qOverload<>(&QWidget::update));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { nearEnd(); });
    layoutTiles();
    tasks_.spawn(loadMore());
    tasks_.spawn(loadRecent());
}

GifPage::~GifPage() { tasks_.cancel(); }

void GifPage::setFixedQuery(const QString& query) {
    if (fixed_) queryChanged(query);
}

const std::vector<Gif>& GifPage::shownGifs() const { return current().gifs; }

// The text shown in place of the feed's tiles, or empty when there is none. An error wins over an
// empty feed, and an empty feed counts as "not found" only once nothing is loading and no page is
// left to ask for.
QString GifPage::note() const {
    const auto l10n = AppLocalizations::of(this);
    // The sticker API answers for the GIF service too; its "no such pack"
    // here means there are no GIFs to offer.
    if (error_)
        return *error_ == ChatError::stickerPackUnavailable ? l10n.text("gifPageNotFound") : chatErrorText(l10n, *error_);
    const Feed& feed = current();
    if (!loading_ && feed.gifs.empty() && !feed.more) return l10n.text("gifPageNotFound");
    return {};
}

// Each call sets a new timer, and the change takes effect when that runs out. Text that differs
// only in outer spaces, such as "cats " after "cats", changes nothing.
void GifPage::queryChanged(const QString& text) {
    typing_ = clock_->startTimer(kTyping, [this, text] {
        typing_.reset();
        const QString trimmed = text.trimmed();
        if (trimmed == query_) return;
        query_ = trimmed;
        // A request still under way sees the new number when it resumes and drops its result. It
        // then also leaves loading_ alone, which is why the flag is cleared here.
        ++generation_;
        error_.reset();
        loading_ = false;
        // Only the search feed is emptied. The trending feed keeps its pages, so clearing the
        // search shows them again without a request; the lastPage test below loads only a feed
        // that has no page yet.
        searched_ = Feed{};
        verticalScrollBar()->setValue(0);
        layoutTiles();
        if (current().lastPage == 0) tasks_.spawn(loadMore());
    });
}

// Appends the next page to the current feed; page numbers start at 1, since lastPage is 0 before
// the first. It returns at once while a load runs or when the feed has ended, so callers may spawn
// it freely.
QCoro::Task<void> GifPage::loadMore() {
    Feed& feed = current();
    if (loading_ || !feed.more) co_return;
    const int generation = generation_;
    const QString query = query_;
    const int next = feed.lastPage + 1;
    // Must precede layoutTiles(): that makes room for the loading ring, and its new scroll range
    // can move the bar, which leads through nearEnd() back into this method.
    loading_ = true;
    layoutTiles();
    auto source = source_;
    try {
        auto asking = query.isEmpty() ? source->trending(next) : source->search(query, next);
        const GifResults page = co_await tasks_.run(std::move(asking));
        if (generation != generation_) co_return;
        Feed& now = current();
        now.gifs.insert(now.gifs.end(), page.gifs.begin(), page.gifs.end());
        now.lastPage = page.page;
        // An empty page ends the feed even if the service reports a next one; otherwise scrolling
        // at the end would keep asking.
        now.more = page.hasNext && !page.gifs.empty();
        loading_ = false;
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        if (generation != generation_) co_return;
        error_ = e.error();
        loading_ = false;
    }
    layoutTiles();
}

QCoro::Task<void> GifPage::loadRecent() {
    auto source = source_;
    try {
        auto asking = source->recent();
        const GifResults page = co_await tasks_.run(std::move(asking));
        if (!page.gifs.empty()) {
            recent_ = page.gifs;
            layoutTiles();
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException&) {
        // No recent GIFs then.
    }
}

// Rebuilds tiles, headings and scroll range from the current state; a top of -1 means that part
// isn't shown. Rows are computed in app pixels and multiplied by k: a 720 pixel viewport at k = 2
// gives rows 360 wide, and a tile from 100 to 360 lands at 200 to 720.
void GifPage::layoutTiles() {
    tiles_.clear();
    // Rows of app pixels, placed in window pixels: k window pixels each.
    const double k = interfaceScaleOf(this);
    k_ = k;
    const double width = std::max(1, viewport()->width());
    double y = fixed_ ? 0 : kStickersMetrics.gifPage.search * k;
    trendingTitleTop_ = noteTop_ = loadingTop_ = -1;
    auto place = [&](const std::vector<Gif>& gifs, const QString& prefix) {
        for (const auto& row : gifRows(gifs, width / k)) {
            double x = 0;
            for (const auto& [i, w] : row) {
                tiles_.push_back({prefix + gifs[i].id, &gifs[i], QRectF(x * k, y, w * k, kStickersMetrics.gifPage.row * k)});
                x += w;
            }
            y += kStickersMetrics.gifPage.row * k;
        }
    };
    if (query_.isEmpty() && !recent_.empty()) {
        place(recent_, QStringLiteral("recent-gif-"));
        trendingTitleTop_ = y;
        y += kStickersMetrics.gifPage.title * k;
    }
    if (!note().isEmpty()) {
        noteTop_ = y;
        y += 120 * k;
    } else {
        place(current().gifs, QStringLiteral("gif-"));
    }
    if (loading_) {
        loadingTop_ = y;
        y += kStickersMetrics.gifPage.loading * k;
    }
    contentHeight_ = y;
    // The bar's value is the first content pixel in view, so its maximum is the hidden height:
    // 1500 of content in a 600 viewport gives 900.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentHeight_)) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(int(std::lround(50 * k)));
    placeSearch();
    viewport()->update();
}

// The search field is a child of the viewport, so the scroll offset has to be subtracted by hand
// to make it move with the tiles.
void GifPage::placeSearch() {
    if (!search_) return;
    const auto& m = kStickersMetrics.searchField;
    const int side = int(std::lround(m.side * k_));
    search_->setGeometry(side, int(std::lround(m.top * k_)) - verticalScrollBar()->value(), viewport()->width() - 2 * side,
                         int(std::lround(m.height * k_)));
}

void GifPage::nearEnd() {
    placeSearch();
    // With 2000 of content, a 600 viewport and k = 1, loading starts from scroll value 1200.
    if (verticalScrollBar()->value() + viewport()->height() >= contentHeight_ - 200 * k_) tasks_.spawn(loadMore());
}

void GifPage::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // A new interface scale comes as a restyle: the tiles, the search row and
    // the headings take its sizes at once.
    if (event->type() == QEvent::StyleChange && k_ != interfaceScaleOf(this)) layoutTiles();
}

void GifPage::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layoutTiles();
}

void GifPage::scrollContentsBy(int, int) { viewport()->update(); }

QRectF GifPage::tileRect(const QString& key) const {
    for (const auto& t : tiles_)
        if (t.key == key) return t.box.translated(0, -verticalScrollBar()->value());
    return {};
}

void GifPage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPointF at = event->position() + QPointF(0, verticalScrollBar()->value());
    for (const auto& t : tiles_)
        if (t.box.contains(at)) {
            // The loop must end right after the signal, because a slot that changes the page can
            // rebuild tiles_ under it. Recent GIFs show only for an empty query, so they are
            // handed over with one.
            Q_EMIT gifChosen(*t.gif, query_);
            return;
        }
}

void GifPage::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const Theme& theme = Theme::of(this);
    p.fillRect(viewport()->rect(), theme.colors.panelBackground);
    const double top = verticalScrollBar()->value();
    const QRectF view = QRectF(event->rect()).translated(0, top);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double dpr = viewport()->devicePixelRatioF();
    const double k = k_;
    for (const auto& t : tiles_) {
        // Skipping hidden tiles also keeps picture() from fetching them, so pictures load only as
        // they are scrolled into view.
        if (!t.box.intersects(view)) continue;
        const QRectF box = t.box.adjusted(k, k, -k, -k).translated(0, -top);
        QPainterPath clip;
        clip.addRoundedRect(box, 4 * k, 4 * k);
        p.save();
        p.setClipPath(clip);
        QImage blur;
        if (t.gif->blur) blur = QImage::fromData(*t.gif->blur);
        if (blur.isNull()) p.fillRect(box, theme.colors.mediaPlaceholder);
        else drawCover(p, box, blur);
        if (pictures_) {
            // Asked for in device pixels: a 180x98 box on a screen with ratio 2 wants 360x196.
            // Until it arrives the null picture draws nothing and the blur or plain fill stays
            // visible.
            const QImage picture = pictures_->picture(t.gif->preview.url, (box.size() * dpr).toSize());
            drawCover(p, box, picture);
        }
        p.restore();
    }
    const auto l10n = AppLocalizations::of(this);
    if (trendingTitleTop_ >= 0) {
        p.setFont(theme.text.sectionHeader.font());
        p.setPen(theme.colors.panelSectionText);
        p.drawText(QRectF(12 * k, trendingTitleTop_ - top, viewport()->width() - 24 * k, kStickersMetrics.gifPage.title * k),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   l10n.text("gifPageTrending"));
    }
    if (noteTop_ >= 0) {
        p.setFont(theme.text.body.font());
        p.setPen(theme.colors.textSecondary);
        p.drawText(QRectF(24 * k, noteTop_ - top + 24 * k, viewport()->width() - 48 * k, 72 * k),
                   Qt::AlignCenter | Qt::TextWordWrap, note());
    }
    if (loadingTop_ >= 0) {
        QPen pen(theme.colors.accent, 2 * k);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Qt counts angles in sixteenths of a degree, so this starts at twelve o'clock and runs
        // 270 degrees clockwise.
        p.drawArc(QRectF(viewport()->width() / 2.0 - 11 * k, loadingTop_ - top + 13 * k, 22 * k, 22 * k), 90 * 16,
                  -270 * 16);
    }
}

} // namespace tolm
