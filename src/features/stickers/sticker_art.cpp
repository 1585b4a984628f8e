/*
 * Turns stickers into pixels in steps that paint sets off: paint finds or makes the entry of the
 * sticker's file, load sorts the fetched bytes into a still, a Lottie composition, an emoji or a
 * broken mark, and the changed signal tells the pages to paint again. Moving entries are driven by
 * tick, whose timer paint starts. Lottie frames are rendered in tick itself, while those of
 * animated pictures come from worker jobs that nextFrame awaits. Entries are keyed by file, so
 * stickers with the same file share one state, including the size last drawn.
 */
#include "features/stickers/sticker_art.h"

#include "base/worker.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/ops/media_ops.h"
#include "features/media/byte_cache.h"
#include "features/media/lottie_library.h"
#include "features/media/sticker_format.h"
#include "widgets/boxed_image.h"
#include "widgets/theme/theme.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

bool namesVideo(const std::optional<QString>& mime) { return mime && mime->startsWith(QLatin1String("video/")); }

// Decoded pictures are held no larger than this on their longer side.
constexpr int kArtSide = 256;

// The decoder's allocation cap, in megabytes, for one frame.
constexpr int kDecodeLimitMb = 64;
// The shortest time a frame stays up.
constexpr int kShortestStickerDelayMs = 20;

// Stills and frames share them.
constexpr int kDecodeThreads = 2;

bool onUiThread() {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The product is widened to 64 bits, so a huge stored size cannot wrap around. 1024 x 1024 just
// passes, 1025 x 1024 does not, and an unknown size counts as too large.
bool movesWithin(QSize stored) {
    return stored.isValid() && !stored.isEmpty() &&
           qint64(stored.width()) * stored.height() <= StickerArt::kMaxMovingPixels;
}

struct FirstFrame {
    QImage image;
    bool moves = false;  // animated, with frames small enough to move
};

FirstFrame decodeFirst(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kDecodeLimitMb);
    const QSize size = reader.size();
    // Larger pictures are scaled as they are read: 1024 x 512 becomes 256 x 128. Smaller ones keep
    // their size.
    if (size.isValid() && (size.width() > kArtSide || size.height() > kArtSide))
        reader.setScaledSize(size.scaled(kArtSide, kArtSide, Qt::KeepAspectRatio));
    FirstFrame out;
    // imageCount() is 0 when the format cannot tell, so only a definite 1 rules movement out; a
    // still that slips through is found later by StickerFrames::next. The pixel limit is tested on
    // the stored size, not the scaled one.
    out.moves = reader.supportsAnimation() && reader.imageCount() != 1 && movesWithin(size);
    out.image = reader.read();
    return out;
}

struct MovingFrame {
    QImage image;
    int delayMs = 0;
    bool stop = false;  // a still after all, or a broken file
    bool onUi = false;
};

// Reads an animated picture's frames in order, from the start again after
// the last, each fitted into the box it is painted in. Used by one job at a
// time, on whichever worker thread runs it.
class StickerFrames {
public:
    explicit StickerFrames(QByteArray bytes) : bytes_(std::move(bytes)) {}

    // Gives the following frame, or stop. The second attempt is for the end of the file: after the
    // last of, say, 12 frames the read fails, the reader is dropped, and the loop reopens the
    // bytes and returns the first frame. A file that yields nothing even when freshly opened ends
    // in stop, so a call cannot spin.
    MovingFrame next(QSize box) {
        MovingFrame out;
        out.onUi = onUiThread();
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!reader_) {
                // The reader keeps a bare pointer to the buffer, so the buffer is made first and,
                // below, dropped last.
                buffer_ = std::make_unique<QBuffer>();
                buffer_->setData(bytes_);
                buffer_->open(QIODevice::ReadOnly);
                reader_ = std::make_unique<QImageReader>(buffer_.get());
                reader_->setAllocationLimit(kDecodeLimitMb);
                inPass_ = 0;
                // Before anything is decoded: the decoder allocates frames of this size.
                if (!movesWithin(reader_->size())) break;
            }
            QImage image = reader_->canRead() ? reader_->read() : QImage();
            if (!image.isNull()) {
                ++inPass_;
                const QSize target = boxedDecodeSize(image.size(), box, false);
                out.image = target == image.size() ? std::move(image)
                                                   : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                // A delay of 0, or the negative one Qt gives on an error, also becomes 20 ms.
                out.delayMs = std::max(kShortestStickerDelayMs, reader_->nextImageDelay());
                return out;
            }
            // The end: again from the start, when it moves at all.
            const bool moves = looped_ || inPass_ >= 2;
            reader_.reset();
            buffer_.reset();
            if (!moves) break;
            looped_ = true;
        }
        out.stop = true;
        return out;
    }

