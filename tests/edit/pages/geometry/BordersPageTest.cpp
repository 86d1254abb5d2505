// The borders page and the thumbnail picker over borders folders made for each test: margins,
// modes, the parameters the filter gets, the stored text, the picker's choices, Cancel, exact path
// matching, undecodable files and closing while thumbnails are made.

#include "edit/pages/geometry/BorderFiles.h"
#include "edit/pages/geometry/BordersPage.h"
#include "edit/pages/geometry/ThumbnailPicker.h"
#include "edit/CEditDIBView.h"
#include "edit/CViewTabManager.h"
#include "edit/IHostAppCB.h"
#include "ui/sliders/CDlgPopupSliders.h"

#include "geometry/GeometryTestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QListWidget>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using orquil::test::GeometryHost;
using orquil::test::WaitUntil;

// Qt picks the file format from the extension in the path. ASSERT_TRUE needs a function returning
// void, and a failure leaves just this helper: the calling test runs on.
void SaveImage(const fs::path& path, int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
}

// Gives each test a borders folder of its own and a host with a 40 by 30 picture. The borders
// folder is a program-wide setting, so it is set before a page is made and cleared again
// afterwards. The page locals in the tests end before the host member they point to.
class BordersPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("borders-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(folder / "textures");
        fs::create_directories(folder / "edges");
        // Sorted by name the textures are sky.bmp 0, stone.png 1, wood.jpg 2 and wood.png 3, and
        // the tests rely on these numbers. The two wood files differ in extension alone, so a
        // match that drops the extension would mix them up.
        SaveImage(folder / "textures" / "wood.png", 200, 100, Qt::darkYellow);
        SaveImage(folder / "textures" / "wood.jpg", 40, 40, Qt::darkRed);
        SaveImage(folder / "textures" / "stone.png", 30, 30, Qt::gray);
        SaveImage(folder / "textures" / "sky.bmp", 30, 30, Qt::blue);
        SaveImage(folder / "edges" / "ragged.png", 50, 50, Qt::white);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a page lists the folder. The name sorts ahead of ragged.png, which makes this the first
        // edge.
        std::ofstream(folder / "edges" / "broken.png") << "not a picture";
        std::ofstream(folder / "textures" / "notes.txt") << "skipped";
        orquil::geometry::SetBordersFolder(folder.u16string());
        host.image = orquil::test::MakeRamp(40, 30);
    }
    void TearDown() override
    {
        orquil::geometry::SetBordersFolder({});
        fs::remove_all(folder);
    }
    // Creates the page without a parent and then attaches it to the fixture's host, the state from
    // which most tests start.
    void Attach(CBorderDlg& page)
    {
        page.Create(nullptr);
        PageInfo info;
        page.AttachManager(info, &host);
    }
    fs::path folder;
    GeometryHost host;
};

TEST_F(BordersPage, AFreshPageIsAPlainWhiteBorderSortedFolders)
{
    CBorderDlg page;
    Attach(page);
    EXPECT_EQ(page.GetMode(), 0);
    for (int side = 1; side <= 4; ++side)
        EXPECT_EQ(page.GetMargin(side), 15);
    // The fifth file, notes.txt, is not listed. The count is asserted because the lines below
    // index up to 3.
    ASSERT_EQ(page.GetTextures().size(), 4u);
    EXPECT_EQ(fs::path(page.GetTextures()[0]).filename(), "sky.bmp");
    EXPECT_EQ(fs::path(page.GetTextures()[3]).filename(), "wood.png");
    std::u16string text;
    page.GetXMLParameterString(text);
    EXPECT_NE(text.find(u"<int id=\"BorderMode\">0</int>"), std::u16string::npos);
    // A plain border leaves the angle and the shadow distance out of its text. The round-trip test
    // below shows both being written in mode 1.
    EXPECT_EQ(text.find(u"\"Angle\""), std::u16string::npos);
    EXPECT_EQ(text.find(u"DropShadowDistance"), std::u16string::npos);
    // 16777215 is 0xFFFFFF, white.
    EXPECT_NE(text.find(u"<int id=\"BackgroundColor\">16777215</int>"), std::u16string::npos);
}

