// The overlay pictures and texts in the English bundle: both icon sets at 16 and 32 pixels, the
// format badges at 32 by 16, the colour label names and the tip strings.

#include "BrowserTestSupport.h"
#include "browser/CFileListController.h"
#include "browser/OverlayPainter.h"
#include "browser/OverlaySlots.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/CAlphaBitmap.h"
#include "ui/bars/CColorLabelMapper.h"

#include <QImage>

#include <cstdlib>
#include <map>

namespace orquil::test {
namespace {

// Checks the overlay pictures, format badges and texts against the real language bundle, which is
// loaded before each test and unloaded after it. Pictures are first loaded one by one by
// identifier, then through CFormatBadges, while label names go through CColorLabelMapper. Both of
// these classes fill themselves from the bundle on request, so the bundle must be loaded before
// they are asked; one test unloads it early to see them stay empty. The last test paints three
// sample cells into a picture file, and runs only when an environment variable names that file.
class OverlayBundleTest : public BrowserUiTest {
protected:
    void SetUp() override { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE)); }
    void TearDown() override { orquil::lang::UnloadBundle(); }

    static bool Loads(UINT id, int width, int height)
    {
        CAlphaBitmap loader;
        HBITMAP bitmap = loader.LoadIconResource(orquil::lang::GetResourceHandle(), id, width, height, TRUE);
        if (!bitmap)
            return false;
        // The caller owns the loaded bitmap. Only the success matters here, so the handle is
        // released at once.
        DeleteObject(bitmap);
        return true;
    }
};

TEST_F(OverlayBundleTest, EveryOverlayImageAndBadgeIsInTheBundle)
{
    for (const auto* set : {&CFileListController::OverlaySetA(), &CFileListController::OverlaySetB()})
        for (UINT id : *set) {
            EXPECT_TRUE(Loads(id, 16, 16)) << id;
            EXPECT_TRUE(Loads(id, 32, 32)) << id;
        }
    for (unsigned id : kFormatBadgeIcons)
        EXPECT_TRUE(Loads(id, 32, 16)) << id;
    // An identifier without a picture must fail; otherwise the checks above would prove nothing.
    EXPECT_FALSE(Loads(22744, 16, 16));

    CFormatBadges badges;
    badges.EnsureLoadedFromBundle();
    ASSERT_TRUE(badges.IsLoaded());
    EXPECT_NE(badges.GetBadge(MakeFormatCode("JPG"), false), nullptr);
    EXPECT_NE(badges.GetBadge(MakeFormatCode("ORF"), true), nullptr);
}

TEST_F(OverlayBundleTest, LabelNamesAndTipStrings)
{
    CColorLabelMapper mapper;
    mapper.EnsureNamesLoaded();
    ASSERT_TRUE(mapper.AreNamesLoaded());
    EXPECT_EQ(mapper.GetLabelName(1), u"Red");
    // Label numbers start at 1 and the lookup ignores case. A text that is no label name gives -1,
    // while an empty text gives 0, so having no label stays distinct from having an unknown one.
    EXPECT_EQ(mapper.GetLabelIndex(u"bLuE"), 4);
    EXPECT_EQ(mapper.GetLabelIndex(u"Orange"), -1);
    EXPECT_EQ(mapper.GetLabelIndex(u""), 0);
    // Names given earlier are kept.
    CColorLabelMapper given;
    given.LoadNames({u"One", u"Two", u"Three", u"Four", u"Five"});
    given.EnsureNamesLoaded();
    // The bundle's "Red" must not replace the given names, so it is unknown here, while "three" is
    // found as number 3.
    EXPECT_EQ(given.GetLabelIndex(u"red"), -1);
    EXPECT_EQ(given.GetLabelIndex(u"three"), 3);

    EXPECT_FALSE(orquil::lang::LoadString(860).empty());
    EXPECT_FALSE(orquil::lang::LoadString(1583).empty());
}

TEST_F(OverlayBundleTest, WithoutTheBundleNothingLoads)
{
    orquil::lang::UnloadBundle();
    CColorLabelMapper mapper;
    EXPECT_FALSE(mapper.LoadNamesFromBundle());
    EXPECT_FALSE(mapper.AreNamesLoaded());
    CFormatBadges badges;
    badges.EnsureLoadedFromBundle();
    EXPECT_FALSE(badges.IsLoaded());
    // Asking an unloaded badge table is allowed and yields null.
    EXPECT_EQ(badges.GetBadge(MakeFormatCode("JPG"), false), nullptr);
}

TEST_F(OverlayBundleTest, CellsWithTheBundlesPicturesScreenshot)
{
    const char* path = std::getenv("ORQUIL_OVERLAY_SCREENSHOT");
    if (!path)
        GTEST_SKIP() << "set ORQUIL_OVERLAY_SCREENSHOT to a PNG path";
    std::map<UINT, HBITMAP> images;
    CAlphaBitmap loader;
    for (UINT id : CFileListController::OverlaySetA())
        images[id] = loader.LoadIconResource(orquil::lang::GetResourceHandle(), id, 16, 16, TRUE);
    CFormatBadges badges;
    badges.EnsureLoadedFromBundle();
    CColorLabelMapper labels;
    labels.EnsureNamesLoaded();
    OverlaySwitches switches;
    switches.on.fill(true);
    switches.on[kOverlayUntagged] = false;
    const int width = 160, height = 150;
    // The slots are laid out once, for a cell at the origin, and serve all three cells; the
    // painter receives each cell's own rectangle.
    const OverlaySlotRects slots = LayoutOverlaySlots(RECT{0, 0, width, height}, true, true);
    OverlayPaintContext context{switches,
                                slots,
                                CFileListController::kStandardOverlayOrder,
                                [&](UINT id) { return images[id]; },
                                badges,
                                labels,
                                nullptr,
                                1};

    OverlayFacts rich;
    rich.hasRating = true;
    rich.rating = 4;
    rich.hasLabel = true;
    rich.labelName = u"Green";
    rich.tagged = rich.developed = rich.edited = rich.geotagged = rich.hasCategories = true;
    rich.hasTypeIcon = true;
    rich.formatCode = MakeFormatCode("JPG");
    OverlayFacts bare;
    bare.hasTypeIcon = true;
    bare.formatCode = MakeFormatCode("WEBP");
    // Copied from bare, so it starts with the type icon set; only the flags and the format differ.
    OverlayFacts excluded = bare;
    excluded.excluded = excluded.offline = true;
    excluded.formatCode = MakeFormatCode("TIFF");

    // Three cells of 160 pixels with 10 between and around them: 3 * 170 + 10 = 520 wide and 170
    // high. The second cell runs from 10 + 170 = 180 to 340.
    QImage sheet(3 * (width + 10) + 10, height + 20, QImage::Format_RGB32);
    sheet.fill(qRgb(0xEB, 0xEB, 0xEB));
    CDC dc(&sheet);
    const OverlayFacts* cells[] = {&rich, &bare, &excluded};
    // The first two cells are painted as hot and the excluded one is not.
    const bool hot[] = {true, true, false};
    for (int i = 0; i < 3; ++i) {
        const RECT cell{10 + i * (width + 10), 10, 10 + i * (width + 10) + width, 10 + height};
        PaintCellOverlays(dc, cell, hot[i], *cells[i], context);
    }
    EXPECT_TRUE(sheet.save(QString::fromLocal8Bit(path)));
    for (auto& [id, bitmap] : images)
        if (bitmap)
            DeleteObject(bitmap);
}

} // namespace
} // namespace orquil::test
