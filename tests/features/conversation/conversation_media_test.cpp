/*
 * Runs the conversation's media feed against a real list widget, with fakes for what lies around
 * it: files on the device, downloads, the emoji source, the video engine and the clock. A test
 * fills those fakes, builds the feed with start(), lets posted events run with settle(), then ends
 * a download, taps or moves the clock and reads the feed's state back. The order matters, because
 * start() hands over the playback and the callbacks as they stand at that moment, so withVideos()
 * and the picture callbacks come first. Caches, downloads and sound owner live in the fixture and
 * outlast a feed, so a second start() meets what the first one left.
 */
#include "features/conversation/conversation_media.h"

#include "base/completion.h"
#include "data/chat_exception.h"
#include "features/chat/bubble_list_view.h"
#include "features/chat/bubble_shape.h"
#include "features/media/animated_emoji.h"
#include "features/media/attachment_downloads.h"
#include "features/media/byte_cache.h"
#include "features/media/gif_movies.h"
#include "features/media/lottie_library.h"
#include "features/media/lottie_view.h"
#include "features/media/voice_playback.h"
#include "widgets/power_saving.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include "fixtures/picture_samples.h"
#include "support/fake_clock.h"
#include "support/fake_video_engine.h"
#include "support/gif_sample.h"
#include "support/lottie_sample.h"
#include "support/not_built.h"
#include "support/posted_events.h"

#include "support/gzip.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QSignalSpy>
#include <QFile>
#include <QImage>

#include <array>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

namespace tolm {
namespace {

using namespace std::chrono_literals;

using test::gzipOf;

// Files on this device, downloads that end when the test says so, and
// sticker files by event id.
class MediaOnDevice final : public NotBuiltMedia {
public:
    // One download that has been asked for and not yet ended. The test plays the server: it calls
    // progress with a fraction as often as it likes, then completes done with a path or fails it
    // with an exception, which comes out of the waiting coroutine.
    struct Pending {
        Completion<QString> done;
        ProgressCallback progress;
    };
    std::map<QString, QString> onDevice;
    // Keyed by event id. An entry stays after its download has ended or been cancelled, so a test
    // that wants to show that no second download starts must clear the map first and then look for
    // a new entry.
    std::map<QString, std::shared_ptr<Pending>> pending;
    std::map<QString, QByteArray> stickerFiles;
    std::map<QString, int> stickerLoads;
    // Counts look-ups on the device, found or not, so that a test can tell "looked and found
    // nothing" from "never looked".
    int cachedAsks = 0;

