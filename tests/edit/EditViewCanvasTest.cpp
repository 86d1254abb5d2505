// The edit view is the Edit mode canvas: the fitted and chosen zooms with the canvas's layout and
// scroll bars, the preview over the part it covers, the selection as marching ants.

#include "EditTestSupport.h"
#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/CEditViewTool.h"
#include "edit/IFilterBase.h"
#include "edit/canvas/SelectionMask.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Drops the alpha byte so that a colour compares as plain 0xRRGGBB.
QRgb PixelAt(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

CDIBPtr MaskWithRect(int width, int height, RECT selected)
{
    CDIBPtr mask = edit_test::MakeMask(width, height, 0);
    // Rows are bottom-up.
    for (int y = selected.top; y < selected.bottom; ++y) {
        BYTE* row = mask->GetScanLine(height - 1 - y);
        for (int x = selected.left; x < selected.right; ++x)
            row[x] = 255;
    }
    return mask;
}

class EditViewCanvas : public ::testing::Test {
protected:
    // Qt allows no widget before the application object exists, so it is made ahead of the first
    // test.
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
};

} // namespace

// The top left is half of what the zoomed picture leaves free. 400 x 300 in 1000 x 800 leaves 600
// and 500, giving (300, 250); 1000 x 500 at 1:2 is 500 x 250, which leaves nothing across and 250
// down, giving (0, 125).
TEST_F(EditViewCanvas, FittedPictureIsCentredAtTheCanvasLayout)
{
    struct Case {
        int viewW, viewH, imageW, imageH;
        int num, den;
        POINT topLeft;
    } cases[] = {
        {1000, 800, 400, 300, 1, 1, {300, 250}}, // never enlarged past 1:1
        {500, 500, 1000, 500, 1, 2, {0, 125}},   // halved to fit the width
        {300, 600, 600, 600, 1, 2, {0, 150}},
    };
    for (const Case& c : cases) {
        CEditDIBView view;
        view.resize(c.viewW, c.viewH);
        view.SetImage(edit_test::MakeImage(c.imageW, c.imageH, 128));
        int n = 0, d = 0;
        view.GetZoom(n, d);
        EXPECT_EQ(n, c.num) << c.imageW;
        EXPECT_EQ(d, c.den) << c.imageW;
        EXPECT_EQ(view.ImageToView(POINT{0, 0}), c.topLeft) << c.imageW;
        EXPECT_EQ(view.GetClientRect(), (RECT{0, 0, c.viewW, c.viewH})) << "no scroll bar while it fits";
        EXPECT_EQ(view.GetVisibleImageRect(), (RECT{0, 0, c.imageW, c.imageH}));
    }
}

// At 2:1 the 400 x 300 picture becomes 800 x 600, larger than the 500 x 500 view both ways, so
// both scroll bars take room from the client area.
TEST_F(EditViewCanvas, ChosenZoomScrollsWithinThePictureAndShowsBars)
{
    CEditDIBView view;
    view.resize(500, 500);
    view.SetImage(edit_test::MakeImage(400, 300, 128));
    view.SetZoom(2, 1);
    EXPECT_FALSE(view.IsFitted());
    const RECT client = view.GetClientRect();
    EXPECT_LT(client.right, 500) << "the zoomed picture is wider than the view: a vertical bar shows";
    EXPECT_LT(client.bottom, 500);
    // Centred on (200, 150) at 2:1: the scroll position puts that image point in the middle.
    view.SetCentre(QPointF(200, 150));
    const POINT middle = view.ImageToView(POINT{200, 150});
    // One pixel of slack covers the rounding when the client size is halved.
    EXPECT_NEAR(middle.x, client.right / 2, 1);
    EXPECT_NEAR(middle.y, client.bottom / 2, 1);
    // Scrolling far past the end stops at the border.
    view.ScrollByEx(100000, 100000, false);
    const RECT visible = view.GetVisibleImageRect();
    EXPECT_EQ(visible.right, 400);
    EXPECT_EQ(visible.bottom, 300);
    // Right and bottom are exclusive, so the client's far corner maps to the picture's size, one
    // past its last pixel (399, 299).
    EXPECT_EQ(view.ViewToImage(POINT{client.right, client.bottom}), (POINT{400, 300}));
    // Back to fitted: 1:1, centred, no bars.
    view.SetFitted();
    // The free space is 100 across and 200 down again, and half of each is (50, 100).
    EXPECT_EQ(view.ImageToView(POINT{0, 0}), (POINT{50, 100}));
    EXPECT_EQ(view.GetClientRect(), (RECT{0, 0, 500, 500}));
}

