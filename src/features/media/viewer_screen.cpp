/*
 * Shows a chat's pictures and videos full screen over a window, with bars, a menu and saving. The
 * item set gives the order of pages, and current_ names the page on screen by id, so pages
 * arriving later do not move the user. Changes to the set or to current_ go through rebuild(),
 * which configures the pager, fills the bars, drops far pages and loads near ones. Loading,
 * decoding, playing and saving are coroutines on tasks_; after each wait they must look their page
 * up again. Closing only starts a fade, and the last fade step deletes the screen.
 */
#include "features/media/viewer_screen.h"

#include "base/clock.h"
#include "base/running_count.h"
#include "base/worker.h"
#include "data/media_still.h"
#include "data/ops/media_ops.h"
#include "data/ops/shared_media_ops.h"
#include "data/ops/timeline_ops.h"
#include "data/ops/translation_ops.h"
#include "data/ops/video_stream_ops.h"
#include "features/media/desktop_file_actions.h"
#include "features/media/media_slots.h"
#include "features/media/viewer_saver.h"
#include "features/media/viewer_video.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/boxed_image.h"
#include "widgets/glyphs.h"
#include "widgets/popup_menu.h"
#include "widgets/dialogs.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/time_format.h"
#include "widgets/theme/media_viewer_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/widget_fade.h"

#include <QApplication>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tolm {
namespace {

constexpr int kViewerCaptionLines = 6;

QColor viewerOnOverlay(const Theme& theme) { return theme.colors.onMediaOverlay; }

void styleViewerLabel(QLabel* label, const TextStyle& style, const QColor& color) {
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // The labels lie over the page, so presses on them must reach the screen for its swipes and
    // taps.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// At most lines lines of text at width, the last cut with an ellipsis.
QString viewerElidedLines(const QString& text, const QFont& font, int width, int lines) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    int count = 0;
    int end = 0;
    bool more = false;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // One line beyond the limit is asked for only to learn that the text goes on; it is never
        // counted or kept.
        if (count == lines) {
            more = true;
            break;
        }
        line.setLineWidth(width);
        end = line.textStart() + line.textLength();
        ++count;
    }
    layout.endLayout();
    if (!more) return text;
    QString kept = text.left(end).trimmed();
    const QFontMetrics metrics(font);
    const qsizetype lastBreak = kept.lastIndexOf(QLatin1Char('\n'));
    const QString last = kept.mid(lastBreak + 1);
    return kept.left(lastBreak + 1) + metrics.elidedText(last + QStringLiteral("…"), Qt::ElideRight, width);
}

// Moves value by step without passing target: 0.9 toward 1 by 0.3 gives 1. A value already at the
// target stays there, so stepFades() can compare the results exactly.
double viewerToward(double value, double target, double step) {
    return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

bool viewerIsVideoLike(const ChatMessage& m) {
    return m.kind == MessageKind::video || m.kind == MessageKind::gif || m.kind == MessageKind::roundVideo;
}

} // namespace

ImageViewerOpen ImageViewerOpen::at(const QString& chatId, const ChatMessagePtr& message) {
    ImageViewerOpen open;
    open.chatId = chatId;
    open.eventId = message->id;
    open.opened = message;
    // A video plays at once; a GIF plays alone, muted and looping.
    open.play = viewerIsVideoLike(*message);
    open.alone = message->kind == MessageKind::gif;
    return open;
}

ViewerGroups ViewerGroups::of(const std::shared_ptr<ChatService>& service) {
    // A null service gives empty groups; the constructor, loadPicture() and startVideo() test for
    // them and then do without.
    if (!service) return {};
    return {groupRef(service, &ChatService::timeline), groupRef(service, &ChatService::media),
            groupRef(service, &ChatService::sharedMedia), groupRef(service, &ChatService::videoStreams)};
}

// Builds the pager and the widgets first, because rebuild() and placeBars() use them without
// checks, then takes the seed, listens to the chat's messages and shows itself. The window is the
// parent, so the viewer is an overlay inside it and not a window of its own.
ImageViewerScreen::ImageViewerScreen(ImageViewerUses uses, ImageViewerOpen open, QWidget* window)
    : QWidget(window), uses_(std::move(uses)), open_(std::move(open)), window_(window),
      set_(open_.eventId, open_.opened), current_(open_.eventId) {
    setObjectName(QStringLiteral("image-viewer"));
    setFocusPolicy(Qt::StrongFocus);
    AnimationTicker& ticker = uses_.ticker ? *uses_.ticker : AnimationTicker::of(window);
    ticker_ = &ticker;
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    // Settled before the video part and the first rebuild(), which both use the clock.
    if (!uses_.clock) uses_.clock = ticker.clock();
    ViewerPager::Hooks hooks;
    // The pager reports a page number; onIndex() turns it into an id and configures the pager
    // again, which completes the flip.
    hooks.onIndex = [this](int j) { onIndex(j); };
    hooks.onClose = [this] { close(); };
    hooks.onDrag = [this](bool on) {
        dragging_ = on;
        placeBars();
    };
    hooks.onZoom = [this](bool on) {
        zoomed_ = on;
        decode(current_);  // sharper when zoomed
    };
    hooks.changed = [this] { update(); };
    pager_ = std::make_unique<ViewerPager>(ticker, std::move(hooks));

    const AppLocalizations l10n = AppLocalizations::of(window);
    close_ = new GlyphButton(Glyph::arrow_back, viewerOnOverlay, this);
    close_->setObjectName(QStringLiteral("viewer-close"));
    close_->setToolTip(l10n.text("viewerClose"));
    connect(close_, &QToolButton::clicked, this, [this] { close(); });
    menu_ = new GlyphButton(Glyph::more_vert, viewerOnOverlay, this);
    menu_->setObjectName(QStringLiteral("viewer-menu"));
    menu_->setToolTip(l10n.text("viewerMore"));
    connect(menu_, &QToolButton::clicked, this, [this] { openMenu(); });
    prev_ = new GlyphButton(Glyph::chevron_left, viewerOnOverlay, this, 32);
    prev_->setObjectName(QStringLiteral("viewer-prev"));
    connect(prev_, &QToolButton::clicked, this, [this] { pager_->leaf(-1); });
    next_ = new GlyphButton(Glyph::chevron_right, viewerOnOverlay, this, 32);
    next_->setObjectName(QStringLiteral("viewer-next"));
    connect(next_, &QToolButton::clicked, this, [this] { pager_->leaf(+1); });
    for (QToolButton* b : {static_cast<QToolButton*>(close_), static_cast<QToolButton*>(menu_),
                           static_cast<QToolButton*>(prev_), static_cast<QToolButton*>(next_)})
        b->setFocusPolicy(Qt::NoFocus);
    const Theme& theme = Theme::of(window);
    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("viewer-name"));
    styleViewerLabel(name_, theme.text.chatHeaderTitle, theme.colors.onMediaOverlay);
    date_ = new QLabel(this);
    date_->setObjectName(QStringLiteral("viewer-date"));
    styleViewerLabel(date_, theme.text.chatHeaderStatus, theme.colors.onMediaOverlay);
    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("viewer-counter"));
    styleViewerLabel(counter_, theme.text.body, theme.colors.onMediaOverlay);
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("viewer-caption"));
    caption_->setWordWrap(true);
    styleViewerLabel(caption_, theme.text.body, theme.colors.onMediaOverlay);

    if (uses_.playback) {
        video_ = new ViewerVideo(uses_.playback, this, [this] { update(); });
        video_->onStartAsked([this] { tasks_.spawn(startVideo(current_)); });
        video_->setClock(uses_.clock);
        video_->onFailed([this](const QString& path) { tasks_.spawn(offerElsewhere(path)); });
        // The second try passes whole = true, which skips the stream and downloads the file, so a
        // failing stream is not asked for again in a loop. A failure on a page the user has
        // already left starts nothing.
        video_->onStreamFailed([this](const QString& id) {
            if (id == current_) tasks_.spawn(startVideo(id, true));
        });
        video_->onControls([this](bool shown) {
            barsShown_ = shown;
            placeBars();
        });
    }
    if (window) {
        // A child widget does not follow its parent's size by itself; eventFilter() copies each
        // resize of the window.
        window->installEventFilter(this);
        setGeometry(window->rect());
    }
    pager_->setSize(size());
    // A viewer opened alone takes neither the seed nor the message feed, so nothing joins the
    // opened item from there.
    if (open_.seed && !open_.alone) set_.takeSeed(open_.seed->messages, open_.seed->allRead, open_.seed->next);
    if (uses_.groups.timeline && !open_.alone) {
        feed_ = uses_.groups.timeline->watchMessages(open_.chatId);
        feedSub_ = feed_->listen([this](const MessageList& messages) { takeMessages(messages); });
    }
    rebuild();
    // Set before show(), so that the first painted frame already has the starting opacity; fade()
    // then moves it on.
    applyFades();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    fade();  // the viewer fades in
    if (open_.play && currentIsVideo()) tasks_.spawn(startVideo(current_));
}

