// The viewer's peripheral commands: the rules of pixel classes, upright turns, editors, white
// balance and plug-in help on given values; then, over pictures made here, monitor colour
// management, colour depth and greyscale, one-click exposure, the editors started through a
// recording script, the upright turn checked with exiftool and the pixels, and the background.

#include "viewer/Viewer.h"

#include "shell/services/IShellDataManager.h"
#include "shell/services/PhotoEditors.h"
#include "manage/CBrowser.h"
#include "browser/UpdateTypes.h"
#include "core/vocabulary/DevelopSettingsClipboard.h"
#include "manage/CMciWndPlayer.h"
#include "core/CFeatureTable.h"
#include "core/CMultiMonitorColorManager.h"
#include "core/DisplayDevices.h"
#include "core/ProgramKey.h"
#include "core/ThreadLib.h"
#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/CScreenMessageThingee.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/SaveAsRequest.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "imageio/COriginalsController.h"
#include "filemodel/data/DataCallbacks.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "options/COptions.h"
#include "options/ColorMgtOptions.h"
#include "options/FileOperationOptions.h"
#include "options/GeneralOptions.h"
#include "options/ModeOptions.h"
#include "options/ViewerOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/core/utilities3/ColorTestSupport.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VersionedProgram.h"
#include "tests/viewer/MultiPageTiff.h"
#include "tests/viewer/ScopedPreviewEngine.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/bars/COrquilToolBar.h"
#include "imageview/CImageViewWnd.h"
#include "imageview/ImageView.h"
#include "imaging/HistogramSet.h"
#include "manage/IBrowserFrameHost.h"
#include "panes/CHistogramBar.h"
#include "ui/sliders/HistogramDisplay.h"
#include "viewer/options/IOptionsPartner.h"
#include "viewer/periphery/CameraWhiteBalance.h"
#include "viewer/periphery/PeripheryRules.h"
#include "viewer/periphery/ViewerOutput.h"
#include "viewer/periphery/ViewerPeriphery.h"
#include "viewer/periphery/ViewerSharing.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace orquil::test {
namespace periphery_test {

namespace fs = std::filesystem;
namespace pv = orquil::viewer;

// Hands a path to the program's own interfaces, which take UTF-16 text. The bytes of the path are
// read as UTF-8.
std::u16string U16(const fs::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

// Runs the event loop until done() holds, or returns false after 30 seconds. The condition is
// tested before the clock, so one that already holds returns at once without handling a single
// event. done() is called once a round and must be cheap and free of side effects. Tests need this
// because layout, decoding and the end of child processes become visible through events rather
// than on return from the call that started them.
bool PumpPeriphery(const std::function<bool()>& done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 30000)
            return false;
        // The 10 is an upper limit in milliseconds. The call returns sooner when nothing is
        // waiting, so the condition is looked at again without a fixed delay.
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

std::string RunTool(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output;
}

// Single quotes make the shell take spaces, dollar signs and the like literally. The path itself
// must therefore hold no single quote.
std::string Quote(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// Mean difference of the channels over the middle of the view, where the picture is.
double MiddleDifference(const QImage& a, const QImage& b)
{
    // The second image is read at the first one's coordinates, so the two must have the same size.
    // Callers that compare different pictures assert that first.
    double sum = 0;
    int count = 0;
    // The middle half in each direction is compared, a quarter of the area: a view of 640 x 480 is
    // read in columns 160 to 479 and rows 120 to 359. The background round a small picture is
    // largely left out this way, which would otherwise dilute the mean.
    for (int y = a.height() / 4; y < a.height() * 3 / 4; ++y)
        for (int x = a.width() / 4; x < a.width() * 3 / 4; ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            // Three channels are counted for a pixel, so the result is on the 0 to 255 scale of
            // one channel. A pixel off by 6, 0 and 0 adds a mean of 2, not 6.
            count += 3;
        }
    // An image without pixels leaves the count at 0 and gives 0.0 instead of a division by zero.
    // An empty pair therefore passes for equal.
    return count ? sum / count : 0.0;
}

// ---- The rules on given values ----

TEST(ViewerPeripheryRules, PixelClassesOfEveryDepth)
{
    // In the table 64 and 48 bits share mode 48, and 32 and 24 bits share mode 40 even with the
    // grey flag set. At 16 bits and below, except for 15 and 16 bits in colour, which give 37, the
    // mode is the depth plus 64 for grey and plus 128 for colour: 8 gives 72 or 136, 4 gives 68 or
    // 132, 1 gives 65 or 129. Depths 2 and 0 have no class and give 0.
    const struct {
        int bits;
        bool grey;
        int mode;
    } cases[] = {{64, false, 48}, {48, false, 48}, {32, false, 40}, {24, true, 40},  {16, true, 80},
                 {16, false, 37}, {15, false, 37}, {8, true, 72},   {8, false, 136}, {4, true, 68},
                 {4, false, 132}, {1, true, 65},   {1, false, 129}, {2, false, 0},   {0, false, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(pv::ColorModeFromDepth(c.bits, c.grey), c.mode) << c.bits << " " << c.grey;
    // Command 2323 converts to format 48 and depends on feature 18 besides the common one. Command
    // 2314 lies just below the range 2315 to 2323 and has no target, which is answered with 0.
    EXPECT_EQ(pv::ColorDepthTarget(2323), 48);
    EXPECT_EQ(pv::ColorDepthExtraFeature(2323), 18);
    EXPECT_EQ(pv::ColorDepthTarget(2314), 0);
}

// Separates "nothing to do" from "a turn of 0 degrees". Orientations 2, 4 and 7 give 0 and not an
// empty result, because the file still needs work although no plain turn does it. With the decoder
// turning pictures itself, or with force, the angles 180, 90 and 270 become 0 as well. Orientation
// 5 and values outside 2 to 8 give an empty result in every column.
TEST(ViewerPeripheryRules, UprightTurnOfEveryOrientation)
{
    // Rows: orientation; columns: (decoder off, no force), (decoder on), (force). -1 = nothing.
    const std::map<int, std::array<int, 3>> expected = {{0, {-1, -1, -1}}, {1, {-1, -1, -1}},  {2, {0, 0, 0}},
                                                        {3, {180, 0, 0}},  {4, {0, 0, 0}},     {5, {-1, -1, -1}},
                                                        {6, {90, 0, 0}},   {7, {0, 0, 0}},     {8, {270, 0, 0}},
                                                        {9, {-1, -1, -1}}, {-3, {-1, -1, -1}}, {65535, {-1, -1, -1}}};
    // The three results are built in the order of the table's columns, so the index printed on a
    // failure names the column. An empty optional is folded to -1, a value no angle takes.
    for (const auto& [orientation, angles] : expected) {
        const std::optional<int> results[3] = {pv::UprightTurnFor(orientation, false, false),
                                               pv::UprightTurnFor(orientation, true, false),
                                               pv::UprightTurnFor(orientation, false, true)};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(results[i].value_or(-1), angles[static_cast<std::size_t>(i)]) << orientation << " " << i;
    }
}

// The editor is judged by its path first and by its version code only when the path leaves the
// question open. The version argument is a cache that the caller keeps: 0 means not known yet,
// anything else is used without reading the program again.
TEST(ViewerPeripheryRules, MakersEditorByNameOrVersionCode)
{
    // Counts how often the program file would be read, since the answers alone cannot tell a
    // cached version from one read again.
    int reads = 0;
    const auto reader = [&reads](int code) {
        return [&reads, code](const std::u16string&) {
            ++reads;
            return code;
        };
    };
    // Starts at 0, so a read is allowed here, yet none happens: the first path is accepted by its
    // name alone.
    int version = 0;
    EXPECT_TRUE(pv::IsRecentMakerEditor(u"/opt/OrquilPhotoEditor/bin/editor", version, reader(0)));
    EXPECT_EQ(reads, 0);
    version = 0;
    // 302 is just below the limit and 303, further down, just reaches it. The pair pins the
    // comparison as "303 or more".
    EXPECT_FALSE(pv::IsRecentMakerEditor(u"/opt/Canvique/canvique", version, reader(302)));
    EXPECT_EQ(version, 302);
    // Cached: read no more.
    EXPECT_FALSE(pv::IsRecentMakerEditor(u"/opt/Canvique/canvique", version, reader(303)));
    // The reader offered 303 in the second call, which would have turned the answer to true. The
    // answer stayed false and the count stayed at 1, so the cached 302 was used.
    EXPECT_EQ(reads, 1);
    version = 0;
    EXPECT_TRUE(pv::IsRecentMakerEditor(u"/opt/ZELPhotoEditor/run", version, reader(303)));
    EXPECT_EQ(version, 303);
    // A file without a version is read again next time; other programs are never read.
    version = 0;
    EXPECT_FALSE(pv::IsRecentMakerEditor(u"/opt/Canvique/canvique", version, reader(0)));
    EXPECT_EQ(version, 0);
    EXPECT_FALSE(pv::IsRecentMakerEditor(u"/opt/painter/bin/painter", version, reader(900)));
    // The reads add up as one for 302, one for 303 and one for the program without a version. The
    // cached call and the painter add none, although the painter's reader would have answered 900.
    EXPECT_EQ(reads, 3);
}

// Checks the order in which a camera's white balance text is matched: blanks at the ends are cut,
// then the language bundle's names are compared, then fixed English words. The comparison is
// exact, and what matches nothing falls into a class of its own.
TEST(ViewerPeripheryRules, WhiteBalanceClassesFollowTheResourcesThenTheLiterals)
{
    const std::map<UINT, std::u16string> bundle = {{35266, u"Auto"}, {35406, u"Tungsten"}, {35485, u"Unknown"}};
    // An id the bundle lacks gives an empty string. Such an empty name must not match anything, or
    // the first missing resource would swallow texts.
    const auto load = [&bundle](UINT id) {
        const auto found = bundle.find(id);
        return found == bundle.end() ? std::u16string() : found->second;
    };
    // The trailing space is cut before the comparison. The next line does the same for leading
    // spaces and a closing tab.
    EXPECT_EQ(pv::ClassifyWhiteBalanceText(u"Auto ", load), 1);
    EXPECT_EQ(pv::ClassifyWhiteBalanceText(u"  Tungsten\t", load), 14);
    // The bundle has no "Incandescent", so the fixed word decides, and it leads to the same class
    // 14 as the bundle's "Tungsten".
    EXPECT_EQ(pv::ClassifyWhiteBalanceText(u"Incandescent", load), 14);
    EXPECT_EQ(pv::ClassifyWhiteBalanceText(u"Preset1", load), 24);
    // Case counts: "auto" is not "Auto", so it lands in 12, the class of texts that match nothing.
    // The very long text after it ends there too.
    EXPECT_EQ(pv::ClassifyWhiteBalanceText(u"auto", load), 12);
    EXPECT_EQ(pv::ClassifyWhiteBalanceText(std::u16string(100000, u'x'), load), 12);
    // Text of blanks alone is empty after trimming and counts as no white balance, 0, rather than
    // as an unknown one, 12.
    EXPECT_EQ(pv::ClassifyWhiteBalanceText(u"   ", load), 0);
    EXPECT_EQ(pv::ClassifyWhiteBalanceText(u"", load), 0);
    // A bundle naming "Incandescent" earlier in the order wins over the literal.
    const auto early = [](UINT id) { return id == 35370 ? std::u16string(u"Incandescent") : std::u16string(); };
    // The name loaded for id 35370 belongs to class 3 and is met before the fixed word, which
    // would have given 14.
    EXPECT_EQ(pv::ClassifyWhiteBalanceText(u"Incandescent", early), 3);
}

// A menu command encodes the plug-in's position in the unfiltered list, because the command
// handler finds the plug-in again by that position. Leaving a gap for an unusable plug-in keeps
// the numbers after it right.
TEST(ViewerPeripheryRules, PlugInHelpSkipsUnusablePositionsButKeepsTheirNumbers)
{
    const std::vector<pv::PlugInHelpRow> rows = {{true, u"A"}, {true, u"B"}, {false, u"C"}, {true, u"D"}};
    // With 2679 as the first command, rows 0, 1 and 3 become 2679, 2680 and 2682; 2681 belongs to
    // the unusable row and is not given out. The last argument is the last command allowed: the
    // range 2821 to 2850 has room for 30, so 40 usable rows are cut to 30.
    const auto items = pv::PlugInHelpItems(rows, pv::IMAGE_DECODER_HELP_FIRST, 2710);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].first, 2679);
    EXPECT_EQ(items[1].first, 2680);
    EXPECT_EQ(items[2].first, 2682);
    EXPECT_EQ(items[2].second, u"D");
    // Never past the kind's range.
    EXPECT_EQ(pv::PlugInHelpItems(std::vector<pv::PlugInHelpRow>(40, {true, u"x"}), 2821, 2850).size(), 30u);
}

// ---- The frame ----

/// Answers every box with its default and keeps the texts.
class RecordingPrompts : public orquil::window::IPromptService {
public:
    // Both lists grow by one entry per box, so the same index in each describes the same box.
    std::vector<std::u16string> texts;
    std::vector<UINT> types;
    int MessageBox(HWND, std::u16string_view text, std::u16string_view, UINT type) override
    {
        texts.emplace_back(text);
        types.push_back(type);
        return orquil::window::PromptDefaultAnswer(type);
    }
};

/// The data side the frame asks for entries: a real data manager over a new catalogue.
class PeripheryDataSide final : public IShellDataManager {
public:
    // Keeps a plain pointer and owns nothing. The manager must outlive this object, which the
    // fixture sees to by resetting the data side first.
    explicit PeripheryDataSide(CDataManager* manager) : m_manager(manager) {}
    CDataManager* GetDataManager() override { return m_manager; }
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override
    {
        return m_manager->GetDirEntryFromPath(path, {});
    }

private:
    CDataManager* m_manager;
};

/// Records what the Manage frame is told.
class ColourPartner : public IOptionsPartner {
public:
    // Holds the option bits of each call in order. A command that reports twice, or reports other
    // bits, shows up as a different vector.
    std::vector<std::uint32_t> applied, notified;
    // Counts the calls to take the colour options again. The remaining overrides do nothing, so a
    // viewer under test has no Manage window to act on.
    int colourUpdates = 0;
    bool StopBrowseJob() override { return false; }
    void UpdateColorState() override { ++colourUpdates; }
    void PrepareColumnChange() override {}
    void ApplyOptionBits(std::uint32_t bits) override { applied.push_back(bits); }
    void UpdateColumns(bool) override {}
    void NotifyOptionsUpdated(std::uint32_t bits) override { notified.push_back(bits); }
    void Browse() override {}
    void ListAgain() override {}
};

// Builds a whole viewer frame over a temporary folder with one picture of 64 x 48, real options
// and a real data manager. Saving, the option partner and the hooks are replaced by recording
// ones, so that no dialog has to be answered by hand.
class ViewerPeripheryTest : public ::testing::Test {
protected:
    // The order matters. The application must exist before a widget is made, the feature table and
    // the hooks are put back to their defaults before the frame reads them, and picture, catalogue
    // and options are ready before MakeViewer uses them.
    void SetUp() override
    {
        EnsureApplication();
        ThreadLib::Initialize();
        CFeatureTable::Instance() = CFeatureTable();
        pv::GetViewerPeripheryHooks() = {};
        fs::create_directories(Folder());
        WriteTestJpeg(Folder() / "colour.jpg", 64, 48, 1);
        m_manager = std::make_unique<CDataManager>(U16(m_dir.path() / "Catalog"), u"ORQVTAG", 0);
        // The creator only returns a fixed number, so no catalogue file is produced by it.
        m_manager->SetCatalogCreator([](const std::u16string&) { return 513; });
        m_manager->InitRootsAndOnline();
        m_data = std::make_unique<PeripheryDataSide>(m_manager.get());
        m_options = std::make_unique<COptions>(kProgramRegistryKey);
        // The options are read from a registry key that can outlive one fixture, so a background
        // chosen by another test is cleared before the frame is made.
        WithGroup(m_options->GetViewerOptions(), [](CViewerOptions& viewer) {
            viewer.ViewerBackgroundStyle = 0;
            viewer.ViewerBackgroundImage.clear();
        });
        MakeViewer();
    }
    // Taken down in the reverse order of use: the viewer holds plain pointers to the options and
    // the data side, and the data side holds one to the manager. The hooks are cleared after the
    // viewer is gone and while the test's folder still exists.
    void TearDown() override
    {
        m_viewer.reset();
        m_options.reset();
        m_data.reset();
        m_manager.reset();
        pv::GetViewerPeripheryHooks() = {};
        CFeatureTable::Instance() = CFeatureTable();
    }
    // Also called from within tests. Hooks that load editors, the display list, the language
    // bundle and some options are taken up when the frame is made, so a test that changes them
    // afterwards has to build a new frame.
    void MakeViewer()
    {
        // The old frame goes before the new one is built, so two frames never share the options,
        // the partner and the second monitor pointer.
        m_viewer.reset();
        m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), m_data.get(), nullptr, nullptr, &m_secondMonitor);
        // Opens pictures directly from their path. The raw pointer passes ownership to the caller,
        // which is why release() is used; a file that cannot be opened or has no width gives null,
        // and its object is deleted here.
        m_viewer->SetImageOpener([](const DirEntryRefCountPtr& entry, int) -> Image* {
            auto image = std::make_unique<Image>(entry->GetPath().c_str(), 0);
            if (!image->CanOpen() || image->GetNativeWidth(-1) <= 0)
                return nullptr;
            return image.release();
        });
        // Takes the place of the Save As dialog. It looks at the undo buffer at the moment of the
        // question, so a test can tell that the conversion was already recorded when saving was
        // offered. The format is -1 when the buffer has no image. The answer is false unless a
        // test changes it, which means a cancelled save.
        m_viewer->SetSaveRunner([this](SaveAsRequest&) {
            ++m_saves;
            const CDIBPtr last = m_viewer->GetUndoBuffer().GetLastUndoImage();
            m_savedFormat = last.IsNull() ? -1 : last->GetPixelFormat();
            return m_saveAnswer;
        });
        m_viewer->SetOptionsPartner(&m_partner);
        ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
        m_viewer->resize(640, 480);
        m_viewer->show();
        // The view gets its size through layout events after show(). Zoom and scroll tests would
        // work with an area of width 0 without this wait.
        ASSERT_TRUE(PumpPeriphery([&] { return m_viewer->GetViewArea().cx > 0; }));
    }
    // Runs a piece of code on an option group while its lock is held and releases the lock on
    // return. When the lock gives no object the code is skipped silently, so expectations written
    // inside it would not run either.
    template <class T, class Use> static void WithGroup(const LockedSharedRef<T>& group, Use&& use)
    {
        auto guard = group.GetGuard();
        if (T* locked = guard.Lock())
            use(*locked);
    }
    fs::path Folder() const { return m_dir.path() / "pictures"; }
    // Replaces the viewer's list with one picture, as a request from outside does. The request
    // keeps only a pointer to the path list, so the list is a local that lives until the call is
    // over.
    BOOL Open(const fs::path& path)
    {
        const std::vector<std::u16string> paths = {U16(path)};
        ViewerOpenRequest request;
        request.paths = &paths;
        request.startIndex = 0;
        request.listMode = ViewerOpenRequest::Replace;
        request.flags = 0;
        return m_viewer->OnOpenRequest(request);
    }
    // Asks the periphery for one command and returns enabled and checked, in this order. A command
    // the periphery does not know is a test failure here, not a disabled command.
    std::pair<bool, bool> State(WORD command)
    {
        bool enabled = false, checked = false;
        EXPECT_TRUE(m_viewer->GetPeriphery()->GetCommandState(command, enabled, checked)) << command;
        return {enabled, checked};
    }
    pv::ViewerPeriphery& Periphery() { return *m_viewer->GetPeriphery(); }
    /// Makes a picture with ImageMagick; false when it is missing.
    bool Convert(const std::string& arguments, const fs::path& out, const std::string& format = {})
    {
        // A format puts the ImageMagick prefix before the file name, as in 'PNG24:/tmp/flat8.png'.
        // The prefix forces the pixel layout that the extension alone would leave to the tool. The
        // quotes go round prefix and path together.
        const std::string target = format.empty() ? Quote(out) : "'" + format + ":" + out.string() + "'";
        // Both the exit status and the file are checked, since the caller opens the picture right
        // after. The tool's error text is thrown away, because a missing tool leads to a skipped
        // test.
        return std::system(("convert " + arguments + " " + target + " 2>/dev/null").c_str()) == 0 && fs::exists(out);
    }

    // Members are destroyed in reverse order, so the decoders and the temporary folder, declared
    // first, outlast the manager, the options and the viewer that use them.
    DecoderPlugIns m_plugIns;
    ScopedTempDir m_dir;
    std::unique_ptr<CDataManager> m_manager;
    std::unique_ptr<PeripheryDataSide> m_data;
    std::unique_ptr<COptions> m_options;
    // Stays null. The viewer takes the address of this pointer, so it has to be a member that
    // lives as long as the viewer.
    CSecondMonitorBar* m_secondMonitor = nullptr;
    std::unique_ptr<Viewer> m_viewer;
    ColourPartner m_partner;
    int m_saves = 0;
    int m_savedFormat = 0;
    bool m_saveAnswer = false;
};

// Follows the switch through each place it must reach: the options, the menu state, the message
// over the picture, the partner standing for the Manage frame and the registry. Then the four
// monitor modes, the window message and the feature that turns it all off.
TEST_F(ViewerPeripheryTest, ColourManagementSwitchesAndTellsTheManageFrame)
{
    ASSERT_TRUE(Open(Folder() / "colour.jpg"));
    // Gives the options a known start. Both flags off is what makes the rule visible that
    // switching on without a monitor profile turns the profile setting on as well.
    WithGroup(m_options->GetColorMgtOptions(), [](CColorMgtOptions& colour) {
        colour.SetEnabled(0);
        colour.SetPreviewEnabled(0);
        colour.SetMonitorMode(0);
    });
    // The message said over the picture's view, with the bundle's text.
    const bool loaded = orquil::lang::IsBundleLoaded();
    // Loads the bundle only if nobody has, and the guard below unloads it only in that case. Other
    // tests that share the process keep the state they had.
    if (!loaded)
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    const auto unload = qScopeGuard([loaded] {
        if (!loaded)
            orquil::lang::UnloadBundle();
    });
    std::vector<std::pair<int, std::string>> messages;
    // Reads the message on show, checks that it lies over the picture's view, and dismisses it.
    // Dismissing matters: the loop over the modes below expects no message at all, and one left
    // over would be taken for a new one.
    const auto heard = [&] {
        CScreenMessageThingee* shown = orquil::edit::CurrentScreenMessage();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->parentWidget(), m_viewer->GetImageViewWnd());
        messages.emplace_back(shown->GetId(), shown->GetText().toStdString());
        orquil::edit::DismissScreenMessage(-1, true, false);
    };
    EXPECT_EQ(State(pv::VIEWER_COLORMANAGEMENT), std::make_pair(true, false));
    m_viewer->RunCommand(pv::VIEWER_COLORMANAGEMENT);
    heard();
    WithGroup(m_options->GetColorMgtOptions(), [](CColorMgtOptions& colour) {
        EXPECT_EQ(colour.IsEnabled(), 1);
        // Switched on without a monitor profile: the profile setting comes on too.
        EXPECT_EQ(colour.IsPreviewEnabled(), 1);
    });
    EXPECT_EQ(State(pv::VIEWER_COLORMANAGEMENT), std::make_pair(true, true));
    // One press tells the partner once to apply and once that it was done, both with the same bit.
    // A second report would make these vectors longer.
    EXPECT_EQ(m_partner.applied, std::vector<std::uint32_t>{0x20000});
    EXPECT_EQ(m_partner.notified, std::vector<std::uint32_t>{0x20000});
    EXPECT_EQ(m_partner.colourUpdates, 1) << "the Manage frame takes the colour options again";
    m_viewer->RunCommand(pv::VIEWER_COLORMANAGEMENT);
    heard();
    WithGroup(m_options->GetColorMgtOptions(), [](CColorMgtOptions& colour) {
        EXPECT_EQ(colour.IsEnabled(), 0);
        EXPECT_EQ(colour.IsPreviewEnabled(), 1);
    });
    EXPECT_EQ(messages, (std::vector<std::pair<int, std::string>>{{22622, "Colour management on"},
                                                                  {22624, "Colour management off"}}));

    const WORD modes[] = {pv::VIEWER_COLORMANAGEMENT_MODE0, pv::VIEWER_COLORMANAGEMENT_MODE1,
                          pv::VIEWER_COLORMANAGEMENT_MODE2, pv::VIEWER_COLORMANAGEMENT_MODE3};
    // Goes from 3 down to 0, so that each step changes the mode, whose start is 0. The inner loop
    // checks that the four items behave as a radio group: exactly the chosen one is ticked.
    for (int mode = 3; mode >= 0; --mode) {
        m_viewer->RunCommand(modes[mode]);
        // A mode is chosen without a word.
        EXPECT_EQ(orquil::edit::CurrentScreenMessage(), nullptr) << mode;
        for (int other = 0; other < 4; ++other)
            EXPECT_EQ(State(modes[other]).second, other == mode) << mode << " " << other;
    }
    // Stored 0-3: a new option set reads the mode back.
    m_viewer->RunCommand(pv::VIEWER_COLORMANAGEMENT_MODE2);
    // A second option object over the same key can know the mode only from the registry, so this
    // proves it was stored and not just kept in memory.
    COptions reread(kProgramRegistryKey);
    WithGroup(reread.GetColorMgtOptions(), [](CColorMgtOptions& colour) { EXPECT_EQ(colour.GetMonitorMode(), 2); });
    // The message from elsewhere applies the settings as the commands do.
    SendMessage(m_viewer->GetSafeHwnd(), pv::WM_VIEWER_COLOR_SETTINGS_CHANGED, 0, 0);
    // The eight reports are two presses of the switch, four modes in the loop, mode 2 chosen once
    // more, and the window message.
    EXPECT_EQ(m_partner.applied.size(), 8u);
    EXPECT_EQ(m_partner.colourUpdates, 8);

