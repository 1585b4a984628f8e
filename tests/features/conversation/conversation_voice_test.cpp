// An open chat's voice and music taps: the play disc starts and pauses a
// note through the app's one playback, the rows are told how it stands,
// the speed label cycles the settings' voice speed and a music seek bar
// moves the track, and the next note of the chat follows.

#include "features/conversation/conversation_voice.h"

#include "data/chat_service_core.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "features/chat/bubble_list_view.h"
#include "features/media/attachment_downloads.h"
#include "features/media/media_providers.h"
#include "features/media/media_slots.h"
#include "features/media/voice_playback.h"
#include "features/media/voice_transcriptions.h"
#include "widgets/snack_bar.h"
#include "base/completion.h"
#include "data/chat_exception.h"
#include "support/fake_voice_player.h"
#include "support/not_built.h"
#include "support/posted_events.h"
#include "support/run_task.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QScrollBar>

namespace tolm {
namespace {

using namespace std::chrono_literals;

// What the screen hands the voice taps, from the rig's container.
ConversationVoice::Uses voiceUsesOf(ProviderContainer& container) {
    // The notifiers carry commands and the watched values carry state, so playback and playing are
    // two sides of the same provider. All of them come from one container, which is why a test can
    // change things through a tap and read the result back from that container.
    ConversationVoice::Uses uses;
    uses.playback = container.notifier(voicePlaybackProvider);
    uses.playing = watched(container, voicePlaybackProvider);
    uses.voiceSpeed = watched(container, select(settingsProvider, [](const AppSettings& s) { return s.voiceSpeed; }));
    uses.settings = container.notifier(settingsProvider);
    uses.transcriptions = container.notifier(transcriptionsProvider);
    uses.transcripts = watched(container, transcriptionsProvider);
    uses.sound = container.notifier(soundOwnerProvider);
    return uses;
}

// The path is built from the id alone, so the fake download and the player's table of lengths
// agree on it without sharing state: "$a" gives /tmp/voice-tap/$a.ogg in both.
QString voiceFileOf(const QString& id) { return QStringLiteral("/tmp/voice-tap/") + id + QStringLiteral(".ogg"); }

// Answers a download with a path at once and never suspends. No file is written, as the fake
// player goes by the path and the length registered for it.
class InstantMedia : public NotBuiltMedia {
public:
    QCoro::Task<QString> downloadAttachment(QString, QString eventId, ProgressCallback) override {
        co_return voiceFileOf(eventId);
    }
};

// Builds a message marked as sent, with its length on the attachment. TapRig hands that same
// length to the player, so the row and the playback agree on when a note ends.
ChatMessagePtr tapNote(const QString& id, MessageKind kind, std::chrono::milliseconds length) {
    auto m = std::make_shared<ChatMessage>();
    m->id = id;
    m->kind = kind;
    m->status = MessageStatus::sent;
    m->attachment = Attachment{};
    m->attachment->name = id + QStringLiteral(".ogg");
    m->attachment->duration = length;
    return m;
}

// The list as the rows see it.
struct PeekList : bubble::BubbleListView {
    using bubble::BubbleListView::BubbleListView;
    bubble::RowContext rowContext() const { return context(); }
};

// Everything a voice tap needs around one ConversationVoice. The member order matters: the
// container's overrides use player and media, and voice is built last from the list, the container
// and the clock. The constructor's callback holds the rig's address, so a rig must stay where it
// was made.
struct TapRig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<test::FakeVoicePlayer> player = std::make_shared<test::FakeVoicePlayer>(clock);
    InstantMedia media;
    ProviderContainer container{{
        voicePlayerProvider.overrideWithValue(std::shared_ptr<VoicePlayer>(player)),
        attachmentDownloadsProvider.overrideWithValue(std::make_shared<AttachmentDownloads>(media)),
    }};
    ThemeScope scope{Theme::light(true)};
    // The scope is the list's Qt parent and deletes it, so the rig keeps a plain pointer.
    PeekList* list = new PeekList(&scope);
    MessageList messages;  // newest first
    std::unique_ptr<ConversationVoice> voice;

