// The viewer's frame and picture view offscreen over a folder of real pictures: the list in natural
// order, moving through it, zoom, pages, full screen and a folder that changes outside; the
// viewer's own file-association check on private desktop folders.
#include "standalone/viewer/MainFrame.h"
#include "standalone/viewer/MenuBar.h"
#include "standalone/viewer/StatusBar.h"
#include "standalone/viewer/ToolBar.h"
#include "standalone/viewer/VisualStyle.h"
#include "standalone/viewer/OptionsDialog.h"
#include "standalone/viewer/ViewerOptions.h"
#include "standalone/viewer/PictureView.h"
#include "standalone/viewer/ViewerApp.h"
#include "standalone/viewer/ViewerKeys.h"
#include "standalone/viewer/ViewerStartUp.h"
#include "standalone/viewer/ViewerStrings.h"

#include "core/FileAssociationCheck.h"
#include "core/RegistrySettings.h"
#include "core/ThreadLib.h"
#include "core/Volumes.h"
#include "core/ui/BitmapFunctions.h"
#include "core/ui/DialogTemplates.h"
#include "imageio/EncodeParams.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imageio/Image.h"
#include "imageio/SaveAsRequest.h"
#include "imageio/Wallpaper.h"
#include "metadata/CMetadataList.h"
#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/kernel/CommandRunner.h"
#include "platform/kernel/Synch.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "plugins/PlugInManager.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "tests/viewer/MultiPageTiff.h"
#include "ui/dialogs/AboutBox.h"
#include "ui/dialogs/CWindowFader.h"
#include "ui/dialogs/HelpPages.h"
#include "imageview/ImageView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QImage>
#include <QGuiApplication>
#include <QMenu>
#include <QHelpEvent>
#include <QMessageBox>
#include <QToolTip>
#include <QWheelEvent>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QScreen>

#include <gtest/gtest.h>

#include <tiffio.h>

#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <map>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using namespace orquil::standalone;

namespace {

// Gives each test a private folder of pictures, a viewer application object and a frame, with
// prompts scripted and the Open dialog replaced by a callback. The suite set-up builds a program
// folder with language bundle and decoder plug-in and loads both; SetUp then writes the pictures
// and makes the frame. Tests drive the frame through Open, Key and KeyAndPump and read the outcome
// from the view, the status parts and the recorded prompts.
class PictureViewTest : public ::testing::Test {
protected:
    // Lays out a folder as the viewer expects beside its executable, with lang/1033 and PlugIns,
    // and points the viewer at it before the two loaders run. No executable is written there; only
    // its path is used. A fixture derived from this one inherits the method, so it runs once more
    // for that suite with a new folder.
    static void SetUpTestSuite()
    {
        orquil::test::EnsureApplication();
        // A function-local static runs its initialiser once in the process, even though this
        // method runs again for the derived fixture's suite.
        static const DWORD threads = ThreadLib::Initialize();
        (void)threads;
        CDIBFactory::CreateInstance();
        // Held by pointer so that TearDownTestSuite decides when the folder goes, instead of
        // leaving that to the destruction of statics at exit.
        program = new orquil::test::ScopedTempDir;
        fs::create_directories(program->path() / "lang" / "1033");
        fs::copy_file(fs::path(ORQUIL_LANG_DIR) / "1033" / "OrquilVXVantor7.rcc",
                      program->path() / "lang" / "1033" / "OrquilVXVantor7.rcc");
        fs::create_directories(program->path() / "PlugIns");
        fs::copy_file(ZELSTD_PLUGIN_PATH, program->path() / "PlugIns" / "IDE_ZELStd.qxm");
        SetViewerExecutablePathForTest(program->path() / "OrquilVXVantor7");
        ASSERT_TRUE(LoadLanguageLibrary());
        ASSERT_TRUE(LoadDecoderPlugIns());
    }
    static void TearDownTestSuite()
    {
        // The plug-ins are shut down while the folder they were loaded from still exists; deleting
        // the folder comes after that.
        ThePlugInManager().Shutdown();
        SetViewerExecutablePathForTest({});
        delete program;
        program = nullptr;
    }
    // The sizes tell the pictures apart: imgN.jpg is 80 + N wide and 60 high, so img5.jpg is 85 x
    // 60 and img12.jpg is 92 x 60. Many expected widths and status texts below rest on this, as do
    // the counts, which start from these twelve pictures.
    void SetUp() override
    {
        // img1..img12, a PDF, a sub-folder and a file no decoder takes.
        for (int i = 1; i <= 12; ++i)
            ASSERT_TRUE(orquil::test::WriteTestJpeg(Path("img" + std::to_string(i) + ".jpg"), 80 + i, 60, i));
        orquil::test::WriteFile(Path("manual.pdf"), "%PDF-1.4\n%%EOF\n");
        fs::create_directories(Path("sub"));
        ASSERT_TRUE(orquil::test::WriteTestJpeg(Path("sub") / "inner.jpg", 20, 20));
        orquil::test::WriteFile(Path("data.bin"), std::string(100, '\x7f'));
        app = std::make_unique<CApp>(nullptr);
        // The association check asks the desktop and the user: only the tests of it switch it on.
        verifyAssociations = TheVelquoOptions().verifyFileAssocs;
        TheVelquoOptions().verifyFileAssocs = 0;
        // The Open dialog answers what the test chose and remembers where it was asked.
        CMainFrameWnd::SetOpenFileChooser([this](QWidget*, const std::u16string& start) {
            // Recorded before the answer is given, so a test can tell that the dialog was offered,
            // how often, and with which start folder, even when the choice is empty.
            openedIn.push_back(start);
            return choice;
        });
        // The frame comes last: by now the association check is off and the Open dialog is
        // replaced, so nothing the frame does from its creation on can reach the real desktop or
        // wait for a user.
        MakeFrame();
    }
    void TearDown() override
    {
        // The frame goes before the application object, and while the scripted prompts and the
        // chooser are still installed, so that closing it cannot open a real dialog.
        frame.reset();
        app.reset();
        // The chooser captures this fixture object, so it must be taken out before the object is
        // destroyed.
        CMainFrameWnd::SetOpenFileChooser({});
        // The options are one object shared by the whole process; a value left behind would reach
        // the next test.
        TheVelquoOptions().verifyFileAssocs = verifyAssociations;
    }
    // Replaces the current frame by a new one. Pointers taken from the old frame, such as its
    // picture view, are dead afterwards. The ASSERT ends only this method, so a test that calls it
    // goes on after a failure.
    void MakeFrame()
    {
        // The old frame is destroyed before the new one is built; assigning directly would keep
        // both alive while the new one is constructed.
        frame.reset();
        frame = std::make_unique<CMainFrameWnd>(u"Viewer");
        ASSERT_NE(frame->Create(nullptr), nullptr);
        // A fixed size, whatever placement the options asked for. A test of the restored placement
        // therefore has to build its frame without this method.
        frame->resize(640, 480);
    }

    fs::path Path(const std::string& name) const { return folder.path() / name; }
    std::u16string Text(const fs::path& path) const { return orquil::text::Utf8ToUtf16(path.string()); }

