// Media comments: photos, videos, files and voice notes go up one after
// another (text does not wait), show at once with their upload's progress,
// go when their upload is cancelled or fails, stay for a retry when their
// send fails (and are not uploaded again), and a local file's kind is read
// from its type, its size and the picture flag.

#include "features/comments/comments_thread.h"

#include "features/media/media_slots.h"
#include "l10n/app_localizations.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/not_built.h"
#include "support/settle.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace tolm {
namespace comments_media_cases {
namespace {

const QString kMediaChannel = QStringLiteral("!news:vantor.chat");
const QString kMediaPost = QStringLiteral("$post");
// The thread is not given this id; it arrives with the page that telegramComments answers.
const QString kMediaGroup = QStringLiteral("-1002000000001");

// The bridge and the media store: uploads wait for the test unless told to
// answer at once; what was sent is recorded with its media.
class FakeMediaDiscussion final : public NotBuiltTelegramGroup, public NotBuiltMedia, public NotBuiltChatService {
public:
    // One object is the service, the group and the store at once, so each pointer handed out is
    // this. The tests can then compare uploads and sends on a single record.
    FakeMediaDiscussion() {
        Answers answers;
        answers.telegramGroups = this;
        answers.media = this;
        answerWith(answers);
    }

    struct Upload {
        OutgoingFile file;
        QString id;
        ProgressCallback progress;
        // Each upload has its own gate. What the test wants as the outcome, fails or cancelled,
        // has to be set before the gate opens, because uploadFile reads it as soon as it goes on.
        test::Gate gate;
        std::optional<ChatError> fails;
        bool cancelled = false;
    };
    // A deque keeps its elements in place on push_back, so an upload waiting on its gate is not
    // moved when a later one is added.
    std::deque<Upload> uploads;  // in the order they started
    bool holdUploads = true;
    std::vector<QString> cancels;
    struct Sent {
        QString text;
        std::optional<CommentUpload> media;
    };
    // Holds each send that was tried, refused ones included, in call order.
    std::vector<Sent> sent;
    std::optional<ChatError> sendFails;
    bool holdSends = false;
    // Copies of a gate open together: the test opens the one stored here and the send waiting on
    // its local copy goes on.
    std::vector<test::Gate> heldSends;
    std::int64_t nextId = 10;

    QCoro::Task<CommentsPage> telegramComments(QString, QString, std::optional<std::int64_t>,
                                               std::optional<std::int64_t>) override {
        CommentsPage page;
        // The page says that the user may write and brings no comments, so later totals count just
        // what the test sends.
        page.group = CommentsGroup{kMediaGroup, true, std::nullopt};
        co_return page;
    }
    void telegramReadComments(QString, QString, std::int64_t) override {}
    QCoro::Task<TelegramComment> telegramSendComment(QString, QString, QString text, std::optional<CommentUpload> media,
                                                     std::optional<std::int64_t>) override {
        // Recorded before the wait and before the refusal, so a send that fails still counts: one
        // failure and one retry make two entries.
        sent.push_back({text, media});
        if (holdSends) {
            const test::Gate gate;
            heldSends.push_back(gate);
            co_await gate;
        }
        // Read after the gate, so a held send can still be made to fail.
        if (sendFails) throw ChatException(*sendFails, QStringLiteral("telegram: refused"));
        TelegramComment made;
        made.id = nextId++;
        made.text = text;
        made.mine = true;
        co_return made;
    }
    QCoro::Task<std::optional<QString>> uploadFile(OutgoingFile file, QString uploadId,
                                                   ProgressCallback onProgress) override {
        uploads.push_back({file, uploadId, onProgress, {}, std::nullopt, false});
        // The index is taken at once, since later uploads change the size while this one waits.
        const std::size_t at = uploads.size() - 1;
        if (holdUploads) co_await uploads[at].gate;
        // Looked up after the wait, to see what the test or cancelUpload has set in the meantime.
        Upload& upload = uploads[at];
        // A cancelled upload ends with nullopt and no exception, and this is tested before fails.
        // The thread can thus tell a cancel from an error.
        if (upload.cancelled) co_return std::nullopt;
        if (upload.fails) throw ChatException(*upload.fails, QStringLiteral("upload refused"));
        // The address carries the upload's index: the first one is up0, the second up1.
        co_return QStringLiteral("mxc://vantor.chat/up%1").arg(at);
    }
    void cancelUpload(QString uploadId) override {
        // Recorded even if no upload has this id, so the list shows each call that reached the
        // store.
        cancels.push_back(uploadId);
        // Opened after the walk: the next upload may start inside open().
        std::optional<test::Gate> stopped;
        for (Upload& u : uploads)
            if (u.id == uploadId) {
                // Set before the gate opens, because the waiting uploadFile may go on inside
                // open() and reads the flag right away.
                u.cancelled = true;
                stopped = u.gate;
            }
        if (stopped) stopped->open();
    }
};

// Reads every .mp4 as a 1280 x 720 video of 4 s.
class FakeVideoProbe final : public MediaProbe {
public:
    QCoro::Task<std::optional<VideoInfo>> video(QString path) override {
        // Goes by the path's ending alone and opens no file, so the paths in these tests need not
        // exist.
        if (!path.endsWith(QLatin1String(".mp4"))) co_return std::nullopt;
        VideoInfo info;
        info.width = 1280;
        info.height = 720;
        info.duration = 4000ms;
        co_return info;
    }
};

// Leaves width and duration unset. An empty caption is the default.
OutgoingFile mediaFile(const QString& name, const QString& mime, const QString& caption = {}) {
    OutgoingFile file;
    file.path = QStringLiteral("/tmp/picked/") + name;
    file.name = name;
    file.mimeType = mime;
    file.caption = caption;
    return file;
}

struct MediaRig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<FakeMediaDiscussion> bridge = std::make_shared<FakeMediaDiscussion>();
    std::vector<ChatError> told;
    // Declared last, so it is destroyed first, while the bridge, the clock and the error list it
    // uses are still there.
    std::unique_ptr<CommentsThread> thread;

