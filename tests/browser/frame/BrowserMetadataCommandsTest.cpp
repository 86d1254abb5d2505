// The Manage frame's metadata commands and its file exchange over files on disk: tag toggle,
// removing metadata (a file that cannot be rewritten keeps its catalogue data), ".rpp" export and
// import, and the description file export.
#include "BrowserFrameTestSupport.h"

#include "browser/CFileListController.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using orquil::test::ProcessEvents;

constexpr UINT kToggleTag = 12021;
constexpr UINT kRemoveMetadata = 22480;
constexpr UINT kImportRpp = 11024;
constexpr UINT kExportRpp = 11026;
constexpr UINT kExportDescriptions = 2414;

// Shared by two tests: the export test saves this text and expects its UTF-8 bytes on disk, and
// the import test writes those bytes and expects this text back.
const std::u16string kSettings =
    u"<command><name>Develop</name><parameters><int id=\"Rotation.Active\">1</int></parameters></command>";

// Opened as binary so that line ends arrive unchanged, which the "\r\n" checks need. A file that
// cannot be opened reads as an empty string, so a test that expects absence has to ask fs::exists.
std::string ReadWholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Opens a frame on three files and a subfolder in a temporary directory. Message boxes are
// answered from a queue and choosers by callbacks, so each command runs to its end without a user.
class BrowserMetadataCommandsTest : public orquil::test::BrowserFrameFixture {
protected:
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        fs::create_directories(Photos() / "album");
        // Files the program has no encoder for: their develop settings live in their sidecars.
        for (const char* name : {"a.cr2", "b.cr2", "c.cr2"})
            orquil::test::WriteFile(Photos() / name, std::string("picture ") + name);
        m_manager = orquil::test::MakeFrameDataManager(m_dir.path() / "Catalog");
        // Reports no key as held, so the outcome does not depend on the keyboard of the machine
        // that runs the tests.
        orquil::widgets::SetKeyStateProvider([](int) { return SHORT(0); });
        m_browser = OpenFrame();
        ASSERT_NE(m_browser, nullptr);
        static_cast<orquil::test::FakeShellDataManager*>(m_browser->GetFrameDataManager())->dataSide = m_manager.get();
        const DirEntryRefCountPtr folder = orquil::test::ShowFolderItems(*m_browser, *m_manager, Photos(),
                                                                         {"a.cr2", "album", "b.cr2", "c.cr2"});
        ASSERT_FALSE(folder.IsNull());
    }
    void TearDown() override
    {
        // The choosers and the key provider are set through static or free functions and would
        // carry over into the next test. One chooser also captures its fixture by reference, so it
        // must not outlive it.
        CBrowser::SetRemoveMetadataChooser({});
        CBrowser::SetDescriptionFileChooser({});
        orquil::widgets::SetKeyStateProvider({});
        // The base class goes first, as its frame's data manager points to m_manager through
        // dataSide.
        BrowserFrameFixture::TearDown();
        m_manager.reset();
        orquil::lang::UnloadBundle();
    }

    fs::path Photos() const { return m_dir.path() / "photos"; }
    CFileListController& List() { return *m_browser->GetFileListController(); }

    // Searches the current list by file name on each call, so callers get the entry as it is now,
    // even after a command or a new listing. A name that is not listed is recorded as a failure
    // and gives a null entry.
    DirEntryRefCountPtr Entry(const std::string& name)
    {
        CDirRefTable all;
        List().GetEntries(all, true, false);
        for (int i = 0; i < all.GetCount(); ++i)
            if (fs::path(all.GetAt(i)->GetPath()).filename() == name)
                return all.GetAt(i);
        ADD_FAILURE() << name;
        return {};
    }

    // Replaces the selection instead of adding to it. The ids are gathered before anything is
    // cleared, and an empty set simply leaves nothing selected.
    void Select(const std::set<std::string>& names)
    {
        std::vector<std::int32_t> ids;
        for (const std::string& name : names)
            ids.push_back(Entry(name)->GetUniqueID());
        List().ClearSelection();
        if (!ids.empty())
            List().SelectItemsByID(ids);
        ProcessEvents();
    }

    // A command the frame does not know is recorded as a failure, so false cannot pass for "known
    // but disabled" unnoticed.
    bool Enabled(UINT command)
    {
        bool enabled = false;
        EXPECT_TRUE(m_browser->UpdateCommandState(static_cast<int>(command), enabled)) << command;
        return enabled;
    }

    // Sends the command as a window message, the way a menu would. SendMessageW returns only after
    // the command is done, message boxes included, so answers have to be queued before this call.
    // ProcessEvents then handles what the command left in the event queue.
    void Run(UINT command)
    {
        SendMessageW(m_browser->GetSafeHwnd(), WM_COMMAND, command, 0);
        ProcessEvents();
    }

    bool Tagged(const std::string& name) { return Entry(name)->GetAsset()->IsTagged(3); }

    /// The texts of the message boxes shown since the last call.
    std::vector<std::string> Messages()
    {
        std::vector<std::string> texts;
        const auto questions = m_prompts.Questions();
        // m_seen marks where the last call stopped. In the second case of the import test i starts
        // at 1, so one text is returned although two boxes have been shown in all.
        for (std::size_t i = m_seen; i < questions.size(); ++i)
            texts.push_back(orquil::text::Utf16ToUtf8(questions[i].text));
        m_seen = questions.size();
        return texts;
    }

    orquil::test::ScopedTempDir m_dir;
    // Uses m_dir in its initialiser, so it has to be declared after it; members are built in the
    // order of their declaration.
    orquil::test::ScopedEnv m_data{"XDG_DATA_HOME", (m_dir.path() / "data").string()};
    std::unique_ptr<CDataManager> m_manager;
    orquil::window::CScriptedPromptService m_prompts;
    // Declared after m_prompts, so it is destroyed first and ends its scope while the service
    // still exists.
    orquil::window::CScopedPromptService m_promptScope{&m_prompts};
    CBrowser* m_browser = nullptr;
    std::size_t m_seen = 0;
};

