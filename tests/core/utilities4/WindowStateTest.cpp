/*
 * Covers the helpers that save interface state and bring it back: window placement, ini values,
 * combo box history and list column widths. Most tests write with one helper, read with its
 * partner into a fresh widget or variable, and also look at the stored form itself, since that
 * form has to stay readable. Registry cases share one test key and keep apart by value name, while
 * ini cases use a file in a temporary folder that belongs to the fixture. Missing, short and
 * damaged records are tried as well.
 */
#include "core/ui/WindowState.h"

#include "core/IniFile.h"
#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"

#include "tests/core/utilities4/AppSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr char16_t kKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70\\Test";

class WindowState : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureWidgetApp();
    }
    // googletest builds a new fixture for each test, so the folder, and with it the ini file, is
    // new each time.
    std::u16string Ini() const { return (folder.path() / "state.ini").u16string(); }
    orquil::test::ScopedTempDir folder;
};

// Reads the raw record past the restore helper and pins its form: a binary value of 44 bytes,
// which is three 32-bit fields, two points and a rectangle (12 + 16 + 16).
WINDOWPLACEMENT Stored(const char16_t* value)
{
    WINDOWPLACEMENT placement;
    HKEY key = nullptr;
    RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key);
    DWORD size = sizeof placement, type = 0;
    EXPECT_EQ(RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&placement), &size), 0);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 44u);
    RegCloseKey(key);
    return placement;
}

// Plants a record directly, so a test can restore states that no real window was ever in.
void Store(const char16_t* value, const WINDOWPLACEMENT& placement)
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    RegSetValueExW(key, value, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&placement), sizeof placement);
    RegCloseKey(key);
}

