// The levels page: typed values taken or refused, the focus corrections, the grey marker's gamma,
// the channel choice deciding the rendering mode, and 16-bit renders.

#include "edit/pages/LevelsPage.h"
#include "ui/sliders/CHistogramMarker.h"
#include "ui/sliders/CZELSpinButtonCtrl.h"

#include "PagesTestSupport.h"
#include "tests/support/ChildrenOfType.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <cstdint>
#include <cstring>

namespace {

using orquil::test::MakePicture;
using orquil::test::SameBytes;

// The page is declared after the host and is therefore destroyed first, while its host still
// exists. It opens on the luminance set, index 3, so tests that pick no channel work on that one;
// 0 is red and 2 is green. SetUp does not call OnImageChanged, so tests that depend on the
// histogram do it themselves.
class LevelsPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        host.image = orquil::test::MakeRamp(16, 8);
        page.Create(nullptr);
        PageInfo info;
        page.AttachManager(info, &host);
    }
    CDIBPtr Render(const CDIBPtr& source)
    {
        CDIBPtr out;
        RenderRequest request;
        // Asks for the final picture instead of a preview, so the comparisons below see what
        // applying would give.
        request.preview = 0;
        if (!page.RenderFilteredImage(source, out, source->GetRect(), 1, 1, nullptr, nullptr, request))
            return {};
        return out;
    }
    orquil::test::FakeHost host;
    CExposureLevelsDlg page;
};

TEST_F(LevelsPage, BlackAndWhiteStayTwoApart)
{
    struct Case {
        const char* black;
        bool taken;
        const char* corrected;
    } cases[] = {{"253", true, "253"}, {"254", false, "253"}, {"-1", false, "0"}, {"x", false, "0"}, {"0", true, "0"}};
    for (const Case& c : cases) {
        // Enter takes a value or refuses it while typing, and Correct gives the text the box falls
        // back to. White stands at 255, so 253 is the highest black. Text that is no number
        // corrects to 0 and not to the last value taken, which was 253.
        EXPECT_EQ(page.EnterBlack(QString::fromLatin1(c.black)), c.taken) << c.black;
        EXPECT_EQ(page.CorrectBlack(QString::fromLatin1(c.black)), QString::fromLatin1(c.corrected)) << c.black;
    }
    ASSERT_TRUE(page.EnterBlack(QStringLiteral("100")));
    EXPECT_FALSE(page.EnterWhite(QStringLiteral("101")));
    EXPECT_TRUE(page.EnterWhite(QStringLiteral("102")));
    EXPECT_EQ(page.CorrectWhite(QStringLiteral("300")), QStringLiteral("255"));
    // The lower limit for white moves with black: at black 100 the least white is 102, so 50 is
    // corrected up to that and not to a fixed number.
    EXPECT_EQ(page.CorrectWhite(QStringLiteral("50")), QStringLiteral("102"));
    EXPECT_EQ(CExposureLevelsDlg::CorrectGamma(QStringLiteral("12")), QStringLiteral("10.00"));
    // A comma is read as the decimal separator, but the corrected text uses a point and two
    // decimals. Gamma is held within 0.10 to 10.00.
    EXPECT_EQ(CExposureLevelsDlg::CorrectGamma(QStringLiteral("0,05")), QStringLiteral("0.10"));
    EXPECT_EQ(CExposureLevelsDlg::CorrectPercent(QStringLiteral("150")), QStringLiteral("100.00"));
    EXPECT_EQ(CExposureLevelsDlg::CorrectPercent(QStringLiteral("-3")), QStringLiteral("0.00"));
    EXPECT_EQ(CExposureLevelsDlg::CorrectPercent(QStringLiteral("12,5")), QStringLiteral("12.50"));
    EXPECT_TRUE(page.EnterGamma(QStringLiteral("2,5")));
    EXPECT_DOUBLE_EQ(page.GetGamma(3), 2.5);
}

