/*
 * Turns the user's keep period and cache size limit into calls to the chat service that trim the
 * media cache. The provider at the end builds one keeper, hands it the current login state, then
 * follows later login changes and starts a repeating timer. Both the sign-in and the timer tick
 * spawn the same trim, and a tick does nothing while nobody is signed in. Settings are read anew
 * at each trim, so a changed limit counts from the next run without any listener.
 */
#include "features/settings/media_cache_keeper.h"

#include "base/clock.h"
#include "data/chat_service_core.h"
#include "data/ops/media_ops.h"
#include "data/providers.h"
#include "data/settings_controller.h"

namespace tolm {

using namespace std::chrono_literals;

// A null age means no age limit. The week case, for example, gives 7 * 24 h = 604,800,000 ms.
std::optional<std::chrono::milliseconds> keepMediaAge(KeepMedia keep) {
    switch (keep) {
    case KeepMedia::threeDays: return std::chrono::milliseconds(72h);
    case KeepMedia::week: return std::chrono::milliseconds(7 * 24h);
    case KeepMedia::month: return std::chrono::milliseconds(30 * 24h);
    case KeepMedia::forever: break;
    }
    return std::nullopt;
}

// Counts in binary gigabytes: gb5 gives 5 * 1,073,741,824 = 5,368,709,120 bytes. The 64-bit type
// is needed because that no longer fits 32 bits.
std::optional<std::int64_t> cacheLimitBytes(CacheLimit limit) {
    constexpr std::int64_t gib = 1024LL * 1024 * 1024;
    switch (limit) {
    case CacheLimit::gb1: return gib;
    case CacheLimit::gb5: return 5 * gib;
    case CacheLimit::gb20: return 20 * gib;
    case CacheLimit::none: break;
    }
    return std::nullopt;
}

MediaCacheKeeper::MediaCacheKeeper(MediaCacheKeeperUses uses) : uses_(std::move(uses)) {}

MediaCacheKeeper::~MediaCacheKeeper() = default;

QCoro::Task<std::int64_t> MediaCacheKeeper::trim() {
    const AppSettings settings = uses_.settings();
    const auto maxAge = keepMediaAge(settings.keepMedia);
    const auto maxBytes = cacheLimitBytes(settings.cacheLimit);
    // Either limit alone is enough to go on; the other is then passed on as null.
    if (!maxAge && !maxBytes) co_return 0;
    if (!uses_.media) co_return 0;
    auto trimming = uses_.media->trimMediaCache(maxAge, maxBytes);
    const std::int64_t freed = co_await std::move(trimming);
    co_return freed;
}

void MediaCacheKeeper::loginSeen(const AsyncValue<bool>& value) {
    // While loading or after an error the last data holds.
    const bool in = value.value().value_or(false);
    // Only the step from signed out to signed in starts a trim, so a repeated true is harmless.
    if (in && !signedIn_) {
        ++started_;
        // The keeper comes in as a parameter because parameters are copied into the coroutine
        // frame, while captures would die with the temporary lambda.
        tasks_.spawn([](MediaCacheKeeper* self) -> QCoro::Task<void> {
            auto trimming = self->trim();
            co_await std::move(trimming);
        }(this));
    }
    signedIn_ = in;
}

void MediaCacheKeeper::setTimer(std::unique_ptr<TimerHandle> timer) { timer_ = std::move(timer); }

void MediaCacheKeeper::tick() {
    if (!signedIn_) return;
    ++started_;
    tasks_.spawn([](MediaCacheKeeper* self) -> QCoro::Task<void> {
        auto trimming = self->trim();
        co_await std::move(trimming);
    }(this));
}

const Provider<std::shared_ptr<MediaCacheKeeper>> mediaCacheKeeperProvider(
    QStringLiteral("mediaCacheKeeperProvider"), [](Ref& ref) {
        MediaCacheKeeperUses uses;
        uses.settings = watched(ref.container(), settingsProvider);
        uses.media = groupRef<MediaOps>(ref.watch(chatServiceOrNoneProvider), &ChatService::media);
        auto keeper = std::make_shared<MediaCacheKeeper>(std::move(uses));
        // The keeper owns the timer, so a strong pointer in the timer's callback would keep the
        // keeper alive through itself.
        std::weak_ptr<MediaCacheKeeper> weak = keeper;
        // Without a chat service the login state is an error: nobody is signed in.
        keeper->loginSeen(ref.read(loggedInProvider));
        ref.listen<AsyncValue<bool>>(loggedInProvider, [weak](const AsyncValue<bool>& value) {
            if (auto k = weak.lock()) k->loginSeen(value);
        });
        auto clock = ref.read(clockProvider);
        keeper->setTimer(clock->startTimer(
            std::chrono::duration_cast<std::chrono::milliseconds>(MediaCacheKeeper::kPeriod),
            [weak] {
                if (auto k = weak.lock()) k->tick();
            },
            true));
        return keeper;
    });

} // namespace tolm
