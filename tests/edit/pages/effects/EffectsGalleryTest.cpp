// The effects gallery against a recording view: thumbnail sizing, passes on a test clock with the
// timers fired by hand, placeholders for failing engines, pointing, opening and leaving.

#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/CViewTabManager.h"
#include "edit/EditRegistry.h"
#include "edit/IHostAppCB.h"
#include "edit/pages/effects/CEffectsBrowserDlg.h"
#include "edit/pages/effects/EffectSheets.h"
#include "edit/pages/effects/PageToolHost.h"
#include "edit/viewtools/CPointSelectTool.h"
#include "imaging/CDIB.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "platform/registry/Registry.h"
#include "ui/frame/CTasksPane.h"

#include "../PagesTestSupport.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using orquil::effects::EffectRun;
using orquil::effects::ISliderEffectEngine;

// Replaces the slider engines, the clock and the timers, so that a gallery pass runs the same way
// each time. An engine run moves g_now on by 50 ms, which uses up the time of a pass, and counts
// itself in g_runs. The page asks for timers through a recorder, and nothing fires until a test
// calls OnTimer. GalleryHost stands in for the view and the point tool, and later tests put a real
// edit session over real view tabs in its place. The globals are reset in SetUp because tests
// share them.
std::int64_t g_now = 0;
// Effect numbers whose engine returns no picture. It is read at each run, so a test can fill it
// after the page has been made.
std::vector<int> g_failing;
int g_runs = 0;

/// Takes 50 ms of the test clock per thumbnail and inverts it; some effects give nothing.
class SlowEngine final : public ISliderEffectEngine {
public:
    explicit SlowEngine(int effect) : m_effect(effect) {}
    void SetKeepCache(int) override {}
    CDIBPtr Run(const CDIBPtr& source, const EffectRun&) override
    {
        g_now += 50;
        // Counted before the failure check, so a failed run counts too and a repeated attempt
        // would show in the total.
        ++g_runs;
        if (std::find(g_failing.begin(), g_failing.end(), m_effect) != g_failing.end())
            return {};
        // The result has the source's size, with three bytes to a pixel. Inverting turns 10 into
        // 245.
        return orquil::test::MakePicture(source->GetWidth(), source->GetHeight(), [&](int x, int y, BYTE* p) {
            const BYTE* q = source->GetScanLine(y) + 3 * x;
            p[0] = static_cast<BYTE>(255 - q[0]);
            p[1] = static_cast<BYTE>(255 - q[1]);
            p[2] = static_cast<BYTE>(255 - q[2]);
        });
    }

private:
    int m_effect;
};

// One object offers the page its manager, the gallery's view and the tool host. The page is
// attached to it just as to a plain FakeHost, which lacks the last two.
class GalleryHost : public orquil::test::FakeHost, public IGalleryView, public IPageToolHost {
public:
    bool HasView() override { return true; }
    SIZE GetViewSize() override { return size; }
    CDIBPtr GetViewImage() override { return shown; }
    void SetViewImage(const CDIBPtr& image) override { shown = image; }
    void SetGalleryMode(bool on) override { galleryMode = on; }
    void ShowMessage(int id, const std::u16string&, double) override { messages.push_back(id); }
    bool IsMessageShown(int id) override { return std::find(messages.begin(), messages.end(), id) != messages.end(); }
    // Removes every entry with this id, so a message shown several times is gone after one
    // dismissal.
    void DismissMessage(int id) override { std::erase(messages, id); }
    void OpenTool(const std::u16string& key, int page) override { opened.push_back({key, page}); }

    // Kind 2 gives the point tool, and other kinds give null and drop the tool held before. The
    // host keeps ownership, so the returned pointer is valid only until the next call or
    // RemovePageTool.
    CEditViewTool* SetPageTool(int kind) override
    {
        tool = kind == 2 ? std::make_unique<CPointSelectTool>() : nullptr;
        return tool.get();
    }
    CEditViewTool* GetPageTool() override { return tool.get(); }
    void RemovePageTool() override { tool.reset(); }
    CFilterGrid* GetPageGrid(bool) override { return nullptr; }
    void RemovePageGrid() override {}