TEST_F(BrowserMetadataCommandsTest, TagToggleUntagsAllTaggedTagsMixedAndLeavesFolders)
{
    struct Case {
        const char* name;
        std::map<std::string, bool> before;
        bool after;
    };
    // A single untagged file decides the result: true and true gives false, while false and true
    // gives true for both files.
    const Case cases[] = {
        {"all tagged", {{"a.cr2", true}, {"b.cr2", true}}, false},
        {"mixed", {{"a.cr2", false}, {"b.cr2", true}}, true},
        {"none tagged", {{"a.cr2", false}, {"c.cr2", false}}, true},
    };
    // The cases share their files, so tags carry over. After the mixed case b.cr2 stays tagged,
    // but the last case does not select it, so it has no say in the result there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<std::string> names{"album"};
        for (const auto& [name, tagged] : c.before) {
            Entry(name)->GetAsset()->SetTagged(tagged, 2, false, true);
            names.insert(name);
        }
        // The folder may have no asset. This is then false, and the comparison after the command
        // is left out.
        const bool folderTagged = Entry("album")->GetAsset() && Entry("album")->GetAsset()->IsTagged(3);
        Select(names);
        ASSERT_TRUE(Enabled(kToggleTag));
        Run(kToggleTag);
        for (const auto& [name, tagged] : c.before)
            EXPECT_EQ(Tagged(name), c.after) << name;
        if (Entry("album")->GetAsset())
            EXPECT_EQ(Entry("album")->GetAsset()->IsTagged(3), folderTagged);
    }
    // With nothing selected the command is still known to the frame but not offered.
    Select({});
    EXPECT_FALSE(Enabled(kToggleTag));
}

