/*
 * Offers seven drawing tools, from pencil to Bezier, and passes their width, feathering, colours
 * and fill to the host, which does the drawing. The choice lives in m_tools, one flag per tool;
 * the tables here, the buttons and the preset names share its index. A change of tool goes through
 * ToolChange, which updates the controls, selects the tool at the host and then applies the
 * settings, while other changes go to ApplySettings directly. The host supplies the working
 * picture that limits the width and the undo position used to take drawings back.
 */
#include "edit/pages/effects/DrawingToolsPage.h"

#include "edit/drawing/DrawingToolSettings.h"
#include "edit/pages/PageControls.h"
#include "edit/pages/PageStrings.h"
#include "edit/pages/PageSupport.h"
#include "edit/pages/effects/DetailBrushPage.h"
#include "imaging/CDIB.h"
#include "imaging/CEITCCXMLParser.h"
#include "ui/sliders/CFancySlider.h"
#include "ui/sliders/ColorPicker.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

using orquil::pages::PageString;

namespace {

// What differs from tool to tool: the number given to the host, which controls are visible, and
// the text ids. Line and arrow share kind 6, so ApplySettings has to tell them apart.
struct ToolRow {
    int kind;
    bool fill;    ///< the fill box (and the background picker when it is checked)
    bool feather; ///< the feathering slider
    int label;
    int title;
};

// By tool (26183 to 26185 hold other texts in the bundle: those labels are 28960 to 28962): pencil, ellipse, rectangle, line, arrow, polygon, Bezier.
constexpr ToolRow kRows[7] = {{11, false, true, 28960, 26190},  {8, true, false, 28961, 26191},
                              {7, true, false, 28962, 26192},   {6, false, false, 26186, 26193},
                              {6, false, false, 26196, 26189},  {21, true, false, 26187, 26194},
                              {20, false, false, 26188, 26195}};
// Names of the flags in stored texts. They follow the order of kRows; moving one without the other
// would load a preset into the wrong tool.
constexpr const char16_t* kToolNames[7] = {u"Pencil", u"Ellipse", u"Rectangle", u"Line", u"Arrow", u"Polygon", u"Bezier"};
// The order the buttons are asked in, and written in.
constexpr int kKindOrder[7] = {0, 1, 2, 3, 4, 5, 6};
// The arrow's flag is written last, after polygon and Bezier, although its index is 4.
constexpr int kWriteOrder[7] = {0, 1, 2, 3, 5, 6, 4};

} // namespace

namespace orquil::effects {

// An eighth of the diagonal: 4000 x 3000 gives 5000 / 8 = 625. The result is at least 1 even
// without a picture, so callers can clamp to it and divide by it without a test.
int MaxBrushWidth(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 1;
    const int d = static_cast<int>(std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height)) / 8;
    return d < 2 ? 1 : d;
}

} // namespace orquil::effects

CDrawingToolsDlg::CDrawingToolsDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    m_width.SetValue(20);
    m_feathering.SetValue(20);
}

IBrushHost* CDrawingToolsDlg::Host() const
{
    return dynamic_cast<IBrushHost*>(GetHost());
}

// Clamped on reading, because the limit follows the host's current picture and may have dropped
// since the width was stored. The stored value is not altered.
int CDrawingToolsDlg::GetWidth() const
{
    return std::clamp(m_width.GetValue(), 1, GetMaxWidth());
}

int CDrawingToolsDlg::GetMaxWidth() const
{
    CDIBPtr working;
    if (GetHost())
        GetHost()->GetWorkingImage(&working);
    return working.IsValid() ? orquil::effects::MaxBrushWidth(working->GetWidth(), working->GetHeight()) : 1;
}

BOOL CDrawingToolsDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    SetHost(host);
    info.flags = 0x14006;
    info.kind = 7;
    const std::u16string title = PageString(26947);
    orquil::pages::CopyTitle(info, title);
    return TRUE;
}

// The general title, unless a detailed one is asked for; then it is the title of the first tool
// that is on, or the pencil's when none is.
std::u16string CDrawingToolsDlg::GetPageTitle(int detailed) const
{
    if (!detailed)
        return PageString(26177);
    for (int i : kKindOrder)
        if (m_tools[static_cast<std::size_t>(i)])
            return PageString(kRows[i].title);
    return PageString(kRows[0].title);
}

std::u16string CDrawingToolsDlg::GetPageDescription() const
{
    return PageString(26177);
}

