// The batch rename tool: templates from names, grouped numbering, swaps through temporary names
// and putting every file back when a run fails.

#include "batch/tools/CBatchRename.h"
#include "tests/batch/BatchFileTestSupport.h"

#include <algorithm>
#include <fstream>

namespace {

class RenameHost : public IBatchToolHost {
public:
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override
    {
        return batchtest::BatchFileTest::EntryOf(path);
    }
    void RefreshEntry(const DirEntryRefCountPtr&, bool, bool) override {}
    int AskYesNoAll(const std::u16string&, const std::u16string&) override { return 2; }
    bool ShowMessage(unsigned, bool) override
    {
        ++asked;
        return accept;
    }
    int asked = 0;
    bool accept = true;
};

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
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(Folder()))
            names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    /// Letters from A in lower case: the selection's first file becomes a.jpg, the second b.jpg.
    void ByLetters()
    {
        tool->nameTemplate = u"#";
        tool->useLetters = 1;
        tool->startNumber = 0;
        tool->caseMode = 3;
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
    const Case cases[] = {{u"IMG_0123.JPG", u"IMG_####", 123}, {u"Beach.jpg", u"Beach###", 0}, {u"12.tif", u"##", 12}};
    for (const Case& c : cases) {
        std::int32_t number = -1;
        EXPECT_EQ(CBatchRename::TemplateFromFileName(c.name, &number), c.pattern);
        EXPECT_EQ(number, c.number);
    }
}

TEST_F(BatchRenameTest, FilesOfOneBaseNameShareANumber)
{
    Add("IMG_0001.CR2", "raw");
    Add("IMG_0001.JPG", "jpeg");
    Add("IMG_0002.JPG", "second");
    tool->nameTemplate = u"Trip_###";
    tool->startNumber = 1;
    EXPECT_EQ(tool->RenameFiles(), CBatchRename::RENAME_OK);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Trip_001.CR2", "Trip_001.JPG", "Trip_002.JPG"}));
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "Trip_002.JPG"), "second");
    EXPECT_EQ(changed.GetCount(), 3);
}

TEST_F(BatchRenameTest, TwoFilesSwapTheirNames)
{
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
    Add("b.jpg", "B");
    Add("a.jpg", "A");
    Add("d.jpg", "D");
    ByLetters();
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
    EXPECT_EQ(changed.GetCount(), 0);
    EXPECT_EQ(tool->GetErrorList().size(), 1u);
}

TEST_F(BatchRenameTest, DuplicatesAndTakenNamesGetNumbers)
{
    Add("one.jpg", "1");
    Add("two.jpg", "2");
    Add("three.jpg", "3");
    std::ofstream(Folder() / "x_3.jpg") << "outside";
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
    for (const char16_t* pattern : {u"a:b", u".jpg"}) {
        tool->nameTemplate = pattern;
        EXPECT_EQ(tool->RenameFiles(), CBatchRename::RENAME_INVALID_NAME);
    }
    tool->nameTemplate = u"keep.txt";
    host.accept = false;
    EXPECT_EQ(tool->RenameFiles(), CBatchRename::RENAME_EXTENSION_DECLINED);
    EXPECT_EQ(Names(), (std::vector<std::string>{"keep.jpg"}));
}

} // namespace
