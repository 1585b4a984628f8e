#pragma once
// GIFs that play in the message rows: one movie per message while its row
// is in view, at most a few at once, dropped when the row leaves. The rows
// draw the current frame over the still.

#include <QImage>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>

class QMovie;

namespace tolm {

class GifMovies : public QObject {
    Q_OBJECT
public:
    explicit GifMovies(int maxPlaying = 8, QObject* parent = nullptr);
    ~GifMovies() override;

    // Plays the GIF file of a message, looping; false when the file is no
    // animation or too many play already.
    bool show(const QString& eventId, const QString& path);
    void hide(const QString& eventId);
    void hideAll();
    // The frame on show now, or none while nothing plays for the message.
    std::optional<QImage> frame(const QString& eventId) const;
    bool playing(const QString& eventId) const { return movies_.count(eventId) > 0; }
    int count() const { return int(movies_.size()); }

Q_SIGNALS:
    void frameChanged(const QString& eventId);

private:
    int max_;
    std::map<QString, std::unique_ptr<QMovie>> movies_;
};

} // namespace tolm
