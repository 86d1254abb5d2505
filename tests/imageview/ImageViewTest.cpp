// The image view over real pictures: the fit box, zooming around the client centre, when a zoom
// decodes the page again, scrolling that cannot move, the selection band, and damaged files.

#include "ImageViewTestSupport.h"
#include "imaging/CDIB.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "imageview/ImageView.h"
#include "imageview/MagnifyWindow.h"
#include "imageview/SurveyWindow.h"
#include "imageview/ImageViewOpenPreview.h"
#include "platform/widgets/CTreeCtrl.h"
#include "platform/widgets/CWnd.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <vector>

#ifdef ZELSTD_PLUGIN_PATH

namespace orquil::test {
namespace {

// Drives a real ImageView by method calls and window messages, then checks the zoom, scroll,
// selection, cursor and decode state it ends up with. The fixture pairs a 200 x 100 view with a
// 400 x 200 JPEG in a temporary folder, so at zoom 0.5 the page exactly fills the client area.
// Show hands the view a new picture; decoding then runs on the test's own thread through
// DecodeHere or on the view's worker through StartDecodeThread. The decoder plug-ins are shared by
// the whole suite, while the view, its owner and the folder are made anew for each test.
class ImageViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureViewApplication();
        plugIns = new DecoderPlugIns();
    }
    static void TearDownTestSuite()
    {
        delete plugIns;
        plugIns = nullptr;
    }
    // The owner gets the view's size and the view sits at its origin, so a client coordinate of
    // the view is also an owner coordinate. The view is created before the ASSERT: if the picture
    // cannot be written, the test body is skipped but TearDown still runs and needs a valid view
    // to release.
    void SetUp() override
    {
        EnsureViewApplication();
        owner.resize(200, 100);
        view = new ImageView(nullptr, &owner);
        view->resize(200, 100);
        jpeg = folder.path() / "wide.jpg";
        ASSERT_TRUE(WriteTestJpeg(jpeg, 400, 200));
    }
    // Runs before the fixture's members are destroyed, so the view goes while its owner and the
    // folder holding its picture still exist.
    void TearDown() override { view->Release(); }

    // Ownership goes to the view with kSetImageTakeOwnership, so the returned pointer is only
    // borrowed. A test must not delete it, nor use it once another SetImage has replaced the
    // picture.
    Image* Show(const std::filesystem::path& path)
    {
        auto* image = new Image(path.u16string().c_str(), 0);
        view->SetImage(image, kSetImageTakeOwnership, 0);
        return image;
    }
    /// Decodes the page on this thread, round after round, as far as it goes.
    bool DecodeHere()
    {
        // Nothing can be decoded unless the preparation succeeds, so its failure returns before
        // the image is asked for its state.
        if (!view->PrepareDecode(false, true))
            return false;
        bool ok = true;
        // A failed round ends the loop even if the image still reports that it is decoding;
        // without the check on ok a decoder that keeps failing would hang the test.
        while (ok && view->GetImage()->IsDecoding())
            ok = view->DecodeRows(1000, true);
        return ok;
    }

    // Made once before the first test and deleted after the last, when the fixture views have been
    // released.
    static DecoderPlugIns* plugIns;
    ScopedTempDir folder;
    std::filesystem::path jpeg;
    QWidget owner;
    ImageView* view = nullptr;
};

DecoderPlugIns* ImageViewTest::plugIns = nullptr;

TEST_F(ImageViewTest, FitBoxFitsWithoutEnlargingAndZeroSidesSetNoLimit)
{
    struct Case {
        int width, height;
        double zoom;
    };
    // The zoom is the smallest of 1.0, width / 400 and height / 200, with a zero side left out.
    // For 100 x 100 the ratios are 0.25 and 0.5, so the width decides; for 1000 x 1000 they are
    // 2.5 and 5, and the cap of 1.0 holds.
    const Case cases[] = {{0, 0, 1.0}, {200, 0, 0.5}, {0, 50, 0.25}, {1000, 1000, 1.0}, {100, 100, 0.25}};
    Show(jpeg);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        view->SetFitBox(c.width, c.height);
        EXPECT_DOUBLE_EQ(view->GetZoom(), c.zoom);
    }
}

