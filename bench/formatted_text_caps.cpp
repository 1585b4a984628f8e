// Building a message's text (FormattedText::fromMessage, what a list row does
// on the UI thread when a message arrives) from the worst formatted bodies:
// each fills the parser's caps (content/html_fragment.h) in the shape that
// costs the parser or the walk the most, and the bodies past the caps fill
// the 64 KiB an event may hold. Every one must build within a few
// milliseconds.
#include "widgets/formatted_text.h"

#include "content/html_fragment.h"
#include "content/message_html.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <limits>

namespace {

using namespace tolm;

constexpr int kEventBytes = 64 * 1024;

int startTags(const QString& piece) {
    int n = 0;
    for (qsizetype i = 0; i + 1 < piece.size(); ++i)
        if (piece[i] == QLatin1Char('<') && piece[i + 1].isLetter()) ++n;
    return n;
}

// Repeats piece(i) after head while the body stays within the bytes and
// start tags the parser takes (or, past the caps, within an event), and
// at most `most` times.
template <class Piece>
QString filled(const QString& head, Piece piece, const QString& tail = {}, int most = std::numeric_limits<int>::max(),
               bool pastCaps = false) {
    const int bytes = pastCaps ? kEventBytes : html::kMaxInputBytes;
    const int tags = pastCaps ? std::numeric_limits<int>::max() : html::kMaxStartTags;
    QString out = head;
    int tagsUsed = startTags(head) + startTags(tail);
    qsizetype used = head.toUtf8().size() + tail.toUtf8().size();
    for (int i = 0; i < most; ++i) {
        const QString next = piece(i);
        const int t = startTags(next);
        const qsizetype b = next.toUtf8().size();
        if (used + b > bytes || tagsUsed + t > tags) break;
        out += next;
        used += b;
        tagsUsed += t;
    }
    return out + tail;
}

QString attributeName(int i) { return QStringLiteral(" a") + QString::number(i, 36); }

// One link holding as many distinct attributes as fit.
QString oneElementAttributes() {
    return filled(QStringLiteral("<a href=\"https://example.org/\""), attributeName, QStringLiteral(">link</a>"));
}

// Many short elements, each with many distinct attributes.
QString spreadAttributes() {
    return filled({}, [](int i) {
        QString tag = QStringLiteral("<span");
        for (int k = 0; k < 64; ++k) tag += attributeName(k);
        return tag + QStringLiteral(">") + QString::number(i) + QStringLiteral("</span>");
    });
}

// Unclosed formatting elements alike but for their last attribute: the tree
// builder compares each new one with the open ones.
QString alikeFormatting() {
    return filled({}, [](int i) {
        QString tag = QStringLiteral("<b");
        for (int k = 0; k < 40; ++k) tag += attributeName(k) + QStringLiteral("=v");
        return tag + QStringLiteral(" z=") + QString::number(i) + QStringLiteral(">t");
    });
}

// Formatting elements closed by a block's end and opened again by the text
// after it, each with attributes of its own.
QString reopenedFormatting() {
    return filled({}, [](int i) {
        return QStringLiteral("<div><b x=") + QString::number(i) + QStringLiteral("></div>t");
    }, {}, html::kMaxNesting - 2);
}

// End tags carrying attributes, which the parser reads and drops.
QString endTagAttributes() {
    return filled(QStringLiteral("<b>x</b"), attributeName, QStringLiteral(">"));
}

// As deep as the parser takes, then as much text as it takes there.
QString deepNesting() {
    const QString open = filled({}, [](int) { return QStringLiteral("<i>"); }, {}, html::kMaxNesting - 1);
    return open + QString(html::kMaxNestedText / (html::kMaxNesting - 1) - 1, QLatin1Char('t'));
}

QString deepBlocks() {
    return filled({}, [](int) { return QStringLiteral("<div><b></x>"); }, QStringLiteral("x"), html::kMaxNesting / 2 - 1);
}

QString manyElements() {
    return filled({}, [](int i) { return QStringLiteral("<b>") + QString::number(i % 10) + QStringLiteral("</b> "); });
}

QString manyLines() { return filled({}, [](int) { return QStringLiteral("<br>"); }); }

QString longText() {
    return filled(QStringLiteral("<p>"), [](int i) {
        return QStringLiteral("words &amp; more https://example.org/") + QString::number(i) +
               QStringLiteral(" @someone #tag ");
    });
}

QString plainBody() {
    return filled(
        {}, [](int i) { return QStringLiteral("plain words and https://example.org/") + QString::number(i) + QStringLiteral(" "); },
        {}, std::numeric_limits<int>::max(), true);
}

// With the desktop link rules a message row uses.
void build(benchmark::State& state, const QString& html, const QString& body = QStringLiteral("body")) {
    for (auto _ : state) {
        FormattedText text = FormattedText::fromMessage(body, html, FormattedTextStyle{}, LinkRules{true, false});
        benchmark::DoNotOptimize(text.length());
    }
    state.counters["bytes"] = static_cast<double>(html.toUtf8().size());
    // 1 when the formatted body is within the caps, 0 when the plain body shows.
    state.counters["formatted"] = parseWholeMessageHtml(html).has_value() ? 1 : 0;
}

void BM_OneElementAttributes(benchmark::State& s) { build(s, oneElementAttributes()); }
void BM_SpreadAttributes(benchmark::State& s) { build(s, spreadAttributes()); }
void BM_AlikeFormatting(benchmark::State& s) { build(s, alikeFormatting()); }
void BM_ReopenedFormatting(benchmark::State& s) { build(s, reopenedFormatting()); }
void BM_EndTagAttributes(benchmark::State& s) { build(s, endTagAttributes()); }
void BM_DeepNesting(benchmark::State& s) { build(s, deepNesting()); }
void BM_DeepBlocks(benchmark::State& s) { build(s, deepBlocks()); }
void BM_ManyElements(benchmark::State& s) { build(s, manyElements()); }
void BM_ManyLines(benchmark::State& s) { build(s, manyLines()); }
void BM_LongText(benchmark::State& s) { build(s, longText()); }

// Past the caps, the plain body (as long as the event allows) is shown.
void BM_PastCapsTags(benchmark::State& s) {
    build(s, filled({}, [](int i) { return QStringLiteral("<b>") + QString::number(i % 10) + QStringLiteral("</b> "); },
                    {}, std::numeric_limits<int>::max(), true),
          plainBody());
}
void BM_PastCapsNesting(benchmark::State& s) {
    build(s, filled({}, [](int) { return QStringLiteral("<i>"); }, {}, std::numeric_limits<int>::max(), true),
          plainBody());
}

void BM_PlainBody(benchmark::State& state) {
    const QString body = plainBody();
    for (auto _ : state) {
        FormattedText text = FormattedText::fromMessage(body, std::nullopt, FormattedTextStyle{}, LinkRules{true, false});
        benchmark::DoNotOptimize(text.length());
    }
}

BENCHMARK(BM_OneElementAttributes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpreadAttributes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlikeFormatting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReopenedFormatting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndTagAttributes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepNesting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyElements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PastCapsTags)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PastCapsNesting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBody)->Unit(benchmark::kMillisecond);

} // namespace