    QCoro::Task<std::optional<QString>> cachedAttachment(QString, QString eventId) override {
        ++cachedAsks;
        // A missing entry is the answer "not on this device", not an error. The coroutine never
        // suspends, so the look-up itself ends within the call.
        const auto it = onDevice.find(eventId);
        std::optional<QString> answer = it == onDevice.end() ? std::nullopt : std::optional<QString>(it->second);
        co_return answer;
    }
    QCoro::Task<QString> downloadAttachment(QString, QString eventId, ProgressCallback onProgress) override {
        // Shared between the map and this coroutine's own frame, so a test may clear the map while
        // the download still waits. A second download of the same event replaces the map entry,
        // and the earlier one can then no longer be ended through the map.
        auto p = std::make_shared<Pending>();
        p->progress = std::move(onProgress);
        pending[eventId] = p;
        auto wait = p->done.wait();
        QString path = co_await std::move(wait);
        co_return path;
    }
    void cancelDownload(QString eventId) override {
        // A cancel ends the waiting download by the same route as a failure, with the cancelled
        // error, so the caller's clean-up runs. An event without a download is passed over.
        if (const auto it = pending.find(eventId); it != pending.end())
            it->second->done.fail(std::make_exception_ptr(ChatException(ChatError::cancelled)));
    }
    // The bridge's fetch of a reel: ends when the test says so.
    std::vector<std::pair<QString, QString>> reelAsks;  // chat, event
    // Made afresh at each ask, as one completion serves one fetch. It is empty until the first
    // ask, so a test may dereference it only after a tap that reached the bridge.
    std::optional<Completion<bool>> reelDone;
    QCoro::Task<void> loadInstagramVideo(QString chatId, QString eventId) override {
        // Recorded before the wait, so the ask can be counted while it is still unanswered.
        reelAsks.emplace_back(chatId, eventId);
        reelDone = Completion<bool>();
        auto wait = reelDone->wait();
        co_await std::move(wait);
    }
    QCoro::Task<std::optional<QByteArray>> loadImage(QString, QString eventId, bool full, bool) override {
        // Counted even when nothing is returned, so a repeated ask for a missing sticker would
        // show. A request for less than the full file gets nothing, which leaves the stickers in
        // these tests without a preview.
        ++stickerLoads[eventId];
        const auto it = stickerFiles.find(eventId);
        if (!full || it == stickerFiles.end())
            co_return std::nullopt;
        co_return it->second;
    }
};

// The base for the other messages with attachments, which change its id, kind and attachment. The
// number goes into the id, so 3 gives "$gif3", and tests find rows, files and downloads by that
// id. Size and name stay unset until a test needs them.
ChatMessage gifMessage(int i) {
    ChatMessage m;
    m.id = QStringLiteral("$gif%1").arg(i);
    m.senderId = QStringLiteral("@ann:vantor.chat");
    m.senderName = QStringLiteral("Ann");
    m.time = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
    m.kind = MessageKind::gif;
    m.attachment = Attachment{};
    m.attachment->width = 480;
    m.attachment->height = 360;
    m.attachment->mimeType = QStringLiteral("image/gif");
    return m;
}

// The MIME type picks the path a sticker takes: "application/x-tgsticker" is a Lottie animation
// packed with gzip. The id follows the number given, not the row, so a sticker numbered 1 should
// also stand second in the list where a test uses both.
ChatMessage stickerMessage(int i, const QString& mime) {
    ChatMessage m = gifMessage(i);
    m.id = QStringLiteral("$sticker%1").arg(i);
    m.kind = MessageKind::sticker;
    m.attachment->width = 512;
    m.attachment->height = 512;
    m.attachment->mimeType = mime;
    return m;
}

// Plain text without an attachment. Whether it counts as a single emoji is decided from the text
// alone.
ChatMessage emojiMessage(int i, const QString& text) {
    ChatMessage m;
    m.id = QStringLiteral("$emoji%1").arg(i);
    m.senderId = QStringLiteral("@ann:vantor.chat");
    m.senderName = QStringLiteral("Ann");
    m.time = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
    m.text = text;
    return m;
}

// One solid colour, so a test can recognise the picture on screen by sampling a single pixel.
QByteArray pngOf(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The service's animated emoji: each emoji's file and MIME type, counting asks.
class FakeAnimatedEmoji final : public AnimatedEmojiSource {
public:
    std::map<QString, AnimatedEmoji> set;
    std::map<QString, int> asks;
    // Makes each ask end in a network error, which is a different answer from an emoji that is
    // missing from the set.
    bool fails = false;
    QCoro::Task<std::optional<AnimatedEmoji>> animationOf(QString emoji) override {
        // The ask is counted before the failure is thrown, so failed asks count too. The tests
        // wait for this number to reach 1 and then check that it stays there.
        ++asks[emoji];
        if (fails) throw ChatException(ChatError::network);
        const auto it = set.find(emoji);
        co_return it == set.end() ? std::nullopt : std::optional<AnimatedEmoji>(it->second);
    }
};

// The fields not named here keep their defaults, among them whether emoji move and how large a
// video may load by itself. Tests that need those set them on the result.
MediaPolicy policyOf(bool autoplay, bool downloadVideos) {
    MediaPolicy p;
    p.autoplayGifs = autoplay;
    p.downloadVideos = downloadVideos;
    return p;
}

// A chat screen reduced to its list and its feed. The constructor only builds the rows, and
// nothing is looked up or played until start(). Callbacks given to the feed capture this object
// and the feed holds the address of media, so a Chat must stay where it was built.
struct Chat {
    explicit Chat(std::vector<ChatMessage> items) : scope(Theme::light(true)) {
        scope.resize(600, 500);
        list = new bubble::BubbleListView(&scope);
        list->resize(600, 500);
        list->setWindowSize(QSizeF(1200, 800));
        // The list and the feed share this one clock, so a single advance() moves row animations
        // and sticker frames together, with no real time passing.
        list->setClock(clock);
        for (const ChatMessage& m : items) {
            // The feed finds messages through this map, apart from the list's rows. Each message
            // is added alone and so becomes its own row, which is why row numbers in the tests
            // equal positions in the vector.
            auto shared = std::make_shared<ChatMessage>(m);
            messages[m.id] = shared;
            list->addMessage({m}, bubble::RunFlags{});
        }
        // Qt then treats the widget as shown without putting a window on the screen. Visibility
        // matters here, since a hidden list plays nothing.
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
    }
    // Takes a snapshot for one feed. Pointers and functions are copied as they are now, so
    // assigning a new pictureWait or playback later does not reach a running feed. voiceSpeed is
    // read through a callback instead, so a test may change the number at any time.
    ConversationMedia::Uses uses() {
        ConversationMedia::Uses u;
        u.pictureWait = pictureWait;
        u.loadPicture = loadPicture;
        u.media = &media;
        u.downloads = downloads;
        u.stickers = stickers;
        u.library = library;
        u.budget = budget;
        u.animatedEmoji = animatedEmoji;
        u.find = [this](const QString& id) -> ChatMessagePtr {
            const auto it = messages.find(id);
            return it == messages.end() ? nullptr : it->second;
        };
        u.playback = playback;
        u.sound = sound;
        // Only notes the hand-over and starts nothing, so a test can check that the end of a round
        // video was passed on, and how often.
        u.playAfter = [this](const QString& id) { playedAfter.push_back(id); };
        u.voiceSpeed = [this] { return voiceSpeed; };
        // Follows nextOf to the message that comes after a voice note or round video. No entry
        // means that nothing follows, and a null pointer is returned.
        u.nextAfter = [this](const QString& id) -> ChatMessagePtr {
            const auto it = nextOf.find(id);
            return it == nextOf.end() ? nullptr : messages[it->second];
        };
        u.clock = clock;
        return u;
    }
    // The chat screen's feed starts over what the device and server hold now.
    void start(MediaPolicy policy = policyOf(true, true)) {
        // The old feed goes before the new one is built over the same list, because make_unique
        // alone would have both alive at once. What the caches and downloads hold stays, which
        // lets a test start twice and check that nothing is loaded again.
        feed.reset();
        feed = std::make_unique<ConversationMedia>(*list, QStringLiteral("!room"), uses(), policy);
        test::deliverPosted();
    }
    // The feed refers to the list, the media fake and callbacks into this object, so it is ended
    // before any of them is destroyed.
    ~Chat() { feed.reset(); }

    bool playing(int i) const { return feed->movies().playing(QStringLiteral("$gif%1").arg(i)); }
    void scrollToEnd() { list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum()); }
    // Runs the events posted so far, which is how waiting coroutines and queued updates move on.
    // Work that continues on another thread is not covered, and tests wait for that with qWaitFor.
    void settle() { test::deliverPosted(); }

    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    MediaOnDevice media;
    std::shared_ptr<AttachmentDownloads> downloads = std::make_shared<AttachmentDownloads>(media);
    std::shared_ptr<ByteCache> stickers = std::make_shared<ByteCache>(ByteCache::kStickers);
    std::shared_ptr<LottieLibrary> library = std::make_shared<LottieLibrary>();
    std::shared_ptr<AnimationBudget> budget = std::make_shared<AnimationBudget>();
    std::shared_ptr<FakeAnimatedEmoji> animatedEmoji = std::make_shared<FakeAnimatedEmoji>();
    std::map<QString, ChatMessagePtr> messages;
    // The pictures' waits for a tap; none: stills load by themselves.
    std::function<PictureWait(const QString&)> pictureWait;
    std::function<void(const QString&)> loadPicture;
    // Videos play here when a test gives them an engine.
    std::shared_ptr<test::FakeVideoEngine> engine = std::make_shared<test::FakeVideoEngine>();
    std::shared_ptr<PlayerSlots> slots = std::make_shared<PlayerSlots>(6);
    // Null unless withVideos() was called, so tests of GIF files, stickers and emoji run without a
    // video player.
    std::shared_ptr<VideoPlayback> playback;
    std::shared_ptr<SoundOwner> sound = std::make_shared<SoundOwner>();
    std::vector<QString> playedAfter;
    double voiceSpeed = 1.0;
    std::map<QString, QString> nextOf;  // the voice or round message after one
    // Must come before start(), which passes the playback on as it is then. The players it opens
    // appear in engine->players, where tests read and drive them.
    void withVideos() {
        playback = std::make_shared<DeviceVideoPlayback>(PlayerAudio::audioTracks, slots, engine);
    }
    // A file of this device that the fake engine "plays".
    QString clipFile(const QString& name) {
        // The same name gives the same path each time, so tests call this again just to name a
        // file they made earlier. The file has to exist, but its content is not a real video, as
        // the fake engine never decodes it.
        const QString path = clips.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write("clip");
        return path;
    }
    QTemporaryDir clips;
    ThemeScope scope;
    // Owned by its Qt parent, first the scope and in one test a widget inside it, so it is never
    // deleted here.
    bubble::BubbleListView* list = nullptr;
    std::unique_ptr<ConversationMedia> feed;
};

// A real GIF on disk, since GIF frames are truly decoded in these tests. The directory and its
// file vanish with this object, so it is declared before the Chat that plays from it and is
// destroyed after it.
struct GifFile {
    GifFile() {
        path = dir.filePath(QStringLiteral("a.gif"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(test::gifSample({0, 1}));
    }
    QTemporaryDir dir;
    QString path;
};

std::vector<ChatMessage> gifs(int n) {
    std::vector<ChatMessage> out;
    for (int i = 0; i < n; ++i) out.push_back(gifMessage(i));
    return out;
}

TEST(ConversationMedia, AGifOnTheDevicePlaysOnlyWhileInViewAndWatched) {
    GifFile file;
    Chat chat(gifs(6));
    // The files are put in place before start(), and downloads are off in the policy, so a GIF
    // that plays can only have come from the device.
    for (int i = 0; i < 6; ++i) chat.media.onDevice[QStringLiteral("$gif%1").arg(i)] = file.path;
    chat.start(policyOf(true, false));
    chat.settle();
    // Every GIF in view plays, each from its own file.
    EXPECT_TRUE(chat.playing(0));
    EXPECT_TRUE(chat.playing(1));
    EXPECT_FALSE(chat.playing(5));  // below the view
    EXPECT_FALSE(chat.feed->gifAsking(QStringLiteral("$gif0")));
    // Its frames come: the movie moves on the worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.feed->movies().framesDecoded() >= 2; }, 5000));
    EXPECT_EQ(chat.feed->movies().framesDecodedOnUiThread(), 0);

    chat.scrollToEnd();
    chat.settle();
    EXPECT_FALSE(chat.playing(0));
    EXPECT_TRUE(chat.playing(5));

    // The window goes to the background: every GIF holds its still, without asking.
    chat.feed->setWatching(false);
    // Checked without settle(): the movies must be gone by the time setWatching returns. Asking
    // stays false, because a pause of the whole window is no wish of the user to start this GIF by
    // hand.
    EXPECT_EQ(chat.feed->movies().count(), 0);
    EXPECT_FALSE(chat.feed->gifAsking(QStringLiteral("$gif5")));
    chat.feed->setWatching(true);
    EXPECT_TRUE(chat.playing(5));

    // A hidden list plays nothing either.
    chat.list->hide();
    EXPECT_EQ(chat.feed->movies().count(), 0);
    chat.list->show();
    EXPECT_TRUE(chat.playing(5));
}

TEST(ConversationMedia, AGifNotOnTheDeviceAsksAndATapDownloadsWithTheRingThenPlays) {
    GifFile file;
    Chat chat(gifs(1));
    chat.start(policyOf(true, false));
    chat.settle();
    const QString id = QStringLiteral("$gif0");
    EXPECT_TRUE(chat.feed->gifAsking(id));
    EXPECT_TRUE(chat.media.pending.empty());  // nothing loads by itself
    EXPECT_FALSE(chat.playing(0));

    // True means that the tap started something. The asking state drops within the call, before
    // the download has reached the media fake, so the play button cannot be pressed twice.
    ASSERT_TRUE(chat.feed->askGif(id));
    EXPECT_FALSE(chat.feed->gifAsking(id));
    chat.settle();
    ASSERT_TRUE(chat.media.pending.count(id));
    // The ring: at 0 until the first report, then the fraction.
    EXPECT_EQ(chat.feed->progress(id), 0.0);
    chat.media.pending[id]->progress(0.25);
    EXPECT_EQ(chat.feed->progress(id), 0.25);
    EXPECT_EQ(chat.feed->states().progress(id), 0.25);
    // Marks a download the user wanted. One that the feed began by itself has false here, as the
    // next test checks.
    EXPECT_TRUE(chat.downloads->entry(id)->asked);
    // A second tap starts nothing more.
    EXPECT_FALSE(chat.feed->askGif(id));

    chat.media.pending[id]->done.complete(file.path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.playing(0); }, 5000));
    EXPECT_FALSE(chat.feed->progress(id));
    EXPECT_EQ(chat.feed->gifPath(id), file.path);
}

TEST(ConversationMedia, AGifThatLoadsByItselfDownloadsAtOnceAndAFailureKeepsTheStill) {
    Chat chat(gifs(1));
    chat.start(policyOf(true, true));
    chat.settle();
    const QString id = QStringLiteral("$gif0");
    ASSERT_TRUE(chat.media.pending.count(id));
    EXPECT_FALSE(chat.downloads->entry(id)->asked);
    EXPECT_FALSE(chat.feed->gifAsking(id));
    chat.media.pending[id]->done.fail(std::make_exception_ptr(ChatException(ChatError::network)));
    // The registry drops its entry when a download fails, so the missing entry is the sign that
    // the failure has been dealt with.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chat.downloads->entry(id); }, 5000));
    chat.settle();
    // The still stays, no play button, no second download by itself.
    EXPECT_FALSE(chat.feed->gifAsking(id));
    EXPECT_FALSE(chat.playing(0));
    // Emptied so that an entry found later can only be a new download. A refresh must not try
    // again by itself, or a broken file would be fetched over and over as the list updates.
    chat.media.pending.clear();
    chat.feed->refresh();
    chat.settle();
    EXPECT_TRUE(chat.media.pending.empty());
}

TEST(ConversationMedia, AnAutomaticGifDownloadStopsWhenItsRowIsReleased) {
    Chat chat(gifs(1));
    chat.start(policyOf(true, true));
    chat.settle();
    const QString id = QStringLiteral("$gif0");
    ASSERT_TRUE(chat.downloads->entry(id));
    // The row no longer needs its GIF. The registry's cancel reaches cancelDownload in the fake,
    // which fails the wait, and only then does the entry go, hence the wait below.
    chat.feed->released(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chat.downloads->entry(id); }, 5000));
    EXPECT_FALSE(chat.feed->gifPath(id));
}

