/*
 * Keeps the vignette's settings in slider wrappers and plain members, shows them as controls and
 * hands them to CVignette for each render. Widget pointers are null until BuildControls has run,
 * so the code that sets values also tests for controls. The chosen operation decides, through
 * kOperations, whether a strength slider, a colour picker or neither is shown, and which range and
 * default the slider gets. Changes made with the controls or the view tool end in RefreshPreview,
 * which leads back to the values when the page renders.
 */
#include "edit/pages/geometry/VignettePage.h"

#include "edit/CEditViewTool.h"
#include "edit/pages/PageStrings.h"
#include "edit/pages/geometry/GeometryPageSupport.h"
#include "imaging/CDIB.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/params/EffectsParams.h"
#include "ui/buttons/CZELGroupBox.h"
#include "ui/sliders/ColorPicker.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>

#include <cmath>

namespace {

constexpr int kVignetteTitleId = 26891;
constexpr int kVignetteDescriptionId = 26167;
constexpr int kHPosLabelId = 26784;
constexpr int kVPosLabelId = 26785;
constexpr int kClearLabelId = 27068;
constexpr int kTransitionLabelId = 27069;
constexpr int kStretchLabelId = 27254;
// The position in the list is the operation number: it indexes kOperations and is written to
// presets, so a new order would change what stored presets mean.
constexpr int kOperationTextIds[14] = {28680, 28681, 28682, 28683, 28684, 28685, 28686,
                                       28687, 28688, 28689, 28690, 28691, 28692, 28693};
constexpr int kRoundTextId = 28694;
constexpr int kRectangleTextId = 28695;
constexpr int kOutlineTextId = 28696;
constexpr int kVignetteWideStyle = 36;
constexpr int kVignetteSettingStyle = 35;

// What the strength group shows for one operation. Row 6, for example, gives a slider from 1 to 75
// that starts at 9; row 0 has a caption but no label and so shows the picker; rows 1, 4 and 8 are
// all zero and hide the group.
struct OperationRow {
    int caption; // 0: the group is hidden
    int label;   // 0: the colour picker instead of the slider
    int maximum;
    int fallback;
};
constexpr OperationRow kOperations[14] = {
    {27072, 0, 0, 0},         {0, 0, 0, 0},           {27082, 26912, 100, 20},  {27071, 26936, 150, 50},
    {0, 0, 0, 0},             {27078, 26849, 1000, 300}, {27077, 26746, 75, 9}, {27080, 26746, 100, 40},
    {0, 0, 0, 0},             {27073, 26746, 100, 40},  {27076, 26908, 100, 10}, {27075, 26941, 200, 180},
    {27074, 26831, 1000, 180}, {27079, 26850, 200, 21},
};

} // namespace

CVignetteDlg::CVignetteDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    RegisterColorPickerClasses(nullptr);
    // ResetToDefaults repeats these numbers, so a changed default must be changed in both places.
    m_hpos.SetValue(500);
    m_vpos.SetValue(500);
    m_clear.SetValue(700);
    m_transition.SetValue(450);
    m_stretch.SetValue(0);
    m_setting.SetValue(450);
}

CVignetteDlg::~CVignetteDlg()
{
    // Covers a page destroyed while still active, when OnPageDeactivate has not detached it from
    // the tool.
    if (GetHost())
        if (CEditViewTool* tool = GetHost()->GetViewTool())
            tool->Detach(this);
}

BOOL CVignetteDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 0x107, 5);
}

std::u16string CVignetteDlg::GetPageTitle() const
{
    return orquil::pages::PageString(kVignetteTitleId);
}

std::u16string CVignetteDlg::GetPageDescription() const
{
    return orquil::pages::PageString(kVignetteDescriptionId);
}

