// The search inside a chat: from the server's answer of a first page of 20
// found messages (a count of 400) to the first page painted, under 300 ms
// the goal. Two views: the result list with the search bar's counter (a
// 700 px high list at desktop width), and the open chat of 500 messages
// whose list goes to the newest match and marks the found rows.
#include "features/conversation/chat_search.h"
#include "features/conversation/chat_search_bars.h"
#include "base/clock.h"
#include "data/providers.h"
#include "features/conversation/conversation_page.h"
#include "features/conversation/conversation_screen.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"

#include "support/not_built.h"
#include "support/searched_chat.h"

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace tolm {
namespace {

class PagedSearch final : public NotBuiltSearch {
public:
    FoundMessages page;
    QCoro::Task<FoundMessages> searchMessages(QString, QString, std::optional<QString>, std::optional<QString>) override {
        FoundMessages answer = page;
        co_return answer;
    }
};

class SearchService final : public NotBuiltChatService {
public:
    explicit SearchService(PagedSearch& search) {
        Answers a;
        a.search = &search;
        answerWith(a);
    }
};

void BM_FirstPagePainted(benchmark::State& state) {
    PagedSearch search;
    for (int i = 0; i < 20; ++i) {
        ChatMessage m;
        m.id = QStringLiteral("$found%1").arg(i);
        m.senderId = QStringLiteral("@member%1:vantor.chat").arg(i % 7);
        m.senderName = QStringLiteral("Member %1 of the reading club").arg(i % 7);
        m.text = QStringLiteral("A longer message about the quasar seen on the night of the %1th, with a few "
                                "words before and after the match so the snippet has to be cut")
                     .arg(i + 1);
        m.time = QDateTime(QDate(2026, 3, 1), QTime(10, 0)).addSecs(-3600 * i);
        search.page.messages.push_back(std::make_shared<const ChatMessage>(m));
    }
    search.page.count = 400;
    search.page.next = QStringLiteral("next");
    auto service = std::make_shared<SearchService>(search);
    // No typing pause runs: each search is submitted.
    auto clock = SystemClock::shared();
    ThemeScope scope(Theme::light(true));
    auto* column = new QVBoxLayout(&scope);
    column->setContentsMargins(0, 0, 0, 0);
    ChatSearchController controller(groupRef<SearchOps>(service, &ChatService::search), QStringLiteral("!chat"), true, clock);
    auto* list = new ChatSearchList(controller, &scope);
    auto* bar = new ChatSearchBar(controller, true, &scope);
    column->addWidget(list, 1);
    column->addWidget(bar);
    scope.resize(900, 746);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    controller.open();
    controller.toggleList();
    QImage frame(scope.size(), QImage::Format_ARGB32_Premultiplied);
    int round = 0;
    for (auto _ : state) {
        // A new query each time: the answer comes at once from the fake server.
        controller.submit(QStringLiteral("quasar %1").arg(round++ % 2));
        controller.toggleList();
        QPainter p(&frame);
        scope.render(&p);
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["found"] = double(controller.found().size());
}
BENCHMARK(BM_FirstPagePainted)->Unit(benchmark::kMillisecond);

// One chat of 500 messages whose search finds every 25th: a first page of
// 20 of a count of 400.
SearchedChatSetup searchedChat() {
    SearchedChatSetup setup{QStringLiteral("!chat"), QStringLiteral("Reading club"), 12, {}};
    for (int i = 0; i < 500; ++i) {
        ChatMessage m;
        m.id = QStringLiteral("$m%1").arg(i);
        m.senderId = QStringLiteral("@member%1:vantor.chat").arg(i % 7);
        m.senderName = QStringLiteral("Member %1").arg(i % 7);
        m.text = i % 25 ? QStringLiteral("An ordinary line of talk number %1").arg(i)
                        : QStringLiteral("The quasar again, sighting number %1").arg(i);
        m.time = QDateTime(QDate(2026, 3, 1), QTime(10, 0)).addSecs(-600 * i);
        setup.messages.push_back(std::make_shared<const ChatMessage>(m));
    }
    setup.pageSize = 20;
    setup.count = 400;
    setup.next = QStringLiteral("next");
    return setup;
}

void BM_FirstPageInTheChat(benchmark::State& state) {
    auto service = std::make_shared<SearchedChat>(searchedChat());
    ProviderScope scope({chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))});
    auto* theme = new ThemeScope(Theme::light(true));
    scope.setChild(theme);
    auto* column = new QVBoxLayout(theme);
    column->setContentsMargins(0, 0, 0, 0);
    auto* screen = new ConversationScreen(conversationUsesOf(scope.container()),
                                          QStringLiteral("!chat"), theme);
    column->addWidget(screen);
    scope.resize(900, 800);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    QCoreApplication::processEvents();
    screen->openSearch();
    QImage frame(scope.size(), QImage::Format_ARGB32_Premultiplied);
    int round = 0;
    for (auto _ : state) {
        // Alternate two queries, so every answer is a new first page.
        screen->searchController().submit(round++ % 2 ? QStringLiteral("quasar") : QStringLiteral("sighting"));
        QPainter p(&frame);
        scope.render(&p);
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["found"] = double(screen->searchController().found().size());
}
BENCHMARK(BM_FirstPageInTheChat)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tolm
