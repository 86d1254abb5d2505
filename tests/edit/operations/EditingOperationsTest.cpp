/*
 * Drives recorded edit steps from their text keys to a rendered picture and back to XML. A key
 * selects the kind of operation; Apply then takes the picture and a selection mask by reference,
 * returning a picture and, for selection steps, changing the mask. The rendering tests need a live
 * FakeTables, since the filter and drawing steps find their page or replayer in the tables it
 * fills. The XML and number tests need no fakes.
 */
#include "edit/operations/EditingOperations.h"

#include "OperationsTestSupport.h"
#include "core/CXMLParser.h"
#include "edit/SelectionMaskText.h"

#include <gtest/gtest.h>

using operations_test::Blue;
using operations_test::FakeTables;
using operations_test::MakeImage;
using operations_test::MakeMask;

TEST(EditingOperations, KeysMakeTheirKindAndPagesRecordTheirNames)
{
    struct Case {
        std::u16string_view key;
        const char* kind; // "filter", "selection", "drawing" or "none"
    } cases[] = {
        {u"ToneCurves", "filter"},
        {u"Negative", "filter"},
        {u"Selections", "selection"},
        {u"SelectionInvert", "selection"},
        {u"Airbrush", "drawing"},
        {u"DodgeandBurn", "drawing"},
        // Every name a drawing tool records reads back, so its step replays from a recipe.
        {u"Repair", "drawing"},
        {u"Radial Gradient", "drawing"},
        {u"Polygon", "drawing"},
        {u"Bezier", "drawing"},
        {u"UserDefinedConvolution", "filter"},
        {u"Clarity", "filter"},
        {u"SharpSimple", "filter"},
        {u"NoiseRemove", "filter"},
        {u"TiltShift", "filter"},
        {u"tonecurves", "none"},
        {u"", "none"},
    };
    for (const Case& c : cases) {
        const auto operation = CreateOperationForName(c.key);
        // The null test has to come first, and "drawing" is what remains when neither cast fits. A
        // new kind of operation would therefore be counted as drawing until it gets its own cast
        // here.
        const std::string kind = !operation                                               ? "none"
                                 : dynamic_cast<CDialogFilterOperation*>(operation.get()) ? "filter"
                                 : dynamic_cast<CSelectionOperation*>(operation.get())    ? "selection"
                                                                                          : "drawing";
        EXPECT_EQ(kind, c.kind) << std::string(c.key.begin(), c.key.end());
    }

    // A slider page serves several filters, so its effect number decides the name: 68 and 88 give
    // names, while 0 and 999 give an empty one. Two different pages record LCE, so a name can't
    // always be traced back to the page it came from.
    struct PageCase {
        std::u16string_view page;
        int effect;
        std::u16string_view name;
    } pages[] = {
        {u"CSelectionsDlg", 0, u"Selections"},
        {u"CCurvesDlg", 0, u"ToneCurves"},
        {u"CSharpnessBlurDlg", 0, u"GaussianBlur"},
        {u"CSliderTabFilterPage", 68, u"Negative"},
        {u"CSliderTabFilterPage", 999, u""},
        {u"CUserDefinedConvolutionDlg", 0, u"UserDefinedConvolution"},
        {u"CSharpnessSimpleDlg", 0, u"SharpSimple"},
        {u"CNoiseRemoveDlg", 0, u"NoiseRemove"},
        {u"CTiltShiftDlg", 0, u"TiltShift"},
        {u"CSliderTabFilterPage", 88, u"Clarity"},
        {u"CColorAutoDlg", 0, u"ColorAuto"},
        {u"CColorTemperatureDlg", 0, u"ColorTemperature"},
        {u"CSplitToneDlg", 0, u"Split Tone"},
        {u"CAdvancedColorNewDlg", 0, u"Advanced Color - Standard"},
        {u"CLCESimple2Dlg", 0, u"LCE"},
        {u"CLCEToneEQDlg", 0, u"LCE"},
        {u"CLCELightCurveDlg", 0, u"Light Curves"},
        {u"CSliderTabFilterPage", 0, u""},
        {u"CNoSuchDlg", 0, u""},
    };
    for (const PageCase& c : pages) {
        const std::u16string name = OperationNameForPage(c.page, c.effect);
        EXPECT_EQ(name, c.name) << std::string(c.page.begin(), c.page.end());
        // An empty name means that the page records no step, and the table above expects no
        // operation for an empty key, so those rows are skipped.
        if (!name.empty()) {
            EXPECT_NE(CreateOperationForName(name), nullptr) << "a recorded name replays";
        }
    }

    // Starts at -1 so that the 0 expected below proves the lookup wrote it and didn't just leave
    // it alone.
    int effect = -1;
    EXPECT_EQ(FilterPageClassForKey(u"ZoomBlur", &effect), u"CSharpnessBlurDlg");
    EXPECT_EQ(FilterPageClassForKey(u"GaussianBlur", &effect), u"CSharpnessBlurDlg");
    EXPECT_EQ(effect, 0);
    EXPECT_EQ(FilterPageClassForKey(u"Negative", &effect), u"CSliderTabFilterPage");
    EXPECT_EQ(effect, 68);
    EXPECT_EQ(FilterPageClassForKey(u"UserDefinedConvolution", &effect), u"CUserDefinedConvolutionDlg");
    EXPECT_EQ(FilterPageClassForKey(u"Clarity", &effect), u"CSliderTabFilterPage");
    EXPECT_EQ(effect, 88);
    // Airbrush makes a valid operation but is a drawing tool, so it has no filter page.
    EXPECT_EQ(FilterPageClassForKey(u"Airbrush", &effect), u"");
}

