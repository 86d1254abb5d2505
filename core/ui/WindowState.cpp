/*
 * Turns the state of Qt windows and controls into stored values and back, holding a window's
 * position and show state in a Win32-style record. Saving a placement goes through
 * GetWindowPlacement and restoring a stored one through SetWindowPlacement; the variants differ in
 * where the record is kept and how the caller's show command is weighed against the stored one.
 * Combo histories are built by ComboHistoryBlock and taken apart by SplitList. The functions share
 * no state between calls.
 */
#include "core/ui/WindowState.h"

#include "core/IniFile.h"
#include "core/RegistrySettings.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

constexpr char16_t kWindowSection[] = u"Window";
constexpr int kMaxComboText = 260;

// Offset of the work area within the screen of a widget (the nearest screen, else the primary).
QPoint WorkspaceOffset(const QWidget* window)
{
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // A screen at 1920, 0 with a 30-pixel bar along its top has its work area at 1920, 30, which
    // gives 0, 30. Subtracting the screen's own origin keeps a second monitor's position out of
    // the result.
    return screen->availableGeometry().topLeft() - screen->geometry().topLeft();
}

QRect AvailableArea(const QWidget* window)
{
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Closes its handle when it leaves scope, so early returns need no cleanup. Pass it by reference:
// a copy would close the same handle a second time.
struct RegistryKey {
    HKEY key = nullptr;
    ~RegistryKey()
    {
        if (key)
            RegCloseKey(key);
    }
};

bool CreateUserKey(const char16_t* subKey, RegistryKey& key)
{
    return RegCreateKeyExW(HKEY_CURRENT_USER, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                           &key.key, nullptr) == 0;
}

// The stored bytes, or none.
std::optional<std::vector<BYTE>> ReadUserValue(const char16_t* subKey, const char16_t* valueName)
{
    RegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key.key) != 0)
        return std::nullopt;
    DWORD size = 0;
    // Without a buffer the query reports only the size. If the value grows before the second
    // query, that one fails and the result is none; if it shrinks, the resize drops the unused
    // tail.
    if (RegQueryValueExW(key.key, valueName, nullptr, nullptr, nullptr, &size) != 0)
        return std::nullopt;
    std::vector<BYTE> data(size);
    if (RegQueryValueExW(key.key, valueName, nullptr, nullptr, data.data(), &size) != 0)
        return std::nullopt;
    data.resize(size);
    return data;
}

// Accepts a record only when both its byte count and its own length field are 44. The placement
// may already be overwritten when this returns false, so callers must not use it then.
bool ReadPlacement(const char16_t* subKey, const char16_t* valueName, WINDOWPLACEMENT& placement)
{
    const auto data = ReadUserValue(subKey, valueName);
    if (!data || data->size() != sizeof placement)
        return false;
    std::memcpy(&placement, data->data(), sizeof placement);
    return placement.length == sizeof placement;
}

bool IsMinimizedCommand(UINT command)
{
    return command == SW_SHOWMINIMIZED || command == SW_MINIMIZE || command == SW_SHOWMINNOACTIVE;
}

// Strings of a double-null block, up to the first empty one.
std::vector<QString> SplitList(const std::u16string& block)
{
    std::vector<QString> strings;
    std::size_t start = 0;
    // For a, NUL, b, NUL, NUL the scan finds a at 0, b at 2 and an empty string at 4, where it
    // stops. Without closing NULs the end of the block ends the last string.
    while (start < block.size()) {
        const std::size_t end = block.find(u'\0', start);
        const std::size_t stop = end == std::u16string::npos ? block.size() : end;
        if (stop == start)
            break;
        strings.push_back(QString::fromUtf16(block.data() + start, static_cast<qsizetype>(stop - start)));
        start = stop + 1;
    }
    return strings;
}