TEST_F(ImageViewTest, ZoomKeepsTheClientCentre)
{
    Show(jpeg);
    view->SetFitBox(0, 0);
    // At zoom 1.0 the client centre (100, 50) then lies on page point (150, 70). Doubling the zoom
    // moves that point to (300, 140), and the scroll position must put it back under the centre.
    view->SetScrollPosition(50, 20);
    view->SetZoom(2.0, false);
    // int((100 + 50) x 2) - 100 and int((50 + 20) x 2) - 50.
    EXPECT_EQ(view->GetScrollPosition().x, 200);
    EXPECT_EQ(view->GetScrollPosition().y, 90);
    // The largest scroll is the zoomed page less the client: 800 - 200 and 400 - 100.
    EXPECT_EQ(view->GetMaxScroll().x, 600);
    EXPECT_EQ(view->GetMaxScroll().y, 300);
}

TEST_F(ImageViewTest, AFloatingMagnifierFollowsTheCursorWhichItHides)
{
    Show(jpeg);
    ASSERT_TRUE(DecodeHere());
    view->SetFitBox(0, 0);
    owner.show();
    // A size of 60 gives a square window, whose half of 30 is what the position check below
    // subtracts from the cursor.
    MagnifierSettings floating;
    floating.size = 60;
    floating.power = 2.0;
    view->SetMagnifierSettings(floating);
    view->SetMagnifier(true);
    MagnifyWindow* magnifier = view->GetMagnifierWindow();
    ASSERT_NE(magnifier, nullptr);
    EXPECT_EQ(magnifier->parentWidget(), &owner) << "without a pane it floats over the view's owner";
    EXPECT_TRUE(magnifier->IsRound());
    EXPECT_FALSE(magnifier->IsDocked());
    EXPECT_DOUBLE_EQ(magnifier->GetPower(), 2.0);
    EXPECT_EQ(magnifier->size(), QSize(60, 60));

    // The scroll comes before the mouse move because it is part of the sum: at zoom 1.0 the cursor
    // (30, 40) plus the scroll (50, 20) is page pixel (80, 60). The window's corner is the cursor
    // less half its size, (30 - 30, 40 - 30).
    view->SetScrollPosition(50, 20);
    view->WindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
    EXPECT_EQ(magnifier->GetCentre().x, 80) << "the page pixel under the cursor";
    EXPECT_EQ(magnifier->GetCentre().y, 60);
    EXPECT_EQ(magnifier->pos(), QPoint(0, 10)) << "centred on the cursor";
    EXPECT_EQ(view->cursor().shape(), Qt::BlankCursor);
    view->WindowProc(WM_MOUSELEAVE, 0, 0);
    EXPECT_NE(view->cursor().shape(), Qt::BlankCursor) << "leaving the view gives the cursor back";

    view->ToggleMagnifier();
    EXPECT_FALSE(view->IsMagnifierOn());
    EXPECT_EQ(view->GetMagnifierWindow(), nullptr) << "switched off, the window goes";
    // The same move that placed the magnifier earlier must not bring it back once it has been
    // switched off.
    view->WindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
    EXPECT_EQ(view->GetMagnifierWindow(), nullptr);
}

// A drag carried past the view's edge (the mouse is captured) leaves the cursor of where the
// mouse is: the view sets its own only over itself.
TEST_F(ImageViewTest, TheViewSetsItsCursorOnlyOverItself)
{
    Show(jpeg);
    ASSERT_TRUE(DecodeHere());
    // At zoom 0.5 the page is exactly as large as the client, so there is nothing to scroll. The
    // assertion below holds the test to that state before the blank cursor is asked for.
    view->SetFitBox(200, 100);
    ASSERT_FALSE(view->IsScrollable());
    view->SetBlankCursor(1);
    struct Case {
        const char* where;
        POINT p;
        bool blank;
    };
    // The order of these cases matters, since the cursor carries over from one to the next. The
    // first two leave the cursor unblanked because the view has not set it yet; the last is also
    // outside, yet expects a blank cursor because the view leaves alone what the case before it
    // set.
    const Case cases[] = {{"right of the view", {230, 50}, false},
                          {"above the view", {50, -3}, false},
                          {"over the view", {50, 50}, true},
                          {"below the view after it", {50, 120}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // The casts keep the low 16 bits of a coordinate, so -3 travels as 0xFFFD and the view has
        // to read it back as a signed value to see a point above itself.
        view->WindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(c.p.x), static_cast<WORD>(c.p.y)));
        EXPECT_EQ(view->cursor().shape() == Qt::BlankCursor, c.blank);
    }
}

