// The details with thumbnails on each colour scheme: the row's texts take the scheme's colours, so
// they stand out from the background, and the name keeps the painter's margin from the thumbnail,
// which sits on the row's own background.

#include "AdvancedListTestSupport.h"
#include "browser/CThumbnail.h"
#include "ui/ColorSchemes.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace orquil::test {
namespace {

int SchemeRowLuma(COLORREF c)
{
    return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000;
}

class AdvancedListSchemeTest : public AdvancedListTest {
protected:
    void SetUp() override
    {
        m_scheme = GetColorScheme();
        AdvancedListTest::SetUp();
    }
    void TearDown() override
    {
        AdvancedListTest::TearDown();
        SetColorScheme(m_scheme);
    }
    /// Two pictures of one solid colour in viewMode on scheme, with the scheme's colours and the
    /// thumbnail box on.
    void ShowPicturesOnScheme(int scheme, int viewMode)
    {
        SetColorScheme(scheme);
        controller->schemeColours = true;
        controller->thumbBackground = TRUE;
        controller->viewMode = viewMode;
        Fill({{u"Pictures", {Item(u"WWWWWWWW.jpg", 1, kPicture), Item(u"second.jpg", 2, kPicture)}}}, false);
        list->ApplyViewMode();
    }
    static constexpr COLORREF kPicture = RGB(30, 60, 210);
    static constexpr int kSchemes[] = {SchemeLight, SchemeMedium, SchemeDark};
    int m_scheme = 0;
};

TEST_F(AdvancedListSchemeTest, DetailsWithThumbnailsDrawTheNameInTheSchemesTextColourBesideTheThumbnail)
{
    const COLORREF picture = kPicture;
    for (const int scheme : kSchemes) {
        SCOPED_TRACE(scheme);
        ShowPicturesOnScheme(scheme, 5); // the row's background stands for the box in this view
        list->DeleteAllColumns();
        list->InsertColumns();
        const QImage image = Grab();
        if (const char* folder = std::getenv("ORQUIL_LIST_SHOTS"))
            image.save(QStringLiteral("%1/list-view-5-scheme-%2.png").arg(QString::fromUtf8(folder)).arg(scheme));
        const COLORREF back = controller->GetBackgroundColor();
        // The second row: the first carries the focus frames.
        RECT rc;
        ASSERT_TRUE(list->GetItemRect(1, &rc, TRUE));
        // The name column is the first one: its own width and the thumbnail's share.
        const int nameRight = std::min<int>(rc.right, rc.left + controller->GetColumnWidth(0));
        const int middle = (rc.top + rc.bottom) / 2;

        int thumbnailRight = -1;
        for (int x = rc.left; x < nameRight; ++x)
            if (At(image, x, middle) == picture)
                thumbnailRight = x;
        ASSERT_GE(thumbnailRight, 0) << "the thumbnail is drawn";

        // The name: the first pixel right of the thumbnail that is not the row's background.
        int textLeft = -1;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = thumbnailRight + 1; x < nameRight; ++x)
                if (At(image, x, y) != back && (textLeft < 0 || x < textLeft))
                    textLeft = x;
        ASSERT_GE(textLeft, 0) << "the name is drawn";
        // The painter's cell keeps its margin right of the picture (less the one pixel the picture
        // sits right of its box), on the row's own background.
        EXPECT_GE(textLeft - thumbnailRight - 1, CThumbnail::GetMargin(controller->thumbnailSize) - 1);
        for (int x = thumbnailRight + 1; x < textLeft; ++x)
            EXPECT_EQ(At(image, x, rc.top + 1), back) << x;

        // Every text of the row (the name past the painter's cell, the other columns) stands out.
        SIZE painterCell{};
        list->GetThumbnailBoxSize(painterCell);
        for (const auto& [from, to] : {std::pair<int, int>{rc.left + painterCell.cx, nameRight},
                                       std::pair<int, int>{nameRight, rc.right}}) {
            int contrast = 0;
            for (int y = rc.top; y < rc.bottom; ++y)
                for (int x = from; x < to; ++x)
                    contrast = std::max(contrast, std::abs(SchemeRowLuma(At(image, x, y)) - SchemeRowLuma(back)));
            EXPECT_GE(contrast, 100) << "text from x " << from;
        }
    }
}

TEST_F(AdvancedListSchemeTest, ThumbnailLabelsStandOutFromTheirBoxOnEveryScheme)
{
    const COLORREF picture = kPicture;
    for (const int scheme : kSchemes) {
        SCOPED_TRACE(scheme);
        ShowPicturesOnScheme(scheme, 0); // the label sits on the thumbnail box
        const QImage image = Grab();
        RECT rc;
        ASSERT_TRUE(list->GetItemRect(1, &rc, TRUE));
        // The label is the lowest part of the cell, on the box's colour.
        const COLORREF box = controller->GetThumbBackColor();
        int boxPixels = 0;
        for (int x = rc.left + 1; x < rc.right - 1; ++x)
            boxPixels += At(image, x, rc.bottom - 12) == box ? 1 : 0;
        EXPECT_GT(boxPixels, (rc.right - rc.left) / 4) << "the label band is drawn on the box";
        // Only text pixels count: none near the picture, none of the list's own background.
        const auto nearPicture = [&](int x, int y) {
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                    if (At(image, x + dx, y + dy) == picture)
                        return true;
            return false;
        };
        const COLORREF listBack = controller->GetBackgroundColor();
        int contrast = 0;
        for (int y = rc.bottom - 24; y < rc.bottom - 1; ++y)
            for (int x = rc.left + 4; x < rc.right - 4; ++x) {
                const COLORREF c = At(image, x, y);
                if (c != listBack && !nearPicture(x, y))
                    contrast = std::max(contrast, std::abs(SchemeRowLuma(c) - SchemeRowLuma(box)));
            }
        EXPECT_GE(contrast, 100) << "the label on its box";
    }
}

} // namespace
} // namespace orquil::test