std::u16string BlockFromBytes(const std::vector<BYTE>& bytes)
{
    std::u16string block(bytes.size() / 2, u'\0');
    std::memcpy(block.data(), bytes.data(), block.size() * 2);
    return block;
}

std::u16string ToU16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

} // namespace

void GetWindowPlacement(QWidget* window, WINDOWPLACEMENT* placement)
{
    if (!window || !placement)
        return;
    *placement = WINDOWPLACEMENT{};
    const Qt::WindowStates state = window->windowState();
    // Minimised is tested first, since a window can carry both states; the maximised one then
    // survives as the flag from which RestoreFrameWindowPlacement brings the window back
    // maximised.
    if (state & Qt::WindowMinimized) {
        placement->showCmd = SW_SHOWMINIMIZED;
        if (state & Qt::WindowMaximized)
            placement->flags = WPF_RESTORETOMAXIMIZED;
    } else if (state & Qt::WindowMaximized) {
        placement->showCmd = SW_SHOWMAXIMIZED;
    } else {
        placement->showCmd = SW_SHOWNORMAL;
    }
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    // A minimised or maximised window's current geometry is not the one to restore, so it serves
    // only when Qt has no normal one.
    QRect normal = window->normalGeometry();
    if (!normal.isValid())
        normal = window->geometry();
    normal.translate(-WorkspaceOffset(window));
    // RECT's right and bottom lie one past the last pixel, while QRect::right() is the last pixel
    // itself, hence left plus width: left 100 and width 800 give 900, from which
    // SetWindowPlacement gets 800 back.
    placement->rcNormalPosition = RECT{normal.left(), normal.top(), normal.left() + normal.width(),
                                       normal.top() + normal.height()};
}

void ShowWindow(QWidget* window, int showCommand)
{
    if (!window)
        return;
    switch (showCommand) {
    case SW_HIDE: window->hide(); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: window->showMinimized(); break;
    case SW_SHOWMAXIMIZED: window->showMaximized(); break;
    default: window->showNormal(); break;
    }
}

void SetWindowPlacement(QWidget* window, const WINDOWPLACEMENT& placement)
{
    if (!window)
        return;
    const RECT& r = placement.rcNormalPosition;
    const QRect normal = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top).translated(WorkspaceOffset(window));
    // An empty or inverted rectangle leaves the geometry alone, but the show command still
    // applies. Geometry goes first, because setting it on a maximised window would end that state.
    if (normal.width() > 0 && normal.height() > 0)
        window->setGeometry(normal);
    ShowWindow(window, static_cast<int>(placement.showCmd));
}

void SaveWindowPlacement(const char16_t* subKey, const char16_t* valueName, QWidget* window)
{
    RegistryKey key;
    if (!window || !CreateUserKey(subKey, key))
        return;
    WINDOWPLACEMENT placement;
    GetWindowPlacement(window, &placement);
    RegSetValueExW(key.key, valueName, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&placement), sizeof placement);
}

// Returns the stored show command even where another is applied: with 2 stored and SW_SHOWNORMAL
// passed, the window opens normal and the result is 2. Once a record is found, showCommand matters
// only if it is SW_HIDE.
int RestoreWindowPlacement(const char16_t* subKey, const char16_t* valueName, QWidget* window, int showCommand)
{
    WINDOWPLACEMENT placement;
    if (!ReadPlacement(subKey, valueName, placement)) {
        ShowWindow(window, showCommand);
        return showCommand;
    }
    const UINT stored = placement.showCmd;
    if (showCommand == SW_HIDE)
        placement.showCmd = SW_HIDE;
    else if (IsMinimizedCommand(stored))
        placement.showCmd = SW_SHOWNORMAL;
    SetWindowPlacement(window, placement);
    return static_cast<int>(stored);
}

