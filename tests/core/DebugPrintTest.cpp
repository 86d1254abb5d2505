/*
 * Checks the wide formatter, the debug line functions and the timers by what they write. A sink
 * installed for each DebugOutput test collects the lines in one global vector, which the tests
 * then read by position and count. The plain timer tests look at returned values instead, and the
 * elapsed time box is answered by a scripted prompt service.
 */
#include "core/DebugPrint.h"
#include "core/DeltaTimer.h"

#include "platform/base/LastError.h"
#include "platform/window/PromptService.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Global because the sink is a plain function and cannot carry a pointer to the fixture.
std::vector<std::u16string> g_lines;
void Capture(const std::u16string& text)
{
    g_lines.push_back(text);
}

class DebugOutput : public testing::Test {
protected:
    void SetUp() override
    {
        // Lines left by an earlier test are dropped first, since the tests count from zero. The
        // previous sink is kept so that TearDown can put it back.
        g_lines.clear();
        m_previous = orquil::core::SetDebugTextSink(&Capture);
    }
    void TearDown() override { orquil::core::SetDebugTextSink(m_previous); }

private:
    orquil::core::DebugTextSink m_previous = nullptr;
};

TEST(FormatWide, WindowsConventions)
{
    struct Case {
        std::u16string expected;
        std::u16string actual;
    };
    auto format = [](const char16_t* f, auto... args) {
        std::u16string out;
        orquil::core::FormatWide(out, f, args...);
        return out;
    };
    // In a wide format %s takes a wide string and %hs a narrow one, the reverse of what standard C
    // expects for wide text. A precision cuts, so %.2ls makes "wi" of "wide"; a null string prints
    // as (null).
    const Case cases[] = {
        {u"x=  42|", format(u"x=%4d|", 42)},
        {u"-7 4294967295", format(u"%ld %lu", LONG(-7), DWORD(0xFFFFFFFFu))},
        {u"1099511627776", format(u"%I64d", std::int64_t(1) << 40)},
        {u"[wide][narrow][wi]", format(u"[%s][%hs][%.2ls]", u"wide", "narrow", u"wide")},
        {u"[  ab][ab  ]", format(u"[%4s][%-4s]", u"ab", u"ab")},
        {u"ff 0X1F 3.50 %", format(u"%x %#X %.2f %%", 255u, 31u, 3.5)},
        {u"(null)", format(u"%s", static_cast<const char16_t*>(nullptr))},
        {u"é", format(u"%c", int(u'é'))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST_F(DebugOutput, PrintfCutsLongLines)
{
    std::u16string huge(10000, u'x');
    DebugPrintf(u"%s", huge.c_str());
    ASSERT_EQ(g_lines.size(), 1u);
    // The limit counts the terminating null, so one character fewer is left of the 10000.
    EXPECT_EQ(g_lines[0].size(), std::size_t(kDebugLineCharacters - 1));
}

TEST_F(DebugOutput, TraceCarriesTheSourceLocation)
{
    DebugTrace(12, u"Main.cpp", u"value %d", 5);
    // %y is no known conversion. The location prefix is still written, and the error text takes
    // the place of the message.
    DebugTrace(13, u"Main.cpp", u"bad %y");
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[0], u"[dbg_printf(Main.cpp:12)]: value 5");
    EXPECT_EQ(g_lines[1], u"[dbg_printf(Main.cpp:13)]: *** vsprintf error ***");
}

TEST_F(DebugOutput, ErrorLinesAppendTheSystemText)
{
    EXPECT_EQ(DebugErrorCode(0x80070005u, u"open %s", u"a.jpg"), 1); // low 16 bits: access denied
    ASSERT_EQ(g_lines.size(), 1u);
    // The system text brings its own line end. The result 1 tells that a line was written.
    EXPECT_EQ(g_lines[0], u"open a.jpg : Access is denied.\r\n");
    SetLastError(2);
    EXPECT_EQ(DebugLastError(u"read"), 1);
    EXPECT_EQ(g_lines.back(), u"read : The system cannot find the file specified.\r\n");
    // This code has no system text: the result is 0 and no line is added, so the count stays at 2.
    EXPECT_EQ(DebugErrorCode(0xFFFF, u"nothing"), 0);
    EXPECT_EQ(g_lines.size(), 2u);
}

TEST(DeltaTimer, HalfMillisecondCountsUp)
{
    const float frequency = DeltaTimer::CounterFrequency();
    // 0.4 ms rounds down to 0 and 0.5 ms rounds up to 1. Likewise 5000 counts at 10 MHz are 0.5 ms
    // and give 1.
    EXPECT_EQ(DeltaTimer::CountsToMilliseconds(std::int64_t(frequency * 0.0004f), frequency), 0);
    EXPECT_EQ(DeltaTimer::CountsToMilliseconds(std::int64_t(frequency * 0.0005f), frequency), 1);
    EXPECT_EQ(DeltaTimer::CountsToMilliseconds(std::int64_t(frequency * 2.0f), frequency), 2000);
    EXPECT_EQ(DeltaTimer::CountsToMilliseconds(5000, 1e7f), 1); // a 10 MHz counter
}

TEST_F(DebugOutput, TimerLines)
{
    {
        DeltaTimer silent;
        silent.Print(u"note", true, true);
    }
    ASSERT_EQ(g_lines.size(), 1u); // the unlabelled timer printed only when asked
    EXPECT_EQ(g_lines[0].rfind(u"DeltaTimer (note): ", 0), 0u);
    EXPECT_NE(g_lines[0].find(u" ms ("), std::u16string::npos);
    {
        // A timer with a label writes its line when it is destroyed, hence the inner scope.
        DeltaTimer labelled(u"decode");
    }
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[1].rfind(u"decode: ", 0), 0u);
    EXPECT_EQ(g_lines[1].back(), u'\n');
}

TEST(DeltaTimer, RestartLapMovesTheLapStart)
{
    DeltaTimer timer;
    timer.StartLap();
    const float total = timer.GetTotalSeconds();
    const float lap = timer.GetLapSeconds();
    EXPECT_GE(total, 0.0f);
    // The total is read again after the lap. The earlier value could be smaller than the lap, as
    // time went on between the two calls.
    EXPECT_LE(lap, timer.GetTotalSeconds());
}

} // namespace

TEST(ElapsedTime, ShowsTheMillisecondsInABoxWithoutOwner)
{
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService installed(&prompts);
    prompts.QueueAnswer(IDOK);
    StartElapsedTime();
    EXPECT_EQ(ShowElapsedTime(), IDOK);
    const auto questions = prompts.Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].owner, nullptr);
    EXPECT_EQ(questions[0].caption, u"Elapsed Time");
    EXPECT_EQ(questions[0].type, static_cast<UINT>(MB_OK));
    // "<milliseconds> ms": digits, then the unit.
    const std::u16string& text = questions[0].text;
    // Guarantees at least one digit before the unit, and keeps the subtraction below from wrapping
    // around.
    ASSERT_GT(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 3), u" ms");
    EXPECT_TRUE(std::all_of(text.begin(), text.end() - 3, [](char16_t c) { return c >= u'0' && c <= u'9'; }));
}