    MediaRig() {
        CommentsThread::Uses uses;
        uses.comments = groupRef<TelegramGroupOps>(bridge, &ChatService::telegramGroups);
        uses.media = groupRef<MediaOps>(bridge, &ChatService::media);
        uses.probe = std::make_shared<FakeVideoProbe>();
        uses.clock = clock;
        uses.looking = [] { return true; };
        // Keeps each error in the order it was told. The closure captures this, so a rig must not
        // be moved after it is built.
        uses.failed = [this](const ChatException& e) { told.push_back(e.error()); };
        thread = std::make_unique<CommentsThread>(std::move(uses), kMediaChannel, kMediaPost, 0);
        thread->start();
        // Lets the first page load, so that the group is known before a test sends anything.
        test::settle();
    }
    MessageList rows() const { return thread->messages(AppLocalizations::forRussian(false), {}); }
    // Searches by localId, because a comment keeps it from the moment it is queued until after its
    // delivery. The answer is null when no row has it.
    ChatMessagePtr row(const QString& localId) const {
        for (const ChatMessagePtr& m : rows())
            if (m->localId == localId) return m;
        return nullptr;
    }
    // at() throws on an index past the end, so a test that expects too many items fails there.
    QString idOf(std::size_t pending) const { return thread->pending().at(pending).localId; }
};

// Follows two files and a text through the queue. The store and the group are held in turn, which
// shows what the second file waits for: the confirmed first comment, and not merely its finished
// upload.
TEST(CommentsMediaTest, MediaGoUpOneAfterAnotherWhileTextGoesAtOnce) {
    MediaRig rig;
    rig.thread->sendFile(mediaFile(QStringLiteral("a.pdf"), QStringLiteral("application/pdf"), QStringLiteral("First")),
                         CommentMediaKind::file);
    rig.thread->sendFile(mediaFile(QStringLiteral("b.pdf"), QStringLiteral("application/pdf")), CommentMediaKind::file);
    // Read before settle(): sendFile queues its item at once, and the ids are needed later, when
    // the places in the queue have shifted.
    const QString first = rig.idOf(0);
    const QString second = rig.idOf(1);
    EXPECT_TRUE(first.startsWith(QLatin1String("tgc-up:")));
    EXPECT_NE(first, second);
    rig.thread->send(QStringLiteral("Meanwhile"));
    test::settle();
    // Only the first file goes up; the text overtakes it.
    ASSERT_EQ(rig.bridge->uploads.size(), 1u);
    EXPECT_EQ(rig.bridge->uploads[0].id, first);
    ASSERT_EQ(rig.bridge->sent.size(), 1u);
    EXPECT_EQ(rig.bridge->sent[0].text, QStringLiteral("Meanwhile"));
    EXPECT_FALSE(rig.bridge->sent[0].media);

    // The pending file shows as an outgoing file with its upload's progress.
    rig.bridge->uploads[0].progress(0.5);
    // The callback was called directly, as the store would, and the row is built after it, so the
    // row has to carry the new fraction.
    const ChatMessagePtr shown = rig.row(first);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->kind, MessageKind::file);
    EXPECT_EQ(shown->status, MessageStatus::sending);
    EXPECT_TRUE(shown->isMine);
    EXPECT_EQ(shown->text, QStringLiteral("First"));
    ASSERT_TRUE(shown->attachment);
    EXPECT_EQ(shown->attachment->name, QStringLiteral("a.pdf"));
    ASSERT_TRUE(shown->progress);
    EXPECT_DOUBLE_EQ(shown->progress->fraction, 0.5);

