// The system media mirror: what it hands the system controls for a voice
// note or a track (hidden while the lock hides names), when it hands over
// again (the 2 s drift on a fake clock, speed and lock changes), that a
// track switch never blanks the controls while an ended playback clears
// them at the end of the turn, that media keys drive the real playback
// controller, and that signing out stops the music.

#include "features/player/system_media_host.h"

#include "base/async_errors.h"
#include "data/chat_exception.h"
#include "data/passcode/passcode_controller.h"
#include "data/passcode/passcode_store.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "support/fake_clock.h"
#include "support/fake_voice_player.h"
#include "support/not_built.h"
#include "support/posted_events.h"
#include "support/run_task.h"

#include <QLocale>
#include <QWidget>

#include <set>

#include <gtest/gtest.h>

namespace tolm {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;
using test::FakeClock;

// The system controls as a list of what they were told: an entry for each
// show, none for each clear.
class RecordingSystemMedia final : public SystemMedia {
public:
    void show(const NowPlaying& entry) override { told.push_back(entry); }
    void clear() override { told.push_back(std::nullopt); }
    // The host subscribes to this stream, so press() can play the part of a hardware key, and a
    // test can ask the stream whether anybody still listens.
    EventStream<MediaCommand>& commands() override { return commands_; }
    void press(MediaCommand command) { commands_.emit(command); }

    // Nothing empties this list, so the tests check its size as a running total: a change that
    // must be told adds one entry, a change that must not leaves the size as it was.
    std::vector<std::optional<NowPlaying>> told;

private:
    EventStream<MediaCommand> commands_;
};

// The ids and the length are fixed, so two calls that differ only in position describe the same
// note further on. The drift tests rely on that. The title stays unset, and the sender is what the
// controls show in its place.
VoicePlayback mirrorVoice(bool playing = true, microseconds position = 0s) {
    VoicePlayback p;
    p.eventId = QStringLiteral("$voice");
    p.chatId = QStringLiteral("!room");
    p.sender = QStringLiteral("Anna");
    p.playing = playing;
    p.position = position;
    p.duration = 60s;
    return p;
}

// A second id and title make another track, which is what a switch needs. The music flag selects
// the music speed and the title with performer, and the position stays at its default, shown as
// 0:00:00.
VoicePlayback mirrorTrack(const QString& id = QStringLiteral("$song"), const QString& title = QStringLiteral("Song.mp3")) {
    VoicePlayback p;
    p.eventId = id;
    p.chatId = QStringLiteral("!room");
    p.title = title;
    p.sender = QStringLiteral("Boris");
    p.music = true;
    p.playing = true;
    p.duration = 200s;
    return p;
}

// The host over feeds the test moves.
struct MirrorRig {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<RecordingSystemMedia> media = std::make_shared<RecordingSystemMedia>();
    std::shared_ptr<Feed<std::optional<VoicePlayback>>> playback =
        std::make_shared<Feed<std::optional<VoicePlayback>>>(std::optional<VoicePlayback>());
    std::shared_ptr<Feed<double>> musicSpeed = std::make_shared<Feed<double>>(1.0);
    std::shared_ptr<Feed<double>> voiceSpeed = std::make_shared<Feed<double>>(1.0);
    std::shared_ptr<Feed<bool>> locked = std::make_shared<Feed<bool>>(false);
    std::shared_ptr<Feed<AsyncValue<bool>>> loggedIn =
        std::make_shared<Feed<AsyncValue<bool>>>(AsyncValue<bool>::data(true));
    // A plain flag, not a feed: changing it tells the host nothing. Set it first and then emit on
    // locked, otherwise the host reads the old value when it reacts to the lock.
    bool hides = false;
    // Declared after the feeds and the flag, so it is destroyed before them.
    std::unique_ptr<QWidget> view = std::make_unique<QWidget>();
    SystemMediaHost* host = nullptr;

