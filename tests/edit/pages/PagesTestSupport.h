#pragma once
// What the page and sheet tests share: a recording host, small made images and the test bundle.

#include "edit/IFilterCB.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/Histogram.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "ui/ColorSchemes.h"
#include "ui/CtlColor.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QImage>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orquil::test {

/// A host that records what pages ask of it.
class FakeHost : public IFilterCB {
public:
    int RequestPreview(int always, int clearSecondary, int refreshMasks, int force) override
    {
        previews.push_back({always, clearSecondary, refreshMasks, force});
        return 1;
    }
    CDIBPtr* GetDisplayImage(CDIBPtr* out, int) override
    {
        *out = image;
        return out;
    }
    void SetSheetCapabilities(const std::uint32_t caps[2], int, int) override
    {
        activations.push_back({caps[0], caps[1]});
    }
    const Histogram* GetHistogram(const CDIBPtr& forImage) override
    {
        const CDIBPtr& of = forImage.IsValid() ? forImage : image;
        if (!of.IsValid())
            return nullptr;
        histogram.Reset(of->GetBitCount() == 64 ? 65536 : 256);
        if (!ComputeHistograms(of, histogram.red.data(), histogram.green.data(), histogram.blue.data(),
                               histogram.luminance.data(), nullptr, nullptr))
            return nullptr;
        return &histogram;
    }
    int GetUndoSteps(int redo) override { return redo ? redoSteps : undoSteps; }
    void UndoStep(int redo) override { undone.push_back(redo); }
    void PostViewCommand(int code) override { viewCommands.push_back(code); }
    int HoldViewTab(int released) override
    {
        viewTabs.push_back(released);
        return 1;
    }
    void SetPreviewOption(int option) override { previewOptions.push_back(option); }
    void SetRenderHint(int hint) override { renderHints.push_back(hint); }
    int GetRenderHint() const override { return renderHints.empty() ? 0 : renderHints.back(); }
    CEditViewTool* GetViewTool() const override { return viewTool; }
    int NotifyKeyState(int code, int maskIndex) override
    {
        maskKeys.push_back(code * 100 + maskIndex);
        return masksTakeKeys;
    }
    int ToggleMaskButtonB() override
    {
        maskKeys.push_back('B');
        return masksTakeKeys;
    }
    int ToggleMaskButtonG() override
    {
        maskKeys.push_back('G');
        return masksTakeKeys;
    }
    CEditDIBView* GetEditView() const override { return editView; }
    void ShowViewMessage(int id, const std::u16string&, double) override { messages.push_back(id); }
    void DismissViewMessage(int id) override { messages.push_back(-id); }

    struct Preview {
        int always, clearSecondary, refreshMasks, force;
    };
    std::vector<Preview> previews;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> activations;
    std::vector<int> undone;
    std::vector<int> viewCommands;
    std::vector<int> viewTabs;
    std::vector<int> renderHints;
    std::vector<int> previewOptions;
    std::vector<int> messages; ///< on-screen message ids shown, dismissed ones negated
    int undoSteps = 0;
    int redoSteps = 0;
    CDIBPtr image;
    Histogram histogram;
    CEditViewTool* viewTool = nullptr;
    CEditDIBView* editView = nullptr;
    std::vector<int> maskKeys; ///< S as 100 x code + mask index, B and G as their letters
    int masksTakeKeys = 0;
};

inline void EnsurePagesBundle()
{
    EnsureApplication();
    if (!orquil::lang::IsBundleLoaded())
        orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
}

