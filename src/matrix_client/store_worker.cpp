#include "matrix_client/store_worker.h"

#include "matrix_client/matrix_error.h"

#include <QSemaphore>

namespace tolm::mx {

StoreWorker::StoreWorker(QString path)
    : path_(std::move(path)), resumeContext_(std::make_unique<QObject>()) {
    thread_.setObjectName(QStringLiteral("matrix-store"));
    workerContext_ = new QObject();
    workerContext_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, workerContext_, &QObject::deleteLater);
    thread_.start();
}

StoreWorker::~StoreWorker() {
    drain();
    post([this] { store_.reset(); });
    thread_.quit();
    thread_.wait();
}

void StoreWorker::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(workerContext_, std::move(fn), Qt::QueuedConnection);
}

Store& StoreWorker::store() {
    if (!store_) {
        if (openError_) std::rethrow_exception(openError_);
        try {
            store_ = std::make_unique<Store>(path_);
        } catch (...) {
            openError_ = std::current_exception();
            throw;
        }
    }
    return *store_;
}

void StoreWorker::release(std::shared_ptr<const void> value) {
    if (!value) return;
    post([value = std::move(value)]() mutable { value.reset(); });
}

void StoreWorker::drain() {
    if (QThread::currentThread() == &thread_) return;
    QSemaphore done;
    post([&done] { done.release(); });
    done.acquire();
}

} // namespace tolm::mx
