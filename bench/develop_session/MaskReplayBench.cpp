// The masks of a develop settings block with every selective-adjustment entry in use (six lists of
// seven: 14 brushed entries of three strokes each, 14 linear and 14 radial gradients) painted from
// their recorded strokes, as a picture developed outside Develop mode or re-opened paints them.
// For an outside reference, QPainter draws the same dabs as antialiased discs and the same
// gradients with its own gradient fills onto 8-bit images. 1920 x 1280 (ORQUIL_BENCH_FULL=1:
// 6000 x 4000, 24 MP). After the table: "ratio mask-replay-vs-qpainter VALUE" (information).
// The two do not paint the same pixels: ours lays soft dabs (softness 0.5) and feathers its gradients,
// QPainter draws hard antialiased discs and plain two-stop gradients. Each paints the same 42 masks at
// the picture's size, every pixel written once per dab or gradient, so the work per mask is alike;
// before timing, each side must have made all 42 at that size and painted something on each.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"

#include "edit/develop/DevelopMaskPainter.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/filters/effects/DrawingInstructions.h"
#include "imaging/repair/DrawingInstructions.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <vector>

namespace {

using namespace orquil::bench;

constexpr int kDabs = 40;
constexpr float kSize = 0.02f;

int Width()
{
    return FullSize() ? 6000 : 1920;
}
int Height()
{
    return FullSize() ? 4000 : 1280;
}

void EnsureGui()
{
    static int argc = 1;
    static char name[] = "bench_develop_session_masks";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication application(argc, argv);
    }
}

/// The dabs of stroke s of entry e, as fractions: a wave across the picture.
std::vector<InstructionPoint> StrokePoints(int e, int s)
{
    std::vector<InstructionPoint> points;
    for (int i = 0; i < kDabs; ++i) {
        const float x = 0.1f + 0.8f * static_cast<float>(i) / (kDabs - 1);
        const float y =
            0.1f + 0.8f * static_cast<float>((e * 3 + s) % 20) / 19.0f + 0.03f * std::sin(static_cast<float>(i) * 0.4f);
        points.push_back({x, y});
    }
    return points;
}

CDevelopParams EveryEntryInUse()
{
    CDevelopParams settings(0);
    AdjustmentLayers* brushes[] = {&settings.TuningBrushes, &settings.DetailBrushes};
    AdjustmentLayers* linear[] = {&settings.TuningGradients, &settings.DetailGradients};
    AdjustmentLayers* radial[] = {&settings.TuningRadialGradients, &settings.DetailRadialGradients};
    int e = 0;
    for (AdjustmentLayers* list : brushes) {
        list->Active = 1;
        for (AdjustmentLayer& entry : list->entries) {
            entry.Enabled = entry.Active = 1;
            for (int s = 0; s < 3; ++s) {
                CAirbrushInstructions stroke;
                stroke.mode = 7;
                stroke.colour = 0xFFFFFF;
                stroke.opacity = 100;
                stroke.size = kSize;
                stroke.softness = 0.5f;
                stroke.points = StrokePoints(e, s);
                entry.strokes.push_back(stroke.ToText());
            }
            ++e;
        }
    }
    for (int kind = 0; kind < 2; ++kind)
        for (AdjustmentLayers* list : kind == 0 ? linear : radial) {
            list->Active = 1;
            int i = 0;
            for (AdjustmentLayer& entry : list->entries) {
                entry.Enabled = entry.Active = 1;
                CGradientInstructions g(kind == 1);
                const float c = 0.2f + 0.1f * static_cast<float>(i++ % 7);
                g.x0 = c - 0.15f, g.y0 = 0.5f, g.x1 = c + 0.15f, g.y1 = 0.5f;
                g.x2 = c, g.y2 = 0.3f, g.x3 = c, g.y3 = 0.7f;
                g.softness = 30;
                entry.strokes.push_back(g.ToText());
            }
        }
    return settings;
}

constexpr int kMasks = 42;

/// Whether the mask holds a painted (non-zero) sample; row hands out its rows.
bool HasPaint(const BYTE* (*row)(const void*, int), const void* mask, int height, int bytesPerRow)
{
    for (int y = 0; y < height; ++y) {
        const BYTE* line = row(mask, y);
        for (int x = 0; x < bytesPerRow; ++x)
            if (line[x] != 0)
                return true;
    }
    return false;
}