TEST(ConversationMedia, WithAutoplayOffEveryGifAsksAndTurningItOnStartsThem) {
    GifFile file;
    Chat chat(gifs(2));
    for (int i = 0; i < 2; ++i) chat.media.onDevice[QStringLiteral("$gif%1").arg(i)] = file.path;
    // Both GIFs are on the device and downloads are allowed, so autoplay is the one thing that
    // holds them back.
    chat.start(policyOf(false, true));
    chat.settle();
    EXPECT_TRUE(chat.feed->gifAsking(QStringLiteral("$gif0")));
    EXPECT_TRUE(chat.feed->gifAsking(QStringLiteral("$gif1")));
    EXPECT_TRUE(chat.media.pending.empty());
    EXPECT_EQ(chat.feed->movies().count(), 0);

    chat.feed->setPolicy(policyOf(true, true));
    chat.settle();
    EXPECT_FALSE(chat.feed->gifAsking(QStringLiteral("$gif0")));
    // With downloads allowed the feed goes through the download call, even for a file that
    // onDevice holds. The fake leaves that call open, so the start shows as a pending entry and
    // not as a playing movie.
    ASSERT_TRUE(chat.media.pending.count(QStringLiteral("$gif0")));
}

TEST(ConversationMedia, AGifInItsSendNeverAsksNorLoads) {
    std::vector<ChatMessage> items = gifs(1);
    // While a message is being sent there is nothing to fetch for it. The feed does not even look
    // on the device, which the count of zero proves, and a tap is turned down.
    items[0].status = MessageStatus::sending;
    Chat chat(items);
    chat.start(policyOf(true, false));
    chat.settle();
    EXPECT_EQ(chat.media.cachedAsks, 0);
    EXPECT_TRUE(chat.media.pending.empty());
    EXPECT_FALSE(chat.feed->askGif(QStringLiteral("$gif0")));
    EXPECT_TRUE(chat.media.pending.empty());
}

TEST(ConversationMedia, PowerSavingStopsGifsAndStickers) {
    GifFile file;
    std::vector<ChatMessage> items = gifs(1);
    items.push_back(stickerMessage(1, QStringLiteral("application/x-tgsticker")));
    Chat chat(items);
    chat.media.onDevice[QStringLiteral("$gif0")] = file.path;
    chat.media.stickerFiles[QStringLiteral("$sticker1")] = gzipOf(test::kLottieSample);
    AppSettings settings;
    settings.autoplayGif = true;
    settings.animateStickers = true;
    settings.powerSaverLevel = 0;
    // The policy comes from the real settings function, so the test covers how the saver level
    // turns into autoplay and moving stickers, and not just what the feed does with a ready
    // policy.
    MediaPolicy normal = mediaPolicyOf(settings, NetworkKind::wifi, std::nullopt);
    normal.downloadVideos = false;  // found on the device, not downloaded
    chat.start(normal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.playing(0); }, 5000));
    LottieView* view = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            view = chat.list->stickerView(1);
            return view && view->hasComposition();
        },
        5000));
    // The view is painted before playing() is read, here and in the tests below, so the answer
    // belongs to a view that has drawn itself under the current policy.
    view->repaint();
    EXPECT_TRUE(view->playing());

    settings.powerSaverLevel = 100;  // always saving
    MediaPolicy saving = mediaPolicyOf(settings, NetworkKind::wifi, std::nullopt);
    saving.downloadVideos = false;
    chat.feed->setPolicy(saving);
    chat.settle();
    EXPECT_EQ(chat.feed->movies().count(), 0);
    // The GIF on the device waits for a tap again.
    EXPECT_TRUE(chat.feed->gifAsking(QStringLiteral("$gif0")));
    // The sticker shows a frame and holds no place.
    view = chat.list->stickerView(1);
    ASSERT_TRUE(view);
    view->repaint();
    EXPECT_FALSE(view->playing());
    EXPECT_EQ(chat.budget->playing(), 0);
    // A tap plays that one GIF all the same.
    EXPECT_TRUE(chat.feed->askGif(QStringLiteral("$gif0")));
    chat.feed->refresh();
    EXPECT_TRUE(chat.playing(0));
}

TEST(ConversationMedia, AnAnimatedStickerIsUnpackedOnceAndItsFramesAdvance) {
    Chat chat({stickerMessage(0, QStringLiteral("application/x-tgsticker"))});
    const QString id = QStringLiteral("$sticker0");
    chat.media.stickerFiles[id] = gzipOf(test::kLottieSample);
    chat.start();
    LottieView* view = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            view = chat.list->stickerView(0);
            return view && view->hasComposition();
        },
        5000));
    // Both the file and its animation are kept for the next showing.
    EXPECT_TRUE(chat.stickers->get(QStringLiteral("sticker:") + id));
    // Two entries are kept under the same id: "sticker:" holds the packed file as it was loaded,
    // and "lottie:" the unpacked text, which must equal the sample byte for byte.
    EXPECT_EQ(chat.stickers->get(QStringLiteral("lottie:") + id), test::kLottieSample);
    EXPECT_TRUE(chat.feed->states().stickerMoving(id));
    view->repaint();
    ASSERT_TRUE(view->playing());
    const int first = view->frame();
    chat.clock->advance(200ms);
    EXPECT_GT(view->frame(), first);

    // Another chat screen over the same caches loads and unpacks nothing.
    chat.start();
    EXPECT_TRUE(chat.list->stickerView(0));
    EXPECT_EQ(chat.media.stickerLoads[id], 1);
}

TEST(ConversationMedia, ASingleEmojiPlaysItsAnimationOnceAndEveryRowOfItSharesOneLookUp) {
    const QString thumb = QString::fromUtf8("👍");
    // The third message has a space after the emoji and must still count as the same one. The
    // second is ordinary text, and the fourth is an emoji that the set does not hold.
    Chat chat({emojiMessage(0, thumb), emojiMessage(1, QStringLiteral("hello")), emojiMessage(2, thumb + u' '),
               emojiMessage(3, QString::fromUtf8("😀"))});
    chat.animatedEmoji->set[thumb] = AnimatedEmoji{gzipOf(test::kLottieSample), QStringLiteral("application/x-tgsticker")};
    chat.start();
    LottieView* view = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            view = chat.list->stickerView(0);
            return view && view->hasComposition();
        },
        5000));
    // Its row took the animation's square; text and an emoji without one did not.
    const bubble::MessageRow* row = chat.list->messageRowAt(0);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->layout().has(QStringLiteral("emoji-animation")));
    EXPECT_TRUE(chat.list->stickerView(2));
    EXPECT_FALSE(chat.list->stickerView(1));
    EXPECT_FALSE(chat.list->stickerView(3));
    EXPECT_TRUE(chat.list->messageRowAt(3)->layout().has(QStringLiteral("emoji-text")));
    EXPECT_EQ(chat.animatedEmoji->asks[thumb], 1);
    EXPECT_EQ(chat.animatedEmoji->asks.count(QStringLiteral("hello")), 0u);
    // It plays, and only once: past its end it stays on its last frame.
    view->repaint();
    ASSERT_TRUE(view->playing());
    const int first = view->frame();
    chat.clock->advance(200ms);
    EXPECT_GT(view->frame(), first);
    // Thirty steps of 200 ms are 6 seconds of fake time, long enough for the sample to run out.
    // The repaint in each step lets the view follow the clock as it would on screen.
    for (int i = 0; i < 30; ++i) {
        view->repaint();
        chat.clock->advance(200ms);
    }
    EXPECT_TRUE(view->finished());
}

TEST(ConversationMedia, AnEmojiWithoutAPlayableAnimationStaysText) {
    struct Case {
        const char* name;
        std::optional<AnimatedEmoji> found;
        bool fails;
    };
    const Case cases[] = {
        {"none in the set", std::nullopt, false},
        {"the set cannot be had", std::nullopt, true},
        {"no picture after all", AnimatedEmoji{QByteArray("\x89PNG not one"), QStringLiteral("image/png")}, false},
        {"a video", AnimatedEmoji{QByteArray("\x1a\x45\xdf\xa3webm"), QStringLiteral("video/webm")}, false},
        {"a broken animation", AnimatedEmoji{gzipOf(test::kLottieSample).left(20), QStringLiteral("application/x-tgsticker")}, false},
    };
    const QString thumb = QString::fromUtf8("👍");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chat chat({emojiMessage(0, thumb)});
        if (c.found) chat.animatedEmoji->set[thumb] = *c.found;
        chat.animatedEmoji->fails = c.fails;
        chat.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return chat.animatedEmoji->asks[thumb] == 1; }, 5000));
        // That no view appears gives no event to wait for, so the test allows several rounds of
        // events and a little real time, in which a wrong view would have shown up.
        for (int i = 0; i < 5; ++i) {
            chat.settle();
            QTest::qWait(20);
        }
        // Called for its effect: it makes the list measure its rows, so the layout read next
        // reflects the answer that has arrived.
        chat.list->contentHeight();
        EXPECT_TRUE(chat.list->messageRowAt(0)->layout().has(QStringLiteral("emoji-text")));
        EXPECT_FALSE(chat.list->stickerView(0));
        // Not asked again as the rows are measured and painted once more.
        chat.list->transcriptsChanged();
        chat.list->contentHeight();
        chat.settle();
        EXPECT_EQ(chat.animatedEmoji->asks[thumb], 1);
    }
}

