/*
 * Lets the user blur or sharpen parts of a picture with a brush whose strokes the host paints.
 * Sliders, mode buttons, stored presets and brush messages end in PushSettings, which copies the
 * page's values into the host's DrawingToolSettings and has them applied. BuildControls makes the
 * widgets, then calls Initialise, which sizes the nib from the working picture, selects the tool
 * and notes the undo position that RevertToolEdits needs later. The largest nib depends on the
 * picture, so presets store the nib as a percentage of it.
 */
#include "edit/pages/effects/DetailBrushPage.h"

#include "edit/drawing/DrawingToolSettings.h"
#include "edit/pages/PageControls.h"
#include "edit/pages/PageStrings.h"
#include "imaging/CDIB.h"
#include "imaging/CEITCCXMLParser.h"
#include "ui/sliders/CFancySlider.h"

#include <QRadioButton>

#include <algorithm>
#include <cmath>

using orquil::pages::PageString;

namespace orquil::effects {

// A 4000 x 3000 picture has a diagonal of 5000 and so gives 1250. The cast cuts the root to a
// whole number before the integer division by 4: 5 x 5 gives 7 / 4 = 1.
int MaxNibWidth(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Widened to double before multiplying, since the squares of large sides would overflow an
    // int.
    const int d = static_cast<int>(std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height)) / 4;
    return d >= 2 ? d : 1;
}

} // namespace orquil::effects

CDetailBrushDlg::CDetailBrushDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    m_feathering.SetValue(20);
    m_strength.SetValue(50);
    m_radius.SetValue(2);
    m_threshold.SetValue(1);
    m_nib.SetValue(1);
}

// Null when there is no host or the host has no brush support, so callers test the result before
// using it.
IBrushHost* CDetailBrushDlg::Host() const
{
    return dynamic_cast<IBrushHost*>(GetHost());
}

BOOL CDetailBrushDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 0x4006, 0x7);
}

std::u16string CDetailBrushDlg::GetPageTitle() const
{
    return PageString(26230);
}

void CDetailBrushDlg::Initialise()
{
    CDIBPtr working;
    if (GetHost())
        GetHost()->GetWorkingImage(&working);
    // Stays 0 without a picture. SetNib then allows only 1, and the preset methods skip the
    // percentage arithmetic.
    m_maxNib = working.IsValid() ? orquil::effects::MaxNibWidth(working->GetWidth(), working->GetHeight()) : 0;
    // A fifth of the maximum: 1250 gives 250, while 9 gives 9 / 5 = 1 and falls back to 1.
    m_defaultNib = m_maxNib / 5 >= 2 ? m_maxNib / 5 : 1;
    m_nib.SetValue(m_defaultNib);
    if (CFancySlider* slider = m_nib.GetSlider())
        slider->SetRangeAndValue(1.0f, static_cast<float>(std::max(m_maxNib, 1)), static_cast<float>(m_defaultNib));
    SetBlur(true);
    if (IBrushHost* host = Host()) {
        // The brush paints on the edited picture: nothing another page left over it stays.
        host->ShowEditedPicture();
        host->SelectDrawingTool(11, 1);
        // Noted before the user can paint from this page, so the strokes made here lie after this
        // position.
        m_openPosition = host->GetUndoPosition();
    }
    m_initialised = true;
    // SetBlur has pushed once already, but before the tool was selected. This push writes to the
    // settings the host hands out after the selection.
    PushSettings();
}

void CDetailBrushDlg::SetNib(int value)
{
    // The inner max keeps the upper bound at 1 or more when m_maxNib is 0; std::clamp is undefined
    // when its bounds are reversed.
    m_nib.SetValue(std::clamp(value, 1, std::max(m_maxNib, 1)));
}

// Can run before the controls exist: each widget pointer is tested, and the mode itself is kept in
// m_blur.
void CDetailBrushDlg::SetBlur(bool blur)
{
    m_blur = blur;
    if (m_blurButton) {
        // Checking a button from code would otherwise emit its toggled signal as if the user had
        // switched it.
        const QSignalBlocker quiet(m_blurButton);
        m_blurButton->setChecked(m_blur);
    }
    if (m_sharpenButton) {
        const QSignalBlocker quiet(m_sharpenButton);
        m_sharpenButton->setChecked(!m_blur);
    }
    for (CSafeFancySlider* slider : {&m_radius, &m_threshold})
        if (slider->GetSlider())
            slider->GetSlider()->setVisible(!m_blur);
    if (m_blurHint)
        m_blurHint->setVisible(m_blur);
    PushSettings();
}

