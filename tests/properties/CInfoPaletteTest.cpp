// The info palette: where its block stands and how tall its rows are, the icons its rules choose
// for the exposure program, lighting, metering and flash, and a palette without an image painting
// only its background.

#include "browser/CInfoPalette.h"

#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

namespace orquil::test {
namespace {

// Checks the palette's static rules for layout and icons with tables of cases, then one real
// widget that has no image. The rules compare against texts from the language bundle, so the
// fixture loads it before any test and each expected text is taken from the same bundle where its
// wording matters.
class InfoPaletteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        // The bundle belongs to the process, so the tests after the first reuse it.
        if (!orquil::lang::IsBundleLoaded())
            orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
        // Probes one text, so that a missing bundle fails here and not as a puzzling wrong icon
        // later.
        ASSERT_FALSE(orquil::lang::LoadString(35343).empty()) << "the language bundle is needed";
    }
};

TEST_F(InfoPaletteTest, TheBlockIsCentredAndItsRowsFollowItsHeight)
{
    struct Case {
        int client;
        int margin;
        int offset;
        int block;
        int row;
    };
    // The block is the client height capped at 160 and centred: 300 leaves 140, so the offset is
    // 70. The rows fit a sixth of the block less both margins, cut off: (160 - 20) / 6 gives 23
    // and (120 - 2) / 6 gives 19. At 100 that would be 13, but the expected height is 23 again, so
    // 101 and 100 mark the two sides of the change.
    const Case cases[] = {{300, 10, 70, 160, 23}, {160, 10, 0, 160, 23}, {159, 10, 0, 159, 23},
                          {120, 10, 0, 120, 16},  {120, 1, 0, 120, 19},  {101, 10, 0, 101, 13},
                          {100, 10, 0, 100, 23}};
    for (const Case& c : cases) {
        const CInfoPalette::Layout layout = CInfoPalette::LayoutFor(c.client, c.margin);
        EXPECT_EQ(layout.offset, c.offset) << c.client;
        EXPECT_EQ(layout.blockHeight, c.block) << c.client;
        EXPECT_EQ(layout.rowHeight, c.row) << c.client;
    }
}

TEST_F(InfoPaletteTest, LightingFollowsTheMakersRulesThenTheCommonTable)
{
    struct Case {
        const char16_t* maker;
        const char16_t* text;
        int icon;
    };
    // The maker matters: "5200k" has an icon for Canon and none, -1, for Leica. Within one maker
    // the more specific text wins: NIKON's "fl" gives 10 but "Flash" gives 11, and Canon's "Custom
    // 5200k" gives 18 and not the 15 of the bare temperature.
    const Case cases[] = {
        {u"NIKON", u"Sodium lamp", 10},
        {u"NIKON", u"fl", 10},
        {u"NIKON", u"f", -1},
        {u"NIKON", u"Auto lamp", 13},
        {u"NIKON", u"Flash", 11},
        {u"NIKON", u"Incandescent", 8},
        {u"NIKON", u"Preset 2", 18},
        {u"Canon", u"5200k", 15},
        {u"Canon", u"Custom 5200k", 18},
        {u"Canon", u"Underwater", 16},
        {u"PENTAX", u"Manual", 18},
        {u"SONY", u"Fluorescent warm", 10},
        {u"Leica", u"5200k", -1},
        {u"Leica", u"Cloudy", 12},
        {u"Leica", u"Daylight", 9},
        {u"Leica", u"Manual white balance", 18},
        {u"Leica", u"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CInfoPalette::LightingIcon(c.maker, c.text), c.icon)
            << std::string(QString::fromUtf16(c.maker).toUtf8()) << " / "
            << std::string(QString::fromUtf16(c.text).toUtf8());
}

TEST_F(InfoPaletteTest, MeteringProgramAndFlashIcons)
{
    // Taken from the bundle because the rule matches the localized text, so a fixed English word
    // would tie the test to one language.
    const std::u16string unknown = orquil::lang::LoadString(35174);
    const std::u16string average = orquil::lang::LoadString(35175);
    EXPECT_EQ(CInfoPalette::MeteringIcon(u"Canon", unknown), 26);
    EXPECT_EQ(CInfoPalette::MeteringIcon(u"NIKON", average), 24);
    EXPECT_EQ(CInfoPalette::MeteringIcon(u"NIKON", u""), -1);
    EXPECT_EQ(CInfoPalette::MeteringIcon(u"NIKON", u"Something else"), -1);

    const QString normal = QString::fromStdU16String(orquil::lang::LoadString(35187));
    // The upper-case form must match as well, so the comparison ignores case.
    EXPECT_EQ(CInfoPalette::ExposureProgramIcon(normal.toUpper().toStdU16String()), 0);
    EXPECT_EQ(CInfoPalette::ExposureProgramIcon(u""), -1);
    EXPECT_EQ(CInfoPalette::ExposureProgramIcon(u"Unheard of"), -1);

    struct Case {
        std::vector<std::u16string> list;
        int icon;
    };
    // The lowest bit of the number tells whether the flash fired: 25 is odd, 16 is even. With two
    // entries the first decides, so "1", "0" counts as fired. An empty list or a text that is no
    // number gives -1.
    for (const Case& c : {Case{{u"16"}, CInfoPalette::kFlashNotFired}, Case{{u"25"}, CInfoPalette::kFlashFired},
                          Case{{u"1", u"0"}, CInfoPalette::kFlashFired}, Case{{}, -1}, Case{{u"fired"}, -1}})
        EXPECT_EQ(CInfoPalette::FlashIcon(c.list), c.icon);
}

TEST_F(InfoPaletteTest, WithoutAnImageOnlyTheBackgroundIsPainted)
{
    CInfoPalette palette(nullptr, nullptr);
    palette.resize(300, 300);
    // An empty entry stands for no image; every tip must then be empty and every icon -1.
    palette.SetEntry({});
    for (int cell = 0; cell < 5; ++cell)
        EXPECT_TRUE(palette.GetCellTip(cell).empty());
    EXPECT_EQ(palette.GetIcons(), (std::array<int, 5>{-1, -1, -1, -1, -1}));
    const QImage shot = palette.grab().toImage();
    // The background runs top to bottom: one colour across each row.
    for (int y : {0, 150, 299})
        EXPECT_EQ(shot.pixel(0, y), shot.pixel(299, y)) << y;
    // The icon cells sit in the first grid row: 70 + 10 + 2 * 23 + 3 down.
    EXPECT_EQ(palette.IconCellAt(QPoint(7, 130)), 0);
    // The row of cells begins at 129, so 130 is just inside it; near the right edge lies the last
    // of the five cells.
    EXPECT_EQ(palette.IconCellAt(QPoint(290, 130)), 4);
    // The same x as the first cell, but 100 is above 129 and so hits no cell.
    EXPECT_EQ(palette.IconCellAt(QPoint(7, 100)), -1);
}

} // namespace
} // namespace orquil::test
