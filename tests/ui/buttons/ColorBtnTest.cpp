// The colour button: the shared table in the registry and in archives, recency, the palette's
// placement and running, and the button's look.

#include "ButtonTestSupport.h"

#include "ui/buttons/CColorBtn.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <numeric>

namespace {

constexpr char16_t kKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70\\Options";

// The table that ResetColorTable is expected to restore, written as COLORREF with red in the low
// byte: entry 13 is red, 14 green and 16 blue. The tests below pick entries by these positions, so
// reordering the array means changing their indexes too.
const std::array<COLORREF, 20> kInitialColors = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                                 0xC0C0C0, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF,
                                                 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
// Age 1 is the colour used last and age 20 the oldest, here entry 10. Each age from 1 to 20 occurs
// exactly once.
const std::array<BYTE, 20> kInitialAges = {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2};

// Gives an empty vector when the key or the value is missing, and also for a stored value of no
// bytes. The 256-byte buffer is ample for the 80-byte table and the 20 ages; a larger value would
// make the query fail and read as empty.
std::vector<BYTE> ReadValue(const std::u16string& name, DWORD* type = nullptr)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    std::vector<BYTE> data(256);
    DWORD size = static_cast<DWORD>(data.size());
    const LONG result = RegQueryValueExW(key, name.c_str(), nullptr, type, data.data(), &size);
    RegCloseKey(key);
    data.resize(result == ERROR_SUCCESS ? size : 0);
    return data;
}

// Returns void because ASSERT_EQ needs it; a failed assertion leaves only this helper, and the
// calling test runs on, marked as failed.
void WriteValue(const std::u16string& name, const std::vector<BYTE>& bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name.c_str(), 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

// The colour table, the ages and the colour chooser are static members of CColorBtn, shared by all
// buttons, so they are put back both before and after each test.
class ColorBtnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::ButtonsApp();
        CColorBtn::ResetColorTable();
    }
    void TearDown() override
    {
        // Choosers set by a test may refer to its local variables, so none may stay installed once
        // the test is over.
        CColorBtn::SetColorChooser({});
        CColorBtn::ResetColorTable();
    }
};

TEST_F(ColorBtnTest, RegistryValuesRoundTripByteForByte)
{
    CColorBtn::s_colorTable[3] = 0x00123456;
    // Entry 3 had age 7 and becomes 1, while the ages below 7 each grow by one; entry 0 therefore
    // goes from 1 to 2, as checked further down.
    CColorBtn::UpdateRecency(3);
    ASSERT_TRUE(CColorBtn::SaveColorTable(kKey, u"Text"));
    DWORD type = 0;
    const std::vector<BYTE> table = ReadValue(u"Text-ClrTable", &type);
    EXPECT_EQ(type, REG_BINARY);
    ASSERT_EQ(table.size(), 80u);
    // Twenty colours of four bytes make 80, low byte first, so entry 3 starts at byte 12 and
    // 0x00123456 is stored as 56 34 12 00.
    EXPECT_EQ(std::vector<BYTE>(table.begin() + 12, table.begin() + 16), (std::vector<BYTE>{0x56, 0x34, 0x12, 0}));
    EXPECT_EQ(std::vector<BYTE>(table.begin() + 4, table.begin() + 8), (std::vector<BYTE>{0x80, 0, 0, 0}));
    const std::vector<BYTE> ages = ReadValue(u"Text-ClrTableMRU", &type);
    ASSERT_EQ(ages.size(), 20u);
    EXPECT_EQ(ages[3], 1);
    EXPECT_EQ(ages[0], 2);

    const auto savedColors = CColorBtn::s_colorTable;
    const auto savedAges = CColorBtn::s_ages;
    // Reset in between, so that equal tables afterwards can only come from the load.
    CColorBtn::ResetColorTable();
    EXPECT_TRUE(CColorBtn::LoadColorTable(kKey, u"Text"));
    EXPECT_EQ(CColorBtn::s_colorTable, savedColors);
    EXPECT_EQ(CColorBtn::s_ages, savedAges);
    ASSERT_TRUE(CColorBtn::SaveColorTable(kKey, u"Text"));
    EXPECT_EQ(ReadValue(u"Text-ClrTable"), table);
}

