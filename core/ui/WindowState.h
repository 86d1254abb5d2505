#pragma once
// Saving and restoring the state of windows and controls between runs: placements in the
// registry (the 44-byte record) or in an ini file, integers, colours and fonts in ini files,
// column widths, combo-box histories and whole ini sections.

#include "core/StringTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

class CRegistrySettings;
class QComboBox;
class QHeaderView;
class QWidget;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWDEFAULT = 10;
inline constexpr UINT WPF_RESTORETOMAXIMIZED = 2;

/// As stored: length, flags, show command, minimized and maximized positions, the normal
/// rectangle in workspace coordinates (the work area's top left is 0, 0).
struct WINDOWPLACEMENT {
    UINT length = 44;
    UINT flags = 0;
    UINT showCmd = 0;
    POINT ptMinPosition{};
    POINT ptMaxPosition{};
    RECT rcNormalPosition{};
};
static_assert(sizeof(WINDOWPLACEMENT) == 44);

struct LOGFONTW {
    LONG lfHeight = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    char16_t lfFaceName[32] = {};
};

/// The widget's placement, and applying one (shown as its show command says).
void GetWindowPlacement(QWidget* window, WINDOWPLACEMENT* placement);
void SetWindowPlacement(QWidget* window, const WINDOWPLACEMENT& placement);
/// Shows, hides, minimises or maximises the widget as the command says.
void ShowWindow(QWidget* window, int showCommand);

void SaveWindowPlacement(const char16_t* subKey, const char16_t* valueName, QWidget* window);
int RestoreWindowPlacement(const char16_t* subKey, const char16_t* valueName, QWidget* window, int showCommand);
int RestoreFrameWindowPlacement(const char16_t* subKey, const char16_t* valueName, QWidget* window, int showCommand);
void SaveWindowPlacementIni(const char16_t* iniPath, const char16_t* valueName, QWidget* window);
int RestoreWindowPlacementIni(const char16_t* iniPath, const char16_t* valueName, QWidget* window, int showCommand);

void WriteIniInt(const char16_t* section, const char16_t* valueName, int value, const char16_t* iniPath);
void WriteIniColor(const char16_t* section, const char16_t* valueName, COLORREF color, const char16_t* iniPath);
COLORREF ReadIniColor(const char16_t* section, const char16_t* valueName, COLORREF defaultColor,
                      const char16_t* iniPath);
void WriteIniFont(const char16_t* section, const char16_t* valueName, const LOGFONTW& font, const char16_t* iniPath);
LOGFONTW* ReadIniFont(LOGFONTW* result, const char16_t* section, const char16_t* valueName,
                      const LOGFONTW& defaultFont, const char16_t* iniPath);

/// Widths of the first count columns under "Software\ZEL Systems\<subKeyName>", 16 bits each.
int SaveListColumnWidths(const char16_t* subKeyName, const char16_t* valueName, QHeaderView* header, int count);
int RestoreListColumnWidths(const char16_t* subKeyName, const char16_t* valueName, QHeaderView* header, int count);

/// The combo's items as a double-null list (REG_BINARY); see the limits on each.
int SaveComboHistory(QComboBox* combo, bool moveCurrent, int itemLimit, int byteLimit, const char16_t* subKey,
                     const char16_t* valueName);
int FillComboFromRegistryList(QComboBox* combo, const char16_t* subKey, const char16_t* valueName);
/// The same through a settings object (its write and read fall-backs); 0 or the registry error.
LONG SaveComboHistoryToSettings(CRegistrySettings& settings, QComboBox* combo, bool promoteCurrent, int maxItems,
                                int maxBytes, const char16_t* name);
LONG FillComboFromSettingsList(CRegistrySettings& settings, QComboBox* combo, const char16_t* name);
int AddResourceStringToCombo(QComboBox* combo, HINSTANCE module, UINT stringId);
/// Strings of the loaded language bundle, the list ended by -1.
void FillComboFromStringIds(QComboBox* combo, const int* stringIds);

int WriteIniSection(const char16_t* section, const StringTable& lines, const char16_t* iniPath);
int ReadIniSection(const char16_t* section, StringTable& lines, const char16_t* iniPath);

namespace orquil::ui {
/// The double-null block of a combo's items after promoting the current text; the limits as
/// SaveComboHistory takes them.
std::u16string ComboHistoryBlock(QComboBox* combo, bool moveCurrent, int itemLimit, int byteLimit);
} // namespace orquil::ui
