#pragma once
// GIFs that play in the message rows: one movie per message while its row
// is in view, at most a few at once, dropped when the row leaves. The rows
// draw the current frame over the still.
//
// Frames are decoded on worker threads, one after another per movie, and
// scaled there to the size the row draws them at, so the UI thread only
// draws small finished frames. A GIF whose frames have more pixels than a
// picture may have does not play (its row keeps the still), nor one that
// would take the movies playing at once over that many source pixels.
//
// A file that is no GIF (a clip sent as a GIF or a video, an address of the
// outside GIF service) plays muted and looping through the video playback,
// when one is given; its muted players are rationed there.

#include "base/task_scope.h"
#include "base/worker.h"
#include "features/media/video_playback.h"
#include "platform/picture_limits.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace tolm {

class GifMovies : public QObject {
    Q_OBJECT
public:
    // The frames' size before a row says how large it draws them.
    static constexpr QSize kDefaultBox{480, 480};
    // The source pixels of all movies playing at once.
    static constexpr qint64 kPlayingPixels = kMaxPicturePixels;

    explicit GifMovies(int maxPlaying = 8, QObject* parent = nullptr);
    ~GifMovies() override;

    // Where clips that are no GIF play; none: they keep their still.
    void setVideoPlayback(std::shared_ptr<VideoPlayback> playback) { playback_ = std::move(playback); }
    // The player's state of a clip that plays through the video playback.
    std::optional<VideoState> videoState(const QString& eventId) const;

    // Plays the GIF file of a message, looping; false when the file is no
    // GIF (and no video playback takes it), its frames are over the pixel cap
    // or too many play already. A file found to hold a single frame, or
    // none, stops by itself. An http or https address plays as a clip.
    bool show(const QString& eventId, const QString& path);
    void hide(const QString& eventId);
    void hideAll();
    // The frame on show now, or none while none is decoded for the message.
    // box: the size it is drawn at, in device pixels; later frames are
    // decoded to cover it (never larger than stored).
    std::optional<QImage> frame(const QString& eventId, QSize box = {});
    bool playing(const QString& eventId) const { return movies_.count(eventId) > 0; }
    int count() const { return int(movies_.size()); }
    // The size of the message's frames as stored; invalid when it does not play.
    QSize sourceSize(const QString& eventId) const;
    // Frames decoded since the start, and how many of them on the UI thread.
    int framesDecoded() const { return framesDecoded_; }
    int framesDecodedOnUiThread() const { return framesOnUi_; }

Q_SIGNALS:
    void frameChanged(const QString& eventId);

private:
    struct Movie;
    QCoro::Task<void> play(QString eventId, Movie* movie);
    bool showClip(const QString& eventId, const QString& where);
    qint64 playingPixels() const;

    int max_;
    int framesDecoded_ = 0;
    int framesOnUi_ = 0;
    std::shared_ptr<VideoPlayback> playback_;
    std::unique_ptr<Worker> decoder_;  // made at the first show; jobs hold what they read
    std::map<QString, std::unique_ptr<Movie>> movies_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