// Stacks the controls downwards from y = 4 and returns the y below the last one. The values
// already held are then shown in the new controls, so settings loaded before the page was built
// are kept.
int CVignetteDlg::BuildControls(QWidget* surface)
{
    using orquil::pages::PageString;
    int y = 4;
    // Takes y by reference and moves it by the height the slider really got, so the next control
    // starts 4 pixels or so below it whatever the label needs.
    auto slider = [&](CSafeFancySlider& s, int id, int label, int lo, int hi) {
        CFancySlider* made = s.Create(surface, id, 7, y, PageString(label), lo, hi, kVignetteWideStyle);
        FitSlider(made);
        y = made->geometry().bottom() + 4;
    };
    slider(m_hpos, kHPosId, kHPosLabelId, 0, 1000);
    slider(m_vpos, kVPosId, kVPosLabelId, 0, 1000);
    slider(m_clear, kClearId, kClearLabelId, 1, 1000);
    slider(m_transition, kTransitionId, kTransitionLabelId, 0, 1000);
    slider(m_stretch, kStretchId, kStretchLabelId, -1000, 1000);
    m_roundRadio = MakePageRadio(surface, kRoundId, PageString(kRoundTextId), 12, y + 4);
    m_rectangleRadio = MakePageRadio(surface, kRectangleId, PageString(kRectangleTextId), 130, y + 4);
    y += 28;
    m_outlineCheck = new QCheckBox(QString::fromStdU16String(PageString(kOutlineTextId)), surface);
    m_outlineCheck->setProperty("controlId", kOutlineId);
    m_outlineCheck->move(12, y);
    m_outlineCheck->adjustSize();
    y += 26;
    m_operationList = new QComboBox(surface);
    m_operationList->setProperty("controlId", kOperationId);
    for (int id : kOperationTextIds)
        m_operationList->addItem(QString::fromStdU16String(PageString(id)));
    m_operationList->setGeometry(12, y, 230, 24);
    // activated is raised by the user's choice and not by setCurrentIndex, so
    // UpdateOperationControls can set the list without coming back here.
    QObject::connect(m_operationList, &QComboBox::activated, surface, [this](int index) {
        SelectOperation(index);
        RefreshPreview();
    });
    y += 30;
    m_group = new CZELGroupBox(surface);
    m_group->Create(u"", RECT{7, y, 7 + 250, y + 80}, surface, CZELGroupBox::kUnnumbered);
    // The blank label and the range 0 to 1000 are provisional: UpdateOperationControls replaces
    // them when the operation has a slider.
    CFancySlider* setting = m_setting.Create(surface, kSettingId, 12, y + 20, u" ", 0, 1000, kVignetteSettingStyle);
    FitSlider(setting);
    setting->move(m_group->x() + 5, m_group->y() + 20);
    // The picker needs a CWnd as its owner. On any other surface m_picker stays null, which is why
    // its users test it.
    if (auto* owner = dynamic_cast<CWnd*>(surface)) {
        m_picker = new ColorPicker(surface);
        m_picker->Create(u"ColorPicker", RECT{m_group->x() + 5, y + 20, m_group->x() + 85, y + 40}, owner, kColorId);
        SendMessageW(m_picker->GetSafeHwnd(), CPM_SETCOLOR, 0, static_cast<LPARAM>(m_color));
    }
    y += 86;
    // UpdateOperationControls puts the strength back to the operation's default, so the value is
    // saved around it. With operation 7 and a loaded strength of 60, the slider would otherwise
    // open at 40.
    const int kept = m_setting.GetValue();
    UpdateOperationControls();
    m_setting.SetValue(kept);
    m_roundRadio->setChecked(m_round);
    m_rectangleRadio->setChecked(!m_round);
    m_outlineCheck->setChecked(m_outline);
    return y;
}

// Makes the list, the strength slider, the group and the picker agree with m_operation. It also
// overwrites the strength with the operation's default, so a caller with another value must set it
// afterwards.
void CVignetteDlg::UpdateOperationControls()
{
    if (m_operationList) {
        const QSignalBlocker block(m_operationList);
        m_operationList->setCurrentIndex(m_operation);
    }
    const bool known = m_operation >= 0 && m_operation <= 13;
    // An operation outside 0 to 13 reads no table row: group and slider are shown with an empty
    // group caption, and range and value stay as they were.
    const OperationRow row = known ? kOperations[m_operation] : OperationRow{-1, -1, 0, 0};
    const bool picker = known && m_operation == 0;
    // The slider needs both a caption and a label. Operation 0 has only the caption, so its group
    // holds the picker instead.
    m_settingShown = !known || (row.caption != 0 && row.label != 0);
    if (known && row.label != 0) {
        m_settingMaximum = row.maximum;
        const std::u16string caption = orquil::pages::PageString(row.label);
        if (CFancySlider* s = m_setting.GetSlider())
            s->SetRangeAndValue(1.0f, static_cast<float>(row.maximum), static_cast<float>(row.fallback), &caption);
        // Done apart from the range above because the slider may not exist yet, and the value must
        // still follow the operation.
        m_setting.SetValue(row.fallback);
    }
    if (m_group) {
        m_group->setVisible(!known || row.caption != 0);
        m_group->SetCaption(known && row.caption > 0 ? orquil::pages::PageString(row.caption) : std::u16string());
    }
    if (CFancySlider* s = m_setting.GetSlider())
        s->setVisible(m_settingShown);
    if (m_picker)
        m_picker->setVisible(picker);
}

