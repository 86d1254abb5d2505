// STAND-IN: the developed size (see the header).

#include "filemodel/DevelopGeometryStandIn.h"

#include "imaging/CDevelopParams.h"

#include <cmath>
#include <utility>

namespace orquil::standin {
namespace {

int QuarterTurnAngle(const CDevelopParams& params)
{
    if (!params.Rotation.Active)
        return 0;
    switch (params.Rotation.Rotate90) {
    case 1: return 90;
    case 2: return 180;
    case -1: return -90;
    default: return 0;
    }
}

} // namespace

void GetOutputSize(std::int32_t width, std::int32_t height, std::int32_t rawOrientation, const CDevelopParams& params,
                   std::int32_t& outWidth, std::int32_t& outHeight)
{
    double w = width;
    double h = height;
    const int angle = QuarterTurnAngle(params) + rawOrientation;
    if (((angle % 180) + 180) % 180 == 90)
        std::swap(w, h);
    if (params.Rotation.Active && params.Rotation.StraightenAngle != 0.0) {
        const double radians = params.Rotation.StraightenAngle * 3.14159265358979323846 / 180.0;
        const double c = std::fabs(std::cos(radians));
        const double s = std::fabs(std::sin(radians));
        const double rw = w * c + h * s;
        const double rh = w * s + h * c;
        w = std::floor(rw + 0.5);
        h = std::floor(rh + 0.5);
    }
    const auto& crop = params.Crop;
    const bool cropActive =
        crop.Active && (crop.Left != 0.0 || crop.Top != 0.0 || crop.Right != 1.0 || crop.Bottom != 1.0);
    if (cropActive) {
        w = std::floor((crop.Right - crop.Left) * w + 0.5);
        h = std::floor((crop.Bottom - crop.Top) * h + 0.5);
    }
    // Settings from outside files may hold any numbers: a size that makes no sense keeps the picture's.
    const auto fits = [](double v) { return std::isfinite(v) && v >= 1.0 && v <= 2147483647.0; };
    if (!fits(w) || !fits(h)) {
        w = width;
        h = height;
    }
    outWidth = static_cast<std::int32_t>(w);
    outHeight = static_cast<std::int32_t>(h);
}

} // namespace orquil::standin