void CDetailBrushDlg::PushSettings()
{
    // Set while RevertToolEdits takes the strokes back, so that messages arriving in that time
    // cannot write the page's values to the host.
    if (m_busy)
        return;
    IBrushHost* host = Host();
    DrawingToolSettings* settings = host ? host->GetDrawingToolSettings() : nullptr;
    if (!settings)
        return;
    const int nib = GetNib();
    settings->Width = nib;
    // Feathering is a percentage of the nib, cut to whole pixels: 20 at a nib of 250 gives 50, but
    // at a nib of 4 gives 0.8 and so 0.
    const int feather = static_cast<int>(GetFeathering() / 100.0 * nib);
    settings->Feather = feather;
    settings->CloneFeather = feather;
    settings->EffectAmount = m_strength.GetValue();
    settings->EffectRadius = m_radius.GetValue();
    settings->EffectThreshold = m_threshold.GetValue();
    settings->BrushEffect = m_blur ? 5 : 6;
    host->ApplyDrawingToolSettings();
}

void CDetailBrushDlg::RevertToolEdits()
{
    // The strokes' own setting changes are not pushed back meanwhile.
    m_busy = 1;
    TakeBackStrokes(GetHost(), Host(), m_openPosition, PageString(26197));
    m_busy = 0;
}

// The choice between blurring and sharpening is left as it is. The nib goes back to the default
// that Initialise worked out for the picture, not to a fixed number.
void CDetailBrushDlg::ResetToDefaults()
{
    m_feathering.SetValue(20);
    m_strength.SetValue(50);
    m_threshold.SetValue(1);
    m_radius.SetValue(2);
    SetNib(m_defaultNib);
    if (GetHost())
        GetHost()->RequestPreview(1, 1, 1, 0);
    PushSettings();
}

void CDetailBrushDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        // One value carried from id to id, as stored texts expect.
        std::int32_t v = m_blur ? 1 : 0;
        // If an id is absent, v still holds the value before it: a text with FeatheringRadius 30
        // and no Strength gives a strength of 30. The order of the reads is therefore part of the
        // result.
        parser.ReadInt(u"Blur", v);
        const bool blur = v != 0;
        parser.ReadInt(u"Sharpen", v);
        const bool sharpen = v != 0;
        parser.ReadInt(u"FeatheringRadius", v);
        m_feathering.SetValue(std::clamp(v, 0, 100));
        parser.ReadInt(u"Strength", v);
        m_strength.SetValue(std::clamp(v, 1, 100));
        parser.ReadInt(u"Radius", v);
        m_radius.SetValue(std::clamp(v, 1, 100));
        parser.ReadInt(u"Threshold", v);
        m_threshold.SetValue(std::clamp(v, 1, 100));
        // Kept apart from v, with -1 standing for absent, so a text without a width leaves the nib
        // alone instead of inheriting the threshold.
        std::int32_t percent = -1;
        if (parser.ReadInt(u"NibWidth", percent) && percent >= 0 && m_maxNib > 0)
            SetNib(static_cast<int>(m_maxNib * static_cast<double>(std::min(percent, 100)) / 100 + 0.5));
        // Sharpening is chosen only when Blur is off and Sharpen is on. With both on or both off,
        // the brush blurs.
        SetBlur(blur || !sharpen);
    }
    PushSettings();
}

// The nib is written as a whole percentage of the maximum, so reading it back can shift it
// slightly: 253 of 1250 is 20.24 %, stored as 20, which returns as 250.
void CDetailBrushDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"DetailBrush");
    parser.WriteInt(u"Blur", m_blur ? 1 : 0);
    parser.WriteInt(u"Sharpen", m_blur ? 0 : 1);
    parser.WriteInt(u"FeatheringRadius", GetFeathering());
    parser.WriteInt(u"Strength", m_strength.GetValue());
    parser.WriteInt(u"Radius", m_radius.GetValue());
    parser.WriteInt(u"Threshold", m_threshold.GetValue());
    // Without a picture there is no maximum: the nib counts as the whole of it.
    parser.WriteInt(u"NibWidth", m_maxNib > 0 ? static_cast<int>(GetNib() / static_cast<double>(m_maxNib) * 100 + 0.5)
                                              : 100);
    parser.Write(text);
}

