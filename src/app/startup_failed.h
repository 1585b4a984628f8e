#pragma once
// The screen shown when the app could not start: the error, Retry, and
// "Sign in again", which first deletes the local chat data. While a retry
// runs it shows only a spinner; a retry that succeeds shows the new root
// view in its place.

#include "base/task_scope.h"

#include <QCoroTask>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

class QLabel;
class QStackedLayout;

namespace tolm {

class StartupFailed : public QWidget {
    Q_OBJECT
public:
    using Start = std::function<QCoro::Task<std::unique_ptr<QWidget>>()>;
    using Reset = std::function<QCoro::Task<void>()>;
    using OnError = std::function<void(std::exception_ptr error, const QString& stack)>;

    StartupFailed(Start start, Reset reset, OnError onError, std::exception_ptr error, QWidget* parent = nullptr);
    ~StartupFailed() override;

    // Runs reset first when asked, then start; keeps the failure screen with
    // the newer error when either fails.
    QCoro::Task<void> retry(bool reset = false);

    bool busy() const { return busy_; }
    QString errorText() const;
    // The root view of a successful retry, shown in place of this page.
    QWidget* replacement() const { return replacement_; }
    // The replacement failed after all (its chat data turned out damaged):
    // it goes, and this page shows again with that error.
    void failedLater(std::exception_ptr error);

private:
    void showState();

    Start start_;
    Reset reset_;
    OnError onError_;
    std::exception_ptr error_;
    bool busy_ = false;
    QWidget* replacement_ = nullptr;

    QStackedLayout* stack_ = nullptr;
    QWidget* page_ = nullptr;
    QWidget* spinner_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    TaskScope tasks_;
};

} // namespace tolm