ImageViewerScreen::~ImageViewerScreen() = default;

void ImageViewerScreen::takeMessages(const MessageList& messages) {
    // The current id goes along with the loaded messages, and rebuild() then finds the page's new
    // place in the set.
    set_.takeLoaded(messages, current_);
    rebuild();
}

// Looks in the set first, then in the feed's latest value, and last at the message the viewer was
// opened with. The answer can be null for an item known only by its id, so callers test it.
ChatMessagePtr ImageViewerScreen::messageOf(const QString& id) const {
    for (const auto& item : set_.items())
        if (item.id == id && item.message) return item.message;
    if (feed_ && feed_->value())
        for (const auto& m : *feed_->value())
            if (m && m->id == id) return m;
    return id == open_.eventId ? open_.opened : nullptr;
}

void ImageViewerScreen::rebuild() {
    // While the viewer fades out, late messages and page reads must not change the page or start
    // new loads.
    if (closing_) return;
    const std::vector<ViewerItem> items = set_.items();
    const int i = set_.indexOf(current_);
    std::vector<bool> zoomable;
    std::vector<std::optional<QSizeF>> sizes;
    for (const auto& item : items) {
        zoomable.push_back(!(item.message && viewerIsVideoLike(*item.message)));
        const auto it = sizes_.find(item.id);
        sizes.push_back(it == sizes_.end() ? std::nullopt : std::optional<QSizeF>(it->second));
    }
    // The callbacks keep their own copy of the items, so a page number means the same page until
    // the next configure(), even if set_ changes in between. Sizes are looked up when asked, so a
    // picture decoded later gets its proper pan limits without another rebuild.
    pager_->configure(
        int(items.size()), i, [zoomable](int j) { return j >= 0 && j < int(zoomable.size()) && zoomable[std::size_t(j)]; },
        [this, items](int j) -> std::optional<QSizeF> {
            if (j < 0 || j >= int(items.size())) return std::nullopt;
            const auto it = sizes_.find(items[std::size_t(j)].id);
            return it == sizes_.end() ? std::nullopt : std::optional<QSizeF>(it->second);
        });
    const ViewerItem& item = items[std::size_t(i)];
    const AppLocalizations l10n = AppLocalizations::of(this);
    if (item.message) {
        const ChatMessage& m = *item.message;
        name_->setText(m.senderName.isEmpty() ? m.senderId : m.senderName);
        date_->setText(m.time.isValid()
                           ? dayLabel(m.time, uses_.clock->now(), l10n) + QStringLiteral(", ") + messageTime(m.time)
                           : QString());
    } else {
        name_->clear();
        date_->clear();
    }
    const auto total = set_.total();
    // The total can be larger than the number of items loaded so far. It is shown only when it is
    // known and there is something to page through: the third of 12 reads "3", the translated
    // separator, "12".
    counter_->setText(items.size() > 1 && total
                          ? QString::number(i + 1) + l10n.text("viewerCounterOf") + QString::number(*total)
                          : QString());
    // The whole caption is kept beside the label because placeBars() writes a shortened text into
    // it. Each new width must shorten the full text again and not the cut one.
    caption_->setProperty("fullText", item.message ? item.message->text : QString());
    prev_->setEnabled(i > 0);
    next_->setEnabled(i < int(items.size()) - 1);
    // Far pages go before near ones are started, so at most three pages hold bytes and pictures.
    keepPages();
    // The page that left the screen stops playing.
    if (video_ && video_->controller() && video_->eventId() != current_) video_->close();
    // The neighbours are loaded too, so that a swipe finds them ready.
    for (int j = std::max(i - 1, 0); j <= std::min(int(items.size()) - 1, i + 1); ++j) ensurePage(j);
    placeBars();
    update();
    // readOn() calls rebuild() after each page it reads; the reading_ test keeps that from
    // starting a second reader.
    if (set_.known() && !set_.complete() && !reading_) tasks_.spawn(readOn());
}