private:
    QByteArray bytes_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QImageReader> reader_;
    int inPass_ = 0;
    bool looped_ = false;
};

} // namespace

std::optional<QString> panelStickerFile(const Sticker& sticker) {
    // Either sign is enough: a sticker of another kind is still treated as a video when its type
    // begins with "video/".
    const bool video = sticker.kind == StickerKind::video || namesVideo(sticker.mimeType);
    // No address: nothing to fetch, its emoji stands in.
    if (!video) return sticker.mxc.isEmpty() ? std::nullopt : std::optional<QString>(sticker.mxc);
    if (sticker.animatedWebp) return sticker.animatedWebp->mxc;
    if (sticker.thumbnail) return sticker.thumbnail->mxc;
    return std::nullopt;
}

// An animated picture while it moves: its reader, the frame decoded for the
// next turn, and when that turn is.
struct StickerArt::Movie {
    // Shared with the running job, so the movie can be dropped while a worker still reads from it.
    std::shared_ptr<StickerFrames> reader;
    std::optional<MovingFrame> ready;
    bool decoding = false;
    qint64 nextAt = 0;
    TaskScope tasks;  // its frames end with it
};

// What is known about one file. Entries sit behind shared pointers, so pointers to them stay valid
// when the hash grows, and a late library callback can hold one. Which fields count depends on
// shown: picture, tinted and animatedBytes for a picture, composition and frame for an animation.
struct StickerArt::Entry {
    Shown shown = Shown::empty;
    bool loading = false;
    QString emoji;
    QImage picture;
    // Lottie
    QByteArray lottie;
    LottieRef composition;
    bool held = false;
    QImage frame;
    int frameNo = -1;
    qint64 nextAt = 0;  // when the Lottie animation started moving
    // An animated GIF or WebP: its file, and its frames while it moves.
    QByteArray animatedBytes;
    std::unique_ptr<Movie> movie;
    QSize drawSize;
    bool painted = false;
    // The still picture in the last tint asked for.
    QImage tinted;
    QRgb tintedWith = 0;
};

StickerArt::StickerArt(GroupRef<MediaOps> media, std::shared_ptr<ByteCache> cache,
                       std::shared_ptr<LottieLibrary> library, std::shared_ptr<AnimationBudget> budget,
                       std::shared_ptr<Clock> clock)
    : media_(std::move(media)), cache_(std::move(cache)), library_(std::move(library)),
      budget_(std::move(budget)), clock_(std::move(clock)) {}

// Cancelling comes first, so that library callbacks, which capture this, find their token
// cancelled. setRunning(false) then gives back the budget places while the compositions that name
// them still exist, and only after that are the Lottie files let go.
StickerArt::~StickerArt() {
    tasks_.cancel();
    setRunning(false);
    for (auto& e : entries_)
        if (!e->lottie.isEmpty() && library_) library_->letGo(e->lottie);
}

StickerArt::Entry& StickerArt::entryOf(const QString& file) {
    auto& slot = entries_[file];
    if (!slot) slot = std::make_shared<Entry>();
    return *slot;
}

// Looks without creating an entry or starting a load; a file not painted yet reads as empty.
StickerArt::Shown StickerArt::shown(const Sticker& sticker) const {
    const auto file = panelStickerFile(sticker);
    if (!file) return Shown::emoji;
    auto it = entries_.find(*file);
    return it == entries_.end() ? Shown::empty : (*it)->shown;
}

// Turning it on only sets the flag: the timer comes back with the next paint of something that can
// move. Turning it off drops the movies, whose task scopes end any frame being waited for, but
// keeps the pictures and the Lottie canvases, so they can be painted at once when the grid is
// shown again.
void StickerArt::setRunning(bool running) {
    running_ = running;
    if (running) return;
    timer_.reset();
    moving_ = 0;
    for (auto& e : entries_) {
        if (e->held && budget_) budget_->give(e->composition.get());
        e->held = false;
        e->movie.reset();
        e->painted = false;
    }
}

Worker& StickerArt::decoder() {
    if (!decoder_) decoder_ = std::make_unique<Worker>(QStringLiteral("sticker pictures"), kDecodeThreads);
    return *decoder_;
}

void StickerArt::startTimer() {
    if (timer_ || !running_ || !clock_) return;
    timer_ = clock_->startTimer(kFrame, [this] { tick(); }, true);
}

