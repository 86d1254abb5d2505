// The file list's bars: the tool bar tells the wrapper when it is shown or hidden, and the
// filter caption strip takes its colours from the current scheme at every paint.

#include "BrowserTestSupport.h"
#include "browser/CFileListToolBar.h"
#include "ui/ColorSchemes.h"

#include <QTest>

namespace orquil::test {
namespace {

class WrapperRecorder final : public CWnd {
public:
    ~WrapperRecorder() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_FILELIST_BAR_SHOWN)
            shown.push_back(static_cast<int>(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> shown;
};

class FileListBarsTest : public BrowserUiTest {};

TEST_F(FileListBarsTest, ShowingAndHidingTheToolBarReachesTheWrapper)
{
    WrapperRecorder wrapper;
    wrapper.Create({}, RECT{0, 0, 600, 400}, nullptr, 1);
    auto* bar = new CFileListToolBar(&wrapper);
    EXPECT_EQ(bar->property("controlId").toInt(), 0xE802);
    bar->ShowControlBar(FALSE, FALSE, FALSE);
    bar->ShowControlBar(TRUE, FALSE, FALSE);
    // The kit's own hiding (its context menu toggles the bar's visibility).
    bar->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(wrapper.shown, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(bar->iconSize(), QSize(16, 16));
}

TEST_F(FileListBarsTest, CaptionStripFollowsTheScheme)
{
    CWnd parent;
    parent.Create({}, RECT{0, 0, 300, 60}, nullptr, 1);
    CFilterCaptionBar caption;
    ASSERT_TRUE(caption.Create(&parent));
    EXPECT_EQ(caption.height(), 20);
    EXPECT_EQ(caption.GetDlgCtrlID(), 115);
    EXPECT_FALSE(caption.isVisibleTo(&parent));
    caption.SetText(u"\u2588\u2588\u2588\u2588 Rated 3 and above");

    const int scheme = GetColorScheme();
    for (int next : {scheme, scheme == 0 ? 1 : 0}) {
        SetColorScheme(next);
        const QImage image = caption.grab().toImage();
        const COLORREF back = GetSchemeColor(228);
        const COLORREF text = GetSchemeColor(229);
        EXPECT_EQ(image.pixelColor(290, 2), QColor(GetRValue(back), GetGValue(back), GetBValue(back)));
        // The block characters at the left are drawn in the text colour.
        bool foundText = false;
        for (int x = 4; x < 40 && !foundText; ++x)
            foundText = image.pixelColor(x, 10) == QColor(GetRValue(text), GetGValue(text), GetBValue(text));
        EXPECT_TRUE(foundText) << next;
    }
    SetColorScheme(scheme);
}

} // namespace
} // namespace orquil::test
