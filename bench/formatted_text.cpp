// The formatted text view's layout and paint on 1,000 mixed messages
// (styles, links, mentions, custom emoji, spoilers, quotes) at the desktop
// text width: laying out a message that arrives, laying out again at a new
// width, and painting from the cached layout.
#include "widgets/formatted_text.h"

#include "content/message_copy.h"
#include "content/message_html.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <random>
#include <vector>

namespace {

using namespace tolm;

constexpr qreal kDesktopTextWidth = 480;
constexpr int kMessages = 1000;

// An image tag rather than a character. Picks 2, 3 and 7 below put it into their bodies, so those
// messages mix pictures into the line of text.
QString emoji() { return QStringLiteral("<img data-mx-emoticon src=\"mxc://example.org/emo\" alt=\":smile:\">"); }

// One in four plain, the rest formatted bodies of different kinds.
std::vector<std::vector<TextBlock>> mixedMessages() {
    // The seed is fixed and the standard specifies this generator's sequence, so each run measures
    // the same messages. Taking the raw output modulo 8 keeps that true across standard libraries,
    // which a distribution object would not.
    std::mt19937 random(11);
    std::vector<std::vector<TextBlock>> out;
    out.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        const int pick = static_cast<int>(random() % 8);
        const QString n = QString::number(i);
        QString body = QStringLiteral("Hello @alice, have a look at https://example.com/item/") + n +
                       QStringLiteral(" before the meeting #planning");
        // Stays unset for picks 0, 1 and 6, so those messages go in with the plain body alone. The
        // other picks hand over both the body and a formatted version.
        std::optional<QString> html;
        switch (pick) {
        case 0: case 1: break;
        case 2:
            html = QStringLiteral("<b>Release ") + n +
                   QStringLiteral("</b> is <i>out</i>: see <a href=\"https://example.com/notes\">the notes</a> and "
                                  "<code>make install</code> ") + emoji() + emoji();
            break;
        case 3:
            html = QStringLiteral("<blockquote>Could you send the figures for the third quarter by Friday?</blockquote>"
                                  "Sure, they are in the shared folder ") + emoji();
            break;
        case 4:
            html = QStringLiteral("The winner is <span data-mx-spoiler>team number ") + n +
                   QStringLiteral("</span>, congratulations! <s>old plan</s> <u>new plan</u>");
            break;
        case 5:
            // Two paragraphs, a matrix.to user link and a preformatted block with an escaped
            // character and a line break of its own, so one message gives several kinds of block.
            html = QStringLiteral("<p>Line one with <b>bold</b> and <i>italic</i></p><p>Line two with a "
                                  "<a href=\"https://matrix.to/#/@bob:example.org\">Bob</a> mention</p>"
                                  "<pre><code>for (int i = 0; i &lt; n; ++i)\n    sum += i;</code></pre>");
            break;
        case 6:
            body = QStringLiteral("A longer message that wraps over several lines at the desktop width, because people "
                                  "sometimes write whole paragraphs in a chat: it goes on about the weather, the "
                                  "trip next week, the tickets, and whether anyone remembered to book the hotel ") + n;
            break;
        default:
            html = emoji() + QStringLiteral(" ") + emoji() + QStringLiteral(" <span data-mx-spoiler>hidden ") +
                   emoji() + QStringLiteral("</span> <blockquote>quoted <b>bold</b></blockquote>");
            break;
        }
        // Parsing ends here: the benchmarks start from finished blocks, so its cost is in none of
        // the timings.
        out.push_back(textBlocks(messageRuns(body, html, LinkRules{true, true})));
    }
    return out;
}

// Built on the first call and shared by all the benchmarks. Call it before the timed loop, as each
// of them does, or the first one to run would count the building too.
const std::vector<std::vector<TextBlock>>& messages() {
    static const auto all = mixedMessages();
    return all;
}

void BM_LayoutArrivingMessages(benchmark::State& state) {
    const auto& all = messages();
    for (auto _ : state) {
        for (const auto& blocks : all) {
            // A new object on each pass, so no layout from an earlier pass can be reused.
            // Construction and destruction are counted along with the layout.
            FormattedText text(blocks, FormattedTextStyle{}, LinkRules{true, true});
            benchmark::DoNotOptimize(text.layout(kDesktopTextWidth));
        }
    }
    // The rate is messages per second, and inverting it gives seconds per message. For example, 10
    // passes make 10,000 messages; in 0.05 s that is 200,000 a second, shown as 5 microseconds
    // each.
    state.counters["per_message"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kMessages),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_LayoutArrivingMessages)->Unit(benchmark::kMillisecond);

void BM_RelayoutAtNewWidth(benchmark::State& state) {
    std::vector<FormattedText> texts;
    for (const auto& blocks : messages()) texts.emplace_back(blocks, FormattedTextStyle{}, LinkRules{true, true});
    // Lays everything out once off the clock, so the loop measures only changes from an existing
    // layout.
    for (auto& t : texts) t.layout(kDesktopTextWidth);
    qreal width = kDesktopTextWidth;
    for (auto _ : state) {
        // Goes 480, 440, 480 and so on, so each pass asks for a width other than the last one and
        // a layout kept for that width cannot answer. The exact comparison holds because both
        // widths come from the same constant.
        width = width == kDesktopTextWidth ? kDesktopTextWidth - 40 : kDesktopTextWidth;
        for (auto& t : texts) benchmark::DoNotOptimize(t.layout(width));
    }
    state.counters["per_message"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kMessages),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_RelayoutAtNewWidth)->Unit(benchmark::kMillisecond);

void paintAll(benchmark::State& state, bool revealed) {
    std::vector<FormattedText> texts;
    for (const auto& blocks : messages()) texts.emplace_back(blocks, FormattedTextStyle{}, LinkRules{true, true});
    // Has to come before the loop: painting is given no width, and the stacking below reads each
    // text's height.
    for (auto& t : texts) t.layout(kDesktopTextWidth);
    // Wide enough for the 480 of text drawn from x = 10. Declared before the painter, so it is
    // destroyed after it, as an image being painted on must be.
    QImage canvas(520, 900, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::TextAntialiasing);
    FormattedTextPaint paint;
    paint.revealed = revealed;
    for (auto _ : state) {
        // Messages stacked down a screen, as the list paints the rows in view.
        qreal y = 0;
        for (const auto& t : texts) {
            // Tested before painting, so a message may start as low as 800 and run towards the
            // bottom edge at 900. One of height 60 painted at 790 leaves y at 858, and the next
            // starts again at 0.
            if (y > 800) y = 0;
            t.paint(painter, QPointF(10, y), paint);
            y += t.size().height() + 8;
        }
    }
    state.counters["per_message"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kMessages),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

void BM_PaintFromCache(benchmark::State& state) { paintAll(state, true); }
BENCHMARK(BM_PaintFromCache)->Unit(benchmark::kMillisecond);

void BM_PaintFromCacheSpoilersCovered(benchmark::State& state) { paintAll(state, false); }
BENCHMARK(BM_PaintFromCacheSpoilersCovered)->Unit(benchmark::kMillisecond);

} // namespace
