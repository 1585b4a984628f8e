#pragma once
// A voice player that plays nothing: it records what it was asked, and the
// test moves its position on a fake clock (ten reports a second, scaled by
// the speed) and ends the file when the position passes its length.

#include "features/media/voice_player.h"
#include "support/fake_clock.h"

#include <cmath>
#include <exception>
#include <map>
#include <vector>

namespace tolm::test {

class FakeVoicePlayer final : public VoicePlayer {
public:
    explicit FakeVoicePlayer(std::shared_ptr<FakeClock> clock) : clock_(std::move(clock)) {}

    // Lengths of the files by path; a file without one never ends.
    std::map<QString, std::chrono::milliseconds> lengths;
    std::vector<QString> played;  // every play, in order
    std::vector<double> speeds;   // every setSpeed, in order
    int stops = 0;
    bool playing = false;
    QString current;
    std::chrono::microseconds at{0};
    double speed = 1.0;
    // Set: every play fails with it.
    std::exception_ptr failPlays;

    QCoro::Task<void> play(QString path) override {
        if (!playableAddress(path)) throw VoicePlayFailed("fake: not a file");
        if (failPlays) std::rethrow_exception(failPlays);
        played.push_back(path);
        current = path;
        at = std::chrono::microseconds(0);
        playing = true;
        if (const auto it = lengths.find(path); it != lengths.end()) duration_.emit(it->second);
        tick();
        co_return;
    }
    QCoro::Task<void> pause() override {
        playing = false;
        ticks_.reset();
        co_return;
    }
    QCoro::Task<void> resume() override {
        playing = true;
        tick();
        co_return;
    }
    QCoro::Task<void> stop() override {
        ++stops;
        playing = false;
        ticks_.reset();
        co_return;
    }
    QCoro::Task<void> seek(std::chrono::microseconds position) override {
        at = position;
        position_.emit(position);
        co_return;
    }
    QCoro::Task<void> setSpeed(double rate) override {
        speeds.push_back(rate);
        speed = rate;
        co_return;
    }
    EventStream<std::chrono::microseconds>& position() override { return position_; }
    EventStream<std::chrono::microseconds>& duration() override { return duration_; }
    EventStream<VoiceEnd>& completed() override { return completed_; }
    void dispose() override { ticks_.reset(); }

private:
    void tick() {
        ticks_ = clock_->startTimer(
            std::chrono::milliseconds(100),
            [this] {
                at += std::chrono::microseconds(std::llround(100000 * speed));
                const auto it = lengths.find(current);
                if (it != lengths.end() && at >= it->second) {
                    at = it->second;
                    playing = false;
                    ticks_.reset();
                    position_.emit(at);
                    completed_.emit(VoiceEnd{});
                    return;
                }
                position_.emit(at);
            },
            true);
    }

    std::shared_ptr<FakeClock> clock_;
    std::unique_ptr<TimerHandle> ticks_;
    EventStream<std::chrono::microseconds> position_;
    EventStream<std::chrono::microseconds> duration_;
    EventStream<VoiceEnd> completed_;
};

} // namespace tolm::test