// Lays out the bars from their present texts and sets which of them show. It has to run after any
// change of text, size or bar state. It also starts the fade toward the new state, so callers need
// only change the flag first.
void ImageViewerScreen::placeBars() {
    const bool shown = barsShown();
    const int w = width();
    close_->setGeometry(kMediaViewerMetrics.side, 0, kMediaViewerMetrics.cell, kMediaViewerMetrics.cell);
    menu_->setGeometry(w - kMediaViewerMetrics.side - kMediaViewerMetrics.cell, 0, kMediaViewerMetrics.cell, kMediaViewerMetrics.cell);
    const int counterWidth = counter_->text().isEmpty() ? 0 : counter_->sizeHint().width();
    const int textLeft = kMediaViewerMetrics.side + kMediaViewerMetrics.cell;
    // The name and date leave room for a button on both sides, and for the counter plus a 12 pixel
    // gap when there is one. If textLeft is 56 and the counter 40 wide, a width of 400 leaves 400
    // - 112 - 52 = 236.
    const int textWidth = std::max(0, w - 2 * textLeft - (counterWidth ? counterWidth + 12 : 0));
    const int nameHeight = name_->sizeHint().height();
    const int dateHeight = date_->sizeHint().height();
    const int top = (kMediaViewerMetrics.cell - nameHeight - 2 - dateHeight) / 2;
    name_->setGeometry(textLeft, top, textWidth, nameHeight);
    date_->setGeometry(textLeft, top + nameHeight + 2, textWidth, dateHeight);
    name_->setText(name_->fontMetrics().elidedText(name_->text(), Qt::ElideRight, textWidth));
    counter_->setGeometry(w - textLeft - counterWidth, 0, counterWidth, kMediaViewerMetrics.cell);
    const QString full = caption_->property("fullText").toString();
    const int captionWidth = std::max(1, w - 32);
    caption_->setText(full.isEmpty() ? QString()
                                     : viewerElidedLines(full, caption_->font(), captionWidth, kViewerCaptionLines));
    // Measured after the shortened text is set; the height places the caption here and lifts the
    // video's bar below.
    const int captionHeight = caption_->heightForWidth(captionWidth);
    caption_->setGeometry(16, height() - 16 - captionHeight, captionWidth, captionHeight);
    // The video's bar stands above the caption.
    if (video_) video_->place(rect().adjusted(0, 0, 0, caption_->text().isEmpty() ? 0 : -(captionHeight + 16)), shown,
                              currentIsVideo());
    const int arrowTop = (height() - kMediaViewerMetrics.arrowBox) / 2;
    prev_->setGeometry(kMediaViewerMetrics.arrowInset, arrowTop, kMediaViewerMetrics.arrowBox, kMediaViewerMetrics.arrowBox);
    next_->setGeometry(w - kMediaViewerMetrics.arrowInset - kMediaViewerMetrics.arrowBox, arrowTop, kMediaViewerMetrics.arrowBox, kMediaViewerMetrics.arrowBox);
    // The bars stay on screen while they fade out; hidden ones, and those
    // on their way out, let every pointer through.
    const bool visible = shown || barsOpacity_ > 0;
    for (QWidget* bar : {static_cast<QWidget*>(close_), static_cast<QWidget*>(menu_), static_cast<QWidget*>(name_),
                         static_cast<QWidget*>(date_), static_cast<QWidget*>(counter_)})
        bar->setVisible(visible);
    // The loop above has just shown the counter with the others, so hiding an empty one must come
    // after it.
    counter_->setVisible(visible && !counter_->text().isEmpty());
    caption_->setVisible(visible && !full.isEmpty());
    const bool arrows = visible && Theme::of(this).desktop && pager_->count() > 1;
    prev_->setVisible(arrows);
    next_->setVisible(arrows);
    for (QToolButton* button : {static_cast<QToolButton*>(close_), static_cast<QToolButton*>(menu_),
                                static_cast<QToolButton*>(prev_), static_cast<QToolButton*>(next_)})
        button->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    fade();
    applyFades();
    update();
}

std::vector<QWidget*> ImageViewerScreen::barWidgets() const {
    return {close_, menu_, name_, date_, counter_, caption_, prev_, next_};
}

void ImageViewerScreen::fade() {
    const double bars = barsShown() ? 1 : 0;
    const double shown = closing_ ? 0 : 1;
    // Does nothing when both opacities are where they should be or a fade is already running. A
    // running fade needs no restart, since stepFades() reads its targets anew on each frame and
    // turns round midway.
    if ((barsOpacity_ == bars && shownOpacity_ == shown) || fadeFrames_.active()) return;
    fadeFrames_ = ticker_->listen([this](double elapsedMs) { stepFades(elapsedMs); });
}

void ImageViewerScreen::stepFades(double elapsedMs) {
    const double step = elapsedMs / kMediaViewerMetrics.fadeMs;
    // Taken before the step, to notice the frame on which the bars reach zero; placeBars() then
    // really hides them, which opacity alone does not do.
    const bool wereVisible = barsShown() || barsOpacity_ > 0;
    const double bars = barsShown() ? 1 : 0;
    const double shown = closing_ ? 0 : 1;
    barsOpacity_ = viewerToward(barsOpacity_, bars, step);
    shownOpacity_ = viewerToward(shownOpacity_, shown, step);
    if (closing_ && shownOpacity_ <= 0) {
        // Faded out: the screen goes.
        fadeFrames_.cancel();
        if (window_) window_->removeEventFilter(this);
        hide();
        // This runs inside the screen's own frame callback, so the object may go only after
        // control is back in the event loop.
        deleteLater();
        return;
    }
    // The frames stop as soon as both values arrive, so an idle viewer does not keep repainting.
    if (barsOpacity_ == bars && shownOpacity_ == shown) fadeFrames_.cancel();
    if (wereVisible != (barsShown() || barsOpacity_ > 0)) placeBars();
    applyFades();
}

void ImageViewerScreen::applyFades() {
    fadeWidget(this, shownOpacity_);
    for (QWidget* bar : barWidgets()) fadeWidget(bar, barsOpacity_);
    update();
}

// Called when a flip has landed. Resetting misses_ lets readOn() try again after it gave up, so
// each page change is a new chance to load more.
void ImageViewerScreen::onIndex(int j) {
    const std::vector<ViewerItem> items = set_.items();
    if (j >= 0 && j < int(items.size())) current_ = items[std::size_t(j)].id;
    misses_ = 0;
    rebuild();
}

// Keeps the current page and one on each side: on page 5 these are 4, 5 and 6. A load or decode
// may still be running for a page dropped here; it finds its id gone, or a newer generation, and
// discards its result.
void ImageViewerScreen::keepPages() {
    const std::vector<ViewerItem> items = set_.items();
    const int i = set_.indexOf(current_);
    std::set<QString> near;
    for (int j = std::max(i - 1, 0); j <= std::min(int(items.size()) - 1, i + 1); ++j)
        near.insert(items[std::size_t(j)].id);
    // Pages further off give their bytes and pictures back.
    std::erase_if(pages_, [&](const auto& entry) { return near.count(entry.first) == 0; });
}