TEST_F(ColorBtnTest, DamagedRegistryTablesFallBackToTheInitialTable)
{
    std::vector<BYTE> goodAges(kInitialAges.begin(), kInitialAges.end());
    // Reversed, the ages are still a valid set of 1 to 20 but differ from the initial ones, so
    // ages taken over from a refused value would show up.
    std::reverse(goodAges.begin(), goodAges.end());
    std::vector<BYTE> repeatedAge = goodAges;
    // The reversed ages start 2, 4, so this gives age 4 twice and leaves no age 2, with the length
    // still right.
    repeatedAge[0] = repeatedAge[1];
    std::vector<BYTE> ageZero = goodAges;
    // Age 20 sits at index 9 after the reversal; replacing it by 0 leaves all ages distinct, so
    // only a check of their range can refuse them.
    ageZero[std::find(ageZero.begin(), ageZero.end(), 20) - ageZero.begin()] = 0;
    const struct {
        const char* name;
        std::size_t tableSize;
        std::vector<BYTE> ages;
        bool writeTable;
        bool writeAges;
    } cases[] = {
        {"short table", 79, goodAges, true, true},
        {"long table", 81, goodAges, true, true},
        {"empty table", 0, goodAges, true, true},
        {"short ages", 80, std::vector<BYTE>(goodAges.begin(), goodAges.end() - 1), true, true},
        {"long ages", 80,
         [&] {
             auto a = goodAges;
             // The first twenty ages stay valid, so the extra byte alone must cause the refusal.
             a.push_back(21);
             return a;
         }(),
         true, true},
        {"repeated age", 80, repeatedAge, true, true},
        {"no age 20", 80, ageZero, true, true},
        {"ages missing", 80, goodAges, true, false},
        {"table missing", 80, goodAges, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Values stay in the registry between rounds. A prefix of its own keeps a case with a
        // missing value from finding one written by an earlier case.
        const std::u16string prefix = u"Case" + std::u16string(c.name, c.name + std::strlen(c.name));
        if (c.writeTable)
            WriteValue(prefix + u"-ClrTable", std::vector<BYTE>(c.tableSize, 0x11));
        if (c.writeAges)
            WriteValue(prefix + u"-ClrTableMRU", c.ages);
        // Starts from colours that are not the initial ones, so a load that merely fails without
        // resetting the table is caught.
        CColorBtn::s_colorTable.fill(0x00ABCDEF);
        CColorBtn::s_ages = kInitialAges;
        EXPECT_FALSE(CColorBtn::LoadColorTable(kKey, prefix));
        EXPECT_EQ(CColorBtn::s_colorTable, kInitialColors);
        EXPECT_EQ(CColorBtn::s_ages, kInitialAges);
    }

    // A missing key leaves the table as it is.
    CColorBtn::s_colorTable[0] = 0x00ABCDEF;
    // The cases above all had an existing key, because each wrote at least one value. There a
    // missing value resets the table, whereas here nothing may change.
    EXPECT_FALSE(CColorBtn::LoadColorTable(u"Software\\Nowhere", u"Text"));
    EXPECT_EQ(CColorBtn::s_colorTable[0], 0x00ABCDEFu);
}

TEST_F(ColorBtnTest, ArchivesHoldTableThenAgesAndRefuseDamage)
{
    CColorBtn::s_colorTable[19] = 0x00010203;
    CColorBtn::UpdateRecency(19);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        ASSERT_TRUE(CColorBtn::Serialize(out, TRUE));
    }
    // 80 bytes of colours are followed by 20 ages. Entry 19 starts at byte 76, and its low byte 3
    // comes first, although QDataStream writes integers high byte first by default. Its age is the
    // final byte, 99.
    ASSERT_EQ(bytes.size(), 100);
    EXPECT_EQ(static_cast<BYTE>(bytes[76]), 3);
    EXPECT_EQ(static_cast<BYTE>(bytes[80 + 19]), 1);
    const auto saved = CColorBtn::s_colorTable;
    CColorBtn::ResetColorTable();
    {
        QDataStream in(bytes);
        EXPECT_TRUE(CColorBtn::Serialize(in, FALSE));
    }
    EXPECT_EQ(CColorBtn::s_colorTable, saved);

    QByteArray garbled = bytes;
    // Entry 10 still has age 20 after the recency update, as only ages below 2 moved, so entry 0
    // now repeats it.
    garbled[80] = 20; // two entries of age 20
    // One archive ends a byte short within the ages, one after ten colours, and one has the full
    // length but a repeated age.
    for (const QByteArray& damaged : {bytes.left(99), bytes.left(40), garbled}) {
        CColorBtn::s_colorTable.fill(7);
        QDataStream in(damaged);
        EXPECT_FALSE(CColorBtn::Serialize(in, FALSE));
        EXPECT_EQ(CColorBtn::s_colorTable, kInitialColors);
        EXPECT_EQ(CColorBtn::s_ages, kInitialAges);
    }
}

