// The voice playback controller on a fake player and a fake clock: a chat's
// voice notes play one after another, newer after older, at each speed; the
// toggle pauses and resumes; one sound at a time; music goes through its
// queue; the speed helpers and the speed button's cycle.

#include "features/media/voice_playback.h"

#include "base/completion.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "features/media/attachment_downloads.h"
#include "features/media/media_providers.h"
#include "features/media/media_slots.h"
#include "support/fake_voice_player.h"
#include "support/not_built.h"
#include "support/posted_events.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace tolm {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;
using test::FakeClock;
using test::FakeVoicePlayer;

ChatMessagePtr voiceNote(const QString& id, MessageKind kind = MessageKind::voice, MessageStatus status = MessageStatus::sent,
                         std::chrono::milliseconds length = 1000ms) {
    auto m = std::make_shared<ChatMessage>();
    m->id = id;
    m->kind = kind;
    m->status = status;
    m->senderName = QStringLiteral("Ann");
    Attachment a;
    // The queue test expects this name as the track's title.
    a.name = id + QStringLiteral(".ogg");
    a.duration = length;
    m->attachment = a;
    return m;
}

// The fetch result, the fake player's table of lengths and its list of played files all use this
// path, so they match only if each goes through this function.
QString pathOf(const QString& id) { return QStringLiteral("/tmp/voice-test/") + id + QStringLiteral(".ogg"); }

// A controller over a fake player whose files are fetched at once (or held
// until the test lets them go), with a chat's messages lent to it.
struct Rig {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeVoicePlayer> player = std::make_shared<FakeVoicePlayer>(clock);
    // Shared with the controller, so a test can see who owns the sound and also claim it as an
    // outsider.
    std::shared_ptr<SoundOwner> sound = std::make_shared<SoundOwner>();
    double voiceSpeed = 1.0;
    PlayModes modes;
    // Every attempt in order, including those that fail.
    std::vector<QString> fetched;
    std::map<QString, std::shared_ptr<Completion<QString>>> held;  // files that wait
    std::map<QString, ChatError> failing;
    MessageList messages;  // newest first
    std::unique_ptr<VoicePlaybackController> controller;
    // Declared after the controller and the messages, so it is destroyed before both.
    Subscription lending;

    Rig() {
        VoicePlaybackController::Parts parts;
        parts.player = player;
        parts.sound = sound;
        // This and the next callback read the Rig's fields when called, so a test can change
        // voiceSpeed or modes after construction. They capture this, so the Rig has to stay where
        // it was built.
        parts.voiceSpeed = [this] { return voiceSpeed; };
        parts.modes = [this] { return modes; };
        parts.fetch = [this](QString, QString eventId, std::function<void(double)> progress) {
            return fetch(std::move(eventId), std::move(progress));
        };
        controller = std::make_unique<VoicePlaybackController>(std::move(parts));
        // Lends the address of the list and not a copy, so a later chat() call changes what the
        // controller finds.
        lending = controller->watchChat(QStringLiteral("!room"), [this] { return &messages; });
    }
    QCoro::Task<QString> fetch(QString eventId, std::function<void(double)> progress) {
        // Recorded before the failure check, so a test can tell a note that was tried and failed
        // from one that was never reached.
        fetched.push_back(eventId);
        // Looked up before held: an id in both maps fails at once and does not wait.
        if (const auto it = failing.find(eventId); it != failing.end()) throw ChatException(it->second);
        if (const auto it = held.find(eventId); it != held.end()) {
            // Only a held file reports progress; the others finish without passing through a
            // partial value.
            if (progress) progress(0.25);
            auto wait = it->second->wait();
            QString path = co_await std::move(wait);
            co_return path;
        }
        co_return pathOf(eventId);
    }
    // Chat messages oldest first, as a reader lists them.
    void chat(std::vector<ChatMessagePtr> oldestFirst) {
        messages.clear();
        for (auto& m : oldestFirst) {
            // The attachment is dereferenced unchecked, so each message needs one, even a text.
            // voiceNote() gives one to every kind.
            player->lengths[pathOf(m->id)] = m->attachment->duration.value_or(0ms);
            // Turns the oldest-first argument into the newest-first order that nextVoiceAfter and
            // the controller are given.
            messages.push_front(m);
        }
    }
    void toggle(const QString& id, bool music = false) {
        test::run(controller->toggle(QStringLiteral("!room"), id, music));
    }
    std::optional<VoicePlayback> state() const { return controller->state(); }
    // An empty string stands for nothing playing, which lets the queue test compare it directly
    // with an empty afterLast.
    QString playingId() const { return state() ? state()->eventId : QString(); }
    // Time passes; posted work (the next note's start) runs as it would.
    void pass(std::chrono::milliseconds by) {
        // Time moves in slices of at most 100 ms, with posted work delivered after each: 250 ms
        // becomes 100, 100 and 50. In a single jump, the next note's start would be delivered only
        // after all the time had gone by, leaving none for that note.
        for (auto left = by; left > 0ms; left -= 100ms) {
            clock->advance(std::min<std::chrono::milliseconds>(100ms, left));
            test::deliverPosted(12);
        }
    }
};

