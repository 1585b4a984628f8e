// The search inside a chat: from the server's answer of a first page of 20
// found messages (a count of 400) to the search bar's counter and the
// result list painted, a 700 px high list at desktop width, as the open
// chat shows them. Reported per answer; under 300 ms is the goal.
#include "features/conversation/chat_search.h"
#include "features/conversation/chat_search_bars.h"
#include "base/clock.h"
#include "widgets/theme/theme.h"

#include "support/not_built.h"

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
    ChatSearchController controller(service, QStringLiteral("!chat"), true, clock);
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

} // namespace
} // namespace tolm