void ImageViewerScreen::ensurePage(int j) {
    const std::vector<ViewerItem> items = set_.items();
    const ViewerItem& item = items[std::size_t(j)];
    Page& page = pages_[item.id];
    // A started page is never loaded twice; a later call only checks whether the picture must be
    // decoded for another box.
    if (page.started) {
        decode(item.id);
        return;
    }
    page.started = true;
    page.generation = ++nextGeneration_;
    const bool video = item.message && viewerIsVideoLike(*item.message);
    if (video) {
        // A video page fetches just its thumbnail as a still; the film itself is the business of
        // startVideo().
        if (item.message->attachment && item.message->attachment->hasThumbnail)
            tasks_.spawn(loadPicture(item.id, true, true));
        return;
    }
    // The preview fills the page's source before loadPicture() begins, which then skips the small
    // copy and asks for the full picture at once.
    if (item.id == open_.eventId && open_.preview && !open_.preview->isEmpty()) showBytes(item.id, *open_.preview, false);
    tasks_.spawn(loadPicture(item.id, false, false));
}

// Loads in two steps, a small copy when the page has no bytes yet and then the full picture, so
// something shows early. The id is taken by value because the coroutine outlives the caller's
// variables.
QCoro::Task<void> ImageViewerScreen::loadPicture(QString id, bool video, bool thumbnailOnly) {
    if (!uses_.groups.media) co_return;
    const RunningCount loading(tasks_, loads_);
    try {
        const auto it = pages_.find(id);
        if (it == pages_.end()) co_return;
        if (it->second.source.isEmpty()) {
            // Tasks are named locals before their wait: GCC 12 mishandles
            // temporaries that own data inside a co_await expression.
            auto asking = tasks_.run(uses_.groups.media->loadImage(open_.chatId, id, false));
            const std::optional<QByteArray> small = co_await std::move(asking);
            // The page may have been dropped, or given other bytes, during the wait. It is looked
            // up anew, and the small copy is used only if the source is still empty.
            const auto now = pages_.find(id);
            if (small && !small->isEmpty() && now != pages_.end() && now->second.source.isEmpty())
                showBytes(id, *small, false);
        }
        if (video || thumbnailOnly) co_return;
        auto asking = tasks_.run(uses_.groups.media->loadImage(open_.chatId, id, true));
        const std::optional<QByteArray> full = co_await std::move(asking);
        // The full picture replaces whatever the page shows. An empty answer leaves the small copy
        // standing.
        if (full && !full->isEmpty() && pages_.count(id) != 0) showBytes(id, *full, true);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& error) {
        // The page keeps what it shows.
        showChatError(this, error);
    }
}

void ImageViewerScreen::showBytes(const QString& id, QByteArray bytes, bool full) {
    const auto it = pages_.find(id);
    if (it == pages_.end()) return;
    Page& page = it->second;
    page.source = std::move(bytes);
    page.full = full;
    page.broken = false;
    // A decode of the earlier bytes may still be running. Clearing this flag lets the new one
    // start beside it, and the new generation below makes decodeTask() throw the old result away.
    page.decoding = false;
    page.imageBox = {};  // the old frame stays until the new one is decoded
    page.generation = ++nextGeneration_;
    decode(id);
    update();
}

QSize ImageViewerScreen::boxFor(const QString& id) const {
    // Only the current page, and only while zoomed, is decoded for scale 3; neighbours stay at 1,
    // which saves memory.
    const double zoom = id == current_ && zoomed_ ? ViewerPager::kMaxScale : 1;
    return boxedImageBox(std::nullopt, QSizeF(size()), devicePixelRatioF(), zoom);
}

// Starts a decode when the picture does not match the box it is shown in. It can be called freely:
// it returns at once if there are no bytes, the picture is broken, a decode is running, or the
// present picture was made for this very box.
void ImageViewerScreen::decode(const QString& id) {
    const auto it = pages_.find(id);
    if (it == pages_.end()) return;
    Page& page = it->second;
    // Without a size yet there is no box to decode for: the resize asks again.
    if (page.source.isEmpty() || page.broken || page.decoding || size().isEmpty()) return;
    const QSize box = boxFor(id);
    if (page.imageBox == box && !page.image.isNull()) return;
    page.decoding = true;
    tasks_.spawn(decodeTask(id, page.generation, page.source, box));
}

QCoro::Task<void> ImageViewerScreen::decodeTask(QString id, quint64 generation, QByteArray bytes, QSize box) {
    // The worker is made on the first decode, so a viewer that shows no still picture goes without
    // one.
    if (!decoder_) decoder_ = std::make_unique<Worker>(QStringLiteral("viewer pictures"));
    const RunningCount counted(tasks_, decodes_);
    QImage image;
    try {
        // The job gets its own copies of the bytes and the box, since the page can be dropped
        // while it runs.
        auto decoding = tasks_.run(decoder_->run([bytes, box] { return decodeBoxed(bytes, box, false); }));
        image = co_await std::move(decoding);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        image = QImage();  // out of memory: the broken mark
    }
    const auto it = pages_.find(id);
    // A different generation means newer bytes or a page made again under the same id. The
    // decoding flag then belongs to the newer decode and is left alone.
    if (it == pages_.end() || it->second.generation != generation) co_return;
    Page& page = it->second;
    page.decoding = false;
    if (image.isNull()) {
        page.broken = page.image.isNull();
        // The box is noted on failure too. If an older picture is still shown, the decode() at the
        // end would otherwise try the same bytes at the same box for ever; without one, broken
        // stops it.
        page.imageBox = box;
    } else {
        page.image = std::move(image);
        page.imageBox = box;
        // sizes_ is kept when the page itself is dropped, so coming back to a picture has its
        // measure ready before it is decoded again.
        sizes_[id] = ownSizeOf(id, page.image);
    }
    update();
    decode(id);  // the box changed meanwhile
}

