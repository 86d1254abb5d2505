/*
 * Lights the grey levels of a picture as if they were heights. Run turns a copy of the input into
 * 8-bit grey (format 72), lets EmbossGreyRows write the relief into a new 8-bit DIB, and converts
 * that back if asked. GetEmbossLight reduces the angles and depth to integers once, so the pixel
 * loop needs floating point only for its final division. A refused or cancelled relief never
 * reaches the output.
 */
#include "imaging/filters/blur/CEmboss.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

CEmboss::CEmboss()
{
    // Each construction passes here, but the filter is registered once. The lambda constructs a
    // CEmboss itself, so it must not be run from inside this call_once.
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterStripFilter(13, [] { return std::unique_ptr<CImageFilter>(std::make_unique<CEmboss>()); });
    });
}

CEmboss::~CEmboss() = default;

EmbossLight GetEmbossLight(const CEmbossParams& params)
{
    const double toRadians = 0.005555555555555556 * 3.141592653589793;
    const double a = params.Azimuth * toRadians;
    const double e = params.Elevation * toRadians;
    EmbossLight light;
    // 255.9 truncates to at most 255, so z still fits a BYTE as the background. Azimuth 0 and
    // Elevation 30 give x = 221, y = 0, z = 127.
    light.x = static_cast<int>(std::cos(a) * std::cos(e) * 255.9);
    light.y = static_cast<int>(std::sin(a) * std::cos(e) * 255.9);
    light.z = static_cast<int>(std::sin(e) * 255.9);
    // Depth divides: values below 1 act as 1.
    light.normalZ = 1530 / std::max(1, params.Depth);
    return light;
}

int EmbossGreyRows(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* sourceHeader,
                   const BYTE* sourceBits, const CEmbossParams& params)
{
    if (!outputHeader || !outputBits || !sourceHeader || !sourceBits || sourceHeader->biBitCount != 8 ||
        outputHeader->biBitCount != 8)
        return 0;
    const int width = std::abs(sourceHeader->biWidth);
    const int height = std::abs(sourceHeader->biHeight);
    if (std::abs(outputHeader->biWidth) != width || std::abs(outputHeader->biHeight) != height)
        return 0;
    // The colour table is taken to follow the header directly, biSize bytes in, and must be
    // writable although the header comes in as const.
    auto* palette = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(const_cast<BITMAPINFOHEADER*>(outputHeader)) +
                                               outputHeader->biSize);
    const int colours = GetNumColorsOfHeader(outputHeader);
    for (int i = 0; i < std::min(colours, 256); ++i)
        palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};

    const EmbossLight light = GetEmbossLight(params);
    const BYTE background = static_cast<BYTE>(light.z);
    const std::int64_t nzlz = std::int64_t{light.normalZ} * light.z;
    const std::int64_t nz2 = std::int64_t{light.normalZ} * light.normalZ;
    // One stride, worked out from the width, serves both buffers, so their rows must be contiguous
    // and padded as DibStride has it.
    const std::size_t stride = DibStride(width, 8);
    const auto p = [&](int row, int column) {
        return int{sourceBits[static_cast<std::size_t>(row) * stride + column]};
    };

    // Border pixels lack a full 3 x 3 neighbourhood, so they get the flat-surface brightness. With
    // a height of 1 both fills hit the same row.
    if (height > 0) {
        std::memset(outputBits, background, stride);
        std::memset(outputBits + static_cast<std::size_t>(height - 1) * stride, background, stride);
    }
    for (int i = 1; i < height - 1; ++i) {
        BYTE* out = outputBits + static_cast<std::size_t>(i) * stride;
        out[0] = background;
        out[width - 1] = background;
        for (int j = 1; j < width - 1; ++j) {
            // Left column minus right column; ny is the next row in memory minus the previous one.
            // With the light above and Depth 10 (normalZ 153), columns of 200 on the left and 100
            // on the right give nx = 300, dot = 66300 + 19431 = 85731, length 336.8 and a result
            // of 254. Swapped, dot is negative and the pixel is black.
            const int nx =
                p(i, j - 1) + p(i - 1, j - 1) + p(i + 1, j - 1) - p(i, j + 1) - p(i - 1, j + 1) - p(i + 1, j + 1);
            const int ny =
                p(i + 1, j - 1) + p(i + 1, j) + p(i + 1, j + 1) - p(i - 1, j - 1) - p(i - 1, j) - p(i - 1, j + 1);
            // Besides saving work, this keeps length2 above zero when a Depth over 1530 has made
            // normalZ 0.
            if (nx == 0 && ny == 0) {
                out[j] = background;
                continue;
            }
            const std::int64_t dot = std::int64_t{nx} * light.x + std::int64_t{ny} * light.y + nzlz;
            if (dot < 0) {
                out[j] = 0;
                continue;
            }
            const std::int64_t length2 = std::int64_t{nx} * nx + std::int64_t{ny} * ny + nz2;
            // Dividing by the normal's length alone leaves the cosine times the light's length,
            // which is at most 255.9, so the cast cannot overflow.
            out[j] = static_cast<BYTE>(static_cast<double>(dot) / std::sqrt(static_cast<double>(length2)));
        }
        if (params.progress && params.progress(params.progressUser, i + 1, height) == 0)
            return 0;
    }
    return 1;
}

CDIBPtr CEmboss::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    const auto* params = dynamic_cast<const CEmbossParams*>(&base);
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!params || !input || !factory)
        return output;
    const CDIBPtr flat = CopyDIBForProcessing(input);
    if (!flat)
        return output;
    const int format = flat->GetPixelFormat();
    const CDIBPtr grey = format == 72 ? flat : ConvertDIBPixelFormat(flat, 72, nullptr, nullptr, nullptr, 0);
    if (!grey || !grey->GetBits())
        return output;
    m_currentSource = grey;
    // The grey copy's palette only sets the size of the colour table here; EmbossGreyRows
    // overwrites up to 256 entries with the ramp.
    CDIBPtr relief = factory->GetDIB(grey->GetWidth(), grey->GetHeight(), 8, grey->GetNumColors(), grey->GetPalette());
    if (relief && EmbossGreyRows(relief->GetHeader(), relief->GetBits(), grey->GetHeader(), grey->GetBits(), *params)) {
        if (format != 72 && params->RestoreFormat == 1)
            relief = ConvertDIBPixelFormat(relief, format, nullptr, nullptr, nullptr, 0);
        output = relief;
    }
    m_currentSource = CDIBPtr();
    return output;
}
