/*
 * Turns the page's mode, tone, sliders and four remembered ranges into settings of the host's
 * brush, which does the painting. Nearly every change ends in ApplySettings, which works out the
 * visible controls, recalls the range of the mode and tone pair, and hands the result to the host.
 * RenderFilteredImage only draws a map of the affected tones while the user moves the range
 * slider; moving the pointer over the page switches back to the picture. Initialise runs once the
 * controls are built, because the brush sizes come from the working image.
 */
#include "edit/pages/DodgeBurnPage.h"

#include "edit/drawing/DrawingToolSettings.h"
#include "edit/pages/PageStrings.h"
#include "imaging/CDIB.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/filters/effects/ToneCurvePresets.h"
#include "imaging/params/ToneParams.h"
#include "ui/sliders/CFancySlider.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QLabel>

#include <algorithm>
#include <cmath>

using orquil::pages::PageString;

namespace {

constexpr int kTitle = 26178;
constexpr int kWidthCaption = 26291;
constexpr int kRangeCaption = 26292;
constexpr int kSaturateCaption = 26293;
constexpr int kUndoText = 26294;
constexpr int kModeGroup = 26295;
constexpr int kToneGroup = 26296;
constexpr int kBrushGroup = 26297;

constexpr int kDefaultFeathering = 20;
constexpr int kDefaultStrength = 20;

// The XML ids of the check buttons, in CDodgeAndBurnToolDlg::Check order.
constexpr const char16_t* kCheckIds[] = {u"Dodge",  u"Burn",    u"Saturate", u"Desaturate", u"Blur",
                                         u"Sharpen", u"Shadows", u"Midtones", u"Highlights"};
// The stored ranges as the text names them, by range key.
constexpr const char16_t* kRangeIds[] = {nullptr, u"DSRange", u"DHRange", u"BSRange", u"BHRange"};

bool IsModeCheck(int check)
{
    // Depends on the order of the Check values: the modes come first and end with kSharpen, the
    // tones follow.
    return check <= CDodgeAndBurnToolDlg::kSharpen;
}

} // namespace

namespace orquil::pages {

void BuildDodgeBurnToneTable(int* table, bool shadows, int strength, int range)
{
    // Both inputs are limited before a curve is built: range to 1 to 100, strength to -100 to 100.
    // The sign of the strength gives the direction; the page passes a negative one for burn.
    const int r = std::clamp(range, 1, 100);
    const int s = std::clamp(strength, -100, 100);
    if (shadows)
        BuildShadowCurve(table, s, r);
    else
        BuildHighlightCurve(table, s, r);
}

} // namespace orquil::pages

CDodgeAndBurnToolDlg::CDodgeAndBurnToolDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    m_width.SetValue(1);
    m_feathering.SetValue(kDefaultFeathering);
    m_strength.SetValue(kDefaultStrength);
    m_range.SetValue(100);
    // One mode and one tone must be on from the start; burn with shadows makes GetRangeKey return
    // 3.
    m_checks[kBurn] = true;
    m_checks[kShadows] = true;
}

IBrushHost* CDodgeAndBurnToolDlg::Host() const
{
    // Gives null both without a host and with a host that has no brush interface, so each caller
    // has to test the result.
    return dynamic_cast<IBrushHost*>(GetHost());
}

BOOL CDodgeAndBurnToolDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 0x4006, 0x7);
}

std::u16string CDodgeAndBurnToolDlg::GetPageTitle() const
{
    return PageString(kTitle);
}

