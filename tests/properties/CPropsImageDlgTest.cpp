// The image panel's texts from what an image carries: size and megapixels, resolution and print
// size from the EXIF rationals or the document, the colour depth of black-and-white pages.
#include "properties/CPropsImageDlg.h"

#include "core/LocaleFormat.h"
#include "platform/base/TextFormat.h"
#include "tests/properties/PropsUiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdarg>

namespace {

std::u16string Expected(UINT id, ...)
{
    std::u16string text;
    va_list args;
    va_start(args, id);
    orquil::text::FormatV(text, orquil::lang::LoadString(id).c_str(), args);
    va_end(args);
    return text;
}

class ImagePanelTest : public ::testing::Test {
protected:
    void SetUp() override { orquil::test::PropsApp(); }
};

TEST_F(ImagePanelTest, ResolutionValuesRoundFractionsUp)
{
    struct Case {
        std::int64_t numerator, denominator;
        int value;
    };
    const Case cases[] = {{300, 1, 300}, {7201, 100, 73}, {7200, 100, 72}, {72, 0, 72}, {0, 0, 0}, {1, 3, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ResolutionValue(c.numerator, c.denominator), c.value) << c.numerator << "/" << c.denominator;
}

TEST_F(ImagePanelTest, TextsOfTheImage)
{
    ImagePanelFacts base;
    base.width = 6000;
    base.height = 4000;
    base.bitsPerPixel = 24;
    base.pages = 1;

    const std::u16string notAvailable = orquil::lang::LoadString(863);
    // Its own text: the catalogue's "not catalogued" one would say something else.
    ASSERT_FALSE(notAvailable.empty());
    EXPECT_NE(notAvailable, orquil::lang::LoadString(860));
    struct Case {
        const char* name;
        ImagePanelFacts facts;
        std::u16string resolution, printSize;
    };
    auto with = [&](auto change) {
        ImagePanelFacts facts = base;
        change(facts);
        return facts;
    };
    const Case cases[] = {
        {"300 both", with([](auto& f) { f.xNumerator = f.yNumerator = 300, f.xDenominator = f.yDenominator = 1; }),
         u"300", Expected(55, 20.0, 4000.0 / 300)},
        {"72 and 96", with([](auto& f) { f.xNumerator = 72, f.yNumerator = 96, f.xDenominator = f.yDenominator = 1; }),
         u"72 x 96", Expected(55, 6000.0 / 72, 4000.0 / 96)},
        {"7201/100", with([](auto& f) { f.xNumerator = 7201, f.xDenominator = 100; }), u"73",
         Expected(55, 6000.0 / 73, 4000.0 / 73)},
        {"only Y", with([](auto& f) { f.yNumerator = 150, f.yDenominator = 1; }), u"150", Expected(55, 40.0, 4000.0 / 150)},
        {"the document's", with([](auto& f) { f.documentDpi = std::make_pair(96, 96); }), u"96",
         Expected(55, 62.5, 4000.0 / 96)},
        {"none", base, notAvailable, notAvailable},
        {"negative X", with([](auto& f) { f.xNumerator = -5, f.xDenominator = 1; }), notAvailable, notAvailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImagePanelTexts texts = BuildImagePanelTexts(c.facts);
        EXPECT_EQ(texts.resolution, c.resolution);
        EXPECT_EQ(texts.printSize, c.printSize);
        EXPECT_EQ(texts.dimensions, Expected(745, 6000, 4000, 24.0));
        EXPECT_EQ(texts.resolutionUnit, orquil::lang::LoadString(22580));
        EXPECT_EQ(texts.printSizeUnit, orquil::lang::LoadString(22578));
    }
    // The 300 dpi print size reads 20.0 by 13.333.
    EXPECT_NE(BuildImagePanelTexts(cases[0].facts).printSize.find(u"13.333"), std::u16string::npos);
}

TEST_F(ImagePanelTest, DepthPagesProfileAndUnits)
{
    ImagePanelFacts facts;
    facts.width = 100;
    facts.height = 80;
    facts.bitsPerPixel = 1;
    facts.pages = 3;
    facts.pageFlag20 = true;
    facts.unitCentimetres = true;
    ImagePanelTexts texts = BuildImagePanelTexts(facts);
    EXPECT_EQ(texts.colourDepth, orquil::lang::LoadString(1059));
    EXPECT_EQ(texts.pages, Expected(747, 3));
    EXPECT_EQ(texts.colourProfile, orquil::lang::LoadString(863));
    EXPECT_EQ(texts.resolutionUnit, orquil::lang::LoadString(22579));
    EXPECT_EQ(texts.printSizeUnit, orquil::lang::LoadString(22576));
    // 1 bit x 80 x 100 / 8 x 3 pages.
    EXPECT_EQ(texts.uncompressedSize, FormatFileSizeShort(orquil::lang::GetResourceHandle(), 3000));

    facts.bitsPerPixel = 8;
    EXPECT_EQ(BuildImagePanelTexts(facts).colourDepth, Expected(1058, 8));
    facts.pageFlag20 = false;
    facts.hasEmbeddedProfile = true;
    texts = BuildImagePanelTexts(facts);
    EXPECT_EQ(texts.colourDepth, Expected(746, 8));
    EXPECT_EQ(texts.colourProfile, orquil::lang::LoadString(17082));
}

} // namespace