// If several flags are on, the first in kKindOrder decides. With none on the result is 0, whereas
// the title and the controls fall back to the pencil's row.
int CDrawingToolsDlg::GetToolKind() const
{
    for (int i : kKindOrder)
        if (m_tools[static_cast<std::size_t>(i)])
            return kRows[i].kind;
    return 0;
}

void CDrawingToolsDlg::ChooseTool(Tool tool)
{
    // Clearing first leaves exactly one tool on. Flags read from a preset carry no such guarantee.
    m_tools.fill(false);
    m_tools[static_cast<std::size_t>(tool)] = true;
    ToolChange();
}

void CDrawingToolsDlg::SetFill(bool fill)
{
    m_fill = fill;
    // Checking fill shows the background colour whatever the tool's row says.
    m_backgroundShown = m_fill;
    if (m_backgroundPicker)
        m_backgroundPicker->setVisible(m_backgroundShown);
    ApplySettings();
}

// Brings the widgets in line with the page's state and can run before they exist, since each
// pointer is tested.
void CDrawingToolsDlg::UpdateControls()
{
    int row = 0;
    for (int i : kKindOrder)
        if (m_tools[static_cast<std::size_t>(i)]) {
            row = i;
            break;
        }
    // The background colour matters only for a shape that can be filled while filling is on, so
    // both are required here.
    m_backgroundShown = kRows[row].fill && m_fill;
    for (int i = 0; i < 7; ++i)
        if (m_buttons[i]) {
            // Without this, setting the state from code would emit the button's toggled signal.
            const QSignalBlocker quiet(m_buttons[i]);
            m_buttons[i]->setChecked(m_tools[static_cast<std::size_t>(i)]);
        }
    if (m_fillBox) {
        m_fillBox->setVisible(kRows[row].fill);
        const QSignalBlocker quiet(m_fillBox);
        // m_fill keeps its value while the box is hidden, so going from a filled ellipse to a line
        // and back finds the box still checked.
        m_fillBox->setChecked(m_fill);
    }
    if (m_feathering.GetSlider())
        m_feathering.GetSlider()->setVisible(kRows[row].feather);
    if (m_backgroundPicker)
        m_backgroundPicker->setVisible(m_backgroundShown);
    if (m_label)
        m_label->setText(QString::fromStdU16String(PageString(kRows[row].label)));
}

void CDrawingToolsDlg::ToolChange()
{
    UpdateControls();
    if (IBrushHost* host = Host()) {
        DrawingToolSettings* settings = host->GetDrawingToolSettings();
        // Blend mode and opacity have no control here. They are read before the selection and
        // written back after it, so a change of tool keeps them; 0 and 100 serve when the host has
        // no settings yet.
        const int blend = settings ? settings->BlendMode : 0;
        const int opacity = settings ? settings->Opacity : 100;
        host->SelectDrawingTool(GetToolKind(), 1);
        // Asked for again instead of reusing the earlier pointer, so the values go into the
        // settings the host has after the selection.
        if ((settings = host->GetDrawingToolSettings())) {
            settings->BlendMode = blend;
            settings->Opacity = opacity;
        }
    }
    // Comes after the selection so that width, colours and the arrow fields are written for the
    // newly selected tool.
    ApplySettings();
    RefreshPreview();
}

void CDrawingToolsDlg::ApplySettings()
{
    IBrushHost* host = Host();
    DrawingToolSettings* settings = host ? host->GetDrawingToolSettings() : nullptr;
    if (!settings)
        return;
    // The detail brush page writes 5 or 6 to this field; plain drawing resets it to 0.
    settings->BrushEffect = 0;
    settings->Width = GetWidth();
    // The percentage of the width is multiplied by 5: width 20 with feathering 20 gives 0.2 * 20 *
    // 5 = 20, and full feathering gives five times the width.
    settings->Feather = static_cast<int>(GetFeathering() / 100.0 * GetWidth() * 5);
    settings->Colour = m_foreground;
    settings->FillColour = m_background;
    settings->Fill = m_fill ? 1 : 0;
    // The host receives kind 6 for both line and arrow, so these two fields make the difference.
    // They are set back to 0 for other tools, or a line drawn after an arrow would keep the
    // arrow's values.
    const bool arrow = m_tools[kArrow];
    settings->ArrowMode = arrow ? 2 : 0;
    settings->PenStyle = arrow ? 0x2200 : 0;
    host->ApplyDrawingToolSettings();
}

