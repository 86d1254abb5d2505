// What a command line makes the running program do, as one table over a small folder.
#include "app/COrquilApp.h"
#include "app/SingleInstance.h"
#include "app/frames/StandInFrames.h"
#include "shell/services/IShellDataManager.h"
#include "shell/services/CommandLine.h"
#include "tests/app/RecordingShellFrames.h"
#include "tests/support/HostileFileNames.h"
#include "tests/support/TestSupport.h"

#include "platform/base/Text.h"
#include "platform/window/PromptService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using orquil::test::RecordingShellFrames;

namespace {

// Command lines and expected values both go through this conversion, so they can be compared as
// they are.
std::u16string U16(const fs::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

// Only its presence matters: with a data manager open, a named catalogue is checked against it.
class OpenCatalogueManager final : public IShellDataManager {};

// What one processed line left behind. frames points into the recorder that the application owns,
// so it may be read only while that application lives and before another Process call on it hands
// over a new recorder.
struct DispatchResult {
    BOOL result = FALSE;
    RecordingShellFrames* frames = nullptr;
    std::size_t messages = 0;
    StartupCommandInfo info;
};

} // namespace

class CommandLineDispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Builds Photos with three pictures and an empty folder "sub", and a catalogue file in
        // "cat" beside it, outside the folder that the print test lists. The pictures are written
        // out of name order, so a test that expects a, b, c does not get it merely from the order
        // of creation.
        folder = dir.path() / "Photos";
        fs::create_directories(folder / "sub");
        for (const char* name : {"b.jpg", "a.jpg", "c.png"})
            orquil::test::WriteFile(folder / name, "x");
        orquil::test::WriteFile(dir.path() / "cat" / "Other.dbin", "x");
    }

    // Runs one line through the application with a fresh recorder and a scripted prompt service.
    // prepare changes the recorder before the application receives it, so the line already meets
    // that state, for example an open frame or a viewer that refuses.
    DispatchResult Process(COrquilApp& app, const std::u16string& line,
                const std::function<void(RecordingShellFrames&)>& prepare = {})
    {
        auto frames = std::make_unique<RecordingShellFrames>();
        if (prepare)
            prepare(*frames);
        DispatchResult run;
        // The plain pointer must be taken before the move below, which leaves the local unique_ptr
        // empty.
        run.frames = frames.get();
        app.SetFrames(std::move(frames));
        // The prompt service is installed for this call alone, so messages counts the questions of
        // this line and not those of an earlier one on the same application. The scope is declared
        // after the service and therefore ends before it.
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService installed(&prompts);
        run.result = app.ProcessCommandLine(run.info, line);
        run.messages = prompts.Questions().size();
        return run;
    }

    orquil::test::ScopedTempDir dir;
    fs::path folder;
};