    explicit MirrorRig(QLocale locale = QLocale(QLocale::English, QLocale::UnitedStates)) {
        // The words for a voice note and for hidden music follow the locale of this widget, so it
        // is set before the host is made.
        view->setLocale(locale);
        // No controller is set here, so this rig covers only what is shown. Media keys are tested
        // on the wired rig below.
        SystemMediaHost::Uses uses;
        uses.media = media;
        uses.clock = clock;
        uses.playback = Watched<std::optional<VoicePlayback>>::of(playback);
        uses.musicSpeed = Watched<double>::of(musicSpeed, 1.0);
        uses.voiceSpeed = Watched<double>::of(voiceSpeed, 1.0);
        uses.locked = Watched<bool>::of(locked);
        // Read through the rig at the time of the call, not copied now. The captured pointer also
        // means that the rig must stay where it was built.
        uses.hides = [this] { return hides; };
        uses.loggedIn = Watched<AsyncValue<bool>>::of(loggedIn);
        host = new SystemMediaHost(std::move(uses), view.get());
    }
    // The host answers an emitted playback within this call, so a test may look at the told list
    // straight away. Only the clear after an ended playback waits for the posted events.
    void play(const std::optional<VoicePlayback>& p) { playback->emit(p); }
    // Needs a told list that is not empty and does not end in a clear; both back() and the
    // dereference are undefined otherwise.
    const NowPlaying& last() const { return *media->told.back(); }
};

TEST(SystemMediaHostTest, AVoiceNoteAndATrackAreNamedByTheirKind) {
    MirrorRig rig;
    // A speed set while nothing plays is remembered but not told: the list holds one entry after
    // the play below, not two.
    rig.voiceSpeed->emit(1.5);
    rig.play(mirrorVoice(true, 3s));
    ASSERT_EQ(rig.media->told.size(), 1u);
    // A voice note puts the sender in the title's place and its kind in the performer's. It has no
    // "skips" mark, which the track below does have.
    EXPECT_EQ(rig.last().toString(),
              QStringLiteral("NowPlaying(Anna, Voice message, playing at 0:00:03.000000 of 0:01:00.000000, x1.5)"));
    rig.musicSpeed->emit(2.0);
    rig.play(mirrorTrack());
    EXPECT_EQ(rig.last().toString(),
              QStringLiteral("NowPlaying(Song.mp3, Boris, playing at 0:00:00.000000 of 0:03:20.000000, x2.0, skips)"));
    // Loading counts as not playing.
    VoicePlayback loading = mirrorTrack(QStringLiteral("$next"), QStringLiteral("Next.mp3"));
    // The playing flag is still true in this value, so the false expected below can come only from
    // the loading flag.
    loading.loading = true;
    rig.play(loading);
    EXPECT_FALSE(rig.last().playing);
}

TEST(SystemMediaHostTest, TheLockHidesTheNamesAndUnlockingShowsThemAtOnce) {
    const struct {
        const char* name;
        QLocale locale;
        VoicePlayback playback;
        // UTF-16 literals, so that the Russian texts compare with a QString without depending on a
        // narrow encoding.
        const char16_t* hiddenTitle;
        const char16_t* title;
        const char16_t* artist;
    } cases[] = {
        {"voice", QLocale(QLocale::English), mirrorVoice(), u"Voice message", u"Anna", u"Voice message"},
        {"voice, Russian", QLocale(QLocale::Russian), mirrorVoice(), u"Голосовое сообщение", u"Anna",
         u"Голосовое сообщение"},
        {"track", QLocale(QLocale::English), mirrorTrack(), u"Music", u"Song.mp3", u"Boris"},
        {"track, Russian", QLocale(QLocale::Russian), mirrorTrack(), u"Музыка", u"Song.mp3", u"Boris"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MirrorRig rig(c.locale);
        rig.hides = true;
        // Nothing plays yet, so this lock change tells nothing. The two entries counted after
        // unlocking are therefore the hidden one from the play and the named one from the unlock.
        rig.locked->emit(true);
        rig.play(c.playback);
        EXPECT_EQ(rig.last().title, QString::fromUtf16(c.hiddenTitle));
        EXPECT_EQ(rig.last().artist, QString()) << "no performer while hidden";
        // Unlocking tells the playback again, with nothing else changed.
        rig.hides = false;
        rig.locked->emit(false);
        ASSERT_EQ(rig.media->told.size(), 2u);
        EXPECT_EQ(rig.last().title, QString::fromUtf16(c.title));
        EXPECT_EQ(rig.last().artist, QString::fromUtf16(c.artist));
        // And locking hides them again at once.
        rig.hides = true;
        rig.locked->emit(true);
        // The last entry carried the real name until now, so a hidden title here proves that
        // locking sent a new one.
        EXPECT_EQ(rig.last().title, QString::fromUtf16(c.hiddenTitle));
    }
}

TEST(SystemMediaHostTest, ASpeedChangeForcesAnUpdateWithoutDrift) {
    MirrorRig rig;
    rig.play(mirrorVoice(true, 5s));
    ASSERT_EQ(rig.media->told.size(), 1u);
    // The same place as the course says: nothing to tell.
    rig.clock->advance(1s);
    // Shown at 5 s with one second passed at normal speed, the course says 5 + 1 = 6 s, exactly
    // what is reported. The drift is zero and the list stays at one entry.
    rig.play(mirrorVoice(true, 6s));
    EXPECT_EQ(rig.media->told.size(), 1u);
    // Neither the clock nor the position moves here, so the new entry is due to the speed alone.
    // System controls run their own position forward at the speed they were given, and would go
    // wrong with the old one.
    rig.voiceSpeed->emit(2.0);
    ASSERT_EQ(rig.media->told.size(), 2u);
    EXPECT_DOUBLE_EQ(rig.last().speed, 2.0);
    // The music speed forces one too, even while a voice note plays.
    rig.musicSpeed->emit(1.5);
    // The update is sent although the entry is the same as before, since a voice note does not use
    // the music speed.
    EXPECT_EQ(rig.media->told.size(), 3u);
    EXPECT_DOUBLE_EQ(rig.last().speed, 2.0) << "a voice note keeps the voice speed";
}

// The course is 10 s plus the elapsed time multiplied by the speed, or just 10 s while paused. At
// double speed, 3 s later it stands at 10 + 3 * 2 = 16 s, so a report of 13 s is 3 s behind and is
// told. At normal speed the same 13 s is on course. The limit itself counts as drift: 15 s against
// 13 s is told, 14.9 s is not, and the same holds in the other direction.
TEST(SystemMediaHostTest, APositionIsToldOnlyWhenItDriftsTwoSeconds) {
    // Shown at 10 s; after elapsed the playback reports its position.
    const struct {
        const char* name;
        double speed;
        bool playing;
        std::chrono::milliseconds elapsed;
        std::chrono::milliseconds reported;
        bool told;
    } cases[] = {
        {"on course", 1.0, true, 3s, 13s, false},
        {"1.9 s ahead", 1.0, true, 3s, 14900ms, false},
        {"2 s ahead", 1.0, true, 3s, 15s, true},
        {"1.9 s behind", 1.0, true, 3s, 11100ms, false},
        {"2 s behind", 1.0, true, 3s, 11s, true},
        {"on course at double speed", 2.0, true, 3s, 16s, false},
        {"behind at double speed", 2.0, true, 3s, 13s, true},
        {"paused in place", 1.0, false, 3s, 10s, false},
        {"paused, moved 1.9 s", 1.0, false, 3s, 11900ms, false},
        {"paused, moved 2 s", 1.0, false, 3s, 12s, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MirrorRig rig;
        // Set before the playback starts, because a speed change during it would force an entry of
        // its own and spoil the count.
        rig.voiceSpeed->emit(c.speed);
        rig.play(mirrorVoice(c.playing, 10s));
        ASSERT_EQ(rig.media->told.size(), 1u);
        // Only the fake clock moves, so the elapsed time is exact and the cases close to the limit
        // cannot depend on how fast the test runs.
        rig.clock->advance(c.elapsed);
        rig.play(mirrorVoice(c.playing, c.reported));
        EXPECT_EQ(rig.media->told.size(), c.told ? 2u : 1u);
        if (c.told) {
            // The new entry carries the position the playback reported, not the one worked out
            // from the course.
            EXPECT_EQ(rig.last().position, microseconds(c.reported));
        }
    }
}

TEST(SystemMediaHostTest, AnyOtherChangeIsToldAtOnce) {
    MirrorRig rig;
    rig.play(mirrorVoice(true, 10s));
    // The position stays at 10 s and the clock stands still throughout, so drift can explain none
    // of the entries. Each value is built from the one before and differs from it in one field,
    // which ties each new entry to that field.
    VoicePlayback paused = mirrorVoice(false, 10s);
    rig.play(paused);
    EXPECT_EQ(rig.media->told.size(), 2u) << "playing to paused";
    VoicePlayback longer = paused;
    longer.duration = 61s;
    rig.play(longer);
    EXPECT_EQ(rig.media->told.size(), 3u) << "a new length";
    VoicePlayback renamed = longer;
    renamed.sender = QStringLiteral("Anna K.");
    rig.play(renamed);
    EXPECT_EQ(rig.media->told.size(), 4u) << "a new name";
}

TEST(SystemMediaHostTest, ASwitchOfTracksNeverBlanksTheControls) {
    MirrorRig rig;
    rig.play(mirrorTrack());
    // The first track ends and the next starts within the same turn.
    rig.play(std::nullopt);
    rig.play(mirrorTrack(QStringLiteral("$song2"), QStringLiteral("Second.mp3")));
    // Runs the clear that the end of the first track may have posted. By now the second track
    // plays, so that clear must come to nothing; without this call the test would pass before it
    // had its chance.
    test::deliverPosted();
    ASSERT_EQ(rig.media->told.size(), 2u);
    EXPECT_TRUE(rig.media->told[0] && rig.media->told[1]) << "no clear between the tracks";
    EXPECT_EQ(rig.last().title, QStringLiteral("Second.mp3"));
    // The playback ends: the controls are cleared at the end of the turn, once.
    rig.play(std::nullopt);
    // A second end in the same turn must not lead to a second clear; the size of 3 below allows
    // for one only.
    rig.play(std::nullopt);
    EXPECT_EQ(rig.media->told.size(), 2u) << "not before the turn ends";
    test::deliverPosted();
    ASSERT_EQ(rig.media->told.size(), 3u);
    EXPECT_FALSE(rig.media->told.back());
    // Nothing shown, nothing more to clear.
    rig.play(std::nullopt);
    test::deliverPosted();
    EXPECT_EQ(rig.media->told.size(), 3u);
}

TEST(SystemMediaHostTest, DroppingTheHostClearsTheControlsAndStopsListening) {
    MirrorRig rig;
    rig.play(mirrorVoice());
    // The clear comes from the destructor itself, with no wait for posted events. The rig's host
    // pointer dangles from here on and must not be used.
    delete rig.host;
    ASSERT_EQ(rig.media->told.size(), 2u);
    EXPECT_FALSE(rig.media->told.back());
    // The feeds outlive the host. Emitting on them now would call into a deleted object if any of
    // its subscriptions were left.
    rig.play(mirrorVoice(false));
    rig.voiceSpeed->emit(2.0);
    EXPECT_EQ(rig.media->told.size(), 2u);
    EXPECT_FALSE(rig.media->commands().hasListeners());
}

TEST(SystemMediaHostTest, WithTheDefaultBindingNothingReachesTheSystem) {
    MirrorRig rig;
    // A second host beside the rig's own, both on the same playback feed. The rig's host goes on
    // telling the recording media, so this test looks only at what the new host says of itself.
    auto none = std::make_shared<NoSystemMedia>();
    SystemMediaHost::Uses uses;
    uses.media = none;
    uses.clock = rig.clock;
    uses.playback = Watched<std::optional<VoicePlayback>>::of(rig.playback);
    // The speeds, the lock, the hiding and the sign-in state are left unset: a host has to work
    // with a playback feed alone.
    auto* host = new SystemMediaHost(std::move(uses), rig.view.get());
    rig.play(mirrorTrack());
    EXPECT_TRUE(host->shown()) << "the mirror keeps up even with nothing to show it";
    rig.play(std::nullopt);
    test::deliverPosted();
    EXPECT_FALSE(host->shown());
}

// ---- the host as the gate builds it: over the registry, with the real
// playback controller on a fake player.

ChatMessagePtr mirrorNote(const QString& id, MessageKind kind, std::chrono::milliseconds length) {
    auto m = std::make_shared<ChatMessage>();
    m->id = id;
    m->kind = kind;
    m->status = MessageStatus::sent;
    m->senderName = QStringLiteral("Boris");
    Attachment a;
    // Drops the leading "$", so "$one" becomes "one.mp3", the title the wired tests expect to see.
    a.name = id.mid(1) + QStringLiteral(".mp3");
    a.duration = length;
    m->attachment = a;
    return m;
}

// The id keeps its "$" here. The path serves as a key: fetch() returns it and the player's lengths
// are stored under it, so both must be made by this function.
QString mirrorPath(const QString& id) { return QStringLiteral("/tmp/mirror-test/") + id + QStringLiteral(".mp3"); }

// The overrides and callbacks below hold a pointer to this rig, so it must not be moved or copied.
// The container is declared after the clock, the player, the files and the messages that those
// callbacks use, and so is destroyed before them.
struct WiredMirrorRig {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // The player takes the clock in its initializer, so the clock has to be declared first.
    std::shared_ptr<test::FakeVoicePlayer> player = std::make_shared<test::FakeVoicePlayer>(clock);
    std::shared_ptr<RecordingSystemMedia> media = std::make_shared<RecordingSystemMedia>();
    std::shared_ptr<Feed<bool>> loggedIn = std::make_shared<Feed<bool>>(true);
    std::set<QString> failing;  // files that cannot be had
    MessageList messages;       // newest first
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<QWidget> view = std::make_unique<QWidget>();
    SystemMediaHost* host = nullptr;
    Subscription lending;
    int uncaught = 0;
    UncaughtErrorHandler before;

    WiredMirrorRig() {
        std::vector<Override> overrides;
        overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)));
        overrides.push_back(systemMediaProvider.overrideWithValue(std::shared_ptr<SystemMedia>(media)));
        overrides.push_back(chatServiceOrNoneProvider.overrideWithValue(std::make_shared<NotBuiltChatService>()));
        overrides.push_back(loggedInProvider.overrideWith([feed = loggedIn](Ref&) { return StreamSource<bool>::of(feed); }));
        overrides.push_back(passcodeProvider.overrideWith([c = clock](Ref&) {
            return std::make_shared<PasscodeController>(std::make_shared<MemoryPasscodeStore>(), c, false, 10);
        }));
        // The playback controller is the real one; only its player and its way of getting files
        // are replaced. That lets the tests follow a key press all the way to the player and back
        // to the controls.
        overrides.push_back(voicePlaybackProvider.overrideWith([this](Ref& ref) {
            VoicePlaybackController::Parts parts;
            parts.player = player;
            parts.sound = ref.notifier(soundOwnerProvider);
            // The two callbacks below keep the container rather than the ref, and read the
            // settings at each call. A speed changed later is therefore seen without making the
            // controller anew.
            auto* c = &ref.container();
            parts.voiceSpeed = [c] { return c->read(settingsProvider).voiceSpeed; };
            parts.modes = [c] { return c->read(playModesProvider); };
            parts.fetch = [this](QString, QString eventId, std::function<void(double)>) { return fetch(eventId); };
            return std::make_shared<VoicePlaybackController>(std::move(parts));
        }));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        view->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        // Music of one chat, oldest first: three tracks, the last of which cannot be had.
        for (const auto& [id, length] : {std::pair{QStringLiteral("$one"), 200s}, std::pair{QStringLiteral("$two"), 180s},
                                         std::pair{QStringLiteral("$three"), 100s}}) {
            // The loop runs from the oldest and puts each message in front, which leaves the list
            // newest first: three, two, one. "Next" in the playback goes towards the newer
            // message, from one to two.
            messages.push_front(mirrorNote(id, MessageKind::audio, length));
            player->lengths[mirrorPath(id)] = length;
        }
        failing.insert(QStringLiteral("$three"));
        // Lends the controller the list in which it finds the next and the previous track. It gets
        // a pointer, not a copy, so the list must live as long as the subscription.
        lending = controller()->watchChat(QStringLiteral("!room"), [this] { return &messages; });
        host = new SystemMediaHost(systemMediaHostUses(*container), view.get());
        // The handler is shared by the whole process, so the earlier one is kept and put back in
        // the destructor. A later test would otherwise call into a rig that is gone.
        before = setUncaughtErrorHandler([this](std::exception_ptr, const QString&) {
            ++uncaught;
            return true;
        });
    }
    ~WiredMirrorRig() {
        setUncaughtErrorHandler(before);
        // The host goes while the container and the view still exist, since it listens to
        // providers of that container.
        delete host;
        lending.cancel();
    }
    QCoro::Task<QString> fetch(QString eventId) {
        // This function is a coroutine, so the exception is kept in the task and reaches whoever
        // awaits it. The call itself does not throw.
        if (failing.count(eventId)) throw ChatException(ChatError::network);
        co_return mirrorPath(eventId);
    }
    std::shared_ptr<VoicePlaybackController> controller() { return container->notifier(voicePlaybackProvider); }
    std::optional<VoicePlayback> playback() { return container->read(voicePlaybackProvider); }
    void press(MediaCommand command) {
        media->press(command);
        // The action's waits on the fake player end on later turns.
        test::deliverPosted(12);
    }
};