TEST(EditingOperations, AFilterStepRendersThroughItsPageAndCompositesOnlyWhenAsked)
{
    // Must exist before Apply: ToneCurves resolves to the page CCurvesDlg, and this object
    // registers the inverting fake under that name.
    FakeTables fakes;
    const CDIBPtr source = MakeImage(8, 6, 40);
    struct Case {
        const char* name;
        int blend, opacity, useSelection;
        bool withMask;
        // The fake page turns 40 into 255 - 40 = 215. At opacity 99 the integer sum is 40 + 17325
        // / 100 = 213, and the comparison allows 1 either way for rounding in the blend.
        BYTE expected; // blue of pixel (0, 0)
    } cases[] = {
        {"plain: the page's rendering", 0, 100, 0, false, 215},
        {"opacity 99 composites without a selection", 0, 99, 0, false, static_cast<BYTE>(40 + (215 - 40) * 99 / 100)},
        {"a selection flag with no mask and default blending", 0, 100, 1, false, 215},
        {"outside an empty selection nothing changes", 0, 100, 1, true, 40},
    };
    for (const Case& c : cases) {
        CDialogFilterOperation operation;
        operation.m_strKey = u"ToneCurves";
        operation.m_composite.blendMode = c.blend;
        operation.m_composite.opacity = c.opacity;
        operation.m_bUseSelection = c.useSelection;
        // A named variable is needed because Apply takes the mask by reference and may replace it.
        // An empty pointer means no selection, which differs from a mask of zeros: the first lets
        // the filter through everywhere, the second nowhere.
        CDIBPtr mask = c.withMask ? MakeMask(8, 6, 0) : CDIBPtr();
        const CDIBPtr result = operation.Apply(source, mask, {});
        ASSERT_TRUE(result.IsValid()) << c.name;
        EXPECT_NEAR(Blue(result, 0, 0), c.expected, 1) << c.name;
        EXPECT_EQ(Blue(source, 0, 0), 40) << c.name << ": the source is never changed";
    }

    // A mask of another size is resampled to the picture and handed back.
    CDialogFilterOperation masked;
    masked.m_strKey = u"ToneCurves";
    masked.m_bUseSelection = 1;
    CDIBPtr small = MakeMask(4, 3, 255);
    ASSERT_TRUE(masked.Apply(source, small, {}).IsValid());
    EXPECT_EQ(small->GetWidth(), 8);
    EXPECT_EQ(small->GetHeight(), 6);

    // No page for the key: an empty result.
    CDialogFilterOperation unknown;
    unknown.m_strKey = u"Exposure";
    CDIBPtr none;
    EXPECT_FALSE(unknown.Apply(source, none, {}).IsValid());
    // The radius is a fraction of the picture's diagonal: 3000 by 4000 has a diagonal of 5000, and
    // 0.01 of that is 50.
    EXPECT_FLOAT_EQ(FeatherRadius(0.01, 3000, 4000), 50.0f);
}

