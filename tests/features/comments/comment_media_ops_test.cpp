// The comments' media adapter: a comment's picture, file and sound come
// from its own mxc addresses; every other id goes on to the service.

#include "features/comments/comment_media_ops.h"

#include "features/media/voice_playback.h"
#include "support/fake_clock.h"
#include "support/fake_voice_player.h"
#include "support/not_built.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace tolm {
namespace comment_media_ops_cases {
namespace {

// Every lookup below passes this as the chat, and the same number is repeated inside the comment
// ids.
const QString kAdapterGroup = QStringLiteral("-1002000000001");

// The service's media: records what was asked and answers with its name.
class RecordingMedia final : public NotBuiltMedia {
public:
    // Each list keeps call order, so comparing a whole list also proves that no further call of
    // that sort was made.
    std::vector<QString> pictures;   // mxc asked through loadPicture
    std::vector<QString> downloads;  // mxc asked through downloadMedia
    std::vector<QString> events;     // event ids the event loaders got

    QCoro::Task<std::optional<QByteArray>> loadPicture(QString mxc) override {
        pictures.push_back(mxc);
        co_return mxc.toUtf8();
    }
    QCoro::Task<QString> downloadMedia(QString mxc) override {
        downloads.push_back(mxc);
        co_return QStringLiteral("/cache/") + mxc.section(u'/', -1);
    }
    QCoro::Task<std::optional<QByteArray>> loadImage(QString, QString eventId, bool, bool) override {
        events.push_back(eventId);
        // A fixed answer unlike any mxc address, so these bytes in a test mean that the call took
        // the event route.
        co_return QByteArrayLiteral("event");
    }
    QCoro::Task<QString> downloadAttachment(QString, QString eventId, ProgressCallback) override {
        events.push_back(eventId);
        co_return QStringLiteral("/event/") + eventId;
    }
    QCoro::Task<std::optional<QString>> cachedAttachment(QString, QString eventId) override {
        events.push_back(eventId);
        // Says that a file is held whatever the id, so an empty answer from the adapter cannot
        // have come from here.
        co_return QStringLiteral("/held");
    }
};

CommentMedia adapterMedia(CommentMediaKind kind, QString mxc, std::optional<QString> thumb = std::nullopt) {
    CommentMedia m;
    m.kind = kind;
    m.mxc = std::move(mxc);
    m.thumbnail = std::move(thumb);
    return m;
}

// Comments by message id, as the thread finds them.
CommentMediaOps::Find adapterFind(std::map<QString, CommentMedia> known) {
    // The map moves into the closure, which keeps the lookup valid after the temporary passed by
    // the tests is gone. A hit is returned as a copy, and an unknown id gives nullopt.
    return [known = std::move(known)](const QString& id) -> std::optional<CommentMedia> {
        const auto it = known.find(id);
        if (it == known.end()) return std::nullopt;
        return it->second;
    };
}

// The lookup compares whole strings, so an ending such as ":t" or ":n" is part of the key.
const QString kPhotoId = QStringLiteral("tgc:-1002000000001:7");
const QString kVideoId = QStringLiteral("tgc:-1002000000001:8:t");
const QString kGifId = QStringLiteral("tgc:-1002000000001:9:n");
const QString kVoiceId = QStringLiteral("tgc:-1002000000001:10");

// The video alone has a thumbnail. The gif has none, which makes it the case with no still picture
// to show.
std::map<QString, CommentMedia> adapterComments() {
    return {
        {kPhotoId, adapterMedia(CommentMediaKind::photo, QStringLiteral("mxc://tg/photo"))},
        {kVideoId, adapterMedia(CommentMediaKind::video, QStringLiteral("mxc://tg/video"), QStringLiteral("mxc://tg/still"))},
        {kGifId, adapterMedia(CommentMediaKind::gif, QStringLiteral("mxc://tg/gif"))},
        {kVoiceId, adapterMedia(CommentMediaKind::voice, QStringLiteral("mxc://tg/voice"))},
    };
}

// A photo is served from its own address and a video from its thumbnail, with the full flag
// changing neither. The gif has no thumbnail, so the adapter answers with nothing and does not
// fetch the gif's file as a picture.
TEST(CommentMediaOps, PicturesComeFromTheCommentsAddresses) {
    struct Case {
        QString id;
        bool full;
        std::optional<QString> asked;  // the mxc loadPicture gets; none: no picture
    };
    const std::vector<Case> cases = {
        {kPhotoId, false, QStringLiteral("mxc://tg/photo")},
        {kPhotoId, true, QStringLiteral("mxc://tg/photo")},
        {kVideoId, false, QStringLiteral("mxc://tg/still")},
        {kVideoId, true, QStringLiteral("mxc://tg/still")},
        {kGifId, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so its lists hold the calls of that case alone.
        RecordingMedia inner;
        CommentMediaOps media(inner, adapterFind(adapterComments()));
        const std::optional<QByteArray> bytes = test::run(media.loadImage(kAdapterGroup, c.id, c.full, false));
        // Checked for the gif too: a comment without a picture must not fall back to the event
        // loader.
        EXPECT_TRUE(inner.events.empty()) << c.id.toStdString();
        if (c.asked) {
            EXPECT_EQ(inner.pictures, std::vector<QString>{*c.asked}) << c.id.toStdString();
            EXPECT_EQ(bytes, c.asked->toUtf8());
        } else {
            EXPECT_TRUE(inner.pictures.empty()) << c.id.toStdString();
            EXPECT_FALSE(bytes.has_value());
        }
    }
}

TEST(CommentMediaOps, FilesAndSoundsDownloadFromTheCommentsAddress) {
    RecordingMedia inner;
    CommentMediaOps media(inner, adapterFind(adapterComments()));
    double progress = 0;
    const QString path = test::run(media.downloadAttachment(kAdapterGroup, kVoiceId, [&](double p) { progress = p; }));
    EXPECT_EQ(path, QStringLiteral("/cache/voice"));
    EXPECT_EQ(inner.downloads, std::vector<QString>{QStringLiteral("mxc://tg/voice")});
    // The adapter reports the finished download itself, since downloadMedia gives it no steps to
    // pass on.
    EXPECT_EQ(progress, 1.0);
    // Not known as held: the caller downloads it.
    EXPECT_FALSE(test::run(media.cachedAttachment(kAdapterGroup, kPhotoId)).has_value());
    // The recorder would have answered /held, so the empty result above and this empty list show
    // that the question stopped at the adapter.
    EXPECT_TRUE(inner.events.empty());
}

TEST(CommentMediaOps, OtherIdsGoOnToTheService) {
    RecordingMedia inner;
    CommentMediaOps media(inner, adapterFind(adapterComments()));
    const QString post = QStringLiteral("$post");
    // A comment id the thread does not hold (another chat's) is no comment either.
    const QString stranger = QStringLiteral("tgc:-100999:7");
    EXPECT_EQ(test::run(media.loadImage(QStringLiteral("!news"), post, false, false)), QByteArrayLiteral("event"));
    EXPECT_EQ(test::run(media.downloadAttachment(QStringLiteral("!news"), stranger, {})),
              QStringLiteral("/event/") + stranger);
    EXPECT_EQ(test::run(media.cachedAttachment(QStringLiteral("!news"), post)), QStringLiteral("/held"));
    // One entry for each of the three calls, in call order and with the ids unchanged.
    EXPECT_EQ(inner.events, (std::vector<QString>{post, stranger, post}));
    EXPECT_TRUE(inner.pictures.empty());
    EXPECT_TRUE(inner.downloads.empty());
}

// A service whose only group is the recording media.
class AdapterService final : public NotBuiltChatService {
public:
    AdapterService() {
        Answers answers;
        // Members are built before the constructor's body runs, so this pointer is valid. It
        // points into the object itself, which therefore must stay where it was made.
        answers.media = &media;
        answerWith(answers);
    }
    RecordingMedia media;
};

// A coroutine function, not a coroutine lambda, because parameters are kept in the coroutine's own
// frame while captures stay in the closure. The list is held by a plain pointer and must outlive
// the task.
QCoro::Task<QString> adapterServiceFetch(std::vector<QString>* fetched, QString eventId) {
    fetched->push_back(eventId);
    co_return QStringLiteral("/event/") + eventId;
}

TEST(CommentMediaOps, AVoiceCommentPlaysFromItsAddressThroughTheAppsPlayback) {
    auto clock = std::make_shared<test::FakeClock>();
    auto player = std::make_shared<test::FakeVoicePlayer>(clock);
    std::vector<QString> serviceFetched;
    VoicePlaybackController::Parts parts;
    parts.player = player;
    parts.sound = std::make_shared<SoundOwner>();
    parts.voiceSpeed = [] { return 1.0; };
    parts.modes = [] { return PlayModes{}; };
    // The service's way to a file answers with /event/ and the id, which tells it apart from the
    // /cache/ path of the comments' way.
    parts.fetch = [fetched = &serviceFetched](QString, QString eventId, std::function<void(double)>) {
        return adapterServiceFetch(fetched, std::move(eventId));
    };
    VoicePlaybackController playback(std::move(parts));
    auto service = std::make_shared<AdapterService>();
    auto comments = std::make_shared<CommentsMediaService>(groupRef<MediaOps>(service, &ChatService::media),
                                                           adapterFind(adapterComments()));
    auto note = std::make_shared<ChatMessage>();
    // The row carries the comment's id and a default Attachment, so the sound's address has to
    // come from the lookup by id.
    note->id = kVoiceId;
    note->kind = MessageKind::voice;
    note->status = MessageStatus::sent;
    note->attachment = Attachment{};
    const MessageList rows{note};
    // The closure points at rows, which is declared before the subscription and so is destroyed
    // after it.
    const Subscription shown = playback.watchChat(QStringLiteral("!news"), [&rows] { return &rows; });
    // The page lends the comments' files while it lives.
    Subscription lent = playback.lendFetch(
        [comments](const QString& id) { return comments->ops().answers(id); },
        [comments](QString chat, QString id, std::function<void(double)> progress) {
            // The first closure says which ids the loan covers, and this one fetches them. Both
            // hold a shared_ptr to the comments' service, which keeps it alive for as long as the
            // loan does.
            return fetchThroughDownloads(CommentsMediaService::downloads(comments), std::move(chat), std::move(id),
                                         std::move(progress));
        });
    test::run(playback.toggle(QStringLiteral("!news"), kVoiceId));
    ASSERT_TRUE(playback.state().has_value());
    EXPECT_TRUE(playback.state()->playing);
    // This path is what downloadMedia makes of the voice comment's address, so the sound came by
    // way of the loan.
    EXPECT_EQ(player->played, std::vector<QString>{QStringLiteral("/cache/voice")});
    EXPECT_EQ(service->media.downloads, std::vector<QString>{QStringLiteral("mxc://tg/voice")});
    EXPECT_TRUE(serviceFetched.empty());
    // Stopped so that the next toggle has to start the note afresh and fetch it again.
    test::run(playback.stop());

    // The page gone, the id goes the service's way again.
    lent = Subscription();
    test::run(playback.toggle(QStringLiteral("!news"), kVoiceId));
    // The list was empty while the loan lasted, so its one entry comes from the second toggle.
    EXPECT_EQ(serviceFetched, std::vector<QString>{kVoiceId});
}

} // namespace
} // namespace comment_media_ops_cases
} // namespace tolm
