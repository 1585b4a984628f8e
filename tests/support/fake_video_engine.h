/*
 * Logs each request for a player, builds the player and lists it in the engine, while the
 * controller's calls only change fields of that player. State reaches the controller when tell
 * sends the whole report through request.onReport, and pictures go through request.onFrame. A
 * player keeps a raw pointer to its engine and takes itself off the list when destroyed, so the
 * engine must outlive its players.
 */
#pragma once
// A video engine whose players report only what the test tells them.

#include "features/media/video_playback.h"

#include <QImage>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolm::test {

struct FakeVideoPlayer;

// Records what controllers ask of the engine and lets the test report.
struct FakeVideoEngine final : VideoEngine {
    std::vector<FakeVideoPlayer*> players;  // live ones
    std::vector<VideoEngineRequest> requests;
    std::unique_ptr<VideoEnginePlayer> create(VideoEngineRequest request) override;
};

struct FakeVideoPlayer final : VideoEnginePlayer {
    FakeVideoEngine* engine;
    VideoEngineRequest request;
    VideoPlayerReport report;
    std::vector<std::string> calls;
    double volume = -1;
    std::optional<bool> track;
    double speed = 1.0;

    FakeVideoPlayer(FakeVideoEngine* e, VideoEngineRequest r) : engine(e), request(std::move(r)) {}
    ~FakeVideoPlayer() override { std::erase(engine->players, this); }
    FakeVideoPlayer(const FakeVideoPlayer&) = delete;
    FakeVideoPlayer& operator=(const FakeVideoPlayer&) = delete;
    // Copies first: the controller may drop this player while told.
    void tell() {
        const VideoPlayerReport now = report;
        auto told = request.onReport;
        told(now);
    }
    void initialise(std::chrono::milliseconds duration, QSizeF size) {
        report.initialised = true;
        report.duration = duration;
        report.size = size;
        tell();
    }
    void play() override {
        calls.push_back("play");
        // Playing after the end starts over: when end() left a 5000 ms clip at 5000, the report
        // sent here says 0, while a paused clip keeps its position.
        if (report.completed) report.position = std::chrono::milliseconds(0);
        report.completed = false;
        report.playing = true;
        tell();
    }
    void pause() override {
        calls.push_back("pause");
        report.playing = false;
        tell();
    }
    void seek(std::chrono::milliseconds p) override {
        calls.push_back("seek");
        report.position = p;
        tell();
    }
    // The four setters from here on send no report; a changed looping flag reaches the controller
    // with the next tell.
    void setVolume(double v) override { volume = v; }
    void setLooping(bool l) override { report.looping = l; }
    void setSpeed(double s) override {
        calls.push_back("speed");
        speed = s;
    }
    void setAudioTrack(bool on) override { track = on; }
    void show(const QImage& picture) {
        auto told = request.onFrame;
        told(picture);
    }
    void end() {
        report.position = report.duration;
        report.playing = false;
        report.completed = true;
        tell();
    }
};

inline std::unique_ptr<VideoEnginePlayer> FakeVideoEngine::create(VideoEngineRequest request) {
    // Copied into the log first, because the next line moves the request into the player.
    requests.push_back(request);
    auto p = std::make_unique<FakeVideoPlayer>(this, std::move(request));
    players.push_back(p.get());
    return p;
}

} // namespace tolm::test
