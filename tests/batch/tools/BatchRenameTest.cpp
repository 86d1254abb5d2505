// The batch rename tool: templates from names, grouped numbering, swaps through temporary names
// and putting every file back when a run fails.

#include "batch/tools/CBatchRename.h"
#include "filemodel/MetadataTemplate.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/COriginalsController.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/support/TestCatalogManager.h"

#include <algorithm>
#include <fstream>

namespace {

// Stands in for the user interface: it answers the tool's questions with fixed values and records
// what was shown, so that a test can check which messages a run gave and how often it asked.
class RenameHost : public IBatchToolHost {
public:
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override
    {
        return batchtest::BatchFileTest::EntryOf(path);
    }
    void RefreshEntry(const DirEntryRefCountPtr&, bool, bool) override {}
    int AskYesNoAll(const std::u16string&, const std::u16string&) override { return 2; }
    bool ShowMessage(unsigned textId, bool withCancel) override
    {
        // A message without a cancel button is just noted by its text number. One with a choice is
        // counted and answered with accept.
        if (!withCancel) {
            told.push_back(textId);
            return true;
        }
        ++asked;
        return accept;
    }
    int asked = 0;
    std::vector<unsigned> told; ///< the messages without a choice
    // Set to false, it plays a user who cancels when asked.
    bool accept = true;
};

// Runs the tool on small text files whose content tells them apart after their names have changed.
// Add puts a file on disk and into the selection, while Put leaves it out of the selection.
class BatchRenameTest : public batchtest::BatchFileTest {
protected:
    void SetUp() override
    {
        BatchFileTest::SetUp();
        tool = std::make_unique<CBatchRename>(&host, &changed, &added, &removed, u"help.chm");
        tool->SetEntries(&entries);
    }
    std::filesystem::path Add(const char* name, const char* content)
    {
        const auto path = Folder() / name;
        std::ofstream(path) << content;
        entries.Add(Entry(path));
        return path;
    }
    // Lists the top level of the folder, subfolders included. Sorted because directory iteration
    // has no fixed order, and the tests compare whole lists.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(Folder()))
            names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    /// Every file below the folder, as paths relative to it.
    std::vector<std::string> AllNames() const
    {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::recursive_directory_iterator(Folder()))
            if (item.is_regular_file())
                names.push_back(std::filesystem::relative(item.path(), Folder()).string());
        std::sort(names.begin(), names.end());
        return names;
    }
    /// A file that is not selected: a companion, or a file in the way.
    void Put(const std::filesystem::path& relative, const char* content)
    {
        // Companions may lie in a subfolder that does not exist yet; an existing one is no error.
        std::filesystem::create_directories((Folder() / relative).parent_path());
        std::ofstream(Folder() / relative) << content;
    }
    /// Letters from A in lower case: the selection's first file becomes a.jpg, the second b.jpg.
    void ByLetters()
    {
        tool->nameTemplate = u"#";
        tool->useLetters = 1;
        tool->startNumber = 0;
        tool->caseMode = 3;
    }
    /// b.jpg, a.jpg and d.jpg by letters: the first two swap their names, d.jpg becomes c.jpg.
    void AddThreeByLetters()
    {
        Add("b.jpg", "B");
        Add("a.jpg", "A");
        Add("d.jpg", "D");
        ByLetters();
    }
    RenameHost host;
    CDirRefTable entries, changed, added, removed;
    std::unique_ptr<CBatchRename> tool;
};

TEST_F(BatchRenameTest, TemplatesFromFileNames)
{
    struct Case {
        const char16_t* name;
        const char16_t* pattern;
        std::int32_t number;
    };
    // The digits at the end of the base name become as many # signs, and their value becomes the
    // number: 0123 gives #### and 123. A name without digits gets ### added and the number 0.
    const Case cases[] = {{u"IMG_0123.JPG", u"IMG_####", 123}, {u"Beach.jpg", u"Beach###", 0}, {u"12.tif", u"##", 12}};
    for (const Case& c : cases) {
        // Starts at -1 so that the 0 expected for Beach.jpg is known to have been written by the
        // call.
        std::int32_t number = -1;
        EXPECT_EQ(CBatchRename::TemplateFromFileName(c.name, &number), c.pattern);
        EXPECT_EQ(number, c.number);
    }
}

