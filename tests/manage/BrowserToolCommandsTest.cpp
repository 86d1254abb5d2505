// The batch, output, printing and presentation commands over a recording frame and recording
// tools: which entries each tool gets, what stops a command, the running flag, the watchers, the
// refresh afterwards, the update rules, the extension commands' information word, the wallpaper's
// temporary copy, and the engine warning. The encoder test uses the test plug-ins.
#include "FrameTestEntries.h"

#include "browser/IBrowser.h"
#include "manage/BrowserToolCommands.h"
#include "tests/plugins/PlugInTestSupport.h"
#include "tests/plugins/qxm/TrivialFormat.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

using namespace orquil::browser::tools;
using orquil::test::MakeNamedEntry;
using orquil::test::NameOf;
using orquil::test::NamesOf;

namespace {

/// Entries named by the traits they have: "a:image", "m:image,movie", "d:folder,rename", ...
class FakeEntries {
public:
    // Traits are stored under the name rather than in the entry, so two entries with one name
    // share their traits, and making a name again replaces both the entry and its traits.
    DirEntryRefCountPtr Make(const std::string& name, const std::string& traits)
    {
        DirEntryRefCountPtr entry = MakeNamedEntry(name);
        std::set<std::string> set;
        std::stringstream in(traits);
        // An empty trait string yields no tokens, so the entry ends up with an empty set. Tokens
        // aren't trimmed, so "image, movie" would store " movie" and never match.
        for (std::string trait; std::getline(in, trait, ',');)
            set.insert(trait);
        m_traits[name] = set;
        m_byName[name] = entry;
        return entry;
    }
    // Both sides are plain names resolved later, so the target may be made after this call. It has
    // to exist by the time shortcutTarget runs, because the lookup there uses at() and throws
    // std::out_of_range for an unknown name.
    void SetTarget(const std::string& shortcut, const std::string& target) { m_targets[shortcut] = target; }
    // An unknown name has no traits and answers false. Facts that negate a trait therefore answer
    // true for it: such an entry counts as an existing file.
    bool Has(const DirEntryRefCountPtr& entry, const char* trait) const
    {
        const auto found = m_traits.find(NameOf(entry));
        return found != m_traits.end() && found->second.count(trait) > 0;
    }
    CDirRefTable Table(std::initializer_list<const char*> names) const
    {
        CDirRefTable table;
        // A name that was never made throws here, so a typing error in a test row fails loudly
        // instead of shortening the selection.
        for (const char* name : names)
            table.Add(m_byName.at(name));
        return table;
    }

    // The functions capture this and read the maps at call time. The FakeEntries must outlive the
    // facts and whatever holds them, and traits or targets added later are still seen.
    EntryFacts Facts()
    {
        EntryFacts f;
        auto trait = [this](const char* name) {
            // The inner function keeps a copy of the pointer, so it stays usable after trait
            // returns, as long as the name is a string literal, as it is in the calls below.
            return [this, name](const DirEntryRefCountPtr& e) { return Has(e, name); };
        };
        f.isImage = trait("image");
        f.isMedia = [this](const DirEntryRefCountPtr& e) { return Has(e, "movie") || Has(e, "audio"); };
        f.isMovie = trait("movie");
        f.isFile = [this](const DirEntryRefCountPtr& e) { return !Has(e, "folder"); };
        f.isFolder = trait("folder");
        f.canRename = trait("rename");
        f.isShortcut = trait("shortcut");
        f.exists = [this](const DirEntryRefCountPtr& e) { return !Has(e, "gone"); };
        f.shortcutTarget = [this](const DirEntryRefCountPtr& e) {
            const auto found = m_targets.find(NameOf(e));
            // A shortcut without a registered target gives a null pointer, while one whose target
            // carries "gone" gives a real entry that fails exists.
            return found == m_targets.end() ? DirEntryRefCountPtr() : m_byName.at(found->second);
        };
        // Unreachable wins over everything else. Following changes only the name in the path:
        // "lnk" gives /photos/a when followed and /photos/lnk otherwise. The archived test looks
        // at the entry itself, not at its target, and true in the second field marks an extracted
        // copy, as for "zip" with /tmp/extracted-zip.
        f.localFile = [this](const DirEntryRefCountPtr& e, bool follow) -> std::optional<LocalFile> {
            if (Has(e, "unreachable"))
                return std::nullopt;
            ++localFileCalls[follow];
            std::string name = NameOf(e);
            if (follow && m_targets.count(name) > 0)
                name = m_targets[name];
            // The name is widened one char at a time, which gives correct UTF-16 for ASCII names
            // only.
            if (Has(e, "archived"))
                return LocalFile{u"/tmp/extracted-" + std::u16string(name.begin(), name.end()), true};
            return LocalFile{u"/photos/" + std::u16string(name.begin(), name.end()), false};
        };
        f.fileTypeId = [this](const DirEntryRefCountPtr& e) -> std::int64_t {
            // A catalogued type the catalogue numbered itself, which no encoder's format carries.
            if (Has(e, "catalogued"))
                return 7;
            // The id names a format the test encoder writes, so a "typed" entry can be accepted
            // through its id even when its extension has no encoder. 0 is the answer for an entry
            // without a known type.
            return Has(e, "typed") ? MakeFormatId("TQX") : 0;
        };
        f.hasEncoder = trait("encodable");
        return f;
    }
    std::map<bool, int> localFileCalls;

private:
    std::map<std::string, std::set<std::string>> m_traits;
    std::map<std::string, DirEntryRefCountPtr> m_byName;
    std::map<std::string, std::string> m_targets;
};

/// Finds an encoder for every image that carries "encodable".
EncoderLookup AllEncodable()
{
    // The address serves as a non-null plug-in handle and is never read through. It is static so
    // that the pointer stays valid after this function has returned.
    static int plugIn = 0;
    EncoderLookup lookup;
    // Both lookups ignore their argument and always find something. That is why "raw", which lacks
    // the "encodable" trait, still reaches the rotate tool in the batch test.
    lookup.byFormatId = [](std::uint32_t) -> const void* { return &plugIn; };
    lookup.byExtension = [](const std::u16string&) -> const void* { return &plugIn; };
    lookup.cannotEncode = [](const void*) { return false; };
    lookup.failsSecondTest = [](const void*) { return false; };
    return lookup;
}

class RecordingFrame : public IToolFrame {
public:
    // Every source but the basket is answered with the selection. Which source a command asked for
    // can be told only from the recorded list.
    CDirRefTable Entries(int source) override
    {
        sources.push_back(source);
        return source == kSourceImageBasket ? basket : selection;
    }
    DirEntryRefCountPtr FocusedEntry() override { return focused; }
    int FocusedPane() override { return pane; }
    ToolSelection Selection() override { return summary; }
    bool FeatureEnabled(int feature) override { return offFeatures.count(feature) == 0; }
    // Returns whether browsing was under way, but leaves browseRunning as it was, so a second call
    // would report it again. Tests set the flag for each case.
    bool StopBrowsing() override
    {
        log += "stop;";
        return browseRunning;
    }
    // A depth rather than a flag: a missing resume leaves it above zero and a surplus one takes it
    // below, so comparing with 0 at the end catches both.
    void SuspendWatchers() override
    {
        log += "suspend;";
        ++suspended;
    }
    void ResumeWatchers() override
    {
        log += "resume;";
        --suspended;
    }
    void ScanScope() override { log += "scan;"; }
    void CheckForNewFiles() override { log += "check;"; }
    void SetToolRunning(int running) override { toolRunning = running; }
    // The three lists are joined with slashes in the order added, changed, deleted. A result with
    // only a and b changed reads "broadcast /a,b/;".
    void BroadcastResults(const ToolResults& results) override
    {
        log += "broadcast " + NamesOf(results.added) + "/" + NamesOf(results.changed) + "/" +
               NamesOf(results.deleted) + ";";
    }
    void NotifyUpdate(int code) override { log += "notify " + std::to_string(code) + ";"; }
    void ShowPropertiesMetadata() override { log += "metadata;"; }
    bool ShowBurnBasket() override { return true; }
    bool StretchWallpaperOption() override { return stretch; }
    bool OnlineSessionActive() override { return false; }
    // The return value stands for the check box in the warning: true means the user ticked it.
    bool AskEngineWarning(UINT text) override
    {
        warnings.push_back(text);
        return tickOnWarning;
    }
    // The setting lives in the frame, so it outlasts a single ToolCommands object, and a test can
    // both preset it and read what a command stored.
    bool SlideshowWarningEnabled() override { return warningEnabled; }
    void SetSlideshowWarningEnabled(bool enabled) override { warningEnabled = enabled; }
    void ShowMessage(UINT text, UINT, UINT) override { messages.push_back(text); }
    void ShowToolUnavailable(UINT command) override { unavailable.push_back(command); }
    // Records the path and touches no disk, so the made-up paths of the fake entries can be passed
    // in.
    bool DeleteFile(const std::u16string& path) override
    {
        deleted.push_back(path);
        return true;
    }