    SIZE size{1280, 800};
    CDIBPtr shown;
    bool galleryMode = false;
    std::vector<int> messages;
    std::vector<std::pair<std::u16string, int>> opened;
    std::unique_ptr<CEditViewTool> tool;
};

class EffectsGallery : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        g_now = 0;
        g_runs = 0;
        g_failing.clear();
        // In place before the page exists, so no thumbnail can be made by a real engine.
        orquil::effects::SetSliderEngineFactory(
            [](int effect) -> std::unique_ptr<ISliderEffectEngine> { return std::make_unique<SlowEngine>(effect); });
        photo = orquil::test::MakeRamp(300, 200);
        host.image = photo;
        host.shown = photo;
        page = std::make_unique<CEffectsBrowserDlg>();
        page->SetClock([] { return g_now; });
        // Only notes the request. Tests that expect a timer read the list or ask IsTimerPending,
        // then fire it themselves.
        page->SetTimerStarter([this](int id, int ms) { timers.push_back({id, ms}); });
        PageInfo info;
        page->AttachManager(info, &host);
        EXPECT_EQ(info.flags, 0x1A004u);
        EXPECT_EQ(info.kind, 5u);
    }
    // The factory is set for the whole process and would otherwise hand the slow engine to tests
    // that run afterwards.
    void TearDown() override { orquil::effects::SetSliderEngineFactory({}); }

    BOOL Render(CDIBPtr& output)
    {
        RenderRequest request;
        return page->RenderFilteredImage(photo, output, photo->GetRect(), 1, 1, nullptr, nullptr, request);
    }
    /// Renders until the gallery is complete (timer 23 fired by hand between passes); the passes.
    int RenderToTheEnd(CDIBPtr& output)
    {
        int passes = 0;
        // The limit ends the loop if the gallery never completes, so a fault there fails the
        // caller's checks instead of hanging the run.
        while (passes < 100) {
            Render(output);
            ++passes;
            if (page->IsComplete())
                break;
            // An unfinished pass must have asked for the next one, or the gallery would stop with
            // black tiles.
            EXPECT_TRUE(page->IsTimerPending(CEffectsBrowserDlg::kRefreshTimer));
            page->OnTimer(CEffectsBrowserDlg::kRefreshTimer);
            g_now += 1000;
        }
        return passes;
    }
    /// A point in the middle of an item's tile, as the point tool reports it (y from the bottom).
    std::array<double, 2> PointOn(int index) const
    {
        const RECT r = page->GetItemTile(index);
        // Tiles are measured in pixels from the top, the tool's point in fractions from the
        // bottom. In a view 800 high, a centre 200 from the top becomes 1 - 0.25 = 0.75.
        return {((r.left + r.right) / 2.0) / host.size.cx, 1.0 - ((r.top + r.bottom) / 2.0) / host.size.cy};
    }

    GalleryHost host;
    CDIBPtr photo;
    std::unique_ptr<CEffectsBrowserDlg> page;
    std::vector<std::pair<int, int>> timers;
};