/// The masks of the entries that are of the picture's size with something painted on them.
long long PaintedMasks(CDevelopParams& settings)
{
    long long painted = 0;
    for (AdjustmentLayers* list :
         {&settings.TuningBrushes, &settings.DetailBrushes, &settings.TuningGradients, &settings.DetailGradients,
          &settings.TuningRadialGradients, &settings.DetailRadialGradients})
        for (AdjustmentLayer& entry : list->entries) {
            const CDIBPtr& mask = entry.mask;
            if (!mask.IsValid() || mask->GetWidth() != Width() || mask->GetHeight() != Height())
                continue;
            const auto row = [](const void* dib, int y) -> const BYTE* {
                return static_cast<const CDIB*>(dib)->GetScanLine(y);
            };
            painted += HasPaint(row, mask.Get(), Height(), Width() * mask->GetBitCount() / 8) ? 1 : 0;
        }
    return painted;
}

void BM_MaskReplay_Ours(benchmark::State& state)
{
    EnsureGui();
    CDIBFactory::CreateInstance();
    const CDevelopParams settings = EveryEntryInUse();
    {
        CDevelopParams s = settings;
        RenderAllDevelopMasks(s, Width(), Height());
        if (!SidesAgree(state, CompareCounts("masks painted by ours", PaintedMasks(s), kMasks)))
            return;
    }
    for (auto _ : state) {
        CDevelopParams s = settings;
        if (RenderAllDevelopMasks(s, Width(), Height()) != 0) {
            state.SkipWithError("an entry did not replay");
            return;
        }
        benchmark::DoNotOptimize(s.TuningBrushes.entries[0].mask.Get());
    }
}

void BM_MaskReplay_QPainter(benchmark::State& state)
{
    EnsureGui();
    const int w = Width(), h = Height();
    const double nib = (w + h) * static_cast<double>(kSize);
    const auto paint = [&] {
        std::vector<QImage> masks;
        for (int e = 0; e < 14; ++e) {
            QImage mask(w, h, QImage::Format_Grayscale8);
            mask.fill(0);
            QPainter painter(&mask);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            for (int s = 0; s < 3; ++s)
                for (const InstructionPoint& p : StrokePoints(e, s))
                    painter.drawEllipse(QPointF(p.x * w, p.y * h), nib / 2, nib / 2);
            painter.end();
            masks.push_back(std::move(mask));
        }
        for (int kind = 0; kind < 2; ++kind)
            for (int i = 0; i < 14; ++i) {
                QImage mask(w, h, QImage::Format_Grayscale8);
                const double c = (0.2 + 0.1 * (i % 7)) * w;
                QPainter painter(&mask);
                if (kind == 0) {
                    QLinearGradient g(c - 0.15 * w, h / 2.0, c + 0.15 * w, h / 2.0);
                    g.setColorAt(0, Qt::white);
                    g.setColorAt(1, Qt::black);
                    painter.fillRect(mask.rect(), g);
                } else {
                    QRadialGradient g(QPointF(c, h / 2.0), 0.15 * w);
                    g.setColorAt(0, Qt::black);
                    g.setColorAt(1, Qt::white);
                    painter.fillRect(mask.rect(), g);
                }
                painter.end();
                masks.push_back(std::move(mask));
            }
        return masks;
    };
    {
        const std::vector<QImage> masks = paint();
        long long painted = 0;
        for (const QImage& mask : masks) {
            const auto row = [](const void* image, int y) -> const BYTE* {
                return static_cast<const QImage*>(image)->constScanLine(y);
            };
            painted += mask.width() == w && mask.height() == h && HasPaint(row, &mask, h, w) ? 1 : 0;
        }
        if (!SidesAgree(state, CompareCounts("masks painted by QPainter", painted, kMasks)))
            return;
    }
    for (auto _ : state) {
        const std::vector<QImage> masks = paint();
        benchmark::DoNotOptimize(masks.data());
    }
}

BENCHMARK(BM_MaskReplay_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MaskReplay_QPainter)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("mask-replay-vs-qpainter", "BM_MaskReplay_Ours", "BM_MaskReplay_QPainter", Wall);
