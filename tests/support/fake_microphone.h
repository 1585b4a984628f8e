#pragma once
// A microphone whose opening takes as long as the test says and may fail. It
// writes a small file for each recording into a folder of the test's and
// notes every step with the thread it ran on; the notes are shared, so the
// test reads them after the recorder (and the device) went.

#include "platform/voice_recorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tolm::test {

struct MicNotes {
    void note(std::string step) {
        std::lock_guard lock(mutex);
        steps.emplace_back(std::move(step), QThread::currentThread());
    }
    // The steps but the level readings, in order.
    std::vector<std::string> names() const {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const auto& [name, thread] : steps)
            if (name != "level") out.push_back(name);
        return out;
    }
    std::set<QThread*> threads() const {
        std::lock_guard lock(mutex);
        std::set<QThread*> out;
        for (const auto& step : steps) out.insert(step.second);
        return out;
    }

    mutable std::mutex mutex;
    std::vector<std::pair<std::string, QThread*>> steps;
    std::atomic<bool> opening{false};  // inside open now
};

struct MicScript {
    std::chrono::milliseconds openTakes{0};
    // When set, open waits for it (at most ten seconds) instead of openTakes.
    std::shared_future<void> openGate;
    bool fails = false;
    std::deque<double> levels;  // dBFS, one a reading; then none
};

class FakeMicrophone final : public VoiceDevice {
public:
    FakeMicrophone(std::shared_ptr<MicNotes> notes, MicScript script, QString folder)
        : notes_(std::move(notes)), script_(std::move(script)), folder_(std::move(folder)) {
        notes_->note("made");
    }
    ~FakeMicrophone() override { notes_->note("gone"); }

    void open(const QString& path) override {
        notes_->note("open");
        notes_->opening = true;
        if (script_.openGate.valid()) script_.openGate.wait_for(std::chrono::seconds(10));
        else std::this_thread::sleep_for(script_.openTakes);
        notes_->opening = false;
        if (script_.fails) throw std::runtime_error("no such source");
        made_ = QDir(folder_).filePath(QFileInfo(path).fileName());
        QFile file(made_);
        if (file.open(QIODevice::WriteOnly)) file.write("m4a");
    }
    void pause() override { notes_->note("pause"); }
    void resume() override { notes_->note("resume"); }
    std::optional<QString> close() override {
        notes_->note("close");
        if (made_.isEmpty()) return std::nullopt;
        return std::exchange(made_, QString());
    }
    std::optional<double> level() override {
        notes_->note("level");
        if (script_.levels.empty()) return std::nullopt;
        const double next = script_.levels.front();
        script_.levels.pop_front();
        return next;
    }

private:
    std::shared_ptr<MicNotes> notes_;
    MicScript script_;
    QString folder_;
    QString made_;
};

// Makes the fake on the recorder's thread, as the recorder asks.
inline std::function<std::unique_ptr<VoiceDevice>()> fakeMicrophone(std::shared_ptr<MicNotes> notes, MicScript script,
                                                                     QString folder) {
    return [notes = std::move(notes), script = std::move(script), folder = std::move(folder)] {
        return std::make_unique<FakeMicrophone>(notes, script, folder);
    };
}

} // namespace tolm::test
