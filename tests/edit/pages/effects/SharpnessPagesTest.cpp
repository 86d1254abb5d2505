// The sharpness sheet's pages: simple sharpen and soften, the unsharp mask and the blur types.

#include "edit/operations/EditingOperations.h"
#include "edit/pages/PageStrings.h"
#include "edit/pages/ToolSheets.h"
#include "edit/pages/effects/DetailPreviewBox.h"
#include "edit/pages/effects/PageToolHost.h"
#include "edit/pages/effects/SharpnessPages.h"
#include "edit/viewtools/CPointSelectTool.h"
#include "imaging/CCrop.h"
#include "imaging/filters/adjust/CUnsharpMask.h"
#include "imaging/filters/effects/ApertureBitmaps.h"
#include "platform/lang/LanguageBundle.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/ToneOperations.h"

#include "../PagesTestSupport.h"
#include "core/CMultiMonitorColorManager.h"
#include "tests/core/utilities3/ColorTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QIcon>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include <cmath>

namespace {

using orquil::pages::PageString;
using orquil::test::ParameterText;
using orquil::test::ParameterInt;

// Collects the presets a page offers, in the order given, so that tests can look them up by index.
class Presets : public IDefaultConfigListSet {
public:
    void AddDefaultConfig(const std::u16string& name, int bytes, const std::u16string& text) override
    {
        entries.push_back({name, text});
        // The size is in bytes of UTF-16 text with its closing null: a text of 10 characters must
        // be announced as 22.
        EXPECT_EQ(bytes, static_cast<int>((text.size() + 1) * 2));
    }
    std::vector<std::pair<std::u16string, std::u16string>> entries;
};

std::u16string Text(CTabFilterPage& page)
{
    std::u16string text;
    page.GetXMLParameterString(text);
    return text;
}

// Each test gets a host whose picture is a ramp 32 pixels wide and 24 high.
class SharpnessPages : public orquil::test::RampHostTest<32, 24> {};

TEST_F(SharpnessPages, TheSimplePageScalesItsAmountToThePreview)
{
    struct Case {
        // The amount is strength times scale plus a half, cut toward zero. So 10 at a quarter is
        // 2.5 + 0.5 = 3, but -10 is -2.5 + 0.5 = -2, and -80 at full size is -79.5 and becomes
        // -79. The uneven result for negative values is expected here.
        int strength, numerator, denominator, amount;
    } cases[] = {{10, 1, 4, 3}, {-10, 1, 4, -2}, {80, 1, 1, 80}, {-80, 1, 1, -79}, {0, 1, 1, 0}, {100, 1, 2, 50}};
    for (const Case& c : cases)
        EXPECT_EQ(orquil::effects::SimpleSharpenAmount(c.strength, c.numerator, c.denominator), c.amount)
            << c.strength << " at " << c.numerator << "/" << c.denominator;

    CSharpnessSimpleDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    EXPECT_EQ(info.flags, 0x107u);
    // A strength of 0 changes nothing, so there is nothing to apply until a text sets another
    // value.
    EXPECT_FALSE(page.CanApply());
    page.SetXMLParameterString(PresetEntry{ParameterText(u"SharpSimple", {{u"Strength", -10}}), {}}, 0);
    EXPECT_TRUE(page.CanApply());
    RenderRequest request;
    CDIBPtr output;
    ASSERT_TRUE(page.RenderFilteredImage(host.image, output, host.image->GetRect(), 1, 4, nullptr, nullptr, request));
    // The sign picks the operation and the engine gets a positive amount: -10 at a quarter is a
    // softening by 2, and further down 10 is a sharpening by 3.
    EXPECT_TRUE(orquil::test::SameBytes(output, SoftenDIB(host.image, 2, nullptr, nullptr)));
    page.SetXMLParameterString(PresetEntry{ParameterText(u"SharpSimple", {{u"Strength", 10}}), {}}, 0);
    ASSERT_TRUE(page.RenderFilteredImage(host.image, output, host.image->GetRect(), 1, 4, nullptr, nullptr, request));
    EXPECT_TRUE(orquil::test::SameBytes(output, SharpenDIB(host.image, 3, nullptr, nullptr)));
    page.SetXMLParameterString(PresetEntry{ParameterText(u"SharpSimple", {{u"Strength", 5000}}), {}}, 0);
    // Too large a strength is taken to the end of the slider's range and not refused.
    EXPECT_EQ(page.GetStrength(), 100);
    page.ResetAfterApply();
    EXPECT_EQ(page.GetStrength(), 0);

    Presets presets;
    page.StoreParameters(presets);
    ASSERT_EQ(presets.entries.size(), 2u);
    EXPECT_EQ(ParameterInt(presets.entries[0].second, u"Strength"), 80);
    EXPECT_EQ(ParameterInt(presets.entries[1].second, u"Strength"), -80);
}

TEST_F(SharpnessPages, TheUnsharpMaskKeepsAThirdOfItsAmount)
{
    CSharpnessUnsharpMaskDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    page.SetXMLParameterString(PresetEntry{ParameterText(u"Unsharp", {{u"Amount", 275}, {u"Radius", 20}, {u"Threshold", 1}}),
                                           {}},
                               0);
    // The text carries three times what the page holds. 275 / 3 is cut to 91 and written back as
    // 273, so a text can lose up to 2 on its first passage and is stable after that.
    EXPECT_EQ(page.GetAmount(), 91);
    const std::u16string text = Text(page);
    EXPECT_EQ(ParameterInt(text, u"Amount"), 273);
    EXPECT_EQ(ParameterInt(text, u"Detail"), 50); // absent: 50
    EXPECT_EQ(ParameterInt(text, u"ShowMask"), 0);
    // Missing radius and threshold come in as 0 and are taken into the sliders' ranges.
    page.SetXMLParameterString(PresetEntry{ParameterText(u"Unsharp", {{u"Amount", 30}}), {}}, 0);
    EXPECT_EQ(page.GetRadius(), 1);
    EXPECT_EQ(page.GetThreshold(), 1);
    page.ResetToDefaults();
    // The default of 30 is in the page's own units; as text it would read 90.
    EXPECT_EQ(page.GetAmount(), 30);
    EXPECT_EQ(page.GetRadius(), 2);

    RenderRequest request;
    CDIBPtr output;
    ASSERT_TRUE(page.RenderFilteredImage(host.image, output, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
    EXPECT_EQ(output->GetWidth(), 32);

    Presets presets;
    page.StoreParameters(presets);
    ASSERT_EQ(presets.entries.size(), 2u);
    // Presets hold the amount as text does, before the division by three, so 275 and not 91 is
    // expected.
    EXPECT_EQ(ParameterInt(presets.entries[0].second, u"Amount"), 275);
    EXPECT_EQ(ParameterInt(presets.entries[1].second, u"Threshold"), 20);
}

TEST_F(SharpnessPages, EveryBlurTypeScalesWhatIsInPixels)
{
    // The two last columns are the strengths in the blur record at full size and at a quarter of
    // it. Only the types measured in pixels may differ between them, as the others already follow
    // the picture's size or are angles.
    struct Case {
        int type;
        int strength;
        double at1, atQuarter;
    } cases[] = {
        {0, 10, 10, 3}, {0, 1, 1, 1},       // Gaussian radius: scaled, at least 1
        {1, 30, 30, 8}, {1, 2, 2, 1},       // linear length in pixels: scaled too
        {2, 10, 10, 10},                    // radial: an arc in degrees
        {3, 300, 300, 300},                 // spread: a share of the diagonal
        {4, 150, 150, 150},                 // zoom: a share of the diagonal
        {5, 20, 20, 20},                    // smart: a share of the diagonal
        {6, 20, 0.2, 0.2},                  // lens: a share of the diagonal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " strength " << c.strength);
        orquil::effects::BlurControls controls;
        controls.type = c.type;
        controls.strength = c.strength;
        EXPECT_DOUBLE_EQ(orquil::effects::MakeBlurRecord(controls, 1, 1, 1).strength, c.at1);
        // Pixel lengths are rounded with halves going up and never fall below 1: 10 gives 2.5 and
        // becomes 3, 30 gives 7.5 and becomes 8, 1 gives 0.25 and becomes 1. The lens type is the
        // one stored as a fraction, 20 becoming 0.2.
        EXPECT_DOUBLE_EQ(orquil::effects::MakeBlurRecord(controls, 1, 4, 1).strength, c.atQuarter);
    }
    orquil::effects::BlurControls none;
    none.type = 9;
    // Types run from 0 to 6. Any unknown one must be marked as -1 in the record and not be drawn
    // as some other blur.
    EXPECT_EQ(orquil::effects::MakeBlurRecord(none, 1, 1, 1).type, -1);
}

// Strengths mean different things for different types, so the page keeps one for each. The moves
// go away from a changed type and back to show that 400 stays with type 3 while type 0 keeps 10.
TEST_F(SharpnessPages, EachBlurTypeRemembersItsStrength)
{
    CSharpnessBlurDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    EXPECT_EQ(page.GetStrength(), 10);
    page.SelectType(3);
    EXPECT_EQ(page.GetStrength(), 300);
    page.MoveStrength(400);
    page.SelectType(0);
    EXPECT_EQ(page.GetStrength(), 10);
    page.SelectType(3);
    EXPECT_EQ(page.GetStrength(), 400);
    page.SelectType(5);
    EXPECT_EQ(page.GetStrength(), 20);
    // Type 5 ends at 100, although type 3 has just held 400, so the limit has to follow the
    // selected type.
    page.MoveStrength(5000); // into the type's range
    EXPECT_EQ(page.GetStrength(), 100);
}

TEST_F(SharpnessPages, BlurTextsReadBackAndBadTypesAreRefused)
{
    CSharpnessBlurDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    page.SetXMLParameterString(
        PresetEntry{ParameterText(u"SharpBlur", {{u"Strength", 70}, {u"Horizontal", 200}, {u"Vertical", 900}, {u"Type", 2},
                                        {u"Angle", -30}, {u"SpinCW", 0}, {u"BokehType", 5}}),
                    {}},
        0);
    EXPECT_EQ(page.GetType(), 2);
    EXPECT_EQ(page.GetStrength(), 70);
    EXPECT_EQ(page.GetVertical(), 900);
    // Angles are kept from 0 up to a full turn, so -30 is stored as 330.
    EXPECT_EQ(page.GetAngle(), 330);
    EXPECT_EQ(page.GetSpinClockwise(), 0);
    EXPECT_EQ(page.GetBokehType(), 5);
    const std::u16string text = Text(page);
    CSharpnessBlurDlg copy;
    copy.SetXMLParameterString(PresetEntry{text, {}}, 0);
    // Whole texts are compared, so a parameter that is written but not read back shows up even if
    // no getter is checked for it.
    EXPECT_EQ(Text(copy), text);

    // A type, a bokeh shape or values out of range: the page keeps its own.
    CSharpnessBlurDlg fresh;
    fresh.SetXMLParameterString(
        PresetEntry{ParameterText(u"SharpBlur", {{u"Type", -1}, {u"BokehType", 21}, {u"Strength", 100000}}), {}}, 0);
    EXPECT_EQ(fresh.GetType(), 0);
    EXPECT_EQ(fresh.GetBokehType(), 0);
    // The refused type leaves the page on type 0, and the strength is then taken into that type's
    // range, which ends at 250. A bad type or shape is ignored while a bad strength is limited.
    EXPECT_EQ(fresh.GetStrength(), 250);
    // 7 and -3 lie just past one end and below the other, where the first text tested -1 and 21.
    fresh.SetXMLParameterString(PresetEntry{ParameterText(u"SharpBlur", {{u"Type", 7}, {u"BokehType", -3}}), {}}, 0);
    EXPECT_EQ(fresh.GetType(), 0);
    EXPECT_EQ(fresh.GetBokehType(), 0);

    // A picked point with the radial type: "Vertical" counts from the bottom as the tool gives it.
    page.SelectType(2);
    double point[2] = {0.25, 0.95};
    page.OnToolNotify(4, point);
    // A pick comes as fractions and is held in thousandths, so 0.25 becomes 250 and 0.95 becomes
    // 950 with no flip of the vertical.
    EXPECT_EQ(page.GetHorizontal(), 250);
    EXPECT_EQ(page.GetVertical(), 950);
    page.SelectType(0);
    double other[2] = {0.5, 0.5};
    page.OnToolNotify(4, other);
    // Type 0 has no centre, so the second pick is ignored; otherwise this would read 500.
    EXPECT_EQ(page.GetHorizontal(), 250);
}

TEST_F(SharpnessPages, EveryBlurTypeRendersAndThePresetsAreFive)
{
    CSharpnessBlurDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    for (int type = 0; type < 7; ++type) {
        SCOPED_TRACE(type);
        // One page goes through all the types, so each render also follows a change from the type
        // before it.
        page.SelectType(type);
        RenderRequest request;
        CDIBPtr output;
        ASSERT_TRUE(page.RenderFilteredImage(host.image, output, host.image->GetRect(), 1, 1, nullptr, nullptr,
                                             request));
        EXPECT_EQ(output->GetWidth(), 32);
    }
    Presets presets;
    page.StoreParameters(presets);
    ASSERT_EQ(presets.entries.size(), 5u);
    EXPECT_EQ(ParameterInt(presets.entries[3].second, u"ZoomIn"), 1);
    // A factory preset passes 0 to the threshold and bokeh sliders, taken into their ranges.
    page.SetXMLParameterString(PresetEntry{presets.entries[0].second, {}}, 0);
    EXPECT_EQ(page.GetType(), 1);
    EXPECT_EQ(page.GetThreshold(), 1);
    EXPECT_EQ(page.GetBokehType(), 0);
}

TEST_F(SharpnessPages, TheBokehButtonsShowTheLensBlursApertures)
{
    // Without the aperture pictures the buttons have nothing to show, so the test is skipped and
    // not failed.
    if (!LoadApertureBitmap(ApertureBitmapId(0)).IsValid())
        GTEST_SKIP() << "the bundle has no aperture pictures";
    CSharpnessBlurDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    ASSERT_TRUE(page.Create(nullptr));
    page.SelectType(6);
    std::vector<QImage> shown(21);
    for (QAbstractButton* button : page.findChildren<QAbstractButton*>()) {
        // The control numbers follow the shapes: 8352 is shape 0 and 8372 is shape 20. A button
        // without the property reads as 0, lands far below zero and is passed over.
        const int shape = button->property("controlId").toInt() - 8352;
        if (shape < 0 || shape > 20)
            continue;
        EXPECT_TRUE(button->text().isEmpty()) << shape;
        ASSERT_FALSE(button->icon().isNull()) << shape;
        shown[static_cast<std::size_t>(shape)] = button->icon().pixmap(40, 40).toImage();
    }
    // The loop above checks only the buttons it meets. A shape without a button would leave its
    // slot null and is caught here.
    for (int shape = 0; shape < 21; ++shape)
        ASSERT_FALSE(shown[static_cast<std::size_t>(shape)].isNull()) << shape;
    // The triangle and the circle look different.
    EXPECT_NE(shown[0], shown[9]);
}

TEST_F(SharpnessPages, TheSheetHoldsFourPagesAndBlurRecordsReplay)
{
    auto sheet = MakeToolSheet(u"SHARPNESS", -1, 40, &host);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->GetPageCount(), 4);
    EXPECT_EQ(sheet->GetPage(0)->GetPageKind(), 15);
    EXPECT_EQ(sheet->GetPage(2)->GetPageKind(), 17);
    EXPECT_EQ(sheet->GetPage(3)->GetPageKind(), 88);
    // Declared after the sheet, so the window is destroyed before it.
    std::unique_ptr<QWidget> window(sheet->CreateSheetWindow(nullptr));
    window->resize(260, 560);
    sheet->SelectPageIndex(2);
    auto* blur = dynamic_cast<CSharpnessBlurDlg*>(sheet->GetActivePage());
    ASSERT_TRUE(blur);
    blur->SelectType(6);
    EXPECT_EQ(blur->GetStrength(), 20);
    // Saves a picture of the sheet only when the variable is set, with its value as the file path.
    // Ordinary runs write nothing.
    if (qEnvironmentVariableIsSet("ORQUIL_BLUR_SHOT"))
        window->grab().save(qEnvironmentVariable("ORQUIL_BLUR_SHOT"));

    // An applied step is named by its type, the tool keeps its title.
    EXPECT_EQ(sheet->GetOperationTitle(), PageString(27687));
    EXPECT_EQ(sheet->GetPageTitle(), blur->GetPageTitle());
    // The title must follow the type at once, without a render or an apply between.
    blur->SelectType(0);
    EXPECT_EQ(sheet->GetOperationTitle(), PageString(26607));
    // The simple page is named by what its strength did.
    sheet->SelectPageIndex(0);
    auto* simple = dynamic_cast<CSharpnessSimpleDlg*>(sheet->GetActivePage());
    ASSERT_TRUE(simple);
    simple->SetStrength(-30);
    EXPECT_EQ(sheet->GetOperationTitle(), PageString(26639));
    simple->SetStrength(30);
    EXPECT_EQ(sheet->GetOperationTitle(), PageString(26640));

    // The step's name and the command name in its text differ here, so the page is found by the
    // first and set by the second.
    auto replay = MakeFilterPage(u"GaussianBlur", ParameterText(u"SharpBlur", {{u"Strength", 3}, {u"Type", 0}}), host);
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->GetOperationTitle(), PageString(26607));
    SheetRenderRequest request;
    request.quality = 2;
    EXPECT_TRUE(replay->RenderFilteredImage(host.image, {}, host.image->GetRect(), 1, 1, {}, request).IsValid());
}

/// The edit view's point tool as the session offers it.
class PointToolHost : public orquil::test::FakeHost, public IPageToolHost {
public:
    CEditViewTool* SetPageTool(int kind) override
    {
        kinds.push_back(kind);
        // The host owns the tool and the page gets a bare pointer. A further call destroys the
        // tool before it, so a pointer from an earlier call must not be used again.
        tool = std::make_unique<CPointSelectTool>();
        return tool.get();
    }
    CEditViewTool* GetPageTool() override { return tool.get(); }
    void RemovePageTool() override { tool.reset(); }
    CFilterGrid* GetPageGrid(bool) override { return nullptr; }
    void RemovePageGrid() override {}

