// Descriptions from descript.ion files as captions: a tree, one folder, links, OEM files and
// damaged lines.

#include "AcquireTestSupport.h"

#include "import/acquire/CImportDescriptionDlg.h"
#include "import/acquire/DescriptionImport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <map>

namespace orquil::acquire {
namespace {

namespace fs = std::filesystem;
using acquire_test::Scratch;
using acquire_test::WriteFile;

// Records captions and progress in memory instead of writing to pictures, so a whole import can be
// compared with a map.
class DescriptionImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services.setCaption = [this](const std::u16string& path, const std::u16string& caption) {
            // Keys are relative to the tree and use forward slashes, so expectations do not depend
            // on where the scratch folder lies. fs::relative resolves symbolic links first, so a
            // link is recorded under its target.
            const std::string relative = fs::relative(fs::path(path), tree.Path()).generic_string();
            captions[relative] = QString::fromStdU16String(caption).toStdString();
            return true;
        };
        services.progress = [this](std::size_t done, std::size_t count) { progress.emplace_back(done, count); };
    }

    Scratch tree{"descriptions"};
    DescriptionImportServices services;
    std::map<std::string, std::string> captions;
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    // Passed by reference to each import, which can so be stopped from outside; once a test sets
    // it, it stays set for the calls that follow.
    std::atomic<bool> cancel{false};
};

TEST_F(DescriptionImportTest, CopiedFoldersTakeTheDescriptionsOfTheirSourceFolders)
{
    // A disc's folders: the top has DESCRIPT.ION as discs write it, one folder only another .ion
    // file, one none. The captions go to the copies.
    WriteFile(tree.Path() / "disc" / "top.jpg", "t");
    WriteFile(tree.Path() / "disc" / "DESCRIPT.ION", "top.jpg On top\n");
    WriteFile(tree.Path() / "disc" / "DCIM" / "a.jpg", "a");
    WriteFile(tree.Path() / "disc" / "DCIM" / "b.jpg", "b");
    WriteFile(tree.Path() / "disc" / "DCIM" / "z.ion", "a.jpg Later\n");
    // Both .ion files describe a.jpg. The one first by name is used, m.ion, although z.ion was
    // written earlier.
    WriteFile(tree.Path() / "disc" / "DCIM" / "m.ion", "a.jpg First\nb.jpg Second\n");
    WriteFile(tree.Path() / "disc" / "Plain" / "c.jpg", "c");
    std::size_t set = 0;
    // Two of the four folders have a description file, hence the result 2, and together they give
    // three captions, hence set is 3. The copy folder does not exist on disk; its paths come from
    // putting the listed folders under the other root.
    EXPECT_EQ(ImportDescriptionFolderList({u"/", u"/DCIM", u"/Plain", u"/Gone"}, (tree.Path() / "copy").u16string(),
                                          (tree.Path() / "disc").u16string(), services, cancel, &set),
              2u);
    EXPECT_EQ(set, 3u);
    EXPECT_EQ(captions, (std::map<std::string, std::string>{
                            {"copy/top.jpg", "On top"}, {"copy/DCIM/a.jpg", "First"}, {"copy/DCIM/b.jpg", "Second"}}));
    // Folders without descriptions, and even the missing one, count as done, so the progress still
    // reaches its total.
    EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    // Cancelled before it begins: nothing.
    captions.clear();
    cancel = true;
    EXPECT_EQ(ImportDescriptionFolderList({u"/"}, (tree.Path() / "copy").u16string(),
                                          (tree.Path() / "disc").u16string(), services, cancel),
              0u);
    EXPECT_TRUE(captions.empty());
}

TEST_F(DescriptionImportTest, ATreeTakesTheChosenNameInEveryFolder)
{
    WriteFile(tree.Path() / "a.jpg", "a");
    // The quotes allow a name with a space. The line for missing.jpg gives no caption because
    // there is no such file, and the accented letter is valid UTF-8 and is kept.
    WriteFile(tree.Path() / "descript.ion", "a.jpg Caf\xC3\xA9 at noon\r\n\"two words.jpg\" Quoted\r\nmissing.jpg No file\r\n");
    WriteFile(tree.Path() / "two words.jpg", "b");
    // CP850: 0x81 is u with diaeresis.
    WriteFile(tree.Path() / "sub" / "b.jpg", "b");
    // The name matches without regard to case, and the caption goes to the name on disk, b.jpg. A
    // lone 0x81 is not valid UTF-8, so the text is read as CP850.
    WriteFile(tree.Path() / "sub" / "descript.ion", "B.JPG K\x81hl\n");
    WriteFile(tree.Path() / "sub" / "deeper" / "c.jpg", "c");
    const fs::path before = fs::current_path();
    std::size_t set = 0;
    EXPECT_EQ(ImportDescriptionTree((tree.Path() / "descript.ion").u16string(), services, cancel, &set), 3u);
    EXPECT_EQ(set, 3u);
    EXPECT_EQ(captions, (std::map<std::string, std::string>{
                            {"a.jpg", "Caf\xC3\xA9 at noon"}, {"two words.jpg", "Quoted"}, {"sub/b.jpg", "K\xC3\xBChl"}}));
    // The folder deeper has no description file but is counted as one of the three.
    EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(fs::current_path(), before) << "no walk changes the current folder";

    // One folder only: the chosen file's, whatever its name.
    captions.clear();
    WriteFile(tree.Path() / "sub" / "notes.ion", "b.jpg From the notes\n");
    // The folder also has a descript.ion, but the chosen file is the one read.
    EXPECT_EQ(ImportDescriptionFolder((tree.Path() / "sub" / "notes.ion").u16string(), services, cancel), 1u);
    EXPECT_EQ(captions, (std::map<std::string, std::string>{{"sub/b.jpg", "From the notes"}}));

    cancel = true;
    captions.clear();
    ImportDescriptionTree((tree.Path() / "descript.ion").u16string(), services, cancel);
    EXPECT_TRUE(captions.empty());
}