/// A 24-bit picture whose pixel (x, y) the function gives as blue, green, red.
inline CDIBPtr MakePicture(int width, int height, const std::function<void(int, int, BYTE*)>& pixel, int bits = 24)
{
    CDIBFactory::CreateInstance();
    CDIBPtr dib = bits == 8 ? CDIBFactory::Acquire()->GetGreyDIB(width, height)
                            : CDIBFactory::Acquire()->GetDIB(width, height, bits);
    const int channels = bits / 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE bgr[3];
            pixel(x, y, bgr);
            BYTE* p = dib->GetScanLine(y) + channels * x;
            if (bits == 8) {
                p[0] = bgr[0];
            } else if (bits == 64) {
                auto* q = reinterpret_cast<std::uint16_t*>(dib->GetScanLine(y)) + 4 * x;
                for (int c = 0; c < 3; ++c)
                    q[c] = static_cast<std::uint16_t>(bgr[c] * 257);
                q[3] = 0;
            } else {
                p[0] = bgr[0];
                p[1] = bgr[1];
                p[2] = bgr[2];
            }
        }
    return dib;
}

/// A soft ramp of middle tones: the automatic methods have something to stretch.
inline CDIBPtr MakeRamp(int width, int height, int bits = 24)
{
    return MakePicture(width, height, [&](int x, int y, BYTE* p) {
        p[0] = static_cast<BYTE>(60 + (x * 100) / width);
        p[1] = static_cast<BYTE>(70 + (y * 90) / height);
        p[2] = static_cast<BYTE>(80 + ((x + y) * 60) / (width + height));
    }, bits);
}

inline bool SameBytes(const CDIBPtr& a, const CDIBPtr& b)
{
    if (!a.IsValid() || !b.IsValid() || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return false;
    const int rowBytes = (a->GetWidth() * a->GetBitCount() + 7) / 8;
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), static_cast<std::size_t>(rowBytes)) != 0)
            return false;
    return true;
}

/// A fixture with the test bundle loaded and a host showing a ramp of the given size.
template <int Width, int Height> class RampHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsurePagesBundle(); }
    void SetUp() override { host.image = MakeRamp(Width, Height); }
    FakeHost host;
};

/// A parameter text of the command holding these integers, in order.
inline std::u16string ParameterText(std::u16string_view command,
                                    std::initializer_list<std::pair<std::u16string_view, int>> values)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(command);
    for (const auto& [id, value] : values)
        parser.WriteInt(id, value);
    std::u16string text;
    parser.Write(text);
    return text;
}

/// The integer under the id of a parameter text; -12345 when the text does not parse or lacks the id.
inline int ParameterInt(const std::u16string& text, std::u16string_view id)
{
    CEITCCXMLParser parser;
    std::int32_t value = -12345;
    if (parser.Parse(text))
        parser.ReadInt(id, value);
    return value;
}

/// The string under the id of a parameter text; empty when the text does not parse or lacks it.
inline std::u16string ParameterString(const std::u16string& text, std::u16string_view id)
{
    CEITCCXMLParser parser;
    std::u16string value;
    if (parser.Parse(text))
        parser.ReadString(id, value, 65535);
    return value;
}

/// A page's group frame as drawn on screen: one flat line in the blend of the colours the page
/// gives its controls (a fifth text, four fifths background), on its left, right and bottom edges.
inline void ExpectFlatGroupFrameInPageColors(QGroupBox* box)
{
    ASSERT_TRUE(box);
    ASSERT_GT(box->width(), 2);
    ASSERT_GT(box->height(), 2);
    const auto* self = dynamic_cast<const CWindowBase*>(box);
    const orquil::ui::CtlColorAnswer page =
        orquil::ui::AskParentColors(box, self ? self->GetSafeHwnd() : nullptr, WM_CTLCOLORDLG);
    const COLORREF frame = BlendColorRef(page.textColor, page.backColor, 0.2);
    const QImage image = box->grab().toImage();
    const auto at = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return RGB(c.red(), c.green(), c.blue());
    };
    const int w = image.width();
    const int h = image.height();
    EXPECT_EQ(at(0, h * 3 / 4), frame);
    EXPECT_EQ(at(w - 1, h * 3 / 4), frame);
    EXPECT_EQ(at(w / 2, h - 1), frame);
}

} // namespace orquil::test
