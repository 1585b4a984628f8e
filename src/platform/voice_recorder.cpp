/*
 * Holds the round recorder for machines without a camera, whose coroutines finish without waiting,
 * the recordings folder and the peak level of PCM samples.
 */
#include "platform/voice_recorder.h"

#include "platform/app_places.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace tolm {

QCoro::Task<RoundStart> NoRoundRecorder::start() { co_return RoundStart::noCamera; }
QCoro::Task<std::optional<RoundRecording>> NoRoundRecorder::stop() { co_return std::nullopt; }
QCoro::Task<void> NoRoundRecorder::cancel() { co_return; }
QCoro::Task<void> NoRoundRecorder::flip() { co_return; }
QCoro::Task<void> NoRoundRecorder::openSettings() { co_return; }

QString recordingsFolder() { return AppPlaces::cacheSubfolder(QStringLiteral("recordings")); }

double peakDecibels(const qint16* samples, std::size_t count) {
    int peak = 0;
    // Widened to int first, because the magnitude of the lowest sample, 32768, does not fit in 16
    // bits.
    for (std::size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(int(samples[i])));
    // A count of zero ends here too and reads as silence.
    if (peak == 0) return -std::numeric_limits<double>::infinity();
    // A peak of 16384 gives about -6.02, and 32768 gives 0, the highest result.
    return 20.0 * std::log10(double(peak) / 32768.0);
}

} // namespace tolm
