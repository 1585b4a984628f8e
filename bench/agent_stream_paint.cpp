// A streamed agent answer on the chat screen at the desktop size: 20,000
// characters of Markdown in 2,000 chunks, one chunk every 5 ms of app time
// (a ten-second answer). Counters: ui_ms is the UI thread's CPU time for the
// whole answer (events applied, layouts, paints), paints the viewport's
// paints, layouts the frames that laid rows out, and display_frames how many
// frames of 16 ms the answer lasted (paints should stay at or below it).
#include "features/agent/agent_chat_screen.h"
#include "features/agent/agent_messages_view.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"
#include "data/providers.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>

#include <ctime>
#include <map>
#include <memory>

namespace {

using namespace tolm;

// Time that moves only when told, firing due timers in order.
class BenchAgentClock final : public Clock {
public:
    QDateTime now() const override { return now_; }
    // Ids count up from 1 and are not reused, so a handle can't reach a later timer by mistake.
    // The due time is taken from this clock's own time, and the timer lives as long as the
    // returned handle: dropping the handle cancels it.
    std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds delay, std::function<void()> fire,
                                            bool repeating) override {
        const std::uint64_t id = ++next_;
        timers_[id] = Entry{now_.addMSecs(delay.count()), delay, std::move(fire), repeating};
        return std::make_unique<Handle>(this, id);
    }
    // Steps from one due timer to the next instead of jumping, so a callback reads its own due
    // time from now(). With a repeating 16 ms timer and steps of 5 ms, the fourth step (to 20)
    // fires it at 16, sets it to 32 and then leaves the clock at 20.
    void advance(std::chrono::milliseconds by) {
        const QDateTime end = now_.addMSecs(by.count());
        for (;;) {
            auto due = timers_.end();
            // The search starts over after each firing, because a callback may start or cancel
            // timers. The strict comparison lets the lower id, the timer started first, win a tie.
            for (auto it = timers_.begin(); it != timers_.end(); ++it)
                if (it->second.at <= end && (due == timers_.end() || it->second.at < due->second.at)) due = it;
            if (due == timers_.end()) break;
            // Keeps time from running backwards when a timer's due time already lies behind now_.
            now_ = std::max(now_, due->second.at);
            const std::uint64_t id = due->first;
            // A copy, because the entry may be gone while the callback runs: a one-shot is erased
            // just below, and a repeating one may cancel itself.
            std::function<void()> fire = due->second.fire;
            // Rescheduled before the callback runs, and by at least 1 ms: a repeating timer with a
            // zero interval would stay due and this loop would not end.
            if (due->second.repeating) due->second.at = now_.addMSecs(std::max<qint64>(1, due->second.every.count()));
            else timers_.erase(due);
            fire();
            (void)id;
        }
        now_ = end;
    }

private:
    struct Entry {
        QDateTime at;
        std::chrono::milliseconds every;
        std::function<void()> fire;
        bool repeating = false;
    };
    // Points at the clock without owning it, so the clock has to outlive its handles.
    class Handle final : public TimerHandle {
    public:
        Handle(BenchAgentClock* clock, std::uint64_t id) : clock_(clock), id_(id) {}
        ~Handle() override { cancel(); }
        // Erasing an id that is no longer in the map does nothing, so cancelling twice or after a
        // one-shot has fired is harmless.
        void cancel() override { clock_->timers_.erase(id_); }
        bool isActive() const override { return clock_->timers_.count(id_) > 0; }

    private:
        BenchAgentClock* clock_;
        std::uint64_t id_;
    };
    // UTC: local time would ask the system time zone at every step.
    QDateTime now_ = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    std::uint64_t next_ = 0;
    std::map<std::uint64_t, Entry> timers_;
};