    // The listing is started here by hand, so the view's own start timer is taken back, and so is
    // the watch that follows the listing: either, firing for real in the middle of a test, would
    // list the folder again behind its back. The tests of those timers fire them on a TestClock.
    PView* Open(const std::string& name)
    {
        // Opening makes a view that knows only this one picture; the neighbours arrive with the
        // listing. The steps that follow need this order: the start timer goes before the listing
        // is begun by hand, and the watch timer after the listing has ended, since that end is
        // what sets it.
        frame->NewPictureView(Text(Path(name)));
        PView* view = frame->GetPictureView();
        KillTimer(frame->GetHwnd(), kTimerDiscovery);
        view->StartDiscovery();
        // The end of the listing reaches the view as a message, so the event loop must run here.
        // EXPECT is used because ASSERT needs a function that returns nothing; after a timeout the
        // caller still gets the view, with a list that may be incomplete.
        EXPECT_TRUE(orquil::test::PumpUntil([&] { return !view->IsDiscovering(); }));
        KillTimer(frame->GetHwnd(), kTimerWatch);
        // The caller does not own the view. The pointer must be fetched again after MakeFrame or a
        // reset of the frame.
        return view;
    }
    // Delivers what the keys and menus posted to the frame.
    static void Pump() { QApplication::processEvents(QEventLoop::AllEvents); }
    // Hands the key to the frame's window procedure and returns without running the event loop.
    // The command the key stands for is still in the queue then, which lets a test change
    // something between the key and its command.
    void Key(int vk, Qt::KeyboardModifiers modifiers = {})
    {
        // Has to stay alive until WndProc returns, since it supplies the modifiers held while the
        // key is handled. It ends with this method, so the next key starts without them.
        orquil::widgets::CEventKeyState state(modifiers, Qt::NoButton);
        frame->WndProc(frame->GetHwnd(), WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
    }
    void KeyAndPump(int vk, Qt::KeyboardModifiers modifiers = {})
    {
        Key(vk, modifiers);
        // Several rounds, since handling one posted message may post another: a key posts a
        // command, and the command may post further work. What a worker thread does is not waited
        // for here; tests that need it use PumpUntil.
        for (int i = 0; i < 5; ++i)
            Pump();
    }
    std::string FileName(PView* view) { return fs::path(orquil::text::Utf16ToUtf8(view->GetCurrentPath())).filename(); }

    // Shared by the tests of a suite and null outside it. Tests must leave its contents as they
    // are.
    static orquil::test::ScopedTempDir* program;
    // Declared before the application object and the frame, so it is destroyed after them and the
    // pictures outlast their users.
    orquil::test::ScopedTempDir folder;
    std::unique_ptr<CApp> app;
    std::unique_ptr<CMainFrameWnd> frame;
    // Collects the questions of a whole test, those asked during set-up included. Tests that go
    // through several steps therefore note the size first and compare against it.
    orquil::window::CScriptedPromptService prompts;
    // Installs the scripted prompts for the lifetime of the fixture. It must stay below prompts:
    // members are destroyed in reverse order, so the service is taken out before the object behind
    // it goes.
    orquil::window::CScopedPromptService promptScope{&prompts};
    // The start folder of every Open dialog asked for, in order; its size is the number of times
    // the dialog was offered.
    std::vector<std::u16string> openedIn;
    // The path the replaced Open dialog returns. Empty stands for a dialog that was cancelled.
    std::u16string choice;
    // The value TearDown writes back. The initial 1 counts when SetUp ended before saving the real
    // one, as in a skipped test, because TearDown runs even then.
    DWORD verifyAssociations = 1;
};

orquil::test::ScopedTempDir* PictureViewTest::program = nullptr;

TEST_F(PictureViewTest, TheFolderIsListedInNaturalOrderAndTheKeysMoveThroughIt)
{
    PView* view = Open("img5.jpg");
    ASSERT_EQ(view->GetCount(), 12) << "the PDF, the sub-folder and the unknown file stay out";
    EXPECT_EQ(FileName(view), "img5.jpg");
    // Status part 0 holds the position counted from 1 and the count, while GetCurrentIndex counts
    // from 0: img5.jpg has index 4 and shows as 5/12.
    EXPECT_EQ(frame->GetStatusText(0), QStringLiteral("5/12"));
    EXPECT_EQ(frame->GetStatusPartCount(), 7);
    // img5.jpg is 80 + 5 = 85 wide; the part starts with width, height and bits a pixel. Only the
    // start is compared, so what follows may change freely.
    EXPECT_TRUE(frame->GetStatusText(3).startsWith(QStringLiteral("85x60x24b"))) << frame->GetStatusText(3).toStdString();

    struct Step {
        const char* what;
        int vk;
        Qt::KeyboardModifiers modifiers;
        const char* expected;
        const char* status;
    };
    // Each step starts where the one before ended, so the order matters. At the ends the keys
    // differ: from img12.jpg Page Down stays at 12/12, while Space goes round to 1/12 and
    // Backspace from there back to 12/12.
    const Step steps[] = {
        {"Home goes to the first", VK_HOME, {}, "img1.jpg", "1/12"},
        {"Next after img1 is img2, not img10", VK_SPACE, {}, "img2.jpg", "2/12"},
        {"End goes to the last", VK_END, {}, "img12.jpg", "12/12"},
        {"Page Down stops at the end", VK_NEXT, {}, "img12.jpg", "12/12"},
        {"Space on the last wraps to the first", VK_SPACE, {}, "img1.jpg", "1/12"},
        {"Backspace on the first wraps to the last", kVkBack, {}, "img12.jpg", "12/12"},
        {"Page Up goes back one", VK_PRIOR, {}, "img11.jpg", "11/12"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        KeyAndPump(s.vk, s.modifiers);
        EXPECT_EQ(FileName(view), s.expected);
        EXPECT_EQ(frame->GetStatusText(0).toStdString(), s.status);
    }
    EXPECT_FALSE(frame->IsMenuItemEnabled(ID_VIEW_NEXT) && view->GetCurrentIndex() == 11);
}

TEST_F(PictureViewTest, AKeyPressedBeforeTheListingStepsThroughTheListThatArrivesBeforeItsCommand)
{
    // A hidden file sorts first and is listed as any other picture.
    ASSERT_TRUE(orquil::test::WriteTestJpeg(Path(".hidden.jpg"), 30, 20));
    struct Case {
        const char* what;
        int vk;
        const char* expected;
        const char* status;
    };
    // With .hidden.jpg in front there are thirteen entries and img5.jpg is the sixth, so the next
    // is img6.jpg at 7/13 and the previous img4.jpg at 5/13. A step worked out against the
    // one-entry list would instead wrap round to an end.
    const Case cases[] = {
        {"Space goes on to the next, not round to the first", VK_SPACE, "img6.jpg", "7/13"},
        {"Backspace goes back to the previous, not round to the last", kVkBack, "img4.jpg", "5/13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Not through Open, which would wait for the listing and leave no moment at which only one
        // picture is known.
        frame->NewPictureView(Text(Path("img5.jpg")));
        PView* view = frame->GetPictureView();
        ASSERT_EQ(view->GetCount(), 1) << "before the listing only the opened picture is known";
        // The key is read while the list holds the one picture; the listing ends and is taken in
        // (its end message delivered by hand, which waits for the worker) before the key's
        // command comes out of the queue.
        Key(c.vk);
        // Started after the key, so that the key was read with the short list and its command is
        // carried out with the long one.
        view->StartDiscovery();
        ASSERT_TRUE(view->IsDiscovering());
        SendMessageW(view->GetHwnd(), WM_VIEW_DISCOVERED, static_cast<WPARAM>(view->m_viewNumber), 0);
        ASSERT_EQ(view->GetCount(), 13);
        for (int i = 0; i < 5; ++i)
            Pump();
        // The command acts on the list as it is when the command arrives: the view has kept
        // img5.jpg as current although its index moved from 0 to 5.
        EXPECT_EQ(FileName(view), c.expected);
        EXPECT_EQ(frame->GetStatusText(0).toStdString(), c.status);
    }
}

TEST_F(PictureViewTest, TheListingKeepsPicturesAndLinksToThemInNaturalOrder)
{
    const fs::path many = Path("many");
    fs::create_directories(many);
    // The sharp s is written as its two UTF-8 bytes, and the literals are split after them because
    // a hex escape takes in every hex digit that follows: joined, the 9 of 9.jpg would become part
    // of the escape.
    for (const char* name : {"b.JPG", "a10.jpg", "a2.jpg", "A02.jpg", "a1.tif", "\xc3\x9f" "9.jpg", "\xc3\x9f" "10.jpg",
                             "z\xff" ".jpg", "x 1.jpg", "x01.jpg", ".jpg", "noext", "manual.pdf", "notes.txt"})
        orquil::test::WriteFile(many / name, "x");
    // A folder with a picture's extension, a link to it and a link to nothing must all stay out;
    // of the links only link3.jpg, which leads to a real file, is kept. The extension alone is
    // therefore not enough.
    fs::create_directories(many / "folder.jpg");
    fs::create_symlink(many / "a2.jpg", many / "link3.jpg");
    fs::create_symlink(many / "folder.jpg", many / "linked-folder.jpg");
    fs::create_symlink(many / "gone.jpg", many / "dangling.jpg");

    bool exists = false;
    std::vector<std::string> names;
    for (const std::u16string& path : ListViewableFiles(Text(many), &exists, nullptr)) {
        // Paths come back in full, as the folder, one slash and the name, whatever the bytes of
        // the name are.
        ASSERT_EQ(path.rfind(Text(many) + u"/", 0), 0u);
        names.push_back(fs::path(orquil::text::Utf16ToUtf8(path)).filename().string());
    }
    EXPECT_TRUE(exists);
    // Case and leading zeros tie in the natural order: the stored name decides, the same each run;
    // names without a sort key (a sharp s, a byte that is no UTF-8) still sort by number.
    const std::vector<std::string> expected = {"a1.tif", "A02.jpg", "a2.jpg", "a10.jpg", "b.JPG", "link3.jpg",
                                               "\xc3\x9f" "9.jpg", "\xc3\x9f" "10.jpg", "x01.jpg", "x 1.jpg", "z\xff" ".jpg"};
    // Left out are the folder and its link, the dangling link, the PDF, the text file, noext, and
    // .jpg, whose name is nothing but an extension. Digits compare as numbers, so a2.jpg comes
    // before a10.jpg, and b.JPG shows that the extension is taken in any case.
    EXPECT_EQ(names, expected);

    // Set before the call, so the listing finds itself cancelled from the start and returns no
    // part of what it could have read.
    const std::atomic<bool> cancelled{true};
    EXPECT_TRUE(ListViewableFiles(Text(many), &exists, &cancelled).empty());
    EXPECT_TRUE(ListViewableFiles(Text(many / "gone"), &exists, nullptr).empty());
    EXPECT_FALSE(exists);
    EXPECT_TRUE(ListViewableFiles(Text(many / "b.JPG"), &exists, nullptr).empty());
    EXPECT_FALSE(exists) << "a file is no folder";
}

// Checks that a new listing takes over existing entries by path instead of making them anew, so
// that whatever hangs on an entry survives a change in the folder. The order is that of the new
// paths, not of the old list.
TEST(PictureViewListing, ARelistingKeepsTheEntriesStillThereAndMakesTheNewOnes)
{
    std::vector<std::unique_ptr<CFileSysEntry>> old;
    for (const char16_t* path : {u"/f/a.jpg", u"/f/b.jpg", u"/f/c.jpg"})
        old.push_back(std::make_unique<CFileSysEntry>(path));
    old.push_back(nullptr); // an entry already handed on
    // Plain pointers taken before the merge, since the merge moves ownership out of the old list.
    // Comparing addresses afterwards proves that the same objects were handed on and not copies
    // with equal paths.
    const CFileSysEntry* a = old[0].get();
    const CFileSysEntry* b = old[1].get();
    const CFileSysEntry* c = old[2].get();
    // The new listing is b, d, a: b and a are taken from the old list, d is made, and c is not
    // asked for and stays behind. The null slot in the old list must be passed over.
    const std::vector<std::unique_ptr<CFileSysEntry>> merged = MergeListing(old, {u"/f/b.jpg", u"/f/d.jpg", u"/f/a.jpg"});
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].get(), b);
    EXPECT_EQ(merged[1]->GetPath(), u"/f/d.jpg");
    EXPECT_EQ(merged[2].get(), a);
    EXPECT_EQ(old[2].get(), c) << "a file no longer listed stays with the old list";
    // By now the old list has empty slots where a and b stood, besides the one it began with; an
    // empty listing still gives an empty result.
    EXPECT_TRUE(MergeListing(old, {}).empty());
}

TEST_F(PictureViewTest, ZoomStepsAndFitFactors)
{
    struct Case {
        const char* what;
        double zoom;
        double in;
        double out;
        int step;
    };
    // The steps run from 5 % at index 0 to 10000 % at index 19, and the ends hold. Zooming goes to
    // the neighbour above or below the value itself: 1.23 goes in to 1.5 and out to 1.0. Its
    // nearest step is 1.0 at index 7, since 0.23 is less than the 0.27 to 1.5.
    const Case cases[] = {
        {"100 % goes to 150 % and 70 %", 1.0, 1.5, 0.7, 7},
        {"10000 % stays in", 100.0, 100.0, 70.0, 19},
        {"5 % stays out", 0.05, 0.1, 0.05, 0},
        {"1.23 keeps the step of 100 %", 1.23, 1.5, 1.0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(NextZoomIn(c.zoom), c.in);
        EXPECT_DOUBLE_EQ(NextZoomOut(c.zoom), c.out);
        EXPECT_EQ(NearestZoomStep(c.zoom), c.step);
    }
    EXPECT_DOUBLE_EQ(FitFactor(800, 600, 100, 100), 1.0) << "a small picture is never enlarged";
    // The smaller of the two ratios wins: 800 / 1600 is 0.5 and 600 / 600 is 1, so the width
    // decides.
    EXPECT_DOUBLE_EQ(FitFactor(800, 600, 1600, 600), 0.5);
    // 100 / 1000000 would be 0.0001, which the lower bound raises to 0.01.
    EXPECT_DOUBLE_EQ(FitFactor(100, 100, 1000000, 100), 0.01) << "no less than 1 %";

    // Zoom to a selection: a selection larger than the screen still gives a zoom above 0.
    EXPECT_DOUBLE_EQ(SelectionZoom(1000, 800, RECT{0, 0, 99, 99}), 8.0);
    // A selection's edges are inclusive: 0 to 99 is 100 pixels, so 800 / 100 gives 8. Here it is
    // 4000 pixels, for which a ratio in whole numbers would be 0; the result has to stay a
    // fraction.
    EXPECT_GT(SelectionZoom(1000, 800, RECT{0, 0, 3999, 3999}), 0.0);
    // Two pixels would allow 800 / 2 = 400, but the zoom ends at the highest step, 100.
    EXPECT_DOUBLE_EQ(SelectionZoom(1000, 800, RECT{0, 0, 1, 1}), 100.0);

    // Through the view and its keys: actual size, then zoom in and out.
    PView* view = Open("img3.jpg");
    KeyAndPump(kVkSlash);
    EXPECT_EQ(frame->GetZoomMode(), kZoomActualSize);
    EXPECT_EQ(frame->GetStatusText(5), QStringLiteral("100%"));
    KeyAndPump(kVkPlus);
    EXPECT_DOUBLE_EQ(view->GetZoom(), 1.5);
    EXPECT_EQ(frame->GetStatusText(5), QStringLiteral("150%"));
    // Back to 100 % first, so that zooming out is measured from there: it gives 70 %, where a step
    // down from 150 % would only reach 100 %.
    KeyAndPump(kVkSlash);
    KeyAndPump(kVkMinus);
    EXPECT_DOUBLE_EQ(view->GetZoom(), 0.7);
    EXPECT_EQ(frame->GetStatusText(5), QStringLiteral("70%"));
    // The image view's window follows the zoom, never below 5 x 5.
    ImageView* imageView = view->GetImageView();
    // img3.jpg is 83 wide; 83 * 0.7 is 58.1, and adding 0.5 before the cast rounds it to the
    // nearest whole number, 58.
    EXPECT_EQ(imageView->width(), static_cast<int>(83 * 0.7 + 0.5));
}

TEST_F(PictureViewTest, ThePagesOfAThreePageTiff)
{
    ASSERT_TRUE(orquil::test::WriteMultiPageTiff(Path("pages.tif"), 3));
    PView* view = Open("pages.tif");
    ASSERT_TRUE(view->CanDecodeCurrent());
    ASSERT_EQ(view->GetCurrentImage()->GetPageCount(), 3);
    struct Step {
        const char* what;
        int vk;
        Qt::KeyboardModifiers modifiers;
        int page;
    };
    // With Shift the keys that otherwise move between pictures move between pages. The steps build
    // on each other and the pages count from 0, so the last of three is page 2; at either end the
    // page holds and does not wrap.
    const Step steps[] = {
        {"Shift+Page Down: the next page", VK_NEXT, Qt::ShiftModifier, 1},
        {"Shift+End: the last page", VK_END, Qt::ShiftModifier, 2},
        {"no page after the last", VK_NEXT, Qt::ShiftModifier, 2},
        {"Shift+Home: the first page", VK_HOME, Qt::ShiftModifier, 0},
        {"no page before the first", VK_PRIOR, Qt::ShiftModifier, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        KeyAndPump(s.vk, s.modifiers);
        EXPECT_EQ(view->GetImageView()->GetPage(), s.page);
        // The two menu items follow the page after each step: with three pages, forward is offered
        // on pages 0 and 1 and back on pages 1 and 2.
        EXPECT_EQ(frame->IsMenuItemEnabled(ID_VIEW_PAGE_FORWARD), s.page < 2);
        EXPECT_EQ(frame->IsMenuItemEnabled(ID_VIEW_PAGE_BACK), s.page > 0);
    }
}

TEST_F(PictureViewTest, FullScreenInAndOutUnderACoverWindow)
{
    PView* view = Open("img1.jpg");
    // A child widget counts as visible only when its window is shown, so without this the checks
    // on the menu bar below would mean nothing.
    frame->show();
    KeyAndPump('F');
    EXPECT_TRUE(frame->IsFullScreen());
    EXPECT_TRUE(frame->IsMenuItemChecked(ID_VIEW_FULL_SCREEN));
    EXPECT_EQ(frame->GetCoverWindow(), nullptr) << "the cover goes when the switch ends";
    // In full screen the picture view holds the whole window: no menu bar, no status bar.
    EXPECT_FALSE(frame->GetMenuBar()->isVisible());
    view->SetFullScreen(false);
    EXPECT_FALSE(frame->IsFullScreen());
    EXPECT_TRUE(frame->GetMenuBar()->isVisible());
    EXPECT_EQ(frame->GetCoverWindow(), nullptr);
    // Looks at all top-level windows, because a cover the frame no longer knows of could still be
    // on the screen while GetCoverWindow returns null.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && dynamic_cast<CWindowFader2*>(top) != nullptr) << "a cover was left";
}

TEST_F(PictureViewTest, AFolderThatChangesOutside)
{
    PView* view = Open("img5.jpg");
    ASSERT_EQ(view->GetCount(), 12);

    // A file added outside appears in its place in the order.
    ASSERT_TRUE(orquil::test::WriteTestJpeg(Path("img2a.jpg"), 30, 30));
    view->CheckFolder();
    // The folder is listed again on a worker: the window goes on with the list it has.
    EXPECT_TRUE(view->IsDiscovering());
    EXPECT_EQ(view->GetCount(), 12);
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return !view->IsDiscovering(); }));
    // The new list is taken in only when the end of the listing is handled by the event loop.
    // img2a.jpg then stands between img2.jpg and img3.jpg, so img5.jpg moves from fifth to sixth
    // place without being reloaded as another picture.
    EXPECT_EQ(view->GetCount(), 13);
    EXPECT_EQ(FileName(view), "img5.jpg");
    EXPECT_EQ(frame->GetStatusText(0), QStringLiteral("6/13"));
    KeyAndPump(VK_HOME);
    KeyAndPump(VK_SPACE);
    KeyAndPump(VK_SPACE);
    EXPECT_EQ(FileName(view), "img2a.jpg");

    // The shown file deleted outside: the next one shows.
    KeyAndPump(VK_END);
    KeyAndPump(VK_PRIOR);
    ASSERT_EQ(FileName(view), "img11.jpg");
    fs::remove(Path("img11.jpg"));
    // The questions are never cleared within a test, so the count before the check is the baseline
    // for the messages it causes.
    std::size_t asked = prompts.Questions().size();
    // A shown file that is gone is dealt with inside the call: the checks below follow without
    // running the event loop, unlike the added file above, which had to wait for a listing.
    view->CheckFolder();
    EXPECT_EQ(FileName(view), "img12.jpg");
    EXPECT_EQ(view->GetCount(), 12);
    EXPECT_TRUE(view->CanDecodeCurrent());
    // The user is told which file went.
    ASSERT_EQ(prompts.Questions().size(), asked + 1);
    EXPECT_NE(prompts.Questions().back().text.find(Text(Path("img11.jpg"))), std::u16string::npos);
    // The mask picks the icon bits out of the message box type and leaves the button bits aside.
    EXPECT_EQ(prompts.Questions().back().type & 0xF0u, static_cast<UINT>(MB_ICONWARNING));

    // The folder removed: the message and an empty view.
    fs::remove_all(folder.path());
    // The folder that goes is the fixture's own; nothing in this test can write or open a picture
    // after this point.
    asked = prompts.Questions().size();
    view->CheckFolder();
    EXPECT_EQ(view->GetCurrentImage(), nullptr);
    EXPECT_FALSE(view->GetImageView()->isVisible());
    EXPECT_EQ(frame->GetStatusText(6).toStdU16String(), orquil::lang::LoadString(kFolderGoneString));
    EXPECT_EQ(frame->GetStatusText(3).toStdU16String(), orquil::lang::LoadString(kNoPictureString));
    ASSERT_EQ(prompts.Questions().size(), asked + 1);
    EXPECT_EQ(prompts.Questions().back().text, orquil::lang::LoadString(kNoFileLeftString));
}

TEST_F(PictureViewTest, SteppingOntoAFileGoneOutsideAsksWhetherToCloseTheViewer)
{
    PView* view = Open("img5.jpg");
    ASSERT_EQ(view->GetCount(), 12);
    fs::remove(Path("img6.jpg"));
    // Cancel goes on to the entry (which shows no picture); OK closes the viewer.
    prompts.QueueAnswer(IDCANCEL);
    // img5.jpg has index 4, so this asks for index 5. The list still names img6.jpg, as nothing
    // has looked at the folder since it was deleted; the step itself finds the file missing.
    EXPECT_TRUE(view->GoTo(view->GetCurrentIndex() + 1));
    EXPECT_EQ(FileName(view), "img6.jpg");
    ASSERT_FALSE(prompts.Questions().empty());
    EXPECT_NE(prompts.Questions().back().text.find(Text(Path("img6.jpg"))), std::u16string::npos);
    EXPECT_EQ(prompts.Questions().back().caption, orquil::lang::LoadString(kFileMissingCaption));
    KeyAndPump(VK_HOME);
    const std::size_t asked = prompts.Questions().size();
    prompts.QueueAnswer(IDOK);
    // Index 5 is img6.jpg again, because Cancel left its entry in the list. With OK the step is
    // refused, returns false and the shown picture stays.
    EXPECT_FALSE(view->GoTo(5));
    EXPECT_EQ(prompts.Questions().size(), asked + 1);
    EXPECT_NE(FileName(view), "img6.jpg");
}

TEST_F(PictureViewTest, TheLastFileGoneOutsideLeavesNoPictureAndSaysSo)
{
    // Removed before the viewer opens, so that the listing itself finds a single picture. The
    // sub-folder and data.bin stay, which shows that a folder with other things in it still counts
    // as having no picture left.
    for (int i = 2; i <= 12; ++i)
        fs::remove(Path("img" + std::to_string(i) + ".jpg"));
    fs::remove(Path("manual.pdf"));
    PView* view = Open("img1.jpg");
    ASSERT_EQ(view->GetCount(), 1);
    fs::remove(Path("img1.jpg"));
    const std::size_t asked = prompts.Questions().size();
    view->CheckFolder();
    EXPECT_EQ(view->GetCount(), 0);
    // The file that went, then that no picture is left; the title says so too.
    ASSERT_EQ(prompts.Questions().size(), asked + 2);
    EXPECT_EQ(prompts.Questions().back().text, orquil::lang::LoadString(kNoFileLeftString));
    EXPECT_EQ(frame->windowTitle().toStdU16String(),
              orquil::lang::LoadString(kNoFileTitle) + u" - " + orquil::lang::LoadString(kProductString));
    EXPECT_EQ(frame->GetStatusText(0), QStringLiteral("0/0"));
}

TEST_F(PictureViewTest, WithNoPictureLeftTheViewerOffersTheOpenDialogAndEndsWhenItIsCancelled)
{
    struct Case {
        const char* name;
        bool folderGone; // else the last file goes
        bool chooseAnother;
    };
    const Case cases[] = {
        {"last file gone, another chosen", false, true},
        {"last file gone, cancelled", false, false},
        {"folder gone, cancelled", true, false},
    };
    // The other picture lives in a folder of its own, which no case removes.
    orquil::test::ScopedTempDir elsewhere;
    const fs::path other = elsewhere.path() / "other.jpg";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(other, 40, 30));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, named after its flags: only-la, only-lc and only-fc. Nothing one
        // case removed is missed by the next.
        const fs::path photos = folder.path() / (std::string("only-") + (c.folderGone ? "f" : "l") +
                                                 (c.chooseAnother ? "a" : "c"));
        fs::create_directories(photos);
        ASSERT_TRUE(orquil::test::WriteTestJpeg(photos / "one.jpg", 50, 40));
        // An earlier case can have closed the frame, so each starts with a new one; the view
        // fetched below belongs to it.
        MakeFrame();
        openedIn.clear();
        choice = c.chooseAnother ? Text(other) : std::u16string();
        frame->NewPictureView(Text(photos / "one.jpg"));
        PView* view = frame->GetPictureView();
        view->StartDiscovery();
        ASSERT_TRUE(orquil::test::PumpUntil([&] { return !view->IsDiscovering(); }));
        ASSERT_EQ(view->GetCount(), 1);
        if (c.folderGone)
            fs::remove_all(photos);
        else
            fs::remove(photos / "one.jpg");
        const std::size_t asked = prompts.Questions().size();
        view->CheckFolder();
        // More than before, not one more: a last file that went brings two messages, a folder that
        // went only one. The last message is the same in both.
        ASSERT_GT(prompts.Questions().size(), asked);
        EXPECT_EQ(prompts.Questions().back().text, orquil::lang::LoadString(kNoFileLeftString));
        // The picture is dropped, and the Open dialog is offered once.
        ASSERT_TRUE(orquil::test::PumpUntil([&] { return !openedIn.empty(); }));
        // More rounds after the first offer, so that a second one, or the closing that follows a
        // cancelled dialog, has had its turn before the checks.
        for (int i = 0; i < 5; ++i)
            Pump();
        EXPECT_EQ(openedIn.size(), 1u);
        EXPECT_TRUE(openedIn[0].empty());
        // A chosen file gives the frame a new view. A cancelled dialog leaves it without one, so
        // the copy command is off, the position reads 0/0 and the frame closes.
        if (c.chooseAnother) {
            ASSERT_NE(frame->GetPictureView(), nullptr);
            EXPECT_EQ(frame->GetPictureView()->GetCurrentPath(), Text(other));
            EXPECT_FALSE(frame->IsClosing());
        } else {
            EXPECT_EQ(frame->GetPictureView(), nullptr);
            EXPECT_FALSE(frame->IsMenuItemEnabled(ID_VIEW_COPY));
            EXPECT_EQ(frame->GetStatusText(0), QStringLiteral("0/0"));
            EXPECT_TRUE(frame->IsClosing());
        }
    }
}

