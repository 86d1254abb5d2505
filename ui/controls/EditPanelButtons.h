#pragma once
// One look for the buttons of the Edit and Develop panels: their colours derive from the edit-mode
// colour set (its panel, text, shadow, hot-light and mid colours), so they follow the colour scheme.

#include "platform/base/WinTypes.h"

class CZELButtonST;

/// The shades the panel buttons are drawn with, each channel truncated to an integer.
struct EditButtonShades {
    COLORREF face = 0;    ///< 0.8 panel + 0.2 text
    COLORREF raised = 0;  ///< the face 32 lighter; a channel of 224 or more becomes 255
    COLORREF pressed = 0; ///< 0.7 shadow + 0.3 panel
    COLORREF light = 0;   ///< the mid colour 30 % toward white
    COLORREF text = 0;
    COLORREF hotLight = 0;

    static EditButtonShades Of(COLORREF panel, COLORREF text, COLORREF shadow, COLORREF hotLight, COLORREF mid);
    /// From the edit-mode colour set as the current scheme filled it.
    static EditButtonShades FromEditModeColors();
};

/// Face, text, pressed and light: the text buttons of the panels.
void ApplyEditButtonColors(CZELButtonST* button);
/// Face, text, pressed and hot-light: the icon buttons of the panels.
void ApplyPlainButtonColours(CZELButtonST* button);
/// A text button: the edit colours, square corners, shading as asked and the tooltip (none for 0).
void SetupThemedTextButton(CZELButtonST* button, UINT tooltipId, bool shaded);
/// An icon button: the plain colours, the tooltip (none for 0) and the icon of that size.
void SetupPlainIconButton(CZELButtonST* button, UINT iconId, UINT tooltipId, int iconSize);
