/*
 * Decides whether a message is nothing but emoji and derives the drawing sizes from their count.
 * Text is cut into grapheme clusters; blank ones are skipped, and a single cluster that is no
 * emoji rejects the whole text. bigEmojiOf judges by the rich text alone when that holds custom
 * emoji; otherwise the plain body must pass, and the rich text too if there is one. The size
 * functions draw on one table of scales.
 */
#include "content/emoji_only.h"

#include "content/text_styles.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace tolm {

namespace {

bool isPictographic(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_EXTENDED_PICTOGRAPHIC); }

// Decodes surrogate pairs into code points first, then accepts three shapes: a keycap, a flag made
// of two regional indicators, or at least one pictograph with its joiners and modifiers.
bool isEmojiCluster(QStringView cluster) {
    std::vector<char32_t> cps;
    for (int i = 0; i < cluster.size(); ++i) {
        const QChar c = cluster[i];
        if (c.isHighSurrogate() && i + 1 < cluster.size() && cluster[i + 1].isLowSurrogate()) {
            cps.push_back(QChar::surrogateToUcs4(c, cluster[i + 1]));
            ++i;
        } else {
            cps.push_back(c.unicode());
        }
    }
    if (cps.empty()) return false;
    // A keycap is a digit, # or *, then optional variation selectors, then U+20E3: both 0031 FE0F
    // 20E3 and 0031 20E3 pass. U+20E3 by itself fails, being its own first code point and no valid
    // base.
    if (cps.back() == 0x20E3) {
        const char32_t first = cps.front();
        const bool keycapBase = (first >= U'0' && first <= U'9') || first == U'#' || first == U'*';
        if (!keycapBase || cps.size() < 2) return false;
        for (size_t i = 1; i + 1 < cps.size(); ++i)
            if (cps[i] != 0xFE0F) return false;
        return true;
    }
    auto regional = [](char32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; };
    if (cps.size() == 2 && regional(cps[0]) && regional(cps[1])) return true;
    bool any = false;
    for (char32_t cp : cps) {
        if (isPictographic(cp)) {
            any = true;
            continue;
        }
        // Zero-width joiner, emoji variation selector, skin tones and tag characters. They may
        // accompany a pictograph but do not count as one, so a cluster made only of these leaves
        // any false.
        const bool joiner = cp == 0x200D || cp == 0xFE0F || (cp >= 0x1F3FB && cp <= 0x1F3FF) ||
                            (cp >= 0xE0020 && cp <= 0xE007F);
        if (!joiner) return false;
    }
    return any;
}

struct Scales {
    double plain;
    double custom;
};

// Custom emoji are never scaled below plain ones, and the two meet from seven emoji on. Counts of
// two or less, zero included, share the largest scales.
Scales scalesFor(int n) {
    if (n <= 2) return {0.34, 0.68};
    switch (n) {
    case 3: return {0.28, 0.46};
    case 4: return {0.22, 0.34};
    case 5: return {0.19, 0.28};
    case 6: return {0.19, 0.22};
    default: return {0.19, 0.19};
    }
}

double phoneFont(double scale) { return (scale * 120 + 4) / 1.1636363636363636; }
double phoneSide(double scale) { return (scale * 120 + 4) * 1.2; }

} // namespace

std::optional<InlineEmoji> BigEmoji::single() const {
    if (count != 1 || custom != 1) return std::nullopt;
    for (const auto& r : runs)
        if (r.style.emoji) return r.style.emoji;
    return std::nullopt;
}

// Empty or blank text gives 0, not nullopt; nullopt means that some cluster is not an emoji.
std::optional<int> emojiCountOf(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype to = finder.toNextBoundary();
        // Without a boundary ahead the rest counts as one cluster, so from always advances and the
        // loop ends.
        if (to < 0 || to <= from) to = text.size();
        const QStringView cluster = QStringView(text).mid(from, to - from);
        bool blank = true;
        for (QChar c : cluster)
            if (!isTrimSpace(c)) blank = false;
        if (!blank) {
            if (!isEmojiCluster(cluster)) return std::nullopt;
            ++count;
        }
        from = to;
    }
    return count;
}

int emojiOnlyCount(const QString& text) { return emojiCountOf(text).value_or(0); }

std::optional<BigEmoji> bigEmojiOf(const EmojiCandidate& message) {
    if (message.kind != MessageKind::text || message.hasAttachment || message.centred || message.hasUpdate)
        return std::nullopt;
    std::vector<TextRun> runs;
    if (message.richText) runs = parseMessageHtml(*message.richText);
    bool anyCustom = false;
    for (const auto& r : runs) anyCustom = anyCustom || r.style.emoji.has_value();
    if (anyCustom) {
        qsizetype count = 0;
        qsizetype custom = 0;
        for (const auto& r : runs) {
            const RunStyle& s = r.style;
            if (s.bold || s.italic || s.underline || s.strike || s.code || s.quote || s.bar || s.spoiler || s.link)
                return std::nullopt;
            if (s.emoji) {
                // A custom emoji stands in the text as one U+FFFC, so the run's length is its
                // number of emoji: a run of two adds 2 to both counts.
                for (QChar c : r.text)
                    if (c.unicode() != 0xFFFC) return std::nullopt;
                count += r.text.size();
                custom += r.text.size();
            } else {
                const auto n = emojiCountOf(r.text);
                if (!n) return std::nullopt;
                count += *n;
            }
        }
        return BigEmoji{clampedTo<int>(count), clampedTo<int>(custom), runs};
    }
    // The body decides first. The runs are then joined before counting, so a cluster split between
    // two runs is still seen whole, and the count of the rich text is the one returned.
    const int count = emojiOnlyCount(message.body);
    if (count == 0) return std::nullopt;
    if (!message.richText) return BigEmoji{count, 0, {}};
    QString joined;
    for (const auto& r : runs) {
        if (!r.style.isPlain()) return std::nullopt;
        joined += r.text;
    }
    const int richCount = emojiOnlyCount(joined);
    if (richCount > 0) return BigEmoji{richCount, 0, {}};
    return std::nullopt;
}

double emojiFontSize(int count) { return phoneFont(scalesFor(count).plain); }

// Up to three emoji share one fixed size; four take the plain phone size, (26.4 + 4) / 1.1636 =
// 26.125.
double desktopEmojiFontSize(int count) { return count <= 3 ? 30.9375 : emojiFontSize(count); }

double phoneEmojiFontSize(int count, bool allCustom) {
    const Scales s = scalesFor(count);
    return phoneFont(allCustom ? s.custom : s.plain);
}

double phoneCustomEmojiSide(int count, bool allCustom) {
    const Scales s = scalesFor(count);
    return phoneSide(allCustom ? s.custom : s.plain);
}

double desktopCustomEmojiSide(int count, bool allCustom) {
    return count <= 3 ? 36.0 : phoneCustomEmojiSide(count, allCustom);
}

} // namespace tolm