/// Reads every message box that shows and closes it with its first button.
class BoxAnswerer : public QObject {
public:
    // A filter on the application object sees the events of all objects in the main thread, so
    // boxes created deep inside the viewer are caught without knowing them.
    BoxAnswerer() { qApp->installEventFilter(this); }
    ~BoxAnswerer() override { qApp->removeEventFilter(this); }
    std::vector<QString> shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show) {
            shown.push_back(box->text());
            // The click is queued. The filter runs before the box has even handled its Show event,
            // so a direct click would come too early; queued, it is carried out by the event loop
            // that the open box runs. The box as context drops the call if the box is gone by
            // then.
            QMetaObject::invokeMethod(
                box,
                [box] {
                    // value(0) gives a null pointer for a box without buttons, where operator[]
                    // would read past the list.
                    if (QAbstractButton* ok = box->buttons().value(0))
                        ok->click();
                },
                Qt::QueuedConnection);
        }
        // The events are only watched; returning true would keep them from their receivers.
        return false;
    }
};

TEST_F(PictureViewTest, TheViewersNoticesAreShownAsMessageBoxes)
{
    PView* view = Open("img5.jpg");
    ASSERT_EQ(view->GetCount(), 12);
    BoxAnswerer answerer;
    {
        // While this object lives, prompts are real message boxes instead of scripted answers. The
        // inner block ends it before the check that the scripted service is back.
        const CViewerPrompts boxes;
        fs::remove(Path("img5.jpg"));
        view->CheckFolder();
    }
    // The scripted answers of the other tests are back.
    EXPECT_EQ(orquil::window::GetPromptService(), &prompts);
    ASSERT_EQ(answerer.shown.size(), 1u);
    EXPECT_TRUE(answerer.shown[0].contains(QString::fromStdU16String(Text(Path("img5.jpg")))));
}

/// Volumes a test mounts and unmounts.
class TestVolumes final : public VolumeProvider {
public:
    explicit TestVolumes(std::vector<VolumeInfo> volumes) : m_volumes(std::move(volumes)) {}
    std::vector<VolumeInfo> GetVolumes() override
    {
        // Volumes may be asked for on one thread while Withdraw changes them on another; the lock
        // covers making the copy that is returned.
        std::lock_guard guard(m_lock);
        return m_volumes;
    }
    int Subscribe(std::function<void()> handler) override
    {
        std::lock_guard guard(m_lock);
        // The number is raised before it is used, so ids start at 1 and none is given twice.
        m_handlers[++m_nextId] = std::move(handler);
        return m_nextId;
    }
    void Unsubscribe(int id) override
    {
        std::lock_guard guard(m_lock);
        m_handlers.erase(id);
    }
    /// Unmounts a volume and tells the subscribers, from a thread of its own as the system does.
    void Withdraw(const std::u16string& root)
    {
        // The handlers are copied under the lock and called after it is released. The mutex is not
        // recursive, so a handler that asks for the volumes or unsubscribes would otherwise lock
        // up.
        std::vector<std::function<void()>> handlers;
        {
            std::lock_guard guard(m_lock);
            std::erase_if(m_volumes, [&](const VolumeInfo& volume) { return volume.root == root; });
            for (const auto& [id, handler] : m_handlers)
                handlers.push_back(handler);
        }
        // The join means that every handler has returned when Withdraw does. What a handler posted
        // to the main thread is still in its queue, so the test has to pump before it sees an
        // effect. A handler must not wait for the main thread, which is blocked here.
        std::thread([handlers] {
            for (const auto& handler : handlers)
                handler();
        }).join();
    }

private:
    std::mutex m_lock;
    std::vector<VolumeInfo> m_volumes;
    std::map<int, std::function<void()>> m_handlers;
    int m_nextId = 0;
};

TEST_F(PictureViewTest, ThePicturesDriveRemovedSaysSoAndOffersTheOpenDialog)
{
    VolumeInfo system;
    system.root = u"/";
    VolumeInfo card;
    card.root = Text(folder.path());
    card.removable = true;
    VolumeInfo other;
    other.root = Text(folder.path()) + u"-other";
    // All three roots are beginnings of the same text or nearly so: "/" leads to every path, the
    // card's root is the picture folder, and the other root is that folder's path with "-other"
    // behind it. Comparing must go by whole path components for the other volume not to count as
    // the picture's.
    auto volumes = std::make_shared<TestVolumes>(std::vector<VolumeInfo>{system, card, other});
    const std::shared_ptr<VolumeProvider> previous = GetVolumeProvider();
    SetVolumeProvider(volumes);
    // A new frame is needed, since the one from SetUp was made while the previous provider was
    // installed.
    MakeFrame();
    PView* view = Open("img5.jpg");
    ASSERT_EQ(view->GetCount(), 12);

    // Another drive going changes nothing.
    volumes->Withdraw(other.root);
    // Taken before pumping: whatever the first withdrawal posted is handled in the loop below and
    // would show as a new question.
    const std::size_t asked = prompts.Questions().size();
    for (int i = 0; i < 5; ++i)
        Pump();
    EXPECT_EQ(prompts.Questions().size(), asked);
    EXPECT_EQ(frame->GetPictureView(), view);

    // The picture's own drive going: the message, the picture dropped, the Open dialog.
    volumes->Withdraw(card.root);
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return !openedIn.empty(); }));
    ASSERT_EQ(prompts.Questions().size(), asked + 1);
    EXPECT_EQ(prompts.Questions().back().text, orquil::lang::LoadString(kDriveGoneString));
    EXPECT_EQ(prompts.Questions().back().caption, orquil::lang::LoadString(kDriveGoneCaption));
    EXPECT_EQ(frame->GetPictureView(), nullptr);
    // The frame goes first, while the provider it was made with is still installed. Only then is
    // the previous one put back for the tests that follow.
    frame.reset();
    SetVolumeProvider(previous);
}

/// Every paint of the picture area, the view's and its owner's, with what the view held then.
class PictureAreaPaints : public QObject {
public:
    // The owner is watched along with the view because the area behind the view is the parent's to
    // paint: a flash of background would come as a paint of the owner and not of the view.
    explicit PictureAreaPaints(ImageView* view) : m_view(view), m_owner(view->parentWidget())
    {
        m_view->installEventFilter(this);
        m_owner->installEventFilter(this);
    }
    ~PictureAreaPaints() override
    {
        m_view->removeEventFilter(this);
        m_owner->removeEventFilter(this);
    }
    struct Seen {
        Image* image;
        bool decoded;
    };
    std::vector<Seen> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Notes the state at the moment of each paint. Looking at the view afterwards would show
        // only the final picture and miss a short wrong one.
        if ((watched == m_view || watched == m_owner) && event->type() == QEvent::Paint)
            seen.push_back({m_view->GetImage(), m_view->GetImage() && m_view->GetImage()->IsPageDecoded(-1)});
        return false;
    }

private:
    ImageView* m_view;
    QWidget* m_owner;
};

// A step onto a picture not read ahead: the area is painted once that picture is decoded, the one
// before staying on the screen meanwhile, never the background or the next picture undecoded.
TEST_F(PictureViewTest, AStepPaintsTheAreaOnlyOnceTheNextPictureIsDecoded)
{
    frame->show();
    PView* view = Open("img3.jpg");
    // Waits until img4.jpg, at index 3, has been read ahead and the reader rests. img2.jpg at
    // index 1 is then still undecoded, which the step to the left needs.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return view->IsEntryDecoded(3) && !view->IsReadingAhead(); }));
    Pump();
    ImageView* imageView = view->GetImageView();
    ASSERT_TRUE(imageView->isVisible());
    ASSERT_FALSE(view->IsEntryDecoded(1));
    // Created only now, so that the paints of opening and showing the frame are not counted.
    PictureAreaPaints paints(imageView);
    // The key is sent without pumping; the waits below let the event loop run only as far as each
    // condition needs, with the paints recorded on the way.
    Key(VK_LEFT);
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return FileName(view) == "img2.jpg"; }));
    Image* next = view->GetCurrentImage();
    // Waits for a paint as well as for the decode, since with an empty record the loop below would
    // pass without having looked at anything.
    ASSERT_TRUE(orquil::test::PumpUntil(
        [&] { return next->IsPageDecoded(-1) && !imageView->IsDecodeRunning() && !paints.seen.empty(); }));
    Pump();
    EXPECT_FALSE(imageView->IsScreenHeld());
    for (const PictureAreaPaints::Seen& paint : paints.seen) {
        EXPECT_EQ(paint.image, next) << "a paint without the next picture";
        EXPECT_TRUE(paint.decoded) << "a paint of the next picture undecoded";
    }
}

TEST_F(PictureViewTest, APictureThatCannotBeDecodedShowsNoPictureAndTheKeysStillMove)
{
    // Only the first 20 bytes are kept: the file still has a picture's name and is listed, but
    // holds no picture data to decode.
    const std::string bytes = orquil::test::ReadFile(Path("img4.jpg"));
    orquil::test::WriteFile(Path("img4.jpg"), bytes.substr(0, 20));
    PView* view = Open("img4.jpg");
    EXPECT_FALSE(view->CanDecodeCurrent());
    EXPECT_EQ(frame->GetStatusText(3).toStdU16String(), orquil::lang::LoadString(kNoPictureString));
    EXPECT_FALSE(frame->IsMenuItemEnabled(ID_VIEW_ZOOM_IN));
    KeyAndPump(kVkPlus);
    EXPECT_DOUBLE_EQ(view->GetZoom(), 1.0) << "zoom does nothing without a picture";
    // The file that cannot be decoded stays an entry like any other, so stepping off it works and
    // the zoom commands come back with the next picture.
    KeyAndPump(VK_RIGHT);
    EXPECT_EQ(FileName(view), "img5.jpg");
    EXPECT_TRUE(view->CanDecodeCurrent());
    EXPECT_TRUE(frame->IsMenuItemEnabled(ID_VIEW_ZOOM_IN));
}

} // namespace

namespace {

TEST_F(PictureViewTest, TheFolderWatcherFollowsChangesOutside)
{
    // From here on timers run only when the test fires them, so the waiting times of the watcher
    // cost no real time and nothing fires between two checks.
    orquil::test::TestClock clock;
    PView* view = Open("img5.jpg");
    const HWND hwnd = frame->GetHwnd();
    // Started by hand, because Open took back the timer that would have done it.
    frame->WatchCurrentFolder();
    ASSERT_TRUE(frame->GetFolderWatcher().IsWatching());

    struct Step {
        const char* what;
        std::function<void()> change;
        int count;
        const char* shown;
    };
    // The second step builds on the first: twelve pictures become thirteen, and with the shown
    // img5.jpg gone twelve again, now showing img6.jpg.
    const Step steps[] = {
        {"a file added outside appears in order",
         [&] { ASSERT_TRUE(orquil::test::WriteTestJpeg(Path("img2a.jpg"), 30, 30)); }, 13, "img5.jpg"},
        {"the shown file deleted: the next one shows", [&] { fs::remove(Path("img5.jpg")); }, 12, "img6.jpg"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        // The watcher's post arms the settling timer; firing it lists the folder again.
        ASSERT_TRUE(orquil::test::PumpUntil([&] { return clock.Period(hwnd, kTimerFolderChanged) == 1500; }));
        // One change in the folder can arrive as several notices. They come together in this
        // timer, and only when it fires is the folder listed.
        ASSERT_TRUE(clock.Fire(hwnd, kTimerFolderChanged));
        ASSERT_TRUE(orquil::test::PumpUntil([&] { return !view->IsDiscovering(); }));
        EXPECT_EQ(view->GetCount(), s.count);
        EXPECT_EQ(FileName(view), s.shown);
        // The watch starts again a second later.
        EXPECT_FALSE(frame->GetFolderWatcher().IsWatching());
        ASSERT_TRUE(clock.Fire(hwnd, kTimerWatch));
        EXPECT_TRUE(frame->GetFolderWatcher().IsWatching());
    }

    // The folder removed: the message and an empty view, and no new watch.
    fs::remove_all(folder.path());
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return clock.Period(hwnd, kTimerFolderChanged) == 1500; }));
    ASSERT_TRUE(clock.Fire(hwnd, kTimerFolderChanged));
    EXPECT_EQ(view->GetCurrentImage(), nullptr);
    EXPECT_EQ(frame->GetStatusText(6).toStdU16String(), orquil::lang::LoadString(kFolderGoneString));
    // The result of firing is left unchecked, as the timer need not be set any more. Either way
    // there must be no watch on a folder that is gone.
    clock.Fire(hwnd, kTimerWatch);
    EXPECT_FALSE(frame->GetFolderWatcher().IsWatching());
}

TEST_F(PictureViewTest, ClosingWhileTheWatcherRunsEndsWithinTheJoin)
{
    Open("img1.jpg");
    frame->WatchCurrentFolder();
    ASSERT_TRUE(frame->GetFolderWatcher().IsWatching());
    // A flood of changes while the frame goes away.
    for (int i = 0; i < 50; ++i)
        orquil::test::WriteFile(Path("flood" + std::to_string(i) + ".txt"), "x");
    // The frame is destroyed while the watcher is busy with the fifty changes, and its thread must
    // have ended by the time this returns. The test passes by getting past this line: a thread
    // that never ends would hang here.
    frame.reset();
    SUCCEED();
}

} // namespace

