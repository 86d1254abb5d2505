// The buttons above the Tune and Detail columns on the real develop pipeline: the histogram and
// 1:1 preview panels shown or hidden, the clipping display in previews and E swapping it while held;
// the curves group's histogram behind the curve and its black, gamma and white marks.

#include "develop/page/CDevelopPage.h"
#include "develop/page/DevelopCropRatios.h"
#include "platform/registry/Registry.h"
#include "tests/support/FakeDevelopPageHost.h"
#include "develop/page/CDevelopPreviewGroup.h"
#include "develop/page/CDevelopRedEyeGroup.h"
#include "develop/page/CDevelopSAGroup.h"
#include "edit/CEditDIBView.h"
#include "edit/viewtools/CDMMultiRedEyeTool.h"
#include "edit/viewtools/CGeometryCropTool.h"
#include "edit/viewtools/CRotateAngleTool.h"
#include "edit/viewtools/CSetPreviewLocationTool.h"
#include "edit/viewtools/ViewToolInput.h"
#include "develop/page/CDevelopGroup.h"
#include "edit/develop/DevelopPresets.h"
#include "core/RegistrySettings.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopStageOperations.h"
#include "imaging/develop/DevelopStages.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "ui/sliders/CBitmapSlider.h"
#include "ui/sliders/CFancySlider.h"
#include "ui/sliders/CHistogramMarker.h"
#include "platform/widgets/CWnd.h"
#include "ui/sliders/CurveControl.h"
#include "tests/support/TestApplication.h"
#include "ui/frame/CTasksPane.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QTest>
#include <QKeyEvent>
#include <QSpinBox>
#include <QToolButton>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr int kBandsWidth = 60;
constexpr int kBandsHeight = 40;

/// White on the left third, black on the right third, mid grey between.
CDIBPtr ThreeBands()
{
    CDIBFactory::CreateInstance();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(kBandsWidth, kBandsHeight, 24);
    for (int y = 0; y < kBandsHeight; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < kBandsWidth; ++x)
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = x < 20 ? 255 : x < 40 ? 128 : 0;
    }
    return dib;
}

/// Blue, green, red at column x of the middle row.
std::array<int, 3> BandPixel(const CDIBPtr& image, int x)
{
    const BYTE* p = image->GetScanLine(kBandsHeight / 2) + 3 * x;
    return {p[0], p[1], p[2]};
}

class PanelHost : public orquil::test::FakeDevelopPageHost {
public:
    // The detail preview's location tool on a real view.
    CEditViewTool* SetViewTool(int kind) override
    {
        ClearViewTool();
        if (kind == CDevelopPreviewGroup::kLocationToolKind && view)
            tool = std::make_unique<CSetPreviewLocationTool>();
        if (kind == CDevelopCropGroup::kCropToolKind && view) {
            auto crop = std::make_unique<CGeometryCropTool>();
            crop->dragDistance = [] { return SIZE{2, 2}; };
            crop->keyState = [] { return 0u; };
            tool = std::move(crop);
        }
        if (kind == CDevelopRotateGroup::kStraightenToolKind && view)
            tool = std::make_unique<CRotateAngleTool>();
        if (kind == CDevelopRedEyeGroup::kRedEyeToolKind && view)
            tool = std::make_unique<CDMMultiRedEyeTool>();
        if (tool)
            view->SetTool(tool.get());
        return tool.get();
    }
    CEditViewTool* GetViewTool() override { return tool.get(); }
    void ClearViewTool() override
    {
        if (view && tool && view->GetTool() == tool.get())
            view->SetTool(nullptr);
        tool.reset();
    }
    CEditDIBView* GetEditView() override { return view; }
    CEditDIBView* view = nullptr;
    std::unique_ptr<CEditViewTool> tool;
};

class DevelopPanelButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        m_host.image = ThreeBands();
        MakePage();
    }
    void MakePage()
    {
        m_page.reset();
        m_page = std::make_unique<CDevelopPage>(nullptr, [] {
            auto processor = std::make_unique<CDevelopProcessor>();
            processor->SetStageOperations(BoundDevelopStageOperations());
            return processor;
        });
        m_page->AttachHost(&m_host);
        m_page->resize(300, 700);
        m_page->SetXMLParameterString({});
        m_page->OnImageLoaded();
    }
    CDIBPtr Render()
    {
        CDIBPtr out;
        EXPECT_TRUE(m_page->RenderFilteredImage(m_host.image, out, nullptr, nullptr));
        return out;
    }
    bool Key(QEvent::Type type, bool repeat = false)
    {
        const QKeyEvent event(type, Qt::Key_E, Qt::NoModifier, QString(), repeat);
        return m_page->TakeDevelopKey(event);
    }
    static int Stored(const char16_t* name, int otherwise)
    {
        CRegistrySettings key;
        if (key.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey) != ERROR_SUCCESS)
            return otherwise;
        return key.ReadInt(name, otherwise);
    }

    void TearDown() override
    {
        m_page.reset();
        m_host.ClearViewTool();
    }

    PanelHost m_host;
    std::unique_ptr<CDevelopPage> m_page;
};