TEST_F(BatchRenameTest, FilesOfOneBaseNameShareANumber)
{
    Add("IMG_0001.CR2", "raw");
    // Has the same base name as the raw file and so shares its number 1; the next base name gets
    // 2. The extensions keep the two apart.
    Add("IMG_0001.JPG", "jpeg");
    Add("IMG_0002.JPG", "second");
    tool->nameTemplate = u"Trip_###";
    tool->startNumber = 1;
    EXPECT_EQ(tool->RenameFiles(), CBatchRename::RENAME_OK);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Trip_001.CR2", "Trip_001.JPG", "Trip_002.JPG"}));
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "Trip_002.JPG"), "second");
    // Counts files and not numbers: three files, two numbers.
    EXPECT_EQ(changed.GetCount(), 3);
}

TEST_F(BatchRenameTest, TwoFilesSwapTheirNames)
{
    // This file is to become a.jpg while that name is still held by the other one, so no order of
    // direct renames works; both have to go through temporary names first.
    Add("b.jpg", "B");
    Add("a.jpg", "A");
    ByLetters();
    EXPECT_EQ(tool->RenameFiles(), CBatchRename::RENAME_OK);
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "a.jpg"), "B");
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "b.jpg"), "A");
    EXPECT_TRUE(Leftovers(Folder()).empty());
}

TEST_F(BatchRenameTest, AnInjectedFailureRestoresEveryFile)
{
    AddThreeByLetters();
    int calls = 0;
    tool->SetRenameFunction([&calls](const std::string& from, const std::string& to) {
        // Three moves to temporary names, one final name, then the second final name fails.
        if (++calls == 5)
            return -1;
        return ::rename(from.c_str(), to.c_str());
    });
    EXPECT_EQ(tool->RenameFiles(), CBatchRename::RENAME_FAILED);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "b.jpg", "d.jpg"}));
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "a.jpg"), "A");
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "b.jpg"), "B");
    // No file has a new name in the end, so the table of changed entries has to stay empty.
    EXPECT_EQ(changed.GetCount(), 0);
    EXPECT_EQ(tool->GetErrorList().size(), 1u);
}

TEST_F(BatchRenameTest, AFileThatCannotTakeItsNameBackIsKeptAndGetsALine)
{
    AddThreeByLetters();
    int calls = 0;
    tool->SetRenameFunction([&calls](const std::string& from, const std::string& to) {
        // The run fails at its fifth move, and d.jpg's name cannot be had back afterwards.
        ++calls;
        // Refuses one target after the failure and lets the others through, so a.jpg and b.jpg get
        // their names back while d.jpg stays under another name.
        if (calls == 5 || (calls > 5 && std::filesystem::path(to).filename() == "d.jpg"))
            return -1;
        return ::rename(from.c_str(), to.c_str());
    });
    EXPECT_EQ(tool->RenameFiles(), CBatchRename::RENAME_FAILED);
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "a.jpg"), "A");
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "b.jpg"), "B");
    const std::vector<std::string> names = Names();
    // Stops the test here if a file is missing, because names[2] is read below. The list is sorted
    // and the two restored names come first, so index 2 is the file that kept its other name.
    ASSERT_EQ(names.size(), 3u) << "no file lost";
    EXPECT_NE(names[2], "d.jpg");
    EXPECT_EQ(orquil::test::ReadFile(Folder() / names[2]), "D");
    ASSERT_FALSE(tool->GetErrorList().empty());
    // The line about the file that could not be put back comes last, after whatever the failed run
    // itself reported.
    EXPECT_EQ(tool->GetErrorList().back(), u"d.jpg : " + orquil::lang::LoadString(4020));
}