// Qt holds back the resize event of a hidden widget until it is shown, so the view has to notice
// its new size when it is asked. The 100 x 100 picture then moves from (200 - 100) / 2 = 50 to
// (300 - 100) / 2 = 100.
TEST_F(EditViewCanvas, SizeChangedWhileHiddenIsLaidOutBeforeTheNextQuestion)
{
    CEditDIBView view;
    view.resize(200, 200);
    view.SetImage(edit_test::MakeImage(100, 100, 128));
    EXPECT_EQ(view.ImageToView(POINT{0, 0}), (POINT{50, 50}));
    view.resize(300, 300); // no resize event reaches a view that is not shown
    EXPECT_EQ(view.GetVisibleImageRect(), (RECT{0, 0, 100, 100}));
    EXPECT_EQ(view.ImageToView(POINT{0, 0}), (POINT{100, 100}));
}

// The placement is in picture pixels. With the 1:1 picture at (50, 50), the columns 100 to 150 and
// rows 0 to 50 appear at 150 to 200 and 50 to 100 in the view, so (170, 70) falls inside, (120,
// 70) to its left and (170, 120) below.
TEST_F(EditViewCanvas, PreviewCoversItsPlacementOnly)
{
    CEditDIBView view;
    view.resize(300, 200);
    view.SetImage(edit_test::MakeImage(200, 100, 100)); // at (50, 50)
    view.SetSecondaryImage(edit_test::MakeImage(50, 50, 250));
    view.SetPreviewPlacement(RECT{100, 0, 150, 50});
    // grab() renders a widget that was never shown, so no window has to appear.
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(PixelAt(shot, 170, 70), 0xFAFAFAu) << "inside the placement";
    EXPECT_EQ(PixelAt(shot, 120, 70), 0x646464u) << "the picture beside it";
    EXPECT_EQ(PixelAt(shot, 170, 120), 0x646464u) << "below the placement";
    EXPECT_EQ(PixelAt(shot, 10, 10), 0x303030u) << "the background around the picture";
    // A mask shown instead covers the whole picture.
    view.ShowMaskInstead(edit_test::MakeMask(200, 100, 0));
    const QImage masked = view.grab().toImage();
    EXPECT_EQ(PixelAt(masked, 120, 70), 0u);
    // This point showed the preview before; black here means the mask hides the preview as well as
    // the picture.
    EXPECT_EQ(PixelAt(masked, 170, 70), 0u);
    view.ShowMaskInstead({});
    // A null mask ends the replacement and the picture comes back without another SetImage.
    EXPECT_EQ(PixelAt(view.grab().toImage(), 120, 70), 0x646464u);
}

// The selection's 20 to 60 lies at 70 to 110 in the view, because the 100 x 100 picture starts at
// (50, 50). Its left edge is therefore view column 70.
TEST_F(EditViewCanvas, SelectionShowsAsAntsAlongItsOutline)
{
    CEditDIBView view;
    view.resize(200, 200);
    view.SetImage(edit_test::MakeImage(100, 100, 128)); // at (50, 50)
    view.ShowSelection(MaskWithRect(100, 100, RECT{20, 20, 60, 60}));
    ASSERT_NE(view.GetSelectionMask(), nullptr);
    EXPECT_EQ(view.GetSelectionMask()->GetBounds(), (RECT{20, 20, 60, 60}));
    const QImage shot = view.grab().toImage();
    // The outline runs along the selection's left edge; inside and outside keep the picture.
    int marked = 0;
    // The thirty rows sampled keep clear of the corners at 70 and 110. Asking for 25 of them
    // leaves room for a few blended pixels where black meets white.
    for (int y = 75; y < 105; ++y) {
        const QRgb edge = PixelAt(shot, 70, y);
        if (edge == 0u || edge == 0xFFFFFFu)
            ++marked;
    }
    EXPECT_GE(marked, 25) << "ants in black and white along the edge";
    // View (90, 90) is picture pixel (40, 40), inside the selection, and (60, 90) is (10, 40),
    // outside it. Both keep the grey 128, which is 0x80.
    EXPECT_EQ(PixelAt(shot, 90, 90), 0x808080u);
    EXPECT_EQ(PixelAt(shot, 60, 90), 0x808080u);

    // A mask of another size marks nothing; null clears.
    view.ShowSelection(MaskWithRect(50, 50, RECT{0, 0, 10, 10}));
    // The valid selection from above was still set, so null shows that a mask of the wrong size
    // replaces it and is not just ignored.
    EXPECT_EQ(view.GetSelectionMask(), nullptr);
    view.ShowSelection(MaskWithRect(100, 100, RECT{20, 20, 60, 60}));
    view.ShowSelection({});
    EXPECT_EQ(view.GetSelectionMask(), nullptr);
    // The outline's mask and the selection that was handed in are kept apart, so both are checked
    // after clearing.
    EXPECT_FALSE(view.GetShownSelection().IsValid());
    // A new picture of another size drops the old outline.
    view.ShowSelection(MaskWithRect(100, 100, RECT{20, 20, 60, 60}));
    view.SetImage(edit_test::MakeImage(80, 80, 128));
    EXPECT_EQ(view.GetSelectionMask(), nullptr);
}

