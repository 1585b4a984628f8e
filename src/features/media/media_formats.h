#pragma once
// What the screens show of media numbers: play times, file sizes, a
// picture's size in a bubble and the bars of a voice waveform. Picture sizing
// follows the photo-size rules of the mobile client whose look the bubbles
// copy, single-precision steps included.

#include <QSizeF>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tolm {

// "0:05", "12:34", "1:02:03"; negative durations read 0:00.
QString formatDuration(std::chrono::microseconds d);
// "512 B", "1.5 KB", "4.8 MB", "1.91 GB"; russian prints a decimal comma.
QString formatFileSize(std::int64_t bytes, bool russian);
QString formatGigabytes(std::int64_t bytes);

// The logical size of a photo in a bubble. width and height are the
// picture's pixels (absent or below 1: unknown), screen the logical view
// size, minWidth the narrowest width that holds the time pill.
QSizeF pictureSize(std::optional<int> width, std::optional<int> height, bool hasAvatar, QSizeF screen,
                   double minWidth, double pixelRatio);
// The fitting step of pictureSize, in physical pixels; dp converts logical to physical.
std::pair<int, int> messagePictureSize(double width, double height, int maxWidth, int maxHeight, double pixelRatio);

// Levels 0..1 to samples 0..1024, reduced to 100 when there are more.
std::vector<int> waveformSamples(const std::vector<double>& levels);
// count bars 0..1, each the mean of a consecutive slice of the samples
// (clamped to 0..1024); no samples give count zeros.
std::vector<double> waveformBars(const std::vector<int>& samples, int count);
// A level in dBFS to 0..1: -50 and below is silence, 0 full scale.
double amplitudeLevel(double db);

} // namespace tolm