TEST_F(DevelopPanelButtons, TheClippingButtonMarksClippedPixelsInPreviews)
{
    CDevelopTab* tune = m_page->GetTab(CDevelopPage::kTune);
    ASSERT_NE(tune->GetClippingButton(), nullptr);
    EXPECT_FALSE(tune->IsClippingShown()); // off at first
    const std::array<int, 3> white{255, 255, 255}, black{0, 0, 0}, red{0, 0, 255}, green{0, 255, 0};
    CDIBPtr plain = Render();
    ASSERT_TRUE(plain.IsValid());
    EXPECT_EQ(BandPixel(plain, 5), white);
    EXPECT_EQ(BandPixel(plain, 55), black);
    const int previews = m_host.previews;
    tune->GetClippingButton()->click();
    EXPECT_TRUE(tune->IsClippingShown());
    EXPECT_GT(m_host.previews, previews); // the preview follows at once
    CDIBPtr marked = Render();
    EXPECT_EQ(BandPixel(marked, 5), red);
    EXPECT_EQ(BandPixel(marked, 55), green);
    EXPECT_EQ(BandPixel(marked, 30), BandPixel(plain, 30)); // what is not clipped stays
    // Only the Tune tab's previews show it.
    m_page->SwitchToTab(CDevelopPage::kGeometry);
    EXPECT_EQ(BandPixel(Render(), 5), white);
    m_page->SwitchToTab(CDevelopPage::kTune);
    // Kept for the next page.
    m_page.reset();
    EXPECT_EQ(Stored(u"ShowClipping", -1), 1);
    MakePage();
    EXPECT_TRUE(m_page->GetTab(CDevelopPage::kTune)->IsClippingShown());
}

TEST_F(DevelopPanelButtons, HoldingESwapsTheClippingDisplayUntilReleased)
{
    m_page->show(); // keys reach a page that shows
    CDevelopTab* tune = m_page->GetTab(CDevelopPage::kTune);
    const std::array<int, 3> white{255, 255, 255}, red{0, 0, 255};
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "clipping on" : "clipping off");
        if (saved)
            tune->GetClippingButton()->click();
        EXPECT_TRUE(Key(QEvent::KeyPress));
        EXPECT_EQ(tune->IsClippingShown(), !saved);
        EXPECT_EQ(BandPixel(Render(), 5), saved ? white : red);
        // Repeats while held change nothing.
        EXPECT_TRUE(Key(QEvent::KeyPress, true));
        EXPECT_EQ(tune->IsClippingShown(), !saved);
        EXPECT_TRUE(Key(QEvent::KeyRelease));
        EXPECT_EQ(tune->IsClippingShown(), saved);
        EXPECT_EQ(BandPixel(Render(), 5), saved ? red : white);
    }
    // E held at the end does not change what is kept.
    EXPECT_TRUE(Key(QEvent::KeyPress));
    m_page.reset();
    EXPECT_EQ(Stored(u"ShowClipping", -1), 1);
    MakePage();
    m_page->show();
    // Other tabs leave E alone.
    m_page->SwitchToTab(CDevelopPage::kDetail);
    EXPECT_FALSE(Key(QEvent::KeyPress));
    m_page->hide();
}

TEST_F(DevelopPanelButtons, AGreyPictureHasNoClippingButton)
{
    m_page->show();
    CDevelopTab* tune = m_page->GetTab(CDevelopPage::kTune);
    EXPECT_TRUE(tune->GetClippingButton()->isVisibleTo(tune));
    m_host.grey = true;
    m_page->OnImageUnloaded();
    m_page->SetXMLParameterString({});
    m_page->OnImageLoaded();
    EXPECT_FALSE(tune->GetClippingButton()->isVisibleTo(tune));
    m_page->hide();
}

TEST_F(DevelopPanelButtons, ThePanelsShowAboveTheColumnAndHideByTheirButtons)
{
    struct Case {
        int tab;
        const char16_t* panel;
        const char16_t* value;
    } const cases[] = {{CDevelopPage::kTune, u"Histogram", u"ShowHistogram"},
                       {CDevelopPage::kDetail, u"Detail Preview", u"ShowPreview"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tab " << c.tab);
        CDevelopTab* tab = m_page->GetTab(c.tab);
        CDevelopGroup* panel = tab->GetPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->GetGroupName(), std::u16string(c.panel));
        // Not a section of the column.
        for (int i = 0; i < tab->GetPane()->GetGroupCount(); ++i)
            EXPECT_NE(tab->GetPane()->GetGroupWindow(i), panel);
        EXPECT_TRUE(tab->IsPanelShown()); // shown at first
        EXPECT_TRUE(panel->isVisibleTo(tab));
        tab->GetPanelButton()->click();
        EXPECT_FALSE(tab->IsPanelShown());
        EXPECT_FALSE(panel->isVisibleTo(tab));
        m_page.reset();
        EXPECT_EQ(Stored(c.value, -1), 0);
        MakePage();
        tab = m_page->GetTab(c.tab);
        EXPECT_FALSE(tab->IsPanelShown());
        EXPECT_FALSE(tab->GetPanel()->isVisibleTo(tab));
        tab->GetPanelButton()->click();
        EXPECT_TRUE(tab->GetPanel()->isVisibleTo(tab));
    }
}