// Two black and two white pixels average to 127.5, hence 127 with a slack of 2. Taking one pixel
// of each block instead would hit the same parity each time and turn the whole picture one colour.
TEST_F(EditViewCanvas, AShrunkPictureAveragesThePixelsUnderEachScreenPixel)
{
    // A one-pixel checkerboard at 1:2: every screen pixel covers two black and two white pixels.
    CDIBPtr board = edit_test::MakeImage(200, 200, 0);
    // The order of the rows does not matter here: turning the board upside down just swaps its two
    // colours.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if ((x + y) % 2)
                std::memset(board->GetScanLine(y) + 3 * x, 255, 3);
    CEditDIBView view;
    view.resize(100, 100);
    view.SetImage(board);
    int n = 0, d = 0;
    view.GetZoom(n, d);
    // The sample values hold for exactly half size, so another zoom stops the test here.
    ASSERT_EQ(n * 2, d);
    const QImage shot = view.grab().toImage();
    for (const QPoint p : {QPoint(10, 10), QPoint(50, 51), QPoint(90, 30)}) {
        const QRgb c = shot.pixel(p);
        EXPECT_NEAR(qRed(c), 127, 2) << p.x() << "," << p.y();
        EXPECT_NEAR(qGreen(c), 127, 2);
    }
}

namespace {

/// A tool that asks for the cross over the whole view.
class CrossTool : public CEditViewTool {
public:
    void SetView(CEditDIBView* view) override { m_view = view; }
    // Counts the request before looking at the view, so a call is noticed even when no view was
    // set.
    int OnSetCursor(CWnd*, UINT, UINT) override
    {
        ++asked;
        if (m_view)
            m_view->setCursor(Qt::CrossCursor);
        return 1;
    }
    int asked = 0;

private:
    // Borrowed from the session's view, not owned.
    CEditDIBView* m_view = nullptr;
};

} // namespace

// Opening the gate must let the tool set its cursor at once, and shutting it must give the view
// its arrow back, both through a refresh and without a mouse move.
TEST_F(EditViewCanvas, TheSessionRefreshesTheToolsCursorAsAltOpensAndShutsTheGate)
{
    CEditDIBView view;
    view.resize(80, 60);
    view.SetImage(edit_test::MakeImage(40, 30, 90));
    bool alt = false;
    // Captured by reference, so setting alt below is seen at the next query and no key event is
    // needed.
    view.altKeyState = [&] { return alt; };
    view.SetToolInput(false); // the tool gets the pointer only while Alt is down
    CEditMgr session;
    session.Attach(&view, nullptr, nullptr, 0);
    CrossTool* made = nullptr;
    session.SetViewToolMaker([&](int) {
        auto tool = std::make_unique<CrossTool>();
        // The session receives the tool itself; this pointer just watches it and is not used after
        // CloseViewTool.
        made = tool.get();
        return std::unique_ptr<CEditViewTool>(std::move(tool));
    });
    session.RefreshViewToolView(); // no tool: nothing to do
    ASSERT_NE(session.CreateViewTool(13), nullptr);
    ASSERT_EQ(view.GetTool(), made);

    session.RefreshViewToolView();
    // With the gate shut the tool is not even asked, so its cross cannot reach the view.
    EXPECT_EQ(made->asked, 0) << "the gate is shut";
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
    alt = true;
    session.RefreshViewToolView();
    EXPECT_EQ(made->asked, 1);
    EXPECT_EQ(view.cursor().shape(), Qt::CrossCursor);
    alt = false;
    session.RefreshViewToolView();
    // The arrow has to be restored by the view, since the tool has no part in this refresh.
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor) << "the view's own again";
    session.CloseViewTool();
    // Refreshing after the tool is closed takes the path without a tool once more, this time with
    // a session that has had one.
    session.RefreshViewToolView();
    session.EndSession();
}

