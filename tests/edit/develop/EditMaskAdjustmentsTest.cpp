// Edit mode's selective adjustments: the filter dialog's brush, linear and radial gradient buttons
// confine the open tool to a mask painted or placed on the picture, in the preview and when
// applied; the brush mask is kept in its file when an adjustment is applied or cancelled and comes
// back on the user's command; the controls' messages act on the mask.

#include "edit/develop/EditMaskAdjustments.h"
#include "edit/develop/MaskPaintTool.h"
#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/CFilterDlg.h"
#include "edit/CScreenMessageThingee.h"
#include "edit/IEditTimerWindow.h"
#include "edit/IHostAppCB.h"
#include "edit/develop/CSelectiveAdjustmentControlsDlg.h"
#include "edit/operations/EditingOperations.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestApplication.h"
#include "ui/controls/CZELButtonST.h"
#include "tests/support/ChildrenOfType.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 80;
constexpr int kHeight = 60;
constexpr BYTE kPlain = 100; // the picture
constexpr BYTE kToned = 240; // what the open tool makes of it

// The instance is created on the first call and shared by the later ones, so picture helpers can
// call this at any time.
CDIBFactoryRef Factory()
{
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    return CDIBFactory::Acquire();
}

CDIBPtr Picture(int width, int height, int bits = 24)
{
    CDIBPtr image = Factory()->GetDIB(width, height, bits);
    // Every byte is set, row padding included. At 64 bits a pixel each 16-bit channel therefore
    // holds 0x6464, whose high byte is again 100.
    std::memset(image->GetBits(), kPlain, image->GetImageSize());
    return image;
}

/// The first channel of a picture's pixel, y from the top (its high byte at 16 bits a channel).
int Pixel(const CDIBPtr& image, int x, int y)
{
    const int step = image->GetBitCount() / 8;
    const BYTE* pixel = image->GetScanLine(image->GetHeight() - 1 - y) + x * step;
    // Eight bytes a pixel means 16-bit channels stored low byte first, so the byte at index 1 is
    // the high one and compares with the 8-bit values.
    return step == 8 ? pixel[1] : pixel[0];
}

// Reads a mask with one byte a pixel, so x is the byte offset itself. Rows are flipped as in
// Pixel, which lets both take the same coordinates.
int MaskAt(const CDIBPtr& mask, int x, int y)
{
    return mask->GetScanLine(mask->GetHeight() - 1 - y)[x];
}

// Copies the whole buffer out, so that a later change of the mask cannot alter the bytes kept for
// comparison.
std::vector<BYTE> Bytes(const CDIBPtr& image)
{
    return {image->GetBits(), image->GetBits() + image->GetImageSize()};
}

/// A tone tool: every pixel comes back brighter.
class ToneSheet : public IFilterBase {
public:
    ToneSheet(std::u16string key, std::uint32_t capsA) : key(std::move(key)), capsA(capsA) {}
    std::u16string GetKey() const override { return key; }
    void GetCapabilities(SheetCaps& caps) override
    {
        // The word comes from the test through m_capsA. The value 0x2000 in the button table makes
        // a tool that would otherwise take a mask refuse it.
        caps.a = capsA;
        caps.b = 0;
    }
    std::u16string GetPageTitle() const override { return u"Tone"; }
    std::u16string GetParameterText() const override { return u"<p/>"; }
    // The tool reports changes whatever it is asked, so an apply has something to do without any
    // parameter being moved.
    int HasChanges(int) override { return 1; }
    CDIBPtr RenderFilteredImage(const CDIBPtr& source, const CDIBPtr&, const RECT&, int, int,
                                const SheetRenderProgress&, SheetRenderRequest&) override
    {
        // The copy keeps the size and depth of the source, and the source itself is not written
        // to. The tests rely on that when they compare the picture before and after an apply.
        CDIBPtr out = Factory()->CopyDIB(source);
        std::memset(out->GetBits(), kToned, out->GetImageSize());
        return out;
    }
    std::u16string key;
    std::uint32_t capsA = 0;
};

// Keeps the picture handed over as the state before each edit, in order of arrival. The vector's
// size is thus the number of edits recorded, and the other arguments are dropped.
class RecordingHost : public IHostAppCB {
public:
    void RecordEdit(const CDIBPtr& beforeImage, const CDIBPtr&, int, std::unique_ptr<CEditingOperation>,
                    const RECT&) override
    {
        before.push_back(beforeImage);
    }
    std::vector<CDIBPtr> before;
};

