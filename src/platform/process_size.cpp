/*
 * Reads memory figures from text in the layout of Linux's /proc files and turns pages or KiB into
 * bytes. Whatever cannot be opened or parsed comes back as nullopt rather than as zero.
 */
#include "platform/process_size.h"

#include <QFile>
#include <QList>

#include <unistd.h>

namespace tolm {

std::optional<std::int64_t> currentResidentBytes(const QString& statm) {
    QFile file(statm);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QList<QByteArray> fields = file.readLine(256).simplified().split(' ');
    if (fields.size() < 2) return std::nullopt;
    bool ok = false;
    const qint64 pages = fields[1].toLongLong(&ok);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (!ok || pages < 0 || pageSize <= 0) return std::nullopt;
    // With 4096-byte pages, a second field of 2500 gives 10240000 bytes.
    return std::int64_t(pages) * pageSize;
}

std::optional<std::int64_t> peakResidentBytes(const QString& status) {
    QFile file(status);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // The kernel's files tell no size, so they are read whole, not to an end.
    const QByteArray text = file.read(64 * 1024);
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith("VmHWM:")) continue;
        // The mid(6) cuts off "VmHWM:" and simplified() the padding, so "VmHWM:   12345 kB" splits
        // into "12345" and "kB", giving 12345 * 1024 = 12641280.
        const QList<QByteArray> fields = line.mid(6).simplified().split(' ');
        bool ok = false;
        const qint64 kib = fields.value(0).toLongLong(&ok);
        if (!ok || kib < 0) return std::nullopt;
        return std::int64_t(kib) * 1024;
    }
    return std::nullopt;
}

} // namespace tolm