namespace {

// The decoded pixels of a file, at full size.
CDIBPtr DecodeFile(const fs::path& path)
{
    const std::u16string name = orquil::text::Utf8ToUtf16(path.string());
    Image image(name.c_str(), 0);
    ImageDecodeRequest request;
    if (!image.Decode(request)) {
        // Reported without ending the test, as a function that returns a value cannot use ASSERT.
        // The empty pointer goes back to the caller, who has to check it before use.
        ADD_FAILURE() << "decode failed " << image.GetLastResult();
        return {};
    }
    CDIBPtr dib = image.GetPageDIB(-1);
    if (!dib.IsValid())
        ADD_FAILURE() << "no dib";
    return dib;
}

// Gives the sum of blue, green and red at a point, 0 to 765 for 8-bit channels, as a single number
// to compare pictures by. The bitmap must be valid: IsValid hands back the bitmap itself, which is
// null for an empty pointer.
int Channel(const CDIBPtr& dib, int x, int y)
{
    // Four bytes leave room for a 32-bit pixel; the fourth is not added.
    BYTE bgr[4] = {};
    dib.IsValid()->GetPixel(bgr, x, y);
    return bgr[0] + bgr[1] + bgr[2];
}

TEST_F(PictureViewTest, TwoRightTurnsAndSaveTurnTheFileByAHalfTurn)
{
    ASSERT_TRUE(orquil::test::WriteTestJpeg(Path("turn.jpg"), 96, 64, 3));
    const CDIBPtr before = DecodeFile(Path("turn.jpg"));
    ASSERT_TRUE(before.IsValid());
    PView* view = Open("turn.jpg");
    // A quarter turn swaps the sides, so the width reads 64 after the first turn and 96 again
    // after the second. Both turns are kept in memory; the file changes only with Save.
    KeyAndPump(VK_RIGHT, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(view->GetEditedPicture().IsValid());
    EXPECT_EQ(view->GetImageWidth(), 64) << "a quarter turn";
    KeyAndPump(VK_RIGHT, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(view->GetImageWidth(), 96);
    ASSERT_EQ(view->Save(false), 1);
    // After a save the turned picture is no longer pending, so leaving it would have nothing to
    // ask about.
    EXPECT_FALSE(view->GetEditedPicture().IsValid());
    EXPECT_TRUE(prompts.Questions().empty()) << "8 bits a channel save without a warning";

    const CDIBPtr after = DecodeFile(Path("turn.jpg"));
    ASSERT_TRUE(after.IsValid());
    ASSERT_EQ(after.IsValid()->GetWidth(), 96);
    ASSERT_EQ(after.IsValid()->GetHeight(), 64);
    // Corner for corner, the half turn (within the loss of a second JPEG).
    const int points[][2] = {{2, 2}, {93, 2}, {2, 61}, {50, 30}};
    for (const auto& p : points) {
        SCOPED_TRACE(p[0] * 1000 + p[1]);
        // A half turn takes (x, y) to (95 - x, 63 - y) in a 96 x 64 picture: the saved pixel at
        // (2, 2) is compared with the earlier one at (93, 61). The tolerance of 40 on a sum of up
        // to 765 absorbs the second compression.
        EXPECT_NEAR(Channel(after, p[0], p[1]), Channel(before, 95 - p[0], 63 - p[1]), 40);
    }
    // Guards the comparison above: if opposite corners were nearly alike, a file that was never
    // turned would pass as well.
    EXPECT_GT(std::abs(Channel(before, 2, 2) - Channel(before, 93, 61)), 60) << "the pattern shows a turn";
    // No orientation in the saved file turns it again.
    Image saved(Text(Path("turn.jpg")).c_str(), 0);
    // The saved file may have no metadata at all, which is fine too. Where the Exif orientation
    // tag 274 is present it must be 1, upright; any other value would make programs turn the
    // already turned pixels once more.
    if (CMetadataList* list = saved.GetPageMetadataList(0)) {
        if (const ExifMetadataItem* item = FindExifTag(GetExifChain(list), 274)) {
            std::uint16_t value = 0;
            std::memcpy(&value, item->value.inlineBytes, 2);
            EXPECT_EQ(value, 1);
        }
        // The list came with a reference that belongs to the caller and has to be given back.
        list->Release();
    }
}

TEST_F(PictureViewTest, TurningAndSavingASixteenBitTiffKeepsItsDepth)
{
    // 32 x 24, three 16-bit samples a pixel.
    {
        // The block ends with the file closed, before the viewer opens it.
        TIFF* tiff = TIFFOpen(Path("deep.tif").c_str(), "w");
        ASSERT_NE(tiff, nullptr);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 32);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 24);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 24);
        std::vector<std::uint16_t> row(32 * 3);
        for (int y = 0; y < 24; ++y) {
            // x counts samples, not pixels, so it runs to 95. The largest value is 95 * 600 + 23 *
            // 7 = 57161, which fits in 16 bits; an overflow would break the ramp that the
            // brightness check below relies on.
            for (std::size_t x = 0; x < row.size(); ++x)
                row[x] = static_cast<std::uint16_t>(x * 600 + static_cast<std::size_t>(y) * 7);
            ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0), 1);
        }
        TIFFClose(tiff);
    }
    PView* view = Open("deep.tif");
    KeyAndPump(VK_RIGHT, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(view->GetEditedPicture().IsValid());
    EXPECT_GT(view->GetEditedPicture()->GetBitCount(), 32) << "the turn works on the deep pixels";
    // And it shows: the ramp's right part is bright.
    frame->show();
    Pump();
    // Grabs the widget as it is drawn, to show that the deep pixels also reach the screen. The
    // right turn has moved the bright right edge to the bottom, which is why the probe is near the
    // last row.
    const QImage shown = view->GetImageView()->grab().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_GT(qGray(shown.pixel(shown.width() / 2, shown.height() - 2)), 40);
    // A warning comes first: Cancel keeps the picture turned and the file as it was.
    prompts.QueueAnswer(IDCANCEL);
    // Save returns 0 when the user cancels and 1 when the file was written.
    EXPECT_EQ(view->Save(false), 0);
    ASSERT_FALSE(prompts.Questions().empty());
    EXPECT_EQ(prompts.Questions().back().caption, orquil::lang::LoadString(kDeepSaveCaption));
    EXPECT_EQ(prompts.Questions().back().text, orquil::lang::LoadString(kDeepSaveString));
    // The lowest four bits of the type hold the set of buttons.
    EXPECT_EQ(prompts.Questions().back().type & 0x0Fu, static_cast<UINT>(MB_OKCANCEL));
    EXPECT_TRUE(view->GetEditedPicture().IsValid());
    EXPECT_EQ(Image(Text(Path("deep.tif")).c_str(), 0).GetNativeWidth(-1), 32);
    // OK saves.
    const std::size_t asked = prompts.Questions().size();
    // No answer is queued this time: the test relies on the scripted service agreeing when it has
    // none, and checks that the warning was asked again and not remembered.
    ASSERT_EQ(view->Save(false), 1);
    EXPECT_EQ(prompts.Questions().size(), asked + 1);
    Image saved(Text(Path("deep.tif")).c_str(), 0);
    // The sides are swapped, 32 x 24 having become 24 x 32, and more than 32 bits a pixel means
    // that the channels were not cut to 8 bits.
    EXPECT_EQ(saved.GetNativeWidth(-1), 24);
    EXPECT_EQ(saved.GetNativeHeight(-1), 32);
    EXPECT_GT(saved.GetBitsPerPixel(-1), 32) << "saved with more than 8 bits a channel";
}

TEST_F(PictureViewTest, DeleteMovesThePictureAndItsSidecarToTheTrash)
{
    // Sends the trash to a folder of the test: the desktop's trash lives in Trash/files below this
    // variable's folder. It must be set before anything is deleted.
    orquil::test::ScopedEnv dataHome("XDG_DATA_HOME", (orquil::test::TestHome() / "data").string());
    ASSERT_TRUE(orquil::test::WriteTestJpeg(Path("photo.jpg"), 40, 30));
    orquil::test::WriteFile(Path("photo.jpg.xmp"), "<x:xmpmeta/>");
    PView* view = Open("photo.jpg");
    const int count = view->GetCount();
    KeyAndPump(kVkDelete);
    EXPECT_FALSE(fs::exists(Path("photo.jpg")));
    EXPECT_FALSE(fs::exists(Path("photo.jpg.xmp")));
    const fs::path trash = orquil::test::TestHome() / "data" / "Trash" / "files";
    EXPECT_TRUE(fs::exists(trash / "photo.jpg"));
    EXPECT_TRUE(fs::exists(trash / "photo.jpg.xmp"));
    EXPECT_EQ(view->GetCount(), count - 1);
    EXPECT_TRUE(view->CanDecodeCurrent()) << "the next picture shows";

    // A delete while the folder is listed again after a change: whether the listing has read the
    // folder before the delete or not, it does not bring the file back.
    ASSERT_TRUE(orquil::test::WriteTestJpeg(Path("added.jpg"), 30, 30));
    // Starts a listing on the worker and goes straight on to the delete, so that the two overlap.
    // The count goes from 13 to 12 with photo.jpg, to 13 with added.jpg and back to 12, which is
    // count - 1.
    view->CheckFolder();
    const std::u16string gone = view->GetCurrentPath();
    ASSERT_TRUE(view->DeleteCurrent());
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return !view->IsDiscovering(); }));
    for (int i = 0; i < 5; ++i)
        Pump();
    EXPECT_EQ(view->GetCount(), count - 1) << "the deleted file is not listed again";
    EXPECT_NE(view->GetCurrentPath(), gone);

    // Companions by kind.
    orquil::test::WriteFile(Path("clip.mov"), "x");
    orquil::test::WriteFile(Path("clip.thm"), "x");
    orquil::test::WriteFile(Path("clip.mov.xmp"), "x");
    orquil::test::WriteFile(Path("side.xmp"), "x");
    struct Case {
        const char* file;
        std::vector<std::string> companions;
    };
    // Two rules show here: a companion can share the name without its extension, as clip.thm does,
    // or add .xmp to the whole name, as clip.mov.xmp does. A sidecar has no companions and is not
    // its own.
    const Case cases[] = {
        {"clip.mov", {"clip.thm", "clip.mov.xmp"}},
        {"side.xmp", {}},
        {"img1.jpg", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> names;
        for (const std::u16string& path : CollectCompanionFiles(Text(Path(c.file))))
            names.push_back(fs::path(orquil::text::Utf16ToUtf8(path)).filename());
        EXPECT_EQ(names, c.companions);
    }
}

TEST_F(PictureViewTest, CopyPutsThePictureOrItsSelectionOnTheClipboard)
{
    PView* view = Open("img7.jpg");
    // Reads the picture back from the clipboard's bitmap data, as another program would. With
    // nothing usable there the image is null and its size matches none of the cases.
    const auto copied = [] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data ? QImage::fromData(data->data(QStringLiteral("image/bmp")), "BMP") : QImage();
    };
    struct Case {
        const char* what;
        RECT selection;
        QSize size;
    };
    // The picture is 87 x 60; a selection's edges are its first and last pixels.
    const Case cases[] = {
        {"no selection: the whole picture", {0, 0, 0, 0}, QSize(87, 60)},
        {"a dragged rectangle", {10, 5, 40, 30}, QSize(31, 26)},
        {"a rectangle past the edge: up to the last pixel", {50, 40, 500, 400}, QSize(37, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied each time, so that a copy that did nothing cannot pass with the picture of the
        // case before.
        QGuiApplication::clipboard()->clear();
        view->GetImageView()->SetSelection(c.selection);
        ASSERT_TRUE(view->CopyToClipboard());
        EXPECT_EQ(copied().size(), c.size);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // The file is offered beside the pixels, for programs that paste files.
        EXPECT_TRUE(data && data->data(QStringLiteral("text/uri-list")).contains("img7.jpg"));
    }
    // A turned picture: the selection of what is shown.
    KeyAndPump(VK_RIGHT, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(view->GetEditedPicture().IsValid());
    // The selection is measured on the turned picture, now 60 x 87: 0 to 19 and 0 to 9 give 20 x
    // 10.
    view->GetImageView()->SetSelection(RECT{0, 0, 19, 9});
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(view->CopyToClipboard());
    EXPECT_EQ(copied().size(), QSize(20, 10));
    view->GetImageView()->ClearSelection();
    ASSERT_TRUE(view->CopyToClipboard());
    EXPECT_EQ(copied().size(), QSize(60, 87));
    EXPECT_TRUE(prompts.Questions().empty());
}

TEST_F(PictureViewTest, EscapeClosesTheViewerCtrlOOpensAndInFullScreenKeysWithAltDoNothing)
{
    PView* view = Open("img1.jpg");
    frame->show();
    // Full screen is entered straight through the view, without a key, so the first key this frame
    // sees is the one under test.
    view->SetFullScreen(true);
    Pump();
    KeyAndPump(VK_END, Qt::AltModifier);
    EXPECT_EQ(FileName(view), "img1.jpg") << "Alt with a key in full screen";
    EXPECT_FALSE(frame->IsClosing());
    // One Escape closes the viewer from full screen; it does not merely leave full screen first.
    KeyAndPump(kVkEscape);
    EXPECT_TRUE(frame->IsClosing());

    // The first frame is closing and cannot be used further, so the second half gets a new one.
    MakeFrame();
    view = Open("img1.jpg");
    KeyAndPump(VK_END, Qt::AltModifier);
    EXPECT_EQ(FileName(view), "img12.jpg") << "outside full screen the key counts";
    // Ctrl+O offers the Open dialog (cancelled here: the picture stays); O alone does nothing.
    openedIn.clear();
    KeyAndPump('O');
    EXPECT_TRUE(openedIn.empty());
    KeyAndPump('O', Qt::ControlModifier);
    EXPECT_EQ(openedIn.size(), 1u);
    EXPECT_EQ(FileName(view), "img12.jpg");
    EXPECT_FALSE(frame->IsClosing());
    KeyAndPump(kVkEscape);
    EXPECT_TRUE(frame->IsClosing());
}

TEST_F(PictureViewTest, TheAboutBoxNamesTheViewerFromTheHelpMenuAndItsOtherCommands)
{
    Open("img1.jpg");
    std::vector<std::u16string> names;
    // The callback captures locals of this test and is taken out again before they go out of
    // scope.
    CMainFrameWnd::SetAboutBoxShower([&](const AboutBoxParams& params) {
        EXPECT_EQ(params.parentWindow, frame.get());
        names.push_back(params.productName);
    });
    // The menu's own command and three more numbers all lead to the same box, hence the four equal
    // names expected below.
    for (const int command : {ID_VIEW_ABOUT, 104, 106, 32824})
        frame->OnCommand(static_cast<WPARAM>(command), 0);
    CMainFrameWnd::SetAboutBoxShower({});
    EXPECT_EQ(names, std::vector<std::u16string>(4, orquil::lang::LoadString(kProductString)));
    EXPECT_TRUE(frame->IsMenuItemEnabled(ID_VIEW_ABOUT)) << "the Help menu offers it";
}

TEST_F(PictureViewTest, ACopyThatFailsSaysWhy)
{
    PView* view = Open("img7.jpg");
    // The copy decodes the file again: gone, it cannot.
    fs::remove(Path("img7.jpg"));
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(view->CopyToClipboard());
    ASSERT_FALSE(prompts.Questions().empty());
    EXPECT_EQ(prompts.Questions().back().caption, orquil::lang::LoadString(kCopyFailedCaption));
    EXPECT_FALSE(prompts.Questions().back().text.empty());
}

} // namespace

namespace {

TEST_F(PictureViewTest, TheMainProgramTakesThePictureForPrintingBrowsingEditingAndDeveloping)
{
    std::vector<std::vector<std::u16string>> starts;
    // Stands in for starting a process: it notes the arguments and returns an event that is never
    // signalled. A wait on this handle for the other program therefore runs into its time limit.
    SetProcessStarter([&](const fs::path&, const std::vector<std::u16string>& arguments, const fs::path&) -> HANDLE {
        starts.push_back(arguments);
        return CreateEventW(nullptr, TRUE, FALSE, nullptr);
    });
    int slept = 0;
    // Adds up the requested pauses instead of taking them, so a wait of many seconds costs the
    // test nothing and can still be checked.
    frame->SetSleeper([&](DWORD ms) { slept += static_cast<int>(ms); });
    // A quote in the picture's path must not close the quoting and turn into a switch.
    fs::create_directories(Path("x\" "));
    // The path reads x" /p "y.jpg: the slash is the folder separator, but in a joined and quoted
    // command line the quotes would close around it and leave /p standing as a switch.
    fs::copy_file(Path("img3.jpg"), Path("x\" /p \"y.jpg"));
    for (const char* name : {"img3.jpg", "x\" /p \"y.jpg"}) {
        SCOPED_TRACE(name);
        const std::u16string path = Text(Path(name));
        struct Case {
            const char* what;
            int command;
            std::vector<std::u16string> argv;
            bool closes;
        };
        const Case cases[] = {
            {"print", ID_VIEW_PRINT, {path, u"/p"}, false},
            {"browse", ID_VIEW_BROWSE, {path}, true},
            {"show in the main program", ID_VIEW_IN_MAIN_PROGRAM, {u"/si", path}, true},
            {"edit", ID_VIEW_EDIT, {u"/edit", path}, true},
            {"develop", ID_VIEW_DEVELOP, {u"/develop", path}, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Open(name);
            starts.clear();
            slept = 0;
            frame->OnCommand(static_cast<WPARAM>(c.command), 0);
            ASSERT_EQ(starts.size(), 1u);
            // The arguments are compared one by one, so the path must arrive whole as a single
            // one, quotes and spaces included, with the switch before or after it as the command
            // asks.
            EXPECT_EQ(starts[0], c.argv);
            // A main program that never shows: the wait runs out, then the frame closes.
            for (int i = 0; i < 5; ++i)
                Pump();
            EXPECT_EQ(frame->IsClosing(), c.closes);
            // For the commands that close the viewer the pauses add up to 34 * 300 + 1000 = 11200
            // ms, the full wait for a program that never appears. Printing neither waits nor
            // closes.
            EXPECT_EQ(slept, c.closes ? 34 * 300 + 1000 : 0);
            frame.reset();
            frame = std::make_unique<CMainFrameWnd>(u"Viewer");
            ASSERT_NE(frame->Create(nullptr), nullptr);
            // The sleeper belongs to the frame, not to the process, so each new frame needs it
            // again; without it the next case would really wait.
            frame->SetSleeper([&](DWORD ms) { slept += static_cast<int>(ms); });
        }
    }
    // The starter captures the locals of this test and must not outlive them.
    SetProcessStarter({});
}

TEST_F(PictureViewTest, AForwardedFileShowsHereOrGoesToTheMainProgramAndTheViewerEnds)
{
    std::vector<std::vector<std::u16string>> starts;
    SetProcessStarter([&](const fs::path&, const std::vector<std::u16string>& arguments, const fs::path&) -> HANDLE {
        starts.push_back(arguments);
        return CreateEventW(nullptr, TRUE, FALSE, nullptr);
    });
    // Plays the part of a second viewer that hands its command line over: the line is stored under
    // the number as value name, and the message carries only that number. The line has to be
    // written and the key closed before the message is sent.
    auto forward = [&](DWORD tick, const std::u16string& line) {
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, kViewerKey);
        key.WriteString(orquil::text::Utf8ToUtf16(std::to_string(static_cast<int>(tick))).c_str(), line.c_str());
        key.Close();
        frame->WndProc(frame->GetHwnd(), WM_VIEWER_FORWARDED, static_cast<WPARAM>(tick), 0);
        for (int i = 0; i < 5; ++i)
            Pump();
    };
    Open("img3.jpg");
    // A picture: shown here, nothing started.
    forward(101, u"\"" + Text(Path("img8.jpg")) + u"\"");
    ASSERT_NE(frame->GetPictureView(), nullptr);
    EXPECT_EQ(FileName(frame->GetPictureView()), "img8.jpg");
    EXPECT_TRUE(starts.empty());
    EXPECT_FALSE(frame->IsClosing());
    // A turned picture the user does not leave: the request is dropped and stays written.
    SetLeaveQuestionForTest([](bool) { return LeaveAnswer::Stay; });
    frame->GetPictureView()->Turn(90);
    // Showing another picture means leaving the turned one, so the question comes first. With Stay
    // the request is dropped before its line is taken, which is why the line can still be read
    // afterwards.
    forward(102, u"\"" + Text(Path("img9.jpg")) + u"\"");
    EXPECT_EQ(FileName(frame->GetPictureView()), "img8.jpg");
    EXPECT_EQ(TakeForwardedCommandLine(102), u"\"" + Text(Path("img9.jpg")) + u"\"");
    SetLeaveQuestionForTest({});
    frame->GetPictureView()->Turn(-90);
    // Whether or not a picture turned there and back still counts as changed, the next request
    // must not be held up by the question.
    SetLeaveQuestionForTest([](bool) { return LeaveAnswer::Discard; });
    // A PDF: the main program takes it and the viewer ends.
    forward(103, u"\"" + Text(Path("manual.pdf")) + u"\"");
    // A PDF is no picture for the viewer, so it goes to the main program, with the path as the
    // only argument and without the quotes of the forwarded line.
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0], std::vector<std::u16string>{Text(Path("manual.pdf"))});
    EXPECT_TRUE(frame->IsClosing());
    SetLeaveQuestionForTest({});
    SetProcessStarter({});
}

