// The host window: erasing switched off leaves the background as it was, and a context menu asked
// for from the keyboard opens at the window's centre.

#include "ImageViewTestSupport.h"
#include "platform/gdi/CDC.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "imageview/CImageViewWnd.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

namespace orquil::test {
namespace {

class RecordingFrame : public IImageViewWndFrame {
public:
    void OnViewContextMenu(POINT point) override { menus.push_back(point); }
    void ToggleFullScreen() override { ++fullScreenToggles; }
    std::vector<POINT> menus;
    int fullScreenToggles = 0;
};

TEST(CImageViewWndTest, ErasingOffLeavesTheBackgroundButStillAnswersDone)
{
    EnsureViewApplication();
    QWidget frameWidget;
    RecordingFrame frame;
    CImageViewWnd host;
    ASSERT_TRUE(host.Create(&frame, &frameWidget));
    host.resize(40, 30);
    host.SetBackgroundColour(RGB(10, 20, 30));
    struct Case {
        int erase;
        QRgb expected;
    };
    for (const Case c : {Case{1, qRgb(10, 20, 30)}, Case{0, qRgb(255, 0, 255)}}) {
        QImage target(40, 30, QImage::Format_RGB32);
        target.fill(Qt::magenta);
        CDC dc(&target);
        host.SetEraseEnabled(c.erase);
        EXPECT_TRUE(host.OnEraseBkgnd(&dc));
        EXPECT_EQ(target.pixel(20, 15), c.expected);
    }
}

TEST(CImageViewWndTest, TheViewersSelectionHasResizeHandles)
{
    EnsureViewApplication();
    QWidget frameWidget;
    RecordingFrame frame;
    CImageViewWnd host;
    ASSERT_TRUE(host.Create(&frame, &frameWidget));
    ASSERT_NE(host.GetView(), nullptr);
    EXPECT_EQ(host.GetView()->m_showHandles, 1);
}

TEST(CImageViewWndTest, AKeyboardContextMenuOpensAtTheCentre)
{
    EnsureViewApplication();
    QWidget frameWidget;
    frameWidget.resize(300, 200);
    RecordingFrame frame;
    CImageViewWnd host;
    ASSERT_TRUE(host.Create(&frame, &frameWidget));
    host.setGeometry(10, 20, 200, 100);
    const QPoint centre = host.mapToGlobal(QPoint(100, 50));
    const QPoint clicked = host.mapToGlobal(QPoint(5, 6));
    struct Case {
        LPARAM point;
        POINT expected;
    };
    const Case cases[] = {{static_cast<LPARAM>(0xFFFFFFFF), {centre.x(), centre.y()}},
                          {MAKELPARAM(static_cast<WORD>(clicked.x()), static_cast<WORD>(clicked.y())),
                           {clicked.x(), clicked.y()}}};
    for (const Case& c : cases) {
        frame.menus.clear();
        host.WindowProc(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(host.GetSafeHwnd()), c.point);
        ASSERT_EQ(frame.menus.size(), 1u);
        EXPECT_EQ(frame.menus[0].x, c.expected.x);
        EXPECT_EQ(frame.menus[0].y, c.expected.y);
    }
    // The menu key asks for the same keyboard menu.
    frame.menus.clear();
    host.WindowProc(WM_KEYDOWN, 0x5D, 1);
    ASSERT_EQ(frame.menus.size(), 1u);
    EXPECT_EQ(frame.menus[0].x, centre.x());
    // The right button with the left one held toggles full screen instead.
    host.WindowProc(WM_RBUTTONUP, MK_LBUTTON, 0);
    EXPECT_EQ(frame.fullScreenToggles, 1);
}

#ifdef ZELSTD_PLUGIN_PATH

TEST(CImageViewWndTest, APictureShownReducedIsReplacedByItsFullDecode)
{
    EnsureViewApplication();
    DecoderPlugIns plugIns;
    ScopedTempDir folder;
    const auto jpeg = folder.path() / "large.jpg";
    ASSERT_TRUE(WriteTestJpeg(jpeg, 1600, 1200));
    QWidget frameWidget;
    CImageViewWnd host;
    ASSERT_TRUE(host.Create(nullptr, &frameWidget));
    host.resize(400, 300);
    ASSERT_TRUE(host.ShowPicture(jpeg.u16string()));
    ImageView* view = host.GetView();
    EXPECT_DOUBLE_EQ(view->GetZoom(), 0.25);
    ASSERT_TRUE(PumpUntil([&] { return view->GetImage() && view->GetImage()->IsPageDecodedFullSize(-1); }));
    EXPECT_EQ(view->GetImage()->GetWidth(-1), 1600);
    // Same zoom, same place: the window shows the picture as before, only sharper when zoomed.
    EXPECT_DOUBLE_EQ(view->GetZoom(), 0.25);
    EXPECT_EQ(view->width(), 400);
    EXPECT_EQ(view->height(), 300);
    // A file no decoder reads leaves the pane empty.
    const auto broken = folder.path() / "broken.jpg";
    WriteFile(broken, "no picture");
    EXPECT_FALSE(host.ShowPicture(broken.u16string()));
    EXPECT_EQ(view->GetImage(), nullptr);
}

TEST(CImageViewWndTest, AFramesOwnPictureShownReducedStaysTheFramesAndDecoded)
{
    EnsureViewApplication();
    DecoderPlugIns plugIns;
    ScopedTempDir folder;
    const auto jpeg = folder.path() / "large.jpg";
    ASSERT_TRUE(WriteTestJpeg(jpeg, 1600, 1200));
    QWidget frameWidget;
    RecordingFrame frame;
    CImageViewWnd host;
    ASSERT_TRUE(host.Create(&frame, &frameWidget));
    host.resize(400, 300);
    // The frame keeps the document, as the viewer does with its current picture.
    Image picture(jpeg.u16string().c_str(), 0);
    ImageView* view = host.GetView();
    view->SetImage(&picture, 0, 0);
    view->SetFitBox(400, 300);
    view->StartDecodeThread(0, kDecodeTimedRounds);
    ASSERT_TRUE(PumpUntil([&] { return picture.IsDecodeComplete() && !view->IsDecodeRunning(); }));
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    // No full decode is swapped in behind the frame's back: its picture stays shown and whole.
    EXPECT_FALSE(host.GetBackgroundDecoder().IsActive());
    EXPECT_EQ(host.GetBackgroundDecoder().GetDocument(), nullptr);
    EXPECT_EQ(view->GetImage(), &picture);
    EXPECT_TRUE(picture.IsDecodeComplete());
    EXPECT_LT(picture.GetWidth(-1), 1600);
    view->SetImage(static_cast<Image*>(nullptr), kSetImageNoRepaint, -1);
}

#endif

} // namespace
} // namespace orquil::test