TEST_F(DescriptionImportTest, ALinkGivesItsCaptionToItsTargetAndABrokenOneIsSkipped)
{
    WriteFile(tree.Path() / "pictures" / "real.jpg", "r");
    fs::create_directories(tree.Path() / "album");
    fs::create_symlink(tree.Path() / "pictures" / "real.jpg", tree.Path() / "album" / "link.jpg");
    // The target was not created, so this link leads nowhere and its line must not count. On
    // Windows, creating links can need a special privilege, and create_symlink throws if it is
    // refused.
    fs::create_symlink(tree.Path() / "pictures" / "gone.jpg", tree.Path() / "album" / "broken.jpg");
    WriteFile(tree.Path() / "album" / "descript.ion", "link.jpg Through the link\nbroken.jpg Nothing there\n");
    EXPECT_EQ(ImportDescriptionFolder((tree.Path() / "album" / "descript.ion").u16string(), services, cancel), 1u);
    EXPECT_EQ(captions, (std::map<std::string, std::string>{{"pictures/real.jpg", "Through the link"}}));
}

TEST_F(DescriptionImportTest, DamagedLinesGiveCutCleanCaptionsOrNone)
{
    struct Case {
        std::string stored;
        std::string caption;
    };
    // The literals are split after \xC2 because the e of extended would otherwise be read as a
    // further hex digit. The third case has length 11: eight characters with the tab, two control
    // characters and the closing NUL, of which only the eight remain. A lone 0xC3 is incomplete
    // UTF-8 and falls back to CP850.
    for (const Case& c : {
             Case{"Plain", "Plain"},
             Case{"Main part\x04" "\xC2" "extended", "Main part"},
             Case{std::string("Tab\there\x01\x02", 11), "Tab\there"},
             Case{"\xFF\xFE\x81", "\xE2\x96\xA0\xC3\xBC"}, // CP850; its no-break space is trimmed
             Case{"   ", ""},
             Case{"\xC3", "\xE2\x94\x9C"},
         })
        EXPECT_EQ(QString::fromStdU16String(CaptionFromDescription(c.stored)).toStdString(), c.caption)
            << c.stored;
    // Captions are cut to 2000 characters.
    EXPECT_EQ(CaptionFromDescription(std::string(100000, 'x')).size(), 2000u);

    // A file with a NUL in a line and a huge line still gives the other lines.
    WriteFile(tree.Path() / "a.jpg", "a");
    WriteFile(tree.Path() / "b.jpg", "b");
    // The length 19 is given because a plain literal would end at the NUL: 12 characters, the NUL,
    // five more and the line break.
    WriteFile(tree.Path() / "descript.ion",
              std::string("a.jpg Before\0after\n", 19) + "b.jpg " + std::string(300000, 'y') + "\n");
    ImportDescriptionFolder((tree.Path() / "descript.ion").u16string(), services, cancel);
    ASSERT_EQ(captions.count("b.jpg"), 1u);
    EXPECT_EQ(captions["b.jpg"].size(), 2000u);
    // Whether the damaged line gives a caption is left open; if it does, no NUL may be in it.
    EXPECT_FALSE(captions.count("a.jpg") && captions["a.jpg"].find('\0') != std::string::npos);

    // A description file that is not there, or a folder, sets nothing.
    EXPECT_EQ(ImportDescriptionFolder((tree.Path() / "none.ion").u16string(), services, cancel), 0u);
}

TEST_F(DescriptionImportTest, TheWindowCountsTheFoldersAndItsButtonStopsTheWalk)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    WriteFile(tree.Path() / "a.jpg", "a");
    WriteFile(tree.Path() / "descript.ion", "a.jpg Top\n");
    WriteFile(tree.Path() / "one" / "b.jpg", "b");
    WriteFile(tree.Path() / "one" / "descript.ion", "b.jpg One\n");
    WriteFile(tree.Path() / "two" / "c.jpg", "c");
    WriteFile(tree.Path() / "two" / "descript.ion", "c.jpg Two\n");
    {
        CImportDescriptionDlg dialog(nullptr);
        // Returns when the walk is over, so the bar and the captions can be checked directly.
        dialog.ImportTree((tree.Path() / "descript.ion").u16string(), services, true);
        EXPECT_EQ(dialog.Progress()->maximum(), 3);
        EXPECT_EQ(dialog.Progress()->value(), 3);
        EXPECT_TRUE(dialog.Status()->text().contains(QStringLiteral("3")));
        EXPECT_EQ(dialog.Button()->text().toStdU16String(), orquil::lang::LoadString(17207));
        EXPECT_EQ(captions.size(), 3u);
    }
    // The button pressed after the first folder: the rest is not walked.
    captions.clear();
    CImportDescriptionDlg dialog(nullptr);
    // The dialog still calls the caller's own progress function, which is used here to press the
    // button in the middle of the walk.
    services.progress = [&](std::size_t done, std::size_t) {
        if (done == 1)
            dialog.Button()->click();
    };
    dialog.ImportTree((tree.Path() / "descript.ion").u16string(), services, true);
    // The folder one is finished first, before the top folder, so the captions for a.jpg and c.jpg
    // are missing.
    EXPECT_EQ(captions, (std::map<std::string, std::string>{{"one/b.jpg", "One"}}));
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
} // namespace orquil::acquire
