/*
 * Builds each print from two templates drawn once before the loop: a grey frame, white at the rim
 * and black in the window, and an all-white cover of the same size. Every round turns both by one
 * angle; the turned cover is the opacity mask, the turned frame tells paper from window. The
 * shadow is blended onto the canvas first, then the print, so later prints lie on earlier ones.
 * Angle, column and row are drawn in that order after seeding, so another order or an extra draw
 * changes the whole heap for a given seed.
 */
#include "imaging/filters/effects/CCollage.h"

#include "imaging/BlendLayerDIBs.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/ClassicRandom.h"
#include "imaging/CompositeDIB.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/FillCopy.h"
#include "imaging/filters/adjust/CFreeAngleRotate.h"
#include "imaging/filters/effects/EffectFrame.h"

#include <cmath>
#include <cstring>

using namespace orquil::imaging;
namespace fx = orquil::imaging::effects;

namespace {

// More prints than this only bury the same canvas deeper; a block asking for more would hang.
constexpr int kMostPrints = 100000;

// The rotation opens corners that the source does not cover, and fill decides what they hold. The
// cover takes 0, so its corners stay transparent in the mask; the frame takes white, so its
// corners count as paper and not as window.
CDIBPtr Turned(const CDIBPtr& source, int angle, int style, COLORREF fill)
{
    CFreeAngleRotateParams turn;
    turn.Angle = angle;
    turn.Interpolation = style == 2 ? 2 : 0;
    turn.SmoothBorder = 1;
    turn.FillColor = fill;
    CFreeAngleRotate rotate;
    CDIBPtr result;
    return rotate.Apply(result, source, turn);
}

LayerBlendParams At(int x, int y)
{
    LayerBlendParams p;
    p.X = x;
    p.Y = y;
    return p;
}

} // namespace

CCollage::CCollage() = default;
CCollage::~CCollage() = default;

// Smaller prints need more pieces to cover the canvas. With a count of 100, size 0 gives 225
// prints, size 50 gives 100, and size 100 gives 25 (25.5 truncated).
int CollagePrintCount(const CCollageParams& params)
{
    const double share = 1.5 - params.size * 0.01;
    const int k = fx::TruncToInt(params.count * share * share + 0.5);
    return std::clamp(k, 1, kMostPrints);
}