TEST(VoicePlaybackTest, AChatsVoiceNotesPlayInOrderAtEachSpeed) {
    // At each speed the notes follow one another, newer after older, the
    // player is told the speed once, and each note takes its length over the
    // speed; failed and unsent notes, texts and music are passed over.
    const struct {
        double speed;
        double told;  // what the player is told; none for normal speed
        std::chrono::milliseconds each;
    } cases[] = {{1.0, 0, 1000ms}, {1.5, 1.5, 700ms}, {2.0, 2.0, 500ms}, {1.04, 0, 1000ms}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        Rig rig;
        rig.voiceSpeed = c.speed;
        auto text = voiceNote(QStringLiteral("$text"), MessageKind::text);
        // $old is older than the starting note and must stay silent. From $a the chain has to step
        // over $failed, $sending, $text and $song to reach $b.
        rig.chat({voiceNote(QStringLiteral("$old")), voiceNote(QStringLiteral("$a")),
                  voiceNote(QStringLiteral("$failed"), MessageKind::voice, MessageStatus::failed),
                  voiceNote(QStringLiteral("$sending"), MessageKind::voice, MessageStatus::sending), text,
                  voiceNote(QStringLiteral("$song"), MessageKind::audio), voiceNote(QStringLiteral("$b")),
                  voiceNote(QStringLiteral("$c"))});
        std::vector<QString> heard;
        rig.toggle(QStringLiteral("$a"));
        heard.push_back(rig.playingId());
        ASSERT_TRUE(rig.state() && rig.state()->playing);
        // Three passes cover three notes: the first ends $a and starts $b, the second moves on to
        // $c, and the third leaves no state, which is why the state is checked again before the id
        // is added.
        for (int step = 0; step < 3 && rig.state(); ++step) {
            rig.pass(c.each);
            if (rig.state() && rig.playingId() != heard.back()) heard.push_back(rig.playingId());
        }
        EXPECT_EQ(heard, (std::vector<QString>{QStringLiteral("$a"), QStringLiteral("$b"), QStringLiteral("$c")}));
        // The newest note ended: nothing follows and nobody owns the sound.
        EXPECT_FALSE(rig.state());
        EXPECT_FALSE(rig.sound->state());
        EXPECT_EQ(rig.player->played, (std::vector<QString>{pathOf(QStringLiteral("$a")), pathOf(QStringLiteral("$b")),
                                                            pathOf(QStringLiteral("$c"))}));
        // A single entry for three notes: the speed stays in force from note to note and is not
        // sent again at each start.
        if (c.told > 0) EXPECT_EQ(rig.player->speeds, (std::vector<double>{c.told}));
        else EXPECT_TRUE(rig.player->speeds.empty());
    }
}

TEST(VoicePlaybackTest, TheToggleStartsPausesAndResumesAndTheProgressMoves) {
    Rig rig;
    rig.chat({voiceNote(QStringLiteral("$a"), MessageKind::voice, MessageStatus::sent, 2000ms)});
    rig.toggle(QStringLiteral("$a"));
    EXPECT_EQ(rig.sound->state(), QStringLiteral("$a"));
    // Voice claims the sound for the ear; the music queue test expects the opposite for a track.
    EXPECT_TRUE(rig.sound->forEar());
    rig.pass(500ms);
    ASSERT_TRUE(rig.state());
    EXPECT_EQ(rig.state()->position, 500ms);
    EXPECT_EQ(rig.state()->duration, microseconds(2000ms));
    rig.toggle(QStringLiteral("$a"));
    EXPECT_FALSE(rig.state()->playing);
    rig.pass(500ms);  // paused: no time goes by for the note
    EXPECT_EQ(rig.state()->position, 500ms);
    rig.toggle(QStringLiteral("$a"));
    EXPECT_TRUE(rig.state()->playing);
    rig.pass(300ms);
    EXPECT_EQ(rig.state()->position, 800ms);
    // Pausing and resuming kept the loaded file, so there was no second fetch.
    EXPECT_EQ(rig.fetched.size(), 1u);
}

