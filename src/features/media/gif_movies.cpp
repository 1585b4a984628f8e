#include "features/media/gif_movies.h"

#include "base/pause.h"
#include "widgets/boxed_image.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>

#include <algorithm>
#include <chrono>

namespace tolm {

namespace {

// Two threads: a movie decodes one frame at a time, so a large one keeps
// only one of them busy.
constexpr int kDecodeThreads = 2;
// Delays this short are read as browsers read them, so a GIF cannot make
// its frames come as fast as they decode.
constexpr int kShortestDelayMs = 10;
constexpr int kShortDelayMs = 100;

// The stored size of a GIF file's frames from its header, or invalid.
QSize gifSize(const QString& path) {
    QImageReader reader(path, "gif");
    if (!reader.canRead()) return {};
    return reader.size();
}

struct Frame {
    QImage image;
    int delayMs = 0;
    bool stop = false;   // a still, a broken file, or over the cap
    bool onWorker = false;
};

// Reads a GIF's frames in order, from the start again after the last.
// Used by one job at a time, on whichever worker thread runs it.
class FrameReader {
public:
    explicit FrameReader(QString path) : path_(std::move(path)) {}

    Frame next(QSize box) {
        Frame out;
        out.onWorker = QThread::currentThread() != QCoreApplication::instance()->thread();
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!reader_) {
                reader_ = std::make_unique<QImageReader>(path_, "gif");
                inPass_ = 0;
                // Checked before anything is decoded: the decoder allocates
                // frames of this size.
                if (!withinPixelCap(reader_->size())) break;
            }
            QImage image = reader_->canRead() ? reader_->read() : QImage();
            if (!image.isNull()) {
                ++inPass_;
                const QSize target = boxedDecodeSize(image.size(), box, true);
                out.image = target == image.size() ? std::move(image)
                                                   : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                const int delay = reader_->nextImageDelay();
                out.delayMs = delay <= kShortestDelayMs ? kShortDelayMs : delay;
                return out;
            }
            // The end of the file: again from the start, when it moves at all.
            const bool moves = looped_ || inPass_ >= 2;
            reader_.reset();
            if (!moves) break;
            looped_ = true;
        }
        out.stop = true;
        return out;
    }

private:
    QString path_;
    std::unique_ptr<QImageReader> reader_;
    int inPass_ = 0;
    bool looped_ = false;
};

} // namespace

struct GifMovies::Movie {
    QSize source;
    QSize box = kDefaultBox;
    std::shared_ptr<FrameReader> reader;
    std::optional<QImage> current;
    // A clip: its player and what it reports; frames scaled to cover the box.
    std::unique_ptr<VideoController> clip;
    Subscription clipFrames;
    Subscription clipStates;
    QImage clipFrame;
    bool clipScaled = false;
    TaskScope tasks;  // its frames end with it
    ~Movie() {
        clipFrames.cancel();
        clipStates.cancel();
    }
};

namespace {

// The picture scaled to cover box and cut to it, centred.
QImage gifClipCover(const QImage& image, QSize box) {
    if (image.isNull() || !box.isValid() || box.isEmpty() || image.size() == box) return image;
    const QImage scaled = image.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - box.width()) / 2, (scaled.height() - box.height()) / 2, box.width(),
                       box.height());
}

bool gifIsWebAddress(const QString& where) {
    return where.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
           where.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
}

} // namespace

GifMovies::GifMovies(int maxPlaying, QObject* parent) : QObject(parent), max_(maxPlaying) {}

GifMovies::~GifMovies() = default;

qint64 GifMovies::playingPixels() const {
    qint64 total = 0;
    for (const auto& [id, movie] : movies_) total += qint64(movie->source.width()) * movie->source.height();
    return total;
}

