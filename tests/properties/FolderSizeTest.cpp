// Measuring folder trees: the total equals what find reports for the regular files, links are
// not followed (a loop ends), a hard-linked file counts once, sizes above 4 GB are whole, the
// running total is reported at most once per clock second, and a stop request ends the scan.
#include "properties/FolderSize.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::uint64_t FindTotal(const fs::path& root)
{
    if (!orquil::test::HaveProgram("/usr/bin/find"))
        return 0;
    const std::string out = orquil::test::RunProgram({"/usr/bin/find", root.string(), "-type", "f", "-printf", "%s\n"});
    std::istringstream lines(out);
    std::uint64_t total = 0, size = 0;
    while (lines >> size)
        total += size;
    return total;
}

void Bytes(const fs::path& path, std::size_t count)
{
    std::ofstream(path, std::ios::binary) << std::string(count, 'x');
}

class FolderSizeTest : public ::testing::Test {
protected:
    fs::path Root() const { return m_dir.path() / "tree"; }
    orquil::test::ScopedTempDir m_dir;
};

TEST_F(FolderSizeTest, TheTotalIsTheSumOfTheRegularFilesAndLinksAreNotFollowed)
{
    fs::create_directories(Root() / "a" / "b" / "c");
    fs::create_directories(Root() / "empty");
    Bytes(Root() / "top.jpg", 1000);
    Bytes(Root() / "a" / "one.jpg", 12345);
    Bytes(Root() / "a" / "b" / "two.jpg", 7);
    Bytes(Root() / "a" / "b" / "c" / "three.jpg", 0);
    // A loop back to the top, a link to a file and a link out of the tree count nothing.
    fs::create_directory_symlink("../..", Root() / "a" / "b" / "loop");
    fs::create_symlink("../top.jpg", Root() / "a" / "top-link.jpg");
    fs::create_directories(m_dir.path() / "outside");
    Bytes(m_dir.path() / "outside" / "big.bin", 100000);
    fs::create_directory_symlink(m_dir.path() / "outside", Root() / "outside-link");
    // Sparse: its size, not its blocks.
    {
        std::ofstream(Root() / "a" / "sparse.bin");
        fs::resize_file(Root() / "a" / "sparse.bin", 5ull * 1024 * 1024 * 1024 + 3);
    }

    FolderSizeScan scan;
    EXPECT_TRUE(scan.AddFolderSize(Root().string()));
    const std::uint64_t expected = 1000 + 12345 + 7 + 5ull * 1024 * 1024 * 1024 + 3;
    EXPECT_EQ(scan.GetTotal(), expected);
    if (orquil::test::HaveProgram("/usr/bin/find")) {
        EXPECT_EQ(scan.GetTotal(), FindTotal(Root())) << "the same files as find -type f";
    }
}

TEST_F(FolderSizeTest, EachFileAndFolderIsCountedOnce)
{
    fs::create_directories(Root() / "x");
    Bytes(Root() / "x" / "photo.jpg", 500);
    fs::create_hard_link(Root() / "x" / "photo.jpg", Root() / "second-name.jpg");
    FolderSizeScan scan;
    EXPECT_TRUE(scan.AddFolderSize(Root().string()));
    EXPECT_EQ(scan.GetTotal(), 500u);

    // Sums go on across folders of one selection; a folder met again adds nothing more.
    EXPECT_TRUE(scan.AddFolderSize((Root() / "x").string()));
    EXPECT_EQ(scan.GetTotal(), 500u + 0u) << "the hard link was met already";
    scan.Add(42);
    EXPECT_EQ(scan.GetTotal(), 542u);
}

TEST_F(FolderSizeTest, FoldersThatCannotBeListedAddNothing)
{
    FolderSizeScan scan;
    EXPECT_TRUE(scan.AddFolderSize((m_dir.path() / "missing").string()));
    Bytes(m_dir.path() / "file.jpg", 10);
    EXPECT_TRUE(scan.AddFolderSize((m_dir.path() / "file.jpg").string()));
    EXPECT_EQ(scan.GetTotal(), 0u);
}

TEST_F(FolderSizeTest, TheRunningTotalIsReportedWhenTheSecondChanges)
{
    fs::create_directories(Root());
    for (int i = 0; i < 10; ++i)
        Bytes(Root() / ("f" + std::to_string(i)), 10);
    std::int64_t clock = 100;
    std::vector<std::uint64_t> reports;
    FolderSizeScan scan;
    scan.nowSeconds = [&clock] { return clock; };
    scan.report = [&reports](std::uint64_t total) { reports.push_back(total); };
    scan.StartClock();
    int items = 0;
    // The clock moves on with the fourth and the eighth listed item only.
    scan.shouldStop = [&] {
        ++items;
        if (items == 3 || items == 7)
            ++clock;
        return false;
    };
    EXPECT_TRUE(scan.AddFolderSize(Root().string()));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], 40u);
    EXPECT_EQ(reports[1], 80u);
    EXPECT_EQ(scan.GetTotal(), 100u);
}

TEST_F(FolderSizeTest, AStopRequestEndsTheScanAtOnce)
{
    for (int i = 0; i < 20; ++i) {
        fs::create_directories(Root() / ("d" + std::to_string(i)));
        Bytes(Root() / ("d" + std::to_string(i)) / "f", 1);
    }
    int polls = 0;
    FolderSizeScan scan;
    scan.shouldStop = [&polls] { return ++polls >= 5; };
    EXPECT_FALSE(scan.AddFolderSize(Root().string()));
    EXPECT_EQ(polls, 5) << "no item is listed after the request";
}

} // namespace