    // Without feature 9 all five are disabled and do nothing.
    SetFeatureEnabled(9, FALSE);
    // The command is run although it is disabled, because a shortcut or a toolbar can still send
    // it. RunCommand has to refuse on its own.
    for (const WORD command : {pv::VIEWER_COLORMANAGEMENT, modes[0], modes[1], modes[2], modes[3]}) {
        EXPECT_EQ(State(command), std::make_pair(false, false)) << command;
        m_viewer->RunCommand(command);
    }
    WithGroup(m_options->GetColorMgtOptions(), [](CColorMgtOptions& colour) {
        EXPECT_EQ(colour.IsEnabled(), 0);
        EXPECT_EQ(colour.GetMonitorMode(), 2);
    });
}

// Looks at what the last paint did, not at the option: the view must report drawing through a
// colour manager right after the switch and without one after it is turned off again.
TEST_F(ViewerPeripheryTest, PicturesAreDrawnThroughTheMonitorsColourManagersWhileColourManagementIsOn)
{
    // One display, known before the frame is made.
    auto displays = std::make_shared<CTestDisplays>();
    // One display that is attached and primary. Without a device the viewer would have no manager
    // per display, and the assertion on the managers below would stop the test.
    displays->devices = {{u"DP-1", u"Main", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE}};
    displays->primary = u"DP-1";
    orquil::display::SetDisplayDeviceProvider(displays);
    // Puts the provider back on every way out, including a failed ASSERT, so later tests do not
    // see the invented display.
    struct ProviderReset {
        ~ProviderReset() { orquil::display::SetDisplayDeviceProvider(nullptr); }
    } reset;
    MakeViewer();
    WithGroup(m_options->GetColorMgtOptions(), [](CColorMgtOptions& colour) {
        colour.SetEnabled(0);
        colour.SetMonitorMode(0);
    });
    ASSERT_TRUE(Open(Folder() / "colour.jpg"));
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(m_viewer->GetColorManager(), nullptr);
    ASSERT_FALSE(m_viewer->GetColorManager()->GetManagers().empty()) << "one manager per display";
    // The decode has to be complete first. Otherwise the first grab could show an empty or partial
    // picture and say nothing about colour.
    ASSERT_TRUE(PumpPeriphery([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    // grab() paints the widget at once, so the answer on the next line belongs to this paint. The
    // same pair of calls follows each press.
    view->grab();
    EXPECT_FALSE(view->IsColourManaged());

    // Switched on by the viewer's own command: the next paint goes through the monitor's manager.
    m_viewer->RunCommand(pv::VIEWER_COLORMANAGEMENT);
    ASSERT_TRUE(m_viewer->IsMonitorColorManagementActive());
    view->grab();
    EXPECT_TRUE(view->IsColourManaged());
    m_viewer->RunCommand(pv::VIEWER_COLORMANAGEMENT);
    EXPECT_FALSE(m_viewer->IsMonitorColorManagementActive());
    view->grab();
    EXPECT_FALSE(view->IsColourManaged());
}

// The message must lie over the widget the user is looking at. In a session that is the edit view,
// since the picture's own view is not the one being worked in.
TEST_F(ViewerPeripheryTest, InAnEditSessionTheColourSwitchSpeaksOverTheEditView)
{
    // Starts with colour management on, so the press switches it off and message 22624 is the one
    // expected.
    WithGroup(m_options->GetColorMgtOptions(), [](CColorMgtOptions& colour) { colour.SetEnabled(1); });
    ASSERT_TRUE(Open(Folder() / "colour.jpg"));
    // The session is started from the decoded picture, so StartEditMode is called only when the
    // decode is complete.
    ASSERT_TRUE(
        PumpPeriphery([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    ASSERT_TRUE(m_viewer->StartEditMode());
    ASSERT_NE(m_viewer->GetEditManager(), nullptr);
    QWidget* editView = m_viewer->GetEditManager()->GetEditView();
    ASSERT_NE(editView, nullptr);
    m_viewer->RunCommand(pv::VIEWER_COLORMANAGEMENT);
    CScreenMessageThingee* shown = orquil::edit::CurrentScreenMessage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetId(), 22624);
    EXPECT_EQ(shown->parentWidget(), editView);
    m_viewer->ExitEditMode(0);
}

// Compares screen shots with colour management off and on. The same pixels are stored once without
// a profile and once tagged with the screen's own profile. Any difference between the shots
// therefore comes from the choice of the source profile.
TEST_F(ViewerPeripheryTest, APictureWithItsOwnProfileIsShownThroughItNotThroughTheInputProfile)
{
    // One wide-gamut screen whose profile is Adobe RGB; pictures without a profile are sRGB.
    const fs::path profiles = m_dir.path() / "profiles";
    fs::create_directories(profiles);
    const fs::path sRGB = profiles / "sRGB Color Space Profile.icm", adobe = profiles / "AdobeRGB1998.icc";
    ASSERT_TRUE(WriteSRGBProfile(sRGB));
    ASSERT_TRUE(WriteRgbProfile(adobe, kAdobeRGB));
    orquil::color::SetColorProfileFolders(orquil::color::ColorProfileFolders{{profiles}, {}});
    auto monitors = std::make_shared<CTestMonitorProfiles>();
    // The screen's profile and the profile in the tagged picture are the same file, so a correct
    // conversion between them leaves the values as they are.
    monitors->profiles[u"DP-1"] = U16(adobe);
    orquil::color::SetMonitorProfileProvider(monitors);
    auto displays = std::make_shared<CTestDisplays>();
    displays->devices = {{u"DP-1", u"Main", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE}};
    displays->primary = u"DP-1";
    orquil::display::SetDisplayDeviceProvider(displays);
    // Undoes three global settings: displays, monitor profiles and profile folders. It runs before
    // the temporary folder with the profiles is deleted, since that belongs to the fixture.
    struct ProviderReset {
        ~ProviderReset()
        {
            orquil::display::SetDisplayDeviceProvider(nullptr);
            orquil::color::SetMonitorProfileProvider(nullptr);
            orquil::color::SetColorProfileFolders(std::nullopt);
        }
    } reset;
    // The same pixels as colour.jpg, tagged Adobe RGB.
    std::ifstream in(adobe, std::ios::binary);
    // The whole profile is read as raw bytes, zeros included, to be embedded in the JPEG. Binary
    // mode on the stream keeps them unchanged.
    const std::string adobeBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WriteTestJpeg(Folder() / "tagged.jpg", 64, 48, 1, adobeBytes));
    // Made again, because the frame built in SetUp knew neither the display nor its profile.
    MakeViewer();
    auto colour = [&](int enabled) {
        WithGroup(m_options->GetColorMgtOptions(), [&](CColorMgtOptions& options) {
            options.SetEnabled(enabled);
            options.SetInputProfile(CString(U16(sRGB)));
        });
    };
    // Sets the option, opens the picture anew, waits for the decode and takes a shot of the view.
    // Opening after the change makes sure the source profile is chosen with the new option. The
    // check on IsColourManaged keeps a shot from being compared that was not drawn the way its
    // name says.
    auto shown = [&](const char* name, int enabled) {
        colour(enabled);
        EXPECT_TRUE(Open(Folder() / name));
        EXPECT_TRUE(PumpPeriphery(
            [&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
        ImageView* view = m_viewer->GetImageViewWnd()->GetView();
        // Brings the shots to one pixel format, so that a difference in the format of the grab
        // does not matter.
        QImage picture = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(view->IsColourManaged(), enabled != 0) << name;
        return picture;
    };
    const auto difference = MiddleDifference;
    // The baseline: the stored values go to the screen without any conversion.
    const QImage raw = shown("colour.jpg", 0);
    const QImage untagged = shown("colour.jpg", 1);
    const QImage tagged = shown("tagged.jpg", 1);
    // MiddleDifference needs equal sizes, so these are fatal checks and come before the
    // comparisons.
    ASSERT_EQ(raw.size(), tagged.size());
    ASSERT_EQ(raw.size(), untagged.size());
    // An sRGB picture changes on the wide screen; an Adobe RGB one is shown as its values are.
    EXPECT_GT(difference(untagged, raw), 4.0);
    // A conversion from Adobe RGB to Adobe RGB should change nothing; up to 1.0 on the 0 to 255
    // scale is left for rounding. The untagged picture, converted from sRGB, must differ by more
    // than 4.0.
    EXPECT_LT(difference(tagged, raw), 1.0);
    // Back to a picture without a profile: the input profile again, not the last picture's.
    EXPECT_LT(difference(shown("colour.jpg", 1), untagged), 1.0);
}

// Holding the button shows the kept original in the same view, and each of the two pictures needs
// its own source profile. The two files hold the same pixels, so a profile carried over from one
// to the other is visible as a colour difference.
TEST_F(ViewerPeripheryTest, TheOriginalIsDrawnThroughItsOwnProfileAndThePictureThroughItsOnRelease)
{
    // An untagged picture (sRGB by the input profile) whose kept copy holds the same pixels
    // tagged Adobe RGB, on a screen whose profile is Adobe RGB.
    const fs::path profiles = m_dir.path() / "profiles";
    fs::create_directories(profiles);
    WideGamutScreen screen(profiles);
    ASSERT_TRUE(screen.Screen());
    std::ifstream in(screen.wide, std::ios::binary);
    const std::string adobeBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const fs::path picture = Folder() / "colour.jpg";
    // The place of the kept copy comes from the program's own rule, so the viewer finds the file
    // where it would have put it itself. Its folder does not exist yet and is made on the next
    // line.
    const fs::path original = fs::path(orquil::text::Utf16ToUtf8(GetOriginalsPath(U16(picture))));
    fs::create_directories(original.parent_path());
    ASSERT_TRUE(WriteTestJpeg(original, 64, 48, 1, adobeBytes));
    MakeViewer();
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();
    // Waits for the show-original button besides the decode. The button appears once the kept copy
    // has been found, and the press further down depends on it.
    auto shown = [&](int enabled) {
        WithGroup(m_options->GetColorMgtOptions(), [&](CColorMgtOptions& options) {
            options.SetEnabled(enabled);
            options.SetInputProfile(CString(U16(screen.sRGB)));
        });
        EXPECT_TRUE(Open(picture));
        EXPECT_TRUE(PumpPeriphery([&] {
            return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete() &&
                   m_viewer->GetShowOriginalButton()->isVisible();
        }));
        return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage asStored = shown(0);
    const QImage picturesOwn = shown(1);
    // A precondition of the test, hence fatal: without a visible conversion of the picture the
    // later comparisons could pass with any profile.
    ASSERT_GT(MiddleDifference(picturesOwn, asStored), 4.0) << "the sRGB picture is converted for the screen";

    // 1 stands for the pressed button and 0, further down, for its release. Showing the original
    // may take a while and is waited for; the return to the picture must be complete when the call
    // returns, and is checked without waiting.
    m_viewer->OnShowOriginal(1);
    ASSERT_TRUE(PumpPeriphery([&] { return m_viewer->IsShowingOriginal(); }));
    const QImage originalShown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(originalShown.size(), asStored.size());
    EXPECT_LT(MiddleDifference(originalShown, asStored), 1.0) << "the Adobe RGB original is shown as its values are";

    m_viewer->OnShowOriginal(0);
    ASSERT_FALSE(m_viewer->IsShowingOriginal());
    const QImage back = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_LT(MiddleDifference(back, picturesOwn), 1.0) << "the picture through its own profile again";
}

// Commands that change the colour depth tick the picture's present depth. Making grey is an edit
// that can be undone and is not offered for saving, in contrast to the conversions tested further
// down.
TEST_F(ViewerPeripheryTest, ColourDepthTicksConvertsAndSavesAtOnce)
{
    const fs::path palette = Folder() / "palette.png";
    const fs::path grey16 = Folder() / "grey16.png";
    // Two small pictures of known depth, a two-colour one and a 16-bit grey one. Without
    // ImageMagick the whole test is skipped, including the part that would not need it.
    if (!Convert("-size 32x24 pattern:checkerboard -colors 2 -type Palette -depth 1", palette) ||
        !Convert("-size 32x24 gradient: -colorspace Gray -depth 16", grey16))
        GTEST_SKIP() << "ImageMagick is missing";

    // A 1-bit image ticks 2 greys only.
    ASSERT_TRUE(Open(palette));
    // Both values are one-bit classes, 65 for grey and 129 for colour. Which one applies depends
    // on how the tool wrote the palette, so either is accepted.
    EXPECT_EQ(Periphery().GetCurrentColorMode() == 65 || Periphery().GetCurrentColorMode() == 129, true);
    EXPECT_EQ(State(pv::VIEWER_COLOR_2GRAYS), std::make_pair(true, true));
    EXPECT_EQ(State(2317), std::make_pair(true, false));

    // Make grey on 16-bit grey does nothing.
    ASSERT_TRUE(Open(grey16));
    EXPECT_EQ(Periphery().GetCurrentColorMode(), 80);
    m_viewer->RunCommand(pv::VIEWER_MAKE_GREY);
    // Mode 80 is grey already, so no step is recorded. A recorded step would offer the user an
    // undo that changes nothing.
    EXPECT_EQ(m_viewer->GetUndoBuffer().GetPosition(), 0);

    // On 24-bit colour it desaturates and asks nothing.
    ASSERT_TRUE(Open(Folder() / "colour.jpg"));
    EXPECT_EQ(Periphery().GetCurrentColorMode(), 40);
    m_viewer->RunCommand(pv::VIEWER_MAKE_GREY);
    EXPECT_EQ(m_saves, 0);
    EXPECT_EQ(m_viewer->GetUndoBuffer().GetPosition(), 1);
    const CDIBPtr shown = m_viewer->GetShownDIB();
    ASSERT_FALSE(shown.IsNull());
    const BYTE* pixel = shown->GetScanLine(10) + 3 * 20;
    EXPECT_EQ(pixel[0], pixel[1]);
    EXPECT_EQ(pixel[1], pixel[2]);
    EXPECT_TRUE(m_viewer->IsModifiedInView());
}

// The pane must count the picture as edited, not the file. The counts are compared after
// greyscale, after undo and after redo.
TEST_F(ViewerPeripheryTest, TheHistogramPaneCountsTheEditedPictureAndFollowsItsUndo)
{
    ASSERT_TRUE(Open(Folder() / "colour.jpg"));
    m_viewer->RunCommand(VIEWER_VIEW_HISTOGRAM);
    CHistogramBar* bar = m_viewer->GetHistogramBar();
    ASSERT_TRUE(bar && bar->isVisible());
    // The first count is finished some time after the pane opens, so it is waited for. After the
    // edits below the checks come at once, because the counts must then be up to date when the
    // command returns.
    ASSERT_TRUE(PumpPeriphery([&] { return bar->GetDisplay() && bar->GetDisplay()->GetHistogramSet()->HasData(); }));
    // A grey pixel falls into the same of the 256 steps in each channel, so a grey picture has
    // three identical tables. The colour picture is asserted to fail this test first, or the later
    // successes would prove nothing.
    const auto sameChannels = [bar] {
        const HistogramSet& set = *bar->GetDisplay()->GetHistogramSet();
        return std::equal(set.GetRedCounts(), set.GetRedCounts() + 256, set.GetGreenCounts()) &&
               std::equal(set.GetGreenCounts(), set.GetGreenCounts() + 256, set.GetBlueCounts());
    };
    ASSERT_FALSE(sameChannels()) << "the test picture has colour";
    // A copy and not a reference, since the pane's own set is overwritten by the edits.
    const HistogramSet before = *bar->GetDisplay()->GetHistogramSet();

    // Greyscale is an edit of the shown picture: the pane counts the grey pixels.
    m_viewer->RunCommand(pv::VIEWER_MAKE_GREY);
    ASSERT_EQ(m_viewer->GetUndoBuffer().GetPosition(), 1);
    EXPECT_TRUE(sameChannels());
    // Taken back, the pane counts the file's picture again.
    m_viewer->RunCommand(VIEWER_EDIT_UNDO);
    ASSERT_EQ(m_viewer->GetUndoBuffer().GetPosition(), 0);
    EXPECT_TRUE(*bar->GetDisplay()->GetHistogramSet() == before);
    // Repeated, it is grey again.
    m_viewer->RunCommand(VIEWER_EDIT_REDO);
    EXPECT_TRUE(sameChannels());
}

TEST_F(ViewerPeripheryTest, ConversionsToTheSameFormatDoNothingAndSixtyFourBitsGiveFormat48)
{
    ASSERT_TRUE(Open(Folder() / "colour.jpg"));
    // True colour on a 24-bit picture: nothing to convert, nothing saved.
    EXPECT_EQ(State(2321), std::make_pair(true, true));
    // Command 2321 is ticked, so it asks for the depth the picture already has. It must end before
    // the save question, because the user would otherwise be asked to save an unchanged picture.
    m_viewer->RunCommand(2321);
    EXPECT_EQ(m_saves, 0);
    EXPECT_EQ(m_viewer->GetUndoBuffer().GetPosition(), 0);

    // 64 bits: converted to 16 bits per channel and offered for saving; a cancelled save takes it back.
    m_viewer->RunCommand(pv::VIEWER_COLOR_64_BIT);
    // The save is offered exactly once. The format 48 on the next line was read from the undo
    // buffer during that question, so the conversion comes first and the question second.
    EXPECT_EQ(m_saves, 1);
    EXPECT_EQ(m_savedFormat, 48);
    // The save runner answers false by default, so the step that was recorded for the question has
    // been taken back.
    EXPECT_EQ(m_viewer->GetUndoBuffer().GetPosition(), 0);
    EXPECT_FALSE(m_viewer->IsModifiedInView());

    // Feature 18 off: the command is disabled and does nothing; feature 15 off disables all.
    SetFeatureEnabled(18, FALSE);
    // The state has the tick off as well. The command is then run anyway and the count of saves
    // must stay at 1.
    EXPECT_EQ(State(pv::VIEWER_COLOR_64_BIT), std::make_pair(false, false));
    m_viewer->RunCommand(pv::VIEWER_COLOR_64_BIT);
    EXPECT_EQ(m_saves, 1);
    SetFeatureEnabled(15, FALSE);
    // Feature 15 covers the whole range of depth commands, 2315 to 2323, while feature 18
    // concerned the 64-bit one.
    for (WORD command = 2315; command <= 2323; ++command)
        EXPECT_FALSE(State(command).first) << command;
    // In Edit mode none of them either.
    SetFeatureEnabled(15, TRUE);
    // Sets the flag alone and starts no real session. That is enough for the state rules and keeps
    // the test independent of the editor; it is put back before the frame is taken down.
    m_viewer->m_inEditMode = 1;
    EXPECT_FALSE(State(2319).first);
    m_viewer->m_inEditMode = 0;
}

// Taking a conversion back loads the file again, which could reset the view to its automatic zoom.
// The test pins that zoom, scroll position, zoom mode and the mark for a zoom chosen by hand all
// survive.
TEST_F(ViewerPeripheryTest, AConversionWhoseSaveIsCancelledShowsTheFileAgainAtTheZoomAndPlaceTheUserHad)
{
    ASSERT_TRUE(Open(Folder() / "colour.jpg"));
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();
    ASSERT_NE(view, nullptr);
    // Zoomed in by hand and moved off the centre.
    m_viewer->OnToolbarZoom(1600);
    ASSERT_TRUE(view->IsScrollable());
    // A quarter across and a third down: neither is the centre, and the two differ, so a view that
    // is centred again or mixes up the axes is caught.
    view->SetScrollPosition(view->GetMaxScroll().x / 4, view->GetMaxScroll().y / 3);
    const double zoom = view->GetZoom();
    const POINT scroll = view->GetScrollPosition();
    const int mode = m_viewer->GetZoomMode();

    m_viewer->RunCommand(2319); // 256 colours
    ASSERT_EQ(m_saves, 1);
    EXPECT_EQ(m_viewer->GetUndoBuffer().GetPosition(), 0) << "the cancelled save took the change back";
    EXPECT_DOUBLE_EQ(view->GetZoom(), zoom);
    EXPECT_EQ(view->GetScrollPosition().x, scroll.x);
    EXPECT_EQ(view->GetScrollPosition().y, scroll.y);
    EXPECT_EQ(m_viewer->GetZoomMode(), mode);
    // The mark that the user chose the zoom must survive too, not just its value; otherwise a
    // later picture or resize could be treated as if the zoom were automatic.
    EXPECT_EQ(m_viewer->GetZoomChosen(), 1);
}

// The level has two values, 0 and 1, and the test runs from both. That way a press that always
// sets the same value fails in one of the two rounds.
TEST_F(ViewerPeripheryTest, TheSmoothingSwitchStartsFromTheStoredLevelAndEachPressTurnsIt)
{
    // Starts from 99, a level that is never stored, so a group that could not be locked shows up
    // as a wrong number instead of passing for 0.
    const auto stored = [&] {
        DWORD level = 99;
        WithGroup(m_options->GetDisplayOptions(),
                  [&](CDisplayOptions& display) { level = display.ViewingResampleLevel; });
        return level;
    };
    for (const DWORD start : {0u, 1u}) {
        SCOPED_TRACE(start);
        WithGroup(m_options->GetDisplayOptions(),
                  [&](CDisplayOptions& display) { display.ViewingResampleLevel = start; });
        // The level is put into the view when the frame is made, so the new start value needs a
        // new frame.
        MakeViewer();
        ASSERT_TRUE(Open(Folder() / "colour.jpg"));
        ImageView* view = m_viewer->GetImageViewWnd()->GetView();
        ASSERT_NE(view, nullptr);
        // The view draws as the switch says from the first picture on.
        EXPECT_EQ(view->GetResampleLevel(), static_cast<int>(start));
        EXPECT_EQ(State(pv::VIEWER_CYCLE_RESAMPLE_LEVEL), std::make_pair(true, start == 1));
        m_viewer->RunCommand(pv::VIEWER_CYCLE_RESAMPLE_LEVEL);
        // A press turns 0 into 1 and 1 into 0, and the stored option, the view and the tick must
        // agree on it.
        EXPECT_EQ(stored(), 1 - start);
        EXPECT_EQ(view->GetResampleLevel(), static_cast<int>(1 - start));
        EXPECT_EQ(State(pv::VIEWER_CYCLE_RESAMPLE_LEVEL), std::make_pair(true, start == 0));
        // Nothing in Edit mode.
        m_viewer->m_inEditMode = 1;
        EXPECT_FALSE(State(pv::VIEWER_CYCLE_RESAMPLE_LEVEL).first);
        m_viewer->RunCommand(pv::VIEWER_CYCLE_RESAMPLE_LEVEL);
        // Still the value after the first press: the command run in Edit mode changed nothing.
        EXPECT_EQ(stored(), 1 - start);
        m_viewer->m_inEditMode = 0;
    }
}

// Conversions show a progress dialog, and a cancel there must leave no trace: no undo step, no
// save question, no mark for a change and no dialog left open.
TEST_F(ViewerPeripheryTest, AColourConversionRunsUnderAProgressDialogWhoseCancelKeepsThePicture)
{
    ASSERT_TRUE(Open(Folder() / "colour.jpg"));
    // Cancels the progress dialog as soon as it shows.
    class Canceller : public QObject {
    public:
        int shown = 0;
        // Sees every event of the application, because the dialog is made inside the command and
        // the test has no pointer to it. It returns false so that the event still reaches the
        // dialog.
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                if (auto* dialog = qobject_cast<QProgressDialog*>(watched)) {
                    ++shown;
                    dialog->cancel();
                }
            return false;
        }
    } canceller;
    // The filter is on only while the command runs. The object is local, and other dialogs that
    // may show later must not be cancelled by it.
    qApp->installEventFilter(&canceller);
    m_viewer->RunCommand(pv::VIEWER_COLOR_64_BIT);
    qApp->removeEventFilter(&canceller);
    // Exactly one dialog was shown, which also proves that the cancel really happened and the
    // checks below are not about a command that never started.
    EXPECT_EQ(canceller.shown, 1);
    EXPECT_EQ(m_saves, 0) << "nothing converted, nothing offered for saving";
    EXPECT_EQ(m_viewer->GetUndoBuffer().GetPosition(), 0);
    EXPECT_FALSE(m_viewer->IsModifiedInView());
    EXPECT_EQ(m_viewer->GetProgressDialog(), nullptr);
    // Making grey too; it records nothing when cancelled.
    qApp->installEventFilter(&canceller);
    m_viewer->RunCommand(pv::VIEWER_MAKE_GREY);
    qApp->removeEventFilter(&canceller);
    EXPECT_EQ(canceller.shown, 2);
    EXPECT_EQ(m_viewer->GetUndoBuffer().GetPosition(), 0);
    EXPECT_FALSE(m_viewer->IsModifiedInView());
    EXPECT_EQ(m_viewer->GetProgressDialog(), nullptr);
    // Left alone, the dialog closes when the conversion is done.
    m_viewer->RunCommand(pv::VIEWER_COLOR_64_BIT);
    // The same command as at the start, now without the filter, gets as far as the save question.
    // That shows it was the cancel that stopped it before.
    EXPECT_EQ(m_saves, 1);
    EXPECT_EQ(m_viewer->GetProgressDialog(), nullptr);
}

// The command must stretch a flat picture to nearly the full range at both channel widths, as an
// undo step and without a question about saving.
TEST_F(ViewerPeripheryTest, OneClickExposureStretchesTheLevelsAsAnEdit)
{
    // 8 and 16 bits per channel, each a narrow colour ramp.
    for (const int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        const fs::path flat = Folder() / ("flat" + std::to_string(depth) + ".png");
        // The ramp's channels run from 90 to 160, 60 to 140 and 120 to 200, so no value lies below
        // 60 or above 200. The prefix decides between 8 and 16 bits per channel, which the file
        // name alone would not.
        if (!Convert("-size 64x48 gradient:'rgb(90,60,120)-rgb(160,140,200)'", flat, depth == 8 ? "PNG24" : "PNG48"))
            GTEST_SKIP() << "ImageMagick is missing";
        ASSERT_TRUE(Open(flat));
        // Levels are measured from the pixels, so the page has to be decoded in full before the
        // command is run.
        ASSERT_TRUE(PumpPeriphery([&] { return m_viewer->GetCurrentImage()->IsPageDecoded(-1); }));
        EXPECT_EQ(Periphery().GetCurrentColorMode(), depth == 8 ? 40 : 48);
        EXPECT_TRUE(State(pv::VIEWER_ONE_CLICK_EXPOSURE).first);
        m_viewer->RunCommand(pv::VIEWER_ONE_CLICK_EXPOSURE);
        ASSERT_EQ(m_viewer->GetUndoBuffer().GetPosition(), 1);
        const CDIBPtr shown = m_viewer->GetShownDIB();
        const int bytes = shown->GetBitCount() / 8;
        const int channelBytes = depth == 8 ? 1 : 2;
        // Opposite extremes to begin with, so the first pixel sets both.
        int low = 65535, high = 0;
        for (int y = 0; y < shown->GetHeight(); ++y) {
            const BYTE* row = shown->GetScanLine(y);
            for (int x = 0; x < shown->GetWidth(); ++x) {
                const BYTE* pixel = row + static_cast<std::size_t>(x) * bytes;
                // Reads the first channel of the pixel. A 16-bit value is put together with its
                // low byte first and brought to the 0 to 255 scale by dropping that byte: the
                // bytes 0x34 and 0x12 give 0x1234 and then 0x12, which is 18.
                const int value = channelBytes == 1 ? pixel[0] : (pixel[0] | (pixel[1] << 8)) >> 8;
                low = std::min(low, value);
                high = std::max(high, value);
            }
        }
        // The source had nothing below 60 and nothing above 200, so a value under 10 and one over
        // 245 can come from stretching alone.
        EXPECT_LT(low, 10);
        EXPECT_GT(high, 245);
        EXPECT_EQ(m_saves, 0);
        // Taken back, so the next picture opens without the question on leaving an edit.
        m_viewer->RunCommand(VIEWER_EDIT_UNDOALL);
    }
    // Not in Edit mode, and not on a grey picture.
    m_viewer->m_inEditMode = 1;
    EXPECT_FALSE(State(pv::VIEWER_ONE_CLICK_EXPOSURE).first);
    m_viewer->m_inEditMode = 0;
    // A null image is answered with a null image, so a caller may pass on a picture that was not
    // loaded.
    EXPECT_TRUE(pv::ViewerPeriphery::OneClickExposure(CDIBPtr()).IsNull());
}

// Covers the three kinds of list entries: a program started with the file, an entry that enters
// Edit and one that enters Develop. The rules for the default command and the menu's commands
// differ while a session is open.
TEST_F(ViewerPeripheryTest, EditorsStartWithTheFileAndSessionEntriesEnterTheirMode)
{
    // A script stands for the editor: it writes its arguments, one a line.
    const fs::path script = m_dir.path() / "editor.sh";
    const fs::path record = m_dir.path() / "arguments.txt";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << Quote(record) << ".part && mv " << Quote(record) << ".part "
            << Quote(record) << "\n";
    }
    // The script is started as a program, so it needs the execute permission. The stream that
    // wrote it is closed by the end of the block above, since a file still open for writing cannot
    // be executed.
    fs::permissions(script, fs::perms::owner_all);
    // The viewer opens this link, but the editor must get the file it points to; the recorded
    // argument is compared with the target below.
    const fs::path link = Folder() / "shortcut.lnk";
    fs::create_symlink(Folder() / "colour.jpg", link);

    // The sessions are replaced by counters, so entering one can be observed without building an
    // editor.
    int edits = 0, develops = 0;
    pv::GetViewerPeripheryHooks().enterEditSession = [&](Viewer&) { ++edits; };
    pv::GetViewerPeripheryHooks().enterDevelopMode = [&](Viewer&) { ++develops; };
    ASSERT_TRUE(Open(link));
    pv::ViewerEditorList& list = Periphery().GetEditors();
    // The order fixes the commands: entry 0 has kFirstEditorCommand and entry 3 the command plus
    // 3. The last one names a program that does not exist, to make the start fail.
    list.editors = {{U16(script), u"Script", 0, 0, 0},
                    {u"", u"Edit", 1, 0, 0},
                    {u"", u"Develop", 0, 1, 0},
                    {U16(m_dir.path() / "missing-editor"), u"Missing", 0, 0, 0}};

    // No default editor: 2138 disabled and does nothing.
    list.defaultIndex = -1;
    EXPECT_FALSE(State(pv::VIEWER_OPEN_DEFAULT_EDITOR).first);
    m_viewer->RunCommand(pv::VIEWER_OPEN_DEFAULT_EDITOR);

    list.defaultIndex = 0;
    EXPECT_TRUE(State(pv::VIEWER_OPEN_DEFAULT_EDITOR).first);
    m_viewer->RunCommand(pv::VIEWER_OPEN_DEFAULT_EDITOR);
    // The script writes to a ".part" file and renames it at the end. The record therefore appears
    // complete, and its mere existence is a sufficient sign that it can be read.
    ASSERT_TRUE(PumpPeriphery([&] { return fs::exists(record); }));
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    // One argument: the shortcut's target, as it is.
    EXPECT_EQ(text.str(), (Folder() / "colour.jpg").string() + "\n");

    // A program that cannot start reports it.
    RecordingPrompts prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    m_viewer->RunCommand(pv::kFirstEditorCommand + 3);
    // One box for the failed start, and its text names the editor as the list does, so the user
    // can tell which entry is wrong.
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_NE(prompts.texts[0].find(u"Missing"), std::u16string::npos);

    // In Edit mode the default command is off, but the menu's Develop entry still enters Develop.
    m_viewer->m_inEditMode = 1;
    EXPECT_FALSE(State(pv::VIEWER_OPEN_DEFAULT_EDITOR).first);
    EXPECT_TRUE(State(pv::kFirstEditorCommand + 2).first);
    m_viewer->RunCommand(pv::kFirstEditorCommand + 2);
    EXPECT_EQ(develops, 1);
    // The menu's Edit entry is nothing new in Edit mode; from Develop it goes on in Edit.
    m_viewer->RunCommand(pv::kFirstEditorCommand + 1);
    EXPECT_EQ(edits, 0);
    // Both flags are set now, as Develop was entered while Edit stayed set. The Edit entry, which
    // did nothing a moment ago, is available again and counts one entry.
    m_viewer->m_inDevelopMode = 1;
    EXPECT_TRUE(State(pv::kFirstEditorCommand + 1).first);
    m_viewer->RunCommand(pv::kFirstEditorCommand + 1);
    EXPECT_EQ(edits, 1);
    m_viewer->m_inDevelopMode = 0;
    m_viewer->m_inEditMode = 0;
    edits = 0;
    list.defaultIndex = 1;
    // With the flags cleared the default command runs entry 1, which has no program: it enters the
    // session instead of starting anything.
    m_viewer->RunCommand(pv::VIEWER_OPEN_DEFAULT_EDITOR);
    EXPECT_EQ(edits, 1);
}

// The version is read from the program file when the command states are updated, and cached in the
// list. The test rewrites the files afterwards to tell a cached version from one read again.
TEST_F(ViewerPeripheryTest, AMakersEditorProgramIsJudgedByTheVersionItsFileCarries)
{
    ASSERT_TRUE(Open(Folder() / "colour.jpg"));
    const fs::path old = m_dir.path() / "Canvique-old" / "canvique";
    const fs::path recent = m_dir.path() / "Canvique" / "canvique";
    const fs::path plain = m_dir.path() / "ZELPhotoEditor" / "run";
    fs::create_directories(old.parent_path());
    fs::create_directories(recent.parent_path());
    fs::create_directories(plain.parent_path());
    // The three parts become one number by their digits: 3, 0, 2 is 302 and 4, 1, 0 is 410. The
    // first two programs lie on either side of the limit 303; the third has a maker's name in its
    // path but no version inside.
    WriteFile(old, ProgramWithVersion(3, 0, 2));
    WriteFile(recent, ProgramWithVersion(3, 0, 3));
    WriteFile(plain, "#!/bin/sh\n");
    pv::ViewerEditorList& list = Periphery().GetEditors();
    list.editors = {{U16(old), u"Old", 0, 0, 0}, {U16(recent), u"Recent", 0, 0, 0}, {U16(plain), u"Plain", 0, 0, 0}};
    list.defaultIndex = 0;
    // Asking for the state is what triggers the reading, so this loop fills the versions checked
    // below. All three entries are enabled outside a session, whatever their version.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(State(static_cast<WORD>(pv::kFirstEditorCommand + i)).first) << i;
    // The versions are read from the program files themselves and kept.
    EXPECT_EQ(list.editors[0].version, 302);
    EXPECT_EQ(list.editors[1].version, 303);
    EXPECT_TRUE(pv::IsRecentMakerEditorCode(list.editors[1].version));
    // A file without a version is read again at the next update.
    EXPECT_EQ(list.editors[2].version, 0);
    // Version 0 was not kept as an answer, so the program that was replaced here is read again at
    // the next update. A program installed or repaired while the viewer is open is recognised this
    // way.
    WriteFile(plain, ProgramWithVersion(4, 1, 0));
    State(static_cast<WORD>(pv::kFirstEditorCommand + 2));
    EXPECT_EQ(list.editors[2].version, 410);
    WriteFile(recent, ProgramWithVersion(1, 0, 0));
    State(static_cast<WORD>(pv::kFirstEditorCommand + 1));
    EXPECT_EQ(list.editors[1].version, 303) << "kept once read";
}

// Tells an editor that crashed from one that ended in an ordinary way. An exit code other than 0
// and a TERM signal are not reported; SEGV and ABRT are. The viewer itself must go on showing its
// picture in each case.
TEST_F(ViewerPeripheryTest, AnEditorThatCrashesIsReportedAndOneThatEndsOrIsStoppedIsNot)
{
    ASSERT_TRUE(Open(Folder() / "colour.jpg"));
    // The body is a shell script that ends itself: $$ is the shell's own process number, so the
    // signal hits the very process the viewer started.
    struct Case {
        const char* name;
        const char* body;
        bool reported;
    };
    const Case cases[] = {
        {"crashes", "kill -SEGV $$\n", true},
        {"aborts", "kill -ABRT $$\n", true},
        {"ends", "exit 0\n", false},
        {"fails", "exit 3\n", false},
        {"is stopped", "kill -TERM $$\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path script = m_dir.path() / (std::string("editor-") + c.name + ".sh");
        {
            // The block closes the stream before the script is started, as a file open for writing
            // cannot be executed.
            std::ofstream out(script);
            out << "#!/bin/sh\n" << c.body;
        }
        fs::permissions(script, fs::perms::owner_all);
        pv::ViewerEditorList& list = Periphery().GetEditors();
        list.editors = {{U16(script), u"Painter", 0, 0, 0}};
        list.defaultIndex = 0;
        RecordingPrompts prompts;
        orquil::window::CScopedPromptService scope(&prompts);
        m_viewer->RunCommand(pv::VIEWER_OPEN_DEFAULT_EDITOR);
        // The process is counted from the moment the command returns. Its end is noticed in the
        // event loop, which is why the next line pumps until the count is 0.
        ASSERT_EQ(Periphery().GetRunningEditorCount(), 1u);
        ASSERT_TRUE(PumpPeriphery([&] { return Periphery().GetRunningEditorCount() == 0; }));
        // Checked after the count fell to 0. For the three quiet cases this shows that the end was
        // noticed and still gave no box.
        ASSERT_EQ(prompts.texts.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_NE(prompts.texts[0].find(u"Painter"), std::u16string::npos);
        }
        // The picture is still shown.
        EXPECT_NE(m_viewer->GetCurrentImage(), nullptr);
    }
}

// The viewer keeps a copy of the editor list, taken when its frame is made. Opening from the
// Manage window has to refresh that copy and the buttons built from it.
TEST_F(ViewerPeripheryTest, EditorsConfiguredInTheManageWindowAreOfferedWhenItOpensTheViewer)
{
    pv::GetViewerPeripheryHooks().loadEditors = [](pv::ViewerEditorList& list) {
        list.editors = {{u"", u"Edit", 1, 0, 0}};
        list.defaultIndex = 0;
    };
    MakeViewer();
    ASSERT_TRUE(Open(Folder() / "colour.jpg"));
    // Two actions for one editor: the first is the separator in front of them.
    ASSERT_EQ(Periphery().GetEditorButtons().size(), 2u);
    // The Manage window's list gains an editor; it opens the viewer on its pictures.
    pv::GetViewerPeripheryHooks().loadEditors = [](pv::ViewerEditorList& list) {
        list.editors = {{u"", u"Edit", 1, 0, 0}, {u"", u"Develop", 1, 0, 0}};
        list.defaultIndex = 0;
    };
    CDirRefTable entries;
    // Opens the entry that is already shown, so the one thing that changes between the two checks
    // is the list of editors.
    entries.Add(m_viewer->GetCurrentEntry());
    ASSERT_TRUE(m_viewer->OpenEntries(entries, 0, 0, 0, 0));
    // The hook is removed after the opening, and the list must stay as it was loaded by then.
    pv::GetViewerPeripheryHooks().loadEditors = {};
    const std::vector<QAction*>& buttons = Periphery().GetEditorButtons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[2]->text(), QStringLiteral("Develop"));
    EXPECT_EQ(Periphery().GetEditors().editors.size(), 2u);
}

// The buttons are made from the list, take their state from the picture shown and are rebuilt
// after the list was configured. The last part goes through the storage shared with the Manage
// frame, so the stored list is saved first and put back at the end.
TEST_F(ViewerPeripheryTest, TheBottomBarHasAButtonPerEditorThatFollowsThePicture)
{
    // The list leaves out programs that are not there: a file of the test stands for each.
    const fs::path program = m_dir.path() / "painter";
    {
        std::ofstream out(program);
        out << "#!/bin/sh\n";
    }
    fs::permissions(program, fs::perms::owner_all);
    int edits = 0;
    pv::GetViewerPeripheryHooks().enterEditSession = [&](Viewer&) { ++edits; };
    pv::GetViewerPeripheryHooks().loadEditors = [&](pv::ViewerEditorList& list) {
        list.editors = {{U16(program), u"Painter", 0, 0, 0}, {u"", u"Edit", 1, 0, 0}};
        list.defaultIndex = 0;
    };
    MakeViewer();
    const std::vector<QAction*>& buttons = Periphery().GetEditorButtons();
    // A separator, then the editors in the list's order.
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_TRUE(buttons[0]->isSeparator());
    EXPECT_EQ(buttons[1]->toolTip(), QStringLiteral("Painter"));
    EXPECT_EQ(buttons[2]->text(), QStringLiteral("Edit"));
    // Nothing shown yet: off. The pointer on the bar brings them up to date.
    EXPECT_FALSE(buttons[2]->isEnabled());
    ASSERT_TRUE(Open(Folder() / "colour.jpg"));
    // Buttons are not updated by the opening alone here; the event stands for the pointer entering
    // the bar, which is the moment their states are computed. It is sent directly to the bar that
    // owns the actions.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(buttons[2]->parent(), &enter);
    EXPECT_TRUE(buttons[2]->isEnabled());
    buttons[2]->trigger();
    EXPECT_EQ(edits, 1);

    // Configure Editors runs the Manage frame's list dialog and the buttons follow the new list.
    CPhotoEditorList stored;
    // The stored list lives under the Manage frame's key. What is there now is copied, because the
    // configuration below overwrites it.
    stored.keyPath = CBrowser::EditorsKeyPath();
    LoadPhotoEditors(stored);
    // Built-in entries are left out of the copy, so just the user's own programs are written back
    // at the end.
    std::vector<CBrowser::ExternalEditor> kept;
    for (const PhotoEditor& editor : stored.editors)
        if (!editor.builtIn)
            kept.push_back({editor.programPath, editor.name, editor.multipleFiles, 0, false});
    // Without the hook the viewer reads its editors from the stored list, which is the path this
    // part is about.
    pv::GetViewerPeripheryHooks().loadEditors = {};
    // The dialog is supplied by a runner. As long as none is set the command is disabled, and it
    // becomes available as soon as one is.
    EXPECT_FALSE(State(pv::CONFIGURE_EDITORS).first);
    int runs = 0;
    // Plays the user: it replaces the whole list by one editor and returns true for OK. Painter is
    // gone from the list by that, which the check on the names relies on.
    CBrowser::SetEditorListRunner([&](QWidget*, std::vector<CBrowser::ExternalEditor>& editors, int& defaultIndex) {
        ++runs;
        editors = {{U16(program), u"Retoucher", false, 0, false}};
        defaultIndex = 0;
        return true;
    });
    EXPECT_TRUE(State(pv::CONFIGURE_EDITORS).first);
    m_viewer->RunCommand(pv::CONFIGURE_EDITORS);
    EXPECT_EQ(runs, 1);
    QStringList names;
    for (QAction* button : Periphery().GetEditorButtons())
        if (!button->isSeparator())
            names << button->toolTip();
    // The list is the one the Manage frame keeps: the viewer reads it back from there.
    EXPECT_TRUE(names.contains(QStringLiteral("Retoucher")));
    EXPECT_FALSE(names.contains(QStringLiteral("Painter")));
    EXPECT_TRUE(std::any_of(Periphery().GetEditors().editors.begin(), Periphery().GetEditors().editors.end(),
                            [](const pv::ViewerEditor& editor) { return editor.name == u"Retoucher"; }));
    // Removes the runner, which refers to locals of this test, and restores the stored editors
    // with their default.
    CBrowser::SetEditorListRunner({});
    CBrowser::SaveExternalEditors(kept, stored.defaultIndex);
}

// A missing help is recognised by the code the plug-in returns, and that code depends on the kind:
// -4 for kind 0 and -2 for cameras, kind 4. Other codes give no message.
TEST_F(ViewerPeripheryTest, PlugInHelpShowsTheMissingMessageForTheKindsCode)
{
    pv::GetViewerPeripheryHooks().listPlugIns = [](int kind) {
        if (kind == 0)
            return std::vector<pv::PlugInHelpRow>{{true, u"One"}, {true, u"Two"}};
        if (kind == 4)
            return std::vector<pv::PlugInHelpRow>{{true, u"Camera"}};
        return std::vector<pv::PlugInHelpRow>{};
    };
    std::vector<std::pair<int, int>> calls;
    // Captured by reference, so changing it below changes what the next call answers.
    std::int32_t answer = -4;
    pv::GetViewerPeripheryHooks().showPlugInHelp = [&](int kind, int position, HWND) {
        calls.emplace_back(kind, position);
        return answer;
    };
    RecordingPrompts prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    const auto boxes = [&prompts] { return static_cast<int>(prompts.texts.size()); };
    // 2680 is one above the first command 2679, which makes it position 1 of kind 0.
    m_viewer->RunCommand(2680);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(boxes(), 1);
    // Cameras answer -2 for a missing help; -4 there is some other failure and shows nothing.
    m_viewer->RunCommand(pv::CAMERA_HELP_FIRST);
    EXPECT_EQ(boxes(), 1);
    answer = -2;
    m_viewer->RunCommand(pv::CAMERA_HELP_FIRST);
    EXPECT_EQ(boxes(), 2);
    // A position past the list calls nothing.
    m_viewer->RunCommand(2690);
    // Three calls: one for 2680 and two for the camera. 2690 would be position 11 in a list of two
    // and does not reach the hook.
    EXPECT_EQ(calls.size(), 3u);

    // Only kinds with plug-ins get a submenu.
    QMenu menu;
    Periphery().AddPlugInHelpMenus(menu);
    // Two of the kinds have plug-ins, so there are two submenus. The first holds an item for each
    // of kind 0's plug-ins.
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->menu()->actions().size(), 2);
}

/// The menu of the bar (at any depth) that holds the command.
QMenu* MenuHolding(QMenu* menu, UINT command)
{
    // Searches depth first and returns the menu that holds the command directly, not the top menu
    // above it. An item with a submenu is searched and not compared itself. Null means the command
    // is not in this tree.
    for (QAction* item : menu->actions()) {
        if (QMenu* sub = item->menu()) {
            if (QMenu* found = MenuHolding(sub, command))
                return found;
        } else if (orquil::widgets::GetActionCommandId(item) == command) {
            return menu;
        }
    }
    return nullptr;
}

// Tries the menus of the bar from left to right, so a command that occurs in several places is
// found in the first.
QMenu* BarMenuHolding(Viewer& viewer, UINT command)
{
    for (QAction* top : viewer.GetMenuBar()->actions())
        if (QMenu* menu = top->menu())
            if (QMenu* found = MenuHolding(menu, command))
                return found;
    return nullptr;
}

// Looks at this menu alone and does not descend. Hidden items are found too, which the tests on
// visibility need.
QAction* FindItem(const QMenu& menu, UINT command)
{
    for (QAction* item : menu.actions())
        if (!item->isSeparator() && orquil::widgets::GetActionCommandId(item) == command)
            return item;
    return nullptr;
}

// The menu as the user sees it: hidden items are left out and a separator is given as 0. Comparing
// the whole vector checks order, separators and completeness at once.
std::vector<UINT> ShownCommands(const QMenu& menu)
{
    std::vector<UINT> commands;
    for (QAction* item : menu.actions())
        if (item->isVisible())
            commands.push_back(item->isSeparator() ? 0u : orquil::widgets::GetActionCommandId(item));
    return commands;
}

// The bar is loaded with placeholders that are replaced by real lists when their menu is about to
// open. Each menu is opened twice, because the second filling must remove or reuse the items of
// the first.
TEST_F(ViewerPeripheryTest, TheMenuBarsPlaceholdersOpenAsTheEditorsAndThePlugInHelpLists)
{
    if (!orquil::lang::IsBundleLoaded()) {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    }
    int edits = 0;
    pv::GetViewerPeripheryHooks().enterEditSession = [&](Viewer&) { ++edits; };
    pv::GetViewerPeripheryHooks().loadEditors = [](pv::ViewerEditorList& list) {
        // The program has to exist for the entry to stay in the list. The ampersand in its name is
        // there to test the escaping in the menu.
        list.editors = {{u"/bin/true", u"Paint & Draw", 0, 0, 0}, {u"", u"Edit", 1, 0, 0}};
        list.defaultIndex = 1;
    };
    pv::GetViewerPeripheryHooks().listPlugIns = [](int kind) {
        if (kind == 0)
            return std::vector<pv::PlugInHelpRow>{{true, u"One"}, {true, u"Two"}, {false, u"Off"}, {true, u"Four"}};
        if (kind == 5)
            return std::vector<pv::PlugInHelpRow>{{true, u"Zip"}};
        return std::vector<pv::PlugInHelpRow>{};
    };
    std::vector<std::pair<int, int>> helped;
    pv::GetViewerPeripheryHooks().showPlugInHelp = [&](int kind, int position, HWND) {
        helped.emplace_back(kind, position);
        return 0;
    };
    MakeViewer();
    ASSERT_TRUE(Open(Folder() / "colour.jpg"));

    // The editors' placeholder opens as the list, the default drawn bold, then Configure Editors.
    QMenu* editors = BarMenuHolding(*m_viewer, pv::EDITORS_DUMMY);
    ASSERT_NE(editors, nullptr);
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        // Emitted by hand, so the menu is filled as for an opening but never appears on screen.
        Q_EMIT editors->aboutToShow();
        EXPECT_EQ(ShownCommands(*editors),
                  (std::vector<UINT>{pv::VIEWER_OPEN_DEFAULT_EDITOR, 0, pv::kFirstEditorCommand,
                                     pv::kFirstEditorCommand + 1, 0, pv::CONFIGURE_EDITORS}));
    }
    QAction* own = nullptr;
    // The item is searched by its command, as hidden placeholders may shift the positions from the
    // front.
    for (QAction* item : editors->actions())
        if (orquil::widgets::GetActionCommandId(item) == pv::kFirstEditorCommand + 1u)
            own = item;
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->font().bold()) << "the default editor";
    // Counted from the end, where the order is known: Paint & Draw, Edit, the separator, Configure
    // Editors. The doubled ampersand makes Qt draw one ampersand instead of underlining the next
    // letter.
    EXPECT_EQ(editors->actions()[editors->actions().size() - 4]->text(), QStringLiteral("Paint && Draw"));
    ASSERT_TRUE(own->isEnabled());
    own->trigger();
    EXPECT_EQ(edits, 1);

    // The plug-in help placeholder opens as one submenu per kind with plug-ins; an unusable
    // plug-in keeps its number.
    QMenu* help = BarMenuHolding(*m_viewer, pv::PI_HELP);
    ASSERT_NE(help, nullptr);
    for (int showing = 0; showing < 2; ++showing) {
        Q_EMIT help->aboutToShow();
        QApplication::processEvents();
        std::vector<QMenu*> kinds;
        // Collects the visible submenus only. Those of the first showing must not be among them
        // the second time, or the count would exceed 2.
        for (QAction* item : help->actions())
            if (item->isVisible() && item->menu())
                kinds.push_back(item->menu());
        ASSERT_EQ(kinds.size(), 2u) << "showing " << showing;
        // The unusable plug-in "Off" is not shown, and its number 2681 is left out rather than
        // given to "Four".
        EXPECT_EQ(ShownCommands(*kinds[0]), (std::vector<UINT>{2679, 2680, 2682}));
        EXPECT_EQ(ShownCommands(*kinds[1]), (std::vector<UINT>{pv::ARCHIVE_HELP_FIRST}));
        // Triggered in the second showing, to prove that the rebuilt items still work. Item 2 is
        // "Four" with command 2682, so the hook must hear of position 3, not 2.
        if (showing == 1)
            kinds[0]->actions()[2]->trigger();
    }
    EXPECT_EQ(helped, (std::vector<std::pair<int, int>>{{0, 3}}));

    // While the bars are customised no menu of the frame opens.
    COrquilToolBar::SetCustomizing(true);
    // Refusing the popup leaves the menus free to be moved and edited while the user customises
    // the bars. The same call succeeds after the mode is switched off.
    EXPECT_FALSE(m_viewer->OnShowPopupMenu(editors));
    COrquilToolBar::SetCustomizing(false);
    EXPECT_TRUE(m_viewer->OnShowPopupMenu(editors));
}

// The context menu is open only during the call under test, so it is read from outside by a timer
// that fires while the menu waits for the user.
TEST_F(ViewerPeripheryTest, TheViewsContextMenuOpensOnlyOutsideCustomisationAndLeavesOutSwitchedOffServices)
{
    ASSERT_TRUE(Open(Folder() / "colour.jpg"));
    int shown = 0;
    QStringList sendItems;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        // Finds the menu that is open at this tick, notes it and closes it. Closing is essential,
        // since the call that opened the menu would otherwise go on waiting. A tick without an
        // open menu does nothing.
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            ++shown;
            // Just the submenu with this text is read, and of its items the visible ones, because
            // a service that is switched off is hidden and not removed.
            for (const QAction* action : menu->actions())
                if (action->menu() && action->text() == QStringLiteral("Sen&d To"))
                    for (const QAction* item : action->menu()->actions())
                        if (item->isVisible())
                            sendItems << item->text();
            menu->close();
        }
    });
    reader.start(5);
    COrquilToolBar::SetCustomizing(true);
    m_viewer->OnViewContextMenu(POINT{10, 10});
    COrquilToolBar::SetCustomizing(false);
    EXPECT_EQ(shown, 0) << "a menu opened while the bars were customised";
    // Feature 51 belongs to the Flickr command. Facebook stays on and serves as the counter-check
    // that the submenu was read at all.
    CFeatureTable::Instance().SetFeature(51, FALSE);
    m_viewer->OnViewContextMenu(POINT{10, 10});
    reader.stop();
    // Together with the 0 checked before, this says that the one menu seen came from the second
    // call.
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(sendItems.contains(QStringLiteral("F&lickr..."))) << sendItems.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(sendItems.contains(QStringLiteral("&Facebook...")));
}