    CDirRefTable selection;
    CDirRefTable basket;
    DirEntryRefCountPtr focused;
    int pane = kPaneFileList;
    ToolSelection summary;
    std::set<int> offFeatures;
    bool browseRunning = false;
    bool stretch = true;
    bool tickOnWarning = false;
    bool warningEnabled = true;
    int suspended = 0;
    int toolRunning = 0;
    // One string for all frame calls, so a single comparison checks which calls were made and in
    // what order. Tests with several cases clear it between them.
    std::string log;
    std::vector<int> sources;
    std::vector<UINT> warnings;
    std::vector<UINT> messages;
    std::vector<UINT> unavailable;
    std::vector<std::u16string> deleted;
};

class RecordingTools : public IBrowserTools {
public:
    explicit RecordingTools(RecordingFrame& frame) : m_frame(frame) {}

    bool RunBatchTool(BatchTool tool, const CDirRefTable& entries, ToolResults& results) override
    {
        Record("batch " + std::to_string(static_cast<int>(tool)), entries);
        // The results are filled in even when the tool reports that it isn't available. A caller
        // that broadcast them without looking at the return value would show up in the frame's
        // log.
        results.changed = entries;
        return available;
    }
    // Three outcomes: no value when the tool is missing, otherwise whether it wrote files. A
    // wizard that ran and wrote nothing must not be taken for a missing one.
    std::optional<bool> RunBatchWizard(const CDirRefTable& entries) override
    {
        Record("wizard", entries);
        if (!available)
            return std::nullopt;
        return wizardWrote;
    }
    std::optional<bool> RunWebAlbum(const CDirRefTable& entries) override
    {
        Record("album", entries);
        // The wrapped type is spelled out because a plain filesChanged and std::nullopt have no
        // common type for the conditional operator.
        return available ? std::optional<bool>(filesChanged) : std::nullopt;
    }
    std::optional<bool> RunCommandExtension(UINT command, const CDirRefTable& entries) override
    {
        Record("extension " + std::to_string(command), entries);
        return available ? std::optional<bool>(filesChanged) : std::nullopt;
    }
    bool RunUploaderManager(const CDirRefTable& entries) override { return Record("uploader", entries); }
    bool RunComparator(const CDirRefTable& entries) override { return Record("compare", entries); }
    bool RunScreenCapture() override { return Record("capture", {}); }
    bool RunGenerateFileList(bool basket) override { return Record(basket ? "list basket" : "list", {}); }
    bool WriteDisc() override { return Record("disc", {}); }
    bool Print(int kind, int format, const CDirRefTable& entries) override
    {
        return Record("print " + std::to_string(kind) + "," + std::to_string(format), entries);
    }
    bool RunPrintLayout(const CDirRefTable& entries) override { return Record("layout", entries); }
    SlideshowEngines TestSlideshowEngines() override { return engines; }
    bool RunSlideshow(bool configure, bool basket) override
    {
        return Record(std::string(configure ? "configure" : "slideshow") + (basket ? " basket" : ""), {});
    }
    bool RunScreensaverSetup() override { return Record("screensaver", {}); }
    bool RunSlideshowBuilder(bool basket) override { return Record(basket ? "builder basket" : "builder", {}); }
    bool RunPdfWizard(bool basket) override { return Record(basket ? "pdf basket" : "pdf", {}); }
    bool RunPresentationWizard(bool basket) override { return Record(basket ? "ppt basket" : "ppt", {}); }
    // Writes to calls directly instead of through Record, so neither the running flag nor the
    // watcher depth is sampled and available has no effect. A null image is written as "restore".
    // An empty original name leaves two spaces in a row, as in "wallpaper restore  0".
    int SetWallpaper(const std::u16string* image, const std::u16string& originalName, int flags) override
    {
        std::string text = image ? orquil::text::Utf16ToUtf8(*image) : std::string("restore");
        calls.push_back("wallpaper " + text + " " + orquil::text::Utf16ToUtf8(originalName) + " " +
                        std::to_string(flags));
        return 1;
    }
    std::optional<std::u16string> ProcessedVersion(const DirEntryRefCountPtr& entry) override
    {
        if (NameOf(entry) == processedFor)
            return u"/photos/[Originals]/processed.jpg";
        return std::nullopt;
    }