TEST(ConversationMedia, ATapOnAnEmojiThatPlayedThroughPlaysItOnceMore) {
    const QString thumb = QString::fromUtf8("👍");
    Chat chat({emojiMessage(0, thumb)});
    chat.animatedEmoji->set[thumb] = AnimatedEmoji{gzipOf(test::kLottieSample), QStringLiteral("application/x-tgsticker")};
    chat.start();
    LottieView* view = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            view = chat.list->stickerView(0);
            return view && view->hasComposition();
        },
        5000));
    // Stops as soon as the animation has ended. The limit of 40 steps keeps a view that never
    // finishes from hanging the test, and the assertion after the loop then reports it.
    for (int i = 0; i < 40 && !view->finished(); ++i) {
        view->repaint();
        chat.clock->advance(200ms);
    }
    ASSERT_TRUE(view->finished());
    const int last = view->frame();
    // The tap lands on the animation's square and reaches no screen.
    QSignalSpy tapped(chat.list, &bubble::BubbleListView::tapped);
    QTest::mouseClick(chat.list->viewport(), Qt::LeftButton, {}, view->geometry().center());
    // The list deals with this tap itself and sends no signal, so the chat screen does not act on
    // it as well.
    EXPECT_EQ(tapped.count(), 0);
    view = chat.list->stickerView(0);
    ASSERT_TRUE(view && view->hasComposition());
    EXPECT_FALSE(view->finished());
    view->repaint();
    ASSERT_TRUE(view->playing());
    // A lower frame than the last one shows that the replay began again from the front and did not
    // just clear the finished mark.
    EXPECT_LT(view->frame(), last);
    chat.clock->advance(200ms);
    EXPECT_GT(view->frame(), 0);
}

TEST(ConversationMedia, AnEmojiAnsweredWithAStillPictureShowsItInItsSquare) {
    const QString thumb = QString::fromUtf8("👍");
    Chat chat({emojiMessage(0, thumb), emojiMessage(1, thumb)});
    chat.animatedEmoji->set[thumb] = AnimatedEmoji{pngOf(QSize(64, 64)), QStringLiteral("image/png")};
    chat.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.feed->emojiStill(thumb).has_value(); }, 5000));
    chat.settle();
    chat.list->contentHeight();
    const bubble::MessageRow* row = chat.list->messageRowAt(0);
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->layout().has(QStringLiteral("emoji-animation")));
    EXPECT_FALSE(row->layout().has(QStringLiteral("emoji-text")));
    // No animation plays it: the row draws the picture itself.
    EXPECT_FALSE(chat.list->stickerView(0));
    // The layout gives the square relative to its row. Adding the row's top and taking off the
    // scroll position turns it into a place in the viewport, which is what the grabbed picture
    // shows.
    const QRectF square =
        row->layout().rect(QStringLiteral("emoji-animation")).translated(0, chat.list->rowTop(0) - chat.list->verticalScrollBar()->value());
    const QImage shot = chat.list->viewport()->grab().toImage();
    // The grab is in device pixels, while the square is in logical ones. At a ratio of 2 the point
    // (50, 40) is found at pixel (100, 80).
    const QPoint centre = (square.center() * shot.devicePixelRatio()).toPoint();
    EXPECT_EQ(shot.pixelColor(centre), QColor(Qt::red));
    // Both rows of it shared the one answer.
    EXPECT_EQ(chat.animatedEmoji->asks[thumb], 1);
}

TEST(ConversationMedia, EmojiHoldTheirFrameWhileThePolicyKeepsThemStill) {
    const QString thumb = QString::fromUtf8("👍");
    Chat chat({emojiMessage(0, thumb)});
    chat.animatedEmoji->set[thumb] = AnimatedEmoji{gzipOf(test::kLottieSample), QStringLiteral("application/x-tgsticker")};
    MediaPolicy still = policyOf(true, true);
    // Only the movement is forbidden. The animation is still fetched and unpacked, so the row can
    // show a frame, and it can move once the policy allows it.
    still.animateEmoji = false;
    chat.start(still);
    LottieView* view = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            view = chat.list->stickerView(0);
            return view && view->hasComposition();
        },
        5000));
    view->repaint();
    EXPECT_FALSE(view->playing());
    chat.feed->setPolicy(policyOf(true, true));
    view = chat.list->stickerView(0);
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasComposition(); }, 5000));
    view->repaint();
    EXPECT_TRUE(view->playing());
}

TEST(ConversationMedia, ATapOnAnUnfetchedReelAsksTheBridgeOnceAndAFailureIsTold) {
    ChatMessage reel = gifMessage(0);
    reel.id = QStringLiteral("$reel");
    reel.kind = MessageKind::image;
    reel.unresolvedReel = true;
    // Equal to the reel but for the flag, so it is the flag that decides, not the message kind,
    // which is image for both.
    ChatMessage photo = reel;
    photo.id = QStringLiteral("$photo");
    photo.unresolvedReel = false;
    Chat chat({reel, photo});
    chat.start();
    // A photo is no reel: the tap opens it as before.
    EXPECT_FALSE(chat.feed->tapReel(QStringLiteral("$photo")));
    EXPECT_TRUE(chat.feed->tapReel(QStringLiteral("$reel")));
    EXPECT_TRUE(chat.feed->states().reelFetching(QStringLiteral("$reel")));
    // A second tap while the bridge is asked asks nothing more.
    EXPECT_TRUE(chat.feed->tapReel(QStringLiteral("$reel")));
    chat.settle();
    ASSERT_EQ(chat.media.reelAsks.size(), 1u);
    EXPECT_EQ(chat.media.reelAsks[0], std::make_pair(QStringLiteral("!room"), QStringLiteral("$reel")));
    // The bridge took it: the spinner goes; the reel comes later as an edit.
    chat.media.reelDone->complete(true);
    chat.settle();
    EXPECT_FALSE(chat.feed->reelFetching(QStringLiteral("$reel")));
    EXPECT_FALSE(SnackHost::of(chat.list)->current());

    // Refused: the snack says so, and the next tap asks again.
    EXPECT_TRUE(chat.feed->tapReel(QStringLiteral("$reel")));
    chat.settle();
    chat.media.reelDone->fail(std::make_exception_ptr(ChatException(ChatError::instagramUnavailable)));
    chat.settle();
    EXPECT_FALSE(chat.feed->reelFetching(QStringLiteral("$reel")));
    EXPECT_EQ(SnackHost::of(chat.list)->current(), QStringLiteral("Couldn't load the video"));
    EXPECT_TRUE(chat.feed->tapReel(QStringLiteral("$reel")));
    chat.settle();
    // The three are the accepted ask, the refused one and this retry. The taps made while an ask
    // was open added nothing.
    EXPECT_EQ(chat.media.reelAsks.size(), 3u);
}

TEST(ConversationMedia, AnUnfetchedReelLoadsItsStillFirstAndOnlyThenAsksTheBridge) {
    ChatMessage reel = gifMessage(0);
    reel.id = QStringLiteral("$reel");
    reel.kind = MessageKind::image;
    reel.unresolvedReel = true;
    Chat chat({reel});
    PictureWait wait = PictureWait::asking;
    QStringList loads;
    // The feed keeps a copy of this function, but the function refers to the local variable, so
    // changing wait changes what the feed sees from then on.
    chat.pictureWait = [&](const QString&) { return wait; };
    chat.loadPicture = [&](const QString& id) {
        loads << id;
        // Stands in for a picture download that has begun. Without this change the second tap
        // would still find the still waiting for a tap and would load it again.
        wait = PictureWait::requested;
    };
    chat.start(policyOf(true, true));
    const QString id = QStringLiteral("$reel");
    EXPECT_EQ(chat.feed->states().reelStill(id), bubble::ReelStill::asking);
    // The first tap downloads the still; one while it loads does nothing.
    EXPECT_TRUE(chat.feed->tapReel(id));
    EXPECT_EQ(chat.feed->states().reelStill(id), bubble::ReelStill::requested);
    EXPECT_TRUE(chat.feed->tapReel(id));
    chat.settle();
    EXPECT_EQ(loads, QStringList{id});
    EXPECT_TRUE(chat.media.reelAsks.empty());
    // A still that could not be had is tried again by the tap.
    wait = PictureWait::failed;
    // After a failure the row looks as it does when the still is there, with no download arrow,
    // yet the tap goes to the still and not to the bridge. What the row shows and what the tap
    // does are decided separately.
    EXPECT_EQ(chat.feed->states().reelStill(id), bubble::ReelStill::shown);
    EXPECT_TRUE(chat.feed->tapReel(id));
    chat.settle();
    EXPECT_EQ(loads.size(), 2);
    EXPECT_TRUE(chat.media.reelAsks.empty());
    // The still is here: now the tap asks the bridge for the reel.
    wait = PictureWait::none;
    EXPECT_TRUE(chat.feed->tapReel(id));
    chat.settle();
    EXPECT_EQ(loads.size(), 2);
    ASSERT_EQ(chat.media.reelAsks.size(), 1u);
    EXPECT_EQ(chat.media.reelAsks[0].second, id);
}