// Timer requests from the session go nowhere, so no timer of this window can change a result while
// a test runs.
class NoTimers : public IEditTimerWindow {
public:
    void SetTimer(int, int) override {}
    void KillTimer(int) override {}
};

// Wires one session to a view, a host and a dialog for each test. The adjustments work on
// m_session and m_dialog, so they are built after both are set up and released first, in TearDown.
class EditMaskAdjustmentsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        orquil::test::EnsureApplication();
        if (!orquil::lang::IsBundleLoaded())
            orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    }
    void SetUp() override
    {
        Factory();
        m_session.SetPump([] {});
        // The capability word is read when a tool is opened, not when the maker is set. A test
        // that changes m_capsA must do so before OpenTool.
        m_session.SetSheetMaker([this](const std::u16string& key, int, int, int, CEditMgr&) {
            return std::make_unique<ToneSheet>(key, m_capsA);
        });
        m_view.resize(kWidth, kHeight);
        m_session.Attach(&m_view, &m_timers, &m_host, 0);
        m_dialog.AttachManager(&m_session);
        m_session.SetImage(Picture(kWidth, kHeight), CDIBPtr(), 0, 0);
        m_adjustments = std::make_unique<CEditMaskAdjustments>(m_session, &m_dialog);
    }
    void TearDown() override { m_adjustments.reset(); }

    /// A tone tool of the tool list with its mask tool of the kind on.
    void OpenWithMask(int kind, const char16_t* key = u"EXPOSURE", int page = 2)
    {
        // A failing ASSERT leaves only this helper and not the test that called it, so later
        // failures in the same test may merely follow from this one.
        ASSERT_EQ(m_session.OpenTool(key, page, 0, 0), 1);
        m_dialog.ShowSheet();
        // This is a toggle: asking for the kind that is already on switches it off. The helper
        // therefore expects no mask tool to be active when it is called.
        m_dialog.ToggleSelectiveEdit(kind);
        ASSERT_EQ(m_adjustments->GetKind(), kind);
    }
    /// A brush stroke across the left part of the picture, in picture pixels.
    void PaintLeft() { m_adjustments->OnToolStroke(2, {POINT{4, 30}, POINT{20, 30}}, false, SIZE{kWidth, kHeight}); }
    // Returns the session's picture after the apply. A caller that needs the state before has to
    // fetch GetImage first.
    CDIBPtr Applied()
    {
        m_session.Apply(1, 0);
        return m_session.GetImage();
    }
    // Sends to the adjustments' own window, the way the controls' messages arrive, and waits for
    // the answer. Data behind a pointer in wParam need only live until the call returns.
    LRESULT Send(UINT message, WPARAM wParam = 0)
    {
        return SendMessageW(m_adjustments->GetSafeHwnd(), message, wParam, 0);
    }

    std::uint32_t m_capsA = 0; ///< the next tool's first capability word
    CEditMgr m_session;
    CEditDIBView m_view;
    NoTimers m_timers;
    RecordingHost m_host;
    CFilterDlg m_dialog;
    std::unique_ptr<CEditMaskAdjustments> m_adjustments;
};