// A command that nothing can carry out is hidden when its menu opens, and a submenu whose items
// are all hidden disappears with them. Two different features are involved: with the one for
// command extensions off, the items are left as the bar defines them.
TEST_F(ViewerPeripheryTest, TheMenuBarLeavesOutCommandsThatOnlyAMissingPlugInCarriesOut)
{
    if (!orquil::lang::IsBundleLoaded()) {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    }
    // The bundle provides the menu bar, so the frame is built again once the bundle is loaded.
    MakeViewer();
    ASSERT_TRUE(Open(Folder() / "colour.jpg"));
    // The e-mail and upload tools of the File menu, in their Share submenu; no command extension
    // is loaded here.
    QMenu* share = BarMenuHolding(*m_viewer, 2071);
    ASSERT_NE(share, nullptr);
    QMenu* file = nullptr;
    // The top menu is found through the action of the submenu and not by its name, which depends
    // on the language.
    for (QAction* top : m_viewer->GetMenuBar()->actions())
        if (top->menu() && top->menu()->actions().contains(share->menuAction()))
            file = top->menu();
    ASSERT_NE(file, nullptr) << "Share is a submenu of the File menu";
    // The signal goes to the File menu, not to Share. Hiding the Share entry has to happen while
    // its parent opens; once Share itself opens it would be too late.
    Q_EMIT file->aboutToShow();
    EXPECT_FALSE(FindItem(*share, 2071)->isVisible());
    EXPECT_FALSE(FindItem(*share, 21803)->isVisible());
    EXPECT_FALSE(share->menuAction()->isVisible()) << "a submenu left with nothing goes too";
    // Without the command extensions' feature the items stay, as they are.
    CFeatureTable::Instance().SetFeature(49, FALSE);
    Q_EMIT file->aboutToShow();
    EXPECT_TRUE(FindItem(*share, 2071)->isVisible());
    EXPECT_TRUE(FindItem(*share, 21803)->isVisible());
    EXPECT_TRUE(share->menuAction()->isVisible());
}

