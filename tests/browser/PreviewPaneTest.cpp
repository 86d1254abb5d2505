// The preview pane over real picture files: a burst of selections loads only the last one, a resize
// reloads only once the mouse button is up, a replaced file reloads, and the histogram of a small
// picture comes from its thumbnail. The picture is drawn by the image view through the colour
// manager of the screen it is on; double-clicks open the viewer or go to the second-monitor pane;
// files that do not open leave the preview empty and the files as they were.

#include "BrowserTestSupport.h"
#include "FakeEntryServices.h"
#include "browser/CPreviewPane.h"
#include "browser/UpdateTypes.h"
#include "core/CMultiMonitorColorManager.h"
#include "core/DisplayDevices.h"
#include "filemodel/CAsset.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "options/BrowserOptions.h"
#include "options/ColorMgtOptions.h"
#include "options/ModeOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CTreeCtrl.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestSupport.h"
#include "ui/bars/MenuResource.h"
#include "ui/sliders/HistogramDisplay.h"
#include "imageview/ImageView.h"

#include <QElapsedTimer>
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

using orquil::window::FireTimer;
using orquil::window::GetTimerPeriod;

// Runs a real preview pane on a fake frame and temporary picture files, one step at a time.
// Selecting an entry sends an update to the pane, which starts a load timer; firing that timer
// opens the file, and pumping events lets the decode finish and the histogram receive its data.
// The timers are held for the length of a test, so the order is select, fire, then wait. Options
// are written to the shared frame, and most changes to the layout or display need an options
// update before the pane follows them.
bool PumpPreviewUntil(const std::function<bool()>& done)
{
    QElapsedTimer hang;
    hang.start();
    while (!done()) {
        // After 30 seconds the wait gives up and returns false, so the caller's assertion fails
        // instead of the test run hanging.
        if (hang.elapsed() > 30000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

/// Two attached screens; each window lies on the screen the table names, else on the first.
class TwoScreens : public IDisplayDeviceProvider {
public:
    std::vector<DisplayDevice> EnumDisplayDevices() override
    {
        // Only the first screen carries the primary flag. The device names are the keys by which
        // the colour test places a window on a screen.
        return {{u"DP-1", u"Left", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE},
                {u"DP-2", u"Right", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP}};
    }
    std::u16string GetMonitorDeviceName(HWND window) override
    {
        const auto found = screenOf.find(window);
        return found == screenOf.end() ? u"DP-1" : found->second;
    }
    // Filled by the test once a window exists, since its handle is the key.
    std::map<HWND, std::u16string> screenOf;
};

/// A preview owner standing for the second-monitor pane: its window hears the double-clicks.
class SecondMonitorOwnerPane : public CPreviewPane {
public:
    using CPreviewPane::CPreviewPane;
    // Left null, the pane has no second-monitor window and a double-click goes to the frame's
    // viewer.
    HWND target = nullptr;
    HWND GetSecondMonitorWindow() override { return target; }
};

/// Counts the double-clicks posted to it.
class DoubleClickTarget : public CWnd {
public:
    int doubleClicks = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_LBUTTONDBLCLK)
            ++doubleClicks;
        // The message still goes on to the base class after it is counted.
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

/// A frame that records the viewer requests.
class ViewerRecordingFrame : public FakeBrowserFrame {
public:
    std::vector<std::u16string> opened;
    // Notes the path of every entry in the table and ignores the numbers, so a test can compare
    // what was opened without a viewer.
    void OpenViewer(CDirRefTable entries, int, int, int, int, int, int) override
    {
        for (int i = 0; i < entries.GetCount(); ++i)
            opened.push_back(entries.GetAt(i)->GetPath());
    }
};

/// A pane whose thumbnails come from a table (the frame's cache is not needed here).
class TestPreviewPane : public CPreviewPane {
public:
    using CPreviewPane::CPreviewPane;
    // Keyed by the entry's unique ID. An entry missing from the map has no thumbnail.
    std::map<std::int32_t, CDIBPtr> thumbnails;
    CDIBPtr GetEntryThumbnail(const DirEntryRefCountPtr& entry) override
    {
        // The null test comes first, because a null entry has no ID to look up.
        const auto found = entry.IsNull() ? thumbnails.end() : thumbnails.find(entry->GetUniqueID());
        return found == thumbnails.end() ? CDIBPtr() : found->second;
    }
};

CDIBPtr SolidPicture(int width, int height)
{
    // 24 bits a pixel with every byte at 90 gives an even grey. A bitmap that could not be made is
    // returned as it is, unfilled.
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    if (dib.IsValid())
        std::fill(dib->GetBits(), dib->GetBits() + dib->GetImageSize(), BYTE{90});
    return dib;
}

class PreviewPaneTest : public BrowserUiTest {
protected:
    // A skip in SetUp keeps the test body from running, but TearDown still runs and has to cope
    // with a pane that was never made.
    void SetUp() override
    {
#ifndef ZELSTD_PLUGIN_PATH
        GTEST_SKIP() << "the standard decoder plug-in is not built";
#else
#ifdef ID_DCRAW_PLUGIN_PATH
        m_plugIns = std::make_unique<DecoderPlugIns>(std::vector<std::string>{ID_DCRAW_PLUGIN_PATH});
#else
        m_plugIns = std::make_unique<DecoderPlugIns>();
#endif
        m_manager.useProgramPlugIns = true;
        // Held before the pane is made, so that its waits end when a test calls FireTimer and not
        // by the clock.
        orquil::window::HoldTimers(true);
        m_folder = m_manager.Folder(m_dir.path().u16string());
        {
            // The picture, the palette and the histogram.
            auto group = frame.GetOptions()->GetBrowserOptions();
            // The guard lives in its own block, so the options are released before the pane is
            // built and reads them.
            auto guard = group.GetGuard();
            // The flags add up: 1 is the picture, 2 the palette and 4 the histogram, so 7 asks for
            // all three.
            guard.Lock()->PreviewShowInfoImage = 7;
        }
        pane = std::make_unique<TestPreviewPane>(&frame);
        ASSERT_TRUE(pane->Create(nullptr));
        // The layout test's rectangles are worked out for this size; change both together.
        pane->resize(400, 500);
        pane->show();
        Pump();
#endif
    }
    void TearDown() override
    {
        // The resize test installs a provider that refers to one of its local variables. Clearing
        // it here also covers a test that an assertion ended early.
        orquil::widgets::SetKeyStateProvider({});
        // The pane goes first, while the timers are still held and the decoder plug-ins its
        // picture may depend on are still loaded.
        pane.reset();
        orquil::window::HoldTimers(false);
#ifdef ZELSTD_PLUGIN_PATH
        m_plugIns.reset();
#endif
    }
    static void Pump()
    {
        // Several passes, because handling one event, such as a show or a resize, can post
        // another.
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }
    /// A picture file of the size, filled with the colour; its entry.
    DirEntryRefCountPtr Picture(const std::string& name, int width, int height, Qt::GlobalColor colour = Qt::red)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        // The image format follows from the file name's suffix, and an existing file of that name
        // is overwritten, which the replacement test relies on.
        EXPECT_TRUE(image.save(QString::fromStdString((m_dir.path() / name).string())));
        // The name is widened character by character, which is right for plain ASCII names only.
        return m_manager.Child(m_folder, std::u16string(name.begin(), name.end()));
    }
    void Select(const DirEntryRefCountPtr& entry)
    {
        // This only names the entry and starts the wait; no file is opened until the load timer
        // fires.
        FolderChangedUT update(UpdateCode::SelectionChanged, entry);
        pane->Update(nullptr, &update);
    }
    HWND Ctrl() const
    {
        return pane->GetPreview()->GetSafeHwnd();
    }
    ImageView* View() const
    {
        return pane->GetPreview()->GetImageView();
    }
    bool Decoded() const
    {
        return pane->GetPreview()->IsShownDecoded();
    }
    /// Fires the load timer and waits for the decode.
    void Load()
    {
        // A fatal assertion leaves only the function it stands in, so the failure is checked for
        // again here, and callers wrap Load in the same macro to stop as well.
        ASSERT_NO_FATAL_FAILURE(LoadNow());
    }
    void LoadNow()
    {
        ASSERT_TRUE(FireTimer(Ctrl(), CPreviewPaneCtrl::kLoadTimer));
        // The image object is there as soon as the timer has run, while its pixels arrive later;
        // hence two separate checks.
        ASSERT_TRUE(View()->GetImage());
        ASSERT_TRUE(PumpPreviewUntil([this] { return Decoded(); }));
    }
    // Writes the option without sending an update, so a picture already shown is not touched until
    // the pane next has cause to load.
    void SetPreviewMode(DWORD mode)
    {
        auto group = frame.GetOptions()->GetBrowserOptions();
        auto guard = group.GetGuard();
        guard.Lock()->PreviewMode = mode;
    }

    // Declared first and so destroyed last: the folder outlives the entries, the frame and the
    // pane that use its files.
    ScopedTempDir m_dir;
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
    FakeBrowserFrame frame;
    // Declared after the frame, whose address it holds.
    std::unique_ptr<TestPreviewPane> pane;
#ifdef ZELSTD_PLUGIN_PATH
    std::unique_ptr<DecoderPlugIns> m_plugIns;
#endif
};

TEST_F(PreviewPaneTest, ABurstOfSelectionsLoadsOnlyTheLast)
{
    std::vector<DirEntryRefCountPtr> entries;
    // The widths run from 40 to 49, so the width of the loaded image tells which entry was opened;
    // the last one has 40 + 9 = 49.
    for (int i = 0; i < 10; ++i)
        entries.push_back(Picture("burst" + std::to_string(i) + ".png", 40 + i, 30));
    for (const DirEntryRefCountPtr& entry : entries) {
        Select(entry);
        // Each selection restarts the one wait; nothing is opened meanwhile.
        EXPECT_EQ(GetTimerPeriod(Ctrl(), CPreviewPaneCtrl::kLoadTimer), 10u);
        EXPECT_FALSE(View()->GetImage());
    }
    ASSERT_NO_FATAL_FAILURE(Load());
    // A period of 0 means that the timer is not running: the load used up the one wait.
    EXPECT_EQ(GetTimerPeriod(Ctrl(), CPreviewPaneCtrl::kLoadTimer), 0u);
    EXPECT_EQ(pane->GetPreview()->GetCurrentEntry().GetEntryOrNull(), entries.back().GetEntryOrNull());
    EXPECT_EQ(View()->GetImage()->GetWidth(), 49);

    // Selecting the entry shown again does not load it again.
    Image* shown = View()->GetImage();
    Select(entries.back());
    // No wait is started, so the image pointer compared next must be the very same object.
    EXPECT_EQ(GetTimerPeriod(Ctrl(), CPreviewPaneCtrl::kLoadTimer), 0u);
    EXPECT_EQ(View()->GetImage(), shown);

    // A hot item shows for a while; no hot item goes back to the selection.
    FolderChangedUT hot(UpdateCode::CurrentFolderChanged, entries.front());
    pane->Update(nullptr, &hot);
    ASSERT_NO_FATAL_FAILURE(Load());
    EXPECT_EQ(View()->GetImage()->GetWidth(), 40);
    // The null entry stands for no hot item. The width returns to 49 without a new selection, so
    // the pane has to remember the selected entry beside the hot one.
    FolderChangedUT noHot(UpdateCode::CurrentFolderChanged, DirEntryRefCountPtr());
    pane->Update(nullptr, &noHot);
    ASSERT_NO_FATAL_FAILURE(Load());
    EXPECT_EQ(View()->GetImage()->GetWidth(), 49);
}

TEST_F(PreviewPaneTest, LockingThePrivateFolderTakesItsPictureOutOfThePreview)
{
    // Builds entries without files behind them. Only the root is given the private kind; q.jpg
    // reaches it through trip, two steps up its chain of parents.
    const auto entryUnder = [](const std::u16string& path, DirEntryRefCountPtr parent, std::int32_t kind, bool folder) {
        return MakeDirEntry(std::make_shared<CAsset>(path, parent, DirEntryRefCountPtr(), nullptr, folder, false),
                            parent, nullptr, kind);
    };
    const DirEntryRefCountPtr root = entryUnder(u"/private", {}, kEntryPrivateRoot, true);
    const DirEntryRefCountPtr trip = entryUnder(u"/private/trip", root, kEntryOrdinary, true);
    const struct {
        const char* name;
        DirEntryRefCountPtr shown;
        bool stays;
    } cases[] = {
        {"in the private folder", entryUnder(u"/private/p.jpg", root, kEntryOrdinary, false), false},
        {"in a folder of it", entryUnder(u"/private/trip/q.jpg", trip, kEntryOrdinary, false), false},
        {"elsewhere", Picture("plain.png", 20, 10), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.shown);
        // The shown entry changes at once with the selection, before any load. That is why entries
        // without files are enough and no timer is fired here.
        ASSERT_EQ(pane->GetShownEntry().GetEntryOrNull(), c.shown.GetEntryOrNull());
        pane->RecheckPrivateEntry();
        // The frame browses nothing here: its own entry is none.
        EXPECT_EQ(pane->GetShownEntry().IsNull(), !c.stays);
    }
}

TEST_F(PreviewPaneTest, AResizeReloadsOnlyOnceTheButtonIsUp)
{
    struct ResizeCase {
        const char* name;
        DWORD mode;
        bool reloads;
    };
    const ResizeCase cases[] = {
        {"fitted and decoded at full size: kept", 4, false},
        {"full size: loaded again", 0, true},
        {"half size: loaded again", 1, true},
    };
    const DirEntryRefCountPtr entry = Picture("resize.png", 120, 90);
    bool buttonDown = false;
    // The high bit, 0x8000, marks a key as held down, as GetKeyState does. The flag is captured by
    // reference, so setting it later changes the answer.
    orquil::widgets::SetKeyStateProvider([&buttonDown](int key) -> SHORT {
        return key == VK_LBUTTON && buttonDown ? static_cast<SHORT>(0x8000) : SHORT{0};
    });
    int size = 0;
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetPreviewMode(c.mode);
        Select(entry);
        // Later rounds select the entry that is already shown, which starts no load timer, so only
        // the first round has something to load.
        if (!View()->GetImage()) {
            ASSERT_NO_FATAL_FAILURE(Load());
        }
        ASSERT_TRUE(PumpPreviewUntil([this] { return Decoded(); }));

        buttonDown = true;
        // The width differs every round, 310, then 320, then 330, because a resize to the same
        // size would raise no resize event.
        pane->resize(300 + (++size) * 10, 400);
        Pump();
        ASSERT_EQ(GetTimerPeriod(Ctrl(), CPreviewPaneCtrl::kResizeTimer), 50u);
        // Several ticks show that the timer goes on at the same period for as long as the button
        // is held, instead of giving up after the first one.
        for (int tick = 0; tick < 3; ++tick) {
            ASSERT_TRUE(FireTimer(Ctrl(), CPreviewPaneCtrl::kResizeTimer));
            EXPECT_EQ(GetTimerPeriod(Ctrl(), CPreviewPaneCtrl::kResizeTimer), 50u) << "waits while held";
            EXPECT_TRUE(Decoded()) << "the decoded picture stays";
        }
        buttonDown = false;
        // The first tick after the release ends the wait and decides whether to reload.
        ASSERT_TRUE(FireTimer(Ctrl(), CPreviewPaneCtrl::kResizeTimer));
        EXPECT_EQ(GetTimerPeriod(Ctrl(), CPreviewPaneCtrl::kResizeTimer), 0u);
        // A reload drops the decoded picture and decodes the file again.
        EXPECT_EQ(!Decoded(), c.reloads);
        // Lets a reload finish, so that the next round starts from a decoded picture; a kept one
        // passes at once.
        ASSERT_TRUE(PumpPreviewUntil([this] { return Decoded(); }));
    }
}

TEST_F(PreviewPaneTest, AReplacedFileIsLoadedAgain)
{
    // The two versions differ in both width and height, so the size alone shows which one was
    // read.
    const DirEntryRefCountPtr entry = Picture("replaced.png", 60, 40);
    Select(entry);
    ASSERT_NO_FATAL_FAILURE(Load());
    EXPECT_EQ(View()->GetImage()->GetWidth(), 60);

    // The file is written anew; the data manager reports its entry replaced.
    Picture("replaced.png", 90, 70, Qt::blue);
    CDirRefTable replaced;
    // The update carries the entry that was selected before, not the one returned for the
    // rewritten file.
    replaced.Add(entry);
    DirEntriesReplacedUT update(replaced);
    EXPECT_TRUE(pane->Update(nullptr, &update));
    EXPECT_EQ(GetTimerPeriod(Ctrl(), CPreviewPaneCtrl::kLoadTimer), 10u);
    ASSERT_NO_FATAL_FAILURE(Load());
    EXPECT_EQ(View()->GetImage()->GetWidth(), 90);
    EXPECT_EQ(View()->GetImage()->GetHeight(), 70);

    // A replacement of another file leaves the preview alone.
    const DirEntryRefCountPtr other = Picture("other.png", 20, 20);
    CDirRefTable unrelated;
    unrelated.Add(other);
    DirEntriesReplacedUT otherUpdate(unrelated);
    // Update returns false when none of the replaced entries is the one shown, and no load is
    // started.
    EXPECT_FALSE(pane->Update(nullptr, &otherUpdate));
    EXPECT_EQ(GetTimerPeriod(Ctrl(), CPreviewPaneCtrl::kLoadTimer), 0u);
}

TEST_F(PreviewPaneTest, ASmallPicturesHistogramComesFromItsThumbnail)
{
    struct HistogramCase {
        const char* name;
        int width, height;
        bool thumbnail;
        CPreviewInfoCtrl::Source source;
    };
    // The limit is 320 and both sides must lie below it: 319 by 319 uses the thumbnail, while 100
    // by 320 is read from the page because of its height alone. Without a thumbnail the page
    // serves a small picture too.
    const HistogramCase cases[] = {
        {"small with a thumbnail", 200, 150, true, CPreviewInfoCtrl::Source::Thumbnail},
        {"small without one", 200, 150, false, CPreviewInfoCtrl::Source::Page},
        {"wide", 400, 100, true, CPreviewInfoCtrl::Source::Page},
        {"tall", 100, 320, true, CPreviewInfoCtrl::Source::Page},
        {"just below in both", 319, 319, true, CPreviewInfoCtrl::Source::Thumbnail},
    };
    ASSERT_TRUE(pane->GetInfoCtrl()) << "the default options show the histogram strip";
    int n = 0;
    for (const HistogramCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file name for each case gives an entry of its own, so a thumbnail stored for an
        // earlier case does not match.
        const DirEntryRefCountPtr entry = Picture("histogram" + std::to_string(n++) + ".png", c.width, c.height);
        if (c.thumbnail)
            pane->thumbnails[entry->GetUniqueID()] = SolidPicture(40, 30);
        // The thumbnail is in the table before the selection, so it can be found whenever the pane
        // asks for it.
        Select(entry);
        EXPECT_FALSE(pane->GetInfoCtrl()->HasData()) << "cleared when the entry changes";
        ASSERT_NO_FATAL_FAILURE(Load());
        ASSERT_TRUE(PumpPreviewUntil([this] { return pane->GetInfoCtrl()->HasData(); }));
        EXPECT_EQ(pane->GetInfoCtrl()->GetSource(), c.source);
        // Having the data does not yet show the strip; that waits for a timer of its own.
        ASSERT_TRUE(FireTimer(pane->GetInfoCtrl()->GetSafeHwnd(), CPreviewInfoCtrl::kShowTimer));
        EXPECT_TRUE(pane->GetInfoCtrl()->GetHistogram()->isVisible());
    }
}

// The histogram strip and the info palette share one menu resource: the strip offers the curves
// it draws, the palette the choice of its bottom line's fields, neither a stray separator.
TEST_F(PreviewPaneTest, TheHistogramAndThePaletteEachOfferTheirOwnMenuCommands)
{
    const auto commandsOf = [](QMenu* menu) {
        std::vector<int> commands;
        for (QAction* action : menu->actions())
            commands.push_back(action->isSeparator() ? 0 : orquil::ui::GetActionCommand(action));
        return commands;
    };
    // Remembered so that the bundle is unloaded at the end only if this test loaded it, leaving it
    // as other tests had it.
    const bool loaded = orquil::lang::IsBundleLoaded();
    if (!loaded)
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LIST_LANGUAGE_BUNDLE));
    ASSERT_TRUE(pane->GetInfoCtrl());
    std::unique_ptr<QMenu> curves = pane->GetInfoCtrl()->CreateCurvesMenu();
    ASSERT_TRUE(curves);
    EXPECT_EQ(commandsOf(curves.get()), (std::vector<int>{21295, 21294, 21293}));
    CInfoPalette palette(nullptr, nullptr);
    std::unique_ptr<QMenu> fields = palette.CreateContextMenu();
    ASSERT_TRUE(fields);
    EXPECT_EQ(commandsOf(fields.get()), (std::vector<int>{21296}));
    if (!loaded)
        orquil::lang::UnloadBundle();
}

