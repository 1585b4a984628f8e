/*
 * Runs a coroutine in a child object of a widget, which deletes itself when the flow ends; an
 * ordinary exception is logged and counts as an end.
 */
#include "widgets/widget_task.h"

#include "base/task_scope.h"

#include <QLoggingCategory>
#include <QObject>
#include <QWidget>

#include <utility>

namespace tolm {

namespace {

class WidgetFlow final : public QObject {
public:
    WidgetFlow(QWidget* owner, QCoro::Task<void> flow, std::function<void()> done)
        : QObject(owner), done_(std::move(done)) {
        tasks_.spawn(run(std::move(flow)));
    }
    ~WidgetFlow() override { finish(); }

private:
    QCoro::Task<void> run(QCoro::Task<void> flow) {
        try {
            co_await tasks_.run(std::move(flow));
        } catch (const TaskCancelled&) {
            // Passes cancellation on without reaching the lines below; done is then left to the
            // destructor.
            throw;
        } catch (const std::exception& e) {
            qWarning() << "a flow of" << parent() << "failed:" << e.what();
        }
        finish();
        deleteLater();
    }
    void finish() {
        // done_ is emptied before the call, so the destructor's later finish finds nothing to
        // call.
        if (auto done = std::exchange(done_, nullptr)) done();
    }

    std::function<void()> done_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace

void runForWidget(QWidget* owner, QCoro::Task<void> flow, std::function<void()> done) {
    if (!owner) {
        // Without an owner the flow is never spawned, but done still runs.
        if (done) done();
        return;
    }
    new WidgetFlow(owner, std::move(flow), std::move(done));
}

} // namespace tolm
