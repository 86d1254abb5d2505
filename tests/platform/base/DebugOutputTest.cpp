/*
 * Follows debug text from the two output calls to a sink: pieces gather per thread until a newline
 * completes a line, and only whole lines are handed on. The first two cases read the lines back
 * through a CaptureSink, the third installs its own sink, and the last runs a child process, so
 * that its environment and redirected stderr stay out of the test process.
 */
#include "platform/base/DebugOutput.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using orquil::debug::CaptureSink;

TEST(DebugOutput, DeliversWholeLines)
{
    CaptureSink capture;
    OutputDebugStringW(u"PIM: Loading \U0001F600");
    EXPECT_TRUE(capture.Lines().empty()) << "an unfinished line waits for its end";
    // The newline completes the first line and leaves "second" pending. The narrow call below
    // finishes it, so wide and narrow text must share one buffer.
    OutputDebugStringW(u".qxm\nsecond");
    OutputDebugStringA(" line\nthird\n");
    OutputDebugStringA("unfinished");
    // Flush delivers the pending "unfinished" with a newline added. The null calls after it must
    // add no line.
    orquil::debug::Flush();
    OutputDebugStringW(nullptr);
    OutputDebugStringA(nullptr);
    const std::vector<std::string> expected = {"PIM: Loading \xF0\x9F\x98\x80.qxm\n", "second line\n", "third\n",
                                               "unfinished\n"};
    EXPECT_EQ(capture.Lines(), expected);
}

TEST(DebugOutput, LinesFromManyThreadsNeverInterleave)
{
    CaptureSink capture;
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            const std::string tag(1, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i) {
                // Each line is written in three pieces.
                OutputDebugStringA(tag.c_str());
                OutputDebugStringA((tag + tag).c_str());
                OutputDebugStringA((tag + "\n").c_str());
            }
            OutputDebugStringA("left at exit"); // delivered when the thread ends
        });
    }
    for (auto& thread : threads)
        thread.join();
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * (kLines + 1)));
    int exitLines = 0;
    for (const std::string& line : lines) {
        if (line == "left at exit\n") {
            ++exitLines;
            continue;
        }
        // Thread 1 writes "b", "bb" and "b\n", which must arrive as the five characters "bbbb\n".
        // A piece from another thread would change the length or a letter.
        ASSERT_EQ(line.size(), 5u) << line;
        EXPECT_EQ(line, std::string(4, line[0]) + "\n");
    }
    EXPECT_EQ(exitLines, kThreads);
}

TEST(DebugOutput, SinkThatWritesDebugOutputDoesNotDeadlock)
{
    std::vector<std::string> seen;
    auto previous = orquil::debug::SetSink([&seen](std::string_view line) {
        seen.emplace_back(line);
        OutputDebugStringA("from inside the sink\n");
    });
    OutputDebugStringA("outer\n");
    // The sink holds a reference to seen, so it is replaced before seen goes out of scope.
    orquil::debug::SetSink(std::move(previous));
    EXPECT_EQ(seen, std::vector<std::string>{"outer\n"});
}

namespace {

// Runs a child that writes one line with stderr sent to a file; returns what reached stderr.
std::string StandardErrorOfChild(const char* debugValue)
{
    orquil::test::ScopedTempDir dir;
    const auto path = dir.path() / "stderr.txt";
    const int status = orquil::test::RunInChild([&] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0)
            return 2;
        if (debugValue)
            ::setenv("ORQUIL_DEBUG", debugValue, 1);
        else
            ::unsetenv("ORQUIL_DEBUG");
        // Enabled means set, not empty and not exactly "0". The pointer is tested first, as
        // neither the dereference nor the string may see null.
        if (orquil::debug::IsEnabled() != (debugValue && *debugValue && std::string(debugValue) != "0"))
            return 3;
        OutputDebugStringW(u"diagnostic \u00E9\n");
        return 0;
    });
    EXPECT_EQ(status, 0);
    return orquil::test::ReadFile(path);
}

} // namespace

TEST(DebugOutput, SilentUnlessOrquilDebugIsSet)
{
    EXPECT_EQ(StandardErrorOfChild(nullptr), "");
    EXPECT_EQ(StandardErrorOfChild("0"), "");
    EXPECT_EQ(StandardErrorOfChild(""), "");
    EXPECT_EQ(StandardErrorOfChild("1"), "diagnostic \xC3\xA9\n");
}