TEST_F(PreviewPaneTest, TheViewDrawsThroughTheColourManagerOfItsScreen)
{
    struct ColourCase {
        const char* name;
        bool enabled;
        const char16_t* screen;
        bool managed;
    };
    const ColourCase cases[] = {
        {"managed on the first screen", true, u"DP-1", true},
        {"managed on the second screen", true, u"DP-2", true},
        {"a screen without a manager draws plainly", true, u"HDMI-9", false},
        {"colour management off", false, u"DP-1", false},
    };
    // Kept as a shared pointer, so the test can still change the screen table after handing the
    // provider over.
    auto screens = std::make_shared<TwoScreens>();
    orquil::display::SetDisplayDeviceProvider(screens);
    const DirEntryRefCountPtr entry = Picture("colour.png", 64, 48, Qt::green);
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto group = frame.GetOptions()->GetColorMgtOptions();
            auto guard = group.GetGuard();
            guard.Lock()->SetEnabled(c.enabled ? 1 : 0);
        }
        // The managers are made for the screens attached when the pane is made.
        TestPreviewPane colourPane(&frame);
        ASSERT_TRUE(colourPane.Create(nullptr));
        colourPane.resize(300, 400);
        colourPane.show();
        Pump();
        CPreviewPaneCtrl* ctrl = colourPane.GetPreview();
        ASSERT_TRUE(ctrl->GetColorManager());
        // One manager for each attached screen, and they are made even when colour management is
        // switched off.
        EXPECT_EQ(ctrl->GetColorManager()->GetManagers().size(), 2u);
        EXPECT_EQ(ctrl->GetImageView()->m_colourManager, ctrl->GetColorManager()) << "one manager set, shared";
        // The view's handle exists only after Create, so its screen is set here, before the load
        // and the paint that depend on it. HDMI-9 is not among the listed devices and has no
        // manager.
        screens->screenOf[ctrl->GetImageView()->GetSafeHwnd()] = c.screen;
        FolderChangedUT update(UpdateCode::SelectionChanged, entry);
        colourPane.Update(nullptr, &update);
        ASSERT_TRUE(FireTimer(ctrl->GetSafeHwnd(), CPreviewPaneCtrl::kLoadTimer));
        ASSERT_TRUE(PumpPreviewUntil([ctrl] { return ctrl->IsShownDecoded(); }));
        // repaint() draws at once instead of queueing the paint, so the answer read next belongs
        // to this case's screen.
        ctrl->GetImageView()->repaint();
        EXPECT_EQ(ctrl->GetImageView()->IsColourManaged(), c.managed);
        // A picture without its own profile is taken as the screens' default source.
        EXPECT_TRUE(ctrl->GetSourceProfile().empty());
    }
    // The provider is global, so it is taken out again before other tests run.
    orquil::display::SetDisplayDeviceProvider(nullptr);
}

