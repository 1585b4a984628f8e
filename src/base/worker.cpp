#include "base/worker.h"

#include <QSemaphore>

namespace tolm {

Worker::Worker(const QString& name) {
    thread_.setObjectName(name);
    context_ = new QObject();
    context_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
    thread_.start();
}

Worker::~Worker() {
    drain();
    thread_.quit();
    thread_.wait();
}

void Worker::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(context_, std::move(fn), Qt::QueuedConnection);
}

void Worker::drain() {
    if (isWorkerThread()) return;
    QSemaphore done;
    post([&done] { done.release(); });
    done.acquire();
}

} // namespace tolm