void CVignetteDlg::SelectOperation(int operation)
{
    // Starts no render; callers refresh once they have set everything that goes with the
    // operation.
    m_operation = operation;
    UpdateOperationControls();
}

void CVignetteDlg::ResetToDefaults()
{
    m_hpos.SetValue(500);
    m_vpos.SetValue(500);
    m_clear.SetValue(700);
    m_transition.SetValue(450);
    m_stretch.SetValue(0);
    m_round = true;
    m_outline = false;
    // The two radios and the check box are made together in BuildControls, so testing one pointer
    // covers all three.
    if (m_roundRadio) {
        m_roundRadio->setChecked(true);
        m_rectangleRadio->setChecked(false);
        m_outlineCheck->setChecked(false);
    }
    SelectOperation(0);
    // Operation 0 has no slider row, so SelectOperation leaves the strength of the previous
    // operation; it is reset here.
    m_setting.SetValue(450);
    m_color = 0;
    if (m_picker)
        SendMessageW(m_picker->GetSafeHwnd(), CPM_SETCOLOR, 0, 0);
    RefreshPreview();
}

void CVignetteDlg::OnPageActivate()
{
    if (IFilterCB* host = GetHost()) {
        host->PostViewCommand(6);
        if (CEditViewTool* tool = host->SetViewTool(kPointTool))
            tool->Attach(this);
    }
}

void CVignetteDlg::OnPageDeactivate()
{
    if (GetHost())
        if (CEditViewTool* tool = GetHost()->GetViewTool())
            tool->Detach(this);
    CTabFilterPage::OnPageDeactivate();
}

void CVignetteDlg::OnToolNotify(int code, void* data)
{
    // Code 4 brings two doubles, the picked point as fractions of the width and height.
    if (code != 4 || !data)
        return;
    const auto* at = static_cast<const double*>(data);
    // NaN would pass through the clamp, and converting it to int is undefined.
    if (!std::isfinite(at[0]) || !std::isfinite(at[1]))
        return;
    // Fractions become thousandths, cut and not rounded: 0.2567 gives 256, and a point outside the
    // picture at 1.3 gives 1000.
    m_hpos.SetValue(std::clamp(static_cast<int>(std::trunc(std::clamp(at[0], 0.0, 1.0) * 1000)), 0, 1000));
    m_vpos.SetValue(std::clamp(static_cast<int>(std::trunc(std::clamp(at[1], 0.0, 1.0) * 1000)), 0, 1000));
    RefreshPreview();
}

bool CVignetteDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged) {
        RefreshPreview();
        return true;
    }
    if (message == WM_USER + 112 && m_picker) {
        // The colour is read back from the picker, not taken from the message. The mask keeps the
        // three colour bytes, so the preset gets a number that is not negative.
        m_color = static_cast<COLORREF>(SendMessageW(m_picker->GetSafeHwnd(), CPM_GETCOLOR, 0, 0)) & 0xFFFFFF;
        RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

bool CVignetteDlg::OnCommand(int id, int code)
{
    switch (id) {
    case kRoundId:
    case kRectangleId:
        // The id alone decides the shape, and both buttons are set from it, so exactly one is
        // checked afterwards.
        m_round = id == kRoundId;
        if (m_roundRadio) {
            m_roundRadio->setChecked(m_round);
            m_rectangleRadio->setChecked(!m_round);
        }
        RefreshPreview();
        return true;
    case kOutlineId:
        // The box has already changed when the command arrives, so its state is taken as it is;
        // without controls the command itself flips the setting.
        m_outline = m_outlineCheck ? m_outlineCheck->isChecked() : !m_outline;
        RefreshPreview();
        return true;
    default: return CTabFilterPage::OnCommand(id, code);
    }
}

int CVignetteDlg::FilterSetting(int width, int height) const
{
    const int value = m_setting.GetValue();
    // Operation 3 runs backwards over its range of 150: a slider at 50 gives the filter 100, and
    // one at 150 gives 0.
    if (m_operation == 3)
        return 150 - value;
    if (m_operation == 2) {
        // For operation 2 the strength is a percentage of 4 % of the diagonal, so the effect keeps
        // its proportion at other image sizes. At 4000 x 3000 the diagonal is 5000 and 4 % of it
        // 200, so strength 20 gives 40. The result is at least 1. The sides are squared as doubles
        // because an int overflows from 46341 upwards.
        const double diagonal = std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height);
        return std::max(1, static_cast<int>(std::trunc(value / 100.0 * (0.04 * diagonal) + 0.5)));
    }
    return value;
}