TEST_F(BordersPage, AClickOnThePictureGivesTheColourBorderItsColour)
{
    CBorderDlg page;
    Attach(page);
    page.OnPageActivate();
    ASSERT_FALSE(host.toolKinds.empty());
    EXPECT_EQ(host.toolKinds.back(), 0) << "the colour background opens the colour pick tool";
    BYTE pixel[3] = {10, 20, 200}; // blue, green, red
    const std::size_t previews = host.previews.size();
    // The first argument tells a hover, 8, from a click, 1. Both carry the pixel under the
    // pointer, so the page has to look at the code before it takes the colour.
    page.OnToolNotify(8, pixel);
    EXPECT_EQ(page.GetBackgroundColor(), 0xFFFFFFu) << "a hover picks nothing";
    page.OnToolNotify(1, pixel);
    // The pixel bytes come blue first while RGB takes red first, hence the reversed order. RGB
    // keeps red in the low byte, so the stored number is 200 + 20 * 256 + 10 * 65536 = 660680.
    EXPECT_EQ(page.GetBackgroundColor(), RGB(200, 20, 10));
    EXPECT_GT(host.previews.size(), previews);
    std::u16string text;
    page.GetXMLParameterString(text);
    EXPECT_EQ(orquil::test::ParameterInt(text, u"BackgroundColor"), static_cast<int>(RGB(200, 20, 10)));
    // With a texture background a click leaves the colour.
    page.SetBackgroundType(1);
    BYTE other[3] = {1, 2, 3};
    page.OnToolNotify(1, other);
    EXPECT_EQ(page.GetBackgroundColor(), RGB(200, 20, 10));
    // A click may come without a pixel. Nothing is checked afterwards: the call has to return
    // without reading through the null pointer.
    page.OnToolNotify(1, nullptr);
}

TEST_F(BordersPage, TheAngleControlsDirectionBecomesTheModesAngle)
{
    // The cases fit 540 less the control's angle, brought into 1 to 360 by whole turns: 540 - 225
    // = 315, and 540 - 585 = -45, which becomes 315. For 180 the result is 360 and not 0.
    struct Case {
        int control, angle;
    } cases[] = {{225, 315}, {180, 360}, {90, 90}, {0, 180}, {585, 315}};
    for (const Case& c : cases)
        EXPECT_EQ(CBorderDlg::AngleFromControl(c.control), c.angle) << c.control;
}

TEST_F(BordersPage, TheMarginSliderMovesEveryMarginByItsChange)
{
    CBorderDlg page;
    Attach(page);
    page.SetMargin(1, 10);
    page.SetMargin(3, 20);
    // The slider stood at the default 15, so moving it to 25 adds 10 to each side: 10 becomes 20,
    // 20 becomes 30 and the untouched 15 becomes 25. Setting single margins beforehand does not
    // shift the slider's own starting point.
    page.MoveMarginSlider(25);
    EXPECT_EQ(page.GetMargin(1), 20);
    EXPECT_EQ(page.GetMargin(3), 30);
    EXPECT_EQ(page.GetMargin(2), 25);
    // The margins pop-up reports each side by its slider id.
    CDlgPopupSliders* popup = page.OpenMargins();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetCount(), 4);
    CTabFilterPage& base = page;
    EXPECT_TRUE(base.OnPageMessage(PSN_SLIDERCHANGED, 4, 60));
    EXPECT_EQ(page.GetMargin(4), 60);
    // A value past the end is still accepted as handled, but the margin stops at 100.
    EXPECT_TRUE(base.OnPageMessage(PSN_SLIDERCHANGED, 2, 500));
    EXPECT_EQ(page.GetMargin(2), 100);
}