// The middle button's click reaches the owner after the view has followed the mouse there.
TEST_F(ImageViewTest, TheMiddleButtonNotifiesTheOwnerAfterTheMove)
{
    // Records where the view believed the mouse to be at the moment the click notification
    // arrived. Reading m_lastMouse inside the handler is what makes the order visible; after the
    // call it would hold the new point in either order.
    class ClickOwner : public CWnd {
    public:
        ClickOwner() { Create(u"", RECT{0, 0, 200, 100}, nullptr, 0); }
        ~ClickOwner() override { DestroyHandle(); }
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == NM_CLICK)
                seen.push_back(view->m_lastMouse);
            return CWnd::WindowProc(message, wParam, lParam);
        }
        ImageView* view = nullptr;
        std::vector<POINT> seen;
    };
    ClickOwner clickOwner;
    auto* clicked = new ImageView(nullptr, &clickOwner);
    // Set before any mouse message is sent, because the click handler reads the view through this
    // pointer.
    clickOwner.view = clicked;
    clicked->resize(200, 100);
    // Gives the view an older position that differs from the press. Were the owner notified before
    // the view followed the mouse, the handler would record (10, 10) and not (60, 40).
    clicked->WindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    clicked->WindowProc(WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(60, 40));
    clicked->WindowProc(WM_MBUTTONUP, 0, MAKELPARAM(61, 40));
    ASSERT_EQ(clickOwner.seen.size(), 1u) << "one click, on the press";
    EXPECT_EQ(clickOwner.seen[0].x, 60);
    EXPECT_EQ(clickOwner.seen[0].y, 40);
    // This view is not the fixture's, so the test releases it itself, while its owner is still
    // alive.
    clicked->Release();
}

TEST_F(ImageViewTest, ADockedMagnifierStaysInItsPaneAndGoesWithTheView)
{
    Show(jpeg);
    ASSERT_TRUE(DecodeHere());
    view->SetFitBox(0, 0);
    QWidget pane;
    // A second view is used because the test has to release it halfway through, while the
    // fixture's own view must last until TearDown.
    auto* other = new ImageView(nullptr, &owner);
    other->SetImage(new Image(jpeg.u16string().c_str(), 0), kSetImageTakeOwnership, 0);
    other->SetMagnifierParent(&pane);
    other->SetMagnifierSettings(MagnifierSettings{0, 1, 1, 1.0, 300});
    other->SetMagnifier(true);
    // A QPointer turns null when its object is destroyed, so it can still be asked after the
    // release. The pane outlives that check, so the magnifier's end comes from the view's release
    // and not from its parent's destruction.
    QPointer<MagnifyWindow> magnifier = other->GetMagnifierWindow();
    ASSERT_FALSE(magnifier.isNull());
    EXPECT_EQ(magnifier->parentWidget(), &pane);
    EXPECT_TRUE(magnifier->IsDocked());
    EXPECT_FALSE(magnifier->IsRound());
    const QPoint at = magnifier->pos();
    other->WindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
    EXPECT_EQ(magnifier->pos(), at) << "docked, it does not follow the cursor";
    EXPECT_NE(other->cursor().shape(), Qt::BlankCursor);
    other->Release();
    EXPECT_TRUE(magnifier.isNull()) << "it reads no picture of a view that is gone";
}

TEST_F(ImageViewTest, TheSurveyShowsThePageAndTheViewsPartOfIt)
{
    Show(jpeg);
    ASSERT_TRUE(DecodeHere());
    view->SetFitBox(0, 0);
    QWidget pane;
    pane.resize(100, 80);
    pane.show();
    // The pane is named first, since ShowSurvey creates the window inside it.
    view->SetSurveyParent(&pane);
    view->ShowSurvey(25);
    SurveyWindow* survey = view->GetSurveyWindow();
    ASSERT_NE(survey, nullptr);
    EXPECT_EQ(survey->parentWidget(), &pane);
    EXPECT_TRUE(survey->isVisible());
    EXPECT_EQ(survey->GetImageSize().cx, 400);
    EXPECT_EQ(survey->GetImageSize().cy, 200);
    EXPECT_TRUE(survey->GetSource().IsValid()) << "the page it reduces";
    // 200 by 100 of 400 by 200 shown.
    EXPECT_DOUBLE_EQ(survey->GetFrame().right, 0.5);
    EXPECT_DOUBLE_EQ(survey->GetFrame().bottom, 0.5);

    // The frame is given in fractions of the page: 100 of 400 across and 50 of 200 down are both
    // 0.25.
    view->SetScrollPosition(100, 50);
    EXPECT_DOUBLE_EQ(survey->GetFrame().left, 0.25) << "every change reaches it";
    EXPECT_DOUBLE_EQ(survey->GetFrame().top, 0.25);
    // At 0.5 the page measures 200 x 100, the same as the client, so the frame spans the page from
    // 0.0 to 1.0 and the earlier scroll no longer counts.
    view->SetZoom(0.5, true);
    EXPECT_DOUBLE_EQ(survey->GetFrame().left, 0.0) << "the whole page fits";
    EXPECT_DOUBLE_EQ(survey->GetFrame().right, 1.0);
    // Lets a running reduction finish before the picture is taken away from the view.
    survey->WaitForReduction();

    view->SetImage(static_cast<Image*>(nullptr), 0, 0);
    EXPECT_FALSE(survey->GetSource().IsValid()) << "no picture, nothing to survey";
}

