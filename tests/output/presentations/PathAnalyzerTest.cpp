/*
 * Checks an output path before a document is written to it: the folder must exist, must let a file
 * be created and must have room. The constructor does the first two checks and throws an exception
 * with a code, while HasFreeSpace throws for the third when it is called. The tests turn these
 * exceptions into plain numbers and compare them with the expected codes, and the last test checks
 * that each code leads to its message.
 */
#include "output/presentations/CPathAnalyzer.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace path_analyzer_test {

using namespace orquil::creators;
using orquil::test::ScopedTempDir;
namespace fs = std::filesystem;

class PathAnalyzer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE)); }

    // Builds a path inside the temporary folder without creating anything there.
    std::u16string In(const char* name) const { return (m_dir.path() / name).u16string(); }
    /// The code a path check throws; 0 when it throws nothing.
    static int CodeOf(const std::function<void()>& check)
    {
        // Only the analyzer's own exception is turned into a code; any other leaves the function
        // and fails the test. Since 0 stands for success, no real code may be 0.
        try {
            check();
        } catch (const CPathAnalyzerException& error) {
            return error.GetCode();
        }
        return 0;
    }

    ScopedTempDir m_dir;
};

TEST_F(PathAnalyzer, TheFolderMustExist)
{
    struct Case {
        const char* what;
        std::u16string path;
        int code;
    };
    fs::create_directory(m_dir.path() / "sub");
    // A plain file named like a folder: its path exists, so the check has to ask for a folder and
    // not just for existence.
    orquil::test::WriteFile(m_dir.path() / "file", "x");
    const Case cases[] = {
        {"an existing folder", In("out.pdf"), 0},
        {"a sub-folder", In("sub/out.pdf"), 0},
        {"a missing folder", In("missing/out.pdf"), kPathNotFolder},
        {"a file in place of the folder", In("file/out.pdf"), kPathNotFolder},
        {"a bare file name", u"out.pdf", kPathNotFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Building the object is the whole check, so it is dropped at once.
        EXPECT_EQ(CodeOf([&] { CPathAnalyzer analyzer(c.path); }), c.code);
    }
    CPathAnalyzer analyzer(In("sub/out.pdf"));
    EXPECT_TRUE(analyzer.IsWritable());
    // The folder comes back with its trailing separator, ready for a file name to be appended.
    EXPECT_EQ(analyzer.GetFolder(), In("sub/"));
}

TEST_F(PathAnalyzer, TheCreationTestLeavesTheFolderAsItWas)
{
    // The test file is there before the analyzer runs, so it must be neither overwritten nor
    // deleted, and the count of 1 below shows that no other file was left beside it.
    orquil::test::WriteFile(m_dir.path() / "Test.tst", "the user's own");
    CPathAnalyzer analyzer(In("out.pdf"));
    EXPECT_TRUE(analyzer.IsWritable());
    EXPECT_EQ(orquil::test::ReadFile(m_dir.path() / "Test.tst"), "the user's own");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1);

    // With that name free, the second analyzer must not leave a file under it either.
    fs::remove(m_dir.path() / "Test.tst");
    CPathAnalyzer again(In("out.pdf"));
    EXPECT_FALSE(fs::exists(m_dir.path() / "Test.tst"));
}

TEST_F(PathAnalyzer, AReadOnlyFolderRefusesWithCodeTwo)
{
    // The locked folder gets mode 0555, so files in it can be listed but not created. The outer
    // folder is opened to 0755, so that the child can still reach it after giving up its rights.
    const fs::path locked = m_dir.path() / "locked";
    fs::create_directory(locked);
    ::chmod(m_dir.path().c_str(), 0755);
    ::chmod(locked.c_str(), 0555);
    const std::u16string target = (locked / "out.pdf").u16string();
    // Root may write whatever the mode says, so the check runs in a child that drops its
    // privileges. The parent keeps its own and can unlock the folder afterwards.
    const int status = orquil::test::RunInChild([&] {
        if (!orquil::test::DropPrivileges())
            return 77;
        return CodeOf([&] { CPathAnalyzer analyzer(target); });
    });
    ::chmod(locked.c_str(), 0755);
    if (status == 77)
        GTEST_SKIP() << "cannot give up root";
    EXPECT_EQ(status, kPathNotWritable);
    // The refused attempt must not leave a trial file.
    EXPECT_TRUE(fs::is_empty(locked));
}

TEST_F(PathAnalyzer, FreeSpaceIsCheckedAgainstEachFile)
{
    struct Case {
        const char* what;
        // An empty value means that the free space could not be found out.
        std::optional<std::uint64_t> free;
        std::uint64_t required;
        int code;
    };
    constexpr std::uint64_t kGiB = 1ull << 30;
    const Case cases[] = {
        {"5 GiB for 20 MB", 5 * kGiB, 20'000'000, 0},
        {"4 GiB and 100 bytes for 1000 bytes", 4 * kGiB + 100, 1000, 0},
        {"10 MB for 20 MB", 10'000'000, 20'000'000, kPathNoSpace},
        {"a disk that cannot tell", std::nullopt, 20'000'000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second argument replaces the disk query with a fixed answer, so no case depends on
        // the real disk.
        CPathAnalyzer analyzer(In("out.pdf"), [&](const std::string&) { return c.free; });
        EXPECT_EQ(CodeOf([&] { analyzer.HasFreeSpace(c.required); }), c.code);
    }
    // The real disk answers for a small file.
    CPathAnalyzer real(In("out.pdf"));
    EXPECT_TRUE(real.HasFreeSpace(1));
}

TEST_F(PathAnalyzer, EachCodeShowsItsMessage)
{
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    // 99 is none of the known codes and must get the general message.
    for (int code : {kPathNoSpace, kPathNotWritable, kPathNotFolder, 99})
        ShowPathError(code);
    const auto questions = prompts.Questions();
    ASSERT_EQ(questions.size(), 4u);
    EXPECT_EQ(questions[0].text, orquil::lang::LoadString(10395));
    EXPECT_EQ(questions[1].text, orquil::lang::LoadString(10396));
    EXPECT_EQ(questions[2].text, orquil::lang::LoadString(10390));
    EXPECT_EQ(questions[3].text, orquil::lang::LoadString(10389));
    for (const auto& question : questions) {
        // Two missing texts would compare equal above, so each one must also have content.
        EXPECT_FALSE(question.text.empty());
        EXPECT_EQ(question.type, MB_OK);
    }
    EXPECT_EQ(WithTrailingSeparator(u"/a/b"), u"/a/b/");
    // A separator that is already there is not doubled.
    EXPECT_EQ(WithTrailingSeparator(u"/a/b/"), u"/a/b/");
}

} // namespace path_analyzer_test
