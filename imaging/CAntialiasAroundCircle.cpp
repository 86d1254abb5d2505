/*
 * Copies a 24-bit image and paints everything outside a centred disc in the background colour,
 * mixing the two across a rim one pixel wide. Each row is copied whole first, so the later steps
 * touch only the rim and the outside. Squared distances settle the clear cases, and a square root
 * is taken only close to the edge.
 */
#include "imaging/CAntialiasAroundCircle.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CAntialiasAroundCircle::CAntialiasAroundCircle()
{
    m_acceptedFormats = {PF_RGB24};
}

CAntialiasAroundCircle::~CAntialiasAroundCircle() = default;

double AntialiasCircleRadius(int width, int height)
{
    // The factor is close to 1 / 2.1: a short side of 200 gives a radius of 95.238, which leaves
    // nearly 5 pixels between disc and border.
    return std::min(width, height) * 0.47619;
}

// The output is assigned only on the way out, after the last use of the source, so it may be the
// same pointer object as the input.
CDIBPtr CAntialiasAroundCircle::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    auto* params = dynamic_cast<CAntialiasAroundCircleParams*>(&base);
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!params || !input.IsValid() || !factory || input->GetBitCount() != 24) {
        output = CDIBPtr();
        return output;
    }
    const CDIB& source = *input.Get();
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    CDIBPtr target = factory->GetDIB(width, height, 24);
    if (!target.IsValid()) {
        output = CDIBPtr();
        return output;
    }
    const double radius = AntialiasCircleRadius(width, height);
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    // For a tiny radius the bound is 0. No square is below that, so both shortcuts are off and the
    // exact tests decide.
    const double innerSquared = radius > 1e-3 ? (radius - 1e-3) * (radius - 1e-3) : 0.0;
    const double outerSquared = (radius + 1.0 + 1e-3) * (radius + 1.0 + 1e-3);
    const BYTE background[3] = {GetBValue(params->backgroundColor), GetGValue(params->backgroundColor),
                                GetRValue(params->backgroundColor)};
    for (int row = 0; row < height; ++row) {
        const BYTE* from = source.GetScanLine(row);
        BYTE* to = target->GetScanLine(row);
        if (!from || !to) {
            output = CDIBPtr();
            return output;
        }
        std::memcpy(to, from, static_cast<std::size_t>(width) * 3);
        // Memory rows run bottom-up; the distance is measured from each pixel's centre.
        const double dy = (height - 1 - row) + 0.5 - cy;
        // The row's middle run lies well inside the circle (a pixel's margin on each side):
        // it keeps its copied pixels untested.
        int skipFrom = width;
        // With both ends at the width, a row that misses the inner circle never meets the jump and
        // is tested pixel by pixel.
        int skipTo = width;
        if (dy * dy < innerSquared) {
            const double half = std::sqrt(innerSquared - dy * dy);
            skipFrom = std::max(0, static_cast<int>(std::ceil(cx - 0.5 - half)) + 1);
            // For a 200 by 200 image, a row next to the centre skips columns 6 to 193. The lower
            // limit matters on very short chords: an end before skipFrom would send x back and
            // loop forever.
            skipTo = std::max(skipFrom, std::min(width, static_cast<int>(std::floor(cx - 0.5 + half))));
        }
        for (int x = 0; x < width; ++x) {
            // The pixel at skipTo still needs its test, so the loop goes on with it instead of
            // starting a new turn.
            if (x == skipFrom)
                x = skipTo;
            if (x >= width)
                break;
            const double dx = x + 0.5 - cx;
            const double squared = dx * dx + dy * dy;
            // Clear of the edge band by a margin the rounding cannot cross: no root needed.
            if (squared < innerSquared)
                continue;
            BYTE* pixel = to + static_cast<std::size_t>(x) * 3;
            if (squared > outerSquared) {
                pixel[0] = background[0];
                pixel[1] = background[1];
                pixel[2] = background[2];
                continue;
            }
            const double distance = std::sqrt(squared);
            if (distance <= radius)
                continue;
            if (distance > radius + 1.0) {
                std::memcpy(pixel, background, 3);
                continue;
            }
            // The weight grows from 0 at the radius to 1 one pixel further out, meeting the
            // untouched and the painted pixels without a step. Adding 0.5 rounds: 100 against a
            // background of 255 at weight 0.5 becomes 178.
            const double weight = distance - radius;
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<BYTE>(pixel[c] + (background[c] - pixel[c]) * weight + 0.5);
        }
    }
    output = target;
    return output;
}