QCoro::Task<void> StickerArt::load(QString file, Sticker sticker) {
    auto media = media_;
    std::optional<QByteArray> bytes;
    // The "media:" and "lottie-media:" prefixes keep a raw file and its unpacked JSON apart under
    // the same address.
    if (cache_) bytes = cache_->get(QStringLiteral("media:") + file);
    try {
        if (!bytes) {
            // Sticker files come from the home server's media repository only.
            if (!file.startsWith(QLatin1String("mxc://"))) throw ChatException(ChatError::unknown);
            auto fetching = media->loadMedia(file);
            bytes = co_await tasks_.run(std::move(fetching));
        }
    } catch (const ChatException&) {
        // A refused address lands here too, so it ends as a broken mark just like a failed fetch.
        bytes.reset();
    }
    Entry& e = entryOf(file);
    e.loading = false;
    // An empty file leaves here, before the cache is written, so it is not kept.
    if (!bytes || bytes->isEmpty()) {
        e.shown = Shown::broken;
        Q_EMIT changed();
        co_return;
    }
    if (cache_) cache_->put(QStringLiteral("media:") + file, *bytes);
    const StickerFormat format = stickerFormatOf(bytes->left(16), sticker.mimeType);
    // The file can turn out to be a video although the sticker did not say so. Nothing here
    // decodes video, so the emoji that paint stored in the entry is drawn.
    if (format == StickerFormat::video) {
        e.shown = Shown::emoji;
    } else if (format == StickerFormat::lottie) {
        std::optional<QByteArray> json;
        if (cache_) json = cache_->get(QStringLiteral("lottie-media:") + file);
        if (!json) json = unpackTgs(*bytes);
        if (!json) {
            e.shown = Shown::broken;
        } else {
            if (cache_) cache_->put(QStringLiteral("lottie-media:") + file, *json);
            e.lottie = *json;
            if (library_) {
                library_->hold(e.lottie);
                // A composition the library already has is used at once; otherwise shown is left
                // to the callback below.
                if (auto ready = library_->ready(e.lottie)) {
                    e.composition = std::move(ready);
                    e.shown = Shown::animation;
                } else {
                    const CancelToken token = tasks_.token();
                    auto entry = entries_.value(file);
                    library_->load(
                        e.lottie, [token] { return !token.cancelled(); },
                        [this, token, entry](LottieRef composition) {
                            // Tested before this is touched, since the callback may come after the
                            // object has gone. The captured entry stays alive by its own shared
                            // pointer.
                            if (token.cancelled()) return;
                            entry->composition = std::move(composition);
                            entry->shown = entry->composition ? Shown::animation : Shown::broken;
                            Q_EMIT changed();
                        });
                }
            } else {
                e.shown = Shown::broken;
            }
        }
    } else {
        // The job captures its own reference to the bytes, so it does not depend on this coroutine
        // still being there.
        const QByteArray data = *bytes;
        auto decoding = decoder().run([data] { return decodeFirst(data); });
        const FirstFrame first = co_await tasks_.run(std::move(decoding));
        Entry& again = entryOf(file);
        if (first.image.isNull()) {
            again.shown = Shown::broken;
        } else {
            again.picture = first.image;
            again.tinted = QImage();
            again.shown = Shown::picture;
            // Kept only for pictures that may move: to paint and tick, non-empty animatedBytes
            // mean that there are frames to play.
            if (first.moves) again.animatedBytes = data;
        }
    }
    Q_EMIT changed();
}

// SourceIn takes the new colour and multiplies the alphas, so under an opaque tint a
// half-transparent pixel stays half transparent. A picture without transparency becomes a solid
// block.
QImage tintedImage(const QImage& image, const QColor& colour) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), colour);
    p.end();
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