    std::unique_ptr<CPointSelectTool> tool;
    std::vector<int> kinds;
};

// Reports a picked point as the tool would after a click, with u and v as fractions of the
// picture. The page must have asked for its tool already, since the pointer is not checked.
void Pick(PointToolHost& tools, double u, double v)
{
    double point[2] = {u, v};
    tools.tool->Notify(CPointSelectTool::kPicked, point);
}

// Only the radial and zoom types put the point tool on the picture, and with its cross cursor on
// (an enabled tool takes the pointer's moves and shows the cross).
TEST_F(SharpnessPages, TheRadialAndZoomCentresArePickedWithTheCross)
{
    PointToolHost tools;
    tools.image = host.image;
    CSharpnessBlurDlg page;
    PageInfo info;
    page.AttachManager(info, &tools);
    for (int type : {2, 4}) {
        SCOPED_TRACE(type);
        page.SelectType(type);
        ASSERT_TRUE(tools.tool);
        // A result of 1 means that the tool took the move, which it does only when enabled; a tool
        // that was set but left disabled would fail here.
        EXPECT_EQ(tools.tool->OnMouseMove(0, POINT{5, 5}), 1);
        Pick(tools, 0.5, 0.25);
        EXPECT_EQ(page.GetVertical(), 250);
    }
    page.SelectType(0);
    // Going to a type without a centre has to take the tool off the picture again.
    EXPECT_FALSE(tools.tool);
}

// The page keeps its sharpener's blur between renders of one view; a render of other pixels of the
// same size must still match what a page that never rendered before gives.
TEST_F(SharpnessPages, TheUnsharpMaskGivesAFreshPagesBytesForTheNextPicture)
{
    // Bars of different width in each channel give sharp edges, unlike the smooth ramp, so a blur
    // left over from the ramp would give visibly other bytes.
    const auto stripes = [](int bits) {
        return orquil::test::MakePicture(32, 24, [](int x, int y, BYTE* p) {
            p[0] = static_cast<BYTE>((x / 3) % 2 ? 200 : 40);
            p[1] = static_cast<BYTE>((y / 2) % 2 ? 180 : 60);
            p[2] = static_cast<BYTE>(((x + y) / 4) % 2 ? 220 : 30);
        }, bits);
    };
    // A new picture reaches the page with the sheet's notice (another picture, an undo, the page's
    // own result after Apply); the same picture comes again with other settings.
    enum class Second { Other, OwnResult, Same };
    struct Case {
        const char* name;
        int bits;
        Second second;
    } cases[] = {
        {"another colour picture", 24, Second::Other},
        {"another grey picture", 8, Second::Other},
        {"the colour picture after its own sharpening", 24, Second::OwnResult},
        {"the grey picture after its own sharpening", 8, Second::OwnResult},
        {"the same colour picture with another amount", 24, Second::Same},
        {"the same grey picture with another amount", 8, Second::Same},
    };
    const auto setAmount = [](CSharpnessUnsharpMaskDlg& page, int amount) {
        page.SetXMLParameterString(
            PresetEntry{ParameterText(u"Unsharp", {{u"Amount", amount}, {u"Radius", 3}, {u"Threshold", 1}}), {}}, 0);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CDIBPtr first = orquil::test::MakeRamp(32, 24, c.bits);
        const RECT rect = first->GetRect();
        RenderRequest request;

        CSharpnessUnsharpMaskDlg kept;
        PageInfo info;
        kept.AttachManager(info, &host);
        setAmount(kept, 150);
        CDIBPtr output;
        ASSERT_TRUE(kept.RenderFilteredImage(first, output, rect, 1, 1, nullptr, nullptr, request));
        // The own result is rendered into a separate output below, so the picture being read is
        // not also the one being written.
        const CDIBPtr second = c.second == Second::Other       ? stripes(c.bits)
                               : c.second == Second::OwnResult ? output
                                                               : first;
        // The notice is what tells the page that its kept blur no longer fits. With the same
        // picture none is sent, and only the amount changes, so the kept blur may be used again.
        if (c.second == Second::Same)
            setAmount(kept, 300);
        else
            kept.OnImageChanged();
        CDIBPtr again;
        ASSERT_TRUE(kept.RenderFilteredImage(second, again, rect, 1, 1, nullptr, nullptr, request));

        CSharpnessUnsharpMaskDlg fresh;
        PageInfo freshInfo;
        fresh.AttachManager(freshInfo, &host);
        // The fresh page has to get the amount that the kept page ended with, or the two would
        // differ for a reason that has nothing to do with the blur.
        setAmount(fresh, c.second == Second::Same ? 300 : 150);
        CDIBPtr expected;
        ASSERT_TRUE(fresh.RenderFilteredImage(second, expected, rect, 1, 1, nullptr, nullptr, request));
        EXPECT_TRUE(orquil::test::SameBytes(again, expected));
        // If both renders were alike, a page that just gave back its old output could pass the
        // comparison above.
        EXPECT_FALSE(orquil::test::SameBytes(again, output)) << "the case must change the picture";
    }
}

TEST_F(SharpnessPages, TheUnsharpMaskKeepsThePlainPreviewAndRestoresItOnLeaving)
{
    CSharpnessUnsharpMaskDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    ASSERT_TRUE(page.CreatePage(nullptr));
    // The edge mask's slider is hidden, so no slider change ever asks for the mask view.
    for (UINT message : {static_cast<UINT>(kPageSliderChanged), static_cast<UINT>(WM_USER + 52)}) {
        SCOPED_TRACE(message);
        host.previews.clear();
        host.previewOptions.clear();
        EXPECT_TRUE(page.OnPageMessage(message, 0, 0));
        EXPECT_EQ(host.previewOptions, std::vector<int>{1});
        EXPECT_EQ(host.previews.size(), 1u);
    }
    EXPECT_EQ(ParameterInt(Text(page), u"ShowMask"), 0);
    host.previewOptions.clear();
    page.OnPageDeactivate();
    // Leaving sends the option once more, even though it was already 1, so the view cannot stay on
    // another one.
    EXPECT_EQ(host.previewOptions, std::vector<int>{1});
}

TEST_F(SharpnessPages, TheUnsharpDetailBoxShowsAPickedPointAtFullSize)
{
    PointToolHost tools;
    // Larger than the detail box in both directions, so that the sample has room to move and the
    // edge cases have something to run into.
    tools.image = orquil::test::MakeRamp(400, 300);
    CSharpnessUnsharpMaskDlg page;
    PageInfo info;
    page.AttachManager(info, &tools);
    ASSERT_TRUE(page.CreatePage(nullptr));
    CDetailPreviewBox* box = page.GetDetailBox();
    ASSERT_NE(box, nullptr);
    const RECT frame = box->GetBoxRect();
    const int boxW = frame.right - frame.left, boxH = frame.bottom - frame.top;
    ASSERT_GT(boxW, 100);
    ASSERT_GT(boxH, 100);
    EXPECT_TRUE(box->IsPlaceholderShown());
    EXPECT_FALSE(box->IsHintShown());
    // A press is tried before there is a sample, and must not count as held.
    box->OnMouseDown(POINT{frame.left + 5, frame.top + 5});
    EXPECT_FALSE(box->IsPressed()) << "nothing to show yet";

    page.OnPageActivate();
    ASSERT_EQ(tools.kinds, std::vector<int>{2});
    EXPECT_FALSE(box->GetSample().IsValid()) << "a tool without a view reports no centre";

    // The sample keeps the box's size and is shifted to stay inside the picture.
    const int hw = boxW / 2, hh = boxH / 2;
    struct Case {
        double u, v;
        RECT rect;
    } cases[] = {
        {0.5, 0.5, {200 - hw, 150 - hh, 200 + hw, 150 + hh}},
        {0.999, 0.001, {400 - 2 * hw, 300 - 2 * hh, 400, 300}}, // ends at the right and bottom edges
        {0.0, 1.0, {0, 0, 2 * hw, 2 * hh}},
        {-3.0, 7.0, {0, 0, 2 * hw, 2 * hh}}, // out of range: the nearest corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.u << ", " << c.v);
        Pick(tools, c.u, c.v);
        const RECT r = box->GetSampleRect();
        EXPECT_EQ(r.left, c.rect.left);
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.right, c.rect.right);
        EXPECT_EQ(r.bottom, c.rect.bottom);
        ASSERT_TRUE(box->GetSample().IsValid());
        EXPECT_EQ(box->GetSample()->GetWidth(), 2 * hw);
        EXPECT_EQ(box->GetSample()->GetHeight(), 2 * hh);
    }
    EXPECT_FALSE(box->IsPlaceholderShown());
    EXPECT_TRUE(box->IsHintShown());
    EXPECT_EQ(box->GetTitle(), orquil::lang::LoadString(26096));

