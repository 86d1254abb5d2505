#pragma once
// The process-wide edit and develop colour set. The colour schemes refresh it whenever a scheme
// is applied; the edit panels read it when they paint. The edit session subsystem adds its own
// members to this class.

#include "platform/base/WinTypes.h"

#include <array>

class EditModeColors {
public:
    /// Brush colours in the order the schemes write them.
    static constexpr int BrushCount = 6;
    /// Plain colours in the order the schemes write them.
    static constexpr int ColorCount = 22;
    /// The slots the panels' buttons read.
    static constexpr int PanelBrush = 0;
    static constexpr int MidBrush = 2;
    static constexpr int ShadowColor = 1;
    static constexpr int TextColor = 2;
    static constexpr int HotLightColor = 3;

    /// Stores a brush colour; its solid brush is recreated (and counted) only when it changed.
    void SetBrushColor(int slot, COLORREF color);
    void SetColor(int slot, COLORREF color);
    void SetDarkScheme(bool dark) { m_darkScheme = dark; }

    COLORREF GetBrushColor(int slot) const;
    COLORREF GetColor(int slot) const;
    bool IsDarkScheme() const { return m_darkScheme; }
    /// How many times a brush was recreated.
    int GetChangeCount() const { return m_changeCount; }

    static EditModeColors& Instance();

private:
    std::array<COLORREF, BrushCount> m_brushColors{};
    std::array<bool, BrushCount> m_brushMade{};
    std::array<COLORREF, ColorCount> m_colors{};
    bool m_darkScheme = false;
    int m_changeCount = 0;
};