// Takes the three styles in turn by looking at pixels of the view next to the small picture: a
// plain colour, a tile image and a tile that cannot be read.
TEST_F(ViewerPeripheryTest, TheBackgroundFollowsTheOptions)
{
    const fs::path tile = Folder() / "tile.png";
    // Two pixels, red then blue: repeated, the colours alternate across the view.
    if (!Convert("-size 1x1 xc:'rgb(255,0,0)' xc:'rgb(0,0,255)' +append -type TrueColor", tile))
        GTEST_SKIP() << "ImageMagick is missing";
    // A small picture in a large view: the background shows around it.
    ASSERT_TRUE(Open(Folder() / "colour.jpg"));
    WithGroup(m_options->GetViewerOptions(), [](CViewerOptions& viewer) {
        viewer.ViewerBackgroundStyle = 1;
        viewer.ViewerBackgroundColour = 0x00FF00; // blue as a COLORREF
    });
    // Changing the options alone does not repaint anything; the viewer takes them over in this
    // call.
    Periphery().ApplyBackground();
    EXPECT_FALSE(Periphery().IsTiledBackground());
    QImage shot = m_viewer->GetImageViewWnd()->grab().toImage();
    // The option has 0xFF in its middle byte, which is the green part of a COLORREF. The point 5,
    // 5 lies in the corner, outside the picture of 64 x 48.
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(0, 0xFF, 0));

    WithGroup(m_options->GetViewerOptions(), [&](CViewerOptions& viewer) {
        viewer.ViewerBackgroundStyle = 2;
        viewer.ViewerBackgroundImage = U16(tile);
    });
    Periphery().ApplyBackground();
    EXPECT_TRUE(Periphery().IsTiledBackground());
    ASSERT_NE(Periphery().GetBackgroundTile(), nullptr);
    shot = m_viewer->GetImageViewWnd()->grab().toImage();
    // The tile is two pixels wide and one high and starts at the left edge, so even columns are
    // red and odd ones blue in every row. Column 100 on the other side of many repeats is even and
    // must be red again.
    EXPECT_EQ(shot.pixelColor(2, 3), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(3, 3), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(100, 40), QColor(255, 0, 0));

    // A tile that cannot be read leaves the scheme's colour.
    WithGroup(m_options->GetViewerOptions(),
              [&](CViewerOptions& viewer) { viewer.ViewerBackgroundImage = U16(Folder() / "none.png"); });
    // The path was replaced by one that does not exist. The tile is loaded again explicitly, so
    // that the old image is dropped and the pointer becomes null.
    Periphery().LoadBackgroundTile();
    Periphery().ApplyBackground();
    EXPECT_EQ(Periphery().GetBackgroundTile(), nullptr);
}

} // namespace periphery_test
} // namespace orquil::test

namespace orquil::test {
namespace periphery_rotation_test {

namespace fs = std::filesystem;
namespace pv = orquil::viewer;

// Runs a command through the shell and returns what it wrote to its standard output, without the
// line ends at the tail. The exit status is not passed on: an empty string covers a missing tool,
// a failed start and a command that printed nothing, and the callers use it in just that way.
std::string Shell(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output;
}

std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

/// A binary PPM as width, height and RGB bytes; empty on anything else.
struct Pixels {
    // The bytes are stored row after row without padding, so the vector holds width * height * 3
    // of them. The default value, with no bytes, stands for a file that could not be read.
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// Accepts just the form that djpeg and ImageMagick write here: P6 with a maximum of 255, so one
// byte per channel. Any deviation gives empty pixels, which MeanDifference turns into a failure.
Pixels ReadPpm(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    Pixels pixels;
    in >> magic >> pixels.width >> pixels.height >> max;
    // Exactly one white space character stands between the header and the pixels. Skipping white
    // space in general would swallow pixel bytes that happen to have the value of a space or a
    // line end.
    in.get();
    if (magic != "P6" || max != 255 || pixels.width <= 0 || pixels.height <= 0)
        return {};
    pixels.rgb.resize(static_cast<std::size_t>(pixels.width) * pixels.height * 3);
    in.read(reinterpret_cast<char*>(pixels.rgb.data()), static_cast<std::streamsize>(pixels.rgb.size()));
    // A file shorter than its header promises sets the stream's fail state and is treated as
    // unreadable, so no half-filled buffer is compared.
    return in ? pixels : Pixels{};
}

// Pictures of different size, or an empty first one, give 1e9, which fails every limit used below.
// A turn in the wrong direction is caught by that already, since it leaves width and height
// exchanged.
double MeanDifference(const Pixels& a, const Pixels& b)
{
    if (a.width != b.width || a.height != b.height || a.rgb.empty())
        return 1e9;
    double sum = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i)
        sum += std::abs(static_cast<int>(a.rgb[i]) - static_cast<int>(b.rgb[i]));
    return sum / static_cast<double>(a.rgb.size());
}

// Writes the switch that tells the standard decoder to apply the orientation itself. It is a
// registry value and so outlives a test; TearDown sets it back to 1. The ASSERT ends this function
// only, not the calling test.
void SetDecoderRotates(DWORD on)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\PlugIns\\IDE_ZELStd", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"ExifRotate", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    RegCloseKey(key);
}

// Answers OK to any box and remembers its type. A test can so require that no box appeared, or
// look at its icon.
class RotatePrompts : public orquil::window::IPromptService {
public:
    std::vector<UINT> types;
    int MessageBox(HWND, std::u16string_view, std::u16string_view, UINT type) override
    {
        types.push_back(type);
        return IDOK;
    }
};

// Needs no catalogue: the viewer gets no data side and opens its files by path alone. Each test
// writes its own picture and judges the result with external tools, so the program's own reading
// of orientation and pixels is not used to check itself.
class ViewerAutoRotateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        ThreadLib::Initialize();
        pv::GetViewerPeripheryHooks() = {};
        // Skipping here keeps the test body from running, while TearDown still runs. It finds null
        // pointers then, and resetting those does nothing.
        if (Shell("exiftool -ver").empty() || Shell("command -v djpeg").empty() || Shell("command -v convert").empty())
            GTEST_SKIP() << "exiftool, djpeg or ImageMagick is missing";
        m_options = std::make_unique<COptions>(kProgramRegistryKey);
        m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), nullptr, nullptr, nullptr, &m_secondMonitor);
        m_viewer->SetImageOpener([](const DirEntryRefCountPtr& entry, int) -> Image* {
            auto image = std::make_unique<Image>(entry->GetPath().c_str(), 0);
            if (!image->CanOpen() || image->GetNativeWidth(-1) <= 0)
                return nullptr;
            return image.release();
        });
        ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
        m_viewer->resize(400, 300);
        m_viewer->show();
    }
    void TearDown() override
    {
        m_viewer.reset();
        m_options.reset();
        pv::GetViewerPeripheryHooks() = {};
        // Back to the value other tests expect; several of the tests here end with the switch at
        // 0.
        SetDecoderRotates(1);
    }
    /// A 64 x 48 picture (red grows to the right, green downwards) tagged with the orientation.
    fs::path Tagged(int orientation, int width = 64, int height = 48)
    {
        // The name depends on the orientation alone, so a second call with the same number
        // overwrites the file of the first. The loops over both decoder settings rely on getting a
        // fresh picture that way.
        const fs::path path = m_dir.path() / ("o" + std::to_string(orientation) + ".jpg");
        WriteTestJpeg(path, width, height, 0);
        // With -n the number is written as it is, and -overwrite_original leaves no backup file in
        // the folder.
        Shell("exiftool -q -overwrite_original -n -Orientation=" + std::to_string(orientation) + " " + Quoted(path));
        return path;
    }
    BOOL Open(const fs::path& path)
    {
        const std::vector<std::u16string> paths = {orquil::text::Utf8ToUtf16(path.string())};
        ViewerOpenRequest request;
        request.paths = &paths;
        request.startIndex = 0;
        request.listMode = ViewerOpenRequest::Replace;
        request.flags = 0;
        return m_viewer->OnOpenRequest(request);
    }
    // Prints just the number. A file without the tag gives an empty string, which counts as
    // upright in the tests.
    std::string Orientation(const fs::path& path) { return Shell("exiftool -s3 -n -Orientation " + Quoted(path)); }

    DecoderPlugIns m_plugIns;
    ScopedTempDir m_dir;
    std::unique_ptr<COptions> m_options;
    CSecondMonitorBar* m_secondMonitor = nullptr;
    std::unique_ptr<Viewer> m_viewer;
};

// Runs each turnable orientation with the decoder's own turning off and on. The stored pixels must
// come out the same both ways: with the decoder turning, the viewer sees the picture upright
// already, yet the file still needs the work.
TEST_F(ViewerAutoRotateTest, EveryOrientationComesOutUprightAndMirrorsAreUndone)
{
    int asked = 0;
    pv::GetViewerPeripheryHooks().confirmAutoRotate = [&](Viewer&, bool& dontShow) {
        ++asked;
        dontShow = false;
        return true;
    };
    for (const DWORD decoderRotates : {0u, 1u}) {
        SetDecoderRotates(decoderRotates);
        for (int orientation = 2; orientation <= 8; ++orientation) {
            // Orientation 5 is not turned by the viewer and has a test of its own.
            if (orientation == 5)
                continue;
            SCOPED_TRACE(std::to_string(orientation) + (decoderRotates ? " decoder rotates" : " plain"));
            const fs::path path = Tagged(orientation);
            ASSERT_EQ(Orientation(path), std::to_string(orientation));
            // What the picture looks like upright, as ImageMagick shows it.
            const fs::path expected = m_dir.path() / "expected.ppm";
            // Made before the viewer touches the file, because AutoRotate rewrites it in place and
            // removes what -auto-orient goes by.
            Shell("convert " + Quoted(path) + " -auto-orient " + Quoted(expected));
            ASSERT_TRUE(Open(path));
            m_viewer->AutoRotate(true);
            // The tag must be gone or say 1. A tag left at its old value would make other programs
            // turn the upright pixels once more.
            const std::string after = Orientation(path);
            EXPECT_TRUE(after.empty() || after == "1") << after;
            const fs::path result = m_dir.path() / "result.ppm";
            // djpeg takes no notice of the orientation tag, so the comparison is with the pixels
            // as they are stored in the file.
            Shell("djpeg -pnm -outfile " + Quoted(result) + " " + Quoted(path));
            // The limit of 4.0 leaves room for the differences between JPEG decoders and for a
            // picture that was encoded again. A mirrored or wrongly turned gradient lies far above
            // it.
            EXPECT_LT(MeanDifference(ReadPpm(result), ReadPpm(expected)), 4.0);
        }
    }
    // Six orientations under two decoder settings: the question is asked once for each picture and
    // not repeated.
    EXPECT_EQ(asked, 12);
}

// 70 is four blocks of 16 and 6 more, 50 is three blocks and 2 more. A turn that works on whole
// blocks would cut those 6 columns and 2 rows or leave them in the wrong place.
TEST_F(ViewerAutoRotateTest, APictureOfPartialEdgeBlocksComesUprightWhole)
{
    // 70 x 50 in 16-pixel blocks: a partial column on the right and a partial row at the bottom,
    // which no lossless turn or mirror except the transpose can move. The picture is encoded again
    // instead, with every pixel kept.
    pv::GetViewerPeripheryHooks().confirmAutoRotate = [](Viewer&, bool& dontShow) {
        dontShow = false;
        return true;
    };
    for (const DWORD decoderRotates : {0u, 1u}) {
        SetDecoderRotates(decoderRotates);
        for (const int orientation : {2, 3, 4, 6, 7, 8}) {
            SCOPED_TRACE(std::to_string(orientation) + (decoderRotates ? " decoder rotates" : " plain"));
            const fs::path path = Tagged(orientation, 70, 50);
            ASSERT_EQ(Orientation(path), std::to_string(orientation));
            const fs::path expected = m_dir.path() / "expected.ppm";
            Shell("convert " + Quoted(path) + " -auto-orient " + Quoted(expected));
            ASSERT_TRUE(Open(path));
            RotatePrompts prompts;
            orquil::window::CScopedPromptService scope(&prompts);
            m_viewer->AutoRotate(true);
            // The change from the lossless way to encoding again must go unnoticed by the user, so
            // no box is allowed.
            EXPECT_TRUE(prompts.types.empty()) << "no failure reported";
            const std::string after = Orientation(path);
            EXPECT_TRUE(after.empty() || after == "1") << after;
            const fs::path result = m_dir.path() / "result.ppm";
            Shell("djpeg -pnm -outfile " + Quoted(result) + " " + Quoted(path));
            const Pixels upright = ReadPpm(result);
            const Pixels wanted = ReadPpm(expected);
            // Checked apart from the mean, so that a cut edge is reported as a size and not as the
            // 1e9 of a failed comparison.
            EXPECT_EQ(upright.width, wanted.width) << "no edge cut";
            EXPECT_EQ(upright.height, wanted.height);
            EXPECT_LT(MeanDifference(upright, wanted), 4.0);
        }
    }
}

// The whole file is compared by its checksum, so even a rewrite with the same pixels or a changed
// tag would be noticed. The user must not be asked either, as there is nothing to agree to.
TEST_F(ViewerAutoRotateTest, OrientationFiveAndValuesOutsideTheTableTurnNothing)
{
    int asked = 0;
    pv::GetViewerPeripheryHooks().confirmAutoRotate = [&](Viewer&, bool&) {
        ++asked;
        return true;
    };
    for (const DWORD decoderRotates : {0u, 1u})
        for (const int orientation : {1, 5, 9, 0, 400}) {
            SetDecoderRotates(decoderRotates);
            SCOPED_TRACE(orientation);
            const fs::path path = Tagged(orientation);
            // Some of these values may be refused by the tool, which leaves the file without the
            // wanted tag. Such a round would not test what it claims and is left out.
            if (Orientation(path) != std::to_string(orientation))
                continue; // exiftool would not write the value
            // The file is fed through standard input, so the output holds the sum without a file
            // name.
            const std::string before = Shell("md5sum < " + Quoted(path));
            ASSERT_TRUE(Open(path));
            m_viewer->AutoRotate(true);
            EXPECT_EQ(Shell("md5sum < " + Quoted(path)), before);
        }
    EXPECT_EQ(asked, 0);
}

// Two ways to leave the file untouched, a write protection and a cancelled question, and then the
// confirmed turn, which also stores that the question is not to be shown again.
TEST_F(ViewerAutoRotateTest, AReadOnlyFileIsRefusedAndTheQuestionCanBeTurnedOff)
{
    SetDecoderRotates(0);
    RotatePrompts prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    const fs::path locked = Tagged(6);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = Shell("md5sum < " + Quoted(locked));
    ASSERT_TRUE(Open(locked));
    m_viewer->AutoRotate(true);
    ASSERT_EQ(prompts.types.size(), 1u);
    // The mask keeps the bits that choose the icon of the box, so the buttons do not matter for
    // the comparison.
    EXPECT_EQ(prompts.types[0] & 0xF0u, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(Shell("md5sum < " + Quoted(locked)), before);

    // Cancel leaves the file; OK with the box ticked turns it and stores the choice.
    const fs::path path = Tagged(3);
    ASSERT_TRUE(Open(path));
    // Captured by reference. The same hook answers Cancel to the first command and OK to the
    // second.
    bool answer = false;
    pv::GetViewerPeripheryHooks().confirmAutoRotate = [&](Viewer&, bool& dontShow) {
        dontShow = true;
        return answer;
    };
    m_viewer->RunCommand(orquil::viewtools::VIEWER_AUTOROTATE);
    // The box was ticked as well, but a cancelled question must not turn the picture. The second
    // command still reaches the hook, so the tick was not stored with the cancel either.
    EXPECT_EQ(Orientation(path), "3");
    answer = true;
    m_viewer->RunCommand(orquil::viewtools::VIEWER_AUTOROTATE);
    EXPECT_NE(Orientation(path), "3");
    auto guard = m_options->GetGenericOptions().GetGuard();
    ASSERT_NE(guard.Lock(), nullptr);
    EXPECT_EQ(guard.Lock()->AutoRotateViewerWarning, 0u);
    // The option is kept in the registry, so the question is switched on again for the tests that
    // follow.
    guard.Lock()->AutoRotateViewerWarning = 1;
}

} // namespace periphery_rotation_test
} // namespace orquil::test

namespace orquil::test {
namespace periphery_audio_test {

namespace fs = std::filesystem;
namespace pv = orquil::viewer;

/// The sound system of the test: it records what it is asked to play and plays until stopped.
struct SinkLog {
    // Shared by the test and the sinks the player makes, so it has to outlive them. Setting refuse
    // makes the next start fail, and finished holds the player's callback, which a test calls to
    // let a sound reach its end.
    std::vector<std::u16string> played;
    bool playing = false;
    int stops = 0;
    bool refuse = false;
    std::function<void()> finished;
};

// Writes into the log by reference and has no state of its own, so a player that makes a new sink
// for each sound still leaves one continuous record.
class RecordingSink : public IAudioSink {
public:
    explicit RecordingSink(SinkLog& log) : m_log(log) {}
    bool Play(const std::u16string& path) override
    {
        m_log.played.push_back(path);
        // A refused sound is still listed as played, but does not count as playing. Both what was
        // asked and what came of it can be checked.
        m_log.playing = !m_log.refuse;
        return m_log.playing;
    }
    void Stop() override
    {
        if (m_log.playing)
            ++m_log.stops;
        m_log.playing = false;
    }
    bool IsPlaying() const override { return m_log.playing; }
    void SetFinishedHandler(std::function<void()> handler) override { m_log.finished = std::move(handler); }

private:
    SinkLog& m_log;
};

/// A short silent PCM wave file.
void WriteWave(const fs::path& path)
{
    std::ofstream out(path, std::ios::binary);
    // The bytes are written in the machine's own order. The RIFF format wants the low byte first,
    // so this holds on little-endian machines.
    const auto u32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t samples = 800;
    out.write("RIFF", 4);
    // The size counts everything after this field: 36 bytes of headers and 800 samples of 2 bytes,
    // 1636 in all for a file of 1644 bytes.
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    // The format block has 16 bytes: PCM, one channel, 8000 samples a second, 16000 bytes a
    // second, 2 bytes a sample and 16 bits. The fields depend on each other, so a change to one
    // means changing the rates as well. 800 samples last a tenth of a second.
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i)
        u16(0);
}

// Gives the viewer its entries through the real data manager. The pointer is not owned, and the
// manager must live longer than this object.
class PeripheryAudioDataSide final : public IShellDataManager {
public:
    explicit PeripheryAudioDataSide(CDataManager* manager) : m_manager(manager) {}
    CDataManager* GetDataManager() override { return m_manager; }
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override
    {
        return m_manager->GetDirEntryFromPath(path, {});
    }

private:
    CDataManager* m_manager;
};

// Sets up one picture with a sound file of the same name beside it and one without. The recording
// sink is installed before the viewer exists, so no player is ever made with a real sound device.
class ViewerAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        ThreadLib::Initialize();
        CFeatureTable::Instance() = CFeatureTable();
        CMciWndPlayer::SetSinkFactory([this] { return std::make_unique<RecordingSink>(m_sink); });
        fs::create_directories(Folder());
        WriteTestJpeg(Folder() / "spoken.jpg", 64, 48, 1);
        WriteWave(Folder() / "spoken.wav");
        WriteTestJpeg(Folder() / "silent.jpg", 64, 48, 2);
        m_manager = std::make_unique<CDataManager>(orquil::text::Utf8ToUtf16((m_dir.path() / "Catalog").string()),
                                                   u"ORQVTAG", 0);
        m_manager->SetCatalogCreator([](const std::u16string&) { return 513; });
        m_manager->InitRootsAndOnline();
        m_data = std::make_unique<PeripheryAudioDataSide>(m_manager.get());
        m_options = std::make_unique<COptions>(kProgramRegistryKey);
        m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), m_data.get(), nullptr, nullptr, &m_secondMonitor);
        ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
        m_viewer->resize(400, 300);
        m_viewer->show();
    }
    void TearDown() override
    {
        m_viewer.reset();
        m_options.reset();
        m_data.reset();
        m_manager.reset();
        // Cleared after the viewer is gone. The factory refers to this fixture, so it must not
        // stay installed beyond the test.
        CMciWndPlayer::SetSinkFactory({});
        CFeatureTable::Instance() = CFeatureTable();
    }
    fs::path Folder() const { return m_dir.path() / "pictures"; }
    BOOL Open(const fs::path& path)
    {
        const std::vector<std::u16string> paths = {orquil::text::Utf8ToUtf16(path.string())};
        ViewerOpenRequest request;
        request.paths = &paths;
        request.startIndex = 0;
        request.listMode = ViewerOpenRequest::Replace;
        request.flags = 0;
        return m_viewer->OnOpenRequest(request);
    }
    // Returns false for a command that is disabled and for one that is not known, since both leave
    // the flag as it was set here.
    bool Enabled(WORD command)
    {
        bool enabled = false, checked = false;
        m_viewer->GetPeriphery()->GetCommandState(command, enabled, checked);
        return enabled;
    }
    pv::ViewerPeriphery& Periphery() { return *m_viewer->GetPeriphery(); }

    DecoderPlugIns m_plugIns;
    ScopedTempDir m_dir;
    SinkLog m_sink;
    std::unique_ptr<CDataManager> m_manager;
    std::unique_ptr<PeripheryAudioDataSide> m_data;
    std::unique_ptr<COptions> m_options;
    CSecondMonitorBar* m_secondMonitor = nullptr;
    std::unique_ptr<Viewer> m_viewer;
};

