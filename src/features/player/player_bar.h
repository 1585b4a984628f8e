#pragma once
// The strip that shows the app's one voice or music playback away from the
// message that started it: play/pause, the title, the speed button and a
// close button that ends the playback for the whole app. The chat list docks
// it under its top bar (PlayerBarOver); a conversation floats it over the
// top of its message area. A tap on the title opens the music player sheet,
// or for a voice note leads to the message in its chat.
// Element keys: "player-bar", "player-bar-toggle", "player-bar-title",
// "player-bar-speed", "player-bar-close".

#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/models.h"
#include "features/media/voice_playback.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class GlyphButton;

// What the bar and the sheet use, as their maker binds it (playerUsesOf).
struct PlayerUses {
    std::shared_ptr<VoicePlaybackController> playback;
    Watched<std::optional<VoicePlayback>> playing;
    // The music queue, oldest first (the controller's tracks()).
    std::function<std::vector<PlayTrack>()> queue;
    std::shared_ptr<PlayModesController> modes;
    Watched<PlayModes> playModes;
    Watched<double> voiceSpeed;                  // the settings' voice speed
    std::function<void(double)> setVoiceSpeed;   // changes it there
    // Asks the chat's screen to show the message, now or when it opens.
    std::function<void(const QString& chatId, const QString& eventId)> jump;
    std::function<void(QWidget* from, const QString& chatId, const QString& title)> openChat;
    // The chat's row in the chat list; none when it is not there.
    std::function<ChatSummaryPtr(const QString& chatId)> chatRow;
};

// The little the bar is built from: it changes only when one of these does.
struct PlayerBarView {
    bool loading = false;
    bool long_ = false;  // ten minutes or more; an unknown length counts as none
    bool music = false;
    bool playing = false;
    QString performer;
    QString title;
    bool operator==(const PlayerBarView&) const = default;
};
std::optional<PlayerBarView> playerBarViewOf(const std::optional<VoicePlayback>& playback);
// Voice notes always offer the speed button, music only when long.
bool playerBarOffersSpeed(const PlayerBarView& view);

// What a tap on the bar's title does for the bar of barChat (none: the
// chat list's).
enum class PlayerTitleTap { nothing, sheet, jumpOnly, openChat };
PlayerTitleTap playerTitleTapOf(const std::optional<VoicePlayback>& playback, const std::optional<QString>& barChat);

// A framed speed label ("1.5X"): the plain colour at normal speed, the
// accent otherwise; the owner steps the speed on a click.
class SpeedLabelButton : public QAbstractButton {
public:
    // padding: app pixels around the frame, at the sides and above and below.
    SpeedLabelButton(QSizeF padding, QWidget* parent = nullptr);
    void setSpeed(double speed);
    double speed() const { return speed_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF padding_;
    double speed_ = 1.0;
};

class PlayerBar : public QWidget {
public:
    // chatId: the conversation the bar floats over; none docked in the chat list.
    PlayerBar(PlayerUses uses, std::optional<QString> chatId, bool docked, QWidget* parent = nullptr);
    ~PlayerBar() override;

    const std::optional<PlayerBarView>& view() const { return view_; }
    bool docked() const { return docked_; }
    void tapTitle();
    // Called when the bar comes or goes (a playback starts or ends).
    std::function<void(bool shown)> onShownChange;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(const std::optional<VoicePlayback>& playback);
    void showSpeed();
    void stepSpeed();
    QCoro::Task<void> toggle();

    PlayerUses uses_;
    std::optional<QString> chatId_;
    bool docked_;
    std::optional<PlayerBarView> view_;
    GlyphButton* toggle_ = nullptr;
    QWidget* title_ = nullptr;
    SpeedLabelButton* speed_ = nullptr;
    GlyphButton* close_ = nullptr;
    Subscription playingSub_;
    Subscription voiceSpeedSub_;
    Subscription modesSub_;
    TaskScope tasks_;  // last: cancelled first
};

// The docked bar above child, which fills the rest; the bar goes while
// nothing plays.
class PlayerBarOver : public QWidget {
public:
    PlayerBarOver(PlayerUses uses, QWidget* child, QWidget* parent = nullptr);
    PlayerBar* bar() const { return bar_; }

private:
    PlayerBar* bar_;
};

// True exactly while a playback exists (playing, paused or loading).
extern const Provider<bool> playerBarShownProvider;

} // namespace tolm