void CDodgeAndBurnToolDlg::Initialise()
{
    CDIBPtr working;
    if (GetHost())
        GetHost()->GetWorkingImage(&working);
    // The widest brush is a quarter of the picture's diagonal and the default a fifth of that: a
    // diagonal of 5000 gives 1250 and 250. Zero stands for "no picture", which the text reader and
    // writer test for.
    m_maxWidth = working.IsValid() ? std::max(1, static_cast<int>(working->GetDiagonal() / 4)) : 0;
    m_defaultWidth = std::max(1, m_maxWidth / 5);
    // The slider's range is set before the value below, so that the default width lies within it.
    if (CFancySlider* slider = m_width.GetSlider())
        slider->SetRangeAndValue(1.0f, static_cast<float>(std::max(m_maxWidth, 1)), static_cast<float>(m_defaultWidth));
    m_width.SetValue(m_defaultWidth);
    m_checks[kBlur] = m_checks[kSharpen] = false;
    m_vibrance = false;
    ApplySettings();
    if (IBrushHost* host = Host()) {
        host->SelectDrawingTool(11, 1);
        // Marks where the page's strokes begin in the undo list; RevertToolEdits takes strokes
        // back to this position.
        m_openPosition = host->GetUndoPosition();
    }
    // Sent again after the tool is selected, so the tool ends up with the page's values whatever
    // the selection did to them.
    ApplySettings();
}

void CDodgeAndBurnToolDlg::SetWidth(int value)
{
    // The upper limit is held at 1 or more because m_maxWidth is 0 without a picture, and
    // std::clamp needs its bounds in order.
    m_width.SetValue(std::clamp(value, 1, std::max(m_maxWidth, 1)));
}

// Numbers the pairs that own a range: 1 dodge shadows, 2 dodge highlights, 3 burn shadows, 4 burn
// highlights, and 0 for the rest. The keys index m_ranges and kRangeIds, so the numbering must
// match both. Burn is tested first, as in ApplySettings, in case a text turns on both modes.
int CDodgeAndBurnToolDlg::GetRangeKey() const
{
    if (m_checks[kBurn] && m_checks[kShadows])
        return 3;
    if (m_checks[kBurn] && m_checks[kHighlights])
        return 4;
    if (m_checks[kDodge] && m_checks[kShadows])
        return 1;
    if (m_checks[kDodge] && m_checks[kHighlights])
        return 2;
    return 0;
}

void CDodgeAndBurnToolDlg::StoreRange()
{
    // Key 0 has no memory of its own, so with midtones or a colour mode nothing is stored.
    if (const int key = GetRangeKey())
        m_ranges[static_cast<std::size_t>(key)] = GetRange();
}

void CDodgeAndBurnToolDlg::Click(Check check)
{
    if (check < 0 || check >= kCheckCount)
        return;
    // Each group holds one checked button: the modes, and the tones.
    const bool mode = IsModeCheck(check);
    // Only buttons of the clicked one's group change: clicking burn clears dodge but leaves
    // shadows checked.
    for (int other = 0; other < kCheckCount; ++other)
        if (IsModeCheck(other) == mode)
            m_checks[static_cast<std::size_t>(other)] = other == check;
    ApplySettings();
}

void CDodgeAndBurnToolDlg::SetVibrance(bool on)
{
    m_vibrance = on;
    ApplySettings();
}

void CDodgeAndBurnToolDlg::SetRangeByUser(int value)
{
    m_range.SetValue(std::clamp(value, 1, 100));
    // The new value must be stored before ApplySettings runs, which loads the slider from m_ranges
    // and would otherwise bring back the old one.
    StoreRange();
    // Set before the preview request, because RenderFilteredImage refuses to draw the map without
    // it.
    m_rangeChanged = true;
    if (GetHost())
        GetHost()->RequestPreview(1, 0, 1, 0);
    ApplySettings();
}