TEST_F(LevelsPage, TheGreyMarkerStandsForAGamma)
{
    struct Case {
        int level;
        const char* gamma;
    } cases[] = {{1, "10.00"}, {254, "0.10"}, {64, "3.18"}};
    for (const Case& c : cases) {
        page.OnMarkerMoved(2, c.level);
        // The marker's scale is logarithmic between the points. With black 0 and white 255, gamma
        // is 10 to the power 1 - 2 x (level - 1) / 253. Level 64 gives 1 - 126 / 253 = 0.502,
        // hence 3.18.
        EXPECT_EQ(page.GammaText(), QString::fromLatin1(c.gamma)) << c.level;
    }
    // Where the marker puts gamma 1 (halfway, on a whole level) reads back as 1 within a step.
    page.ResetToDefaults();
    page.OnMarkerMoved(2, page.GetMarker()->GetMid());
    // The true middle, 127.5, lies between two levels. The nearest ones give 10 to the power of
    // plus or minus 1 / 253, about 1.009 or 0.991, which is why the tolerance is a little over one
    // hundredth.
    EXPECT_NEAR(page.GetGamma(3), 1.0, 0.0101);
    // Marker 1 is black, 2 grey and 3 white. Dragging white past black does not push black along:
    // white stops at 42.
    page.OnMarkerMoved(1, 40);
    page.OnMarkerMoved(3, 39); // white stays two above black
    EXPECT_EQ(page.GetBlack(3), 40);
    EXPECT_EQ(page.GetWhite(3), 42);
}

TEST_F(LevelsPage, TheSpinsBesideTheBoxesStepLevelsGammaAndShares)
{
    page.OnImageChanged(); // the shares come from the picture's histogram
    std::map<int, CZELSpinButtonCtrl*> spins;
    for (auto* spin : orquil::test::ChildrenOfType<CZELSpinButtonCtrl>(&page))
        spins[spin->property("controlId").toInt()] = spin;
    // Looking up a missing id inserts a null pointer, so this loop reports the absent spin by its
    // id before anything below uses it.
    for (int id : {CExposureLevelsDlg::kBlackSpinId, CExposureLevelsDlg::kWhiteSpinId, CExposureLevelsDlg::kGammaSpinId,
                   CExposureLevelsDlg::kBlackPercentSpinId, CExposureLevelsDlg::kWhitePercentSpinId})
        ASSERT_TRUE(spins[id]) << id;

    spins[CExposureLevelsDlg::kBlackSpinId]->Step(true, 3);
    EXPECT_EQ(page.GetBlack(3), 3);
    spins[CExposureLevelsDlg::kWhiteSpinId]->Step(false, 5);
    EXPECT_EQ(page.GetWhite(3), 250);
    // Gamma steps by hundredths and never leaves 0.1 .. 10.
    spins[CExposureLevelsDlg::kGammaSpinId]->Step(true, 1);
    EXPECT_NEAR(page.GetGamma(3), 1.01, 1e-6);
    // Two hundred hundredths down from 1.01 would fall below 0.1. The step is refused as a whole
    // and not shortened to the limit, so both the value and its text stay.
    EXPECT_FALSE(page.StepBox(CExposureLevelsDlg::kGammaSpinId, -200));
    EXPECT_NEAR(page.GetGamma(3), 1.01, 1e-6);
    EXPECT_EQ(page.GammaText(), QStringLiteral("1.01"));
    // A share step moves the black point to the level below which that share of pixels lies.
    ASSERT_TRUE(page.StepBox(CExposureLevelsDlg::kBlackPercentSpinId, 5000));
    EXPECT_GT(page.GetBlack(3), 3);
    EXPECT_FALSE(page.StepBox(CExposureLevelsDlg::kBlackPercentSpinId, -10000)) << "no share below 0";
}

TEST_F(LevelsPage, TheChannelDecidesWhichSetsApply)
{
    // The red set darkens; it applies only once a colour channel is chosen.
    page.SelectChannel(0);
    ASSERT_TRUE(page.EnterBlack(QStringLiteral("120")));
    page.SelectChannel(3);
    // Whether there is something to apply is judged by the sets the current mode uses. The red set
    // keeps its black of 120 meanwhile and counts again once red is chosen.
    EXPECT_FALSE(page.CanApply()); // the shown channel is neutral although the red set is not
    const CDIBPtr luminance = Render(host.image);
    ASSERT_TRUE(luminance.IsValid());
    // In luminance mode the colour sets are ignored by the render as well, so the output equals
    // the source byte for byte.
    EXPECT_TRUE(SameBytes(luminance, host.image));
    page.SelectChannel(0);
    EXPECT_TRUE(page.CanApply());
    const CDIBPtr red = Render(host.image);
    ASSERT_TRUE(red.IsValid());
    EXPECT_FALSE(SameBytes(red, host.image));
    // Pixels are stored blue first, so byte 0 is a blue value, and the red set must not touch it.
    EXPECT_EQ(red->GetScanLine(0)[0], host.image->GetScanLine(0)[0]); // blue untouched
}