TEST_F(BordersPage, TheMarginsPopUpStaysOnTheScreens)
{
    CBorderDlg page;
    Attach(page);
    // The virtual geometry spans all screens of the desktop, so the right edge used here is the
    // outermost one, not a border between two screens.
    const QRect screens = QGuiApplication::primaryScreen()->virtualGeometry();
    // The page's centre, where the pop-up opens without the pointer over the page, is near the
    // right edge of the screens.
    page.move(screens.right() - page.width() / 2 - 10, screens.top() + 20);
    page.show();
    // The page lies near the right edge and 20 pixels below the top, so this corner is outside it
    // and the pop-up falls back to the page's centre.
    QCursor::setPos(screens.topLeft());
    CDlgPopupSliders* popup = page.OpenMargins();
    ASSERT_NE(popup, nullptr);
    EXPECT_LE(popup->geometry().right(), screens.right());
    EXPECT_GT(popup->geometry().right(), screens.right() - 5) << "moved by the excess only";
}

TEST_F(BordersPage, ModesExcludeEachOtherAndShapeTheFilterParameters)
{
    CBorderDlg page;
    Attach(page);
    page.ClickModeCheck(1, true);
    // Checking mode 2 while mode 1 is on replaces it, so no separate unchecking of 1 is needed.
    page.ClickModeCheck(2, true);
    EXPECT_EQ(page.GetMode(), 2);
    const CBorderParams bevel = page.MakeParams(1, 1);
    EXPECT_EQ(bevel.Angle, 405);
    EXPECT_DOUBLE_EQ(bevel.DropShadowDistance, 1.0);
    EXPECT_EQ(bevel.BevelStrength, 125);
    // The two arguments are a scale, here 1 to 2. The bevel strength follows it and is rounded:
    // 125 / 2 = 62.5 gives 63.
    EXPECT_EQ(page.MakeParams(1, 2).BevelStrength, 63);
    // The filter takes the margin in tenths of the page's unit, so the default 15 arrives as 150.
    EXPECT_EQ(bevel.MarginSizeTop, 150);
    // Unchecking the mode that is on falls back to mode 0. The angle sent to the filter stays 405
    // there, while the shadow distance drops from 1.0 to 0.3.
    page.ClickModeCheck(2, false);
    EXPECT_EQ(page.GetMode(), 0);
    EXPECT_EQ(page.MakeParams(1, 1).Angle, 405);
    EXPECT_DOUBLE_EQ(page.MakeParams(1, 1).DropShadowDistance, 0.3);
}