    // The second upload waits until the first comment was confirmed.
    rig.bridge->holdSends = true;
    // Sends are held from before this point, because opening the gate lets the upload finish and
    // its send start within the same settle().
    rig.bridge->uploads[0].gate.open();
    test::settle();
    // Entry 0 is the text that overtook the file, so the first file's comment is entry 1.
    ASSERT_EQ(rig.bridge->sent.size(), 2u);
    ASSERT_TRUE(rig.bridge->sent[1].media);
    EXPECT_EQ(rig.bridge->sent[1].media->mxc, QStringLiteral("mxc://vantor.chat/up0"));
    EXPECT_EQ(rig.bridge->sent[1].text, QStringLiteral("First"));
    // The first file is already in the store and its comment is on the way, yet the second upload
    // has not begun.
    EXPECT_EQ(rig.bridge->uploads.size(), 1u);
    rig.bridge->heldSends.back().open();
    test::settle();
    ASSERT_EQ(rig.bridge->uploads.size(), 2u);
    EXPECT_EQ(rig.bridge->uploads[1].id, second);
    rig.bridge->uploads[1].gate.open();
    test::settle();
    // Sends are still held, so the second file's comment has added a gate of its own, and back()
    // is now that one.
    rig.bridge->heldSends.back().open();
    test::settle();
    ASSERT_EQ(rig.bridge->sent.size(), 3u);
    EXPECT_EQ(rig.bridge->sent[2].media->name, QStringLiteral("b.pdf"));
    EXPECT_TRUE(rig.thread->pending().empty());
    // The page started empty: one text and two files make three.
    EXPECT_EQ(rig.thread->total(), 3);
    // The delivered comment keeps its row.
    EXPECT_TRUE(rig.row(first));
}

// Cancels at two stages of the queue. A waiting item is simply removed; the one going up has to be
// stopped in the store, and its item leaves when the upload answers.
TEST(CommentsMediaTest, ACancelledUploadDropsItsItemAndTheNextGoesOn) {
    MediaRig rig;
    rig.thread->sendFile(mediaFile(QStringLiteral("a.pdf"), QStringLiteral("application/pdf")), CommentMediaKind::file);
    rig.thread->sendFile(mediaFile(QStringLiteral("b.pdf"), QStringLiteral("application/pdf")), CommentMediaKind::file);
    rig.thread->sendFile(mediaFile(QStringLiteral("c.pdf"), QStringLiteral("application/pdf")), CommentMediaKind::file);
    const QString first = rig.idOf(0);
    const QString second = rig.idOf(1);
    const QString third = rig.idOf(2);
    // Gives the first file time to reach the store while the other two still wait.
    test::settle();
    // One still waiting for its turn goes without reaching the store.
    EXPECT_TRUE(rig.thread->cancelUpload(second));
    // True without a settle(): no answer has to come back for an item that was still waiting.
    EXPECT_EQ(rig.thread->pending().size(), 2u);
    EXPECT_TRUE(rig.bridge->cancels.empty());
    // The one going up is stopped in the store and goes when it answers.
    EXPECT_TRUE(rig.thread->cancelUpload(first));
    // Needed here, because the item goes after uploadFile has answered nullopt.
    test::settle();
    EXPECT_EQ(rig.bridge->cancels, std::vector<QString>{first});
    ASSERT_EQ(rig.thread->pending().size(), 1u);
    EXPECT_EQ(rig.thread->pending()[0].localId, third);
    // A cancel is the user's own wish, so it is not told as a failure.
    EXPECT_TRUE(rig.told.empty());
    // Two uploads for three files: the cancelled second one was skipped and the third took its
    // turn.
    ASSERT_EQ(rig.bridge->uploads.size(), 2u);
    EXPECT_EQ(rig.bridge->uploads[1].id, third);
    EXPECT_TRUE(rig.bridge->sent.empty());
    // Text comments and unknown ids have no upload to cancel.
    EXPECT_FALSE(rig.thread->cancelUpload(QStringLiteral("comment-0")));
    // The same id was accepted above; its item has left the queue, so there is nothing left to
    // cancel.
    EXPECT_FALSE(rig.thread->cancelUpload(first));
}