TEST(VoicePlaybackTest, AnotherNoteStopsTheFirstAndTakesTheSound) {
    Rig rig;
    rig.chat({voiceNote(QStringLiteral("$a")), voiceNote(QStringLiteral("$b"))});
    rig.toggle(QStringLiteral("$a"));
    // Compared as a difference, so stops counted while $a was starting do not matter.
    const int stopsBefore = rig.player->stops;
    rig.toggle(QStringLiteral("$b"));
    EXPECT_EQ(rig.player->stops, stopsBefore + 1);
    EXPECT_EQ(rig.playingId(), QStringLiteral("$b"));
    EXPECT_EQ(rig.sound->state(), QStringLiteral("$b"));
    // A voice note builds no queue; tracks() is filled when music starts.
    EXPECT_TRUE(rig.controller->tracks().empty());
    // Someone else taking the sound ends the playback.
    rig.sound->claim(QStringLiteral("$round"));
    // The Rig has no registry to carry the change of owner, so the test passes it on by hand. The
    // provider test at the end gets the same result from the claim alone.
    rig.controller->ownerChanged(rig.sound->state());
    test::deliverPosted();
    EXPECT_FALSE(rig.state());
}

TEST(VoicePlaybackTest, WhileTheFileIsOnItsWayTheToggleDoesNothing) {
    Rig rig;
    rig.chat({voiceNote(QStringLiteral("$a"))});
    auto file = std::make_shared<Completion<QString>>();
    rig.held[QStringLiteral("$a")] = file;
    // Started but not run to its end: a QCoro task begins at once and runs until it has to wait,
    // here on the held file. The loading state is therefore visible on the next line, while the
    // task is kept to be finished later.
    auto first = rig.controller->toggle(QStringLiteral("!room"), QStringLiteral("$a"));
    ASSERT_TRUE(rig.state());
    EXPECT_TRUE(rig.state()->loading);
    EXPECT_EQ(rig.state()->progress, 0.25);
    rig.toggle(QStringLiteral("$a"));  // ignored
    EXPECT_TRUE(rig.state()->loading);
    EXPECT_EQ(rig.fetched.size(), 1u);
    // Completing the file lets the first toggle go on; running that task to its end carries the
    // state from loading to playing.
    file->complete(pathOf(QStringLiteral("$a")));
    test::run(std::move(first));
    EXPECT_TRUE(rig.state()->playing);
    EXPECT_FALSE(rig.state()->loading);
    // Progress belongs to the download alone and is empty again once the file is there, not left
    // at 0.25 or set to 1.
    EXPECT_FALSE(rig.state()->progress);
}

TEST(VoicePlaybackTest, AFileThatCannotBeHadEndsThePlaybackAndReachesTheCaller) {
    Rig rig;
    rig.chat({voiceNote(QStringLiteral("$a"))});
    rig.failing[QStringLiteral("$a")] = ChatError::network;
    try {
        // The exception thrown in fetch passes through the controller's task and out of test::run.
        // The controller must also have cleared its state and released the sound by then, as the
        // checks after the catch show.
        rig.toggle(QStringLiteral("$a"));
        ADD_FAILURE() << "no failure";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::network);
    }
    EXPECT_FALSE(rig.state());
    EXPECT_FALSE(rig.sound->state());
}

TEST(VoicePlaybackTest, AChainStopsAtANoteThatCannotBeHad) {
    Rig rig;
    rig.chat({voiceNote(QStringLiteral("$a")), voiceNote(QStringLiteral("$b")), voiceNote(QStringLiteral("$c"))});
    rig.failing[QStringLiteral("$b")] = ChatError::network;
    rig.toggle(QStringLiteral("$a"));
    // $a ends at 1000 ms, and the rest leaves time for $b's start to be tried. No caller awaits
    // that start, so its failure shows only as an empty state. $c is absent from fetched, so the
    // chain does not skip ahead to it.
    rig.pass(1100ms);
    EXPECT_FALSE(rig.state());
    EXPECT_EQ(rig.fetched, (std::vector<QString>{QStringLiteral("$a"), QStringLiteral("$b")}));
}

