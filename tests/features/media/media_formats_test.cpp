/*
 * Pins the text and number conversions for media: durations, file sizes, waveform bars and
 * samples, and microphone loudness. The tables concentrate on the values where a unit or rounding
 * changes, and on input that is empty, negative, out of range or NaN.
 */
#include "features/media/media_formats.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tolm {
namespace {

using namespace std::chrono_literals;

TEST(MediaFormats, Durations) {
    // Parts of a second are cut off, not rounded, so 1999ms is 0:01. Negative time shows as zero,
    // and hours appear from 3600s on.
    const std::pair<std::chrono::microseconds, const char*> cases[] = {
        {-5s, "0:00"},   {1999ms, "0:01"},    {9s, "0:09"},         {61s, "1:01"},
        {754s, "12:34"}, {3599s, "59:59"},    {3600s, "1:00:00"},   {3723s, "1:02:03"},
        {360000s, "100:00:00"},
    };
    for (const auto& [d, text] : cases)
        EXPECT_EQ(formatDuration(d), QString::fromUtf8(text)) << text;
}

TEST(MediaFormats, FileSizes) {
    // The unit is picked before rounding, so 1048575 bytes reads 1024.0 KB. A gigabyte here is
    // 1000 MB of 1048576 bytes: 2000000000 / 1048576000 gives 1.91.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 KB"},
        {-3, "0 KB"},
        {1, "1 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1100, "1.1 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {5000000, "4.8 MB"},
        {1048575999, "1000.0 MB"},
        {1048576000, "1.00 GB"},
        {2000000000, "1.91 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(formatFileSize(bytes, false), QString::fromUtf8(text)) << bytes;
    // The flag selects a decimal comma.
    EXPECT_EQ(formatFileSize(1536, true), QStringLiteral("1,5 KB"));
    EXPECT_EQ(formatGigabytes(2147483648), QStringLiteral("2 GB"));
}

TEST(MediaFormats, WaveformsOfAnyLengthGiveTheirBarCount) {
    EXPECT_EQ(waveformBars({}, 32), std::vector<double>(32, 0.0));
    // Samples run from 0 to 1024, so 512 becomes a bar of 0.5. Fewer samples than bars are spread
    // over the full count.
    const auto three = waveformBars({0, 512, 1024}, 100);
    ASSERT_EQ(three.size(), 100u);
    EXPECT_EQ(three.front(), 0.0);
    EXPECT_EQ(three[50], 0.5);
    EXPECT_EQ(three.back(), 1.0);
    // Out-of-range samples are clamped, long lists averaged.
    const auto wild = waveformBars({-50, 5000, 1024, 0}, 2);
    // Clamping comes before averaging: 0 and 1024 average to 0.5, while the raw -50 and 5000 would
    // fill the first bar.
    EXPECT_EQ(wild, (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(waveformBars(std::vector<int>(10000, 256), 26), std::vector<double>(26, 0.25));
    EXPECT_TRUE(waveformBars({1, 2}, 0).empty());
    EXPECT_TRUE(waveformBars({1, 2}, -4).empty());

    EXPECT_EQ(waveformSamples(std::vector<double>(100, 0.5)).size(), 100u);
    // At most 100 samples are kept, so the 101st doesn't lengthen the list.
    EXPECT_EQ(waveformSamples(std::vector<double>(101, 0.5)).size(), 100u);
    // NaN becomes 0 here, as it does in amplitudeLevel, so it can't spread into later arithmetic.
    EXPECT_EQ(waveformSamples({-1.0, 2.0, std::nan("")}), (std::vector<int>{0, 1024, 0}));
    EXPECT_EQ(amplitudeLevel(-60), 0);
    EXPECT_EQ(amplitudeLevel(-25), 0.5);
    EXPECT_EQ(amplitudeLevel(3), 1);
    EXPECT_EQ(amplitudeLevel(std::nan("")), 0);
}

} // namespace
} // namespace tolm
