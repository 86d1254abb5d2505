// A step of every kind of effect, colour and geometry page, kept in a recipe and replayed on another picture, gives
// the pixels the page itself gives on that picture.

#include "edit/operations/EditingOperations.h"
#include "edit/operations/Recipes.h"
#include "edit/pages/ToolSheets.h"
#include "edit/pages/effects/CSliderTabFilterPage.h"
#include "edit/pages/effects/SliderEffectEngines.h"
#include "edit/pages/geometry/GeometrySheets.h"
#include "imaging/CEITCCXMLParser.h"

#include "../PagesTestSupport.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using orquil::test::FakeHost;
using orquil::test::MakePicture;
using orquil::test::ParameterText;

// The kernel is a string parameter, while the other texts here hand whole numbers to
// ParameterText, so this one is written through the parser itself. CreateCommand comes first, then
// its parameter, and Write last.
std::u16string KernelText(std::u16string_view kernel)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"UserDefinedConvolution");
    parser.AddStringParam(u"Filter", kernel);
    std::u16string text;
    parser.Write(text);
    return text;
}

// The angle goes in as a float and the colour and crop as whole numbers, so this text too is built
// through the parser. Only the angle varies; the other two are fixed for the test.
std::u16string RotationText(float angle)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"AngleRotate");
    parser.WriteFloat(u"Angle", angle);
    parser.WriteInt(u"Color", 0x00FF00);
    parser.WriteInt(u"AutoCrop", 0);
    std::u16string text;
    parser.Write(text);
    return text;
}

/// What the edit session's apply asks of a sheet.
CDIBPtr Render(IFilterBase& sheet, const CDIBPtr& picture)
{
    SheetRenderRequest request;
    request.preview = 0;
    request.quality = 2;
    request.rect = picture->GetRect();
    request.mapped = request.rect;
    // Working and source size are equal and the call below passes a scale of 1 to 1, so the sheet
    // renders as for the full picture and not for a reduced preview.
    request.workingSize = request.sourceSize = picture->GetSize();
    return sheet.RenderFilteredImage(picture, CDIBPtr(), picture->GetRect(), 1, 1, {}, request);
}

// Validity is tested first because the later operands dereference both pictures. Equal width,
// height and bit count come before memcmp, which reads the image size of the first picture from
// both buffers. An invalid picture counts as different from everything, even from another invalid
// one, so the test asserts validity separately before it expects a difference.
bool SamePixels(const CDIBPtr& a, const CDIBPtr& b)
{
    return a.IsValid() && b.IsValid() && a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight() &&
           a->GetBitCount() == b->GetBitCount() && std::memcmp(a->GetBits(), b->GetBits(), a->GetImageSize()) == 0;
}

// Open builds a sheet as a user would leave it, and the test renders from it. The fixture keeps
// the sheet windows, while the sheets and hosts are locals of the test body.
class RecipeReplay : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        orquil::test::EnsurePagesBundle();
        orquil::geometry::RegisterGeometryReplay(); // the viewer's edit mode does so in the program
    }
    // The factory is set through a free function and so outlasts a single test; an empty one
    // before each test keeps an earlier setting from changing the rendered pixels.
    void SetUp() override { orquil::effects::SetSliderEngineFactory({}); }

    /// The sheet of the tool with its page shown on the picture and set by the text (or the
    /// slider values of an effect page).
    std::unique_ptr<CTabFilterSheet> Open(FakeHost& host, const char16_t* key, int page, const CDIBPtr& picture,
                                          const std::u16string& text, std::initializer_list<int> sliders)
    {
        // The host has its picture before the sheet is made, since the sheet is given the host at
        // once.
        host.image = picture;
        auto sheet = MakeToolSheet(key, page, 40, &host);
        if (!sheet)
            return nullptr;
        // The window is handed to the fixture, so it stays alive after Open returns and the caller
        // needs to hold only the sheet.
        m_windows.emplace_back(sheet->CreateSheetWindow(nullptr));
        CTabFilterPage* active = sheet->GetActivePage();
        if (!active)
            return nullptr;
        active->SetSourceImage(picture);
        // An empty text leaves the page at its own defaults, which is how the Sharpen, AddNoise,
        // Negative, Vignette and Borders rows run.
        if (!text.empty())
            active->SetXMLParameterString(PresetEntry{text, u""}, 0);
        // Values go to sliders 0, 1 and so on in the order given. On a page that is not a slider
        // page the cast gives null and the list is ignored.
        if (auto* slider = dynamic_cast<CSliderTabFilterPage*>(active)) {
            int index = 0;
            for (int value : sliders)
                slider->SetSliderValue(index++, value);
        }
        return sheet;
    }

    std::vector<std::unique_ptr<QWidget>> m_windows;
};

