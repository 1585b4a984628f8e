// The process's sizes from the kernel's files, which tell no size of their
// own: the live ones here are read whole, and damaged copies give none.

#include "platform/process_size.h"

#include "support/temp_home.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tolm {
namespace process_size_cases {
namespace {

// An ASSERT here ends only this helper, not the test that called it. The file is closed, and so
// flushed, when it goes out of scope, so a caller can read it back right after the call.
void writeSizeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

TEST(ProcessSizeTest, ReadsThisProcesssSizes) {
    const auto now = currentResidentBytes();
    const auto peak = peakResidentBytes();
    ASSERT_TRUE(now);
    ASSERT_TRUE(peak);
    EXPECT_GT(*now, 0);
    // The two sizes come from separate reads, so the peak is held only to half the current size,
    // not to all of it.
    EXPECT_GE(*peak, *now / 2);
}

TEST(ProcessSizeTest, ReadsCopiesAndRefusesDamagedOnes) {
    test::TempDir dir;
    struct Case {
        const char* status;
        std::optional<std::int64_t> peak;
    };
    // The first case puts VmPeak before VmHWM: the answer must be 2048 kB, that is 2097152 bytes,
    // and not the 900.
    const Case cases[] = {
        {"Name:\tx\nVmPeak:\t 900 kB\nVmHWM:\t  2048 kB\nVmRSS:\t 1000 kB\n", 2048 * 1024},
        {"Name:\tx\nVmRSS:\t 1000 kB\n", std::nullopt},
        {"VmHWM:\t  lots kB\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        writeSizeFile(dir.file(QStringLiteral("status")), c.status);
        EXPECT_EQ(peakResidentBytes(dir.file(QStringLiteral("status"))), c.peak) << c.status;
    }
    writeSizeFile(dir.file(QStringLiteral("statm")), "1000 25 10 1 0 50 0\n");
    // The second field counts, in pages: with pages of 4096 bytes, 25 give 102400.
    EXPECT_EQ(currentResidentBytes(dir.file(QStringLiteral("statm"))), std::int64_t(25) * ::sysconf(_SC_PAGESIZE));
    writeSizeFile(dir.file(QStringLiteral("statm")), "1000\n");
    EXPECT_FALSE(currentResidentBytes(dir.file(QStringLiteral("statm"))));
    EXPECT_FALSE(currentResidentBytes(dir.file(QStringLiteral("missing"))));
}

} // namespace
} // namespace process_size_cases
} // namespace tolm
