// The chat list screen over 1,000 to 10,000 chats of the four networks and 30
// folders, fed by an in-memory chat service.
// Timed: switching between two tabs (the new tab's chats worked out, its
// rows set and its first frame painted), and one new message that moves a
// chat to the top of "All" (the feed's new list through the tab contents
// to the painted frame).
#include "support/not_built.h"
#include "data/providers.h"
#include "features/chat_list/chat_list_page.h"
#include "features/chat_list/chat_list_screen.h"

#include "widgets/theme/theme.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tolm;
using namespace tolm::chatlist;

namespace {

// The fixed "now" of the list: the first chats were active at or before it, and each message of
// the second benchmark arrives after it.
const QDateTime kStart(QDate(2026, 3, 11), QTime(15, 0));

// Remainders of i set the flags, so every run gets the same mix: chat 18 is a group, unread and
// muted on network 2, while chat 7 is a direct, read, unmuted chat on network 3.
ChatSummaryPtr benchChat(int i, int minutesAgo) {
    ChatSummary s;
    s.id = QStringLiteral("!chat%1:bench.test").arg(i);
    s.title = QStringLiteral("Chat %1").arg(i);
    s.isDirect = i % 3 != 0;
    s.canSend = true;
    s.network = static_cast<ChatNetwork>(i % 4);
    s.lastActivity = kStart.addSecs(-60 * minutesAgo);
    s.unreadCount = i % 6 == 0 ? 2 : 0;
    s.isMuted = i % 9 == 0;
    LastMessage last;
    last.text = QStringLiteral("Message number %1 of this chat").arg(i);
    last.senderName = QStringLiteral("Anna");
    s.lastMessage = last;
    return std::make_shared<const ChatSummary>(s);
}

class BenchChats final : public NotBuiltChatList {
public:
    // Rows are keyed by chat id, since a moved chat comes back as a new object with the same id.
    std::shared_ptr<ChatRowsFeed> feed = std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
    std::shared_ptr<ChatRowsFeed> watchChats() override { return feed; }
};

class BenchFolders final : public NotBuiltFolder {
public:
    FeedPtr<std::optional<ChatFolders>> stored = std::make_shared<Feed<std::optional<ChatFolders>>>(std::nullopt);
    FeedPtr<std::optional<ChatFolders>> watchFolders() override { return stored; }
};

class BenchService final : public NotBuiltChatService {
public:
    // The answers are plain pointers to the two members below, which are built before this body
    // runs, so the service has to outlive whatever uses them.
    BenchService() {
        Answers a;
        a.chatList = &chats;
        a.folders = &folders;
        answerWith(a);
    }
    BenchChats chats;
    BenchFolders folders;
};

struct Rig {
    explicit Rig(int count) : scope(Theme::light(true)) {
        std::vector<ChatSummaryPtr> list;
        // Chat i was last active i minutes before kStart, so the list is newest first without a
        // sort.
        for (int i = 0; i < count; ++i) list.push_back(benchChat(i, i));
        chats = list;
        ChatFolders set;
        for (int f = 0; f < 30; ++f) {
            ChatFolder folder;
            folder.id = QStringLiteral("f%1").arg(f);
            folder.name = QStringLiteral("Folder %1").arg(f);
            // Folder f starts at chat f and takes every (30 + f)th: "f3" holds chats 3, 36, 69 and
            // so on, 152 of 5,000. Folders overlap: chat 66 is in both "f2" and "f18".
            for (int i = f; i < count; i += 30 + f) folder.chats.push_back(list[static_cast<std::size_t>(i)]->id);
            if (folder.chats.size() > 200) folder.chats.resize(200);
            set.folders.push_back(folder);
        }
        // Folders and chats are emitted before the screen is built, which keeps this work in the
        // set-up and out of the timed loops.
        service->folders.stored->emit(set);
        service->chats.feed->emit(list);
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
        });
        ChatListOptions options;
        options.desktop = true;
        screen = new ChatListScreen(chatListUsesOf(*container), options, &scope);
        scope.resize(380, 800);
        screen->resize(380, 800);
        frame = QImage(380, 800, QImage::Format_ARGB32_Premultiplied);
    }
    void paint() {
        // The image is reused, so the fill clears the last frame's pixels before the rows are
        // drawn over it.
        frame.fill(Qt::white);
        QPainter p(&frame);
        screen->rows()->paintRows(p, QRect(0, 0, 380, 800));
    }

    std::shared_ptr<BenchService> service = std::make_shared<BenchService>();
    std::vector<ChatSummaryPtr> chats;
    ThemeScope scope;
    std::unique_ptr<ProviderContainer> container;
    ChatListScreen* screen = nullptr;
    QImage frame;
};

void BM_SwitchTabs(benchmark::State& state) {
    Rig rig(static_cast<int>(state.range(0)));
    bool folder = false;
    for (auto _ : state) {
        // Flipping first makes the tabs alternate "f3", "all", "f3", so the reported time is a
        // mean of both directions.
        folder = !folder;
        rig.screen->selectTab(folder ? QStringLiteral("f3") : QStringLiteral("all"));
        rig.paint();
        benchmark::DoNotOptimize(rig.frame.constBits());
    }
}

void BM_NewMessageMovesAChatToTheTop(benchmark::State& state) {
    Rig rig(static_cast<int>(state.range(0)));
    // The first paint happens here, so its one-time costs stay out of the loop.
    rig.paint();
    int minute = 0;
    for (auto _ : state) {
        // The chat in the middle gets the newest message.
        const std::size_t from = rig.chats.size() / 2;
        // Summaries are shared and const, so the change is made on a copy that then replaces the
        // old pointer.
        ChatSummary next = *rig.chats[from];
        // Every message is a minute newer than the one before (15:01, 15:02), so the moved chat
        // belongs at the top by time too.
        next.lastActivity = kStart.addSecs(60 * ++minute);
        next.unreadCount += 1;
        ChatSummaryPtr moved = std::make_shared<const ChatSummary>(next);
        rig.chats.erase(rig.chats.begin() + static_cast<std::ptrdiff_t>(from));
        // With 1,000 chats the first round moves chat 500; the chats above it shift down one, so
        // the next round finds chat 499 in the middle, then 498.
        rig.chats.insert(rig.chats.begin(), moved);
        rig.service->chats.feed->emit(rig.chats);
        rig.paint();
        benchmark::DoNotOptimize(rig.frame.constBits());
    }
}

} // namespace

BENCHMARK(BM_SwitchTabs)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewMessageMovesAChatToTheTop)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
