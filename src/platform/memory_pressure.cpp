#include "platform/memory_pressure.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace tolm {

namespace {

class PsiPressure final : public MemoryPressure {
public:
    explicit PsiPressure(int fd) : fd_(fd), notifier_(fd, QSocketNotifier::Exception) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { stream_.emit(true); });
    }
    ~PsiPressure() override {
        notifier_.setEnabled(false);
        ::close(fd_);
    }
    EventStream<bool>& pressures() override { return stream_; }

private:
    int fd_;
    QSocketNotifier notifier_;
    EventStream<bool> stream_;
};

} // namespace

std::unique_ptr<MemoryPressure> linuxMemoryPressure(const QString& path, int stallMs, int windowMs) {
    const QByteArray file = path.toLocal8Bit();
    const int fd = ::open(file.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::make_unique<NoMemoryPressure>();
    const QByteArray trigger = "some " + QByteArray::number(qint64(stallMs) * 1000) + ' ' +
                               QByteArray::number(qint64(windowMs) * 1000);
    // The kernel takes the terminating zero as part of the trigger text.
    if (::write(fd, trigger.constData(), std::size_t(trigger.size()) + 1) < 0) {
        ::close(fd);
        return std::make_unique<NoMemoryPressure>();
    }
    return std::make_unique<PsiPressure>(fd);
}

} // namespace tolm
