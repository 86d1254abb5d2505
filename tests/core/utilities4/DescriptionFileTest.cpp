/*
 * Checks two ways of keeping picture descriptions in a descript.ion file: an object that loads all
 * entries, keeps them sorted and saves changes from its destructor, and functions that read or
 * write one picture's entry directly. Each test has its own temporary folder, which starts without
 * the file. The inner braces matter, because the bytes on disk are compared after the object is
 * gone.
 */
#include "core/DescriptionFile.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

using orquil::test::ReadFile;
using orquil::test::ScopedTempDir;
using orquil::test::WriteFile;

class DescriptIon : public ::testing::Test {
protected:
    std::filesystem::path File() const { return folder.path() / "descript.ion"; }
    std::u16string Path() const { return File().u16string(); }
    std::u16string Photo(const char* name) const { return (folder.path() / name).u16string(); }
    ScopedTempDir folder;
};

TEST_F(DescriptIon, LoadsSortedDescendingAndWritesBack)
{
    // Four of the seven lines become entries. An unquoted name ends at its first space, so the
    // fourth line is the name My with the text "Photo.jpg Holiday". A line without a space, an
    // empty description and an unclosed quote give no entry.
    WriteFile(File(), "b.jpg Two\na.jpg One\r\nC.jpg Three\nMy Photo.jpg Holiday\nlonely\nempty.jpg \n\"Open quote x\n");
    {
        DescriptionFile file(Path(), false, false, true);
        EXPECT_TRUE(file.IsLoaded());
        ASSERT_STREQ(file.GetDescription("my"), "Photo.jpg Holiday");
        EXPECT_EQ(file.GetDescription("empty.jpg"), nullptr);
        std::vector<std::string> names;
        for (const auto& pair : file.Pairs())
            names.push_back(pair.name);
        EXPECT_EQ(names, (std::vector<std::string>{"My", "C.jpg", "b.jpg", "a.jpg"}));
        // The result is the entry's index: in descending order, ignoring case, My is 0, C.jpg 1
        // and b.jpg 2. The entry also takes over the new spelling of the name.
        EXPECT_EQ(file.SetDescription("B.JPG", "Second"), 2);
        EXPECT_EQ(file.Pairs().size(), 4u);
        file.SetDescription("Sea View.jpg", "Waves");
    }
    EXPECT_EQ(ReadFile(File()), "\"Sea View.jpg\" Waves\r\nMy Photo.jpg Holiday\r\nC.jpg Three\r\nB.JPG Second\r\n"
                                "a.jpg One\r\n");
}

TEST_F(DescriptIon, UnchangedObjectsAndFailedLoadsNeverWrite)
{
    WriteFile(File(), "a.jpg One\n");
    {
        DescriptionFile file(Path(), false, false, true);
        file.RemoveDescription("absent.jpg");
        EXPECT_FALSE(file.IsDirty());
    }
    // The bare LF shows that nothing was saved, since a save ends lines with CR LF.
    EXPECT_EQ(ReadFile(File()), "a.jpg One\n");

    // A file that exists but cannot be read keeps its content whatever changes.
    if (::geteuid() != 0) {
        ::chmod(File().c_str(), 0200);
        {
            // Mode 0200 forbids reading but allows writing, so the object itself has to refuse the
            // save.
            DescriptionFile file(Path(), false, false, true);
            EXPECT_FALSE(file.IsLoaded());
            file.SetDescription("b.jpg", "New");
            EXPECT_FALSE(file.Write());
        }
        ::chmod(File().c_str(), 0600);
        EXPECT_EQ(ReadFile(File()), "a.jpg One\n");
    }

    // A missing file is created.
    std::filesystem::remove(File());
    {
        DescriptionFile file(Path(), false, false, true);
        EXPECT_FALSE(file.IsLoaded());
        file.SetDescription("c.jpg", "New");
    }
    EXPECT_EQ(ReadFile(File()), "c.jpg New\r\n");
}

TEST_F(DescriptIon, OemFormAndHiddenAttribute)
{
    {
        DescriptionFile file(Path(), true, true, false);
        file.SetDescription("a.jpg", "Caf\xC3\xA9");
    }
    EXPECT_EQ(ReadFile(File()), "a.jpg Caf\x82\r\n");
    EXPECT_EQ(ReadFolderDescription(Photo("a.jpg"), true), std::optional<std::string>("Caf\xC3\xA9"));
    char value[4];
    if (::getxattr(File().c_str(), "user.hidden", value, sizeof value) < 0 && errno == ENOTSUP)
        GTEST_SKIP() << "no user attributes on this file system";
    EXPECT_GT(::getxattr(File().c_str(), "user.hidden", value, sizeof value), 0);
    EXPECT_EQ(WriteFolderDescription(Photo("b.jpg"), "Two", false, false), 1);
    EXPECT_LT(::getxattr(File().c_str(), "user.hidden", value, sizeof value), 0);
}

TEST_F(DescriptIon, FolderFunctions)
{
    // The literal is split because \x04 would otherwise take the following e as a hex digit. The
    // byte 4 ends the description, so b.jpg reads as "Main".
    WriteFile(File(), "a.jpg \r\nb.jpg Main\x04" "extended\nMy Photo.jpg Holiday\nnot an entry\n");
    EXPECT_EQ(ReadFolderDescription(Photo("a.jpg"), false), std::optional<std::string>(""));
    EXPECT_EQ(ReadFolderDescription(Photo("B.jpg"), false), std::optional<std::string>("Main"));
    EXPECT_EQ(ReadFolderDescription(Photo("My"), false), std::optional<std::string>("Photo.jpg Holiday"));
    EXPECT_EQ(ReadFolderDescription(Photo("c.jpg"), false), std::nullopt);

    // Lines that are not entries, and other entries, stay as they stand.
    EXPECT_EQ(WriteFolderDescription(Photo("b.jpg"), "New", false, false), 1);
    EXPECT_EQ(ReadFile(File()), "a.jpg \r\nb.jpg New\r\nMy Photo.jpg Holiday\r\nnot an entry\r\n");
    EXPECT_EQ(WriteFolderDescription(Photo("x y.jpg"), "Added", false, false), 1);
    EXPECT_EQ(ReadFile(File()), "a.jpg \r\nb.jpg New\r\nMy Photo.jpg Holiday\r\nnot an entry\r\n\"x y.jpg\" Added\r\n");

    WriteFile(File(), "only.jpg One\n");
    // An empty description removes the entry, and removing the last one deletes the file.
    EXPECT_EQ(WriteFolderDescription(Photo("only.jpg"), "", false, false), 1);
    EXPECT_FALSE(std::filesystem::exists(File()));
}

} // namespace
