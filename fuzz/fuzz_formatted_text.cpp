// Any bytes as a message's plain and formatted body, built into the text a
// row lays out (what FormattedText::fromMessage builds before its layout):
// the text stays within its bounds, and no body, up to the size an event
// holds, takes long to build. The first byte picks the link rules and whether
// there is a formatted body; the rest is the plain body, then a NUL, then the
// formatted body (the same bytes for both without a NUL).
#include "content/message_copy.h"
#include "content/message_html.h"
#include "content/spoiler_text.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// One input's time; a quadratic case at the caps takes far longer.
constexpr auto kMaxInputTime = std::chrono::seconds(1);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto started = std::chrono::steady_clock::now();
    const tolm::LinkRules rules{(data[0] & 1) != 0, (data[0] & 2) != 0};
    const bool formatted = (data[0] & 4) == 0;
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const size_t restSize = size - 1;
    const void* nul = std::memchr(rest, 0, restSize);
    const size_t bodySize = nul ? static_cast<size_t>(static_cast<const char*>(nul) - rest) : restSize;
    const QString body = QString::fromUtf8(rest, static_cast<qsizetype>(bodySize));
    std::optional<QString> html;
    if (formatted)
        html = nul ? QString::fromUtf8(rest + bodySize + 1, static_cast<qsizetype>(restSize - bodySize - 1)) : body;

    const auto blocks = tolm::textBlocks(tolm::messageRuns(body, html, rules));
    qsizetype total = 0;
    for (const auto& b : blocks)
        for (const auto& r : b.runs) {
            if (r.text.isEmpty() || r.style.bar) __builtin_trap();
            total += r.text.size();
        }
    // Every block but the first starts a line of its own.
    if (total > std::max<qsizetype>(tolm::kMaxRunsText, body.size()) + static_cast<qsizetype>(blocks.size()))
        __builtin_trap();
    const QString drawn = tolm::drawnText(blocks);
    (void)tolm::copiedText(blocks, 0, static_cast<int>(drawn.size() / 2));
    (void)tolm::copiedText(blocks);
    (void)tolm::maskSpoilers(body, html);

    const auto took = std::chrono::steady_clock::now() - started;
    if (took > kMaxInputTime) {
        std::fprintf(stderr, "one input took %lld ms to build\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        __builtin_trap();
    }
    return 0;
}
