// STAND-IN: the geometry keys of develop settings and the developed size (see the header).

#include "filemodel/DevelopGeometryStandIn.h"

#include "core/CXMLParser.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace orquil::standin {
namespace {

void Walk(XMLNode& node, DevelopGeometry& params, std::uint32_t& seen)
{
    const XMLAttribute* id = node.FindAttribute(u"id");
    const std::u16string* text = node.GetText();
    if (id != nullptr && text != nullptr && (node.GetName() == u"int" || node.GetName() == u"float")) {
        const std::string value(text->begin(), text->end());
        const std::u16string& key = id->GetValue();
        const auto asInt = [&] { return static_cast<std::int32_t>(std::strtol(value.c_str(), nullptr, 10)); };
        const auto asFloat = [&] { return std::strtof(value.c_str(), nullptr); };
        // The first occurrence of a key counts.
        const auto first = [&](std::uint32_t bit) {
            if (seen & bit)
                return false;
            seen |= bit;
            return true;
        };
        if (key == u"Rotation.Active" && first(1u << 0)) {
            params.rotationActive = asInt();
            params.groups |= 1;
        } else if (key == u"Rotation.Rotate90" && first(1u << 1)) {
            params.rotate90 = asInt();
            params.groups |= 1;
        } else if (key == u"Rotation.StraightenAngle" && first(1u << 2)) {
            params.straightenAngle = asFloat();
            params.groups |= 1;
        } else if (key == u"Crop.Active" && first(1u << 3)) {
            params.cropActive = asInt();
            params.groups |= 2;
        } else if (key == u"Crop.Left" && first(1u << 4)) {
            params.cropLeft = asFloat();
            params.groups |= 2;
        } else if (key == u"Crop.Top" && first(1u << 5)) {
            params.cropTop = asFloat();
            params.groups |= 2;
        } else if (key == u"Crop.Right" && first(1u << 6)) {
            params.cropRight = asFloat();
            params.groups |= 2;
        } else if (key == u"Crop.Bottom" && first(1u << 7)) {
            params.cropBottom = asFloat();
            params.groups |= 2;
        }
    }
    for (const auto& child : node.GetChildren())
        Walk(*child, params, seen);
}

int QuarterTurnAngle(const DevelopGeometry& params)
{
    if (!params.rotationActive)
        return 0;
    switch (params.rotate90) {
    case 1: return 90;
    case 2: return 180;
    case -1: return -90;
    default: return 0;
    }
}

} // namespace

bool ParseDevelopSettingsGroups(std::u16string_view text, DevelopGeometry& params)
{
    zel::CXMLParser parser;
    if (!parser.Parse(text) || parser.GetRoot() == nullptr)
        return false;
    DevelopGeometry parsed = params;
    parsed.groups = 0;
    std::uint32_t seen = 0;
    Walk(*parser.GetRoot(), parsed, seen);
    params = parsed;
    return true;
}

void GetOutputSize(std::int32_t width, std::int32_t height, std::int32_t rawOrientation, const DevelopGeometry& params,
                   std::int32_t& outWidth, std::int32_t& outHeight)
{
    double w = width;
    double h = height;
    const int angle = QuarterTurnAngle(params) + rawOrientation;
    if (((angle % 180) + 180) % 180 == 90)
        std::swap(w, h);
    if (params.rotationActive && params.straightenAngle != 0.0f) {
        const double radians = params.straightenAngle * 3.14159265358979323846 / 180.0;
        const double c = std::fabs(std::cos(radians));
        const double s = std::fabs(std::sin(radians));
        const double rw = w * c + h * s;
        const double rh = w * s + h * c;
        w = std::floor(rw + 0.5);
        h = std::floor(rh + 0.5);
    }
    const bool cropActive = params.cropActive && (params.cropLeft != 0.0f || params.cropTop != 0.0f ||
                                                  params.cropRight != 1.0f || params.cropBottom != 1.0f);
    if (cropActive) {
        w = std::floor((params.cropRight - params.cropLeft) * w + 0.5);
        h = std::floor((params.cropBottom - params.cropTop) * h + 0.5);
    }
    outWidth = static_cast<std::int32_t>(w);
    outHeight = static_cast<std::int32_t>(h);
}

} // namespace orquil::standin
