#pragma once
// Errors that escape asynchronous code (a coroutine nobody awaits, an event
// handler) have nobody to catch them. They go to one process-wide handler,
// which the error log takes over at start; without it they are printed to
// the standard error output.

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>

namespace tolm {

// Answers whether the error was handled; when not, it is also printed.
using UncaughtErrorHandler = std::function<bool(std::exception_ptr error, const QString& stack)>;

// Replaces the process-wide handler and returns the one it replaced (empty at first).
UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler);

// Hands an error that nothing caught to the process-wide handler.
void reportUncaughtError(std::exception_ptr error, const QString& stack = {});

// The text form of an error: what() of a standard exception, else a fixed text.
QString describeError(std::exception_ptr error);

// The current call stack, one frame a line, without the innermost skip frames.
QString currentStack(int skip = 0);

} // namespace tolm