bool GifMovies::show(const QString& eventId, const QString& path) {
    if (movies_.count(eventId))
        return true;
    if (int(movies_.size()) >= max_)
        return false;
    // The header alone: nothing is decoded here.
    const QSize source = gifIsWebAddress(path) ? QSize() : gifSize(path);
    if (!source.isValid() && playback_ && (gifIsWebAddress(path) || QFileInfo(path).isFile()))
        return showClip(eventId, path);
    if (!withinPixelCap(source))
        return false;
    if (playingPixels() + qint64(source.width()) * source.height() > kPlayingPixels)
        return false;
    if (!decoder_)
        decoder_ = std::make_unique<Worker>(QStringLiteral("gifs"), kDecodeThreads);
    auto movie = std::make_unique<Movie>();
    movie->source = source;
    movie->reader = std::make_shared<FrameReader>(path);
    Movie* started = movie.get();
    movies_.emplace(eventId, std::move(movie));
    started->tasks.spawn(play(eventId, started));
    return true;
}

QCoro::Task<void> GifMovies::play(QString eventId, Movie* movie) {
    // The movie goes with hide(): its scope then ends this at the next wait.
    const CancelToken token = movie->tasks.token();
    const std::shared_ptr<FrameReader> reader = movie->reader;
    QElapsedTimer shown;
    int delay = 0;
    // A turn first: the row that showed it says its size as it paints.
    co_await token.run(pauseFor(std::chrono::milliseconds(0)));
    for (;;) {
        auto job = decoder_->run([reader, box = movie->box] { return reader->next(box); });
        Frame next = co_await token.run(std::move(job));
        if (next.stop) {
            movies_.erase(eventId);
            Q_EMIT frameChanged(eventId);
            co_return;
        }
        ++framesDecoded_;
        if (!next.onWorker) ++framesOnUi_;
        // The frame before stays up for its delay, decoding included.
        if (shown.isValid() && shown.elapsed() < delay)
            co_await token.run(pauseFor(std::chrono::milliseconds(delay - shown.elapsed())));
        movie->current = std::move(next.image);
        delay = next.delayMs;
        shown.start();
        Q_EMIT frameChanged(eventId);
    }
}

bool GifMovies::showClip(const QString& eventId, const QString& where) {
    auto movie = std::make_unique<Movie>();
    Movie* m = movie.get();
    movies_.emplace(eventId, std::move(movie));
    const VideoSource source = gifIsWebAddress(where) ? VideoSource::network(QUrl(where)) : VideoSource::file(where);
    m->clip = playback_->open(source, true, true, true);
    // Listeners only note and repaint: the list may drop the movie later,
    // never while its player reports.
    m->clipFrames = m->clip->frames().listen([this, m, eventId](const QImage& image) {
        m->clipFrame = image;
        m->clipScaled = false;
        if (m->source != image.size()) m->source = image.size();
        Q_EMIT frameChanged(eventId);
    });
    m->clipStates = m->clip->changes().listen([this, m, eventId](const VideoState& state) {
        if (state.failed) {
            // A clip that cannot play shows its still again.
            m->clipFrame = QImage();
            m->current.reset();
        }
        Q_EMIT frameChanged(eventId);
    });
    return true;
}

std::optional<VideoState> GifMovies::videoState(const QString& eventId) const {
    const auto it = movies_.find(eventId);
    if (it == movies_.end() || !it->second->clip) return std::nullopt;
    return it->second->clip->value();
}

void GifMovies::hide(const QString& eventId) {
    movies_.erase(eventId);
}

void GifMovies::hideAll() {
    movies_.clear();
}

std::optional<QImage> GifMovies::frame(const QString& eventId, QSize box) {
    const auto it = movies_.find(eventId);
    if (it == movies_.end())
        return std::nullopt;
    Movie& movie = *it->second;
    if (box.isValid() && !box.isEmpty() && box != movie.box) {
        movie.box = box;
        movie.clipScaled = false;
    }
    if (movie.clip) {
        if (movie.clipFrame.isNull() || movie.clip->value().failed) return std::nullopt;
        // Scaled once per new picture, at the size the row draws it.
        if (!movie.clipScaled) {
            movie.current = gifClipCover(movie.clipFrame, movie.box);
            movie.clipScaled = true;
        }
    }
    const auto& current = movie.current;
    if (!current || current->isNull())
        return std::nullopt;
    return current;
}

QSize GifMovies::sourceSize(const QString& eventId) const {
    const auto it = movies_.find(eventId);
    return it == movies_.end() ? QSize() : it->second->source;
}

} // namespace tolm