BOOL CVignetteDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int a, int b,
                                       ImagingProgress progress, void* context, RenderRequest& request)
{
    // Cleared first, so each failing return leaves the caller with an invalid output.
    output = CDIBPtr();
    if (!source.IsValid())
        return FALSE;
    const int format = source->GetPixelFormat();
    // The filter may keep its cache while scale, rectangle and pixel format match the render
    // remembered last; otherwise the cached data belongs to another picture geometry.
    m_filter.SetKeepCache(IsSameRenderKey(a, b, rect, format) ? 1 : 0);
    CVignetteParams params;
    params.HPos = m_hpos.GetValue();
    params.VPos = m_vpos.GetValue();
    params.Clear = m_clear.GetValue();
    params.Transition = m_transition.GetValue();
    params.Round = m_round ? 1 : 0;
    // The outline is an aid for the preview; other renders leave it out even when the box is
    // checked.
    params.ShowOutline = m_outline && request.preview ? 1 : 0;
    params.Color = m_color;
    params.Operation = m_operation;
    params.Stretch = m_stretch.GetValue();
    params.Setting1 = FilterSetting(source->GetWidth(), source->GetHeight());
    params.progress = progress;
    params.progressUser = context;
    CDIBPtr target;
    output = m_filter.Apply(target, source, params);
    if (!output.IsValid())
        return FALSE;
    // Remembered after a successful render only, so the key does not describe one that failed.
    RememberRenderKey(a, b, rect, format);
    return TRUE;
}

void CVignetteDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    // Text that does not parse leaves the settings as they are; the preview is refreshed either
    // way.
    if (parser.Parse(entry.text)) {
        using orquil::geometry::ReadIntOr;
        m_hpos.SetValue(std::clamp(ReadIntOr(parser, u"HPos", 0), 0, 1000));
        m_vpos.SetValue(std::clamp(ReadIntOr(parser, u"VPos", 0), 0, 1000));
        // A missing entry does not bring back the page's default: without Clear the fallback 0 is
        // raised to 1, not set to 700.
        m_clear.SetValue(std::clamp(ReadIntOr(parser, u"Clear", 0), 1, 1000));
        m_transition.SetValue(std::clamp(ReadIntOr(parser, u"Transition", 0), 0, 1000));
        m_outline = ReadIntOr(parser, u"ShowOutline", 0) != 0;
        m_stretch.SetValue(std::clamp(ReadIntOr(parser, u"Stretch", 0), -1000, 1000));
        m_round = ReadIntOr(parser, u"Round", 1) != 0;
        if (m_roundRadio) {
            m_roundRadio->setChecked(m_round);
            m_rectangleRadio->setChecked(!m_round);
            m_outlineCheck->setChecked(m_outline);
        }
        // An unknown operation falls back to the colour fill.
        const int operation = ReadIntOr(parser, u"Operation", 0);
        // Must come before Setting1 is read, because it overwrites the strength and decides which
        // maximum applies.
        SelectOperation(operation >= 0 && operation <= 13 ? operation : 0);
        const int maximum = kOperations[m_operation].label ? kOperations[m_operation].maximum : 1000;
        m_setting.SetValue(std::clamp(ReadIntOr(parser, u"Setting1", 0), 0, maximum));
        m_color = static_cast<COLORREF>(ReadIntOr(parser, u"Color", 0)) & 0xFFFFFF;
        if (m_picker)
            SendMessageW(m_picker->GetSafeHwnd(), CPM_SETCOLOR, 0, static_cast<LPARAM>(m_color));
    }
    RefreshPreview();
}

void CVignetteDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"Vignette");
    parser.WriteInt(u"HPos", m_hpos.GetValue());
    parser.WriteInt(u"VPos", m_vpos.GetValue());
    parser.WriteInt(u"Clear", m_clear.GetValue());
    parser.WriteInt(u"Transition", m_transition.GetValue());
    parser.WriteInt(u"Round", m_round ? 1 : 0);
    parser.WriteInt(u"ShowOutline", m_outline ? 1 : 0);
    parser.WriteInt(u"Operation", m_operation);
    // Stores the slider's value, not the result of FilterSetting, so a preset made on one image
    // size is scaled again for the next.
    parser.WriteInt(u"Setting1", m_setting.GetValue());
    parser.WriteInt(u"Stretch", m_stretch.GetValue());
    parser.WriteInt(u"Color", static_cast<std::int32_t>(m_color));
    text = orquil::geometry::WriteParameters(parser);
}
