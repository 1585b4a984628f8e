#include "features/media/gif_movies.h"

#include <QMovie>

namespace tolm {

GifMovies::GifMovies(int maxPlaying, QObject* parent) : QObject(parent), max_(maxPlaying) {}

GifMovies::~GifMovies() = default;

bool GifMovies::show(const QString& eventId, const QString& path) {
    if (movies_.count(eventId))
        return true;
    if (int(movies_.size()) >= max_)
        return false;
    auto movie = std::make_unique<QMovie>(path);
    // A GIF header over broken data still reads as valid: it takes two frames.
    if (!movie->isValid() || movie->frameCount() < 2)
        return false;
    movie->setCacheMode(QMovie::CacheNone);  // frames are decoded as they show, never all kept
    connect(movie.get(), &QMovie::frameChanged, this, [this, eventId] { Q_EMIT frameChanged(eventId); });
    QMovie* started = movie.get();
    movies_.emplace(eventId, std::move(movie));
    started->start();
    return true;
}

void GifMovies::hide(const QString& eventId) {
    const auto it = movies_.find(eventId);
    if (it == movies_.end())
        return;
    it->second->stop();
    movies_.erase(it);
}

void GifMovies::hideAll() {
    for (auto& [id, movie] : movies_)
        movie->stop();
    movies_.clear();
}

std::optional<QImage> GifMovies::frame(const QString& eventId) const {
    const auto it = movies_.find(eventId);
    if (it == movies_.end())
        return std::nullopt;
    QImage image = it->second->currentImage();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace tolm