TEST_F(DevelopPanelButtons, AHiddenDetailPreviewIsNotRendered)
{
    m_page->SwitchToTab(CDevelopPage::kDetail);
    CDevelopTab* detail = m_page->GetTab(CDevelopPage::kDetail);
    auto* preview = dynamic_cast<CDevelopPreviewGroup*>(detail->GetPanel());
    ASSERT_NE(preview, nullptr);
    m_page->UpdateDetailPreview();
    EXPECT_TRUE(preview->GetDetailImage().IsValid());
    const int previews = m_host.previews;
    detail->GetPanelButton()->click();
    EXPECT_GT(m_host.previews, previews);
    preview->SetDetailImage(CDIBPtr());
    m_page->UpdateDetailPreview();
    EXPECT_FALSE(preview->GetDetailImage().IsValid());
    detail->GetPanelButton()->click();
    m_page->UpdateDetailPreview();
    EXPECT_TRUE(preview->GetDetailImage().IsValid());
}

TEST_F(DevelopPanelButtons, TheCurvesShowThePicturesHistogramOnceRendered)
{
    auto* curves = dynamic_cast<CDevelopCurvesGroup*>(m_page->GetTab(CDevelopPage::kTune)->FindGroup(u"Curves"));
    ASSERT_NE(curves, nullptr);
    EXPECT_FALSE(curves->GetShownHistogram().HasData());
    const QImage bare = curves->GetCurve()->Render();
    ASSERT_TRUE(Render().IsValid());
    ASSERT_TRUE(curves->GetShownHistogram().HasData());
    // A third of the pixels at each end and in the middle.
    EXPECT_GT(curves->GetShownHistogram().GetLumaCounts()[0], 0);
    EXPECT_GT(curves->GetShownHistogram().GetLumaCounts()[255], 0);
    EXPECT_NE(curves->GetCurve()->Render(), bare);
    // Another picture draws nothing from the last one.
    m_page->OnImageUnloaded();
    EXPECT_FALSE(curves->GetShownHistogram().HasData());
    EXPECT_EQ(curves->GetCurve()->Render(), bare);
}

TEST_F(DevelopPanelButtons, TheCurvesMarksSetTheLevelsAndFollowThem)
{
    auto* curves = dynamic_cast<CDevelopCurvesGroup*>(m_page->GetTab(CDevelopPage::kTune)->FindGroup(u"Curves"));
    ASSERT_NE(curves, nullptr);
    CHistogramMarker* marker = curves->GetMarker();
    ASSERT_NE(marker, nullptr);
    auto drag = [&](int from, int to) {
        marker->WindowProc(WM_LBUTTONDOWN, 0, MAKELPARAM(marker->ValueToPixel(from), 8));
        marker->WindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(marker->ValueToPixel(to), 8));
        marker->WindowProc(WM_LBUTTONUP, 0, MAKELPARAM(marker->ValueToPixel(to), 8));
    };
    auto stored = [&] {
        CDevelopParams out(0);
        m_page->GetDevelopSettings(out);
        return out.ToneCurves.RGB;
    };
    // The boxes and the settings take what the marks show.
    drag(0, 40);
    EXPECT_NEAR(marker->GetLow(), 40, 1);
    EXPECT_EQ(curves->GetBlackPoint()->value(), marker->GetLow());
    EXPECT_EQ(stored().BlackPoint, marker->GetLow());
    drag(255, 200);
    EXPECT_NEAR(marker->GetHigh(), 200, 1);
    EXPECT_EQ(curves->GetWhitePoint()->value(), marker->GetHigh());
    EXPECT_EQ(stored().WhitePoint, marker->GetHigh());
    const int white = marker->GetHigh();
    // The middle mark is a gamma of two decimals; towards black it rises.
    drag(marker->GetMid(), 90);
    const double gamma = curves->GetGamma()->value();
    EXPECT_GT(gamma, 1.0);
    EXPECT_DOUBLE_EQ(gamma, std::round(gamma * 100.0) / 100.0);
    EXPECT_DOUBLE_EQ(stored().Gamma, gamma);
    // Black cannot pass white: it stops two below.
    drag(marker->GetLow(), 250);
    EXPECT_EQ(curves->GetBlackPoint()->value(), white - 2);
    EXPECT_EQ(marker->GetLow(), white - 2);
    // A right click puts a mark back; the boxes move the marks.
    const struct {
        int mark;
        int black, white;
        double gamma;
    } resets[] = {{CHistogramMarker::Low, 0, white, gamma}, {CHistogramMarker::High, 0, 255, gamma},
                  {CHistogramMarker::Mid, 0, 255, 1.0}};
    for (const auto& r : resets) {
        SCOPED_TRACE(r.mark);
        SendMessageW(curves->GetSafeHwnd(), kHistogramMarkerContextMenu, 0, MAKELONG(r.mark, 0));
        EXPECT_EQ(curves->GetBlackPoint()->value(), r.black);
        EXPECT_EQ(curves->GetWhitePoint()->value(), r.white);
        EXPECT_DOUBLE_EQ(curves->GetGamma()->value(), r.gamma);
    }
    curves->GetBlackPoint()->setValue(12);
    curves->GetWhitePoint()->setValue(230);
    EXPECT_EQ(marker->GetLow(), 12);
    EXPECT_EQ(marker->GetHigh(), 230);
    // A double click on a mark finds that end in the picture: white at 255 and black at 0 here.
    SendMessageW(curves->GetSafeHwnd(), kHistogramMarkerDoubleClick, 0, MAKELONG(CHistogramMarker::High, 230));
    EXPECT_EQ(curves->GetWhitePoint()->value(), 255);
    EXPECT_EQ(curves->GetBlackPoint()->value(), 12);
    SendMessageW(curves->GetSafeHwnd(), kHistogramMarkerDoubleClick, 0, MAKELONG(CHistogramMarker::Low, 12));
    EXPECT_EQ(curves->GetBlackPoint()->value(), 0);
    EXPECT_EQ(marker->GetLow(), 0);
}