TEST(EffectsGalleryLayout, ThumbnailsShrinkByTwoWithMoreSpacingOrGrowByOne)
{
    // View size, picture size and number of thumbnails, then the expected answer. The height
    // follows the picture's shape, cut to whole pixels: 242 x 300 / 400 = 181.5 gives 181.
    struct Case {
        int W, H, w, h, n;
        int width, height, spacing;
    } cases[] = {
        {2000, 1500, 400, 300, 46, 242, 181, 0}, // grows one pixel at a time
        {1280, 800, 3000, 2000, 46, 137, 91, 0},
        {620, 420, 400, 300, 46, 28, 21, 26}, // shrinks by 2, spacing + 1, then halved
        {1000, 700, 300, 300, 46, 76, 76, 14},
        {300, 200, 400, 300, 46, 2, 1, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
        const auto layout = orquil::effects::ComputeThumbnailSize(c.W, c.H, c.w, c.h, c.n);
        EXPECT_EQ(layout.width, c.width);
        EXPECT_EQ(layout.height, c.height);
        EXPECT_EQ(layout.spacing, c.spacing);
    }
    // Degenerate sizes give a usable answer.
    const auto tiny = orquil::effects::ComputeThumbnailSize(0, 0, 0, 0, 0);
    EXPECT_GT(tiny.width, 0);
    EXPECT_GT(tiny.height, 0);
}

TEST_F(EffectsGallery, TheFirstPassLeavesBlackTilesLaterPassesFillThemAndTheMessageGoes)
{
    CDIBPtr output;
    // The first render puts the grey picture of the view's size in the view and asks again.
    EXPECT_FALSE(Render(output));
    EXPECT_TRUE(host.galleryMode);
    ASSERT_TRUE(host.shown.IsValid());
    EXPECT_EQ(host.shown->GetWidth(), 1280);
    EXPECT_TRUE(page->IsTimerPending(CEffectsBrowserDlg::kRefreshTimer));
    page->OnTimer(CEffectsBrowserDlg::kRefreshTimer);
    ASSERT_FALSE(host.previews.empty());

    // The runs end at 50, 100, 150 and 200 ms, after which the pass stops. Items 0 to 3 therefore
    // have thumbnails and item 4 does not.
    ASSERT_TRUE(Render(output));
    ASSERT_EQ(page->GetItemCount(), 47);
    EXPECT_EQ(output->GetWidth(), 1280);
    EXPECT_EQ(output->GetHeight(), 800);
    EXPECT_EQ(g_runs, 4); // 200 ms of the pass at 50 ms each
    EXPECT_FALSE(page->IsComplete());
    EXPECT_TRUE(host.IsMessageShown(CEffectsBrowserDlg::kBusyMessage));
    EXPECT_TRUE(page->HasThumbnail(3));
    EXPECT_FALSE(page->HasThumbnail(4));
    // A black tile stands where a thumbnail is still to come.
    const RECT tile = page->GetItemTile(10);
    // Scan lines count from the bottom and tiles from the top, hence the turned row. Five pixels
    // in from the corner keeps clear of the tile's edge.
    const BYTE* pixel = output->GetScanLine(output->GetHeight() - 1 - (tile.top + 5)) + 3 * (tile.left + 5);
    EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0);

    page->OnTimer(CEffectsBrowserDlg::kRefreshTimer);
    g_now += 1000;
    const int passes = RenderToTheEnd(output);
    EXPECT_GT(passes, 1);
    EXPECT_TRUE(page->IsComplete());
    // One run for each of the 47 items over all passes, so no pass repeated a thumbnail that was
    // already there.
    EXPECT_EQ(g_runs, 47);
    for (int i = 0; i < page->GetItemCount(); ++i)
        EXPECT_TRUE(page->HasThumbnail(i)) << i;
    EXPECT_FALSE(host.IsMessageShown(CEffectsBrowserDlg::kBusyMessage));
    // A complete gallery renders no thumbnail again.
    Render(output);
    EXPECT_EQ(g_runs, 47);

    // Sorted by name.
    for (int i = 1; i < page->GetItemCount(); ++i)
        EXPECT_LE(page->GetItemName(i - 1), page->GetItemName(i));
    // Only when the variable is set: saves the finished gallery to the path it holds, for looking
    // at by eye. Rows are turned over and the bytes swapped from blue, green, red.
    if (qEnvironmentVariableIsSet("ORQUIL_GALLERY_SHOT")) {
        QImage shot(output->GetWidth(), output->GetHeight(), QImage::Format_RGB888);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const BYTE* p = output->GetScanLine(shot.height() - 1 - y) + 3 * x;
                shot.setPixel(x, y, qRgb(p[2], p[1], p[0]));
            }
        shot.save(qEnvironmentVariable("ORQUIL_GALLERY_SHOT"));
    }
}