TEST_F(ImageViewTest, AZoomDecodesAgainOnlyBeyondTheMargin)
{
    struct Case {
        double zoom;
        bool force;
        bool decodesAgain;
    };
    // Forced, a zoom that shows the page a pixel larger decodes it again; one that rounds to the
    // decoded size would only decode the same page again.
    const Case cases[] = {{0.505, false, false},
                          {0.52, false, true},
                          {0.5000005, true, false},
                          {0.50001, true, false},
                          {0.5025, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << (c.force ? " forced" : ""));
        // A fresh picture for each case, because a zoom that decodes again would change the size
        // the next case is measured against.
        Image* image = Show(jpeg);
        // The fit box comes before the decode, as the zoom of 0.5 it sets decides the decoded
        // width of 200 asserted below.
        view->SetFitBox(200, 100);
        ASSERT_TRUE(DecodeHere());
        ASSERT_TRUE(image->IsPageDecoded(-1));
        ASSERT_EQ(image->GetWidth(-1), 200);
        // The generation tells whether a new decode was begun, even if its worker has already
        // finished by the time of the check.
        const DWORD generation = view->GetDecodeGeneration();
        view->SetZoom(c.zoom, c.force);
        EXPECT_EQ(view->GetDecodeGeneration() != generation, c.decodesAgain);
        // Some cases have started a worker, which must be stopped before the picture it decodes is
        // removed.
        view->StopDecodeThread();
        view->SetImage(static_cast<Image*>(nullptr), 0, -1);
    }
}

TEST_F(ImageViewTest, AScrollThatCannotMoveStillArmsTheRedrawTimer)
{
    TestClock clock;
    Show(jpeg);
    view->SetFitBox(200, 100);
    // Clears a timer that showing or fitting the page may have armed, so that the period of 50
    // found below can only come from ScrollBy.
    KillTimer(view->GetWindow(), kImageViewRedrawTimer);
    // Starts at (1, 1) so that the zeros below prove ScrollBy wrote the distance it really moved.
    POINT applied{1, 1};
    view->ScrollBy(&applied, 10, 5);
    EXPECT_EQ(applied.x, 0);
    EXPECT_EQ(applied.y, 0);
    EXPECT_EQ(TestClock::Period(view->GetWindow(), kImageViewRedrawTimer), 50u);
    // Firing the timer once must also end it: its period is 0 afterwards.
    EXPECT_TRUE(clock.Fire(view->GetWindow(), kImageViewRedrawTimer));
    EXPECT_EQ(TestClock::Period(view->GetWindow(), kImageViewRedrawTimer), 0u);
}

TEST_F(ImageViewTest, ABandOfTwoPixelsOrLessClearsTheSelection)
{
    struct Case {
        RECT band;
        RECT selection;
    };
    // At zoom 0.5 the selection is the band in page pixels.
    const Case cases[] = {{{10, 10, 12, 12}, {}},
                          {{10, 10, 11, 40}, {20, 20, 22, 80}},
                          {{10, 10, 40, 12}, {20, 20, 80, 24}},
                          {{10, 10, 10, 10}, {}}};
    Show(jpeg);
    view->SetFitBox(200, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.band.right - c.band.left << " x " << c.band.bottom - c.band.top);
        // The state of a drag in progress is set directly. The old selection is not empty, so a
        // cleared result differs from one that was left untouched.
        view->m_selection = RECT{1, 1, 50, 50};
        view->m_selecting = 1;
        view->m_band = c.band;
        view->OnLButtonUp(POINT{c.band.right, c.band.bottom}, 0);
        const RECT selection = view->GetSelection(1);
        EXPECT_EQ(selection.left, c.selection.left);
        EXPECT_EQ(selection.top, c.selection.top);
        EXPECT_EQ(selection.right, c.selection.right);
        EXPECT_EQ(selection.bottom, c.selection.bottom);
        EXPECT_EQ(view->m_selecting, 0);
    }
}

