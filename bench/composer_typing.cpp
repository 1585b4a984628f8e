// Typing into a 4,000-character formatted draft: each key stroke moves the
// style ranges through the edit, makes the draft of the field and its stored
// form (what keeping the draft costs on the UI thread), and inserts the
// character into the composer bar's field and repaints it.
#include "features/input/composer_bar.h"

#include "content/text_styles.h"
#include "data/chat_service.h"
#include "data/draft_codec.h"
#include "data/draft_fields.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>

namespace {

using namespace tolm;

constexpr int kDraftLength = 4000;

QString longText() {
    QString text;
    while (text.size() < kDraftLength) text += QStringLiteral("Some words with @anna and https://example.com/page here. ");
    return text.left(kDraftLength);
}

StyleRanges longStyles() {
    StyleRanges ranges;
    const StyleKind kinds[] = {StyleKind::bold, StyleKind::italic, StyleKind::mono, StyleKind::strike};
    for (int start = 0, i = 0; start + 20 < kDraftLength; start += 37, ++i)
        ranges.push_back({kinds[i % 4], start, start + 20, std::nullopt});
    return tidyStyles(ranges, kDraftLength);
}

void BM_KeyStrokeRestyleAndKeep(benchmark::State& state) {
    QString text = longText();
    StyleRanges styles = longStyles();
    const std::vector<Mention> remembered{{QStringLiteral("@anna"), QStringLiteral("@anna:example.org")}};
    int caret = kDraftLength / 2;
    for (auto _ : state) {
        QString next = text;
        next.insert(caret, QLatin1Char('x'));
        styles = stylesAfterEdit(styles, text, next, caret + 1);
        text = std::move(next);
        ++caret;
        const ChatDraft draft = draftOfField({}, remembered, std::nullopt, styles, text, QDateTime::currentDateTime());
        benchmark::DoNotOptimize(draftContent(draft).dump());
        if (text.size() > kDraftLength + 500) {
            text = longText();
            styles = longStyles();
            caret = kDraftLength / 2;
        }
    }
}
BENCHMARK(BM_KeyStrokeRestyleAndKeep)->Unit(benchmark::kMicrosecond);

void BM_KeyStrokeIntoTheField(benchmark::State& state) {
    ChatService service;
    ComposerBar bar(service, nullptr, QStringLiteral("!bench:example.org"));
    bar.resize(800, 120);
    bar.setText(longText());
    auto* field = bar.findChild<QPlainTextEdit*>(QStringLiteral("message-field"));
    QImage target(bar.size(), QImage::Format_ARGB32_Premultiplied);
    int strokes = 0;
    for (auto _ : state) {
        if (++strokes % 500 == 0) {
            state.PauseTiming();
            bar.setText(longText());
            state.ResumeTiming();
        }
        field->textCursor().insertText(QStringLiteral("x"));
        QPainter painter(&target);
        bar.render(&painter);
    }
}
BENCHMARK(BM_KeyStrokeIntoTheField)->Unit(benchmark::kMicrosecond);

} // namespace
