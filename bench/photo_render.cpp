// Saving an edited camera photo: a 4000 x 3000 picture with a straightened
// crop, a quarter turn, a few strokes and a text is rendered at the saved
// size (2560 on the long side) and encoded as JPEG, as the store does off
// the UI thread. Measured: the render, the encode, and both.
#include "data/photo/photo_render.h"

#include <benchmark/benchmark.h>

#include <QLinearGradient>
#include <QPainter>

namespace {

using namespace tolm;

const QImage& benchPhoto() {
    static const QImage photo = [] {
        QImage image(4000, 3000, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        QLinearGradient g(0, 0, 4000, 3000);
        g.setColorAt(0, QColor(20, 80, 160));
        g.setColorAt(1, QColor(230, 180, 40));
        p.fillRect(image.rect(), g);
        for (int i = 0; i < 200; ++i) p.fillRect((i * 97) % 3900, (i * 53) % 2900, 60, 60, QColor::fromHsv(i % 360, 200, 200));
        return image;
    }();
    return photo;
}

PhotoEdit benchEdit() {
    PhotoEdit edit = PhotoEdit::none({4000, 3000});
    edit.crop = edit.crop.rotated().leaning(7);
    for (int s = 0; s < 5; ++s) {
        PaintStroke stroke{s == 4 ? PaintTool::eraser : PaintTool::pen, Qt::red, 30, {}};
        for (int i = 0; i < 100; ++i) stroke.points.push_back(QPointF(500 + i * 30, 400 + s * 400 + (i % 7) * 20));
        edit.strokes.push_back(stroke);
    }
    edit.texts.push_back(PaintText{1, QStringLiteral("Holiday"), QColor(0xFFFFD60A), PaintTextStyle::framed, {2000, 1500}, 270, 0.3});
    return edit;
}

void BM_PhotoRender(benchmark::State& state) {
    const PhotoEdit edit = benchEdit();
    for (auto _ : state) benchmark::DoNotOptimize(renderPhotoEdit(benchPhoto(), edit, 2560));
}
BENCHMARK(BM_PhotoRender)->Unit(benchmark::kMillisecond);

void BM_PhotoEncode(benchmark::State& state) {
    const QImage rendered = renderPhotoEdit(benchPhoto(), benchEdit(), 2560);
    for (auto _ : state) benchmark::DoNotOptimize(encodeJpeg(rendered));
}
BENCHMARK(BM_PhotoEncode)->Unit(benchmark::kMillisecond);

void BM_PhotoRenderAndEncode(benchmark::State& state) {
    const PhotoEdit edit = benchEdit();
    for (auto _ : state) benchmark::DoNotOptimize(encodeJpeg(renderPhotoEdit(benchPhoto(), edit, 2560)));
}
BENCHMARK(BM_PhotoRenderAndEncode)->Unit(benchmark::kMillisecond);

} // namespace
