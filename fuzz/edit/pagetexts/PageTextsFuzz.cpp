// Feeds one parameter text to every page of the tool sheets: the page reads it, writes its own text
// back and renders a 16 x 16 picture (the tone, colour and geometry pages). Nothing may crash or read past a buffer, and the page's own
// text must read back to itself.

#include "edit/pages/AdvancedColorPages.h"
#include "edit/pages/ColorPages.h"
#include "edit/pages/CurvesPage.h"
#include "edit/pages/ExposurePages.h"
#include "edit/pages/LevelsPage.h"
#include "edit/pages/LightingPages.h"
#include "edit/pages/TemperaturePage.h"
#include "edit/pages/effects/CSliderTabFilterPage.h"
#include "edit/pages/effects/DetailBrushPage.h"
#include "edit/pages/effects/DrawingToolsPage.h"
#include "edit/pages/effects/EdgePages.h"
#include "edit/pages/effects/ImageDifferencePage.h"
#include "edit/pages/effects/NoisePages.h"
#include "edit/pages/effects/RepairToolPage.h"
#include "edit/pages/effects/SharpnessPages.h"
#include "edit/pages/effects/TiltShiftPage.h"
#include "edit/pages/effects/UserConvolutionPage.h"
#include "edit/pages/effects/SliderEffectCatalogue.h"
#include "edit/pages/geometry/BordersPage.h"
#include "edit/pages/geometry/CropPage.h"
#include "edit/pages/geometry/ResizePage.h"
#include "edit/pages/geometry/RotatePages.h"
#include "edit/pages/geometry/TextBubblePage.h"
#include "edit/pages/geometry/VignettePage.h"
#include "edit/pages/geometry/WatermarkPage.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/Histogram.h"

#include "tests/support/OutsideLibraryCaches.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The text pages measure fonts, which leaves fontconfig's process-wide cache behind.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this hook by its fixed name and reads the returned patterns as its
    // suppression list.
    return orquil::test::kOutsideLibraryCaches;
}

