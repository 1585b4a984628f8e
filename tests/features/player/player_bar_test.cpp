// The player bar and the music sheet over the app's one playback (a fake
// player on a fake clock): what the bar offers for voice and music, the
// loading state, where a tap on the title leads, the sheet's controls,
// times and seek bar, and the sheet closing when the music stops being music.

#include "features/player/player_bar.h"

#include "base/completion.h"
#include "data/chat_service_core.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "features/chat/message_list.h"
#include "features/conversation/conversation_player.h"
#include "features/media/attachment_downloads.h"
#include "features/media/media_providers.h"
#include "features/media/media_slots.h"
#include "features/media/voice_playback.h"
#include "features/player/player_sheet.h"
#include "features/player/player_uses.h"
#include "support/fake_voice_player.h"
#include "support/not_built.h"
#include "support/posted_events.h"
#include "support/run_task.h"
#include "widgets/glyphs.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

namespace tolm {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// The messages live in this room; the other one serves as a chat where they are not.
const QString kPlayerRoom = QStringLiteral("!player");
const QString kPlayerOtherRoom = QStringLiteral("!elsewhere");

// The download and the fake player's table of lengths both build the path here. If they differed,
// the player would not know the length of any file.
QString playerFileOf(const QString& id) { return QStringLiteral("/tmp/player-bar/") + id + QStringLiteral(".ogg"); }

// Files come at once, or when the test lets a held one go.
class PlayerMedia : public NotBuiltMedia {
public:
    // Keyed by event id. An entry has to be in place before playback starts, since the download
    // looks it up once, when it is called.
    std::map<QString, std::shared_ptr<Completion<bool>>> held;
    QCoro::Task<QString> downloadAttachment(QString, QString eventId, ProgressCallback) override {
        if (const auto it = held.find(eventId); it != held.end()) {
            auto wait = it->second->wait();
            co_await std::move(wait);
        }
        // The path comes back whatever value the completion was given; completing it only ends the
        // wait.
        co_return playerFileOf(eventId);
    }
};

// The file name is the id without its first character, so $first becomes first.mp3, the title the
// sheet tests look for. Without a length the attachment's duration stays unset.
ChatMessagePtr playerNote(const QString& id, MessageKind kind, std::optional<milliseconds> length,
                          const QString& sender = QStringLiteral("Ann")) {
    auto m = std::make_shared<ChatMessage>();
    m->id = id;
    m->kind = kind;
    m->status = MessageStatus::sent;
    m->senderName = sender;
    m->attachment = Attachment{};
    m->attachment->name = id.mid(1) + QStringLiteral(".mp3");
    m->attachment->duration = length;
    return m;
}

// The order of the members matters: the player is built on the clock and the downloads on the
// media, and the subscription goes before the message list it lends out. The lambdas keep this, so
// a rig must stay where it was made.
struct PlayerRig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<test::FakeVoicePlayer> player = std::make_shared<test::FakeVoicePlayer>(clock);
    PlayerMedia media;
    ProviderContainer container{{
        voicePlayerProvider.overrideWithValue(std::shared_ptr<VoicePlayer>(player)),
        attachmentDownloadsProvider.overrideWithValue(std::make_shared<AttachmentDownloads>(media)),
    }};
    ThemeScope scope{Theme::light(true)};
    MessageList messages;  // newest first
    Subscription lending;
    // Chat id and event id of each jump the bar asked for, in order.
    std::vector<std::pair<QString, QString>> jumps;
    std::vector<std::pair<QString, QString>> opened;  // chat, title
    std::map<QString, QString> rows;                  // the chat list's titles