TEST_F(DevelopPanelButtons, TheDetailPreviewsBoxOnThePictureMovesTheRegion)
{
    // A picture larger than the preview, so that its region can move.
    CDIBPtr picture = CDIBFactory::Acquire()->GetDIB(600, 400, 24);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x) {
            BYTE* p = picture->GetScanLine(y) + 3 * x;
            p[0] = p[1] = p[2] = static_cast<BYTE>(x * 255 / 599);
        }
    m_host.image = picture;
    CEditDIBView view;
    view.resize(600, 400);
    view.SetImage(picture);
    m_host.view = &view;
    MakePage();
    m_page->show();
    auto location = [&] { return dynamic_cast<CSetPreviewLocationTool*>(m_host.tool.get()); };
    EXPECT_EQ(location(), nullptr); // not while the Tune tab shows
    m_page->SwitchToTab(CDevelopPage::kDetail);
    CDevelopTab* detail = m_page->GetTab(CDevelopPage::kDetail);
    auto* preview = dynamic_cast<CDevelopPreviewGroup*>(detail->GetPanel());
    ASSERT_NE(preview, nullptr);
    CSetPreviewLocationTool* tool = location();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(view.GetTool(), tool);
    EXPECT_EQ(tool->fullSize.cx, 600);
    EXPECT_TRUE(preview->GetDetailImage().IsValid()); // the region is rendered at once
    // A press on the picture centres the region there and renders it again.
    preview->SetDetailImage(CDIBPtr());
    const RECT at = tool->FullRectToView(RECT{420, 200, 421, 201});
    tool->OnLButtonDown(0, POINT{at.left, at.top});
    tool->OnLButtonUp(0, POINT{at.left, at.top});
    EXPECT_NEAR(preview->GetCentreX(), 420.0 / 600.0, 0.01);
    ASSERT_TRUE(preview->GetDetailImage().IsValid());
    RECT region{};
    ASSERT_TRUE(preview->GetPreviewRect(SIZE{600, 400}, region));
    EXPECT_NEAR((region.left + region.right) / 2, 420, 2);
    // The region shows that part of the ramp: brighter than the middle.
    const BYTE* row = preview->GetDetailImage()->GetScanLine(preview->GetDetailImage()->GetHeight() / 2);
    EXPECT_NEAR(row[3 * (preview->GetDetailImage()->GetWidth() / 2)], 420 * 255 / 599, 3);
    // A drag in the preview moves the box with it.
    preview->MoveBy(QPoint(30, 0));
    EXPECT_NEAR(preview->GetCentreX(), 390.0 / 600.0, 0.01);
    EXPECT_DOUBLE_EQ(tool->GetCenterX(), preview->GetCentreX());
    // Mask painting takes the view; the box comes back after it.
    detail->SetSelectiveAdjustmentMode(CDevelopSAGroup::kBrushes, true);
    EXPECT_EQ(location(), nullptr);
    detail->SetSelectiveAdjustmentMode(CDevelopSAGroup::kBrushes, false);
    ASSERT_NE(location(), nullptr);
    EXPECT_NEAR(location()->GetCenterX(), 390.0 / 600.0, 0.01); // the region stays where it was
    // Hidden with its panel, and gone with the tab.
    detail->GetPanelButton()->click();
    EXPECT_EQ(location(), nullptr);
    detail->GetPanelButton()->click();
    EXPECT_NE(location(), nullptr);
    m_page->SwitchToTab(CDevelopPage::kTune);
    EXPECT_EQ(location(), nullptr);
    m_page->SwitchToTab(CDevelopPage::kDetail);
    ASSERT_NE(location(), nullptr);
    // A new picture starts in the middle.
    m_page->OnImageUnloaded();
    EXPECT_EQ(location(), nullptr);
    m_page->SetXMLParameterString({});
    m_page->OnImageLoaded();
    ASSERT_NE(location(), nullptr);
    EXPECT_DOUBLE_EQ(location()->GetCenterX(), 0.5);
    m_page.reset();
    EXPECT_EQ(location(), nullptr); // the page takes its tool with it
    m_host.view = nullptr;
}

/// A horizontal ramp, so a crop's place shows in its first column.
CDIBPtr Ramp(int width, int height)
{
    CDIBFactory::CreateInstance();
    CDIBPtr picture = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE* p = picture->GetScanLine(y) + 3 * x;
            p[0] = p[1] = p[2] = static_cast<BYTE>(x * 255 / (width - 1));
        }
    return picture;
}

