// The painted chat list: 1,000 and 5,000 rows of mixed chats (bridged
// networks, unread counters, mentions, drafts, own ticks, pinned rows), in
// the desktop look at 380 x 800 and the phone look at 390 x 800.
// Timed: one frame of the viewport while scrolling (the scroll moves by a
// few rows each frame, so rows enter and leave the view and are measured
// anew), also with the list divided by network, and one chat's new summary: the row replaced and the frame painted.
#include "features/chat_list/chat_rows_view.h"

#include "widgets/theme/theme.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tolm;
using namespace tolm::chatlist;

namespace {

const QDateTime kNow(QDate(2026, 3, 11), QTime(15, 0));

ChatSummaryPtr benchChat(int i, int generation = 0) {
    ChatSummary s;
    s.id = QStringLiteral("!room%1:bench.test").arg(i);
    s.title = QStringLiteral("Chat number %1 with a longer title").arg(i);
    s.isDirect = i % 3 != 0;
    s.canSend = true;
    s.network = static_cast<ChatNetwork>(i % 4);
    s.lastActivity = kNow.addSecs(-60 * i);
    s.unreadCount = i % 5 == 0 ? i % 37 + generation : 0;
    s.mentionCount = i % 15 == 0 ? 1 : 0;
    s.isMuted = i % 7 == 0;
    LastMessage last;
    last.isMine = i % 2 == 0;
    last.senderName = QStringLiteral("Anna Petrova");
    last.text = QStringLiteral("The last message of chat %1, long enough to be cut at the end of the row").arg(i);
    last.status = i % 4 == 0 ? MessageStatus::read : MessageStatus::sent;
    s.lastMessage = last;
    if (i % 11 == 0) s.draft = ChatDraft{QStringLiteral("a draft"), std::nullopt, kNow.addSecs(-30)};
    return std::make_shared<const ChatSummary>(s);
}

std::vector<RowEntry> benchEntries(int count) {
    std::vector<RowEntry> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        RowEntry e;
        e.chat = benchChat(i);
        e.pinned = i < 5;
        out.push_back(std::move(e));
    }
    return out;
}

struct Rig {
    Rig(int count, bool desktop) : scope(Theme::light(desktop)) {
        view = new ChatRowsView(&scope);
        scope.resize(desktop ? 380 : 390, 800);
        view->resize(scope.size());
        view->setEntries(benchEntries(count));
        frame = QImage(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    void paint() {
        frame.fill(Qt::white);
        QPainter p(&frame);
        view->paintRows(p, QRect(QPoint(0, 0), frame.size()));
    }

    ThemeScope scope;
    ChatRowsView* view = nullptr;
    QImage frame;
};

void scrollFrame(benchmark::State& state, bool desktop) {
    Rig rig(static_cast<int>(state.range(0)), desktop);
    QScrollBar* bar = rig.view->verticalScrollBar();
    const int step = static_cast<int>(rig.view->rowHeight() * 3);
    int value = 0;
    for (auto _ : state) {
        value += step;
        if (value > bar->maximum()) value = 0;
        bar->setValue(value);
        rig.paint();
        benchmark::DoNotOptimize(rig.frame.constBits());
    }
}

void BM_ScrollFrameDesktop(benchmark::State& state) { scrollFrame(state, true); }

// The main list divided by network: the same chats in four sections, each
// under its header.
void BM_ScrollFrameDivided(benchmark::State& state) {
    Rig rig(0, true);
    std::vector<RowEntry> entries;
    std::vector<SectionHead> heads;
    const std::vector<RowEntry> all = benchEntries(static_cast<int>(state.range(0)));
    for (int network = 0; network < 4; ++network) {
        SectionHead head;
        head.id = QString::number(network);
        head.title = head.id;
        head.network = static_cast<ChatNetwork>(network);
        head.start = entries.size();
        heads.push_back(head);
        for (const RowEntry& e : all)
            if (static_cast<int>(e.chat->network) == network) entries.push_back(e);
    }
    rig.view->setSectioned(std::move(entries), std::move(heads));
    QScrollBar* bar = rig.view->verticalScrollBar();
    const int step = static_cast<int>(rig.view->rowHeight() * 3);
    int value = 0;
    for (auto _ : state) {
        value += step;
        if (value > bar->maximum()) value = 0;
        bar->setValue(value);
        rig.paint();
        benchmark::DoNotOptimize(rig.frame.constBits());
    }
}
void BM_ScrollFramePhone(benchmark::State& state) { scrollFrame(state, false); }

// A new message in a chat in view: its row replaced and the frame painted.
void BM_RowUpdate(benchmark::State& state) {
    Rig rig(static_cast<int>(state.range(0)), true);
    rig.paint();
    int generation = 0;
    for (auto _ : state) {
        ++generation;
        rig.view->updateChat(benchChat(5, generation));
        rig.paint();
        benchmark::DoNotOptimize(rig.frame.constBits());
    }
}

// A new list with one chat moved to the top (the others the same row
// objects), then the frame.
void BM_NewMessageReorders(benchmark::State& state) {
    Rig rig(static_cast<int>(state.range(0)), true);
    rig.paint();
    std::vector<RowEntry> entries = rig.view->entries();
    int generation = 0;
    for (auto _ : state) {
        ++generation;
        const std::size_t from = entries.size() / 2;
        RowEntry moved = entries[from];
        moved.chat = benchChat(static_cast<int>(from), generation);
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(from));
        entries.insert(entries.begin() + 5, moved);
        rig.view->setEntries(entries);
        rig.paint();
        benchmark::DoNotOptimize(rig.frame.constBits());
    }
}

} // namespace

BENCHMARK(BM_ScrollFrameDesktop)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollFrameDivided)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollFramePhone)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RowUpdate)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewMessageReorders)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
