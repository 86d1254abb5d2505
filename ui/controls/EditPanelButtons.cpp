/*
 * Computes the shades of the panel buttons from the edit-mode colours and hands them to
 * CZELButtonST. The Setup functions call the Apply functions, which fetch fresh shades at each
 * call, so a changed scheme reaches a button through this code only when one of them runs again. A
 * null button is ignored.
 */
#include "ui/controls/EditPanelButtons.h"

#include "platform/lang/LanguageBundle.h"
#include "ui/ColorSchemes.h"
#include "ui/EditModeColors.h"
#include "ui/controls/CZELButtonST.h"

namespace {

// wa × a + wb × b + offset per channel, truncated.
COLORREF Mix(COLORREF a, double wa, COLORREF b, double wb, double offset = 0.0)
{
    // Only the upper end is clamped, so weights and offset must not make a channel negative. A
    // channel of 101 at weight 0.8 mixed with 0 gives 80.8, stored as 80.
    const auto channel = [wa, wb, offset](int ca, int cb) {
        const double value = wa * ca + wb * cb + offset;
        return static_cast<BYTE>(value > 255.0 ? 255 : static_cast<int>(value));
    };
    return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
               channel(GetBValue(a), GetBValue(b)));
}

COLORREF Raise(COLORREF face)
{
    // From 224 on, adding 32 would pass 255 and wrap in the byte: 224 + 32 = 256 would become 0.
    const auto channel = [](int value) { return static_cast<BYTE>(value >= 224 ? 255 : value + 32); };
    return RGB(channel(GetRValue(face)), channel(GetGValue(face)), channel(GetBValue(face)));
}

void SetTooltip(CZELButtonST* button, UINT tooltipId)
{
    // An id of 0 leaves the button's present tooltip as it is; it does not clear it.
    if (tooltipId != 0)
        button->SetTooltipText(orquil::lang::LoadString(tooltipId));
}

} // namespace

EditButtonShades EditButtonShades::Of(COLORREF panel, COLORREF text, COLORREF shadow, COLORREF hotLight, COLORREF mid)
{
    EditButtonShades shades;
    shades.face = Mix(panel, 0.8, text, 0.2);
    shades.raised = Raise(shades.face);
    shades.pressed = Mix(shadow, 0.7, panel, 0.3);
    // The offset 76.5 is 0.3 × 255, the white share of the mix, so black with weight 0 adds
    // nothing. A mid channel of 100 gives 70 + 76.5, stored as 146.
    shades.light = Mix(mid, 0.7, RGB(0, 0, 0), 0.0, 76.5);
    shades.text = text;
    shades.hotLight = hotLight;
    return shades;
}

EditButtonShades EditButtonShades::FromEditModeColors()
{
    EnsureSchemeTables(); // the first build of the tables fills the set
    const EditModeColors& colors = EditModeColors::Instance();
    return Of(colors.GetBrushColor(EditModeColors::PanelBrush), colors.GetColor(EditModeColors::TextColor),
              colors.GetColor(EditModeColors::ShadowColor), colors.GetColor(EditModeColors::HotLightColor),
              colors.GetBrushColor(EditModeColors::MidBrush));
}

void ApplyEditButtonColors(CZELButtonST* button)
{
    if (!button)
        return;
    const EditButtonShades shades = EditButtonShades::FromEditModeColors();
    button->SetButtonColors(shades.face, shades.text, shades.pressed, shades.light, TRUE);
}

void ApplyPlainButtonColours(CZELButtonST* button)
{
    if (!button)
        return;
    const EditButtonShades shades = EditButtonShades::FromEditModeColors();
    button->SetButtonColors(shades.face, shades.text, shades.pressed, shades.hotLight, TRUE);
}

void SetupThemedTextButton(CZELButtonST* button, UINT tooltipId, bool shaded)
{
    if (!button)
        return;
    ApplyEditButtonColors(button);
    // This change asks for no repaint because the SetShaded call after it asks for one that shows
    // both.
    button->SetRoundedBorder(FALSE, FALSE);
    button->SetShaded(shaded ? TRUE : FALSE, TRUE);
    SetTooltip(button, tooltipId);
}

void SetupPlainIconButton(CZELButtonST* button, UINT iconId, UINT tooltipId, int iconSize)
{
    if (!button)
        return;
    ApplyPlainButtonColours(button);
    SetTooltip(button, tooltipId);
    button->SetIcon(iconId, iconSize, iconSize);
}
