// The overlay pictures and texts in the English bundle: both icon sets at 16 and 32 pixels, the
// format badges at 32 by 16, the colour label names and the tip strings.

#include "BrowserTestSupport.h"
#include "browser/CFileListController.h"
#include "browser/OverlayPainter.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/CAlphaBitmap.h"
#include "ui/bars/CColorLabelMapper.h"

namespace orquil::test {
namespace {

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
    EXPECT_EQ(mapper.GetLabelIndex(u"bLuE"), 4);
    EXPECT_EQ(mapper.GetLabelIndex(u"Orange"), -1);
    EXPECT_EQ(mapper.GetLabelIndex(u""), 0);
    // Names given earlier are kept.
    CColorLabelMapper given;
    given.LoadNames({u"One", u"Two", u"Three", u"Four", u"Five"});
    given.EnsureNamesLoaded();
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
    EXPECT_EQ(badges.GetBadge(MakeFormatCode("JPG"), false), nullptr);
}

} // namespace
} // namespace orquil::test
