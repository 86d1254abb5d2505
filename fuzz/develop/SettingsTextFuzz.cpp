// Feeds arbitrary text to the filter settings readers (every kind, arrays with a small capacity),
// to the earlier develop form's converter and to the curve-control reader: nothing may write past
// its destination, and results must stay finite where the readers promise so. Settings the text
// carries are then rendered through the render tables and the tune worker on 16 x 16 pixels, and
// through the whole develop processor (tuning, colour steps, neighbourhood effects, histograms,
// geometry and repair strokes) on a 16 x 16 picture and on 16 x 16 camera data.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopRequest.h"
#include "imaging/develop/DevelopStages.h"
#include "imaging/develop/LegacyDevelopText.h"
#include "imaging/develop/tune/DevelopRenderTables.h"
#include "imaging/develop/tune/LightingAnalysis.h"
#include "imaging/develop/tune/TunePixelWorker.h"
#include "imaging/filters/adjust/CLCELightCurve.h"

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

// The settings as the tune stage takes them, on a small gradient: no table may be read outside.
void RenderThroughTheTuneWorker(const std::u16string& text)
{
    CDevelopParams params(1);
    if (!ParseDevelopSettings(text, params))
        return;
    static const bool factory = (CDIBFactory::CreateInstance(), true);
    (void)factory;
    DevelopRenderTables tables;
    tables.Prepare(params, RenderTableInputs{}, nullptr, nullptr);
    CDIBPtr source = CDIBFactory::Acquire()->GetDIB(16, 16, 64);
    if (!source.IsValid())
        return;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            auto* p = reinterpret_cast<WORD*>(source->GetScanLine(y)) + 4 * x;
            p[0] = static_cast<WORD>(x * 4369), p[1] = static_cast<WORD>(y * 4369),
            p[2] = static_cast<WORD>(65535 - x * 4096);
            p[3] = 0;
        }
    TunePassJob job;
    job.tables = &tables;
    job.source = source;
    job.output = CDIBFactory::Acquire()->GetDIB(16, 16, 64);
    job.processRect = job.outputRect = RECT{0, 0, 16, 16};
    job.exposure = std::exp2(params.Exposure.Exposure);
    job.highlightRecovery = params.Exposure.HighlightRecovery > 0.0;
    job.inverseHighlightCompression = 1.0 / tables.highlightCompression;
    job.fillLight = !tables.fillLut.empty();
    job.contrast = !tables.contrastLut.empty();
    job.defringe = 1;
    job.edgeMask = CDIBPtr(CDIBFactory::Acquire()->GetDIB(16, 16, 8));
    if (job.edgeMask.IsValid())
        std::fill_n(job.edgeMask->GetBits(), job.edgeMask->GetImageSize(), 200);
    job.hueCentre = static_cast<float>((params.ChromaticAberration.nDefringeColor - 50) * 0.005 + 0.8);
    job.defringeStrength = static_cast<float>(params.ChromaticAberration.nDefringeStrength * 0.1);
    FillDefringeWeights(job.defringeWeight);
    job.sample = 1;
    if (TuneRawPixels(job) == -1 && job.output.IsValid())
        std::abort();
    CLCELightCurve curve;
    SetUpLightCurve(curve, params, [] { return 0; });
}

// The settings through the processor's full chain: a result or none, never a read outside.
void RenderThroughTheProcessor(const std::u16string& text)
{
    for (const int bits : {24, 64}) {
        CDevelopParams params(bits == 64 ? 1 : 0);
        if (!ParseDevelopSettings(text, params))
            return;
        CDIBPtr source = CDIBFactory::Acquire()->GetDIB(16, 16, bits);
        if (!source.IsValid())
            return;
        for (int y = 0; y < 16; ++y) {
            BYTE* row = source->GetScanLine(y);
            for (int x = 0; x < 16 * bits / 8; ++x)
                row[x] = static_cast<BYTE>(x * 13 + y * 7);
        }
        if (bits == 64)
            source->AddFlags(32);
        CDevelopProcessor processor;
        processor.SetStageOperations(BoundDevelopStageOperations());
        DevelopRequest request;
        request.wantHistograms = 1;
        request.pageRender = 1;
        if (bits == 64) {
            request.isRaw = 1;
            request.rawSettings.whiteLevel = 65535;
            request.channelMultipliers = {1.0, 1.0, 1.0, 1.0};
            request.convertTo8Bit = 1;
        }
        processor.SetRequest(request);
        CDIBPtr out;
        processor.Apply(out, source, params);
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

    RenderThroughTheTuneWorker(text);
    RenderThroughTheProcessor(text);

    DevelopRequest request;
    DevelopCurveGroup curves;
    if (ReadCurveControlText(text, &request, &curves)) {
        for (const DevelopRequestCurve& curve : request.cameraCurves)
            if (curve.count < 2 || curve.count > 256)
                std::abort();
    }
    return 0;
}