TEST_F(EditMaskAdjustmentsTest, TheSelectiveEditButtonsShowOnlyForToolsThatTakeAMask)
{
    struct Case {
        const char* name;
        const char16_t* key;
        int page;
        int bits;
        bool shown;
        // Last and with a default, so that just the row about refused selections has to name it.
        std::uint32_t capsA = 0;
    };
    const Case cases[] = {
        {"exposure", u"EXPOSURE", 2, 24, true},
        {"clarity", u"SHARPNESS", 88, 24, true},
        {"colour, 16 bits a channel", u"COLOR", 9, 64, true},
        {"8-bit grey", u"COLOR", 9, 8, true},
        {"dodge and burn paints its own strokes", u"EXPOSURE", 86, 24, false},
        {"crop", u"CROP", -1, 24, false},
        {"red eye", u"REDEYE", -1, 24, false},
        {"a tone tool that refuses selections", u"EXPOSURE", 2, 24, false, 0x2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before OpenTool, because the sheet maker reads it while the tool is being opened.
        m_capsA = c.capsA;
        m_session.SetImage(Picture(kWidth, kHeight, c.bits), CDIBPtr(), 0, 0);
        ASSERT_EQ(m_session.OpenTool(c.key, c.page, 0, 0), 1);
        m_dialog.ShowSheet();
        EXPECT_EQ(m_session.IsMaskableImage(), c.shown);
        // Three signs have to agree in each row: the session's own answer, layout flag 5 and the
        // visibility of the brush button.
        EXPECT_EQ(m_dialog.GetLayoutFlag(5), c.shown ? 1 : 0);
        EXPECT_EQ(m_dialog.GetButton(CFilterDlg::IDC_BRUSH)->isVisibleTo(&m_dialog), c.shown);
        m_dialog.ToggleSelectiveEdit(2);
        // Toggling is tried in the refused rows too. There the kind must stay 0 even though the
        // call did not come from a button.
        EXPECT_EQ(m_adjustments->GetKind(), c.shown ? 2 : 0);
        // Tool and sheet are both closed, so the next row starts from a dialog with nothing open.
        m_session.CloseTool(1);
        m_dialog.ClearSheet();
    }
}

TEST_F(EditMaskAdjustmentsTest, TheControlsOfASelectiveEditSlideInDownwardsOverAFifthOfASecond)
{
    OpenWithMask(2);
    QWidget* area = m_dialog.GetSelectiveControlsArea();
    const QString name = QStringLiteral("SelectiveSlide");
    // The animation is found by its object name among the children of the area, so renaming it
    // there breaks this test.
    auto* slide = area->findChild<QPropertyAnimation*>(name);
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->duration(), 200);
    EXPECT_EQ(slide->state(), QAbstractAnimation::Running);
    EXPECT_EQ(slide->endValue().toInt(), area->sizeHint().height());
    // It starts closed and opens downwards: the sheet below moves with it.
    EXPECT_LT(area->maximumHeight(), area->sizeHint().height());
    // The animation advances in the event loop, which does not run between the checks above and
    // the wait, so the finished signal cannot be missed. The 2000 ms are a generous limit for a
    // slide of 200 ms.
    QSignalSpy done(slide, &QPropertyAnimation::finished);
    ASSERT_TRUE(done.wait(2000));
    // Once open, the height limit is lifted. Left at the animation's end value, it would hold the
    // area at that height if its contents grew later.
    EXPECT_EQ(area->maximumHeight(), QWIDGETSIZE_MAX);
    // Another kind's controls slide in again; unchecking hides them at once.
    m_dialog.ToggleSelectiveEdit(3);
    auto* again = area->findChild<QPropertyAnimation*>(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->state(), QAbstractAnimation::Running);
    // The second toggle of kind 3 switches it off. There is no wait before the check, so the area
    // must hide without sliding.
    m_dialog.ToggleSelectiveEdit(3);
    EXPECT_FALSE(area->isVisibleTo(&m_dialog));
}

TEST_F(EditMaskAdjustmentsTest, TheBrushConfinesTheToolToWhereItPaintedAndTheApplyIsUndoable)
{
    OpenWithMask(2);
    // While the brush is on, the view's mouse tool is the adjustments' own paint tool. It is taken
    // away again when the brush is unchecked, as checked at the end.
    EXPECT_EQ(m_view.GetTool(), m_adjustments->GetTool());
    // Before any stroke the tool applies nowhere.
    ASSERT_EQ(m_session.FilterImage(&m_view, 1, 1, 0), 1);
    // The secondary image is the filtered preview. A blank mask is not the same as no mask: it
    // blocks the tool everywhere.
    EXPECT_EQ(Pixel(m_view.GetSecondaryImage(), 10, 30), kPlain);
    PaintLeft();
    ASSERT_EQ(m_session.FilterImage(&m_view, 1, 1, 0), 1);
    EXPECT_EQ(Pixel(m_view.GetSecondaryImage(), 10, 30), kToned);
    // The stroke ends at x = 20, so x = 70 lies well outside the brush and must stay at 100.
    EXPECT_EQ(Pixel(m_view.GetSecondaryImage(), 70, 30), kPlain);

    // Held across the apply, so that the picture given to the host can be compared with it and its
    // pixels read afterwards.
    const CDIBPtr before = m_session.GetImage();
    const CDIBPtr after = Applied();
    EXPECT_EQ(Pixel(after, 10, 30), kToned);
    EXPECT_EQ(Pixel(after, 70, 30), kPlain);
    // The stroke runs along y = 30. This point has the x of a painted one but lies 25 rows above
    // it, so the mask has to be limited in height as well.
    EXPECT_EQ(Pixel(after, 10, 5), kPlain);
    // The step is recorded with the untouched picture to go back to.
    ASSERT_EQ(m_host.before.size(), 1u);
    EXPECT_EQ(m_host.before[0], before);
    EXPECT_EQ(Pixel(before, 10, 30), kPlain);
    // The tool stays open with a new mask: another apply changes nothing.
    EXPECT_EQ(m_adjustments->GetKind(), 2);
    // The apply leaves the brush on but with a blank mask, so a second apply would not tone the
    // same area twice.
    EXPECT_EQ(MaskAt(m_adjustments->GetMask(2), 10, 30), 0);

    // Unchecking the brush ends the mask: the tool applies everywhere.
    m_dialog.ToggleSelectiveEdit(2);
    EXPECT_EQ(m_adjustments->GetKind(), 0);
    EXPECT_EQ(m_view.GetTool(), nullptr);
    // This same point stayed at 100 under the mask. Toned now, it shows that no leftover mask is
    // used once the kind is 0.
    EXPECT_EQ(Pixel(Applied(), 70, 30), kToned);
}