// Here SW_SHOWDEFAULT takes the stored state and anything else overrides it. A stored show command
// 2 with flags 2 counts as maximised, with flags 0 as normal. That resolved state is returned, not
// the command applied, so a caller that hides the window learns how to show it later.
int RestoreFrameWindowPlacement(const char16_t* subKey, const char16_t* valueName, QWidget* window, int showCommand)
{
    WINDOWPLACEMENT placement;
    if (!ReadPlacement(subKey, valueName, placement)) {
        ShowWindow(window, showCommand);
        return showCommand;
    }
    UINT state = placement.showCmd;
    if (IsMinimizedCommand(state))
        state = (placement.flags & WPF_RESTORETOMAXIMIZED) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    placement.showCmd = showCommand == SW_SHOWDEFAULT ? state : static_cast<UINT>(showCommand);
    SetWindowPlacement(window, placement);
    if (showCommand == SW_HIDE && state == SW_SHOWMAXIMIZED && window) {
        // Hidden but maximised: it opens over the work area when shown. The geometry goes first:
        // setting it afterwards would drop the maximised state again.
        const QRect area = AvailableArea(window);
        if (area.isValid())
            window->setGeometry(area.left() + 1, area.top() + 1, area.width(), area.height());
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    }
    return static_cast<int>(state);
}

void SaveWindowPlacementIni(const char16_t* iniPath, const char16_t* valueName, QWidget* window)
{
    if (!window || !iniPath || !valueName)
        return;
    WINDOWPLACEMENT p;
    GetWindowPlacement(window, &p);
    char text[160];
    // This order is the contract with RestoreWindowPlacementIni: flags, show command, two
    // positions, then left, top, right, bottom, as in 0 1 -1 -1 -1 -1 100 100 900 700. The length
    // field is not written; the record's default supplies it on reading.
    std::snprintf(text, sizeof text, "%d %d %d %d %d %d %d %d %d %d", static_cast<int>(p.flags),
                  static_cast<int>(p.showCmd), p.ptMinPosition.x, p.ptMinPosition.y, p.ptMaxPosition.x,
                  p.ptMaxPosition.y, p.rcNormalPosition.left, p.rcNormalPosition.top, p.rcNormalPosition.right,
                  p.rcNormalPosition.bottom);
    orquil::ini::WriteString(kWindowSection, valueName, orquil::text::Utf8ToUtf16(text), iniPath);
}

int RestoreWindowPlacementIni(const char16_t* iniPath, const char16_t* valueName, QWidget* window, int showCommand)
{
    const auto text = iniPath && valueName ? orquil::ini::ReadString(kWindowSection, valueName, iniPath)
                                           : std::nullopt;
    if (!text || text->empty()) {
        ShowWindow(window, showCommand);
        return showCommand;
    }
    // Zeros stand in for numbers the text lacks: 0 3 alone gives an empty rectangle, so
    // SetWindowPlacement keeps the current geometry and, with SW_SHOWDEFAULT, shows the window
    // maximised.
    long numbers[10] = {};
    const std::string utf8 = orquil::text::Utf16ToUtf8(*text);
    const int count = std::sscanf(utf8.c_str(), "%ld %ld %ld %ld %ld %ld %ld %ld %ld %ld", &numbers[0], &numbers[1],
                                  &numbers[2], &numbers[3], &numbers[4], &numbers[5], &numbers[6], &numbers[7],
                                  &numbers[8], &numbers[9]);
    WINDOWPLACEMENT p;
    p.flags = static_cast<UINT>(numbers[0]);
    p.showCmd = showCommand == SW_SHOWDEFAULT ? static_cast<UINT>(numbers[1]) : static_cast<UINT>(showCommand);
    if (count >= 3)
        p.ptMinPosition = POINT{-1, -1};
    p.ptMaxPosition = POINT{static_cast<LONG>(numbers[4]), static_cast<LONG>(numbers[5])};
    p.rcNormalPosition = RECT{static_cast<LONG>(numbers[6]), static_cast<LONG>(numbers[7]),
                              static_cast<LONG>(numbers[8]), static_cast<LONG>(numbers[9])};
    SetWindowPlacement(window, p);
    return showCommand;
}