TEST_F(BordersPage, TextsRoundTripAndNumbersPastTheListSelectNothing)
{
    CBorderDlg page;
    Attach(page);
    page.SetBackgroundType(1);
    // One step from the first texture selects index 1, so the round trip is tested with a number
    // other than the default.
    page.StepTexture(1);
    page.ClickModeCheck(1, true);
    page.SetDropShadow(120, 0.5);
    std::u16string text;
    page.GetXMLParameterString(text);
    EXPECT_NE(text.find(u"<float id=\"DropShadowDistance\">0.500000</float><int id=\"Angle\">120</int>"),
              std::u16string::npos);
    CBorderDlg again;
    Attach(again);
    again.SetXMLParameterString(PresetEntry{text, u""}, 0);
    std::u16string back;
    again.GetXMLParameterString(back);
    EXPECT_EQ(back, text);
    EXPECT_EQ(again.GetTextureIndex(), 1);
    // The folder holds four textures, so 9 points past the list. The page then selects nothing,
    // -1, instead of falling back to the nearest entry, and has to render a texture background
    // without a texture.
    again.SetXMLParameterString(PresetEntry{u"<?xml version=\"1.0\"?><command><name>CBorder</name><parameters>"
                                            u"<int id=\"TextureNum\">9</int><int id=\"BackgroundType\">1</int>"
                                            u"</parameters></command>",
                                            u""},
                                0);
    EXPECT_EQ(again.GetTextureIndex(), -1);
    CDIBPtr out;
    RenderRequest request;
    EXPECT_TRUE(again.RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
}

TEST_F(BordersPage, TexturesAndUndecodableEdgesRender)
{
    CBorderDlg page;
    Attach(page);
    page.SetBackgroundType(1);
    page.SetEdgeType(1); // the first edge, "broken.png", does not decode
    CDIBPtr out;
    RenderRequest request;
    ASSERT_TRUE(page.RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
    // The output is still wider than the source, so an edge that cannot be read does not cost the
    // picture its margins.
    EXPECT_GT(out->GetWidth(), host.image->GetWidth());
    EXPECT_NE(page.GetOutputSizeText().find(u" x "), std::u16string::npos);
}

TEST_F(BordersPage, PickerCancelRestoresTheFirstTextureAndPathsMatchWhole)
{
    CBorderDlg page;
    Attach(page);
    page.SetBackgroundType(1);
    page.StepTexture(1); // stone.png
    CThumbnailPopupWnd* picker = page.OpenPicker(CThumbnailPopupWnd::Textures);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->GetItemCount(), 4);
    EXPECT_EQ(picker->GetSelectedItem(), 1);
    // A choice reaches the page at once, before the picker is confirmed. That is why Cancel has
    // something to undo.
    picker->ChooseItem(0);
    EXPECT_EQ(page.GetTextureIndex(), 0);
    picker->ChooseItem(2); // wood.jpg
    EXPECT_EQ(page.GetTextureIndex(), 2);
    picker->ChooseItem(3); // wood.png, beside wood.jpg
    EXPECT_EQ(page.GetTextureIndex(), 3);
    // Key 27 is Escape. It goes back to index 1, the texture selected when the picker opened, and
    // not to the choice made before the last one.
    EXPECT_TRUE(page.HandleKey(27));
    EXPECT_EQ(page.GetTextureIndex(), 1);
    // The closed picker can still be asked here because its deletion is deferred until posted
    // events are handled, and none have been handled yet.
    EXPECT_FALSE(picker->IsLoading());

    CThumbnailPopupWnd* second = page.OpenPicker(CThumbnailPopupWnd::Textures);
    second->ChooseItem(3);
    EXPECT_TRUE(page.HandleKey(13));
    EXPECT_EQ(page.GetTextureIndex(), 3);
    // With no picker open the page does not claim the key, so false leaves Enter to others.
    EXPECT_FALSE(page.HandleKey(13));
}

TEST_F(BordersPage, AClosedPickerGoesWithItsListInsteadOfStayingHidden)
{
    CBorderDlg page;
    Attach(page);
    page.SetBackgroundType(1);
    for (int key : {27, 13}) {
        SCOPED_TRACE(key);
        // QPointer turns null by itself when the widget is destroyed, which lets the last check
        // see the deletion.
        QPointer<CThumbnailPopupWnd> picker = page.OpenPicker(CThumbnailPopupWnd::Textures);
        ASSERT_TRUE(picker);
        picker->ChooseItem(0);
        EXPECT_TRUE(page.HandleKey(key));
        // No event loop runs in this test, so the deferred deletion has to be carried out by hand
        // before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(picker.isNull()) << "Cancel and OK both end the picker";
    }
}

/// A frame with Edit mode's views, reached through the session as the pages reach it.
class FrameWithViews : public IHostAppCB {
public:
    // The manager is borrowed, not owned. It is null until the test sets it.
    CViewTabManager* GetViewTabs() const override { return tabs; }
    CViewTabManager* tabs = nullptr;
};

class HostWithFrame : public GeometryHost {
public:
    IHostAppCB* GetHost() const override { return frame; }
    IHostAppCB* frame = nullptr;
};

TEST_F(BordersPage, WhileShownThePictureShowsWholeWithoutTabsOrZoomControls)
{
    // The tabs, the frame and the host are declared outside the inner block, so they outlive the
    // page, which gives the view controls back as it is destroyed.
    CViewTabManager tabs;
    tabs.resize(600, 500);
    tabs.show();
    tabs.SelectViewTab(ViewTabIndices::edited);
    tabs.SetTabImage(orquil::test::MakeRamp(60, 40), 60);
    tabs.SetZoom(3, 1); // the user zoomed in
    // Lets pending show and layout events run, so that visibility and sizes are settled before
    // they are read.
    QApplication::processEvents();
    ASSERT_TRUE(tabs.AreViewControlsShown());
    FrameWithViews frame;
    frame.tabs = &tabs;
    HostWithFrame withFrame;
    withFrame.image = host.image;
    withFrame.frame = &frame;
    {
        CBorderDlg page;
        page.Create(nullptr);
        PageInfo info;
        page.AttachManager(info, &withFrame);
        page.OnPageActivate();
        EXPECT_FALSE(tabs.AreViewControlsShown());
        EXPECT_FALSE(tabs.GetTabs()->isVisible());
        EXPECT_TRUE(tabs.GetViewFlag());
        // The 60 by 40 picture is far smaller than the view, yet it is shown at 100 percent and
        // not enlarged to fill it.
        EXPECT_EQ(tabs.GetZoomPercent(), 100) << "the picture shows whole, not zoomed in";
        // The bordered picture is larger than the view: it still shows whole.
        tabs.SetTabImage(orquil::test::MakeRamp(1200, 1000), 1200);
        // The whole 600 by 500 window would show 1200 by 1000 at exactly 50 percent. The view has
        // a little less room than the window, so a fitted picture falls below that.
        EXPECT_LT(tabs.GetZoomPercent(), 50);
        EXPECT_TRUE(tabs.GetEditedView()->IsFitted());
        page.OnPageDeactivate();
        EXPECT_TRUE(tabs.AreViewControlsShown());
        EXPECT_TRUE(tabs.GetTabs()->isVisible());
        EXPECT_FALSE(tabs.GetViewFlag());
        // Activated once more and left so, because the end of this block has to destroy a page
        // that is still shown.
        page.OnPageActivate();
        EXPECT_TRUE(tabs.GetViewFlag());
    }
    // A page closed while shown gives the controls back too.
    EXPECT_TRUE(tabs.AreViewControlsShown());
    EXPECT_FALSE(tabs.GetViewFlag());
}

TEST_F(BordersPage, EscapeInThePickerRestoresTheStartingTextureAndEnterKeepsTheChoice)
{
    CBorderDlg page;
    Attach(page);
    page.SetBackgroundType(1);
    page.StepTexture(1);
    struct Case {
        Qt::Key key;
        int kept;
    };
    // The loop keeps one page, so each case starts from the texture the last one left: 1 before
    // Escape, 1 again before Return and 3 before Enter, which ends at 0.
    for (const Case c : {Case{Qt::Key_Escape, 1}, Case{Qt::Key_Return, 3}, Case{Qt::Key_Enter, 0}}) {
        SCOPED_TRACE(c.key);
        const int start = page.GetTextureIndex();
        QPointer<CThumbnailPopupWnd> picker = page.OpenPicker(CThumbnailPopupWnd::Textures);
        ASSERT_TRUE(picker);
        // In the Escape case the expected index is also the starting one, so 2 is chosen instead.
        // Without a real change there would be nothing to restore.
        picker->ChooseItem(c.kept == start ? 2 : c.kept);
        if (c.kept != start)
            EXPECT_EQ(page.GetTextureIndex(), c.kept);
        // The key goes to the picker's list, the widget the user types into, and not through the
        // page's HandleKey as in the tests above.
        QTest::keyClick(picker->GetList(), c.key);
        EXPECT_EQ(page.GetTextureIndex(), c.key == Qt::Key_Escape ? start : c.kept);
        // Closing may or may not have deleted the picker by now, so both outcomes count as ended.
        EXPECT_TRUE(picker.isNull() || picker->IsClosed());
    }
}

TEST_F(BordersPage, AnOpenPickerFollowsTheWindowItCovers)
{
    QWidget panel;
    panel.resize(300, 500);
    auto* sheet = new QWidget(&panel);
    panel.show();
    // Declared after the panel, so it is destroyed first and leaves its Qt parent by itself. A
    // parent deletes the children it still has, which must not happen to an object on the stack.
    // The sheet above was made with new and is left to the panel.
    CBorderDlg page;
    page.Create(sheet);
    PageInfo info;
    page.AttachManager(info, &host);
    ASSERT_EQ(page.parentWidget(), sheet);
    page.SetBackgroundType(1);
    QPointer<CThumbnailPopupWnd> picker = page.OpenPicker(CThumbnailPopupWnd::Textures);
    ASSERT_TRUE(picker);
    // The picker covers the whole top-level panel, not just the sheet that holds the page.
    EXPECT_EQ(picker->size(), panel.size());
    panel.resize(420, 380);
    // The picker may follow the resize a moment later, so the size is waited for. The null check
    // covers a picker that goes away in the meantime.
    EXPECT_TRUE(WaitUntil([&] { return picker && picker->size() == QSize(420, 380); }));
    // The picker's position is in screen coordinates, so the panel's corner is mapped to the
    // screen before the two are compared.
    EXPECT_EQ(picker->pos(), panel.mapToGlobal(QPoint(0, 0)));
    picker->Accept();
}

TEST_F(BordersPage, TheMarginsAndBrowseButtonsExplainThemselves)
{
    CBorderDlg page;
    Attach(page);
    for (const int id : {CBorderDlg::kMarginsButtonId, CBorderDlg::kEdgeBrowseId, CBorderDlg::kTextureBrowseId}) {
        SCOPED_TRACE(id);
        QWidget* button = nullptr;
        // Controls are found by their controlId property among all descendants, since the page's
        // buttons are not reached through members here.
        for (QWidget* child : page.findChildren<QWidget*>())
            if (child->property("controlId").toInt() == id)
                button = child;
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->toolTip().isEmpty());
    }
}

