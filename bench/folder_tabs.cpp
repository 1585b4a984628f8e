// The chat list's tab contents: 5,000 chats over the four networks in
// folders of every shape (kinds, exclusions, listed chats, folder pins),
// recomputed for every tab after one chat gets a new message and moves to
// the top of the feed, as happens on each sync that brings one.
#include "data/folder_rules.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace tolm {
namespace {

constexpr int kChats = 5000;
const ServiceAccountIds kIds = ServiceAccountIds::forDomain(QStringLiteral("example.org"));

ChatSummaryPtr row(int i, qint64 minute) {
    ChatSummary s;
    s.id = QStringLiteral("!room%1:example.org").arg(i);
    s.title = QStringLiteral("Chat %1").arg(i);
    s.isDirect = i % 3 != 0;
    s.network = static_cast<ChatNetwork>(i % 4);
    if (s.network != ChatNetwork::vantor) s.receiver = QStringLiteral("acc%1").arg(i % 8 < 4 ? 1 : 2);
    s.unreadCount = i % 5 == 0 ? 3 : 0;
    s.isMuted = i % 11 == 0;
    s.isArchived = i % 17 == 0;
    s.isPinned = i < 40;
    if (s.isPinned) s.pinOrder = 0.01 * (i + 1);
    s.lastActivity = QDateTime::fromMSecsSinceEpoch(minute * 60000, Qt::UTC);
    return std::make_shared<const ChatSummary>(s);
}

// The feed as the service orders it: pinned first, then newest first.
std::vector<ChatSummaryPtr> feed() {
    std::vector<ChatSummaryPtr> out;
    for (int i = 0; i < kChats; ++i) out.push_back(row(i, i < 40 ? 1000 + i : kChats * 2 - i));
    return out;
}

ChatFolders folders(int count) {
    ChatFolders set = withPresets(std::nullopt, PresetInputs{{true, {}}, {true, {}}, {true, {}}});
    for (int i = 0; set.folders.size() < static_cast<std::size_t>(count); ++i) {
        ChatFolder f;
        f.id = QStringLiteral("f%1").arg(i);
        f.include = {static_cast<FolderChatType>(i % 8)};
        if (i % 2) f.exclude = {FolderExclusion::archived, FolderExclusion::muted};
        for (int c = 0; c < 150; ++c) f.chats.push_back(QStringLiteral("!room%1:example.org").arg((c * 31 + i) % kChats));
        for (int c = 0; c < 20; ++c) f.pinned.push_back(f.chats[static_cast<std::size_t>(c)]);
        for (int c = 0; c < 50; ++c) f.excludedChats.push_back(QStringLiteral("!room%1:example.org").arg((c * 7 + i) % kChats));
        set.folders.push_back(f);
    }
    return set;
}

// One chat gets a message: a new row, moved to the top of the unpinned chats.
std::shared_ptr<const std::vector<ChatSummaryPtr>> afterMessage(const std::vector<ChatSummaryPtr>& chats, int moving, qint64 minute) {
    auto next = std::make_shared<std::vector<ChatSummaryPtr>>(chats);
    const auto at = next->begin() + moving;
    const int id = (*at)->title.mid(5).toInt();
    next->erase(at);
    next->insert(next->begin() + 40, row(id, minute));
    return next;
}

// Every tab worked out whole.
void allTabsWhole(benchmark::State& state) {
    const ChatFolders set = folders(static_cast<int>(state.range(0)));
    const ChatKindOf kind = kindsFor(kIds);
    std::shared_ptr<const std::vector<ChatSummaryPtr>> chats = std::make_shared<std::vector<ChatSummaryPtr>>(feed());
    qint64 minute = kChats * 3;
    int moving = 2500;
    for (auto _ : state) {
        state.PauseTiming();
        chats = afterMessage(*chats, moving, ++minute);
        moving = 41 + (moving * 7) % (kChats - 50);
        state.ResumeTiming();
        AllTabs tabs = allTabs(*chats, set, kind);
        benchmark::DoNotOptimize(tabs);
    }
    state.SetLabel(std::to_string(state.range(0)) + " tabs, " + std::to_string(kChats) + " chats");
}
BENCHMARK(allTabsWhole)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);

// The tabs kept up to date: only the changed chat is taken out and put back.
void tabsAfterOneMessage(benchmark::State& state) {
    const ChatFolders set = folders(static_cast<int>(state.range(0)));
    TabContents tabs(kindsFor(kIds));
    std::shared_ptr<const std::vector<ChatSummaryPtr>> chats = std::make_shared<std::vector<ChatSummaryPtr>>(feed());
    tabs.update(chats, set);
    qint64 minute = kChats * 3;
    int moving = 2500;
    for (auto _ : state) {
        state.PauseTiming();
        chats = afterMessage(*chats, moving, ++minute);
        moving = 41 + (moving * 7) % (kChats - 50);
        state.ResumeTiming();
        benchmark::DoNotOptimize(tabs.update(chats, set));
    }
    state.counters["whole passes"] = tabs.wholePasses();
    state.SetLabel(std::to_string(state.range(0)) + " tabs, " + std::to_string(kChats) + " chats");
}
BENCHMARK(tabsAfterOneMessage)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tolm