TEST(ConversationMedia, AnUnfetchedReelsLoadButtonIsAButtonToAccessibilityThatActsAsItsTap) {
    ChatMessage reel = gifMessage(0);
    reel.id = QStringLiteral("$reel");
    reel.kind = MessageKind::image;
    reel.unresolvedReel = true;
    ChatMessage photo = reel;
    photo.id = QStringLiteral("$photo");
    photo.unresolvedReel = false;
    Chat chat({photo, reel});
    PictureWait wait = PictureWait::asking;
    chat.pictureWait = [&](const QString&) { return wait; };
    chat.start();
    // Searched anew at each use, as the list may add, remove or replace these buttons between two
    // checks.
    auto buttons = [&] { return chat.list->viewport()->findChildren<QAbstractButton*>(QStringLiteral("reel-load")); };
    // Its still comes first: until then the download arrow has no such button.
    EXPECT_TRUE(buttons().isEmpty());
    wait = PictureWait::none;
    // Changing the local variable tells nobody, so the list is asked directly to place its buttons
    // by the new state.
    chat.list->placeReelButtons();
    ASSERT_EQ(buttons().size(), 1);
    QAbstractButton* button = buttons().front();
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Load the video"));
    EXPECT_TRUE(button->isVisible());
    const bubble::MessageRow* row = chat.list->messageRowAt(1);
    ASSERT_TRUE(row);
    const QRectF media = row->layout().rect(QStringLiteral("media"))
                             .translated(0, chat.list->rowTop(1) - chat.list->verticalScrollBar()->value());
    // The photo stands first, so the reel is row 1. The button has to lie over the middle of the
    // picture, where the painted one is, so that assistive tools point at the right spot.
    EXPECT_TRUE(button->geometry().contains(media.center().toPoint()));
    // Pressed, it is the reel's tap, as a tap on the painting is.
    QSignalSpy tapped(chat.list, &bubble::BubbleListView::tapped);
    button->click();
    // The signal carries the row number first and then the target with its scope and event id. The
    // click therefore reaches the screen like a tap on the painting and does not call the feed
    // itself.
    ASSERT_EQ(tapped.count(), 1);
    const auto target = tapped.front().at(1).value<bubble::RowTarget>();
    EXPECT_EQ(target.scope, bubble::RowScope::media);
    EXPECT_EQ(target.eventId, QStringLiteral("$reel"));
    EXPECT_EQ(tapped.front().at(0).toInt(), 1);
    // While the bridge is asked it stands disabled, then takes presses again.
    EXPECT_TRUE(chat.feed->tapReel(QStringLiteral("$reel")));
    EXPECT_FALSE(buttons().front()->isEnabled());
    chat.media.reelDone->complete(true);
    chat.settle();
    EXPECT_TRUE(buttons().front()->isEnabled());
}

TEST(ConversationMedia, BadFilesGiveTheStillAndNeverACrash) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    const QByteArray whole = test::gifSample({0, 1, 0});
    std::vector<ChatMessage> items = gifs(2);
    items.push_back(stickerMessage(2, QStringLiteral("application/x-tgsticker")));
    items.push_back(stickerMessage(3, QStringLiteral("application/x-tgsticker")));
    items.push_back(stickerMessage(4, QStringLiteral("application/x-tgsticker")));
    Chat chat(items);
    // A GIF cut short, and one that says it is 60000 x 60000.
    chat.media.onDevice[QStringLiteral("$gif0")] = write(QStringLiteral("cut.gif"), whole.left(whole.size() - 12));
    // 60000 x 60000 is 3.6 billion pixels, or about 14 GB at four bytes each. The file is small
    // and only claims that size, so it has to be turned down by its header, before memory is
    // reserved for a frame.
    chat.media.onDevice[QStringLiteral("$gif1")] =
        write(QStringLiteral("huge.gif"), test::gifOfSize(QSize(60000, 60000), {0, 1}, false));
    // Gzip of something that is not an animation; a Lottie text not packed; a
    // packed stream cut short.
    chat.media.stickerFiles[QStringLiteral("$sticker2")] = gzipOf("this is no animation");
    chat.media.stickerFiles[QStringLiteral("$sticker3")] = test::kLottieSample;
    chat.media.stickerFiles[QStringLiteral("$sticker4")] = gzipOf(test::kLottieSample).left(20);
    // Both widgets are made tall enough for all five rows. A row outside the view might not be
    // tried at all, and the checks would then pass without proving anything.
    chat.scope.resize(600, 2000);
    chat.list->resize(600, 2000);  // everything in view
    chat.start(policyOf(true, false));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto json = chat.stickers->get(QStringLiteral("lottie:$sticker2"));
            // Waits for the slowest two outcomes: the cut stream has failed to unpack, and the
            // library has dealt with the text that unpacked well but is no animation.
            return chat.feed->stickerFailed(QStringLiteral("$sticker4")) && json && chat.library->known(*json);
        },
        5000));
    chat.settle();
    EXPECT_FALSE(chat.playing(1));  // over the pixel cap: never decoded
    // The broken ones show their still beneath, with nothing moving over it.
    const bubble::MediaStates states = chat.feed->states();
    for (const char* id : {"$sticker2", "$sticker3", "$sticker4"}) EXPECT_FALSE(states.stickerMoving(QString::fromUtf8(id))) << id;
    // Bytes without a gzip packing are not counted as a failed animation but go the way of a
    // picture, while a gzip stream that breaks off is a failure. Neither may be reported as
    // moving.
    EXPECT_FALSE(chat.feed->stickerFailed(QStringLiteral("$sticker3")));  // taken for a picture
    EXPECT_TRUE(chat.feed->stickerFailed(QStringLiteral("$sticker4")));
    // The cut GIF plays what it has or stops; painting the list never fails.
    chat.list->viewport()->repaint();
    QTest::qWait(0);
}

TEST(ConversationMedia, TheRingsOfDownloadsAndOpenedFilesReachTheRows) {
    ChatMessage file = gifMessage(0);
    file.id = QStringLiteral("$file");
    file.kind = MessageKind::file;
    file.attachment->name = QStringLiteral("report.pdf");
    file.attachment->size = 2048;
    Chat chat({file});
    chat.start(policyOf(true, false));
    // Taken once and read throughout the test: its functions ask the feed at each call, so the
    // values follow the downloads without a new copy.
    const bubble::MediaStates states = chat.feed->states();
    EXPECT_FALSE(states.progress(file.id));
    // A download through the registry (a save or a viewer asking for it).
    auto load = chat.downloads->load(QStringLiteral("!room"), file.id, true);
    Q_UNUSED(load);
    chat.settle();
    ASSERT_TRUE(chat.media.pending.count(file.id));
    EXPECT_EQ(states.progress(file.id), 0.0);
    chat.media.pending[file.id]->progress(0.6);
    EXPECT_EQ(states.progress(file.id), 0.6);
    chat.media.pending[file.id]->done.complete(QStringLiteral("/tmp/report.pdf"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !states.progress(file.id); }, 5000));
    // A file opened from its row shows the ring while it is fetched.
    chat.feed->setFileProgress(file.id, 0.3);
    EXPECT_EQ(states.progress(file.id), 0.3);
    chat.feed->setFileProgress(file.id, std::nullopt);
    EXPECT_FALSE(states.progress(file.id));
}

TEST(ConversationMedia, AFileInItsSendCountsTheUploadedBytes) {
    ChatMessage m = gifMessage(0);
    m.kind = MessageKind::file;
    m.attachment->size = 2 * 1024 * 1024;
    struct Case {
        const char* name;
        MessageStatus status;
        std::optional<UploadProgress> progress;
        QString want;
    };
    // The bytes sent are the fraction times the total: 0.5 of 2 MB is 1.0 MB. A total in the
    // report wins over the attachment's size, so 0.25 of 4 MB is 1.0 MB of 4.0 MB. Once the
    // message is sent an old report is ignored.
    const Case cases[] = {
        {"sent", MessageStatus::sent, std::nullopt, QStringLiteral("2.0 MB")},
        {"sending, no report yet", MessageStatus::sending, std::nullopt, QStringLiteral("2.0 MB")},
        {"sending, half", MessageStatus::sending, UploadProgress{0.5, std::nullopt},
         QStringLiteral("1.0 MB / 2.0 MB")},
        {"sending, the total told", MessageStatus::sending, UploadProgress{0.25, 4 * 1024 * 1024},
         QStringLiteral("1.0 MB / 4.0 MB")},
        {"sent, an old report", MessageStatus::sent, UploadProgress{0.5, std::nullopt}, QStringLiteral("2.0 MB")},
    };
    for (const Case& c : cases) {
        m.status = c.status;
        m.progress = c.progress;
        EXPECT_EQ(bubble::fileSizeLine(m, false), c.want) << c.name;
    }
    // Without a known size the line is empty, and not "0 MB".
    m.attachment->size.reset();
    m.progress.reset();
    EXPECT_EQ(bubble::fileSizeLine(m, false), QString());
}

// ---- videos and round videos

ChatMessage videoMessage(int i, MessageKind kind = MessageKind::video) {
    ChatMessage m = gifMessage(i);
    m.id = QStringLiteral("$video%1").arg(i);
    m.kind = kind;
    m.attachment->name = QStringLiteral("clip.mp4");
    m.attachment->mimeType = QStringLiteral("video/mp4");
    m.attachment->size = 2 * 1024 * 1024;
    m.attachment->duration = std::chrono::milliseconds(65900);
    return m;
}

