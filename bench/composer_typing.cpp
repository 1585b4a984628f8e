// Typing into a 4,000-character formatted draft: each key stroke moves the
// style ranges through the edit; inserting the character into the composer
// bar's field and repainting it; keeping the draft (the draft of the field
// and its stored form, made 700 ms after the last stroke); and saving it
// through the drafts controller into the preference file, all on the
// calling (UI) thread.
#include "features/input/composer_bar.h"

#include "content/link_preview.h"
#include "content/text_styles.h"
#include "data/chat_service_core.h"
#include "support/borrowed_service.h"
#include "support/not_built.h"
#include "data/draft_codec.h"
#include "data/draft_fields.h"
#include "data/drafts_controller.h"
#include "data/preference_stores.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QTextEdit>
#include <QTemporaryDir>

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

void BM_KeyStrokeRestyle(benchmark::State& state) {
    QString text = longText();
    StyleRanges styles = longStyles();
    int caret = kDraftLength / 2;
    for (auto _ : state) {
        QString next = text;
        next.insert(caret, QLatin1Char('x'));
        styles = stylesAfterEdit(styles, text, next, caret + 1);
        text = std::move(next);
        ++caret;
        benchmark::DoNotOptimize(styles.data());
        if (text.size() > kDraftLength + 500) {
            text = longText();
            styles = longStyles();
            caret = kDraftLength / 2;
        }
    }
}
BENCHMARK(BM_KeyStrokeRestyle)->Unit(benchmark::kMicrosecond);

void BM_DraftOfFieldAndStoredForm(benchmark::State& state) {
    const QString text = longText();
    const StyleRanges styles = longStyles();
    const std::vector<Mention> remembered{{QStringLiteral("@anna"), QStringLiteral("@anna:example.org")}};
    for (auto _ : state) {
        const ChatDraft draft = draftOfField({}, remembered, std::nullopt, styles, text, QDateTime::currentDateTime());
        benchmark::DoNotOptimize(draftContent(draft).dump());
    }
}
BENCHMARK(BM_DraftOfFieldAndStoredForm)->Unit(benchmark::kMicrosecond);

// 200 chats with a kept draft each; every save rewrites the whole document.
void BM_DraftSaveIntoThePreferenceFile(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = SharedPrefsDraftStore::openNow(preferencesIn(dir.path()));
    DraftsController drafts(*store);
    drafts.start(QStringLiteral("@me:example.org"));
    const QString text = longText().left(200);
    for (int i = 0; i < 200; ++i)
        drafts.save(QStringLiteral("!room%1:example.org").arg(i), ChatDraft(text + QString::number(i)), true);
    int n = 0;
    for (auto _ : state) {
        drafts.save(QStringLiteral("!room0:example.org"), ChatDraft(text + QString::number(++n), std::nullopt,
                                                                     QDateTime::currentDateTime()), false);
    }
}
BENCHMARK(BM_DraftSaveIntoThePreferenceFile)->Unit(benchmark::kMicrosecond);

// The link follower's look for the text's first address, made on every
// stroke: the address near the start, and the worst case of words only
// with the address at the very end.
void BM_FirstAddressOfTheDraft(benchmark::State& state) {
    QString text = longText();
    if (state.range(0) == 1) {
        text.replace(QStringLiteral("https://example.com/page"), QStringLiteral("a page of the site"));
        text = text.left(kDraftLength - 20) + QStringLiteral(" https://example.com");
    }
    for (auto _ : state) benchmark::DoNotOptimize(firstLinkOf(text));
}
BENCHMARK(BM_FirstAddressOfTheDraft)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_KeyStrokeIntoTheField(benchmark::State& state) {
    NotBuiltChatService service;
    ComposerBar bar(composerGroupsOf(test::borrowed(service)), {}, nullptr, QStringLiteral("!bench:example.org"));
    // 1: an own-network chat, whose bar looks for the text's first address on every stroke.
    bar.setLinkFollowing({state.range(0) != 0, false});
    bar.resize(800, 120);
    bar.setStyled(longText(), longStyles());
    auto* field = bar.findChild<QTextEdit*>(QStringLiteral("message-field"));
    QImage target(bar.size(), QImage::Format_ARGB32_Premultiplied);
    int strokes = 0;
    for (auto _ : state) {
        if (++strokes % 500 == 0) {
            state.PauseTiming();
            bar.setStyled(longText(), longStyles());
            state.ResumeTiming();
        }
        field->textCursor().insertText(QStringLiteral("x"));
        QPainter painter(&target);
        bar.render(&painter);
    }
}
BENCHMARK(BM_KeyStrokeIntoTheField)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