TEST(SystemMediaHostWiredTest, MediaKeysDriveThePlayback) {
    using Kind = MediaCommand::Kind;
    WiredMirrorRig rig;
    test::run(rig.controller()->toggle(QStringLiteral("!room"), QStringLiteral("$one"), true));
    ASSERT_TRUE(rig.playback() && rig.playback()->playing);
    ASSERT_TRUE(rig.media->told.back());
    EXPECT_EQ(rig.media->told.back()->title, QStringLiteral("one.mp3"));

    // This key turns the state round, while pause and play each lead to one state and change
    // nothing when it is already reached. The presses below try both of them twice over, from
    // either side.
    rig.press(MediaCommand::of(Kind::playPause));
    EXPECT_FALSE(rig.playback()->playing);
    rig.press(MediaCommand::of(Kind::pause));
    EXPECT_FALSE(rig.playback()->playing) << "pause leaves a paused playback paused";
    rig.press(MediaCommand::of(Kind::play));
    EXPECT_TRUE(rig.playback()->playing);
    rig.press(MediaCommand::of(Kind::play));
    EXPECT_TRUE(rig.playback()->playing) << "play leaves a playing playback playing";

    rig.press(MediaCommand::seekBy(30s));
    EXPECT_EQ(rig.player->at, microseconds(30s));
    // 30 s minus 60 s would be -30 s, and a relative jump is held at the start.
    rig.press(MediaCommand::seekBy(-60s));
    EXPECT_EQ(rig.player->at, microseconds(0)) << "not before the start";
    rig.press(MediaCommand::seekTo(50s));
    EXPECT_EQ(rig.player->at, microseconds(50s));
    // The track is 200 s long. Unlike a relative jump, an absolute one outside the track is
    // refused as a whole: the player stays at 50 s and is moved neither to the end nor to the next
    // track.
    rig.press(MediaCommand::seekTo(500s));
    EXPECT_EQ(rig.player->at, microseconds(50s)) << "a place past the end is no place";
    rig.press(MediaCommand::seekTo(-1s));
    EXPECT_EQ(rig.player->at, microseconds(50s));
    // The clock has not moved since the jump from 0 to 50 s, so this is far more than the 2 s of
    // drift and has to be told.
    EXPECT_EQ(rig.media->told.back()->position, microseconds(50s)) << "the jump reached the controls";

    rig.press(MediaCommand::of(Kind::next));
    ASSERT_TRUE(rig.playback());
    EXPECT_EQ(rig.playback()->eventId, QStringLiteral("$two"));
    EXPECT_EQ(rig.media->told.back()->title, QStringLiteral("two.mp3"));
    rig.press(MediaCommand::of(Kind::previous));
    EXPECT_EQ(rig.playback()->eventId, QStringLiteral("$one"));
    // Past the end of a track is the next one.
    rig.press(MediaCommand::seekBy(300s));
    EXPECT_EQ(rig.playback()->eventId, QStringLiteral("$two"));

    rig.press(MediaCommand::of(Kind::stop));
    EXPECT_FALSE(rig.playback());
    test::deliverPosted();
    EXPECT_FALSE(rig.media->told.back()) << "the ended playback cleared the controls";
    // Counts the clears over the whole test. Three switches came before the stop (next, previous
    // and the jump past the end), and none of them may have added one.
    EXPECT_EQ(std::count(rig.media->told.begin(), rig.media->told.end(), std::nullopt), 1)
        << "no clear between the tracks";
    // With nothing playing a key does nothing.
    rig.press(MediaCommand::of(Kind::playPause));
    EXPECT_FALSE(rig.playback());
    EXPECT_EQ(rig.uncaught, 0);
}