TEST(VoicePlaybackTest, WithoutTheChatsMessagesNothingFollows) {
    Rig rig;
    rig.chat({voiceNote(QStringLiteral("$a")), voiceNote(QStringLiteral("$b"))});
    // Assigning an empty Subscription drops the old one and ends the lending. $a itself can still
    // be fetched and played; only the search for a following note needs the list.
    rig.lending = Subscription();  // the chat's screen closed
    rig.toggle(QStringLiteral("$a"));
    rig.pass(1100ms);
    EXPECT_FALSE(rig.state());
    EXPECT_EQ(rig.fetched.size(), 1u);
}

TEST(VoicePlaybackTest, AVoiceSpeedChangeAppliesAtOnceRoundedAndOnlyToVoice) {
    Rig rig;
    rig.chat({voiceNote(QStringLiteral("$a"), MessageKind::voice, MessageStatus::sent, 5000ms),
              voiceNote(QStringLiteral("$song"), MessageKind::audio, MessageStatus::sent, 5000ms)});
    rig.toggle(QStringLiteral("$a"));
    rig.controller->voiceSpeedChanged(1.5);
    // 1.54 rounds to 1.5, which the player already has, so no second entry appears.
    rig.controller->voiceSpeedChanged(1.54);  // rounds to what is in force
    EXPECT_EQ(rig.player->speeds, (std::vector<double>{1.5}));
    // The player was left at 1.5 by the voice note, so 1.0 has to be sent explicitly although it
    // is the normal speed.
    rig.toggle(QStringLiteral("$song"), true);  // music plays at its own speed
    EXPECT_EQ(rig.player->speeds, (std::vector<double>{1.5, 1.0}));
    // Music is playing, so a change of the voice speed must not reach the player.
    rig.controller->voiceSpeedChanged(2.0);
    EXPECT_EQ(rig.player->speeds, (std::vector<double>{1.5, 1.0}));
    rig.controller->musicSpeedChanged(2.0);
    EXPECT_EQ(rig.player->speeds, (std::vector<double>{1.5, 1.0, 2.0}));
}

TEST(VoicePlaybackTest, MusicGoesThroughItsQueueByTheRepeatMode) {
    const struct {
        PlayRepeat repeat;
        QString afterLast;  // what plays when the last track ends; empty: nothing
        // With none, A, B and C are fetched once each. With all, the wrap back to $A fetches it
        // again, which makes four. With one, $C restarts from the file already loaded, so the
        // count stays at one.
        std::size_t fetches;
    } cases[] = {{PlayRepeat::none, QString(), 3}, {PlayRepeat::all, QStringLiteral("$A"), 4},
                 {PlayRepeat::one, QStringLiteral("$C"), 1}};
    for (const auto& c : cases) {
        Rig rig;
        rig.modes.repeat = c.repeat;
        rig.chat({voiceNote(QStringLiteral("$A"), MessageKind::audio), voiceNote(QStringLiteral("$v")),
                  voiceNote(QStringLiteral("$B"), MessageKind::audio), voiceNote(QStringLiteral("$C"), MessageKind::audio)});
        // Repeating one track never leaves it, so that case starts directly on the last track and
        // skips the walk through the queue.
        const QString first = c.repeat == PlayRepeat::one ? QStringLiteral("$C") : QStringLiteral("$A");
        rig.toggle(first, true);
        // The queue holds the chat's three audio messages without the voice note $v, and it is the
        // whole list even when playback starts at $C.
        ASSERT_EQ(rig.controller->tracks().size(), 3u);
        EXPECT_EQ(rig.state()->title, first + QStringLiteral(".ogg"));
        EXPECT_FALSE(rig.sound->forEar());
        if (c.repeat != PlayRepeat::one) {
            rig.pass(1000ms);
            EXPECT_EQ(rig.playingId(), QStringLiteral("$B"));
            rig.pass(1000ms);
            EXPECT_EQ(rig.playingId(), QStringLiteral("$C"));
        }
        rig.pass(1000ms);
        EXPECT_EQ(rig.playingId(), c.afterLast);
        if (!c.afterLast.isEmpty()) {
            EXPECT_TRUE(rig.state()->playing);
            // The track has restarted within the last pass, so its position must be close to zero;
            // the margin leaves room for a slice or two of time.
            EXPECT_LT(rig.state()->position, 200ms);
        }
        EXPECT_EQ(rig.fetched.size(), c.fetches);
    }
}

