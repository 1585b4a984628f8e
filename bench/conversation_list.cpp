// The open chat's message list at the desktop size (900 × 800): opening a
// chat of 2,000 stored messages to its first painted frame, one frame of
// scrolling a page of mixed rows, a new incoming message sliding in (the
// counter worst_frame_ms is the slowest of its frames), and the memory that
// 10,000 loaded messages take above the empty list (rss_mb, a counter).
// The rows of an incoming message alone: the list's rows built again for a
// chat of 2,000 messages (what the open chat does per message), and with
// the list taking them and painting one frame.
#include "support/list_screen.h"

#include "features/chat/chat_items.h"
#include "features/chat/message_list.h"
#include "widgets/animation_ticker.h"
#include "widgets/theme/theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <random>

namespace {

using namespace tolm;

ChatMessagePtr mixedMessage(int i, std::mt19937& random) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$m%1").arg(i);
    const bool mine = random() % 3 == 0;
    m->senderId = mine ? QStringLiteral("@me:vantor.chat") : QStringLiteral("@user%1:vantor.chat").arg(i % 5);
    m->senderName = mine ? QStringLiteral("Me") : QStringLiteral("User %1").arg(i % 5);
    m->isMine = mine;
    m->status = MessageStatus::read;
    m->time = QDateTime(QDate(2026, 1, 1), QTime(9, 0)).addSecs(qint64(i) * 97);
    const QString n = QString::number(i);
    switch (random() % 6) {
    case 0:
        m->replyTo = ReplyPreview{};
        m->replyTo->senderName = QStringLiteral("Ann");
        m->replyTo->text = QStringLiteral("the message this answers ") + n;
        m->text = QStringLiteral("A reply with a few more words in it ") + n;
        break;
    case 1:
        m->text = QStringLiteral("A longer message that wraps over two or three lines at this width, number ") + n +
                  QStringLiteral(", with some more words to make it wrap once more.");
        m->reactions = {Reaction{QStringLiteral("👍"), 2, mine, {}}};
        break;
    case 2:
        m->kind = MessageKind::image;
        m->attachment = Attachment{};
        m->attachment->width = 1600;
        m->attachment->height = 1200;
        break;
    case 3:
        m->kind = MessageKind::file;
        m->attachment = Attachment{};
        m->attachment->name = QStringLiteral("report-%1.pdf").arg(i);
        m->attachment->size = 120000 + i;
        break;
    default: m->text = QStringLiteral("Short one ") + n; break;
    }
    return m;
}

MessageList mixed(int count, int from = 0) {
    std::mt19937 random(7);
    MessageList out;
    for (int i = from + count - 1; i >= from; --i) out.push_back(mixedMessage(i, random));
    return out;
}

// The list with every picture a flat colour, there at once.
struct Screen : bench::ListScreen {
    Screen()
        : ListScreen([](MessageListView& view) {
              view.setPictures([](const QString&, QSize size) {
                  QImage image(size, QImage::Format_RGB32);
                  image.fill(Qt::darkCyan);
                  return std::optional<QImage>(image);
              });
          }) {}
};