// The download limit keeps its default unless a test sets it, and the tests count on 50 MB being
// above that default.
MediaPolicy videoPolicy(bool autoplay, bool download) {
    MediaPolicy p;
    p.autoplayVideos = autoplay;
    p.downloadVideos = download;
    return p;
}

// Finds a player by the file it plays and returns null if there is none. The engine's list shrinks
// when a player is closed, so a pointer from here must not be used after a step that may have
// ended it.
test::FakeVideoPlayer* playerFor(test::FakeVideoEngine& engine, const QString& path) {
    for (test::FakeVideoPlayer* p : engine.players)
        if (p->request.address == QUrl::fromLocalFile(path)) return p;
    return nullptr;
}

TEST(ConversationMedia, AVideoOnTheDevicePlaysMutedInPlaceWhileAutoplayAllowsIt) {
    Chat chat({videoMessage(0)});
    chat.withVideos();
    const QString id = QStringLiteral("$video0");
    chat.media.onDevice[id] = chat.clipFile(QStringLiteral("clip0.mp4"));
    chat.start(videoPolicy(true, false));
    chat.settle();
    test::FakeVideoPlayer* player = playerFor(*chat.engine, chat.clipFile(QStringLiteral("clip0.mp4")));
    ASSERT_TRUE(player) << "it plays inline, from the file on this device";
    // The header marks a player opened without sound. Loud players have no headers, so the tests
    // tell the two apart by this.
    EXPECT_EQ(player->request.headers.count(QString::fromLatin1(kVideoSilentHeader)), 1u);
    // The engine reports length and size only when the test says so. Until then the player exists
    // but is not ready, as with a real file that is still opening.
    player->initialise(std::chrono::milliseconds(65900), QSizeF(320, 240));
    EXPECT_EQ(player->volume, 0.0);
    EXPECT_EQ(player->track, false);
    EXPECT_TRUE(player->report.looping);
    bubble::VideoRowState state = chat.feed->videoState(id);
    EXPECT_TRUE(state.onDevice);
    ASSERT_TRUE(state.player);
    EXPECT_TRUE(state.player->ready);
    EXPECT_FALSE(state.player->loud);
    // The pill counts down in whole seconds and shows the muted sign.
    player->seek(std::chrono::milliseconds(5200));
    const bubble::VideoPill pill = bubble::videoPillOf(*chat.messages[id], chat.feed->videoState(id), std::nullopt,
                                                        QRectF(0, 0, 300, 200), Theme::light(true).text.mediaTime, false);
    EXPECT_EQ(pill.time, QStringLiteral("1:00"));
    EXPECT_TRUE(pill.muted);
    EXPECT_FALSE(pill.button);
    EXPECT_FALSE(pill.size);

    // Autoplay off (the setting or power saving): the player goes at once.
    chat.feed->setPolicy(videoPolicy(false, false));
    chat.settle();
    EXPECT_TRUE(chat.engine->players.empty());
    // The player's slot must be given back as well, or rows that lost their videos would slowly
    // use up the places for others.
    EXPECT_EQ(chat.slots->count(), 0);
    state = chat.feed->videoState(id);
    EXPECT_FALSE(state.player);
    EXPECT_TRUE(state.onDevice);
    chat.feed->setPolicy(videoPolicy(true, false));
    chat.settle();
    EXPECT_EQ(chat.engine->players.size(), 1u);
    // Away from the window nothing plays.
    chat.feed->setWatching(false);
    EXPECT_TRUE(chat.engine->players.empty());
}

TEST(ConversationMedia, AVideoDownloadsByItselfWithinTheLimitAndThePillStartsOrCancelsIt) {
    const struct {
        const char* name;
        std::int64_t size;
        bool byItself;
    } cases[] = {
        {"at the limit", 10 * 1024 * 1024, true},
        {"one byte over", 10 * 1024 * 1024 + 1, false},
    };
    for (const auto& c : cases) {
        ChatMessage m = videoMessage(0);
        m.attachment->size = c.size;
        Chat chat({m});
        chat.withVideos();
        MediaPolicy policy = videoPolicy(true, true);
        policy.videoLimit = 10 * 1024 * 1024;
        chat.start(policy);
        // Two rounds, as the look on the device comes first and its answer then leads to the
        // download.
        chat.settle();
        chat.settle();
        const QString id = m.id;
        EXPECT_EQ(chat.media.pending.count(id) > 0, c.byItself) << c.name;
        if (c.byItself) {
            EXPECT_FALSE(chat.downloads->entry(id)->asked) << c.name;
        }
    }

    ChatMessage big = videoMessage(1);
    big.attachment->size = 50 * 1024 * 1024;
    Chat chat({big});
    chat.withVideos();
    chat.start(videoPolicy(true, true));
    chat.settle();
    const QString id = big.id;
    EXPECT_TRUE(chat.media.pending.empty());
    bubble::VideoPill pill = bubble::videoPillOf(*chat.messages[id], chat.feed->videoState(id), std::nullopt,
                                                  QRectF(0, 0, 300, 200), Theme::light(true).text.mediaTime, false);
    EXPECT_TRUE(pill.button) << "the download button";
    EXPECT_EQ(pill.size, QStringLiteral("50.0 MB"));
    EXPECT_EQ(pill.time, QStringLiteral("1:05"));
    // Elsewhere on the picture the tap is the viewer's.
    EXPECT_FALSE(chat.feed->tapVideo(id, QStringLiteral("media")));
    ASSERT_TRUE(chat.feed->tapVideo(id, QStringLiteral("video-pill")));
    chat.settle();
    ASSERT_TRUE(chat.media.pending.count(id));
    EXPECT_TRUE(chat.downloads->entry(id)->asked);
    chat.media.pending[id]->progress(0.27);
    // The width is given to the pill as 100 here, against 300 above, which leaves no room for the
    // two sizes. It falls back to the share loaded, 0.27 as 27%.
    pill = bubble::videoPillOf(*chat.messages[id], chat.feed->videoState(id), chat.feed->progress(id), QRectF(0, 0, 100, 80),
                               Theme::light(true).text.mediaTime, false);
    EXPECT_EQ(pill.size, QStringLiteral("27%")) << "too wide a loading text for a small bubble";
    EXPECT_EQ(pill.load, 0.27);
    // A second tap cancels; a new policy does not start it again.
    ASSERT_TRUE(chat.feed->tapVideo(id, QStringLiteral("video-pill")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chat.downloads->entry(id); }, 5000));
    chat.media.pending.clear();
    MediaPolicy wider = videoPolicy(true, true);
    // The 50 MB video now fits within the limit, so the one thing that can hold it back is the
    // memory of the user's cancel. A new tap on the pill lifts that.
    wider.videoLimit = 100 * 1024 * 1024;
    chat.feed->setPolicy(wider);
    chat.feed->refresh();
    chat.settle();
    EXPECT_TRUE(chat.media.pending.empty()) << "cancelled by the user";
    // The arrow again: it downloads and then plays in place.
    ASSERT_TRUE(chat.feed->tapVideo(id, QStringLiteral("video-pill")));
    chat.settle();
    ASSERT_TRUE(chat.media.pending.count(id));
    chat.media.pending[id]->done.complete(chat.clipFile(QStringLiteral("big.mp4")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return playerFor(*chat.engine, chat.clipFile(QStringLiteral("big.mp4"))) != nullptr; }, 5000));
    EXPECT_TRUE(chat.feed->videoState(id).onDevice);
    EXPECT_FALSE(chat.feed->tapVideo(id, QStringLiteral("video-pill"))) << "no button once the file is here";
}

TEST(ConversationMedia, AVideoThatArrivedWhileTheChatWasAwayIsFoundWhenItComesBack) {
    ChatMessage big = videoMessage(2);
    big.attachment->size = 50 * 1024 * 1024;  // no download by itself
    Chat chat({big});
    chat.withVideos();
    chat.start(videoPolicy(true, true));
    chat.settle();
    EXPECT_FALSE(chat.feed->videoState(big.id).onDevice);
    // The viewer over the chat downloaded it.
    chat.feed->setWatching(false);
    chat.media.onDevice[big.id] = chat.clipFile(QStringLiteral("viewed.mp4"));
    // Coming back makes the feed look on the device again. An earlier "not here" is not final, as
    // the viewer may have fetched the file meanwhile without telling this feed.
    chat.feed->setWatching(true);
    chat.settle();
    EXPECT_TRUE(chat.feed->videoState(big.id).onDevice);
    EXPECT_TRUE(playerFor(*chat.engine, chat.media.onDevice[big.id])) << "it plays in place now";
}

TEST(ConversationMedia, AVideoInItsSendNeverPlaysInPlace) {
    ChatMessage sending = videoMessage(0);
    sending.status = MessageStatus::sending;
    sending.progress = UploadProgress{0.5, 4 * 1024 * 1024};
    Chat chat({sending});
    chat.withVideos();
    chat.start(videoPolicy(true, true));
    chat.settle();
    EXPECT_TRUE(chat.media.pending.empty());
    // Half of the report's total of 4 MB is 2.0 MB, and the attachment's own size of 2 MB plays no
    // part. While it is being sent the pill shows the upload only, with no button and no time.
    const bubble::VideoPill pill = bubble::videoPillOf(*chat.messages[sending.id], chat.feed->videoState(sending.id), std::nullopt,
                                                        QRectF(0, 0, 400, 300), Theme::light(true).text.mediaTime, false);
    EXPECT_EQ(pill.size, QStringLiteral("2.0 MB / 4.0 MB"));
    EXPECT_FALSE(pill.button);
    EXPECT_FALSE(pill.time);
    chat.settle();
    EXPECT_TRUE(chat.engine->players.empty());
}