// Each case picks a colour on a fresh table, either through the chooser or by a palette cell, then
// compares the whole table and all ages. Only a colour that the table lacks may change it, and
// then it takes the place of the entry with age 20.
TEST_F(ColorBtnTest, PickingAColourUpdatesTheRecency)
{
    const struct {
        const char* name;
        COLORREF chosen; // from the colour dialog
        int cell;        // or a palette cell (when no colour is chosen)
        int expectedIndex;
    } cases[] = {
        {"colour already in the palette", 0x00FF0000, -1, 16},
        {"new colour replaces the oldest", 0x00123456, -1, 10},
        {"cell of age 1", 0, 0, 0},
        {"cell of age 2", 0, 19, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CColorBtn::ResetColorTable();
        CColorBtn button;
        CColorBtnDlg& palette = button.GetPalette();
        if (c.cell >= 0) {
            palette.OnCellCommand(kColorCellFirstId + c.cell);
        } else {
            CColorBtn::SetColorChooser([&](COLORREF initial, BOOL, QWidget*, COLORREF* chosen) {
                // The button is new and its colour is still 0, which is what the chooser has to be
                // opened with.
                EXPECT_EQ(initial, 0u);
                *chosen = c.chosen;
                return TRUE;
            });
            palette.OnOtherColor();
        }
        EXPECT_EQ(palette.m_selectedIndex, c.expectedIndex);
        std::array<COLORREF, 20> colors = kInitialColors;
        if (c.cell < 0)
            colors[c.expectedIndex] = c.chosen;
        EXPECT_EQ(CColorBtn::s_colorTable, colors);
        const BYTE before = kInitialAges[c.expectedIndex];
        for (int i = 0; i < 20; ++i) {
            const BYTE expected =
                i == c.expectedIndex ? 1 : (kInitialAges[i] < before ? kInitialAges[i] + 1 : kInitialAges[i]);
            EXPECT_EQ(CColorBtn::s_ages[i], expected) << i;
        }
    }
}

TEST_F(ColorBtnTest, PaletteOpensAboveOrShiftsLeftNearTheScreenEdges)
{
    const QSize screen(1000, 800);
    const QSize palette(120, 110);
    const struct {
        const char* name;
        QRect button;
        QPoint expected;
    } cases[] = {
        {"room below", QRect(100, 100, 60, 24), QPoint(100, 124)},
        {"near the bottom", QRect(100, 700, 60, 24), QPoint(100, 590)},
        {"near the right edge", QRect(950, 100, 40, 24), QPoint(880, 124)},
        {"bottom right corner", QRect(950, 760, 40, 24), QPoint(880, 650)},
        {"exactly fits", QRect(880, 666, 40, 24), QPoint(880, 690)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CColorBtnDlg::Placement(c.button, palette, screen), c.expected);
    }
}

TEST_F(ColorBtnTest, ClickRunsThePaletteUntilACellOrAClickOutside)
{
    orquil::test::CRecordingParent parent(RGB(0, 0, 0), RGB(240, 240, 240));
    auto* button = new CColorBtn(&parent);
    ASSERT_TRUE(button->Create(RECT{10, 10, 70, 34}, &parent, 600));
    parent.show();

    // The parent hears of the click once the colour is chosen.
    COLORREF colorWhenNotified = 0;
    int clicks = 0;
    parent.onMessage = [&](const orquil::test::CRecordingParent::Message& m) {
        // The low word of wParam is the button's id and the high word the notification code, 0 for
        // a click.
        if (m.message == WM_COMMAND && m.wParam == MAKEWPARAM(600, 0) &&
            m.lParam == reinterpret_cast<LPARAM>(button->GetSafeHwnd())) {
            ++clicks;
            colorWhenNotified = button->color;
        }
    };
    // The click returns only after the palette has ended, so the steps inside it are queued
    // beforehand and run from the palette's own event loop.
    QTimer::singleShot(0, [button] {
        EXPECT_TRUE(button->GetPalette().IsRunning());
        EXPECT_TRUE(button->GetPalette().isVisible());
        button->GetPalette().OnCellCommand(kColorCellFirstId + 13);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->color, 0x0000FFu);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(colorWhenNotified, 0x0000FFu);
    // The handler refers to locals that are destroyed before parent, so it is taken off here.
    parent.onMessage = nullptr;
    EXPECT_FALSE(button->GetPalette().isVisible());

    // A click elsewhere closes the pop-up: nothing changes.
    QTimer::singleShot(0, [button] { button->GetPalette().close(); });
    button->OnClicked();
    EXPECT_EQ(button->color, 0x0000FFu);

    // The colour dialog cancelled: the palette stays open.
    CColorBtn::SetColorChooser([](COLORREF, BOOL, QWidget*, COLORREF*) { return FALSE; });
    QTimer::singleShot(0, [button] {
        CColorBtnDlg& palette = button->GetPalette();
        palette.OnOtherColor();
        EXPECT_TRUE(palette.IsRunning());
        EXPECT_TRUE(palette.isVisible());
        // After the cancelled dialog something must still end the palette, or OnClicked would not
        // return. Recency changes ages and not positions, so cell 14 is still green after the
        // earlier pick.
        palette.OnCellCommand(kColorCellFirstId + 14);
    });
    button->OnClicked();
    EXPECT_EQ(button->color, 0x00FF00u);

    // Other colours not allowed: the other button ends the palette as cancelled.
    button->SetAllowOther(FALSE);
    // The chooser still answers FALSE, which would leave the palette open if it were asked; that
    // OnClicked returns at all shows that the palette ended by itself.
    QTimer::singleShot(0, [button] { button->GetPalette().OnOtherColor(); });
    button->OnClicked();
    EXPECT_EQ(button->color, 0x00FF00u);
}

TEST_F(ColorBtnTest, DisabledButtonShowsNoSwatchAndAnEtchedArrow)
{
    CColorBtn button;
    ASSERT_TRUE(button.Create(RECT{0, 0, 60, 24}, nullptr, 601));
    button.color = RGB(200, 10, 10);
    // Right edge, bottom edge and middle row of the 60 by 24 button; the arrow and the separator
    // are probed at offsets from them, so the arrow tip is read at (54, 13).
    const int R = 60, B = 24, y = B / 2;
    const struct {
        bool enabled;
        COLORREF swatch;
        COLORREF arrowTip;
        COLORREF arrowEnd;
    } cases[] = {
        {true, RGB(200, 10, 10), RGB(0, 0, 0), RGB(0, 0, 0)},
        {false, GetSysColor(COLOR_BTNFACE), RGB(255, 255, 255), RGB(255, 255, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enabled);
        button.setEnabled(c.enabled);
        const QImage image = button.grab().toImage();
        EXPECT_EQ(orquil::test::PixelAt(image, 20, 12), c.swatch);
        EXPECT_EQ(orquil::test::PixelAt(image, R - 6, y + 1), c.arrowTip);
        EXPECT_EQ(orquil::test::PixelAt(image, R - 4, y - 1), c.arrowEnd);
        EXPECT_EQ(orquil::test::PixelAt(image, R - 7, y - 1), c.enabled ? RGB(0, 0, 0) : RGB(0x80, 0x80, 0x80));
        // The separator is a grey column at x 49 with a white one at 50, the same in both states.
        EXPECT_EQ(orquil::test::PixelAt(image, R - 10, 8), RGB(255, 255, 255));
        EXPECT_EQ(orquil::test::PixelAt(image, R - 11, 8), RGB(0x80, 0x80, 0x80));
    }
}

} // namespace