    TapRig() {
        // As the newest comes first, the note that follows "$a" in time stands before it in the
        // list: "$b" is next after "$a", and "$song" is the newest of the three.
        messages = {tapNote(QStringLiteral("$song"), MessageKind::audio, 60000ms),
                    tapNote(QStringLiteral("$b"), MessageKind::voice, 1000ms),
                    tapNote(QStringLiteral("$a"), MessageKind::voice, 1000ms)};
        // Lengths are keyed by file path, the same path InstantMedia returns for the message's id.
        for (const auto& m : messages) player->lengths[voiceFileOf(m->id)] = *m->attachment->duration;
        voice = std::make_unique<ConversationVoice>(*list, voiceUsesOf(container), QStringLiteral("!room"),
                                                    [this] { return &messages; }, clock);
    }
    // The voice goes first, while the list, container and messages it was given still exist.
    ~TapRig() { voice.reset(); }
    ChatMessagePtr find(const QString& id) const {
        for (const auto& m : messages)
            if (m->id == id) return m;
        return nullptr;
    }
    // Sends a tap straight to the voice, without the list's hit testing, then runs the posted
    // events so that the started work has landed before the test looks. The fraction matters for
    // seek taps; the result tells whether the voice took the tap, not whether it succeeded.
    bool tap(bubble::RowScope where, const QString& id, double fraction = 0) {
        bubble::RowTarget t;
        t.scope = where;
        t.eventId = id;
        t.fraction = fraction;
        const bool taken = voice->tap(t, find(id));
        test::deliverPosted(12);
        return taken;
    }
    std::optional<VoicePlayback> playback() { return container.read(voicePlaybackProvider); }
    // Reads the state through the list's row context, as a row would. It is empty for a note that
    // is not the current playback.
    std::optional<bubble::VoiceRowState> row(const QString& id) const {
        const bubble::RowContext ctx = list->rowContext();
        return ctx.voice.stateOf(id);
    }
};

TEST(ConversationVoiceTest, ThePlayDiscStartsAndPausesTheNoteAndTheRowsFollow) {
    TapRig rig;
    EXPECT_TRUE(rig.tap(bubble::RowScope::voice, QStringLiteral("$a")));
    ASSERT_TRUE(rig.playback());
    EXPECT_EQ(rig.playback()->eventId, QStringLiteral("$a"));
    ASSERT_TRUE(rig.row(QStringLiteral("$a")));
    EXPECT_TRUE(rig.row(QStringLiteral("$a"))->playing);
    EXPECT_FALSE(rig.row(QStringLiteral("$b")));
    // No posted events are delivered between this step and the check, so the row's position has to
    // follow the clock directly.
    rig.clock->advance(500ms);
    EXPECT_EQ(rig.row(QStringLiteral("$a"))->position, 500ms);
    // Pausing keeps the note as the current playback: its row state stays, with playing false, and
    // the next tap resumes at 500 ms.
    rig.tap(bubble::RowScope::voice, QStringLiteral("$a"));
    EXPECT_FALSE(rig.row(QStringLiteral("$a"))->playing);
    rig.tap(bubble::RowScope::voice, QStringLiteral("$a"));
    // The note ends and the chat's next one plays.
    for (int i = 0; i < 6; ++i) {
        // "$a" has 500 ms of its 1000 ms left, so six steps of 100 ms pass its end. Events are
        // delivered after each step to let the end be noticed and "$b" start; "$b" lasts 1000 ms
        // and so is still playing when the loop is done.
        rig.clock->advance(100ms);
        test::deliverPosted(12);
    }
    ASSERT_TRUE(rig.playback());
    EXPECT_EQ(rig.playback()->eventId, QStringLiteral("$b"));
    EXPECT_TRUE(rig.row(QStringLiteral("$b")));
    EXPECT_FALSE(rig.row(QStringLiteral("$a")));
}

// A computer without a sound output is told as such; other failures to
// play stay the general failure.
TEST(ConversationVoiceTest, ANoteThatCannotPlayTellsWhyWhenTheComputerHasNoSoundOutput) {
    // Exception pointers let one table hold failures of different types, each with the text the
    // user should see.
    const struct {
        std::exception_ptr failure;
        const char* told;
    } cases[] = {
        {std::make_exception_ptr(NoSoundOutput("fake: no sound output")), "No sound output on this computer"},
        {std::make_exception_ptr(VoicePlayFailed("fake: cannot be played")), "Something went wrong"},
    };
    for (const auto& c : cases) {
        // A new rig for each case, so that no snack or playback is left from the one before.
        TapRig rig;
        rig.player->failPlays = c.failure;
        // The tap counts as taken even though playing fails; the failure shows in the ended
        // playback and the snack.
        EXPECT_TRUE(rig.tap(bubble::RowScope::voice, QStringLiteral("$a")));
        EXPECT_FALSE(rig.playback()) << "the playback ends";
        EXPECT_EQ(SnackHost::of(rig.list)->current().value_or(QString()), QLatin1String(c.told));
    }
}

TEST(ConversationVoiceTest, TheSpeedLabelCyclesTheVoiceSpeedTheNotePlaysAt) {
    TapRig rig;
    rig.tap(bubble::RowScope::voice, QStringLiteral("$a"));
    // Four taps go once round and one step further: 1.5, 2.0, back to 1.0, then 1.5 again, which
    // proves the wrap.
    const double speeds[] = {1.5, 2.0, 1.0, 1.5};
    for (double expected : speeds) {
        EXPECT_TRUE(rig.tap(bubble::RowScope::speed, QStringLiteral("$a")));
        // One tap has to reach three places: the stored setting, the speed the rows draw and the
        // player that is already running.
        EXPECT_DOUBLE_EQ(rig.container.read(settingsProvider).voiceSpeed, expected);
        EXPECT_DOUBLE_EQ(rig.list->rowContext().voice.voiceSpeed, expected);
        EXPECT_DOUBLE_EQ(rig.player->speed, expected);
    }
}

TEST(ConversationVoiceTest, AMusicSeekBarMovesTheTrackThatPlays) {
    TapRig rig;
    rig.tap(bubble::RowScope::seek, QStringLiteral("$song"), 0.5);  // not playing: nothing
    EXPECT_FALSE(rig.playback());
    rig.tap(bubble::RowScope::voice, QStringLiteral("$song"));
    ASSERT_TRUE(rig.playback());
    EXPECT_TRUE(rig.playback()->music);
    rig.tap(bubble::RowScope::seek, QStringLiteral("$song"), 0.25);
    // A quarter of the 60 s track is 15 s. The playback state, the player and the row must all
    // agree on it.
    EXPECT_EQ(rig.playback()->position, 15s);
    EXPECT_EQ(rig.player->at, 15s);
    EXPECT_EQ(rig.row(QStringLiteral("$song"))->position, 15s);
}

// Delivers the event synchronously, so its effect can be checked on the next line. The held
// buttons are those down after the event, hence none for a release.
void sendMouse(QWidget* to, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &event);
}