class BenchPaintCount final : public QObject {
public:
    int paints = 0;

protected:
    // Counts and returns false, so the paint event still reaches the widget it was meant for.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// CPU time of the calling thread alone: waiting and the work of other threads don't count. 1 s and
// 500,000,000 ns give 1500.
double benchThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Ten characters a chunk, Markdown that grows headings, lists, code and paragraphs.
QString benchChunk(int i) {
    static const QString pattern = QStringLiteral(
        "## Part {n}\n\nSome **bold** words and a [link](https://example.org) in a paragraph that goes on for a "
        "while.\n\n- one item\n- two items with `code`\n\n```\nlet x = {n};\nprint(x)\n```\n\nMore text follows here "
        "and keeps going for a line or two.\n\n");
    static QString stream;
    // Built on the first call and kept. It stops at 20,010 characters or more, so the last chunk,
    // i = 1999 reading from 19,990, is still a full ten characters.
    if (stream.isEmpty())
        for (int k = 0; stream.size() < 20000 + 10; ++k) stream += QString(pattern).replace(QStringLiteral("{n}"), QString::number(k));
    return stream.mid(i * 10, 10);
}

void BM_AgentStreamedAnswer(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto clock = std::make_shared<BenchAgentClock>();
        std::vector<Override> overrides;
        // The same clock goes in here and in uses.clock, so code that asks the provider and the
        // screen itself agree on the time.
        overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)));
        ProviderScope scope(std::move(overrides));
        auto* theme = new ThemeScope(Theme::light(true));
        scope.setChild(theme);
        scope.resize(900, 800);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        AgentEventStream::OnEvent onEvent;
        AgentEventStream::OnEnd onEnd;
        AgentChatScreen::Uses uses;
        uses.history = [](QString, std::optional<QString>) -> QCoro::Task<AgentHistory> { co_return AgentHistory{}; };
        uses.send = [&](QString, QString, AgentTurnOptions) {
            // Keeps the answer's callbacks instead of opening a connection, which lets the loop
            // below play the server.
            return AgentAnswer([&](AgentEventStream::OnEvent e, AgentEventStream::OnError, AgentEventStream::OnEnd d) {
                onEvent = std::move(e);
                onEnd = std::move(d);
                return Subscription();
            });
        };
        uses.queues = std::make_shared<AgentQueues>();
        uses.clock = clock;
        auto* screen = new AgentChatScreen(std::move(uses), QStringLiteral("c1"), QStringLiteral("Bench"), theme);
        scope.show();
        screen->show();
        QApplication::processEvents();
        screen->send(QStringLiteral("Write a long answer"));
        // Lets the send get as far as handing over onEvent and onEnd, which the loop calls without
        // checking them.
        QApplication::processEvents();
        AgentMessagesView* view = screen->messagesView();
        BenchPaintCount count;
        view->viewport()->installEventFilter(&count);
        // Taken after the setup, so the layouts of the first showing are subtracted from the
        // counter.
        const int layoutsBefore = view->layoutFrames();
        state.ResumeTiming();

        const double start = benchThreadMs();
        for (int i = 0; i < 2000; ++i) {
            onEvent(AgentToken{benchChunk(i)});
            clock->advance(std::chrono::milliseconds(5));
            QApplication::processEvents();
        }
        onEvent(AgentDone{QString()});
        onEnd();
        // One more frame's time after the end, so that work put off by up to 16 ms still runs
        // inside the measurement.
        clock->advance(std::chrono::milliseconds(16));
        QApplication::processEvents();
        const double ms = benchThreadMs() - start;

        state.PauseTiming();
        // Assigned and not summed, so the report shows the figures of the last iteration.
        state.counters["ui_ms"] = ms;
        state.counters["paints"] = count.paints;
        state.counters["layouts"] = view->layoutFrames() - layoutsBefore;
        // 10,000 ms / 16 is 625 in whole numbers, plus one for the frame begun: 626.
        state.counters["display_frames"] = 2000 * 5 / 16 + 1;
        state.counters["answer_chars"] = static_cast<double>(screen->messages().back().text.size());
        view->viewport()->removeEventFilter(&count);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AgentStreamedAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