CDIBPtr CCollage::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope scope(m_currentSource, input);
    // Cleared first, so that every early return below hands back null. The canvas reaches output
    // only after the last print.
    output = CDIBPtr();
    auto* block = dynamic_cast<CCollageParams*>(&params);
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!block || !input || input->GetBitCount() != 24 || !factory)
        return output;
    const int W = input->GetWidth(), H = input->GetHeight();
    const double D = input->GetDiagonal();
    CDIBPtr canvas = NewOutputLike(input);
    if (!canvas)
        return output;
    SeedRandom(static_cast<unsigned>(block->seed));
    FillDIB(canvas, block->backgroundColour, 0);

    // The print width runs from 5 percent of the diagonal at size 0 to 35 percent at size 100, and
    // the height is 1.2 times the width. A diagonal of 1000 at size 50 gives 200 by 240.
    const double m = (block->size * 0.01 * 6 + 1) * 0.05;
    const int frameWidth = std::max(fx::TruncToInt(D * m), 1);
    const int frameHeight = std::max(fx::TruncToInt(D * m * 6 * 0.2), 1);
    CDIBPtr frame = factory->GetGreyDIB(frameWidth, frameHeight);
    if (!frame)
        return output;
    // The rim is a twentieth of the width but at least 2, so tiny prints still show one. For a
    // width of 200 it is 10, and the band at the first rows is 25. Scan lines count from the
    // bottom, as the source row below shows, so that thick band is the lower edge before turning.
    const int b = std::max(fx::TruncToInt(frameWidth * 0.05), 2);
    for (int row = 0; row < frameHeight; ++row) {
        BYTE* line = frame->GetScanLine(row);
        const bool edge = row < fx::TruncToInt(b * 2.5) || row > frameHeight - b;
        for (int x = 0; x < frameWidth; ++x)
            line[x] = edge || x < b || x > frameWidth - b ? 255 : 0;
    }
    // The window test below reads the turned frame at three bytes a pixel, hence the 24-bit copy.
    const CDIBPtr frame24 = ConvertDIBPixelFormat(frame, PF_RGB24, nullptr, nullptr, nullptr, 0);
    CDIBPtr cover = factory->GetGreyDIB(frameWidth, frameHeight);
    if (!frame24 || !cover)
        return output;
    FillDIB(cover, 255, 0);

    const int prints = CollagePrintCount(*block);
    // Each print is a handful of small buffers: one thread does them faster than a team.
    const OneThreadScope oneThread;
    // For a diagonal of 1000 the blur radius r is 40 and v is 10 - 40 = -30. The shadow picture
    // carries a margin of r on each side, so placing it at x - 30 puts the shape itself at x + 10:
    // v takes the margin back and leaves an offset of one percent of the diagonal.
    const int shadowRadius = fx::TruncToInt(D * 0.04 + 0.5);
    const int r = shadowRadius < 2 ? 1 : shadowRadius;
    const int v = fx::TruncToInt(D * 0.01 + 0.5) - r;
    for (int i = 0; i < prints; ++i) {
        const int angle = Random() * 360 / 32767;
        CDIBPtr mask = Turned(cover, angle, block->style, 0);
        const CDIBPtr print = Turned(frame24, angle, block->style, 0x00FFFFFF);
        // The mask is used as opacity and must be 8-bit grey, whatever format the rotation answers
        // with.
        if (mask && mask->GetPixelFormat() != PF_GREY8)
            mask = ConvertDIBPixelFormat(mask, PF_GREY8, nullptr, nullptr, nullptr, 0);
        if (!mask || !print || print->GetBitCount() != 24)
            return output;
        const int pw = print->GetWidth(), ph = print->GetHeight();
        // A draw of 0 puts the print at the left edge and 32767 at W - pw, flush with the right
        // one. For a print wider than the canvas the span is negative, so x is zero or less and
        // the print hangs over the edges.
        const int x = fx::TruncToInt(Random() * static_cast<double>(static_cast<long long>(W) - pw) / 32767);
        const int y = fx::TruncToInt(Random() * static_cast<double>(static_cast<long long>(H) - ph) / 32767);

        // The margin gives the blur room to spread; without it the shadow would be cut off at the
        // outline of the mask.
        CDIBPtr padded = factory->GetGreyDIB(mask->GetWidth() + 2 * r, mask->GetHeight() + 2 * r);
        if (!padded)
            return output;
        FillDIB(padded, 0, 0);
        const LayerBlendParams middle = At(r, r);
        BlendLayerDIB(padded, CDIBPtr(), mask, CDIBPtr(), &middle, nullptr, nullptr);
        CGaussianBlurParams blur;
        blur.Radius = static_cast<float>(r);
        blur.IntegerKernel = 1;
        CGaussianBlur blurrer;
        CDIBPtr shadow;
        blurrer.Apply(shadow, padded, blur);
        CDIBPtr black = factory->GetDIB(padded->GetWidth(), padded->GetHeight(), 24);
        CDIBPtr picture = factory->GetDIB(pw, ph, 24);
        if (!shadow || !black || !picture)
            return output;
        FillDIB(black, 0, 0);
        // White is the paper: pixels skipped below because they lie outside the input keep it.
        FillDIB(picture, 0x00FFFFFF, 0);
        for (int row = 0; row < ph; ++row) {
            // y counts from the top but scan lines from the bottom. With H 100, y 10 and ph 30,
            // print row 0 reads input row 60 and row 29 reads row 89, so the window shows just
            // what lies at that place in the input.
            const long long source = static_cast<long long>(row) + H - y - ph;
            if (source < 0 || source >= H)
                continue;
            const BYTE* in = input->GetScanLine(static_cast<int>(source));
            const BYTE* f = print->GetScanLine(row);
            BYTE* out = picture->GetScanLine(row);
            const long long columns = std::min<long long>(pw, static_cast<long long>(W) - x);
            for (int j = 0; j < columns; ++j) {
                const long long column = static_cast<long long>(x) + j;
                if (column < 0 || column >= W)
                    continue;
                // The share of the picture in percent: 0 on white paper, 100 in the black window,
                // between them on edges softened by the turn. A frame value of 51 gives 80, and an
                // input sample of 100 then becomes (8000 + 5100 + 50) / 100 = 131.
                const int alpha = static_cast<int>(std::rint((1.0 - f[3 * j] / 255.0) * 100));
                for (int c = 0; c < 3; ++c)
                    out[3 * j + c] = static_cast<BYTE>(
                        (alpha * in[3 * column + c] + out[3 * j + c] * (100 - alpha) + 50) / 100);
            }
        }
        const LayerBlendParams shadowAt = At(fx::TruncToInt(static_cast<double>(x) + v),
                                             fx::TruncToInt(static_cast<double>(y) + v));
        // Black is blended with the blurred mask as its opacity. This has to come before the
        // print, which would otherwise be darkened by its own shadow.
        BlendLayerDIB(canvas, CDIBPtr(), black, shadow, &shadowAt, nullptr, nullptr);
        const LayerBlendParams printAt = At(x, y);
        BlendLayerDIB(canvas, CDIBPtr(), picture, mask, &printAt, nullptr, nullptr);
        if (!fx::Step(params, i, prints))
            return output;
    }
    return output = canvas;
}

CDIBPtr ApplyWithDefaults(CCollage& filter, CDIBPtr& output, const CDIBPtr& input)
{
    return fx::ApplyDefaults<CCollageParams>(filter, output, input);
}