TEST_F(LevelsPage, SixteenBitLevelsAreScaledBy257)
{
    // The factory instance has to exist before Acquire is used to get a picture from it.
    CDIBFactory::CreateInstance();
    CDIBPtr wide = CDIBFactory::Acquire()->GetDIB(3, 1, 64);
    // These are the 8-bit levels 10, 130 and 250 times 257, the factor that takes 255 to 65535.
    const std::uint16_t values[3] = {2570, 33410, 64250};
    auto* row = reinterpret_cast<std::uint16_t*>(wide->GetScanLine(0));
    for (int x = 0; x < 3; ++x)
        for (int c = 0; c < 4; ++c)
            row[4 * x + c] = c < 3 ? values[x] : 0;
    ASSERT_TRUE(page.EnterBlack(QStringLiteral("10")));
    ASSERT_TRUE(page.EnterWhite(QStringLiteral("250")));
    const CDIBPtr out = Render(wide);
    ASSERT_TRUE(out.IsValid());
    ASSERT_EQ(out->GetBitCount(), 64);
    const auto* result = reinterpret_cast<const std::uint16_t*>(out->GetScanLine(0));
    EXPECT_EQ(result[0], 0);
    EXPECT_EQ(result[8], 65535);
    // Four words make a pixel, so indexes 0, 4 and 8 are the first channel of the three pixels.
    // The middle one lies halfway between the points: (33410 - 2570) / (64250 - 2570) = 0.5, which
    // lands near 32768.
    EXPECT_NEAR(result[4], 32768, 300);
}

TEST_F(LevelsPage, TextsCarryAllFourSetsAndOddOnesAreTakenIntoRange)
{
    page.SelectChannel(2);
    page.EnterBlack(QStringLiteral("7"));
    page.EnterGamma(QStringLiteral("1.5"));
    std::u16string text;
    page.GetXMLParameterString(text);
    // Choosing a colour channel is what turns the flag to 0. The text records that colour mode is
    // on but not which channel was shown, so reading it back opens on red.
    EXPECT_NE(text.find(u"<int id=\"Luminance\">0</int>"), std::u16string::npos);
    EXPECT_NE(text.find(u"<int id=\"GreenBlack\">7</int><float id=\"GreenGamma\">1.500000</float>"),
              std::u16string::npos);
    CExposureLevelsDlg other;
    other.SetXMLParameterString(PresetEntry{text, u""}, 0);
    EXPECT_EQ(other.GetChannel(), 0); // a colour text opens on red
    EXPECT_EQ(other.GetBlack(2), 7);
    std::u16string again;
    other.GetXMLParameterString(again);
    EXPECT_EQ(again, text);

    other.SetXMLParameterString(
        PresetEntry{u"<?xml version=\"1.0\"?><command><name>ExposureLevels</name><parameters>"
                    u"<int id=\"Luminance\">1</int><int id=\"LuminanceBlack\">400</int>"
                    u"<float id=\"LuminanceGamma\">nan</float><int id=\"LuminanceWhite\">-9</int></parameters></command>",
                    u""},
        0);
    // White -9 is raised to 2, the least that leaves room for the gap. Black 400 then has to stay
    // two below it and ends at 0. A gamma of nan falls back to 1.
    EXPECT_EQ(other.GetWhite(3), 2);
    EXPECT_EQ(other.GetBlack(3), 0);
    EXPECT_DOUBLE_EQ(other.GetGamma(3), 1.0);
    EXPECT_TRUE(Render(host.image).IsValid());
}

