// Presentation: rendering the full 500-row raster into the picture (goal:
// under 1 ms), encoding that picture as PNG and GIF, and opening a 50 MB
// dump through the document (goal: well under a second, decode included).

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <memory>

#include "core/zorvik_app.h"
#include "core/zorvik_doc.h"
#include "present/encoder_table.h"
#include "present/mono_picture.h"
#include "present/raster_image.h"

namespace {

// An application whose store is full: 500 rows of 100 varied bytes, the
// view's width of 576 pixels.
std::unique_ptr<CZorvikApp> FullScreenApp() {
    auto app = std::make_unique<CZorvikApp>();
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenRowBytes; ++c)
            app->Picture().m_Screen[r][c] =
                static_cast<uint8_t>(r % 50 == 0 || c % 9 == 0 ? 0xFF : r * c);
    app->Picture().m_nRows = kScreenRows;
    app->Picture().m_nWidth = kDrawnColumns;
    return app;
}

void BM_RenderRaster(benchmark::State& state) {
    const auto app = FullScreenApp();
    for (auto _ : state) {
        QImage picture = RenderPicture(app->Raster());
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_RenderRaster)->Unit(benchmark::kMicrosecond);

void ExportWith(benchmark::State& state, const char* name) {
    const auto app = FullScreenApp();
    const MonoPicture picture = RenderPictureBits(app->Raster());
    const ImageEncoder* encoder = FindImageEncoder(name);
    qint64 size = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (const auto written = encoder->Write(picture, buffer); !written)
            state.SkipWithError(written.error().c_str());
        size = buffer.size();
    }
    state.counters["bytes"] = static_cast<double>(size);
}

void BM_ExportPng(benchmark::State& state) {
    ExportWith(state, "x.png");
}
BENCHMARK(BM_ExportPng)->Unit(benchmark::kMicrosecond);

void BM_ExportGif(benchmark::State& state) {
    ExportWith(state, "x.gif");
}
BENCHMARK(BM_ExportGif)->Unit(benchmark::kMicrosecond);

// Qt's own PNG writer on the same picture, for comparison with ours.
void BM_ExportPngQt(benchmark::State& state) {
    const auto app = FullScreenApp();
    const QImage picture = RenderPicture(app->Raster());
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "png").write(picture);
        benchmark::DoNotOptimize(buffer.size());
    }
}
BENCHMARK(BM_ExportPngQt)->Unit(benchmark::kMicrosecond);

void BM_OpenDocument50MB(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("big.dmp");
    {
        QByteArray page("\x1b*rA");
        for (int r = 0; r < 480; ++r)
            page += "\x1b*b72W" + QByteArray(72, static_cast<char>(r));
        page += '\x0c';
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        for (qint64 written = 0; written < (50 << 20); written += page.size())
            file.write(page);
    }
    CZorvikApp app;
    CZorvikDoc doc(app);
    for (auto _ : state) {
        doc.OnOpenDocument(path.toStdString());
        benchmark::DoNotOptimize(app.Capture().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * app.Capture().size()));
}
BENCHMARK(BM_OpenDocument50MB)->Unit(benchmark::kMillisecond);

} // namespace