TEST_F(BatchRenameTest, CompanionFilesTakeNamesAfterTheirFile)
{
    // The folder name is UTF-16 and is converted for the narrow paths built here.
    const std::string originals = orquil::text::Utf16ToUtf8(GetOriginalsFolderName());
    Add("a.jpg", "A");
    // A sidecar adds .xmp to the full file name, the kept original has the same name in the
    // originals folder, and that one may have a sidecar too. The .thm file is matched by base name
    // instead.
    Put("a.jpg.xmp", "sidecar A");
    Put(originals + "/a.jpg", "original A");
    Put(originals + "/a.jpg.xmp", "original sidecar A");
    Add("clip.mov", "movie");
    Put("clip.thm", "thumbnail");
    Put("other.txt", "unrelated");
    tool->nameTemplate = u"Trip_###";
    tool->startNumber = 1;
    EXPECT_EQ(tool->RenameFiles(), CBatchRename::RENAME_OK);
    std::vector<std::string> expected{originals + "/Trip_001.jpg", originals + "/Trip_001.jpg.xmp", "Trip_001.jpg",
                                      "Trip_001.jpg.xmp", "Trip_002.mov", "Trip_002.thm", "other.txt"};
    // Where the originals folder sorts depends on its name, so the expected list is sorted the
    // same way as the real one.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(AllNames(), expected);
    EXPECT_EQ(orquil::test::ReadFile(Folder() / originals / "Trip_001.jpg.xmp"), "original sidecar A");
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "Trip_002.thm"), "thumbnail");
    EXPECT_EQ(changed.GetCount(), 2) << "companions are not entries of the selection";
}

TEST_F(BatchRenameTest, SwappedFilesTakeTheirSidecarsAlongAndASelectedSidecarIsNoCompanion)
{
    Add("b.jpg", "B");
    Put("b.jpg.xmp", "sidecar B");
    Add("a.jpg", "A");
    Put("a.jpg.xmp", "sidecar A");
    ByLetters();
    EXPECT_EQ(tool->RenameFiles(), CBatchRename::RENAME_OK);
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "a.jpg"), "B");
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "a.jpg.xmp"), "sidecar B");
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "b.jpg.xmp"), "sidecar A");
    EXPECT_TRUE(Leftovers(Folder()).empty());

    // Selected itself, a sidecar is renamed by the template and not after the picture.
    CDirRefTable both;
    // The renamed files need new entries, since those in the fixture's table were made for the old
    // paths.
    both.Add(Entry(Folder() / "a.jpg"));
    both.Add(Entry(Folder() / "a.jpg.xmp"));
    CBatchRename again(&host, &changed, &added, &removed, u"help.chm");
    again.SetEntries(&both);
    again.nameTemplate = u"x_#";
    again.startNumber = 1;
    EXPECT_EQ(again.RenameFiles(), CBatchRename::RENAME_OK);
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "x_1.jpg"), "B");
    // The base name of a.jpg.xmp is a.jpg and not a, so it forms a group of its own and gets
    // number 2. The extension it keeps is the part after the last dot.
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "x_2.xmp"), "sidecar B");
}

TEST_F(BatchRenameTest, ACompanionThatCannotFollowPutsEveryFileBack)
{
    Add("b.jpg", "B");
    Put("b.jpg.xmp", "sidecar B");
    Add("a.jpg", "A");
    Put("a.jpg.xmp", "sidecar A");
    ByLetters();
    const std::vector<std::string> before = AllNames();
    bool failed = false;
    // Fails by target path and once only. That path is also the old name of the other sidecar, so
    // without the flag putting that sidecar back would fail as well.
    tool->SetRenameFunction([this, &failed](const std::string& from, const std::string& to) {
        // The first sidecar's move to its new name fails; every other move, putting back too,
        // goes through.
        if (!failed && to == (Folder() / "a.jpg.xmp").string()) {
            failed = true;
            return -1;
        }
        return ::rename(from.c_str(), to.c_str());
    });
    EXPECT_EQ(tool->RenameFiles(), CBatchRename::RENAME_FAILED);
    // Compares the full list of names from before the run, so a companion left under a temporary
    // name would show up too.
    EXPECT_EQ(AllNames(), before);
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "b.jpg"), "B");
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "a.jpg.xmp"), "sidecar A");
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "b.jpg.xmp"), "sidecar B");
    EXPECT_EQ(changed.GetCount(), 0);
    EXPECT_TRUE(Leftovers(Folder()).empty());
}