TEST_F(EditMaskAdjustmentsTest, TheMaskConfinesTheToolAtEveryDepthItIsOfferedFor)
{
    // These are 8-bit colour channels, 16-bit colour channels and 8-bit grey.
    for (int bits : {24, 64, 8}) {
        SCOPED_TRACE(bits);
        m_session.SetImage(Picture(kWidth, kHeight, bits), CDIBPtr(), 0, 0);
        OpenWithMask(2, u"COLOR", 9);
        PaintLeft();
        const CDIBPtr after = Applied();
        // The blend must not convert the picture: it comes back at the depth it went in with.
        ASSERT_EQ(after->GetBitCount(), bits);
        // Sixteen-bit channels blend through the mask widened to 16 bits: within a step.
        EXPECT_NEAR(Pixel(after, 10, 30), kToned, 1);
        // No tolerance is allowed outside the mask, where the pixel must be exactly the original.
        EXPECT_EQ(Pixel(after, 70, 30), kPlain);
        m_session.CloseTool(1);
        m_dialog.ClearSheet();
    }
}

TEST_F(EditMaskAdjustmentsTest, BAndGOverThePictureChooseTheBrushAndTheLinearGradient)
{
    ASSERT_EQ(m_session.OpenTool(u"EXPOSURE", 2, 0, 0), 1);
    m_dialog.ShowSheet();
    // Delivers the key to the view at once and returns whether the event ended up accepted, which
    // is how the view says it has used the key.
    auto press = [this](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&m_view, &down);
        return down.isAccepted();
    };
    EXPECT_TRUE(press(Qt::Key_B));
    EXPECT_EQ(m_adjustments->GetKind(), 2);
    EXPECT_TRUE(m_dialog.GetButton(CFilterDlg::IDC_BRUSH)->isChecked());
    EXPECT_TRUE(press(Qt::Key_G));
    // G switches straight from the brush to the linear gradient, without a step through 0, and the
    // brush button has to follow. A second G then switches the gradient off.
    EXPECT_EQ(m_adjustments->GetKind(), 3);
    EXPECT_FALSE(m_dialog.GetButton(CFilterDlg::IDC_BRUSH)->isChecked());
    EXPECT_TRUE(press(Qt::Key_G));
    EXPECT_EQ(m_adjustments->GetKind(), 0);
    // With Ctrl, or without a tool that takes a mask, the key goes on.
    press(Qt::Key_B, Qt::ControlModifier);
    // The kind alone is checked here and for the crop tool below. Whether some other handler
    // accepts the key is left open.
    EXPECT_EQ(m_adjustments->GetKind(), 0);
    m_session.CloseTool(1);
    m_dialog.ClearSheet();
    ASSERT_EQ(m_session.OpenTool(u"CROP", -1, 0, 0), 1);
    m_dialog.ShowSheet();
    press(Qt::Key_B);
    EXPECT_EQ(m_adjustments->GetKind(), 0);
}

TEST_F(EditMaskAdjustmentsTest, ABrushStrokeDrawnOnTheViewPaintsUnderTheMouse)
{
    OpenWithMask(2);
    CMaskPaintTool* tool = m_adjustments->GetTool();
    ASSERT_NE(tool, nullptr);
    // The tool gets mouse positions in view coordinates. Converting from picture points keeps the
    // test valid whatever the zoom and offset of the view.
    const POINT a = m_view.ImageToView(POINT{50, 10});
    const POINT b = m_view.ImageToView(POINT{60, 10});
    tool->OnLButtonDown(MK_LBUTTON, a);
    tool->OnMouseMove(MK_LBUTTON, b);
    tool->OnLButtonUp(0, b);
    const CDIBPtr mask = m_adjustments->GetMask(2);
    // x = 55 lies between the two mouse positions at 50 and 60, so the stroke must be joined up
    // and not just dabbed at its ends.
    EXPECT_EQ(MaskAt(mask, 55, 10), 255);
    EXPECT_EQ(MaskAt(mask, 10, 50), 0);
    // The right button erases.
    tool->OnRButtonDown(MK_RBUTTON, a);
    // The drag follows the same path as the painted one, so the point that was 255 has to return
    // to 0.
    tool->OnMouseMove(MK_RBUTTON, b);
    tool->OnRButtonUp(0, b);
    EXPECT_EQ(MaskAt(m_adjustments->GetMask(2), 55, 10), 0);
}

