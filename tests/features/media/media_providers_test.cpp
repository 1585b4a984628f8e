/*
 * Runs the media providers in a real container with only the network monitor or the chat service
 * replaced. The first test drives FakeNetwork and the settings notifier and records each policy
 * the container announces, to show that unrelated or repeated changes stay quiet. The second
 * checks that shared objects are made once and that a download travels from the provider through
 * the service to FakeMedia.
 */
#include "features/media/media_providers.h"

#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "support/idle_loop.h"
#include "support/not_built.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "features/connection/connection_providers.h"
#include "features/media/attachment_downloads.h"
#include "features/media/byte_cache.h"
#include "features/media/lottie_library.h"
#include "platform/network_monitor.h"

#include <gtest/gtest.h>

#include <QTest>

namespace tolm {
namespace media_providers_cases {
namespace {

// A network whose kind the test changes.
class FakeNetwork final : public NetworkMonitor {
public:
    std::optional<NetworkKind> last;
    // Held by shared pointer so that a subscription can empty its own listener without shifting
    // the others in the list.
    std::vector<std::shared_ptr<KindListener>> listeners;

    Subscription availability(AvailabilityListener onValue, ErrorListener = {}) override {
        if (onValue)
            onValue(true);
        return {};
    }
    Subscription kind(KindListener onValue, ErrorListener = {}) override {
        // Replays the last kind to a new listener, if there is one. It has to come before the move
        // below, which leaves onValue unfit to call.
        if (last)
            onValue(*last);
        auto held = std::make_shared<KindListener>(std::move(onValue));
        listeners.push_back(held);
        // Ending the subscription only empties the function; the slot stays in the list and report
        // skips it.
        return Subscription([held] { *held = nullptr; });
    }
    std::optional<NetworkKind> lastKind() const override { return last; }
    void report(NetworkKind kind) {
        last = kind;
        // Iterates over a copy, because a listener may subscribe again while it is called and the
        // growing vector would invalidate the loop's iterators.
        for (auto& l : std::vector(listeners))
            if (*l)
                (*l)(kind);
    }
};

TEST(MediaProviders, ThePolicyFollowsTheSettingsItReadsAndTheNetwork) {
    auto network = std::make_shared<FakeNetwork>();
    ProviderContainer container({networkMonitorProvider.overrideWithValue(std::shared_ptr<NetworkMonitor>(network))});
    std::vector<MediaPolicy> seen;
    // The subscription is kept in a variable so that it lasts through the test. Listening doesn't
    // deliver the current value, which is why one entry is expected after the switch to wifi.
    auto sub = container.listen<MediaPolicy>(mediaPolicyProvider, [&](const MediaPolicy& p) { seen.push_back(p); });

    // No report yet: the mobile rule.
    EXPECT_EQ(container.read(mediaPolicyProvider).videoLimit, 10 * 1024 * 1024);
    network->report(NetworkKind::wifi);
    EXPECT_EQ(container.read(mediaPolicyProvider).videoLimit, 15 * 1024 * 1024);
    network->report(NetworkKind::wifi);  // the same kind again changes nothing
    const std::size_t afterWifi = seen.size();
    EXPECT_EQ(afterWifi, 1u);

    auto settings = container.notifier(settingsProvider);
    settings->setLargeEmoji(false);  // not read by the policy
    EXPECT_EQ(seen.size(), afterWifi);
    // Level 100 saves power without a battery reading, so the test needs no battery source.
    settings->setPowerSaverLevel(100);
    const MediaPolicy saving = container.read(mediaPolicyProvider);
    EXPECT_TRUE(saving.powerSaving);
    EXPECT_FALSE(saving.autoplayGifs);
    EXPECT_TRUE(saving.downloadPhotos);
    // One settings change gives one announcement, although several policy fields change with it.
    EXPECT_EQ(seen.size(), afterWifi + 1);
}

class FakeMedia final : public NotBuiltMedia {
public:
    int calls = 0;
    QCoro::Task<QString> downloadAttachment(QString, QString eventId, ProgressCallback) override {
        // Counted when the task's body runs, so the test can tell how many downloads reached the
        // service.
        ++calls;
        co_return QStringLiteral("/media/") + eventId;
    }
};

class MediaService final : public NotBuiltChatService {
public:
    MediaService() {
        Answers answers;
        // Points at this object's own member, which is already constructed when the body runs and
        // lives as long as the service.
        answers.media = &media;
        answerWith(answers);
    }
    FakeMedia media;
};

TEST(MediaProviders, SharedObjectsAreMadeOnceAndDownloadsGoThroughTheService) {
    auto service = std::make_shared<MediaService>();
    ProviderContainer container({chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))});
    EXPECT_EQ(container.read(thumbnailCacheProvider), container.read(thumbnailCacheProvider));
    // Thumbnails and stickers have separate caches, so filling one doesn't evict from the other.
    EXPECT_NE(container.read(thumbnailCacheProvider), container.read(stickerCacheProvider));
    EXPECT_EQ(container.read(thumbnailCacheProvider)->limit(), ByteCache::kThumbnails);
    EXPECT_TRUE(container.read(lottieLibraryProvider));
    EXPECT_TRUE(container.read(animationBudgetProvider));

    auto downloads = container.read(attachmentDownloadsProvider);
    ASSERT_TRUE(downloads);
    std::optional<QString> path;
    bool done = false;
    // The lambda captures nothing and takes everything as parameters. Parameters are copied into
    // the coroutine's frame, while captures would vanish with the temporary lambda at the end of
    // this statement. The two pointers refer to locals, so the loop below has to finish the task
    // within the test.
    auto task = [](std::shared_ptr<AttachmentDownloads> d, std::optional<QString>* out,
                   bool* finished) -> QCoro::Task<void> {
        *out = co_await d->load(QStringLiteral("!room"), QStringLiteral("$file"), true);
        *finished = true;
    }(downloads, &path, &done);
    ASSERT_TRUE(test::runUntilIdle());
    // Checked before the path, because a coroutine still suspended would leave it unset.
    ASSERT_TRUE(done);
    EXPECT_EQ(path, QStringLiteral("/media/$file"));
    EXPECT_EQ(service->media.calls, 1);
}

} // namespace
} // namespace media_providers_cases
} // namespace tolm
