// Feeds arbitrary text to the filter settings readers (every kind, arrays with a small capacity),
// to the earlier develop form's converter and to the curve-control reader: nothing may write past
// its destination, and results must stay finite where the readers promise so.

#include "imaging/CEITCCXMLParser.h"
#include "imaging/develop/DevelopRequest.h"
#include "imaging/develop/LegacyDevelopText.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void ReadEveryKind(CEITCCXMLParser& doc)
{
    for (const char16_t* id : {u"a", u"Strength", u"ExposureCompensationAmount", u"RGBNodesExX0"}) {
        std::int32_t i = 0;
        double f = 0;
        std::u16string s;
        doc.ReadInt(id, i);
        doc.ReadFloat(id, f);
        doc.ReadString(id, s, 16);
        if (s.size() > 15)
            std::abort();
        std::int32_t ints[8] = {};
        double floats[8] = {};
        std::int32_t count = -7;
        if (doc.ReadIntArray(id, ints, 8, count) && (count < 0 || count > 8))
            std::abort();
        if (doc.ReadFloatArray(id, floats, 8, count) && (count < 0 || count > 8))
            std::abort();
        std::vector<double> vector;
        doc.ReadFloatVector(id, vector, 8);
        if (vector.size() > 8)
            std::abort();
        doc.ReadDword(id, i);
        std::uint8_t bytes[8] = {};
        if (doc.ReadByteArray(id, bytes, 8, count) && (count < 0 || count > 8))
            std::abort();
        if (doc.ReadByteArrayCount(id, count) && count < 0)
            std::abort();
        doc.ReadStringCopy(id);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text;
    text.reserve(size);
    for (std::size_t i = 0; i < size; ++i)
        text.push_back(static_cast<char16_t>(data[i]));

    CEITCCXMLParser doc;
    if (doc.Parse(text) && doc.GetRoot() != nullptr) {
        ReadEveryKind(doc);
        doc.IndexParameters();
        ReadEveryKind(doc);
        CDevelopParams params(0);
        DevelopGroupMask mask;
        mask.SetAll();
        if (ConvertLegacyDevelopSettings(doc, params, mask)) {
            const double crop[] = {params.Crop.Left, params.Crop.Top, params.Crop.Right, params.Crop.Bottom,
                                   params.Rotation.StraightenAngle};
            for (double v : crop)
                if (!std::isfinite(v))
                    std::abort();
        }
    }

    DevelopRequest request;
    DevelopCurveGroup curves;
    if (ReadCurveControlText(text, &request, &curves)) {
        for (const DevelopRequestCurve& curve : request.cameraCurves)
            if (curve.count < 2 || curve.count > 256)
                std::abort();
    }
    return 0;
}