TEST_F(EffectsGallery, PhotosOfSixteenBitsAChannelOrGreyGetTheirThumbnailsToo)
{
    for (const int format : {int(PF_RGB64), 72}) {
        SCOPED_TRACE(format);
        photo = ConvertDIBPixelFormat(orquil::test::MakeRamp(300, 200), format, nullptr, nullptr, nullptr, 0);
        ASSERT_TRUE(photo.IsValid());
        // The new page is built before the assignment destroys the old one. On the second turn the
        // old page thus gives the view its picture back before the new page is attached.
        page = std::make_unique<CEffectsBrowserDlg>();
        page->SetClock([] { return g_now; });
        // Nothing needs recording here. RenderToTheEnd still finds the timer pending, because the
        // page keeps track of that itself.
        page->SetTimerStarter([](int, int) {});
        PageInfo info;
        page->AttachManager(info, &host);
        CDIBPtr output;
        RenderToTheEnd(output);
        ASSERT_TRUE(output.IsValid());
        ASSERT_GT(page->GetItemCount(), 0);
        EXPECT_TRUE(page->HasThumbnail(0));
        EXPECT_TRUE(page->IsComplete());
    }
}

TEST_F(EffectsGallery, APointedTileGetsABevelledFrameDeeperWhilePressedAndStaysVisible)
{
    // Rendered to the end first, so that a difference in the later pictures comes from the marking
    // and not from a thumbnail that has just arrived.
    CDIBPtr plain;
    RenderToTheEnd(plain);
    const RECT tile = page->GetItemTile(2);
    const auto pixel = [](const CDIBPtr& image, int x, int y) {
        const BYTE* p = image->GetScanLine(image->GetHeight() - 1 - y) + 3 * x;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const int cx = (tile.left + tile.right) / 2, cy = (tile.top + tile.bottom) / 2;
    // Notification 22 lights the tile and 4 shows it pressed. Both use the same point, so the two
    // pictures can differ only in the frame.
    page->OnToolNotify(22, PointOn(2).data());
    CDIBPtr lit;
    ASSERT_TRUE(Render(lit));
    page->OnToolNotify(4, PointOn(2).data());
    CDIBPtr pressed;
    ASSERT_TRUE(Render(pressed));
    for (const CDIBPtr& marked : {lit, pressed}) {
        EXPECT_EQ(pixel(marked, cx, cy), pixel(plain, cx, cy)) << "the thumbnail shows through the frame";
        // One pixel inside the left edge lies on the frame, while the centre lies well within the
        // thumbnail.
        EXPECT_NE(pixel(marked, tile.left + 1, cy), pixel(plain, tile.left + 1, cy)) << "its edge is framed";
    }
    EXPECT_NE(pixel(lit, tile.left + 1, cy), pixel(pressed, tile.left + 1, cy)) << "pressed looks otherwise";
}

TEST_F(EffectsGallery, AFailingEngineLeavesAPlaceholderAndTheRestAppear)
{
    g_failing = {68, 22};
    CDIBPtr output;
    Render(output);
    page->OnTimer(CEffectsBrowserDlg::kRefreshTimer);
    RenderToTheEnd(output);
    EXPECT_TRUE(page->IsComplete());
    // A placeholder counts as a thumbnail. Otherwise the gallery could not complete while an
    // engine keeps failing.
    for (int i = 0; i < page->GetItemCount(); ++i)
        EXPECT_TRUE(page->HasThumbnail(i)) << i;
    EXPECT_EQ(g_runs, 47); // the failing ones are not tried again in later passes
}

TEST_F(EffectsGallery, AReleaseOverATileOpensItLaterOverEmptySpaceNothing)
{
    CDIBPtr output;
    Render(output);
    page->OnTimer(CEffectsBrowserDlg::kRefreshTimer);
    RenderToTheEnd(output);
    // Activating the page makes it ask the host for the point tool, through which the rest of the
    // test sends its notifications.
    page->OnPageActivate();
    ASSERT_TRUE(host.tool);

    auto on = PointOn(5);
    host.tool->Notify(CPointSelectTool::kPicked, on.data());
    EXPECT_EQ(page->GetHighlighted(), 5);
    // Pressing on empty space leaves the highlight; releasing there opens nothing.
    double empty[2] = {0.999, 0.001};
    host.tool->Notify(CPointSelectTool::kPicked, empty);
    EXPECT_EQ(page->GetHighlighted(), 5);
    host.tool->Notify(CPointSelectTool::kReleased, empty);
    EXPECT_FALSE(page->IsTimerPending(CEffectsBrowserDlg::kOpenTimer));
    // Fired although it is not pending, as a late timer would be. With no tile chosen it must open
    // nothing.
    page->OnTimer(CEffectsBrowserDlg::kOpenTimer);
    EXPECT_TRUE(host.opened.empty());
    // Moving off every thumbnail clears the highlight.
    host.tool->Notify(CPointSelectTool::kHover, empty);
    EXPECT_EQ(page->GetHighlighted(), -1);

    // The highlight was cleared just before, so the release has to find tile 5 from its own point.
    host.tool->Notify(CPointSelectTool::kReleased, on.data());
    EXPECT_TRUE(page->IsTimerPending(CEffectsBrowserDlg::kOpenTimer));
    EXPECT_EQ(timers.back(), (std::pair<int, int>{CEffectsBrowserDlg::kOpenTimer, 250}));
    EXPECT_TRUE(host.opened.empty());
    // The tool opens only here, when the 250 ms timer fires, and not inside the release
    // notification.
    page->OnTimer(CEffectsBrowserDlg::kOpenTimer);
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0].second, page->GetItemEffect(5));

    // A hot task that is not in the gallery highlights the first thumbnail.
    page->OnTaskHot(12345);
    EXPECT_EQ(page->GetHighlighted(), 0);
}