void StickerArt::paint(QPainter& painter, const Sticker& sticker, const QRectF& box, const Theme& theme,
                       std::optional<QColor> tint) {
    const auto file = panelStickerFile(sticker);
    Entry* e = nullptr;
    if (file) {
        e = &entryOf(*file);
        // Only an empty entry starts a load, so later paints do not fetch a broken file again. The
        // flag and the emoji are set before load is called, because a QCoro task runs at once up
        // to its first real wait, and load clears the flag itself.
        if (e->shown == Shown::empty && !e->loading) {
            e->loading = true;
            e->emoji = sticker.emoji;
            tasks_.spawn(load(*file, sticker));
        }
    }
    // Read only now: a load with cached bytes and a ready composition has already finished, and
    // its result is drawn in this same paint.
    const Shown shown = e ? e->shown : Shown::emoji;
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The box in device pixels: a side of 48 at a ratio of 1.5 gives 72.
    const QSize pixels(int(std::lround(box.width() * dpr)), int(std::lround(box.height() * dpr)));
    // Fits the image into the box with its proportions kept, and centres it: 256 x 128 in a box of
    // 64 x 64 is drawn as 64 x 32, with 16 free above and below.
    auto drawImage = [&](const QImage& image) {
        if (image.isNull()) return;
        const QSizeF fit = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center().x() - fit.width() / 2, box.center().y() - fit.height() / 2, fit.width(), fit.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
    };
    switch (shown) {
    case Shown::empty: return;
    case Shown::picture:
        if (tint && !e->picture.isNull()) {
            // Tinted once per colour while the picture stays still.
            if (e->tinted.isNull() || e->tintedWith != tint->rgba()) {
                e->tinted = tintedImage(e->picture, *tint);
                e->tintedWith = tint->rgba();
            }
            drawImage(e->tinted);
        } else {
            drawImage(e->picture);
        }
        // Marks the entry as in view for the next tick. The size is kept for nextFrame, which has
        // frames scaled to it.
        if (!e->animatedBytes.isEmpty()) {
            e->painted = true;
            e->drawSize = pixels;
            if (running_ && animate_) startTimer();
        }
        return;
    case Shown::animation: {
        e->painted = true;
        // A new size needs a new canvas. Setting frameNo to -1 has frame 0 rendered into it right
        // below, so something shows even when the budget has no place for this animation.
        if (e->drawSize != pixels || e->frame.isNull()) {
            e->drawSize = pixels;
            e->frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            e->frame.fill(Qt::transparent);
            e->frameNo = -1;
        }
        if (e->frameNo < 0 && e->composition) {
            e->composition->renderInto(0, e->frame);
            e->frameNo = 0;
        }
        // The canvas is counted in device pixels; with the ratio set, 96 of them at a ratio of 2
        // cover 48 units of the box.
        e->frame.setDevicePixelRatio(dpr);
        painter.drawImage(box.topLeft(), tint ? tintedImage(e->frame, *tint) : e->frame);
        if (running_ && animate_) startTimer();
        return;
    }
    case Shown::emoji: {
        const QString emoji = e ? e->emoji : sticker.emoji;
        if (emoji.isEmpty()) return;
        QFont font(QString::fromLatin1(kEmojiFamily));
        // Six tenths of the box height, cut to whole pixels: a box of 48 gives 28, and one of 10
        // gives the minimum of 8.
        font.setPixelSize(std::max(8, int(box.height() * 0.6)));
        painter.setFont(font);
        painter.setPen(tint.value_or(theme.colors.text));
        painter.drawText(box, Qt::AlignCenter, emoji);
        return;
    }
    case Shown::broken: {
        // The broken mark: a crossed frame in the hint colour.
        const QRectF mark = QRectF(0, 0, box.width() * 0.4, box.height() * 0.4).translated(box.center() - QPointF(box.width() * 0.2, box.height() * 0.2));
        const double k = theme.metrics.appScale();
        QPen pen(theme.colors.hint, 2 * k);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(mark, 4 * k, 4 * k);
        painter.drawLine(mark.topLeft(), mark.bottomRight());
        return;
    }
    }
}