    // Notes the call and hands back available, so a tool can return this result as its own. The
    // names are left out for an empty table, which makes "pdf" the whole text of a tool that gets
    // no entries.
    bool Record(const std::string& what, const CDirRefTable& entries)
    {
        calls.push_back(what + (entries.GetCount() > 0 ? " " + NamesOf(entries) : std::string()));
        // Flag and depth are sampled during the call, because the commands put both back before
        // Run returns and a test could not see them afterwards.
        runningDuringCall.push_back(m_frame.toolRunning);
        suspendedDuringCall.push_back(m_frame.suspended);
        return available;
    }

    bool available = true;
    bool wizardWrote = false;
    bool filesChanged = false;
    std::string processedFor;
    SlideshowEngines engines{true, true};
    std::vector<std::string> calls;
    std::vector<int> runningDuringCall;
    std::vector<int> suspendedDuringCall;

private:
    // Held by reference, so the frame must be alive before the tools are built and until they are
    // gone.
    RecordingFrame& m_frame;
};

class ToolCommandsTest : public testing::Test {
protected:
    // Each entry differs in a trait that some filter looks at: "raw" has no encoder trait, "ro"
    // can't be renamed, "far" has no local file, and "zip" needs an extracted copy. Of the two
    // shortcuts, "lnk" leads to a usable picture and "lost" to one that no longer exists.
    ToolCommandsTest()
    {
        entries.Make("a", "image,encodable,rename");
        entries.Make("b", "image,encodable,rename");
        entries.Make("raw", "image,rename");
        entries.Make("m", "image,movie,rename");
        entries.Make("txt", "rename");
        entries.Make("ro", "image,encodable");
        entries.Make("dir", "folder,rename");
        entries.Make("far", "image,encodable,rename,unreachable");
        entries.Make("lnk", "image,encodable,shortcut,rename");
        entries.Make("lost", "image,shortcut,rename");
        entries.Make("gone", "image,gone");
        entries.Make("zip", "image,encodable,archived");
        entries.SetTarget("lnk", "a");
        entries.SetTarget("lost", "gone");
    }

    // Each call builds a new object over the same frame and tools, so state inside ToolCommands
    // doesn't carry over from one call to the next. Tests that need it to carry over, or want to
    // ask the object afterwards, keep one in a variable.
    ToolCommands Commands() { return ToolCommands(frame, tools, entries.Facts(), AllEncodable()); }