void WriteIniInt(const char16_t* section, const char16_t* valueName, int value, const char16_t* iniPath)
{
    orquil::ini::WriteString(section, valueName, orquil::text::Utf8ToUtf16(std::to_string(value)), iniPath);
}

void WriteIniColor(const char16_t* section, const char16_t* valueName, COLORREF color, const char16_t* iniPath)
{
    char text[32];
    std::snprintf(text, sizeof text, "%03u %03u %03u", GetRValue(color), GetGValue(color), GetBValue(color));
    orquil::ini::WriteString(section, valueName, orquil::text::Utf8ToUtf16(text), iniPath);
}

COLORREF ReadIniColor(const char16_t* section, const char16_t* valueName, COLORREF defaultColor,
                      const char16_t* iniPath)
{
    const auto text = orquil::ini::ReadString(section, valueName, iniPath);
    if (!text || text->empty())
        return defaultColor;
    unsigned rgb[3] = {};
    // %u reads decimal despite leading zeros, so the 008 that WriteIniColor writes is 8.
    // Components the text lacks stay 0; the default applies only to a missing or empty value.
    std::sscanf(orquil::text::Utf16ToUtf8(*text).c_str(), "%u %u %u", &rgb[0], &rgb[1], &rgb[2]);
    return RGB(static_cast<BYTE>(rgb[0]), static_cast<BYTE>(rgb[1]), static_cast<BYTE>(rgb[2]));
}

// Joins height, weight, italic and face with colons, such as -12:700:0:Arial. The face must stay
// last: ReadIniFont splits at the first three colons only, so a colon in the name survives.
void WriteIniFont(const char16_t* section, const char16_t* valueName, const LOGFONTW& font, const char16_t* iniPath)
{
    std::u16string face(font.lfFaceName, std::char_traits<char16_t>::length(font.lfFaceName));
    const std::string text = std::to_string(font.lfHeight) + ":" + std::to_string(font.lfWeight) + ":" +
                             std::to_string(font.lfItalic) + ":" + orquil::text::Utf16ToUtf8(face);
    orquil::ini::WriteString(section, valueName, orquil::text::Utf8ToUtf16(text), iniPath);
}

// Starts from the default font and overwrites the fields the text supplies, so -12:700 keeps the
// default italic and face. Returns result itself, null included.
LOGFONTW* ReadIniFont(LOGFONTW* result, const char16_t* section, const char16_t* valueName,
                      const LOGFONTW& defaultFont, const char16_t* iniPath)
{
    if (!result)
        return nullptr;
    *result = defaultFont;
    const auto text = orquil::ini::ReadString(section, valueName, iniPath);
    if (!text)
        return result;
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t colon = text->find(u':', start);
        if (colon == std::u16string::npos)
            break;
        parts.push_back(text->substr(start, colon - start));
        start = colon + 1;
    }
    parts.push_back(text->substr(start));
    auto number = [](const std::u16string& part) { return std::atol(orquil::text::Utf16ToUtf8(part).c_str()); };
    // An empty height keeps the default, so a value that is present but empty leaves the font
    // unchanged.
    if (parts.size() > 0 && !parts[0].empty())
        result->lfHeight = static_cast<LONG>(number(parts[0]));
    if (parts.size() > 1)
        result->lfWeight = static_cast<LONG>(number(parts[1]));
    if (parts.size() > 2)
        result->lfItalic = static_cast<BYTE>(number(parts[2]));
    if (parts.size() > 3) {
        // 31 units plus the NUL fill the 32-unit lfFaceName; a longer name is cut.
        const std::size_t length = std::min<std::size_t>(parts[3].size(), 31);
        std::memcpy(result->lfFaceName, parts[3].data(), length * sizeof(char16_t));
        result->lfFaceName[length] = u'\0';
    }
    return result;
}