// An album of two video tiles in one row.
struct AlbumChat : Chat {
    explicit AlbumChat(std::int64_t secondSize) : Chat({}) {
        ChatMessage a = videoMessage(0), b = videoMessage(1);
        a.album = AlbumMark{QStringLiteral("album"), 0, 2};
        b.album = AlbumMark{QStringLiteral("album"), 1, 2};
        b.attachment->size = secondSize;
        for (const ChatMessage& m : {a, b}) messages[m.id] = std::make_shared<ChatMessage>(m);
        list->addMessage({a, b}, bubble::RunFlags{});
        // Enough text under it to scroll it out of view.
        for (int i = 0; i < 40; ++i) {
            ChatMessage t = gifMessage(100 + i);
            t.id = QStringLiteral("$text%1").arg(i);
            t.kind = MessageKind::text;
            t.attachment.reset();
            t.text = QStringLiteral("A line of text under the album");
            list->addMessage({t}, bubble::RunFlags{});
        }
    }
};

TEST(ConversationMedia, AnAlbumsVideoTilesPlayInPlaceMutedUnderTheSameHoldsAsASingleVideo) {
    AlbumChat chat(50 * 1024 * 1024);  // the second tile is over the auto-download limit
    chat.withVideos();
    const QString first = QStringLiteral("$video0"), second = QStringLiteral("$video1");
    chat.media.onDevice[first] = chat.clipFile(QStringLiteral("tile0.mp4"));
    MediaPolicy policy = videoPolicy(true, true);
    policy.videoLimit = 10 * 1024 * 1024;
    chat.start(policy);
    chat.settle();
    chat.settle();
    test::FakeVideoPlayer* tile = playerFor(*chat.engine, chat.media.onDevice[first]);
    ASSERT_TRUE(tile) << "the tile on this device plays in place";
    EXPECT_EQ(tile->request.headers.count(QString::fromLatin1(kVideoSilentHeader)), 1u) << "muted";
    EXPECT_FALSE(chat.feed->gifAsking(first));
    EXPECT_EQ(chat.media.pending.count(second), 0u) << "over the limit: it waits for the viewer or the pill";
    EXPECT_EQ(chat.engine->players.size(), 1u);

    // The holds, one at a time, each lifted again.
    const struct {
        const char* name;
        std::function<void()> hold;
        std::function<void()> lift;
    } holds[] = {
        {"the window is away (or the viewer is over the chat)", [&] { chat.feed->setWatching(false); },
         [&] { chat.feed->setWatching(true); }},
        {"power saving turns autoplay off", [&] { chat.feed->setPolicy(videoPolicy(false, true)); },
         [&] { chat.feed->setPolicy(policy); }},
        {"scrolled away", [&] { chat.scrollToEnd(); }, [&] { chat.list->verticalScrollBar()->setValue(0); }},
    };
    for (const auto& h : holds) {
        SCOPED_TRACE(h.name);
        h.hold();
        chat.settle();
        EXPECT_TRUE(chat.engine->players.empty());
        h.lift();
        chat.settle();
        EXPECT_TRUE(playerFor(*chat.engine, chat.media.onDevice[first])) << "it plays again";
    }
    // The tile's own tap is no pill tap: the screen opens the viewer at it.
    EXPECT_FALSE(chat.feed->tapVideo(first, QStringLiteral("album-0")));
    const bubble::MessageRow* row = chat.list->messageRowAt(0);
    ASSERT_TRUE(row);
    // Hitting the middle of the second tile must name the second message, although both share row
    // 0, or the viewer would open at the wrong video.
    const bubble::RowTarget target = row->targetAt(row->layout().rect(QStringLiteral("album-1")).center());
    EXPECT_EQ(target.scope, bubble::RowScope::media);
    EXPECT_EQ(target.eventId, second);
}

TEST(ConversationMedia, ARoundVideoWithSoundFollowsEachStepOfTheSpeedCycle) {
    Chat chat({videoMessage(0, MessageKind::roundVideo)});
    chat.withVideos();
    const QString id = QStringLiteral("$video0");
    chat.media.onDevice[id] = chat.clipFile(QStringLiteral("round.mp4"));
    chat.voiceSpeed = 1.0;
    chat.start(videoPolicy(true, false));
    chat.settle();
    // The tap replaces the silent player with one that has sound, so the player is taken from the
    // engine only after this.
    ASSERT_TRUE(chat.feed->tapRound(id));
    chat.settle();
    ASSERT_EQ(chat.engine->players.size(), 1u);
    test::FakeVideoPlayer* loud = chat.engine->players[0];
    loud->initialise(std::chrono::milliseconds(4000), QSizeF(240, 240));
    ASSERT_EQ(chat.feed->loudRound(), id);
    // The speed pill's cycle (the voice notes' one): each step reaches the player.
    const double steps[][2] = {{1.0, 1.5}, {1.5, 2.0}, {2.0, 1.0}, {1.2, 2.0}, {0.5, 1.5}, {3.0, 1.0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step[0]);
        const double next = nextSpeed(step[0]);
        EXPECT_DOUBLE_EQ(next, step[1]);
        // Both are needed: the stored speed is what a later run reads when it starts, and the call
        // tells the run that is playing now.
        chat.voiceSpeed = next;
        chat.feed->voiceSpeedChanged(next);
        EXPECT_DOUBLE_EQ(loud->speed, next) << "back to plain speed too";
    }
    // A loud run that starts at a speed other than plain plays at it.
    loud->end();
    chat.settle();
    // Set without telling the feed, so the new run can only have taken this speed from the
    // callback as it started.
    chat.voiceSpeed = 2.0;
    ASSERT_TRUE(chat.feed->tapRound(id));
    chat.settle();
    ASSERT_EQ(chat.engine->players.size(), 1u);
    chat.engine->players[0]->initialise(std::chrono::milliseconds(4000), QSizeF(240, 240));
    EXPECT_DOUBLE_EQ(chat.engine->players[0]->speed, 2.0);
}

TEST(ConversationMedia, ARoundVideoLoopsMutedAndATapPlaysItOnceWithSound) {
    Chat chat({videoMessage(0, MessageKind::roundVideo)});
    chat.withVideos();
    const QString id = QStringLiteral("$video0");
    chat.start(videoPolicy(true, true));
    chat.settle();
    // Autoplay and auto-download: the loading ring, then the muted loop.
    ASSERT_TRUE(chat.media.pending.count(id));
    EXPECT_TRUE(chat.feed->videoState(id).loading);
    EXPECT_FALSE(chat.feed->tapRound(id) && chat.engine->players.size()) << "a tap during the download does nothing";
    chat.media.pending[id]->done.complete(chat.clipFile(QStringLiteral("round.mp4")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chat.engine->players.empty(); }, 5000));
    test::FakeVideoPlayer* muted = chat.engine->players[0];
    EXPECT_EQ(muted->request.headers.count(QString::fromLatin1(kVideoSilentHeader)), 1u);
    EXPECT_FALSE(chat.feed->videoState(id).loading);

    ASSERT_TRUE(chat.feed->tapRound(id));
    chat.settle();
    ASSERT_EQ(chat.engine->players.size(), 1u) << "the muted loop gives way";
    test::FakeVideoPlayer* loud = chat.engine->players[0];
    EXPECT_TRUE(loud->request.headers.empty()) << "with sound";
    EXPECT_EQ(chat.sound->state(), id);
    loud->initialise(std::chrono::milliseconds(4000), QSizeF(240, 240));
    EXPECT_EQ(loud->volume, 1.0);
    EXPECT_FALSE(loud->report.looping);
    EXPECT_EQ(loud->speed, 1.0) << "plain speed is left alone";
    // It follows the voice speed, to one decimal.
    chat.feed->voiceSpeedChanged(1.54);
    EXPECT_DOUBLE_EQ(loud->speed, 1.5);
    EXPECT_TRUE(chat.feed->videoState(id).player->loud);
    // A tap pauses and resumes it.
    chat.feed->tapRound(id);
    EXPECT_FALSE(loud->report.playing);
    chat.feed->tapRound(id);
    EXPECT_TRUE(loud->report.playing);

    // Its end hands over to what follows, and the muted loop comes back.
    loud->end();
    chat.settle();
    // The end is passed on once with this video's id, and the sound is given up. With autoplay on,
    // a silent player then takes the place of the loud one.
    EXPECT_EQ(chat.playedAfter, std::vector<QString>{id});
    EXPECT_EQ(chat.sound->state(), std::nullopt);
    ASSERT_EQ(chat.engine->players.size(), 1u);
    EXPECT_EQ(chat.engine->players[0]->request.headers.count(QString::fromLatin1(kVideoSilentHeader)), 1u);

    // Another sound starting sends a loud run back to silence, without a hand-over.
    chat.feed->tapRound(id);
    chat.settle();
    ASSERT_TRUE(chat.feed->videoState(id).player && chat.feed->videoState(id).player->loud);
    // Claiming the sound does not reach the feed in this fixture, so the change is passed on by
    // hand. The count of hand-overs stays at 1, because a run that was interrupted did not end.
    chat.sound->claim(QStringLiteral("$voice"));
    chat.feed->soundOwnerChanged(chat.sound->state());
    chat.settle();
    EXPECT_EQ(chat.playedAfter.size(), 1u);
    EXPECT_FALSE(chat.feed->videoState(id).player && chat.feed->videoState(id).player->loud);
}