TEST_F(LevelsPage, APickerActsOnTheSecondClickAndTheThirdTurnsItOff)
{
    BYTE pixel[3] = {0, 100, 200}; // blue, green, red
    page.ClickPicker(1);
    EXPECT_EQ(page.GetArmedPicker(), 1);
    // Code 1 is a click in the picture and 8 a hover. An armed picker ignores the click, and an
    // active one ignores the hover.
    page.OnToolNotify(1, pixel);
    EXPECT_EQ(page.GetBlack(3), 0); // armed only
    page.ClickPicker(1);
    EXPECT_EQ(page.GetActivePicker(), 1);
    page.OnToolNotify(8, pixel); // hovering picks nothing
    EXPECT_EQ(page.GetBlack(3), 0);
    page.OnToolNotify(1, pixel);
    // The luminance set takes a weighted brightness, 59 + 60 = 119; blue is 0 here and adds
    // nothing.
    EXPECT_EQ(page.GetBlack(3), 119); // 100 x 0.59 + 200 x 0.3
    // The swatch shows the picked colour and its values, red first.
    QWidget* swatch = nullptr;
    for (auto* child : page.findChildren<QWidget*>())
        if (child->property("controlId").toInt() == CExposureLevelsDlg::kSwatchId)
            swatch = child;
    ASSERT_NE(swatch, nullptr);
    // The picked bytes come blue first while QColor takes red first, so a swap of the channels
    // would show here as a blue swatch.
    EXPECT_EQ(swatch->grab().toImage().pixelColor(10, 8), QColor(200, 100, 0));
    const QString values = page.SwatchText();
    EXPECT_LT(values.indexOf(QStringLiteral("200")), values.indexOf(QStringLiteral("100")));
    EXPECT_TRUE(values.endsWith(QStringLiteral(" 0")));
    page.ClickPicker(1);
    // The third click must clear both states, or the next click on a picker would start from the
    // wrong step.
    EXPECT_EQ(page.GetActivePicker(), 0);
    EXPECT_EQ(page.GetArmedPicker(), 0);

    // The grey picker on the red item: v = 50 of 0..255.
    page.SelectChannel(0);
    page.ClickPicker(2);
    page.ClickPicker(2);
    BYTE grey[3] = {10, 20, 50};
    page.OnToolNotify(1, grey);
    // On the red item the picker uses the red byte alone, 50. The exponent is 2 x (50 - 1) / 253 -
    // 1 = -0.613, a gamma of about 0.244. It mirrors the marker's own scale, so the marker lands
    // at 255 - 50 = 205.
    EXPECT_NEAR(page.GetGamma(0), std::pow(10.0, 98.0 / 253.0 - 1), 1e-9);
    EXPECT_EQ(page.GetMarker()->GetMid(), 205);
}

TEST_F(LevelsPage, TheClipToleranceIsAFloatInADword)
{
    struct Case {
        const char* typed;
        const char* corrected;
    } cases[] = {{"12", "10.00"}, {"-1", "0.00"}, {"0,5", "0.50"}, {"abc", "0.00"}};
    for (const Case& c : cases)
        EXPECT_EQ(CExposureLevelsDlg::CorrectTolerance(QString::fromLatin1(c.typed)), QString::fromLatin1(c.corrected));

    // The asker takes the place of the question to the user, so the command runs without opening a
    // dialog.
    page.SetToleranceAsker([](double) { return std::optional<double>(0.5); });
    page.RunAutomatic(CExposureLevelsDlg::kToleranceId);
    // A tolerance taken clips the shown channel at both ends at once.
    page.OnImageChanged();
    page.SetToleranceAsker([](double) { return std::optional<double>(5.0); });
    page.RunAutomatic(CExposureLevelsDlg::kToleranceId);
    EXPECT_GT(page.GetBlack(3), 0);
    EXPECT_LT(page.GetWhite(3), 255);
    EXPECT_EQ(page.BlackText(), QString::number(page.GetBlack(3))) << "the box shows the new black";
    page.ResetToDefaults();
    page.SetToleranceAsker([](double) { return std::optional<double>(0.5); });
    // Run once more with 0.5, because the command stores the tolerance and the checks below expect
    // 0.5 in the registry and not the 5.0 from before.
    page.RunAutomatic(CExposureLevelsDlg::kToleranceId);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Exposure Tolerance", 0,
                            KEY_READ | KEY_WRITE, &key),
              ERROR_SUCCESS);
    DWORD type = 0, bits = 0, size = sizeof bits;
    ASSERT_EQ(RegQueryValueExW(key, u"ExposureTolerance", nullptr, &type, reinterpret_cast<BYTE*>(&bits), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    float half = 0.5f;
    // The registry value has the type of a whole number but holds the four bytes of a float. The
    // bytes are compared because converting the number would give something else entirely.
    EXPECT_EQ(std::memcmp(&bits, &half, 4), 0);
    // Changes the value in memory alone. That the next read brings 0.5 back shows it comes from
    // the registry.
    page.SetTolerance(3);
    page.ReadTolerance();
    EXPECT_DOUBLE_EQ(page.GetTolerance(), 0.5);

    // A value of the wrong size or a number out of range reads as the default.
    const BYTE two[2] = {1, 2};
    RegSetValueExW(key, u"ExposureTolerance", 0, REG_DWORD, two, 2);
    // Two bytes under a four-byte type: the size is checked as well as the type, and the default
    // 0.1 is used instead of a half-filled number.
    page.ReadTolerance();
    EXPECT_DOUBLE_EQ(page.GetTolerance(), 0.1);
    const float huge = 1e30f;
    RegSetValueExW(key, u"ExposureTolerance", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&huge), 4);
    // This value has the right size and is a valid float, but it lies outside 0 to 10. It is
    // replaced by the default and not cut to the nearest limit.
    page.ReadTolerance();
    EXPECT_DOUBLE_EQ(page.GetTolerance(), 0.1);
    RegCloseKey(key);
}

