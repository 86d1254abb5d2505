/*
 * Tests folder creation and deletion, unique names, temporary files, and file times and sizes on a
 * real temporary folder. The functions answer 1 or 0, and several tests also read the last error
 * or the message shown to the user. Messages go to a scripted prompt service that records them, so
 * no window opens. Symbolic links, names that are not UTF-8 and files over 4 GiB are included
 * because they are easily broken by a change that works on ordinary files.
 */
#include "core/FileSystem.h"

#include "core/MessageBoxes.h"
#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/base/WinError.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using orquil::test::WriteFile;

namespace {

// Suits paths that are valid UTF-8; the tests with other bytes use the lossless conversion or the
// 8-bit functions instead.
std::u16string U(const fs::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

TEST(FileSystem, BuildFolderPathCreatesWhatIsMissing)
{
    orquil::test::ScopedTempDir dir;
    fs::create_directory(dir.path() / "a");
    ::chmod((dir.path() / "a").c_str(), 0755);
    EXPECT_EQ(BuildFolderPath(U(dir.path() / "a" / "b" / "c")), 1);
    EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b" / "c"));
    // The folder now exists and the path ends in a slash; both still count as success. So does the
    // empty path below, which asks for nothing.
    EXPECT_EQ(BuildFolderPath(U(dir.path() / "a" / "b" / "c") + u"/"), 1);
    EXPECT_EQ(BuildFolderPath(u""), 1);
    EXPECT_EQ(BuildFolderPathA((dir.path() / "x" / "y").string()), 1);
    EXPECT_TRUE(fs::is_directory(dir.path() / "x" / "y"));

    WriteFile(dir.path() / "file", "");
    // The error tells where the obstacle is: a file in the last place gives ERROR_ALREADY_EXISTS,
    // a file in the middle of the path ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(BuildFolderPath(U(dir.path() / "file")), 0) << "a file is not a folder";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(BuildFolderPath(U(dir.path() / "file" / "sub")), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    EXPECT_EQ(CreateDirectoryTree(U(dir.path() / "t" / "u")), 1);
    // Unlike BuildFolderPath, this function returns 0 when the last folder was already there, so a
    // 0 here need not mean that the folder is missing.
    EXPECT_EQ(CreateDirectoryTree(U(dir.path() / "t" / "u")), 0) << "the last folder existed";
}

TEST(FileSystem, CreateFolderPathReportsThroughThePromptService)
{
    orquil::window::CScriptedPromptService prompts;
    // The scope is declared after the service it points to and so ends before it.
    orquil::window::CScopedPromptService scope(&prompts);
    orquil::test::ScopedTempDir dir;
    WriteFile(dir.path() / "file", "");
    // The flag keeps the call silent: it fails the same way but asks nothing. With false, the same
    // failure adds one message.
    EXPECT_EQ(CreateFolderPath(U(dir.path() / "file" / "sub"), true), 0);
    EXPECT_TRUE(prompts.Questions().empty());
    EXPECT_EQ(CreateFolderPath(U(dir.path() / "file" / "sub"), false), 0);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].caption, u"New Folder Failed");
    EXPECT_EQ(prompts.Questions()[0].text, SystemErrorText(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(prompts.Questions()[0].type, MB_ICONINFORMATION);

    // With a bundle loaded the caption comes from its resources, and its different wording proves
    // that the built-in one was not used. The bundle is unloaded before the 8-bit checks, which
    // expect the built-in caption again.
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_TEST_BUNDLE));
    EXPECT_EQ(CreateFolderPathWithErrorBox(U(dir.path() / "file" / "sub"), orquil::lang::GetResourceHandle(), nullptr),
              0);
    ASSERT_EQ(prompts.Questions().size(), 2u);
    EXPECT_EQ(prompts.Questions()[1].caption, u"New Folder Failed Test");
    orquil::lang::UnloadBundle();

