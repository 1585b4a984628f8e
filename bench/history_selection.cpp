// Selecting messages by dragging across the desktop message list (900 × 800,
// a chat of 600 texts): one frame is one pointer move by a row, the chosen
// set recounted from the drag's start as the conversation screen does, the
// list told the chosen rows, and the view painted. The drag runs over 500
// messages from the newest upwards while the list scrolls under it;
// worst_frame_ms is the slowest frame of a whole drag.
#include "features/chat/chat_items.h"
#include "features/chat/history_selection.h"
#include "features/chat/message_list.h"
#include "features/conversation/history_selection_area.h"
#include "widgets/animation_ticker.h"
#include "widgets/theme/theme.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

namespace {

using namespace tolm;

class StillClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 3, 5), QTime(18, 0)); }
    std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds, std::function<void()>, bool) override {
        return std::make_unique<Idle>();
    }

private:
    struct Idle final : TimerHandle {
        void cancel() override {}
        bool isActive() const override { return false; }
    };
};

MessageList texts(int count) {
    MessageList out;
    for (int i = count; i >= 1; --i) {
        auto m = std::make_shared<ChatMessage>();
        m->id = QStringLiteral("$m%1").arg(i);
        m->senderId = QStringLiteral("@ann:vantor.chat");
        m->senderName = QStringLiteral("Ann");
        m->status = MessageStatus::read;
        m->time = QDateTime(QDate(2026, 1, 1), QTime(9, 0)).addSecs(qint64(i) * 61);
        m->text = i % 3 == 0 ? QStringLiteral("A longer message that wraps over two lines at this width, number %1, "
                                              "with a few more words.")
                                   .arg(i)
                             : QStringLiteral("Message %1").arg(i);
        out.push_back(m);
    }
    return out;
}

struct DragScreen {
    std::shared_ptr<StillClock> clock = std::make_shared<StillClock>();
    std::shared_ptr<AnimationTicker> ticker = std::make_shared<AnimationTicker>(clock);
    ThemeScope scope{Theme::light(true)};
    MessageListView* list = new MessageListView(&scope);
    HistorySelection selection;
    std::unique_ptr<HistorySelectionArea> area;
    std::set<QString> chosen;
    std::optional<std::set<QString>> base;
    std::size_t chosenAtEnd = 0;
    QImage frame{900, 800, QImage::Format_ARGB32_Premultiplied};

    DragScreen() {
        scope.resize(900, 800);
        list->resize(900, 800);
        list->setClock(clock);
        list->setTicker(ticker);
        list->setMotionAllowed(false);
        list->setWindowSize(QSizeF(1200, 800));
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
        list->setItems(buildChatItems(texts(600)), clock->now());
        HistorySelectionArea::Hooks hooks;
        hooks.selectedIds = [this] { return chosen; };
        hooks.onDragSelect = [this](std::optional<std::vector<ChatMessagePtr>> messages, bool select) {
            if (!messages) {
                base.reset();
                return;
            }
            if (!base) base = chosen;
            chosen = *base;
            for (const auto& m : *messages) {
                if (!select) chosen.erase(m->id);
                else if (chosen.size() < 100) chosen.insert(m->id);
            }
            list->setSelected(chosen.empty() ? std::nullopt : std::optional(chosen));
        };
        area = std::make_unique<HistorySelectionArea>(*list, selection, clock, std::move(hooks));
        paint();
    }
    void paint() {
        QPainter p(&frame);
        list->viewport()->render(&p);
    }
    // Drags from the newest row up over 500 rows; answers the slowest frame in ms.
    double drag() {
        chosen.clear();
        list->setSelected(std::nullopt);
        list->scrollToBottom();
        paint();
        const auto start = list->rowRect(QStringLiteral("$m600"));
        const double x = 880;  // right of every incoming bubble: a margin drag
        area->press({x, start ? start->center().y() : 700});
        double worst = 0;
        for (int n = 599; n > 100; --n) {
            QElapsedTimer timer;
            timer.start();
            // Keep the row under the pointer in view, as the auto-scroll would.
            const QString id = QStringLiteral("$m%1").arg(n);
            auto row = list->rowRect(id);
            if (row && row->top() < 40) {
                list->scrollBy(-row->height() - 40);
                row = list->rowRect(id);
            }
            area->move({x, row ? row->center().y() : 400});
            paint();
            worst = std::max(worst, double(timer.nsecsElapsed()) / 1e6);
        }
        chosenAtEnd = chosen.size();
        area->release({x, 400});
        return worst;
    }
};

void BM_DragSelectFiveHundredMessages(benchmark::State& state) {
    DragScreen screen;
    double worst = 0;
    for (auto _ : state) worst = std::max(worst, screen.drag());
    state.counters["worst_frame_ms"] = worst;
    state.counters["frames"] = 499;
    state.counters["chosen"] = double(screen.chosenAtEnd);  // a hundred at most
}
BENCHMARK(BM_DragSelectFiveHundredMessages)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
