/*
 * Keeps one process-wide list of GIF hosts behind a mutex and hands out copies, so callers hold no
 * reference into it.
 */
#include "content/gif_media_hosts.h"

#include "content/emoji_refs.h"

#include <mutex>
#include <optional>

namespace tolm {

namespace {

// Messages are read off the UI thread too.
std::mutex& hostsMutex() {
    static std::mutex m;
    return m;
}

std::optional<QStringList>& hostsSlot() {
    static std::optional<QStringList> hosts;
    return hosts;
}

} // namespace

QStringList gifMediaHosts() {
    std::lock_guard lock(hostsMutex());
    // A list that was set replaces the defaults even when it is empty.
    return hostsSlot() ? *hostsSlot() : defaultGifMediaHosts();
}

void setGifMediaHosts(QStringList hosts) {
    std::lock_guard lock(hostsMutex());
    hostsSlot() = std::move(hosts);
}

} // namespace tolm
