#pragma once
// Moves an open chat's read marker forward as the user reads, batched: a
// position goes out 1 s after the last change and no later than 5 s after
// the first unsent one; reaching the newest end goes out at once. Nothing
// goes out while the chat is not watched (app in the background, another
// chat in front, the screen covered); what is pending when watching stops
// goes out then, and what is noted meanwhile waits for it to resume.

#include "base/clock.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class ReadAdvance {
public:
    struct Marks {
        std::function<void(const QString& eventId)> upTo;  // read up to one event
        std::function<void()> all;                          // the whole chat read
    };

    ReadAdvance(Marks marks, std::shared_ptr<Clock> clock, bool watching = true,
                std::chrono::milliseconds quiet = std::chrono::seconds(1),
                std::chrono::milliseconds cap = std::chrono::seconds(5));
    ~ReadAdvance();
    ReadAdvance(const ReadAdvance&) = delete;
    ReadAdvance& operator=(const ReadAdvance&) = delete;

    // A read position; atEnd: the whole chat is read.
    void seen(const QString& eventId, bool atEnd);
    void setWatching(bool watching);
    bool watching() const { return watching_; }
    // Sends what is pending when watched, then does nothing any more.
    void dispose();

private:
    void startTimers();
    void send();

    Marks marks_;
    std::shared_ptr<Clock> clock_;
    std::chrono::milliseconds quiet_;
    std::chrono::milliseconds cap_;
    std::optional<QString> pending_;
    bool pendingAtEnd_ = false;
    std::unique_ptr<TimerHandle> quietTimer_;
    std::unique_ptr<TimerHandle> capTimer_;
    bool watching_;
    bool disposed_ = false;
};

} // namespace tolm