int SaveListColumnWidths(const char16_t* subKeyName, const char16_t* valueName, QHeaderView* header, int count)
{
    if (!header || count < 0)
        return 0;
    const std::u16string path = u"Software\\ZEL Systems\\" + std::u16string(subKeyName ? subKeyName : u"");
    RegistryKey key;
    if (!CreateUserKey(path.c_str(), key))
        return 0;
    std::vector<std::int16_t> widths(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        widths[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(header->sectionSize(i));
    return RegSetValueExW(key.key, valueName, 0, REG_BINARY, reinterpret_cast<const BYTE*>(widths.data()),
                          static_cast<DWORD>(widths.size() * 2)) == 0
               ? 1
               : 0;
}

int RestoreListColumnWidths(const char16_t* subKeyName, const char16_t* valueName, QHeaderView* header, int count)
{
    if (!header)
        return 0;
    const std::u16string path = u"Software\\ZEL Systems\\" + std::u16string(subKeyName ? subKeyName : u"");
    const auto data = ReadUserValue(path.c_str(), valueName);
    // Refuses a record with more widths than count but accepts a shorter one: 6 bytes hold 3
    // widths, refused for count 2, while for count 5 they set columns 0 to 2.
    if (!data || data->size() / 2 > static_cast<std::size_t>(count))
        return 0;
    for (std::size_t i = 0; i < data->size() / 2; ++i) {
        std::int16_t width;
        std::memcpy(&width, data->data() + 2 * i, 2);
        header->resizeSection(static_cast<int>(i), width);
    }
    return 1;
}

// Builds the block both history savers write, and with moveCurrent also rearranges the combo
// itself. Limits of 0 or less mean no limit. A null combo, or one left without items, gives a
// single NUL, which SplitList reads as no strings.
std::u16string orquil::ui::ComboHistoryBlock(QComboBox* combo, bool moveCurrent, int itemLimit, int byteLimit)
{
    std::u16string block;
    if (!combo)
        return std::u16string(1, u'\0');
    if (moveCurrent) {
        // An item selected below the head supplies its list text; at index 0 or with none selected
        // the edit line does, as it can hold typed text that is not in the list.
        QString current = combo->currentIndex() > 0 ? combo->itemText(combo->currentIndex())
                                                    : (combo->lineEdit() ? combo->lineEdit()->text() : combo->currentText());
        current.truncate(kMaxComboText);
        if (!current.isEmpty()) {
            // Removing the old entry first keeps the text from being listed twice. The match is
            // exact and case-sensitive, so Paris and paris stay separate entries.
            const int at = combo->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (at >= 0)
                combo->removeItem(at);
            combo->insertItem(0, current);
            combo->setCurrentIndex(0);
        }
    }
    int count = combo->count();
    if (itemLimit > 0 && itemLimit < count)
        count = itemLimit;
    // Counts the closing NUL from the start, so the limit covers the whole block. With byteLimit
    // 20, abc brings 5 units or 10 bytes, de 8 units or 16 bytes, and fgh would need 24, so the
    // list ends after de. Later, shorter items are not tried.
    std::size_t characters = 1;
    for (int i = 0; i < count; ++i) {
        const std::u16string text = ToU16(combo->itemText(i));
        if (byteLimit > 0 && (characters + text.size() + 1) * 2 > static_cast<std::size_t>(byteLimit))
            break;
        characters += text.size() + 1;
        block += text;
        block += u'\0';
    }
    block += u'\0';
    return block;
}

int SaveComboHistory(QComboBox* combo, bool moveCurrent, int itemLimit, int byteLimit, const char16_t* subKey,
                     const char16_t* valueName)
{
    RegistryKey key;
    if (!combo || !CreateUserKey(subKey, key))
        return 0;
    const std::u16string block = orquil::ui::ComboHistoryBlock(combo, moveCurrent, itemLimit, byteLimit);
    return RegSetValueExW(key.key, valueName, 0, REG_BINARY, reinterpret_cast<const BYTE*>(block.data()),
                          static_cast<DWORD>(block.size() * 2)) == 0
               ? 1
               : 0;
}

// Appends to the items the combo already has. A stored list without strings still counts as
// success and returns 1.
int FillComboFromRegistryList(QComboBox* combo, const char16_t* subKey, const char16_t* valueName)
{
    const auto data = ReadUserValue(subKey, valueName);
    if (!combo || !data)
        return 0;
    for (const QString& text : SplitList(BlockFromBytes(*data)))
        combo->addItem(text);
    return 1;
}

LONG SaveComboHistoryToSettings(CRegistrySettings& settings, QComboBox* combo, bool promoteCurrent, int maxItems,
                                int maxBytes, const char16_t* name)
{
    if (!combo)
        return ERROR_INVALID_PARAMETER;
    const std::u16string block = orquil::ui::ComboHistoryBlock(combo, promoteCurrent, maxItems, maxBytes);
    return settings.WriteBinary(name, block.data(), static_cast<DWORD>(block.size() * 2));
}

// Returns 0 for success, the reverse of FillComboFromRegistryList.
LONG FillComboFromSettingsList(CRegistrySettings& settings, QComboBox* combo, const char16_t* name)
{
    if (!combo)
        return ERROR_INVALID_PARAMETER;
    DWORD size = 0;
    BYTE* data = settings.ReadAlloc(name, &size);
    if (!data)
        return ERROR_FILE_NOT_FOUND;
    // ReadAlloc hands over an array the caller must delete; copying it into the vector lets it be
    // released before the items are added.
    std::vector<BYTE> bytes(data, data + size);
    delete[] data;
    for (const QString& text : SplitList(BlockFromBytes(bytes)))
        combo->addItem(text);
    return 0;
}

int AddResourceStringToCombo(QComboBox* combo, HINSTANCE module, UINT stringId)
{
    char16_t text[256];
    if (!combo || LoadStringW(module, stringId, reinterpret_cast<LPWSTR>(text), 256) <= 0)
        return 0;
    combo->addItem(QString::fromUtf16(text));
    return 1;
}

void FillComboFromStringIds(QComboBox* combo, const int* stringIds)
{
    if (!combo || !stringIds)
        return;
    // The list must end in -1, or the loop runs past it. An id whose string cannot be loaded is
    // skipped, as the result is ignored.
    for (; *stringIds != -1; ++stringIds)
        AddResourceStringToCombo(combo, orquil::lang::GetResourceHandle(), static_cast<UINT>(*stringIds));
}

int WriteIniSection(const char16_t* section, const StringTable& lines, const char16_t* iniPath)
{
    std::vector<std::u16string> entries;
    for (int i = 0; i < lines.GetCount(); ++i)
        if (const char16_t* line = lines.GetAt(i))
            entries.emplace_back(line);
    return orquil::ini::WriteSection(section, entries, iniPath) ? 1 : 0;
}

// The table is emptied before the read, so a missing or empty section returns 0 with an empty
// table, not the old lines.
int ReadIniSection(const char16_t* section, StringTable& lines, const char16_t* iniPath)
{
    lines.RemoveAll();
    // From here the table owns what is added, which suits the new[] copies below. RemoveAll comes
    // first, so the old entries leave under the previous ownership setting.
    lines.SetOwnsItems(true);
    const auto entries = orquil::ini::ReadSection(section, iniPath);
    if (!entries || entries->empty())
        return 0;
    for (const std::u16string& entry : *entries) {
        auto* copy = new char16_t[entry.size() + 1];
        std::memcpy(copy, entry.c_str(), (entry.size() + 1) * sizeof(char16_t));
        lines.Add(copy);
    }
    return 1;
}