void CDrawingToolsDlg::Initialise()
{
    // Small pictures cannot take the default of 20: 100 x 100 has a diagonal of 141, and 141 / 8
    // allows 17.
    m_width.SetValue(std::clamp(20, 1, GetMaxWidth()));
    // A COLORREF keeps red in its lowest byte, so this is red, not blue.
    m_foreground = 0x0000FF;
    m_background = 0;
    m_tools = {true, false, false, false, false, false, false};
    ApplySettings();
    if (IBrushHost* host = Host()) {
        // The shapes are drawn on the edited picture: nothing another page left over it stays.
        host->ShowEditedPicture();
        // RevertToolEdits passes this position on, so it is noted before anything can be drawn
        // from this page.
        m_openPosition = host->GetUndoPosition();
    }
    ToolChange();
}

void CDrawingToolsDlg::RevertToolEdits()
{
    TakeBackStrokes(GetHost(), Host(), m_openPosition, PageString(26197));
}

void CDrawingToolsDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        // A missing value keeps the page's own.
        for (int i = 0; i < 7; ++i) {
            std::int32_t v = 0;
            // Each flag is read on its own, so a text may leave several tools on or none;
            // GetToolKind and UpdateControls settle which one counts.
            if (parser.ReadInt(kToolNames[i], v))
                m_tools[static_cast<std::size_t>(i)] = v != 0;
        }
        std::int32_t v = m_fill ? 1 : 0;
        if (parser.ReadInt(u"Fill", v))
            m_fill = v != 0;
        double percent = 0;
        // A value that is not a number would pass through the clamp, and converting it to int is
        // undefined, so only finite values go on.
        if (parser.ReadFloat(u"NibWidth", percent) && std::isfinite(percent)) {
            const int max = GetMaxWidth();
            // Percentage of the maximum, rounded to the nearest pixel: 3.2 of 625 gives 20. Zero
            // per cent rounds to 0 and is raised to 1 by the clamp below.
            const double width = max * std::clamp(percent, 0.0, 100.0) / 100 + 0.5;
            m_width.SetValue(std::clamp(static_cast<int>(width), 1, max));
        }
        v = GetFeathering();
        if (parser.ReadInt(u"FeatheringRadius", v))
            m_feathering.SetValue(std::clamp(v, 0, 100));
        v = static_cast<std::int32_t>(m_foreground);
        // The mask keeps the three colour bytes and drops whatever the top byte holds.
        if (parser.ReadInt(u"FGColor", v))
            m_foreground = static_cast<COLORREF>(v) & 0xFFFFFF;
        v = static_cast<std::int32_t>(m_background);
        if (parser.ReadInt(u"BGColor", v))
            m_background = static_cast<COLORREF>(v) & 0xFFFFFF;
        // The pickers must show the loaded colours: the next colour message reads both of them
        // back, and a stale picker would overwrite the value just loaded.
        if (m_foregroundPicker)
            m_foregroundPicker->WindowProc(CPM_SETCOLOR, 1, static_cast<LPARAM>(m_foreground));
        if (m_backgroundPicker)
            m_backgroundPicker->WindowProc(CPM_SETCOLOR, 1, static_cast<LPARAM>(m_background));
    }
    // Runs even when the text could not be parsed; the page's unchanged values are then applied
    // again.
    ToolChange();
    ApplySettings();
}

void CDrawingToolsDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"PencilingBrush");
    for (int i : kWriteOrder)
        parser.WriteInt(kToolNames[i], m_tools[static_cast<std::size_t>(i)] ? 1 : 0);
    parser.WriteInt(u"Fill", m_fill ? 1 : 0);
    // Written as a fraction, not a whole percentage, so small widths survive storing: 20 of 625 is
    // 3.2, which reads back as 20.
    parser.WriteFloat(u"NibWidth", GetWidth() * 100.0 / GetMaxWidth());
    parser.WriteInt(u"FeatheringRadius", GetFeathering());
    parser.WriteInt(u"FGColor", static_cast<std::int32_t>(m_foreground));
    parser.WriteInt(u"BGColor", static_cast<std::int32_t>(m_background));
    parser.Write(text);
}