    // The sample is the crop of the picture; the filtered one is the unsharp mask at full size.
    Pick(tools, 0.5, 0.5);
    CCropParams crop;
    crop.rect = box->GetSampleRect();
    CCrop cropper;
    CDIBPtr expected;
    // The expected sample is cut with the rectangle the box reports, which the cases above have
    // already checked on its own.
    expected = cropper.Apply(expected, tools.image, crop);
    EXPECT_TRUE(orquil::test::SameBytes(box->GetSample(), expected));
    // The page's amount is a third of the engine's, so 100 here matches the 300 set below.
    page.SetValues(100, 20, 0, 50, 1); // the radius stays 20: no preview scale applies
    page.RenderDetailSample();
    CUnsharpMaskParams params;
    params.Amount = 300;
    params.Radius = 20;
    params.Threshold = 1;
    params.Detail = 50;
    CUnsharpMask engine;
    CDIBPtr sharpened;
    sharpened = engine.Apply(sharpened, expected, params);
    EXPECT_TRUE(orquil::test::SameBytes(box->GetFilteredSample(), sharpened));
    EXPECT_FALSE(orquil::test::SameBytes(box->GetFilteredSample(), expected));

    // A text from a preset renders the box again.
    page.SetXMLParameterString(PresetEntry{ParameterText(u"Unsharp", {{u"Amount", 3}, {u"Radius", 1}, {u"Threshold", 50}}),
                                           {}},
                               0);
    // No render is asked for here, so the change shows that setting a text refreshes the box by
    // itself.
    EXPECT_FALSE(orquil::test::SameBytes(box->GetFilteredSample(), sharpened));

