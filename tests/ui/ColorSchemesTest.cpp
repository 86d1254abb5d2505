// The colour schemes: fixed and computed entries, scheme selection, the dated variant and the edit
// colours that follow a scheme.

#include "ui/ColorSchemes.h"

#include "core/ColorSchemeIndex.h"
#include "ui/EditModeColors.h"

#include "imaging/ClassicRandom.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// One entry number with its value in each scheme. The values are written as 0xRRGGBB and go
// through Rgb before comparison, except for entry 286.
struct ExpectedEntry {
    int entry;
    std::uint32_t dark;
    std::uint32_t light;
    std::uint32_t medium;
};

constexpr ExpectedEntry kExpected[] = {
#include "ExpectedSchemeColors.inc"
};

// A COLORREF keeps red in its lowest byte, so the order has to be turned round: 0x3C6895 becomes
// 0x0095683C. Each cast keeps just the low eight bits of the shifted value.
COLORREF Rgb(std::uint32_t rrggbb)
{
    return RGB(static_cast<BYTE>(rrggbb >> 16), static_cast<BYTE>(rrggbb >> 8), static_cast<BYTE>(rrggbb));
}

// std::tm counts years from 1900 and months from 0, so At(4, 1, 11, 59) is 1 April 2026 with
// tm_mon 3.
std::tm At(int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

// The scheme tables are shared by the whole process and are built when a scheme is selected while
// none exist. The build asks two injected functions for the time and the Ctrl key, so each test
// decides both by rebuilding, and then reads entries per scheme or through the current selection.
class ColorSchemesTest : public ::testing::Test {
protected:
    void SetUp() override { Rebuild(false, At(6, 15, 10, 0)); }
    void TearDown() override
    {
        // The inputs are cleared before the tables are built again, or that build would still use
        // this test's clock and Ctrl answer.
        orquil::ui::SetSchemeBuildInputs({});
        orquil::ui::ResetSchemeTablesForTest();
        SetColorScheme(2);
    }

    static void Rebuild(bool control, std::tm when)
    {
        // The reset is needed because selecting a scheme does not rebuild existing tables, and the
        // inputs must be in place before SetColorScheme(2), which does the building.
        orquil::ui::ResetSchemeTablesForTest();
        orquil::ui::SetSchemeBuildInputs({[when] { return when; }, [control] { return control; }});
        SetColorScheme(2);
    }
};

TEST_F(ColorSchemesTest, EveryListedEntryHasItsValueInAllThreeSchemes)
{
    for (const auto& e : kExpected) {
        SCOPED_TRACE(e.entry);
        // This entry is compared as the plain number; Rgb would swap its lowest and third byte.
        if (e.entry == 286) {
            EXPECT_EQ(GetSchemeColorOf(SchemeDark, 286), e.dark);
            EXPECT_EQ(GetSchemeColorOf(SchemeLight, 286), e.light);
            EXPECT_EQ(GetSchemeColorOf(SchemeMedium, 286), e.medium);
            continue;
        }
        EXPECT_EQ(GetSchemeColorOf(SchemeDark, e.entry), Rgb(e.dark));
        EXPECT_EQ(GetSchemeColorOf(SchemeLight, e.entry), Rgb(e.light));
        EXPECT_EQ(GetSchemeColorOf(SchemeMedium, e.entry), Rgb(e.medium));
    }
}

TEST_F(ColorSchemesTest, ComputedEntriesComeOutOfTheirBlendsAndGamma)
{
    struct Case {
        int scheme;
        int entry;
        std::uint32_t value;
    } cases[] = {
        {SchemeLight, 105, 0xA0A0A0}, {SchemeMedium, 0, 0xA0A0A0}, {SchemeMedium, 190, 0xA3A2A2},
        {SchemeDark, 105, 0x4B4B4B},  {SchemeDark, 27, 0x3C6895},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetSchemeColorOf(c.scheme, c.entry), Rgb(c.value)) << c.scheme << "/" << c.entry;
    // The weight belongs to the first colour: 1.0 returns it unchanged, 0.0 returns the second.
    EXPECT_EQ(BlendColorRef(RGB(1, 2, 3), RGB(200, 100, 50), 1.0), RGB(1, 2, 3));
    EXPECT_EQ(BlendColorRef(RGB(1, 2, 3), RGB(200, 100, 50), 0.0), RGB(200, 100, 50));
}

TEST_F(ColorSchemesTest, OffsetShadesClampEachChannel)
{
    // Each channel is limited on its own: 250, 10, 128 less 20 gives 230, 0, 108. A set high byte
    // is dropped even when the amount is 0. The last two rows take the ends of the int range,
    // where adding 200 to 0x7FFFFFFF directly would overflow.
    struct Case {
        COLORREF color;
        int amount;
        COLORREF expected;
    } cases[] = {
        {RGB(250, 10, 128), 10, RGB(255, 20, 138)},
        {RGB(250, 10, 128), -20, RGB(230, 0, 108)},
        {RGB(1, 2, 3) | 0xFF000000u, 0, RGB(1, 2, 3)},
        {RGB(255, 255, 255), -300, RGB(0, 0, 0)},
        {RGB(0, 0, 0), 64, RGB(64, 64, 64)},
        {RGB(200, 200, 200), 0x7FFFFFFF, RGB(255, 255, 255)},
        {RGB(200, 200, 200), -0x7FFFFFFF - 1, RGB(0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OffsetColorRef(c.color, c.amount), c.expected) << std::hex << c.color << " " << std::dec << c.amount;
}

TEST_F(ColorSchemesTest, SchemeNumbersOutsideTheRangeSelectTheDarkScheme)
{
    struct Case {
        int asked;
        int selected;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, 2}, {-1, 2}, {3, 2}};
    for (const auto& c : cases) {
        // Starting from scheme 0 makes a request that was merely ignored visible: it would leave
        // 0, not the expected 2.
        SetColorScheme(0);
        SetColorScheme(c.asked);
        EXPECT_EQ(GetColorScheme(), c.selected) << c.asked;
        // The index the option groups write back is the same one.
        EXPECT_EQ(GetCurrentColorSchemeIndex(), c.selected) << c.asked;
        EXPECT_EQ(GetSchemeColor(87), GetSchemeColorOf(c.selected, 87));
    }
}

TEST_F(ColorSchemesTest, ASecondSelectionDoesNotBuildTheTablesAgain)
{
    ASSERT_TRUE(AreSchemeTablesBuilt());
    // Ctrl on the first morning of April would randomise a new build; the built tables stay.
    orquil::ui::SetSchemeBuildInputs({[] { return At(4, 1, 9, 0); }, [] { return true; }});
    // Selecting another scheme is the moment a rebuild could happen; entry 87 of the dark scheme
    // must keep its ordinary value.
    SetColorScheme(1);
    EXPECT_EQ(GetSchemeColorOf(SchemeDark, 87), RGB(0x25, 0x25, 0x25));
}

TEST_F(ColorSchemesTest, CtrlOnTheFirstMorningOfAprilRandomisesEveryEntry)
{
    // The first row meets all the conditions. The others each break one: noon is no longer
    // morning, the day is the second, or Ctrl is not held.
    struct Case {
        std::tm when;
        bool control;
        bool random;
    } cases[] = {
        {At(4, 1, 11, 59), true, true},
        {At(4, 1, 12, 0), true, false},
        {At(4, 2, 11, 59), true, false},
        {At(4, 1, 11, 59), false, false},
    };
    for (const auto& c : cases) {
        // The same seed is set before the build and again before the draws below, so both see the
        // same sequence.
        orquil::imaging::SeedRandom(1);
        Rebuild(c.control, c.when);
        // The first draws of the sequence: green, blue, red of scheme 0 entry 0.
        orquil::imaging::SeedRandom(1);
        // The draws are separate statements because the order in which function arguments are
        // evaluated is not fixed, and green, blue, red is the order that has to match.
        const int g = orquil::imaging::Random() % 256;
        const int b = orquil::imaging::Random() % 256;
        const int r = orquil::imaging::Random() % 256;
        const COLORREF first = RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b));
        if (c.random)
            EXPECT_EQ(GetSchemeColorOf(SchemeLight, 0), first);
        else
            EXPECT_EQ(GetSchemeColorOf(SchemeLight, 0), RGB(0xC0, 0xC0, 0xC0));
    }
}