QCoro::Task<void> ImageViewerScreen::readOn() {
    if (reading_ || !uses_.groups.sharedMedia.offered(ChatGroup::sharedMedia)) co_return;
    reading_ = true;
    // Reads further pages of the chat's media until the set is complete, the user is far enough
    // from its start, or six reads in a row have added nothing. After that sixth read misses_ is 6
    // and the condition fails.
    while (set_.known() && !set_.complete() && misses_ <= 5) {
        const std::vector<ViewerItem> items = set_.items();
        int at = -1;
        for (std::size_t j = 0; j < items.size() && at < 0; ++j)
            if (items[j].id == current_) at = int(j);
        // If the current item is not in the set, the seed's place stands in for it. If neither is
        // there, at stays -1 and reading goes on.
        for (std::size_t j = 0; j < items.size() && at < 0; ++j)
            if (items[j].id == set_.seedId()) at = int(j);
        // Reads on only while the current page is among the first five: index 4 still reads, index
        // 5 stops. A later page change comes back here through rebuild().
        if (at > 4) break;
        const int before = set_.length();
        SharedPage page;
        try {
            auto reading = tasks_.run(uses_.groups.sharedMedia->loadShared(open_.chatId, set_.cursor(), false));
            page = co_await std::move(reading);
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            // Reading stops without a message until the page changes.
            misses_ = 6;
            break;
        }
        set_.takePage(page);
        misses_ = set_.length() != before ? 0 : misses_ + 1;
        // Must be true when rebuild() runs, or that would spawn another reader for the same
        // cursor.
        reading_ = true;
        rebuild();
    }
    reading_ = false;
    update();
}

// ---- the menu

Glyph viewerMenuGlyph(const QString& key) {
    if (key == u"speed") return Glyph::speed;
    if (key == u"save") return Glyph::save_alt;
    if (key == u"saveAs") return Glyph::folder;
    if (key == u"copy") return Glyph::content_copy;
    if (key == u"showInChat") return Glyph::visibility;
    if (key == u"reply") return Glyph::reply;
    if (key == u"forward") return Glyph::forward;
    if (key == u"share") return Glyph::share;
    if (key == u"delete") return Glyph::delete_outline;
    return Glyph::check;
}

// Lists what can be done now, in the order the menu shows it; entries whose service or callback is
// absent are left out. An item whose message is not known counts as a picture for copying.
QStringList ImageViewerScreen::menuKeys() const {
    const ChatMessagePtr m = messageOf(current_);
    QStringList keys;
    if (uses_.saver) keys << QStringLiteral("save");
    if (uses_.fileActions && Theme::of(this).desktop) keys << QStringLiteral("saveAs");
    if (uses_.fileActions && (!m || m->kind == MessageKind::image)) keys << QStringLiteral("copy");
    if (open_.onAction) keys << QStringLiteral("showInChat") << QStringLiteral("reply") << QStringLiteral("forward");
    if (uses_.saver && uses_.saver->canShare()) keys << QStringLiteral("share");
    if (open_.onAction) keys << QStringLiteral("delete");
    return keys;
}

void ImageViewerScreen::openMenu() {
    const QStringList keys = menuKeys();
    std::optional<QString> chosen;
    // When chooseMenu_ is set it answers in place of the popup, with the same keys and the same
    // path into choose().
    if (chooseMenu_) {
        chosen = chooseMenu_(keys);
    } else {
        const AppLocalizations l10n = AppLocalizations::of(this);
        const Theme& theme = Theme::of(this);
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("viewer-menu-popup"));
        menu.setMinimumWidth(196);
        for (const QString& key : keys) {
            const Glyph glyph = viewerMenuGlyph(key);
            const char* text = "";
            if (key == u"save") text = theme.desktop ? "msgActionSaveToDownloads" : "msgActionSaveToGallery";
            else if (key == u"saveAs") text = "msgActionSaveAs";
            else if (key == u"copy") text = "msgActionCopyImage";
            else if (key == u"showInChat") text = "viewerShowInChat";
            else if (key == u"reply") text = "msgActionReply";
            else if (key == u"forward") text = "msgActionForward";
            else if (key == u"share") text = "viewerShare";
            else if (key == u"delete") text = "msgActionDelete";
            const bool danger = key == u"delete";
            QAction* action = menu.addAction(glyphIcon(glyph, danger ? theme.colors.danger : theme.colors.menuText),
                                             l10n.text(text));
            action->setObjectName(QStringLiteral("viewer-menu-") + key);
            action->setData(key);
        }
        // Under the button, its right edge on the button's, inside the window
        // as far from its edges as the bar's buttons.
        const QSize size = menu.sizeHint().expandedTo(menu.minimumSize());
        // The offset may be negative: for a button 48 wide and a menu 196 wide it is -148, which
        // puts both right edges in line.
        const QPoint under = menu_->mapToGlobal(QPoint(menu_->width() - size.width(), menu_->height()));
        // exec() runs an event loop of its own, so the page or the services may change while the
        // menu is open. That is why choose() checks the key against menuKeys() again and reads
        // current_ only then.
        const QAction* picked = menu.exec(popupKeptInside(under, size, popupArea(this), kMediaViewerMetrics.side));
        if (picked) chosen = picked->data().toString();
    }
    if (chosen) choose(*chosen);
}

void ImageViewerScreen::choose(const QString& key) {
    if (!menuKeys().contains(key)) return;
    // The id is fixed here, so paging on while a file downloads does not change which one is
    // saved, copied or shared.
    const QString id = current_;
    if (key == u"save") tasks_.spawn(save(id));
    else if (key == u"saveAs") tasks_.spawn(saveAs(id));
    else if (key == u"copy") tasks_.spawn(copy(id));
    else if (key == u"showInChat") toChat(ViewerAction::showInChat);
    else if (key == u"reply") toChat(ViewerAction::reply);
    else if (key == u"forward") toChat(ViewerAction::forward);
    else if (key == u"delete") toChat(ViewerAction::delete_);
    else if (key == u"share")
        tasks_.spawn([](ImageViewerScreen* self, QString eventId) -> QCoro::Task<void> {
            // The lambda captures nothing and gets the screen and the id as parameters: parameters
            // live in the coroutine's frame, while captures would go with the lambda object after
            // the first wait.
            try {
                auto fetching = self->fileOf(eventId);
                const auto file = co_await std::move(fetching);
                if (!file) co_return;
                auto sharing = self->tasks_.run(self->uses_.saver->share(file->path, file->type));
                const bool ok = co_await std::move(sharing);
                if (!ok) showSnack(self, AppLocalizations::of(self).text("viewerShareFailed"));
            } catch (const TaskCancelled&) {
                throw;
            } catch (const ChatException& error) {
                showChatError(self, error);
            }
        }(this, id));
}

void ImageViewerScreen::toChat(ViewerAction action) {
    // The callback and the id are copied before close(), and nothing of the screen is used after
    // it. The action runs when the viewer has already given up the focus, so the chat can take it.
    auto onAction = open_.onAction;
    const QString id = current_;
    close();
    if (onAction) onAction(action, id);
}

