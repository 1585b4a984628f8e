/*
 * Gives story tests a whole set of collaborators without a network or a real player. A test fills
 * the maps and flags of the fake story calls, runs the code under test, and then reads the logs
 * those calls left. The rig puts the same service and clock objects into a provider container, so
 * changes made through the rig reach code that gets them from there. Time passes only through the
 * rig's clock, and decoded pictures arrive once the decoder has been drained.
 */
#pragma once
// A chat service whose story media are what the test puts in, on a fake
// clock, with a video engine that reports only when told; the registry holds
// the account's strip.

#include "base/completion.h"
#include "base/worker.h"
#include "data/chat_exception.h"
#include "data/providers.h"
#include "data/stories/telegram_stories_state.h"
#include "features/media/video_playback.h"
#include "widgets/animation_ticker.h"

#include "support/fake_clock.h"
#include "support/fake_video_engine.h"
#include "support/idle_loop.h"
#include "support/not_built.h"
#include "support/settle.h"

#include <QBuffer>
#include <QImage>

#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace tolm::test {

using Mark = std::pair<std::int64_t, std::int64_t>;  // peer, story

// A real, decodable PNG in one flat colour, so a test can tell pictures apart by a single pixel.
// The format is named because a buffer has no file suffix to take it from.
inline QByteArray pngBytes(QColor colour = Qt::darkCyan) {
    QImage image(90, 160, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Every story gets the same local times, with the expiry exactly 24 hours after the date, so
// stories differ only by id and media.
inline TelegramStory storyOf(std::int64_t id, StoryMedia media = StoryMedia::photo) {
    TelegramStory s;
    s.id = id;
    s.date = QDateTime(QDate(2026, 1, 1), QTime(11, 0));
    s.expiry = QDateTime(QDate(2026, 1, 2), QTime(11, 0));
    s.media = media;
    return s;
}

// Stories keep the order of ids. The read mark is compared with ids: peerOf(7, {3, 4, 5}, 3) has
// story 3 read and 4 and 5 unread.
inline TelegramStoryPeer peerOf(std::int64_t peer, std::vector<std::int64_t> ids, std::int64_t maxRead = 0,
                                StoryMedia media = StoryMedia::photo) {
    TelegramStoryPeer p;
    p.peer = peer;
    p.name = QStringLiteral("Peer %1").arg(peer);
    p.maxRead = maxRead;
    for (auto id : ids) p.stories.push_back(storyOf(id, media));
    return p;
}

// Calls that keep a log write to it before they throw or wait, so failed and pending requests are
// counted too. Lookups go by story id alone, so two peers sharing an id also share its picture,
// failure and cached state.
class StoryMediaOps final : public NotBuiltTelegramStory {
public:
    // A failure set for the id wins over a wait, and a wait wins over the stored picture.
    QCoro::Task<QByteArray> telegramStoryPhoto(std::int64_t peer, std::int64_t id,
                                               std::optional<QString>) override {
        photoAsked.push_back({peer, id});
        if (auto f = photoFails.find(id); f != photoFails.end()) throw ChatException(f->second);
        if (auto w = photoWait.find(id); w != photoWait.end()) {
            auto waiting = w->second.wait();
            // Suspends until the test completes the entry; the bytes it hands over then are the
            // result, and photos is not consulted.
            QByteArray late = co_await std::move(waiting);
            co_return late;
        }
        auto it = photos.find(id);
        // Without an entry the default picture is served. An entry is returned as it stands, so a
        // test can also put in bytes that don't decode.
        QByteArray bytes = it == photos.end() ? pngBytes() : it->second;
        co_return bytes;
    }
    // Unlike photos, a thumbnail with no entry is an error, and the call leaves no log.
    QCoro::Task<QByteArray> telegramStoryThumb(std::int64_t, std::int64_t id, std::optional<QString>) override {
        auto it = thumbs.find(id);
        if (it == thumbs.end()) throw ChatException(ChatError::unknown);
        QByteArray bytes = it->second;
        co_return bytes;
    }
    QCoro::Task<QString> telegramStoryFile(std::int64_t peer, std::int64_t id, std::optional<QString>) override {
        fileAsked.push_back({peer, id});
        if (auto f = fileFails.find(id); f != fileFails.end()) throw ChatException(f->second);
        // Only a name built from the ids, such as /stories/7_11; no file is created.
        QString path = QStringLiteral("/stories/%1_%2").arg(peer).arg(id);
        co_return path;
    }
    bool telegramStoryCached(std::int64_t, std::int64_t id) override { return cached.contains(id); }
    std::optional<VideoStream> telegramStoryStream(std::int64_t peer, std::int64_t id,
                                                   std::optional<QString>) override {
        // With streams off the request isn't logged either, so streamAsked lists only the streams
        // handed out.
        if (!streams) return std::nullopt;
        streamAsked.push_back({peer, id});
        VideoStream s;
        s.uri = QStringLiteral("http://127.0.0.1:9/stories/%1/%2").arg(peer).arg(id);
        s.headers[QStringLiteral("Authorization")] = QStringLiteral("Bearer secret");
        return s;
    }
    // Logged in the same form as streamAsked, so the two lists can be compared to see which
    // streams were given back.
    void telegramStoryStreamDone(std::int64_t peer, std::int64_t id) override { streamDone.push_back({peer, id}); }
    QCoro::Task<void> telegramPreloadStory(std::int64_t peer, std::int64_t id, std::optional<QString>) override {
        preloads.push_back({peer, id});
        co_return;
    }
    // The second number of the logged pair is the read mark sent, not one particular story.
    QCoro::Task<void> telegramReadStories(std::int64_t peer, std::int64_t maxId, std::optional<QString>) override {
        reads.push_back({peer, maxId});
        if (readFails) throw ChatException(ChatError::network);
        co_return;
    }
    QCoro::Task<void> telegramReactStory(std::int64_t peer, std::int64_t id, std::optional<QString> emoji,
                                         std::optional<QString>) override {
        reacts.push_back({peer, id, emoji});
        if (reactFails) throw ChatException(*reactFails);
        co_return;
    }
    QCoro::Task<void> telegramReplyStory(std::int64_t peer, std::int64_t id, QString text,
                                         std::optional<QString>) override {
        replies.push_back({peer, id, text});
        co_return;
    }
    QCoro::Task<TelegramStoryPeer> telegramPeerStories(std::int64_t peer, std::optional<QString>) override {
        fullAsked.push_back(peer);
        if (fullFails) throw ChatException(*fullFails);
        // Returns full whichever peer was asked for, so the test has to set its peer id to match.
        TelegramStoryPeer p = full;
        co_return p;
    }

    std::map<std::int64_t, QByteArray> photos;
    std::map<std::int64_t, QByteArray> thumbs;
    std::map<std::int64_t, ChatError> photoFails;
    // A map doesn't move its entries when others are added, so a new id can be put in while an
    // earlier one is being awaited.
    std::map<std::int64_t, Completion<QByteArray>> photoWait;
    std::map<std::int64_t, ChatError> fileFails;
    std::set<std::int64_t> cached;
    bool streams = false;
    bool readFails = false;
    std::optional<ChatError> fullFails;
    TelegramStoryPeer full;
    // Repeated calls stay in the logs, in call order, so a test can catch a double request.
    std::vector<Mark> photoAsked, fileAsked, streamAsked, streamDone, preloads, reads;
    std::vector<std::int64_t> fullAsked;
    std::optional<ChatError> reactFails;
    std::vector<std::tuple<std::int64_t, std::int64_t, std::optional<QString>>> reacts;
    std::vector<std::tuple<std::int64_t, std::int64_t, QString>> replies;
};

class StoryMediaService final : public NotBuiltChatService {
public:
    StoryMediaService() {
        Answers answers = notBuiltGroups();
        // Replaces only the story group and keeps the not-built answers for the rest. The pointer
        // refers to this object's own member, so the service must stay where it was built.
        answers.telegramStories = &ops;
        answerWith(answers);
    }
    StoryMediaOps ops;
};

// The strip is looked up by this account, so code under test must use the same one to share its
// state.
inline const std::optional<QString> kAccount = QStringLiteral("42");

// The order of the members matters: playback, ticker and container are built from the clock,
// service and engine above them.
struct StoryRig {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<StoryMediaService> service = std::make_shared<StoryMediaService>();
    std::shared_ptr<FakeVideoEngine> engine = std::make_shared<FakeVideoEngine>();
    // The real playback class runs here; only the engine beneath it is fake.
    std::shared_ptr<VideoPlayback> playback =
        std::make_shared<DeviceVideoPlayback>(PlayerAudio::volumeOnly, std::make_shared<PlayerSlots>(), engine);
    AnimationTicker ticker{clock};
    // The pages' pictures decode here; settleDecodes waits for them.
    std::shared_ptr<Worker> decoder = std::make_shared<Worker>(QStringLiteral("story-test-decoder"));
    ProviderContainer container{
        {clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
         chatServiceProvider.overrideWithValue(std::static_pointer_cast<ChatService>(service))}};

    StoryMediaOps& ops() { return service->ops; }
    TelegramStoriesNotifier& strip() { return *container.notifier(telegramStoriesProvider(kAccount)); }
    std::int64_t readOf(std::int64_t peer) {
        const auto p = strip().state().peer(peer);
        // -1 means the peer isn't in the strip, which keeps it apart from a peer whose read mark
        // is 0.
        return p ? p->maxRead : -1;
    }
    // Lets the decoder finish and what it handed back land, then settles.
    void settleDecodes() {
        runUntilIdleWith([this] { decoder->drain(); });
        settle();
    }
    // Moves time in frames, so the ticker's listeners see each step.
    void advance(std::chrono::milliseconds by) {
        using namespace std::chrono_literals;
        while (by > 0ms) {
            // The last step is cut to what remains: 40 ms becomes 16, 16 and 8. Zero or a negative
            // time moves nothing.
            const auto step = std::min(by, std::chrono::milliseconds(16));
            clock->advance(step);
            by -= step;
        }
    }
};

} // namespace tolm::test
