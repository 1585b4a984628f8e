/*
 * Handles a helper program's streams and window with POSIX and Qt calls, keeping no state between
 * calls. The two readers share readMore, which appends one chunk at a time; they check their limit
 * after each chunk, so the buffer may pass it by up to 4096 bytes before the input is refused.
 */
#include "web_program/web_program.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace tolm::webprogram {

int takeAnswerChannel() {
    const int fd = ::dup(STDOUT_FILENO);
    if (fd < 0) return -1;
    // The flag sits on the copy alone: descriptor 1 made by dup2 stays inheritable, so child
    // processes still have a standard output, which leads to standard error.
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

enum class Read { more, end, failed };

// Appends what standard input gives next.
Read readMore(QByteArray& bytes) {
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n > 0) {
            bytes.append(chunk, qsizetype(n));
            return Read::more;
        }
        if (n == 0) return Read::end;
        if (errno != EINTR) return Read::failed;
    }
}

} // namespace

std::optional<QByteArray> readInputToEnd(qsizetype limit) {
    QByteArray bytes;
    for (;;) {
        switch (readMore(bytes)) {
        case Read::more:
            if (bytes.size() > limit) return std::nullopt;
            break;
        case Read::end: return bytes;
        case Read::failed: return std::nullopt;
        }
    }
}

std::optional<QByteArray> readFirstInputLine(qsizetype limit, QByteArray& rest) {
    QByteArray bytes;
    for (;;) {
        const qsizetype end = bytes.indexOf('\n');
        // The line feed is not counted: with limit 5, "hello\n" passes with end 5, "hello" waits
        // for more, and "hello!" is refused at once.
        if (end > limit || (end < 0 && bytes.size() > limit)) return std::nullopt;
        if (end >= 0) {
            rest = bytes.mid(end + 1);
            return bytes.left(end);
        }
        if (readMore(bytes) != Read::more) return std::nullopt;
    }
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) done += qsizetype(n);
        else if (n < 0 && errno != EINTR) return false;
    }
    return true;
}

void placeOver(QWidget& window, QSize size, std::optional<QPoint> centre) {
    if (!centre) return;
    QRect frame(QPoint(), size);
    frame.moveCenter(*centre);
    if (QScreen* screen = QGuiApplication::screenAt(*centre)) {
        const QRect room = screen->availableGeometry();
        // qMax keeps the upper bound from falling below the lower: a 1400 wide window in a room
        // from 0 to 1279 gives -121, raised to 0, so it starts at the left edge.
        frame.moveLeft(qBound(room.left(), frame.left(), qMax(room.left(), room.right() - frame.width())));
        frame.moveTop(qBound(room.top(), frame.top(), qMax(room.top(), room.bottom() - frame.height())));
    }
    window.move(frame.topLeft());
}

} // namespace tolm::webprogram
