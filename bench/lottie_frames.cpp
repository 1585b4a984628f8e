// One Lottie frame of a 512 x 512 sticker, the cost that playing it at
// 30 frames a second puts on one core (30 x the time per frame).
#include "features/media/lottie_library.h"

#include <benchmark/benchmark.h>

#include <QImage>

namespace {

using namespace tolm;

// Several moving and filled shapes, as a typical sticker has.
QByteArray sticker() {
    QByteArray layers;
    for (int i = 0; i < 12; ++i) {
        if (i)
            layers += ',';
        const QByteArray n = QByteArray::number(i);
        layers += R"({"ddd":0,"ind":)" + QByteArray::number(i + 1) + R"(,"ty":4,"nm":"s)" + n +
                  R"(","sr":1,"ks":{"o":{"a":0,"k":90},"r":{"a":1,"k":[{"t":0,"s":[0],"i":{"x":[0.5],"y":[0.5]},"o":{"x":[0.5],"y":[0.5]}},{"t":60,"s":[360]}]},)"
                  R"("p":{"a":0,"k":[)" + QByteArray::number(60 + 30 * i) + R"(,256,0]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},"ao":0,)"
                  R"("shapes":[{"ty":"el","d":1,"s":{"a":0,"k":[140,90]},"p":{"a":0,"k":[0,0]},"nm":"e"},)"
                  R"({"ty":"st","c":{"a":0,"k":[0.1,0.1,0.1,1]},"o":{"a":0,"k":100},"w":{"a":0,"k":6},"lc":2,"lj":2,"nm":"k"},)"
                  R"({"ty":"fl","c":{"a":0,"k":[0.9,0.4,0.2,1]},"o":{"a":0,"k":100},"r":1,"nm":"f"}],"ip":0,"op":60,"st":0,"bm":0})";
    }
    return R"({"v":"5.5.2","fr":30,"ip":0,"op":60,"w":512,"h":512,"nm":"b","ddd":0,"assets":[],"layers":[)" + layers + "]}";
}

void BM_LottieFrame512(benchmark::State& state) {
    const auto composition = LottieComposition::parse(sticker());
    if (!composition) {
        state.SkipWithError("the sample did not parse");
        return;
    }
    QImage target(512, 512, QImage::Format_ARGB32_Premultiplied);
    int frame = 0;
    for (auto _ : state) {
        target.fill(Qt::transparent);
        composition->renderInto(frame++ % composition->frameCount(), target);
        benchmark::DoNotOptimize(target.constBits());
    }
    // At 30 frames a second one core spends 30 x the CPU time per frame:
    // under 25 % while a frame costs under 8.3 ms.
}
BENCHMARK(BM_LottieFrame512)->Unit(benchmark::kMillisecond);

} // namespace