TEST(ConversationVoiceTest, DraggingTheSeekBarMovesItsKnobWithTheFingerAndSeeksWhereItIsLetGo) {
    TapRig rig;
    // The other taps skip the list's hit testing, but a drag goes through it, so this test needs a
    // real row, a size and a shown window.
    rig.list->addMessage({*rig.find(QStringLiteral("$song"))}, bubble::RunFlags{});
    rig.scope.resize(700, 500);
    rig.list->resize(700, 500);
    rig.scope.show();
    rig.tap(bubble::RowScope::voice, QStringLiteral("$song"));
    ASSERT_TRUE(rig.playback());
    rig.list->contentHeight();
    const bubble::MessageRow* row = rig.list->messageRowAt(0);
    ASSERT_TRUE(row);
    // Row tops are measured in the scrolled content; subtracting the scroll value turns this one
    // into a viewport position, which is what the mouse events use.
    const double top = rig.list->rowTop(0) - rig.list->verticalScrollBar()->value();
    const QRectF bar = row->layout().rect(QStringLiteral("music-performer")).translated(0, top);
    ASSERT_FALSE(bar.isEmpty());
    // Turns a fraction into a point, with the track inset by 6 at each end. On a bar 212 wide, 0.5
    // lands 106 from its left edge, and 1.4 lands at 286, well past the right one.
    auto at = [&](double fraction) { return QPointF(bar.left() + 6 + (bar.width() - 12) * fraction, bar.center().y()); };
    QWidget* view = rig.list->viewport();

    sendMouse(view, QEvent::MouseButtonPress, at(0.1), Qt::LeftButton);
    // A press alone is not yet a drag; the first move starts it.
    EXPECT_FALSE(rig.voice->dragged());
    sendMouse(view, QEvent::MouseMove, at(0.5), Qt::LeftButton);
    ASSERT_TRUE(rig.voice->dragged());
    // The fraction has gone to a point and back, so it is compared with a tolerance.
    EXPECT_NEAR(*rig.voice->dragged(), 0.5, 1e-9);
    // The bar follows the finger; nothing is sought until it lets go, also
    // past the bar's end.
    sendMouse(view, QEvent::MouseMove, at(1.4), Qt::LeftButton);
    // The drag at 1.4 is held to the end of the track.
    EXPECT_DOUBLE_EQ(*rig.list->rowContext().voice.dragged, 1.0);
    sendMouse(view, QEvent::MouseMove, at(0.75), Qt::LeftButton);
    EXPECT_EQ(rig.list->rowContext().voice.draggedId, QStringLiteral("$song"));
    // The clock has not moved since the tap, so a position other than zero could only come from a
    // seek.
    EXPECT_EQ(rig.player->at, 0s);
    sendMouse(view, QEvent::MouseButtonRelease, at(0.75), Qt::NoButton);
    test::deliverPosted(12);
    EXPECT_FALSE(rig.voice->dragged());
    EXPECT_FALSE(rig.list->rowContext().voice.dragged);
    // Let go at 0.75 of 60 s, the track stands at 45 s.
    EXPECT_EQ(rig.player->at, 45s);

    // A drag the list loses midway seeks nothing.
    sendMouse(view, QEvent::MouseButtonPress, at(0.75), Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, at(0.2), Qt::LeftButton);
    ASSERT_TRUE(rig.voice->dragged());
    // Hiding the list ends the drag at once, before the button is released.
    rig.list->hide();
    EXPECT_FALSE(rig.voice->dragged());
    sendMouse(view, QEvent::MouseButtonRelease, at(0.2), Qt::NoButton);
    test::deliverPosted(12);
    // Had the late release still counted, 0.2 would have moved the track to 12 s.
    EXPECT_EQ(rig.player->at, 45s);
}

