#pragma once
// What the app's two web-view programs (the sign-in browser and the
// Instagram login) do alike around their page: their standard output kept
// for the one answer they hand back, the app's message read from standard
// input within its limit, and the window placed over the app's.

#include <QByteArray>
#include <QPoint>
#include <QSize>

#include <optional>

class QWidget;

namespace tolm::webprogram {

// Moves standard output to a descriptor of its own, which the engine's
// processes do not inherit, and points standard output at standard error,
// so that only the answer ever goes to the app. The descriptor, or -1.
int takeAnswerChannel();

// Standard input up to its end; none when it is longer than limit or fails.
std::optional<QByteArray> readInputToEnd(qsizetype limit);
// The first line of standard input without its line feed; what came after
// it stays in rest. None when the line is longer than limit or the input
// ends or fails first.
std::optional<QByteArray> readFirstInputLine(qsizetype limit, QByteArray& rest);

// Writes all of bytes to fd; false when it fails.
bool writeAll(int fd, const QByteArray& bytes);

// Moves the window, of the given size, to be centred on centre, kept
// inside the room of that point's screen.
void placeOver(QWidget& window, QSize size, std::optional<QPoint> centre);

} // namespace tolm::webprogram