TEST_F(PreviewPaneTest, TheDisplayOptionsReachTheView)
{
    struct DisplayCase {
        const char* name;
        DWORD useGamma;
        double gamma;
        DWORD animation;
        double viewGamma;
        int animate;
    };
    // With gamma off the view gets 1.0, whatever GammaVal holds: in the second case the option
    // stays at 1.8 and is ignored.
    const DisplayCase cases[] = {
        {"gamma and animation on", 1, 1.8, 1, 1.8, 1},
        {"gamma off shows the file's own values", 0, 1.8, 1, 1.0, 1},
        {"animation off", 1, 2.2, 0, 2.2, 0},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto group = frame.GetOptions()->GetDisplayOptions();
            auto guard = group.GetGuard();
            guard.Lock()->UseGamma = c.useGamma;
            guard.Lock()->GammaVal = c.gamma;
            guard.Lock()->UseImageAnimation = c.animation;
        }
        OptionsUpdatedUT update(0x40);
        // No picture is selected in this test, so the values must reach the view itself and not
        // only a loaded image.
        EXPECT_TRUE(pane->Update(nullptr, &update));
        EXPECT_DOUBLE_EQ(View()->m_gamma, c.viewGamma);
        EXPECT_EQ(View()->m_animate, c.animate);
    }
}