TEST(VoicePlaybackTest, NextAndPreviousWrapAndPreviousLateInATrackGoesToItsStart) {
    Rig rig;
    // The queue runs $A, $B in chat order. Long tracks keep either from ending by itself during
    // the test.
    rig.chat({voiceNote(QStringLiteral("$A"), MessageKind::audio, MessageStatus::sent, 60000ms),
              voiceNote(QStringLiteral("$B"), MessageKind::audio, MessageStatus::sent, 60000ms)});
    rig.toggle(QStringLiteral("$B"), true);
    // $B is last, so next() wraps to $A, and previous() from the first track wraps back to $B.
    test::run(rig.controller->next());
    EXPECT_EQ(rig.playingId(), QStringLiteral("$A"));
    test::run(rig.controller->previous());
    EXPECT_EQ(rig.playingId(), QStringLiteral("$B"));
    // One microsecond past ten seconds: previous() returns to the start of $B. At exactly ten
    // seconds, tried below, it still changes track, so the limit itself counts as early.
    test::run(rig.controller->seek(QStringLiteral("$B"), 10000001us));
    test::run(rig.controller->previous());
    EXPECT_EQ(rig.playingId(), QStringLiteral("$B"));
    EXPECT_EQ(rig.state()->position, 0us);
    test::run(rig.controller->seek(QStringLiteral("$B"), 10000000us));
    test::run(rig.controller->previous());
    EXPECT_EQ(rig.playingId(), QStringLiteral("$A"));
}

TEST(VoicePlaybackTest, ASeekMovesOnlyTheCurrentLoadedFile) {
    Rig rig;
    rig.chat({voiceNote(QStringLiteral("$A"), MessageKind::audio, MessageStatus::sent, 9000ms)});
    test::run(rig.controller->seek(QStringLiteral("$A"), 3s));  // nothing plays
    EXPECT_FALSE(rig.state());
    rig.toggle(QStringLiteral("$A"), true);
    // An id other than the current one is ignored, so a seek meant for another message cannot move
    // what is playing.
    test::run(rig.controller->seek(QStringLiteral("$other"), 3s));
    EXPECT_EQ(rig.state()->position, 0us);
    test::run(rig.controller->seek(QStringLiteral("$A"), 3s));
    EXPECT_EQ(rig.state()->position, 3s);
    // The player itself was moved too, not just the position the controller reports.
    EXPECT_EQ(rig.player->at, 3s);
}

TEST(VoicePlaybackTest, NextVoiceAfterTakesTheFirstSentVoiceOrRoundVideoNewerThanTheMessage) {
    // The search goes from the given id towards the front of this list. From $a it passes the
    // failed $c and stops at $round; from $d, the newest, nothing is left. An id that is not in
    // the list also gives null and does not start from an end.
    MessageList newestFirst{voiceNote(QStringLiteral("$d")), voiceNote(QStringLiteral("$round"), MessageKind::roundVideo),
                            voiceNote(QStringLiteral("$c"), MessageKind::voice, MessageStatus::failed),
                            voiceNote(QStringLiteral("$a"))};
    EXPECT_EQ(nextVoiceAfter(newestFirst, QStringLiteral("$a"))->id, QStringLiteral("$round"));
    EXPECT_EQ(nextVoiceAfter(newestFirst, QStringLiteral("$round"))->id, QStringLiteral("$d"));
    EXPECT_EQ(nextVoiceAfter(newestFirst, QStringLiteral("$d")), nullptr);
    EXPECT_EQ(nextVoiceAfter(newestFirst, QStringLiteral("$missing")), nullptr);
}

TEST(VoiceSpeedTest, NumbersLabelsAndPlainSpeeds) {
    EXPECT_EQ(speedNumber(1.5), QStringLiteral("1.5"));
    EXPECT_EQ(speedNumber(2.0), QStringLiteral("2"));
    // One decimal is kept and a trailing zero dropped: 1.04 becomes 1.0 and is shown as 1.
    EXPECT_EQ(speedNumber(1.04), QStringLiteral("1"));
    EXPECT_EQ(voiceSpeedLabel(1.5), QStringLiteral("1.5X"));
    EXPECT_EQ(voiceSpeedLabel(1.0004), QStringLiteral("1X"));
    // Plain means within a small tolerance of 1, so 1.0005 passes and 1.01 does not, although 1.01
    // would also be shown as 1.
    EXPECT_TRUE(isPlainSpeed(1.0005));
    EXPECT_FALSE(isPlainSpeed(1.01));
    // Rounds to one decimal with the half going up: 1.25 gives 1.3.
    EXPECT_DOUBLE_EQ(playerSpeed(1.25), 1.3);
}