TEST_F(EffectsGallery, TheTaskListPointsAtAndOpensEffectsAndKeepsItsClosedGroups)
{
    const std::u16string key = std::u16string(kGroupExpandStatesKey) + u"\\" + CEffectsBrowserDlg::kExpandStatesName;
    // The closed groups are kept in the registry under this key. It is deleted at both ends, so
    // that an earlier run cannot close a group here and this test leaves nothing behind.
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    CDIBPtr output;
    Render(output);
    ASSERT_TRUE(page->Create(nullptr));
    CTasksPane* tasks = page->GetTasksPane();
    ASSERT_TRUE(tasks);
    ASSERT_EQ(tasks->GetGroupCount(), 8);
    for (int group = 0; group < 8; ++group)
        EXPECT_FALSE(tasks->IsGroupCollapsed(group)) << group;

    // The list fills the page, whatever the page's size.
    for (const QSize size : {QSize(300, 700), QSize(420, 520)}) {
        page->resize(size);
        page->show();
        // Layout happens while events are processed, so the sizes are compared only afterwards.
        QApplication::processEvents();
        EXPECT_EQ(tasks->mapTo(page.get(), QPoint(0, 0)), QPoint(0, 0));
        EXPECT_EQ(tasks->size(), page->size());
    }
    page->hide();

    // Pointing at a task lights its thumbnail; clicking it opens that effect.
    tasks->resize(260, 2000);
    QApplication::processEvents();
    const int group = 1;
    const QPoint at = tasks->GetTaskRect(group, 2).center();
    ASSERT_FALSE(at.isNull());
    const UINT command = tasks->GetTaskCommand(group, 2);
    QWidget* content = tasks->widget();
    // The rectangle is in the coordinates of the scrolled content, so the events go to that widget
    // and not to the pane. sendEvent delivers them at once, with no event loop needed.
    QMouseEvent move(QEvent::MouseMove, at, content->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(content, &move);
    const int lit = page->GetHighlighted();
    ASSERT_GE(lit, 0);
    QMouseEvent release(QEvent::MouseButtonRelease, at, content->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(content, &release);
    // Unlike a release over a tile, a click in the list opens the effect without waiting for a
    // timer.
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0].second, page->GetItemEffect(lit));
    page->OnTaskHot(static_cast<int>(command));
    EXPECT_EQ(page->GetHighlighted(), lit);

    // A group closed by the user is still closed in the next gallery.
    tasks->SetGroupExpanded(3, false);
    // The task pane is a child of the page and goes with it, so the pointer must not be used from
    // here on. The next page can know of the closed group only from what was stored.
    page.reset();
    CEffectsBrowserDlg next;
    PageInfo info;
    next.AttachManager(info, &host);
    ASSERT_TRUE(next.Create(nullptr));
    ASSERT_TRUE(next.GetTasksPane());
    for (int g = 0; g < 8; ++g)
        EXPECT_EQ(next.GetTasksPane()->IsGroupCollapsed(g), g == 3) << g;
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

TEST_F(EffectsGallery, LeavingOrClosingRestoresThePhoto)
{
    CDIBPtr output;
    Render(output);
    // Pictures are compared by pointer here: the very same object has to come back, not an equal
    // copy.
    EXPECT_NE(host.shown.Get(), photo.Get());
    EXPECT_TRUE(host.galleryMode);
    page->OnPageDeactivate();
    EXPECT_EQ(host.shown.Get(), photo.Get());
    EXPECT_FALSE(host.galleryMode);

    // A picture the session puts in while the gallery shows (an undo) is the one given back.
    Render(output);
    const CDIBPtr undone = orquil::test::MakeRamp(320, 240);
    host.shown = undone;
    // This render finds a picture in the view that the gallery did not put there and takes it as
    // the one to restore.
    Render(output);
    EXPECT_NE(host.shown.Get(), undone.Get());
    page->OnPageDeactivate();
    EXPECT_EQ(host.shown.Get(), undone.Get());
    // Puts the fixture's photo back in the view, so the last part again starts from it.
    host.shown = photo;

    // Closing the tool destroys the page without leaving it first: the photo comes back too.
    Render(output);
    ASSERT_NE(host.shown.Get(), photo.Get());
    page.reset();
    EXPECT_EQ(host.shown.Get(), photo.Get());
    EXPECT_FALSE(host.galleryMode);
}

/// A view that has no size yet while its tab comes up for the gallery.
class UnsizedGalleryHost : public GalleryHost {
public:
    void SetGalleryMode(bool on) override
    {
        GalleryHost::SetGalleryMode(on);
        // The size disappears only the first time gallery mode goes on, just before the page can
        // measure the view.
        if (on && unsizedOnce) {
            size = SIZE{0, 0};
            unsizedOnce = false;
        }
    }
    bool unsizedOnce = true;
};

TEST_F(EffectsGallery, AViewWithoutSizeAtFirstGetsTheGalleryOnceItHasOne)
{
    UnsizedGalleryHost unsized;
    unsized.image = photo;
    unsized.shown = photo;
    CEffectsBrowserDlg gallery;
    gallery.SetTimerStarter([](int, int) {});
    PageInfo info;
    gallery.AttachManager(info, &unsized);
    RenderRequest request;
    CDIBPtr output;
    // With a size of 0 x 0 there is nothing to lay out, so the render fails. It must not leave the
    // page unable to try again.
    EXPECT_FALSE(gallery.RenderFilteredImage(photo, output, photo->GetRect(), 1, 1, nullptr, nullptr, request));
    unsized.size = SIZE{1280, 800};
    gallery.RenderFilteredImage(photo, output, photo->GetRect(), 1, 1, nullptr, nullptr, request);
    EXPECT_NE(unsized.shown.Get(), photo.Get()) << "the gallery shows";
    gallery.OnPageDeactivate();
    EXPECT_EQ(unsized.shown.Get(), photo.Get());
}

/// Edit mode's frame with its views, as the session reaches it.
class GalleryFrame : public IHostAppCB {
public:
    CViewTabManager* GetViewTabs() const override { return tabs; }
    CViewTabManager* tabs = nullptr;
};

/// A real edit session over the view tabs of a shown frame, as the viewer makes it; with the effect
/// sheets where the test opens the gallery as a tool.
struct GallerySession {
    explicit GallerySession(bool withSheets)
    {
        tabs.resize(900, 700);
        tabs.show();
        frame.tabs = &tabs;
        view = tabs.GetPreviewView();
        // The sheet gets its host before it is handed over. Without a maker the session is used
        // only as the manager of a page the test creates itself.
        if (withSheets)
            session.SetSheetMaker([](const std::u16string& key, int page, int format, int, CEditMgr& host) {
                std::unique_ptr<CTabFilterSheet> sheet = MakeEffectSheet(key, format, page);
                sheet->SetHost(&host);
                return std::unique_ptr<IFilterBase>(std::move(sheet));
            });
        // Attached last, when the tabs are shown and the frame can already lead the session to
        // them.
        session.Attach(view, nullptr, &frame, 0);
    }
    CViewTabManager tabs;
    GalleryFrame frame;
    CEditDIBView* view = nullptr;
    // Declared last and so destroyed first, while the tabs, the view and the frame it was attached
    // to still exist.
    CEditMgr session;
};

TEST_F(EffectsGallery, InTheSessionTheGalleryFillsTheViewOneToOneWithoutZoomControls)
{
    GallerySession gallerySession(false);
    CViewTabManager& tabs = gallerySession.tabs;
    CEditDIBView* view = gallerySession.view;
    CEditMgr& session = gallerySession.session;
    session.SetImage(photo, CDIBPtr(), 0, 0);
    tabs.SelectViewTab(ViewTabIndices::edited);
    // A zoom other than 100 % beforehand makes the check below meaningful: the gallery has to
    // change it itself.
    tabs.SetZoom(3, 1); // the user zoomed in before opening the gallery
    QApplication::processEvents();
    ASSERT_TRUE(tabs.AreViewControlsShown());

    CEffectsBrowserDlg gallery;
    gallery.SetTimerStarter([](int, int) {});
    PageInfo info;
    gallery.AttachManager(info, &session);
    // Activation alone puts the grey picture in the view, before any render.
    gallery.OnPageActivate();
    const CDIBPtr grey = view->GetImage();
    ASSERT_TRUE(grey.IsValid());
    EXPECT_EQ(grey->GetWidth(), view->width());
    EXPECT_EQ(grey->GetHeight(), view->height());
    EXPECT_EQ(tabs.GetCurrentView(), view) << "the gallery's view is the one shown";
    EXPECT_EQ(tabs.GetZoomPercent(), 100) << "one gallery pixel a screen pixel, so pointing hits the tiles";
    const RECT visible = view->GetVisibleImageRect();
    EXPECT_EQ(visible.right - visible.left, grey->GetWidth()) << "the whole gallery in view";
    EXPECT_EQ(visible.bottom - visible.top, grey->GetHeight());
    EXPECT_FALSE(tabs.AreViewControlsShown());
    LayerViewOptions options;
    view->GetDisplayOptions(&options);
    EXPECT_EQ(options.background, CEffectsBrowserDlg::kGrey);

    gallery.OnPageDeactivate();
    EXPECT_EQ(view->GetImage().Get(), photo.Get());
    EXPECT_TRUE(tabs.AreViewControlsShown());
    view->GetDisplayOptions(&options);
    LayerViewOptions usual;
    // The original view is not used by the gallery, so its background serves as the usual one to
    // compare with.
    tabs.GetOriginalView()->GetDisplayOptions(&usual);
    EXPECT_EQ(options.background, usual.background);
}

TEST_F(EffectsGallery, TheSessionShowsTheGalleryOverTheWholeViewWhateverThePhotosSize)
{
    GallerySession gallerySession(true);
    CViewTabManager& tabs = gallerySession.tabs;
    CEditDIBView* view = gallerySession.view;
    CEditMgr& session = gallerySession.session;
    // One photo smaller than the 900 x 700 tabs and one larger, 300 x 200 and 3000 x 2000, to
    // catch scaling in either direction.
    for (const int width : {300, 3000}) {
        SCOPED_TRACE(width);
        session.SetImage(orquil::test::MakeRamp(width, width * 2 / 3), CDIBPtr(), 0, 0);
        ASSERT_EQ(session.OpenTool(u"EFFECTS", -1, 0, 0), 1);
        QWidget panel;
        session.GetSheet()->CreatePageWindow(&panel);
        panel.show();
        QApplication::processEvents();
        session.FilterImage(view, 1, 1, 0); // the view is made ready for the gallery
        // The first call only prepares the view, so the result is checked on the second, which
        // delivers the gallery as the secondary image.
        ASSERT_EQ(session.FilterImage(view, 1, 1, 0), 1);
        const CDIBPtr gallery = view->GetImage();
        ASSERT_EQ(view->GetSecondaryImage()->GetSize(), gallery->GetSize());
        const RECT place = view->GetPreviewPlacement();
        EXPECT_EQ(place.left, 0);
        EXPECT_EQ(place.top, 0);
        EXPECT_EQ(place.right, gallery->GetWidth()) << "not squeezed or stretched to the photo's size";
        EXPECT_EQ(place.bottom, gallery->GetHeight());
        session.CloseTool(1);
        EXPECT_EQ(view->GetImage().Get(), session.GetImage().Get()) << "the photo is back";
    }
}

TEST_F(EffectsGallery, APictureTheSessionPutsInBeforeTheNextRenderStaysWhenTheGalleryGoes)
{
    GallerySession gallerySession(true);
    CViewTabManager& tabs = gallerySession.tabs;
    CEditDIBView* view = gallerySession.view;
    CEditMgr& session = gallerySession.session;
    const CDIBPtr next = orquil::test::MakeRamp(240, 160);
    // Ending the session comes second because the first turn still needs it to open the tool and
    // take the next photo.
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "the session ends" : "the next photo");
        session.SetImage(photo, CDIBPtr(), 0, 0);
        ASSERT_EQ(session.OpenTool(u"EFFECTS", -1, 0, 0), 1);
        QWidget panel;
        session.GetSheet()->CreatePageWindow(&panel);
        // A single call, enough to put the grey picture in the view. No further render follows, so
        // the page gets no chance to notice the new picture before it goes.
        session.FilterImage(view, 1, 1, 0);
        ASSERT_NE(view->GetImage().Get(), photo.Get()) << "the gallery shows";
        if (ended) {
            session.EndSession();
            EXPECT_FALSE(view->GetImage().IsValid()) << "no photo left in the view of an ended session";
        } else {
            // The session changes its picture while the tool is still open. On closing, the page
            // must see that the view no longer holds its own picture and leave it alone.
            session.SetImage(next, CDIBPtr(), 1, 0);
            session.CloseTool(1);
            EXPECT_EQ(view->GetImage().Get(), next.Get()) << "the session's picture, not the one before";
        }
        EXPECT_TRUE(tabs.AreViewControlsShown());
    }
}

TEST_F(EffectsGallery, WithoutAViewNothingRenders)
{
    // A host without the gallery's view interface. The page must accept it, return false and leave
    // the output empty.
    orquil::test::FakeHost plain;
    CEffectsBrowserDlg lone;
    PageInfo info;
    lone.AttachManager(info, &plain);
    CDIBPtr output;
    RenderRequest request;
    EXPECT_FALSE(lone.RenderFilteredImage(photo, output, photo->GetRect(), 1, 1, nullptr, nullptr, request));
    EXPECT_FALSE(output.IsValid());
}

} // namespace