    PlayerRig() {
        scope.resize(800, 600);
        // Lends a pointer to the live list, so a test can refill or change the messages later
        // without registering again.
        lending = controller()->watchChat(kPlayerRoom, [this] { return &messages; });
    }
    std::shared_ptr<VoicePlaybackController> controller() { return container.notifier(voicePlaybackProvider); }
    // Oldest first, as a reader lists them; the player knows the lengths
    // that are known.
    void chat(std::vector<ChatMessagePtr> oldestFirst, bool lengthsKnown = true) {
        messages.clear();
        for (auto& m : oldestFirst) {
            // The player learns a length only when the message has one and the caller wants it
            // known. With lengthsKnown false the message keeps its duration but the player does
            // not have it.
            if (lengthsKnown && m->attachment->duration) player->lengths[playerFileOf(m->id)] = *m->attachment->duration;
            // Adding at the front turns the order round: the last message given ends up at index
            // 0.
            messages.push_front(m);
        }
    }
    // Begins with the app's own wiring, then swaps in recorders for opening a chat and looking up
    // its row, so that the bar can be tested without navigation or a chat list.
    PlayerUses uses() {
        PlayerUses u = playerUsesOf(container, [this](const QString& chatId, const QString& eventId) {
            jumps.emplace_back(chatId, eventId);
        });
        u.openChat = [this](QWidget*, const QString& chatId, const QString& title) { opened.emplace_back(chatId, title); };
        u.chatRow = [this](const QString& chatId) -> ChatSummaryPtr {
            const auto it = rows.find(chatId);
            // Null is the answer for a chat that is not listed; the bar then has to find a title
            // elsewhere.
            if (it == rows.end()) return nullptr;
            auto row = std::make_shared<ChatSummary>();
            row->id = chatId;
            row->title = it->second;
            return row;
        };
        return u;
    }
    // An empty chat id puts the bar in the chat list and not in a conversation. The bar is a child
    // of the scope but owned by the caller, so it must be destroyed before the rig, as it is when
    // declared after it.
    std::unique_ptr<PlayerBar> bar(std::optional<QString> chatId = std::nullopt, bool docked = true) {
        auto made = std::make_unique<PlayerBar>(uses(), std::move(chatId), docked, &scope);
        made->resize(600, made->height());
        return made;
    }
    // Runs the start or pause to its end, then delivers the posted events so the bar has caught
    // up. It cannot be used with a held file, since the task would not finish before the test lets
    // the file go.
    void toggle(const QString& chatId, const QString& id, bool music) {
        test::run(controller()->toggle(chatId, id, music));
        test::deliverPosted(12);
    }
    // Empty when nothing is loaded or playing; a paused message still has a value.
    std::optional<VoicePlayback> playback() { return container.read(voicePlaybackProvider); }
    // Moves in steps of at most 100 ms and delivers events between them, so that the position is
    // followed along the way and not skipped in one leap. For 250 ms the steps are 100, 100 and
    // 50.
    void pass(milliseconds by) {
        for (auto left = by; left > 0ms; left -= 100ms) {
            clock->advance(std::min<milliseconds>(100ms, left));
            test::deliverPosted(4);
        }
    }
    // Looks the sheet up afresh by name, so the answer is null when none was opened.
    PlayerSheet* sheet() { return scope.findChild<PlayerSheet*>(QStringLiteral("player-sheet")); }
};

template <class W>
W* part(QWidget& root, const char* key) {
    return root.findChild<W*>(QString::fromLatin1(key));
}