TEST_F(ImageViewTest, DraggingAHandleResizesTheSelection)
{
    struct Case {
        const char* what;
        POINT press;
        POINT release;
        // The handle held after the move, which is not the one pressed if the drag crossed the
        // opposite side.
        int handleWhileDragging;
        Qt::CursorShape cursor;
        RECT selection; // page pixels
    };
    // At zoom 0.5 the page selection (40, 40)-(200, 160) shows as (20, 20)-(100, 80).
    const Case cases[] = {
        {"bottom-right corner", {100, 80}, {130, 90}, 8, Qt::SizeFDiagCursor, {40, 40, 260, 180}},
        {"top edge", {60, 20}, {60, 0}, 2, Qt::SizeVerCursor, {40, 0, 200, 160}},
        {"right edge past the left", {100, 50}, {0, 50}, 4, Qt::SizeHorCursor, {0, 40, 40, 160}},
        {"top-right corner past both", {100, 20}, {0, 99}, 6, Qt::SizeBDiagCursor, {0, 160, 40, 198}},
    };
    Show(jpeg);
    view->SetFitBox(200, 100);
    view->SetShowHandles(1);
    view->SetSelectTool();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restored for each case, because the drag before it has changed the selection.
        view->m_selection = RECT{40, 40, 200, 160};
        view->OnLButtonDown(c.press, MK_LBUTTON);
        view->OnMouseMove(c.release, MK_LBUTTON);
        EXPECT_EQ(view->m_grabbedHandle, c.handleWhileDragging) << "the corner under the cursor follows it";
        EXPECT_EQ(view->cursor().shape(), c.cursor);
        view->OnLButtonUp(c.release, 0);
        const RECT selection = view->GetSelection(1);
        EXPECT_EQ(selection.left, c.selection.left);
        EXPECT_EQ(selection.top, c.selection.top);
        EXPECT_EQ(selection.right, c.selection.right);
        EXPECT_EQ(selection.bottom, c.selection.bottom);
    }
    // Away from the handles a drag draws a new selection from where it began.
    view->m_selection = RECT{40, 40, 200, 160};
    // The press at x 150 lies well right of the shown selection, which ends at 100, so no handle
    // is grabbed. Doubling (150, 10)-(190, 60) gives (300, 20)-(380, 120).
    view->OnLButtonDown(POINT{150, 10}, MK_LBUTTON);
    view->OnMouseMove(POINT{190, 60}, MK_LBUTTON);
    view->OnLButtonUp(POINT{190, 60}, 0);
    const RECT fresh = view->GetSelection(1);
    EXPECT_EQ(fresh.left, 300);
    EXPECT_EQ(fresh.top, 20);
    EXPECT_EQ(fresh.right, 380);
    EXPECT_EQ(fresh.bottom, 120);
}