TEST_F(PreviewPaneTest, ADoubleClickOpensTheViewerOrGoesToTheSecondMonitorPane)
{
    ViewerRecordingFrame viewerFrame;
    const DirEntryRefCountPtr entry = Picture("open.png", 50, 40);
    // Sends the notification that the image view would send to its parent. SendMessageW returns
    // only after it is handled, so the header can live on the stack.
    auto doubleClick = [](CPreviewPaneCtrl* ctrl) {
        NMHDR header{ctrl->GetImageView()->GetSafeHwnd(), CPreviewPaneCtrl::kImageViewId,
                     static_cast<UINT>(NM_DBLCLK)};
        SendMessageW(ctrl->GetSafeHwnd(), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    };
    struct OwnerCase {
        const char* name;
        bool secondMonitor;
    };
    for (const OwnerCase c : {OwnerCase{"the frame's own pane opens the viewer", false},
                              OwnerCase{"the second-monitor pane takes it", true}}) {
        SCOPED_TRACE(c.name);
        // The frame serves both cases, so what the first one opened must not count in the second.
        viewerFrame.opened.clear();
        // Made before the owner pane and so destroyed after it; the handle stays valid for as long
        // as the pane may use it.
        DoubleClickTarget target;
        ASSERT_TRUE(target.Create({}, RECT{0, 0, 10, 10}, nullptr, 0));
        SecondMonitorOwnerPane owner(&viewerFrame);
        if (c.secondMonitor)
            owner.target = target.GetSafeHwnd();
        ASSERT_TRUE(owner.Create(nullptr));
        owner.resize(300, 400);
        owner.show();
        Pump();
        CPreviewPaneCtrl* ctrl = owner.GetPreview();
        EXPECT_EQ(ctrl->GetImageView()->GetDlgCtrlID(), CPreviewPaneCtrl::kImageViewId);
        FolderChangedUT update(UpdateCode::SelectionChanged, entry);
        owner.Update(nullptr, &update);
        // The decode is not waited for: a double-click needs only the entry, not its pixels.
        ASSERT_TRUE(FireTimer(ctrl->GetSafeHwnd(), CPreviewPaneCtrl::kLoadTimer));
        doubleClick(ctrl);
        // The double-click is posted to the target window and arrives only when events are
        // processed.
        Pump();
        if (c.secondMonitor) {
            EXPECT_TRUE(viewerFrame.opened.empty());
            EXPECT_EQ(target.doubleClicks, 1);
        } else {
            ASSERT_EQ(viewerFrame.opened.size(), 1u);
            EXPECT_EQ(viewerFrame.opened.front(), entry->GetPath());
            EXPECT_EQ(target.doubleClicks, 0);
        }
    }
}

TEST_F(PreviewPaneTest, AJpegShowsCentredWithItsHistogram)
{
    const std::filesystem::path fixture = FixturesDir() / "outside-decoders" / "testorig.jpg";
    if (FixturesDir().empty() || !std::filesystem::exists(fixture))
        GTEST_SKIP() << "the sample files are not present";
    // The test works on a copy, so the sample file itself stays untouched.
    std::filesystem::copy_file(fixture, m_dir.path() / "testorig.jpg");
    const DirEntryRefCountPtr entry = m_manager.Child(m_folder, u"testorig.jpg");
    Select(entry);
    ASSERT_NO_FATAL_FAILURE(Load());
    Image* image = View()->GetImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(View()->m_decodeOption, 0) << "a JPEG is decoded itself, not its embedded picture";
    // Smaller than the picture part of the 400 by 500 pane: shown at its own size, centred.
    const QRect part = pane->GetPreview()->rect();
    // The sample is 227 by 149 pixels. Integer division drops the remainder: in a part 400 wide
    // the left edge is (400 - 227) / 2 = 86.
    EXPECT_EQ(View()->geometry(), QRect((part.width() - 227) / 2, (part.height() - 149) / 2, 227, 149));
    ASSERT_TRUE(PumpPreviewUntil([this] { return pane->GetInfoCtrl()->HasData(); }));
    // The picture is small enough for a thumbnail, but the table holds none for it, so the page is
    // the source.
    EXPECT_EQ(pane->GetInfoCtrl()->GetSource(), CPreviewInfoCtrl::Source::Page);
    ASSERT_TRUE(FireTimer(pane->GetInfoCtrl()->GetSafeHwnd(), CPreviewInfoCtrl::kShowTimer));
    // Saves a picture of the pane when the environment variable names a file. Nothing is compared
    // with it, and without the variable the test is the same.
    if (const QByteArray shot = qgetenv("ORQUIL_PREVIEW_SCREENSHOT"); !shot.isEmpty()) {
        View()->repaint();
        pane->grab().save(QString::fromUtf8(shot));
    }
}

TEST_F(PreviewPaneTest, AnUndevelopedCameraFileShowsThePictureItCarries)
{
#ifndef ID_DCRAW_PLUGIN_PATH
    GTEST_SKIP() << "the RAW plug-in is not built";
#else
    const std::filesystem::path fixture = FixturesDir() / "camera-metadata" / "Nikon.nef";
    if (FixturesDir().empty() || !std::filesystem::exists(fixture))
        GTEST_SKIP() << "the sample files are not present";
    std::filesystem::copy_file(fixture, m_dir.path() / "Nikon.nef");
    const DirEntryRefCountPtr raw = m_manager.Child(m_folder, u"Nikon.nef");
    ASSERT_TRUE(raw->IsRAW());
    const DirEntryRefCountPtr png = Picture("plain.png", 40, 30);
    struct RawCase {
        const char* name;
        DirEntryRefCountPtr entry;
        int decodeOption;
    };
    // The option is set for each picture anew: a plain file after a camera file decodes itself.
    const RawCase cases[] = {
        {"camera file: its embedded picture may answer", raw, 4},
        {"plain picture after it", png, 0},
        {"camera file again", raw, 4},
    };
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.entry);
        // The timer is fired directly, because Load would also wait for a decode that this sample
        // never finishes, and would fail after 30 seconds.
        ASSERT_TRUE(FireTimer(Ctrl(), CPreviewPaneCtrl::kLoadTimer));
        EXPECT_EQ(View()->m_decodeOption, c.decodeOption);
        ASSERT_TRUE(View()->GetImage());
        // The sample carries no pixels that decode, with or without the option: only its request
        // is looked at.
        if (c.decodeOption == 0) {
            ASSERT_TRUE(PumpPreviewUntil([this] { return Decoded(); }));
        }
    }