TEST_F(BrowserMetadataCommandsTest, RemoveMetadataFromAFileThatCannotBeRewrittenKeepsItsCatalogueData)
{
    // Not a picture any encoder can write: the rewrite fails.
    Entry("a.cr2")->GetAsset()->SetCaption(u"keep me", 2, true);
    Entry("a.cr2")->GetAsset()->SetRating(4, 2, true);
    Select({"a.cr2"});
    ASSERT_TRUE(Enabled(kRemoveMetadata));
    // Stands in for the dialog and accepts with all three fields set, so the caption and the
    // rating do not survive merely because a part was left unchosen.
    CBrowser::SetRemoveMetadataChooser([](QWidget*, orquil::browser::RemoveMetadataChoice& choice) {
        choice = {true, true, true};
        return true;
    });
    // Read before the command, to show afterwards that the failed rewrite left the file's bytes as
    // they were.
    const std::string before = ReadWholeFile(Photos() / "a.cr2");
    m_prompts.QueueAnswer(IDYES); // the question
    m_prompts.QueueAnswer(IDOK);  // the log
    Run(kRemoveMetadata);

    std::u16string caption;
    ASSERT_TRUE(Entry("a.cr2")->GetCaption(caption, 3));
    EXPECT_EQ(caption, u"keep me");
    EXPECT_EQ(Entry("a.cr2")->GetAsset()->GetRating(3), 4);
    EXPECT_EQ(ReadWholeFile(Photos() / "a.cr2"), before);
    const auto shown = Messages();
    // Two boxes in the order of the queued answers: shown[0] is the question, shown[1] the log,
    // which has to give the reason and the full path.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[1].find("could not be rewritten"), std::string::npos) << shown[1];
    EXPECT_NE(shown[1].find((Photos() / "a.cr2").string()), std::string::npos) << shown[1];
}

TEST_F(BrowserMetadataCommandsTest, RemoveMetadataDeclinedChangesNothing)
{
    Entry("a.cr2")->GetAsset()->SetCaption(u"keep me", 2, true);
    Select({"a.cr2"});
    // Accepts without touching the choice, so the command gets as far as the question. The IDNO
    // queued below is what stops it.
    CBrowser::SetRemoveMetadataChooser([](QWidget*, orquil::browser::RemoveMetadataChoice&) { return true; });
    m_prompts.QueueAnswer(IDNO);
    Run(kRemoveMetadata);
    std::u16string caption;
    ASSERT_TRUE(Entry("a.cr2")->GetCaption(caption, 3));
    EXPECT_EQ(caption, u"keep me");
    // A second message would be the log, which means that the removal had been tried.
    EXPECT_EQ(Messages().size(), 1u) << "only the question";
}

TEST_F(BrowserMetadataCommandsTest, RppExportWritesTheSettingsByteForByteAndSkipsEmptyOnes)
{
    const DirEntryRefCountPtr a = Entry("a.cr2");
    // Settings are saved for a.cr2 alone. b.cr2 is selected without any, which leads to the
    // skipped line and the count of 1 out of 2 in the log.
    ASSERT_TRUE(a->GetAsset()->SaveDevelopSettings(kSettings, a, nullptr, false));
    Select({"a.cr2", "b.cr2"});
    ASSERT_TRUE(Enabled(kExportRpp));
    m_prompts.QueueAnswer(IDOK);
    Run(kExportRpp);

    EXPECT_EQ(ReadWholeFile(Photos() / "a.cr2.rpp"), orquil::text::Utf16ToUtf8(kSettings));
    // A file without settings gets no sidecar at all, not an empty one.
    EXPECT_FALSE(fs::exists(Photos() / "b.cr2.rpp"));
    const auto shown = Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("b.cr2: no develop settings"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("1 of 2 files exported"), std::string::npos) << shown[0];
}