TEST_F(ColorSchemesTest, EditColoursTakeTheirEntriesInOrder)
{
    for (int scheme : {0, 1, 2}) {
        SetColorScheme(scheme);
        const EditModeColors& colors = EditModeColors::Instance();
        // The last brush is the only one whose entry depends on the scheme: 156 in the dark
        // scheme, 155 in the other two.
        const int brushes[] = {179, 180, 181, 182, 183, scheme == 2 ? 156 : 155};
        for (int i = 0; i < EditModeColors::BrushCount; ++i)
            EXPECT_EQ(colors.GetBrushColor(i), GetSchemeColor(brushes[i])) << scheme << " brush " << i;
        // The position in this list is the colour's index, so reordering the colours in the class
        // means reordering it here.
        const int plain[] = {190, 186, 187, 188, 189, 185, 179, 184, 98,  99,  173,
                             175, 174, 176, 0,   177, 178, 287, 192, 191, 193, 194};
        for (int i = 0; i < EditModeColors::ColorCount; ++i)
            EXPECT_EQ(colors.GetColor(i), GetSchemeColor(plain[i])) << scheme << " colour " << i;
        EXPECT_EQ(colors.IsDarkScheme(), scheme == 2);
    }
    // Applying the same scheme again recreates no brush.
    const int before = EditModeColors::Instance().GetChangeCount();
    // The loop ended with scheme 2, so this selects the scheme already in force and the change
    // count must stay.
    SetColorScheme(2);
    EXPECT_EQ(EditModeColors::Instance().GetChangeCount(), before);
}

} // namespace