// Unlike a failed send, a failed upload leaves no item to retry. The error is told once, with its
// kind unchanged, and the queue moves on.
TEST(CommentsMediaTest, AFailedUploadDropsItsItemWithTheErrorAndTheNextGoesOn) {
    const ChatError kinds[] = {ChatError::fileTooLarge, ChatError::rateLimited, ChatError::network,
                               ChatError::unknown};
    for (const ChatError kind : kinds) {
        MediaRig rig;
        rig.thread->sendFile(mediaFile(QStringLiteral("a.pdf"), QStringLiteral("application/pdf")),
                             CommentMediaKind::file);
        rig.thread->sendFile(mediaFile(QStringLiteral("b.pdf"), QStringLiteral("application/pdf")),
                             CommentMediaKind::file);
        const QString second = rig.idOf(1);
        test::settle();
        // Set while the upload is held, since uploadFile looks at it right after the gate.
        rig.bridge->uploads[0].fails = kind;
        rig.bridge->uploads[0].gate.open();
        test::settle();
        EXPECT_EQ(rig.told, std::vector<ChatError>{kind});
        ASSERT_EQ(rig.thread->pending().size(), 1u);
        EXPECT_EQ(rig.thread->pending()[0].localId, second);
        // Without an address from the store there is nothing to send.
        EXPECT_TRUE(rig.bridge->sent.empty());
        ASSERT_EQ(rig.bridge->uploads.size(), 2u);
        EXPECT_EQ(rig.bridge->uploads[1].id, second);
    }
}

TEST(CommentsMediaTest, AFailedSendStaysForARetryThatDoesNotUploadAgain) {
    MediaRig rig;
    // Uploads answer at once, so the failure in this test comes from the send.
    rig.bridge->holdUploads = false;
    rig.bridge->sendFails = ChatError::network;
    rig.thread->sendFile(mediaFile(QStringLiteral("a.pdf"), QStringLiteral("application/pdf")), CommentMediaKind::file);
    const QString item = rig.idOf(0);
    test::settle();
    ASSERT_EQ(rig.thread->pending().size(), 1u);
    EXPECT_TRUE(rig.thread->pending()[0].failed);
    // The item keeps the address its upload returned, and this is what lets a retry go straight to
    // the send.
    EXPECT_EQ(rig.thread->pending()[0].mxc, std::optional<QString>(QStringLiteral("mxc://vantor.chat/up0")));
    EXPECT_EQ(rig.told, std::vector<ChatError>{ChatError::network});
    const ChatMessagePtr failed = rig.row(item);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, MessageStatus::error);
    EXPECT_FALSE(failed->progress);
    // A failed item's upload is over: nothing to cancel.
    EXPECT_FALSE(rig.thread->cancelUpload(item));

    // Cleared before the retry, which would otherwise be refused again.
    rig.bridge->sendFails.reset();
    EXPECT_TRUE(rig.thread->retry(item));
    test::settle();
    // Still the one upload from the first try.
    EXPECT_EQ(rig.bridge->uploads.size(), 1u);
    ASSERT_EQ(rig.bridge->sent.size(), 2u);
    // Entry 0 is the refused send and entry 1 the retry. Equal media means the same address and
    // the same details went out both times.
    EXPECT_EQ(rig.bridge->sent[1].media, rig.bridge->sent[0].media);
    EXPECT_TRUE(rig.thread->pending().empty());
}