TEST_F(CommandLineDispatch, OneTableOfLines)
{
    const std::u16string a = U16(folder / "a.jpg");
    const std::u16string b = U16(folder / "b.jpg");
    const std::u16string sub = U16(folder / "sub");
    // An empty viewerPaths means that no viewer was opened at all, not one opened without files.
    struct Case {
        const char* what;
        std::u16string line;
        BOOL result;
        std::vector<std::u16string> viewerPaths; // what the viewer was asked to show
        std::uint32_t flags;
        std::vector<std::u16string> browsed;
        std::size_t messages;
    };
    // ViewAll is expected when exactly one path goes to the viewer. That is why "/tray" followed
    // by a picture has flags 0: the switch counts as a first path there and the picture as a
    // second. The quoted folder ends in a slash, which must be gone from the path that is browsed.
    const Case cases[] = {
        {"one file, view all from the viewer's options", a, TRUE, {a}, ViewerOpenRequest::ViewAll, {}, 0},
        {"two files go to one viewer without view all; the folder is ignored", a + u" " + b + u" " + sub, TRUE,
         {a, b}, 0, {}, 0},
        {"a folder is browsed", u"\"" + sub + u"/\"", TRUE, {}, 0, {sub}, 0},
        {"a path with /V in it is a file, not a switch", u"/home/u/Videos/a.jpg", TRUE, {u"/home/u/Videos/a.jpg"},
         ViewerOpenRequest::ViewAll, {}, 0},
        {"edit mode", u"/edit " + a, TRUE, {a}, ViewerOpenRequest::EditMode | ViewerOpenRequest::ViewAll, {}, 0},
        {"develop mode", u"/develop " + a, TRUE, {a},
         ViewerOpenRequest::EditMode | ViewerOpenRequest::DevelopMode | ViewerOpenRequest::ViewAll, {}, 0},
        {"/tray among other tokens is a path", u"/tray " + a, TRUE, {u"/tray", a}, 0, {}, 0},
        {"a token of 10,000 characters is no path", std::u16string(10000, u'x'), FALSE, {}, 0, {}, 1},
        {"a wildcard outside printing is a file", U16(folder / "*.jpg"), TRUE, {U16(folder / "*.jpg")},
         ViewerOpenRequest::ViewAll, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own application, so options, frames or a catalogue set by one line
        // cannot change the result of the next.
        COrquilApp app;
        const DispatchResult run = Process(app, c.line);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.messages, c.messages);
        if (c.viewerPaths.empty()) {
            EXPECT_TRUE(run.frames->opened.empty());
        } else {
            // ASSERT, because the lines below read the first entry.
            ASSERT_EQ(run.frames->opened.size(), 1u);
            EXPECT_EQ(run.frames->opened[0].paths, c.viewerPaths);
            EXPECT_EQ(run.frames->opened[0].flags, c.flags);
            EXPECT_EQ(run.frames->opened[0].listMode, ViewerOpenRequest::Replace);
        }
        EXPECT_EQ(run.frames->browsed, c.browsed);
    }
}

TEST_F(CommandLineDispatch, AnyFileNameReachesTheViewerAsOnePath)
{
    // The arguments a desktop passes become the program's command line and are read back: a name
    // whose quotes would close the quoting must not turn into "/p" (the Print window) or a second file.
    for (const std::string& name : orquil::test::HostileFileNames()) {
        SCOPED_TRACE(name);
        const std::string file = (folder / name).string();
        // The parent is created for each name, so that a name holding a slash can be written as
        // well.
        fs::create_directories(fs::path(file).parent_path());
        orquil::test::WriteFile(file, "x");
        // A file name on Linux is a string of bytes and need not be valid UTF-8. The conversion
        // has to be reversible, which the last check of the loop proves by turning the viewer's
        // path back into the same bytes.
        const std::u16string path = orquil::text::Utf8ToUtf16Lossless(file);
        // Each name is tried alone and after a switch, since the first token of a line may be
        // treated differently from later ones.
        for (const bool asAViewer : {false, true}) {
            std::vector<const char*> argv{"OrquilVantor7"};
            if (asAViewer)
                argv.push_back("/fullscreen");
            argv.push_back(file.c_str());
            const std::u16string line = CommandLineFromArgv(static_cast<int>(argv.size()), argv.data());
            const std::vector<std::u16string> tokens = SplitCommandLine(line);
            // The program name in argv[0] is not part of the line: with "/fullscreen" and the
            // file, argv holds three entries and the line must split into two tokens. More tokens
            // would mean that a name had broken out of its quotes.
            ASSERT_EQ(tokens.size(), argv.size() - 1) << orquil::text::Utf16ToUtf8(line);
            EXPECT_EQ(tokens.back(), path);
            COrquilApp app;
            const DispatchResult run = Process(app, line);
            EXPECT_TRUE(run.result);
            EXPECT_TRUE(run.frames->printed.empty());
            ASSERT_EQ(run.frames->opened.size(), 1u);
            EXPECT_EQ(run.frames->opened[0].paths, std::vector<std::u16string>{path});
            EXPECT_EQ(orquil::text::Utf16ToUtf8(run.frames->opened[0].paths[0]), file) << "its bytes are kept";
        }
    }
}