void StickerArt::tick() {
    if (!running_) return;
    int animating = 0;
    bool redraw = false;
    // Those that move already keep their places.
    int pictures = int(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->movie != nullptr; }));
    const qint64 now = clock_ ? clock_->now().toMSecsSinceEpoch() : 0;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        Entry& e = **it;
        if (!e.painted) {
            // Not painted since the last tick: out of view, so it stops.
            if (e.held && budget_) budget_->give(e.composition.get());
            e.held = false;
            if (e.movie) --pictures;
            e.movie.reset();
            continue;
        }
        e.painted = false;
        if (!animate_) continue;
        if (e.shown == Shown::animation && e.composition && !e.frame.isNull()) {
            if (!e.held) {
                // Refused by the budget, or without one, the animation stays on the frame it has
                // and is not counted as moving. It asks again at a later tick that finds it
                // painted.
                if (!budget_ || !budget_->take(e.composition.get())) continue;
                e.held = true;
                e.nextAt = now;  // when it started moving
            }
            ++animating;
            const double rate = e.composition->frameRate() > 0 ? std::min(e.composition->frameRate(), 30.0) : 30.0;
            const int frames = std::max(1, e.composition->frameCount());
            // The frame follows from the time since the start, not from a count of ticks, so a
            // late tick skips frames instead of slowing the animation. At 30 frames a second, 2500
            // ms give 75, which in a loop of 60 frames is frame 15. The minimum of one frame above
            // keeps the remainder from dividing by zero.
            const int next = int(double(now - e.nextAt) * rate / 1000.0) % frames;
            if (next != e.frameNo) {
                const qreal dpr = e.frame.devicePixelRatio();
                // The frame is cleared and rendered in plain pixels, so the ratio set by paint is
                // taken off for that and put back afterwards.
                e.frame.setDevicePixelRatio(1.0);
                e.frame.fill(Qt::transparent);
                e.composition->renderInto(next, e.frame);
                e.frame.setDevicePixelRatio(dpr);
                e.frameNo = next;
                redraw = true;
            }
        } else if (e.shown == Shown::picture && !e.animatedBytes.isEmpty()) {
            if (!e.movie) {
                if (pictures >= kMaxMovingPictures) continue;  // its still stays
                e.movie = std::make_unique<Movie>();
                e.movie->reader = std::make_shared<StickerFrames>(e.animatedBytes);
                // Due at once, so the first decoded frame goes up at the first tick that finds it
                // ready.
                e.movie->nextAt = now;
                ++pictures;
            }
            ++animating;
            Movie& movie = *e.movie;
            if (movie.ready && now >= movie.nextAt) {
                e.picture = std::move(movie.ready->image);
                e.tinted = QImage();
                // Counted from the swap, not from the planned time, so a late frame shifts those
                // after it instead of making them rush.
                movie.nextAt = now + movie.ready->delayMs;
                movie.ready.reset();
                redraw = true;
            }
            // Comes after the swap, which emptied ready, so the following frame is decoded while
            // this one is on show.
            decodeNext(e);
        }
    }
    moving_ = animating;
    // Signalled after the loop, because a slot that paints at once could add entries to the hash
    // being walked.
    if (redraw) Q_EMIT changed();
    if (animating == 0) timer_.reset();
}

// Keeps at most one frame ahead and one job at a time for each reader, which StickerFrames relies
// on, having no lock of its own. The flag is set before the coroutine starts, as that runs at once
// up to its wait.
void StickerArt::decodeNext(Entry& entry) {
    Movie& movie = *entry.movie;
    if (movie.decoding || movie.ready) return;
    movie.decoding = true;
    movie.tasks.spawn(nextFrame(&entry, &movie));
}

QCoro::Task<void> StickerArt::nextFrame(Entry* entry, Movie* movie) {
    // The movie goes when its sticker stops: its scope then ends this at the wait.
    const CancelToken token = movie->tasks.token();
    const std::shared_ptr<StickerFrames> reader = movie->reader;
    // The painted size, held to 256 on each side: 384 x 384 becomes 256 x 256. Before a size is
    // known, the full 256 x 256 is used.
    const QSize box = (entry->drawSize.isEmpty() ? QSize(kArtSide, kArtSide) : entry->drawSize)
                          .boundedTo(QSize(kArtSide, kArtSide));
    auto job = decoder().run([reader, box] { return reader->next(box); });
    MovingFrame frame = co_await token.run(std::move(job));
    movie->decoding = false;
    // With the bytes cleared, tick makes no new movie for this entry and paint treats it as a
    // plain still. The movie is gone after the reset, so nothing of it may be used past that
    // point.
    if (frame.stop) {
        // Found to be a still (or broken) after all: it stays as it is.
        entry->animatedBytes.clear();
        entry->movie.reset();
        co_return;
    }
    ++framesDecoded_;
    if (frame.onUi) ++framesOnUi_;
    movie->ready = std::move(frame);
}

// Null for a Lottie sticker too, since its frames are kept in the entry's canvas and not in
// picture.
QImage StickerArt::picture(const Sticker& sticker) const {
    const auto file = panelStickerFile(sticker);
    if (!file) return {};
    const auto it = entries_.find(*file);
    return it == entries_.end() ? QImage() : (*it)->picture;
}

} // namespace tolm

#include "base/registry/registry.h"
#include "data/providers.h"
#include "features/media/media_providers.h"

namespace tolm {

// Without a service the other providers are not read, and the caller gets null, which it has to
// check for.
std::shared_ptr<StickerArt> makeStickerArt(ProviderContainer& container) {
    std::shared_ptr<ChatService> service = container.read(chatServiceOrNoneProvider);
    if (!service) return nullptr;
    return std::make_shared<StickerArt>(groupRef<MediaOps>(std::move(service), &ChatService::media),
                                        container.read(stickerCacheProvider),
                                        container.read(lottieLibraryProvider), container.read(animationBudgetProvider),
                                        container.read(clockProvider));
}

} // namespace tolm
