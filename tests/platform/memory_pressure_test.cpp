// Memory pressure where the kernel's trigger cannot be set: nothing is
// signalled and nothing fails.

#include "platform/memory_pressure.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

using namespace tolm;

TEST(MemoryPressureTest, AFileThatTakesNoTriggerGivesNoSignals) {
    tolm::test::TempDir dir;
    for (const QString& path : {dir.file(QStringLiteral("missing")), QStringLiteral("/proc/self/status")}) {
        auto pressure = linuxMemoryPressure(path);
        ASSERT_NE(pressure, nullptr);
        EXPECT_NE(dynamic_cast<NoMemoryPressure*>(pressure.get()), nullptr) << path.toStdString();
    }
    EXPECT_NE(linuxMemoryPressure(), nullptr) << "the real file, whether or not it takes the trigger";
}