    FakeEntries entries;
    RecordingFrame frame;
    // Declared after frame on purpose: members are built in declaration order, and this one binds
    // to frame.
    RecordingTools tools{frame};
};

TEST_F(ToolCommandsTest, EachBatchToolGetsTheEntriesOfItsFilter)
{
    struct Case {
        UINT command;
        // The names behind the list live as long as the cases array, but copying a Case copies
        // only the reference to them. Rows should be used in place, as the loop does.
        std::initializer_list<const char*> selection;
        const char* tool;
    };
    // The number after "batch" is the BatchTool value. In the first row m drops out as a movie,
    // txt and dir as no pictures, and lost because its target is gone. The shortcut lnk becomes a,
    // so a appears twice and duplicates are kept.
    const Case cases[] = {
        // Pictures that are no media files; a shortcut goes as its target, a dead one not at all.
        {TOOLS_CONVERTFILEFORMAT, {"a", "m", "txt", "lnk", "lost", "dir"}, "batch 0 a,a"},
        {TOOLS_BATCH_PROCESSING, {"raw", "m", "b"}, "wizard raw,b"},
        {TOOLS_EXPORT, {"b", "txt"}, "batch 9 b"},
        // Only what an encoder writes.
        {TOOLS_ROTATEFLIP, {"a", "txt", "raw", "b"}, "batch 1 a,raw,b"},
        {TOOLS_BATCHCOLORPROFILE, {"txt", "b"}, "batch 8 b"},
        // Files that can be renamed; the rename takes folders too.
        {TOOLS_CHANGETIMESTAMP, {"a", "dir", "ro", "txt"}, "batch 4 a,txt"},
        {TOOLS_BATCHRENAME, {"a", "dir", "ro"}, "batch 5 a,dir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The calls add up over the rows, and the check below wants exactly one, so they are
        // emptied first.
        tools.calls.clear();
        frame.selection = entries.Table(c.selection);
        EXPECT_TRUE(Commands().Run(c.command));
        ASSERT_EQ(tools.calls.size(), 1u);
        EXPECT_EQ(tools.calls[0], c.tool);
    }
}

TEST_F(ToolCommandsTest, SetMetadataShowsTheMetadataTabOrRunsTheBatchToolWithoutIt)
{
    frame.selection = entries.Table({"a", "dir", "txt"});
    tools.calls.clear();
    EXPECT_TRUE(Commands().Run(TOOLS_SETMETADATA));
    EXPECT_NE(frame.log.find("metadata;"), std::string::npos);
    EXPECT_TRUE(tools.calls.empty());

    // With feature 83 off the same command goes to the batch tool. That tool gets the selection
    // unfiltered, including the folder and the text file.
    frame.offFeatures.insert(83);
    frame.log.clear();
    EXPECT_TRUE(Commands().Run(TOOLS_SETMETADATA));
    EXPECT_EQ(frame.log.find("metadata;"), std::string::npos);
    ASSERT_EQ(tools.calls.size(), 1u);
    // The number is taken from the enumeration, so the test still holds if the BatchTool values
    // are reordered.
    EXPECT_EQ(tools.calls[0], "batch " + std::to_string(static_cast<int>(BatchTool::SetMetadata)) + " a,dir,txt");
}

TEST_F(ToolCommandsTest, AnUnreachableFileOrAnEmptyListRunsNoTool)
{
    struct Case {
        UINT command;
        std::initializer_list<const char*> selection;
    };
    // The first four rows contain an unreachable file: it cancels the whole batch, even when
    // usable pictures stand beside it. In the last three the filter leaves nothing, for example
    // because dir is a folder and ro can't be renamed.
    const Case cases[] = {
        {TOOLS_CONVERTFILEFORMAT, {"a", "far", "b"}},
        {TOOLS_RESIZEIMAGES, {"a", "far"}},
        {TOOLS_BATCHRENAME, {"far"}},
        {TOOLS_BATCH_PROCESSING, {"b", "far"}},
        {TOOLS_CONVERTFILEFORMAT, {"txt", "dir"}},
        {TOOLS_ROTATEFLIP, {"txt"}},
        {TOOLS_CHANGETIMESTAMP, {"dir", "ro"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        frame.log.clear();
        frame.selection = entries.Table(c.selection);
        Commands().Run(c.command);
        // Together with the empty log this fixes the order inside Run: the entry list is complete
        // and checked before browsing is stopped or a watcher suspended.
        EXPECT_TRUE(tools.calls.empty());
        // Nothing was stopped, suspended or refreshed.
        EXPECT_EQ(frame.log, "");
        EXPECT_EQ(frame.toolRunning, 0);
    }
}

TEST_F(ToolCommandsTest, ABatchToolRunsFlaggedWithTheWatchersSuspendedAndItsResultsBroadcast)
{
    struct Case {
        bool browseRunning;
        bool available;
        const char* log;
        size_t unavailable;
    };
    // Browsing that was interrupted is made up for by a scan, and the scan comes before the
    // watchers resume. Without interrupted browsing there is none. In the last row the changed
    // list the tool filled in is dropped, so no broadcast appears.
    const Case cases[] = {
        {false, true, "stop;suspend;broadcast /a,b/;resume;", 0},
        {true, true, "stop;suspend;broadcast /a,b/;scan;resume;", 0},
        // A tool that is not there says so and still puts everything back.
        {true, false, "stop;suspend;scan;resume;", 1},
    };
    for (const Case& c : cases) {
        frame.log.clear();
        frame.unavailable.clear();
        tools.runningDuringCall.clear();
        tools.suspendedDuringCall.clear();
        frame.browseRunning = c.browseRunning;
        tools.available = c.available;
        frame.selection = entries.Table({"a", "b"});
        // Kept in a variable because ToolRunning is asked on the same object after Run.
        ToolCommands commands = Commands();
        commands.Run(TOOLS_RESIZEIMAGES);
        EXPECT_EQ(frame.log, c.log);
        // The braces make a vector holding the single value 1, so this checks both that one call
        // was made and that the flag was 1 during it.
        EXPECT_EQ(tools.runningDuringCall, std::vector<int>{1});
        EXPECT_EQ(tools.suspendedDuringCall, std::vector<int>{1});
        EXPECT_EQ(frame.toolRunning, 0);
        EXPECT_EQ(commands.ToolRunning(), 0);
        EXPECT_EQ(frame.suspended, 0);
        EXPECT_EQ(frame.unavailable.size(), c.unavailable);
    }
}

TEST_F(ToolCommandsTest, TheWizardRefreshesOnlyWhenItWroteFiles)
{
    struct Case {
        bool wrote;
        bool browseRunning;
        const char* log;
    };
    // Unlike the batch tools, the wizard broadcasts nothing, and its refresh comes after the
    // watchers have resumed. Written files bring a check followed by a scan. Interrupted browsing
    // alone brings just the scan, even if the wizard wrote nothing.
    const Case cases[] = {
        {true, false, "stop;suspend;resume;check;scan;"},
        {false, false, "stop;suspend;resume;"},
        {false, true, "stop;suspend;resume;scan;"},
    };
    for (const Case& c : cases) {
        frame.log.clear();
        tools.wizardWrote = c.wrote;
        frame.browseRunning = c.browseRunning;
        frame.selection = entries.Table({"a"});
        Commands().Run(TOOLS_BATCH_PROCESSING);
        EXPECT_EQ(frame.log, c.log) << c.wrote << c.browseRunning;
        EXPECT_EQ(frame.toolRunning, 0);
    }
}

TEST_F(ToolCommandsTest, TheWallpaperDeletesOnlyACopyItExtracted)
{
    struct Case {
        const char* focused;
        const char* processed;
        UINT command;
        bool stretch;
        const char* call;
        std::vector<std::u16string> deleted;
    };
    // The zip row is the one whose local file is marked as extracted, so it is the one with a
    // deletion. Centered gives 16 with the stretch option on and 0 with it off. Restoring passes
    // no image, although an entry has the focus.
    const Case cases[] = {
        {"a", "", TOOLS_WALLPAPER_TILED, true, "wallpaper /photos/a a 1", {}},
        // A saved processed version is the user's file, whatever its path.
        {"a", "a", TOOLS_WALLPAPER_CENTERED, true, "wallpaper /photos/[Originals]/processed.jpg  16", {}},
        // A shortcut's target is not the entry's path either, and stays.
        {"lnk", "", TOOLS_WALLPAPER_STRETCHED, true, "wallpaper /photos/a lnk 32", {}},
        {"zip", "", TOOLS_WALLPAPER_CENTERED, false, "wallpaper /tmp/extracted-zip zip 0", {u"/tmp/extracted-zip"}},
        {"a", "", TOOLS_WALLPAPER_RESTORE, true, "wallpaper restore  0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focused);
        tools.calls.clear();
        frame.deleted.clear();
        tools.processedFor = c.processed;
        frame.stretch = c.stretch;
        // The one-element table is simply a way to get an entry by its name.
        frame.focused = entries.Table({c.focused}).GetAt(0);
        Commands().Run(c.command);
        ASSERT_EQ(tools.calls.size(), 1u);
        EXPECT_EQ(tools.calls[0], c.call);
        EXPECT_EQ(frame.deleted, c.deleted);
    }
}

TEST_F(ToolCommandsTest, PrintingLeavesMoviesOutAndContactSheetsKeepThem)
{
    struct Case {
        UINT command;
        std::initializer_list<const char*> selection;
        const char* call;
    };
    // The numbers after "print" are kind and format. An unreachable file is passed over here
    // instead of cancelling the command: far and b print as b. Shortcuts are resolved as for the
    // batch tools, so lnk prints as a and lost is dropped.
    const Case cases[] = {
        {FILE_PRINT1, {"m", "a"}, "print 0,1 a"},
        {FILE_PRINT_FORMAT1, {"a", "lnk", "lost"}, "print 1,1 a,a"},
        {FILE_PRINT_CONTACT, {"far", "b"}, "print 2,2 b"},
        {FILE_PRINT_FORMAT4, {"b"}, "print 4,4 b"},
        {CREATE_CONTACTSHEET, {"m", "a"}, "print 3,3 m,a"},
        {PRINT_PRINTOVA, {"a"}, "layout a"},
        // Nothing left to print: no dialog.
        {FILE_PRINT1, {"m", "txt"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        tools.calls.clear();
        frame.selection = entries.Table(c.selection);
        Commands().Run(c.command);
        // An empty expected text stands for no call at all, so a dialog opened for an empty list
        // would show up as a difference.
        EXPECT_EQ(tools.calls.empty() ? std::string() : tools.calls[0], c.call);
    }
}

TEST_F(ToolCommandsTest, TheSimpleEngineWarnsUntilTheCheckIsTicked)
{
    // The same ToolCommands object is used to the end, while the engines are exchanged underneath
    // it, so the commands have to ask for the engines at each run.
    tools.engines = SlideshowEngines{false, true};
    ToolCommands commands = Commands();
    commands.Run(CREATE_SLIDESHOW);
    // The first slideshow warned without a tick, so the second command warns again. This time the
    // tick is recorded and the setting is switched off, which keeps the third command quiet. That
    // makes two warnings for four commands, and the warning itself stops none of them.
    frame.tickOnWarning = true;
    commands.Run(CREATE_SLIDESHOW_CONFIGURE);
    commands.Run(CREATE_SLIDESHOW);
    commands.Run(CREATE_GALLIVO);
    EXPECT_EQ(frame.warnings, (std::vector<UINT>{kSimpleEngineSlideshowText, kSimpleEngineSlideshowText}));
    EXPECT_FALSE(frame.warningEnabled);
    EXPECT_EQ(tools.calls, (std::vector<std::string>{"slideshow", "configure", "slideshow", "screensaver"}));

    // The full engine never warns; an engine that cannot run says so and starts nothing.
    frame.warnings.clear();
    // Switched on again so that the missing warning below comes from the engines and not from the
    // setting stored earlier.
    frame.warningEnabled = true;
    tools.engines = SlideshowEngines{true, true};
    commands.Run(CREATE_SLIDORA);
    EXPECT_TRUE(frame.warnings.empty());
    tools.calls.clear();
    // With neither engine usable a message takes the place of the warning, and no tool is called.
    tools.engines = SlideshowEngines{false, false};
    commands.Run(CREATE_SLIDESHOW);
    EXPECT_TRUE(tools.calls.empty());
    EXPECT_EQ(frame.messages, std::vector<UINT>{kNoSlideshowEngineText});
}

TEST_F(ToolCommandsTest, WizardsRunFlaggedAndTakeTheBasketWhenItHasTheFocus)
{
    // The focused pane alone selects the basket here. Both tables stay empty, and the wizards get
    // a flag instead of a list of entries.
    frame.pane = kPaneImageBasket;
    ToolCommands commands = Commands();
    for (UINT command : {CREATE_PDF, CREATE_SLIDORA})
        commands.Run(command);
    EXPECT_EQ(tools.calls, (std::vector<std::string>{"pdf basket", "builder basket"}));
    EXPECT_EQ(tools.runningDuringCall, (std::vector<int>{1, 1}));
    EXPECT_EQ(frame.toolRunning, 0);
}

TEST_F(ToolCommandsTest, ExtensionCommandsRefreshWhenFilesChangedAndAFeatureThatIsOffRunsNothing)
{
    frame.selection = entries.Table({"a"});
    tools.filesChanged = true;
    EXPECT_TRUE(Commands().Run(CREATE_ARCHIVE));
    // There is no "stop;" in this log: unlike the batch tools, this command leaves browsing alone.
    // The check and the scan follow after the watchers have resumed.
    EXPECT_EQ(frame.log, "suspend;resume;check;scan;");
    frame.log.clear();
    tools.filesChanged = false;
    Commands().Run(CREATE_HTMLALBUM);
    EXPECT_EQ(frame.log, "suspend;resume;");
    // The frame hands out the same selection for this source as for others, so the recorded number
    // is the only proof that the right one was requested.
    EXPECT_EQ(frame.sources.back(), kSourceActiveViewNoTree);

    tools.calls.clear();
    // Run answers false for a command whose feature is off. That differs from the true it gives
    // for one it carried out.
    frame.offFeatures = {58, 38};
    EXPECT_FALSE(Commands().Run(CREATE_ARCHIVE));
    EXPECT_FALSE(Commands().Run(TOOLS_BATCH_PROCESSING));
    EXPECT_TRUE(tools.calls.empty());
}

TEST_F(ToolCommandsTest, EveryCommandWhoseToolIsMissingSaysSo)
{
    tools.available = false;
    // Two reachable pictures that can be encoded and renamed pass the filters of all commands
    // tested here, so each gets as far as its tool. The focus is set as well for commands that
    // work on a single entry.
    frame.selection = entries.Table({"a", "b"});
    frame.focused = frame.selection.GetAt(0);
    for (UINT command : AllToolCommands()) {
        // The metadata command shows a tab rather than starting a tool, and the wallpaper call has
        // no answer for a missing tool. The range test relies on the command numbers from centered
        // to restore being consecutive. Stretched is tested apart from it.
        if (command == TOOLS_SETMETADATA || (command >= TOOLS_WALLPAPER_CENTERED && command <= TOOLS_WALLPAPER_RESTORE) ||
            command == TOOLS_WALLPAPER_STRETCHED)
            continue;
        SCOPED_TRACE(command);
        frame.unavailable.clear();
        Commands().Run(command);
        // Exactly one report is allowed, and it must carry the number of the command that was run.
        // A command added to AllToolCommands is covered without a change here.
        EXPECT_EQ(frame.unavailable, std::vector<UINT>{command});
    }
}

/// A summary preset and the changes of a case.
ToolSelection Images(int count)
{
    ToolSelection s;
    // Present stays true even for a count of 0, so an empty selection can be told from having
    // none. The rules for finding duplicates depend on that difference.
    s.present = true;
    s.count = count;
    // A single comparison sets all eight flags. Images(0) has them all false, and any other count
    // used here gives a selection of plain, existing, encodable pictures.
    s.hasFiles = s.hasFilesOrRemovable = s.hasImages = s.hasEncodable = s.hasRenamable = s.allImages = s.allExist =
        s.hasFileSystemItems = count > 0;
    return s;
}

TEST(ToolUpdateRules, EachCommandFollowsItsRule)
{
    struct Case {
        UINT command;
        std::function<void(ToolSelection&, RuleContext&)> change;
        int count;
        // Three answers are possible: enabled, disabled, or no value when the rule gives no state
        // for the command.
        std::optional<bool> enabled;
    };
    const auto none = [](ToolSelection&, RuleContext&) {};
    // Most rows start from a plain picture selection and change one fact, so a different answer
    // can be put down to that fact. Rows with several changes show how facts combine: a private
    // place blocks renaming, but not once hasFilesOrRemovable is false, and raw files lift the
    // block that removable media put on metadata.
    const Case cases[] = {
        {TOOLS_CONVERTFILEFORMAT, none, 1, true},
        {TOOLS_CONVERTFILEFORMAT, [](ToolSelection& s, RuleContext&) { s.inArchive = true; }, 1, false},
        {TOOLS_CONVERTFILEFORMAT, [](ToolSelection& s, RuleContext&) { s.hasMedia = true; }, 1, false},
        {TOOLS_CONVERTFILEFORMAT, none, 0, false},
        {TOOLS_ROTATEFLIP, [](ToolSelection& s, RuleContext&) { s.hasMedia = true; }, 1, true},
        {TOOLS_RESIZEIMAGES, [](ToolSelection& s, RuleContext&) { s.hasEncodable = false; }, 1, false},
        {TOOLS_ADJUSTEXPOSURE, [](ToolSelection&, RuleContext& c) { c.featureEnabled = [](int f) { return f != 40; }; }, 1, false},
        // Rule A.
        {TOOLS_BATCHRENAME, [](ToolSelection& s, RuleContext&) { s.hasRenamable = false; }, 1, false},
        {TOOLS_BATCHRENAME, [](ToolSelection& s, RuleContext&) { s.isPrivate = true; }, 1, false},
        {TOOLS_BATCHRENAME,
         [](ToolSelection& s, RuleContext&) { s.hasFilesOrRemovable = false; s.isPrivate = true; }, 1, true},
        {TOOLS_BATCHRENAME, [](ToolSelection& s, RuleContext&) { s.hasFiles = false; s.hasFolders = true; }, 1, true},
        {TOOLS_CHANGETIMESTAMP, [](ToolSelection& s, RuleContext&) { s.hasFiles = false; s.hasFolders = true; }, 1, false},
        {TOOLS_CHANGETIMESTAMP, none, 1, true},
        // Rule B.
        {TOOLS_SETMETADATA, none, 1, true},
        {TOOLS_SETMETADATA, [](ToolSelection& s, RuleContext&) { s.hasShellLibraries = true; }, 1, false},
        {TOOLS_SETMETADATA,
         [](ToolSelection& s, RuleContext&) { s.hasEncodable = false; s.hasRemovableMedia = true; }, 1, false},
        {TOOLS_SETMETADATA, [](ToolSelection& s, RuleContext&) { s.hasEncodable = false; }, 1, true},
        {TOOLS_SETMETADATA,
         [](ToolSelection& s, RuleContext&) { s.hasEncodable = false; s.hasRaw = true; s.hasRemovableMedia = true; }, 1, true},
        {TOOLS_BATCH_PROCESSING, [](ToolSelection& s, RuleContext&) { s.allImages = false; }, 2, false},
        {TOOLS_BATCH_RAW_PROCESSING, none, 0, std::nullopt},
        {TOOLS_GENERATEFILELIST, none, 0, std::nullopt},
        // Archive and web album only from the list or the basket.
        {CREATE_ARCHIVE, [](ToolSelection&, RuleContext& c) { c.focusedPane = kPaneFolderTree; }, 1, false},
        {CREATE_ARCHIVE, [](ToolSelection&, RuleContext& c) { c.focusedPane = kPaneImageBasket; }, 1, true},
        {CREATE_HTMLALBUM, [](ToolSelection& s, RuleContext&) { s.allExist = false; }, 1, false},
        {TOOLS_FINDDUPLICATES, none, 0, true},
        {TOOLS_FINDDUPLICATES, [](ToolSelection& s, RuleContext&) { s.present = false; }, 0, false},
        {FILE_FTP, [](ToolSelection& s, RuleContext&) { s.hasShortcuts = true; }, 1, false},
        // Shipped with features 50 and 55 off.
        {FILE_ONLINESERVICES, [](ToolSelection&, RuleContext& c) { c.featureEnabled = [](int f) { return f != 55; }; }, 1, false},
        {CREATE_QUIMBEL, none, 1, std::nullopt},
        {CREATE_QUIMBEL, [](ToolSelection&, RuleContext& c) { c.featureEnabled = [](int f) { return f != 50; }; }, 1, false},
        {TOOLS_COMPARE, none, 1, false},
        {TOOLS_COMPARE, none, 2, true},
        {TOOLS_COMPARE, [](ToolSelection& s, RuleContext&) { s.hasMedia = true; }, 3, false},
        // Rule D.
        {TOOLS_WALLPAPER_TILED, [](ToolSelection&, RuleContext& c) { c.focusedEntryIsImage = true; }, 1, true},
        {TOOLS_WALLPAPER_TILED, [](ToolSelection&, RuleContext& c) { c.focusedEntryIsImage = true; }, 2, false},
        {TOOLS_WALLPAPER_STRETCHED, none, 1, false},
        {TOOLS_WALLPAPER_RESTORE, none, 0, true},
        {CREATE_CREATECD, [](ToolSelection& s, RuleContext&) { s.hasSpecialRoots = true; }, 1, false},
        // Rule S.
        {FILE_SHAREONLINE, none, 1, false},
        {FILE_SHAREONLINE, [](ToolSelection&, RuleContext& c) { c.onlineSessionActive = true; }, 1, true},
        {FILE_SHAREONLINE,
         [](ToolSelection& s, RuleContext& c) { c.onlineSessionActive = true; s.inArchive = true; }, 1, false},
        // The output rule (rule C) and printing.
        {FILE_PRINT1, [](ToolSelection& s, RuleContext&) { s.allImages = false; }, 2, true},
        {FILE_PRINT_FORMAT1, [](ToolSelection& s, RuleContext&) { s.allImages = false; }, 2, false},
        {FILE_PRINT_CONTACT, [](ToolSelection& s, RuleContext&) { s.allExist = false; }, 1, false},
        {CREATE_CONTACTSHEET, none, 1, true},
        {CREATE_CONTACTSHEET, [](ToolSelection&, RuleContext& c) { c.featureEnabled = [](int f) { return f != 56; }; }, 1, false},
        {PRINT_PRINTOVA, [](ToolSelection& s, RuleContext&) { s.hasMedia = true; }, 1, false},
        {CREATE_PDF, none, 0, true},
        // The presentation program is never found here.
        {CREATE_PPT, none, 1, false},
        {CREATE_SLIDESHOW, none, 0, std::nullopt},
    };
    int row = 0;
    for (const Case& c : cases) {
        // Many rows share a command, so the row number is needed to find the one that failed.
        SCOPED_TRACE(testing::Message() << "row " << row++ << " command " << c.command);
        // Built anew for each row, so a feature test or focus replaced by one row can't reach the
        // next.
        RuleContext context;
        context.selection = Images(c.count);
        // The first argument is a part of the second, so both routes change the same context. The
        // preset has to be assigned before this, or it would overwrite the row's change.
        c.change(context.selection, context);
        // Optionals are compared here: no value equals only no value, so a rule that answers false
        // where it should give no state fails the row.
        EXPECT_EQ(ToolCommandState(c.command, context), c.enabled);
    }
}

TEST(ToolUpdateRules, TheInformationWordOfAnExtensionCommand)
{
    struct Case {
        std::uint32_t info;
        std::function<void(ToolSelection&)> change;
        int count;
        std::vector<std::uint32_t> types;
        std::vector<std::int64_t> selectedTypes;
        bool enabled;
    };
    const auto none = [](ToolSelection&) {};
    // Several bits are tried with and without the fact they look at. With the list 7, 0, 9 a
    // selected 9 is refused because reading stops at the 0. In the row of seventeen types the last
    // is refused although it is listed, so at most sixteen count. An empty list refuses even when
    // no selected types are given.
    const Case cases[] = {
        {0, none, 1, {}, {}, true},
        {kInfoNotForOne, none, 1, {}, {}, false},
        {kInfoNotForOne, none, 2, {}, {}, true},
        {kInfoNotForMany, none, 2, {}, {}, false},
        {kInfoNotForFiles, none, 1, {}, {}, false},
        {kInfoOnlyImages, [](ToolSelection& s) { s.allImages = false; }, 1, {}, {}, false},
        {kInfoNotForFolders, [](ToolSelection& s) { s.hasFolders = true; }, 1, {}, {}, false},
        {kInfoNotForRoots, [](ToolSelection& s) { s.hasRoots = true; }, 1, {}, {}, false},
        {kInfoNotForReadOnly, [](ToolSelection& s) { s.hasReadOnly = true; }, 1, {}, {}, false},
        {kInfoOnlyFileSystem, [](ToolSelection& s) { s.hasFileSystemItems = false; }, 1, {}, {}, false},
        {kInfoNotForNonEncodable, [](ToolSelection& s) { s.hasNonEncodable = true; }, 1, {}, {}, false},
        {kInfoNotForNonEncodable, none, 1, {}, {}, true},
        // Listed types: every selected type must be listed; a 0 ends the list.
        {kInfoOnlyListedTypes, none, 2, {7, 9}, {9, 7}, true},
        {kInfoOnlyListedTypes, none, 2, {7, 0, 9}, {7, 9}, false},
        {kInfoOnlyListedTypes, none, 1, {}, {7}, false},
        {kInfoOnlyListedTypes, none, 1, {}, {}, false},
        {kInfoOnlyListedTypes, none, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, {17}, false},
        // An empty selection only with bit 10.
        {0, none, 0, {}, {}, false},
        {kInfoWithoutSelection, none, 0, {}, {}, true},
        {kInfoWithoutSelection | kInfoNotForOne, none, 1, {}, {}, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << row++);
        ToolSelection s = Images(c.count);
        c.change(s);
        // The bit that allows an empty selection doesn't cancel the others: combined with
        // kInfoNotForOne it still refuses a single entry.
        EXPECT_EQ(CommandExtensionEnabled(c.info, c.types, s, c.selectedTypes), c.enabled);
    }
}

TEST(ToolUpdateRules, TheBatchDevelopBoxAndTheWallpaperFlags)
{
    EXPECT_EQ(BatchDevelopBox(130, 750).cx, 130);
    // 130 * 750 / 1000 is 97.5, and the expected height has the fraction dropped. The values are
    // chosen so that rounding up would be noticed.
    EXPECT_EQ(BatchDevelopBox(130, 750).cy, 97);
    EXPECT_EQ(BatchDevelopBox(100, 1500).cx, 50);
    // For the larger ratio the roles change: the height takes the full 100 and the width becomes
    // the shorter side.
    EXPECT_EQ(BatchDevelopBox(100, 1500).cy, 100);
    EXPECT_EQ(WallpaperFlags(TOOLS_WALLPAPER_CENTERED, false), 0);
}

/// AddIfEncodable over the test plug-ins: the trivial format has an encoder, the second decoder's
/// format none.
class AddIfEncodableTest : public testing::Test {
protected:
    AddIfEncodableTest() : sandbox({"ID_Trivial.qxm", "ID_Second.qxm"})
    {
        // The manager has to be started on the sandbox before it scans, and scanned before a test
        // builds its encoder lookup from it.
        orquil::test::StartManager(manager, sandbox);
        manager.ScanPlugIns(PLUGIN_KIND_ALL);
    }

    // Declared before manager, so the manager is destroyed first, while the sandbox still exists.
    orquil::test::PlugInSandbox sandbox;
    PlugInManager manager;
};

TEST_F(AddIfEncodableTest, AddsWhatAnEncoderWritesAndFailsOnAnUnreachableFile)
{
    FakeEntries entries;
    struct Case {
        const char* name;
        const char* traits;
        int flags;
        bool disableEncoder;
        AddResult result;
    };
    // The file type is asked before the extension: t.tq2 is added through its type id although its
    // extension has no encoder. The catalogued id 7 matches no format, so there the extension
    // decides, and c.tqx is added while c.tq2 is skipped. With the encoder disabled, d.tqx is
    // skipped, but the flag that leaves out the encode test lets e.tqx through.
    const Case cases[] = {
        {"p.tqx", "image", kEncodableBatch, false, AddResult::Added},
        {"p.tqz", "image", kEncodableBatch, false, AddResult::Added},
        {"q.tq2", "image", kEncodableBatch, false, AddResult::Skipped},
        {"n.tqx", "", kEncodableBatch, false, AddResult::Skipped},
        {"t.tq2", "image,typed", kEncodableBatch, false, AddResult::Added},
        {"c.tqx", "image,catalogued", kEncodableBatch, false, AddResult::Added},
        {"c.tq2", "image,catalogued", kEncodableBatch, false, AddResult::Skipped},
        {"u.tqx", "image,unreachable", kEncodableBatch, false, AddResult::Failed},
        {"d.tqx", "image", kEncodableBatch, true, AddResult::Skipped},
        {"e.tqx", "image", kEncodableBatch | kEncodableSkipEncodeTest, true, AddResult::Added},
    };
    // Taken from the real manager once and copied for each row, so an override in one row leaves
    // the others with the original functions.
    const EncoderLookup base = EncoderLookupOf(manager);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DirEntryRefCountPtr entry = entries.Make(c.name, c.traits);
        // None of these names carries "encodable", so an added entry owes its place to the lookup
        // and not to the hasEncoder fact.
        EntryFacts facts = entries.Facts();
        EncoderLookup lookup = base;
        if (c.disableEncoder)
            lookup.cannotEncode = [](const void*) { return true; };
        CDirRefTable list;
        EXPECT_EQ(AddIfEncodable(entry, list, c.flags, facts, lookup), c.result);
        // Skipped and failed entries both leave the list empty, so the caller can tell them apart
        // only by the returned result.
        EXPECT_EQ(list.GetCount(), c.result == AddResult::Added ? 1 : 0);
    }
}

} // namespace
