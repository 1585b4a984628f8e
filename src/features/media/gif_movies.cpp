#include "features/media/gif_movies.h"

#include "base/pause.h"
#include "widgets/boxed_image.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
    TaskScope tasks;  // its frames end with it
};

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
    const QSize source = gifSize(path);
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
    if (box.isValid() && !box.isEmpty())
        it->second->box = box;
    const auto& current = it->second->current;
    if (!current || current->isNull())
        return std::nullopt;
    return current;
}

QSize GifMovies::sourceSize(const QString& eventId) const {
    const auto it = movies_.find(eventId);
    return it == movies_.end() ? QSize() : it->second->source;
}

} // namespace tolm