TEST_F(LevelsPage, AutomaticCommandsSetTheLevelsFromThePicture)
{
    // Levels 60..160 in every channel: the automatic points land inside that span.
    host.image = MakePicture(32, 8, [](int x, int, BYTE* p) { p[0] = p[1] = p[2] = static_cast<BYTE>(60 + x * 100 / 31); });
    page.RunAutomatic(CExposureLevelsDlg::kAutoLuminanceLevelsId);
    // The command also chooses the channel it has set: the luminance command shows set 3, and the
    // channel and colour commands show red.
    EXPECT_EQ(page.GetChannel(), 3);
    EXPECT_GE(page.GetBlack(3), 60);
    EXPECT_LE(page.GetWhite(3), 161);
    EXPECT_GT(page.GetBlack(3), 0);
    page.RunAutomatic(CExposureLevelsDlg::kAutoChannelLevelsId);
    EXPECT_EQ(page.GetChannel(), 0);
    EXPECT_GE(page.GetBlack(0), 60);
    EXPECT_GE(page.GetBlack(1), 60);
    page.RunAutomatic(CExposureLevelsDlg::kAutoColorLevelsId);
    EXPECT_EQ(page.GetChannel(), 0);
    // Without a picture nothing changes but the channel.
    host.image = CDIBPtr();
    // Luminance is chosen first so that the black read before and after belongs to the same set
    // the command would have changed.
    page.SelectChannel(3);
    const int black = page.GetBlack(3);
    page.RunAutomatic(CExposureLevelsDlg::kAutoLuminanceLevelsId);
    EXPECT_EQ(page.GetBlack(3), black);
}

} // namespace

namespace {

TEST(LevelsPercent, PercentagesFollowTheLevelsAndSetThem)
{
    // This test has no fixture, so it loads the bundle itself before the page is made.
    orquil::test::EnsurePagesBundle();
    orquil::test::FakeHost host;
    // 100 grey levels 50..149, one column each: every level holds 1 % of the pixels.
    host.image = MakePicture(100, 4, [](int x, int, BYTE* p) { p[0] = p[1] = p[2] = static_cast<BYTE>(50 + x); });
    CExposureLevelsDlg page;
    page.Create(nullptr);
    PageInfo info;
    page.AttachManager(info, &host);
    // The percentages are counted from the histogram, so the page has to read the picture before a
    // level is entered.
    page.OnImageChanged();
    ASSERT_TRUE(page.EnterBlack(QStringLiteral("60")));
    // Black counts the pixels below its level: 50 to 59 are ten levels, so 10 %. White counts
    // those above: 140 to 149 are ten as well.
    EXPECT_EQ(page.BlackPercentText(), QStringLiteral("10.00"));
    ASSERT_TRUE(page.EnterWhite(QStringLiteral("139")));
    EXPECT_EQ(page.WhitePercentText(), QStringLiteral("10.00"));
    ASSERT_TRUE(page.EnterBlackPercent(QStringLiteral("25")));
    // The other way round, 25 % are the levels 50 to 74, so black moves to 75. For white, 5 % are
    // 145 to 149, which puts it at 144.
    EXPECT_EQ(page.GetBlack(3), 75);
    ASSERT_TRUE(page.EnterWhitePercent(QStringLiteral("5")));
    EXPECT_EQ(page.GetWhite(3), 144);
    // A share that would pass the other point is refused.
    EXPECT_FALSE(page.EnterBlackPercent(QStringLiteral("99")));
    EXPECT_FALSE(page.EnterWhitePercent(QStringLiteral("-1")));
    // Neither refusal may leave a trace: 99 % would need a black near 149, beyond white at 144, so
    // black keeps its 75.
    EXPECT_EQ(page.GetBlack(3), 75);
}

} // namespace