TEST(SystemMediaHostWiredTest, AFailedActionIsIgnored) {
    WiredMirrorRig rig;
    // Starts at the second track, so that the next one is the third, whose file fails.
    test::run(rig.controller()->toggle(QStringLiteral("!room"), QStringLiteral("$two"), true));
    ASSERT_TRUE(rig.playback());
    // The next track's file cannot be had: the playback action fails with a chat failure.
    rig.press(MediaCommand::of(MediaCommand::Kind::next));
    EXPECT_EQ(rig.uncaught, 0) << "nobody is there to be told";
    // The failed switch does not fall back to the track that was playing; the playback ends.
    EXPECT_FALSE(rig.playback());
}

TEST(SystemMediaHostWiredTest, SigningOutWhileMusicPlaysStopsIt) {
    WiredMirrorRig rig;
    test::run(rig.controller()->toggle(QStringLiteral("!room"), QStringLiteral("$one"), true));
    ASSERT_TRUE(rig.playback() && rig.playback()->playing);
    // Starting a track may stop the player too, so the count is taken now and compared as a
    // difference, not with a fixed number.
    const int stops = rig.player->stops;
    rig.loggedIn->emit(false);
    test::deliverPosted(12);
    EXPECT_FALSE(rig.playback());
    EXPECT_GT(rig.player->stops, stops);
    EXPECT_FALSE(rig.media->told.back()) << "which in turn clears the mirror";
}

