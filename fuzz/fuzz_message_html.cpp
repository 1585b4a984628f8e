// Any bytes as a formatted body: the reader, its blocks and the spoiler mask
// must give a result within their bounds.
#include "content/message_html.h"
#include "content/spoiler_text.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const tolm::LinkRules rules : {tolm::LinkRules{}, tolm::LinkRules{true, true}}) {
        const auto runs = tolm::parseMessageHtml(html, rules);
        int total = 0;
        for (const auto& r : runs) {
            total += r.text.size();
            if (r.style.bar && !r.text.isEmpty()) __builtin_trap();
        }
        if (total > tolm::kMaxRunsText) __builtin_trap();
        (void)tolm::textBlocks(runs);
    }
    (void)tolm::linkifyText(html, tolm::LinkRules{true, false});
    (void)tolm::maskSpoilers(html, html);
    return 0;
}