bool ImageViewerScreen::currentIsVideo() const {
    const ChatMessagePtr m = messageOf(current_);
    // A GIF counts here only in a viewer opened alone. Among other pages it does not, although
    // viewerIsVideoLike() still says yes, so it keeps its still and cannot be zoomed.
    return m && (m->kind == MessageKind::video || m->kind == MessageKind::roundVideo ||
                 (open_.alone && m->kind == MessageKind::gif));
}

// A file on disk plays from there; else an unencrypted video of the own
// server plays from the media proxy at once; else it is downloaded whole
// first (also after the stream failed).
QCoro::Task<void> ImageViewerScreen::startVideo(QString id, bool whole) {
    // loading() stays true through the waits below, so asking again while a start is under way
    // does nothing.
    if (!video_ || !uses_.groups.media || video_->loading()) co_return;
    const ChatMessagePtr m = messageOf(id);
    const auto duration = m && m->attachment ? m->attachment->duration : std::nullopt;
    const bool gif = m && m->kind == MessageKind::gif;
    if (gif && m->gif && !m->gif->mp4.url.isEmpty()) {
        // A GIF of the outside service plays from its address, muted.
        video_->open(id, m->gif->mp4.url, duration, true);
        co_return;
    }
    if (!whole && !gif && uses_.groups.videoStreams.offered(ChatGroup::videoStreams)) {
        video_->setLoading(std::nullopt, true);
        std::optional<QString> local;
        std::optional<VideoStream> stream;
        try {
            auto cached = tasks_.run(uses_.groups.media->cachedAttachment(open_.chatId, id));
            local = co_await std::move(cached);
            // The stream is asked for only when no local copy exists, and if both questions come
            // back empty the download below takes over.
            if (!local) {
                auto asking = tasks_.run(uses_.groups.videoStreams->videoStream(open_.chatId, id));
                stream = co_await std::move(asking);
            }
        } catch (const ChatException&) {
            // The download below says what is wrong, if anything is.
        }
        // Cleared before the page is compared: if the user has moved on, a ring left on would make
        // the guard at the top refuse the next video.
        video_->setLoading(std::nullopt, false);
        if (current_ != id) co_return;
        if (local) {
            video_->open(id, *local, duration, gif);
            co_return;
        }
        if (stream) {
            video_->open(id, stream->uri, duration, gif, stream->headers);
            co_return;
        }
    }
    // The ring shows the download's fraction while the page is on screen.
    video_->setLoading(std::nullopt, true);
    // A report after the viewer closed finds nothing.
    auto onProgress = [self = QPointer<ImageViewerScreen>(this), id](double fraction) {
        // The loading() test matters for a late report: without it, progress that arrives after
        // the download ended would switch the ring on again.
        if (self && self->video_ && self->current_ == id && self->video_->loading()) self->video_->setLoading(fraction, true);
    };
    try {
        auto downloading = tasks_.run(uses_.groups.media->downloadAttachment(open_.chatId, id, onProgress));
        const QString path = co_await std::move(downloading);
        video_->setLoading(std::nullopt, false);
        // The download may outlast the user's stay on the page; its file is then not opened over
        // another item.
        if (path.isEmpty() || current_ != id) co_return;
        video_->open(id, path, duration, gif);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& error) {
        // The page keeps its still, and its button tries again.
        if (video_) video_->setLoading(std::nullopt, false);
        showChatError(this, error);
    }
}

QCoro::Task<void> ImageViewerScreen::offerElsewhere(QString path) {
    if (!uses_.opener) co_return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    ConfirmOptions options;
    options.confirmKey = QStringLiteral("video-open-elsewhere");
    options.detail = l10n.text("videoOpenElsewhere");
    auto asking = tasks_.run(confirm(this, l10n.text("videoOpenElsewhereAction"), l10n.text("videoOpenElsewhereTitle"), options));
    // Declining leaves the viewer as it is. It closes only when another application has really
    // taken the file.
    if (!co_await std::move(asking)) co_return;
    auto opening = tasks_.run(uses_.opener->open(path, mimeOfName(path)));
    if (co_await std::move(opening))
        close();
    else
        showSnack(this, l10n.text("fileNoAppToOpen"));
}

// Downloads the item and works out the name and type it is saved under; none when the download
// gives no path. Download errors are not caught here but reach save(), saveAs(), copy() or the
// share task, which show them.
QCoro::Task<std::optional<ImageViewerScreen::SavedFile>> ImageViewerScreen::fileOf(QString id) {
    const ChatMessagePtr m = messageOf(id);
    auto downloading = tasks_.run(uses_.groups.media->downloadAttachment(open_.chatId, id));
    const QString path = co_await std::move(downloading);
    if (path.isEmpty()) co_return std::nullopt;
    const bool videoLike = m && viewerIsVideoLike(*m);
    const QString given = m && m->attachment ? m->attachment->name : QString();
    std::optional<QString> type;
    if (m && m->attachment && m->attachment->mimeType && !m->attachment->mimeType->isEmpty())
        type = m->attachment->mimeType;
    // The type comes from the message, then from the name's ending, then from the kind. A picture
    // with no name, no type and a path that tells nothing becomes image/jpeg and is called
    // "photo", to which savedName() adds that type's extension.
    if (!type) type = mimeOfName(given.isEmpty() ? path : given);
    if (!type) type = videoLike ? QStringLiteral("video/mp4") : QStringLiteral("image/jpeg");
    const QString name = given.isEmpty() ? (videoLike ? QStringLiteral("video") : QStringLiteral("photo")) : given;
    co_return SavedFile{path, savedName(name, type), *type};
}

QCoro::Task<void> ImageViewerScreen::save(QString id) {
    const bool desktop = Theme::of(this).desktop;
    auto saver = uses_.saver;
    try {
        auto fetching = fileOf(id);
        const auto file = co_await std::move(fetching);
        if (!file) co_return;
        auto saving = tasks_.run(saver->save(file->path, file->type, file->name));
        const bool ok = co_await std::move(saving);
        const AppLocalizations l10n = AppLocalizations::of(this);
        // Failure is tested first, then the platform, and the file's type only where saving goes
        // to a gallery.
        const char* key = !ok                                           ? "savedNothing"
                          : desktop                                     ? "savedFileToDownloads"
                          : file->type.startsWith(QLatin1String("video/")) ? "savedVideoToGallery"
                                                                           : "savedPhotoToGallery";
        showSnack(this, l10n.text(key));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& error) {
        showChatError(this, error);
    }
}

