#include "features/stickers/sticker_art.h"

#include "base/worker.h"
#include "data/chat_exception.h"
#include "data/chat_service.h"
#include "features/media/byte_cache.h"
#include "features/media/lottie_library.h"
#include "features/media/sticker_format.h"
#include "widgets/theme/theme.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

bool namesVideo(const std::optional<QString>& mime) { return mime && mime->startsWith(QLatin1String("video/")); }

// Decoded pictures are held no larger than this on their longer side.
constexpr int kArtSide = 256;

struct FirstFrame {
    QImage image;
    bool animated = false;
};

FirstFrame decodeFirst(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(64);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kArtSide || size.height() > kArtSide))
        reader.setScaledSize(size.scaled(kArtSide, kArtSide, Qt::KeepAspectRatio));
    FirstFrame out;
    out.animated = reader.supportsAnimation() && reader.imageCount() != 1;
    out.image = reader.read();
    return out;
}

} // namespace

std::optional<QString> panelStickerFile(const Sticker& sticker) {
    const bool video = sticker.kind == StickerKind::video || namesVideo(sticker.mimeType);
    // No address: nothing to fetch, its emoji stands in.
    if (!video) return sticker.mxc.isEmpty() ? std::nullopt : std::optional<QString>(sticker.mxc);
    if (sticker.animatedWebp) return sticker.animatedWebp->mxc;
    if (sticker.thumbnail) return sticker.thumbnail->mxc;
    return std::nullopt;
}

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
    // Animated WebP: read frame by frame while it moves.
    QByteArray animatedBytes;
    std::unique_ptr<QBuffer> buffer;
    std::unique_ptr<QImageReader> reader;
    int nextDelayMs = 0;
    qint64 nextAt = 0;
    QSize drawSize;
    bool painted = false;
    // The still picture in the last tint asked for.
    QImage tinted;
    QRgb tintedWith = 0;
};

StickerArt::StickerArt(std::shared_ptr<ChatService> service, std::shared_ptr<ByteCache> cache,
                       std::shared_ptr<LottieLibrary> library, std::shared_ptr<AnimationBudget> budget,
                       std::shared_ptr<Clock> clock)
    : service_(std::move(service)), cache_(std::move(cache)), library_(std::move(library)),
      budget_(std::move(budget)), clock_(std::move(clock)) {}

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

StickerArt::Shown StickerArt::shown(const Sticker& sticker) const {
    const auto file = panelStickerFile(sticker);
    if (!file) return Shown::emoji;
    auto it = entries_.find(*file);
    return it == entries_.end() ? Shown::empty : (*it)->shown;
}

void StickerArt::setRunning(bool running) {
    running_ = running;
    if (running) return;
    timer_.reset();
    moving_ = 0;
    for (auto& e : entries_) {
        if (e->held && budget_) budget_->give(e->composition.get());
        e->held = false;
        e->reader.reset();
        e->buffer.reset();
        e->painted = false;
    }
}

void StickerArt::startTimer() {
    if (timer_ || !running_ || !clock_) return;
    timer_ = clock_->startTimer(kFrame, [this] { tick(); }, true);
}