TEST(SystemMediaHostWiredTest, TheLockAndTheVoiceSpeedOfTheSettingsReachTheControls) {
    WiredMirrorRig rig;
    test::run(rig.controller()->toggle(QStringLiteral("!room"), QStringLiteral("$one"), true));
    auto passcode = rig.container->notifier(passcodeProvider);
    // The lock needs a passcode to exist. From here to the unlock no posted events are delivered,
    // so hiding and showing the names must both happen within the calls themselves.
    passcode->create(QStringLiteral("1234"), PasscodeKind::pin);
    passcode->lockNow();
    ASSERT_TRUE(passcode->hides());
    EXPECT_EQ(rig.media->told.back()->title, QStringLiteral("Music"));
    EXPECT_EQ(rig.media->told.back()->artist, QString());
    ASSERT_EQ(passcode->tryUnlock(QStringLiteral("1234")).kind, UnlockResult::Kind::unlocked);
    EXPECT_EQ(rig.media->told.back()->title, QStringLiteral("one.mp3"));
    EXPECT_EQ(rig.media->told.back()->artist, QStringLiteral("Boris"));
    // The test asks only for some new entry, not for an exact number. The voice speed forces one
    // even though music is playing.
    const std::size_t before = rig.media->told.size();
    rig.container->notifier(settingsProvider)->setVoiceSpeed(1.5);
    EXPECT_GT(rig.media->told.size(), before) << "a speed change is told again";
    rig.container->notifier(playModesProvider)->setMusicSpeed(2.0);
    test::deliverPosted(12);
    // The voice speed is 1.5 by now, so 2.0 shows that the track takes the music speed.
    EXPECT_DOUBLE_EQ(rig.media->told.back()->speed, 2.0);
}

TEST(SystemMediaHostWiredTest, AServiceWithoutMediaMakesNoPlayback) {
    // The signed-out service of a build without a deployment fetches no media:
    // the host must not make the playback over it.
    std::vector<Override> overrides;
    // The group named in the list is the one this service lacks. The wired rig passes no list, and
    // there the playback is made.
    overrides.push_back(chatServiceOrNoneProvider.overrideWithValue(
        std::make_shared<NotBuiltChatService>(std::initializer_list<ChatGroup>{ChatGroup::media})));
    ProviderContainer container(std::move(overrides));
    const SystemMediaHost::Uses uses = systemMediaHostUses(container);
    // Both are left empty together: with no playback to mirror there is also no controller for the
    // keys to drive.
    EXPECT_FALSE(uses.playback);
    EXPECT_FALSE(uses.controller);
    QWidget view;
    auto* host = new SystemMediaHost(systemMediaHostUses(container), &view);
    // Asks without creating. Reading the provider here would make the very playback that must not
    // exist.
    EXPECT_FALSE(container.exists(voicePlaybackProvider));
    EXPECT_FALSE(host->shown());
}

} // namespace
} // namespace tolm