bool CDrawingToolsDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged) {
        ApplySettings();
        RefreshPreview();
        return true;
    }
    if (message == CPN_COLORCHANGED) {
        // The message is not examined for which picker changed, so both colours are read.
        if (m_backgroundPicker)
            m_background = static_cast<COLORREF>(m_backgroundPicker->WindowProc(CPM_GETCOLOR, 0, 0));
        if (m_foregroundPicker)
            m_foreground = static_cast<COLORREF>(m_foregroundPicker->WindowProc(CPM_GETCOLOR, 0, 0));
        ApplySettings();
        RefreshPreview();
        return true;
    }
    // Uses the same message numbers as the detail brush page. This page has no strength, so a
    // value sent with wParam 2 changes nothing.
    if (message == CDetailBrushDlg::kBrushValue) {
        if (wParam == 0)
            m_width.SetValue(std::clamp(static_cast<int>(lParam), 1, GetMaxWidth()));
        else if (wParam == 1)
            m_feathering.SetValue(std::clamp(static_cast<int>(lParam), 0, 100));
        ApplySettings();
        return true;
    }
    if (message == CDetailBrushDlg::kWheel) {
        const bool shift = Host() && Host()->IsShiftDown();
        const int maximum = shift ? 100 : GetMaxWidth();
        // A notch is 1.5 % of the range and at least 1: for a maximum of 625 that is 9.375, cut to
        // 9, and for feathering it is 1.
        const int step = std::max(1, static_cast<int>(maximum * 0.015));
        // The signed low word counts 120 per notch; smaller movements come out as 0.
        const int notches = static_cast<int>(static_cast<short>(wParam)) / 120;
        if (shift)
            m_feathering.SetValue(std::clamp(GetFeathering() + step * notches, 0, 100));
        else
            m_width.SetValue(std::clamp(GetWidth() + step * notches, 1, maximum));
        ApplySettings();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

int CDrawingToolsDlg::BuildControls(QWidget* surface)
{
    int y = 4;
    for (int i = 0; i < 7; ++i) {
        auto* button = new QPushButton(QString::fromStdU16String(PageString(kRows[i].title)), surface);
        button->setProperty("controlId", kToolIds[static_cast<std::size_t>(i)]);
        button->setCheckable(true);
        // Buttons are 32 wide at a pitch of 34, so the seven run from x = 7 to x = 243 with gaps
        // of 2.
        button->setGeometry(7 + 34 * i, y, 32, 28);
        button->setToolTip(QString::fromStdU16String(PageString(kRows[i].title)));
        m_buttons[i] = button;
    }
    y += 36;
    m_label = new QLabel(surface);
    m_label->setGeometry(7, y, 230, 18);
    y += 22;
    CFancySlider* width = m_width.Create(surface, 26914, 7, y, PageString(26956), 1, GetMaxWidth(), 36);
    FitSlider(width);
    y += width->height() + 8;
    CFancySlider* feather = m_feathering.Create(surface, 26915, 7, y, PageString(26957), 0, 100, 36);
    FitSlider(feather);
    y += feather->height() + 8;
    m_foregroundPicker = new ColorPicker(surface);
    m_foregroundPicker->Create(u"ColorPicker", RECT{7, y, 57, y + 20}, surface, 27536);
    m_backgroundPicker = new ColorPicker(surface);
    m_backgroundPicker->Create(u"ColorPicker", RECT{64, y, 114, y + 20}, surface, 27537);
    y += 28;
    auto* fill = new QCheckBox(QString::fromStdU16String(PageString(28959)), surface);
    fill->setProperty("controlId", kFillId);
    fill->move(7, y);
    fill->adjustSize();
    m_fillBox = fill;
    // Follows the creation of the controls because ToolChange, called inside it, sets their state,
    // label and visibility.
    Initialise();
    // The pickers get their colours only now, since Initialise is what sets the defaults they
    // should show.
    if (m_foregroundPicker)
        m_foregroundPicker->WindowProc(CPM_SETCOLOR, 1, static_cast<LPARAM>(m_foreground));
    if (m_backgroundPicker)
        m_backgroundPicker->WindowProc(CPM_SETCOLOR, 1, static_cast<LPARAM>(m_background));
    return y + 30;
}

bool CDrawingToolsDlg::OnCommand(int id, int code)
{
    for (int i = 0; i < 7; ++i)
        if (id == kToolIds[static_cast<std::size_t>(i)]) {
            // The position in kToolIds is also the Tool value, so both must keep the order of
            // kRows.
            ChooseTool(static_cast<Tool>(i));
            return true;
        }
    if (id == kFillId && m_fillBox) {
        // Takes the state from the box itself instead of flipping m_fill, so the two cannot drift
        // apart.
        SetFill(m_fillBox->isChecked());
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}
