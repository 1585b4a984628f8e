#pragma once
// The model behind the recording animation: the circle under the finger
// with its two loudness blobs, the lock pill, the lock hint, the blinking
// dot, the rolling timer and the slide line. The recording controller feeds
// it the finger, the microphone level and one time step per frame; painters
// read only its fields and getters. Times are milliseconds held as doubles.

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace tolm {

// A wobbling ring of points around the circle, faster when loud.
class RecordBlob {
public:
    RecordBlob(int points, double smallest, double largest, std::uint32_t seed = std::random_device{}());

    void setMaxRadius(double maxRadius) { maxRadius_ = maxRadius; }
    void generate();
    void reset();
    void setValue(double value, bool big);
    void updateAmplitude(double dt);
    void update(double amplitude, double speedScale, double frames);
    const QPainterPath& path(QPointF centre);

    double amplitude() const { return amplitude_; }
    double target() const { return target_; }
    int count() const { return count_; }
    // The point i as drawn now (for tests and hit-free painting).
    QPointF pointAt(QPointF centre, int i) const;
    double progressAt(int i) const { return progress_[std::size_t(i)]; }
    double radiusAt(int i) const { return radii_[std::size_t(i)]; }
    double nextRadiusAt(int i) const { return nextRadii_[std::size_t(i)]; }
    void setProgress(int i, double p) { progress_[std::size_t(i)] = p; }

private:
    double hundredth();
    void generateAt(std::vector<double>& radii, std::vector<double>& angles, std::size_t i);

    int count_;
    double minRadius_;
    double maxRadius_;
    std::mt19937 random_;
    double handle_;
    std::vector<double> radii_, angles_, nextRadii_, nextAngles_, progress_, speeds_;
    double target_ = 0;
    double ampSpeed_ = 0;
    double amplitude_ = 0;
    QPainterPath outline_;
};

enum class RecordDrag { none, lock, cancel };
enum class RecordExit { none, sent, cancelled, slid };

// "M:SS,T" below an hour, else "H:MM:SS,T".
QString recordTimerText(double ms);
// Fades out over 600 ms and back in over 600 ms.
double recordDotAlpha(double ms);

class RecordMotion {
public:
    static constexpr double kFrame = 16.666666666666668;

    RecordMotion();

    std::function<void()> onChanged;  // every change of what is drawn, except started()

    void begin(bool pausable, bool hint, bool animate, bool video, double width);
    void started() { running = true; }
    RecordDrag drag(QPointF offset);
    void lock();
    void pause();
    void resume();
    void leave(RecordExit how);
    void end();
    void loudness(double level);
    void advance(double dt);

    // Getters the painters read.
    double snap() const;
    double cancelWord() const;
    double sendShown() const;
    double pauseShown() const;
    double resumeShown() const;
    double lockRotation() const;
    QRectF lockRect() const;
    double lockMiddle() const;
    double lockScale() const;
    double circleShift() const;
    double circleRadius() const;
    double circleAlpha() const;
    double iconAlpha() const;
    bool wavesShown() const;
    double bigWaveScale() const;
    double tinyWaveScale() const;
    double dotAlpha() const;
    double dotScale() const;
    double bin() const;
    double barAlpha() const;
    double barShift() const;
    double cancelDistance() const;

    RecordBlob bigBlob;
    RecordBlob smallBlob;
    bool active = false;
    bool video = false;
    bool animate = true;
    double width = 360;
    bool pausable = false;
    bool hint = false;
    bool running = false;
    bool locked = false;
    bool paused = false;
    RecordExit exit = RecordExit::none;
    bool done = false;
    double elapsed = 0;
    double entrance = 0;
    double lockTime = 0;
    double exitTime = 0;
    double clock = 0;
    double pauseTime = 0;
    double stillTime = 0;
    double slide = 1;
    double slideFrom = 1;
    double lift = 0;
    double liftAtLock = 0;
    double level = 0;
    double levelTarget = 0;
    double levelSpeed = 0;
    double bounce = 0;
    bool bounceUp = false;
    double wavesIn = 0;
    double presence = 1;
    double hintAlpha = 0;
    double wiggle = 0;
    bool wiggleUp = false;
    QString timerText;
    QString previousText;
    double roll = 0;

private:
    void notify() {
        if (onChanged) onChanged();
    }
    double stripT() const;
    double strip1() const;
    double strip2() const;
    double strip3() const;
    double exitT() const;
    double exitStep1() const;
    double exitStep2() const;
    double grown() const;
    double growth() const;
    double lockDrop() const;
    double wavesScale() const;
};

} // namespace tolm