TEST(ConversationVoiceTest, OtherTapsAreLeftToTheScreen) {
    TapRig rig;
    EXPECT_FALSE(rig.tap(bubble::RowScope::bubble, QStringLiteral("$a")));
    EXPECT_FALSE(rig.tap(bubble::RowScope::link, QStringLiteral("$a")));
    EXPECT_FALSE(rig.playback());
}

// The transcribe buttons of a chat over the app's one Transcriptions, whose
// answers the test gives one by one.
struct TranscribeRig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<test::FakeVoicePlayer> player = std::make_shared<test::FakeVoicePlayer>(clock);
    InstantMedia media;
    // One entry for each request, in the order asked. Its size tells how often the service was
    // called, and completing an entry lets that request go on.
    std::vector<std::shared_ptr<Completion<Transcription>>> asked;
    ProviderContainer container{{
        voicePlayerProvider.overrideWithValue(std::shared_ptr<VoicePlayer>(player)),
        attachmentDownloadsProvider.overrideWithValue(std::make_shared<AttachmentDownloads>(media)),
        transcriptionsProvider.overrideWith([this](Ref&) {
            return std::make_shared<Transcriptions>(
                [this](QString, QString) -> QCoro::Task<Transcription> {
                    // The answer is shared by the vector and the waiting coroutine, and is stored
                    // before the wait so the test can see the request right after the tap. Past
                    // the co_await the coroutine uses nothing but its own locals.
                    auto answer = std::make_shared<Completion<Transcription>>();
                    asked.push_back(answer);
                    auto wait = answer->wait();
                    Transcription t = co_await std::move(wait);
                    co_return t;
                },
                clock);
        }),
    }};
    ThemeScope scope{Theme::light(true)};
    PeekList* list = new PeekList(&scope);
    MessageList messages;
    std::unique_ptr<ConversationVoice> voice;

    TranscribeRig() {
        auto round = tapNote(QStringLiteral("$round"), MessageKind::roundVideo, 4000ms);
        // tapNote marks its messages as sent, so this one is a copy whose status is changed before
        // it is listed.
        auto sending = std::make_shared<ChatMessage>(*tapNote(QStringLiteral("$sending"), MessageKind::roundVideo, 4000ms));
        sending->status = MessageStatus::sending;
        messages = {round, sending};
        voice = std::make_unique<ConversationVoice>(*list, voiceUsesOf(container), QStringLiteral("!room"),
                                                    [this] { return &messages; }, clock);
        voice->setTranscribing(true);
    }
    ~TranscribeRig() { voice.reset(); }
    bool tap(const QString& id) {
        bubble::RowTarget t;
        t.scope = bubble::RowScope::transcribe;
        t.eventId = id;
        ChatMessagePtr m;
        for (const auto& each : messages)
            if (each->id == id) m = each;
        const bool taken = voice->tap(t, m);
        test::deliverPosted(12);
        return taken;
    }
    std::optional<TranscriptState> row(const QString& id) const { return list->rowContext().voice.transcriptOf(id); }
    QString snackShown() const { return SnackHost::of(list)->current().value_or(QString()); }
    // Completes the newest request. With done false the transcript is partial and another request
    // follows later; with done true the asking ends. The fatal assertion needs a function
    // returning void and leaves just this helper when it fails.
    void answer(QString text, bool done) {
        ASSERT_FALSE(asked.empty());
        asked.back()->complete(Transcription{std::move(text), done});
        test::deliverPosted(12);
    }
};

