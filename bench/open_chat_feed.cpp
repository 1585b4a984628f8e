// A new message in an open chat, from the sync that brings it to the
// painted change, over chats of 100, 1,000 and 10,000 messages: the sync
// applied, the chat's list built with what it changed, handed through the
// list feed to the message list, which builds, measures and lays out the
// touched rows and paints one frame (900 × 800). Counters split the time:
// sync_ms, list_ms (the list build) and view_ms (the view and the frame).

#include "support/offline_service.h"

#include "base/row_changes.h"
#include "data/matrix/core.h"
#include "data/matrix/matrix_chat_service.h"
#include "data/matrix/message_mapping.h"
#include "data/matrix/timeline.h"
#include "features/chat/message_list.h"
#include "matrix_client/client.h"
#include "matrix_client/timeline.h"
#include "widgets/theme/theme.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace tolm;
using nlohmann::json;

namespace {

struct Chat : bench::OfflineRoom {
    explicit Chat(int count) : OfflineRoom("!open:hs.test") {
        json state = json::array();
        for (int u = 0; u < 25; ++u) {
            const std::string user = userOf(u);
            state.push_back({{"type", "m.room.member"}, {"state_key", user}, {"sender", user},
                             {"event_id", "$m" + user}, {"origin_server_ts", 1},
                             {"content", {{"membership", "join"}, {"displayname", "Name " + user}}}});
        }
        json events = json::array();
        qint64 ts = 1'700'000'000'000;
        for (int i = 0; i < count; ++i)
            events.push_back(event("$e" + std::to_string(i), userOf(i / 3), ts += 40'000,
                                   {{"msgtype", "m.text"}, {"body", "message number " + std::to_string(i)}}));
        nextTs = ts + 1;
        open(events, state);
    }
};

void BM_NewMessageFromSyncToPaintedChange(benchmark::State& state) {
    const int count = int(state.range(0));
    Chat chat(count);
    matrix_service::QuotedEvents quoted;
    matrix_service::KeptMessages kept;
    MessageListFeed feed(messageKey);

    ThemeScope scope{Theme::light(true)};
    auto* list = new MessageListView(&scope);
    scope.resize(900, 800);
    list->resize(900, 800);
    list->setWindowSize(QSizeF(1200, 800));
    list->setMotionAllowed(false);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    QImage frame(900, 800, QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
        QPainter p(&frame);
        list->viewport()->render(&p);
    };
    auto watch = feed.listenChanges([&](const MessageList& rows, const RowChanges& changes) {
        list->setMessages(rows, changes, QDateTime::currentDateTime());
    });
    feed.emit(chat.part().messages(chat.timeline, quoted, kept));
    paint();
    if (list->shown().size() < std::size_t(count)) state.SkipWithError("the list is short");

    double sync = 0, build = 0, view = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        chat.addMessage();
        const double afterSync = double(timer.nsecsElapsed());
        const MessageList rows = chat.part().messages(chat.timeline, quoted, kept);
        const double afterBuild = double(timer.nsecsElapsed());
        if (kept.changes()) feed.emit(rows, *kept.changes());
        else feed.emit(rows);
        paint();
        const double total = double(timer.nsecsElapsed());
        state.SetIterationTime(total / 1e9);
        sync += afterSync;
        build += afterBuild - afterSync;
        view += total - afterBuild;
    }
    const double n = double(state.iterations()) * 1e6;
    state.counters["sync_ms"] = sync / n;
    state.counters["list_ms"] = build / n;
    state.counters["view_ms"] = view / n;
}
BENCHMARK(BM_NewMessageFromSyncToPaintedChange)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

} // namespace
