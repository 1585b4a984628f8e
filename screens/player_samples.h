/*
 * Builds the player's widgets from fixed data, so a picture of them needs no sound and no chat.
 * samplePlayback makes the state of one playback, samplePlayerUses joins it with a queue, the play
 * modes and a speed, and the two widget functions pass that set to a PlayerBar or a PlayerSheet.
 * Each widget gets a set of its own, so nothing carries over from one picture to the next.
 */
#pragma once
// Pictures of the player: the bar docked under a list's top bar and
// floating over a chat, for a voice note, a long song and a song on its
// way, and the music sheet over a chat with its queue.

#include "panel_samples.h"

#include "features/player/player_bar.h"
#include "features/player/player_sheet.h"
#include "widgets/theme/theme.h"

#include <QVBoxLayout>

namespace tolm::screens {

inline VoicePlayback samplePlayback(bool music, bool playing, bool loading = false) {
    using namespace std::chrono_literals;
    VoicePlayback p;
    p.chatId = QStringLiteral("!trip:vantor.chat");
    // The song's id is that of the third track in sampleQueue, and its title, sender and length
    // agree with that track as well: 12 min 5 s here is 725000 ms there. Change both places
    // together, or the playing track no longer matches its row in the queue.
    p.eventId = music ? QStringLiteral("$song2") : QStringLiteral("$voice");
    p.music = music;
    p.title = music ? QStringLiteral("Campfire song.mp3") : QString();
    p.sender = music ? QStringLiteral("Chloe Martin") : QStringLiteral("Boris Ivanov");
    p.playing = playing;
    p.loading = loading;
    p.position = 83s;
    p.duration = music ? std::optional<std::chrono::microseconds>(12min + 5s) : std::optional<std::chrono::microseconds>(40s);
    return p;
}

inline std::vector<PlayTrack> sampleQueue() {
    using namespace std::chrono_literals;
    return {{QStringLiteral("$song0"), QStringLiteral("Morning train.mp3"), QStringLiteral("Anna Petrova"), 185000ms},
            {QStringLiteral("$song1"), QStringLiteral("By the lake.ogg"), QStringLiteral("Boris Ivanov"), std::nullopt},
            {QStringLiteral("$song2"), QStringLiteral("Campfire song.mp3"), QStringLiteral("Chloe Martin"), 725000ms},
            {QStringLiteral("$song3"), QStringLiteral("Back home, the long way round.flac"), QStringLiteral("Chloe Martin"),
             242000ms}};
}

// Uses that only show: fixed values, no controller behind them.
inline PlayerUses samplePlayerUses(std::optional<VoicePlayback> playback, double speed = 1.0) {
    PlayerUses uses;
    uses.playing = Watched<std::optional<VoicePlayback>>::fixed(std::move(playback));
    uses.queue = [] { return sampleQueue(); };
    PlayModes modes;
    // The one speed goes to the music modes here and to voiceSpeed below, so a caller need not say
    // which kind of sound it is for.
    modes.musicSpeed = speed;
    modes.shuffle = true;
    modes.repeat = PlayRepeat::all;
    uses.playModes = Watched<PlayModes>::fixed(modes);
    uses.voiceSpeed = Watched<double>::fixed(speed);
    return uses;
}

inline QWidget* playerBarSample(QWidget* parent) {
    QWidget* frame = chatBackgroundFrame(parent);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(12);
    const struct {
        VoicePlayback playback;
        double speed;
        bool docked;
    } bars[] = {
        {samplePlayback(false, true), 1.5, true},
        {samplePlayback(true, false), 1.0, true},
        {samplePlayback(false, false), 1.0, false},
        {samplePlayback(true, true), 2.0, false},
        {samplePlayback(true, false, true), 1.0, false},
    };
    for (const auto& b : bars) {
        // A docked bar gets no chat id, a floating one gets the id of the chat its own playback
        // comes from.
        auto* bar = new PlayerBar(samplePlayerUses(b.playback, b.speed),
                                  b.docked ? std::nullopt : std::optional(b.playback.chatId), b.docked, frame);
        if (b.docked) {
            column->addWidget(bar);
            continue;
        }
        // Floating: 6 px from the sides of the message area.
        auto* row = new QVBoxLayout;
        // Docked bars are added to the column directly and, as its side margins are 0, reach both
        // edges; a floating bar needs this inner layout for its margins.
        row->setContentsMargins(6, 0, 6, 0);
        row->addWidget(bar);
        column->addLayout(row);
    }
    column->addStretch();
    return frame;
}

inline QWidget* playerSheetSample(QWidget* parent) {
    return sheetOnBackdrop(parent, [](QWidget* page) {
        return new PlayerSheet(samplePlayerUses(samplePlayback(true, true), 1.5), page);
    });
}

} // namespace tolm::screens