TEST_F(BatchRenameTest, DuplicatesAndTakenNamesGetNumbers)
{
    Add("one.jpg", "1");
    Add("two.jpg", "2");
    Add("three.jpg", "3");
    // On disk but not selected, so the run may neither overwrite it nor count it as one of its own
    // files.
    std::ofstream(Folder() / "x_3.jpg") << "outside";
    // Without a # the three files would share one name, so numbers are added: x_1 and x_2 are
    // free, x_3 is taken by the outside file, and the third becomes x_3_1.
    tool->nameTemplate = u"x";
    EXPECT_EQ(tool->RenameFiles(), CBatchRename::RENAME_OK);
    const auto names = Names();
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "x_3.jpg"), "outside");
    EXPECT_TRUE(std::filesystem::exists(Folder() / "x_1.jpg"));
    EXPECT_TRUE(std::filesystem::exists(Folder() / "x_2.jpg"));
    EXPECT_TRUE(std::filesystem::exists(Folder() / "x_3_1.jpg"));
    EXPECT_EQ(host.asked, 1) << "one conflict question per run";
}

TEST_F(BatchRenameTest, BadNamesStopBeforeAnythingMoves)
{
    Add("keep.jpg", "k");
    // Each says why the run went back to the settings.
    const struct {
        std::u16string pattern;
        int code;
        unsigned message;
    } cases[] = {{u"a:b", CBatchRename::RENAME_INVALID_NAME, 4054},
                 {u".jpg", CBatchRename::RENAME_INVALID_NAME, 4825},
                 {std::u16string(300, u'x'), CBatchRename::RENAME_PATH_TOO_LONG, 4052}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Cleared for each case, so that the comparison below shows exactly one message per run.
        host.told.clear();
        tool->nameTemplate = c.pattern;
        EXPECT_EQ(tool->RenameFiles(), c.code);
        EXPECT_EQ(host.told, std::vector<unsigned>{c.message});
    }
    // This template brings an extension that differs from the file's own, which the tool asks
    // about. Declining ends the run with its own code and moves nothing.
    tool->nameTemplate = u"keep.txt";
    host.accept = false;
    EXPECT_EQ(tool->RenameFiles(), CBatchRename::RENAME_EXTENSION_DECLINED);
    EXPECT_EQ(Names(), (std::vector<std::string>{"keep.jpg"}));
}

class BatchRenameMetadataTest : public batchtest::BatchFileTest {};

TEST_F(BatchRenameMetadataTest, TheTemplatesFieldsTakeTheFilesValues)
{
    // The catalogue outlives the entries over it.
    orquil::test::TestCatalogVolume volume(Folder());
    CDataManager& data = volume.Manager();
    const auto pictures = Pictures();
    const DirEntryRefCountPtr folder = CataloguePictures(data);
    ASSERT_FALSE(folder.IsNull());
    const auto path = pictures / "f.jpg";
    ASSERT_TRUE(WriteImage(path, batchtest::kJpg, 16, 8));
    const DirEntryRefCountPtr entry = data.GetDirEntryFromPath(path.u16string(), folder);
    ASSERT_FALSE(entry.IsNull());
    entry->GetAssetID(2);
    CMetadataHandler& handler = *data.GetMetadataHandler();
    // The slash in the value cannot be part of a file name; it comes out as a hyphen in the names
    // checked below.
    ASSERT_TRUE(entry->SetMetadata(19, MetadataValue(handler.GetField(19), std::u16string_view(u"Harbour/Quay")), 0, true));
    CDirRefTable entries, changed, added, removed;
    entries.Add(entry);
    RenameHost host;
    CBatchRename tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    // The token is built by the handler's own formatter, so the test does not depend on how tokens
    // are spelled.
    tool.nameTemplate = FormatMetadataToken(handler, handler.GetTagSlot(19).group, 19) + u"_#";
    tool.startNumber = 1;
    tool.PrepareGroups();
    // Without the handler the token stays, and its brackets make no file name.
    EXPECT_EQ(tool.RenameFiles(), CBatchRename::RENAME_INVALID_NAME);
    // The same tool goes on after the refused run. Once it has the handler, the token is replaced
    // in the preview and in the rename alike.
    tool.SetMetadata(&handler, MetadataDateFormats());
    EXPECT_EQ(tool.PreviewName(0), u"Harbour-Quay_1.jpg");
    EXPECT_EQ(tool.RenameFiles(), CBatchRename::RENAME_OK);
    EXPECT_TRUE(std::filesystem::exists(pictures / "Harbour-Quay_1.jpg"));
}

} // namespace