// Runs without the borders fixture, so it prepares the pages bundle and clears its own folders.
// The process id in the folder names keeps parallel runs apart.
TEST(ThumbnailPicker, UndecodableFilesKeepTheirPlaceholderAndClosingJoinsTheLoader)
{
    orquil::test::EnsurePagesBundle();
    const fs::path folder = fs::temp_directory_path() / ("picker-edges-" + std::to_string(getpid()));
    fs::create_directories(folder);
    SaveImage(folder / "a.png", 200, 100, Qt::red);
    std::ofstream(folder / "b.png") << "junk";
    SaveImage(folder / "c.png", 10, 10, Qt::green);
    {
        CThumbnailPopupWnd picker;
        picker.Show(CThumbnailPopupWnd::Edges, folder.u16string());
        ASSERT_EQ(picker.GetItemCount(), 3);
        ASSERT_TRUE(WaitUntil([&] { return !picker.IsLoading(); }));
        // The end of loading and the arrival of the pictures in the list are waited for
        // separately. Checking that item 1 kept its placeholder means something once its
        // neighbours have lost theirs.
        ASSERT_TRUE(WaitUntil([&] { return !picker.IsPlaceholder(0) && !picker.IsPlaceholder(2); }));
        EXPECT_TRUE(picker.IsPlaceholder(1));
    }
    // Forty more pictures give the loader enough work to be still busy when the picker is closed
    // straight after opening.
    for (int i = 0; i < 40; ++i)
        SaveImage(folder / ("many" + std::to_string(i) + ".png"), 300, 300, Qt::blue);
    {
        CThumbnailPopupWnd picker;
        picker.Show(CThumbnailPopupWnd::Textures, folder.u16string());
        picker.Accept(); // mid-load: waits for the file in hand only
        EXPECT_FALSE(picker.IsLoading());
    }
    const fs::path empty = fs::temp_directory_path() / ("picker-empty-" + std::to_string(getpid()));
    fs::create_directories(empty);
    CThumbnailPopupWnd none;
    none.Show(CThumbnailPopupWnd::Textures, empty.u16string());
    EXPECT_EQ(none.GetItemCount(), 0);
    // With no files there is nothing to load, so the picker is idle as soon as Show returns,
    // without any waiting.
    EXPECT_FALSE(none.IsLoading());
    // The pickers that read this folder were destroyed at the end of their blocks, so no loader
    // still has its files open when they are deleted.
    fs::remove_all(folder);
    fs::remove_all(empty);
}

} // namespace