TEST(ConversationVoiceTest, TheTranscribeButtonOpensFetchesClosesAndReopensARoundVideosTranscript) {
    TranscribeRig rig;
    EXPECT_TRUE(rig.list->rowContext().voice.transcribe);
    EXPECT_FALSE(rig.row(QStringLiteral("$round")));
    // Each step: a tap or an answer, then how the row sees the transcript.
    ASSERT_TRUE(rig.tap(QStringLiteral("$round")));
    ASSERT_EQ(rig.asked.size(), 1u) << "the first answer is asked at once";
    // The four values are open, loading, the text so far and done.
    EXPECT_EQ(*rig.row(QStringLiteral("$round")), (TranscriptState{true, true, QString(), false}));
    EXPECT_FALSE(rig.row(QStringLiteral("$round"))->shown()) << "no text yet: the panel waits";
    rig.answer(QStringLiteral("Hello"), false);
    EXPECT_EQ(*rig.row(QStringLiteral("$round")), (TranscriptState{true, true, QStringLiteral("Hello"), false}));
    EXPECT_TRUE(rig.row(QStringLiteral("$round"))->shown()) << "partial text shows as it grows";
    // Closed while loading; a tap then does nothing, and the poll goes on.
    rig.tap(QStringLiteral("$round"));
    EXPECT_EQ(*rig.row(QStringLiteral("$round")), (TranscriptState{false, true, QStringLiteral("Hello"), false}));
    rig.tap(QStringLiteral("$round"));
    EXPECT_FALSE(rig.row(QStringLiteral("$round"))->open);
    rig.clock->advance(1500ms);
    test::deliverPosted(12);
    ASSERT_EQ(rig.asked.size(), 2u) << "asked again 1.5 s later";
    rig.answer(QStringLiteral("Hello there"), true);
    // The final text arrives while the panel is closed and does not open it.
    EXPECT_EQ(*rig.row(QStringLiteral("$round")), (TranscriptState{false, false, QStringLiteral("Hello there"), true}));
    // Done: the next tap opens it without a request.
    rig.tap(QStringLiteral("$round"));
    EXPECT_EQ(rig.asked.size(), 2u);
    EXPECT_TRUE(rig.row(QStringLiteral("$round"))->shown());
    EXPECT_TRUE(rig.snackShown().isEmpty());
}

TEST(ConversationVoiceTest, AFailedTranscriptionShowsItsSnackAndTheButtonStartsOver) {
    TranscribeRig rig;
    rig.tap(QStringLiteral("$round"));
    ASSERT_EQ(rig.asked.size(), 1u);
    // The failure is thrown out of the co_await in the rig's request, so it reaches Transcriptions
    // as a service error would.
    rig.asked.back()->fail(std::make_exception_ptr(ChatException(ChatError::transcriptionTooLong)));
    test::deliverPosted(12);
    EXPECT_FALSE(rig.row(QStringLiteral("$round"))) << "the entry is gone: closed icon, no spinner";
    EXPECT_EQ(rig.snackShown(), QStringLiteral("Too long to transcribe"));
    rig.tap(QStringLiteral("$round"));
    EXPECT_EQ(rig.asked.size(), 2u) << "the next tap starts over";
}

TEST(ConversationVoiceTest, AMessageStillSendingOrAServiceWithoutTranscriptionsAsksNothing) {
    TranscribeRig rig;
    // The tap is taken, so it goes no further, yet no request is made for a message that is still
    // sending.
    EXPECT_TRUE(rig.tap(QStringLiteral("$sending")));
    EXPECT_TRUE(rig.asked.empty());
    rig.voice->setTranscribing(false);
    EXPECT_FALSE(rig.list->rowContext().voice.transcribe);
    // This message is sent and could be transcribed, so it is the switched-off flag that keeps the
    // request from being made.
    rig.tap(QStringLiteral("$round"));
    EXPECT_TRUE(rig.asked.empty());
}

} // namespace
} // namespace tolm