void BM_OpenChatToFirstFrame(benchmark::State& state) {
    const MessageList messages = mixed(2000);
    for (auto _ : state) {
        Screen screen;
        screen.list->setItems(buildChatItems(messages), screen.clock->now());
        screen.paint();
    }
}
BENCHMARK(BM_OpenChatToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_ScrollFrameOfMixedRows(benchmark::State& state) {
    Screen screen;
    screen.list->setItems(buildChatItems(mixed(2000)), screen.clock->now());
    screen.paint();
    double direction = -1;
    for (auto _ : state) {
        // A fling-sized step each frame; turn at either end.
        screen.list->scrollBy(direction * 120);
        if (screen.list->offset() <= 0 || screen.list->offset() > 60000) direction = -direction;
        screen.paint();
    }
}
BENCHMARK(BM_ScrollFrameOfMixedRows)->Unit(benchmark::kMillisecond);

void BM_IncomingMessageWithMotion(benchmark::State& state) {
    Screen screen;
    MessageList messages = mixed(2000);
    screen.list->setItems(buildChatItems(messages), screen.clock->now());
    screen.paint();
    std::mt19937 random(11);
    int next = 2000;
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        messages.insert(messages.begin(), mixedMessage(next++, random));
        screen.list->setItems(buildChatItems(messages), screen.clock->now());
        screen.paint();
        worst = std::max(worst, double(timer.nsecsElapsed()) / 1e6);
        // The slide's frames.
        for (int f = 0; f < 17; ++f) {
            timer.restart();
            screen.clock->frame();
            screen.paint();
            worst = std::max(worst, double(timer.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["worst_frame_ms"] = worst;
}
BENCHMARK(BM_IncomingMessageWithMotion)->Unit(benchmark::kMillisecond)->Iterations(30);

// Messages with their times in UTC, as the chat service makes them.
ChatMessagePtr served(ChatMessagePtr m) {
    auto copy = std::make_shared<ChatMessage>(*m);
    copy->time = copy->time.toUTC();
    return copy;
}

MessageList servedMixed(int count) {
    MessageList out = mixed(count);
    for (auto& m : out) m = served(m);
    return out;
}

void BM_IncomingMessageRows(benchmark::State& state) {
    MessageList messages = servedMixed(2000);
    std::mt19937 random(13);
    int next = 2000;
    for (auto _ : state) {
        messages.insert(messages.begin(), served(mixedMessage(next++, random)));
        benchmark::DoNotOptimize(buildChatItems(messages));
    }
}
BENCHMARK(BM_IncomingMessageRows)->Unit(benchmark::kMillisecond);

void BM_IncomingMessageToPaintedFrame(benchmark::State& state) {
    Screen screen;
    MessageList messages = servedMixed(2000);
    screen.list->setItems(buildChatItems(messages), screen.clock->now());
    screen.paint();
    std::mt19937 random(17);
    int next = 2000;
    for (auto _ : state) {
        messages.insert(messages.begin(), served(mixedMessage(next++, random)));
        screen.list->setItems(buildChatItems(messages), screen.clock->now());
        screen.paint();
    }
}
BENCHMARK(BM_IncomingMessageToPaintedFrame)->Unit(benchmark::kMillisecond);

double rssMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    return 0;
}

void BM_TenThousandLoadedMessages(benchmark::State& state) {
    double grew = 0;
    for (auto _ : state) {
        Screen screen;
        screen.paint();
        const double before = rssMb();
        screen.list->setItems(buildChatItems(mixed(10000)), screen.clock->now());
        screen.paint();
        // Scroll through it all, as a user reading the history would.
        for (int i = 0; i < 40; ++i) {
            screen.list->scrollBy(-2000);
            screen.paint();
        }
        grew = rssMb() - before;
    }
    state.counters["rss_mb"] = grew;
}
BENCHMARK(BM_TenThousandLoadedMessages)->Unit(benchmark::kMillisecond)->Iterations(1);

// (After the memory figure above, which these lists would inflate.)
// A new message at the newest end of an open chat of state.range(0)
// messages, from the list to the painted change (apply_ms the list's work,
// paint_ms the frame), with the slide's frames run untimed between
// messages: given the list with its changes (the rows around it built,
// measured and laid out), and given the rows whole (all built again, and
// their changes found by key).
void newMessageToPaintedChange(benchmark::State& state, bool withChanges) {
    const int count = int(state.range(0));
    Screen screen;
    MessageList messages = servedMixed(count);
    if (withChanges) screen.list->setMessages(messages, RowChanges::everything(messages.size()), screen.clock->now());
    else screen.list->setItems(buildChatItems(messages), screen.clock->now());
    screen.paint();
    std::mt19937 random(19);
    int next = count;
    RowChanges arrived;
    arrived.inserted = {0};
    QElapsedTimer timer;
    double applied = 0, painted = 0;
    for (auto _ : state) {
        messages.insert(messages.begin(), served(mixedMessage(next++, random)));
        timer.start();
        if (withChanges) screen.list->setMessages(messages, arrived, screen.clock->now());
        else screen.list->setItems(buildChatItems(messages), screen.clock->now());
        const double apply = double(timer.nsecsElapsed());
        screen.paint();
        const double total = double(timer.nsecsElapsed());
        state.SetIterationTime(total / 1e9);
        applied += apply;
        painted += total - apply;
        for (int f = 0; f < 17; ++f) screen.clock->frame();
    }
    // The list's own work, and the frame's painting.
    state.counters["apply_ms"] = applied / double(state.iterations()) / 1e6;
    state.counters["paint_ms"] = painted / double(state.iterations()) / 1e6;
}

void BM_NewMessageWithChangesToPaintedChange(benchmark::State& state) { newMessageToPaintedChange(state, true); }
BENCHMARK(BM_NewMessageWithChangesToPaintedChange)
    ->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_NewMessageWholeToPaintedChange(benchmark::State& state) { newMessageToPaintedChange(state, false); }
BENCHMARK(BM_NewMessageWholeToPaintedChange)
    ->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