TEST_F(PictureViewTest, ADoubleClickInThePictureShowsItInTheMainProgramAndAMiddleClickSwitchesFullScreen)
{
    std::vector<std::vector<std::u16string>> starts;
    SetProcessStarter([&](const fs::path&, const std::vector<std::u16string>& arguments, const fs::path&) -> HANDLE {
        starts.push_back(arguments);
        return CreateEventW(nullptr, TRUE, FALSE, nullptr);
    });
    frame->SetSleeper([](DWORD) {});
    PView* view = Open("img4.jpg");
    frame->show();
    const HWND picture = view->GetImageView()->GetSafeHwnd();
    // Sent to the image view's own window, where the mouse would hit. The press alone switches; no
    // release is sent.
    SendMessage(picture, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(5, 5));
    for (int i = 0; i < 5; ++i)
        Pump();
    EXPECT_TRUE(frame->IsFullScreen());
    SendMessage(picture, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(5, 5));
    for (int i = 0; i < 5; ++i)
        Pump();
    EXPECT_FALSE(frame->IsFullScreen());
    EXPECT_TRUE(starts.empty());
    SendMessage(picture, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    for (int i = 0; i < 5; ++i)
        Pump();
    ASSERT_EQ(starts.size(), 1u);
    // The same arguments as the menu command that shows the picture in the main program.
    EXPECT_EQ(starts[0], (std::vector<std::u16string>{u"/si", Text(Path("img4.jpg"))}));
    SetProcessStarter({});
}

TEST_F(PictureViewTest, TheWheelOverThePictureStepsAndWithCtrlZooms)
{
    PView* view = Open("img4.jpg");
    frame->show();
    QWidget* picture = view->GetImageView();
    // A turn over the picture: the image view leaves it, so it goes on to the picture view, as
    // the application hands a turn of the wheel on to the parent of a widget that ignores it.
    auto turn = [&](int delta, Qt::KeyboardModifiers modifiers) {
        for (QWidget* target = picture; target; target = target->parentWidget()) {
            // The position of a wheel event is in the coordinates of its receiver, so it is worked
            // out anew for each parent on the way up.
            const QPointF at = target->mapFromGlobal(picture->mapToGlobal(QPointF(5, 5)));
            QWheelEvent wheel(at, picture->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                              modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
            if (wheel.isAccepted())
                break;
        }
        for (int i = 0; i < 5; ++i)
            Pump();
    };
    // One notch is 120. Towards the user, which is negative, goes on to the next picture, and away
    // from the user goes back.
    turn(-120, {});
    EXPECT_EQ(FileName(view), "img5.jpg");
    turn(120, {});
    EXPECT_EQ(FileName(view), "img4.jpg");
    const double before = view->GetImageView()->GetZoom();
    turn(120, Qt::ControlModifier);
    // With Ctrl the same notch changes the zoom and must leave the picture where it is.
    EXPECT_GT(view->GetImageView()->GetZoom(), before);
    EXPECT_EQ(FileName(view), "img4.jpg");
}

TEST_F(PictureViewTest, AMainProgramThatCannotBeStartedIsReportedAndTheViewerStays)
{
    struct Case {
        const char* what;
        DWORD error;
        UINT text;
    };
    const Case cases[] = {
        {"no program", ERROR_FILE_NOT_FOUND, kHandOverFailed},
        {"no folder", ERROR_PATH_NOT_FOUND, kHandOverNoFolder},
        {"no memory", ERROR_NOT_ENOUGH_MEMORY, kHandOverNoMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetProcessStarter([&](const fs::path&, const std::vector<std::u16string>&, const fs::path&) -> HANDLE {
            // Set directly before the null handle is returned: the viewer picks its message by the
            // last error, and any call in between could change it.
            SetLastError(c.error);
            return nullptr;
        });
        Open("img3.jpg");
        const std::size_t asked = prompts.Questions().size();
        frame->OnCommand(static_cast<WPARAM>(ID_VIEW_EDIT), 0);
        for (int i = 0; i < 5; ++i)
            Pump();
        ASSERT_EQ(prompts.Questions().size(), asked + 1);
        EXPECT_EQ(prompts.Questions().back().caption, orquil::lang::LoadString(kHandOverFailedCaption));
        EXPECT_EQ(prompts.Questions().back().text, orquil::lang::LoadString(c.text));
        // A failed start must not cost the user the picture: the frame stays open with its view,
        // although the same command closes it when the start succeeds.
        EXPECT_FALSE(frame->IsClosing());
        EXPECT_NE(frame->GetPictureView(), nullptr);
    }
    SetProcessStarter({});
}

} // namespace

namespace {

TEST_F(PictureViewTest, TheStatusBarLaysItsPartsOutByTheirTexts)
{
    CStatusBar* bar = frame->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(frame->GetStatusPartCount(), 1) << "one part of full width until a picture is shown";
    // LayoutParts works from the given width and the texts alone, without painting. 3 pixels stay
    // free at each end, so in 400 the single part runs from 3 to 397.
    const std::vector<CStatusBar::PartLayout> lone = bar->LayoutParts(400, false);
    ASSERT_EQ(lone.size(), 1u);
    EXPECT_EQ(lone[0].left, 3);
    EXPECT_EQ(lone[0].right, 397) << "a single part reaches across the whole bar";
    EXPECT_FALSE(lone[0].separator);

    Open("img5.jpg");
    ASSERT_EQ(frame->GetStatusPartCount(), 7);
    const QFontMetrics metrics(GetVisualStyle()->Font());
    const std::vector<CStatusBar::PartLayout> parts = bar->LayoutParts(2000, true);
    ASSERT_EQ(parts.size(), 7u);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        // Each part but the last is its text's width plus 10, and the next starts 4 pixels further
        // on. The last one takes the rest of the bar instead of its own width.
        EXPECT_EQ(parts[i].right - parts[i].left, metrics.horizontalAdvance(bar->GetText(static_cast<int>(i))) + 10)
            << "part " << i << " is as wide as its text";
        EXPECT_EQ(parts[i + 1].left, parts[i].right + 4);
        EXPECT_TRUE(parts[i].separator);
    }
    // With a size grip 10 more pixels are kept free at the right: 2000 - 10 - 3 = 1987. Without
    // the grip only the margin of 3 counts.
    EXPECT_EQ(parts.back().right, 2000 - 10 - 3) << "the last part ends before the size grip";
    EXPECT_FALSE(parts.back().separator);

    // A long name in a narrow bar: no part goes beyond the edge, and the parts that find no room
    // are left out.
    frame->SetStatusText(1, std::u16string(400, u'x'));
    const std::vector<CStatusBar::PartLayout> narrow = bar->LayoutParts(300, false);
    // Part 1 takes all that is left and is cut at 300 - 3 = 297, so the five parts after it have
    // no room and are missing from the layout. The frame still has seven parts.
    ASSERT_EQ(narrow.size(), 2u);
    EXPECT_EQ(narrow[1].right, 297);
    EXPECT_EQ(bar->GetText(1).size(), CStatusBar::kTextLength) << "texts keep at most 260 characters";

    // Painted: the separator after the first part in its two colours, the ground in colour 27.
    bar->resize(600, bar->sizeHint().height());
    QImage image(bar->size(), QImage::Format_RGB32);
    {
        QPainter painter(&image);
        bar->Paint(painter);
    }
    // The layout for the width of the image that was painted, so that the probes below hit the
    // separator: its two columns are the last two pixels of the first part.
    const std::vector<CStatusBar::PartLayout> shown = bar->LayoutParts(600, !frame->isMaximized());
    const int middle = image.height() / 2;
    EXPECT_EQ(QColor(image.pixel(shown[0].right - 2, middle)), GetVisualStyle()->Colour(29));
    EXPECT_EQ(QColor(image.pixel(shown[0].right - 1, middle)), GetVisualStyle()->Colour(28));
    EXPECT_EQ(QColor(image.pixel(shown[0].right - 1, 2)), GetVisualStyle()->Colour(27)) << "4 pixels free above";

    // Painted over the same image, so the ground must also cover the separator drawn before.
    bar->SetPartCount(0);
    {
        QPainter painter(&image);
        bar->Paint(painter);
    }
    EXPECT_EQ(QColor(image.pixel(shown[0].right - 2, middle)), GetVisualStyle()->Colour(27)) << "no parts: ground only";
}

TEST_F(PictureViewTest, TheMenuBarTakesTheKeyboard)
{
    Open("img1.jpg");
    frame->show();
    CMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetItemCount(), 5);
    // The widget the keys go to. An open menu has the keyboard, so the steps that type into one
    // point this at the popup and set it back when done.
    QWidget* target = frame.get();
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyPress(target, key, modifiers);
        QApplication::processEvents();
    };
    auto release = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyRelease(target, key, modifiers);
        QApplication::processEvents();
    };
    struct Step {
        const char* what;
        std::function<void()> keys;
        bool keyboardMode;
        int hot;
        int open;
    };
    // Each step goes on from the state the one before left. The last three columns are keyboard
    // mode, hot item and open menu, with -1 for none. Keyboard mode is off while a menu is open,
    // since the menu then has the keys, and comes back when Escape closes the menu.
    const Step steps[] = {
        {"Alt pressed and released alone: the first item is hot", [&] { press(Qt::Key_Alt, Qt::AltModifier); release(Qt::Key_Alt); }, true, 0, -1},
        {"Left from the first wraps to the last", [&] { press(Qt::Key_Left); }, true, 4, -1},
        {"Right wraps back to the first", [&] { press(Qt::Key_Right); }, true, 0, -1},
        {"Right again", [&] { press(Qt::Key_Right); }, true, 1, -1},
        {"Down opens the hot item's menu", [&] { press(Qt::Key_Down); }, false, 1, 1},
        {"Escape in the menu closes it and keeps the item hot", [&] {
             target = bar->GetPopup(1);
             press(Qt::Key_Escape);
             target = frame.get();
         }, true, 1, -1},
        {"Escape on the bar gives the keyboard back", [&] { press(Qt::Key_Escape); }, false, -1, -1},
        {"F10 enters keyboard mode on the first item", [&] { press(Qt::Key_F10); release(Qt::Key_F10); }, true, 0, -1},
        {"a second Alt leaves it", [&] {
             press(Qt::Key_Alt, Qt::AltModifier);
             release(Qt::Key_Alt);
         }, false, -1, -1},
        {"Alt, then a menu's letter opens it", [&] {
             press(Qt::Key_Alt, Qt::AltModifier);
             release(Qt::Key_Alt);
             press(Qt::Key_V);
         }, false, 2, 2},
        {"Right in an open menu opens the next one", [&] {
             target = bar->GetPopup(2);
             press(Qt::Key_Right);
             target = frame.get();
             for (int i = 0; i < 5; ++i)
                 QApplication::processEvents();
         }, false, 3, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.keys();
        EXPECT_EQ(bar->IsKeyboardMode(), s.keyboardMode);
        EXPECT_EQ(bar->GetHotItem(), s.hot);
        EXPECT_EQ(bar->GetOpenItem(), s.open);
        // A popup is only looked up when one should be open, as -1 is no valid index.
        if (s.open >= 0) {
            EXPECT_TRUE(bar->GetPopup(s.open)->isVisible());
        }
    }
    bar->GetPopup(3)->hide();
    // Keys reach the picture view again once the bar lets go.
    press(Qt::Key_Escape);
    // The picture is still img1.jpg: none of the keys in the steps above, Right and Left included,
    // may have reached the view. The first Space to get there therefore gives 2/12.
    press(Qt::Key_Space);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(frame->GetStatusText(0), QStringLiteral("2/12"));
    // A key pressed with Alt held is a chord for the view, not a letter for the bar.
    press(Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(bar->IsKeyboardMode());
    // The Alt press switched keyboard mode on. A second key with Alt still held shows it was no
    // Alt on its own, so the mode ends and Space steps the picture to 3/12.
    press(Qt::Key_Space, Qt::AltModifier);
    release(Qt::Key_Alt);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_FALSE(bar->IsKeyboardMode());
    EXPECT_EQ(frame->GetStatusText(0), QStringLiteral("3/12"));

    // Up opens the hot item's menu as Down does.
    press(Qt::Key_F10);
    release(Qt::Key_F10);
    press(Qt::Key_Up);
    EXPECT_EQ(bar->GetOpenItem(), 0);
    bar->GetPopup(0)->hide();
    // The bar learns that its menu has gone through the event loop; without this round the next
    // F10 would meet a bar that still has an open item.
    QApplication::processEvents();

    // A click on the picture ends keyboard mode: the next Space goes to the picture, not to the bar.
    press(Qt::Key_F10);
    release(Qt::Key_F10);
    ASSERT_TRUE(bar->IsKeyboardMode());
    QWidget* picture = frame->GetPictureView()->GetImageView();
    ASSERT_NE(picture, nullptr);
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
    QApplication::processEvents();
    EXPECT_FALSE(bar->IsKeyboardMode());
    EXPECT_EQ(bar->GetHotItem(), -1);
    press(Qt::Key_Space);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(frame->GetStatusText(0), QStringLiteral("4/12"));

    // So does a click on the empty end of the bar.
    press(Qt::Key_F10);
    release(Qt::Key_F10);
    ASSERT_TRUE(bar->IsKeyboardMode());
    // Two pixels from the right end, past the five items, so the click hits the bar but no menu.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 2, bar->height() / 2));
    EXPECT_FALSE(bar->IsKeyboardMode());

    // Alt held with a menu's letter opens that menu on its first item.
    press(Qt::Key_Alt, Qt::AltModifier);
    press(Qt::Key_V, Qt::AltModifier);
    ASSERT_EQ(bar->GetOpenItem(), 2);
    EXPECT_TRUE(bar->GetPopup(2)->isVisible());
    // Opened from the keyboard, the menu has an item selected at once, so Enter or the arrows work
    // without another key.
    EXPECT_NE(bar->GetPopup(2)->activeAction(), nullptr);
    bar->GetPopup(2)->hide();
    // Alt is let go after the menu has closed. This release ends the chord and must not count as
    // an Alt on its own, which would switch keyboard mode on.
    release(Qt::Key_Alt);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(bar->GetOpenItem(), -1);
    EXPECT_FALSE(bar->IsKeyboardMode());

    // Escape in another menu of the viewer, such as the picture's own, leaves the bar alone.
    QMenu other(frame.get());
    other.addAction(QStringLiteral("Item"));
    other.popup(frame->mapToGlobal(QPoint(50, 50)));
    QApplication::processEvents();
    // The bar keeps its item hot after Escape in one of its own menus. It must tell those from
    // other menus, or any closed menu in the viewer would leave it holding the keyboard.
    QTest::keyPress(&other, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(bar->IsKeyboardMode());
    EXPECT_EQ(bar->GetHotItem(), -1);
}

TEST_F(PictureViewTest, HoldingAltOrF10SwitchesKeyboardModeOnce)
{
    Open("img1.jpg");
    frame->show();
    CMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    auto send = [&](QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers, bool repeat) {
        // Built by hand in order to set the repeat flag, which tells the events of a held key from
        // those of a new press.
        QKeyEvent event(type, key, modifiers, QString(), repeat);
        QApplication::sendEvent(frame.get(), &event);
        QApplication::processEvents();
    };
    // A held key repeats as a release and a press, both marked as repeats.
    auto hold = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        send(QEvent::KeyPress, key, modifiers, false);
        for (int i = 0; i < 3; ++i) {
            send(QEvent::KeyRelease, key, modifiers, true);
            send(QEvent::KeyPress, key, modifiers, true);
            // Checked after every repeat, not only at the end: a mode that flipped with each
            // repeat could end up right by chance.
            EXPECT_TRUE(bar->IsKeyboardMode()) << "repeat " << i;
        }
        send(QEvent::KeyRelease, key, Qt::NoModifier, false);
    };
    // The two keys differ in what the events carry: a press of Alt reports the Alt modifier
    // itself, F10 reports none.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_F10, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_Alt, Qt::KeyboardModifiers(Qt::AltModifier)}}) {
        SCOPED_TRACE(key == Qt::Key_F10 ? "F10" : "Alt");
        hold(key, modifiers);
        EXPECT_TRUE(bar->IsKeyboardMode());
        EXPECT_EQ(bar->GetHotItem(), 0);
        // The next press is a new one and gives the keyboard back.
        send(QEvent::KeyPress, key, modifiers, false);
        send(QEvent::KeyRelease, key, Qt::NoModifier, false);
        EXPECT_FALSE(bar->IsKeyboardMode());
    }
}