    // The 8-bit form takes the path's bytes as they are, names that are not UTF-8 too.
    const fs::path latin = dir.path() / "caf\xE9" / "sub";
    // The byte E9 followed by a slash is not valid UTF-8, so a detour through a strict conversion
    // would create a folder with another name.
    EXPECT_EQ(CreateFolderPathA(latin.string(), true), 1);
    EXPECT_TRUE(fs::is_directory(latin));
    EXPECT_EQ(CreateFolderPathA((dir.path() / "file" / "sub").string(), true), 0);
    EXPECT_EQ(prompts.Questions().size(), 2u);
    EXPECT_EQ(CreateFolderPathA((dir.path() / "file" / "sub").string(), false), 0);
    ASSERT_EQ(prompts.Questions().size(), 3u);
    EXPECT_EQ(prompts.Questions()[2].caption, u"New Folder Failed");
}

TEST(FileSystem, DeleteFolderTreeNeverFollowsLinks)
{
    orquil::test::ScopedTempDir dir;
    // The link target lies beside the tree, not in it, so deleting the tree has no reason to touch
    // it.
    const fs::path outside = dir.path() / "outside";
    fs::create_directories(outside);
    WriteFile(outside / "keep.jpg", "precious");
    const fs::path tree = dir.path() / "tree";
    fs::create_directories(tree / "sub" / "deeper");
    WriteFile(tree / "a.jpg", "");
    // Hidden files must go as well, or the folder around them could not be removed; the read-only
    // file likewise.
    WriteFile(tree / "sub" / "deeper" / ".hidden", "");
    ::chmod((tree / "a.jpg").c_str(), 0444);
    fs::create_directory_symlink(outside, tree / "sub" / "link-to-outside");
    fs::create_symlink(outside / "keep.jpg", tree / "file-link");

    EXPECT_EQ(DeleteFolderTree(U(tree)), 1);
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_EQ(orquil::test::ReadFile(outside / "keep.jpg"), "precious");

    // When the path given is itself a link, the link goes and the folder it points to keeps its
    // content.
    fs::create_directory_symlink(outside, dir.path() / "given-link");
    EXPECT_EQ(DeleteFolderTree(U(dir.path() / "given-link")), 1);
    EXPECT_FALSE(fs::is_symlink(dir.path() / "given-link"));
    EXPECT_TRUE(fs::exists(outside / "keep.jpg"));

    // A folder that is not there counts as deleted.
    EXPECT_EQ(DeleteFolderTree(U(dir.path() / "missing")), 1);
}