TEST_F(EditMaskAdjustmentsTest, GradientsConfineTheToolAlongTheirRamp)
{
    struct Case {
        const char* name;
        int kind;
        // The two ends of the drag in picture pixels. For the radial kind, from is the centre and
        // to a point on the circle, so the rows below have a radius of 20.
        POINT from, to;
        bool invert;
        std::vector<std::pair<POINT, int>> expected; ///< picture point, mask value (-1: between)
    };
    const Case cases[] = {
        {"linear, full where the drag starts",
         3,
         {10, 30},
         {70, 30},
         false,
         {{{2, 30}, 255}, {{40, 30}, -1}, {{78, 30}, 0}}},
        {"radial, around the circle", 4, {40, 30}, {60, 30}, false, {{{40, 30}, 0}, {{2, 2}, 255}}},
        {"radial turned over, inside it", 4, {40, 30}, {60, 30}, true, {{{40, 30}, 255}, {{2, 2}, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWithMask(c.kind);
        // Strokes come with the size their points refer to. Here that is the picture's own size,
        // so the points are picture pixels.
        m_adjustments->OnToolStroke(c.kind, {c.from, c.to}, false, SIZE{kWidth, kHeight});
        if (c.invert)
            EXPECT_EQ(Send(kSelAdjInvert), 1);
        // Fetched before the apply, since an apply can leave the adjustments with a new mask, as
        // it does for the brush.
        const CDIBPtr mask = m_adjustments->GetMask(c.kind);
        ASSERT_TRUE(mask.IsValid());
        const CDIBPtr after = Applied();
        for (const auto& [point, value] : c.expected) {
            const int shown = MaskAt(mask, point.x, point.y);
            if (value < 0) {
                // The middle of the ramp is tested as strictly between the ends, in the mask and
                // in the picture, so the exact shape of the feathering stays free.
                EXPECT_GT(shown, 0);
                EXPECT_LT(shown, 255);
                EXPECT_GT(Pixel(after, point.x, point.y), kPlain);
                EXPECT_LT(Pixel(after, point.x, point.y), kToned);
            } else {
                // A feathered ramp may stop a step short of its ends.
                EXPECT_NEAR(shown, value, 2) << point.x << "," << point.y;
                // The picture follows the mask in proportion: 255 gives 100 + 140 * 255 / 255 =
                // 240 and 0 gives 100. The tolerance of 2 matches the one for the mask.
                EXPECT_NEAR(Pixel(after, point.x, point.y), kPlain + (kToned - kPlain) * value / 255, 2)
                    << point.x << "," << point.y;
            }
        }
        m_session.CloseTool(1);
        m_dialog.ClearSheet();
        // The apply has toned part of the picture, which would upset the expected values of the
        // next row, so each row gets a new one.
        m_session.SetImage(Picture(kWidth, kHeight), CDIBPtr(), 0, 0);
    }
}

TEST_F(EditMaskAdjustmentsTest, MovingAGradientsHandlePaintsItsMaskAgain)
{
    OpenWithMask(3);
    m_adjustments->OnToolStroke(3, {POINT{10, 30}, POINT{70, 30}}, false, SIZE{kWidth, kHeight});
    POINT from{}, to{};
    // The drag is returned in the coordinates of the size passed in. With the size used for the
    // stroke, the same points come back.
    ASSERT_TRUE(m_adjustments->GetSelectedGradientDrag(SIZE{kWidth, kHeight}, from, to));
    EXPECT_EQ(from.x, 10);
    EXPECT_EQ(to.x, 70);
    // x = 40 is halfway along the ramp from 10 to 70, so the mask still has some strength there.
    EXPECT_GT(MaskAt(m_adjustments->GetMask(3), 40, 30), 0);
    // The end moved to the left: the ramp is over before the middle.
    m_adjustments->MoveSelectedGradientHandle(1, POINT{30, 30}, SIZE{kWidth, kHeight});
    // The ramp now ends at x = 30, so x = 40 is beyond it. An exact 0 shows that the mask was
    // painted anew and not added to the old one.
    EXPECT_EQ(MaskAt(m_adjustments->GetMask(3), 40, 30), 0);
    ASSERT_TRUE(m_adjustments->GetSelectedGradientDrag(SIZE{kWidth, kHeight}, from, to));
    // Handle 1 is the end of the drag, as the changed to.x shows.
    EXPECT_EQ(to.x, 30);
}

TEST_F(EditMaskAdjustmentsTest, ApplyAndCancelKeepTheBrushMaskAndTheLastMaskComesBack)
{
    OpenWithMask(2);
    PaintLeft();
    // Copied before the apply, which starts the brush on a blank mask.
    const std::vector<BYTE> painted = Bytes(m_adjustments->GetMask(2));
    Applied();
    const std::filesystem::path file = QString::fromStdU16String(m_adjustments->GetBrushMaskFilePath()).toStdString();
    EXPECT_EQ(file.filename(), "BrushMask.zel");
    ASSERT_TRUE(std::filesystem::exists(file));
    // The folder must be open to its owner alone. The masking leaves just the ordinary permission
    // bits, so special mode bits do not disturb the comparison.
    EXPECT_EQ((std::filesystem::status(file.parent_path()).permissions() & std::filesystem::perms::all),
              std::filesystem::perms::owner_all);
    // After the apply the brush starts blank; the user takes the last mask back.
    EXPECT_EQ(MaskAt(m_adjustments->GetMask(2), 10, 30), 0);
    EXPECT_EQ(Send(kSelAdjReuseMask), 1);
    // Compared byte for byte, so the file has to keep the soft edges of the stroke as well as its
    // full core.
    EXPECT_EQ(Bytes(m_adjustments->GetMask(2)), painted);

    // Cancelled, the mask is kept too, for the next tool.
    m_adjustments->OnToolStroke(2, {POINT{60, 50}, POINT{70, 50}}, false, SIZE{kWidth, kHeight});
    // The mask taken back still has the left stroke, so these bytes hold both strokes. That tells
    // them apart from the mask stored at the apply.
    const std::vector<BYTE> second = Bytes(m_adjustments->GetMask(2));
    m_session.CloseTool(1);
    m_dialog.ClearSheet();
    EXPECT_EQ(m_adjustments->GetKind(), 0);
    OpenWithMask(2, u"COLOR", 9);
    // Another tool takes the mask too: what counts is the size of the picture, not the tool it was
    // painted for.
    EXPECT_TRUE(m_adjustments->ReuseLastBrushMask());
    EXPECT_EQ(Bytes(m_adjustments->GetMask(2)), second);
    // x = 65 on row 50 lies on the second stroke, which had not been applied before. The tool
    // therefore works through the mask that was read back.
    EXPECT_EQ(Pixel(Applied(), 65, 50), kToned);

    // A picture of another size does not take it.
    m_session.CloseTool(1);
    m_dialog.ClearSheet();
    m_session.SetImage(Picture(kWidth / 2, kHeight / 2), CDIBPtr(), 0, 0);
    OpenWithMask(2);
    // The stored mask is 80 by 60 and the picture now 40 by 30. The mask is refused, not scaled,
    // and the brush stays blank.
    EXPECT_FALSE(m_adjustments->ReuseLastBrushMask());
    EXPECT_EQ(MaskAt(m_adjustments->GetMask(2), 5, 5), 0);
    // Nor does a damaged file; the mask being painted stays.
    m_adjustments->OnToolStroke(2, {POINT{5, 5}, POINT{9, 5}}, false, SIZE{kWidth / 2, kHeight / 2});
    std::FILE* damaged = std::fopen(file.c_str(), "wb");
    ASSERT_NE(damaged, nullptr);
    // The text begins with 40 and 30, the sides of the current picture, and no pixels follow it.
    // The refusal therefore cannot be put down to a picture of another size.
    std::fputs("40;30;8;", damaged);
    // Closing flushes the text to disk before the adjustments read the file.
    std::fclose(damaged);
    EXPECT_FALSE(m_adjustments->ReuseLastBrushMask());
    // x = 7 lies inside the stroke from 5 to 9 painted just before. A failed read must not blank
    // or partly overwrite that mask.
    EXPECT_EQ(MaskAt(m_adjustments->GetMask(2), 7, 5), 255);

    // The file and its folder go with the adjustments.
    m_adjustments.reset();
    // The path was copied earlier, so it can still be checked after the object is gone. The reset
    // in TearDown then finds an empty pointer and does nothing.
    EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
}

TEST_F(EditMaskAdjustmentsTest, TheControlsMessagesActOnTheMask)
{
    struct Case {
        const char* name;
        bool paintFirst;
        UINT message;
        // The first point is on the stroke of PaintLeft and the second far from it. Together they
        // tell clearing (0, 0), inverting (0, 255), filling (255, 255) and no change (255, 0)
        // apart.
        int atStroke, elsewhere; ///< the mask at (10, 30) and at (70, 50) afterwards
    };
    const Case cases[] = {
        {"remove clears the strokes", true, kSelAdjClear, 0, 0},
        {"invert turns the brush mask over", true, kSelAdjInvert, 0, 255},
        {"fill makes the tool apply everywhere", false, kSelAdjFillMask, 255, 255},
        {"the overlay stroke button keeps the mask", true, kSelAdjNewOverlayStroke, 255, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWithMask(2);
        // The fill row skips the stroke, so that the 255 at both points can come from the fill
        // alone.
        if (c.paintFirst)
            PaintLeft();
        Send(c.message);
        const CDIBPtr mask = m_adjustments->GetMask(2);
        EXPECT_EQ(MaskAt(mask, 10, 30), c.atStroke);
        EXPECT_EQ(MaskAt(mask, 70, 50), c.elsewhere);
        // The apply is checked as well as the mask, because a message might change the mask
        // without the tool taking notice.
        EXPECT_EQ(Pixel(Applied(), 70, 50), c.elsewhere ? kToned : kPlain);
        m_session.CloseTool(1);
        m_dialog.ClearSheet();
        // The fill and invert rows tone large parts of the picture, so the next row needs a plain
        // one.
        m_session.SetImage(Picture(kWidth, kHeight), CDIBPtr(), 0, 0);
    }
}

TEST_F(EditMaskAdjustmentsTest, TheBrushControlsButtonsReachTheMask)
{
    OpenWithMask(2);
    CSelectiveAdjustmentControlsDlg* controls = m_adjustments->GetControls(2);
    ASSERT_NE(controls, nullptr);
    // Clicks the visible button with this control id and returns false if there is none. A button
    // that exists but is hidden counts as not found.
    auto click = [controls](int id) {
        for (CZELButtonST* button : orquil::test::ChildrenOfType<CZELButtonST>(controls))
            if (button->GetDlgCtrlID() == id && button->isVisibleTo(controls)) {
                button->click();
                return true;
            }
        return false;
    };
    ASSERT_TRUE(click(CBrushControlsDlg::kFillButton));
    // Nothing was painted, so the fill alone gives 255 here, and the invert that follows has to
    // turn the same point to 0.
    EXPECT_EQ(MaskAt(m_adjustments->GetMask(2), 70, 50), 255);
    ASSERT_TRUE(click(CBrushControlsDlg::kInvertButton));
    EXPECT_EQ(MaskAt(m_adjustments->GetMask(2), 70, 50), 0);
}

TEST_F(EditMaskAdjustmentsTest, TheOverlayAndTheShownMask)
{
    OpenWithMask(2);
    PaintLeft();
    // The first value says what happened to the overlay: 1 shows it, 2 hides it, and 4 leaves an
    // overlay that was chosen shown as it is. The third value is the stroke colour, taken over
    // with the same message.
    const std::int32_t show[3] = {1, 0, static_cast<std::int32_t>(RGB(0, 255, 0))};
    const std::int32_t held[3] = {4, 0, static_cast<std::int32_t>(RGB(0, 255, 0))};
    const std::int32_t hide[3] = {2, 0, static_cast<std::int32_t>(RGB(0, 255, 0))};
    EXPECT_EQ(Send(kSelAdjOverlay, reinterpret_cast<WPARAM>(show)), 1);
    EXPECT_TRUE(m_adjustments->IsOverlayVisible());
    // The overlay uses the brush mask itself, so later strokes appear in it without being copied
    // over.
    EXPECT_EQ(m_adjustments->GetOverlayMask(), m_adjustments->GetMask(2));
    EXPECT_EQ(m_adjustments->GetStrokeColour(), RGB(0, 255, 0));
    // S let go does not hide an overlay chosen shown.
    EXPECT_EQ(Send(kSelAdjOverlay, reinterpret_cast<WPARAM>(held)), 1);
    EXPECT_TRUE(m_adjustments->IsOverlayVisible());
    EXPECT_EQ(Send(kSelAdjOverlay, reinterpret_cast<WPARAM>(hide)), 1);
    // Hidden means that no valid overlay mask is handed out, so a caller has to check IsValid
    // before drawing.
    EXPECT_FALSE(m_adjustments->GetOverlayMask().IsValid());
    // The message normally carries a pointer to three values. A null one is answered with 0, where
    // the valid ones above give 1.
    EXPECT_EQ(Send(kSelAdjOverlay, 0), 0);

    // The show-mask button puts the mask in the picture's place while it is held.
    Send(kSelAdjShowMaskHeld, 1);
    EXPECT_TRUE(m_view.IsShowingMask());
    Send(kSelAdjShowMaskHeld, 0);
    EXPECT_FALSE(m_view.IsShowingMask());
}

TEST_F(EditMaskAdjustmentsTest, TheOverlayTintsAPaintedAreaAtThreeQuartersWhateverTheBlend)
{
    OpenWithMask(2);
    PaintLeft();
    m_session.GetBlend().opacity = 20; // the tool's blend does not thin the overlay
    const std::int32_t show[3] = {1, 0, static_cast<std::int32_t>(RGB(0, 255, 0))};
    ASSERT_EQ(Send(kSelAdjOverlay, reinterpret_cast<WPARAM>(show)), 1);
    CMaskPaintTool* tool = m_adjustments->GetTool();
    ASSERT_NE(tool, nullptr);
    // On a black ground the colour read back is the overlay's own share: 255 * 3 / 4 = 191.25,
    // hence 191. A blend thinned to 20 percent would give a far smaller value.
    QImage canvas(m_view.size(), QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        // The braces end the painter before the pixels are read, so that the drawing is complete
        // and the image no longer in use.
        QPainter painter(&canvas);
        CDC dc(&painter);
        tool->DrawOverlay(&dc);
    }
    // The expected tint holds for a fully painted point only. If the brush covered this one just
    // in part, the test should stop here and not blame the overlay.
    ASSERT_EQ(MaskAt(m_adjustments->GetMask(2), 12, 30), 255);
    const POINT painted = m_view.ImageToView(POINT{12, 30});
    const QRgb tinted = canvas.pixel(painted.x, painted.y);
    EXPECT_NEAR(qGreen(tinted), 191, 1) << "three quarters of the overlay colour";
    EXPECT_EQ(qRed(tinted), 0);
    const POINT unpainted = m_view.ImageToView(POINT{kWidth - 5, kHeight - 5});
    // This point is 5 pixels in from the far corner, well away from the stroke. The overlay must
    // leave it exactly black, with no tint where the mask is 0.
    EXPECT_EQ(canvas.pixel(unpainted.x, unpainted.y), qRgb(0, 0, 0));
}

TEST_F(EditMaskAdjustmentsTest, AFreshMaskTellsWhereToPaintUntilTheFirstStroke)
{
    OpenWithMask(2);
    // The hint belongs to a blank mask and so appears as soon as the brush is on, before the mouse
    // is used.
    EXPECT_TRUE(orquil::edit::IsScreenMessageShown(CEditMaskAdjustments::kFreshMaskMessageId));
    PaintLeft();
    EXPECT_FALSE(orquil::edit::IsScreenMessageShown(CEditMaskAdjustments::kFreshMaskMessageId));
    // Removing the strokes makes the mask fresh again; unchecking the brush takes the hint away.
    Send(kSelAdjClear);
    EXPECT_TRUE(orquil::edit::IsScreenMessageShown(CEditMaskAdjustments::kFreshMaskMessageId));
    // The mask is fresh at this point, so the hint goes because the brush is switched off and not
    // because of a stroke.
    m_dialog.ToggleSelectiveEdit(2);
    EXPECT_FALSE(orquil::edit::IsScreenMessageShown(CEditMaskAdjustments::kFreshMaskMessageId));
}

TEST_F(EditMaskAdjustmentsTest, SlotZeroCountsItsStrokesAsModified)
{
    OpenWithMask(2);
    EXPECT_FALSE(m_adjustments->IsModified(2));
    PaintLeft();
    // The first stroke after the brush is switched on does not count yet. The second one does.
    EXPECT_FALSE(m_adjustments->IsModified(2));
    PaintLeft();
    EXPECT_TRUE(m_adjustments->IsModified(2));
    // The reset clears the modified state, and with true it also arms the slot, so one stroke is
    // enough next time instead of two.
    m_adjustments->ResetBrushMask(true);
    EXPECT_FALSE(m_adjustments->IsModified(2));
    // Armed by the reset, the first stroke modifies.
    PaintLeft();
    EXPECT_TRUE(m_adjustments->IsModified(2));
}

} // namespace