// The argument chooses the mode: 1 starts from the beginning, 0 stops, and -1 starts the note
// unless it is already playing. The return value says whether the request was met, which differs
// by mode for a picture without a note.
TEST_F(ViewerAudioTest, PlayingModesKeepOrRestartAndAPictureWithoutOneAnswersByMode)
{
    ASSERT_TRUE(Open(Folder() / "spoken.jpg"));
    EXPECT_TRUE(Enabled(pv::VIEWER_AUDIO_PLAY));
    EXPECT_EQ(Periphery().PlayAudioAnnotation(1), 1);
    ASSERT_EQ(m_sink.played.size(), 1u);
    const std::u16string first = m_sink.played[0];
    // Played from a private "ZEL*.wav" copy, not from the picture's own file.
    EXPECT_EQ(fs::path(first).filename().string().rfind("ZEL", 0), 0u);
    EXPECT_EQ(fs::path(first).extension(), ".wav");
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(Enabled(pv::VIEWER_AUDIO_STOP));
    // The frame names the entry whose note plays, as the file lists ask a frame.
    IBrowser* frame = m_viewer.get();
    const DirEntryRefCountPtr spoken = m_viewer->GetCurrentEntry();
    ASSERT_FALSE(spoken.IsNull());
    // An id of 0 is the answer for "nothing plays", so the entry needs another one for the
    // comparison to mean anything.
    ASSERT_NE(spoken->GetUniqueID(), 0);
    EXPECT_EQ(frame->GetPlayingAudioItemID(), static_cast<int>(spoken->GetUniqueID()));

    // -1 on the picture that plays: it goes on.
    EXPECT_EQ(Periphery().PlayAudioAnnotation(-1), 1);
    // The list has not grown, so the sound was left running and not restarted.
    EXPECT_EQ(m_sink.played.size(), 1u);
    EXPECT_TRUE(m_sink.playing);
    // 1: from the start again, from a new copy; the old one is gone.
    EXPECT_EQ(Periphery().PlayAudioAnnotation(1), 1);
    ASSERT_EQ(m_sink.played.size(), 2u);
    // Each start makes its own copy. The one before is deleted then, so copies do not pile up in
    // the temporary folder.
    EXPECT_FALSE(fs::exists(first));
    // 0 stops.
    EXPECT_EQ(Periphery().PlayAudioAnnotation(0), 1);
    EXPECT_FALSE(m_sink.playing);
    EXPECT_EQ(frame->GetPlayingAudioItemID(), 0);

    ASSERT_TRUE(Open(Folder() / "silent.jpg"));
    EXPECT_FALSE(Enabled(pv::VIEWER_AUDIO_PLAY));
    // Without a note an explicit start fails with 0. The mode -1 answers 1 on the next line, as
    // there is nothing left to do, and neither call reaches the sink.
    EXPECT_EQ(Periphery().PlayAudioAnnotation(1), 0);
    EXPECT_EQ(Periphery().PlayAudioAnnotation(-1), 1);
    EXPECT_EQ(m_sink.played.size(), 2u);

    // Without feature 20 nothing plays.
    ASSERT_TRUE(Open(Folder() / "spoken.jpg"));
    SetFeatureEnabled(20, FALSE);
    EXPECT_FALSE(Enabled(pv::VIEWER_AUDIO_PLAY));
    EXPECT_EQ(Periphery().PlayAudioAnnotation(1), 0);
    EXPECT_EQ(m_sink.played.size(), 2u);
}

TEST_F(ViewerAudioTest, ANoteThatCannotBeCopiedOutIsSkippedWithoutAMessage)
{
    // The companion "wave" is a folder: the picture counts as annotated, but nothing can be copied
    // out of it. A slide show plays each picture's note, so a failure there must not stop it.
    WriteTestJpeg(Folder() / "hollow.jpg", 64, 48, 3);
    // A directory of the right name is found beside the picture like a sound file, but copying it
    // as a file fails. That gives an annotated picture whose note cannot be played.
    fs::create_directories(Folder() / "hollow.wav");
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    ASSERT_TRUE(Open(Folder() / "hollow.jpg"));
    ASSERT_TRUE(Enabled(pv::VIEWER_AUDIO_PLAY));
    // Both starting modes take the same way to the copy, and both must answer 0 without a box.
    for (const int mode : {1, -1}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(Periphery().PlayAudioAnnotation(mode), 0);
        EXPECT_TRUE(m_sink.played.empty());
        EXPECT_TRUE(prompts.Questions().empty()) << "a message was shown";
        EXPECT_EQ(m_viewer->GetPlayingAudioItemID(), 0);
    }
}

// Separates two ends of a sound: one that ran out, after which -1 starts it anew, and one that
// could not begin, which the user is told about.
TEST_F(ViewerAudioTest, ASoundThatEndedPlaysAgainOnTheToggleAndOneThatCannotStartSaysSo)
{
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    ASSERT_TRUE(Open(Folder() / "spoken.jpg"));
    ASSERT_EQ(Periphery().PlayAudioAnnotation(1), 1);
    const std::u16string picture = orquil::text::Utf8ToUtf16((Folder() / "spoken.jpg").string());
    EXPECT_EQ(Periphery().GetAudioPlayer().GetName(), picture) << "the playback is named after the picture";
    EXPECT_NE(Periphery().GetAudioPlayer().GetTag(), 0u);
    // The sound ends by itself: the player forgets the picture, so -1 starts it again.
    m_sink.playing = false;
    // The player must have registered its callback. Marking the sink as silent and calling it is
    // how the end of a sound reaches the player.
    ASSERT_TRUE(m_sink.finished);
    m_sink.finished();
    // The name is what tells the player that this picture is already playing. Were it kept, -1
    // would take the finished sound for a running one and do nothing.
    EXPECT_FALSE(Periphery().GetAudioPlayer().GetName().has_value());
    EXPECT_FALSE(Enabled(pv::VIEWER_AUDIO_STOP));
    EXPECT_EQ(Periphery().PlayAudioAnnotation(-1), 1);
    EXPECT_EQ(m_sink.played.size(), 2u);
    EXPECT_TRUE(m_sink.playing);

    // A sound the player cannot start: its message (606) and 0.
    m_sink.refuse = true;
    prompts.QueueAnswer(IDOK);
    EXPECT_EQ(Periphery().PlayAudioAnnotation(1), 0);
    // The one answer queued was used up, which means that exactly this box was shown.
    EXPECT_EQ(prompts.PendingAnswers(), 0u) << "the message was shown";
    EXPECT_FALSE(Periphery().GetAudioPlayer().IsPlaying());
    EXPECT_FALSE(Periphery().GetAudioPlayer().GetName().has_value());
}

// The show is driven by hand: its timer is held and fired by the test, so the steps come in a
// fixed order regardless of the speed of the machine.
TEST_F(ViewerAudioTest, TheSlideshowPlaysEachPicturesNoteAndStopsTheSoundOnOneWithout)
{
    // Without this the show's own timer could advance a picture between two checks.
    orquil::window::HoldTimers(true);
    const std::vector<std::u16string> paths = {orquil::text::Utf8ToUtf16((Folder() / "spoken.jpg").string()),
                                               orquil::text::Utf8ToUtf16((Folder() / "silent.jpg").string())};
    ViewerOpenRequest request;
    request.paths = &paths;
    request.startIndex = 0;
    request.listMode = ViewerOpenRequest::Replace;
    request.flags = 0;
    ASSERT_TRUE(m_viewer->OnOpenRequest(request));
    // One step of the show. Before the timer is fired the picture has to be decoded and the
    // read-ahead finished, as the show would otherwise wait instead of moving on. Afterwards the
    // step is pumped until the show no longer waits for the next picture.
    auto step = [&] {
        ASSERT_TRUE(periphery_test::PumpPeriphery([&] {
            return m_viewer->GetCurrentImage() && !m_viewer->GetCurrentImage()->IsDecoding() &&
                   !m_viewer->IsReadAheadRunning() && !m_viewer->IsSlideShowWaiting();
        }));
        ASSERT_TRUE(orquil::window::FireTimer(m_viewer->GetSafeHwnd(), kSlideShowTimer));
        ASSERT_TRUE(periphery_test::PumpPeriphery([&] { return !m_viewer->IsSlideShowWaiting(); }));
    };
    // Option on (its default): the first picture speaks as the show starts, the silent one stops it,
    // and the spoken one speaks again when the show wraps round to it.
    m_viewer->StartSlideShow();
    ASSERT_TRUE(m_viewer->IsSlideShowRunning());
    // The note of the first picture starts with the show and needs no timer step.
    EXPECT_EQ(m_sink.played.size(), 1u);
    EXPECT_TRUE(m_sink.playing);
    step();
    EXPECT_FALSE(m_sink.playing) << "the silent picture stops the sound";
    step();
    // Two steps in a list of two lead back to the first picture, and its note was started a second
    // time.
    EXPECT_EQ(m_sink.played.size(), 2u);
    EXPECT_TRUE(m_sink.playing);
    m_viewer->StopSlideShow();
    Periphery().PlayAudioAnnotation(0);

    // Option off: the show stays silent.
    {
        // The block ends the lock on the options before the show starts, which reads them itself.
        auto guard = m_options->GetViewerOptions().GetGuard();
        if (CViewerOptions* viewer = guard.Lock())
            viewer->ViewerSSPlayAudio = 0;
    }
    m_viewer->StartSlideShow();
    step();
    step();
    // Still the two from before: starting on the spoken picture and passing it once more added
    // nothing.
    EXPECT_EQ(m_sink.played.size(), 2u);
    m_viewer->StopSlideShow();
    orquil::window::HoldTimers(false);
}

// Both ways out hide the viewer and do not destroy it, so the sound would go on behind the window
// that comes up unless it is stopped on the way.
TEST_F(ViewerAudioTest, LeavingForManageOrOnlineStopsTheSound)
{
    // A program that agrees to everything and does nothing. ShowOnline returns true, so that the
    // viewer goes through with leaving.
    struct Shell final : IViewerShell {
        void ReturnToManage(Viewer*, const DirEntryRefCountPtr&) override {}
        bool QueryCloseViewer(Viewer*) override { return true; }
        void OnViewerClosed(Viewer*) override {}
        void OpenStartupWizard(Viewer*) override {}
        void RefreshCategoryAccelerators(Viewer*) override {}
        bool ShowOnline(Viewer*) override { return true; }
    } shell;
    m_viewer->SetShell(&shell);
    const std::function<void(Viewer&)> leaves[] = {[](Viewer& viewer) { viewer.OnModeManage(); },
                                                   [](Viewer& viewer) { viewer.OnModeOnline(); }};
    for (const auto& leave : leaves) {
        // Opening the picture again for each way starts from the same state, since the first round
        // left the viewer hidden.
        ASSERT_TRUE(Open(Folder() / "spoken.jpg"));
        ASSERT_EQ(Periphery().PlayAudioAnnotation(1), 1);
        ASSERT_TRUE(m_sink.playing);
        leave(*m_viewer);
        EXPECT_FALSE(m_viewer->isVisible());
        EXPECT_FALSE(m_sink.playing) << "the note stops with the viewer that played it";
    }
    // The shell is a local object that ends with this function, while the viewer lives until
    // TearDown.
    m_viewer->SetShell(nullptr);
}

// Deleting a note removes a file for good, so a No must leave it, and the command depends on
// whether the folder allows the change.
TEST_F(ViewerAudioTest, DeletingAsksAndIsNotOfferedInAReadOnlyFolder)
{
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    ASSERT_TRUE(Open(Folder() / "spoken.jpg"));
    ASSERT_TRUE(Enabled(pv::VIEWER_AUDIO_DELETE));
    // The answers are queued before the command, because the box is opened and closed within it.
    prompts.QueueAnswer(IDNO);
    m_viewer->RunCommand(pv::VIEWER_AUDIO_DELETE);
    EXPECT_TRUE(fs::exists(Folder() / "spoken.wav"));
    prompts.QueueAnswer(IDYES);
    m_viewer->RunCommand(pv::VIEWER_AUDIO_DELETE);
    EXPECT_FALSE(fs::exists(Folder() / "spoken.wav"));
    EXPECT_FALSE(Enabled(pv::VIEWER_AUDIO_DELETE));

    // A folder that takes no changes: the command is off, the file stays.
    const fs::path locked = m_dir.path() / "locked";
    fs::create_directories(locked);
    WriteTestJpeg(locked / "kept.jpg", 64, 48, 3);
    WriteWave(locked / "kept.wav");
    // Read and enter are allowed, write is not. The files can be opened, so playing stays
    // available, while removing one from the folder is impossible.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    ASSERT_TRUE(Open(locked / "kept.jpg"));
    EXPECT_TRUE(Enabled(pv::VIEWER_AUDIO_PLAY));
    EXPECT_FALSE(Enabled(pv::VIEWER_AUDIO_DELETE));
    m_viewer->RunCommand(pv::VIEWER_AUDIO_DELETE);
    EXPECT_TRUE(fs::exists(locked / "kept.wav"));
    // Writable again, so the temporary folder can be cleared at the end of the test.
    fs::permissions(locked, fs::perms::owner_all);
}

// The editor is replaced by a hook that notes the state at the moment it opens. The order counts:
// the note must be silent before the editor gets the file.
TEST_F(ViewerAudioTest, RecordingStopsTheNoteThatPlaysAndIsOfferedOnlyForAPictureInAFolderThatTakesIt)
{
    int edits = 0;
    // Starts as true, so the test fails if the hook never ran and did not overwrite it.
    bool playedDuringEdit = true;
    std::u16string working;
    pv::GetViewerPeripheryHooks().editAudioAnnotation = [&](Viewer&, const DirEntryRefCountPtr& entry,
                                                            const std::u16string& file) {
        ++edits;
        playedDuringEdit = m_sink.playing;
        working = file;
        EXPECT_FALSE(entry.IsNull());
        return true;
    };
    ASSERT_TRUE(Open(Folder() / "spoken.jpg"));
    ASSERT_TRUE(Enabled(VIEWER_AUDIO_ANNOTATION));
    ASSERT_EQ(Periphery().PlayAudioAnnotation(1), 1);
    ASSERT_TRUE(m_sink.playing);
    m_viewer->RunCommand(VIEWER_AUDIO_ANNOTATION);
    EXPECT_EQ(edits, 1);
    // Taken inside the hook. Checking the sink after the command could not tell whether the sound
    // stopped before or after the editor.
    EXPECT_FALSE(playedDuringEdit) << "the editor opens the note that was playing";
    EXPECT_FALSE(working.empty());

    // A picture without a note can get one.
    ASSERT_TRUE(Open(Folder() / "silent.jpg"));
    EXPECT_TRUE(Enabled(VIEWER_AUDIO_ANNOTATION));

    // A folder that takes no new file: not offered, and the editor never opens.
    const fs::path locked = m_dir.path() / "locked";
    fs::create_directories(locked);
    WriteTestJpeg(locked / "kept.jpg", 64, 48, 3);
    // A new note would be a new file in this folder. Without the write permission the command is
    // off, even though the picture can be shown.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    ASSERT_TRUE(Open(locked / "kept.jpg"));
    EXPECT_FALSE(Enabled(VIEWER_AUDIO_ANNOTATION));
    m_viewer->RunCommand(VIEWER_AUDIO_ANNOTATION);
    EXPECT_EQ(edits, 1);
    fs::permissions(locked, fs::perms::owner_all);

    // Without the audio feature it is off.
    ASSERT_TRUE(Open(Folder() / "spoken.jpg"));
    SetFeatureEnabled(20, FALSE);
    EXPECT_FALSE(Enabled(VIEWER_AUDIO_ANNOTATION));
    m_viewer->RunCommand(VIEWER_AUDIO_ANNOTATION);
    EXPECT_EQ(edits, 1);
    // The hook refers to locals of this test, and this fixture's TearDown does not clear it.
    pv::GetViewerPeripheryHooks().editAudioAnnotation = {};
}

// The entry's record is made stale on purpose and the recording writes a new sound file.
// Afterwards the flags have to come from the file itself, and the note has to be known without
// opening the picture again.
TEST_F(ViewerAudioTest, AfterRecordingTheEntryTakesTheFilesOwnInfoFlagsAndItsNewNote)
{
    pv::GetViewerPeripheryHooks().editAudioAnnotation = [&](Viewer&, const DirEntryRefCountPtr&,
                                                            const std::u16string&) {
        WriteWave(Folder() / "silent.wav");
        return true;
    };
    ASSERT_TRUE(Open(Folder() / "silent.jpg"));
    const AssetPtr asset = m_viewer->GetCurrentEntry()->GetAsset();
    ASSERT_TRUE(asset);
    // A scanned record still tells of a sound inside the file, which the file no longer holds.
    asset->SetAttributes(4, kUpdateRecordOnly);
    // The time and the scan stamp make the record pass for a complete, earlier scan. The checks
    // below confirm that the wrong flag is believed before the command runs.
    asset->SetModifiedTime(FILETIME{1, 1}, kUpdateRecordOnly);
    asset->StampScanTime();
    ASSERT_TRUE(asset->IsMetadataScanned());
    ASSERT_TRUE(asset->HasEmbeddedAudio(kReadCatalogThenFile));
    ASSERT_FALSE(asset->HasAudioAnnotation(true, false));
    m_viewer->RunCommand(VIEWER_AUDIO_ANNOTATION);
    EXPECT_FALSE(asset->HasEmbeddedAudio(kReadCatalogThenFile)) << "the flags are the file's, not the stale record's";
    EXPECT_TRUE(asset->HasAudioAnnotation(true, false)) << "the recorded note beside the file is known";
    EXPECT_TRUE(Enabled(pv::VIEWER_AUDIO_PLAY));
    pv::GetViewerPeripheryHooks().editAudioAnnotation = {};
}

} // namespace periphery_audio_test
} // namespace orquil::test

namespace orquil::test {
namespace periphery_sharing_test {

namespace fs = std::filesystem;
namespace pv = orquil::viewer;

// Records the text of each box and answers OK, so a test can require silence as well as a message.
class SharingPrompts : public orquil::window::IPromptService {
public:
    std::vector<std::u16string> texts;
    int MessageBox(HWND, std::u16string_view text, std::u16string_view, UINT) override
    {
        texts.emplace_back(text);
        return IDOK;
    }
};

// Opens the viewer on a list of two pictures without a catalogue. Two are needed because moving
// one away must leave another to show.
class ViewerSharingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        ThreadLib::Initialize();
        CFeatureTable::Instance() = CFeatureTable();
        pv::GetViewerSharingHooks() = {};
        // The first letter of the name serves as the picture's variant, so the two files differ in
        // content.
        for (const char* name : {"first.jpg", "second.jpg"})
            WriteTestJpeg(m_dir.path() / name, 64, 48, name[0]);
        m_options = std::make_unique<COptions>(kProgramRegistryKey);
        {
            // The warning before a move would open a box in the middle of the command and is
            // switched off. It is a stored option, so TearDown switches it on again.
            auto guard = m_options->GetFileOperationOptions().GetGuard();
            if (CFileOperationOptions* group = guard.Lock())
                group->SetShowMoveToPrivateFolderWarning(0);
        }
        m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), nullptr, nullptr, nullptr, &m_secondMonitor);
        m_viewer->SetImageOpener([](const DirEntryRefCountPtr& entry, int) -> Image* {
            auto image = std::make_unique<Image>(entry->GetPath().c_str(), 0);
            return image->CanOpen() ? image.release() : nullptr;
        });
        ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
        m_viewer->show();
        const std::vector<std::u16string> paths = {orquil::text::Utf8ToUtf16((m_dir.path() / "first.jpg").string()),
                                                   orquil::text::Utf8ToUtf16((m_dir.path() / "second.jpg").string())};
        ViewerOpenRequest request;
        request.paths = &paths;
        request.startIndex = 0;
        request.listMode = ViewerOpenRequest::Replace;
        request.flags = 0;
        ASSERT_TRUE(m_viewer->OnOpenRequest(request));
    }
    void TearDown() override
    {
        m_viewer.reset();
        {
            auto guard = m_options->GetFileOperationOptions().GetGuard();
            if (CFileOperationOptions* group = guard.Lock())
                group->SetShowMoveToPrivateFolderWarning(1);
        }
        m_options.reset();
        pv::GetViewerSharingHooks() = {};
        CFeatureTable::Instance() = CFeatureTable();
    }
    bool Enabled(WORD command)
    {
        bool enabled = false, checked = false;
        m_viewer->GetPeriphery()->GetCommandState(command, enabled, checked);
        return enabled;
    }

    DecoderPlugIns m_plugIns;
    ScopedTempDir m_dir;
    std::unique_ptr<COptions> m_options;
    CSecondMonitorBar* m_secondMonitor = nullptr;
    std::unique_ptr<Viewer> m_viewer;
};

// Each service is tied to one command, one feature and one plug-in file. The table runs all four
// through the same steps, so a pair that was mixed up fails under its own name.
TEST_F(ViewerSharingTest, SendingGoesToTheServicesPlugInAndIsOffWithoutIt)
{
    std::vector<std::pair<std::u16string, int>> runs;
    pv::GetViewerSharingHooks().runExtension = [&](Viewer&, const std::u16string& file, const CDirRefTable& entries) {
        runs.emplace_back(file, entries.GetCount());
        return true;
    };
    const struct {
        WORD command;
        int feature;
        const char16_t* file;
    } services[] = {{pv::VIEWER_SEND_SMUGMUG, 52, u"CX_SmugMug.qxm"},
                    {pv::VIEWER_SEND_FLICKR, 51, u"CX_Flickr.qxm"},
                    {pv::VIEWER_SEND_FACEBOOK, 54, u"CX_Facebook.qxm"},
                    {pv::VIEWER_SEND_ZENFOLIO, 53, u"CX_Zenfolio.qxm"}};
    for (const auto& service : services) {
        runs.clear();
        EXPECT_TRUE(Enabled(service.command));
        m_viewer->RunCommand(service.command);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].first, service.file);
        // One entry is passed on, the picture shown, although the list holds two.
        EXPECT_EQ(runs[0].second, 1);
        // The application turns the service off when its plug-in file is missing.
        SetFeatureEnabled(service.feature, FALSE);
        EXPECT_FALSE(Enabled(service.command));
        m_viewer->RunCommand(service.command);
        // The count is still that of the first run, so the command refused by itself when its
        // feature was off.
        EXPECT_EQ(runs.size(), 1u);
    }
}

// These commands are served by whichever plug-in registered them. There are three outcomes:
// served, not served with a message to the user, and switched off by the feature with no message.
TEST_F(ViewerSharingTest, ExtensionToolsFollowTheirFeaturesAndSayWhenNoPlugInServesThem)
{
    std::vector<std::pair<WORD, int>> runs;
    // Captured by reference, as the hook's answer changes within each round.
    bool served = true;
    pv::GetViewerSharingHooks().runCommandExtension = [&](Viewer&, WORD command, const CDirRefTable& entries) {
        runs.emplace_back(command, entries.GetCount());
        return served;
    };
    std::vector<WORD> unavailable;
    pv::GetViewerSharingHooks().showUnavailable = [&](Viewer&, WORD command) { unavailable.push_back(command); };
    // Asks the frame's menu state and not just the periphery, because these items are greyed by
    // the menu.
    const auto menuEnabled = [&](WORD command) {
        bool enabled = false, checked = false;
        m_viewer->GetMenuCommandState(command, enabled, checked);
        return enabled;
    };
    const struct {
        WORD command;
        int feature;
    } tools[] = {{2071, 48}, {21803, 47}, {2072, 50}, {21862, 55}, {2073, 14}};
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.command);
        runs.clear();
        unavailable.clear();
        SetFeatureEnabled(tool.feature, TRUE);
        EXPECT_TRUE(menuEnabled(tool.command));
        served = true;
        m_viewer->RunCommand(tool.command);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0], std::make_pair(tool.command, 1));
        EXPECT_TRUE(unavailable.empty());
        // No plug-in registered the command: the user is told so.
        served = false;
        m_viewer->RunCommand(tool.command);
        EXPECT_EQ(unavailable, std::vector<WORD>{tool.command});
        // Without its feature the command is off whatever the picture, and does nothing.
        SetFeatureEnabled(tool.feature, FALSE);
        EXPECT_FALSE(menuEnabled(tool.command));
        m_viewer->RunCommand(tool.command);
        // Two calls in this round, one served and one not. The third, with the feature off, never
        // got to the hook.
        EXPECT_EQ(runs.size(), 2u);
    }
}

/// A folder of a chosen kind, as a catalogued disc reports itself.
class SharingKindFolder final : public CDirEntry {
public:
    // The entry is built around an asset that has only a path. The two overrides below supply what
    // a real disc would report, so no catalogue and no disc is needed.
    SharingKindFolder(const std::u16string& path, FolderKind kind)
        : CDirEntry(std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false, false),
                    nullptr, DirEntryRefCountPtr(), nullptr, nullptr),
          m_kind(kind)
    {
    }
    bool HasFolderObject() override { return true; }
    FolderKind GetFolderKind() override { return m_kind; }

private:
    FolderKind m_kind;
};

