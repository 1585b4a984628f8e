#pragma once
// The open chat's message list as the list benchmarks paint it: 900 × 800
// in a desktop window of 1200 × 800, shown offscreen in the light theme,
// on a clock that moves one frame at a time.

#include "base/clock.h"
#include "features/chat/message_list.h"
#include "widgets/animation_ticker.h"
#include "widgets/theme/theme.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>
#include <vector>

namespace tolm::bench {

class StepClock final : public Clock {
public:
    QDateTime now() const override { return now_; }
    std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds, std::function<void()> fire, bool) override {
        auto state = std::make_shared<State>();
        state->fire = std::move(fire);
        timers_.push_back(state);
        return std::make_unique<Handle>(state);
    }
    // One frame: time moves and every live timer (the ticker's) fires once.
    void frame() {
        now_ = now_.addMSecs(16);
        std::erase_if(timers_, [](const std::weak_ptr<State>& w) { return w.expired(); });
        const auto timers = timers_;
        for (const auto& weak : timers)
            if (auto state = weak.lock(); state && state->active) state->fire();
    }

private:
    struct State {
        std::function<void()> fire;
        bool active = true;
    };
    struct Handle final : TimerHandle {
        explicit Handle(std::shared_ptr<State> s) : state(std::move(s)) {}
        ~Handle() override { state->active = false; }
        std::shared_ptr<State> state;
        void cancel() override { state->active = false; }
        bool isActive() const override { return state->active; }
    };
    QDateTime now_ = QDateTime(QDate(2026, 3, 5), QTime(18, 0));
    std::vector<std::weak_ptr<State>> timers_;
};

struct ListScreen {
    std::shared_ptr<StepClock> clock = std::make_shared<StepClock>();
    std::shared_ptr<AnimationTicker> ticker = std::make_shared<AnimationTicker>(clock);
    ThemeScope scope{Theme::light(true)};
    MessageListView* list = new MessageListView(&scope);
    QImage frame{900, 800, QImage::Format_ARGB32_Premultiplied};

    // setUp gives the list what it draws with (pictures, animations) before
    // it is shown.
    explicit ListScreen(const std::function<void(MessageListView&)>& setUp) {
        scope.resize(900, 800);
        list->resize(900, 800);
        list->setClock(clock);
        list->setTicker(ticker);
        list->setWindowSize(QSizeF(1200, 800));
        if (setUp) setUp(*list);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
    }
    // One frame of the list drawn into frame.
    void paint() {
        QPainter p(&frame);
        list->viewport()->render(&p);
    }
};

} // namespace tolm::bench