QCoro::Task<void> ImageViewerScreen::saveAs(QString id) {
    auto files = uses_.fileActions;
    try {
        auto fetching = fileOf(id);
        const auto file = co_await std::move(fetching);
        if (!file) co_return;
        // The dialog's answer is not told: a cancel is the user's own.
        auto saving = tasks_.run(files->saveAs(file->path, file->name));
        co_await std::move(saving);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& error) {
        showChatError(this, error);
    }
}

QCoro::Task<void> ImageViewerScreen::copy(QString id) {
    auto files = uses_.fileActions;
    try {
        auto fetching = fileOf(id);
        const auto file = co_await std::move(fetching);
        if (!file) co_return;
        auto copying = tasks_.run(files->copyImage(file->path));
        co_await std::move(copying);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& error) {
        showChatError(this, error);
    }
}

void ImageViewerScreen::close() {
    if (closing_) return;
    // Set first: it makes a second close() do nothing, turns the fade's target to 0 and keeps
    // rebuild(), presses and pinches out.
    closing_ = true;
    // A tap still waiting would toggle the bars during the fade. With the press and the pinch
    // forgotten as well, the rest of a gesture in progress is ignored.
    tapTimer_.reset();
    pinchScale_.reset();
    pressAt_.reset();
    // The chat below takes the pointer and the keys at once; the viewer
    // fades out over it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    clearFocus();
    // Sent when closing begins, not when the fade has ended; the screen still exists and paints
    // until stepFades() removes it.
    Q_EMIT closed();
    fade();
}

// ---- what a page shows

ImageViewerScreen::PageLook ImageViewerScreen::lookOf(const QString& eventId) const {
    const ChatMessagePtr m = messageOf(eventId);
    const auto it = pages_.find(eventId);
    // A video is answered before its page is looked at, so it never counts as waiting or broken,
    // whether or not a still has loaded.
    if (m && viewerIsVideoLike(*m)) return PageLook::video;
    if (it == pages_.end()) return PageLook::spinner;
    if (!it->second.image.isNull()) return PageLook::picture;
    if (it->second.broken) return PageLook::broken;
    return PageLook::spinner;
}

QSizeF ImageViewerScreen::ownSizeOf(const QString& id, const QImage& image) const {
    // The message's size holds while a smaller copy stands in for the picture.
    const ChatMessagePtr m = messageOf(id);
    // For a message of 4000 by 3000 with a 320 by 240 thumbnail this gives 4000 by 3000, so the
    // picture does not change its place on screen when the full copy arrives.
    if (m && m->attachment && m->attachment->width.value_or(0) > 0 && m->attachment->height.value_or(0) > 0)
        return QSizeF(*m->attachment->width, *m->attachment->height);
    return QSizeF(image.size());
}

std::optional<QSize> ImageViewerScreen::pictureSize(const QString& eventId) const {
    const auto it = pages_.find(eventId);
    if (it == pages_.end() || it->second.image.isNull()) return std::nullopt;
    return it->second.image.size();
}

void ImageViewerScreen::paintPage(QPainter& painter, int j, const QRectF& box) const {
    const std::vector<ViewerItem> items = set_.items();
    if (j < 0 || j >= int(items.size())) return;
    const QString& id = items[std::size_t(j)].id;
    const Theme& theme = Theme::of(this);
    const auto it = pages_.find(id);
    // The player's frame goes before the still, but only on the page that is playing; the
    // neighbours keep their own pictures.
    const QImage frame = video_ && video_->eventId() == id ? video_->frame() : QImage();
    if (!frame.isNull() || (it != pages_.end() && !it->second.image.isNull())) {
        const QImage& image = frame.isNull() ? it->second.image : frame;
        // A picture shows no larger than its own size (kept when it was
        // decoded); a video fills the page.
        const ChatMessagePtr& held = items[std::size_t(j)].message;
        const ChatMessagePtr m = held ? held : messageOf(id);
        const auto own = sizes_.find(id);
        // In a page of 400 by 800, a 320 by 180 video is enlarged to 400 by 225, while a picture
        // of that size stays 320 by 180.
        const QSizeF fitted = m && viewerIsVideoLike(*m)
                                  ? QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio)
                                  : viewerShownSize(own != sizes_.end() ? own->second : ownSizeOf(id, image), box.size());
        const QRectF target(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
        return;
    }
    if (lookOf(id) == PageLook::video) return;  // no still: the page stays dark
    if (it != pages_.end() && it->second.broken) {
        paintGlyph(painter, QRectF(box.center() - QPointF(24, 24), QSizeF(48, 48)), Glyph::broken_image,
                   theme.colors.onMediaOverlay, 48);
        return;
    }
    // Waiting for bytes: a still ring, so an idle viewer paints nothing more.
    QPen pen(theme.colors.onMediaOverlay, 4);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree, negative being clockwise: this one starts at the
    // top and runs three quarters round.
    painter.drawArc(QRectF(box.center() - QPointF(18, 18), QSizeF(36, 36)), 90 * 16, -270 * 16);
}

void ImageViewerScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    QColor background = theme.colors.viewerBackground;
    background.setAlphaF(float(background.alphaF() * pager_->backgroundFactor()));
    painter.fillRect(rect(), background);
    const int i = pager_->index();
    // The neighbours are painted as well, because a drag or a flip brings them partly into view.
    for (int j = std::max(i - 1, 0); j <= std::min(pager_->count() - 1, i + 1); ++j) {
        const QRectF box(pager_->pageOffset(j), 0, width(), height());
        painter.save();
        painter.setClipRect(rect());
        if (j == i) {
            const QPointF centre = box.center();
            // The painter applies the last transform first: the page's centre goes to the origin,
            // is scaled there, and comes back with the pan and the dismissal drag added. Both are
            // thus in screen pixels at any zoom.
            painter.translate(centre + pager_->pan() + QPointF(0, pager_->down()));
            painter.scale(pager_->scale(), pager_->scale());
            painter.translate(-centre);
        }
        paintPage(painter, j, box);
        painter.restore();
    }
    if (barsOpacity_ <= 0) return;
    painter.setOpacity(barsOpacity_);
    QColor overlay = theme.colors.mediaOverlay;
    // The same colour at zero alpha, so the gradient changes in strength and not in hue.
    QColor clear = overlay;
    clear.setAlpha(0);
    QLinearGradient top(0, 0, 0, kMediaViewerMetrics.cell + kMediaViewerMetrics.barExtra);
    top.setColorAt(0, overlay);
    top.setColorAt(1, clear);
    painter.fillRect(QRectF(0, 0, width(), kMediaViewerMetrics.cell + kMediaViewerMetrics.barExtra), top);
    if (caption_->isVisible()) {
        const double from = caption_->geometry().top() - 24;
        QLinearGradient bottom(0, height(), 0, from);
        bottom.setColorAt(0, overlay);
        bottom.setColorAt(1, clear);
        painter.fillRect(QRectF(0, from, width(), height() - from), bottom);
    }
    if (prev_->isVisible())
        for (const GlyphButton* arrow : {prev_, next_}) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(overlay);
            // The discs are painted here and the buttons draw their glyphs over them. A disabled
            // arrow gets 0.4 of the bars' opacity, so 0.2 when those are half faded; the full
            // value is restored for the next one.
            painter.setOpacity(barsOpacity_ * (arrow->isEnabled() ? 1 : 0.4));
            painter.drawEllipse(QRectF(arrow->geometry()));
            painter.setOpacity(barsOpacity_);
        }
}