void CDodgeAndBurnToolDlg::SyncButtons()
{
    for (int i = 0; i < kCheckCount; ++i)
        if (QAbstractButton* button = m_buttons[static_cast<std::size_t>(i)]) {
            // Signals are blocked so that showing the state does not announce itself as a new
            // change of the button.
            const QSignalBlocker quiet(button);
            button->setChecked(m_checks[static_cast<std::size_t>(i)]);
        }
    for (int tone : {kShadows, kMidtones, kHighlights})
        if (QAbstractButton* button = m_buttons[static_cast<std::size_t>(tone)])
            button->setVisible(m_tonesShown);
    for (int hidden : {kBlur, kSharpen})
        if (QAbstractButton* button = m_buttons[static_cast<std::size_t>(hidden)])
            button->setVisible(false);
    if (m_toneCaption)
        m_toneCaption->setVisible(m_tonesShown);
    if (m_vibranceButton) {
        const QSignalBlocker quiet(m_vibranceButton);
        m_vibranceButton->setChecked(m_vibrance);
        m_vibranceButton->setVisible(m_vibranceShown);
    }
    if (CFancySlider* slider = m_range.GetSlider())
        slider->setVisible(m_rangeShown);
}

void CDodgeAndBurnToolDlg::ApplySettings()
{
    // While RevertToolEdits is taking strokes back, nothing is sent to the brush.
    if (m_busy)
        return;
    const bool colourMode = m_checks[kSaturate] || m_checks[kDesaturate];
    const bool detailMode = m_checks[kBlur] || m_checks[kSharpen];
    m_vibranceShown = colourMode;
    m_tonesShown = !colourMode && !detailMode;
    const bool toneMode = m_checks[kDodge] || m_checks[kBurn];
    // Midtones have no range, so the slider shows only for dodge or burn with shadows or
    // highlights.
    m_rangeShown = toneMode && (m_checks[kShadows] || m_checks[kHighlights]);
    // Brings back the range last used with this pair: going from burn shadows to burn highlights
    // replaces the value under key 3 by the one under key 4.
    if (const int key = GetRangeKey())
        m_range.SetValue(m_ranges[static_cast<std::size_t>(key)]);
    SyncButtons();

    IBrushHost* host = Host();
    DrawingToolSettings* settings = host ? host->GetDrawingToolSettings() : nullptr;
    // The page's own controls are already up to date here; without a brush host there is nothing
    // further to do.
    if (!settings)
        return;
    const int width = GetBrushWidth();
    settings->Width = width;
    // Feathering is a percentage of the width and is cut down to whole pixels: a width of 250 at
    // 20 gives 50, a width of 7 gives 1.
    const int feather = static_cast<int>(static_cast<double>(width) * GetFeathering() / 100.0);
    settings->Feather = feather;
    settings->CloneFeather = feather;
    int strength = GetStrength();
    // Mode 4 serves desaturation through a negative amount: a strength of 20 is sent as -20. The
    // other modes send it unchanged.
    int mode = 4;
    if (m_checks[kBurn])
        mode = 2;
    else if (m_checks[kDodge])
        mode = 1;
    else if (m_checks[kSaturate])
        mode = 3;
    else
        strength = -strength; // desaturate, and blur or sharpen, which this page does not offer
    settings->BrushEffect = mode;
    settings->EffectAmount = strength;
    // Modes 3 and 4 read the vibrance flag and modes 1 and 2 a tone, so only the matching field is
    // written and the other keeps its last value.
    if (mode >= 3) {
        settings->EffectFlag = m_vibrance ? 1 : 0;
    } else {
        int tone = 3;
        if (m_checks[kShadows])
            tone = 0;
        else if (m_checks[kHighlights])
            tone = 2;
        else if (m_checks[kMidtones])
            tone = 1;
        settings->EffectCurve = tone;
    }
    settings->EffectParam = GetRange();
    // Must come last: the lines above only fill in the structure, and this call tells the host to
    // use it.
    host->ApplyDrawingToolSettings();
}

// Tells whether the user is still working on the page. A held left button counts even outside it,
// since a slider drag may leave the page. A function set in m_pointerEngaged replaces the whole
// test.
bool CDodgeAndBurnToolDlg::PointerEngaged() const
{
    if (m_pointerEngaged)
        return m_pointerEngaged();
    if (QApplication::mouseButtons() & Qt::LeftButton)
        return true;
    return isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
}

BOOL CDodgeAndBurnToolDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                               ImagingProgress progress, void* context, RenderRequest& request)
{
    // FALSE means that no map is drawn. The comparison with m_lastRange keeps the same map from
    // being drawn twice in a row; OnPointerOverPage clears it with -1, a value no range has.
    if (!source.IsValid() || !m_rangeChanged || !PointerEngaged() || GetRange() == m_lastRange)
        return FALSE;
    // Midtones have no curve in BuildDodgeBurnToneTable, so there is no map for them.
    if (!m_checks[kShadows] && !m_checks[kHighlights])
        return FALSE;
    std::array<std::int32_t, 256> table{};
    const int strength = m_checks[kBurn] ? -GetStrength() : GetStrength();
    orquil::pages::BuildDodgeBurnToneTable(table.data(), m_checks[kShadows], strength, GetRange());
    CCurveVisualizer visualizer;
    CCurveVisualizerParams params;
    params.curve = table.data();
    params.progress = progress;
    params.progressUser = context;
    CDIBPtr out;
    output = visualizer.Apply(out, source, params);
    if (!output.IsValid())
        return FALSE;
    request.secondaryImage = 1;
    if (IBrushHost* host = Host())
        host->ShowPageMapView(true);
    // Noted only after success, so a failed attempt is repeated at the next request for the same
    // range.
    m_lastRange = GetRange();
    return TRUE;
}

void CDodgeAndBurnToolDlg::OnPointerOverPage()
{
    if (IBrushHost* host = Host())
        host->ShowPageMapView(false);
    // The next move of the range slider shows the map again, even at the same value.
    m_lastRange = -1;
}

void CDodgeAndBurnToolDlg::RevertToolEdits()
{
    // Makes ApplySettings return at once if taking back the strokes leads to a call of it.
    m_busy = 1;
    TakeBackStrokes(GetHost(), Host(), m_openPosition, PageString(kUndoText));
    m_busy = 0;
}

void CDodgeAndBurnToolDlg::ResetToDefaults()
{
    m_checks[kShadows] = true;
    m_checks[kMidtones] = m_checks[kHighlights] = false;
    m_checks[kBurn] = true;
    m_checks[kSaturate] = m_checks[kDesaturate] = m_checks[kDodge] = false;
    m_feathering.SetValue(kDefaultFeathering);
    m_strength.SetValue(kDefaultStrength);
    SetWidth(m_defaultWidth);
    m_range.SetValue(100);
    // All four memories are reset, not only the current one; otherwise ApplySettings below would
    // load an old range back into the slider.
    m_ranges.fill(100);
    StoreRange();
    if (GetHost())
        GetHost()->RequestPreview(1, 1, 1, 0);
    ApplySettings();
}

void CDodgeAndBurnToolDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    // An unreadable text changes no value; the present settings are simply sent to the brush
    // again.
    if (!parser.Parse(entry.text)) {
        ApplySettings();
        return;
    }
    // A value missing from the text keeps its control as it is.
    for (int i = 0; i < kCheckCount; ++i) {
        std::int32_t v = 0;
        if (parser.ReadInt(kCheckIds[i], v))
            m_checks[static_cast<std::size_t>(i)] = v != 0;
    }
    std::int32_t v = 0;
    if (parser.ReadInt(u"Vibrance", v))
        m_vibrance = v != 0;
    if (parser.ReadInt(u"FeatheringRadius", v))
        m_feathering.SetValue(std::clamp(v, 0, 100));
    if (parser.ReadInt(u"Strength", v))
        m_strength.SetValue(std::clamp(v, 1, 100));
    for (int key = 1; key <= 4; ++key)
        if (parser.ReadInt(kRangeIds[key], v))
            m_ranges[static_cast<std::size_t>(key)] = std::clamp(v, 1, 100);
    if (const int key = GetRangeKey())
        m_range.SetValue(m_ranges[static_cast<std::size_t>(key)]);
    std::int32_t percent = 0;
    // The width is stored as a percentage of the maximum, so a preset suits pictures of other
    // sizes: 20 gives 250 where the maximum is 1250 and 100 where it is 500. Zero becomes a width
    // of 1 in SetWidth. Without a picture the value is ignored.
    if (parser.ReadInt(u"NibWidth", percent) && m_maxWidth > 0)
        SetWidth(static_cast<int>(m_maxWidth * static_cast<double>(std::clamp(percent, 0, 100)) / 100 + 0.5));
    ApplySettings();
}