TEST_F(BrowserMetadataCommandsTest, RppImportStoresGoodFilesAndRefusesBadOnes)
{
    struct Case {
        const char* name;
        std::string file; ///< the .rpp bytes; empty name of a missing file below
        bool present;
        const char* line;
        bool stored;
    };
    // The third file holds the byte E9, which in UTF-8 must be followed by continuation bytes, but
    // a "<" comes next. The fifth has 1,048,577 spaces and 25 bytes of tags, so 1,048,602 bytes
    // against a limit of 1,048,576; its form is otherwise like the third's, which leaves its size
    // as the point tested.
    const Case cases[] = {
        {"good", orquil::text::Utf16ToUtf8(kSettings), true, "develop settings read", true},
        {"zero bytes", "", true, "holds no usable develop settings", false},
        {"not UTF-8", "<parameters>\xE9</parameters>", true, "holds no usable develop settings", false},
        {"not develop settings", "just some words", true, "holds no usable develop settings", false},
        {"over 1 MiB", "<parameters>" + std::string((1u << 20) + 1, ' ') + "</parameters>", true,
         "holds no usable develop settings", false},
        {"missing", "", false, "could not be opened", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DirEntryRefCountPtr b = Entry("b.cr2");
        // Clears what an earlier case stored. The good case runs first, so without this a refused
        // file would still find kSettings in place and fail the comparison below.
        ASSERT_TRUE(b->GetAsset()->SaveDevelopSettings(u"", b, nullptr, false));
        // Takes away the previous case's file, which the missing case depends on. In the first
        // round there is none, and fs::remove then just returns false.
        fs::remove(Photos() / "b.cr2.rpp");
        if (c.present)
            orquil::test::WriteFile(Photos() / "b.cr2.rpp", c.file);
        Select({"b.cr2"});
        m_prompts.QueueAnswer(IDOK);
        Run(kImportRpp);
        std::u16string text;
        Entry("b.cr2")->GetAsset()->GetDevelopSettings(text, 0, 0);
        // A refused file has to leave the settings empty, as they were set above, with no part of
        // its content stored.
        EXPECT_EQ(text, c.stored ? kSettings : u"");
        const auto shown = Messages();
        // Each import shows one box, good or bad, which uses up the one answer queued for it.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(c.line), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find(c.stored ? "1 of 1 files imported" : "0 of 1 files imported"), std::string::npos)
            << shown[0];
    }
}

TEST_F(BrowserMetadataCommandsTest, DescriptionExportReplacesOldLinesAndQuotesNamesWithSpaces)
{
    orquil::test::WriteFile(Photos() / "my photo.cr2", "picture");
    // Lists the folder again so that Entry can find the file just written.
    orquil::test::ShowFolderItems(*m_browser, *m_manager, Photos(), {"a.cr2", "b.cr2", "my photo.cr2"});
    // An old line for a file that is not in the list; it has to be gone afterwards, so adding to
    // the existing file would fail.
    orquil::test::WriteFile(Photos() / "descript.ion", "old.jpg an old line\r\n");
    // The format has one line per file, so the line break in this caption is expected to come out
    // as a single space: "first second".
    Entry("a.cr2")->GetAsset()->SetCaption(u"first\r\nsecond", 2, true);
    Entry("my photo.cr2")->GetAsset()->SetCaption(u"spaced", 2, true);
    CBrowser::SetDescriptionFileChooser([&](QWidget*, std::u16string& path) {
        path = orquil::text::Utf8ToUtf16((Photos() / "descript.ion").string());
        return true;
    });
    Run(kExportDescriptions);
    const std::string written = ReadWholeFile(Photos() / "descript.ion");
    // ReadWholeFile gives an empty string for a missing file, which would pass this check; the two
    // searches that follow rule that out.
    EXPECT_EQ(written.find("old.jpg"), std::string::npos) << written;
    EXPECT_NE(written.find("\"my photo.cr2\" spaced\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("a.cr2 first second\r\n"), std::string::npos) << written;
    // b.cr2 is listed but was given no caption, so it gets no line, not even one with its name
    // alone.
    EXPECT_EQ(written.find("b.cr2"), std::string::npos) << written;
    // A successful export shows no message box, unlike the ".rpp" commands, which end with a
    // count.
    EXPECT_TRUE(Messages().empty());
}

} // namespace