TEST(PlayerBarTest, TheSpeedButtonShowsForVoiceAlwaysAndForLongMusicOnly) {
    // The limit for music includes 10 minutes itself, while 4 minutes is too short. Music of
    // unknown length counts as short, and a voice note has the button whatever its length.
    const struct {
        const char* what;
        MessageKind kind;
        std::optional<milliseconds> length;
        bool speed;
    } cases[] = {
        {"music of 12 minutes", MessageKind::audio, 12min, true},
        {"music of 10 minutes", MessageKind::audio, 10min, true},
        {"music of 4 minutes", MessageKind::audio, 4min, false},
        {"music of unknown length", MessageKind::audio, std::nullopt, false},
        {"voice note of 5 seconds", MessageKind::voice, 5s, true},
        {"voice note of unknown length", MessageKind::voice, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerRig rig;
        rig.chat({playerNote(QStringLiteral("$one"), c.kind, c.length)});
        auto bar = rig.bar();
        // The bar exists from the start but stays hidden until something plays.
        EXPECT_TRUE(bar->isHidden());
        rig.toggle(kPlayerRoom, QStringLiteral("$one"), c.kind == MessageKind::audio);
        ASSERT_TRUE(bar->view());
        EXPECT_FALSE(bar->isHidden());
        // isHidden asks about the widget's own state. The rig does not show its scope, so
        // isVisible could not tell an offered button from a withheld one.
        EXPECT_EQ(!part<QWidget>(*bar, "player-bar-speed")->isHidden(), c.speed);
    }
}

TEST(PlayerBarTest, TheSpeedButtonStepsTheVoiceSpeedForVoiceAndTheMusicSpeedForMusic) {
    PlayerRig rig;
    // The song is 12 minutes long so that the speed button is offered for it as well.
    rig.chat({playerNote(QStringLiteral("$song"), MessageKind::audio, 12min),
              playerNote(QStringLiteral("$note"), MessageKind::voice, 30s)});
    auto bar = rig.bar();
    auto* speed = part<SpeedLabelButton>(*bar, "player-bar-speed");
    rig.toggle(kPlayerRoom, QStringLiteral("$note"), false);
    speed->click();
    EXPECT_DOUBLE_EQ(rig.container.read(settingsProvider).voiceSpeed, 1.5);
    EXPECT_DOUBLE_EQ(speed->speed(), 1.5);
    // The click changed the speed for voice and left the one for music at 1.0. The two are kept in
    // different places, settings and play modes.
    EXPECT_DOUBLE_EQ(rig.container.read(playModesProvider).musicSpeed, 1.0);
    rig.toggle(kPlayerRoom, QStringLiteral("$song"), true);
    // The same button now shows the music speed, although nobody pressed it: it follows the kind
    // of what is playing.
    EXPECT_DOUBLE_EQ(speed->speed(), 1.0);
    speed->click();
    EXPECT_DOUBLE_EQ(rig.container.read(playModesProvider).musicSpeed, 1.5);
    EXPECT_DOUBLE_EQ(rig.container.read(settingsProvider).voiceSpeed, 1.5);
}

TEST(PlayerBarTest, WhileLoadingThePlayButtonShowsPauseAndCannotBePressed) {
    PlayerRig rig;
    rig.chat({playerNote(QStringLiteral("$note"), MessageKind::voice, 30s)});
    auto file = std::make_shared<Completion<bool>>();
    // Has to come before the start, or the file would arrive at once and the loading state would
    // be over before it could be checked.
    rig.media.held[QStringLiteral("$note")] = file;
    auto bar = rig.bar();
    auto* toggle = part<GlyphButton>(*bar, "player-bar-toggle");
    // Called on the controller and kept as a task, because the rig's toggle would wait for an end
    // that comes only after the file is let go.
    auto starting = rig.controller()->toggle(kPlayerRoom, QStringLiteral("$note"), false);
    test::deliverPosted(12);
    ASSERT_TRUE(rig.playback() && rig.playback()->loading);
    EXPECT_FALSE(bar->isHidden());
    // Loading already counts as on its way to playing, so the button shows pause even though no
    // sound is out yet.
    EXPECT_EQ(toggle->glyph(), Glyph::pause);
    EXPECT_FALSE(toggle->isEnabled());
    toggle->click();  // refused while disabled
    file->complete(true);
    test::run(std::move(starting));
    test::deliverPosted(12);
    ASSERT_TRUE(rig.playback());
    // Had the click during loading been taken, the note would be paused here.
    EXPECT_TRUE(rig.playback()->playing);
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_EQ(toggle->glyph(), Glyph::pause);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Pause"));
    toggle->click();
    test::deliverPosted(12);
    EXPECT_FALSE(rig.playback()->playing);
    EXPECT_EQ(toggle->glyph(), Glyph::play_arrow);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Play"));
}

TEST(PlayerBarTest, CloseEndsThePlaybackAndTheBarGoes) {
    PlayerRig rig;
    rig.chat({playerNote(QStringLiteral("$note"), MessageKind::voice, 30s)});
    auto bar = rig.bar();
    rig.toggle(kPlayerRoom, QStringLiteral("$note"), false);
    ASSERT_FALSE(bar->isHidden());
    // Other parts of the window can learn from this provider whether the bar is up, so it has to
    // change together with the bar, both ways.
    EXPECT_TRUE(rig.container.read(playerBarShownProvider));
    EXPECT_EQ(part<QWidget>(*bar, "player-bar-close")->toolTip(), QStringLiteral("Close"));
    part<GlyphButton>(*bar, "player-bar-close")->click();
    test::deliverPosted(12);
    EXPECT_FALSE(rig.playback());
    EXPECT_FALSE(rig.player->playing);
    // At least one stop is asked for; how many the controller sends on the way is left open.
    EXPECT_GE(rig.player->stops, 1);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(rig.container.read(playerBarShownProvider));
}

TEST(PlayerBarTest, ATapOnAVoiceNotesTitleJumpsToItAndOpensItsChatOnlyFromElsewhere) {
    const struct {
        const char* what;
        std::optional<QString> barChat;
        bool listed;  // the note's chat has a row in the chat list
        bool opens;
        QString title;
    } cases[] = {
        {"in the same chat", kPlayerRoom, true, false, {}},
        {"in another chat", kPlayerOtherRoom, true, true, QStringLiteral("Team")},
        {"in the chat list", std::nullopt, true, true, QStringLiteral("Team")},
        {"in the chat list, the chat not listed", std::nullopt, false, true, QStringLiteral("Ann")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerRig rig;
        if (c.listed) rig.rows[kPlayerRoom] = QStringLiteral("Team");
        rig.chat({playerNote(QStringLiteral("$note"), MessageKind::voice, 30s)});
        // A bar with a chat of its own floats over the messages; one without is docked.
        auto bar = rig.bar(c.barChat, !c.barChat);
        rig.toggle(kPlayerRoom, QStringLiteral("$note"), false);
        bar->tapTitle();
        // The jump is asked for in every case, also when the chat has to be opened as well.
        ASSERT_EQ(rig.jumps.size(), 1u);
        EXPECT_EQ(rig.jumps[0], std::make_pair(kPlayerRoom, QStringLiteral("$note")));
        ASSERT_EQ(rig.opened.size(), c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_EQ(rig.opened[0], std::make_pair(kPlayerRoom, c.title));
        }
        // The sheet is for music and must not come up for a voice note.
        EXPECT_FALSE(rig.sheet());
    }
}

TEST(PlayerBarTest, TheTitleTapDecides) {
    VoicePlayback voice;
    voice.chatId = kPlayerRoom;
    // A copy that differs in the music flag alone, so the table shows what that flag decides.
    VoicePlayback music = voice;
    music.music = true;
    const struct {
        std::optional<VoicePlayback> playback;
        std::optional<QString> barChat;
        PlayerTitleTap tap;
    } cases[] = {
        {std::nullopt, std::nullopt, PlayerTitleTap::nothing},
        {music, kPlayerRoom, PlayerTitleTap::sheet},
        {music, std::nullopt, PlayerTitleTap::sheet},
        {voice, kPlayerRoom, PlayerTitleTap::jumpOnly},
        {voice, kPlayerOtherRoom, PlayerTitleTap::openChat},
        {voice, std::nullopt, PlayerTitleTap::openChat},
    };
    for (const auto& c : cases) EXPECT_EQ(playerTitleTapOf(c.playback, c.barChat), c.tap);
}

// ---- the sheet

struct SheetRig : PlayerRig {
    // A member of the derived struct, so it is destroyed before the scope that is its parent.
    std::unique_ptr<PlayerBar> shown;
    // Two songs in the chat (the older first) and a voice note after them.
    explicit SheetRig(bool lengthsKnown = true) {
        // After the turn in chat the note is at index 0, $second at 1 and $first at 2.
        chat({playerNote(QStringLiteral("$first"), MessageKind::audio, 3min, QStringLiteral("Band")),
              playerNote(QStringLiteral("$second"), MessageKind::audio, 4min, QStringLiteral("Choir")),
              playerNote(QStringLiteral("$note"), MessageKind::voice, 30s)},
             lengthsKnown);
        shown = bar();
    }
    // Takes the user's way, by starting the song and tapping the bar's title. The sheet is null if
    // the tap did not open one.
    PlayerSheet* open(const QString& song) {
        toggle(kPlayerRoom, song, true);
        shown->tapTitle();
        test::deliverPosted(4);
        return sheet();
    }
};

TEST(PlayerSheetTest, TheTitleOfMusicOpensTheSheetWithTheQueueNewestFirst) {
    SheetRig rig;
    PlayerSheet* sheet = rig.open(QStringLiteral("$first"));
    ASSERT_TRUE(sheet);
    const std::vector<PlayTrack>& tracks = sheet->tracks()->tracks();
    // The chat has three messages, but the queue takes the two songs and leaves the voice note
    // out.
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].eventId, QStringLiteral("$second"));
    EXPECT_EQ(tracks[1].eventId, QStringLiteral("$first"));
    EXPECT_LT(sheet->tracks()->trackRect(QStringLiteral("$second")).top(),
              sheet->tracks()->trackRect(QStringLiteral("$first")).top());
    // An id without a row gives an empty rectangle.
    EXPECT_TRUE(sheet->tracks()->trackRect(QStringLiteral("$note")).isEmpty());
    EXPECT_EQ(part<QLabel>(*sheet, "player-title")->text(), QStringLiteral("first.mp3"));
    EXPECT_EQ(part<QLabel>(*sheet, "player-performer")->text(), QStringLiteral("Band"));
    // The 3 minutes of $first, a length the player knows as well.
    EXPECT_EQ(part<QLabel>(*sheet, "player-duration")->text(), QStringLiteral("3:00"));
    EXPECT_TRUE(part<QWidget>(*sheet, "player-seek")->isEnabled());
    // A track's row starts it; the current one's pauses it.
    sheet->tracks()->onTap(QStringLiteral("$second"));
    test::deliverPosted(12);
    EXPECT_EQ(rig.playback()->eventId, QStringLiteral("$second"));
    sheet->tracks()->onTap(QStringLiteral("$second"));
    test::deliverPosted(12);
    EXPECT_FALSE(rig.playback()->playing);
}

