#pragma once
// The program's colour schemes: one process-wide table of numbered colour entries for the light (0),
// medium (1) and dark (2) schemes. Painting code asks for an entry of the current scheme each time it
// paints; nothing caches a scheme.

#include "platform/base/WinTypes.h"

#include <ctime>
#include <functional>

class CDC;

inline constexpr int SchemeCount = 3;
inline constexpr int SchemeEntryCount = 296;
inline constexpr int SchemeLight = 0;
inline constexpr int SchemeMedium = 1;
inline constexpr int SchemeDark = 2;

/// Entry of the current scheme; a plain table read (entries 0..295).
COLORREF GetSchemeColor(int entry);
/// Entry of a given scheme, for tools and tests; 0 outside the table.
COLORREF GetSchemeColorOf(int scheme, int entry);
int GetColorScheme();
/// Values above 2 (negative ones too) select the dark scheme. Builds the tables on first use and
/// refreshes the edit and develop colours.
void SetColorScheme(int scheme);
void EnsureSchemeTables();
bool AreSchemeTablesBuilt();
BOOL IsThemeActiveCached();
void ApplySchemeToEditColors();

/// Per channel trunc(b * (1 - weight) + a * weight).
COLORREF BlendColorRef(COLORREF a, COLORREF b, double weight);
/// A lighter or darker shade: the amount added to red, green and blue alike, each clamped to 0..255
/// (a saturated channel stays at its limit); the top byte of the result is 0.
COLORREF OffsetColorRef(COLORREF color, int amount);

/// A one-pixel frame inside the rectangle in exactly the colour.
void DrawFrameRect(CDC* dc, const RECT& rect, COLORREF color);
/// Fills the rectangle with exactly the colour.
void FillRectOpaque(CDC* dc, const RECT& rect, COLORREF color);

namespace orquil::ui {

/// The local time and Ctrl key state read when the tables are built; replaceable in tests.
struct SchemeBuildInputs {
    std::function<std::tm()> localTime;
    std::function<bool()> controlDown;
};
void SetSchemeBuildInputs(SchemeBuildInputs inputs);
/// Forgets the built tables so the next selection builds them again (tests only).
void ResetSchemeTablesForTest();

} // namespace orquil::ui