TEST_F(CommandLineDispatch, AFolderStartsANewFramesListingBeforeItShowsOrGoesToTheOpenFrame)
{
    const std::u16string sub = U16(folder / "sub");
    struct Case {
        const char* what;
        bool frameOpen;
        std::vector<std::u16string> calls;
    };
    // With a frame open, calls must stay empty while browsed still holds the folder: the open
    // frame is sent there and no second one is made.
    const Case cases[] = {
        // One frame, made on the folder: not a frame on its start location browsed again.
        {"no frame yet", false, {u"NewBrowserFrameOnFolder"}},
        {"a frame is open", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COrquilApp app;
        // The frame is opened in the prepare step, before the line is processed. Capturing the row
        // by reference is fine, as Process runs the function before it returns.
        const DispatchResult run = Process(app, u"\"" + sub + u"\"", [&c](RecordingShellFrames& frames) {
            if (c.frameOpen)
                frames.OpenBrowser();
        });
        EXPECT_EQ(run.result, TRUE);
        EXPECT_EQ(run.frames->calls, c.calls);
        EXPECT_EQ(run.frames->browsed, std::vector<std::u16string>{sub});
    }
}

TEST_F(CommandLineDispatch, WholeLineRules)
{
    {
        COrquilApp app;
        // An empty line still opens something: a Manage frame on its start location.
        const DispatchResult run = Process(app, u"");
        EXPECT_TRUE(run.result);
        EXPECT_EQ(run.frames->calls, std::vector<std::u16string>{u"NewBrowserFrame(start)"});
    }
    // These switches work in either letter case when they are the whole line, and they open no
    // frame. The first table shows the other side: "/tray" with a second token is a path.
    for (const std::u16string line : {u"/TRAY", u"/dde"}) {
        COrquilApp app;
        const DispatchResult run = Process(app, line);
        EXPECT_TRUE(run.result);
        EXPECT_TRUE(run.frames->calls.empty());
    }
    {
        COrquilApp app;
        // "/V" as the first token gives an empty viewer even when a file follows it.
        const DispatchResult run = Process(app, u"/V " + U16(folder / "a.jpg"));
        EXPECT_TRUE(run.result);
        EXPECT_EQ(run.frames->calls, (std::vector<std::u16string>{u"NewViewerFrame", u"ShowEmptyViewer"}));
        EXPECT_TRUE(run.frames->opened.empty()) << "no file is opened";
    }
    {
        COrquilApp app;
        const DispatchResult run = Process(app, u"/Kill");
        // The result is FALSE although the switch was carried out, so FALSE alone does not mean
        // that a line failed.
        EXPECT_FALSE(run.result);
        EXPECT_EQ(run.frames->calls, std::vector<std::u16string>{u"CloseAllFrames"});
    }
}

TEST_F(CommandLineDispatch, SwitchesWithActions)
{
    {
        COrquilApp app;
        // Three switches before one file, each of which must leave its own mark in the viewer
        // options: full screen 1, the automatic slide show 2 and the reverse sequence 1.
        const DispatchResult run = Process(app, u"/fullscreen /ss /seq:reverse " + U16(folder / "a.jpg"));
        EXPECT_TRUE(run.result);
        const LockedSharedRef<CViewerOptions> viewerGroup = run.frames->viewerOptions.GetViewerOptions();
        // The options are shared and locked; the guard has to stay in scope as long as the pointer
        // taken from it is used.
        auto guard = viewerGroup.GetGuard();
        const CViewerOptions* viewerOptions = guard.Lock();
        EXPECT_EQ(viewerOptions->ViewerFullScreenMode, 1u);
        EXPECT_EQ(viewerOptions->ViewerSSAuto, 2u);
        EXPECT_EQ(viewerOptions->ViewerSSSequenceMode, 1u);
    }
    {
        // A wildcard prints its whole folder, whatever the pattern.
        COrquilApp app;
        // The pattern names *.png, yet both .jpg files are expected too, in name order and without
        // the folder "sub". The "!" form of the switch is what sets printedAlternate.
        const DispatchResult run = Process(app, u"/p! " + U16(folder / "*.png"));
        EXPECT_FALSE(run.result) << "a print run ends when printing is done";
        EXPECT_EQ(run.frames->printed,
                  (std::vector<std::u16string>{U16(folder / "a.jpg"), U16(folder / "b.jpg"), U16(folder / "c.png")}));
        EXPECT_TRUE(run.frames->printedAlternate);
    }
    {
        COrquilApp app;
        // Printing without a file is refused with one message, and nothing reaches the printer.
        const DispatchResult run = Process(app, u"/p");
        EXPECT_FALSE(run.result);
        EXPECT_EQ(run.messages, 1u);
        EXPECT_TRUE(run.frames->printed.empty());
    }
    {
        COrquilApp app;
        // "/sync" after a file makes the whole line fail with a message, and the file before it is
        // not opened either. The switch works when it comes first and is followed by a folder, as
        // in the next block but one.
        const DispatchResult run = Process(app, U16(folder / "a.jpg") + u" /sync");
        EXPECT_FALSE(run.result);
        EXPECT_EQ(run.messages, 1u);
        EXPECT_TRUE(run.frames->opened.empty());
    }
    {
        COrquilApp app;
        const DispatchResult run = Process(app, u"/sync " + U16(folder));
        EXPECT_TRUE(run.result);
        // Compares the last recorded call, so the check allows for other calls before it.
        EXPECT_EQ(run.frames->calls.back(), u"StartFolderSync " + U16(folder));
    }
    {
        COrquilApp app;
        // With editing refused, the file must not fall back to opening in the viewer without edit
        // mode.
        const DispatchResult run =
            Process(app, u"/edit " + U16(folder / "a.jpg"), [](RecordingShellFrames& f) { f.canEdit = false; });
        EXPECT_FALSE(run.result);
        EXPECT_TRUE(run.frames->opened.empty());
    }
    {
        COrquilApp app;
        const DispatchResult run = Process(app, u"/si " + U16(folder / "b.jpg"));
        EXPECT_TRUE(run.result);
        EXPECT_EQ(run.frames->calls.back(), u"ShowInFolder " + U16(folder / "b.jpg"));
    }
}

TEST_F(CommandLineDispatch, DeviceSwitches)
{
    // A message of 0 marks a line that must post nothing; its kind and name are then not compared.
    struct Case {
        std::u16string line;
        BOOL result;
        std::int32_t kind;
        std::u16string name;
        UINT message;
    };
    // A drive is one letter and a colon: "f:" and "g:" pass, while "zz", "g" without the colon and
    // "9:" are refused. In the "/StiEvent" row the name comes from the "/StiDevice" token,
    // although another token stands between the two.
    const Case cases[] = {
        {u"/detect:wia:cam1 ignored", TRUE, DeviceRequest::WiaDevice, u"cam1", WM_DEVICE_REQUEST},
        {u"/detect:f:", TRUE, DeviceRequest::Drive, u"f:", WM_DEVICE_REQUEST},
        {u"/detect:zz", FALSE, 0, u"", 0},
        {u"/StiEvent:{ev} x /StiDevice:dev", TRUE, DeviceRequest::WiaDevice, u"dev", WM_DEVICE_REQUEST},
        {u"/createvaultrine:g: rest", TRUE, DeviceRequest::Drive, u"g:", WM_CREATE_OFFLINE_DISC},
        {u"/createvaultrine:g", FALSE, 0, u"", 0},
        {u"/createvaultrine:9:", FALSE, 0, u"", 0},
    };
    for (const Case& c : cases) {
        COrquilApp app;
        const DispatchResult run = Process(app, c.line);
        EXPECT_EQ(run.result, c.result);
        if (c.message) {
            ASSERT_EQ(run.frames->posted.size(), 1u);
            EXPECT_EQ(run.frames->posted[0].kind, c.kind);
            EXPECT_EQ(run.frames->posted[0].name, c.name);
            EXPECT_EQ(run.frames->posted[0].message, c.message);
            EXPECT_TRUE(run.frames->opened.empty()) << "tokens after the device are not parsed";
        } else {
            EXPECT_TRUE(run.frames->posted.empty());
        }
    }
    COrquilApp app;
    // The same kind of device line that is accepted above is refused while the acquire wizard is
    // open, and nothing is posted.
    const DispatchResult run = Process(app, u"/detect:wia:cam1", [](RecordingShellFrames& f) { f.acquireWizardOpen = true; });
    EXPECT_FALSE(run.result);
    EXPECT_TRUE(run.frames->posted.empty());
}

TEST_F(CommandLineDispatch, MissingFolderOrRefusingViewerOpensNothing)
{
    // A missing folder is no folder: it goes to the viewer, which finds nothing to show.
    COrquilApp app;
    // The slash at the end does not make the path a folder; what counts is whether the folder
    // exists. The recorder is told to refuse the files, so the one message comes from a viewer
    // with nothing to show.
    const DispatchResult run = Process(app, U16(folder / "missing") + u"/", [](RecordingShellFrames& f) { f.viewerTakes = false; });
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.messages, 1u);
    EXPECT_TRUE(run.frames->browsed.empty());
}