#endif
}

TEST_F(PreviewPaneTest, AFileThatDoesNotOpenLeavesThePreviewEmpty)
{
    struct BadCase {
        const char* name;
        std::string bytes;
    };
    // The length 16 is given because the literal contains zero bytes, at which a plain C string
    // would end. It covers the 8-byte PNG signature, a 4-byte length and the name IHDR, so the
    // file stops before the header's data.
    const BadCase cases[] = {
        {"empty.jpg", ""},
        {"text.jpg", "this is not a picture at all"},
        {"cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    };
    const DirEntryRefCountPtr good = Picture("good.png", 30, 20);
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A good picture is loaded first each time, so the empty view afterwards shows that the
        // bad file cleared it and not that nothing had been there.
        Select(good);
        ASSERT_NO_FATAL_FAILURE(Load());
        WriteFile(m_dir.path() / c.name, c.bytes);
        const std::string name = c.name;
        Select(m_manager.Child(m_folder, std::u16string(name.begin(), name.end())));
        // Load would demand an image here, so only the timer is fired.
        ASSERT_TRUE(FireTimer(Ctrl(), CPreviewPaneCtrl::kLoadTimer));
        Pump();
        EXPECT_FALSE(View()->GetImage());
        EXPECT_FALSE(View()->isVisible());
        EXPECT_TRUE(std::filesystem::exists(m_dir.path() / c.name)) << "the file is left as it was";
        // The size is compared with the bytes written, so a file that was emptied or rewritten at
        // another length would be noticed.
        EXPECT_EQ(std::filesystem::file_size(m_dir.path() / c.name), c.bytes.size());
    }
}

TEST_F(PreviewPaneTest, TheHistogramFillsWhileThePictureIsNotShown)
{
    // The stored default (palette and histogram) and the histogram alone: no room for the picture,
    // yet the strip still needs its decode.
    for (const DWORD flags : {DWORD{6}, DWORD{4}}) {
        SCOPED_TRACE(flags);
        {
            auto group = frame.GetOptions()->GetBrowserOptions();
            auto guard = group.GetGuard();
            guard.Lock()->PreviewShowInfoImage = flags;
        }
        OptionsUpdatedUT update(0x4000);
        ASSERT_TRUE(pane->Update(nullptr, &update));
        Pump();
        ASSERT_TRUE(pane->GetInfoCtrl());
        EXPECT_TRUE(pane->GetPreview()->geometry().isEmpty()) << "the picture takes no room";
        // At 400 wide the picture is over the thumbnail limit, and none is stored for it, so the
        // strip can get its data only from the decoded page. The flags in the name make a new file
        // for each round.
        Select(Picture("strip" + std::to_string(flags) + ".png", 400, 300, Qt::green));
        ASSERT_NO_FATAL_FAILURE(Load());
        ASSERT_TRUE(PumpPreviewUntil([this] { return pane->GetInfoCtrl()->HasData(); }));
        ASSERT_TRUE(FireTimer(pane->GetInfoCtrl()->GetSafeHwnd(), CPreviewInfoCtrl::kShowTimer));
        EXPECT_TRUE(pane->GetInfoCtrl()->GetHistogram()->isVisible());
    }
}

TEST_F(PreviewPaneTest, TheOptionsLayThePartsOut)
{
    struct LayoutCase {
        const char* name;
        DWORD flags;
        DWORD position;
        QRect palette, preview, histogram;
    };
    // A 400 by 500 pane.
    const LayoutCase cases[] = {
        {"stacked, all three", 7, 1, {0, 0, 400, 160}, {0, 160, 400, 240}, {0, 400, 400, 100}},
        {"stacked, picture and histogram", 5, 1, {}, {0, 0, 400, 400}, {0, 400, 400, 100}},
        {"side by side, all three", 7, 0, {0, 0, 300, 500}, {300, 0, 0, 500}, {300, 0, 100, 500}},
        {"the palette alone fills the pane", 2, 1, {0, 0, 400, 500}, {}, {}},
        {"the picture alone", 1, 0, {}, {0, 0, 400, 500}, {}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto group = frame.GetOptions()->GetBrowserOptions();
            auto guard = group.GetGuard();
            guard.Lock()->PreviewShowInfoImage = c.flags;
            guard.Lock()->PreviewInfoPosition = c.position;
        }
        OptionsUpdatedUT update(0x4000);
        // The same pane serves all the cases, so the update alone has to add, move and remove the
        // parts.
        EXPECT_TRUE(pane->Update(nullptr, &update));
        Pump();
        // A part shows when it takes room; the picture's control may run without room of its own.
        auto shown = [](QWidget* part) {
            // Gives an empty rectangle for a part that does not exist, is hidden or has no area,
            // so the three count as the same.
            return part && part->isVisible() && !part->geometry().isEmpty() ? part->geometry() : QRect();
        };
        EXPECT_EQ(shown(pane->GetInfoPalette()), c.palette.isEmpty() ? QRect() : c.palette);
        // An expected rectangle without area is turned into a default one first, because QRect
        // compares coordinates: {300, 0, 0, 500} is empty and yet not equal to QRect().
        EXPECT_EQ(shown(pane->GetPreview()), c.preview.isEmpty() ? QRect() : c.preview);
        EXPECT_EQ(shown(pane->GetInfoCtrl()), c.histogram.isEmpty() ? QRect() : c.histogram);
    }
}

} // namespace
} // namespace orquil::test
