#include "imaging/CompareToneCurve.h"

#include "imaging/CColorCubeQuantizer.h"
#include "imaging/CDIB.h"
#include "platform/gdi/GdiPalette.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kBins = 255;

} // namespace

int CompareToneCurveTo(const CDIBPtr& a, const CDIBPtr& b, ToneCurveProgress progress, void* data,
                       const std::filesystem::path& file)
{
    if (a.IsNull() || b.IsNull() || a->GetBitCount() != 24 || b->GetBitCount() != 24 ||
        a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight())
        return 0;
    std::array<std::int64_t, kBins> sums{};
    std::array<std::int64_t, kBins> counts{};
    const int width = a->GetWidth();
    const int height = a->GetHeight();
    for (int y = 0; y < height; ++y) {
        const BYTE* rowA = a->GetScanLine(y);
        const BYTE* rowB = b->GetScanLine(y);
        if (!rowA || !rowB)
            return 0;
        for (int x = 0; x < width; ++x) {
            const BYTE* pa = rowA + 3 * x;
            const BYTE* pb = rowB + 3 * x;
            // Pixels are stored blue, green, red.
            const int la = static_cast<int>(0.3 * pa[2] + 0.59 * pa[1] + 0.11 * pa[0]);
            if (la >= kBins)
                continue;
            sums[la] += static_cast<int>(0.3 * pb[2] + 0.59 * pb[1] + 0.11 * pb[0]);
            ++counts[la];
        }
        if (progress && progress(data, y, height) == 0)
            return 0;
    }
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return 0;
    std::int64_t previous = 0;
    bool written = true;
    for (int i = 0; i < kBins; ++i) {
        const std::int64_t value = counts[i] != 0 ? sums[i] / counts[i] : previous;
        previous = value;
        written = written && std::fprintf(out, "%lld\n", static_cast<long long>(value)) > 0;
    }
    written = std::fclose(out) == 0 && written;
    return written ? 1 : 0;
}

int CompareToneCurve(const CDIBPtr& a, const CDIBPtr& b, ToneCurveProgress progress, void* data)
{
    return CompareToneCurveTo(a, b, progress, data, "Curve.txt");
}

HPALETTE CreateDisplayPalette(double gamma)
{
    if (!(gamma > 0.0))
        return nullptr;
    CColorCubeQuantizer cube;
    if (!cube.Init(240, CColorCubeQuantizer::Ordered, 1, 24, nullptr))
        return nullptr;
    std::array<RGBQUAD, 256> colours{};
    const int count = cube.GetPalette(colours.data());
    if (count <= 0 || count > 240)
        return nullptr;
    std::array<BYTE, 256> table{};
    for (int v = 0; v < 256; ++v)
        table[v] = static_cast<BYTE>(std::lround(255.0 * std::pow(v / 255.0, 1.0 / gamma)));
    std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<std::size_t>(count));
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(count);
    for (int i = 0; i < count; ++i) {
        PALETTEENTRY& entry = palette->palPalEntry[i];
        entry.peRed = table[colours[i].rgbRed];
        entry.peGreen = table[colours[i].rgbGreen];
        entry.peBlue = table[colours[i].rgbBlue];
        entry.peFlags = 0;
    }
    return CreatePalette(palette);
}
