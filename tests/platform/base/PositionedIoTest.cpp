// Positioned writes and reads of several pieces: every byte lands in order however the system splits
// the work, and a refusal comes back as false with the reason in errno.

#include "platform/base/PositionedIo.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using orquil::test::ScopedTempDir;

std::string Contents(int fd)
{
    std::string bytes(std::size_t(::lseek(fd, 0, SEEK_END)), '\0');
    EXPECT_TRUE(orquil::io::ReadAll(fd, 0, bytes.data(), bytes.size()));
    return bytes;
}

class PositionedIoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_fd = ::open((m_dir.path() / "f.bin").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(m_fd, 0);
    }
    void TearDown() override { ::close(m_fd); }

    ScopedTempDir m_dir;
    int m_fd = -1;
};

// Pieces of every length, empty ones among them, and more of them than one call may take.
TEST_F(PositionedIoTest, PiecesLandOneAfterTheOther)
{
    struct Case {
        const char* name;
        int pieces;
        std::uint64_t offset;
    };
    for (const Case& c : {Case{"none", 0, 0}, Case{"one", 1, 0}, Case{"a few past the start", 7, 100},
                          Case{"more than one call takes", IOV_MAX * 2 + 5, 3}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::ftruncate(m_fd, 0), 0);
        std::vector<std::string> bytes;
        std::string expected(c.offset, '\0');
        for (int i = 0; i < c.pieces; ++i) {
            bytes.emplace_back(std::size_t((i * 3 + 1) % 5), char('a' + i % 26));
            expected += bytes.back();
        }
        std::vector<iovec> pieces;
        for (std::string& b : bytes)
            pieces.push_back({b.data(), b.size()});
        EXPECT_TRUE(orquil::io::WriteAll(m_fd, c.offset, pieces.data(), int(pieces.size())));
        EXPECT_EQ(Contents(m_fd), c.pieces ? expected : std::string());
    }
}

// Reading into pieces fills them in file order, past empty ones and more than one call takes; a
// file that ends before the last piece is full is a failure.
TEST_F(PositionedIoTest, ReadPiecesFillInOrderUntilTheFileEnds)
{
    std::string file;
    for (int i = 0; i < 5000; ++i)
        file.push_back(char('a' + i % 23));
    ASSERT_TRUE(orquil::io::WriteAll(m_fd, 0, file.data(), file.size()));
    constexpr std::uint64_t kOffset = 7;
    std::vector<std::string> bytes;
    std::size_t total = 0;
    for (int i = 0; total + 5 < file.size() - kOffset && i < IOV_MAX * 2 + 5; ++i) {
        bytes.emplace_back(std::size_t((i * 3 + 1) % 5), '\0');
        total += bytes.back().size();
    }
    ASSERT_GT(bytes.size(), std::size_t(IOV_MAX));
    std::vector<iovec> pieces;
    for (std::string& b : bytes)
        pieces.push_back({b.data(), b.size()});
    ASSERT_TRUE(orquil::io::ReadAll(m_fd, kOffset, pieces.data(), int(pieces.size())));
    std::string read;
    for (const std::string& b : bytes)
        read += b;
    EXPECT_EQ(read, file.substr(kOffset, total));

    std::string tail(10, '\0');
    std::string beyond(10, '\0');
    iovec past[2] = {{tail.data(), tail.size()}, {beyond.data(), beyond.size()}};
    EXPECT_FALSE(orquil::io::ReadAll(m_fd, file.size() - 15, past, 2));
}

// Only empty pieces: nothing to write is no failure (a call taking nothing would otherwise read as a full disk).
TEST_F(PositionedIoTest, EmptyPiecesWriteNothing)
{
    char unused = 'x';
    iovec pieces[3] = {{&unused, 0}, {nullptr, 0}, {&unused, 0}};
    EXPECT_TRUE(orquil::io::WriteAll(m_fd, 10, pieces, 3));
    EXPECT_TRUE(orquil::io::WriteAll(m_fd, 10, &unused, 0));
    EXPECT_EQ(Contents(m_fd), "");
}

// A disk that takes part of the pieces: what it took is in place, the rest is refused with its reason.
TEST_F(PositionedIoTest, AShortWriteThenARefusalIsReported)
{
    std::string a(60, 'a'), b(60, 'b'), c(60, 'c');
    iovec pieces[3] = {{a.data(), a.size()}, {b.data(), b.size()}, {c.data(), c.size()}};
    bool written = true;
    int error = 0;
    {
        const orquil::test::FileSizeLimit limit(100);
        written = orquil::io::WriteAll(m_fd, 0, pieces, 3);
        error = errno;
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(Contents(m_fd), a + std::string(40, 'b'));

    std::string d(10, 'd');
    errno = 0;
    EXPECT_FALSE(orquil::io::WriteAll(-1, 0, d.data(), d.size()));
    EXPECT_EQ(errno, EBADF);
}

} // namespace
