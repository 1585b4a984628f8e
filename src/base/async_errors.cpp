/*
 * Routes errors that nothing caught to one replaceable handler, and falls back to stderr when it
 * is empty, declines or throws. handlerMutex guards the slot only while the handler is swapped or
 * copied. Call stacks come from execinfo, with C++ symbol names demangled where possible.
 */
#include "base/async_errors.h"

#include <QByteArray>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <mutex>

namespace tolm {
namespace {

std::mutex handlerMutex;
// Hands out a bare reference, so callers hold handlerMutex while they use it.
UncaughtErrorHandler& handlerSlot() {
    static UncaughtErrorHandler handler;
    return handler;
}

// "lib.so(_ZN4tolm3fooEv+0x12) [0x7f..]" -> "lib.so(tolm::foo()+0x12) [0x7f..]"
QString demangledFrame(const char* frame) {
    QByteArray line(frame);
    const qsizetype open = line.indexOf('(');
    const qsizetype plus = line.indexOf('+', open);
    // A frame without a symbol name, such as "lib.so(+0x12)", has nothing to demangle and is
    // returned unchanged.
    if (open < 0 || plus < 0 || plus == open + 1) return QString::fromLocal8Bit(line);
    QByteArray mangled = line.mid(open + 1, plus - open - 1);
    int status = 0;
    char* name = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
    if (status != 0 || !name) return QString::fromLocal8Bit(line);
    QByteArray out = line.left(open + 1) + QByteArray(name) + line.mid(plus);
    // __cxa_demangle allocates the name with malloc, so it is released with free, after out has
    // copied it.
    std::free(name);
    return QString::fromLocal8Bit(out);
}

} // namespace

UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler) {
    std::lock_guard lock(handlerMutex);
    return std::exchange(handlerSlot(), std::move(handler));
}

void reportUncaughtError(std::exception_ptr error, const QString& stack) {
    UncaughtErrorHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        // The copy is called after the lock is released, so a handler may itself call
        // setUncaughtErrorHandler without deadlock.
        handler = handlerSlot();
    }
    // Skipping 1 leaves this function's own frame out of the trace.
    const QString trace = stack.isEmpty() ? currentStack(1) : stack;
    bool handled = false;
    if (handler) {
        try {
            handled = handler(error, trace);
        } catch (...) {
        }
    }
    if (!handled) {
        // Straight to stderr: a Qt warning would be logged a second time.
        std::fprintf(stderr, "Uncaught error: %s\n%s\n", qPrintable(describeError(error)), qPrintable(trace));
    }
}

QString describeError(std::exception_ptr error) {
    if (!error) return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (const QString& text) {
        return text;
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString currentStack(int skip) {
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    char** symbols = ::backtrace_symbols(frames, count);
    if (!symbols) return {};
    QStringList lines;
    // With skip 1 the loop starts at frame 2, which is printed as #0.
    for (int i = 1 + skip; i < count; ++i)  // frame 0 is this function
        lines << QStringLiteral("#%1 %2").arg(i - 1 - skip).arg(demangledFrame(symbols[i]));
    // The strings live in the same block as the array, so one free releases them all.
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

} // namespace tolm
