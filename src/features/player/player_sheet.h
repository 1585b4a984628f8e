#pragma once
// The music player as a bottom sheet: the queue (newest first), the
// current track's title and speed, a seek bar, the times and the transport
// controls. It closes itself when the music ends or a voice note takes over.
// Element keys: "player-sheet", "player-tracks" (rows "track-<event id>",
// trackRect), "player-title", "player-performer", "player-speed",
// "player-seek", "player-position", "player-duration", "player-shuffle",
// "player-previous", "player-toggle", "player-next", "player-repeat".

#include "base/feed.h"
#include "base/task_scope.h"
#include "features/player/player_bar.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;

namespace tolm {

class GlyphButton;

// The length the sheet goes by: the player's, else the queue track's.
std::optional<std::chrono::milliseconds> playerSheetLength(const VoicePlayback& playback,
                                                           const std::vector<PlayTrack>& tracks);
// The seek bar's value: position over the length within 0..1; 0 without a length.
double playerSeekValue(const VoicePlayback& playback, std::optional<std::chrono::milliseconds> length);
// Where a seek to fraction lands, in whole milliseconds.
std::chrono::milliseconds playerSeekTarget(std::chrono::milliseconds length, double fraction);

// A thin track with the part played and a knob; a press or a drag seeks
// where it is let go. Disabled, it only shows the value.
class MusicSeekBar : public QWidget {
public:
    explicit MusicSeekBar(QWidget* parent = nullptr);
    void setValue(double value);
    double value() const { return dragged_.value_or(value_); }
    std::function<void(double fraction)> onSeek;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double fractionAt(double x) const;
    double value_ = 0;
    std::optional<double> dragged_;
};

// The queue as one painted list, newest first.
class PlayerTracksView : public QWidget {
public:
    explicit PlayerTracksView(QWidget* parent = nullptr);
    void setTracks(std::vector<PlayTrack> newestFirst, std::optional<QString> current, bool playing);
    const std::vector<PlayTrack>& tracks() const { return tracks_; }
    // The row of the track ("track-" + event id); empty when it is not listed.
    QRect trackRect(const QString& eventId) const;
    std::function<void(const QString& eventId)> onTap;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::vector<PlayTrack> tracks_;
    std::optional<QString> current_;
    bool playing_ = false;
};

class PlayerSheet : public QDialog {
public:
    explicit PlayerSheet(PlayerUses uses, QWidget* parent = nullptr);
    ~PlayerSheet() override;

    PlayerTracksView* tracks() const { return tracks_; }
    MusicSeekBar* seekBar() const { return seek_; }
    // No higher than its share of a window of that height.
    void fitHeight(int windowHeight);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    std::vector<PlayTrack> queue() const;
    void fitList();
    void tapTrack(const QString& eventId);
    void run(QCoro::Task<void> action);

    PlayerUses uses_;
    PlayerTracksView* tracks_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* performer_ = nullptr;
    SpeedLabelButton* speed_ = nullptr;
    MusicSeekBar* seek_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* duration_ = nullptr;
    GlyphButton* shuffle_ = nullptr;
    GlyphButton* previous_ = nullptr;
    GlyphButton* toggle_ = nullptr;
    GlyphButton* next_ = nullptr;
    GlyphButton* repeat_ = nullptr;
    bool closing_ = false;
    Subscription playingSub_;
    Subscription modesSub_;
    TaskScope tasks_;  // last: cancelled first
};

// Opens the sheet over from's window; completes when it closes. Nothing
// opens without music playing.
QCoro::Task<void> showPlayerSheet(QPointer<QWidget> from, PlayerUses uses);

} // namespace tolm