TEST(ConversationMedia, OnPhonesARoundVideoWithSoundGrowsItsCircleAndShrinksItBack) {
    // A 400 x 800 phone: the circle stands at 240 and grows to 372.
    const double middle = 240 + 132 * bubble::cubicEase(0, 0, 0.58, 1, 0.5);
    const struct {
        const char* name;
        bool desktop;
        bool motion;
        std::array<double, 3> grows;    // at 0, 100 and 200 ms after the sound starts
        std::array<double, 3> shrinks;  // and after it ends
    } cases[] = {
        {"phone", false, true, {240, middle, 372}, {372, 240 + 372 - middle, 240}},
        {"phone without chat motion", false, false, {372, 372, 372}, {240, 240, 240}},
        {"desktop", true, true, {240, 240, 240}, {240, 240, 240}},
    };
    for (const auto& c : cases) {
        Chat chat({videoMessage(0, MessageKind::roundVideo)});
        chat.scope.setTheme(Theme::light(c.desktop));
        chat.list->setWindowSize(QSizeF(400, 800));
        PowerSaving saving;
        saving.chatMotion = c.motion;
        auto* power = new PowerSavingScope(saving, &chat.scope);
        power->resize(600, 500);
        // The power saving scope is put between the theme scope and the list, so the list finds it
        // among its parents. Qt hides a widget when its parent changes, hence the show() calls
        // afterwards.
        chat.list->setParent(power);
        power->show();
        chat.list->show();
        chat.withVideos();
        const QString id = QStringLiteral("$video0");
        chat.media.onDevice[id] = chat.clipFile(QStringLiteral("round.mp4"));
        chat.start(videoPolicy(true, false));
        chat.settle();
        const auto side = [&] {
            // Measures the rows first, so the width read next belongs to the clock's present time.
            // Without a row it gives -1, which matches none of the expected sizes.
            chat.list->contentHeight();
            const bubble::MessageRow* row = chat.list->messageRowAt(0);
            return row ? row->layout().rect(QStringLiteral("round-video")).width() : -1.0;
        };
        const double shortRow = chat.list->contentHeight();
        EXPECT_DOUBLE_EQ(side(), 240) << c.name << ": muted, it stays small";

        ASSERT_TRUE(chat.feed->tapRound(id));
        chat.settle();
        ASSERT_TRUE(chat.feed->videoState(id).player && chat.feed->videoState(id).player->loud) << c.name;
        for (std::size_t step = 0; step < 3; ++step) {
            // The clock does not move before the first reading, so the three readings fall at 0,
            // 100 and 200 ms after the sound began.
            if (step) chat.clock->advance(std::chrono::milliseconds(100));
            EXPECT_NEAR(side(), c.grows[step], 1e-6) << c.name << " growing, step " << step;
        }
        // The row has to grow by just as much as the circle, 132 on a phone and 0 on a desktop.
        // Otherwise the circle would overlap its neighbours or leave a gap.
        EXPECT_DOUBLE_EQ(chat.list->contentHeight() - shortRow, c.grows[2] - 240) << c.name << ": the row grew";

        ASSERT_FALSE(chat.engine->players.empty());
        chat.engine->players.back()->end();
        chat.settle();
        ASSERT_FALSE(chat.feed->videoState(id).player && chat.feed->videoState(id).player->loud) << c.name;
        for (std::size_t step = 0; step < 3; ++step) {
            if (step) chat.clock->advance(std::chrono::milliseconds(100));
            EXPECT_NEAR(side(), c.shrinks[step], 1e-6) << c.name << " shrinking, step " << step;
        }
        EXPECT_DOUBLE_EQ(chat.list->contentHeight(), shortRow) << c.name;
    }
}

TEST(ConversationMedia, AVoiceNoteThatPlaysToItsEndHandsOverToTheRoundVideoAfterIt) {
    Chat chat({videoMessage(0, MessageKind::roundVideo)});
    chat.withVideos();
    const QString round = QStringLiteral("$video0");
    chat.nextOf[QStringLiteral("$voice")] = round;
    chat.media.onDevice[round] = chat.clipFile(QStringLiteral("round.mp4"));
    chat.start(videoPolicy(true, false));
    chat.settle();
    ASSERT_EQ(chat.engine->players.size(), 1u) << "its muted loop";
    VoicePlayback voice;
    voice.eventId = QStringLiteral("$voice");
    voice.chatId = QStringLiteral("!room");
    voice.playing = true;
    voice.duration = std::chrono::milliseconds(3000);
    const struct {
        const char* name;
        std::chrono::milliseconds lastPosition;
        bool handsOver;
    } cases[] = {{"stopped half way", std::chrono::milliseconds(1500), false},
                 {"played to its end", std::chrono::milliseconds(2900), true}};
    // The feed is told only that the voice note is gone, so it has to judge by the last position
    // it heard. 1500 of 3000 ms is a stop and 2900 counts as the end, as the last report comes a
    // little early. The stop goes first, because the other case leaves the round video playing
    // with sound.
    for (const auto& c : cases) {
        voice.position = c.lastPosition;
        chat.feed->voicePlaybackChanged(voice);
        chat.feed->voicePlaybackChanged(std::nullopt);
        chat.settle();
        EXPECT_EQ(chat.feed->loudRound() == round, c.handsOver) << c.name;
        EXPECT_EQ(chat.sound->state() == round, c.handsOver) << c.name;
    }
}

TEST(ConversationMedia, ARoundVideoWithoutAutoplayShowsItsButtonAndATapDownloadsAndPlaysWithSound) {
    Chat chat({videoMessage(0, MessageKind::roundVideo)});
    chat.withVideos();
    const QString id = QStringLiteral("$video0");
    // Downloads are allowed but autoplay is not, and a round video that would not play is not
    // fetched either. It waits for a tap.
    chat.start(videoPolicy(false, true));
    chat.settle();
    EXPECT_TRUE(chat.feed->videoState(id).asking);
    EXPECT_TRUE(chat.media.pending.empty());
    ASSERT_TRUE(chat.feed->tapRound(id));
    chat.settle();
    ASSERT_TRUE(chat.media.pending.count(id));
    EXPECT_TRUE(chat.feed->videoState(id).loading);
    EXPECT_FALSE(chat.feed->videoState(id).asking);
    chat.media.pending[id]->done.complete(chat.clipFile(QStringLiteral("round.mp4")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chat.engine->players.empty(); }, 5000));
    // The tap is remembered through the download, so the first player already has sound and no
    // silent loop comes before it.
    EXPECT_TRUE(chat.engine->players[0]->request.headers.empty()) << "straight to sound";
    EXPECT_EQ(chat.sound->state(), id);
    chat.engine->players[0]->initialise(std::chrono::milliseconds(3000), QSizeF(240, 240));
    chat.engine->players[0]->end();
    chat.settle();
    // Without autoplay the video closes and the play button returns.
    EXPECT_TRUE(chat.engine->players.empty());
    EXPECT_TRUE(chat.feed->videoState(id).asking);

    // A failed download leaves the still: no button, and a tap does nothing.
    Chat failing({videoMessage(1, MessageKind::roundVideo)});
    failing.withVideos();
    const QString other = QStringLiteral("$video1");
    failing.start(videoPolicy(true, true));
    failing.settle();
    ASSERT_TRUE(failing.media.pending.count(other));
    failing.media.pending[other]->done.fail(std::make_exception_ptr(ChatException(ChatError::network)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failing.feed->videoState(other).loading; }, 5000));
    EXPECT_FALSE(failing.feed->videoState(other).asking);
    // Cleared so that a new download would show. After a failure the tap must not start one.
    failing.media.pending.clear();
    failing.feed->tapRound(other);
    failing.settle();
    EXPECT_TRUE(failing.media.pending.empty());
    EXPECT_TRUE(failing.engine->players.empty());
}

TEST(ConversationMedia, AGifOfTheOutsideServiceAsksWithoutAutoDownloadAndATapPlaysItsAddress) {
    ChatMessage web = gifMessage(0);
    web.attachment.reset();
    // Such a GIF has no attachment, only a web address, so it plays through the video engine and
    // needs withVideos(), although the GIF policy decides when it starts.
    web.gif = WebGif{};
    web.gif->mp4.url = QStringLiteral("https://static.klipy.com/clip.mp4");
    web.gif->mp4.width = 320;
    web.gif->mp4.height = 240;
    for (const bool download : {false, true}) {
        Chat chat({web});
        chat.withVideos();
        chat.start(policyOf(true, download));
        chat.settle();
        const QString id = web.id;
        // The setting for downloads decides here even though no file is saved: with it the GIF
        // starts by itself, and without it the player opens only after the tap.
        EXPECT_EQ(chat.feed->gifAsking(id), !download);
        if (!download) {
            EXPECT_TRUE(chat.engine->players.empty());
            ASSERT_TRUE(chat.feed->askGif(id));
            chat.settle();
        }
        ASSERT_EQ(chat.engine->players.size(), 1u) << download;
        EXPECT_EQ(chat.engine->players[0]->request.address, QUrl(web.gif->mp4.url));
        // The address belongs to an outside service, so nothing of the chat's own may be sent to
        // it. What would go out as header lines has to be empty.
        EXPECT_EQ(videoRequestHeaders(chat.engine->players[0]->request.headers).lines, QString()) << "no headers";
        EXPECT_TRUE(chat.media.pending.empty()) << "nothing is downloaded through the chat service";
    }
}

} // namespace
} // namespace tolm
