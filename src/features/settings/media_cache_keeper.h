#pragma once
// Applies the keep period and the size limit of the media cache: after each
// sign-in, every 24 hours while signed in, and when the data and storage
// page asks after either setting changed. The chat service deletes; the
// keeper decides when and with which limits.

#include "base/registry/registry.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/settings.h"

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace tolm {

class MediaOps;
class TimerHandle;

// The longest a file nobody used is kept; none for forever.
std::optional<std::chrono::milliseconds> keepMediaAge(KeepMedia keep);
// The most the cache may hold; none without a limit.
std::optional<std::int64_t> cacheLimitBytes(CacheLimit limit);

struct MediaCacheKeeperUses {
    Watched<AppSettings> settings;  // the keep period and the size limit
    GroupRef<MediaOps> media;       // empty without a chat service: nothing to trim
};

class MediaCacheKeeper {
public:
    static constexpr std::chrono::hours kPeriod{24};

    explicit MediaCacheKeeper(MediaCacheKeeperUses uses);
    ~MediaCacheKeeper();

    // The bytes removed; 0 without a limit (the folder is not even listed).
    QCoro::Task<std::int64_t> trim();
    // A login state seen: a new sign-in starts a trim without waiting.
    void loginSeen(const AsyncValue<bool>& value);
    void setTimer(std::unique_ptr<TimerHandle> timer);
    // The daily tick: a trim while signed in.
    void tick();
    bool signedIn() const { return signedIn_; }
    int trimsStarted() const { return started_; }

private:
    MediaCacheKeeperUses uses_;
    bool signedIn_ = false;
    int started_ = 0;
    std::unique_ptr<TimerHandle> timer_;
    TaskScope tasks_;  // trims started by the login and the timer
};

extern const Provider<std::shared_ptr<MediaCacheKeeper>> mediaCacheKeeperProvider;

} // namespace tolm