TEST_F(ImageViewTest, DamagedFilesEndTheDecodeAndKeepWhatWasDecoded)
{
    // The front half of a picture: the decoder gives what it has and the decode ends.
    std::string bytes = ReadFile(jpeg);
    const auto truncated = folder.path() / "truncated.jpg";
    WriteFile(truncated, bytes.substr(0, bytes.size() / 2));
    QImage picture(120, 90, QImage::Format_RGB888);
    picture.fill(QColor(10, 200, 30));
    const auto png = folder.path() / "whole.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(png.string()), "PNG"));
    bytes = ReadFile(png);
    const auto truncatedPng = folder.path() / "truncated.png";
    WriteFile(truncatedPng, bytes.substr(0, bytes.size() * 2 / 3));
    const auto corruptPng = folder.path() / "corrupt.png";
    std::string corrupt = bytes;
    // Changes every seventh byte. A PNG's signature and IHDR chunk take the first 33 bytes and its
    // IEND chunk the last 12, so the picture still opens with its size and fails later, in its
    // data.
    for (std::size_t i = 60; i < corrupt.size() - 20; i += 7)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    WriteFile(corruptPng, corrupt);
    std::vector<std::filesystem::path> files = {truncated, truncatedPng, corruptPng};
    const auto tiff = folder.path() / "whole.tif";
    // Qt writes TIFF only when its plug-in for that format is present; without it this file is
    // left out and the test does not fail.
    if (picture.save(QString::fromStdString(tiff.string()), "TIFF")) {
        bytes = ReadFile(tiff);
        const auto truncatedTiff = folder.path() / "truncated.tif";
        WriteFile(truncatedTiff, bytes.substr(0, bytes.size() / 2));
        files.push_back(truncatedTiff);
    }
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string before = ReadFile(file);
        Image* image = Show(file);
        view->SetFitBox(0, 0);
        // The worker is started here, and not DecodeHere, because the test is about the thread
        // coming to an end on its own. If a damaged file kept it running, PumpUntil would give up
        // and the assertion would fail.
        view->StartDecodeThread(0, kDecodeTimedRounds);
        ASSERT_TRUE(PumpUntil([&] { return !view->IsDecodeRunning(); }));
        view->StopDecodeThread();
        EXPECT_FALSE(image->IsDecoding());
        // Nothing of the file changes.
        EXPECT_EQ(ReadFile(file), before);
        view->SetImage(static_cast<Image*>(nullptr), 0, -1);
    }
}

TEST_F(ImageViewTest, AHugeHeaderGetsNoBufferAndAnEmptyView)
{
    // A PNG header of 60,000 x 60,000 pixels and nothing after it.
    const unsigned char header[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                    0,    0,   0xEA, 0x60, 0, 0, 0xEA, 0x60, 8, 2, 0, 0, 0, 0x0F, 0xB0, 0xE2, 0x15};
    const auto huge = folder.path() / "huge.png";
    WriteFile(huge, std::string(reinterpret_cast<const char*>(header), sizeof header));
    // At three bytes a pixel a page of this size would need 10.8 billion bytes, more than a 32-bit
    // size can express.
    Image* image = Show(huge);
    view->SetFitBox(0, 0);
    view->StartDecodeThread(0, kDecodeTimedRounds);
    ASSERT_TRUE(PumpUntil([&] { return !view->IsDecodeRunning(); }));
    view->StopDecodeThread();
    EXPECT_FALSE(image->IsPageDecoded(-1));
    const CDIBPtr dib = image->GetPageDIB(-1);
    // Either outcome is accepted: no buffer at all, or one narrower than the header claims. The
    // null test comes first so that the width is not read from a missing buffer.
    EXPECT_TRUE(dib.IsNull() || dib.IsValid()->GetWidth() < 60000);
    // The view paints only its background.
    QImage shown(200, 100, QImage::Format_RGB32);
    // Magenta is a colour the view does not paint here, so the black pixel below must come from
    // the view and not from an untouched image.
    shown.fill(Qt::magenta);
    view->render(&shown);
    EXPECT_EQ(shown.pixel(100, 50), qRgb(0, 0, 0));
}

TEST_F(ImageViewTest, TheOpenDialogPreviewFitsThePictureIntoItsFrame)
{
    QWidget frame;
    frame.resize(202, 202);
    // Lives on the stack and stays the test's own. The inner scope destroys the preview before the
    // picture and the frame it uses.
    Image image(jpeg.u16string().c_str(), 0);
    {
        ImageViewOpenPreview preview(&frame);
        preview.ShowImage(&image, 1.0);
        ImageView* shown = preview.GetView();
        EXPECT_DOUBLE_EQ(shown->GetZoom(), 0.5);
        // Centred in the frame: (202 - 200) / 2 is 1 and (202 - 100) / 2 is 51. The zoom is 200 /
        // 400, as one pixel is left free on either side.
        EXPECT_EQ(shown->geometry(), QRect(1, 51, 200, 100));
        EXPECT_FALSE(shown->isHidden());
        // The worker reads the picture, so its end is awaited before the picture is checked and
        // withdrawn.
        ASSERT_TRUE(PumpUntil([&] { return !shown->IsDecodeRunning(); }));
        EXPECT_TRUE(image.IsPageDecoded(-1));
        preview.ShowImage(nullptr, 1.0);
        EXPECT_TRUE(shown->isHidden());
        EXPECT_EQ(shown->GetImage(), nullptr);
    }
}

} // namespace
} // namespace orquil::test

#endif