// Two routes must meet in the same pixels: the step goes through recipe text and is run on the
// second picture, and a new page given the same parameter text renders that picture directly.
TEST_F(RecipeReplay, EveryPageStepReplaysFromARecipeOnAnotherPicture)
{
    struct Case {
        const char16_t* key;
        // -1 names no particular page and leaves the choice to the sheet.
        int page;
        // This is also the key expected from OperationNameForPage. It need not match the command
        // name inside the text: the ColorBalance row carries a text named Hue.
        std::u16string_view name; // the step's row
        std::u16string text;
        // An initializer_list does not own its values. They live as long as the cases array, so a
        // Case must not be copied into something that outlives it.
        std::initializer_list<int> sliders;
    } cases[] = {
        {u"SHARPNESS", 88, u"Clarity", {}, {80}},
        {u"SHARPNESS", 15, u"SharpSimple", ParameterText(u"SharpSimple", {{u"Strength", 70}}), {}},
        {u"SHARPNESS", 16, u"Sharpen", {}, {}},
        {u"NOISE", 18, u"NoiseRemove",
         ParameterText(u"NoiseRemove", {{u"Type", 4}, {u"Luma", 60}, {u"LumaStrength", 80}, {u"Color", 70}}), {}},
        {u"NOISE", 19, u"AddNoise", {}, {}},
        {u"TILT_SHIFT", -1, u"TiltShift",
         ParameterText(u"TiltShift", {{u"BlurType", 1}, {u"BlurStrength", 80}, {u"SaturationStrength", 60}}), {}},
        {u"USER_DEFINED", -1, u"UserDefinedConvolution", KernelText(u"Edge 3x3,3,-1,-1,-1,-1,9,-1,-1,-1,-1,1,0"), {}},
        {u"EFFECTS_COLOR", 68, u"Negative", {}, {}},
        {u"ROTATE", 77, u"Flip", ParameterText(u"Flip", {{u"Vertical", 1}, {u"Horizontal", 0}}), {}},
        {u"BORDERS", 75, u"Vignette", {}, {}},
        {u"BORDERS", 74, u"Borders", {}, {}},
        {u"ROTATE", 76, u"Rotate", RotationText(10.0f), {}},
        {u"COLOR", 9, u"ColorAuto", ParameterText(u"ColorAuto", {{u"Strength", 80}}), {}},
        {u"COLOR", 14, u"Split Tone",
         ParameterText(u"Split Tone", {{u"HighlightsHue", 40}, {u"HighlightsSaturation", 70}, {u"ShadowsHue", 200},
                                       {u"ShadowsSaturation", 60}, {u"Balance", 10}}),
         {}},
        {u"ADVANCEDCOLOR", 13, u"Advanced Color - Standard",
         ParameterText(u"Advanced Color - Standard", {{u"Vibrance", 40}, {u"Saturation", 30}}), {}},
        {u"COLOR", 6, u"ColorBalance",
         ParameterText(u"Hue", {{u"Hue", 20}, {u"Saturation", 30}, {u"Lightness", 10}}), {}},
    };
    // A busy picture to record on, another of another size to replay on.
    const CDIBPtr first = MakePicture(40, 30, [](int x, int y, BYTE* p) {
        // The products wrap at 256 and give neighbouring pixels quite different values: x 1, y 2
        // gives 59, 63 and 6.
        p[0] = static_cast<BYTE>((x * 37 + y * 11) % 256);
        p[1] = static_cast<BYTE>((x * 5 + y * 29) % 256);
        p[2] = static_cast<BYTE>((x * y * 3) % 256);
    });
    const CDIBPtr second = MakePicture(36, 28, [](int x, int y, BYTE* p) {
        // Cells three pixels wide and two high alternate between 40 and 190, which gives the
        // spatial effects hard edges to work on.
        p[0] = static_cast<BYTE>(40 + ((x / 3 + y / 2) % 2) * 150);
        // The two ramps stay within a byte without wrapping: the last column gives 60 + 165 = 225,
        // and the last row below gives 200 - 144 = 56.
        p[1] = static_cast<BYTE>(60 + (x * 170) / 36);
        p[2] = static_cast<BYTE>(200 - (y * 150) / 28);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        // The host is declared before the sheet that holds its address, so it is destroyed after
        // it. The direct pair below keeps the same order.
        FakeHost recordHost;
        auto sheet = Open(recordHost, c.key, c.page, first, c.text, c.sliders);
        ASSERT_TRUE(sheet);
        const CDIBPtr applied = Render(*sheet, first);
        ASSERT_TRUE(applied.IsValid());
        // Without this a step that does nothing would pass the final comparison, since an idle
        // replay and an idle page agree.
        EXPECT_FALSE(SamePixels(applied, first)) << "the page changes the picture";

        // The step as the edit session records it.
        const std::u16string name = OperationNameForPage(sheet->GetPageClassName(), sheet->GetEffectNumber());
        EXPECT_EQ(name, c.name);
        // The recorded rectangle is that of the 40 by 30 picture, while the replay runs on one of
        // 36 by 28, so the result must not hang on the recorded size.
        CDialogFilterOperation step(sheet->GetPageTitle(), sheet->GetParameterText(), OperationBlend{},
                                    first->GetRect());
        // The key is set before the recipe is written, so that the written step carries the name
        // by which it is found again.
        step.SetKey(name);
        const std::u16string recipe = WriteRecipeText({&step});
        OperationList kept;
        ASSERT_TRUE(ReadRecipeOperations(recipe, kept));
        ASSERT_EQ(kept.size(), 1u) << "the step is kept in the recipe";
        // RunEditingScript gets a bare pointer; kept still owns the operation and must outlive the
        // call.
        const CDIBPtr replayed = RunEditingScript(second, {kept[0].get()});

        FakeHost directHost;
        // The slider list is empty on purpose: the parameter text of the recording sheet already
        // holds the slider values, and it is the same text the step was made from.
        auto direct = Open(directHost, c.key, c.page, second, sheet->GetParameterText(), {});
        ASSERT_TRUE(direct);
        const CDIBPtr expected = Render(*direct, second);
        ASSERT_TRUE(expected.IsValid());
        EXPECT_FALSE(SamePixels(expected, second)) << "the page changes the other picture too";
        EXPECT_TRUE(SamePixels(replayed, expected)) << "the replay gives the page's own pixels";
    }
}

} // namespace