TEST(EditingOperations, DrawingAndSelectionStepsReplay)
{
    FakeTables fakes;
    const CDIBPtr source = MakeImage(10, 10, 0);
    CDrawingToolOperation stamp;
    stamp.m_strKey = u"Airbrush";
    stamp.m_strInstructions = operations_test::StrokeAt(3, 4);
    CDIBPtr mask;
    const CDIBPtr drawn = stamp.Apply(source, mask, {});
    EXPECT_EQ(Blue(drawn, 3, 4), 255);
    // The stamp is 2 pixels wide and starts at x 3, so it covers columns 3 and 4, and column 5 is
    // the first one left black.
    EXPECT_EQ(Blue(drawn, 5, 4), 0);
    EXPECT_EQ(Blue(source, 3, 4), 0);
    // Three ways for a replay to fail: text that can't be parsed, a tool for which the fakes
    // register no replayer, and a coordinate that is not a number. Apply answers each with the
    // source picture, so a bad step doesn't lose the image.
    for (const auto& [key, text] :
         {std::pair{u"Airbrush", u"unreadable"}, std::pair{u"DodgeandBurn", u"1, 0.3,0.4, 1, 0, 0, 0, 0, 12, 3, 0"},
          std::pair{u"Airbrush", u"5, nan"}}) {
        CDrawingToolOperation other;
        other.m_strKey = key;
        other.m_strInstructions = text;
        EXPECT_EQ(other.Apply(source, mask, {}), source) << "the picture unchanged";
    }

    CSelectionOperation select;
    select.m_strKey = u"Selections";
    select.SetMaskText(MakeMask(10, 10, 255));
    CDIBPtr current = MakeMask(10, 10, 0);
    // A selection step hands the picture through and does its work on the mask argument, which
    // goes from 0 to 255 here.
    EXPECT_EQ(select.Apply(source, current, {}), source);
    EXPECT_EQ(current->GetBits()[0], 255);
    CSelectionOperation invert;
    invert.m_strKey = u"SelectionInvert";
    // Inverts the mask left by the step before, so the order of the two steps matters: 255 becomes
    // 0.
    invert.Apply(source, current, {});
    EXPECT_EQ(current->GetBits()[0], 0);
    // A mask text of another size than the picture leaves the selection alone.
    CSelectionOperation wrong;
    wrong.m_strKey = u"Selections";
    wrong.SetMaskText(MakeMask(4, 4, 255));
    const CDIBPtr before = current;
    wrong.Apply(source, current, {});
    EXPECT_EQ(current, before);
}

TEST(EditingOperations, StepsWriteAndReadTheirXml)
{
    CSelectionOperation invert;
    invert.m_strKey = u"SelectionInvert";
    // Mask text is set here to show that it isn't written: for this key the step's details are the
    // word Invert.
    invert.m_strInstructions = u"Width=1,Height=1,41,";
    XMLNode step(u"ScriptableOperation");
    invert.WriteXml(step);
    zel::CXMLParser writer;
    std::u16string text;
    writer.Write(text, &step);
    // The exact text is compared, so the order of the elements, the defaults (blend mode 0,
    // opacity 100) and the five decimals of the feathering are all part of the format.
    EXPECT_EQ(text, u"<ScriptableOperation><RenderingParams><BlendMode>0</BlendMode><Opacity>100</Opacity>"
                    u"<Feathering>0.00000</Feathering><UseSelection>0</UseSelection></RenderingParams>"
                    u"<OpInstructions><SelectionDetails>Invert</SelectionDetails></OpInstructions>"
                    u"</ScriptableOperation>");

    CDialogFilterOperation filter;
    filter.m_strKey = u"ToneCurves";
    // One digit more than the file format keeps. It is written as 0.12346, so a step that was
    // saved and read back is not exactly the one in memory.
    filter.m_dFeathering = 0.123456;
    filter.m_strInstructions =
        u"<?xml version=\"1.0\"?><command><name>Curves</name><parameters><int id=\"a\">5</int></parameters></command>";
    XMLNode filterStep(u"ScriptableOperation");
    filter.WriteXml(filterStep);
    CDialogFilterOperation back;
    ASSERT_TRUE(back.ReadStep(filterStep));
    // The instructions are themselves XML with a declaration, and they must come back character
    // for character after being nested in the step.
    EXPECT_EQ(back.m_strInstructions, filter.m_strInstructions);
    EXPECT_DOUBLE_EQ(back.m_dFeathering, 0.12346);

    // Numbers are read as the standard conversion does.
    struct Number {
        // Leading blanks and a sign are accepted, and reading stops at the first character that
        // doesn't fit. So "1e999" is 1 as an integer, while as a double it overflows and gives 0,
        // not infinity. An integer that is too large is held at INT32_MAX, and "+3.5" is cut to 3.
        std::u16string_view text;
        int asInt;
        double asDouble;
    } numbers[] = {{u"  42abc", 42, 42.0},
                   {u"-7", -7, -7.0},
                   {u"x1", 0, 0.0},
                   {u"", 0, 0.0},
                   {u"1e999", 1, 0.0},
                   {u"nan", 0, 0.0},
                   {u"99999999999", INT32_MAX, 99999999999.0},
                   {u"+3.5", 3, 3.5}};
    for (const Number& n : numbers) {
        EXPECT_EQ(ReadTextInt(n.text), n.asInt) << std::string(n.text.begin(), n.text.end());
        EXPECT_DOUBLE_EQ(ReadTextDouble(n.text), n.asDouble) << std::string(n.text.begin(), n.text.end());
    }
}
