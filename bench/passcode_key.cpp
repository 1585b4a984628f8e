// The passcode's key at the strength new passcodes get: one unlock check (one
// derivation on the UI thread), which must stay short enough to feel instant
// while making each guess at a stolen record as costly.
#include "data/passcode/passcode.h"

#include <benchmark/benchmark.h>

namespace tolm {
namespace {

void BM_PasscodeCheck(benchmark::State& state) {
    const Passcode record = Passcode::of(QStringLiteral("1234"), PasscodeKind::pin, std::nullopt,
                                         static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(record.matches(QStringLiteral("4321")));
}
BENCHMARK(BM_PasscodeCheck)->Arg(kPasscodeRounds)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tolm
