// The Manage frame's view, edit and develop commands, the external editors and the desktop's open,
// over files on disk: what is refused and why, what the viewer is handed, and what reaches an
// editor's argument list.
#include "FrameCommandFixture.h"

#include "shell/services/PhotoEditors.h"
#include "browser/CFileListController.h"
#include "manage/CMciWndPlayer.h"
#include "core/MessageBoxes.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VersionedProgram.h"

#include <QApplication>

#include <sys/stat.h>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

// Named: the test sources are built together.
namespace edit_commands_test {

namespace fs = std::filesystem;
using orquil::test::ProcessEvents;

constexpr UINT kView = 2137;
constexpr UINT kDefaultEditor = 2138;
constexpr UINT kShellOpen = 2185;
constexpr UINT kShellEdit = 2186;
constexpr UINT kDevelop = 10579;
constexpr UINT kEdit = 21902;

std::string ReadAll(const fs::path& path)
{
    // Binary mode, because the tests compare the bytes as they are on disk, CR LF and zero bytes
    // included. A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One call of the program starter, recorded instead of starting a process; folder is the one the
// program would start in.
struct Start {
    std::u16string program;
    std::vector<std::u16string> arguments;
    std::u16string folder;
};

/// Facts by the name: "ro" read-only, "t2" image type 2, "mov" a movie, "txt" no image of a known
/// format, "zip-" inside an archive, "orig" with a saved original.
CBrowser::EditEntryFacts FactsByName(const DirEntryRefCountPtr& entry)
{
    // The parts are searched anywhere in the name, so a new test name must not contain one by
    // accident: "crop.jpg" would count as read-only because of its "ro".
    CBrowser::EditEntryFacts facts;
    const std::string name = orquil::text::Utf16ToUtf8(entry->GetName());
    const auto has = [&name](const char* part) { return name.find(part) != std::string::npos; };
    facts.folder = entry->IsFolder(0);
    facts.image = !facts.folder && !has("txt");
    facts.media = has("mov");
    facts.readOnly = has("ro");
    facts.imageType = has("t2") ? 2 : 1;
    // The code is 1 for an image. A "txt" name is no image and gets 0, unless it contains
    // "txt-known": then it is no image and still has a known format.
    facts.formatCode = facts.image || has("txt-known") ? 1 : 0;
    facts.inArchive = has("zip-");
    facts.savedOriginal = has("orig");
    return facts;
}

/// A sink that only remembers what it was told.
struct FakeSinkState {
    // The state is kept apart from the sink because the player owns the sink; a test can still
    // read and change it here at any time.
    std::vector<std::u16string> played;
    int stops = 0;
    bool playing = false;
    // Makes Play answer false, without noting the path or changing what is playing.
    bool refuse = false;
    // The handler the player registered; a test calls it to act out a sound that ends by itself.
    std::function<void()> finished;
};

// Replaces what lies outside the frame with static hooks: facts come from file names, and program
// starts land in m_starts. The files can therefore be a few bytes of text with a picture's name.
// What the viewer would get is read from the frame's last request.
class BrowserEditCommandsTest : public orquil::test::FrameCommandFixture {
protected:
    void SetUp() override
    {
        FrameCommandFixture::SetUp();
        fs::create_directories(Photos() / "album");
        // The image plug-ins are not loaded here: the entries' facts come from their names.
        CBrowser::SetEditEntryReader(&FactsByName);
        // Answers true, as for a program that started. The lambda holds this fixture, so it must
        // be taken out again before the fixture goes.
        CBrowser::SetProgramStarter([this](const std::u16string& program, const std::vector<std::u16string>& arguments,
                                           const std::u16string& folder) {
            m_starts.push_back(Start{program, arguments, folder});
            return true;
        });
        OpenListFrame();
    }
    void TearDown() override
    {
        // The hooks are static and would stay for the next test; an empty function takes each one
        // out, together with the references to this test that it captured.
        CBrowser::SetEditEntryReader({});
        CBrowser::SetProgramStarter({});
        CBrowser::SetEditorVersionReader({});
        CBrowser::SetStorageWarning({});
        SetPhotoEditorLoader({});
        SetShellProgramRunner({});
        FrameCommandFixture::TearDown();
    }

    /// Files of these names in the photos folder, shown in the list in this order.
    void Show(const std::vector<std::string>& names)
    {
        // Writes only what is missing, so real pictures written earlier keep their content, and a
        // name that is already a folder, such as "album", stays one.
        for (const std::string& name : names)
            if (!fs::exists(Photos() / name))
                orquil::test::WriteFile(Photos() / name, "picture " + name);
        FrameCommandFixture::Show(names);
    }

    /// Selects the items of these names; the focus goes to the first of them.
    void Select(const std::vector<std::string>& names)
    {
        // The order of the names matters only for the focus: Select({"c.jpg", "a.jpg"}) focuses c,
        // although a stands before it in the list. With no names the focus name is empty.
        FrameCommandFixture::Select(names, names.empty() ? std::string() : names.front());
    }

    std::u16string PathOf(const std::string& name) const
    {
        // File names need not be valid UTF-8, as the tests with the byte E9 show; this conversion
        // keeps such bytes, so the paths can be compared and turned back.
        return orquil::text::Utf8ToUtf16Lossless((Photos() / name).string());
    }

    void UseEditors(std::vector<PhotoEditor> editors, int defaultIndex)
    {
        // Captured by value, because the loader can be called again after this function has
        // returned and its parameters are gone.
        SetPhotoEditorLoader([editors, defaultIndex](CPhotoEditorList& list) {
            list.editors = editors;
            list.defaultIndex = defaultIndex;
        });
        // Makes the frame read the list now; a test can change editors between cases this way
        // while the frame stays open.
        m_browser->ReloadExternalEditors();
    }

    /// The names of the entries of the last viewer request.
    std::vector<std::string> RequestNames()
    {
        std::vector<std::string> names;
        // There may be no request yet; the loop tests for that first, and the result is then an
        // empty list.
        const auto& request = m_browser->GetLastViewerRequest();
        for (int i = 0; request && i < request->entries.GetCount(); ++i)
            names.push_back(orquil::text::Utf16ToUtf8(request->entries.GetAt(i)->GetName()));
        return names;
    }

    std::vector<Start> m_starts;
    FakeSinkState m_sink;
};

TEST_F(BrowserEditCommandsTest, EditAndDevelopRefuseWhatCannotBeOpenedWithTheRightMessage)
{
    struct Case {
        const char* name;
        bool develop;
        std::vector<std::string> shown;
        std::vector<std::string> selected;
        /// The warning's text, empty when the viewer takes the list.
        std::u16string refusal;
        std::vector<std::string> handed;
        // The index within the handed list at which the viewer starts, not the index within the
        // selection.
        int start;
        bool selectionOnly;
    };
    // The wording depends on how many entries were considered: a list of one with nothing selected
    // gets the singular text.
    const std::u16string developOne = u"This file cannot be developed.";
    const std::u16string developMany = u"None of these files can be developed.";
    const std::u16string editOne = u"This file cannot be edited.";
    const std::u16string editMany = u"None of these files can be edited.";
    // One selected entry hands over the whole list: t2.jpg gives a.jpg and t2.jpg, starting at 1.
    // Several hand over just the selection: 1ro.jpg and 3.jpg start at 1, because the entry at 0
    // is read-only. Type 2 is refused for developing but not for editing.
    const Case cases[] = {
        {"edit a read-only image", false, {"a.jpg", "ro.jpg"}, {"ro.jpg"}, editOne, {}, 0, false},
        {"develop a read-only image", true, {"a.jpg", "ro.jpg"}, {"ro.jpg"}, developOne, {}, 0, false},
        {"develop an image of type 2", true, {"a.jpg", "t2.jpg"}, {"t2.jpg"}, developOne, {}, 0, false},
        {"edit an image of type 2", false, {"a.jpg", "t2.jpg"}, {"t2.jpg"}, u"", {"a.jpg", "t2.jpg"}, 1, false},
        {"edit a movie", false, {"mov.jpg"}, {"mov.jpg"}, editOne, {}, 0, false},
        {"edit inside an archive", false, {"zip-a.jpg"}, {"zip-a.jpg"}, editOne, {}, 0, false},
        {"edit several, none editable", false, {"ro1.jpg", "ro2.jpg", "a.jpg"}, {"ro1.jpg", "ro2.jpg"}, editMany,
         {}, 0, false},
        {"develop several, none developable", true, {"ro1.jpg", "t2.jpg"}, {"ro1.jpg", "t2.jpg"}, developMany,
         {}, 0, false},
        {"edit several: the selection, from its first editable", false, {"1ro.jpg", "2.jpg", "3.jpg"},
         {"1ro.jpg", "3.jpg"}, u"", {"1ro.jpg", "3.jpg"}, 1, true},
        {"nothing selected: the whole list from its first editable", false, {"1ro.jpg", "3.jpg"}, {}, u"",
         {"1ro.jpg", "3.jpg"}, 1, false},
        {"nothing selected, a list of one that cannot be edited", false, {"ro1.jpg"}, {}, editOne, {}, 0, false},
        {"nothing selected, an empty list", true, {}, {}, u"There is nothing to open.", {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(c.shown);
        Select(c.selected);
        const std::size_t before = m_prompts.Questions().size();
        // RunHandler calls the handler even where the command is disabled, which is what the
        // refused cases need in order to see the warning.
        RunHandler(c.develop ? kDevelop : kEdit);
        const auto questions = m_prompts.Questions();
        if (!c.refusal.empty()) {
            ASSERT_EQ(questions.size(), before + 1);
            EXPECT_EQ(questions.back().text, c.refusal);
            EXPECT_EQ(questions.back().caption, u"Orquil Vantor 7");
            // The type also carries the button flags, so the mask picks out the icon before the
            // comparison.
            EXPECT_EQ(questions.back().type & MB_ICONMASK, MB_ICONWARNING);
            // A refused case ends here: the frame's last request can still be that of an earlier
            // case and says nothing about this one.
            continue;
        }
        const auto& request = m_browser->GetLastViewerRequest();
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(RequestNames(), c.handed);
        EXPECT_EQ(request->index, c.start);
        EXPECT_EQ(request->selectionOnly, c.selectionOnly);
        EXPECT_EQ(request->edit, !c.develop);
        EXPECT_EQ(request->develop, c.develop);
    }
}

TEST_F(BrowserEditCommandsTest, DevelopingAnImageWithASavedOriginalFollowsTheWarningsAnswer)
{
    // On disk but not in the list that Show builds, so the third case can check that the copy is
    // added.
    orquil::test::WriteFile(Photos() / "b-orig copy.jpg", "the saved copy");
    struct Case {
        const char* name;
        // What the warning returns: 0 opens nothing, 1 opens the image itself, 2 opens the copy
        // whose path the warning filled in.
        int answer;
        const char* copy;
        /// Empty: nothing is opened.
        std::vector<std::string> handed;
        int start;
    };
    // In the third case the copy goes in behind b-orig.jpg, so the start moves from 1 to 2. In the
    // last one c.jpg is already at 2: nothing is added, and the viewer just starts there.
    const Case cases[] = {
        {"cancel", 0, "", {}, 0},
        {"go on", 1, "", {"a.jpg", "b-orig.jpg", "c.jpg"}, 1},
        {"a new copy goes after the image", 2, "b-orig copy.jpg", {"a.jpg", "b-orig.jpg", "b-orig copy.jpg", "c.jpg"},
         2},
        {"a copy the list shows already", 2, "c.jpg", {"a.jpg", "b-orig.jpg", "c.jpg"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show({"a.jpg", "b-orig.jpg", "c.jpg"});
        Select({"b-orig.jpg"});
        int asked = 0;
        // The answer comes back as the return value and the copy's path through the reference,
        // which is left alone when the case has no copy.
        CBrowser::SetStorageWarning([&](QWidget*, const DirEntryRefCountPtr& entry, std::u16string& copyPath) {
            ++asked;
            EXPECT_EQ(orquil::text::Utf16ToUtf8(entry->GetName()), "b-orig.jpg");
            if (*c.copy)
                copyPath = PathOf(c.copy);
            return c.answer;
        });
        // A copy and not a reference, so it keeps the state from before the command.
        const auto requestsBefore = m_browser->GetLastViewerRequest();
        RunHandler(kDevelop);
        EXPECT_EQ(asked, 1);
        if (c.handed.empty()) {
            EXPECT_EQ(m_browser->GetLastViewerRequest().has_value(), requestsBefore.has_value());
            continue;
        }
        EXPECT_EQ(RequestNames(), c.handed);
        EXPECT_EQ(m_browser->GetLastViewerRequest()->index, c.start);
        EXPECT_TRUE(m_browser->GetLastViewerRequest()->develop);
    }
}

TEST_F(BrowserEditCommandsTest, DevelopPresetsAndBatchDevelopingAreOfferedAsDevelopIs)
{
    // The two ends of the presets' command range stand for all of it.
    constexpr UINT kFirstPreset = 21080;
    constexpr UINT kLastPreset = 21150;
    constexpr UINT kBatchDevelop = 11060;
    struct Case {
        const char* name;
        std::vector<std::string> selected;
        bool enabled;
    };
    // One writable picture in the selection is enough, as the last case shows; the entries that
    // cannot be developed do not disable the command.
    const Case cases[] = {
        {"a writable picture", {"a.jpg"}, true},
        {"a read-only picture", {"ro.jpg"}, false},
        {"a picture of type 2", {"t2.jpg"}, false},
        {"a movie", {"mov.jpg"}, false},
        {"nothing", {}, false},
        {"a read-only picture beside a writable one", {"ro.jpg", "a.jpg"}, true},
    };
    Show({"a.jpg", "ro.jpg", "t2.jpg", "mov.jpg"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.selected);
        // Develop itself is checked first and fatally, since the other commands are compared with
        // the same expectation.
        ASSERT_EQ(Enabled(kDevelop), c.enabled);
        for (UINT command : {kFirstPreset, kLastPreset, kBatchDevelop})
            EXPECT_EQ(Enabled(command), c.enabled) << command;
    }
}

TEST_F(BrowserEditCommandsTest, ViewHandsTheSelectionAtTheFocusedEntry)
{
    Show({"a.jpg", "b.jpg", "c.jpg"});
    // Naming c first gives it the focus. The request still follows the list order, a then c, so
    // the focused entry is at index 1.
    Select({"c.jpg", "a.jpg"});
    ASSERT_TRUE(Enabled(kView));
    Run(kView);
    const auto& request = m_browser->GetLastViewerRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(RequestNames(), (std::vector<std::string>{"a.jpg", "c.jpg"}));
    EXPECT_EQ(request->index, 1) << "the focused entry's place";
    EXPECT_TRUE(request->selectionOnly);

    // Created before Show, which would otherwise write a plain file of that name.
    fs::create_directories(Photos() / "sub");
    Show({"a.jpg", "sub"});
    Select({"a.jpg", "sub"});
    EXPECT_FALSE(Enabled(kView)) << "a folder among the selection";
}

TEST_F(BrowserEditCommandsTest, EditorsGetTheirImagesAsArgumentsWithinTheBudget)
{
    const std::u16string plain = u"/opt/editors/plain-editor";
    const std::u16string many = u"/opt/editors/many-editor";
    // An editor's command is 33000 plus its place in the list, so these two have 33000 and 33001.
    // The default index 0 makes the first one the default editor as well.
    UseEditors({PhotoEditor{plain, u"Plain", false, 0}, PhotoEditor{many, u"Many", true, 1}}, 0);
    // Names that would break a command line: quotes, '<', a line break, bytes that are not UTF-8.
    const std::vector<std::string> names{"a \"quoted\".jpg", "b<c>.jpg", "line\nbreak.jpg", "caf\xe9.jpg"};
    Show(names);
    Select(names);
    // The expected paths are read from the list itself, because the editor gets them in list
    // order, which need not be the order of names.
    CDirRefTable selected;
    List().GetSelectedEntries(selected);
    std::vector<std::u16string> inOrder;
    for (int i = 0; i < selected.GetCount(); ++i)
        inOrder.push_back(selected.GetAt(i)->GetPath());

    struct Case {
        const char* name;
        UINT command;
        bool enabled;
        std::u16string program;
        std::vector<std::u16string> arguments;
    };
    const Case cases[] = {
        {"the default editor takes one file: disabled for several", kDefaultEditor, false, plain, {}},
        {"the first editor by its own command", 33000, false, plain, {}},
        {"an editor of several files gets them all", 33001, true, many, inOrder},
        {"no editor with that number", 33002, false, u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_starts.clear();
        EXPECT_EQ(Enabled(c.command), c.enabled);
        // Run is called for the disabled commands too: it must not reach the starter then.
        Run(c.command);
        if (!c.enabled) {
            EXPECT_TRUE(m_starts.empty());
            continue;
        }
        ASSERT_EQ(m_starts.size(), 1u);
        EXPECT_EQ(m_starts[0].program, c.program);
        EXPECT_EQ(m_starts[0].arguments, c.arguments);
        EXPECT_EQ(m_starts[0].folder, Photos().u16string());
        // Each argument is the file's own bytes.
        for (std::size_t i = 0; i < m_starts[0].arguments.size(); ++i)
            EXPECT_TRUE(fs::exists(orquil::text::Utf16ToUtf8(m_starts[0].arguments[i])));
    }

    // A single-file editor given one file, and given several by its handler: only the first.
    Select({names[1]});
    m_starts.clear();
    Run(kDefaultEditor);
    ASSERT_EQ(m_starts.size(), 1u);
    EXPECT_EQ(m_starts[0].arguments, std::vector<std::u16string>{PathOf(names[1])});
    Select(names);
    m_starts.clear();
    // Run would stop at the disabled command, so the handler is called directly; the editor gets
    // the first file in list order.
    RunHandler(kDefaultEditor);
    ASSERT_EQ(m_starts.size(), 1u);
    EXPECT_EQ(m_starts[0].arguments, std::vector<std::u16string>{inOrder.front()});
}

TEST_F(BrowserEditCommandsTest, ManyLongPathsStopBeforeTheQuotedLineWouldReach2048Characters)
{
    UseEditors({PhotoEditor{u"/opt/editors/many-editor", u"Many", true, 0}}, 0);
    std::vector<std::string> names;
    // Each name has 180 + 4 + 4 = 188 characters. All paths are therefore equally long, and any of
    // them can stand for the next one that did not fit.
    for (int i = 0; i < 300; ++i)
        names.push_back(std::string(180, 'p') + std::to_string(1000 + i) + ".jpg");
    Show(names);
    List().SelectAll();
    // The selection has to be taken in by the frame before the command runs.
    ProcessEvents();
    Run(kDefaultEditor);
    ASSERT_EQ(m_starts.size(), 1u);
    const auto& arguments = m_starts[0].arguments;
    ASSERT_FALSE(arguments.empty());
    // As a quoted line: each path in quotes and a space; one more would not stay below 2048.
    std::size_t length = 0;
    // Two quotes and one space make the 3. With a path of 220 characters each argument adds 223,
    // so nine come to 2007 and a tenth would make 2230.
    for (const std::u16string& argument : arguments)
        length += argument.size() + 3;
    EXPECT_LT(length, 2048u);
    // The 4 is one more than the 3 counted per path, so stopping is also accepted when the next
    // path would have made exactly 2047.
    EXPECT_GE(length + arguments.front().size() + 4, 2048u);
    EXPECT_LT(arguments.size(), names.size());
}

TEST_F(BrowserEditCommandsTest, MakerEditorsTakeAListFileOrNoMediaAndOneProgramTakesNoFiles)
{
    // A version is one number with the major version in the hundreds: 412 is major version 4, 510
    // major version 5. The 302 and 303 stand on either side of the point from which the second
    // maker's editor takes a list file.
    CBrowser::SetEditorVersionReader([](const std::u16string& program) {
        if (program.find(u"Canvique") != std::u16string::npos)
            return program.find(u"old") != std::u16string::npos ? 302 : 303;
        return program.find(u"OrquilPhotoEditor4") != std::u16string::npos ? 412 : 510;
    });
    const std::vector<std::string> names{"a.jpg", "b \"two\".jpg", "caf\xe9.jpg"};
    Show({"a.jpg", "b \"two\".jpg", "caf\xe9.jpg", "mov.jpg"});
    struct Case {
        const char* name;
        std::u16string program;
        std::vector<std::string> selected;
        bool enabled;
        bool listFile;
        /// Arguments when they are the files themselves.
        std::vector<std::string> files;
    };
    // A list file needs more than one image: the same program that gets one for three images gets
    // a lone image as a plain argument. Where media are not allowed, mov.jpg is dropped and a.jpg
    // still goes; with mov.jpg alone nothing is left, and the command is disabled.
    const Case cases[] = {
        {"a new maker editor of major version 4 takes a list file", u"/opt/OrquilPhotoEditor4", names, true, true, {}},
        {"another major version gets the files", u"/opt/OrquilPhotoEditor5", names, true, false, names},
        {"a newer Canvique takes a list file", u"/opt/Canvique", names, true, true, {}},
        {"an older one gets the files, media too", u"/opt/Canvique-old", {"a.jpg", "mov.jpg"}, true, false,
         {"a.jpg", "mov.jpg"}},
        {"one image needs no list file", u"/opt/Canvique", {"a.jpg"}, true, false, {"a.jpg"}},
        {"a new maker editor gets no media", u"/opt/OrquilPhotoEditor5", {"a.jpg", "mov.jpg"}, true, false,
         {"a.jpg"}},
        {"only media: nothing it may take", u"/opt/OrquilPhotoEditor5", {"mov.jpg"}, false, false, {}},
        {"Capture One starts without files", u"/opt/Capture One/CaptureOne", names, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseEditors({PhotoEditor{c.program, u"Editor", true, 0}}, 0);
        Select(c.selected);
        m_starts.clear();
        EXPECT_EQ(Enabled(kDefaultEditor), c.enabled);
        Run(kDefaultEditor);
        if (!c.enabled) {
            EXPECT_TRUE(m_starts.empty());
            continue;
        }
        ASSERT_EQ(m_starts.size(), 1u);
        EXPECT_EQ(m_starts[0].program, c.program);
        if (c.listFile) {
            ASSERT_EQ(m_starts[0].arguments.size(), 2u);
            EXPECT_EQ(m_starts[0].arguments[0], u"/FileList");
            const fs::path list = orquil::text::Utf16ToUtf8(m_starts[0].arguments[1]);
            EXPECT_EQ(list.parent_path(), orquil::store::RuntimeFolder());
            // Searching backwards from position 0 can match only at the start, so this checks that
            // the name begins with FCL.
            EXPECT_EQ(list.filename().string().rfind("FCL", 0), 0u);
            // The word struct is needed, because the function stat hides the type of the same
            // name.
            struct stat info {};
            ASSERT_EQ(::stat(list.c_str(), &info), 0);
            // The mode also holds the file type, which the mask removes; 0600 leaves reading and
            // writing to the owner alone.
            EXPECT_EQ(info.st_mode & 0777, 0600u) << "the list is private";
            CDirRefTable selected;
            List().GetSelectedEntries(selected);
            // Built from the list's own selection, since the lines follow its order. The bytes are
            // compared whole, so a signature in front or a missing last line end would fail.
            std::string expected;
            for (int i = 0; i < selected.GetCount(); ++i)
                expected += orquil::text::Utf16ToUtf8(selected.GetAt(i)->GetPath()) + "\r\n";
            EXPECT_EQ(ReadAll(list), expected) << "UTF-8 lines ending CR LF, no signature";
            EXPECT_EQ(m_starts[0].folder, Photos().u16string());
            continue;
        }
        std::vector<std::u16string> expected;
        for (const std::string& file : c.files)
            expected.push_back(PathOf(file));
        EXPECT_EQ(m_starts[0].arguments, expected);
        // Just the last case gets here without files. It then starts in the program's own folder,
        // where the others start in the folder of the pictures.
        if (c.files.empty()) {
            EXPECT_EQ(m_starts[0].folder, u"/opt/Capture One");
        }
    }

    // Run anyway on media only: the warning says there is nothing to give it.
    UseEditors({PhotoEditor{u"/opt/OrquilPhotoEditor5", u"Editor", true, 0}}, 0);
    Select({"mov.jpg"});
    m_starts.clear();
    // The command is disabled for this selection, so only the direct call can bring up the
    // warning.
    RunHandler(kDefaultEditor);
    EXPECT_TRUE(m_starts.empty());
    ASSERT_FALSE(m_prompts.Questions().empty());
    EXPECT_EQ(m_prompts.Questions().back().text, u"None of these files can be shown in the viewer.");
}

TEST_F(BrowserEditCommandsTest, AMakersEditorIsJudgedByTheVersionItsProgramFileCarries)
{
    // No stand-in reader: the version comes from the program file itself.
    const std::vector<std::string> names{"a.jpg", "b \"two\".jpg"};
    Show(names);
    // The third part of the version is the number less 300: 302 writes 3.0.2 into the program file
    // and 303 writes 3.0.3. List files start with the second.
    for (const auto& [version, listFile] : {std::pair{302u, false}, std::pair{303u, true}}) {
        SCOPED_TRACE(version);
        // Each version has a folder of its own, so the two programs differ in path as well as in
        // content.
        const fs::path program = m_dir.path() / ("Canvique" + std::to_string(version)) / "canvique";
        fs::create_directories(program.parent_path());
        orquil::test::WriteFile(program, orquil::test::ProgramWithVersion(3, 0, version - 300));
        UseEditors({PhotoEditor{program.u16string(), u"Editor", true, 0}}, 0);
        Select(names);
        m_starts.clear();
        Run(kDefaultEditor);
        ASSERT_EQ(m_starts.size(), 1u);
        ASSERT_FALSE(m_starts[0].arguments.empty());
        // The first argument tells the two ways apart: it is the switch when a list file is used
        // and a picture's path otherwise.
        EXPECT_EQ(m_starts[0].arguments[0] == u"/FileList", listFile);
    }
}

TEST_F(BrowserEditCommandsTest, ARealEditorProcessReceivesTheNamesIntact)
{
    // Takes out the recorder that SetUp installed, so that a real process is started.
    CBrowser::SetProgramStarter({});
    const fs::path out = m_dir.path() / "argv.bin";
    const fs::path editor = m_dir.path() / "editor";
    // The script writes its folder and each argument, with a zero byte after each, to a .part file
    // and then renames it. The final name thus appears only when the content is complete, which
    // the wait below relies on.
    orquil::test::WriteFile(editor, "#!/bin/sh\nprintf '%s\\0' \"$PWD\" \"$@\" > \"$ORQUIL_EDITOR_OUT.part\"\n"
                                    "mv \"$ORQUIL_EDITOR_OUT.part\" \"$ORQUIL_EDITOR_OUT\"\n");
    // A freshly written script cannot be executed until it has this permission.
    fs::permissions(editor, fs::perms::owner_all);
    // Set before the run, because the child process takes its environment from this one when it
    // starts.
    orquil::test::ScopedEnv output("ORQUIL_EDITOR_OUT", out.string());
    UseEditors({PhotoEditor{editor.u16string(), u"Script", true, 0}}, 0);
    // A command substitution, quotes with shell separators, and a non-UTF-8 byte with a line
    // break. A path can contain all of these but no zero byte, which is why that separates the
    // output.
    const std::vector<std::string> names{"$(touch pwned).jpg", "q\"uo'te;|&.jpg", "caf\xe9\n.jpg"};
    Show(names);
    List().SelectAll();
    ProcessEvents();
    CDirRefTable selected;
    List().GetSelectedEntries(selected);
    Run(kDefaultEditor);
    // The limit only ends a hang.
    for (int i = 0; i < 3000 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Either the file came or 3000 waits of 10 ms, about 30 seconds, have passed.
    ASSERT_TRUE(fs::exists(out));
    std::string expected = Photos().string() + '\0';
    for (int i = 0; i < selected.GetCount(); ++i)
        expected += orquil::text::Utf16ToUtf8(selected.GetAt(i)->GetPath()) + '\0';
    EXPECT_EQ(ReadAll(out), expected);
    // This file would exist if a shell had run the first name as a command, since the editor
    // starts in the photos folder.
    EXPECT_FALSE(fs::exists(Photos() / "pwned"));
}

TEST_F(BrowserEditCommandsTest, TheDesktopOpensTheFirstFileForOpenAndEdit)
{
    std::vector<std::vector<std::string>> runs;
    // Records the argument list and answers 0 without starting anything.
    SetShellProgramRunner([&runs](const std::vector<std::string>& argv) {
        runs.push_back(argv);
        return 0;
    });
    fs::create_directories(Photos() / "sub");
    Show({"-dash \"x\".jpg", "b.jpg", "sub"});
    struct Case {
        const char* name;
        UINT command;
        std::vector<std::string> selected;
        bool enabled;
    };
    // The first name begins with a dash and contains quotes. It is passed as part of a full path,
    // in one argument, so it cannot be taken for an option or split.
    const Case cases[] = {
        {"open one file", kShellOpen, {"-dash \"x\".jpg"}, true},
        {"edit one file", kShellEdit, {"b.jpg"}, true},
        {"two files", kShellOpen, {"b.jpg", "-dash \"x\".jpg"}, false},
        {"a folder", kShellEdit, {"sub"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.selected);
        runs.clear();
        EXPECT_EQ(Enabled(c.command), c.enabled);
        Run(c.command);
        if (!c.enabled) {
            EXPECT_TRUE(runs.empty());
            continue;
        }
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0], (std::vector<std::string>{"xdg-open", (Photos() / c.selected[0]).string()}));
    }
}


// The player holds it through a unique_ptr and may destroy it at any time, so whatever a test
// looks at is written to the state outside.
class FakeSink final : public IAudioSink {
public:
    explicit FakeSink(FakeSinkState& state) : m_state(state) {}
    bool Play(const std::u16string& path) override
    {
        // Returns before touching the state, so played and playing still show what was there
        // before the refused call.
        if (m_state.refuse)
            return false;
        m_state.played.push_back(path);
        m_state.playing = true;
        return true;
    }
    void Stop() override
    {
        ++m_state.stops;
        m_state.playing = false;
    }
    bool IsPlaying() const override { return m_state.playing; }
    void SetFinishedHandler(std::function<void()> handler) override { m_state.finished = std::move(handler); }

private:
    FakeSinkState& m_state;
};

TEST_F(BrowserEditCommandsTest, RecordingAnAnnotationNeedsOnePictureSelected)
{
    if (!LoadDecoders())
        GTEST_SKIP() << "the build has no decoder";
    // Written before Show, which leaves existing files alone; otherwise the list would hold text
    // files with picture names.
    WritePictures({"a.jpg", "b.jpg"});
    Show({"a.jpg", "album", "b.jpg"});
    constexpr UINT kRecord = 2190;
    struct Case {
        std::vector<std::string> selected;
        bool enabled;
    };
    const Case cases[] = {
        {{"a.jpg"}, true},
        {{"a.jpg", "b.jpg"}, false},
        {{"album"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected.size() == 1 ? c.selected[0] : "two pictures");
        Select(c.selected);
        EXPECT_EQ(Enabled(kRecord), c.enabled);
    }
    // The one picture goes to the audio editor, which here finds no sound system and says so.
    Select({"a.jpg"});
    Messages();
    Run(kRecord);
    const std::vector<std::string> told = Messages();
    EXPECT_NE(std::find(told.begin(), told.end(), "No sound system is available."), told.end());
}

TEST_F(BrowserEditCommandsTest, AudioTogglePlayAndStopActOnTheFocusedItem)
{
    // The frame's player keeps its sink until the frame closes, after the test's body.
    FakeSinkState& sink = m_sink;
    // Each sink made here writes to the same state, so the test sees the sound whichever sink the
    // player uses.
    CMciWndPlayer::SetSinkFactory([&sink] { return std::make_unique<FakeSink>(sink); });
    // The annotation is the .wav file with the picture's name: a.jpg and b.jpg have one, c.jpg
    // does not. The content does not matter, as the fake sink never opens it.
    for (const char* name : {"a.wav", "b.wav"})
        orquil::test::WriteFile(Photos() / name, "RIFF");
    Show({"a.jpg", "b.jpg", "c.jpg"});
    // Answers 0 for a name that is not in the list, the same value the frame gives when nothing
    // plays.
    const auto idOf = [this](const std::string& name) {
        CDirRefTable all;
        List().GetEntries(all, true, false);
        for (int i = 0; i < all.GetCount(); ++i)
            if (orquil::text::Utf16ToUtf8(all.GetAt(i)->GetName()) == name)
                return all.GetAt(i)->GetUniqueID();
        return 0;
    };
    constexpr UINT kToggle = 2171, kPlay = 2491, kStop = 2189;
    struct Step {
        const char* name;
        const char* focus;
        UINT command;
        /// The item that plays afterwards ("" none) and the file the sink was last given.
        const char* playing;
        const char* lastPlayed;
    };
    // The steps build on each other, so their order matters: the first toggle stops a because the
    // step before started it, and the next one starts it again.
    const Step steps[] = {
        {"play", "a.jpg", kPlay, "a.jpg", "a.wav"},
        {"toggle on the playing item stops it", "a.jpg", kToggle, "", "a.wav"},
        {"toggle again plays", "a.jpg", kToggle, "a.jpg", "a.wav"},
        {"toggle on another item plays that one", "b.jpg", kToggle, "b.jpg", "b.wav"},
        {"play on an item without audio stops", "c.jpg", kPlay, "", "b.wav"},
        {"play again", "b.jpg", kPlay, "b.jpg", "b.wav"},
        {"stop", "b.jpg", kStop, "", "b.wav"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Select({step.focus});
        // Called directly, because play on c.jpg is a disabled command and Run would not reach the
        // handler.
        RunHandler(step.command);
        // The first character of "" is zero, so an empty name expects the id 0.
        EXPECT_EQ(m_browser->GetPlayingAudioItemID(), *step.playing ? idOf(step.playing) : 0);
        EXPECT_EQ(sink.playing, *step.playing != 0);
        ASSERT_FALSE(sink.played.empty());
        // The last path stays in the record after a stop, which is why the steps that end in
        // silence still name a file.
        EXPECT_EQ(sink.played.back(), PathOf(step.lastPlayed));
    }
    // What the commands allow: play and toggle with audio, stop while playing.
    Select({"c.jpg"});
    // The last step stopped the sound and c.jpg has none, so all three commands are off.
    EXPECT_FALSE(Enabled(kPlay));
    EXPECT_FALSE(Enabled(kToggle));
    EXPECT_FALSE(Enabled(kStop));
    Select({"a.jpg"});
    EXPECT_TRUE(Enabled(kPlay));
    Run(kPlay);
    Select({"c.jpg"});
    EXPECT_TRUE(Enabled(kToggle)) << "the player plays";
    EXPECT_TRUE(Enabled(kStop));
    // The sound ends by itself: nothing plays any more.
    sink.playing = false;
    // Checked first, as calling an empty std::function throws.
    ASSERT_TRUE(sink.finished);
    sink.finished();
    EXPECT_EQ(m_browser->GetPlayingAudioItemID(), 0);

    // A player that cannot start the sound: play says so and answers 0.
    sink.refuse = true;
    Select({"b.jpg"});
    m_prompts.QueueAnswer(IDOK);
    // The argument 1 asks for play. The queued answer is for the message about the failed start;
    // that none is left afterwards shows the message came up.
    EXPECT_EQ(m_browser->ControlAudioAnnotation(1), 0);
    EXPECT_EQ(m_browser->GetPlayingAudioItemID(), 0);
    EXPECT_EQ(m_prompts.PendingAnswers(), 0u) << "the message was shown";
    // Turned back off, since the deletion checks below need a sound that really starts.
    sink.refuse = false;

    // Delete: No changes nothing and the sound plays on; Yes removes the annotation file.
    Select({"a.jpg"});
    Run(kPlay);
    ASSERT_TRUE(Enabled(2191));
    m_prompts.QueueAnswer(IDNO);
    Run(2191);
    EXPECT_TRUE(fs::exists(Photos() / "a.wav"));
    // Looks at the player as well as the file: asking the question must not stop the sound.
    EXPECT_EQ(m_browser->GetPlayingAudioItemID(), idOf("a.jpg"));
    m_prompts.QueueAnswer(IDYES);
    Run(2191);
    EXPECT_FALSE(fs::exists(Photos() / "a.wav"));
    EXPECT_EQ(m_browser->GetPlayingAudioItemID(), 0);
    EXPECT_TRUE(fs::exists(Photos() / "a.jpg")) << "only the annotation goes";
    // The factory holds a reference into this fixture and TearDown does not reset it, so it is
    // taken out here.
    CMciWndPlayer::SetSinkFactory({});
}


TEST_F(BrowserEditCommandsTest, TheEditorListIsSavedAndReadBackAsTheCommandsUseIt)
{
    // SetUp installs no loader, but an empty one makes plain that this list is read from where it
    // was saved.
    SetPhotoEditorLoader({});
    CBrowser::SetEditorListRunner({});
    // Programs that exist: the list leaves out those that do not.
    for (const char* program : {"one", "two", "gone"})
        orquil::test::WriteFile(m_dir.path() / program, "#!/bin/sh\n");
    // Plays the editor dialog: it fills the list and the default's index through the references
    // and answers true for OK. The list must come in empty, as nothing has been saved yet.
    CBrowser::SetEditorListRunner([this](QWidget*, std::vector<CBrowser::ExternalEditor>& editors, int& chosen) {
        EXPECT_TRUE(editors.empty());
        editors = {{(m_dir.path() / "one").u16string(), u"One", false, 0},
                   {(m_dir.path() / "two").u16string(), u"Two \"quoted\"", true, 0},
                   {(m_dir.path() / "gone").u16string(), u"Gone", false, 0}};
        chosen = 1;
        return true;
    });
    m_browser->ReloadExternalEditors();
    Run(2184);
    // The program goes after the list was saved, so it is the reading that drops it: three entries
    // are stored and two come back.
    fs::remove(m_dir.path() / "gone");
    m_browser->ReloadExternalEditors();
    const auto& editors = m_browser->GetExternalEditors();
    ASSERT_EQ(editors.size(), 2u);
    EXPECT_EQ(editors[0].name, u"One");
    EXPECT_FALSE(editors[0].multipleFiles);
    EXPECT_EQ(editors[1].name, u"Two \"quoted\"");
    EXPECT_EQ(editors[1].programPath, (m_dir.path() / "two").u16string());
    EXPECT_TRUE(editors[1].multipleFiles);
    // The dropped entry stood behind the default one, so the index still points at the second
    // editor.
    EXPECT_EQ(m_browser->GetDefaultEditorIndex(), 1);

    // The default editor takes several files: both go to it.
    Show({"a.jpg", "b.jpg"});
    List().SelectAll();
    ProcessEvents();
    Run(2138);
    ASSERT_EQ(m_starts.size(), 1u);
    EXPECT_EQ(m_starts[0].program, (m_dir.path() / "two").u16string());
    EXPECT_EQ(m_starts[0].arguments.size(), 2u);

    // A cancelled dialog keeps the list.
    CBrowser::SetEditorListRunner([](QWidget*, std::vector<CBrowser::ExternalEditor>& list, int&) {
        list.clear();
        return false;
    });
    Run(2184);
    // Reads the stored list again, so that the count speaks for what was saved and not for what
    // the frame still had in memory.
    m_browser->ReloadExternalEditors();
    EXPECT_EQ(m_browser->GetExternalEditors().size(), 2u);
    CBrowser::SetEditorListRunner({});
}

TEST_F(BrowserEditCommandsTest, AnEditorFoundThroughAppPathsKeepsOnlyItsPlaceWhenSaved)
{
    orquil::test::WriteFile(m_dir.path() / "one", "#!/bin/sh\n");
    CBrowser::ExternalEditor builtIn{u"/opt/zel/Canvique2.exe", u"Canvique2", true, 0};
    // The flag decides how the entry is saved; its program need not exist, because nothing here
    // reads the list back.
    builtIn.builtIn = true;
    ASSERT_TRUE(CBrowser::SaveExternalEditors({builtIn, {(m_dir.path() / "one").u16string(), u"One", false, 0}}, 0));
    // Asks only whether the value exists, which is why all the output pointers are null. A key
    // that cannot be opened counts as the value not being there.
    const auto has = [](const std::u16string& key, const char16_t* name) {
        HKEY handle = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
            return false;
        const bool found = RegQueryValueExW(handle, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        RegCloseKey(handle);
        return found;
    };
    const std::u16string key = CBrowser::EditorsKeyPath();
    EXPECT_FALSE(has(key, u"Canvique2")) << "found through App Paths again, never stored as a program";
    EXPECT_TRUE(has(key, u"One"));
    // The built-in editor still leaves its name in the two subkeys, so its place in the order and
    // its multiple-files setting are kept without its program.
    EXPECT_TRUE(has(key + u"\\Order", u"Canvique2"));
    EXPECT_TRUE(has(key + u"\\MultipleSupport", u"Canvique2"));
    // Removes the key with all its subkeys, so that a later test does not start with these
    // editors.
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

} // namespace edit_commands_test