TEST(FileSystem, MakeUniqueFileName)
{
    orquil::test::ScopedTempDir dir;
    fs::create_directories(dir.path() / "x.y");
    // These names are the ones already taken; the table below relies on exactly this set.
    for (const char* name : {"photo.jpg", "photo_2.jpg", "shot_7.jpg", "123.jpg", "x.y/file", "a-1.png", ".hidden",
                             "image.jpg.xmp", "big_99999999999.jpg"})
        WriteFile(dir.path() / name, "");
    struct Case {
        const char* path;
        char16_t separator;
        bool prefix;
        const char* expected;
    };
    // A free name comes back unchanged, a taken one gets the next free number from 2 up. A
    // separator of 0 means "_", and a number already behind the separator is raised: shot_7
    // becomes shot_8. A dot in a folder name or at the start of a file name begins no extension.
    // With the prefix flag, image.jpg.xmp makes image.jpg count as taken. The number 99999999999
    // does not fit in 32 bits and is kept as part of the name.
    const Case cases[] = {
        {"free.jpg", 0, false, "free.jpg"},
        {"photo.jpg", 0, false, "photo_3.jpg"},
        {"shot_7.jpg", 0, false, "shot_8.jpg"},
        {"123.jpg", 0, false, "123_2.jpg"},
        {"x.y/file", 0, false, "x.y/file_2"},
        {"a-1.png", u'-', false, "a-2.png"},
        {"a-1.png", 0, false, "a-1_2.png"},
        {".hidden", 0, false, ".hidden_2"},
        {"image.jpg", 0, true, "image_2.jpg"},
        {"image.jpg", 0, false, "image.jpg"},
        {"big_99999999999.jpg", 0, false, "big_99999999999_2.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeUniqueFileName(U(dir.path() / c.path), c.separator, c.prefix), U(dir.path() / c.expected))
            << c.path;
}

TEST(FileSystem, ProbesTempFilesTimesAndSizes)
{
    orquil::test::ScopedTempDir dir;
    EXPECT_EQ(IsFolderWritable(U(dir.path())), 1);
    EXPECT_EQ(IsFolderWritable(U(dir.path() / "missing")), 0);
    // Testing for write access must not leave a trial file behind.
    EXPECT_TRUE(fs::is_empty(dir.path()));

    std::u16string temp = u"old";
    // The earlier content of the string is replaced by the new path. The file is really created,
    // in the system's temporary folder and not in dir, so the test removes it itself.
    ASSERT_EQ(GetTempFileInTempFolder(temp, u"zelzel"), 1);
    const fs::path made(orquil::text::Utf16ToUtf8(temp));
    EXPECT_TRUE(fs::exists(made));
    EXPECT_TRUE(made.filename().string().starts_with("zel"));
    fs::remove(made);

    const fs::path big = dir.path() / "big.bin";
    WriteFile(big, "");
    // Five GiB need more than 32 bits, and growing the file this way usually takes no real disk
    // space.
    fs::resize_file(big, 5ull << 30);
    FILETIME time;
    std::uint64_t size = 0;
    ASSERT_EQ(GetFileTimeAndSize(U(big), &time, &size), 1);
    EXPECT_EQ(size, 5ull << 30);
    struct stat st;
    ::stat(big.c_str(), &st);
    // The comparison is in whole seconds, since FILETIME is finer than time_t.
    EXPECT_EQ(orquil::time::FileTimeToTimeT(time), st.st_mtim.tv_sec);
    // Either output may be null when the caller does not need it.
    EXPECT_EQ(GetFileTimeAndSize(U(big), nullptr, nullptr), 1);
    EXPECT_EQ(GetFileTimeAndSize(U(dir.path() / "missing"), &time, &size), 0);

    // A folder whose name is not UTF-8 gives back the path of the folder made in it.
    const fs::path latin = dir.path() / "caf\xE9";
    fs::create_directory(latin);
    std::u16string inLatin;
    // The lossless conversion carries the byte E9 through UTF-16, and converting back must restore
    // it; otherwise the returned path would name a folder that does not exist.
    ASSERT_EQ(GetTempFolderInFolder(inLatin, orquil::text::Utf8ToUtf16Lossless(latin.string()), u"t"), 1);
    EXPECT_TRUE(fs::is_directory(orquil::text::Utf16ToUtf8(inLatin)));
    EXPECT_EQ(fs::path(orquil::text::Utf16ToUtf8(inLatin)).parent_path(), latin);
}

TEST(FileSystem, CommonDataFolderAndResources)
{
    std::u16string folder;
    // The call creates the nested folders as well as naming them, as the directory check shows.
    ASSERT_EQ(GetCommonAppDataFolder(nullptr, u"ZEL Systems", u"color", folder, true), 1);
    EXPECT_TRUE(folder.ends_with(u"/ZEL Systems/color"));
    EXPECT_TRUE(fs::is_directory(orquil::text::Utf16ToUtf8(folder)));

    orquil::test::ScopedTempDir dir;
    // Without a resource to write the call returns 0, and it must not have created the target by
    // then.
    EXPECT_EQ(WriteResourceToFile(nullptr, 8204, U(dir.path() / "out.bin")), 0);
    EXPECT_FALSE(fs::exists(dir.path() / "out.bin")) << "nothing is left behind";
}

} // namespace