TEST_F(PictureViewTest, AltLetGoOutsideTheFrameStillLetsTheNextAltWork)
{
    Open("img1.jpg");
    frame->show();
    CMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    auto altAlone = [&] {
        QTest::keyPress(frame.get(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(frame.get(), Qt::Key_Alt);
        QApplication::processEvents();
    };

    // Alt and a menu's letter: the open menu has the keyboard, so Alt is let go there.
    QTest::keyPress(frame.get(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyPress(frame.get(), Qt::Key_V, Qt::AltModifier);
    QApplication::processEvents();
    ASSERT_EQ(bar->GetOpenItem(), 2);
    QMenu* popup = bar->GetPopup(2);
    // The release goes to the popup, so the frame sees Alt pressed but never let go. The frame
    // must not take the next press for the same one still held.
    QTest::keyRelease(popup, Qt::Key_Alt);
    QTest::keyPress(popup, Qt::Key_Escape);
    QApplication::processEvents();
    ASSERT_TRUE(bar->IsKeyboardMode());
    altAlone();
    EXPECT_FALSE(bar->IsKeyboardMode()) << "the next Alt leaves keyboard mode";
    EXPECT_EQ(bar->GetHotItem(), -1);

    // Alt+Tab: another window takes the keyboard before Alt is let go.
    QTest::keyPress(frame.get(), Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(bar->IsKeyboardMode());
    // Sent by hand, as there is no second window here to take the focus away.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(frame.get(), &deactivate);
    EXPECT_FALSE(bar->IsKeyboardMode());
    // Once more the release of the earlier Alt never came. Losing the window has to clear that
    // state, so that this press and release count as a fresh Alt.
    altAlone();
    EXPECT_TRUE(bar->IsKeyboardMode()) << "back in the viewer, Alt gives the bar the keyboard";
    EXPECT_EQ(bar->GetHotItem(), 0);
}

} // namespace

namespace {

TEST_F(PictureViewTest, ClosingMidDiscoveryEndsWithinTheJoin)
{
    // A folder of many files: the listing is still running when the view goes.
    for (int i = 0; i < 3000; ++i)
        orquil::test::WriteFile(Path("n" + std::to_string(i) + ".jpg"), "");
    frame->NewPictureView(Text(Path("img1.jpg")));
    PView* view = frame->GetPictureView();
    view->StartDiscovery();
    EXPECT_TRUE(view->IsDiscovering());
    // Replaces the view while its listing runs and then destroys the frame as well, so both ways
    // of ending a view with a busy worker are taken.
    frame->NewPictureView(Text(Path("img2.jpg")));
    frame.reset();
    // A late end message of the first view finds nothing to act on.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    SUCCEED();
}

TEST_F(PictureViewTest, ALateListingOfAnEarlierViewIsIgnored)
{
    PView* view = Open("img3.jpg");
    ASSERT_EQ(view->GetCount(), 12);
    // An end message naming another view number changes nothing.
    SendMessageW(view->GetHwnd(), WM_VIEW_DISCOVERED, static_cast<WPARAM>(view->m_viewNumber + 7), 0);
    EXPECT_EQ(view->GetCount(), 12);
    EXPECT_EQ(FileName(view), "img3.jpg");
}

} // namespace

namespace {

// Checks the first step after opening: the neighbour ahead is decoded before it is asked for, and
// the one behind is not.
TEST_F(PictureViewTest, TheNextPictureIsDecodedAheadAndShowsAtOnce)
{
    PView* view = Open("img3.jpg");
    // The shown picture decodes, its decoded message starts the read-ahead of img4.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return view->IsEntryDecoded(3) && !view->IsReadingAhead(); }));
    EXPECT_FALSE(view->IsEntryDecoded(1)) << "only the direction of travel";
    KeyAndPump(VK_SPACE);
    ASSERT_EQ(FileName(view), "img4.jpg");
    // KeyAndPump does not wait for a decode, so a page that is decoded already here was ready
    // before the key.
    EXPECT_TRUE(view->GetCurrentImage()->IsPageDecoded(-1)) << "shown from the read-ahead";
    EXPECT_EQ(frame->GetStatusText(0), QStringLiteral("4/12"));
}

TEST(PictureViewReadAhead, TheWindowHoldsTheNextInTheDirectionOfTravelAndTheTwoBehind)
{
    struct Case {
        int index, count, direction;
        bool wrap;
        std::array<int, 3> window; // target, kept 1, kept 2
    };
    // Direction 0 is forward and 1 is back. From entry 5 of 10 going forward the target is 6, and
    // 4 and 3 are kept. From entry 1 the second one behind is -1, which wraps to 9; without wrap
    // an index past an end stays at that end. With two entries the target and the first kept one
    // are the same.
    const Case cases[] = {
        {5, 10, 0, true, {6, 4, 3}},  // Next from entry 5 of 10
        {9, 10, 0, true, {0, 8, 7}},  // Next on the last entry: round to the first
        {0, 10, 1, true, {9, 1, 2}},  // Previous from entry 0
        {1, 10, 0, true, {2, 0, 9}},  // two behind the second is the last
        {8, 10, 1, true, {7, 9, 0}},
        {9, 10, 0, false, {9, 8, 7}}, // without wrap the ends hold
        {0, 10, 1, false, {0, 1, 2}},
        {0, 2, 0, true, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index * 1000 + c.count * 10 + c.direction);
        const ReadAheadWindow w = MoveReadAheadWindow(c.index, c.count, c.direction, c.wrap);
        EXPECT_EQ(w.current, c.index);
        EXPECT_EQ((std::array<int, 3>{w.target, w.kept1, w.kept2}), c.window);
    }
}

TEST_F(PictureViewTest, SteppingThroughTheFolderKeepsOnlyFourPicturesDecoded)
{
    PView* view = Open("img1.jpg");
    const auto decoded = [&] {
        std::vector<int> indexes;
        for (int i = 0; i < view->GetCount(); ++i)
            if (view->IsEntryDecoded(i))
                indexes.push_back(i);
        return indexes;
    };
    // Compares with the exact set of decoded entries, so a picture kept too long fails the test
    // just as a missing one does. The reader must be at rest as well, or the set could still
    // change.
    const auto settlesAt = [&](const std::vector<int>& expected) {
        return orquil::test::PumpUntil([&] { return !view->IsReadingAhead() && decoded() == expected; });
    };
    // Only two at first: the entries behind the first picture are part of the window, but they are
    // kept only if already decoded and are never read for it.
    ASSERT_TRUE(settlesAt({0, 1}));
    for (int i = 0; i < 5; ++i) {
        KeyAndPump(VK_SPACE);
        // Each picture is let finish before the next key. Passing over one before it is decoded
        // would leave a gap in the set expected below.
        ASSERT_TRUE(orquil::test::PumpUntil([&] { return view->GetCurrentImage()->IsPageDecoded(-1); }));
    }
    ASSERT_EQ(view->GetCurrentIndex(), 5);
    // The shown picture, the next, and the two behind; what was shown before them let go.
    EXPECT_TRUE(settlesAt({3, 4, 5, 6})) << ::testing::PrintToString(decoded());
    // Going back turns the window round.
    KeyAndPump(kVkBack);
    KeyAndPump(kVkBack);
    ASSERT_EQ(view->GetCurrentIndex(), 3);
    // Going back to index 3 makes 2 the target and keeps 4 and 5, the two just left; entry 6 falls
    // out of the window and is let go.
    EXPECT_TRUE(settlesAt({2, 3, 4, 5})) << ::testing::PrintToString(decoded());
}

TEST_F(PictureViewTest, ClosingMidReadAheadEndsWithinTheJoin)
{
    // A large picture before the shown one. The read-ahead that follows the opening goes forward,
    // to img4: it is let end first, so that the large one is still undecoded when it is asked for.
    ASSERT_TRUE(orquil::test::WriteTestJpeg(Path("img2a.jpg"), 4000, 3000, 9));
    PView* view = Open("img3.jpg");
    ASSERT_EQ(FileName(view), "img3.jpg");
    // With img2a.jpg in the list img3.jpg has index 3, img4.jpg index 4 and the large picture
    // index 2.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return view->IsEntryDecoded(4) && !view->IsReadingAhead(); }));
    ASSERT_FALSE(view->IsEntryDecoded(2));
    frame->SetZoomMode(kZoomActualSize);
    // Direction 1 is back, which makes the large picture at index 2 the target of the read-ahead.
    view->SetDirection(1);
    view->StartReadAhead();
    // Noted before the reset, because the view can no longer be asked once the frame is gone. It
    // proves that a decode really was running when the frame was destroyed.
    const bool started = view->IsReadingAhead();
    frame.reset();
    EXPECT_TRUE(started);
}

} // namespace

namespace {

TEST_F(PictureViewTest, TheOptionsDialogShowsAndWritesBackTheOptions)
{
    VelquoOptions options;
    options.autoFitWindow = 0;
    options.actualSize = 1;
    options.gammaEnable = 1;
    options.gammaFactor = 1.5;
    options.useVelquo = 1;
    // The last argument is the decimal separator. With a comma the factor 1.5 is shown as 1,50,
    // and typed text is read back by the same rule.
    const std::unique_ptr<QDialog> dialog = MakeOptionsDialog(nullptr, options, u",");
    ASSERT_NE(dialog, nullptr);
    auto box = [&](int id) { return qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(dialog.get(), id)); };
    auto* gamma = qobject_cast<QLineEdit*>(orquil::ui::FindDialogControl(dialog.get(), 4311));
    ASSERT_NE(gamma, nullptr);
    EXPECT_FALSE(box(1002)->isChecked());
    EXPECT_TRUE(box(1003)->isChecked());
    EXPECT_EQ(gamma->text(), QStringLiteral("1,50"));
    EXPECT_TRUE(gamma->isEnabled());

    // Pairs are exclusive; full screen greys the bar boxes; gamma off greys its text.
    box(1002)->setChecked(true);
    // This tick also decides the values expected at the end: with 1002 on and 1003 off the
    // accepted dialog gives autoFitWindow 1 and actualSize 0, the reverse of what it was built
    // with.
    EXPECT_FALSE(box(1003)->isChecked());
    box(4305)->setChecked(true);
    EXPECT_FALSE(box(4308)->isEnabled());
    box(4305)->setChecked(false);
    EXPECT_TRUE(box(4308)->isEnabled());

    struct Case {
        const char* what;
        QString text;
        bool accepted;
        QString corrected;
    };
    // Values outside the range are refused and the text is moved to the nearest bound, 0,10 or
    // 3,00, so that the user sees what would be taken. Text that is no number is refused and left
    // as typed.
    const Case cases[] = {
        {"five hundredths are refused and become the lowest", QStringLiteral("0,05"), false, QStringLiteral("0,10")},
        {"above three becomes the highest", QStringLiteral("4"), false, QStringLiteral("3,00")},
        {"not a number stays open", QStringLiteral("x"), false, QStringLiteral("x")},
        {"a good value", QStringLiteral("2,50"), true, QStringLiteral("2,50")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gamma->setText(c.text);
        // A fresh copy for each case, so the values checked after the good one come from that call
        // alone.
        VelquoOptions out = options;
        EXPECT_EQ(ApplyOptionsDialog(dialog.get(), out, u","), c.accepted);
        EXPECT_EQ(gamma->text(), c.corrected);
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(out.gammaFactor, 2.5);
            EXPECT_EQ(out.autoFitWindow, 1);
            EXPECT_EQ(out.actualSize, 0);
            EXPECT_EQ(out.useVelquo, 1u);
        }
    }
}

// The depth source is given as a lambda without captures, so the value has to live outside the
// test. Each case sets it before its dialog is built.
int g_optionsScreenDepth = 24;

TEST_F(PictureViewTest, TheOptionsDialogOffersDitheringOnlyOnScreensOfFewColours)
{
    SetScreenColorDepthSource([] { return g_optionsScreenDepth; });
    struct Case {
        const char* what;
        int depth;
        VelquoOptions in;
        QStringList pictures; // the entries of 4328; empty: both boxes disabled
        QStringList loading;
        int picturesShown, loadingShown;
        int picturesChosen, loadingChosen; // -1: left as shown
        std::array<int, 4> out;           // 8-bit A, B; 16-bit A, B after OK
    };
    // The parameters go in the order 8-bit A, 8-bit B, 16-bit A, 16-bit B, the same as in the
    // expected results.
    auto with = [](int a8, int b8, int a16, int b16) {
        VelquoOptions o;
        o.dither8A = a8;
        o.dither8B = b8;
        o.dither16A = a16;
        o.dither16B = b16;
        return o;
    };
    const QStringList eight = {"Ordered dithering", "Error diffusion", "Optimised palette"};
    const QStringList sixteen = {"No dithering", "Ordered dithering"};
    // At 8 bits the first box holds mode B and the second mode A, both stored as index + 1: B 3
    // shows as entry 2, and choosing entry 1 stores 2. The second box has two entries, so A 3
    // falls back to the first and is stored as 1. At 16 bits the first box holds A and the second
    // B, and the index is stored as it is.
    const Case cases[] = {
        {"8 bits, the defaults: mode A 3 shows as the first entry and comes back as 1", 8, VelquoOptions{}, eight,
         eight.mid(0, 2), 0, 0, -1, -1, {1, 1, 1, 1}},
        {"8 bits: mode A 2 and mode B 3 are shown and chosen anew", 8, with(2, 3, 1, 1), eight, eight.mid(0, 2), 2, 1,
         1, 0, {1, 2, 1, 1}},
        {"16 bits: the list indexes, the 8-bit modes untouched", 16, with(3, 2, 0, 1), sixteen, sixteen, 0, 1, 1, 0,
         {3, 2, 1, 0}},
        {"a true-colour screen: both boxes disabled, nothing changes", 24, with(2, 3, 0, 1), {}, {}, -1, -1, -1, -1,
         {2, 3, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_optionsScreenDepth = c.depth;
        const std::unique_ptr<QDialog> dialog = MakeOptionsDialog(nullptr, c.in, u".");
        ASSERT_NE(dialog, nullptr);
        auto* pictures = qobject_cast<QComboBox*>(orquil::ui::FindDialogControl(dialog.get(), 4328));
        auto* loading = qobject_cast<QComboBox*>(orquil::ui::FindDialogControl(dialog.get(), 4329));
        ASSERT_NE(pictures, nullptr);
        ASSERT_NE(loading, nullptr);
        auto entries = [](QComboBox* box) {
            QStringList texts;
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
            return texts;
        };
        EXPECT_EQ(entries(pictures), c.pictures);
        EXPECT_EQ(entries(loading), c.loading);
        EXPECT_EQ(pictures->isEnabled(), !c.pictures.isEmpty());
        EXPECT_EQ(loading->isEnabled(), !c.loading.isEmpty());
        EXPECT_EQ(pictures->currentIndex(), c.picturesShown);
        EXPECT_EQ(loading->currentIndex(), c.loadingShown);
        // -1 leaves the box as the dialog filled it, which checks that OK without a change writes
        // back what was shown.
        if (c.picturesChosen >= 0)
            pictures->setCurrentIndex(c.picturesChosen);
        if (c.loadingChosen >= 0)
            loading->setCurrentIndex(c.loadingChosen);
        VelquoOptions out = c.in;
        ASSERT_TRUE(ApplyOptionsDialog(dialog.get(), out, u"."));
        EXPECT_EQ((std::array<int, 4>{out.dither8A, out.dither8B, out.dither16A, out.dither16B}), c.out);
    }
    // Back to the real screen's depth; the dialogs and views made after this must not see the last
    // case's value.
    SetScreenColorDepthSource(nullptr);

    // The two in-memory flags go round through the dialog.
    VelquoOptions flags;
    flags.flag4303 = 1;
    const std::unique_ptr<QDialog> dialog = MakeOptionsDialog(nullptr, flags, u".");
    ASSERT_NE(dialog, nullptr);
    auto box = [&](int id) { return qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(dialog.get(), id)); };
    EXPECT_TRUE(box(4303)->isChecked());
    EXPECT_FALSE(box(4306)->isChecked());
    box(4303)->setChecked(false);
    box(4306)->setChecked(true);
    ASSERT_TRUE(ApplyOptionsDialog(dialog.get(), flags, u"."));
    EXPECT_EQ(flags.flag4303, 0);
    EXPECT_EQ(flags.flag4306, 1);
}

TEST_F(PictureViewTest, TheDisplayOptionsReachThePictureAndTheFrame)
{
    VelquoOptions& options = TheVelquoOptions();
    // The options are shared by the whole process. The copy serves as the way back, both within
    // the test and at its end.
    const VelquoOptions saved = options;
    // Sharpening works in the background and would change the pixels between looks.
    options.viewerSharpen = 0;
    PView* view = Open("img7.jpg");
    frame->show();
    ImageView* image = view->GetImageView();
    // Each look follows the same steps: the options applied, the picture decoded afresh.
    auto centre = [&] {
        view->ApplyOptions();
        // Applying the options makes the view decode the page again, so the grab has to wait for
        // that; an earlier one would show the old pixels.
        EXPECT_TRUE(orquil::test::PumpUntil([&] { return view->GetCurrentImage()->IsPageDecoded(-1); }));
        for (int i = 0; i < 5; ++i)
            Pump();
        const QImage shot = image->grab().toImage();
        return shot.pixelColor(shot.width() / 2, shot.height() / 2);
    };
    const QColor plain = centre();
    EXPECT_FALSE(frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(image->IsDisplayFilterOn());

    // Gamma on brightens the mid tones; always on top puts the frame above other windows.
    options.gammaEnable = 1;
    options.gammaFactor = 2.5;
    options.alwaysOnTop = 1;
    const QColor brighter = centre();
    EXPECT_GT(brighter.lightness(), plain.lightness());
    EXPECT_TRUE(frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(frame->isVisible());

    // And back.
    options = saved;
    options.viewerSharpen = 0;
    // The original lightness must come back exactly, which shows that gamma is applied to freshly
    // decoded pixels and not on top of earlier changes.
    EXPECT_EQ(centre().lightness(), plain.lightness());
    EXPECT_FALSE(frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // With "ViewerSharpen" on, pictures shown reduced are sharpened.
    options = saved;
    options.viewerSharpen = 1;
    // The option is set before the picture is opened, and the filter must then be on without a
    // call to ApplyOptions.
    view = Open("img8.jpg");
    EXPECT_TRUE(view->GetImageView()->IsDisplayFilterOn());
    options = saved;
}

TEST_F(PictureViewTest, AnEightBitScreenGetsThePicturesDitheredAsTheOptionsSay)
{
    VelquoOptions& options = TheVelquoOptions();
    const VelquoOptions saved = options;
    options.viewerSharpen = 0;
    // Set before the view is opened, so that the first decode already aims at an 8-bit screen.
    SetScreenColorDepthSource([] { return 8; });
    PView* view = Open("img7.jpg");
    frame->show();
    // The page as decoded for the screen after the options were applied: its depth and palette.
    auto decoded = [&](int mode) {
        options.dither8B = mode;
        view->ApplyOptions();
        EXPECT_TRUE(orquil::test::PumpUntil([&] { return view->GetCurrentImage()->IsPageDecoded(-1); }));
        const CDIBPtr page = view->GetCurrentImage()->GetPageDIB(-1);
        std::vector<std::uint32_t> palette;
        // A page of any other depth, or one without a palette, leaves the list empty, and the size
        // checks below then report it.
        if (page.IsValid() && page->GetBitCount() == 8 && page->GetPalette()) {
            // The table may hold fewer than 256 entries (the colour cube uses 216 and a grey ramp).
            for (int i = 0; i < page->GetNumColors(); ++i) {
                const RGBQUAD q = page->GetPalette()[i];
                // Packs each entry as red, green, blue into one number, so that two palettes can
                // be compared as plain lists.
                palette.push_back(static_cast<std::uint32_t>(q.rgbRed) << 16 | q.rgbGreen << 8 | q.rgbBlue);
            }
        }
        return palette;
    };
    const std::vector<std::uint32_t> ordered = decoded(1);
    const std::vector<std::uint32_t> optimised = decoded(3);
    // Both settings are put back before the first ASSERT, which ends the test when it fails and
    // would otherwise leave an 8-bit screen behind for the tests that follow.
    SetScreenColorDepthSource(nullptr);
    options = saved;
    ASSERT_GE(ordered.size(), 216u) << "an 8-bit screen gets 8-bit pages";
    // Both lists need at least 216 entries, since the comparison below reads that many from each
    // without checking the length.
    ASSERT_GE(optimised.size(), 216u);
    // The fixed palette's first 216 entries are a colour cube; an optimised palette is the picture's own.
    EXPECT_FALSE(std::equal(ordered.begin(), ordered.begin() + 216, optimised.begin()));
}

TEST_F(PictureViewTest, TheImageViewGetsOption4303WithTheDisplayOptions)
{
    VelquoOptions& options = TheVelquoOptions();
    const VelquoOptions saved = options;
    PView* view = Open("img3.jpg");
    frame->show();
    ImageView* image = view->GetImageView();
    ASSERT_NE(image, nullptr);
    options.useEmbeddedJpegInRaw = 0;
    options.flag4303 = 1;
    view->ApplyOptions();
    EXPECT_EQ(image->GetOption4303(), 1) << "the options dialog's OK hands it over";
    EXPECT_EQ(image->GetDecodeOption(), 0) << "a JPEG has no embedded preview to prefer";
    options.flag4303 = 0;
    view->Reload();
    EXPECT_EQ(image->GetOption4303(), 0) << "a reload hands it over";
    options = saved;
}

TEST_F(PictureViewTest, HelpAndF1InTheOptionsDialogOpenTheDialogsAndTheControlsPages)
{
    // No pages here: each opening names the page it looked for.
    orquil::test::ScopedTempDir help;
    orquil::dialogs::SetHelpFolder(help.path());
    const std::unique_ptr<QDialog> dialog = MakeOptionsDialog(nullptr, VelquoOptions{}, u".");
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // Focus goes to a control only in the active window; without this F1 would not find its way to
    // the control under test.
    dialog->activateWindow();
    auto control = [&](int id) { return orquil::ui::FindDialogControl(dialog.get(), id); };
    // Takes the page's name out of the last prompt: the text between the last slash or backslash
    // before .html and .html itself, so a path that ends in 11883.html gives 11883. No prompt, or
    // one without .html, gives an empty string.
    auto lastPage = [&]() -> std::string {
        if (prompts.Questions().empty())
            return {};
        const std::string text = orquil::text::Utf16ToUtf8(prompts.Questions().back().text);
        const std::size_t end = text.rfind(".html");
        const std::size_t start = text.find_last_of("/\\", end);
        return end == std::string::npos ? std::string() : text.substr(start + 1, end - start - 1);
    };
    struct Case {
        const char* what;
        int focused; // 0: the Help button is pressed
        const char* page;
    };
    const Case cases[] = {
        {"Help", 0, "11880"},
        {"F1 on the viewer switch", 4312, "11882"},
        {"F1 on the gamma text", 4311, "11883"},
        {"F1 on the colour button", 1006, "11888"},
        {"F1 on a control without a page of its own", 4307, "11880"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t asked = prompts.Questions().size();
        if (c.focused == 0) {
            auto* button = qobject_cast<QAbstractButton*>(control(kOptionsHelpButton));
            ASSERT_NE(button, nullptr);
            button->click();
        } else {
            ASSERT_NE(control(c.focused), nullptr);
            // Some controls are disabled under the default options, and a disabled widget takes
            // neither focus nor keys.
            control(c.focused)->setEnabled(true);
            control(c.focused)->setFocus();
            QTest::keyClick(control(c.focused), Qt::Key_F1);
        }
        ASSERT_EQ(prompts.Questions().size(), asked + 1);
        EXPECT_EQ(lastPage(), c.page);
    }
    // An id the dialog does not know gives 0, unlike a known control without a page, which leads
    // to the dialog's own page.
    EXPECT_EQ(OptionsHelpContext(9999), 0);
    dialog->hide();
    orquil::dialogs::SetHelpFolder({});
}

} // namespace

namespace {

// Records the desktop tool's runs instead of starting it.
class RecordingDesktopTool : public orquil::CommandRunner {
public:
    orquil::CommandResult Run(const std::string& program, const std::vector<std::string>& arguments,
                              std::string_view) override
    {
        // Program and arguments are joined with single spaces into one line per run, the form that
        // LastPictureUri searches.
        std::string call = program;
        for (const std::string& argument : arguments)
            call += " " + argument;
        calls.push_back(call);
        orquil::CommandResult result;
        // Every run is reported as started and successful, so the caller takes no path meant for a
        // missing tool.
        result.started = true;
        result.exitStatus = 0;
        return result;
    }
    std::vector<std::string> calls;
};

// The picture the desktop was last told to show, empty when it was told none.
std::string LastPictureUri(const std::vector<std::string>& calls)
{
    std::string uri;
    const std::string set = "gsettings set org.gnome.desktop.background picture-uri ";
    // Goes through all the calls and keeps the last match, as one change of wallpaper can run the
    // tool several times with other settings in between.
    for (const std::string& call : calls)
        if (call.rfind(set, 0) == 0)
            uri = call.substr(set.size());
    return uri;
}

double MeanGrey(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    // A null image gives 0; its width and height are 0 and would be divided by.
    return image.isNull() ? 0 : sum / (image.width() * image.height());
}

TEST_F(PictureViewTest, TheWallpaperTakesTheSelectionAndTheGammaAndRestorePutsBackTheOneBefore)
{
    // Makes the wallpaper code take the GNOME way, whose gsettings calls the recording tool
    // understands.
    orquil::test::ScopedEnv desktop("XDG_CURRENT_DESKTOP", std::string("GNOME"));
    RecordingDesktopTool tool;
    orquil::CommandRunner* previous = orquil::SetCommandRunner(&tool);
    {
        // Stores the picture that the desktop is supposed to show before the viewer changes it;
        // this is the one the restore has to bring back. The inner block ends the use of the key
        // before the viewer needs the same value.
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, u"Control Panel\\desktop");
        settings.WriteString(u"Wallpaper", u"/pictures/before.png");
    }
    VelquoOptions& options = TheVelquoOptions();
    const VelquoOptions kept = options;
    options.gammaEnable = 0;
    // This local named folder hides the fixture's member of the same name for the rest of the
    // test. Path still works on the fixture's folder.
    std::u16string folder, file;
    ASSERT_TRUE(GetWallpaperPaths(folder, file));
    const QString bitmap = QString::fromStdU16String(file);
    PView* view = Open("img2.jpg");

    // Tiled: the picture at its own size, or the part selected.
    frame->OnCommand(ID_VIEW_WALLPAPER_TILE, 0);
    EXPECT_NE(LastPictureUri(tool.calls).find("Wallpaper.bmp"), std::string::npos) << LastPictureUri(tool.calls);
    // Read into memory now, because every further wallpaper command writes the same file again.
    const QImage whole(bitmap);
    EXPECT_EQ(whole.size(), QSize(82, 60));
    view->GetImageView()->SetSelection(RECT{10, 5, 50, 35});
    frame->OnCommand(ID_VIEW_WALLPAPER_TILE, 0);
    // Here the right and bottom edges do not belong to the part taken: 10 to 50 gives 40 and 5 to
    // 35 gives 30. Copying to the clipboard counts both edges.
    EXPECT_EQ(QImage(bitmap).size(), QSize(40, 30));
    view->GetImageView()->ClearSelection();

    // The display gamma reaches the picture when it is on.
    options.gammaEnable = 1;
    options.gammaFactor = 2.2;
    frame->OnCommand(ID_VIEW_WALLPAPER_TILE, 0);
    const QImage brighter(bitmap);
    EXPECT_EQ(brighter.size(), whole.size());
    // Compared with the picture made without gamma from the same file, so the difference in the
    // mean comes from the gamma alone.
    EXPECT_GT(std::abs(MeanGrey(brighter) - MeanGrey(whole)), 10.0);

    // A turned picture is saved or let go first: staying sets nothing.
    const std::size_t callsBefore = tool.calls.size();
    ASSERT_TRUE(view->Turn(90));
    bool asked = false;
    SetLeaveQuestionForTest([&](bool) {
        asked = true;
        return LeaveAnswer::Stay;
    });
    frame->OnCommand(ID_VIEW_WALLPAPER_TILE, 0);
    SetLeaveQuestionForTest({});
    EXPECT_TRUE(asked);
    // No further run of the tool: the question comes before anything is written or set.
    EXPECT_EQ(tool.calls.size(), callsBefore);
    SetLeaveQuestionForTest([](bool) { return LeaveAnswer::Discard; });

    // Restore names no picture: the desktop gets back the one it showed before.
    frame->OnCommand(ID_VIEW_WALLPAPER, 0);
    SetLeaveQuestionForTest({});
    EXPECT_NE(LastPictureUri(tool.calls).find("/pictures/before.png"), std::string::npos) << LastPictureUri(tool.calls);
    // Alt+W restores it too.
    const std::size_t restored = tool.calls.size();
    KeyAndPump('W', Qt::AltModifier);
    // The picture before is already restored, so the same address alone would prove nothing; the
    // growing number of calls shows that the key did its work.
    EXPECT_GT(tool.calls.size(), restored);
    EXPECT_NE(LastPictureUri(tool.calls).find("/pictures/before.png"), std::string::npos);
    // The tool is a local object, so the previous runner must be back before the test ends.
    orquil::SetCommandRunner(previous);
    options = kept;
    EXPECT_TRUE(prompts.Questions().empty());
}

} // namespace

namespace {

TEST_F(PictureViewTest, LeavingOrClosingOnATurnedPictureAsksFirst)
{
    // Replaces the fixture's img3.jpg by one of 96 x 64, so that a saved quarter turn is plain to
    // see in the width, which becomes 64.
    ASSERT_TRUE(orquil::test::WriteTestJpeg(Path("img3.jpg"), 96, 64, 3));
    const std::string before = orquil::test::ReadFile(Path("img3.jpg"));
    struct Case {
        const char* what;
        LeaveAnswer answer;
        const char* shownAfter;
        bool stillTurned;
        int savedWidth; // 0: the file is unchanged
    };
    const Case cases[] = {
        {"stay: nothing moves", LeaveAnswer::Stay, "img3.jpg", true, 0},
        {"discard: the file stays as it was", LeaveAnswer::Discard, "img4.jpg", false, 0},
        {"save: the file is turned, then the next shows", LeaveAnswer::Save, "img4.jpg", false, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bytes are put back for each case, since a case that saves changes the file.
        orquil::test::WriteFile(Path("img3.jpg"), before);
        PView* view = Open("img3.jpg");
        bool asked = false;
        SetLeaveQuestionForTest([&](bool) {
            asked = true;
            return c.answer;
        });
        ASSERT_TRUE(view->Turn(90));
        // Space asks to leave the picture, which is what brings up the question.
        KeyAndPump(VK_SPACE);
        SetLeaveQuestionForTest({});
        EXPECT_TRUE(asked);
        EXPECT_EQ(FileName(view), c.shownAfter);
        // Only Stay keeps the turned picture in memory: Discard drops it, and Save has written it
        // to the file.
        EXPECT_EQ(view->GetEditedPicture().IsValid() != nullptr, c.stillTurned);
        if (c.savedWidth == 0) {
            EXPECT_EQ(orquil::test::ReadFile(Path("img3.jpg")), before);
        } else {
            const CDIBPtr saved = DecodeFile(Path("img3.jpg"));
            ASSERT_TRUE(saved.IsValid());
            EXPECT_EQ(saved.IsValid()->GetWidth(), c.savedWidth);
        }
    }
    // Closing asks too: staying keeps the viewer and the turned picture.
    orquil::test::WriteFile(Path("img3.jpg"), before);
    PView* view = Open("img3.jpg");
    ASSERT_TRUE(view->Turn(90));
    int asked = 0;
    // Captured by reference, so changing this variable later changes the answer without installing
    // a new callback.
    LeaveAnswer answer = LeaveAnswer::Stay;
    SetLeaveQuestionForTest([&](bool) {
        ++asked;
        return answer;
    });
    KeyAndPump(kVkEscape);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(frame->IsClosing());
    EXPECT_TRUE(view->GetEditedPicture().IsValid());
    answer = LeaveAnswer::Discard;
    KeyAndPump(kVkEscape);
    SetLeaveQuestionForTest({});
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(frame->IsClosing());
    // Two attempts to close and a discard leave the file byte for byte as it was.
    EXPECT_EQ(orquil::test::ReadFile(Path("img3.jpg")), before);
}

} // namespace

namespace {

TEST_F(PictureViewTest, TheFrameComesBackWhereItWas)
{
    VelquoOptions& options = TheVelquoOptions();
    const VelquoOptions kept = options;
    struct Case {
        const char* what;
        int show;
        bool maximised;
    };
    // The stored values are 5 for a normal window and 3 for a maximised one.
    const Case cases[] = {
        {"normal", 5, false},
        {"maximised", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        options.windowShow = c.show;
        options.windowX = 30;
        options.windowY = 40;
        options.windowWidth = 520;
        options.windowHeight = 410;
        frame.reset();
        // Built here and not through MakeFrame, which would resize the frame and hide whether the
        // stored size was used.
        frame = std::make_unique<CMainFrameWnd>(u"Viewer");
        ASSERT_NE(frame->Create(nullptr), nullptr);
        EXPECT_EQ(frame->isMaximized(), c.maximised);
        if (!c.maximised) {
            EXPECT_EQ(frame->size(), QSize(520, 410));
            // A size other than the stored one, so that the 600 checked below must have been
            // written by RememberPlacement.
            frame->resize(600, 450);
        }
        frame->RememberPlacement();
        EXPECT_EQ(options.windowShow, c.maximised ? 3 : 5);
        if (!c.maximised) {
            EXPECT_EQ(options.windowWidth, 600);
        }
    }
    options = kept;
}

} // namespace

namespace {

TEST_F(PictureViewTest, ThePictureMenuGreysWhatCannotBeDoneAndReachesTheFrame)
{
    PView* view = Open("img1.jpg");
    frame->show();
    QMenu* menu = view->ShowContextMenu(QPoint(-1, -1), false);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    const QPoint centre = view->mapToGlobal(QPoint(view->width() / 2, view->height() / 2));
    EXPECT_LE((menu->pos() - centre).manhattanLength(), 2) << "the menu key opens it at the view's centre";
    // Actions are looked up by command and not by place in the menu. A command the menu lacks
    // would give a null pointer here, so the ones used below must be in it.
    std::map<int, QAction*> actions;
    for (QAction* action : menu->actions())
        actions[ActionCommand(action)] = action;
    EXPECT_FALSE(actions[ID_VIEW_PREVIOUS]->isEnabled());
    EXPECT_FALSE(actions[ID_VIEW_FIRST]->isEnabled());
    EXPECT_TRUE(actions[ID_VIEW_NEXT]->isEnabled());
    EXPECT_TRUE(actions[ID_VIEW_TURN_RIGHT]->isEnabled());
    // The action only posts its command to the frame; the picture changes when the messages are
    // pumped.
    actions[ID_VIEW_NEXT]->trigger();
    menu->hide();
    for (int i = 0; i < 5; ++i)
        Pump();
    EXPECT_EQ(FileName(view), "img2.jpg");
}

} // namespace

namespace {

TEST_F(PictureViewTest, TheToolBarsWithAndWithoutTexts)
{
    PView* view = Open("img1.jpg");
    frame->show();
    CToolBar* images = frame->GetImageToolBar();
    CToolBar* texts = frame->GetTextToolBar();
    ASSERT_NE(images, nullptr);
    ASSERT_NE(texts, nullptr);
    const QFontMetrics metrics(GetVisualStyle()->Font());
    struct Case {
        const char* what;
        CToolBar* bar;
        int command;
        int minimumWidth;
        int maximumWidth;
    };
    // The limits come from the font at hand and not from fixed numbers, so they hold for other
    // fonts as well. 24 is the space for the picture alone.
    const Case cases[] = {
        {"an image button has no text", images, ID_VIEW_NEXT, 24, 40},
        {"a text button is as wide as its text", texts, ID_VIEW_EDIT,
         metrics.horizontalAdvance(QStringLiteral("Edit")), metrics.horizontalAdvance(QStringLiteral("Edit")) + 20},
        {"image and text", texts, ID_VIEW_PRINT, 24 + metrics.horizontalAdvance(QStringLiteral("Print")), 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect r = c.bar->ButtonRect(c.command);
        EXPECT_GE(r.width(), c.minimumWidth);
        EXPECT_LE(r.width(), c.maximumWidth);
        EXPECT_EQ(r.height(), 32);
    }
    // A picture button says what it does when the pointer rests on it.
    struct Tip {
        int command;
        UINT text;
    };
    for (const Tip& t : {Tip{ID_VIEW_PREVIOUS, kTipPrevious}, Tip{ID_VIEW_TURN_LEFT, kTipTurnLeft},
                         Tip{ID_VIEW_DELETE, kTipDelete}}) {
        const QPoint centre = images->ButtonRect(t.command).center();
        EXPECT_EQ(images->TipAt(centre).toStdU16String(), orquil::lang::LoadString(t.text)) << t.command;
        EXPECT_FALSE(images->TipAt(centre).isEmpty());
    }
    const QPoint nextCentre = images->ButtonRect(ID_VIEW_NEXT).center();
    // The hover is sent by hand, as no real pointer rests on the button. It covers the way from
    // the event to the shown tip, while TipAt above covers only the text.
    QHelpEvent hover(QEvent::ToolTip, nextCentre, images->mapToGlobal(nextCentre));
    QApplication::sendEvent(images, &hover);
    EXPECT_EQ(QToolTip::text().toStdU16String(), orquil::lang::LoadString(kTipNext));
    QToolTip::hideText();
    // The viewer's own pictures: drawn, each different from the others, greyed when disabled.
    const int drawn[] = {ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_OUT, ID_VIEW_FIT, ID_VIEW_ACTUAL_SIZE,
                         ID_VIEW_TURN_LEFT, ID_VIEW_TURN_RIGHT, ID_VIEW_FULL_SCREEN};
    std::vector<QImage> pictures;
    for (const int command : drawn) {
        const QImage picture = images->ButtonIcon(command).pixmap(24).toImage();
        ASSERT_FALSE(picture.isNull()) << command;
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                inked += qAlpha(picture.pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_GT(inked, 15) << command;
        // Compares with every picture before it, so that two commands sharing a drawing by mistake
        // are found.
        for (const QImage& other : pictures)
            EXPECT_NE(picture, other) << command;
        pictures.push_back(picture);
        EXPECT_NE(images->ButtonIcon(command).pixmap(24, QIcon::Disabled).toImage(), picture) << command;
    }
    // Next has no drawing from this function and gets a null one back; the seven commands above
    // are those the viewer draws itself.
    EXPECT_TRUE(ViewerToolPicture(ID_VIEW_NEXT).isNull());
    // The frame has a window icon of its own.
    EXPECT_FALSE(frame->windowIcon().isNull());
    EXPECT_FALSE(frame->windowIcon().pixmap(32).isNull());
    // At the first picture the backward buttons are off; a click on Next moves on.
    EXPECT_FALSE(images->IsButtonEnabled(ID_VIEW_PREVIOUS));
    EXPECT_TRUE(images->IsButtonEnabled(ID_VIEW_NEXT));
    QTest::mouseClick(images, Qt::LeftButton, {}, images->ButtonRect(ID_VIEW_NEXT).center());
    for (int i = 0; i < 5; ++i)
        Pump();
    EXPECT_EQ(FileName(view), "img2.jpg");
    EXPECT_TRUE(images->IsButtonEnabled(ID_VIEW_PREVIOUS));
    // Ctrl+Shift+T hides both bars and gives their room to the picture.
    const int before = view->height();
    KeyAndPump('T', Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(images->isVisible());
    EXPECT_FALSE(texts->isVisible());
    // Hiding both bars gains 32 pixels and not 64: they stand side by side in one row.
    EXPECT_EQ(view->height(), before + 32);
    KeyAndPump('T', Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(images->isVisible());

    // A click on a menu-bar item opens its menu.
    CMenuBar* bar = frame->GetMenuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->ItemRect(0).center());
    EXPECT_EQ(bar->GetOpenItem(), 0);
    ASSERT_NE(bar->GetPopup(0), nullptr);
    EXPECT_TRUE(bar->GetPopup(0)->isVisible());
    bar->GetPopup(0)->hide();
}

} // namespace

namespace {

TEST_F(PictureViewTest, TheCursorGoesInFullScreenAndComesBackWhenMoved)
{
    // Holds the timers set from here on, so that the second before the cursor goes is ended by the
    // test and not by waiting.
    orquil::test::TestClock clock;
    PView* view = Open("img1.jpg");
    frame->show();
    const HWND hwnd = frame->GetHwnd();
    view->SetFullScreen(true);
    ASSERT_EQ(clock.Period(hwnd, kTimerHideCursor), 1000u);
    EXPECT_FALSE(frame->IsCursorHidden()) << "not before the second is over";
    ASSERT_TRUE(clock.Fire(hwnd, kTimerHideCursor));
    EXPECT_TRUE(frame->IsCursorHidden());
    const QPoint at = QCursor::pos();
    // Movement is measured from where the pointer was when the cursor was hidden: 2 and 1 pixels
    // are ignored, 10 bring the cursor back and start the second anew.
    frame->OnCursorMoved(at + QPoint(2, 1));
    EXPECT_TRUE(frame->IsCursorHidden()) << "a small tremor leaves it hidden";
    frame->OnCursorMoved(at + QPoint(10, 0));
    EXPECT_FALSE(frame->IsCursorHidden());
    EXPECT_EQ(clock.Period(hwnd, kTimerHideCursor), 1000u) << "and the second starts again";
    view->SetFullScreen(false);
    // A period of 0 means that no timer is set, so outside full screen the cursor stays.
    EXPECT_EQ(clock.Period(hwnd, kTimerHideCursor), 0u);
}

} // namespace

namespace {

// Chooses a fixed file instead of asking.
class ChoosingSaveDialog : public ISaveAsDialog {
public:
    explicit ChoosingSaveDialog(std::u16string path) : m_path(std::move(path)) {}
    bool Run(SaveAsRequest& request, const std::u16string&, int, const std::u16string&,
             std::u16string& chosenPath) override
    {
        // Notes the folder the viewer proposed, then accepts with the fixed path. Returning true
        // stands for a confirmed dialog.
        seenFolder = request.initialFolder;
        chosenPath = m_path;
        return true;
    }
    // Static because the factory hands each dialog over to the viewer, and it may be gone when the
    // test looks.
    static inline std::u16string seenFolder;

private:
    std::u16string m_path;
};

TEST_F(PictureViewTest, SaveAsWritesANewFileAndRemembersItsFolder)
{
    fs::create_directories(Path("out"));
    const std::u16string target = Text(Path("out") / "copy.jpg");
    SetSaveAsDialogFactory([&] { return std::make_unique<ChoosingSaveDialog>(target); });
    PView* view = Open("img6.jpg");
    // Saving waits for the opened picture, so that no decode is still running when Ctrl+S arrives.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return !view->GetImageView()->IsDecodeRunning(); }));
    KeyAndPump('S', Qt::ControlModifier);
    SetSaveAsDialogFactory({});
    EXPECT_EQ(ChoosingSaveDialog::seenFolder, Text(folder.path())) << "the first save starts in the picture's folder";
    ASSERT_TRUE(fs::exists(Path("out") / "copy.jpg"));
    const CDIBPtr copy = DecodeFile(Path("out") / "copy.jpg");
    ASSERT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.IsValid()->GetWidth(), 86);
    // The next save starts where the last one went: the chosen path's folder and not the
    // picture's.
    EXPECT_EQ(view->GetSaveFolder(), Text(Path("out")));
}

} // namespace

namespace {

/// The desktop's defaults on private data and configuration folders, through the real xdg-mime.
class ViewerAssociationsTest : public PictureViewTest {
protected:
    // The order matters: both variables point to private folders before xdg-mime is first run and
    // before the base class makes a frame, so the user's own defaults are neither read nor
    // changed. When the tool is missing the test is skipped before any of that.
    void SetUp() override
    {
        if (!fs::exists("/usr/bin/xdg-mime"))
            GTEST_SKIP() << "xdg-mime is not installed";
        fs::create_directories(desktop.path() / "data" / "applications");
        fs::create_directories(desktop.path() / "config");
        data.emplace("XDG_DATA_HOME", (desktop.path() / "data").string());
        config.emplace("XDG_CONFIG_HOME", (desktop.path() / "config").string());
        // Another program is the default for JPEG pictures.
        std::ofstream(desktop.path() / "data" / "applications" / "other-viewer.desktop")
            << "[Desktop Entry]\nType=Application\nName=Other\nExec=other %F\nMimeType=image/jpeg;\n";
        ASSERT_EQ(orquil::RunCommand("/usr/bin/xdg-mime", {"default", "other-viewer.desktop", "image/jpeg"}).exitStatus, 0);
        PictureViewTest::SetUp();
    }
    std::string JpegDefault()
    {
        std::string output = orquil::RunCommand("/usr/bin/xdg-mime", {"query", "default", "image/jpeg"}).output;
        // The tool ends its answer with a line break, which would spoil a comparison with a plain
        // name.
        while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
            output.pop_back();
        return output;
    }
    /// A frame made under a held clock, so that its check timer can be fired by hand.
    void MakeFrameAndFireTheCheck(orquil::test::TestClock& clock)
    {
        MakeFrame();
        // The timer is set with every new frame, even with the check switched off; the option is
        // looked at when it fires. The clock must exist before the frame is made, or the real
        // timer would run.
        ASSERT_EQ(clock.Period(frame->GetHwnd(), kTimerAssociations), 1500u);
        ASSERT_TRUE(clock.Fire(frame->GetHwnd(), kTimerAssociations));
    }

    // Declared before the two variables below, so the environment is put back before the folders
    // it pointed to are removed.
    orquil::test::ScopedTempDir desktop;
    std::optional<orquil::test::ScopedEnv> data;
    std::optional<orquil::test::ScopedEnv> config;
};

TEST_F(ViewerAssociationsTest, AfterTheFrameShowsTheCheckAsksAndYesMakesTheViewerTheDefault)
{
    TheVelquoOptions().verifyFileAssocs = 1;
    orquil::test::TestClock clock;
    prompts.QueueAnswer(IDYES);
    MakeFrameAndFireTheCheck(clock);
    // The check runs beside the window and its question comes through the event loop. By the time
    // it has been asked the check is over.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return !prompts.Questions().empty(); }));
    EXPECT_FALSE(frame->IsCheckingAssociations());
    EXPECT_EQ(prompts.Questions().front().text, orquil::lang::LoadString(kAssociationQuestion));
    EXPECT_EQ(prompts.Questions().front().type & MB_YESNO, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(JpegDefault(), kViewerDesktopFile);
    const std::string entry = orquil::test::ReadFile(desktop.path() / "data" / "applications" / kViewerDesktopFile);
    // The desktop file written for the viewer must start this very program, so the path set for
    // the test has to appear in it.
    EXPECT_NE(entry.find(ViewerExecutablePath().string()), std::string::npos) << entry;
    EXPECT_EQ(TheVelquoOptions().verifyFileAssocs, 1u);
}

TEST_F(ViewerAssociationsTest, NoSwitchesTheCheckOffAndLeavesTheDefaults)
{
    TheVelquoOptions().verifyFileAssocs = 1;
    orquil::test::TestClock clock;
    prompts.QueueAnswer(IDNO);
    MakeFrameAndFireTheCheck(clock);
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return !prompts.Questions().empty(); }));
    EXPECT_EQ(TheVelquoOptions().verifyFileAssocs, 0u);
    EXPECT_EQ(JpegDefault(), "other-viewer.desktop");
    // The next start asks nothing.
    MakeFrameAndFireTheCheck(clock);
    // With the option now off, firing the timer starts no check, and the single question is still
    // the one answered No.
    EXPECT_FALSE(frame->IsCheckingAssociations());
    EXPECT_EQ(prompts.Questions().size(), 1u);
}

TEST_F(ViewerAssociationsTest, TheMenuCommandChecksAtOnceAndANewCheckFindsNothingToAsk)
{
    TheVelquoOptions().verifyFileAssocs = 1;
    prompts.QueueAnswer(IDYES);
    Open("img1.jpg");
    frame->OnCommand(ID_VIEW_ASSOCIATIONS, 0);
    // The question is there as soon as the command returns, without pumping: from the menu the
    // check is carried out directly and not through the timer.
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(JpegDefault(), kViewerDesktopFile);
    // Every type is the viewer's now: the check after the next start asks nothing.
    orquil::test::TestClock clock;
    MakeFrameAndFireTheCheck(clock);
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return !frame->IsCheckingAssociations(); }));
    // The check has ended, but a question it led to could still be waiting in the queue; these
    // rounds would bring it out.
    for (int i = 0; i < 5; ++i)
        Pump();
    EXPECT_EQ(prompts.Questions().size(), 1u);
}

TEST_F(ViewerAssociationsTest, ClosingWhileTheCheckRunsEndsWithinTheJoin)
{
    TheVelquoOptions().verifyFileAssocs = 1;
    orquil::test::TestClock clock;
    MakeFrameAndFireTheCheck(clock);
    EXPECT_TRUE(frame->IsCheckingAssociations());
    // Destroyed while the check is running; the worker must have ended when this returns, and the
    // result it leaves must not turn into a question for a frame that is gone.
    frame.reset();
    for (int i = 0; i < 5; ++i)
        Pump();
    EXPECT_TRUE(prompts.Questions().empty());
}

} // namespace