bool CDetailBrushDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged || message == kBrushRefresh) {
        PushSettings();
        return true;
    }
    if (message == kBrushValue) {
        // wParam tells which setting the value is for: 0 nib, 1 feathering, 2 strength. Another
        // number changes nothing but still counts as handled.
        const int value = static_cast<int>(lParam);
        if (wParam == 0)
            SetNib(value);
        else if (wParam == 1)
            m_feathering.SetValue(std::clamp(value, 0, 100));
        else if (wParam == 2)
            m_strength.SetValue(std::clamp(value, 1, 100));
        PushSettings();
        return true;
    }
    if (message == kWheel) {
        const bool shift = Host() && Host()->IsShiftDown();
        // With Shift the wheel changes the feathering, whose range ends at 100; otherwise it
        // changes the nib.
        const int maximum = shift ? 100 : std::max(m_maxNib, 1);
        // One notch moves 1.5 % of the range, cut to a whole number: 18 for a maximum of 1250, 1
        // for feathering. The floor of 1 keeps the wheel working for small maximums.
        const int step = std::max(1, static_cast<int>(maximum * 0.015));
        // The cast to short restores the sign of the wheel movement, so -120 gives -1. Movements
        // smaller than 120 give 0 and are not added up.
        const int notches = static_cast<int>(static_cast<short>(wParam)) / 120;
        if (shift)
            m_feathering.SetValue(std::clamp(GetFeathering() + step * notches, 0, 100));
        else
            SetNib(GetNib() + step * notches);
        PushSettings();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

int CDetailBrushDlg::BuildControls(QWidget* surface)
{
    int y = 4;
    struct Row {
        CSafeFancySlider* slider;
        int id, caption, lo, hi;
    };
    CDIBPtr working;
    if (GetHost())
        GetHost()->GetWorkingImage(&working);
    // Worked out here because m_maxNib is not set until Initialise runs at the end of this method.
    const int maxNib = working.IsValid() ? orquil::effects::MaxNibWidth(working->GetWidth(), working->GetHeight()) : 1;
    for (const Row& row : {Row{&m_nib, 26914, 26956, 1, std::max(maxNib, 1)}, Row{&m_feathering, 26915, 26957, 0, 100},
                           Row{&m_strength, 26920, 26746, 1, 100}, Row{&m_radius, 27683, 26724, 1, 100},
                           Row{&m_threshold, 26917, 26725, 1, 100}}) {
        CFancySlider* control = row.slider->Create(surface, row.id, 7, y, PageString(row.caption), row.lo, row.hi, 36);
        FitSlider(control);
        y += control->height() + 8;
    }
    auto* blur = new QRadioButton(QString::fromStdU16String(PageString(26639)), surface);
    blur->setProperty("controlId", kBlurId);
    // Qt refuses to uncheck the checked button of an auto-exclusive group, which would get in the
    // way of SetBlur, as it sets both buttons itself.
    blur->setAutoExclusive(false);
    blur->move(12, y);
    blur->adjustSize();
    auto* sharpen = new QRadioButton(QString::fromStdU16String(PageString(26640)), surface);
    sharpen->setProperty("controlId", kSharpenId);
    sharpen->setAutoExclusive(false);
    sharpen->move(12, y + 22);
    sharpen->adjustSize();
    m_blurButton = blur;
    m_sharpenButton = sharpen;
    // Blurring needs no radius or threshold: a line says how the brush is used instead.
    auto* hint = new QLabel(QString::fromStdU16String(PageString(kBlurHintId)), surface);
    hint->setProperty("controlId", kBlurHintId);
    hint->setWordWrap(true);
    hint->setGeometry(12, y + 48, std::max(surface->width() - 24, 160), 36);
    hint->setVisible(m_blur);
    m_blurHint = hint;
    // Has to follow the creation of the controls, because it sets the nib slider's range and,
    // through SetBlur, the buttons, the hint and the visibility of two sliders.
    Initialise();
    return y + 90;
}

bool CDetailBrushDlg::OnCommand(int id, int code)
{
    if (id == kBlurId || id == kSharpenId) {
        SetBlur(id == kBlurId);
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}