TEST_F(DevelopPanelButtons, TheCropFrameOnThePictureSetsTheCrop)
{
    CDIBPtr picture = Ramp(600, 400);
    m_host.image = picture;
    CEditDIBView view;
    view.resize(600, 400);
    view.SetImage(picture);
    m_host.view = &view;
    MakePage();
    m_page->show();
    auto* crop = dynamic_cast<CDevelopCropGroup*>(m_page->GetTab(CDevelopPage::kGeometry)->FindGroup(u"Crop"));
    ASSERT_NE(crop, nullptr);
    crop->SetRatioPrompt([](QWidget*, int& w, int& h) {
        w = h = 1;
        return true;
    });
    crop->SetQuestion([](const QString&, const QString&) { return true; }); // the square chosen again
    crop->SelectRatio(static_cast<int>(crop->GetRatios().Entries().size()) - 1); // a square
    EXPECT_EQ(Render()->GetWidth(), 400); // the automatic square, cropped on the Tune tab
    auto frame = [&] { return dynamic_cast<CGeometryCropTool*>(m_host.tool.get()); };
    EXPECT_EQ(frame(), nullptr);
    m_page->SwitchToTab(CDevelopPage::kGeometry);
    CGeometryCropTool* tool = frame();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(view.GetTool(), tool);
    // The picture shows whole under the frame, which holds the automatic square.
    EXPECT_EQ(Render()->GetWidth(), 600);
    EXPECT_NEAR((tool->GetCrop().right - tool->GetCrop().left) * 600, 400, 2);
    EXPECT_NEAR(tool->GetCrop().left, 1.0 / 6.0, 0.01);
    EXPECT_TRUE(crop->IsAutomatic());
    EXPECT_FALSE(crop->GetAutomaticButton()->isEnabled());
    // Dragged to the left edge by hand: the crop is the user's.
    const RECT box = tool->CropClientRect();
    const POINT from{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    const POINT to{from.x - (box.right - box.left), from.y};
    tool->OnLButtonDown(viewtools::kMkLButton, from);
    tool->OnMouseMove(viewtools::kMkLButton, POINT{from.x - 10, from.y});
    tool->OnMouseMove(viewtools::kMkLButton, to);
    tool->OnLButtonUp(0, to);
    EXPECT_FALSE(crop->IsAutomatic());
    EXPECT_TRUE(crop->GetAutomaticButton()->isEnabled());
    EXPECT_NEAR(tool->GetCrop().left, 0.0, 0.01);
    CDevelopParams settings(0);
    m_page->GetDevelopSettings(settings);
    EXPECT_EQ(settings.Crop.Automatic, 0);
    EXPECT_EQ(settings.Crop.Active, 1);
    EXPECT_DOUBLE_EQ(settings.Crop.Left, tool->GetCrop().left);
    EXPECT_DOUBLE_EQ(settings.Crop.Right, tool->GetCrop().right);
    // Developed elsewhere, the picture is cut there: its first column is the ramp's dark end.
    m_page->SwitchToTab(CDevelopPage::kTune);
    EXPECT_EQ(frame(), nullptr);
    CDIBPtr cut = Render();
    EXPECT_NEAR(cut->GetWidth(), 400, 1);
    EXPECT_LT(cut->GetScanLine(200)[0], 10);
    // Undo takes the crop group's run back: no crop, automatic again.
    m_page->Undo();
    EXPECT_TRUE(crop->IsAutomatic());
    m_page->GetDevelopSettings(settings);
    EXPECT_EQ(settings.Crop.Automatic, 1);
    crop->SelectRatio(static_cast<int>(crop->GetRatios().Entries().size()) - 1);
    m_page->SwitchToTab(CDevelopPage::kGeometry);
    ASSERT_NE(frame(), nullptr);
    EXPECT_NEAR(frame()->GetCrop().left, 1.0 / 6.0, 0.01);
    // Auto puts it back after a drag too.
    crop->OnNotify(CGeometryCropTool::kCropChanged, std::array<double, 4>{0.0, 0.0, 0.5, 0.75}.data());
    EXPECT_FALSE(crop->IsAutomatic());
    crop->GetAutomaticButton()->click();
    EXPECT_TRUE(crop->IsAutomatic());
    EXPECT_NEAR(frame()->GetCrop().left, 1.0 / 6.0, 0.01);
    // The header switch off clears the frame; a double click on it goes to the first tab.
    crop->SetEnabled(FALSE);
    EXPECT_EQ(Render()->GetWidth(), 600);
    crop->SetEnabled(TRUE);
    const RECT again = frame()->CropClientRect();
    frame()->OnLButtonDblClk(0, POINT{(again.left + again.right) / 2, (again.top + again.bottom) / 2});
    QApplication::processEvents();
    EXPECT_EQ(m_page->GetActiveTab(), CDevelopPage::kTune);
    m_page.reset();
    EXPECT_EQ(frame(), nullptr);
    m_host.view = nullptr;
}

TEST_F(DevelopPanelButtons, ACropSetByHandTurnsWithThePicture)
{
    m_host.image = Ramp(600, 400);
    MakePage();
    auto* crop = dynamic_cast<CDevelopCropGroup*>(m_page->GetTab(CDevelopPage::kGeometry)->FindGroup(u"Crop"));
    auto* rotate = dynamic_cast<CDevelopRotateGroup*>(m_page->GetTab(CDevelopPage::kGeometry)->FindGroup(u"Rotate"));
    ASSERT_NE(crop, nullptr);
    ASSERT_NE(rotate, nullptr);
    crop->SetConstrained(false);
    // The left half, as the frame reports a drag.
    crop->OnNotify(CGeometryCropTool::kCropChanged, std::array<double, 4>{0.0, 0.0, 0.5, 1.0}.data());
    CDevelopParams settings(0);
    m_page->GetDevelopSettings(settings);
    ASSERT_EQ(settings.Crop.Automatic, 0);
    EXPECT_EQ(Render()->GetWidth(), 300);
    rotate->TurnQuarter(true);
    m_page->GetDevelopSettings(settings);
    // Turned, the left half is a half of the height.
    EXPECT_DOUBLE_EQ(settings.Crop.Right - settings.Crop.Left, 1.0);
    EXPECT_DOUBLE_EQ(settings.Crop.Bottom - settings.Crop.Top, 0.5);
    CDIBPtr turned = Render();
    EXPECT_EQ(turned->GetWidth(), 400);
    EXPECT_EQ(turned->GetHeight(), 300);
    for (int i = 0; i < 3; ++i)
        rotate->TurnQuarter(true);
    m_page->GetDevelopSettings(settings);
    EXPECT_DOUBLE_EQ(settings.Crop.Left, 0.0);
    EXPECT_DOUBLE_EQ(settings.Crop.Right, 0.5);
    EXPECT_DOUBLE_EQ(settings.Crop.Top, 0.0);
    EXPECT_DOUBLE_EQ(settings.Crop.Bottom, 1.0);
}

TEST_F(DevelopPanelButtons, TheWheelOverTheFrameAndADrawnLineStraighten)
{
    CDIBPtr picture = Ramp(300, 200);
    m_host.image = picture;
    CEditDIBView view;
    view.resize(300, 200);
    view.SetImage(picture);
    m_host.view = &view;
    MakePage();
    m_page->show();
    m_page->SwitchToTab(CDevelopPage::kGeometry);
    auto* rotate = dynamic_cast<CDevelopRotateGroup*>(m_page->GetTab(CDevelopPage::kGeometry)->FindGroup(u"Rotate"));
    ASSERT_NE(rotate, nullptr);
    auto* frame = dynamic_cast<CGeometryCropTool*>(m_host.tool.get());
    ASSERT_NE(frame, nullptr);
    // Notches are tenths of a degree, ten with Shift; past 5 degrees they carry into the steps.
    const struct {
        UINT flags;
        short delta;
        double angle;
    } wheels[] = {{0, 360, 0.3}, {viewtools::kMkShift, 120, 1.3}, {viewtools::kMkShift, 480, 5.3}, {0, -480, 4.9}};
    for (const auto& w : wheels) {
        frame->OnMouseWheel(w.flags, w.delta, POINT{10, 10});
        EXPECT_NEAR(rotate->GetStraightenAngle(), w.angle, 1e-9) << w.delta;
    }
    CDevelopParams settings(0);
    m_page->GetDevelopSettings(settings);
    EXPECT_EQ(settings.Rotation.Active, 1);
    EXPECT_NEAR(settings.Rotation.StraightenAngle, 4.9, 1e-9);
    // The straightening button puts its tool on; the line drawn levels the picture.
    rotate->GetStraightenButton()->click();
    auto* line = dynamic_cast<CRotateAngleTool*>(m_host.tool.get());
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(rotate->GetStraightenButton()->isChecked());
    line->OnLButtonDown(viewtools::kMkLButton, POINT{50, 100});
    line->OnMouseMove(viewtools::kMkLButton, POINT{150, 100 - 17}); // about 9.6 degrees up
    line->OnLButtonUp(0, POINT{150, 100 - 17});
    const double drawn = CRotateAngleTool::LineAngle(POINT{50, 100}, POINT{150, 83});
    EXPECT_NEAR(rotate->GetStraightenAngle(), std::round((4.9 - drawn) * 10) / 10, 0.051);
    QApplication::processEvents();
    // Then the frame is back and the button up.
    EXPECT_NE(dynamic_cast<CGeometryCropTool*>(m_host.tool.get()), nullptr);
    EXPECT_FALSE(rotate->GetStraightenButton()->isChecked());
    m_page->GetDevelopSettings(settings);
    EXPECT_NEAR(settings.Rotation.StraightenAngle, rotate->GetStraightenAngle(), 1e-9);
    // A line nearer upright is made plumb.
    const double before = rotate->GetStraightenAngle();
    double upright = 88.0;
    rotate->OnNotify(CRotateAngleTool::kAngle, &upright);
    EXPECT_NEAR(rotate->GetStraightenAngle(), std::round((before - 88.0 + 90.0) * 10) / 10, 0.051);
    QApplication::processEvents();
    // The tool never outlives its tab.
    rotate->GetStraightenButton()->click();
    ASSERT_NE(dynamic_cast<CRotateAngleTool*>(m_host.tool.get()), nullptr);
    m_page->SwitchToTab(CDevelopPage::kTune);
    EXPECT_EQ(m_host.tool, nullptr);
    m_page.reset();
    m_host.view = nullptr;
}

TEST_F(DevelopPanelButtons, TheCropFrameStaysInsideWhatStraighteningLeaves)
{
    // The program's develop stages, as its start-up installs them.
    DevelopStageOperations* const installed = GetDevelopStageOperations();
    SetDevelopStageOperations(BoundDevelopStageOperations());
    CDIBPtr picture = Ramp(600, 400);
    m_host.image = picture;
    CEditDIBView view;
    view.resize(600, 400);
    view.SetImage(picture);
    m_host.view = &view;
    MakePage();
    m_page->show();
    m_page->SwitchToTab(CDevelopPage::kGeometry);
    auto* rotate = dynamic_cast<CDevelopRotateGroup*>(m_page->GetTab(CDevelopPage::kGeometry)->FindGroup(u"Rotate"));
    auto* crop = dynamic_cast<CDevelopCropGroup*>(m_page->GetTab(CDevelopPage::kGeometry)->FindGroup(u"Crop"));
    ASSERT_NE(rotate, nullptr);
    ASSERT_NE(crop, nullptr);
    crop->SetEnabled(TRUE);
    auto* frame = dynamic_cast<CGeometryCropTool*>(m_host.tool.get());
    ASSERT_NE(frame, nullptr);
    EXPECT_NEAR(frame->GetCrop().right - frame->GetCrop().left, 1.0, 0.01); // nothing cut away yet
    // Ten degrees by the wheel: the frame is the largest one inside the turned picture.
    frame->OnMouseWheel(viewtools::kMkShift, 1200, POINT{10, 10});
    ASSERT_NEAR(rotate->GetStraightenAngle(), 10.0, 1e-9);
    const CGeometryCropTool::Crop inside = frame->GetCrop();
    EXPECT_LT(inside.right - inside.left, 0.9);
    EXPECT_GT(inside.left, 0.05);
    EXPECT_GT(inside.top, 0.05);
    // A drag toward a corner stops at the outline.
    const RECT box = frame->CropClientRect();
    const POINT from{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    frame->OnLButtonDown(viewtools::kMkLButton, from);
    frame->OnMouseMove(viewtools::kMkLButton, POINT{from.x - 10, from.y - 10});
    frame->OnMouseMove(viewtools::kMkLButton, POINT{0, 0});
    frame->OnLButtonUp(0, POINT{0, 0});
    EXPECT_GT(frame->GetCrop().left, 0.0);
    EXPECT_GT(frame->GetCrop().top, 0.0);
    m_page.reset();
    m_host.view = nullptr;
    SetDevelopStageOperations(installed);
}

TEST_F(DevelopPanelButtons, AStoredCropOutsideThePictureIsTheAutomaticOne)
{
    auto* crop = dynamic_cast<CDevelopCropGroup*>(m_page->GetTab(CDevelopPage::kGeometry)->FindGroup(u"Crop"));
    ASSERT_NE(crop, nullptr);
    const struct {
        double left, top, right, bottom;
        bool automatic;
    } cases[] = {{0.1, 0.1, 0.9, 0.8, false}, {-0.2, 0.0, 0.5, 0.5, true}, {0.6, 0.0, 0.4, 1.0, true},
                 {0.0, 0.0, 1.5, 1.0, true}, {0.0, std::nan(""), 1.0, 1.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.top << " " << c.right << " " << c.bottom);
        CDevelopParams in(0);
        in.Crop.Active = 1;
        in.Crop.Automatic = 0;
        in.Crop.Left = c.left, in.Crop.Top = c.top, in.Crop.Right = c.right, in.Crop.Bottom = c.bottom;
        DevelopGroupMask mask;
        mask.Crop = 1;
        crop->SetParameters(in, &mask);
        EXPECT_EQ(crop->IsAutomatic(), c.automatic);
        CDevelopParams out(0);
        crop->GetParameters(out);
        EXPECT_EQ(out.Crop.Automatic, c.automatic ? 1 : 0);
        if (!c.automatic) {
            EXPECT_DOUBLE_EQ(out.Crop.Right, c.right);
        }
    }
}

TEST_F(DevelopPanelButtons, AltOnADetailSliderShowsWhatItActsOn)
{
    // Speckled grey: the noise and the sharpening mask have something to show.
    CDIBPtr picture = CDIBFactory::Acquire()->GetDIB(120, 80, 24);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
            BYTE* p = picture->GetScanLine(y) + 3 * x;
            p[0] = p[1] = p[2] = static_cast<BYTE>(((x * 7 + y * 13) % 5) * 30 + (x > 60 ? 60 : 0));
            p[2] = static_cast<BYTE>(p[2] + (x * y) % 7 * 5);
        }
    m_host.image = picture;
    MakePage();
    m_page->show();
    m_page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_page.get()));
    m_page->SwitchToTab(CDevelopPage::kDetail);
    bool alt = false;
    orquil::widgets::SetKeyStateProvider([&](int key) { return key == VK_MENU && alt ? SHORT(0x8000) : SHORT(0); });
    auto same = [](const CDIBPtr& a, const CDIBPtr& b) {
        if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight())
            return false;
        for (int y = 0; y < a->GetHeight(); ++y)
            if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), static_cast<std::size_t>(a->GetWidth()) * 3) != 0)
                return false;
        return true;
    };
    const struct {
        const char16_t* group;
        int slider;
        bool probe;
    } cases[] = {{u"Sharpening", 27647, true},
                 {u"Sharpening", 27642, false},
                 {u"Noise Reduction", 27650, true},
                 {u"Noise Reduction", 27652, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slider);
        CDevelopGroup* group = m_page->GetTab(CDevelopPage::kDetail)->FindGroup(c.group);
        ASSERT_NE(group, nullptr);
        CFancySlider* slider = group->GetSlider(c.slider);
        ASSERT_NE(slider, nullptr);
        slider->GetBitmapSlider()->setFocus();
        ASSERT_TRUE(slider->HasFocus());
        // Alt down: the slider tells its group, which switches on.
        alt = true;
        SendMessageW(group->GetSafeHwnd(), kFancySliderAlt, 0, 0);
        const CDIBPtr probed = Render();
        alt = false;
        SendMessageW(group->GetSafeHwnd(), kFancySliderAlt, 0, 0);
        EXPECT_EQ(!same(probed, Render()), c.probe);
    }
    // Alt going down or up on a probe slider renders again.
    const int previews = m_host.previews;
    CDevelopGroup* noise = m_page->GetTab(CDevelopPage::kDetail)->FindGroup(u"Noise Reduction");
    SendMessageW(noise->GetSafeHwnd(), kFancySliderAlt, 0, 0);
    EXPECT_GT(m_host.previews, previews);
    // Not on another tab.
    noise->GetSlider(27650)->GetBitmapSlider()->setFocus();
    alt = true;
    m_page->SwitchToTab(CDevelopPage::kTune);
    CDIBPtr tune = Render();
    alt = false;
    EXPECT_TRUE(same(tune, Render()));
    orquil::widgets::SetKeyStateProvider({});
    m_page->hide();
}