/// A picture in such a folder.
class SharingFolderEntry final : public CDirEntry {
public:
    // The same bare entry, but with a parent that the test chooses. The rule under test looks at
    // the picture's folder and not at the picture.
    SharingFolderEntry(const std::u16string& path, DirEntryRefCountPtr folder)
        : CDirEntry(std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false, false),
                    nullptr, DirEntryRefCountPtr(), nullptr, nullptr),
          m_folder(std::move(folder))
    {
    }
    DirEntryRefCountPtr GetParent(bool) override { return m_folder; }

private:
    DirEntryRefCountPtr m_folder;
};

// The private folder is declared usable, so the kind of the parent folder is the only thing that
// can switch the command off.
TEST_F(ViewerSharingTest, APictureOfACataloguedDiscCannotGoIntoThePrivateFolder)
{
    pv::GetViewerSharingHooks().privateFolderReady = [](Viewer&) { return true; };
    const struct {
        const char* name;
        FolderKind kind;
        bool offered;
    } cases[] = {{"folder", kFolderFile, true}, {"catalogued disc", kFolderOfflineDisc, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DirEntryRefCountPtr folder(
            new SharingKindFolder(orquil::text::Utf8ToUtf16(m_dir.path().string()), c.kind));
        CDirRefTable entries;
        entries.Add(DirEntryRefCountPtr(
            new SharingFolderEntry(orquil::text::Utf8ToUtf16((m_dir.path() / "first.jpg").string()), folder)));
        ASSERT_TRUE(m_viewer->OpenEntries(entries, 0, 0, 0, 1));
        ASSERT_FALSE(m_viewer->GetCurrentEntry().IsNull());
        EXPECT_EQ(Enabled(pv::VIEWER_MOVE_TO_PRIVATE), c.offered);
    }
}

// The kind of drive decides between copying and moving: types 2 and 5 are copied, type 3 is moved.
// The picture leaves the list in each case, but just the move tells the observers that the file is
// gone from its folder.
TEST_F(ViewerSharingTest, APictureFromARemovableDriveIsCopiedAndLeavesTheListAsAMovedOneDoes)
{
    // Without a usable private folder (no "AllowPrivateFolders" and zip plug-in) the command is off.
    EXPECT_FALSE(Enabled(pv::VIEWER_MOVE_TO_PRIVATE));

    SharingPrompts prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    std::vector<std::pair<std::u16string, bool>> added;
    int drive = 2;
    pv::GetViewerSharingHooks().privateFolderReady = [](Viewer&) { return true; };
    pv::GetViewerSharingHooks().driveTypeOf = [&](const DirEntryRefCountPtr&) { return drive; };
    pv::GetViewerSharingHooks().addToPrivateFolder = [&](const std::u16string& path, bool copy) {
        added.emplace_back(path, copy);
        return 0;
    };
    const std::u16string first = orquil::text::Utf8ToUtf16((m_dir.path() / "first.jpg").string());
    const std::vector<std::u16string> paths = {first,
                                               orquil::text::Utf8ToUtf16((m_dir.path() / "second.jpg").string())};
    // Run before each command, since a success takes one picture out of the list. The count is
    // part of the result, so a list that did not fill up stops the test.
    const auto openBoth = [&] {
        ViewerOpenRequest request;
        request.paths = &paths;
        request.startIndex = 0;
        request.listMode = ViewerOpenRequest::Replace;
        request.flags = 0;
        return m_viewer->OnOpenRequest(request) && m_viewer->GetEntries().GetCount() == 2;
    };
    ASSERT_TRUE(Enabled(pv::VIEWER_MOVE_TO_PRIVATE));
    // Listens to what the panes of the frame hear and keeps the paths of deleted entries. The hint
    // is a base type, and its code is checked before it is cast to the type that carries the
    // entries.
    struct Heard final : Observer {
        std::vector<std::u16string> deleted;
        bool Update(Observable*, void* hint) override
        {
            const auto* update = static_cast<UpdateType*>(hint);
            if (update->GetCode() == UpdateCode::EntriesDeleted)
                for (int i = 0; i < static_cast<const DirEntriesDeletedUT*>(update)->GetEntries().GetCount(); ++i)
                    deleted.push_back(static_cast<const DirEntriesDeletedUT*>(update)->GetEntries().GetAt(i)->GetPath());
            return true;
        }
    } heard;
    for (const int removable : {2, 5}) {
        SCOPED_TRACE(removable);
        ASSERT_TRUE(openBoth());
        drive = removable;
        prompts.texts.clear();
        added.clear();
        heard.deleted.clear();
        // Joined just before the command and removed right after, so the notices of opening the
        // pictures are not taken for its result.
        m_viewer->GetNotificationHub().AddObserver(&heard);
        m_viewer->RunCommand(pv::VIEWER_MOVE_TO_PRIVATE);
        m_viewer->GetNotificationHub().RemoveObserver(&heard);
        ASSERT_EQ(added.size(), 1u);
        // The true is the copy flag. The path is that of the picture shown.
        EXPECT_EQ(added[0], std::make_pair(first, true));
        // Copied without a word of its own; the picture leaves the list, its file is not gone.
        EXPECT_TRUE(prompts.texts.empty());
        EXPECT_EQ(m_viewer->GetEntries().GetCount(), 1);
        // The file is still on its drive, so a notice of deletion would make the panes drop an
        // existing picture.
        EXPECT_TRUE(heard.deleted.empty());
    }
    ASSERT_TRUE(openBoth());
    heard.deleted.clear();
    // From a fixed drive it moves, and the picture leaves the list; the frames and the viewer's
    // panes hear that it left its folder.
    m_viewer->GetNotificationHub().AddObserver(&heard);
    drive = 3;
    added.clear();
    prompts.texts.clear();
    m_viewer->RunCommand(pv::VIEWER_MOVE_TO_PRIVATE);
    m_viewer->GetNotificationHub().RemoveObserver(&heard);
    ASSERT_EQ(added.size(), 1u);
    // A move this time: the copy flag is false and the original file leaves its folder.
    EXPECT_FALSE(added[0].second);
    EXPECT_TRUE(prompts.texts.empty());
    EXPECT_EQ(m_viewer->GetEntries().GetCount(), 1);
    EXPECT_EQ(heard.deleted, std::vector<std::u16string>{first});

    // A failure is reported, except for the codes reported elsewhere.
    pv::GetViewerSharingHooks().addToPrivateFolder = [](const std::u16string&, bool) { return -5; };
    m_viewer->RunCommand(pv::VIEWER_MOVE_TO_PRIVATE);
    EXPECT_EQ(prompts.texts.size(), 1u);
    pv::GetViewerSharingHooks().addToPrivateFolder = [](const std::u16string&, bool) { return -18; };
    m_viewer->RunCommand(pv::VIEWER_MOVE_TO_PRIVATE);
    // Code -5 has added one text, code -18 none. The list below still holds its one picture, as a
    // failed move must not drop it.
    EXPECT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(m_viewer->GetEntries().GetCount(), 1);
}

} // namespace periphery_sharing_test
} // namespace orquil::test

namespace orquil::test {
namespace periphery_develop_test {

namespace fs = std::filesystem;
namespace pv = orquil::viewer;

// Has a single picture that can be developed and a file of three pages that cannot. Commands are
// tested against both, with a real catalogue behind them, since settings are kept through the
// entry's asset.
class ViewerDevelopCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        ThreadLib::Initialize();
        CFeatureTable::Instance() = CFeatureTable();
        pv::GetViewerPeripheryHooks() = {};
        WriteTestJpeg(m_dir.path() / "single.jpg", 64, 48, 1);
        WriteMultiPageTiff(m_dir.path() / "pages.tif", 3);
        m_manager = std::make_unique<CDataManager>(orquil::text::Utf8ToUtf16((m_dir.path() / "Catalog").string()),
                                                   u"ORQVTAG", 0);
        m_manager->SetCatalogCreator([](const std::u16string&) { return 513; });
        m_manager->InitRootsAndOnline();
        // The data side of the audio tests is used again, as it does nothing specific to sounds.
        m_data = std::make_unique<periphery_audio_test::PeripheryAudioDataSide>(m_manager.get());
        m_options = std::make_unique<COptions>(kProgramRegistryKey);
        m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), m_data.get(), nullptr, nullptr, &m_secondMonitor);
        ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
        m_viewer->show();
    }
    void TearDown() override
    {
        m_viewer.reset();
        m_options.reset();
        m_data.reset();
        m_manager.reset();
        pv::GetViewerPeripheryHooks() = {};
        CFeatureTable::Instance() = CFeatureTable();
    }
    BOOL Open(const fs::path& path)
    {
        const std::vector<std::u16string> paths = {orquil::text::Utf8ToUtf16(path.string())};
        ViewerOpenRequest request;
        request.paths = &paths;
        request.startIndex = 0;
        request.listMode = ViewerOpenRequest::Replace;
        request.flags = 0;
        return m_viewer->OnOpenRequest(request);
    }
    std::pair<bool, bool> State(WORD command)
    {
        bool enabled = false, checked = false;
        EXPECT_TRUE(m_viewer->GetPeriphery()->GetCommandState(command, enabled, checked)) << command;
        return {enabled, checked};
    }
    /// The presets menu offers one preset: the groups of mask in params, under name.
    static void OfferPreset(const CDevelopParams& params, const DevelopGroupMask& mask, const char16_t* name)
    {
        // Just the groups chosen in the mask get into the text. A preset can so change the crop
        // and leave the rest of a picture's settings alone.
        std::u16string preset;
        WriteDevelopSettings(params, mask, preset);
        // Text and label are captured by value. The hook is called long after this function has
        // returned.
        pv::GetViewerPeripheryHooks().developPresets = [preset, label = std::u16string(name)] {
            return std::vector<DevelopPresetItem>{{preset, label}};
        };
    }
    /// The presets menu offers one preset, "square": an automatic square crop and nothing else.
    static void OfferSquareCropPreset()
    {
        // Proportion 1 to 1 with the automatic flag: the preset fixes the shape and leaves the
        // position to be worked out for each picture. The other groups are left out by the mask.
        CDevelopParams square(0);
        square.Crop.Active = 1;
        square.Crop.Automatic = 1;
        square.Crop.ProportionConstrained = 1;
        square.Crop.ProportionConstrainedOriginal = 0;
        square.Crop.ProportionNum = 1;
        square.Crop.ProportionDen = 1;
        square.Crop.ProportionOrientation = 2;
        DevelopGroupMask cropOnly;
        cropOnly.Crop = 1;
        OfferPreset(square, cropOnly, u"square");
    }

    DecoderPlugIns m_plugIns;
    ScopedTempDir m_dir;
    std::unique_ptr<CDataManager> m_manager;
    std::unique_ptr<periphery_audio_test::PeripheryAudioDataSide> m_data;
    std::unique_ptr<COptions> m_options;
    CSecondMonitorBar* m_secondMonitor = nullptr;
    std::unique_ptr<Viewer> m_viewer;
};

// A preset depends on the picture, while pasting depends on the clipboard. A file of pages
// therefore switches off the presets but not the paste, which answers with a warning when it is
// used.
TEST_F(ViewerDevelopCommandsTest, PresetsAreOffForAFileOfPagesAndPasteNeedsTheClipboardFormat)
{
    pv::GetViewerPeripheryHooks().developPresets = [] {
        return std::vector<DevelopPresetItem>{{u"[Exposure]\nActive=1\n", u"a"}, {u"[Exposure]\nActive=1\n", u"b"}};
    };
    ASSERT_TRUE(Open(m_dir.path() / "single.jpg"));
    EXPECT_TRUE(State(pv::kFirstDevelopPreset).first);
    EXPECT_TRUE(State(pv::kFirstDevelopPreset + 1).first);
    // Two presets take two commands, and the third command is off although it lies within the
    // range.
    EXPECT_FALSE(State(pv::kFirstDevelopPreset + 2).first);
    ASSERT_TRUE(Open(m_dir.path() / "pages.tif"));
    EXPECT_FALSE(State(pv::kFirstDevelopPreset).first);

    // Paste follows the clipboard's format, whatever the entry.
    QGuiApplication::clipboard()->setText(QStringLiteral("not settings"));
    EXPECT_FALSE(State(pv::VIEWER_PASTE_DEVELOP_SETTINGS).first);
    ASSERT_TRUE(CopyDevelopSettingsToClipboard(u"[Exposure]\nActive=1\n"));
    EXPECT_TRUE(State(pv::VIEWER_PASTE_DEVELOP_SETTINGS).first);
    // Feature 3 covers developing. The clipboard still holds valid settings, so nothing but the
    // feature can have switched the command off.
    SetFeatureEnabled(3, FALSE);
    EXPECT_FALSE(State(pv::VIEWER_PASTE_DEVELOP_SETTINGS).first);
}

TEST_F(ViewerDevelopCommandsTest, PasteOnAFileDevelopDoesNotOpenWarnsAndStoresNothing)
{
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    ASSERT_TRUE(CopyDevelopSettingsToClipboard(u"[Exposure]\nActive=1\n"));
    // A file of pages is edited, never developed: its settings are not touched.
    ASSERT_TRUE(Open(m_dir.path() / "pages.tif"));
    const DirEntryRefCountPtr pages = m_viewer->GetCurrentEntry();
    // The command is enabled here, so the refusal has to come when it is run. A disabled state
    // would hide the reason from the user.
    ASSERT_TRUE(State(pv::VIEWER_PASTE_DEVELOP_SETTINGS).first);
    m_viewer->RunCommand(pv::VIEWER_PASTE_DEVELOP_SETTINGS);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_NE(prompts.Questions()[0].type & MB_ICONWARNING, 0u);
    EXPECT_FALSE(pages->GetAsset()->HasXmpSidecar(true));
    EXPECT_FALSE(fs::exists(m_dir.path() / "pages.xmp"));

    // A single picture takes them without a warning.
    ASSERT_TRUE(Open(m_dir.path() / "single.jpg"));
    m_viewer->RunCommand(pv::VIEWER_PASTE_DEVELOP_SETTINGS);
    // Still the one warning from before: this paste went through without a box.
    EXPECT_EQ(prompts.Questions().size(), 1u);
}

TEST_F(ViewerDevelopCommandsTest, APresetOnAFileThatWentAsksAboutItAndStoresNothing)
{
    OfferSquareCropPreset();
    const fs::path file = m_dir.path() / "gone.jpg";
    fs::copy_file(m_dir.path() / "single.jpg", file);
    ASSERT_TRUE(Open(file));
    // Asked while the file is there. The command was offered in good faith and finds the file
    // missing only when it runs.
    ASSERT_TRUE(State(pv::kFirstDevelopPreset).first);
    fs::remove(file);
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    m_viewer->RunCommand(pv::kFirstDevelopPreset);
    // The question whether the catalogue should forget the file, and nothing written beside it.
    ASSERT_EQ(prompts.Questions().size(), 1u);
    // The mask keeps the bits that choose the buttons, so the check is for a question with Yes and
    // No, whatever its icon.
    EXPECT_EQ(prompts.Questions()[0].type & 0xFu, MB_YESNO);
    EXPECT_FALSE(fs::exists(m_dir.path() / "gone.xmp"));
    EXPECT_FALSE(fs::exists(file));
}

// The command range ends after 70 presets. Without the limit the surplus ones would run into the
// numbers of other commands.
TEST_F(ViewerDevelopCommandsTest, SeventyPresetsAtMostTakeCommands)
{
    pv::GetViewerPeripheryHooks().developPresets = [] {
        return std::vector<DevelopPresetItem>(80, DevelopPresetItem{u"[Exposure]\nActive=1\n", u"p"});
    };
    ASSERT_TRUE(Open(m_dir.path() / "single.jpg"));
    EXPECT_TRUE(State(pv::kFirstDevelopPreset + 69).first);
    // Does not use State(), which takes an unknown command for a failure. Here both answers are
    // right: a command the periphery does not know and one that it reports as disabled.
    bool enabled = false, checked = false;
    const bool handled = m_viewer->GetPeriphery()->GetCommandState(pv::kFirstDevelopPreset + 70, enabled, checked);
    EXPECT_FALSE(handled && enabled) << "the seventy-first is not offered";
}

// Follows a preset from the registry into the menu, by its command into the settings of the
// picture, and out of the menu when the stored presets are removed.
TEST_F(ViewerDevelopCommandsTest, TheMenuBarListsTheStoredPresetsByNameAndAppliesTheChosenOne)
{
    CDevelopParams warm(0);
    warm.WhiteBalance.Active = 1;
    warm.WhiteBalance.AsShot = 0;
    warm.WhiteBalance.Temperature = 7100;
    DevelopGroupMask balanceOnly;
    balanceOnly.WhiteBalance = 1;
    std::u16string settings;
    WriteDevelopSettings(warm, balanceOnly, settings);
    // Stores a preset as the program does: the name is a key of its own and the settings are its
    // default value. The size is in bytes and includes the closing zero, so a text of 10
    // characters is written with 22.
    const auto storePreset = [](const std::u16string& name, const std::u16string& text) {
        const std::u16string key = std::u16string(kDevelopGlobalPresetsKey) + u"\\" + name;
        HKEY preset = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &preset,
                                  nullptr),
                  0);
        RegSetValueExW(preset, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * 2));
        RegCloseKey(preset);
    };
    storePreset(u"Warm & Bright", settings);
    // A frame with the bundle's menu bar.
    if (!orquil::lang::IsBundleLoaded()) {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    }
    // The menu bar comes from the bundle, so the frame of SetUp is replaced by one made after
    // loading it.
    m_viewer.reset();
    m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), m_data.get(), nullptr, nullptr, &m_secondMonitor);
    ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
    ASSERT_TRUE(Open(m_dir.path() / "single.jpg"));

    // The sub-menu that holds the placeholder when the bar is made.
    QMenu* presets = nullptr;
    // The placeholder with command 21078 sits two levels down, in a submenu of one of the bar's
    // menus. It has to be found before the first opening, because the filling takes it away.
    for (QAction* top : m_viewer->GetMenuBar()->actions())
        if (QMenu* menu = top->menu())
            for (QAction* item : menu->actions())
                if (item->menu())
                    for (QAction* inner : item->menu()->actions())
                        if (orquil::widgets::GetActionCommandId(inner) == 21078)
                            presets = item->menu();
    ASSERT_NE(presets, nullptr);
    Q_EMIT presets->aboutToShow();
    ASSERT_EQ(presets->actions().size(), 1);
    QAction* item = presets->actions().front();
    EXPECT_EQ(item->text(), QStringLiteral("Warm && Bright")) << "the name's ampersand shows";
    EXPECT_EQ(orquil::widgets::GetActionCommandId(item), pv::kFirstDevelopPreset);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
    ASSERT_FALSE(entry.IsNull());
    std::u16string stored;
    // The settings are stored in one of two places. A file that can be written again in its own
    // format has them kept with its original; any other has them in its record.
    if (entry->HasEncoderPlugIn())
        entry->GetAsset()->GetOriginalDevelopSettings(stored);
    else
        entry->GetAsset()->GetDevelopSettings(stored, kReadCatalogThenFile, 0);
    CDevelopParams applied(0);
    ASSERT_EQ(ParseDevelopSettings(stored, applied), 1);
    EXPECT_EQ(applied.WhiteBalance.Temperature, 7100);

    // A preset stored since shows the next time the menu opens; a file of pages takes none.
    storePreset(u"Cool", settings);
    ASSERT_TRUE(Open(m_dir.path() / "pages.tif"));
    Q_EMIT presets->aboutToShow();
    // The list is read from the registry each time the menu opens, so the new preset is there.
    // Both are shown for the file of pages, but disabled.
    ASSERT_EQ(presets->actions().size(), 2);
    for (QAction* action : presets->actions())
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    // Removes the presets of this test from the registry, and the next opening must show an empty
    // menu.
    RegDeleteTreeW(HKEY_CURRENT_USER, kDevelopGlobalPresetsKey);
    Q_EMIT presets->aboutToShow();
    EXPECT_TRUE(presets->actions().isEmpty());
}

// A crop is stored in fractions of the picture, so the same square needs other numbers for another
// shape. The third picture is landscape in its pixels and upright by its tag, which shows that the
// size as displayed is what counts.
TEST_F(ViewerDevelopCommandsTest, APresetsCropIsFittedToThePictureItIsAppliedTo)
{
    // A square crop made on some other picture: on a landscape picture it spans the height and is
    // centred across, on an upright one the other way round.
    OfferSquareCropPreset();
    // Upright by its orientation tag: the picture is shown 48 wide and 64 high.
    WriteTestJpeg(m_dir.path() / "turned.jpg", 64, 48, 5);
    {
        // The whole file is in memory before the same path is written again with the tag put in.
        // The unnamed output stream is closed at the end of its statement, so the picture is
        // complete when it is opened.
        std::ifstream in(m_dir.path() / "turned.jpg", std::ios::binary);
        const std::vector<std::uint8_t> plain{std::istreambuf_iterator<char>(in), {}};
        const std::vector<std::uint8_t> exif = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
                                                6,   0,   0,  0, 0, 0, 0, 0};
        const std::vector<std::uint8_t> tagged = JpegWithExif(plain, exif);
        std::ofstream(m_dir.path() / "turned.jpg", std::ios::binary)
            .write(reinterpret_cast<const char*>(tagged.data()), static_cast<std::streamsize>(tagged.size()));
    }
    WriteTestJpeg(m_dir.path() / "upright.jpg", 48, 64, 3);
    // The square on 64 x 48 has sides of 48. It takes 48/64 = 0.75 of the width, which leaves
    // 0.125 on either side: 0.125 to 0.875 across and the full height. On 48 x 64 the two
    // directions change places.
    const struct {
        const char* name;
        double left, top, right, bottom;
    } cases[] = {{"single.jpg", 0.125, 0.0, 0.875, 1.0},
                 {"upright.jpg", 0.0, 0.125, 1.0, 0.875},
                 {"turned.jpg", 0.0, 0.125, 1.0, 0.875}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Open(m_dir.path() / c.name));
        const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
        ASSERT_FALSE(entry.IsNull());
        m_viewer->RunCommand(pv::kFirstDevelopPreset);
        std::u16string stored;
        if (entry->HasEncoderPlugIn())
            entry->GetAsset()->GetOriginalDevelopSettings(stored);
        else
            entry->GetAsset()->GetDevelopSettings(stored, kReadCatalogThenFile, 0);
        CDevelopParams applied(0);
        ASSERT_EQ(ParseDevelopSettings(stored, applied), 1);
        EXPECT_EQ(applied.Crop.Active, 1);
        // The crop may be rounded to whole pixels: one of 64 is about 0.016, and 0.02 allows for
        // that.
        EXPECT_NEAR(applied.Crop.Left, c.left, 0.02);
        EXPECT_NEAR(applied.Crop.Top, c.top, 0.02);
        EXPECT_NEAR(applied.Crop.Right, c.right, 0.02);
        EXPECT_NEAR(applied.Crop.Bottom, c.bottom, 0.02);
    }
}

// Such a file is rewritten: the untouched original is kept aside, and the file is made from it
// with the settings applied. Doing it again starts from the original, so the result does not
// depend on what the file holds by then.
TEST_F(ViewerDevelopCommandsTest, AFileRewrittenInItsOwnFormatIsMadeAgainFromItsOriginal)
{
    OfferSquareCropPreset();
    const fs::path file = m_dir.path() / "single.jpg";
    // Reads the size from the file itself and not from the viewer, which might still hold an
    // earlier picture. An unreadable file gives 0 x 0.
    const auto sizeOf = [](const fs::path& path) {
        Image image(orquil::text::Utf8ToUtf16(path.string()).c_str(), 0);
        if (image.ReadAllPageInfo() != 0)
            return SIZE{0, 0};
        return SIZE{image.GetNativeWidth(-1), image.GetNativeHeight(-1)};
    };
    ASSERT_TRUE(Open(file));
    const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
    ASSERT_FALSE(entry.IsNull());
    if (!entry->HasEncoderPlugIn())
        GTEST_SKIP() << "no encoder writes JPEG files here";
    EXPECT_FALSE(State(pv::VIEWER_REAPPLY_ORIGINAL_SETTINGS).first) << "no original yet";

    // The preset keeps the original and makes the file again from it, cropped square; a preview
    // still queued for the settings before is dropped.
    static CBackgroundEngine* engine = nullptr;
    CBackgroundEngine previews;
    // Paused, so the preview queued below stays in the queue until the command has to remove it. A
    // running engine might finish it first and the check would pass without proof.
    previews.Pause();
    engine = &previews;
    // The callbacks are global. A copy is changed and installed, and the saved one goes back when
    // the test is left.
    const DataManagerAppCallbacks saved = GetDataManagerAppCallbacks();
    DataManagerAppCallbacks callbacks = saved;
    callbacks.GetBackgroundEngine = [] { return engine; };
    SetDataManagerAppCallbacks(&callbacks);
    // Acts on every way out. It is declared after the engine, so it is destroyed before it: the
    // callbacks stop referring to the engine and its queue is emptied while it still exists.
    struct Restore {
        const DataManagerAppCallbacks& table;
        CBackgroundEngine& queue;
        ~Restore()
        {
            SetDataManagerAppCallbacks(&table);
            queue.CancelAll();
            engine = nullptr;
        }
    } restore{saved, previews};
    ASSERT_TRUE(previews.QueueRIPGeneration(entry, nullptr, SIZE{130, 97}, 320));
    // Confirms that the preview is waiting, as the check after the command would hold for an empty
    // queue too.
    ASSERT_GT(previews.FindTaskID(BGTASK_RIP_GENERATION, entry), 0);
    m_viewer->RunCommand(pv::kFirstDevelopPreset);
    EXPECT_LE(previews.FindTaskID(BGTASK_RIP_GENERATION, entry), 0) << "a stale preview stays queued";
    const fs::path original(orquil::text::Utf16ToUtf8(GetOriginalsPath(entry->GetPath())));
    ASSERT_TRUE(fs::exists(original));
    EXPECT_EQ(sizeOf(original).cx, 64) << "the original stays as it was";
    // The square on 64 x 48 is 48 x 48, and the kept original still has its width of 64.
    EXPECT_EQ(sizeOf(file).cx, 48);
    EXPECT_EQ(sizeOf(file).cy, 48);
    ASSERT_NE(m_viewer->GetCurrentImage(), nullptr);
    EXPECT_EQ(m_viewer->GetCurrentImage()->GetNativeWidth(-1), 48) << "shown as it now is";

    // Nothing differs from the original's settings: nothing to re-apply. Once the file has
    // drifted (settings beside it, pixels written by another program) the command makes it again.
    EXPECT_FALSE(State(pv::VIEWER_REAPPLY_ORIGINAL_SETTINGS).first);
    // The file now holds another picture of 30 x 20. If the command worked from the file, the
    // result could not be 48 x 48 again.
    WriteTestJpeg(file, 30, 20, 9);
    std::ofstream(m_dir.path() / "single.jpg.xmp") << "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
    entry->GetAsset()->HasXmpSidecar(true);
    ASSERT_TRUE(State(pv::VIEWER_REAPPLY_ORIGINAL_SETTINGS).first);
    orquil::window::CScriptedPromptService prompts;
    prompts.QueueAnswer(IDOK);
    orquil::window::CScopedPromptService scope(&prompts);
    m_viewer->RunCommand(pv::VIEWER_REAPPLY_ORIGINAL_SETTINGS);
    EXPECT_EQ(sizeOf(file).cx, 48);
    EXPECT_EQ(sizeOf(file).cy, 48);
    EXPECT_EQ(sizeOf(original).cx, 64);
}