// The picture flag or a known width makes a picture a photo; without either it goes as a file. The
// flag also wins over a video type: clip.mp4 with the flag and 320 goes as a photo of width 320
// with no duration, where the probe would have given 1280 and 4000.
TEST(CommentsMediaTest, ALocalFileIsSentByItsKind) {
    const struct {
        const char* name;
        // Where this is empty the type comes from the name: sea.png gives image/png, and the
        // unknown ending of blob.zzq9 gives application/octet-stream.
        std::optional<QString> mime;
        bool picture;
        std::optional<int> width;
        CommentMediaKind kind;
        const char* sentMime;
        std::optional<int> sentWidth;
        std::optional<std::int64_t> sentDuration;
    } cases[] = {
        // A desktop pick carries no width: a picture goes as a file.
        {"sea.png", std::nullopt, false, std::nullopt, CommentMediaKind::file, "image/png", std::nullopt, std::nullopt},
        {"sea.png", std::nullopt, false, 640, CommentMediaKind::photo, "image/png", 640, std::nullopt},
        {"sea.png", std::nullopt, true, std::nullopt, CommentMediaKind::photo, "image/png", std::nullopt, std::nullopt},
        {"sea.jpg", QStringLiteral("image/jpeg"), false, 10, CommentMediaKind::photo, "image/jpeg", 10, std::nullopt},
        // A video is read by the probe first.
        {"clip.mp4", std::nullopt, false, std::nullopt, CommentMediaKind::video, "video/mp4", 1280, 4000},
        {"clip.mp4", std::nullopt, true, 320, CommentMediaKind::photo, "video/mp4", 320, std::nullopt},
        {"notes.pdf", QStringLiteral("application/pdf"), false, std::nullopt, CommentMediaKind::file,
         "application/pdf", std::nullopt, std::nullopt},
        {"blob.zzq9", std::nullopt, false, std::nullopt, CommentMediaKind::file, "application/octet-stream",
         std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        MediaRig rig;
        rig.bridge->holdUploads = false;
        const QString name = QString::fromUtf8(c.name);
        // One number fills both of the last two arguments, and the checks below read back the
        // width.
        auto sending = rig.thread->sendPath(QStringLiteral("/tmp/picked/") + name, name, c.mime, QStringLiteral("Look"),
                                            c.picture, c.width, c.width);
        test::settle();
        ASSERT_EQ(rig.bridge->sent.size(), 1u) << c.name;
        // Refers into the sent list, which does not grow again in this round of the loop.
        const CommentUpload& media = *rig.bridge->sent[0].media;
        EXPECT_EQ(media.kind, c.kind) << c.name;
        EXPECT_EQ(media.mime, QString::fromUtf8(c.sentMime)) << c.name;
        EXPECT_EQ(media.name, name) << c.name;
        EXPECT_EQ(media.width, c.sentWidth) << c.name;
        EXPECT_EQ(media.durationMs, c.sentDuration) << c.name;
        EXPECT_EQ(rig.bridge->sent[0].text, QStringLiteral("Look")) << c.name;
    }
}

// The recording brings neither a name nor a type. The name is the last part of its path and the
// type is audio/mp4; the length goes out in milliseconds, so 2500ms becomes 2500, and the
// waveform's values are passed on as they are.
TEST(CommentsMediaTest, AVoiceNoteGoesAsVoiceWithItsLengthAndWaveform) {
    MediaRig rig;
    rig.bridge->holdUploads = false;
    VoiceRecording recording;
    recording.path = QStringLiteral("/run/user/1000/tolm/voice-3.m4a");
    recording.duration = 2500ms;
    recording.waveform = {0, 300, 1024};
    rig.thread->sendVoice(recording);
    test::settle();
    ASSERT_EQ(rig.bridge->sent.size(), 1u);
    const CommentUpload& media = *rig.bridge->sent[0].media;
    EXPECT_EQ(media.kind, CommentMediaKind::voice);
    EXPECT_EQ(media.mime, QStringLiteral("audio/mp4"));
    EXPECT_EQ(media.name, QStringLiteral("voice-3.m4a"));
    EXPECT_EQ(media.durationMs, std::optional<std::int64_t>(2500));
    EXPECT_EQ(media.waveform, (std::vector<int>{0, 300, 1024}));
    // A voice note has no caption, so its comment has no text.
    EXPECT_TRUE(rig.bridge->sent[0].text.isEmpty());
    EXPECT_EQ(rig.bridge->uploads[0].file.path, recording.path);
}

TEST(CommentsMediaTest, AFileWithoutAKnownTypeGoesAsOctetStream) {
    MediaRig rig;
    rig.bridge->holdUploads = false;
    OutgoingFile file = mediaFile(QStringLiteral("blob"), QString());
    // The helper has put an empty string into the field, which still counts as a value. The reset
    // makes the type truly absent.
    file.mimeType.reset();
    rig.thread->sendFile(file, CommentMediaKind::file);
    test::settle();
    ASSERT_EQ(rig.bridge->sent.size(), 1u);
    EXPECT_EQ(rig.bridge->sent[0].media->mime, QStringLiteral("application/octet-stream"));
}

} // namespace
} // namespace comments_media_cases
} // namespace tolm