QCoro::Task<void> StickerArt::load(QString file, Sticker sticker) {
    auto service = service_;
    std::optional<QByteArray> bytes;
    if (cache_) bytes = cache_->get(QStringLiteral("media:") + file);
    try {
        if (!bytes) {
            // Sticker files come from the home server's media repository only.
            if (!file.startsWith(QLatin1String("mxc://"))) throw ChatException(ChatError::unknown);
            auto fetching = service->media().loadMedia(file);
            bytes = co_await tasks_.run(std::move(fetching));
        }
    } catch (const ChatException&) {
        bytes.reset();
    }
    Entry& e = entryOf(file);
    e.loading = false;
    if (!bytes || bytes->isEmpty()) {
        e.shown = Shown::broken;
        Q_EMIT changed();
        co_return;
    }
    if (cache_) cache_->put(QStringLiteral("media:") + file, *bytes);
    const StickerFormat format = stickerFormatOf(bytes->left(16), sticker.mimeType);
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
                if (auto ready = library_->ready(e.lottie)) {
                    e.composition = std::move(ready);
                    e.shown = Shown::animation;
                } else {
                    const CancelToken token = tasks_.token();
                    auto entry = entries_.value(file);
                    library_->load(
                        e.lottie, [token] { return !token.cancelled(); },
                        [this, token, entry](LottieRef composition) {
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
        static Worker decoders(QStringLiteral("sticker pictures"), 2);
        const QByteArray data = *bytes;
        auto decoding = decoders.run([data] { return decodeFirst(data); });
        const FirstFrame first = co_await tasks_.run(std::move(decoding));
        Entry& again = entryOf(file);
        if (first.image.isNull()) {
            again.shown = Shown::broken;
        } else {
            again.picture = first.image;
            again.tinted = QImage();
            again.shown = Shown::picture;
            if (first.animated) again.animatedBytes = data;
        }
    }
    Q_EMIT changed();
}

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
        if (e->shown == Shown::empty && !e->loading) {
            e->loading = true;
            e->emoji = sticker.emoji;
            tasks_.spawn(load(*file, sticker));
        }
    }
    const Shown shown = e ? e->shown : Shown::emoji;
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(int(std::lround(box.width() * dpr)), int(std::lround(box.height() * dpr)));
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
        if (!e->animatedBytes.isEmpty()) {
            e->painted = true;
            e->drawSize = pixels;
            if (running_ && animate_) startTimer();
        }
        return;
    case Shown::animation: {
        e->painted = true;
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
        e->frame.setDevicePixelRatio(dpr);
        painter.drawImage(box.topLeft(), tint ? tintedImage(e->frame, *tint) : e->frame);
        if (running_ && animate_) startTimer();
        return;
    }
    case Shown::emoji: {
        const QString emoji = e ? e->emoji : sticker.emoji;
        if (emoji.isEmpty()) return;
        QFont font(QString::fromLatin1(kEmojiFamily));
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
    const qint64 now = clock_ ? clock_->now().toMSecsSinceEpoch() : 0;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        Entry& e = **it;
        if (!e.painted) {
            // Not painted since the last tick: out of view, so it stops.
            if (e.held && budget_) budget_->give(e.composition.get());
            e.held = false;
            e.reader.reset();
            e.buffer.reset();
            continue;
        }
        e.painted = false;
        if (!animate_) continue;
        if (e.shown == Shown::animation && e.composition && !e.frame.isNull()) {
            if (!e.held) {
                if (!budget_ || !budget_->take(e.composition.get())) continue;
                e.held = true;
                e.nextAt = now;  // when it started moving
            }
            ++animating;
            const double rate = e.composition->frameRate() > 0 ? std::min(e.composition->frameRate(), 30.0) : 30.0;
            const int frames = std::max(1, e.composition->frameCount());
            const int next = int(double(now - e.nextAt) * rate / 1000.0) % frames;
            if (next != e.frameNo) {
                const qreal dpr = e.frame.devicePixelRatio();
                e.frame.setDevicePixelRatio(1.0);
                e.frame.fill(Qt::transparent);
                e.composition->renderInto(next, e.frame);
                e.frame.setDevicePixelRatio(dpr);
                e.frameNo = next;
                redraw = true;
            }
        } else if (e.shown == Shown::picture && !e.animatedBytes.isEmpty()) {
            if (!e.reader) {
                e.buffer = std::make_unique<QBuffer>();
                e.buffer->setData(e.animatedBytes);
                e.buffer->open(QIODevice::ReadOnly);
                e.reader = std::make_unique<QImageReader>(e.buffer.get());
                e.reader->setAllocationLimit(64);
                const QSize size = e.reader->size();
                if (size.isValid() && !e.drawSize.isEmpty())
                    e.reader->setScaledSize(size.scaled(e.drawSize.boundedTo(QSize(kArtSide, kArtSide)), Qt::KeepAspectRatio));
                e.nextAt = now;
            }
            ++animating;
            if (now < e.nextAt) continue;
            QImage next = e.reader->read();
            if (next.isNull()) {
                // The end: start again on the next tick.
                e.reader.reset();
                e.buffer.reset();
                continue;
            }
            e.picture = std::move(next);
            e.tinted = QImage();
            e.nextAt = now + std::max(20, e.reader->nextImageDelay());
            redraw = true;
        }
    }
    moving_ = animating;
    if (redraw) Q_EMIT changed();
    if (animating == 0) timer_.reset();
}

} // namespace tolm

#include "base/registry/registry.h"
#include "data/providers.h"
#include "features/media/media_providers.h"

namespace tolm {

std::shared_ptr<StickerArt> makeStickerArt(ProviderContainer& container) {
    return std::make_shared<StickerArt>(container.read(chatServiceProvider), container.read(stickerCacheProvider),
                                        container.read(lottieLibraryProvider), container.read(animationBudgetProvider),
                                        container.read(clockProvider));
}

} // namespace tolm