TEST(PlayerSheetTest, PreviousRestartsAfterTenSecondsAndGoesBackBefore) {
    // At 12 seconds the button starts the same song over; at 5 it goes to the song before, which
    // is the older message.
    const struct {
        milliseconds at;
        QString then;
        bool restarted;
    } cases[] = {
        {12s, QStringLiteral("$second"), true},
        {5s, QStringLiteral("$first"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at.count());
        SheetRig rig;
        PlayerSheet* sheet = rig.open(QStringLiteral("$second"));
        ASSERT_TRUE(sheet);
        // Played on in small steps, because the label has to follow the position up to the moment
        // of the click.
        rig.pass(c.at);
        ASSERT_TRUE(rig.playback());
        EXPECT_EQ(part<QLabel>(*sheet, "player-position")->text(),
                  c.at == 12s ? QStringLiteral("0:12") : QStringLiteral("0:05"));
        part<GlyphButton>(*sheet, "player-previous")->click();
        test::deliverPosted(12);
        ASSERT_TRUE(rig.playback());
        EXPECT_EQ(rig.playback()->eventId, c.then);
        // The exact position is checked for the restart alone; after a change of song the event id
        // is what counts.
        if (c.restarted) {
            EXPECT_EQ(rig.playback()->position, microseconds(0));
        }
    }
}

TEST(PlayerSheetTest, AnUnknownLengthLeavesTheDurationEmptyAndTheSeekBarDisabled) {
    SheetRig rig(false);
    // Index 1 is $second, since the list is newest first. The replacement has no duration and the
    // rig told the player none, so the length is unknown on both sides. It has to be swapped
    // before the sheet opens.
    rig.messages[1] = playerNote(QStringLiteral("$second"), MessageKind::audio, std::nullopt, QStringLiteral("Choir"));
    PlayerSheet* sheet = rig.open(QStringLiteral("$second"));
    ASSERT_TRUE(sheet);
    // Empty text and not 0:00, which would read as a real length.
    EXPECT_EQ(part<QLabel>(*sheet, "player-duration")->text(), QString());
    EXPECT_FALSE(part<QWidget>(*sheet, "player-seek")->isEnabled());
    EXPECT_DOUBLE_EQ(sheet->seekBar()->value(), 0);
}

TEST(PlayerSheetTest, ASeekGoesToTheFractionOfTheLengthInWholeMilliseconds) {
    SheetRig rig;
    PlayerSheet* sheet = rig.open(QStringLiteral("$first"));
    ASSERT_TRUE(sheet);
    sheet->seekBar()->onSeek(0.5);
    test::deliverPosted(12);
    // Half of 3 minutes is 90 seconds, or 90,000,000 microseconds.
    EXPECT_EQ(rig.player->at, microseconds(90'000'000));
    // 1001 / 3 is about 333.67 and rounds to 334, the nearest whole millisecond.
    EXPECT_EQ(playerSeekTarget(milliseconds(1001), 1.0 / 3), milliseconds(334));
    // A fraction above 1 stops at the end of the track.
    EXPECT_EQ(playerSeekTarget(milliseconds(1000), 1.5), milliseconds(1000));
}

TEST(PlayerSheetTest, TheModesFollowTheirButtons) {
    SheetRig rig;
    PlayerSheet* sheet = rig.open(QStringLiteral("$first"));
    ASSERT_TRUE(sheet);
    auto* repeat = part<GlyphButton>(*sheet, "player-repeat");
    // The button goes round from no repeat to the list, to one track and back to none. No repeat
    // and repeat list share a glyph, so the tooltip is checked too.
    const struct {
        PlayRepeat repeat;
        Glyph glyph;
        const char* tip;
    } steps[] = {{PlayRepeat::all, Glyph::repeat, "Repeat list"},
                 {PlayRepeat::one, Glyph::repeat_one, "Repeat one"},
                 {PlayRepeat::none, Glyph::repeat, "Repeat"}};
    EXPECT_EQ(repeat->toolTip(), QStringLiteral("Repeat"));
    for (const auto& s : steps) {
        repeat->click();
        EXPECT_EQ(rig.container.read(playModesProvider).repeat, s.repeat);
        EXPECT_EQ(repeat->glyph(), s.glyph);
        EXPECT_EQ(repeat->toolTip(), QString::fromLatin1(s.tip));
    }
    part<GlyphButton>(*sheet, "player-shuffle")->click();
    EXPECT_TRUE(rig.container.read(playModesProvider).shuffle);
}

TEST(PlayerSheetTest, AVoiceNoteStartedWhileTheSheetIsOpenClosesIt) {
    SheetRig rig;
    // A QPointer turns null when the sheet is deleted, so it can be asked after the sheet has
    // closed.
    QPointer<PlayerSheet> sheet = rig.open(QStringLiteral("$first"));
    ASSERT_TRUE(sheet);
    rig.toggle(kPlayerRoom, QStringLiteral("$note"), false);
    test::deliverPosted(12);
    // Closing may delete the sheet or just hide it; either is fine.
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    // Searched by name as well, in case another sheet had come up in place of the first.
    EXPECT_FALSE(rig.sheet() && rig.sheet()->isVisible());
}

TEST(PlayerSheetTest, TheSheetClosesWhenTheMusicEnds) {
    SheetRig rig;
    QPointer<PlayerSheet> sheet = rig.open(QStringLiteral("$first"));
    ASSERT_TRUE(sheet);
    // Ends the playback from outside the sheet, which has to notice by itself that nothing is left
    // to show.
    test::run(rig.controller()->stop());
    test::deliverPosted(12);
    EXPECT_TRUE(!sheet || !sheet->isVisible());
}

TEST(PlayerSheetTest, NoSheetOpensForAVoiceNote) {
    PlayerRig rig;
    rig.chat({playerNote(QStringLiteral("$note"), MessageKind::voice, 30s)});
    rig.toggle(kPlayerRoom, QStringLiteral("$note"), false);
    // Asked for directly, past the title tap that would lead elsewhere, so the function itself has
    // to refuse. The run also shows that its task ends without anyone closing a sheet.
    test::run(showPlayerSheet(&rig.scope, rig.uses()));
    EXPECT_FALSE(rig.sheet());
}

// ---- where the bar sits

TEST(PlayerBarPlaceTest, TheDockedBarStandsAboveItsChildWhileSomethingPlays) {
    PlayerRig rig;
    rig.chat({playerNote(QStringLiteral("$note"), MessageKind::voice, 30s)});
    auto* child = new QWidget;
    PlayerBarOver over(rig.uses(), child);
    over.resize(400, 500);
    over.show();
    test::deliverPosted(4);
    EXPECT_TRUE(over.bar()->isHidden());
    EXPECT_TRUE(over.bar()->docked());
    // A hidden bar takes no room, so the child begins at the very top.
    EXPECT_EQ(child->geometry().top(), 0);
    rig.toggle(kPlayerRoom, QStringLiteral("$note"), false);
    test::deliverPosted(4);
    EXPECT_FALSE(over.bar()->isHidden());
    // QRect::bottom is the last row inside the rectangle, so the child starts one pixel below it.
    EXPECT_EQ(child->geometry().top(), over.bar()->geometry().bottom() + 1);
}

TEST(PlayerBarPlaceTest, TheFloatingBarLiesOverTheTopOfTheMessagesAndOutlivesNoChat) {
    PlayerRig rig;
    rig.chat({playerNote(QStringLiteral("$note"), MessageKind::voice, 30s)});
    // Declared after the rig, so it is gone before the scope that is its parent.
    QWidget screen(&rig.scope);
    auto* list = new MessageListView(&screen);
    list->setGeometry(0, 50, 400, 500);
    auto floating = std::make_unique<ConversationPlayer>(rig.uses(), watched(rig.container, playerBarShownProvider),
                                                         kPlayerRoom, *list, screen);
    screen.resize(400, 550);
    screen.show();
    // Held through a QPointer so that the end of the test can see it deleted along with the
    // conversation.
    QPointer<PlayerBar> bar = floating->bar();
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(bar->docked());
    rig.toggle(kPlayerRoom, QStringLiteral("$note"), false);
    EXPECT_FALSE(bar->isHidden());
    // The list starts at 50, and the bar keeps 6 px from its top and sides: 50 + 6 = 56 down and
    // 400 - 12 = 388 across.
    EXPECT_EQ(bar->geometry(), QRect(6, 56, 388, 36));
    // Leaving the chat takes its bar, not the sound.
    floating.reset();
    EXPECT_FALSE(bar);
    // The playback belongs to the container and not to the conversation, so it plays on when the
    // bar is gone.
    EXPECT_TRUE(rig.playback() && rig.playback()->playing);
}

} // namespace
} // namespace tolm