namespace {

// Plays the sheet that owns the pages. Every page attached during one input shares this picture
// and this histogram, so a page that changed the picture would change what the later pages see.
class Host : public IFilterCB {
public:
    // Reports success without rendering anything; the loops below call RenderFilteredImage
    // themselves.
    int RequestPreview(int, int, int, int) override { return 1; }
    CDIBPtr* GetDisplayImage(CDIBPtr* out, int) override
    {
        *out = image;
        return out;
    }
    void SetSheetCapabilities(const std::uint32_t*, int, int) override {}
    // The one histogram member is reset to 256 bins and refilled on each call, so a returned
    // pointer shows the newest picture asked about, not the one it was first requested for. A
    // failed computation gives null, which pages have to cope with.
    const Histogram* GetHistogram(const CDIBPtr& of) override
    {
        histogram.Reset(256);
        return ComputeHistograms(of, histogram.red.data(), histogram.green.data(), histogram.blue.data(),
                                 histogram.luminance.data(), nullptr, nullptr)
                   ? &histogram
                   : nullptr;
    }
    CDIBPtr image;
    Histogram histogram;
};

// Built once, on the first input, because Qt widgets need a QApplication before they are
// constructed. QApplication keeps references to argc and argv, so these are static and last as
// long as it does.
QApplication& Application()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // The final 0 keeps a platform already set in the environment; otherwise Qt runs without a
        // display.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Makes a 16 x 16 picture of 24 bits, 48 bytes to a row and 768 in all. A shorter input repeats:
// with 100 bytes, row 2 column 4 is offset 100 and takes data[0] again. An empty input gives a
// ramp from 0 to 235 in each row, which also avoids a remainder by zero.
CDIBPtr Picture(const std::uint8_t* data, std::size_t size)
{
    // The factory has to exist before Acquire is used on the next line.
    CDIBFactory::CreateInstance();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(16, 16, 24);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 48; ++x)
            dib->GetScanLine(y)[x] = size ? data[(y * 48 + x) % size] : static_cast<std::uint8_t>(x * 5);
    return dib;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Application();
    std::u16string text;
    // Pairs are joined low byte first, so 41 00 (hex) becomes the letter A. Zero units and
    // unpaired surrogates can occur, and i + 1 < size keeps the second read inside the input.
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    // An odd last byte becomes a unit of its own, so a one-byte input still gives a one-character
    // text.
    if (size % 2)
        text.push_back(static_cast<char16_t>(data[size - 1]));
    Host host;
    host.image = Picture(data, size);
    // The list holds makers rather than pages because each round needs two fresh instances of the
    // same kind, the second with no state left over from the first.
    std::vector<std::function<std::unique_ptr<CTabFilterPage>()>> pages = {
        [] { return std::make_unique<CExposureAutoDlg>(); },
        [] { return std::make_unique<CExposureBrightnessDlg>(); },
        [] { return std::make_unique<CExposureLevelsDlg>(); },
        [] { return std::make_unique<CColorAutoDlg>(); },
        [] { return std::make_unique<CColorHSLDlg>(); },
        [] { return std::make_unique<CColorCastDlg>(); },
        [] { return std::make_unique<CChannelMixerDlg>(); },
        [] { return std::make_unique<CSplitToneDlg>(); },
        [] { return std::make_unique<CCurvesDlg>(); },
        [] { return std::make_unique<CLCESimple2Dlg>(); },
        [] { return std::make_unique<CLCEToneEQDlg>(); },
        [] { return std::make_unique<CLCELightCurveDlg>(); },
        [] { return std::make_unique<CColorTemperatureDlg>(); },
        [] { return std::make_unique<CAdvancedColorNewDlg>(); },
        [] { return std::make_unique<CAdvancedColorOldDlg>(); },
        [] { return std::make_unique<CSharpnessSimpleDlg>(); },
        [] { return std::make_unique<CSharpnessUnsharpMaskDlg>(); },
        [] { return std::make_unique<CSharpnessBlurDlg>(); },
        [] { return std::make_unique<CNoiseRemoveDlg>(); },
        [] { return std::make_unique<CNoiseAddDlg>(); },
        [] { return std::make_unique<CColoredEdgesDlg>(); },
        [] { return std::make_unique<CFurryEdgesDlg>(); },
        [] { return std::make_unique<CWindDlg>(); },
        [] { return std::make_unique<CTiltShiftDlg>(); },
        [] { return std::make_unique<CUserDefinedConvolutionDlg>(); },
        [] { return std::make_unique<CImageDifferenceDlg>(); },
        [] { return std::make_unique<CDetailBrushDlg>(); },
        [] { return std::make_unique<CRepairToolDlg>(); },
        [] { return std::make_unique<CDrawingToolsDlg>(); },
    };
    // Adds one maker per catalogue effect, all using the same page class. The effect number is
    // copied into the lambda, which runs only after this loop has ended.
    for (const orquil::effects::EffectPlan& plan : orquil::effects::AllEffects())
        pages.push_back([effect = plan.effect]() -> std::unique_ptr<CTabFilterPage> {
            auto page = std::make_unique<CSliderTabFilterPage>();
            // ConfigureEffect takes no argument, so the number has to be set before it.
            page->SetEffectNumber(effect);
            page->ConfigureEffect();
            return page;
        });
    for (const auto& make : pages) {
        auto page = make();
        PageInfo info;
        // Attached before the text is set, so the host is already there if reading the text asks
        // for the picture or its histogram.
        page->AttachManager(info, &host);
        page->SetXMLParameterString(PresetEntry{text, u""}, 0);
        std::u16string written;
        page->GetXMLParameterString(written);
        // The second copy gets no host, so its text has to come from the written parameters alone.
        auto again = make();
        again->SetXMLParameterString(PresetEntry{written, u""}, 0);
        std::u16string twice;
        again->GetXMLParameterString(twice);
        // The input itself is not compared, since a page may drop or correct parts of arbitrary
        // text. What must hold is that the page's own output is a fixed point: text gives written,
        // and written gives written again.
        if (twice != written)
            std::abort();
        CDIBPtr out;
        RenderRequest request;
        // Renders the whole picture with whatever settings the text left in the first copy. The
        // result is not examined; the call only has to finish without a bad access.
        page->RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request);
    }
    // The geometry pages read the picture's size through the host, so both copies are attached.
    const std::vector<std::function<std::unique_ptr<CTabFilterPage>()>> geometryPages = {
        [] { return std::make_unique<CRotateAngleDlg>(); },
        [] { return std::make_unique<CFlipDlg>(); },
        [] { return std::make_unique<CCropDlg>(); },
        [] { return std::make_unique<CResizeDlg>(); },
        [] { return std::make_unique<CVignetteDlg>(); },
        [] { return std::make_unique<CBorderDlg>(); },
        [] { return std::make_unique<CWatermarkDlg>(); },
        [] { return std::make_unique<CBubbleTextDlg>(); },
    };
    for (const auto& make : geometryPages) {
        auto page = make();
        PageInfo info;
        page->AttachManager(info, &host);
        page->SetXMLParameterString(PresetEntry{text, u""}, 0);
        std::u16string written;
        page->GetXMLParameterString(written);
        auto again = make();
        // Without the host this copy would lack the picture size the first one had, and the two
        // texts could differ for that reason alone.
        again->AttachManager(info, &host);
        again->SetXMLParameterString(PresetEntry{written, u""}, 0);
        std::u16string twice;
        again->GetXMLParameterString(twice);
        if (twice != written)
            std::abort();
        CDIBPtr out;
        RenderRequest request;
        // Geometry pages may produce another size than 16 x 16, so out starts empty and nothing is
        // assumed about its dimensions.
        page->RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request);
    }
    // The recent watermarks value as stored: any bytes decode, and what they decode to encodes back.
    const std::vector<std::u16string> paths = orquil::geometry::DecodeRecentWatermarks(data, size);
    // The comparison is made on the decoded paths and not on the bytes, because arbitrary input
    // need not be in the form the encoder writes. An empty list has to survive the round trip too.
    const std::vector<std::uint8_t> encoded = orquil::geometry::EncodeRecentWatermarks(paths);
    if (orquil::geometry::DecodeRecentWatermarks(encoded.data(), encoded.size()) != paths)
        std::abort();
    return 0;
}