    // Held in the box: the original; outside the box: nothing; any release: the result again.
    box->OnMouseDown(POINT{frame.left - 1, frame.top + 5});
    EXPECT_FALSE(box->IsPressed());
    QWidget* surface = box->GetSampleWidget();
    ASSERT_NE(surface, nullptr);
    const QPointF inside(10, 10);
    // Sent as a real Qt event to the widget, which checks that the widget passes a press on to the
    // box, where the earlier presses called the box directly.
    QMouseEvent press(QEvent::MouseButtonPress, inside, surface->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &press);
    EXPECT_TRUE(box->IsPressed());
    EXPECT_EQ(box->GetTitle(), orquil::lang::LoadString(26095));
    box->OnMouseUp();
    EXPECT_FALSE(box->IsPressed());
    EXPECT_EQ(box->GetTitle(), orquil::lang::LoadString(26096));
}

TEST_F(SharpnessPages, TheDetailBoxPaintsThroughTheViewsDisplayProfile)
{
    using namespace orquil::test;
    ScopedTempDir folder;
    // The screen works from files in the folder, so the folder is declared first and removed last.
    WideGamutScreen screen(folder.path());
    // The display manager is empty at first, which gives the test a picture without conversion to
    // compare with.
    struct DisplayHost : PointToolHost {
        ColorManagerPtr GetDisplayColorManager() override { return display; }
        ColorManagerPtr display;
    } tools;
    tools.image = MakeRamp(400, 300);
    CSharpnessUnsharpMaskDlg page;
    PageInfo info;
    page.AttachManager(info, &tools);
    ASSERT_TRUE(page.CreatePage(nullptr));
    page.OnPageActivate();
    Pick(tools, 0.5, 0.5);
    CDetailPreviewBox* box = page.GetDetailBox();
    ASSERT_TRUE(box->GetFilteredSample().IsValid());
    QWidget* surface = box->GetSampleWidget();
    ASSERT_NE(surface, nullptr);
    // Each call paints the widget anew, so a change of the display manager shows without a new
    // pick or render.
    const auto shownAt = [&] { return surface->grab().toImage().pixel(40, 30); };
    const QRgb plain = shownAt();
    tools.display = screen.Screen();
    ASSERT_TRUE(tools.display.Get() && tools.display.Get()->IsEnabled());
    const QRgb managed = shownAt();
    EXPECT_NE(managed, plain) << "a wide-gamut screen shows the sample converted";
    CDIBPtr converted;
    // The conversion goes into a picture of its own. The box has to work the same way, so that its
    // filtered sample stays usable when the screen changes.
    tools.display.Get()->TransformDIB(converted, box->GetFilteredSample(), FALSE);
    ASSERT_TRUE(converted.IsValid());
    const QRgb expected = DibToQImage(converted->GetBitmapInfo(), converted->GetBits()).pixel(40, 30);
    const CDIBPtr& sample = box->GetFilteredSample();
    // The same point is read from the widget and from the sample, which holds only because the box
    // paints the sample one to one from its corner.
    EXPECT_EQ(plain, DibToQImage(sample->GetBitmapInfo(), sample->GetBits()).pixel(40, 30));
    // Each channel may be off by one, which leaves room for rounding between the two conversion
    // routes.
    EXPECT_LE(std::abs(qRed(managed) - qRed(expected)), 1);
    EXPECT_LE(std::abs(qGreen(managed) - qGreen(expected)), 1);
    EXPECT_LE(std::abs(qBlue(managed) - qBlue(expected)), 1);
    EXPECT_FALSE(SameBytes(converted, box->GetFilteredSample())) << "the sample itself stays as filtered";
    // The manager stays attached and only its switch is turned off, so the box must ask for the
    // state at each paint.
    screen.options.enabled = 0;
    EXPECT_EQ(shownAt(), plain) << "colour management switched off paints the sample as it is";
    tools.display = {};
}