namespace tolm {
namespace {

// The chat list's rows, as the chat service lists them.
class PlayerRowsService final : public NotBuiltChatList, public NotBuiltChatService {
public:
    // Offers itself as the chat list and answers nothing else; the remaining calls stay as the
    // not-built bases have them.
    PlayerRowsService() {
        Answers answers;
        answers.chatList = this;
        answerWith(answers);
    }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return feed; }
    // One feed, handed out on each call, so rows the test emits reach whoever is watching. Rows
    // are told apart by their id.
    std::shared_ptr<ChatRowsFeed> feed = std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
};

TEST(PlayerUsesTest, TheChatRowComesFromTheChatListAndIsNoneWhenNotListed) {
    auto service = std::make_shared<PlayerRowsService>();
    auto clock = std::make_shared<test::FakeClock>();
    ProviderContainer container{{
        chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
        voicePlayerProvider.overrideWithValue(std::shared_ptr<VoicePlayer>(std::make_shared<test::FakeVoicePlayer>(clock))),
    }};
    // The app's own wiring is used here, since the rig above replaces the very lookup under test.
    // It is made before any rows arrive, so a row found later proves that the lookup reads the
    // current list.
    const PlayerUses uses = playerUsesOf(container, {});
    EXPECT_EQ(uses.chatRow(kPlayerRoom), nullptr) << "no rows yet";
    auto row = std::make_shared<ChatSummary>();
    row->id = kPlayerRoom;
    row->title = QStringLiteral("Weekend trip");
    // Emitting gives the list its first rows, and no turn of the event loop is needed before the
    // lookup finds them.
    service->feed->emit({row});
    ASSERT_NE(uses.chatRow(kPlayerRoom), nullptr);
    EXPECT_EQ(uses.chatRow(kPlayerRoom)->title, QStringLiteral("Weekend trip"));
    // With rows present, a chat that is not among them still gives null.
    EXPECT_EQ(uses.chatRow(kPlayerOtherRoom), nullptr);
}

} // namespace
} // namespace tolm
