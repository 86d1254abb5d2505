// The three bars together in a small host window, as the view-filter bar and the bottom tool bar
// place them: path box at (3, 3), the quick search box 200 pixels wide at its right, the size
// control 150 pixels wide at the right end of the bottom strip. With ORQUIL_BARS_SNAPSHOT set the
// host's picture is written to that file for review.

#include "BarsFrameSupport.h"
#include "FakeEntryServices.h"
#include "browser/CPathBox.h"
#include "browser/PathComboHistory.h"
#include "browser/CQuickSearch.h"
#include "browser/CThumbSizeCtrl.h"
#include "tests/support/TestSupport.h"

#include <QTest>

#include <cstdlib>
#include <filesystem>

namespace orquil::test {
namespace {

class BarsHostTest : public BarsUiTest {};

TEST_F(BarsHostTest, BarsShareOneHostWindow)
{
    ScopedTempDir root;
    std::filesystem::create_directories(root.path() / "Holidays 2026");
    FakeDataManager data;
    BarsRecordingFrame frame;
    QWidget host;
    host.resize(640, 120);
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    const COLORREF face = GetSchemeColor(2);
    palette.setColor(QPalette::Window, QColor(GetRValue(face), GetGValue(face), GetBValue(face)));
    host.setPalette(palette);

    CPathBox path(&frame);
    path.SetDataManager(&data);
    ASSERT_TRUE(path.Create(&host, 105));
    CQuickSearch search(&frame);
    ASSERT_TRUE(search.Create(&host, 106));
    search.SetItemHeight(-1, path.GetItemHeight(-1));
    const int height = path.GetPreferredHeight();
    ASSERT_GT(height, 0);
    // Wider than 600: the quick search takes 200 pixels at the right of the path box.
    path.setGeometry(3, 3, host.width() - 3 - 200 - 6, height);
    search.setGeometry(host.width() - 203, 3, 200, height);
    const std::u16string folder = U16(root.path() / "Holidays 2026");
    path.SetScope(folder, CBasePathBox::kScopeFolders, GetPathIconIndex(&data, nullptr, folder, FALSE), nullptr);
    search.AddToHistory(u"beach");

    CThumbSizeCtrl size(&frame, std::nullopt);
    ASSERT_TRUE(size.Create(&host, QRect(host.width() - 150, host.height() - 24, 150, 24), "ThumbSizeCtrl"));
    size.show();
    host.setFocusPolicy(Qt::StrongFocus);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Neither box holds the focus: both are drawn flat.
    host.activateWindow();
    host.setFocus();
    // The pointer over the strip (as the slider reports it) shows the size text.
    SendMessage(size.GetSafeHwnd(), WM_MOUSEMOVE, 0, 0);

    EXPECT_EQ(path.geometry().topLeft(), QPoint(3, 3));
    EXPECT_EQ(search.geometry().right(), host.width() - 4);
    EXPECT_EQ(size.geometry().right(), host.width() - 1);
    EXPECT_EQ(path.GetComboBox()->currentText(), QString::fromStdU16String(folder));
    EXPECT_TRUE(size.IsTextShown());

    if (const char* snapshot = std::getenv("ORQUIL_BARS_SNAPSHOT")) {
        EXPECT_TRUE(host.grab().save(QString::fromLocal8Bit(snapshot)));
    }
}

} // namespace
} // namespace orquil::test