// Restoring replaces the file by its kept original, byte for byte, and works within an Edit
// session too. The session must then go on with the restored picture.
TEST_F(ViewerDevelopCommandsTest, RevertToOriginalIsOfferedAndPutsTheOriginalBackInASessionThatIsNotBusy)
{
    const fs::path file = m_dir.path() / "single.jpg";
    const auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    ASSERT_TRUE(Open(file));
    const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
    ASSERT_FALSE(entry.IsNull());
    if (!entry->HasEncoderPlugIn())
        GTEST_SKIP() << "no encoder writes JPEG files here";
    const fs::path original(orquil::text::Utf16ToUtf8(GetOriginalsPath(entry->GetPath())));
    fs::create_directories(original.parent_path());
    // Put in place by hand, at 32 x 24 instead of 64 x 48. The size alone tells later which of the
    // two files the session is showing.
    ASSERT_TRUE(WriteTestJpeg(original, 32, 24, 7));
    const std::string kept = bytes(original);
    ASSERT_NE(kept, bytes(file));

    const DataManagerAppCallbacks saved = GetDataManagerAppCallbacks();
    DataManagerAppCallbacks callbacks = saved;
    // Answers the question before restoring with yes, so no dialog appears.
    callbacks.ConfirmRestoreOriginals = [](HWND) -> BOOL { return TRUE; };
    SetDataManagerAppCallbacks(&callbacks);
    // The answer is a global callback, so the previous table is put back however the test ends.
    struct Restore {
        const DataManagerAppCallbacks& table;
        ~Restore() { SetDataManagerAppCallbacks(&table); }
    } restore{saved};
    // An Edit session with no tool rendering takes the command as View mode does.
    m_viewer->resize(800, 600);
    ASSERT_TRUE(
        PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    ASSERT_TRUE(m_viewer->StartEditMode());
    ASSERT_NE(m_viewer->GetEditManager(), nullptr);
    ASSERT_FALSE(m_viewer->IsSessionBusy());
    ASSERT_TRUE(State(pv::VIEWER_REVERT_TO_ORIGINAL).first);
    EXPECT_TRUE(State(pv::VIEWER_REVERT_TO_ORIGINAL_ALT).first);
    m_viewer->RunCommand(pv::VIEWER_REVERT_TO_ORIGINAL);
    EXPECT_EQ(bytes(file), kept);
    // Restoring uses up the kept copy, so the command cannot be run a second time.
    EXPECT_FALSE(State(pv::VIEWER_REVERT_TO_ORIGINAL).first) << "nothing is kept any more";
    // The session edits the file put back, not the picture it had before.
    ASSERT_TRUE(m_viewer->m_inEditMode);
    const CDIBPtr& edited = m_viewer->GetEditManager()->GetImage();
    ASSERT_TRUE(edited.IsValid());
    // The sizes are those of the restored file. The canvas of the session was replaced, not just
    // the picture in the view.
    EXPECT_EQ(edited->GetWidth(), 32);
    EXPECT_EQ(edited->GetHeight(), 24);
    m_viewer->ExitEditMode(0);
}

// While the file is being rewritten the program must not accept pictures from outside, since a
// request could change the list under the running operation. The shell is told when that time
// begins and ends.
TEST_F(ViewerDevelopCommandsTest, HandedOverRequestsAreRefusedWhileAFileIsMadeAgainFromItsOriginal)
{
    OfferSquareCropPreset();
    const fs::path file = m_dir.path() / "single.jpg";
    const auto widthOf = [](const fs::path& path) {
        Image image(orquil::text::Utf8ToUtf16(path.string()).c_str(), 0);
        return image.ReadAllPageInfo() == 0 ? image.GetNativeWidth(-1) : 0;
    };
    // What the program hears of the viewer's long operation, with the file's width at that moment.
    struct BusyShell final : IViewerShell {
        // Measures the file at the moment of the call, which ties each notice to a state of the
        // file and not just to an order.
        std::function<int()> width;
        std::vector<std::pair<bool, int>> heard;
        void ReturnToManage(Viewer*, const DirEntryRefCountPtr&) override {}
        bool QueryCloseViewer(Viewer*) override { return true; }
        void OnViewerClosed(Viewer*) override {}
        void OpenStartupWizard(Viewer*) override {}
        void RefreshCategoryAccelerators(Viewer*) override {}
        void SetForwardingBlocked(bool blocked) override { heard.emplace_back(blocked, width()); }
    } shell;
    shell.width = [&] { return widthOf(file); };
    m_viewer->SetShell(&shell);
    ASSERT_TRUE(Open(file));
    const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
    ASSERT_FALSE(entry.IsNull());
    if (!entry->HasEncoderPlugIn())
        GTEST_SKIP() << "no encoder writes JPEG files here";
    // Busy from before the 64-pixel file is made again, square, until it is.
    m_viewer->RunCommand(pv::kFirstDevelopPreset);
    // Blocked while the file still has its width of 64 and released when the new one with 48 is
    // complete. Releasing any earlier would show a 64 in the second pair.
    EXPECT_EQ(shell.heard, (std::vector<std::pair<bool, int>>{{true, 64}, {false, 48}}));
    // Settings that only change the catalogue make nothing again: the program is never busy.
    shell.heard.clear();
    ASSERT_TRUE(m_viewer->GetPeriphery()->ApplyDevelopSettingsText(u""));
    // Empty settings reach the record without a new file being made, so neither notice is sent.
    EXPECT_TRUE(shell.heard.empty());
    m_viewer->SetShell(nullptr);
}

// Keeping the original comes first. If that fails nothing else may happen, as the file could not
// be brought back afterwards.
TEST_F(ViewerDevelopCommandsTest, SettingsThatCannotBeStoredSaySoAndLeaveTheFile)
{
    CDevelopParams warm(0);
    warm.WhiteBalance.Active = 1;
    warm.WhiteBalance.AsShot = 0;
    warm.WhiteBalance.Temperature = 7100;
    DevelopGroupMask balanceOnly;
    balanceOnly.WhiteBalance = 1;
    OfferPreset(warm, balanceOnly, u"warm");
    const fs::path file = m_dir.path() / "single.jpg";
    ASSERT_TRUE(Open(file));
    const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
    ASSERT_FALSE(entry.IsNull());
    if (!entry->HasEncoderPlugIn())
        GTEST_SKIP() << "no encoder writes JPEG files here";
    // A file where the originals folder would go: the original cannot be kept, so nothing is stored.
    const fs::path originals(orquil::text::Utf16ToUtf8(GetOriginalsFolderPath(entry->GetPath())));
    // A plain file with the folder's name keeps the folder from being made. This works for any
    // user, unlike taking away a permission.
    std::ofstream(originals) << "in the way";
    std::ifstream in(file, std::ios::binary);
    const std::string before{std::istreambuf_iterator<char>(in), {}};
    orquil::window::CScriptedPromptService prompts;
    prompts.QueueAnswer(IDOK);
    orquil::window::CScopedPromptService scope(&prompts);
    m_viewer->RunCommand(pv::kFirstDevelopPreset);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, u"The change could not be made.");
    std::ifstream again(file, std::ios::binary);
    // The whole content is compared, so a file written again with the same picture would be
    // noticed too.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), before);
    EXPECT_TRUE(fs::is_regular_file(originals));
}

// Tests the rule alone, without a viewer. A crop given by hand is first brought inside the
// picture, and then shrunk about its centre to the proportion it is bound to.
TEST(DevelopCropFit, AManualCropKeepsItsCentreAndTakesItsProportionInsideThePicture)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The square on 400 x 200 has sides of 200, half the width, so it runs from 0.25 to 0.75. A
    // fixed 3:2 on 200 x 400 is 200 wide and 133.3 high, a third of the height, from 0.3333 to
    // 0.6667. With orientation 2 the proportion follows the picture and becomes 2:3: 200 x 300,
    // which is 0.75 of the height, from 0.125 to 0.875.
    const struct {
        const char* name;
        // Orientation is 0 for a proportion that stays landscape and 2 for one that follows the
        // picture, as the two 3:2 rows show. The proportion is used only where constrained is 1.
        int constrained, num, den, orientation;
        double left, top, right, bottom;
        int width, height;
        // Edges beyond the picture come back to 0 or 1, and an edge that is no number takes the
        // edge of the picture on its side. A left edge to the right of the right one leaves
        // nothing usable, and the crop becomes the whole picture.
        double wantLeft, wantTop, wantRight, wantBottom;
    } cases[] = {
        {"free crop stays", 0, 0, 0, 2, 0.1, 0.2, 0.6, 0.9, 400, 300, 0.1, 0.2, 0.6, 0.9},
        {"square about the centre", 1, 1, 1, 2, 0.0, 0.0, 1.0, 1.0, 400, 200, 0.25, 0.0, 0.75, 1.0},
        {"3:2 landscape on an upright picture", 1, 3, 2, 0, 0.0, 0.0, 1.0, 1.0, 200, 400, 0.0, 0.3333, 1.0, 0.6667},
        {"3:2 follows an upright picture", 1, 3, 2, 2, 0.0, 0.0, 1.0, 1.0, 200, 400, 0.0, 0.125, 1.0, 0.875},
        {"outside the picture is brought in", 0, 0, 0, 2, -0.5, 0.2, 1.7, 0.8, 400, 300, 0.0, 0.2, 1.0, 0.8},
        {"no number becomes the edge", 0, 0, 0, 2, nan, 0.2, 0.5, 0.8, 400, 300, 0.0, 0.2, 0.5, 0.8},
        {"inverted becomes the whole picture", 1, 1, 1, 2, 0.8, 0.2, 0.3, 0.8, 300, 300, 0.0, 0.0, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDevelopParams params(0);
        params.Crop.Active = 1;
        // Not automatic, so the given edges count. An automatic crop would be placed afresh and
        // ignore them.
        params.Crop.Automatic = 0;
        params.Crop.ProportionConstrained = c.constrained;
        params.Crop.ProportionConstrainedOriginal = 0;
        params.Crop.ProportionNum = c.num;
        params.Crop.ProportionDen = c.den;
        params.Crop.ProportionOrientation = c.orientation;
        params.Crop.Left = c.left;
        params.Crop.Top = c.top;
        params.Crop.Right = c.right;
        params.Crop.Bottom = c.bottom;
        pv::FitDevelopCropToSize(params, c.width, c.height);
        EXPECT_NEAR(params.Crop.Left, c.wantLeft, 1e-3);
        EXPECT_NEAR(params.Crop.Top, c.wantTop, 1e-3);
        EXPECT_NEAR(params.Crop.Right, c.wantRight, 1e-3);
        EXPECT_NEAR(params.Crop.Bottom, c.wantBottom, 1e-3);
    }
    // A crop that is off, or a picture of no size, is left alone.
    CDevelopParams off(0);
    // Compared exactly below, since a crop left alone must keep its very number. The picture of
    // width 0 is refused before anything is divided by it.
    off.Crop.Left = 0.3;
    pv::FitDevelopCropToSize(off, 400, 300);
    EXPECT_EQ(off.Crop.Left, 0.3);
    off.Crop.Active = 1;
    pv::FitDevelopCropToSize(off, 0, 300);
    EXPECT_EQ(off.Crop.Left, 0.3);
}

// Copy lets the user choose groups and remembers the choice, and paste changes the groups in the
// clipboard and no others. The later parts cover a sidecar beside the file and stored settings
// that cannot be read.
TEST_F(ViewerDevelopCommandsTest, CopyOffersTheGroupsChosenLastAndPasteChangesOnlyTheGroupsItHolds)
{
    ASSERT_TRUE(Open(m_dir.path() / "single.jpg"));
    const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
    ASSERT_FALSE(entry.IsNull());
    // Reads the settings back from wherever they are kept for this file, and fails if they do not
    // parse.
    const auto stored = [&] {
        std::u16string text;
        if (entry->HasEncoderPlugIn())
            entry->GetAsset()->GetOriginalDevelopSettings(text);
        else
            entry->GetAsset()->GetDevelopSettings(text, kReadCatalogThenFile, 0);
        CDevelopParams params(0);
        EXPECT_EQ(ParseDevelopSettings(text, params), 1);
        return params;
    };
    // A clipboard without settings gives an empty set of groups, so a missing copy shows up as a
    // wrong group and not as a crash.
    const auto clipboardGroups = [] {
        CDevelopParams params(0);
        DevelopGroupMask groups;
        const std::optional<std::u16string> text = PasteDevelopSettingsFromClipboard();
        if (text)
            ParseDevelopSettingsGroups(*text, params, groups);
        return std::make_pair(params, groups);
    };
    // Nothing stored yet: nothing to copy.
    EXPECT_FALSE(State(pv::VIEWER_COPY_DEVELOP_SETTINGS).first);
    CDevelopParams settings(0);
    settings.WhiteBalance.Active = 1;
    settings.WhiteBalance.AsShot = 0;
    settings.WhiteBalance.Temperature = 6500;
    settings.Sharpening.Active = 1;
    settings.Sharpening.Amount = 40;
    std::u16string text;
    WriteAllDevelopSettings(settings, text);
    ASSERT_TRUE(m_viewer->GetPeriphery()->ApplyDevelopSettingsText(text));
    ASSERT_TRUE(State(pv::VIEWER_COPY_DEVELOP_SETTINGS).first);

    // The first copy offers every group but red-eye; the choice is offered again at the next copy.
    std::vector<DevelopGroupMask> offered;
    bool accept = true;
    // Plays the dialog: it notes the groups offered and then chooses the white balance alone.
    // Whether it is accepted depends on the variable, which changes between the two copies.
    pv::GetViewerPeripheryHooks().chooseDevelopGroups = [&](Viewer&, DevelopGroupMask& mask) {
        offered.push_back(mask);
        mask = DevelopGroupMask{};
        mask.WhiteBalance = 1;
        return accept;
    };
    m_viewer->RunCommand(pv::VIEWER_COPY_DEVELOP_SETTINGS);
    ASSERT_EQ(offered.size(), 1u);
    // Red-eye marks places in one particular picture, so that group is not offered for other
    // pictures by default.
    DevelopGroupMask all;
    all.SetAll();
    all.ClearRedEye();
    EXPECT_TRUE(offered[0] == all);
    auto [copied, groups] = clipboardGroups();
    EXPECT_EQ(groups.WhiteBalance, 1);
    EXPECT_EQ(groups.Sharpening, 0);
    EXPECT_EQ(copied.WhiteBalance.Temperature, 6500);
    // Cancelled: the clipboard keeps what it held.
    ASSERT_TRUE(CopyDevelopSettingsToClipboard(u"[Exposure]\nActive=1\n"));
    accept = false;
    m_viewer->RunCommand(pv::VIEWER_COPY_DEVELOP_SETTINGS);
    ASSERT_EQ(offered.size(), 2u);
    // The second copy offers what was chosen in the first, white balance without sharpening. It
    // was cancelled, so the text put on the clipboard before it is still there.
    EXPECT_EQ(offered[1].WhiteBalance, 1);
    EXPECT_EQ(offered[1].Sharpening, 0);
    EXPECT_EQ(PasteDevelopSettingsFromClipboard().value_or(u""), u"[Exposure]\nActive=1\n");

    // Pasting only a white balance changes it and keeps the file's sharpening.
    CDevelopParams warmer(0);
    warmer.WhiteBalance.Active = 1;
    warmer.WhiteBalance.AsShot = 0;
    warmer.WhiteBalance.Temperature = 8000;
    DevelopGroupMask balanceOnly;
    balanceOnly.WhiteBalance = 1;
    std::u16string pasted;
    WriteDevelopSettings(warmer, balanceOnly, pasted);
    ASSERT_TRUE(CopyDevelopSettingsToClipboard(pasted));
    m_viewer->RunCommand(pv::VIEWER_PASTE_DEVELOP_SETTINGS);
    const CDevelopParams after = stored();
    EXPECT_EQ(after.WhiteBalance.Temperature, 8000);
    // The pasted text had no sharpening group. Its absence means "leave it", not "switch it off".
    EXPECT_EQ(after.Sharpening.Active, 1);
    EXPECT_EQ(after.Sharpening.Amount, 40);
    // A file with settings beside it in a sidecar asks first; Cancel writes nothing.
    WriteFile(m_dir.path() / "single.jpg.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
    for (const int answer : {IDCANCEL, IDOK}) {
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scoped(&prompts);
        prompts.QueueAnswer(answer);
        // Each round pastes its own temperature, so the stored number tells which paste got
        // through: after Cancel it is still 8000 and never 3000, after OK it is 9000.
        warmer.WhiteBalance.Temperature = answer == IDOK ? 9000 : 3000;
        WriteDevelopSettings(warmer, balanceOnly, pasted);
        ASSERT_TRUE(CopyDevelopSettingsToClipboard(pasted));
        m_viewer->RunCommand(pv::VIEWER_PASTE_DEVELOP_SETTINGS);
        EXPECT_EQ(prompts.Questions().size(), 1u) << answer;
        EXPECT_EQ(stored().WhiteBalance.Temperature, answer == IDOK ? 9000 : 8000) << answer;
    }
    // Removed so that the paste below meets no question about the sidecar.
    fs::remove(m_dir.path() / "single.jpg.xmp");
    // Stored settings that cannot be read are left alone, not replaced by defaults and the paste.
    ASSERT_TRUE(m_viewer->GetPeriphery()->ApplyDevelopSettingsText(u"<broken"));
    m_viewer->RunCommand(pv::VIEWER_PASTE_DEVELOP_SETTINGS);
    std::u16string kept;
    entry->GetAsset()->GetOriginalDevelopSettings(kept);
    // The text is unchanged to the letter. Mixing the paste with defaults would have thrown away
    // settings that another reader might still understand.
    EXPECT_EQ(kept, u"<broken");
}

// The setting is stored, so the test turns it twice and leaves it as it found it. The expectations
// are relative to that first value, whatever it was.
TEST_F(ViewerDevelopCommandsTest, AutoCollapseToggledTwiceIsAsBefore)
{
    ASSERT_TRUE(Open(m_dir.path() / "single.jpg"));
    const bool before = pv::ReadAutoCollapse();
    // Only the Develop session's page has groups to collapse.
    EXPECT_FALSE(State(pv::VIEWER_AUTOCOLLAPSE_DEVELOP_GROUPS).first);
    m_viewer->RunCommand(pv::VIEWER_AUTOCOLLAPSE_DEVELOP_GROUPS);
    // Outside a Develop session the command is off, and running it all the same changes nothing.
    EXPECT_EQ(pv::ReadAutoCollapse(), before);
    m_viewer->m_inDevelopMode = 1;
    EXPECT_EQ(State(pv::VIEWER_AUTOCOLLAPSE_DEVELOP_GROUPS), std::make_pair(true, before));
    m_viewer->RunCommand(pv::VIEWER_AUTOCOLLAPSE_DEVELOP_GROUPS);
    EXPECT_EQ(State(pv::VIEWER_AUTOCOLLAPSE_DEVELOP_GROUPS), std::make_pair(true, !before));
    m_viewer->RunCommand(pv::VIEWER_AUTOCOLLAPSE_DEVELOP_GROUPS);
    EXPECT_EQ(pv::ReadAutoCollapse(), before);
    m_viewer->m_inDevelopMode = 0;
}

// The four commands read or write files beside a picture that has gone. None of them may recreate
// the picture from its original or touch what lies next to it, because those may be the last
// copies.
TEST_F(ViewerDevelopCommandsTest, SettingsCommandsOnAFileThatWentAskAboutItAndChangeNothing)
{
    // A kept original and settings beside the file give each command something to do.
    const fs::path file = m_dir.path() / "gone.jpg";
    fs::copy_file(m_dir.path() / "single.jpg", file);
    const fs::path originals(
        orquil::text::Utf16ToUtf8(GetOriginalsFolderPath(orquil::text::Utf8ToUtf16(file.string()))));
    fs::create_directories(originals);
    fs::copy_file(file, originals / "gone.jpg");
    const fs::path sidecar = m_dir.path() / "gone.jpg.xmp";
    const std::string sidecarText = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
    WriteFile(sidecar, sidecarText);
    ASSERT_TRUE(CopyDevelopSettingsToClipboard(u"[Exposure]\nActive=1\n"));
    ASSERT_TRUE(Open(file));
    const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
    ASSERT_FALSE(entry.IsNull());
    if (!entry->HasEncoderPlugIn())
        GTEST_SKIP() << "no encoder writes JPEG files here";
    // The sidecar must be known to the asset, as one of the commands is offered because of it.
    ASSERT_TRUE(entry->GetAsset()->HasXmpSidecar(true));
    const WORD commands[] = {pv::VIEWER_PASTE_DEVELOP_SETTINGS, pv::VIEWER_REAPPLY_ORIGINAL_SETTINGS,
                             pv::VIEWER_REVERT_TO_ORIGINAL, pv::VIEWER_DISCARD_ORIGINAL};
    // All four are offered while the file is there, so each of them reaches its own check for the
    // missing file in the second loop.
    for (const WORD command : commands)
        ASSERT_TRUE(State(command).first) << command;
    fs::remove(file);
    for (const WORD command : commands) {
        SCOPED_TRACE(command);
        // New prompts for each command, so the count of one question belongs to this command
        // alone.
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scope(&prompts);
        m_viewer->RunCommand(command);
        // Only the question whether the catalogue should forget the file (No keeps it there).
        ASSERT_EQ(prompts.Questions().size(), 1u);
        EXPECT_EQ(prompts.Questions()[0].type & 0xFu, static_cast<UINT>(MB_YESNO));
        EXPECT_FALSE(fs::exists(file));
        EXPECT_TRUE(fs::exists(originals / "gone.jpg")) << "the kept original stays";
        std::ifstream in(sidecar, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), sidecarText) << "the sidecar stays";
        // The entry is still shown after the question, so the next command in the loop has
        // something to work on.
        ASSERT_FALSE(m_viewer->GetCurrentEntry().IsNull());
    }
}

// The remembered choice is shared by copy and paste: having pasted a sharpening, the user is
// offered just that group at the next copy.
TEST_F(ViewerDevelopCommandsTest, TheNextCopyOffersTheGroupsOfTheSettingsPastedLast)
{
    ASSERT_TRUE(Open(m_dir.path() / "single.jpg"));
    CDevelopParams settings(0);
    settings.WhiteBalance.Active = 1;
    settings.WhiteBalance.AsShot = 0;
    settings.WhiteBalance.Temperature = 6500;
    settings.Sharpening.Active = 1;
    settings.Sharpening.Amount = 40;
    std::u16string text;
    WriteAllDevelopSettings(settings, text);
    // Stored first, since copying is off for a picture without settings.
    ASSERT_TRUE(m_viewer->GetPeriphery()->ApplyDevelopSettingsText(text));
    // Only a sharpening comes from the clipboard.
    CDevelopParams sharper(0);
    sharper.Sharpening.Active = 1;
    sharper.Sharpening.Amount = 80;
    DevelopGroupMask sharpeningOnly;
    sharpeningOnly.Sharpening = 1;
    std::u16string pasted;
    WriteDevelopSettings(sharper, sharpeningOnly, pasted);
    ASSERT_TRUE(CopyDevelopSettingsToClipboard(pasted));
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    m_viewer->RunCommand(pv::VIEWER_PASTE_DEVELOP_SETTINGS);
    std::vector<DevelopGroupMask> offered;
    pv::GetViewerPeripheryHooks().chooseDevelopGroups = [&](Viewer&, DevelopGroupMask& mask) {
        offered.push_back(mask);
        // Cancelled, because only the mask offered to the dialog matters here.
        return false;
    };
    ASSERT_TRUE(State(pv::VIEWER_COPY_DEVELOP_SETTINGS).first);
    m_viewer->RunCommand(pv::VIEWER_COPY_DEVELOP_SETTINGS);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_TRUE(offered[0] == sharpeningOnly);
}

} // namespace periphery_develop_test
} // namespace orquil::test