TEST_F(SharpnessPages, TheDetailBoxOfASmallPictureHoldsAllOfIt)
{
    PointToolHost tools;
    tools.image = host.image; // 32 x 24, smaller than the box
    CSharpnessUnsharpMaskDlg page;
    PageInfo info;
    page.AttachManager(info, &tools);
    ASSERT_TRUE(page.CreatePage(nullptr));
    page.OnPageActivate();
    Pick(tools, 0.9, 0.1);
    CDetailPreviewBox* box = page.GetDetailBox();
    ASSERT_TRUE(box->GetSample().IsValid());
    // The pick is far from the middle, yet the sample is the whole picture, since there is nothing
    // to shift when the picture is smaller than the box.
    EXPECT_TRUE(orquil::test::SameBytes(box->GetSample(), host.image));
    EXPECT_TRUE(box->GetFilteredSample().IsValid());

    // Deep and grey pictures sample and paint as well.
    for (int bits : {64, 8}) {
        SCOPED_TRACE(bits);
        // The picture is replaced without any notice to the page, so each pick has to read the
        // host's current one.
        tools.image = orquil::test::MakeRamp(300, 260, bits);
        Pick(tools, 0.5, 0.5);
        ASSERT_TRUE(box->GetSample().IsValid());
        EXPECT_EQ(box->GetSample()->GetBitCount(), bits);
        // Resizing and grabbing make the box paint, which takes the deep and grey samples through
        // the drawing code as well as the sampling.
        page.resize(280, 620);
        EXPECT_FALSE(page.grab().isNull());
    }
    Pick(tools, 0.9, 0.1);
    tools.image = host.image;
    // Samples the small picture again, so the checks below have a known content that must stay.
    Pick(tools, 0.9, 0.1);

    // Without a picture the pick does nothing; the box keeps its sample.
    tools.image = CDIBPtr();
    // With no picture to cut from, the pick has to return before it touches the box, or the sample
    // just taken would be lost.
    Pick(tools, 0.5, 0.5);
    EXPECT_TRUE(orquil::test::SameBytes(box->GetSample(), host.image));
    const double nan[2] = {std::nan(""), 0.5};
    tools.tool->Notify(CPointSelectTool::kPicked, const_cast<double*>(nan));
    EXPECT_TRUE(orquil::test::SameBytes(box->GetSample(), host.image));
}

} // namespace