TEST_F(DevelopPanelButtons, SharpeningWithMaskingRendersAPreview)
{
    // The edge mask of the masking slider once failed the whole detail stage.
    CDevelopGroup* sharpening = m_page->GetTab(CDevelopPage::kDetail)->FindGroup(u"Sharpening");
    ASSERT_NE(sharpening, nullptr);
    sharpening->MoveSlider(27640, 50);
    const CDIBPtr sharpened = Render();
    ASSERT_TRUE(sharpened.IsValid());
    sharpening->MoveSlider(27647, 50);
    const CDIBPtr masked = Render();
    ASSERT_TRUE(masked.IsValid());
    EXPECT_EQ(masked->GetWidth(), sharpened->GetWidth());
}

TEST_F(DevelopPanelButtons, TheCropFramesGridAndOverlayAndTheRedEyeOutlinesFollowTheirTabsButtons)
{
    CEditDIBView view;
    view.resize(120, 80);
    view.SetImage(m_host.image);
    m_host.view = &view;
    MakePage();
    m_page->show();
    CDevelopTab* geometry = m_page->GetTab(CDevelopPage::kGeometry);
    QToolButton* grid = geometry->GetGridButton();
    QToolButton* hide = geometry->GetHideOverlayButton();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(grid->objectName(), QStringLiteral("27190"));
    EXPECT_EQ(hide->objectName(), QStringLiteral("100"));
    grid->setChecked(false);
    m_page->SwitchToTab(CDevelopPage::kGeometry);
    auto crop = [&] { return dynamic_cast<CGeometryCropTool*>(m_host.tool.get()); };
    ASSERT_NE(crop(), nullptr);
    // The frame comes with the grid as the button left it, and follows the button.
    EXPECT_EQ(crop()->GetGridVisible(), 0);
    grid->click();
    EXPECT_EQ(crop()->GetGridVisible(), 1);

    // E held, or the button held, hides the overlay until released; repeats are taken.
    EXPECT_TRUE(Key(QEvent::KeyPress));
    EXPECT_EQ(crop()->IsResultShown(), 1);
    EXPECT_TRUE(hide->isDown());
    EXPECT_TRUE(Key(QEvent::KeyPress, true));
    EXPECT_TRUE(Key(QEvent::KeyRelease));
    EXPECT_EQ(crop()->IsResultShown(), 0);
    EXPECT_FALSE(hide->isDown());
    QTest::mousePress(hide, Qt::LeftButton);
    EXPECT_EQ(crop()->IsResultShown(), 1);
    QTest::mouseRelease(hide, Qt::LeftButton);
    EXPECT_EQ(crop()->IsResultShown(), 0);
    // Without the frame on the picture E is left to others and the button only looks pressed.
    m_host.ClearViewTool();
    EXPECT_FALSE(Key(QEvent::KeyPress));
    EXPECT_FALSE(Key(QEvent::KeyRelease));

    // The Repair tab's red-eye tool shows its outlines as the outline button says.
    CDevelopTab* repair = m_page->GetTab(CDevelopPage::kRepair);
    QToolButton* outlines = repair->GetOutlineButton();
    ASSERT_NE(outlines, nullptr);
    EXPECT_EQ(outlines->objectName(), QStringLiteral("27619"));
    outlines->setChecked(false);
    m_page->SwitchToTab(CDevelopPage::kRepair);
    auto redEye = [&] { return dynamic_cast<CDMMultiRedEyeTool*>(m_host.tool.get()); };
    ASSERT_NE(redEye(), nullptr);
    EXPECT_EQ(redEye()->ArePointsShown(), 0);
    outlines->click();
    EXPECT_EQ(redEye()->ArePointsShown(), 1);
    outlines->click();

    // Both states are kept for the next page.
    m_page->SwitchToTab(CDevelopPage::kTune);
    m_page.reset();
    EXPECT_EQ(Stored(u"ShowGrid", -1), 1);
    EXPECT_EQ(Stored(u"ShowRedEyeOutline", -1), 0);
    MakePage();
    EXPECT_TRUE(m_page->GetTab(CDevelopPage::kGeometry)->GetGridButton()->isChecked());
    EXPECT_FALSE(m_page->GetTab(CDevelopPage::kRepair)->GetOutlineButton()->isChecked());
    m_page.reset();
    m_host.ClearViewTool();
    m_host.view = nullptr;
}

} // namespace