namespace orquil::test {
namespace periphery_name_dialog_test {

// The box names a file whose name could not be handled. Without a name the static text and the
// icon have to do; a long one is fitted to the label.
TEST(CUnicodeErrDlgTest, AnEmptyNameShowsOnlyTheIconAndTheStaticTexts)
{
    EnsureApplication();
    CUnicodeErrDlg empty(nullptr, u"");
    // Taken before the dialog is initialised, to show that an empty name leaves the text as it
    // was.
    const QString staticText = empty.TextLabel()->text();
    empty.OnInitDialog();
    EXPECT_EQ(empty.TextLabel()->text(), staticText);
    EXPECT_TRUE(empty.NameLabel()->text().isEmpty());
    EXPECT_FALSE(empty.IconLabel()->pixmap().isNull());

    // A long name is shortened in the middle and shown whole in its tip.
    const std::u16string name = u"/very/long/folder/" + std::u16string(300, u'x') + u"/caf\u00e9.jpg";
    CUnicodeErrDlg named(nullptr, name);
    named.OnInitDialog();
    EXPECT_FALSE(named.NameLabel()->text().isEmpty());
    // U+2026 is the ellipsis that replaces the middle. The end of the name stays readable, as the
    // next check on ".jpg" shows, because the extension helps to recognise the file.
    EXPECT_TRUE(named.NameLabel()->text().contains(QChar(0x2026)));
    EXPECT_TRUE(named.NameLabel()->text().endsWith(QStringLiteral(".jpg")));
    EXPECT_EQ(named.NameLabel()->toolTip(), QString::fromStdU16String(name));
    // Without metadata no white balance is recorded.
    EXPECT_EQ(orquil::viewer::ClassifyCameraWhiteBalance(DirEntryRefCountPtr()), 0);
}

} // namespace periphery_name_dialog_test
} // namespace orquil::test

namespace orquil::test {
namespace periphery_output_test {

namespace fs = std::filesystem;
namespace pv = orquil::viewer;

// Uses the pictures and the viewer of the develop tests and adds recording hooks for printing.
// SetUp and TearDown call the base class by hand: first when setting up, last when taking down.
class ViewerOutputTest : public periphery_develop_test::ViewerDevelopCommandsTest {
protected:
    void SetUp() override
    {
        ViewerDevelopCommandsTest::SetUp();
        pv::GetViewerOutputHooks() = {};
        // Copies what matters out of the request, including the sizes of its images, because the
        // request belongs to the caller and is not kept after the call. The 1 reports a finished
        // print.
        pv::GetViewerOutputHooks().print = [this](Viewer&, pv::ViewerPrintRequest& request) {
            Printed printed;
            printed.kind = request.kind;
            printed.entries = request.entries.GetCount();
            for (const auto& image : request.images)
                printed.sizes.emplace_back(image->GetWidth(-1), image->GetHeight(-1));
            printed.key = request.optionsKey;
            printed.edited = request.edited;
            printed.selection = request.selection;
            m_printed.push_back(printed);
            return 1;
        };
    }
    void TearDown() override
    {
        // Releases the Shift key that a test may have pretended to hold, since the provider is
        // global.
        orquil::widgets::SetKeyStateProvider({});
        pv::GetViewerOutputHooks() = {};
        ViewerDevelopCommandsTest::TearDown();
    }
    struct Printed {
        // Starts at -1, so a request whose kind was not taken over cannot be mistaken for a real
        // one.
        int kind = -1;
        int entries = 0;
        std::vector<std::pair<int, int>> sizes;
        std::u16string key;
        bool edited = false;
        RECT selection{0, 0, 0, 0};
    };
    std::vector<Printed> m_printed;
};

// One command prints three different things: the file, the picture as changed in the view, or the
// whole list while Shift is held. The kind recorded by the hook tells them apart.
TEST_F(ViewerOutputTest, AnUnsavedChangeIsPrintedAsItStandsAndShiftPrintsTheList)
{
    ASSERT_TRUE(Open(m_dir.path() / "single.jpg"));
    EXPECT_TRUE(State(pv::VIEWER_FILE_PRINT).first);
    m_viewer->RunCommand(pv::VIEWER_FILE_PRINT);
    ASSERT_EQ(m_printed.size(), 1u);
    EXPECT_EQ(m_printed[0].kind, pv::ViewerPrintRequest::Entry);
    EXPECT_EQ(m_printed[0].key, std::u16string(kProgramRegistryKey) + u"\\PrintOptions");

    // Turned a quarter in View mode and not saved: the turned picture is printed.
    const CDIBPtr turned = CDIBFactory::Acquire()->GetDIB(48, 64, 24);
    ASSERT_FALSE(turned.IsNull());
    // The turned picture is 48 x 64 where the file is 64 x 48, so the size shows that the change
    // was printed and not the file.
    m_viewer->ApplyViewEdit(turned, CString(u"Rotate"));
    m_viewer->RunCommand(pv::VIEWER_FILE_PRINT);
    ASSERT_EQ(m_printed.size(), 2u);
    EXPECT_EQ(m_printed[1].kind, pv::ViewerPrintRequest::Images);
    EXPECT_EQ(m_printed[1].sizes, (std::vector<std::pair<int, int>>{{48, 64}}));

    // Shift: every printable file of the list.
    orquil::widgets::SetKeyStateProvider([](int key) -> SHORT { return key == VK_SHIFT ? SHORT(0x8000) : 0; });
    m_viewer->RunCommand(pv::VIEWER_FILE_PRINT);
    ASSERT_EQ(m_printed.size(), 3u);
    EXPECT_EQ(m_printed[2].kind, pv::ViewerPrintRequest::EntryList);
    EXPECT_EQ(m_printed[2].entries, 1);
    // In Edit mode the list print refuses.
    m_viewer->m_inEditMode = 1;
    m_viewer->RunCommand(pv::VIEWER_FILE_PRINT);
    EXPECT_EQ(m_printed.size(), 3u);
    m_viewer->m_inEditMode = 0;
    // Takes the turn back, so that no unsaved change is left when the frame goes away.
    m_viewer->RunCommand(VIEWER_EDIT_UNDOALL);
}

TEST_F(ViewerOutputTest, ASelectionInTheViewPrintsOnlyThatPart)
{
    ASSERT_TRUE(Open(m_dir.path() / "single.jpg"));
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();
    ASSERT_NE(view, nullptr);
    m_viewer->RunCommand(pv::VIEWER_FILE_PRINT);
    // The selection is in pixels of the picture and lies well inside its 64 x 48. It must arrive
    // at the print with the same four numbers.
    view->SetSelection(RECT{10, 5, 40, 30});
    m_viewer->RunCommand(pv::VIEWER_FILE_PRINT);
    ASSERT_EQ(m_printed.size(), 2u);
    EXPECT_EQ(m_printed[0].selection.right, 0) << "no selection: the print chooses the part";
    EXPECT_EQ(m_printed[1].selection.left, 10);
    EXPECT_EQ(m_printed[1].selection.top, 5);
    EXPECT_EQ(m_printed[1].selection.right, 40);
    EXPECT_EQ(m_printed[1].selection.bottom, 30);
    view->ClearSelection();
}

// The session's canvas is handed over as an image of 30 x 20, together with the entry it belongs
// to. The canvas wins over the file as long as there is one.
TEST_F(ViewerOutputTest, InEditModeTheCanvasIsPrintedRatherThanTheFile)
{
    ASSERT_TRUE(Open(m_dir.path() / "single.jpg"));
    m_viewer->resize(800, 600);
    ASSERT_TRUE(
        PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    ASSERT_TRUE(m_viewer->StartEditMode());
    ASSERT_FALSE(m_viewer->IsSessionBusy());
    // A crop applied in the session: the canvas is smaller than the file.
    const CDIBPtr cropped = CDIBFactory::Acquire()->GetDIB(30, 20, 24);
    ASSERT_FALSE(cropped.IsNull());
    m_viewer->GetEditManager()->SetImage(cropped, CDIBPtr(), 0, 0);
    ASSERT_TRUE(State(pv::VIEWER_FILE_PRINT).first);
    m_viewer->RunCommand(pv::VIEWER_FILE_PRINT);
    ASSERT_EQ(m_printed.size(), 1u);
    EXPECT_EQ(m_printed[0].kind, pv::ViewerPrintRequest::EditedImage);
    EXPECT_EQ(m_printed[0].entries, 1);
    EXPECT_EQ(m_printed[0].sizes, (std::vector<std::pair<int, int>>{{30, 20}}));
    EXPECT_TRUE(m_printed[0].edited);

    // A session without a canvas prints the file.
    m_viewer->GetEditManager()->SetImage(CDIBPtr(), CDIBPtr(), 0, 0);
    m_viewer->RunCommand(pv::VIEWER_FILE_PRINT);
    ASSERT_EQ(m_printed.size(), 2u);
    EXPECT_EQ(m_printed[1].kind, pv::ViewerPrintRequest::Entry);
    // No image goes along this time, and the kind is that of a plain file.
    EXPECT_TRUE(m_printed[1].sizes.empty());
    // Gives the session its canvas back before the frame is taken down.
    m_viewer->GetEditManager()->SetImage(cropped, CDIBPtr(), 0, 0);
}

// Sounds can be in the list but not on paper. With nothing printable, and also with no print
// dialog installed, both commands are off.
TEST_F(ViewerOutputTest, NothingToPrintInAListOfSoundsAndNoPrintingWithoutTheDialog)
{
    periphery_audio_test::WriteWave(m_dir.path() / "only.wav");
    const std::vector<std::u16string> paths = {orquil::text::Utf8ToUtf16((m_dir.path() / "only.wav").string())};
    ViewerOpenRequest request;
    request.paths = &paths;
    request.startIndex = 0;
    request.listMode = ViewerOpenRequest::Replace;
    request.flags = 0;
    // The result is not looked at, as a list with no picture in it may be refused or shown empty.
    // Printing must be off either way.
    m_viewer->OnOpenRequest(request);
    EXPECT_FALSE(State(pv::VIEWER_FILE_PRINTALL).first);
    EXPECT_FALSE(State(pv::VIEWER_FILE_PRINT).first);

    ASSERT_TRUE(Open(m_dir.path() / "single.jpg"));
    EXPECT_TRUE(State(pv::VIEWER_FILE_PRINTALL).first);
    pv::GetViewerOutputHooks().print = {};
    EXPECT_FALSE(State(pv::VIEWER_FILE_PRINT).first);
    EXPECT_FALSE(State(pv::VIEWER_FILE_PRINTALL).first);
}

/// Records what the frames are told was added.
class AddedFilesHost final : public IBrowserFrameHost {
public:
    bool QueryCloseFrame(CShellFrame*) override { return true; }
    void OnBrowserFrameClose(CBrowser*) override {}
    void OpenStartupWizard(HWND, int, int) override {}
    void EnsureViewerFrame(CBrowser*) override {}
    bool OpenInViewer(CBrowser*, const std::vector<std::u16string>&, int, std::uint32_t, bool) override
    {
        return false;
    }
    bool ShowOnlineFrame(CBrowser*) override { return false; }
    void RefreshCategoryAccelerators(CBrowser*) override {}
    void BroadcastDirEntriesAdded(const DirEntryRefCountPtr& folder, const CDirRefTable& entries,
                                  std::uint32_t flags) override
    {
        // Keeps folder, count and flags of each notice. Together they show that the right folder
        // was told, and once for each export.
        added.push_back({folder, entries.GetCount(), flags});
    }
    struct Added {
        DirEntryRefCountPtr folder;
        int count;
        std::uint32_t flags;
    };
    std::vector<Added> added;
};

// During the export the background engine is paused and images are held in whole buffers. Both
// settings must be back afterwards as they were before, even after a cancel and even if the engine
// had been paused earlier.
TEST_F(ViewerOutputTest, ExportHoldsTheBackgroundAndWholeBuffersThenTellsTheFramesOfTheFilesWritten)
{
    CBackgroundEngine engine;
    ScopedPreviewEngine installed(engine);
    AddedFilesHost host;
    // The host is global, and so is the row block setting read below. Both are saved here and put
    // back at the end of the test.
    IBrowserFrameHost* const before = IBrowserFrameHost::Get();
    IBrowserFrameHost::Set(&host);
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    ASSERT_TRUE(factory);
    const int rowBlocks = factory->GetRowBlocksAllowed();
    factory->SetRowBlocksAllowed(CDIB::RowBlocksAllowed);
    struct Seen {
        int entries;
        int page;
        bool paused;
        int rowBlocks;
    };
    // Filled inside the hook, so it describes the state while the export dialog is open, which
    // nothing outside could observe.
    std::vector<Seen> seen;
    // Null at first, which makes the hook answer 0 for a cancel. Set to an entry later on, it
    // becomes the file reported as written.
    DirEntryRefCountPtr written;
    pv::GetViewerOutputHooks().exportImages = [&](Viewer&, pv::ViewerExportRequest& request) {
        seen.push_back({request.entries.GetCount(), request.page, engine.GetState() == BGSTATE_PAUSED,
                        factory->GetRowBlocksAllowed()});
        if (written.IsNull())
            return 0; // cancelled
        request.outputs.Add(written);
        return 1;
    };

    // Without an entry the dialog shows an empty list; a cancel leaves the engine and the
    // factory as they were.
    EXPECT_EQ(m_viewer->GetPeriphery()->GetOutput().ExportResult(u""), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].entries, 0);
    EXPECT_TRUE(seen[0].paused);
    EXPECT_EQ(seen[0].rowBlocks, CDIB::RowBlocksNever);
    EXPECT_NE(engine.GetState(), BGSTATE_PAUSED);
    EXPECT_EQ(factory->GetRowBlocksAllowed(), CDIB::RowBlocksAllowed);
    // No file was written, so the frames hear nothing.
    EXPECT_TRUE(host.added.empty());

    // The page shown goes out, and the frames list the file written in its folder.
    ASSERT_TRUE(Open(m_dir.path() / "pages.tif"));
    m_viewer->GoToPage(2);
    // Changing the page takes effect once that page is shown, so it is waited for. The export must
    // then name page 2 and not the first.
    ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetCurrentImage()->GetCurrentPage() == 2; }));
    written = m_viewer->GetCurrentEntry();
    m_viewer->RunCommand(pv::VIEWER_FILE_EXPORT);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].entries, 1);
    EXPECT_EQ(seen[1].page, 2);
    ASSERT_EQ(host.added.size(), 1u);
    EXPECT_TRUE(host.added[0].folder == written->GetParent());
    EXPECT_EQ(host.added[0].count, 1);
    EXPECT_EQ(host.added[0].flags, 0u);

    // An engine paused already (by an Edit session) stays paused afterwards.
    engine.Pause();
    // The engine was paused by someone else before this export. Resuming it at the end would start
    // work that the other side wanted held.
    m_viewer->RunCommand(pv::VIEWER_FILE_EXPORT);
    EXPECT_EQ(engine.GetState(), BGSTATE_PAUSED);
    engine.Resume();

    pv::GetViewerOutputHooks().exportImages = {};
    factory->SetRowBlocksAllowed(rowBlocks);
    IBrowserFrameHost::Set(before);
}

// Three conditions switch the export on, a dialog, a picture and feature 43, and the test takes
// each away in turn.
TEST_F(ViewerOutputTest, ExportNeedsItsFeatureAndAShownPicture)
{
    pv::GetViewerOutputHooks().exportImages = [](Viewer&, pv::ViewerExportRequest&) { return 0; };
    EXPECT_FALSE(State(pv::VIEWER_FILE_EXPORT).first) << "nothing shown";
    ASSERT_TRUE(Open(m_dir.path() / "single.jpg"));
    EXPECT_TRUE(State(pv::VIEWER_FILE_EXPORT).first);
    SetFeatureEnabled(43, FALSE);
    EXPECT_FALSE(State(pv::VIEWER_FILE_EXPORT).first) << "feature off";
    SetFeatureEnabled(43, TRUE);
    pv::GetViewerOutputHooks().exportImages = {};
    EXPECT_FALSE(State(pv::VIEWER_FILE_EXPORT).first) << "no export dialog";
}

// The wizard gets the picture shown, and its answer says whether it changed anything. Just then
// the picture is loaded again, as a needless reload would cost time and reset the view.
TEST_F(ViewerOutputTest, BatchProcessingTakesTheShownEntryAndReloadsWhenItChanged)
{
    EXPECT_FALSE(State(pv::VIEWER_BATCH_PROCESS).first) << "no wizard";
    std::vector<int> lists;
    int answer = 0;
    pv::GetViewerOutputHooks().batchProcess = [&](Viewer&, const CDirRefTable& entries) {
        lists.push_back(entries.GetCount());
        return answer;
    };
    EXPECT_FALSE(State(pv::VIEWER_BATCH_PROCESS).first) << "no entry";
    ASSERT_TRUE(Open(m_dir.path() / "single.jpg"));
    EXPECT_TRUE(State(pv::VIEWER_BATCH_PROCESS).first);
    // The number so far, since opening the picture may have loaded it already. The checks are on
    // the difference.
    const int reloads = m_viewer->GetReloadCount();
    m_viewer->RunCommand(pv::VIEWER_BATCH_PROCESS);
    EXPECT_EQ(m_viewer->GetReloadCount(), reloads) << "nothing changed";
    answer = 1;
    m_viewer->RunCommand(pv::VIEWER_BATCH_PROCESS);
    // The list had one entry in both runs.
    EXPECT_EQ(lists, (std::vector<int>{1, 1}));
    EXPECT_GT(m_viewer->GetReloadCount(), reloads);
    pv::GetViewerOutputHooks().batchProcess = {};
}

// The eight tools share one hook and are told apart by the command passed to it. Each must reload
// the picture and tell the panes when it reports a change, and do neither when it does not.
TEST_F(ViewerOutputTest, BatchToolsTakeTheShownEntryAndReloadWhenItChanged)
{
    const WORD commands[] = {pv::VIEWER_TOOLS_CONVERT,        pv::VIEWER_TOOLS_TIMESTAMP,
                             pv::VIEWER_TOOLS_ROTATE,         pv::VIEWER_TOOLS_BATCH_DEVELOP,
                             pv::VIEWER_TOOLS_BATCH_EXPOSURE, pv::VIEWER_TOOLS_BATCH_RESIZE,
                             pv::VIEWER_TOOLS_BATCH_RENAME,   pv::VIEWER_TOOLS_BATCH_ICC_PROFILE};
    // The panes of the frame hear of the file the tool changed.
    struct Changes final : Observer {
        std::vector<std::u16string> paths;
        bool Update(Observable*, void* hint) override
        {
            // Other notices arrive on the same hub. The dynamic cast gives null for them, so only
            // changed entries are collected.
            if (const auto* changed = dynamic_cast<const DirEntriesChangedUT*>(static_cast<const UpdateType*>(hint)))
                for (int i = 0; i < changed->GetEntries().GetCount(); ++i)
                    paths.push_back(changed->GetEntries().GetAt(i)->GetPath());
            return true;
        }
    } changes;
    for (WORD command : commands)
        EXPECT_FALSE(State(command).first) << command << ": no tools";
    std::vector<std::pair<WORD, int>> runs;
    int answer = 0;
    pv::GetViewerOutputHooks().batchTool = [&](Viewer&, WORD command, const CDirRefTable& entries) {
        runs.emplace_back(command, entries.GetCount());
        return answer;
    };
    EXPECT_FALSE(State(pv::VIEWER_TOOLS_ROTATE).first) << "no entry";
    ASSERT_TRUE(Open(m_dir.path() / "single.jpg"));
    for (WORD command : commands) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(State(command).first);
        answer = 0;
        const int reloads = m_viewer->GetReloadCount();
        changes.paths.clear();
        m_viewer->GetNotificationHub().AddObserver(&changes);
        m_viewer->RunCommand(command);
        EXPECT_EQ(m_viewer->GetReloadCount(), reloads) << "nothing changed";
        EXPECT_TRUE(changes.paths.empty());
        answer = 1;
        m_viewer->RunCommand(command);
        m_viewer->GetNotificationHub().RemoveObserver(&changes);
        EXPECT_GT(m_viewer->GetReloadCount(), reloads);
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.back(), std::make_pair(command, 1));
        // Exactly one path: the run that changed nothing gave no notice and the other gave one.
        EXPECT_EQ(changes.paths, std::vector<std::u16string>{m_viewer->GetCurrentEntry()->GetPath()});
    }
    pv::GetViewerOutputHooks().batchTool = {};
}

// Compares each feature with the tools it switches off, and also checks that the other tools stay
// on. Feature 41 has an empty list, so switching it off must leave every tool in the table
// enabled.
TEST_F(ViewerOutputTest, TheBatchToolsFollowTheirFeaturesAndNeedAPictureThatWasRead)
{
    pv::GetViewerOutputHooks().batchTool = [](Viewer&, WORD, const CDirRefTable&) { return 0; };
    pv::GetViewerOutputHooks().batchProcess = [](Viewer&, const CDirRefTable&) { return 0; };
    ASSERT_TRUE(Open(m_dir.path() / "single.jpg"));
    struct Case {
        int featureOff;
        std::vector<WORD> off;
    };
    const Case cases[] = {
        {37, {pv::VIEWER_TOOLS_BATCH_DEVELOP}},
        {38, {pv::VIEWER_BATCH_PROCESS}},
        {39, {pv::VIEWER_TOOLS_BATCH_ICC_PROFILE}},
        {40, {pv::VIEWER_TOOLS_BATCH_EXPOSURE}},
        {41, {}},
    };
    const WORD tools[] = {
        pv::VIEWER_TOOLS_CONVERT,      pv::VIEWER_TOOLS_ROTATE,       pv::VIEWER_TOOLS_BATCH_DEVELOP,
        pv::VIEWER_BATCH_PROCESS,      pv::VIEWER_TOOLS_TIMESTAMP,    pv::VIEWER_TOOLS_BATCH_EXPOSURE,
        pv::VIEWER_TOOLS_BATCH_RESIZE, pv::VIEWER_TOOLS_BATCH_RENAME, pv::VIEWER_TOOLS_BATCH_ICC_PROFILE};
    for (const Case& c : cases) {
        // A new table in each round undoes the feature switched off in the round before, so the
        // cases do not add up.
        CFeatureTable::Instance() = CFeatureTable();
        SetFeatureEnabled(c.featureOff, FALSE);
        for (WORD command : tools) {
            const bool expected = std::find(c.off.begin(), c.off.end(), command) == c.off.end();
            EXPECT_EQ(State(command).first, expected) << "feature " << c.featureOff << " off, " << command;
        }
    }
    CFeatureTable::Instance() = CFeatureTable();

    // A file the decoder could not read has no format: the tools that rewrite it stay off.
    WriteFile(m_dir.path() / "broken.jpg", "not a picture");
    // The entry must exist for the states to be about this file, which the next line asserts. The
    // picture itself cannot be decoded, and that is the point.
    Open(m_dir.path() / "broken.jpg");
    ASSERT_FALSE(m_viewer->GetCurrentEntry().IsNull());
    for (WORD command : {pv::VIEWER_TOOLS_CONVERT, pv::VIEWER_TOOLS_ROTATE, pv::VIEWER_BATCH_PROCESS,
                         pv::VIEWER_TOOLS_BATCH_RESIZE, pv::VIEWER_TOOLS_BATCH_EXPOSURE})
        EXPECT_FALSE(State(command).first) << command;
    pv::GetViewerOutputHooks().batchTool = {};
    pv::GetViewerOutputHooks().batchProcess = {};
}

} // namespace periphery_output_test
} // namespace orquil::test

namespace orquil::test {
namespace periphery_test {

// The modes a plug-in offers form a radio group of commands. The exposure warning after it is an
// ordinary switch that has to reach the stored option, the tick and the view.
TEST_F(ViewerPeripheryTest, PlugInViewModeTwoTicksItsItemOnlyAndTheExposureWarningToggles)
{
    ASSERT_TRUE(Open(Folder() / "colour.jpg"));
    std::vector<int> set;
    pv::GetViewerPeripheryHooks().plugInViewMode = [] { return 2; };
    pv::GetViewerPeripheryHooks().setPlugInViewMode = [&](int mode) { set.push_back(mode); };
    // Mode 2 ticks 1565, and command 1567 sets mode 4 below. The mode is thus the command less
    // 1563.
    for (WORD command = pv::kFirstPlugInViewMode; command <= pv::kLastPlugInViewMode; ++command)
        EXPECT_EQ(State(command), std::make_pair(true, command == 1565)) << command;
    m_viewer->RunCommand(1567);
    EXPECT_EQ(set, std::vector<int>{4});
    // Mode 0 has no command of its own in the range, so no item is ticked.
    pv::GetViewerPeripheryHooks().plugInViewMode = [] { return 0; };
    for (WORD command = pv::kFirstPlugInViewMode; command <= pv::kLastPlugInViewMode; ++command)
        EXPECT_FALSE(State(command).second) << command;

    // The option is stored and may start either way. It is read first, and the second press at the
    // end puts it back.
    bool before = false;
    WithGroup(m_options->GetViewerOptions(),
              [&](CViewerOptions& viewer) { before = viewer.ViewerShowExposureWarning != 0; });
    EXPECT_EQ(State(pv::VIEWER_EXPOSURE_WARNING), std::make_pair(true, before));
    m_viewer->RunCommand(pv::VIEWER_EXPOSURE_WARNING);
    EXPECT_EQ(State(pv::VIEWER_EXPOSURE_WARNING), std::make_pair(true, !before));
    EXPECT_EQ(m_viewer->GetImageViewWnd()->GetView()->GetExposureWarning(), before ? 0 : 1);
    m_viewer->RunCommand(pv::VIEWER_EXPOSURE_WARNING);
    EXPECT_EQ(State(pv::VIEWER_EXPOSURE_WARNING).second, before);
}

} // namespace periphery_test
} // namespace orquil::test