// Writes the values that SetXMLParameterString reads. The width becomes a rounded percentage: 250
// of 1250 is written as 20, and 1 of 1250 as 0, which is read back as a width of 1.
void CDodgeAndBurnToolDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"DodgeAndBurn");
    for (int i = 0; i < kCheckCount; ++i)
        parser.WriteInt(kCheckIds[i], m_checks[static_cast<std::size_t>(i)] ? 1 : 0);
    parser.WriteInt(u"Vibrance", m_vibrance ? 1 : 0);
    parser.WriteInt(u"FeatheringRadius", GetFeathering());
    parser.WriteInt(u"Strength", GetStrength());
    for (int key = 1; key <= 4; ++key)
        parser.WriteInt(kRangeIds[key], m_ranges[static_cast<std::size_t>(key)]);
    // Without a picture there is no maximum: the width counts as the whole of it.
    parser.WriteInt(u"NibWidth", m_maxWidth > 0
                                     ? static_cast<int>(GetBrushWidth() / static_cast<double>(m_maxWidth) * 100 + 0.5)
                                     : 100);
    parser.Write(text);
}

bool CDodgeAndBurnToolDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged) {
        // A moved range slider takes its own path because its value must be stored under the
        // current key and the map requested. The other sliders already hold their values, so
        // sending the settings is enough.
        if (m_range.IsSlider(reinterpret_cast<const void*>(wParam))) {
            SetRangeByUser(m_range.GetValue());
            return true;
        }
        ApplySettings();
        return true;
    }
    if (message == kFancySliderButtonUp) {
        // Letting go of the range slider outside the page hides the map at once. Inside the page
        // it stays until the pointer next moves over the surface.
        if (lParam == kRangeSliderId && !(isVisible() && rect().contains(mapFromGlobal(QCursor::pos()))))
            OnPointerOverPage();
        return true;
    }
    if (message == WM_USER + 77) {
        ApplySettings();
        return true;
    }
    if (message == WM_USER + 76) {
        const int value = static_cast<int>(lParam);
        // wParam picks the value: 0 width, 1 feathering, 2 strength. Other numbers change nothing
        // but still count as handled.
        if (wParam == 0)
            SetWidth(value);
        else if (wParam == 1)
            m_feathering.SetValue(std::clamp(value, 0, 100));
        else if (wParam == 2)
            m_strength.SetValue(std::clamp(value, 1, 100));
        ApplySettings();
        return true;
    }
    if (message == WM_USER + 342) {
        const bool shift = Host() && Host()->IsShiftDown();
        const int maximum = shift ? 100 : std::max(m_maxWidth, 1);
        // A step is 1.5 percent of the maximum, cut to a whole number and at least 1: a maximum of
        // 1250 gives 18, and feathering with shift gives 1.
        const int step = std::max(1, static_cast<int>(maximum * 0.015));
        // The low word is read as signed, 120 to a notch: -240 is two notches down and takes a
        // width of 250 to 214 in steps of 18. Less than 120 rounds to no notch at all.
        const int notches = static_cast<int>(static_cast<short>(wParam)) / 120;
        if (shift)
            m_feathering.SetValue(std::clamp(GetFeathering() + step * notches, 0, 100));
        else
            SetWidth(GetBrushWidth() + step * notches);
        ApplySettings();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

bool CDodgeAndBurnToolDlg::OnCommand(int id, int code)
{
    if (id >= kFirstCheckId && id < kFirstCheckId + kCheckCount) {
        // Button ids run on from kFirstCheckId in Check order, so the difference is the check
        // itself.
        Click(static_cast<Check>(id - kFirstCheckId));
        return true;
    }
    if (id == kVibranceId) {
        // Without a button to ask, the command flips the stored state.
        SetVibrance(m_vibranceButton ? m_vibranceButton->isChecked() : !m_vibrance);
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}

bool CDodgeAndBurnToolDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Moving over the page itself (not its controls) shows the picture the brush paints on.
    if (event->type() == QEvent::MouseMove && watched == GetSurface())
        OnPointerOverPage();
    return CTabFilterPage::eventFilter(watched, event);
}

int CDodgeAndBurnToolDlg::BuildControls(QWidget* surface)
{
    // Without tracking, Qt reports moves only while a mouse button is held, and eventFilter would
    // miss the plain moves that hide the map.
    surface->setMouseTracking(true);
    surface->installEventFilter(this);
    CDIBPtr working;
    if (GetHost())
        GetHost()->GetWorkingImage(&working);
    const int maxWidth = working.IsValid() ? std::max(1, static_cast<int>(working->GetDiagonal() / 4)) : 1;

    // Each group under a bold caption.
    auto caption = [this, surface](int id, int y) {
        auto* label = new QLabel(QString::fromStdU16String(PageString(id)), surface);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        label->move(7, y);
        label->adjustSize();
        if (id == kToneGroup)
            m_toneCaption = label;
        // Returns the height used, so the caller can move y on to the next control.
        return label->height() + 4;
    };
    int y = 4;
    y += caption(kBrushGroup, y);
    struct Row {
        CSafeFancySlider* slider;
        int id, caption, lo, hi, style;
    };
    for (const Row& row : {Row{&m_width, 26914, kWidthCaption, 1, maxWidth, 36},
                           Row{&m_feathering, 26915, 27732, 0, 100, 36}, Row{&m_strength, 26920, 26746, 1, 100, 36}}) {
        CFancySlider* control =
            row.slider->Create(surface, row.id, 7, y, PageString(row.caption), row.lo, row.hi, row.style);
        FitSlider(control);
        y += control->height() + 8;
    }
    y += caption(kModeGroup, y);
    struct Button {
        Check check;
        int caption;
    };
    for (const Button b : {Button{kDodge, 28731}, Button{kBurn, 28732}, Button{kSaturate, kSaturateCaption},
                           Button{kDesaturate, 27073}, Button{kBlur, 26639}, Button{kSharpen, 26640}}) {
        m_buttons[static_cast<std::size_t>(b.check)] =
            MakePageRadio(surface, kFirstCheckId + b.check, PageString(b.caption), 12, y);
        // SyncButtons keeps blur and sharpen hidden, so they take up no row and the vibrance box
        // moves up into their place.
        if (b.check != kBlur && b.check != kSharpen)
            y += 22;
    }
    auto* vibrance = new QCheckBox(QString::fromStdU16String(PageString(26199)), surface);
    vibrance->setProperty("controlId", kVibranceId);
    vibrance->move(12, y);
    vibrance->adjustSize();
    m_vibranceButton = vibrance;
    y += 30;
    y += caption(kToneGroup, y);
    for (const Button b : {Button{kShadows, 27299}, Button{kMidtones, 27302}, Button{kHighlights, 27301}}) {
        m_buttons[static_cast<std::size_t>(b.check)] =
            MakePageRadio(surface, kFirstCheckId + b.check, PageString(b.caption), 12, y);
        y += 22;
    }
    CFancySlider* range = m_range.Create(surface, kRangeSliderId, 7, y, PageString(kRangeCaption), 1, 100, 37);
    FitSlider(range);
    // Makes the slider report its release with kRangeSliderId, the value OnPageMessage compares
    // with lParam.
    range->SetReportButtonUp(1, kRangeSliderId);
    y += range->height() + 8;
    // Comes after all controls exist, since it sets the width slider's range and lets SyncButtons
    // show, hide and check the buttons.
    Initialise();
    return y + 8;
}