TEST_F(WindowState, PlacementRoundTripsThroughTheRegistry)
{
    QWidget window;
    window.setGeometry(40, 50, 300, 200);
    SaveWindowPlacement(kKey, u"Main", &window);
    const WINDOWPLACEMENT saved = Stored(u"Main");
    EXPECT_EQ(saved.length, 44u);
    EXPECT_EQ(saved.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_EQ(saved.rcNormalPosition.left, 40);
    // The record holds edges and not sizes: top 50 plus height 200 gives bottom 250.
    EXPECT_EQ(saved.rcNormalPosition.bottom, 250);

    QWidget restored;
    EXPECT_EQ(RestoreWindowPlacement(kKey, u"Main", &restored, SW_SHOWNORMAL), SW_SHOWNORMAL);
    EXPECT_EQ(restored.geometry(), QRect(40, 50, 300, 200));
    EXPECT_TRUE(restored.isVisible());

    QWidget missing;
    // With no stored value the caller's show command is used and returned, so SW_HIDE leaves the
    // window hidden.
    EXPECT_EQ(RestoreWindowPlacement(kKey, u"Absent", &missing, SW_HIDE), SW_HIDE);
    EXPECT_FALSE(missing.isVisible());
}

TEST_F(WindowState, MinimisedPlacementsOpenNormalOrMaximised)
{
    WINDOWPLACEMENT placement;
    placement.showCmd = SW_SHOWMINIMIZED;
    placement.flags = WPF_RESTORETOMAXIMIZED;
    placement.rcNormalPosition = RECT{10, 10, 110, 110};
    Store(u"Minimised", placement);
    QWidget plain;
    // The stored command is returned as it is, but the window itself must not open minimised,
    // where the user might miss it.
    EXPECT_EQ(RestoreWindowPlacement(kKey, u"Minimised", &plain, SW_SHOWNORMAL), SW_SHOWMINIMIZED);
    EXPECT_FALSE(plain.isMinimized());
    QWidget frame;
    // The frame version also honours the flag that says the window was maximised before it was
    // minimised, and so it opens maximised.
    EXPECT_EQ(RestoreFrameWindowPlacement(kKey, u"Minimised", &frame, SW_SHOWDEFAULT), SW_SHOWMAXIMIZED);
    EXPECT_TRUE(frame.isMaximized());
    // Restored hidden, a maximised frame keeps its state for when it shows, on its work area.
    placement.showCmd = SW_SHOWMAXIMIZED;
    // With the flag cleared, the maximised state below can come only from showCmd.
    placement.flags = 0;
    Store(u"Maximised", placement);
    QWidget hidden;
    EXPECT_EQ(RestoreFrameWindowPlacement(kKey, u"Maximised", &hidden, SW_HIDE), SW_SHOWMAXIMIZED);
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_TRUE(hidden.windowState().testFlag(Qt::WindowMaximized));
    // A damaged record (wrong length) counts as missing.
    placement.length = 40;
    Store(u"Damaged", placement);
    QWidget damaged;
    EXPECT_EQ(RestoreWindowPlacement(kKey, u"Damaged", &damaged, SW_HIDE), SW_HIDE);
}

TEST_F(WindowState, IniValues)
{
    QWidget window;
    window.setGeometry(5, 6, 70, 80);
    SaveWindowPlacementIni(Ini().c_str(), u"Viewer", &window);
    // The last four numbers are left, top, right and bottom: 5 + 70 = 75 and 6 + 80 = 86.
    EXPECT_EQ(orquil::test::ReadFile(folder.path() / "state.ini"), "[Window]\r\nViewer=0 1 -1 -1 -1 -1 5 6 75 86\r\n");
    QWidget restored;
    EXPECT_EQ(RestoreWindowPlacementIni(Ini().c_str(), u"Viewer", &restored, SW_SHOWDEFAULT), SW_SHOWDEFAULT);
    EXPECT_EQ(restored.geometry(), QRect(5, 6, 70, 80));

    // Two numbers out of ten don't make a placement, but the window still has to be shown.
    orquil::ini::WriteString(u"Window", u"Short", u"0 1", Ini());
    QWidget shortOne;
    RestoreWindowPlacementIni(Ini().c_str(), u"Short", &shortOne, SW_SHOWDEFAULT);
    EXPECT_TRUE(shortOne.isVisible());

    WriteIniInt(u"Options", u"Count", -12, Ini().c_str());
    // Written as Options and Count, read back in other letter case: the ini lookup ignores case.
    EXPECT_EQ(orquil::ini::ReadString(u"options", u"COUNT", Ini()), std::optional<std::u16string>(u"-12"));
    WriteIniColor(u"Options", u"Back", RGB(255, 128, 7), Ini().c_str());
    // Each component is padded to three digits, so 7 is stored as 007.
    EXPECT_EQ(orquil::ini::ReadString(u"Options", u"Back", Ini()), std::optional<std::u16string>(u"255 128 007"));
    orquil::ini::WriteString(u"Options", u"Two", u"255 128", Ini());
    // A missing component reads as 0. The default is used only when the whole value is missing, as
    // the next check shows.
    EXPECT_EQ(ReadIniColor(u"Options", u"Two", 0x123456, Ini().c_str()), RGB(255, 128, 0));
    EXPECT_EQ(ReadIniColor(u"Options", u"None", 0x123456, Ini().c_str()), 0x123456u);

    LOGFONTW font;
    font.lfHeight = -13;
    font.lfWeight = 700;
    font.lfItalic = 1;
    // 10 bytes are the four letters and the final zero at two bytes each.
    std::memcpy(font.lfFaceName, u"Sans", 10);
    WriteIniFont(u"Options", u"Font", font, Ini().c_str());
    LOGFONTW read, fallback;
    // The fallback supplies the fields that the stored text lacks: "20" further down gives only
    // the height, so the weight comes from here.
    fallback.lfWeight = 400;
    ReadIniFont(&read, u"Options", u"Font", fallback, Ini().c_str());
    EXPECT_EQ(read.lfHeight, -13);
    EXPECT_EQ(read.lfWeight, 700);
    EXPECT_EQ(std::u16string(read.lfFaceName), u"Sans");
    orquil::ini::WriteString(u"Options", u"Partial", u"20", Ini());
    ReadIniFont(&read, u"Options", u"Partial", fallback, Ini().c_str());
    EXPECT_EQ(read.lfHeight, 20);
    EXPECT_EQ(read.lfWeight, 400);

    StringTable lines;
    // The strings are arrays on the stack, so the table must not free them.
    lines.SetOwnsItems(false);
    char16_t a[] = u"a=1", b[] = u"b=2";
    lines.Add(a);
    lines.Add(b);
    EXPECT_EQ(WriteIniSection(u"Options", lines, Ini().c_str()), 1);
    StringTable back;
    EXPECT_EQ(ReadIniSection(u"Options", back, Ini().c_str()), 1);
    // The section held several other keys before, such as Count and Font. Only two lines come
    // back, so writing a section replaces all of it.
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(std::u16string(back.GetAt(1)), u"b=2");
    // Replacing one section must leave the others in the file alone.
    EXPECT_EQ(orquil::ini::ReadString(u"Window", u"Viewer", Ini()).has_value(), true);
    EXPECT_EQ(ReadIniSection(u"Absent", back, Ini().c_str()), 0);
}

TEST_F(WindowState, ComboHistoryLimits)
{
    QComboBox combo;
    // The 25 rows hold just ten different texts, 0 to 9, which is also the limit passed to the
    // save.
    for (int i = 0; i < 25; ++i)
        combo.addItem(QString::number(i % 10));
    EXPECT_EQ(SaveComboHistory(&combo, false, 10, 0, kKey, u"Items"), 1);
    QComboBox items;
    EXPECT_EQ(FillComboFromRegistryList(&items, kKey, u"Items"), 1);
    EXPECT_EQ(items.count(), 10);

    // 10 bytes: five characters with the final zero, so "0","1" (two each) and no more.
    EXPECT_EQ(orquil::ui::ComboHistoryBlock(&combo, false, 0, 10), std::u16string(u"0\0" u"1\0\0", 5));

    QComboBox edited;
    edited.setEditable(true);
    edited.addItems({"one", "two", "three"});
    // The edit text is already in the list. Saving moves it to the front and doesn't add it twice,
    // so the order becomes two, one, three and the count stays 3.
    edited.lineEdit()->setText("two");
    SaveComboHistory(&edited, true, 0, 0, kKey, u"Edited");
    EXPECT_EQ(edited.count(), 3);
    EXPECT_EQ(edited.itemText(0), "two");
    EXPECT_EQ(edited.itemText(1), "one");

    QComboBox none;
    EXPECT_EQ(FillComboFromRegistryList(&none, kKey, u"Absent"), 0);
    EXPECT_EQ(none.count(), 0);

    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kKey);
    QComboBox twelve;
    for (int i = 0; i < 12; ++i)
        twelve.addItem(QString("item %1").arg(i));
    // The settings pair returns 0 when it works, while the registry pair above returns 1. Twelve
    // different items against a limit of ten show that the limit really cuts.
    EXPECT_EQ(SaveComboHistoryToSettings(settings, &twelve, false, 10, 0, u"Settings"), 0);
    QComboBox back;
    EXPECT_EQ(FillComboFromSettingsList(settings, &back, u"Settings"), 0);
    EXPECT_EQ(back.count(), 10);
}

TEST_F(WindowState, ColumnWidths)
{
    QStandardItemModel model(1, 3);
    QTableView view;
    view.setModel(&model);
    QHeaderView* header = view.horizontalHeader();
    header->resizeSection(0, 50);
    header->resizeSection(1, 60);
    header->resizeSection(2, 70);
    EXPECT_EQ(SaveListColumnWidths(u"Orquil Vantor\\70\\Test", u"Columns", header, 3), 1);
    // Moved off its saved width, so that the final check can pass only if the restore sets it
    // again.
    header->resizeSection(1, 10);
    // Three widths were stored. Asking for two doesn't match the record, so the restore is
    // refused.
    EXPECT_EQ(RestoreListColumnWidths(u"Orquil Vantor\\70\\Test", u"Columns", header, 2), 0);
    EXPECT_EQ(RestoreListColumnWidths(u"Orquil Vantor\\70\\Test", u"Columns", header, 3), 1);
    EXPECT_EQ(header->sectionSize(1), 60);
}

} // namespace