namespace {

/// A sheet whose page takes Space and nothing else, and remembers every key offered to it.
class KeySheet : public IFilterBase {
public:
    // Holds a reference to the test's list, so the list must outlive the sheet and can still be
    // read after the session is gone.
    explicit KeySheet(std::vector<std::pair<int, int>>& offered) : m_offered(offered) {}
    std::u16string GetKey() const override { return u"COLOR"; }
    void GetCapabilities(SheetCaps&) override {}
    std::u16string GetPageTitle() const override { return u"Keys"; }
    std::u16string GetParameterText() const override { return u"<p/>"; }
    int HasChanges(int) override { return 0; }
    CDIBPtr RenderFilteredImage(const CDIBPtr&, const CDIBPtr&, const RECT&, int, int, const SheetRenderProgress&,
                                SheetRenderRequest&) override
    {
        return {};
    }
    // Records the key before answering, so a refused key is in the list as well. The result tells
    // the caller whether the page took it.
    bool OfferViewKey(const QKeyEvent& key) override
    {
        m_offered.emplace_back(static_cast<int>(key.type()), key.key());
        return key.key() == Qt::Key_Space;
    }

private:
    std::vector<std::pair<int, int>>& m_offered;
};

} // namespace

// Keys sent to the view travel through the session to the open tool's sheet, and its answer
// decides whether the event is accepted.
TEST_F(EditViewCanvas, KeysThatReachThePictureGoToTheOpenToolsPage)
{
    CEditDIBView view;
    view.resize(80, 60);
    std::vector<std::pair<int, int>> offered;
    {
        // The inner block destroys the session while the view lives on, which the checks after the
        // block depend on.
        CEditMgr session;
        session.SetSheetMaker([&](const std::u16string&, int, int, int, CEditMgr&) {
            return std::unique_ptr<IFilterBase>(std::make_unique<KeySheet>(offered));
        });
        session.Attach(&view, nullptr, nullptr, 0);
        EXPECT_EQ(session.GetEditView(), &view);
        session.SetImage(edit_test::MakeImage(40, 30, 90), CDIBPtr(), 0, 0);
        QKeyEvent early(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        QApplication::sendEvent(&view, &early);
        EXPECT_TRUE(offered.empty()) << "no tool open: nothing to offer it to";
        ASSERT_NE(session.OpenTool(u"COLOR", -1, 0, 0), 0);

        struct Case {
            QEvent::Type type;
            Qt::Key key;
            bool taken;
        } cases[] = {{QEvent::ShortcutOverride, Qt::Key_Space, true},
                     {QEvent::KeyPress, Qt::Key_Space, true},
                     {QEvent::KeyRelease, Qt::Key_Space, true},
                     {QEvent::KeyPress, Qt::Key_X, false}};
        for (const Case& c : cases) {
            QKeyEvent key(c.type, c.key, Qt::NoModifier);
            // A Qt event starts out accepted, so the flag is cleared first; otherwise the check
            // below would pass with nobody taking the key.
            key.ignore();
            QApplication::sendEvent(&view, &key);
            ASSERT_FALSE(offered.empty());
            // Neighbouring cases differ in type or key, so a matching last entry proves that this
            // event was offered and not an earlier one.
            EXPECT_EQ(offered.back(), std::make_pair(static_cast<int>(c.type), static_cast<int>(c.key)));
            // For X just the offer is checked; what becomes of a refused key is left open.
            if (c.taken)
                EXPECT_TRUE(key.isAccepted()) << c.type;
        }
        session.EndSession();
    }
    EXPECT_EQ(view.GetEditMgr(), nullptr) << "a session gone leaves the view no pointer to it";
    const std::size_t before = offered.size();
    QKeyEvent late(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    // With the session gone the key must not reach the old sheet, so the list keeps its length.
    QApplication::sendEvent(&view, &late);
    EXPECT_EQ(offered.size(), before);
}
