// Any text as composed text: the markdown marks, the formatted-body writer
// and the entity scanner must give well-formed results.
#include "content/message_markup.h"
#include "content/text_entities.h"

#include <cstddef>
#include <cstdint>

namespace {

// Ranges are half-open and not empty: with length 5, 0 to 5 passes, while 5 to 5 and 3 to 6 trap.
void checkRanges(const tolm::StyleRanges& ranges, int length) {
    for (const auto& r : ranges)
        if (r.start < 0 || r.end > length || r.start >= r.end) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The first bytes also pick a few user ranges.
    tolm::StyleRanges user;
    // Three bytes make a range, four ranges at most. Start and end are independent, so bytes 10,
    // 70, 5 give kind 1 from 6 to 5, a reversed range; tidyStyles gets these before anything else
    // uses them.
    for (size_t i = 0; i + 2 < size && i < 12; i += 3)
        user.push_back({static_cast<tolm::StyleKind>(data[i] % 9), data[i + 1] % 64, data[i + 2] % 64,
                        QStringLiteral("https://e.com")});
    user = tolm::tidyStyles(user, tolm::textOffset(text.size()));
    const tolm::MarkedText marked = tolm::telegramMarkdown(text, user);
    // The ranges refer to the marked text, whose length can differ from the input's.
    checkRanges(marked.ranges, tolm::textOffset(marked.text.size()));
    const QString key(QChar(0xE000));
    const tolm::EmojiMap emoji{{key, {QStringLiteral("mxc://s/e"), QStringLiteral("E"), QStringLiteral("7")}}};
    (void)tolm::messageMarkup(text, emoji, true, {{QStringLiteral("@a"), QStringLiteral("@a:s")}}, user);
    // Entities must come in order without overlap; one may start exactly where the last ended.
    int last = 0;
    for (const auto& e : tolm::findTextEntities(text, true)) {
        if (e.start < last || e.end > text.size() || e.start >= e.end) __builtin_trap();
        last = e.end;
        (void)tolm::entityTarget(e, text);
    }
    return 0;
}
