#pragma once
// What the screens show of media numbers: play times, file sizes and the
// bars of a voice waveform.

#include <QString>

#include <chrono>
#include <cstdint>
#include <vector>

namespace tolm {

// "0:05", "12:34", "1:02:03"; negative durations read 0:00.
QString formatDuration(std::chrono::microseconds d);
// "512 B", "1.5 KB", "4.8 MB", "1.91 GB"; russian prints a decimal comma.
QString formatFileSize(std::int64_t bytes, bool russian);
QString formatGigabytes(std::int64_t bytes);

// Levels 0..1 to samples 0..1024, reduced to 100 when there are more.
std::vector<int> waveformSamples(const std::vector<double>& levels);
// count bars 0..1, each the mean of a consecutive slice of the samples
// (clamped to 0..1024); no samples give count zeros.
std::vector<double> waveformBars(const std::vector<int>& samples, int count);
// A level in dBFS to 0..1: -50 and below is silence, 0 full scale.
double amplitudeLevel(double db);

} // namespace tolm