void ImageViewerScreen::resizeEvent(QResizeEvent*) {
    // The pager learns the size first, since paging distances and pan limits depend on it. Then
    // the pages are decoded for their new box; those whose box stayed the same are skipped by
    // decode().
    pager_->setSize(size());
    placeBars();
    for (const auto& [id, page] : pages_) {
        (void)page;
        decode(id);
    }
}

bool ImageViewerScreen::eventFilter(QObject* watched, QEvent* event) {
    // Only the size is copied; the event goes on, so the window still handles its own resize.
    if (watched == window_ && event->type() == QEvent::Resize) setGeometry(window_->rect());
    return QWidget::eventFilter(watched, event);
}

// ---- keys and the pointer

void ImageViewerScreen::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left: pager_->leaf(-1); break;
    case Qt::Key_Right: pager_->leaf(+1); break;
    case Qt::Key_Escape: close(); break;
    // Keys the viewer does not use are ignored, so Qt offers them to the parent.
    default: event->ignore(); return;
    }
    event->accept();
}

void ImageViewerScreen::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || pinchScale_ || closing_) return;
    pressAt_ = event->position();
    lastAt_ = event->position();
    lastTime_ = event->timestamp();
    velocity_ = {};
    // This also lands a flip in progress, so a press in the middle of one starts on the new page.
    pager_->start();
}

void ImageViewerScreen::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_ || pinchScale_) return;
    const QPointF delta = event->position() - lastAt_;
    const quint64 now = event->timestamp();
    // Pixels per second: 5 pixels in 10 ms give 500. Two events with the same timestamp keep the
    // earlier velocity, as there is no time to divide by.
    if (now > lastTime_) velocity_ = delta * (1000.0 / double(now - lastTime_));
    lastAt_ = event->position();
    lastTime_ = now;
    pager_->update(delta, event->position(), 1);
}

void ImageViewerScreen::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressAt_ || event->button() != Qt::LeftButton) return;
    const bool moved = (event->position() - *pressAt_).manhattanLength() >= QApplication::startDragDistance();
    // Read before end(), which sets the mode back to none. It catches a drag that returned to
    // where it began, which the distance alone would take for a tap.
    const bool chose = pager_->mode() != ViewerPager::Mode::none;
    pressAt_.reset();
    // A pointer that rested before letting go flings nothing.
    if (event->timestamp() > lastTime_ + 100) velocity_ = {};
    pager_->end(velocity_);
    if (moved || chose || closing_) return;
    // A single tap waits out a double tap's second press.
    tapTimer_ = uses_.clock->startTimer(std::chrono::milliseconds(QApplication::doubleClickInterval()), [this] {
        tapTimer_.reset();
        barsShown_ = !barsShown_;
        placeBars();
        if (video_) video_->scheduleHide();
    });
}

void ImageViewerScreen::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Drops the first click's pending tap, so the bars do not toggle. Qt sends this event in place
    // of the second press, so pressAt_ stays empty and the release that follows starts no tap
    // either.
    tapTimer_.reset();
    pager_->doubleTap(event->position());
}

// Pinches: the touchpad's zoom gesture tells its steps, the touch screen's
// pinch its scale since the start; both zoom the page about the fingers.
bool ImageViewerScreen::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture: pinchBegin(gesture->position()); break;
        case Qt::ZoomNativeGesture:
            if (!pinchScale_) pinchBegin(gesture->position());
            // Each step is relative to the last, while the pager wants the scale since the start,
            // so steps are multiplied up: two of 0.1 give 1.21. The test is repeated because
            // pinchBegin() refuses once the viewer is closing.
            if (pinchScale_) pinchTo(gesture->position(), *pinchScale_ * (1 + gesture->value()));
            break;
        case Qt::EndNativeGesture: pinchEnd(); break;
        default: return QWidget::event(event);
        }
        event->accept();
        return true;
    }
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            const QPointF centre = mapFromGlobal(pinch->centerPoint());
            switch (pinch->state()) {
            case Qt::GestureStarted: pinchBegin(centre); break;
            case Qt::GestureUpdated: pinchTo(centre, pinch->totalScaleFactor()); break;
            case Qt::GestureFinished:
            case Qt::GestureCanceled: pinchEnd(); break;
            case Qt::NoGesture: break;
            }
            gestures->accept(pinch);
            return true;
        }
    }
    return QWidget::event(event);
}

void ImageViewerScreen::pinchBegin(QPointF centre) {
    if (closing_) return;
    // The finger that went down first moves no page any more.
    pressAt_.reset();
    tapTimer_.reset();
    // Ends what the first finger began, without flinging, and remembers the present scale, which
    // the pinch's factors are multiplied with.
    pager_->start();
    pinchScale_ = 1;
    pinchAt_ = centre;
}

void ImageViewerScreen::pinchTo(QPointF centre, double scale) {
    // An update without a start begins the pinch itself. Its first delta is then zero, so the page
    // does not jump to the fingers.
    if (!pinchScale_) pinchBegin(centre);
    if (!pinchScale_) return;
    const QPointF delta = centre - pinchAt_;
    pinchAt_ = centre;
    pinchScale_ = scale;
    pager_->update(delta, centre, 2, scale);
}

void ImageViewerScreen::pinchEnd() {
    // close() may have dropped the pinch already; its end then does nothing. Otherwise the pager
    // gets a zero velocity, since a pinch flings no page.
    if (!pinchScale_) return;
    pinchScale_.reset();
    pager_->end({});
}

void ImageViewerScreen::wheelEvent(QWheelEvent* event) {
    // Scrolling up zooms in; a wheel notch counts as 50 pixels.
    const double dy = !event->pixelDelta().isNull() ? -event->pixelDelta().y() : -event->angleDelta().y() / 120.0 * 50;
    pager_->wheel(dy, event->position());
    event->accept();
}

} // namespace tolm