TEST_F(CommandLineDispatch, CatalogueFile)
{
    const std::u16string dbin = U16(dir.path() / "cat" / "Other.dbin");
    COrquilApp app;
    // "/db" selects the catalogue and then opens a Manage frame on the start location. The base
    // path is the file's path without its extension: "cat/Other.dbin" gives "cat/Other".
    const DispatchResult run = Process(app, u"/db " + dbin);
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.frames->calls, std::vector<std::u16string>{u"NewBrowserFrame(start)"});
    EXPECT_EQ(app.GetCurrentCatalogFile(), dbin);
    EXPECT_EQ(app.GetCatalogBasePath(), U16(dir.path() / "cat" / "Other"));
    // Without "/db" the same path is a file for the viewer.
    COrquilApp plain;
    const DispatchResult asFile = Process(plain, dbin);
    ASSERT_EQ(asFile.frames->opened.size(), 1u);
    EXPECT_EQ(asFile.frames->opened[0].paths, std::vector<std::u16string>{dbin});
}

TEST_F(CommandLineDispatch, ANamedCatalogueIsTheOpenOneOnlyByTheExactPath)
{
    const std::u16string dbin = U16(dir.path() / "cat" / "Other.dbin");
    COrquilApp app;
    // The factory supplies a manager object, so that a catalogue counts as open without real
    // catalogue data.
    app.SetDataManagerFactory(
        [](const std::u16string&, const std::u16string&, int) { return std::make_unique<OpenCatalogueManager>(); });
    ASSERT_TRUE(Process(app, u"/db " + dbin).result);
    // Makes sure that a manager is there before the table starts; the rows below depend on it, as
    // a named catalogue is compared with the open one.
    ASSERT_NE(app.GetDataManager(app.GetCatalogBasePath(), 0), nullptr);
    struct Case {
        const char* what;
        std::u16string named;
        std::size_t messages; // the question whether to go on with the open catalogue
    };
    // Names that differ in letter case can be different files on Linux, so they are treated like
    // any other catalogue and lead to the question.
    const Case cases[] = {
        {"the open catalogue", dbin, 0},
        {"its name in other letter case", U16(dir.path() / "cat" / "other.dbin"), 1},
        {"its folder in other letter case", U16(dir.path() / "CAT" / "Other.dbin"), 1},
        {"another catalogue", U16(dir.path() / "cat" / "Third.dbin"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one application on purpose: each must leave Other.dbin open, or the next
        // row would start from another catalogue.
        const DispatchResult run = Process(app, u"/db " + c.named);
        EXPECT_EQ(run.messages, c.messages);
        EXPECT_EQ(app.GetCurrentCatalogFile(), dbin) << "the open catalogue stays";
    }
}

TEST_F(CommandLineDispatch, ForwardedRequests)
{
    const std::u16string a = U16(folder / "a.jpg");
    {
        COrquilApp app;
        auto frames = std::make_unique<RecordingShellFrames>();
        // The application owns the recorder after SetFrames; this pointer is kept to read what it
        // recorded.
        RecordingShellFrames* seen = frames.get();
        app.SetFrames(std::move(frames));
        // Of these six requests the first two are carried out. The other four are refused: "Open"
        // without its options, "edit", a request without its closing characters, and a command
        // name of 40 characters. That opened holds two entries shows that none of the four reached
        // the viewer.
        EXPECT_TRUE(app.RunForwardedRequest(u"[cmd-line(" + a + u")]"));
        EXPECT_TRUE(app.RunForwardedRequest(u"[open -noadd -viewall(\"" + a + u"\")]"));
        EXPECT_FALSE(app.RunForwardedRequest(u"[Open(\"" + a + u"\")]"));
        EXPECT_FALSE(app.RunForwardedRequest(u"[edit(\"" + a + u"\")]"));
        EXPECT_FALSE(app.RunForwardedRequest(u"[cmd-line(" + a));
        EXPECT_FALSE(app.RunForwardedRequest(u"[" + std::u16string(40, u'v') + u"(x)]"));
        ASSERT_EQ(seen->opened.size(), 2u);
        EXPECT_EQ(seen->opened[1].paths, std::vector<std::u16string>{a});
        EXPECT_EQ(seen->opened[1].listMode, ViewerOpenRequest::Replace);
        EXPECT_EQ(seen->opened[1].flags, ViewerOpenRequest::ViewAll);
    }
    // While a long operation runs, a request is refused with a message and lost; the viewer
    // marks its long operation through the shell the program gives it.
    struct Road {
        const char* what;
        std::function<void(bool)> block;
    };
    const Road roads[] = {
        {"the application", [](bool on) { SetForwardingBlocked(on); }},
        {"a viewer's shell", [](bool on) { ViewerShellAdapter::Instance().SetForwardingBlocked(on); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        COrquilApp app;
        auto frames = std::make_unique<RecordingShellFrames>();
        RecordingShellFrames* seen = frames.get();
        app.SetFrames(std::move(frames));
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService installed(&prompts);
        // The block outlives the application of this row, so it must be lifted again before the
        // row ends, or requests in later rows and tests would be refused. The check in between is
        // an EXPECT, which goes on after a failure and so still reaches the release.
        road.block(true);
        EXPECT_FALSE(app.RunForwardedRequest(u"[cmd-line(" + a + u")]"));
        road.block(false);
        // Counted before the last request, so the one message belongs to the refused one.
        EXPECT_EQ(prompts.Questions().size(), 1u);
        EXPECT_TRUE(seen->opened.empty());
        EXPECT_TRUE(app.RunForwardedRequest(u"[cmd-line(" + a + u")]")) << "free again once it ends";
    }
}

TEST_F(CommandLineDispatch, OnlyStartsThatOpenAManageFrameFirstScanThePlugInsAhead)
{
    struct Case {
        const char* what;
        std::u16string line;
        bool manageFirst;
        std::u16string browses; // the folder the line browses, alone on it
    };
    // A Manage frame comes first for a blank line or for exactly one existing folder. Two folders,
    // a missing folder, a picture or a switch do not qualify, and for those the folder must be
    // empty. For the quoted folder the quotes must be gone from the result.
    const Case cases[] = {
        {"no line", u"", true, u""},
        {"spaces", u"   ", true, u""},
        {"a folder", U16(folder), true, U16(folder)},
        {"a quoted folder", u"\"" + U16(folder / "sub") + u"\"", true, U16(folder / "sub")},
        {"a picture", U16(folder / "a.jpg"), false, u""},
        {"two folders", U16(folder) + u" " + U16(folder / "sub"), false, u""},
        {"a folder that is not there", U16(folder / "gone"), false, u""},
        {"the tray", u"/tray", false, u""},
        {"the exchange start", u"/dde", false, u""},
        {"an empty viewer", u"/v", false, u""},
        {"printing", u"/print " + U16(folder / "a.jpg"), false, u""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Both functions are static and take the line alone, so the answer is known before an
        // application object exists.
        EXPECT_EQ(COrquilApp::StartsOnManageFrame(test.line), test.manageFirst);
        // Compared as UTF-8, so that a mismatch is printed as readable text.
        EXPECT_EQ(orquil::text::Utf16ToUtf8(COrquilApp::CommandLineFolder(test.line)),
                  orquil::text::Utf16ToUtf8(test.browses));
    }
}