TEST(VoiceSpeedTest, TheSpeedButtonsCycle) {
    const struct {
        // Speeds off the cycle join it by range: 1 or less goes to 1.5, anything between 1 and 2
        // goes to 2, and 2 or more returns to 1. So 1.2 goes to 2.0 and not to the nearer 1.5,
        // while 1.0004 still counts as 1.
        double from, to;
    } cases[] = {{1.0, 1.5}, {1.5, 2.0}, {2.0, 1.0}, {1.2, 2.0}, {0.5, 1.5}, {3.0, 1.0},
                 {2.1, 1.0}, {1.45, 2.0}, {0.9, 1.5}, {1.0004, 1.5}, {2.2, 1.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(nextSpeed(c.from), c.to) << c.from;
}

TEST(SoundOwnerTest, AReleaseOfAnotherIdKeepsTheOwnerAndLeavingAChatClearsTheEar) {
    SoundOwner owner;
    owner.claim(QStringLiteral("$a"));
    // A release names its id so that a player stopping late cannot take the sound from whoever
    // claimed it since.
    owner.release(QStringLiteral("$b"));
    EXPECT_EQ(owner.state(), QStringLiteral("$a"));
    EXPECT_TRUE(owner.forEar());
    // Only the ear flag is dropped; $a keeps the sound and can play on after the chat is left.
    owner.leftChat();
    EXPECT_FALSE(owner.forEar());
    EXPECT_EQ(owner.state(), QStringLiteral("$a"));
    owner.release(QStringLiteral("$a"));
    EXPECT_FALSE(owner.state());
}

TEST(PlayModesTest, RepeatCyclesNoneAllOne) {
    // One controller is used throughout, since each call steps on from the mode the call before it
    // left. The third call closes the circle at none.
    PlayModesController modes;
    EXPECT_EQ(modes.nextRepeat().repeat, PlayRepeat::all);
    EXPECT_EQ(modes.nextRepeat().repeat, PlayRepeat::one);
    EXPECT_EQ(modes.nextRepeat().repeat, PlayRepeat::none);
}

// ---- through the registry, as the app binds it

class HeldMedia : public NotBuiltMedia {
public:
    QCoro::Task<QString> downloadAttachment(QString, QString eventId, ProgressCallback onProgress) override {
        // Reports half and then finishes at once; nothing waits here. The path comes from pathOf,
        // so it matches the length given to the fake player.
        if (onProgress) onProgress(0.5);
        co_return pathOf(eventId);
    }
};

TEST(VoicePlaybackProviderTest, TheSettingsSpeedAndANewOwnerReachTheControllerItMakes) {
    auto clock = std::make_shared<FakeClock>();
    auto player = std::make_shared<FakeVoicePlayer>(clock);
    player->lengths[pathOf(QStringLiteral("$a"))] = 5000ms;
    // Declared before the container, so it is destroyed after the container and the downloads
    // object built on it.
    auto media = std::make_shared<HeldMedia>();
    // Only the player and the downloads are replaced. The settings, the sound owner and the
    // controller come from their own providers, so the links between them are what is tested.
    ProviderContainer container({
        voicePlayerProvider.overrideWithValue(std::shared_ptr<VoicePlayer>(player)),
        attachmentDownloadsProvider.overrideWithValue(std::make_shared<AttachmentDownloads>(*media)),
    });
    auto controller = container.notifier(voicePlaybackProvider);
    MessageList messages{voiceNote(QStringLiteral("$a"))};
    auto lending = controller->watchChat(QStringLiteral("!room"), [&] { return &messages; });
    // Set before anything plays: the controller must pick the speed up from the settings when the
    // note starts.
    container.notifier(settingsProvider)->setVoiceSpeed(2.0);
    test::run(controller->toggle(QStringLiteral("!room"), QStringLiteral("$a")));
    ASSERT_TRUE(container.read(voicePlaybackProvider));
    EXPECT_TRUE(container.read(voicePlaybackProvider)->playing);
    EXPECT_EQ(player->played, (std::vector<QString>{pathOf(QStringLiteral("$a"))}));
    EXPECT_EQ(player->speeds, (std::vector<double>{2.0}));
    container.notifier(settingsProvider)->setVoiceSpeed(1.5);
    EXPECT_EQ(player->speeds, (std::vector<double>{2.0, 1.5}));
    // No ownerChanged call here: the claim has to reach the controller through the providers and
    // end the playback.
    container.notifier(soundOwnerProvider)->claim(QStringLiteral("$round"));
    test::deliverPosted();
    EXPECT_FALSE(container.read(voicePlaybackProvider));
}

} // namespace
} // namespace tolm
